#pragma once
// The game flow: the one state machine that sequences a match, from the
// opening presentation through faceoff set-up, live play, whistles, fights,
// intermissions, overtime and the shootout to the end of the match. It runs
// once per AI frame; gameplay code drives it through a few entry points and
// reads its state through small queries.
//
// States: 0 match start, 1 pre-faceoff presentation, 2 wait for players,
// 3 faceoff set-up, 4 live play, 5 stoppage, 6 fight whistle, 7 fight,
// 8 fight over, 9 match over (final), 10 presentation, 11 reserved: no
// transition of the flow enters it; it runs the steps the cameras register
// for it (the director's scripts played one after another).

#include <cstdint>

#include "cmn/ai/world/vector3.h"

enum GameFlowOutcome { GAMEFLOW_MATCH_OVER = 0, GAMEFLOW_PLAY_ON = 1, GAMEFLOW_SHOOTOUT = 2 };

enum GameFlowState {
  GAMEFLOW_NONE = -1,
  GAMEFLOW_MATCH_START = 0,
  GAMEFLOW_PRESENTATION_PRE_FACEOFF = 1,
  GAMEFLOW_WAIT_PLAYERS = 2,
  GAMEFLOW_FACEOFF_SETUP = 3,
  GAMEFLOW_LIVE = 4,
  GAMEFLOW_STOPPAGE = 5,
  GAMEFLOW_FIGHT_WHISTLE = 6,
  GAMEFLOW_FIGHT = 7,
  GAMEFLOW_FIGHT_OVER = 8,
  GAMEFLOW_MATCH_OVER_STATE = 9,
  GAMEFLOW_PRESENTATION = 10,
  GAMEFLOW_RESERVED = 11,
};

// Flow flags.
constexpr uint32_t GAMEFLOW_FLAG_DECIDED = 1u << 0;
constexpr uint32_t GAMEFLOW_FLAG_ENDED_AT_ZERO = 1u << 1;
constexpr uint32_t GAMEFLOW_FLAG_LINE_STOP = 1u << 2;
constexpr uint32_t GAMEFLOW_FLAG_AUDIO_CUE = 1u << 3;
constexpr uint32_t GAMEFLOW_FLAG_STARS_CHOSEN = 1u << 4;
constexpr uint32_t GAMEFLOW_FLAG_PENALTY_SHOT = 1u << 5;
constexpr uint32_t GAMEFLOW_FLAG_REARM_SIDE_MENUS = 1u << 6;
constexpr uint32_t GAMEFLOW_FLAG_REPLAY_ARMED = 1u << 7;

// The game-flow variables of the match.
struct GameFlowVars {
  int32_t state = GAMEFLOW_NONE;
  int32_t frames = 0;
  int32_t cause = 2;
  uint32_t flags = 0;
  int32_t sideMenuRequest = 0;  // 0 none, 1 requested, 2 shown
  uint8_t sideMenuOpen[2] = {};
  uint32_t sideMenuStamp = 0;
  int32_t penaltyIndex = -1;
  int32_t lineChangePlayer = -1;
  int32_t lineChangeTeam = -1;
  uint8_t lineChangePending = 0;
  int32_t featuredPlayer = 0;
  int32_t menuGoalie = 0;
  int32_t bannerCount = 0;
  int32_t intermissionLatch = 0;
  int32_t intermissionState = 0;  // 0 none, 1 menu up, 2 answered continue
  int32_t presentations = 0;
  int32_t faceoffs = 0;       // this period's
  int32_t matchFaceoffs = 0;  // the match's
  CFVector3 stoppageSpot{};
  int32_t stoppageTime = 0;  // the simulation clock when the stoppage began
  int32_t menuRequest = 0;
  uint8_t menuDue = 0;
  int32_t storyValue = 0;
  int32_t goalieInNet[2] = {-1, -1};
  int32_t restartCount = 0;
  bool shootoutStaged = false;
};

extern GameFlowVars g_GameFlow;

void GAMEFLOW_StartMatch();
// The match world's name for the match start: the solver's tables and the
// shootout marks (the board's 14 bytes) are among what it resets.
inline void GAMEFLOW_StartGame() { GAMEFLOW_StartMatch(); }
void GAMEFLOW_Update();
void GAMEFLOW_SetState(int state);
// The enter, update and exit steps of state 11 (null: the state does nothing).
struct GameFlowStateSteps {
  void (*enter)();
  bool (*update)();
  void (*exit)();
};
void GAMEFLOW_SetReservedStateSteps(const GameFlowStateSteps* steps);
int GAMEFLOW_GetState();
int GAMEFLOW_FramesInState();
uint32_t GAMEFLOW_GetFlags();
void GAMEFLOW_BeginFaceoffSetup();
void GAMEFLOW_BeginPlay();
void GAMEFLOW_EndFight();
void GAMEFLOW_ResumeAfterIntermission(int choice);
void GAMEFLOW_Restart();
// True in live play (state 4) with the whistle not blown.
bool GAMEFLOW_IsPlayLive();

// The shootout attempt is being staged (set at a restore, ended by the drop).
void GAMEFLOW_StageShootoutAttempt();
bool GAMEFLOW_IsShootoutStaged();

// Queries.
bool GAMEFLOW_IsState3();
bool GAMEFLOW_IsOutsidePlay();
bool GAMEFLOW_IsStoppageState();
int GAMEFLOW_GetStoppageCause();
// The current stoppage as the presentations read it: when it began (the
// simulation clock), its cause, the spot the cameras look at and the player
// of the whistle (-1 none).
struct GameFlowStoppageRecord {
  int32_t time;
  int32_t cause;
  CFVector3 spot;
  int32_t player;
};
GameFlowStoppageRecord GAMEFLOW_GetStoppageRecord();
bool GAMEFLOW_IsSideMenuOpen(int side);
void GAMEFLOW_CloseSideMenu(int side);
int GAMEFLOW_GetPresentationCount();
// Faceoffs of the current period, cleared at the period's end.
int GAMEFLOW_GetFaceoffCount();
inline int GAMEFLOW_GetPeriodFaceoffCount() { return GAMEFLOW_GetFaceoffCount(); }
// Faceoffs of the match so far.
int GAMEFLOW_GetMatchFaceoffCount();
void GAMEFLOW_ResetFaceoffCount();

// Side menus.
void GAMEFLOW_ArmSideMenus();
void GAMEFLOW_UpdateSideMenus();
void GAMEFLOW_RequestSideMenus();
void GAMEFLOW_ClearSideMenuRequest();
// The side's open byte when its team changes lines on the controller
// (LineChange 1); otherwise the side's menu is closed through the in-game
// menus and the answer is 0.
int GAMEFLOW_SideMenuNeedsInput(int side);

// Small operations.
void GAMEFLOW_SetLineChangeMessage(int player, int team);
void GAMEFLOW_ClearLineChangeMessage();
void GAMEFLOW_SetMenuRequest(int32_t position);
int32_t GAMEFLOW_GetMenuRequest();
// Hands a due menu request to the controller commands; the director runs it
// every simulation step (DIR_UpdateTacticians).
void GAMEFLOW_FlushMenuRequest();
// The match world's name for the same.
inline void GAMEFLOW_ForwardMenuRequest() { GAMEFLOW_FlushMenuRequest(); }
// Flag bit 3: the audio cue the intermission answer starts.
void GAMEFLOW_RequestCrowdCue();
// The stat cue's deferral raises the same flag: the flow's next step posts its cue.
inline void GAMEFLOW_DeferStatCue() { GAMEFLOW_RequestCrowdCue(); }
// While the commentary engine or the replay manager is busy and the player
// of the last goal (AD offset 0) is of a team with a user controller: the
// other team (whose replay to show); else -1.
int GAMEFLOW_GetPlayerTeamToReplay();
// The match end's release of the flow's timers: the side-menu timer is a
// time stamp of the simulation clock, so only the stamp is cleared.
void GAMEFLOW_FreeTimers();
void GAMEFLOW_RaisePace();
void GAMEFLOW_LowerPace();
void GAMEFLOW_ForceFaceoffState();
void GAMEFLOW_StopForCommand();
bool GAMEFLOW_WasGoalStoppage();
bool GAMEFLOW_HasPeriodStarted();
int32_t GAMEFLOW_GetStoryValue();
void GAMEFLOW_SetStoryValue(int32_t value);
void GAMEFLOW_SetGoalieInNet(int team, int player);
int GAMEFLOW_GetGoalieInNet(int team);
void GAMEFLOW_StopForTeam(int code);
void GAMEFLOW_ChangeGoalie(int player, int value);
bool GAMEFLOW_ReplayGate();
// Ranks the 40 players and stores the three stars in the running statistics.
void GAMEFLOW_ChooseThreeStars();
// The score a player of the team (0 to 19) gets in the three stars' ranking.
int GAMEFLOW_StarScore(int team, int player);

// The controller commands' side of the flow: the replay request word, the
// in-game menu requests they carry out, the auto-replay flag.
void GAMEFLOW_SetReplayRequest(int32_t request);
int32_t GAMEFLOW_GetReplayRequest();
// Carries out an in-game menu request.
void GAMEFLOW_ApplyMenuRequest(int32_t request);
// The last menu request carried out, and how many were.
int32_t GAMEFLOW_GetAppliedMenuRequest();
int GAMEFLOW_MenuRequestsApplied();
bool GAMEFLOW_IsAutoReplayShowing();
void GAMEFLOW_SetAutoReplayShowing(bool showing);
// Forgets the controller commands' requests (match start).
void GAMEFLOW_Reset();

// 0 match over, 1 play on (or next period), 2 go to (or stay in) the
// shootout; extra is added to the shootout attempt number.
int GAMEFLOW_GetPeriodEndOutcome(int extra);
// The result kind 11 of team 0 or 1 in the executor's results (0 without one).
int GAMEFLOW_TeamResultKind11(int team);
