/*
 * Creates and tracks the library's vertex buffers, index buffers and shaders, so that their device
 * objects can be dropped before a device reset and made again afterwards. Buffers sit in
 * fixed-size slot tables that BufferManager::Init must size before a buffer can be created;
 * shaders sit in two linked lists. OnLostDevice and OnResetDevice form a pair around the reset,
 * and the shader release and restore functions do the same for the lists. Buffers keep only a
 * pointer to their source data, which must therefore outlive them, while shaders keep their own
 * copy of their code.
 */
#include "qxgl/buffers/buffer_manager.h"

#include <cstring>
#include <vector>

#include "host/d3d8/direct3d.h"
#include "qxgl/caps/caps.h"
#include "qxgl/core/library_hooks.h"
#include "qxgl/device/device_context.h"
#include "qxgl/state/device_cache.h"

namespace QXGL {

using namespace D3D8;

namespace {

// The tables never grow after Init. Before Init they are empty, so registering fails and the
// create functions return null.
struct ManagerState {
  bool initialised = false;
  std::vector<VertexBuffer*> vertexBuffers;  // one per slot, null when free
  std::vector<IndexBuffer*> indexBuffers;
  VertexShaderObject* vertexShaders = nullptr;  // newest first
  PixelShaderObject* pixelShaders = nullptr;
};

// The state is built on first call, so it exists even if another file's static initialiser asks
// for it.
ManagerState& Manager() {
  static ManagerState state;
  return state;
}

// Registers the buffer in the first free slot; false (nothing changed) when
// every slot is taken.
template <typename Buffer>
bool Register(std::vector<Buffer*>& table, Buffer* buffer, const char* caller) {
  for (Buffer*& slot : table)
    if (!slot) {
      slot = buffer;
      return true;
    }
  Print(0, "%s - every one of the %zu slots is taken\n", caller, table.size());
  return false;
}

template <typename Buffer>
void Unregister(std::vector<Buffer*>& table, const Buffer* buffer) {
  // The slot is only set to null, so the table keeps its size and Register can hand the slot out
  // again.
  for (Buffer*& slot : table)
    if (slot == buffer) slot = nullptr;
}

// Without hardware processing of the buffer's kind, the device processes
// its vertices in software.
uint32_t ProcessingUsage(uint32_t usage, bool fixedFunction) {
  const bool hardware = fixedFunction ? HasHardwareTransform() : HasHardwareVertexShaders();
  return hardware ? usage : usage | D3DUSAGE_SOFTWAREPROCESSING;
}

// The count is in 32-bit words, not bytes. The caller owns the copy and frees it with delete[];
// null stays null.
uint32_t* CopyWords(const uint32_t* words, size_t count) {
  if (!words) return nullptr;
  uint32_t* copy = new uint32_t[count];
  std::memcpy(copy, words, count * sizeof *copy);
  return copy;
}

// Length in words including the end token, so the copy stays terminated: two tokens followed by
// D3DVSD_END give 3. The declaration must contain that token, since nothing else stops the scan.
size_t DeclarationLength(const uint32_t* declaration) {
  size_t n = 0;
  while (declaration[n] != D3DVSD_END) ++n;
  return n + 1;
}

// A pixel shader function ends with its end token.
constexpr uint32_t kShaderEnd = 0x0000FFFF;
size_t FunctionLength(const uint32_t* function) {
  size_t n = 0;
  while (function[n] != kShaderEnd) ++n;
  return n + 1;
}

void CopyInto(D3D8::VertexBuffer* buffer, uint32_t offset, const void* data, uint32_t size, uint32_t flags) {
  uint8_t* target = nullptr;
  // A missing buffer, missing data, zero size or failed lock ends the copy silently. This lets
  // callers use it while the device buffer is gone, for instance between loss and restore.
  if (!buffer || !data || !size || Failed(buffer->Lock(offset, size, &target, flags))) return;
  std::memcpy(target, data, size);
  buffer->Unlock();
}

}  // namespace

// Vertex buffers.

VertexBuffer::~VertexBuffer() {
  if (buffer) buffer->Release();
}

// Overwrites the buffer pointer without releasing it, so an earlier device buffer must be released
// before the call. Without a device, or when creation fails, the wrapper has no device buffer. The
// vertex format goes to the device only for fixed-function use; otherwise it is 0.
bool VertexBuffer::Make(uint32_t bytes, uint32_t pool) {
  D3D8::Device* device = GetD3DDevice();
  buffer = nullptr;
  if (!device) return false;
  return Succeeded(device->CreateVertexBuffer(bytes, usage, fixedFunction ? vertexFormat : 0, pool, &buffer));
}

// Direct3D refuses to reset a device while default-pool resources exist, so the device buffer
// goes, while the length, usage and source pointer stay for OnRestore.
void VertexBuffer::OnLost() {
  if (buffer) buffer->Release();
  buffer = nullptr;
}

// The remade device may process vertices differently.
void VertexBuffer::Remake() {
  usage &= ~D3DUSAGE_SOFTWAREPROCESSING;
  if (!HasHardwareTransform() && !HasHardwareVertexShaders()) usage |= D3DUSAGE_SOFTWAREPROCESSING;
  Make(length, D3DPOOL_DEFAULT);
}

void VertexBuffer::OnRestore() {
  Remake();
  // The refill reads the caller's original memory through the stored pointer. A buffer with no
  // recorded source comes back with undefined contents, and its user has to write it again.
  if (data) CopyInto(buffer, 0, data, dataSize, 0);
}

void VertexBuffer::Fill(const void* source, uint32_t size) {
  // Discarding tells the driver that the old contents are not needed, so it can hand out fresh
  // memory instead of waiting for draws still reading the buffer.
  CopyInto(buffer, 0, source, size, D3DLOCK_DISCARD);
  // Size and source are recorded even if the copy could not take place, so a later OnRestore can
  // still fill the buffer. The source must stay valid until it is replaced or the buffer is
  // deleted.
  dataSize = size;
  data = source;
}

bool VertexBuffer::Lock(uint32_t offset, uint32_t size, uint8_t** pointer, uint32_t flags) {
  return buffer && Succeeded(buffer->Lock(offset, size, pointer, flags));
}

void VertexBuffer::Unlock() {
  if (buffer) buffer->Unlock();
}

// A nonzero reserveLength replaces length as the allocated size: length 1000 with reserve 4096
// makes 4096 bytes. The result of Make is not checked, so a returned wrapper can lack a device
// buffer; its Lock then answers false, and OnRestore tries to make it again. Null is returned only
// when no slot is free.
VertexBuffer* CreateVertexBuffer(uint32_t length, uint32_t stride, uint32_t usage, uint32_t vertexFormat,
                                 bool fixedFunction, uint32_t reserveLength) {
  auto* vertexBuffer = new VertexBuffer;
  vertexBuffer->length = reserveLength ? reserveLength : length;
  vertexBuffer->stride = stride;
  vertexBuffer->usage = ProcessingUsage(usage, fixedFunction);
  vertexBuffer->fixedFunction = fixedFunction;
  vertexBuffer->vertexFormat = fixedFunction ? vertexFormat : 0;
  vertexBuffer->Make(vertexBuffer->length, D3DPOOL_DEFAULT);
  if (!Register(Manager().vertexBuffers, vertexBuffer, "QXGL::CreateVertexBuffer")) {
    delete vertexBuffer;
    return nullptr;
  }
  return vertexBuffer;
}

VertexBuffer* CreateStaticVertexBuffer(uint32_t length, uint32_t stride, uint32_t usage, uint32_t vertexFormat,
                                       const void* data, bool fixedFunction) {
  VertexBuffer* vertexBuffer = CreateVertexBuffer(length, stride, usage, vertexFormat, fixedFunction, 0);
  if (!vertexBuffer) return nullptr;
  CopyInto(vertexBuffer->buffer, 0, data, length, 0);
  vertexBuffer->dataSize += length;
  // Only the pointer is kept; the caller's data has to live as long as the buffer, because a
  // device reset copies from it again.
  vertexBuffer->data = data;
  return vertexBuffer;
}

void ReleaseVertexBuffer(VertexBuffer*& buffer, uint32_t stream) {
  // While other references remain, the buffer lives on and the caller's pointer is left as it was;
  // only the last release sets it to null.
  if (!buffer || --buffer->references > 0) return;
  // The device lets go of a buffer still bound to the stream, and so does the
  // call cache: a new buffer made at the same address must be bound again.
  SetStreamSource(stream, nullptr);
  if (D3D8::Device* device = GetD3DDevice()) device->SetStreamSource(stream, nullptr, 0);
  Unregister(Manager().vertexBuffers, buffer);
  delete buffer;
  buffer = nullptr;
}

// Multi-frame vertex buffers.

MultiFrameVertexBuffer::~MultiFrameVertexBuffer() { delete[] slots; }

// Marks the slots as last used in some other frame, so the next Append starts again from the first
// element. The offsets are kept: the buffer is remade at its grown length, so they still point at
// valid elements.
void MultiFrameVertexBuffer::ResetSlots() {
  for (int32_t s = 0; s < slotCount; ++s) {
    slots[s].frame = GetFrameCounter() - 1;
    slots[s].used = 0;
  }
}

void MultiFrameVertexBuffer::OnLost() {
  VertexBuffer::OnLost();
  ResetSlots();
}

void MultiFrameVertexBuffer::OnRestore() {
  Remake();
  // Nothing is copied at this point. The dirty mark makes the next Append on each slot rewrite
  // that slot's elements.
  for (int32_t s = 0; s < slotCount; ++s) slots[s].dirty = true;
}

// Makes a buffer that holds several copies, or elements, of the same vertex block, so that
// successive draws in a frame can each have different contents. It starts with room for one
// element, and Append adds more on demand.
MultiFrameVertexBuffer* CreateMultiFrameVertexBuffer(int32_t slotCount, uint32_t length, uint32_t stride,
                                                     uint32_t usage, uint32_t vertexFormat, const void* data,
                                                     bool fixedFunction, bool singleElement) {
  if (stride == 0 || length < stride) {
    Print(0, "QXGL::CreateMultiFrameVertexBuffer - an element of %u bytes holds no vertex of %u\n", length, stride);
    return nullptr;
  }
  auto* buffer = new MultiFrameVertexBuffer;
  buffer->length = buffer->dataSize = buffer->elementSize = length;
  buffer->stride = stride;
  // Append turns byte offsets into vertex indices with this number, so length should be a whole
  // multiple of stride: 256 bytes at stride 32 give 8 vertices per element.
  buffer->verticesPerElement = length / stride;
  buffer->usage = ProcessingUsage(usage, fixedFunction);
  buffer->fixedFunction = fixedFunction;
  buffer->vertexFormat = fixedFunction ? vertexFormat : 0;
  buffer->data = data;
  buffer->singleElement = singleElement;
  buffer->slotCount = slotCount < 1 ? 1 : slotCount;
  buffer->slots = new MultiFrameVertexBuffer::Slot[buffer->slotCount];
  for (int32_t s = 0; s < buffer->slotCount; ++s) {
    // An offset of -1 means that the element has no room in the buffer yet.
    std::fill(std::begin(buffer->slots[s].offsets), std::end(buffer->slots[s].offsets), -1);
    buffer->slots[s].frame = GetFrameCounter() - 1;
  }
  // The initial allocation is exactly one element, and it belongs to slot 0; other slots get
  // theirs through Grow.
  buffer->slots[0].offsets[0] = 0;
  buffer->lastFrame = GetFrameCounter();
  buffer->Make(length, D3DPOOL_DEFAULT);
  CopyInto(buffer->buffer, 0, data, length, 0);
  // The table holds base pointers, and without the cast the template could not settle on a single
  // Buffer type.
  if (!Register(Manager().vertexBuffers, static_cast<VertexBuffer*>(buffer), "QXGL::CreateMultiFrameVertexBuffer")) {
    delete buffer;
    return nullptr;
  }
  return buffer;
}

void ReleaseMultiFrameVertexBuffer(MultiFrameVertexBuffer*& buffer) {
  if (!buffer || --buffer->references > 0) return;
  Unregister(Manager().vertexBuffers, static_cast<VertexBuffer*>(buffer));
  delete buffer;
  buffer = nullptr;
}

// Replaces the device buffer with one that is elementSize bytes longer, carrying the old contents
// over and putting source in the new tail. On false nothing has changed. If the old buffer is
// missing or a lock fails, the new buffer is still adopted without the copy; Append marks its slot
// dirty after growing and so writes that slot's elements again.
bool MultiFrameVertexBuffer::Grow(const void* source) {
  D3D8::Device* device = GetD3DDevice();
  if (!device) return false;
  const uint32_t oldLength = length;
  const uint32_t newLength = oldLength + elementSize;
  D3D8::VertexBuffer* grown = nullptr;
  const uint32_t format = fixedFunction ? vertexFormat : 0;
  // When the default pool has no room, system memory serves as the fallback.
  if (Failed(device->CreateVertexBuffer(newLength, usage, format, D3DPOOL_DEFAULT, &grown)) &&
      Failed(device->CreateVertexBuffer(newLength, usage, format, D3DPOOL_SYSTEMMEM, &grown)))
    return false;
  uint8_t* from = nullptr;
  uint8_t* to = nullptr;
  if (buffer && Succeeded(buffer->Lock(0, oldLength, &from, D3DLOCK_NOOVERWRITE))) {
    if (Succeeded(grown->Lock(0, newLength, &to, D3DLOCK_DISCARD))) {
      std::memcpy(to, from, oldLength);
      if (source) std::memcpy(to + oldLength, source, elementSize);
      grown->Unlock();
    }
    buffer->Unlock();
  }
  if (buffer) buffer->Release();
  buffer = grown;
  // A stream still set to this buffer points at the device buffer just released.
  ForgetStreamSource(this);
  length = dataSize = newLength;
  ++elementCount;
  return true;
}

int32_t MultiFrameVertexBuffer::SlotOf(int32_t instance) const {
  // Instances outside the table share slot 0. With 4 slots, instance 2 uses slot 2, while 4 and -1
  // use slot 0.
  return singleElement || slotCount == 1 || instance < 0 || instance >= slotCount ? 0 : instance;
}

bool MultiFrameVertexBuffer::Stale(int32_t instance) const { return !buffer || slots[SlotOf(instance)].dirty; }

// Reserves the next element of the instance's slot, fills it from source and returns its first
// vertex index, or -1 on failure. On success the buffer is still locked and *pointer is its
// memory, so the caller must call Unlock before drawing. With 256-byte elements of 8 vertices, the
// first draw on slot 0 gets offset 0 and index 0; the second grows the buffer and gets offset 256
// and index 8.
int32_t MultiFrameVertexBuffer::Append(const void* source, uint8_t** pointer, int32_t instance) {
  *pointer = nullptr;
  // In this mode instance and source are not used: the one element is refreshed from the stored
  // data when dirty, and the caller changes it through the pointer.
  if (singleElement) {
    if (slots[0].dirty) {
      CopyInto(buffer, 0, data, elementSize, 0);
      slots[0].dirty = false;
    }
    return Lock(0, elementSize, pointer, 0) ? 0 : -1;
  }
  Slot& slot = slots[SlotOf(instance)];
  const uint32_t frame = GetFrameCounter();
  // The first use of a slot in a new frame starts over at element 0, so the room gained by earlier
  // growth is reused.
  if (slot.frame != frame) {
    slot.used = 0;
    locksThisFrame = 0;
    slot.frame = frame;
  }
  if (slot.used >= slot.capacity) {
    Print(0, "QXGL::MultiFrameVertexBuffer::Append - more than %d draws in one frame\n", slot.capacity);
    return -1;
  }
  const int32_t element = slot.used++;
  if (slot.offsets[element] < 0) {
    const uint32_t oldLength = length;
    if (!Grow(source)) {
      Print(0, "QXGL::MultiFrameVertexBuffer::Append - the buffer cannot grow\n");
      // Gives the reserved element back, so a later call can try the same one again.
      --slot.used;
      return -1;
    }
    slot.offsets[element] = static_cast<int32_t>(oldLength);
    slot.dirty = true;
  }
  if (slot.dirty) {
    // Offsets are filled in order, so the first negative one ends the slot's list.
    for (int32_t e = 0; e < slot.capacity && slot.offsets[e] >= 0; ++e)
      CopyInto(buffer, static_cast<uint32_t>(slot.offsets[e]), source, elementSize, 0);
    slot.dirty = false;
  }
  const uint32_t offset = static_cast<uint32_t>(slot.offsets[element]);
  // The first lock after a slot enters a new frame is a plain one, which may wait for draws still
  // reading the buffer. Later locks promise not to overwrite data in use, which holds because each
  // append within the frame has an element of its own.
  if (!Lock(offset, elementSize, pointer, locksThisFrame++ == 0 ? 0 : D3DLOCK_NOOVERWRITE)) return -1;
  std::memcpy(*pointer, source, elementSize);
  return static_cast<int32_t>(offset / elementSize * verticesPerElement);
}

// Index buffers.

IndexBuffer::~IndexBuffer() {
  if (buffer) buffer->Release();
}

// As with vertex buffers, the old device buffer must be gone already, since its pointer is
// overwritten. Indices are 16 bits wide.
bool IndexBuffer::Make() {
  D3D8::Device* device = GetD3DDevice();
  buffer = nullptr;
  return device && Succeeded(device->CreateIndexBuffer(allocatedSize, usage, D3DFMT_INDEX16, D3DPOOL_DEFAULT, &buffer));
}

void IndexBuffer::Fill(const void* source, uint32_t size) {
  uint8_t* target = nullptr;
  if (buffer && source && size && Succeeded(buffer->Lock(0, size, &target, D3DLOCK_DISCARD))) {
    std::memcpy(target, source, size);
    buffer->Unlock();
  }
  // Recorded even when nothing was copied, so OnResetDevice can fill the buffer later from the
  // same memory.
  dataSize = size;
  data = source;
}

IndexBuffer* CreateIndexBuffer(uint32_t size, bool fixedFunction, uint32_t usage) {
  auto* indexBuffer = new IndexBuffer;
  indexBuffer->allocatedSize = size;
  indexBuffer->usage = ProcessingUsage(usage, fixedFunction);
  indexBuffer->Make();
  if (!Register(Manager().indexBuffers, indexBuffer, "QXGL::CreateIndexBuffer")) {
    delete indexBuffer;
    return nullptr;
  }
  return indexBuffer;
}

IndexBuffer* CreateStaticIndexBuffer(uint32_t size, const void* data, uint32_t usage, bool fixedFunction) {
  // The two create functions take usage and fixedFunction in opposite order, and a swap would
  // still compile because the types convert silently.
  IndexBuffer* indexBuffer = CreateIndexBuffer(size, fixedFunction, usage);
  if (indexBuffer) indexBuffer->Fill(data, size);
  return indexBuffer;
}

// There is no reference count here: the first release deletes the buffer. The device's current
// index buffer is unbound whichever one it is, so a later indexed draw has to set its own again.
void ReleaseIndexBuffer(IndexBuffer*& buffer) {
  if (!buffer) return;
  if (D3D8::Device* device = GetD3DDevice()) device->SetIndices(nullptr, 0);
  Unregister(Manager().indexBuffers, buffer);
  delete buffer;
  buffer = nullptr;
}

// The manager.

void BufferManager::Init(int32_t vertexSlots, int32_t indexSlots) {
  ManagerState& manager = Manager();
  // A second call changes nothing until Destroy has run, because resizing the tables would lose
  // the registered buffers. Negative slot counts are taken as 0.
  if (manager.initialised) return;
  manager.vertexBuffers.assign(vertexSlots > 0 ? vertexSlots : 0, nullptr);
  manager.indexBuffers.assign(indexSlots > 0 ? indexSlots : 0, nullptr);
  manager.initialised = true;
}

// Deletes the registered buffers whatever their reference counts, so pointers still held elsewhere
// must not be used or released afterwards. Shaders are left to DestroyShaderStore.
void BufferManager::Destroy() {
  ManagerState& manager = Manager();
  for (IndexBuffer*& buffer : manager.indexBuffers) delete buffer;
  for (VertexBuffer*& buffer : manager.vertexBuffers) delete buffer;
  manager.indexBuffers.clear();
  manager.vertexBuffers.clear();
  manager.initialised = false;
}

bool BufferManager::IsInitialised() { return Manager().initialised; }

void BufferManager::OnLostDevice() {
  // The device lets go of the buffers it still has bound, or it could not reset.
  if (D3D8::Device* device = GetD3DDevice()) {
    const CapsRecord* caps = CurrentCaps();
    // With no caps record, or a reported maximum of 0, at least stream 0 is cleared.
    const uint32_t streams = caps && caps->caps.MaxStreams ? caps->caps.MaxStreams : 1;
    for (uint32_t stream = 0; stream < streams; ++stream) device->SetStreamSource(stream, nullptr, 0);
    device->SetIndices(nullptr, 0);
  }
  for (VertexBuffer* buffer : Manager().vertexBuffers)
    if (buffer) buffer->OnLost();
  for (IndexBuffer* buffer : Manager().indexBuffers)
    if (buffer && buffer->buffer) {
      buffer->buffer->Release();
      buffer->buffer = nullptr;
    }
}

// Must follow OnLostDevice: the buffers are made anew without releasing what their pointers held.
void BufferManager::OnResetDevice() {
  for (VertexBuffer* buffer : Manager().vertexBuffers)
    if (buffer) buffer->OnRestore();
  for (IndexBuffer* buffer : Manager().indexBuffers)
    if (buffer && buffer->Make() && buffer->data) buffer->Fill(buffer->data, buffer->dataSize);
}

int32_t BufferManager::VertexBufferCount() {
  int32_t count = 0;
  for (VertexBuffer* buffer : Manager().vertexBuffers) count += buffer != nullptr;
  return count;
}

int32_t BufferManager::IndexBufferCount() {
  int32_t count = 0;
  for (IndexBuffer* buffer : Manager().indexBuffers) count += buffer != nullptr;
  return count;
}

// Shaders.

namespace {

template <typename Object>
void LinkAtHead(Object*& head, Object* object) {
  object->next = head;
  if (head) head->previous = object;
  head = object;
}

template <typename Object>
void Unlink(Object*& head, Object* object) {
  // An object without a predecessor is the head, so the head moves on. The object's own links stay
  // as they were, which suits callers that delete it next.
  if (object->previous) object->previous->next = object->next;
  else head = object->next;
  if (object->next) object->next->previous = object->previous;
}

bool MakeVertexShader(VertexShaderObject& shader) {
  D3D8::Device* device = GetD3DDevice();
  if (!device) return false;
  // The device is switched to the shader's processing mode before creation, so that the mode and
  // the usage flag passed below agree.
  DeviceContext::SetSoftwareVertexProcessing(shader.software);
  return Succeeded(device->CreateVertexShader(shader.declaration, shader.function, &shader.handle,
                                              shader.software ? D3DUSAGE_SOFTWAREPROCESSING : 0));
}

}  // namespace

// Returns an existing shader with an added reference when declaration and function match word for
// word, so each Create needs its own Release. functionLength counts 32-bit words; a null function
// matches only another null one. Null comes back for a missing declaration or when the device
// refuses.
VertexShaderObject* VertexShaderObject::Create(const uint32_t* declaration, const uint32_t* function,
                                               uint32_t functionLength) {
  if (!declaration) return nullptr;
  const size_t declarationLength = DeclarationLength(declaration);
  for (VertexShaderObject* other = Manager().vertexShaders; other; other = other->next) {
    if (other->fixedFunction || other->functionLength != functionLength) continue;
    // Declarations of other lengths differ; comparing them would read past the shorter.
    if (DeclarationLength(other->declaration) != declarationLength) continue;
    if (std::memcmp(other->declaration, declaration, declarationLength * sizeof *declaration) != 0) continue;
    const bool sameFunction = (!other->function && !function) ||
                              (other->function && function &&
                               std::memcmp(other->function, function, functionLength * sizeof *function) == 0);
    if (!sameFunction) continue;
    ++other->references;
    return other;
  }
  auto* shader = new VertexShaderObject;
  // The copies are needed beyond this call: later Create calls compare against them, and
  // RestoreVertexShaders makes the shader again from them.
  shader->declaration = CopyWords(declaration, declarationLength);
  shader->function = CopyWords(function, functionLength);
  shader->functionLength = functionLength;
  shader->software = !HasHardwareVertexShaders();
  if (!MakeVertexShader(*shader)) {
    Print(0, "QXGL::VertexShaderObject::Create - the device refused the shader\n");
    // The object is not linked yet, so it is freed directly; Release would try to unlink it.
    delete[] shader->declaration;
    delete[] shader->function;
    delete shader;
    return nullptr;
  }
  LinkAtHead(Manager().vertexShaders, shader);
  return shader;
}

VertexShaderObject* VertexShaderObject::CreateFixed(uint32_t vertexFormat) {
  for (VertexShaderObject* other = Manager().vertexShaders; other; other = other->next)
    if (other->fixedFunction && other->handle == vertexFormat) {
      ++other->references;
      return other;
    }
  auto* shader = new VertexShaderObject;
  // In Direct3D 8 a vertex format code serves directly as a vertex shader handle, so no device
  // object is made, and none is deleted, lost or restored for this shader.
  shader->handle = vertexFormat;
  shader->fixedFunction = true;
  LinkAtHead(Manager().vertexShaders, shader);
  return shader;
}

void VertexShaderObject::Release() {
  if (--references > 0) return;
  D3D8::Device* device = GetD3DDevice();
  if (!fixedFunction && handle && device) device->DeleteVertexShader(handle);
  Unlink(Manager().vertexShaders, this);
  delete[] declaration;
  delete[] function;
  delete this;
}

// A null function gives an object with no device shader behind it. Unlike vertex shaders, equal
// functions are not shared: each call makes a new object.
PixelShaderObject* PixelShaderObject::Create(const uint32_t* function) {
  auto* shader = new PixelShaderObject;
  if (function) {
    shader->function = CopyWords(function, FunctionLength(function));
    D3D8::Device* device = GetD3DDevice();
    if (!device || Failed(device->CreatePixelShader(shader->function, &shader->handle))) {
      Print(0, "QXGL::PixelShaderObject::Create - the device refused the shader\n");
      delete[] shader->function;
      delete shader;
      return nullptr;
    }
  }
  LinkAtHead(Manager().pixelShaders, shader);
  return shader;
}

void PixelShaderObject::Release() {
  if (--references > 0) return;
  D3D8::Device* device = GetD3DDevice();
  if (handle && device) device->DeletePixelShader(handle);
  Unlink(Manager().pixelShaders, this);
  delete[] function;
  delete this;
}

// Drops the device shaders but keeps the objects and their code. Zeroing the handle stops a later
// Release from deleting the same shader twice and marks it as gone until RestoreVertexShaders.
void ReleaseVertexShaders() {
  D3D8::Device* device = GetD3DDevice();
  for (VertexShaderObject* shader = Manager().vertexShaders; shader; shader = shader->next)
    if (!shader->fixedFunction && shader->handle) {
      if (device) device->DeleteVertexShader(shader->handle);
      shader->handle = 0;
    }
}

void RestoreVertexShaders() {
  for (VertexShaderObject* shader = Manager().vertexShaders; shader; shader = shader->next)
    if (!shader->fixedFunction) MakeVertexShader(*shader);
}

void ReleasePixelShaders() {
  D3D8::Device* device = GetD3DDevice();
  for (PixelShaderObject* shader = Manager().pixelShaders; shader; shader = shader->next)
    if (shader->handle) {
      if (device) device->DeletePixelShader(shader->handle);
      shader->handle = 0;
    }
}

void RestorePixelShaders() {
  D3D8::Device* device = GetD3DDevice();
  // Objects made without a function have nothing to restore and are passed over.
  for (PixelShaderObject* shader = Manager().pixelShaders; shader; shader = shader->next)
    if (shader->function && device) device->CreatePixelShader(shader->function, &shader->handle);
}

void DestroyShaderStore() {
  ManagerState& manager = Manager();
  while (VertexShaderObject* shader = manager.vertexShaders) {
    // Forcing the count to 1 makes the next Release the last one. It also unlinks the head, so the
    // loop moves forward and ends with an empty list; pointers held elsewhere are invalid
    // afterwards.
    shader->references = 1;
    shader->Release();
  }
  while (PixelShaderObject* shader = manager.pixelShaders) {
    shader->references = 1;
    shader->Release();
  }
}

}  // namespace QXGL
