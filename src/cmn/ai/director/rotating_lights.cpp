/*
 * Keeps one shared light and turns its direction by speed at each update, whatever time has
 * passed. Get returns null before Create and after Release. Update computes the unit direction
 * that Apply hands to a model, so it has to run first.
 */
#include "cmn/ai/director/rotating_lights.h"

#include <cmath>
#include <numbers>

#include "cmn/render_qxgl/render_allocator.h"
#include "lib/cmn/render_qxgl/render_fast_model.h"

namespace {

CRotatingLights* lights = nullptr;

}  // namespace

CRotatingLights* CRotatingLights::Create() {
  if (!lights) lights = RENDER_New<CRotatingLights>("CRotatingLights");
  return lights;
}

CRotatingLights* CRotatingLights::Get() { return lights; }

void CRotatingLights::Release() {
  RENDER_Delete(lights);
  lights = nullptr;
}

void CRotatingLights::Update() {
  constexpr float kTurn = 2.0f * std::numbers::pi_v<float>;
  // fmod keeps the sign, so the default negative speed runs the angle from 0 down to about -2 pi
  // and then back near 0.
  angle = std::fmod(angle, kTurn);
  angle += speed;
  const float c = radius * std::cos(angle), s = radius * std::sin(angle);
  switch (mode) {
    case 0:
      // The circle about the x axis, as modes 1 and 2 circle about y and z.
      direction[0] = height;
      direction[1] = c;
      direction[2] = s;
      break;
    case 1:
      direction[0] = c;
      direction[1] = height;
      direction[2] = s;
      break;
    default:
      direction[0] = c;
      direction[1] = s;
      direction[2] = height;
      break;
  }
  // With height 15 and radius 200 the length is about 200.6 and the height part about 0.075; a
  // zero length is left undivided.
  const float length =
      std::sqrt(direction[0] * direction[0] + direction[1] * direction[1] + direction[2] * direction[2]);
  if (length > 0.0f)
    for (float& d : direction) d /= length;
  w = 1.0f;
}

void CRotatingLights::Apply(CRenderObjFastModel* object) const {
  if (!object) return;
  const Vector3 at{direction[0], direction[1], direction[2]};
  object->SetLight(0, at, 0xFFFFFFFFu);
  object->SetLight(1, at, 0xFFFFFFFFu);
}
