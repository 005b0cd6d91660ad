#pragma once
// The chat: zero-terminated texts sent on a stream to an address, and a ring
// of the last texts received (a text longer than the maximum length runs on
// over the following entries). Entry 0 is the oldest kept. The ring is for
// display and forgets its oldest entries; a reader that must see every text
// installs an observer, told of each entry as it is written.

#include <cstdint>

#include "net/nil/nil_alloc.h"
#include "net/nil/session.h"

class NILXUtilChat final : public NILXStreamListener, public NILCounted<NILXUtilChat> {
 public:
  static constexpr const char* kTag = "NILXUtilChat";
  // The type a peer may not send on the chat stream.
  static constexpr int32_t kRefusedType = -4;

  struct Entry {
    char* text;  // maximum length + 1 bytes, always terminated
    int32_t sender;
    int32_t type;
  };

  // Told of every entry as it is written, in arrival order, under the
  // network lock; the entry is valid only during the call.
  class Observer {
   public:
    virtual void OnEntry(const Entry& entry) = 0;

   protected:
    ~Observer() = default;
  };

  // With capacity 0 or less the chat only sends. Check Valid().
  NILXUtilChat(NILXStreamTable* table, int32_t channel, int32_t kind, int32_t maximumLength, int32_t capacity);
  ~NILXUtilChat();
  bool Valid() const { return writer && (capacity <= 0 || ring); }

  // The text and its terminator, whole; true when the stream took it.
  bool SendText(NILAddress* destination, int32_t type, const char* text);
  int32_t OnData(NILXStreamReader* reader) override;
  // Entry i, 0 the oldest; null (assertion) outside the entries kept.
  const Entry* GetMessage(int32_t i) const;
  int32_t MessageCount() const { return count; }
  // Entries written since creation, the overwritten ones included.
  int32_t WrittenCount() const { return written; }
  // Null removes it. The chat does not own it.
  void SetObserver(Observer* next) { observer = next; }

 private:
  NILXStreamTable* table;
  NILXStreamWriter* writer = nullptr;
  int32_t count = 0;
  int32_t maximumLength;
  int32_t capacity;
  Entry* ring = nullptr;
  int32_t nextIndex = 0;
  int32_t written = 0;
  Observer* observer = nullptr;
};
