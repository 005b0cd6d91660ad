// In-game packets as network peers could send them, carrying consistency
// records behind their chunk chain: the chain walk and the records are bounded
// by the packet, player ids are checked, and the lock-step check runs over
// what was stored. Input: packets, each a player byte, a length byte and that
// many bytes (fewer at the end); the rings start empty for every input and
// are checked after each packet.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "net/play/input_sync.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (!CNetInputRings::Instance()) CNetInputRings::Create();
  CNetInputRings* rings = CNetInputRings::Instance();
  rings->Reset();
  const int players[] = {0, 1, -1, 40};
  for (size_t at = 0; at + 2 <= size;) {
    const int player = data[at] % 16;
    size_t length = data[at + 1];
    at += 2;
    if (length > size - at) length = size - at;
    // The exact bytes given, so that a read past them is caught.
    std::vector<uint8_t> packet(data + at, data + at + length);
    at += length;
    rings->TakeRecords(player, packet.data(), static_cast<int>(packet.size()), 4, players);
    rings->Check(4, players);
  }
  return 0;
}
