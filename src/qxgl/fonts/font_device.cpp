/*
 * Draws font glyphs as textured quads through the hooks collected in FontDeviceHooks. FontSelect
 * gives a font a record with its texture and render state, FontBegin applies that state, the glyph
 * hooks gather quads in arrays shared by all fonts, and FontEnd draws them in one call unless the
 * arrays filled up earlier. A font must be selected before it can be begun, and one font draws at
 * a time. FontRelease drops the record, and releasing the last font also frees the arrays.
 */
#include "qxgl/fonts/font_device.h"

#include <algorithm>
#include <cstring>
#include <iterator>
#include <memory>
#include <vector>

#include "platform/image/shape.h"
#include "platform/image/shape_convert.h"
#include "qxgl/caps/caps.h"
#include "qxgl/core/library_hooks.h"
#include "qxgl/device/device.h"
#include "qxgl/device/device_context.h"
#include "qxgl/state/device_cache.h"
#include "qxgl/state/geo_prim_state.h"
#include "qxgl/state/texture_stage_block.h"
#include "qxgl/textures/shape_container.h"
#include "qxgl/textures/tar.h"

namespace QXGL {

namespace {

// x, y, z, reciprocal w, colour, u, v: XYZRHW | DIFFUSE | TEX1.
struct GlyphVertex {
  float x, y, z, rhw;
  uint32_t colour;
  float u, v;
};
// The hook table hands out kFontVertexBytes and the draw call uses it as the stride, so the
// structure must match it exactly.
static_assert(sizeof(GlyphVertex) == kFontVertexBytes);

constexpr uint32_t kGlyphVertexFormat = 0x004 | 0x040 | 0x100;
constexpr int32_t kTriangleList = 4;
constexpr int32_t kBlend = 1;
constexpr int32_t kCompareGreater = 5;
constexpr int32_t kCompareLessEqual = 4;
constexpr int32_t kCompareAlways = 8;
constexpr int32_t kGouraud = 1;
constexpr int32_t kLinearFilter = 2;
constexpr int32_t kPointFilter = 1;
constexpr uint32_t kModulate = 4;
constexpr uint32_t kSelectArg1 = 2;
constexpr uint32_t kArgTexture = 2;
constexpr char kConvertedTag[] = "FONT_convertshapetype - Shape";
constexpr char kConvertedMark[4] = {'C', 'S', 'H', 'P'};
// Four vertices and six indices per glyph; the same sizes must be passed when the arrays are
// freed.
constexpr size_t kVertexBytes = sizeof(GlyphVertex) * 4 * kFontGlyphCapacity;
constexpr size_t kIndexBytes = sizeof(uint16_t) * 6 * kFontGlyphCapacity;

// A font's context with the state it draws in.
struct FontRecord {
  FontContext context;
  GeoPrimState state;
  TextureStageBlock stages;
};

struct Shared {
  GlyphVertex* vertices = nullptr;
  uint16_t* indices = nullptr;
  int32_t vertexCount = 0;
  int32_t indexCount = 0;
  // Counts fonts that have a record, not calls to FontSelect.
  int32_t selected = 0;
  // Zero means not worked out yet.
  uint8_t targetType = 0;  // the display's sheet type, worked out once per run
  int64_t draws = 0;
  // What the glyph hooks use between begin and end.
  FontRecord* drawing = nullptr;
};

Shared shared;
std::vector<std::unique_ptr<FontRecord>> records;
struct SheetOverride {
  const Font* font;
  const Shape* sheet;
};
std::vector<SheetOverride> sheets;

// A sheet set through SetFontSheet takes precedence over the font's own.
const Shape* SheetOf(const Font* font) {
  for (const SheetOverride& entry : sheets)
    if (entry.font == font) return entry.sheet;
  return FONT_sheet(font);
}

FontRecord* FindRecord(const Font* font) {
  for (const auto& record : records)
    if (record->context.font == font) return record.get();
  return nullptr;
}

bool IsPowerOfTwo(int value) { return value > 0 && (value & (value - 1)) == 0; }

// Smallest power of two not below the height: 100 gives 128, 64 stays 64, and 0 gives 1.
int PaddedHeight(int height) {
  int padded = 1;
  while (padded < height) padded <<= 1;
  return padded;
}

// Without a capability record nothing counts as supported, and the sheet takes the conversion
// path.
bool SupportedAsItIs(const Shape* shape) {
  const CapsRecord* caps = CurrentCaps();
  const D3D8::Format format = ShapeTypeFormat(shape->type());
  if (!caps || format == 0 || !IsPowerOfTwo(shape->height)) return false;
  return std::find(std::begin(caps->textureFormats), std::end(caps->textureFormats), format) !=
         std::end(caps->textureFormats);
}

bool HasTextureOp(uint32_t operation) {
  const CapsRecord* caps = CurrentCaps();
  // Operations count from 1 and their bits from 0, so the operation passed must not be 0.
  return caps && (caps->caps.TextureOpCaps >> (operation - 1) & 1u) != 0;
}

// Sets the state that stays the same from run to run; FontBegin sets depth writes and the depth
// test again from the context each time.
void SetUpState(FontRecord& record) {
  GeoPrimState& state = record.state;
  state.SetPrimitiveType(kTriangleList);
  state.SetAlphaBlendMode(kBlend);
  state.SetAlphaTestEnable(1);
  state.SetAlphaTestMethod(kCompareGreater);
  state.SetCullEnable(0);
  state.SetDepthTestMethod(kCompareLessEqual);
  state.SetShading(kGouraud);
  state.SetTextureEnable(1);
  state.SetTransparencyMethod(1);
  // Modulate is replaced by select-argument-1 when the device does not report it.
  record.stages = TextureStageBlock::FirstStage(HasTextureOp(kModulate) ? kModulate : kSelectArg1, kArgTexture);
}

bool AllocateArrays() {
  // Both arrays exist or neither does, so testing one is enough.
  if (shared.vertices) return true;
  shared.vertices = static_cast<GlyphVertex*>(Alloc(kVertexBytes, "Font vertices"));
  shared.indices = static_cast<uint16_t*>(Alloc(kIndexBytes, "Font indices"));
  if (shared.vertices && shared.indices) return true;
  Print(0, "QXGL::FontSelect - no room for the glyph arrays\n");
  Free(shared.vertices, kVertexBytes);
  Free(shared.indices, kIndexBytes);
  shared.vertices = nullptr;
  shared.indices = nullptr;
  return false;
}

void FreeArrays() {
  Free(shared.vertices, kVertexBytes);
  Free(shared.indices, kIndexBytes);
  shared.vertices = nullptr;
  shared.indices = nullptr;
  shared.vertexCount = shared.indexCount = 0;
}

void FreeConverted(Shape* converted) {
  if (!converted) return;
  // FONT_convertshapetype returns a pointer four bytes into its block, just past the word holding
  // the block's size. Only shapes made there may be passed here.
  uint8_t* block = reinterpret_cast<uint8_t*>(converted) - sizeof(uint32_t);
  uint32_t size = 0;
  std::memcpy(&size, block, sizeof size);
  Free(block, size);
}

void ReleaseTexture(FontContext& context) {
  // The texture goes before the converted shape it was created from.
  if (context.texture) TAR::Delete(context.texture);
  context.texture = nullptr;
  FreeConverted(context.converted);
  context.converted = nullptr;
  // Clearing the shape makes the next FontSelect build the texture again.
  context.shape = nullptr;
}

// Draws the held quads and empties the arrays.
void Flush() {
  // With nothing held there is no draw call, and the draw counter stays as it is.
  if (shared.vertexCount > 0) {
    SetCurrentPrimitiveType(static_cast<D3D8::PrimitiveType>(kTriangleList));
    SetBaseVertexIndex(0);
    DrawIndexedPrimitiveUP(0, static_cast<uint32_t>(shared.vertexCount), shared.vertices, kFontVertexBytes,
                           static_cast<uint32_t>(shared.indexCount), shared.indices);
    ++shared.draws;
  }
  shared.vertexCount = shared.indexCount = 0;
}

// Without arrays, as after a failed allocation, the glyph is skipped.
void AppendQuad(const FontContext& c, const uint8_t* record, float x, float y) {
  if (!shared.vertices || !c.font) return;
  // A full array is drawn in the middle of a run, which relies on the state FontBegin applied
  // still being set on the device. Numbering then starts again from vertex 0.
  if (shared.vertexCount + 4 > 4 * kFontGlyphCapacity) Flush();
  const FontGlyph g = FONT_glyph(c.font, record);
  const float left = x + static_cast<float>(g.xOffset) * c.scaleX;
  const float right = x + static_cast<float>(g.xOffset + g.width) * c.scaleX;
  const float top = y + static_cast<float>(g.yOffset) * c.scaleY;
  const float bottom = y + static_cast<float>(g.yOffset + g.height) * c.scaleY;
  // Texel positions become texture coordinates through the inverse sheet size: x = 32 and width 16
  // on a 256 wide sheet with no offset give 0.125 and 0.1875.
  const float u0 = (static_cast<float>(g.x) + c.offsetU) * c.inverseWidth;
  const float u1 = (static_cast<float>(g.x + g.width) + c.offsetU) * c.inverseWidth;
  const float v0 = (static_cast<float>(g.y) + c.offsetV) * c.inverseHeight;
  const float v1 = (static_cast<float>(g.y + g.height) + c.offsetV) * c.inverseHeight;
  // Indices are 16 bits wide, which limits how far kFontGlyphCapacity may be raised.
  const auto n = static_cast<uint16_t>(shared.vertexCount);
  GlyphVertex* v = shared.vertices + shared.vertexCount;
  v[0] = {left, top, c.z, c.rhw, c.colour, u0, v0};
  v[1] = {right, top, c.z, c.rhw, c.colour, u1, v0};
  v[2] = {right, bottom, c.z, c.rhw, c.colour, u1, v1};
  v[3] = {left, bottom, c.z, c.rhw, c.colour, u0, v1};
  // Two triangles share the diagonal from top right to bottom left; for n = 4 the indices are 4,
  // 5, 7 and 7, 5, 6.
  const uint16_t quad[6] = {n, static_cast<uint16_t>(n + 1), static_cast<uint16_t>(n + 3),
                            static_cast<uint16_t>(n + 3), static_cast<uint16_t>(n + 1), static_cast<uint16_t>(n + 2)};
  std::memcpy(shared.indices + shared.indexCount, quad, sizeof quad);
  shared.vertexCount += 4;
  shared.indexCount += 6;
}

}  // namespace

const FontHooks FontDeviceHooks = {FontDrawGlyph, FontBegin, FontEnd, FontSelect, FontRelease, kFontVertexBytes,
                                   FontDrawGlyphs};

FontContext* FindFontContext(const Font* font) {
  FontRecord* record = FindRecord(font);
  return record ? &record->context : nullptr;
}

int SelectedFontCount() { return shared.selected; }

// The pointers lead into the live arrays, not to a copy: they become invalid when the last font is
// released, and the contents change as glyphs are added.
FontHeldGlyphs HeldFontGlyphs() {
  return {reinterpret_cast<const float*>(shared.vertices), shared.vertexCount, shared.indices, shared.indexCount,
          shared.draws};
}

// The change reaches the texture at the next FontSelect, which compares sheets. Only the pointer
// is stored, so the sheet must outlive its use; a null sheet returns the font to its own.
void SetFontSheet(const Font* font, const Shape* sheet) {
  sheets.erase(std::remove_if(sheets.begin(), sheets.end(), [font](const SheetOverride& e) { return e.font == font; }),
               sheets.end());
  if (sheet) sheets.push_back({font, sheet});
}

Shape* FONT_convertshapetype(const Shape* shape) {
  if (!shape) return nullptr;
  // The target type follows the display format, with 8888 standing in where that format has no
  // sheet type.
  if (shared.targetType == 0) {
    const Device* device = GetDevice();
    const auto* context = device ? dynamic_cast<const DeviceContext*>(device->GetCurrentContext()) : nullptr;
    if (!context) return nullptr;
    shared.targetType = D3DFormatShapeType(context->GetDisplayFormat());
    if (shared.targetType == 0) shared.targetType = SHAPE_8888;
  }
  Shape* converted = SHAPE_convert(shape, shared.targetType);
  if (!converted) return nullptr;
  const int width = converted->width, height = converted->height, padded = PaddedHeight(height);
  const int64_t rowBytes = SHAPE_levelbytes(converted->type(), width, 1);
  const int64_t pixels = rowBytes * padded;
  // The 24 bytes beyond the pixels hold the size word in front, the shape header and the four-byte
  // mark at the end.
  const auto size = static_cast<size_t>(pixels + 24);
  auto* block = static_cast<uint8_t*>(Alloc(size, kConvertedTag));
  if (!block) {
    SHAPE_free(converted);
    return nullptr;
  }
  // Zeroing leaves the rows added by padding blank.
  std::memset(block, 0, size);
  const auto sizeWord = static_cast<uint32_t>(size);
  std::memcpy(block, &sizeWord, sizeof sizeWord);
  auto* result = reinterpret_cast<Shape*>(block + sizeof(uint32_t));
  result->codeNext = converted->type();
  result->width = static_cast<int16_t>(width);
  result->height = static_cast<int16_t>(padded);
  result->flags = converted->flags & ~(SHAPE_FLAG_DATA_OFFSET | 0x8000u);
  result->setMips(0);
  // Only the real rows are copied; both shapes have the same row length, so one copy is enough.
  std::memcpy(SHAPE_pixels(result), SHAPE_pixels(converted), static_cast<size_t>(rowBytes * height));
  std::memcpy(SHAPE_pixels(result) + pixels, kConvertedMark, sizeof kConvertedMark);
  SHAPE_free(converted);
  return result;
}

void FontSelect(Font* font) {
  if (!font) return;
  const Shape* sheet = SheetOf(font);
  FontRecord* record = FindRecord(font);
  // Selecting again is cheap while sheet and texture stand. A font whose texture could not be made
  // is tried again on each call.
  if (record && record->context.shape == sheet && record->context.texture) return;
  if (!record) {
    // Counted once per record, so a single FontRelease balances any number of selections.
    ++shared.selected;
    records.push_back(std::make_unique<FontRecord>());
    record = records.back().get();
    record->context.font = font;
  }
  FontContext& context = record->context;
  ReleaseTexture(context);
  if (sheet) {
    // Glyph sheets carry no information block to share a texture record
    // through: each font's texture is a library texture of its own.
    if (SupportedAsItIs(sheet)) {
      context.texture = TAR::CreateFromShape(const_cast<Shape*>(sheet));
    } else {
      context.converted = FONT_convertshapetype(sheet);
      if (context.converted) context.texture = TAR::CreateFromShape(context.converted);
    }
    context.shape = sheet;
    // The inverse sizes must come from the shape the texture was made from: a sheet 100 rows high
    // padded to 128 needs 1/128, or glyphs would be sampled from the wrong rows.
    const Shape* drawn = context.converted ? context.converted : sheet;
    context.inverseWidth = drawn->width > 0 ? 1.0f / static_cast<float>(drawn->width) : 0.0f;
    context.inverseHeight = drawn->height > 0 ? 1.0f / static_cast<float>(drawn->height) : 0.0f;
  }
  SetUpState(*record);
  // A failure here is not passed on; the font stays selected and its glyphs are skipped.
  AllocateArrays();
}

void FontBegin(Font* font) {
  // Quads left from a run that was not ended are dropped, not drawn.
  shared.vertexCount = shared.indexCount = 0;
  FontRecord* record = FindRecord(font);
  // Null for a font that was never selected, which makes the glyph hooks do nothing until the next
  // begin.
  shared.drawing = record;
  if (!record) return;
  FontContext& context = record->context;
  // The scale is read once per run, so changing it on the font between begin and end has no effect
  // on that run.
  context.scaleX = font->scaleX;
  context.scaleY = font->scaleY;
  SetVertexShaderHandle(kGlyphVertexFormat);
  if (context.texture) context.texture->filter = context.filter == 1 ? kLinearFilter : kPointFilter;
  record->state.SetZWritesEnable(context.depth == 1 ? 1 : 0);
  // Without depth, text passes at every pixel and leaves the depth buffer unchanged.
  record->state.SetDepthTestMethod(context.depth == 1 ? kCompareLessEqual : kCompareAlways);
  record->state.Apply();
  // A pixel shader left bound would override the texture stages applied next.
  ClearPixelShader();
  record->stages.Apply();
  if (context.texture) {
    context.texture->stage = 0;
    context.texture->Apply();
  }
  // Fixed-function lighting and fog would alter the glyph colours. FontEnd does not turn them back
  // on, so later drawing has to set what it needs.
  if (GetLighting()) SetLighting(false);
  if (GetCachedFog().enable) SetFogEnable(false);
}

void FontDrawGlyph(Font* font, const uint8_t* glyph, float x, float y) {
  // Glyphs of a font other than the one begun are ignored.
  if (shared.drawing && shared.drawing->context.font == font && glyph) AppendQuad(shared.drawing->context, glyph, x, y);
}

void FontDrawGlyphs(Font* font, const FontGlyphPlacement* glyphs, int count) {
  // A null array or a count of 0 or less draws nothing.
  for (int i = 0; glyphs && i < count; ++i) FontDrawGlyph(font, glyphs[i].glyph, glyphs[i].x, glyphs[i].y);
}

int FontEnd(Font*) {
  Flush();
  shared.drawing = nullptr;
  return 0;
}

void FontRelease(Font* font) {
  auto found = std::find_if(records.begin(), records.end(), [font](const auto& r) { return r->context.font == font; });
  if (found == records.end()) return;
  // The hooks must not keep a pointer to the record erased below.
  if (shared.drawing == found->get()) shared.drawing = nullptr;
  ReleaseTexture((*found)->context);
  records.erase(found);
  if (shared.selected > 0) --shared.selected;
  if (shared.selected == 0) {
    FreeArrays();
    // The next conversion reads the display format afresh, in case it differs by then.
    shared.targetType = 0;
  }
}

}  // namespace QXGL
