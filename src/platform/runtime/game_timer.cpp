/*
 * Keeps the game's clocks and moves them on. AdvanceStep moves the simulation by whole steps,
 * while Update places the interpolated clock ahead of it by the real time passed since stepStart.
 * The two meet in justSet: setting a simulation clock raises it and the next step clears it, so a
 * clock that has just jumped is not interpolated. Init has to set the rates first, because the
 * step length that Update divides by comes from them.
 */
#include "platform/runtime/game_timer.h"

#include "host/system/tick_source.h"
#include "platform/runtime/timer.h"

CGameTimer g_ZYVTimer;

namespace {

constexpr int32_t kMillisecondsPerSecond = 1000;
constexpr int32_t kFrameRate = 120;
// The online flags under which the network mode allows the longer catch-up.
constexpr int kLongCatchUpFlags = 3;

}  // namespace

// The product is taken in 64 bits before the division: at rate B 9,900, a clock at 330 scaled by
// 1,000 gives 33. A clock without a rate gives 0 instead of dividing by zero.
int32_t CClock::Scale(int32_t x) {
  if (rateB == 0) return 0;
  return static_cast<int32_t>(int64_t{Now()} * x / rateB);
}

float CClock::Ratio() {
  if (rateA == 0) return 0.0f;
  return static_cast<float>(Now()) / static_cast<float>(rateA);
}

void CClock::SetRate(int32_t b, int32_t a) {
  rateB = b;
  rateA = a;
}

// Ignored here, as is Advance: the frame and real-time clocks override neither, so only their time
// source moves them.
void CClock::SetTime(int32_t) {}

void CClock::Advance(int32_t) {}

void CSimClock::SetRate(int32_t b, int32_t a) {
  CClock::SetRate(b, a);
  SetTime(0);
}

void CSimClock::SetTime(int32_t time) {
  value = time;
  justSet = 1;
}

void CSimClock::Advance(int32_t delta) {
  value += delta;
  justSet = 0;
}

void CValueClock::SetRate(int32_t b, int32_t a) {
  CClock::SetRate(b, a);
  SetTime(0);
}

int32_t CFrameClock::Now() { return static_cast<int32_t>(TIMER_getticks()); }

int32_t CRealTimeClock::Now() {
  int32_t reading = static_cast<int32_t>(host::tickSource().nowMs() - baseTime);
  lastReading = reading;
  return reading;
}

void CRealTimeClock::SetRate(int32_t b, int32_t a) {
  CClock::SetRate(b ? b : kMillisecondsPerSecond, a ? a : kMillisecondsPerSecond);
}

void CRealTimeClock::Start() {
  baseTime = host::tickSource().nowMs();
  lastReading = 0;
}

CGameTimer::CGameTimer() { realTimeClock.Start(); }

void CGameTimer::computeStepLength() {
  // 1,000 x 330 / 9,900: 33 ms, not 33.3.
  stepLength = realTimeClock.rateB * simClock.rateA / simClock.rateB;
}

void CGameTimer::Init() {
  simClock.SetRate(kUnitsPerSecond, kUnitsPerStep);
  cameraClock.SetRate(kUnitsPerSecond, kUnitsPerStep);
  effectsClock.SetRate(kUnitsPerSecond, kUnitsPerStep);
  realElapsedClock.SetRate(kUnitsPerSecond, kUnitsPerStep);
  interpolatedClock.SetRate(kUnitsPerSecond, kUnitsPerStep);
  frameClock.SetRate(kFrameRate, kFrameRate);
  realTimeClock.SetRate(0, 0);
  // Needs the rates set above: with the real-time rate still 0 the step length would be 0, and
  // Update would not interpolate.
  ResetSimTimers();
  speed = 1.0f;
  speedCallback = nullptr;
}

void CGameTimer::ResetSimTimers() {
  // Before Init the simulation clock has no rate to compute a step length from.
  if (simClock.rateB == 0) return;
  simClock.SetTime(0);
  cameraClock.SetTime(0);
  effectsClock.SetTime(0);
  realElapsedClock.SetTime(0);
  interpolatedClock.SetTime(0);
  markedTime = 0;
  hold = 0;
  stepStart = 0;
  computeStepLength();
}

void CGameTimer::Update(int32_t now) {
  if (now < 0) now = realTimeClock.Now();
  int32_t sim = simClock.Now();
  if (hold == 0 && simClock.justSet == 0 && stepLength > 0) {
    // Both times are real-time milliseconds. With a 33 ms step begun at 1,000, a now of 1,060
    // gives (60 - 33) x 330 / 33 = 270 units past the simulation clock. The limit is 1,320 units,
    // or 3,300 in network mode.
    int64_t catchUp = (int64_t{now} - stepLength - stepStart) * kUnitsPerStep / stepLength;
    bool networkMode = onlineTest && onlineTest(kLongCatchUpFlags);
    int64_t limit = int64_t{kUnitsPerStep} * (networkMode ? kNetworkCatchUpSteps : kNormalCatchUpSteps);
    // Before one step length has passed the interpolation would run behind
    // the simulation clock: it never goes back.
    if (catchUp > limit)
      catchUp = limit;
    else if (catchUp < 0)
      catchUp = 0;
    sim += static_cast<int32_t>(catchUp);
  }
  // A long pause in the background makes the product exceed 32 bits.
  int64_t elapsed = static_cast<int32_t>(static_cast<uint32_t>(now) - static_cast<uint32_t>(lastUpdate));
  realElapsedClock.Advance(static_cast<int32_t>(elapsed * kUnitsPerSecond / kMillisecondsPerSecond));
  interpolatedClock.SetTime(sim);
  lastUpdate = now;
}

void CGameTimer::Sync() { interpolatedClock.SetTime(simClock.Now()); }

void CGameTimer::SetTime(int32_t time) {
  simClock.SetTime(time);
  effectsClock.SetTime(time);
  interpolatedClock.SetTime(time);
}

void CGameTimer::AdvanceStep() {
  simClock.Advance(kUnitsPerStep);
  cameraClock.Advance(kUnitsPerStep);
  effectsClock.Advance(kUnitsPerStep);
}

void CGameTimer::Mark() { markedTime = simClock.Now(); }

// The camera clock keeps its time. The mark is used up: a second Restore without a new Mark goes
// back to 0.
void CGameTimer::Restore() {
  simClock.SetTime(markedTime);
  effectsClock.SetTime(markedTime);
  interpolatedClock.SetTime(markedTime);
  markedTime = 0;
}

void CGameTimer::SetSpeedCallback(SpeedCallback callback) { speedCallback = callback; }

void CGameTimer::SetSpeed(float factor) {
  speed = factor;
  if (speedCallback) speedCallback(factor);
}

void CGameTimer::SetOnlineTest(OnlineTest test) { onlineTest = test; }

void CElapsedTimer::Restart() { startTime = lastTime = clock->Now(); }
