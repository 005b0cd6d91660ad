// The results object's kind maps: each kind lands on its bytes of the
// addressed record and nowhere else; bytes widen unsigned, 16-bit values signed.
#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "cmn/gameinterface/game_stats.h"

namespace {

// A view of bytes inside a results object. It owns nothing and is valid only while that object
// lives.
struct Area {
  uint8_t* base;
  size_t size;
};

// Joins the six arrays into one byte image. Their order here has to match their order in the
// object, because the test below turns a distance from teamSmall into an index of this image.
std::vector<uint8_t> snapshot(IGameResults& r) {
  std::vector<uint8_t> all;
  for (Area area : {Area{&r.teamSmall[0][0], sizeof(r.teamSmall)}, Area{&r.team[0][0], sizeof(r.team)},
                    Area{&r.unit[0][0], sizeof(r.unit)}, Area{&r.player[0][0], sizeof(r.player)},
                    Area{&r.periodPlayer[0][0], sizeof(r.periodPlayer)},
                    Area{&r.periodUnit[0][0], sizeof(r.periodUnit)}})
    all.insert(all.end(), area.base, area.base + area.size);
  return all;
}

// One kind of one record: where its value should lie, and the calls that write and read it. The
// calls take the results object as an argument, but record points into the object given to
// cases(), so both must be the same one.
struct ResultCase {
  std::string name;
  uint8_t* record;  // the record the arguments address
  int offset;
  int bytes;  // 1, 2 or 4
  std::function<void(IGameResults&, int32_t)> set;
  std::function<int32_t(IGameResults&)> get;
};

// Each lambda captures k by value, as it runs long after the loop variable is gone.
std::vector<ResultCase> cases(IGameResults& r) {
  std::vector<ResultCase> all;
  // Indexed by kind, giving the byte. Only kinds 10, 11 and 12 are out of step: they lie on bytes
  // 12, 10 and 11.
  const int team14[14] = {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 12, 10, 11, 13};
  for (int k = 0; k < 14; ++k)
    all.push_back({"team " + std::to_string(k), r.team[1], team14[k], 1,
                   [k](IGameResults& x, int32_t v) { x.SetTeamResult(1, k, v); },
                   [k](IGameResults& x) { return x.GetTeamResult(1, k); }});
  for (int k = 0; k < 7; ++k)
    all.push_back({"team small " + std::to_string(k), r.teamSmall[0], k, 1,
                   [k](IGameResults& x, int32_t v) { x.SetTeamSmallResult(0, k, v); },
                   [k](IGameResults& x) { return x.GetTeamSmallResult(0, k); }});
  // Unit record of team 1, index 1: record 1 + 2 x 1 = 3.
  const int unit[23][2] = {{0, 1},  {1, 1},  {2, 1},  {3, 1},  {4, 1},  {5, 1},  {6, 1},  {7, 1},
                           {8, 1},  {9, 1},  {10, 2}, {12, 2}, {14, 2}, {16, 2}, {24, 2}, {18, 2},
                           {20, 2}, {22, 2}, {26, 1}, {27, 1}, {28, 1}, {29, 1}, {30, 1}};
  // Each pair is offset and width. Kind 14 lies at 24, behind kinds 15 to 17 at 18, 20 and 22, so
  // offsets cannot be worked out from the kind alone.
  for (int k = 0; k < 23; ++k)
    all.push_back({"unit " + std::to_string(k), r.unit[3], unit[k][0], unit[k][1],
                   [k](IGameResults& x, int32_t v) { x.SetUnitResult(1, 1, k, v); },
                   [k](IGameResults& x) { return x.GetUnitResult(1, 1, k); }});
  // Index 19 is the highest one accepted, so this is the last of the 40 player records. Kind k is
  // a 16-bit value at 2k: kind 5 takes bytes 10 and 11.
  for (int k = 0; k < 6; ++k)
    all.push_back({"player " + std::to_string(k), r.player[39], 2 * k, 2,
                   [k](IGameResults& x, int32_t v) { x.SetPlayerResult(1, 19, k, v); },
                   [k](IGameResults& x) { return x.GetPlayerResult(1, 19, k); }});
  // Player 17 of team 1 in period 3 is the last of the 144 records.
  const int periodPlayer[16][2] = {{10, 2}, {0, 2},  {12, 4}, {2, 2},  {4, 2},  {6, 2},  {8, 2},  {16, 2},
                                   {18, 2}, {20, 2}, {22, 2}, {24, 2}, {26, 2}, {28, 2}, {30, 2}, {32, 2}};
  // Kind 2 is the one 32-bit value, on bytes 12 to 15. Kind 0 lies at 10, just before it, and kind
  // 1 opens the record.
  for (int k = 0; k < 16; ++k)
    all.push_back({"period player " + std::to_string(k), r.periodPlayer[143], periodPlayer[k][0], periodPlayer[k][1],
                   [k](IGameResults& x, int32_t v) { x.SetPeriodPlayerResult(1, 17, 3, k, v); },
                   [k](IGameResults& x) { return x.GetPeriodPlayerResult(1, 17, 3, k); }});
  // Index 1, team 0, period 2: record 1 + 0 + 8 = 9.
  const int periodUnit[14][2] = {{8, 2},  {0, 2},  {12, 4}, {2, 2},  {4, 2},  {6, 2},  {16, 2},
                                 {18, 2}, {20, 2}, {22, 2}, {24, 2}, {26, 2}, {28, 2}, {30, 2}};
  // Four records make a period, two teams with two indexes each, hence the 8 for period 2. Here
  // too kind 2 is the 32-bit value at 12.
  for (int k = 0; k < 14; ++k)
    all.push_back({"period unit " + std::to_string(k), r.periodUnit[9], periodUnit[k][0], periodUnit[k][1],
                   [k](IGameResults& x, int32_t v) { x.SetPeriodUnitResult(0, 1, 2, k, v); },
                   [k](IGameResults& x) { return x.GetPeriodUnitResult(0, 1, 2, k); }});
  return all;
}

// Each case compares the whole image, not just the bytes it wrote, so a write that is too wide or
// lands in a neighbouring record fails as well.
TEST(GameResults, EveryKindLandsOnItsBytesAndWidensByItsWidth) {
  IGameResults results;
  const std::vector<uint8_t> zero = snapshot(results);
  for (const ResultCase& c : cases(results)) {
    SCOPED_TRACE(c.name);
    // All bits set: a byte reads 255, a 16-bit value -1, a 32-bit value -1.
    c.set(results, -1);
    std::vector<uint8_t> expected = zero;
    // A distance in the object serves as an index of the snapshot. That holds only while the six
    // arrays lie end to end, with no gap, in the snapshot's order.
    const size_t at = static_cast<size_t>((c.record + c.offset) - &results.teamSmall[0][0]);
    for (int i = 0; i < c.bytes; ++i) expected[at + static_cast<size_t>(i)] = 0xFF;
    EXPECT_EQ(snapshot(results), expected);
    EXPECT_EQ(c.get(results), c.bytes == 1 ? 255 : -1);
    // Puts the bytes back to zero, because the next case starts its expected image from the zero
    // snapshot.
    c.set(results, 0);
  }
}

// Most calls use the first value past a range, such as team kind 14 after 0 to 13, unit index 2 or
// period 4. The period of -1 covers the lower side.
TEST(GameResults, UnknownKindsAndIndexesReadZeroAndWriteNothing) {
  IGameResults results;
  const std::vector<uint8_t> zero = snapshot(results);
  results.SetTeamResult(0, 14, 1);
  results.SetTeamSmallResult(0, 7, 1);
  results.SetUnitResult(0, 2, 0, 1);
  results.SetUnitResult(0, 0, 23, 1);
  results.SetPlayerResult(0, 20, 0, 1);
  results.SetPeriodPlayerResult(0, 18, 0, 0, 1);
  results.SetPeriodPlayerResult(0, 0, 4, 0, 1);
  results.SetPeriodUnitResult(0, 0, -1, 0, 1);
  results.SetPeriodUnitResult(0, 0, 0, 14, 1);
  EXPECT_EQ(snapshot(results), zero);
  // The getter refuses the same player index 18 that the setter did, and does not read on into
  // another record.
  EXPECT_EQ(results.GetPeriodPlayerResult(0, 18, 0, 0), 0);
  // Any team but 1 is the home team.
  results.SetTeamResult(7, 11, 5);
  // Team 7 falls back to record 0, and kind 11 lies on byte 10, as in the table above.
  EXPECT_EQ(results.team[0][10], 5);
}

// Kind 17 is written after kind 18 to show that it leaves bit 31 alone. The bit is then cleared
// again, so the setter has to handle both directions.
TEST(GameStats, SkaterKindEighteenIsBitThirtyOneOfTheWordAtTwelve) {
  IGameStats stats;
  EXPECT_EQ(stats.GetStatus(), 1);
  stats.SetSkaterStat(0, 0, 18, 1);
  stats.SetSkaterStat(0, 0, 17, 0);
  EXPECT_EQ(stats.GetSkaterStat(0, 0, 18), 1);
  stats.SetSkaterStat(0, 0, 18, 0);
  EXPECT_EQ(stats.GetSkaterStat(0, 0, 18), 0);
  stats.SetSkaterStat(1, 3, 5, -3);
  EXPECT_EQ(stats.GetSkaterStat(1, 3, 5), -3) << "kind 5 is a signed byte";
}

}  // namespace
