#pragma once
// The graphics library's one device object: the owner of the Direct3D object,
// of the list of render contexts (one window context and any number of
// texture render contexts) and of which of them is current and active. Its
// start-up publishes the library's shared variables in the global symbol pool
// for data modules; its shut-down empties that pool and the run-time type
// tables. Main thread only.

#include <cstdint>

#include "platform/math/vecmath.h"
#include "qxgl/device/device_context.h"
#include "qxgl/device/render_context.h"

namespace D3D8 {
class Direct3D;
}

namespace QXGL {

class Device {
 public:
  static constexpr int32_t kDefaultBufferSlots = 255;
  static constexpr int32_t kGlyphBatchCapacity = 1024;

  // Defaults, the global device, no current contexts; detects the processor.
  Device();
  ~Device();
  Device(const Device&) = delete;
  Device& operator=(const Device&) = delete;

  // Publishes the identity matrix and the render-method constants, makes the
  // Direct3D object; true only when it exists and the capability query
  // answers. A second call only repeats the answer.
  bool Init();
  // Withdraws the constants, empties the global symbol pool and both run-time
  // type tables, deletes every context and releases the Direct3D object.
  void Shutdown();

  // Set before Init.
  void SetVertexBufferSlots(int32_t slots) { vertexBufferSlots = slots; }
  void SetIndexBufferSlots(int32_t slots) { indexBufferSlots = slots; }
  void UseAlternateCaps() { alternateCaps = true; }
  int32_t GetVertexBufferSlots() const { return vertexBufferSlots; }
  int32_t GetIndexBufferSlots() const { return indexBufferSlots; }
  bool UsesAlternateCaps() const { return alternateCaps; }
  int32_t GetGlyphBatchCapacity() const { return glyphBatchCapacity; }
  bool IsInitialised() const { return initialised; }
  D3D8::Direct3D* GetDirect3D() const { return direct3D; }

  // A new window context at the head of the list, current and active; null
  // (nothing changed) when there is no room.
  DeviceContext* CreateContext();
  // A new texture render context at the head of the list; the current context
  // stays. Null (nothing changed) when there is no room.
  TextureRenderContext* CreateTextureRenderContext();
  // Unlinks and deletes the context. When it was active none is; when it was
  // current the first window context left becomes current.
  void DeleteContext(RenderContext* context);
  // Unlinks and deletes the context. When it was the current texture context
  // there is none, and the current context is active in its place.
  void DeleteTextureRenderContext(TextureRenderContext* context);

  RenderContext* GetCurrentContext() const;
  TextureRenderContext* GetCurrentTextureContext() const;
  RenderContext* GetActiveContext() const;
  // Makes context current and active.
  void SetCurrentContext(RenderContext* context);
  // Records context and makes it active; with none the current context is active.
  void SetCurrentTextureContext(TextureRenderContext* context);
  // The newest context; follow next for the rest.
  RenderContext* FirstContext() const { return contexts; }

 private:
  bool Unlink(RenderContext* context, const char* caller);
  void Destroy(RenderContext* context);

  int32_t vertexBufferSlots = kDefaultBufferSlots;
  int32_t indexBufferSlots = kDefaultBufferSlots;
  int32_t glyphBatchCapacity = kGlyphBatchCapacity;
  bool alternateCaps = false;
  RenderContext* contexts = nullptr;
  bool initialised = false;
  D3D8::Direct3D* direct3D = nullptr;
};

// The global device, null before one is made.
Device* GetDevice();
// The identity that Device::Init fills: a neutral view and projection.
const Matrix4& GetIdentityMatrix();

namespace DeviceExtension {
// Device::DeleteTextureRenderContext on the global device; the first call of
// a run prints a deprecation notice.
void DeleteTextureRenderContext(TextureRenderContext* context);
}  // namespace DeviceExtension

}  // namespace QXGL
