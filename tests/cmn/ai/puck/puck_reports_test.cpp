// The zone-entry report of a possession with its rush events, and the
// blocked-shot record.
#include "puck_fixture.h"

#include <cstring>

#include "cmn/ai/coach.h"
#include "cmn/ai/listeners/stats_records.h"
#include "cmn/ai/match_teams.h"
#include "cmn/ai/puck/puck_reports.h"
#include "cmn/ai/skaters/skaters.h"

namespace {

// The zone-entry and blocked-shot payloads are copied into Records() so that a test can read their
// fields after the event is over; events 37 and 94 go to Record, for Count and Find. The coaches
// and the list outlive a test, hence the clearing at both ends.
class PuckReports : public PuckWorld {
 protected:
  void SetUp() override {
    PuckWorld::SetUp();
    for (int kind : {PUCK_ZONE_ENTRY_KIND, PUCK_BLOCKED_SHOT_KIND})
      EVENTS_Broadcaster()->AddListener(kind, Keep, -1);
    for (int kind : {37, 94}) EVENTS_Broadcaster()->AddListener(kind, Record, -1);
    Records().clear();
    Coach& coach = MATCH_GetCoach(0);
    coach.zoneEntryFrames = 1;
    coach.rushAttackers = coach.rushDefenders = 0;
  }
  void TearDown() override {
    MATCH_GetCoach(0).zoneEntryFrames = 0;
    MATCH_GetCoach(0).rushAttackers = MATCH_GetCoach(0).rushDefenders = 0;
    Records().clear();
    PuckWorld::TearDown();
  }
  struct Kept {
    int32_t kind;
    // Has to hold the larger of the two records, as Keep copies into it without checking the size.
    uint8_t bytes[44];
  };
  static std::vector<Kept>& Records() {
    static std::vector<Kept> records;
    return records;
  }
  // The size follows the kind, and whatever is no zone entry is copied as a blocked shot, so a
  // third kind would need its own case.
  static void Keep(const GameEvent& event) {
    Kept kept{event.kind, {}};
    std::memcpy(kept.bytes, event.payload,
                event.kind == PUCK_ZONE_ENTRY_KIND ? sizeof(ZoneEntryRecord) : sizeof(BlockedShotRecord));
    Records().push_back(kept);
  }
  // The carrier 3 of team 0 at the along-coordinate of his attacking frame.
  static void CarrierAt(float along) {
    Place(3, 500.0f, along);
    // Written by hand, since no frame step runs between placing the carrier and the check.
    SKATER_GetRole(3)->ownZ = along;
  }
};

TEST_F(PuckReports, TheFirstEntryOfAPossessionIsReportedOnce) {
  PUCK_TakePossession(&Object(3));
  struct Row {
    float along;
    // Counted over all rows so far. 1556 and 2036 stay silent and 1557 reports, so the distance
    // past 1316 must be above 240 and below 720. 2000 lies inside that band too: the count stays
    // at 1 because this possession has already reported.
    int records;
  } rows[] = {{1316.0f + 240.0f, 0}, {1316.0f + 720.0f, 0}, {1316.0f + 241.0f, 1}, {2000.0f, 1}};
  for (const Row& row : rows) {
    CarrierAt(row.along);
    PUCK_CheckZoneEntry(&Object(3));
    EXPECT_EQ(static_cast<int>(Records().size()), row.records) << row.along;
  }
  ASSERT_EQ(Count(94), 1);
  EXPECT_EQ(Find(94)->args[0], 0);
  ZoneEntryRecord record;
  std::memcpy(&record, Records()[0].bytes, sizeof record);
  EXPECT_EQ(record.team, 0);
  EXPECT_EQ(record.carrier, 3);
  EXPECT_FLOAT_EQ(record.position[0], 500.0f);
  EXPECT_FLOAT_EQ(record.position[2], 1316.0f + 241.0f);

  // A new possession reports its own entry.
  PUCK_TakePossession(&Object(3));
  // The carrier still stands at 2000, so the new possession alone brings this report.
  PUCK_CheckZoneEntry(&Object(3));
  EXPECT_EQ(Records().size(), 2u);
  MATCH_GetCoach(0).zoneEntryFrames = 0;
  PUCK_TakePossession(&Object(3));
  PUCK_CheckZoneEntry(&Object(3));
  EXPECT_EQ(Records().size(), 2u) << "not while the team counts no entry";
}

TEST_F(PuckReports, ARushGoesOutWithItsCountsWhileBothAreBelowThree) {
  PUCK_TakePossession(&Object(3));
  CarrierAt(1800.0f);
  struct Row {
    int32_t up, back;
    int events;
  } rows[] = {{1, 2, 1}, {2, 2, 2}, {3, 0, 2}, {0, 3, 2}};
  // The second row adds an event within the same possession, so a rush may go out more than once;
  // a 3 on either side leaves the count at 2.
  for (const Row& row : rows) {
    MATCH_GetCoach(0).rushAttackers = row.up;
    MATCH_GetCoach(0).rushDefenders = row.back;
    PUCK_CheckZoneEntry(&Object(3));
    EXPECT_EQ(Count(37), row.events) << row.up << " " << row.back;
  }
  EXPECT_EQ(Find(37)->args[0], 1);
  EXPECT_EQ(Find(37)->args[1], 2);
  EXPECT_EQ(Find(37)->args[2], 0);
  EXPECT_TRUE(Records().empty()) << "a rush is no zone-entry record";
}

TEST(PuckBlockedShot, TheCommentaryCategoryFollowsTheRoll) {
  struct Row {
    uint32_t roll;
    int32_t category;
  } rows[] = {{0, 4}, {10, 4}, {11, 2}, {30, 2}, {31, 1}, {55, 1}, {56, 8}, {99, 8}};
  // The rows are the ends of four bands, 0 to 10, 11 to 30, 31 to 55 and 56 to 99, or 11, 20, 25
  // and 44 rolls in a hundred.
  for (const Row& row : rows) EXPECT_EQ(PUCK_BlockedShotCategory(row.roll), row.category) << row.roll;
}

TEST_F(PuckReports, ABlockedShotNamesBlockerShooterPartAndWhereThePuckWas) {
  // Blocker and shooter are no arguments of the report: it takes them from the last touch and the
  // set shooter.
  GAME_SetLastPuckTouch(22, 0, 0);
  GAME_SetShooter(3);
  Path()->InitPosition(100.0f, 6.0f, -2000.0f);
  PUCK_ReportBlockedShot(31, true);
  ASSERT_EQ(Records().size(), 1u);
  BlockedShotRecord record;
  std::memcpy(&record, Records()[0].bytes, sizeof record);
  EXPECT_EQ(record.blocker, 22);
  EXPECT_EQ(record.shooter, 3);
  EXPECT_EQ(record.partKind, 31);
  EXPECT_EQ(record.notCaught, 1);
  EXPECT_EQ(record.zero, 0);
  EXPECT_TRUE(record.category == 1 || record.category == 2 || record.category == 4 || record.category == 8);
  EXPECT_FLOAT_EQ(record.position[0], 100.0f);
  EXPECT_FLOAT_EQ(record.position[2], -2000.0f);
  EXPECT_EQ(g_PlayGlob.controlState, 3);
}

// The record counts both teams' shots on goal so far, and the blocker's team's
// skaters allowed against the other team's (not who happens to be on the ice),
// 0 in the shootout.
TEST_F(PuckReports, ABlockedShotCarriesTheShotsSoFarAndTheManpowerDifference) {
  struct Row {
    int blocker;
    uint8_t allowed0, allowed1;
    bool shootout;
    int32_t manpower;
  } rows[] = {{22, 5, 4, false, -1}, {22, 3, 5, false, 2}, {4, 3, 5, false, -2}, {4, 6, 5, false, 1},
              {4, 5, 3, true, 0}};
  STATS_Write16(STATS_TeamRecord(0), TEAMSTAT_SHOTS_ON_GOAL, 7);
  STATS_Write16(STATS_TeamRecord(1), TEAMSTAT_SHOTS_ON_GOAL, 12);
  // 22 is of team 1, so 5 against 4 gives 4 - 5 = -1; 4 is of team 0, so 3 against 5 gives -2. The
  // last row would give 2 outside the shootout.
  for (const Row& row : rows) {
    Records().clear();
    GAME_SetLastPuckTouch(static_cast<int16_t>(row.blocker), 0, 0);
    MATCH_GetCoach(0).skatersOnIce = row.allowed0;
    MATCH_GetCoach(1).skatersOnIce = row.allowed1;
    GAME_SetPeriod(row.shootout ? GAME_SHOOTOUT_PERIOD : 1);
    PUCK_ReportBlockedShot(3, false);
    ASSERT_EQ(Records().size(), 1u);
    BlockedShotRecord record;
    std::memcpy(&record, Records()[0].bytes, sizeof record);
    EXPECT_EQ(record.manpower, row.manpower) << row.blocker << " " << int(row.allowed0) << " " << int(row.allowed1);
    EXPECT_EQ(record.statsCounters, 19);
    EXPECT_EQ(record.bothTeams, 0);
  }
  // TearDown of this class leaves the period, the shot counts and the skaters allowed alone, so
  // they are put back here.
  GAME_SetPeriod(0);
  for (int team = 0; team < 2; ++team) {
    STATS_Write16(STATS_TeamRecord(team), TEAMSTAT_SHOTS_ON_GOAL, 0);
    MATCH_GetCoach(team).skatersOnIce = 5;
  }
}

}  // namespace
