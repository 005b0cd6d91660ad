#pragma once
// A stream: one writer's messages queued for any number of readers. The
// nodes form a ring with one node always empty (head: where the next message
// goes; tail: the oldest message not yet passed by every reader). Each
// message names its sender and destination; a reader sees only messages whose
// destination matches its own address and passes over the others. A node is
// released by the last reader to pass it, always from the tail.

#include <cstdint>

#include "net/nil/address.h"
#include "net/nil/nil_alloc.h"
#include "net/nil/stream_buffer.h"

class NILXStream;
class NILXStreamReader;

// Results of Send besides the buffer's (see NILStoreResult).
enum NILSendResult : int32_t {
  kSendQueueFull = 3,
  kSendNoReaders = 6,
  kSendClosed = 7,
};

// The object a reader tells about each message: 0 when it has consumed it.
class NILXStreamListener {
 public:
  virtual int32_t OnData(NILXStreamReader* reader) = 0;

 protected:
  ~NILXStreamListener() = default;
};

// A message that could not be queued, kept by its sender for a retry.
struct NILXPendingMessage {
  NILAddress* sender;
  NILAddress* destination;
  int32_t type;
  const void* data;
  int32_t length;
};

// A sender that may be blocked: resent when the tail moves, then notified.
class NILXBlockedOwner {
 public:
  virtual void Notify() = 0;
  NILXPendingMessage* pending = nullptr;

 protected:
  ~NILXBlockedOwner() = default;
};

class NILXStreamWriter : public NILCounted<NILXStreamWriter> {
 public:
  static constexpr const char* kTag = "NILXStreamWriter";
  NILXStreamWriter(NILXStream* owner, NILAddress* from) : stream(owner), sender(from) {}
  // A whole message from the writer's address.
  int32_t Send(NILAddress* destination, int32_t type, const void* data, int32_t length,
               NILXBlockedOwner* blockedOwner = nullptr);

  NILXStream* stream;
  NILAddress* sender;
};

class NILXStream : public NILCounted<NILXStream> {
 public:
  static constexpr const char* kTag = "NILXStream";
  static constexpr int32_t kClosedChannel = -99;

  struct Node {
    int32_t channel;
    NILAddress* sender;
    NILAddress* destination;
    int32_t type;
    void* stored;
    int32_t total;
    int32_t consumed;
  };

  // Check Valid(): nodes and reader array may not have been allocated. A
  // queue size below 1 is refused (assertion).
  NILXStream(int32_t channel, int32_t kind, NILXStreamBuffer* buffer, int32_t queueSize, int32_t maxReaders);
  virtual ~NILXStream();
  bool Valid() const { return nodes && readers; }

  // 7 closed, 6 no readers, 3 queue full, else the buffer's answer (5 as 0).
  int32_t Send(NILAddress* sender, NILAddress* destination, int32_t type, const void* data, int32_t length,
               int32_t total, NILXBlockedOwner* blockedOwner);
  virtual int32_t ResendBlocked(NILXBlockedOwner* owner);
  // A reader that sees the messages sent from now on; null (assertion) when
  // the stream is closed or has its maximum of readers.
  NILXStreamReader* CreateReader(NILAddress* address, NILXStreamListener* listener = nullptr);
  // Passes the reader over what it has left and deletes it. A closed stream
  // with no reader and no writer left deletes itself (answer true).
  bool RemoveReader(NILXStreamReader* reader);
  // The one writer; a second is refused (null).
  NILXStreamWriter* CreateWriter(NILAddress* sender);
  // Counts index as passed by one more reader; answers the next index.
  int32_t Advance(int32_t index);
  // Marks the stream closed: sends answer 7 from now on.
  void Close() { channel = kClosedChannel; }

  bool Closed() const { return channel == kClosedChannel; }
  int32_t Channel() const { return channel; }
  int32_t Kind() const { return kind; }
  int32_t Head() const { return head; }
  int32_t Tail() const { return tail; }
  int32_t NodeCount() const { return nodeCount; }
  int32_t ReaderCount() const { return readerCount; }
  NILXStreamReader* Reader(int32_t i) const { return readers[i]; }
  NILXStreamWriter* Writer() const { return writer; }
  NILXBlockedOwner* Blocked() const { return blocked; }
  // Messages queued and not yet released.
  int32_t Queued() const { return (head - tail + nodeCount) % nodeCount; }
  const Node& NodeAt(int32_t index) const { return nodes[index]; }
  NILXStreamBuffer* Buffer() const { return buffer; }

 private:
  friend class NILXStreamReader;
  // These run with the NIL lock held.
  int32_t AdvanceHeld(int32_t index);
  void WakeReaders();
  void ReleaseFromTail();

  int32_t channel;
  int32_t kind;
  Node* nodes = nullptr;
  int32_t nodeCount;
  int32_t head = 0;
  int32_t tail = 0;
  NILXStreamBuffer* buffer;
  NILXStreamReader** readers = nullptr;
  int32_t readerCount = 0;
  int32_t maxReaders;
  NILXStreamWriter* writer = nullptr;
  NILXBlockedOwner* blocked = nullptr;
};

class NILXStreamReader : public NILCounted<NILXStreamReader> {
 public:
  static constexpr const char* kTag = "NILXStreamReader";
  NILXStreamReader(NILXStream* owner, NILAddress* filter, NILXStreamListener* notify, int32_t index)
      : stream(owner), listener(notify), address(filter), readIndex(index) {}
  // A polling receiver waiting on the reader forgets it.
  virtual ~NILXStreamReader();

  // Copies up to size bytes of the current message from the read offset into
  // destination; true while bytes of it remain unread. Once the message is
  // read whole the reader moves to the next one and answers false; with no
  // message it gives length 0 and false.
  bool Read(void* destination, int32_t size, int32_t* length);
  // Leaves the current message for the next one addressed to this reader.
  virtual void Next();

  bool HasMessage() const { return current != nullptr; }
  // The current message's fields; only with HasMessage().
  const NILXStream::Node& Current() const { return *current; }
  int32_t Offset() const { return offset; }
  int32_t ReadIndex() const { return readIndex; }
  NILXStream* Stream() const { return stream; }
  NILAddress* Address() const { return address; }
  NILXStreamListener* Listener() const { return listener; }

 private:
  friend class NILXStream;
  // These run with the NIL lock held.
  // Finds the next message for this reader and tells the listener.
  void Wake();
  void NextHeld();
  // Moves to the first message from the read index on that is for this reader.
  void Seek();

  const NILXStream::Node* current = nullptr;
  int32_t offset = 0;
  NILXStream* stream;
  NILXStreamListener* listener;
  NILAddress* address;
  int32_t readIndex;
  bool busy = false;
};

// Packs the text and its terminator at buffer + *length and adds its size;
// refused (assertion, false) when the result would not stay below capacity.
bool AppendString(char* buffer, int32_t* length, int32_t capacity, const char* text);
// The text at the cursor; the cursor moves past its terminator. Null when no
// terminator lies before end.
const char* NextString(const char** cursor, const char* end);
