// The overlay manager's HUD events: the queue and its drops, the event
// table into channels with kinds, time-outs and values, the channels' rules
// (the large centre panel, the clock channel, refused reopenings, the master
// switch) and the time-outs with the ClockDisplay setting.
#include <gtest/gtest.h>

#include <cstdint>

#include "cmn/feng_support/overlay_clock.h"
#include "gamemenu/ingame_input.h"
#include "gamemenu/side_menus.h"
#include "overlay_fixture.h"
#include "side_menu_sides.h"

namespace {

using overlayfix::OverlayTest;

// Drives the overlay manager through its event queue against a scripted match and reads back which
// panel kind each HUD channel holds, -1 being an empty one. Start has already run when a test
// begins, so a test only sets match fields, queues event codes and calls Update, which works the
// queue off. Time moves only where a test adds to match.ticks, which makes the time-outs exact to
// the tick. Event 2 is the reset between cases inside one test: it empties the channels and sets
// their enable flags again.
class OverlayManager : public OverlayTest {
 protected:
  void SetUp() override {
    OverlayTest::SetUp();
    Start();
  }
  // Posts the events and works them off in one update.
  void Post(std::initializer_list<int> codes) {
    // The codes share one update and are worked off in list order, so an early code can prepare
    // the ground for a later one. A list of more than ten would lose its tail.
    for (int code : codes) manager->AddEvent(code);
    manager->Update();
  }
  int Kind(int channel) const { return manager->channels[channel].kind; }
  void Advance(uint32_t ticks) {
    // The match clock has to move before the update, which takes the elapsed ticks off the
    // remaining times: 600 less 100 leaves 500.
    match.ticks += ticks;
    manager->Update();
  }
};

TEST_F(OverlayManager, TheEleventhEventOfAFrameIsLostAndTheQueueEmptiesAtTheUpdate) {
  // Only the last round (i = 10) queues 14, the others 13, so the lost event can be told from the
  // kept ones. Had 14 got in, channel 1 would hold kind 9 after the update.
  for (int i = 0; i < 11; ++i) manager->AddEvent(13 + (i == 10 ? 1 : 0));
  EXPECT_EQ(manager->eventCount, 10);
  for (int i = 0; i < 10; ++i) EXPECT_EQ(manager->events[i].code, 13);
  manager->Update();
  EXPECT_EQ(manager->eventCount, 0);
  EXPECT_EQ(Kind(1), -1) << "event 14 (home fatigue) was never queued";
}

TEST_F(OverlayManager, EventsAreDroppedDuringAReplayAndAFightButTheFightPanels) {
  match.replay = true;
  manager->AddEvent(16);
  EXPECT_EQ(manager->eventCount, 0);
  // Replay goes off before the fight starts, so the drops that follow are owed to the fight alone.
  match.replay = false;
  match.fight = true;
  for (int code : {16, 0, 31, 33, 34}) manager->AddEvent(code);
  ASSERT_EQ(manager->eventCount, 2);
  EXPECT_EQ(manager->events[0].code, 33);
  EXPECT_EQ(manager->events[1].code, 34);
}

// Every event that opens a channel, typed from the table: channel, kind,
// time-out in ticks and the item's value.
struct OpenRow {
  int code, channel, kind, timeout;
  uint32_t value;
};
// Events 26 and 27 open the same kind with the same time-out, as do 28 and 29. Only the second
// byte of the value tells them apart (0x101 against 0x201), so the value check is what separates
// these rows.
constexpr OpenRow kOpenRows[] = {
    {14, 1, 9, 800, 9},        {15, 0, 10, 800, 10},      {16, 1, 11, 800, 11},      {17, 0, 12, 800, 12},
    {18, 1, 15, 600, 15},      {19, 0, 16, 600, 16},      {20, 3, 13, 600, 13},      {21, 3, 14, 600, 14},
    {22, 3, 28, 400, 28},      {23, 3, 29, 400, 29},      {24, 1, 30, 400, 30},      {25, 0, 31, 400, 31},
    {26, 4, 18, 1500, 0x101},  {27, 4, 18, 1500, 0x201},  {28, 4, 19, 1500, 0x102},  {29, 4, 19, 1500, 0x202},
    {30, 4, 20, 1500, 20},     {32, 3, 26, 1500, 26},     {33, 0, 21, 0, 21},        {34, 1, 22, 0, 22},
    {35, 4, 23, 0, 23},        {36, 4, 24, 0, 24},        {37, 3, 27, 0, 27},        {39, 3, 32, 0, 32},
    {47, 3, 34, 0, 34}};

TEST_F(OverlayManager, EveryOpeningEventTakesItsChannelKindTimeOutAndValue) {
  for (const OpenRow& row : kOpenRows) {
    // Without the reset, row 27 would meet kind 18 still open from row 26, be refused as the same
    // kind, and leave the old value 0x101 in place.
    Post({2});
    Post({row.code});
    const HudChannel& channel = manager->channels[row.channel];
    EXPECT_EQ(channel.kind, row.kind) << "event " << row.code;
    EXPECT_EQ(channel.remaining, row.timeout) << "event " << row.code;
    const Screen2DItem* item = RENDER_Get2DItem(channel.item);
    ASSERT_NE(item, nullptr) << "event " << row.code;
    // The item carries a plain number in its pointer-sized user data, so it goes through uintptr_t
    // before being narrowed to 32 bits.
    EXPECT_EQ(static_cast<uint32_t>(reinterpret_cast<uintptr_t>(item->userData)), row.value) << "event " << row.code;
  }
}

TEST_F(OverlayManager, EventFortyOneCarriesItsValueWithBitThirtyOneFromTheSecondValue) {
  // A second value of 3 sets bit 31 and is not stored itself: 0x15 becomes 0x80000015.
  for (const auto& [second, expected] : {std::pair{0, 0x15u}, std::pair{3, 0x80000015u}}) {
    Post({2});
    manager->AddEvent(41, 0x15, second);
    manager->Update();
    ASSERT_EQ(Kind(3), 33);
    EXPECT_EQ(manager->channels[3].remaining, 400);
    const Screen2DItem* item = RENDER_Get2DItem(manager->channels[3].item);
    ASSERT_NE(item, nullptr);
    EXPECT_EQ(static_cast<uint32_t>(reinterpret_cast<uintptr_t>(item->userData)), expected);
  }
}

TEST_F(OverlayManager, EventsThirtyEightAndFortyCloseEveryChannelOfTheirKind) {
  Post({37});
  ASSERT_EQ(Kind(3), 27);
  Post({40});
  EXPECT_EQ(Kind(3), 27) << "40 closes kind 32 only";
  Post({38});
  EXPECT_EQ(Kind(3), -1);
  Post({39});
  Post({40});
  EXPECT_EQ(Kind(3), -1);
}

TEST_F(OverlayManager, EventOneWithClockDisplayOnBringsTheClockBackInTheSameUpdate) {
  match.clockDisplay = true;
  Post({20});
  ASSERT_EQ(Kind(3), 13);
  Post({1});
  EXPECT_EQ(Kind(3), -1) << "the centre cleared";
  EXPECT_EQ(Kind(0), 0) << "event 0 appended and worked off";
  EXPECT_EQ(manager->channels[0].remaining, 0) << "no time-out with the setting on";
  EXPECT_TRUE(CLOCK_OverlayState().shown);
  // Closes the clock left open by the first half. Otherwise the last check could not show that
  // event 1 brings no clock with the setting off.
  Post({2});
  match.clockDisplay = false;
  Post({1});
  EXPECT_EQ(Kind(0), -1);
}

TEST_F(OverlayManager, OutsidePlayOnlyTheLargePanelsAndEventTwoAreWorkedOff) {
  match.outsidePlay = true;
  Post({18, 0, 31});
  for (int channel = 0; channel < OVERLAY_CHANNELS; ++channel) EXPECT_EQ(Kind(channel), -1);
  Post({30});
  EXPECT_EQ(Kind(4), 20);
}

TEST_F(OverlayManager, TheLargeCentrePanelEmptiesChannelsZeroToThreeAndHidesTheClock) {
  // Fills channels 0, 1 and 3 first, so that event 26 has panels to clear away.
  Post({0, 18, 20});
  ASSERT_EQ(Kind(0), 0);
  ASSERT_TRUE(CLOCK_OverlayState().shown);
  Post({26});
  for (int channel = 0; channel < 4; ++channel) EXPECT_EQ(Kind(channel), -1) << channel;
  EXPECT_EQ(Kind(4), 18);
  EXPECT_FALSE(CLOCK_OverlayState().shown);
}

TEST_F(OverlayManager, AnotherKindInTheClockChannelHidesTheClock) {
  Post({0});
  ASSERT_TRUE(CLOCK_OverlayState().shown);
  // A different kind replaces the clock without the channel being closed first; only the same kind
  // is refused.
  Post({19});
  EXPECT_EQ(Kind(0), 16);
  EXPECT_FALSE(CLOCK_OverlayState().shown);
}

TEST_F(OverlayManager, TheSameKindAgainIsRefusedAndKeepsItsRemainingTime) {
  Post({18});
  Advance(100);
  EXPECT_EQ(manager->channels[1].remaining, 500);
  Post({18});
  // An accepted reopening would have put the time back to 600. The direct call below shows that
  // the refusal is also reported, as false.
  EXPECT_EQ(manager->channels[1].remaining, 500);
  EXPECT_FALSE(manager->OpenChannel(1, 15, 600, 15));
}

TEST_F(OverlayManager, TheClockTimesOutOnlyWithClockDisplayOff) {
  match.clockDisplay = true;
  Post({0});
  Advance(5000);
  EXPECT_EQ(Kind(0), 0);
  Post({2});
  match.clockDisplay = false;
  Post({0});
  EXPECT_EQ(manager->channels[0].remaining, 2000);
  // One tick short of the 2000 leaves the clock open with 1 remaining; the next tick closes it.
  Advance(1999);
  EXPECT_EQ(Kind(0), 0);
  Advance(1);
  EXPECT_EQ(Kind(0), -1);
}

TEST_F(OverlayManager, AnAwayPanelTimingOutBringsTheClockBackOnlyWithClockDisplayOn) {
  for (bool display : {true, false}) {
    // The first round ends with the clock back in channel 0, so the second must clear it before
    // opening its own panel.
    Post({2});
    match.clockDisplay = display;
    Post({19});
    ASSERT_EQ(Kind(0), 16);
    Advance(600);
    EXPECT_EQ(Kind(0), display ? 0 : -1) << "display " << display;
    EXPECT_EQ(CLOCK_OverlayState().shown, display);
  }
}

TEST_F(OverlayManager, ADisabledChannelFourShutsEveryChannelUntilEnabledOrEventTwo) {
  manager->DisableChannel(4);
  // These aim at channels 1, 4 and 0, yet the flag of channel 4 alone keeps them all shut.
  Post({18, 26, 0});
  for (int channel = 0; channel < OVERLAY_CHANNELS; ++channel) EXPECT_EQ(Kind(channel), -1);
  manager->EnableChannel(4);
  Post({18});
  EXPECT_EQ(Kind(1), 15);
  manager->DisableChannel(4);
  // Event 2 comes first in the same update, so the flags are set again by the time 20 is worked
  // off.
  Post({2, 20});
  EXPECT_EQ(Kind(3), 13) << "event 2 sets every enable flag";
}

TEST_F(OverlayManager, EventThirtyOneOpensTheMessagePanelOnlyWithAMessage) {
  Post({31});
  EXPECT_EQ(Kind(3), -1);
  // The message has to be in place before the event is worked off, since event 31 opens nothing
  // without one.
  UGIMAN_Begin(2, 0, 3);
  UGIMAN_SetLine("Line");
  Post({31});
  EXPECT_EQ(Kind(3), 17);
  EXPECT_EQ(manager->channels[3].remaining, 1500);
  EXPECT_GE(manager->messageWidth, 346);
}

TEST_F(OverlayManager, ResumeQueuesTheClockOnlyWhenPlayAllowsIt) {
  match.clockDisplay = true;
  manager->DisableChannel(1);
  manager->Resume();
  EXPECT_EQ(manager->enabled[1], 1);
  ASSERT_EQ(manager->eventCount, 1);
  EXPECT_EQ(manager->events[0].code, 0);
  // Empties the queue, so a count of 0 after the second Resume means that it added nothing. The
  // setting is still on then; having no seconds left is what holds the clock back.
  manager->Update();
  match.secondsLeft = 0;
  manager->Resume();
  EXPECT_EQ(manager->eventCount, 0);
}

// The pause menu's flush: every channel closes and an open line-change menu
// is told to confirm its row (the release of its focus, by command).
TEST_F(OverlayManager, FlushClosesEveryChannelAndConfirmsAnOpenSideMenu) {
  Post({30});
  ASSERT_NE(Kind(4), -1);
  SideMenusMayOpen();
  GMOpenSideMenu(1);
  ASSERT_TRUE(GMIsSideMenuOpen(1));
  // Emptied after the menu is opened, so the commands popped below can only come from Flush.
  GMResetRequestRings();
  manager->Flush();
  for (int channel = 0; channel < OVERLAY_CHANNELS; ++channel) EXPECT_EQ(Kind(channel), -1) << channel;
  int code = 0;
  ASSERT_EQ(GMPopCommand(&code), 1);
  EXPECT_EQ(code, GM_CMD_CONFIRM_RELEASE1);
  EXPECT_EQ(GMPopCommand(&code), 0) << "side 0 has no menu open";
  GMCloseSideMenu1(0);
}

TEST_F(OverlayManager, CreateIsIdempotentAndDestroyReportsWhetherThereWasOne) {
  EXPECT_TRUE(COverlayManager::Create());
  EXPECT_EQ(COverlayManager::Instance(), manager);
  EXPECT_TRUE(COverlayManager::Destroy());
  EXPECT_FALSE(COverlayManager::Destroy());
  // The instance is gone, so the fixture's pointer must not outlive it. TearDown destroys once
  // more, which merely returns false.
  manager = nullptr;
}

}  // namespace
