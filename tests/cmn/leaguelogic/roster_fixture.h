#pragma once
// A team written row by row through the league writers: each row states a
// player's position, status, ratings, dressed flag, line slots and captaincy.
// The players are created league players (their own bio and rating rows).

#include <gtest/gtest.h>

#include <cstring>
#include <utility>
#include <vector>

#include "cmn/league/records/league_player_contracts.h"
#include "cmn/league/records/league_roster_writer.h"
#include "cmn/league/records/records_fixture.h"
#include "cmn/leaguelogic/league_tuning_tables.h"
#include "cmn/leaguelogic/line_slots.h"
#include "cmn/leaguelogic/roster_brain.h"

enum FixtureCaptaincy { NONE = 0, CAPTAIN = 1, ALTERNATE = 2 };

struct FixtureRow {
  int32_t position;
  int32_t status = 0;
  int32_t rating = 20;  // every attribute
  bool dressed = false;
  std::vector<std::pair<int32_t, int32_t>> slots = {};  // (kind, slot)
  int32_t captaincy = NONE;
  int32_t jersey = -1;  // -1: a number of its own
  int32_t birthYear = 0;
  int32_t money = 0;
  int32_t years = 0;
};

constexpr int32_t FIXTURE_TEAM = 0;
constexpr int32_t FIXTURE_FIRST_INDEX = 5000;
// The two teams of a trade.
constexpr int32_t TEAM_A = 0, TEAM_B = 1;

class RosterFixtureTest : public RecordsTest {
 protected:
  void SetUp() override {
    RecordsTest::SetUp();
    EnterLeague();
    LeagueTuning_ResetRatingTables();
  }
  void TearDown() override {
    LeagueTuning_ResetRatingTables();
    ASSERT_EQ(RosterBrain_Blocks().count, 0) << "a test left a roster block";
    RecordsTest::TearDown();
  }

  // Replaces the team's roster with the rows; the players get new league
  // indexes in row order (the first team written from FIXTURE_FIRST_INDEX on).
  void WriteTeam(const std::vector<FixtureRow>& rows, int32_t team = FIXTURE_TEAM) {
    const int32_t firstIndex = nextIndex;
    nextIndex += int32_t(rows.size());
    LeagueTeamRoster roster{};
    LeaguePlayerContractWriter players;
    for (size_t i = 0; i < rows.size(); ++i) {
      const FixtureRow& row = rows[i];
      const int32_t index = firstIndex + int32_t(i);
      LeaguePlayerRecord record{};
      std::snprintf(record.firstName, sizeof record.firstName, "First%zu", i);
      std::snprintf(record.lastName, sizeof record.lastName, "Last%zu", i);
      record.position = int8_t(row.position);
      record.jersey = int8_t(row.jersey >= 0 ? row.jersey : 1 + int32_t(i));
      record.birthYear = int16_t(row.birthYear);
      record.birthMonth = 1;
      record.birthDay = 1;
      record.money = row.money;
      record.contractYears = int8_t(row.years);
      for (uint8_t& rating : record.ratings) rating = uint8_t(row.rating);
      if (row.position != LEAGUE_POSITION_GOALIE) record.ratings[SkaterRating::UNUSED7 - 1] = 0;
      ASSERT_TRUE(players.InsertLeaguePlayer(&record, index, index, true)) << i;
      if (row.status) {
        ASSERT_TRUE(players.SetCondition(index, row.status, 0));
      }
      roster.playerIndex[i] = int16_t(index);
      roster.jersey[i] = uint8_t(record.jersey);
      roster.dressed[i] = row.dressed;
      for (const auto& [kind, slot] : row.slots) roster.lines[i][LineSlot_FlagIndex(kind, slot)] = 1;
      roster.captaincy[i][0] = row.captaincy == CAPTAIN;
      roster.captaincy[i][1] = row.captaincy == ALTERNATE;
    }
    roster.playerCount = uint8_t(rows.size());
    ASSERT_TRUE(LeagueRosterWriter().ReplaceRoster(team, roster));
  }

  int32_t nextIndex = FIXTURE_FIRST_INDEX;

  // A complete, valid team: 12 forwards and 6 defencemen dressed in their
  // lines, 2 dressed goalies and one spare of each kind; captain and two
  // alternates. Ratings fall with the depth.
  static std::vector<FixtureRow> ValidTeam() {
    std::vector<FixtureRow> rows;
    for (int32_t line = 0; line < 4; ++line)
      for (int32_t role : {1, 0, 2}) {  // LW, C, RW in slot order
        const int32_t slot = role == 1 ? 0 : role == 0 ? 1 : 2;
        FixtureRow row{role, 0, 40 - 4 * line, true, {{LINE_SC1 + line, slot}}};
        if (line < 2) {
          row.slots.push_back({LINE_5PP1 + line, slot});
          if (role != 2) row.slots.push_back({LINE_4PP1 + line, role == 1 ? 0 : 1});
          if (role != 2) row.slots.push_back({LINE_4PK1 + line, role == 1 ? 0 : 1});
          if (role == 0) row.slots.push_back({LINE_3PK1 + line, 0});
          if (line * 3 + slot < 5) row.slots.push_back({LINE_SHOOTOUT, line * 3 + slot});
        }
        if (line == 2 && role == 0) row.slots.push_back({LINE_EXTRA, 0});
        if (line == 3 && role == 0) row.slots.push_back({LINE_EXTRA, 1});
        if (line == 0 && role == 0) row.captaincy = CAPTAIN;
        rows.push_back(row);
      }
    for (int32_t d = 0; d < 6; ++d) {
      const int32_t pair = d / 2, side = d % 2;
      FixtureRow row{3, 0, 38 - 3 * pair, true, {{LINE_D1 + pair, side}}};
      if (pair < 2) {
        row.slots.push_back({LINE_5PP1 + pair, 3 + side});
        row.slots.push_back({LINE_4PP1 + pair, 2 + side});
        row.slots.push_back({LINE_4PK1 + pair, 2 + side});
        row.slots.push_back({LINE_3PK1 + pair, 1 + side});
      }
      if (d < 5) row.slots.push_back({LINE_HERO, d});
      if (d < 2) row.captaincy = ALTERNATE;
      rows.push_back(row);
    }
    rows.push_back({4, 0, 40, true, {{LINE_GOAL, 0}}});
    rows.push_back({4, 0, 30, true, {{LINE_GOAL, 1}}});
    rows.push_back({0, 0, 10});
    rows.push_back({3, 0, 10});
    rows.push_back({4, 0, 10});
    return rows;
  }
};
