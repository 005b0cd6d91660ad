#pragma once
// The file system: up to 32 devices, each a queue of file operations served
// by a worker thread of its own, started the first time the device is used.
// A path on drive A is served by device 1 .. drive Z by device 26; every other
// path, and every "archive|member" path, by device 0. Callers queue
// operations, then wait for them, poll them or have a callback called when
// they finish (on the worker thread); every queued operation is completed
// once with FILESYS_completeop, which gives its result and frees its record.
// FILESYS_atomic runs a sequence on the caller's thread as one exclusive step
// on a device. Whole archives opened here are mapped, and their members open
// like files through "archive|member" paths.

#include <cstddef>
#include <cstdint>

#include "platform/runtime/list.h"
#include "platform/files/rawfile.h"

constexpr int FILE_DEVICES = 32;
constexpr int FILE_DEFAULT_HANDLES = 64;
constexpr int FILE_DEFAULT_OPERATIONS = 64;
constexpr int FILE_ARCHIVE_PATH = 260;
constexpr int FILE_DIRECTORY_TEXT = 511;

enum FileOpType {
  FILEOP_OPEN = 0,
  FILEOP_CLOSE = 1,
  FILEOP_READ = 2,
  FILEOP_WRITE = 3,
  FILEOP_SIZE = 4,
  FILEOP_SETEND = 5,
  FILEOP_EXISTS = 6,
  FILEOP_DELETE = 7,
  FILEOP_SYNC = 8,
  FILEOP_OPENBIG = 9,
  FILEOP_CLOSEBIG = 10,
};

// Operation statuses.
constexpr int FILE_STATUS_PENDING = 0;
constexpr int FILE_STATUS_DONE = 1;
constexpr int FILE_STATUS_CANCELLED = -1;
constexpr int FILE_STATUS_FAILED = -2;
constexpr int FILE_STATUS_UNKNOWN = -3;

// The priority limit of a device outside FILESYS_atomic.
constexpr int FILE_PRIORITY_NONE = 255;

// Heap flag: from the high end of the heap.
constexpr uint32_t FILE_ALLOC_HIGH = 0x100;

using FileOpCallback = void (*)(uint32_t id, int status, void* user);
using FileAllocHook = void* (*)(const char* tag, int32_t size, uint32_t flags);
using FileFreeHook = bool (*)(void* block);
using FileAtomicWorker = void* (*)(int priority, void* userData);

// An archive opened whole (FILE_queueopenbig).
struct FileArchive {
  ListLink link;
  int32_t id;      // -1, -2, ...
  int device;
  int32_t handle;  // raw handle of the mapped archive
  const uint8_t* directory;  // the mapped archive
  char path[FILE_ARCHIVE_PATH];
};

struct FileOp;

// Set-up. The hooks allocate every block of the file system (MEM_alloc and
// MEM_free unless set).
void FILESYS_sethooks(FileAllocHook allocate, FileFreeHook release);
// Allocation and release through the hooks.
void* FILESYS_alloc(const char* tag, int32_t size, uint32_t flags);
bool FILESYS_free(void* block);
// The block for 32 devices, the operation records and the raw handle slots;
// 64 for a count of 0.
size_t FILESYS_memsize(int handles, int operations);
// Allocates the block ("File System", high end) and starts the file system;
// a second call does nothing. False when the block cannot be had.
bool FILESYS_init(int handles, int ignored, int operations);
bool FILESYS_start(int handles, int ignored, int operations, void* block);
// True while the file system runs (between its start and its shutdown).
bool FILESYS_isrunning();
// Ends the asynchronous requests, stops every device (what is still queued is
// cancelled, each callback called once), closes the open archives and frees
// the file system.
void FILE_shutdown();
// Starts a device's worker thread unless it runs; false when it cannot.
bool FILE_startdevice(int device);

// Operations.
FileOp* FILE_allocateop(int type, int priority, void* user, int device);
uint32_t FILE_queueop(FileOp* operation);
uint32_t FILE_queueopen(const char* path, uint32_t openFlags, int priority, void* user);
uint32_t FILE_queueclose(int32_t handle, int priority, void* user);
uint32_t FILE_queueread(int32_t handle, int32_t offset, void* buffer, int32_t count, int priority, void* user);
uint32_t FILE_queuewrite(int32_t handle, int32_t offset, const void* buffer, int32_t count, int priority,
                         void* user);
uint32_t FILE_queuesize(int32_t handle, int priority, void* user);
uint32_t FILE_queuesetend(int32_t handle, int32_t length, int priority, void* user);
uint32_t FILE_queueexists(const char* path, int priority, void* user);
uint32_t FILE_queuedelete(const char* path, int priority, void* user);
uint32_t FILE_queuesync(int device, int priority, void* user);
uint32_t FILE_queueopenbig(const char* path, uint32_t allocationFlags, int priority, void* user);
uint32_t FILE_queueclosebig(int32_t archiveId, int priority, void* user);
// Queues a pending operation again at a new priority; 0 when it is not pending.
uint32_t FILE_queuecustom(uint32_t id, int priority);

int FILESYS_opstatus(uint32_t id);
int FILESYS_waitop(uint32_t id);
int32_t FILESYS_completeop(uint32_t id);
void FILESYS_callbackop(uint32_t id, FileOpCallback callback);
// 1 when the operation was marked cancelled.
int FILESYS_cancelop(uint32_t id);
int FILESYS_operror(uint32_t id);
void* FILESYS_opuserdata(uint32_t id);
int FILESYS_opdevice(uint32_t id);
void* FILESYS_atomic(FileAtomicWorker worker, int device, int priority, void* userData);

// Direct calls.
bool FILE_exists(const char* path, uint32_t openFlags, int32_t* size);
int FILE_device(const char* path);
// Opens a disk file, or a member of an open archive; the handle, or 0.
int32_t FILE_rawopenpath(const char* path, uint32_t openFlags, bool searchArchives);
bool setdirectory(const char* path);
// The current directory in a buffer of FILE_DIRECTORY_TEXT + 1 characters;
// its length, 0 on failure.
int getdirectory(char* buffer);
// The full path of a file in 260 characters; false when it cannot be formed.
bool FILE_fullpathname(const char* path, char* buffer);
// Sends the text of an error code (0: the last error) to the debugger.
void SYS_errortext(int code);
// Creates every folder on the way to the path's last separator.
void FILE_mkdirs(char* path);
