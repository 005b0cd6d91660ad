/*
 * Checks that creation refuses versions 219 and 0 but accepts 220, and that references count from
 * one, so the second Release reaches zero.
 */
#include "host/d3d8/direct3d.h"

#include <gtest/gtest.h>

namespace {

TEST(Direct3DCreate8, AnswersOnlyItsOwnSdkVersion) {
  EXPECT_EQ(D3D8::Direct3DCreate8(219), nullptr);
  EXPECT_EQ(D3D8::Direct3DCreate8(0), nullptr);
  D3D8::Direct3D* direct3D = D3D8::Direct3DCreate8(220);
  ASSERT_NE(direct3D, nullptr);
  EXPECT_GE(direct3D->GetAdapterCount(), 1u);
  EXPECT_EQ(direct3D->AddRef(), 2u);
  EXPECT_EQ(direct3D->Release(), 1u);
  EXPECT_EQ(direct3D->Release(), 0u);  // freed: the leak checker would see it otherwise
}

}  // namespace
