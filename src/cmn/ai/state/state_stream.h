#pragma once
// State streams: every state record of the match describes itself as a list of
// typed fields; a stream writes those fields to bytes, reads them back into the
// record and compares two streams field by field as desync text.
//
// Streams can come from saved files, so every stream operation is bounded: a
// field that would pass the end of the buffer, an object stack deeper than 32
// and a string field longer than 256 bytes refuse the stream (false and a
// debug print) instead of touching memory outside it.

#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

enum StateFieldType : int32_t {
  STATE_CHAR = 0,
  STATE_SHORT = 1,
  STATE_INT = 2,
  STATE_LONG = 3,
  STATE_BOOL = 4,
  STATE_FLOAT = 5,
  STATE_STRING = 6,
  STATE_ANGLE = 7,
  STATE_VECTOR = 8,
  STATE_TRACE = 9,
  STATE_AGGREGATE = 10,
  STATE_HANDLE_FIRST = 11,  // kinds 11 to 15: a 32-bit pointer word streamed as a handle
  STATE_HANDLE_LAST = 15,
};

constexpr bool STATE_IsHandle(int32_t type) { return type >= STATE_HANDLE_FIRST && type <= STATE_HANDLE_LAST; }

// One field of a record: type, stream mask, byte offset in the record, size.
struct StateField {
  int32_t type;
  int32_t mask;
  int32_t offset;
  int32_t size;
};
static_assert(sizeof(StateField) == 16);

constexpr int32_t STATE_MAX_STRING = 256;
constexpr int32_t STATE_TRACE_SIZE = 12;
constexpr int STATE_STACK_DEPTH = 32;
constexpr int STATE_BLOCK_SLOTS = 3;

// The field lists of one record instance. The full list is sorted by offset;
// the merged list joins runs of adjacent fields of one mask into aggregates.
struct CStateBlock {
  int32_t blockStart[STATE_BLOCK_SLOTS] = {-1, -1, -1};  // by stream mask; -1 not written
  std::vector<StateField> full;
  std::vector<StateField> merged;
};

// Converters between a 32-bit pointer word and a handle, one pair per kind.
using StateToHandle = int32_t (*)(uint32_t pointerWord);
using StateFromHandle = uint32_t (*)(int32_t handle);

// The one desync log: the dump output and the handle converters. Text goes to
// its sink: a file in the user folder, or a string (tests); with no sink open
// every text is dropped.
class CDesyncLog {
 public:
  static constexpr int32_t kBufferSize = 5000;
  static constexpr int32_t kLineSize = 256;
  static constexpr int kConverters = 16;

  static CDesyncLog* Get();
  static void Destroy();

  // Opens a plain file name (no folders) in the user folder, appending.
  bool OpenFile(const char* name);
  // Appends every text to the string until the log is closed.
  void OpenString(std::string* sink);
  bool IsOpen() const { return file_ || stringSink_; }
  void Print(const char* format, ...) __attribute__((format(printf, 2, 3)));
  // Writes what is buffered and closes the sink.
  void Close();

  void SetConverters(int kind, StateToHandle toHandle, StateFromHandle fromHandle);
  int32_t ToHandle(int kind, uint32_t pointerWord) const;
  uint32_t FromHandle(int kind, int32_t handle) const;

 private:
  CDesyncLog() = default;
  ~CDesyncLog();
  void Flush();

  std::FILE* file_ = nullptr;
  std::string* stringSink_ = nullptr;
  char buffer_[kBufferSize] = {};
  int32_t count_ = 0;
  StateToHandle toHandle_[kConverters] = {};
  StateFromHandle fromHandle_[kConverters] = {};
};

// A snapshot stream: a byte buffer with a cursor, a mode and a mask.
class CDesyncChecker {
 public:
  enum Mode { kWrite = 0, kRead = 1, kCompare = 2 };

  CDesyncChecker(int32_t capacity, int32_t mask);
  // Copies the settings and the whole buffer; the cursor starts at the beginning.
  CDesyncChecker(const CDesyncChecker& other);
  CDesyncChecker& operator=(const CDesyncChecker&) = delete;

  // Sorts and merges a record's descriptor table into its block. False (and
  // the block left empty) for a descriptor no stream can carry safely.
  static bool AddBlock(CStateBlock* block, const StateField* table, int32_t count);
  static void FreeBlock(CStateBlock* block);

  // Sets the mode, rewinds the cursor and sets the partner (compare mode) and
  // clears a refusal of an earlier pass.
  void SetMode(int mode, CDesyncChecker* partner);
  // Copies saved bytes into the buffer (all of them, or the stream is refused).
  bool Load(const void* bytes, int32_t count);

  bool BeginObject(const char* name, void* object);
  bool EndObject();
  // Writes, reads back or compares the block's fields of the current object.
  bool ProcessBlock(CStateBlock* block);
  // Writes the block again from object at its recorded start; cursor and base kept.
  bool RewriteBlock(CStateBlock* block, const void* object);
  // Reads one field (by offset) from the recorded block into the record at destination:
  // 1 when found and read, else 0 and nothing changes.
  int ReadField(const CStateBlock* block, int32_t offset, void* destination);

  const uint8_t* Data() const { return buffer_.data(); }
  int32_t Capacity() const { return static_cast<int32_t>(buffer_.size()); }
  int32_t Cursor() const { return cursor_; }
  int32_t Mask() const { return mask_; }
  bool Refused() const { return refused_; }

 private:
  struct StackEntry {
    const char* name;
    void* object;
  };

  bool Refuse(const char* function, const char* what);
  bool Fits(int32_t size) const;
  bool WriteFields(const CStateBlock* block);
  bool ReadFields(const CStateBlock* block);
  bool CompareFields(const CStateBlock* block);
  void ReadOne(const StateField& field, const uint8_t* from, uint8_t* base) const;
  int SlotOf() const { return mask_ >= 0 && mask_ < STATE_BLOCK_SLOTS ? mask_ : -1; }

  std::vector<uint8_t> buffer_;
  int32_t cursor_ = 0;
  int32_t lastFieldStart_ = 0;
  int32_t mask_;
  int mode_ = kWrite;
  uint8_t* base_ = nullptr;
  CDesyncChecker* partner_ = nullptr;
  StackEntry stack_[STATE_STACK_DEPTH] = {};
  int depth_ = 0;
  bool refused_ = false;
};

// One record as a named object of the stream: begin, its block, end; false
// when the stream or block is missing or the stream refused any of it.
bool STATE_DumpObject(CDesyncChecker* stream, const char* name, void* object, CStateBlock* block);
