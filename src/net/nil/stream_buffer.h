#pragma once
// The strategies that keep a stream's message bytes. A message arrives whole
// or in pieces (its announced total first known with the first piece); every
// piece is checked against the total and the room the strategy has, since
// pieces and totals come from the network.

#include <cstdint>

#include "net/nil/nil_alloc.h"

// Results of Store (and of a stream's Send, which passes them on).
enum NILStoreResult : int32_t {
  kStoreWhole = 0,     // the whole message is stored
  kStoreNoRoom = 1,    // no room now: the sender retries
  kStorePiece = 2,     // a piece is stored, more are expected
  kStoreRefused = 4,   // the piece does not fit its announced total: dropped
  kStoreElsewhere = 5, // kept elsewhere: nothing is queued
};

class NILXStreamBuffer {
 public:
  virtual int32_t Store(const void* data, int32_t length, int32_t total, void** stored) = 0;
  virtual void Release(void* stored, int32_t total) = 0;
  virtual bool OwnedByStream() const = 0;
  virtual ~NILXStreamBuffer() = default;
};

// n blocks of s bytes reused in turn; refuses with 1 while all n hold messages.
class NILXStreamBufferFixedSize final : public NILXStreamBuffer, public NILCounted<NILXStreamBufferFixedSize> {
 public:
  static constexpr const char* kTag = "NILXStreamBufferFixedSize";
  using NILCounted<NILXStreamBufferFixedSize>::operator new;
  using NILCounted<NILXStreamBufferFixedSize>::operator delete;

  // Check Valid(): the blocks may not have been allocated.
  NILXStreamBufferFixedSize(int32_t blockCount, int32_t blockSize);
  ~NILXStreamBufferFixedSize() override;
  bool Valid() const { return blocks != nullptr; }
  int32_t Store(const void* data, int32_t length, int32_t total, void** stored) override;
  void Release(void* stored, int32_t total) override;
  bool OwnedByStream() const override { return true; }
  int32_t InUse() const { return inUse; }

 private:
  int32_t count;
  int32_t size;
  uint8_t* blocks = nullptr;
  int32_t current = 0;
  int32_t gathered = 0;
  int32_t inUse = 0;
};

// Gathers pieces into a block of the total; readers copy the message out, so
// the block is freed once every reader has passed it.
class NILXStreamBufferAlloc final : public NILXStreamBuffer, public NILCounted<NILXStreamBufferAlloc> {
 public:
  static constexpr const char* kTag = "NILXStreamBufferAlloc";
  using NILCounted<NILXStreamBufferAlloc>::operator new;
  using NILCounted<NILXStreamBufferAlloc>::operator delete;

  ~NILXStreamBufferAlloc() override;
  int32_t Store(const void* data, int32_t length, int32_t total, void** stored) override;
  void Release(void* stored, int32_t) override { NILFree(stored); }
  bool OwnedByStream() const override { return true; }

 private:
  uint8_t* block = nullptr;
  int32_t blockTotal = 0;
  int32_t gathered = 0;
};

// Copies each whole message into a block of its own, freed on release.
class NILXStreamBufferAllocNoPartials final : public NILXStreamBuffer {
 public:
  static constexpr const char* kTag = "NILXStreamBufferAllocNoPartials";
  static NILXStreamBufferAllocNoPartials* Shared();
  int32_t Store(const void* data, int32_t length, int32_t total, void** stored) override;
  void Release(void* stored, int32_t total) override;
  bool OwnedByStream() const override { return false; }
};

// Queues the sender's own bytes: the sender keeps them alive until every
// reader has passed the message.
class NILXStreamBufferPassThrough final : public NILXStreamBuffer {
 public:
  static NILXStreamBufferPassThrough* Shared();
  int32_t Store(const void* data, int32_t length, int32_t total, void** stored) override;
  void Release(void*, int32_t) override {}
  bool OwnedByStream() const override { return false; }
};
