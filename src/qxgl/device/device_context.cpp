/*
 * Opens the Direct3D device for a window context, keeps it running and restores it after a loss.
 * Open finds or makes the window, chooses formats into the shared presentation parameters, then
 * creates the device, or resets the one there is, and writes the starting states. Present shows
 * each frame and, when the device is lost, waits until it can be reset. The window, the device and
 * the shadows of some states are held once for the library and shared by its contexts, while the
 * wanted settings are members of the context and outlive the device.
 */
#include "qxgl/device/device_context.h"

#include <algorithm>
#include <cstring>

#include "host/d3d8/direct3d.h"
#include "host/window/window.h"
#include "host/window/window_messages.h"
#include "platform/runtime/thread.h"
#include "platform/window/window.h"
#include "qxgl/buffers/buffer_manager.h"
#include "qxgl/caps/caps.h"
#include "qxgl/core/library_hooks.h"
#include "qxgl/device/device.h"
#include "qxgl/device/target_bindings.h"
#include "qxgl/effects/effect.h"
#include "qxgl/methods/render_method.h"
#include "qxgl/state/device_cache.h"
#include "qxgl/state/geo_prim_state.h"
#include "qxgl/state/texture_stage_block.h"
#include "qxgl/textures/tar.h"

namespace QXGL {

using namespace D3D8;

namespace {

constexpr uint32_t kMaxLights = 16;
constexpr uint32_t kLitLights = 3;
// Equals neither 0 nor 1, so the next comparison with a wanted switch value differs and the state
// is written.
constexpr int32_t kUnknown = -1;
// The material's ambient, written at open and reset.
constexpr float kMaterialAmbient = 1.0f;

// Colour formats by depth, in the order they are tried.
constexpr Format kFormats8[] = {D3DFMT_R3G3B2};
constexpr Format kFormats16[] = {D3DFMT_R5G6B5, D3DFMT_A1R5G5B5, D3DFMT_X1R5G5B5, D3DFMT_A8R3G3B2,
                                 D3DFMT_X4R4G4B4};
constexpr Format kFormats24[] = {D3DFMT_R8G8B8};
constexpr Format kFormats32[] = {D3DFMT_A8R8G8B8, D3DFMT_X8R8G8B8};

struct FormatList {
  const Format* formats;
  size_t count;
};

// An unlisted depth gives an empty list, so a search over it finds nothing.
FormatList FormatsForDepth(int32_t bits) {
  switch (bits) {
    case 8: return {kFormats8, std::size(kFormats8)};
    case 16: return {kFormats16, std::size(kFormats16)};
    case 24: return {kFormats24, std::size(kFormats24)};
    case 32: return {kFormats32, std::size(kFormats32)};
    default: return {nullptr, 0};
  }
}

// The one presentation, window and device of the library.
struct LibraryState {
  host::Window* window = nullptr;
  PresentParameters present{};
  D3D8::Device* device = nullptr;
  uint32_t frameCounter = 0;
  int32_t screenWidth = 0, screenHeight = 0;  // of the last open
  bool libraryMadeWindow = false;
  bool classRegistered = false;
  int32_t softwareVertexProcessing = kUnknown;
  int32_t zWrite = kUnknown;  // shared with the drawing-state block
};

LibraryState& Library() {
  static LibraryState state;
  return state;
}

Direct3D* TheDirect3D(const DeviceContext& context) {
  return context.GetOwner() ? context.GetOwner()->GetDirect3D() : nullptr;
}

// Render states are 32-bit integers, so a float is handed over as its bit pattern: 1.0f becomes
// 0x3F800000.
uint32_t FloatBits(float value) {
  uint32_t bits;
  std::memcpy(&bits, &value, sizeof bits);
  return bits;
}

void DefaultLostDeviceWait() { SLEEP_ms(1); }
void DefaultDeviceRestored() {}
// Unless the game sets another handler, a failed reset asks the window to close through its
// message queue.
void DefaultResetFailed() {
  if (Library().window) host::postMessage(Library().window, WM_CLOSE, 0, 0);
}

intptr_t WindowProc(host::Window* window, uint32_t message, uintptr_t wParam, intptr_t lParam) {
  intptr_t result = 0;
  // The flag is set only after the window has been created, so messages sent during creation get
  // the default treatment.
  if (Library().libraryMadeWindow && WINDOW_callhandler(window, message, wParam, lParam, &result)) return result;
  return host::defaultWindowProcedure(window, message, wParam, lParam);
}

// Destroys the window the library made; the platform forgets it as its main window.
void DestroyOwnWindow() {
  LibraryState& library = Library();
  // Asked while the window still exists, because the pointer is cleared below.
  const bool main = WINDOW_getmainwindow() == library.window;
  host::destroyWindow(library.window);
  if (main) WINDOW_forgetmain();
  library.window = nullptr;
  library.libraryMadeWindow = false;
}

bool IsOutside(int32_t mode) {
  return mode == DeviceContext::kOutsideFullScreen || mode == DeviceContext::kOutsideWindowed;
}

bool IsWindowedKind(int32_t mode) {
  return mode == DeviceContext::kOwnDesktopWindow || mode == DeviceContext::kOutsideWindowed;
}

}  // namespace

D3D8::Device* GetD3DDevice() { return Library().device; }
host::Window* GetDeviceWindow() { return Library().window; }
const PresentParameters& GetPresentParameters() { return Library().present; }
uint32_t GetFrameCounter() { return Library().frameCounter; }
int32_t GetZWriteShadow() { return Library().zWrite; }
void SetZWriteShadow(int32_t value) { Library().zWrite = value; }
int32_t GetScreenWidth() { return Library().screenWidth; }
int32_t GetScreenHeight() { return Library().screenHeight; }

DeviceContext::DeviceContext(Device* owner)
    : RenderContext(kWindowContext, owner),
      lostDeviceWait(DefaultLostDeviceWait),
      deviceRestored(DefaultDeviceRestored),
      resetFailed(DefaultResetFailed) {}

DeviceContext::~DeviceContext() {
  LibraryState& library = Library();
  // Only a context that has opened owns what the library holds.
  if (firstOpen) return;
  // What was made from the device is let go before the device itself.
  RenderMethod::UnbindBuiltIns();
  ReleaseSurfaces();
  BufferManager::Destroy();
  DestroyShaderStore();
  if (library.device) {
    library.device->Release();
    library.device = nullptr;
    Print(1, "QXGL::DeviceContext::~DeviceContext - device released\n");
  }
  // A window that came from outside is left to its owner.
  if (library.classRegistered && library.libraryMadeWindow && library.window) {
    DestroyOwnWindow();
    library.classRegistered = false;
  }
}

void DeviceContext::GetSize(float& outWidth, float& outHeight) const {
  outWidth = static_cast<float>(width);
  outHeight = static_cast<float>(height);
}

// Fractions are cut off, so 640.9 gives 640. The back buffer follows at the next Open; a reset
// after a loss reuses the size already in the presentation parameters.
void DeviceContext::SetSize(float newWidth, float newHeight) {
  width = static_cast<int32_t>(newWidth);
  height = static_cast<int32_t>(newHeight);
}

void DeviceContext::SetColourDepth(int32_t bits) { requestedColourDepth = colourDepth = bits; }

void DeviceContext::SetWindowMode(int32_t mode) {
  // Setting the same mode twice must not overwrite the previous mode, since a difference between
  // the two tells the next Open to give up its window.
  if (mode != windowMode) previousWindowMode = windowMode;
  windowMode = mode;
}

int DeviceContext::PumpMessages() {
  // Window procedures run inside the dispatch below, so the context is made current before them.
  GetOwner()->SetCurrentContext(this);
  host::WindowMessage message;
  while (host::peekMessage(&message)) {
    host::translateMessage(message);
    host::dispatchMessage(message);
  }
  return 0;
}

// Render states of the context.

void DeviceContext::WriteState(RenderStateType state, uint32_t value) {
  if (D3D8::Device* device = Library().device) device->SetRenderState(state, value);
}

void DeviceContext::SetDither(bool enable) {
  dither = enable;
  WriteState(D3DRS_DITHERENABLE, dither);
}

void DeviceContext::SetZWriteEnable(bool enable) {
  zWrite = enable;
  LibraryState& library = Library();
  // The shadow is shared with the drawing-state block, so a write is skipped when either side has
  // already set the value. It is left alone without a device, as nothing has reached one.
  if (!library.device || library.zWrite == zWrite) return;
  library.zWrite = zWrite;
  library.device->SetRenderState(D3DRS_ZWRITEENABLE, zWrite);
}

// The assignment inside the call keeps the value in the context even when there is no device to
// write to.
void DeviceContext::SetStencilZFail(uint32_t operation) { WriteState(D3DRS_STENCILZFAIL, stencilZFail = operation); }
void DeviceContext::SetStencilPass(uint32_t operation) { WriteState(D3DRS_STENCILPASS, stencilPass = operation); }
void DeviceContext::SetStencilFail(uint32_t operation) { WriteState(D3DRS_STENCILFAIL, stencilFail = operation); }
void DeviceContext::SetStencilFunc(uint32_t function) { WriteState(D3DRS_STENCILFUNC, stencilFunc = function); }
void DeviceContext::SetStencilRef(uint32_t reference) { WriteState(D3DRS_STENCILREF, stencilRef = reference); }
void DeviceContext::SetStencilMask(uint32_t mask) { WriteState(D3DRS_STENCILMASK, stencilMask = mask); }

void DeviceContext::SetStencilEnable(bool enable) {
  stencilEnable = enable;
  WriteState(D3DRS_STENCILENABLE, stencilEnable);
}

// Returns true only when the device can mask colour channels and the mask was sent; the context
// remembers the mask in either case.
bool DeviceContext::SetColourWriteEnable(uint32_t mask) {
  colourWriteMask = mask;
  const CapsRecord* caps = CurrentCaps();
  if (!Library().device || !caps || !(caps->caps.PrimitiveMiscCaps & D3DPMISCCAPS_COLORWRITEENABLE)) return false;
  WriteState(D3DRS_COLORWRITEENABLE, colourWriteMask);
  return true;
}

void DeviceContext::BindRenderTarget() {
  // The depth surface may be null when the device has no automatic one; the back buffer is then
  // bound without depth.
  if (Library().device && backBuffer) Library().device->SetRenderTarget(backBuffer, depthStencil);
}

void DeviceContext::SetSoftwareVertexProcessing(bool software) {
  LibraryState& library = Library();
  // An unknown shadow differs from both values, so the first call after ResetShadows reaches the
  // device. The caches are reset only on a real change.
  if (!library.device || library.softwareVertexProcessing == static_cast<int32_t>(software)) return;
  ResetDeviceCaches();
  library.softwareVertexProcessing = software;
  library.device->SetRenderState(D3DRS_SOFTWAREVERTEXPROCESSING, software);
}

// Formats.

int32_t DeviceContext::FormatBits(Format format) {
  switch (format) {
    case D3DFMT_R8G8B8: return 24;
    case D3DFMT_A8R8G8B8:
    case D3DFMT_X8R8G8B8: return 32;
    case D3DFMT_R3G3B2:
    case D3DFMT_A8: return 8;
    // The 8-, 24- and 32-bit members of this range are handled above, so what is left has 16 bits,
    // such as R5G6B5. Formats outside it, the depth formats among them, give 0.
    default: return format >= D3DFMT_R8G8B8 && format <= D3DFMT_X4R4G4B4 ? 16 : 0;
  }
}

// Takes the wanted depth and stencil bits as lower limits and replaces them with those of the
// format found; on failure the arguments keep their values. Each format must be usable as a depth
// surface and must match the display format, which also stands for the render target. Wanting 16
// and 8 passes over D16, D15S1 and D24X8 and ends at D24S8, giving 24 and 8.
bool DeviceContext::ChooseDepthStencilFormat(uint32_t adapter, DeviceType type, int32_t& depth, int32_t& stencil,
                                             Format& format, Format displayFormat) {
  Device* owner = GetDevice();
  Direct3D* direct3D = owner ? owner->GetDirect3D() : nullptr;
  if (!direct3D) return false;
  auto formatOk = [&](Format candidate) {
    return Succeeded(direct3D->CheckDeviceFormat(adapter, type, displayFormat, D3DUSAGE_DEPTHSTENCIL,
                                                 D3DRTYPE_SURFACE, candidate));
  };
  auto matches = [&](Format candidate) {
    return Succeeded(direct3D->CheckDepthStencilMatch(adapter, type, displayFormat, displayFormat, candidate));
  };
  auto take = [&](Format candidate, int32_t d, int32_t s) {
    format = candidate;
    depth = d;
    stencil = s;
    return true;
  };
  // The wishes are copied, because take writes its results through the same references.
  const int32_t D = depth, S = stencil;
  if (D <= 16 && S == 0 && formatOk(D3DFMT_D16) && matches(D3DFMT_D16)) return take(D3DFMT_D16, 16, 0);
  if (D <= 15 && S <= 1 && formatOk(D3DFMT_D15S1) && matches(D3DFMT_D15S1)) return take(D3DFMT_D15S1, 15, 1);
  if (D <= 24 && S == 0 && formatOk(D3DFMT_D24X8) && matches(D3DFMT_D24X8)) return take(D3DFMT_D24X8, 24, 0);
  if (D <= 24 && S <= 8 && formatOk(D3DFMT_D24S8) && matches(D3DFMT_D24S8)) return take(D3DFMT_D24S8, 24, 8);
  if (D <= 24 && S <= 4 && formatOk(D3DFMT_D24X4S4)) {
    if (matches(D3DFMT_D24X4S4)) return take(D3DFMT_D24X4S4, 24, 4);
    // When the device has D24X4S4 but cannot pair it with the display format, plain D16 is
    // accepted, although it has no stencil and may have less depth than wanted.
    if (formatOk(D3DFMT_D16) && matches(D3DFMT_D16)) return take(D3DFMT_D16, 16, 0);
  }
  // Reached with a wish for more than 24 bits or when nothing above fitted. The formats below are
  // tried without comparing them to the wish, so the result can be smaller.
  if (D > 32) return false;
  struct LastResort {
    Format format;
    int32_t depth, stencil;
  };
  constexpr LastResort kLastResort[] = {
      {D3DFMT_D32, 32, 0}, {D3DFMT_D24S8, 24, 8}, {D3DFMT_D24X4S4, 24, 4}, {D3DFMT_D24X8, 24, 0}};
  for (const LastResort& candidate : kLastResort) {
    if (!formatOk(candidate.format)) continue;
    // The first format the device has decides the outcome: if it does not match the display
    // format, the later ones are not tried.
    return matches(candidate.format) && take(candidate.format, candidate.depth, candidate.stencil);
  }
  return false;
}

// Uses the context's display format, so that must have been chosen before.
bool DeviceContext::ChooseDepthStencilFormat(int32_t& depth, int32_t& stencil, Format& format) const {
  return ChooseDepthStencilFormat(adapter, deviceType, depth, stencil, format, displayFormat);
}

Format DeviceContext::ColourFormatForDepth(int32_t bits) const {
  const CapsRecord* caps = CurrentCaps();
  Direct3D* direct3D = TheDirect3D(*this);
  if (!caps || !direct3D) return 0;
  // Before an open has chosen a display format, the adapter's current mode stands in for it.
  const Format adapterFormat = displayFormat ? displayFormat : caps->currentMode.Format;
  const FormatList list = FormatsForDepth(bits);
  for (size_t k = 0; k < list.count; ++k) {
    const Format format = list.formats[k];
    // The format must be in the surveyed list of texture formats and must also work as a texture
    // that can be rendered to; 0 means that no format of this depth does both.
    const bool texture = std::find(std::begin(caps->textureFormats), std::end(caps->textureFormats), format) !=
                         std::end(caps->textureFormats);
    if (texture && Succeeded(direct3D->CheckDeviceFormat(adapter, D3DDEVTYPE_HAL, adapterFormat,
                                                         D3DUSAGE_RENDERTARGET, D3DRTYPE_TEXTURE, format)))
      return format;
  }
  return 0;
}

bool DeviceContext::ChooseFullScreenFormats() {
  Direct3D* direct3D = TheDirect3D(*this);
  if (!direct3D) return false;
  auto search = [&](int32_t bits) {
    const FormatList list = FormatsForDepth(bits);
    // The display format is the outer loop, so the first one that works with some back-buffer
    // format wins. At 32 bits, A8R8G8B8 is tried with both back-buffer formats before X8R8G8B8
    // gets its turn.
    for (size_t d = 0; d < list.count; ++d)
      for (size_t b = 0; b < list.count; ++b)
        if (Succeeded(direct3D->CheckDeviceType(adapter, D3DDEVTYPE_HAL, list.formats[d], list.formats[b], 0))) {
          displayFormat = list.formats[d];
          backBufferFormat = list.formats[b];
          return true;
        }
    return false;
  };
  // A wish above 16 bits, 24 included, searches the 32-bit list; anything lower searches the
  // 16-bit list.
  bool found = search(colourDepth > 16 ? 32 : 16);
  // Falling back to 16 bits also lowers the stored colour depth, so later resets start from what
  // the adapter could do.
  if (!found && colourDepth > 16 && (found = search(16))) requestedColourDepth = colourDepth = 16;
  if (!found) {
    Print(0, "QXGL::DeviceContext::ChooseFullScreenFormats - no display and back-buffer format pair\n");
    return false;
  }
  PresentParameters& present = Library().present;
  present.Windowed = 0;
  present.BackBufferFormat = backBufferFormat;
  present.FullScreen_RefreshRateInHz = D3DPRESENT_RATE_DEFAULT;
  const CapsRecord* caps = CurrentCaps();
  // During the survey, or without a record, the supported intervals are not known, so one vertical
  // blank is asked for.
  if (IsCapsSurveyOpen() || !caps) {
    present.FullScreen_PresentationInterval = D3DPRESENT_INTERVAL_ONE;
    return true;
  }
  const uint32_t intervals = caps->caps.PresentationIntervals;
  // Presenting at once needs both the wish and the device's support. Otherwise the one-blank
  // interval is used, and a device that offers neither fails the choice.
  if (!waitVSync && (intervals & D3DPRESENT_INTERVAL_IMMEDIATE))
    present.FullScreen_PresentationInterval = D3DPRESENT_INTERVAL_IMMEDIATE;
  else if (intervals & D3DPRESENT_INTERVAL_ONE)
    present.FullScreen_PresentationInterval = D3DPRESENT_INTERVAL_ONE;
  else
    return false;
  return true;
}

bool DeviceContext::ChooseWindowedFormats() {
  Direct3D* direct3D = TheDirect3D(*this);
  DisplayMode mode{};
  if (!direct3D || Failed(direct3D->GetAdapterDisplayMode(adapter, &mode))) {
    Print(0, "QXGL::DeviceContext::ChooseWindowedFormats - no desktop display mode\n");
    return false;
  }
  // In a window the desktop decides: its format serves as display and back-buffer format. It is
  // set before the depth search below, which reads it.
  displayFormat = backBufferFormat = mode.Format;
  PresentParameters& present = Library().present;
  present.Windowed = 1;
  present.BackBufferFormat = backBufferFormat;
  const int32_t bits = FormatBits(mode.Format);
  int32_t depth = depthBits, stencil = stencilBits;
  Format format = 0;
  // The wanted depth stays only when depth and stencil together fill the desktop's pixel size and
  // a format for them exists. On a 32-bit desktop 24 + 8 stays, while 16 + 0 makes the depth 32.
  // The search works on copies, so only the yes or no counts here.
  if (depthBits + stencilBits != bits || !ChooseDepthStencilFormat(depth, stencil, format)) depthBits = bits;
  requestedColourDepth = colourDepth = bits;
  present.FullScreen_RefreshRateInHz = D3DPRESENT_RATE_DEFAULT;
  present.FullScreen_PresentationInterval = D3DPRESENT_INTERVAL_DEFAULT;
  return true;
}

// Opening.

int DeviceContext::Open() {
  bool ok = false;
  switch (windowMode) {
    case kOwnFullScreen: ok = OpenOwnWindow(true); break;
    case kOwnDesktopWindow: ok = OpenOwnWindow(false); break;
    case kOutsideFullScreen:
    case kOutsideWindowed: ok = OpenOutsideWindow(); break;
    default: Print(0, "QXGL::DeviceContext::Open - unknown window mode %d\n", windowMode);
  }
  if (!ok) return 0;
  LibraryState& library = Library();
  ClearTextureBindings();
  QueryCaps();
  WriteStartingStates();
  WriteLights();
  library.screenWidth = width;
  library.screenHeight = height;
  // Clears to opaque black and the farthest depth, and presents that at once, so the window does
  // not show old memory.
  library.device->Clear(0, nullptr, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER, 0xFF000000u, 1.0f, 0);
  SLEEP_ms(0);
  if (library.device->Present(nullptr, nullptr, nullptr, nullptr) == D3DERR_DEVICELOST) OnLostDevice();
  // Kept before the flag is cleared, because the built-in methods are bound only once, near the
  // end. The cleared flag also makes the destructor release what the library holds.
  const bool first = firstOpen != 0;
  firstOpen = 0;
  if (library.libraryMadeWindow) WINDOW_setinputparams(0, 0, width, height);
  BufferManager::Init(GetOwner()->GetVertexBufferSlots(), GetOwner()->GetIndexBufferSlots());
  // The starting states went to the device without passing through the shadows, so these are reset
  // afterwards.
  ResetShadows();
  if (first) RenderMethod::BindBuiltIns();
  return 1;
}

// Does nothing while the mode is unchanged, so opening again keeps the window. Afterwards both
// modes are equal, and the window pointer is null if the mode had changed.
void DeviceContext::ForgetWindowOnModeChange() {
  if (windowMode == previousWindowMode) return;
  LibraryState& library = Library();
  // An outside window is never destroyed.
  if (library.window && !IsOutside(previousWindowMode) && library.libraryMadeWindow) DestroyOwnWindow();
  library.window = nullptr;
  previousWindowMode = windowMode;
}

bool DeviceContext::OpenOwnWindow(bool fullScreen) {
  LibraryState& library = Library();
  if (!classRegistered) {
    classRegistered = 1;
    // The destructor destroys the window only when this flag is set.
    library.classRegistered = true;
  }
  ForgetWindowOnModeChange();
  if (library.window) {
    host::setWindowPosition(library.window, 0, 0);
    if (fullScreen) {
      // A full-screen window covers the whole current screen; the context's own width and height
      // go only into the back buffer.
      const host::DisplayMode screen = host::currentDisplayMode();
      host::setClientSize(library.window, screen.width, screen.height);
    } else {
      host::setClientSize(library.window, width, height);
      host::showWindow(library.window, SW_SHOW);
    }
  } else {
    const host::DisplayMode screen = host::currentDisplayMode();
    const int w = fullScreen ? screen.width : width;
    const int h = fullScreen ? screen.height : height;
    library.window = host::createWindow(kWindowName, 0, 0, w, h, fullScreen, WindowProc);
    if (!library.window) {
      Print(0, "QXGL::DeviceContext::Open - the window cannot be made\n");
      return false;
    }
    library.libraryMadeWindow = true;
    if (fullScreen) host::setFocusWindow(library.window);
    host::showWindow(library.window, SW_SHOW);
    setmainwindow(library.window, library.window, fullScreen);
  }
  // Starts from a fresh record, so nothing of an earlier open survives. The format choice writes
  // into it and therefore comes after.
  library.present = PresentParameters{};
  if (!(fullScreen ? ChooseFullScreenFormats() : ChooseWindowedFormats())) return false;
  FillPresentParameters();
  return CreateOrReset();
}

bool DeviceContext::OpenOutsideWindow() {
  if (!outsideWindow) {
    Print(0, "QXGL::DeviceContext::Open - no outside window\n");
    return false;
  }
  LibraryState& library = Library();
  ForgetWindowOnModeChange();
  // The window is only borrowed: the flag for a window made by the library is not set here, and so
  // it is not destroyed later.
  library.window = outsideWindow;
  library.present = PresentParameters{};
  if (!(windowMode == kOutsideWindowed ? ChooseWindowedFormats() : ChooseFullScreenFormats())) return false;
  FillPresentParameters();
  return CreateOrReset();
}

void DeviceContext::FillPresentParameters() {
  PresentParameters& present = Library().present;
  present.BackBufferCount = backBufferCount;
  present.BackBufferWidth = static_cast<uint32_t>(width);
  present.BackBufferHeight = static_cast<uint32_t>(height);
  present.hDeviceWindow = Library().window;
  // Counts the swap effects from DISCARD upwards: 0 gives DISCARD, 1 gives FLIP. A value above 3
  // leaves the field as it is in the fresh record.
  if (swapEffect <= 3) present.SwapEffect = swapEffect + D3DSWAPEFFECT_DISCARD;
  present.MultiSampleType = multisampleType;
}

bool DeviceContext::CreateOrReset() {
  // There is one device for the whole library, so a second open resets it with the new parameters.
  if (Library().device) return Succeeded(Reset());
  return Succeeded(CreateDevice()) && Library().device;
}

Result DeviceContext::CreateDevice() {
  LibraryState& library = Library();
  Direct3D* direct3D = TheDirect3D(*this);
  if (!library.window || !direct3D) return E_FAIL;
  PresentParameters& present = library.present;
  present.Flags = presentationFlags;
  // With no depth bits wanted, the device gets no automatic depth buffer. Otherwise the members
  // take the bits of the format found, so a second call starts from that result rather than from
  // the first wish.
  auto chooseDepth = [&] {
    present.EnableAutoDepthStencil = 0;
    if (!depthBits) return;
    ChooseDepthStencilFormat(depthBits, stencilBits, depthStencilFormat);
    present.EnableAutoDepthStencil = 1;
    present.AutoDepthStencilFormat = depthStencilFormat;
  };
  chooseDepth();
  // Mixed processing comes first, because only such a device can switch between hardware and
  // software vertices while it runs; pure software processing is the fallback.
  Result result = direct3D->CreateDevice(adapter, deviceType, library.window, D3DCREATE_MIXED_VERTEXPROCESSING,
                                         &present, &library.device);
  if (Failed(result)) {
    chooseDepth();
    result = direct3D->CreateDevice(adapter, deviceType, library.window, D3DCREATE_SOFTWARE_VERTEXPROCESSING,
                                    &present, &library.device);
  }
  if (Failed(result)) {
    library.device = nullptr;
    Print(0, "QXGL::DeviceContext::CreateDevice - CreateDevice failed: err = 0x%x\n", static_cast<uint32_t>(result));
    return result;
  }
  Print(1, "QXGL::DeviceContext::CreateDevice - %d x %d, back buffer format %u, depth format %u\n", width, height,
        backBufferFormat, present.EnableAutoDepthStencil ? depthStencilFormat : 0);
  KeepSurfaces();
  // The stored depth now tells what the device got, which can differ from what was asked for.
  requestedColourDepth = colourDepth = FormatBits(backBufferFormat);
  SurveyLiveDevice();
  return D3D_OK;
}

// Both calls add a reference, which ReleaseSurfaces gives back. It must do so before a reset, as
// Direct3D 8 refuses to reset while these surfaces are held.
void DeviceContext::KeepSurfaces() {
  D3D8::Device* device = Library().device;
  device->GetBackBuffer(0, D3DBACKBUFFER_TYPE_MONO, &backBuffer);
  if (Library().present.EnableAutoDepthStencil) device->GetDepthStencilSurface(&depthStencil);
}

void DeviceContext::ReleaseSurfaces() {
  if (depthStencil) depthStencil->Release();
  if (backBuffer) backBuffer->Release();
  depthStencil = backBuffer = nullptr;
}

void DeviceContext::SurveyLiveDevice() {
  char message[256] = "";
  const CapsRecord* record = QueryD3DDeviceCaps(Library().device, message);
  if (!record) Print(0, "QXGL::DeviceContext - %s", message);
  // Windowed and full-screen modes have separate capability slots, so the mode picks the one that
  // this record fills.
  SetCapsSlot(IsWindowedKind(windowMode), record);
  // While the survey is open, the choices for vertex shaders and transforms are left as they are.
  if (IsCapsSurveyOpen()) return;
  UpdateVertexShaderSupport();
  UpdateTransformSupport();
}

bool DeviceContext::ChooseFormatsForReset() {
  PresentParameters& present = Library().present;
  present.Flags = presentationFlags;
  if (present.Windowed) {
    if (!ChooseWindowedFormats()) return false;
    // The stencil bits share the format's bits: a reset keeps the stencil
    // buffer the device was created with.
    const int32_t bits = FormatBits(backBufferFormat);
    // Takes back the stencil's share after the windowed choice may have given the depth all the
    // bits: 32 with an 8-bit stencil leaves 24. When the stencil would use up all the bits, the
    // depth gets the full number.
    depthBits = bits > stencilBits ? bits - stencilBits : bits;
  } else if (!ChooseFullScreenFormats()) {
    return false;
  }
  present.EnableAutoDepthStencil = 0;
  if (!depthBits) return true;
  // Unlike at creation, the reset is given up here when no depth format fits.
  if (!ChooseDepthStencilFormat(depthBits, stencilBits, depthStencilFormat)) return false;
  present.EnableAutoDepthStencil = 1;
  present.AutoDepthStencilFormat = depthStencilFormat;
  return true;
}

Result DeviceContext::ResetAttempt() {
  // The formats are chosen anew for each attempt, since the desktop mode may have changed between
  // the two.
  if (!ChooseFormatsForReset()) return E_FAIL;
  return Library().device->Reset(&Library().present);
}

// Needs a device. Releases what would block a reset, tries up to twice, then builds the resources
// again. When it fails, the surfaces released at the start stay released and the caller has to
// deal with the error.
Result DeviceContext::Reset() {
  LibraryState& library = Library();
  BufferManager::OnLostDevice();
  ReleaseSurfaces();
  ReleaseDeviceTextures();
  ReleaseTargetSurfaces();
  ReleaseVertexShaders();
  ReleasePixelShaders();
  Result result = ResetAttempt();
  if (Failed(result)) {
    if (library.window) {
      // Minimising and restoring the window makes it take the foreground again, which can bring a
      // full-screen device back into a state where it can be reset.
      host::showWindow(library.window, SW_MINIMIZE);
      host::showWindow(library.window, SW_RESTORE);
      host::setForegroundWindow(library.window);
    }
    SLEEP_ms(1);
    const Result level = library.device->TestCooperativeLevel();
    // The second attempt is made only when the device reports that it is ready for a reset;
    // otherwise its report becomes the result.
    if (level != D3DERR_DEVICENOTRESET) result = level;
    else result = ResetAttempt();
    if (Failed(result)) {
      Print(0, "QXGL::DeviceContext::Reset - Reset failed: err = 0x%x\n", static_cast<uint32_t>(result));
      return result;
    }
  }
  Print(1, "QXGL::DeviceContext::Reset - device reset, %d x %d\n", width, height);
  if (library.window) {
    host::setFocusWindow(library.window);
    host::showWindow(library.window, SW_RESTORE);
  }
  host::showCursor(false);
  // The capabilities are read again before the resources are restored, so the restoring code meets
  // the record of the device as it now is.
  SurveyLiveDevice();
  BufferManager::OnResetDevice();
  KeepSurfaces();
  RestoreVertexShaders();
  RestorePixelShaders();
  RestoreDeviceTextures();
  RestoreColourTargets();
  RestoreDepthTargets();
  // A reset returns the device to its default states, so the lights and the material are written
  // again.
  WriteLights();
  return D3D_OK;
}

void DeviceContext::WriteStartingStates() {
  const CapsRecord* caps = CurrentCaps();
  const uint32_t raster = caps ? caps->caps.RasterCaps : 0;
  // Taken from the context's members, so values set before there was a device reach it now.
  // Blending is switched on whatever the context holds.
  const struct {
    RenderStateType state;
    uint32_t value;
  } kStates[] = {
      {D3DRS_DITHERENABLE, dither},       {D3DRS_ZWRITEENABLE, zWrite},     {D3DRS_CULLMODE, cullMode},
      {D3DRS_STENCILZFAIL, stencilZFail}, {D3DRS_STENCILPASS, stencilPass}, {D3DRS_STENCILFAIL, stencilFail},
      {D3DRS_STENCILFUNC, stencilFunc},   {D3DRS_STENCILREF, stencilRef},   {D3DRS_STENCILMASK, stencilMask},
      {D3DRS_STENCILWRITEMASK, stencilWriteMask}, {D3DRS_STENCILENABLE, stencilEnable},
      {D3DRS_ALPHABLENDENABLE, 1},        {D3DRS_ZENABLE, depthTest},
  };
  for (const auto& entry : kStates) WriteState(entry.state, entry.value);
  // The context's fog, then the state cache's, each mode only where the
  // device has that fog.
  const CachedFog cached = GetCachedFog();
  const CachedFog fogs[2] = {{fogEnable != 0, fogVertexMode, fogTableMode, fogStart, fogEnd}, cached};
  // Both passes write the same states, so the state cache's fog is what remains on the device.
  for (const CachedFog& fog : fogs) {
    WriteState(D3DRS_FOGENABLE, fog.enable);
    // The table and vertex modes are written only when the matching capability bit is set; without
    // a capability record neither is.
    if (raster & D3DPRASTERCAPS_FOGTABLE) WriteState(D3DRS_FOGTABLEMODE, fog.tableMode);
    if (raster & D3DPRASTERCAPS_FOGVERTEX) WriteState(D3DRS_FOGVERTEXMODE, fog.vertexMode);
    WriteState(D3DRS_FOGSTART, FloatBits(fog.start));
    WriteState(D3DRS_FOGEND, FloatBits(fog.end));
  }
  WriteState(D3DRS_FOGDENSITY, FloatBits(fogDensity));
  WriteState(D3DRS_FOGCOLOR, 0xFFFFFFFFu);
  WriteState(D3DRS_NORMALIZENORMALS, 1);
}

void DeviceContext::WriteLights() {
  D3D8::Device* device = Library().device;
  const CapsRecord* caps = CurrentCaps();
  // Without a capability record no light is touched, and a device that reports more than sixteen
  // is held to sixteen. With eight, lights 0 to 2 are switched on and 3 to 7 off.
  const uint32_t lights = std::min(caps ? caps->caps.MaxActiveLights : 0u, kMaxLights);
  WriteState(D3DRS_LIGHTING, GetLighting());
  for (uint32_t k = 0; k < lights; ++k) device->LightEnable(k, k < kLitLights);
  WriteState(D3DRS_AMBIENT, GetAmbient());
  // Starts from zero, so diffuse, specular and emissive stay black and only the ambient colour is
  // set.
  Material material{};
  material.Ambient = {kMaterialAmbient, kMaterialAmbient, kMaterialAmbient, kMaterialAmbient};
  device->SetMaterial(&material);
}

// Called after an open and after a loss, when the device's states no longer agree with what the
// shadows remember. The frame counter starts again from 0 as well.
void DeviceContext::ResetShadows() {
  LibraryState& library = Library();
  ResetTextureStageShadows();
  ResetGeoPrimStateShadows();
  ResetDeviceCaches();
  ResetTextureStageStates();
  ClearPixelShader();
  library.softwareVertexProcessing = kUnknown;
  library.frameCounter = 0;
}

// Frames.

void DeviceContext::Present() {
  LibraryState& library = Library();
  if (!library.device) return;
  SLEEP_ms(0);
  if (library.device->Present(nullptr, nullptr, nullptr, nullptr) == D3DERR_DEVICELOST) OnLostDevice();
  // Counted after the loss has been dealt with: a reset sets the counter to 0, so the frame that
  // met the loss leaves it at 1.
  ++library.frameCounter;
}

// Blocks until the device is no longer lost, so the caller's frame loop stands still meanwhile.
// Resetting is possible only once the level changes from lost to not reset.
void DeviceContext::OnLostDevice() {
  LibraryState& library = Library();
  Print(1, "QXGL::DeviceContext - the device is lost\n");
  Result level = library.device->TestCooperativeLevel();
  while (level == D3DERR_DEVICELOST) {
    lostDeviceWait();
    host::WindowMessage message;
    // One message is handled per turn, so the window keeps responding and can be given the focus
    // back; without this a full-screen device could stay lost.
    if (host::peekMessage(&message)) {
      host::translateMessage(message);
      host::dispatchMessage(message);
    }
    level = library.device->TestCooperativeLevel();
  }
  // The device works again without a reset, so its resources and the shadows still hold.
  if (level == D3D_OK) return;
  library.softwareVertexProcessing = kUnknown;
  if (Failed(Reset())) resetFailed();
  ResetShadows();
  Print(1, "QXGL::DeviceContext - the device is restored\n");
  deviceRestored();
}

}  // namespace QXGL
