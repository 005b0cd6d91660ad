// Least Direct3D object: one adapter and no devices yet; nothing opens an OpenGL context.
#include "host/d3d8/direct3d.h"

namespace D3D8 {
namespace {

class HostDirect3D final : public Direct3D {
 public:
  uint32_t AddRef() override { return ++references; }
  uint32_t Release() override {
    const uint32_t left = --references;
    if (left == 0) delete this;
    return left;
  }
  uint32_t GetAdapterCount() override { return 1; }

 private:
  uint32_t references = 1;
};

Direct3D* CreateHostDirect3D(uint32_t sdkVersion) {
  return sdkVersion == kSdkVersion ? new HostDirect3D : nullptr;
}

Direct3DCreateFunction createFunction = nullptr;

}  // namespace

Direct3D* Direct3DCreate8(uint32_t sdkVersion) {
  return (createFunction ? createFunction : CreateHostDirect3D)(sdkVersion);
}

void SetDirect3DCreateFunction(Direct3DCreateFunction function) { createFunction = function; }

}  // namespace D3D8
