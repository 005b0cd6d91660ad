#pragma once
// The synchronous file calls. Each whole-file call runs as one exclusive
// step on the device that serves the path (FILESYS_atomic): it opens the
// file at priority 100 and queues its size, read, write and close at 99,
// waiting for each, so the caller sees a plain blocking call while the
// device keeps its order. Loaded files go into blocks from the file
// system's allocation hook (the game heap), tagged with the path. Reads and
// writes move at most 8192 bytes an operation, the next piece queued by the
// completion of the one before. The reporting calls print their failures
// through PRINT_error; the quiet forms print nothing.

#include <cstdint>

constexpr int FILE_CALL_PRIORITY = 100;
constexpr int32_t FILE_TRANSFER_PIECE = 8192;
// The bytes FILE_loadbyheader reads first (header and directory of an archive).
constexpr int32_t FILE_HEADER_BYTES = 2704;
// With this flag a file loaded from disk would also go to the disk cache.
constexpr uint32_t FILE_CACHE_FLAG = 0x10000;
// Open flags of FILE_save: create, replacing an existing file; read-write.
constexpr uint32_t FILE_SAVE_FLAGS = 6;

// Whole files.
int32_t FILE_size(const char* path);
int32_t FILE_sizequiet(const char* path);
void* FILE_load(const char* path, uint32_t flags);
void* FILE_loadquiet(const char* path, uint32_t flags);
void* FILE_loadlen(const char* path, int32_t* length, uint32_t flags);
void* FILE_loadlenquiet(const char* path, int32_t* length, uint32_t flags);
// Up to size bytes (all when size <= 0) from offset 0; the bytes read.
int32_t FILE_loadinto(const char* path, void* buffer, int32_t size);
int32_t FILE_loadintoquiet(const char* path, void* buffer, int32_t size);
// True when every path gave a block; false for a count of 0 or less.
bool FILE_loadlist(int count, const char* const* paths, void** blocks, uint32_t flags);
bool FILE_loadlistquiet(int count, const char* const* paths, void** blocks, uint32_t flags);
// The header and directory of an archive: a block of 2704 bytes, or of the
// header length when that is longer; null when the file is not an archive.
void* FILE_loadbyheader(const char* path, uint32_t flags);
void* FILE_loadbyheaderquiet(const char* path, uint32_t flags);
// True when all bytes were written.
bool FILE_save(const char* path, const void* buffer, int32_t length);
bool FILE_savequiet(const char* path, const void* buffer, int32_t length);

// Packed files: the unpacked size the first 128 bytes declare (0 when not
// packed); the file loaded and unpacked into a block of the given flags
// (a file that is not packed is returned as loaded, from the other end of
// the heap); the file unpacked into the caller's buffer (min(length, size)
// bytes, all when size <= 0).
uint32_t FILE_unpacksize(const char* path);
uint32_t FILE_unpacksizequiet(const char* path);
void* FILE_loadpack(const char* path, uint32_t flags);
void* FILE_loadpackquiet(const char* path, uint32_t flags);
int32_t FILE_loadpackat(const char* path, void* buffer, int32_t size);
// The unpacked form of a loaded block of length bytes: the block itself
// when it is not packed, else a new block of flags holding the unpacked
// data (the packed block is freed either way on success); null (the block
// freed) when it does not unpack. The unpacked length is stored.
void* FILE_unpackblock(void* block, int32_t length, uint32_t flags, const char* tag, int32_t* unpackedLength);

// Handle calls: each queues one operation at the given priority and waits.
bool FILE_open(const char* path, uint32_t openFlags, int priority, int32_t* handle);
int32_t FILE_read(int32_t handle, int32_t offset, void* buffer, int32_t count, int priority);
int32_t FILE_write(int32_t handle, int32_t offset, const void* buffer, int32_t count, int priority);
bool FILE_close(int32_t handle, int priority);
int32_t FILE_handlesize(int32_t handle, int priority);
bool FILE_setend(int32_t handle, int32_t length, int priority);
// Opens and maps an archive; its id (negative) is stored, 0 on failure.
bool FILE_openbig(const char* path, uint32_t allocationFlags, int priority, int32_t* archiveId);
bool FILE_closebig(int32_t archiveId, int priority);
bool FILE_existsqueued(const char* path, int priority);
bool FILE_deletequeued(const char* path, int priority);
bool FILE_existsdefault(const char* path);
// Makes a finished temporary file the file at path: flushes it to the disk
// and renames it over path, so path keeps its old bytes until the new ones
// are whole. False (path untouched) when it could not.
bool FILE_replace(const char* temporaryPath, const char* path);
// The file's last modification in seconds since 1970 (UTC). False (seconds
// untouched) when the file cannot be examined.
bool FILE_modifiedtime(const char* path, int64_t* seconds);
// The file's creation in seconds since 1970 (UTC): its birth time where the
// file system records one, else its last modification. False (seconds
// untouched) when the file cannot be examined.
bool FILE_createdtime(const char* path, int64_t* seconds);
