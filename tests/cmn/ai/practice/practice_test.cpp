/*
 * Checks the practice-tip session: when a lesson may show as a timed, queued or stoppage tip, and
 * how broadcast game events reach the lessons. The fixture resets the global game state, installs
 * a factory of fake lessons and builds a session. Each test then sets the clock, rules or pads,
 * sets what a fake answers, and drives the session through the PRACTICE calls or an event. Results
 * are read from the current and waiting lesson and from the shared calls list, which the fakes
 * append to and which tests clear before the step they measure.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "cmn/ai/events/event_broadcaster.h"
#include "cmn/ai/events/game_events.h"
#include "cmn/ai/flow/game_clock.h"
#include "cmn/ai/game_setup.h"
#include "cmn/ai/match_commands.h"
#include "cmn/ai/practice/practice.h"
#include "cmn/ai/state/match_state.h"
#include "platform/app/ctrl.h"
#include "platform/math/rand.h"

namespace {

std::vector<std::string> calls;

// A lesson whose answers the test sets and whose calls it records.
class FakeLesson : public CPracticeLesson {
 public:
  explicit FakeLesson(int slot) : slot(slot) {}
  int State() override { return state; }
  bool AvailableForStoppage() override { return available; }
  int StoppageValue() override { return value; }
  bool IsOn() override { return on; }
  bool ShowStoppageItem(int v) override {
    calls.push_back("item" + std::to_string(slot) + "=" + std::to_string(v));
    return true;
  }
  void Trigger() override { calls.push_back("trigger" + std::to_string(slot)); }
  void ResetFields() override { calls.push_back("reset" + std::to_string(slot)); }
  // The modulo keeps the id within 0 to PRACTICE_LESSON_IDS - 1 whatever the slot number.
  int Id() override { return slot % PRACTICE_LESSON_IDS; }
  // The gap in seconds after a finished timed tip: one that ends at 600 puts the next tip time at
  // 690.
  int Spacing() override { return 90; }

  int slot;
  int state = 0;
  bool available = false;
  // Zero or more lets a stoppage show the lesson; -1 holds it back.
  int value = 5;
  bool on = true;
};

CPracticeLesson* makeFake(int slot) { return new FakeLesson(slot); }

// The cast holds only while makeFake is the installed factory. Look a lesson up again after the
// session is rebuilt, since answers set on the old one do not carry over.
FakeLesson* lesson(int slot) { return static_cast<FakeLesson*>(PRACTICE_Lesson(slot)); }

class Practice : public ::testing::Test {
 protected:
  void SetUp() override {
    GAMESETUP_Reset(&g_GameSetup);
    GAME_ResetState();
    CMatchCommands::Reset();
    CMatchCommands::SetTipsOn(false);
    CTRL_reset();
    EVENTS_Init();
    // The factory has to be in place before PRACTICE_Create, or the session would not be built
    // from fakes and the cast in lesson() would be wrong.
    PRACTICE_SetLessonFactory(makeFake);
    PRACTICE_Create();
    calls.clear();
    // 600 seconds left in the first period is 600 elapsed, well clear of the last minute, so a
    // timed tip may start by default.
    setClock(0, 600);
    ASSERT_TRUE(PRACTICE_UpdateEnabled());
  }
  void TearDown() override {
    // The limit is clock state outside the session, so a test that shortens the period would
    // otherwise pass it on to the next one.
    CLOCK_SetPeriodLimit(0);
    // The session goes before the event system because it takes its listeners out of the
    // broadcaster as it ends.
    PRACTICE_Destroy();
    PRACTICE_SetLessonFactory(nullptr);
    EVENTS_Shutdown();
  }
  // Without a period limit, the elapsed time is periodCount x 1200 + 1200 - secondsLeft: (2, 300)
  // gives 2400 + 900 = 3300.
  static void setClock(int periodCount, int secondsLeft) {
    g_AD.periodCount = static_cast<int16_t>(periodCount);
    g_AD.secondsLeft = static_cast<int16_t>(secondsLeft);
  }
  // Clears every slot first, then fills each side from its first slot, so counts from an earlier
  // case do not linger. Neither count may exceed GAMESETUP_SLOTS_PER_SIDE.
  static void setPads(int side0, int side1) {
    for (int i = 0; i < GAMESETUP_SLOTS; ++i) g_GameSetup.data.slotPads[i] = 0;
    for (int i = 0; i < side0; ++i) g_GameSetup.data.slotPads[i] = 1;
    for (int i = 0; i < side1; ++i) g_GameSetup.data.slotPads[GAMESETUP_SLOTS_PER_SIDE + i] = 1;
    CTRL_assignpads();
  }
};

// The two controllers may sit on one side or be split; the third turns tips off. With level 1 or 3
// they are off however few controllers there are.
TEST_F(Practice, TipsNeedLevelZeroAndAtMostTwoControllers) {
  const struct {
    uint32_t level;
    int side0, side1;
    bool on;
  } cases[] = {{0, 0, 0, true}, {0, 1, 1, true}, {0, 2, 0, true}, {0, 2, 1, false}, {1, 1, 0, false}, {3, 0, 0, false}};
  for (const auto& c : cases) {
    g_GameSetup.data.rulesWord = c.level;
    setPads(c.side0, c.side1);
    EXPECT_EQ(PRACTICE_UpdateEnabled(), c.on) << c.level << " " << c.side0 << c.side1;
    EXPECT_EQ(CMatchCommands::TipsOn(), c.on) << "mirrored in the match commands";
  }
}

TEST_F(Practice, ElapsedTimeCountsEveryPeriodAsTwentyMinutes) {
  setClock(0, 1200);
  EXPECT_EQ(PRACTICE_GetElapsedTime(), 0);
  setClock(2, 300);
  EXPECT_EQ(PRACTICE_GetElapsedTime(), 3300);
}

// A period the run setting shortened counts from its own start: its seconds
// are the first of a 20-minute period, so its tips are not held back as if it
// were the last minute. The overtime under modes 2 to 4 keeps the Part's
// count (it starts 900 seconds into its 1200).
TEST_F(Practice, AShortenedPeriodCountsFromItsStart) {
  CLOCK_SetPeriodLimit(10);
  g_AD.period = 1;
  setClock(1, 10);
  EXPECT_EQ(PRACTICE_GetElapsedTime(), 1200);
  setClock(1, 0);
  EXPECT_EQ(PRACTICE_GetElapsedTime(), 1210);
  // Read against a full 20 minutes, 5 seconds left would be 1195 into the period and inside the
  // last minute, so the tip would be refused.
  setClock(1, 5);
  EXPECT_TRUE(PRACTICE_TryTimedTip(lesson(3))) << "5 seconds into the period";
  g_AD.period = 3;
  g_GameSetup.data.rulesWord = 2u << 19;
  // Three periods of 1200 plus the 900 where this overtime starts make 4500, with none of the 10
  // seconds used yet.
  setClock(3, 10);
  EXPECT_EQ(PRACTICE_GetElapsedTime(), 4500);
  CLOCK_SetPeriodLimit(0);
  setClock(3, 300);
  EXPECT_EQ(PRACTICE_GetElapsedTime(), 4500) << "the rules' overtime starts where the shortened one does";
  g_GameSetup.data.rulesWord = 0;
}

// A session listens while it lives: ended, it leaves no listener behind, and a
// new session under the same broadcaster registers once.
TEST_F(Practice, ASessionTakesItsListenersOutWhenItEnds) {
  EventBroadcaster* broadcaster = EVENTS_Broadcaster();
  ASSERT_NE(broadcaster, nullptr);
  const int withSession = broadcaster->Registrations();
  PRACTICE_Destroy();
  const int without = broadcaster->Registrations();
  EXPECT_LT(without, withSession);
  // Ending a session twice must be harmless, and so must the second PRACTICE_Create below, which
  // may not register the listeners again.
  PRACTICE_Destroy();
  EXPECT_EQ(broadcaster->Registrations(), without);
  PRACTICE_Create();
  PRACTICE_Create();
  EXPECT_EQ(broadcaster->Registrations(), withSession);
}

// Not in the last minute: at exactly 19:00 of a period a tip may start.
TEST_F(Practice, TimedTipsStopInTheLastMinuteOfAPeriod) {
  setClock(1, 60);  // 1140 into the period
  EXPECT_TRUE(PRACTICE_TryTimedTip(lesson(3)));
  int kind = -1;
  EXPECT_EQ(PRACTICE_Current(&kind), lesson(3));
  EXPECT_EQ(kind, TIP_TIMED);
  EXPECT_EQ(lesson(3)->showing, 1);
  // A fresh session has no lesson showing, so the refusal at 59 seconds left comes from the clock
  // and not from the tip started above.
  PRACTICE_Destroy();
  PRACTICE_Create();
  PRACTICE_UpdateEnabled();
  setClock(1, 59);
  EXPECT_FALSE(PRACTICE_TryTimedTip(lesson(3)));
}

TEST_F(Practice, AFinishedTimedTipSpacesTheNextAndRecordsWhenItShowed) {
  ASSERT_TRUE(PRACTICE_TryTimedTip(lesson(2)));
  EXPECT_FALSE(PRACTICE_TryTimedTip(lesson(4))) << "one lesson at a time";
  PRACTICE_Update();
  EXPECT_EQ(PRACTICE_Current(), lesson(2)) << "still running";
  // A state of 1 tells the next PRACTICE_Update that the lesson is finished; at 0 it stays
  // current.
  lesson(2)->state = 1;
  PRACTICE_Update();
  EXPECT_EQ(PRACTICE_Current(), nullptr);
  EXPECT_EQ(PRACTICE_NextTipTime(), 600 + 90);
  EXPECT_EQ(PRACTICE_GetLastShown(2), 600);
  EXPECT_EQ(PRACTICE_GetLastShown(3), -1);
  setClock(0, 511);  // 689 elapsed
  EXPECT_FALSE(PRACTICE_TryTimedTip(lesson(4)));
  // 1200 - 510 = 690, exactly the next tip time, which is already late enough.
  setClock(0, 510);
  EXPECT_TRUE(PRACTICE_TryTimedTip(lesson(4)));
}

TEST_F(Practice, AQueuedTipWaitsItsTurnAndDoesNotMoveTheNextTipTime) {
  EXPECT_TRUE(PRACTICE_QueueTip(lesson(1)));
  EXPECT_TRUE(PRACTICE_QueueTip(lesson(5)));
  EXPECT_FALSE(PRACTICE_QueueTip(lesson(6))) << "one showing and one waiting";
  // One update both retires the finished lesson and moves the waiting one up. Queued tips leave
  // the next tip time at 0 and record no showing time.
  lesson(1)->state = 1;
  PRACTICE_Update();
  int kind = -1;
  EXPECT_EQ(PRACTICE_Current(&kind), lesson(5));
  EXPECT_EQ(kind, TIP_QUEUED);
  EXPECT_EQ(PRACTICE_Waiting(), nullptr);
  EXPECT_EQ(PRACTICE_NextTipTime(), 0);
  EXPECT_EQ(PRACTICE_GetLastShown(1), -1);
}

TEST_F(Practice, NothingUpdatesWhileTipsAreOff) {
  ASSERT_TRUE(PRACTICE_QueueTip(lesson(1)));
  lesson(1)->state = 1;
  // A nonzero level switches tips off, so the update leaves even a finished lesson in place.
  g_GameSetup.data.rulesWord = 2;
  PRACTICE_UpdateEnabled();
  PRACTICE_Update();
  EXPECT_EQ(PRACTICE_Current(), lesson(1));
}

TEST_F(Practice, AStoppageShowsARandomAvailableLesson) {
  CMatchCommands::SetTipsOn(true);
  lesson(4)->available = true;
  lesson(9)->available = true;
  lesson(9)->value = 7;
  // Draws once to learn the pick, then seeds again so PRACTICE_OnStoppage gets the same number.
  // Its first draw, modulo the two available lessons, must index them in slot order.
  RAND_seed(77);
  const uint32_t pick = RAND_next() % 2;
  RAND_seed(77);
  PRACTICE_OnStoppage();
  const int slot = pick == 0 ? 4 : 9;
  ASSERT_EQ(calls.size(), 1u);
  EXPECT_EQ(calls[0], "item" + std::to_string(slot) + "=" + std::to_string(lesson(slot)->value));
  int kind = -1;
  EXPECT_EQ(PRACTICE_Current(&kind), lesson(slot));
  EXPECT_EQ(kind, TIP_STOPPAGE);
}

TEST_F(Practice, AStoppageTipNeedsTheLessonOnTheTipsByteAndAValue) {
  lesson(4)->available = true;
  struct Case {
    bool lessonOn, tipsByte;
    int value;
    bool shown;
  };
  for (const Case& c : {Case{true, true, 0, true}, Case{false, true, 3, false}, Case{true, false, 3, false},
                        Case{true, true, -1, false}}) {
    PRACTICE_Destroy();
    PRACTICE_Create();
    PRACTICE_UpdateEnabled();
    lesson(4)->available = true;
    lesson(4)->on = c.lessonOn;
    lesson(4)->value = c.value;
    // Set after PRACTICE_UpdateEnabled, which writes its own result to the same byte and would
    // undo the case's value.
    CMatchCommands::SetTipsOn(c.tipsByte);
    calls.clear();
    PRACTICE_OnStoppage();
    EXPECT_EQ(PRACTICE_Current() != nullptr, c.shown) << c.lessonOn << c.tipsByte << c.value;
  }
  PRACTICE_SetLessonState(2);
  calls.clear();
  PRACTICE_OnStoppage();
  EXPECT_TRUE(calls.empty()) << "a full lesson runs";
  PRACTICE_SetLessonState(0);
}

// Event 14 triggers lessons 7 to 10, event 11 picks lessons by foul type when its second argument
// is 0, and event 25 resets every lesson. Type 5 has no lesson.
TEST_F(Practice, GameEventsTriggerAndResetTheLessons) {
  ZYVBC_BroadcastEvent(14, 0, 1, -1, -1);
  EXPECT_EQ(calls, (std::vector<std::string>{"trigger7", "trigger8", "trigger9", "trigger10"}));
  const struct {
    int type;
    std::vector<std::string> triggered;
  } fouls[] = {{1, {"trigger2"}}, {2, {"trigger3", "trigger4"}}, {3, {"trigger5"}}, {4, {"trigger6"}}, {5, {}}};
  for (const auto& foul : fouls) {
    calls.clear();
    ZYVBC_BroadcastEvent(11, foul.type, 0, -1, -1);
    EXPECT_EQ(calls, foul.triggered) << foul.type;
  }
  calls.clear();
  ZYVBC_BroadcastEvent(11, 1, 1, -1, -1);
  EXPECT_TRUE(calls.empty()) << "a flagged foul is ignored";
  ZYVBC_BroadcastEvent(25, 0, 0, 0, 0);
  EXPECT_EQ(calls.size(), static_cast<size_t>(PRACTICE_LESSONS));
  ASSERT_TRUE(PRACTICE_QueueTip(lesson(1)));
  ASSERT_TRUE(PRACTICE_QueueTip(lesson(2)));
  ZYVBC_BroadcastEvent(14, 2, 2, -1, -1);
  EXPECT_EQ(PRACTICE_Waiting(), nullptr) << "a period start drops the waiting lesson";
  PRACTICE_Destroy();
  PRACTICE_Create();
  // Drops whatever building the session recorded; a listener left from the old session would then
  // show up as a second trigger5.
  calls.clear();
  ZYVBC_BroadcastEvent(11, 3, 0, -1, -1);
  EXPECT_EQ(calls, (std::vector<std::string>{"trigger5"})) << "a new session listens once";
}

}  // namespace
