#include "player_sources.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdlib>
#include <cstdio>
#include <sstream>

#include "archive_tool.h"
#include "checked_file.h"
#include "data_source.h"
#include "modgen/module_writer.h"
#include "picture_sheet.h"
#include "platform/image/font.h"
#include "platform/image/shape.h"
#include "platform/image/shape_file.h"

namespace tools {

namespace {

using Bytes = std::vector<uint8_t>;

// A name letter fills most of the height of the 512 x 64 name texture (12
// letters across it), so a printed name spans the back's name panel. The
// back shows the picture's 512 columns over a panel a few dozen pixels wide:
// the letters are drawn tall (7 texels a font row) and bold (each font
// column 8 texels wide, 5 apart), so their strokes still show there.
constexpr int kGlyphWidth = 40, kGlyphHeight = 64;
constexpr int kGlyphScaleX = 5, kGlyphScaleY = 7, kGlyphStroke = 8, kGlyphTop = 6;
// A letter with a mark above (the special letters) is drawn lower and a
// little shorter, under its mark.
constexpr int kMarkedScaleY = 6, kMarkedTop = 16;
constexpr int kNumberSide = 16;
// A digit on its 16 x 16 picture: each font pixel 2 texels high and 3 wide
// (columns 2 apart, so the strokes are bold and a "1" still shows), the
// font's digit columns 1 to 5 centred.
constexpr int kDigitScale = 2, kDigitStroke = 3, kDigitLeft = 1;
// The least contrast (relative luminances, brighter + 0.05 over darker +
// 0.05) of a number's ink against the jersey it is printed on; trim colours
// short of it give way to white or black.
constexpr double kNumberContrast = 4.5;
constexpr int kTorsoSide = 64;
constexpr int kLogoSide = 32;
// The glove picture's cuff (the glove models map its top 0.3125 to the cuff)
// and finger rows.
constexpr int kGloveCuffRows = 10;
constexpr int kGloveFingerRows = 8;
constexpr int kSmallSide = 16;
constexpr int kCommonVariants = 6;
constexpr int kHands = 4;
constexpr int kFontInk = 15;
constexpr int32_t kLargestId = 9999;
// A team of the league wears uniforms 10 t (home) and 10 t + 1 (away).
constexpr int32_t kUniformsPerTeam = 10;
constexpr uint32_t kLetterInk = 0xFFF0F0F0u;
constexpr uint32_t kClear = 0x00000000u;
const char kSpecialLetters[] = "1234";  // Å, Ä, Ö, Ü on the jerseys

// A colour from a number: channels of a well-mixed hash, full alpha.
uint32_t ColourOf(uint32_t seed, uint32_t salt) {
  uint32_t h = (seed + 1) * 2654435761u ^ salt * 40503u;
  h ^= h >> 15;
  h *= 2246822519u;
  h ^= h >> 13;
  return 0xFF000000u | (h & 0x00FFFFFFu);
}

// Draws a character of the built-in font scaled into the rectangle: each
// font pixel becomes stroke x scaleY texels, font columns scaleX apart.
void DrawCharacter(Picture& picture, char c, int x0, int y0, int scaleX, int scaleY, int stroke, uint32_t ink) {
  const Font* font = FONT_builtin();
  const auto* table = reinterpret_cast<const uint8_t*>(font) + font->glyphTable;
  const uint8_t* record = FONT_findglyph(static_cast<unsigned char>(c), table, font->glyphCount, FONT_recordsize(font));
  const Shape* sheet = FONT_sheet(font);
  if (!record || !sheet) return;
  const FontGlyph glyph = FONT_glyph(font, record);
  for (int y = 0; y < glyph.height; ++y)
    for (int x = 0; x < glyph.width; ++x)
      if (static_cast<int>(SHAPE_getpixel(sheet, glyph.x + x, glyph.y + y, 0) & 0xF) == kFontInk)
        picture.Fill(x0 + x * scaleX, y0 + y * scaleY, stroke, scaleY, ink);
}

bool Packed(const Bytes& bytes, Bytes* out, std::string* error) {
  *out = pack(bytes, false);
  if (out->empty()) *error = "cannot pack a member";
  return !out->empty();
}

bool ArchiveOf(const std::vector<BigfMember>& members, Bytes* out, std::string* error) {
  if (BIGF_build({}, members, out)) return true;
  *error = "cannot build an archive";
  return false;
}

std::string Numbered(const char* format, int32_t number) {
  char name[32];
  std::snprintf(name, sizeof name, format, number);
  return name;
}

// The lines of a text without comments, split into words.
std::vector<std::vector<std::string>> LinesOf(const std::string& text) {
  std::vector<std::vector<std::string>> lines;
  std::istringstream in(text);
  std::string line;
  while (std::getline(in, line)) {
    line = line.substr(0, line.find('#'));
    std::istringstream words(line);
    std::vector<std::string> parts;
    for (std::string word; words >> word;) parts.push_back(word);
    if (!parts.empty()) lines.push_back(parts);
  }
  return lines;
}

bool Number(const std::string& word, int32_t* value) {
  char* end = nullptr;
  const long parsed = std::strtol(word.c_str(), &end, 10);
  if (word.empty() || *end != '\0' || parsed < 0 || parsed > kLargestId) return false;
  *value = static_cast<int32_t>(parsed);
  return true;
}

// The numbers after a key: "key FIRST LAST" as a range, "key A B C" as a list.
bool NumbersAfter(const std::string& text, const char* key, bool range, std::vector<int32_t>* out, std::string* error) {
  for (const auto& line : LinesOf(text)) {
    if (line[0] != key) continue;
    std::vector<int32_t> numbers;
    for (size_t i = 1; i < line.size(); ++i) {
      int32_t n;
      if (!Number(line[i], &n)) return *error = "\"" + line[i] + "\" is not a number of 0 to 9999", false;
      numbers.push_back(n);
    }
    if (range) {
      if (numbers.size() != 2 || numbers[0] > numbers[1]) return *error = std::string(key) + " takes FIRST LAST", false;
      for (int32_t n = numbers[0]; n <= numbers[1]; ++n) out->push_back(n);
    } else {
      out->insert(out->end(), numbers.begin(), numbers.end());
    }
  }
  return true;
}

// A uniform's two colours, main and trim, and the logo on its torso (-1 none).
struct UniformColours {
  uint32_t main, trim;
  int32_t logo = -1;
};

// Logo id: a disc of two of its colours, kLogoSide across, at (x0, y0).
void DrawLogo(Picture& on, int x0, int y0, int32_t id) {
  const int r = kLogoSide / 2;
  for (int y = 0; y < kLogoSide; ++y)
    for (int x = 0; x < kLogoSide; ++x) {
      const int d = (x - r) * (x - r) + (y - r) * (y - r);
      if (d < r * r) on.Set(x0 + x, y0 + y, d < r * r / 3 ? ColourOf(id, 3) : ColourOf(id, 2));
    }
}

// The relative luminance of an opaque colour (sRGB channels made linear).
double Luminance(uint32_t colour) {
  const auto linear = [&](int shift) {
    const double c = (colour >> shift & 0xFF) / 255.0;
    return c <= 0.04045 ? c / 12.92 : std::pow((c + 0.055) / 1.055, 2.4);
  };
  return 0.2126 * linear(16) + 0.7152 * linear(8) + 0.0722 * linear(0);
}

double Contrast(uint32_t a, uint32_t b) {
  const double la = Luminance(a), lb = Luminance(b);
  return (std::max(la, lb) + 0.05) / (std::min(la, lb) + 0.05);
}

// The ink of the numbers and letters printed on the main colour: the trim
// colour when it stands out enough, else white or black, whichever stands
// out more.
uint32_t PrintInk(uint32_t main, uint32_t trim) {
  if (Contrast(trim, main) >= kNumberContrast) return trim;
  constexpr uint32_t kWhite = 0xFFFFFFFFu, kBlack = 0xFF000000u;
  return Contrast(kWhite, main) >= Contrast(kBlack, main) ? kWhite : kBlack;
}

// Jersey: the torso in the team's two colours, four helmets, numbers for
// the back and the arms, the captain's letters.
std::vector<Picture> Jersey(UniformColours colours) {
  const uint32_t main = colours.main, trim = colours.trim;
  std::vector<Picture> pictures;
  Picture torso("TORS", kTorsoSide, kTorsoSide, main);
  torso.Fill(0, kTorsoSide * 3 / 4, kTorsoSide, kTorsoSide / 8, trim);
  if (colours.logo >= 0) DrawLogo(torso, (kTorsoSide - kLogoSide) / 2, (kTorsoSide - kLogoSide) / 2, colours.logo);
  pictures.push_back(torso);
  const char* helmets[4] = {"HEL1", "HEL2", "HEL3", "HELM"};
  for (int h = 0; h < 4; ++h) {
    Picture helmet(helmets[h], kSmallSide, kSmallSide, h % 2 ? trim : main);
    helmet.Fill(0, 0, kSmallSide, 2 + 2 * h, h % 2 ? main : trim);
    pictures.push_back(helmet);
  }
  const uint32_t ink = PrintInk(main, trim);
  for (const char* prefix : {"NMA", "ARM"})
    for (char digit = '0'; digit <= '9'; ++digit) {
      Picture number(std::string(prefix) + digit, kNumberSide, kNumberSide, kClear);
      DrawCharacter(number, digit, kDigitLeft, 0, kDigitScale, kDigitScale, kDigitStroke, ink);
      pictures.push_back(number);
    }
  for (const auto& [name, letter] : {std::pair{"CAPN", 'C'}, std::pair{"ASSN", 'A'}}) {
    Picture badge(name, kNumberSide, kNumberSide, kClear);
    DrawCharacter(badge, letter, kDigitLeft, 0, kDigitScale, kDigitScale, kDigitStroke, ink);
    pictures.push_back(badge);
  }
  return pictures;
}

// Letters "PNMA" to "PNMZ" and "PNM1" to "PNM4" (A with ring, A, O and U
// with diaeresis: the letter with a mark above).
std::vector<Picture> Letters() {
  std::vector<Picture> pictures;
  std::string glyphs;
  for (char c = 'A'; c <= 'Z'; ++c) glyphs += c;
  glyphs += kSpecialLetters;
  const char bases[] = "AAOU";
  for (char c : glyphs) {
    Picture glyph(std::string("PNM") + c, kGlyphWidth, kGlyphHeight, kClear);
    const bool special = c >= '1' && c <= '4';
    if (special) {
      DrawCharacter(glyph, bases[c - '1'], 0, kMarkedTop, kGlyphScaleX, kMarkedScaleY, kGlyphStroke, kLetterInk);
      glyph.Fill(10, 3, 20, 8, kLetterInk);
    } else {
      DrawCharacter(glyph, c, 0, kGlyphTop, kGlyphScaleX, kGlyphScaleY, kGlyphStroke, kLetterInk);
    }
    pictures.push_back(glyph);
  }
  return pictures;
}

// The colour at half its brightness, alpha kept.
uint32_t Halved(uint32_t colour) { return (colour & 0xFF000000u) | (colour >> 1 & 0x007F7F7Fu); }

// The glove picture the glove models wrap: the cuff in the top ten rows (main
// colour with a trim stripe), below it the padded back of the hand in the
// trim colour with a dark seam between its rolls, and the four fingers in
// the bottom eight rows, parted by dark seams.
Picture Glove(const UniformColours& colours) {
  Picture glove("GLOV", kLogoSide, kLogoSide, colours.trim);
  const uint32_t seam = Halved(colours.trim);
  glove.Fill(0, 0, kLogoSide, kGloveCuffRows, colours.main);
  glove.Fill(0, 3, kLogoSide, 2, colours.trim);
  for (int y : {kGloveCuffRows + 4, kGloveCuffRows + 9, kLogoSide - kGloveFingerRows})
    glove.Fill(0, y, kLogoSide, 1, seam);
  for (int finger = 1; finger < 4; ++finger)
    glove.Fill(finger * kLogoSide / 4, kLogoSide - kGloveFingerRows, 1, kGloveFingerRows, seam);
  return glove;
}

bool UniformMember(int32_t id, UniformColours colours, BigfMember* out, std::string* error) {
  Bytes jersey, gloves, letters, archive;
  const Picture glove = Glove(colours);
  const std::string n = Numbered("%04d", id);
  if (!Packed(ShapeFile(Jersey(colours), error), &jersey, error) || !Packed(ShapeFile({glove}, error), &gloves, error) ||
      !Packed(ShapeFile(Letters(), error), &letters, error))
    return false;
  std::vector<BigfMember> members(3);
  members[0] = {"uni" + n + ".fsh", jersey};
  members[1] = {"glov" + n + ".fsh", gloves};
  members[2] = {"letrs" + n + ".fsh", letters};
  if (!ArchiveOf(members, &archive, error)) return false;
  out->name = "uni" + n + ".viv";
  out->data = std::move(archive);
  return true;
}

std::vector<Picture> Variants(const char* prefix, uint32_t salt) {
  std::vector<Picture> pictures;
  for (int i = 0; i < kCommonVariants; ++i)
    pictures.emplace_back(prefix + std::to_string(i), kSmallSide, kSmallSide, ColourOf(i, salt));
  return pictures;
}

bool CommonArchive(const std::vector<int32_t>& logos, BigfMember* out, std::string* error) {
  std::vector<BigfMember> members;
  for (int32_t id : logos) {
    Picture logo("LOGO", kLogoSide, kLogoSide, kClear);
    DrawLogo(logo, 0, 0, id);
    members.push_back({Numbered("LOGO_%03d.fsh", id), ShapeFile({logo}, error)});
  }
  std::vector<Picture> common = {Picture("GPHM", kSmallSide, kSmallSide, 0xFFD8C020u)};
  for (int h = 0; h < kHands; ++h) common.emplace_back("HND" + std::to_string(h), kSmallSide, kSmallSide, ColourOf(h, 7));
  Picture environment("EMAP", kLogoSide, kLogoSide, 0xFF404858u);
  environment.Fill(0, 0, kLogoSide, kLogoSide / 2, 0xFFC8D0E0u);
  common.push_back(environment);
  members.push_back({"skate.fsh", ShapeFile(Variants("SK", 5), error)});
  members.push_back({"sticks.fsh", ShapeFile(Variants("ST", 6), error)});
  members.push_back({"plyrcomn.fsh", ShapeFile(common, error)});
  Bytes archive;
  if (!error->empty() || !ArchiveOf(members, &archive, error)) return false;
  *out = {"common.viv", archive};
  return true;
}

Bytes Mask(uint32_t seed, std::string* error) {
  Picture mask("HELM", kLogoSide, kLogoSide, ColourOf(seed, 9));
  mask.Fill(kLogoSide / 4, kLogoSide / 3, kLogoSide / 2, kLogoSide / 3, 0xFF101010u);
  return ShapeFile({mask}, error);
}

}  // namespace

bool parseRange(const std::string& text, const char* key, PlayerDataRange* range) {
  std::vector<int32_t> numbers;
  std::string error;
  if (!NumbersAfter(text, key, true, &numbers, &error) || numbers.empty()) return false;
  *range = {numbers.front(), numbers.back()};
  return true;
}

bool buildUniformArchive(const std::filesystem::path& path, std::vector<uint8_t>* bytes, std::string* error) {
  std::string text;
  std::vector<int32_t> uniforms, teams, logos;
  if (!readFile(path, &text, error) || !NumbersAfter(text, "uniforms", true, &uniforms, error) ||
      !NumbersAfter(text, "teams", true, &teams, error) || !NumbersAfter(text, "logos", true, &logos, error))
    return false;
  if (uniforms.empty() && teams.empty()) return *error = "no uniforms", false;
  std::vector<BigfMember> members(1);
  if (!CommonArchive(logos, &members[0], error)) return false;
  for (int32_t id : uniforms) {
    members.emplace_back();
    if (!UniformMember(id, {ColourOf(id, 1), ColourOf(id, 2)}, &members.back(), error)) return false;
  }
  // A team's home uniform 10 t and its away uniform 10 t + 1, colours
  // swapped, both with the team's logo.
  for (int32_t team : teams) {
    const UniformColours home = {ColourOf(team, 1), ColourOf(team, 2), team};
    if (team > kLargestId / kUniformsPerTeam) return *error = "team " + std::to_string(team) + " has no uniform id", false;
    members.resize(members.size() + 2);
    if (!UniformMember(kUniformsPerTeam * team, home, &members[members.size() - 2], error) ||
        !UniformMember(kUniformsPerTeam * team + 1, {home.trim, home.main, team}, &members.back(), error))
      return false;
  }
  return ArchiveOf(members, bytes, error);
}

bool buildMaskArchive(const std::filesystem::path& path, std::vector<uint8_t>* bytes, std::string* error) {
  std::string text;
  std::vector<int32_t> teams, faces;
  if (!readFile(path, &text, error) || !NumbersAfter(text, "teams", true, &teams, error) ||
      !NumbersAfter(text, "team", false, &teams, error) || !NumbersAfter(text, "faces", false, &faces, error))
    return false;
  std::vector<BigfMember> members;
  for (int32_t team : teams) members.push_back({Numbered("TMSK%04d.fsh", team), Mask(team, error)});
  for (int32_t face : faces) members.push_back({Numbered("PMSK%04d.fsh", face), Mask(face + 20000, error)});
  return error->empty() && ArchiveOf(members, bytes, error);
}

namespace {

bool StartsWith(const std::string& line, const char* word) { return line.rfind(word, 0) == 0; }

// A mesh's lines run from its "skinned" or "geoprim" line to the next mesh,
// part or model.
bool StartsMesh(const std::string& line) { return StartsWith(line, "skinned ") || StartsWith(line, "geoprim "); }
bool EndsMesh(const std::string& line) {
  return StartsMesh(line) || StartsWith(line, "part ") || StartsWith(line, "model ");
}

// A model text's meshes as one part named after its model, following a cut
// row: its lines after the model line, each part line naming that model and
// its labels prefixed by the row's stem.
bool AppendedPart(const std::string& text, const std::string& stem, std::string* out, std::string* error) {
  std::istringstream in(text);
  std::string line, model;
  while (std::getline(in, line)) {
    if (StartsWith(line, "model ")) {
      if (!model.empty()) return *error = "a second model after " + model, false;
      std::istringstream words(line.substr(6));
      words >> model;
      continue;
    }
    if (model.empty()) continue;
    if (StartsWith(line, "part ")) {
      line = "part " + model;
    } else {
      const std::string label = model + "_";
      for (size_t at = line.find(label); at != std::string::npos; at = line.find(label, at + stem.size() + 1 + label.size()))
        line.insert(at, stem + "_");
    }
    *out += line + '\n';
  }
  if (model.empty()) return *error = "no model line", false;
  return true;
}

}  // namespace

bool renameModelText(const std::string& text, const std::string& name, int triangles, std::string* out,
                     std::string* error, const std::string& modelName) {
  std::istringstream in(text);
  std::string line, old;
  std::vector<std::string> lines;
  while (std::getline(in, line)) {
    if (old.empty() && StartsWith(line, "model ")) {
      std::istringstream words(line.substr(6));
      words >> old;
      line = "model " + (modelName.empty() ? name : modelName) + line.substr(6 + old.size());
    } else if (!old.empty()) {
      for (size_t at = line.find(old + "_"); at != std::string::npos; at = line.find(old + "_", at + name.size()))
        line.replace(at, old.size(), name);
    }
    lines.push_back(line);
  }
  if (old.empty()) return *error = "no model line", false;
  // The first triangles in the order of the meshes: a mesh left without any
  // is dropped whole.
  int left = 3 * triangles;
  bool cut = false;
  std::vector<bool> dropped(lines.size(), false);
  for (size_t i = 0; triangles > 0 && i < lines.size(); ++i) {
    if (!StartsWith(lines[i], "indices ")) continue;
    std::istringstream words(lines[i].substr(8));
    std::string kept = "indices";
    int count = 0;
    for (std::string index; count < left && words >> index; ++count) kept += " " + index;
    left -= count;
    cut = true;
    if (count > 0) {
      lines[i] = kept;
      continue;
    }
    size_t first = i;
    while (first > 0 && !StartsMesh(lines[first])) --first;
    size_t last = i + 1;
    while (last < lines.size() && !EndsMesh(lines[last])) ++last;
    std::fill(dropped.begin() + static_cast<std::ptrdiff_t>(first), dropped.begin() + static_cast<std::ptrdiff_t>(last),
              true);
  }
  if (triangles > 0 && !cut) return *error = "no indices to cut", false;
  if (left > 0) return *error = "fewer than " + std::to_string(triangles) + " triangles", false;
  std::ostringstream result;
  for (size_t i = 0; i < lines.size(); ++i)
    if (!dropped[i]) result << lines[i] << '\n';
  *out = result.str();
  return true;
}

bool buildFaceArchive(const std::filesystem::path& path, std::vector<uint8_t>* bytes, std::string* error) {
  std::string text, modelText;
  std::vector<int32_t> faces;
  if (!readFile(path, &text, error) || !NumbersAfter(text, "faces", false, &faces, error)) return false;
  std::string modelPath;
  int triangles = 0;
  for (const auto& line : LinesOf(text))
    if (line[0] == "model" && line.size() == 3) modelPath = line[1], triangles = std::atoi(line[2].c_str());
  if (modelPath.empty() || modelPath.find("..") != std::string::npos)
    return *error = "no \"model PATH TRIANGLES\" line below the data folder", false;
  if (!readFile(path.parent_path() / modelPath, &modelText, error)) return false;
  std::vector<BigfMember> members;
  Picture common("CMN0", kSmallSide, kSmallSide, 0xFFE0B090u);
  members.push_back({"FACECMN.fsh", ShapeFile({common}, error)});
  for (int32_t face : faces) {
    const std::string stem = Numbered("face%04d", face);
    std::string named;
    modgen::Written written;
    if (!renameModelText(modelText, "Face" + Numbered("%04d", face), triangles, &named, error) ||
        !writeModuleText(named, path.string(), &written, error))
      return false;
    const Bytes ord(written.bytes.begin(), written.bytes.begin() + written.dataStart);
    const Bytes orl(written.bytes.begin() + written.dataStart, written.bytes.end());
    Picture skin("FACE", kLogoSide, kLogoSide, 0xFFE0B090u - static_cast<uint32_t>(face % 16) * 0x00080808u);
    skin.Fill(8, 10, 4, 4, 0xFF202020u);
    skin.Fill(20, 10, 4, 4, 0xFF202020u);
    Bytes packedTexture, packedModel, packedList, archive;
    if (!Packed(ShapeFile({skin}, error), &packedTexture, error) || !Packed(ord, &packedModel, error) ||
        !Packed(orl, &packedList, error) ||
        !ArchiveOf({{stem + ".fsh", packedTexture}, {stem + ".ord", packedModel}, {stem + ".orl", packedList}},
                   &archive, error))
      return false;
    members.push_back({Numbered("FACE%04d.viv", face), archive});
  }
  return error->empty() && ArchiveOf(members, bytes, error);
}

bool expandModelSet(const std::filesystem::path& folder, const BigfMember& set, std::vector<BigfMember>* out,
                    std::string* error) {
  std::string text(set.data.begin(), set.data.end());
  if (text.empty() && !readFile(folder / set.name, &text, error)) return false;
  for (const auto& line : LinesOf(text)) {
    const int variations = line.size() == 4 ? std::atoi(line[3].c_str()) : 1;
    if ((line.size() != 3 && line.size() != 4) || line[1].find_first_of("/\\") != std::string::npos ||
        variations < 1 || variations > kMaxModelVariations)
      return *error = set.name + ": lines are \"ROW SOURCE TRIANGLES [VARIATIONS]\" with SOURCE a file of the folder"
                      " and 1 to " + std::to_string(kMaxModelVariations) + " variations",
             false;
    // SOURCE[+EXTRA...]: each extra model follows the cut source whole.
    std::vector<std::string> texts;
    for (size_t start = 0, end = 0; end != std::string::npos; start = end + 1) {
      end = line[1].find('+', start);
      const std::string file = line[1].substr(start, end == std::string::npos ? end : end - start);
      texts.emplace_back();
      if (file.empty() || !readFile(folder / file, &texts.back(), error))
        return *error = set.name + ": " + line[0] + ": " + (file.empty() ? "an empty file name" : *error), false;
    }
    std::string named, all;
    // One model a variation, "ROW.variationK", each with its own labels.
    for (int k = 0; k < variations; ++k) {
      const std::string stem = variations == 1 ? line[0] : line[0] + "_v" + std::to_string(k);
      const std::string model = variations == 1 ? line[0] : line[0] + ".variation" + std::to_string(k);
      if (!renameModelText(texts[0], stem, std::atoi(line[2].c_str()), &named, error, model))
        return *error = set.name + ": " + line[0] + ": " + *error, false;
      for (size_t extra = 1; extra < texts.size(); ++extra)
        if (!AppendedPart(texts[extra], stem, &named, error))
          return *error = set.name + ": " + line[0] + ": " + *error, false;
      all += named;
    }
    out->push_back({line[0] + ".model.txt", Bytes(all.begin(), all.end())});
  }
  return true;
}

}  // namespace tools
