// The stoppage presentations over a scripted director and replay manager:
// the script, side, player and flags of each presentation kind (typed from
// the kind table), the request's arguments from the calculators, the segment
// walk with its replay, the skip, the filler and the shootout's call.
#include <algorithm>
#include <cstring>
#include <vector>

#include "audio/cues/cue_fixture.h"
#include "cmn/ai/actions/user_controls.h"
#include "cmn/ai/flow/game_flow.h"
#include "cmn/storyteller2/presentation_args.h"
#include "cmn/storyteller2/story_teller.h"
#include "fake_stage.h"
#include "platform/math/rand.h"

namespace story_replay_test {

using story_stage_fake::FakeStage;

// The reader hook is a plain function and can't reach the fixture, so the view it serves lives in
// a static shared by the tests. SetUp assigns a fresh value, and without that the goalie and
// skater changes of one test would reach the next.
PresentationView& view() {
  static PresentationView match;
  return match;
}
// Copies the view at the moment of the call, so a test has to change view() before the Prepare or
// Request that is meant to see the change.
void readView(PresentationView* out) { *out = view(); }
// Ignores the script it is asked about and answers 5, which matches the five parameters the
// request test compares.
uint32_t fiveDeclared(int) { return 5; }

constexpr int32_t kShootoutAttemptPost = 225;
constexpr int32_t kPresentationSoundPost = 231;

// Builds a highlight with priority 1. The setters return the object itself, so a table row can
// chain its payload, as in Highlight(9).H(36, 1).H(38, 10).
struct Highlight {
  StoryHighlight h;
  // A replay kind of 0 or more comes with pin 0, and the default of -1 leaves the highlight
  // unpinned. The default length of 100 is a goal's payload length, and the replay table passes 60
  // to show that a goal replay is then refused.
  Highlight(int16_t kind, int16_t replayKind = -1, int32_t length = 100) {
    h.action[STORY_ACTION_PRIORITY] = 1;
    h.action[STORY_ACTION_PRESENTATION] = kind;
    h.action[STORY_ACTION_REPLAY] = replayKind;
    h.data.length = length;
    h.pin = replayKind >= 0 ? 0 : -1;
  }
  // Stores a signed value as its raw byte: B(29, -1) writes 0xFF, which a signed reader sees as
  // -1.
  Highlight& B(int at, int8_t v) {
    h.data.bytes[at] = static_cast<uint8_t>(v);
    return *this;
  }
  // The copy through memcpy works at any offset, aligned or not, and keeps the machine's byte
  // order. The offset must leave room for two bytes in the payload.
  Highlight& H(int at, int16_t v) {
    std::memcpy(h.data.bytes + at, &v, 2);
    return *this;
  }
  // Same as H for four bytes, so W(48, 50000) fills bytes 48 to 51.
  Highlight& W(int at, int32_t v) {
    std::memcpy(h.data.bytes + at, &v, 4);
    return *this;
  }
};

// CStoryReplay and the hooks it uses are static, so their state outlives a test. The fixture
// therefore installs its stage, readers and generator before each test and takes them out again
// afterwards.
class StoryReplay : public cue_fixture::CueTest {
 protected:
  void SetUp() override {
    CueTest::SetUp();
    STORY_SetPresentationReader(readView);
    STORY_SetDeclaredArgumentsSource(fiveDeclared);
    view() = PresentationView{};
    STORY_ResetPresentationState();
    // A fixed seed makes the draws of the filler test the same on each run.
    rand_.Seed(7);
    RAND_setgenerator(&rand_);
    STORY_SetStage(&stage);
    CStoryReplay::Init();
    // The rows of the goal kinds expect this 23 back as their player. It is lost whenever a test
    // assigns a new FakeStage, so the kind table has to set it again.
    stage.rulePlayer = 23;
  }
  // The presentation is stopped while the stage is still installed. Stage and generator are
  // members of the fixture, so their pointers must be withdrawn before it is destroyed. The skip
  // request and skip state are global too and would otherwise reach the next test.
  void TearDown() override {
    CStoryReplay::Stop();
    CStoryReplay::Init();
    STORY_SetStage(nullptr);
    RAND_setgenerator(nullptr);
    STORY_SetPresentationReader(nullptr);
    STORY_SetDeclaredArgumentsSource(nullptr);
    STORY_ResetPresentationState();
    USER_ClearSkipRequest();
    USER_SetSkipState(0);
    CueTest::TearDown();
  }
  // Reading Posts() also empties it, so the result covers the posts since the last read, and a
  // second count straight afterwards gives 0.
  int CountPosts(int32_t number) {
    int n = 0;
    for (const cue_fixture::Post& post : Posts()) n += post.number == number;
    return n;
  }
  // Update calls until the presentation finishes, at most limit; each replay ends at once.
  int RunToEnd(int limit = 10) {
    for (int calls = 1; calls <= limit; ++calls) {
      // A replay started by the previous call would hold the walk, so its flag is dropped before
      // the next Update. The result is the number of the call that finished, or -1 when the limit
      // ran out.
      stage.replaying = false;
      if (CStoryReplay::Update()) return calls;
    }
    return -1;
  }

  // Tests reset the stage by assigning FakeStage{} to it. The object stays at the same address, so
  // the pointer given to STORY_SetStage remains valid.
  FakeStage stage;
  PlatformRandom rand_;
};

// The rows go through Prepare alone. Begin would hand the request to the director and empty slot
// 0, and then there would be nothing left to compare.
TEST_F(StoryReplay, EachPresentationKindChoosesItsScriptSidePlayerAndFlags) {
  struct Row {
    Highlight highlight;
    // A plain function pointer, so the lambdas of the rows can't capture anything and get the
    // stage and the match view as arguments.
    void (*setUp)(FakeStage&, CueMatchView&);
    int32_t script, side, player;
    bool noSkip, second;
  };
  auto none = [](FakeStage&, CueMatchView&) {};
  const Row rows[] = {
      {Highlight(2), none, 65, -1, -1, false, false},
      {Highlight(3), none, 63, -1, -1, false, false},
      {Highlight(6), none, 63, -1, -1, false, false},
      {Highlight(4), none, 62, -1, -1, false, false},
      {Highlight(5), none, 64, -1, -1, false, false},
      {Highlight(7), none, 85, -1, -1, false, false},
      {Highlight(8), none, 84, -1, -1, false, false},
      // the rink-line rule: no byte 5, words 36 and 38 level, byte 29 negative, goal kind 1
      {Highlight(9).B(29, -1), none, 40, 1, 23, false, true},
      {Highlight(9).B(5, 1), [](FakeStage& s, CueMatchView&) { s.goalKind = 2; }, 19, 1, 23, false, true},
      {Highlight(9).H(36, 1).H(38, 10), [](FakeStage& s, CueMatchView&) { s.goalKind = 2; }, 39, 1, 23, false, true},
      {Highlight(9).B(29, 3).B(28, 25), [](FakeStage& s, CueMatchView&) { s.goalKind = 2; }, 43, 1, 23, false, true},
      {Highlight(9).B(29, 3).B(28, 5).B(30, 1), [](FakeStage& s, CueMatchView&) { s.goalKind = 2; }, 42, 1, 23, false,
       true},
      {Highlight(9).B(29, 3), none, 41, 1, 23, false, true},
      {Highlight(10), none, 77, -1, -1, false, true},
      {Highlight(11), none, 75, -1, -1, false, true},
      {Highlight(12), none, 76, -1, -1, false, true},
      {Highlight(13), none, 74, -1, -1, false, true},
      {Highlight(14), none, 79, 0, -1, false, false},
      {Highlight(14), [](FakeStage&, CueMatchView& m) { m.teams[0].controllers = 0, m.teams[1].controllers = 1; }, 79, 1,
       -1, false, false},
      {Highlight(14),
       [](FakeStage&, CueMatchView& m) {
         // The two entries differ in their players, 4 and 25, and the row expects 25, so the test
         // shows that the last penalty of the list decides.
         m.penaltyCount = 2;
         m.penaltyList[0] = {4, 1, 0, 0, 2};
         m.penaltyList[1] = {25, 1, 1, 16, 5};
       },
       29, 1, 25, false, false},
      {Highlight(16), none, 82, -1, -1, false, false},
      {Highlight(18), none, 82, -1, -1, false, false},
      {Highlight(20), none, 82, -1, -1, false, false},
      {Highlight(22), none, 78, -1, -1, false, false},
      {Highlight(24), none, 78, -1, -1, false, false},
      {Highlight(25).W(0, 1), none, 90, 1, -1, false, false},
      {Highlight(26).W(0, 1), none, 16, 1, -1, false, false},
      {Highlight(43), none, 16, 0, -1, false, false},
      {Highlight(27).W(0, 1), none, 91, 1, -1, false, false},
      {Highlight(28).B(29, 22), none, 70, 1, 22, false, false},
      {Highlight(29).B(29, 3), none, 95, 0, 3, false, false},
      {Highlight(30).W(8, 12), none, 7, -1, -1, false, false},
      {Highlight(30).W(8, 13), none, 8, -1, -1, false, false},
      {Highlight(30).W(8, 7), [](FakeStage& s, CueMatchView&) { s.stoppagePlayer = 30; }, 24, 1, -1, false, false},
      {Highlight(30).W(8, 15), [](FakeStage&, CueMatchView& m) { m.endsFlag = true, m.puckZ = 10.0f; }, 23, 1, -1, false,
       false},
      {Highlight(30).W(8, 15), [](FakeStage&, CueMatchView& m) { m.puckZ = 10.0f; }, 23, 0, -1, false, false},
      {Highlight(31), none, 7, -1, -1, false, false},
      {Highlight(32), none, 8, -1, -1, false, false},
      {Highlight(33), none, 44, -1, -1, false, false},
      {Highlight(34).H(2, 2).H(8, 3), none, 35, -1, -1, false, false},
      {Highlight(34).H(2, 2).H(8, 5), none, 34, -1, -1, false, false},
      {Highlight(35).B(0, -1), [](FakeStage& s, CueMatchView&) { s.decided[1] = true; }, 32, -1, 23, false, false},
      {Highlight(35), [](FakeStage& s, CueMatchView&) { s.decided[1] = true; }, 33, -1, 23, false, false},
      {Highlight(35), [](FakeStage& s, CueMatchView&) { s.decided[3] = true; }, 36, -1, 23, false, false},
      {Highlight(35), none, 32, -1, 23, false, false},
      {Highlight(36), none, 30, -1, -1, false, false},
      {Highlight(37), none, 13, -1, -1, true, false},
      {Highlight(37).W(0, 3), [](FakeStage&, CueMatchView& m) { m.objectKind[3] = 1; }, 14, -1, -1, true, false},
      {Highlight(37), [](FakeStage& s, CueMatchView&) { s.networked = true; }, 11, -1, -1, true, false},
      // the penalty pair: situation 0 takes the last entry of a list; both players 7
      {Highlight(38).W(8, 7).W(12, 7), none, 92, 0, 7, true, false},
      {Highlight(39).W(8, 7).W(12, 7), [](FakeStage& s, CueMatchView&) { s.controlWord = 1; }, 56, 0, 7, true, false},
      {Highlight(40), none, 45, -1, -1, false, false},
      {Highlight(41), none, 47, -1, -1, false, false},
      {Highlight(42), none, 46, -1, -1, false, false},
      {Highlight(44).W(8, 1), none, 27, 1, -1, false, false},
      {Highlight(45), none, 0, -1, -1, false, false},
      {Highlight(50), none, 0, -1, -1, false, false},
      {Highlight(47), none, 6, -1, -1, false, false},
      {Highlight(48), none, 5, -1, -1, false, false},
      {Highlight(49), none, 1, -1, -1, false, false},
      {Highlight(51), none, 51, 1, 23, false, true},
      {Highlight(53), none, 51, 1, 23, false, true},
      {Highlight(52), none, 52, 1, 23, false, true},
      {Highlight(54), none, 52, 1, 23, false, true},
      {Highlight(55), [](FakeStage& s, CueMatchView&) { s.stoppagePlayer = 5; }, 15, 1, -1, false, false},
      {Highlight(55), [](FakeStage& s, CueMatchView&) { s.stoppagePlayer = 25; }, 15, 0, -1, false, false},
      {Highlight(56), [](FakeStage&, CueMatchView& m) { m.periodEndOutcome = 1; }, 87, 1, -1, false, false},
      {Highlight(57), [](FakeStage&, CueMatchView& m) { m.teams[0].shootoutGoals = 2; }, 32, 0, -1, false, false},
      {Highlight(1), none, STORY_NO_SCRIPT, -1, -1, false, false},
      {Highlight(15), none, STORY_NO_SCRIPT, -1, -1, false, false},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(testing::Message() << "kind " << row.highlight.h.action[STORY_ACTION_PRESENTATION] << " script "
                                    << row.script);
    // Without a new stage a goalKind or a decided flag from one row would still be set in the
    // next.
    stage = FakeStage{};
    stage.rulePlayer = 23;
    // The match view is a shared object handed out by reference. The row edits it in place, so the
    // whole of it is saved here and put back once Prepare has read it.
    const CueMatchView saved = cue_fixture::matchView();
    row.setUp(stage, cue_fixture::matchView());
    CStoryReplay::Prepare(&row.highlight.h);
    cue_fixture::matchView() = saved;
    EXPECT_EQ(CStoryReplay::SlotScript(0), row.script);
    EXPECT_EQ(CStoryReplay::SlotSide(0), row.side);
    EXPECT_EQ(CStoryReplay::SlotPlayer(0), row.player);
    EXPECT_EQ(CStoryReplay::NoSkip(), row.noSkip);
    EXPECT_EQ(CStoryReplay::SecondFlag(), row.second);
  }
  // A null highlight is accepted and leaves slot 0 without a script.
  CStoryReplay::Prepare(nullptr);
  EXPECT_EQ(CStoryReplay::SlotScript(0), STORY_NO_SCRIPT) << "no highlight";
}

TEST_F(StoryReplay, TheHitPresentationAlternatesAndAnInjuredPlayerTakesTheSecond) {
  std::vector<int32_t> scripts;
  // Four calls with the same payload run through two full turns, so the alternation has to be kept
  // between Prepare calls.
  for (int i = 0; i < 4; ++i) {
    // The temporary highlight lives until the end of this statement, which is long enough for
    // Prepare but not for any later use of the pointer.
    CStoryReplay::Prepare(&Highlight(58).B(1, 4).h);
    scripts.push_back(CStoryReplay::SlotScript(0));
  }
  EXPECT_EQ(scripts, (std::vector<int32_t>{66, 67, 66, 67}));
  // After four calls the turn is back at 66, so a 67 here can come only from the status word.
  stage.statusWord = 1;
  CStoryReplay::Prepare(&Highlight(58).B(1, 4).h);
  EXPECT_EQ(CStoryReplay::SlotScript(0), 67);
  stage.statusWord = 0;
  CStoryReplay::Prepare(&Highlight(58).B(1, 4).h);
  EXPECT_EQ(CStoryReplay::SlotScript(0), 66) << "the alternation is clear after 67";
}

TEST_F(StoryReplay, TheRequestCarriesTheCalculatorsArgumentsAndItsLineup) {
  // The arguments are worked out during Request, so side 1 is changed first.
  view().goalieInNet[1] = false;
  view().skaters[1] = 4;
  // Zero is a success and equals the index found in the stored request below. The refused requests
  // return -1.
  EXPECT_EQ(CStoryReplay::Request(1, 10, nullptr, 0, 0, 3), 0);
  const DirScriptRequest& request = CStoryReplay::SlotRequest(1);
  EXPECT_EQ(request.id, 10);
  EXPECT_EQ(request.index, 0);
  EXPECT_EQ(std::vector<int32_t>(request.parameters, request.parameters + 5), (std::vector<int32_t>{1, 1, 0, 0, 0}));
  ASSERT_EQ(stage.found.size(), 1u);
  EXPECT_EQ(stage.found[0].parameters[0], 1) << "the director gets the filled request";
  EXPECT_EQ(stage.lineups, std::vector<int32_t>{10});
  // A stoppage script whose calculator calls for a presentation sound.
  Posts();
  Highlight stoppage(32);
  CStoryReplay::Prepare(&stoppage.h);
  EXPECT_EQ(CStoryReplay::SlotScript(0), 8);
  // The post log was emptied just before Prepare, so this one sound comes from preparing script 8
  // and not from the earlier request.
  EXPECT_EQ(CountPosts(kPresentationSoundPost), 1);
  EXPECT_EQ(CStoryReplay::Request(0, STORY_NO_SCRIPT, nullptr, 0, -1, -1), -1);
  // The two requests are script 10 and the script 8 that Prepare asked for, so the call without a
  // script has added none.
  EXPECT_EQ(stage.found.size(), 2u) << "no script asks the director for nothing";
}

TEST_F(StoryReplay, NoFreeDirectorSlotClearsBothRequests) {
  // Slot 1 is filled first, so that the failing request for slot 0 has something in the other slot
  // to clear.
  ASSERT_GE(CStoryReplay::Request(1, 10, nullptr, 0, -1, -1), 0);
  stage.freeSlots = 0;
  EXPECT_EQ(CStoryReplay::Request(0, 65, nullptr, 0, -1, -1), -1);
  EXPECT_EQ(CStoryReplay::SlotScript(0), STORY_NO_SCRIPT);
  EXPECT_EQ(CStoryReplay::SlotScript(1), STORY_NO_SCRIPT);
  // With its request cleared the slot has nothing to start, so the call leaves the presentation
  // stopped and the director untouched.
  CStoryReplay::StartSlot(0);
  EXPECT_FALSE(CStoryReplay::IsRunning());
  EXPECT_TRUE(stage.started.empty());
}

TEST_F(StoryReplay, TheReplaySegmentWaitsForTheGoalReplayOfThePinnedSpan) {
  // The walk finds the replay by the segment's name: of these three, REPLAY alone asks for one.
  stage.segments[65] = {"INTRO", "REPLAY", "OUTRO"};
  // Word 48 is the start of the replayed span, and words 76 and 80 are the two players handed to
  // the replay. Replay kind 0 gives the highlight a pin.
  Highlight goal = Highlight(2, 0).W(48, 50000).W(76, 23).W(80, 21);
  CStoryReplay::Prepare(&goal.h);
  CStoryReplay::Begin(&goal.h);
  EXPECT_TRUE(CStoryReplay::IsRunning());
  EXPECT_EQ(CStoryReplay::PlayingScript(), 65);
  EXPECT_EQ(CStoryReplay::SlotScript(0), STORY_NO_SCRIPT) << "the request went to the director";
  // While the director is busy Update keeps the current segment. Once it is idle, one call moves
  // on by one segment.
  stage.busy = true;
  EXPECT_FALSE(CStoryReplay::Update()) << "the first segment plays";
  stage.busy = false;
  EXPECT_FALSE(CStoryReplay::Update());
  EXPECT_TRUE(stage.replays.empty()) << "the intro is no replay segment";
  // Empties the log, so that a post found after the next Update belongs to the start of the
  // replay.
  Posts();
  EXPECT_FALSE(CStoryReplay::Update());
  ASSERT_EQ(stage.replays.size(), 1u);
  EXPECT_EQ(stage.replays[0].kind, 0);
  EXPECT_EQ(stage.replays[0].start, 50000);
  EXPECT_EQ(stage.replays[0].end, stage.stoppageTime);
  EXPECT_EQ(stage.replays[0].players[0], 23);
  EXPECT_EQ(stage.replays[0].players[1], 21);
  EXPECT_TRUE(CStoryReplay::IsWaitingForReplay());
  EXPECT_FALSE(Posts().empty()) << "the goal replay line";
  // The stage is not busy now, so it is the running replay alone that holds the walk, over two
  // calls here.
  EXPECT_FALSE(CStoryReplay::Update()) << "waits while the replay runs";
  EXPECT_FALSE(CStoryReplay::Update());
  stage.replaying = false;
  EXPECT_TRUE(CStoryReplay::Update()) << "the last segment ends the script";
  EXPECT_FALSE(CStoryReplay::IsRunning());
  // The waiting calls must not start a segment twice: three segments give exactly 0, 1, 2.
  EXPECT_EQ(stage.segmentsStarted, (std::vector<int>{0, 1, 2}));
  EXPECT_EQ(stage.stopped, std::vector<int>{0});
  EXPECT_TRUE(CStoryReplay::Update()) << "a finished presentation stays finished";
}

TEST_F(StoryReplay, AGoalInAClosingScriptOrALostPinGetsNoReplay) {
  // Three cases: a decided goal whose closing script 33 refuses the replay, a goal whose pin is
  // gone, and the same goal with its pin held, which is replayed.
  struct Row {
    int16_t kind;
    bool decided, pinHeld;
    int32_t script;
  } rows[] = {{35, true, true, 33}, {2, false, false, 65}, {2, false, true, 65}};
  for (const Row& row : rows) {
    SCOPED_TRACE(row.kind);
    stage = FakeStage{};
    stage.segments[row.script] = {"REPLAY", "OUTRO"};
    stage.decided[1] = row.decided;
    stage.pinHeld = row.pinHeld;
    Highlight goal = Highlight(row.kind, 0).W(48, 50000);
    CStoryReplay::Prepare(&goal.h);
    EXPECT_EQ(CStoryReplay::SlotScript(0), row.script);
    CStoryReplay::Begin(&goal.h);
    // Two segments take two calls with or without a replay, because RunToEnd ends a replay before
    // the next call.
    EXPECT_EQ(RunToEnd(), 2);
    // The or binds tighter than the conditional, so either reason alone brings the expected number
    // down to 0.
    EXPECT_EQ(stage.replays.size(), row.decided || !row.pinHeld ? 0u : 1u);
  }
}

TEST_F(StoryReplay, TheReplayKindsHandTheirSpansAndPoints) {
  // Kind 1 starts at word 0 and runs to 100000. Kinds 3 and 5 use one time as both start and end,
  // and kind 11 reads both times from words 4 and 8. A missing player is -1.
  struct Row {
    Highlight highlight;
    int32_t lineup200;
    size_t replays;
    int32_t start, end, first, second;
  } rows[] = {
      {Highlight(2, 1, 60).W(0, 40000).B(13, 18).B(14, 0), 18, 1, 40000, 100000, 18, -1},
      {Highlight(2, 1, 60).W(0, 40000).B(13, 18).B(14, 0), 19, 0, 0, 0, 0, 0},   // another goalie in the line-up
      {Highlight(2, 1, 60).W(0, 120000).B(13, 18), 18, 0, 0, 0, 0, 0},           // after the stoppage
      {Highlight(2, 3, 60).W(0, 30000).W(4, 5), -1, 1, 30000, 30000, -1, -1},
      {Highlight(2, 3, 60).W(0, 30000).W(4, 22), -1, 0, 0, 0, 0, 0},             // stoppage types 22, 28, 29
      {Highlight(2, 5, 60).W(0, 30000).B(28, 4).B(29, 27), -1, 1, 30000, 30000, 4, 27},
      {Highlight(2, 11, 60).W(4, 30000).W(8, 31000).B(0, 4).B(1, 27), -1, 1, 30000, 31000, 4, 27},
      {Highlight(2, 7, 60), -1, 0, 0, 0, 0, 0},
      {Highlight(2, 0, 60).W(48, 50000), -1, 0, 0, 0, 0, 0},  // a goal's payload is 100 bytes
  };
  for (Row& row : rows) {
    SCOPED_TRACE(testing::Message() << "replay kind " << row.highlight.h.action[STORY_ACTION_REPLAY] << " lineup "
                                    << row.lineup200);
    stage = FakeStage{};
    stage.segments[65] = {"REPLAY", "OUTRO"};
    // The new stage has dropped the previous line-up, so it is set before Prepare and Begin. Kind
    // 1 is replayed when this number equals byte 13, as 18 does and 19 does not.
    stage.lineup200 = row.lineup200;
    CStoryReplay::Prepare(&row.highlight.h);
    CStoryReplay::Begin(&row.highlight.h);
    RunToEnd();
    // An assertion and not an expectation, because the lines below read the first replay and must
    // not run on an empty list.
    ASSERT_EQ(stage.replays.size(), row.replays);
    if (row.replays == 0) continue;
    EXPECT_EQ(stage.replays[0].kind, row.highlight.h.action[STORY_ACTION_REPLAY]);
    EXPECT_EQ(stage.replays[0].start, row.start);
    EXPECT_EQ(stage.replays[0].end, row.end);
    EXPECT_EQ(stage.replays[0].players[0], row.first);
    EXPECT_EQ(stage.replays[0].players[1], row.second);
  }
}

TEST_F(StoryReplay, ASkipEndsTheWalkAndTheNoSkipKindsHoldAgainstTheUser) {
  stage.segments[65] = {"A", "B", "C"};
  Highlight plain(2);
  CStoryReplay::Prepare(&plain.h);
  CStoryReplay::Begin(&plain.h);
  // A skip cuts the script short: one Update ends a walk that has three segments, and the
  // director's slot is stopped as at a normal end.
  stage.skip = true;
  EXPECT_TRUE(CStoryReplay::Update());
  EXPECT_FALSE(CStoryReplay::IsRunning());
  EXPECT_EQ(stage.stopped, std::vector<int>{0});
  // The match flow's skip check against the real flags.
  USER_SetSkipRequest();
  // The request is made once, before the loop. The three kinds that can't be skipped must leave it
  // standing, because kind 2 comes last and still has to be skipped by it.
  for (int16_t kind : {37, 38, 39, 2}) {
    SCOPED_TRACE(kind);
    stage = FakeStage{};
    Highlight h = Highlight(kind).W(8, 7).W(12, 7);
    CStoryReplay::Prepare(&h.h);
    CStoryReplay::Begin(&h.h);
    // The skip check has to meet a running presentation, otherwise a refusal would say nothing
    // about the kind.
    ASSERT_TRUE(CStoryReplay::IsRunning());
    EXPECT_EQ(GAMEFLOW_CheckSkip(), kind == 2);
    CStoryReplay::Stop();
    EXPECT_FALSE(CStoryReplay::NoSkip()) << "stopping clears the flags";
  }
  // Request and state are both withdrawn, and kind 2 has been stopped, so the last refusal is due
  // to the missing request alone.
  USER_ClearSkipRequest();
  USER_SetSkipState(0);
  EXPECT_FALSE(GAMEFLOW_CheckSkip()) << "nobody asked";
}

TEST_F(StoryReplay, TheShootoutScriptCallsTheAttemptAsItsSecondSegmentStarts) {
  cue_fixture::matchView().periodEndOutcome = 1;
  cue_fixture::matchView().shootoutAttempt = 3;
  cue_fixture::matchView().shootoutShooters[1][1] = 24;
  stage.segments[87] = {"A", "B", "C"};
  Highlight shootout(56);
  CStoryReplay::Prepare(&shootout.h);
  ASSERT_EQ(CStoryReplay::SlotScript(0), 87);
  CStoryReplay::Begin(&shootout.h);
  // Drops what Prepare and Begin have posted, so the counts below belong to the Update calls.
  Posts();
  EXPECT_FALSE(CStoryReplay::Update());
  EXPECT_EQ(CountPosts(kShootoutAttemptPost), 0) << "the first segment's end";
  EXPECT_FALSE(CStoryReplay::Update());
  EXPECT_EQ(CountPosts(kShootoutAttemptPost), 1);
  EXPECT_TRUE(CStoryReplay::Update());
  // The count is 0 again because the earlier count emptied the log, which shows that the attempt
  // is called once and not with each segment.
  EXPECT_EQ(CountPosts(kShootoutAttemptPost), 0);
}

TEST_F(StoryReplay, TheFillerRunsScript21WithOneOfTwoArguments) {
  std::vector<int32_t> arguments;
  for (int i = 0; i < 20; ++i) {
    // Draws from a copy, which foretells the value without moving the real generator. A value of
    // 1499 leaves 499 and gives argument 1, while 1500 leaves 500 and gives 2. The copy must be
    // taken right before StartFiller, or the two would be out of step.
    const uint32_t next = PlatformRandom(rand_).Next();
    CStoryReplay::StartFiller();
    ASSERT_TRUE(CStoryReplay::IsRunning());
    ASSERT_FALSE(stage.found.empty());
    EXPECT_EQ(stage.found.back().id, 21);
    EXPECT_EQ(stage.found.back().parameters[0], next % 1000 < 500 ? 1 : 2);
    arguments.push_back(stage.found.back().parameters[0]);
    // The filler is stopped in each round, so the running check of the next round proves a new
    // start.
    CStoryReplay::StopFiller();
    EXPECT_FALSE(CStoryReplay::IsRunning());
  }
  // Twenty even draws would all agree about twice in a million, and the fixed seed makes the
  // outcome repeat anyway.
  EXPECT_NE(std::count(arguments.begin(), arguments.end(), 1), 0);
  EXPECT_NE(std::count(arguments.begin(), arguments.end(), 2), 0);
  stage.freeSlots = 0;
  CStoryReplay::StartFiller();
  EXPECT_FALSE(CStoryReplay::IsRunning()) << "no director slot, no filler";
}

}  // namespace story_replay_test
