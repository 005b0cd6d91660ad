/*
 * Creates, fills, binds and destroys the Direct3D 8 resources behind texture objects that share a
 * reference-counted record. A TAR stores only a slot number, which the getters resolve through the
 * resource table, so TARs with the same slot see the same texture. A shape passes through Attach,
 * SetUp and Upload, and Apply later sends the texture and changed settings to a stage. Render
 * targets and depth surfaces are also listed in DevicePool, so that they can be released before a
 * device reset and made again after it. ResetTextureStageShadows must follow a reset, or Apply
 * compares against settings the device has lost.
 */
#include "qxgl/textures/tar.h"

#include <algorithm>
#include <cstring>
#include <iterator>
#include <list>
#include <new>

#include "host/d3d8/d3dx.h"
#include "host/d3d8/direct3d.h"
#include "qxgl/caps/caps.h"
#include "qxgl/caps/vendor_quirks.h"
#include "qxgl/core/library_hooks.h"
#include "qxgl/device/device.h"
#include "qxgl/device/device_context.h"
#include "qxgl/device/target_bindings.h"
#include "qxgl/state/device_cache.h"
#include "qxgl/textures/fail_shape.h"
#include "qxgl/textures/shape_container.h"
#include "qxgl/textures/tar_shared.h"

namespace QXGL {
namespace {

using namespace D3D8;
using TARPrivate::Resources;
using TARPrivate::Shared;

// Marks a shadow value as not known, so that the next differing setting is written to the device
// whatever it held before.
constexpr int32_t kUnknown = -1;

// The sampling states the library last wrote to each texture stage (the
// bound texture is the device call cache's).
struct StageShadow {
  int32_t addressU, addressV, addressW, maxAnisotropy, filter, mipFilter;
  float lodBias;
};
// Apply trusts these values to match the device, so code that sets one of these states directly
// must update or reset them too. The zeros they start with would hide a first write of 0, which is
// why a new device needs ResetTextureStageShadows before Apply.
StageShadow gStages[TAR::kStages] = {};

// The TARs whose resources live in the default pool.
enum PoolKind : int32_t { kRenderTarget = 1, kDepthStencil = 2 };
struct PoolNode {
  TAR* tar;
  PoolKind kind;
};
// The list holds plain TAR pointers and owns nothing. A TAR must therefore leave it before its
// memory is freed, or the next reset would follow a dangling pointer.
std::list<PoolNode>& DevicePool() {
  static std::list<PoolNode> pool;
  return pool;
}

int32_t gPaletteCounter = 0;

// The count starts at 0 and the caller adds its own reference. The palette number is -1 because 0
// is a real number, the first that NextPaletteNumber gives out. The flag tells DropReference that
// this record is the library's to free, unlike one claimed from a shape.
Shared* NewLibraryRecord() {
  auto* record = static_cast<Shared*>(Alloc(sizeof(Shared), nullptr));
  if (!record) return nullptr;
  std::memset(record, 0, sizeof(Shared));
  record->paletteNumber = -1;
  record->flags = TARPrivate::kLibraryAllocated;
  return record;
}

// Without a caps record no format counts as supported, so UsableEntry then falls back to the
// "fail" picture.
bool FormatSupported(Format format) {
  const CapsRecord* caps = CurrentCaps();
  if (!caps || format == 0) return false;
  return std::find(std::begin(caps->textureFormats), std::end(caps->textureFormats), format) !=
         std::end(caps->textureFormats);
}

bool RenderTargetsRefused() {
  const CapsRecord* caps = CurrentCaps();
  return caps && (caps->quirks & kQuirkNoRenderTargets);
}

// The entry a TAR shows: the entry itself when a texture can be made of it.
Shape* UsableEntry(Shape* entry) {
  // The null test has to come first, since the other two read the entry. The "fail" picture is
  // returned without passing the same tests.
  if (!entry || !FormatSupported(ShapeD3DFormat(entry)) || !CheckTextureShape(entry)) return FailShape();
  return entry;
}

// Takes a new palette number on each call and leaves the record's number alone when the shape has
// no palette. The number is assigned even without a device; only the colours are then not sent.
void UploadPalette(Shared* record, Resources* resources) {
  const Shape* palette = FindShapePalette(resources->entry);
  if (!palette) return;
  record->paletteNumber = NextPaletteNumber();
  resources->paletteData = SHAPE_paletteentries(palette);
  PaletteEntry entries[kPaletteEntries];
  ConvertShapePalette(palette, entries);
  if (D3D8::Device* device = GetD3DDevice()) device->SetPaletteEntries(static_cast<uint32_t>(record->paletteNumber), entries);
}

void AddToDevicePool(TAR* tar, PoolKind kind) { DevicePool().push_front({tar, kind}); }

void RemoveFromDevicePool(const TAR* tar) {
  DevicePool().remove_if([tar](const PoolNode& node) { return node.tar == tar; });
}

TAR* NewTAR() {
  void* memory = Alloc(sizeof(TAR), "QXGL::TAR");
  if (!memory) return nullptr;
  std::memset(memory, 0, sizeof(TAR));
  // A constructor cannot return a failure, so a missing shared record is the sign that it ran out
  // of memory or slots. The raw bytes are then given back here.
  auto* tar = new (memory) TAR();
  if (!tar->SharedRecord()) {
    Free(memory, sizeof(TAR));
    return nullptr;
  }
  return tar;
}

}  // namespace

int32_t NextPaletteNumber() { return gPaletteCounter++; }

TAR::TAR() : maxAnisotropy(1), shared(0), unused(0) {
  SetDefaults();
  Shared* record = NewLibraryRecord();
  if (!record) return;
  Attach(record);
  // Attach leaves the slot at 0 when it fails. The record has no other owner yet, so it is freed
  // here rather than through DropReference.
  if (!shared) {
    Free(record, sizeof(Shared));
    return;
  }
  record->count = 1;
}

// Leaves maxAnisotropy out on purpose of its callers: the constructor sets it to 1, while
// InitFromShape keeps the word already in memory.
void TAR::SetDefaults() {
  stage = 0;
  clampMode = addressU = addressV = addressW = kWrap;
  filter = 2;
  mipMapLodBias = 0.0f;
  mipFilter = 2;
  extension = 1;
}


Shared* TAR::SharedRecord() const {
  const Resources* resources = TARPrivate::ResourcesAt(shared);
  return resources ? resources->record : nullptr;
}

Texture* TAR::GetTexture() const {
  const Resources* resources = TARPrivate::ResourcesAt(shared);
  return resources ? resources->texture : nullptr;
}

Surface* TAR::GetDepthSurface() const {
  const Resources* resources = TARPrivate::ResourcesAt(shared);
  return resources ? resources->depthSurface : nullptr;
}

Shape* TAR::GetShape() const {
  const Resources* resources = TARPrivate::ResourcesAt(shared);
  return resources ? resources->entry : nullptr;
}

// Reuses the record's resources when it already has some, which is how several TARs over one shape
// come to share a texture; otherwise it makes new ones. It does not touch the count, so the caller
// must add the reference, and must check the slot for 0 first.
void TAR::Attach(Shared* record) {
  shared = 0;
  if (!TARPrivate::ResourcesOf(record) && TARPrivate::NewResources(record) == 0) return;
  shared = record->resources;
}

// Step 2.5: the record's texture, palette and pixel addresses for the entry.
bool TAR::SetUp(Shape* entry) {
  Shared* record = SharedRecord();
  Resources* resources = TARPrivate::ResourcesAt(shared);
  if (!record || !resources) return false;
  record->width = entry->width;
  record->height = entry->height;
  // The base picture counts as a level: a shape with 3 mips gets 4 levels, for example 64, 32, 16
  // and 8 pixels wide.
  record->mipLevels = entry->mips() + 1;
  record->bitsPerPixel = SHAPE_bitsperpixel(entry);
  record->format = ShapeD3DFormat(entry);
  record->paletteNumber = -1;
  record->flags |= TARPrivate::kSetUp;
  resources->entry = entry;
  resources->paletteData = nullptr;
  // One pitch per level, indexed by level in Upload. DropReference computes the size to free from
  // mipLevels, so that value must not change while the array lives.
  if (!resources->pitches) {
    resources->pitches = static_cast<int32_t*>(
        Alloc(sizeof(int32_t) * static_cast<size_t>(record->mipLevels), "TARPrivate::mShared.mpPitch"));
    if (resources->pitches) std::memset(resources->pitches, 0, sizeof(int32_t) * record->mipLevels);
  }
  UploadPalette(record, resources);
  resources->pixelData = SHAPE_pixels(entry);
  D3D8::Device* device = GetD3DDevice();
  // The record is already filled in at this point but has no texture. InitFromShape and SetShape
  // test for the texture, so a later TAR over the same record tries the set-up again.
  if (!device) return false;
  const auto width = static_cast<uint32_t>(record->width), height = static_cast<uint32_t>(record->height);
  const auto levels = static_cast<uint32_t>(record->mipLevels);
  // Managed and system-memory textures both survive a device reset, so TARs made here need no
  // place in DevicePool. System memory is tried only when the managed pool refuses.
  if (Failed(device->CreateTexture(width, height, levels, 0, record->format, D3DPOOL_MANAGED, &resources->texture)) &&
      Failed(device->CreateTexture(width, height, levels, 0, record->format, D3DPOOL_SYSTEMMEM,
                                   &resources->texture))) {
    resources->texture = nullptr;
    Print(1, "QXGL::TAR - no texture of %d x %d in format %u\n", record->width, record->height, record->format);
    return false;
  }
  return true;
}

void TAR::InitFromShape(Shape* entry) {
  SetDefaults();
  // The memory may be a raw module record, so the old word is not a slot and must be overwritten,
  // not released. Calling this on a live TAR would lose its reference.
  shared = 0;
  entry = UsableEntry(entry);
  Shared* record = ClaimShapeInfo(entry);
  if (!record) {
    record = NewLibraryRecord();
    entry = FailShape();
    if (!record) return;
  }
  Attach(record);
  if (!shared) {
    // A record claimed from the shape is not the library's memory, so only a library record may be
    // freed.
    if (record->flags & TARPrivate::kLibraryAllocated) Free(record, sizeof(Shared));
    return;
  }
  ++record->count;
  // A record that already has a texture keeps it, but its pixels are still copied again by Upload.
  // SetShape differs: it returns early in that case.
  if (!GetTexture()) SetUp(entry);
  Upload();
}

bool TAR::SetShape(Shape* entry) {
  entry = UsableEntry(entry);
  // The old reference goes before the new record is attached, because Attach overwrites the slot
  // that DropReference needs.
  DropReference();
  Shared* record = ClaimShapeInfo(entry);
  if (!record) record = NewLibraryRecord();
  if (!record) return false;
  Attach(record);
  if (!shared) {
    if (record->flags & TARPrivate::kLibraryAllocated) Free(record, sizeof(Shared));
    return false;
  }
  // Counted before the set-up, so that a failed one is still released in balance.
  ++record->count;
  if (GetTexture()) return true;
  const bool made = SetUp(entry);
  Upload();
  return made;
}

void TAR::ShareFrom(TAR& other) {
  // Sharing with itself could drop the last reference and destroy the very record that is about to
  // be shared.
  if (&other == this) return;
  DropReference();
  Shared* record = other.SharedRecord();
  if (!record) return;
  shared = other.shared;
  ++record->count;
}

void TAR::ReloadPalette() {
  Shared* record = SharedRecord();
  Resources* resources = TARPrivate::ResourcesAt(shared);
  if (!record || !resources || !resources->entry) return;
  // The new number lands in the shared record, so other TARs on that record select the new palette
  // at their next Apply.
  UploadPalette(record, resources);
  Upload();
}

void TAR::Upload() {
  Shared* record = SharedRecord();
  Resources* resources = TARPrivate::ResourcesAt(shared);
  if (!record || !resources || !resources->pixelData || !resources->texture || !resources->entry) return;
  // The texture may have fewer levels than the record asks for. Taking the smaller number keeps
  // the loop inside both the texture and the pitch array.
  const uint32_t levels = std::min(resources->texture->GetLevelCount(), static_cast<uint32_t>(record->mipLevels));
  for (uint32_t level = 0; level < levels; ++level) {
    Surface* surface = nullptr;
    if (Failed(resources->texture->GetSurfaceLevel(level, &surface))) continue;
    LockedRect locked{};
    // The lock serves only to learn the pitch, so it is undone at once. If it fails, the pitch
    // stays 0 and the level is reported instead of copied.
    if (Succeeded(surface->LockRect(&locked, nullptr, D3DLOCK_READONLY | D3DLOCK_NOSYSLOCK))) surface->UnlockRect();
    if (resources->pitches) resources->pitches[level] = locked.Pitch;
    SurfaceDesc desc{};
    surface->GetDesc(&desc);
    size_t bytes = 0;
    const uint8_t* pixels = ShapeLevelPixels(resources->entry, static_cast<int>(level), &bytes);
    // The surface's pitch is the source pitch: rows of the shape lie the
    // same way, and a level must hold every row the copy reads.
    const bool blocks = record->format == D3DFMT_DXT1 || record->format == D3DFMT_DXT3 ||
                        record->format == D3DFMT_DXT5;
    // DXT formats store rows of 4x4 blocks, rounded up: a height of 64 gives 16 rows and a height
    // of 2 gives (2 + 3) / 4 = 1. With a pitch of 512, the 64-high level needs 16 * 512 = 8192
    // bytes from the shape.
    const size_t rows = blocks ? (desc.Height + 3) / 4 : desc.Height;
    const Rect whole{0, 0, static_cast<int32_t>(desc.Width), static_cast<int32_t>(desc.Height)};
    if (pixels && locked.Pitch > 0 && rows * static_cast<size_t>(locked.Pitch) <= bytes)
      D3DXLoadSurfaceFromMemory(surface, nullptr, &whole, pixels, record->format, static_cast<uint32_t>(locked.Pitch),
                                nullptr, &whole, D3DX_FILTER_NONE, 0);
    else
      Print(1, "QXGL::TAR::Upload - level %u of the shape does not fill its surface\n", level);
    // GetSurfaceLevel added a reference, which has to be returned for each level or the texture
    // could never be destroyed.
    surface->Release();
  }
}

void TAR::Apply() {
  D3D8::Device* device = GetD3DDevice();
  if (!device || stage < 0 || stage >= kStages) return;
  StageShadow& shadow = gStages[stage];
  const auto s = static_cast<uint32_t>(stage);
  Texture* texture = GetTexture();
  // Both the cache and the device are told, in step; a null texture is passed on as well and
  // leaves the stage empty.
  if (GetStageTexture(s) != texture) {
    SetStageTexture(s, texture);
    device->SetTexture(s, texture);
  }
  const Shared* record = SharedRecord();
  // The palette is not shadowed, so it is selected on every Apply, even when the texture was
  // already bound.
  if (record && record->paletteNumber != -1)
    device->SetCurrentTexturePalette(static_cast<uint32_t>(record->paletteNumber));
  auto write = [&](int32_t value, int32_t& last, std::initializer_list<TextureStageStateType> states) {
    if (value == last) return;
    last = value;
    for (TextureStageStateType state : states) device->SetTextureStageState(s, state, static_cast<uint32_t>(value));
  };
  write(addressU, shadow.addressU, {D3DTSS_ADDRESSU});
  write(addressV, shadow.addressV, {D3DTSS_ADDRESSV});
  write(addressW, shadow.addressW, {D3DTSS_ADDRESSW});
  write(maxAnisotropy, shadow.maxAnisotropy, {D3DTSS_MAXANISOTROPY});
  // One setting drives both filters, so a single shadow value is enough for the two states.
  write(filter, shadow.filter, {D3DTSS_MAGFILTER, D3DTSS_MINFILTER});
  write(mipFilter, shadow.mipFilter, {D3DTSS_MIPFILTER});
  if (mipMapLodBias != shadow.lodBias) {
    shadow.lodBias = mipMapLodBias;
    uint32_t bits = 0;
    // The device takes the float's bit pattern in an integer, not a converted number: -1.0f goes
    // out as 0xBF800000, and a cast would lose fractions.
    std::memcpy(&bits, &mipMapLodBias, 4);
    device->SetTextureStageState(s, D3DTSS_MIPMAPLODBIAS, bits);
  }
}

// Step 6: one reference less; the last one releases the Direct3D objects.
void TAR::DropReference() {
  Shared* record = SharedRecord();
  Resources* resources = TARPrivate::ResourcesAt(shared);
  if (!record || !resources) {
    shared = 0;
    return;
  }
  if (--record->count > 0) return;
  record->count = 0;
  // Only the stage this TAR names is checked. It is unbound before the texture is released, so
  // that the stage cache does not keep a pointer to a destroyed texture.
  if (stage >= 0 && stage < kStages && resources->texture &&
      GetStageTexture(static_cast<uint32_t>(stage)) == resources->texture)
    UnbindStageTexture(static_cast<uint32_t>(stage));
  if (resources->texture) resources->texture->Release();
  if (resources->depthSurface) resources->depthSurface->Release();
  if (resources->pitches) Free(resources->pitches, sizeof(int32_t) * static_cast<size_t>(record->mipLevels));
  // The slot is freed after the objects it points to, and the record last, since its mipLevels and
  // flags are still read above. A record that belongs to a shape stays, with slot 0, and can be
  // attached afresh.
  TARPrivate::FreeResources(shared);
  record->resources = 0;
  record->flags &= ~TARPrivate::kSetUp;
  if (record->flags & TARPrivate::kLibraryAllocated) Free(record, sizeof(Shared));
  shared = 0;
}

void TAR::Release() {
  DropReference();
  RemoveFromDevicePool(this);
}

void TAR::Delete(TAR* tar) {
  if (!tar) return;
  // No texture render context may keep drawing into it, nor find it at a reset.
  DropTargetBindings(tar);
  // Release finds the list node by the TAR's address, so it must run before the bytes are freed.
  tar->Release();
  Free(tar, sizeof(TAR));
}

TAR* TAR::CreateRenderTarget(int32_t width, int32_t height, int32_t bitsPerPixel) {
  D3D8::Device* device = GetD3DDevice();
  const QXGL::Device* library = GetDevice();
  auto* context = library ? dynamic_cast<DeviceContext*>(library->GetCurrentContext()) : nullptr;
  if (RenderTargetsRefused() || !device || !context || width <= 0 || height <= 0) return nullptr;
  const Format format = context->ColourFormatForDepth(bitsPerPixel);
  TAR* tar = NewTAR();
  // Either half may have failed. Delete accepts null, so one path covers both.
  if (!tar || format == 0) {
    Delete(tar);
    return nullptr;
  }
  // The record is rewritten as a whole, so its count, resource slot and flags are carried over;
  // losing them would break the later release. The palette number -1 keeps Apply from selecting a
  // palette.
  Shared* record = tar->SharedRecord();
  Resources* resources = TARPrivate::ResourcesAt(tar->shared);
  *record = Shared{record->count, width, height, 1, bitsPerPixel, format, record->resources, -1,
                   record->flags | TARPrivate::kSetUp, {}};
  if (Failed(device->CreateTexture(static_cast<uint32_t>(width), static_cast<uint32_t>(height), 1,
                                   D3DUSAGE_RENDERTARGET, format, D3DPOOL_DEFAULT, &resources->texture))) {
    resources->texture = nullptr;
    Delete(tar);
    return nullptr;
  }
  // Direct3D 8 cannot reset a device while default-pool resources exist, so the target is listed
  // once its creation has succeeded.
  AddToDevicePool(tar, kRenderTarget);
  return tar;
}

TAR* TAR::CreateDepthTarget(DeviceContext* context, int32_t width, int32_t height, int32_t depthBits) {
  D3D8::Device* device = GetD3DDevice();
  if (RenderTargetsRefused() || !device || !context || width <= 0 || height <= 0) return nullptr;
  int32_t depth = depthBits, stencil = 0;
  Format format = 0;
  // The format is chosen before the TAR is made, so a refusal leaves nothing to undo.
  if (!context->ChooseDepthStencilFormat(depth, stencil, format)) return nullptr;
  TAR* tar = NewTAR();
  if (!tar) return nullptr;
  Shared* record = tar->SharedRecord();
  Resources* resources = TARPrivate::ResourcesAt(tar->shared);
  *record = Shared{record->count, width, height, 1, depth, format, record->resources, -1,
                   record->flags | TARPrivate::kSetUp, {}};
  if (Failed(device->CreateDepthStencilSurface(static_cast<uint32_t>(width), static_cast<uint32_t>(height), format,
                                               context->GetMultisampleType(), &resources->depthSurface))) {
    resources->depthSurface = nullptr;
    Delete(tar);
    return nullptr;
  }
  AddToDevicePool(tar, kDepthStencil);
  return tar;
}

TAR* TAR::CreateFromShape(Shape* entry) {
  if (!entry || !CheckTextureShape(entry)) entry = FailShape();
  TAR* tar = NewTAR();
  if (!tar) return nullptr;
  // A failed set-up is not reported: the TAR is still returned, Upload does nothing without a
  // texture, and GetTexture gives null.
  tar->SetUp(entry);
  tar->Upload();
  return tar;
}

void ReleaseDeviceTextures() {
  for (PoolNode& node : DevicePool()) {
    Resources* resources = TARPrivate::ResourcesAt(node.tar->shared);
    if (!resources) continue;
    if (resources->texture) resources->texture->Release();
    if (resources->depthSurface) resources->depthSurface->Release();
    // Clearing the pointers keeps a TAR deleted before the restore from releasing them twice. The
    // record and its slot stay, with the size and format needed to make the resource again.
    resources->texture = nullptr;
    resources->depthSurface = nullptr;
  }
}

void RestoreDeviceTextures() {
  D3D8::Device* device = GetD3DDevice();
  const QXGL::Device* library = GetDevice();
  auto* context = library ? dynamic_cast<DeviceContext*>(library->GetCurrentContext()) : nullptr;
  if (!device) return;
  for (PoolNode& node : DevicePool()) {
    const Shared* record = node.tar->SharedRecord();
    Resources* resources = TARPrivate::ResourcesAt(node.tar->shared);
    if (!record || !resources) continue;
    // The new resource goes into the old slot, so every TAR sharing it sees the replacement
    // without being changed. Its contents are not restored and have to be drawn again.
    const auto width = static_cast<uint32_t>(record->width), height = static_cast<uint32_t>(record->height);
    if (node.kind == kRenderTarget &&
        Failed(device->CreateTexture(width, height, static_cast<uint32_t>(record->mipLevels), D3DUSAGE_RENDERTARGET,
                                     record->format, D3DPOOL_DEFAULT, &resources->texture)))
      resources->texture = nullptr;
    if (node.kind == kDepthStencil &&
        Failed(device->CreateDepthStencilSurface(width, height, record->format,
                                                 context ? context->GetMultisampleType() : 0,
                                                 &resources->depthSurface)))
      resources->depthSurface = nullptr;
  }
}

void ResetTextureStageShadows() {
  ForgetStageTextures();
  // The bias has no unknown value; 0.0f is used because it is Direct3D's default for that state,
  // so a TAR with no bias needs no write.
  for (StageShadow& shadow : gStages)
    shadow = {kUnknown, kUnknown, kUnknown, kUnknown, kUnknown, kUnknown, 0.0f};
}

}  // namespace QXGL
