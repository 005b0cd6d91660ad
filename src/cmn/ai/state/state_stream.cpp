/*
 * Moves objects to and from a flat byte buffer by field table, and compares two such buffers field
 * by field into a text log. AddBlock checks and sorts a table and keeps it twice, in full and with
 * adjacent fields joined; writing and reading use the joined list, comparing and single-field
 * access the full one. A pass starts with SetMode, then BeginObject, ProcessBlock and EndObject
 * for each object. The buffer holds no tags, so both lists must give the same byte order. The
 * single log also holds the converters between pointer words and handles.
 */
#include "cmn/ai/state/state_stream.h"

#include <cstdarg>
#include <cstring>
#include <utility>

#include "host/system/folders.h"
#include "platform/runtime/print.h"
#include "platform/runtime/thread.h"

namespace {

// Close blocks its caller for this long whenever a file is open.
constexpr int kCloseWaitMs = 200;
constexpr const char* kNoName = "(null)";

CDesyncLog* theLog = nullptr;

// The smallest size the compare of each type reads (0: any size).
int32_t LeastSize(int32_t type) {
  switch (type) {
    case STATE_SHORT: return 2;
    case STATE_INT:
    case STATE_LONG:
    case STATE_FLOAT:
    case STATE_ANGLE: return 4;
    case STATE_VECTOR: return 12;
    case STATE_TRACE: return STATE_TRACE_SIZE;
    default: return 1;
  }
}

// Guards the fixed-size loads made later: a STATE_SHORT of size 1 is refused because comparing it
// would read 2 bytes. An offset is only checked for being non-negative, so the table's author must
// keep it inside the object.
bool IsCarried(const StateField& field) {
  if (field.type < STATE_CHAR || field.type > STATE_HANDLE_LAST) return false;
  if (field.offset < 0 || field.size < LeastSize(field.type)) return false;
  if (STATE_IsHandle(field.type) && field.size != 4) return false;
  return field.type != STATE_STRING || field.size <= STATE_MAX_STRING;
}

// Fields join only when they touch exactly: offset 8 with size 28 is followed by 36. Unequal masks
// must stay apart because a stream may carry one and skip the other, and handles because they are
// converted instead of copied.
bool Merges(const StateField& previous, const StateField& next) {
  return previous.mask == next.mask && !STATE_IsHandle(previous.type) && !STATE_IsHandle(next.type) &&
         static_cast<uint32_t>(previous.offset) + static_cast<uint32_t>(previous.size) ==
             static_cast<uint32_t>(next.offset);
}

// Two-way bubble sort by offset compared unsigned; equal offsets keep their order.
void SortByOffset(std::vector<StateField>& list) {
  size_t low = 0;
  size_t high = list.size();
  bool swapped = true;
  auto after = [](const StateField& a, const StateField& b) {
    // The strict comparison is what keeps fields with equal offsets in table order.
    return static_cast<uint32_t>(a.offset) > static_cast<uint32_t>(b.offset);
  };
  while (swapped && high > low + 1) {
    swapped = false;
    for (size_t i = low; i + 1 < high; ++i) {
      if (after(list[i], list[i + 1])) {
        std::swap(list[i], list[i + 1]);
        swapped = true;
      }
    }
    --high;
    if (!swapped) break;
    swapped = false;
    for (size_t i = high; i > low + 1; --i) {
      if (after(list[i - 2], list[i - 1])) {
        std::swap(list[i - 2], list[i - 1]);
        swapped = true;
      }
    }
    ++low;
  }
}

template <typename T>
T LoadAs(const uint8_t* bytes) {
  T value;
  std::memcpy(&value, bytes, sizeof(T));
  return value;
}

}  // namespace

// ---- the desync log ----

CDesyncLog* CDesyncLog::Get() {
  // Created on first use. After Destroy the next call builds a new log, and the converters set on
  // the old one are gone.
  if (!theLog) theLog = new CDesyncLog();
  return theLog;
}

void CDesyncLog::Destroy() {
  delete theLog;
  theLog = nullptr;
}

CDesyncLog::~CDesyncLog() { Close(); }

bool CDesyncLog::OpenFile(const char* name) {
  // Only a plain file name is accepted, which keeps the dump directly in the user data folder. The
  // test comes before Close, so a refused name leaves the current output open, whereas a failed
  // fopen leaves no file open.
  if (!name || !*name || std::strpbrk(name, "/\\") || std::strcmp(name, "..") == 0 || std::strcmp(name, ".") == 0) {
    PRINT_alert("CDesyncLog::OpenFile - refused dump file name %s\n", name ? name : kNoName);
    return false;
  }
  Close();
  std::string folder = host::userDataFolder();
  host::makeFolders(folder);
  // No separator is added, so the folder string has to end with one.
  std::string path = folder + name;
  // Append mode keeps the text of earlier dumps.
  file_ = std::fopen(path.c_str(), "a");
  if (!file_) {
    PRINT_alert("CDesyncLog::OpenFile - unable to open %s\n", path.c_str());
    return false;
  }
  return true;
}

// The string receives text only when the buffer is flushed, so it must outlive the log's use of it
// and is complete only after Flush or Close.
void CDesyncLog::OpenString(std::string* sink) {
  Close();
  stringSink_ = sink;
}

void CDesyncLog::Print(const char* format, ...) {
  if (!IsOpen()) return;
  char line[kLineSize];
  va_list arguments;
  va_start(arguments, format);
  int length = std::vsnprintf(line, sizeof line, format, arguments);
  va_end(arguments);
  if (length < 0) return;
  // vsnprintf returns the untruncated length, so a longer line is cut to the kLineSize - 1
  // characters that were really stored.
  if (length >= kLineSize) length = kLineSize - 1;
  // Makes room before the copy. One line is never split, so kBufferSize must be able to hold a
  // whole one.
  if (count_ + length >= kBufferSize && count_ > 0) Flush();
  std::memcpy(buffer_ + count_, line, static_cast<size_t>(length));
  count_ += length;
}

void CDesyncLog::Flush() {
  if (file_) {
    if (std::fwrite(buffer_, 1, static_cast<size_t>(count_), file_) != static_cast<size_t>(count_))
      PRINT_alert("CDesyncLog::Flush - dump write failed\n");
  } else if (stringSink_) {
    stringSink_->append(buffer_, static_cast<size_t>(count_));
  }
  // Reset even after a failed write: that text is dropped, but Print can go on without overrunning
  // the buffer.
  count_ = 0;
}

void CDesyncLog::Close() {
  if (!IsOpen()) return;
  // Has to happen while the output is still set, since Flush picks its target from these pointers.
  Flush();
  if (file_) {
    SLEEP_ms(kCloseWaitMs);
    std::fclose(file_);
  }
  file_ = nullptr;
  stringSink_ = nullptr;
}

// The kind is the field's type number, which is how the stream looks converters up. Numbers
// outside the table are ignored.
void CDesyncLog::SetConverters(int kind, StateToHandle toHandle, StateFromHandle fromHandle) {
  if (kind < 0 || kind >= kConverters) return;
  toHandle_[kind] = toHandle;
  fromHandle_[kind] = fromHandle;
}

int32_t CDesyncLog::ToHandle(int kind, uint32_t pointerWord) const {
  // Without a converter a pointer word becomes handle 0, and FromHandle likewise yields 0, so
  // converters must be set before blocks with handles are processed.
  if (kind < 0 || kind >= kConverters || !toHandle_[kind]) return 0;
  return toHandle_[kind](pointerWord);
}

uint32_t CDesyncLog::FromHandle(int kind, int32_t handle) const {
  if (kind < 0 || kind >= kConverters || !fromHandle_[kind]) return 0;
  return fromHandle_[kind](handle);
}

// ---- blocks ----

bool CDesyncChecker::AddBlock(CStateBlock* block, const StateField* table, int32_t count) {
  if (!block) return false;
  *block = CStateBlock{};
  if (count < 0 || (count > 0 && !table)) {
    PRINT_alert("CDesyncChecker::AddBlock - no descriptor table\n");
    return false;
  }
  for (int32_t i = 0; i < count; ++i) {
    if (!IsCarried(table[i])) {
      PRINT_alert("CDesyncChecker::AddBlock - descriptor %d (type %d, size %d) refused\n", i, table[i].type,
                  table[i].size);
      return false;
    }
  }
  block->full.assign(table, table + count);
  SortByOffset(block->full);
  // Sorted order puts touching fields next to each other. For AD the 29 rows shrink to four: the
  // handle at 0, the masked-out word at 4, a run of 1612 bytes from 8 and a run of 40 bytes from
  // 1628. The hole at 1620 separates the two runs.
  for (const StateField& field : block->full) {
    if (!block->merged.empty() && Merges(block->merged.back(), field)) {
      StateField& run = block->merged.back();
      run.type = STATE_AGGREGATE;
      run.size += field.size;
    } else {
      block->merged.push_back(field);
    }
  }
  return true;
}

void CDesyncChecker::FreeBlock(CStateBlock* block) {
  if (!block) return;
  // Only the joining is undone; the block still describes the same bytes. With the starts at -1,
  // RewriteBlock and ReadField find it in no stream until it is written again.
  block->merged = block->full;
  for (int32_t& start : block->blockStart) start = -1;
}

// ---- the stream ----

CDesyncChecker::CDesyncChecker(int32_t capacity, int32_t mask)
    : buffer_(static_cast<size_t>(capacity > 0 ? capacity : 0)), mask_(mask) {}

// Cursor, object stack and refused flag are not copied and start from the class defaults. The
// partner is copied as a pointer, so both streams share it.
CDesyncChecker::CDesyncChecker(const CDesyncChecker& other)
    : buffer_(other.buffer_),
      lastFieldStart_(other.lastFieldStart_),
      mask_(other.mask_),
      mode_(other.mode_),
      base_(other.base_),
      partner_(other.partner_) {}

// Rewinds this stream and its partner and lifts an earlier refusal, so it belongs before each
// pass. Objects already begun stay on the stack.
void CDesyncChecker::SetMode(int mode, CDesyncChecker* partner) {
  mode_ = mode;
  cursor_ = 0;
  partner_ = partner;
  refused_ = false;
  if (partner_) partner_->cursor_ = 0;
}

bool CDesyncChecker::Load(const void* bytes, int32_t count) {
  if (count < 0 || count > Capacity() || (count > 0 && !bytes)) return Refuse("CDesyncChecker::Load", "too long");
  if (count > 0) std::memcpy(buffer_.data(), bytes, static_cast<size_t>(count));
  // Zeroes the rest of the buffer so that no bytes of earlier contents remain behind the loaded
  // ones.
  std::memset(buffer_.data() + count, 0, buffer_.size() - static_cast<size_t>(count));
  cursor_ = 0;
  return true;
}

bool CDesyncChecker::Refuse(const char* function, const char* what) {
  PRINT_alert("%s - stream refused: %s\n", function, what);
  // The flag sticks: ProcessBlock fails from now on until SetMode clears it, so one error stops
  // the rest of the pass.
  refused_ = true;
  return false;
}

bool CDesyncChecker::Fits(int32_t size) const {
  // Added in 64 bits so that a large size cannot overflow past the check.
  return size >= 0 && cursor_ >= 0 && static_cast<int64_t>(cursor_) + size <= Capacity();
}

bool CDesyncChecker::BeginObject(const char* name, void* object) {
  if (depth_ >= STATE_STACK_DEPTH) return Refuse("CDesyncChecker::BeginObject", "objects nested deeper than 32");
  // The name is kept as a pointer for the closing tag, so it must stay valid until EndObject.
  stack_[depth_++] = {name, object};
  base_ = static_cast<uint8_t*>(object);
  CDesyncLog::Get()->Print("<%s this=\"0x%x\">\n", name ? name : kNoName,
                           static_cast<uint32_t>(reinterpret_cast<uintptr_t>(object)));
  return true;
}

bool CDesyncChecker::EndObject() {
  if (depth_ == 0) return Refuse("CDesyncChecker::EndObject", "no object begun");
  const char* name = stack_[--depth_].name;
  CDesyncLog::Get()->Print("</%s>\n", name ? name : kNoName);
  // Field offsets count from the enclosing object again, or from nothing once the outermost one
  // ends.
  base_ = depth_ > 0 ? static_cast<uint8_t*>(stack_[depth_ - 1].object) : nullptr;
  return true;
}

bool CDesyncChecker::ProcessBlock(CStateBlock* block) {
  if (refused_) return false;
  if (!block) return false;
  switch (mode_) {
    case kWrite: return WriteFields(block);
    case kRead: return ReadFields(block);
    case kCompare: return CompareFields(block);
    // In any other mode the block is passed over and counts as success.
    default: return true;
  }
}

bool CDesyncChecker::WriteFields(const CStateBlock* block) {
  if (!base_) return Refuse("CDesyncChecker::ProcessBlock", "no object begun");
  int slot = SlotOf();
  // Remembers where this block begins so that RewriteBlock and ReadField can find it later.
  if (slot >= 0) const_cast<CStateBlock*>(block)->blockStart[slot] = cursor_;
  const CDesyncLog* log = CDesyncLog::Get();
  for (const StateField& field : block->merged) {
    // A masked-out field takes no space in the stream, so a reader must use the same mask as the
    // writer.
    if (!(field.mask & mask_)) continue;
    if (!Fits(field.size)) return Refuse("CDesyncChecker::ProcessBlock", "write past the stream's capacity");
    lastFieldStart_ = cursor_;
    uint8_t* to = buffer_.data() + cursor_;
    const uint8_t* from = base_ + field.offset;
    if (STATE_IsHandle(field.type)) {
      // The stream gets a handle in place of the address, which may differ between runs. Both are
      // 4 bytes, so the layout does not change.
      int32_t handle = log->ToHandle(field.type, LoadAs<uint32_t>(from));
      std::memcpy(to, &handle, 4);
    } else {
      std::memcpy(to, from, static_cast<size_t>(field.size));
    }
    cursor_ += field.size;
  }
  return true;
}

void CDesyncChecker::ReadOne(const StateField& field, const uint8_t* from, uint8_t* base) const {
  uint8_t* to = base + field.offset;
  if (STATE_IsHandle(field.type)) {
    uint32_t pointerWord = CDesyncLog::Get()->FromHandle(field.type, LoadAs<int32_t>(from));
    std::memcpy(to, &pointerWord, 4);
  } else {
    std::memcpy(to, from, static_cast<size_t>(field.size));
  }
}

bool CDesyncChecker::ReadFields(const CStateBlock* block) {
  if (!base_) return Refuse("CDesyncChecker::ProcessBlock", "no object begun");
  for (const StateField& field : block->merged) {
    if (!(field.mask & mask_)) continue;
    // Fields before this one have already been stored, so a refusal leaves the object partly
    // updated.
    if (!Fits(field.size)) return Refuse("CDesyncChecker::ProcessBlock", "read past the stream's end");
    lastFieldStart_ = cursor_;
    ReadOne(field, buffer_.data() + cursor_, base_);
    cursor_ += field.size;
  }
  return true;
}

namespace {

// The comparison line of one field, values 0 and 1 at a and b.
void CompareLine(const StateField& field, const uint8_t* a, const uint8_t* b) {
  CDesyncLog* log = CDesyncLog::Get();
  const char* n = kNoName;
  switch (field.type) {
    case STATE_CHAR:
    case STATE_BOOL: {
      const char* type = field.type == STATE_CHAR ? "char" : "bool";
      // Bytes are compared and printed unsigned, so a stored -1 appears as 255.
      if (a[0] == b[0])
        log->Print("<ok> NAME=\"%s\" TYPE=\"%s\" VALUE=\"%d\" </ok>\n", n, type, a[0]);
      else
        log->Print("<desynch> NAME=\"%s\" TYPE=\"%s\" VALUE0=\"%d\" VALUE1=\"%d\" </desynch>\n", n, type, a[0], b[0]);
      break;
    }
    case STATE_SHORT: {
      int16_t x = LoadAs<int16_t>(a), y = LoadAs<int16_t>(b);
      if (x == y)
        log->Print("<ok> NAME=\"%s\" TYPE=\"short\" VALUE=\"%d\" </ok>\n", n, x);
      else
        log->Print("<desynch> NAME=\"%s\" TYPE=\"short\" VALUE0=\"%d\" VALUE1=\"%d\" </desynch>\n", n, x, y);
      break;
    }
    case STATE_INT: {
      int32_t x = LoadAs<int32_t>(a), y = LoadAs<int32_t>(b);
      if (x == y)
        log->Print("<ok> NAME=\"%s\" TYPE=\"int\" VALUE=\"%d\" </ok>\n", n, x);
      else
        log->Print("<desynch> NAME=\"%s\" TYPE=\"int\" VALUE0=\"%d\" VALUE1=\"%d\" </desynch>\n", n, x, y);
      break;
    }
    case STATE_LONG: {
      // Loaded as 32 bits whatever the platform's size of long, since only 4 bytes are guaranteed
      // in the field.
      long x = LoadAs<int32_t>(a), y = LoadAs<int32_t>(b);
      if (x == y)
        log->Print("<ok> NAME=\"%s\" TYPE=\"long\" VALUE=\"%ld\" </ok>\n", n, x);
      else
        log->Print("<desynch> NAME=\"%s\" TYPE=\"long\" VALUE0=\"%ld\" VALUE1=\"%ld\" </desynch>\n", n, x, y);
      break;
    }
    case STATE_FLOAT:
    case STATE_ANGLE: {
      const char* type = field.type == STATE_FLOAT ? "float" : "CAngle";
      float x = LoadAs<float>(a), y = LoadAs<float>(b);
      // Compared as numbers, not bits: 0.0 equals -0.0, while a NaN is reported as different even
      // from itself.
      if (x == y)
        log->Print("<ok> NAME=\"%s\" TYPE=\"%s\" VALUE=\"%f\" </ok>\n", n, type, static_cast<double>(x));
      else
        log->Print("<desynch> NAME=\"%s\" TYPE=\"%s\" VALUE0=\"%f\" VALUE1=\"%f\" </desynch>\n", n, type,
                   static_cast<double>(x), static_cast<double>(y));
      break;
    }
    case STATE_STRING: {
      size_t size = static_cast<size_t>(field.size);
      int lengthA = static_cast<int>(strnlen(reinterpret_cast<const char*>(a), size));
      int lengthB = static_cast<int>(strnlen(reinterpret_cast<const char*>(b), size));
      // The whole field counts, including bytes after the terminator, so two strings that print
      // alike can still be reported as different.
      if (std::memcmp(a, b, size) == 0)
        log->Print("<ok> NAME=\"%s\" TYPE=\"string\" VALUE=\"%.*s\" </ok>\n", n, lengthA, a);
      else
        log->Print("<desynch> NAME=\"%s\" TYPE=\"string\" VALUE0=\"%.*s\" VALUE1=\"%.*s\" </desynch>\n", n, lengthA,
                   a, lengthB, b);
      break;
    }
    case STATE_VECTOR: {
      double x[3], y[3];
      for (int i = 0; i < 3; ++i) {
        x[i] = LoadAs<float>(a + 4 * i);
        y[i] = LoadAs<float>(b + 4 * i);
      }
      if (x[0] == y[0] && x[1] == y[1] && x[2] == y[2])
        log->Print("<ok> NAME=\"%s\" TYPE=\"CFVector3\" VALUE=\"%f %f %f\" </ok>\n", n, x[0], x[1], x[2]);
      else
        log->Print("<desynch> NAME=\"%s\" TYPE=\"CFVector3\" VALUE0=\"%f %f %f\" VALUE1=\"%f %f %f\" </desynch>\n",
                   n, x[0], x[1], x[2], y[0], y[1], y[2]);
      break;
    }
    case STATE_TRACE: {
      int idA = a[0], idB = b[0];
      int32_t stackA = LoadAs<int32_t>(a + 4), stackB = LoadAs<int32_t>(b + 4);
      int32_t paramA = LoadAs<int32_t>(a + 8), paramB = LoadAs<int32_t>(b + 8);
      if (idA == idB && stackA == stackB && paramA == paramB) {
        // Equal traces with id 0 print nothing, which keeps empty entries out of the log.
        if (idA != 0)
          log->Print("<ok> NAME=\"%s\" TYPE=\"DesyncTrace\" VALUE=\"id=%d stack=%d param=%d\" </ok>\n", n, idA,
                     stackA, paramA);
      } else {
        log->Print(
            "<desynch> NAME=\"%s\" TYPE=\"DesyncTrace\" VALUE0=\"id=%d stack=%d param=%d\" "
            "VALUE1=\"id=%d stack=%d param=%d\" </desynch>\n",
            n, idA, stackA, paramA, idB, stackB, paramB);
      }
      break;
    }
    case STATE_AGGREGATE: {
      log->Print("<aggregate> NAME=\"%s\"", n);
      // Each byte gets its own entry, with offsets counted from the start of the field, not of the
      // object.
      for (int32_t i = 0; i < field.size; ++i) {
        if (a[i] == b[i])
          log->Print("<ok> OFFSET=\"%d\" VALUE=\"%d\" </ok>\n", i, a[i]);
        else
          log->Print("<desynch> OFFSET=\"%d\" VALUE0=\"%d\" VALUE1=\"%d\" </desynch>\n", i, a[i], b[i]);
      }
      log->Print("</aggregate>");
      break;
    }
    default: {
      int32_t x = LoadAs<int32_t>(a), y = LoadAs<int32_t>(b);
      if (x == y) {
        log->Print("<ok> NAME=\"%s\" TYPE=\"handle (%d)\" VALUE=\"%d\" </ok>\n", n, field.type, x);
      } else {
        // The converters report invalid handles themselves; their results are not used.
        log->FromHandle(field.type, x);
        log->FromHandle(field.type, y);
        log->Print("<desynch> NAME=\"%s\" TYPE=\"handle (%d)\" VALUE0=\"%d\" VALUE1=\"%d\" </desynch>\n", n,
                   field.type, x, y);
      }
      break;
    }
  }
}

}  // namespace

// Works on two streams alone and needs no begun object. True means that all carried fields were
// compared, not that they matched; differences appear only in the log. The full list is used so
// that each value is shown with its own type.
bool CDesyncChecker::CompareFields(const CStateBlock* block) {
  if (!partner_) return Refuse("CDesyncChecker::ProcessBlock", "compare without a partner stream");
  for (const StateField& field : block->full) {
    if (!(field.mask & mask_)) continue;
    if (!Fits(field.size) || !partner_->Fits(field.size))
      return Refuse("CDesyncChecker::ProcessBlock", "compare past a stream's end");
    lastFieldStart_ = cursor_;
    CompareLine(field, buffer_.data() + cursor_, partner_->buffer_.data() + partner_->cursor_);
    cursor_ += field.size;
    // Both cursors move together, so the partner must have been written with the same table and
    // mask.
    partner_->cursor_ += field.size;
  }
  return true;
}

// Overwrites a block written earlier with the present contents of an object, then puts cursor and
// base back, even on failure. With an unchanged mask the block has the same length, so its
// neighbours are untouched.
bool CDesyncChecker::RewriteBlock(CStateBlock* block, const void* object) {
  int slot = SlotOf();
  if (refused_ || !block || !object || slot < 0 || block->blockStart[slot] < 0)
    return Refuse("CDesyncChecker::RewriteBlock", "block not in this stream");
  int32_t cursor = cursor_;
  uint8_t* base = base_;
  cursor_ = block->blockStart[slot];
  base_ = static_cast<uint8_t*>(const_cast<void*>(object));
  bool written = WriteFields(block);
  cursor_ = cursor;
  base_ = base;
  return written;
}

// Finds a field by adding up the carried sizes before it. For AD with mask 1, offset 1612 lies
// 1608 bytes into the block: 4 for the handle, none for the masked-out word, then 1604. The offset
// must be that of a row; one inside a field gives 0.
int CDesyncChecker::ReadField(const CStateBlock* block, int32_t offset, void* destination) {
  int slot = SlotOf();
  if (!block || !destination || slot < 0 || block->blockStart[slot] < 0) return 0;
  int64_t position = block->blockStart[slot];
  for (const StateField& field : block->full) {
    if (!(field.mask & mask_)) continue;
    if (field.offset == offset) {
      if (position + field.size > Capacity()) {
        Refuse("CDesyncChecker::ReadField", "field past the stream's end");
        return 0;
      }
      // The field's offset is added to destination, which must therefore point to the start of a
      // whole object, not to a lone variable.
      ReadOne(field, buffer_.data() + position, static_cast<uint8_t*>(destination));
      return 1;
    }
    position += field.size;
  }
  return 0;
}

bool STATE_DumpObject(CDesyncChecker* stream, const char* name, void* object, CStateBlock* block) {
  if (!stream || !block) return false;
  bool begun = stream->BeginObject(name, object);
  bool processed = begun && stream->ProcessBlock(block);
  // Runs even if the block failed, so that the object stack stays balanced for the caller.
  bool ended = begun && stream->EndObject();
  return processed && ended;
}
