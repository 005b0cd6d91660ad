#pragma once
// The saved match "ZYVSG%03d.GAM", written in one piece (32,834 bytes,
// little-endian):
//   0      4  tag 0x47414D45
//   4      2  version 1
//   6      2  0
//   8      4  reserved 0
//   12     36 the set-up block's description (at most 31 characters and a zero), then zeros
//   48     10164 the set-up block (GameData, GameDynamicStats)
//   10212  22000 the current snapshot stream
//   32212  20 the match-command state
//   32232  602 the commentary engine's state block
// The set-up block's memory-only words (its two state-block words) and the
// snapshot buffer past its used part are written as zeros: they are
// addresses and stale bytes of this process, never data.

#include <cstddef>
#include <cstdint>
#include <vector>

constexpr int32_t SAVESTATE_BYTES = 32834;
constexpr int32_t SAVESTATE_VERSION = 1;
constexpr int32_t SAVESTATE_DESCRIPTION_OFFSET = 12;
constexpr int32_t SAVESTATE_DESCRIPTION_BYTES = 36;
constexpr int32_t SAVESTATE_SETUP_OFFSET = 48;
constexpr int32_t SAVESTATE_STREAM_OFFSET = 10212;
constexpr int32_t SAVESTATE_COMMANDS_OFFSET = 32212;
constexpr int32_t SAVESTATE_STORY_OFFSET = 32232;
constexpr int32_t SAVESTATE_STORY_BYTES = 602;

// The file's bytes from the current state; false when no snapshot exists.
bool SAVESTATE_BuildImage(std::vector<uint8_t>* image);
// Writes the saved match; false when no snapshot exists or the write failed.
bool SAVESTATE_Save(const char* path);
// The in-game restart of the current match (nothing for a loaded saved match):
// a fresh current snapshot stream, the running statistics cleared with the
// period-start entry of period 0, the period progress, the teams' goalie-pull
// and rest bits, the game flow's restart, the injuries, the shootout board,
// game event 19 and a fresh practice session.
void SAVESTATE_Restore();
