#pragma once
// One node of a league's team tree (league, conferences, divisions or pools,
// with teams at every node), copied deeply. Flat team order: the node's own
// teams, then each child subtree in order; node order: the node, then each
// child subtree in order (the root is node 0).

#include <cstdint>

class LeagueTeamStructure {
 public:
  // A subtree sorted by GetSortedTeam holds at most this many teams.
  static constexpr int MAX_SORTED_TEAMS = 30;

  LeagueTeamStructure() = default;
  LeagueTeamStructure(const LeagueTeamStructure& source) { CopyFrom(source); }
  LeagueTeamStructure& operator=(const LeagueTeamStructure& source) { return CopyFrom(source); }
  ~LeagueTeamStructure() { FreeContents(); }

  void SetName(const char* name);
  void SetTeams(int32_t count, const int32_t* ids);
  // Child i becomes a deep copy of nodes[i].
  void SetChildren(int32_t count, const LeagueTeamStructure* nodes);
  LeagueTeamStructure& CopyFrom(const LeagueTeamStructure& source);
  // A new deep copy (null without room); the caller deletes it.
  LeagueTeamStructure* Clone() const;
  void FreeContents();
  void Clear() { FreeContents(); }

  int CountTeams() const;
  int CountNodes() const;
  // The id at a position of the flat team order; 0 past the subtree's teams.
  int32_t GetTeamByIndex(int index) const;
  // Nothing past the subtree's teams.
  void SetTeamByIndex(int index, int32_t team);
  // The n-th node in node order, or null.
  LeagueTeamStructure* FindNode(int n);
  // The index-th smallest id of the subtree; 0 past its teams.
  int32_t GetSortedTeam(int index) const;

  const char* Name() const { return name; }
  int32_t TeamCount() const { return teamCount; }
  int32_t ChildCount() const { return childCount; }
  LeagueTeamStructure* Child(int i) const { return i >= 0 && i < childCount ? children[i] : nullptr; }

 private:
  int32_t* TeamSlot(int index);
  LeagueTeamStructure* FindNode(int n, int* counter);
  void CollectTeams(int32_t* ids, int* count, int room) const;

  char* name = nullptr;
  int32_t teamCount = 0;
  int32_t* teams = nullptr;
  int32_t childCount = 0;
  LeagueTeamStructure** children = nullptr;
};
