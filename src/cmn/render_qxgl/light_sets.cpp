#include "cmn/render_qxgl/light_sets.h"

#include "lib/cmn/render_qxgl/render.h"
#include "lib/cmn/render_qxgl/render_fast_model.h"

namespace {

constexpr uint32_t kOpaqueWhiteTint = 0xFFFFFFFFu;

uint32_t ColourWord(LightColour c) {
  return static_cast<uint32_t>(c.alpha) << 24 | static_cast<uint32_t>(c.red) << 16 |
         static_cast<uint32_t>(c.green) << 8 | c.blue;
}

}  // namespace

void COLOUR_BytesToFloats(float out[4], uint32_t argb) {
  out[0] = static_cast<float>((argb >> 16) & 0xFF) / 255.0f;
  out[1] = static_cast<float>((argb >> 8) & 0xFF) / 255.0f;
  out[2] = static_cast<float>(argb & 0xFF) / 255.0f;
  out[3] = static_cast<float>(argb >> 24) / 255.0f;
}

PlayerLightSet::PlayerLightSet()
    : directions{{-0.772f, 0.6358f, 0.0f, 1.0f}, {0.6977f, 0.0f, -0.7163f, 1.0f}, {0.0f, 0.0f, 0.0f, 1.0f}},
      colours{{145, 145, 154, 254}, {104, 104, 104, 254}, {0, 0, 0, 254}},
      ambient{165, 165, 165, 255} {}

void PlayerLightSet::SetLight(int i, const Vector4& direction, LightColour colour) {
  if (i < 0 || i >= kLights) return;
  directions[i] = direction;
  colours[i] = colour;
}

bool PlayerLightSet::GetLight(int i, Vector4* direction, LightColour* colour) const {
  if (i < 0 || i >= kLights) return false;
  if (direction) *direction = directions[i];
  if (colour) *colour = colours[i];
  return true;
}

void PlayerLightSet::ApplyToModel(CRenderObjFastModel* model) const {
  if (!model) return;
  for (int i = 0; i < kLights; ++i)
    model->SetLight(i, Vector3{directions[i].x, directions[i].y, directions[i].z}, ColourWord(colours[i]));
  model->SetStateValue(0, ColourWord(ambient));
}

void PlayerLightSet::ApplyToLightBlock(LightParameters* block) const {
  if (!block) return;
  for (int i = 0; i < kLights; ++i) {
    block->x[i] = directions[i].x;
    block->y[i] = directions[i].y;
    block->z[i] = directions[i].z;
    block->colour[i][0] = colours[i].red / 255.0f;
    block->colour[i][1] = colours[i].green / 255.0f;
    block->colour[i][2] = colours[i].blue / 255.0f;
    block->colour[i][3] = 1.0f;
  }
}

void LightBlockHolder::Apply(const std::vector<LightBlock*>& targets) const {
  for (LightBlock* target : targets)
    if (target) *target = block;
}

void LightBlockHolder::SetColourScale(float scale) { QXGL::ScaleColours(block, scale, kOpaqueWhiteTint); }

void LightBlockHolder::Blend(const LightBlock& other) { block.AddScaled(other, 1.0f, kOpaqueWhiteTint); }
