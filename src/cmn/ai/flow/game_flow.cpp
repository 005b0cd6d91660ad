/*
 * Drives a match as a state machine over g_GameFlow: GAMEFLOW_StartMatch sets the fields up,
 * GAMEFLOW_Update runs the current state's update handler each frame, and GAMEFLOW_SetState runs
 * the exit, enter and first update handlers of a switch. The usual round is pre-faceoff, waiting
 * for players, faceoff setup, live play, stoppage and presentation, with a fight as a side branch
 * into presentation. The stoppage cause, flags, frame count and side-menu fields carry decisions
 * from one state to later ones. Rendering, story, menus and audio are reached through
 * FLOW_Services.
 */
#include "cmn/ai/flow/game_flow.h"

#include <algorithm>
#include <array>

#include "cmn/ai/ai_tuning.h"
#include "cmn/ai/events/game_events.h"
#include "cmn/ai/faceoff/faceoff.h"
#include "cmn/ai/flow/flow_services.h"
#include "cmn/ai/flow/game_clock.h"
#include "cmn/ai/flow/match_rules.h"
#include "cmn/ai/flow/rules.h"
#include "cmn/ai/flow/stoppage.h"
#include "cmn/ai/game_setup.h"
#include "cmn/ai/lines/line_settings.h"
#include "cmn/ai/match_commands.h"
#include "cmn/ai/shootout_board.h"
#include "cmn/ai/skaters/skaters.h"
#include "cmn/ai/state/match_state.h"
#include "cmn/ai/whistle/whistle.h"
#include "cmn/gameinterface/executor_manager.h"
#include "cmn/gameinterface/game_executor.h"
#include "platform/app/ctrl.h"
#include "platform/runtime/game_timer.h"
#include "platform/runtime/print.h"

GameFlowVars g_GameFlow;

namespace {

constexpr int kPenaltyFrames = 90;
constexpr int kPenaltyDelay = 5;
constexpr int kBannerFrame = 10;
constexpr int kInjuryPause = 30;
constexpr int kPaceStart = 150;
constexpr int kPaceStep = 10;
constexpr int kPaceBound = 30;
constexpr int32_t kSideMenu1Timeout = 30000;
constexpr int32_t kSideMenu0Timeout = 50000;
constexpr int32_t kClockWentBack = 80000;
constexpr int kIntermissionMenu = 2;
constexpr int kEndOfMatchMenu = 3;
constexpr int kContinue = 2;
constexpr int kManualLineChange = 1;
constexpr int kPlayers = 40;
constexpr int kTeamPlayers = 20;

// The controller commands' requests.
int32_t replayRequest = 0;
int32_t appliedMenuRequest = 0;
int menuRequests = 0;
bool autoReplayShowing = false;

FlowServices& services() { return FLOW_Services(); }

bool matchOver() { return GAMEFLOW_GetPeriodEndOutcome(0) == GAMEFLOW_MATCH_OVER; }

bool anySideMenuOpen() { return g_GameFlow.sideMenuOpen[0] != 0 || g_GameFlow.sideMenuOpen[1] != 0; }

bool menusShownLocally() {
  // Kinds 1 and 4 show the menus here although networkSession() counts every kind but 0 as
  // networked, so the two tests are not opposites.
  uint8_t kind = g_GameSetup.data.networkSessionKind;
  return kind == 0 || kind == 1 || kind == 4;
}

bool networkSession() { return g_GameSetup.data.networkSessionKind != 0; }

void setUpShootoutSide() {
  GAME_SetShooterSide(GAME_GetShootoutAttempt() % 2);
  services().ShootoutSetupAttempt(GAME_GetShootoutAttempt());
}

void refreshSideScreens() {
  services().MenuShowSideScreen(1);
  services().MenuShowSideScreen(0);
}

// --- enter handlers ---

void enterMatchStart() {
  if (GAME_IsShootout()) setUpShootoutSide();
  services().DirectorRefreshSituation();
}

void enterPreFaceoff() {
  services().OverlayAddEvent(2);
  services().InjuryResetForFaceoff();
  refreshSideScreens();
  services().StoryStartPresentation();
  services().StoryOpenSequence();
}

void enterWaitPlayers() {
  if (networkSession()) services().NetTellMatchLink(2);
}

void enterFaceoffSetup() {
  services().StoryReplayClear();
  if (!GAME_IsShootout() && g_GameFlow.cause == STOP_PERIOD_END) {
    ZYVBC_BroadcastEvent(32, g_AD.period, g_AD.periodCount, -1, -1);
  } else if (g_GameFlow.cause == STOP_MATCH_START) {
    ZYVBC_BroadcastEvent(110, g_AD.period, g_AD.periodCount, -1, -1);
  }
  services().RenderSetWideScreen(true);
  services().DirectorMarkAnimationReset();
  // updateFaceoffSetup holds back its last two steps until this restore is no longer pending.
  MILESTONE_RequestRestore();
  FACEOFF_SetActive();
  services().UserassSetAutoUpdate(true);
  services().DirectorSetRestartValue(0);
  services().RenderClearTargets();
}

void enterLive() {
  services().StoryQueueClear();
  AI_ClearWhistle();
  if (CLOCK_IsStopped()) {
    services().SkaterPenaltyShotHelper();
    services().PuckReadyForPlay();
  }
  if (!GAME_IsShootout()) {
    // The cause is still that of the last stoppage, so play resuming after a goal sends event 24
    // and announces no pending penalties.
    if (g_GameFlow.cause == STOP_GOAL) ZYVBC_BroadcastEvent(24, -1, -1, -1, -1);
    else services().PenaltyAnnouncePending();
  }
  g_PlayGlob.injurySeverity = 0;
  ZYVBC_BroadcastEvent(87, -1, -1, -1, -1);
  g_GameFlow.flags &= ~GAMEFLOW_FLAG_DECIDED;
  services().DirectorClearGameplayCalled();
}

void enterStoppage() {
  g_GameFlow.stoppageTime = g_ZYVTimer.simClock.Now();
  services().DirectorRefreshSituation();
  services().CameraSetStoppageSpot(g_GameFlow.stoppageSpot);
  services().ReplayDrop();
  services().CameraStoppageCoverage();
  if (!services().StoryIsInStory()) ZYVBC_BroadcastEvent(86, g_GameFlow.cause, -1, -1, -1);
  if (g_GameFlow.cause == STOP_PENALTY_SHOT) {
    services().LinechgSetupPenaltyShot();
    // GAMEFLOW_FLAG_DECIDED makes GAMEFLOW_ReplayGate answer false until live play clears it.
    // While the clock stays stopped, updateStoppage also arms no side menus, and the next
    // enterLive takes its penalty-shot branch.
    g_GameFlow.flags |= GAMEFLOW_FLAG_DECIDED;
    CLOCK_SetStopped(true);
  } else if (GAME_IsShootout()) {
    GAME_NextShootoutAttempt();
  }
  if (GAME_GetInjurySeverity() > 1) g_GameFlow.flags |= GAMEFLOW_FLAG_DECIDED;
}

void enterFightWhistle() {
  services().UserassSetAutoUpdate(false);
  services().PuckSetRenderFlag(false);
  refreshSideScreens();
  services().StoryPlayQueuedStory();
}

void enterFight() {
  if (services().FightBeginIfPending()) {
    services().UserassSetAutoUpdate(true);
    services().DirectorFocusFighters();
  }
  services().StoryResetPlay();
}

void enterFightOver() {
  services().StoryReplayClear();
  services().StoryOnWhistle();
  services().PenaltyAssessStoppage();
  GAMEFLOW_LowerPace();
  services().FightSetState(8);
  MILESTONE_RequestSnapshot();
  // The menus are armed before the switch because GAMEFLOW_SetState runs updatePresentation at
  // once, and with no side menu open a finished story sequence would move straight on from the
  // presentation.
  GAMEFLOW_ArmSideMenus();
  GAMEFLOW_SetState(GAMEFLOW_PRESENTATION);
}

void enterMatchOver() {
  if (g_GameSetup.data.gameType == 2) {
    int kind = GAMEFLOW_TeamResultKind11(0);
    if (kind == 5 || kind == 6) ZYVBC_BroadcastEvent(102, -1, -1, -1, -1);
  }
  if (services().ReplayBusy()) {
    services().ReplayRequestEndMode(2);
    return;
  }
  GAMEFLOW_ChooseThreeStars();
  if (menusShownLocally()) services().MenuPostMode(kEndOfMatchMenu);
}

void enterPresentation() {
  g_GameFlow.featuredPlayer = 0;
  services().StoryPlayQueuedStory();
}

// Steps supplied by the caller for GAMEFLOW_RESERVED. The pointer is kept and the structure is not
// copied, so it must outlive its use; null, or a null member, makes that step do nothing.
const GameFlowStateSteps* reservedSteps = nullptr;

void runEnter(int state) {
  switch (state) {
    case GAMEFLOW_MATCH_START: enterMatchStart(); break;
    case GAMEFLOW_PRESENTATION_PRE_FACEOFF: enterPreFaceoff(); break;
    case GAMEFLOW_WAIT_PLAYERS: enterWaitPlayers(); break;
    case GAMEFLOW_FACEOFF_SETUP: enterFaceoffSetup(); break;
    case GAMEFLOW_LIVE: enterLive(); break;
    case GAMEFLOW_STOPPAGE: enterStoppage(); break;
    case GAMEFLOW_FIGHT_WHISTLE: enterFightWhistle(); break;
    case GAMEFLOW_FIGHT: enterFight(); break;
    case GAMEFLOW_FIGHT_OVER: enterFightOver(); break;
    case GAMEFLOW_MATCH_OVER_STATE: enterMatchOver(); break;
    case GAMEFLOW_PRESENTATION: enterPresentation(); break;
    case GAMEFLOW_RESERVED:
      if (reservedSteps && reservedSteps->enter) reservedSteps->enter();
      break;
    default: break;
  }
}

// --- update handlers ---

void updateMatchStart() {
  // When the match is started outside GAMEFLOW_Update, the switch itself runs this at frame 0 and
  // the following GAMEFLOW_Update calls see frames 0, 1 and 2, so the third of them moves on.
  if (g_GameFlow.frames > 1) {
    services().StoryOnWhistle();
    GAMEFLOW_SetState(GAMEFLOW_PRESENTATION);
  }
  services().ActorResetAllAnimation();
}

void updatePreFaceoff() {
  if (services().StoryIsSequenceDone()) GAMEFLOW_SetState(GAMEFLOW_WAIT_PLAYERS);
}

void updateWaitPlayers() {
  if (!networkSession()) {
    // A local match never rests in this state: GAMEFLOW_SetState runs this update at once, so one
    // call goes from pre-faceoff to faceoff setup. A networked match stays until
    // GAMEFLOW_BeginFaceoffSetup is called from elsewhere.
    GAMEFLOW_BeginFaceoffSetup();
    return;
  }
  services().StoryIdle();
  if (!services().MenuRequestPending()) services().OverlayAddEvent(47);
}

void updateFaceoffSetup() {
  if (g_GameFlow.frames == 1) services().CameraGameplayCoverage();
  if (MILESTONE_IsRestorePending()) return;
  services().PenaltyClearPlayList();
  services().UserassRestartSequence();
}

void updateLive() {
  // A request made earlier is only marked due here, and GAMEFLOW_FlushMenuRequest sends it.
  // exitPresentation marks it in the same way.
  if (g_GameFlow.menuRequest != 0) g_GameFlow.menuDue = 1;
}

void updateStoppage() {
  int pause = AI_Tuning.stoppagePause;
  if (g_GameFlow.cause == STOP_PUCK_OUT) {
    g_GameFlow.stoppageSpot = RULES_World().puck.position;
  } else {
    g_GameFlow.stoppageSpot = services().UserassControlledCentroid();
    if (g_GameFlow.cause == STOP_GOAL) pause = AI_Tuning.goalPause;
    else if (g_GameFlow.cause == STOP_SERIOUS_INJURY) pause = kInjuryPause;
  }
  if (g_GameFlow.frames <= pause) return;
  GAMEFLOW_LowerPace();
  // Must be set before the switch: updatePresentation begins a period when it finds the clock at
  // 0:00 without this flag, and it runs inside GAMEFLOW_SetState.
  if (CLOCK_IsZero()) g_GameFlow.flags |= GAMEFLOW_FLAG_ENDED_AT_ZERO;
  if (GAMEFLOW_GetPeriodEndOutcome(0) != GAMEFLOW_MATCH_OVER) MILESTONE_RequestSnapshot();
  if (!CLOCK_IsStopped()) GAMEFLOW_ArmSideMenus();
  GAMEFLOW_SetState(GAMEFLOW_PRESENTATION);
}

void updateFightWhistle() {
  if (services().StoryIsSequenceDone()) GAMEFLOW_SetState(GAMEFLOW_FIGHT);
}

struct StarsRecord {
  int32_t player[3];
  int32_t goalie[3];
};

void broadcastStars() {
  StarsRecord record{};
  for (int i = 0; i < 3; ++i) {
    record.player[i] = g_GameSetup.stats.stars[i];
    // Player handles run from 0 to 39, 20 to a team, and slots 18 and 19 are goalies, so handle 38
    // gives 38 % 20 = 18 and is marked.
    record.goalie[i] = (record.player[i] % 20) >= 18 ? 1 : 0;
  }
  EVENTS_Send(109, &record);
}

void showDuePenalty() {
  // Frames 0 to 4 show nothing, frames 5 to 94 penalty 0, frames 95 to 184 penalty 1. The explicit
  // -1 is needed because integer division rounds toward zero: (4 - 5) / 90 is 0, which would show
  // the first penalty early.
  int due = g_GameFlow.frames < kPenaltyDelay ? -1 : (g_GameFlow.frames - kPenaltyDelay) / kPenaltyFrames;
  if (due == g_GameFlow.penaltyIndex || due == -1) return;
  g_GameFlow.penaltyIndex = due;
  if (due < services().PenaltyPlayCount() && g_GameFlow.cause != STOP_GOAL) {
    services().OverlayShowPenalty(due);
    services().OverlayAddEvent(31);
  }
}

void updatePresentation() {
  // The latch is set at the start of an intermission and freezes this update until
  // GAMEFLOW_ResumeAfterIntermission clears it.
  if (g_GameFlow.intermissionLatch != 0) return;
  bool over = matchOver();
  if (over) {
    services().OverlayReset();
    g_GameFlow.penaltyIndex = services().PenaltyPlayCount();
  } else {
    showDuePenalty();
  }
  if (g_GameFlow.lineChangePlayer == g_GameFlow.featuredPlayer && !over) {
    services().StoryReplayClear();
    g_GameFlow.featuredPlayer = 0;
  }
  if ((g_GameFlow.flags & GAMEFLOW_FLAG_ENDED_AT_ZERO) == 0 && CLOCK_IsZero()) {
    GAMEFLOW_BeginPeriod();
    services().DirectorOnPeriodStart();
  }
  GAMEFLOW_UpdateSideMenus();
  if (GAME_IsShootout() && GAME_GetShootoutAttempt() == 0 && g_GameFlow.frames == kBannerFrame) {
    // bannerCount is zeroed at match start, so the first such presentation is only counted and
    // overlay event 30 begins with the second.
    if (g_GameFlow.bannerCount != 0) services().OverlayAddEvent(30);
    ++g_GameFlow.bannerCount;
  }
  if (!services().StoryIsSequenceDone()) return;
  if (anySideMenuOpen()) {
    services().StoryIdle();
    return;
  }
  services().StoryEndIdle();

  if (over) {
    // A finished match passes here twice: the first time chooses and announces the stars and
    // re-enters presentation, the second finds the flag set and goes to match over. A mode already
    // decided skips the stars.
    bool decided = GAMEFLOW_IsModeDecided1() || GAMEFLOW_IsModeDecided2() || GAMEFLOW_IsModeDecided3();
    if ((g_GameFlow.flags & GAMEFLOW_FLAG_STARS_CHOSEN) == 0 && !decided) {
      GAMEFLOW_ChooseThreeStars();
      // Set before the switch, since GAMEFLOW_SetState runs this function again, and without the
      // flag it could choose stars and switch without end.
      g_GameFlow.flags |= GAMEFLOW_FLAG_STARS_CHOSEN;
      services().StoryResetPlay();
      broadcastStars();
      services().StoryOnWhistle();
      GAMEFLOW_SetState(GAMEFLOW_PRESENTATION);
    } else {
      g_GameFlow.flags |= GAMEFLOW_FLAG_STARS_CHOSEN;
      GAMEFLOW_SetState(GAMEFLOW_MATCH_OVER_STATE);
    }
    return;
  }
  if (g_GameFlow.cause == STOP_PERIOD_END) {
    if (g_GameSetup.data.gameMode == 9) {
      services().ReplayRequestEndMode(2);
      return;
    }
    // intermissionState goes from 0 to 1 when the intermission opens, to 2 on the continue choice,
    // and back to 0 below so that the next period end starts afresh. State 1 with the latch clear
    // means that another choice was made, and the presentation keeps waiting.
    if (g_GameFlow.intermissionState == 0) {
      g_GameFlow.intermissionLatch = 1;
      g_GameFlow.intermissionState = 1;
      if (menusShownLocally()) services().MenuPostMode(kIntermissionMenu);
      return;
    }
    if (g_GameFlow.intermissionState == 1) return;
    g_GameFlow.intermissionState = 0;
  }
  if (anySideMenuOpen()) return;
  if (GAME_IsShootout()) {
    ZYVBC_BroadcastEvent(107, GAME_GetShootoutAttempt(), GAME_GetShooterSide(), -1, -1);
    GAMEFLOW_SetState(GAMEFLOW_PRESENTATION_PRE_FACEOFF);
  } else {
    GAMEFLOW_SetState(matchOver() ? GAMEFLOW_MATCH_OVER_STATE : GAMEFLOW_PRESENTATION_PRE_FACEOFF);
  }
}

void runUpdate(int state) {
  // GAMEFLOW_FIGHT and GAMEFLOW_MATCH_OVER_STATE have no case, so no per-frame step ends them;
  // GAMEFLOW_EndFight is the way out of a fight.
  switch (state) {
    case GAMEFLOW_MATCH_START: updateMatchStart(); break;
    case GAMEFLOW_PRESENTATION_PRE_FACEOFF: updatePreFaceoff(); break;
    case GAMEFLOW_WAIT_PLAYERS: updateWaitPlayers(); break;
    case GAMEFLOW_FACEOFF_SETUP: updateFaceoffSetup(); break;
    case GAMEFLOW_LIVE: updateLive(); break;
    case GAMEFLOW_STOPPAGE: updateStoppage(); break;
    case GAMEFLOW_FIGHT_WHISTLE: updateFightWhistle(); break;
    case GAMEFLOW_FIGHT_OVER: GAMEFLOW_SetState(GAMEFLOW_PRESENTATION); break;
    case GAMEFLOW_PRESENTATION: updatePresentation(); break;
    case GAMEFLOW_RESERVED:
      if (reservedSteps && reservedSteps->update) reservedSteps->update();
      break;
    default: break;
  }
}

// --- exit handlers ---

void exitMatchStart() {
  if (!GAME_IsShootout()) return;
  services().AudioSetMasterLevel(100);
  setUpShootoutSide();
}

void exitPreFaceoff() {
  services().StoryResetPlay();
  ++g_GameFlow.presentations;
  ++g_GameFlow.faceoffs;
  ++g_GameFlow.matchFaceoffs;
}

void exitStoppage() {
  // With -1, showDuePenalty sees penalty 0 as a change and shows it; a leftover 0 would suppress
  // the first one.
  g_GameFlow.penaltyIndex = -1;
  services().RenderEndStoppage();
  services().CoachUpdateGoaliePull(0);
  services().CoachUpdateGoaliePull(1);
  if (matchOver()) services().ActorResetAllAnimation();
  // Period 2 is the one before overtime, so the test matches a stoppage at the very end of
  // regulation under overtime mode 3.
  if (g_AD.period == 2 && CLOCK_IsZero() && RULESWORD_TieBreak() == 3) services().LineupReduceForOvertime();
  services().UserassSetAutoUpdate(false);
  services().ActorResetStoppageAnimation(CLOCK_IsStopped());
  services().PuckSetRenderFlag(false);
}

void exitFightOver() {
  g_GameFlow.penaltyIndex = -1;
  services().CoachUpdateGoaliePull(0);
  services().CoachUpdateGoaliePull(1);
}

void exitPresentation() {
  if (g_GameFlow.menuRequest != 0) g_GameFlow.menuDue = 1;
  services().DirectorResetStoppageObjects();
}

void runExit(int state) {
  switch (state) {
    case GAMEFLOW_MATCH_START: exitMatchStart(); break;
    case GAMEFLOW_PRESENTATION_PRE_FACEOFF: exitPreFaceoff(); break;
    case GAMEFLOW_STOPPAGE: exitStoppage(); break;
    case GAMEFLOW_FIGHT: services().UserassSetAutoUpdate(true); break;
    case GAMEFLOW_FIGHT_OVER: exitFightOver(); break;
    case GAMEFLOW_PRESENTATION: exitPresentation(); break;
    case GAMEFLOW_RESERVED:
      if (reservedSteps && reservedSteps->exit) reservedSteps->exit();
      break;
    default: break;
  }
}

}  // namespace

void GAMEFLOW_SetReservedStateSteps(const GameFlowStateSteps* steps) { reservedSteps = steps; }

// Runs the old state's exit handler while the state field still names it, then stores the new
// state before its enter handler, so that handler may switch again itself. Switching to the
// current state is allowed and runs its exit and enter handlers again, as the stars presentation
// does.
void GAMEFLOW_SetState(int state) {
  if (g_GameFlow.state != GAMEFLOW_NONE) runExit(g_GameFlow.state);
  PRINT_print(PRINT_GENERAL, "GAMEFLOW_SetState - %d to %d\n", g_GameFlow.state, state);
  g_GameFlow.state = state;
  services().FlowSwitched(state);
  if (state != GAMEFLOW_NONE) runEnter(state);
  // Reset after the enter handler, which therefore still sees the old state's count. After a
  // nested switch, such as fight over to presentation, the presentation's update can run twice,
  // once in the inner call and once below, both at frame 0.
  g_GameFlow.frames = 0;
  // An enter handler may have switched again: the update runs for the state now current.
  if (g_GameFlow.state != GAMEFLOW_NONE) runUpdate(g_GameFlow.state);
}

void GAMEFLOW_Update() {
  if (g_GameFlow.state != GAMEFLOW_NONE) runUpdate(g_GameFlow.state);
  // Counted after the update, so a switch made inside it leaves the new state at frame 1 for the
  // next call.
  ++g_GameFlow.frames;
}

int GAMEFLOW_GetState() { return g_GameFlow.state; }

int GAMEFLOW_FramesInState() { return g_GameFlow.frames; }

uint32_t GAMEFLOW_GetFlags() { return g_GameFlow.flags; }

void GAMEFLOW_StartMatch() {
  services().SolverLoadAll();
  CMatchCommands::Reset();
  SHOOTOUT_ClearMarks();
  MILESTONE_ResetRequests();
  g_GameFlow.menuRequest = 0;
  g_GameFlow.menuDue = 0;
  g_AD.pace = kPaceStart;
  g_AD.period = -1;
  g_AD.periodCount = -1;
  services().RestartPrepare(0);
  FACEOFF_SetOpening();
  services().SkaterClearAttackingTeam();
  g_GameFlow.flags &= ~0xFFu;
  // Written directly so that GAMEFLOW_SetState below runs no exit handler for whatever state the
  // last match ended in.
  g_GameFlow.state = GAMEFLOW_NONE;
  g_GameFlow.frames = 0;
  g_GameFlow.sideMenuRequest = 0;
  g_GameFlow.sideMenuOpen[0] = g_GameFlow.sideMenuOpen[1] = 0;
  g_GameFlow.sideMenuStamp = 0;
  g_GameFlow.penaltyIndex = 0;
  g_GameFlow.cause = STOP_MATCH_START;
  g_GameFlow.lineChangePlayer = -1;
  g_GameFlow.lineChangeTeam = -1;
  g_GameFlow.lineChangePending = 0;
  g_GameFlow.intermissionLatch = 0;
  g_GameFlow.intermissionState = 0;
  g_GameFlow.presentations = 0;
  g_GameFlow.faceoffs = 0;
  g_GameFlow.matchFaceoffs = 0;
  g_GameFlow.stoppageTime = 0;
  g_GameFlow.bannerCount = 0;
  g_GameFlow.shootoutStaged = false;
  GAMEFLOW_BeginPeriod();
  ZYVBC_BroadcastEvent(32, g_AD.period, g_AD.periodCount, -1, -1);
  if (g_GameSetup.data.saveKind != GAMESETUP_SAVED_MATCH) MILESTONE_RequestSnapshot();
  services().InjuryStartMatch();
  services().ActorPlaceForMatchStart();
  services().SkaterUpdateHeroMode();
  GAMEFLOW_SetState(GAMEFLOW_MATCH_START);
}

void GAMEFLOW_BeginFaceoffSetup() {
  services().StoryEndIdle();
  services().StoryResetPlay();
  services().StoryReplayClear();
  GAMEFLOW_SetState(GAMEFLOW_FACEOFF_SETUP);
}

void GAMEFLOW_BeginPlay() {
  // Only faceoff setup may lead to live play here; a call in another state is logged and dropped,
  // so a repeated call cannot restart the live state.
  if (g_GameFlow.state != GAMEFLOW_FACEOFF_SETUP) {
    PRINT_print(PRINT_GENERAL, "GAMEFLOW_BeginPlay - ignored in state %d\n", g_GameFlow.state);
    return;
  }
  g_GameFlow.shootoutStaged = false;
  GAMEFLOW_SetState(GAMEFLOW_LIVE);
}

void GAMEFLOW_EndFight() {
  services().OverlayReset();
  // This switch passes through fight over into presentation before it returns, because
  // enterFightOver switches on by itself. The call below then arms the menus a second time and
  // restarts their timeout, unless the cause is a period end.
  GAMEFLOW_SetState(GAMEFLOW_FIGHT_OVER);
  GAMEFLOW_ArmSideMenus();
}

void GAMEFLOW_ResumeAfterIntermission(int choice) {
  if (choice == kContinue) {
    services().RenderResetPeriodProgress();
    services().RenderClearMarker();
    if (!GAME_IsShootout()) {
      services().LinechgSelectAndSetLine(1);
      services().LinechgSelectAndSetLine(0);
    }
    services().StoryResetPlay();
    services().StoryReplayClear();
    ZYVBC_BroadcastEvent(103, services().StoryKey(0), 82, -1, -1);
    services().StoryOnWhistle();
    // State 2 lets updatePresentation pass the period end. While the latch is still set, the
    // update inside GAMEFLOW_SetState returns at once, and the presentation proceeds from the next
    // GAMEFLOW_Update after the latch is cleared below.
    g_GameFlow.intermissionState = 2;
    GAMEFLOW_SetState(GAMEFLOW_PRESENTATION);
  } else if (anySideMenuOpen()) {
    GAMEFLOW_ArmSideMenus();
    services().StoryResetPlay();
    services().StoryReplayClear();
    GAMEFLOW_SetState(GAMEFLOW_PRESENTATION);
  }
  g_GameFlow.intermissionLatch = 0;
  if (g_GameFlow.lineChangePlayer != -1 && g_GameFlow.lineChangePending != 0) {
    int team = g_GameFlow.lineChangeTeam == 1 ? 1 : 0;
    ZYVBC_BroadcastEvent(44, g_GameFlow.goalieInNet[team], -1, -1, -1);
    g_GameFlow.lineChangePending = 0;
  }
  if (g_GameFlow.flags & GAMEFLOW_FLAG_AUDIO_CUE) {
    services().AudioPlayResumeCue();
    g_GameFlow.flags &= ~GAMEFLOW_FLAG_AUDIO_CUE;
  }
  if (g_GameFlow.flags & GAMEFLOW_FLAG_REARM_SIDE_MENUS) {
    GAMEFLOW_ArmSideMenus();
    g_GameFlow.flags &= ~GAMEFLOW_FLAG_REARM_SIDE_MENUS;
  }
}

void GAMEFLOW_Restart() {
  g_GameFlow.sideMenuRequest = 0;
  // Cleared before the switch: in a local match the switch runs straight on to enterFaceoffSetup,
  // which reads the cause.
  g_GameFlow.cause = 0;
  g_GameFlow.frames = 0;
  g_GameFlow.penaltyIndex = 0;
  g_GameFlow.flags &= ~(GAMEFLOW_FLAG_DECIDED | GAMEFLOW_FLAG_ENDED_AT_ZERO);
  g_GameFlow.lineChangePlayer = -1;
  g_GameFlow.lineChangePending = 0;
  g_GameFlow.menuGoalie = 0;
  GAMEFLOW_SetState(GAMEFLOW_WAIT_PLAYERS);
  GAME_ResetState();
  CMatchCommands::Reset();
  services().ReplayRestart();
  ++g_GameFlow.restartCount;
  services().AudioOnRestart();
}

bool GAMEFLOW_IsPlayLive() { return g_GameFlow.state == GAMEFLOW_LIVE && g_AD.whistle == 0; }

void GAMEFLOW_StageShootoutAttempt() {
  g_GameFlow.shootoutStaged = true;
  setUpShootoutSide();
}

bool GAMEFLOW_IsShootoutStaged() { return g_GameFlow.shootoutStaged; }

bool GAMEFLOW_IsState3() { return g_GameFlow.state == GAMEFLOW_FACEOFF_SETUP; }

bool GAMEFLOW_IsOutsidePlay() {
  int s = g_GameFlow.state;
  return s != GAMEFLOW_FACEOFF_SETUP && s != GAMEFLOW_LIVE && s != GAMEFLOW_STOPPAGE;
}

bool GAMEFLOW_IsStoppageState() {
  int s = g_GameFlow.state;
  return s == GAMEFLOW_STOPPAGE || s == GAMEFLOW_FIGHT_WHISTLE || s == GAMEFLOW_FIGHT_OVER;
}

int GAMEFLOW_GetStoppageCause() { return g_GameFlow.cause; }

bool GAMEFLOW_IsSideMenuOpen(int side) { return g_GameFlow.sideMenuOpen[side == 1 ? 1 : 0] != 0; }

void GAMEFLOW_CloseSideMenu(int side) { g_GameFlow.sideMenuOpen[side == 1 ? 1 : 0] = 0; }

int GAMEFLOW_GetPresentationCount() { return g_GameFlow.presentations; }

int GAMEFLOW_GetFaceoffCount() { return g_GameFlow.faceoffs; }

int GAMEFLOW_GetMatchFaceoffCount() { return g_GameFlow.matchFaceoffs; }

GameFlowStoppageRecord GAMEFLOW_GetStoppageRecord() {
  return {g_GameFlow.stoppageTime, g_GameFlow.cause, g_GameFlow.stoppageSpot, GAMEFLOW_GetWhistlePlayer()};
}

void GAMEFLOW_ResetFaceoffCount() { g_GameFlow.faceoffs = 0; }

void GAMEFLOW_ArmSideMenus() {
  if (g_GameFlow.cause == STOP_PERIOD_END) return;
  bool manual0 = services().SideIsManual(0);
  bool manual1 = services().SideIsManual(1);
  // Both sides count as open first, then side 1 is settled: an automatic side 1 gets its line at
  // once and closes. An automatic side 0 against a manual side 1 stays open, so that
  // GAMEFLOW_UpdateSideMenus chooses its line after side 1 is done.
  g_GameFlow.sideMenuOpen[0] = g_GameFlow.sideMenuOpen[1] = 1;
  if (!manual1) {
    services().LinechgSelectAndSetLine(1);
    g_GameFlow.sideMenuOpen[1] = 0;
  }
  if (manual0) services().MenuOpenSideMenu(0);
  if (manual1) services().MenuOpenSideMenu(1);
  if (!manual0 && !manual1) {
    services().LinechgSelectAndSetLine(0);
    g_GameFlow.sideMenuOpen[0] = 1;
  }
  g_GameFlow.sideMenuStamp = services().TimerMilliseconds();
}

void GAMEFLOW_UpdateSideMenus() {
  if (!anySideMenuOpen()) return;
  int32_t elapsed = static_cast<int32_t>(services().TimerMilliseconds() - g_GameFlow.sideMenuStamp);
  // A timer that ran backwards counts as 80000 ms, above both limits, so open menus close instead
  // of waiting on a stamp in the future.
  if (elapsed < 0) elapsed = kClockWentBack;
  if (g_GameFlow.sideMenuOpen[1] && elapsed > kSideMenu1Timeout) {
    g_GameFlow.sideMenuOpen[1] = 0;
    services().MenuShowSideScreen(1);
  }
  // Side 1's timeout is tested first, so at 30001 ms an automatic side 0 can get its line in the
  // same call that closes side 1. Side 0 itself may stay open up to 50000 ms.
  if (!g_GameFlow.sideMenuOpen[1] && g_GameFlow.sideMenuOpen[0] && !services().SideIsManual(0)) {
    services().LinechgSelectAndSetLine(0);
  }
  if (g_GameFlow.sideMenuOpen[0] && elapsed > kSideMenu0Timeout) {
    g_GameFlow.sideMenuOpen[0] = 0;
    services().MenuShowSideScreen(0);
  }
}

void GAMEFLOW_RequestSideMenus() {
  if (g_GameFlow.sideMenuRequest != 2) g_GameFlow.sideMenuRequest = 1;
}

void GAMEFLOW_ClearSideMenuRequest() { g_GameFlow.sideMenuRequest = 0; }

int GAMEFLOW_SideMenuNeedsInput(int side) {
  side = side == 1 ? 1 : 0;
  if (LINES_LineChangeSetting(side) == kManualLineChange) return g_GameFlow.sideMenuOpen[side];
  services().MenuCloseSideMenu(side);
  return 0;
}

void GAMEFLOW_SetLineChangeMessage(int player, int team) {
  g_GameFlow.lineChangePlayer = player;
  g_GameFlow.lineChangeTeam = team;
  g_GameFlow.lineChangePending = 1;
}

void GAMEFLOW_ClearLineChangeMessage() {
  g_GameFlow.lineChangePlayer = -1;
  g_GameFlow.lineChangeTeam = -1;
  g_GameFlow.lineChangePending = 0;
  g_GameFlow.menuGoalie = 0;
}

void GAMEFLOW_SetMenuRequest(int32_t position) { g_GameFlow.menuRequest = position; }

int32_t GAMEFLOW_GetMenuRequest() { return g_GameFlow.menuRequest; }

void GAMEFLOW_FlushMenuRequest() {
  if (g_GameFlow.menuDue == 0) return;
  CTRL_request(g_GameFlow.menuRequest);
  g_GameFlow.menuRequest = 0;
  g_GameFlow.menuDue = 0;
}

void GAMEFLOW_RequestCrowdCue() { g_GameFlow.flags |= GAMEFLOW_FLAG_AUDIO_CUE; }

int GAMEFLOW_GetPlayerTeamToReplay() {
  if (!services().StoryIsActive() && !services().ReplayBusy()) return -1;
  const uint32_t player = RULES_GetLastRulePlayer();
  // The unsigned conversion turns a negative value into a huge number, so one test rejects both
  // ends of the range.
  if (player >= static_cast<uint32_t>(kPlayers)) return -1;
  const int team = static_cast<int>(player) / kTeamPlayers;
  // The answer is the other team: handle 25 gives team 1, and when CTRL_padside(1) is above 0 the
  // result is 0.
  return CTRL_padside(team) > 0 ? 1 - team : -1;
}

void GAMEFLOW_FreeTimers() { g_GameFlow.sideMenuStamp = 0; }

void GAMEFLOW_RaisePace() {
  int s = g_GameFlow.state;
  if (s < GAMEFLOW_FACEOFF_SETUP || s > GAMEFLOW_STOPPAGE) return;
  g_AD.pace = std::min(g_AD.pace + kPaceStep, kPaceBound);
}

void GAMEFLOW_LowerPace() { g_AD.pace = std::max(g_AD.pace - kPaceStep, kPaceBound); }

void GAMEFLOW_ForceFaceoffState() {
  // Sets the state without exit or enter handlers, so no milestone restore is requested and no
  // faceoff event goes out.
  g_GameFlow.state = GAMEFLOW_FACEOFF_SETUP;
  g_GameFlow.frames = 0;
}

void GAMEFLOW_StopForCommand() {
  refreshSideScreens();
  g_GameFlow.sideMenuOpen[0] = g_GameFlow.sideMenuOpen[1] = 0;
  g_GameFlow.flags |= GAMEFLOW_FLAG_DECIDED;
  services().DirectorUpdateScript();
  // A stoppage is left to run out, since updateStoppage switches to presentation by itself after
  // its pause.
  if (g_GameFlow.state != GAMEFLOW_STOPPAGE) GAMEFLOW_SetState(GAMEFLOW_PRESENTATION);
}

bool GAMEFLOW_WasGoalStoppage() { return !services().StoryIsReplaying() && g_GameFlow.cause == STOP_GOAL; }

// The first tick of a full clock takes a second off, 1200 to 1199, so this turns true at once. The
// limited length must be used, or a shortened period would count as started before its first tick.
bool GAMEFLOW_HasPeriodStarted() { return g_AD.secondsLeft != CLOCK_GetPeriodLength(); }

int32_t GAMEFLOW_GetStoryValue() { return g_GameFlow.storyValue; }

void GAMEFLOW_SetStoryValue(int32_t value) { g_GameFlow.storyValue = value; }

void GAMEFLOW_SetGoalieInNet(int team, int player) { g_GameFlow.goalieInNet[team == 1 ? 1 : 0] = player; }

int GAMEFLOW_GetGoalieInNet(int team) { return g_GameFlow.goalieInNet[team == 1 ? 1 : 0]; }

void GAMEFLOW_StopForTeam(int code) {
  if (services().FightIsActive() || matchOver()) return;
  services().StoryResetPlay();
  services().StoryReplayClear();
  if (networkSession()) services().NetTellMatchLink(3);
  ZYVBC_BroadcastEvent(103, services().StoryKey(0), 86, code, -1);
  g_GameFlow.flags |= GAMEFLOW_FLAG_REARM_SIDE_MENUS;
  services().StoryOnWhistle();
  GAMEFLOW_SetState(GAMEFLOW_PRESENTATION);
}

void GAMEFLOW_ChangeGoalie(int player, int value) {
  services().StoryResetPlay();
  services().StoryReplayClear();
  if (networkSession()) services().NetTellMatchLink(4);
  ZYVBC_BroadcastEvent(106, player / 20, player, value, -1);
  services().StoryOnWhistle();
  if (g_GameFlow.state != GAMEFLOW_STOPPAGE) GAMEFLOW_SetState(GAMEFLOW_PRESENTATION);
}

bool GAMEFLOW_ReplayGate() {
  if ((g_GameFlow.flags & GAMEFLOW_FLAG_DECIDED) || services().FightIsActive() || services().StoryIsReplaying()) {
    return false;
  }
  // The gate opens on alternate calls while a request stands: request 1 arms it and becomes 2, the
  // next call with no side menu open sends event 100, disarms it and answers true, and the call
  // after that arms it again.
  if ((g_GameFlow.flags & GAMEFLOW_FLAG_REPLAY_ARMED) && !anySideMenuOpen()) {
    ZYVBC_BroadcastEvent(100, -1, -1, -1, -1);
    g_GameFlow.flags &= ~GAMEFLOW_FLAG_REPLAY_ARMED;
    return true;
  }
  if (g_GameFlow.sideMenuRequest == 1) {
    g_GameFlow.sideMenuRequest = 2;
    g_GameFlow.flags |= GAMEFLOW_FLAG_REPLAY_ARMED;
  } else if (g_GameFlow.sideMenuRequest == 2) {
    g_GameFlow.flags |= GAMEFLOW_FLAG_REPLAY_ARMED;
  }
  return false;
}

// player is the slot within the team, 0 to 19. With no statistics each stat reads 0, so skaters
// score 0 and goalies -1000, and the ranking falls back to handles 0, 1 and 2.
int GAMEFLOW_StarScore(int team, int player) {
  IGameStats* stats = nullptr;
  if (CGameExecutorManager* manager = CGameExecutorManager::Get()) {
    if (IGameExecutor* executor = manager->GetExecutor()) stats = executor->GetStats();
  }
  auto stat = [&](bool goalie, int kind) {
    if (!stats) return 0;
    return goalie ? stats->GetGoalieStat(team, player, kind) : stats->GetSkaterStat(team, player, kind);
  };
  if (player < 18) {
    // With stat 1 at 2, stat 2 at 1 and stat 4 at 3 the first part is 2 * (10 + 2 + 3) = 30,
    // before stats 9, 10 and 8 are added.
    return 2 * (5 * stat(false, 1) + 2 * stat(false, 2) + stat(false, 4)) + 3 * stat(false, 9) + stat(false, 10) +
           stat(false, 8);
  }
  if (stat(true, 0) == 0) return -1000;
  int against = stat(true, 4);
  // Stat 4 at 1, 2 and 3 costs 4, 12 and 30. A goalie with 28 in stat 5 and 2 in stat 4 scores 28
  // - 12 = 16.
  int penalty = against == 0 ? 0 : against == 1 ? 4 : against == 2 ? 12 : 10 * against;
  return stat(true, 5) - penalty;
}

void GAMEFLOW_ChooseThreeStars() {
  std::array<std::pair<int, int>, 40> ranking{};
  for (int handle = 0; handle < 40; ++handle) ranking[handle] = {GAMEFLOW_StarScore(handle / 20, handle % 20), handle};
  // Equal scores keep handle order, so every peer names the same stars; the
  // partial sort works in place, so the stoppage allocates nothing.
  std::partial_sort(ranking.begin(), ranking.begin() + 3, ranking.end(), [](const auto& a, const auto& b) {
    return a.first != b.first ? a.first > b.first : a.second < b.second;
  });
  for (int i = 0; i < 3; ++i) g_GameSetup.stats.stars[i] = static_cast<uint8_t>(ranking[i].second);
}

void GAMEFLOW_SetReplayRequest(int32_t request) { replayRequest = request; }

int32_t GAMEFLOW_GetReplayRequest() { return replayRequest; }

void GAMEFLOW_ApplyMenuRequest(int32_t request) {
  appliedMenuRequest = request;
  ++menuRequests;
  PRINT_print(PRINT_GENERAL, "GAMEFLOW_ApplyMenuRequest - request %d\n", request);
}

int32_t GAMEFLOW_GetAppliedMenuRequest() { return appliedMenuRequest; }

int GAMEFLOW_MenuRequestsApplied() { return menuRequests; }

bool GAMEFLOW_IsAutoReplayShowing() { return autoReplayShowing; }

void GAMEFLOW_SetAutoReplayShowing(bool showing) { autoReplayShowing = showing; }

void GAMEFLOW_Reset() {
  replayRequest = 0;
  appliedMenuRequest = 0;
  menuRequests = 0;
  autoReplayShowing = false;
  // Replacing the whole structure drops the current state without its exit handler; reserved steps
  // registered earlier stay in place.
  g_GameFlow = GameFlowVars{};
}
