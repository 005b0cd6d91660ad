#pragma once
// The in-game frame queues.
//
// CUpdateQueue: a ring of n + 1 entries (a 208-byte frame, a 32-bit value and
// its length) read by up to four readers, each with its own read index. An
// entry is freed only once no reader stands at it any more, so the slowest
// reader holds the ring; one entry always stays empty.
//
// CCommandQueue: a byte ring of message chunks kept back to back (each chunk:
// length byte, flags byte, ...). A zero length byte marks where the writer
// went back to the start; a chunk that does not fit is refused whole.
//
// Each queue has its own lock: the paced peer's send thread shares them with
// the main thread.

#include <cstdint>
#include <memory>
#include <mutex>

#include "net/play/sync/net_frame.h"

class CUpdateQueue {
 public:
  static constexpr int kMaxReaders = 4;

  // n usable entries (at least 1) for readers readers (1..4).
  CUpdateQueue(int n, int readers);
  CUpdateQueue(const CUpdateQueue&) = delete;
  CUpdateQueue& operator=(const CUpdateQueue&) = delete;

  void Reset();
  // Copies length bytes (at most 208) of frame; false when no entry is free
  // or the length is out of range.
  bool Push(const uint8_t* frame, int length, int32_t value);
  // The reader's next frame (length and value out, each optional), or null
  // when the reader has caught up. The entry stays valid until that reader pops it.
  const uint8_t* Peek(int reader, int* length = nullptr, int32_t* value = nullptr);
  // The reader's next frame, writable in place (the merge clears its flags).
  uint8_t* PeekMutable(int reader, int* length = nullptr, int32_t* value = nullptr);
  // Moves the reader on; false when it has caught up.
  bool Pop(int reader);
  int Free() const;
  // Frames the reader has still to read.
  int Count(int reader = 0) const;
  int Capacity() const { return entries - 1; }

 private:
  struct Entry {
    uint8_t frame[NETFRAME_BYTES];
    int32_t value;
    int32_t length;
  };
  int distance(int from, int to) const { return (to - from + entries) % entries; }

  mutable std::mutex lock;
  std::unique_ptr<Entry[]> ring;
  int entries;
  int readerCount;
  int free;
  int write = 0;
  int read[kMaxReaders] = {};
  int slowest = 0;
};

class CCommandQueue {
 public:
  // A ring of capacity bytes (at least one 72-byte chunk).
  explicit CCommandQueue(int capacity);
  CCommandQueue(const CCommandQueue&) = delete;
  CCommandQueue& operator=(const CCommandQueue&) = delete;

  void Reset();
  // Room for n chunks of up to 72 bytes each, wherever the writer wraps.
  bool HasRoom(int n) const;
  // Stores the chunk (length chunk[0], at least 2 and at most 255); false
  // when it does not fit or its length is out of range.
  bool PushChunk(const uint8_t* chunk);
  // Copies the next chunk to out; false when empty or when it is longer than max.
  bool PopChunk(uint8_t* out, int max);
  // Walks the chain after a full frame's head and stores each message chunk
  // (flags bit 0 or 1) with its bit 7 cleared; false when the chain is
  // malformed or a chunk does not fit (the chunks before it stay stored).
  bool PushMessages(const uint8_t* frame);
  bool Empty() const;

 private:
  // The longest chunk that fits at the write offset without wrapping, and
  // the longest after a wrap to the start (lock held).
  int endRoom() const;
  int startRoom() const;

  mutable std::mutex lock;
  std::unique_ptr<uint8_t[]> ring;
  int capacity;
  int read = 0;
  int write = 0;
};
