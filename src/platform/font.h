#pragma once
// Bitmap fonts.

// Makes the built-in font the current font (once).
void FONT_start();
