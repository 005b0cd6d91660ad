#pragma once
// Scripted commands for headless runs: the setting GELVARO_MATCH_COMMANDS
// lists commands that the in-game menus post into their command queue once
// the match has run the given number of steps of play (replays take none),
// as a player's menu choices would be posted; counted in steps of play, a
// command reaches the same step of the match however the run is paced. Text: "frame:kind[:team[:value]]" entries separated by
// commas; team 0 (default) or 1; value a 32-bit payload, given for the kinds
// that need one (at most 4 payload bytes).

#include <cstdint>

constexpr int GM_SCRIPTED_COMMANDS = 64;

struct ScriptedCommand {
  int frame;
  int kind;
  int team;
  bool hasValue;
  int32_t value;
};

// The number of commands parsed into out, -1 for a malformed text (reported).
int GMParseScriptedCommands(const char* text, ScriptedCommand* out, int capacity);
// Takes the commands of the setting (read once per process) and registers
// the periodic task that posts them; nothing without the setting.
void GMStartScriptedCommands();
// Takes commands from a text instead of the setting (tests); false when malformed.
bool GMStartScriptedCommands(const char* text);
void GMStopScriptedCommands();
// Posts the commands due once frame frames have run and not posted yet; the number posted.
int GMPostScriptedCommands(int frame);
