/*
 * Checks the lookups that turn an adapter's ids into corrections, with plain values and no device.
 * One test walks a table of ids and compares the quirk bits and four flags of the answer; the
 * others probe the list of adapters refused vertex shaders and the device number from which an
 * Nvidia adapter counts as a later one.
 */
#include "qxgl/caps/vendor_quirks.h"

#include <gtest/gtest.h>

namespace {

// One adapter and the whole answer expected for it. The ids are packed with the vendor in the high
// 16 bits and the device in the low 16.
struct QuirkCase {
  uint32_t ids;
  // Compared as a whole, so an extra bit fails a row just as a missing one does. The value 0x30
  // joins the bits that other rows expect singly as 0x10 and 0x20.
  uint32_t bits;
  // The flags are independent of the bits: 0x10024742 expects two flags and no bits, while
  // 0x10DE0020 expects a bit and no flags.
  bool oneTexture, noWFog, noTableFog, noGuardBand;
};

// The adapter table, with the ends of each range and their neighbours outside.
constexpr QuirkCase kCases[] = {
    {0x10DE0020, 0x01, false, false, false, false},
    {0x10DE0027, 0x00, false, false, false, false},
    {0x10DE0028, 0x01, false, false, false, false},
    {0x10DE002F, 0x01, false, false, false, false},
    {0x10DE0030, 0x00, false, false, false, false},
    {0x10024742, 0x00, true, true, false, false},
    {0x10024744, 0x00, true, true, false, false},
    {0x10024749, 0x00, true, true, false, false},
    {0x1002474D, 0x00, true, true, false, false},
    {0x10024751, 0x00, true, true, false, false},
    {0x10024752, 0x00, false, false, false, false},
    {0x10024C42, 0x00, true, true, false, false},
    {0x10024C47, 0x00, true, true, false, false},
    {0x10024C48, 0x00, false, false, false, false},
    {0x10024C49, 0x00, true, true, false, false},
    {0x10024C53, 0x00, true, true, false, false},
    {0x10025144, 0x00, false, true, true, false},
    {0x10025157, 0x00, false, true, true, false},
    {0x10025040, 0x00, false, false, false, false},
    {0x10025041, 0x00, false, true, false, false},
    {0x10025060, 0x00, false, true, false, false},
    {0x100250FE, 0x00, false, true, false, false},
    {0x100250FF, 0x00, false, false, false, false},
    {0x10025241, 0x00, false, true, false, false},
    {0x100253FE, 0x00, false, true, false, false},
    {0x1033002A, 0x10, true, false, false, false},
    {0x10330046, 0x10, true, false, false, false},
    {0x104C3D07, 0x20, true, true, false, false},
    {0x3D3D0009, 0x20, true, true, false, false},
    {0x12D20018, 0x30, true, true, false, false},
    {0x12D20019, 0x30, true, true, false, false},
    {0x003D00D1, 0x00, true, false, false, false},
    {0x110B0004, 0x00, true, false, false, false},
    {0x53335631, 0x00, true, false, false, false},
    {0x5333883D, 0x00, true, false, false, false},
    {0x53338A01, 0x00, true, false, false, false},
    {0x80867800, 0x00, true, false, false, false},
    {0x121A0001, 0x01, true, false, false, false},
    {0x121A0002, 0x01, false, false, false, false},
    {0x3D3D000A, 0x01, false, false, false, false},
    {0x53338A20, 0x03, false, false, false, false},
    {0x53338A22, 0x03, false, false, false, false},
    {0x53338A23, 0x00, false, false, false, false},
    {0x53339102, 0x43, false, false, false, true},
    {0x80861234, 0x00, false, false, false, false},
};

// Range ends matter most here: 0x10DE0028 and 0x10DE002F carry the bit, while 0x10DE0027 and
// 0x10DE0030 just outside do not. The checks are non-fatal and print the id, so one run reports
// each wrong row.
TEST(VendorQuirks, TableRowsByAdapterId) {
  for (const QuirkCase& c : kCases) {
    const QXGL::VendorQuirks q = QXGL::LookUpVendorQuirks(c.ids);
    EXPECT_EQ(q.quirkBits, c.bits) << std::hex << c.ids;
    EXPECT_EQ(q.oneTexture, c.oneTexture) << std::hex << c.ids;
    EXPECT_EQ(q.noWFog, c.noWFog) << std::hex << c.ids;
    EXPECT_EQ(q.noTableFog, c.noTableFog) << std::hex << c.ids;
    EXPECT_EQ(q.noGuardBand, c.noGuardBand) << std::hex << c.ids;
  }
}

TEST(VendorQuirks, VertexShadersAreRefusedOnlyForTheListedAdapters) {
  for (uint32_t ids : {0x10DE0171u, 0x53339102u, 0x10024C57u, 0x10025157u, 0x104A0010u, 0x10390330u})
    EXPECT_TRUE(QXGL::HasBrokenVertexShaders(ids)) << std::hex << ids;
  // 0x0170 and 0x4C56 lie one below refused ids. The zero needs its suffix because a braced list
  // must have one element type.
  for (uint32_t ids : {0x10DE0170u, 0x10DE0100u, 0x10024C56u, 0u}) EXPECT_FALSE(QXGL::HasBrokenVertexShaders(ids));
}

// Vendor and device are passed apart here, not packed. 0x00FF is the last device number left out,
// and the same 0x0100 under another vendor does not count.
TEST(VendorQuirks, LaterNvidiaStartsAtDevice0100) {
  EXPECT_TRUE(QXGL::IsLaterNvidia(0x10DE, 0x0100));
  EXPECT_TRUE(QXGL::IsLaterNvidia(0x10DE, 0x0171));
  EXPECT_FALSE(QXGL::IsLaterNvidia(0x10DE, 0x00FF));
  EXPECT_FALSE(QXGL::IsLaterNvidia(0x1002, 0x0100));
}

}  // namespace
