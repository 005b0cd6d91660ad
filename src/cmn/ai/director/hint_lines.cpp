/*
 * Draws one hint number at random, maps it to a word number and wraps the text found there over
 * the output lines.
 */
#include "cmn/ai/director/hint_lines.h"

#include "cmn/feng_support/overlay_text.h"
#include "platform/math/runtime_rand.h"
#include "platform/text/wordapi.h"

namespace {

constexpr int kFirstWord = 1130;
constexpr int kRunWords = 33;
constexpr int kLastWords[3] = {1285, 1297, 1301};
constexpr int kWidths[DIR_HINT_LINES] = {40, 39, 38, 37};

}  // namespace

int DIR_HintWord(int n) {
  if (n < 0 || n >= DIR_HINT_TEXTS) return -1;
  // n = 34 is past the run of 33 and picks kLastWords[1], 1297.
  return n < kRunWords ? kFirstWord + n : kLastWords[n - kRunWords];
}

void DIR_PickHintLines(DirHintLines* out) {
  if (!out) return;
  const char* text = WORDAPI_text(0, DIR_HintWord(RUNTIME_rand() % DIR_HINT_TEXTS));
  for (int line = 0; line < DIR_HINT_LINES; ++line)
    text = SkipBlanksCopy(out->lines[line], DIR_HINT_LINE_CHARS, text ? text : "", kWidths[line]);
}
