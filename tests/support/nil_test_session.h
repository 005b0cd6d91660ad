#pragma once
// A session of 1 to 4 users in one process, seen from user 0 (the local
// machine), by default the host; a client's session (host user 1) has 2 users. Each other user is a peer: the first peer carries every
// stream opened here, so every peer gets a reader on it that records what
// would go over its connection; messages from a peer come in through a
// receive stream made with the stream's creator, read by the stream's owner.
// The observer reads the host's own messages back (its loopback).

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "net/nil/session.h"

// The channels the chat and the barrier tests open.
inline constexpr int32_t kChatChannel = 3;
inline constexpr int32_t kBarrierChannel = 4;

class NilTestSession {
 public:
  static constexpr int kMaxUsers = 4;
  static constexpr int kChannels = 16;

  // What a peer's reader took from a stream: a message on its way to that user.
  struct Sent {
    int32_t channel;
    int32_t sender;
    int32_t destination;
    int32_t type;
    std::string bytes;
  };

  class Peer final : public NILXPeer, public NILXStreamListener {
   public:
    Peer(NilTestSession* owner, int user, bool carries) : session(owner), user(user), carrier(carries) {}
    ~Peer() override {
      for (Receive& receive : receives) delete receive.stream;
    }

    NILXStream* StreamOpened(NILXStream* stream, NILXStreamCreator* creator, NILAddress*) override {
      NILXStreamCreator::Receiver receiver{};
      if (creator && creator->CreateReceiver(Address(), &receiver)) {
        auto* in = new NILXStream(stream->Channel(), stream->Kind(), receiver.buffer,
                                  receiver.bufferCount > 0 ? receiver.bufferCount : 1, 1);
        if (receiver.owner) in->CreateReader(session->session.localAddress, receiver.owner);
        receives[stream->Channel()] = {stream, in};
      }
      return carrier ? stream : nullptr;
    }
    // Found by the stream: a closed stream no longer names its channel.
    void StreamClosed(NILXStream* stream, NILXStreamCreator*) override {
      for (Receive& receive : receives) {
        if (receive.outgoing != stream) continue;
        delete receive.stream;
        receive = {};
      }
    }
    NILXStreamListener* Receiver() override { return this; }
    NILAddress* Address() override { return &session->entries[user].address; }

    int32_t OnData(NILXStreamReader* reader) override {
      const NILXStream::Node& node = reader->Current();
      std::string bytes(static_cast<size_t>(node.total), '\0');
      if (node.total > 0) std::memcpy(bytes.data(), node.stored, static_cast<size_t>(node.total));
      session->sent[user].push_back({node.channel, node.sender ? node.sender->id : -1,
                                     node.destination ? node.destination->id : -1, node.type, bytes});
      return 0;
    }

    struct Receive {
      NILXStream* outgoing = nullptr;
      NILXStream* stream = nullptr;
    };
    Receive receives[kChannels];

   private:
    NilTestSession* session;
    int user;
    bool carrier;
  };

  // The machine itself: its own messages addressed to it come back to the owner.
  class Observer final : public NILXPeer {
   public:
    explicit Observer(NilTestSession* owner) : session(owner) {}
    NILXStream* StreamOpened(NILXStream* stream, NILXStreamCreator* creator, NILAddress* address) override {
      NILXStreamCreator::Receiver receiver{};
      if (!creator || !creator->CreateReceiver(address, &receiver)) return nullptr;
      if (receiver.buffer && receiver.buffer->OwnedByStream()) delete receiver.buffer;
      if (receiver.owner) KeepReader(stream->CreateReader(address, receiver.owner));
      return nullptr;
    }
    void StreamClosed(NILXStream*, NILXStreamCreator*) override {}
    NILXStreamListener* Receiver() override { return nullptr; }
    NILAddress* Address() override { return session->session.localAddress; }

   private:
    NilTestSession* session;
  };

  explicit NilTestSession(int users, int hostUser = 0) : observer(this) {
    static const char* const kNames[kMaxUsers] = {"Host", "Second", "Third", "Fourth"};
    for (int i = 0; i < kMaxUsers; ++i) {
      entries[i].address.SetName(kNames[i]);
      entries[i].address.id = i;
      entries[i].state = i < users ? NILUserEntry::kPresent : 0;
      entries[i].latency = 10u * static_cast<uint32_t>(i + 1);
    }
    for (int i = 1; i < users; ++i) peers.push_back(new Peer(this, i, i == 1));
    session.userCount = users;
    session.userEntryCount = kMaxUsers;
    session.users = entries;
    session.localAddress = &entries[0].address;
    session.hostAddress = &entries[hostUser].address;
    session.streams = &table;
    table.session = &session;
    table.peerCount = static_cast<int32_t>(peers.size());
    table.peers = peers.data();
    table.observer = &observer;
    table.channelCount = kChannels;
    table.channels = channels;
  }
  ~NilTestSession() {
    for (NILXStreamTable::Channel& channel : channels)
      if (channel.stream) CloseStream(&table, channel.stream);
    for (NILXPeer* peer : peers) delete peer;
  }
  NilTestSession(const NilTestSession&) = delete;
  NilTestSession& operator=(const NilTestSession&) = delete;

  Peer* peer(int user) { return static_cast<Peer*>(peers[static_cast<size_t>(user - 1)]); }
  NILAddress* address(int user) { return &entries[user].address; }

  // A message (or a piece of one) from user, as its connection would hand it in.
  int32_t Deliver(int32_t channel, int user, NILAddress* destination, int32_t type, const void* data, int32_t length,
                  int32_t total = -1) {
    if (user < 1 || user >= static_cast<int>(peers.size()) + 1 || channel < 0 || channel >= kChannels) return -1;
    NILXStream* in = peer(user)->receives[channel].stream;
    if (!in) return kSendNoReaders;
    return in->Send(address(user), destination, type, data, length, total < 0 ? length : total, nullptr);
  }

  // The user leaves: absent, one user less, the listeners told.
  void RemoveUser(int user) {
    entries[user].state = 0;
    --session.userCount;
    session.TellListeners(1, &entries[user].address);
  }

  NILUserEntry entries[kMaxUsers];
  NILSession session;
  NILXStreamTable table;
  NILXStreamTable::Channel channels[kChannels] = {};
  std::vector<NILXPeer*> peers;
  Observer observer;
  std::vector<Sent> sent[kMaxUsers];
};
