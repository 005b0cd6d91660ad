// Render facade: the graphics library's device and window context, the
// display mode, frames, the lost-device callbacks, the render-method module
// and the immediate batches. The game states live in render_states.cpp: the
// first Init sets them up and every frame applies them again. Textures and
// models have their own files; render objects, viewports and fonts come with
// their own services. Each viewport clears its own rectangle.
#include "lib/cmn/render_qxgl/render.h"

#include <cmath>
#include <new>

#include "host/d3d8/direct3d.h"
#include "host/system/system.h"
#include "lib/cmn/feng/fengine.h"
#include "lib/cmn/render_qxgl/render_2d_state.h"
#include "lib/cmn/render_qxgl/textures.h"
#include "platform/image/font.h"
#include "platform/memory/heap.h"
#include "platform/memory/memory.h"
#include "platform/runtime/print.h"
#include "platform/runtime/synctask.h"
#include "platform/runtime/thread.h"
#include "qxgl/batches/primitive_batch.h"
#include "qxgl/caps/caps.h"
#include "qxgl/core/library_hooks.h"
#include "qxgl/core/symbol_pool.h"
#include "qxgl/device/device.h"
#include "qxgl/device/device_context.h"
#include "qxgl/loader/dynamic_loader.h"
#include "qxgl/state/device_cache.h"
#include "qxgl/state/geo_prim_state.h"
#include "qxgl/textures/tar.h"

namespace {

constexpr int32_t kBufferSlots = 10000;
constexpr int kDisplayTestLimitWidth = 1280;
constexpr int kDisplayTestLimitHeight = 1024;
constexpr uint32_t kLargeModeVideoMemory = 41943040;
constexpr int32_t kSymbolPoolCapacity = 1024;
// Pool words of the library's blocks, OR-ed with 0x400 on every allocation.
constexpr uint32_t kLibraryPoolWord = MEMCAT_QXGL | 0x400;
constexpr int32_t kLightLimit = 256;
constexpr char kRenderMethodModule[] = "gamedata/qxglrm.o";
// The depth-stencil request tried first: D24S8 where the adapter has it.
constexpr int32_t kStencilDepthBits = 24;
constexpr int32_t kShadowStencilBits = 8;

// Everything the facade remembers between calls. Shutdown assigns a fresh one, so these initial
// values are also the state after a shutdown, including the full colour and depth requests.
struct RenderState {
  QXGL::Device* device = nullptr;
  QXGL::DeviceContext* context = nullptr;
  bool initialised = false;
  bool frameOpen = false;
  bool drawingAllowed = true;
  uint8_t frameGeneration = 0;
  int32_t colourDepth = 32;
  int32_t depthBits = 32;
  float depthClearMax = 0.0f;
  int32_t frameParam = 0;
  int32_t screenWidthPixels = 0;
  int32_t screenHeightPixels = 0;
  RenderInitParams init = {0, 0, nullptr, false, 0};
  DynamicLoader* methodModule = nullptr;
  void* methodImage = nullptr;
  QXGL::PrimitiveBatch* batch = nullptr;
  QXGL::TexturedBatch* texturedBatch = nullptr;
};

RenderState render;

void IgnoreResetFailure() {}

}  // namespace

bool CRender::CreateDevice(bool primaryCaps) {
  if (render.device) return true;
  if (!host::system().graphicsAvailable()) {
    PRINT_print(PRINT_GRAPHICS, "CRender::CreateDevice - no graphics device\n");
    return false;
  }
  QXGL::SetSymbolPoolCapacity(kSymbolPoolCapacity);
  void* block = RenderAllocator().Allocate("Qxgl Device", sizeof(QXGL::Device), 0);
  if (!block) {
    PRINT_print(PRINT_GRAPHICS, "CRender::CreateDevice - no room for the device\n");
    return false;
  }
  render.device = new (block) QXGL::Device;
  // Both hooks are set together and before Init, so that blocks the library gets from LibAlloc go
  // back through LibFree.
  QXGL::SetAllocFunction(LibAlloc);
  QXGL::SetFreeFunction(LibFree);
  if (!primaryCaps) render.device->UseAlternateCaps();
  render.device->SetVertexBufferSlots(kBufferSlots);
  render.device->SetIndexBufferSlots(kBufferSlots);
  QXGL::SetPrintLevel(0);
  render.context = nullptr;
  render.methodModule = nullptr;
  // Shutdown copes with this half-built state: initialised is false and the context and module are
  // null, so it skips their teardown and removes the device.
  if (!render.device->Init()) {
    PRINT_print(PRINT_GRAPHICS, "CRender::CreateDevice - the graphics library found no usable device\n");
    Shutdown();
    return false;
  }
  return true;
}

// Looks for an exact size at the current colour depth. Once ApplyDisplayMode has fallen back to
// 16-bit colour, only 16-bit modes match until Shutdown.
bool CRender::FindDisplayMode(int width, int height) {
  const QXGL::CapsRecord* caps = QXGL::CurrentCaps();
  if (!render.device || !caps || !caps->valid) return false;
  // Exceeding either limit is enough: 1600 x 1200 is refused unless the reported memory is above
  // 41943040, and exactly that amount still fails.
  if ((width > kDisplayTestLimitWidth || height > kDisplayTestLimitHeight) &&
      (render.context ? QXGL::GetVideoMemory() : GetVideoMemory()) <= kLargeModeVideoMemory)
    return false;
  for (const QXGL::CapsDisplayMode& mode : caps->modes)
    if (mode.used && mode.width == static_cast<uint32_t>(width) && mode.height == static_cast<uint32_t>(height) &&
        QXGL::DeviceContext::FormatBits(mode.format) == render.colourDepth)
      return true;
  return false;
}

// Tears down in reverse order of use: fonts, batches and states first, then the method module with
// its image freed last, then the context, and the device after it. The device was built by
// placement new, so its destructor is called by hand before its block is freed.
void CRender::Shutdown() {
  if (render.initialised) {
    DestroyDefaultFont();
    DestroyPrimitiveBatches();
    ReleaseRenderStates();
  }
  if (render.methodModule) {
    dlclose(render.methodModule);
    CloseModule(render.methodModule);
    MEM_free(render.methodImage);
  }
  FEngReleasePackages();
  CRender2DState::Reset();
  if (render.device) {
    if (render.context) render.device->DeleteContext(render.context);
    render.device->Shutdown();
    render.device->~Device();
    // Back to the allocator that counted it.
    RENDER_HeapFree(render.device);
  }
  const bool hadDevice = render.device != nullptr;
  render = RenderState();
  if (hadDevice)
    PRINT_print(PRINT_GRAPHICS, "CRender::Shutdown - %d render-allocator blocks left\n",
                RenderAllocator().BlockCount());
}

// Tries requests from best to plainest and stops at the first that opens. From the defaults these
// are 32-bit colour with depth 24 and stencil 8, then depth 32, then depth 16, then 16-bit colour
// with depth 16. The lowered depths stay in render, so a later Init starts from them.
bool CRender::ApplyDisplayMode() {
  QXGL::DeviceContext* context = render.context;
  auto open = [&](int32_t stencilBits) {
    context->SetColourDepth(render.colourDepth);
    context->SetDepthBits(stencilBits ? kStencilDepthBits : render.depthBits);
    context->SetStencilBits(stencilBits);
    return context->Open() != 0;
  };
  // Shadows mark their pixels in a stencil buffer, so depth 24 with 8 stencil
  // bits is asked first. An adapter without such a format opens with the
  // depth-only request as before (and then draws no shadows).
  if (open(kShadowStencilBits) && context->HasStencil()) return true;
  if (open(0)) return true;
  if (render.depthBits > 16) {
    render.depthBits = 16;
    if (open(0)) return true;
  }
  if (render.colourDepth != 32) return false;
  render.colourDepth = 16;
  return open(0);
}

// Needs CreateDevice first. The first call makes the context, states, method module and batches;
// later calls reuse them and only reopen the display. A false result from a failed display mode
// still leaves the one-time setup done, so IsInitialised can be true after it.
bool CRender::Init(float width, float height, void* window, bool fullScreen, int flags) {
  if (!render.device) {
    PRINT_print(PRINT_GRAPHICS, "CRender::Init - no device\n");
    return false;
  }
  if (!render.initialised) render.context = render.device->CreateContext();
  QXGL::DeviceContext* context = render.context;
  if (!context) return false;
  context->SetResetFailed(IgnoreResetFailure);
  context->SetLostDeviceWait(OnDeviceLost);
  context->SetDeviceRestored(OnDeviceRestored);
  if (window) {
    context->SetOutsideWindow(static_cast<host::Window*>(window));
    context->SetWindowMode(fullScreen ? QXGL::DeviceContext::kOutsideFullScreen
                                      : QXGL::DeviceContext::kOutsideWindowed);
  } else {
    context->SetWindowMode(fullScreen ? QXGL::DeviceContext::kOwnFullScreen
                                      : QXGL::DeviceContext::kOwnDesktopWindow);
  }
  render.frameOpen = false;
  // Stored before the display opens, so the size getters and InitParams report the request even
  // when opening fails.
  render.init = {width, height, window, fullScreen, flags};
  render.screenWidthPixels = ToPixels(width);
  render.screenHeightPixels = ToPixels(height);
  context->SetSize(width, height);
  context->SetWaitVSync(false);
  const bool opened = ApplyDisplayMode();
  if (!opened) PRINT_print(PRINT_GRAPHICS, "CRender::Init - the display mode cannot be set\n");
  // The context may have opened a shallower depth buffer than asked: the
  // clear maximum follows the buffer it has.
  int32_t depthBits = render.depthBits;
  if (opened && context->GetDepthBits() > 0) {
    depthBits = context->GetDepthBits();
    // The stencil bits share the buffer's width, which texture targets follow.
    render.depthBits = depthBits + context->HasStencil();
  }
  // For 24 and 16 bits this is the largest depth value, 2^24 - 1 and 2^16 - 1. A float cannot hold
  // 2^32 - 1, so the 32-bit case uses 2^32. Another depth keeps the previous maximum, which starts
  // at 0.
  switch (depthBits) {
    case 32: render.depthClearMax = 4294967296.0f; break;
    case 24: render.depthClearMax = 16777215.0f; break;
    case 16: render.depthClearMax = 65535.0f; break;
    default: break;
  }
  render.frameParam = -1;
  if (!render.initialised) {
    render.initialised = true;
    ResetShaderSlots();
    InitRenderStates();
    PRINT_print(PRINT_GRAPHICS, "CRender::Init - render states set\n");
    render.methodModule = LoadModule(kRenderMethodModule, false, &render.methodImage);
    CreatePrimitiveBatches();
    FONT_end();
    InitDefaultFont();
  }
  // These run on every call, since each one reopens the display and state remembered from before
  // need not match the device.
  QXGL::ResetTextureStageShadows();
  QXGL::ResetGeoPrimStateShadows();
  QXGL::ResetDeviceCaches();
  return opened;
}

bool CRender::IsInitialised() { return render.initialised; }

RenderInitParams CRender::InitParams() { return render.init; }

// Codes 1 and 4 to 7 succeed when their quirk bit is clear, 2 and 3 when it is set; the bit is the
// code minus one. With only bit 4 set, code 5 fails while 4, 6 and 7 succeed. Unknown codes and
// missing caps give false.
bool CRender::QueryCaps(int code) {
  const QXGL::CapsRecord* caps = QXGL::CurrentCaps();
  if (!caps || !caps->valid) return false;
  const auto quirk = [caps](int bit) { return (caps->quirks >> bit & 1u) != 0; };
  switch (code) {
    case 0: return true;
    case 1: return !quirk(0);
    case 2: return quirk(1);
    case 3: return quirk(2);
    case 4:
    case 5:
    case 6:
    case 7: return !quirk(code - 1);
    case 8: return caps->caps.MaxActiveLights >= 1 && caps->caps.MaxActiveLights <= kLightLimit;
    case 9: return QXGL::HasHardwareVertexShaders();
    default: return false;
  }
}

CRenderHeap* CRender::GetAllocator() { return &RenderAllocator(); }

// These blocks come from NSMEM_alloc and not from the render allocator, so they must be freed with
// MEM_free, as LibFree does.
void* CRender::LibAlloc(int32_t size, const char* tag) {
  if (size == 0) return nullptr;
  return NSMEM_alloc(tag, size, kLibraryPoolWord);
}

void CRender::LibFree(void* block, int32_t) { MEM_free(block); }

float CRender::GetScreenWidth() { return render.init.width; }

float CRender::GetScreenHeight() { return render.init.height; }

int CRender::GetScreenHeightPixels() { return render.screenHeightPixels; }

// The shift turns rounding to nearest into dropping the fraction, with a tolerance of a millionth:
// 639.6 becomes 639.100001 and gives 639, while 640 becomes 639.500001 and gives 640. Negative
// values mirror this, so -1.5 gives -1. It relies on the default rounding mode.
int CRender::ToPixels(float value) {
  const double v = value;
  return static_cast<int>(std::nearbyint(v >= 0.0 ? v - 0.499999 : v + 0.499999));
}

void CRender::SetFrameParam(int32_t word) { render.frameParam = word; }

int32_t CRender::GetFrameParam() { return render.frameParam; }

void CRender::SetContextCallback(void (*callback)()) {
  if (render.context) render.context->SetResetFailed(callback);
}

bool CRender::IsFrameOpen() { return render.frameOpen; }

// The frame counts as open once there is a device, even without a context; messages are pumped and
// states applied only with one.
void CRender::BeginFrame(int pump) {
  if (!render.device) return;
  render.frameOpen = true;
  if (!render.context) return;
  if (pump) render.context->PumpMessages();
  ApplyRenderStates();
}

// The frame closes even when nothing is presented.
void CRender::EndFrame(int present) {
  if (present && render.context && QXGL::GetD3DDevice()) render.context->Present();
  render.frameOpen = false;
}

void CRender::FlushFrames() {
  for (int frame = 0; frame < 2; ++frame) {
    BeginFrame(1);
    EndFrame(1);
  }
  if (CTextureManager* manager = CTextureManager::Get()) manager->ReleaseTextures();
}

// With a live device this is its estimate of the texture memory still available, so it can fall as
// textures load; otherwise the library's figure is used.
uint32_t CRender::GetVideoMemory() {
  D3D8::Device* device = QXGL::GetD3DDevice();
  return device ? device->GetAvailableTextureMem() : QXGL::GetVideoMemory();
}

// Starts by deleting the old pair, so it can be called again. A batch that found no room stays
// null and its getter returns null, which callers must expect.
void CRender::CreatePrimitiveBatches() {
  DestroyPrimitiveBatches();
  render.batch = RENDER_New<QXGL::PrimitiveBatch>("QXGL::PrimitiveBatch");
  render.texturedBatch = RENDER_New<QXGL::TexturedBatch>("QXGL::TexturedBatch");
  if (render.batch) render.batch->Init();
  if (render.texturedBatch) render.texturedBatch->Init();
  for (int slot = 0; slot < kRegisteredObjects; ++slot) SetRegisteredObject(slot, nullptr);
  PRINT_print(PRINT_GRAPHICS, "CRender::CreatePrimitiveBatches - %s\n",
              render.batch && render.texturedBatch ? "both batches created" : "no room for the batches");
}

void CRender::DestroyPrimitiveBatches() {
  RENDER_Delete(render.batch);
  RENDER_Delete(render.texturedBatch);
  render.batch = nullptr;
  render.texturedBatch = nullptr;
}

QXGL::PrimitiveBatch* CRender::GetPrimitiveBatch() { return render.batch; }

QXGL::TexturedBatch* CRender::GetTexturedBatch() { return render.texturedBatch; }

DynamicLoader* CRender::GetMethodModule() { return render.methodModule; }

bool CRender::HasDevice() { return render.device != nullptr; }

QXGL::Device* CRender::GetDevice() { return render.device; }

int32_t CRender::GetDepthBits() { return render.depthBits; }

float CRender::GetDepthClearMax() { return render.depthClearMax; }

// Init installs this as the context's lost-device wait. It keeps the sync tasks running, gives up
// the processor for 1 ms and bars drawing until OnDeviceRestored.
void CRender::OnDeviceLost() {
  SYNCTASK_run(0);
  SLEEP_ms(1);
  render.drawingAllowed = false;
}

// Holders of device data compare the generation with the one they stored, as InstanceArray::Render
// does. It wraps from 255 to 0, so test for a difference and not for a larger number.
void CRender::OnDeviceRestored() {
  ++render.frameGeneration;
  render.drawingAllowed = true;
}

bool CRender::IsDrawingAllowed() { return render.drawingAllowed; }

uint8_t CRender::GetFrameGeneration() { return render.frameGeneration; }
