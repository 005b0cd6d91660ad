#pragma once
// Least match set-up of a league game: the league figures handed to it are
// stored for display, but the match does not show them yet.

#include <cstdint>
#include <optional>

// What the league context creator hands to a match set-up. Side 0 is the home
// team, 1 the away team; roster slots run 0 to 19.
class ILeagueMatchSetUp {
 public:
  static constexpr int kSides = 2;
  static constexpr int kRosterSlots = 20;
  // Roster items.
  static constexpr int kItemPlayerIndex = 0;
  static constexpr int kItemPosition = 1;
  // The position code of a goalie in the set-up's roster.
  static constexpr int32_t kGoaliePosition = 5;
  // Value kinds of the player and team receivers.
  static constexpr int kValueYear = 0;
  static constexpr int kValueCareer = 1;
  static constexpr int kValueMark = 3;

  virtual int32_t GetRosterItem(int side, int item, int slot) = 0;
  virtual int32_t GetTeamId(int side) = 0;
  virtual void SetSkaterValue(int side, int slot, int kind, int column, int32_t value) = 0;
  virtual void SetGoalieValue(int side, int slot, int kind, int column, int32_t value) = 0;
  virtual void SetTeamValue(int side, int kind, int column, int32_t value) = 0;
  virtual void SetTeamTotal(int side, int column, int32_t value) = 0;
  // No value clears the item.
  virtual void SetTeamItem(int side, int item, std::optional<int32_t> value) = 0;

 protected:
  ~ILeagueMatchSetUp() = default;
};

// Keeps every value it is given; arguments outside its arrays are ignored
// and read back as 0 (items as none).
class LeagueMatchSetUp : public ILeagueMatchSetUp {
 public:
  static constexpr int kValueKinds = 4;
  static constexpr int kPlayerColumns = 16;
  static constexpr int kTeamColumns = 24;
  static constexpr int kTeamTotals = 8;
  static constexpr int kTeamItems = 16;

  virtual ~LeagueMatchSetUp() = default;

  void SetRoster(int side, int slot, int32_t playerIndex, int32_t position);
  void SetTeamId(int side, int32_t team);

  int32_t GetRosterItem(int side, int item, int slot) override;
  int32_t GetTeamId(int side) override;
  void SetSkaterValue(int side, int slot, int kind, int column, int32_t value) override;
  void SetGoalieValue(int side, int slot, int kind, int column, int32_t value) override;
  void SetTeamValue(int side, int kind, int column, int32_t value) override;
  void SetTeamTotal(int side, int column, int32_t value) override;
  void SetTeamItem(int side, int item, std::optional<int32_t> value) override;

  int32_t SkaterValue(int side, int slot, int kind, int column) const;
  int32_t GoalieValue(int side, int slot, int kind, int column) const;
  int32_t TeamValue(int side, int kind, int column) const;
  int32_t TeamTotal(int side, int column) const;
  std::optional<int32_t> TeamItem(int side, int item) const;

 private:
  int32_t roster[kSides][kRosterSlots][2] = {};
  int32_t teamIds[kSides] = {};
  int32_t skater[kSides][kRosterSlots][kValueKinds][kPlayerColumns] = {};
  int32_t goalie[kSides][kRosterSlots][kValueKinds][kPlayerColumns] = {};
  int32_t team[kSides][kValueKinds][kTeamColumns] = {};
  int32_t totals[kSides][kTeamTotals] = {};
  std::optional<int32_t> items[kSides][kTeamItems];
};
