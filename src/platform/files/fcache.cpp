/*
 * Keeps copies of data files in a local folder, with a sorted in-memory index that tells which
 * copies are complete. A folder must be configured before starting, which loads the saved index;
 * lookups then search it, storing a file adds to it, and shutting down saves and drops it. One
 * state object behind one mutex is shared by all of this. The mutex is not recursive, so the copy
 * routine calls the lookup and insertion functions without holding it, and it also writes the
 * copy's data unlocked.
 */
#include "platform/files/fcache.h"

#include <algorithm>
#include <array>
#include <atomic>
#include <cstring>
#include <mutex>

#include "platform/files/fileapi.h"
#include "platform/files/rawfile.h"
#include "platform/memory/heap.h"
#include "platform/runtime/crc32.h"
#include "platform/runtime/print.h"

namespace {

constexpr int kCrcOffset = 8;
constexpr int kCountOffset = 12;
constexpr int kBytesOffset = 16;

struct CacheState {
  // Guards the other members; enabled alone is also read without it.
  std::mutex lock;
  FileSysSettings settings{sizeof(FileSysSettings), nullptr, nullptr, nullptr, 0, nullptr, 0, 0};
  std::string folder;
  std::string sourceRoot;
  std::atomic<bool> enabled{false};  // read by raw opens on every device thread
  std::vector<uint8_t> index;  // empty: no index
  bool dirty = false;
};

CacheState& state() {
  static CacheState cache;
  return cache;
}

// Going through memcpy allows any byte offset, aligned or not. The offset is not checked, so
// callers rule out an empty index first.
template <typename T>
T field(const std::vector<uint8_t>& index, int offset) {
  T value;
  std::memcpy(&value, index.data() + offset, sizeof value);
  return value;
}

template <typename T>
void setField(std::vector<uint8_t>& index, int offset, T value) {
  std::memcpy(index.data() + offset, &value, sizeof value);
}

int32_t entryCount(const std::vector<uint8_t>& index) {
  return index.empty() ? 0 : field<int32_t>(index, kCountOffset);
}

// Entry 2, for example, starts at 296 + 2 * 261 = 818. The pointer dies when an insertion
// reallocates or shifts the vector.
uint8_t* entryAt(std::vector<uint8_t>& index, int32_t n) { return index.data() + FCACHE_HEADER + FCACHE_ENTRY * n; }

const char* entryName(const uint8_t* entry) { return reinterpret_cast<const char*>(entry); }

// The upper-case drive letter and a trailing separator.
std::string normalised(const char* text, bool trailing) {
  std::string out = text ? text : "";
  if (out.size() >= 2 && out[1] == ':' && out[0] >= 'a' && out[0] <= 'z') out[0] = char(out[0] - 'a' + 'A');
  // "d:\cache" becomes "D:\cache\", so a relative name can be appended directly. An empty text
  // stays empty, which later means that no folder is configured.
  if (trailing && !out.empty() && !FCACHE_isseparator(out.back())) out += '\\';
  return out;
}

// The name searched for: a leading "." and the character after it are skipped.
const char* searchName(const char* path) { return path[0] == '.' && path[1] ? path + 2 : path; }

// The first character is tested before the second is read, so an empty path is not read past its
// end.
bool isAbsolute(const char* path) { return FCACHE_isseparator(path[0]) || (path[0] && path[1] == ':'); }

// True when a component of the path is "..".
bool climbs(const char* path) {
  for (const char* at = path; *at;) {
    const char* end = at;
    while (*end && !FCACHE_isseparator(*end)) ++end;
    // The whole component must be two dots: "a\..\b" climbs, while "a..b" and "..." do not.
    if (end - at == 2 && at[0] == '.' && at[1] == '.') return true;
    at = *end ? end + 1 : end;
  }
  return false;
}

// The entry's position, or where it would go (found false).
int32_t search(std::vector<uint8_t>& index, const char* name, bool* found) {
  // Entries before low sort below the name and entries from high on sort above it. With a, c, e
  // and the name d, c moves low to 2, e moves high to 2, and 2 is where d belongs.
  int32_t low = 0;
  int32_t high = entryCount(index);
  *found = false;
  while (low < high) {
    const int32_t middle = low + (high - low) / 2;
    const int order = FILE_namecompare(entryName(entryAt(index, middle)), name);
    if (order == 0) {
      *found = true;
      return middle;
    }
    if (order < 0)
      low = middle + 1;
    else
      high = middle;
  }
  return low;
}

// Returns the existing entry for a name already present, so the index never gains duplicates. The
// first insertion creates the header. The caller holds the lock.
uint8_t* insertEntry(CacheState& cache, const char* name) {
  if (std::strlen(name) >= size_t(FCACHE_NAME)) return nullptr;
  if (cache.index.empty()) {
    cache.index.assign(FCACHE_HEADER, 0);
    setField(cache.index, 0, FCACHE_MAGIC);
    setField(cache.index, 4, FCACHE_VERSION);
  }
  bool found = false;
  const int32_t at = search(cache.index, name, &found);
  if (found) return entryAt(cache.index, at);
  const size_t offset = size_t(FCACHE_HEADER) + size_t(FCACHE_ENTRY) * size_t(at);
  // The zeroed entry supplies both the name's terminating NUL and a cached flag of 0.
  std::array<uint8_t, FCACHE_ENTRY> entry{};
  std::memcpy(entry.data(), name, std::strlen(name));
  cache.index.insert(cache.index.begin() + std::ptrdiff_t(offset), entry.begin(), entry.end());
  setField(cache.index, kCountOffset, entryCount(cache.index) + 1);
  cache.dirty = true;
  return cache.index.data() + offset;
}

bool deleteCopy(const std::string& path) {
  if (FILE_delete(path.c_str())) return true;
  SYS_errortext(0);
  return false;
}

}  // namespace

bool FCACHE_isseparator(char c) { return c == '\\' || c == '/'; }

// Works a byte at a time through a table built on first use. As nothing is inverted at the end,
// passing one call's result as start continues the sum over the next block. A length of 0 or less
// returns start.
uint16_t CRC16_compute(const void* data, int32_t length, uint16_t start) {
  static const std::array<uint16_t, 256> table = [] {
    std::array<uint16_t, 256> t{};
    for (uint32_t n = 0; n < 256; ++n) {
      uint16_t value = uint16_t(n);
      // For n = 128, seven plain shifts leave 1, and the eighth step turns that into 0xA001.
      for (int bit = 0; bit < 8; ++bit) value = uint16_t(value & 1 ? (value >> 1) ^ 0xA001 : value >> 1);
      t[n] = value;
    }
    return t;
  }();
  const uint8_t* bytes = static_cast<const uint8_t*>(data);
  uint16_t crc = start;
  for (int32_t i = 0; i < length; ++i) crc = uint16_t((crc >> 8) ^ table[(crc ^ bytes[i]) & 0xFF]);
  return crc;
}

void FCACHE_getsettings(FileSysSettings* record) {
  CacheState& cache = state();
  std::lock_guard<std::mutex> hold(cache.lock);
  const size_t size = std::min(size_t(std::max(record->size, 0)), sizeof(FileSysSettings));
  std::memcpy(record, &cache.settings, size);
  // The copy has just overwritten the caller's size with the full record's, so the number of bytes
  // really copied is put back. A negative size counts as 0.
  record->size = int32_t(size);
}

void FCACHE_setsettings(const FileSysSettings* record) {
  CacheState& cache = state();
  std::lock_guard<std::mutex> hold(cache.lock);
  FileSysSettings in{};
  const size_t size = std::min(size_t(std::max(record->size, 0)), sizeof(FileSysSettings));
  std::memcpy(&in, record, size);
  const bool whole = size == sizeof(FileSysSettings);
  // The new text is built before the old one is replaced, so a record from FCACHE_getsettings,
  // whose pointers lead into these strings, can be passed back in.
  cache.folder = in.cacheFolder && in.cacheFolder[0] ? normalised(in.cacheFolder, true) : "";
  if (whole) cache.sourceRoot = normalised(in.sourceRoot, false);
  cache.settings = in;
  cache.settings.size = sizeof(FileSysSettings);
  // The stored record must point at the cache's own strings, because the caller's texts may not
  // outlive the call.
  cache.settings.cacheFolder = cache.folder.empty() ? nullptr : cache.folder.c_str();
  cache.settings.sourceRoot = whole ? cache.sourceRoot.c_str() : nullptr;
  if (in.allocate && in.release) FILESYS_sethooks(in.allocate, in.release);
}

bool FCACHE_checkindex(const uint8_t* bytes, size_t length) {
  if (length < size_t(FCACHE_HEADER)) return false;
  int32_t magic, version, count;
  uint32_t crc;
  std::memcpy(&magic, bytes, 4);
  std::memcpy(&version, bytes + 4, 4);
  std::memcpy(&crc, bytes + kCrcOffset, 4);
  std::memcpy(&count, bytes + kCountOffset, 4);
  if (magic != FCACHE_MAGIC || version != FCACHE_VERSION || count < 0) return false;
  // The first test keeps the entries inside the bytes given; the second keeps the 32-bit products
  // below from overflowing.
  if (uint64_t(count) * FCACHE_ENTRY > length - FCACHE_HEADER || uint64_t(count) * FCACHE_ENTRY > INT32_MAX) return false;
  const uint8_t* entries = bytes + FCACHE_HEADER;
  if (CRC32_compute(entries, count * FCACHE_ENTRY) != crc) return false;
  for (int32_t i = 0; i < count; ++i) {
    const char* name = entryName(entries + FCACHE_ENTRY * i);
    // This must precede the comparison, which reads up to a NUL.
    if (!std::memchr(name, 0, FCACHE_NAME)) return false;
    // Equal neighbours are refused as well as misplaced ones, since the binary search relies on
    // strict order.
    if (i > 0 && FILE_namecompare(entryName(entries + FCACHE_ENTRY * (i - 1)), name) >= 0) return false;
  }
  return true;
}

bool FCACHE_start() {
  CacheState& cache = state();
  std::lock_guard<std::mutex> hold(cache.lock);
  if (cache.folder.empty()) return false;
  cache.enabled = true;
  cache.index.clear();
  cache.dirty = false;
  const std::string path = cache.folder + FCACHE_INDEX_FILE;
  int32_t length = 0;
  uint8_t* file = static_cast<uint8_t*>(FILE_loadlenquiet(path.c_str(), &length, MEM_HIGH));
  // A missing index file is no failure: the cache is on and starts empty.
  if (!file) return true;
  if (FCACHE_checkindex(file, size_t(length))) {
    int32_t count = 0;
    std::memcpy(&count, file + kCountOffset, sizeof count);
    cache.index.assign(file, file + FCACHE_HEADER + FCACHE_ENTRY * count);
  } else {
    PRINT_print(PRINT_FILE, "FCACHE_start - %s does not check: the cache starts empty\n", path.c_str());
  }
  MEM_free(file);
  return true;
}

void FCACHE_shutdown() {
  // Saving takes the lock itself, so it has to happen before the lock is taken here.
  FCACHE_writeindex();
  CacheState& cache = state();
  std::lock_guard<std::mutex> hold(cache.lock);
  cache.enabled = false;
  cache.index.clear();
  cache.dirty = false;
}

bool FCACHE_enabled() { return state().enabled; }

int FCACHE_lookup(const char* path) {
  CacheState& cache = state();
  // The unlocked test spares callers the mutex while the cache is off; it is repeated under the
  // lock because a shutdown may come in between.
  if (!path || !cache.enabled || isAbsolute(path)) return 0;
  std::lock_guard<std::mutex> hold(cache.lock);
  if (!cache.enabled || cache.index.empty()) return 0;
  bool found = false;
  const int32_t at = search(cache.index, searchName(path), &found);
  return found ? entryAt(cache.index, at)[FCACHE_NAME] : 0;
}

std::string FCACHE_cachedpath(const char* path) {
  CacheState& cache = state();
  std::lock_guard<std::mutex> hold(cache.lock);
  return cache.folder + path;
}

uint8_t* FCACHE_info(const char* path) {
  CacheState& cache = state();
  std::lock_guard<std::mutex> hold(cache.lock);
  return insertEntry(cache, searchName(path));
}

int32_t FCACHE_count() {
  CacheState& cache = state();
  std::lock_guard<std::mutex> hold(cache.lock);
  return entryCount(cache.index);
}

uint64_t FCACHE_cachedbytes() {
  CacheState& cache = state();
  std::lock_guard<std::mutex> hold(cache.lock);
  return cache.index.empty() ? 0 : field<uint64_t>(cache.index, kBytesOffset);
}

bool FCACHE_writeindex() {
  CacheState& cache = state();
  std::vector<uint8_t> image;
  std::string path;
  {
    // The index is copied under the lock and saved after it is released, so lookups do not wait
    // for the disk.
    std::lock_guard<std::mutex> hold(cache.lock);
    if (!cache.dirty || cache.index.empty() || cache.folder.empty()) return true;
    const int32_t count = entryCount(cache.index);
    setField(cache.index, 0, FCACHE_MAGIC);
    setField(cache.index, 4, FCACHE_VERSION);
    // The stored CRC is brought up to date only here; insertions and flag changes leave it stale
    // in memory.
    setField(cache.index, kCrcOffset, CRC32_compute(cache.index.data() + FCACHE_HEADER, count * FCACHE_ENTRY));
    image = cache.index;
    path = cache.folder + FCACHE_INDEX_FILE;
    cache.dirty = false;
  }
  return FILE_save(path.c_str(), image.data(), int32_t(image.size()));
}

int CacheDataFile(const char* path, const void* data, int32_t length, int priority) {
  (void)priority;  // the background copy's priority; it is not built
  CacheState& cache = state();
  PRINT_print(PRINT_FILE, "Caching file %s... ", path ? path : "");
  if (!path || !FCACHE_enabled()) return 0;
  if (FCACHE_lookup(path)) {
    PRINT_print(PRINT_FILE, "Already cached.\n");
    return 1;
  }
  // Only a relative path lands inside the cache folder.
  if (isAbsolute(path) || climbs(path) || !data || length < 0) return 0;
  uint64_t held = 0, limit = 0, reserve = 0;
  std::string folder;
  {
    std::lock_guard<std::mutex> hold(cache.lock);
    held = cache.index.empty() ? 0 : field<uint64_t>(cache.index, kBytesOffset);
    limit = cache.settings.cacheLimit;
    reserve = cache.settings.diskReserve;
    folder = cache.folder;
  }
  // Reaching the limit exactly is refused: with 900 bytes held and a limit of 1000, 99 more fit
  // but 100 do not. The default limit of 0 refuses everything.
  if (held + uint64_t(length) >= limit) return 0;
  const uint64_t free = FILE_diskfree(folder.c_str());
  // The first test keeps the unsigned subtraction from wrapping round.
  if (free < uint64_t(length) || free - uint64_t(length) <= reserve) return 0;

  std::string target = folder + searchName(path);
  FILE_mkdirs(target.data());
  int32_t handle = 0;
  if (!FILE_rawopen(target.c_str(), FILE_TRUNCATE | FILE_NOCACHE, &handle)) {
    PRINT_print(PRINT_FILE, "CacheDataFile - first open attempt failed on file %s.\n", target.c_str());
    if (!FILE_rawopen(target.c_str(), FILE_CREATE | FILE_TRUNCATE | FILE_NOCACHE, &handle)) return 0;
  }
  PRINT_print(PRINT_FILE, "CacheDataFile - Writing file %s to disk cache.\n", target.c_str());
  // The entry goes in with flag 0, so lookups answer "not cached" while the data is being written.
  // A null result, for a name too long, is dealt with after the handle is closed.
  uint8_t* entry = FCACHE_info(path);
  const int32_t written = FILE_rawwrite(handle, data, length);
  FILE_rawclose(handle);
  if (!entry || written != length) {
    deleteCopy(target);
    return 0;
  }
  std::lock_guard<std::mutex> hold(cache.lock);
  // The total is read afresh because other copies may have been counted while the lock was free.
  const uint64_t total = (cache.index.empty() ? 0 : field<uint64_t>(cache.index, kBytesOffset)) + uint64_t(length);
  if (total >= cache.settings.cacheLimit) {
    deleteCopy(target);
    return 0;
  }
  bool found = false;
  // The entry is searched for again, as insertions made meanwhile may have moved it and left the
  // earlier pointer invalid.
  const int32_t at = search(cache.index, searchName(path), &found);
  if (!found) return 0;
  setField(cache.index, kBytesOffset, total);
  entryAt(cache.index, at)[FCACHE_NAME] = 1;
  cache.dirty = true;
  return 1;
}
