// The seeds of the message port's and the input records' fuzz targets: blocks
// the port's encoder makes (one message, a batch) and packets with the
// records the input sync attaches behind a chunk chain.
#include <gtest/gtest.h>

#include <vector>

#include "fuzz_seed.h"
#include "net/play/input_sync.h"
#include "net/play/message_port.h"
#include "cmn/ai/game_setup.h"
#include "net/play/team_record.h"
#include "platform/files/pack.h"

namespace {

// Builds one message and returns exactly the bytes the port's encoder wrote for it. The first two
// values, 0 and 7, stay in a byte's range while later ones are large negatives: a count of 3 gives
// 0, 7, -2000. A null text means no string at all, whereas "" still counts as one string.
std::vector<uint8_t> encoded(uint8_t kind, int count, const char* text) {
  NetMessage message;
  message.kind = kind;
  message.count = count;
  for (int i = 0; i < count; ++i) message.values[i] = i < 2 ? 7 * i : -1000 * i;
  message.stringCount = text ? 1 : 0;
  message.strings[0] = text;
  std::vector<uint8_t> bytes(NETMSG_MAX_BYTES);
  // The buffer starts at the largest block size because the encoder reports the used length only
  // afterwards; the resize then cuts the unused tail, which would otherwise become part of the
  // seed.
  bytes.resize(static_cast<size_t>(NETMSG_Encode(message, bytes.data())));
  return bytes;
}

TEST(CommFuzzSeeds, AreWhatThePortAndTheInputSyncWrite) {
  ExpectFuzzSeed("port_block", "one_message.bin", encoded(6, 3, "Erik"));
  std::vector<uint8_t> batch = encoded(1, 1, nullptr);
  const std::vector<uint8_t> second = encoded(2, 9, nullptr);
  // The second block follows the first with nothing between them, as a batch has no separator.
  batch.insert(batch.end(), second.begin(), second.end());
  ExpectFuzzSeed("port_block", "batch.bin", batch);
  NetMessage full;
  full.kind = 200;
  full.count = NETMSG_MAX_VALUES;
  // The first two values sit at the top of a byte's range, 255 and 254; from the third on they are
  // negative, starting with -14.
  for (int i = 0; i < full.count; ++i) full.values[i] = i < 2 ? 255 - i : -7 * i;
  full.stringCount = 3;
  full.strings[0] = "a";
  full.strings[1] = "bc";
  full.strings[2] = "";
  std::vector<uint8_t> fullBytes(NETMSG_MAX_BYTES);
  fullBytes.resize(static_cast<size_t>(NETMSG_Encode(full, fullBytes.data())));
  ExpectFuzzSeed("port_block", "nine_values_three_strings.bin", fullBytes);
  std::vector<uint8_t> three = encoded(3, 2, "ab");
  for (const auto& more : {encoded(4, 0, ""), encoded(5, 5, nullptr)}) three.insert(three.end(), more.begin(), more.end());
  ExpectFuzzSeed("port_block", "three_messages.bin", three);

  // Packets as the input sync attaches its records behind a chunk chain
  // (one plain chunk, then a command chunk): each seed is a few packets,
  // a player byte and a length byte before each.
  ASSERT_TRUE(CNetInputSync::Create());
  // Counters are 10, 20 and 30, checksums 1234 to 1236, the clock is always 99, and only the first
  // record carries the start flag.
  for (int i = 0; i < 3; ++i)
    ASSERT_TRUE(CNetInputSync::Instance()->Push(
        NetInputRecord{static_cast<uint8_t>(10 * i + 10), static_cast<uint8_t>(i == 0), 1234 + i, 99}));
  std::vector<uint8_t> packet(220);
  // Each chunk begins with its own length: 4 bytes, then 8, so the chain ends at offset 12 and the
  // records start there.
  const uint8_t chain[] = {4, 0x80, 0, 0, 8, 0x03, 18, 0, 1, 2, 3, 4};
  std::copy(std::begin(chain), std::end(chain), packet.begin());
  // One call attaches two records at most, so the packet grows from 12 to 12 + 2 * 12 = 36 bytes
  // and the third record stays queued.
  packet.resize(static_cast<size_t>(CNetInputSync::Instance()->AttachPending(packet.data(), sizeof chain, 220)));
  // Only one instance can exist, so it has to go before a later test calls Create.
  CNetInputSync::Destroy();
  // The length is a single byte, so a packet may not exceed 255 bytes; the longest one used here
  // has 244.
  auto seed = [](std::initializer_list<std::pair<uint8_t, std::vector<uint8_t>>> packets) {
    std::vector<uint8_t> bytes;
    for (const auto& [player, body] : packets) {
      bytes.push_back(player);
      bytes.push_back(static_cast<uint8_t>(body.size()));
      bytes.insert(bytes.end(), body.begin(), body.end());
    }
    return bytes;
  };
  ExpectFuzzSeed("input_records", "two_players_agree.bin", seed({{1, packet}, {0, packet}, {1, packet}}));
  std::vector<uint8_t> other = packet;
  // Flips one bit in the very last byte, which belongs to the clock of the second attached record;
  // the first record still agrees.
  other[packet.size() - 1] ^= 1;
  ExpectFuzzSeed("input_records", "clock_differs.bin", seed({{0, packet}, {1, other}}));
  other = packet;
  // Starts again from the untouched packet so that this is the only difference: offset 16, byte 4
  // of the first record, lies in its checksum.
  other[sizeof chain + 4] ^= 1;
  ExpectFuzzSeed("input_records", "checksum_differs.bin", seed({{1, other}, {0, packet}}));
  std::vector<uint8_t> many = {4, 0, 0, 0};
  for (int i = 0; i < 20; ++i) {
    // Grows the packet before the write, because the resize may move the storage and the pointer
    // must be taken afterwards. Twenty rounds give 4 + 20 * 12 = 244 bytes.
    many.resize(many.size() + NETINPUT_RECORD_BYTES);
    NETINPUT_Write(NetInputRecord{static_cast<uint8_t>(10 * i), static_cast<uint8_t>(i == 0), i, i},
                   many.data() + many.size() - NETINPUT_RECORD_BYTES);
  }
  ExpectFuzzSeed("input_records", "twenty_records.bin", seed({{0, many}, {1, many}, {0, many}}));
}

// Each seed opens with one byte for the session's situation, followed by messages made of a type
// byte, a length byte and a body. Messages of the typed channel have 0x80 added to their type.
TEST(CommFuzzSeeds, SetUpSessionSeedsAreWhatTheHostSends) {
  GameData record{};
  record.localPlayerId = 2;
  record.rulesWord = 0x41;
  // Packing needs room for the worst case, so the buffer is sized by the bound and then cut to the
  // length the packer returns.
  std::vector<uint8_t> packed(PACK_bound(sizeof record));
  packed.resize(static_cast<size_t>(LZPACK_writeheader(&record, sizeof record, packed.data())));
  std::vector<uint8_t> joining = {0, 0x00, 255};
  joining.insert(joining.end(), packed.begin(), packed.end());
  ExpectFuzzSeed("setup_session", "record_while_joining.bin", joining);
  // Three typed messages: type 8 with the word 7, type 1 with the words 0, 3 and 2, and type 4
  // with no body. Words are stored low byte first.
  const std::vector<uint8_t> idle = {1, 0x88, 4, 7, 0, 0, 0, 0x81, 12, 0, 0, 0, 0, 3, 0, 0, 0, 2, 0, 0, 0, 0x84, 0};
  ExpectFuzzSeed("setup_session", "typed_while_idle.bin", idle);
  std::vector<uint8_t> typed = {1};
  // These five types share a body of three words: 0, 4, and then 1 for the odd types or 2 for the
  // even ones.
  for (uint8_t type : {0, 1, 2, 10, 11}) {
    typed.insert(typed.end(), {static_cast<uint8_t>(0x80 | type), 12, 0, 0, 0, 0, 4, 0, 0, 0,
                               static_cast<uint8_t>(type & 1 ? 1 : 2), 0, 0, 0});
  }
  typed.insert(typed.end(), {0x83, 40});
  // This is the count-and-value form of insert: forty bytes of value 1, not the two bytes 40 and
  // 1.
  typed.insert(typed.end(), 40, 1);
  typed.insert(typed.end(), {0x87, 16});
  typed.insert(typed.end(), 16, 2);
  typed.insert(typed.end(), {0x89, 8, 1, 0, 0, 0, 2, 0, 0, 0, 0x8C, 124});
  typed.insert(typed.end(), 124, 0);
  typed.insert(typed.end(), {0x8E, 0});
  ExpectFuzzSeed("setup_session", "typed_table_while_idle.bin", typed);
  // The hand-shake: the record again and two empty bundles; then ready 3.
  std::vector<uint8_t> handshake = {3, 0x00, static_cast<uint8_t>(packed.size() > 254 ? 255 : packed.size())};
  handshake.insert(handshake.end(), packed.begin(), packed.end());
  ExpectFuzzSeed("setup_session", "record_in_handshake.bin", handshake);
  NetTeamRecord team{};
  team.teamId = 4;
  team.peer = 2;
  std::vector<uint8_t> packedTeam(PACK_bound(NETTEAM_SENT_BYTES));
  // Only the first NETTEAM_SENT_BYTES of the record are packed, not the whole structure.
  packedTeam.resize(static_cast<size_t>(LZPACK_writeheader(&team, NETTEAM_SENT_BYTES, packedTeam.data())));
  std::vector<uint8_t> fetch = {4, 0x00, 255};
  fetch.insert(fetch.end(), packedTeam.begin(), packedTeam.end());
  ExpectFuzzSeed("setup_session", "team_record_in_fetch.bin", fetch);
}

}  // namespace
