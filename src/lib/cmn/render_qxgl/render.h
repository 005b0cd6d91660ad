#pragma once
// The game's render facade over the graphics library.

#include <cstdint>

namespace QXGL {
class Device;
}

// What CRender::Init was given.
struct RenderInitParams {
  float width;
  float height;
  void* window;
  bool fullScreen;
  int flags;
};

class CRender {
 public:
  // Creates the library's device once (surveying the adapter; the alternate,
  // windowed survey unless primaryCaps); false when no device can be created.
  static bool CreateDevice(bool primaryCaps);
  // True when the device offers a display mode of that size in the current colour format.
  static bool FindDisplayMode(int width, int height);
  // Releases the device; it can be created again.
  static void Shutdown();
  // The second step of the render start: the window context (made the first
  // time) on the given window, or a window of its own without one, sized and
  // opened; false without a device or when no display mode can be set.
  static bool Init(float width, float height, void* window, bool fullScreen, int flags);
  // Gives the context the colour depth and depth bits and opens it, falling
  // back to 16 depth bits and then 16-bit colour.
  static bool ApplyDisplayMode();
  // True after a successful Init, until Shutdown.
  static bool IsInitialised();
  static RenderInitParams InitParams();
  static bool QueryCaps(int code);
  static bool IsFrameOpen();
  // Opens a frame; pump: the window context handles waiting messages first.
  static void BeginFrame(int pump);
  // Closes the frame; present: the back buffer is shown.
  static void EndFrame(int present);
  static bool HasDevice();
  static QXGL::Device* GetDevice();
  // The largest value of the depth buffer.
  static float GetDepthClearMax();
  // The window context's callbacks: while the device is lost nothing draws;
  // each restore counts a new frame generation.
  static void OnDeviceLost();
  static void OnDeviceRestored();
  static bool IsDrawingAllowed();
  static uint8_t GetFrameGeneration();
};
