#pragma once
// The "TCP" comm module: records over one TCP connection, each a 16-bit
// little-endian length and that many payload bytes; an empty record is a
// keep-alive that is never delivered.

#include "net/modules/comm_module.h"
#include "net/socket/sootwire.h"

namespace sootwire {

class TcpModule : public CommModule {
 public:
  // States.
  enum : int { kIdle = 1, kConnecting = 2, kListening = 3, kConnected = 4, kClosed = 5 };

  // The module, or null for sizes it cannot hold.
  static TcpModule* Create(int maximumRecord, int receiveSlots, int sendSlots);

  CommModule* Construct(int maximumRecord, int receiveSlots, int sendSlots) override;
  void Destroy() override;
  int Resolve(const char* text, char* buffer, int size, char separator) override;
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
  TcpModule() { state = kIdle; }
  int StatusOf(int moduleState) const override;
  ~TcpModule() override;
  void Reset();
  void Close();
  void Adopt(SootwireSocket* socket);
  bool ReceiveSome();
  void SendSome();
  int Take(void* destination, int size, uint32_t* time, bool remove);

  SlotRing receive;
  SlotRing send;
  int receivedBytes = 0;  // of the record being read (length word included)
  int sentBytes = 0;      // of the record being sent (length word included)
  uint32_t lastSend = 0;
  uint32_t lastReceive = 0;
};

}  // namespace sootwire
