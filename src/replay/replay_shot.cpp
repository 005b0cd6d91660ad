/*
 * Turns what the automatic replays ask for into filled shot descriptions and keeps a copy of the
 * newest ones. Each public maker passes its name, kind and times to makeShot; the point kinds give
 * one time as both ends, so the span check cannot refuse them. makeShot fills the caller's shot
 * and copies it into the one shared log, which the log calls read back from the oldest entry.
 */
#include "replay/replay_shot.h"

#include <algorithm>

#include "platform/runtime/print.h"

namespace {

struct ShotLog {
  ReplayShot entries[REPLAYSHOT_LOG_ENTRIES];
  int made = 0;
};

ShotLog shotLog;

bool makeShot(const char* name, ReplayShot* shot, int32_t kind, int32_t start, int32_t end, const float position[3],
              int32_t first, int32_t second) {
  // A refused shot is neither changed nor logged.
  if (!shot || end < start) {
    PRINT_print(PRINT_GENERAL, "%s - no shot or a span that ends before it starts (%d, %d)\n", name, start, end);
    return false;
  }
  *shot = ReplayShot();
  shot->kind = kind;
  shot->startTime = start;
  shot->endTime = end;
  if (position) std::copy(position, position + 3, shot->position);
  shot->players[0] = first;
  shot->players[1] = second;
  shotLog.entries[shotLog.made % REPLAYSHOT_LOG_ENTRIES] = *shot;
  ++shotLog.made;
  return true;
}

}  // namespace

bool ReplayShot_Span(ReplayShot* shot, int32_t startTime, int32_t endTime, const float position[3], int32_t player) {
  return makeShot("ReplayShot_Span", shot, REPLAYSHOT_SPAN, startTime, endTime, position, player, -1);
}

bool ReplayShot_Save(ReplayShot* shot, int32_t startTime, int32_t endTime, const float position[3], int32_t goalie) {
  return makeShot("ReplayShot_Save", shot, REPLAYSHOT_SAVE, startTime, endTime, position, goalie, -1);
}

bool ReplayShot_Stoppage(ReplayShot* shot, int32_t time, const float position[3], int32_t player) {
  return makeShot("ReplayShot_Stoppage", shot, REPLAYSHOT_STOPPAGE, time, time, position, player, -1);
}

bool ReplayShot_Hit(ReplayShot* shot, int32_t time, const float position[3], int32_t player) {
  return makeShot("ReplayShot_Hit", shot, REPLAYSHOT_HIT, time, time, position, player, -1);
}

bool ReplayShot_Pair(ReplayShot* shot, int32_t time, const float position[3], int32_t first, int32_t second) {
  return makeShot("ReplayShot_Pair", shot, REPLAYSHOT_PAIR, time, time, position, first, second);
}

int ReplayShot_LogCount() { return std::min(shotLog.made, REPLAYSHOT_LOG_ENTRIES); }

const ReplayShot* ReplayShot_LogEntry(int index) {
  const int count = ReplayShot_LogCount();
  if (index < 0 || index >= count) return nullptr;
  // made counts on past the log's size and is wrapped only on use. After 40 shots the count is 32
  // and oldest is 8, so index 0 reads slot 8 and index 31 reads slot 7.
  const int oldest = shotLog.made - count;
  return &shotLog.entries[(oldest + index) % REPLAYSHOT_LOG_ENTRIES];
}

void ReplayShot_ClearLog() { shotLog = ShotLog(); }
