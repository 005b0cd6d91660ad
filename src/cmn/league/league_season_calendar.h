#pragma once
// The objects that hold a season's team layout, and the two calendar
// builders: the full calendar of the main league types and the short one of
// the single-table types 6, 7 and 8.

#include <cstdint>

class LeagueTeamStructure;

// The owner of a league's main structure tree.
class LeagueSeasonStructureOwner {
 public:
  LeagueSeasonStructureOwner() = default;
  virtual ~LeagueSeasonStructureOwner();
  LeagueSeasonStructureOwner(const LeagueSeasonStructureOwner&) = delete;
  LeagueSeasonStructureOwner& operator=(const LeagueSeasonStructureOwner&) = delete;

  // Frees the held tree and holds a deep copy of the node.
  void SetStructure(const LeagueTeamStructure& node);
  // The held tree, or null.
  LeagueTeamStructure* Structure() const { return structure; }

 protected:
  LeagueTeamStructure* structure = nullptr;
};

// League types 3 and 4: holds the main league layout from its construction.
class LeagueSeasonCommon : public LeagueSeasonStructureOwner {
 public:
  LeagueSeasonCommon();

  // Outside the first season (2003) every playoff game and its team
  // statistics row are removed.
  static void ClearPlayoffGames(uint16_t seasonStart);
  // Clears the playoff games, then writes the season's calendar periods
  // (league days; year is the season's year).
  static void BuildCalendar(uint16_t seasonStart, uint16_t regularSeasonEnd, int32_t year);
  // The same with the regular season ending on the day of the schedule's last
  // game once the playoff games are cleared.
  static void BuildCalendar(uint16_t seasonStart, int32_t year);

 private:
  // The periods, L being the day after the schedule's last game.
  static void WritePeriods(uint16_t seasonStart, uint16_t regularSeasonEnd, uint16_t dayAfterLastGame, int32_t year);
};

// League types 6, 7 and 8: no tree until one is set.
class LeagueSeasonStructureHolder : public LeagueSeasonStructureOwner {
 public:
  static void BuildCalendar(uint16_t seasonStart);
};
