/*
 * Offers blocking file calls on top of the asynchronous device queues. A whole-file call packs its
 * arguments into a FileRequest on the stack and runs a worker through FILESYS_atomic, so that its
 * open, size, transfer and close form one exclusive step on the path's device. Calls on an open
 * handle queue their operations directly, without that step. Single operations go through runOp,
 * while reads and writes go through FILE_transfer, which splits them into chained pieces. Loaded
 * blocks come from FILESYS_alloc and belong to the caller. Reporting and quiet forms share one
 * implementation and differ in a flag.
 */
#include "platform/files/fileapi.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstring>
#include <filesystem>
#include <string>

#include <fcntl.h>
#include <sys/stat.h>

#include "host/files/file.h"
#include "host/files/file_path.h"
#include "platform/files/bigfile.h"
#include "platform/files/fcache.h"
#include "platform/files/file.h"
#include "platform/memory/heap.h"
#include "platform/files/pack.h"
#include "platform/runtime/print.h"

namespace {

// One below the priority given to FILESYS_atomic; the workers queue the steps that follow their
// open with it.
constexpr int kQueuedPriority = FILE_CALL_PRIORITY - 1;
constexpr int32_t kPackProbeBytes = 128;

// What a whole-file worker is given and returns.
struct FileRequest {
  // Borrowed from the caller, and not null inside a worker because runAtomic refuses a null path.
  const char* path;
  void* buffer;     // the caller's buffer, or the block loaded
  int32_t length;   // bytes asked (loads into a buffer, saves)
  uint32_t flags;   // allocation flags of loads
  bool report;
  // Meaningful only when the worker returned non-null.
  int32_t result;   // bytes moved, or the size
};

// Queues one operation, waits for it and completes it: the operation's result,
// with its status stored.
template <class Queue>
int32_t runOp(Queue queue, int* status) {
  uint32_t id = queue();
  // An id of 0 means nothing was queued, so there is no record to wait for or complete.
  if (!id) {
    *status = FILE_STATUS_FAILED;
    return 0;
  }
  *status = FILESYS_waitop(id);
  // Completing frees the record, so it comes after the wait and is done whatever the status was;
  // skipping it on failure would leak the record.
  return FILESYS_completeop(id);
}

// A transfer of count bytes in pieces of up to FILE_TRANSFER_PIECE: each
// piece's completion (on the device's worker) queues the next one.
struct Transfer {
  bool write;
  int32_t handle;
  int32_t offset;
  uint8_t* buffer;
  // Bytes still to move, the piece in flight included; it is reduced only when that piece
  // completes. Setting it to 0 ends the chain early.
  int32_t remaining;
  int32_t total;
  int priority;
  // Id of the piece in flight, 0 once the transfer is over. It is the one field the waiting thread
  // reads while the worker updates the others.
  std::atomic<uint32_t> outstanding{0};
};

// Declared ahead because queuePiece and this callback refer to each other.
void FILE_transferpiece(uint32_t id, int status, void* user);

void queuePiece(Transfer* transfer) {
  // With a piece size of P, a count of 2P + 10 goes out as P, P and 10.
  int32_t count = std::min(transfer->remaining, FILE_TRANSFER_PIECE);
  uint32_t id = transfer->write ? FILE_queuewrite(transfer->handle, transfer->offset, transfer->buffer, count,
                                                  transfer->priority, transfer)
                                : FILE_queueread(transfer->handle, transfer->offset, transfer->buffer, count,
                                                 transfer->priority, transfer);
  // Stored before the callback is attached: the callback may complete this piece and store the
  // next id, which a later store here would overwrite with a stale one.
  transfer->outstanding.store(id, std::memory_order_release);
  if (id)
    FILESYS_callbackop(id, FILE_transferpiece);
  else
    transfer->remaining = 0;
}

// Runs on the device's worker thread when a piece finishes, and either queues the next piece or
// ends the transfer.
void FILE_transferpiece(uint32_t id, int status, void* user) {
  Transfer* transfer = static_cast<Transfer*>(user);
  // Gives the same count queuePiece asked for, since remaining has not changed since then.
  int32_t asked = std::min(transfer->remaining, FILE_TRANSFER_PIECE);
  // Done before the status is looked at, so that failed and cancelled pieces release their records
  // too.
  int32_t moved = FILESYS_completeop(id);
  if (status == FILE_STATUS_DONE && moved > 0) {
    transfer->total += moved;
    transfer->offset += moved;
    transfer->buffer += moved;
    // A short piece is taken as the end of the data: if 1000 bytes were asked and 400 moved, the
    // 400 are counted and nothing more is queued.
    transfer->remaining = moved < asked ? 0 : transfer->remaining - moved;
  } else {
    transfer->remaining = 0;
  }
  if (transfer->remaining > 0) {
    queuePiece(transfer);
  } else {
    // This must be the last touch of the transfer: once the waiting thread sees 0 it returns, and
    // the structure on its stack is gone.
    transfer->outstanding.store(0, std::memory_order_release);
  }
}

// Blocks until the chain of pieces ends and returns the bytes moved, which may be fewer than
// count. The result alone does not tell a failure from the end of the file.
int32_t FILE_transfer(bool write, int32_t handle, int32_t offset, void* buffer, int32_t count, int priority) {
  if (count <= 0 || !buffer) return 0;
  Transfer transfer;
  transfer.write = write;
  transfer.handle = handle;
  transfer.offset = offset;
  transfer.buffer = static_cast<uint8_t*>(buffer);
  transfer.remaining = count;
  transfer.total = 0;
  transfer.priority = priority;
  queuePiece(&transfer);
  // The id of the piece outstanding changes under the worker; a wait on a
  // piece already completed returns at once.
  for (uint32_t id; (id = transfer.outstanding.load(std::memory_order_acquire)) != 0;) FILESYS_waitop(id);
  // The acquire load that read 0 pairs with the worker's release store, so total is final and
  // visible here.
  return transfer.total;
}

int32_t openFile(const char* path, uint32_t openFlags, int priority) {
  int status;
  int32_t handle = runOp([&] { return FILE_queueopen(path, openFlags, priority, nullptr); }, &status);
  return status == FILE_STATUS_DONE ? handle : 0;
}

// Drops the outcome of the close; FILE_close is the form that returns it.
void closeFile(int32_t handle) {
  int status;
  runOp([&] { return FILE_queueclose(handle, kQueuedPriority, nullptr); }, &status);
}

// Gives 0 for an empty file and for a failed query alike.
int32_t sizeOf(int32_t handle, int priority) {
  int status;
  int32_t size = runOp([&] { return FILE_queuesize(handle, priority, nullptr); }, &status);
  return status == FILE_STATUS_DONE ? size : 0;
}

int device(const char* path) { return path ? FILE_device(path) : 0; }

// Opens the request's file; a failure is reported under caller by the reporting forms.
int32_t openRequest(const FileRequest* request, uint32_t openFlags, int priority, const char* caller) {
  int32_t handle = openFile(request->path, openFlags, priority);
  if (!handle && request->report) PRINT_error("%s - unable to open file %s\n", caller, request->path);
  return handle;
}

// Returns the request itself as a mark of success, so that an empty file with size 0 still counts
// as found in runAtomic.
void* FILE_sizeworker(int priority, void* user) {
  FileRequest* request = static_cast<FileRequest*>(user);
  int32_t handle = openRequest(request, FILE_READONLY, priority, "FILE_size");
  if (!handle) return nullptr;
  request->result = sizeOf(handle, kQueuedPriority);
  closeFile(handle);
  return request;
}

// Loads all or nothing: a block is handed over only when every byte of the file was read, and each
// exit after the open closes the handle.
void* FILE_loadworker(int priority, void* user) {
  FileRequest* request = static_cast<FileRequest*>(user);
  int32_t handle = openRequest(request, FILE_READONLY, priority, "FILE_load");
  if (!handle) return nullptr;
  int32_t size = sizeOf(handle, kQueuedPriority);
  // The cache flag is an instruction to this worker, not to the allocator, so it is masked out.
  // The path serves as the block's tag.
  void* block = FILESYS_alloc(request->path, size, request->flags & ~FILE_CACHE_FLAG);
  if (!block) {
    closeFile(handle);
    if (request->report) PRINT_error("FILE_load - unable to reserve memory for file %s\n", request->path);
    return nullptr;
  }
  int32_t read = FILE_transfer(false, handle, 0, block, size, kQueuedPriority);
  closeFile(handle);
  // A short read frees the block, so callers do not receive a partly filled one. An empty file
  // passes, as 0 equals 0.
  if (read != size) {
    FILESYS_free(block);
    if (request->report) PRINT_error("FILE_load - read %d of %d bytes of file %s\n", read, size, request->path);
    return nullptr;
  }
  request->buffer = block;
  request->result = size;
  // Asked for, a file from disk (not an archive member) is also copied to the disk cache.
  if ((request->flags & FILE_CACHE_FLAG) && FCACHE_enabled() && !std::strchr(request->path, '|'))
    CacheDataFile(request->path, block, size, FCACHE_COPY_PRIORITY);
  return block;
}

void* FILE_loadintoworker(int priority, void* user) {
  FileRequest* request = static_cast<FileRequest*>(user);
  int32_t handle = openRequest(request, FILE_READONLY, priority, "FILE_loadinto");
  if (!handle) return nullptr;
  int32_t size = sizeOf(handle, kQueuedPriority);
  // A length of 0 or less sets no limit, and the buffer must then hold the whole file. For a
  // length of 128, a file of 1000 bytes gives 128 and one of 50 gives 50.
  if (request->length > 0) size = std::min(size, request->length);
  // A short read still counts as success; the caller learns the number of bytes from result.
  request->result = FILE_transfer(false, handle, 0, request->buffer, size, kQueuedPriority);
  closeFile(handle);
  return request;
}

void* FILE_saveworker(int priority, void* user) {
  FileRequest* request = static_cast<FileRequest*>(user);
  int32_t handle = openRequest(request, FILE_SAVE_FLAGS, priority, "FILE_save");
  if (!handle) return nullptr;
  request->result = FILE_transfer(true, handle, 0, request->buffer, request->length, kQueuedPriority);
  closeFile(handle);
  // The request is returned even after a short write; saveCall turns that into a failure by
  // comparing the counts.
  if (request->result != request->length && request->report)
    PRINT_error("FILE_save - wrote %d of %d bytes of file %s\n", request->result, request->length, request->path);
  return request;
}

// Runs a worker as one exclusive step on the path's device.
bool runAtomic(FileAtomicWorker worker, FileRequest* request) {
  if (!request->path) return false;
  // FILESYS_atomic runs the worker on this thread, so the request may live on the caller's stack.
  // A null result from the worker means failure.
  return FILESYS_atomic(worker, device(request->path), FILE_CALL_PRIORITY, request) != nullptr;
}

int32_t sizeCall(const char* path, bool report) {
  FileRequest request{path, nullptr, 0, 0, report, 0};
  return runAtomic(FILE_sizeworker, &request) ? request.result : 0;
}

void* loadCall(const char* path, int32_t* length, uint32_t flags, bool report) {
  FileRequest request{path, nullptr, 0, flags, report, 0};
  bool loaded = runAtomic(FILE_loadworker, &request);
  // Written on failure too, so the caller does not read a stale length.
  if (length) *length = loaded ? request.result : 0;
  return loaded ? request.buffer : nullptr;
}

int32_t loadIntoCall(const char* path, void* buffer, int32_t size, bool report) {
  if (!buffer) return 0;
  FileRequest request{path, buffer, size, 0, report, 0};
  return runAtomic(FILE_loadintoworker, &request) ? request.result : 0;
}

// Goes on after a failure: each slot receives its block or null. When the result is false, the
// blocks that did load still belong to the caller and must be freed.
bool loadListCall(int count, const char* const* paths, void** blocks, uint32_t flags, bool report) {
  if (count <= 0 || !paths || !blocks) return false;
  bool all = true;
  for (int i = 0; i < count; ++i) {
    blocks[i] = loadCall(paths[i], nullptr, flags, report);
    all = all && blocks[i];
  }
  return all;
}

// Loads just the header of an archive. A first read of FILE_HEADER_BYTES tells the type and the
// header's length; a longer header gets a second block, into which the first part is copied and
// the rest read from the file.
void* loadByHeaderCall(const char* path, uint32_t flags, bool report) {
  const char* caller = "FILE_loadbyheader";
  void* block = FILESYS_alloc(path ? path : caller, FILE_HEADER_BYTES, flags);
  if (!block) {
    if (report) PRINT_error("%s - unable to reserve memory for file %s\n", caller, path ? path : "");
    return nullptr;
  }
  // A file shorter than the block leaves zeros after its last byte instead of old heap contents.
  std::memset(block, 0, FILE_HEADER_BYTES);
  int32_t read = loadIntoCall(path, block, FILE_HEADER_BYTES, report);
  const uint8_t* image = static_cast<const uint8_t*>(block);
  // A file of another type gives null without a message, even in the reporting form; a failed open
  // has been reported by the load itself.
  if (read <= 0 || BIGF_type(image, static_cast<size_t>(read)) == 0) {
    FILESYS_free(block);
    return nullptr;
  }
  uint32_t headerLength = BIGF_headersize(image, static_cast<size_t>(read));
  if (headerLength <= static_cast<uint32_t>(FILE_HEADER_BYTES)) return block;
  // Sizes are passed on as int32_t, so a larger length would turn negative in the casts below.
  if (headerLength > 0x7FFFFFFFu) {
    FILESYS_free(block);
    if (report) PRINT_error("%s - header of %u bytes refused in %s\n", caller, headerLength, path);
    return nullptr;
  }
  void* whole = FILESYS_alloc(path, static_cast<int32_t>(headerLength), flags);
  bool complete = false;
  if (whole) {
    std::memcpy(whole, block, FILE_HEADER_BYTES);
    // A header 100 bytes longer than FILE_HEADER_BYTES leaves a rest of 100, read from offset
    // FILE_HEADER_BYTES.
    int32_t rest = static_cast<int32_t>(headerLength) - FILE_HEADER_BYTES;
    int32_t handle = 0;
    if (FILE_open(path, FILE_READONLY, FILE_CALL_PRIORITY, &handle)) {
      complete = FILE_read(handle, FILE_HEADER_BYTES, static_cast<uint8_t*>(whole) + FILE_HEADER_BYTES, rest,
                           FILE_CALL_PRIORITY) == rest;
      FILE_close(handle, FILE_CALL_PRIORITY);
    }
  }
  // Its bytes are already in the larger block, or the load has failed; either way it is no longer
  // needed.
  FILESYS_free(block);
  if (!complete) {
    FILESYS_free(whole);
    if (report) PRINT_error("%s - header of %u bytes cut short in %s\n", caller, headerLength, path);
    return nullptr;
  }
  return whole;
}

bool saveCall(const char* path, const void* buffer, int32_t length, bool report) {
  // A null buffer is accepted only with a length of 0.
  if (length < 0 || (length > 0 && !buffer)) return false;
  // The cast only fits the shared request field; the save worker reads from the buffer and does
  // not write to it.
  FileRequest request{path, const_cast<void*>(buffer), length, 0, report, 0};
  return runAtomic(FILE_saveworker, &request) && request.result == length;
}

uint32_t unpackSizeCall(const char* path, bool report) {
  uint8_t probe[kPackProbeBytes] = {};
  // Reporting is off in the request because this function prints its own message under its own
  // name.
  FileRequest request{path, probe, kPackProbeBytes, 0, false, 0};
  if (!runAtomic(FILE_loadintoworker, &request)) {
    if (report) PRINT_error("FILE_unpacksize - unable to open file %s\n", path ? path : "");
    return 0;
  }
  // Only the bytes really read are offered, so a file shorter than the probe is not judged by the
  // zeros behind it.
  return PACK_unpacksize(probe, static_cast<size_t>(request.result));
}

void* loadPackCall(const char* path, uint32_t flags, bool report) {
  int32_t length = 0;
  // Flipping MEM_HIGH loads the packed data at the other end of the heap from the unpacked result,
  // so the short-lived block does not sit beside the lasting one.
  void* block = loadCall(path, &length, flags ^ MEM_HIGH, false);
  void* unpacked = block ? FILE_unpackblock(block, length, flags, path, nullptr) : nullptr;
  if (!unpacked && report) PRINT_error("FILE_loadpack - unable to unpack file %s\n", path ? path : "");
  return unpacked;
}

}  // namespace

// Takes over the block once the arguments are accepted: data that is not packed comes back as the
// same block, and packed data is freed whether or not unpacking works. Callers must go on with the
// returned pointer only.
void* FILE_unpackblock(void* block, int32_t length, uint32_t flags, const char* tag, int32_t* unpackedLength) {
  if (unpackedLength) *unpackedLength = 0;
  if (!block || length < 0) return nullptr;
  if (PACK_unpacksize(block, static_cast<size_t>(length)) == 0) {
    if (unpackedLength) *unpackedLength = length;
    return block;
  }
  // Kinds with two size fields unpack to the second; related kinds the
  // unpacker does not know give 0 and fail below.
  uint32_t size = PACK_unpackedlength(block, static_cast<size_t>(length));
  // A size of 0 or one beyond int32_t skips the allocation and ends as a failure.
  void* unpacked = size > 0 && size <= 0x7FFFFFFFu ? FILESYS_alloc(tag, static_cast<int32_t>(size), flags) : nullptr;
  // Anything but exactly the announced number of bytes counts as failure.
  bool done = unpacked && PACK_unpack(block, static_cast<size_t>(length), unpacked, size) == size;
  FILESYS_free(block);
  if (!done) {
    FILESYS_free(unpacked);
    return nullptr;
  }
  if (unpackedLength) *unpackedLength = static_cast<int32_t>(size);
  return unpacked;
}

int32_t FILE_size(const char* path) { return sizeCall(path, true); }
int32_t FILE_sizequiet(const char* path) { return sizeCall(path, false); }
void* FILE_load(const char* path, uint32_t flags) { return loadCall(path, nullptr, flags, true); }
void* FILE_loadquiet(const char* path, uint32_t flags) { return loadCall(path, nullptr, flags, false); }
void* FILE_loadlen(const char* path, int32_t* length, uint32_t flags) { return loadCall(path, length, flags, true); }
void* FILE_loadlenquiet(const char* path, int32_t* length, uint32_t flags) {
  return loadCall(path, length, flags, false);
}
int32_t FILE_loadinto(const char* path, void* buffer, int32_t size) { return loadIntoCall(path, buffer, size, true); }
int32_t FILE_loadintoquiet(const char* path, void* buffer, int32_t size) {
  return loadIntoCall(path, buffer, size, false);
}
bool FILE_loadlist(int count, const char* const* paths, void** blocks, uint32_t flags) {
  return loadListCall(count, paths, blocks, flags, true);
}
bool FILE_loadlistquiet(int count, const char* const* paths, void** blocks, uint32_t flags) {
  return loadListCall(count, paths, blocks, flags, false);
}
void* FILE_loadbyheader(const char* path, uint32_t flags) { return loadByHeaderCall(path, flags, true); }
void* FILE_loadbyheaderquiet(const char* path, uint32_t flags) { return loadByHeaderCall(path, flags, false); }
bool FILE_save(const char* path, const void* buffer, int32_t length) { return saveCall(path, buffer, length, true); }
bool FILE_savequiet(const char* path, const void* buffer, int32_t length) {
  return saveCall(path, buffer, length, false);
}
uint32_t FILE_unpacksize(const char* path) { return unpackSizeCall(path, true); }
uint32_t FILE_unpacksizequiet(const char* path) { return unpackSizeCall(path, false); }
void* FILE_loadpack(const char* path, uint32_t flags) { return loadPackCall(path, flags, true); }
void* FILE_loadpackquiet(const char* path, uint32_t flags) { return loadPackCall(path, flags, false); }

int32_t FILE_loadpackat(const char* path, void* buffer, int32_t size) {
  int32_t length = 0;
  void* block = buffer ? loadCall(path, &length, MEM_HIGH, false) : nullptr;
  // length goes in by value as the packed size and is overwritten with the unpacked size, which
  // the copy below uses.
  void* unpacked = block ? FILE_unpackblock(block, length, MEM_HIGH, path, &length) : nullptr;
  if (!unpacked) {
    PRINT_error("FILE_loadpackat - unable to unpack file %s\n", path ? path : "");
    return 0;
  }
  // Cuts the data to the buffer without a message: 5000 unpacked bytes with a size of 4096 copy
  // 4096. A size of 0 or less copies everything, so the buffer must be large enough.
  int32_t copied = size > 0 ? std::min(length, size) : length;
  std::memcpy(buffer, unpacked, static_cast<size_t>(copied));
  FILESYS_free(unpacked);
  return copied;
}

bool FILE_open(const char* path, uint32_t openFlags, int priority, int32_t* handle) {
  int32_t opened = path ? openFile(path, openFlags, priority) : 0;
  // Set to 0 on failure.
  if (handle) *handle = opened;
  return opened != 0;
}

int32_t FILE_read(int32_t handle, int32_t offset, void* buffer, int32_t count, int priority) {
  return FILE_transfer(false, handle, offset, buffer, count, priority);
}

int32_t FILE_write(int32_t handle, int32_t offset, const void* buffer, int32_t count, int priority) {
  return FILE_transfer(true, handle, offset, const_cast<void*>(buffer), count, priority);
}

bool FILE_close(int32_t handle, int priority) {
  int status;
  int32_t closed = runOp([&] { return FILE_queueclose(handle, priority, nullptr); }, &status);
  return status == FILE_STATUS_DONE && closed != 0;
}

int32_t FILE_handlesize(int32_t handle, int priority) { return sizeOf(handle, priority); }

bool FILE_setend(int32_t handle, int32_t length, int priority) {
  int status;
  return runOp([&] { return FILE_queuesetend(handle, length, priority, nullptr); }, &status) != 0;
}

bool FILE_openbig(const char* path, uint32_t allocationFlags, int priority, int32_t* archiveId) {
  int status;
  int32_t id = path ? runOp([&] { return FILE_queueopenbig(path, allocationFlags, priority, nullptr); }, &status) : 0;
  if (archiveId) *archiveId = id;
  // Archive ids are negative (-1, -2, ...), so success is any value other than 0, not a positive
  // one.
  return id != 0;
}

bool FILE_closebig(int32_t archiveId, int priority) {
  int status;
  return runOp([&] { return FILE_queueclosebig(archiveId, priority, nullptr); }, &status) != 0;
}

bool FILE_existsqueued(const char* path, int priority) {
  int status;
  return path && runOp([&] { return FILE_queueexists(path, priority, nullptr); }, &status) != 0;
}

bool FILE_deletequeued(const char* path, int priority) {
  int status;
  return path && runOp([&] { return FILE_queuedelete(path, priority, nullptr); }, &status) != 0;
}

bool FILE_existsdefault(const char* path) { return FILE_existsqueued(path, FILE_CALL_PRIORITY); }

// Acts on the calling thread and does not wait for queued operations, so writes to the temporary
// file must be finished and its handle closed first.
bool FILE_replace(const char* temporaryPath, const char* path) {
  if (!temporaryPath || !path) return false;
  if (host::replaceFile(temporaryPath, path)) return true;
  PRINT_print(PRINT_FILE, "FILE_replace - %s not renamed over %s\n", temporaryPath, path);
  return false;
}

bool FILE_modifiedtime(const char* path, int64_t* seconds) {
  std::string resolved;
  if (!seconds || !host::resolvePath(path, &resolved)) return false;
  std::error_code error;
  // The overload with an error code reports a missing file through error instead of throwing.
  const auto written = std::filesystem::last_write_time(resolved, error);
  if (error) return false;
  // The file clock's epoch need not be that of Unix time, so the value is converted before the
  // seconds are counted.
  const auto system = std::chrono::file_clock::to_sys(written);
  *seconds = std::chrono::duration_cast<std::chrono::seconds>(system.time_since_epoch()).count();
  return true;
}

bool FILE_createdtime(const char* path, int64_t* seconds) {
  std::string resolved;
  if (!seconds || !host::resolvePath(path, &resolved)) return false;
  struct statx status {};
  // statx can succeed on a file system that keeps no creation time; the mask tells whether the
  // field was filled in.
  if (statx(AT_FDCWD, resolved.c_str(), 0, STATX_BTIME, &status) == 0 && (status.stx_mask & STATX_BTIME)) {
    *seconds = status.stx_btime.tv_sec;
    return true;
  }
  // Without a creation time the modification time stands in; for a missing file this call fails as
  // well and returns false.
  return FILE_modifiedtime(path, seconds);
}
