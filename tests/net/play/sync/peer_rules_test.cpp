// The peers' shared rules: loss statistics and send intervals, pad-slot claims.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "net/play/sync/peer_rules.h"

namespace {

// Runs the sends ('s' success, 'f' failure) from interval and answers the interval.
int rulesRun(const std::string& sends, int interval, int floor, int ceiling, bool reset, NetLossStats* stats) {
  // Feeds each answer back in as the next interval while stats keeps growing, so a decision rests
  // on the whole run of sends so far.
  for (char send : sends) interval = NetSendInterval(stats, send == 's', interval, floor, ceiling, reset);
  return interval;
}

}  // namespace

TEST(PacedInputPeer, TheIntervalHalvesAfterCleanSendsAndDoublesAtTenPercentLoss) {
  // The rows sit on either side of each threshold. 4 failures in 32 are 12.5 % and double the
  // interval, 3 in 32 are 9.4 % and do not; 4 in 31 are 12.9 % but fall one send short of the 32
  // needed for a judgement.
  const struct {
    const char* what;
    std::string sends;
    int from;
    int to;
  } rows[] = {
      {"95 clean sends keep 2", std::string(95, 's'), 2, 2},
      {"96 clean sends halve 2", std::string(96, 's'), 2, 1},
      {"32 sends, 4 failures (12 %) double 1", std::string(28, 's') + "ffff", 1, 2},
      {"32 sends, 3 failures (9 %) keep 1", std::string(29, 's') + "fff", 1, 1},
      {"31 sends, 4 failures: too few to judge", std::string(27, 's') + "ffff", 1, 1},
      {"2 stays the ceiling", std::string(28, 's') + "ffff", 2, 2},
  };
  for (const auto& row : rows) {
    // Fresh for each row, or the counts of one row would shift the thresholds of the next.
    NetLossStats stats;
    EXPECT_EQ(rulesRun(row.sends, row.from, 1, 2, false, &stats), row.to) << row.what;
  }
}

TEST(RemoteInputPeer, TheLockStepIntervalStaysOneWhateverTheLoss) {
  NetLossStats stats;
  // Floor and ceiling are both 1, so neither halving nor doubling has anywhere to go.
  EXPECT_EQ(rulesRun(std::string(200, 's'), 1, 1, 1, true, &stats), 1);
  EXPECT_EQ(rulesRun(std::string(40, 'f'), 1, 1, 1, true, &stats), 1);
}

TEST(RemoteInputPeer, LossStatisticsScaleDownAboveOneHundredTwentyEight) {
  NetLossStats stats;
  // 120 successes and 9 failures: the failure's bad-rate test (6 %) does not
  // hold and the total of 129 is scaled down by 8.
  for (int i = 0; i < 120; ++i) stats.Count(true);
  for (int i = 0; i < 8; ++i) stats.Count(false);
  EXPECT_FALSE(stats.BadRate());
  EXPECT_EQ(stats.total, 128);
  // The ninth failure makes the total 129 and triggers the scaling by whole division: 120 / 8 =
  // 15, 9 / 8 = 1, and the total becomes 16.
  stats.Count(false);
  EXPECT_FALSE(stats.BadRate());
  EXPECT_EQ(stats.failures, 1);
  EXPECT_EQ(stats.successes, 15);
  EXPECT_EQ(stats.total, 16);
  // A test that holds leaves them as they are.
  NetLossStats clean;
  for (int i = 0; i < 200; ++i) clean.Count(true);
  EXPECT_TRUE(clean.GoodRate());
  EXPECT_EQ(clean.total, 200);
}

TEST(RemoteInputPeer, PadSlotClaimsAndReleases) {
  const struct {
    const char* what;
    uint32_t word;
    uint8_t held;  // slot 1 of side 1 before
    bool answer;
    uint8_t after;
    // Empty where the answer is false, since the notice is not compared then. Its bytes are
    // granted, slot, player, side.
    std::vector<uint8_t> notice;
  } rows[] = {
      {"claim free", NetPadSlots_Word(1, true, 1, 5), 0, true, 5, {1, 1, 5, 1}},
      {"claim held by another", NetPadSlots_Word(1, true, 1, 5), 9, true, 9, {0, 1, 5, 1}},
      {"claim own", NetPadSlots_Word(1, true, 1, 5), 5, false, 5, {}},
      {"release own", NetPadSlots_Word(1, false, 1, 5), 5, false, 0, {}},
      {"release other's", NetPadSlots_Word(1, false, 1, 5), 9, false, 9, {}},
      {"slot 3", NetPadSlots_Word(3, true, 1, 5), 0, false, 0, {}},
      {"player 14", NetPadSlots_Word(1, true, 1, 14), 0, false, 0, {}},
      {"player 0", NetPadSlots_Word(1, true, 1, 0), 0, false, 0, {}},
      {"bits above the player", NetPadSlots_Word(1, true, 1, 5) | 0x40000u, 0, false, 0, {}},
  };
  for (const auto& row : rows) {
    uint8_t slots[NETPAD_SLOTS] = {};
    // Slots are numbered side * 3 + slot, so slot 1 of side 1 is 1 * 3 + 1 = 4.
    slots[4] = row.held;
    // No expected notice holds 0xEE, so a byte left unwritten shows up as a difference.
    uint8_t notice[4] = {0xEE, 0xEE, 0xEE, 0xEE};
    EXPECT_EQ(NetPadSlots_Toggle(slots, row.word, notice), row.answer) << row.what;
    EXPECT_EQ(slots[4], row.after) << row.what;
    if (row.answer) {
      EXPECT_EQ(std::vector<uint8_t>(notice, notice + 4), row.notice) << row.what;
    }
    // The other five slots must stay free, also for a refused word such as slot 3.
    for (int other : {0, 1, 2, 3, 5}) EXPECT_EQ(slots[other], 0) << row.what;
  }
}
