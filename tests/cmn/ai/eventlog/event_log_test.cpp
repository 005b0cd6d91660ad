/*
 * Checks the eight-byte entries that the SUMMARY_Add writers put into g_GameSetup, and the log's
 * limit of 256 entries. The tests write through those calls and read the raw block back at fixed
 * offsets, so a field that moves fails them even though the code still compiles. Both overwrite
 * the whole shared block first.
 */
#include <gtest/gtest.h>

#include <cstring>

#include "cmn/ai/eventlog/event_log.h"
#include "cmn/ai/game_setup.h"

namespace {

constexpr int kStats = 3712;
// The log's 256 entries of 8 bytes run from 992 to 3040 within the stats, which is why the last
// check below probes kStats + 3040.
constexpr int kCount = kStats + 990;
constexpr int kEntries = kStats + 992;

uint8_t* blockBytes() { return reinterpret_cast<uint8_t*>(&g_GameSetup); }

TEST(EventLog, EntriesAreLaidOutByKind) {
  struct Case {
    const char* what;
    bool (*write)();
    uint8_t bytes[8];
  };
  // Time splits into minutes and seconds: 754 gives 12 and 34. Penalty call flags are stored
  // shifted left by three, beside the kind's code: 0x14 becomes 0xA0.
  const Case cases[] = {
      {"period mark", [] { return SUMMARY_AddPeriodMark(2, 0x1234); }, {0, 0, 2, 0x40, 0x34, 0x12, 0, 0}},
      {"goal, 12:34 left, power play, one assist",
       [] { return SUMMARY_AddGoal(754, 1, 1, 7, 12, 255, 1); },
       {12, 34, 1, 0x21, 1, 7, 12, 255}},
      {"empty-net goal, no assists", [] { return SUMMARY_AddGoal(59, 2, 0, 19, 255, 255, 4); }, {0, 59, 2, 0x24, 0, 19, 255, 255}},
      {"penalty kind 23 with call flags 4 and 0x10",
       [] { return SUMMARY_AddPenalty(600, 0, 1, 3, 23, 0x14); },
       {10, 0, 0, 0x80, 1, 3, 2 | 0x20 | 0x80, 0}},
      {"penalty kind 0 with call flag 8", [] { return SUMMARY_AddPenalty(0, 3, 0, 0, 0, 0x8); }, {0, 0, 3, 0x80, 0, 0, 0x40, 0}},
  };
  for (const Case& c : cases) {
    // The nonzero fill shows that an entry's zero bytes are really written.
    std::memset(&g_GameSetup, 0xAB, sizeof(g_GameSetup));
    g_GameSetup.stats.eventLogCount = 0;
    ASSERT_TRUE(c.write()) << c.what;
    EXPECT_EQ(0, std::memcmp(blockBytes() + kEntries, c.bytes, 8)) << c.what;
    EXPECT_EQ(blockBytes()[kCount], 1) << c.what;
  }
}

TEST(EventLog, EveryWriterRefusesThe257thEntry) {
  bool (*const writers[])() = {
      [] { return SUMMARY_AddPeriodMark(4, 1); },
      [] { return SUMMARY_AddGoal(10, 0, 0, 1, 255, 255, 0); },
      [] { return SUMMARY_AddPenalty(10, 0, 0, 1, 22, 0); },
  };
  for (auto write : writers) {
    std::memset(&g_GameSetup, 0, sizeof(g_GameSetup));
    // Period marks use up the same 256 places as goals and penalties.
    for (int i = 0; i < 256; ++i) ASSERT_TRUE(SUMMARY_AddPeriodMark(3, static_cast<uint16_t>(i)));
    EXPECT_EQ(g_GameSetup.stats.eventLogCount, 256);
    uint8_t last[8];
    std::memcpy(last, blockBytes() + kEntries + 255 * 8, 8);
    EXPECT_FALSE(write());
    EXPECT_EQ(g_GameSetup.stats.eventLogCount, 256);
    EXPECT_EQ(0, std::memcmp(last, blockBytes() + kEntries + 255 * 8, 8)) << "the last entry is kept";
    EXPECT_EQ(blockBytes()[kStats + 3040], 0) << "the user records behind the log are untouched";
  }
}

}  // namespace
