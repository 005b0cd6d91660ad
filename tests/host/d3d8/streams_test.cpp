// Vertices gathered from several streams, by declarations with and without a
// shader function, and what a draw from the caller's memory leaves bound.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "device_fixture.h"
#include "modgen/shader_assembler.h"

namespace d3d8_test {
namespace {

using Streams = DeviceFixture;

struct Position {
  float x, y, z;
};
struct TexCoord {
  float u, v;
};

// Declaration token that selects a stream, its number in the low bits. The Load tokens after it
// read from that stream until the next such token.
constexpr uint32_t kStream = 0x20000000u;
// Token that loads one vertex element: the data type goes in from bit 16, the input register in
// the low bits. Load(4, 5) is 0x40040005, a packed colour into register 5.
constexpr uint32_t Load(uint32_t type, uint32_t reg) { return 0x40000000u | type << 16 | reg; }

// A full-target quad as two triangles, in normalised coordinates.
const std::vector<Position> kQuad = {{-1, 1, 0.5f}, {1, 1, 0.5f}, {-1, -1, 0.5f},
                                     {1, 1, 0.5f},  {1, -1, 0.5f}, {-1, -1, 0.5f}};
// Matches kQuad vertex for vertex, so the two must change together. The corner (-1, 1), top left,
// has (0, 0), and v grows downwards.
const std::vector<TexCoord> kQuadUv = {{0, 0}, {1, 0}, {0, 1}, {1, 0}, {1, 1}, {0, 1}};

// Fixture for draws that take each vertex element from its own stream. It owns the buffers and the
// one shader a test makes, so a test that stops at a failed ASSERT still has them given back.
class StreamDrawing : public Streams {
 protected:
  // With lighting off the vertex colours reach the pixels unchanged, and with culling off the
  // winding of the quad does not matter. The black clear makes a pixel that no draw reached stand
  // out.
  void SetUp() override {
    Streams::SetUp();
    ASSERT_EQ(device->SetRenderState(D3DRS_LIGHTING, 0), D3D_OK);
    ASSERT_EQ(device->SetRenderState(D3DRS_CULLMODE, D3DCULL_NONE), D3D_OK);
    ASSERT_EQ(device->Clear(0, nullptr, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER, 0xFF000000u, 1.0f, 0), D3D_OK);
  }
  // All sixteen streams and the texture are unbound before the buffers are released, and the
  // shader is deleted while the base fixture still has the device. A shader of 0 means the test
  // made none.
  void TearDown() override {
    for (uint32_t s = 0; s < 16; ++s) EXPECT_EQ(device->SetStreamSource(s, nullptr, 0), D3D_OK);
    EXPECT_EQ(device->SetTexture(0, nullptr), D3D_OK);
    for (VertexBuffer* buffer : buffers) buffer->Release();
    if (shader) {
      EXPECT_EQ(device->DeleteVertexShader(shader), D3D_OK);
    }
    Streams::TearDown();
  }
  // The fixture keeps the buffer and releases it in TearDown, so callers must not. The vertex
  // format passed is 0 because the declaration describes the layout, not the buffer.
  template <class T>
  VertexBuffer* Buffer(const std::vector<T>& vertices) {
    buffers.push_back(MakeVertexBuffer(vertices, 0));
    return buffers.back();
  }
  std::vector<VertexBuffer*> buffers;
  uint32_t shader = 0;
};

// Position in stream 0, colours in stream 1 and texture coordinates in
// stream 2 feed the fixed-function pipeline, drawn from buffers and with
// stream 0 from the caller's memory.
TEST_F(StreamDrawing, ADeclarationWithoutFunctionReadsEachElementFromItsStream) {
  // Three floats from stream 0 as the position, a packed colour from stream 1 as diffuse, and two
  // floats from stream 2 as the first texture coordinates. The registers 0, 5 and 7 carry these
  // meanings because the shader is created without a function.
  const uint32_t declaration[] = {kStream | 0, Load(2, 0), kStream | 1, Load(4, 5), kStream | 2, Load(1, 7),
                                  D3DVSD_END};
  ASSERT_EQ(device->CreateVertexShader(declaration, nullptr, &shader, 0), D3D_OK);
  ASSERT_EQ(device->SetVertexShader(shader), D3D_OK);
  Texture* texture = MakeColumnsTexture(0xFFFFFFFFu, 0xFF00FF00u);
  ASSERT_EQ(device->SetTexture(0, texture), D3D_OK);
  ASSERT_EQ(device->SetStreamSource(1, Buffer(std::vector<uint32_t>(6, 0xFF808080u)), 4), D3D_OK);
  ASSERT_EQ(device->SetStreamSource(2, Buffer(kQuadUv), sizeof(TexCoord)), D3D_OK);
  // Streams 1 and 2 stay bound through both passes; only the source of stream 0 changes. The clear
  // between them keeps the first pass's picture from passing for the second's.
  for (bool userMemory : {false, true}) {
    ASSERT_EQ(device->Clear(0, nullptr, D3DCLEAR_TARGET, 0xFF000000u, 1.0f, 0), D3D_OK);
    ASSERT_EQ(device->BeginScene(), D3D_OK);
    if (userMemory) {
      ASSERT_EQ(device->DrawPrimitiveUP(D3DPT_TRIANGLELIST, 2, kQuad.data(), sizeof(Position)), D3D_OK);
    } else {
      ASSERT_EQ(device->SetStreamSource(0, Buffer(kQuad), sizeof(Position)), D3D_OK);
      ASSERT_EQ(device->DrawPrimitive(D3DPT_TRIANGLELIST, 0, 2), D3D_OK);
    }
    ASSERT_EQ(device->EndScene(), D3D_OK);
    const std::vector<uint32_t> pixels = ReadBack();
    // Row 12 is the middle of the target. The texel colour is multiplied by the grey of stream 1:
    // white by 0x80 gives 0x808080 on the left, green by 0x80 gives 0x008000 on the right. A wrong
    // colour or coordinate stream would change one of the two.
    EXPECT_TRUE(Near(pixels[12 * kWidth + 4], 0xFF808080u)) << userMemory << std::hex << " " << pixels[12 * kWidth + 4];
    EXPECT_TRUE(Near(pixels[12 * kWidth + 28], 0xFF008000u)) << userMemory << std::hex << " " << pixels[12 * kWidth + 28];
  }
  texture->Release();
}

TEST_F(StreamDrawing, AShaderDeclarationFeedsItsRegistersFromTheirStreams) {
  // Stream 3 follows stream 0 directly, so the numbers need not be consecutive. The shader reads
  // v0 and v5, the very registers the two Load tokens name.
  const uint32_t declaration[] = {kStream | 0, Load(2, 0), kStream | 3, Load(4, 5), D3DVSD_END};
  std::vector<uint32_t> tokens;
  std::string error;
  ASSERT_TRUE(modgen::assembleShader("vs.1.1\nmov oPos, v0\nmov oD0, v5\n", &tokens, &error)) << error;
  ASSERT_EQ(device->CreateVertexShader(declaration, tokens.data(), &shader, 0), D3D_OK);
  ASSERT_EQ(device->SetVertexShader(shader), D3D_OK);
  ASSERT_EQ(device->SetStreamSource(0, Buffer(kQuad), sizeof(Position)), D3D_OK);
  ASSERT_EQ(device->SetStreamSource(3, Buffer(std::vector<uint32_t>(6, 0xFF2060A0u)), 4), D3D_OK);
  ASSERT_EQ(device->BeginScene(), D3D_OK);
  ASSERT_EQ(device->DrawPrimitive(D3DPT_TRIANGLELIST, 0, 2), D3D_OK);
  ASSERT_EQ(device->EndScene(), D3D_OK);
  // The quad covers the whole target, so every pixel must show the colour of stream 3; one left
  // black by the clear fails here.
  for (uint32_t pixel : ReadBack()) ASSERT_TRUE(Near(pixel, 0xFF2060A0u)) << std::hex << pixel;
}

TEST_F(StreamDrawing, AStreamTheDeclarationReadsMustHoldEveryVertexDrawn) {
  // Stream 15 is the last valid one, as the refusal of stream 16 at the end of this test shows.
  const uint32_t declaration[] = {kStream | 0, Load(2, 0), kStream | 15, Load(4, 5), D3DVSD_END};
  ASSERT_EQ(device->CreateVertexShader(declaration, nullptr, &shader, 0), D3D_OK);
  ASSERT_EQ(device->SetVertexShader(shader), D3D_OK);
  ASSERT_EQ(device->SetStreamSource(0, Buffer(kQuad), sizeof(Position)), D3D_OK);
  ASSERT_EQ(device->BeginScene(), D3D_OK);
  EXPECT_EQ(device->DrawPrimitive(D3DPT_TRIANGLELIST, 0, 2), D3DERR_INVALIDCALL) << "stream 15 has no buffer";
  // Five colours serve vertices 0 to 4. Two triangles need vertex 5 as well and are refused; the
  // single triangle drawn below needs only 0 to 2 and passes.
  ASSERT_EQ(device->SetStreamSource(15, Buffer(std::vector<uint32_t>(5, 0xFFFFFFFFu)), 4), D3D_OK);
  EXPECT_EQ(device->DrawPrimitive(D3DPT_TRIANGLELIST, 0, 2), D3DERR_INVALIDCALL) << "stream 15 ends at vertex 5";
  // Memory from the caller replaces stream 0 alone, so stream 15 is still too short. The draw
  // after this one succeeds without binding stream 0 again, so a refused call must leave that
  // binding in place.
  EXPECT_EQ(device->DrawPrimitiveUP(D3DPT_TRIANGLELIST, 2, kQuad.data(), sizeof(Position)), D3DERR_INVALIDCALL);
  EXPECT_EQ(device->DrawPrimitive(D3DPT_TRIANGLELIST, 0, 1), D3D_OK);
  ASSERT_EQ(device->EndScene(), D3D_OK);
  EXPECT_EQ(device->SetStreamSource(16, buffers[0], sizeof(Position)), D3DERR_INVALIDCALL);
}

TEST_F(Streams, DrawsFromTheCallersMemoryLeaveStreamZeroAndTheIndicesUnset) {
  const std::vector<ColouredVertex> triangle = {{0, 0, 0.5f, 1, 0xFFFFFFFFu},
                                                {kWidth, 0, 0.5f, 1, 0xFFFFFFFFu},
                                                {0, kHeight, 0.5f, 1, 0xFFFFFFFFu}};
  const uint16_t order[3] = {0, 1, 2};
  VertexBuffer* vertices = MakeVertexBuffer(triangle, D3DFVF_XYZRHW | D3DFVF_DIFFUSE);
  IndexBuffer* indices = MakeIndexBuffer({0, 1, 2});
  ASSERT_EQ(device->SetVertexShader(D3DFVF_XYZRHW | D3DFVF_DIFFUSE), D3D_OK);
  ASSERT_EQ(device->BeginScene(), D3D_OK);
  // Both bindings are made afresh in each pass, since the draw from memory is expected to have
  // removed them.
  for (bool indexed : {false, true}) {
    ASSERT_EQ(device->SetStreamSource(0, vertices, sizeof(ColouredVertex)), D3D_OK);
    ASSERT_EQ(device->SetIndices(indices, 0), D3D_OK);
    // This draw has to succeed first: it proves the bindings good, so the refusals further down
    // can only come from the draw from memory between them.
    ASSERT_EQ(device->DrawIndexedPrimitive(D3DPT_TRIANGLELIST, 0, 3, 0, 1), D3D_OK);
    if (indexed) {
      ASSERT_EQ(device->DrawIndexedPrimitiveUP(D3DPT_TRIANGLELIST, 0, 3, 1, order, D3DFMT_INDEX16, triangle.data(),
                                               sizeof(ColouredVertex)),
                D3D_OK);
    } else {
      ASSERT_EQ(device->DrawPrimitiveUP(D3DPT_TRIANGLELIST, 1, triangle.data(), sizeof(ColouredVertex)), D3D_OK);
    }
    // A draw without indices needs only stream 0, so its refusal shows that stream 0 is unset.
    // Once the stream is bound again, the indexed draw can only fail for want of indices, and it
    // must do so even after the draw from memory that used none.
    EXPECT_EQ(device->DrawPrimitive(D3DPT_TRIANGLELIST, 0, 1), D3DERR_INVALIDCALL) << indexed;
    ASSERT_EQ(device->SetStreamSource(0, vertices, sizeof(ColouredVertex)), D3D_OK);
    EXPECT_EQ(device->DrawIndexedPrimitive(D3DPT_TRIANGLELIST, 0, 3, 0, 1), D3DERR_INVALIDCALL) << indexed;
  }
  ASSERT_EQ(device->EndScene(), D3D_OK);
  ASSERT_EQ(device->SetStreamSource(0, nullptr, 0), D3D_OK);
  vertices->Release();
  indices->Release();
}

}  // namespace
}  // namespace d3d8_test
