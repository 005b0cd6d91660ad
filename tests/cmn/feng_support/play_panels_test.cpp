// The fight prompts, the quick-play diagrams, the line-change panels with
// their energy bars, the music tab and the pause background over the
// default data's packages.
#include <gtest/gtest.h>

#include <string>

#include "audio/song_info.h"
#include "cmn/feng_support/ingame_menus.h"
#include "cmn/feng_support/overlay_cards.h"
#include "cmn/feng_support/overlay_clock.h"
#include "cmn/feng_support/overlay_play_panels.h"
#include "cmn/feng_support/overlay_text.h"
#include "gamemenu/pause_background.h"
#include "overlay_fixture.h"
#include "strict_golden.h"
#include "side_menu_sides.h"

namespace {

using overlayfix::OverlayTest;

class PlayPanelTest : public OverlayTest {
 protected:
  // The base set-up and Start() have to come first, because the two Instance() lookups need the
  // packages in place. A failed ASSERT here makes gtest skip the test body, so the bodies use
  // fight and plays without checking them again.
  void SetUp() override {
    OverlayTest::SetUp();
    Start();
    fight = CFightPackage::Instance();
    plays = CQuickPlaysPackage::Instance();
    ASSERT_NE(fight, nullptr);
    ASSERT_NE(plays, nullptr);
  }
  // TearDown also runs after a failed ASSERT, so a side menu that a test opened cannot stay open
  // for the next one. The menus close before the base fixture goes down.
  void TearDown() override {
    GMCloseSideMenu0(0);
    GMCloseSideMenu1(0);
    OverlayTest::TearDown();
  }
  // Returning std::string makes EXPECT_EQ compare the characters of two texts and not their
  // addresses.
  static std::string Word(int n) { return OVERLAY_Word(n); }
  CFightPackage* fight = nullptr;
  CQuickPlaysPackage* plays = nullptr;
};

using FightOverlay = PlayPanelTest;
using QuickPlays = PlayPanelTest;
using LineChangeOverlay = PlayPanelTest;
using MusicTab = PlayPanelTest;
using PauseBackground = PlayPanelTest;

constexpr const char* kPlays = "Quick_Plays.fng";
constexpr const char* kFight = "Fight_InitiationNEW.fng";
constexpr const char* kHomeLine = "LINE_CHANGE_HOME_temp.fng";
constexpr const char* kAwayLine = "LINE_CHANGE_AWAY_temp.fng";

// The rows pin how a play number maps to the diagram. Defensive plays use the left and right
// arrows, offensive ones top and bottom, and the unused pair is INACTIVE. HIDE marks an end of the
// list: defensive play 0 hides left and play 4 hides right, while offensive play 0 hides bottom
// and play 4 hides top.
TEST_F(QuickPlays, ArrowsCirclesAndTextsFollowThePlayOfEachSet) {
  const struct {
    bool defensive;
    int side, play;
    const char *left, *right, *top, *bottom, *underlay;
    // The circle count is the play plus one, held at five, so play 2 shows 3 and play 5 still
    // shows 5. Title and word are word-table numbers. The play's word counts down from 1124 for
    // defence and 1119 for offence: defensive play 2 gives 1122, offensive play 3 gives 1116. A
    // word of -1 means the text must be empty.
    int circles, title, word;
  } rows[] = {
      {true, 0, 0, "HIDE", "ACTIVE", "INACTIVE", "INACTIVE", "DEFENSE", 1, 1125, 1124},
      {true, 0, 2, "ACTIVE", "ACTIVE", "INACTIVE", "INACTIVE", "DEFENSE", 3, 1125, 1122},
      {true, 1, 4, "ACTIVE", "HIDE", "INACTIVE", "INACTIVE", "DEFENSE", 5, 1125, 1120},
      {true, 0, 5, "ACTIVE", "HIDE", "INACTIVE", "INACTIVE", "DEFENSE", 5, 1125, -1},
      {false, 0, 0, "INACTIVE", "INACTIVE", "ACTIVE", "HIDE", "OFFENSE", 1, 1126, 1119},
      {false, 1, 3, "INACTIVE", "INACTIVE", "ACTIVE", "ACTIVE", "OFFENSE", 4, 1126, 1116},
      {false, 0, 4, "INACTIVE", "INACTIVE", "HIDE", "ACTIVE", "OFFENSE", 5, 1126, 1115},
  };
  // Nothing is hidden between rows, so each show must overwrite what the last one left on that
  // side. The fourth row lights five home circles and the fifth needs only one, so circles 2 to 5
  // have to go back to HIDE.
  for (const auto& row : rows) {
    SCOPED_TRACE(std::string(row.defensive ? "defensive " : "offensive ") + std::to_string(row.play));
    const std::string side = row.side ? "AWAY " : "HOME ";
    // Objects of the two sides differ only in their prefix, so "ARROW LEFT" becomes "HOME ARROW
    // LEFT" or "AWAY ARROW LEFT".
    auto at = [&](const char* name) { return side + name; };
    if (row.defensive)
      plays->ShowDefensive(row.side, row.play);
    else
      plays->ShowOffensive(row.side, row.play);
    EXPECT_TRUE(CQuickPlaysPackage::Shown(row.side));
    EXPECT_EQ(plays->mode[row.side], row.defensive ? 1 : 0);
    EXPECT_TRUE(Playing(kPlays, at("ARROW LEFT").c_str(), row.left));
    EXPECT_TRUE(Playing(kPlays, at("ARROW RIGHT").c_str(), row.right));
    EXPECT_TRUE(Playing(kPlays, at("ARROW TOP").c_str(), row.top));
    EXPECT_TRUE(Playing(kPlays, at("ARROW BOTTOM").c_str(), row.bottom));
    EXPECT_TRUE(Playing(kPlays, at("UNDERLAY").c_str(), row.underlay));
    // Circles are numbered from 01 while i starts at 0. The fixed "0" in the name holds only for
    // single-digit numbers.
    for (int i = 0; i < CQuickPlaysPackage::kCircles; ++i) {
      const std::string circle = at("CIRCLE 0") + std::to_string(i + 1);
      EXPECT_TRUE(Playing(kPlays, circle.c_str(), i < row.circles ? (row.defensive ? "DEF" : "OFF") : "HIDE")) << i;
    }
    EXPECT_EQ(Text(kPlays, at("QUICK PLAY TITLE").c_str()), Word(row.title));
    EXPECT_EQ(Text(kPlays, at("PLAY").c_str()), row.word < 0 ? "" : Word(row.word));
  }
}

// The limit of 1.5 seconds is bracketed from both sides. The second ShowDefensive sets the time
// back to zero, so 1.4 is still inside and 1.4 + 0.2 = 1.6 is past it. Without the restart the sum
// would already be 2.4 at the first check.
TEST_F(QuickPlays, ADiagramLeavesAfterOneAndAHalfSecondsOfFrameTime) {
  plays->ShowDefensive(0, 1);
  EXPECT_FALSE(Asleep(kPlays));
  EXPECT_TRUE(Playing(kPlays, "HOME OFFENCE PLAY", "APPEAR"));
  plays->Update(1.0f);
  plays->ShowDefensive(0, 2);  // browsing starts the time again
  plays->Update(1.4f);
  EXPECT_TRUE(CQuickPlaysPackage::Shown(0));
  plays->Update(0.2f);
  EXPECT_FALSE(CQuickPlaysPackage::Shown(0));
  EXPECT_TRUE(Playing(kPlays, "HOME OFFENCE PLAY", "LEAVE"));
  // Shown() turns false as soon as the leave begins, but the package stays awake until its script
  // has run. The loop allows that at most 20 frames, so a script that never ends fails the test
  // and does not hang it.
  for (int i = 0; i < 20 && !Asleep(kPlays); ++i) Frame();
  EXPECT_TRUE(Asleep(kPlays)) << "the leave script puts the package to sleep";
}

// Hide() sleeps the package only when no side is left showing, and it takes effect without a
// frame. It sets the group to HIDE directly, unlike the timed exit, which plays LEAVE.
TEST_F(QuickPlays, HidingOneSideSleepsThePackageAtOnce) {
  plays->ShowOffensive(1, 0);
  plays->Hide(0);
  EXPECT_FALSE(Asleep(kPlays)) << "the home side was not shown";
  plays->Hide(1);
  EXPECT_TRUE(Asleep(kPlays));
  EXPECT_TRUE(Playing(kPlays, "AWAY OFFENCE PLAY", "HIDE"));
}

// SetFighter may be called while the package sleeps: it fills in the name and wakes nothing.
// ConfirmSide is then called without ShowSide before it, so it has to show the side itself. Hiding
// a side must also drop its confirmation, or the next prompt would start out confirmed.
TEST_F(FightOverlay, ShowConfirmAndHideEachSide) {
  match.last = "Brawler";
  fight->SetFighter(1, 4);
  EXPECT_EQ(Text(kFight, "AWAY FIGHTER"), "Brawler");
  EXPECT_TRUE(Asleep(kFight));
  fight->ConfirmSide(1);
  EXPECT_TRUE(CFightPackage::Shown(1)) << "confirming shows the side first";
  EXPECT_TRUE(fight->confirmed[1]);
  EXPECT_FALSE(Asleep(kFight));
  EXPECT_TRUE(Playing(kFight, "AWAY FIGHT GROUP", "SHOW"));
  EXPECT_FALSE(CFightPackage::Shown(0));
  EXPECT_FALSE(CLOCK_OverlayState().shown);
  fight->HideSide(1);
  EXPECT_FALSE(CFightPackage::Shown(1));
  EXPECT_FALSE(fight->confirmed[1]);
  EXPECT_TRUE(Playing(kFight, "AWAY FIGHT GROUP", "HIDE"));
  fight->ShowSide(0);
  // HideAll is checked with only the home side up, and the package must be asleep right after it,
  // with no frame in between.
  fight->HideAll();
  EXPECT_FALSE(CFightPackage::Shown(0));
  EXPECT_TRUE(Asleep(kFight));
}

// Both prompts go up first, so the test can tell a rule for one side from one that clears the
// whole package. The result is read after a frame has run.
TEST_F(FightOverlay, ASidesPromptGoesWhenItsQuickPlayDiagramShows) {
  fight->ShowSide(0);
  fight->ShowSide(1);
  plays->ShowOffensive(0, 2);
  Frame();
  EXPECT_FALSE(CFightPackage::Shown(0));
  EXPECT_TRUE(Playing(kFight, "HOME FIGHT GROUP", "HIDE"));
  EXPECT_TRUE(CFightPackage::Shown(1)) << "the other side keeps its prompt";
}

TEST_F(LineChangeOverlay, TheSelectedLineNamesItselfByStrengthAndNumber) {
  const struct {
    int own, other, line, word;
  } rows[] = {{5, 4, 0, 121}, {5, 4, 1, 122}, {5, 3, 3, 122}, {4, 5, 0, 123}, {4, 5, 2, 124}, {3, 4, 1, 124},
              {5, 5, 0, 114}, {5, 5, 3, 117}, {5, 4, 4, 985}, {5, 5, 6, 985}};
  for (const auto& row : rows) {
    // Each row runs for both sides with the skater counts swapped to match, since "own" is
    // relative to the panel's side. The panel is not hidden in between, so Show() must also
    // refresh the name on one that is already up.
    for (int side = 0; side < 2; ++side) {
      match.skaters[side] = row.own;
      match.skaters[1 - side] = row.other;
      match.currentLine[side] = row.line;
      CLineChangePackage::Show(side);
      EXPECT_EQ(Text(side ? kAwayLine : kHomeLine, side ? "AWAY LINE SELECTED" : "HOME LINE SELECTED"),
                Word(row.word))
          << row.own << " on " << row.other << ", line " << row.line << ", side " << side;
    }
  }
}

// A line energy of 2048 fills half the bar, which makes 4096 a full one. IsHidden and PanelUp are
// checked together because they must change together, whichever way the panel is shown or hidden.
TEST_F(LineChangeOverlay, ShowingPutsTheLineAndItsEnergyUpAndTheFlagFollowsEveryHide) {
  match.lineEnergy = 2048;
  EXPECT_TRUE(CLineChangePackage::IsHidden(0));
  CLineChangePackage::Request(0);
  EXPECT_FALSE(CLineChangePackage::IsHidden(0));
  EXPECT_TRUE(CLineChangePackage::PanelUp(0));
  EXPECT_TRUE(Playing(kHomeLine, "HOME TOP GROUP", "LEAVE"));
  EXPECT_TRUE(Playing(kHomeLine, "HOME LINE SELECTED", "SHOW"));
  EXPECT_FALSE(COverlayPackage::IsVisible(FE_FindObjectByName(kHomeLine, "HOME TITLE")));
  // The selected bar (120 wide at x 10) keeps its left edge at half its width.
  const FEObject* bar = FE_FindObjectByName(kHomeLine, "HOME BAR SELECTED");
  ASSERT_NE(bar, nullptr);
  // At full width the bar spans -50 to 70. Half the width is 60, and with the left edge held at
  // -50 the centre moves to -50 + 30 = -20.
  EXPECT_FLOAT_EQ(bar->Floats(FEPROPERTY_OFFSETS[FEPROPERTY_SIZE])[0], 60.0f);
  EXPECT_FLOAT_EQ(bar->Floats(FEPROPERTY_OFFSETS[FEPROPERTY_POSITION])[0], -20.0f);
  // An energy of 0.5 lies in the middle band, from 0.4 to 0.75.
  EXPECT_TRUE(Playing(kHomeLine, "HOME BAR SELECTED", "SET 02"));
  EXPECT_TRUE(CLineChangePackage::IsHidden(1)) << "the away panel stays";
  CLineChangePackage::HideNow(0);
  EXPECT_TRUE(CLineChangePackage::IsHidden(0));
  EXPECT_FALSE(CLineChangePackage::PanelUp(0));
  // The overlay manager's events show the panels; closing their channel hides them.
  manager->AddEvent(17);
  Frame();
  EXPECT_TRUE(CLineChangePackage::PanelUp(1));
  // Closing the channel hides the panel within the call, so no frame is run before the checks.
  manager->CloseChannel(0);
  EXPECT_FALSE(CLineChangePackage::PanelUp(1));
  EXPECT_TRUE(CLineChangePackage::IsHidden(1));
}

// Request() is the call that looks at the side menu. A request made while the menu is open shows
// nothing, and the same request after closing it shows the panel. SideMenusMayOpen() has to come
// before GMOpenSideMenu, and the ASSERT makes sure the first request really meets an open menu.
TEST_F(LineChangeOverlay, NoPanelWhileTheSidesLineChangeMenuIsOpen) {
  SideMenusMayOpen();
  GMOpenSideMenu(1);
  ASSERT_TRUE(GMIsSideMenuOpen(1));
  CLineChangePackage::Request(1);
  EXPECT_TRUE(CLineChangePackage::IsHidden(1));
  GMCloseSideMenu1(0);
  CLineChangePackage::Request(1);
  EXPECT_FALSE(CLineChangePackage::IsHidden(1));
}

// The values sit on the edges of the bands: above 0.75 is SET 01, 0.75 down to 0.4 inclusive is
// SET 02, and below 0.4 is SET 03.
TEST_F(LineChangeOverlay, EnergyBarsKeepTheirLeftEdgeAndColourTheirLevel) {
  const struct {
    float value;
    const char* script;
  } rows[] = {{1.0f, "SET 01"}, {0.76f, "SET 01"}, {0.75f, "SET 02"}, {0.4f, "SET 02"}, {0.39f, "SET 03"}, {0.0f, "SET 03"}};
  FEObject* object = FE_FindObjectByName(kHomeLine, "HOME BAR 01");
  ASSERT_NE(object, nullptr);
  OverlayEnergyBar bar;
  // Init() has to see the object before the first Set(), because baseX and fullWidth describe the
  // full bar and Set() changes the object's own size and position.
  bar.Init(object, true, 1.0f);
  const float left = bar.baseX - bar.fullWidth / 2;
  for (const auto& row : rows) {
    bar.Set(row.value);
    const float size = object->Floats(FEPROPERTY_OFFSETS[FEPROPERTY_SIZE])[0];
    const float x = object->Floats(FEPROPERTY_OFFSETS[FEPROPERTY_POSITION])[0];
    EXPECT_FLOAT_EQ(size, row.value * bar.fullWidth);
    // The position is a centre, so the left edge is x minus half the size. An empty bar has size 0
    // and its centre lands on that edge. The tolerance takes up float rounding.
    EXPECT_NEAR(x - size / 2, left, 1e-4) << row.value;
    EXPECT_TRUE(Playing(kHomeLine, "HOME BAR 01", row.script)) << row.value;
  }
}

// Group and album switch to size 2 at 17 characters and to size 3 at 27; a song switches one
// later, at 18 and 28. The largest need wins, so a group of 27 beside "x" and "y" gives 3, and
// three empty texts still give 1.
TEST_F(MusicTab, TheTabSizeFollowsTheLongestTextAndTheSongCountsOneLess) {
  const std::string s16(16, 'g'), s17(17, 'g'), s18(18, 's'), s26(26, 'a'), s27(27, 'a'), s28(28, 's');
  const struct {
    std::string group, song, album;
    int size;
  } rows[] = {{s16, "", "", 1},  {s17, "", "", 2},  {"", "", s16, 1},  {"", "", s17, 2},  {"", s17, "", 1},
              {"", s18, "", 2},  {"", "", s26, 2},  {"", "", s27, 3},  {"", std::string(27, 's'), "", 2},
              {"", s28, "", 3},  {s27, "x", "y", 3}, {"", "", "", 1}};
  for (const auto& row : rows)
    EXPECT_EQ(MUSICTAB_Size(row.group.c_str(), row.song.c_str(), row.album.c_str()), row.size)
        << row.group.size() << " " << row.song.size() << " " << row.album.size();
}

// The group name has 20 characters, which asks for tab 2, so the texts go into the objects ending
// in " 2" and those of tab 1 stay empty.
TEST_F(MusicTab, CallTabFillsTheTabOfItsSizeAndTheTabGoesOnceAsleep) {
  CSongInfo::SetSongMode(1);
  CSongInfo::Update("The Long Named Group", "Song", "Album");
  ASSERT_NE(GetVlexIngamePackage(), nullptr);
  CMusicTrackPackage* tab = CMusicTrackPackage::Instance();
  ASSERT_NE(tab, nullptr);
  EXPECT_FALSE(Asleep("QX_Vlex_Ingame.fng"));
  EXPECT_EQ(Package("QX_Vlex_Ingame.fng")->priority, CMusicTrackPackage::kPriority);
  EXPECT_EQ(Text("QX_Vlex_Ingame.fng", "VLEX_TXT"), Word(1294));
  // The message is sent by hand here and takes effect in the following frame, which both fills the
  // texts and starts the tab's script.
  FEngine::Get().SendMessage(NameHash("Call Tab"), nullptr, Package("QX_Vlex_Ingame.fng"), -1, ~0u);
  Frame();
  EXPECT_EQ(Text("QX_Vlex_Ingame.fng", "GROUP TEXT 2"), "The Long Named Group");
  EXPECT_EQ(Text("QX_Vlex_Ingame.fng", "SONG TEXT 2"), "Song");
  EXPECT_EQ(Text("QX_Vlex_Ingame.fng", "ALBUM TEXT 2"), "Album");
  EXPECT_EQ(Text("QX_Vlex_Ingame.fng", "GROUP TEXT"), "");
  EXPECT_TRUE(Playing("QX_Vlex_Ingame.fng", "TAB 2", "SHOW")) << "the package's response to \"CALL TAB 2\"";
  EXPECT_TRUE(Playing("QX_Vlex_Ingame.fng", "TAB 1", "HIDE"));
  ReleaseVlexIngamePackage();
  EXPECT_NE(Package("QX_Vlex_Ingame.fng"), nullptr) << "awake: kept";
  // Release keeps an awake package, so the tab must sleep first. The second release destroys it:
  // tab dangles from then on, and both Instance() and the overlay slot give null.
  tab->Sleep();
  ReleaseVlexIngamePackage();
  EXPECT_EQ(Package("QX_Vlex_Ingame.fng"), nullptr);
  EXPECT_EQ(CMusicTrackPackage::Instance(), nullptr);
  EXPECT_EQ(OVERLAY_Slot(OVERLAY_SLOT_MUSIC_TRACK).Loaded(), nullptr);
  // The song state is static and outlives the fixture, so it is put back for the tests that
  // follow.
  CSongInfo::Reset();
  CSongInfo::SetSongMode(0);
}

// The away panel is up before the tab's package is fetched, so the arrival alone must move the
// chyron, with no frame run. Setting POS 1 by hand afterwards shows whether a frame moves it
// again: it must with the panel up, and must not once it is down.
TEST_F(MusicTab, TheTabMovesTheAwayPanelsChyronWhileThatPanelIsUp) {
  const char* chyron = "CHYRON GROUP";
  CLineChangePackage::Show(1);
  ASSERT_NE(GetVlexIngamePackage(), nullptr);
  EXPECT_TRUE(Playing(kAwayLine, chyron, "POS 2")) << "when the tab comes";
  COverlayPackage::Script(FE_FindObjectByName(kAwayLine, chyron), "POS 1");
  Frame();
  EXPECT_TRUE(Playing(kAwayLine, chyron, "POS 2")) << "on every frame of the panels";
  CLineChangePackage::HideNow(1);
  COverlayPackage::Script(FE_FindObjectByName(kAwayLine, chyron), "POS 1");
  Frame();
  EXPECT_TRUE(Playing(kAwayLine, chyron, "POS 1")) << "not while the panel is down";
}

// Mode 2 calls the background and the side bar, mode 3 the background only, mode 1 makes both
// leave and mode 0 hides them. An unknown mode such as 7 is stored as given but drawn like 0.
// Changes are read after a frame, because they travel as messages.
TEST_F(PauseBackground, ModesAndFootersSendTheirMessagesAndTheAppearCallbackHearsTheEnd) {
  const char* pm = "Pause_Menu_Background.fng";
  ASSERT_NE(CPauseBackgroundPackage::Instance(), nullptr);
  EXPECT_EQ(CPauseBackgroundPackage::Current().mode, 1);
  const struct {
    int mode;
    const char *background, *sideBar;
  } rows[] = {{2, "CALL", "CALL"}, {3, "CALL", "HIDE"}, {1, "LEAVE", "LEAVE"}, {0, "HIDE", "HIDE"}, {7, "HIDE", "HIDE"}};
  for (const auto& row : rows) {
    CPauseBackgroundPackage::SetMode(row.mode);
    Frame();
    EXPECT_EQ(CPauseBackgroundPackage::Current().mode, row.mode);
    EXPECT_TRUE(Playing(pm, "PM_BACKGROUND", row.background)) << row.mode;
    EXPECT_TRUE(Playing(pm, "PM_SIDE_BAR", row.sideBar)) << row.mode;
  }
  CPauseBackgroundPackage::SetFooter(1);
  Frame();
  EXPECT_TRUE(Playing(pm, "PM_FOOTER", "CALL"));
  CPauseBackgroundPackage::SetFooter(5);
  Frame();
  EXPECT_EQ(CPauseBackgroundPackage::Current().footer, 5);
  EXPECT_TRUE(Playing(pm, "PM_FOOTER", "CALL")) << "other values are only kept";
  CPauseBackgroundPackage::SetModeTitle("Statistics");
  // A null title is accepted and clears the text.
  CPauseBackgroundPackage::SetScreenTitle(nullptr);
  EXPECT_EQ(Text(pm, "PM_MODE_TITLE"), "Statistics");
  EXPECT_EQ(Text(pm, "PM_SCREEN_TITLE"), "");
  // The callback is a lambda without captures, so it can reach only static storage. The
  // initializer runs just once per process, and the assignment below resets the value when the
  // test is repeated.
  static int heard = 0;
  heard = 0;
  CPauseBackgroundPackage::SetAppearCallback([](int value) { heard = value; });
  CPauseBackgroundPackage::SetMode(2);
  // The callback is set before SetMode(2), so it is in place when the animation ends. The loop
  // waits at most ten frames for it.
  for (int i = 0; i < 10 && !heard; ++i) Frame();
  EXPECT_EQ(heard, 1) << "the background's appear animation ends with \"PM_APPEAR_ANIM_DONE\"";
  // Reset() returns to the starting mode 1 and also drops the footer, the titles and the callback,
  // so no stale function is called for a later screen.
  CPauseBackgroundPackage::Reset();
  Frame();
  EXPECT_EQ(CPauseBackgroundPackage::Current().mode, 1);
  EXPECT_EQ(CPauseBackgroundPackage::Current().footer, 0);
  EXPECT_EQ(CPauseBackgroundPackage::Current().appear, nullptr);
  EXPECT_TRUE(Playing(pm, "PM_FOOTER", "LEAVE"));
  EXPECT_EQ(Text(pm, "PM_MODE_TITLE"), "");
}

// The package is looked up again after OpenScreen, so the pointer from SetUp is not relied on. The
// two sides differ on purpose: home is shown with a fighter, away is confirmed. Compare() returns
// an empty string on a match and otherwise a text that EXPECT_EQ prints.
TEST_F(FightOverlay, PictureOfBothPrompts) {
  OpenScreen(640, 480);
  fight = CFightPackage::Instance();
  ASSERT_NE(fight, nullptr);
  match.last = "Brawler";
  fight->SetFighter(0, 3);
  fight->ShowSide(0);
  fight->ConfirmSide(1);
  for (int i = 0; i < 10; ++i) Frame();
  int width = 0, height = 0;
  const std::vector<uint32_t> pixels = Picture(&width, &height);
  ASSERT_EQ(width, 640);
  EXPECT_EQ(strictgolden::Compare("overlay_fight_prompts", pixels, width, height), "");
}

// Both kinds of diagram are up at once, one on each side, so a single picture covers the two
// layouts. The ten frames let their scripts run before the picture is taken.
TEST_F(QuickPlays, PictureOfADefensiveAndAnOffensiveDiagram) {
  OpenScreen(640, 480);
  plays = CQuickPlaysPackage::Instance();
  ASSERT_NE(plays, nullptr);
  plays->ShowDefensive(0, 2);
  plays->ShowOffensive(1, 4);
  for (int i = 0; i < 10; ++i) Frame();
  int width = 0, height = 0;
  const std::vector<uint32_t> pixels = Picture(&width, &height);
  ASSERT_EQ(width, 640);
  EXPECT_EQ(strictgolden::Compare("overlay_quick_plays", pixels, width, height), "");
}

}  // namespace
