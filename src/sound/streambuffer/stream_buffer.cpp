// The stream buffer. The producer side (fill steps, reads and their
// completions, parsing) moves the tail, parse and fill places; the consumer
// side takes and releases chunks. The buffer's critical section guards the
// request list and states, the buffer state, every reader's available bytes
// and next chunk, the buffered amount and every chunk header behind the parse
// place; it is never held across a file operation or a copy of data.
#include "sound/streambuffer/stream_buffer.h"

#include <atomic>
#include <cstddef>
#include <cstring>
#include <new>

#include "platform/files/file.h"
#include "platform/runtime/critical_section.h"
#include "platform/runtime/lock_hold.h"
#include "platform/runtime/print.h"
#include "platform/runtime/synctask.h"
#include "platform/runtime/thread.h"

namespace {

// The block holds a 400-byte header, the request slots, the routes, the readers and, from the next
// 64-byte boundary, the ring. Places within the block are kept as offsets from its start.
constexpr uint32_t kMagic = 0x4D525453u;  // the bytes "STRM"
constexpr uint32_t kHeaderBytes = 400;
constexpr uint32_t kSlotBytes = 296;
constexpr uint32_t kRouteBytes = 12;
constexpr uint32_t kReaderBytes = 16;
// Data areas begin on this boundary, and the end-tag chunk is padded up to it so that the next
// request starts aligned. The space rules of fillStep keep this many bytes back for that padding.
constexpr uint32_t kAlign = 64;
constexpr int kDefaultNormal = 150;
constexpr int kDefaultUrgent = 50;
constexpr int kClosePriority = 100;
// A chunk's second word has 24 bits of size and, in the top byte, the number of the reader that
// has yet to take it. Size 0x40 for reader 2 is stored as 0x02000040, so a larger size would spill
// into the reader number.
constexpr uint32_t kMostSize = 0xFFFFFF;
constexpr uint32_t kChunkHeader = 8;
constexpr int16_t kNone = -1;
// Being neither 0 nor a usable operation id, it makes raisePending leave the operation alone and
// stops STRM_flush from taking the buffer for one with nothing under way.
constexpr uint32_t kQueueing = 0xFFFFFFFFu;  // an operation being queued
constexpr int kPrint = PRINT_SYSTEM;  // the sound library's channel

enum RequestKind : uint16_t { KIND_FILE = 0, KIND_MEMORY = 1 };

// A slot goes from free to queued, reading and read, and back to free once its data are behind the
// tail. Cancelling frees a queued request at once, while a started one stays linked as cancelled
// because its ring range is still needed. The links are slot indices, -1 for none.
struct Request {
  uint32_t id;
  uint16_t state;
  uint16_t kind;
  int16_t older;
  int16_t newer;  // also the free list's link
  uint32_t endTag;
  uint32_t startOrSize;  // the file offset, or the memory request's size
  uint32_t dataStart;    // ring offset where the request's data begin
  // Moves forward with each copy of a memory request, so the caller's data must stay in place
  // until the request has been read in full.
  const uint8_t* source;
  char path[STRM_PATHCHARS];
  uint32_t spare;
};
// The tables behind the slots are found with kSlotBytes while the slots are indexed by the
// struct's own size; if the two differed, the tables would overlap.
static_assert(sizeof(Request) == kSlotBytes);

// A tag matches when its bits under mask equal value. Readers are numbered from 1; a chunk whose
// route names a number below 1 is dropped by the parser.
struct Route {
  uint32_t mask;
  uint32_t value;
  int32_t reader;
};
static_assert(sizeof(Route) == kRouteBytes);

}  // namespace

// The handle callers hold. It carries its own distance from the block's start, so the buffer can
// be found from any of its readers; next means nothing while available is 0.
struct StrmReader {
  uint32_t fromBuffer;  // this reader's offset in the buffer's block
  int32_t number;
  uint32_t available;
  uint32_t next;  // offset of the next chunk (when available)
};
static_assert(sizeof(StrmReader) == kReaderBytes);

namespace {

struct Buffer {
  uint32_t magic;
  uint32_t spare;
  PlatformCS lock;
  uint16_t slotCount;
  uint8_t routeCount;
  uint8_t readerCount;
  uint32_t dataBase, ringStart, ringEnd;  // offsets from the block's start
  int32_t state;
  int32_t normal, urgent;
  uint32_t threshold;
  uint32_t urgentFlag;
  uint32_t buffered;
  // Taken circularly, tail comes first, then parse, then fill. From tail to parse lie whole chunks
  // with finished headers; from parse to fill lies one unbroken piece of data not yet parsed. Tail
  // equal to fill means an empty ring.
  uint32_t tail, parse, fill;
  // The request list runs from oldest to newest. Requests before current have been read or
  // cancelled and stay only until their data leave the ring; those after it wait their turn.
  int16_t oldest, current, newest, freeList;
  int32_t file;
  // The offset of the next file read, or the number of bytes already copied from a memory request.
  uint32_t position;
  // Id of the one file operation under way, kQueueing while it is being queued, 0 when there is
  // none.
  uint32_t pendingOp;
  int32_t lastRead;
  int32_t blockSize;
  char path[STRM_PATHCHARS];
};
static_assert(sizeof(Buffer) <= kHeaderBytes);

std::atomic<uint32_t> sequence{0};

// The tables have no stored pointers; their places follow from the counts. With 4 slots and 2
// routes the readers start at 400 + 4 * 296 + 2 * 12 = 1608.
uint8_t* base(Buffer* b) { return reinterpret_cast<uint8_t*>(b); }
Request* slots(Buffer* b) { return reinterpret_cast<Request*>(base(b) + kHeaderBytes); }
Route* routes(Buffer* b) { return reinterpret_cast<Route*>(base(b) + kHeaderBytes + kSlotBytes * b->slotCount); }
StrmReader* readers(Buffer* b) {
  return reinterpret_cast<StrmReader*>(base(b) + kHeaderBytes + kSlotBytes * b->slotCount + kRouteBytes * b->routeCount);
}

// Null for a null reader or when the magic is absent, as before STRM_create ends and after
// STRM_close. The public calls rely on this to turn into harmless answers, but the reader's own
// memory must still be readable.
Buffer* bufferOf(const StrmReader* reader) {
  if (!reader) return nullptr;
  auto* b = reinterpret_cast<Buffer*>(reinterpret_cast<uint8_t*>(const_cast<StrmReader*>(reader)) - reader->fromBuffer);
  return b->magic == kMagic ? b : nullptr;
}

// Copied bytewise because a chunk may start at an offset that is not a multiple of four.
uint32_t word(Buffer* b, uint32_t at) {
  uint32_t value;
  std::memcpy(&value, base(b) + at, 4);
  return value;
}
void setWord(Buffer* b, uint32_t at, uint32_t value) { std::memcpy(base(b) + at, &value, 4); }
uint32_t tagAt(Buffer* b, uint32_t at) { return word(b, at); }
uint32_t sizeAt(Buffer* b, uint32_t at) { return word(b, at + 4) & kMostSize; }
int readerAt(Buffer* b, uint32_t at) { return static_cast<int>(word(b, at + 4) >> 24); }
// Writing the plain length also clears the reader number, so walks of the ring can step over the
// piece but no reader will match it.
void markReleased(Buffer* b, uint32_t at, uint32_t length) {
  setWord(b, at, STRM_RELEASEDTAG);
  setWord(b, at + 4, length);
}

// Whether p lies in [from, to) of the ring, taken circularly.
bool inside(uint32_t p, uint32_t from, uint32_t to) { return from <= to ? p >= from && p < to : p >= from || p < to; }

// Rounds the real address, not the offset, since the block itself need not start on a 64-byte
// boundary.
uint32_t alignUp(Buffer* b, uint32_t at) {
  const uintptr_t address = reinterpret_cast<uintptr_t>(base(b)) + at;
  return at + static_cast<uint32_t>((kAlign - address % kAlign) % kAlign);
}

// The buffered amount moves by delta, with the threshold rule: falling below
// the threshold sets the urgent flag, rising to it clears the flag. True when
// the pending read should be raised (the caller does it outside the lock).
bool changeBuffered(Buffer* b, int64_t delta) {
  // Only a crossing of the threshold touches the flag. With a threshold of 1000, going from 1200
  // to 900 sets it, and going on from 900 to 700 changes nothing, so the pending read is raised
  // once per fall.
  const bool wasBelow = b->buffered < b->threshold;
  const int64_t now = static_cast<int64_t>(b->buffered) + delta;
  b->buffered = now < 0 ? 0 : static_cast<uint32_t>(now);
  const bool below = b->buffered < b->threshold;
  if (wasBelow && !below) b->urgentFlag = 0;
  if (!wasBelow && below) {
    b->urgentFlag = 1;
    return b->state == STRM_READING;
  }
  return false;
}

// The id and priority are copied under the lock and used after it, because the lock is not held
// across file calls. Callers must therefore have left their own hold first.
void raisePending(Buffer* b) {
  uint32_t op;
  int urgent;
  {
    CSHold hold(&b->lock);
    op = b->pendingOp;
    urgent = b->urgent;
  }
  if (op != 0 && op != kQueueing) FILE_queuecustom(op, urgent);
}

// The first matching route wins, so narrow routes must come before wide ones. The result -2 means
// no match and drops the chunk.
int readerFor(Buffer* b, uint32_t tag) {
  const Route* r = routes(b);
  for (int i = 0; i < b->routeCount; ++i)
    if ((tag & r[i].mask) == r[i].value) return r[i].reader;
  return -2;
}

// Moving current on to the newer request keeps it from pointing at a slot that is about to be
// freed.
void unlinkRequest(Buffer* b, int16_t index) {
  Request* s = slots(b);
  Request& r = s[index];
  if (r.older != kNone) s[r.older].newer = r.newer; else b->oldest = r.newer;
  if (r.newer != kNone) s[r.newer].older = r.older; else b->newest = r.older;
  if (b->current == index) b->current = r.newer;
  r.older = r.newer = kNone;
}

// The request must be unlinked first, because newer is reused here as the link of the free list.
void freeRequest(Buffer* b, int16_t index) {
  Request& r = slots(b)[index];
  r.state = STRMREQ_FREE;
  r.newer = b->freeList;
  b->freeList = index;
}

// The next chunk of a reader after the chunk at, once it has bytes available.
uint32_t nextOf(Buffer* b, uint32_t at, int number) {
  at += sizeAt(b, at);
  for (;;) {
    const uint32_t tag = tagAt(b, at);
    if (tag == STRM_WRAPTAG) {
      at = b->ringStart;
    } else if (tag != STRM_RELEASEDTAG && readerAt(b, at) == number) {
      return at;
    } else {
      at += sizeAt(b, at);
    }
  }
}

// Takes the reader's next chunk (the lock held); its offset.
uint32_t takeLocked(Buffer* b, StrmReader* reader) {
  const uint32_t at = reader->next;
  // Clearing the reader number marks the chunk as taken, while its tag stays so that the tail
  // cannot pass it before the release. The reader's available bytes drop now, the buffered amount
  // only at release.
  setWord(b, at + 4, sizeAt(b, at));
  reader->available -= sizeAt(b, at);
  if (reader->available > 0) reader->next = nextOf(b, at, reader->number);
  return at;
}

// Releases a taken chunk (the lock held); true when the pending read is to be raised.
bool releaseLocked(Buffer* b, uint32_t at) {
  // A second release of the same chunk ends here, so its size is not subtracted from the buffered
  // amount twice.
  if (tagAt(b, at) == STRM_RELEASEDTAG) return false;
  const uint32_t size = sizeAt(b, at);
  markReleased(b, at, size);
  return changeBuffered(b, -static_cast<int64_t>(size));
}

void fillStep(Buffer* b, int priority);
void startNext(Buffer* b, int priority);

// Parses the new bytes of the current request; true once its end-tag chunk was parsed.
bool parseNew(Buffer* b, Request& request) {
  bool raise = false;
  bool sawEnd = false;
  while (b->fill - b->parse >= kChunkHeader) {
    // Checked before each chunk so that a cancel from another thread stops the parsing early;
    // readDone then moves on to the next request.
    if (request.state == STRMREQ_CANCELLED) break;
    const uint32_t at = b->parse;
    uint32_t tag = tagAt(b, at);
    uint32_t size = word(b, at + 4);
    // A size the parser could not step over, or a chunk that could never fit
    // the ring, is corrupt data: it ends the request like its end tag.
    if (size > kMostSize || size < kChunkHeader || size > b->ringEnd - b->dataBase - 2 * kAlign) {
      PRINT_print(kPrint, "STRM_parse - a chunk size of %u ends request %u\n", size, request.id);
      tag = request.endTag;
      size = kChunkHeader;
      setWord(b, at, tag);
      setWord(b, at + 4, size);
    }
    // The chunk has not fully arrived. It stays between parse and fill, and the next read adds to
    // it.
    if (at + size > b->fill) break;
    const bool end = tag == request.endTag;
    // The end chunk grows to the boundary: with the block itself aligned, one of 40 bytes at
    // offset 1024 becomes 64 bytes and parse moves to 1088. That may lie beyond fill, which
    // startNext sets level again.
    if (end) size = alignUp(b, at + size) - at;
    // The ring's own marker tags in the data would be taken for a wrap or a
    // released piece by every walk of the ring: such chunks are dropped.
    const bool reserved = tag == STRM_WRAPTAG || tag == STRM_RELEASEDTAG;
    const int number = reserved ? -2 : readerFor(b, tag);
    {
      CSHold hold(&b->lock);
      if (number >= 1) {
        StrmReader& reader = readers(b)[number - 1];
        setWord(b, at + 4, size | static_cast<uint32_t>(number) << 24);
        // A reader with nothing left has a stale next place, so the first new chunk must set it;
        // later chunks are found by walking from there.
        if (reader.available == 0) reader.next = at;
        reader.available += size;
        raise = changeBuffered(b, size) || raise;
      } else {
        markReleased(b, at, size);
      }
      // Parse moves under the same hold that finishes the header, since code on the consumer side
      // walks the ring up to this place.
      b->parse = at + size;
    }
    if (end) {
      sawEnd = true;
      break;
    }
  }
  if (raise) raisePending(b);
  return sawEnd;
}

// A read or copy of amount bytes has landed at the fill place.
void readDone(Buffer* b, int32_t amount) {
  // A failed read counts as zero bytes, which for a file is less than a block and so ends the
  // request.
  if (amount < 0) amount = 0;
  int16_t index;
  int urgent;
  {
    CSHold hold(&b->lock);
    index = b->current;
    urgent = b->urgent;
    b->lastRead = amount;
  }
  if (index == kNone) return;
  Request& request = slots(b)[index];
  b->position += static_cast<uint32_t>(amount);
  b->fill += static_cast<uint32_t>(amount);
  // A file has no known length here: a read shorter than the block size means its end. A memory
  // request ends when its full size has been copied.
  const bool finished =
      request.kind == KIND_MEMORY ? b->position >= request.startOrSize : amount < b->blockSize;
  const bool end = parseNew(b, request);
  bool cancelled;
  {
    // The state is tested and changed under one hold, so that a cancel arriving during the parse
    // is not overwritten with the read state.
    CSHold hold(&b->lock);
    cancelled = request.state == STRMREQ_CANCELLED;
    if (!cancelled && (finished || end)) request.state = STRMREQ_READ;
  }
  if (!cancelled && !finished && !end) {
    fillStep(b, urgent - 1);
    return;
  }
  startNext(b, urgent);
}

void readCompleted(uint32_t id, int, void* user) {
  auto* b = static_cast<Buffer*>(user);
  const int32_t amount = FILESYS_completeop(id);
  {
    CSHold hold(&b->lock);
    // Cleared before readDone, which may queue the next operation and must not have its id wiped
    // afterwards.
    b->pendingOp = 0;
  }
  readDone(b, amount);
}

// Queues a file operation as the pending one and installs its callback;
// false (nothing pending) when it could not be queued.
template <typename Queue>
bool queuePending(Buffer* b, Queue queue, FileOpCallback callback) {
  {
    CSHold hold(&b->lock);
    // The place is marked before the operation is queued, so another thread never sees a reading
    // buffer without a pending operation in this gap. The id is then stored only if the mark is
    // still there. A failure stores 0, which STRM_flush can detect.
    b->pendingOp = kQueueing;
  }
  const uint32_t op = queue();
  {
    CSHold hold(&b->lock);
    if (b->pendingOp == kQueueing) b->pendingOp = op;
  }
  if (op == 0) {
    PRINT_print(kPrint, "STRM_fill - a file operation could not be queued\n");
    return false;
  }
  FILESYS_callbackop(op, callback);
  return true;
}

void fileOpened(uint32_t id, int, void* user) {
  auto* b = static_cast<Buffer*>(user);
  const int32_t handle = FILESYS_completeop(id);
  int urgent;
  {
    CSHold hold(&b->lock);
    b->pendingOp = 0;
    b->file = handle;
    urgent = b->urgent;
  }
  // With a zero handle no further step is started: the state stays reading with nothing pending
  // until STRM_flush makes the buffer idle.
  if (handle != 0)
    fillStep(b, urgent);
  else
    PRINT_print(kPrint, "STRM_startnext - \"%s\" did not open\n", b->path);
}

void queueOpen(Buffer* b, int priority) {
  queuePending(b, [&] { return FILE_queueopen(b->path, FILE_READONLY, priority, b); }, fileOpened);
}

void fileClosed(uint32_t id, int, void* user) {
  auto* b = static_cast<Buffer*>(user);
  FILESYS_completeop(id);
  int urgent;
  {
    CSHold hold(&b->lock);
    b->pendingOp = 0;
    b->file = 0;
    urgent = b->urgent;
  }
  // The path was already replaced by startNext before the close was queued, so this opens the new
  // request's file.
  queueOpen(b, urgent);
}

void startNext(Buffer* b, int priority) {
  int16_t index;
  {
    CSHold hold(&b->lock);
    index = b->current;
    Request* s = slots(b);
    // A current request still in the queued state was put there by addRequest on an empty list and
    // starts itself; otherwise the finished one gives way to its successor.
    if (index != kNone && s[index].state != STRMREQ_QUEUED) index = s[index].newer;
    b->current = index;
    if (index == kNone) {
      b->state = STRM_IDLE;
      return;
    }
    s[index].dataStart = b->parse;
    s[index].state = STRMREQ_READING;
    // Drops what was read past the end tag or left as a partial chunk, and closes the gap when the
    // padding of the end chunk went beyond fill.
    b->fill = b->parse;
  }
  Request& request = slots(b)[index];
  if (request.kind == KIND_MEMORY) {
    b->position = 0;
    fillStep(b, priority);
    return;
  }
  b->position = request.startOrSize;
  // Requests for the same path in a row reuse the open file, and only the position changes.
  if (b->file != 0 && std::strcmp(b->path, request.path) == 0) {
    fillStep(b, priority);
    return;
  }
  std::memcpy(b->path, request.path, sizeof(b->path));
  if (b->file != 0)
    queuePending(b, [&] { return FILE_queueclose(b->file, priority, b); }, fileClosed);
  else
    queueOpen(b, priority);
}

// Retires finished requests behind the tail (the lock held).
void retire(Buffer* b) {
  Request* s = slots(b);
  while (b->oldest != kNone) {
    const Request& oldest = s[b->oldest];
    if (oldest.newer == kNone) break;
    const Request& newer = s[oldest.newer];
    if (newer.state == STRMREQ_QUEUED) break;
    const uint32_t last = newer.dataStart == b->ringStart ? b->ringEnd - 1 : newer.dataStart - 1;
    if (b->tail != b->fill && inside(last, b->tail, b->fill)) break;
    const int16_t index = b->oldest;
    unlinkRequest(b, index);
    freeRequest(b, index);
  }
}

// Makes room and brings in the next piece of the current request: first the tail passes released
// chunks, then old requests retire, then the space is measured. With less than a block free the
// buffer stalls until STRM_release calls this again. A memory request is copied here and goes on
// through readDone until it ends or stalls, while a file read continues in its callback.
void fillStep(Buffer* b, int priority) {
  int16_t index;
  uint32_t room;
  {
    CSHold hold(&b->lock);
    // Stops at the first chunk not yet released, so one chunk held for long blocks the space of
    // those released after it.
    while (b->tail != b->parse) {
      const uint32_t tag = tagAt(b, b->tail);
      if (tag == STRM_WRAPTAG) {
        b->tail = b->ringStart;
      } else if (tag == STRM_RELEASEDTAG) {
        b->tail += sizeAt(b, b->tail);
      } else {
        break;
      }
    }
    retire(b);
    index = b->current;
    if (index == kNone) return;
    const Request& request = slots(b)[index];
    const int64_t block = b->blockSize;
    int64_t space;
    if (b->tail > b->fill) {
      // The free space is the gap up to the tail, less the end chunk's padding and one byte that
      // keeps fill from meeting the tail, which would look empty. Tail 5000 and fill 3000 give
      // 1935, too little for a block of 2048.
      space = int64_t{b->tail} - b->fill - (kAlign + 1);
    } else {
      // The 64 bytes kept back at the ring's end leave room for padding and for the 8-byte wrap
      // marker.
      space = int64_t{b->ringEnd} - b->fill - kAlign;
      if (space < block) {
        // The incomplete chunk moves to the front, keeping its alignment.
        const uint32_t length = b->fill - b->parse;
        const bool memory = request.kind == KIND_MEMORY;
        const int64_t front = int64_t{b->tail} - b->ringStart;
        // The piece must fit wholly before the tail, with a byte to spare and, for a file, the
        // shift for alignment; otherwise nothing is moved and the buffer waits for releases.
        if (front < int64_t{length} + 1 + (memory ? 0 : kAlign)) {
          b->state = STRM_STALLED;
          return;
        }
        // For a file the start is shifted so that the next read lands on a 64-byte boundary: a
        // piece of 100 bytes starts 28 bytes in and ends at 128. A memory copy needs no such
        // shift.
        const uint32_t start = memory || length % kAlign == 0 ? b->dataBase : b->dataBase + kAlign - length % kAlign;
        // The move has to come before the marker, which overwrites the first eight bytes of the
        // old place.
        std::memmove(base(b) + start, base(b) + b->parse, length);
        setWord(b, b->parse, STRM_WRAPTAG);
        setWord(b, b->parse + 4, kChunkHeader);
        const bool tailOnMarker = b->tail == b->parse;
        // The ring's start follows the shifted piece, since walks that meet the wrap marker
        // continue at ringStart and must find a header there.
        b->ringStart = start;
        b->parse = start;
        b->fill = start + length;
        // No chunk is left before the marker, so the tail jumps along and the space reaches to the
        // ring's end. Otherwise it ends one byte short of the tail.
        if (tailOnMarker) {
          b->tail = start;
          space = int64_t{b->ringEnd} - b->fill - kAlign;
        } else {
          space = int64_t{b->tail} - b->fill - 1;
        }
      }
    }
    if (space < block) {
      b->state = STRM_STALLED;
      return;
    }
    room = static_cast<uint32_t>(space);
  }
  Request& request = slots(b)[index];
  // The copy takes all the room there is, up to what is left of the request, whereas a file read
  // asks for exactly one block.
  if (request.kind == KIND_MEMORY) {
    const uint32_t left = request.startOrSize - b->position;
    const uint32_t amount = room < left ? room : left;
    std::memcpy(base(b) + b->fill, request.source, amount);
    request.source += amount;
    readDone(b, static_cast<int32_t>(amount));
    return;
  }
  const int32_t handle = b->file;
  const uint32_t offset = b->position;
  uint8_t* into = base(b) + b->fill;
  queuePending(
      b, [&] { return FILE_queueread(handle, static_cast<int32_t>(offset), into, b->blockSize, priority, b); },
      readCompleted);
}

// The low byte is the slot and the rest a running number, so the first id in slot 3 is 256 + 3 =
// 259. Skipping a zero running number after an overflow keeps ids from being 0, the failure value.
uint32_t newId(int16_t index) {
  uint32_t next = sequence.fetch_add(256, std::memory_order_relaxed) + 256;
  if ((next & ~0xFFu) == 0) next = 256;
  return (next & ~0xFFu) | static_cast<uint32_t>(index);
}

// Queues a request in a free slot; its id or 0.
uint32_t addRequest(Buffer* b, const Request& filled) {
  int16_t index;
  bool start;
  int priority;
  {
    CSHold hold(&b->lock);
    index = b->freeList;
    if (index == kNone) {
      PRINT_print(kPrint, "STRM_add - no request slot is free\n");
      return 0;
    }
    Request* s = slots(b);
    // The free link must be read before the slot is overwritten by the copy, which replaces newer
    // as well.
    b->freeList = s[index].newer;
    s[index] = filled;
    s[index].id = newId(index);
    s[index].state = STRMREQ_QUEUED;
    s[index].older = b->newest;
    s[index].newer = kNone;
    if (b->newest != kNone) s[b->newest].newer = index; else b->oldest = index;
    b->newest = index;
    if (b->current == kNone) b->current = index;
    // Idle is tested and left under one hold, so of two threads adding at once only one starts the
    // producer. In other states the request just waits in the list.
    start = b->state == STRM_IDLE;
    if (start) b->state = STRM_READING;
    priority = filled.kind == KIND_MEMORY ? 0 : (b->urgentFlag ? b->urgent : b->normal);
  }
  const uint32_t id = slots(b)[index].id;
  if (start) startNext(b, priority);
  return id;
}

// The stored id is compared in full, so an id from an earlier use of the slot is refused once the
// slot has been given a new one.
int16_t slotOf(Buffer* b, uint32_t id) {
  const auto index = static_cast<int16_t>(id & 0xFF);
  if (id == 0 || index >= b->slotCount) return kNone;
  const Request& r = slots(b)[index];
  return r.id == id && r.state != STRMREQ_FREE ? index : kNone;
}

// Cancels a request (the lock held); true when the pending read is to be raised.
bool cancelLocked(Buffer* b, int16_t index) {
  Request* s = slots(b);
  Request& r = s[index];
  if (r.state == STRMREQ_FREE || r.state == STRMREQ_CANCELLED) return false;
  if (r.state == STRMREQ_QUEUED) {
    unlinkRequest(b, index);
    freeRequest(b, index);
    return false;
  }
  // A started request keeps its place in the list. The producer notices the state in parseNew or
  // readDone and moves on by itself.
  r.state = STRMREQ_CANCELLED;
  // For the oldest request the bytes before the tail may already hold newer data, so its range
  // starts at the tail. It ends where the next started request begins, or at the parse place.
  const uint32_t from = b->oldest == index ? b->tail : r.dataStart;
  const uint32_t to = r.newer != kNone && s[r.newer].state != STRMREQ_QUEUED ? s[r.newer].dataStart : b->parse;
  bool raise = false;
  for (int n = 0; n < b->readerCount; ++n) {
    StrmReader& reader = readers(b)[n];
    if (reader.available == 0 || from == to) continue;
    // The reader's next chunk belongs to this request, so its chunks are taken and released until
    // next leaves the range.
    if (inside(reader.next, from, to)) {
      while (reader.available > 0 && inside(reader.next, from, to)) raise = releaseLocked(b, takeLocked(b, &reader)) || raise;
      continue;
    }
    // The reader may still have chunks of an older request to take, so next stays and only its
    // chunks in this range are removed. Taken chunks carry number 0 and are left to their holder.
    for (uint32_t at = from; at != to;) {
      const uint32_t tag = tagAt(b, at);
      if (tag == STRM_WRAPTAG) {
        at = b->ringStart;
        continue;
      }
      const uint32_t size = sizeAt(b, at);
      if (tag != STRM_RELEASEDTAG && readerAt(b, at) == reader.number) {
        reader.available -= size;
        raise = changeBuffered(b, -static_cast<int64_t>(size)) || raise;
        markReleased(b, at, size);
      }
      at += size;
    }
  }
  return raise;
}

}  // namespace

uint32_t STRM_size(int requestSlots, int routes, int readers) {
  if (requestSlots < 0 || routes < 0 || readers < 0) return 0;
  // Counts a full 64 bytes for the alignment of the data, the most it can need, so the figure
  // holds for a block at any address.
  return kHeaderBytes + kAlign + kSlotBytes * static_cast<uint32_t>(requestSlots) +
         kRouteBytes * static_cast<uint32_t>(routes) + kReaderBytes * static_cast<uint32_t>(readers);
}

StrmReader* STRM_create(int requestSlots, int routeCount, int readerCount, void* memory, uint32_t totalBytes) {
  const uint32_t tables = STRM_size(requestSlots, routeCount, readerCount);
  // At most 256 slots, since the slot index has to fit the low byte of an id.
  if (!memory || requestSlots < 2 || requestSlots > 256 || routeCount < 1 || routeCount > 16 || readerCount < 1 ||
      readerCount > routeCount || totalBytes < tables || totalBytes - tables < STRM_MINDATA ||
      reinterpret_cast<uintptr_t>(memory) % alignof(Buffer) != 0) {
    PRINT_print(kPrint, "STRM_create - %u bytes for %d slots, %d routes and %d readers are refused\n", totalBytes,
                requestSlots, routeCount, readerCount);
    return nullptr;
  }
  auto* b = new (memory) Buffer();
  CS_init(&b->lock);
  b->slotCount = static_cast<uint16_t>(requestSlots);
  b->routeCount = static_cast<uint8_t>(routeCount);
  b->readerCount = static_cast<uint8_t>(readerCount);
  const uint32_t tablesEnd = kHeaderBytes + kSlotBytes * b->slotCount + kRouteBytes * b->routeCount +
                             kReaderBytes * b->readerCount;
  const uintptr_t end = reinterpret_cast<uintptr_t>(memory) + tablesEnd;
  // Always goes to the next boundary, even from an aligned end. A block at address 4096 with 2
  // slots, 1 route and 1 reader has its tables end at 5116, so the data start at 5120, offset
  // 1024.
  b->dataBase = static_cast<uint32_t>(end / kAlign * kAlign + kAlign - reinterpret_cast<uintptr_t>(memory));
  b->ringStart = b->tail = b->parse = b->fill = b->dataBase;
  b->ringEnd = totalBytes;
  b->state = STRM_IDLE;
  b->normal = kDefaultNormal;
  b->urgent = kDefaultUrgent;
  b->oldest = b->current = b->newest = kNone;
  const uint32_t data = totalBytes - tables;
  // The read size follows the data space: 20000 bytes of data give blocks of 4096.
  b->blockSize = data >= 32768 ? 8192 : (data >= 16384 ? 4096 : 2048);
  Request* s = slots(b);
  for (int i = 0; i < requestSlots; ++i) {
    std::memset(&s[i], 0, sizeof(Request));
    s[i].id = static_cast<uint32_t>(i);
    s[i].older = kNone;
    s[i].newer = i + 1 < requestSlots ? static_cast<int16_t>(i + 1) : kNone;
  }
  b->freeList = 0;
  // With mask 0 and value 0 each route matches every tag, so until STRM_setroute is used all
  // ordinary chunks go to reader 1.
  for (int i = 0; i < routeCount; ++i) routes(b)[i] = Route{0, 0, 1};
  for (int i = 0; i < readerCount; ++i) {
    StrmReader& reader = readers(b)[i];
    reader.fromBuffer = static_cast<uint32_t>(reinterpret_cast<uint8_t*>(&reader) - base(b));
    reader.number = i + 1;
    reader.available = 0;
    reader.next = 0;
  }
  // Written last, so that the readers are refused until the tables are complete.
  b->magic = kMagic;
  return readers(b);
}

uint32_t STRM_addfile(StrmReader* reader, const char* path, uint32_t startOffset, uint32_t endTag) {
  Buffer* b = bufferOf(reader);
  if (!b || !path) return 0;
  Request r{};
  r.kind = KIND_FILE;
  // A longer path is cut; the last character stays zero from the initialisation of r.
  std::strncpy(r.path, path, STRM_PATHCHARS - 1);
  r.startOrSize = startOffset;
  r.endTag = endTag;
  return addRequest(b, r);
}

// Only the pointer is kept, and the data are copied as the ring has room, possibly long after this
// returns. The limit matters only when size is 0: a chunk of 32 bytes followed by an end chunk of
// 8 gives a size of 40.
uint32_t STRM_addmemory(StrmReader* reader, const void* data, uint32_t size, uint32_t endTag, uint32_t limit) {
  Buffer* b = bufferOf(reader);
  if (!b || !data) return 0;
  const auto* bytes = static_cast<const uint8_t*>(data);
  if (size == 0) {
    // Measured up to the end-tag chunk, that chunk included, within limit.
    uint64_t at = 0;
    for (;;) {
      if (at + kChunkHeader > limit) {
        PRINT_print(kPrint, "STRM_addmemory - no end-tag chunk within %u bytes\n", limit);
        return 0;
      }
      uint32_t tag, chunk;
      std::memcpy(&tag, bytes + at, 4);
      std::memcpy(&chunk, bytes + at + 4, 4);
      // A size the buffer's parser takes as corrupt ends the stream there.
      const bool corrupt = chunk < kChunkHeader || chunk > kMostSize;
      at += corrupt ? kChunkHeader : chunk;
      if (tag == endTag || corrupt) break;
    }
    size = static_cast<uint32_t>(at > limit ? limit : at);
  }
  Request r{};
  r.kind = KIND_MEMORY;
  r.source = bytes;
  r.startOrSize = size;
  r.endTag = endTag;
  return addRequest(b, r);
}

// The chunk stays in the ring and is the caller's until STRM_release. Null means that this reader
// has nothing waiting.
uint8_t* STRM_nextchunk(StrmReader* reader) {
  Buffer* b = bufferOf(reader);
  if (!b) return nullptr;
  CSHold hold(&b->lock);
  if (reader->available == 0) return nullptr;
  return base(b) + takeLocked(b, reader);
}

void STRM_release(StrmReader* reader, uint8_t* chunk) {
  Buffer* b = bufferOf(reader);
  if (!b || !chunk) return;
  const uintptr_t at = reinterpret_cast<uintptr_t>(chunk) - reinterpret_cast<uintptr_t>(base(b));
  bool raise, stalled;
  int priority;
  {
    CSHold hold(&b->lock);
    // The range is tested under the lock because ringStart moves when the producer wraps; pointers
    // outside the ring are ignored.
    if (reinterpret_cast<uintptr_t>(chunk) < reinterpret_cast<uintptr_t>(base(b)) || at < b->ringStart ||
        at + kChunkHeader > b->ringEnd)
      return;
    raise = releaseLocked(b, static_cast<uint32_t>(at));
    stalled = b->state == STRM_STALLED;
    // Leaving the stalled state under the lock lets only one of several releasing threads restart
    // the producer. If the space is still too small, fillStep stalls the buffer again.
    if (stalled) b->state = STRM_READING;
    priority = b->urgentFlag ? b->urgent : b->normal;
  }
  if (raise) raisePending(b);
  if (stalled) fillStep(b, priority);
}

uint32_t STRM_available(const StrmReader* reader) {
  Buffer* b = bufferOf(reader);
  if (!b) return 0;
  CSHold hold(&b->lock);
  return reader->available;
}

int STRM_state(const StrmReader* reader) {
  Buffer* b = bufferOf(reader);
  if (!b) return 0;
  CSHold hold(&b->lock);
  return b->state;
}

// Looks at this reader alone: other readers may still have chunks to take, and taken chunks may
// still be unreleased.
bool STRM_isidle(const StrmReader* reader) {
  Buffer* b = bufferOf(reader);
  if (!b) return false;
  CSHold hold(&b->lock);
  return b->state == STRM_IDLE && reader->available == 0;
}

uint32_t STRM_capacity(const StrmReader* reader) {
  Buffer* b = bufferOf(reader);
  return b ? b->ringEnd - b->dataBase : 0;
}

uint32_t STRM_buffered(const StrmReader* reader) {
  Buffer* b = bufferOf(reader);
  if (!b) return 0;
  CSHold hold(&b->lock);
  return b->buffered;
}

void STRM_setthreshold(StrmReader* reader, uint32_t bytes) {
  Buffer* b = bufferOf(reader);
  if (!b) return;
  CSHold hold(&b->lock);
  const bool belowOld = b->buffered < b->threshold;
  const bool belowNew = b->buffered < bytes;
  b->threshold = bytes;
  // The flag changes only if the new threshold puts the buffered amount on the other side, so a
  // value set through STRM_seturgent otherwise survives. The pending read is not raised here.
  if (belowOld != belowNew) b->urgentFlag = belowNew;
}

void STRM_setpriorities(StrmReader* reader, int normal, int urgent) {
  Buffer* b = bufferOf(reader);
  if (!b) return;
  CSHold hold(&b->lock);
  b->normal = normal;
  b->urgent = urgent;
}

void STRM_seturgent(StrmReader* reader, bool urgent) {
  Buffer* b = bufferOf(reader);
  if (!b) return;
  bool raise;
  {
    CSHold hold(&b->lock);
    b->urgentFlag = urgent;
    raise = urgent && b->state == STRM_READING;
  }
  if (raise) raisePending(b);
}

bool STRM_setroute(StrmReader* reader, int route, uint32_t mask, uint32_t value, int readerNumber) {
  Buffer* b = bufferOf(reader);
  if (!b) return false;
  CSHold hold(&b->lock);
  const bool readerOk = (readerNumber >= 1 && readerNumber <= b->readerCount) || readerNumber == -1 || readerNumber == -2;
  // Routes change only while idle, as the parser reads them without the lock. The last route must
  // keep mask and value 0 so that it catches each tag the others leave.
  if (b->state != STRM_IDLE || route < 1 || route > b->routeCount || !readerOk ||
      (route == b->routeCount && (mask != 0 || value != 0))) {
    PRINT_print(kPrint, "STRM_setroute - route %d is refused\n", route);
    return false;
  }
  routes(b)[route - 1] = Route{mask, value, readerNumber};
  return true;
}

StrmReader* STRM_reader(StrmReader* reader, int n) {
  Buffer* b = bufferOf(reader);
  return b && n >= 1 && n <= b->readerCount ? &readers(b)[n - 1] : nullptr;
}

int STRM_readernumber(const StrmReader* reader) { return bufferOf(reader) ? reader->number : 0; }

// Finds the request whose range holds the reader's next chunk, using the same bounds as
// cancelLocked. If none does, the newest started request is the answer; 0 means the reader has
// nothing waiting.
uint32_t STRM_requestof(const StrmReader* reader) {
  Buffer* b = bufferOf(reader);
  if (!b) return 0;
  CSHold hold(&b->lock);
  if (reader->available == 0) return 0;
  Request* s = slots(b);
  uint32_t newestStarted = 0;
  for (int16_t i = b->oldest; i != kNone; i = s[i].newer) {
    if (s[i].state == STRMREQ_QUEUED) break;
    newestStarted = s[i].id;
    const int16_t n = s[i].newer;
    const uint32_t from = b->oldest == i ? b->tail : s[i].dataStart;
    const uint32_t to = n != kNone && s[n].state != STRMREQ_QUEUED ? s[n].dataStart : b->parse;
    if (inside(reader->next, from, to)) return s[i].id;
  }
  return newestStarted;
}

int STRM_requeststate(const StrmReader* reader, uint32_t id) {
  Buffer* b = bufferOf(reader);
  if (!b) return 0;
  CSHold hold(&b->lock);
  const int16_t index = slotOf(b, id);
  return index == kNone ? 0 : slots(b)[index].state;
}

void STRM_cancel(StrmReader* reader, uint32_t id) {
  Buffer* b = bufferOf(reader);
  if (!b) return;
  bool raise = false;
  {
    CSHold hold(&b->lock);
    const int16_t index = slotOf(b, id);
    if (index != kNone) raise = cancelLocked(b, index);
  }
  if (raise) raisePending(b);
}

// Empties the buffer for all its readers, whichever one is passed. Chunks already taken are
// released as well, so their pointers must not be used afterwards. With an operation pending the
// state stays reading, and the completion finds the request cancelled and ends in startNext.
void STRM_flush(StrmReader* reader) {
  Buffer* b = bufferOf(reader);
  if (!b) return;
  CSHold hold(&b->lock);
  Request* s = slots(b);
  // Goes from the newest backwards: queued requests leave the list, and a reading one becomes
  // cancelled, which ends the loop.
  while (b->newest != kNone && (s[b->newest].state == STRMREQ_QUEUED || s[b->newest].state == STRMREQ_READING))
    cancelLocked(b, b->newest);
  while (b->oldest != kNone && b->oldest != b->current) {
    const int16_t index = b->oldest;
    unlinkRequest(b, index);
    freeRequest(b, index);
  }
  if (b->current != kNone) cancelLocked(b, b->current);
  for (int n = 0; n < b->readerCount; ++n) readers(b)[n].available = 0;
  changeBuffered(b, -static_cast<int64_t>(b->buffered));
  uint32_t last = b->tail;
  for (uint32_t at = b->tail; at != b->parse;) {
    const uint32_t tag = tagAt(b, at);
    if (tag == STRM_WRAPTAG) {
      at = b->ringStart;
      continue;
    }
    const uint32_t size = sizeAt(b, at);
    markReleased(b, at, size);
    last = at;
    at += size;
  }
  // Reading without a pending operation is what a failed open or a failed queueing leaves behind.
  // No callback will come to end it, so the flush makes the buffer idle itself.
  const bool nothingPending = b->state == STRM_READING && b->pendingOp == 0;
  if (b->state == STRM_STALLED || nothingPending) {
    b->state = STRM_IDLE;
    if (b->parse == b->ringStart) {
      b->ringStart = b->tail = b->parse = b->fill = b->dataBase;
    } else {
      const uint32_t aligned = alignUp(b, b->parse);
      // The last released piece is lengthened over the gap so that the tail can step across it.
      // Parse 1100 in an aligned block moves to 1152, and a last piece of 40 bytes becomes 92. If
      // no piece was walked there is none to lengthen and parse stays.
      if (aligned != b->parse && last != b->parse) {
        setWord(b, last + 4, sizeAt(b, last) + (aligned - b->parse));
        b->parse = aligned;
      }
      b->fill = b->parse;
    }
    // What is left of the requests is behind the tail: every one retires.
    while (b->oldest != kNone) {
      const int16_t index = b->oldest;
      unlinkRequest(b, index);
      freeRequest(b, index);
    }
  }
}

// Returns only when no operation can still write into the block; the memory itself remains the
// caller's. No other thread may be using the readers by then, since the lock is deleted here.
void STRM_close(StrmReader* reader) {
  Buffer* b = bufferOf(reader);
  if (!b) return;
  STRM_flush(reader);
  const bool mainThread = THREAD_iscurrent(nullptr);
  // A pending operation still targets the ring, so its completion must bring the buffer out of the
  // reading state first. The main thread keeps its synctasks running during the wait.
  while (STRM_state(reader) == STRM_READING) {
    if (mainThread) SYNCTASK_run(0);
    SLEEP_ms(0);
  }
  int32_t file;
  {
    CSHold hold(&b->lock);
    // From here on bufferOf refuses the readers, so later calls through them do nothing.
    b->magic = 0;
    file = b->file;
    b->file = 0;
  }
  CS_delete(&b->lock);
  if (file != 0) {
    // Queued without the buffer as user data and waited for here, so nothing refers to the block
    // after the return.
    const uint32_t op = FILE_queueclose(file, kClosePriority, nullptr);
    if (op != 0) {
      FILESYS_waitop(op);
      FILESYS_completeop(op);
    }
  }
}

int32_t STRM_blocksize(const StrmReader* reader) {
  Buffer* b = bufferOf(reader);
  return b ? b->blockSize : 0;
}
