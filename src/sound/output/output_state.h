#pragma once
// The output's state, shared by its open and close and its refill.

#include <cstdint>
#include <memory>

#include "host/audio/audio_output.h"

struct SndOutput {
  std::unique_ptr<host::AudioBuffer> buffer;
  int rate;
  uint32_t bufferFrames;  // L
  uint32_t halfWindow;    // L / 2
  uint32_t blockBytes;    // channels x 2
  uint32_t writeCursor;   // frames
  // Latency estimate and its window.
  float latencyMs = 15;
  uint16_t windowMaxMs = 15;
  uint32_t largestSeenMs = 10;
  int16_t windowCountdown;
  // Tick scheduling.
  uint32_t ticks;
  uint32_t framesWritten;
  uint32_t framesUntilTick;
  uint64_t framesBeforeRestart = 0;  // frames of the tick counts restarted so far
  // Control frames.
  double controlAccumulator = 0.1;  // double: a float drifts off the every-tenth-tick rhythm of 100 ms
  int controlFrame;
  int lastControlFrame;
};

extern SndOutput& output;
