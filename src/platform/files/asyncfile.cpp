/*
 * Runs loads and reads in the background as chains of queued file operations, where the callback
 * of one step queues the next. A request comes from a fixed table, goes through open, size, reads
 * and close as its kind needs, and returns to the free list on release or cancel. The list's lock
 * guards the fields that callers and step callbacks share; the rest belong to the running chain.
 * ASYNCFILE_init has to come before the first request, and ASYNCFILE_shutdown waits for the chains
 * to end before it frees the table.
 */
#include "platform/files/asyncfile.h"

#include <algorithm>
#include <new>

#include "platform/files/file.h"
#include "platform/runtime/list.h"
#include "platform/runtime/print.h"
#include "platform/runtime/synctask.h"
#include "platform/runtime/thread.h"

namespace {

// The first two kinds open and close the file themselves, and only WholeFile allocates a block.
// Read works on a handle the caller opened, which stays open.
enum class Kind { WholeFile, IntoBuffer, Read };

constexpr int kPriority = 100;
constexpr int kChainPriority = 99;
// A handle is the slot index in the low 8 bits plus a generation above them: slot 5 under
// generation 0x300 is 0x305. This is why the table holds at most 256 requests.
constexpr uint32_t kIndexMask = 0xFF;
constexpr uint32_t kGenerationStep = 0x100;

// The link must stay the first member, because take casts the popped link straight to the request.
struct AsyncRequest {
  ListLink link;
  uint32_t handle;  // index | generation; the index alone while free
  int32_t bytesDone;
  bool released;  // locked
  bool cancelled;  // locked
  uint8_t* buffer;
  AsyncFileCallback callback;  // locked
  uint32_t op;  // the outstanding operation, 0 for none (locked)
  int32_t rawHandle;
  int32_t offset;
  int32_t remaining;
  uint8_t* position;
  Kind kind;
  uint32_t allocationFlags;
  const char* name;  // the entry point, for messages
};

struct RequestTable {
  AsyncRequest* requests = nullptr;
  int count = 0;
  PlatformList free;  // its lock guards the locked fields
  uint32_t generation = kGenerationStep;
};

RequestTable table;

void lock() { LIST_lock(&table.free); }
void unlock() { LIST_unlock(&table.free); }

// Gives null when the slot has since been freed or reused. The lock is dropped before returning,
// so a caller that depends on the match compares the handle again under the lock, as release and
// cancel do.
AsyncRequest* lookup(uint32_t handle) {
  if (!table.requests || handle < kGenerationStep) return nullptr;
  uint32_t index = handle & kIndexMask;
  if (index >= static_cast<uint32_t>(table.count)) return nullptr;
  AsyncRequest* request = &table.requests[index];
  lock();
  bool live = request->handle == handle;
  unlock();
  return live ? request : nullptr;
}

AsyncRequest* take(const char* name) {
  if (!table.requests) {
    PRINT_error("%s - out of async request blocks\n", name);
    return nullptr;
  }
  AsyncRequest* request = reinterpret_cast<AsyncRequest*>(LIST_popfront(&table.free));
  if (!request) {
    PRINT_error("%s - out of async request blocks\n", name);
    return nullptr;
  }
  lock();
  uint32_t index = request->handle & kIndexMask;
  *request = AsyncRequest{};
  request->handle = index | table.generation;
  table.generation += kGenerationStep;
  // Generation 0 is skipped on wrapping, so a live handle is never below 256 and 0 stays free to
  // mean failure.
  if (table.generation == 0) table.generation = kGenerationStep;
  request->name = name;
  unlock();
  return request;
}

// Back to the free list; a cancelled request's block goes with it. The
// caller holds the lock.
void ASYNCFILE_recycle(AsyncRequest* request) {
  // Only a block the request allocated itself is freed; after an uncancelled release that block
  // belongs to the caller.
  if (request->cancelled && request->kind == Kind::WholeFile && request->buffer) FILESYS_free(request->buffer);
  request->buffer = nullptr;
  // Dropping the generation makes lookup refuse the handles given out earlier for this slot.
  request->handle &= kIndexMask;
  LIST_pushback(&table.free, &request->link);
}

bool isCancelled(AsyncRequest* request) {
  lock();
  bool cancelled = request->cancelled;
  unlock();
  return cancelled;
}

// Ends a chain, on success and failure alike. A cancelled request that is not being released is
// recycled here without a callback; otherwise the releasing thread recycles it.
void ASYNCFILE_finish(AsyncRequest* request) {
  lock();
  // Between steps op keeps the id of the last operation, so ASYNCFILE_isdone does not report 1 in
  // the middle of a chain.
  request->op = 0;
  AsyncFileCallback callback = nullptr;
  uint32_t handle = request->handle;
  if (request->cancelled && !request->released)
    ASYNCFILE_recycle(request);
  else
    callback = request->callback;
  unlock();
  if (callback) callback(handle);
}

// Makes op the request's outstanding operation with step as its callback;
// when it could not be queued, reports it and finishes the request, closing
// its file at once when it holds one.
void chain(AsyncRequest* request, uint32_t op, FileOpCallback step, const char* failure) {
  if (!op) {
    PRINT_error("%s - unable to initiate file %s\n", request->name, failure);
    if (request->kind != Kind::Read && request->rawHandle) FILE_rawclose(request->rawHandle);
    request->rawHandle = 0;
    ASYNCFILE_finish(request);
    return;
  }
  lock();
  // Stored before the callback is installed, since the step may then run on a worker thread and
  // finish the request. Storing it afterwards could overwrite the final 0, and the request would
  // never look done.
  request->op = op;
  unlock();
  FILESYS_callbackop(op, step);
}

void ASYNCFILE_closed(uint32_t id, int, void* user) {
  AsyncRequest* request = static_cast<AsyncRequest*>(user);
  FILESYS_completeop(id);
  request->rawHandle = 0;
  ASYNCFILE_finish(request);
}

void queueClose(AsyncRequest* request) {
  chain(request, FILE_queueclose(request->rawHandle, kChainPriority, request), ASYNCFILE_closed, "close");
}

void ASYNCFILE_readdone(uint32_t id, int status, void* user);
void ASYNCFILE_readpiece(uint32_t id, int status, void* user);

void queuePiece(AsyncRequest* request, FileOpCallback step) {
  // A 20000-byte file is read as 8192, 8192 and 3616 bytes. One of exactly 16384 bytes takes a
  // third piece of 0 bytes, because a full piece does not end the chain.
  int32_t piece = std::min(request->remaining, ASYNCFILE_PIECE);
  chain(request, FILE_queueread(request->rawHandle, request->offset, request->position, piece, kChainPriority, request),
        step, "read");
}

// Adds a finished piece; true when the next piece is to be read.
bool pieceDone(AsyncRequest* request, uint32_t id) {
  int32_t bytes = FILESYS_completeop(id);
  request->bytesDone += bytes;
  request->position += bytes;
  if (bytes < ASYNCFILE_PIECE || isCancelled(request)) return false;
  request->remaining -= bytes;
  request->offset += bytes;
  return true;
}

void ASYNCFILE_readdone(uint32_t id, int, void* user) {
  AsyncRequest* request = static_cast<AsyncRequest*>(user);
  if (pieceDone(request, id))
    queuePiece(request, ASYNCFILE_readdone);
  else
    queueClose(request);
}

void ASYNCFILE_readpiece(uint32_t id, int, void* user) {
  AsyncRequest* request = static_cast<AsyncRequest*>(user);
  if (pieceDone(request, id))
    queuePiece(request, ASYNCFILE_readpiece);
  else
    ASYNCFILE_finish(request);
}

void ASYNCFILE_sizedone(uint32_t id, int, void* user) {
  AsyncRequest* request = static_cast<AsyncRequest*>(user);
  int32_t size = FILESYS_completeop(id);
  // Without a block the file is just closed. Position is then still null and bytesDone 0, so a
  // later release of a failed load stores null and 0.
  void* block = isCancelled(request) ? nullptr : FILESYS_alloc("ASYNCFILEBUF", size, request->allocationFlags);
  if (!block) {
    queueClose(request);
    return;
  }
  request->buffer = static_cast<uint8_t*>(block);
  request->position = request->buffer;
  request->remaining = size;
  request->offset = 0;
  queuePiece(request, ASYNCFILE_readdone);
}

void ASYNCFILE_opened(uint32_t id, int, void* user) {
  AsyncRequest* request = static_cast<AsyncRequest*>(user);
  // The result is the raw handle, 0 when the open failed. It is stored before the cancel is
  // checked, so that a file opened in the meantime still gets closed.
  request->rawHandle = FILESYS_completeop(id);
  if (!request->rawHandle) {
    ASYNCFILE_finish(request);
  } else if (isCancelled(request)) {
    queueClose(request);
  } else if (request->kind == Kind::WholeFile) {
    chain(request, FILE_queuesize(request->rawHandle, kChainPriority, request), ASYNCFILE_sizedone, "size get");
  } else {
    queuePiece(request, ASYNCFILE_readdone);
  }
}

uint32_t startOpen(AsyncRequest* request, const char* path) {
  uint32_t op = FILE_queueopen(path, FILE_READONLY, kPriority, request);
  if (!op) {
    PRINT_error("%s - unable to initiate file open\n", request->name);
    // No handle has been given out yet, so the request is recycled directly and no callback is
    // due.
    lock();
    ASYNCFILE_recycle(request);
    unlock();
    return 0;
  }
  uint32_t handle = request->handle;
  chain(request, op, ASYNCFILE_opened, "open");
  return handle;
}

}  // namespace

void ASYNCFILE_init(int count, uint32_t allocationFlags) {
  if (table.requests) {
    PRINT_error("ASYNCFILE_init - already initialized\n");
    return;
  }
  if (count > ASYNCFILE_MAX_REQUESTS) {
    PRINT_error("ASYNCFILE_init - too many async requests specified (max 256)\n");
    return;
  }
  if (count <= 0) return;
  void* block = FILESYS_alloc("ASYNCFILE", static_cast<int32_t>(sizeof(AsyncRequest)) * count, allocationFlags);
  if (!block) {
    PRINT_error("ASYNCFILE_init - unable to reserve %d requests\n", count);
    return;
  }
  LIST_init(&table.free, nullptr, 0);
  table.requests = static_cast<AsyncRequest*>(block);
  table.count = count;
  for (int i = 0; i < count; ++i) {
    // The block is raw memory, so each request is constructed in place. Its handle is then the
    // bare index, which marks it as free.
    AsyncRequest* request = new (&table.requests[i]) AsyncRequest{};
    request->handle = static_cast<uint32_t>(i);
    LIST_pushback(&table.free, &request->link);
  }
}

uint32_t ASYNCFILE_load(const char* path, uint32_t allocationFlags) {
  AsyncRequest* request = take("ASYNCFILE_load");
  if (!request) return 0;
  request->kind = Kind::WholeFile;
  request->allocationFlags = allocationFlags;
  return startOpen(request, path);
}

uint32_t ASYNCFILE_loadat(const char* path, void* buffer, int32_t size) {
  AsyncRequest* request = take("ASYNCFILE_loadat");
  if (!request) return 0;
  request->kind = Kind::IntoBuffer;
  request->buffer = static_cast<uint8_t*>(buffer);
  request->position = request->buffer;
  // A negative size becomes 0. The size caps the load, so a longer file is cut off at the end of
  // the buffer.
  request->remaining = std::max(size, 0);
  return startOpen(request, path);
}

uint32_t ASYNCFILE_read(int32_t rawHandle, int32_t offset, void* buffer, int32_t count) {
  AsyncRequest* request = take("ASYNCFILE_read");
  if (!request) return 0;
  request->kind = Kind::Read;
  request->rawHandle = rawHandle;
  request->offset = offset;
  request->position = static_cast<uint8_t*>(buffer);
  request->remaining = std::max(count, 0);
  int32_t piece = std::min(request->remaining, ASYNCFILE_PIECE);
  uint32_t op = FILE_queueread(rawHandle, offset, buffer, piece, kPriority, request);
  if (!op) {
    PRINT_error("ASYNCFILE_read - unable to initiate file read\n");
    lock();
    ASYNCFILE_recycle(request);
    unlock();
    return 0;
  }
  uint32_t handle = request->handle;
  chain(request, op, ASYNCFILE_readpiece, "read");
  return handle;
}

void ASYNCFILE_setcallback(uint32_t handle, AsyncFileCallback callback) {
  AsyncRequest* request = lookup(handle);
  if (!request) {
    PRINT_error("ASYNCFILE_setcallback - unknown request handle\n");
    return;
  }
  lock();
  bool installed = request->callback != nullptr;
  bool callNow = false;
  if (!installed) {
    request->callback = callback;
    // With op already 0 the chain has ended without a callback to call, so it is called from here,
    // on the caller's thread. Both sides test under the same lock, so it does not run twice.
    callNow = request->op == 0;
  }
  unlock();
  if (installed) PRINT_error("ASYNCFILE_setcallback - callback already installed\n");
  if (callNow && callback) callback(handle);
}

int ASYNCFILE_isdone(uint32_t handle) {
  AsyncRequest* request = lookup(handle);
  if (!request) return -1;
  lock();
  int done = request->op == 0 ? 1 : 0;
  unlock();
  return done;
}

// A result of 1 means the request ended uncancelled, not that the file was read: a file that could
// not be opened gives 1 with length 0, so callers must check the length.
int ASYNCFILE_release(uint32_t handle, void** data, int32_t* length) {
  *data = nullptr;
  *length = 0;
  AsyncRequest* request = lookup(handle);
  if (!request) return -1;
  lock();
  bool refused = request->cancelled || request->released || request->handle != handle;
  if (request->released && request->handle == handle)
    PRINT_error("ASYNCFILE_release - release called more than once for this request\n");
  request->released = true;
  unlock();
  if (refused) return -1;
  for (;;) {
    lock();
    // Read again on each round, because a step replaces op with the next operation. When the id is
    // no longer known, the thread yields until the step has stored the new one.
    uint32_t op = request->op;
    unlock();
    if (op == 0) break;
    if (FILESYS_waitop(op) == FILE_STATUS_UNKNOWN) SLEEP_ms(0);
  }
  lock();
  int result = -1;
  // Position and bytesDone advance together, so their difference is the start of the data for each
  // kind. A cancel during the wait hands out nothing, and recycling frees the block.
  if (!request->cancelled) {
    *data = request->position - request->bytesDone;
    *length = request->bytesDone;
    result = 1;
  }
  ASYNCFILE_recycle(request);
  unlock();
  return result;
}

int ASYNCFILE_cancel(uint32_t handle) {
  AsyncRequest* request = lookup(handle);
  if (!request) return -1;
  lock();
  // A released request with nothing outstanding is recycled by the releasing thread, so it must
  // not be recycled here too.
  if (request->handle != handle || request->cancelled || (request->released && request->op == 0)) {
    unlock();
    return -1;
  }
  request->cancelled = true;
  uint32_t op = request->op;
  // With no operation outstanding no step will follow to recycle the request, so it is done here.
  if (!op) ASYNCFILE_recycle(request);
  unlock();
  if (op) FILESYS_cancelop(op);
  return 1;
}

void ASYNCFILE_shutdown() {
  if (!table.requests) return;
  for (int i = 0; i < table.count; ++i) {
    lock();
    uint32_t handle = table.requests[i].handle;
    unlock();
    if (handle >= kGenerationStep) ASYNCFILE_cancel(handle);
  }
  bool mainThread = THREAD_iscurrent(nullptr);
  // Step callbacks hold pointers into the table, so it can be freed only once each op is 0.
  for (;;) {
    bool outstanding = false;
    lock();
    for (int i = 0; i < table.count; ++i) outstanding |= table.requests[i].op != 0;
    unlock();
    if (!outstanding) break;
    if (mainThread) SYNCTASK_run(0);
    SLEEP_ms(0);
  }
  FILESYS_free(table.requests);
  table.requests = nullptr;
  table.count = 0;
  LIST_destroy(&table.free);
}
