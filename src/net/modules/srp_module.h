#pragma once
// The "SRP" comm module: reliable and unreliable records over UDP datagrams
// between two fixed ports. Each datagram is a type byte and a payload;
// reliable records carry a 6-bit sequence and go one at a time until
// acknowledged.

#include "net/modules/comm_module.h"
#include "net/socket/sootwire.h"

namespace sootwire {

// Datagram types.
constexpr uint8_t kSrpRequest = 16;
constexpr uint8_t kSrpBeacon = 17;
constexpr uint8_t kSrpAccept = 18;
constexpr uint8_t kSrpKeepAlive = 19;
constexpr uint8_t kSrpDisconnect = 20;
constexpr uint8_t kSrpUnreliable = 64;
constexpr uint8_t kSrpReliable = 128;
constexpr uint8_t kSrpAcknowledge = 192;

class SrpModule : public CommModule {
 public:
  enum : int { kIdle = 0, kConnecting = 1, kListening = 2, kConnected = 3, kClosed = 4 };

  static SrpModule* Create(int maximumRecord, int receiveSlots, int sendSlots);

  CommModule* Construct(int maximumRecord, int receiveSlots, int sendSlots) override;
  void Destroy() override;
  int Listen(const char* text) override;
  void Unlisten() override;
  int Connect(const char* text) override;
  void Unconnect() override;
  int Send(const void* data, int length, int flags) override;
  int Peek(void* destination, int size, uint32_t* time) override;
  int Recv(void* destination, int size, uint32_t* time) override;

  // One processing pass (the socket idle callback runs it every 100 milliseconds).
  void Process();

 private:
  SrpModule() { state = kIdle; }
  int StatusOf(int moduleState) const override;
  ~SrpModule() override;
  void Reset();
  void Close();
  // Opens the module's datagram socket on the local port.
  int Open(uint32_t port);
  bool SendDatagram(uint8_t type, const void* payload, int length);
  void Dispatch(const uint8_t* datagram, int length, const SockAddr& source);
  void Store(const uint8_t* datagram, int length, uint32_t time);
  void Retransmit();
  int Take(void* destination, int size, uint32_t* time, bool remove);

  SlotRing receive;
  SlotRing send;
  int lastReliableReceived = -1;
  int reliableSequence = 63;
  int unreliableSequence = 63;
  int receiveSlots = 0;
  uint32_t lastSend = 0;
  uint32_t lastReceive = 0;
  uint32_t lastBeacon = 0;
};

}  // namespace sootwire
