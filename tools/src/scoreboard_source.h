#pragma once
// The default scoreboard of a scoreboard set: its model text and its four
// texture files "score_NNa".."score_NNd":
//   a: "DISP", the 128 x 64 display the game draws into, with a 0x7C ("|")
//      attachment holding the x, y of its 30 slots; "JUM1" and "JUM2", the
//      two 32 x 32 jumbotron screens (5-6-5 pixels);
//   b: "SKIN", the model's frame;
//   c: the glyphs "NM%d%c": sets 0-2 of the digits, "B" (blank), "C" (colon)
//      and "P" (decimal point), 5 x 7 pixels, opaque;
//   d: the logos "TMAW" and "TMHM", 16 x 16, in the set's team colours.
// The model hangs over centre ice: a box whose two long faces show the
// display above the two screens.

#include <cstdint>
#include <string>
#include <vector>

#include "picture_sheet.h"

namespace tools {

constexpr int SCOREBOARD_SLOT_COUNT = 30;
constexpr int SCOREBOARD_GLYPH_WIDTH = 5;
constexpr int SCOREBOARD_GLYPH_HEIGHT = 7;

// The default display's slots: x and y of each (both 0: not shown).
const std::vector<int32_t>& scoreboardLayout();
// Glyph (set 0-2, character 0-12) as the glyph file holds it.
Picture scoreboardGlyph(int set, int character);
// The logo "TMAW" or "TMHM" of a scoreboard set.
Picture scoreboardLogo(int number, bool home);
// The display texture with the given slot records (may be any length).
Picture scoreboardDisplay(const std::vector<int32_t>& layout);
// The four texture files of set number; false with error.
bool scoreboardTextures(int number, const std::vector<int32_t>& layout, std::vector<uint8_t> files[4],
                        std::string* error);
// The model text of the scoreboard model named name.
std::string scoreboardModelText(const std::string& name);

}  // namespace tools
