#pragma once
// Planar player shadows on the ice and the ice reflection: a ShadowObject
// draws its skin flattened onto the ice once for each of up to four overhead
// lights, nearest first, in the shadow colour with the light's strength as
// alpha; a ReflectionObject draws the skin it owns mirrored in the ice. The
// shadow-light configuration is shared by every shadow and comes from the
// "Render/Shadows" tuners.

#include <cstdint>

#include "lib/cmn/render_qxgl/render_fast_model.h"
#include "platform/math/vecmath.h"

constexpr int SHADOW_MAX_LIGHTS = 4;
// Shadow draws allowed in one frame, shared with the glass reflections.
constexpr int SHADOW_MAX_DRAWS = 60;
constexpr float SHADOW_UNIT = 48.0f;

struct ShadowLightConfig {
  int32_t count = 4;
  float range = 160.0f;  // in units of 48
  float intensityScale = 0.5f;
  float red = 0, green = 0, blue = 0;
  float planeHeight = 0.1f;
  float threshold = 0.02f;
  uint8_t multiLight = 1;
  Vector4 positions[SHADOW_MAX_LIGHTS] = {};
};

// The configuration every shadow reads.
ShadowLightConfig& ShadowLights_Get();
// Back to the initial values (no lights placed).
void ShadowLights_Reset();
// Count (3 becomes 4), range, intensity scale, colour, the three light
// offsets and the multi-light flag from the "Render/Shadows" tuners.
void ShadowLights_FromTuners();
// Sets the count and places the lights again with the offset tuners.
void ShadowLights_SetCount(int count);
// l = 48 a, h = 48 b, o = 48 c: one light at (0, h, 0), two at (∓l, h, 0),
// four at (-l, h, o), (l, h, o), (l, h, -o), (-l, h, -o).
void ShadowLights_Place(int a, int b, int c);
// The apply step of the "Render/Shadows" group.
void ShadowLights_ApplyTuners(int32_t, int32_t, int32_t);

// Drops y and lifts the result to y = 0.1.
Matrix4 SHADOW_FlatteningMatrix();

// The lights of one shadow for one player position.
struct ShadowLightState {
  Matrix4 matrices[SHADOW_MAX_LIGHTS];
  Vector4 toLight[SHADOW_MAX_LIGHTS];
  float intensity[SHADOW_MAX_LIGHTS];
  int32_t order[SHADOW_MAX_LIGHTS];  // nearest first
  int32_t count = 0;
};

// Intensities, order and projection matrices for a player at position. A
// light with no range, or level with or below the player, casts nothing
// (intensity 0) instead of dividing by zero.
void SHADOW_ComputeLights(const Vector3& position, const ShadowLightConfig& config, ShadowLightState* state);

// The frame's shadow draws: the shadow list's pre-draw sets 0.
int SHADOW_DrawCount();
void SHADOW_ResetDrawCount();
// Takes one draw of the frame's allowance; false once it is spent.
bool SHADOW_TakeDraw();

class ShadowObject : public RenderSkin {
 public:
  static constexpr int kType = 1054;

  ShadowObject(CRenderFastModel* model, CSkeleton* skeleton, int partIndex);

  int GetType() const override { return kType; }
  // Lights for the player's position (the origin with the fixed-origin flag).
  // A draw flattens the skin at its placement onto the ice from the light.
  void UpdateLights(const Vector3& playerPosition);
  void Render() override;

  ShadowLightState lights;
  uint8_t fixedOrigin = 0;

 protected:
  // One flattened draw of the skin's parts.
  virtual void DrawOnce(bool updatePose);
};

class ReflectionObject : public CRenderObj {
 public:
  static constexpr int kType = 1053;

  // Takes ownership of the skin.
  explicit ReflectionObject(RenderSkin* skin);
  ~ReflectionObject() override;

  int GetType() const override { return kType; }
  // The skin at its placement mirrored in the ice (then diag(1, -1, 1, 1)),
  // then at its placement again.
  void Render() override;

  Matrix4 matrix = g_IdentityMatrix4;
  RenderSkin* skin;
};
