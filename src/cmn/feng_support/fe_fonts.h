#pragma once
// The fonts of the front-end packages' texts: two sets of names and five
// slots of loaded fonts, read from "fe/FE_Fonts.viv". Main thread only.

class CRenderFont;

constexpr int FEFONTS_SLOTS = 5;

// Set 1 is the two in-game fonts; any other value the five front-end fonts
// (the set at start). Loaded fonts stay in their slots.
void FEFonts_Select(int set);
// Loads every font of the current set whose slot is empty; a font missing
// from the archive leaves its slot empty. The number of fonts loaded.
int FEFonts_Load();
// The loaded font of exactly that name in the current set, else null.
CRenderFont* FEFonts_Find(const char* name);
// Destroys every loaded font with its file image.
void FEFonts_Free();
// The current set's name of a slot, null past the set.
const char* FEFonts_Name(int slot);
