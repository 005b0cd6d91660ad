#pragma once
// What the host's adapter answers, and the hooks that let a test play another
// machine: an installed profile replaces the adapter's identifier, display
// modes, accepted format combinations and caps for every Direct3D object made
// afterwards (the drawing itself stays on OpenGL), and a scripted loss makes a
// live device lost as a switch away from full screen would.

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "host/d3d8/types.h"

namespace D3D8 {

class Device;

struct AdapterProfile {
  std::string description;  // the identifier's description (and driver name)
  uint32_t vendorId = 0, deviceId = 0;
  DisplayMode currentMode{};                        // the desktop's mode
  std::vector<DisplayMode> modes;                   // in enumeration order
  std::vector<std::pair<Format, Format>> fullScreenPairs;  // display, back-buffer formats CheckDeviceType accepts
  std::vector<Format> textureFormats;               // CheckDeviceFormat with no usage (textures, surfaces)
  std::vector<Format> renderTargetFormats;          // with D3DUSAGE_RENDERTARGET
  std::vector<Format> depthStencilFormats;          // with D3DUSAGE_DEPTHSTENCIL
  // Render-target and depth-stencil pairs that CheckDepthStencilMatch refuses
  // although both formats are accepted on their own.
  std::vector<std::pair<Format, Format>> depthStencilMismatches;
  Caps caps{};                                      // PresentationIntervals included
  // DXT textures go to OpenGL still compressed; false (a driver without S3TC)
  // decodes them to 8888 at upload.
  bool compressedUpload = true;
  // What GetAvailableTextureMem reports, in bytes.
  uint32_t videoMemory = 0x10000000;
};

// The adapter the host really has: its identity and limits from the OpenGL
// context's driver, its modes from the display (or a standard list headless).
// The first call opens a GL context; later calls answer from what it learnt.
const AdapterProfile& HostAdapterProfile();

// Installs a profile for the Direct3D objects made from now on (copied);
// RemoveAdapterProfile goes back to the host's adapter.
void InstallAdapterProfile(const AdapterProfile& profile);
void RemoveAdapterProfile();

// Makes the device lost: Present answers D3DERR_DEVICELOST and
// TestCooperativeLevel answers D3DERR_DEVICELOST for lostAnswers more calls
// (as while the game's window is away), then D3DERR_DEVICENOTRESET until a
// Reset succeeds; the first failingResets Resets after that answer
// D3DERR_INVALIDCALL and leave the device lost.
void LoseDevice(Device* device, uint32_t lostAnswers = 0, uint32_t failingResets = 0);

}  // namespace D3D8
