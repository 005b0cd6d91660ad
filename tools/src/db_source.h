#pragma once
// The default database's source: inside an archive folder, "NAME.dbgen" lists
// the fictional teams and the name lists; it is replaced by the database images
// the game loads from that archive: the shipped database "GelvaroPC.tdb", the
// default roster, history statistics and awards databases, and the schedule
// databases. Players, ratings, rosters, lines, arenas and schedules are drawn
// deterministically from the source, so every build writes the same bytes.
// Every image is checked against the table catalogue as "tdbgen --check" does.
//
// Source lines ('#' starts a comment line):
//   team ID ABBR LEAG CITY | NICKNAME
//   first NAME...     last NAME...     place NAME...

#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include "platform/files/bigfile.h"

namespace tools {

struct DatabaseTeam {
  int id = 0;
  std::string abbreviation;
  int league = 0;
  std::string city;
  std::string nickname;
};

struct DatabaseSource {
  std::vector<DatabaseTeam> teams;  // in id order, ids 0..n-1
  std::vector<std::string> firstNames, lastNames, places;
};

bool isDatabaseSource(const std::string& memberName);
// Reads a source; false with a message naming the line.
bool readDatabaseSource(std::string_view text, DatabaseSource* source, std::string* error);
// The images of the default database, as archive members.
bool buildDatabaseImages(const DatabaseSource& source, std::vector<BigfMember>* images, std::string* error);
// Replaces every database source among the members of folder by its images.
bool buildDatabaseMembers(const std::filesystem::path& folder, std::vector<BigfMember>& members, std::string& error);

// A game of a schedule: month 0..11 and day of the month from 0, as the
// league's day tasks look games up.
struct ScheduleGame {
  int month = 0;
  int day = 0;
  int home = 0;
  int away = 0;
};
// The schedules the default database carries: the main league's by length
// (29, 58, 82 games; 41 for a new franchise season) and the single-table
// leagues' (13, 12 and 14 teams).
struct ScheduleSpec {
  const char* file;
  int teams;
  int gamesPerTeam;
};
std::vector<ScheduleSpec> shippedSchedules(const DatabaseSource& source);
// The first game day of every schedule: 8 October.
constexpr int SCHEDULE_FIRST_MONTH = 9;
constexpr int SCHEDULE_FIRST_DAY = 7;
// The days of a month in the generated schedules. February counts 28 days, so
// that a schedule's dates are real days in every season it serves.
int scheduleMonthDays(int month);
// What a player would notice of a schedule: every date a real calendar day of
// the season that starts in seasonYear (months 0 to 7 fall in the year after),
// every team 0..teams-1 its gamesPerTeam games (one a game short when
// teams × gamesPerTeam is odd) and no other team, home and
// away games within one of each other, no team twice on a day. False with
// the first fault in error.
bool checkSchedule(const std::vector<ScheduleGame>& games, int teams, int gamesPerTeam, int seasonYear,
                   std::string* error);
// The games of the schedule table of a database image, in index order.
bool readScheduleImage(const std::vector<uint8_t>& image, std::vector<ScheduleGame>* games, std::string* error);

}  // namespace tools
