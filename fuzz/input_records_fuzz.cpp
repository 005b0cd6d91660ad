// In-game packets as network peers could send them, carrying consistency
// records behind their chunk chain: the chain walk and the records are bounded
// by the packet, player ids are checked, and the lock-step check runs over
// what was stored. Input: packets, each a player byte, a length byte and that
// many bytes (fewer at the end); the rings start empty for every input and
// are checked after each packet. The records a packet carries must also come
// back unchanged (but for the unset bytes 2-3) through the sending side's
// ring and its attaching.
#include <cstddef>
#include <cstdint>
#include <vector>

#include <cstring>

#include "net/play/input_sync.h"
#include "platform/app/ctrl.h"

namespace {

// The records behind the chain, through the input sync's ring and back into a packet.
void roundTrip(const std::vector<uint8_t>& packet) {
  std::vector<uint8_t> copy = packet;
  if (copy.size() < 2) return;
  copy[1] &= static_cast<uint8_t>(~NETINPUT_RECORDS_BIT);
  const int chain = CHUNK_totallength(copy.data(), static_cast<int>(copy.size()));
  if (chain <= 0) return;
  if (!CNetInputSync::Instance()) CNetInputSync::Create();
  CNetInputSync* sync = CNetInputSync::Instance();
  sync->Reset();
  for (size_t at = static_cast<size_t>(chain); at + NETINPUT_RECORD_BYTES <= copy.size(); at += NETINPUT_RECORD_BYTES) {
    if (!sync->Push(NETINPUT_Read(copy.data() + at))) break;
    uint8_t out[NETINPUT_LAST_OFFSET + 2 * NETINPUT_RECORD_BYTES] = {4, 0, 0, 0};
    const int end = sync->AttachPending(out, 4, sizeof out);
    uint8_t expected[NETINPUT_RECORD_BYTES];
    std::memcpy(expected, copy.data() + at, sizeof expected);
    expected[2] = expected[3] = 0;
    if (end != 4 + NETINPUT_RECORD_BYTES || !(out[1] & NETINPUT_RECORDS_BIT) ||
        std::memcmp(out + 4, expected, sizeof expected) != 0)
      __builtin_trap();
    if (!sync->Acknowledge()) __builtin_trap();
  }
}

}  // namespace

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
    roundTrip(packet);
    rings->TakeRecords(player, packet.data(), static_cast<int>(packet.size()), 4, players);
    rings->Check(4, players);
  }
  return 0;
}
