#pragma once
// The disk cache: copies of data files kept in a cache folder on a local
// disk, opened in place of the originals. It is off unless a cache folder
// is configured in the file-system settings record and FCACHE_start runs;
// the game never configures one, so every lookup answers "not cached".
//
// The index is one block, the same bytes as the folder's "cache.dat":
//   0    296 (header size and magic), 1 (version), CRC-32 of the entries,
//        entry count, bytes held (64-bit), then the resume state of a copy
//        in progress (bytes copied, the file's name in 260 bytes, the CRC-16
//        of the bytes copied) and 6 unused bytes
//   296  entries of 261 bytes: relative name (260, NUL-terminated), cached
//        flag (1 when the copy is complete); sorted by name without case,
//        no duplicates
// "cache.dat" is outside input: one that does not check whole is discarded.
// The background copier (a caching thread filling the cache from the source
// root) is not built: nothing in the game queues files for it.

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "platform/files/file.h"

constexpr int32_t FCACHE_MAGIC = 296;
constexpr int32_t FCACHE_VERSION = 1;
constexpr int32_t FCACHE_HEADER = 296;
constexpr int32_t FCACHE_NAME = 260;
constexpr int32_t FCACHE_ENTRY = 261;
constexpr uint16_t FCACHE_CRC16_START = 0xFBEA;
constexpr const char* FCACHE_INDEX_FILE = "cache.dat";
// The priority the whole-file loaders copy into the cache at.
constexpr int FCACHE_COPY_PRIORITY = 200;

// The file-system settings record (first field its own size). Texts are
// held by the cache once set.
struct FileSysSettings {
  int32_t size;
  FileAllocHook allocate;
  FileFreeHook release;
  const char* cacheFolder;  // upper-case drive letter, trailing "\"; null for none
  uint64_t cacheLimit;      // bytes
  const char* sourceRoot;   // the folder the originals come from
  int32_t unused;
  uint64_t diskReserve;  // free bytes that must remain on the cache's drive
};

// Copy the record out and in: only the caller's size is copied (a shorter
// record clears the rest first); setting normalises the cache folder and,
// for a whole record, the source root, and hands non-null hooks to the file
// system.
void FCACHE_getsettings(FileSysSettings* record);
void FCACHE_setsettings(const FileSysSettings* record);

// Enables the cache when a folder is configured and loads its "cache.dat"
// (a file that does not check is discarded); false when not enabled.
bool FCACHE_start();
// Writes the index when it changed, then disables the cache and drops it.
void FCACHE_shutdown();
bool FCACHE_enabled();

// The cached flag of a relative path's entry; 0 when the cache is off, the
// path is absolute (a leading separator or a drive colon) or has no entry.
int FCACHE_lookup(const char* path);
// The cached copy's path: cache folder + path.
std::string FCACHE_cachedpath(const char* path);
// Adds an entry (cached flag 0) in sorted position; the entry, valid until
// the next change, or null when the name does not fit.
uint8_t* FCACHE_info(const char* path);
// Saves the index as "cache.dat" in the cache folder when it changed.
bool FCACHE_writeindex();
// The index's entry count and bytes held (0 without an index).
int32_t FCACHE_count();
uint64_t FCACHE_cachedbytes();

// Copies a loaded file into the cache: 1 when the file is cached after the
// call, else 0. Refused when the cache is off, the path is not a relative
// path inside the folder, the bytes held would reach the limit, or the
// disk's free space would not stay above the reserve.
int CacheDataFile(const char* path, const void* data, int32_t length, int priority);

// The checks "cache.dat" must pass: magic, version, the entries within the
// bytes, the CRC-32, every name terminated and the names in order.
bool FCACHE_checkindex(const uint8_t* bytes, size_t length);

// CRC-16/ARC (reflected polynomial 0xA001) from start, without final inversion.
uint16_t CRC16_compute(const void* data, int32_t length, uint16_t start);
bool FCACHE_isseparator(char c);
