#pragma once
// Reads the free agents (LFRE in a league, FREE outside one) into player records.

#include <cstdint>

#include "cmn/league/records/league_player_record.h"
#include "cmn/league/records/league_reader_writer.h"

class LeagueFreeAgentsReader : public LeagueReaderWriterMixin {
 public:
  ~LeagueFreeAgentsReader() override;

  // Every free agent of the current tables (league players in a league).
  void ReadAll();
  // Every free agent of FREE, whatever the league state.
  void ReadAllShipped();
  // False when n is not below the count.
  bool GetRecord(int32_t n, LeaguePlayerRecord* record) const;
  // Whether FREE lists the player (also in a league).
  bool IsFreeAgent(int32_t id);

  int32_t Count() const { return count; }

 private:
  void Read(bool league);
  void Free();

  int32_t count = 0;
  LeaguePlayerRecord* records = nullptr;
};

// Made by the general-manager logic around every signing and release; it
// changes nothing.
class LeaguePlayerMoveNotifier : public LeagueReaderWriterMixin {
 public:
  bool Notify() { return false; }
};
