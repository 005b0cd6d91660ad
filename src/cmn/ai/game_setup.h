#pragma once
// The match set-up: what the front end, the league or the network chose for the
// match to play, and the engine preferences handed to the match at its start.

#include <cstdint>

struct GameSetupTeam {
  int32_t optionWord;  // bits 17-18: the two-bit option; bits 11 and 20: line flags
  int32_t uniformId;
  int32_t uniformSpare;
};

struct GameSetup {
  uint16_t startKind;  // 0 a new match, 1 a saved match, 2 a highlight
  uint8_t gameType;
  uint8_t gameMode;
  GameSetupTeam teams[2];
  int16_t value;
};

constexpr int ENGINE_PREFS_WORDS = 11;

extern GameSetup g_GameSetup;
// The engine preferences, words 1 to 11 at indexes 0 to 10.
extern int32_t g_EnginePrefs[ENGINE_PREFS_WORDS];

// True when the two-bit field in bits 17-18 of the set-up's option word holds 1 or 2.
bool GAMESETUP_TwoBitOption();
// The set-up's signed 16-bit value, sign-extended.
int32_t GAMESETUP_Value();
// The uniform ids of team 0 or 1.
void GAMESETUP_GetUniformIds(int team, int32_t* ids, int32_t* spare);
