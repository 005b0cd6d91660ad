/*
 * Draws front-end objects as quads in one screen pass, placing and tinting them through transform
 * slots that groups fill beforehand. SetMode has to run first, since it makes the viewport and
 * allocates the caches; DrawBegin then opens the pass, DrawObjects feeds it and DrawEnd sends the
 * last quads and ages the caches. Each textured image or string keeps its finished quads in a
 * cache, so an unchanged object is replayed without new layout work. Quads pass through a batch
 * that gathers them until the texture or matrix changes, or it fills up.
 */
#include "cmn/feng_support/feng_renderer.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "cmn/feng_support/ingame_menus.h"
#include "cmn/render_qxgl/render_allocator.h"
#include "lib/cmn/feng/fe_object.h"
#include "lib/cmn/render_qxgl/render.h"
#include "lib/cmn/render_qxgl/render_font.h"
#include "lib/cmn/render_qxgl/textures.h"
#include "lib/cmn/render_qxgl/viewport.h"
#include "platform/image/font.h"
#include "platform/image/shape.h"
#include "platform/memory/ptr32.h"
#include "platform/runtime/print.h"
#include "qxgl/batches/primitive_batch.h"

namespace {

constexpr int32_t kTriangleList = 4;
constexpr float kLayoutWidth = 640.0f;
constexpr float kLayoutHeight = 480.0f;
constexpr float kLayoutDepth = -10200.0f;
constexpr float kNear = 25.0f;
constexpr float kFar = 24000.0f;
constexpr int kStateZWrite = 0, kStateDepthTest = 1, kStateBlend = 2, kStateViewMode = 4;
constexpr int kScreenViewNearFar = 5;
// Change bits of an object: colour changed, other changes, rebuild mark.
constexpr uint32_t kColourChanged = 1u << 23;
constexpr uint32_t kOtherChanges = (1u << 22) | (1u << 24);
constexpr uint32_t kRebuild = 1u << 25;
constexpr uint32_t kHidden = 1u << 4;
// Words of the image properties in the property block.
constexpr uint32_t kUpperLeft = 17, kLowerRight = 19, kCornerColours = 21;
constexpr int kGlyphPictureFormat = 4444;
constexpr int kInfoBytes = 64;
constexpr uint16_t kNewLine = 10, kCarriageReturn = 13, kCaret = 94, kNoBreakSpace = 160, kSpace = 32;

CFEngRenderer* g_renderer = nullptr;

// The square is centred on the origin, so an image's position is its middle. The corner order
// (upper left, upper right, lower right, lower left) has to match that of the texture coordinates
// and colours passed with it.
const Vector4 kUnitQuad[4] = {{-0.5f, -0.5f, 0, 1}, {0.5f, -0.5f, 0, 1}, {0.5f, 0.5f, 0, 1}, {-0.5f, 0.5f, 0, 1}};

// The handle is taken as a T without any check, so the caller has to choose T by the object's
// kind.
template <class T>
T* resourceOf(const FEObject& object) {
  Ptr32<T> pointer{object.handleA};
  return pointer.get();
}

// A caret in the text breaks the line just as a line feed does.
bool isBreak(uint16_t c) { return c == kNewLine || c == kCaret; }

int lineHeight(const Font* font) { return font->spacing1 + font->spacing2; }

const uint8_t* glyphOf(const Font* font, int code) {
  // The font's glyphTable is a byte offset from the start of the font, not a pointer.
  const auto* table = reinterpret_cast<const uint8_t*>(font) + font->glyphTable;
  return FONT_findglyph(code, table, font->glyphCount, FONT_recordsize(font));
}

// 300 gives 512, 256 stays 256, and values of 1 or less give 1.
int nextPowerOfTwo(int value) {
  int p = 1;
  while (p < value) p <<= 1;
  return p;
}

// Each channel (o x parent + 255) >> 8 with a computed parent slot, else o's.
void combineColour(const FEColor& own, const CFEngRenderer::Slot* parent, int32_t out[4]) {
  const int32_t channels[4] = {own.r, own.g, own.b, own.a};
  // Adding 255 before the shift keeps full strength exact: 255 by 255 gives 65280 >> 8 = 255. A
  // channel of 128 under a parent of 128 gives 16639 >> 8 = 64.
  for (int i = 0; i < 4; ++i) out[i] = parent ? (channels[i] * parent->colour[i] + 255) >> 8 : channels[i];
}

// The channels are held as red, green, blue, alpha while FEColor begins with blue, so the first
// and third change places.
uint32_t packChannels(const int32_t c[4]) { return FEColor_Pack({c[2], c[1], c[0], c[3]}); }

Vector4 transformed(const Vector4& point, const Matrix4& matrix) {
  Vector4 out{};
  point.TransformBy(out, matrix);
  return out;
}

}  // namespace

void CFEngQuadBatch::SetTexture(CTexture* next) {
  if (!next) {
    // The flush comes before textured is cleared, since Flush draws nothing once it is false and
    // the waiting quads would be lost.
    Flush();
    textured = false;
    return;
  }
  textured = true;
  if (next == texture) return;
  // Waiting quads belong to the old texture and have to be drawn before it is replaced.
  Flush();
  texture = next;
}

// Something was drawn outside the batch, so the last texture is forgotten and the next batch
// counts as a change even when it uses the same texture.
void CFEngQuadBatch::NoteUntexturedDraw() {
  if (lastDrawn) ++textureChanges;
  lastDrawn = nullptr;
}

void CFEngQuadBatch::SetMatrix(const Matrix4& next) {
  if (std::equal(next.m, next.m + 16, matrix.m)) return;
  // Waiting quads were added under the old matrix, which Flush hands over as the world matrix, so
  // they go out first.
  Flush();
  matrix = next;
  matrixChanged = true;
}

void CFEngQuadBatch::AddQuad(const Vector4 positions[4], const float uv[4][2], const uint32_t colours[4]) {
  // Room is made before the first corner is stored, so the four corners of a quad stay together;
  // Flush reads the vertices in fours.
  if (count + 4 >= kVertices) Flush();
  for (int i = 0; i < 4; ++i)
    vertices[count++] = {positions[i].x, positions[i].y, positions[i].z, uv[i][0], uv[i][1], colours[i]};
  mode = 0;
}

void CFEngQuadBatch::Flush() {
  QXGL::TexturedBatch* library = CRender::GetTexturedBatch();
  QXGL::GeoPrimState* state = CRender::GetImmediateState(false, true);
  if (mode == 0 && textured && count > 0 && library && state && CRender::IsDrawingAllowed()) {
    library->SetState(*state);
    library->SetTAR(texture ? texture->GetTAR() : nullptr);
    library->SetWorldMatrix(matrix);
    library->SetPrimitiveType(kTriangleList);
    for (int q = 0; q + 3 < count; q += 4)
      for (int corner : {0, 1, 2, 0, 2, 3}) {
        const Vertex& v = vertices[q + corner];
        library->AddVertex({v.x, v.y, v.z, 1.0f}, v.colour, {v.u, v.v, 1.0f});
      }
    library->EndPrimitive();
    library->Flush();
    if (texture != lastDrawn) ++textureChanges;
    lastDrawn = texture;
    matrixChanged = false;
    ++draws;
  }
  // Emptied even when nothing could be drawn: quads added while drawing is not allowed are dropped
  // and not kept for later.
  count = 0;
}

void CFEngQuadCache::Allocate() {
  if (Allocated()) return;
  quads.assign(static_cast<size_t>(quadCapacity), Quad{});
  entries.assign(static_cast<size_t>(entryCapacity), Entry{});
  freeQuads.clear();
  freeEntries.clear();
  // Stacks: index 0 is taken first.
  for (int i = quadCapacity - 1; i >= 0; --i) freeQuads.push_back(i);
  for (int i = entryCapacity - 1; i >= 0; --i) freeEntries.push_back(i);
}

CFEngQuadCache::Entry* CFEngQuadCache::Find(const FEObject* object) {
  for (int32_t i = inUseHead; i >= 0; i = entries[static_cast<size_t>(i)].next)
    if (entries[static_cast<size_t>(i)].object == object) return &entries[static_cast<size_t>(i)];
  return nullptr;
}

void CFEngQuadCache::FreeQuads(Entry* entry) {
  // Putting an index on the free stack leaves the quad's next link as it was, so the walk can go
  // on through quads just released.
  for (int32_t q = entry->head; q >= 0; q = quads[static_cast<size_t>(q)].next) {
    freeQuads.push_back(q);
    --quadsInUse;
  }
  entry->head = entry->tail = -1;
  entry->count = 0;
}

void CFEngQuadCache::FreeEntry(int index) {
  Entry& entry = entries[static_cast<size_t>(index)];
  FreeQuads(&entry);
  if (entry.previous >= 0) entries[static_cast<size_t>(entry.previous)].next = entry.next;
  else inUseHead = entry.next;
  if (entry.next >= 0) entries[static_cast<size_t>(entry.next)].previous = entry.previous;
  entry.object = nullptr;
  freeEntries.push_back(index);
  --entriesInUse;
}

// Finds or makes the object's entry, emptied and ready for n quads. Null means there is no room,
// and the caller then draws straight into the batch. The vectors keep their size after Allocate,
// so the pointers handed out stay valid.
CFEngQuadCache::Entry* CFEngQuadCache::Acquire(const FEObject* object, int n) {
  if (!Allocated()) return nullptr;
  if (Entry* entry = Find(object)) {
    FreeQuads(entry);
    Use(entry);
    // The comparison is strict, so one quad always stays spare: with a capacity of 100 and 98 in
    // use, one more fits but two do not. An entry that cannot be refilled is freed, so that no
    // empty one is replayed.
    if (quadsInUse + n < quadCapacity) return entry;
    FreeEntry(static_cast<int>(entry - entries.data()));
    return nullptr;
  }
  if (entriesInUse + 1 >= entryCapacity || quadsInUse + n >= quadCapacity || freeEntries.empty()) return nullptr;
  const int32_t index = freeEntries.back();
  freeEntries.pop_back();
  ++entriesInUse;
  Entry& entry = entries[static_cast<size_t>(index)];
  entry = {inUseHead, -1, object, nullptr, 0, -1, -1, pass};
  if (inUseHead >= 0) entries[static_cast<size_t>(inUseHead)].previous = index;
  inUseHead = index;
  return &entry;
}

CFEngQuadCache::Quad* CFEngQuadCache::AddQuad(Entry* entry) {
  if (freeQuads.empty()) return nullptr;
  const int32_t index = freeQuads.back();
  freeQuads.pop_back();
  ++quadsInUse;
  Quad& quad = quads[static_cast<size_t>(index)];
  quad.next = -1;
  // Linked at the tail, so Replay returns the quads in the order they were built.
  if (entry->tail >= 0) quads[static_cast<size_t>(entry->tail)].next = index;
  else entry->head = index;
  entry->tail = index;
  ++entry->count;
  return &quad;
}

void CFEngQuadCache::Replay(const Entry* entry, CFEngQuadBatch& batch) const {
  for (int32_t q = entry->head; q >= 0; q = quads[static_cast<size_t>(q)].next) {
    const Quad& quad = quads[static_cast<size_t>(q)];
    batch.AddQuad(quad.corners, quad.uv, quad.colours);
  }
}

std::vector<CFEngQuadCache::Quad> CFEngQuadCache::QuadsOf(const Entry* entry) const {
  std::vector<Quad> out;
  for (int32_t q = entry ? entry->head : -1; q >= 0; q = quads[static_cast<size_t>(q)].next)
    out.push_back(quads[static_cast<size_t>(q)]);
  return out;
}

void CFEngQuadCache::Recolour(const Entry* entry, const uint32_t colours[4]) {
  for (int32_t q = entry->head; q >= 0; q = quads[static_cast<size_t>(q)].next)
    std::copy(colours, colours + 4, quads[static_cast<size_t>(q)].colours);
}

// Looking at the first quad is enough, because all quads of an entry are built and recoloured with
// the same four colours. An entry without quads counts as matching.
bool CFEngQuadCache::HasColours(const Entry* entry, const uint32_t colours[4]) const {
  return entry->head < 0 || std::equal(colours, colours + 4, quads[static_cast<size_t>(entry->head)].colours);
}

void CFEngQuadCache::EndPass() {
  for (int32_t i = inUseHead; i >= 0;) {
    const int32_t next = entries[static_cast<size_t>(i)].next;
    // A mark other than the current pass means the object was not drawn in it, so hidden or
    // vanished objects give back their quads here.
    if (entries[static_cast<size_t>(i)].pass != pass) FreeEntry(i);
    i = next;
  }
  ++pass;
}

// Entries are found by object address. Without this, a new object placed at a freed address could
// pick up the old one's quads.
void CFEngQuadCache::Drop(const FEObject* object) {
  if (Entry* entry = Allocated() ? Find(object) : nullptr) FreeEntry(static_cast<int>(entry - entries.data()));
}

CFEngRenderer::CFEngRenderer() {
  // Flags of 0 mark a slot as not computed yet, and objects that name such a slot are treated as
  // having no parent.
  for (Slot& slot : slots) slot = {g_IdentityMatrix4, {255, 255, 255, 255}, 0};
}

CFEngRenderer::~CFEngRenderer() {
  for (const FontTextureEntry& entry : fontTextures) RENDER_Delete(entry.texture);
  RENDER_Delete(viewport);
  RENDER_Delete(camera);
}

CFEngRenderer* CFEngRenderer::Create() {
  if (!g_renderer) g_renderer = new CFEngRenderer;
  return g_renderer;
}

CFEngRenderer* CFEngRenderer::Instance() { return g_renderer; }

void CFEngRenderer::Destroy() {
  delete g_renderer;
  g_renderer = nullptr;
}

void CFEngRenderer::SetMode(int value) {
  mode = value;
  // The camera is made first because the viewport takes it. Both are made once, with the screen
  // size of that moment; later calls change only the mode.
  if (!camera) camera = RENDER_New<CRenderCamera>("CRenderCamera");
  if (!viewport)
    viewport = RENDER_New<CRenderViewPort>("CRenderViewPort", 0.0f, 0.0f, CRender::GetScreenWidth(),
                                           CRender::GetScreenHeight(), kNear, kFar, camera, nullptr, 0.0f, 0.0f, 0.0f);
  glyphCache.Allocate();
  imageCache.Allocate();
}

void CFEngRenderer::DrawBegin() {
  // A pass cannot be opened twice, nor before SetMode has made the viewport. DrawObjects draws
  // nothing unless this opened a pass.
  if (!enabled || passOpen || !viewport) return;
  if (skipPass) {
    skipPass = false;
    return;
  }
  viewport->Begin();
  // With depth testing and depth writing off, the drawing order alone decides what lies on top.
  // DrawEnd pops these four states in reverse order.
  GMPushRenderState(kStateViewMode, kScreenViewNearFar);
  GMPushRenderState(kStateDepthTest, 0);
  GMPushRenderState(kStateZWrite, 0);
  GMPushRenderState(kStateBlend, 1);
  passOpen = true;
}

void CFEngRenderer::DrawEnd() {
  if (!passOpen) return;
  if (skipPass) {
    skipPass = false;
    return;
  }
  // The last quads still wait in the batch and need the pass's render states and viewport, so they
  // are sent before either is taken down.
  batch.Flush();
  glyphCache.EndPass();
  imageCache.EndPass();
  GMPopRenderState(kStateBlend);
  GMPopRenderState(kStateZWrite);
  GMPopRenderState(kStateDepthTest);
  GMPopRenderState(kStateViewMode);
  viewport->End();
  passOpen = false;
}

Matrix4 CFEngRenderer::ObjectMatrix(const FEObject& object) {
  const float* pivot = object.Floats(FEPROPERTY_OFFSETS[FEPROPERTY_PIVOT]);
  const float* position = object.Floats(FEPROPERTY_OFFSETS[FEPROPERTY_POSITION]);
  const float* q = object.Floats(FEPROPERTY_OFFSETS[FEPROPERTY_ROTATION]);
  const float* size = object.Floats(FEPROPERTY_OFFSETS[FEPROPERTY_SIZE]);
  Matrix4 m = g_IdentityMatrix4;
  // A w of exactly 1 means no rotation. This test and the two below it spare plain objects the
  // matrix products.
  if (q[3] != 1.0f) {
    EulerAngles angles{};
    // The engine's z axis runs against the renderer's. Mirroring z turns a rotation's x and y
    // parts round and keeps z and w, and the position's z is subtracted further down for the same
    // reason.
    angles.FromQuaternion({-q[0], -q[1], q[2], q[3]}, 0);
    angles.ToMatrix(m);
  }
  if (pivot[0] != 0.0f || pivot[1] != 0.0f || pivot[2] != 0.0f) {
    Matrix4 moved = g_IdentityMatrix4;
    moved(3, 0) = -pivot[0];
    moved(3, 1) = -pivot[1];
    moved(3, 2) = -pivot[2];
    moved.Multiply(m, m);
  }
  if (size[0] != 1.0f || size[1] != 1.0f || size[2] != 1.0f) {
    Matrix4 scale = g_IdentityMatrix4;
    // For images the size is the width and height, since the shape drawn is a unit square: 200 by
    // 50 stretches it to -100..100 by -25..25.
    scale(0, 0) = size[0];
    scale(1, 1) = size[1];
    scale(2, 2) = size[2];
    scale.Multiply(m, m);
  }
  m(3, 0) += position[0] - pivot[0];
  m(3, 1) += position[1] - pivot[1];
  m(3, 2) += pivot[2] - position[2];
  m(3, 3) = 1.0f;
  return m;
}

// Computes a group's slot from its own values and its parent's slot. Parents have to be updated
// before their children: a parent slot not computed yet is ignored, as is an object that names its
// own slot as parent.
void CFEngRenderer::UpdateTransform(uint16_t index, FEObject* object) {
  if (index >= FENG_TRANSFORM_SLOTS || !object || !object->props) return;
  Slot& slot = slots[index];
  const Slot* parent = object->transformId && object->transformId < FENG_TRANSFORM_SLOTS &&
                               slots[object->transformId].flags != 0 && object->transformId != index
                           ? &slots[object->transformId]
                           : nullptr;
  combineColour(object->Color(), parent, slot.colour);
  Matrix4 m = ObjectMatrix(*object);
  // Flags of 1 mean the parent's diagonal is all ones, so it is taken as a plain shift and adding
  // its offset replaces the full product.
  if (parent && parent->flags == 1) {
    for (int c = 0; c < 3; ++c) m(3, c) += parent->matrix(3, c);
  } else if (parent) {
    m.Multiply(m, parent->matrix);
  }
  slot.matrix = m;
  slot.flags = 0;
  // Any diagonal value sets at least one bit, so a computed slot never has flags of 0. A diagonal
  // of 1, 1, 1 gives 1; 0.5, 1, 1 gives 3; all zeros give 2.
  for (int d = 0; d < 3; ++d) {
    if (m(d, d) != 1.0f) slot.flags |= 2;
    if (m(d, d) != 0.0f) slot.flags |= 1;
  }
}

Matrix4 CFEngRenderer::ObjectScreenMatrix(const FEObject& object) const {
  Matrix4 m = ObjectMatrix(object);
  if (object.transformId && object.transformId < FENG_TRANSFORM_SLOTS) {
    const Slot& parent = slots[object.transformId];
    if (parent.flags == 1) {
      for (int c = 0; c < 3; ++c) m(3, c) += parent.matrix(3, c);
    } else if (parent.flags != 0) {
      m.Multiply(m, parent.matrix);
    }
  }
  Matrix4 layout = g_IdentityMatrix4;
  const float width = CRender::GetScreenWidth(), height = CRender::GetScreenHeight();
  // Layout units have their origin at the screen's centre. On a 1280 by 960 screen with scale 1
  // the factor is 2, so x = -320 lands at -640 + 640 = 0 and x = 320 at 1280.
  layout(0, 0) = width * layoutScale[0] / kLayoutWidth;
  layout(1, 1) = height * layoutScale[1] / kLayoutHeight;
  layout(3, 0) = width / 2.0f;
  layout(3, 1) = height / 2.0f;
  layout(3, 2) = kLayoutDepth;
  m.Multiply(m, layout);
  return m;
}

bool CFEngRenderer::ObjectBounds(const FEObject& object, Rect* rect) const {
  switch (object.kind) {
    case FE_IMAGE:
    case FE_MOVIE:
    case FE_CBV_IMAGE:
    case FE_ANIM_IMAGE:
    case FE_SIMPLE_IMAGE: break;
    // Kinds not listed, strings among them, have no bounds, so HitTest is false for them
    // everywhere.
    default: return false;
  }
  if (!rect || !object.props) return false;
  const Matrix4 m = ObjectScreenMatrix(object);
  *rect = {INFINITY, INFINITY, -INFINITY, -INFINITY};
  // The rectangle starts inside out, so the first corner sets all four sides. The result is an
  // upright box, which for a rotated image is larger than the image itself.
  for (const Vector4& corner : kUnitQuad) {
    const Vector4 p = transformed(corner, m);
    rect->left = std::min(rect->left, p.x);
    rect->top = std::min(rect->top, p.y);
    rect->right = std::max(rect->right, p.x);
    rect->bottom = std::max(rect->bottom, p.y);
  }
  return true;
}

// The point is in screen units, as the bounds are, and the edges count as inside.
bool CFEngRenderer::HitTest(float x, float y, const FEObject& object) const {
  Rect rect{};
  return ObjectBounds(object, &rect) && x >= rect.left && x <= rect.right && y >= rect.top && y <= rect.bottom;
}

void CFEngRenderer::DropObject(const FEObject* object) {
  // The choice has to match the drawing side: coloured images store their quads in imageCache,
  // while plain images and strings share glyphCache.
  if (object && object->kind == FE_CBV_IMAGE) imageCache.Drop(object);
  else glyphCache.Drop(object);
}

uint32_t CFEngRenderer::ObjectColour(const FEObject& object, const FEColor& colour) const {
  const Slot* parent = object.transformId && object.transformId < FENG_TRANSFORM_SLOTS &&
                               slots[object.transformId].flags != 0
                           ? &slots[object.transformId]
                           : nullptr;
  int32_t channels[4];
  combineColour(colour, parent, channels);
  return packChannels(channels);
}

void CFEngRenderer::DrawObjects(const FEDrawEntry* list, uint32_t count) {
  if (!passOpen || !list) return;
  // The list is drawn from its last entry to its first, which puts entry 0 on top.
  for (uint32_t i = count; i-- > 0;) {
    FEObject* object = list[i].object;
    if (!object || !object->props || (object->flags & kHidden)) continue;
    switch (object->kind) {
      case FE_IMAGE: {
        const float* ul = object->Floats(kUpperLeft);
        const float* lr = object->Floats(kLowerRight);
        DrawImage(*object, ul[0], ul[1], lr[0], lr[1]);
        break;
      }
      case FE_SIMPLE_IMAGE: DrawImage(*object, 0.0f, 0.0f, 1.0f, 1.0f); break;
      case FE_STRING:
        if (auto* string = dynamic_cast<FEString*>(object)) DrawString(*string);
        break;
      case FE_CBV_IMAGE: DrawColoredImage(*object); break;
      case FE_MOVIE: DrawMovie(*object); break;
      default: break;
    }
  }
}

void CFEngRenderer::EmitQuad(const Vector4 corners[4], const float uv[4][2], const uint32_t colours[4],
                             CFEngQuadCache& cache, CFEngQuadCache::Entry* entry) {
  ++quadsBuilt;
  // With an entry the quad is only stored, and the caller replays the entry when the object is
  // complete. Without one, or when no quad is free, it goes straight to the batch.
  CFEngQuadCache::Quad* quad = entry ? cache.AddQuad(entry) : nullptr;
  if (!quad) {
    batch.AddQuad(corners, uv, colours);
    return;
  }
  std::copy(corners, corners + 4, quad->corners);
  for (int i = 0; i < 4; ++i) {
    quad->uv[i][0] = uv[i][0];
    quad->uv[i][1] = uv[i][1];
    quad->colours[i] = colours[i];
  }
}

void CFEngRenderer::DrawImage(FEObject& object, float left, float top, float right, float bottom) {
  const uint32_t colour = ObjectColour(object, object.Color());
  const uint32_t colours[4] = {colour, colour, colour, colour};
  DrawQuadObject(object, glyphCache, colours, left, top, right, bottom);
}

void CFEngRenderer::DrawColoredImage(FEObject& object) {
  uint32_t colours[4];
  for (int i = 0; i < 4; ++i) {
    FEColor corner{};
    // Each corner's colour fills four words of the property block, copied as one run into the four
    // fields of corner. Corner 0 starts at word 21 and corner 3 at word 33.
    std::copy_n(reinterpret_cast<const int32_t*>(object.Floats(kCornerColours + 4 * static_cast<uint32_t>(i))), 4,
                &corner.b);
    colours[i] = ObjectColour(object, corner);
  }
  const float* ul = object.Floats(kUpperLeft);
  const float* lr = object.Floats(kLowerRight);
  DrawQuadObject(object, imageCache, colours, ul[0], ul[1], lr[0], lr[1]);
}

// Returns true when the object has been drawn from its cached quads, false when the caller has to
// build them anew. The batch must already have the object's texture, as the replay goes straight
// into it.
bool CFEngRenderer::ReplayCached(const FEObject& object, CFEngQuadCache& cache, const uint32_t colours[4]) {
  CFEngQuadCache::Entry* entry = cache.Find(&object);
  if (!entry) return false;
  // Marked as used even when a rebuild follows, so that EndPass does not release it.
  cache.Use(entry);
  if (!(object.flags & kRebuild)) {
    // The colour drawn also follows the parents' colours, which mark no
    // change on the object itself (a group fading in).
    if (!cache.HasColours(entry, colours)) cache.Recolour(entry, colours);
    cache.Replay(entry, batch);
    return true;
  }
  // With the rebuild mark set, the old shape is still good only if the colour bit is set and
  // neither of the other change bits is. Then new colours are enough.
  if (!(object.flags & kColourChanged) || (object.flags & kOtherChanges)) return false;
  cache.Recolour(entry, colours);
  cache.Replay(entry, batch);
  return true;
}

void CFEngRenderer::DrawQuadObject(FEObject& object, CFEngQuadCache& cache, const uint32_t colours[4], float left,
                                   float top, float right, float bottom) {
  CTexture* texture = resourceOf<CTexture>(object);
  // A null texture makes the batch flush, so the quad drawn directly further down lands on top of
  // what came before it.
  batch.SetTexture(texture);
  if (texture && ReplayCached(object, cache, colours)) return;
  const Matrix4 m = ObjectScreenMatrix(object);
  Vector4 corners[4];
  for (int i = 0; i < 4; ++i) corners[i] = transformed(kUnitQuad[i], m);
  if (!texture) {
    CRender::DrawQuad(corners, colours, nullptr);
    batch.NoteUntexturedDraw();
    return;
  }
  // The rectangle inside the texture's own part of its page.
  float u0 = 0, v0 = 0, u1 = 1, v1 = 1, w = 0, h = 0;
  texture->GetUVRect(&u0, &v0, &u1, &v1, &w, &h);
  // The texture may cover just a part of its page. If it spans 0.25 to 0.75 there, a u of 0.5 maps
  // to 0.25 + 0.5 x 0.5 = 0.5 and a u of 1 to 0.75.
  auto mapU = [&](float u) { return u0 + u * (u1 - u0); };
  auto mapV = [&](float v) { return v0 + v * (v1 - v0); };
  const float uv[4][2] = {{mapU(left), mapV(top)}, {mapU(right), mapV(top)}, {mapU(right), mapV(bottom)},
                          {mapU(left), mapV(bottom)}};
  CFEngQuadCache::Entry* entry = cache.Acquire(&object, 1);
  EmitQuad(corners, uv, colours, cache, entry);
  // A stored quad has not reached the batch yet; without an entry, EmitQuad has drawn it already.
  if (entry) cache.Replay(entry, batch);
}

void CFEngRenderer::DrawString(FEString& string) {
  CRenderFont* renderFont = resourceOf<CRenderFont>(string);
  const Font* font = renderFont ? renderFont->GetFont() : nullptr;
  if (!font || !string.wide.text) return;
  CTexture* texture = FontTexture(renderFont);
  if (!texture) return;
  // Set before the cache is tried, because replayed glyphs go into the batch under its current
  // texture.
  batch.SetTexture(texture);
  const uint32_t colour = ObjectColour(string, string.Color());
  const uint32_t colours[4] = {colour, colour, colour, colour};
  if (ReplayCached(string, glyphCache, colours)) return;
  const Matrix4 m = ObjectScreenMatrix(string);
  float left = 0;
  FONT_measurewideentry(font, string.wide.text, &left, nullptr, nullptr, nullptr);
  // The text's length is an upper bound on the quads needed, since breaks, carriage returns and
  // characters without a glyph produce none.
  CFEngQuadCache::Entry* entry = glyphCache.Acquire(&string, static_cast<int>(string.wide.Length()));
  const auto widthLimit = static_cast<float>(static_cast<int32_t>(string.layout[2]));
  LayoutText(font, string.layout[0], static_cast<int32_t>(string.layout[1]), string.wide.text, left, 0.0f, widthLimit,
             colour, m, entry);
  if (entry) glyphCache.Replay(entry, batch);
}

// One texture serves each font, made on first use and found again by the font's address. A failure
// is not remembered, so the next string drawn with that font tries again.
CTexture* CFEngRenderer::FontTexture(const CRenderFont* font) {
  for (const FontTextureEntry& entry : fontTextures)
    if (entry.font == font) return entry.texture;
  const Shape* picture = font->GetPicture();
  if (!picture) return nullptr;
  Shape* copy = SHAPE_create(picture->width, picture->height, kGlyphPictureFormat, 0, 0, 0, 0, kInfoBytes);
  CTexture* texture = copy ? RENDER_New<CTexture>("CTexture") : nullptr;
  if (!texture) {
    SHAPE_free(copy);
    PRINT_print(PRINT_GRAPHICS, "CFEngRenderer::FontTexture - no room for a %d x %d glyph picture\n", picture->width,
                picture->height);
    return nullptr;
  }
  std::memcpy(SHAPE_pixels(copy), SHAPE_pixels(picture),
              static_cast<size_t>(SHAPE_levelbytes(picture->type(), picture->width, picture->height)));
  texture->Init(copy, "FENG", true);
  fontTextures.push_back({font, texture});
  return texture;
}

void CFEngRenderer::DrawMovie(FEObject&) {
  if (skipPass) {
    skipPass = false;
    return;
  }
  batch.Flush();
}

// Measures a single line, up to the first break or the end. Two glyphs with advances 10 and 12 and
// a kerning of -1 give 21.
float CFEngRenderer::TextWidth(const Font* font, const uint16_t* text) {
  if (!font || !text) return 0.0f;
  float width = 0;
  int previous = -1;
  for (const uint16_t* c = text; *c && !isBreak(*c); ++c) {
    if (*c == kCarriageReturn) continue;
    const uint8_t* glyph = glyphOf(font, *c == kNoBreakSpace ? kSpace : *c);
    if (!glyph) continue;
    if (previous >= 0) width += static_cast<float>(FONT_kerning(font, glyph, previous));
    width += static_cast<float>(FONT_glyph(font, glyph).advance);
    // A no-break space is remembered as a plain space, so kerning matches what LayoutText does.
    // Characters without a glyph leave the previous one in place.
    previous = *c == kNoBreakSpace ? kSpace : *c;
  }
  return width;
}

// A last line counts only if it holds a glyph. With lines of 20 and extra spacing 4, "A" gives 20,
// "A", break, "B" gives 24 + 20 = 44, and "A" with a closing break gives 24. An empty text counts
// as one line.
float CFEngRenderer::TextHeight(const Font* font, const uint16_t* text, int extraSpacing) {
  if (!font) return 0.0f;
  const float line = static_cast<float>(lineHeight(font));
  if (!text || !*text) return line;
  float height = 0;
  bool glyphAfterBreak = false;
  for (const uint16_t* c = text; *c; ++c) {
    if (isBreak(*c)) {
      height += static_cast<float>(extraSpacing) + line;
      glyphAfterBreak = false;
    } else if (*c != kCarriageReturn && glyphOf(font, *c == kNoBreakSpace ? kSpace : *c)) {
      glyphAfterBreak = true;
    }
  }
  return glyphAfterBreak ? height + line : height;
}

int CFEngRenderer::LayoutText(const Font* font, uint32_t alignment, int extraSpacing, const uint16_t* text, float x,
                              float y, float widthLimit, uint32_t colour, const Matrix4& matrix,
                              CFEngQuadCache::Entry* entry) {
  const Shape* sheet = FONT_sheet(font);
  // Glyph positions are divided by the page size rounded up to a power of two: on a sheet 300
  // wide, a glyph at x = 100 gets u = 100 / 512.
  const float pageWidth = sheet ? static_cast<float>(nextPowerOfTwo(sheet->width)) : 1.0f;
  const float pageHeight = sheet ? static_cast<float>(nextPowerOfTwo(sheet->height)) : 1.0f;
  const uint32_t colours[4] = {colour, colour, colour, colour};
  float fit = 1.0f;
  auto lineStart = [&](const uint16_t* line) {
    const float width = TextWidth(font, line);
    fit = widthLimit != 0.0f && width > widthLimit ? widthLimit / width : 1.0f;
    if (alignment & 2) return x - width * fit;
    if (alignment & 1) return x - width * fit / 2.0f;
    return x;
  };
  float penX = lineStart(text);
  float penY = y;
  // Bit 8 places the whole text above y and bit 4 centres it on y; with neither, y is the top. Bit
  // 8 wins when both are set.
  if (alignment & 8) penY -= TextHeight(font, text, extraSpacing);
  else if (alignment & 4) penY -= TextHeight(font, text, extraSpacing) / 2.0f;
  int emitted = 0;
  int previous = -1;
  for (const uint16_t* c = text; *c; ++c) {
    if (isBreak(*c)) {
      penY += static_cast<float>(extraSpacing + lineHeight(font));
      penX = lineStart(c + 1);
      // Forgetting the last glyph keeps kerning from reaching across the line break.
      previous = -1;
      continue;
    }
    if (*c == kCarriageReturn) continue;
    const int code = *c == kNoBreakSpace ? kSpace : *c;
    const uint8_t* record = glyphOf(font, code);
    if (!record) continue;
    if (previous >= 0) penX += static_cast<float>(FONT_kerning(font, record, previous)) * fit;
    const FontGlyph glyph = FONT_glyph(font, record);
    // The squeeze applies to offsets, widths, kerning and advances but not to anything vertical,
    // so a long line gets narrower and keeps its height.
    const float left = penX + static_cast<float>(glyph.xOffset) * fit;
    const float top = penY + static_cast<float>(glyph.yOffset);
    const float right = left + static_cast<float>(glyph.width) * fit;
    const float bottom = top + static_cast<float>(glyph.height);
    const Vector4 corners[4] = {transformed({left, top, 0, 1}, matrix), transformed({right, top, 0, 1}, matrix),
                                transformed({right, bottom, 0, 1}, matrix), transformed({left, bottom, 0, 1}, matrix)};
    const float u0 = static_cast<float>(glyph.x) / pageWidth, v0 = static_cast<float>(glyph.y) / pageHeight;
    const float u1 = static_cast<float>(glyph.x + glyph.width) / pageWidth;
    const float v1 = static_cast<float>(glyph.y + glyph.height) / pageHeight;
    const float uv[4][2] = {{u0, v0}, {u1, v0}, {u1, v1}, {u0, v1}};
    EmitQuad(corners, uv, colours, glyphCache, entry);
    ++emitted;
    penX += static_cast<float>(glyph.advance) * fit;
    previous = code;
  }
  return emitted;
}
