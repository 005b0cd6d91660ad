#pragma once
// Accent folding of names for the screen and the jerseys (Windows-1252
// bytes): accented letters become their plain upper-case letters; upper-case
// A with diaeresis or ring, AE, O and U with diaeresis are not folded.

// Replaces, in place, each byte of the folding table by its target.
void RENDER_FoldAccents(char* text);
