#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "cmn/league/league_structures.h"
#include "cmn/league/league_settings.h"
#include "cmn/league/records/league_team_structure.h"
#include "db_source.h"
#include "platform/memory/memory.h"

namespace {

std::string defaultSource() {
  std::ifstream in(std::string(GELVARO_DATA_DIR) + "/db/db.viv/gelvaro.dbgen");
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

const char* const SMALL_SOURCE =
    "team 0 AAA 0 Ashby | Anchors\nteam 1 BBB 0 Brindle | Bells\nteam 2 CCC 0 Corrow | Comets\n"
    "first Aldo Bram\nlast Ashgrove Blackwater\nplace Ilsby\n";

// Every schedule the generator ships, read back from its image, holds in a
// season with a 29-day February and in one with 28 days.
TEST(DatabaseSchedules, EveryShippedScheduleHasRealDaysFullCountsAndBalancedSides) {
  ASSERT_TRUE(NSMEM_ensureinit());
  for (const std::string& text : {defaultSource(), std::string(SMALL_SOURCE)}) {
    tools::DatabaseSource source;
    std::vector<BigfMember> images;
    std::string error;
    ASSERT_TRUE(tools::readDatabaseSource(text, &source, &error)) << error;
    ASSERT_TRUE(tools::buildDatabaseImages(source, &images, &error)) << error;
    const std::vector<tools::ScheduleSpec> specs = tools::shippedSchedules(source);
    ASSERT_EQ(specs.size(), 7u);
    for (const tools::ScheduleSpec& spec : specs) {
      SCOPED_TRACE(spec.file);
      const BigfMember* image = nullptr;
      for (const BigfMember& member : images)
        if (member.name == spec.file) image = &member;
      ASSERT_NE(image, nullptr);
      std::vector<tools::ScheduleGame> games;
      ASSERT_TRUE(tools::readScheduleImage(image->data, &games, &error)) << error;
      ASSERT_EQ(games.size(), size_t(spec.teams * spec.gamesPerTeam / 2));
      // 8 October, as the season's first day.
      EXPECT_EQ(games[0].month, 9);
      EXPECT_EQ(games[0].day, 7);
      for (int year : {2003, 2004, 2005})
        EXPECT_TRUE(tools::checkSchedule(games, spec.teams, spec.gamesPerTeam, year, &error)) << year << ": " << error;
    }
  }
}

// Each mode's schedule file holds the games a team of that mode plays, over
// the teams of the mode's tree; the tournament's pools name shipped national
// teams.
TEST(DatabaseSchedules, EachModeFindsItsScheduleLengthAndItsTeams) {
  tools::DatabaseSource source;
  std::string error;
  ASSERT_TRUE(tools::readDatabaseSource(defaultSource(), &source, &error)) << error;
  const std::vector<tools::ScheduleSpec> specs = tools::shippedSchedules(source);
  const struct {
    const char* file;
    int leagueType;  // 0: the main league's 30 teams
    int gamesPerTeam;
  } cases[] = {
      {"zyvsch_s.tdb", 0, 29}, {"zyvsch_m.tdb", 0, 58}, {"zyvsch_l.tdb", 0, 82},
      {"zyv_elit.tdb", 6, 50}, {"zyv_sml.tdb", 7, 56},  {"zyv_del.tdb", 8, 52},
  };
  auto leagueOf = [&](int32_t id) {
    for (const tools::DatabaseTeam& team : source.teams)
      if (team.id == id) return team.league;
    return -1;
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.file);
    const tools::ScheduleSpec* spec = nullptr;
    for (const tools::ScheduleSpec& s : specs)
      if (std::string(s.file) == c.file) spec = &s;
    ASSERT_NE(spec, nullptr);
    EXPECT_EQ(spec->gamesPerTeam, c.gamesPerTeam);
    if (c.leagueType == 0) {
      EXPECT_EQ(spec->teams, 30);
      continue;
    }
    LeagueTeamStructure tree;
    LeagueTeamSelection selection;
    League_BuildStructureForType(0, c.leagueType, &tree, &selection);
    EXPECT_EQ(spec->teams, tree.CountTeams());
    ASSERT_EQ(selection.count, spec->teams);
    for (int32_t i = 0; i < selection.count; ++i) EXPECT_EQ(leagueOf(selection.teams[i]), c.leagueType) << i;
  }
  LeagueTeamStructure pools;
  LeagueTeamSelection nations;
  League_BuildStructureForType(16, 5, &pools, &nations);
  ASSERT_EQ(pools.ChildCount(), 2);
  EXPECT_EQ(pools.Child(0)->CountTeams(), 8);
  EXPECT_EQ(pools.Child(1)->CountTeams(), 8);
  ASSERT_EQ(nations.count, 16);
  for (int32_t i = 0; i < nations.count; ++i) EXPECT_EQ(leagueOf(nations.teams[i]), 1) << i;
}

// The check refuses what a player would notice.
TEST(DatabaseSchedules, TheCheckRefusesUnplayableDaysMissingGamesLopsidedSidesAndDoubleDays) {
  using G = tools::ScheduleGame;
  // Four teams, two games each, balanced: the base every case spoils once.
  const std::vector<G> good = {{9, 7, 0, 1}, {9, 7, 2, 3}, {9, 9, 1, 2}, {9, 9, 3, 0}};
  std::string error;
  EXPECT_TRUE(tools::checkSchedule(good, 4, 2, 2003, &error)) << error;
  struct Case {
    const char* what;
    size_t game;
    G replacement;
    const char* message;
  } cases[] = {
      {"31 December counted from 0", 0, {11, 31, 0, 1}, "no day of the season"},
      {"a negative day", 0, {9, -1, 0, 1}, "no day of the season"},
      {"month 12", 0, {12, 0, 0, 1}, "no day of the season"},
      {"a team missing its second game", 3, {9, 11, 3, 2}, "plays"},
      {"a team twice on one day", 2, {9, 7, 1, 2}, "second game"},
      {"a team against itself", 1, {9, 7, 2, 2}, "pairs teams"},
      {"a team outside the league", 1, {9, 7, 2, 4}, "pairs teams"},
  };
  for (const Case& c : cases) {
    std::vector<G> games = good;
    games[c.game] = c.replacement;
    error.clear();
    EXPECT_FALSE(tools::checkSchedule(games, 4, 2, 2003, &error)) << c.what;
    EXPECT_NE(error.find(c.message), std::string::npos) << c.what << ": " << error;
  }
  // Two home games and none away for team 0.
  const std::vector<G> lopsided = {{9, 7, 0, 1}, {9, 7, 2, 3}, {9, 9, 0, 2}, {9, 9, 3, 1}};
  EXPECT_FALSE(tools::checkSchedule(lopsided, 4, 2, 2003, &error));
  EXPECT_NE(error.find("team 0 plays 2 home and 0 away"), std::string::npos) << error;
  // Three teams of one game each: one team is a game short, never two.
  EXPECT_TRUE(tools::checkSchedule({{9, 7, 0, 1}}, 3, 1, 2003, &error)) << error;
  EXPECT_FALSE(tools::checkSchedule({{9, 7, 0, 1}}, 4, 1, 2003, &error));
  // 29 February (day 28 of month 1) is a day of the 2003 season (in 2004) only.
  const std::vector<G> leapDay = {{1, 28, 0, 1}};
  EXPECT_TRUE(tools::checkSchedule(leapDay, 2, 1, 2003, &error)) << error;
  EXPECT_FALSE(tools::checkSchedule(leapDay, 2, 1, 2004, &error));
}

}  // namespace
