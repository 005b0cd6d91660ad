#pragma once
// The match director's frame: the simulation steps of each pass, the world
// update, the AI frame in its fixed order, the presentation update, and the
// match-over word.

#include <cstdint>

// Non-zero ends the match loop (the match flow and the in-game menus set 2).
extern uint16_t g_MatchOver;

constexpr int DIR_AI_FRAME_STEPS = 19;
constexpr int DIR_SHUTDOWN_STEPS = 17;
constexpr int DIR_END_MATCH_STEPS = 10;
// Steps a network pass runs (one frame of the network frame clock).
constexpr int DIR_NET_STEPS_PER_PASS = 1;
// A shooter whose control word has this bit does not end the attempt by turning back.
constexpr uint32_t DIR_TURN_BACK_EXEMPT = 0x400;
// AI frames of a carried or a loose puck that end a shootout attempt or a penalty shot.
constexpr int DIR_ATTEMPT_FRAMES = 600;

// One pass of the match loop: the periodic tasks, the menu request
// countdown, the simulation steps (DIR_NetSimSteps in network play, else one
// per input frame the pacing hands out), the intermission answer, the
// deferred events, the match-over check and, when the present flag is set and
// the present delay has run out, the figures prepared for presentation.
void DIR_GameFrame();
// The presented frame: the figures prepared for presentation (live play:
// placed at the frame clock's time; a replay: posed afresh), the camera and
// the listener.
void DIR_PresentFrame();
// Network stepping: the steps run whether an input frame is due or not, each
// after the floating-point control word is put back to the network's.
void DIR_NetSimSteps();
// The control word network peers hold.
uint32_t DIR_NetworkControlWord();
// One simulation step: the world update, then the presentation update.
void DIR_SimStep();
// The snapshot requests, the pose buffers swapped, every figure put back
// where the simulation holds it (whatever a presented frame showed), the
// previous keys stored on the first frame, the contacts taken back, the
// present flag and delay, then the AI frame.
void DIR_UpdateWorld();
// The AI frame in its 19 steps: frame counter, puck predictor, skip request,
// user slots, clock tick (not on the first frame after DIR_ResetAI),
// momentum, practice, DIR_UpdateEvents, fight, actor collision groups, one
// physics step of 0.066 s, skater records, DIR_UpdatePlayers, user
// assignment, game flow, rules, team step, DIR_UpdateMoves, crowd.
void DIR_AIFrame();
// Each player in position: during live play his two frame counters; his
// line-change step (the energy drain); then the energy upkeep of all players.
void DIR_UpdatePlayers();
// Each presented frame: every active or script-controlled object's trajectory
// places its figure at the frame clock's time between two steps, then the
// player-collision pairs are presented.
void DIR_AnimateObjects();
// At 0:00 of live play outside a shootout: event 53 and the period-end
// whistle. Always: the puck's friction term -0.3 - 0.1 × (1 - seconds left ÷ 1200).
void DIR_UpdateEvents();
// Game event 53 with the period-end outcome and the period.
void DIR_BroadcastClockExpired();
// The tacticians' step, the simulation clock's advance, the controllers advanced.
void DIR_UpdatePresentation();
// The tacticians' pass with the puck's possession count, the collision
// pairs, the attempt whistle, the overlays, the deferred menu request and the
// controllers evaluated.
void DIR_UpdateTacticians();
// The scripts' display step; after a restore, the scoreboard once a clock
// second and, during live play, overlay event 0 every 900 steps.
void DIR_UpdateOverlays();
// While the clock is stopped, play is live and no stoppage is pending (a
// penalty shot or shootout attempt), the first trigger that holds (1 to 4),
// else 0: 1 the puck changed hands twice; 2 the shooter's team has the puck,
// the shooter lies between the blue line and the goal line and turns away
// from the goal; 3 the shooter's team has the puck beyond the goal line; 4 the
// puck carried or loose for more than 600 AI frames, or a goalie carries it.
int DIR_AttemptWhistleTrigger();
// Ends the attempt (cause 5) when a trigger holds.
void DIR_CheckAttemptWhistle();
// The shot machines, then the carrier's move or, with a loose puck in live
// play, the pick-ups near it.
void DIR_UpdateMoves();
void DIR_UpdateCarrierMove();
void DIR_StartPuckMoves();
// The trajectory-controller sweeps.
void DIR_StorePreviousKeys();
void DIR_EvaluateControllers();
void DIR_AdvanceControllers();
// In replay playback, the three sweeps over the player trajectories only: the
// render world's five light-rig trajectories, each by its own controller.
void DIR_UpdateReplayControllers();
// The match end in its 17 steps, each printed as it is done
// ("** DIR_ShutdownMatch: <step>").
void DIR_ShutdownMatch();
// Frees the AI parts (the last steps of the match end).
void DIR_EndMatch();
void DIR_SetState(int state);
int DIR_GetState();
// Frames run since the match set-up.
int DIR_FrameCount();
// Simulation steps run since the match set-up.
int DIR_StepCount();
// The match's steps of play: the AI frames run (none while a replay plays),
// so a paced and a free run of one seed count alike.
int DIR_PlayStepCount();
// Both counts back to 0 (the match set-up).
void DIR_ResetCounters();
