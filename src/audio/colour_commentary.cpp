/*
 * Chooses and posts the colour commentary lines. AUDIO_ColourRequest is the entry: it asks for a
 * game summary or a skater's line, whose values are computed from the cue match view and then
 * posted and played at once by tellNow. The flags in colourState limit repeats: the line flags
 * last until AUDIO_ResetCueState, while the two summary flags are cleared at the end of each
 * request.
 */
#include "audio/colour_commentary.h"

#include <initializer_list>

#include "audio/cues/play_support.h"
#include "platform/math/rand.h"
#include "platform/runtime/print.h"

namespace {

constexpr int32_t kClockSummary = 45;
constexpr int32_t kScoreSummary = 46;
constexpr int32_t kPlayerLine = 76;
constexpr int32_t kLastMinute = 60;
constexpr int32_t kClockSummarySeconds = 900;
constexpr int32_t kNoSummaryCause = 9;
constexpr int32_t kLineSlots = 18;
constexpr int32_t kHot = 80;

struct ColourState {
  bool scoreTold = false, clockTold = false;
  bool lineTold[2 * kLineSlots] = {};
};
ColourState colourState;

// The flag index of a skater's handle, -1 for a goalie slot or no player.
int32_t lineIndex(int32_t handle) {
  if (CUE_CheckedHandle(handle) < 0) return -1;
  // Handles are team * 20 + slot, but only slots 0..17 have flags, so the index packs 18 to a
  // team: handle 25 is team 1, slot 5, and gives 1 * 18 + 5 = 23. Handle 18 gives -1.
  const int32_t slot = handle % 20;
  return slot < kLineSlots ? handle / 20 * kLineSlots + slot : -1;
}

// Posts and plays the line at once; false while the sound-event paths are closed.
bool tellNow(int32_t number, std::initializer_list<int32_t> values) {
  if (!AUDIO_SoundEventsActive()) return false;
  CUE_Post(number, values);
  CUE_PlayNow();
  return true;
}

}  // namespace

bool AUDIO_IsLineTold(int32_t handle) {
  const int32_t index = lineIndex(handle);
  return index < 0 || colourState.lineTold[index];
}

void AUDIO_MarkLineTold(int32_t handle) {
  const int32_t index = lineIndex(handle);
  if (index >= 0) colourState.lineTold[index] = true;
}

void AUDIO_ResetCueState() { colourState = ColourState{}; }

bool AUDIO_ScoreSummary() {
  const CueMatchView& match = AUDIO_CueMatch();
  if (match.stoppageCause == kNoSummaryCause) return false;
  // The leader's goals go first, so a - b is never negative: at 2-3 the leader is team 1, with a =
  // 3 and b = 2. A tie puts team 1 first.
  const int32_t leader = match.teams[0].goals > match.teams[1].goals ? 0 : 1;
  const int32_t a = match.teams[leader].goals, b = match.teams[1 - leader].goals;
  int32_t period = 8;
  if (match.periodCounter == 0) {
    // A goalless first period has no score worth telling.
    if (a + b == 0) return false;
    period = 1;
  } else if (match.periodCounter == 1) {
    period = 2;
  } else if (match.periodCounter == 2) {
    period = 4;
  }
  const bool tied = a == b;
  PRINT_print(PRINT_COMMENTARY, "commentary: score summary %d-%d\n", a, b);
  return tellNow(kScoreSummary, {AUDIO_TeamSpeechId(leader), AUDIO_TeamSpeechId(1 - leader), 1, a, b, tied ? 2 : 1,
                                 tied ? 1 : 0, a - b, period, a + b == 0 ? 1 : 0});
}

// Each band of seconds left has a bit of its own, and exactly 60 has one too: 59 gives 2, 60 gives
// 4, 61 gives 8. From 120 up the code is 0.
int32_t AUDIO_ClockCode(int32_t seconds) {
  if (seconds < 5) return 1;
  if (seconds < 60) return 2;
  if (seconds == 60) return 4;
  if (seconds < 70) return 8;
  if (seconds < 120) return 16;
  return 0;
}

// A power play takes precedence over period and score. Counters above 3 add 0x40 to whichever code
// was chosen, so a power play at counter 4 gives 9 + 64 = 73.
int32_t AUDIO_ClockSituationCode(int32_t periodCounter, bool tied, bool powerPlay) {
  int32_t code = 2;
  if (powerPlay) code = 9;
  else if (periodCounter == 2) code = tied ? 18 : 4;
  else if (periodCounter == 3) code = 32;
  if (periodCounter > 3) code += 0x40;
  return code;
}

bool AUDIO_ClockSummary() {
  const CueMatchView& match = AUDIO_CueMatch();
  if (match.seconds > kClockSummarySeconds || match.stoppageCause == kNoSummaryCause) return false;
  const bool tied = match.teams[0].goals == match.teams[1].goals;
  const int32_t situation = AUDIO_ClockSituationCode(match.periodCounter, tied, match.powerPlaySeconds != 0);
  PRINT_print(PRINT_COMMENTARY, "commentary: clock summary, %d seconds left\n", match.seconds);
  // The record's seventh value is unused: 0.
  return tellNow(kClockSummary, {0, tied ? 1 : 2, AUDIO_ClockCode(match.seconds), situation, 0, -1, 0});
}

bool AUDIO_GameSummary() {
  for (int attempt = 0; attempt < 2; ++attempt) {
    // Each attempt draws afresh, so both can pick the same summary, and false may come back
    // although the other one was not tried.
    const bool clock = (RAND_next() >> 8) & 1;
    bool& told = clock ? colourState.clockTold : colourState.scoreTold;
    if (told) continue;
    if (clock ? AUDIO_ClockSummary() : AUDIO_ScoreSummary()) {
      told = true;
      return true;
    }
  }
  return false;
}

int32_t AUDIO_HotPlayerFlags(int32_t handle) {
  const CueMatchView& match = AUDIO_CueMatch();
  // The handle is checked first because the arrays after it are indexed with it.
  if (CUE_CheckedHandle(handle) < 0 || match.objectKind[handle] == play_cue::kGoalieKind || match.shootout) return 0;
  const int32_t* r = match.byteRating[handle];
  int32_t flags = 0;
  if (match.star[handle]) flags = 32;
  // Each flag adds a different bit, so the sums act as an OR. The averages are integer divisions
  // and must exceed 80: 81 and 80 make 161 / 2 = 80, which does not count.
  if ((r[5] + r[4]) / 2 > kHot) flags += 2;
  if (r[4] > kHot) flags += 0x80;
  // A nonzero byte here ends the test early, leaving just the star flag and the two flags from
  // r[4] and r[5].
  if (match.attributeByte2[handle] != 0) return flags;
  const int32_t position = match.positionCode[handle];
  if (r[9] > kHot && position == 4) flags += 0x40;
  if (position == 1 && (r[11] + r[10] + r[6] + r[0]) / 4 > kHot) flags += 0x10;
  if (r[11] > kHot) flags += 8;
  if (r[6] > kHot) flags += 4;
  if ((r[7] + r[3] + r[2] + r[0]) / 4 > kHot) flags += 1;
  return flags;
}

bool AUDIO_PlayerLine(int32_t team, int32_t slot) {
  if (team < 0 || team > 1 || slot < 0 || slot >= 20) return false;
  const int32_t handle = team * 20 + slot;
  if (AUDIO_CueMatch().objectKind[handle] == play_cue::kGoalieKind || AUDIO_IsLineTold(handle)) return false;
  PRINT_print(PRINT_COMMENTARY, "commentary: colour line of player %d\n", handle);
  const bool told = tellNow(kPlayerLine, {AUDIO_PlayerSpeechId(team, slot), AUDIO_HotPlayerFlags(handle), 0});
  // Marked whatever tellNow returned, so a skater whose line was refused is not tried again before
  // AUDIO_ResetCueState.
  AUDIO_MarkLineTold(handle);
  return told;
}

bool AUDIO_ColourRequest(int team, int slot) {
  const CueMatchView& match = AUDIO_CueMatch();
  bool told = false;
  if (match.colour && match.seconds >= kLastMinute) {
    // Both values -1 ask for the game summary; one negative value alone asks for nothing.
    if (team == -1 && slot == -1) told = AUDIO_GameSummary();
    else if (team >= 0 && slot >= 0) told = AUDIO_PlayerLine(team, slot);
  }
  colourState.scoreTold = colourState.clockTold = false;
  return told;
}
