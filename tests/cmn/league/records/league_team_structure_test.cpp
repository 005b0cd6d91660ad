/*
 * Checks a tree whose nodes each hold a name, a list of teams and child nodes. Teams and nodes are
 * numbered across the whole tree, a node before its children, and reads, writes and lookups share
 * this numbering.
 */
#include "cmn/league/records/league_team_structure.h"

#include <gtest/gtest.h>

namespace {

// A root with teams [4, 9] and two children with teams [1, 2] and [7].
void buildTree(LeagueTeamStructure* root) {
  const int32_t rootTeams[] = {4, 9}, first[] = {1, 2}, second[] = {7};
  // These children are destroyed when the function returns, so the root must hold copies of its
  // own. They are completed before SetChildren for the same reason.
  LeagueTeamStructure children[2];
  children[0].SetName("EAST");
  children[0].SetTeams(2, first);
  children[1].SetName("WEST");
  children[1].SetTeams(1, second);
  root->SetName("LEAGUE");
  root->SetTeams(2, rootTeams);
  root->SetChildren(2, children);
}

}  // namespace

TEST(LeagueTeamStructure, WalksTeamsAndNodesInPreOrder) {
  LeagueTeamStructure root;
  buildTree(&root);
  const int32_t flat[] = {4, 9, 1, 2, 7};
  for (int i = 0; i < 5; ++i) EXPECT_EQ(root.GetTeamByIndex(i), flat[i]) << i;
  // An index outside the tree gives 0, which cannot be told from a team numbered 0.
  EXPECT_EQ(root.GetTeamByIndex(5), 0);
  EXPECT_EQ(root.GetTeamByIndex(-1), 0);
  EXPECT_EQ(root.GetSortedTeam(0), 1);
  EXPECT_EQ(root.GetSortedTeam(4), 9);
  EXPECT_EQ(root.CountTeams(), 5);
  EXPECT_EQ(root.CountNodes(), 3);
  EXPECT_STREQ(root.FindNode(2)->Name(), "WEST");
  EXPECT_EQ(root.FindNode(3), nullptr);
}

TEST(LeagueTeamStructure, SettingATeamChangesOnlyItsPlace) {
  LeagueTeamStructure root;
  buildTree(&root);
  // The root's own teams take indexes 0 and 1, so index 2 is the first team of the first child.
  root.SetTeamByIndex(2, 8);
  root.SetTeamByIndex(5, 99);  // past the teams: nothing
  const int32_t flat[] = {4, 9, 8, 2, 7};
  for (int i = 0; i < 5; ++i) EXPECT_EQ(root.GetTeamByIndex(i), flat[i]) << i;
  EXPECT_EQ(root.Child(0)->GetTeamByIndex(0), 8);
}

TEST(LeagueTeamStructure, ADeepCopyIsIndependentOfItsSource) {
  LeagueTeamStructure root;
  buildTree(&root);
  LeagueTeamStructure* copy = root.Clone();
  ASSERT_NE(copy, nullptr);
  copy->SetTeamByIndex(3, 50);
  copy->Child(1)->SetName("NORTH");
  // The three nodes of the root are copied below the second child, making 3 + 3 = 6.
  copy->Child(1)->SetChildren(1, &root);  // grows the copy only
  EXPECT_EQ(root.GetTeamByIndex(3), 2);
  EXPECT_STREQ(root.Child(1)->Name(), "WEST");
  EXPECT_EQ(root.CountNodes(), 3);
  EXPECT_EQ(copy->CountNodes(), 6);
  delete copy;
  EXPECT_EQ(root.CountTeams(), 5);  // the source outlives its copy intact
  root.Clear();
  EXPECT_EQ(root.CountTeams(), 0);
  // Clear removes teams and children, but the node itself still counts.
  EXPECT_EQ(root.CountNodes(), 1);
}
