// The story engine's defaults: the match's own services.
#include <cstdio>
#include <cstring>
#include <string>

#include "anim/requests/anim_queue_item.h"
#include "audio/story_actions.h"
#include "cmn/ai/actions/ai_data_files.h"
#include "cmn/ai/ai_random.h"
#include "cmn/ai/coach.h"
#include "cmn/ai/events/game_events.h"
#include "cmn/ai/flow/game_clock.h"
#include "cmn/ai/flow/game_flow.h"
#include "cmn/ai/game_setup.h"
#include "cmn/ai/lineups/lineup.h"
#include "cmn/ai/lineups/recent_actors.h"
#include "cmn/ai/lines/line_change.h"
#include "cmn/ai/listeners/stats_records.h"
#include "cmn/ai/match_teams.h"
#include "cmn/ai/skaters/skaters.h"
#include "cmn/ai/world/ai_object.h"
#include "cmn/ai/world/ai_world.h"
#include "cmn/storyteller2/story_teller.h"
#include "platform/app/ctrl.h"
#include "platform/files/file.h"
#include "platform/files/fileloc.h"
#include "platform/memory/heap.h"
#include "platform/runtime/game_timer.h"
#include "replay/instant_replay.h"

namespace {

// "stories.st2" among the game's files, loaded as the match AI's data files
// are: the image lives only until it is read.
constexpr int kStoryFileRow = 303;
constexpr uint32_t kStoryFileFlags = AIDATA_LOAD_FLAGS;

// Handles run through the first team's players and then the second's, so handle STORY_TEAM_PLAYERS
// is the second team's first player. Handles out of range give null, which PlayerName relies on.
const GameSetupPlayer* entry(int player) {
  if (player < 0 || player >= STORY_PLAYERS) return nullptr;
  return &g_GameSetup.data.teams[player / STORY_TEAM_PLAYERS].players[player % STORY_TEAM_PLAYERS];
}

}  // namespace

bool StoryMatch::IsHighlightPlayback() { return g_GameSetup.data.saveKind == GAMESETUP_HIGHLIGHT; }

bool StoryMatch::IsSavedMatch() { return g_GameSetup.data.saveKind == GAMESETUP_SAVED_MATCH; }

// The caller owns the returned block and hands it back through ReleaseStoryFile. On failure the
// result is null and the size stays 0.
uint8_t* StoryMatch::LoadStoryFile(int32_t* size) {
  *size = 0;
  if (!FILESYS_isrunning()) return nullptr;
  std::string path;
  const bool member = FILELOC_rowpath(&path, kStoryFileRow);
  // The load is tried just when the row lookup reports a member or the path exists, so an absent
  // file ends in null without a load attempt.
  void* block = member || FILELOC_existsquiet(path.c_str()) > 0 ? FILELOC_loadrow(kStoryFileRow, kStoryFileFlags) : nullptr;
  if (block) *size = MEM_size(block);
  return static_cast<uint8_t*>(block);
}

void StoryMatch::ReleaseStoryFile(uint8_t* image) { MEM_free(image); }

void StoryMatch::TeamName(int team, char* out, int bytes) {
  // Any number other than 1 reads team 0, which keeps the index inside the two teams.
  const GameSetupTeam& record = g_GameSetup.data.teams[team == 1 ? 1 : 0];
  // The precision stops the read at the end of the field, so a name that fills it without a
  // terminator is not overrun. snprintf then cuts the text to the caller's buffer.
  std::snprintf(out, static_cast<size_t>(bytes), "%.*s", int(sizeof record.name), record.name);
}

void StoryMatch::PlayerName(int player, char* out, int bytes) {
  const GameSetupPlayer* p = entry(player);
  if (!p) {
    // A handle outside the setup still gets a printable name: 45 becomes "player 45" if it is out
    // of range.
    std::snprintf(out, static_cast<size_t>(bytes), "player %d", player);
    return;
  }
  std::snprintf(out, static_cast<size_t>(bytes), "%.*s %.*s", int(sizeof p->firstName), p->firstName,
                int(sizeof p->lastName), p->lastName);
}

// Dressed here means that the match has a skater object for the handle.
bool StoryMatch::IsDressed(int player) { return SKATER_Get(player) != nullptr; }

// The coach's goalie comes first. When the coach has none, the line change code answers instead.
int32_t StoryMatch::GoalieInNet(int team) {
  const Skater* goalie = MATCH_GetCoach(team == 1 ? 1 : 0).GetGoalie();
  return goalie ? goalie->handle : LINECHG_GetGoalieInNet(team);
}

int32_t StoryMatch::SecondRating(int player, int index) { return PLAYER_GetRating(SKATER_Get(player), index, true); }

// Tests other than 0 and 1 are false, which also keeps the index within the status values read
// here. A player without a role is false too.
bool StoryMatch::StatusTest(int player, int test) {
  const RoleRecord* role = SKATER_GetRole(player);
  return role && (test == 0 || test == 1) && role->status[test] != 0;
}

bool StoryMatch::IsUserTeam(int team) { return ST2_IsUserSubject(team); }

// This simulation clock is the time base for pins: STORY_PinAcquire compares its values and builds
// the recorder's span from them.
int32_t StoryMatch::Now() { return g_ZYVTimer.simClock.Now(); }

// The recorder gets the slot along with the callback, so that a later release can name the slot it
// concerns.
int32_t StoryMatch::Pin(int32_t start, int32_t end, StoryPinRelease release, int32_t slot, int32_t size) {
  return PINNED_Pin(start, end, release, slot, size);
}

bool StoryMatch::Unpin(int32_t handle) { return PINNED_Unpin(handle); }

int32_t StoryMatch::Random(int32_t n) { return AI_Random(n); }

uint32_t StoryMatch::MatchSeed() { return g_GameSetup.data.matchSeed; }

// STAND-IN: the goalies' listed animation sets are not known to the match yet; no goalie is in them.
bool StoryMatch::GoalieInAnimSets(int) { return false; }

bool StoryMatch::IsClockStopped() { return CLOCK_IsStopped(); }

// A handle without an object counts as not busy.
bool StoryMatch::IsPlayerBusy(int player) {
  const CAIObject* object = AI_GetObject(player);
  return object && object->IsPlayerStateBusy();
}

int32_t StoryMatch::CurrentAnimation(int player) {
  // The cast gives null both for a missing object and for one of another type, and either way the
  // result is -1, as it is when no animation node is current.
  const auto* biped = dynamic_cast<const tThinkingBiped*>(AI_GetObject(player));
  const CAnimQueueItem* node = biped ? biped->CurrentNode() : nullptr;
  return node ? node->userValue : -1;
}

void StoryMatch::SetHitPlayer(int32_t player) { LINEUP_SetHitPlayer(player); }

void StoryMatch::SetFeaturedPlayer(int32_t player) { LINEUP_SetFeaturedPlayer(player); }

int StoryMatch::PeriodEndOutcome() { return GAMEFLOW_GetPeriodEndOutcome(0); }

int32_t StoryMatch::TeamGoals(int team) { return STATS_TeamWord(team, TEAMSTAT_GOALS); }

int32_t StoryMatch::GoalsAgainst(int player) {
  // The remainder is the player's index within the team, and goalies sit from
  // STATS_FIRST_GOALIE_INDEX upwards. For a skater no record is fetched and the result is 0.
  const uint8_t* record = player % STORY_TEAM_PLAYERS >= STATS_FIRST_GOALIE_INDEX ? STATS_PlayerRecord(player) : nullptr;
  return record ? record[GOALIESTAT_GOALS_AGAINST] : 0;
}

int32_t StoryMatch::ShotsAgainst(int player) {
  const uint8_t* record = player % STORY_TEAM_PLAYERS >= STATS_FIRST_GOALIE_INDEX ? STATS_PlayerRecord(player) : nullptr;
  // Shots are read as a 16-bit value, unlike goals against, which take a single byte of the
  // record.
  return record ? STATS_Read16(record, GOALIESTAT_SHOTS_FACED) : 0;
}

int32_t StoryMatch::MatchGoals(int player) {
  const uint8_t* record = STATS_PlayerRecord(player);
  if (!record) return 0;
  // Goalie and skater records keep goals at different offsets, so the index within the team picks
  // which one to read.
  return record[player % STORY_TEAM_PLAYERS >= STATS_FIRST_GOALIE_INDEX ? GOALIESTAT_GOALS : SKATERSTAT_GOALS];
}

int32_t StoryMatch::MatchAssists(int player) {
  const uint8_t* record = STATS_PlayerRecord(player);
  if (!record) return 0;
  // Assists need the same choice of offset as goals in MatchGoals; the wrong one would read
  // another statistic.
  return record[player % STORY_TEAM_PLAYERS >= STATS_FIRST_GOALIE_INDEX ? GOALIESTAT_ASSISTS : SKATERSTAT_ASSISTS];
}

// STAND-IN: the league's statistics do not reach the match yet; every league total is 0.
int32_t StoryMatch::LeagueTotal(int, int, bool) { return 0; }

int StoryMatch::GameType() { return g_GameSetup.data.gameType; }

int StoryMatch::GameModeByte() { return g_GameSetup.data.gameMode; }

int StoryMatch::Period() { return CLOCK_GetPeriod(); }

int StoryMatch::ClockSeconds() { return CLOCK_GetSeconds(); }

void StoryMatch::Broadcast(int32_t kind, int32_t a, int32_t b, int32_t c, int32_t d) {
  ZYVBC_BroadcastEvent(kind, a, b, c, d);
}

// Keys need no answer from the match itself, so the arguments are ignored.
void StoryMatch::OnKey(int32_t, int32_t, const StoryEventData&) {}

// The object comes first here, while StoryHooks::action takes story, state and then object. All
// are plain integers, so the compiler does not catch a swapped order.
void StoryMatch::OnStoryAction(int32_t object, int32_t story, int32_t state, int32_t action,
                               const StoryEventData& data) {
  // The event record is passed as its bytes and their length, so the audio side does not receive
  // the spare word.
  GAMEAUDIO_OnStoryAction(object, story, state, action, data.bytes, data.length);
}
