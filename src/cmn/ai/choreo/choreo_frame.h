#pragma once
// One displayed frame of a replay, computed from the two frame records around
// the display time: per handle, whether either record holds it, the pose to
// show and the animations to play. Pure: the choreography manager applies it
// to the match objects, and the fuzz target and tests call it alone.

#include <cstdint>

#include "cmn/ai/choreo/frame_record.h"
#include "cmn/ai/world/vector3.h"

// Which records hold a handle.
enum ChoreoPresence : int { CHOREO_IN_NEITHER = 0, CHOREO_IN_A = 1, CHOREO_IN_B = 2, CHOREO_IN_BOTH = 3 };

// Which way the puck's position came, by the contact value c of B and the fraction f.
enum ChoreoPuckBranch : int {
  CHOREO_PUCK_STRAIGHT = 0,      // no contact in the step: A to B
  CHOREO_PUCK_FROM_CONTACT = 1,  // c <= f: from the contact point to B
  CHOREO_PUCK_TO_CONTACT = 2,    // f < c: from A to the contact point
};

// Play flags of an animation started by the playback.
constexpr uint32_t CHOREO_PLAY_MIRRORED = 8;
constexpr uint32_t CHOREO_PLAY_LOOPING = 16;
constexpr uint32_t CHOREO_PLAY_NO_RATE = 32;
constexpr int CHOREO_BENCH_IDLE_ANIMATION = 226;

// One animation as the playback starts it.
struct ChoreoAnimPlay {
  int32_t id = 0;
  uint32_t playFlags = 0;
  float rate = 1.0f;
  float time = 0.0f;
  float blendIn = 0.0f;
  float weight = -1.0f;  // layers: the weight applied, -1 for an empty weight slot
};

struct ChoreoPose {
  int presence = CHOREO_IN_NEITHER;
  int controlMode = 0;  // figures: 0 hidden, 1 bench, 2 AI-driven
  CFVector3 position{0.0f, 0.0f, 0.0f};
  CFVector3 velocity{0.0f, 0.0f, 0.0f};
  float facing = 0.0f;
  int32_t attach = 0;
  bool partFlags = false;
  bool helmetOn = true;
  bool helmetLoose = false;  // both records carry the helmet
  Vector4 helmetRotation{0.0f, 0.0f, 0.0f, 1.0f};
  Vector3 helmetPosition{0.0f, 0.0f, 0.0f};
  bool benchIdle = false;  // a bench figure: the bench idle plays
  bool mirrored = false;
  int32_t animCount = 0;   // played in this order: the last layer first
  ChoreoAnimPlay anims[CHOREO_MAX_LAYERS];
  // The puck.
  Vector4 rotation{0.0f, 0.0f, 0.0f, 1.0f};
  int branch = CHOREO_PUCK_STRAIGHT;
  bool held = false;
};

// What the playback takes from the rink: the bench line, the bench facing
// (the positive side's; the other side faces the opposite way) and the
// coaches' standing height.
struct ChoreoRink {
  float benchLine = 0.0f;
  float benchFacing = 0.0f;
  float coachHeight = 0.0f;
};

struct ChoreoFrame {
  bool refused = false;  // a record was refused: every figure hidden, nets and puck left alone
  ChoreoPose pose[CHOREO_HANDLES];
};

// Builds the frame at fraction f (0..1) between records A and B; a record that
// fails its index refuses the whole frame, a missing one (null or 0 bytes)
// holds no handle.
void CHOREO_BuildFrame(const uint8_t* a, int sizeA, const uint8_t* b, int sizeB, float f, const ChoreoRink& rink,
                       ChoreoFrame& frame);

// An animation of a record as played at fraction f: rate, flags, advanced time.
ChoreoAnimPlay CHOREO_AnimAt(const ChoreoAnim& anim, bool mirrored, bool layer, float f);
