/*
 * Connects the game flow to its neighbours: the default hooks forward to the commentary, overlay,
 * menu, penalty, fight, director, actor and line-change code. Callers fetch the set in use through
 * FLOW_Services and call its virtual hooks, so an installed set can replace some of them and
 * inherit the rest. The only state kept here is the default set and the pointer to an installed
 * one. Most hooks pass their arguments straight on; a few add a null check, a choice or a unit
 * conversion.
 */
#include "cmn/ai/flow/flow_services.h"

#include "audio/cues/situation_cues.h"
#include "audio/game_audio.h"
#include "cmn/ai/solver/solver_data.h"
#include "cmn/ai/actors/actor.h"
#include "cmn/ai/director/director_init.h"
#include "cmn/ai/director/director_services.h"
#include "cmn/ai/fights/fight.h"
#include "cmn/ai/flow/game_flow.h"
#include "cmn/ai/lines/line_change.h"
#include "cmn/ai/penalties/penalty_box.h"
#include "cmn/ai/penalties/penalty_pending.h"
#include "cmn/ai/lines/line_settings.h"
#include "cmn/ai/match_teams.h"
#include "cmn/ai/offence/offensive_coach.h"
#include "cmn/ai/practice/practice.h"
#include "cmn/ai/puck/puck_possession.h"
#include "cmn/ai/skaters/skaters.h"
#include "cmn/ai/userassign/user_assign.h"
#include "cmn/feng_support/ingame_menus.h"
#include "cmn/feng_support/overlay_banner.h"
#include "cmn/feng_support/overlay_manager.h"
#include "cmn/storyteller2/story_teller.h"
#include "net/play/comm.h"
#include "platform/app/ctrl.h"
#include "platform/runtime/game_timer.h"

namespace {
constexpr int64_t kMillisecondsPerSecond = 1000;
constexpr int kManualLineChange = 1;

FlowServices defaults;
// Null means that the defaults answer. The pointer does not own its set.
FlowServices* installed = nullptr;
}  // namespace

// Without an overlay manager the event is dropped, not kept for later.
void FlowServices::OverlayAddEvent(int code) {
  if (COverlayManager* overlays = COverlayManager::Instance()) overlays->AddEvent(code);
}

void FlowServices::OverlayReset() {
  if (COverlayManager* overlays = COverlayManager::Instance()) overlays->Reset();
}

void FlowServices::OverlayShowPenalty(int index) { BANNER_Penalty(index); }

void FlowServices::OverlayShowGoalBanner(int team, int scorer, int assist1, int assist2, int flags, int secondsLeft) {
  BANNER_Goal(team, scorer, assist1, assist2, flags, secondsLeft);
}

void FlowServices::CoachUpdateGoaliePull(int team) { OFFCOACH_UpdateGoalie(&MATCH_GetCoach(team)); }

void FlowServices::StoryOnWhistle() { CStoryTeller::OnWhistle(); }

void FlowServices::StoryStartPresentation() { CStoryTeller::StartPresentation(); }

void FlowServices::StoryOpenSequence() { CStoryTeller::OpenSequence(); }

void FlowServices::StoryResetPlay() { CStoryTeller::ResetPlay(); }

void FlowServices::PenaltyClearPlayList() { PENALTY_ResetLists(); }

void FlowServices::PenaltyAssessStoppage() { PENALTY_AssessPending(); }

// Reads the live count, so take it before PenaltyClearPlayList empties the summary.
int FlowServices::PenaltyPlayCount() { return PENALTY_Block().summaryCount; }

void FlowServices::PenaltyOnGoal(int team) { PENALTY_OnGoal(team); }

void FlowServices::PuckReadyForPlay() { PUCK_ReadyForPlay(); }

void FlowServices::StoryReplayClear() { CStoryReplay::Clear(); }

void FlowServices::MenuOpenSideMenu(int side) { GMOpenSideMenu(side); }

// Side 1 closes menu 1; every other value, not just 0, closes menu 0.
void FlowServices::MenuCloseSideMenu(int side) {
  if (side == 1) GMCloseSideMenu1(0);
  else GMCloseSideMenu0(0);
}

void FlowServices::MenuPostMode(int mode) { GMPostMenuMode(mode); }

// Both conditions must hold: a side without controllers is not manual, whatever its line-change
// setting, and the setting is then not even read.
bool FlowServices::SideIsManual(int side) {
  return CTRL_padside(side) > 0 && LINES_LineChangeSetting(side) == kManualLineChange;
}

void FlowServices::AudioSetMasterLevel(int level) { AUDIO_SetMasterLevel(level); }
void FlowServices::AudioOnStoppage() { AUDIO_OnStoppage(); }

void FlowServices::DirectorRefreshSituation() { DIR_RefreshSituation(); }

void FlowServices::SolverLoadAll() { SOLVER_Init(); }

void FlowServices::DirectorMarkAnimationReset() { DIR_MarkAnimationReset(); }

void FlowServices::DirectorSetRestartValue(int value) { DIR_SetRestartValue(value); }

void FlowServices::DirectorClearGameplayCalled() { DIR_ClearGameplayCalled(); }

void FlowServices::DirectorResetStoppageObjects() { DIR_ResetStoppageObjects(); }

void FlowServices::DirectorOnPeriodStart() { DIR_OnPeriodStart(); }

void FlowServices::DirectorFocusFighters() { DIR_FocusFighters(); }

bool FlowServices::FightIsActive() { return FIGHT_IsActive(); }

// Changes the state as well as reporting it, so it is no mere query: with the fight in state 2 the
// first call moves it to 3 and returns true, and a second call returns false.
bool FlowServices::FightBeginIfPending() { return FIGHT_BeginBout(); }

void FlowServices::FightSetState(int state) { FIGHT_SetState(state); }

// The selection is an argument of LINECHG_SetLine and so is finished before the line is set; the
// team's side menu is closed last.
void FlowServices::LinechgSelectAndSetLine(int team) {
  LINECHG_SetLine(team, LINECHG_SelectLine(team), 0);
  GAMEFLOW_CloseSideMenu(team);
}

void FlowServices::ActorResetAllAnimation() { ACTOR_ResetAllAnimation(); }

void FlowServices::ActorPlaceForShootout() { ACTOR_PlaceForShootout(); }

void FlowServices::ActorPlaceForMatchStart() { ACTOR_PlaceForMatchStart(); }

void FlowServices::ActorRestSpareFigure() { ACTOR_RestSpareFigure(); }

void FlowServices::UserassSetAutoUpdate(bool on) { USERASS_SetAutoUpdate(on); }

// Goes through the virtual hook and not straight to USERASS_SetAutoUpdate, so a set that overrides
// UserassSetAutoUpdate sees this call too.
void FlowServices::SkaterPenaltyShotHelper() { UserassSetAutoUpdate(true); }

void FlowServices::UserassRestartSequence() { USERASS_RestartSequence(); }

// The array starts without values, so the result rests on the call filling all three elements.
CFVector3 FlowServices::UserassControlledCentroid() {
  float point[3];
  USERASS_ControlledCentroid(point);
  return {point[0], point[1], point[2]};
}

void FlowServices::PracticeOnStoppage() { PRACTICE_OnStoppage(); }

void FlowServices::SkaterUpdateHeroMode() { SKATER_UpdateHeroMode(); }

void FlowServices::SkaterClearAttackingTeam() { SKATER_ClearAttackingTeam(); }

void FlowServices::ShootoutSetupAttempt(int attempt) { GAMEFLOW_SetupShootoutAttempt(attempt); }

void FlowServices::LinechgSetupPenaltyShot() { LINECHG_SetupPenaltyShot(); }

// Widening to 64 bits comes before the multiplication, since the product would pass the signed
// 32-bit range after 2,147,483 units, about 217 seconds at 9,900 a second. The division truncates:
// one step of 330 units gives 33 ms and three steps give 100, so convert the total and do not add
// up converted steps.
uint32_t FlowServices::TimerMilliseconds() {
  return static_cast<uint32_t>(int64_t{g_ZYVTimer.simClock.Now()} * kMillisecondsPerSecond / CGameTimer::kUnitsPerSecond);
}

// Both the comm object and its match link may be absent, and in either case the message is dropped
// without a sign to the caller.
void FlowServices::NetTellMatchLink(int what) {
  CZYVComm* comm = CZYVComm::Instance();
  if (CNetMatchLink* link = comm ? comm->MatchLink() : nullptr) link->Tell(what);
}

// The choice is made at each call, so a reference kept from before FLOW_SetServices still points
// to the earlier set.
FlowServices& FLOW_Services() { return installed ? *installed : defaults; }

// The caller keeps ownership: the set must outlive its use here, and null must be passed before it
// is destroyed.
void FLOW_SetServices(FlowServices* services) { installed = services; }
