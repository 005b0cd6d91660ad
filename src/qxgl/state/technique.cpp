/*
 * Brings the device to the state a technique starts from, then lets lights and the texture factor
 * be set on top. SetUpTechnique picks hardware or software vertex processing for the chosen path
 * and sends the window context's fog settings either to the device's own fog or to the shader
 * constants. The call cache carries the technique flag and the last fog inputs from one call to
 * the next. SetLightBlock has to follow SetUpTechnique, which switches lighting off.
 */
#include "qxgl/state/technique.h"

#include <algorithm>
#include <cmath>
#include <iterator>

#include "host/d3d8/direct3d.h"
#include "qxgl/caps/caps.h"
#include "qxgl/caps/vendor_quirks.h"
#include "qxgl/device/device_context.h"
#include "qxgl/device/render_method_constants.h"
#include "qxgl/state/call_cache.h"

namespace QXGL {

using namespace D3D8;

namespace {

constexpr uint32_t kWorkaroundAdapter = 0x104A0010;
constexpr uint32_t kWorkaroundVendorBits = 0x8086;
constexpr uint32_t kLitLights = 3;
// These scales let a base-2 exponential reproduce the base-e fog curves: 2^(-1.442695 d) equals
// e^(-d), and the second does the same for the squared form.
constexpr float kExpFogScale = 1.442695f;       // 1 / ln 2
constexpr float kExpSquaredFogScale = 1.2011224f;  // 1 / sqrt(ln 2)

void RewriteTexCoordIndices(const CapsRecord& caps) {
  const bool affected = caps.vendorAndDevice == kWorkaroundAdapter ||
                        (caps.vendorId & kWorkaroundVendorBits) == kWorkaroundVendorBits;
  D3D8::Device* device = GetD3DDevice();
  if (!affected || !device) return;
  for (uint32_t stage = 0; stage < kStageCount; ++stage)
    device->SetTextureStageState(stage, D3DTSS_TEXCOORDINDEX, stage);
}

// z / w of the eye-space depth after the projection.
float ProjectedDepth(float depth, const Matrix4& projection) {
  Vector4 point{0.0f, 0.0f, depth, 1.0f};
  point.SetTransformed(point, projection);
  return point.z / point.w;
}

void SetFixedFunctionFog(const DeviceContext& context, const CapsRecord* caps, const FogView& view) {
  SetFogVertexMode(context.GetFogVertexMode());
  SetFogTableMode(context.GetFogTableMode());
  float start = context.GetFogStart(), end = context.GetFogEnd();
  // With w fog the device takes eye distances as they are; otherwise its fog depth is z / w, so
  // start and end must go through the projection first.
  if (!caps || !(caps->caps.RasterCaps & D3DPRASTERCAPS_WFOG)) {
    CallCache& cache = TheCallCache();
    const float inputs[6] = {view.nearDistance, view.farDistance, view.fieldOfView, view.aspectRatio, start, end};
    // The same inputs would give the start and end already sent. The matrix itself is not
    // compared, so it must follow from the four view values.
    if (std::equal(std::begin(inputs), std::end(inputs), std::begin(cache.fogInputs))) return;
    std::copy(std::begin(inputs), std::end(inputs), std::begin(cache.fogInputs));
    start = ProjectedDepth(start - view.nearDistance, view.projection);
    end = ProjectedDepth(end - view.nearDistance, view.projection);
  }
  if (caps && (caps->quirks & kQuirkLaterNvidia)) {
    start = -start;
    end = -end;
  }
  SetFogStart(start);
  SetFogEnd(end);
}

void SetShaderFog(const DeviceContext& context) {
  if (RenderMethodConstants* constants = GetRenderMethodConstants()) {
    float* fog = constants->gFogParameters;
    // The linear factor becomes fog[0] * distance + fog[1]. Start 10 and end 60 give -0.02 and
    // 1.2, hence 1 at distance 10 and 0 at 60. Start and end must differ.
    const float e = 1.0f / (context.GetFogEnd() - context.GetFogStart());
    fog[0] = -e;
    fog[1] = context.GetFogEnd() * e;
    // The table mode wins when both modes are set.
    const uint32_t mode = context.GetFogTableMode() ? context.GetFogTableMode() : context.GetFogVertexMode();
    if (mode == D3DFOG_EXP) fog[3] = context.GetFogDensity() * kExpFogScale;
    if (mode == D3DFOG_EXP2) fog[3] = context.GetFogDensity() * kExpSquaredFogScale;
  }
  // The device must not compute a second fog factor of its own beside the shader's.
  SetFogVertexMode(D3DFOG_NONE);
  SetFogTableMode(D3DFOG_NONE);
}

// Each component x 255 by the rounding given, packed A, R, G, B from high
// to low byte; out-of-range components are not clamped.
template <typename Round>
Color PackColour(const float* rgba, Round round) {
  // Going through a signed integer keeps negative values defined. A component above 1 spills into
  // the next byte: green 1.2 gives 306 (0x132), whose top bit lands in red.
  const auto byte = [&](float value) { return static_cast<uint32_t>(static_cast<int32_t>(round(value * 255.0f))); };
  return byte(rgba[3]) << 24 | byte(rgba[0]) << 16 | byte(rgba[1]) << 8 | byte(rgba[2]);
}

}  // namespace

void SetUpTechnique(bool fixedFunction, const FogView& view) {
  const CapsRecord* caps = CurrentCaps();
  if (caps) RewriteTexCoordIndices(*caps);
  SetLighting(false);
  TheCallCache().fixedFunctionTechnique = fixedFunction;
  const bool hardware = fixedFunction ? HasHardwareTransform() : HasHardwareVertexShaders();
  DeviceContext::SetSoftwareVertexProcessing(!hardware);
  const DeviceContext* context = CurrentWindowContext();
  const bool fog = context && context->GetFogEnable();
  SetFogEnable(fog);
  if (!fog) return;
  if (fixedFunction)
    SetFixedFunctionFog(*context, caps, view);
  else
    SetShaderFog(*context);
  SetBaseVertexIndex(0);
}

bool IsFixedFunctionTechnique() { return TheCallCache().fixedFunctionTechnique; }

void SetLightBlock(const float* block, bool enable) {
  SetLighting(enable);
  if (!enable) return;
  // The 12 direction floats come first, then three diffuse colours, so the ambient colour starts
  // at float 24 of the block.
  const float* colours = block + 12;
  SetAmbient(PackColour(colours + 12, [](float v) { return std::nearbyint(v); }));
  D3D8::Device* device = GetD3DDevice();
  const CapsRecord* caps = CurrentCaps();
  // Without a capabilities record no light is written, only the ambient colour.
  const uint32_t lights = std::min(kLitLights, caps ? caps->caps.MaxActiveLights : 0u);
  for (uint32_t i = 0; i < lights && device; ++i) {
    Light light{};
    light.Type = D3DLIGHT_DIRECTIONAL;
    light.Diffuse = {colours[4 * i], colours[4 * i + 1], colours[4 * i + 2], colours[4 * i + 3]};
    // The block points towards the light while Direct3D wants the way the light travels, hence the
    // signs. Light 1 reads floats 1, 5 and 9.
    light.Direction = {-block[i], -block[4 + i], -block[8 + i]};
    device->SetLight(i, &light);
  }
}

// Truncation differs from the ambient colour's rounding: 0.5 gives 127 here and 128 there.
void SetTextureFactorFromColour(const float* rgba) {
  SetTextureFactor(PackColour(rgba, [](float v) { return std::trunc(v); }));
}

}  // namespace QXGL
