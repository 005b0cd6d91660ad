/*
 * Fills one plain record with what the audio cues need to know about the running match.
 * AUDIO_CueMatch runs the installed reader, or AUDIO_ReadLiveMatch when none is set, and then lays
 * the skater counts kept by the cue bookkeeping over the result. The live reader resets the
 * record, reads the teams first because the match save ratio is computed from them, and then
 * collects player, play, penalty and goal-log data. Handles from the game pass through
 * CUE_CheckedHandle in many places, so that cues can test for a negative value before indexing.
 * The record is a single shared object, rewritten by each AUDIO_CueMatch call.
 */
#include "audio/cues/cue_match.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>

#include "anim/requests/anim_queue_item.h"
#include "audio/audio_ticks.h"
#include "audio/crowd.h"
#include "audio/cues/cue_state.h"
#include "camera/camera_hilights.h"
#include "cmn/ai/coach.h"
#include "cmn/ai/faceoff/faceoff.h"
#include "cmn/ai/flow/game_clock.h"
#include "cmn/ai/flow/game_flow.h"
#include "cmn/ai/flow/match_rules.h"
#include "cmn/ai/game_setup.h"
#include "cmn/ai/lines/line_change.h"
#include "cmn/ai/listeners/stats_records.h"
#include "cmn/ai/match_teams.h"
#include "cmn/ai/locomotion/locomotion.h"
#include "cmn/ai/penalties/penalty_box.h"
#include "cmn/ai/penalties/penalty_slots.h"
#include "cmn/ai/skaters/skaters.h"
#include "cmn/ai/state/match_state.h"
#include "cmn/ai/teams/team_on_ice.h"
#include "cmn/ai/userassign/user_assign.h"
#include "cmn/ai/world/ai_object.h"
#include "cmn/ai/world/ai_world.h"
#include "cmn/storyteller2/story_teller.h"
#include "platform/settings/settings.h"
#include "platform/text/wordapi.h"
#include "replay/auto_replay_manager.h"

namespace {

CueMatchReader reader = nullptr;
// Callers of AUDIO_CueMatch hold a reference to this object, so a later call changes the values
// under them. Copy whatever must outlive the next call.
CueMatchView view;

constexpr int kSkaterGoals = SKATERSTAT_GOALS;
// The story whose state the cues read for each player (its power-play states 23 and 24).
constexpr int32_t kPowerPlayStory = 3;

int32_t playerGoals(int handle) {
  const uint8_t* record = STATS_PlayerRecord(handle);
  if (!record) return 0;
  // Goalie and skater records keep their goals at different offsets, so the slot within the team
  // decides which byte is read.
  return handle % GAMESETUP_TEAM_PLAYERS >= STATS_FIRST_GOALIE_INDEX ? record[GOALIESTAT_GOALS] : record[kSkaterGoals];
}

void readTeam(int team, CueTeamView* out) {
  out->goals = STATS_TeamWord(team, TEAMSTAT_GOALS);
  out->goalsAgainst = STATS_TeamWord(team, TEAMSTAT_GOALS_AGAINST);
  out->shots = STATS_TeamWord(team, TEAMSTAT_SHOTS_ON_GOAL);
  out->hits = STATS_TeamWord(team, TEAMSTAT_HITS);
  out->faceoffsWon = STATS_TeamWord(team, TEAMSTAT_FACEOFFS_WON);
  out->penalties = STATS_TeamWord(team, TEAMSTAT_PENALTIES);
  out->powerPlays = STATS_TeamWord(team, TEAMSTAT_POWER_PLAY_CHANCES);
  out->controllers = USERASS_GetTeamController(team);
  const Coach& coach = MATCH_GetCoach(team);
  out->skaters = coach.skatersOnIce;
  // A negative goalie handle in the coach's record means the net is empty.
  out->netEmpty = coach.goalieInNet < 0;
  out->shootoutGoals = coach.shootoutGoals;
  const GameSetupTeam& roster = g_GameSetup.data.teams[team];
  // STAND-IN: no controller options, standings or series results reach the match yet; they read 0.
  for (int slot = 0; slot < CUE_TEAM_SKATERS; ++slot) out->ratingCodes[slot] = roster.players[slot].ratings[1] & 0x3F;
  // These codes are the goals each player has in this match; AUDIO_ScorerStreakCode compares them
  // with 3 to recognise a third goal.
  for (int slot = 0; slot < GAMESETUP_TEAM_PLAYERS; ++slot)
    out->rosterCodes[slot] = playerGoals(team * GAMESETUP_TEAM_PLAYERS + slot);
  const uint8_t* first = STATS_PlayerRecord(team * GAMESETUP_TEAM_PLAYERS + 18);
  const uint8_t* second = STATS_PlayerRecord(team * GAMESETUP_TEAM_PLAYERS + 19);
  const int shotsFirst = first ? STATS_Read16(first, GOALIESTAT_SHOTS_FACED) : 0;
  const int shotsSecond = second ? STATS_Read16(second, GOALIESTAT_SHOTS_FACED) : 0;
  // The goalie who has faced more shots is taken as the team's goalie. A tie, including 0 to 0
  // before any shot, stays with slot 18.
  out->goalieSlot = shotsSecond > shotsFirst ? 19 : 18;
  const uint8_t* goalie = out->goalieSlot == 18 ? first : second;
  const int faced = goalie ? STATS_Read16(goalie, GOALIESTAT_SHOTS_FACED) : 0;
  out->goalieGoalsAgainst = goalie ? goalie[GOALIESTAT_GOALS_AGAINST] : 0;
  // For example, 30 shots faced with 3 goals against gives 27 / 30 = 0.9. With no shots faced the
  // ratio is 0, which avoids a division by zero but looks the same as a goalie who stopped
  // nothing.
  out->goalieSaveRatio = faced > 0 ? static_cast<float>(faced - out->goalieGoalsAgainst) / static_cast<float>(faced) : 0.0f;
  for (int slot = 0; slot < STATS_FIRST_GOALIE_INDEX; ++slot) {
    const int handle = team * GAMESETUP_TEAM_PLAYERS + slot;
    const Skater* skater = SKATER_Get(handle);
    const uint8_t* record = STATS_PlayerRecord(handle);
    // With several stars on a team, the highest total of goals plus assists is kept. The maximum
    // starts from the 0 set when the record was reset.
    if (skater && record && PLAYER_IsStar(skater))
      out->starPoints = std::max(out->starPoints, record[SKATERSTAT_GOALS] + record[SKATERSTAT_ASSISTS]);
  }
}

// What decides whether a player's script sounds are heard.
void readTagListeners(CueMatchView* out) {
  const CAutoReplayManager* replays = CAutoReplayManager::Get();
  // Without a replay manager the director counts as live.
  out->directorLive = !(replays && replays->HoldsReplay());
  for (int k = 0; k < 4; ++k) out->highlighted[k] = CM_GetHighlightedPlayer(k);
  const tPuck* puck = AI_GetPuck();
  for (int handle = 0; handle < CUE_HANDLES; ++handle) {
    const CAIObject* object = AI_GetObject(handle);
    // The lowest user-controlled handle of each team wins, because handles rise and a slot is
    // filled only while it is still -1. This needs the reset done at the start of
    // AUDIO_ReadLiveMatch.
    if (object && USERASS_ObjectController(handle) >= 0 && out->selected[handle / GAMESETUP_TEAM_PLAYERS] < 0)
      out->selected[handle / GAMESETUP_TEAM_PLAYERS] = handle;
    if (!object || !puck) {
      // Any "closer than" or "farther than" test against NaN is false, so a distance that cannot
      // be measured matches neither; test for it with std::isnan.
      out->puckDistanceOf[handle] = std::numeric_limits<float>::quiet_NaN();
      continue;
    }
    const float dx = object->Position().x - puck->Position().x, dz = object->Position().z - puck->Position().z;
    // Distance in the plane of the ice; the puck's height plays no part.
    out->puckDistanceOf[handle] = std::sqrt(dx * dx + dz * dz);
  }
  // STAND-IN: the match set-up keeps no period-horn and goal-horn numbers yet; both read 0.
}

// The play-by-play cues' view of the play.
void readPlay(CueMatchView* out) {
  // STAND-IN: no play state word, phases, current or marked player, team counts or option words, goalie-change, horn, match or active-shot flags, shot speed, play record, players' state words, flags, partners, fight styles, byte 80 or in-close, wide and boards tests reach the cues yet; they keep their defaults.
  out->playStopped = !GAMEFLOW_IsPlayLive();
  out->flowState = GAMEFLOW_GetState();
  out->clockValue = CLOCK_GetTicks();
  out->clockSpeed = RULESWORD_ClockSpeed();
  out->powerPlaySeconds = PENALTY_GetPowerPlayTime();
  for (int team = 0; team < 2; ++team) out->goalieInNet[team] = CUE_CheckedHandle(GAMEFLOW_GetGoalieInNet(team));
  for (int team = 0; team < 2; ++team) {
    const TeamOnIce& ice = MATCH_GetOnIce(team);
    for (int slot = 0; slot < 6; ++slot) out->onIce[team][slot] = CUE_CheckedHandle(ice.slots[slot]);
  }
  for (int handle = 0; handle < CUE_HANDLES; ++handle) {
    const Skater* skater = SKATER_Get(handle);
    out->star[handle] = skater && PLAYER_IsStar(skater);
    for (int k = 0; k < 12; ++k) out->byteRating[handle][k] = skater ? PLAYER_GetRating(skater, k) : 0;
    out->rating14[handle] = skater ? PLAYER_GetRating(skater, 14) : 0;
    out->storyState[handle] = CStoryTeller::ObjectStoryState(CStoryTeller::PlayerObject(handle), kPowerPlayStory);
    // The cast gives null for a missing object as well as for one that is not a thinking biped;
    // both end up with animation 0.
    const auto* biped = dynamic_cast<const tThinkingBiped*>(AI_GetObject(handle));
    const CAnimQueueItem* node = biped ? biped->CurrentNode() : nullptr;
    out->animation[handle] = node ? node->userValue : 0;
    const GameSetupPlayer& entry = g_GameSetup.data.teams[handle / GAMESETUP_TEAM_PLAYERS].players[handle % GAMESETUP_TEAM_PLAYERS];
    // The low three bits hold the position code.
    out->positionCode[handle] = static_cast<int32_t>(entry.flags & 7);
    // STAND-IN: the players' attribute blocks do not reach the match yet; their third byte reads 0.
  }
  out->stoppageCause = GAMEFLOW_GetStoppageCause();
  // The comparison is unsigned, so a value of -1 becomes very large and reads as no player, like
  // any other number past the roster.
  out->rulePlayer = RULES_GetLastRulePlayer() < static_cast<uint32_t>(CUE_HANDLES);
  for (int handle = 0; handle < CUE_HANDLES; ++handle) {
    const uint8_t* record = STATS_PlayerRecord(handle);
    out->statByte6[handle] = record ? record[6] : 0;
  }
  out->shootoutAttempt = GAMEFLOW_GetShootoutAttempt();
  out->featuredPlayer = CUE_CheckedHandle(static_cast<int32_t>(GAME_GetFeaturedPlayer()));
  for (int team = 0; team < 2; ++team)
    for (int slot = 0; slot < CUE_SHOOTOUT_SLOTS; ++slot)
      out->shootoutShooters[team][slot] = CUE_CheckedHandle(GAMEFLOW_GetShootoutShooter(team, slot));
  const CAIObject* carrier = AI_GetCarrierObject();
  out->puckCarrier = carrier ? CUE_CheckedHandle(carrier->Handle()) : -1;
  // With a loose puck sideValue keeps its default 0, the same as for team 0, so check puckCarrier
  // to tell the two apart.
  if (out->puckCarrier >= 0) out->sideValue = out->puckCarrier / GAMESETUP_TEAM_PLAYERS;
  if (const tPuck* puck = AI_GetPuck()) {
    out->puckX = puck->Position().x;
    out->puckZ = puck->Position().z;
  }
  readTagListeners(out);
}

}  // namespace

// The bits go through Word, so bytes past the payload's end read as 0 and the byte order is fixed
// as little-endian. Copying them with memcpy avoids the undefined behaviour of a pointer cast.
float CuePayload::Float(int32_t at) const {
  const uint32_t bits = static_cast<uint32_t>(Word(at));
  float value;
  std::memcpy(&value, &bits, sizeof value);
  return value;
}

void AUDIO_ReadLiveMatch(CueMatchView* out) {
  *out = CueMatchView{};
  // Must come before the save ratio further down, which adds up the shots and goals read here.
  for (int team = 0; team < 2; ++team) readTeam(team, &out->teams[team]);
  out->period = g_AD.period;
  out->periodCounter = g_AD.periodCount;
  out->seconds = CLOCK_GetSeconds();
  out->shootout = GAME_IsShootout();
  out->clockStopped = CLOCK_IsStopped();
  out->whistle = GAME_IsWhistleBlown();
  out->gameType = g_GameSetup.data.gameType;
  out->gameMode = g_GameSetup.data.gameMode;
  out->settingsWord = g_GameSetup.data.rulesWord;
  out->colour = g_Settings.sound.colour != 0;
  out->language = WORDAPI_language();
  const CCuePlayer* cues = AUDIO_GetCuePlayer();
  // There is no cue player while the crowd does not run; state 0 then makes CUE_Busy false.
  out->cueState = cues ? cues->State(AUDIO_Ticks()) : 0;
  out->endsFlag = GAME_GetEndsFlag();
  out->faceoffSpotZ = FACEOFF_GetSpotZ();
  out->periodEndOutcome = GAMEFLOW_GetPeriodEndOutcome(0);
  // Despite its name this holds the shots on goal of both teams; goals are subtracted in the
  // ratio. With 50 shots and 5 goals it gives 45 / 50 = 0.9.
  const int32_t saves = out->teams[0].shots + out->teams[1].shots;
  const int32_t goals = out->teams[0].goals + out->teams[1].goals;
  out->saveRatio = saves > 0 ? static_cast<float>(saves - goals) / static_cast<float>(saves) : 0.0f;
  for (int handle = 0; handle < CUE_HANDLES; ++handle) {
    out->playerGoals[handle] = playerGoals(handle);
    const CAIObject* object = AI_GetObject(handle);
    // A handle without an object gets a default position further down, so the kind is what shows
    // that nobody is there.
    out->objectKind[handle] = object ? object->Kind() : AI_KIND_NONE;
    const CFVector3 at = object ? object->Position() : CFVector3{};
    out->positionX[handle] = out->lateralX[handle] = at.x;
    out->positionZ[handle] = at.z;
    // Team 0 attacks the far (negative) end unless the ends are swapped.
    out->lengthZ[handle] = (handle < GAMESETUP_TEAM_PLAYERS) != out->endsFlag ? -at.z : at.z;
    out->user[handle] = object && !AI_IsComputerControlled(object);
  }
  readPlay(out);
  // STAND-IN: the players' shot records are not kept for the cues yet; kind and type read 0.
  out->lastToucher = CUE_CheckedHandle(GAME_GetLastPuckToucher());
  const PenaltyBlock& box = PENALTY_Block();
  // The count is cut to the size of penaltyList, and the cut value is also what penaltyCount
  // reports, so loops over the list stay inside it. Entries beyond the tenth are left out.
  const int assessed = box.assessedCount < CUE_PENALTY_ENTRIES ? box.assessedCount : CUE_PENALTY_ENTRIES;
  for (int i = 0; i < assessed; ++i) {
    const AssessedPenalty& entry = box.assessed[i];
    // Major is tested before double minor, so an entry with both bits counts as 5 minutes; one
    // with neither counts as 2.
    const int32_t minutes = entry.severity & PENALTY_MAJOR ? 5 : entry.severity & PENALTY_DOUBLE_MINOR ? 4 : 2;
    out->penaltyList[i] = {entry.team * GAMESETUP_TEAM_PLAYERS + entry.player, entry.kind, entry.team,
                           entry.severity & 0x1E, minutes};
  }
  out->penaltyCount = assessed;
  const GameDynamicStats& stats = g_GameSetup.stats;
  const int logged = stats.eventLogCount < GAMESETUP_EVENT_LOG_ENTRIES ? stats.eventLogCount : GAMESETUP_EVENT_LOG_ENTRIES;
  // Keeps the newest entries when the log is longer than the view's 64. With 70 logged, first is 6
  // and entries 6 to 69 land in 0 to 63, still newest last, as AUDIO_PenaltyStreak expects.
  const int first = logged > CUE_GOAL_LOG ? logged - CUE_GOAL_LOG : 0;
  for (int i = first; i < logged; ++i)
    out->goalLog[i - first] = {stats.eventLog[i][3], stats.eventLog[i][4], stats.eventLog[i][5]};
  out->goalLogCount = logged - first;
}

const CueMatchView& AUDIO_CueMatch() {
  (reader ? reader : AUDIO_ReadLiveMatch)(&view);
  const PlayCueBookkeeping& play = AUDIO_CueBookkeeping().play;
  // Runs after the reader because the live one resets keptSkaters to 5. Once counts have been kept
  // they also replace whatever an installed reader wrote there.
  if (play.skatersKept)
    for (int team = 0; team < 2; ++team) view.teams[team].keptSkaters = play.keptSkaters[team];
  return view;
}

// An installed reader receives the record as the previous call left it, since only the live reader
// clears it. It has to reset or fill each field its cues depend on.
void AUDIO_SetCueMatchReader(CueMatchReader next) { reader = next; }
