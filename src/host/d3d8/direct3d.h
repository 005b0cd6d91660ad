#pragma once
// The Direct3D-8-shaped object of the host: the graphics library asks it for
// the adapter and, later, for devices that draw through OpenGL.

#include <cstdint>

namespace D3D8 {

constexpr uint32_t kSdkVersion = 220;

// Reference-counted: the creator holds one reference; Release at 0 frees it.
class Direct3D {
 public:
  virtual uint32_t AddRef() = 0;
  virtual uint32_t Release() = 0;
  virtual uint32_t GetAdapterCount() = 0;

 protected:
  virtual ~Direct3D() = default;
};

// The object for this SDK version, or null for any other version.
Direct3D* Direct3DCreate8(uint32_t sdkVersion);

// Tests put their own object maker in place; null puts the host's back.
using Direct3DCreateFunction = Direct3D* (*)(uint32_t sdkVersion);
void SetDirect3DCreateFunction(Direct3DCreateFunction function);

}  // namespace D3D8
