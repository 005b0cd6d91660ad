/*
 * Derives one process-wide time from a base pair, baseUs and baseWall, that is anchored afresh at
 * each change between running and stepping, so the reading carries on without a jump. One mutex
 * guards the clock's fields, another the follower pointer. A step lets go of the first before it
 * takes the second, so the follower can read the clock while the step waits on it.
 */
#include "host/audio/audio_clock.h"

#include <mutex>

namespace host {
namespace {

using Clock = std::chrono::steady_clock;

struct AudioClock {
  std::mutex mutex;
  bool stepped = false;
  int64_t baseUs = 0;           // the clock's time at baseWall
  Clock::time_point baseWall = Clock::now();
};

AudioClock& audioClock() {
  static AudioClock clock;
  return clock;
}

// Held while a step waits on the follower, so that removing it waits too.
std::mutex& followerMutex() {
  static std::mutex mutex;
  return mutex;
}
AudioClockFollower* follower = nullptr;

int64_t nowLocked(const AudioClock& clock) {
  if (clock.stepped) return clock.baseUs;
  return clock.baseUs +
         std::chrono::duration_cast<std::chrono::microseconds>(Clock::now() - clock.baseWall).count();
}

}  // namespace

int64_t audioClockUs() {
  AudioClock& clock = audioClock();
  std::lock_guard hold(clock.mutex);
  return nowLocked(clock);
}

void setAudioClockStepped(bool on) {
  AudioClock& clock = audioClock();
  std::lock_guard hold(clock.mutex);
  if (clock.stepped == on) return;
  // Read under the old mode, so before stepped changes: 5 s after a start at 0 this stores
  // 5,000,000, which flipping first would lose.
  clock.baseUs = nowLocked(clock);
  clock.baseWall = Clock::now();
  clock.stepped = on;
}

bool audioClockStepped() {
  AudioClock& clock = audioClock();
  std::lock_guard hold(clock.mutex);
  return clock.stepped;
}

void stepAudioClock(int ms) {
  AudioClock& clock = audioClock();
  int64_t target;
  {
    std::lock_guard hold(clock.mutex);
    if (!clock.stepped || ms <= 0) return;
    clock.baseUs += static_cast<int64_t>(ms) * 1000;
    target = clock.baseUs;
  }
  std::lock_guard hold(followerMutex());
  if (follower) follower->awaitMixed(target, Clock::now() + std::chrono::milliseconds(kAudioStepWaitMs));
}

void setAudioClockFollower(AudioClockFollower* replacement) {
  std::lock_guard hold(followerMutex());
  follower = replacement;
}

void removeAudioClockFollower(AudioClockFollower* leaving) {
  std::lock_guard hold(followerMutex());
  // A buffer that a newer one has already replaced leaves the newer in place.
  if (follower == leaving) follower = nullptr;
}

}  // namespace host
