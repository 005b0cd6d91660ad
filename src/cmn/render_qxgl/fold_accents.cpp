/*
 * Folds text in place through a 256-entry table built at compile time, one lookup per byte, so the
 * length never changes.
 */
#include "cmn/render_qxgl/fold_accents.h"

#include <array>
#include <cstdint>

namespace {

// Windows-1252 source bytes and their targets, paired by position.
constexpr char kSource[] =
    "\xC0\xC1\xC2\xC3\xC7\xC8\xC9\xCA\xCB\xCC\xCD\xCE\xCF\xD0\xD1\xD2\xD3\xD4\xD5\xD8\xD9\xDA\xDB\xDD"
    "\xE0\xE1\xE2\xE3\xE4\xE5\xE7\xE8\xE9\xEA\xEB\xEC\xED\xEE\xEF\xF0\xF1\xF2\xF3\xF4\xF5\xF6\xF8\xF9\xFA\xFB\xFC"
    "\xFD\xFF";
// Lower-case sources fold to capitals too: \xE9 becomes 'E'.
constexpr char kTarget[] = "AAAACEEEEIIIIDNOOOOOUUUYAAAAAACEEEEIIIIDNOOOOOOUUUUYY";
static_assert(sizeof(kSource) == 54 && sizeof(kTarget) == 54, "53 pairs");

constexpr std::array<uint8_t, 256> BuildFoldTable() {
  std::array<uint8_t, 256> table{};
  // Identity first, so bytes without a pair pass through unchanged.
  for (int i = 0; i < 256; ++i) table[i] = static_cast<uint8_t>(i);
  // The unsigned casts keep bytes above 0x7F from becoming negative indices.
  for (int i = 0; i < 53; ++i) table[static_cast<uint8_t>(kSource[i])] = static_cast<uint8_t>(kTarget[i]);
  return table;
}

constexpr std::array<uint8_t, 256> kFold = BuildFoldTable();

}  // namespace

void RENDER_FoldAccents(char* text) {
  if (!text) return;
  for (char* p = text; *p; ++p) *p = static_cast<char>(kFold[static_cast<uint8_t>(*p)]);
}
