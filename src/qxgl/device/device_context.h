#pragma once
// The window context: owns (or borrows) the window the game draws into,
// picks the display, back-buffer and depth-stencil formats, creates and
// resets the one Direct3D device, writes its starting render states,
// presents frames, waits out and resets a lost device, and keeps a few
// render states of its own. Main thread only; the presentation, the window
// and the device are library-wide (one copy for all contexts).

#include <cstdint>

#include "host/d3d8/types.h"
#include "qxgl/device/render_context.h"

namespace D3D8 {
class Device;
class Surface;
}  // namespace D3D8

namespace QXGL {

class DeviceContext final : public RenderContext {
 public:
  enum WindowMode : int32_t {
    kOwnFullScreen = 0,
    kOwnDesktopWindow = 1,
    kOutsideFullScreen = 2,  // someone else's window, full-screen formats
    kOutsideWindowed = 3,    // someone else's window, windowed formats
  };
  using LostDeviceWait = void (*)();
  using DeviceRestored = void (*)();
  using ResetFailed = void (*)();

  static constexpr const char* kWindowName = "QXGL PC";

  explicit DeviceContext(Device* owner);
  ~DeviceContext() override;
  DeviceContext(const DeviceContext&) = delete;
  DeviceContext& operator=(const DeviceContext&) = delete;

  // Makes the window and the device for the window mode (resets the device
  // when it exists) and writes the starting states; 1 on success, 0 on failure.
  int Open();
  // Makes this context current on its device, then dispatches every waiting
  // window message; 0.
  int PumpMessages();
  // Presents the back buffer; a lost device is waited out and reset here.
  void Present();
  // Waits out a lost device and resets it, as Present does.
  void OnLostDevice();
  void GetSize(float& width, float& height) const override;
  // The back buffer with the depth-stencil surface.
  void BindRenderTarget() override;

  // Settings, read at the next open or reset.
  void SetSize(float width, float height);
  void SetColourDepth(int32_t bits);
  int32_t GetColourDepth() const { return colourDepth; }
  void SetDepthBits(int32_t bits) { depthBits = bits; }
  int32_t GetDepthBits() const { return depthBits; }
  int32_t HasStencil() const { return stencilBits; }
  void SetStencilBits(int32_t bits) { stencilBits = bits; }
  void SetWaitVSync(bool wait) { waitVSync = wait ? 1 : 0; }
  void SetCullMode(uint32_t mode) { cullMode = mode; }
  uint32_t GetMultisampleType() const { return multisampleType; }
  // A change remembers the old mode as the previous one.
  void SetWindowMode(int32_t mode);
  int32_t GetWindowMode() const { return windowMode; }
  void SetOutsideWindow(host::Window* window) { outsideWindow = window; }
  void SetLostDeviceWait(LostDeviceWait callback) { lostDeviceWait = callback; }
  void SetDeviceRestored(DeviceRestored callback) { deviceRestored = callback; }
  void SetResetFailed(ResetFailed callback) { resetFailed = callback; }
  D3D8::Format GetDisplayFormat() const { return displayFormat; }
  D3D8::Format GetBackBufferFormat() const { return backBufferFormat; }
  D3D8::Format GetDepthStencilFormat() const { return depthStencilFormat; }
  float GetFogStart() const { return fogStart; }
  float GetFogEnd() const { return fogEnd; }
  uint8_t GetFogEnable() const { return fogEnable; }
  uint32_t GetFogTableMode() const { return fogTableMode; }
  uint32_t GetFogVertexMode() const { return fogVertexMode; }
  float GetFogDensity() const { return fogDensity; }
  // Stores the fog that every technique set-up reads.
  void SetFog(bool enable, uint32_t tableMode, uint32_t vertexMode, float start, float end, float density) {
    fogEnable = enable;
    fogTableMode = tableMode;
    fogVertexMode = vertexMode;
    fogStart = start;
    fogEnd = end;
    fogDensity = density;
  }

  // Render states written at once (only stored without a device).
  void SetDither(bool enable);
  // Written only when it differs from the library's z-write shadow.
  void SetZWriteEnable(bool enable);
  uint8_t GetZWriteEnable() const { return zWrite; }
  void SetStencilZFail(uint32_t operation);
  void SetStencilPass(uint32_t operation);
  void SetStencilFail(uint32_t operation);
  void SetStencilFunc(uint32_t function);
  void SetStencilRef(uint32_t reference);
  void SetStencilMask(uint32_t mask);
  void SetStencilEnable(bool enable);
  // Written only where the device can mask colour writes; true when written.
  bool SetColourWriteEnable(uint32_t mask);
  // The same under the name the render scene uses (0 disables colour writes, -1 enables all).
  bool SetColourWriteMask(uint32_t mask) { return SetColourWriteEnable(mask); }
  // Written only on change, after the device caches are cleared.
  static void SetSoftwareVertexProcessing(bool software);

  // Formats. Picks the depth-stencil format for depth and stencil bits
  // (both overwritten with the chosen format's); false when none fits.
  static bool ChooseDepthStencilFormat(uint32_t adapter, D3D8::DeviceType type, int32_t& depth, int32_t& stencil,
                                       D3D8::Format& format, D3D8::Format displayFormat);
  bool ChooseDepthStencilFormat(int32_t& depth, int32_t& stencil, D3D8::Format& format) const;
  // The first format of the depth's list that the device makes textures of
  // and renders into; 0 when none.
  D3D8::Format ColourFormatForDepth(int32_t bits) const;
  static int32_t FormatBits(D3D8::Format format);
  // The format choices of an open, public for tests: full-screen formats by
  // colour depth, and the desktop's format for a window; false when none fits.
  bool ChooseFullScreenFormats();
  bool ChooseWindowedFormats();

  host::Window* GetOutsideWindow() const { return outsideWindow; }

 private:
  bool OpenOwnWindow(bool fullScreen);
  bool OpenOutsideWindow();
  void ForgetWindowOnModeChange();
  void FillPresentParameters();
  bool CreateOrReset();
  D3D8::Result CreateDevice();
  D3D8::Result Reset();
  D3D8::Result ResetAttempt();
  bool ChooseFormatsForReset();
  void KeepSurfaces();
  void ReleaseSurfaces();
  void SurveyLiveDevice();
  void WriteStartingStates();
  void WriteLights();
  void ResetShadows();
  void WriteState(D3D8::RenderStateType state, uint32_t value);

  D3D8::Format displayFormat = 0;
  D3D8::Format backBufferFormat = 0;
  D3D8::Format depthStencilFormat = 0;
  uint32_t multisampleType = 0;
  uint32_t swapEffect = 0;  // 0 discard, 1 flip, 2 copy, 3 copy with vertical sync
  int32_t width = 0;
  int32_t height = 0;
  int32_t requestedColourDepth = 0;
  int32_t colourDepth = 0;
  int32_t stencilBits = 0;
  int32_t depthBits = 0;
  uint32_t backBufferCount = 1;
  uint8_t waitVSync = 1;
  uint32_t cullMode = D3D8::D3DCULL_CCW;
  uint8_t dither = 0;
  uint32_t depthTest = 1;
  uint32_t stencilZFail = D3D8::D3DSTENCILOP_KEEP;
  uint32_t stencilPass = D3D8::D3DSTENCILOP_KEEP;
  uint32_t stencilFail = D3D8::D3DSTENCILOP_KEEP;
  uint32_t stencilFunc = D3D8::D3DCMP_ALWAYS;
  uint32_t stencilRef = 0;
  uint32_t stencilMask = 0xFFFFFFFFu;
  uint32_t stencilWriteMask = 0xFFFFFFFFu;
  uint32_t colourWriteMask = 15;
  uint8_t stencilEnable = 0;
  uint8_t zWrite = 1;
  uint8_t fogEnable = 0;
  uint32_t fogTableMode = 0;
  uint32_t fogVertexMode = 0;
  float fogStart = 0.0f;
  float fogEnd = 1.0f;
  float fogDensity = 1.0f;
  uint32_t adapter = 0;
  int32_t windowMode = kOwnFullScreen;
  int32_t previousWindowMode = -1;
  host::Window* outsideWindow = nullptr;
  D3D8::DeviceType deviceType = D3D8::D3DDEVTYPE_HAL;
  uint8_t firstOpen = 1;
  uint32_t presentationFlags = 0;
  uint8_t classRegistered = 0;
  LostDeviceWait lostDeviceWait;
  DeviceRestored deviceRestored;
  ResetFailed resetFailed;
  D3D8::Surface* backBuffer = nullptr;
  D3D8::Surface* depthStencil = nullptr;
};

// Library-wide state the window context keeps.
D3D8::Device* GetD3DDevice();
host::Window* GetDeviceWindow();
const D3D8::PresentParameters& GetPresentParameters();
// The library's z-write shadow (-1 unknown), shared by the context's z-write
// setter and the state blocks.
int32_t GetZWriteShadow();
void SetZWriteShadow(int32_t value);
// Frames presented since the last open or reset.
uint32_t GetFrameCounter();
// The screen size in pixels the last open published.
int32_t GetScreenWidth();
int32_t GetScreenHeight();

}  // namespace QXGL
