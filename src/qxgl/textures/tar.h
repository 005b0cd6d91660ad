#pragma once
// QXGL::TAR, the graphics library's texture object: one texture stage's
// sampling settings over a shared, reference-counted Direct3D texture made
// from one entry of a shape file (or a render target or depth surface made
// by the library). A TAR is 48 bytes of 32-bit words, so that data modules
// hold it in place; it is made from raw memory by InitFromShape (or a
// constructor) and ends by Release, never by a destructor. The library keeps
// the last texture and sampling settings it wrote to each of the 8 stages
// and writes only what differs. Main thread only.

#include <cstdint>

#include "host/d3d8/types.h"
#include "platform/image/shape.h"

namespace D3D8 {
class Texture;
class Surface;
}  // namespace D3D8

namespace QXGL {

class DeviceContext;

namespace TARPrivate {
struct Shared;
}

// Direct3D texture address modes and filters as the TAR holds them.
enum TextureAddress : int32_t { kWrap = 1, kMirror = 2, kClamp = 3, kBorder = 4, kMirrorOnce = 5 };

class TAR {
 public:
  static constexpr int kStages = 8;

  // Default settings over a new library-allocated shared record (count 1,
  // palette -1, nothing else set).
  TAR();

  // Makes raw memory (a module record or a fresh 48 bytes) into a TAR over
  // the entry; a missing, unsupported or unreadable entry, or one without an
  // information attachment, shows the "fail" picture. The anisotropy word is
  // left as it is.
  void InitFromShape(Shape* entry);
  // Moves the TAR to another entry (null: the "fail" picture), keeping its
  // settings; an entry without an information attachment gets a record of
  // the library's own. False when no texture could be made.
  bool SetShape(Shape* entry);
  // Drops this TAR's record and shares the other's; the settings stay.
  void ShareFrom(TAR& other);
  Shape* GetShape() const;
  // Uploads the entry's palette attachment again (under a new palette
  // number) when it has one, then its pixels.
  void ReloadPalette();
  // Binds the texture and writes the changed sampling settings to the stage.
  void Apply();
  // Drops one reference of the shared record and leaves the device-pool list.
  void Release();
  // Copies the entry's pixels into every level of the texture.
  void Upload();

  // A new TAR (48 bytes of the library's) whose texture is a render target
  // of one level in the current context's colour format for the depth; null
  // while the adapter cannot render into textures or when creation fails.
  static TAR* CreateRenderTarget(int32_t width, int32_t height, int32_t bitsPerPixel);
  // A new TAR holding a depth surface of the context's format for the depth
  // bits (no stencil) and its multisample type; null as above.
  static TAR* CreateDepthTarget(DeviceContext* context, int32_t width, int32_t height, int32_t depthBits);
  // A new TAR with a record of its own over the entry (no information
  // attachment or format list asked), its texture made and filled.
  static TAR* CreateFromShape(Shape* entry);
  // Releases a TAR made by one of the three above and gives back its bytes.
  static void Delete(TAR* tar);

  // The shared record, null once released.
  TARPrivate::Shared* SharedRecord() const;
  // The Direct3D texture and depth surface of the record, null when none.
  D3D8::Texture* GetTexture() const;
  D3D8::Surface* GetDepthSurface() const;
  // The object the "PCEXTOBJ_" settings address: always the TAR itself.
  TAR* GetExtensionObject() { return this; }

  // Sets the clamp mode and the three address modes together.
  void SetClampMode(int32_t mode) { clampMode = addressU = addressV = addressW = mode; }

  int32_t stage;
  int32_t clampMode;
  int32_t addressU, addressV, addressW;
  int32_t maxAnisotropy;
  int32_t filter;  // magnification and minification
  float mipMapLodBias;
  int32_t mipFilter;
  uint32_t shared;     // the shared record's slot in the resource table, 0 for none
  uint32_t extension;  // 1: the TAR is its own extension object
  uint32_t unused;

 private:
  void SetDefaults();
  void Attach(TARPrivate::Shared* record);
  void DropReference();
  bool SetUp(Shape* entry);
};
static_assert(sizeof(TAR) == 48, "a TAR fills the 48-byte record of a data module");

// Before a device reset every render-target and depth TAR releases its
// Direct3D resource; after it they are made again (left empty on failure).
void ReleaseDeviceTextures();
void RestoreDeviceTextures();
// Sets the stage shadows (bound textures and sampling states) to unknown: at
// device creation and after a reset.
void ResetTextureStageShadows();
// The next palette number; numbers are never reused.
int32_t NextPaletteNumber();

}  // namespace QXGL
