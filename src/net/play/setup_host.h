#pragma once
// The host of a networked set-up: the hosting machine keeps its own set-up
// session in the local role and this object beside it, which answers the
// joining machine's set-up session (con_client.h gives the channels and the
// message types). It sends the packed set-up record on a join request (the
// joiner's peer number in the peer byte) and again in the start hand-shake,
// applies each change request whose type and arguments are in range, with
// the joiner's peer number whatever the request says, and tells the joiner
// the changed fields as typed messages; it supplies team records on request,
// sends the ready signals around its own start and the abort when it leaves.

#include <cstdint>
#include <string>
#include <vector>

#include "cmn/ai/game_setup.h"
#include "net/nil/nil_alloc.h"
#include "net/nil/session.h"
#include "net/play/con_client.h"

class CZYVComm;

// Peer numbers: the joining machine is the first player (it greets, and in
// game mode 1 it hosts the in-game link), the set-up host the second.
constexpr int32_t SETUPHOST_JOINER_PEER = 1;
constexpr int32_t SETUPHOST_PEER = 2;

// Whether a joiner's change request {type, three arguments} is one the host applies.
bool SETUPHOST_ValidRequest(const int32_t (&request)[4]);

class CSetupHost final : public NILXStreamCreator,
                         public NILXStreamListener,
                         public NILXSessionListener,
                         public NILCounted<CSetupHost> {
 public:
  static constexpr const char* kTag = "CSetupHost";
  using NILCounted<CSetupHost>::operator new;
  using NILCounted<CSetupHost>::operator delete;
  static constexpr int32_t kQueueSize = 16;

  enum Phase : int32_t { kWaiting = 0, kJoined = 1, kStarting = 2, kHandshake = 3, kLaunched = 4, kLeft = 5 };

  // Opens the set-up channels on the comm object's session; block is the
  // host's set-up block, which its local session (created by the caller)
  // changes. Check Valid().
  CSetupHost(CZYVComm* comm, GameSetupBlock* block);
  ~CSetupHost() override;
  bool Valid() const { return setupWriter && typedWriter; }

  // Takes what the joiner sent and sends what waits.
  void Poll();
  // The host's start: ready signal 1; the hand-shake follows the joiner's steps.
  void Start();
  // The host's user leaves: the abort message.
  void Leave();
  Phase State() const { return phase; }

  bool CreateReceiver(NILAddress* address, Receiver* receiver) override;
  bool AcceptsSender(NILAddress*) override { return true; }
  bool DeleteWithStream() override { return false; }
  int32_t OnData(NILXStreamReader* reader) override;
  void UserEvent(int32_t code, NILAddress* address) override;

 private:
  struct Outgoing {
    int32_t channel;
    int32_t type;
    std::vector<uint8_t> bytes;
  };
  void Queue(int32_t channel, int32_t type, const void* payload, int32_t length);
  void QueuePacked(const void* payload, int32_t length);
  void QueueValues(int32_t type, int32_t a, int32_t b, int32_t c);
  void Flush();
  void SendRecord();
  void SendTeam(int side);
  void Handle(int32_t type, const uint8_t* payload, int32_t length);
  void Apply(const int32_t (&request)[4]);
  NILSession* Session() const;

  CZYVComm* comm;
  GameSetupBlock* block;
  NILXStreamWriter* setupWriter = nullptr;
  NILXStreamWriter* typedWriter = nullptr;
  NILXStreamReader* reader = nullptr;
  std::vector<Outgoing> outbox;
  Phase phase = kWaiting;
  int32_t handshakeSteps = 0;
  bool listening = false;
};
