#include <gtest/gtest.h>

#include <cstring>

#include "cmn/ai/eventlog/event_log.h"
#include "cmn/ai/game_setup.h"

namespace {

TEST(EventLog, PeriodStartsAreAppendedUntilTheLogIsFull) {
  std::memset(&g_GameSetup, 0, sizeof(g_GameSetup));
  uint8_t* stats = reinterpret_cast<uint8_t*>(&g_GameSetup) + 3712;
  ASSERT_TRUE(SUMMARY_AddPeriodMark(2, 0x1234));
  const uint8_t first[8] = {0, 0, 2, 64, 0x34, 0x12, 0, 0};
  EXPECT_EQ(0, std::memcmp(stats + 992, first, 8));
  EXPECT_EQ(stats[990], 1);
  for (int i = 1; i < 256; ++i) ASSERT_TRUE(SUMMARY_AddPeriodMark(3, static_cast<uint16_t>(i)));
  EXPECT_EQ(g_GameSetup.stats.eventLogCount, 256);
  EXPECT_FALSE(SUMMARY_AddPeriodMark(4, 1));
  EXPECT_EQ(g_GameSetup.stats.eventLogCount, 256);
  EXPECT_EQ(stats[3040], 0) << "the user records behind the log are untouched";
}

}  // namespace
