/*
 * Turns small line-based texts into the binary members of an arena archive. buildArenaFile picks a
 * path by kind: a reader parses the text into a list of specs, then a writer serialises that list
 * into the output bytes. Crowd seating plans are also built into a tree and checked before being
 * written. Glass and pane texts are parsed here, while the crowd steps come from elsewhere. Errors
 * travel back as a false result with a message.
 */
#include "arena_writer.h"

#include "arena_bytes.h"
#include "arena_crowd.h"

#include <cstring>
#include <sstream>

namespace tools {

namespace {

constexpr size_t kNameBytes = 32;
constexpr size_t kMaxBones = 255;

using arena_bytes::Fail;
using arena_bytes::Put32;
using arena_bytes::PutFloat;

// The statement's words after its keyword; false when the line holds another statement.
bool Statement(const std::string& raw, const char* keyword, std::istringstream* words, bool* blank) {
  // Without a '#', find returns npos and substr keeps the whole line.
  words->str(raw.substr(0, raw.find('#')));
  std::string kind;
  *blank = !(*words >> kind);
  // Blank lines return false too, so a caller must test blank before reporting an error.
  return !*blank && kind == keyword;
}

}  // namespace

bool writeGlassLayout(const std::vector<GlassBoneSpec>& bones, std::vector<uint8_t>* out, std::string* error) {
  // The count is stored in a single byte, so 256 bones would wrap to 0.
  if (bones.size() > kMaxBones) {
    *error = "a glass layout holds at most 255 bones";
    return false;
  }
  out->assign({static_cast<uint8_t>(bones.size()), 0, 0, 0});
  for (const GlassBoneSpec& bone : bones) {
    // The strict limit leaves at least one zero byte after the name in its 32-byte field. A
    // failure here leaves the header and earlier bones in out.
    if (bone.name.size() >= kNameBytes || bone.group < 0) {
      *error = "bone '" + bone.name + "': names are at most 31 bytes and groups not negative";
      return false;
    }
    const size_t at = out->size();
    // The resize zero-fills the name field; it must precede the data() call below because growing
    // can move the buffer.
    out->resize(at + kNameBytes, 0);
    std::memcpy(out->data() + at, bone.name.data(), bone.name.size());
    PutFloat(*out, bone.x);
    // Bones carry no height in the spec, so the middle coordinate is written as zero.
    PutFloat(*out, 0.0f);
    PutFloat(*out, bone.z);
    for (float n : bone.normal) PutFloat(*out, n);
    Put32(*out, static_cast<uint32_t>(bone.group));
  }
  return true;
}

// An empty list still yields a file, holding just the zero count.
void writePaneBoxes(const std::vector<PaneBoxSpec>& boxes, std::vector<uint8_t>* out) {
  out->clear();
  Put32(*out, static_cast<uint32_t>(boxes.size()));
  for (const PaneBoxSpec& box : boxes) {
    for (float v : box.min) PutFloat(*out, v);
    for (float v : box.max) PutFloat(*out, v);
  }
}

bool readGlassLayoutText(const std::string& text, std::vector<GlassBoneSpec>* bones, std::string* error) {
  bones->clear();
  std::istringstream lines(text);
  std::string raw;
  for (int line = 1; std::getline(lines, raw); ++line) {
    std::istringstream words;
    bool blank = false;
    GlassBoneSpec bone;
    if (!Statement(raw, "bone", &words, &blank)) {
      if (blank) continue;
      return Fail(line, "expected 'bone NAME X Z NX NY NZ GROUP'", error);
    }
    std::string rest;
    // Reading into rest succeeds when an extra word follows the group, so surplus words are
    // rejected as well as missing ones.
    if (!(words >> bone.name >> bone.x >> bone.z >> bone.normal[0] >> bone.normal[1] >> bone.normal[2] >>
          bone.group) ||
        words >> rest || bone.name.size() >= kNameBytes || bone.group < 0)
      return Fail(line, "expected 'bone NAME X Z NX NY NZ GROUP' (a name of at most 31 bytes, a group of 0 or more)",
                  error);
    bones->push_back(bone);
  }
  if (bones->size() > kMaxBones) return Fail(1, "a glass layout holds at most 255 bones", error);
  return true;
}

bool readPaneBoxText(const std::string& text, std::vector<PaneBoxSpec>* boxes, std::string* error) {
  boxes->clear();
  std::istringstream lines(text);
  std::string raw;
  for (int line = 1; std::getline(lines, raw); ++line) {
    std::istringstream words;
    bool blank = false;
    PaneBoxSpec box;
    if (!Statement(raw, "box", &words, &blank)) {
      if (blank) continue;
      return Fail(line, "expected 'box MINX MINY MINZ MAXX MAXY MAXZ'", error);
    }
    std::string rest;
    // Only the word count and number syntax are checked; a minimum above its maximum is accepted.
    if (!(words >> box.min[0] >> box.min[1] >> box.min[2] >> box.max[0] >> box.max[1] >> box.max[2]) ||
        words >> rest)
      return Fail(line, "expected 'box MINX MINY MINZ MAXX MAXY MAXZ'", error);
    boxes->push_back(box);
  }
  return true;
}

bool buildArenaFile(const std::string& kind, const std::string& text, std::vector<uint8_t>* out, std::string* error) {
  if (kind == "gls") {
    std::vector<GlassBoneSpec> bones;
    return readGlassLayoutText(text, &bones, error) && writeGlassLayout(bones, out, error);
  }
  if (kind == "pbb") {
    std::vector<PaneBoxSpec> boxes;
    if (!readPaneBoxText(text, &boxes, error)) return false;
    writePaneBoxes(boxes, out);
    return true;
  }
  if (kind == "cwd") {
    CrowdPlanSpec plan;
    std::vector<CrowdNodeSpec> nodes;
    // The && chain stops at the first failure, so the tree is written only once it has passed the
    // check.
    return readCrowdPlanText(text, &plan, error) && buildCrowdTree(plan, &nodes, error) &&
           checkCrowdTree(nodes, error) && writeCrowdTree(nodes, out, error);
  }
  if (kind == "cam") {
    uint32_t firstWord = 0;
    std::vector<CrowdClipSpec> clips;
    if (!readCrowdClipText(text, &firstWord, &clips, error)) return false;
    writeCrowdClips(firstWord, clips, out);
    return true;
  }
  *error = "unknown kind '" + kind + "' (gls, pbb, cwd or cam)";
  return false;
}

}  // namespace tools
