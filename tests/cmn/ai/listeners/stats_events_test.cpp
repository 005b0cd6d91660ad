/*
 * Sends single game events to the statistics listeners and checks which counters move. Events go
 * out either as plain integers through ZYVBC_BroadcastEvent or with a record through EVENTS_Send,
 * and the results are read back from the player records, the team records and the profile words. A
 * handle is team * 20 + index, with indexes 18 and 19 for goalies, whose records have a different
 * layout from the skaters'. The profile words are read at 0 for team 0's players and at 6 for team
 * 1's.
 */
#include <gtest/gtest.h>

#include <vector>

#include "cmn/ai/checks/checks.h"
#include "cmn/ai/listeners/profile_stats.h"
#include "cmn/ai/penalties/penalty_box.h"
#include "cmn/ai/puck/puck_possession.h"
#include "cmn/ai/shots/shot_records.h"
#include "stats_fixture.h"

namespace {

using StatsEvents = StatsFixture;

// Compares the whole statistics block byte by byte with an earlier copy, so a change in a counter
// the test does not name shows up too.
bool statsEqual(const GameDynamicStats& a) { return std::memcmp(&a, &g_GameSetup.stats, sizeof a) == 0; }

TEST_F(StatsEvents, TheStatisticsListenFirstForTheirKinds) {
  const GameEventListener statistics = EVENTS_GroupListener(EVENT_GROUP_STATISTICS);
  for (int kind : {2, 21, 22, 28, 29, 56, 58, 72, 77, 78, 79, 80, 84, 90, 94}) {
    const std::vector<GameEventListener> listeners = EVENTS_Broadcaster()->Listeners(kind);
    // Calling front() on an empty vector is undefined, so an empty list has to end the test here.
    ASSERT_FALSE(listeners.empty()) << "kind " << kind;
    EXPECT_EQ(listeners.front(), statistics) << "kind " << kind;
  }
}

TEST_F(StatsEvents, AFaceoffWonCountsAndClearsTheFaceoffMarksOnlyWhileThePeriodRuns) {
  // All bits are set beforehand so that the check below shows exactly which ones the faceoff
  // clears.
  STATS_Write32(player(3), SKATERSTAT_WORD16, 0xFFFFFFFFu);
  STATS_Write16(player(38), GOALIESTAT_SHOTS_SINCE_FACEOFF, 5);
  SKATER_GetRole(3)->ownZ = 2000.0f;
  // Time is left on the clock while the period-over flag is set, so only the flag can be what
  // stops the count.
  g_AD.secondsLeft = 90;
  GAME_SetPeriodOver(true);  // a practice penalty shot ended the period
  const GameDynamicStats before = g_GameSetup.stats;
  ZYVBC_BroadcastEvent(2, 3, -1, -1, -1);
  EXPECT_TRUE(statsEqual(before));

  GAME_SetPeriodOver(false);
  g_AD.secondsLeft = 0;  // the clock alone does not end the period for the statistics
  ZYVBC_BroadcastEvent(2, 3, -1, -1, -1);
  EXPECT_EQ(STATS_TeamWord(0, TEAMSTAT_FACEOFFS_WON), 1);
  EXPECT_EQ(STATS_TeamWord(0, TEAMSTAT_FACEOFFS_WON_ATTACKING), 1);
  // Only the low five bits are faceoff marks; the other 27 must survive.
  EXPECT_EQ(word(3, SKATERSTAT_WORD16), 0xFFFFFFE0u);
  EXPECT_EQ(STATS_Read16(player(38), GOALIESTAT_SHOTS_SINCE_FACEOFF), 0);
  EXPECT_EQ(PROFILE_Word(0, PROFILE_WORD_FACEOFFS_WON_SIDE), 1);

  // Skater 3 counted as attacking at 2000. The comparison with 1316 is strict, so this win adds to
  // team 1's total but not to its attacking count.
  SKATER_GetRole(24)->ownZ = 1316.0f;  // on the blue line is not beyond it
  ZYVBC_BroadcastEvent(2, 24, -1, -1, -1);
  EXPECT_EQ(STATS_TeamWord(1, TEAMSTAT_FACEOFFS_WON), 1);
  EXPECT_EQ(STATS_TeamWord(1, TEAMSTAT_FACEOFFS_WON_ATTACKING), 0);
}

TEST_F(StatsEvents, ADecidedFaceoffCountsForBothCentresAndWrapsInItsSevenBits) {
  // The low seven bits count faceoffs taken and the next seven those won. Both start full at 127,
  // so one more must wrap to 0 without carrying into the neighbouring field or the first-goal bit.
  STATS_Write32(player(24), SKATERSTAT_MARKS, SKATERSTAT_FIRST_GOAL | 0x7Fu << 7 | 0x7Fu);
  STATS_CountFaceoffDecided(24, 3);
  STATS_CountFaceoffDecided(3, 24);
  EXPECT_EQ(word(3, SKATERSTAT_MARKS), 2u | 1u << 7);
  // Taken goes 127, 0, 1 over the two calls and won goes 127, 0, which leaves 1 in the low field
  // and 0 above it.
  EXPECT_EQ(word(24, SKATERSTAT_MARKS), SKATERSTAT_FIRST_GOAL | 1u) << "taken 127 + 2, won 127 + 1";
  EXPECT_EQ(PROFILE_Word(0, PROFILE_WORD_FACEOFFS_SIDE), 2);
  EXPECT_EQ(PROFILE_Word(6, PROFILE_WORD_FACEOFFS_SIDE), 2);
  // Each byte gets its own nonzero value, so a write anywhere in the record shows. This relies on
  // the record being shorter than 256 bytes, since the values are compared without wrapping.
  for (int i = 0; i < GAMESETUP_PLAYER_STATS_BYTES; ++i) player(38)[i] = uint8_t(i + 1);
  STATS_CountFaceoffDecided(38, -1);  // a goalie's record has no faceoff counts
  for (int i = 0; i < GAMESETUP_PLAYER_STATS_BYTES; ++i) EXPECT_EQ(player(38)[i], i + 1) << "byte " << i;
  // The profile count still rises from 2 to 3: only the player record is skipped for a goalie.
  EXPECT_EQ(PROFILE_Word(6, PROFILE_WORD_FACEOFFS_SIDE), 3);
}

// Builds the record of event 21 with all other fields zero. Shooter and goalie are stored as
// bytes, so an empty net is passed as 0xFF.
ShotOnGoalRecord shotOnGoal(int shooter, int goalie, int period, bool shootout, bool forced) {
  ShotOnGoalRecord record{};
  record.shooter = uint8_t(shooter);
  record.goalie = uint8_t(goalie);
  record.period = uint8_t(period);
  record.shootout = shootout ? 1 : 0;
  record.forced = forced ? 1 : 0;
  return record;
}

TEST_F(StatsEvents, AShotOnGoalCountsForTheShooterAndTheGoalieOutsideTheShootout) {
  ShotOnGoalRecord record = shotOnGoal(3, 38, 1, false, false);
  EVENTS_Send(21, &record);
  record = shotOnGoal(3, 38, 1, false, true);
  EVENTS_Send(21, &record);
  EXPECT_EQ(STATS_TeamWord(0, TEAMSTAT_SHOTS_ON_GOAL), 2);
  EXPECT_EQ(STATS_TeamRecord(0)[TEAMSTAT_SHOTS_BY_PERIOD + 1], 2);
  // The low byte of this word holds the skater's shots; the next byte holds his hits.
  EXPECT_EQ(word(3, SKATERSTAT_WORD12) & 0xFF, 2u);
  for (int offset : {GOALIESTAT_SHOTS_FACED, GOALIESTAT_SHOTS_SINCE_GOAL, GOALIESTAT_SHOTS_SINCE_FACEOFF})
    EXPECT_EQ(STATS_Read16(player(38), offset), 2);
  EXPECT_EQ(PROFILE_Word(0, PROFILE_WORD_SHOTS + 1), 2);
  EXPECT_EQ(PROFILE_Word(6, PROFILE_WORD_SHOTS_FACED + 1), 2);
  // Only the first of the two shots was unforced, so this count stays one behind the shots faced.
  EXPECT_EQ(PROFILE_Word(6, PROFILE_WORD_UNFORCED_SHOTS_FACED + 1), 1);

  const GameDynamicStats before = g_GameSetup.stats;
  record = shotOnGoal(3, 38, 1, true, false);
  EVENTS_Send(21, &record);
  EXPECT_TRUE(statsEqual(before)) << "a shootout shot";

  record = shotOnGoal(24, 0xFF, 3, false, false);  // no goalie in the net
  EVENTS_Send(21, &record);
  EXPECT_EQ(STATS_TeamWord(1, TEAMSTAT_SHOTS_ON_GOAL), 1);
  EXPECT_EQ(STATS_TeamRecord(1)[TEAMSTAT_SHOTS_BY_PERIOD + 3], 1);
  // The fixture has goalie 18 in net for team 0, yet he is not charged: the goalie byte of the
  // record decides, not the line-up.
  EXPECT_EQ(STATS_Read16(player(18), GOALIESTAT_SHOTS_FACED), 0);
}

// Each pair is a penalty kind and its severity. Slots that are not filled stay at kind 0, which
// the listener skips. The list must fit the record's arrays, as its length is not checked here.
PenaltySummaryAnnouncement penalties(int player, std::vector<std::pair<int, int>> pairs) {
  PenaltySummaryAnnouncement record{};
  record.player = int8_t(player);
  for (size_t i = 0; i < pairs.size(); ++i) {
    record.kinds[i] = uint8_t(pairs[i].first);
    record.severities[i] = uint8_t(pairs[i].second);
  }
  return record;
}

TEST_F(StatsEvents, PenaltyMinutesFollowTheSeveritiesAndKeepTheLastForOthers) {
  struct Row {
    std::vector<std::pair<int, int>> pairs;
    // Severity 2 gives 2 minutes, 4 gives 4, 8 gives 5 and 16 gives 10. A severity outside these
    // reuses the minutes of the pair before it, or 0 when it comes first, and still counts as a
    // penalty.
    int minutes, penalties;
  } rows[] = {
      {{{30, 2}, {30, 8}}, 7, 2},
      {{{30, 4}}, 4, 1},
      {{{30, 16}}, 10, 1},
      {{{30, 2}, {31, 1}}, 4, 2},  // an unknown severity keeps 2
      {{{0, 2}, {30, 2}}, 2, 1},   // a pair of kind 0 is skipped
      {{{30, 1}}, 0, 1},
  };
  for (const Row& row : rows) {
    // The counters add up over events, so each row needs fresh records. TearDown comes first
    // because the framework has already run SetUp, and the last SetUp is matched by the
    // framework's own TearDown.
    TearDown();
    SetUp();
    PenaltySummaryAnnouncement record = penalties(3, row.pairs);
    EVENTS_Send(72, &record);
    SCOPED_TRACE(testing::Message() << "minutes " << row.minutes);
    EXPECT_EQ(player(3)[SKATERSTAT_PENALTY_MINUTES], row.minutes);
    EXPECT_EQ(STATS_TeamWord(0, TEAMSTAT_PENALTIES), row.penalties);
    EXPECT_EQ(STATS_TeamWord(0, TEAMSTAT_PENALTY_SECONDS), 60 * row.minutes);
    EXPECT_EQ(PROFILE_Word(0, PROFILE_WORD_PENALTY_MINUTES_SIDE), row.minutes);
  }
}

TEST_F(StatsEvents, TheMajorAndKind39MarksGoToSkatersAndLeaveAGoaliesShotCounterIntact) {
  PenaltySummaryAnnouncement record = penalties(23, {{39, 16}});
  EVENTS_Send(72, &record);
  EXPECT_TRUE(hasBits(23, SKATERSTAT_WORD12, SKATERSTAT_MAJOR_MARK | SKATERSTAT_KIND_39_MARK));
  for (int goalie : {18, 39}) {
    // Two different nonzero bytes, so clearing or swapping either half of the counter would show.
    STATS_Write16(player(goalie), GOALIESTAT_SHOTS_SINCE_FACEOFF, 0x0102);
    record = penalties(goalie, {{39, 16}});
    EVENTS_Send(72, &record);
    EXPECT_EQ(STATS_Read16(player(goalie), GOALIESTAT_SHOTS_SINCE_FACEOFF), 0x0102) << "goalie " << goalie;
    EXPECT_EQ(player(goalie)[GOALIESTAT_PENALTY_MINUTES], 10);
  }
}

// A check's announcement with its flags as the body check writes them: a
// class 5 hit counts, a class 1 brush does not.
CheckAnnouncement hit(int checker, bool counted) {
  CheckRecord check{};
  check.checkClass = counted ? 5 : 1;
  check.victimHasPuck = 1;
  CheckAnnouncement record{};
  record.checker = uint8_t(checker);
  record.checkClass = check.checkClass;
  // The flags are derived from the check class by the game's own function, so these tests follow
  // its rule for what counts.
  CHECK_Flags(check, record.flags);
  return record;
}

TEST_F(StatsEvents, OnlyACountedHitInLivePlayCounts) {
  CheckAnnouncement record = hit(3, true);
  EVENTS_Send(90, &record);
  EXPECT_EQ(STATS_TeamWord(0, TEAMSTAT_HITS), 1);
  EXPECT_EQ((word(3, SKATERSTAT_WORD12) >> 8) & 0xFF, 1u);
  EXPECT_EQ(PROFILE_Word(0, PROFILE_WORD_HITS + 1), 1);
  record = hit(3, false);
  EVENTS_Send(90, &record);
  AI_SetWhistle();
  record = hit(3, true);
  EVENTS_Send(90, &record);
  // The whistle has to be cleared before the goalie's hit below, which would otherwise be ignored
  // as well.
  AI_ClearWhistle();
  EXPECT_EQ(STATS_TeamWord(0, TEAMSTAT_HITS), 1);
  record = hit(38, true);  // a goalie's hit counts for the team only
  // A hit stored at the skaters' offset would land on some other field of a goalie's record, so
  // his shot counter is compared before and after.
  const uint16_t shotsFaced = STATS_Read16(player(38), GOALIESTAT_SHOTS_FACED);
  EVENTS_Send(90, &record);
  EXPECT_EQ(STATS_TeamWord(1, TEAMSTAT_HITS), 1);
  EXPECT_EQ(STATS_Read16(player(38), GOALIESTAT_SHOTS_FACED), shotsFaced);
}

TEST_F(StatsEvents, SecondsCountForThePlayersOfTheFirstSortedListAndPowerPlaysForTheStrongerTeam) {
  // List 0 of team 0 runs 3, 18, end. Skater 4 stands in an on-ice slot but not in this list, so
  // he gets no second.
  MATCH_GetOnIce(0).lists[0].head = 3;
  SKATER_Get(3)->sortLinks[0].next = 18;
  SKATER_Get(18)->sortLinks[0].next = -1;
  MATCH_GetOnIce(1).lists[0].head = 25;
  SKATER_Get(25)->sortLinks[0].next = 25;  // a broken list ends all the same
  ZYVBC_BroadcastEvent(78, -1, -1, -1, -1);
  EXPECT_EQ(STATS_Read16(player(3), SKATERSTAT_SECONDS), 1);
  EXPECT_EQ(STATS_Read16(player(18), GOALIESTAT_SECONDS), 1);
  EXPECT_EQ(STATS_Read16(player(4), SKATERSTAT_SECONDS), 0);
  // Skater 25 links to himself, so the walk needs a bound of its own. The test accepts up to 40
  // steps, the number of player records, and mainly proves that the call returns.
  EXPECT_LE(STATS_Read16(player(25), SKATERSTAT_SECONDS), 40);

  ZYVBC_BroadcastEvent(80, -1, -1, -1, -1);
  // With equal numbers on the ice neither team is on a power play.
  EXPECT_EQ(STATS_TeamWord(0, TEAMSTAT_POWER_PLAY_SECONDS) + STATS_TeamWord(1, TEAMSTAT_POWER_PLAY_SECONDS), 0);
  MATCH_GetCoach(0).skatersOnIce = 4;
  ZYVBC_BroadcastEvent(80, -1, -1, -1, -1);
  EXPECT_EQ(STATS_TeamWord(1, TEAMSTAT_POWER_PLAY_SECONDS), 1);
  EXPECT_EQ(STATS_TeamWord(0, TEAMSTAT_POWER_PLAY_SECONDS), 0);
}

TEST_F(StatsEvents, TeamCountersOfTheSmallEvents) {
  ZYVBC_BroadcastEvent(77, 1, -1, -1, -1);
  EXPECT_EQ(STATS_TeamWord(1, TEAMSTAT_TIMES_SHORT_HANDED), 1);
  EXPECT_EQ(STATS_TeamWord(0, TEAMSTAT_POWER_PLAY_CHANCES), 1);
  EXPECT_EQ(PROFILE_Word(6, PROFILE_WORD_SHORT_HANDED_SIDE), 1);
  EXPECT_EQ(PROFILE_Word(0, PROFILE_WORD_POWER_PLAY_SIDE), 1);

  ZYVBC_BroadcastEvent(94, 1, 0, -1, -1);
  // The second argument says whether the clock was stopped; only the entry with 0 there counts.
  ZYVBC_BroadcastEvent(94, 1, 1, -1, -1);  // the clock was stopped
  EXPECT_EQ(STATS_TeamWord(1, TEAMSTAT_ZONE_ENTRIES), 1);

  ZYVBC_BroadcastEvent(58, 24, -1, -1, -1);  // never above the shots released
  EXPECT_EQ(STATS_TeamWord(1, TEAMSTAT_ONE_TIMER_SHOTS_ON_GOAL), 0);
  ZYVBC_BroadcastEvent(28, 24, -1, -1, -1);
  ZYVBC_BroadcastEvent(58, 24, -1, -1, -1);
  // One shot was released, so the second of these events is held at 1.
  ZYVBC_BroadcastEvent(58, 24, -1, -1, -1);
  EXPECT_EQ(STATS_TeamWord(1, TEAMSTAT_SHOTS_RELEASED), 1);
  EXPECT_EQ(STATS_TeamWord(1, TEAMSTAT_ONE_TIMER_SHOTS_ON_GOAL), 1);

  PassEvent pass{24, 25, 0, 0};
  EVENTS_Send(56, &pass);
  CompletedPassEvent completed{};
  completed.passer = 5;
  EVENTS_Send(29, &completed);
  EXPECT_EQ(STATS_TeamWord(1, TEAMSTAT_PASSES), 1);
  EXPECT_EQ(STATS_TeamWord(0, TEAMSTAT_PASSES_COMPLETED), 1);
}

// Possession seconds follow the carrier the possession changes write, for
// either team; a loose puck counts for nobody, whoever stands deep (skater 0
// included: a cleared carrier word is a loose puck, not him).
TEST_F(StatsEvents, AttackingZoneSecondsGoToTheCarriersTeamAndALoosePuckToNeither) {
  // All three stand beyond the blue line at 1316, so position alone cannot explain which team gets
  // the second.
  for (int handle : {0, 5, 21}) SKATER_GetRole(handle)->ownZ = 1400.0f;
  const auto zoneSeconds = [](int team) { return STATS_TeamWord(team, TEAMSTAT_ATTACK_ZONE_SECONDS); };

  ZYVBC_BroadcastEvent(79, -1, -1, -1, -1);
  EXPECT_EQ(zoneSeconds(0) + zoneSeconds(1), 0) << "a fresh match has a loose puck";

  SKATER_SetCarrier(SKATER_Get(21));
  ZYVBC_BroadcastEvent(79, -1, -1, -1, -1);
  ZYVBC_BroadcastEvent(79, -1, -1, -1, -1);
  EXPECT_EQ(zoneSeconds(1), 2);
  EXPECT_EQ(zoneSeconds(0), 0);
  EXPECT_EQ(SKATER_GetAttackingTeam(), 1);

  SKATER_ReleasePuck();
  ZYVBC_BroadcastEvent(79, -1, -1, -1, -1);
  // The previous carrier is still remembered after the release, but must not earn his team further
  // seconds.
  EXPECT_EQ(SKATER_GetPreviousCarrier(), SKATER_Get(21));
  EXPECT_EQ(zoneSeconds(0) + zoneSeconds(1), 2);

  SKATER_SetCarrier(SKATER_Get(5));
  ZYVBC_BroadcastEvent(79, -1, -1, -1, -1);
  SKATER_GetRole(5)->ownZ = 1200.0f;  // back behind the blue line
  ZYVBC_BroadcastEvent(79, -1, -1, -1, -1);
  EXPECT_EQ(zoneSeconds(0), 1);
  EXPECT_EQ(zoneSeconds(1), 2);

  GAME_ClearPlayAfterRestore();
  EXPECT_EQ(SKATER_GetCarrier(), nullptr) << "a cleared play record holds a loose puck";
  ZYVBC_BroadcastEvent(79, -1, -1, -1, -1);
  EXPECT_EQ(zoneSeconds(0), 1);
}

TEST_F(StatsEvents, EventsWithoutTheirRecordChangeNothing) {
  const GameDynamicStats before = g_GameSetup.stats;
  // These kinds carry a record behind the payload pointer, so their listeners must cope with a
  // null one before reading it.
  for (int kind : {21, 22, 29, 56, 72, 84, 90}) EVENTS_Send(kind, nullptr);
  EXPECT_TRUE(statsEqual(before));
}

}  // namespace
