#include "replay/data_buffer.h"

#include <cstring>

#include "platform/memory/heap.h"
#include "platform/memory/memory.h"
#include "platform/runtime/print.h"

int REPLAY_MaxBuffers() { return 32; }

DataBuffer::DataBuffer(int32_t capacity) : capacityWord(static_cast<uint32_t>(capacity) & kCapacityMask) {}

DataBuffer::~DataBuffer() { Free(); }

bool DataBuffer::Allocate(uint32_t poolFlags, int top) {
  Free();
  const uint32_t flags = poolFlags | (top == 1 ? MEM_HIGH : 0u);
  data = static_cast<uint8_t*>(NSMEM_alloc("DataBuffer", Capacity(), flags));
  return data != nullptr;
}

int32_t DataBuffer::Write(int32_t offset, const void* source, int32_t n) {
  if (n <= 0) return n;
  if (!data || !source || offset < 0 || offset > Capacity() - n) {
    PRINT_print(PRINT_GENERAL, "DataBuffer::Write - %d bytes at %d do not fit in %d\n", n, offset, Capacity());
    return 0;
  }
  std::memcpy(data + offset, source, static_cast<size_t>(n));
  return n;
}

const uint8_t* DataBuffer::GetDataAt(int32_t offset, int32_t, void*) const { return data ? data + offset : nullptr; }

void DataBuffer::Free() {
  if (data) MEM_free(data);
  data = nullptr;
  writeOffset = 0;
}

bool DataBufferManager::Init(int32_t entries, uint32_t poolFlags) {
  Destroy();
  if (entries <= 0) return false;
  buffers = static_cast<DataBuffer**>(NSMEM_alloc("DataBufferPtrs", entries * static_cast<int32_t>(sizeof(DataBuffer*)), poolFlags));
  if (!buffers) {
    PRINT_print(PRINT_GENERAL, "DataBufferManager::Init - no room for %d buffer pointers\n", entries);
    return false;
  }
  std::memset(buffers, 0, sizeof(DataBuffer*) * static_cast<size_t>(entries));
  capacity = entries;
  count = 0;
  return true;
}

void DataBufferManager::Destroy() {
  for (int i = 0; i < count; ++i) delete buffers[i];
  if (buffers) MEM_free(buffers);
  buffers = nullptr;
  capacity = 0;
  count = 0;
}

bool DataBufferManager::Append(DataBuffer* buffer) {
  if (!buffers || count >= capacity || !buffer) return false;
  buffers[count++] = buffer;
  return true;
}
