#pragma once
// The device's resources: buffers and textures keep their bytes in memory
// (what Lock hands out) and copy them to OpenGL objects when a draw needs
// them; render targets and depth-stencil surfaces live only in OpenGL.

#include <array>
#include <map>
#include <memory>
#include <vector>

#include "host/d3d8/direct3d.h"
#include "host/d3d8/gl_context.h"

namespace D3D8 {

// What the resources of one device share with it; outlives the device while
// any resource lives (then device is null and the GL objects are gone with
// the context).
struct DeviceCore {
  std::unique_ptr<GlContext> gl;
  Device* device = nullptr;
  uint32_t defaultPoolResources = 0;  // Reset refuses while any is alive
  bool compressedUpload = true;       // DXT to OpenGL as blocks (else decoded)
  // Texture palettes by number and the current one; paletteChanges counts
  // every change of what the current palette holds, so P8 textures know when
  // to expand their indices again.
  std::map<uint32_t, std::array<PaletteEntry, kPaletteEntries>> palettes;
  uint32_t currentPalette = 0;
  uint32_t paletteChanges = 0;
  bool MakeCurrent() const { return gl && gl->MakeCurrent(); }
  // The current palette's entries, null when it was never set.
  const PaletteEntry* CurrentPalette() const;
  // Has the device draw the instance draws it keeps, before a texture's or
  // surface's pixels are changed or read.
  void DrawKeptDraws() const;
  // Before a buffer's bytes (all of them, as they are) are written: the
  // device keeps a copy for the instance draws it keeps from that buffer.
  void BeforeBufferWrite(const void* buffer, const std::vector<uint8_t>& bytes) const;
};
using CoreRef = std::shared_ptr<DeviceCore>;

// The OpenGL upload shape of a texture or target format.
struct GlFormat {
  uint32_t internalFormat, format, type;
  int32_t swizzle[4];
  uint32_t blockBytes;  // compressed formats: bytes of a 4 x 4 block; 0 otherwise
  bool paletted;        // P8: indices expanded through the current palette to 8888
};
bool GlFormatOf(Format format, GlFormat* out);

template <class Interface>
class Counted : public Interface {
 public:
  uint32_t AddRef() override { return ++references; }
  uint32_t Release() override {
    const uint32_t left = --references;
    if (left == 0) delete this;
    return left;
  }
  uint32_t References() const { return references; }

 protected:
  uint32_t references = 1;
};

template <class Interface, class Desc>
class HostBuffer final : public Counted<Interface> {
 public:
  HostBuffer(CoreRef core, const Desc& desc) : core(std::move(core)), desc(desc), bytes(desc.Size) {
    if (desc.Pool == D3DPOOL_DEFAULT) ++this->core->defaultPoolResources;
  }
  Result GetDevice(Device** device) override;
  Result GetDesc(Desc* out) override {
    if (!out) return D3DERR_INVALIDCALL;
    *out = desc;
    return D3D_OK;
  }
  Result Lock(uint32_t offset, uint32_t size, uint8_t** data, uint32_t flags) override;
  Result Unlock() override;

  const std::vector<uint8_t>& Bytes() const { return bytes; }
  // Binds the OpenGL buffer to target, copying the bytes first when changed.
  void Bind(uint32_t target);

 private:
  ~HostBuffer() override;
  CoreRef core;
  Desc desc;
  std::vector<uint8_t> bytes;
  uint32_t name = 0;
  uint32_t locks = 0;
  bool dirty = true;
};
using HostVertexBuffer = HostBuffer<VertexBuffer, VertexBufferDesc>;
using HostIndexBuffer = HostBuffer<IndexBuffer, IndexBufferDesc>;

class HostTexture;

// A surface: the back buffer or a render target made for it, a depth-stencil
// surface, or one level of a texture.
class HostSurface final : public Counted<Surface> {
 public:
  static constexpr uint32_t kDrawFramebuffer = 0x8CA9;  // GL_DRAW_FRAMEBUFFER
  enum class Kind { kColourTarget, kDepthStencil, kTextureLevel };
  HostSurface(CoreRef core, Kind kind, const SurfaceDesc& desc, bool countsAsDefaultPool);
  HostSurface(CoreRef core, HostTexture* texture, uint32_t level);

  Result GetDevice(Device** device) override;
  Result GetDesc(SurfaceDesc* out) override {
    if (!out) return D3DERR_INVALIDCALL;
    *out = desc;
    return D3D_OK;
  }
  Result LockRect(LockedRect* locked, const Rect* rect, uint32_t flags) override;
  Result UnlockRect() override;

  Kind GetKind() const { return kind; }
  const SurfaceDesc& Desc() const { return desc; }
  bool IsRenderTarget() const;
  bool HasStencil() const;
  // Attaches the surface to the framebuffer bound at target (the draw
  // framebuffer unless told; colour or depth-stencil).
  void Attach(uint32_t target = kDrawFramebuffer);
  // Reads the pixels back in the format's memory layout, top row first.
  bool ReadPixels(std::vector<uint8_t>* out, int32_t* pitch);

 private:
  ~HostSurface() override;
  void WritePixels();
  CoreRef core;
  Kind kind;
  SurfaceDesc desc;
  bool countsAsDefaultPool;
  HostTexture* texture = nullptr;  // kTextureLevel: held
  uint32_t level = 0;
  uint32_t name = 0;  // colour target: texture; depth-stencil: renderbuffer
  // A lock of a target reads its pixels into this copy.
  std::vector<uint8_t> lockCopy;
  bool locked = false;
  bool lockWrites = false;
};

class HostTexture final : public Counted<Texture> {
 public:
  struct Level {
    uint32_t width, height, pitch, rows;
    std::vector<uint8_t> bytes;
  };
  HostTexture(CoreRef core, uint32_t width, uint32_t height, uint32_t levels, uint32_t usage, Format format,
              Pool pool);

  Result GetDevice(Device** device) override;
  uint32_t GetLevelCount() override { return static_cast<uint32_t>(levels.size()); }
  Result GetLevelDesc(uint32_t level, SurfaceDesc* desc) override;
  Result GetSurfaceLevel(uint32_t level, Surface** surface) override;
  Result LockRect(uint32_t level, LockedRect* locked, const Rect* rect, uint32_t flags) override;
  Result UnlockRect(uint32_t level) override;

  bool IsRenderTarget() const { return usage & D3DUSAGE_RENDERTARGET; }
  Format GetFormat() const { return format; }
  Level& LevelAt(uint32_t level) { return levels[level]; }
  // Binds the OpenGL texture to the active unit, copying changed levels first.
  uint32_t Bind();
  void MarkDirty() { dirty = true; }
  // How the texture is sampled (OpenGL wrap and filter values).
  struct Sampling {
    int32_t wrapS, wrapT, minFilter, magFilter;
  };
  // Gives the bound texture the sampling, each parameter only when it differs
  // from what this texture was last given.
  void ApplySampling(const Sampling& wanted);

 private:
  ~HostTexture() override;
  CoreRef core;
  uint32_t usage;
  // The level as OpenGL takes it: P8 indices through the current palette and,
  // on a driver without S3TC, DXT blocks decoded, both to 8888 in expanded.
  const uint8_t* UploadBytes(const GlFormat& gl, const Level& level, std::vector<uint8_t>* expanded) const;
  Format format;
  Pool pool;
  std::vector<Level> levels;
  std::vector<uint8_t> levelLocked;
  uint32_t name = 0;
  bool dirty = true;
  Sampling sampling{-1, -1, -1, -1};  // none given yet
  uint32_t expandedWithPalette = 0;  // the core's paletteChanges at the last expansion
};

// Checks a lock rectangle against a width and height (null: the whole).
bool RectInside(const Rect* rect, uint32_t width, uint32_t height);
// Maximum levels of a full chain down to 1 x 1.
uint32_t FullChainLevels(uint32_t width, uint32_t height);

}  // namespace D3D8
