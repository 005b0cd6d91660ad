// The statistics cards, the stars of the game, the shootout boards, the
// tired-line warnings and the power-play record over the default data's
// packages: their numbers, their life on screen and their unloading.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "cmn/ai/events/game_events.h"
#include "cmn/feng_support/ingame_menus.h"
#include "cmn/feng_support/overlay_banner.h"
#include "cmn/feng_support/overlay_cards.h"
#include "cmn/feng_support/overlay_text.h"
#include "overlay_fixture.h"
#include "strict_golden.h"
#include "side_menu_sides.h"

namespace {

using overlayfix::OverlayTest;

// Names of the card packages that several tests read. They are looked up by file name, so a test
// can also ask whether a package is loaded at all.
constexpr const char* kTeamCard = "TEAM_STAT.fng";
constexpr const char* kPlayerCard = "PLAYER_STAT.fng";
constexpr const char* kBoard = "SHOOTOUT_SCORE.fng";
constexpr const char* kPenaltyKill = "PENALTY_KILL.fng";

// Unlike the panels, these cards are loaded when needed and unloaded after use, so the fixture
// keeps no card pointers. Each test gets its card through Load() or a card's own Request(), and
// must fetch it again after an unload.
class CardTest : public OverlayTest {
 protected:
  void SetUp() override {
    OverlayTest::SetUp();
    Start();
  }
  static std::string Word(int n) { return OVERLAY_Word(n); }
  // Loads the slot's package before asking for the card, since Instance() is null while the
  // package is not loaded. EXPECT is used because gtest's ASSERT cannot return from a function
  // with a value; the callers assert on the returned pointer.
  template <class Card>
  static Card* Load(OverlaySlotId slot, Card* (*instance)()) {
    EXPECT_NE(OVERLAY_Slot(slot).Load(), nullptr);
    return instance();
  }
  // Reads a numbered run of texts starting at 01 and padded to two digits: "STAT" with 5 reads
  // "STAT 01" to "STAT 05", and a tenth would be "STAT 10".
  static std::vector<std::string> Row(const char* package, const char* stem, int count) {
    std::vector<std::string> out;
    for (int i = 1; i <= count; ++i) out.push_back(Text(package, (std::string(stem) + (i < 10 ? " 0" : " ") + std::to_string(i)).c_str()));
    return out;
  }
};

using StatCards = CardTest;
using ShootoutBoards = CardTest;

// The season record goes in as wins, losses, ties and overtime losses under keys 0 to 3, and the
// fifth column is the points. 10-5-2-1 gives 2*10 + 2 + 1 = 23, and one more win gives 25. At
// three points a win, 11 wins give 33 + 3 = 36. Only outcome 0 counts as decided, so a lead with
// -1 or 1 adds nothing.
TEST_F(StatCards, TheTeamCardCountsADecidedGameAsAWinForTheLeader) {
  match.seasonTeam = {{0, 10}, {1, 5}, {2, 2}, {3, 1}};
  const struct {
    int outcome, home, away, team, secondary;
    std::vector<std::string> stats;
  } rows[] = {
      {0, 3, 1, 0, 0, {"11", "5", "2", "1", "25"}},  // decided, home leads: one more win
      {0, 3, 1, 1, 0, {"10", "5", "2", "1", "23"}},  // the trailing team gains nothing
      {1, 3, 1, 0, 0, {"10", "5", "2", "1", "23"}},  // play goes on
      {0, 2, 2, 0, 0, {"10", "5", "2", "1", "23"}},  // level
      {0, 3, 1, 0, 3, {"11", "5", "2", "1", "36"}},  // three points a win
      {-1, 1, 0, 0, 5, {"10", "5", "2", "1", "33"}},
      {-1, 1, 0, 0, 4, {"10", "5", "2", "1", "23"}},
  };
  for (const auto& row : rows) {
    match.outcome = row.outcome;
    match.score[0] = row.home;
    match.score[1] = row.away;
    match.secondaryType = row.secondary;
    // Load() is called again in every row, so a row does not depend on whether the card survived
    // the last Hide().
    CTeamStatPackage* card = Load(OVERLAY_SLOT_TEAM_STAT, CTeamStatPackage::Instance);
    ASSERT_NE(card, nullptr);
    card->Show(row.team);
    EXPECT_TRUE(CTeamStatPackage::IsShown());
    EXPECT_EQ(Row(kTeamCard, "STAT", 5), row.stats) << row.outcome << " " << row.home << "-" << row.away;
    EXPECT_EQ(Text(kTeamCard, "TITLE"), row.team ? "Away Town" : "Home City");
    // A second Show() for the other team must be ignored while the card is up, so the title keeps
    // the first team.
    card->Show(1 - row.team);
    EXPECT_EQ(Text(kTeamCard, "TITLE"), row.team ? "Away Town" : "Home City") << "nothing while shown";
    Frame();
    Frame();
    card->Hide();
  }
  // The first four headings are the parts of one word split at its spaces; the fifth is a word of
  // its own.
  EXPECT_EQ(Row(kTeamCard, "TITLE", 5), (std::vector<std::string>{"W", "L", "T", "OTL", Word(55)}));
  EXPECT_EQ(Text(kTeamCard, "GAME TITLE"), Word(45));
}

// The word source is read, one entry is changed, and the table is packed and installed again for
// the current language before the card is shown. With "W L T" there are three parts for four
// headings, so the last must be empty and not read past the end of the word.
TEST_F(StatCards, AShortRecordWordLeavesTheMissingInitialsEmpty) {
  std::vector<tools::Word> words;
  std::string error;
  ASSERT_TRUE(tools::readWordSource(std::filesystem::path(GELVARO_DATA_DIR) / "FE" / "local.viv" / "game.eng.words",
                                    words, error, true))
      << error;
  bool found = false;
  for (tools::Word& word : words)
    if (word.name == "HUD_RECORD_COLUMNS") {
      word.text = "W L T";
      found = true;
    }
  // Without this check a renamed entry would leave the default word in place, and the test would
  // fail later for a reason that is hard to see.
  ASSERT_TRUE(found);
  const std::vector<uint8_t> packed = tools::packWords(tools::buildKeyedWords(words));
  ASSERT_TRUE(WORDAPI_readmember(OVERLAY_WORD_TABLE, g_Settings.language, packed.data(), packed.size()));
  // Shows that the changed table is the one in use, and that number 904 is the edited entry,
  // before the card depends on it.
  ASSERT_EQ(Word(904), "W L T");
  CTeamStatPackage* card = Load(OVERLAY_SLOT_TEAM_STAT, CTeamStatPackage::Instance);
  ASSERT_NE(card, nullptr);
  card->Show(0);
  EXPECT_EQ(Row(kTeamCard, "TITLE", 4), (std::vector<std::string>{"W", "L", "T", ""}));
}

// The goal banner has priority in three places: a loaded card refuses to show, a request stops
// before it loads the package, and a card already up is hidden by the next frame once the banner
// appears. The test sets bannerShown by hand to switch between these cases.
TEST_F(StatCards, NothingWhileTheGoalBannerIsUpAndTheCardHidesUnderIt) {
  CTeamStatPackage* card = Load(OVERLAY_SLOT_TEAM_STAT, CTeamStatPackage::Instance);
  ASSERT_NE(card, nullptr);
  BANNER_Goal(0, 7, -1, -1, 0, 1000);
  card->Show(0);
  EXPECT_FALSE(CTeamStatPackage::IsShown());
  CPlayerStatPackage::Request(0, 3, 0);
  EXPECT_EQ(Package(kPlayerCard), nullptr) << "not even loaded";
  CMasterOverlayPackage::Instance()->bannerShown = false;
  card->Show(0);
  Frame();
  Frame();
  CMasterOverlayPackage::Instance()->bannerShown = true;
  Frame();
  EXPECT_FALSE(CTeamStatPackage::IsShown());
  EXPECT_TRUE(Asleep(kTeamCard));
}

// Mode 0 shows the match and mode 1 the season with the match added. In the last row goals are 10
// + 2 = 12, assists 20 + 1 = 21, points 33, plus-minus -3 + 2 = -1, and the last column 50 + 6 =
// 56. A plus-minus of zero is written "+0".
TEST_F(StatCards, SkaterValuesOfTheMatchAndTheSeasonWithTheSignedPlusMinus) {
  match.goals = 2;
  match.assists = 1;
  match.seasonStats = {{3, 10}, {4, 20}, {7, 50}, {8, -3}};
  const struct {
    int plusMinus, mode;
    std::vector<std::string> stats;
  } rows[] = {{2, 0, {"2", "1", "3", "+2", "6"}},
              {-1, 0, {"2", "1", "3", "-1", "6"}},
              {0, 0, {"2", "1", "3", "+0", "6"}},
              {2, 1, {"12", "21", "33", "-1", "56"}}};
  for (const auto& row : rows) {
    match.matchStats = {{5, row.plusMinus}, {4, 6}};
    // There is no Hide() between the rows, so a new request after two frames has to replace the
    // values of the one before.
    CPlayerStatPackage::Request(1, 4, row.mode);
    ASSERT_NE(CPlayerStatPackage::Instance(), nullptr);
    EXPECT_EQ(Row(kPlayerCard, "STAT", 5), row.stats) << row.plusMinus << " mode " << row.mode;
    Frame();
    Frame();
  }
  EXPECT_EQ(Text(kPlayerCard, "TITLE"), "Ann Lund");
  EXPECT_EQ(Text(kPlayerCard, "PLAYER NUMBER"), "#7");
  EXPECT_EQ(Text(kPlayerCard, "GAME TITLE"), Word(43));
  EXPECT_EQ(Row(kPlayerCard, "TITLE", 5), (std::vector<std::string>{Word(53), Word(54), Word(55), Word(56), Word(537)}));
}

// The save ratio joins season and match: 40 + 2 goals on 400 + 30 shots is 42/430, which leaves
// 0.902. The decided 3-2 game turns 20 wins into 21, and the stored 245 is hundredths, shown as
// 2.45.
TEST_F(StatCards, GoalieValuesAndTheSaveRatio) {
  match.seasonStats = {{1, 20}, {8, 12}, {12, 245}, {13, 900}, {11, 2}, {6, 40}, {7, 400}};
  match.matchStats = {{4, 2}, {5, 30}, {6, 1}};
  match.outcome = 0;
  match.score[0] = 3;
  match.score[1] = 2;
  match.shootout = true;
  CPlayerStatPackage::Request(0, 18, 0);
  EXPECT_EQ(Row(kPlayerCard, "STAT", 5), (std::vector<std::string>{"21", "13", "2.45", "0.902", "3"}))
      << "a goalie always shows the season, the decided game counted";
  EXPECT_EQ(Text(kPlayerCard, "GAME TITLE"), Word(692));
  // The ratio is in thousandths: 3 goals on 30 shots give 900, and 2 on 3 give 333. With no shots
  // there is nothing to divide by, so no goals gives 1000 and one goal gives 0. More goals than
  // shots is held at 0 and does not go negative.
  const struct {
    int goals, shots, ratio;
  } rows[] = {{0, 0, 1000}, {1, 0, 0}, {0, 10, 1000}, {1, 10, 900}, {3, 30, 900}, {10, 10, 0}, {11, 10, 0}, {2, 3, 333}};
  for (const auto& row : rows) EXPECT_EQ(CARDS_SaveRatio(row.goals, row.shots), row.ratio) << row.goals << "/" << row.shots;
  match.seasonStats = {};
  match.matchStats = {};
  Frame();
  Frame();
  CPlayerStatPackage::Request(0, 19, 1);
  EXPECT_EQ(Text(kPlayerCard, "STAT 04"), "1.000") << "no shots against";
}

// The card's life is bracketed: at 3.4 seconds it is still up, at 3.6 it has begun to leave. It
// then passes through three states: not shown but playing LEAVE, asleep but loaded, and unloaded.
// The card pointer is valid only until the last of these.
TEST_F(StatCards, ACardLeavesAfterItsSecondsAndIsUnloadedAtTheNextManagerUpdate) {
  CTeamStatPackage* card = Load(OVERLAY_SLOT_TEAM_STAT, CTeamStatPackage::Instance);
  ASSERT_NE(card, nullptr);
  card->Show(1);
  card->Update(3.4f);
  EXPECT_TRUE(CTeamStatPackage::IsShown());
  card->Update(0.2f);
  EXPECT_FALSE(CTeamStatPackage::IsShown());
  EXPECT_TRUE(Playing(kTeamCard, "MENU GROUP", "LEAVE"));
  // Only the overlay system is ticked here and not a whole Frame(), so the manager's update, which
  // does the unloading, happens only at the explicit call below.
  for (int i = 0; i < 30 && !Asleep(kTeamCard); ++i) ::OverlaySystem::Instance()->Tick(1.0f / 60.0f);
  ASSERT_TRUE(Asleep(kTeamCard));
  EXPECT_NE(Package(kTeamCard), nullptr);
  manager->Update();
  EXPECT_EQ(Package(kTeamCard), nullptr);
  EXPECT_EQ(CTeamStatPackage::Instance(), nullptr);
}

// The last argument of Show() is the star counted from zero, so 1 plays SET SECOND. A goalie uses
// the same objects for other values: the goal field holds goals against, and the plus-minus field
// holds the save percentage, 23 of 25 being 92.
TEST_F(StatCards, StarsShowTheirScriptTitleAndValues) {
  match.goals = 1;
  match.assists = 2;
  match.matchStats = {{5, -2}};
  CGameStarPackage* star = Load(OVERLAY_SLOT_GAME_STAR, CGameStarPackage::Instance);
  ASSERT_NE(star, nullptr);
  star->Show(0, 5, 1);
  EXPECT_TRUE(Playing("GAME_STAR.fng", "GAME_STAR", "SET SECOND"));
  EXPECT_EQ(Text("GAME_STAR.fng", "TITLE"), Word(668));
  EXPECT_EQ(Text("GAME_STAR.fng", "PLUS MINUS STAT"), "-2");
  EXPECT_TRUE(Playing("GAME_STAR.fng", "GOAL TITLE", "SIZE 1"));
  Frame();
  Frame();
  // This unloads in the same call, without waiting for the manager, so star is invalid until it is
  // loaded again below.
  CGameStarPackage::HideAndUnload();
  EXPECT_EQ(Package("GAME_STAR.fng"), nullptr) << "unloaded at once";
  match.matchStats = {{4, 2}, {5, 25}};
  star = Load(OVERLAY_SLOT_GAME_STAR, CGameStarPackage::Instance);
  ASSERT_NE(star, nullptr);
  star->Show(1, 18, 0);
  EXPECT_EQ(Text("GAME_STAR.fng", "GOAL STAT"), "2");
  EXPECT_EQ(Text("GAME_STAR.fng", "PLUS MINUS STAT"), "92");
  EXPECT_TRUE(Playing("GAME_STAR.fng", "GOAL TITLE", "SIZE 2"));
  star->Update(3.9f);
  EXPECT_TRUE(CGameStarPackage::IsShown());
  // 3.9 + 0.1 reaches four seconds, and the card leaves on reaching its limit, not only after
  // passing it.
  star->Update(0.1f);
  EXPECT_FALSE(CGameStarPackage::IsShown());
  EXPECT_TRUE(Playing("GAME_STAR.fng", "MENU GROUP", "LEAVE"));
}

// Each team's four numbers are power-play chances, goals on them, times short-handed and goals
// conceded then. Show() takes the team and the kind, 0 for power play and 1 for penalty kill, and
// refuses when the count for that kind is zero. Home's penalty kill reads 1 goal in 2, hence "1/2"
// and 50%.
TEST_F(StatCards, NoPowerPlayCardForATeamWithoutAChanceAndTheRecordOtherwise) {
  match.powerPlays[0] = {0, 0, 2, 1};
  match.powerPlays[1] = {2, 1, 0, 0};
  CPenaltyKillPackage* card = Load(OVERLAY_SLOT_PENALTY_KILL, CPenaltyKillPackage::Instance);
  ASSERT_NE(card, nullptr);
  card->Show(0, 0);
  EXPECT_FALSE(CPenaltyKillPackage::IsShown());
  card->Show(1, 1);
  EXPECT_FALSE(CPenaltyKillPackage::IsShown()) << "never short-handed";
  card->Show(0, 1);
  ASSERT_TRUE(CPenaltyKillPackage::IsShown());
  EXPECT_EQ(Text(kPenaltyKill, "FRACTION"), "1/2");
  EXPECT_EQ(Text(kPenaltyKill, "PERCENT"), "50%");
  EXPECT_EQ(Text(kPenaltyKill, "TITLE"), Word(486) + " - " + Word(373));
  EXPECT_EQ(Text(kPenaltyKill, "RANK"), "");
  EXPECT_TRUE(Playing(kPenaltyKill, "UNDERLAY", "PENALTYKILL"));
  card->HideCard();
  // A league season adds its record and names the rank.
  match.gameType = 3;
  // Season and match are added: 4 + 1 goals on 10 + 2 chances is 5/12. That is 41.67 percent and
  // is shown as 41, so the percentage is cut and not rounded.
  match.seasonTeam = {{12, 4}, {13, 10}, {21, 2}};
  card->Show(1, 0);
  EXPECT_EQ(Text(kPenaltyKill, "FRACTION"), "5/12");
  EXPECT_EQ(Text(kPenaltyKill, "PERCENT"), "41%");
  EXPECT_EQ(Text(kPenaltyKill, "TITLE"), Word(343) + " - " + Word(1293));
  char rank[96];
  OVERLAY_Format(rank, sizeof rank, OVERLAY_Word(1167), {OVERLAY_Word(154)});
  EXPECT_EQ(Text(kPenaltyKill, "RANK"), rank);
}

// A flag makes the card appear once per advantage. It starts set, so an advantage at the very
// beginning shows nothing until even strength has cleared it. Both teams get one chance of each
// kind beforehand, so the card is never refused for an empty record.
TEST_F(StatCards, ManAdvantagesAlternateThePowerPlayAndThePenaltyKill) {
  match.powerPlays[0] = {1, 0, 1, 0};
  match.powerPlays[1] = {1, 0, 1, 0};
  match.skaters[0] = 5;
  match.skaters[1] = 4;
  PK_OnManAdvantage();
  EXPECT_EQ(Package(kPenaltyKill), nullptr) << "the flag starts set";
  match.skaters[1] = 5;
  PK_OnManAdvantage();  // even strength clears it
  match.skaters[1] = 4;
  PK_OnManAdvantage();
  CPenaltyKillPackage* card = CPenaltyKillPackage::Instance();
  ASSERT_NE(card, nullptr);
  EXPECT_TRUE(CPenaltyKillPackage::IsShown());
  EXPECT_EQ(card->kind, 1) << "first the penalty kill";
  EXPECT_EQ(Text(kPenaltyKill, "LIST"), "Away Town") << "of the team with fewer skaters";
  PK_OnShorten();
  // Shortening moves the card's clock on to 3.5 seconds, so it stays a moment longer and is gone
  // after another 0.5.
  EXPECT_FLOAT_EQ(card->displayTime, 3.5f);
  card->Update(0.5f);
  EXPECT_FALSE(CPenaltyKillPackage::IsShown());
  match.skaters[1] = 5;
  PK_OnManAdvantage();
  // It is now three home skaters against five away. The list names the away team again, this time
  // as the side with more skaters, which tells the two kinds apart.
  match.skaters[0] = 3;
  PK_OnManAdvantage();
  EXPECT_EQ(card->kind, 0) << "then the power play";
  EXPECT_EQ(Text(kPenaltyKill, "LIST"), "Away Town") << "of the team with more skaters";
}

// The match sends a faceoff's set-up as game event 0 and its drop as 1; the
// overlay manager's group handler turns them into the card's two calls.
TEST_F(StatCards, TheMatchsFaceoffEventsReachThePenaltyKillCardThroughTheOverlayGroup) {
  // Both teams need a chance of each kind, or the card would refuse to show and the events would
  // seem not to arrive.
  match.powerPlays[0] = {1, 0, 1, 0};
  match.powerPlays[1] = {1, 0, 1, 0};
  match.skaters[0] = 5;
  match.skaters[1] = 5;
  // The event system has to be up before the first broadcast, and it is shut down at the end so
  // that it does not carry over into other tests.
  ASSERT_TRUE(EVENTS_Init());
  ZYVBC_BroadcastEvent(0, -1, -1, -1, -1);  // even strength clears the starting flag
  match.skaters[1] = 4;
  ZYVBC_BroadcastEvent(0, -1, -1, -1, -1);
  ASSERT_TRUE(CPenaltyKillPackage::IsShown());
  ZYVBC_BroadcastEvent(1, -1, -1, -1, -1);
  EXPECT_FLOAT_EQ(CPenaltyKillPackage::Instance()->displayTime, 3.5f);
  EVENTS_Shutdown();
}

TEST_F(StatCards, TheFatigueCardWaitsForTheSidesMenuAndPanel) {
  match.currentLine[1] = 1;
  match.lineEnergy = 1024;
  SideMenusMayOpen();
  GMOpenSideMenu(1);
  ASSERT_TRUE(GMIsSideMenuOpen(1));
  CFatiguePackage::Request(1);
  EXPECT_FALSE(CFatiguePackage::IsShown(1));
  GMCloseSideMenu1(0);
  CLineChangePackage::Show(1);
  CFatiguePackage::Request(1);
  EXPECT_FALSE(CFatiguePackage::IsShown(1)) << "the line-change panel is up";
  CLineChangePackage::HideNow(1);
  CFatiguePackage::Request(1);
  ASSERT_TRUE(CFatiguePackage::IsShown(1));
  EXPECT_EQ(Text("FATIGUED_AWAY.fng", "AWAY LINE FATIGUED"), Word(115));
  EXPECT_EQ(Text("FATIGUED_AWAY.fng", "AWAY FATIGUED TITLE"), Word(143));
  EXPECT_TRUE(Playing("FATIGUED_AWAY.fng", "AWAY BAR FATIGUED", "SET 03"));
  // The warning has a shorter life than the statistics cards: 1.5 seconds are enough to make it
  // leave.
  CFatiguePackage::Instance(1)->Update(1.5f);
  EXPECT_FALSE(CFatiguePackage::IsShown(1));
  EXPECT_TRUE(Playing("FATIGUED_AWAY.fng", "AWAY FATIGUE GROUP", "LEAVE"));
}

// A mark of 0 is an attempt not yet taken; 1 and 2 are both taken ones, and either makes its cell
// visible. Home has two marks, so cells 01 and 02 show and 03 does not. The sixth column exists
// from the start, so the check is on visibility and not on whether the object is there.
TEST_F(ShootoutBoards, UntakenAttemptsLeaveTheirCellsInvisible) {
  match.marks[0][0] = 1;
  match.marks[0][1] = 2;
  match.marks[1][0] = 2;
  manager->AddEvent(32);
  Frame();
  ASSERT_NE(CShootoutScorePackage::Instance(), nullptr);
  EXPECT_FALSE(Asleep(kBoard));
  EXPECT_EQ(Text(kBoard, "TITLE"), Word(479));
  auto visible = [](const char* cell) { return COverlayPackage::IsVisible(FE_FindObjectByName(kBoard, cell)); };
  EXPECT_TRUE(visible("HOME 01"));
  EXPECT_TRUE(visible("HOME 02"));
  EXPECT_FALSE(visible("HOME 03"));
  EXPECT_TRUE(visible("AWAY 01"));
  EXPECT_FALSE(visible("AWAY 02"));
  EXPECT_FALSE(visible("HOME 06")) << "the sixth column is there but invisible";
  EXPECT_NE(FE_FindObjectByName(kBoard, "AWAY 06"), nullptr);
  CShootoutScorePackage* board = CShootoutScorePackage::Instance();
  board->Update(4.0f);
  EXPECT_TRUE(Playing(kBoard, "SHOOTOUT GROUP", "LEAVE"));
  // Index 5 is the sixth attempt. Show() reads the marks afresh, and each side's cell follows its
  // own mark, so the home cell stays invisible until home takes a sixth too.
  match.marks[1][5] = 1;
  Frame();
  Frame();
  board->Show();
  EXPECT_TRUE(visible("AWAY 06")) << "once someone takes a sixth";
  EXPECT_FALSE(visible("HOME 06"));
}

// Reading rows 01 and 10 checks both ends of the ten-row list. Closing channel 4 puts the package
// to sleep at once, while the unloading waits for the manager's next update.
TEST_F(ShootoutBoards, TheLineUpNamesTheShootersAwayFirstAndGoesWithTheLargeChannel) {
  match.last = "Shooter";
  manager->AddEvent(30);
  Frame();
  ASSERT_NE(CShootoutLinesPackage::Instance(), nullptr);
  EXPECT_EQ(Text("SHOOTOUT_LINES.fng", "GAME TITLE"), Word(761));
  EXPECT_EQ(Text("SHOOTOUT_LINES.fng", "PLAYER 01"), "Shooter");
  EXPECT_EQ(Text("SHOOTOUT_LINES.fng", "PLAYER 10"), "Shooter");
  Frame();
  Frame();
  manager->CloseChannel(4);
  EXPECT_TRUE(Asleep("SHOOTOUT_LINES.fng"));
  manager->Update();
  EXPECT_EQ(Package("SHOOTOUT_LINES.fng"), nullptr);
}

// The season record is set before Show(), because the card fills its texts in that call.
// OpenScreen comes before the load, so the card belongs to the overlay that is drawn.
TEST_F(StatCards, PictureOfTheTeamCard) {
  OpenScreen(640, 480);
  match.seasonTeam = {{0, 10}, {1, 5}, {2, 2}, {3, 1}};
  CTeamStatPackage* card = Load(OVERLAY_SLOT_TEAM_STAT, CTeamStatPackage::Instance);
  ASSERT_NE(card, nullptr);
  card->Show(0);
  for (int i = 0; i < 10; ++i) Frame();
  int width = 0, height = 0;
  const std::vector<uint32_t> pixels = Picture(&width, &height);
  ASSERT_EQ(width, 640);
  EXPECT_EQ(strictgolden::Compare("overlay_team_card", pixels, width, height), "");
}

// The marks cover both kinds of result and leave some cells untaken, so the picture includes
// filled and invisible cells. The board is opened by its event, as in the test above, and the
// first of the ten frames brings it up.
TEST_F(ShootoutBoards, PictureOfTheScoreBoard) {
  OpenScreen(640, 480);
  match.marks[0][0] = 1;
  match.marks[0][1] = 2;
  match.marks[0][2] = 1;
  match.marks[1][0] = 2;
  match.marks[1][1] = 1;
  manager->AddEvent(32);
  for (int i = 0; i < 10; ++i) Frame();
  int width = 0, height = 0;
  const std::vector<uint32_t> pixels = Picture(&width, &height);
  ASSERT_EQ(width, 640);
  EXPECT_EQ(strictgolden::Compare("overlay_shootout_board", pixels, width, height), "");
}

}  // namespace
