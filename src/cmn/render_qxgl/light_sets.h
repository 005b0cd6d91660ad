#pragma once
// Small light helpers shared by the player, glass and arena lighting: the
// three-light set a player model is lit with, the holder that copies one
// light block to many objects, and the colour-word conversion.

#include <cstdint>
#include <vector>

#include "platform/math/vecmath.h"
#include "qxgl/math/irradiance.h"

class CRenderObjFastModel;
struct LightParameters;

// Red, green, blue and alpha of an ARGB word, each byte / 255.
void COLOUR_BytesToFloats(float out[4], uint32_t argb);

struct LightColour {
  uint8_t red, green, blue, alpha;
};

// The colour as an ARGB word.
uint32_t COLOUR_Word(LightColour c);

class PlayerLightSet {
 public:
  static constexpr int kLights = 3;

  PlayerLightSet();
  virtual ~PlayerLightSet() = default;
  virtual void Apply(CRenderObjFastModel* model) { ApplyToModel(model); }

  // Light i (0..2); nothing outside the range.
  void SetLight(int i, const Vector4& direction, LightColour colour);
  // False (outputs untouched) outside the range.
  bool GetLight(int i, Vector4* direction, LightColour* colour) const;
  // The model's lights 0..2 take the directions and colours; its render
  // state value 0 the ambient colour.
  void ApplyToModel(CRenderObjFastModel* model) const;
  // The block's light i takes the colour (bytes / 255, alpha 1) and the direction.
  void ApplyToLightBlock(LightParameters* block) const;

  int32_t lightCount = kLights;
  Vector4 directions[kLights];
  LightColour colours[kLights];
  LightColour ambient;
};

// One light block of the graphics layer (ten four-channel vectors).
using LightBlock = QXGL::IrradianceSet;
static_assert(sizeof(LightBlock) == 160);

class LightBlockHolder {
 public:
  virtual ~LightBlockHolder() = default;
  virtual void Apply(const std::vector<LightBlock*>& targets) const;

  void Set(const LightBlock& source) { block = source; }
  // Every colour times the scale; 0 clears them.
  void SetColourScale(float scale);
  void ClearColourScale() { QXGL::ClearColours(block); }
  // Adds another block at weight 1.
  void Blend(const LightBlock& other);

  LightBlock block = {};
};

// The source of one player light: ten coefficient vectors (red, green and
// blue terms, w 0), an intensity and a colour. The built light is the
// vectors scaled per channel by intensity × colour (w by intensity).
struct LightParameterRecord {
  float vectors[10][4];
  float intensity;
  float red, green, blue;
};

// The three light sets players are lit with (set 2 mirrored for the ice
// reflection), four lights each; only light 3, the blend of the others, is
// handed on.
struct PlayerLightSets {
  static constexpr int kSets = 3;
  static constexpr int kLights = 4;
  LightBlock lights[kSets][kLights];
};

// The lower, middle and upper records shared by every set (their intensity
// and colour follow the irradiance tuners).
constexpr int PLAYER_LIGHT_RECORDS = 3;
const LightParameterRecord* PlayerLights_Records();
void PlayerLights_BuildLight(const LightParameterRecord& record, LightBlock* light);
// Lights 0-2 from the records; light 3 = the blend of lights 0 to 3 in turn
// at weight 1, times 0.25, times intensity and colour (alpha, red, green, blue).
void PlayerLights_BuildSet(LightBlock set[PlayerLightSets::kLights], float intensity, const float colour[4]);
// Builds the three sets white at intensity 1, makes them current (the
// irradiance tuners' apply step rebuilds them until the release), and sets
// the records and the ambient colour and scale back to their first values.
void PlayerLights_Create(PlayerLightSets* sets);
// Rebuilds the sets from the irradiance tuners and installs them as the
// render facade's lights 0-2.
void PlayerLights_Update(PlayerLightSets* sets);
void PlayerLights_Release();
PlayerLightSets* PlayerLights_Current();
// Light 3 of the set of the level (above 2: set 0) with the ambient colour
// and scale applied, into target.
void PlayerLights_SetForPlayer(const PlayerLightSets* sets, int level, LightBlock* target);
// The ambient colour (four channels, the first always 1) and scale.
void PlayerLights_Ambient(float colour[4], float* scale);

// One entry of a light-shape table: ten points, a divisor and three scales.
struct LightShapeEntry {
  float points[10][3];
  float divisor;
  float scale[3];
};
// The light of entry n: its points (w 0), for n 0-3 first turned about the
// x axis by -π/2 · π/180 radians, then divided by the divisor and scaled per axis.
void PlayerLights_BuildOverrideLight(const LightShapeEntry& entry, int n, LightBlock* light);
