/*
 * Paints the round badge first and the letters over it; the letters are collected in a mask so
 * that the outline can be found from neighbouring pixels. The abbreviation is checked before the
 * pixel buffer is touched, so a refusal leaves the caller's pixels as they were. BuildTeamLogo
 * passes the result to EncodeGif, where the alpha 0 background becomes the transparent index.
 */
#include "feart/team_logo.h"

#include <array>
#include <cmath>

#include "feart/gif_writer.h"

namespace feart {

namespace {

constexpr uint32_t kTransparent = 0x00000000u;
constexpr uint32_t kLetter = 0xFFF8F8F0u;
constexpr uint32_t kOutline = 0xFF101014u;

// Badge colours; the rim takes another entry than the field.
constexpr std::array<uint32_t, 12> kColours = {
    0xFFB22222u, 0xFF1E4FA0u, 0xFF1F7A3Au, 0xFFD98E04u, 0xFF5B2C83u, 0xFF0E7C86u,
    0xFF8B4513u, 0xFF2F2F3Au, 0xFFC2185Bu, 0xFF3E6B1Fu, 0xFF0B3D6Bu, 0xFF9E7C0Cu};

// 3 x 5 block letters, rows top first, '#' set.
struct Glyph {
  char c;
  const char* rows[5];
};
// O and 0 have the same shape, as do S and 5.
constexpr Glyph kGlyphs[] = {
    {'A', {"###", "#.#", "###", "#.#", "#.#"}}, {'B', {"##.", "#.#", "##.", "#.#", "##."}},
    {'C', {"###", "#..", "#..", "#..", "###"}}, {'D', {"##.", "#.#", "#.#", "#.#", "##."}},
    {'E', {"###", "#..", "##.", "#..", "###"}}, {'F', {"###", "#..", "##.", "#..", "#.."}},
    {'G', {"###", "#..", "#.#", "#.#", "###"}}, {'H', {"#.#", "#.#", "###", "#.#", "#.#"}},
    {'I', {"###", ".#.", ".#.", ".#.", "###"}}, {'J', {"..#", "..#", "..#", "#.#", "###"}},
    {'K', {"#.#", "#.#", "##.", "#.#", "#.#"}}, {'L', {"#..", "#..", "#..", "#..", "###"}},
    {'M', {"#.#", "###", "###", "#.#", "#.#"}}, {'N', {"##.", "#.#", "#.#", "#.#", "#.#"}},
    {'O', {"###", "#.#", "#.#", "#.#", "###"}}, {'P', {"###", "#.#", "###", "#..", "#.."}},
    {'Q', {"###", "#.#", "#.#", "###", "..#"}}, {'R', {"###", "#.#", "##.", "#.#", "#.#"}},
    {'S', {"###", "#..", "###", "..#", "###"}}, {'T', {"###", ".#.", ".#.", ".#.", ".#."}},
    {'U', {"#.#", "#.#", "#.#", "#.#", "###"}}, {'V', {"#.#", "#.#", "#.#", "#.#", ".#."}},
    {'W', {"#.#", "#.#", "###", "###", "#.#"}}, {'X', {"#.#", "#.#", ".#.", "#.#", "#.#"}},
    {'Y', {"#.#", "#.#", ".#.", ".#.", ".#."}}, {'Z', {"###", "..#", ".#.", "#..", "###"}},
    {'0', {"###", "#.#", "#.#", "#.#", "###"}}, {'1', {".#.", "##.", ".#.", ".#.", "###"}},
    {'2', {"###", "..#", "###", "#..", "###"}}, {'3', {"###", "..#", ".##", "..#", "###"}},
    {'4', {"#.#", "#.#", "###", "..#", "..#"}}, {'5', {"###", "#..", "###", "..#", "###"}},
    {'6', {"###", "#..", "###", "#.#", "###"}}, {'7', {"###", "..#", ".#.", ".#.", ".#."}},
    {'8', {"###", "#.#", "###", "#.#", "###"}}, {'9', {"###", "#.#", "###", "..#", "###"}},
};

// Returns null for a character without a glyph, lowercase letters included; DrawTeamLogo turns
// that into its error.
const Glyph* glyphOf(char c) {
  for (const Glyph& glyph : kGlyphs)
    if (glyph.c == c) return &glyph;
  return nullptr;
}

}  // namespace

bool DrawTeamLogo(int teamId, const std::string& abbreviation, std::vector<uint32_t>* pixels, std::string* error) {
  if (abbreviation.empty() || abbreviation.size() > TEAM_LOGO_MAX_LETTERS) {
    *error = "a logo's abbreviation has 1 to 4 letters: \"" + abbreviation + "\"";
    return false;
  }
  std::vector<const Glyph*> glyphs;
  for (char c : abbreviation) {
    glyphs.push_back(glyphOf(c));
    if (!glyphs.back()) {
      *error = "a logo's abbreviation holds A-Z and 0-9 only: \"" + abbreviation + "\"";
      return false;
    }
  }
  // Widened before the negation, since the lowest int has no positive counterpart; ids 3 and -3
  // get the same colours.
  const size_t id = static_cast<size_t>(teamId < 0 ? -static_cast<int64_t>(teamId) : teamId);
  const uint32_t field = kColours[id % kColours.size()];
  // The step from field to rim is 1 to 11, never a multiple of 12, so the two entries always
  // differ. Id 30 has field 6 and step 1 + 30 / 12 % 11 = 3, so rim 9; the pairs repeat only after
  // 132 ids.
  const uint32_t rim = kColours[(id % kColours.size() + 1 + id / kColours.size() % (kColours.size() - 1)) %
                                kColours.size()];
  constexpr int kSize = TEAM_LOGO_SIZE;
  pixels->assign(kSize * kSize, kTransparent);
  // This is 23.5, between the two middle pixels, which keeps the badge symmetric.
  const double centre = (kSize - 1) / 2.0;
  for (int y = 0; y < kSize; ++y)
    for (int x = 0; x < kSize; ++x) {
      const double distance = std::hypot(x - centre, y - centre);
      // The badge reaches to distance 23 and its rim begins beyond 18.
      if (distance <= kSize / 2.0 - 1) (*pixels)[y * kSize + x] = distance > kSize / 2.0 - 6 ? rim : field;
    }
  // Letters three pixels a dot (two with four letters), a dot apart, centred,
  // each dot ringed by the outline colour where no letter covers it.
  const int scale = glyphs.size() <= 3 ? 3 : 2;
  const int count = static_cast<int>(glyphs.size());
  // Three letters at scale 3 are 27 + 6 = 33 wide and start at column 7; four at scale 2 are 24 +
  // 6 = 30 wide and start at 9.
  const int width = count * 3 * scale + (count - 1) * scale;
  const int left = (kSize - width) / 2;
  const int top = (kSize - 5 * scale) / 2;
  std::vector<bool> ink(kSize * kSize, false);
  for (int n = 0; n < count; ++n)
    for (int row = 0; row < 5; ++row)
      for (int column = 0; column < 3; ++column) {
        if (glyphs[n]->rows[row][column] != '#') continue;
        // Letters advance by four dots, three of their own and one of gap.
        const int x0 = left + n * 4 * scale + column * scale;
        const int y0 = top + row * scale;
        for (int dy = 0; dy < scale; ++dy)
          for (int dx = 0; dx < scale; ++dx) ink[(y0 + dy) * kSize + x0 + dx] = true;
      }
  // The border pixels are left out so that the neighbour lookups stay inside the mask; no letter
  // reaches them.
  for (int y = 1; y + 1 < kSize; ++y)
    for (int x = 1; x + 1 < kSize; ++x) {
      if (ink[y * kSize + x]) {
        (*pixels)[y * kSize + x] = kLetter;
        continue;
      }
      // The ring is one pixel wide at either scale, diagonals included.
      for (int dy = -1; dy <= 1; ++dy)
        for (int dx = -1; dx <= 1; ++dx)
          if (ink[(y + dy) * kSize + x + dx]) (*pixels)[y * kSize + x] = kOutline;
    }
  return true;
}

bool BuildTeamLogo(int teamId, const std::string& abbreviation, std::vector<uint8_t>* gif, std::string* error) {
  // A logo has at most four visible colours, far below EncodeGif's limit.
  std::vector<uint32_t> pixels;
  return DrawTeamLogo(teamId, abbreviation, &pixels, error) &&
         EncodeGif(TEAM_LOGO_SIZE, TEAM_LOGO_SIZE, pixels, gif, error);
}

}  // namespace feart
