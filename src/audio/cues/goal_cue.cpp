// The goal cue: the goal call played at once, then the goal story record.
#include <cmath>
#include <cstring>

#include "audio/audio_ticks.h"
#include "audio/crowd.h"
#include "audio/cues/cue_helpers.h"
#include "audio/cues/cue_state.h"
#include "audio/cues/situation_cues.h"
#include "audio/music_cues.h"
#include "audio/sound_event_post.h"
#include "audio/stream_channels.h"
#include "platform/runtime/print.h"
#include "platform/runtime/synctask.h"

namespace {

constexpr int32_t kGoalBytes = CUE_GOAL_BYTES;
// The comparison is strict: a hit 199 ticks ago still counts, one 200 ticks ago does not.
constexpr uint32_t kHitCallTicks = 200;
constexpr int kGoalSongTicks = 360;
constexpr int32_t kGoalSongCue = 19;
constexpr int32_t kKindGoalie = 1;
constexpr int32_t kDeflection = 131;
constexpr float kNearCentre = 240.0f;
constexpr int kCommentaryChannel = 0;

bool goalSongPending = false;

// For these two kinds the scorer comes from the match's last toucher instead of the payload, and
// the goal gets a different call.
bool touchedLast(int32_t kind) { return kind == 2 || kind == 3; }

int32_t handleSpeech(int32_t handle) { return AUDIO_HandleSpeechId(CUE_CheckedHandle(handle)); }

// The play key's pending value, or 0 when it belongs to another play.
int32_t keyed(const PendingCueValue& value, int32_t key) { return value.key == key ? value.code : 0; }

int32_t reboundCode(int32_t shotType) {
  switch (shotType) {
    case 89: case 91: case 97: return 8;
    case 90: case 92: case 98: return 2;
    case 93: case 95: return 16;
    default: return 1;
  }
}

struct NetLate {
  int32_t net = 0, late = 0;
};

// Looks at the scoring side's net first, then the other net, then the case of both nets filled.
// With the other net empty, period 2, 100 seconds and a score of 4-3, it returns net 2 and late
// 34.
NetLate netAndLate(const CueMatchView& match, const CuePayload& goal, int32_t team) {
  NetLate out;
  const int32_t other = 1 - team;
  const int32_t period = goal.Byte(22), seconds = goal.Half(32);
  const int32_t own = goal.Half(36), theirs = goal.Half(38);
  const bool lastPeriodEnd = period == 2 && seconds < 120;
  if (match.teams[team].netEmpty) {
    out.net = 2;
    // The loop is bounded by both the reported count and the array size. One penalty entry of the
    // other team is enough to change the result.
    for (int i = 0; i < match.penaltyCount && i < CUE_PENALTY_ENTRIES; ++i)
      if (match.penaltyList[i].team == other) {
        out.net = 1;
        out.late = 32;
        break;
      }
  } else if (match.teams[other].netEmpty) {
    out.net = 2;
    out.late = 32;
    if (lastPeriodEnd) {
      if (theirs == own) out.late = 33;
      else if (theirs == own - 1) out.late = 34;
      else if (theirs < own - 1) out.late = 36;
      else if (seconds < 15) out.late = 40;
    }
    // Needs a deficit of at least two and more than 180 seconds, so it never meets the
    // end-of-period codes, which need fewer than 120. The sum is then 48.
    if (own + 1 < theirs && seconds > 180) out.late += 0x10;
  } else {
    out.net = 4;
    if (lastPeriodEnd) {
      const int32_t d = own - theirs;
      if (d == -2) out.late = 1;
      else if (d == -3) out.late = 2;
      else if (d < -3) out.late = 4;
      else if (seconds < 15) out.late = 8;
    }
  }
  return out;
}

int32_t firstMask(const CueMatchView& match, const CuePayload& goal, int32_t scorer, int32_t team) {
  int32_t mask = 0;
  // Without a scorer the position counts as 0, which falls into the near-centre case and gives
  // 128.
  const float z = scorer >= 0 ? match.positionZ[scorer] : 0.0f;
  if (std::fabs(z) < kNearCentre) mask = 128;
  else if (z < -match.blueLine) mask = 2;
  else if (std::fabs(z - match.blueLine) <= kNearCentre) mask = 1;
  // The additions down to byte 10 use bits that differ from each other and from the position
  // values, so no sum carries into another bit.
  if (goal.Byte(9) && match.teams[1 - team].netEmpty) mask += 0x2000;
  if (goal.Byte(11)) mask += 0x40;
  if (goal.Byte(22) > 2) mask += 0x10;
  if (goal.Byte(2)) mask += 4;
  if (goal.Byte(1) == 1 || goal.Word(56) == 3) mask += 8;
  if (goal.Byte(5)) mask += 0x200;
  if (goal.Byte(15)) mask += 0x400;
  if (goal.Byte(10)) mask += goal.Byte(0) ? 4096 : 2048;
  // These assign rather than add: a nonzero value at offset 30 discards everything gathered above.
  if (goal.Signed(30) > 0) mask = 32;
  else if (goal.Signed(30) < 0) mask = 256;
  return mask;
}

// The steps add numbers instead of setting separate bits, so their order matters. Byte 13 adds 12
// to a mask of 0 or 8 but 8 to a mask of 4: bytes 6, 12, 13 and 15 alone, with byte 6 equal to 1,
// go 4, 8, 20.
int32_t secondMask(const CueMatchView& match, const CuePayload& goal) {
  int32_t mask = 0;
  if (goal.Byte(6) == 1 && !goal.Byte(16) && !goal.Byte(17)) mask = 4;
  if (goal.Byte(15) && goal.Byte(12)) mask += 4;
  if (goal.Byte(13)) mask += mask == 0 || mask == 8 ? 0xc : 8;
  if (goal.Byte(12) && goal.Byte(11)) mask += 7;
  if (goal.Byte(16) && !goal.Byte(17)) {
    // Starting from 0, a shot speed below 45 gives 18 and a faster one 17.
    if (match.shotSpeed < 45) mask += 1;
    mask += 0x11;
  }
  return mask;
}

// Clears the cue player and the pending sound events, and stops running commentary unless the
// channel byte is 2, so that the goal call can be posted and played at once.
void postGoalCall(const CueMatchView& match, const CuePayload& goal, const GoalCue& cue) {
  CueBookkeeping& book = AUDIO_CueBookkeeping();
  if (CCuePlayer* player = AUDIO_GetCuePlayer()) player->Reset();
  SNDEVT_Reset();
  if (AUDIO_GetEngineChannelByte() != 2 && AUDIO_IsStreamPlaying(kCommentaryChannel)) AUDIO_StopStream(kCommentaryChannel);
  AUDIO_SetEngineChannelMode(0);
  const int32_t kind = goal.Word(56);
  if (kind == 1) {
    // The range test protects the two-entry count array. Counts 0 to 2 post 1, and from 3 on the
    // value is 3.
    const int32_t flagged = cue.team >= 0 && cue.team <= 1 ? book.flaggedGoals[cue.team] : 0;
    CUE_Post(CUE_PENALTY_SHOT_GOAL, {cue.scorerId, cue.margin, cue.teamId, flagged < 3 ? 1 : 3});
    // AUDIO_GoalStoryCue reads this flag for v[18], so the goal call has to run before the story.
    book.penaltyGoalFlag = 1;
  } else if (touchedLast(kind)) {
    if (cue.scorer >= 0 && match.objectKind[cue.scorer] == kKindGoalie)
      CUE_Post(CUE_GOALIE_GOAL_CALL, {cue.scorerId, cue.margin});
    else
      CUE_Post(CUE_OTHER_GOAL_CALL, {cue.scorerId, cue.margin, cue.companion});
  } else {
    // With the clock stopped, the collected flags are replaced by the plain value 1.
    CUE_Post(CUE_GOAL_CALL, {cue.scorerId, cue.margin, match.clockStopped ? 1 : cue.flags, cue.zone, cue.companion});
    book.penaltyGoalFlag = 0;
  }
  AUDIO_PlayLastSoundEvent();
}

}  // namespace

// Besides returning the cue, this stores the pending penalty and goal kinds and goalKindWord in
// the shared record, so calling it has an effect on the later story cue.
GoalCue AUDIO_BuildGoalCue(const CueMatchView& match, const CuePayload& goal) {
  CueBookkeeping& book = AUDIO_CueBookkeeping();
  GoalCue cue;
  const int32_t kind = goal.Word(56);
  cue.scorer = CUE_CheckedHandle(touchedLast(kind) ? match.lastToucher : goal.Word(76));
  cue.team = goal.Byte(19) <= 1 ? goal.Byte(19) : 0;
  cue.goalie = CUE_CheckedHandle(goal.Word(88));
  cue.scorerId = handleSpeech(cue.scorer);
  cue.goalieId = handleSpeech(cue.goalie);
  cue.zone = AUDIO_ShotZoneCode(goal.Float(68));
  cue.teamId = AUDIO_TeamSpeechId(cue.team);
  // Bit 1 is the base; the value at offset 30 turns it into 9 or 5, and the rest are combined with
  // OR.
  int32_t flags = 1;
  if (goal.Signed(30) > 0) flags = 9;
  else if (goal.Signed(30) < 0) flags = 5;
  // Only exactly three goals count, so a player's fourth sets neither bit.
  if (cue.scorer >= 0 && match.playerGoals[cue.scorer] == 3) flags |= AUDIO_PenaltyStreak(match, cue.scorer) ? 0x20 : 0x10;
  if (goal.Byte(22) > 2 && !match.shootout) flags |= 0x100;
  if (cue.goalie < 0 && !match.shootout && !match.clockStopped) flags |= 0x40;
  if (goal.Byte(8) || goal.Byte(9)) flags |= 2;
  // The flag is tested because a cleared lastHit of 0 would look like a recent hit while the tick
  // count is below 200.
  if (book.hitSet && AUDIO_Ticks() - book.lastHit < kHitCallTicks) flags |= 0x400;
  if (goal.Byte(13)) flags |= 0x80;
  if (!touchedLast(kind) && cue.scorer >= 0 && match.shotRecordKind[cue.scorer] == kDeflection) flags |= 0x200;
  cue.flags = flags;
  // The margin must exceed four in period 2: 6-1 gives 1, but 5-1 gives 2.
  cue.margin = goal.Half(36) - goal.Half(38) > 4 && goal.Byte(22) == 2 ? 1 : 2;
  book.pendingPenaltyGoal = goal.Byte(18);
  book.pendingGoalKind = goal.Byte(1);
  book.goalKindWord = goal.Byte(1);
  return cue;
}

// Fills the story values from the first source that matches this play: shot values, four special
// story codes, goal value, then goal kind. Each of these returns at once, leaving the other
// entries 0 apart from v[15]. Only when none matches are the masks worked out from the payload.
void AUDIO_GoalStoryValues(const CueMatchView& match, const CuePayload& goal, int32_t (&v)[19]) {
  const CueBookkeeping& book = AUDIO_CueBookkeeping();
  for (int32_t& value : v) value = 0;
  v[15] = 2;
  const int32_t key = goal.Word(52);
  // The key comparison keeps values left for an earlier play out of this goal's story.
  if (book.shotValues.key == key) {
    v[7] = book.shotValues.assistCode;
    v[10] = book.shotValues.pointsCode;
    v[11] = book.shotValues.goalCode;
    v[14] = book.shotValues.player;
    return;
  }
  const int32_t story = keyed(book.storyKey, key);
  if (story == 64 || story == 512 || story == 4096 || story == 0x4000) {
    v[8] = story;
    v[9] = book.storyKey.weight;
    return;
  }
  if (book.goalValue.key == key) {
    v[13] = book.goalValue.code;
    return;
  }
  if (book.goalKindValue.key == key) {
    v[12] = book.goalKindValue.code;
    return;
  }
  const int32_t scorer = CUE_CheckedHandle(goal.Word(76));
  const int32_t team = goal.Byte(19) <= 1 ? goal.Byte(19) : 0;
  v[0] = firstMask(match, goal, scorer, team);
  v[1] = secondMask(match, goal);
  const NetLate netLate = netAndLate(match, goal, team);
  v[2] = netLate.late;
  v[3] = netLate.net;
  v[6] = scorer >= 0 && AUDIO_PenaltyStreak(match, scorer) ? 1 : 0;
  // A penalty streak silences both masks, so this must follow their calculation.
  if (v[6]) v[0] = v[1] = 0;
  v[4] = keyed(book.goalPosition, key);
  // Only story codes outside the four handled above can arrive here, and they are told together
  // with the net and late values.
  if (book.storyKey.key == key) {
    v[8] = book.storyKey.code;
    v[9] = book.storyKey.weight;
  }
  if (goal.Byte(9)) v[16] = reboundCode(match.shotType);
}

void AUDIO_GoalStoryCue(const CueMatchView& match, const CuePayload& goal) {
  CueBookkeeping& book = AUDIO_CueBookkeeping();
  int32_t v[19];
  AUDIO_GoalStoryValues(match, goal, v);
  // Leaving here keeps goalKind and the stored goal bytes as they were.
  if (!match.colour || CUE_Busy(match)) return;
  AUDIO_SetEngineChannelMode(0);
  // Overrides the first mask even if AUDIO_GoalStoryValues returned early with it at 0.
  if (book.goalKindWord) v[0] = 8;
  book.goalKind = book.goalKindWord ? 1 : 2;
  v[17] = book.goalKind;
  v[18] = book.penaltyGoalFlag == 1 ? 1 : 2;
  // Overwrites bytes 1 and 18 of the stored copy, so AUDIO_OnGoalScored must copy the payload
  // before calling this.
  book.goalBytes[1] = static_cast<uint8_t>(v[17]);
  book.goalBytes[18] = static_cast<uint8_t>(v[18]);
  // Side 1 gets the story record, side 0 schedules the goal song, and other values do neither.
  const int32_t team = goal.Byte(19);
  if (team == 1) {
    if (!CUE_SeasonGame(match)) v[11] = 0;
    if (goal.Byte(10)) return;
    CUE_Post(CUE_GOAL_STORY, {v[0], v[1], v[2], v[3], v[4], v[5], v[6], v[7], v[8], v[9], v[10], v[11], v[12], v[13],
                              v[14], v[15], v[16], v[17], v[18]});
    AUDIO_ServiceSoundEvents();
  } else if (team == 0) {
    goalSongPending = SYNCTASK_add(AUDIO_GoalSongTask, kGoalSongTicks, kGoalSongTicks) != 0;
  }
}

// Does nothing while the whistle is unset and stays registered for another try. Once it is set,
// the task removes itself before starting the stream, so one registration starts the song once.
int AUDIO_GoalSongTask(int, int) {
  if (!AUDIO_CueMatch().whistle) return 0;
  SYNCTASK_remove(AUDIO_GoalSongTask);
  goalSongPending = false;
  PRINT_print(PRINT_COMMENTARY, "goal song: stream cue %d at frame %u\n", kGoalSongCue, AUDIO_OutputFrame());
  AUDIO_StartStreamCue(kGoalSongCue);
  return 0;
}

bool AUDIO_GoalSongPending() { return goalSongPending; }

int32_t AUDIO_GetGoalKind() { return AUDIO_CueBookkeeping().goalKind; }

void AUDIO_OnGoalScored(const GameEvent& event) {
  const CuePayload goal(event.payload, AUDIO_CuePayloadLength(event.kind, event.payload));
  const CueMatchView& match = AUDIO_CueMatch();
  CueBookkeeping& book = AUDIO_CueBookkeeping();
  const GoalCue cue = AUDIO_BuildGoalCue(match, goal);
  // Zeroing first keeps bytes of the previous goal from surviving behind a shorter payload; the
  // copy stops at the smaller of the two lengths.
  std::memset(book.goalBytes, 0, sizeof book.goalBytes);
  for (int32_t i = 0; i < goal.Length() && i < kGoalBytes; ++i) book.goalBytes[i] = goal.Byte(i);
  // A shootout goal skips the immediate call but still goes through the story step.
  if (!match.shootout) postGoalCall(match, goal, cue);
  AUDIO_GoalStoryCue(match, goal);
  book.lastGoal = AUDIO_Ticks();
  // Makes the next faceoff tell the score situation in place of its usual summary.
  book.faceoffSummaryDue = true;
}
