/*
 * Gives positioned reads, writes, seeks and resizing on numbered slots, each backed by a system
 * descriptor, by bytes in memory or by both. An open claims a slot and returns its negative
 * handle; later calls turn the handle back into the slot through validSlot, which also resets the
 * last error, and close gives the slot back. Reads and writes clamp their range, then share the
 * loop in transfer, which advances the slot's own position. FILE_rawinit has to run first: without
 * a table no slot is found and opens fail. The remaining functions work on path text, drive
 * letters and volumes.
 */
#include "platform/files/rawfile.h"

#include <algorithm>
#include <atomic>
#include <climits>
#include <cstdio>
#include <cstring>
#include <new>
#include <string>

#include "host/files/file.h"
#include "host/files/file_path.h"
#include "platform/files/fcache.h"
#include "host/system/system.h"
#include "platform/runtime/critical_section.h"
#include "platform/runtime/thread.h"

namespace {

// Disk transfers move at least this many bytes per system call. Pieces of
// one block (4 KB) make a large load six times slower than one big read;
// 1 MB pieces match it, and a cancel still takes effect within about 0.1 ms.
constexpr int32_t kSmallestDiskChunk = 0x100000;
constexpr int kNoDescriptor = -1;
// The error of an open that finds every slot in use.
constexpr int kNoSlotsError = 24;  // too many open files

// For a member handle descriptor stays kNoDescriptor and mappedBytes stays 0, so closing it
// neither closes nor unmaps anything: the bytes belong to whoever opened it.
struct RawSlot {
  std::atomic<uint8_t> inUse{0};
  uint8_t drive = 0;
  // Set while a read runs. It is atomic because FILE_rawcancel may clear it from another thread in
  // the middle of the read.
  std::atomic<uint8_t> busy{0};
  int descriptor = kNoDescriptor;
  uint32_t flags = 0;
  int32_t chunk = 0;
  size_t mappedBytes = 0;  // the mapping made at open, 0 for none
  uint8_t* data = nullptr;
  int32_t position = 0;
  int32_t size = 0;
};

// The slot memory belongs to the caller of FILE_rawinit; shutdown destroys the slots in it but
// does not free it.
struct RawTable {
  RawSlot* slots = nullptr;
  int count = 0;
  PlatformCS lock;
};

RawTable table;

// Handle -1 is slot 0 and handle -3 is slot 2. Zero, positive numbers, indexes past the table and
// slots not in use all give null.
RawSlot* slotOf(int32_t handle) {
  if (handle >= 0) return nullptr;
  int32_t index = -1 - handle;
  if (index >= table.count || !table.slots[index].inUse.load(std::memory_order_acquire)) return nullptr;
  return &table.slots[index];
}

// The slot of a handle with the last error cleared, or null with it set to
// the invalid-handle code.
RawSlot* validSlot(int32_t handle) {
  RawSlot* slot = slotOf(handle);
  host::setLastFileError(slot ? host::FILE_ERROR_NONE : host::FILE_ERROR_INVALID_HANDLE);
  return slot;
}

int32_t handleOf(const RawSlot* slot) { return -1 - static_cast<int32_t>(slot - table.slots); }

// The first slot not in use, cleared and marked, or null.
RawSlot* FILE_rawslot() {
  if (!table.slots) return nullptr;
  // The search and the marking happen under one lock, so two threads opening at once cannot claim
  // the same slot.
  CS_enter(&table.lock);
  RawSlot* found = nullptr;
  for (int i = 0; i < table.count && !found; ++i) {
    RawSlot& slot = table.slots[i];
    if (slot.inUse.load(std::memory_order_acquire)) continue;
    slot.drive = 0;
    slot.busy = 0;
    slot.descriptor = kNoDescriptor;
    slot.flags = 0;
    slot.chunk = 0;
    slot.mappedBytes = 0;
    slot.data = nullptr;
    slot.position = 0;
    slot.size = 0;
    // Marked last, with release order: a thread that sees the slot in use through slotOf also sees
    // the cleared fields and not those of the previous owner.
    slot.inUse.store(1, std::memory_order_release);
    found = &slot;
  }
  CS_leave(&table.lock);
  return found;
}

// Takes no lock. The release store pairs with the acquire load in FILE_rawslot, so the owner's
// last writes are finished before the slot is cleared for someone else.
void releaseSlot(RawSlot* slot) { slot->inUse.store(0, std::memory_order_release); }

host::FileOpenMode openMode(uint32_t flags) {
  host::FileOpenMode mode;
  mode.write = !(flags & FILE_READONLY);
  mode.create = flags & FILE_CREATE;
  // FILE_CREATE alone must fail on an existing file; together with FILE_TRUNCATE it replaces one,
  // so exclusive is off.
  mode.exclusive = (flags & FILE_CREATE) && !(flags & FILE_TRUNCATE);
  mode.truncate = flags & FILE_TRUNCATE;
  mode.sequential = flags & FILE_SEQUENTIAL;
  return mode;
}

// A preferred size of 4096 is raised to 0x100000, while one of 0x400000 is kept. The result is
// above 0, which transfer needs to make progress.
int32_t diskChunk(int descriptor) {
  int64_t preferred = host::preferredTransferSize(descriptor);
  if (preferred <= 0) preferred = 2048;
  return static_cast<int32_t>(std::max<int64_t>(preferred, kSmallestDiskChunk));
}

char upper(char c) { return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c; }
unsigned char lower(unsigned char c) { return (c >= 'A' && c <= 'Z') ? static_cast<unsigned char>(c - 'A' + 'a') : c; }

// On an empty path the letter test fails first, so path[1] is not read past the terminator.
bool hasDrive(const char* path) {
  char letter = upper(path[0]);
  return letter >= 'A' && letter <= 'Z' && path[1] == ':';
}

}  // namespace

size_t FILE_rawtablesize(int count) { return sizeof(RawSlot) * static_cast<size_t>(std::max(count, 0)); }

// memory must hold FILE_rawtablesize(count) bytes, be aligned for RawSlot and stay valid until
// FILE_rawshutdown.
void FILE_rawinit(int count, void* memory) {
  if (table.slots) FILE_rawshutdown();
  RawSlot* slots = static_cast<RawSlot*>(memory);
  for (int i = 0; i < count; ++i) new (&slots[i]) RawSlot;
  CS_init(&table.lock);
  table.slots = slots;
  table.count = count;
}

void FILE_rawshutdown() {
  if (!table.slots) return;
  for (int i = 0; i < table.count; ++i) {
    // Closing goes through the handle, so the table and its count must still be in place here;
    // they are dropped only after the loop.
    if (table.slots[i].inUse) FILE_rawclose(handleOf(&table.slots[i]));
    table.slots[i].~RawSlot();
  }
  table.slots = nullptr;
  table.count = 0;
  CS_delete(&table.lock);
}

int FILE_rawopen(const char* path, uint32_t flags, int32_t* handle) {
  *handle = 0;
  host::setLastFileError(host::FILE_ERROR_NONE);
  // Cutting a file needs write access.
  if ((flags & (FILE_READONLY | FILE_CREATE | FILE_TRUNCATE)) == (FILE_READONLY | FILE_TRUNCATE)) {
    host::setLastFileError(host::FILE_ERROR_INVALID);
    return 0;
  }
  RawSlot* slot = FILE_rawslot();
  if (!slot) {
    host::setLastFileError(kNoSlotsError);
    return 0;
  }
  slot->flags = flags;
  // A complete copy in the disk cache is opened in place of the file.
  std::string cached;
  if (!(flags & FILE_NOCACHE) && FCACHE_lookup(path)) {
    // path now points into cached, which is declared outside this block so that the text lives
    // until the path is resolved.
    cached = FCACHE_cachedpath(path);
    path = cached.c_str();
  }
  // Taken after the redirection, so a cached copy is assigned to the drive of the cache and not to
  // that of the original path.
  slot->drive = static_cast<uint8_t>(FILE_pathdevice(path));
  std::string resolved;
  int descriptor = kNoDescriptor;
  if (host::resolvePath(path, &resolved)) descriptor = host::openFile(resolved, openMode(flags));
  int64_t size = descriptor == kNoDescriptor ? -1 : host::fileSize(descriptor);
  // Positions and sizes are 32-bit signed, so a larger file is refused here instead of being
  // opened with a cut size.
  if (descriptor != kNoDescriptor && (size < 0 || size > INT32_MAX)) {
    if (size > INT32_MAX) host::setLastFileError(host::FILE_ERROR_TOO_LARGE);
    host::closeFile(descriptor);
    descriptor = kNoDescriptor;
  }
  if (descriptor == kNoDescriptor) {
    releaseSlot(slot);
    return 0;
  }
  slot->descriptor = descriptor;
  slot->chunk = diskChunk(descriptor);
  slot->size = static_cast<int32_t>(size);
  *handle = handleOf(slot);
  if (!(flags & FILE_MAP)) return 1;
  void* data = host::mapFile(descriptor, static_cast<size_t>(size), !(flags & FILE_READONLY));
  if (!data) {
    // With the flag cleared and data still null, reads and writes go through the descriptor. The
    // slot stays claimed, so the caller still has to close the handle despite the 0.
    slot->flags &= ~FILE_MAP;
    return 0;
  }
  slot->data = static_cast<uint8_t*>(data);
  slot->mappedBytes = static_cast<size_t>(size);
  return 1;
}

int FILE_rawopenmember(const void* data, int32_t size, int drive, int32_t* handle) {
  *handle = 0;
  RawSlot* slot = FILE_rawslot();
  if (!slot) {
    host::setLastFileError(kNoSlotsError);
    return 0;
  }
  slot->drive = static_cast<uint8_t>(drive);
  slot->flags = FILE_MAP;
  slot->chunk = FILE_MEMBER_CHUNK;
  // The bytes are borrowed, not copied, and must outlive the handle.
  slot->data = static_cast<uint8_t*>(const_cast<void*>(data));
  slot->size = std::max(size, 0);
  *handle = handleOf(slot);
  return 1;
}

namespace {

// Moves count bytes from the slot's position on in pieces of its chunk size:
// copies for mapped data (yielding the processor after each), system calls
// at the position for a disk file (a transfer that is not ready is tried
// again after 1 ms). The slot's position is the disk file's position: the
// system's own file pointer is moved only where a call needs it (set end).
// A read stops early when its busy flag is cleared. The bytes moved, 0 after
// a system error.
int32_t transfer(RawSlot* slot, uint8_t* callerBytes, int32_t count, bool reading) {
  int32_t total = 0;
  // The flag is tested before each piece. A 40000-byte member read moves 16384, 16384 and 7232
  // bytes, and can be cancelled between them. Writes ignore the flag.
  while (count > 0 && (!reading || slot->busy)) {
    int32_t piece = std::min(count, slot->chunk);
    uint8_t* caller = callerBytes + total;
    int64_t moved = piece;
    if (slot->data) {
      uint8_t* mapped = slot->data + slot->position;
      std::memcpy(reading ? caller : mapped, reading ? mapped : caller, static_cast<size_t>(piece));
      SLEEP_ms(0);
    } else {
      moved = reading ? host::readFileAt(slot->descriptor, caller, static_cast<size_t>(piece), slot->position)
                      : host::writeFileAt(slot->descriptor, caller, static_cast<size_t>(piece), slot->position);
      // Nothing has been counted yet, so the same piece is tried again. Going back through the
      // loop condition lets a cancel end a read that keeps waiting.
      if (moved < 0 && host::lastFileError() == host::FILE_ERROR_AGAIN) {
        SLEEP_ms(1);
        continue;
      }
      if (moved < 0) return 0;
    }
    slot->position += static_cast<int32_t>(moved);
    // A disk write past the old end grows the size; reads were clamped to it and leave it
    // unchanged.
    slot->size = std::max(slot->size, slot->position);
    total += static_cast<int32_t>(moved);
    count -= static_cast<int32_t>(moved);
    // A short transfer ends the loop; if it moved 0 bytes, going on could repeat the same call
    // forever.
    if (moved < piece) break;
  }
  return total;
}

}  // namespace

int32_t FILE_rawread(int32_t handle, void* buffer, int32_t count) {
  RawSlot* slot = validSlot(handle);
  if (!slot) return 0;
  slot->position = std::clamp(slot->position, 0, slot->size);
  // With size 100 and position 90, a request for 50 bytes becomes 10. A negative count becomes 0.
  count = std::clamp(count, 0, slot->size - slot->position);
  // Must be set before transfer, whose loop would otherwise stop at once. A cancel that comes
  // earlier is overwritten and has no effect.
  slot->busy = 1;
  int32_t total = transfer(slot, static_cast<uint8_t*>(buffer), count, true);
  slot->busy = 0;
  return total;
}

int32_t FILE_rawwrite(int32_t handle, const void* buffer, int32_t count) {
  RawSlot* slot = validSlot(handle);
  if (!slot) return 0;
  slot->position = std::clamp(slot->position, 0, slot->size);
  // A mapping cannot grow, and no file grows past the largest position.
  int32_t room = slot->data ? slot->size - slot->position : INT32_MAX - slot->position;
  count = std::clamp(count, 0, room);
  return transfer(slot, static_cast<uint8_t*>(const_cast<void*>(buffer)), count, false);
}

int FILE_rawseek(int32_t handle, int32_t offset) {
  RawSlot* slot = validSlot(handle);
  if (!slot) return 0;
  // An offset past the end lands on the end, so a seek followed by a write leaves no gap in the
  // file.
  slot->position = std::clamp(offset, 0, slot->size);
  return 1;
}

int32_t FILE_rawtell(int32_t handle) {
  RawSlot* slot = validSlot(handle);
  return slot ? slot->position : 0;
}

int FILE_rawsetend(int32_t handle, int32_t length) {
  RawSlot* slot = validSlot(handle);
  if (!slot || slot->data || slot->descriptor == kNoDescriptor) return 0;
  // Transfers pass their position explicitly, so the system's file pointer has to be brought to
  // the slot's position before the cut.
  if (host::seekFile(slot->descriptor, slot->position) < 0 || !host::truncateAtPosition(slot->descriptor)) return 0;
  int64_t end = host::tellFile(slot->descriptor);
  slot->size = static_cast<int32_t>(std::max<int64_t>(end, 0));
  // Clamped to the new size: after a cut at 500, a length of 800 leaves the position at 500.
  FILE_rawseek(handle, length);
  return 1;
}

int FILE_rawinfo(int32_t handle, uint32_t* flags, int32_t* size) {
  RawSlot* slot = validSlot(handle);
  if (!slot) return 0;
  *flags = slot->flags;
  *size = slot->size;
  return 1;
}

int FILE_rawclose(int32_t handle) {
  RawSlot* slot = validSlot(handle);
  if (!slot) return 0;
  if (slot->mappedBytes) host::unmapFile(slot->data, slot->mappedBytes);
  if (slot->descriptor != kNoDescriptor) host::closeFile(slot->descriptor);
  slot->data = nullptr;
  slot->mappedBytes = 0;
  slot->descriptor = kNoDescriptor;
  // Comes last, because another thread may claim the slot as soon as it is released.
  releaseSlot(slot);
  return 1;
}

void* FILE_rawview(int32_t handle) {
  RawSlot* slot = validSlot(handle);
  return slot ? slot->data : nullptr;
}

int FILE_rawcancel(int32_t handle) {
  RawSlot* slot = validSlot(handle);
  // Reading and clearing are one atomic step, so of two cancels for the same read only one gets 1.
  return slot ? slot->busy.exchange(0) : 0;
}

int FILE_handledevice(int32_t handle) {
  RawSlot* slot = validSlot(handle);
  return slot ? slot->drive : 0;
}

bool FILE_ismember(int32_t handle) {
  RawSlot* slot = validSlot(handle);
  // A mapped disk file keeps its descriptor and therefore does not count as a member.
  return slot && slot->descriptor == kNoDescriptor;
}

int FILE_lasterror() { return host::lastFileError(); }

bool FILE_delete(const char* path) {
  host::setLastFileError(host::FILE_ERROR_NONE);
  return host::deleteFile(path);
}

int FILE_fullpath(const char* path) {
  if (!path) path = ".";
  // Tested before the drive, so "C:\a|b" gives 0 although it starts with a drive letter.
  if (std::strchr(path, '|')) return 0;
  return hasDrive(path) ? upper(path[0]) : 0;
}

int FILE_pathdevice(const char* path) {
  int letter = FILE_fullpath(path);
  // 'C' is 67, which gives drive 3.
  return letter ? letter - 64 : 0;
}

uint64_t FILE_diskfree(const char* root) {
  std::string resolved;
  uint64_t bytes = 0;
  if (!host::resolvePath(root ? root : ".", &resolved)) return 0;
  return host::system().freeDiskBytes(resolved, &bytes) ? bytes : 0;
}

void FILE_pathroot(const char* fullPath, char* out, int length) {
  if (length <= 0) return;
  std::string root;
  auto separator = [](char c) { return c == '\\' || c == '/'; };
  if (hasDrive(fullPath)) {
    root = std::string(fullPath, 2) + "\\";
  } else if (separator(fullPath[0]) && separator(fullPath[1])) {
    // "\\server\share\": the two leading separators and two components.
    size_t end = 2;
    // For "\\a\b\c" end goes from 2 to 4 and then to 6, giving "\\a\b\". A path that stops early
    // yields what there is, since both steps stop at the terminator.
    for (int component = 0; component < 2; ++component) {
      while (fullPath[end] && !separator(fullPath[end])) ++end;
      if (fullPath[end]) ++end;
    }
    root.assign(fullPath, end);
  } else if (fullPath[0] == '/') {
    root = "/";
  }
  // A root that does not fit is cut to length - 1 characters and still terminated.
  std::snprintf(out, static_cast<size_t>(length), "%s", root.c_str());
}

bool FILE_fullpathcase(const char* path, char* out, int length) {
  std::string resolved;
  if (length <= 0 || !host::resolvePath(path ? path : ".", &resolved)) return false;
  // A path of exactly length characters is refused, since its terminator needs one more byte.
  if (resolved.size() >= static_cast<size_t>(length)) return false;
  std::memcpy(out, resolved.c_str(), resolved.size() + 1);
  return true;
}

int FILE_driveletter(const char* path) {
  // Unlike FILE_fullpath, a written letter counts only when the host has a root for it.
  if (path && hasDrive(path)) return host::driveRoot(path[0]).empty() ? 0 : upper(path[0]);
  std::string resolved;
  if (!host::resolvePath(path ? path : ".", &resolved)) return 0;
  return host::driveLetterOf(resolved);
}

int FILE_namecompare(const char* a, const char* b) {
  for (;; ++a, ++b) {
    int difference = lower(static_cast<unsigned char>(*a)) - lower(static_cast<unsigned char>(*b));
    // Equal characters with *a at its end mean that b ends here too, so neither string is read
    // past its terminator.
    if (difference != 0 || *a == 0) return difference;
  }
}

// Compares text only: "C:/Data" equals "c:\data", but "." parts and doubled separators are not
// resolved.
bool FILE_samepath(const char* a, const char* b) {
  auto fold = [](char c) { return c == '\\' ? static_cast<unsigned char>('/') : lower(static_cast<unsigned char>(c)); };
  for (;; ++a, ++b) {
    if (fold(*a) != fold(*b)) return false;
    if (*a == 0) return true;
  }
}

uint32_t FILE_readbe(const uint8_t* bytes, int n) {
  if (n < 1 || n > 4) return 0;
  uint32_t value = 0;
  // Each step moves earlier bytes up by 8 bits: 01 02 gives 0x0102, or 258.
  for (int i = 0; i < n; ++i) value = value << 8 | bytes[i];
  return value;
}
