#pragma once
// The game's render facade over the graphics library.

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
  // Creates the device once; false when no device can be created.
  static bool CreateDevice(bool fullScreen);
  // True when the device offers a display mode of that size in the current colour format.
  static bool FindDisplayMode(int width, int height);
  // Releases the device; it can be created again.
  static void Shutdown();
  // The second step of the render start for the match, on the device made
  // before; false without a device.
  static bool Init(float width, float height, void* window, bool fullScreen, int flags);
  // True after a successful Init, until Shutdown.
  static bool IsInitialised();
  static RenderInitParams InitParams();
  static bool QueryCaps(int code);
  static bool IsFrameOpen();
  static void BeginFrame(int beginScene);
  static void EndFrame(int endScene);
  static bool HasDevice();
};
