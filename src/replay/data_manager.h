#pragma once
// The replay frame ring. One frame per recorded simulation step: a 16-byte
// entry in the frame table ("DataFrames") and the frame's record bytes in one
// of up to 32 data buffers. New bytes go behind the previous frame's bytes,
// buffer after buffer and round again, evicting the frames they overwrite;
// frames that pinned replays hold (a non-zero pin mask) keep their slot and
// their bytes. Links are 11-bit slot indices packed into the entry words, so
// the table can be saved and loaded as it stands.
//
// Entry words (little-endian):
//   0: step 0-22, record count 23-29, closed 30, bit 31 untouched
//   1: byte offset 0-15, next (newer) frame 16-26, buffer 27-31
//   2: size 0-12, pin mask 13-20, previous (older) frame 21-31
//   3: newer frame in the same buffer 0-10, older one 11-21, 22-31 untouched
// Times are simulation-clock units, 330 a step: a frame's time is step x 330.

#include <algorithm>
#include <climits>
#include <cstddef>
#include <cstdint>

#include "replay/data_buffer.h"

struct ReplayFrame {
  uint32_t words[4];

  // The one accessor of the packed fields.
  template <int Word, int Shift, int Bits>
  struct Field {
    static constexpr uint32_t kMask = ((Bits == 32 ? 0u : (1u << Bits)) - 1u) << Shift;
    static uint32_t Get(const ReplayFrame& f) { return (f.words[Word] & kMask) >> Shift; }
    static void Set(ReplayFrame& f, uint32_t v) { f.words[Word] = (f.words[Word] & ~kMask) | ((v << Shift) & kMask); }
  };
  using Step = Field<0, 0, 23>;
  using Count = Field<0, 23, 7>;
  using Closed = Field<0, 30, 1>;
  using Offset = Field<1, 0, 16>;
  using Next = Field<1, 16, 11>;
  using Buffer = Field<1, 27, 5>;
  using Size = Field<2, 0, 13>;
  using Pins = Field<2, 13, 8>;
  using Prev = Field<2, 21, 11>;
  using Newer = Field<3, 0, 11>;
  using Older = Field<3, 11, 11>;

  int32_t step() const { return static_cast<int32_t>(Step::Get(*this)); }
  int32_t count() const { return static_cast<int32_t>(Count::Get(*this)); }
  bool closed() const { return Closed::Get(*this) != 0; }
  int32_t offset() const { return static_cast<int32_t>(Offset::Get(*this)); }
  int next() const { return static_cast<int>(Next::Get(*this)); }
  int buffer() const { return static_cast<int>(Buffer::Get(*this)); }
  int32_t size() const { return static_cast<int32_t>(Size::Get(*this)); }
  uint32_t pins() const { return Pins::Get(*this); }
  int prev() const { return static_cast<int>(Prev::Get(*this)); }
  int newer() const { return static_cast<int>(Newer::Get(*this)); }
  int older() const { return static_cast<int>(Older::Get(*this)); }
  // A step whose time would not fit the clock (a damaged entry) reads as the
  // last step that fits with a step to spare.
  static constexpr int32_t kLastTimedStep = (INT32_MAX - 330) / 330;
  int32_t time() const { return std::min(step(), kLastTimedStep) * 330; }

  // Offset 0, buffer 0, size 0, no pins, every link none, not closed; bit 31
  // of word 0 and bits 22-31 of word 3 stay.
  void Clear();
};
static_assert(sizeof(ReplayFrame) == 16, "a frame entry is four 32-bit words");

constexpr int REPLAY_NO_FRAME = 2047;
constexpr int32_t REPLAY_STEP_UNITS = 330;
// No frame starts at or beyond this offset (16-bit field).
constexpr int32_t REPLAY_BUFFER_LIMIT = 65536;

class DataManager {
 public:
  static constexpr int kMaxFrames = 2046;
  static constexpr int32_t kBudgetPerFrame = 480;
  static constexpr int32_t kShrinkStep = 5120;

  DataManager() = default;
  // The highlight loader's empty manager: no table, no list heads.
  explicit DataManager(uint32_t poolFlags) : poolFlags(poolFlags) {}
  DataManager(const DataManager&) = delete;
  DataManager& operator=(const DataManager&) = delete;
  ~DataManager() { Destroy(); }

  // The frame table (budget / 480 slots, at most 2046, a multiple of 4), the
  // buffer manager and the list heads; then Reset. False (debug print) for a
  // budget too small for 4 slots or a failed allocation.
  bool Init(uint32_t poolFlags, int32_t holdSize, int32_t budget, float maxPinnedShare);
  // Empties the recording without freeing memory.
  void Reset();
  // Creates the data buffers (nothing when they exist).
  void AllocateBuffers();
  // Stores the current frame's bytes from source and opens the next frame.
  // False (debug print) when the frame cannot be stored: no buffer takes it
  // after a full lap, or every other slot is pinned; the frame is then
  // emptied and recording goes on in it.
  bool StoreFrame(ReplayFrame* entry, const DataBuffer* source);
  int Find(int32_t time, bool preferCurrent) const;
  // The linked frame, or the index itself when there is none.
  int Previous(int index) const;
  int Next(int index) const;
  bool Contains(int32_t time) const;
  // Next links from the oldest to the current frame, at least 1.
  int32_t CountFrames() const;
  void PinRange(uint32_t mask, int32_t from, int32_t to);
  int32_t BytesInRange(int32_t from, int32_t to) const;
  void Unpin(uint32_t mask);
  int32_t AverageFrameBytes(int32_t n) const;
  // Cuts the recording back to the first frame at or after time; recording
  // goes on in the reopened frame.
  void DiscardAfter(int32_t time);
  // Frees the buffers, the table, the list heads and the scratch blocks.
  void Destroy();
  // A stored ring from a highlight image checked by HLT_CheckImage: the six
  // state words, a new frame table with the stored entries and a new buffer
  // manager (capacity 50) with a buffer of each stored size and bytes. The
  // loaded ring has no list heads, budget or allocated bytes: it plays back
  // and never records. False (debug print) when memory runs out.
  bool LoadState(const uint8_t* image, size_t size, int32_t offset);

  ReplayFrame* Entry(int index) { return valid(index) ? &frames[index] : nullptr; }
  const ReplayFrame* Entry(int index) const { return valid(index) ? &frames[index] : nullptr; }
  int32_t TimeOf(int index) const { return valid(index) ? frames[index].time() : 0; }
  // The frame's bytes in its buffer (null when the buffer is missing or the
  // frame would pass its end).
  const uint8_t* FrameData(int index) const;
  ReplayFrame* CurrentEntry() { return Entry(currentFrame); }

  DataBufferManager* bufferManager = nullptr;
  ReplayFrame* frames = nullptr;
  uint16_t* listHeads = nullptr;
  int currentFrame = 0;
  int oldestFrame = 0;
  int lastClosed = REPLAY_NO_FRAME;
  int walkIndex = REPLAY_NO_FRAME;
  int32_t frameCount = 0;
  int32_t wrapCount = 0;
  int32_t budget = 0;
  int32_t allocatedBytes = 0;
  int32_t tableBytes = 0;
  int32_t pinnedBytes = 0;
  int32_t framesStored = 0;
  int32_t largestFrame = 0;
  int64_t totalBytes = 0;
  float averageFrameSize = 0.0f;
  float maxPinnedShare = 0.0f;
  int32_t holdSize = 0;
  uint32_t poolFlags = 0;
  void* scratch[2] = {nullptr, nullptr};

 private:
  bool valid(int index) const { return frames && index >= 0 && index < frameCount; }
  int32_t bufferCapacity(int buffer) const;
  int nextBuffer(int buffer) const;
  bool findPinnedOverlap(int32_t* start, int32_t n, int buffer) const;
  bool freeSlotExists() const;
  void closeFrame(ReplayFrame& entry);
  void evict(int index);
  void advanceFrame();
  void beginFrame(int slot, bool rewinding);
  void findNewOldest(int start);
  void setOldest(int index);
  void cutPrevious(int index);
  void leaveList(int index);
  void leaveChain(int index);
  void reopen(int index);
};
