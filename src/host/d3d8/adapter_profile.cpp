/*
 * Builds the description of the display adapter that Direct3D objects answer from, and lets a test
 * put another in its place. MakeHostProfile joins the OpenGL driver's identity and limits, the
 * window system's display modes and the fixed format lists and capability bits of the device's own
 * drawing. HostAdapterProfile builds that once and keeps it; an installed copy takes precedence in
 * ActiveAdapterProfile. The installed slot is shared state without a lock.
 */
#include "host/d3d8/adapter_profile.h"

#include <memory>
#include <string>

#include "host/d3d8/gl_context.h"
#include "host/d3d8/host_device.h"
#include "host/window/window.h"

namespace D3D8 {
namespace {

// The one slot for an installed profile; empty means that the host's own adapter answers. As a
// function's static it is built at its first use, whatever the order of other statics.
std::unique_ptr<AdapterProfile>& InstalledProfile() {
  static std::unique_ptr<AdapterProfile> installed;
  return installed;
}

// Depths other than 16, so 24 as well as 32, are shown as X8R8G8B8.
Format DisplayFormatForBits(int bits) { return bits == 16 ? D3DFMT_R5G6B5 : D3DFMT_X8R8G8B8; }

// What the OpenGL drawing of the device does, as capability bits.
Caps DrawingCaps(uint32_t maxTextureSize) {
  Caps caps{};
  caps.DeviceType = D3DDEVTYPE_HAL;
  caps.PresentationIntervals = D3DPRESENT_INTERVAL_IMMEDIATE | D3DPRESENT_INTERVAL_ONE;
  caps.DevCaps = D3DDEVCAPS_HWRASTERIZATION | D3DDEVCAPS_HWTRANSFORMANDLIGHT;
  caps.PrimitiveMiscCaps = D3DPMISCCAPS_CULLNONE | D3DPMISCCAPS_CULLCW | D3DPMISCCAPS_CULLCCW |
                           D3DPMISCCAPS_COLORWRITEENABLE | D3DPMISCCAPS_BLENDOP;
  caps.RasterCaps = D3DPRASTERCAPS_ZTEST;
  caps.ZCmpCaps = D3DPCMPCAPS_ALL;
  caps.AlphaCmpCaps = D3DPCMPCAPS_ALL;
  caps.SrcBlendCaps = 0x7FF;  // zero .. source alpha saturated
  caps.DestBlendCaps = 0x7FF;
  caps.TextureCaps = 0x1 | 0x4;  // perspective, alpha
  caps.TextureFilterCaps = 0x100 | 0x200 | 0x10000 | 0x20000 | 0x1000000 | 0x2000000;  // point and linear
  caps.TextureAddressCaps = 0x1 | 0x2 | 0x4;                                           // wrap, mirror, clamp
  caps.MaxTextureWidth = maxTextureSize;
  caps.MaxTextureHeight = maxTextureSize;
  caps.MaxTextureRepeat = 8192;
  caps.MaxAnisotropy = 1;
  caps.MaxVertexW = 1e10f;
  caps.GuardBandLeft = -32768.0f;
  caps.GuardBandTop = -32768.0f;
  caps.GuardBandRight = 32768.0f;
  caps.GuardBandBottom = 32768.0f;
  caps.StencilCaps = D3DSTENCILCAPS_ALL;
  caps.FVFCaps = 2;  // texture coordinate sets
  // Stage operations 1..10, 12 and 13 (bit op - 1).
  caps.TextureOpCaps = 0x3FF | 1u << (D3DTOP_BLENDDIFFUSEALPHA - 1) | 1u << (D3DTOP_BLENDTEXTUREALPHA - 1);
  caps.MaxTextureBlendStages = 2;
  caps.MaxSimultaneousTextures = 2;
  caps.VertexProcessingCaps = 0x8 | 0x2;  // directional lights, material sources
  caps.MaxActiveLights = 8;
  caps.MaxPointSize = 1.0f;
  caps.MaxPrimitiveCount = 0xFFFFF;
  caps.MaxVertexIndex = 0xFFFFFF;
  caps.MaxStreams = 16;
  caps.MaxStreamStride = 255;
  caps.MaxPixelShaderValue = 1.0f;
  // The shader models the device translates to GLSL.
  caps.VertexShaderVersion = D3DVS_VERSION(1, 1);
  caps.MaxVertexShaderConst = 96;
  caps.PixelShaderVersion = D3DPS_VERSION(1, 4);
  return caps;
}

// The PCI vendor of a driver that names its maker; 0 for software rasterisers.
uint32_t VendorId(const std::string& vendor) {
  // The search minds case: "ATI" is not found in the "Corporation" of another maker's name, which
  // would otherwise be taken for 0x1002.
  if (vendor.find("NVIDIA") != std::string::npos) return 0x10DE;
  if (vendor.find("ATI") != std::string::npos || vendor.find("AMD") != std::string::npos) return 0x1002;
  if (vendor.find("Intel") != std::string::npos) return 0x8086;
  return 0;
}

AdapterProfile MakeHostProfile() {
  const GlDriverInfo driver = ProbeGlDriver();
  AdapterProfile profile;
  profile.description = driver.renderer.empty() ? "OpenGL (no context)" : driver.renderer;
  profile.vendorId = VendorId(driver.vendor);
  const host::DisplayMode desktop = host::desktopDisplayMode();
  // The refresh rate is reported as 60 for the desktop and for each listed mode; only size and
  // depth come from the window system.
  profile.currentMode = {static_cast<uint32_t>(desktop.width), static_cast<uint32_t>(desktop.height), 60,
                         DisplayFormatForBits(desktop.bitsPerPixel)};
  for (const host::DisplayMode& mode : host::listDisplayModes())
    profile.modes.push_back({static_cast<uint32_t>(mode.width), static_cast<uint32_t>(mode.height), 60,
                             DisplayFormatForBits(mode.bitsPerPixel)});
  // Display format first, back buffer second: a 32-bit display also takes a back buffer with
  // alpha, a 16-bit one its own format only.
  profile.fullScreenPairs = {{D3DFMT_X8R8G8B8, D3DFMT_X8R8G8B8},
                             {D3DFMT_X8R8G8B8, D3DFMT_A8R8G8B8},
                             {D3DFMT_R5G6B5, D3DFMT_R5G6B5}};
  // DXT textures are offered whether or not the driver has S3TC: without it
  // they are decoded at upload.
  profile.textureFormats = {D3DFMT_A8R8G8B8, D3DFMT_X8R8G8B8, D3DFMT_R5G6B5, D3DFMT_X1R5G5B5, D3DFMT_A1R5G5B5,
                            D3DFMT_A4R4G4B4, D3DFMT_A8,       D3DFMT_L8,     D3DFMT_A8L8,     D3DFMT_R8G8B8,
                            D3DFMT_P8,       D3DFMT_V8U8,     D3DFMT_DXT1,   D3DFMT_DXT2,     D3DFMT_DXT3,
                            D3DFMT_DXT4,     D3DFMT_DXT5};
  profile.compressedUpload = driver.s3tc;
  profile.renderTargetFormats = {D3DFMT_A8R8G8B8, D3DFMT_X8R8G8B8, D3DFMT_R5G6B5};
  profile.depthStencilFormats = {D3DFMT_D16, D3DFMT_D24X8, D3DFMT_D24S8, D3DFMT_D32};
  profile.caps = DrawingCaps(static_cast<uint32_t>(driver.maxTextureSize));
  return profile;
}

}  // namespace

const AdapterProfile& HostAdapterProfile() {
  // Built on the first call and kept to the program's end, so the driver is probed once and the
  // reference stays valid.
  static const AdapterProfile profile = MakeHostProfile();
  return profile;
}

void InstallAdapterProfile(const AdapterProfile& profile) {
  // The old profile is destroyed here, so a reference from ActiveAdapterProfile must not be kept
  // across this call or RemoveAdapterProfile.
  InstalledProfile() = std::make_unique<AdapterProfile>(profile);
}

void RemoveAdapterProfile() { InstalledProfile().reset(); }

const AdapterProfile& ActiveAdapterProfile() {
  // With a profile installed the host's is not asked for, so this call does not probe the driver.
  return InstalledProfile() ? *InstalledProfile() : HostAdapterProfile();
}

}  // namespace D3D8
