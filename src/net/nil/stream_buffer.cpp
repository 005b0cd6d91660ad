/*
 * Implements the ways a stream keeps message bytes: in a fixed set of blocks, in an allocation
 * gathered from pieces, in one allocation per whole message, or as the sender's own pointer. Store
 * answers whether the message is whole, and only then sets the stored pointer. Answers for lack of
 * room leave gathered data untouched, so the same piece can be offered again, while a refused
 * piece discards what had been gathered.
 */
#include "net/nil/stream_buffer.h"

#include <cstring>

#include "platform/runtime/print.h"

namespace {

// A whole-message strategy takes only whole, well-formed messages.
bool wholeMessage(const char* function, int32_t length, int32_t total) {
  if (length == total) return true;
  PRINT_print(PRINT_CONNECTION, "%s - piece of %d bytes of a %d-byte message refused\n", function, length, total);
  return false;
}

}  // namespace

NILXStreamBufferFixedSize::NILXStreamBufferFixedSize(int32_t blockCount, int32_t blockSize)
    : count(blockCount), size(blockSize) {
  // The product is checked in 64 bits: 65536 blocks of 32768 bytes would be one more than
  // INT32_MAX. When the sizes are rejected, blocks stays null and Store answers kStoreNoRoom.
  if (count > 0 && size > 0 && int64_t{count} * size <= INT32_MAX)
    blocks = static_cast<uint8_t*>(NILAlloc("Network", count * size));
}

NILXStreamBufferFixedSize::~NILXStreamBufferFixedSize() { NILFree(blocks); }

int32_t NILXStreamBufferFixedSize::Store(const void* data, int32_t length, int32_t total, void** stored) {
  // The block being filled is not counted in inUse until its message is whole.
  if (!blocks || inUse >= count) return kStoreNoRoom;
  if (length < 0 || total < 0 || total > size || gathered + length > total || (length > 0 && !data)) {
    PRINT_print(PRINT_CONNECTION,
                "NILXStreamBufferFixedSize::Store - piece of %d bytes at %d of a %d-byte message, blocks of %d: "
                "refused\n",
                length, gathered, total, size);
    // The next piece then starts a new message in the same block.
    gathered = 0;
    return kStoreRefused;
  }
  uint8_t* block = blocks + static_cast<size_t>(current) * static_cast<size_t>(size);
  if (length > 0) std::memcpy(block + gathered, data, static_cast<size_t>(length));
  gathered += length;
  if (gathered < total) return kStorePiece;
  *stored = block;
  gathered = 0;
  // Blocks are handed out in turn, and Release only lowers a count. This works only if messages
  // are released in the order they were stored, as the stream does from its tail.
  current = (current + 1) % count;
  ++inUse;
  return kStoreWhole;
}

void NILXStreamBufferFixedSize::Release(void*, int32_t) {
  if (inUse > 0) --inUse;
}

NILXStreamBufferAlloc::~NILXStreamBufferAlloc() { NILFree(block); }

int32_t NILXStreamBufferAlloc::Store(const void* data, int32_t length, int32_t total, void** stored) {
  // An empty message needs no block, but only when none is being gathered; otherwise the call goes
  // through the checks below.
  if (length <= 0 && total <= 0 && !block) {
    *stored = nullptr;
    return kStoreWhole;
  }
  if (!block) {
    if (length < 0 || total < length) {
      PRINT_print(PRINT_CONNECTION, "NILXStreamBufferAlloc::Store - %d bytes of a %d-byte message refused\n", length,
                  total);
      return kStoreRefused;
    }
    // Room for the whole message is taken with its first piece, so later pieces are only copied
    // in.
    block = static_cast<uint8_t*>(NILAlloc(kTag, total, kNILMessageAllocFlags));
    if (!block) return kStoreNoRoom;
    blockTotal = total;
    gathered = 0;
  }
  // Each piece has to announce the same total as the first one.
  if (length < 0 || total != blockTotal || gathered + length > blockTotal || (length > 0 && !data)) {
    PRINT_print(PRINT_CONNECTION,
                "NILXStreamBufferAlloc::Store - piece of %d bytes at %d of a %d-byte message (announced %d) refused\n",
                length, gathered, blockTotal, total);
    NILFree(block);
    block = nullptr;
    return kStoreRefused;
  }
  if (length > 0) std::memcpy(block + gathered, data, static_cast<size_t>(length));
  gathered += length;
  if (gathered < blockTotal) return kStorePiece;
  *stored = block;
  // The finished block now belongs to whoever holds the stored pointer. Clearing the member lets
  // the next message start and keeps the destructor from freeing it.
  block = nullptr;
  return kStoreWhole;
}

// Nothing is kept between calls, so one instance can serve many streams.
NILXStreamBufferAllocNoPartials* NILXStreamBufferAllocNoPartials::Shared() {
  static NILXStreamBufferAllocNoPartials shared;
  return &shared;
}

int32_t NILXStreamBufferAllocNoPartials::Store(const void* data, int32_t length, int32_t total, void** stored) {
  if (!wholeMessage("NILXStreamBufferAllocNoPartials::Store", length, total)) return kStoreRefused;
  if (length <= 0) {
    *stored = nullptr;
    return kStoreWhole;
  }
  if (!data) return kStoreRefused;
  void* block = NILAlloc(kTag, length, kNILMessageAllocFlags);
  if (!block) return kStoreNoRoom;
  std::memcpy(block, data, static_cast<size_t>(length));
  *stored = block;
  return kStoreWhole;
}

void NILXStreamBufferAllocNoPartials::Release(void* stored, int32_t) { NILFree(stored); }

NILXStreamBufferPassThrough* NILXStreamBufferPassThrough::Shared() {
  static NILXStreamBufferPassThrough shared;
  return &shared;
}

// The bytes are not copied: the sender's data has to stay valid and unchanged until the readers
// have passed the message.
int32_t NILXStreamBufferPassThrough::Store(const void* data, int32_t length, int32_t total, void** stored) {
  if (!wholeMessage("NILXStreamBufferPassThrough::Store", length, total) || length < 0 || (length > 0 && !data))
    return kStoreRefused;
  *stored = const_cast<void*>(data);
  return kStoreWhole;
}
