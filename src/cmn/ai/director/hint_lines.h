#pragma once
// The hint shown while a match loads: one of 36 texts of word table 0,
// drawn with the runtime's rand and wrapped onto four lines.

constexpr int DIR_HINT_LINES = 4;
constexpr int DIR_HINT_TEXTS = 36;
constexpr int DIR_HINT_LINE_CHARS = 41;

struct DirHintLines {
  char lines[DIR_HINT_LINES][DIR_HINT_LINE_CHARS];
};

// The word numbers of the hints: 1130-1162, 1285, 1297, 1301.
int DIR_HintWord(int n);
void DIR_PickHintLines(DirHintLines* out);
// The load screen's name for the same.
inline void HINTS_PickRandom(DirHintLines* out) { DIR_PickHintLines(out); }
