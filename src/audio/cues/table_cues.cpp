// The cues that story actions, stoppage presentations, overlays and menus
// call, and the penalty summary.
#include "audio/audio_event.h"
#include "audio/audio_ticks.h"
#include "audio/crowd.h"
#include "audio/cues/cue_helpers.h"
#include "audio/cues/cue_state.h"
#include "audio/cues/situation_cues.h"
#include "audio/sound_event_post.h"
#include "platform/runtime/print.h"

namespace {

constexpr int32_t kBoo = 36;
constexpr int32_t kHighCheer = 166;
constexpr int32_t kTrailingCue = 25;
constexpr int32_t kLineupCue = 23;
// Game modes below this one pick a cue from the cue player at a period's start; from it upward
// only the cheer is posted.
constexpr int32_t kSeriesModes = 5;

// Handles run 20 to a team, so 27 / 20 gives team 1. The check has to come first: a handle of -1
// would divide to 0 and pass for team 0.
int32_t teamOfHandle(int32_t handle) { return CUE_CheckedHandle(handle) < 0 ? -1 : handle / 20; }

int32_t handleSpeech(int32_t handle) { return AUDIO_HandleSpeechId(CUE_CheckedHandle(handle)); }

// Counters 0 to 3 give 1, 2, 16 and 32, and anything else gives 64. Code 8 is not used here
// because AUDIO_PeriodStartLineup posts it itself for overtime modes 3 and 4.
int32_t lineupPeriodCode(int32_t counter) {
  switch (counter) {
    case 0: return 1;
    case 1: return 2;
    case 2: return 16;
    case 3: return 32;
    default: return 64;
  }
}

// 0 when nothing is posted for the period.
int32_t periodEndCode(const CueMatchView& match, bool tied) {
  const int32_t mode = CUE_OvertimeMode(match);
  switch (match.periodCounter) {
    case 0: return 1;
    case 1: return 2;
    case 2:
      // At counter 2 only a tied score has a code; -1 tells AUDIO_PeriodScoreCue to post nothing.
      if (!tied) return -1;
      if (mode == 0 || mode == 2) return 8;
      if (mode == 1) return 16;
      return mode >= 5 ? 0 : 4;
    case 3: return mode == 2 ? 32 : 64;
    case 4: return 128;
    default: return 256;
  }
}

// Turns a goal difference into a single bit, seen from the side that asks. A lead of 2 gives 2, a
// lead of 5 gives 8, a tie 32, two goals behind 64 << 1 = 128 and five behind 512.
int32_t periodScoreCode(int32_t d) {
  if (d >= 1 && d <= 3) return 1 << (d - 1);
  if (d >= 4 && d <= 8) return 8;
  if (d >= 9) return 16;
  if (d == 0) return 32;
  // Only negative differences get this far, so the shift count is 0 to 2 here.
  if (d >= -3) return 64 << (-d - 1);
  return d >= -8 ? 512 : 1024;
}

// Three bits for a share s of a pair of counts: at least 0.6, at most 0.4, at most 0.33.
int32_t shareBits(int32_t own, int32_t other) {
  const int32_t all = own + other;
  // Two zero counts have no share. Leaving here avoids the division by zero and sets no bit.
  if (all <= 0) return 0;
  const double s = static_cast<double>(own) / all;
  // The last two bits overlap: 1 of 4 is 0.25 and gives 2 + 4 = 6, while 2 of 6 is just above 0.33
  // and gives 2 alone.
  return (s >= 0.6 ? 1 : 0) | (s <= 0.4 ? 2 : 0) | (s <= 0.33 ? 4 : 0);
}

// Shots under 3, from 10, from 25 (1, 2, 4); power plays from 2 (8);
// faceoffs won from 15 (16); hits from 15 (32); penalties from 2 (64); then
// the share bits of shots (128), faceoffs (1024), hits (8192) and penalties (65536).
int32_t periodStatisticsMask(const CueTeamView& own, const CueTeamView& other) {
  int32_t mask = 0;
  if (own.shots < 3) mask |= 1;
  // The shot steps add up, so 25 shots set both 2 and 4. With 30 shots against 10 the share of
  // 0.75 adds 128, which makes 134 from shots alone.
  if (own.shots >= 10) mask |= 2;
  if (own.shots >= 25) mask |= 4;
  if (own.powerPlays >= 2) mask |= 8;
  if (own.faceoffsWon >= 15) mask |= 16;
  if (own.hits >= 15) mask |= 32;
  if (own.penalties >= 2) mask |= 64;
  // Each share takes three bits, so the shifts go up by 3; a wider result from shareBits would run
  // into the next group.
  mask |= shareBits(own.shots, other.shots) << 7;
  mask |= shareBits(own.faceoffsWon, other.faceoffsWon) << 10;
  mask |= shareBits(own.hits, other.hits) << 13;
  // The mask with 3 drops the lowest-share bit, so penalties use only bits 16 and 17.
  mask |= (shareBits(own.penalties, other.penalties) & 3) << 16;
  return mask;
}

// One bit per minute count: 2 minutes give 4, 5 minutes give 32, and 7 or more share 128. Zero or
// less gives 0.
int32_t minutesCode(int32_t minutes) {
  if (minutes >= 1 && minutes <= 6) return 1 << minutes;
  return minutes > 6 ? 128 : 0;
}

// The highest of the four bits wins, so flags 0x14 give 16 and not 4. Bit 1 and the bits above
// 0x10 are ignored, and flags with none of the four give 0.
int32_t flagCode(int32_t flags) {
  if (flags & 0x10) return 16;
  if (flags & 8) return 8;
  if (flags & 4) return 4;
  return flags & 2 ? 2 : 0;
}

// Of flagCode's results, 16 and 0 have no kind of their own in the list cue and both become 1.
int32_t listKindCode(int32_t code) { return code == 2 || code == 4 || code == 8 ? code : 1; }

// The side with penalties when only one has them, else -1.
int32_t onlySide(const PenaltySummary& summary) {
  // Works on penalty entries, not players. A summary without penalties gives -1 as well, so it
  // takes the same way as one with penalties on both sides.
  if (summary.sideEntries[0] > 0 && summary.sideEntries[1] == 0) return 0;
  if (summary.sideEntries[1] > 0 && summary.sideEntries[0] == 0) return 1;
  return -1;
}

// The first summary entry of a side, or null.
const PenaltySummaryEntry5* firstOf(const PenaltySummary& summary, int32_t side) {
  // Searches only the stored entries, five at most. A side whose first penalty came later than
  // those gives null even though its sideEntries is above 0.
  for (int i = 0; i < summary.entries; ++i)
    if (summary.entry[i].team == side) return &summary.entry[i];
  return nullptr;
}

}  // namespace

void AUDIO_PostStatsEvent(int32_t a, int32_t b, int32_t c, int32_t team0, int32_t team1, int32_t sixth) {
  // The 6 is the number of values that follow it and must change with them.
  AUDIO_GetPostHook()(SNDEVT_MakeId(1, 1, 8264), 6, a, b, c, team0, team1, sixth);
}

void AUDIO_PostTeamEvent(int32_t number, int32_t a, int32_t b, int32_t songWord, int32_t word,
                         const int32_t (&more)[6]) {
  // Only these two numbers are posted; another is logged and dropped.
  if (number != 57345 && number != 57368) {
    PRINT_print(PRINT_GENERAL, "AUDIO_PostTeamEvent - no team event %d\n", number);
    return;
  }
  // The count of 10 covers the four named values and the six from the array.
  AUDIO_GetPostHook()(SNDEVT_MakeId(7, 7, static_cast<uint32_t>(number)), 10, a, b, songWord, word, more[0], more[1],
                      more[2], more[3], more[4], more[5]);
}

void AUDIO_SaveReplayCommentary(const SaveReplayValues& values) {
  const int32_t side = values.saveSide > 0 ? 1 : values.saveSide < 0 ? 2 : 0;
  // The record's bits are rearranged, not copied: 1, 2 and 4 become 256, 2 and 1. Record flags 5
  // with a rebound and record kind 2 give 256 + 4 + 1 + 16 = 277.
  int32_t flags = 0;
  if (values.recordFlags & 1) flags |= 256;
  if (values.rebound) flags |= 4;
  if (values.recordFlags & 2) flags |= 2;
  if (values.recordFlags & 4) flags |= 1;
  if (values.recordKind == 1) flags |= 0x40;
  else if (values.recordKind == 2) flags |= 0x10;
  else if (values.recordKind == 3) flags |= 0x20;
  CUE_Post(CUE_SAVE_REPLAY, {side, values.saveKind, flags, handleSpeech(values.goalie), 0});
}

void AUDIO_PeriodStartLineup() {
  const CueMatchView& match = AUDIO_CueMatch();
  CCuePlayer* player = AUDIO_GetCuePlayer();
  if (match.gameMode < kSeriesModes) {
    // Judged from team 0 alone: it must be at least three goals behind. The cheer is then left out
    // and the other cue is selected.
    const bool trailing = match.teams[1].goals - match.teams[0].goals > 2;
    if (player) player->SelectCue(trailing ? kTrailingCue : kLineupCue);
    if (!trailing) AUDIO_Event(kHighCheer, 0);
  } else {
    AUDIO_Event(kHighCheer, 0);
  }
  // The crowd and the cue player have had their part by now; only the spoken cue depends on the
  // colour setting.
  if (!match.colour) return;
  CUE_Fresh();
  const int32_t mode = CUE_OvertimeMode(match), counter = match.periodCounter;
  // These pairs of overtime mode and counter must be tested before the general case, which would
  // otherwise give them lineupPeriodCode's 16 or 32.
  if (mode == 1 && counter == 2) {
    CUE_Post(CUE_PERIOD_START, {128, 4});
  } else if (mode == 2 && counter == 3) {
    CUE_Post(CUE_PERIOD_START, {256, 4});
  } else if ((mode == 3 || mode == 4) && counter == 2) {
    CUE_Post(CUE_PERIOD_START, {8, 4});
  } else {
    AUDIO_SetEngineChannelMode(0);
    const int32_t apart = match.teams[0].goals - match.teams[1].goals;
    const int32_t gap = apart < 0 ? -apart : apart;
    // The second value grades how close the score is: a gap of 0 or 1 gives 4, 2 to 4 gives 2, and
    // 5 or more gives 1.
    CUE_Post(CUE_PERIOD_START, {lineupPeriodCode(counter), gap <= 1 ? 4 : gap <= 4 ? 2 : 1});
  }
  AUDIO_ServiceSoundEvents();
}

void AUDIO_PeriodScoreCue(int32_t side) {
  const CueMatchView& match = AUDIO_CueMatch();
  if (side < 0 || side > 1 || match.periodEndOutcome == 0 || !match.colour || CUE_Busy(match)) return;
  const int32_t d = match.teams[side].goals - match.teams[1 - side].goals;
  const int32_t period = periodEndCode(match, d == 0);
  // Tested before CUE_Fresh, so a period without a code leaves the cue state alone. Code 0 is not
  // negative and goes on to the post.
  if (period < 0) return;
  CUE_Fresh();
  CUE_Post(CUE_PERIOD_SCORE, {period, periodScoreCode(d), periodStatisticsMask(match.teams[side], match.teams[1 - side]),
                              AUDIO_TeamSpeechId(side), AUDIO_GetVoice()});
}

void AUDIO_StoppageTypeCue(int32_t type) {
  CUE_Post(CUE_STOPPAGE_TYPE, {AUDIO_CallMask(type)});
  AUDIO_ServiceSoundEvents();
}

// Posts the goal cue and, with colour on, a second cue for the same player once the first has been
// serviced. The payload's byte 29 holds the scorer's handle, from which both the speech id and the
// team come.
void AUDIO_OnPowerPlayScored(const uint8_t* bytes, int32_t length) {
  const CuePayload payload(bytes, length);
  const CueMatchView& match = AUDIO_CueMatch();
  const int32_t player = CUE_CheckedHandle(payload.Byte(29));
  const int32_t id = AUDIO_HandleSpeechId(player);
  AUDIO_SetVoice(1);
  CUE_Fresh();
  CUE_Post(CUE_POWER_PLAY_GOAL, {0, id, AUDIO_TeamSpeechId(payload.Byte(29) >= 20 ? 1 : 0),
                                 payload.Word(8) <= 0 ? 1 : 2, AUDIO_InfractionCode(payload.Word(4) + 3)});
  AUDIO_ServiceSoundEvents();
  if (match.colour) {
    CUE_Post(CUE_POWER_PLAY_COLOUR, {1, payload.Byte(13) == 0 ? 2 : 1, id, AUDIO_GetVoice()});
    AUDIO_ServiceSoundEvents();
  }
  // Stamped with or without the colour cue.
  AUDIO_CueBookkeeping().lastSummary = AUDIO_Ticks();
}

void AUDIO_HitReplayCommentary(const uint8_t* bytes, int32_t length) {
  const CuePayload payload(bytes, length);
  const CueMatchView& match = AUDIO_CueMatch();
  int32_t mask = 8192;
  // Bits 6 to 8 of the settings word must not all be clear and there must be a penalty; otherwise
  // the mask stays at 8192. A settings word of 0x40 gives 1 here and passes.
  if ((match.settingsWord >> 6 & 7) != 0 && match.penaltyCount > 0) {
    // The tests run in order of precedence and the first that holds decides alone, so with bytes
    // 25 and 24 both set the mask is 1, not 5.
    if (payload.Byte(25)) mask = 1;
    else if (payload.Byte(26)) mask = 2;
    else if (payload.Byte(24)) mask = 4;
    else if (payload.Word(16) == 2) mask = 8;
    else if (payload.Word(16) == 4) mask = 1024;
    else if (payload.Word(20)) mask = 512;
    else mask = payload.Byte(27) ? 64 : 0;
  }
  CUE_Post(CUE_HIT_REPLAY, {handleSpeech(payload.Byte(28)), 0, mask});
}

void AUDIO_PendingStatCue() {
  const CueMatchView& match = AUDIO_CueMatch();
  if (!(match.teams[0].goalieChanged || match.teams[1].goalieChanged) || CUE_Busy(match)) return;
  // A pointer, not a copy: the six values are read at the post, after CUE_Fresh and the channel
  // mode call.
  const int32_t* v = AUDIO_CueBookkeeping().statValues;
  CUE_Fresh();
  AUDIO_SetEngineChannelMode(0);
  CUE_Post(CUE_PENDING_STAT, {v[0], v[1], v[2], v[3], v[4], v[5]});
  AUDIO_PlayLastSoundEvent();
}

void AUDIO_PenaltyCallCommentary(int32_t minutes, int32_t player) {
  CUE_Post(CUE_PENALTY_CALL,
           {minutesCode(minutes), 0, 0, handleSpeech(player), AUDIO_TeamSpeechId(teamOfHandle(player)), 0, 0});
  AUDIO_ServiceSoundEvents();
}

void AUDIO_StrengthSummary() {
  const CueMatchView& match = AUDIO_CueMatch();
  if (!match.colour) return;
  const int32_t kept0 = match.teams[0].keptSkaters, kept1 = match.teams[1].keptSkaters;
  // Compares the kept skater counts: equal gives 8, team 0 with fewer 2, team 0 with more 4. The
  // current skaters go separately into the strength code.
  const int32_t kept = kept0 == kept1 ? 8 : kept0 < kept1 ? 2 : 4;
  CUE_Post(CUE_STRENGTH, {kept, AUDIO_StrengthCode(match.teams[0].skaters, match.teams[1].skaters), AUDIO_TeamSpeechId(0),
                          AUDIO_TeamSpeechId(1), 0});
  AUDIO_ServiceSoundEvents();
}

void AUDIO_GoalsCue(int team, int player, int value) {
  if (team < 0 || team > 1) {
    PRINT_print(PRINT_GENERAL, "AUDIO_GoalsCue - no team %d\n", team);
    return;
  }
  const CueMatchView& match = AUDIO_CueMatch();
  // A player outside 0 to 19 gets no handle, which keeps the goal lookup in range; the cue is
  // still posted, with a count of 0 and so code 1.
  const int32_t handle = player >= 0 && player < 20 ? team * 20 + player : -1;
  const int32_t count = handle >= 0 ? match.playerGoals[handle] : 0;
  CUE_Post(CUE_GOALS, {value, AUDIO_GetVoice(), count < 2 ? 1 : 2, AUDIO_TeamSpeechId(team)});
  AUDIO_ServiceSoundEvents();
  const int32_t rank = match.teams[team].options[1];
  // The rank cue follows as a second post, only in a season game and only for a rank other than 0.
  if (CUE_SeasonGame(match) && rank != 0) CUE_Post(CUE_GOALS_RANK, {AUDIO_RankCode(rank), AUDIO_TeamSpeechId(team), 1});
}

// Counts in three ways: count and sideEntries take each penalty, sideCounts takes each player
// once. Two penalties for one player and one for a teammate give sideEntries 3 and sideCounts 2.
PenaltySummary AUDIO_BuildPenaltySummary(const CueMatchView& match) {
  PenaltySummary summary;
  bool seen[CUE_HANDLES] = {};
  const int32_t count = match.penaltyCount < CUE_PENALTY_ENTRIES ? match.penaltyCount : CUE_PENALTY_ENTRIES;
  for (int i = 0; i < count; ++i) {
    const CuePenaltyEntry& entry = match.penaltyList[i];
    // The team is used as an index just below, so an entry with another value has to be left out
    // first.
    if (entry.team != 0 && entry.team != 1) continue;
    ++summary.count;
    ++summary.sideEntries[entry.team];
    const int32_t handle = CUE_CheckedHandle(entry.handle);
    // A refused handle still counts as a penalty but not as a player.
    if (handle >= 0 && !seen[handle]) {
      seen[handle] = true;
      ++summary.sideCounts[entry.team];
    }
    // Only the first five are stored while the counters go on, so count can be larger than
    // entries.
    if (summary.entries < 5) summary.entry[summary.entries++] = {handle, entry.kind, entry.team, flagCode(entry.flags)};
  }
  return summary;
}

void AUDIO_PenaltyListCue(const PenaltySummary& summary) {
  if (summary.entries == 0) return;
  const PenaltySummaryEntry5& first = summary.entry[0];
  CUE_Post(CUE_PENALTY_LIST, {listKindCode(first.flagCode), AUDIO_InfractionCode(first.kind), handleSpeech(first.handle),
                              AUDIO_TeamSpeechId(first.team), 0});
}

// For several penalties on one player, whose name comes from the first entry; the summary must
// therefore hold at least one. Unfilled codes stay 0.
void AUDIO_PenaltyPairCall(const PenaltySummary& summary) {
  int32_t codes[5] = {};
  for (int i = 0; i < summary.entries; ++i) codes[i] = AUDIO_InfractionCode(summary.entry[i].kind);
  // Two penalties of the same kind in the first two places are posted as one code.
  if (codes[1] == codes[0]) codes[1] = 0;
  AUDIO_SetVoice(2);
  CUE_Post(CUE_PENALTY_PAIR_CALL,
           {codes[0], codes[1], codes[2], codes[3], codes[4], handleSpeech(summary.entry[0].handle), 2});
}

void AUDIO_PenaltyPairCue(const PenaltySummary& summary) {
  if (summary.entries < 2) return;
  const PenaltySummaryEntry5& a = summary.entry[0];
  const PenaltySummaryEntry5& b = summary.entry[1];
  // Exactly two penalties give 4 and more give 16, but only the first two are described. One team
  // id serves for both, as AUDIO_PenaltySummary comes here only when a single side has penalties.
  CUE_Post(CUE_PENALTY_PAIR, {summary.count == 2 ? 4 : 16, a.flagCode, b.flagCode, AUDIO_InfractionCode(a.kind),
                              AUDIO_InfractionCode(b.kind), AUDIO_TeamSpeechId(a.team), handleSpeech(a.handle),
                              handleSpeech(b.handle), AUDIO_GetVoice()});
}

void AUDIO_PenaltyTeamCue(const PenaltySummary& summary) {
  const PenaltySummaryEntry5* first[2] = {firstOf(summary, 0), firstOf(summary, 1)};
  int32_t pair = 32;
  // One penalty each gives 2, more on either side 8. The 32 stays when a side has no stored entry,
  // which includes a summary without penalties.
  if (first[0] && first[1]) pair = summary.sideEntries[0] == 1 && summary.sideEntries[1] == 1 ? 2 : 8;
  int32_t values[2][3];
  for (int side = 0; side < 2; ++side) {
    values[side][0] = first[side] ? first[side]->flagCode : 0;
    values[side][1] = first[side] ? AUDIO_InfractionCode(first[side]->kind) : 0;
    // A side without an entry posts 0, 0 and a speech id of -1.
    values[side][2] = first[side] ? handleSpeech(first[side]->handle) : -1;
  }
  CUE_Post(CUE_PENALTY_TEAM, {pair, values[0][0], values[0][1], values[1][0], values[1][1], values[0][2], values[1][2],
                              AUDIO_TeamSpeechId(0), AUDIO_TeamSpeechId(1), 0, summary.sideEntries[0],
                              summary.sideEntries[1]});
}

void AUDIO_PenaltySummaryCall(const PenaltySummary& summary) {
  const int32_t first = summary.sideEntries[0], second = summary.sideEntries[1];
  // The crowd reacts before the colour test, so it is heard with commentary colour off. A penalty
  // on team 0 brings the boo, even when team 1 has one too.
  AUDIO_Event(first != 0 ? kBoo : kHighCheer, 0);
  if (!AUDIO_CueMatch().colour) return;
  int32_t code;
  if (summary.count == 1) {
    // Not a plain shift by 8: flag code 16 goes to 8192, and 4096 is not used.
    switch (summary.entry[0].flagCode) {
      case 2: code = 512; break;
      case 4: code = 1024; break;
      case 8: code = 2048; break;
      case 16: code = 8192; break;
      default: code = 0x4000; break;
    }
  } else if (first != 0 && second != 0) {
    code = first == 1 && second == 1 ? 16 : 8;
  } else {
    code = first == 1 || second == 1 ? 4 : 64;
  }
  CUE_Post(CUE_PENALTY_SUMMARY, {code});
}

// Picks one descriptive cue by who was penalized, services it, then posts the overall call. One
// side with one penalty gets the list cue, one player with several the pair call, several players
// the pair cue; other cases get the team cue.
void AUDIO_PenaltySummary() {
  const PenaltySummary summary = AUDIO_BuildPenaltySummary(AUDIO_CueMatch());
  const int32_t side = onlySide(summary);
  if (side >= 0) {
    if (summary.count == 1) AUDIO_PenaltyListCue(summary);
    else if (summary.sideCounts[side] == 1) AUDIO_PenaltyPairCall(summary);
    else AUDIO_PenaltyPairCue(summary);
  } else {
    AUDIO_PenaltyTeamCue(summary);
  }
  AUDIO_ServiceSoundEvents();
  AUDIO_PenaltySummaryCall(summary);
  // Only marks the strength summary as due; it is not posted from here.
  AUDIO_CueBookkeeping().strengthDue = true;
}
