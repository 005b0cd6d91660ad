#pragma once
// The table of known graphics adapters, by PCI vendor and device id, and what
// the library corrects for each.

#include <cstdint>

namespace QXGL {

// Quirk flag bits of the capability record.
enum QuirkFlag : uint32_t {
  kQuirkNoRenderTargets = 1u << 0,  // no render-target or depth texture is made
  kQuirk1 = 1u << 1,
  kQuirk2 = 1u << 2,  // never set
  kQuirk3 = 1u << 3,  // never set
  kQuirkNoAdditiveAlphaBlend = 1u << 4,  // no source-alpha / destination-one blending
  kQuirk5 = 1u << 5,
  kQuirk6 = 1u << 6,
  kQuirkLaterNvidia = 1u << 7,  // vendor 0x10DE, device 0x0100 or above
};

// One row of the table: quirk bits to set and capability corrections.
struct VendorQuirks {
  uint32_t quirkBits = 0;
  bool oneTexture = false;    // MaxSimultaneousTextures becomes 1
  bool noWFog = false;        // raster capability 0x100000 cleared
  bool noTableFog = false;    // raster capability 0x100 cleared
  bool noGuardBand = false;   // the four guard-band extents become 0
};

// The row for a vendor-and-device word (vendor << 16 | device); an unknown
// adapter gets an empty row.
VendorQuirks LookUpVendorQuirks(uint32_t vendorAndDevice);

// The two further adapters-by-id facts: ids whose hardware vertex shaders are
// not used, and the later NVIDIA parts.
bool HasBrokenVertexShaders(uint32_t vendorAndDevice);
bool IsLaterNvidia(uint32_t vendorId, uint32_t deviceId);

}  // namespace QXGL
