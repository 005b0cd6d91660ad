// The arena announcer: game events to announcer posts, the award table.
#include <gtest/gtest.h>

#include <cstdarg>
#include <memory>
#include <vector>

#include "audio/announcer.h"
#include "audio/audio_ticks.h"
#include "audio/sound_event_post.h"
#include "cmn/ai/game_setup.h"
#include "cmn/ai/penalties/penalty_box.h"
#include "cmn/ai/state/match_state.h"

namespace announcer_test {

// The tick source is a plain function without a user pointer, so the time it returns has to live
// in static storage that the tests can change.
uint32_t& announcerTicks() {
  static uint32_t ticks = 0;
  return ticks;
}
uint32_t announcerClock() { return announcerTicks(); }

struct Heard {
  uint32_t number;
  std::vector<int32_t> values;
  bool operator==(const Heard&) const = default;
};
std::vector<Heard>& heard() {
  static std::vector<Heard> posts;
  return posts;
}
// Stands in for the sound system as the post hook. An id has 0x0707 in its upper half and the
// event number in the lower, so 0x0707E000 is recorded as 0xE000. The values follow as count
// 32-bit integers, and reading more than count would be undefined.
int32_t hearAnnouncer(uint32_t id, int32_t count, ...) {
  va_list list;
  va_start(list, count);
  Heard post{id & 0xFFFF, {}};
  EXPECT_EQ(id >> 16, 0x0707u);
  for (int32_t i = 0; i < count; ++i) post.values.push_back(va_arg(list, int32_t));
  va_end(list);
  heard().push_back(post);
  return 1;
}

class Announcer : public ::testing::Test {
 protected:
  void SetUp() override {
    // The game setup is a global used by other tests too, so it is saved here and put back in
    // TearDown.
    saved = g_GameSetup;
    g_GameSetup = GameSetupBlock{};
    announcerTicks() = 1000;
    AUDIO_SetTickSource(announcerClock);
    AUDIO_ResetSoundEventPosts();
    AUDIO_ResetAnnouncer();
    AUDIO_SetSoundEventsActive(true, 2, 3);
    AUDIO_SetPostHook(hearAnnouncer);
    // The bank is marked ready, with 60 as the highest name and 99 as the highest number it can
    // say.
    AUDIO_SetAnnouncerBankSet(AUDIO_ANNOUNCER, AnnouncerBankSet{true, 1, 60, 99});
    heard().clear();
    g_GameSetup.data.teams[0].teamId = 7;
    g_GameSetup.data.teams[1].teamId = 12;
    // Handle 3: home slot 3, name word 10031, number 44; handle 24: away slot 4, name 61 (past the limit), number 9.
    g_GameSetup.data.teams[0].players[3].option3 = 10031;
    // The number is stored one bit up in the word, so 44 is written as 88. The name word 10031 is
    // announced as 31.
    g_GameSetup.data.teams[0].players[3].word = 44u << 1;
    g_GameSetup.data.teams[1].players[4].option3 = 61;
    g_GameSetup.data.teams[1].players[4].word = 9u << 1;
  }
  void TearDown() override {
    AUDIO_ResetSoundEventPosts();
    AUDIO_SetAnnouncerBankSet(AUDIO_ANNOUNCER, AnnouncerBankSet{false, 1, 0, 0});
    AUDIO_SetTickSource(nullptr);
    // The attempt is kept outside the game setup block, so restoring the block wouldn't clear it.
    GAME_SetShootoutAttempt(0);
    g_GameSetup = saved;
  }
  // Takes the payload by value and pads it with -1 to the length of an award record, so a short
  // case never makes a handler read past the vector. The event points into that vector, which
  // lives only until the call returns.
  static void Send(int32_t kind, std::vector<int32_t> payload) {
    payload.resize(ANNOUNCER_AWARD_WORDS, -1);
    AUDIO_OnGameEvent(GameEvent{kind, 0, 0, payload.data()});
  }
  GameSetupBlock saved{};
};

// Event 61 posts the name, team and number of the first player and then the shootout attempt.
// Event 71 puts its own first word in front, where 1 stays 1 but 3 becomes 4. Event 92 needs no
// payload and names the home team.
TEST_F(Announcer, GameEventsPostTheirAnnouncements) {
  const struct {
    int32_t kind;
    std::vector<int32_t> payload;
    Heard expected;
  } cases[] = {
      {61, {3, 24}, {0xE000, {31, 7, 44, 1}}},
      {61, {24, 3}, {0xE000, {-1, 12, 9, 1}}},  // a name past the bank's limit gives -1
      {71, {1, 3}, {0xE006, {1, 31, 7, 44}}},
      {71, {3, 24}, {0xE006, {4, -1, 12, 9}}},
      {92, {}, {0xE012, {7}}},
  };
  for (const auto& c : cases) {
    heard().clear();
    Send(c.kind, c.payload);
    ASSERT_EQ(heard().size(), 1u) << c.kind;
    EXPECT_EQ(heard()[0], c.expected) << c.kind;
  }
  // The last value of event 61 follows the attempt: it was 1 with the attempt at 0, and is 2 now.
  GAME_SetShootoutAttempt(2);
  heard().clear();
  Send(61, {3, -1});
  EXPECT_EQ(heard()[0].values[3], 2);
}

TEST_F(Announcer, LookupsAreSilentWhileTheBankIsNotReady) {
  AUDIO_SetAnnouncerBankSet(AUDIO_ANNOUNCER, AnnouncerBankSet{false, 1, 60, 99});
  Send(61, {3, 24});
  ASSERT_EQ(heard().size(), 1u);
  // The post is still made, but name, team and number are all -1; only the attempt, which needs no
  // bank, is kept.
  EXPECT_EQ(heard()[0].values, (std::vector<int32_t>{-1, -1, -1, 1}));
}

TEST_F(Announcer, PairEventIsAnnouncedOncePer500Ticks) {
  Send(52, {3, 24});
  ASSERT_EQ(heard().size(), 1u);
  // Team and number of the first player, number of the second, then both names, the last of them
  // past the limit.
  EXPECT_EQ(heard()[0], (Heard{0xE004, {7, 44, 9, 31, -1}}));
  announcerTicks() += 499;
  Send(52, {3, 24});
  EXPECT_EQ(heard().size(), 1u);
  // Exactly 500 ticks after the first post. The send refused at 499 did not restart the wait.
  announcerTicks() += 1;
  // The players are swapped to show that the post is a new one, from team 12. The wait belongs to
  // the event, not to the pair.
  Send(52, {24, 3});
  ASSERT_EQ(heard().size(), 2u);
  EXPECT_EQ(heard()[1].values[0], 12);
}

TEST_F(Announcer, AwardTableAsTyped) {
  // Rows for codes 21 to 45, columns 0, 1, 2 and 4 (variants other, 4, 8, 16).
  const int32_t table[25][5] = {
      {10, 11, 12, 35, 36}, {45, 46, 47, 35, 36}, {42, 43, 44, 35, 36}, {17, 18, 19, 35, 36}, {32, -1, -1, 35, 36},
      {54, -1, -1, 35, 36}, {34, -1, -1, 35, 36}, {27, 28, 29, 35, 36}, {22, 23, 24, 35, 36}, {13, 14, 15, 35, 36},
      {5, 6, 7, 35, 36},    {30, -1, -1, 35, 36}, {-1, -1, -1, 35, 36}, {40, -1, -1, 35, 36}, {39, -1, -1, 35, 36},
      {41, -1, -1, 35, 36}, {42, 43, 44, 35, 36}, {-1, -1, 25, 35, 36}, {33, -1, -1, 35, 36}, {1, 2, 3, 35, 36},
      {-1, -1, -1, 35, 36}, {20, -1, -1, 35, 36}, {31, -1, -1, 35, 36}, {21, -1, -1, 35, 36}, {-1, 51, 52, 35, 36},
  };
  // Variant 2 has no column of its own and falls back to column 0, like variant 0.
  for (int32_t code = 21; code <= 45; ++code) {
    const int32_t* row = table[code - 21];
    EXPECT_EQ(AUDIO_AwardValue(code, 0), row[0]) << code;
    EXPECT_EQ(AUDIO_AwardValue(code, 2), row[0]) << code;
    EXPECT_EQ(AUDIO_AwardValue(code, 4), row[1]) << code;
    EXPECT_EQ(AUDIO_AwardValue(code, 8), row[2]) << code;
    EXPECT_EQ(AUDIO_AwardValue(code, 16), row[4]) << code;
  }
  // 20 and 46 lie just outside the table on either side and must give -1 rather than a
  // neighbouring row.
  for (int32_t code : {20, 46, -1}) EXPECT_EQ(AUDIO_AwardValue(code, 0), -1);
}

// The results are those of a single pass from left to right that swaps each -1 with the value
// after it. In the second case 5 and 7 each move one place and gaps remain, so the list isn't
// fully packed.
TEST_F(Announcer, MinusOnesAreClosedUpOncePerPlace) {
  const struct {
    int32_t in[5], out[5];
  } cases[] = {
      {{-1, 5, 6, 7, 8}, {5, 6, 7, 8, -1}},
      {{-1, -1, 5, -1, 7}, {-1, 5, -1, 7, -1}},
      {{1, -1, -1, -1, 9}, {1, -1, -1, 9, -1}},
      {{1, 2, 3, 4, 5}, {1, 2, 3, 4, 5}},
  };
  for (const auto& c : cases) {
    int32_t values[5];
    std::copy(c.in, c.in + 5, values);
    AUDIO_CloseUpAwards(values);
    EXPECT_EQ(std::vector<int32_t>(values, values + 5), std::vector<int32_t>(c.out, c.out + 5));
  }
}

TEST_F(Announcer, AwardsPostThePlayerAndTheSecondPlayer) {
  // Awards: code 30 variant 0 (13), code 45 variant 8 (52), code 99 (-1), code 21 variant 16 (36), none.
  AUDIO_AnnounceAwards({3, 24, 0, 30, 45, 99, 21, -1, 0, 8, 0, 16, 0});
  // The record is two players, one more word, five codes and five variants. The values 13, 52, -1,
  // 36, -1 close up to 13, 52, 36, -1, -1 behind the first player's team, number and name. The
  // second post has only the second player's number and name.
  ASSERT_EQ(heard().size(), 2u);
  EXPECT_EQ(heard()[0], (Heard{0xE011, {7, 44, 31, 13, 52, 36, -1, -1}}));
  EXPECT_EQ(heard()[1], (Heard{0xE013, {9, -1}}));
  heard().clear();
  // Code 33 has no announcement and gives -1, so the 13 of code 30 moves up into its place. With
  // no second player the second post is left out.
  AUDIO_AnnounceAwards({3, -1, 0, 33, 30, -1, -1, -1, 0, 0, 0, 0, 0});
  ASSERT_EQ(heard().size(), 1u);
  EXPECT_EQ(heard()[0].values, (std::vector<int32_t>{7, 44, 31, 13, -1, -1, -1, -1}));
}

// The match sends its penalty summary as game event 72: a 16-byte record with
// no awards. In a block of exactly its size, a read past it stops the test.
TEST_F(Announcer, ThePenaltySummaryOfEvent72IsNotReadAsAwards) {
  // Sent directly and not through Send, whose padding would hide a read past the end of the
  // record.
  auto summary = std::make_unique<PenaltySummaryAnnouncement>();
  summary->player = 3;
  summary->server = 24;
  // 30 is also a valid award code, so a summary taken for awards could produce a post.
  summary->kinds[0] = 30;
  AUDIO_OnGameEvent(GameEvent{PENALTY_SUMMARY_EVENT, 0, 0, summary.get()});
  EXPECT_TRUE(heard().empty());
}

}  // namespace announcer_test
