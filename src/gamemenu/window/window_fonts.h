#pragma once
// The window toolkit's fonts: a font key indexes the font file table that
// the using screen fills (rows of the game's numbered file table); a font is
// loaded the first time its key is selected and kept until GMClearFonts.
// Texts are printed into the current software surface through the surface
// font hooks, which the screen installs while it draws the page.

#include <cstdint>

struct Font;

constexpr int GM_WIN_MOST_FONTS = 16;

// Keys 0..count-1 name these file rows (copied; at most GM_WIN_MOST_FONTS).
bool GMSetFontFileTable(const int* rows, int count);
// Loads a font file row into a fresh block of the game heap with its size;
// FILELOC_loadrow unless replaced (null restores it).
using GMFontLoader = void* (*)(int row, int32_t* size);
void GMSetFontLoader(GMFontLoader loader);

// Makes a font current, loading it on its first selection; false (nothing
// current) for a key outside the table or a file that is no font.
bool GMSelectFont(int key);
Font* GMCurrentFont();
void GMSetFontColour(uint32_t colour);
// Width and height of a text in a loaded font, in whole pixels; 0, 0 and
// false for a key not loaded.
bool GMMeasureText(int key, int* width, int* height, const char* text);
// Prints in the current font and colour at (x, y) aligned by bits 0-1 and 4-5.
void GMPrintText(int alignment, int x, int y, const char* text);
void GMClearFonts();
int GMLoadedFontCount();

// Draws glyphs from a font's sheet into the current surface in the font
// colour: install while the page is drawn, remove after.
void GMWinInstallFontHooks();
void GMWinRemoveFontHooks();
