/*
 * Owns and walks a tree of teams in which each node holds its own copies of its name, team ids and
 * children. Copying and freeing recurse through the children. A setter releases the old contents
 * before copying the new, so its argument must not point into what it replaces. Lookups by team
 * position or node number run depth first.
 */
#include "cmn/league/records/league_team_structure.h"

#include <cstring>
#include <new>
#include <utility>

#include "cmn/db_/db_file_ops.h"
#include "platform/runtime/print.h"

void LeagueTeamStructure::SetName(const char* newName) {
  delete[] name;
  name = nullptr;
  if (!newName) return;
  const size_t length = std::strlen(newName);
  name = new char[length + 1];
  std::memcpy(name, newName, length + 1);
}

void LeagueTeamStructure::SetTeams(int32_t count, const int32_t* ids) {
  delete[] teams;
  teams = nullptr;
  // A negative count is treated as 0, and ids is then not read.
  teamCount = count > 0 ? count : 0;
  if (teamCount == 0) return;
  teams = new int32_t[teamCount];
  std::memcpy(teams, ids, sizeof(int32_t) * teamCount);
}

void LeagueTeamStructure::SetChildren(int32_t count, const LeagueTeamStructure* nodes) {
  for (int i = 0; i < childCount; ++i) delete children[i];
  delete[] children;
  children = nullptr;
  childCount = count > 0 ? count : 0;
  if (childCount == 0) return;
  children = new LeagueTeamStructure*[childCount];
  for (int i = 0; i < childCount; ++i) children[i] = new LeagueTeamStructure(nodes[i]);
}

LeagueTeamStructure& LeagueTeamStructure::CopyFrom(const LeagueTeamStructure& source) {
  // Without this test FreeContents would wipe the source before it was copied. The copy
  // constructor also comes through here, relying on the null and zero member defaults so that the
  // first free finds nothing.
  if (&source == this) return *this;
  FreeContents();
  SetName(source.name);
  SetTeams(source.teamCount, source.teams);
  childCount = source.childCount;
  if (childCount > 0) {
    children = new LeagueTeamStructure*[childCount];
    for (int i = 0; i < childCount; ++i) children[i] = new LeagueTeamStructure(*source.children[i]);
  }
  return *this;
}

LeagueTeamStructure* LeagueTeamStructure::Clone() const { return new (std::nothrow) LeagueTeamStructure(*this); }

// Leaves an empty node, so it may run again, as it does when the destructor follows Clear.
void LeagueTeamStructure::FreeContents() {
  delete[] name;
  name = nullptr;
  delete[] teams;
  teams = nullptr;
  teamCount = 0;
  for (int i = 0; i < childCount; ++i) delete children[i];
  delete[] children;
  children = nullptr;
  childCount = 0;
}

int LeagueTeamStructure::CountTeams() const {
  int count = teamCount;
  for (int i = 0; i < childCount; ++i) count += children[i]->CountTeams();
  return count;
}

int LeagueTeamStructure::CountNodes() const {
  int count = 1;
  for (int i = 0; i < childCount; ++i) count += children[i]->CountNodes();
  return count;
}

// Skips whole subtrees by their team counts. With 2 own teams and children of 3 and 4 teams, index
// 6 becomes 4, then 1, and lands on teams[1] of the second child if that child holds its teams
// itself.
int32_t* LeagueTeamStructure::TeamSlot(int index) {
  if (index < 0) return nullptr;
  if (index < teamCount) return &teams[index];
  index -= teamCount;
  for (int i = 0; i < childCount; ++i) {
    const int inChild = children[i]->CountTeams();
    if (index < inChild) return children[i]->TeamSlot(index);
    index -= inChild;
  }
  return nullptr;
}

int32_t LeagueTeamStructure::GetTeamByIndex(int index) const {
  const int32_t* slot = const_cast<LeagueTeamStructure*>(this)->TeamSlot(index);
  return slot ? *slot : 0;
}

void LeagueTeamStructure::SetTeamByIndex(int index, int32_t team) {
  if (int32_t* slot = TeamSlot(index)) *slot = team;
}

LeagueTeamStructure* LeagueTeamStructure::FindNode(int n) {
  int counter = 0;
  return FindNode(n, &counter);
}

// The counter is shared by the whole walk and holds the number of the node being visited. If the
// first of two children has one child of its own, the root is 0, the first child 1, its child 2
// and the second child 3.
LeagueTeamStructure* LeagueTeamStructure::FindNode(int n, int* counter) {
  if (*counter == n) return this;
  for (int i = 0; i < childCount; ++i) {
    ++*counter;
    if (LeagueTeamStructure* found = children[i]->FindNode(n, counter)) return found;
  }
  return nullptr;
}

// The count runs on across the recursion, so room bounds the entire subtree and not one node.
void LeagueTeamStructure::CollectTeams(int32_t* ids, int* count, int room) const {
  for (int i = 0; i < teamCount && *count < room; ++i) ids[(*count)++] = teams[i];
  for (int i = 0; i < childCount; ++i) children[i]->CollectTeams(ids, count, room);
}

int32_t LeagueTeamStructure::GetSortedTeam(int index) const {
  int32_t ids[MAX_SORTED_TEAMS];
  int count = 0;
  if (CountTeams() > MAX_SORTED_TEAMS)
    PRINT_print(PRINT_DATABASE, "LeagueTeamStructure::GetSortedTeam - more than %d teams, the rest are left out\n", MAX_SORTED_TEAMS);
  CollectTeams(ids, &count, MAX_SORTED_TEAMS);
  // Only the local copy is sorted, so the tree keeps its order. Equal ids stay: 7, 3, 3 becomes 3,
  // 3, 7.
  for (int i = 0; i < count; ++i)
    for (int j = i + 1; j < count; ++j)
      if (ids[j] < ids[i]) std::swap(ids[i], ids[j]);
  return index >= 0 && index < count ? ids[index] : 0;
}
