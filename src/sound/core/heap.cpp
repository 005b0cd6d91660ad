// The library's private heap, laid into the block the game gives it:
//
//   block start: header (offsets from the block start, sizes)
//   data base:   first 16-byte boundary at least 24 bytes in; blocks grow up
//   ...          free room; the data limit (relative to the data base) ends it
//   block end:   allocation records {offset, size}, 8 bytes each, stored
//                downward from the end in ascending order of offset
//
// A block goes into the first gap (in offset order) that holds it, else after
// the last block; every record lowers the data limit by its 8 bytes.
#include <cstdint>
#include <cstring>

#include "platform/runtime/print.h"
#include "sound/core/state.h"

struct SndHeapHeader {
  uint32_t dataBase;     // from the block start
  uint32_t firstRecord;  // from the block start: the last 8 bytes of the block
  uint32_t blockSize;
  int32_t dataLimit;     // from the data base
  int32_t lowestRoom;    // the lowest free room ever seen
  int32_t recordCount;   // 0 or minus the live allocations
};
static_assert(sizeof(SndHeapHeader) == 24);

namespace {

struct Record {
  uint32_t offset;
  uint32_t size;
};

uint8_t* blockStart() { return static_cast<uint8_t*>(snd.heapBlock); }

uint8_t* dataBase() { return blockStart() + snd.heap->dataBase; }

int recordCount() { return -snd.heap->recordCount; }

// Record i in ascending order of offset (0 sits in the last 8 bytes of the block).
Record* record(int i) {
  return reinterpret_cast<Record*>(blockStart() + snd.heap->firstRecord) - i;
}

uint32_t roundUp16(uint32_t size) { return (size + 15) & ~15u; }

}  // namespace

void SND_heapinit(void* block, uint32_t size) {
  std::memset(block, 0, size);
  snd.heap = static_cast<SndHeapHeader*>(block);
  const uintptr_t start = reinterpret_cast<uintptr_t>(block);
  snd.heap->dataBase = static_cast<uint32_t>(((start + 24 + 15) & ~uintptr_t{15}) - start);
  snd.heap->firstRecord = size - 8;
  snd.heap->blockSize = size;
  snd.heap->dataLimit = static_cast<int32_t>(size) - 47;
  snd.heap->lowestRoom = static_cast<int32_t>(size) - 15;
  snd.heap->recordCount = 0;
}

void* SND_alloc(uint32_t size) {
  if (!snd.heap || size > snd.heap->blockSize) {
    PRINT_print(SND_PRINT, "SND_alloc - no heap for %u bytes\n", size);
    return nullptr;
  }
  SndLockHold hold;
  const int64_t n = roundUp16(size);
  const int64_t limit = snd.heap->dataLimit;
  const int count = recordCount();
  // The first gap in offset order that holds the block, else after the last one.
  int place = count;
  int64_t offset = count == 0 ? 0 : static_cast<int64_t>(record(count - 1)->offset) + record(count - 1)->size;
  int64_t gapStart = 0;
  for (int i = 0; i < count; ++i) {
    const int64_t gapEnd = record(i)->offset < limit ? record(i)->offset : limit;
    if (gapEnd - gapStart >= n) {
      place = i;
      offset = gapStart;
      break;
    }
    gapStart = static_cast<int64_t>(record(i)->offset) + record(i)->size;
  }
  if (offset + n > limit) {
    PRINT_print(SND_PRINT, "SND_alloc - no room for %u bytes\n", size);
    return nullptr;
  }
  for (int i = count; i > place; --i) *record(i) = *record(i - 1);
  *record(place) = {static_cast<uint32_t>(offset), static_cast<uint32_t>(n)};
  snd.heap->dataLimit -= 8;
  snd.heap->recordCount -= 1;
  const int64_t room = snd.heap->dataLimit - (offset + n);
  if (room < snd.heap->lowestRoom) snd.heap->lowestRoom = static_cast<int32_t>(room);
  return dataBase() + offset;
}

void SND_free(void* block) {
  if (!snd.heap || !block) return;
  SndLockHold hold;
  const intptr_t offset = static_cast<uint8_t*>(block) - dataBase();
  const int count = recordCount();
  for (int i = 0; i < count; ++i) {
    if (static_cast<intptr_t>(record(i)->offset) != offset) continue;
    for (int j = i; j < count - 1; ++j) *record(j) = *record(j + 1);
    snd.heap->dataLimit += 8;
    snd.heap->recordCount += 1;
    return;
  }
}

int SND_heappeakuse() {
  if (!snd.running || !snd.heap) return SNDERR_NOTRUNNING;
  const int64_t size = snd.heap->blockSize;
  return static_cast<int>((size - snd.heap->lowestRoom) * 100 / size);
}
