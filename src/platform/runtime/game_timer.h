#pragma once
// The game clocks: the simulation clock advances a fixed 330 units a step
// (9,900 a second); the interpolated clock adds the real time passed since
// the step's input frame, so that animation and cameras move smoothly
// between steps; the real-elapsed, frame and real-time clocks follow real
// time. One game timer owns them and is advanced once a frame.

#include <atomic>
#include <cstdint>

class CClock {
 public:
  virtual ~CClock() = default;
  virtual int32_t Now() = 0;
  // Now x x / rate B, truncated.
  virtual int32_t Scale(int32_t x);
  // Now / rate A.
  virtual float Ratio();
  virtual void SetRate(int32_t b, int32_t a);
  virtual void SetTime(int32_t time);
  virtual void Advance(int32_t delta);

  int32_t rateA = 0;
  int32_t rateB = 0;
  int32_t value = 0;
  uint8_t justSet = 0;
};

// Advanced by the match one step at a time; just-set until the first advance after SetTime.
class CSimClock final : public CClock {
 public:
  int32_t Now() override { return value; }
  void SetRate(int32_t b, int32_t a) override;
  void SetTime(int32_t time) override;
  void Advance(int32_t delta) override;
};

class CValueClock final : public CClock {
 public:
  int32_t Now() override { return value; }
  void SetRate(int32_t b, int32_t a) override;
  void SetTime(int32_t time) override { value = time; }
  void Advance(int32_t delta) override { value += delta; }
};

// The platform tick count.
class CFrameClock final : public CClock {
 public:
  int32_t Now() override;
};

// Milliseconds since the clock's base time; safe to read from any thread.
class CRealTimeClock final : public CClock {
 public:
  int32_t Now() override;
  // A 0 for either rate is taken as 1,000.
  void SetRate(int32_t b, int32_t a) override;
  // Takes the current time as the base and as the last reading.
  void Start();

  uint32_t baseTime = 0;
  std::atomic<int32_t> lastReading{0};
};

class CGameTimer {
 public:
  static constexpr int32_t kUnitsPerSecond = 9900;
  static constexpr int32_t kUnitsPerStep = 330;
  static constexpr int32_t kNormalCatchUpSteps = 4;
  static constexpr int32_t kNetworkCatchUpSteps = 10;

  using SpeedCallback = void (*)(float speed);
  // True when the network comm object's online flags include the ones asked.
  using OnlineTest = bool (*)(int flags);

  CGameTimer();
  // Rates and values of the clocks at start-up; called once by the game main.
  void Init();
  void ResetSimTimers();
  // Once a frame: now in milliseconds of the real-time clock, negative to read it.
  void Update(int32_t now);
  // Interpolated clock := simulation clock.
  void Sync();
  // The simulation and effects clocks (and the interpolated clock with them).
  void SetTime(int32_t time);
  // One simulation step on the three simulation clocks.
  void AdvanceStep();
  void Mark();
  void Restore();
  void SetSpeedCallback(SpeedCallback callback);
  // Stores the speed factor and tells the speed-change callback.
  void SetSpeed(float factor);
  // Installed by the network layer: the catch-up limit of its online mode.
  void SetOnlineTest(OnlineTest test);

  int32_t markedTime = 0;
  int32_t hold = 0;
  int32_t stepStart = 0;
  int32_t stepLength = 0;
  int32_t lastUpdate = 0;
  float speed = 1.0f;
  SpeedCallback speedCallback = nullptr;
  CSimClock simClock;
  // Second and third simulation clocks: the cameras' and the arena effects'.
  // Replays move the effects clock with the simulation clock, never the camera clock.
  CSimClock cameraClock;
  CSimClock effectsClock;
  CValueClock realElapsedClock;
  CValueClock interpolatedClock;
  CFrameClock frameClock;
  CRealTimeClock realTimeClock;

 private:
  void computeStepLength();

  OnlineTest onlineTest = nullptr;
};

// An interval measured against one of the clocks.
class CElapsedTimer {
 public:
  explicit CElapsedTimer(CClock* clock) : clock(clock) {}
  // Start time := last time := the clock's Now.
  void Restart();

  CClock* clock;
  int32_t startTime = 0;
  int32_t lastTime = 0;
};

extern CGameTimer g_ZYVTimer;
