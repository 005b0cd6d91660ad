// In-game packets as a network peer could send them, carrying consistency
// records behind their chunk chain: the chain walk and the records are bounded
// by the packet, player ids are checked, and the lock-step check runs over
// what was stored. Byte 0 picks the sending player, the rest is the packet.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "net/play/input_sync.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 1) return 0;
  if (!CNetInputRings::Instance()) CNetInputRings::Create();
  CNetInputRings* rings = CNetInputRings::Instance();
  const int players[] = {0, 1, -1, 40};
  const int player = data[0] % 16;
  // The exact bytes given, so that a read past them is caught.
  std::vector<uint8_t> packet(data + 1, data + size);
  rings->TakeRecords(player, packet.data(), static_cast<int>(packet.size()), 4, players);
  rings->Check(4, players);
  return 0;
}
