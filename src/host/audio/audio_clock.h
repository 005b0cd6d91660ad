#pragma once
// The clock the WAV sink plays by. It runs with the monotonic clock, except
// while a run without real time steps it (a match stepping as fast as it
// computes): then it moves only by the steps, and each step waits until the
// output that follows the clock has mixed up to it. The file then holds the
// sound at the steps' own time, however fast or slow the steps come.

#include <chrono>
#include <cstdint>

namespace host {

// The longest wall time a step waits for the output: an output that stopped
// mixing (a paused or stopping library) holds no run up for longer.
constexpr int kAudioStepWaitMs = 500;

// Microseconds on the clock, from an arbitrary start; never goes back.
int64_t audioClockUs();
// Stepping on: the clock stands where it is but for the steps; off: it runs on
// from where it stands at the monotonic clock's pace.
void setAudioClockStepped(bool on);
bool audioClockStepped();
// While stepping: moves the clock on by ms, then waits until the follower has
// mixed up to the new time (at most kAudioStepWaitMs). Otherwise nothing.
void stepAudioClock(int ms);

// An output that plays by the clock, for stepAudioClock to wait on.
class AudioClockFollower {
 public:
  virtual ~AudioClockFollower() = default;
  // Returns once the frames up to clock time us are mixed, the output stops,
  // or the deadline passes.
  virtual void awaitMixed(int64_t us, std::chrono::steady_clock::time_point deadline) = 0;
};
// Makes follower the one the steps wait on (the WAV sink's playing buffer).
void setAudioClockFollower(AudioClockFollower* follower);
// Removes follower when it is the one; waits for a step waiting on it.
void removeAudioClockFollower(AudioClockFollower* follower);

}  // namespace host
