/*
 * Surveys what the graphics card can do into one shared record and hands out pointers to it.
 * QueryCaps chooses a slot by window kind; if the slot it checks is empty, RetrieveCaps opens a
 * temporary context on a hidden window, and QueryD3DDeviceCaps fills, corrects and finally
 * validates the record. Record, slots, flags and video memory sit in one static state, so a new
 * survey changes what earlier pointers show. The two Update functions read the finished record and
 * therefore belong after a survey.
 */
#include "qxgl/caps/caps.h"

#include <cstdio>
#include <cstring>

#include "host/d3d8/direct3d.h"
#include "host/window/window.h"
#include "qxgl/caps/vendor_quirks.h"
#include "qxgl/core/library_hooks.h"
#include "qxgl/device/device.h"
#include "qxgl/device/device_context.h"

namespace QXGL {

using namespace D3D8;

// Entry k here decides entry k of a record's textureFormats, so a change of order changes what
// every index into that list means.
const Format kCandidateTextureFormats[kTextureFormatCount] = {
    D3DFMT_R8G8B8,   D3DFMT_A8R8G8B8,      D3DFMT_X8R8G8B8, D3DFMT_R5G6B5,   D3DFMT_X1R5G5B5, D3DFMT_A1R5G5B5,
    D3DFMT_A4R4G4B4, D3DFMT_R3G3B2,        D3DFMT_A8,       D3DFMT_A8R3G3B2, D3DFMT_X4R4G4B4, D3DFMT_A8P8,
    D3DFMT_P8,       D3DFMT_L8,            D3DFMT_A8L8,     D3DFMT_A4L4,     D3DFMT_V8U8,     D3DFMT_L6V5U5,
    D3DFMT_X8L8V8U8, D3DFMT_Q8W8V8U8,      D3DFMT_V16U16,   D3DFMT_W11V11U10, D3DFMT_UYVY,    D3DFMT_YUY2,
    D3DFMT_DXT1,     D3DFMT_DXT2,          D3DFMT_DXT3,     D3DFMT_DXT4,     D3DFMT_DXT5,     D3DFMT_D16_LOCKABLE,
    D3DFMT_D32,      D3DFMT_D15S1,         D3DFMT_D24S8,    D3DFMT_D16,      D3DFMT_D24X8,    D3DFMT_D24X4S4,
};

namespace {

// Despite their names, these two are the capability bits themselves; ApplyVendorQuirks uses their
// complements to clear them.
constexpr uint32_t kNoWFog = D3DPRASTERCAPS_WFOG;
constexpr uint32_t kNoTableFog = D3DPRASTERCAPS_FOGTABLE;
// Serves as both the width and the height of the hidden window.
constexpr uint32_t kCapsWindowWidth = 100;
constexpr char kCapsWindowName[] = "QXGL PC Caps Retrieval";

struct CapsState {
  CapsRecord record;
  const CapsRecord* fullScreenSlot = nullptr;
  const CapsRecord* windowedSlot = nullptr;
  const CapsRecord* current = nullptr;
  bool hardwareVertexShaders = false;
  bool hardwareTransform = false;
  // Signed and 64 bits wide, so that -1 stays distinct from every 32-bit amount, 0 included. It
  // lies outside the record because each survey zeroes that.
  int64_t videoMemory = -1;  // not asked yet
  bool surveyOpen = false;
};

// Static storage starts out zeroed, so record.valid reads 0 before the first survey.
CapsState& State() {
  static CapsState state;
  return state;
}

// The hidden window's procedure: the default one.
intptr_t CapsWindowProc(host::Window* window, uint32_t message, uintptr_t wParam, intptr_t lParam) {
  return host::defaultWindowProcedure(window, message, wParam, lParam);
}

// Writes the reason into the caller's buffer; the survey's answer, null.
CapsRecord* Fail(char* message, const char* text, Result error) {
  // The text for a null device has no conversion in it; printf-style functions ignore the surplus
  // argument.
  if (message) std::snprintf(message, 256, text, static_cast<uint32_t>(error));
  return nullptr;
}

}  // namespace

// Every return also stores its answer in state.current, so CurrentCaps repeats the latest one,
// null included.
const CapsRecord* QueryCaps() {
  CapsState& state = State();
  Device* device = GetDevice();
  const bool alternate = device && device->UsesAlternateCaps();
  if (!alternate && !state.fullScreenSlot && !RetrieveCaps(false)) return state.current = nullptr;
  if (alternate && !state.windowedSlot && !RetrieveCaps(true)) return state.current = nullptr;
  // With alternate caps the windowed record answers whatever the window mode is, even
  // kOwnFullScreen.
  if (alternate && state.windowedSlot) return state.current = state.windowedSlot;
  RenderContext* context = device ? device->GetCurrentContext() : nullptr;
  if (GetD3DDevice() && context && context->GetKind() == RenderContext::kWindowContext) {
    const int32_t mode = static_cast<DeviceContext*>(context)->GetWindowMode();
    if (mode == DeviceContext::kOwnDesktopWindow || mode == DeviceContext::kOutsideWindowed)
      return state.current = state.windowedSlot;
    if (mode == DeviceContext::kOwnFullScreen || mode == DeviceContext::kOutsideFullScreen)
      return state.current = state.fullScreenSlot;
    return state.current = nullptr;
  }
  // Without a Direct3D device or a current window context there is no window mode to go by, so the
  // full-screen record answers.
  return state.current = state.fullScreenSlot;
}

const CapsRecord* CurrentCaps() { return State().current; }

// Pointers handed out earlier still point at the same record, which now reads as zeros with valid
// 0. The video memory goes back to -1, so the next survey asks for it again.
void ForgetCaps() { State() = CapsState{}; }

bool IsCapsSurveyOpen() { return State().surveyOpen; }

bool RetrieveCaps(bool windowed) {
  Device* device = GetDevice();
  if (!device) {
    Print(0, "QXGL::RetrieveCaps - there is no device\n");
    return false;
  }
  DeviceContext* context = device->CreateContext();
  if (!context) return false;
  context->SetSize(640.0f, 480.0f);
  context->SetColourDepth(16);
  context->SetDepthBits(16);
  host::Window* window =
      host::createWindow(kCapsWindowName, 0, 0, kCapsWindowWidth, kCapsWindowWidth, false, CapsWindowProc);
  bool ok = false;
  if (!window) {
    Print(0, "QXGL::RetrieveCaps - the hidden window cannot be made\n");
  } else {
    context->SetOutsideWindow(window);
    context->SetWindowMode(windowed ? DeviceContext::kOutsideWindowed : DeviceContext::kOutsideFullScreen);
    // Raised around Open alone, and lowered whether or not Open succeeds, so IsCapsSurveyOpen can
    // tell this device creation from an ordinary one.
    State().surveyOpen = true;
    ok = context->Open() != 0;
    State().surveyOpen = false;
  }
  // The context was given this window, so it goes first, while the window still exists. Both are
  // given back on failure too.
  device->DeleteContext(context);
  if (window) host::destroyWindow(window);
  // An opened context is not enough: valid is 1 only when a survey ran to its end.
  return ok && State().record.valid;
}

CapsRecord* QueryD3DDeviceCaps(D3D8::Device* device, char* message) {
  CapsState& state = State();
  CapsRecord& record = state.record;
  // Clearing first keeps valid at 0 through every early return below, and starts modeCount and
  // quirks from 0 for the steps that add to them.
  std::memset(&record, 0, sizeof record);
  if (!device) return Fail(message, "pDevice is NULL\n", 0);
  Direct3D* direct3D = nullptr;
  Result result = device->GetDirect3D(&direct3D);
  if (Failed(result)) return Fail(message, "IDirect3DDevice8_GetDirect3D failed: err = 0x%x\n", result);
  // GetDirect3D added a reference. The device keeps its own, so the pointer remains usable below
  // for as long as the device lives.
  direct3D->Release();
  CreationParameters creation{};
  result = device->GetCreationParameters(&creation);
  if (Failed(result))
    return Fail(message, "IDirect3DDevice8_GetCreationParameters failed: err = 0x%x\n", result);
  record.adapterOrdinal = creation.AdapterOrdinal;
  AdapterIdentifier identifier{};
  result = direct3D->GetAdapterIdentifier(record.adapterOrdinal, D3DENUM_NO_WHQL_LEVEL, &identifier);
  if (Failed(result)) return Fail(message, "IDirect3D8_GetAdapterIdentifier failed: err = 0x%x\n", result);
  record.vendorId = identifier.VendorId;
  record.deviceId = identifier.DeviceId;
  // Vendor 0x10DE with device 0x0171 gives 0x10DE0171. The mask stops a wider device id from
  // spilling into the vendor half.
  record.vendorAndDevice = identifier.VendorId << 16 | (identifier.DeviceId & 0xFFFF);
  std::snprintf(record.description, sizeof record.description, "%s", identifier.Description);
  CollectDisplayModes(direct3D, record.adapterOrdinal, record);
  // Must come before the texture survey, which tests each candidate against currentMode.Format.
  device->GetDisplayMode(&record.currentMode);
  SurveyTextureFormats(direct3D, record.adapterOrdinal, record);
  result = device->GetDeviceCaps(&record.caps);
  if (Failed(result)) {
    std::memset(&record, 0, sizeof record);
    return Fail(message, "IDirect3DDevice8_GetDeviceCaps failed: err = 0x%x\n", result);
  }
  // Needs both the ids and the raw caps, and edits the caps in place, so it runs after
  // GetDeviceCaps.
  ApplyVendorQuirks(record);
  // The video memory is learnt once, from the first device surveyed.
  if (state.videoMemory < 0) state.videoMemory = device->GetAvailableTextureMem();
  record.valid = 1;
  return &record;
}

// Stores the pointer without copying. When both slots point at the shared record, a later survey
// shows through both.
void SetCapsSlot(bool windowed, const CapsRecord* record) {
  (windowed ? State().windowedSlot : State().fullScreenSlot) = record;
}

// Keeps one entry per width, height and format. Direct3D lists each refresh rate as its own mode,
// so 640 by 480 in one format at 60 and 75 Hz becomes a single entry. Enumeration stops once
// kMaxDisplayModes entries are kept.
void CollectDisplayModes(D3D8::Direct3D* direct3D, uint32_t adapter, CapsRecord& record) {
  const uint32_t count = direct3D->GetAdapterModeCount(adapter);
  for (uint32_t k = 0; k < count && record.modeCount < kMaxDisplayModes; ++k) {
    DisplayMode mode{};
    if (Failed(direct3D->EnumAdapterModes(adapter, k, &mode))) continue;
    bool kept = false;
    for (int32_t m = 0; m < record.modeCount && !kept; ++m) {
      const CapsDisplayMode& entry = record.modes[m];
      kept = entry.width == mode.Width && entry.height == mode.Height && entry.format == mode.Format;
    }
    if (!kept) record.modes[record.modeCount++] = {1, mode.Width, mode.Height, mode.Format};
  }
}

void SurveyTextureFormats(D3D8::Direct3D* direct3D, uint32_t adapter, CapsRecord& record) {
  for (int k = 0; k < kTextureFormatCount; ++k) {
    const Format candidate = kCandidateTextureFormats[k];
    const bool made = Succeeded(direct3D->CheckDeviceFormat(adapter, D3DDEVTYPE_HAL, record.currentMode.Format, 0,
                                                            D3DRTYPE_TEXTURE, candidate));
    // Unsupported formats leave a 0 in place instead of closing the gap, which keeps the indices
    // aligned with the candidates.
    record.textureFormats[k] = made ? candidate : 0;
  }
}

void ApplyVendorQuirks(CapsRecord& record) {
  Caps& caps = record.caps;
  // Both halves are required: source alpha as a source factor and one as a destination factor.
  const bool additiveBlend =
      (caps.SrcBlendCaps & D3DPBLENDCAPS_SRCALPHA) && (caps.DestBlendCaps & D3DPBLENDCAPS_ONE);
  if (additiveBlend)
    record.quirks &= ~kQuirkNoAdditiveAlphaBlend;
  else
    record.quirks |= kQuirkNoAdditiveAlphaBlend;
  if (IsLaterNvidia(record.vendorId, record.deviceId)) record.quirks |= kQuirkLaterNvidia;
  const VendorQuirks row = LookUpVendorQuirks(record.vendorAndDevice);
  // Bits are only added here, so a row can set kQuirkNoAdditiveAlphaBlend even where the caps
  // report the blend.
  record.quirks |= row.quirkBits;
  if (row.oneTexture) caps.MaxSimultaneousTextures = 1;
  if (row.noWFog) caps.RasterCaps &= ~kNoWFog;
  if (row.noTableFog) caps.RasterCaps &= ~kNoTableFog;
  if (row.noGuardBand) caps.GuardBandLeft = caps.GuardBandTop = caps.GuardBandRight = caps.GuardBandBottom = 0.0f;
}

void UpdateVertexShaderSupport() {
  CapsState& state = State();
  const CapsRecord& record = state.record;
  const uint32_t needed = D3DDEVCAPS_HWRASTERIZATION | D3DDEVCAPS_HWTRANSFORMANDLIGHT | D3DDEVCAPS_PUREDEVICE;
  if ((record.caps.DevCaps & needed) != needed) return;
  // The major version is the second lowest byte: 0xFFFE0101, version 1.1, shifted right by 8 and
  // masked gives 1.
  const uint32_t major = record.caps.VertexShaderVersion >> 8 & 0xFF;
  state.hardwareVertexShaders = !HasBrokenVertexShaders(record.vendorAndDevice) && major >= 1;
}

void UpdateTransformSupport() {
  const uint32_t needed = D3DDEVCAPS_HWRASTERIZATION | D3DDEVCAPS_HWTRANSFORMANDLIGHT;
  // Comparing with the whole mask demands both bits; a non-zero test would accept either one.
  State().hardwareTransform = (State().record.caps.DevCaps & needed) == needed;
}

bool HasHardwareVertexShaders() { return State().hardwareVertexShaders; }

bool HasHardwareTransform() { return State().hardwareTransform; }

uint32_t GetVideoMemory() { return State().videoMemory < 0 ? 0 : static_cast<uint32_t>(State().videoMemory); }

}  // namespace QXGL
