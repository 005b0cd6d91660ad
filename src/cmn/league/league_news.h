#pragma once
// The league's rolling news: at most 64 items in arrival order, oldest first,
// kept in memory by the league object and stored in LNWS when the league is
// saved; views are index lists filtered from it. And the award line, a
// fixed-width text of a number column and a name.

#include <cstddef>
#include <cstdint>

#include "cmn/league/records/league_reader_writer.h"

constexpr int LEAGUE_NEWS_ITEMS = 64;
constexpr int LEAGUE_NEWS_VALUES = 14;

enum LeagueNewsType : uint8_t {
  LEAGUE_NEWS_GAME_RESULT = 1,       // PA01 home, PA02 away, PA03 game, PA04 and PA05 goals
  LEAGUE_NEWS_PLAYER_CONDITION = 2,  // PA01 team, PA03 player, PA04 kind, PA05 days, PA06 a random value
};

struct LeagueNewsItem {
  int16_t values[LEAGUE_NEWS_VALUES];  // PA01 .. PA14
  uint16_t date;                       // day number
  uint8_t type;
};

enum LeagueNewsFilter : int {
  LEAGUE_NEWS_ALL = 0,
  LEAGUE_NEWS_BY_TYPE = 1,
  LEAGUE_NEWS_BY_DATE = 2,
  LEAGUE_NEWS_BY_TEAMS = 3,  // PA01 equals first or PA02 equals second
};

class LeagueNews : public LeagueReaderWriterMixin {
 public:
  LeagueNews();
  ~LeagueNews() override;

  // With 64 items the oldest is dropped and the new one is item 63.
  void Add(const LeagueNewsItem& item);
  // Lists the matching items in item order; an unknown mode changes nothing.
  void Filter(int mode, uint16_t date, uint8_t type, int16_t first, int16_t second);
  int ListedCount() const { return listed; }
  int Count() const { return count; }
  // The item at index-list position i; null outside the listed items.
  const LeagueNewsItem* GetListed(int i) const;
  const LeagueNewsItem* GetItem(int i) const;
  // Removes the item; an index not below the count does nothing.
  void Remove(int index);
  // Reads the LNWS rows (at most 64) and lists them all; false when a
  // statement failed (the items read stay).
  bool Load();
  // Replaces the LNWS rows by the items; false when a statement failed.
  bool Save();

 private:
  void ListAll();

  LeagueNewsItem* items = nullptr;
  int count = 0;
  uint16_t* indexList = nullptr;
  int listed = 0;
};

constexpr size_t LEAGUE_AWARD_LINE = 52;
constexpr size_t LEAGUE_AWARD_NUMBER = 4;
constexpr size_t LEAGUE_AWARD_NAME = 46;

class LeagueAwardEntry {
 public:
  virtual ~LeagueAwardEntry() = default;

  // The line becomes n in a 4-character column (padded with blanks, cut to
  // 4) followed by the old line, cut to the line's 51 characters.
  void SetNumber(int32_t n);
  // At most 46 characters of text after the number column, replacing what
  // stood there.
  void SetName(const char* text);
  const char* Line() const { return line; }

  int32_t number = 0;
  const char* text = nullptr;
  int32_t value = 0;

 private:
  char line[LEAGUE_AWARD_LINE] = {};
};
