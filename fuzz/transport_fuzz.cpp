// Datagrams and link records as a hostile network peer could send them: the
// reliable datagram module and the packet link refuse what is malformed and
// never read or write outside the bytes given or their slots.
//
// Input: a selector byte (even: datagrams to a connected "UDP " module; odd:
// module messages to a packet link), then pieces of a 16-bit little-endian
// length and that many bytes each (the seeds are written by the transport
// tests from what the modules and the link send).
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <deque>
#include <string>
#include <vector>

#include "host/system/thread.h"
#include "net/link/packet_link.h"
#include "net/rudp/udp_module.h"
#include "net/socket/address.h"

using namespace sootwire;

namespace {

struct UdpPair {
  UdpModule* listener = nullptr;
  UdpModule* client = nullptr;
  SockAddr clientSource{};

  bool connected() {
    return listener && listener->State() == UdpModule::kConnected && client->State() == UdpModule::kConnected;
  }
  bool make() {
    if (listener) listener->Destroy();
    if (client) client->Destroy();
    listener = UdpModule::Create(254, 32, 32);
    client = UdpModule::Create(254, 32, 32);
    if (listener->Listen(":0") != 0) return false;
    std::string text = "127.0.0.1:0:" + std::to_string(AddressPort(listener->LocalAddress()));
    if (client->Connect(text.c_str()) != 0) return false;
    for (int i = 0; i < 200 && !connected(); ++i) {
      UdpModule::ListPass();
      host::sleepMs(1);
    }
    ParseSocketAddress(&clientSource, ("127.0.0.1:" + std::to_string(AddressPort(client->LocalAddress()))).c_str());
    SocketIdlePass();
    return connected();
  }
};

class FakeModule : public CommModule {
 public:
  CommModule* Construct(int, int, int) override { return nullptr; }
  void Destroy() override {}
  int Listen(const char*) override { return 0; }
  void Unlisten() override {}
  int Connect(const char*) override { return 0; }
  void Unconnect() override {}
  void Callback(NotifyFunction function) override { installed = function; }
  int Status() override { return kStatusConnected; }
  int StatusOf(int) const override { return kStatusConnected; }
  int Send(const void*, int, int) override { return 1; }
  int Peek(void*, int, uint32_t*) override { return kSootwireOther; }
  int Recv(void* destination, int size, uint32_t* time) override {
    if (inbound.empty()) return kSootwireOther;
    std::vector<uint8_t> message = std::move(inbound.front());
    inbound.pop_front();
    if (!message.empty())
      std::memcpy(destination, message.data(), std::min<size_t>(static_cast<size_t>(size), message.size()));
    if (time) *time = stamp += 37;
    return static_cast<int>(message.size());
  }
  std::deque<std::vector<uint8_t>> inbound;
  NotifyFunction installed = nullptr;
  uint32_t stamp = 0;
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 1) return 0;
  bool datagrams = (data[0] & 1) == 0;
  std::vector<std::vector<uint8_t>> pieces;
  for (size_t at = 1; at + 2 <= size;) {
    size_t length = data[at] | static_cast<size_t>(data[at + 1]) << 8;
    at += 2;
    length = std::min(length, size - at);
    pieces.emplace_back(data + at, data + at + length);
    at += length;
  }
  if (datagrams) {
    static UdpPair pair;
    if (!pair.connected() && !pair.make()) return 0;
    for (const std::vector<uint8_t>& piece : pieces) {
      UdpModule::DispatchDatagram(pair.listener->Socket(), piece.data(), static_cast<int>(piece.size()),
                                  pair.clientSource);
      uint8_t record[300];
      while (pair.listener->Recv(record, sizeof record, nullptr) >= 0) {
      }
    }
    UdpModule::ListPass();
    return 0;
  }
  FakeModule module;
  SootwireLink* link = LinkCreate(&module, false, 4096);
  for (std::vector<uint8_t>& piece : pieces) module.inbound.push_back(std::move(piece));
  uint8_t records[4096];
  while (!module.inbound.empty()) {
    module.installed(&module, kNotifyRecords);
    LinkRecv(link, records, (module.inbound.size() & 1) ? 1 : static_cast<int>(sizeof records));
  }
  LinkDestroy(link);
  return 0;
}
