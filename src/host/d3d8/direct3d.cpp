/*
 * Answers questions about one graphics adapter from a stored profile and passes device creation on
 * to CreateHostDevice. Direct3DCreate8 is the way in: it calls the installed maker function, or
 * the host's own, which builds an object around the active profile. The format checks compare the
 * caller's formats with the profile's lists and do not ask OpenGL. The base class bodies at the
 * top are fallbacks for implementations that override only part of the interface.
 */
#include "host/d3d8/direct3d.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

#include "host/d3d8/adapter_profile.h"
#include "host/d3d8/host_device.h"

namespace D3D8 {

Result Device::SetPaletteEntries(uint32_t, const PaletteEntry*) { return D3DERR_INVALIDCALL; }
Result Device::GetPaletteEntries(uint32_t, PaletteEntry*) { return D3DERR_INVALIDCALL; }
Result Device::SetCurrentTexturePalette(uint32_t) { return D3DERR_INVALIDCALL; }
Result Device::GetCurrentTexturePalette(uint32_t*) { return D3DERR_INVALIDCALL; }
// The lost state comes from the virtual TestCooperativeLevel, so a derived device needs only that
// call to get a fitting answer here. The pass count is written on success alone.
Result Device::ValidateDevice(uint32_t* passes) {
  if (!passes) return D3DERR_INVALIDCALL;
  const Result cooperation = TestCooperativeLevel();
  if (cooperation != D3D_OK) return cooperation;
  *passes = 1;
  return D3D_OK;
}

Result Direct3D::GetAdapterIdentifier(uint32_t, uint32_t, AdapterIdentifier*) { return D3DERR_NOTAVAILABLE; }
// With a count of 0, a caller looping over the modes never reaches EnumAdapterModes.
uint32_t Direct3D::GetAdapterModeCount(uint32_t) { return 0; }
Result Direct3D::EnumAdapterModes(uint32_t, uint32_t, DisplayMode*) { return D3DERR_NOTAVAILABLE; }
Result Direct3D::GetAdapterDisplayMode(uint32_t, DisplayMode*) { return D3DERR_NOTAVAILABLE; }
Result Direct3D::CheckDeviceType(uint32_t, DeviceType, Format, Format, int32_t) { return D3DERR_NOTAVAILABLE; }
Result Direct3D::CheckDeviceFormat(uint32_t, DeviceType, Format, uint32_t, ResourceType, Format) {
  return D3DERR_NOTAVAILABLE;
}
Result Direct3D::CheckDepthStencilMatch(uint32_t, DeviceType, Format, Format, Format) { return D3DERR_NOTAVAILABLE; }
Result Direct3D::GetDeviceCaps(uint32_t, DeviceType, Caps*) { return D3DERR_NOTAVAILABLE; }
Result Direct3D::CreateDevice(uint32_t, DeviceType, host::Window*, uint32_t, PresentParameters*, Device**) {
  return D3DERR_NOTAVAILABLE;
}

namespace {

// The unknown format is refused even if a list should contain it.
bool Contains(const std::vector<Format>& formats, Format format) {
  return format != D3DFMT_UNKNOWN && std::find(formats.begin(), formats.end(), format) != formats.end();
}

// Relies on the numeric order of the format codes, with D16_LOCKABLE the lowest depth format and
// D16 the highest.
bool IsDepthFormat(Format format) { return format >= D3DFMT_D16_LOCKABLE && format <= D3DFMT_D16; }

// One adapter, answering from the profile installed when the object was made
// (the host's own when none was).
class HostDirect3D final : public Direct3D {
 public:
  explicit HostDirect3D(const AdapterProfile& profile) : profile(profile) {}

  uint32_t AddRef() override { return ++references; }
  uint32_t Release() override {
    // The count is kept in a local because the member is gone once the object has deleted itself.
    const uint32_t left = --references;
    if (left == 0) delete this;
    return left;
  }
  uint32_t GetAdapterCount() override { return 1; }

  Result GetAdapterIdentifier(uint32_t adapter, uint32_t, AdapterIdentifier* identifier) override {
    if (adapter != 0 || !identifier) return D3DERR_INVALIDCALL;
    // Fields not filled below read as 0.
    std::memset(identifier, 0, sizeof *identifier);
    // snprintf cuts a description that is too long for the field and still ends it with a zero.
    std::snprintf(identifier->Driver, sizeof identifier->Driver, "%s", profile.description.c_str());
    std::snprintf(identifier->Description, sizeof identifier->Description, "%s", profile.description.c_str());
    identifier->VendorId = profile.vendorId;
    identifier->DeviceId = profile.deviceId;
    return D3D_OK;
  }
  uint32_t GetAdapterModeCount(uint32_t adapter) override {
    return adapter == 0 ? static_cast<uint32_t>(profile.modes.size()) : 0;
  }
  Result EnumAdapterModes(uint32_t adapter, uint32_t mode, DisplayMode* displayMode) override {
    // Modes count from 0: with three in the profile, 0 to 2 are answered and 3 is refused.
    if (adapter != 0 || !displayMode || mode >= profile.modes.size()) return D3DERR_INVALIDCALL;
    *displayMode = profile.modes[mode];
    return D3D_OK;
  }
  Result GetAdapterDisplayMode(uint32_t adapter, DisplayMode* displayMode) override {
    if (adapter != 0 || !displayMode) return D3DERR_INVALIDCALL;
    *displayMode = profile.currentMode;
    return D3D_OK;
  }
  Result CheckDeviceType(uint32_t adapter, DeviceType type, Format displayFormat, Format backBufferFormat,
                         int32_t windowed) override {
    if (adapter != 0 || type != D3DDEVTYPE_HAL) return D3DERR_INVALIDCALL;
    // Windowed, the display format is the desktop's and the back buffer may
    // be that format too.
    if (windowed) {
      // Windowed, a back buffer format that differs from the desktop's is not refused at once; it
      // goes on to the same pair list as full screen.
      if (displayFormat != profile.currentMode.Format) return D3DERR_NOTAVAILABLE;
      if (backBufferFormat == displayFormat) return D3D_OK;
    }
    // The order matters: display format first, back buffer format second, as the list is searched.
    const auto pair = std::make_pair(displayFormat, backBufferFormat);
    return std::find(profile.fullScreenPairs.begin(), profile.fullScreenPairs.end(), pair) !=
                   profile.fullScreenPairs.end()
               ? D3D_OK
               : D3DERR_NOTAVAILABLE;
  }
  Result CheckDeviceFormat(uint32_t adapter, DeviceType type, Format adapterFormat, uint32_t usage,
                           ResourceType resourceType, Format checkFormat) override {
    // Beyond being known, the adapter format has no influence on the answer.
    if (adapter != 0 || type != D3DDEVTYPE_HAL || adapterFormat == D3DFMT_UNKNOWN) return D3DERR_INVALIDCALL;
    if (resourceType != D3DRTYPE_SURFACE && resourceType != D3DRTYPE_TEXTURE) return D3DERR_NOTAVAILABLE;
    // The usage flags pick the lists. With both flags set the format has to be in both lists, with
    // one in that list, and with neither in the texture list.
    bool accepted = true;
    if (usage & D3DUSAGE_DEPTHSTENCIL) accepted = Contains(profile.depthStencilFormats, checkFormat);
    if (usage & D3DUSAGE_RENDERTARGET) accepted = accepted && Contains(profile.renderTargetFormats, checkFormat);
    if (!(usage & (D3DUSAGE_DEPTHSTENCIL | D3DUSAGE_RENDERTARGET)))
      accepted = Contains(profile.textureFormats, checkFormat);
    return accepted ? D3D_OK : D3DERR_NOTAVAILABLE;
  }
  Result CheckDepthStencilMatch(uint32_t adapter, DeviceType type, Format adapterFormat, Format renderTargetFormat,
                                Format depthStencilFormat) override {
    if (adapter != 0 || type != D3DDEVTYPE_HAL || adapterFormat == D3DFMT_UNKNOWN) return D3DERR_INVALIDCALL;
    if (!IsDepthFormat(depthStencilFormat) || !Contains(profile.depthStencilFormats, depthStencilFormat))
      return D3DERR_NOTAVAILABLE;
    // This list holds the pairs that do not work, so a pair found is refused and one not listed is
    // accepted, the reverse of the full-screen pairs in CheckDeviceType.
    const auto pair = std::make_pair(renderTargetFormat, depthStencilFormat);
    return std::find(profile.depthStencilMismatches.begin(), profile.depthStencilMismatches.end(), pair) !=
                   profile.depthStencilMismatches.end()
               ? D3DERR_NOTAVAILABLE
               : D3D_OK;
  }
  Result GetDeviceCaps(uint32_t adapter, DeviceType type, Caps* caps) override {
    if (adapter != 0 || type != D3DDEVTYPE_HAL || !caps) return D3DERR_INVALIDCALL;
    *caps = profile.caps;
    return D3D_OK;
  }
  Result CreateDevice(uint32_t adapter, DeviceType type, host::Window* focusWindow, uint32_t behaviorFlags,
                      PresentParameters* parameters, Device** device) override {
    // The out pointer is checked and set to null first, so the failures after it leave the caller
    // with null.
    if (!device) return D3DERR_INVALIDCALL;
    *device = nullptr;
    if (adapter != 0 || type != D3DDEVTYPE_HAL || !parameters) return D3DERR_INVALIDCALL;
    // The presentation parameters are checked here only for null; their contents and the behaviour
    // flags are handed on as they came.
    return CreateHostDevice(this, profile, CreationParameters{adapter, type, focusWindow, behaviorFlags},
                            parameters, device);
  }

 private:
  // Private, so that the object can end only through Release and not by a delete or as a local
  // variable elsewhere.
  ~HostDirect3D() override = default;
  uint32_t references = 1;
  // A copy, not a reference: a profile installed later does not change the answers of an object
  // already made.
  const AdapterProfile profile;
};

Direct3D* CreateHostDirect3D(uint32_t sdkVersion) {
  return sdkVersion == kSdkVersion ? new HostDirect3D(ActiveAdapterProfile()) : nullptr;
}

// Null stands for the host's own maker, which Direct3DCreate8 then falls back to.
Direct3DCreateFunction createFunction = nullptr;

}  // namespace

Direct3D* Direct3DCreate8(uint32_t sdkVersion) {
  return (createFunction ? createFunction : CreateHostDirect3D)(sdkVersion);
}

// Affects later Direct3DCreate8 calls only; objects already made stay as they are.
void SetDirect3DCreateFunction(Direct3DCreateFunction function) { createFunction = function; }

}  // namespace D3D8
