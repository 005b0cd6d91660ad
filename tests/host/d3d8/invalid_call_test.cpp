// Bad arguments are refused with D3DERR_INVALIDCALL and change nothing.
#include <gtest/gtest.h>

#include "device_fixture.h"

namespace d3d8_test {
namespace {

// Makes calls with bad arguments on a live device and checks that each is refused, next to a few
// valid calls that mark where the limit lies. The fixture binds a buffer of three vertices and one
// of four indices, so a draw can go one step too far in either of them. One test covers resources
// and state, one covers draw ranges and scene pairing, and one covers shader creation and
// deletion. Out pointers and later calls show whether a refused call left something behind.
class InvalidCall : public DeviceFixture {
 protected:
  void SetUp() override {
    DeviceFixture::SetUp();
    vertices = MakeVertexBuffer<ColouredVertex>({{0, 0, 0, 1, 0}, {1, 0, 0, 1, 0}, {0, 1, 0, 1, 0}},
                                                D3DFVF_XYZRHW | D3DFVF_DIFFUSE);
    indices = MakeIndexBuffer({0, 1, 2, 3});  // index 3 names no vertex
    device->SetVertexShader(D3DFVF_XYZRHW | D3DFVF_DIFFUSE);
    device->SetStreamSource(0, vertices, sizeof(ColouredVertex));
    device->SetIndices(indices, 0);
  }
  void TearDown() override {
    device->SetStreamSource(0, nullptr, 0);
    device->SetIndices(nullptr, 0);
    vertices->Release();
    indices->Release();
    DeviceFixture::TearDown();
  }
  VertexBuffer* vertices = nullptr;
  IndexBuffer* indices = nullptr;
};

// The calls run while the table is being filled, and the results are compared afterwards, so one
// wrong answer does not hide the others.
TEST_F(InvalidCall, NullPointersZeroSizesAndRangesOutsideTheResource) {
  // These start as null and are checked at the end, to show that a refused creation writes no
  // object.
  VertexBuffer* vb = nullptr;
  IndexBuffer* ib = nullptr;
  Texture* texture = nullptr;
  Surface* surface = nullptr;
  uint8_t* data = nullptr;
  // The exact byte size of the vertex buffer. Locking size - 3 bytes from offset 4 ends at size +
  // 1, a single byte too far.
  const uint32_t size = 3 * sizeof(ColouredVertex);
  // The right edge is one pixel beyond the target's width.
  const Rect outside{0, 0, kWidth + 1, 1};
  LockedRect locked{};
  // An initialiser list is evaluated from top to bottom, so order counts here: the unlock comes
  // after three refused locks and would succeed if one of them had left the buffer locked.
  struct Case {
    const char* what;
    Result result;
  } cases[] = {
      {"vertex buffer out pointer", device->CreateVertexBuffer(16, 0, 0, D3DPOOL_DEFAULT, nullptr)},
      {"vertex buffer of 0 bytes", device->CreateVertexBuffer(0, 0, 0, D3DPOOL_DEFAULT, &vb)},
      {"index buffer of 0 bytes", device->CreateIndexBuffer(0, 0, D3DFMT_INDEX16, D3DPOOL_DEFAULT, &ib)},
      {"index buffer of a colour format", device->CreateIndexBuffer(8, 0, D3DFMT_R5G6B5, D3DPOOL_DEFAULT, &ib)},
      {"texture of 0 width", device->CreateTexture(0, 4, 1, 0, D3DFMT_A8R8G8B8, D3DPOOL_MANAGED, &texture)},
      {"texture above the caps", device->CreateTexture(512, 4, 1, 0, D3DFMT_A8R8G8B8, D3DPOOL_MANAGED, &texture)},
      {"texture format not offered", device->CreateTexture(4, 4, 1, 0, D3DFMT_DXT5, D3DPOOL_MANAGED, &texture)},
      {"lock out pointer", vertices->Lock(0, 4, nullptr, 0)},
      {"lock past the end", vertices->Lock(4, size - 3, &data, 0)},
      {"lock at the end", vertices->Lock(size, 0, &data, 0)},
      {"unlock without lock", vertices->Unlock()},
      {"back buffer out pointer", device->GetBackBuffer(0, D3DBACKBUFFER_TYPE_MONO, nullptr)},
      {"second back buffer", device->GetBackBuffer(1, D3DBACKBUFFER_TYPE_MONO, &surface)},
      {"clear without flags", device->Clear(0, nullptr, 0, 0, 1.0f, 0)},
      {"clear rectangles missing", device->Clear(2, nullptr, D3DCLEAR_TARGET, 0, 1.0f, 0)},
      {"clear depth above 1", device->Clear(0, nullptr, D3DCLEAR_ZBUFFER, 0, 1.5f, 0)},
      {"draw outside a scene", device->DrawPrimitive(D3DPT_TRIANGLELIST, 0, 1)},
      {"present with a rectangle", device->Present(&outside, nullptr, nullptr, nullptr)},
      {"render state out of range", device->SetRenderState(kRenderStateCount, 0)},
      {"stage out of range", device->SetTextureStageState(kMaxTextureStages, D3DTSS_COLOROP, 0)},
      {"unknown vertex shader", device->SetVertexShader(0x10001 + 200)},
      {"vertex format without position", device->SetVertexShader(D3DFVF_DIFFUSE)},
      {"unknown transform", device->SetTransform(1, nullptr)},
      {"viewport past the target", [&] {
         // The width alone fits the target, but starting at x 16 it ends 16 pixels beyond the
         // right edge. The lambda gives the viewport an address to pass.
         const Viewport v{16, 0, kWidth, kHeight, 0, 1};
         return device->SetViewport(&v);
       }()},
  };
  for (const Case& c : cases) EXPECT_EQ(c.result, D3DERR_INVALIDCALL) << c.what;
  EXPECT_EQ(vb, nullptr);
  EXPECT_EQ(ib, nullptr);
  EXPECT_EQ(texture, nullptr);
  EXPECT_EQ(surface, nullptr);

  Surface* back = nullptr;
  ASSERT_EQ(device->GetBackBuffer(0, D3DBACKBUFFER_TYPE_MONO, &back), D3D_OK);
  // The same rectangle is tried on a surface lock, which needs the back buffer itself and so
  // cannot stand in the table.
  EXPECT_EQ(back->LockRect(&locked, &outside, 0), D3DERR_INVALIDCALL);
  EXPECT_EQ(back->LockRect(nullptr, nullptr, 0), D3DERR_INVALIDCALL);
  // Gives back the reference that GetBackBuffer handed out.
  back->Release();
}

TEST_F(InvalidCall, DrawsNamingVerticesOutsideTheirBuffersAreRefused) {
  ASSERT_EQ(device->BeginScene(), D3D_OK);
  // The valid neighbour of the refusals below: vertices 0 to 2 are exactly the whole buffer.
  EXPECT_EQ(device->DrawPrimitive(D3DPT_TRIANGLELIST, 0, 1), D3D_OK);
  // Starting at vertex 1, the triangle would need vertex 3, one more than there are.
  EXPECT_EQ(device->DrawPrimitive(D3DPT_TRIANGLELIST, 1, 1), D3DERR_INVALIDCALL);
  EXPECT_EQ(device->DrawPrimitive(D3DPT_TRIANGLELIST, 0, 0), D3DERR_INVALIDCALL);
  EXPECT_EQ(device->DrawPrimitive(99, 0, 1), D3DERR_INVALIDCALL);
  // Index positions 0 to 2 name vertices 0 to 2, so this draw is accepted. Starting at position 1
  // brings in index 3, and starting at 2 needs a fifth index.
  EXPECT_EQ(device->DrawIndexedPrimitive(D3DPT_TRIANGLELIST, 0, 3, 0, 1), D3D_OK);
  EXPECT_EQ(device->DrawIndexedPrimitive(D3DPT_TRIANGLELIST, 0, 3, 1, 1), D3DERR_INVALIDCALL);  // index 3
  EXPECT_EQ(device->DrawIndexedPrimitive(D3DPT_TRIANGLELIST, 0, 3, 2, 1), D3DERR_INVALIDCALL);  // past the end
  // The base is added to each index, so index 2 now names vertex 3 and the draw accepted above is
  // refused.
  ASSERT_EQ(device->SetIndices(indices, 1), D3D_OK);
  EXPECT_EQ(device->DrawIndexedPrimitive(D3DPT_TRIANGLELIST, 0, 3, 0, 1), D3DERR_INVALIDCALL);  // base + 2
  // The draw declares three vertices from 0, so index 7 lies outside them. Here the caller's own
  // arrays are checked, not a bound buffer.
  const uint16_t far[3] = {0, 1, 7};
  ColouredVertex three[3] = {};
  EXPECT_EQ(device->DrawIndexedPrimitiveUP(D3DPT_TRIANGLELIST, 0, 3, 1, far, D3DFMT_INDEX16, three,
                                           sizeof(ColouredVertex)),
            D3DERR_INVALIDCALL);
  // Scenes do not nest. The refused call must leave the open scene alone, since the EndScene after
  // it has to succeed once and only once.
  EXPECT_EQ(device->BeginScene(), D3DERR_INVALIDCALL);
  ASSERT_EQ(device->EndScene(), D3D_OK);
  EXPECT_EQ(device->EndScene(), D3DERR_INVALIDCALL);
}

TEST_F(InvalidCall, ShaderTokensMustEndAndCarryTheirVersion) {
  // The two declarations are alike except for their middle token, so the refusal of the second
  // comes from that element.
  const uint32_t declaration[] = {0x20000000u, 0x40000000u | 3u << 16, D3DVSD_END};
  const uint32_t noPosition[] = {0x20000000u, 0x40000000u | 4u << 16 | 5u, D3DVSD_END};
  // The two functions share their end token and differ only in the high half of the first, 0xFFFE
  // for vertex and 0xFFFF for pixel shaders. Each is later passed to the wrong creation call and
  // then to the right one.
  const uint32_t vertexFunction[] = {0xFFFE0101u, 0x0000FFFFu};
  const uint32_t pixelFunction[] = {0xFFFF0101u, 0x0000FFFFu};
  uint32_t handle = 0;
  EXPECT_EQ(device->CreateVertexShader(noPosition, nullptr, &handle, 0), D3DERR_INVALIDCALL);
  EXPECT_EQ(device->CreateVertexShader(declaration, pixelFunction, &handle, 0), D3DERR_INVALIDCALL);
  EXPECT_EQ(device->CreatePixelShader(vertexFunction, &handle), D3DERR_INVALIDCALL);
  EXPECT_EQ(device->CreatePixelShader(nullptr, &handle), D3DERR_INVALIDCALL);
  ASSERT_EQ(device->CreateVertexShader(declaration, vertexFunction, &handle, D3DUSAGE_SOFTWAREPROCESSING), D3D_OK);
  // SetVertexShader takes vertex format codes and shader handles through the same argument, so a
  // handle must lie above 0xFFFF to be told apart.
  EXPECT_GT(handle, 0xFFFFu);
  EXPECT_EQ(device->SetVertexShader(handle), D3D_OK);
  EXPECT_EQ(device->DeleteVertexShader(handle), D3D_OK);
  // The handle is dead after the first delete, and a second one is an error, not a silent success.
  EXPECT_EQ(device->DeleteVertexShader(handle), D3DERR_INVALIDCALL);
  ASSERT_EQ(device->CreatePixelShader(pixelFunction, &handle), D3D_OK);
  EXPECT_EQ(device->SetPixelShader(handle), D3D_OK);
  // The shader is still the current one when it is deleted.
  EXPECT_EQ(device->DeletePixelShader(handle), D3D_OK);
  // Starts as 1, so the 0 expected below must have been written by the call. It shows that
  // deleting the bound pixel shader also unbinds it.
  uint32_t current = 1;
  ASSERT_EQ(device->GetPixelShader(&current), D3D_OK);
  EXPECT_EQ(current, 0u);
}

}  // namespace
}  // namespace d3d8_test
