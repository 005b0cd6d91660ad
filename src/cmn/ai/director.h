#pragma once
// The match director: the frame step, the match shut-down and the match-over word.

#include <cstdint>

// Non-zero ends the match loop (the match flow and the in-game menus set 2).
extern uint16_t g_MatchOver;

// The frame step, in this order (as far as the match world is built):
//   DIR_GameFrame: floating-point mode, periodic tasks, deferred events, the
//     menu request countdown, then per input frame the pacing hands out:
//     CTRL_processframe and one DIR_SimStep; the intermission answer; the
//     match-over check; a sleep of one simulation step (330/9,900 s).
//   DIR_SimStep = DIR_UpdateWorld, then DIR_UpdatePresentation.
//   DIR_UpdateWorld: Milestone_Service, then DIR_AIFrame.
//   DIR_AIFrame: frame counter, clock tick (live play), practice, skater
//     upkeep, players (DIR_UpdatePlayers), faceoff, game flow, events,
//     rules, decisions.
//   DIR_UpdatePresentation: DIR_UpdateTacticians, then the simulation clock
//     advances one step (330 units) and the interpolated clock takes its time.
//   DIR_UpdateTacticians: DIR_CheckAttemptWhistle, then the deferred menu
//     request (GAMEFLOW_FlushMenuRequest).
void DIR_GameFrame();
// One simulation step: the world update, then the presentation update.
void DIR_SimStep();
// The snapshot requests, then the AI frame.
void DIR_UpdateWorld();
// The AI frame: the clock while play is live, the referee's faceoff, the game
// flow, the event upkeep and the rink-line rules.
void DIR_AIFrame();
// Each player in position: during live play his two frame counters; his
// line-change step (the energy drain); then the energy upkeep of all players.
void DIR_UpdatePlayers();
// At 0:00 outside a shootout, requests the period-end whistle.
void DIR_UpdateEvents();
// The tacticians' step, then the simulation clock's advance by one step.
void DIR_UpdatePresentation();
void DIR_UpdateTacticians();
// While the clock is stopped, play is live and no stoppage is pending (a
// penalty shot or shootout attempt): the attempt ends with cause 5 once the
// puck has been carried, or loose, for more than DIR_ATTEMPT_FRAMES
// consecutive AI frames, or a goalie carries it.
constexpr int DIR_ATTEMPT_FRAMES = 600;
void DIR_CheckAttemptWhistle();
void DIR_ShutdownMatch();
void DIR_SetState(int state);
int DIR_GetState();
// Frames run since the match started.
int DIR_FrameCount();
// Simulation steps run since the match started (one per input frame).
int DIR_StepCount();
