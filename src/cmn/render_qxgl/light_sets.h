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
