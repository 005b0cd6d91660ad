/*
 * Keeps an archive open with its directory in memory, and reads single members from it by name.
 * Open checks the header, has ParseDirectory fill the entries and sorts them; the binary search in
 * Find depends on that order. LoadMember reads the stored bytes into a temporary block, from which
 * FILELOC_copymember makes the caller's block. Close returns the object to its empty state and
 * serves Open, its failure path and the destructor.
 */
#include "platform/files/viv_header.h"

#include <algorithm>
#include <cstdio>
#include <string>

#include "platform/runtime/byte_cursor.h"
#include "platform/files/fileapi.h"
#include "platform/files/fileloc.h"
#include "platform/memory/heap.h"
#include "platform/files/preloaded_archive.h"
#include "platform/runtime/print.h"
#include "platform/files/rawfile.h"

namespace {

constexpr int kHeaderBytes = 16;
// The smallest entry: two 4-byte numbers and a NUL.
constexpr uint32_t kSmallestEntry = 9;
constexpr uint32_t kOpenFlags = FILE_READONLY | FILE_SEQUENTIAL;

// Entry names are cut to fit kNameBytes, so a comparison always ends within them.
int compareNames(const char* a, const char* b) { return FILE_namecompare(a, b); }

}  // namespace

VIVHeader::~VIVHeader() { Close(); }

bool VIVHeader::Open(const char* path) {
  Close();
  if (!path) return false;
  std::string resolved;
  FILELOC_translate(&resolved, path);
  if (!FILE_open(resolved.c_str(), kOpenFlags, FILE_CALL_PRIORITY, &handle)) {
    // Close takes a nonzero handle for an open one, so a failed open must leave 0.
    handle = 0;
    return false;
  }
  fileSize = FILE_handlesize(handle, FILE_CALL_PRIORITY);
  uint8_t header[kHeaderBytes] = {};
  int32_t read = FILE_read(handle, 0, header, kHeaderBytes, FILE_CALL_PRIORITY);
  // The cursor spans only the bytes really read, which leaves a short header to the in.ok() test
  // below.
  ByteCursor in(header, static_cast<size_t>(std::max(read, 0)));
  in.skip(8);
  uint32_t entryCount = in.be32();
  uint32_t headerLength = in.be32();
  // The stored length includes the 16 header bytes: 1016 leaves 1000 for the directory, enough for
  // at most 111 entries. The test keeps a smaller value from wrapping around.
  uint32_t directoryLength = headerLength > kHeaderBytes ? headerLength - kHeaderBytes : 0;
  // The directory must lie in the file and hold at least the smallest entry per count.
  bool sound = in.ok() && entryCount > 0 && directoryLength > 0 && headerLength <= static_cast<uint32_t>(fileSize) &&
               entryCount <= directoryLength / kSmallestEntry;
  void* directory = nullptr;
  if (sound) {
    entries = static_cast<Entry*>(MEM_alloc("VIVHeader", static_cast<int32_t>(entryCount * sizeof(Entry)),
                                            MEM_HIGH | MEM_SECOND_ALIGN));
    directory = MEM_alloc(path, static_cast<int32_t>(directoryLength), MEM_HIGH);
  }
  if (entries && directory &&
      FILE_read(handle, kHeaderBytes, directory, static_cast<int32_t>(directoryLength), FILE_CALL_PRIORITY) ==
          static_cast<int32_t>(directoryLength)) {
    // Set before parsing, because ParseDirectory stops at capacity.
    capacity = static_cast<int>(entryCount);
    ParseDirectory(static_cast<const uint8_t*>(directory), directoryLength);
    std::sort(entries, entries + count, [](const Entry& a, const Entry& b) { return compareNames(a.name, b.name) < 0; });
  }
  MEM_free(directory);
  // Close left count at 0, so this one test covers each failure above. A directory that breaks off
  // after some entries is accepted with those.
  if (count > 0) return true;
  PRINT_print(PRINT_FILE, "VIVHeader::Open - %s has no readable directory\n", path);
  Close();
  return false;
}

int VIVHeader::ParseDirectory(const uint8_t* directory, uint32_t length) {
  ByteCursor in(directory, length);
  count = 0;
  while (count < capacity && !in.atEnd()) {
    Entry entry{};
    entry.offset = in.be32();
    entry.size = in.be32();
    const char* name = in.cstring();
    // An entry that is cut off is dropped and ends the parsing; the ones before it stay.
    if (!in.ok()) break;
    std::snprintf(entry.name, kNameBytes, "%s", name);
    entries[count++] = entry;
  }
  return count;
}

const VIVHeader::Entry* VIVHeader::Find(const char* name) const {
  if (!name || count == 0) return nullptr;
  int low = 0;
  int high = count - 1;
  // Narrows the range to two neighbours, which are then both compared. Looking for d among a to e
  // moves low to 2 and then to 3, where it matches. With one entry the loop is skipped.
  while (high - low > 1) {
    int middle = (low + high) / 2;
    if (compareNames(entries[middle].name, name) > 0)
      high = middle;
    else
      low = middle;
  }
  if (compareNames(entries[low].name, name) == 0) return &entries[low];
  if (compareNames(entries[high].name, name) == 0) return &entries[high];
  return nullptr;
}

uint32_t VIVHeader::MemberOffset(const char* name) const {
  const Entry* entry = Find(name);
  return entry ? entry->offset : 0;
}

void* VIVHeader::LoadMember(const char* name, uint32_t flags) {
  const Entry* entry = Find(name);
  if (!entry || !handle) return nullptr;
  // Subtracting avoids the 32-bit wrap that offset + size could have. In a 1000-byte archive,
  // offset 900 with size 200 fails because only 100 bytes remain.
  if (entry->offset > static_cast<uint32_t>(fileSize) || entry->size > static_cast<uint32_t>(fileSize) - entry->offset) {
    PRINT_print(PRINT_FILE, "VIVHeader::LoadMember - member %s lies outside the archive\n", name);
    return nullptr;
  }
  // The temporary block gets MEM_HIGH just when the result does not.
  uint32_t temporaryFlags = (flags & MEM_HIGH) ? MEM_SECOND_ALIGN : MEM_HIGH;
  // The extra byte keeps the request above 0 for an empty member.
  uint8_t* temporary = static_cast<uint8_t*>(MEM_alloc("temp", static_cast<int32_t>(entry->size) + 1, temporaryFlags));
  if (!temporary) return nullptr;
  int32_t read = FILE_read(handle, static_cast<int32_t>(entry->offset), temporary, static_cast<int32_t>(entry->size),
                           FILE_CALL_PRIORITY);
  void* copy = read == static_cast<int32_t>(entry->size)
                   ? FILELOC_copymember(temporary, entry->size, name, flags, 0, nullptr)
                   : nullptr;
  MEM_free(temporary);
  return copy;
}

// Can be called repeatedly: handle, entries and count are reset together, so Find and LoadMember
// then return null.
void VIVHeader::Close() {
  if (handle) FILE_close(handle, FILE_CALL_PRIORITY);
  handle = 0;
  fileSize = 0;
  MEM_free(entries);
  entries = nullptr;
  capacity = count = 0;
}
