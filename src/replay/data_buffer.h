#pragma once
// Data buffers of the replay recorder: byte blocks from the game heap that
// hold recorded frames (the ring's buffers), the records of one step (the
// submission buffer) or a highlight file's frames. DataBufferManager keeps
// the ring's buffers in a fixed pointer array.

#include <cstdint>

// A frame names its buffer with 5 bits: at most 32 buffers are used.
constexpr int REPLAY_BUFFER_SLOTS = 50;
int REPLAY_MaxBuffers();

class DataBuffer {
 public:
  static constexpr uint32_t kCapacityMask = 0x03FFFFFF;

  explicit DataBuffer(int32_t capacity);
  // Frees the block first.
  virtual ~DataBuffer();
  // A block of Capacity() bytes with the pool flags (plus 0x100, taken from
  // the high end of the heap, when top is 1); false when the heap has no room.
  virtual bool Allocate(uint32_t poolFlags, int top);
  // Copies n bytes to data + offset; n, or 0 (debug print) when the bytes
  // would not lie inside the block.
  virtual int32_t Write(int32_t offset, const void* source, int32_t n);
  virtual bool IsAllocated() const { return data != nullptr; }
  virtual void Idle() {}
  virtual uint8_t* GetData() const { return data; }
  // data + offset; size and scratch serve buffers that page their bytes in.
  virtual const uint8_t* GetDataAt(int32_t offset, int32_t size, void* scratch) const;

  // Reads a whole file into this buffer (its capacity set to fit). Packed:
  // the file's first 76 bytes stay as they are and the packed block behind
  // them is unpacked after them (the highlight files' form). False (debug
  // print) when the file cannot be opened or read whole, does not unpack, or
  // would pass the largest highlight image.
  bool LoadFile(uint32_t poolFlags, const char* path, bool packed);
  // The packed step of LoadFile on bytes already read.
  bool LoadImage(uint32_t poolFlags, const uint8_t* file, int32_t size);

  void Free();
  int32_t Capacity() const { return static_cast<int32_t>(capacityWord & kCapacityMask); }

  uint8_t* data = nullptr;
  int32_t writeOffset = 0;
  // 26 bits of capacity; the upper 6 bits belong to no field.
  uint32_t capacityWord = 0;
};

class DataBufferManager {
 public:
  // The pointer array of capacity entries; false when it cannot be allocated.
  bool Init(int32_t capacity, uint32_t poolFlags);
  // Deletes every buffer and frees the array.
  void Destroy();
  // Takes ownership; false when the array is full.
  bool Append(DataBuffer* buffer);
  DataBuffer* At(int index) const { return index >= 0 && index < count ? buffers[index] : nullptr; }

  DataBuffer** buffers = nullptr;
  int32_t capacity = 0;
  int32_t count = 0;
};
