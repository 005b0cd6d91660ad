/*
 * Builds a scoreboard's pictures and model as data, with no input but a number, a slot layout and
 * a name. The small drawing functions each return one Picture; scoreboardTextures gathers them
 * into four groups and encodes each group as a file. The model text is made separately and meets
 * the textures only through the names DISP, JUM1 and JUM2, which have to agree on both sides.
 */
#include "scoreboard_source.h"

#include <cstdio>

namespace tools {

namespace {

constexpr int kDisplayWidth = 128;
constexpr int kDisplayHeight = 64;
constexpr int kScreenSide = 32;
constexpr int kLogoSide = 16;
constexpr uint32_t kDisplayBackground = 0xFF141418u;
constexpr uint32_t kGlyphBackground = 0xFF080808u;
constexpr uint32_t kSetColours[3] = {0xFFFFC830u, 0xFF40E060u, 0xFFFF4030u};
constexpr uint32_t kTeamColours[8] = {0xFFC01818u, 0xFF1830B0u, 0xFF208040u, 0xFFE0A020u,
                                      0xFF702090u, 0xFF108090u, 0xFFE06010u, 0xFF505050u};
constexpr uint32_t kWhite = 0xFFF0F0F0u;

// 3 x 5 strokes of the thirteen characters, rows top first, bit 2 the left column.
constexpr uint8_t kStrokes[13][5] = {
    {7, 5, 5, 5, 7}, {2, 6, 2, 2, 7}, {7, 1, 7, 4, 7}, {7, 1, 7, 1, 7}, {5, 5, 7, 1, 1},
    {7, 4, 7, 1, 7}, {7, 4, 7, 5, 7}, {7, 1, 1, 1, 1}, {7, 5, 7, 5, 7}, {7, 5, 7, 1, 7},
    {0, 0, 0, 0, 0}, {0, 2, 0, 2, 0}, {0, 0, 0, 0, 2}};
// A character's index here is also its row in kStrokes, so both must keep the same order.
constexpr char kCharacters[] = "0123456789BCP";

// Slot positions (x, y), slots 0 to 29.
const std::vector<int32_t> kLayout = {
    52, 2,            // 0 clock
    62, 11,           // 1 period
    20, 6,   98, 6,   // 2 team 1 score, 3 team 0 score
    2,  2,   110, 2,  // 4 TMAW, 5 TMHM
    40, 44,  72, 44,  // 6 TMAW, 7 TMHM again
    // 8-17: team 1 penalty rows, number then time
    2, 20, 14, 20, 2, 28, 14, 28, 2, 36, 14, 36, 2, 44, 14, 44, 2, 52, 14, 52,
    // 18-27: team 0 penalty rows
    88, 20, 100, 20, 88, 28, 100, 28, 88, 36, 100, 36, 88, 44, 100, 44, 88, 52, 100, 52,
    44, 24, 74, 24};  // 28 team 1 statistic, 29 team 0 statistic

// Prints without trailing zeros, so -160.0 becomes "-160".
std::string F(double v) {
  char text[32];
  std::snprintf(text, sizeof text, "%g", v);
  return text;
}

// A quad facing out of the box's face z = zFace, from (x0, y0) to (x1, y1),
// textured by group whole, reading left to right from outside the box.
std::string TexturedQuad(const std::string& group, double x0, double y0, double x1, double y1, double zFace) {
  // From behind, larger x lies to the viewer's left, so the edges swap: the display at z = -160
  // starts its texture at x = 190 and ends it at x = -190.
  const bool back = zFace < 0;
  const double left = back ? x1 : x0, right = back ? x0 : x1;
  std::string text = "geoprim TexturedLit\nstate SetCullEnable=0\ntars " + group +
                     "\nfloats 0 0 0 0  0 0 0 0  1 0 0 0  1 1 1 1  0 0 0 0  0 0 0 0  0.4 0.4 0.4 1\nvertices\n";
  // Each corner is x, y, u, v; v is 0 along y1, the upper edge.
  const double corners[4][4] = {{left, y0, 0, 1}, {right, y0, 1, 1}, {left, y1, 0, 0}, {right, y1, 1, 0}};
  for (const auto& c : corners)
    text += "vertex " + F(c[0]) + " " + F(c[1]) + " " + F(zFace) + " 0 0 1 0xFFFFFFFF " + F(c[2]) + " " + F(c[3]) +
            "\n";
  return text +
         "indices 0 1 2 1 3 2\nlibrary QXGL::ViewPort::gpModelMatrix\nlibrary QXGL::ViewPort::gpViewMatrix\n"
         "library QXGL::ViewPort::gpProjectionMatrix\n";
}

}  // namespace

// Slot s has its x at index 2 s and its y at 2 s + 1: slot 28 is at 56 and 57, giving 44, 24.
const std::vector<int32_t>& scoreboardLayout() { return kLayout; }

// Neither index is checked here. Set 1 with character 11 is named "NM1C".
Picture scoreboardGlyph(int set, int character) {
  Picture glyph(std::string("NM") + static_cast<char>('0' + set) + kCharacters[character], SCOREBOARD_GLYPH_WIDTH,
                SCOREBOARD_GLYPH_HEIGHT, kGlyphBackground);
  // The offset of 1 leaves a one-pixel border round the 3 x 5 strokes. A row value of 6 (binary
  // 110) lights columns 0 and 1, at x = 1 and 2.
  for (int row = 0; row < 5; ++row)
    for (int column = 0; column < 3; ++column)
      if (kStrokes[character][row] >> (2 - column) & 1) glyph.Set(1 + column, 1 + row, kSetColours[set]);
  return glyph;
}

Picture scoreboardLogo(int number, bool home) {
  // The shift by 3 gives the two logos of a set different colours: number 6 takes entry 6 at home
  // and (6 + 3) % 8 = 1 away. A negative number would index before the table.
  const uint32_t colour = kTeamColours[(home ? number : number + 3) % 8];
  Picture logo(home ? "TMHM" : "TMAW", kLogoSide, kLogoSide, kDisplayBackground);
  for (int y = 0; y < kLogoSide; ++y)
    for (int x = 0; x < kLogoSide; ++x) {
      // Doubled coordinates put the centre between pixels 7 and 8. On row 7, x = 0 gives 225 + 1 =
      // 226 and stays background, x = 1 gives 170 and is white rim, and x = 2 gives 122 and takes
      // the team colour.
      const int dx = 2 * x - 15, dy = 2 * y - 15, r = dx * dx + dy * dy;
      if (r <= 15 * 15) logo.Set(x, y, r >= 12 * 12 ? kWhite : colour);
    }
  // The home logo carries a bar, the away logo a cross.
  logo.Fill(4, 7, 8, 2, kWhite);
  if (!home) logo.Fill(7, 4, 2, 8, kWhite);
  return logo;
}

Picture scoreboardDisplay(const std::vector<int32_t>& layout) {
  Picture display("DISP", kDisplayWidth, kDisplayHeight, kDisplayBackground);
  display.records = layout;
  return display;
}

bool scoreboardTextures(int number, const std::vector<int32_t>& layout, std::vector<uint8_t> files[4],
                        std::string* error) {
  std::vector<Picture> screens = {scoreboardDisplay(layout), Picture("JUM1", kScreenSide, kScreenSide, 0xFF000000u),
                                  Picture("JUM2", kScreenSide, kScreenSide, 0xFF000000u)};
  screens[1].format = screens[2].format = 565;
  std::vector<Picture> glyphs;
  for (int set = 0; set < 3; ++set)
    for (int c = 0; c < 13; ++c) glyphs.push_back(scoreboardGlyph(set, c));
  // The order is that of the files a to d, and the caller finds each file by its index.
  const std::vector<Picture> sets[4] = {screens, {Picture("SKIN", 8, 8, 0xFF303038u)}, glyphs,
                                        {scoreboardLogo(number, false), scoreboardLogo(number, true)}};
  for (int i = 0; i < 4; ++i) {
    files[i] = ShapeFile(sets[i], error);
    // An empty result means failure; the entries of files before it have already been replaced.
    if (files[i].empty()) return false;
  }
  return true;
}

std::string scoreboardModelText(const std::string& name) {
  std::string text = "model " + name + "\ntexture DISP DISP\ntexture JUM1 JUM1\ntexture JUM2 JUM2\npart body\n";
  // The frame: a dark box, its faces at z = +-160.
  text += "geoprim VertexColour\nstate SetCullEnable=0;SetTextureEnable=0\nvertices\n";
  // The box stops at z = +-158, two units behind the textured quads, so the surfaces do not
  // coincide and fight for depth.
  const double x[2] = {-320, 320}, y[2] = {900, 1220}, z[2] = {-158, 158};
  // Bit 0 of i picks x, bit 1 y and bit 2 z: corner 5 is (320, 900, 158). The index list below
  // relies on this numbering, with six indices a face.
  for (int i = 0; i < 8; ++i)
    text += "vertex " + F(x[i & 1]) + " " + F(y[i >> 1 & 1]) + " " + F(z[i >> 2]) + " 0xFF303038\n";
  text +=
      "indices 0 1 3 0 3 2 4 5 7 4 7 6 0 1 5 0 5 4 2 3 7 2 7 6 0 2 6 0 6 4 1 3 7 1 7 5\n"
      "library QXGL::ViewPort::gpModelMatrix\nlibrary QXGL::ViewPort::gpViewMatrix\n"
      "library QXGL::ViewPort::gpProjectionMatrix\n";
  // The display quad is 380 x 190, the 2 to 1 shape of its 128 x 64 texture.
  for (double face : {-160.0, 160.0}) {
    text += TexturedQuad("DISP", -190, 1025, 190, 1215, face);
    text += TexturedQuad("JUM1", -190, 910, -10, 1015, face);
    text += TexturedQuad("JUM2", 10, 910, 190, 1015, face);
  }
  return text;
}

}  // namespace tools
