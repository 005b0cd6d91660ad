// The seeds of the message port's and the input records' fuzz targets: blocks
// the port's encoder makes (one message, a batch) and packets with the
// records the input sync attaches behind a chunk chain.
#include <gtest/gtest.h>

#include <vector>

#include "fuzz_seed.h"
#include "net/play/input_sync.h"
#include "net/play/message_port.h"
#include "cmn/ai/game_setup.h"
#include "platform/files/pack.h"

namespace {

std::vector<uint8_t> encoded(uint8_t kind, int count, const char* text) {
  NetMessage message;
  message.kind = kind;
  message.count = count;
  for (int i = 0; i < count; ++i) message.values[i] = i < 2 ? 7 * i : -1000 * i;
  message.stringCount = text ? 1 : 0;
  message.strings[0] = text;
  std::vector<uint8_t> bytes(NETMSG_MAX_BYTES);
  bytes.resize(static_cast<size_t>(NETMSG_Encode(message, bytes.data())));
  return bytes;
}

TEST(CommFuzzSeeds, AreWhatThePortAndTheInputSyncWrite) {
  ExpectFuzzSeed("port_block", "one_message.bin", encoded(6, 3, "Erik"));
  std::vector<uint8_t> batch = encoded(1, 1, nullptr);
  const std::vector<uint8_t> second = encoded(2, 9, nullptr);
  batch.insert(batch.end(), second.begin(), second.end());
  ExpectFuzzSeed("port_block", "batch.bin", batch);

  ASSERT_TRUE(CNetInputSync::Create());
  for (int i = 0; i < 3; ++i)
    ASSERT_TRUE(CNetInputSync::Instance()->Push(
        NetInputRecord{static_cast<uint8_t>(10 * i + 10), static_cast<uint8_t>(i == 0), 1234 + i, 99}));
  std::vector<uint8_t> packet(220);
  const uint8_t chain[] = {4, 0x80, 0, 0, 4, 0, 0, 0};
  std::copy(std::begin(chain), std::end(chain), packet.begin());
  packet.resize(static_cast<size_t>(CNetInputSync::Instance()->AttachPending(packet.data(), 8, 220)));
  CNetInputSync::Destroy();
  packet.insert(packet.begin(), 1);
  ExpectFuzzSeed("input_records", "two_records.bin", packet);
}

TEST(CommFuzzSeeds, SetUpSessionSeedsAreWhatTheHostSends) {
  GameData record{};
  record.localPlayerId = 2;
  record.rulesWord = 0x41;
  std::vector<uint8_t> packed(PACK_bound(sizeof record));
  packed.resize(static_cast<size_t>(LZPACK_writeheader(&record, sizeof record, packed.data())));
  std::vector<uint8_t> joining = {0, 0x00, 255};
  joining.insert(joining.end(), packed.begin(), packed.end());
  ExpectFuzzSeed("setup_session", "record_while_joining.bin", joining);
  const std::vector<uint8_t> idle = {1, 0x88, 4, 7, 0, 0, 0, 0x81, 12, 0, 0, 0, 0, 3, 0, 0, 0, 2, 0, 0, 0, 0x84, 0};
  ExpectFuzzSeed("setup_session", "typed_while_idle.bin", idle);
}

}  // namespace
