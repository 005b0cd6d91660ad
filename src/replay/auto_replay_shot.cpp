/*
 * Implements the replay shots as small step machines over a clip of recorded time. Create picks
 * the class for a kind, Reset puts the counter at -1, Advance runs the countdown, and Begin
 * performs the step that is due, sets the next countdown or returns -1 to finish. The caller
 * raises stepCounter after Begin, and both classes rely on that to tell their steps apart. Clip
 * times are in ticks, and ReplaySpeed converts a clip's length into the playback percentage that
 * fills the wanted seconds.
 */
#include "replay/auto_replay_shot.h"

#include <cmath>
#include <new>

#include "camera/camera_hilights.h"
#include "camera/camera_manager.h"
#include "camera/camera_natives.h"
#include "camera/camera_rows.h"
#include "camera/camera_system.h"
#include "camera/scene_detail.h"
#include "camera/screen_transitions.h"
#include "platform/math/rand.h"
#include "platform/runtime/print.h"
#include "replay/instant_replay.h"
#include "replay/replay_manager.h"

namespace {

// Recorded frames of 82.5 ticks: 9,900 ticks a second over 120 frames a second.
constexpr double kTicksPerFrame = 82.5;
constexpr double kFramesPerSecond = 120.0;
// Just under a half, so that rounding to nearest acts as rounding down while a whole number
// survives: 600 becomes 599.500001 and rounds to 600, but 599.6 gives 599.
constexpr double kRoundDown = 0.499999;
// Player numbers 0-40 are camera targets 9-49.
constexpr int kPlayerTarget = 9;
constexpr int kReplayView = 16;
constexpr int kReplayViewFar = 17;
constexpr int kModeFollow = 15;
constexpr int kModeFar = 16;
constexpr int kPreloadTransition = 12;
constexpr float kStopStep = 0.001f;
constexpr float kOneCameraSeconds = 5.0f;
constexpr float kShortSeconds = 4.0f;
constexpr float kMultiSeconds = 5.0f;
constexpr float kMultiCameraSeconds = 2.5f;

// The two-camera clip's first camera: modes 8, 13, 7, 14 and 10 by weight.
constexpr RandomPickTable kFirstCamera = {{30, 25, 30, 10, 5}, 100, {8, 13, 7, 14, 10}};
static_assert(30 + 25 + 30 + 10 + 5 == 100, "the first camera's weights make their total");

// Requests mode 0 itself, so it has to run before the shot requests its own camera mode.
void stopBehaviour() {
  KORUND_RequestMode(0, 0.0f);
  KORUND_Step(kStopStep);
  KORUND_Step(kStopStep);
}

void highlight(int32_t player) { CM_SetPlayerHighlight(player, 1.0f); }

// Kinds 1-4: one camera over one pass of the clip.
class CClipShot final : public CAutoReplayShot {
 public:
  CClipShot(int32_t kind, int32_t p0, int32_t p1, int32_t p2, int32_t p3, PinnedReplay* pinned, const Vector3* vectors)
      : CAutoReplayShot(kind, p0, p1, p2, p3, pinned, vectors) {}
  int32_t Begin(int32_t phase) override;

 private:
  // Sets both the playback speed and the countdown, so the clip is paced to last as long as the
  // step.
  float seconds() const { return kind == AUTOREPLAY_PAIR || kind == AUTOREPLAY_HIT ? kOneCameraSeconds : kShortSeconds; }
};

// Plays the clip on the first step, when the counter is -1, and ends the replay on the second,
// when it is 0.
int32_t CClipShot::Begin(int32_t) {
  if (stepCounter == 0) return -1;
  int32_t start = p[0] - AUTOREPLAY_TICKS_BEFORE, end = p[0] + AUTOREPLAY_TICKS_AFTER;
  if (pinned) {
    start = pinned->TimeOf(pinned->startFrame) + AUTOREPLAY_PINNED_START;
    end = pinned->TimeOf(pinned->endFrame);
  } else if (kind == AUTOREPLAY_SAVE || kind == AUTOREPLAY_STOPPAGE) {
    // The window reaches past the event, so its end is held to the newest recorded time; the speed
    // is then worked out from the shorter clip.
    const int32_t newest = AUTOREPLAY_NewestTime();
    if (end > newest) end = newest;
  }
  CM_StartShot(0);
  // The shot's effects clear the player highlights: they come first, so that
  // the shot's players stay lit.
  CM_SetShotEffects(0);
  int32_t viewPlayer = p[1], subject = p[2];
  int view = kReplayView, mode = kModeFollow;
  switch (kind) {
    case AUTOREPLAY_SAVE:
      highlight(p[2]);
      highlight(p[3]);
      view = kReplayViewFar;
      mode = kModeFar;
      // A save carries a time in p[1], so the defaults taken from p[1] and p[2] are both replaced
      // by the player in p[3].
      viewPlayer = subject = p[3];
      break;
    case AUTOREPLAY_STOPPAGE:
      highlight(p[1]);
      if (p[2] != -1) highlight(p[2]);
      view = kReplayViewFar;
      // Without a second player the camera follows the first, as -1 is no usable subject.
      if (p[2] == -1) subject = p[1];
      break;
    default:
      highlight(p[1]);
      highlight(p[2]);
      break;
  }
  TRANS_SetPreload(kPreloadTransition);
  // Player 4, for example, becomes camera target 13.
  CM_SetViewAndTarget(CM_GetRow(0), view, viewPlayer + kPlayerTarget, 0);
  stopBehaviour();
  KORUND_RequestModeFor(mode, subject);
  cameraMode = mode;
  const float speed = ReplaySpeed(end - start, seconds());
  clipStart = start;
  clipEnd = end;
  clipSpeed = speed;
  if (pinned) {
    // A pinned replay is played as a view of its own, so its speed and position are set on it
    // before it is handed over.
    pinned->speed = speed;
    pinned->speedCurve = nullptr;
    pinned->Seek(start);
    ReplayManager::PlayView(pinned);
  } else {
    ReplayManager::PlayRange(start, end, speed);
  }
  countdown = seconds();
  return 1;
}

// Kind 5: two cameras 2.5 s apart over one pass of the clip.
class CMultiAngleShot final : public CAutoReplayShot {
 public:
  CMultiAngleShot(int32_t kind, int32_t p0, int32_t p1, int32_t p2, int32_t p3, PinnedReplay* pinned,
                  const Vector3* vectors)
      : CAutoReplayShot(kind, p0, p1, p2, p3, pinned, vectors) {}
  int32_t Begin(int32_t phase) override;
};

// Runs three steps: -1 starts the clip with the first camera, 0 changes the camera while the clip
// plays on, and 1 ends the replay. The clip is timed for 5 s, which is two countdowns of 2.5 s.
int32_t CMultiAngleShot::Begin(int32_t) {
  if (stepCounter > 0) return -1;
  // p[1] is the start time and p[0] the end time, so the clip spans both with a margin at either
  // side.
  int32_t start = p[1] - AUTOREPLAY_TICKS_BEFORE, end = p[0] + AUTOREPLAY_MULTI_TICKS_AFTER;
  if (pinned) {
    start = pinned->TimeOf(pinned->startFrame);
    end = pinned->TimeOf(pinned->endFrame);
  } else {
    const int32_t newest = AUTOREPLAY_NewestTime();
    if (end > newest) end = newest;
  }
  const float speed = ReplaySpeed(end - start, kMultiSeconds);
  // Only the second camera starts a new shot here; the first step leaves these calls out.
  if (stepCounter == 0) {
    CM_StartShot(0);
    CM_SetLead(CM_GetRow(0), 0.0f);
    TRANS_SetPreload(kPreloadTransition);
  }
  highlight(p[2]);
  if (p[3] >= 0) highlight(p[3]);
  if (stepCounter < 0) {
    cameraMode = RandomPick(kFirstCamera);
    stopBehaviour();
    KORUND_RequestMode(cameraMode, 0.0f);
    clipStart = start;
    clipEnd = end;
    clipSpeed = speed;
    // Not repeated on the second step, which would send the clip back to its start.
    ReplayManager::PlayRange(start, end, speed);
  } else {
    const float* reference = CM_GetShotReference();
    // Chosen from the first step's mode, still held in cameraMode, and from where that camera last
    // stood. Without a shot reference its z counts as 0.
    cameraMode = AUTOREPLAY_SecondCamera(cameraMode, KORUND_GetLastEye(), reference ? reference[2] : 0.0f,
                                         KORUND_LastTargetPoint());
    KORUND_RequestMode(cameraMode, 0.0f);
  }
  countdown = kMultiCameraSeconds;
  return 1;
}

}  // namespace

// Multi and save shots read four vectors from the given array and the other kinds two, so the
// array must be at least that long. A null array leaves the vectors at their defaults.
CAutoReplayShot::CAutoReplayShot(int32_t kind, int32_t p0, int32_t p1, int32_t p2, int32_t p3, PinnedReplay* pinned,
                                 const Vector3* given)
    : kind(kind), pinned(pinned), p{p0, p1, p2, p3, -1} {
  flags &= ~1u;
  const bool four = kind == AUTOREPLAY_MULTI || kind == AUTOREPLAY_SAVE;
  if (four) p[4] = 5;
  if (given)
    for (int i = 0; i < (four ? 4 : 2); ++i) vectors[i] = given[i];
}

// Returns null for an unknown kind and also when memory runs out, so the result must be checked.
// The shot comes from new and is released with delete.
CAutoReplayShot* CAutoReplayShot::Create(int32_t kind, int32_t p0, int32_t p1, int32_t p2, int32_t p3,
                                         PinnedReplay* pinned, const Vector3* vectors) {
  if (kind == AUTOREPLAY_MULTI) return new (std::nothrow) CMultiAngleShot(kind, p0, p1, p2, p3, pinned, vectors);
  if (kind >= AUTOREPLAY_PAIR && kind <= AUTOREPLAY_HIT)
    return new (std::nothrow) CClipShot(kind, p0, p1, p2, p3, pinned, vectors);
  PRINT_print(PRINT_GENERAL, "CAutoReplayShot::Create - there is no shot kind %d\n", kind);
  return nullptr;
}

int32_t CAutoReplayShot::Reset() {
  stepCounter = -1;
  if (kind == AUTOREPLAY_MULTI || kind == AUTOREPLAY_SAVE) {
    word2 = 3;
    return 3;
  }
  return 0;
}

// A shot reading from the ring needs the start of its window to be held there; a pinned or multi
// shot is not checked.
bool CAutoReplayShot::IsReady() const {
  if (kind == AUTOREPLAY_MULTI || pinned) return true;
  const DataManager* ring = ReplayManager::Ring();
  return ring && ring->Contains(p[0] - AUTOREPLAY_TICKS_BEFORE);
}

// A countdown of 0 is due at once, and so is one equal to the elapsed time. Any excess is dropped:
// 0.016 s left with 0.033 s elapsed sets 0 and does not shorten the next step.
bool CAutoReplayShot::Advance(float seconds) {
  if (countdown > 0.0f && countdown > seconds) {
    countdown -= seconds;
    return false;
  }
  countdown = 0.0f;
  return true;
}

// The result is a percentage. 24,750 ticks are 300 recorded frames; spread over 5 s, or 600
// frames, they play at 50. An empty or reversed clip, or a time too short for one frame, gives 0.
float ReplaySpeed(int32_t ticks, float seconds) {
  const double frames = std::nearbyint(kFramesPerSecond * seconds - kRoundDown);
  if (frames <= 0.0 || ticks <= 0) return 0.0f;
  return static_cast<float>(ticks * 100.0 / kTicksPerFrame / frames);
}

// Walks the weights, subtracting those it passes. With the first-camera table, r 60 drops to 30,
// then to 5, which is below the third weight of 30, so mode 7 is picked. Weights that fall short
// of the total fall back to the first value.
int32_t RandomPick(const RandomPickTable& table) {
  if (table.total <= 0) return table.values[0];
  int64_t r = RAND_next() % static_cast<uint32_t>(table.total);
  for (int i = 0; i < AUTOREPLAY_PICK_ENTRIES; ++i) {
    if (table.weights[i] > r) return table.values[i];
    r -= table.weights[i];
  }
  return table.values[0];
}

// Returning the first mode keeps the same kind of camera for the second half. The z tests take the
// reference's sign as the end of play: with reference z 40, an eye at 30 is past a target at 25,
// and an eye at -5 is at the other end.
int32_t AUTOREPLAY_SecondCamera(int32_t first, const Vector3& eye, float referenceZ, const Vector3& target) {
  const bool otherEnd = (eye.z < 0.0f) != (referenceZ < 0.0f);
  const bool pastMark = referenceZ >= 0.0f ? eye.z > target.z : eye.z <= target.z;
  switch (first) {
    case 13:
      return RandomPercent(35) ? 10 : 13;
    case 8:
      if (pastMark) return RandomPercent(50) ? 9 : 8;
      return RandomPercent(35) ? 10 : 8;
    case 7:
      if (otherEnd) return 10;
      if (RandomPercent(35)) return 9;
      // Drawn only when the 35 percent pick failed, so mode 14 comes up in about 19.5 percent of
      // cases and mode 7 in 45.5.
      return RandomPercent(30) ? 14 : 7;
    default:
      return first;
  }
}

// Gives the time of the ring's last closed frame, or 0 without a ring; a clip cut to zero or
// negative length by that gets speed 0.
int32_t AUTOREPLAY_NewestTime() {
  const DataManager* ring = ReplayManager::Ring();
  return ring ? ring->TimeOf(ring->lastClosed) : 0;
}
