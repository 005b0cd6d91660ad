// The clock overlay: its time and power-play texts, the period words, the
// game-time rules that bring it and take it away, what keeps it down, the
// message line and the penalty call that holds it, and its picture.
#include <gtest/gtest.h>

#include "cmn/feng_support/overlay_clock.h"
#include "cmn/feng_support/overlay_text.h"
#include "overlay_fixture.h"
#include "strict_golden.h"

namespace {

using overlayfix::OverlayTest;

// The package system is started before the clock instance is asked for. A null instance is a fatal
// failure in SetUp, so googletest skips the test body and the tests can use clock without checking
// it.
class ClockOverlay : public OverlayTest {
 protected:
  void SetUp() override {
    OverlayTest::SetUp();
    Start();
    clock = CClockPackage::Instance();
    ASSERT_NE(clock, nullptr);
  }
  std::string Time() {
    char text[32];
    HUDTEXT_ClockTime(text, sizeof text);
    return text;
  }
  static std::string Word(int n) { return WORDAPI_text(OVERLAY_WORD_TABLE, n); }
  CClockPackage* clock = nullptr;
};

// One game-clock state and the text expected for it. When up is set the text shows the time played
// of a 1200 second period: 900 s left reads 1200 - 900 = 300 s, or 5:00.
struct TimeRow {
  int seconds, ticks;
  bool up;
  const char* text;
};

TEST_F(ClockOverlay, TheTimeTextCountsDownWithTenthsRoundedUpInTheLastMinute) {
  // From 60 s on the text is minutes and seconds; below that it has tenths. Ticks add to the whole
  // seconds and even an exact tenth moves up: 50 ticks after 59 give 59.6, 30 after 0 give 0.4. 99
  // ticks round 59 up to a full minute, so the text changes form to 1:00, and 100 ticks add
  // exactly one second.
  const TimeRow rows[] = {
      {1200, 0, false, "20:00"}, {61, 0, false, "1:01"},  {60, 0, false, "1:00"}, {59, 0, false, "59.0"},
      {59, 50, false, "59.6"},   {59, 1, false, "59.1"},  {59, 99, false, "1:00"},
      {5, 100, false, "6.0"},    {0, 0, false, "0.0"},    {0, 30, false, "0.4"},  {900, 0, true, "5:00"},
      {0, 0, true, "20:00"}};
  for (const TimeRow& row : rows) {
    match.secondsLeft = row.seconds;
    match.tickCountdown = row.ticks;
    match.countingUp = row.up;
    EXPECT_EQ(Time(), row.text) << row.seconds << " s, " << row.ticks << " ticks";
  }
}

TEST_F(ClockOverlay, PeriodWordsFollowTheCounterAndOvertimesAreNumbered) {
  // Periods 0 to 3 each have their own word. A later overtime repeats the word of period 3 with
  // its number, which is the period less 2, so period 5 reads as number 3.
  const std::pair<int, std::string> rows[] = {
      {0, Word(134)}, {1, Word(135)}, {2, Word(136)}, {3, Word(137)}, {5, Word(137) + "3"}};
  for (const auto& [period, text] : rows) {
    // Each round hides the clock first, so that Appear starts from a hidden clock and has to write
    // the new period's word.
    clock->HideAll();
    match.period = period;
    clock->Appear();
    EXPECT_EQ(Text("Clock.fng", "PERIOD"), text) << "period " << period;
  }
  EXPECT_EQ(Text("Clock.fng", "HOME TEAM"), "HOM");
  EXPECT_EQ(Text("Clock.fng", "AWAY SCORE"), "0");
}

TEST_F(ClockOverlay, ThePowerPlayTextNamesTheSideAndItsWord) {
  char text[64];
  match.powerPlay = 95;
  const struct {
    // The returned side is the one with more skaters, 0 for home and 1 for away. The word depends
    // on both counts and not just on the difference: 5 on 4 and 4 on 3 are both one skater up but
    // use different words. The 95 s left read as 1:35.
    int home, away, side, word;
  } rows[] = {{5, 4, 0, 142}, {4, 5, 1, 142}, {5, 3, 0, 1106}, {4, 3, 0, 1107}};
  for (const auto& row : rows) {
    match.skaters[0] = row.home;
    match.skaters[1] = row.away;
    EXPECT_EQ(HUDTEXT_PowerPlay(text, sizeof text), row.side);
    EXPECT_EQ(std::string(text), Word(row.word) + " 1:35");
  }
  // Equal skaters give no side, although powerPlay still holds 95 s.
  match.skaters[1] = match.skaters[0];
  EXPECT_EQ(HUDTEXT_PowerPlay(text, sizeof text), -1);
  EXPECT_STREQ(text, "");
}

TEST_F(ClockOverlay, ALatePowerPlayBringsAHiddenClockBackButAShownOneMayStillLeave) {
  match.secondsLeft = 800;
  clock->Appear();
  match.powerPlay = 40;
  // 800 - 754 is 46, one more than the 45 s a shown clock stays, so the timer takes it down unless
  // the power play holds it.
  match.secondsLeft = 754;  // 46 game seconds shown
  clock->Update(1.0f / 60.0f);
  EXPECT_FALSE(CLOCK_OverlayState().shown) << "40 s is above the shown clock's 30";
  match.secondsLeft = 753;
  clock->Update(1.0f / 60.0f);
  EXPECT_TRUE(CLOCK_OverlayState().shown) << "40 s is within the hidden clock's 44";
  match.powerPlay = 29;
  // The clock came back at 753, so 53 game seconds have passed and the timer alone would take it
  // down. Only the power play under 30 s keeps it up.
  match.secondsLeft = 700;
  clock->Update(1.0f / 60.0f);
  EXPECT_TRUE(CLOCK_OverlayState().shown) << "below 30 s the clock stays";
}

TEST_F(ClockOverlay, TheTimerLeavesAfterFortyFiveSecondsAndReturnsAfterTwoMinutes) {
  match.secondsLeft = 800;
  clock->Appear();
  // The timer runs on the game clock, not on the time passed to Update: each step here passes 0.1
  // s while secondsLeft jumps. Both limits must be exceeded, so 45 s keeps the clock and 46 s
  // removes it, and 754 - 634 = 120 s keeps it away while 121 s brings it back.
  match.secondsLeft = 755;
  clock->Update(0.1f);
  EXPECT_TRUE(CLOCK_OverlayState().shown) << "45 s: not above";
  match.secondsLeft = 754;
  clock->Update(0.1f);
  EXPECT_FALSE(CLOCK_OverlayState().shown);
  EXPECT_TRUE(Playing("Clock.fng", "QX_STICK", "LEAVE"));
  match.secondsLeft = 634;
  clock->Update(0.1f);
  EXPECT_FALSE(CLOCK_OverlayState().shown);
  match.secondsLeft = 633;
  clock->Update(0.1f);
  EXPECT_TRUE(CLOCK_OverlayState().shown);
}

TEST_F(ClockOverlay, NoTimerOutsideLivePlayAndAStoppageHidesAShownClock) {
  match.livePlay = false;
  match.secondsLeft = 1190;  // the first minute would bring it
  clock->Update(0.1f);
  EXPECT_FALSE(CLOCK_OverlayState().shown);
  match.livePlay = true;
  clock->Update(0.1f);
  EXPECT_TRUE(CLOCK_OverlayState().shown);
  EXPECT_TRUE(CLOCK_OverlayState().firstMinuteHold);
  // A stoppage overrides the first-minute hold and plays HIDE, where the timer's own exit plays
  // LEAVE.
  match.outsidePlay = true;
  clock->Update(0.1f);
  EXPECT_FALSE(CLOCK_OverlayState().shown);
  EXPECT_TRUE(Playing("Clock.fng", "QX_STICK", "HIDE"));
}

TEST_F(ClockOverlay, TheClockStaysDownUnderAQuickPlayDiagramOrTheMusicTab) {
  auto* quickPlays = static_cast<COverlayPackage*>(CFEngPackageManager::Instance()->FindCode("Quick_Plays.fng"));
  ASSERT_NE(quickPlays, nullptr);
  quickPlays->Wake();
  clock->Appear();
  EXPECT_FALSE(CLOCK_OverlayState().shown);
  // The diagram is put to sleep before the music tab is loaded, so the second refusal can only
  // come from the tab.
  quickPlays->Sleep();
  ASSERT_NE(OVERLAY_Slot(OVERLAY_SLOT_MUSIC_TRACK).Load(), nullptr);
  clock->Appear();
  EXPECT_FALSE(CLOCK_OverlayState().shown);
  manager->Update();  // the tab sleeps and goes
  clock->Appear();
  EXPECT_TRUE(CLOCK_OverlayState().shown);
  EXPECT_FALSE(Asleep("Clock.fng"));
}

TEST_F(ClockOverlay, HidingTheMessageWithACallPendingShowsMessageEight) {
  clock->ShowMessage(1);
  EXPECT_EQ(Text("Clock.fng", "FACEOFF"), Word(147));
  EXPECT_TRUE(CLOCK_OverlayState().shown) << "a message brings the clock";
  clock->HideMessage();
  EXPECT_FALSE(CLOCK_OverlayState().messageShown);
  // With a call pending, hiding message 4 doesn't clear the line but puts message 8 there, so
  // messageShown stays true.
  match.pending[1] = 1;
  clock->ShowMessage(4);
  EXPECT_EQ(Text("Clock.fng", "FACEOFF"), Word(13));
  clock->HideMessage();
  EXPECT_TRUE(CLOCK_OverlayState().messageShown);
  EXPECT_EQ(Text("Clock.fng", "FACEOFF"), Word(152));
  EXPECT_TRUE(Playing("Clock.fng", "FACEOFF GROUP", "SHOW"));
}

TEST_F(ClockOverlay, TheClockMessageWordsFollowTheTable) {
  // Message 4 takes its word from outside the run, and the run goes on without a gap: 3 gives 149
  // and 5 gives 150. Messages 7, 8 and 0 share word 152, so the text alone can't tell them apart.
  const std::pair<int, int> rows[] = {{1, 147}, {2, 148}, {3, 149}, {4, 13}, {5, 150},
                                      {6, 151}, {7, 152}, {8, 152}, {0, 152}};
  for (const auto& [n, word] : rows) EXPECT_EQ(HUDTEXT_ClockMessageWord(n), word) << n;
}

TEST_F(ClockOverlay, ThePuckBehindTheClockFadesItAndInFrontBringsItBack) {
  // The area is the top left of the screen and both limits must hold. At 640 by 480, x 281.6 with
  // y 120 is inside; x 288 is too far right and y 124.8 too far down.
  EXPECT_TRUE(CLOCK_PuckBehind(0.44f * 640, 0.25f * 480, 640, 480));
  EXPECT_FALSE(CLOCK_PuckBehind(0.45f * 640, 0.1f * 480, 640, 480));
  EXPECT_FALSE(CLOCK_PuckBehind(0.1f * 640, 0.26f * 480, 640, 480));
  CLOCK_PuckBehindTest(10, 10, 640, 480);
  EXPECT_FALSE(CLOCK_OverlayState().puckBehind) << "only while shown";
  match.secondsLeft = 800;
  clock->Appear();
  // The test only records where the puck is; the next Update starts the fade. That is why each
  // position is followed by an Update before the scripts are checked.
  CLOCK_PuckBehindTest(10, 10, 640, 480);
  clock->Update(0.1f);
  EXPECT_TRUE(CLOCK_OverlayState().faded);
  EXPECT_TRUE(Playing("Clock.fng", "MASTER FADE", "FADE OUT"));
  CLOCK_PuckBehindTest(600, 10, 640, 480);
  clock->Update(0.1f);
  EXPECT_FALSE(CLOCK_OverlayState().faded);
  EXPECT_TRUE(Playing("Clock.fng", "MASTER FADE", "FADE IN"));
}

TEST_F(ClockOverlay, PictureOfTheClockWithItsMessageLine) {
  OpenScreen(640, 480);
  // The clock is looked up again once the screen is open, so that the test works on the instance
  // that belongs to that screen.
  clock = CClockPackage::Instance();
  ASSERT_NE(clock, nullptr);
  match.period = 1;
  match.score[0] = 2;
  match.score[1] = 1;
  match.secondsLeft = 754;
  clock->Appear();
  clock->ShowMessage(5);
  // The frames let the clock's and the message's scripts run before the picture is taken. The 754
  // s left read as 12:34.
  for (int i = 0; i < 12; ++i) Frame();
  int width = 0, height = 0;
  const std::vector<uint32_t> pixels = Picture(&width, &height);
  ASSERT_EQ(width, 640);
  EXPECT_EQ(Text("Clock.fng", "TIME"), "12:34");
  EXPECT_EQ(strictgolden::Compare("overlay_clock", pixels, width, height), "");
}

}  // namespace
