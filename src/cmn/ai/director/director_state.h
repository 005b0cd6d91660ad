#pragma once
// The director's own values: the flags and countdowns that decide what a
// frame does. Zero at program start unless stated.

#include <cstdint>

struct DirectorState {
  // Set by DIR_ResetAI: the next AI frame skips the clock tick and clears it;
  // the next world update first stores the previous keys.
  uint8_t firstFrame;
  // 1 when the end of the frame must animate, update cameras and render.
  uint8_t presentFlag;
  // Presentation is skipped while above 0; counted down per world update.
  int32_t presentDelay;
  uint8_t pausePosted;
  uint8_t gameplayCalled;
  // Set by DIR_EnterGameplay: the scoreboard refresh and the periodic overlay event run.
  int32_t restoredPlay;
  // 900 after DIR_EnterGameplay; counted down per step of live play.
  int32_t overlayCountdown;
  // The input pacing's time after each simulation step.
  int32_t frameTime;
  // The largest network frame lag seen.
  int32_t networkLag;
  // Set by DIR_OnCameraSwitch outside play.
  uint8_t sweepRequest;
  // Set by DIR_Restart, cleared when live play begins.
  uint8_t restarting;
  int32_t restartValue;
  // Set when the game flow asks the actors' animations to be reset.
  uint8_t animationReset;
};

extern DirectorState g_Director;

constexpr int DIR_OVERLAY_EVENT_STEPS = 900;
