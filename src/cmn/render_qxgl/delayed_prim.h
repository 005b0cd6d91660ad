#pragma once
// The delayed-primitive queue: markers on the ice queued during a frame and
// drawn in the scene's "Transparent Group" with the render context's marker
// models. One instance, made by the scene services.

#include <cstdint>

#include "lib/cmn/render_qxgl/render_obj.h"
#include "platform/math/vecmath.h"

constexpr int HR_DELAYED_MARKERS = 60;
// The render context's marker model of the replay indicator.
constexpr int HR_REPLAY_MARKER_MODEL = 10;

struct HRMarker {
  Vector4 position;
  uint32_t colour;
  float yaw;
  float scale;
  int32_t model;
  uint8_t keepBlend;
};

class CHRDelayedPrim : public CRenderObj {
 public:
  static constexpr int kType = 1017;

  // The one instance (null when there is none); Create makes it once.
  static CHRDelayedPrim* Instance();
  static CHRDelayedPrim* Create();
  static void Destroy();

  // Draws every queued marker, then empties the queue.
  void Render() override;
  int GetType() const override { return kType; }
  // Queues a marker; a full queue drops it.
  void Add(const HRMarker& marker);
  void Clear() { count = 0; }
  int Count() const { return count; }
  const HRMarker& Marker(int i) const { return markers[i]; }

  // Markers queued since the queue was made, and the last one.
  int queued = 0;
  HRMarker last = {};

 private:
  HRMarker markers[HR_DELAYED_MARKERS] = {};
  int count = 0;
};

// Queues a replay-indicator marker (model 10, keep-blend set) at the point,
// turned by yaw radians about the vertical and scaled; nothing without the queue.
void RENDER_AddMarker(float yaw, const Vector4& position, float scale, uint32_t colour);
