/*
 * Owns blocks of game-heap memory and fills them from memory or from a file, packed or plain. A
 * buffer gets its capacity first and its block later: Allocate sizes the block from the capacity
 * word, so both loaders set that word before calling it. LoadFile reads into a temporary buffer,
 * then either has LoadImage unpack it or copies it over with Write. DataBufferManager holds an
 * array of buffer pointers and deletes the buffers it has accepted.
 */
#include "replay/data_buffer.h"

#include <cstring>

#include "platform/files/file.h"
#include "platform/files/fileapi.h"
#include "platform/files/rawfile.h"
#include "platform/files/pack.h"
#include "platform/memory/heap.h"
#include "platform/memory/memory.h"
#include "platform/runtime/print.h"
#include "replay/highlight_file.h"

int REPLAY_MaxBuffers() { return 32; }

// Takes no memory yet; data stays null until Allocate or one of the loaders runs.
DataBuffer::DataBuffer(int32_t capacity) : capacityWord(static_cast<uint32_t>(capacity) & kCapacityMask) {}

DataBuffer::~DataBuffer() { Free(); }

// Any earlier block is freed first, so its bytes are lost even when the new allocation fails.
bool DataBuffer::Allocate(uint32_t poolFlags, int top) {
  Free();
  const uint32_t flags = poolFlags | (top == 1 ? MEM_HIGH : 0u);
  data = static_cast<uint8_t*>(NSMEM_alloc("DataBuffer", Capacity(), flags));
  return data != nullptr;
}

int32_t DataBuffer::Write(int32_t offset, const void* source, int32_t n) {
  if (n <= 0) return n;
  // Comparing offset with Capacity() - n avoids the sum offset + n, which could overflow. With a
  // capacity of 100 and n = 30, offset 70 fits and 71 is refused; an n above the capacity makes
  // the limit negative, so no offset passes.
  if (!data || !source || offset < 0 || offset > Capacity() - n) {
    PRINT_print(PRINT_GENERAL, "DataBuffer::Write - %d bytes at %d do not fit in %d\n", n, offset, Capacity());
    return 0;
  }
  std::memcpy(data + offset, source, static_cast<size_t>(n));
  return n;
}

// The offset is not checked against the capacity here; DataManager::FrameData does that before it
// calls.
const uint8_t* DataBuffer::GetDataAt(int32_t offset, int32_t, void*) const { return data ? data + offset : nullptr; }

// The capacity word stays, so a later Allocate gives a block of the same size.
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
  // Slots at or beyond count stay null until Append fills them.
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

// On false the buffer still belongs to the caller, who has to delete it.
bool DataBufferManager::Append(DataBuffer* buffer) {
  if (!buffers || count >= capacity || !buffer) return false;
  buffers[count++] = buffer;
  return true;
}

bool DataBuffer::LoadImage(uint32_t poolFlags, const uint8_t* file, int32_t size) {
  if (!file || size <= HLT_HEADER_BYTES) {
    PRINT_print(PRINT_GENERAL, "DataBuffer::LoadFile - %d bytes hold no packed block\n", size);
    return false;
  }
  const size_t packedBytes = static_cast<size_t>(size - HLT_HEADER_BYTES);
  const uint32_t unpacked = PACK_size(file + HLT_HEADER_BYTES, packedBytes);
  // Checked before the header size is added below, so that sum cannot wrap round.
  if (unpacked == 0 || unpacked > static_cast<uint32_t>(HLT_MOST_IMAGE_BYTES - HLT_HEADER_BYTES)) {
    PRINT_print(PRINT_GENERAL, "DataBuffer::LoadFile - an unpacked size of %u bytes is refused\n", unpacked);
    return false;
  }
  // Allocate reads the capacity, so it must be set first. An unpacked size of 1000 gives 1076
  // bytes: the 76 header bytes and the unpacked block behind them.
  capacityWord = (unpacked + HLT_HEADER_BYTES) & kCapacityMask;
  if (!Allocate(poolFlags, 0)) {
    PRINT_print(PRINT_GENERAL, "DataBuffer::LoadFile - no room for %u bytes\n", unpacked + HLT_HEADER_BYTES);
    return false;
  }
  std::memcpy(data, file, HLT_HEADER_BYTES);
  // A short or failed unpack would leave part of the block unfilled, so the block is given back
  // and the buffer ends up unallocated.
  if (PACK_unpack(file + HLT_HEADER_BYTES, packedBytes, data + HLT_HEADER_BYTES, unpacked) != unpacked) {
    PRINT_print(PRINT_GENERAL, "DataBuffer::LoadFile - the packed block does not unpack to %u bytes\n", unpacked);
    Free();
    return false;
  }
  return true;
}

bool DataBuffer::LoadFile(uint32_t poolFlags, const char* path, bool packed) {
  int32_t handle = 0;
  if (!path || !FILESYS_isrunning() || !FILE_open(path, FILE_READONLY, FILE_CALL_PRIORITY, &handle)) {
    PRINT_print(PRINT_GENERAL, "DataBuffer::LoadFile - cannot open %s\n", path ? path : "(no name)");
    return false;
  }
  const int32_t size = FILE_handlesize(handle, FILE_CALL_PRIORITY);
  bool loaded = false;
  if (size <= 0 || size > HLT_MOST_IMAGE_BYTES) {
    PRINT_print(PRINT_GENERAL, "DataBuffer::LoadFile - %s: a size of %d bytes is refused\n", path, size);
  } else {
    // Lives only in this branch and takes its block from the high end of the heap, while the
    // lasting block is asked for without that flag. For a moment both blocks exist, so the heap
    // needs room for the two.
    DataBuffer temporary(size);
    if (!temporary.Allocate(poolFlags | MEM_HIGH, 1) ||
        FILE_read(handle, 0, temporary.data, size, FILE_CALL_PRIORITY) != size) {
      PRINT_print(PRINT_GENERAL, "DataBuffer::LoadFile - %s could not be read whole\n", path);
    } else if (packed) {
      loaded = LoadImage(poolFlags, temporary.data, size);
    } else {
      capacityWord = static_cast<uint32_t>(size) & kCapacityMask;
      loaded = Allocate(poolFlags, 0) && Write(0, temporary.data, size) == size;
    }
  }
  // Reached on every path after a successful open, including a refused size and a failed read.
  FILE_close(handle, FILE_CALL_PRIORITY);
  return loaded;
}
