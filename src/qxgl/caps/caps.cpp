// Least capability query: a record is valid once the device's Direct3D object names an adapter; no device is surveyed yet.
#include "qxgl/caps/caps.h"

#include "host/d3d8/direct3d.h"
#include "qxgl/device/device.h"

namespace QXGL {

const CapsRecord* QueryCaps() {
  static CapsRecord record;
  Device* device = GetDevice();
  record.valid = device && device->GetDirect3D() && device->GetDirect3D()->GetAdapterCount() > 0 ? 1 : 0;
  return record.valid ? &record : nullptr;
}

}  // namespace QXGL
