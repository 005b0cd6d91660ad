#pragma once
// A session of two machines over one connection: the host is user 0, the
// joined machine user 1. Every stream opened on the session gets a reader for
// the other machine, whose messages go over the connection in pieces; pieces
// arriving from it are gathered and handed to the local receivers of their
// stream. The host's own messages to itself come back through the observer.
//
// Transfer header at the start of each data record (9 bytes): stream id,
// sender id, receiver id (255: everyone), message type (signed), total length
// (32-bit little-endian), piece length; then the piece. Stream 0 is the
// session's own: type 0 carries the sender's user name.

#include <cstdint>

#include "net/nil/idle.h"
#include "net/nil/net_config.h"
#include "net/nil/nil_alloc.h"
#include "net/nil/session.h"

class NILConnectionSession final : public NILConnectionOwner, public NILCounted<NILConnectionSession> {
 public:
  static constexpr const char* kTag = "NILConnectionSession";
  static constexpr int32_t kChannels = 16;
  static constexpr int32_t kHeaderBytes = 9;
  static constexpr int32_t kRecordBytes = 219;
  static constexpr int32_t kPieceBytes = kRecordBytes - kHeaderBytes;
  // The longest message gathered from pieces.
  static constexpr int32_t kLargestMessage = 65536;

  // asHost: this machine is user 0. The session becomes the connection's
  // owner; the other user is present from the connected event on.
  NILConnectionSession(NILConnection* connection, bool asHost, const char* localName);
  ~NILConnectionSession();

  int32_t ConnectionEvent(int32_t code, const void* data, int32_t length) override;
  // One data record from the other machine: 0 taken (or dropped as bad),
  // non-zero when its stream has no room yet (offer it again).
  int32_t Receive(const uint8_t* data, int32_t length);

  NILSession* Session() { return &session; }
  NILXStreamTable* Streams() { return &table; }
  NILAddress* Local() { return session.localAddress; }
  NILAddress* Remote() { return &entries[remoteId].address; }
  bool RemotePresent() const { return entries[remoteId].state == NILUserEntry::kPresent; }
  bool Closed() const { return closed; }
  NILConnection* Connection() const { return connection; }

 private:
  // The other machine: carries every stream and receives its messages.
  class Peer final : public NILXPeer, public NILXStreamListener {
   public:
    explicit Peer(NILConnectionSession* owner) : owner(owner) {}
    ~Peer() override;
    NILXStream* StreamOpened(NILXStream* stream, NILXStreamCreator* creator, NILAddress* address) override;
    void StreamClosed(NILXStream* stream, NILXStreamCreator* creator) override;
    NILXStreamListener* Receiver() override { return this; }
    NILAddress* Address() override { return owner->Remote(); }
    // A local message for the other machine: sent in pieces; non-zero when
    // the connection took only part of it (the rest goes from Retry).
    int32_t OnData(NILXStreamReader* reader) override;
    // Sends what a stalled reader has left, then its following messages.
    void Retry();

    NILXStream* incoming[kChannels] = {};

   private:
    // A message the connection took only part of: its reader and the bytes sent.
    struct Stall {
      NILXStreamReader* reader = nullptr;
      int32_t sent = 0;
    };
    // Sends the node's pieces from *sent on; false when the connection is full.
    bool SendPieces(const NILXStream::Node& node, int32_t* sent);

    NILConnectionSession* owner;
    NILXStream* outgoing[kChannels] = {};
    Stall stalls[kChannels];
  };

  // This machine: its own messages to itself come back to their receivers.
  class Observer final : public NILXPeer {
   public:
    explicit Observer(NILConnectionSession* owner) : owner(owner) {}
    NILXStream* StreamOpened(NILXStream* stream, NILXStreamCreator* creator, NILAddress* address) override;
    void StreamClosed(NILXStream*, NILXStreamCreator*) override {}
    NILXStreamListener* Receiver() override { return nullptr; }
    NILAddress* Address() override { return owner->Local(); }

   private:
    NILConnectionSession* owner;
  };

  struct RetryItem final : NILIdleItem {
    explicit RetryItem(Peer* peer) : NILIdleItem(2), peer(peer) {}
    void Tick() override { peer->Retry(); }
    Peer* peer;
  };

  // Pieces of one stream's message being gathered.
  struct Assembly {
    uint8_t* bytes = nullptr;
    int32_t total = 0;
    int32_t gathered = 0;
    int32_t type = 0;
    int32_t destination = 0;
  };

  void Joined();
  void Left();
  void SendName();
  void Drop(Assembly* assembly);

  NILConnection* connection;
  int32_t localId;
  int32_t remoteId;
  bool closed = false;
  NILUserEntry entries[2];
  NILSession session;
  NILXStreamTable table;
  NILXStreamTable::Channel channels[kChannels] = {};
  Peer peer{this};
  NILXPeer* peers[1] = {&peer};
  Observer observer{this};
  RetryItem retry{&peer};
  Assembly assemblies[kChannels];
};

// Writes one piece's transfer header; the record's length.
int32_t NILPutTransferHeader(uint8_t* record, int32_t channel, int32_t sender, int32_t destination, int32_t type,
                             int32_t total, int32_t pieceLength);
