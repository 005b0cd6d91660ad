#pragma once
// Writes a rookie generated for the draft: his LRBT bio row and his LRPA
// (skater) or LRGA (goalie) ratings row, under the next free rookie index.

#include "cmn/league/records/league_player_record.h"
#include "cmn/league/records/league_reader_writer.h"

class LeagueRookieWriter : public LeagueReaderWriterMixin {
 public:
  // Converts the record to its stored values in place; true when the
  // ratings row was added. The next index is looked up once a writer and
  // counted on from there (a writer lives for one class).
  bool InsertRookie(LeaguePlayerRecord* record);
  // Deletes every rookie of the last class (bio and ratings rows): a new
  // class takes the pool's place. True when the three tables were emptied.
  bool ClearClass();

 private:
  int32_t nextIndex = -1;
};
