#pragma once
// Shape files made for the texture tests, and a fixture that opens the
// graphics library's device on the host's OpenGL device (a 64 x 64 window
// context) so that textures are really made, drawn and read back.

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "host/d3d8/adapter_profile.h"
#include "host/d3d8/direct3d.h"
#include "platform/image/shape_file.h"
#include "qxgl/device/device.h"
#include "qxgl/device/device_context.h"
#include "qxgl/back_buffer.h"
#include "qxgl/textures/tar.h"

namespace texture_test {

using namespace D3D8;

// One entry of a shape file to build.
struct EntrySpec {
  std::string name;  // four characters
  uint8_t type;
  int width, height;
  std::vector<uint8_t> pixels;  // every level
  int mips = 0;
  std::vector<uint8_t> palette;  // 256 x blue, green, red, alpha; empty for none
  bool info = true;              // a run-time information attachment of 64 bytes
  uint16_t infoLength = 0;       // its length word (0 means 64)
};

// An entry with an information attachment and no palette.
inline EntrySpec MakeEntry(const char* name, uint8_t type, int width, int height, std::vector<uint8_t> pixels) {
  EntrySpec entry;
  entry.name = name;
  entry.type = type;
  entry.width = width;
  entry.height = height;
  entry.pixels = std::move(pixels);
  return entry;
}

inline void Put32(std::vector<uint8_t>& out, size_t at, uint32_t value) { std::memcpy(&out[at], &value, 4); }
inline void Put16(std::vector<uint8_t>& out, size_t at, uint16_t value) { std::memcpy(&out[at], &value, 2); }
inline size_t Align16(size_t offset) { return (offset + 15) & ~size_t{15}; }

// A shape file of the entries, each block on its 16-byte boundary. Kept in
// 32-bit words, as loaded files lie on a 4-byte boundary.
inline std::vector<uint32_t> BuildShapeFile(const std::vector<EntrySpec>& entries) {
  std::vector<uint8_t> file(Align16(16 + 8 * entries.size()));
  std::memcpy(file.data(), "SHPI", 4);
  Put32(file, 8, static_cast<uint32_t>(entries.size()));
  std::memcpy(&file[12], "G354", 4);
  for (size_t i = 0; i < entries.size(); ++i) {
    const EntrySpec& e = entries[i];
    const size_t at = Align16(file.size());
    std::memcpy(&file[16 + 8 * i], e.name.data(), 4);
    Put32(file, 16 + 8 * i + 4, static_cast<uint32_t>(at));
    std::vector<size_t> blocks{at};
    file.resize(at + 16 + e.pixels.size());
    file[at] = e.type;
    Put16(file, at + 4, static_cast<uint16_t>(e.width));
    Put16(file, at + 6, static_cast<uint16_t>(e.height));
    Put32(file, at + 12, static_cast<uint32_t>(e.mips) << 28);
    std::memcpy(&file[at + 16], e.pixels.data(), e.pixels.size());
    if (!e.palette.empty()) {
      const size_t p = Align16(file.size());
      file.resize(p + 16 + e.palette.size());
      file[p] = 0x2A;
      Put16(file, p + 4, static_cast<uint16_t>(e.palette.size() / 4));
      Put16(file, p + 6, 1);
      std::memcpy(&file[p + 16], e.palette.data(), e.palette.size());
      blocks.push_back(p);
    }
    if (e.info) {
      const size_t p = Align16(file.size());
      file.resize(p + 16 + (e.infoLength ? e.infoLength : 64));
      file[p] = 0x69;
      Put16(file, p + 4, e.infoLength);
      Put16(file, p + 6, 0x10);
      std::memcpy(&file[p + 16], "label", 5);
      blocks.push_back(p);
    }
    for (size_t b = 0; b + 1 < blocks.size(); ++b)
      Put32(file, blocks[b], static_cast<uint32_t>((blocks[b + 1] - blocks[b]) << 8 | file[blocks[b]]));
  }
  Put32(file, 4, static_cast<uint32_t>(file.size()));
  std::vector<uint32_t> words((file.size() + 3) / 4);
  std::memcpy(words.data(), file.data(), file.size());
  return words;
}

inline Shape* Entry(std::vector<uint32_t>& file, int index) {
  return const_cast<Shape*>(FSH_entry(file.data(), index));
}

class TextureDevice : public testing::Test {
 protected:
  static constexpr int kSize = 64;
  void SetUp() override { Open(); }
  void Open() {
    ASSERT_TRUE(device.Init());
    context = OpenLibraryContext(device, kSize);
    ASSERT_NE(context, nullptr);
  }
  void TearDown() override {
    device.Shutdown();
    RemoveAdapterProfile();
  }

  // The back buffer as 0xRRGGBB words, row by row.
  std::vector<uint32_t> ReadBack() {
    std::vector<uint32_t> pixels = ReadLibraryBackBuffer(kSize);
    for (uint32_t& pixel : pixels) pixel &= 0xFFFFFFu;
    return pixels;
  }

  // Draws the TAR's texture over the whole back buffer with point sampling
  // (stage 0 at its default: texture times a white diffuse colour).
  void DrawQuad(QXGL::TAR& tar) {
    struct Vertex {
      float x, y, z, rhw;
      uint32_t colour;
      float u, v;
    };
    const float s = kSize;
    const Vertex quad[4] = {{0, 0, 0.5f, 1, 0xFFFFFFFFu, 0, 0},
                            {s, 0, 0.5f, 1, 0xFFFFFFFFu, 1, 0},
                            {0, s, 0.5f, 1, 0xFFFFFFFFu, 0, 1},
                            {s, s, 0.5f, 1, 0xFFFFFFFFu, 1, 1}};
    Device* d3d = QXGL::GetD3DDevice();
    d3d->Clear(0, nullptr, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER, 0xFF808080u, 1.0f, 0);
    d3d->SetRenderState(D3DRS_CULLMODE, D3DCULL_NONE);
    d3d->SetRenderState(D3DRS_LIGHTING, 0);
    d3d->SetRenderState(D3DRS_ALPHABLENDENABLE, 0);
    d3d->SetRenderState(D3DRS_ALPHATESTENABLE, 0);
    tar.filter = D3DTEXF_POINT;
    tar.mipFilter = 0;
    tar.Apply();
    d3d->BeginScene();
    d3d->SetVertexShader(D3DFVF_XYZRHW | D3DFVF_DIFFUSE | D3DFVF_TEX1);
    d3d->DrawPrimitiveUP(D3DPT_TRIANGLESTRIP, 2, quad, sizeof(Vertex));
    d3d->EndScene();
  }

  // Clears the render target's left half red and its right half green
  // (with depthSurface as its depth buffer when given), then draws the
  // target's texture over the back buffer: the read-back, empty when the
  // target would not take the render.
  std::vector<uint32_t> RenderHalvesAndSample(QXGL::TAR& target, Surface* depthSurface = nullptr) {
    Texture* texture = target.GetTexture();
    if (!texture) return {};
    SurfaceDesc desc{};
    texture->GetLevelDesc(0, &desc);
    Device* d3d = QXGL::GetD3DDevice();
    Surface* back = nullptr;
    Surface* depth = nullptr;
    Surface* level = nullptr;
    d3d->GetRenderTarget(&back);
    d3d->GetDepthStencilSurface(&depth);
    bool taken = texture->GetSurfaceLevel(0, &level) == D3D_OK && d3d->SetRenderTarget(level, depthSurface) == D3D_OK;
    if (taken) {
      const Rect left{0, 0, static_cast<int32_t>(desc.Width / 2), static_cast<int32_t>(desc.Height)};
      d3d->Clear(0, nullptr, D3DCLEAR_TARGET, 0xFF00FF00u, 1.0f, 0);
      d3d->Clear(1, &left, D3DCLEAR_TARGET, 0xFFFF0000u, 1.0f, 0);
      taken = d3d->SetRenderTarget(back, depth) == D3D_OK;
    }
    for (Surface* surface : {level, back, depth})
      if (surface) surface->Release();
    if (!taken) return {};
    DrawQuad(target);
    return ReadBack();
  }

  QXGL::Device device;
  QXGL::DeviceContext* context = nullptr;
};

}  // namespace texture_test
