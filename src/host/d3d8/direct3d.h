#pragma once
// The Direct3D-8-shaped object of the host and its device, drawing through
// OpenGL: adapter questions (identifier, modes, format checks, caps), one
// device per object with its back buffer, depth-stencil surface, textures,
// vertex and index buffers, shaders, render and texture-stage states,
// transforms and draws. Objects are reference-counted: the creator holds one
// reference, Release at 0 frees them. Calls answer with the Result codes of
// types.h; bad arguments give D3DERR_INVALIDCALL. Main thread only.

#include <cstdint>

#include "host/d3d8/types.h"

namespace D3D8 {

constexpr uint32_t kSdkVersion = 220;

class Device;

class Unknown {
 public:
  virtual uint32_t AddRef() = 0;
  virtual uint32_t Release() = 0;

 protected:
  virtual ~Unknown() = default;
};

// A two-dimensional image: the back buffer, a depth-stencil surface or a
// texture level. Locking the back buffer reads the rendered pixels back.
class Surface : public Unknown {
 public:
  virtual Result GetDevice(Device** device) = 0;
  virtual Result GetDesc(SurfaceDesc* desc) = 0;
  // rect null: the whole surface. Depth-stencil surfaces other than
  // D16_LOCKABLE cannot be locked.
  virtual Result LockRect(LockedRect* locked, const Rect* rect, uint32_t flags) = 0;
  virtual Result UnlockRect() = 0;
};

class BaseTexture : public Unknown {
 public:
  virtual Result GetDevice(Device** device) = 0;
  virtual uint32_t GetLevelCount() = 0;
};

class Texture : public BaseTexture {
 public:
  virtual Result GetLevelDesc(uint32_t level, SurfaceDesc* desc) = 0;
  virtual Result GetSurfaceLevel(uint32_t level, Surface** surface) = 0;
  virtual Result LockRect(uint32_t level, LockedRect* locked, const Rect* rect, uint32_t flags) = 0;
  virtual Result UnlockRect(uint32_t level) = 0;
};

class VertexBuffer : public Unknown {
 public:
  virtual Result GetDevice(Device** device) = 0;
  virtual Result GetDesc(VertexBufferDesc* desc) = 0;
  // size 0 locks from offset to the end. Out of range: D3DERR_INVALIDCALL.
  virtual Result Lock(uint32_t offset, uint32_t size, uint8_t** data, uint32_t flags) = 0;
  virtual Result Unlock() = 0;
};

class IndexBuffer : public Unknown {
 public:
  virtual Result GetDevice(Device** device) = 0;
  virtual Result GetDesc(IndexBufferDesc* desc) = 0;
  virtual Result Lock(uint32_t offset, uint32_t size, uint8_t** data, uint32_t flags) = 0;
  virtual Result Unlock() = 0;
};

class Direct3D;

// The rendering device. While it is lost (TestCooperativeLevel answers
// D3DERR_DEVICELOST, later D3DERR_DEVICENOTRESET) draws and clears do
// nothing, Present answers D3DERR_DEVICELOST, and Reset fails with
// D3DERR_INVALIDCALL as long as any default-pool resource or reference to
// the back buffer or automatic depth-stencil surface is still held.
class Device : public Unknown {
 public:
  virtual Result TestCooperativeLevel() = 0;
  virtual uint32_t GetAvailableTextureMem() = 0;
  virtual Result GetDirect3D(Direct3D** direct3D) = 0;
  virtual Result GetDeviceCaps(Caps* caps) = 0;
  virtual Result GetDisplayMode(DisplayMode* mode) = 0;
  virtual Result GetCreationParameters(CreationParameters* parameters) = 0;
  virtual Result Reset(PresentParameters* parameters) = 0;
  // Rectangles, window override and dirty region must be null.
  virtual Result Present(const Rect* source, const Rect* destination, host::Window* windowOverride,
                         const void* dirtyRegion) = 0;
  virtual Result GetBackBuffer(uint32_t index, uint32_t type, Surface** surface) = 0;

  virtual Result CreateTexture(uint32_t width, uint32_t height, uint32_t levels, uint32_t usage, Format format,
                               Pool pool, Texture** texture) = 0;
  virtual Result CreateVertexBuffer(uint32_t length, uint32_t usage, uint32_t fvf, Pool pool,
                                    VertexBuffer** buffer) = 0;
  virtual Result CreateIndexBuffer(uint32_t length, uint32_t usage, Format format, Pool pool,
                                   IndexBuffer** buffer) = 0;
  virtual Result CreateDepthStencilSurface(uint32_t width, uint32_t height, Format format, uint32_t multiSample,
                                           Surface** surface) = 0;
  // The current render target and depth-stencil surface (back buffer and
  // automatic depth-stencil unless set otherwise); a null depth surface
  // renders without depth.
  virtual Result SetRenderTarget(Surface* renderTarget, Surface* depthStencil) = 0;
  virtual Result GetRenderTarget(Surface** surface) = 0;
  virtual Result GetDepthStencilSurface(Surface** surface) = 0;

  virtual Result BeginScene() = 0;
  virtual Result EndScene() = 0;
  // rects null with count 0: the whole viewport.
  virtual Result Clear(uint32_t count, const Rect* rects, uint32_t flags, Color color, float z,
                       uint32_t stencil) = 0;
  virtual Result SetTransform(TransformStateType state, const Matrix* matrix) = 0;
  virtual Result GetTransform(TransformStateType state, Matrix* matrix) = 0;
  virtual Result SetViewport(const Viewport* viewport) = 0;
  virtual Result GetViewport(Viewport* viewport) = 0;
  virtual Result SetMaterial(const Material* material) = 0;
  virtual Result GetMaterial(Material* material) = 0;
  virtual Result SetLight(uint32_t index, const Light* light) = 0;
  virtual Result GetLight(uint32_t index, Light* light) = 0;
  virtual Result LightEnable(uint32_t index, int32_t enable) = 0;
  virtual Result GetLightEnable(uint32_t index, int32_t* enable) = 0;
  virtual Result SetRenderState(RenderStateType state, uint32_t value) = 0;
  virtual Result GetRenderState(RenderStateType state, uint32_t* value) = 0;
  virtual Result SetTexture(uint32_t stage, BaseTexture* texture) = 0;
  virtual Result GetTexture(uint32_t stage, BaseTexture** texture) = 0;
  virtual Result SetTextureStageState(uint32_t stage, TextureStageStateType type, uint32_t value) = 0;
  virtual Result GetTextureStageState(uint32_t stage, TextureStageStateType type, uint32_t* value) = 0;

  virtual Result DrawPrimitive(PrimitiveType type, uint32_t startVertex, uint32_t primitiveCount) = 0;
  // Indices count from the base vertex index given to SetIndices.
  virtual Result DrawIndexedPrimitive(PrimitiveType type, uint32_t minIndex, uint32_t numVertices,
                                      uint32_t startIndex, uint32_t primitiveCount) = 0;
  virtual Result DrawPrimitiveUP(PrimitiveType type, uint32_t primitiveCount, const void* vertices,
                                 uint32_t stride) = 0;
  virtual Result DrawIndexedPrimitiveUP(PrimitiveType type, uint32_t minIndex, uint32_t numVertices,
                                        uint32_t primitiveCount, const void* indices, Format indexFormat,
                                        const void* vertices, uint32_t stride) = 0;

  // Vertex shaders: a handle is either a fixed-function vertex format (FVF
  // bits, below 0x10000) or one made by CreateVertexShader (odd, above it).
  // declaration and function are token arrays; the declaration ends with
  // D3DVSD_END, the function with 0x0000FFFF; function null makes a
  // fixed-function shader over the declared streams.
  virtual Result CreateVertexShader(const uint32_t* declaration, const uint32_t* function, uint32_t* handle,
                                    uint32_t usage) = 0;
  virtual Result SetVertexShader(uint32_t handle) = 0;
  virtual Result GetVertexShader(uint32_t* handle) = 0;
  virtual Result DeleteVertexShader(uint32_t handle) = 0;
  virtual Result SetVertexShaderConstant(uint32_t reg, const void* data, uint32_t count) = 0;
  virtual Result CreatePixelShader(const uint32_t* function, uint32_t* handle) = 0;
  virtual Result SetPixelShader(uint32_t handle) = 0;
  virtual Result GetPixelShader(uint32_t* handle) = 0;
  virtual Result DeletePixelShader(uint32_t handle) = 0;
  virtual Result SetPixelShaderConstant(uint32_t reg, const void* data, uint32_t count) = 0;
  virtual Result SetStreamSource(uint32_t stream, VertexBuffer* buffer, uint32_t stride) = 0;
  virtual Result SetIndices(IndexBuffer* buffer, uint32_t baseVertexIndex) = 0;

  // Texture palettes: 256 entries kept under a number; P8 textures are drawn
  // through the current one (none until set: they draw black). The base
  // answers D3DERR_INVALIDCALL, for stand-ins without palettes.
  virtual Result SetPaletteEntries(uint32_t number, const PaletteEntry* entries);
  virtual Result GetPaletteEntries(uint32_t number, PaletteEntry* entries);
  virtual Result SetCurrentTexturePalette(uint32_t number);
  virtual Result GetCurrentTexturePalette(uint32_t* number);

  // Whether the device can draw with its current states in one pass: the
  // lost state while the device is lost, else D3D_OK with one pass (the
  // OpenGL device draws every state combination the caps offer in one pass).
  virtual Result ValidateDevice(uint32_t* passes);

  // Instance batches, an addition of this stand-in: between BeginInstances
  // and EndInstances the device may keep indexed draws that differ only in
  // the world transform and the index base, and draw them in their order
  // with few driver calls; any other change draws what is kept first. The
  // base draws every call at once.
  virtual void BeginInstances() {}
  virtual void EndInstances() {}
  // The driver draw calls made so far (a statistic of this stand-in; the
  // base counts none).
  virtual uint64_t DriverDrawCalls() const { return 0; }
};

// The adapter questions and the device maker. The unanswered calls of this
// base say D3DERR_NOTAVAILABLE, so a test's stand-in overrides only what it
// plays.
class Direct3D : public Unknown {
 public:
  virtual uint32_t GetAdapterCount() = 0;
  virtual Result GetAdapterIdentifier(uint32_t adapter, uint32_t flags, AdapterIdentifier* identifier);
  virtual uint32_t GetAdapterModeCount(uint32_t adapter);
  virtual Result EnumAdapterModes(uint32_t adapter, uint32_t mode, DisplayMode* displayMode);
  virtual Result GetAdapterDisplayMode(uint32_t adapter, DisplayMode* displayMode);
  virtual Result CheckDeviceType(uint32_t adapter, DeviceType type, Format displayFormat, Format backBufferFormat,
                                 int32_t windowed);
  virtual Result CheckDeviceFormat(uint32_t adapter, DeviceType type, Format adapterFormat, uint32_t usage,
                                   ResourceType resourceType, Format checkFormat);
  virtual Result CheckDepthStencilMatch(uint32_t adapter, DeviceType type, Format adapterFormat,
                                        Format renderTargetFormat, Format depthStencilFormat);
  virtual Result GetDeviceCaps(uint32_t adapter, DeviceType type, Caps* caps);
  // Each device draws with its own OpenGL context; D3DERR_NOTAVAILABLE when
  // none can be made, D3DERR_INVALIDCALL for a presentation the adapter does
  // not offer. A windowed presentation with width or height 0 takes the
  // window's client size.
  virtual Result CreateDevice(uint32_t adapter, DeviceType type, host::Window* focusWindow, uint32_t behaviorFlags,
                              PresentParameters* parameters, Device** device);
};

// The object for this SDK version, or null for any other version.
Direct3D* Direct3DCreate8(uint32_t sdkVersion);

// Tests put their own object maker in place; null puts the host's back.
using Direct3DCreateFunction = Direct3D* (*)(uint32_t sdkVersion);
void SetDirect3DCreateFunction(Direct3DCreateFunction function);

// Where the device's debug lines go: its creation, resets, losses and the
// calls it refuses for a reason worth telling. Standard error until set;
// null puts it back.
using DebugOutput = void (*)(const char* text);
void SetDebugOutput(DebugOutput output);

}  // namespace D3D8
