// The drawing side of the glass reflections: the stencil passes that mark
// the glass and the images drawn where the stencil holds a section's
// reference.
#include <algorithm>
#include <bit>
#include <cmath>

#include "cmn/render_qxgl/glass_reflections.h"
#include "cmn/render_qxgl/hrglass.h"
#include "cmn/render_qxgl/render_tune.h"
#include "lib/cmn/render_qxgl/render.h"
#include "host/d3d8/direct3d.h"
#include "qxgl/device/device_context.h"
#include "qxgl/state/call_cache.h"

namespace {

// Device stencil comparisons and operations.
constexpr uint32_t kCompareEqual = 3;
constexpr uint32_t kCompareAlways = 8;
constexpr uint32_t kStencilKeep = 1;
constexpr uint32_t kStencilReplace = 3;
constexpr uint32_t kStencilIncrementSaturate = 4;
constexpr uint32_t kMaskAll = 255;
constexpr uint32_t kColourWritesAll = 0xF;
// Game render states and the colour value the images are drawn in.
constexpr int kDepthWrite = 0;
constexpr int kViewCulling = 5;
constexpr int kReflectionColour = 2;
constexpr float kMarkAlpha = 0.2f;

bool IsCorner(int section) { return section % 2 == 1; }

uint8_t Channel(float value) { return static_cast<uint8_t>(std::lround(std::clamp(value, 0.0f, 1.0f) * 255.0f)); }

uint32_t Argb(float r, float g, float b, float a) {
  return static_cast<uint32_t>(Channel(a)) << 24 | static_cast<uint32_t>(Channel(r)) << 16 |
         static_cast<uint32_t>(Channel(g)) << 8 | Channel(b);
}

float Real(const char* name, float fallback) {
  const TunerEntry* entry = TUNER_Find(TUNER_GROUP_GLASS_REFLECTIONS, name);
  return entry ? entry->value.real : fallback;
}

bool Switch(const char* name, bool fallback) {
  const TunerEntry* entry = TUNER_Find(TUNER_GROUP_GLASS_REFLECTIONS, name);
  return entry ? entry->value.integer == 1 : fallback;
}

QXGL::DeviceContext* StencilDevice() {
  QXGL::DeviceContext* context = QXGL::CurrentWindowContext();
  return context && context->HasStencil() ? context : nullptr;
}

// Whatever is drawn now writes the reference into the stencil buffer where
// it is in view, and nothing into the colour buffer unless the sections are
// being debugged. Glass hidden behind something already drawn (a player, the
// boards, the near stands) is not marked: the images ignore depth, so only
// the stencil keeps them off what stands in front of the glass.
void BeginMarking(QXGL::DeviceContext* device, int reference, bool debug) {
  device->SetStencilRef(static_cast<uint32_t>(reference));
  device->SetStencilMask(kMaskAll);
  device->SetStencilFunc(kCompareAlways);
  device->SetStencilFail(kStencilReplace);
  device->SetStencilZFail(kStencilKeep);
  device->SetStencilPass(kStencilReplace);
  device->SetColourWriteEnable(debug ? kColourWritesAll : 0);
  device->SetStencilEnable(true);
}

void EndMarking(QXGL::DeviceContext* device) {
  device->SetStencilEnable(false);
  device->SetColourWriteEnable(kColourWritesAll);
}

// The images stand beyond the glass, behind the stands seen through it, so
// the depth buffer there would hide them: while they draw, the depth range
// collapses to the near plane and only the stencil (the glass in view)
// bounds them. Answers the viewport to restore.
D3D8::Viewport NearDepthRange() {
  D3D8::Viewport kept{};
  if (D3D8::Device* device = QXGL::GetD3DDevice()) {
    device->GetViewport(&kept);
    D3D8::Viewport nearest = kept;
    nearest.MinZ = nearest.MaxZ = 0.0f;
    device->SetViewport(&nearest);
  }
  return kept;
}

void RestoreDepthRange(const D3D8::Viewport& kept) {
  if (D3D8::Device* device = QXGL::GetD3DDevice()) device->SetViewport(&kept);
}

// Images pass only where the stencil holds the reference; each pixel takes
// one image (the increment moves it off the reference).
void BeginImages(QXGL::DeviceContext* device, int reference) {
  device->SetStencilRef(static_cast<uint32_t>(reference));
  device->SetStencilMask(kMaskAll);
  device->SetStencilFunc(kCompareEqual);
  device->SetStencilFail(kStencilKeep);
  device->SetStencilZFail(kStencilKeep);
  device->SetStencilPass(kStencilIncrementSaturate);
  device->SetStencilEnable(true);
}

}  // namespace

GlassReflectionSettings GLASSREFL_TunerSettings() {
  GlassReflectionSettings s;
  s.red = Real("Refl Col Red", s.red);
  s.green = Real("Refl Col Green", s.green);
  s.blue = Real("Refl Col Blue", s.blue);
  s.alpha = Real("Refl Col Alpha", s.alpha);
  s.stenciling = Switch("Do Stenciling", s.stenciling);
  s.culling = Switch("Do Culling", s.culling);
  s.debug = Switch("Debug Reflections", s.debug);
  return s;
}

uint32_t GLASSREFL_DebugTint(int section, const GlassReflectionSettings& s, float alpha) {
  static constexpr float kTints[8][3] = {{1, 0, 0},       {0, 1, 0}, {0, 0, 1},       {1, 1, 0.5f},
                                         {1, 0, 1},       {0, 1, 1}, {1, 0.5f, 0.5f}, {1, 1, 0}};
  if (section < 0 || section >= 8) return Argb(s.red, s.green, s.blue, alpha);
  return Argb(kTints[section][0], kTints[section][1], kTints[section][2], alpha);
}

void GlassReflectionManager::Setup(CHRGlass* glassObject, float rinkHalfWidth, int detail) {
  glass = glassObject;
  const bool all = glass && static_cast<int>(glass->StencilModels().size()) >= GLASS_REFLECTION_SECTIONS;
  Setup(all ? glass->StencilModels().data() : nullptr, rinkHalfWidth, detail);
}

void GlassReflectionManager::Draw(int shadowsDrawn, DrawImage drawImage, void* context) {
  stencilPasses = imagesDrawn = 0;
  int budget = GLASSREFL_Budget(mode, shadowsDrawn);
  QXGL::DeviceContext* device = draw.stenciling ? StencilDevice() : nullptr;
  // Depth writes stay off while the glass marks the stencil too, so that
  // the glass itself still draws in its own group.
  CRender::PushGameRenderState(kViewCulling, 0);
  CRender::PushGameRenderState(kDepthWrite, 0);
  if (mode != 2 && device && glass) {
    BeginMarking(device, reference, draw.debug);
    glass->RenderForStencil();
    EndMarking(device);
    ++stencilPasses;
  }
  CRender::PushStateValue(kReflectionColour, Argb(draw.red, draw.green, draw.blue, draw.alpha));
  for (int i = 0; i < GLASS_REFLECTION_SECTIONS; ++i) {
    const ReflectionSectionState& section = sections[i];
    if (!section.enabled || (!section.facing && !draw.debug)) continue;
    if (mode == 2 && IsCorner(i)) {
      for (int s = 0; s < GLASS_REFLECTION_SUBSECTIONS; ++s)
        if (section.sub[s].enabled) DrawSection(i, s, device != nullptr, &budget, drawImage, context);
    } else {
      DrawSection(i, -1, device != nullptr, &budget, drawImage, context);
    }
  }
  CRender::PopStateValue(kReflectionColour);
  CRender::PopGameRenderState(kDepthWrite);
  CRender::PopGameRenderState(kViewCulling);
}

void GlassReflectionManager::DrawSection(int section, int subSection, bool stencil, int* budget, DrawImage drawImage,
                                         void* context) {
  QXGL::DeviceContext* device = stencil ? StencilDevice() : nullptr;
  if (device && mode == 2 && glass) {
    if (draw.debug) CRender::ApplyStateValue(kReflectionColour, GLASSREFL_DebugTint(section, draw, kMarkAlpha));
    const ReflectionSubSection* sub = subSection >= 0 ? &sections[section].sub[subSection] : nullptr;
    BeginMarking(device, reference, draw.debug);
    glass->DrawStencilModel(section, sub ? sub->firstPane : 0, sub ? sub->paneCount : -1);
    EndMarking(device);
    ++stencilPasses;
  }
  D3D8::Viewport kept{};
  if (device) {
    BeginImages(device, reference);
    kept = NearDepthRange();
  }
  if (draw.debug) CRender::ApplyStateValue(kReflectionColour, GLASSREFL_DebugTint(section, draw, 1.0f));
  for (int i = 0; i < imageCount; ++i) {
    const ReflectionImage& image = images[i];
    if (image.section != section || image.subSection != subSection) continue;
    if (*budget <= 0) break;
    --*budget;
    ++imagesDrawn;
    if (drawImage) drawImage(image, context);
  }
  if (device) {
    RestoreDepthRange(kept);
    device->SetStencilEnable(false);
  }
  if (mode == 2) reference = GLASSREFL_NextReference(reference);
}
