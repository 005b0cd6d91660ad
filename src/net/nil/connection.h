#pragma once
// A connection and a listener over the transport: the connection races for a
// link with the connection utility (UDP), then carries user records over the
// packet link, performs the handshake and reports to its owner; the listener
// turns every link accepted on its port into a new connection.
//
// A user record on the link: kind 5, length = data length + 1, payload byte 0
// the sub-kind (0 data, 2 disconnect notice, 3 handshake), then the data.

#include <cstdint>

#include "net/link/packet_link.h"
#include "net/nil/net_config.h"
#include "net/nil/nil_alloc.h"
#include "net/racing/gm_util.h"

class NILConnectionSootwire final : public NILConnection, public NILCounted<NILConnectionSootwire> {
 public:
  static constexpr const char* kTag = "NILConnectionSootwire";
  static constexpr int32_t kMaxPayload = 219;
  static constexpr uint8_t kUserKind = 5;
  static constexpr int32_t kRecordsPerTick = 6;
  static constexpr uint32_t kConnectTimeoutMs = 30000;
  static constexpr int32_t kLinkBufferBytes = 8192;
  enum SubKind : uint8_t { kData = 0, kDisconnectNotice = 2, kHandshake = 3 };
  enum State : int32_t { kIdle = 0, kConnecting = 1, kLinked = 2, kConnected = 3 };
  // Room for one received record: size, kind, length and 255 payload bytes,
  // more than the longest record the link stores.
  static constexpr int32_t kReceiveRecordBytes = 260;

  // An outgoing connection, idle, listed in config's table and ticking.
  explicit NILConnectionSootwire(NILNetConfig* config);
  // A connection a listener accepted: racing's winning module is linked at
  // once (state 2) and the connection answers the far side's handshake.
  NILConnectionSootwire(NILNetConfig* config, NILListenerOwner* acceptingOwner, sootwire::GmUtil* racing,
                        sootwire::CommModule* module);
  ~NILConnectionSootwire() override;

  bool Connect(const char* host, int32_t port) override;
  void Disconnect() override;
  bool SendData(const void* data, int32_t length) override;
  int32_t MaxPayload() override { return kMaxPayload; }

  // The receive loop (every 2 ms of NIL time, from the idle task).
  void Tick();
  int32_t State() const { return state; }
  sootwire::SootwireLink* Link() const { return link; }

  // Writes the dump of a record of a foreign kind: kind, length and the
  // session header's bytes 1 to 9 that the payload has.
  static void Dump(const uint8_t* record);

 private:
  struct ReceiveItem final : NILIdleItem {
    explicit ReceiveItem(NILConnectionSootwire* owner) : NILIdleItem(2), connection(owner) {}
    void Tick() override { connection->Tick(); }
    NILConnectionSootwire* connection;
  };

  void MakeLink(sootwire::CommModule* module);
  bool SendRecord(uint8_t subKind, const void* data, int32_t length);
  // False when the handshake (data, length) is refused.
  bool Handshake(const uint8_t* data, int32_t length);
  // Ends the link and reports by the state it had; may destroy this connection.
  void Close();
  void Register();
  // True when the link took records (keep-alives included) since the last call.
  bool TakeLinkRecords();

  NILNetConfig* config;
  ReceiveItem item{this};
  sootwire::GmUtil* racing = nullptr;
  sootwire::SootwireLink* link = nullptr;
  uint8_t receive[kReceiveRecordBytes] = {0, 0, kUserKind, 0};
  int32_t lastLength = 0;
  uint32_t connectStart = 0;
  uint32_t lastReceive = 0;
  uint32_t linkRecords = 0;
  int32_t state = kIdle;
  NILListenerOwner* acceptingOwner = nullptr;
};

class NILListenerSootwire final : public NILListener, public NILCounted<NILListenerSootwire> {
 public:
  static constexpr const char* kTag = "NILListenerSootwire";

  // On every address (count 0) or on each of the local addresses (host order,
  // copied). Check Valid().
  NILListenerSootwire(NILNetConfig* config, const uint32_t* addresses, int32_t count);
  ~NILListenerSootwire() override;
  bool Valid() const { return racing != nullptr; }

  bool Listen(int32_t port) override;
  void StopListening() override;
  // Polls every racing record; each won link becomes a connection at once.
  void Tick();
  bool Listening() const { return listening; }

 private:
  struct PollItem final : NILIdleItem {
    explicit PollItem(NILListenerSootwire* owner) : NILIdleItem(0), listener(owner) {}
    void Tick() override { listener->Tick(); }
    NILListenerSootwire* listener;
  };

  // A racing record listening on the port (and address i in the list form).
  sootwire::GmUtil* StartRacing(int32_t i);
  void FormatText(int32_t i, char* text) const;

  NILNetConfig* config;
  PollItem item{this};
  sootwire::GmUtil** racing = nullptr;
  int32_t port = 0;
  uint32_t* addresses = nullptr;
  int32_t addressCount = 0;
  bool listening = false;
};
