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

}  // namespace tools
