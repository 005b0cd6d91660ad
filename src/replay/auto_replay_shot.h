#pragma once
// Automatic replay shots: what the automatic replay manager plays after a
// goal, a save or another notable moment. A shot cuts a clip out of the
// replay recording (or plays a pinned replay), chooses a camera (a fixed view
// of camera row 0 or a Korund camera mode), lights up its players and plays
// the clip at the speed that makes it last a fixed number of seconds. Times
// are replay-clock ticks, 9,900 a second. The story engine builds and owns
// the shots; the manager only runs them.

#include <cstdint>

#include "platform/math/vecmath.h"

class PinnedReplay;

constexpr int32_t AUTOREPLAY_TICKS_BEFORE = 20000;
constexpr int32_t AUTOREPLAY_TICKS_AFTER = 10000;
constexpr int32_t AUTOREPLAY_MULTI_TICKS_AFTER = 5000;
constexpr int32_t AUTOREPLAY_PINNED_START = 17000;
constexpr int AUTOREPLAY_PICK_ENTRIES = 20;

// The kinds the story engine builds (kind 5 the two-camera clip).
enum AutoReplayShotKind : int32_t {
  AUTOREPLAY_PAIR = 1,
  AUTOREPLAY_SAVE = 2,
  AUTOREPLAY_STOPPAGE = 3,
  AUTOREPLAY_HIT = 4,
  AUTOREPLAY_MULTI = 5,
};

class CAutoReplayShot {
 public:
  // Kinds 1-5; p0..p3 as the kind's table names them (kind 5 and 2 take four
  // vectors, the others two; null vectors are zero).
  static CAutoReplayShot* Create(int32_t kind, int32_t p0, int32_t p1, int32_t p2, int32_t p3,
                                 PinnedReplay* pinned = nullptr, const Vector3* vectors = nullptr);

  // Runs the shot's next step: -1 ends the replay, 1 goes on.
  virtual int32_t Begin(int32_t phase) = 0;
  // The step counter back to -1; the phase the manager is to pass.
  virtual int32_t Reset();
  virtual ~CAutoReplayShot() = default;
  virtual void NoOp4() {}
  virtual void NoOp5(int32_t) {}
  virtual void NoOp6() {}
  // Whether the clip can be played now.
  virtual bool IsReady() const;
  virtual int32_t EventTime() const { return p[0]; }
  virtual bool AlwaysTrue() const { return true; }
  virtual bool NotStarted() const { return stepCounter < 0; }
  // Counts the countdown down by seconds; true once it has run out.
  virtual bool Advance(float seconds);

  CAutoReplayShot(const CAutoReplayShot&) = delete;
  CAutoReplayShot& operator=(const CAutoReplayShot&) = delete;

  int32_t kind;
  int32_t word1 = -1;
  int32_t word2 = -1;
  int32_t stepCounter = -1;
  PinnedReplay* pinned;
  float countdown = 0.0f;
  uint32_t flags = 0;
  int32_t p[5];
  uint8_t byte0 = 0;
  Vector3 vectors[4] = {};

  // The clip the last Begin cut and the speed it played at (for the prints and tests).
  int32_t clipStart = 0;
  int32_t clipEnd = 0;
  float clipSpeed = 0.0f;
  // The camera mode the last Begin asked for.
  int32_t cameraMode = 0;

 protected:
  CAutoReplayShot(int32_t kind, int32_t p0, int32_t p1, int32_t p2, int32_t p3, PinnedReplay* pinned,
                  const Vector3* vectors);
};

// A weighted pick: up to 20 weights with their total and a value each.
struct RandomPickTable {
  int32_t weights[AUTOREPLAY_PICK_ENTRIES];
  int32_t total;
  int32_t values[AUTOREPLAY_PICK_ENTRIES];
};

// The speed in percent that plays ticks of recording in seconds of real time;
// 0 for an empty or reversed clip or no time.
float ReplaySpeed(int32_t ticks, float seconds);
// r = RAND_next modulo the total; the first entry whose weight exceeds r,
// subtracting each weight in turn; the first value when none does (or the
// total is not above 0).
int32_t RandomPick(const RandomPickTable& table);
// The two-camera clip's second camera from the first one's mode, the camera
// system's last eye, the shot reference point's z and the camera natives'
// last target point (draws RandomPercent for modes 7, 8 and 13).
int32_t AUTOREPLAY_SecondCamera(int32_t first, const Vector3& eye, float referenceZ, const Vector3& target);
// The newest recorded frame's time, 0 when nothing is recorded.
int32_t AUTOREPLAY_NewestTime();
