#pragma once
// The font tool's work: a bitmap font (".ffn") from a text description.
//
// Description lines ('#' starts a comment):
//   spacing FIRST SECOND        line spacing (a new line advances by the sum)
//   height N                    line height
//   glyph CODE ADVANCE [XOFFSET YOFFSET]   a glyph (CODE: a number or one character),
//   row PIXELS                  ... and its rows, top first: '.' clear, '#' full ink, 1-9 lighter ink
//   kern PREVIOUS CODE ADJUSTMENT
// The glyphs go on a 4-bit sheet whose palette entry i is grey i x 17 with
// alpha i x 17.

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "platform/image/font.h"

namespace tools {

// The font block; wide selects 16-byte glyph records with their own kerning
// lists. False with a message.
bool buildFont(const std::filesystem::path& description, bool wide, std::vector<uint8_t>* out, std::string& error);

// Prints a text with a font onto a software surface (white on dark blue,
// enlarged scale times) and writes it as a PNG picture. False with a message.
bool renderText(Font* font, const std::string& text, int scale, const std::filesystem::path& png, std::string& error);

}  // namespace tools
