// Least device maker: no device is made yet.
#include "host/d3d8/host_device.h"

namespace D3D8 {

Result CreateHostDevice(Direct3D*, const AdapterProfile&, const CreationParameters&, PresentParameters*,
                        Device**) {
  return D3DERR_NOTAVAILABLE;
}

void LoseDevice(Device*, uint32_t, uint32_t) {}

}  // namespace D3D8
