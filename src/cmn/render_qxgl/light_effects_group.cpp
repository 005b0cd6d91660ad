/*
 * Builds the light show's group and refreshes it each frame from the render interface's records.
 * Setup links the member lights as children, hands out textures and script trajectories, and
 * leaves each child hidden until an update shows it. Update copies the gel, cone and spot records
 * into their lights, then runs the base group's update on the result. Without a CHRInterface the
 * scripted lights get no trajectory and Update does nothing.
 */
#include "cmn/render_qxgl/light_effects_group.h"

#include <cstring>

#include "cmn/render_qxgl/arena_components.h"
#include "cmn/render_qxgl/render_allocator.h"
#include "cmn/render_qxgl/render_scene.h"
#include "lib/cmn/render_qxgl/textures.h"

namespace {

// The ice's picture files that hold the pool textures.
constexpr int kIceCommonTextures = 0;
constexpr int kIceSpotTextures = 7;

// A missing link in the chain gives null, and DrawIceSquare draws nothing for a null texture, so a
// missing picture costs just the squares that use it.
CTexture* IceTexture(int file, const char* name) {
  const ArenaComponents* arena = ArenaComponents::Get();
  const ArenaTextureFileArray* files = arena && arena->ice ? arena->ice->textureFiles : nullptr;
  const CTextureFile* textures = files ? files->At(file) : nullptr;
  return textures ? textures->FindTexture(name) : nullptr;
}

// Colour bytes (alpha, red, green, blue) as an ARGB word.
uint32_t ConeColour(const uint8_t bytes[4]) {
  // The casts come before the shifts because a byte of 128 or more shifted left by 24 does not fit
  // an int. Bytes FF, 10, 20, 30 give 0xFF102030.
  return static_cast<uint32_t>(bytes[0]) << 24 | static_cast<uint32_t>(bytes[1]) << 16 |
         static_cast<uint32_t>(bytes[2]) << 8 | bytes[3];
}

}  // namespace

CRenderObj* CHRLightEffectsGroup::Make() {
  CHRLightEffectsGroup* group = RENDER_New<CHRLightEffectsGroup>("CHRLightEffectsGroup");
  if (group) group->Setup();
  return group;
}

void CHRLightEffectsGroup::Setup() {
  // Emptying the child list first keeps a repeated Setup from linking the same member light twice.
  RemoveAll();
  const CHRInterface* hri = CHRInterface::Instance();
  for (CRenderObjGelLight& gel : gels) Append(&gel);
  for (CRenderObjConeLight& cone : cones) Append(&cone);
  for (CRenderObjSpotLight& spot : spots) Append(&spot);
  for (int i = 0; i < HR_SCRIPTABLE_LIGHTS; ++i) {
    scripted[i].mode = 1;
    scripted[i].script = hri ? hri->GetLightEffectTrajectory(i) : nullptr;
    Append(&scripted[i]);
  }
  CTexture* spot = IceTexture(kIceSpotTextures, "SPOT");
  CTexture* pool = IceTexture(kIceCommonTextures, "SP02");
  for (CRenderObjGelLight& gel : gels) {
    gel.texture = spot;
    gel.secondTexture = pool;
  }
  for (CRenderObjSpotLight& light : spots) light.texture = pool;
  for (CRenderObj* child = FirstChild(); child; child = child->next) child->visible = 0;
}

void CHRLightEffectsGroup::Update() {
  CHRInterface* hri = CHRInterface::Instance();
  if (!hri || hri->livePlay != 0) return;
  const float seconds = RENDER_GetFrameDelta();
  for (int i = 0; i < HRI_GEL_LIGHTS; ++i) {
    CRenderObjGelLight& gel = gels[i];
    const HRGelLight& record = hri->gels[i];
    // The record's angle is taken in the frame the gel turns on, so this test must come before
    // visible is overwritten. While the gel stays on, Spin carries the angle forward from there.
    if (record.on && !gel.visible) gel.angle = record.angle;
    gel.visible = record.on;
    gel.position = record.position;
    gel.size = record.range * record.scale;
    if (gel.visible) gel.Spin(seconds);
  }
  for (int i = 0; i < HRI_CONE_LIGHTS; ++i) {
    CRenderObjConeLight& cone = cones[i];
    const HRConeLight& record = hri->cones[i];
    cone.visible = record.on;
    cone.position = record.position;
    cone.colour = ConeColour(record.colour);
    cone.angle = record.angle;
    cone.size = record.range;
    cone.intensity = record.intensity;
    if (cone.visible) hri->GetConeAim(i, &cone.direction);
  }
  for (int i = 0; i < HRI_SPOT_LIGHTS; ++i) {
    CRenderObjSpotLight& spot = spots[i];
    const HRSpotLight& record = hri->spots[i];
    spot.visible = record.used;
    spot.position = record.position;
    std::memcpy(&spot.colour, record.colour, sizeof(spot.colour));
    spot.angle = record.angle;
    spot.size = record.range;
    spot.intensity = record.intensity;
    spot.target = record.target;
  }
  // Comes after the copies because CRenderObjSpotLight::Update works out its direction from the
  // position and target written above.
  CRenderObjGroup::Update();
}
