#pragma once
// The neighbouring services that the game clock, the game flow, the stoppages
// and the rink-line rules call: the commentary engine, overlays and in-game
// menus, audio, the render scene, cameras and replays, the director, the
// actors, the player actions (faceoff, penalties, injuries, fights, puck), the
// line changes and the user assignment. Each hook is named after the service
// it reaches; the services that exist are reached through their own calls by
// the default hooks, the others answer as an idle neighbour would. Tests
// install a recording or scripted set.

#include <cstdint>

#include "cmn/ai/world/vector3.h"

class FlowServices {
 public:
  virtual ~FlowServices() = default;

  // Commentary engine (CStoryTeller, CStoryQueue, CStoryReplay).
  virtual void StoryOnWhistle();
  virtual void StoryStartPresentation();
  virtual void StoryOpenSequence();
  // True when the engine is off or its sequence is done.
  virtual bool StoryIsSequenceDone() { return true; }
  virtual void StoryResetPlay();
  virtual void StoryIdle() {}
  virtual void StoryEndIdle() {}
  virtual void StoryPlayQueuedStory() {}
  virtual void StoryQueueClear() {}
  virtual void StoryReplayClear();
  virtual bool StoryIsInStory() { return false; }
  virtual bool StoryIsReplaying() { return false; }
  // The engine is busy with a story or a sequence.
  virtual bool StoryIsActive() { return false; }
  virtual int32_t StoryKey(int team) { return team; }

  // Overlays and in-game menus.
  // COverlayManager::AddEvent, COverlayManager::Reset, BANNER_Penalty and BANNER_Goal.
  virtual void OverlayAddEvent(int code);
  virtual void OverlayReset();
  virtual void OverlayShowPenalty(int index);
  virtual void OverlayShowGoalBanner(int team, int scorer, int assist1, int assist2, int flags, int secondsLeft);
  virtual void MenuShowSideScreen(int /*side*/) {}
  virtual void MenuOpenSideMenu(int side);
  // Closes the side's menu through the in-game menus' messages.
  virtual void MenuCloseSideMenu(int side);
  virtual void MenuPostMode(int mode);
  // CTRL_requestpending: a controller menu request is waiting.
  virtual bool MenuRequestPending() { return false; }
  // A side with controllers whose team changes lines by hand (LineChange 1).
  virtual bool SideIsManual(int side);

  // Audio.
  virtual void AudioSetMasterLevel(int level);
  virtual void AudioPlayResumeCue() {}
  // The commentary's stoppage summary.
  virtual void AudioOnStoppage();
  virtual void AudioOnRestart() {}

  // Render scene.
  virtual void RenderSetPeriodProgress(float /*progress*/, bool /*flag*/) {}
  virtual void RenderResetPeriodProgress() {}
  virtual void RenderClearMarker() {}
  virtual void RenderSetWideScreen(bool /*on*/) {}
  virtual void RenderClearTargets() {}
  // The stoppage exit: indicators, the stoppage value, the six arena effects.
  virtual void RenderEndStoppage() {}

  // Cameras and replays.
  virtual void CameraSetStoppageSpot(const CFVector3& /*spot*/) {}
  virtual void CameraGameplayCoverage() {}
  virtual void CameraStoppageCoverage() {}
  virtual void ReplayDrop() {}
  // The replay system still shows a replay (match over waits for it).
  virtual bool ReplayBusy() { return false; }
  virtual void ReplayRequestEndMode(int /*mode*/) {}
  virtual void ReplayRestart() {}

  // Director.
  virtual void DirectorRefreshSituation();
  virtual void DirectorMarkAnimationReset();
  virtual void DirectorSetRestartValue(int value);
  virtual void DirectorClearGameplayCalled();
  virtual void DirectorResetStoppageObjects();
  virtual void DirectorOnPeriodStart();
  virtual void DirectorUpdateScript() {}
  virtual void DirectorFocusFighters();

  // Actors.
  virtual void ActorResetAllAnimation();
  virtual void ActorPlaceForShootout();
  virtual void ActorPlaceForMatchStart();
  virtual void ActorRestSpareFigure();
  // The stoppage exit's animation resets of the skaters away from the faceoff.
  virtual void ActorResetStoppageAnimation(bool /*clockStopped*/) {}

  // Player actions and team logic.
  // The animation solver's move files (SOLVER_Init).
  virtual void SolverLoadAll();
  virtual void RestartPrepare(int /*cause*/) {}
  virtual void InjuryStartMatch() {}
  virtual void InjuryResetForFaceoff() {}
  // The pending list and the stoppage summary emptied (PENALTY_ResetLists).
  virtual void PenaltyClearPlayList();
  virtual void PenaltyAnnouncePending() {}
  // PENALTY_AssessPending.
  virtual void PenaltyAssessStoppage();
  // Penalties recorded during the last play: the stoppage summary's players.
  virtual int PenaltyPlayCount();
  // PENALTY_OnGoal.
  virtual void PenaltyOnGoal(int team);
  virtual void PuckReadyForPlay();
  virtual void PuckSetRenderFlag(bool /*on*/) {}
  virtual bool FightIsActive();
  // A fight state below 3 becomes 3 (the fight proper begins): true.
  virtual bool FightBeginIfPending();
  virtual void FightSetState(int state);
  virtual void LineupReduceForOvertime() {}
  virtual void CoachUpdateGoaliePull(int team);
  virtual void PracticeOnStoppage();
  virtual void SkaterUpdateHeroMode();
  virtual void SkaterClearAttackingTeam();
  // Live play with the clock stopped (a penalty shot or a shootout attempt):
  // user assignment on, so that a user's controller binds the shooter.
  virtual void SkaterPenaltyShotHelper();
  virtual void ShootoutSetupAttempt(int attempt);
  virtual void LinechgSetupPenaltyShot();
  // LINECHG_SelectLine with 1, then LINECHG_SetLine.
  virtual void LinechgSelectAndSetLine(int team);

  // User assignment.
  virtual void UserassSetAutoUpdate(bool on);
  virtual void UserassRestartSequence();
  // The mean ground position of the user-controlled players, else the puck's.
  virtual CFVector3 UserassControlledCentroid();

  // Network match link.
  // The network match link, when one exists (CNetMatchLink::Tell).
  virtual void NetTellMatchLink(int what);

  // Told of every switch of the game flow, before the new state's enter handler.
  virtual void FlowSwitched(int /*state*/) {}

  // Milliseconds of the game timer: the simulation clock (330 units a step,
  // 9,900 a second) in milliseconds, so every peer times the menus alike.
  virtual uint32_t TimerMilliseconds();
};

// The services in use (the defaults until a set is installed; null restores them).
FlowServices& FLOW_Services();
void FLOW_SetServices(FlowServices* services);
