// Immediate drawing: the facade's draw calls over the library's two
// primitive batches, the registered objects and the colour and vector helpers.
#include <algorithm>
#include <cmath>

#include "lib/cmn/render_qxgl/render.h"
#include "lib/cmn/render_qxgl/render_fast_model.h"
#include "lib/cmn/render_qxgl/textures.h"
#include "platform/math/vecmath.h"
#include "qxgl/batches/primitive_batch.h"
#include "qxgl/math/matrix_helpers.h"

namespace {

constexpr int32_t kLineList = 2;
constexpr int32_t kTriangleList = 4;
constexpr int32_t kTriangleStrip = 5;
constexpr int kCullState = 5;
constexpr int kColourValue = 0;

// Plain pointers that nothing here deletes: an entry has to be replaced or set to null before its
// object goes away.
CRenderObjFastModel* registered[CRender::kRegisteredObjects] = {};

// The untextured batch ready for one primitive of the type; null while
// drawing is not allowed or there is no batch.
QXGL::PrimitiveBatch* Begin(int32_t type, const Matrix4* matrix) {
  QXGL::PrimitiveBatch* batch = CRender::GetPrimitiveBatch();
  QXGL::GeoPrimState* state = CRender::GetImmediateState(type == kTriangleStrip, false);
  // Tested before the batch is touched, so a caller that gets null has no primitive to end.
  if (!CRender::IsDrawingAllowed() || !batch || !state) return nullptr;
  batch->SetState(*state);
  batch->SetWorldMatrix(matrix ? *matrix : g_IdentityMatrix4);
  batch->SetPrimitiveType(type);
  return batch;
}

// The textured counterpart of Begin, always for a strip. The tar may be null, as DrawTexturedQuad
// passes it when it has no texture.
QXGL::TexturedBatch* BeginTextured(QXGL::TAR* tar, const Matrix4* matrix) {
  QXGL::TexturedBatch* batch = CRender::GetTexturedBatch();
  QXGL::GeoPrimState* state = CRender::GetImmediateState(true, true);
  if (!CRender::IsDrawingAllowed() || !batch || !state) return nullptr;
  batch->SetState(*state);
  batch->SetWorldMatrix(matrix ? *matrix : g_IdentityMatrix4);
  batch->SetPrimitiveType(kTriangleStrip);
  batch->SetTAR(tar);
  return batch;
}

// Each draw is flushed as soon as it ends, so none of its vertices wait in the batch while the
// next Begin sets another state and matrix.
template <class Batch>
void End(Batch* batch) {
  batch->EndPrimitive();
  batch->Flush();
}

Vector3 Coordinate(float u, float v) { return {u, v, 1.0f}; }

// Four corners with their coordinates in strip order 0, 1, 3, 2.
void TexturedStrip(QXGL::TexturedBatch* batch, const Vector4 corners[4], const uint32_t colours[4],
                   const Vector4 uv[4]) {
  // Corners come round the quad, but a strip joins each vertex to the two before it. Order 0, 1,
  // 3, 2 makes triangles 0-1-3 and 1-3-2, which fill the quad; 0, 1, 2, 3 would make two that
  // overlap and leave a gap. Only x and y of each uv are read.
  for (int corner : {0, 1, 3, 2}) batch->AddVertex(corners[corner], colours[corner], Coordinate(uv[corner].x, uv[corner].y));
  End(batch);
}

// The texture's UV rectangle as the coordinates of corners 0 to 3 (round the quad).
void UVCorners(CTexture* texture, Vector4 uv[4]) {
  // The starting values span the whole texture; width and height are taken only because the call
  // returns them.
  float u0 = 0, v0 = 0, u1 = 1, v1 = 1, width = 0, height = 0;
  texture->GetUVRect(&u0, &v0, &u1, &v1, &width, &height);
  uv[0] = {u0, v0, 0, 0};
  uv[1] = {u1, v0, 0, 0};
  uv[2] = {u1, v1, 0, 0};
  uv[3] = {u0, v1, 0, 0};
}

// The shift binds tighter than the mask: Channel(0x80FF4020, 8) is 0x40.
uint32_t Channel(uint32_t colour, int shift) { return colour >> shift & 0xFF; }

}  // namespace

void CRender::DrawLine(const Vector4& p0, const Vector4& p1, uint32_t colour0, uint32_t colour1,
                       const Matrix4* matrix) {
  QXGL::PrimitiveBatch* batch = Begin(kLineList, matrix);
  if (!batch) return;
  batch->AddVertex(p0, colour0);
  batch->AddVertex(p1, colour1);
  End(batch);
}

void CRender::DrawIndexedTriangles(int n, const uint16_t* indices, const Vector4* positions, const uint32_t* colours,
                                   const Matrix4* matrix) {
  // The arguments are tested before Begin runs, so an empty or null call leaves the batch's state
  // alone.
  QXGL::PrimitiveBatch* batch = n > 0 && indices && positions && colours ? Begin(kTriangleList, matrix) : nullptr;
  if (!batch) return;
  // n counts triangles, not indices. One index reads both arrays, so each must lie within
  // positions and colours alike.
  for (int i = 0; i < 3 * n; ++i) batch->AddVertex(positions[indices[i]], colours[indices[i]]);
  End(batch);
}

void CRender::DrawIndexedQuads(int n, const uint16_t* quads, const Vector4* positions, const uint32_t* colours,
                               const Matrix4* matrix) {
  QXGL::PrimitiveBatch* batch = n > 0 && quads && positions && colours ? Begin(kTriangleList, matrix) : nullptr;
  if (!batch) return;
  for (int q = 0; q < n; ++q) {
    const uint16_t* quad = quads + 4 * q;
    // Each quad becomes two triangles sharing the diagonal from its first to its third corner:
    // indices 4, 5, 6, 7 are drawn as 4, 5, 6 and 4, 6, 7.
    for (int corner : {0, 1, 2, 0, 2, 3}) batch->AddVertex(positions[quad[corner]], colours[quad[corner]]);
  }
  End(batch);
}

void CRender::DrawFilledRect(float x, float y, float width, float height, float z, uint32_t colour,
                             const Matrix4* matrix) {
  QXGL::PrimitiveBatch* batch = Begin(kTriangleStrip, matrix);
  if (!batch) return;
  // These corners are written directly in strip order, row by row, so they need no swap as in
  // DrawQuad.
  batch->AddVertex({x, y, z, 1.0f}, colour);
  batch->AddVertex({x + width, y, z, 1.0f}, colour);
  batch->AddVertex({x, y + height, z, 1.0f}, colour);
  batch->AddVertex({x + width, y + height, z, 1.0f}, colour);
  End(batch);
}

void CRender::DrawQuad(const Vector4 corners[4], const uint32_t colours[4], const Matrix4* matrix) {
  QXGL::PrimitiveBatch* batch = Begin(kTriangleStrip, matrix);
  if (!batch) return;
  // The caller's corners go round the quad; swapping the last two gives the strip order.
  for (int corner : {0, 1, 3, 2}) batch->AddVertex(corners[corner], colours[corner]);
  End(batch);
}

void CRender::DrawTexture(const Vector4 corners[4], uint32_t colour, CTexture* texture, const Matrix4* matrix) {
  // Without a texture there is no UV rectangle to ask for, so nothing is drawn, whereas
  // DrawTexturedQuad goes on with a null TAR.
  if (!texture) return;
  QXGL::TexturedBatch* batch = BeginTextured(texture->GetTAR(), matrix);
  if (!batch) return;
  Vector4 uv[4];
  UVCorners(texture, uv);
  // Corner 2 takes (u1, v1) and corner 3 (u0, v1): drawn 0, 1, 3, 2.
  const uint32_t colours[4] = {colour, colour, colour, colour};
  TexturedStrip(batch, corners, colours, uv);
}

void CRender::DrawTexturedQuad(const Vector4 corners[4], const uint32_t colours[4], const Vector4 uv[4],
                               CTexture* texture, const Matrix4* matrix) {
  QXGL::TexturedBatch* batch = BeginTextured(texture ? texture->GetTAR() : nullptr, matrix);
  if (batch) TexturedStrip(batch, corners, colours, uv);
}

// With a bare TAR there is no CTexture to supply a UV rectangle, so the caller gives the
// coordinates itself.
void CRender::DrawTAR(const Vector4 corners[4], const Vector4 uv[4], QXGL::TAR* tar, uint32_t colour) {
  QXGL::TexturedBatch* batch = BeginTextured(tar, nullptr);
  const uint32_t colours[4] = {colour, colour, colour, colour};
  if (batch) TexturedStrip(batch, corners, colours, uv);
}

// x2 and y2 are the opposite corner, not a size.
void CRender::DrawTextureRect(float x, float y, float z, float x2, float y2, CTexture* texture, uint32_t colour) {
  if (!texture) return;
  QXGL::TexturedBatch* batch = BeginTextured(texture->GetTAR(), nullptr);
  if (!batch) return;
  Vector4 uv[4];
  UVCorners(texture, uv);
  const Vector4 corners[4] = {{x, y, z, 1.0f}, {x2, y, z, 1.0f}, {x2, y2, z, 1.0f}, {x, y2, z, 1.0f}};
  const uint32_t colours[4] = {colour, colour, colour, colour};
  TexturedStrip(batch, corners, colours, uv);
}

void CRender::DrawTextureScaled(const Vector4& position, float scaleX, float scaleY, CTexture* texture,
                                uint32_t colour) {
  if (!texture) return;
  // The position is the first corner and the scaled size is added to it: at x 100, a width of 64
  // with scaleX 0.5 ends at 132. position.w is not used.
  DrawTextureRect(position.x, position.y, position.z, position.x + static_cast<float>(texture->GetWidth()) * scaleX,
                  position.y + static_cast<float>(texture->GetHeight()) * scaleY, texture, colour);
}

void CRender::SetRegisteredObject(int index, CRenderObjFastModel* object) {
  // An index out of range is ignored; a null object empties the entry.
  if (index >= 0 && index < kRegisteredObjects) registered[index] = object;
}

CRenderObjFastModel* CRender::GetRegisteredObject(int index) {
  return index >= 0 && index < kRegisteredObjects ? registered[index] : nullptr;
}

void CRender::DrawRegisteredObject(int index, const Vector4& position, float scale, uint32_t colour,
                                   const Matrix4* matrix) {
  CRenderObjFastModel* object = GetRegisteredObject(index);
  if (!object) return;
  Matrix4 placed;
  if (matrix) {
    // The translation is applied before the scale so that the scale acts on the object alone and
    // leaves the position as given. The branch below gets the same placement by writing the cells
    // of an identity matrix.
    QXGL::CopyMatrix(placed, *matrix);
    QXGL::PreTranslate(placed, position.x, position.y, position.z);
    QXGL::PreScale(placed, scale, scale, scale, 1.0f);
  } else {
    placed = g_IdentityMatrix4;
    placed(0, 0) = placed(1, 1) = placed(2, 2) = scale;
    placed(3, 0) = position.x;
    placed(3, 1) = position.y;
    placed(3, 2) = position.z;
  }
  object->matrix = placed;
  // The cull state and colour are pushed for this one Render and popped in reverse order; a return
  // between them would leave both in force for later draws.
  PushGameRenderState(kCullState, 0);
  PushStateValue(kColourValue, colour);
  object->Render();
  PopStateValue(kColourValue);
  PopGameRenderState(kCullState);
}

// Scales all four bytes, the top one included, and drops the fraction: 0xFF at f 0.5 is 127.5 and
// becomes 0x7F.
void CRender::ScaleColourBytes(uint32_t& colour, float f) {
  uint32_t result = 0;
  for (int shift = 0; shift < 32; shift += 8) {
    const float scaled = static_cast<float>(Channel(colour, shift)) * f;
    // The clamp has to come before the cast, since converting a negative or too large float to an
    // unsigned integer is undefined.
    result |= static_cast<uint32_t>(std::clamp(scaled, 0.0f, 255.0f)) << shift;
  }
  colour = result;
}

// Adding 255 before the shift makes 255 a true one: 255 * 255 + 255 is 65280, and shifted by 8
// that is 255 again, where the bare product would give 254. Zero still gives zero.
void CRender::ModulateColour(uint32_t& colour, uint32_t other) {
  uint32_t result = 0;
  for (int shift = 0; shift < 32; shift += 8)
    result |= ((Channel(colour, shift) * Channel(other, shift) + 255) >> 8) << shift;
  colour = result;
}

void CRender::ScaleColour(float rgb[3], float f) {
  // Up to 1 the factor darkens; above 1 it moves each channel towards 1 by the excess: 0.4 at f
  // 1.5 becomes 0.4 + 0.5 * 0.6 = 0.7, and f 2 reaches 1. The result is not clamped.
  for (int c = 0; c < 3; ++c) rgb[c] = f <= 1.0f ? rgb[c] * f : rgb[c] + (f - 1.0f) * (1.0f - rgb[c]);
}

// The rule of ScaleColour on packed bytes, with the top byte kept as it is. A channel of 100 at f
// 1.5 becomes 100 + 0.5 * 155 = 177.5, stored as 177; past f 2 the clamp holds it at 255.
void CRender::ScaleColourRGB(uint32_t& colour, float f) {
  uint32_t result = colour & 0xFF000000u;
  for (int shift = 0; shift < 24; shift += 8) {
    const auto channel = static_cast<float>(Channel(colour, shift));
    const float scaled = f <= 1.0f ? channel * f : channel + (f - 1.0f) * (255.0f - channel);
    result |= static_cast<uint32_t>(std::clamp(scaled, 0.0f, 255.0f)) << shift;
  }
  colour = result;
}

// w is averaged and not summed, so adding two vectors whose w is 1 gives w 1 again.
void CRender::AddVectors(Vector4& out, const Vector4& a, const Vector4& b) {
  out = {a.x + b.x, a.y + b.y, a.z + b.z, (a.w + b.w) / 2};
}

// The result is signed, and it is a true distance only when the plane's normal has unit length.
// point.w is ignored: plane (0, 1, 0, -5) and a point with y 8 give 3.
float CRender::PlaneDistance(const Vector4& plane, const Vector4& point) {
  return plane.x * point.x + plane.y * point.y + plane.z * point.z + plane.w;
}
