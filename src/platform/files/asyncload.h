#pragma once
// The asynchronous loader: whole files read in the background. A caller
// starts a load by name and gets a request; the request looks for the file
// under the loader's first folder (the game folder), then its second (the
// install-source folder), opens it, asks its size, allocates a buffer and
// reads it in pieces, all through queued file operations chained by their
// callbacks. The caller polls the state or waits (which also makes the
// remaining pieces larger), takes the buffer of a done request, and cancels
// the request to give it back.

#include <atomic>
#include <cstdint>
#include <string>

#include "platform/runtime/critical_section.h"

constexpr int ASYNCLOAD_REQUESTS = 22;
constexpr int ASYNCLOAD_PATH = 256;
constexpr int32_t ASYNCLOAD_PIECE = 16384;
constexpr int32_t ASYNCLOAD_WAITPIECE = 0x20000;

enum AsyncLoadState {
  ASYNCLOAD_IDLE = 0,
  ASYNCLOAD_EXISTS = 1,
  ASYNCLOAD_OPENING = 2,
  ASYNCLOAD_SIZING = 3,
  ASYNCLOAD_READING = 4,
  ASYNCLOAD_DONE = 5,
  ASYNCLOAD_FAILED = 6,
};

// Request flags.
constexpr uint32_t ASYNCLOAD_FOUND = 1;        // the last existence check found the file
constexpr uint32_t ASYNCLOAD_CANCELLED = 2;
constexpr uint32_t ASYNCLOAD_CALLEROWNED = 4;  // the buffer is never freed by the request

struct AsyncLoadRequest {
  char path[ASYNCLOAD_PATH];  // the path being tried
  char name[ASYNCLOAD_PATH];  // the name the load was started with
  std::atomic<int> state{ASYNCLOAD_IDLE};
  int finalState = ASYNCLOAD_IDLE;  // taken when a pending close finishes
  std::string firstFolder;
  std::string secondFolder;
  uint8_t* buffer = nullptr;
  int32_t lastRead = 0;
  int32_t fileSize = 0;
  std::atomic<uint32_t> flags{0};
  int32_t bytesRead = 0;
  std::atomic<int32_t> pieceSize{ASYNCLOAD_PIECE};
  int32_t pieceLength = 0;
  int priority = 0;
  int slot = 0;
  uint32_t allocationFlags = 0;
  int32_t rawHandle = 0;
  uint32_t op = 0;
  // Orders a cancel from the caller against the request's last step.
  PlatformCS lock;
};

struct AsyncLoader {
  std::string folders[2];  // game folder, then install-source folder
  uint8_t flag = 0;
  AsyncLoadRequest* requests[ASYNCLOAD_REQUESTS] = {};
};

extern AsyncLoader g_AsyncLoader;

void ASYNCLOAD_setfolders(AsyncLoader* loader, const char* first, const char* second);
// Allocates the 22 requests, idle.
void ASYNCLOAD_init(AsyncLoader* loader);
// Starts name in the first idle request and returns it; null when all are busy.
AsyncLoadRequest* ASYNCLOAD_start(AsyncLoader* loader, const char* name, uint32_t allocationFlags, int priority);
void ASYNCLOAD_request(AsyncLoadRequest* request, const char* name, const std::string& firstFolder,
                       const std::string& secondFolder, int slot, uint32_t allocationFlags, int priority);
// folder + name when direct and the name holds no "|"; otherwise folder, "/"
// unless the folder ends in one, then name. False when it does not fit.
bool ASYNCLOAD_makepath(const char* name, const std::string& folder, char* out, bool direct);
// Returns once the request is idle, done or failed; the remaining pieces are larger.
void ASYNCLOAD_wait(AsyncLoadRequest* request);
// A done or failed request is freed at once (idle); a running one stops at its next step.
void ASYNCLOAD_cancel(AsyncLoadRequest* request);
void ASYNCLOAD_cancelall(AsyncLoader* loader);
void ASYNCLOAD_shutdown(AsyncLoader* loader);
// Cancels every request, waits for the running ones to stop and deletes them.
void ASYNCLOAD_destroy(AsyncLoader* loader);
