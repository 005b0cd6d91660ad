#pragma once
// The general-manager hall of fame: the GMHF rows (filled from the defaults'
// "gmHallOfFame.txt"), read all at once in index order and updated one by one.

#include <cstdint>

#include "cmn/league/records/league_reader_writer.h"

constexpr int LEAGUE_GM_HALL_TEXT = 64;

struct LeagueGMHallOfFameRecord {
  char firstName[LEAGUE_GM_HALL_TEXT];
  char lastName[LEAGUE_GM_HALL_TEXT];
  char team[LEAGUE_GM_HALL_TEXT];
  int32_t index;
  int32_t expe;
  int32_t cups;
  int32_t scor;
  int32_t skil;
  int32_t art;
};

class LeagueGMHallOfFameReader : public LeagueReaderWriterMixin {
 public:
  ~LeagueGMHallOfFameReader() override;
  // Reads every row by index; the status of closing the cursor.
  int ReadAll();
  int32_t Count() const { return count; }
  // Copies record n; false, the output untouched, when there is none.
  bool GetRecord(int32_t n, LeagueGMHallOfFameRecord* record) const;

 private:
  int32_t count = 0;
  LeagueGMHallOfFameRecord* records = nullptr;
};

class LeagueGMHallOfFameWriter : public LeagueReaderWriterMixin {
 public:
  // Sets names, team and numbers of the record's row; whether a row changed.
  bool Update(const LeagueGMHallOfFameRecord& record);
};
