/*
 * Lays a tint over the main viewport, either a soft-edged vignette or a stretched texture. Render
 * checks the conditions and picks the path from CHRInterface's tint mode; DrawVignette builds its
 * geometry anew on each call from the viewport's size, DrawTexture from the viewport's edges. Both
 * write their vertices into members of HRTint and draw from those, inside pushed render states
 * that they pop again before returning.
 */
#include "cmn/render_qxgl/scene_tint.h"

#include <cmath>
#include <cstring>

#include "cmn/render_qxgl/hockey_scene.h"
#include "cmn/render_qxgl/hr_interface.h"
#include "cmn/render_qxgl/render_scene.h"
#include "lib/cmn/render_qxgl/render.h"
#include "lib/cmn/render_qxgl/viewport.h"

namespace {

constexpr int kStateZWrite = 0;
constexpr int kStateDepthTest = 1;
constexpr int kStateBlend = 2;
constexpr int kStateViewMode = 4;
constexpr int kScreenView = 2;
constexpr uint32_t kWhite = 0xFFFFFFFFu;
constexpr uint32_t kCentreAlpha = 17;
constexpr int kRing = 12;
constexpr float kStep = 3.14159265358979f / 6.0f;  // 30 degrees

// memcpy reads the four bytes without breaking alignment or aliasing rules. On a little-endian
// machine byte 3 becomes the top byte, which DrawVignette takes as alpha.
uint32_t Word(const uint8_t bytes[4]) {
  uint32_t word;
  std::memcpy(&word, bytes, 4);
  return word;
}

}  // namespace

void HRTint::Render() {
  const CHRInterface* hri = CHRInterface::Instance();
  const HockeyRenderScene* scene = HockeyRenderScene::Get();
  const CRenderViewPort* viewport = CRenderViewPort::Current();
  if (!hri || !hri->tintOn || !scene || scene->currentViewport != 0 || !viewport) return;
  // Mode values other than 0 and 1 draw nothing.
  if (hri->tintMode == 0)
    DrawVignette(viewport->width, viewport->height, Word(hri->tintColourA), Word(hri->tintColourB));
  else if (hri->tintMode == 1)
    DrawTexture(*viewport, RENDER_GetWideScreenAmount());
}

void HRTint::DrawVignette(float width, float height, uint32_t colourA, uint32_t colourB) {
  const float cx = width / 2, cy = height / 2;
  // d is half the diagonal. At 640 by 480 it is 400, so the outer radius is 480 and the inner 240;
  // the y factors below flatten these to 360 and 165.
  const float d = std::sqrt(cx * cx + cy * cy);
  const float outer = 1.2f * d, inner = 0.6f * d;
  positions[0] = Vector4{cx, cy, 0, 1};
  // The centre has colour A's red, green and blue, but a fixed alpha of 17 out of 255 replaces its
  // own.
  colours[0] = (colourA & 0x00FFFFFFu) | kCentreAlpha << 24;
  for (int k = 0; k < kRing; ++k) {
    const float c = std::cos(k * kStep), s = std::sin(k * kStep);
    positions[1 + k] = Vector4{cx + inner * c, cy + inner * s * (height - 40) / width, 0, 1};
    colours[1 + k] = colourB;
    positions[13 + k] = Vector4{cx + outer * c, cy + outer * s * height / width, 0, 1};
    colours[13 + k] = colourA;
  }
  // Fan (0, j, j + 1) and ring quads (12 + j, 13 + j, j + 1, j) for j = 1..12,
  // the last of each wrapping round to the first vertex of its rings.
  uint16_t fan[3 * kRing], ring[4 * kRing];
  // For j = 12 this gives the triangle (0, 12, 1) and the quad (24, 13, 1, 12). Without the wrap
  // the quad would ask for vertex 25, past the last one, 24.
  for (int j = 1; j <= kRing; ++j) {
    const bool last = j == kRing;
    const uint16_t next = static_cast<uint16_t>(last ? 1 : j + 1);
    uint16_t* triangle = &fan[3 * (j - 1)];
    triangle[0] = 0;
    triangle[1] = static_cast<uint16_t>(j);
    triangle[2] = next;
    uint16_t* quad4 = &ring[4 * (j - 1)];
    quad4[0] = static_cast<uint16_t>(12 + j);
    quad4[1] = static_cast<uint16_t>(last ? 13 : 13 + j);
    quad4[2] = next;
    quad4[3] = static_cast<uint16_t>(j);
  }
  std::memcpy(fanIndices, fan, sizeof fan);
  std::memcpy(ringIndices, ring, sizeof ring);
  // With depth test and depth writes off, the scene's depth cannot hide the tint and the tint
  // leaves no depth behind.
  CRender::PushGameRenderState(kStateZWrite, 0);
  CRender::PushGameRenderState(kStateDepthTest, 0);
  CRender::PushGameRenderState(kStateViewMode, kScreenView);
  CRender::PushGameRenderState(kStateBlend, 1);
  CRender::DrawIndexedTriangles(kRing, fan, positions, colours, nullptr);
  CRender::DrawIndexedQuads(kRing, ring, positions, colours, nullptr);
  CRender::PopGameRenderState(kStateBlend);
  CRender::PopGameRenderState(kStateViewMode);
  CRender::PopGameRenderState(kStateDepthTest);
  CRender::PopGameRenderState(kStateZWrite);
}

void HRTint::DrawTexture(const CRenderViewPort& viewport, float h) {
  if (!texture) return;
  const float left = viewport.x, top = viewport.y;
  const float right = viewport.x + viewport.width, bottom = viewport.y + viewport.height;
  // h moves the top and bottom edges outward: with h = 20, a viewport from 0 to 480 gets a quad
  // from -20 to 500. The corners run bottom right, bottom left, top left, top right.
  quad[0] = Vector4{right, bottom + h, 0, 1};
  quad[1] = Vector4{left, bottom + h, 0, 1};
  quad[2] = Vector4{left, top - h, 0, 1};
  quad[3] = Vector4{right, top - h, 0, 1};
  CRender::PushGameRenderState(kStateViewMode, kScreenView);
  CRender::PushGameRenderState(kStateZWrite, 0);
  CRender::PushGameRenderState(kStateDepthTest, 0);
  CRender::PushGameRenderState(kStateBlend, 1);
  CRender::DrawTexture(quad, kWhite, texture, nullptr);
  CRender::PopGameRenderState(kStateBlend);
  CRender::PopGameRenderState(kStateDepthTest);
  CRender::PopGameRenderState(kStateViewMode);
  CRender::PopGameRenderState(kStateZWrite);
}
