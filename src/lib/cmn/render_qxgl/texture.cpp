// One named picture over a shape entry, and the game's test of which shape
// image types the device holds.
#include <cstring>

#include "cmn/render_qxgl/render_allocator.h"
#include "lib/cmn/render_qxgl/render.h"
#include "lib/cmn/render_qxgl/textures.h"
#include "platform/image/shape.h"
#include "qxgl/caps/caps.h"
#include "qxgl/core/library_hooks.h"
#include "qxgl/textures/shape_container.h"
#include "qxgl/textures/tar.h"

namespace {

// The mode word of a texture the game makes (the TAR's clamp-mode word).
constexpr int32_t kGameTextureMode = 2;
constexpr int32_t kExactUVMode = 1;
constexpr float kInset = 0.75f;

// Rectangle fields are 16 bits wide, so out-of-range values saturate and do not wrap: -5 becomes
// 0, and 70000 becomes 65535 where a plain cast would give 4464.
uint16_t Clamp16(int value) { return static_cast<uint16_t>(value < 0 ? 0 : value > 0xFFFF ? 0xFFFF : value); }

}  // namespace

bool CRender::IsFormatSupported(int32_t format) {
  if (format == -1 || format == 0) return false;
  const QXGL::CapsRecord* caps = QXGL::CurrentCaps();
  // Without a caps record every type counts as unsupported, so a shape file taken at that point
  // has its DXT, 8888 and 888 entries converted.
  if (!caps) return false;
  for (D3D8::Format offered : caps->textureFormats)
    if (offered == static_cast<D3D8::Format>(format)) return true;
  return false;
}

bool CRender::IsShapeTypeSupported(int type) {
  // The game never builds 24-bit textures: its files convert them to 1555.
  if (type == SHAPE_888) return false;
  const D3D8::Format format = QXGL::ShapeTypeFormat(type);
  return format != 0 && IsFormatSupported(static_cast<int32_t>(format));
}

// Getting the same type back means no conversion is needed, which is how
// CTextureFile::ConvertedCopy reads it; -1 means there is no substitute.
int CRender::FallbackShapeType(int type) {
  if (IsShapeTypeSupported(type)) return type;
  switch (type) {
    case SHAPE_DXT1:
    case SHAPE_888: return SHAPE_1555;
    case SHAPE_DXT3:
    case SHAPE_DXT5:
    case SHAPE_8888: return SHAPE_4444;
    default: return -1;
  }
}

CTexture::CTexture()
    : tar(nullptr),
      name{},
      entry(nullptr),
      ownsEntry(false),
      ownsTAR(false),
      rectX(0),
      rectY(0),
      rectWidth(0),
      rectHeight(0),
      entryWidth(0),
      entryHeight(0),
      attached(nullptr) {}

CTexture::~CTexture() { Release(); }

void CTexture::Release() {
  // Textures cut from one sheet share a library texture, so only the one holding ownsTAR frees it
  // and the others just drop the pointer.
  if (tar && ownsTAR) {
    tar->Release();
    QXGL::Free(tar, sizeof(QXGL::TAR));
  }
  if (entry && ownsEntry) SHAPE_free(entry);
  RENDER_HeapFree(attached);
  tar = nullptr;
  std::memset(name, 0, sizeof name);
  entry = nullptr;
  ownsEntry = ownsTAR = false;
  rectX = rectY = rectWidth = rectHeight = entryWidth = entryHeight = 0;
  attached = nullptr;
}

void CTexture::Init(Shape* newEntry, const char* newName, bool owns) {
  InitRect(newEntry, newName, 0, 0, newEntry ? newEntry->width : 0, newEntry ? newEntry->height : 0, owns);
}

void CTexture::InitRect(Shape* newEntry, const char* newName, int x, int y, int width, int height, bool owns) {
  // Release runs before the arguments are used, so newEntry must not be an entry this texture
  // already owns, nor newName its own name buffer.
  Release();
  entry = newEntry;
  ownsEntry = owns;
  SetName(newName);
  if (entry) {
    entryWidth = Clamp16(entry->width);
    entryHeight = Clamp16(entry->height);
  }
  rectX = Clamp16(x);
  rectY = Clamp16(y);
  rectWidth = Clamp16(width);
  rectHeight = Clamp16(height);
}

void CTexture::InitFromTAR(QXGL::TAR* newTar, Shape* newEntry, const char* newName, int newEntryWidth,
                           int newEntryHeight, bool owns, int x, int y, int width, int height) {
  Release();
  tar = newTar;
  // ownsEntry stays false from Release, so the entry must outlive this texture.
  ownsTAR = owns && newTar;
  entry = newEntry;
  SetName(newName);
  entryWidth = Clamp16(newEntryWidth);
  entryHeight = Clamp16(newEntryHeight);
  rectX = Clamp16(x);
  rectY = Clamp16(y);
  // The raw argument is tested, so 0 takes the entry's width while a negative width clamps to 0.
  rectWidth = width == 0 ? entryWidth : Clamp16(width);
  rectHeight = height == 0 ? entryHeight : Clamp16(height);
}

void CTexture::SetName(const char* newName) {
  // strncpy adds no terminator after four full characters; clearing the longer buffer first
  // supplies it, so "sheet" is stored as "shee".
  std::memset(name, 0, sizeof name);
  if (newName) std::strncpy(name, newName, kNameLength);
}

void CTexture::GetRect(int* x, int* y, int* width, int* height) const {
  *x = rectX;
  *y = rectY;
  *width = rectWidth;
  *height = rectHeight;
}

QXGL::TAR* CTexture::GetTAR() {
  if (tar || !entry) return tar;
  void* block = QXGL::Alloc(sizeof(QXGL::TAR), "CTexture TAR");
  if (!block) {
    QXGL::Print(0, "CTexture::GetTAR - no room for the library texture of '%s'\n", name);
    return nullptr;
  }
  // No constructor runs on the block, so it is zeroed before InitFromShape. On a failed allocation
  // tar stays null and the next call tries again.
  std::memset(block, 0, sizeof(QXGL::TAR));
  tar = static_cast<QXGL::TAR*>(block);
  tar->InitFromShape(entry);
  tar->clampMode = kGameTextureMode;
  ownsTAR = true;
  return tar;
}

bool CTexture::GetUVRect(float* u0, float* v0, float* u1, float* v1, float* width, float* height) const {
  *width = rectWidth;
  *height = rectHeight;
  const bool whole = rectX == 0 && rectY == 0 && rectWidth == entryWidth && rectHeight == entryHeight;
  // The zero-size test also keeps the divisions below from dividing by zero.
  if (whole || entryWidth == 0 || entryHeight == 0) {
    *u0 = *v0 = 0.0f;
    *u1 = *v1 = 1.0f;
    return false;
  }
  // A 64-texel-wide rectangle at x 64 of a 256-wide entry gives u from 64.75/256 to 127.25/256, or
  // exactly 0.25 to 0.5 without the inset.
  const float inset = tar && tar->clampMode == kExactUVMode ? 0.0f : kInset;
  const float w = entryWidth, h = entryHeight;
  *u0 = (rectX + inset) / w;
  *v0 = (rectY + inset) / h;
  *u1 = (rectX + rectWidth - inset) / w;
  *v1 = (rectY + rectHeight - inset) / h;
  return true;
}

void CTexture::Attach(void* block) {
  // Attaching the block already held must not free it; passing null frees the current one.
  if (attached != block) RENDER_HeapFree(attached);
  attached = block;
}
