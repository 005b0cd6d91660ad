/*
 * Holds frames and message chunks in two rings until a consumer takes them. A frame is copied in
 * by Push, read in place through Peek or PeekMutable, and released by Pop; its slot is reused only
 * after the slowest reader has passed it. Message chunks are lifted out of a frame's chain by
 * PushMessages and later copied out one by one by PopChunk. In both rings equal read and write
 * positions mean empty, so the writer must never catch up with a reader from behind.
 */
#include "net/play/sync/update_queue.h"

#include <algorithm>
#include <cstring>

#include "net/play/comm.h"
#include "platform/app/ctrl.h"
#include "platform/runtime/print.h"

// Callers must tell 0 (no chain) from -1 (chain flag set, but no valid length found).
int NETFRAME_ChainLength(const uint8_t* frame) {
  if (!(frame[NETFRAME_FLAGS] & NETFRAME_CHAINED)) return 0;
  const int length = CHUNK_totallength(frame + NETFRAME_CHAIN_OFFSET, NETFRAME_CHAIN_BYTES);
  return length > 0 ? length : -1;
}

void NETFRAME_Clear(uint8_t* frame) {
  std::memset(frame, 0, NETFRAME_BYTES);
  frame[NETFRAME_LENGTH] = NETFRAME_FULL_BYTES;
}

CUpdateQueue::CUpdateQueue(int n, int readers)
    : entries(std::max(n, 1) + 1), readerCount(std::clamp(readers, 1, kMaxReaders)), free(entries - 1) {
  // The ring is declared before entries, so allocating it in the initialiser list would use
  // entries before it is set.
  ring = std::make_unique<Entry[]>(static_cast<size_t>(entries));
}

// Pointers handed out by Peek lose their protection here, as the next Push writes slot 0 again.
void CUpdateQueue::Reset() {
  std::lock_guard hold(lock);
  free = entries - 1;
  write = 0;
  slowest = 0;
  std::fill(std::begin(read), std::end(read), 0);
}

bool CUpdateQueue::Push(const uint8_t* frame, int length, int32_t value) {
  if (!frame || length < 0 || length > NETFRAME_BYTES) {
    PRINT_print(PRINT_NET, "CUpdateQueue::Push - frame of %d bytes refused\n", length);
    return false;
  }
  std::lock_guard hold(lock);
  if (free == 0) return false;
  Entry& entry = ring[static_cast<size_t>(write)];
  std::memcpy(entry.frame, frame, static_cast<size_t>(length));
  entry.value = value;
  entry.length = length;
  write = (write + 1) % entries;
  --free;
  return true;
}

// The pointer is used after the lock is released. That works because Push cannot reach the slot
// until this reader pops it.
uint8_t* CUpdateQueue::PeekMutable(int reader, int* length, int32_t* value) {
  if (reader < 0 || reader >= readerCount) return nullptr;
  std::lock_guard hold(lock);
  if (read[reader] == write) return nullptr;
  Entry& entry = ring[static_cast<size_t>(read[reader])];
  if (length) *length = entry.length;
  if (value) *value = entry.value;
  return entry.frame;
}

const uint8_t* CUpdateQueue::Peek(int reader, int* length, int32_t* value) {
  return PeekMutable(reader, length, value);
}

bool CUpdateQueue::Pop(int reader) {
  if (reader < 0 || reader >= readerCount) return false;
  std::lock_guard hold(lock);
  if (read[reader] == write) return false;
  const int was = read[reader];
  read[reader] = (was + 1) % entries;
  // A reader ahead of the slowest frees nothing. With readers at 3 and 5, popping the one at 5
  // leaves slot 3 in use.
  if (was != slowest) return true;
  for (int other = 0; other < readerCount; ++other) {
    if (read[other] == slowest) return true;
  }
  // The slowest entry is left behind by all: everything up to the reader now
  // furthest behind is free again.
  int behind = read[0];
  for (int other = 1; other < readerCount; ++other) {
    if (distance(read[other], write) > distance(behind, write)) behind = read[other];
  }
  // The distance is taken round the ring: with 21 entries, moving from 20 to 0 gives (0 - 20 + 21)
  // % 21 = 1 freed slot.
  free += distance(slowest, behind);
  slowest = behind;
  return true;
}

int CUpdateQueue::Free() const {
  std::lock_guard hold(lock);
  return free;
}

int CUpdateQueue::Count(int reader) const {
  if (reader < 0 || reader >= readerCount) return 0;
  std::lock_guard hold(lock);
  return distance(read[reader], write);
}

CCommandQueue::CCommandQueue(int capacity) : capacity(std::max(capacity, NETFRAME_MESSAGE_BYTES)) {
  // Room behind the last chunk for the wrap byte.
  ring = std::make_unique<uint8_t[]>(static_cast<size_t>(this->capacity) + 4);
}

void CCommandQueue::Reset() {
  std::lock_guard hold(lock);
  read = 0;
  write = 0;
}

int CCommandQueue::endRoom() const {
  // One byte always stays between the writer and the reader, so that a full
  // ring is never taken for an empty one.
  if (write < read) return read - write - 1;
  return read == 0 ? capacity - write - 1 : capacity - write;
}

// With the reader at 0 this is -1, which refuses every chunk.
int CCommandQueue::startRoom() const { return write < read ? 0 : read - 1; }

// The n chunks must fit in one of the two stretches; room split between them is not added up. Pops
// only add room, so a true answer holds until the next push.
bool CCommandQueue::HasRoom(int n) const {
  std::lock_guard hold(lock);
  const int need = n * NETFRAME_MESSAGE_BYTES;
  return endRoom() >= need || startRoom() >= need;
}

bool CCommandQueue::PushChunk(const uint8_t* chunk) {
  if (!chunk || chunk[0] < 2) {
    PRINT_print(PRINT_NET, "CCommandQueue::PushChunk - chunk of %d bytes refused\n", chunk ? chunk[0] : -1);
    return false;
  }
  const int length = chunk[0];
  std::lock_guard hold(lock);
  // With capacity 832, read 100 and write 800, a 72-byte chunk finds 32 bytes at the end and 99 at
  // the start, so a zero goes to 800 and the chunk to 0.
  if (endRoom() < length) {
    if (startRoom() < length) return false;
    ring[static_cast<size_t>(write)] = 0;
    write = 0;
  }
  std::memcpy(&ring[static_cast<size_t>(write)], chunk, static_cast<size_t>(length));
  write += length;
  return true;
}

bool CCommandQueue::PopChunk(uint8_t* out, int max) {
  std::lock_guard hold(lock);
  if (read == write) return false;
  if (ring[static_cast<size_t>(read)] == 0) {
    read = 0;
    if (read == write) return false;
  }
  const int length = ring[static_cast<size_t>(read)];
  // The chunk stays at the front, so a caller with too small a buffer gets false again and blocks
  // those behind it.
  if (length > max) return false;
  std::memcpy(out, &ring[static_cast<size_t>(read)], static_cast<size_t>(length));
  read += length;
  // Restarting an empty ring at 0 gives the next chunk the longest unbroken stretch.
  if (read == write) read = write = 0;
  return true;
}

// Takes no lock itself, since PushChunk locks the non-recursive mutex for each chunk.
bool CCommandQueue::PushMessages(const uint8_t* frame) {
  const int chain = NETFRAME_ChainLength(frame);
  if (chain < 0) {
    PRINT_print(PRINT_NET, "CCommandQueue::PushMessages - malformed chain refused\n");
    return false;
  }
  for (int offset = 0; offset < chain;) {
    const uint8_t* chunk = frame + NETFRAME_CHAIN_OFFSET + offset;
    offset += chunk[0];
    if (!(chunk[1] & NETFRAME_MESSAGES)) continue;
    uint8_t copy[NETFRAME_CHAIN_BYTES];
    std::memcpy(copy, chunk, chunk[0]);
    // The chunk is stored alone, so its link to a following chunk must go; working on a copy
    // leaves the caller's frame intact.
    copy[1] = static_cast<uint8_t>(copy[1] & ~NETFRAME_CHAINED);
    if (!PushChunk(copy)) return false;
  }
  return true;
}

bool CCommandQueue::Empty() const {
  std::lock_guard hold(lock);
  return read == write;
}
