#pragma once
// The graphics library's device with one window context of its own on
// Mesa's llvmpipe, for the batch and model benchmarks: the rasteriser's
// thread count is fixed (LP_NUM_THREADS, 2 unless set) so runs compare.
// A frame's pixels are reduced to a checksum, so both sides of a comparison
// can be checked to draw the same picture.

#include <cstdint>
#include <cstdlib>

#include "host/d3d8/direct3d.h"
#include "qxgl/device/device.h"
#include "qxgl/device/device_context.h"

namespace benchlib {

class LibraryDevice {
 public:
  explicit LibraryDevice(int size) : size(size) {
    setenv("LP_NUM_THREADS", "2", 0);
    if (!device.Init()) return;
    context = device.CreateContext();
    if (!context) return;
    context->SetSize(size, size);
    context->SetColourDepth(32);
    context->SetDepthBits(16);
    context->SetWindowMode(QXGL::DeviceContext::kOwnDesktopWindow);
    if (context->Open() != 1) context = nullptr;
  }
  ~LibraryDevice() { device.Shutdown(); }
  LibraryDevice(const LibraryDevice&) = delete;
  LibraryDevice& operator=(const LibraryDevice&) = delete;

  bool Ready() const { return context != nullptr; }

  void BeginFrame() const {
    D3D8::Device* d3d = QXGL::GetD3DDevice();
    d3d->Clear(0, nullptr, D3D8::D3DCLEAR_TARGET | D3D8::D3DCLEAR_ZBUFFER, 0xFF202020u, 1.0f, 0);
    d3d->BeginScene();
  }
  void EndFrame() const {
    QXGL::GetD3DDevice()->EndScene();
    context->Present();
  }

  // The driver draw calls the device has made so far.
  uint64_t DriverDrawCalls() const { return QXGL::GetD3DDevice()->DriverDrawCalls(); }

  // FNV-1a over the back buffer's colour bytes (alpha left out); 0 when it
  // cannot be read.
  uint64_t Checksum() const {
    D3D8::Surface* backBuffer = nullptr;
    if (D3D8::Failed(QXGL::GetD3DDevice()->GetBackBuffer(0, D3D8::D3DBACKBUFFER_TYPE_MONO, &backBuffer))) return 0;
    uint64_t hash = 1469598103934665603ull;
    D3D8::LockedRect locked{};
    if (D3D8::Succeeded(backBuffer->LockRect(&locked, nullptr, D3D8::D3DLOCK_READONLY))) {
      for (int y = 0; y < size; ++y) {
        const auto* row = static_cast<const uint8_t*>(locked.pBits) + y * locked.Pitch;
        for (int i = 0; i < size * 4; ++i)
          if (i % 4 != 3) hash = (hash ^ row[i]) * 1099511628211ull;
      }
      backBuffer->UnlockRect();
    }
    backBuffer->Release();
    return hash;
  }

 private:
  int size;
  QXGL::Device device;
  QXGL::DeviceContext* context = nullptr;
};

}  // namespace benchlib
