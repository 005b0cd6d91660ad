/*
 * Matches an adapter's combined vendor-and-device word against fixed tables. LookUpVendorQuirks
 * scans the ranges in order and returns the first match, by value, for the caller to apply. The
 * broken-shader list is separate, so an adapter can be in either, both or neither: 0x10DE0171 is
 * only in that list, while 0x53339102 is in both.
 */
#include "qxgl/caps/vendor_quirks.h"

#include <algorithm>
#include <iterator>

namespace QXGL {

namespace {

struct Row {
  // The vendor fills the high half of the word, so a range whose ends share a vendor cannot catch
  // another vendor's device.
  uint32_t first, last;  // inclusive range of vendor-and-device words
  VendorQuirks quirks;
};

// These initialisers are positional: quirk bits, one texture, no W fog, no table fog, no guard
// band. Omitted trailing members stay false, and a member inserted midway would shift the meaning
// of the rest.
constexpr VendorQuirks kBit0{kQuirkNoRenderTargets};
constexpr VendorQuirks kOneTextureNoWFog{0, true, true};
constexpr VendorQuirks kNoWAndTableFog{0, false, true, true};
constexpr VendorQuirks kNoWFog{0, false, true};
constexpr VendorQuirks kOneTextureBit4{kQuirkNoAdditiveAlphaBlend, true};
constexpr VendorQuirks kOneTextureBit5NoWFog{kQuirk5, true, true};
constexpr VendorQuirks kOneTextureBits45NoWFog{kQuirkNoAdditiveAlphaBlend | kQuirk5, true, true};
constexpr VendorQuirks kOneTexture{0, true};
constexpr VendorQuirks kOneTextureBit0{kQuirkNoRenderTargets, true};
constexpr VendorQuirks kBits01{kQuirkNoRenderTargets | kQuirk1};
constexpr VendorQuirks kBits016NoGuardBand{kQuirkNoRenderTargets | kQuirk1 | kQuirk6, false, false, false, true};

constexpr Row kRows[] = {
    {0x10DE0020, 0x10DE0020, kBit0},
    {0x10DE0028, 0x10DE002F, kBit0},
    {0x10024742, 0x10024742, kOneTextureNoWFog},
    {0x10024744, 0x10024744, kOneTextureNoWFog},
    {0x10024749, 0x10024749, kOneTextureNoWFog},
    {0x1002474D, 0x10024751, kOneTextureNoWFog},
    {0x10024C42, 0x10024C42, kOneTextureNoWFog},
    {0x10024C44, 0x10024C44, kOneTextureNoWFog},
    {0x10024C47, 0x10024C47, kOneTextureNoWFog},
    {0x10024C49, 0x10024C53, kOneTextureNoWFog},
    {0x10025144, 0x10025144, kNoWAndTableFog},
    {0x10025157, 0x10025157, kNoWAndTableFog},
    {0x10025041, 0x100250FE, kNoWFog},
    {0x10025241, 0x100252FE, kNoWFog},
    {0x10025341, 0x100253FE, kNoWFog},
    {0x1033002A, 0x1033002A, kOneTextureBit4},
    {0x10330046, 0x10330046, kOneTextureBit4},
    {0x104C3D07, 0x104C3D07, kOneTextureBit5NoWFog},
    {0x3D3D0009, 0x3D3D0009, kOneTextureBit5NoWFog},
    {0x12D20018, 0x12D20019, kOneTextureBits45NoWFog},
    {0x003D00D1, 0x003D00D1, kOneTexture},
    {0x110B0004, 0x110B0004, kOneTexture},
    {0x53335631, 0x53335631, kOneTexture},
    {0x5333883D, 0x5333883D, kOneTexture},
    {0x53338A01, 0x53338A01, kOneTexture},
    {0x80867800, 0x80867800, kOneTexture},
    {0x121A0001, 0x121A0001, kOneTextureBit0},
    {0x121A0002, 0x121A0002, kBit0},
    {0x3D3D000A, 0x3D3D000A, kBit0},
    {0x53338A20, 0x53338A22, kBits01},
    {0x53339102, 0x53339102, kBits016NoGuardBand},
};

constexpr uint32_t kBrokenVertexShaders[] = {0x10DE0171, 0x53339102, 0x10024C57,
                                             0x10025157, 0x104A0010, 0x10390330};

}  // namespace

VendorQuirks LookUpVendorQuirks(uint32_t vendorAndDevice) {
  // For example, 0x10DE002A lies between 0x10DE0028 and 0x10DE002F and yields kBit0. The ranges do
  // not overlap now; if they did, the earlier row would win.
  for (const Row& row : kRows)
    if (vendorAndDevice >= row.first && vendorAndDevice <= row.last) return row.quirks;
  return {};
}

// Whole words are compared here, so each affected device needs its own entry.
bool HasBrokenVertexShaders(uint32_t vendorAndDevice) {
  return std::find(std::begin(kBrokenVertexShaders), std::end(kBrokenVertexShaders), vendorAndDevice) !=
         std::end(kBrokenVertexShaders);
}

// Device 0x0100 counts as later, 0x00FF does not.
bool IsLaterNvidia(uint32_t vendorId, uint32_t deviceId) { return vendorId == 0x10DE && deviceId >= 0x0100; }

}  // namespace QXGL
