/*
 * Turns game events into spoken announcements. AUDIO_OnGameEvent, registered for the audio event
 * group, picks a function by event kind; that function looks up speech numbers for names, teams
 * and jerseys and posts them through the post hook. A failed lookup passes on -1 instead of
 * stopping the announcement. Some paths then flush, servicing the announcer's channel at once
 * between ducking and unducking the streams. The state kept here is the time of the last
 * announcement of event 52.
 */
#include "audio/announcer.h"

#include "audio/audio_event.h"
#include "audio/cues/cue_state.h"
#include "audio/cues/play_cues.h"
#include "audio/cues/situation_cues.h"
#include "audio/game_audio.h"
#include "audio/sound_event_post.h"
#include "audio/stream_channels.h"
#include "cmn/ai/events/game_events.h"
#include "cmn/ai/flow/goal_record.h"
#include "cmn/ai/flow/game_clock.h"
#include "cmn/ai/game_setup.h"
#include "cmn/ai/state/match_state.h"
#include "audio/audio_ticks.h"

namespace {

constexpr uint32_t kFiftyTwoSpacing = 500;  // ticks between two announcements of event 52
constexpr int32_t kBoo = 36;
constexpr int32_t kHighCheer = 166;
constexpr int kRows = 25;
// Row 0 belongs to award code 21 and the last row to 45, so the range test in AUDIO_AwardValue
// must follow the number of rows. -1 stands for no value.
constexpr int32_t kAwardTable[kRows][5] = {
    {10, 11, 12, 35, 36}, {45, 46, 47, 35, 36}, {42, 43, 44, 35, 36}, {17, 18, 19, 35, 36}, {32, -1, -1, 35, 36},
    {54, -1, -1, 35, 36}, {34, -1, -1, 35, 36}, {27, 28, 29, 35, 36}, {22, 23, 24, 35, 36}, {13, 14, 15, 35, 36},
    {5, 6, 7, 35, 36},    {30, -1, -1, 35, 36}, {-1, -1, -1, 35, 36}, {40, -1, -1, 35, 36}, {39, -1, -1, 35, 36},
    {41, -1, -1, 35, 36}, {42, 43, 44, 35, 36}, {-1, -1, 25, 35, 36}, {33, -1, -1, 35, 36}, {1, 2, 3, 35, 36},
    {-1, -1, -1, 35, 36}, {20, -1, -1, 35, 36}, {31, -1, -1, 35, 36}, {21, -1, -1, 35, 36}, {-1, 51, 52, 35, 36},
};

// A separate flag, since each tick value, even 0, can be a real time.
bool lastFiftyTwoSet = false;
uint32_t lastFiftyTwo = 0;

const AnnouncerBankSet& announcer() { return AUDIO_GetAnnouncerBankSet(AUDIO_ANNOUNCER); }

uint32_t announcerId(uint32_t number) { return SNDEVT_MakeId(ANNOUNCER_CLASS, ANNOUNCER_SUB, number); }

// Without a payload the result is -1, which teamOfHandle and numberOf pass on as -1. The index is
// not checked and must suit the event kind.
int32_t word(const GameEvent& event, int i) {
  return event.payload ? static_cast<const int32_t*>(event.payload)[i] : -1;
}

// Lookups give -1 while the announcer's bank is not ready, or past its limits.
int32_t nameOf(int32_t handle) {
  if (!announcer().ready) return -1;
  const int32_t value = AUDIO_HandleSpeechId(handle);
  return value > announcer().nameLimit ? -1 : value;
}

int32_t numberOf(int32_t handle) {
  // Handles run through both teams: the quotient by the team size is the team, the remainder the
  // place in it.
  if (!announcer().ready || handle < 0 || handle >= 2 * GAMESETUP_TEAM_PLAYERS) return -1;
  const int32_t number =
      ROSTER_Jersey(g_GameSetup.data.teams[handle / GAMESETUP_TEAM_PLAYERS].players[handle % GAMESETUP_TEAM_PLAYERS]);
  return number > announcer().numberLimit ? -1 : number;
}

int32_t teamWordOf(int32_t team) { return announcer().ready ? AUDIO_TeamSpeechId(team) : -1; }

int32_t teamOfHandle(int32_t handle) { return handle >= 0 && handle < 2 * GAMESETUP_TEAM_PLAYERS ? handle / GAMESETUP_TEAM_PLAYERS : -1; }

void flush() {
  AUDIO_DuckStreams();
  SNDEVT_Service(announcer().channel);
  AUDIO_UnduckStreams();
}

void periodHorn(const GameEvent& event) {
  if (word(event, 1) != 60 || GAME_IsShootout()) return;
  const int32_t period = CLOCK_GetPeriod();
  // The period is sent as a bit: period 3 gives 8, and periods from 8 up share 256.
  AUDIO_GetPostHook()(announcerId(0xE008), 1, 1 << (period < 8 ? period : 8));
  if (AUDIO_IsStreamStopped(1)) flush();
}

void playerAnnouncement(const GameEvent& event) {
  const int32_t kind = word(event, 0), handle = word(event, 1);
  // Kind 3 gives 4; kinds outside 1 to 32 give 0. The shift is unsigned because kind 32 reaches
  // the top bit.
  const int32_t bit = kind >= 1 && kind <= 32 ? static_cast<int32_t>(1u << (kind - 1)) : 0;
  AUDIO_GetPostHook()(announcerId(0xE006), 4, bit, nameOf(handle), teamWordOf(teamOfHandle(handle)), numberOf(handle));
  flush();
}

void goalAnnouncement(const GameEvent& event) {
  const int32_t scorer = word(event, 0);
  AUDIO_GetPostHook()(announcerId(0xE000), 4, nameOf(scorer), teamWordOf(teamOfHandle(scorer)), numberOf(scorer),
                      GAME_GetShootoutAttempt() > 0 ? 2 : 1);
}

void pairAnnouncement(const GameEvent& event) {
  const uint32_t now = AUDIO_Ticks();
  // The unsigned difference survives a wrap of the counter: from 0xFFFFFF00 to 0x64 is 356 ticks,
  // still too soon. A suppressed event does not restart the spacing.
  if (lastFiftyTwoSet && now - lastFiftyTwo < kFiftyTwoSpacing) return;
  lastFiftyTwoSet = true;
  lastFiftyTwo = now;
  const int32_t first = word(event, 0), second = word(event, 1);
  const int32_t team = teamOfHandle(first);
  // Team 1 gets the boo; team 0, and a first player without a team, the cheer.
  AUDIO_Event(team == 1 ? kBoo : kHighCheer, 0);
  AUDIO_GetPostHook()(announcerId(0xE004), 5, teamWordOf(team), numberOf(first), numberOf(second), nameOf(first),
                      nameOf(second));
}

void penaltyAnnouncement(const GameEvent& event) {
  if (!GAME_IsShootout()) return;  // outside the shootout the commentary's team cue speaks it
  const int32_t player = word(event, 3);
  AUDIO_GetPostHook()(announcerId(0xE016), 6, teamWordOf(teamOfHandle(player)), word(event, 0), word(event, 1),
                      word(event, 2), numberOf(player), nameOf(player));
}

// Stand-in until the match core broadcasts game event 61: an announced goal
// is announced by the audio group's goal handler, once the announcer can speak.
void announceGoal(const GameEvent& event) {
  const GoalRecord* goal = static_cast<const GoalRecord*>(event.payload);
  if (!goal || !goal->announce || !announcer().ready) return;
  // The array lives only during this call, so the event made from it must not be kept.
  const int32_t words[2] = {goal->scorer, goal->assist1};
  goalAnnouncement(GameEvent{61, 0, event.time, words});
}

void matchEnd() {
  AUDIO_PostNumberedSoundEvent(181, 2, static_cast<int32_t>(g_GameSetup.data.option16), 2);
  // Comes between the post and the reset, so that the closing event is serviced before
  // SNDEVT_Reset.
  AUDIO_ServiceSoundEvents();
  SNDEVT_Reset();
}

}  // namespace

int32_t AUDIO_AwardValue(int32_t code, int32_t variant) {
  if (code < 21 || code > 45) return -1;
  // Code 21 with variant 8 reads row 0, column 2, which is 12. Variants not listed use column 0.
  const int column = variant == 4 ? 1 : variant == 8 ? 2 : variant == 16 ? 4 : 0;
  return kAwardTable[code - 21][column];
}

// Moves a gap towards the end in one pass and keeps the order of the other values: {5, -1, 7, 35,
// 36} becomes {5, 7, 35, 36, -1}.
void AUDIO_CloseUpAwards(int32_t (&values)[5]) {
  for (int i = 0; i < 4; ++i)
    if (values[i] == -1 && values[i + 1] != -1) {
      values[i] = values[i + 1];
      values[i + 1] = -1;
    }
}

// Words 0 and 1 of the record are player handles, 3 to 7 award codes and 8 to 12 their variants,
// paired by position.
void AUDIO_AnnounceAwards(const int32_t (&record)[ANNOUNCER_AWARD_WORDS]) {
  const int32_t player = record[0], second = record[1];
  int32_t awards[5];
  for (int i = 0; i < 5; ++i) {
    const int32_t value = AUDIO_AwardValue(record[3 + i], record[8 + i]);
    // Values above the bank's limit become gaps here, before the gaps are closed up.
    awards[i] = announcer().ready && value <= announcer().nameLimit ? value : -1;
  }
  AUDIO_CloseUpAwards(awards);
  AUDIO_GetPostHook()(announcerId(0xE011), 8, teamWordOf(teamOfHandle(player)), numberOf(player), nameOf(player),
                      awards[0], awards[1], awards[2], awards[3], awards[4]);
  // A negative handle means there is no second player to announce.
  if (second >= 0) AUDIO_GetPostHook()(announcerId(0xE013), 2, numberOf(second), nameOf(second));
}

// Clearing the flag is enough, as lastFiftyTwo is not read while it is false.
void AUDIO_ResetAnnouncer() { lastFiftyTwoSet = false; }

void AUDIO_OnTeamSong(const GameEvent& event) {
  AUDIO_GetPostHook()(announcerId(0xE00E), 1, teamWordOf(word(event, 0)));
  flush();
}

void AUDIO_OnGameEvent(const GameEvent& event) {
  switch (event.kind) {
    case 0: AUDIO_OnFaceoff(event); break;
    case 19: AUDIO_ResetEventCues(); break;
    case 22:
      AUDIO_OnGoalScored(event);
      announceGoal(event);
      break;
    case 24: penaltyAnnouncement(event); break;
    case 52: pairAnnouncement(event); break;
    case 61: goalAnnouncement(event); break;
    case 71: playerAnnouncement(event); break;
    case 81: periodHorn(event); break;
    case 92:
      AUDIO_GetPostHook()(announcerId(0xE012), 1, teamWordOf(0));
      flush();
      break;
    case 70: AUDIO_OnTeamSong(event); break;
    case 102: matchEnd(); break;
    default: AUDIO_OnMatchPlayEvent(event); break;
  }
}

void AUDIO_RegisterAnnouncer() {
  // Keeps an announcement from before this registration from holding back the first event 52 after
  // it.
  AUDIO_ResetAnnouncer();
  EVENTS_SetGroupHandler(EVENT_GROUP_AUDIO, AUDIO_OnGameEvent);
}

void AUDIO_UnregisterAnnouncer() { EVENTS_SetGroupHandler(EVENT_GROUP_AUDIO, nullptr); }
