#pragma once
// The light show on the ice: four gel lights, twelve cone lights, sixteen
// spot lights and four scripted lights, children of one group in that order.
// The show moves only outside live play: then the gel, cone and spot lights
// take their state from the render interface's light-show records each
// frame, the scripted lights from the render world's four light-effect
// trajectories; in live play every light stays as it was.

#include "cmn/render_qxgl/hr_interface.h"
#include "cmn/render_qxgl/light_objects.h"

constexpr int HR_LIGHT_EFFECTS_GROUP_TYPE = 1025;
constexpr int HR_SCRIPTABLE_LIGHTS = 4;

class CHRLightEffectsGroup final : public CRenderObjGroup {
 public:
  // The scene's factory: a set-up group from RENDER_New, null without room.
  static CRenderObj* Make();

  // Makes the lights as children with the common start values, binds the
  // scripted lights to the light-effect trajectories and gives the pools
  // their textures ("SPOT" of the ice's spot pictures, "SP02" of its common
  // pictures).
  void Setup();
  // Nothing in live play.
  void Update() override;
  int GetType() const override { return HR_LIGHT_EFFECTS_GROUP_TYPE; }

  CRenderObjGelLight gels[HRI_GEL_LIGHTS];
  CRenderObjConeLight cones[HRI_CONE_LIGHTS];
  CRenderObjSpotLight spots[HRI_SPOT_LIGHTS];
  CRenderObjScriptableLight scripted[HR_SCRIPTABLE_LIGHTS];
};
