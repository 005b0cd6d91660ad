/*
 * Keeps one shared bookkeeping record for the situation cues and hands it out by reference, so a
 * change made by one cue is seen by the others. Three resets clear it to different depths, from
 * the whole record down to selected play-by-play fields. Two range-checked lookups share one table
 * that joins penalty kinds and referee call types.
 */
#include "audio/cues/cue_state.h"

#include "audio/sound_event_post.h"
#include "platform/runtime/print.h"

namespace {

CueBookkeeping book;

// Penalty kinds 0..20 and referee call types 21..32.
constexpr int32_t kInfraction[33] = {0,    0,     0,      0,     32,    2,     512,  1024, 64,  256, 1,
                                     2048, 8,     4096,   4,     16,    8192,  128,  131072, 65536, 16384, 2,
                                     1024, 512,   8,      128,   4096,  256,   32,   16,   4,   1,   64};
constexpr int32_t kCallTypeFirst = 21;
constexpr int32_t kCallTypeLast = 32;
constexpr int32_t kBenchCall = 45;

}  // namespace

CueBookkeeping& AUDIO_CueBookkeeping() { return book; }

void AUDIO_ResetGameCues() {
  // Assigning a new record brings back the default member values, so pending keys return to -1
  // rather than 0.
  book = CueBookkeeping{};
  AUDIO_ResetSummaryIndex();
}

void AUDIO_ResetSituationState() {
  book.callValue = book.goalValue = book.goalPosition = book.goalKindValue = book.storyKey = PendingCueValue{};
  book.shotValues = ShotValues{};
  book.pendingPenaltyGoal = book.pendingGoalKind = -1;
  for (int32_t& value : book.statValues) value = 0;
  book.goalKindWord = book.penaltyGoalFlag = book.goalKind = 0;
  book.faceoffSummaryDue = book.summaryTold = book.fight = book.strengthDue = false;
  book.play = PlayCueBookkeeping{};
}

void AUDIO_ResetEventCues() {
  book.lastShot = book.lastHit = book.lastIcing = 0;
  book.hitSet = false;
  book.shotKind = 0;
  book.shotGoalie = -1;
  book.boardsState = -1;
  PlayCueBookkeeping& play = book.play;
  play.refereeCall = play.lastSave = play.pass = play.hitCue = play.repeatEnd = play.periodTime = play.call = 0;
  play.refereeClockSet = play.boardsClockSet = play.goalieChangeSet = play.repeat = false;
  play.repeatPlayer = play.boardsPlayer = play.nearPuckMask = -1;
  play.repeatByte = 0;
}

void AUDIO_CountFlaggedGoal(int32_t side) {
  if (side != 0 && side != 1) {
    PRINT_print(PRINT_GENERAL, "AUDIO_CountFlaggedGoal - no side %d\n", side);
    return;
  }
  ++book.flaggedGoals[side];
}

int32_t AUDIO_InfractionCode(int32_t kind) {
  // One index covers both ranges, so the last call type is also the last table entry.
  return kind >= 0 && kind <= kCallTypeLast ? kInfraction[kind] : 0;
}

int32_t AUDIO_CallMask(int32_t type) {
  if (type == kBenchCall) return 2048;
  // Types below 21 would index penalty kinds, so type 20 gives 8192, while type 22 gives 1024.
  return type >= kCallTypeFirst && type <= kCallTypeLast ? kInfraction[type] : 8192;
}
