#pragma once
// Asynchronous file requests: a whole-file load, a load into the caller's
// buffer, or a read of part of an open file, run as a chain of queued file
// operations, one 8192-byte piece at a time, without blocking the caller.
// The caller polls the request or has a callback called (on a device worker
// thread), then releases it; after releasing a whole-file load it owns the
// block that holds the data.

#include <cstdint>

constexpr int ASYNCFILE_MAX_REQUESTS = 256;
constexpr int32_t ASYNCFILE_PIECE = 8192;

using AsyncFileCallback = void (*)(uint32_t request);

// Makes count requests, their blocks allocated with the flags; at most 256.
void ASYNCFILE_init(int count, uint32_t allocationFlags);
// Each returns the request's handle (256 or more), or 0 when none could be started.
uint32_t ASYNCFILE_load(const char* path, uint32_t allocationFlags);
uint32_t ASYNCFILE_loadat(const char* path, void* buffer, int32_t size);
uint32_t ASYNCFILE_read(int32_t rawHandle, int32_t offset, void* buffer, int32_t count);
// Installs the request's callback, called at once when nothing is outstanding.
void ASYNCFILE_setcallback(uint32_t request, AsyncFileCallback callback);
// 1 when no operation is outstanding, 0 while one is, -1 for an unknown request.
int ASYNCFILE_isdone(uint32_t request);
// Waits for the request, stores the data and its length and frees the
// request: 1; -1 (null and 0 stored) for an unknown or cancelled request.
int ASYNCFILE_release(uint32_t request, void** data, int32_t* length);
// 1 when the request was cancelled; -1 for an unknown, already cancelled, or
// released and finished request.
int ASYNCFILE_cancel(uint32_t request);
// Cancels every request, waits until none is outstanding and frees the table.
void ASYNCFILE_shutdown();
