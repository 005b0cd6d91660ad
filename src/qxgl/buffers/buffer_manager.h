#pragma once
// The owner of every Direct3D vertex buffer, index buffer and shader the
// graphics library makes: each keeps where its contents came from, so that
// all of them can be dropped when the device is lost and made again, with
// their contents, when it is reset. Buffers live in two slot tables whose
// sizes the device fixes. Multi-frame vertex buffers hand out one element per
// draw within a frame, so that an element the device may still read is never
// overwritten. Main thread only.

#include <cstdint>

namespace D3D8 {
class VertexBuffer;
class IndexBuffer;
}  // namespace D3D8

namespace QXGL {

class VertexBuffer {
 public:
  virtual ~VertexBuffer();
  // Drops the Direct3D buffer (the device is lost).
  virtual void OnLost();
  // Makes the Direct3D buffer again and refills it from the recorded data.
  virtual void OnRestore();

  // Discard-locks bytes 0 to size, copies data there and records it.
  void Fill(const void* data, uint32_t size);
  bool Lock(uint32_t offset, uint32_t size, uint8_t** pointer, uint32_t flags);
  void Unlock();

  D3D8::VertexBuffer* buffer = nullptr;
  uint32_t dataSize = 0;  // bytes of the last fill
  uint32_t length = 0;
  uint32_t stride = 0;
  const void* data = nullptr;  // where the last fill came from
  uint32_t usage = 0;
  uint32_t vertexFormat = 0;  // fixed-function buffers only
  int32_t references = 1;
  bool fixedFunction = false;

  // Makes a Direct3D buffer of this length and usage in the pool.
  bool Make(uint32_t bytes, uint32_t pool);

 protected:
  // Makes the Direct3D buffer again at its length for the device's processing.
  void Remake();
};

class MultiFrameVertexBuffer final : public VertexBuffer {
 public:
  static constexpr int kSlotCapacity = 128;

  struct Slot {
    uint32_t frame = 0;
    int32_t used = 0;  // elements used in that frame
    int32_t capacity = kSlotCapacity;
    bool dirty = false;
    int32_t offsets[kSlotCapacity];  // -1 = none
  };

  ~MultiFrameVertexBuffer() override;
  void OnLost() override;
  void OnRestore() override;

  // The element for this draw of the instance, locked for writing with a
  // copy of source in it; returns its first vertex index, -1 on failure.
  int32_t Append(const void* source, uint8_t** pointer, int32_t instance = 0);
  // True when the instance's elements were made again after a device loss
  // and hold none of what was written into them.
  bool Stale(int32_t instance = 0) const;

  uint32_t lastFrame = 0;
  int32_t elementCount = 1;
  int32_t locksThisFrame = 0;
  uint32_t elementSize = 0;  // one draw's output
  uint32_t verticesPerElement = 0;
  int32_t slotCount = 1;
  Slot* slots = nullptr;
  bool singleElement = false;

 private:
  bool Grow(const void* source);
  void ResetSlots();
  int32_t SlotOf(int32_t instance) const;
};

class IndexBuffer {
 public:
  ~IndexBuffer();
  void Fill(const void* data, uint32_t size);

  D3D8::IndexBuffer* buffer = nullptr;
  uint32_t dataSize = 0;
  uint32_t allocatedSize = 0;
  uint32_t usage = 0;
  const void* data = nullptr;

  bool Make();
};

class BufferManager {
 public:
  BufferManager() = delete;
  // Once only (later calls do nothing): the slot counts and their tables.
  static void Init(int32_t vertexSlots, int32_t indexSlots);
  // Releases every registered buffer and frees the tables.
  static void Destroy();
  static bool IsInitialised();
  // Drops every Direct3D buffer; remakes and refills them.
  static void OnLostDevice();
  static void OnResetDevice();
  // Registered buffers, for tests.
  static int32_t VertexBufferCount();
  static int32_t IndexBufferCount();
};

VertexBuffer* CreateVertexBuffer(uint32_t length, uint32_t stride, uint32_t usage, uint32_t vertexFormat,
                                 bool fixedFunction, uint32_t reserveLength);
VertexBuffer* CreateStaticVertexBuffer(uint32_t length, uint32_t stride, uint32_t usage, uint32_t vertexFormat,
                                       const void* data, bool fixedFunction);
MultiFrameVertexBuffer* CreateMultiFrameVertexBuffer(int32_t slotCount, uint32_t length, uint32_t stride,
                                                     uint32_t usage, uint32_t vertexFormat, const void* data,
                                                     bool fixedFunction, bool singleElement);
// Drop one reference; at 0 the buffer is deleted, its slot freed and the
// reference cleared.
void ReleaseVertexBuffer(VertexBuffer*& buffer, uint32_t stream);
void ReleaseMultiFrameVertexBuffer(MultiFrameVertexBuffer*& buffer);

IndexBuffer* CreateIndexBuffer(uint32_t size, bool fixedFunction, uint32_t usage);
IndexBuffer* CreateStaticIndexBuffer(uint32_t size, const void* data, uint32_t usage, bool fixedFunction);
void ReleaseIndexBuffer(IndexBuffer*& buffer);

// Shaders, shared between identical creations and made again after a reset.
class VertexShaderObject {
 public:
  // An object sharing the handle of an identical programmable shader, or a
  // new one; null when the device refuses it.
  static VertexShaderObject* Create(const uint32_t* declaration, const uint32_t* function, uint32_t functionLength);
  static VertexShaderObject* CreateFixed(uint32_t vertexFormat);
  void Release();

  uint32_t handle = 0;
  uint32_t* declaration = nullptr;  // ends with the end token
  uint32_t* function = nullptr;
  bool fixedFunction = false;
  int32_t references = 1;
  VertexShaderObject* previous = nullptr;
  VertexShaderObject* next = nullptr;
  uint32_t functionLength = 0;  // words
  bool software = false;        // made for software vertex processing
};

class PixelShaderObject {
 public:
  // function null: an object meaning no pixel shader.
  static PixelShaderObject* Create(const uint32_t* function);
  void Release();

  uint32_t handle = 0;
  uint32_t* function = nullptr;
  int32_t references = 1;
  PixelShaderObject* previous = nullptr;
  PixelShaderObject* next = nullptr;
};

void ReleaseVertexShaders();
void RestoreVertexShaders();
void ReleasePixelShaders();
void RestorePixelShaders();
// Frees every shader object (the window context's destruction).
void DestroyShaderStore();

}  // namespace QXGL
