#pragma once
// The game's render facade over the graphics library.

#include <cstdint>

#include "cmn/render_qxgl/render_allocator.h"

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
  // Capability questions: false without a valid capability record; 0 true;
  // 1-7 quirk bits (1 and 4-7 clear, 2 and 3 set); 8 active lights in 1..256;
  // 9 hardware vertex shaders; other codes false.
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
  // The render allocator every render object comes from.
  static CRenderHeap* GetAllocator();
  // The graphics library's allocation hooks: blocks of the library's pool
  // word (size 0 gives null), freed whatever the size.
  static void* LibAlloc(int32_t size, const char* tag);
  static void LibFree(void* block, int32_t size);
  // Screen size as Init was given it, and its height in whole pixels.
  static float GetScreenWidth();
  static float GetScreenHeight();
  static int GetScreenHeightPixels();
  // A pixel count from a float: truncation toward zero.
  static int ToPixels(float value);
  // Stored, never read back here.
  static void SetFrameParam(int32_t word);
  static int32_t GetFrameParam();
  // Installs the window context's reset-failed callback.
  static void SetContextCallback(void (*callback)());
  // The window context's callbacks: while the device is lost nothing draws;
  // each restore counts a new frame generation.
  static void OnDeviceLost();
  static void OnDeviceRestored();
  static bool IsDrawingAllowed();
  static uint8_t GetFrameGeneration();
};
