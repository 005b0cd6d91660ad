#pragma once
// The start barrier: every machine reports ready to the host, and the host
// releases everyone at once when all users are ready. Either side may cancel.
// Message types on the barrier stream: 0 ready (to the host), 1 cancel (to the
// host), 2 a client cancelled (to "All"), 3 released (to "All").

#include <cstdint>

#include "net/nil/nil_alloc.h"
#include "net/nil/session.h"

class NILXSyncCallback {
 public:
  // Called once per cycle with the type that ended it (2 cancelled, 3 released).
  virtual void Done(int32_t type) = 0;

 protected:
  ~NILXSyncCallback() = default;
};

class NILXUtilSyncClient : public NILXStreamListener, public NILCounted<NILXUtilSyncClient> {
 public:
  static constexpr const char* kTag = "NILXUtilSyncClient";
  enum Type : int32_t { kReady = 0, kCancel = 1, kCancelled = 2, kReleased = 3 };
  enum State : int32_t { kIdle = 0, kWaiting = 1, kCancelling = 2 };

  NILXUtilSyncClient(NILXStreamTable* table, int32_t channel, int32_t kind);
  virtual ~NILXUtilSyncClient();
  bool Valid() const { return writer != nullptr; }

  // Outside the idle state answers the state; else waits and sends ready to the host.
  int32_t Begin(NILXSyncCallback* callback);
  void Cancel();
  int32_t OnData(NILXStreamReader* reader) override;
  int32_t State() const { return state; }

 protected:
  // Ends the cycle with the message's type.
  void Finish(int32_t type);

  int32_t state = kIdle;
  NILXSyncCallback* callback = nullptr;
  NILXStreamTable* table;
  NILXStreamWriter* writer = nullptr;
};

class NILXUtilSyncServer final : public NILXUtilSyncClient, public NILXSessionListener {
 public:
  static constexpr const char* kTag = "NILXUtilSyncServer";
  static constexpr int32_t kMaxUsers = 32;
  static void* operator new(std::size_t size) noexcept { return NILAlloc(kTag, static_cast<int32_t>(size)); }

  NILXUtilSyncServer(NILXStreamTable* table, int32_t channel, int32_t kind, bool includeHost);
  ~NILXUtilSyncServer() override;

  int32_t OnData(NILXStreamReader* reader) override;
  void UserEvent(int32_t code, NILAddress* address) override;
  virtual void ReleaseAll();
  // 0: the session's user count.
  void SetExpectedCount(int32_t count) { expectedOverride = count; }
  int32_t ReadyCount() const { return readyCount; }
  uint32_t ReadyBits() const { return readyBits; }

 private:
  bool EveryoneReady() const;

  bool includeHost;
  int32_t readyCount = 0;
  uint32_t readyBits = 0;
  int32_t expectedOverride = 0;
};
