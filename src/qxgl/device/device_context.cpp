// Least window context: keeps its size and makes itself current; it opens no window or device and pumps no messages yet.
#include "qxgl/device/device_context.h"

#include "qxgl/device/device.h"

namespace QXGL {

int DeviceContext::PumpMessages() {
  GetOwner()->SetCurrentContext(this);
  return 0;
}

void DeviceContext::GetSize(float& outWidth, float& outHeight) const {
  outWidth = static_cast<float>(width);
  outHeight = static_cast<float>(height);
}

void DeviceContext::SetSize(float newWidth, float newHeight) {
  width = static_cast<int32_t>(newWidth);
  height = static_cast<int32_t>(newHeight);
}

}  // namespace QXGL
