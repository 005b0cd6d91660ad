// Datagrams as anyone on the network could send them to the LAN advertiser:
// the received table must stay within its entries and every text within its
// field, whatever the records hold.
//
// Input: datagrams, each a length byte and that many bytes; a datagram's
// source alternates between a partner (127.0.0.3) and this machine
// (127.0.0.2 at the advertiser's port). The seeds are an advertisement, a
// query and a withdrawal as the advertiser sends them.
#include <cstddef>
#include <cstdint>
#include <cstring>

#include "net/racing/lan_advertiser.h"
#include "net/socket/address.h"

using namespace sootwire;

namespace {

LanAdvertiser* advertiser() {
  static LanAdvertiser* shared = [] {
    AdvertiserSettings settings;
    settings.port = 0;
    std::strcpy(settings.destination, "127.0.0.1");
    std::strcpy(settings.source, "127.0.0.2");
    AdvertiserConfigure(&settings);
    return AdvertiserAcquire(4);
  }();
  return shared;
}

SockAddr source(bool self, uint16_t port) {
  SockAddr address{};
  address.family = host::kNetFamilyInet;
  const uint8_t partner[4] = {127, 0, 0, 3};
  const uint8_t local[4] = {127, 0, 0, 2};
  std::memcpy(address.address, self ? local : partner, 4);
  SetAddressPort(&address, self ? port : 4000);
  return address;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  LanAdvertiser* lan = advertiser();
  if (!lan) return 0;
  std::memset(lan->first, 0, static_cast<size_t>(lan->end - lan->first) * sizeof(ReceivedAdvertisement));
  bool self = false;
  for (size_t at = 0; at < size;) {
    const size_t length = data[at++];
    if (length > size - at) break;
    AdvertiserHandleDatagram(lan, data + at, static_cast<int>(length), source(self, lan->port));
    self = !self;
    at += length;
  }
  size_t total = 0;
  for (const ReceivedAdvertisement* entry = lan->first; entry != lan->end; ++entry)
    total += std::strlen(entry->kind) + std::strlen(entry->name) + std::strlen(entry->text) + std::strlen(entry->senderText);
  uint32_t local = 0;
  FindAdvertisement(lan, "GmUtil", nullptr, &local, 0);
  FindAdvertisement(lan, nullptr, lan->first->name, &local, static_cast<uint32_t>(total));
  AdvertiserSweep(lan, SootwireTick() + 5000);
  return 0;
}
