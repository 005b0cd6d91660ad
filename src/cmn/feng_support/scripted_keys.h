#pragma once
// Scripted keys for headless runs: the setting GELVARO_KEYS lists keys that
// the scripted keyboard presses once the match has run the given number of
// frames (counted as GELVARO_MATCH_COMMANDS counts them), as a player at the
// keyboard would: the key goes down on the keyboard device and its window
// messages reach the main window; it goes up after the given frames.
// Text: "frame:key[:frames]" entries separated by commas; key a host key
// name ("Escape", "F1", "Shift+F1", "PrintScreen", ...); frames 1 when left
// out. Keys go down one at a time, in frame order: a key due while the one
// before it is still down waits for its release. A malformed setting stops
// the run with an error.

#include <string>

#include "host/input/key_names.h"

constexpr int GM_SCRIPTED_KEYS = 64;

struct ScriptedKey {
  int frame;
  host::NamedKey key;
  int frames;
  std::string name;
};

// The number of entries parsed into out, -1 for a malformed text (error says which entry and why).
int GMParseScriptedKeys(const char* text, ScriptedKey* out, int capacity, std::string* error);
// Takes the keys of the setting (read once per process) and registers the
// task that plays them; a malformed setting ends the program.
void GMStartScriptedKeys();
// Takes keys from a text instead of the setting (tests); false when malformed.
bool GMStartScriptedKeys(const char* text);
void GMStopScriptedKeys();
// Presses and releases the keys due once frame frames have run; the number of presses and releases.
int GMPlayScriptedKeys(int frame);
