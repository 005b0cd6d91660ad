#pragma once
// The pause screens' layout file "pauseprf.txt" of "ugi/prefs.viv": one key
// (with its colon, any case) and one value a line; integers kept as signed
// 16-bit values, colours as 32-bit integers ("0x" for hexadecimal), the
// scale keys as floats. Keys the file does not set are 0; unknown keys are
// skipped; a repeated key keeps its last value.

#include <cstdint>
#include <string_view>

#include "gamemenu/menu_panels.h"

constexpr const char* GM_PAUSE_LAYOUT_ARCHIVE = "ugi/prefs.viv";
constexpr const char* GM_PAUSE_LAYOUT_FILE = "pauseprf.txt";

// The keys the loader keeps although no screen reads them.
constexpr int GM_PAUSE_LAYOUT_KEPT_KEYS = 96;
struct GMPauseLayoutKept {
  int32_t values[GM_PAUSE_LAYOUT_KEPT_KEYS];
  float BackButtonTextScale;
};

// Reads the file into the panels' layout record and the kept keys (the
// menus' layout reader).
void GMReadPauseLayout();
// Reads a layout text; either record may be null.
void GMReadPauseLayoutText(std::string_view text, GMLayout* layout, GMPauseLayoutKept* kept);
// A kept key's value (key with its colon, any case); 0 for a key not kept.
int32_t GMPauseLayoutKeptValue(const GMPauseLayoutKept& kept, const char* key);
const GMPauseLayoutKept& GMPauseLayoutKeptKeys();
