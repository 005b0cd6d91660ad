/*
 * Works out how overhead lights flatten a player's skin onto the ice, and draws the resulting
 * shadows and the mirrored reflection. Tuners fill the shared g_config; UpdateLights turns it and
 * a position into intensities, a nearest-first order and one matrix per light; Render then draws
 * from that stored state. UpdateLights therefore has to run again after the player moves or the
 * lights change. Shadow draws also spend a shared counter, which must be reset for drawing to go
 * on once it reaches its limit.
 */
#include "cmn/render_qxgl/shadow_object.h"

#include <algorithm>
#include <cmath>

#include "cmn/render_qxgl/render_tune.h"
#include "lib/cmn/render_qxgl/render.h"

namespace {

// The state value that ShadowObject::Render pushes, overrides for each light and pops.
constexpr int kShadowColourValue = 2;

ShadowLightConfig g_config;
int g_drawCount = 0;

// An integer tuner of "Render/Shadows", or the fallback before the registry.
int ShadowInt(const char* name, int fallback) {
  const TunerEntry* e = TUNER_Find(TUNER_GROUP_SHADOWS, name);
  return e ? e->value.integer : fallback;
}

float ShadowReal(const char* name, float fallback) {
  const TunerEntry* e = TUNER_Find(TUNER_GROUP_SHADOWS, name);
  return e ? e->value.real : fallback;
}

void PlaceFromTuners() {
  ShadowLights_Place(ShadowInt("Width Light Offset", 50), ShadowInt("Height Light Offset", 100),
                     ShadowInt("Length Light Offset", 49));
}

// Colour channels run from 0 to 1 and are rounded (0.5 gives 128), but alpha is already on the 0
// to 255 scale and is truncated (63.75 gives 63). Clamping keeps each one inside its own byte.
uint32_t ShadowColour(const ShadowLightConfig& c, float alpha) {
  auto byte = [](float v) { return static_cast<uint32_t>(std::clamp(v, 0.0f, 1.0f) * 255.0f + 0.5f); };
  const uint32_t a = static_cast<uint32_t>(std::clamp(alpha, 0.0f, 255.0f));
  return a << 24 | byte(c.red) << 16 | byte(c.green) << 8 | byte(c.blue);
}

}  // namespace

ShadowLightConfig& ShadowLights_Get() { return g_config; }

void ShadowLights_Reset() { g_config = ShadowLightConfig{}; }

// With the fallback offsets 50, 100 and 49 the distances are 2400, 4800 and 2352. A count of 0
// also takes the default branch and fills all four positions, which does no harm because no loop
// reads them.
void ShadowLights_Place(int a, int b, int c) {
  const float l = SHADOW_UNIT * a, h = SHADOW_UNIT * b, o = SHADOW_UNIT * c;
  Vector4* p = g_config.positions;
  switch (g_config.count) {
    case 1:
      p[0] = {0, h, 0, 1};
      break;
    case 2:
      p[0] = {-l, h, 0, 1};
      p[1] = {l, h, 0, 1};
      break;
    default:
      p[0] = {-l, h, o, 1};
      p[1] = {l, h, o, 1};
      p[2] = {l, h, -o, 1};
      p[3] = {-l, h, -o, 1};
      break;
  }
}

void ShadowLights_SetCount(int count) {
  // Layouts exist for one, two and four lights, so 3 is raised to 4 before clamping. The positions
  // depend on the count and must be placed again after it changes.
  g_config.count = std::clamp(count == 3 ? 4 : count, 0, SHADOW_MAX_LIGHTS);
  PlaceFromTuners();
}

// Each fallback is the field's current value, so a missing tuner leaves its setting alone, except
// that range loses any fraction. The count goes last because setting it also places the lights.
void ShadowLights_FromTuners() {
  ShadowLightConfig& c = g_config;
  c.range = static_cast<float>(ShadowInt("Cutoff Distance", static_cast<int>(c.range)));
  c.intensityScale = ShadowReal("Intensity", c.intensityScale);
  c.red = ShadowReal("Shad Col Red", c.red);
  c.green = ShadowReal("Shad Col Green", c.green);
  c.blue = ShadowReal("Shad Col Blue", c.blue);
  c.multiLight = ShadowInt("PC Shadow Cache", c.multiLight) > 0 ? 1 : 0;
  ShadowLights_SetCount(ShadowInt("Number of Shadows", c.count));
}

void ShadowLights_ApplyTuners(int32_t, int32_t, int32_t) { ShadowLights_FromTuners(); }

// Row 3 holds the translation. Column 1 is zero apart from that row, so whatever height goes in,
// 0.1 comes out.
Matrix4 SHADOW_FlatteningMatrix() {
  Matrix4 m = g_ZeroMatrix4;
  m(0, 0) = 1.0f;
  m(2, 2) = 1.0f;
  m(3, 1) = 0.1f;
  m(3, 3) = 1.0f;
  return m;
}

void SHADOW_ComputeLights(const Vector3& position, const ShadowLightConfig& config, ShadowLightState* state) {
  const int count = std::clamp(static_cast<int>(config.count), 0, SHADOW_MAX_LIGHTS);
  const float range = config.range * SHADOW_UNIT;
  float distance[SHADOW_MAX_LIGHTS];
  state->count = count;
  for (int i = 0; i < count; ++i) {
    const Vector4& light = config.positions[i];
    Vector4& v = state->toLight[i];
    v = {light.x - position.x, light.y - position.y, light.z - position.z, 0.0f};
    distance[i] = std::sqrt(v.x * v.x + v.y * v.y + v.z * v.z);
    float intensity = 0.0f;
    if (range > 0.0f && v.y > 0.0f) {
      // Strength falls with the square of the distance: at half the range t is 0.5, giving 0.75 of
      // the scale, or 0.375 with a scale of 0.5. The min holds t at 1, so lights past the range
      // give 0 and not a negative strength.
      const float t = std::min(distance[i], range) / range;
      intensity = config.intensityScale * (1.0f - t * t);
    }
    state->intensity[i] = intensity;
  }
  // Selection by distance; the strict comparison lets the lower index win a tie.
  bool taken[SHADOW_MAX_LIGHTS] = {};
  for (int k = 0; k < count; ++k) {
    int best = -1;
    for (int i = 0; i < count; ++i)
      if (!taken[i] && (best < 0 || distance[i] < distance[best])) best = i;
    taken[best] = true;
    state->order[k] = best;
  }
  for (int i = 0; i < count; ++i) {
    Matrix4& m = state->matrices[i];
    m = SHADOW_FlatteningMatrix();
    // A light this faint keeps the plain flattening matrix. With a threshold of zero or more, this
    // also keeps out lights that are not above the player, whose d.y could make the divisions
    // below fail.
    if (state->intensity[i] <= config.threshold) continue;
    Vector4 d = state->toLight[i];
    const float length = distance[i];
    d.x /= length;
    d.y /= length;
    d.z /= length;
    const float h = config.planeHeight;
    // Slides each point along the light's ray until it meets the plane at height h: x becomes x -
    // (y - h) * d.x / d.y. With d = (0.6, 0.8, 0) and h = 0.1, a point at y = 8.1 moves 6 units in
    // -x, and a point already at h stays put.
    m(1, 0) = -d.x / d.y;
    m(1, 2) = -d.z / d.y;
    m(3, 0) = h * d.x / d.y;
    m(3, 2) = h * d.z / d.y;
  }
}

int SHADOW_DrawCount() { return g_drawCount; }
void SHADOW_ResetDrawCount() { g_drawCount = 0; }

bool SHADOW_TakeDraw() {
  if (g_drawCount >= SHADOW_MAX_DRAWS) return false;
  ++g_drawCount;
  return true;
}

// lights.count stays 0 here, so Render draws nothing until UpdateLights has run.
ShadowObject::ShadowObject(CRenderFastModel* model, CSkeleton* skeleton, int partIndex)
    : RenderSkin(model, skeleton, partIndex) {
  const Matrix4 flat = SHADOW_FlatteningMatrix();
  for (Matrix4& m : lights.matrices) m = flat;
  for (int i = 0; i < SHADOW_MAX_LIGHTS; ++i) {
    lights.toLight[i] = {0, 0, 0, 0};
    lights.intensity[i] = 0.0f;
    lights.order[i] = i;
  }
}

void ShadowObject::UpdateLights(const Vector3& playerPosition) {
  const Vector3 origin = {0, 0, 0};
  SHADOW_ComputeLights(fixedOrigin ? origin : playerPosition, g_config, &lights);
}

// Without updatePose the call goes past RenderSkin::Render to the fast-model render, so that a
// later light can reuse the pose of an earlier draw.
void ShadowObject::DrawOnce(bool updatePose) {
  CRender::NextStencilRef();
  if (updatePose)
    RenderSkin::Render();
  else
    CRenderObjFastModel::Render();
}

void ShadowObject::Render() {
  const ShadowLightConfig& c = g_config;
  // The placement is copied because matrix is overwritten for each light and used as the output of
  // Multiply.
  const Matrix4 own = matrix;
  CRender::PushStateValue(kShadowColourValue, ShadowColour(c, 0.0f));
  for (int k = 0; k < lights.count; ++k) {
    const int i = lights.order[k];
    // Lights placed by ShadowLights_Place share one height and weaken with distance, so after the
    // first faint one the rest are faint too. The threshold is tested first so that a skipped
    // light does not spend a draw.
    if (lights.intensity[i] <= c.threshold || !SHADOW_TakeDraw()) break;
    CRender::ApplyStateValue(kShadowColourValue, ShadowColour(c, lights.intensity[i] * 255.0f));
    // The first argument receives the product. With fixedOrigin the lights were computed around
    // the origin, so the skin is flattened in its own space and then placed; otherwise it is
    // placed first and flattened in the world.
    if (fixedOrigin)
      lights.matrices[i].Multiply(matrix, own);
    else
      own.Multiply(matrix, lights.matrices[i]);
    // The nearest light's draw updates the pose; the later ones repeat that only when multiLight
    // is set.
    DrawOnce(k == 0 || c.multiLight);
  }
  matrix = own;
  CRender::PopStateValue(kShadowColourValue);
}

ReflectionObject::ReflectionObject(RenderSkin* mirrored) : skin(mirrored) {}

ReflectionObject::~ReflectionObject() { CRenderObj::Delete(skin); }

void ReflectionObject::Render() {
  if (!skin) return;
  static const Matrix4 kMirror = {{1, 0, 0, 0, 0, -1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1}};
  // The skin's placement doubles as the output of the product, so it is saved here and put back
  // after the draw; otherwise each frame would flip it again.
  const Matrix4 placement = skin->matrix;
  placement.Multiply(skin->matrix, kMirror);
  skin->Render();
  skin->matrix = placement;
}
