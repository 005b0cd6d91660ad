#pragma once
// The window context: the window the game draws into and its device.

#include <cstdint>

#include "qxgl/device/render_context.h"

namespace QXGL {

class DeviceContext final : public RenderContext {
 public:
  explicit DeviceContext(Device* owner) : RenderContext(kWindowContext, owner) {}

  // Makes this context current on its device; 0.
  int PumpMessages();
  void GetSize(float& width, float& height) const override;
  // Kept as whole pixels.
  void SetSize(float width, float height);

 private:
  int32_t width = 0;
  int32_t height = 0;
};

}  // namespace QXGL
