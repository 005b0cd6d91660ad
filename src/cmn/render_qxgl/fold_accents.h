#pragma once
// Accent folding for names drawn in the game's fonts, which hold only plain
// letters: accented Windows-1252 letters become their base letter.

// Replaces, in place, each byte found in the folding table by its plain
// letter; upper-case Ä, Å, Æ, Ö and Ü are not in the table and stay.
// Nothing for null.
void RENDER_FoldAccents(char* text);
