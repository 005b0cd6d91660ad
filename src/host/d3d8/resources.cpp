/*
 * Writes by the caller go into plain memory under Lock or LockRect and only set a dirty flag; the
 * next Bind sees the flag, fills the OpenGL object and clears it. Formats are translated by one
 * table, GlFormatOf, which decides the level sizes, the upload call and the channel swizzle.
 * Surfaces made from a texture level forward locking and binding to that texture, while render
 * targets are read back into a temporary copy for a lock and written again at unlock. The shared
 * core supplies the OpenGL context, the palette and the count of default-pool resources, which
 * constructors raise and destructors lower.
 */
#include "host/d3d8/resources.h"

#include <algorithm>
#include <cstring>

#include "host/d3d8/dxt_decode.h"
#include "host/d3d8/gl.h"

namespace D3D8 {
namespace {

// Compressed formats of the S3 texture-compression extension.
constexpr GLenum kCompressedDxt1 = 0x83F1;
constexpr GLenum kCompressedDxt3 = 0x83F2;
constexpr GLenum kCompressedDxt5 = 0x83F3;

// Hands out the device with an added reference that the caller must release. A resource can
// outlive its device, in which case core->device is null and the call fails.
Result DeviceOf(const CoreRef& core, Device** device) {
  if (!device) return D3DERR_INVALIDCALL;
  *device = core->device;
  if (!*device) return D3DERR_INVALIDCALL;
  (*device)->AddRef();
  return D3D_OK;
}

// Gives bytes per row and number of rows as stored in memory. For block formats a row is a row of
// 4 x 4 blocks, rounded up: DXT1 at 10 x 6 has 3 blocks across, so pitch 24, and 2 rows. Other
// formats, including those GlFormatOf doesn't know, use whole bytes per pixel with no row padding.
void LevelShape(Format format, uint32_t width, uint32_t height, uint32_t* pitch, uint32_t* rows) {
  GlFormat gl{};
  if (GlFormatOf(format, &gl) && gl.blockBytes) {
    *pitch = std::max(1u, (width + 3) / 4) * gl.blockBytes;
    *rows = std::max(1u, (height + 3) / 4);
  } else {
    *pitch = width * ((FormatBitsPerPixel(format) + 7) / 8);
    *rows = height;
  }
}

// Acts on the texture bound to the active unit, so it must follow glBindTexture. The swizzle is
// stored in the texture object and needs no repeating per draw.
void ApplySwizzle(const GlFormat& gl) {
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_SWIZZLE_R, gl.swizzle[0]);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_SWIZZLE_G, gl.swizzle[1]);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_SWIZZLE_B, gl.swizzle[2]);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_SWIZZLE_A, gl.swizzle[3]);
}

}  // namespace

// Returns false and leaves out untouched for a format it has no entry for; depth formats are among
// these.
bool GlFormatOf(Format format, GlFormat* out) {
  const GLint rgba[4] = {GL_RED, GL_GREEN, GL_BLUE, GL_ALPHA};
  // Formats without alpha read it as one, so whatever lies in the unused X bits never reaches a
  // shader.
  const GLint rgbOne[4] = {GL_RED, GL_GREEN, GL_BLUE, GL_ONE};
  auto set = [&](GLenum internal, GLenum fmt, GLenum type, const GLint* swizzle, uint32_t block = 0,
                 bool paletted = false) {
    *out = {internal, fmt, type, {swizzle[0], swizzle[1], swizzle[2], swizzle[3]}, block, paletted};
    return true;
  };
  switch (format) {
    case D3DFMT_A8R8G8B8: return set(GL_RGBA8, GL_BGRA, GL_UNSIGNED_BYTE, rgba);
    case D3DFMT_X8R8G8B8: return set(GL_RGBA8, GL_BGRA, GL_UNSIGNED_BYTE, rgbOne);
    case D3DFMT_R5G6B5: return set(GL_RGB565, GL_RGB, GL_UNSIGNED_SHORT_5_6_5, rgbOne);
    case D3DFMT_A1R5G5B5: return set(GL_RGB5_A1, GL_BGRA, GL_UNSIGNED_SHORT_1_5_5_5_REV, rgba);
    case D3DFMT_X1R5G5B5: return set(GL_RGB5_A1, GL_BGRA, GL_UNSIGNED_SHORT_1_5_5_5_REV, rgbOne);
    case D3DFMT_A4R4G4B4: return set(GL_RGBA4, GL_BGRA, GL_UNSIGNED_SHORT_4_4_4_4_REV, rgba);
    case D3DFMT_R8G8B8: return set(GL_RGB8, GL_BGR, GL_UNSIGNED_BYTE, rgbOne);
    // Describes the data after expansion, four bytes per pixel, rather than the one-byte indices
    // held in memory.
    case D3DFMT_P8: return set(GL_RGBA8, GL_RGBA, GL_UNSIGNED_BYTE, rgba, 0, true);
    case D3DFMT_V8U8: {
      const GLint signedPair[4] = {GL_RED, GL_GREEN, GL_ONE, GL_ONE};
      return set(GL_RG8_SNORM, GL_RG, GL_BYTE, signedPair);
    }
    case D3DFMT_A8: {
      const GLint alpha[4] = {GL_ZERO, GL_ZERO, GL_ZERO, GL_RED};
      return set(GL_R8, GL_RED, GL_UNSIGNED_BYTE, alpha);
    }
    case D3DFMT_L8: {
      const GLint luminance[4] = {GL_RED, GL_RED, GL_RED, GL_ONE};
      return set(GL_R8, GL_RED, GL_UNSIGNED_BYTE, luminance);
    }
    case D3DFMT_A8L8: {
      const GLint luminanceAlpha[4] = {GL_RED, GL_RED, GL_RED, GL_GREEN};
      return set(GL_RG8, GL_RG, GL_UNSIGNED_BYTE, luminanceAlpha);
    }
    // Compressed uploads take no pixel format or type, hence the zeros. The last argument is the
    // block size: 8 bytes for DXT1, 16 for the others.
    case D3DFMT_DXT1: return set(kCompressedDxt1, 0, 0, rgba, 8);
    // DXT2 and DXT4 have the same block layouts as DXT3 and DXT5; they differ only in colour being
    // premultiplied by alpha.
    case D3DFMT_DXT2:
    case D3DFMT_DXT3: return set(kCompressedDxt3, 0, 0, rgba, 16);
    case D3DFMT_DXT4:
    case D3DFMT_DXT5: return set(kCompressedDxt5, 0, 0, rgba, 16);
    default: return false;
  }
}

// The pointer leads into the map's own storage, so it's good only while that palette entry exists.
const PaletteEntry* DeviceCore::CurrentPalette() const {
  const auto found = palettes.find(currentPalette);
  return found == palettes.end() ? nullptr : found->second.data();
}

bool RectInside(const Rect* rect, uint32_t width, uint32_t height) {
  if (!rect) return true;
  // Right and bottom are exclusive, and an empty rectangle is refused. The sign and order tests
  // come first so that the casts to unsigned only see positive values.
  return rect->left >= 0 && rect->top >= 0 && rect->left < rect->right && rect->top < rect->bottom &&
         static_cast<uint32_t>(rect->right) <= width && static_cast<uint32_t>(rect->bottom) <= height;
}

uint32_t FullChainLevels(uint32_t width, uint32_t height) {
  uint32_t levels = 1;
  // Halves the larger side until it reaches 1: 256 x 64 takes 8 halvings, giving 9 levels.
  for (uint32_t size = std::max(width, height); size > 1; size /= 2) ++levels;
  return levels;
}

// Buffers.

template <class Interface, class Desc>
HostBuffer<Interface, Desc>::~HostBuffer() {
  if (desc.Pool == D3DPOOL_DEFAULT) --core->defaultPoolResources;
  // MakeCurrent fails once the context is gone; the buffer went with it, so there's nothing left
  // to delete.
  if (name && core->MakeCurrent()) glDeleteBuffers(1, &name);
}

template <class Interface, class Desc>
Result HostBuffer<Interface, Desc>::GetDevice(Device** device) {
  return DeviceOf(core, device);
}

template <class Interface, class Desc>
Result HostBuffer<Interface, Desc>::Lock(uint32_t offset, uint32_t size, uint8_t** data, uint32_t flags) {
  if (!data) return D3DERR_INVALIDCALL;
  *data = nullptr;
  // Testing offset first keeps the subtraction from wrapping, and subtracting avoids an overflow
  // in offset + size. With 100 bytes, offset 96 admits a size of 4 but not 5.
  if (offset >= desc.Size || size > desc.Size - offset) {
    DebugPrint("Lock: bytes %u + %u outside a buffer of %u\n", offset, size, desc.Size);
    return D3DERR_INVALIDCALL;
  }
  ++locks;
  if (!(flags & D3DLOCK_READONLY)) {
    // Must run before the pointer is handed out, while bytes still hold what the kept draws refer
    // to.
    core->BeforeBufferWrite(this, bytes);
    dirty = true;
  }
  *data = bytes.data() + offset;
  return D3D_OK;
}

template <class Interface, class Desc>
Result HostBuffer<Interface, Desc>::Unlock() {
  // Locks are counted, so they may nest; an unlock without a matching lock fails.
  if (locks == 0) return D3DERR_INVALIDCALL;
  --locks;
  return D3D_OK;
}

template <class Interface, class Desc>
void HostBuffer<Interface, Desc>::Bind(uint32_t target) {
  // Needs a current context. The OpenGL buffer is created on first use, and as dirty starts true,
  // that first call also gives it storage.
  if (!name) glGenBuffers(1, &name);
  glBindBuffer(target, name);
  if (dirty) {
    glBufferData(target, static_cast<GLsizeiptr>(bytes.size()), bytes.data(),
                 desc.Usage & D3DUSAGE_DYNAMIC ? GL_DYNAMIC_DRAW : GL_STATIC_DRAW);
    dirty = false;
  }
}

// The member templates are defined in this source file, so these instantiations are what other
// sources link against. Another buffer type needs its own line here.
template class HostBuffer<VertexBuffer, VertexBufferDesc>;
template class HostBuffer<IndexBuffer, IndexBufferDesc>;

// Surfaces.

HostSurface::HostSurface(CoreRef core, Kind kind, const SurfaceDesc& desc, bool countsAsDefaultPool)
    : core(std::move(core)), kind(kind), desc(desc), countsAsDefaultPool(countsAsDefaultPool) {
  // The parameter core has been moved from and is empty by now, so the body has to go through
  // this->core.
  if (countsAsDefaultPool) ++this->core->defaultPoolResources;
  // Without a context name stays 0, which the destructor takes as nothing to delete.
  if (!this->core->MakeCurrent()) return;
  if (kind == Kind::kDepthStencil) {
    glGenRenderbuffers(1, &name);
    glBindRenderbuffer(GL_RENDERBUFFER, name);
    glRenderbufferStorage(GL_RENDERBUFFER, GL_DEPTH24_STENCIL8, static_cast<GLsizei>(desc.Width),
                          static_cast<GLsizei>(desc.Height));
  } else {
    glGenTextures(1, &name);
    glBindTexture(GL_TEXTURE_2D, name);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, static_cast<GLsizei>(desc.Width), static_cast<GLsizei>(desc.Height), 0,
                 GL_BGRA, GL_UNSIGNED_BYTE, nullptr);
    // There is only level 0. The default minifying filter expects a mipmap chain and would treat
    // the texture as incomplete without this limit.
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAX_LEVEL, 0);
  }
}

HostSurface::HostSurface(CoreRef core, HostTexture* texture, uint32_t level)
    : core(std::move(core)), kind(Kind::kTextureLevel), countsAsDefaultPool(false), texture(texture), level(level) {
  // The reference keeps the texture alive as long as the surface and is given back in the
  // destructor. The surface doesn't count for the default pool, since the texture counts itself.
  texture->AddRef();
  texture->GetLevelDesc(level, &desc);
}

HostSurface::~HostSurface() {
  if (countsAsDefaultPool) --core->defaultPoolResources;
  if (texture) texture->Release();
  if (name && core->MakeCurrent()) {
    if (kind == Kind::kDepthStencil)
      glDeleteRenderbuffers(1, &name);
    else
      glDeleteTextures(1, &name);
  }
}

Result HostSurface::GetDevice(Device** device) { return DeviceOf(core, device); }

bool HostSurface::IsRenderTarget() const {
  // The kind is tested first because texture is null for the other kinds.
  return kind == Kind::kColourTarget || (kind == Kind::kTextureLevel && texture->IsRenderTarget());
}

// Answers for the format that was asked for; the renderbuffer itself is created with stencil bits
// in any case.
bool HostSurface::HasStencil() const {
  return desc.Format == D3DFMT_D24S8 || desc.Format == D3DFMT_D15S1 || desc.Format == D3DFMT_D24X4S4;
}

void HostSurface::Attach(uint32_t target) {
  static_assert(kDrawFramebuffer == GL_DRAW_FRAMEBUFFER);
  if (kind == Kind::kDepthStencil) {
    glFramebufferRenderbuffer(target, GL_DEPTH_STENCIL_ATTACHMENT, GL_RENDERBUFFER, name);
  } else if (kind == Kind::kColourTarget) {
    glFramebufferTexture2D(target, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, name, 0);
  } else {
    // Bind gives the texture its storage if it has none yet, which has to happen before it is
    // attached. It also changes the active unit's texture binding.
    glFramebufferTexture2D(target, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, texture->Bind(), static_cast<GLint>(level));
  }
}

bool HostSurface::ReadPixels(std::vector<uint8_t>* out, int32_t* pitch) {
  GlFormat gl{};
  // Block formats are refused because glReadPixels can't return compressed blocks.
  if (!GlFormatOf(desc.Format, &gl) || gl.blockBytes || !core->MakeCurrent()) return false;
  const uint32_t bytesPerPixel = FormatBitsPerPixel(desc.Format) / 8;
  *pitch = static_cast<int32_t>(desc.Width * bytesPerPixel);
  out->resize(static_cast<size_t>(desc.Width) * desc.Height * bytesPerPixel);
  GLint previous = 0;
  // The caller's read framebuffer is remembered and bound again below, so a readback doesn't
  // disturb the device's state.
  glGetIntegerv(GL_READ_FRAMEBUFFER_BINDING, &previous);
  GLuint framebuffer = 0;
  glGenFramebuffers(1, &framebuffer);
  glBindFramebuffer(GL_READ_FRAMEBUFFER, framebuffer);
  const GLuint source = kind == Kind::kColourTarget ? name : texture->Bind();
  glFramebufferTexture2D(GL_READ_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, source,
                         static_cast<GLint>(kind == Kind::kColourTarget ? 0 : level));
  // Rows in out are packed. With the default alignment of 4, a 3-pixel row of 24-bit colour would
  // take 12 bytes instead of 9 and run past the end of out.
  glPixelStorei(GL_PACK_ALIGNMENT, 1);
  glReadPixels(0, 0, static_cast<GLsizei>(desc.Width), static_cast<GLsizei>(desc.Height), gl.format, gl.type,
               out->data());
  glBindFramebuffer(GL_READ_FRAMEBUFFER, static_cast<GLuint>(previous));
  glDeleteFramebuffers(1, &framebuffer);
  return true;
}

// Writes the whole surface back, even after a lock of a smaller rectangle; pixels outside it
// return as they were read.
void HostSurface::WritePixels() {
  GlFormat gl{};
  if (!GlFormatOf(desc.Format, &gl) || !core->MakeCurrent()) return;
  const GLuint target = kind == Kind::kColourTarget ? name : texture->Bind();
  glBindTexture(GL_TEXTURE_2D, target);
  glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
  glTexSubImage2D(GL_TEXTURE_2D, static_cast<GLint>(kind == Kind::kColourTarget ? 0 : level), 0, 0,
                  static_cast<GLsizei>(desc.Width), static_cast<GLsizei>(desc.Height), gl.format, gl.type,
                  lockCopy.data());
}

Result HostSurface::LockRect(LockedRect* lockedRect, const Rect* rect, uint32_t flags) {
  if (!lockedRect) return D3DERR_INVALIDCALL;
  *lockedRect = {};
  if (locked || !RectInside(rect, desc.Width, desc.Height)) return D3DERR_INVALIDCALL;
  // Draws still held back must reach the pixels first, or the lock would miss them and they'd
  // later land on top of the caller's writes.
  core->DrawKeptDraws();
  // An ordinary texture level has its bytes in the texture, so the lock is passed on. The texture
  // tracks locks per level, so a second surface of the same level can't lock it at the same time.
  if (kind == Kind::kTextureLevel && !texture->IsRenderTarget()) {
    const Result result = texture->LockRect(level, lockedRect, rect, flags);
    locked = result == D3D_OK;
    return result;
  }
  if (kind == Kind::kDepthStencil) return D3DERR_INVALIDCALL;
  int32_t pitch = 0;
  if (!ReadPixels(&lockCopy, &pitch)) return D3DERR_INVALIDCALL;
  const uint32_t bytesPerPixel = FormatBitsPerPixel(desc.Format) / 8;
  const size_t x = rect ? static_cast<size_t>(rect->left) : 0, y = rect ? static_cast<size_t>(rect->top) : 0;
  lockedRect->Pitch = pitch;
  // At 640 pixels of 32 bits the pitch is 2560, so a rectangle starting at left 10, top 2 begins
  // at byte 2 * 2560 + 10 * 4 = 5160.
  lockedRect->pBits = lockCopy.data() + y * static_cast<size_t>(pitch) + x * bytesPerPixel;
  locked = true;
  lockWrites = !(flags & D3DLOCK_READONLY);
  return D3D_OK;
}

Result HostSurface::UnlockRect() {
  if (!locked) return D3DERR_INVALIDCALL;
  locked = false;
  if (kind == Kind::kTextureLevel && !texture->IsRenderTarget()) return texture->UnlockRect(level);
  // A read-only lock skips the upload, and anything the caller wrote into the copy is dropped.
  if (lockWrites) WritePixels();
  lockCopy.clear();
  lockCopy.shrink_to_fit();
  return D3D_OK;
}

// Textures.

HostTexture::HostTexture(CoreRef core, uint32_t width, uint32_t height, uint32_t levelCount, uint32_t usage,
                         Format format, Pool pool)
    : core(std::move(core)), usage(usage), format(format), pool(pool) {
  if (pool == D3DPOOL_DEFAULT) ++this->core->defaultPoolResources;
  for (uint32_t i = 0; i < levelCount; ++i) {
    // Each side halves separately and stops at 1: level 5 of a 64 x 16 texture is 2 x 1.
    Level level{std::max(1u, width >> i), std::max(1u, height >> i), 0, 0, {}};
    LevelShape(format, level.width, level.height, &level.pitch, &level.rows);
    // Render targets get no bytes, which is why LockRect on the texture refuses them.
    if (!IsRenderTarget()) level.bytes.assign(static_cast<size_t>(level.pitch) * level.rows, 0);
    levels.push_back(std::move(level));
  }
  levelLocked.assign(levelCount, 0);
}

HostTexture::~HostTexture() {
  if (pool == D3DPOOL_DEFAULT) --core->defaultPoolResources;
  if (name && core->MakeCurrent()) glDeleteTextures(1, &name);
}

Result HostTexture::GetDevice(Device** device) { return DeviceOf(core, device); }

Result HostTexture::GetLevelDesc(uint32_t level, SurfaceDesc* desc) {
  if (!desc || level >= levels.size()) return D3DERR_INVALIDCALL;
  const Level& l = levels[level];
  *desc = {format, D3DRTYPE_SURFACE, usage, pool, l.pitch * l.rows, D3DMULTISAMPLE_NONE, l.width, l.height};
  return D3D_OK;
}

Result HostTexture::GetSurfaceLevel(uint32_t level, Surface** surface) {
  if (!surface) return D3DERR_INVALIDCALL;
  *surface = nullptr;
  if (level >= levels.size()) return D3DERR_INVALIDCALL;
  *surface = new HostSurface(core, this, level);
  return D3D_OK;
}

Result HostTexture::LockRect(uint32_t level, LockedRect* locked, const Rect* rect, uint32_t flags) {
  if (!locked) return D3DERR_INVALIDCALL;
  *locked = {};
  if (level >= levels.size() || IsRenderTarget() || levelLocked[level]) return D3DERR_INVALIDCALL;
  Level& l = levels[level];
  if (!RectInside(rect, l.width, l.height)) return D3DERR_INVALIDCALL;
  core->DrawKeptDraws();
  GlFormat gl{};
  // The result can be ignored: for an unknown format gl stays zeroed and the offset is computed
  // per pixel.
  GlFormatOf(format, &gl);
  size_t offset = 0;
  if (rect) {
    const bool blocks = gl.blockBytes != 0;
    // A block can't be addressed from its middle, so the corner must lie on a multiple of 4. In a
    // 256-wide DXT1 level the pitch is 512, and left 8, top 4 gives 1 * 512 + 2 * 8 = 528.
    if (blocks && (rect->left % 4 || rect->top % 4)) return D3DERR_INVALIDCALL;
    offset = blocks ? static_cast<size_t>(rect->top / 4) * l.pitch + static_cast<size_t>(rect->left / 4) * gl.blockBytes
                    : static_cast<size_t>(rect->top) * l.pitch +
                          static_cast<size_t>(rect->left) * (FormatBitsPerPixel(format) / 8);
  }
  levelLocked[level] = 1;
  // One flag covers the texture, so writing a single level makes the next Bind upload all of them.
  if (!(flags & D3DLOCK_READONLY)) dirty = true;
  locked->Pitch = static_cast<int32_t>(l.pitch);
  locked->pBits = l.bytes.data() + offset;
  return D3D_OK;
}

Result HostTexture::UnlockRect(uint32_t level) {
  if (level >= levels.size() || !levelLocked[level]) return D3DERR_INVALIDCALL;
  levelLocked[level] = 0;
  return D3D_OK;
}

// Returns either the level's own bytes or expanded's buffer, which the next call overwrites; the
// result must be used before then.
const uint8_t* HostTexture::UploadBytes(const GlFormat& gl, const Level& level,
                                        std::vector<uint8_t>* expanded) const {
  if (!gl.paletted && !gl.blockBytes) return level.bytes.data();
  expanded->assign(size_t{level.width} * level.height * 4, 0);
  if (gl.blockBytes) {
    DecodeDxtLevel(format, level.bytes.data(), level.width, level.height, expanded->data());
    return expanded->data();
  }
  const PaletteEntry* palette = core->CurrentPalette();
  if (!palette) return expanded->data();  // no palette yet: black
  for (size_t y = 0; y < level.height; ++y)
    for (size_t x = 0; x < level.width; ++x)
      std::memcpy(expanded->data() + (y * level.width + x) * 4, &palette[level.bytes[y * level.pitch + x]], 4);
  return expanded->data();
}

// The texture must already be bound to the active unit. OpenGL keeps these values per texture, so
// the remembered copy stays right only if they are set nowhere else.
void HostTexture::ApplySampling(const Sampling& wanted) {
  const struct {
    GLenum parameter;
    int32_t Sampling::*field;
  } kParameters[] = {{GL_TEXTURE_WRAP_S, &Sampling::wrapS},
                     {GL_TEXTURE_WRAP_T, &Sampling::wrapT},
                     {GL_TEXTURE_MIN_FILTER, &Sampling::minFilter},
                     {GL_TEXTURE_MAG_FILTER, &Sampling::magFilter}};
  for (const auto& p : kParameters)
    if (wanted.*p.field != sampling.*p.field) glTexParameteri(GL_TEXTURE_2D, p.parameter, wanted.*p.field);
  sampling = wanted;
}

uint32_t HostTexture::Bind() {
  if (!name) {
    glGenTextures(1, &name);
    // A new OpenGL texture has default parameters. No real value is -1, so the next ApplySampling
    // sets all four.
    sampling = {-1, -1, -1, -1};
  }
  glBindTexture(GL_TEXTURE_2D, name);
  // A palette change alters the picture without touching the indices, so it has to force an
  // upload.
  if (format == D3DFMT_P8 && expandedWithPalette != core->paletteChanges) dirty = true;
  if (!dirty) return name;
  GlFormat gl{};
  // dirty stays set here, and the texture is left bound without any image.
  if (!GlFormatOf(format, &gl)) return name;
  dirty = false;
  expandedWithPalette = core->paletteChanges;
  const bool decode = gl.paletted || (gl.blockBytes && !core->compressedUpload);
  ApplySwizzle(gl);
  // A chain that stops before 1 x 1 counts as incomplete under a mipmap filter unless OpenGL is
  // told the last level.
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAX_LEVEL, static_cast<GLint>(levels.size() - 1));
  // Level rows aren't padded: a 16-bit level 3 pixels wide has a pitch of 6, where the default
  // alignment would step 8.
  glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
  std::vector<uint8_t> expanded;
  for (size_t i = 0; i < levels.size(); ++i) {
    const Level& l = levels[i];
    const auto w = static_cast<GLsizei>(l.width), h = static_cast<GLsizei>(l.height);
    // A null pointer only reserves storage and leaves its contents undefined, so marking a render
    // target dirty discards what was drawn into it.
    if (IsRenderTarget())
      glTexImage2D(GL_TEXTURE_2D, static_cast<GLint>(i), static_cast<GLint>(gl.internalFormat), w, h, 0, GL_BGRA,
                   GL_UNSIGNED_BYTE, nullptr);
    else if (decode)
      glTexImage2D(GL_TEXTURE_2D, static_cast<GLint>(i), GL_RGBA8, w, h, 0, GL_RGBA, GL_UNSIGNED_BYTE,
                   UploadBytes(gl, l, &expanded));
    else if (gl.blockBytes)
      glCompressedTexImage2D(GL_TEXTURE_2D, static_cast<GLint>(i), gl.internalFormat, w, h, 0,
                             static_cast<GLsizei>(l.bytes.size()), l.bytes.data());
    else
      glTexImage2D(GL_TEXTURE_2D, static_cast<GLint>(i), static_cast<GLint>(gl.internalFormat), w, h, 0, gl.format,
                   gl.type, l.bytes.data());
  }
  return name;
}

}  // namespace D3D8
