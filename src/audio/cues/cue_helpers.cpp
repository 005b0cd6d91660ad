/*
 * Turns match state into the small codes that situation cues put in their sound events. The
 * functions that depend on the match come in two forms: one works on a CueMatchView it is handed,
 * the other fetches AUDIO_CueMatch() and forwards to the first, which refills the whole record on
 * each such call. The remaining functions map plain numbers to codes and keep no state. The two
 * side pickers draw from the runtime's rand only when the controllers do not settle the side.
 */
#include "audio/cues/cue_helpers.h"

#include <cmath>

#include "audio/sound_event_post.h"
#include "platform/math/runtime_rand.h"

namespace {

constexpr float kRinkReference = 1316.0f;
constexpr int32_t kNoZoneGeometry = 0x80000;
constexpr int32_t kGoalFlag = 0x20;
constexpr int kStreakGoals = 3;
constexpr int32_t kStreakCode = 3;

// 0 or 1 for the only side with a user's controller, -1 when both or neither have one.
int32_t onlyUserSide(const CueMatchView& match) {
  const int32_t c0 = match.teams[0].controllers, c1 = match.teams[1].controllers;
  if (c0 > 0 && c1 == 0) return 0;
  if (c0 == 0 && c1 > 0) return 1;
  return -1;
}

// The code of a pair (a, b) in a table of {a, b, code} rows; 0 for a pair not listed.
int32_t pairCode(const int32_t (&rows)[9][3], int32_t a, int32_t b) {
  // The parameter type fixes the tables at nine rows, so adding a pair means changing this
  // signature too.
  for (const auto& row : rows)
    if (row[0] == a && row[1] == b) return row[2];
  return 0;
}

}  // namespace

// When one side alone has a user, first takes that side's speech id. Only if the caller passed no
// first does the id go to second (side 0) or third (side 1). The random branch never fills first,
// so a first of -1 tells the caller that the side was drawn.
int32_t AUDIO_PickSideSpeech(const CueMatchView& match, int32_t* first, int32_t* second, int32_t* third) {
  if (first) *first = -1;
  if (second) *second = -1;
  if (third) *third = -1;
  const int32_t only = onlyUserSide(match);
  if (only == 0) {
    if (first) *first = AUDIO_TeamSpeechId(0);
    else if (second) *second = AUDIO_TeamSpeechId(0);
    return 0;
  }
  if (only == 1) {
    if (first) *first = AUDIO_TeamSpeechId(1);
    else if (third) *third = AUDIO_TeamSpeechId(1);
    return 1;
  }
  const int32_t side = RUNTIME_rand() & 1;
  int32_t* out = side == 0 ? second : third;
  if (out) *out = AUDIO_TeamSpeechId(side);
  return side;
}

int32_t AUDIO_PickSideSpeech(int32_t* first, int32_t* second, int32_t* third) {
  return AUDIO_PickSideSpeech(AUDIO_CueMatch(), first, second, third);
}

int32_t AUDIO_PickUserSide(const CueMatchView& match, int32_t* side, int32_t* other) {
  int32_t chosen = onlyUserSide(match);
  // An odd draw gives side 0 here, the reverse of AUDIO_PickSideSpeech, so the two map the same
  // draw to opposite sides.
  if (chosen < 0) chosen = (RUNTIME_rand() & 1) ? 0 : 1;
  if (side) *side = chosen;
  if (other) *other = 1 - chosen;
  return chosen;
}

int32_t AUDIO_PickUserSide(int32_t* side, int32_t* other) { return AUDIO_PickUserSide(AUDIO_CueMatch(), side, other); }

int32_t AUDIO_LateScoreCode(const CueMatchView& match, int32_t team, int32_t other) {
  if (team < 0 || team > 1 || other < 0 || other > 1) return 0;
  const int32_t d = match.teams[team].goals - match.teams[team].goalsAgainst;
  // Rounding comes before the comparison, so a spot at 1316.4 becomes 1316 and still counts as
  // neither end.
  const float spot = std::nearbyint(match.faceoffSpotZ);
  int32_t s = spot > kRinkReference ? 1 : spot < -kRinkReference ? -1 : 0;
  // Makes s relative to the team: 1 at the end it attacks, -1 at its own. With endsFlag false,
  // team 0 attacks the negative end, so a spot at -1500 gives -1 and is flipped to 1.
  if ((team == 0) != match.endsFlag) s = -s;
  int32_t code = 0;
  if (match.period == 2 && match.seconds >= 11 && match.seconds <= 59) {
    if (d == -1 && s == 1) code = 3;
    else if ((d == 1 && s == -1) || (d == 0 && s != 0)) code = 2;
  }
  const int32_t shots = match.teams[team].shots + match.teams[other].shots;
  // This test also keeps the division below away from zero. The share adds 4 or 8 above the score
  // code's two low bits, so both parts can be read back: 7 of 25 shots is 0.28, and with a score
  // code of 3 the result is 7.
  if (shots > 20) {
    const double share = static_cast<double>(match.teams[team].shots) / shots;
    if (share < 0.3) code += 4;
    else if (share > 0.6) code += 8;
  }
  return code;
}

int32_t AUDIO_LateScoreCode(int32_t team, int32_t other) { return AUDIO_LateScoreCode(AUDIO_CueMatch(), team, other); }

bool AUDIO_PenaltyStreak(const CueMatchView& match, int32_t player) {
  if (CUE_CheckedHandle(player) < 0) return false;
  const int32_t team = player / 20, slot = player % 20;
  int found = 0;
  // Walks from the newest entry back, which relies on the log being ordered newest last. Entries
  // without the goal flag are skipped, while a goal by anyone else ends the streak. Fewer than
  // three goals in the log gives false.
  for (int i = match.goalLogCount - 1; i >= 0 && found < kStreakGoals; --i) {
    const CueGoalEntry& entry = match.goalLog[i];
    if (!(entry.flags & kGoalFlag)) continue;
    if (entry.team != team || entry.slot != slot) return false;
    ++found;
  }
  return found == kStreakGoals;
}

bool AUDIO_PenaltyStreak(int32_t player) { return AUDIO_PenaltyStreak(AUDIO_CueMatch(), player); }

int32_t AUDIO_ScorerStreakCode(const CueMatchView& match, const CuePayload& goal) {
  const int32_t scorer = CUE_CheckedHandle(goal.Byte(28));
  const int32_t team = goal.Byte(19);
  // Both values come straight from the payload and index arrays below, so they are checked first.
  if (scorer < 0 || team > 1) return 0;
  // Exactly three goals are required; a fourth goal gives 0 even if the streak goes on.
  if (match.teams[team].rosterCodes[scorer % 20] != kStreakCode) return 0;
  return AUDIO_PenaltyStreak(match, scorer) ? 2 : 1;
}

int32_t AUDIO_ScorerStreakCode(const uint8_t* goal, int32_t length) {
  return AUDIO_ScorerStreakCode(AUDIO_CueMatch(), CuePayload(goal, length));
}

int32_t AUDIO_ClassifyZone(int32_t, float, float) { return kNoZoneGeometry; }

int32_t AUDIO_ShotZoneCode(float height) {
  if (height > 184.0f) return 1;
  if (height < 20.0f) return 2;
  if (height < 76.8f) return 4;
  return 8;
}

int32_t AUDIO_RankCode(int32_t rank) {
  if (rank >= 1 && rank <= 3) return 1;
  if (rank >= 4 && rank <= 6) return 2;
  if (rank >= 7 && rank <= 9) return 4;
  return rank == 10 ? 8 : 0;
}

int32_t AUDIO_PlaceCode(int32_t place) {
  if (place <= 0) return 0;
  if (place <= 2) return place;
  if (place == 3) return 4;
  return place <= 5 ? 8 : 16;
}

int32_t AUDIO_RatioBand(float ratio) {
  if (ratio >= 0.75f) return 1;
  if (ratio > 0.6f) return 2;
  if (ratio > 0.45f) return 4;
  if (ratio > 0.35f) return 8;
  return 16;
}

// Ratios between 0.75 and 0.8, such as 0.78, fall in no band and give 0.
int32_t AUDIO_SaveBand(float ratio) {
  if (ratio >= 0.95f) return 4;
  if (ratio >= 0.8f) return 1;
  if (ratio <= 0.75f) return 2;
  return 0;
}

int32_t AUDIO_StrengthCode(int32_t a, int32_t b) {
  static constexpr int32_t kPairs[][3] = {{5, 5, 1},   {4, 4, 2},  {3, 3, 4},   {4, 5, 8},  {5, 4, 16},
                                          {3, 5, 32}, {5, 3, 64}, {3, 4, 128}, {4, 3, 256}};
  return pairCode(kPairs, a, b);
}

// Gives what AUDIO_StrengthCode gives with its arguments swapped: (5, 4) is 8 here and 16 there.
// The even strengths agree, so a mix-up shows only with uneven sides.
int32_t AUDIO_StrengthChangeCode(int32_t a, int32_t b) {
  static constexpr int32_t kPairs[][3] = {{5, 5, 1},  {5, 4, 8},   {5, 3, 32}, {4, 4, 2},  {4, 5, 16},
                                          {4, 3, 128}, {3, 3, 4}, {3, 5, 64}, {3, 4, 256}};
  return pairCode(kPairs, a, b);
}
