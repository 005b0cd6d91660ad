#pragma once
// The colour commentary the statistics cards ask for (AUDIO_ColourRequest,
// overlay_audio_calls.h): a game summary of the score or the clock, or a
// skater's line with his hot flags, each skater told at most once a match.

#include <cstdint>

#include "audio/overlay_audio_calls.h"

// The skater's line-told flag (handles of roster slots 0..17 only; every
// other handle counts as told, so nothing is said of it).
bool AUDIO_IsLineTold(int32_t handle);
void AUDIO_MarkLineTold(int32_t handle);
// Clears the line-told and summary-told flags.
void AUDIO_ResetCueState();

// The score or the clock summary, each at most once a request; true when one was told.
bool AUDIO_GameSummary();
bool AUDIO_ScoreSummary();
bool AUDIO_ClockSummary();
// The clock code of the seconds left, and the situation code of the clock summary.
int32_t AUDIO_ClockCode(int32_t seconds);
int32_t AUDIO_ClockSituationCode(int32_t periodCounter, bool tied, bool powerPlay);
// A skater's colour line (team 0 or 1, roster slot): once a match, never a goalie's.
bool AUDIO_PlayerLine(int32_t team, int32_t slot);
int32_t AUDIO_HotPlayerFlags(int32_t handle);
