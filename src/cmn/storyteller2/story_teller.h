#pragma once
// The story engine of the match: small state machines (the stories of
// "stories.st2") attached to the match's actors (the game, each team, every
// dressed skater, each team's goalie in net) follow the match through the
// game events, colour the commentary with their immediate actions and rank
// the highlights that the stoppages replay.
//
// The engine is one object, made at the match set-up and freed at the match
// end; while it does not exist or is off (a highlight file plays back) every
// entry point returns at once and queries answer -1. It reaches the match
// through StoryMatch, whose defaults bind the match's own services and which
// tests replace.

#include <cstdint>

#include "cmn/storyteller2/story_interp.h"

struct GameEvent;

// The opening presentations of the second request slot (-1 none).
constexpr int32_t STORY_NO_SCRIPT = -1;
constexpr int32_t STORY_MATCH_OPENING_SCRIPT = 9;
constexpr int32_t STORY_PERIOD_OPENING_SCRIPT = 10;
// Game event of the match opening's start at the easiest level (no arguments).
constexpr int32_t STORY_MATCH_OPENING_EVENT = 15;

// The teams' players as the engine registers them: 18 skater slots, then the goalies.
constexpr int32_t STORY_SKATER_SLOTS = 18;
constexpr int32_t STORY_TEAM_PLAYERS = 20;
constexpr int32_t STORY_PLAYERS = 40;
// The game, two teams, 36 skaters and two goalies.
constexpr int32_t STORY_MATCH_OBJECTS = 41;

// Milestone statistics and the result of STORY_MilestoneDistance.
enum StoryStat { STORY_STAT_GOALS = 0, STORY_STAT_ASSISTS = 1, STORY_STAT_POINTS = 2 };
struct StoryMilestone {
  int32_t stat = 0;
  int32_t row = -1;  // the milestone row, -1 when none is ahead
  int32_t distance = 0;
  int32_t player = -1;
};
constexpr int32_t STORY_MILESTONE_ROWS = 20;

// What the engine asks of the match. The defaults bind the match's own
// services; tests install a recording or scripted set.
class StoryMatch {
 public:
  virtual ~StoryMatch() = default;
  // The start kind of the match set-up: a fresh match, a restored saved match, a highlight file.
  virtual bool IsHighlightPlayback();
  virtual bool IsSavedMatch();
  // The story file's image, null when it cannot be read; released after reading.
  virtual uint8_t* LoadStoryFile(int32_t* size);
  virtual void ReleaseStoryFile(uint8_t* image);
  // Names from the match set-up (the team's name; a player's first and last name).
  virtual void TeamName(int team, char* out, int bytes);
  virtual void PlayerName(int player, char* out, int bytes);
  // A roster slot holds a dressed player.
  virtual bool IsDressed(int player);
  // The goalie in the team's net (a player handle), -1 when the net is empty.
  virtual int32_t GoalieInNet(int team);
  // A player's rating of the second set (0 to 100), his player object's two status tests.
  virtual int32_t SecondRating(int player, int index);
  virtual bool StatusTest(int player, int test);
  // The team has a user's controller assigned.
  virtual bool IsUserTeam(int team);
  // The simulation clock (the first clock of the game timer).
  virtual int32_t Now();
  // The replay recorder's pinned spans.
  virtual int32_t Pin(int32_t start, int32_t end, StoryPinRelease release, int32_t slot, int32_t size);
  virtual bool Unpin(int32_t handle);
  // The gameplay generator, AI_Random(n); the match's seed, which seeds the engine's own.
  virtual int32_t Random(int32_t n);
  virtual uint32_t MatchSeed();
  virtual bool GoalieInAnimSets(int player);
  virtual bool IsClockStopped();
  virtual bool IsPlayerBusy(int player);
  // The player's current animation id, -1 when none.
  virtual int32_t CurrentAnimation(int player);
  virtual void SetHitPlayer(int32_t player);
  virtual void SetFeaturedPlayer(int32_t player);
  virtual int PeriodEndOutcome();
  virtual int32_t TeamGoals(int team);
  // A goalie's goals against and shots against in this match.
  virtual int32_t GoalsAgainst(int player);
  virtual int32_t ShotsAgainst(int player);
  // This match's goals and assists of a player.
  virtual int32_t MatchGoals(int player);
  virtual int32_t MatchAssists(int player);
  // A player's league totals of goals (stat 0) or assists (1): the current year's and the career's.
  virtual int32_t LeagueTotal(int player, int stat, bool career);
  virtual int GameType();
  virtual int GameModeByte();
  virtual int Period();
  virtual int ClockSeconds();
  virtual void Broadcast(int32_t kind, int32_t a, int32_t b, int32_t c, int32_t d);
  // Every key the engine sends (its print channel shows it too); nothing by default.
  virtual void OnKey(int32_t object, int32_t key, const StoryEventData& data);
  // An immediate action of a story, handed to the game audio.
  virtual void OnStoryAction(int32_t object, int32_t story, int32_t state, int32_t action, const StoryEventData& data);
};

// The engine's services: null puts the defaults back.
void STORY_SetMatch(StoryMatch* match);
StoryMatch& STORY_Match();

class CStoryReplay {
 public:
  // Starts the story replay (running, both flags set).
  static void Begin();
  // Ends the story replay: not running, both flags clear.
  static void Stop();
  // Clears the two flags; a running replay keeps running.
  static void Clear();
  static bool IsRunning();
  static bool HasFlags();
  // Takes the highlight picked at a whistle (null: none).
  static void Prepare(const StoryHighlight* highlight);
  // The highlight last prepared: its subject, -1 when none.
  static int32_t PreparedSubject();
  // Starts the script of request slot 1 and empties the slot: the match
  // opening broadcasts game event 15 unless the difficulty level is above 0.
  static void StartSlot(int slot);
  // The script a request slot (0 or 1) holds, STORY_NO_SCRIPT when none.
  static int32_t SlotScript(int slot);
};

class CStoryTeller {
 public:
  // Makes the engine at the match set-up and loads it; a fresh match then
  // tells the game its start (key 75 through game event 103), a restored
  // saved match restarts its stories instead.
  static void Init();
  static void Load();
  static void Restore();
  static void Shutdown();
  static bool IsOn();
  static void RegisterObjects();
  // The best player of a team's 18 skater slots, -1 when nobody qualifies.
  static int32_t PickBestPlayer(int team);
  static int32_t GetPlayerObject(int team);
  static int32_t GetSubjectTeam(int32_t subject);
  static int32_t GetSubjectPlayer(int32_t subject);
  // The story object of a player handle, of a team, of the game; -1 when none.
  static int32_t PlayerObject(int32_t player);
  static int32_t TeamObject(int team);
  static int32_t GameObject();
  // The state id of a registered object's story (its index in the story file), -1 when not running.
  static int32_t ObjectStoryState(int32_t object, int32_t story);
  static void PostKey(int32_t object, int32_t key, const StoryEventData* data);
  // Each stoppage: the highlight to present.
  static void OnWhistle();
  // A new play: stack A emptied, the current highlight taken from stack B,
  // every pin released, the per-play flags cleared.
  static void ResetPlay();
  // The milestone stories of a player; extra counts are added to the totals.
  static void CheckMilestones(int32_t player, int32_t extraGoals, int32_t extraAssists, int32_t extraPoints);
  // The handler of the story's game events.
  static void OnGameEvent(const GameEvent& event);
  // The saved match's 602-byte story block (zeros while off).
  static void Snapshot(uint8_t out[ST2_SNAPSHOT_BYTES]);
  // The engine's parts, null while it does not exist.
  static StoryInterpreter* Interpreter();
  static const StoryHighlight* CurrentHighlight();
  static int32_t CurrentStack();
  static int32_t PlayKind();
  static int32_t LateFlag();
  static int32_t BestPlayer(int team);
  // The last payloads of game events 22 and 49 (zeros before the first).
  static const uint8_t* LastGoalPayload();
  static const uint8_t* LastPenaltyPayload();
  // A presentation of the story is running.
  static void StartPlay();
  static bool IsPlaying();
  // The pre-faceoff presentation (game-flow state 1): chooses the period
  // presentation of request slot 1 (RequestPeriodPresentation) ...
  static void StartPresentation();
  static void RequestPeriodPresentation();
  // ... and opens the sequence, which starts that slot (PlaySecondSlot).
  static void OpenSequence();
  static void PlaySecondSlot();
};

// The payload bytes the engine copies from a game event of the kind: its own
// length, cut to what the kind's sender holds; 0 for a kind it does not hear.
int32_t STORY_EventPayloadLength(int32_t kind);
// Immediate actions of the stories, to the game audio.
void STORY_OnAction(int32_t story, int32_t state, int32_t object, int32_t action, const StoryEventData& data);
// game event 103 (object id, key) to the player's object, else the team's, else the game's.
void STORY_BroadcastObjectEvent(int32_t player, int32_t team, int32_t key);
// Every frame of live play: the third period's 420-second mark sends game event 105.
void STORY_CheckLateGame();
// Distance of a player's total to the nearest milestone of the stat ahead of it.
int32_t STORY_MilestoneDistance(int32_t player, int32_t stat, StoryMilestone* result, int32_t extra);
