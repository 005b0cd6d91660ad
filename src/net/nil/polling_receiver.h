#pragma once
// The polling receiver: a stream listener whose handler may not be able to
// take a message yet. The message then stays in the stream, the receiver
// joins the pending list, and a periodic task offers the message again until
// the handler takes it. The pending list lives from the layer's start-up to
// its shutdown.

#include <cstdint>

#include "net/nil/stream.h"

class NILXPollingHandler {
 public:
  // 0 when it took the reader's current message, non-zero when it cannot yet.
  virtual int32_t Handle(NILXStreamReader* reader) = 0;

 protected:
  ~NILXPollingHandler() = default;
};

class NILXUtilPollingReceiver final : public NILXStreamListener {
 public:
  explicit NILXUtilPollingReceiver(NILXPollingHandler* handler) : handler(handler) {}
  // Leaves the pending list.
  ~NILXUtilPollingReceiver();
  int32_t OnData(NILXStreamReader* reader) override;
  bool Pending() const;

  NILXUtilPollingReceiver* next = nullptr;
  NILXUtilPollingReceiver* previous = nullptr;
  NILXPollingHandler* handler;
  NILXStreamReader* reader = nullptr;
};

// The pending list and its periodic task (every timer tick).
void NILXUtilPollingCreate();
void NILXUtilPollingDestroy();
// One pass over the pending list (the periodic task's work).
void NILXUtilPollingPass();
int32_t NILXUtilPollingCount();
// A reader that goes away is no longer waited on.
void NILXUtilPollingForget(NILXStreamReader* reader);
