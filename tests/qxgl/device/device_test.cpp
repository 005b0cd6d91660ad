/*
 * Tests the device's life cycle and its list of render contexts over an in-memory Direct3D. A
 * ledger records the library's live blocks and printed text, and can make allocations fail. Init
 * publishes constants and symbols, contexts join the front of a linked list, and Shutdown must
 * release all of it. The device keeps a current context, a current texture context and an active
 * one, and the later tests follow how creating, deleting and releasing contexts move them. Tests
 * that need contexts alone skip Init.
 */
#include "qxgl/device/device.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "host/d3d8/direct3d.h"
#include "qxgl/caps/caps.h"
#include "qxgl/core/runtime_types.h"
#include "qxgl/core/symbol_pool.h"
#include "qxgl/device/render_method_constants.h"
#include "qxgl/fake_d3d8.h"
#include "qxgl/library_ledger.h"

namespace {

using QXGL::Device;
using QXGL::RenderContext;
using QXGL::TextureRenderContext;

using qxgltest::FakeDirect3D;
using qxgltest::Log;

// Refuses to make a Direct3D object.
D3D8::Direct3D* NoDirect3D(uint32_t) { return nullptr; }

// Installs the adapter profile and the fake create function before a test touches the device. Both
// are process-wide, so TearDown removes them again for the tests that follow.
class DeviceTest : public testing::Test {
 protected:
  void SetUp() override {
    D3D8::InstallAdapterProfile(qxgltest::StandardProfile());
    D3D8::SetDirect3DCreateFunction(FakeDirect3D::Create);
  }
  void TearDown() override {
    // Shutdown has to come before the ledger check: whatever is still live after it was leaked by
    // the test or the library.
    device.Shutdown();
    // The streamed text is evaluated only when the expectation fails, so begin() is not
    // dereferenced on an empty ledger.
    EXPECT_TRUE(ledger.live.empty()) << ledger.live.size() << " blocks left, the first tagged "
                                     << ledger.live.begin()->second.tag;
    D3D8::SetDirect3DCreateFunction(nullptr);
    D3D8::RemoveAdapterProfile();
    // One test sets the adapter count to 0. Restoring it here covers the case where that test
    // stops early at an assertion.
    Log().adapters = 1;
    QXGL::ForgetCaps();
  }
  // Declared before the device, so it is constructed first and destroyed last, and the device's
  // whole life falls within it.
  LibraryLedger ledger;
  Device device;
};

TEST_F(DeviceTest, StartsWithItsDefaultsAsTheGlobalDevice) {
  // Constructing the device is enough to make it the global one; Init has not run yet.
  EXPECT_EQ(QXGL::GetDevice(), &device);
  EXPECT_EQ(device.GetVertexBufferSlots(), 255);
  EXPECT_EQ(device.GetIndexBufferSlots(), 255);
  EXPECT_EQ(device.GetGlyphBatchCapacity(), 1024);
  EXPECT_FALSE(device.UsesAlternateCaps());
  EXPECT_FALSE(device.IsInitialised());
  EXPECT_EQ(device.FirstContext(), nullptr);
  EXPECT_EQ(device.GetCurrentContext(), nullptr);
  device.SetVertexBufferSlots(10000);
  device.SetIndexBufferSlots(10000);
  device.UseAlternateCaps();
  EXPECT_EQ(device.GetVertexBufferSlots(), 10000);
  EXPECT_EQ(device.GetIndexBufferSlots(), 10000);
  EXPECT_TRUE(device.UsesAlternateCaps());
}

TEST_F(DeviceTest, InitPublishesTheRenderMethodConstantsWithTheirStartingContents) {
  ASSERT_TRUE(device.Init());
  EXPECT_TRUE(device.IsInitialised());
  // One published block: its lookup name, its expected floats and how many of them to compare, 16
  // for the matrix and 4 for the vectors.
  struct Constant {
    const char* name;
    float values[16];
    int count;
  };
  // The leading ampersand and the full qualification are part of the key, so the strings must
  // match the published names exactly.
  const Constant constants[] = {
      {"&QXGL::RenderMethodConstants::gReflectionConstants", {1.0f, -1.0f, 1.0f, 1.0f}, 4},
      {"&QXGL::RenderMethodConstants::gSkinningConstants", {1.0f, 2.0f, 3.0f, 4.0f}, 4},
      {"&QXGL::RenderMethodConstants::gZeroOneTwoThree", {0.0f, 1.0f, 2.0f, 3.0f}, 4},
      {"&QXGL::RenderMethodConstants::gShadowColour", {1.0f, 0.01f, 0.01f, 0.01f}, 4},
      {"&QXGL::RenderMethodConstants::gShadowProjectionMatrix",
       {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1},
       16},
      {"&QXGL::RenderMethodConstants::gEnvMapConstants", {1.0f, 0.25f, 0.5f, 0.75f}, 4},
      {"&QXGL::RenderMethodConstants::gScreenInfo", {0, 0, 0, 0}, 4},
      {"&QXGL::RenderMethodConstants::gFogParameters", {0, 0, 0, 0}, 4},
  };
  for (const Constant& constant : constants) {
    bool found = false;
    const auto* block = static_cast<const float*>(QXGL::FindGlobalSymbol(constant.name, found));
    // Stops the test before a block that was not found would be read.
    ASSERT_TRUE(found) << constant.name;
    for (int i = 0; i < constant.count; ++i) EXPECT_EQ(block[i], constant.values[i]) << constant.name << " " << i;
  }
  bool found = false;
  // The symbol must give the address of the block itself and not of a copy, so that a change to
  // the constants is seen by whoever looked the symbol up.
  EXPECT_EQ(QXGL::FindGlobalSymbol("&QXGL::RenderMethodConstants::gScreenInfo", found),
            QXGL::GetRenderMethodConstants()->gScreenInfo);
  const float identity[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
  EXPECT_EQ(std::memcmp(QXGL::GetIdentityMatrix().m, identity, sizeof(identity)), 0);
}

// Stands outside the fixture, so no ledger is in place and the block lies where the library itself
// puts it. The set-up and the clean-up are therefore repeated by hand.
TEST(DeviceMemory, TheConstantsThatModulesAddressLieBelow2GB) {
  D3D8::InstallAdapterProfile(qxgltest::StandardProfile());
  D3D8::SetDirect3DCreateFunction(FakeDirect3D::Create);
  Device device;
  ASSERT_TRUE(device.Init());
  bool found = false;
  void* block = QXGL::FindGlobalSymbol("&QXGL::RenderMethodConstants::gFogParameters", found);
  ASSERT_TRUE(found);
  // The bound is 2147483648. An address below it fits in 32 bits and keeps its value even when
  // sign-extended. The shift is done on uintptr_t because 1 << 31 does not fit in a signed 32-bit
  // int.
  EXPECT_LT(reinterpret_cast<uintptr_t>(block), uintptr_t{1} << 31);
  device.Shutdown();
  D3D8::SetDirect3DCreateFunction(nullptr);
  D3D8::RemoveAdapterProfile();
}

TEST_F(DeviceTest, InitFailsWithoutADirect3DObjectOrACapabilityRecord) {
  D3D8::SetDirect3DCreateFunction(NoDirect3D);
  EXPECT_FALSE(device.Init());
  EXPECT_NE(ledger.printed.find("Direct3DCreate8"), std::string::npos);
  // Clears what the failed Init left behind, so the second attempt fails for its own reason: a
  // Direct3D object that reports no adapters.
  device.Shutdown();
  D3D8::SetDirect3DCreateFunction(FakeDirect3D::Create);
  Log().adapters = 0;
  EXPECT_FALSE(device.Init());
  EXPECT_EQ(QXGL::QueryCaps(), nullptr);
  // A failed capability query must not be remembered. With the adapter back, the next query
  // succeeds without a call to ForgetCaps.
  Log().adapters = 1;
  ASSERT_NE(QXGL::QueryCaps(), nullptr);
  EXPECT_EQ(QXGL::QueryCaps()->valid, 1);
}

TEST_F(DeviceTest, ASecondInitPublishesNothingTwice) {
  ASSERT_TRUE(device.Init());
  // The count after the first Init is the baseline; the second must succeed and leave both it and
  // the single constants block as they are.
  const int32_t symbols = QXGL::GlobalSymbolPool().Count();
  EXPECT_TRUE(device.Init());
  EXPECT_EQ(QXGL::GlobalSymbolPool().Count(), symbols);
  EXPECT_EQ(ledger.LiveWithTag("QXGL::RenderMethodConstants"), 1);
}

// Empty bodies are enough, since the test registers the pair and looks the constructor up without
// making an object.
void ConstructModel(void*, DynamicLoader*, const char*) {}
void ReleaseModel(void*) {}

TEST_F(DeviceTest, ShutdownEmptiesThePoolsAndTheTablesAndReleasesEverything) {
  ASSERT_TRUE(device.Init());
  // The address is just a non-null value to store; nothing reads through it.
  QXGL::AddGlobalSymbol("gameVariable", &device);
  QXGL::RegisterRuntimeType(QXGL::ModuleObjectTypeTable(), "AnimationBank", ConstructModel, ReleaseModel);
  // Neither context is deleted by the test, so Shutdown has to free both for the ledger to come
  // out empty.
  device.CreateContext();
  device.CreateTextureRenderContext();
  device.Shutdown();
  // Starts as true so that the lookup has to write false for the check to pass.
  bool found = true;
  QXGL::FindGlobalSymbol("gameVariable", found);
  EXPECT_FALSE(found);
  QXGL::FindGlobalSymbol("&QXGL::RenderMethodConstants::gScreenInfo", found);
  EXPECT_FALSE(found);
  EXPECT_EQ(QXGL::GetRenderMethodConstants(), nullptr);
  EXPECT_EQ(QXGL::FindRuntimeConstructor(QXGL::ModuleObjectTypeTable(), "AnimationBank"), nullptr);
  EXPECT_EQ(device.FirstContext(), nullptr);
  EXPECT_EQ(device.GetCurrentContext(), nullptr);
  EXPECT_EQ(device.GetActiveContext(), nullptr);
  EXPECT_EQ(device.GetDirect3D(), nullptr);
  EXPECT_EQ(Log().liveDirect3D, 0);
  // Checked before the device starts again, because the second Init allocates anew; TearDown shuts
  // that run down.
  EXPECT_TRUE(ledger.live.empty());
  EXPECT_TRUE(device.Init());  // and it starts again
}

TEST_F(DeviceTest, AWindowContextIsCurrentAndActiveAndATextureContextLeavesThemBe) {
  QXGL::DeviceContext* window = device.CreateContext();
  ASSERT_NE(window, nullptr);
  EXPECT_EQ(window->GetKind(), RenderContext::kWindowContext);
  EXPECT_EQ(device.GetCurrentContext(), window);
  EXPECT_EQ(device.GetActiveContext(), window);
  TextureRenderContext* texture = device.CreateTextureRenderContext();
  ASSERT_NE(texture, nullptr);
  EXPECT_EQ(texture->GetKind(), RenderContext::kTextureRenderContext);
  // New contexts go to the front, so the list now reads texture, window.
  EXPECT_EQ(device.FirstContext(), texture);
  EXPECT_EQ(texture->next, window);
  EXPECT_EQ(device.GetCurrentContext(), window);
  EXPECT_EQ(device.GetActiveContext(), window);
  EXPECT_EQ(ledger.tags, (std::vector<std::string>{"", ""}));  // contexts carry no tag
}

TEST_F(DeviceTest, AContextWithoutRoomChangesNothing) {
  QXGL::DeviceContext* window = device.CreateContext();
  // From here on allocations fail, so both creations return null and must leave the list and the
  // two pointers as they were.
  ledger.failAfter = 0;
  EXPECT_EQ(device.CreateContext(), nullptr);
  EXPECT_EQ(device.CreateTextureRenderContext(), nullptr);
  EXPECT_EQ(device.FirstContext(), window);
  EXPECT_EQ(window->next, nullptr);
  EXPECT_EQ(device.GetCurrentContext(), window);
  EXPECT_EQ(device.GetActiveContext(), window);
}

TEST_F(DeviceTest, DeletingTheCurrentWindowContextMakesTheNextWindowContextCurrentNeverATextureContext) {
  QXGL::DeviceContext* first = device.CreateContext();
  QXGL::DeviceContext* second = device.CreateContext();
  TextureRenderContext* texture = device.CreateTextureRenderContext();
  // The list is now texture, second, first, with second current. Deleting second makes the search
  // pass over the texture context, though it is at the head, and settle on first.
  ASSERT_EQ(device.FirstContext(), texture);
  device.DeleteContext(second);
  EXPECT_EQ(device.GetCurrentContext(), first);
  // The active context is cleared and not handed to first, unlike the current one.
  EXPECT_EQ(device.GetActiveContext(), nullptr);
  EXPECT_EQ(device.FirstContext(), texture);
  EXPECT_EQ(texture->next, first);
  device.DeleteContext(first);
  EXPECT_EQ(device.GetCurrentContext(), nullptr);
}

TEST_F(DeviceTest, DeletingAContextThatIsNotCurrentKeepsTheCurrentOne) {
  QXGL::DeviceContext* first = device.CreateContext();
  QXGL::DeviceContext* second = device.CreateContext();
  // The list is second, first, so this removes the tail and second's link must become null.
  device.DeleteContext(first);
  EXPECT_EQ(device.GetCurrentContext(), second);
  EXPECT_EQ(device.GetActiveContext(), second);
  EXPECT_EQ(second->next, nullptr);
}

TEST_F(DeviceTest, TheCurrentTextureContextIsActiveUntilItIsReleased) {
  QXGL::DeviceContext* window = device.CreateContext();
  TextureRenderContext* texture = device.CreateTextureRenderContext();
  texture->MakeCurrent();
  EXPECT_TRUE(texture->IsMadeCurrent());
  EXPECT_EQ(device.GetCurrentTextureContext(), texture);
  // Current and active part here: drawing goes to the texture context while the window context
  // stays current. Release makes the window context active again.
  EXPECT_EQ(device.GetActiveContext(), texture);
  EXPECT_EQ(device.GetCurrentContext(), window);
  texture->Release();
  EXPECT_FALSE(texture->IsMadeCurrent());
  EXPECT_EQ(device.GetCurrentTextureContext(), nullptr);
  EXPECT_EQ(device.GetActiveContext(), window);
  // With no context current, PumpMessages on the window is the one call that can make it current
  // again.
  device.SetCurrentContext(nullptr);
  window->PumpMessages();
  EXPECT_EQ(device.GetCurrentContext(), window);
  EXPECT_EQ(device.GetActiveContext(), window);
}

// Deleting the active texture context must not leave it active.
TEST_F(DeviceTest, DeletingTheCurrentTextureContextHandsDrawingBackToTheCurrentContext) {
  QXGL::DeviceContext* window = device.CreateContext();
  TextureRenderContext* texture = device.CreateTextureRenderContext();
  texture->MakeCurrent();
  // Deleted while current, without a Release first, so the delete itself has to clear the texture
  // context and restore the active one.
  device.DeleteTextureRenderContext(texture);
  EXPECT_EQ(device.GetCurrentTextureContext(), nullptr);
  EXPECT_EQ(device.GetActiveContext(), window);
  EXPECT_EQ(device.FirstContext(), window);
  // Through the window context's delete too.
  texture = device.CreateTextureRenderContext();
  texture->MakeCurrent();
  device.DeleteContext(texture);
  EXPECT_EQ(device.GetCurrentTextureContext(), nullptr);
  EXPECT_EQ(device.GetCurrentContext(), window);
}

TEST_F(DeviceTest, AContextOfNoListIsReportedAndLeftAlone) {
  QXGL::DeviceContext* window = device.CreateContext();
  Device other;
  TextureRenderContext* stranger = other.CreateTextureRenderContext();
  // The stranger is in the other device's list, so this device must print a message and free
  // nothing.
  device.DeleteTextureRenderContext(stranger);
  device.DeleteContext(nullptr);
  EXPECT_NE(ledger.printed.find("not a context of this device"), std::string::npos);
  EXPECT_EQ(device.FirstContext(), window);
  // The refused delete left the stranger alive; without this call its block would still belong to
  // the other device.
  other.DeleteTextureRenderContext(stranger);
}

TEST_F(DeviceTest, TheDeprecatedDeletePrintsItsNoticeOncePerRun) {
  QXGL::SetPrintLevel(0);
  device.CreateContext();
  // The old entry point is static and takes no device, yet it must remove the context from this
  // device's list. Three deletions run, and because the whole printed text is compared, a second
  // notice would fail the test.
  for (int i = 0; i < 3; ++i) QXGL::DeviceExtension::DeleteTextureRenderContext(device.CreateTextureRenderContext());
  EXPECT_EQ(ledger.printed,
            "\n----------------------\n"
            "DeviceExtension::DeleteTextureRenderContext has been deprecated\n"
            "and will be removed in QXGL 4.09.00.  It has been replaced\n"
            "by Device::DeleteTextureRenderContext, so please change\n"
            "your code over now so you won't get broken when the old function is removed.\n"
            "----------------------\n\n");
  EXPECT_EQ(device.FirstContext()->GetKind(), RenderContext::kWindowContext);
  EXPECT_EQ(device.FirstContext()->next, nullptr);
}

}  // namespace
