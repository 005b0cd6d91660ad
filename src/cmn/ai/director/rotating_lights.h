#pragma once
// The lights that circle the front end's 3D figures: one process-wide object
// whose direction turns a little at every update; lit models take it as
// their first two lights.

class CRenderObjFastModel;

class CRotatingLights {
 public:
  // The angle advances by this much at each update (radians).
  static constexpr float kSpeed = -0.03f;
  static constexpr float kHeight = 15.0f;
  static constexpr float kRadius = 200.0f;

  // The object, made through the render allocator on first use.
  static CRotatingLights* Create();
  // The object or none.
  static CRotatingLights* Get();
  // Frees the object; nothing when there is none.
  static void Release();

  // Wraps the angle into -2 pi .. 2 pi, advances it and recomputes the direction.
  void Update();
  // Lights 0 and 1 of the object: the current direction, white.
  void Apply(CRenderObjFastModel* object) const;

  int mode = 2;
  float speed = kSpeed;
  float angle = 0.0f;
  float height = kHeight;
  float radius = kRadius;
  float direction[3] = {0.0f, 0.0f, 0.0f};
  float w = 1.0f;
};
