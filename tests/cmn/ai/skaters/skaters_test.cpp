/*
 * Checks the player records of the match world: how they are unpacked from the game setup, how
 * ratings, shot curves and targets are derived from them, and how possession, periods, ends and
 * the on-ice lists change them. Nearly all of this state is global, so the fixture rebuilds it
 * before each test, and a test that edits the setup calls SKATER_ResetWorld again to have its
 * edits unpacked. Many tests are sequences in which a check depends on the steps before it. The
 * last test runs on the motion fixture instead, because it needs a puck with a position.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <initializer_list>
#include <iterator>
#include <cmath>

#include "cmn/ai/actors/actor.h"
#include "cmn/ai/defence/coverage.h"
#include "cmn/ai/events/game_events.h"
#include "cmn/ai/flow/game_clock.h"
#include "cmn/ai/flow/game_flow.h"
#include "cmn/ai/game_setup.h"
#include "cmn/ai/lines/line_change.h"
#include "cmn/ai/match_teams.h"
#include "cmn/ai/shots/shot_records.h"
#include "cmn/ai/skaters/skaters.h"
#include "cmn/ai/sliders/sliders.h"
#include "cmn/ai/flow/rules.h"
#include "cmn/ai/state/match_state.h"
#include "cmn/ai/puck/puck_trajectory.h"
#include "cmn/ai/roles/roles.h"
#include "cmn/ai/world/attack_frame.h"
#include "../motion_fixture.h"

namespace {

// Match state without the motion fixture: the setup, rosters, slots, events and clock limit are at
// their starting values and play is not live.
class Skaters : public ::testing::Test {
 protected:
  // The setup is reset first because the later steps draw on it: the sliders are applied from it
  // and SKATER_ResetWorld unpacks its rosters.
  void SetUp() override {
    GAMESETUP_Reset(&g_GameSetup);
    GAME_ResetState();
    GAMEFLOW_Reset();
    MATCH_ResetTeams();
    ACTOR_ResetSlots();
    EVENTS_Init();
    SLIDERS_Apply(g_GameSetup.data.sliders);
    SKATER_ResetWorld();
    CLOCK_SetPeriodLimit(0);
  }
  // These are globals that outlive the fixture. A period limit left in place, for instance, would
  // shorten the periods of whichever test runs next.
  void TearDown() override {
    RULES_ResetWorld();
    EVENTS_Shutdown();
    g_GameFlow.state = GAMEFLOW_NONE;
    CLOCK_SetPeriodLimit(0);
  }
  // The mode sits in the rules word from bit 19 up. The whole word is replaced, so other rules in
  // it, such as bit 13 used by the hero mode test, become 0.
  static void setTieBreak(uint32_t mode) { g_GameSetup.data.rulesWord = mode << 19; }
};

// Handles 0 to 19 are team 0, 20 to 39 team 1 and 40 the referee, who has no team. The last two of
// each twenty are the goalies. A handle outside 0 to 40 answers null.
TEST_F(Skaters, HandlesTeamsAndGoalies) {
  for (int handle = 0; handle < SKATER_COUNT; ++handle) {
    const Skater* record = SKATER_Get(handle);
    ASSERT_NE(record, nullptr);
    EXPECT_EQ(record->handle, handle);
    EXPECT_EQ(record->energy, 4096);
    // The referee is set up on the ice; the players wait for their slots.
    EXPECT_EQ(record->presence, handle == 40 ? 2 : 1) << handle;
    EXPECT_EQ(record->role, SKATER_GetRole(handle));
    EXPECT_EQ(record->role->skater, record);
    const bool goalie = handle == 18 || handle == 19 || handle == 38 || handle == 39;
    EXPECT_EQ(SKATER_IsGoalie(handle), goalie) << handle;
    EXPECT_EQ(record->team, handle < 20 ? 0 : handle < 40 ? 1 : -1) << handle;
    EXPECT_EQ(record->otherTeam, handle < 20 ? 1 : handle < 40 ? 0 : -1) << handle;
  }
  EXPECT_EQ(SKATER_Get(40)->attribute, 10);
  EXPECT_EQ(SKATER_Get(41), nullptr);
  EXPECT_EQ(SKATER_Get(-1), nullptr);
  EXPECT_EQ(SKATER_TeamOf(40), -1);
}

TEST_F(Skaters, TheSetupEntryGivesTheAttributeAndHeroBit) {
  // Entry 3 of team 1 is handle 20 + 3 = 23.
  GameSetupPlayer& entry = g_GameSetup.data.teams[1].players[3];
  entry.flags = 0x2Au << 14;
  entry.word = 1u << 18;
  SKATER_ResetWorld();
  const Skater* record = SKATER_Get(23);
  EXPECT_EQ(record->attribute, 0x2A);
  EXPECT_EQ(record->heroAttribute, 1);
  // Ratings are numbered 0 to 16; 17 is past the end and reads 0.
  EXPECT_EQ(PLAYER_GetRating(record, 17), 0);
}

// Each rating field of the packed roster words holds its own value.
struct PackedField {
  // The word indexes the packed ratings and the shift counts from its lowest bit. The value must
  // fit its field, since Pack does not mask it and extra bits would run into the neighbouring
  // field.
  int word, shift;
  uint32_t value;
};

// All words are zeroed first, so a field that is not listed unpacks as 0, which reads as rating
// 50.
void Pack(GameSetupPlayer* entry, std::initializer_list<PackedField> fields) {
  std::fill(std::begin(entry->ratings), std::end(entry->ratings), 0u);
  for (const PackedField& f : fields) entry->ratings[f.word] |= f.value << f.shift;
}

TEST_F(Skaters, UnpackReadsTheSkaterAndGoalieBitTables) {
  GameSetupPlayer& skater = g_GameSetup.data.teams[0].players[4];
  // The fields are listed in rating order, and a rating reads 50 plus its field: rating 0 holds 1
  // and reads 51, rating 16 holds 17 and reads 67. The values nearly all differ, so a field read
  // from the wrong place shows up. Rating 13 is given 3 and reads 53.
  Pack(&skater, {{0, 26, 1}, {1, 0, 2}, {1, 6, 3}, {1, 12, 4}, {1, 18, 5}, {1, 24, 6}, {2, 0, 7}, {2, 6, 8},
                 {3, 24, 9}, {2, 12, 10}, {3, 0, 11}, {3, 6, 12}, {3, 12, 13}, {4, 22, 3}, {2, 18, 15},
                 {3, 18, 16}, {4, 0, 17}});
  GameSetupPlayer& goalie = g_GameSetup.data.teams[1].players[19];
  // The goalie's second entry is the 2-bit field of rating 1: 2 x 8 = 16, so it reads 66. Ratings
  // 10 and 14 have no entry here and stay at 50.
  Pack(&goalie, {{0, 26, 1}, {3, 20, 2}, {1, 0, 3}, {1, 12, 4}, {1, 18, 5}, {1, 24, 6}, {2, 24, 7}, {2, 6, 8},
                 {2, 18, 9}, {2, 12, 10}, {3, 0, 12}, {3, 26, 13}, {3, 12, 14}, {4, 0, 16}, {2, 0, 17}});
  SKATER_ResetWorld();
  const int skaterRatings[17] = {51, 52, 53, 54, 55, 56, 57, 58, 59, 60, 61, 62, 63, 53, 65, 66, 67};
  // Rating 1 is a 2-bit field times 8; 10 and 14 are not packed.
  const int goalieRatings[17] = {51, 66, 53, 54, 55, 56, 57, 58, 59, 60, 50, 62, 63, 64, 50, 66, 67};
  for (int n = 0; n < 17; ++n) {
    // Straight after an unpack no modifier or adjustment is in force, so the reading with the
    // third argument and the one without it agree.
    EXPECT_EQ(PLAYER_GetRating(SKATER_Get(4), n), skaterRatings[n]) << n;
    EXPECT_EQ(PLAYER_GetRating(SKATER_Get(4), n, true), skaterRatings[n]) << n;
    EXPECT_EQ(PLAYER_GetRating(SKATER_Get(39), n), goalieRatings[n]) << n;
  }
}

// W2 bits 24-27 and 28-31 of a skater fill his two small roster values;
// a goalie's W2 bits 24-29 are his rating 6 instead and leave them alone.
TEST_F(Skaters, UnpackGivesASkatersTwoSmallRosterValues) {
  GameSetupPlayer& skater = g_GameSetup.data.teams[1].players[7];
  // Bits 18 to 23 are filled completely so that a read of the small values starting one bit too
  // low would show. That field is rating 14, where 50 + 63 = 113 is held to 100.
  Pack(&skater, {{2, 24, 0x9u}, {2, 28, 0x6u}, {2, 18, 0x3Fu}});
  GameSetupPlayer& goalie = g_GameSetup.data.teams[0].players[18];
  Pack(&goalie, {{2, 24, 0x2Bu}});
  SKATER_ResetWorld();
  EXPECT_EQ(SKATER_Get(27)->byte169, 9);
  EXPECT_EQ(SKATER_Get(27)->byte170, 6);
  EXPECT_EQ(PLAYER_GetRating(SKATER_Get(27), 14, true), 100) << "the neighbouring field is its own";
  EXPECT_EQ(SKATER_Get(18)->byte169, 0);
  EXPECT_EQ(SKATER_Get(18)->byte170, 0);
  EXPECT_EQ(PLAYER_GetRating(SKATER_Get(18), 6, true), 50 + 0x2B);
}

TEST_F(Skaters, UnpackedRatingsStayWithinFiftyToAHundred) {
  GameSetupPlayer& entry = g_GameSetup.data.teams[0].players[2];
  // Three ways to reach the upper limit: 50 + 63 = 113 and 50 + 51 = 101 are cut to 100, while 50
  // + 50 is exactly 100. Rating 4 is not packed and gives the lower end, 50.
  Pack(&entry, {{1, 0, 63}, {1, 6, 51}, {1, 12, 50}});
  MATCH_GetCoach(0).ratingModifierA = 5;
  SKATER_ResetWorld();
  const Skater* record = SKATER_Get(2);
  EXPECT_EQ(PLAYER_GetRating(record, 1, true), 100);
  EXPECT_EQ(PLAYER_GetRating(record, 2, true), 100);
  EXPECT_EQ(PLAYER_GetRating(record, 3, true), 100);
  EXPECT_EQ(PLAYER_GetRating(record, 4, true), 50);
  EXPECT_EQ(MATCH_GetCoach(0).ratingModifierA, 0) << "the unpack clears the team modifiers";
}

// A rating is its base plus the weighted team modifiers plus its own adjustment, then held to 50
// to 100. Which modifiers count, and how heavily, depends on the rating.
TEST_F(Skaters, RecomputeWeighsTeamModifiersAndAdjustments) {
  Skater* record = SKATER_Get(5);
  std::fill(std::begin(record->baseRatings), std::end(record->baseRatings), 60);
  MATCH_GetCoach(0).ratingModifierA = 3;
  MATCH_GetCoach(0).ratingModifierB = -2;
  PLAYER_AdjustRatingByte(record, 4, true, 1);
  // 60 + 2 x 3 - 2 = 64.
  EXPECT_EQ(PLAYER_GetRating(record, 12), 64);  // A weighs 2, B 1
  EXPECT_EQ(PLAYER_GetRating(record, 10), 60);  // neither weighs
  EXPECT_EQ(PLAYER_GetRating(record, 2), 58);   // B only
  // An adjustment of 1 is worth 40 points on this rating; the sum of 101 is then cut.
  EXPECT_EQ(PLAYER_GetRating(record, 4), 100);  // 60 + 3 - 2 + 40, held to 100
  EXPECT_FLOAT_EQ(PLAYER_GetRatingFraction(record, 12), 0.64f);
  EXPECT_TRUE(PLAYER_HasAdjustment(record, 4));
  EXPECT_FALSE(PLAYER_HasAdjustment(record, 5));
  EXPECT_FALSE(PLAYER_HasAdjustment(record, 11));
  // A base of 0 under the largest penalties still reads 50.
  std::fill(std::begin(record->baseRatings), std::end(record->baseRatings), 0);
  PLAYER_AdjustRatingByte(record, 2, true, -128);
  // The lower limit applies after everything is added: even rating 4, which still has its 40
  // points, comes to 0 + 3 - 2 + 40 = 41 and is raised to 50.
  for (int n = 0; n < 17; ++n) EXPECT_EQ(PLAYER_GetRating(record, n), 50) << n;
  // The adjustment byte wraps at 8 bits.
  PLAYER_AdjustRatingByte(record, 0, true, 127);
  // 127 + 1 = 128 does not fit a signed byte and is stored as -128.
  PLAYER_AdjustRatingByte(record, 0, false, 1);
  EXPECT_EQ(static_cast<int8_t>(record->adjustments[0]), -128);
}

// All four key ratings must be at least 90; a single 89 is enough to fail. The test changes only
// the base ratings, and the answer follows them.
TEST_F(Skaters, StarsByTheirFourKeyRatings) {
  Skater* skater = SKATER_Get(7);
  Skater* goalie = SKATER_Get(18);
  std::fill(std::begin(skater->baseRatings), std::end(skater->baseRatings), 50);
  std::fill(std::begin(goalie->baseRatings), std::end(goalie->baseRatings), 50);
  for (int n : {2, 5, 7, 12}) skater->baseRatings[n] = 90;
  EXPECT_TRUE(PLAYER_IsStar(skater));
  skater->baseRatings[7] = 89;
  EXPECT_FALSE(PLAYER_IsStar(skater));
  // Ratings 2 and 12 are keys for both kinds of player, so the goalie is already half way there; 5
  // and 7 gain him nothing, and 0 and 3 complete his set.
  for (int n : {2, 5, 7, 12}) goalie->baseRatings[n] = 90;
  EXPECT_FALSE(PLAYER_IsStar(goalie)) << "a goalie's keys are 0, 2, 3 and 12";
  for (int n : {0, 3}) goalie->baseRatings[n] = 90;
  EXPECT_TRUE(PLAYER_IsStar(goalie));
  EXPECT_FALSE(PLAYER_IsStar(nullptr));
}

// The three shot curves run from g x start at t = 0 to g x target at t = 9,
// g = (rating 5 + rating 4) x 0.005; targets 100, 110 and 91 times ShotPower.
TEST_F(Skaters, ShotCurvesRunFromStartToTarget) {
  RoleRecord* role = SKATER_GetRole(5);
  // Set directly, with one value above the usual 100, so that g = (120 + 80) x 0.005 = 1 and the
  // table's numbers can be compared without scaling.
  role->skater->ratings[4] = 80;
  role->skater->ratings[5] = 120;
  SKATER_BuildShotCurves(role);
  const float g = 1.0f;
  // The ShotPower factor applies to the targets only, not to the starts: kind 1 runs from 75 to
  // 0.88 x 100 = 88.
  const float power = 0.88f;
  const struct {
    int kind;
    float start, target;
  } kinds[] = {{1, 75, 100}, {2, 78, 110}, {3, 71, 91}};
  for (const auto& k : kinds) {
    EXPECT_NEAR(SKATER_EvalShotCurve(role, 0, k.kind), g * k.start, 1e-3) << k.kind;
    EXPECT_NEAR(SKATER_EvalShotCurve(role, 9, k.kind), g * power * k.target, 1e-3) << k.kind;
    // With no squared term, kind 1 gains a steady (88 - 75) / 9, about 1.44, for each unit of t.
    EXPECT_EQ(SKATER_GetShotCurve(role, k.kind)->c[2], 0);
  }
  // Kinds are numbered 1 to 3; the numbers on either side give no curve.
  EXPECT_EQ(SKATER_GetShotCurve(role, 4), nullptr);
  EXPECT_EQ(SKATER_GetShotCurve(role, 0), nullptr);
}

// Period starts under the overtime modes. The period length comes from the
// clock's one overtime rule: 300 seconds only under modes 2, 3 and 4.
TEST_F(Skaters, BeginPeriodAcrossOvertimeModes) {
  // Mode 0 is the one case in which the teams change ends for overtime. Mode 1 also plays 1200
  // seconds but keeps the ends, so neither result can be worked out from the other.
  const struct {
    uint32_t mode;
    int seconds;
    bool endsFlip;
  } cases[] = {{0, 1200, true}, {1, 1200, false}, {2, 300, false}, {3, 300, false}, {4, 300, false}, {5, 1200, false}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.mode);
    setTieBreak(c.mode);
    // Periods count from 0, so 2 is the third one and the next start is the first overtime.
    g_AD.period = 2;
    g_AD.periodCount = 2;
    g_AD.endsFlag = 0;
    g_GameSetup.stats.overtimeReached = 0;
    // A leftover order, planted to show that the period start cancels it and marks the order as
    // changed.
    SKATER_GetRole(7)->order = ORDER_TO_BENCH;
    GAMEFLOW_BeginPeriod();
    EXPECT_EQ(g_AD.period, 3);
    EXPECT_EQ(g_AD.periodCount, 3);
    EXPECT_EQ(g_GameSetup.stats.overtimeReached, 1);
    EXPECT_EQ(CLOCK_GetSeconds(), c.seconds);
    EXPECT_EQ(g_AD.endsFlag, c.endsFlip ? 1 : 0);
    EXPECT_EQ(SKATER_GetRole(7)->order, ORDER_NONE);
    EXPECT_TRUE(SKATER_GetRole(7)->orderChanged);
  }
  setTieBreak(0);
  // The period number stops at 3, however many overtimes are played.
  g_AD.period = 3;
  GAMEFLOW_BeginPeriod();
  EXPECT_EQ(g_AD.period, 3) << "overtime follows overtime";
  // From -1 the next start is period 0, the opening one.
  g_AD.period = -1;
  g_AD.endsFlag = 0;
  GAMEFLOW_BeginPeriod();
  EXPECT_EQ(g_AD.period, 0);
  EXPECT_EQ(g_AD.endsFlag, 0) << "period 0 keeps the ends";
}

// Team 0 has its end flag set when the match flag is 1, team 1 when it is 0. The first and last
// handle of each team are checked, goalies among them.
TEST_F(Skaters, PlayerEndsFollowTheMatchEndFlag) {
  for (uint8_t ends : {0, 1}) {
    g_AD.endsFlag = ends;
    SKATER_SetPlayerEnds();
    for (int handle : {0, 19, 20, 39}) {
      const bool expected = (handle < 20) == (ends == 1);
      EXPECT_EQ(SKATER_GetObject(handle)->endFlag, expected) << handle;
      EXPECT_EQ(SKATER_GetRole(handle)->puckPoint, expected ? 1 : 0) << "the opposite frame's puck point";
    }
  }
}

// The limit is a cap, not a length: 10 replaces 1200, but 5000 leaves it at 1200. The starts move
// from period 0 to 1 and then to 2, so both are regular periods and no overtime rule enters.
TEST_F(Skaters, APeriodLimitShortensThePeriodsOnly) {
  CLOCK_SetPeriodLimit(10);
  g_AD.period = 0;
  GAMEFLOW_BeginPeriod();
  EXPECT_EQ(CLOCK_GetSeconds(), 10);
  CLOCK_SetPeriodLimit(5000);
  GAMEFLOW_BeginPeriod();
  EXPECT_EQ(CLOCK_GetSeconds(), 1200);
}

// A point answers with a single flag, compared as a whole value and not as a mask. Near x = 0 the
// points at z = 4500 and -4500 share 0x8000, while at x = 2000 the two ends differ, 1 against
// 0x800. Values such as 3216, -1316 and -2372 sit close to where one region gives way to the next,
// so their order along z matters.
TEST_F(Skaters, RegionClassification) {
  const struct {
    float x, z;
    uint32_t flags;
  } cases[] = {
      {0, 4200, 2},         {0, 3216, 2},        {960, 3500, 2},      {0, 4500, 0x8000},  {288, 4800, 0x8000},
      {0, -4500, 0x8000},   {2000, 4500, 1},     {400, 4250, 2},      {0, 3000, 4},       {1200, 3000, 8},
      {1300, 2000, 32},     {2000, 3000, 16},    {2000, 2000, 64},    {0, 300, 8192},     {0, 1000, 0x4000},
      {2000, 100, 128},     {0, -1, 256},        {0, -1316, 1024},     {0, -2000, 1024},   {0, -2372, 0x200},
      {0, -3000, 4096},     {1500, -3000, 0x200}, {0, -4200, 0x800},  {2000, -4500, 0x800},
  };
  for (const auto& c : cases)
    EXPECT_EQ(SKATER_ClassifyRegion(c.x, c.z), c.flags) << c.x << ", " << c.z;
}

// One goalie is taken through the conditions in turn, each step building on the state left by the
// last.
TEST_F(Skaters, AGoalieLeavesOnlyWithPlayStoppedOrADelayedWhistle) {
  const Skater* goalie = SKATER_Get(18);
  EXPECT_TRUE(SKATER_MayLeaveIce(goalie)) << "play stopped";
  g_GameFlow.state = GAMEFLOW_LIVE;
  EXPECT_FALSE(SKATER_MayLeaveIce(goalie)) << "in net, no delayed whistle";
  g_PlayGlob.rules.pendingWhistle = 2;
  EXPECT_TRUE(SKATER_MayLeaveIce(goalie)) << "a delayed penalty is signalled";
  // A user action outranks the delayed whistle, which is still pending here.
  SKATER_GetObject(18)->userAction = true;
  EXPECT_FALSE(SKATER_MayLeaveIce(goalie)) << "busy with a user action";
  // Both earlier reasons are taken away again, and the line change is made while play is stopped.
  // Once play is live, only the empty net can let him go.
  g_PlayGlob.rules.pendingWhistle = 0;
  SKATER_GetObject(18)->userAction = false;
  g_GameFlow.state = GAMEFLOW_NONE;
  LINECHG_ChangeLines(0, 0);
  g_GameFlow.state = GAMEFLOW_LIVE;
  EXPECT_TRUE(SKATER_MayLeaveIce(goalie)) << "the net is empty";
  EXPECT_FALSE(SKATER_MayLeaveIce(nullptr));
}

// Hero mode needs bit 13 of the rules word and, in this ordinary game, the last period with little
// time left and a team that is not leading. It is worked out only in SKATER_UpdateHeroMode, so
// each change of score, clock or rule is followed by that call.
TEST_F(Skaters, HeroModeFollowsTheSettingScoreAndClock) {
  // Bit 18 marks player 4 as a hero; the reset carries it into his record.
  g_GameSetup.data.teams[0].players[4].word = 1u << 18;
  SKATER_ResetWorld();
  g_GameSetup.data.rulesWord = 1u << 13;
  g_AD.period = 2;
  CLOCK_SetSeconds(700);
  SKATER_UpdateHeroMode();
  EXPECT_FALSE(SKATER_IsHeroMode(0)) << "over 600 seconds left";
  CLOCK_SetSeconds(599);
  MATCH_GetCoach(1).score = 1;
  SKATER_UpdateHeroMode();
  EXPECT_TRUE(SKATER_IsHeroMode(0));
  EXPECT_FALSE(SKATER_IsHeroMode(1)) << "leading";
  EXPECT_TRUE(SKATER_IsHeroLate(0));
  // The mode raises an adjustment on the hero's own record, so switching it off must take that
  // back, as the check for 0 further down shows.
  EXPECT_EQ(SKATER_Get(4)->adjustments[2], 1);
  EXPECT_TRUE(SKATER_IsHeroPlayer(SKATER_Get(4)));
  EXPECT_FALSE(SKATER_IsHeroPlayer(SKATER_Get(5)));
  MATCH_GetCoach(0).score = 1;  // tied: not leading, still on
  SKATER_UpdateHeroMode();
  EXPECT_TRUE(SKATER_IsHeroMode(1));
  g_GameSetup.data.rulesWord = 0;
  SKATER_UpdateHeroMode();
  EXPECT_FALSE(SKATER_IsHeroMode(0));
  EXPECT_EQ(SKATER_Get(4)->adjustments[2], 0);
  g_GameSetup.data.rulesWord = 1u << 13;
  // In this mode the period no longer matters: the hero mode is on in period 0, but it does not
  // count as late.
  g_GameSetup.data.gameMode = 6;
  g_AD.period = 0;
  SKATER_UpdateHeroMode();
  EXPECT_TRUE(SKATER_IsHeroMode(0)) << "game modes 5 to 8";
  EXPECT_FALSE(SKATER_IsHeroLate(0));
}

// Players who take on-ice slots are put into their team's position table,
// coverage table and in-position list at the next step.
TEST_F(Skaters, TakenSlotsRebuildTheOnIceLists) {
  CLOCK_SetStopped(false);
  // This fills the slots for both teams; the tables and lists checked below are read after the
  // SKATER_UpdateOnIce that follows.
  for (int team = 0; team < 2; ++team) LINECHG_SetLine(team, 0, 0);
  SKATER_UpdateOnIce();
  for (int team = 0; team < 2; ++team) {
    const Coach& coach = MATCH_GetCoach(team);
    for (int slot = 0; slot < 6; ++slot) {
      // Team 1's slots follow team 0's six, so its slot 2 is 1 x 6 + 2 = 8. For a freshly set line
      // the slot number is also the player's role and his coverage place.
      const int handle = ACTOR_GetSlot(team * 6 + slot);
      ASSERT_GE(handle, 0);
      EXPECT_EQ(coach.OnIce().slots[slot], handle);
      EXPECT_EQ(coach.OnIce().coverage[slot], handle);
      EXPECT_EQ(SKATER_GetRole(handle)->role, slot);
      EXPECT_EQ(SKATER_GetRole(handle)->coveragePlace, slot);
      EXPECT_EQ(SKATER_Get(handle)->presence, 2);
    }
    // The list is chained by handle through next and ends at a negative one. Demanding strictly
    // rising roles rules out a repeated position, and the count rules out a missing player.
    int count = 0;
    int previousPosition = -1;
    for (int handle = SKATER_FirstInPosition(team); handle >= 0; handle = SKATER_Get(handle)->next) {
      EXPECT_GT(SKATER_GetRole(handle)->role, previousPosition) << "position order";
      previousPosition = SKATER_GetRole(handle)->role;
      ++count;
    }
    EXPECT_EQ(count, 6);
  }
}

// The carrier and the attacking team are separate: taking the puck sets both, releasing it clears
// the carrier alone, so a loose puck still has an attacking side.
TEST_F(Skaters, PossessionAndTheAttackingTeam) {
  SKATER_SetCarrier(SKATER_Get(25));
  EXPECT_EQ(SKATER_GetCarrier(), SKATER_Get(25));
  EXPECT_EQ(SKATER_GetAttackingTeam(), 1);
  EXPECT_EQ(g_PlayGlob.attack.attackingTeam, 1);
  SKATER_ReleasePuck();
  EXPECT_EQ(SKATER_GetCarrier(), nullptr);
  EXPECT_EQ(SKATER_GetAttackingTeam(), 1) << "the attack stays with the team";
  SKATER_ClearAttackingTeam();
  EXPECT_EQ(SKATER_GetAttackingTeam(), -1);
  // There is no team 2, and the answer stays at none.
  SKATER_SetAttackingTeam(2);
  EXPECT_EQ(SKATER_GetAttackingTeam(), -1);
}

// A request starts the resynchronisation at state 2. Each service call moves it on by one until 4,
// where further calls leave it.
TEST_F(Skaters, MilestoneRequestsAdvanceTheResynchronisation) {
  MILESTONE_ResetRequests();
  MILESTONE_RequestResync();
  EXPECT_EQ(MILESTONE_RestoreState(), 2);
  Milestone_Service();
  EXPECT_EQ(MILESTONE_RestoreState(), 3);
  Milestone_Service();
  EXPECT_EQ(MILESTONE_RestoreState(), 4);
  Milestone_Service();
  EXPECT_EQ(MILESTONE_RestoreState(), 4);
  MILESTONE_RequestRestore();
  EXPECT_TRUE(MILESTONE_IsRestorePending());
  SKATER_ResetWorld();
  EXPECT_FALSE(MILESTONE_IsRestorePending()) << "the match-start reset drops a pending restore";
}

// The puck is free only with no carrier, no loose-puck hold and no shot in
// flight; the shot record's other flag bits do not count.
TEST_F(Skaters, ThePuckIsFreeWithoutCarrierHoldOrShotInFlight) {
  // A carrier of -1 means none; the row with handle 0 makes sure that a valid handle of 0 is not
  // taken for none. Shot flag value 1 is the flight bit, so 4 alone leaves the puck free, while 5,
  // which is 4 + 1, does not.
  const struct {
    int carrier;
    uint8_t hold;
    uint8_t shotFlags;
    bool free;
  } cases[] = {{-1, 0, 0, true},  {25, 0, 0, false}, {0, 0, 0, false}, {-1, 1, 0, false},
               {-1, 0, 1, false}, {-1, 0, 4, true},  {-1, 0, 5, false}, {7, 1, 1, false}};
  RulesWorld& world = RULES_World();
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << c.carrier << " " << int(c.hold) << " " << int(c.shotFlags));
    // The carrier of the row before would otherwise still hold the puck in a row that names none.
    SKATER_ReleasePuck();
    if (c.carrier >= 0) SKATER_SetCarrier(SKATER_Get(c.carrier));
    world.puck.looseHold = c.hold;
    SHOT_Record().flags = c.shotFlags;
    EXPECT_EQ(SKATER_IsPuckFree(), c.free);
  }
}

// Target slots resolve the defensive coverage's attacking roles to the
// attacking team's players; the records of the call before become the
// previous targets.
TEST_F(Skaters, TargetSlotsResolveTheAttackingRolesAndKeepThePreviousCall) {
  // Indexed by attacking role, 0 being the goalie. SKATER_Get answers null for -1, so roles 4 and
  // 6 are empty.
  const int32_t coverage[7] = {38, 21, 22, 23, -1, 25, -1};
  DEFENSE_Reset();
  for (int i = 0; i < 7; ++i) g_DefenseCoverage.attacking[i] = SKATER_Get(coverage[i]);
  SKATER_SetAttackingTeam(1);
  RoleRecord* role = SKATER_GetRole(3);

  // The role numbers and the players they resolve to are kept side by side: role 4 is stored as
  // asked although its record is null.
  SKATER_SetTargetSlots(role, 1, 4, 6);
  EXPECT_EQ(role->targets[0], 1);
  EXPECT_EQ(role->targets[1], 4);
  EXPECT_EQ(role->targets[2], 6);
  EXPECT_EQ(role->targetRecords[0], SKATER_Get(21));
  EXPECT_EQ(role->targetRecords[1], nullptr) << "an empty role names none";
  EXPECT_EQ(role->targetRecords[2], nullptr);
  for (Skater* previous : role->previousTargetRecords) EXPECT_EQ(previous, nullptr) << "no call before";

  // Setting a single slot also empties the other two, and the three targets set before move to the
  // previous set as a whole.
  SKATER_SetTargetSlot(role, 0);
  EXPECT_EQ(role->targetRecords[0], SKATER_Get(38)) << "role 0 is the goalie";
  EXPECT_EQ(role->targets[1], -1);
  EXPECT_EQ(role->targets[2], -1);
  EXPECT_EQ(role->targetRecords[1], nullptr);
  EXPECT_EQ(role->previousTargets[0], 1);
  EXPECT_EQ(role->previousTargets[2], 6);
  EXPECT_EQ(role->previousTargetRecords[0], SKATER_Get(21));
  EXPECT_TRUE(SKATER_IsTarget(role, SKATER_Get(38)));
  EXPECT_FALSE(SKATER_IsTarget(role, SKATER_Get(21)));
  EXPECT_TRUE(SKATER_WasTarget(role, SKATER_Get(21)));
  EXPECT_FALSE(SKATER_WasTarget(role, SKATER_Get(38)));
  EXPECT_FALSE(SKATER_IsTarget(role, nullptr)) << "none is no target, though empty slots hold none";
  EXPECT_FALSE(SKATER_WasTarget(role, nullptr));

  // Two of the three roles are out of range and are stored as -1, unlike an empty role, whose
  // number is kept. The valid third one still resolves, and 38 moves to the previous set.
  SKATER_SetTargetSlots(role, 7, -2, 5);
  EXPECT_EQ(role->targets[0], -1) << "a role outside 0 to 6 names none";
  EXPECT_EQ(role->targets[1], -1);
  EXPECT_EQ(role->targetRecords[0], nullptr);
  EXPECT_EQ(role->targetRecords[2], SKATER_Get(25));
  EXPECT_TRUE(SKATER_WasTarget(role, SKATER_Get(38)));

  // Handle 5 belongs to team 0 while team 1 attacks, so the coverage entry is not accepted as a
  // target.
  g_DefenseCoverage.attacking[2] = SKATER_Get(5);  // not a player of the attacking team
  SKATER_SetTargetSlot(role, 2);
  EXPECT_EQ(role->targetRecords[0], nullptr);
  SKATER_ClearAttackingTeam();
  SKATER_SetTargetSlot(role, 1);
  EXPECT_EQ(role->targetRecords[0], nullptr) << "no attacking team, no targets";
  // Without an attacking team the number is still recorded; only the player is missing.
  EXPECT_EQ(role->targets[0], 1);
  // A null role is accepted and names no targets.
  SKATER_SetTargetSlots(nullptr, 1, 2, 3);
  EXPECT_FALSE(SKATER_IsTarget(nullptr, SKATER_Get(21)));
  // The coverage table is global and the fixture's teardown does not reset it, so the players put
  // into it are cleared here.
  DEFENSE_Reset();
}

TEST_F(Skaters, TheTwoFrameCountersOfAPlayer) {
  Skater* record = SKATER_Get(7);
  record->fourFrameCounter = 0;
  record->framesOnIce = 0;
  for (int frame = 1; frame <= 9; ++frame) {
    SKATER_CountFrame(record);
    SKATER_CountFrame2(record);
    // The caller does the wrapping: the counter reaches 4 on the fourth frame and is cleared at
    // once, so it reads 1, 2, 3, 0 and is back at 1 on frame 9. The on-ice count keeps running to
    // 9.
    if (SKATER_GetFrameCount(record) > 3) SKATER_ClearFrameCount(record);
    EXPECT_EQ(record->fourFrameCounter, frame % 4) << frame;
    EXPECT_EQ(record->framesOnIce, frame);
  }
  SKATER_CountFrame(nullptr);
  SKATER_CountFrame2(nullptr);
  SKATER_ClearFrameCount(nullptr);
  EXPECT_EQ(SKATER_GetFrameCount(nullptr), 0);
}

TEST_F(Skaters, HandleToSkaterPtrAnswersTheHandlesOfTheMatchWorld) {
  EXPECT_EQ(HandleToSkaterPtr(-1), nullptr);
  EXPECT_EQ(HandleToSkaterPtr(0), SKATER_Get(0));
  EXPECT_EQ(HandleToSkaterPtr(40), SKATER_Get(40)) << "the referee";
  EXPECT_EQ(HandleToSkaterPtr(41), nullptr);
  EXPECT_EQ(HandleToSkaterPtr(-2), nullptr);
}

// The team is recognised by the address of its object, not by its contents.
TEST_F(Skaters, TheAttackingTeamByItsTeamObject) {
  GAME_SetAttackingTeam(&MATCH_GetCoach(1));
  EXPECT_EQ(SKATER_GetAttackingTeam(), 1);
  GAME_SetAttackingTeam(&MATCH_GetCoach(0));
  EXPECT_EQ(SKATER_GetAttackingTeam(), 0);
  // An object outside the match's two teams; passing it, or null, leaves team 0 attacking.
  Coach stranger;
  GAME_SetAttackingTeam(&stranger);
  GAME_SetAttackingTeam(nullptr);
  EXPECT_EQ(SKATER_GetAttackingTeam(), 0) << "neither team's object changes nothing";
}

}  // namespace

namespace {

// Runs on the motion fixture, whose puck trajectory can be placed. The attacking team chosen by a
// test is cleared before the base tears its world down.
class SkaterStep : public MotionWorld {
 protected:
  void TearDown() override {
    SKATER_ClearAttackingTeam();
    MotionWorld::TearDown();
  }
};

// The skater records' step carries the puck into both attack frames, and
// the attacking team's frame gives its along-coordinate (the world flags of
// the roles test it against the blue line).
TEST_F(SkaterStep, ThePuckAttackFramesFollowThePuckEveryStep) {
  SKATER_SetAttackingTeam(0);
  // The world direction of team 0's attack depends on its frame. Multiplying by this sign puts the
  // puck on the attacking side either way: in the second frame, world z = -2500 reads as 2500
  // along.
  const float end = ATTACK_UsesFrameA(0) ? 1.0f : -1.0f;
  for (float along : {2500.0f, 1000.0f}) {
    PUCKTRJ_Get()->InitPosition(300.0f, 0.0f, end * along);
    // The frames are read after this step, not straight after the puck is placed.
    SKATER_UpdateOnIce();
    const float* point = ATTACK_AttackingPuckPoint();
    ASSERT_NE(point, nullptr);
    EXPECT_FLOAT_EQ(point[1], along);
    // Only the size of x is compared, because one frame mirrors x and the other does not.
    EXPECT_FLOAT_EQ(std::fabs(point[0]), 300.0f);
    // The limit is 1316: at 2500 the flag is clear and at 1000 it is set, so the second pass shows
    // it changing with the puck.
    EXPECT_EQ((ROLE_WorldFlags() & ROLE_WORLD_PUCK_BELOW_BLUE) != 0, along < 1316.0f) << along;
  }
}

}  // namespace
