/*
 * Drives the cached device setters and the user-memory draws, then compares the calls and state
 * writes that reached the fake device. A setter repeated with an equal value must add nothing to
 * the log, while a cache reset or a draw that disturbs a binding must make the next equal call go
 * through. Index buffer and base vertex index are only recorded by their setters and reach the
 * device together in ApplyIndices. Tests clear the logs after their preparation, so that what they
 * count comes from the step under test.
 */
#include "qxgl/state/device_cache.h"

#include "qxgl/buffers/buffer_manager.h"
#include "state_fixture.h"

namespace {

using namespace statetest;
using qxgltest::FakeDeviceCall;

using DeviceCache = StateTest;

// Each value is set twice and must be written once. The vertex shader is then set to a different
// handle, which shows that the cache compares values and does not just block later calls.
TEST_F(DeviceCache, RepeatedCallsReachTheDeviceOnlyWhenTheValueChanges) {
  QXGL::SetVertexShaderHandle(D3DFVF_XYZ);
  QXGL::SetVertexShaderHandle(D3DFVF_XYZ);
  QXGL::SetTextureFactor(0x80FF0000u);
  QXGL::SetTextureFactor(0x80FF0000u);
  QXGL::SetLighting(true);
  QXGL::SetLighting(true);
  QXGL::SetAmbient(0x00101010u);
  QXGL::SetAmbient(0x00101010u);
  QXGL::SetFogStart(5.0f);
  QXGL::SetFogStart(5.0f);
  QXGL::SetVertexShaderHandle(D3DFVF_XYZRHW);
  EXPECT_EQ(Log().calls, (std::vector<FakeDeviceCall>{{"SetVertexShader", D3DFVF_XYZ},
                                                      {"SetVertexShader", D3DFVF_XYZRHW}}));
  EXPECT_EQ(StateWrites(D3DRS_TEXTUREFACTOR), std::vector<uint32_t>{0x80FF0000u});
  EXPECT_EQ(StateWrites(D3DRS_LIGHTING), std::vector<uint32_t>{1});
  EXPECT_EQ(StateWrites(D3DRS_AMBIENT), std::vector<uint32_t>{0x00101010u});
  EXPECT_EQ(StateWrites(D3DRS_FOGSTART).size(), 1u);
}

TEST_F(DeviceCache, StreamSourcesAreCachedPerStreamAndIndicesOnlyAsAPair) {
  QXGL::VertexBuffer* vertices = QXGL::CreateVertexBuffer(64, 16, D3DUSAGE_WRITEONLY, 0, false, 0);
  QXGL::IndexBuffer* indices = QXGL::CreateIndexBuffer(12, false, D3DUSAGE_WRITEONLY);
  ASSERT_NE(vertices, nullptr);
  ASSERT_NE(indices, nullptr);
  QXGL::SetStreamSource(0, vertices);
  QXGL::SetStreamSource(0, vertices);
  QXGL::SetStreamSource(1, vertices);
  // Valid streams are 0 to 15. The call list below holds no entry for this one, so an index out of
  // range is dropped without reaching the device.
  QXGL::SetStreamSource(16, vertices);  // no such stream
  QXGL::SetIndexBuffer(indices);
  QXGL::SetBaseVertexIndex(4);
  EXPECT_EQ(CallsNamed("SetIndices"), 0u) << "recording alone reaches no device";
  // The first apply sends the buffer with base 4 and the second finds the same pair and sends
  // nothing. Changing only the base to 0 makes the pair differ, so the third sends both again.
  QXGL::ApplyIndices();
  QXGL::ApplyIndices();
  QXGL::SetBaseVertexIndex(0);
  QXGL::ApplyIndices();
  EXPECT_EQ(Log().calls, (std::vector<FakeDeviceCall>{{"SetStreamSource", 0, 1, 16},
                                                      {"SetStreamSource", 1, 1, 16},
                                                      {"SetIndices", 1, 4},
                                                      {"SetIndices", 1, 0}}));
  ClearLogs();
  // After the resets the cached bindings count as unknown, so the same vertex and index buffers
  // are sent again although nothing about them changed.
  QXGL::ResetStreamCache();
  QXGL::ResetIndexCache();
  QXGL::SetStreamSource(0, vertices);
  QXGL::SetIndexBuffer(indices);
  QXGL::ApplyIndices();
  EXPECT_EQ(Log().calls, (std::vector<FakeDeviceCall>{{"SetStreamSource", 0, 1, 16}, {"SetIndices", 1, 0}}));
  QXGL::ReleaseVertexBuffer(vertices, 0);
  QXGL::ReleaseIndexBuffer(indices);
}

TEST_F(DeviceCache, ResettingTheCachesWritesTheTextureFactorAndForgetsTheShaders) {
  QXGL::SetTextureFactor(0x12345678u);
  QXGL::SetVertexShaderHandle(D3DFVF_XYZ);
  ClearLogs();
  // The reset treats the two caches differently. It writes white as the texture factor and
  // remembers it, so setting white afterwards adds no write. It only forgets the vertex shader, so
  // the handle set before the reset is sent once more.
  QXGL::ResetDeviceCaches();
  EXPECT_EQ(StateWrites(D3DRS_TEXTUREFACTOR), std::vector<uint32_t>{0xFFFFFFFFu});
  QXGL::SetTextureFactor(0xFFFFFFFFu);
  QXGL::SetVertexShaderHandle(D3DFVF_XYZ);
  EXPECT_EQ(StateWrites(D3DRS_TEXTUREFACTOR).size(), 1u);
  EXPECT_EQ(CallsNamed("SetVertexShader"), 1u);
}

TEST_F(DeviceCache, UserMemoryDrawsCountPrimitivesByTypeAndLeaveNoBindings) {
  QXGL::VertexBuffer* vertices = QXGL::CreateVertexBuffer(64, 16, D3DUSAGE_WRITEONLY, 0, false, 0);
  QXGL::SetStreamSource(0, vertices);
  const float data[4 * 8] = {};
  // Seven indices make two whole triangles, 7 / 3 = 2, and the last index is left over. The strip
  // drawn from six vertices gives 6 - 2 = 4 primitives.
  const uint16_t triangleIndices[7] = {0, 1, 2, 2, 1, 3, 0};
  QXGL::SetCurrentPrimitiveType(D3DPT_TRIANGLESTRIP);
  EXPECT_EQ(QXGL::DrawPrimitiveUP(6, data, 16), D3D_OK);
  QXGL::SetCurrentPrimitiveType(D3DPT_TRIANGLELIST);
  EXPECT_EQ(QXGL::DrawIndexedPrimitiveUP(0, 4, data, 16, 7, triangleIndices), D3D_OK);
  QXGL::SetStreamSource(0, vertices);  // the device lost stream 0 with the draw
  EXPECT_EQ(Log().calls, (std::vector<FakeDeviceCall>{{"SetStreamSource", 0, 1, 16},
                                                      {"DrawPrimitiveUP", D3DPT_TRIANGLESTRIP, 4, 16},
                                                      {"DrawIndexedPrimitiveUP", D3DPT_TRIANGLELIST, 4, 2},
                                                      {"SetStreamSource", 0, 1, 16}}));
  QXGL::ReleaseVertexBuffer(vertices, 0);
}

TEST_F(DeviceCache, TheIndexPairGivenBeforeAUserMemoryDrawIsGivenAgainAfterIt) {
  QXGL::IndexBuffer* indices = QXGL::CreateIndexBuffer(12, false, D3DUSAGE_WRITEONLY);
  ASSERT_NE(indices, nullptr);
  const float data[4 * 3] = {};
  QXGL::SetCurrentPrimitiveType(D3DPT_TRIANGLELIST);
  // Both kinds of user-memory draw must drop the cached index pair, including DrawPrimitiveUP,
  // which takes no indices itself.
  for (const char* draw : {"DrawPrimitiveUP", "DrawIndexedPrimitiveUP"}) {
    QXGL::SetIndexBuffer(indices);
    QXGL::ApplyIndices();
    // The binding made before the draw is cleared from the log, so the single SetIndices counted
    // below can only be the one sent after it.
    ClearLogs();
    const uint16_t order[3] = {0, 1, 2};
    if (std::string(draw) == "DrawPrimitiveUP") {
      EXPECT_EQ(QXGL::DrawPrimitiveUP(3, data, 16), D3D_OK);
    } else {
      EXPECT_EQ(QXGL::DrawIndexedPrimitiveUP(0, 3, data, 16, 3, order), D3D_OK);
    }
    QXGL::SetIndexBuffer(indices);
    QXGL::ApplyIndices();
    EXPECT_EQ(CallsNamed("SetIndices"), 1u) << draw << ": the device lost its index buffer with the draw";
  }
  QXGL::ReleaseIndexBuffer(indices);
}

TEST_F(DeviceCache, ALostDeviceDrawsNothingIndexedOrFromUserMemory) {
  Log().lost = true;
  // While answers remain in this count the device reports itself lost, and 100 is more than the
  // three draws use up. Once the count is 0 with the lost flag still set, the report changes to
  // "not reset", and the draw passes that code on as its result.
  Log().lostAnswers = 100;
  const float data[12] = {};
  const uint16_t indices[3] = {0, 1, 2};
  EXPECT_EQ(QXGL::DrawIndexedPrimitive(0, 3, 0, 3, 1), D3DERR_DEVICELOST);
  EXPECT_EQ(QXGL::DrawPrimitiveUP(3, data, 16), D3DERR_DEVICELOST);
  EXPECT_EQ(QXGL::DrawIndexedPrimitiveUP(0, 3, data, 16, 3, indices), D3DERR_DEVICELOST);
  Log().lostAnswers = 0;
  EXPECT_EQ(QXGL::DrawIndexedPrimitive(0, 3, 0, 3, 1), D3DERR_DEVICENOTRESET);
  EXPECT_TRUE(Log().calls.empty());
  // TearDown shuts the device down after this body, so the device is marked as present again
  // first.
  Log().lost = false;
}

TEST(PrimitiveCount, FollowsTheDivisorAndSharedVerticesOfEachType) {
  struct Case {
    PrimitiveType type;
    uint32_t count, primitives;
  };
  // Lists divide and strips subtract: 5 line-list vertices give 5 / 2 = 2, a line strip 5 - 1 = 4,
  // and a triangle strip or fan 5 - 2 = 3. A strip of one vertex must give 0 and not wrap round
  // below zero, since the count is unsigned. Types 0 and 7 lie outside the known range and give 0.
  const Case cases[] = {{D3DPT_POINTLIST, 5, 5},     {D3DPT_LINELIST, 5, 2},      {D3DPT_LINESTRIP, 5, 4},
                        {D3DPT_TRIANGLELIST, 7, 2},  {D3DPT_TRIANGLESTRIP, 5, 3}, {D3DPT_TRIANGLEFAN, 5, 3},
                        {D3DPT_TRIANGLESTRIP, 1, 0}, {0, 9, 0},                   {7, 9, 0}};
  for (const Case& c : cases)
    EXPECT_EQ(QXGL::PrimitiveCountFor(c.type, c.count), c.primitives) << c.type << " " << c.count;
}

TEST_F(DeviceCache, TheContextsOpenLeavesTheCachesAtTheirDefaults) {
  // The open's resets leave: texture factor white, shaders none.
  QXGL::SetTextureFactor(0xFFFFFFFFu);
  // The fixture has already emptied the logs, so a write found below would come from these two
  // calls and mean that a cache did not hold its default.
  QXGL::ClearPixelShader();
  EXPECT_TRUE(Log().states.empty());
  EXPECT_TRUE(Log().calls.empty());
  EXPECT_EQ(QXGL::GetPixelShader(), 0u);
}

}  // namespace
