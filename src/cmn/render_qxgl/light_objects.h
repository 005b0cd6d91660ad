#pragma once
// The arena's drawn lights: pools and beams on the ice (gel, cone and spot
// lights), screen-space glows (omni lights: the goal lamps and the glow of a
// scripted light), lens flares of the scripted lights and the flares of the
// arena's light rig (billboard lights). Each is a render object with the
// fields of one light base; they push every render state they change and pop
// it after drawing.

#include <cstdint>

#include "lib/cmn/render_qxgl/render_obj.h"
#include "platform/math/vecmath.h"

class CTexture;
class CRenderTrajectoryColour3;
class CRenderViewPort;
class CRenderProjector;

constexpr int LIGHT_BASE_TYPE = 1041;
constexpr int LIGHT_CONE_TYPE = 1042;
constexpr int LIGHT_SPOT_TYPE = 1043;
constexpr int LIGHT_OMNI_TYPE = 1044;
constexpr int LIGHT_BILLBOARD_TYPE = 1045;
constexpr int LIGHT_GEL_TYPE = 1046;
constexpr int LIGHT_SCRIPTABLE_TYPE = 1048;
constexpr int LIGHT_BILLBOARD_GROUP_TYPE = 1013;

// The pool and disc blend modes (game render state 2).
constexpr int LIGHT_BLEND_ALPHA = 1;
constexpr int LIGHT_BLEND_ADD = 2;
// Segments of a cone or spot disc.
constexpr int LIGHT_DISC_SEGMENTS = 32;

// A light projected into the current viewport.
struct LightProjection {
  float x, y;       // pixels in the viewport
  float depth;      // distance in front of the camera
  float edge;       // pixels to the nearest viewport edge, negative outside
  float scale;      // the viewport's width over 640 pixels
  float screenZ;    // the depth buffer value to draw at
  float centreX, centreY;
};

// False behind the camera, beyond the far plane or without a viewport.
bool LIGHT_Project(const Vector4& position, LightProjection* out);

class CRenderObjLightBase : public CRenderObj {
 public:
  // The common start values: at (-90, 520, -4850), aiming down, opaque
  // white, size 600, intensity 1, angle π, margin 128.
  CRenderObjLightBase();
  void Render() override {}
  int GetType() const override { return LIGHT_BASE_TYPE; }

  Vector4 position;
  Vector4 direction;    // the aim vector, from the position
  uint32_t colour;      // ARGB
  CTexture* texture = nullptr;
  float size, intensity, angle, margin;
  int32_t blendMode = 0;
  int32_t target = 0;
};

// A rotating pool of gel colour on the ice.
class CRenderObjGelLight final : public CRenderObjLightBase {
 public:
  void Render() override;
  int GetType() const override { return LIGHT_GEL_TYPE; }
  // The angle turns by the time (seconds) times the spin rate.
  void Spin(float seconds) { angle += seconds * spinRate; }

  CTexture* secondTexture = nullptr;
  float spinRate = 0.5f;  // radians a second
};

// A soft disc where a sweeping beam meets the ice.
class CRenderObjConeLight final : public CRenderObjLightBase {
 public:
  CRenderObjConeLight() { blendMode = LIGHT_BLEND_ALPHA; }
  void Render() override;
  int GetType() const override { return LIGHT_CONE_TYPE; }
};

// A pool and a disc following a player or, for a negative target, the puck.
class CRenderObjSpotLight final : public CRenderObjLightBase {
 public:
  CRenderObjSpotLight() { blendMode = LIGHT_BLEND_ADD; }
  // The aim becomes the target's position less the light's.
  void Update() override;
  void Render() override;
  int GetType() const override { return LIGHT_SPOT_TYPE; }
};

// A screen-space glint of two streaks through the light's projection.
class CRenderObjOmniLight final : public CRenderObjLightBase {
 public:
  void Render() override;
  int GetType() const override { return LIGHT_OMNI_TYPE; }
};

// A light driven by a light-effect trajectory: a lens flare (mode 1) or an
// omni glow (mode 0, its child made on first use).
class CRenderObjScriptableLight final : public CRenderObjLightBase {
 public:
  ~CRenderObjScriptableLight() override;
  void Update() override;
  void Render() override;
  int GetType() const override { return LIGHT_SCRIPTABLE_TYPE; }

  int32_t mode = 1;
  CRenderTrajectoryColour3* script = nullptr;
  CRenderObjOmniLight* omni = nullptr;
};

// A flare of the arena's light rig, turned as it moves off the screen centre.
class CRenderObjBillboardLight final : public CRenderObjLightBase {
 public:
  void Render() override;
  int GetType() const override { return LIGHT_BILLBOARD_TYPE; }
};

// Draws the glow of an omni light (also the scripted lights' glow): streak
// ends transparent, the centre the colour times the intensity.
void LIGHT_DrawGlint(const LightProjection& at, float radius, uint32_t colour, float intensity);
// The colour with its red, green, blue and alpha each times f (clamped to 0..1).
uint32_t LIGHT_ScaleColour(uint32_t colour, float f);
