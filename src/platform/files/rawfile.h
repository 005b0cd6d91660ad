#pragma once
// Raw file handles: a table of slots, each an open disk file (optionally
// mapped into memory) or a member of a mapped archive. Slot n is handle
// -1 - n, so handles are negative and 0 means none. Raw calls are made by a
// device worker, or by a caller holding the device (FILESYS_atomic); only
// slot allocation is locked. And the path helpers of the file system.

#include <cstddef>
#include <cstdint>

// Open flags.
constexpr uint32_t FILE_READONLY = 0x01;   // read access; without it read and write
constexpr uint32_t FILE_CREATE = 0x02;     // with FILE_TRUNCATE always create, else only a new file
constexpr uint32_t FILE_TRUNCATE = 0x04;   // without FILE_CREATE: cut an existing file
constexpr uint32_t FILE_MAP = 0x08;        // map the whole file after opening
constexpr uint32_t FILE_NOBUFFER = 0x10;   // no system buffering
constexpr uint32_t FILE_SEQUENTIAL = 0x20; // sequential-scan hint
constexpr uint32_t FILE_NOCACHE = 0x40;    // never redirected to the disk cache

// Bytes moved per call for a member of a mapped archive.
constexpr int32_t FILE_MEMBER_CHUNK = 0x4000;

// The bytes the table of count slots takes in the file system's block.
size_t FILE_rawtablesize(int count);
// Shuts an existing table down, then lays count slots over memory.
void FILE_rawinit(int count, void* memory);
// Closes every slot in use and drops the table.
void FILE_rawshutdown();

// 1 with the handle stored; 0 when the file could not be opened (handle 0),
// or when mapping was asked and failed (the handle is open and stored, with
// FILE_MAP cleared).
int FILE_rawopen(const char* path, uint32_t flags, int32_t* handle);
// A member handle over size bytes of mapped data, served by the device drive.
// 1, or 0 (handle 0) when every slot is in use.
int FILE_rawopenmember(const void* data, int32_t size, int drive, int32_t* handle);
// Bytes moved from the position on, which advances.
int32_t FILE_rawread(int32_t handle, void* buffer, int32_t count);
int32_t FILE_rawwrite(int32_t handle, const void* buffer, int32_t count);
// Position = offset, kept within 0..size. 1, or 0 for a bad handle.
int FILE_rawseek(int32_t handle, int32_t offset);
int32_t FILE_rawtell(int32_t handle);
// Ends a disk file at its current position, then seeks to length; 0 for a
// mapped handle or a failure.
int FILE_rawsetend(int32_t handle, int32_t length);
// 1 with the open flags and the size of a slot in use, else 0.
int FILE_rawinfo(int32_t handle, uint32_t* flags, int32_t* size);
int FILE_rawclose(int32_t handle);
// The mapped data, null when not mapped.
void* FILE_rawview(int32_t handle);
// Stops a running read after its current piece; the busy flag's previous value.
int FILE_rawcancel(int32_t handle);
// The handle's drive number (its device); 0 for a bad handle.
int FILE_handledevice(int32_t handle);
// True for a member handle.
bool FILE_ismember(int32_t handle);
// The calling thread's last file error (0 after every valid raw call).
int FILE_lasterror();
// Deletes a file; false with the last error set.
bool FILE_delete(const char* path);

// Path helpers. The drive letters "C", "D" and "U" name the game, the
// install-source and the user folder (host/files/file_path.h).
// The drive letter of the path (upper case; "." when null), 0 for none or an
// archive path.
int FILE_fullpath(const char* path);
// The drive number (A = 1 .. Z = 26) of the path, 0 for none.
int FILE_pathdevice(const char* path);
// Free bytes for the caller on the volume of root, 0 when unknown.
uint64_t FILE_diskfree(const char* root);
// The root of a full path: "X:\" for a drive, "\\server\share\" for a
// network path, "/" for a path of this machine; empty when there is none.
void FILE_pathroot(const char* fullPath, char* out, int length);
// The machine path of a file, with each component as stored on disk; false
// when the path cannot be translated or does not fit.
bool FILE_fullpathcase(const char* path, char* out, int length);
// The drive letter whose root the path lies in, 0 when none.
int FILE_driveletter(const char* path);
// Case-insensitive comparison (below 0, 0, above 0).
int FILE_namecompare(const char* a, const char* b);
// True when the paths are equal with "/" and "\" counted as one and letters
// compared without case.
bool FILE_samepath(const char* a, const char* b);
// A big-endian number of n = 1..4 bytes; 0 for other n.
uint32_t FILE_readbe(const uint8_t* bytes, int n);
