#pragma once
// The "UDP " comm module: ordered, reliable records over UDP datagrams. Every
// record is numbered; acknowledgements are cumulative and ride on data; a gap
// draws a resend request; up to eight small records share one datagram; at
// most 2048 bytes are in flight. All modules of the process sit on one list
// under one lock, so that several can share one bound socket.

#include <cstdint>

#include "net/modules/comm_module.h"
#include "net/socket/sootwire.h"

namespace sootwire {

// Datagram sequence words below the first data sequence.
constexpr uint32_t kUdpRequest = 1;
constexpr uint32_t kUdpAccept = 2;
constexpr uint32_t kUdpDisconnect = 3;
constexpr uint32_t kUdpResend = 4;
constexpr uint32_t kUdpPoke = 5;
constexpr uint32_t kUdpFirstSequence = 101;
constexpr uint32_t kUdpBundleBase = 0x10000000;
constexpr int kUdpDatagramBytes = 520;
constexpr int kUdpHeaderBytes = 8;
// The longest record a module carries: one record alone fills a datagram.
constexpr int kUdpMaximumRecord = kUdpDatagramBytes - kUdpHeaderBytes;

class UdpModule : public CommModule {
 public:
  enum : int { kFailedBind = 0, kIdle = 1, kConnecting = 2, kBound = 3, kConnected = 4, kDisconnected = 5 };

  // The module (on the process's list), or null for sizes it cannot hold: a
  // maximum record above kUdpMaximumRecord would not fit one datagram.
  static UdpModule* Create(int maximumRecord, int receiveSlots, int sendSlots);

  CommModule* Construct(int maximumRecord, int receiveSlots, int sendSlots) override;
  void Destroy() override;
  int Listen(const char* text) override;
  void Unlisten() override;
  int Connect(const char* text) override;
  void Unconnect() override;
  int Send(const void* data, int length, int flags) override;
  int Peek(void* destination, int size, uint32_t* time) override;
  int Recv(void* destination, int size, uint32_t* time) override;

  SootwireSocket* Socket();
  // One pass over every listed module: datagrams in, then periodic work.
  static void ListPass();
  // Handles one datagram that arrived on socket from source, as the pass does.
  static void DispatchDatagram(SootwireSocket* socket, const uint8_t* data, int length, const SockAddr& source);

 private:
  UdpModule() { state = kIdle; }
  SootwireLock* ModuleLock() override;
  int StatusOf(int moduleState) const override;
  ~UdpModule() override;

  static void Pass();
  static void Dispatch(SootwireSocket* socket, const uint8_t* data, int length, const SockAddr& source);
  bool SharesSocket() const;
  void Reset();
  void CloseSocket();
  void Control(uint32_t sequence, uint32_t acknowledgement, int payloadLength);
  void Release(uint32_t acknowledged);
  enum class Delivery { kStored, kIgnored, kFull, kGap };
  Delivery Deliver(uint32_t sequence, uint32_t acknowledgement, const uint8_t* payload, int length, uint32_t time);
  void Receive(uint32_t sequence, uint32_t acknowledgement, const uint8_t* payload, int length, uint32_t time);
  void Transmit();
  void Acknowledge();
  void Disconnect();
  void Periodic();
  bool SendControl(uint32_t sequence, uint32_t acknowledgement);
  bool SendDatagram(const uint8_t* datagram, int length);
  int Waiting() const { return send.Between(send.read, send.write); }
  int Take(void* destination, int size, uint32_t* time, bool remove);

  UdpModule* next = nullptr;
  uint32_t identifier = 0;
  // The local address replies leave from (zero: the route's choice).
  uint8_t replyFrom[4] = {};
  uint32_t previousIdentifier = 0;
  SlotRing receive;
  uint32_t expected = kUdpFirstSequence;
  uint32_t acknowledgementSent = 0;
  int unacknowledgedBytes = 0;
  // The send ring's read offset is the oldest unacknowledged record, its
  // write offset the next free slot; nextTransmit lies between them.
  SlotRing send;
  int nextTransmit = 0;
  uint32_t nextSequence = kUdpFirstSequence;
  // The highest sequence ever transmitted: no acknowledgement goes past it.
  uint32_t lastTransmitted = kUdpFirstSequence - 1;
  uint32_t lastSend = 0;
  uint32_t lastPeer = 0;
  uint32_t lastPeriodicNotify = 0;
};

}  // namespace sootwire
