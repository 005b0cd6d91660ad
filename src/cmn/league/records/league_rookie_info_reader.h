#pragma once
// A league's rookies (LRBT bio, LRPA skater and LRGA goalie ratings) as
// ordinary player records: one rookie by index, or every goalie or every
// other rookie at once.

#include <cstdint>

#include "cmn/league/records/league_player_record.h"
#include "cmn/league/records/league_reader_writer.h"

class LeagueRookieInfoReader : public LeagueReaderWriterMixin {
 public:
  ~LeagueRookieInfoReader() override;

  // False when LRBT has no such rookie.
  bool ReadRookie(int32_t index, LeaguePlayerRecord* record);
  // Kind 1 lists every rookie who is not a goalie, any other kind the goalies.
  // No rookie keeps the previous list and sets the count to 0.
  void ReadRookiesByPosition(int kind);

  int32_t Count() const { return count; }
  const LeaguePlayerRecord* Records() const { return records; }

 private:
  int32_t count = 0;
  LeaguePlayerRecord* records = nullptr;
};
