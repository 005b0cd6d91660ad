#pragma once
// Replay shot descriptions: what an automatic replay shows, a span of the
// recording (a span, or a save's span) or a point of it (a stoppage, a hit, a
// pair of players) with its position and players, numbered as the automatic
// replay shots' kinds. The caller owns the description and hands it to
// CAutoReplayManager::Start, which plays it as that kind's shot. Every shot
// made is also noted in order in a small log, which the replay's tests and
// the services' probe read.

#include <cstdint>

enum ReplayShotKind : int32_t {
  REPLAYSHOT_PAIR = 1,
  REPLAYSHOT_SAVE = 2,
  REPLAYSHOT_STOPPAGE = 3,
  REPLAYSHOT_HIT = 4,
  REPLAYSHOT_SPAN = 5,
};

struct ReplayShot {
  int32_t kind = 0;
  int32_t startTime = 0;  // simulation clock
  int32_t endTime = 0;
  float position[3] = {};
  int32_t players[2] = {-1, -1};
};

constexpr int REPLAYSHOT_LOG_ENTRIES = 32;

// Each fills the shot; false (and a debug print) for a null shot or a span
// that ends before it starts.
bool ReplayShot_Span(ReplayShot* shot, int32_t startTime, int32_t endTime, const float position[3], int32_t player);
bool ReplayShot_Save(ReplayShot* shot, int32_t startTime, int32_t endTime, const float position[3], int32_t goalie);
bool ReplayShot_Stoppage(ReplayShot* shot, int32_t time, const float position[3], int32_t player);
bool ReplayShot_Hit(ReplayShot* shot, int32_t time, const float position[3], int32_t player);
bool ReplayShot_Pair(ReplayShot* shot, int32_t time, const float position[3], int32_t first, int32_t second);

// The shots made since the last clear, oldest first (the newest
// REPLAYSHOT_LOG_ENTRIES when more were made).
int ReplayShot_LogCount();
const ReplayShot* ReplayShot_LogEntry(int index);
void ReplayShot_ClearLog();
