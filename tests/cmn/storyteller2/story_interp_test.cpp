// The interpreter's trigger steps, the two highlight stacks and the replay
// pins, on small story sets written by the project's writer, with recording
// hooks in place of the match and a recording fake of the pinned replays.
#include "cmn/storyteller2/story_interp.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <string>
#include <vector>

#include "storygen/story_writer.h"

namespace {

// Drives the story interpreter with small stories and checks its instances, its two highlight
// stacks and its replay pins. Load writes the stories to an image, reads that into tables and
// starts the interpreter on them. Key then posts keys to an object, while Push puts a highlight
// straight onto a stack without any story. The interpreter reports through hooks that fill
// interpActions and interpRecorder and read interpUserTeam and interpNow. SetUp resets these
// globals, so tests that loop over rows call SetUp and TearDown around each row themselves.
struct InterpAction {
  int32_t story, state, object, action;
  bool operator==(const InterpAction&) const = default;
};

// The recorder's side: pins by handle, refusals on demand, and the release
// callback called from inside the unpin, as the recorder does.
struct InterpRecorder {
  struct Pin {
    int32_t handle, start, end, slot, size;
    StoryPinRelease release;
  };
  std::vector<Pin> pins;
  // Starts at 1 because the pin hook returns 0 for a refusal, so 0 can never be a real handle.
  int32_t nextHandle = 1;
  bool refuse = false;
  // Counts only the unpins that found their handle, so a second unpin of the same one does not
  // show here.
  int32_t unpins = 0;
};

// These live at file level because the hooks capture nothing and must still reach them.
std::vector<InterpAction> interpActions;
bool interpUserTeam[2] = {};
InterpRecorder interpRecorder;
int32_t interpNow = 1000;

StoryHooks InterpHooks() {
  StoryHooks hooks;
  hooks.action = [](int32_t story, int32_t state, int32_t object, int32_t action, const StoryEventData&) {
    interpActions.push_back({story, state, object, action});
  };
  // Objects without a team carry -1, so the range test has to come before the array is indexed.
  hooks.userTeam = [](int32_t team) { return (team == 0 || team == 1) && interpUserTeam[team]; };
  hooks.pin = [](int32_t start, int32_t end, StoryPinRelease release, int32_t slot, int32_t size) {
    if (interpRecorder.refuse) return 0;
    interpRecorder.pins.push_back({interpRecorder.nextHandle, start, end, slot, size, release});
    // Raised only after the pin was stored with the same number; a refused request uses up no
    // handle.
    return interpRecorder.nextHandle++;
  };
  hooks.unpin = [](int32_t handle) {
    auto it = std::find_if(interpRecorder.pins.begin(), interpRecorder.pins.end(),
                           [handle](const InterpRecorder::Pin& p) { return p.handle == handle; });
    if (it == interpRecorder.pins.end()) return false;
    // Copied because the erase below ends the life of the element, and its release and slot are
    // needed afterwards.
    const InterpRecorder::Pin pin = *it;
    interpRecorder.pins.erase(it);
    ++interpRecorder.unpins;
    // Called last, when the pin is already gone from the list and counted. The callback goes back
    // into the interpreter, which then sees a recorder that no longer holds this pin.
    pin.release(pin.slot);
    return true;
  };
  hooks.now = [] { return interpNow; };
  return hooks;
}

// Word 0 of a and b is the priority on stack A and on stack B, and word 3 is the replay, where -1
// means none. The next state is a position in the whole table, so the first state of a second
// story is not 0.
StorySourceTrigger On(int32_t key, int32_t next, int32_t threshold = 0, int16_t priorityA = 0, int16_t priorityB = 0,
                      int32_t action = 0, int32_t replay = -1) {
  StorySourceTrigger t;
  t.key = key;
  t.next = next;
  t.threshold = threshold;
  t.a[0] = priorityA;
  t.a[3] = replay;
  t.b[0] = priorityB;
  t.b[3] = replay;
  t.action = action;
  return t;
}

class StoryInterp : public ::testing::Test {
 protected:
  void SetUp() override {
    interpActions.clear();
    interpUserTeam[0] = interpUserTeam[1] = false;
    interpRecorder = InterpRecorder();
    interpNow = 1000;
  }
  // Tests that loop over rows call this themselves, and the framework calls it once more at the
  // end, so both free calls have to accept what was already freed.
  void TearDown() override {
    ST2_FreeInterpreter(interp);
    STORY_FreeTables(tables);
  }
  // Story i's states are numbered from the count of the states before it.
  void Load(const std::vector<std::vector<std::vector<StorySourceTrigger>>>& stories, int32_t stackA = ST2_STACK_A,
            int32_t stackB = ST2_STACK_B, int32_t instances = ST2_INSTANCES) {
    std::vector<StorySource> set;
    int32_t position = 0;
    for (size_t s = 0; s < stories.size(); ++s) {
      StorySource story{int32_t(s), "s" + std::to_string(s), {}};
      // Ids start at 100 to keep them apart from positions: for the third state State gives 2 and
      // ST2_FindState gives 102.
      for (const auto& triggers : stories[s]) story.states.push_back({100 + position++, "st", 0, triggers});
      set.push_back(story);
    }
    STORY_InitTables(tables, STORY_MAX_STORIES, STORY_MAX_STATES, STORY_MAX_TRIGGERS);
    const std::vector<uint8_t> image = STORYGEN_Write(set);
    // A failure here leaves only Load, not the test that called it, so the test goes on without a
    // started interpreter.
    ASSERT_TRUE(STORY_ReadStories(tables, image.data(), image.size()));
    ST2_InitInterpreter(interp, tables, InterpHooks(), ST2_OBJECTS, instances, stackA, stackB);
  }
  void Key(int32_t object, int32_t key) { ST2_PostKey(interp, object, key, StoryEventData()); }
  // Gives the position in the state table, not the state's id.
  int32_t State(int32_t instance) const { return interp.instances[size_t(instance)].state; }
  // Pushes a highlight with priority p for a subject straight onto a stack.
  int32_t Push(int32_t stack, int16_t priority, int32_t subject, int16_t replay = -1) {
    const int16_t action[4] = {priority, 1, 0, replay};
    // Gives 1 when the highlight was queued and 0 when the stack refused it.
    return ST2_PushAction(interp, stack, action, subject, 0, StoryEventData());
  }
  std::vector<int32_t> Priorities(int32_t stack) const {
    std::vector<int32_t> out;
    // The order list holds block numbers, best rank first, while the entries themselves stay in
    // block order. The result is therefore the ranking, not the order of the pushes.
    for (int32_t at : interp.stacks[stack].order) out.push_back(interp.stacks[stack].entries[size_t(at)].action[0]);
    return out;
  }

  StoryTables tables;
  StoryInterpreter interp;
};

// A trigger fires only when the visits to its state exceed the threshold. Key 9 finds 1 and then 2
// visits and is ignored, key 3 leads back to state 0, and on the third visit 3 > 2 lets it
// through.
TEST_F(StoryInterp, AThresholdOfTwoIgnoresTwoVisitsAndMovesOnTheThird) {
  // 0 -1-> 1, 1 -3-> 0, 1 -9 (threshold 2)-> 2
  Load({{{On(1, 1)}, {On(3, 0), On(9, 2, 2)}, {}}});
  const int32_t game = ST2_RegisterObject(interp, ST2_GAME, "game", -1, -1);
  ASSERT_EQ(ST2_StartStory(interp, game, 0), 0);
  for (int visit = 1; visit <= 3; ++visit) {
    Key(game, 1);
    ASSERT_EQ(State(0), 1);
    EXPECT_EQ(interp.instances[0].visits[1], visit);
    Key(game, 9);
    if (visit < 3) {
      EXPECT_EQ(State(0), 1) << "visit " << visit;
      Key(game, 3);
    }
  }
  EXPECT_EQ(State(0), 2);
  EXPECT_EQ(ST2_FindState(interp, game, 0), 102);
}

TEST_F(StoryInterp, AChainQueuesOnlyAtItsLastStateAndRunsEveryImmediateAction) {
  struct Row {
    const char* what;
    std::vector<std::vector<StorySourceTrigger>> states;
    int32_t endState;
    std::vector<int32_t> queuedA;  // priorities on stack A
    std::vector<InterpAction> actions;
  };
  // The state recorded with an action is the one just entered, so the move from 0 to 1 reports
  // 101. A trigger with action 0 records nothing. In the fourth row the first visit gives 1 > 1,
  // which is false, so the automatic trigger does not fire.
  const Row rows[] = {
      {"a plain move queues its actions and runs its action",
       {{On(1, 1, 0, 3, 0, 11)}, {}}, 1, {3}, {{0, 101, 0, 11}}},
      {"an automatic trigger on to a state: the entry queues nothing, the last state queues the automatic one's",
       {{On(1, 1, 0, 3, 0, 11)}, {On(0, 2, 0, 4, 0, 12)}, {}}, 2, {4}, {{0, 101, 0, 11}, {0, 102, 0, 12}}},
      {"an automatic trigger with a negative next state runs its action in the same key",
       {{On(1, 1, 0, 3)}, {On(0, -1, 0, 0, 0, 33)}}, 1, {3}, {{0, 101, 0, 33}}},
      {"an automatic trigger whose threshold is not met stops the chain without queueing",
       {{On(1, 1, 0, 3)}, {On(0, 0, 1, 4)}}, 1, {}, {}},
      {"a negative next state on the key itself: the action, no move",
       {{On(1, -1, 0, 3, 0, 7)}}, 0, {}, {{0, 100, 0, 7}}},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.what);
    // The fixture is reused for each row, so the globals are reset and the tables built anew to
    // keep one row's actions and entries out of the next.
    SetUp();
    Load({row.states});
    const int32_t game = ST2_RegisterObject(interp, ST2_GAME, "game", -1, -1);
    ASSERT_EQ(ST2_StartStory(interp, game, 0), 0);
    Key(game, 1);
    EXPECT_EQ(State(0), row.endState);
    EXPECT_EQ(Priorities(0), row.queuedA);
    EXPECT_EQ(interpActions, row.actions);
    TearDown();
  }
}

TEST_F(StoryInterp, UnderTheStepLimitAnInstanceMovesOnceAndAChainCompletes) {
  // Story 0: 0 -6-> 1 -21-> 2. Story 1: 0 -6-> 1 -auto-> 2, and 2 -21-> 0.
  Load({{{On(6, 1)}, {On(21, 2)}, {}}, {{On(6, 4)}, {On(0, 5)}, {On(21, 3)}}});
  const int32_t goalie = ST2_RegisterObject(interp, ST2_GOALIE, "goalie", 0, 19);
  ASSERT_EQ(ST2_StartStory(interp, goalie, 0), 0);
  ASSERT_EQ(ST2_StartStory(interp, goalie, 1), 1);
  ST2_ResetStepCounts(interp);
  // Has to follow the reset, which also sets the limit back to 0.
  interp.stepLimit = 1;
  Key(goalie, 6);
  Key(goalie, 21);
  // The limit is checked when a key arrives, not inside a chain. Key 6 takes instance 0 one step
  // and instance 1 two steps, and after that both have reached the limit of 1 and ignore key 21.
  EXPECT_EQ(State(0), 1) << "moved on key 6, not again on key 21";
  EXPECT_EQ(State(1), 5) << "the chain of key 6 completed";
  EXPECT_EQ(interp.instances[1].steps, 2) << "each step of the chain counts";
  ST2_ResetStepCounts(interp);
  // A limit of 0 means no limit, so key 21 now moves both instances.
  EXPECT_EQ(interp.stepLimit, 0);
  Key(goalie, 21);
  EXPECT_EQ(State(0), 2);
  EXPECT_EQ(State(1), 3);
}

// Key 1 moves 0 to 1, then the automatic triggers move 1 to 2 with action 5 and 2 to 1 with action
// 6. With three states the fourth step is counted but not taken, which leaves the instance in
// state 1. Without this bound one key would loop forever.
TEST_F(StoryInterp, ACircleOfAutomaticTriggersStopsAfterAsManyStepsAsTheStoryHasStates) {
  Load({{{On(1, 1)}, {On(0, 2, 0, 0, 0, 5)}, {On(0, 1, 0, 0, 0, 6)}}});
  const int32_t game = ST2_RegisterObject(interp, ST2_GAME, "game", -1, -1);
  ASSERT_EQ(ST2_StartStory(interp, game, 0), 0);
  Key(game, 1);
  EXPECT_EQ(interp.instances[0].steps, 4) << "three moves and the refused fourth";
  EXPECT_EQ(interpActions.size(), 2u);
  EXPECT_EQ(State(0), 1);
}

// A start gives the number of the new instance, or -1. One object can run several stories, and a
// key goes to all of them: key 1 to a moves instances 0 and 2 but leaves instance 1, the same
// story run by b.
TEST_F(StoryInterp, KeysReachOnlyTheirObjectAndStartsStopAtTheInstances) {
  Load({{{On(1, 1)}, {}}, {{On(1, 3)}, {}}}, ST2_STACK_A, ST2_STACK_B, 3);
  const int32_t a = ST2_RegisterObject(interp, ST2_SKATER, "a", 0, 1);
  const int32_t b = ST2_RegisterObject(interp, ST2_SKATER, "b", 1, 21);
  EXPECT_EQ(ST2_StartStory(interp, a, 0), 0);
  EXPECT_EQ(ST2_StartStory(interp, b, 0), 1);
  EXPECT_EQ(ST2_StartStory(interp, a, 1), 2);
  EXPECT_EQ(ST2_StartStory(interp, b, 1), -1) << "the instances are used up";
  EXPECT_EQ(ST2_StartStory(interp, a, 2), -1) << "no such story";
  Key(a, 1);
  EXPECT_EQ(ST2_FindState(interp, a, 0), 101);
  EXPECT_EQ(ST2_FindState(interp, b, 0), 100);
  EXPECT_EQ(ST2_FindState(interp, a, 1), 103);
  EXPECT_EQ(ST2_FindState(interp, b, 1), -1);
  Key(a, 77);  // no trigger: dropped
  EXPECT_EQ(ST2_FindState(interp, a, 0), 101);
}

// Story 1 is started first, so instance numbers and story numbers differ and a mix-up between them
// would show.
TEST_F(StoryInterp, RestartAndTheSnapshotBlock) {
  Load({{{On(1, 1)}, {}}, {{On(1, 3)}, {}}});
  const int32_t a = ST2_RegisterObject(interp, ST2_SKATER, "a", 0, 1);
  const int32_t b = ST2_RegisterObject(interp, ST2_TEAM, "b", 1, -1);
  ST2_StartStory(interp, b, 1);
  ST2_StartStory(interp, a, 0);
  Key(a, 1);
  Key(b, 1);
  uint8_t block[ST2_SNAPSHOT_BYTES];
  ST2_SnapshotInstances(interp, block);
  // Words of 16 bits, low byte first: the count 2, then three words per instance in the order of
  // starting. The first gives 1, 1, 103 for object b in story 1, the second 0, 0, 101 for object a
  // in story 0; the third word is the state's id.
  const uint8_t head[] = {2, 0, 1, 0, 1, 0, 103, 0, 0, 0, 0, 0, 101, 0};
  EXPECT_TRUE(std::equal(std::begin(head), std::end(head), block));
  EXPECT_TRUE(std::all_of(block + sizeof head, block + ST2_SNAPSHOT_BYTES, [](uint8_t x) { return x == 0; }));
  ST2_RestartInstances(interp);
  EXPECT_EQ(ST2_FindState(interp, a, 0), 100);
  EXPECT_EQ(ST2_FindState(interp, b, 1), 102);
  // Visits are kept per state of the instance's own story, so there are two here although the
  // states sit at positions 2 and 3. Standing in the first state already counts as a visit.
  EXPECT_EQ(interp.instances[0].visits, (std::vector<int32_t>{1, 0}));
}

TEST_F(StoryInterp, AFullStackReplacesItsLastEntryOnlyForAPriorityNotBelowIt) {
  Load({});
  const int32_t game = ST2_RegisterObject(interp, ST2_GAME, "game", -1, -1);
  for (int i = 0; i < 5; ++i) ASSERT_EQ(Push(0, 3, game), 1);
  // Taken before the sixth push, since the newcomer may use the same block and only the serial
  // tells the two apart.
  const uint32_t last = interp.stacks[0].entries[size_t(interp.stacks[0].order.back())].serial;
  EXPECT_EQ(Push(0, 3, game), 1) << "a sixth of priority 3 replaces the last";
  EXPECT_EQ(interp.stacks[0].count, 5);
  EXPECT_EQ(ST2_FindSerial(interp, 0, last), -1);
  EXPECT_EQ(Push(0, 2, game), 0) << "a priority 2 is refused";
  EXPECT_EQ(Priorities(0), (std::vector<int32_t>{3, 3, 3, 3, 3}));
}

// Stack B is full after three entries. The user's entries of priority 1 rank at 12, yet they are
// compared by their plain priority when a newcomer wants the last place, so 2 replaces 1. Compared
// by rank, 2 against 12 would be refused.
TEST_F(StoryInterp, RankingUsesTheUserTeamBonusAndReplacementDoesNot) {
  Load({});
  interpUserTeam[1] = true;
  const int32_t game = ST2_RegisterObject(interp, ST2_GAME, "game", -1, -1);
  const int32_t user = ST2_RegisterObject(interp, ST2_SKATER, "user", 1, 25);
  const int32_t other = ST2_RegisterObject(interp, ST2_TEAM, "other", 0, -1);
  for (int i = 0; i < 3; ++i) ASSERT_EQ(Push(1, 1, user), 1);
  EXPECT_EQ(ST2_EntryScore(interp, interp.stacks[1].entries[0]), 12);
  EXPECT_EQ(Push(1, 2, game), 1) << "the last user entry's priority 1 is not above 2";
  EXPECT_EQ(Priorities(1), (std::vector<int32_t>{1, 1, 2})) << "ranks 12, 12, 2";
  EXPECT_EQ(Push(1, 1, other), 0) << "the last is the game's priority 2";
  EXPECT_EQ(Push(1, 3, other), 1);
  EXPECT_EQ(Priorities(1), (std::vector<int32_t>{1, 1, 3}));
}

// A removal fills the gap with the last block, so block numbers are not stable: what was block 3
// is block 1 afterwards. Code that keeps an entry number across a removal may end up at another
// entry.
TEST_F(StoryInterp, EqualRanksKeepBlockOrderThroughPushesAndRemovals) {
  Load({});
  const int32_t game = ST2_RegisterObject(interp, ST2_GAME, "game", -1, -1);
  Push(0, 2, game);  // block 0
  Push(0, 3, game);  // block 1
  Push(0, 2, game);  // block 2
  Push(0, 3, game);  // block 3
  // Both entries of priority 3 come first, block 1 before 3, then those of priority 2, block 0
  // before 2.
  EXPECT_EQ(interp.stacks[0].order, (std::vector<int32_t>{1, 3, 0, 2}));
  ST2_RemoveEntry(interp, 0, 1);  // block 3 moves into place 1
  EXPECT_EQ(interp.stacks[0].order, (std::vector<int32_t>{1, 0, 2}));
  EXPECT_EQ(Priorities(0), (std::vector<int32_t>{3, 2, 2}));
  ST2_ClearStack(interp, 0);
  EXPECT_EQ(interp.stacks[0].count, 0);
  EXPECT_TRUE(interp.stacks[0].order.empty());
}

TEST_F(StoryInterp, PickTakesTheBetterHeadAndAOnATie) {
  struct Row {
    std::vector<int16_t> a, b;
    int32_t stack;
    int16_t priority;
  };
  // Only the best entry of each stack counts, not the first one pushed: with B holding 1 and 4,
  // its 4 beats the 3 on A.
  const Row rows[] = {
      {{}, {}, ST2_NO_STACK, 0}, {{2}, {}, ST2_STACK_CURRENT, 2}, {{}, {2}, ST2_STACK_KEPT, 2},
      {{4, 1}, {4}, ST2_STACK_CURRENT, 4}, {{3}, {1, 4}, ST2_STACK_KEPT, 4}, {{5}, {4}, ST2_STACK_CURRENT, 5},
  };
  for (const Row& row : rows) {
    SetUp();
    Load({});
    const int32_t game = ST2_RegisterObject(interp, ST2_GAME, "game", -1, -1);
    for (int16_t p : row.a) Push(0, p, game);
    for (int16_t p : row.b) Push(1, p, game);
    const StoryPick pick = ST2_PickHighlight(interp);
    EXPECT_EQ(pick.stack, row.stack);
    if (pick.stack != ST2_NO_STACK) {
      // The stack number in a pick starts at 1, as 0 is kept for no stack, so it is lowered by one
      // to index the stacks.
      EXPECT_EQ(interp.stacks[pick.stack - 1].entries[size_t(pick.entry)].action[0], row.priority);
    }
    TearDown();
  }
}

// Such a stack is full while it has no last entry to replace, so even a priority of 9 must be
// refused without looking for one.
TEST_F(StoryInterp, AStackOfNoCapacityTakesNothing) {
  Load({}, 0, 0);
  const int32_t game = ST2_RegisterObject(interp, ST2_GAME, "game", -1, -1);
  EXPECT_EQ(Push(0, 9, game), 0);
  EXPECT_EQ(Push(1, 9, game), 0);
  EXPECT_EQ(ST2_PickHighlight(interp).stack, ST2_NO_STACK);
}

// Pins are shared by clock time over both stacks, so two highlights at 1000 make one request with
// two references. There are three slots, taken here by the times 1000, 2000 and 3000. The
// highlight at 4000 finds none free but is still queued, just without a replay.
TEST_F(StoryInterp, HighlightsOfOneClockTimeShareAPinAndAFourthPinIsRefused) {
  Load({});
  const int32_t game = ST2_RegisterObject(interp, ST2_GAME, "game", -1, -1);
  ASSERT_EQ(Push(0, 3, game, 1), 1);
  ASSERT_EQ(Push(1, 3, game, 1), 1);
  ASSERT_EQ(interpRecorder.pins.size(), 1u);
  // The window runs from -24000 to 6000: a start before zero is passed on as it is. Its length of
  // 30000 goes with the requested size of 30.
  EXPECT_EQ(interpRecorder.pins[0].start, 1000 - 25000);
  EXPECT_EQ(interpRecorder.pins[0].end, 1000 + 5000);
  EXPECT_EQ(interpRecorder.pins[0].size, 30);
  EXPECT_EQ(interpRecorder.pins[0].slot, 0);
  EXPECT_EQ(interp.pins.slots[0].refs, 2);
  EXPECT_EQ(interp.stacks[0].entries[0].pin, 0);
  EXPECT_EQ(interp.stacks[1].entries[0].pin, 0);
  interpNow = 2000;
  Push(0, 3, game, 1);
  interpNow = 3000;
  Push(0, 3, game, 1);
  EXPECT_EQ(interp.pins.pinned, 3);
  interpNow = 4000;
  ASSERT_EQ(Push(0, 3, game, 1), 1) << "queued without a pin";
  EXPECT_EQ(interp.stacks[0].entries[3].pin, -1);
  EXPECT_EQ(interpRecorder.pins.size(), 3u);
  Push(0, 3, game, -1);
  EXPECT_EQ(interp.stacks[0].entries[4].pin, -1) << "no replay, no pin";
}

TEST_F(StoryInterp, ARefusedPinQueuesTheEntryWithoutOne) {
  Load({});
  const int32_t game = ST2_RegisterObject(interp, ST2_GAME, "game", -1, -1);
  interpRecorder.refuse = true;
  ASSERT_EQ(Push(0, 3, game, 0), 1);
  EXPECT_EQ(interp.stacks[0].entries[0].pin, -1);
  EXPECT_EQ(interp.pins.pinned, 0);
}

// Each of the three times is held by one entry on each stack, so six entries share three pins.
// Releasing must give one unpin per slot, not one per entry, and must take the entries off both
// stacks.
TEST_F(StoryInterp, ReleasingEveryPinRemovesEveryPinnedEntryFromBothStacks) {
  Load({});
  const int32_t game = ST2_RegisterObject(interp, ST2_GAME, "game", -1, -1);
  for (int i = 0; i < 3; ++i) {
    interpNow = 1000 * (i + 1);
    Push(0, 3, game, 1);
    Push(1, 3, game, 1);
  }
  Push(1, 1, game, -1);  // refused: B is full of priority 3
  // The last block on A but the first in rank. It has to survive while the three pinned blocks
  // before it are removed and it changes its block number.
  Push(0, 4, game, -1);
  ASSERT_EQ(interp.pins.pinned, 3);
  STORY_PinReleaseAll(interp);
  EXPECT_EQ(interp.pins.pinned, 0);
  EXPECT_EQ(interpRecorder.pins.size(), 0u);
  EXPECT_EQ(interpRecorder.unpins, 3);
  EXPECT_EQ(interp.stacks[0].count, 1) << "only the unpinned entry stays";
  EXPECT_EQ(interp.stacks[1].count, 0);
  for (const StoryPinSlot& slot : interp.pins.slots) EXPECT_EQ(slot.refs, 0);
}

TEST_F(StoryInterp, AReleasedLastReferenceUnpinsAndARemovedEntryGivesItsReferenceBack) {
  Load({});
  const int32_t game = ST2_RegisterObject(interp, ST2_GAME, "game", -1, -1);
  Push(0, 3, game, 1);
  Push(0, 2, game, 1);
  ASSERT_EQ(interp.pins.slots[0].refs, 2);
  // Both entries share slot 0. The first removal only lowers the count to 1; the other entry then
  // moves down to block 0, so the second call names the same number and gives up the last
  // reference.
  ST2_RemoveEntry(interp, 0, 0);
  EXPECT_EQ(interp.pins.slots[0].refs, 1);
  EXPECT_EQ(interpRecorder.pins.size(), 1u);
  ST2_RemoveEntry(interp, 0, 0);
  EXPECT_EQ(interp.pins.pinned, 0);
  EXPECT_EQ(interpRecorder.pins.size(), 0u);
  STORY_PinRelease(interp, -1);  // nothing
  STORY_PinRelease(interp, 0);   // an empty slot: nothing
  // Still 1, so the two releases above did not reach the recorder again.
  EXPECT_EQ(interpRecorder.unpins, 1);
}

// Seeded random keys to random objects over stories with random triggers:
// after every key the counts keep within the capacities, each stack's rank
// order is sorted with block order among equals, and each pin's reference
// count equals the entries holding it.
TEST_F(StoryInterp, RandomKeyStreamsKeepTheStacksAndPinsConsistent) {
  // A fixed seed lets a failing step number be reached again by running the test once more.
  std::mt19937 random(1357);
  std::vector<std::vector<std::vector<StorySourceTrigger>>> stories;
  int32_t position = 0;
  for (int s = 0; s < 6; ++s) {
    const int states = 2 + int(random() % 4);
    std::vector<std::vector<StorySourceTrigger>> story;
    for (int i = 0; i < states; ++i) {
      std::vector<StorySourceTrigger> triggers;
      for (int k = 0; k < 3; ++k) {
        // A state of its own story (positions over the whole table), or an end.
        const int32_t next = random() % 5 == 0 ? -1 : position - i + int32_t(random() % unsigned(states));
        // Keys run from 0 to 5, so about one trigger in six is automatic and chains and circles
        // come up by themselves.
        triggers.push_back(On(int32_t(random() % 6), next, int32_t(random() % 3), int16_t(random() % 5),
                              int16_t(random() % 5), int32_t(random() % 3), random() % 4 == 0 ? -1 : int32_t(random() % 2)));
      }
      story.push_back(triggers);
      ++position;
    }
    stories.push_back(story);
  }
  Load(stories);
  interpUserTeam[0] = true;
  for (int o = 0; o < 8; ++o) {
    // Teams are 0, 1 or -1, so both ranks with the user's bonus and ranks without it meet on the
    // stacks.
    const int32_t id = ST2_RegisterObject(interp, 1 + o % 4, "o", o % 3 == 2 ? -1 : o % 2, o);
    // The results are not looked at: starts beyond the instances are refused, and the count is
    // checked against its limit after every step.
    for (int s = 0; s < 6; ++s) ST2_StartStory(interp, id, s);
  }
  for (int step = 0; step < 4000; ++step) {
    // Three steps in a row share one clock time, so that highlights get the chance to share a pin.
    interpNow = 100 * int32_t(step / 3);
    interpRecorder.refuse = random() % 7 == 0;
    // Ninety of a hundred steps post a key; the rest release all pins, clear a stack or remove one
    // entry from stack A, which is done only when it holds one, as the remainder by zero is
    // undefined.
    const uint32_t roll = random() % 100;
    if (roll < 90)
      Key(int32_t(random() % 8), int32_t(random() % 6));
    else if (roll < 94)
      STORY_PinReleaseAll(interp);
    else if (roll < 97)
      ST2_ClearStack(interp, int32_t(random() % 2));
    else if (interp.stacks[0].count > 0)
      ST2_RemoveEntry(interp, 0, int32_t(random() % unsigned(interp.stacks[0].count)));
    // Counted anew from the entries after each step, independent of the reference counts it is
    // compared with.
    int32_t holders[ST2_PIN_SLOTS] = {};
    for (int st = 0; st < 2; ++st) {
      const StoryStack& stack = interp.stacks[st];
      ASSERT_LE(stack.count, stack.capacity);
      ASSERT_EQ(int32_t(stack.order.size()), stack.count);
      for (size_t i = 1; i < stack.order.size(); ++i) {
        const int32_t before = ST2_EntryScore(interp, stack.entries[size_t(stack.order[i - 1])]);
        const int32_t after = ST2_EntryScore(interp, stack.entries[size_t(stack.order[i])]);
        // The comparison of blocks is strict, so a block listed twice fails as well as a wrong
        // order.
        ASSERT_TRUE(before > after || (before == after && stack.order[i - 1] < stack.order[i])) << step;
      }
      for (int32_t i = 0; i < stack.count; ++i)
        if (stack.entries[size_t(i)].pin >= 0) ++holders[stack.entries[size_t(i)].pin];
    }
    int32_t pinned = 0;
    for (int32_t slot = 0; slot < ST2_PIN_SLOTS; ++slot) {
      ASSERT_EQ(interp.pins.slots[slot].refs, holders[slot]) << "slot " << slot << " at step " << step;
      // A slot has a handle exactly while some entry holds it. A pin without a holder would never
      // be given back, and a holder without a pin would point at no replay.
      ASSERT_EQ(interp.pins.slots[slot].handle != 0, holders[slot] > 0) << step;
      pinned += interp.pins.slots[slot].handle != 0;
    }
    ASSERT_EQ(interp.pins.pinned, pinned);
    // The recorder's own list must agree too, or a pin could stay there after the interpreter had
    // dropped it.
    ASSERT_EQ(int32_t(interpRecorder.pins.size()), pinned);
    ASSERT_LE(interp.instanceCount, ST2_INSTANCES);
  }
  // The checks above would also pass on a run where nothing was queued or pinned, so these two
  // demand enough of both.
  EXPECT_GT(interp.pushes, 500u) << "the stream exercised the stacks";
  EXPECT_GT(interpRecorder.nextHandle, 100) << "and the pins";
}

}  // namespace
