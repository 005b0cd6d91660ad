#pragma once
// The HUD art the overlays, the HUD panels and the in-game menus read: the
// OVART table of 138 textures (each slot found by its four-character name
// in one of the HUD's texture libraries, the logo slots taking their
// library's first texture) and the value the menu pointer keeps for its
// owner. The table is built by whoever holds the HUD's libraries and lives
// until released. Main thread only.

#include "cmn/feng_support/hud_art_names.h"

class CTexture;

// The OVART table, null until built.
CTexture** HUDART_GetOvart();
// Allocates the table (tag "OVART", cleared) and fills it through find; a
// table built before is released first. False without memory.
bool HUDART_BuildOvartTable(HudFindTexture find, void* context);
// Frees the table; its textures belong to their libraries.
void HUDART_ReleaseOvart();
// The first slot whose texture is named so (four characters), -1 for none.
int HUDART_OvartIndex(const char* name);

// The value the menu pointer's art keeps for its owner.
void HUDART_SetPointerMode(int value);
