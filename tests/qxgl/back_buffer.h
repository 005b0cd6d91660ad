#pragma once
// The graphics library's window context opened and its back buffer read back
// for pixel tests.

#include <cstdint>
#include <cstdlib>
#include <vector>

#include "host/d3d8/direct3d.h"
#include "qxgl/device/device.h"
#include "qxgl/device/device_context.h"

// A size × size window context of its own on the desktop, 32-bit colour and a
// 16-bit depth buffer, opened on an initialised device; null when it fails.
inline QXGL::DeviceContext* OpenLibraryContext(QXGL::Device& device, int size) {
  QXGL::DeviceContext* context = device.CreateContext();
  if (!context) return nullptr;
  context->SetSize(size, size);
  context->SetColourDepth(32);
  context->SetDepthBits(16);
  context->SetWindowMode(QXGL::DeviceContext::kOwnDesktopWindow);
  return context->Open() == 1 ? context : nullptr;
}

// The top-left size × size pixels of the back buffer as 0xAARRGGBB words, row
// by row; empty when it cannot be read.
inline std::vector<uint32_t> ReadLibraryBackBuffer(int size) {
  std::vector<uint32_t> pixels;
  D3D8::Surface* backBuffer = nullptr;
  if (D3D8::Failed(QXGL::GetD3DDevice()->GetBackBuffer(0, D3D8::D3DBACKBUFFER_TYPE_MONO, &backBuffer))) return pixels;
  D3D8::LockedRect locked{};
  if (D3D8::Succeeded(backBuffer->LockRect(&locked, nullptr, D3D8::D3DLOCK_READONLY))) {
    for (int y = 0; y < size; ++y) {
      const auto* row = reinterpret_cast<const uint32_t*>(static_cast<const uint8_t*>(locked.pBits) + y * locked.Pitch);
      pixels.insert(pixels.end(), row, row + size);
    }
    backBuffer->UnlockRect();
  }
  backBuffer->Release();
  return pixels;
}

// Whether each colour channel of pixel is within tolerance of expected's (the
// alpha channel aside).
inline bool ColourNear(uint32_t pixel, uint32_t expected, int tolerance) {
  for (int shift = 0; shift < 24; shift += 8)
    if (std::abs(static_cast<int>(pixel >> shift & 0xFF) - static_cast<int>(expected >> shift & 0xFF)) > tolerance)
      return false;
  return true;
}
