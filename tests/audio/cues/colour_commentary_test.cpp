// The colour commentary of the statistics cards: the request's rules, the
// score and clock summaries, the skaters' lines told once and their hot
// flags. Values are typed from the summaries' rules.
#include <functional>
#include <string>
#include <vector>

#include "audio/colour_commentary.h"
#include "audio/cues/cue_fixture.h"
#include "platform/math/rand.h"

namespace colour_commentary_test {

using cue_fixture::CueTest;

// The team ids the cue fixture gives teams 0 and 1; summaries post these ids, not the team
// indexes.
constexpr int32_t T0 = 3, T1 = 7;

// Adds a seeded generator to the cue fixture, and Fresh, which lets one test run many independent
// rows.
class Colour : public CueTest {
 protected:
  void SetUp() override {
    CueTest::SetUp();
    RAND_setgenerator(&rand_);
    Fresh();
  }
  void TearDown() override {
    // rand_ is a member and dies with the fixture, so the global pointer to it is cleared first.
    RAND_setgenerator(nullptr);
    AUDIO_ResetCueState();
    CueTest::TearDown();
  }
  void Fresh() {
    cue_fixture::matchView() = CueMatchView{};
    // A handle is team * 20 + slot, so slots 18 and 19 of both teams become goalies, kind 1, and
    // the others skaters, kind 2.
    for (int h = 0; h < CUE_HANDLES; ++h) Match().objectKind[h] = h % 20 >= 18 ? 1 : 2;
    AUDIO_ResetCueState();
    rand_.Seed(3);
    // Reads and discards the posts so far, so a row counts only its own.
    Posts();
  }
  static CueMatchView& Match() { return cue_fixture::matchView(); }

  // A seed whose first two draws have bit 8 as asked (0: the score summary, 1: the clock).
  static uint32_t SeedFor(uint32_t first, uint32_t second) {
    // Tries seeds upward on a separate probe, so rand_ does not advance. There is no upper limit:
    // the loop ends only when a matching seed turns up.
    for (uint32_t seed = 1;; ++seed) {
      PlatformRandom probe;
      probe.Seed(seed);
      // The declarators run left to right, so a is the first draw and b the second.
      const uint32_t a = (probe.Next() >> 8) & 1, b = (probe.Next() >> 8) & 1;
      if (a == first && b == second) return seed;
    }
  }

  PlatformRandom rand_;
};

TEST_F(Colour, RequestNeedsTheSettingAndAMinuteLeft) {
  struct Row {
    const char* what;
    int team, slot;
    std::function<void()> setup;
    bool told;
  };
  // 60 seconds is the lowest clock that is still told. A team with slot -1 is refused, whereas -1
  // for both asks for the game summary, as a later test does.
  const std::vector<Row> rows = {
      {"a skater with 60 seconds left", 0, 3, [] { Match().seconds = 60; }, true},
      {"59 seconds left", 0, 3, [] { Match().seconds = 59; }, false},
      {"colour off", 0, 3, [] { Match().colour = false; }, false},
      {"a team card", 1, -1, nullptr, false},
      {"a goalie's card", 1, 18, nullptr, false},
      {"a slot outside the roster", 1, 20, nullptr, false},
  };
  for (const Row& row : rows) {
    Fresh();
    // A row with nullptr holds an empty std::function, and calling that would throw.
    if (row.setup) row.setup();
    EXPECT_EQ(AUDIO_ColourRequest(row.team, row.slot), row.told) << row.what;
    EXPECT_EQ(Posts().size(), row.told ? 1u : 0u) << row.what;
  }
}

TEST_F(Colour, ScoreSummaries) {
  struct Row {
    const char* what;
    int32_t counter, goals0, goals1, cause;
    std::vector<int32_t> values;  // empty: nothing posted
  };
  // The leader comes first. For 1-3 in overtime: ids 7 and 3, goals 3 and 1 in the fourth and
  // fifth values, the margin 2 in the eighth, and 8 in the ninth, which doubles with each period
  // from 1. A tie puts team 1 first and turns the last value to 1.
  const std::vector<Row> rows = {
      {"0-0 in the first period", 0, 0, 0, 0, {}},
      {"0-0 in the second", 1, 0, 0, 0, {T1, T0, 1, 0, 0, 2, 1, 0, 2, 1}},
      {"2-1 in the third", 2, 2, 1, 0, {T0, T1, 1, 2, 1, 1, 0, 1, 4, 0}},
      {"1-3 in overtime", 3, 1, 3, 0, {T1, T0, 1, 3, 1, 1, 0, 2, 8, 0}},
      {"1-0 in the first", 0, 1, 0, 0, {T0, T1, 1, 1, 0, 1, 0, 1, 1, 0}},
      {"stoppage cause 9", 1, 1, 0, 9, {}},
  };
  for (const Row& row : rows) {
    Fresh();
    Match().periodCounter = row.counter, Match().stoppageCause = row.cause;
    Match().teams[0].goals = row.goals0, Match().teams[1].goals = row.goals1;
    // The return value must agree with the ring: true exactly when a post was made.
    EXPECT_EQ(AUDIO_ScoreSummary(), !row.values.empty()) << row.what;
    const std::vector<cue_fixture::Post> posts = Posts();
    ASSERT_EQ(posts.size(), row.values.empty() ? 0u : 1u) << row.what;
    if (posts.empty()) continue;
    EXPECT_EQ(posts[0].number, 46) << row.what;
    EXPECT_EQ(posts[0].First(10), row.values) << row.what;
  }
}

TEST_F(Colour, ClockSummaryCodes) {
  // The pairs sit on both sides of each edge. Exactly 60 seconds has a code of its own, 4, between
  // 2 for 5 to 59 and 8 for 61 to 69; from 120 up the code is 0.
  const int32_t clock[][2] = {{0, 1}, {4, 1}, {5, 2}, {59, 2}, {60, 4}, {61, 8}, {65, 8}, {69, 8},
                              {70, 16}, {119, 16}, {120, 0}, {900, 0}};
  for (const auto& [seconds, code] : clock) EXPECT_EQ(AUDIO_ClockCode(seconds), code) << seconds;
  struct Situation {
    int32_t counter;
    bool tied, powerPlay;
    int32_t code;
  };
  // A tie turns counter 2's code from 4 into 18, a power play gives 9, and counters 4 and 5 both
  // give 2 + 0x40.
  const Situation situations[] = {{0, false, false, 2}, {1, true, false, 2},  {2, true, false, 18},
                                  {2, false, false, 4}, {3, false, false, 32}, {4, true, false, 2 + 0x40},
                                  {1, false, true, 9},  {5, false, false, 2 + 0x40}};
  for (const Situation& s : situations)
    EXPECT_EQ(AUDIO_ClockSituationCode(s.counter, s.tied, s.powerPlay), s.code) << s.counter << s.tied << s.powerPlay;

  Match().seconds = 65, Match().periodCounter = 3;
  EXPECT_TRUE(AUDIO_ClockSummary());
  std::vector<cue_fixture::Post> posts = Posts();
  ASSERT_EQ(posts.size(), 1u);
  EXPECT_EQ(posts[0].number, 45);
  // The third and fourth values are the two codes tested above: 65 seconds gives 8 and period
  // counter 3 gives 32.
  EXPECT_EQ(posts[0].First(7), (std::vector<int32_t>{0, 1, 8, 32, 0, -1, 0}));
  Match().seconds = 901;
  EXPECT_FALSE(AUDIO_ClockSummary()) << "more than 900 seconds left";
  // Back under the 900-second limit, so the refusal can come only from the stoppage cause.
  Match().seconds = 100, Match().stoppageCause = 9;
  EXPECT_FALSE(AUDIO_ClockSummary()) << "stoppage cause 9";
  EXPECT_TRUE(Posts().empty());
}

TEST_F(Colour, GameSummaryTellsEachSummaryOnceARequest) {
  // The score summary is drawn first; at 0-0 in the first period it has
  // nothing to say, so the second try tells the clock.
  rand_.Seed(SeedFor(0, 1));
  // 800 seconds passes both the request's minimum of 60 and the clock summary's maximum of 900.
  Match().seconds = 800;
  EXPECT_TRUE(AUDIO_ColourRequest(-1, -1));
  std::vector<cue_fixture::Post> posts = Posts();
  ASSERT_EQ(posts.size(), 1u);
  EXPECT_EQ(posts[0].number, 45);
  // Neither can speak: two tries, then false.
  Match().seconds = 1000;
  EXPECT_FALSE(AUDIO_ColourRequest(-1, -1));
  EXPECT_TRUE(Posts().empty());
  // With both able to speak, the first draw decides; a summary told is not drawn again.
  Match().seconds = 800, Match().teams[0].goals = 1;
  // The first draw picks the clock and the second the score, so a post numbered 45 proves that the
  // first draw was followed.
  rand_.Seed(SeedFor(1, 0));
  EXPECT_TRUE(AUDIO_GameSummary());
  posts = Posts();
  ASSERT_EQ(posts.size(), 1u);
  EXPECT_EQ(posts[0].number, 45);
  // The same seed again: the first draw now lands on the clock, already told, and the second finds
  // the score.
  rand_.Seed(SeedFor(1, 0));
  EXPECT_TRUE(AUDIO_GameSummary()) << "the clock was told: the second try takes the score";
  posts = Posts();
  ASSERT_EQ(posts.size(), 1u);
  EXPECT_EQ(posts[0].number, 46);
  EXPECT_FALSE(AUDIO_GameSummary()) << "both told";
  // AUDIO_GameSummary leaves its told flags standing when called directly, so this request finds
  // nothing to say, yet it clears them on its way out and the next one succeeds.
  EXPECT_FALSE(AUDIO_ColourRequest(-1, -1)) << "still told within this request";
  EXPECT_TRUE(AUDIO_ColourRequest(-1, -1)) << "the request cleared both flags as it ended";
}

TEST_F(Colour, HotFlagsFromRatings) {
  struct Row {
    const char* what;
    std::function<void(CueMatchView&)> setup;
    int32_t flags;
  };
  // Builds a setup that writes the given ratings for handle 3. The inner lambda copies the list,
  // so it stays valid after this call returns.
  const auto ratings = [](std::vector<std::pair<int, int32_t>> values) {
    return [=](CueMatchView& m) {
      for (const auto& [k, v] : values) m.byteRating[3][k] = v;
    };
  };
  // The cases pin the cutoffs: an average of 80 sets nothing, while r9 at 81 sets 0x40, and only
  // at position 4. Flags add up, as in 2 + 0x80.
  const std::vector<Row> rows = {
      {"nothing high", nullptr, 0},
      {"a star", [](CueMatchView& m) { m.star[3] = true; }, 32},
      {"r4 and r5 high", ratings({{4, 90}, {5, 90}}), 2 + 0x80},
      {"r4 and r5 averaging 80", ratings({{4, 80}, {5, 80}}), 0},
      {"r9 high at position 4", [&](CueMatchView& m) { ratings({{9, 81}})(m), m.positionCode[3] = 4; }, 0x40},
      {"r9 high elsewhere", ratings({{9, 81}}), 0},
      {"position 1 forward's average", [&](CueMatchView& m) {
         ratings({{11, 90}, {10, 90}, {6, 90}, {0, 90}})(m), m.positionCode[3] = 1;
       }, 0x10 + 8 + 4},
      {"the second average", ratings({{7, 90}, {3, 90}, {2, 90}, {0, 90}}), 1},
      {"an attribute byte stops after the first checks", [&](CueMatchView& m) {
         // The attribute byte ends the checks early, so only r4's 0x80 remains.
         ratings({{4, 90}, {11, 90}, {6, 90}})(m), m.attributeByte2[3] = 1;
       }, 0x80},
      {"a goalie", [&](CueMatchView& m) { ratings({{4, 90}})(m), m.objectKind[3] = 1; }, 0},
      {"the shootout", [&](CueMatchView& m) { ratings({{4, 90}})(m), m.shootout = true; }, 0},
  };
  for (const Row& row : rows) {
    Fresh();
    if (row.setup) row.setup(Match());
    EXPECT_EQ(AUDIO_HotPlayerFlags(3), row.flags) << row.what;
  }
  // Handles run from 0 to 39 for two teams of 20, so 40 and -1 lie just outside and give no flags.
  EXPECT_EQ(AUDIO_HotPlayerFlags(40), 0);
  EXPECT_EQ(AUDIO_HotPlayerFlags(-1), 0);
}

TEST_F(Colour, EachSkatersLineOnceUntilTheReset) {
  // Handle 23 is team 1, slot 3; its star is the 32 in the post, next to speech id 123.
  Match().star[23] = true;
  EXPECT_TRUE(AUDIO_PlayerLine(1, 3));
  std::vector<cue_fixture::Post> posts = Posts();
  ASSERT_EQ(posts.size(), 1u);
  EXPECT_EQ(posts[0].number, 76);
  EXPECT_EQ(posts[0].First(3), (std::vector<int32_t>{cue_fixture::speechOf(23), 32, 0}));
  EXPECT_FALSE(AUDIO_PlayerLine(1, 3));
  // This skater has no hot flag at all and is still told, so the flags do not decide whether a
  // line is spoken.
  EXPECT_TRUE(AUDIO_PlayerLine(0, 3)) << "the other team's slot 3 has its own flag";
  EXPECT_FALSE(AUDIO_PlayerLine(1, 18)) << "a goalie";
  // Empties the log, so the single post counted after the reset is the new one.
  Posts();
  AUDIO_ResetCueState();
  EXPECT_TRUE(AUDIO_PlayerLine(1, 3));
  EXPECT_EQ(Posts().size(), 1u);
  AUDIO_SetSoundEventsActive(false, 0, 0);
  // Slot 4 has not been told yet, so only the closed posting can refuse it.
  EXPECT_FALSE(AUDIO_PlayerLine(1, 4)) << "posting closed";
}

}  // namespace colour_commentary_test
