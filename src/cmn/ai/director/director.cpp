// The director's frame: each pass runs the simulation steps the input pacing
// hands out, each step the world update (the AI frame in its fixed order)
// then the presentation update. Until the hockey scene draws, a presented
// pass prepares the figures and ends; the platform's frame presents the
// cleared back buffer. The intermission menu has no page yet: the frame
// answers it with continue at once. The match ends when the game flow reaches
// its match-over state, or at the latest after GELVARO_MATCH_FRAMES frames
// (default 216000, 90 minutes), a safety limit counted from the match set-up.
#include "cmn/ai/helmets/helmets.h"
#include "cmn/ai/director/director.h"

#include <cmath>
#include <cstdlib>

#include "anim/player/player_part.h"
#include "audio/audio_mix.h"
#include "audio/sndevt_host/sndevt_host.h"
#include "camera/camera_manager.h"
#include "camera/camera_path.h"
#include "anim/skeleton/player_skeleton.h"
#include "cmn/ai/actions/collisions.h"
#include "cmn/ai/actions/momentum.h"
#include "cmn/ai/shots/shot_machine.h"
#include "cmn/ai/shots/shooting.h"
#include "cmn/ai/solver/solver.h"
#include "cmn/ai/locomotion/locomotion.h"
#include "cmn/ai/coach.h"
#include "cmn/ai/match_teams.h"
#include "cmn/ai/ai_tuning.h"
#include "cmn/ai/actions/user_controls.h"
#include "cmn/ai/usercontrols/user_controls.h"
#include "cmn/ai/actors/actor.h"
#include "cmn/ai/bench/bench.h"
#include "cmn/ai/ai_objects.h"
#include "cmn/ai/director/director_pacing.h"
#include "cmn/ai/director/director_services.h"
#include "cmn/ai/director/director_state.h"
#include "cmn/ai/director/director_steps.h"
#include "cmn/ai/director/scene_culling.h"
#include "cmn/ai/events/game_events.h"
#include "cmn/ai/fights/fight.h"
#include "cmn/ai/flow/flow_services.h"
#include "cmn/ai/flow/game_clock.h"
#include "cmn/ai/flow/game_flow.h"
#include "cmn/ai/flow/rules.h"
#include "cmn/ai/world/world_feed.h"
#include "net/play/comm.h"
#include "net/play/sync/frame_clock.h"
#include "cmn/ai/flow/stoppage.h"
#include "cmn/ai/game_setup.h"
#include "cmn/ai/lines/line_change.h"
#include "cmn/ai/lessons/narrator.h"
#include "cmn/ai/practice/practice.h"
#include "cmn/ai/prediction/puck_predictor.h"
#include "cmn/ai/puck/puck.h"
#include "cmn/ai/puck/puck_update.h"
#include "cmn/ai/puck/puck_trajectory.h"
#include "cmn/ai/director/director_scripts.h"
#include "cmn/ai/skaters/skaters.h"
#include "cmn/ai/state/match_state.h"
#include "cmn/ai/tactician/tactician.h"
#include "cmn/ai/trajectory/ai_trajectory.h"
#include "cmn/ai/teams/teams.h"
#include "cmn/ai/userassign/user_assign.h"
#include "cmn/ai/whistle/whistle.h"
#include "cmn/ai/world/ai_arena.h"
#include "cmn/ai/world/ai_world.h"
#include "cmn/ai/world/attack_frame.h"
#include "cmn/feng_support/ingame_menus.h"
#include "cmn/feng_support/overlay_manager.h"
#include "cmn/feng_support/overlay_play_panels.h"
#include "cmn/render_qxgl/crowd.h"
#include "cmn/render_qxgl/render_scene.h"
#include "cmn/render_qxgl/render_trajectory.h"
#include "gamemenu/ingame_input.h"
#include "gamemenu/menu_toolkit.h"
#include "cmn/storyteller2/story_teller.h"
#include "geomlib/core/geomlib.h"
#include "host/system/system.h"
#include "physics/physics_engine.h"
#include "platform/math/math_constants.h"
#include "platform/app/ctrl.h"
#include "platform/events/event_dispatcher.h"
#include "platform/input/input_pace.h"
#include "platform/runtime/fpu.h"
#include "platform/runtime/game_timer.h"
#include "platform/runtime/print.h"
#include "platform/runtime/synctask.h"
#include "replay/auto_replay_manager.h"
#include "replay/replay_manager.h"

uint16_t g_MatchOver = 0;
DirectorState g_Director;

namespace {

constexpr int kDefaultMatchFrames = 216000;
constexpr int kContinue = 2;
constexpr int kAttemptOverCause = 5;
constexpr int kClockExpiredEvent = 53;
constexpr int kEventPayloadBytes = 16;
// The exception flags of MXCSR record what happened, not the mode.
constexpr uint32_t kMxcsrStatusFlags = 0x3F;
constexpr int kOverlayClockEvent = 0;
constexpr float kPredictorSteps = 61.0f;
constexpr float kPhysicsStep = 0.066f;
constexpr float kFrictionSeconds = 1200.0f;

int directorState = 0;
int framesRun = 0;
int stepsRun = 0;

// Read once per process, not once per frame.
int matchFrames() {
  static const int frames = [] {
    const char* text = host::environment("GELVARO_MATCH_FRAMES");
    int value = text ? std::atoi(text) : kDefaultMatchFrames;
    return value > 0 ? value : kDefaultMatchFrames;
  }();
  return frames;
}

bool networkStepping() {
  uint8_t mode = g_GameSetup.data.networkSessionKind;
  return mode == 1 || mode == 2;
}

// Network peers compute alike only in single precision: a control word some
// other component changed is put back.
void assertPrecision() {
  if ((FPU_getmode() & ~kMxcsrStatusFlags) != DIR_NetworkControlWord()) FPU_setmode();
}

const RulesPlayer* carrierPlayer() {
  const RulesWorld& world = RULES_World();
  return world.carrier >= 0 && world.carrier < RULES_PLAYERS ? &world.players[world.carrier] : nullptr;
}

// The shooter's coordinate toward the goal his side attacks.
float shooterDepth(int shooter, int side) {
  const RulesWorld& world = RULES_World();
  if (shooter < 0 || shooter >= RULES_PLAYERS) return 0.0f;
  float z = world.players[shooter].body.z;
  return ATTACK_UsesFrameA(side) ? z : -z;
}

bool shooterTeamHasPuck(int shooter) {
  int carrier = RULES_World().carrier;
  return carrier >= 0 && shooter >= 0 && SKATER_TeamOf(carrier) == SKATER_TeamOf(shooter);
}

// The game flow ends the match; the frame count is only a safety limit.
void checkMatchEnd() {
  if (GAMEFLOW_GetState() == GAMEFLOW_MATCH_OVER_STATE) {
    PRINT_print(PRINT_GENERAL, "DIR_GameFrame - the match is over after %d frames\n", framesRun);
    g_MatchOver = 2;
  } else if (framesRun >= matchFrames()) {
    PRINT_print(PRINT_GENERAL, "DIR_GameFrame - safety limit of %d frames reached\n", framesRun);
    g_MatchOver = 2;
  }
}

void storeAndStep() {
  if (networkStepping()) assertPrecision();
  DIR_SimStep();
  ++stepsRun;
  g_Director.frameTime = INPUTPACE_frametime();
}

void runInputSteps() {
  uint8_t frame[INPUT_FRAME_BYTES];
  // Unpaced, a frame is there whenever asked: one step a pass, so that the
  // menus, the deferred events and the match end are served between steps.
  const bool onePerPass = DIR_GetPacing() == DIR_PACE_FREE;
  while (g_InputPace.nextFrame(frame)) {
    CTRL_setframe(frame);
    CTRL_processframe();
    // The pause menu holds play: the frame's commands apply, no step runs.
    if (GMIsPlayPaused()) break;
    storeAndStep();
    if (onePerPass) break;
  }
}

void countFrame() {
  g_AD.aiFrame = static_cast<int32_t>(static_cast<uint32_t>(g_AD.aiFrame) + 1u);
}

// A replay plays (modes 2-5); before the recorder is ready and after its
// shut-down (mode 0) the match steps as in live play.
bool replayPlayback() { return ReplayManager::State() >= 2; }

void updatePredictor() {
  CPuckPredictor* predictor = PUCKPRED_Get();
  const CPuckTrajectory* puck = PUCKTRJ_Get();
  if (predictor && puck) predictor->Update(puck->state.position, puck->state.velocity, kPredictorSteps);
}

void tickClock() {
  if (GAMEFLOW_IsPlayLive() && !g_Director.firstFrame) CLOCK_Tick();
  else g_Director.firstFrame = 0;
}

void stepPhysics() {
  if (tPhysicsEngine::IsInitialised()) tPhysicsEngine::Step(kPhysicsStep);
}

// The rules read the puck and the players from the match world first.
void feedAndUpdateRules() {
  AI_FeedRulesWorld();
  RULES_Update();
}

const DirectorStep kAIFrameSteps[DIR_AI_FRAME_STEPS] = {
    {"AD.aiFrame", countFrame},
    {"CPuckPredictor::Update", updatePredictor},
    {"USER_CheckSkipRequest", USER_CheckSkipRequest},
    {"USERASS_UpdateSlots", USERASS_UpdateSlots},
    {"CLOCK_Tick", tickClock},
    {"MOMENTUM_Update", MOMENTUM_Update},
    {"PRACTICE_Update", PRACTICE_Update},
    {"DIR_UpdateEvents", DIR_UpdateEvents},
    {"FIGHT_Update", FIGHT_Update},
    {"ACTOR_UpdateCollisionGroups",
     [] {
       ACTOR_UpdateCollisionGroups();
       BENCH_Update();
     }},
    {"tPhysicsEngine::Step", stepPhysics},
    {"SKATER_Update", SKATER_UpdateOnIce},
    {"DIR_UpdatePlayers", DIR_UpdatePlayers},
    {"USERASS_Update", USERASS_Update},
    {"GAMEFLOW_Update", GAMEFLOW_Update},
    {"RULES_Update", feedAndUpdateRules},
    {"TEAMS_EndFrame", TEAMS_EndFrame},
    {"DIR_UpdateMoves", DIR_UpdateMoves},
    {"CROWD_UpdateExcitement", CrowdControl::Update},
};

}  // namespace

// The player animation parts a replay poses, and the evaluation mark of a new part.
constexpr int kReplayPlayerParts = 40;
constexpr float kNewPartStamp = -2.0f;

uint32_t DIR_NetworkControlWord() { return FPU_hasdaz() ? FPU_MXCSR_FLUSH_DAZ : FPU_MXCSR_FLUSH; }

void DIR_GameFrame() {
  // Network peers step together in real time, whatever this run shows.
  DIR_PaceWait(networkStepping());
  FPU_setmode();
  SYNCTASK_run(0);
  AUDIO_FrameSoundEvents(LESSON_NarratorStep() != 0);
  CTRL_countdownrequest();
  GMProcessPadEvents();
  GMFrameUpdate();
  const CAutoReplayManager* replays = CAutoReplayManager::Get();
  if (GMIsMenuActive() || (replays && replays->HoldsReplay())) {
    g_Director.presentFlag = 1;
    g_Director.presentDelay = 0;
  }
  SYNCTASK_run(0);
  if (networkStepping()) {
    DIR_NetSimSteps();
  } else {
    runInputSteps();
    ReleaseVlexIngamePackage();
  }
  // The intermission menu has no page yet: it is answered with continue.
  if (g_GameFlow.intermissionState == 1) {
    PRINT_print(PRINT_GENERAL, "DIR_GameFrame - the intermission menu is answered with continue\n");
    GAMEFLOW_ResumeAfterIntermission(kContinue);
  }
  if (CAutoReplayManager* manager = CAutoReplayManager::Get()) {
    // A run stepping as fast as it computes plays a replay in steps of the
    // match's step length: its seconds of wall time would be tens of
    // thousands of frames.
    manager->SetFramePace(DIR_GetPacing() == DIR_PACE_FREE && !networkStepping() ? DIR_STEP_MS : 0);
    manager->Update();
  }
  // Replay playback advances the current view once a frame.
  if (ReplayManager::State() != 1) {
    DIR_UpdateReplayControllers();
    if (MainReplayInterface* view = ReplayManager::CurrentView()) view->Tick();
  }
  // Live play with no camera behind the main view presents nothing.
  if (CM_IsIdle() && GMGetMenuMode() == 0 && ReplayManager::State() == 1) g_Director.presentFlag = 0;
  EVUpdate();
  if (COverlayManager* overlays = COverlayManager::Instance()) overlays->Update();
  SYNCTASK_run(0);
  ++framesRun;
  PRINT_print(PRINT_GENERAL, "DIR_GameFrame - frame %d\n", framesRun);
  if (g_MatchOver == 0) checkMatchEnd();
  if (g_Director.presentDelay <= 0 && g_Director.presentFlag) DIR_PresentFrame();
}

void DIR_PresentFrame() {
  // Figures under scripted control are skinned afresh every presented frame.
  if (CPlayerAnimPartList* figures = ANIM_GetPlayerPartList()) figures->InvalidateCache();
  if (ReplayManager::State() == 1) {
    DIR_AnimateObjects();
  } else if (CPlayerAnimPartList* figures = ANIM_GetPlayerPartList()) {
    // The replay's figures are posed afresh: each player part counts an update and waits to be evaluated.
    for (int i = 0; i < kReplayPlayerParts; ++i) {
      if (CAnimPart* part = figures->GetPart(i)) {
        ++part->changeCounter;
        part->matrixStamp = kNewPartStamp;
      }
    }
  }
  CM_Update();
  DIR_UpdateListener();
  DIR_UpdateSceneCulling();
}

void DIR_NetSimSteps() {
  // A lock-step match runs the frames both machines merged, as many as the
  // in-game frame clock gives out this pass; the lag average it keeps goes
  // to the other machine with every frame.
  if (NetFrameClock* clock = NetFrameClock::Instance()) {
    clock->Advance();
    const int frames = clock->FramesToRun();
    CZYVComm* comm = CZYVComm::Instance();
    const bool held = comm && comm->InGameFlag() > 0 && comm->TestOnlineFlags(3);
    for (int i = 0; i < frames; ++i) {
      // Both machines stop at the step that ended the match, however their passes group the steps.
      if (GAMEFLOW_GetState() == GAMEFLOW_MATCH_OVER_STATE) break;
      uint8_t frame[INPUT_FRAME_BYTES];
      if (!g_InputPace.nextFrame(frame)) break;
      CTRL_setframe(frame);
      CTRL_processframe();
      if (!held) storeAndStep();
    }
    clock->UpdateLagAverage();
    return;
  }
  for (int step = 0; step < DIR_NET_STEPS_PER_PASS; ++step) {
    uint8_t frame[INPUT_FRAME_BYTES];
    if (g_InputPace.nextFrame(frame)) {
      CTRL_setframe(frame);
      CTRL_processframe();
    }
    storeAndStep();
  }
}

void DIR_SimStep() {
  DIR_UpdateWorld();
  // Replay playback moves the scene through the replay player alone.
  if (!replayPlayback()) DIR_UpdatePresentation();
}

void DIR_UpdateWorld() {
  Milestone_Service();
  SKEL_SwapInstanceBuffers();
  AITRAJ_RestoreSimulationPlacements();
  if (g_Director.firstFrame) DIR_StorePreviousKeys();
  if (GEOMLIB::CGeomLib* library = GEOMLIB::GeomLib()) library->ResetContacts();
  g_Director.presentFlag = 1;
  if (g_Director.presentDelay > 0) --g_Director.presentDelay;
  if (!replayPlayback()) DIR_AIFrame();
  else USER_CheckSkipRequest();
}

void DIR_AIFrame() { DIR_RunSteps(kAIFrameSteps); }

void DIR_AnimateObjects() {
  const int32_t frameTime = g_ZYVTimer.interpolatedClock.Now();
  for (int handle = 0; handle < AI_OBJECTS; ++handle) {
    const CAIObject* object = AI_GetObject(handle);
    CAITrajectory* trajectory = AITRAJ_Get(handle);
    if (!object || !trajectory || !trajectory->Active()) continue;
    if (object->fields.active || object->fields.scriptControlled) trajectory->EvaluateDisplay(frameTime);
  }
  PCLD_PresentPairs();
  HELMET_UpdatePoses();
  DIR_FeedActorTarget();
}

void DIR_UpdatePlayers() {
  const bool stopped = !GAMEFLOW_IsPlayLive();
  for (int team = 0; team < 2; ++team) {
    for (int handle = SKATER_FirstInPosition(team); handle >= 0;) {
      Skater* record = SKATER_Get(handle);
      if (!stopped) {
        SKATER_CountFrame(record);
        SKATER_CountFrame2(record);
        if (SKATER_GetFrameCount(record) > 3) SKATER_ClearFrameCount(record);
      }
      if (tPlayer* player = AI_GetPlayer(handle)) {
        player->UpdateFrame();
        USERCTL_Update(player);
      }
      handle = record->next;
    }
  }
  LINECHG_UpdateEnergy();
}

void DIR_UpdateEvents() {
  if (GAMEFLOW_IsPlayLive() && CLOCK_IsZero() && !GAME_IsShootout()) {
    DIR_BroadcastClockExpired();
    GAMEFLOW_RequestWhistle(SKATER_FirstInPosition(0), STOP_PERIOD_END, 0);
  }
  float left = static_cast<float>(CLOCK_GetSeconds());
  PUCK_SetIceFriction(left, kFrictionSeconds);
}

void DIR_BroadcastClockExpired() {
  // The two payload bytes lead a zeroed block of the size every event copier may read.
  uint8_t payload[kEventPayloadBytes] = {};
  payload[0] = static_cast<uint8_t>(GAMEFLOW_GetPeriodEndOutcome(0));
  payload[1] = static_cast<uint8_t>(g_AD.period);
  EVENTS_Send(kClockExpiredEvent, payload);
}

void DIR_UpdatePresentation() {
  DIR_UpdateTacticians();
  g_ZYVTimer.AdvanceStep();
  g_ZYVTimer.Sync();
  DIR_AdvanceControllers();
}

void DIR_UpdateTacticians() {
  if (!DIR_IsAIHeld()) TACTICIAN_UpdateAll();
  HELMET_StepAll();
  PUCK_Update(AI_GetPuck());
  PCLD_UpdatePairs();
  DIR_CheckAttemptWhistle();
  STORY_CheckLateGame();
  DIR_UpdateOverlays();
  GAMEFLOW_FlushMenuRequest();
  DIR_EvaluateControllers();
  // Live play is recorded for the replays, except outside play and during a fight.
  if (!GAMEFLOW_IsOutsidePlay() && !FIGHT_IsActive()) ReplayManager::RecordFrame(g_ZYVTimer.simClock.Now());
}

void DIR_UpdateOverlays() {
  DIR_UpdateScriptDisplay();
  if (!g_Director.restoredPlay) return;
  if (g_AD.tickCountdown == 0) DIR_UpdateScoreboard();
  if (!GAMEFLOW_IsPlayLive()) return;
  if (--g_Director.overlayCountdown <= 0) {
    FLOW_Services().OverlayAddEvent(kOverlayClockEvent);
    g_Director.overlayCountdown = DIR_OVERLAY_EVENT_STEPS;
  }
}

int DIR_AttemptWhistleTrigger() {
  const int shooter = static_cast<int>(GAME_GetShooter());
  const int side = GAME_GetShooterSide();
  const RulesPlayer* carrier = carrierPlayer();
  const RulesWorld& world = RULES_World();
  if (carrier && world.possessionChanges >= 2) return 1;
  const bool shooterValid = shooter >= 0 && shooter < RULES_PLAYERS;
  if (carrier && shooterValid && shooterTeamHasPuck(shooter) &&
      !(world.players[shooter].controlWord & DIR_TURN_BACK_EXEMPT)) {
    float depth = shooterDepth(shooter, side);
    float heading = world.players[shooter].heading * kRadiansToDegrees;
    // Away from the attacked goal whichever end it lies at: the goal at -z is
    // turned from with a heading near 0, the goal at +z with one near 180.
    bool goalAtPlusZ = ATTACK_UsesFrameA(side);
    bool turnsAway = goalAtPlusZ ? (heading > 135.0f && heading < 225.0f) : (heading < 60.0f || heading > 315.0f);
    if (depth > g_RinkExtents.blueLine && depth < g_RinkExtents.goalLine && turnsAway) return 2;
  }
  if (carrier && shooterTeamHasPuck(shooter) && shooterDepth(shooter, side) > g_RinkExtents.goalLine) return 3;
  int32_t held = PUCK_GetPossessionFrames();
  if (held > DIR_ATTEMPT_FRAMES || -held > DIR_ATTEMPT_FRAMES || (carrier && carrier->goalie != 0)) return 4;
  return 0;
}

void DIR_CheckAttemptWhistle() {
  if (!CLOCK_IsStopped() || !GAMEFLOW_IsPlayLive() || RULES_IsWhistlePending()) return;
  int trigger = DIR_AttemptWhistleTrigger();
  if (trigger == 0) return;
  int32_t held = PUCK_GetPossessionFrames();
  PRINT_print(PRINT_GENERAL, "DIR_CheckAttemptWhistle - attempt %d ends (rule %d) after %d frames\n",
              GAME_GetShootoutAttempt(), trigger, held < 0 ? -held : held);
  GAMEFLOW_RequestWhistle(static_cast<int>(GAME_GetShooter()), kAttemptOverCause, 0);
}

void DIR_UpdateMoves() {
  DIR_RunShotMachines();
  if (RULES_World().carrier != RULES_NO_PLAYER) DIR_UpdateCarrierMove();
  else if (GAMEFLOW_IsPlayLive()) DIR_StartPuckMoves();
}

void DIR_UpdateCarrierMove() {
  tPuck* puck = AI_GetPuck();
  CAIObject* carrier = puck ? AI_GetObject(puck->puck.owner) : nullptr;
  if (!carrier || carrier->Kind() != AI_KIND_SKATER) return;
  auto* player = static_cast<tPlayer*>(carrier);
  const SolverAnimData* move = player->actionRecord;
  if (move && move->moveClass == SOLVER_SHOT_MOVE) {
    if (!SOLVER_CurrentMove(player)) return;
    const LocoAnimNode* node = LOCO_GetAnimNode(player->Handle());
    if (static_cast<int>(node->currentTime) != static_cast<int>(move->releaseFrame)) return;
    if (SHOT_WithheldBeyondGoalLine(carrier, SHOT_KindWord(carrier) & 0x3)) return;
    carrier->fields.frameCountdown =
        static_cast<int32_t>(std::lround(node->endTime)) - static_cast<int32_t>(move->startFrame);
    // The shared move keeps its power: the raise is this release's own.
    float power = move->power;
    if (power < 9.0f && !carrier->CheckPuckRecord()) power += 1.0f;
    SHOT_Trigger(carrier, move->releaseStyle, power);
    MATCH_GetCoach(carrier->fields.teamIndex).ClearOneTimerRequest(carrier);
    return;
  }
  const int team = carrier->fields.teamIndex;
  if (team > 1 || CTRL_padside(team) < 1) return;
  if (MATCH_GetCoach(team).WantsOneTimer(carrier)) SOLVER_Start(carrier, 1, 0);
}

void DIR_StartPuckMoves() {
  const tPuck* puck = AI_GetPuck();
  if (!puck || puck->fields.frameCountdown > 0) return;
  const float reach = tPlayer::kReachUnit * g_MatchTuning.reachFactor;
  const CFVector3 at = puck->Position();
  for (int team = 0; team < 2; ++team) {
    int guard = 0;
    for (int handle = SHOT_PlayerChainFirst(team); handle >= 0 && guard < SKATER_PLAYERS;
         handle = SHOT_PlayerChainNext(handle), ++guard) {
      CAIObject* object = AI_GetObject(handle);
      if (!object) continue;
      if (GetPuckDistance(*object) >= reach) break;
      if (object->Kind() != AI_KIND_SKATER) continue;
      auto* player = static_cast<tPlayer*>(object);
      if (!player->CanPlayPuck(at)) continue;
      SOLVER_CurrentMove(player);
      if (MATCH_GetCoach(team).WantsOneTimer(player)) {
        SOLVER_Start(player, 1, 0);
      } else if (const ShotMachine* machine = SHOTM_Get(handle); machine && machine->IsReady()) {
        SOLVER_StartPickup(player);
      }
    }
  }
}

namespace {

using ControllerStep = void (CTrajectoryController::*)();

// The scene's trajectories after the match objects', in the order the sweeps visit them: the two camera
// slots' paths, the five light-rig trajectories that light the players, the free trajectories, the light
// effects, the prop slots and the fireworks. A replay moves only the light rig's.
constexpr int kSweptRenderPaths = CM_SLOTS + LIGHTRIG_LIGHTS + RENDER_FREE_TRAJECTORIES +
                                  RENDER_COLOUR3_TRAJECTORIES + RENDER_PROP_SLOTS + RENDER_COLOUR1_TRAJECTORIES;

// The controllers are taken before any runs, so a controller that hands its path over does not change the sweep.
void sweepRenderControllers(ControllerStep step, bool lightsOnly) {
  CTrajectory* paths[kSweptRenderPaths] = {};
  int n = 0;
  if (!lightsOnly)
    for (int i = 0; i < CM_SLOTS; ++i) paths[n++] = CM_GetSlotTrajectory(i);
  for (int i = 0; i < LIGHTRIG_LIGHTS; ++i) paths[n++] = RENDER_GetLightTrajectory(i);
  if (!lightsOnly) {
    for (int i = 0; i < RENDER_FREE_TRAJECTORIES; ++i) paths[n++] = RENDER_GetFreeTrajectory(i);
    for (int i = 0; i < RENDER_COLOUR3_TRAJECTORIES; ++i) paths[n++] = RENDER_GetColour3Trajectory(i);
    for (int i = 0; i < RENDER_PROP_SLOTS; ++i) paths[n++] = RENDER_GetPropTrajectory(i);
    for (int i = 0; i < RENDER_COLOUR1_TRAJECTORIES; ++i) paths[n++] = RENDER_GetColour1Trajectory(i);
  }
  CTrajectoryController* controllers[kSweptRenderPaths] = {};
  for (int i = 0; i < n; ++i) controllers[i] = paths[i] ? paths[i]->controller : nullptr;
  for (int i = 0; i < n; ++i)
    if (controllers[i]) (controllers[i]->*step)();
}

}  // namespace

void DIR_StorePreviousKeys() {
  for (int net = 0; net < 2; ++net) {
    if (CTrajectory* trajectory = AI_GetNetTrajectory(net)) trajectory->StorePrevious();
  }
  if (CTrajectory* puck = AI_GetPuckTrajectory()) puck->StorePrevious();
  sweepRenderControllers(&CTrajectoryController::StorePrevious, false);
}

void DIR_EvaluateControllers() {
  AITRAJ_ExportAll();
  sweepRenderControllers(&CTrajectoryController::Evaluate, false);
}

void DIR_AdvanceControllers() {
  AITRAJ_AdvanceAll();
  sweepRenderControllers(&CTrajectoryController::Advance, false);
}

void DIR_UpdateReplayControllers() {
  sweepRenderControllers(&CTrajectoryController::StorePrevious, true);
  sweepRenderControllers(&CTrajectoryController::Evaluate, true);
  sweepRenderControllers(&CTrajectoryController::Advance, true);
}

void DIR_SetState(int state) { directorState = state; }

int DIR_GetState() { return directorState; }

int DIR_FrameCount() { return framesRun; }

int DIR_StepCount() { return stepsRun; }

int DIR_PlayStepCount() { return static_cast<int>(g_AD.aiFrame); }

void DIR_ResetCounters() {
  framesRun = 0;
  stepsRun = 0;
}
