// The presentation scripts' argument calculators: rows of (script, payload,
// match) against the variant and arguments typed from their rules; the
// random ones against the same draws taken from a copy of the injected
// generator; the calculators' own state (cycling, six-way, shooter side).
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "audio/cues/cue_fixture.h"
#include "cmn/storyteller2/presentation_args.h"
#include "platform/math/rand.h"

namespace presentation_args_test {

// Runs the argument calculators of the presentation scripts through STORY_EvalVariable and
// compares the variant and five arguments they leave in the request. A test fills the shared match
// view and an event payload, and the calculators get the match through an installed reader that
// copies that view. Random scripts draw from a generator owned by the fixture, so a copy of it
// predicts their draws. Some calculators remember things between runs, so tests call Fresh where a
// case must not depend on the one before, and set the view only after it.
PresentationView& view() {
  static PresentationView match;
  return match;
}
// The view is copied each time the reader is called, so a change made through view() can be seen
// by a later run without installing the reader again.
void readView(PresentationView* out) { *out = view(); }
// Five is the number of arguments a request holds, so by default every slot counts as declared.
uint32_t fiveDeclared(int) { return 5; }
uint32_t sevenDeclared(int) { return 7; }
uint32_t twoDeclared(int) { return 2; }

// Builds an event payload at raw byte offsets: B writes one signed byte, W four bytes in the
// machine's own order. Both return the payload, so calls can be chained.
struct Payload {
  StoryEventData data;
  // A length of 100 takes in the highest offset written by these tests, byte 97.
  Payload() { data.length = 100; }
  Payload& B(int at, int8_t v) {
    data.bytes[at] = static_cast<uint8_t>(v);
    return *this;
  }
  Payload& W(int at, int32_t v) {
    std::memcpy(data.bytes + at, &v, 4);
    return *this;
  }
};

class PresentationArgs : public cue_fixture::CueTest {
 protected:
  void SetUp() override {
    CueTest::SetUp();
    STORY_SetPresentationReader(readView);
    STORY_SetDeclaredArgumentsSource(fiveDeclared);
    // The generator is a member of the fixture, so TearDown has to uninstall it before the fixture
    // is destroyed.
    RAND_setgenerator(&rand_);
    Fresh();
  }
  void TearDown() override {
    STORY_SetPresentationReader(nullptr);
    STORY_SetDeclaredArgumentsSource(nullptr);
    STORY_ResetPresentationState();
    RAND_setgenerator(nullptr);
    CueTest::TearDown();
  }
  // Puts back everything a run can depend on: the match view, the calculators' memory and the
  // random sequence. A view set up before this call is lost.
  void Fresh(uint32_t seed = 5) {
    view() = PresentationView{};
    STORY_ResetPresentationState();
    rand_.Seed(seed);
    // Reading the posts also empties the list, so dropping the result here leaves only later posts
    // to be counted.
    Posts();
  }
  // The request after the calculator of the script ran, every argument 9 before.
  static DirScriptRequest Run(int32_t script, Payload payload = Payload()) {
    // Filling the arguments with 9 shows which slots a calculator leaves alone. A 9 can also be a
    // computed result, as for script 5 with 8 in byte 24.
    DirScriptRequest request;
    request.id = script;
    request.index = 0;
    for (int32_t& value : request.parameters) value = 9;
    STORY_EvalVariable(&request, &payload.data, 0);
    return request;
  }
  static std::vector<int32_t> Args(const DirScriptRequest& r) { return {r.parameters, r.parameters + 5}; }
  // The next draws r = RAND_next mod 1000, without drawing them.
  std::vector<int32_t> Peek(int n) {
    // The draws come from a copy, so the installed generator stays where it was and the next run
    // gets the same numbers. Call this before the run, not after.
    PlatformRandom copy = rand_;
    std::vector<int32_t> out;
    for (int i = 0; i < n; ++i) out.push_back(static_cast<int32_t>(copy.Next() % 1000));
    return out;
  }

  PlatformRandom rand_;
};

TEST_F(PresentationArgs, FixedScriptsByPayloadAndMatch) {
  struct Row {
    int32_t script;
    Payload payload;
    std::function<void(PresentationView&)> setup;
    std::vector<int32_t> args;
  };
  const auto situation = [](int32_t word, int32_t off) {
    // The inner function runs after the outer one has returned, so it must capture word and off by
    // value.
    return [=](PresentationView& m) { m.situation[23] = word, m.offIce[1] = off; };
  };
  // Player 23 is stored as the word at byte 76, which is why the situation helper writes index 23
  // of the view.
  const Payload scorer = Payload().W(76, 23);
  // Trailing nines are slots the script does not write; script 31 writes none. Where a kind is
  // turned into a code, the values agree with the next test: script 70 turns infraction 9 into 2,
  // and script 72 turns 16 into 14.
  const std::vector<Row> rows = {
      {2, Payload(), nullptr, {0, 0, 0, 0, 0}},
      {96, Payload(), nullptr, {0, 0, 0, 0, 0}},
      {31, Payload(), nullptr, {9, 9, 9, 9, 9}},
      {29, Payload(), nullptr, {0, 9, 9, 9, 9}},
      {65, Payload(), nullptr, {0, 0, 9, 9, 9}},
      {15, Payload(), nullptr, {0, 0, 0, 9, 9}},
      {0, scorer, situation(0, 1), {0, 0, 0, 9, 9}},
      {0, scorer, situation(2, 0), {0, 0, 1, 9, 9}},
      {0, scorer, situation(3, 1), {0, 0, 2, 9, 9}},
      {0, scorer, situation(3, 3), {0, 0, 4, 9, 9}},
      {0, scorer, situation(3, 4), {0, 0, 0, 9, 9}},
      {0, scorer, situation(5, 1), {0, 0, 0, 9, 9}},
      {1, scorer, situation(3, 3), {0, 3, 9, 9, 9}},
      {1, scorer, situation(3, 1), {0, 2, 9, 9, 9}},
      {5, Payload().B(24, 3).B(25, 3), nullptr, {0, 0, 0, 9, 9}},
      {6, Payload().B(24, 2).B(25, 2), nullptr, {1, 0, 0, 9, 9}},
      {5, Payload().B(24, 2).B(25, 3), nullptr, {7, 0, 0, 9, 9}},
      {5, Payload().B(24, 8), nullptr, {9, 0, 0, 9, 9}},
      {10, Payload(), nullptr, {0, 0, 9, 9, 9}},
      {10, Payload(), [](PresentationView& m) { m.goalieInNet[1] = false, m.skaters[0] = 4; }, {1, 1, 9, 9, 9}},
      {17, Payload(), nullptr, {1, 9, 9, 9, 9}},
      {64, Payload().B(4, 2), nullptr, {1, 9, 9, 9, 9}},
      {25, Payload().B(0, 1), nullptr, {0, 9, 9, 9, 9}},
      {63, Payload().B(5, 1), nullptr, {1, 0, 0, 9, 9}},
      {41, Payload().B(1, 1).B(2, 1), nullptr, {0, 0, 9, 9, 9}},
      {41, Payload().B(1, 1), nullptr, {1, 0, 9, 9, 9}},
      {45, Payload(), [](PresentationView& m) { m.periodCounter = 1, m.offIce[0] = 2, m.offIce[1] = 7; },
       {1, 2, 3, 9, 9}},
      {51, Payload().B(26, 1), nullptr, {1, 0, 1, 9, 9}},
      {66, Payload().B(0, 3).B(1, 24), [](PresentationView& m) { m.situation[3] = 1; }, {9, 9, 3, 9, 9}},
      {67, Payload().B(0, 3).B(1, 24), [](PresentationView& m) { m.situation[24] = 1; }, {9, 9, 0, 9, 9}},
      {70, Payload().W(4, 9).B(28, 23), nullptr, {2, 0, 4, 9, 9}},
      {72, Payload().W(4, 16).B(28, 23), [](PresentationView& m) { m.penaltyRecord[23] = true, m.offIce[1] = 1; },
       {14, 0, 1, 9, 9}},
      {70, Payload().W(4, 30).B(28, 23), [](PresentationView& m) { m.penaltyRecord[23] = true; }, {0, 0, 2, 9, 9}},
      {95, Payload().W(4, 12).B(28, 23), nullptr, {12, 4, 0, 12, 9}},
      {74, scorer, situation(2, 0), {0, 0, 1, 9, 9}},
      {75, scorer, situation(3, 0), {0, 0, 0, 9, 9}},
      {77, scorer, nullptr, {1, 0, 0, 9, 9}},
      {78, Payload().B(96, 0).B(97, 8), nullptr, {11, 0, 0, 9, 9}},
      {78, Payload().B(96, 1).B(97, 10), nullptr, {5, 0, 0, 9, 9}},
      {78, Payload().B(96, 2).B(97, 19), nullptr, {19, 0, 0, 9, 9}},
      {78, Payload().B(96, 0).B(97, 2), nullptr, {0, 0, 0, 9, 9}},
      {79, Payload(), [](PresentationView& m) { m.refereeCall = 22; }, {9, 9, 9, 9, 9}},
      {79, Payload(), [](PresentationView& m) { m.refereeCall = 32; }, {5, 9, 9, 9, 9}},
      {79, Payload(), [](PresentationView& m) { m.refereeCall = 30; }, {0, 9, 9, 9, 9}},
      {92, Payload(), [](PresentationView& m) { m.penaltyCount = 2, m.penalties[1].flags = 16; }, {0, 0, 1, 9, 9}},
      {94, Payload(), [](PresentationView& m) { m.penaltyCount = 1, m.penalties[0].flags = 8; }, {0, 0, 0, 9, 9}},
      {36, Payload(), [](PresentationView& m) { m.scoreWord[0] = 3, m.goalieInNet[0] = false, m.shootout = true; },
       {1, 1, 0, 9, 9}},
      {36, Payload(), [](PresentationView& m) { m.goalieInNet[0] = false; }, {0, 0, 0, 9, 9}},
  };
  for (const Row& row : rows) {
    // Each row starts from a clean match, since the setup functions change only a few fields and
    // would otherwise pile up.
    Fresh();
    // Calling an empty std::function throws, so rows without a setup are skipped here.
    if (row.setup) row.setup(view());
    EXPECT_EQ(Args(Run(row.script, row.payload)), row.args) << "script " << row.script;
  }
}

TEST_F(PresentationArgs, ShotKindAndInfractionCodes) {
  // Each row is byte 24, byte 25 and the code. Byte 25 matters for 2 and 3: the pair 3, 3 gives 0
  // while 3, 0 gives 6. Values outside 1 to 8 give 0.
  const int32_t shots[][3] = {{3, 3, 0}, {2, 2, 1}, {1, 0, 3}, {2, 0, 7}, {3, 0, 6}, {4, 0, 2},
                              {5, 0, 5}, {6, 0, 8}, {7, 0, 4}, {8, 0, 9}, {9, 0, 0}, {0, 0, 0}, {-1, 0, 0}};
  for (const auto& [b24, b25, code] : shots) EXPECT_EQ(STORY_ShotKindCode(b24, b25), code) << b24 << "," << b25;
  // The position is the infraction kind and the value its code, so kind 3 gives 8. Kinds 7 and 8
  // share code 10, and a negative kind gives 0.
  const int32_t infractions[] = {0, 4, 0, 8, 9, 5, 7, 10, 10, 2, 11, 1, 3, 12, 6, 15, 14, 13, 0};
  for (int32_t kind = 0; kind <= 18; ++kind) EXPECT_EQ(STORY_InfractionCode(kind), infractions[kind]) << kind;
  EXPECT_EQ(STORY_InfractionCode(-3), 0);
}

TEST_F(PresentationArgs, RandomScriptsTakeTheirBands) {
  struct Row {
    int32_t script;
    std::function<void(const std::vector<int32_t>& r, DirScriptRequest& want)> expect;
  };
  // Counts how many limits the draw has reached; a draw equal to a limit belongs to the next band.
  // With limits 250, 500 and 750, a draw of 249 gives 0, 250 gives 1 and 900 gives 3.
  const auto bands = [](int32_t r, std::initializer_list<int32_t> limits) {
    int32_t k = 0;
    for (int32_t limit : limits) {
      if (r < limit) return k;
      ++k;
    }
    return k;
  };
  // Each function turns the predicted draws into the expected request, changing only the fields
  // its script writes. Script 28 uses bands as an index into 0, 2, 3, 4, 5, so it does not give 1.
  // Script 26 has ten bands of 83, then 10 from 830 and 11 from 913.
  const std::vector<Row> rows = {
      {12, [&](auto& r, auto& w) { w.parameters[0] = bands(r[0], {250, 500, 750}); }},
      {24, [&](auto& r, auto& w) { w.parameters[0] = bands(r[0], {200, 400, 600, 800}); }},
      {28, [&](auto& r, auto& w) { w.parameters[0] = std::vector<int32_t>{0, 2, 3, 4, 5}[bands(r[0], {200, 400, 600, 800})]; }},
      {11, [&](auto& r, auto& w) { w.parameters[0] = bands(r[0], {125, 250, 375, 500, 625, 750, 875}); }},
      {26, [&](auto& r, auto& w) { w.parameters[0] = r[0] < 830 ? r[0] / 83 : r[0] < 913 ? 10 : 11; }},
      {39, [&](auto& r, auto& w) { w.parameters[0] = r[0] >= 500, w.parameters[1] = 0; }},
      {14, [&](auto&, auto& w) { w.parameters[0] = 0; }},
      {34, [&](auto& r, auto& w) { w.parameters[0] = r[0] >= 500 ? 1 : 0; }},
      {38, [&](auto& r, auto& w) {
         // The draw picks the variant here, while the arguments stay fixed at 3 and 0.
         w.index = bands(r[0], {250, 500, 750}), w.parameters[0] = 3, w.parameters[1] = 0;
       }},
      {21, [&](auto& r, auto& w) {
         // The results are not consecutive: draws from 500 to 699 give 5, and from 700 up give 7.
         w.parameters[0] = r[0] < 200 ? 0 : r[0] < 400 ? 1 : r[0] < 500 ? 2 : r[0] >= 700 ? 7 : 5;
       }},
      {52, [&](auto& r, auto& w) {
         // One draw fills both the third and the fifth argument, so the two are equal.
         const int32_t third = bands(r[0], {333, 666});
         w.parameters[0] = w.parameters[1] = w.parameters[3] = 0, w.parameters[2] = w.parameters[4] = third;
       }},
      {20, [&](auto& r, auto& w) {
         // Two draws are used, and their order matters: the first picks the variant, the second
         // the argument. A second draw of 165 gives 0, 166 gives 1 and 500 gives 3.
         w.index = r[0] < 200 ? 1 : 0;
         w.parameters[0] = r[1] <= 165 ? 0 : r[1] <= 332 ? 1 : r[1] < 500 ? 2 : r[1] <= 666 ? 3 : r[1] <= 833 ? 4 : 5;
       }},
  };
  for (const Row& row : rows) {
    for (uint32_t seed = 1; seed <= 40; ++seed) {
      Fresh(seed);
      // Taken before the run, which uses up the same draws. Two are enough, as script 20 is the
      // only row that looks at a second one.
      const std::vector<int32_t> r = Peek(2);
      DirScriptRequest want;
      want.id = row.script;
      want.index = 0;
      // The expected request starts out exactly like the one in Run, so slots the row does not set
      // must still be 9.
      for (int32_t& value : want.parameters) value = 9;
      row.expect(r, want);
      const DirScriptRequest got = Run(row.script, Payload().B(24, 1));
      EXPECT_EQ(got.index, want.index) << "script " << row.script << " seed " << seed;
      EXPECT_EQ(Args(got), Args(want)) << "script " << row.script << " seed " << seed;
    }
  }
  // Script 20's variant 1 posts sound event 231 with 16; script 8 posts it with 32.
  const uint32_t variantOne = [] {
    // Searches for a seed whose first draw is below 200, the band that gives variant 1, so the
    // test does not depend on a number picked by hand.
    for (uint32_t seed = 1;; ++seed) {
      PlatformRandom probe;
      probe.Seed(seed);
      if (probe.Next() % 1000 < 200) return seed;
    }
  }();
  // Besides seeding, this drops the posts left by the loop above; the count of two below relies on
  // it.
  Fresh(variantOne);
  // Script 22 is the one run here, and it also takes variant 1 on a first draw below 200.
  EXPECT_EQ(Run(22).index, 1);
  Run(8);
  const std::vector<cue_fixture::Post> posts = Posts();
  ASSERT_EQ(posts.size(), 2u);
  EXPECT_EQ(posts[0].number, 231);
  EXPECT_EQ(posts[0].values[0], 16);
  EXPECT_EQ(posts[1].values[0], 32);
}

TEST_F(PresentationArgs, ScriptElevenGivesZeroInANetworkMatch) {
  for (uint32_t seed = 1; seed <= 20; ++seed) {
    Fresh(seed);
    // Must follow Fresh, which replaces the whole view.
    view().networked = true;
    EXPECT_EQ(Run(11).parameters[0], 0) << seed;
  }
  view().optionBit11 = true;
  // The option gives 2, a value the draw alone does not produce: in the random rows script 34
  // gives 0 or 1.
  EXPECT_EQ(Run(34).parameters[0], 2);
}

TEST_F(PresentationArgs, CyclingSixWayAndRememberedShooterSide) {
  Fresh(17);
  PlatformRandom copy = rand_;
  // The first run takes one draw to choose where the cycle starts, and each later run moves on by
  // one. A start of 2 gives 2, 0, 1, 2 and so on; seven runs go round more than twice.
  const int32_t start = static_cast<int32_t>((copy.Next() + 1) % 3);
  for (int k = 0; k < 7; ++k) EXPECT_EQ(Run(13).parameters[0], (start + k) % 3) << k;
  // Starts at -1, outside the range 0 to 5, so the first value has nothing to clash with.
  int32_t previous = -1;
  for (int k = 0; k < 1000; ++k) {
    const int32_t value = Run(44).parameters[0];
    ASSERT_GE(value, 0);
    ASSERT_LT(value, 6);
    ASSERT_NE(value, previous) << "draw " << k;
    previous = value;
  }
  // Who is in play: a user's side 2, 1, 0 by play kind; a computer side 5, 4, 3.
  const int32_t codes[2][3] = {{5, 4, 3}, {2, 1, 0}};
  for (int user = 0; user < 2; ++user)
    for (int kind = 0; kind < 3; ++kind) {
      // Clears the side remembered from the previous pass, so script 82 below is what sets it.
      Fresh();
      view().shooterSide = 1, view().controllers[1] = user, view().playKind = kind;
      EXPECT_EQ(Args(Run(82)), (std::vector<int32_t>{codes[user][kind], 9, 9, 9, 9}));
      EXPECT_EQ(Args(Run(87)), (std::vector<int32_t>{codes[user][kind], 0, 0, 9, 9}));
      // Only the current side changes, to one with no user. Script 81 must still answer for side
      // 1, while script 87 follows the change. The two differ only in the passes where user is 1.
      view().shooterSide = 0;
      EXPECT_EQ(Run(81).parameters[0], codes[user][kind]) << "script 81 reads the side script 82 kept";
      EXPECT_EQ(Run(87).parameters[0], kind == 0 ? 5 : kind == 1 ? 4 : 3) << "script 87 reads the side now";
    }
}

TEST_F(PresentationArgs, PayloadPairsOffIceAndPenalties) {
  // Script 30: first words 0, 7, 7 with zero seconds give 0, 0, 0; 1, 7, 7 with a second word give 3, 3, 3.
  EXPECT_EQ(Args(Run(30, Payload().W(8, 0).W(4, 7).W(0, 7))), (std::vector<int32_t>{0, 0, 0, 9, 9}));
  // In these rows an argument is twice the first word, plus one if its second word is set: 1 with
  // 5 gives 3, and in the next row 0 with 1 gives 1 and 1 with 0 gives 2. A first word of 7
  // repeats the argument before it.
  EXPECT_EQ(Args(Run(30, Payload().W(8, 1).W(20, 5).W(4, 7).W(0, 7))), (std::vector<int32_t>{3, 3, 3, 9, 9}));
  EXPECT_EQ(Args(Run(30, Payload().W(8, 1).W(4, 0).W(16, 1).W(0, 1))), (std::vector<int32_t>{2, 1, 2, 9, 9}));

  // Scripts 59-61 with a = 2 (x = 1) and b = 3 (x = 2) off the ice.
  view().offIce[0] = 2, view().offIce[1] = 3;
  struct Row {
    int32_t script, b2, b3, b4;
    int32_t a1, a2;
  };
  const Row rows[] = {{61, 0, 0, 0, 1, 1}, {61, 0, 1, 0, 3, 1}, {61, 2, 0, 0, 2, 1}, {61, 2, 0, 1, 3, 1},
                      {59, 1, 1, 0, 2, 3}, {59, 2, 0, 1, 1, 3}, {60, 2, 0, 0, 1, 1}, {60, 2, 1, 1, 3, 3},
                      {60, 0, 0, 0, 1, 2}, {60, 0, 1, 1, 3, 3}};
  for (const Row& row : rows) {
    // The three numbers go into bytes 2, 3 and 4. The first argument is 0 in every row and the
    // last two stay untouched.
    const DirScriptRequest r = Run(row.script, Payload().B(2, row.b2).B(3, row.b3).B(4, row.b4));
    EXPECT_EQ(Args(r), (std::vector<int32_t>{0, row.a1, row.a2, 9, 9})) << row.script << " " << row.b2 << row.b3 << row.b4;
  }

  // Script 80: the drawn team 1 with its distinct penalties against team 0's.
  struct Penalties {
    std::vector<PresentationView::Penalty> list;
    // The drawn team's count comes first here, so the initialisers below read team 1 and then team
    // 0.
    int32_t off1, off0;
    std::vector<int32_t> args;
  };
  // The fourth row lists {1, 21, 0} twice to exercise the distinct count. The last row has four
  // penalties for team 1 and falls back to the same arguments as the row with none.
  const std::vector<Penalties> penalties = {
      {{}, 0, 0, {0, 1, 0, 9, 9}},
      {{{0, 3, 0}, {0, 4, 0}}, 0, 2, {1, 1, 1, 9, 9}},
      {{{1, 21, 0}}, 1, 0, {3, 0, 3, 9, 9}},
      {{{1, 21, 0}, {1, 21, 0}, {0, 3, 0}}, 2, 3, {4, 1, 10, 9, 9}},
      {{{1, 21, 0}, {1, 22, 0}, {1, 23, 0}, {0, 3, 0}, {0, 4, 0}, {0, 5, 0}}, 4, 1, {14, 1, 12, 9, 9}},
      {{{1, 21, 0}, {1, 22, 0}, {1, 23, 0}, {1, 24, 0}}, 0, 0, {0, 1, 0, 9, 9}},
  };
  STORY_SetPenaltyPresentationTeam(1);
  for (const Penalties& p : penalties) {
    // Only the view is replaced. Fresh would also reset the presentation state, and the team is
    // set just once, before the loop.
    view() = PresentationView{};
    view().penaltyCount = static_cast<int32_t>(p.list.size());
    for (size_t k = 0; k < p.list.size(); ++k) view().penalties[k] = p.list[k];
    view().offIce[1] = p.off1, view().offIce[0] = p.off0;
    EXPECT_EQ(Args(Run(80)), p.args) << p.list.size() << " penalties";
  }
}

TEST_F(PresentationArgs, EndOfPeriodScoreAndTheUsersSeries) {
  struct Row {
    const char* what;
    std::function<void(PresentationView&)> setup;
    std::vector<int32_t> args;
  };
  // The period counter starts at zero: 1 is the second period, 3 overtime and 4 the shootout. The
  // first argument moves with it, from 0 or 1 in normal play to 4 or 3 after overtime and 5 after
  // a shootout.
  const std::vector<Row> rows = {
      {"level after the first", [](PresentationView& m) { m.goals[0] = m.goals[1] = 1; }, {1, 0, 1, 9, 9}},
      {"not level after the second", [](PresentationView& m) { m.periodCounter = 1, m.goals[0] = 2; }, {0, 0, 0, 9, 9}},
      {"a series game, team 1 behind", [](PresentationView& m) { m.gameMode = 6, m.goals[0] = 2; }, {2, 0, 2, 9, 9}},
      {"level after overtime", [](PresentationView& m) { m.periodCounter = 3; }, {4, 0, 1, 9, 9}},
      {"decided in a shootout", [](PresentationView& m) { m.periodCounter = 4, m.goals[1] = 3, m.shootout = true; },
       {5, 1, 5, 9, 9}},
  };
  for (const Row& row : rows) {
    Fresh();
    row.setup(view());
    EXPECT_EQ(Args(Run(32)), row.args) << row.what;
  }
  // Decided in overtime: the last goal's copy replaces the payload (here the engine is off: zeros).
  Fresh();
  view().periodCounter = 3, view().goals[1] = 2;
  // Run works on its own copy of the payload, so this case calls the evaluator directly to see the
  // payload change.
  DirScriptRequest request;
  request.id = 32;
  Payload payload;
  // A length of 7 and a 5 in byte 0 differ from the expected 100 and 0, so a payload left alone
  // would fail the checks below.
  payload.data.length = 7;
  payload.B(0, 5);
  STORY_EvalVariable(&request, &payload.data, 0);
  EXPECT_EQ(request.parameters[0], 3);
  EXPECT_EQ(payload.data.length, 100);
  EXPECT_EQ(payload.data.bytes[0], 0);

  struct Series {
    const char* what;
    std::function<void(PresentationView&)> setup;
    int32_t third;
  };
  const std::vector<Series> series = {
      {"no series, no shootout", nullptr, 0},
      {"a shootout", [](PresentationView& m) { m.shootout = true; }, 1},
      {"option 6, the user ahead", [](PresentationView& m) { m.seriesOption[0] = 6, m.goals[0] = 2; }, 3},
      {"option 6, behind", [](PresentationView& m) { m.seriesOption[0] = 6, m.goals[1] = 2; }, 2},
      {"option 5 of team 1's user", [](PresentationView& m) {
         m.controllers[1] = 1, m.seriesOption[1] = 5, m.goals[1] = 2;
       }, 1},
      {"two users", [](PresentationView& m) { m.controllers[0] = m.controllers[1] = 1; }, 3},
      {"a team outside the league's identifiers", [](PresentationView& m) { m.teamId[0] = 60; }, 4},
  };
  for (const Series& row : series) {
    Fresh();
    // Both identifiers are set before the row's setup, so the last row can replace team 0's with
    // 60.
    view().teamId[0] = 40, view().teamId[1] = 41;
    if (row.setup) row.setup(view());
    // Only the third argument depends on the series, so the other four are not compared.
    EXPECT_EQ(Run(33).parameters[2], row.third) << row.what;
  }
}

TEST_F(PresentationArgs, DeclaredArgumentsAndNoScript) {
  STORY_SetDeclaredArgumentsSource(twoDeclared);
  // The declared count limits what gets cleared: the same script zeroes all five slots when five
  // are declared.
  EXPECT_EQ(Args(Run(2)), (std::vector<int32_t>{0, 0, 9, 9, 9}));
  STORY_SetDeclaredArgumentsSource(sevenDeclared);
  EXPECT_EQ(STORY_DeclaredArguments(2), 5) << "a script declaring more than five gets the five the request holds";
  // With seven declared, just the five existing slots are written.
  EXPECT_EQ(Args(Run(2)), (std::vector<int32_t>{0, 0, 0, 0, 0}));
  const std::vector<int32_t> untouched = {9, 9, 9, 9, 9};
  EXPECT_EQ(Args(Run(-1)), untouched) << "script -1 runs nothing";
  // Script 96 is the highest number with a result in the fixed rows; 97 changes nothing.
  EXPECT_EQ(Args(Run(97)), untouched);
  EXPECT_EQ(Run(-1).index, 0);
  // With neither request nor payload there is nothing to compare, so returning at all is the pass.
  STORY_EvalVariable(nullptr, nullptr, 0);
}

}  // namespace presentation_args_test
