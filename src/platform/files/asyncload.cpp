/*
 * Loads whole files in the background through a fixed set of reusable requests. Each step is the
 * callback of a queued file operation and queues the next one, moving the state from the existence
 * check to done. ASYNCLOAD_finish is the common end for failures and cancels: it frees the buffer,
 * closes the file and sets the last state. The request's lock orders the steps against a cancel,
 * while the atomic state can be polled without it. A done or failed load keeps its slot until it
 * is cancelled.
 */
#include "platform/files/asyncload.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <new>

#include "platform/files/file.h"
#include "platform/memory/heap.h"
#include "platform/runtime/lock_hold.h"
#include "platform/memory/memory.h"
#include "platform/runtime/print.h"
#include "platform/runtime/synctask.h"
#include "platform/runtime/thread.h"

AsyncLoader g_AsyncLoader;

namespace {

bool stopped(int state) {
  return state == ASYNCLOAD_IDLE || state == ASYNCLOAD_DONE || state == ASYNCLOAD_FAILED;
}

bool cancelled(const AsyncLoadRequest* request) { return request->flags & ASYNCLOAD_CANCELLED; }

// Leaves the state, the buffer and the cancelled flag alone, but undoes the larger piece size set
// by ASYNCLOAD_wait.
void clearCounters(AsyncLoadRequest* request) {
  request->rawHandle = 0;
  request->op = 0;
  request->bytesRead = 0;
  request->lastRead = 0;
  request->pieceLength = 0;
  request->flags &= ~ASYNCLOAD_FOUND;
  request->pieceSize = ASYNCLOAD_PIECE;
}

void ASYNCLOAD_resetclosed(uint32_t id, int, void* user) {
  AsyncLoadRequest* request = static_cast<AsyncLoadRequest*>(user);
  CSHold held(&request->lock);
  FILESYS_completeop(id);
  clearCounters(request);
  // Stored last, so a thread that sees the final state with an acquire load also sees the cleared
  // fields.
  request->state.store(request->finalState, std::memory_order_release);
}

// Frees the buffer and closes the file; the final state is taken once the
// file is closed.
void ASYNCLOAD_finish(AsyncLoadRequest* request, int finalState) {
  // The steps call this with the lock already held, so the lock has to let the same thread take it
  // again.
  CSHold held(&request->lock);
  if (request->buffer && !(request->flags & ASYNCLOAD_CALLEROWNED)) MEM_free(request->buffer);
  request->buffer = nullptr;
  request->fileSize = 0;
  if (request->rawHandle) {
    request->pieceSize = ASYNCLOAD_WAITPIECE;
    // Until the close completes the old state stays visible, so ASYNCLOAD_wait keeps waiting and
    // the slot is not reused too soon.
    request->finalState = finalState;
    uint32_t op = FILE_queueclose(request->rawHandle, request->priority, request);
    if (op) {
      request->op = op;
      FILESYS_callbackop(op, ASYNCLOAD_resetclosed);
      return;
    }
    // The file system is stopping: nothing else uses the handle any more.
    FILE_rawclose(request->rawHandle);
  }
  clearCounters(request);
  request->state.store(finalState, std::memory_order_release);
}

// Queues the next step; a step that cannot be queued fails the request.
void chain(AsyncLoadRequest* request, uint32_t op, FileOpCallback step, int state) {
  if (!op) {
    ASYNCLOAD_finish(request, ASYNCLOAD_FAILED);
    return;
  }
  // Op and state are set before the callback is installed, so a step that runs at once cannot have
  // its own later values overwritten.
  request->op = op;
  request->state.store(state, std::memory_order_release);
  FILESYS_callbackop(op, step);
}

// Completes the step's operation; true when the request goes on.
bool stepGoesOn(AsyncLoadRequest* request, uint32_t id, int status, int32_t* result) {
  *result = FILESYS_completeop(id);
  request->op = 0;
  // A cancel may show in the flag or in the operation's status. Either way the request ends idle,
  // not failed, and the calling step must return.
  if (!cancelled(request) && status != FILE_STATUS_CANCELLED) return true;
  ASYNCLOAD_finish(request, ASYNCLOAD_IDLE);
  return false;
}

void ASYNCLOAD_opened(uint32_t id, int status, void* user);
void ASYNCLOAD_sizedone(uint32_t id, int status, void* user);
void ASYNCLOAD_readdone(uint32_t id, int status, void* user);
void ASYNCLOAD_closed(uint32_t id, int status, void* user);

void queueOpen(AsyncLoadRequest* request) {
  request->flags |= ASYNCLOAD_FOUND;
  chain(request, FILE_queueopen(request->path, FILE_READONLY, request->priority, request), ASYNCLOAD_opened,
        ASYNCLOAD_OPENING);
}

void ASYNCLOAD_existsagain(uint32_t id, int status, void* user) {
  AsyncLoadRequest* request = static_cast<AsyncLoadRequest*>(user);
  CSHold held(&request->lock);
  int32_t found;
  if (!stepGoesOn(request, id, status, &found)) return;
  if (status == FILE_STATUS_DONE && found)
    queueOpen(request);
  else
    ASYNCLOAD_finish(request, ASYNCLOAD_FAILED);
}

// A check that itself fails ends the load; only one that worked and found nothing moves on to the
// second folder. The path is then rewritten, and the state stays ASYNCLOAD_EXISTS.
void ASYNCLOAD_existsdone(uint32_t id, int status, void* user) {
  AsyncLoadRequest* request = static_cast<AsyncLoadRequest*>(user);
  CSHold held(&request->lock);
  int32_t found;
  if (!stepGoesOn(request, id, status, &found)) return;
  if (status != FILE_STATUS_DONE) {
    ASYNCLOAD_finish(request, ASYNCLOAD_FAILED);
  } else if (found) {
    queueOpen(request);
  } else if (!ASYNCLOAD_makepath(request->name, request->secondFolder, request->path, true)) {
    ASYNCLOAD_finish(request, ASYNCLOAD_FAILED);
  } else {
    chain(request, FILE_queueexists(request->path, request->priority, request), ASYNCLOAD_existsagain,
          ASYNCLOAD_EXISTS);
  }
}

void ASYNCLOAD_opened(uint32_t id, int status, void* user) {
  AsyncLoadRequest* request = static_cast<AsyncLoadRequest*>(user);
  CSHold held(&request->lock);
  int32_t handle = FILESYS_completeop(id);
  request->op = 0;
  // The handle has to be stored before ASYNCLOAD_finish runs, or a cancel at this point would
  // leave the file open. This is why stepGoesOn is not used here.
  request->rawHandle = handle;
  if (cancelled(request) || status == FILE_STATUS_CANCELLED)
    ASYNCLOAD_finish(request, ASYNCLOAD_IDLE);
  else if (!handle)
    ASYNCLOAD_finish(request, ASYNCLOAD_FAILED);
  else
    chain(request, FILE_queuesize(handle, request->priority, request), ASYNCLOAD_sizedone, ASYNCLOAD_SIZING);
}

void queueRead(AsyncLoadRequest* request) {
  // The piece size is read afresh each time, so a wait speeds up a running load: of 100000 bytes,
  // 16384 may be read first and, once ASYNCLOAD_wait has set 131072, the other 83616 in one piece.
  request->pieceLength = std::min(request->pieceSize.load(), request->fileSize - request->bytesRead);
  chain(request,
        FILE_queueread(request->rawHandle, request->bytesRead, request->buffer + request->bytesRead,
                       request->pieceLength, request->priority, request),
        ASYNCLOAD_readdone, ASYNCLOAD_READING);
}

void ASYNCLOAD_sizedone(uint32_t id, int status, void* user) {
  AsyncLoadRequest* request = static_cast<AsyncLoadRequest*>(user);
  CSHold held(&request->lock);
  int32_t size;
  if (!stepGoesOn(request, id, status, &size)) return;
  // ASYNCLOAD_allocbuffer: the whole file in one block of the request's heap.
  void* buffer = size > 0 ? MEM_alloc(request->name, size, request->allocationFlags) : nullptr;
  // An empty file gets no buffer and so counts as a failed load.
  if (!buffer) {
    ASYNCLOAD_finish(request, ASYNCLOAD_FAILED);
    return;
  }
  request->buffer = static_cast<uint8_t*>(buffer);
  request->fileSize = size;
  request->bytesRead = 0;
  queueRead(request);
}

void ASYNCLOAD_readdone(uint32_t id, int status, void* user) {
  AsyncLoadRequest* request = static_cast<AsyncLoadRequest*>(user);
  CSHold held(&request->lock);
  int32_t bytes;
  if (!stepGoesOn(request, id, status, &bytes)) return;
  request->lastRead = bytes;
  // A file that ends early or cannot be read has failed to load.
  if (status != FILE_STATUS_DONE || bytes <= 0) {
    ASYNCLOAD_finish(request, ASYNCLOAD_FAILED);
    return;
  }
  request->bytesRead += bytes;
  // Getting fewer bytes than asked is no error, as the next read starts at bytesRead.
  if (request->bytesRead < request->fileSize) {
    queueRead(request);
    return;
  }
  // The state stays at reading until the close is complete, so a done request no longer holds a
  // file handle.
  chain(request, FILE_queueclose(request->rawHandle, request->priority, request), ASYNCLOAD_closed,
        ASYNCLOAD_READING);
}

void ASYNCLOAD_closed(uint32_t id, int, void* user) {
  AsyncLoadRequest* request = static_cast<AsyncLoadRequest*>(user);
  CSHold held(&request->lock);
  FILESYS_completeop(id);
  request->op = 0;
  // Cleared before ASYNCLOAD_finish may run, which would otherwise close the file a second time.
  request->rawHandle = 0;
  request->pieceSize = ASYNCLOAD_PIECE;
  if (cancelled(request))
    ASYNCLOAD_finish(request, ASYNCLOAD_IDLE);
  else
    request->state.store(ASYNCLOAD_DONE, std::memory_order_release);
}

}  // namespace

// Each request copies the folders when it starts, so a change affects only later loads. Both need
// a separator at the end, because plain names are appended directly.
void ASYNCLOAD_setfolders(AsyncLoader* loader, const char* first, const char* second) {
  loader->folders[0] = first ? first : "";
  loader->folders[1] = second ? second : "";
}

void ASYNCLOAD_init(AsyncLoader* loader) {
  for (int slot = 0; slot < ASYNCLOAD_REQUESTS; ++slot) {
    // Calling this again fills only the empty slots. A slot whose allocation failed stays null,
    // and the loops over the requests skip it.
    if (loader->requests[slot]) continue;
    void* block = NSMEM_alloc("ASYNCLOAD_request", static_cast<int32_t>(sizeof(AsyncLoadRequest)), 0);
    if (!block) {
      PRINT_error("ASYNCLOAD_init - unable to allocate request %d\n", slot);
      continue;
    }
    AsyncLoadRequest* request = new (block) AsyncLoadRequest;
    CS_init(&request->lock);
    request->slot = slot;
    loader->requests[slot] = request;
  }
}

// The request returned may already have failed, for example over a name that is too long, so a
// non-null result does not mean that a load is running.
AsyncLoadRequest* ASYNCLOAD_start(AsyncLoader* loader, const char* name, uint32_t allocationFlags, int priority) {
  for (int slot = 0; slot < ASYNCLOAD_REQUESTS; ++slot) {
    AsyncLoadRequest* request = loader->requests[slot];
    if (!request || request->state.load(std::memory_order_acquire) != ASYNCLOAD_IDLE) continue;
    ASYNCLOAD_request(request, name, loader->folders[0], loader->folders[1], slot, allocationFlags, priority);
    return request;
  }
  return nullptr;
}

// The request must be idle, because its old buffer pointer is dropped without being freed.
void ASYNCLOAD_request(AsyncLoadRequest* request, const char* name, const std::string& firstFolder,
                       const std::string& secondFolder, int slot, uint32_t allocationFlags, int priority) {
  CSHold held(&request->lock);
  request->firstFolder = firstFolder;
  request->secondFolder = secondFolder;
  request->slot = slot;
  request->allocationFlags = allocationFlags;
  request->priority = priority;
  // Cancelling an idle request leaves the flag set, which would stop the new load at its first
  // step.
  request->flags &= ~(ASYNCLOAD_CANCELLED | ASYNCLOAD_CALLEROWNED);
  request->buffer = nullptr;
  request->fileSize = 0;
  clearCounters(request);
  bool named = name && std::strlen(name) < ASYNCLOAD_PATH;
  std::snprintf(request->name, sizeof(request->name), "%s", named ? name : "");
  if (!named || !ASYNCLOAD_makepath(request->name, firstFolder, request->path, true)) {
    PRINT_error("ASYNCLOAD_request - name too long or missing\n");
    request->state.store(ASYNCLOAD_FAILED, std::memory_order_release);
    return;
  }
  uint32_t op = FILE_queueexists(request->path, priority, request);
  if (!op) request->flags |= ASYNCLOAD_CANCELLED;
  chain(request, op, ASYNCLOAD_existsdone, ASYNCLOAD_EXISTS);
}

bool ASYNCLOAD_makepath(const char* name, const std::string& folder, char* out, bool direct) {
  std::string path = folder;
  bool separated = folder.empty() || folder.back() == '/' || folder.back() == '\\';
  // Folder "a" and name "b" give "ab" when direct and "a/b" when not; a "|" in the name also
  // brings in the separator.
  if (!(direct && !std::strchr(name, '|')) && !separated) path += '/';
  path += name;
  // The limit leaves room for the terminator, so 255 characters fit. On failure out is untouched.
  if (path.size() >= ASYNCLOAD_PATH) return false;
  std::memcpy(out, path.c_str(), path.size() + 1);
  return true;
}

void ASYNCLOAD_wait(AsyncLoadRequest* request) {
  request->pieceSize = ASYNCLOAD_WAITPIECE;
  while (!stopped(request->state.load(std::memory_order_acquire))) {
    SYNCTASK_run(0);
    SLEEP_ms(0);
  }
}

void ASYNCLOAD_cancel(AsyncLoadRequest* request) {
  CSHold held(&request->lock);
  request->flags |= ASYNCLOAD_CANCELLED;
  int state = request->state.load(std::memory_order_acquire);
  // A finished request is cleared here together with its buffer, so the caller must be done with
  // the data. A running one is left to its next callback, which still uses the request.
  if (state == ASYNCLOAD_DONE || state == ASYNCLOAD_FAILED) ASYNCLOAD_finish(request, ASYNCLOAD_IDLE);
}

void ASYNCLOAD_cancelall(AsyncLoader* loader) {
  for (AsyncLoadRequest* request : loader->requests)
    if (request && request->state.load(std::memory_order_acquire) != ASYNCLOAD_IDLE) ASYNCLOAD_cancel(request);
}

// Does not wait, so loads that were running may still be stopping on return; ASYNCLOAD_destroy is
// the call that waits.
void ASYNCLOAD_shutdown(AsyncLoader* loader) {
  ASYNCLOAD_cancelall(loader);
  ASYNCLOAD_cancelall(loader);
}

void ASYNCLOAD_destroy(AsyncLoader* loader) {
  for (AsyncLoadRequest*& request : loader->requests) {
    if (!request) continue;
    ASYNCLOAD_cancel(request);
    // A running request still owns queued operations whose callbacks use it.
    ASYNCLOAD_wait(request);
    // A request that was already closing its file after a failure ends as failed, and this second
    // cancel brings it back to idle before it is deleted.
    ASYNCLOAD_cancel(request);
    CS_delete(&request->lock);
    request->~AsyncLoadRequest();
    MEM_free(request);
    request = nullptr;
  }
}
