#pragma once
// The file names of the HUD's per-match art: a player's portrait
// "%s_%c_%04d.fsh" (last name folded for file names, first initial,
// portrait id, then the Latin-1 capitals and the no-break space replaced by
// plain letters and '_'), a team's small logo by logo id, the order the
// portraits are read in, and the OVART table's slots (the texture name and
// library of each, the one list the HUD code and the art data share).

#include <cstddef>
#include <cstdint>

constexpr int HUDART_NO_PORTRAIT = 9999;
constexpr int HUDART_TEAM_CODES = 95;

// The portrait file name into out (capacity bytes, cut and terminated); false
// when out cannot hold it all, with a debug print.
bool HUDART_PortraitName(char* out, size_t capacity, const char* lastName, const char* firstName, int portraitId);
// The small logo's file name: "LOGO_SML_<code>.fsh" for ids below 95 (the
// team code table), "LOGO_SML_<id>.fsh" for others; false (with a debug
// print) for a negative id or when out cannot hold it.
bool HUDART_LogoName(char* out, size_t capacity, int logoId);
// The logo loaded when a team's own cannot be.
const char* HUDART_FallbackLogoName();
// The team code table's code of a logo id below 95, null otherwise.
const char* HUDART_TeamCode(int logoId);

// A portrait record of the loading order.
struct HudPortraitRecord {
  int32_t id;  // HUDART_NO_PORTRAIT when the player has no file
  int32_t team;
  int32_t player;
  const char* lastName;
};
// Sorts the records into the order the files are read: a record without a
// portrait compares as the name "Default" (first seven characters, case
// ignored), others by last name ignoring case; records of equal ids compare
// equal, and equal keys keep the order of their ids, so every build reads
// them in the same order.
void HUDART_SortPortraits(HudPortraitRecord* records, size_t count);

class CTexture;

// The OVART table: 138 HUD textures, each slot found by its four-character
// name in one of the HUD libraries 1-8; the logo slots (26 home, 28 away)
// take their library's first texture; slots 35-40 and 137 are never filled
// from a library (38-40 hold the face textures).
constexpr int HUDART_OVART_SLOTS = 138;
struct HudOvartSlot {
  int library;       // 0: not filled from a library
  const char* name;  // null with a library: its first texture
};
// The slot's library and name; {0, null} for slots outside the table.
HudOvartSlot HUDART_OvartSlot(int slot);
// Fills table (HUDART_OVART_SLOTS entries) through find (library, name or
// null for the first texture) → texture or null; slots never filled are
// cleared, and a name missing from its library leaves its slot empty.
using HudFindTexture = CTexture* (*)(int library, const char* name, void* context);
void HUDART_BuildOvart(CTexture** table, HudFindTexture find, void* context);
