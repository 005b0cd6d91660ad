#pragma once
// Rebuilds a league team's lines from its roster.

#include <cstdint>

class RosterLineBuilder {
 public:
  explicit RosterLineBuilder(int32_t team) : team(team) {}
  // Clears every line assignment.
  void Reset();
  void BuildLines();
  void ReleaseRoster();

 private:
  [[maybe_unused]] int32_t team;  // the team whose lines are built
};
