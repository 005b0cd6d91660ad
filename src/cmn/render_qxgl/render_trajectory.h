#pragma once
// Trajectories that also carry a colour and a few scalar channels, through
// which replays and scripts drive the arena's lights, light effects and
// fireworks; the controller that places the five lights of the light rig from
// a preset table; and the rig itself.
//
// Every extra channel keeps three keys like the base's position, three
// previous keys (the keys of the previous evaluation) and an output copied
// from the current key when a controller evaluates the trajectory.

#include <cstdint>

#include "anim/trajectory/trajectory.h"
#include "platform/math/vecmath.h"

template <class T>
struct RenderChannel {
  T keys[CTrajectory::kKeys];
  T previousKeys[CTrajectory::kKeys];
  T output;

  void Rest(const T& value) {
    for (int i = 0; i < CTrajectory::kKeys; ++i) keys[i] = previousKeys[i] = value;
    output = value;
  }
  // Keys 0..last into the previous keys (nothing for a negative last).
  void StoreKeys(int last) {
    for (int i = 0; i <= last && i < CTrajectory::kKeys; ++i) previousKeys[i] = keys[i];
  }
  void CopyToOutput() { output = keys[0]; }
};

using ColourChannel = RenderChannel<Vector4>;
using ValueChannel = RenderChannel<float>;

constexpr Vector4 kRestColour = {0.0f, 0.0f, 0.0f, 1.0f};

// The five lights of the light rig.
class CRenderTrajectoryColour : public CTrajectory {
 public:
  CRenderTrajectoryColour();
  // The base copy, then the colour keys, previous keys, output and last-key index.
  void CopyFrom(const CTrajectory& other) override;
  void Reset() override;
  // Colour keys 0..lastKey (none while it is negative), then the base's.
  void StorePrevious() override;
  void CopyOutputs() { colour.CopyToOutput(); }

  ColourChannel colour;
  // The last key stored as previous; cleared (0) when a controller binds it.
  int32_t lastKey = -1;
};

// The six fireworks: a colour and two values the script players write.
class CRenderTrajectoryColour1 : public CTrajectory {
 public:
  CRenderTrajectoryColour1();
  void Reset() override;
  // Keys 0 and 1 of every extra channel, then the base's.
  void StorePrevious() override;
  void CopyOutputs();

  ColourChannel colour;
  ValueChannel valueA;
  ValueChannel valueB;
};

// The four light effects: A the light's size, B its aim distance, the angle
// its cone angle; the omni flag asks for an omni glow.
class CRenderTrajectoryColour3 : public CTrajectory {
 public:
  CRenderTrajectoryColour3();
  void Reset() override;
  void StorePrevious() override;
  void CopyOutputs();

  ColourChannel colour;
  ValueChannel valueA;
  ValueChannel valueB;
  ValueChannel angle;
  uint8_t omni = 0;
};

constexpr int LIGHTRIG_LIGHTS = 5;
constexpr int LIGHTRIG_PRESET_ROWS = 6;

struct LightRigPreset {
  float x, y, z;
  float red, green, blue;
};

// The preset table: row (0..5) x light (0..4).
const LightRigPreset& LIGHTRIG_Preset(int row, int light);

// Places one light of the rig at its preset.
class CLightRigController : public CTrajectoryController {
 public:
  explicit CLightRigController(int lightIndex);
  ~CLightRigController() override;

  // Enables the controller, attaches the trajectory and marks it driven.
  void Bind(CRenderTrajectoryColour* trajectory);
  void Unbind();
  void OnDetach() override {}
  // Position, identity rotation and colour from the preset entry; nothing
  // unless a trajectory is bound.
  void Evaluate() override;
  void EvaluatePath() override;

  CRenderTrajectoryColour* Bound() const;

  int32_t lightIndex;
  int32_t presetRow = 0;
  uint8_t mirrored = 0;
};

// Five colour trajectories, controller i bound to trajectory i.
struct LightRig {
  CRenderTrajectoryColour* trajectories[LIGHTRIG_LIGHTS] = {};
  CLightRigController* controllers[LIGHTRIG_LIGHTS] = {};
};

// Creates the five trajectories and controllers (controller i with light
// index i, bound at once); null when any cannot be allocated.
LightRig* RENDER_CreateLightRig();
void RENDER_DestroyLightRig(LightRig* rig);
// Row and mirror flag of every controller; then each light is placed again.
void LIGHTRIG_SetPreset(LightRig* rig, int row, bool mirrored);
