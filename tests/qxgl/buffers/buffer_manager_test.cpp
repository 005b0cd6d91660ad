/*
 * Runs the buffer manager and the shader objects on an in-memory Direct3D device that records its
 * calls and keeps each buffer's bytes. A multi-frame buffer takes a fresh element for each draw of
 * a frame and starts again at the first after Present; every Append that succeeds is paired with
 * an Unlock. Present is also the point where a lost device is reset, and the tests then look at
 * whether buffers and shaders have come back with their contents and counts. The log is shared by
 * all tests, so SetUp clears it.
 */
#include "qxgl/buffers/buffer_manager.h"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "qxgl/device/device.h"
#include "qxgl/fake_d3d8.h"
#include "qxgl/state/device_cache.h"

namespace {

using namespace D3D8;
using qxgltest::Log;

// An open window context over the in-memory device.
class BufferManagerTest : public testing::Test {
 protected:
  // The adapter profile, the create function and the slot counts are all in place before Init.
  // Four slots per table are few enough for a test to fill.
  void SetUp() override {
    Log() = {};
    InstallAdapterProfile(qxgltest::StandardProfile());
    SetDirect3DCreateFunction(qxgltest::FakeDirect3D::Create);
    device.UseAlternateCaps();
    device.SetVertexBufferSlots(4);
    device.SetIndexBufferSlots(4);
    ASSERT_TRUE(device.Init());
    context = device.CreateContext();
    context->SetSize(64, 64);
    context->SetWindowMode(QXGL::DeviceContext::kOwnDesktopWindow);
    ASSERT_EQ(context->Open(), 1);
  }
  void TearDown() override {
    // The device shuts down while the in-memory Direct3D is still installed; only then are the
    // create function and the profile taken away, so that later tests start without them.
    device.Shutdown();
    SetDirect3DCreateFunction(nullptr);
    RemoveAdapterProfile();
  }
  // Loses the device and lets the next present reset it.
  void LoseAndReset() {
    Log().lost = true;
    context->Present();
    ASSERT_FALSE(Log().lost);
  }
  // The cast holds because the fixture's device makes only in-memory buffers. Fetch the bytes anew
  // after a draw or a reset: growing or remaking the buffer replaces the device buffer that owns
  // them.
  static std::vector<uint8_t>& Bytes(QXGL::VertexBuffer* buffer) {
    return static_cast<qxgltest::FakeVertexBuffer*>(buffer->buffer)->bytes;
  }

  QXGL::Device device;
  QXGL::DeviceContext* context = nullptr;
};

// Append returns a first vertex, not a byte offset: with 4-byte vertices, element 1 starts at
// vertex 4 and element 2 at vertex 8.
constexpr uint32_t kElement = 16;  // one draw: four vertices of 4 bytes
const uint8_t kFirst[kElement] = {1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1};
const uint8_t kSecond[kElement] = {2, 2, 2, 2, 2, 2, 2, 2, 2, 2, 2, 2, 2, 2, 2, 2};

TEST_F(BufferManagerTest, TwoDrawsInAFrameGetTwoElementsAndTheNextFrameReusesTheFirst) {
  QXGL::MultiFrameVertexBuffer* buffer =
      QXGL::CreateMultiFrameVertexBuffer(1, kElement, 4, D3DUSAGE_WRITEONLY, 0, kFirst, false, false);
  ASSERT_NE(buffer, nullptr);
  uint8_t* pointer = nullptr;
  EXPECT_EQ(buffer->Append(kFirst, &pointer), 0);
  ASSERT_NE(pointer, nullptr);
  // The first draw of a frame locks with no flags, since it may overwrite data the device is still
  // reading. Later draws in the frame write an element no draw has used yet, so they can promise
  // D3DLOCK_NOOVERWRITE and spare the wait.
  EXPECT_EQ(static_cast<qxgltest::FakeVertexBuffer*>(buffer->buffer)->lastLockFlags, 0u);
  buffer->Unlock();
  EXPECT_EQ(buffer->Append(kSecond, &pointer), 4);
  EXPECT_EQ(static_cast<qxgltest::FakeVertexBuffer*>(buffer->buffer)->lastLockFlags, D3DLOCK_NOOVERWRITE);
  buffer->Unlock();
  EXPECT_EQ(buffer->elementCount, 2);
  EXPECT_EQ(buffer->length, 2 * kElement);
  EXPECT_EQ(std::memcmp(Bytes(buffer).data() + kElement, kSecond, kElement), 0);
  // Ends the frame: the next Append goes back to vertex 0. The buffer keeps both its elements and
  // does not shrink.
  context->Present();
  EXPECT_EQ(buffer->Append(kSecond, &pointer), 0);
  EXPECT_EQ(static_cast<qxgltest::FakeVertexBuffer*>(buffer->buffer)->lastLockFlags, 0u);
  buffer->Unlock();
  EXPECT_EQ(buffer->elementCount, 2);
  // Takes the pointer by reference and sets it to null.
  QXGL::ReleaseMultiFrameVertexBuffer(buffer);
  EXPECT_EQ(buffer, nullptr);
}

TEST_F(BufferManagerTest, AStreamGivenABufferThatGrewIsSetAgainWithTheNewDeviceBuffer) {
  QXGL::MultiFrameVertexBuffer* buffer =
      QXGL::CreateMultiFrameVertexBuffer(1, kElement, 4, D3DUSAGE_WRITEONLY, 0, kFirst, false, false);
  ASSERT_NE(buffer, nullptr);
  uint8_t* pointer = nullptr;
  buffer->Append(kFirst, &pointer);
  buffer->Unlock();
  // Counts the stream bindings that reached the device since the log was last cleared. Bindings
  // the stream cache filters out do not appear.
  const auto setStreams = [] {
    size_t count = 0;
    for (const qxgltest::FakeDeviceCall& call : Log().calls) count += call.name == "SetStreamSource" ? 1 : 0;
    return count;
  };
  Log().calls.clear();
  QXGL::SetStreamSource(0, buffer);
  QXGL::SetStreamSource(0, buffer);
  EXPECT_EQ(setStreams(), 1u);
  const D3D8::VertexBuffer* before = buffer->buffer;
  // Growing swaps the device buffer inside an object whose own address stays the same. A cache
  // that compared only that address would skip the next binding and leave the stream on the old
  // device buffer.
  buffer->Append(kSecond, &pointer);  // a second draw in the frame grows the buffer
  buffer->Unlock();
  ASSERT_NE(buffer->buffer, before);
  QXGL::SetStreamSource(0, buffer);
  EXPECT_EQ(setStreams(), 2u) << "the stream no longer points at the released device buffer";
  QXGL::SetStreamSource(0, buffer);
  EXPECT_EQ(setStreams(), 2u);
  QXGL::ReleaseMultiFrameVertexBuffer(buffer);
  // The cache is emptied because the buffer it last saw is gone.
  QXGL::ResetStreamCache();
}

TEST_F(BufferManagerTest, AGrownBufferIsRemadeWholeAndRefilledAfterAReset) {
  QXGL::MultiFrameVertexBuffer* buffer =
      QXGL::CreateMultiFrameVertexBuffer(1, kElement, 4, D3DUSAGE_WRITEONLY, 0, kFirst, false, false);
  uint8_t* pointer = nullptr;
  // Three draws without a Present between them give three elements, 3 * 16 = 48 bytes, and the
  // reset must restore that size rather than the single element the buffer began with.
  for (int draw = 0; draw < 3; ++draw) {
    buffer->Append(kFirst, &pointer);
    buffer->Unlock();
  }
  ASSERT_EQ(buffer->elementCount, 3);
  LoseAndReset();
  ASSERT_EQ(Bytes(buffer).size(), 3 * kElement);
  EXPECT_EQ(buffer->Append(kSecond, &pointer), 0);
  buffer->Unlock();
  // One Append after the reset has to fill all three elements, not just the one it returns, since
  // the remade buffer has lost the contents of the others.
  for (uint32_t e = 0; e < 3; ++e)
    EXPECT_EQ(std::memcmp(Bytes(buffer).data() + e * kElement, kSecond, kElement), 0) << "element " << e;
}

TEST_F(BufferManagerTest, InstancesUseTheirOwnSlots) {
  QXGL::MultiFrameVertexBuffer* buffer =
      QXGL::CreateMultiFrameVertexBuffer(2, kElement, 4, D3DUSAGE_WRITEONLY, 0, kFirst, false, false);
  uint8_t* pointer = nullptr;
  EXPECT_EQ(buffer->Append(kFirst, &pointer, 0), 0);
  buffer->Unlock();
  // The last argument of Append picks the slot. Slot 0 holds element 0, so the first draw of slot
  // 1 adds element 1 at vertex 4, and its second draw adds element 2 at vertex 8.
  EXPECT_EQ(buffer->Append(kSecond, &pointer, 1), 4);  // slot 1 has no element yet
  buffer->Unlock();
  EXPECT_EQ(buffer->Append(kSecond, &pointer, 1), 8);
  buffer->Unlock();
}

TEST_F(BufferManagerTest, MoreThan128DrawsOfASlotInOneFrameAreRefused) {
  QXGL::MultiFrameVertexBuffer* buffer =
      QXGL::CreateMultiFrameVertexBuffer(1, kElement, 4, D3DUSAGE_WRITEONLY, 0, kFirst, false, false);
  uint8_t* pointer = nullptr;
  for (int draw = 0; draw < 128; ++draw) {
    ASSERT_GE(buffer->Append(kFirst, &pointer), 0) << draw;
    buffer->Unlock();
  }
  EXPECT_EQ(buffer->Append(kFirst, &pointer), -1);
  // The pointer still held the address from the last successful draw, so this shows that a refusal
  // clears it. No Unlock follows, as nothing was locked.
  EXPECT_EQ(pointer, nullptr);
  EXPECT_EQ(buffer->elementCount, 128);
}

TEST_F(BufferManagerTest, ASingleElementBufferIsRefilledFromItsDataAfterAReset) {
  QXGL::MultiFrameVertexBuffer* buffer =
      QXGL::CreateMultiFrameVertexBuffer(1, kElement, 4, D3DUSAGE_WRITEONLY, 0, kFirst, false, true);
  LoseAndReset();
  uint8_t* pointer = nullptr;
  // The last creation argument makes this a single-element buffer. Append is handed kSecond here
  // but the bytes are still kFirst: the contents come from the data given at creation, and Append
  // only locks them.
  EXPECT_EQ(buffer->Append(kSecond, &pointer), 0);
  EXPECT_EQ(std::memcmp(pointer, kFirst, kElement), 0);
  buffer->Unlock();
}

TEST_F(BufferManagerTest, AFullSlotTableRefusesTheBufferAndKeepsTheOthers) {
  std::vector<QXGL::VertexBuffer*> buffers;
  for (int k = 0; k < 4; ++k) buffers.push_back(QXGL::CreateVertexBuffer(64, 16, 0, 0, false, 0));
  EXPECT_EQ(QXGL::CreateVertexBuffer(64, 16, 0, 0, false, 0), nullptr);
  EXPECT_EQ(QXGL::BufferManager::VertexBufferCount(), 4);
  // Releasing one from the middle shows that a new buffer can take any free slot, not only one at
  // the end of the table.
  QXGL::ReleaseVertexBuffer(buffers[1], 0);
  EXPECT_NE(QXGL::CreateVertexBuffer(64, 16, 0, 0, false, 0), nullptr);  // into the freed slot
  EXPECT_EQ(QXGL::BufferManager::VertexBufferCount(), 4);
}

// A buffer made right after a release often takes the freed address: the
// stream is bound to it all the same.
TEST_F(BufferManagerTest, ANewBufferIsBoundToTheStreamItsReleasedPredecessorLeft) {
  QXGL::VertexBuffer* first = QXGL::CreateVertexBuffer(64, 16, 0, 0, false, 0);
  QXGL::SetStreamSource(0, first);
  // The release must also make the stream cache forget the buffer. Otherwise a second buffer at
  // the same address would pass for one already bound.
  QXGL::ReleaseVertexBuffer(first, 0);
  QXGL::VertexBuffer* second = QXGL::CreateVertexBuffer(64, 16, 0, 0, false, 0);
  ASSERT_NE(second, nullptr);
  Log().calls.clear();
  QXGL::SetStreamSource(0, second);
  ASSERT_FALSE(Log().calls.empty());
  EXPECT_EQ(Log().calls.back(), (qxgltest::FakeDeviceCall{"SetStreamSource", 0, 1, 16}));
  QXGL::ReleaseVertexBuffer(second, 0);
}

TEST_F(BufferManagerTest, AReservedBufferIsMadeAtItsReserveAndFillsRecordTheirSource) {
  // The size asked for is 16 bytes and the reserve 64; the device buffer gets the larger.
  QXGL::VertexBuffer* buffer = QXGL::CreateVertexBuffer(16, 4, D3DUSAGE_DYNAMIC, 0, false, 64);
  ASSERT_NE(buffer, nullptr);
  EXPECT_EQ(Bytes(buffer).size(), 64u);
  // Fill records the data it was given as well as copying it in, and the reset below refills the
  // buffer from that record.
  buffer->Fill(kSecond, kElement);
  EXPECT_EQ(buffer->dataSize, kElement);
  LoseAndReset();
  EXPECT_EQ(std::memcmp(Bytes(buffer).data(), kSecond, kElement), 0);
}

TEST_F(BufferManagerTest, BuffersWithoutHardwareProcessingAskForSoftwareProcessing) {
  // The profile's device transforms in hardware but runs no vertex shaders.
  QXGL::VertexBuffer* fixed = QXGL::CreateVertexBuffer(16, 4, D3DUSAGE_WRITEONLY, D3DFVF_XYZ, true, 0);
  QXGL::VertexBuffer* shaded = QXGL::CreateVertexBuffer(16, 4, D3DUSAGE_WRITEONLY, D3DFVF_XYZ, false, 0);
  EXPECT_EQ(fixed->usage, D3DUSAGE_WRITEONLY);
  EXPECT_EQ(fixed->vertexFormat, D3DFVF_XYZ);
  // The fifth argument says whether the buffer serves the fixed pipeline. Without it the vertices
  // need a vertex shader, which this device cannot run in hardware, so software processing is
  // added and the vertex format is dropped to 0.
  EXPECT_EQ(shaded->usage, D3DUSAGE_WRITEONLY | D3DUSAGE_SOFTWAREPROCESSING);
  EXPECT_EQ(shaded->vertexFormat, 0u);
}

TEST_F(BufferManagerTest, IdenticalVertexShadersShareOneHandle) {
  const int held = Log().liveShaders;  // the built-in render methods' shaders
  const uint32_t declaration[] = {0x20000000, 0x40020000, D3DVSD_END};
  const uint32_t function[] = {0xFFFE0101, 0x00000001, 0x0000FFFF};
  // Differs from the first function in one middle word only, so sharing has to rest on the whole
  // contents and not on the length or the declaration.
  const uint32_t otherFunction[] = {0xFFFE0101, 0x00000002, 0x0000FFFF};
  QXGL::VertexShaderObject* first = QXGL::VertexShaderObject::Create(declaration, function, 3);
  QXGL::VertexShaderObject* second = QXGL::VertexShaderObject::Create(declaration, function, 3);
  QXGL::VertexShaderObject* other = QXGL::VertexShaderObject::Create(declaration, otherFunction, 3);
  ASSERT_NE(first, nullptr);
  EXPECT_EQ(first, second);
  EXPECT_EQ(first->references, 2);
  EXPECT_NE(other->handle, first->handle);
  // Three objects were asked for, but only two device shaders exist, because first and second are
  // the same object.
  EXPECT_EQ(Log().liveShaders, held + 2);
  LoseAndReset();
  EXPECT_EQ(Log().liveShaders, held + 2);
  // The reset destroys the device's shaders, so each shared one is made again, once. Holders keep
  // their object and must read the handle from it afresh.
  EXPECT_NE(first->handle, 0u);
  // Drops the count from 2 to 1, so the device shader stays until second is released as well.
  first->Release();
  EXPECT_EQ(Log().liveShaders, held + 2);
  second->Release();
  other->Release();
  EXPECT_EQ(Log().liveShaders, held);
}

TEST_F(BufferManagerTest, FixedFunctionShadersAndPixelShadersAreCounted) {
  const int held = Log().liveShaders;  // the built-in render methods' shaders
  QXGL::VertexShaderObject* a = QXGL::VertexShaderObject::CreateFixed(D3DFVF_XYZ | D3DFVF_DIFFUSE);
  QXGL::VertexShaderObject* b = QXGL::VertexShaderObject::CreateFixed(D3DFVF_XYZ | D3DFVF_DIFFUSE);
  EXPECT_EQ(a, b);
  // A fixed-function shader's handle is the vertex format code itself. Nothing is created on the
  // device, so the live count does not move.
  EXPECT_EQ(a->handle, D3DFVF_XYZ | D3DFVF_DIFFUSE);
  EXPECT_EQ(Log().liveShaders, held);
  a->Release();
  b->Release();
  const uint32_t function[] = {0xFFFF0101, 0x0000FFFF};
  QXGL::PixelShaderObject* pixel = QXGL::PixelShaderObject::Create(function);
  // A null function still gives an object, with handle 0, that can be held and released like the
  // others. It adds no device shader, so only pixel raises the count.
  QXGL::PixelShaderObject* none = QXGL::PixelShaderObject::Create(nullptr);
  ASSERT_NE(pixel, nullptr);
  EXPECT_EQ(none->handle, 0u);
  EXPECT_EQ(Log().liveShaders, held + 1);
  LoseAndReset();
  EXPECT_EQ(Log().liveShaders, held + 1);
  pixel->Release();
  none->Release();
  EXPECT_EQ(Log().liveShaders, held);
}

}  // namespace
