#pragma once
// What the streams need of a session: its users, its local and host
// addresses, its peers (one per remote machine, each carrying the streams over
// its connection) and the table of open channels. The comm object builds the
// session; the operations here open and close streams on it and list its users.

#include <cstdint>

#include "net/nil/address.h"
#include "net/nil/nil_alloc.h"
#include "net/nil/stream.h"

// How a stream's receivers are made and who may send on it.
class NILXStreamCreator {
 public:
  struct Receiver {
    NILXStreamBuffer* buffer;
    int32_t bufferCount;
    NILXStreamListener* owner;
  };
  virtual ~NILXStreamCreator() = default;
  // True, with the receiver description, when messages from address are received here.
  virtual bool CreateReceiver(NILAddress* address, Receiver* receiver) = 0;
  virtual bool AcceptsSender(NILAddress* address) = 0;
  virtual bool DeleteWithStream() = 0;
};

// Told when users join (0) and leave (1).
class NILXSessionListener {
 public:
  virtual void UserEvent(int32_t code, NILAddress* address) = 0;

 protected:
  ~NILXSessionListener() = default;
};

// One remote machine, or the session's observer (the machine itself).
class NILXPeer {
 public:
  static constexpr int kMaxReaders = 32;

  virtual ~NILXPeer() = default;
  // A stream opened locally: answers the stream the peer's readers go on, or null.
  virtual NILXStream* StreamOpened(NILXStream* stream, NILXStreamCreator* creator, NILAddress* address) = 0;
  virtual void StreamClosed(NILXStream* stream, NILXStreamCreator* creator) = 0;
  // The part that reads the peer's readers (sends the messages to the machine).
  virtual NILXStreamListener* Receiver() = 0;
  virtual NILAddress* Address() = 0;

  // Adds a reader to the peer's list; false when the list is full.
  bool KeepReader(NILXStreamReader* reader);
  // Removes every reader of the peer on stream from the list and from the stream.
  void DetachReaders(NILXStream* stream);
  int32_t ReaderCount() const { return readerCount; }

 private:
  NILXStreamReader* readers[kMaxReaders] = {};
  int32_t readerCount = 0;
};

struct NILUserEntry {
  static constexpr int32_t kPresent = 5;
  int32_t state = 0;
  NILAddress address;
  uint32_t latency = 0;
};

struct NILXStreamTable {
  struct Channel {
    NILXStream* stream;
    NILXStreamCreator* creator;
  };
  class NILSession* session = nullptr;
  int32_t peerCount = 0;
  NILXPeer** peers = nullptr;
  NILXPeer* observer = nullptr;
  int32_t channelCount = 0;
  Channel* channels = nullptr;
};

class NILSession {
 public:
  static constexpr int kMaxListeners = 16;

  int32_t userCount = 0;
  int32_t userEntryCount = 0;
  NILUserEntry* users = nullptr;
  NILAddress* localAddress = nullptr;
  NILAddress* hostAddress = nullptr;
  NILXStreamTable* streams = nullptr;

  // The users present, at most maximum, in entry order; their number.
  int32_t GetUsers(NILAddress** addresses, int32_t maximum);
  // The user's latency; 0 for an id outside the entries.
  uint32_t GetLatency(const NILAddress* address);
  // Adds the listener and tells it every present user (code 0). False when the list is full.
  bool AddListener(NILXSessionListener* listener);
  void RemoveListener(NILXSessionListener* listener);
  // Tells every listener; listeners may remove themselves or others meanwhile.
  void TellListeners(int32_t code, NILAddress* address);
  bool IsLocalHost() const;

 private:
  NILXSessionListener* listeners[kMaxListeners] = {};
  int32_t listenerCount = 0;
  int32_t cursor = -1;
};

// Opens the channel: a stream of queueSize messages kept by buffer, its
// writer from the local address, and readers for the peers that carry it.
// Null (assertion) for a channel out of range or already open.
NILXStreamWriter* OpenStream(NILXStreamTable* table, int32_t channel, int32_t kind, NILXStreamBuffer* buffer,
                             int32_t queueSize, NILXStreamCreator* creator);
// Closes the writer's stream: the peers' readers are detached, the stream
// deleted, the creator too when it says so.
void CloseStream(NILXStreamTable* table, NILXStream* stream);

// The creator of buffered streams: receivers get a fixed-size buffer of
// bufferCount messages of messageSize bytes (pass-through when 0) and owner.
class NILXUtilBufferedStreamCreator final : public NILXStreamCreator,
                                            public NILCounted<NILXUtilBufferedStreamCreator> {
 public:
  static constexpr const char* kTag = "NILXUtilBufferedStreamCreator";
  using NILCounted<NILXUtilBufferedStreamCreator>::operator new;
  using NILCounted<NILXUtilBufferedStreamCreator>::operator delete;

  NILXUtilBufferedStreamCreator(NILSession* session, int32_t bufferCount, int32_t messageSize,
                                NILXStreamListener* owner)
      : session(session), bufferCount(bufferCount), messageSize(messageSize), owner(owner) {}
  bool CreateReceiver(NILAddress* address, Receiver* receiver) override;
  bool AcceptsSender(NILAddress* address) override;
  bool DeleteWithStream() override { return true; }

 private:
  NILSession* session;
  int32_t bufferCount;
  int32_t messageSize;
  NILXStreamListener* owner;
};

// Opens a stream whose messages are at most messageSize bytes (0: any size,
// passed through), read by owner on the receiving side.
NILXStreamWriter* BufferedStream(NILXStreamTable* table, int32_t channel, int32_t kind, int32_t messageSize,
                                 NILXStreamListener* owner, int32_t queueSize, int32_t receiveBufferCount);
