// Role chains over the node table: descents, runs, pruning by world flags
// and exclusions, the fixed ring, and the sorted player lists.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "../motion_fixture.h"
#include "cmn/ai/locomotion/locomotion.h"
#include "cmn/ai/match_teams.h"
#include "cmn/ai/movement/movement.h"
#include "cmn/ai/offence/offensive_coach.h"
#include "cmn/ai/prediction/puck_predictor.h"
#include "cmn/ai/roles/roles.h"
#include "cmn/ai/world/attack_frame.h"
#include "platform/math/math_constants.h"

namespace {

int enterCalls = 0;
// The handler answers the new count, so a test can tell from the answer that it ran and from
// enterCalls that it did not run twice.
int32_t countingEnter(RoleList*) { return ++enterCalls; }
constexpr int kExtraNode = ROLE_NODE_ROWS;  // one row beyond the static table

// Gives each test a fresh node table, element ring and list pool over the match world. ROLE_Init
// must come first, then the static rows, then the extra node, for which Init is given one row more
// than the static table. The puck, the attacking team, the on-ice records and the whistle are
// cleared because the world flags and exclusions read them, and a leftover value would prune or
// add nodes.
class Roles : public MotionWorld {
 protected:
  void SetUp() override {
    MotionWorld::SetUp();
    ASSERT_TRUE(ROLE_Init(ROLE_NODE_ROWS + 1, ROLE_ELEMENTS, ROLE_LIST_COUNT, ROLE_WorldFlags, ROLE_IsExcluded));
    ROLE_RegisterAll();
    ASSERT_TRUE(ROLE_RegisterNode({kExtraNode, 0, nullptr, countingEnter, 0, 0}));
    enterCalls = 0;
    for (int team = 0; team < 2; ++team) MATCH_GetOnIce(team).Clear();
    SKATER_ClearAttackingTeam();
    SKATER_ReleasePuck();
    g_AD.whistle = 0;
  }
  void TearDown() override {
    ROLE_FreeAll();
    SKATER_ClearAttackingTeam();
    SKATER_ReleasePuck();
    MotionWorld::TearDown();
  }

  // Handle 3 of team 0 on the ice in slot 3 with a fresh chain.
  RoleList* OnIcePlayer(int handle = 3) {
    Skater* s = SKATER_Get(handle);
    s->presence = 2;
    // Slot 3 with no order makes him a plain skater: he is neither chaser nor attacker until a
    // test says so, and a run stops at node 2.
    s->role->role = 3;
    s->role->order = ORDER_NONE;
    RoleList* list = ROLE_NewList(s->role, ROLE_NODE_ROOT);
    EXPECT_NE(list, nullptr);
    return list;
  }

  // Copies the node ids from the root downward into a vector, so that a whole chain can be
  // compared at once. The buffer holds 32 ids, far more than the chains built here.
  static std::vector<int32_t> Chain(const RoleList* list) {
    int32_t ids[32];
    const int n = ROLE_ChainIds(list, ids, 32);
    return std::vector<int32_t>(ids, ids + n);
  }
  using Ids = std::vector<int32_t>;
};

TEST_F(Roles, StaticRowsCarryTheirFlagsAndAlwaysMarks) {
  struct Row {
    int id;
    uint32_t flags;
    int always;
  };
  const Row rows[] = {{0, 0, 1},       {1, 0, 0},        {2, 0, 1},        {3, 0x10000, 1},     {16, 0x2000, 0},
                      {17, 0x202, 1},  {18, 0x3, 1},     {20, 0x1000, 0},  {27, 0x28800, 0},    {47, 0, 0},
                      {48, 0x20000, 0}, {66, 0, 0},      {85, 0, 0},       {103, 0x20000, 0},   {104, 0xa, 0},
                      {105, 0, 0},     {108, 0, 0}};
  for (const Row& r : rows) {
    const RoleNodeDef* def = ROLE_GetRow(r.id);
    ASSERT_NE(def, nullptr) << r.id;
    EXPECT_EQ(def->id, r.id);
    EXPECT_EQ(def->flags, r.flags) << r.id;
    EXPECT_EQ(def->always, r.always) << r.id;
  }
  EXPECT_NE(ROLE_GetRow(14)->enter, nullptr);
  EXPECT_NE(ROLE_GetRow(15)->enter, nullptr);
  EXPECT_EQ(ROLE_GetRow(16)->enter, nullptr);
  // Row 5 came in with the static table, so a second registration under the same id must be
  // refused instead of replacing it.
  EXPECT_FALSE(ROLE_RegisterNode({5, 0, nullptr, nullptr, 0, 0})) << "an id already registered";
}

TEST_F(Roles, GoingOffTheIceSwitchesFromNode2To1InOneFrame) {
  RoleList* list = OnIcePlayer();
  ROLE_RunList(list);
  EXPECT_EQ(Chain(list), (Ids{0, 2})) << "neither chaser, attacker nor defender: no child";
  Skater* s = SKATER_Get(3);
  // Presence 0 with the bench order is what turns the root's choice from node 2 to node 1. One run
  // must swap them, leaving two elements in use, the root and node 1.
  s->presence = 0;
  s->role->order = ORDER_TO_BENCH;
  ROLE_RunList(list);
  EXPECT_EQ(Chain(list), (Ids{0, 1}));
  EXPECT_EQ(ROLE_ElementsInUse(), 2) << "node 2's element is back in the ring";
  // With the order gone and presence still 0 there is nothing left for node 1, so a run followed
  // by an update leaves the root alone.
  s->role->order = ORDER_NONE;
  ROLE_RunList(list);
  ROLE_UpdateAll();
  EXPECT_EQ(Chain(list), (Ids{0})) << "node 1 ends once the player is off";
}

TEST_F(Roles, ChaseNodeLeavesAtTheFirstUpdateAfterSomebodyTakesThePuck) {
  RoleList* list = OnIcePlayer();
  // Naming him the puck chaser is what makes node 2 go on to node 16 during the run.
  MATCH_GetOnIce(0).puckChaser = 3;
  ROLE_RunList(list);
  ASSERT_EQ(Chain(list), (Ids{0, 2, 16}));
  ROLE_UpdateAll();
  EXPECT_EQ(Chain(list), (Ids{0, 2, 16})) << "loose puck: kept";
  // Taking the puck changes only the situation. The chain is read before and after the update to
  // show that pruning happens in ROLE_UpdateAll and nowhere earlier, and that node 2 above the
  // pruned node stays.
  SKATER_SetCarrier(SKATER_Get(25));
  EXPECT_EQ(Chain(list), (Ids{0, 2, 16})) << "only the update prunes";
  ROLE_UpdateAll();
  EXPECT_EQ(Chain(list), (Ids{0, 2}));
}

TEST_F(Roles, AttackNodeLeavesWhenPlayStopsOrTheTeamLosesThePuck) {
  struct Case {
    const char* what;
    bool whistle;
    int attackingAfter;
  };
  // Each case changes one thing only: in the first his team keeps attacking while the whistle
  // goes, in the second play goes on while team 1 attacks.
  const Case cases[] = {{"play stops", true, 0}, {"the other team attacks", false, 1}};
  for (const Case& c : cases) {
    ASSERT_TRUE(ROLE_Init(ROLE_NODE_ROWS, ROLE_ELEMENTS, ROLE_LIST_COUNT, ROLE_WorldFlags, ROLE_IsExcluded));
    ROLE_RegisterAll();
    g_AD.whistle = 0;
    RoleList* list = OnIcePlayer();
    SKATER_SetAttackingTeam(0);
    ROLE_RunList(list);
    // This update runs before anything changes, to show that node 18 survives pruning as long as
    // his team attacks and play is live.
    ROLE_UpdateAll();
    ASSERT_EQ(Chain(list), (Ids{0, 2, 18})) << c.what;
    g_AD.whistle = c.whistle ? 1 : 0;
    SKATER_SetAttackingTeam(c.attackingAfter);
    ROLE_UpdateAll();
    EXPECT_EQ(Chain(list), (Ids{0, 2})) << c.what;
  }
}

TEST_F(Roles, CarrierOnlyNodeStaysOnlyWhileItsPlayerCarries) {
  RoleList* list = OnIcePlayer();
  // The node is put directly below the root, without the usual descent, so that only its own
  // exclusion flag can remove it.
  ASSERT_NE(ROLE_FindNode(list, 20), nullptr);
  struct Step {
    int carrier;
    bool kept;
  };
  // A loose puck keeps the node as well, because flag 0x1000 excludes only when another player
  // carries. The steps run on one chain, so the excluding step comes last.
  const Step steps[] = {{-1, true}, {3, true}, {4, false}};
  for (const Step& step : steps) {
    if (step.carrier < 0) SKATER_ReleasePuck();
    else SKATER_SetCarrier(SKATER_Get(step.carrier));
    ROLE_UpdateAll();
    EXPECT_EQ(ROLE_IsInChain(list, 20), step.kept) << "carrier " << step.carrier;
  }
}

TEST_F(Roles, DescentToTheNextNodeChangesNothingAndOneHigherAnswersThatElement) {
  RoleList* list = OnIcePlayer();
  int32_t result = 0;
  // The third argument receives what the enter handler returned. A second search for the same node
  // below finds the element already there, so the handler is not called again and the count stays
  // at 1.
  RoleElement* extra = ROLE_FindNode(list, kExtraNode, &result);
  ASSERT_NE(extra, nullptr);
  EXPECT_EQ(enterCalls, 1);
  EXPECT_EQ(result, 1) << "the enter handler's answer";
  EXPECT_EQ(list->current, list->first) << "the current element is restored after the enter handler";
  EXPECT_EQ(ROLE_FindNode(list, kExtraNode), extra);
  EXPECT_EQ(enterCalls, 1) << "no second enter";
  EXPECT_EQ(Chain(list), (Ids{0, kExtraNode}));

  // With the current element at the bottom, asking for the root must answer the existing root
  // element and leave everything below it in place, with no element taken or freed.
  list->current = list->last;
  const int inUse = ROLE_ElementsInUse();
  RoleElement* root = ROLE_FindNode(list, ROLE_NODE_ROOT);
  EXPECT_EQ(root, ROLE_GetElement(list->first));
  EXPECT_EQ(ROLE_ElementsInUse(), inUse);
  EXPECT_EQ(Chain(list), (Ids{0, kExtraNode}));
}

TEST_F(Roles, DescentToAnotherChildReleasesTheOldSubtree) {
  RoleList* list = OnIcePlayer();
  ROLE_FindNode(list, ROLE_NODE_ON_ICE);
  // ROLE_FindNode searches from the current element and puts it back afterwards, so a test that
  // builds a chain by hand must move current down itself before it adds the next level.
  list->current = list->last;
  ROLE_FindNode(list, ROLE_NODE_CHASE_PUCK);
  ASSERT_EQ(Chain(list), (Ids{0, 2, 16}));
  // Back at the root, asking for a different child drops node 2 and with it node 16. Of the three
  // elements two remain in use, the root and node 1.
  list->current = list->first;
  ROLE_FindNode(list, ROLE_NODE_OFF_ICE);
  EXPECT_EQ(Chain(list), (Ids{0, 1}));
  EXPECT_EQ(ROLE_ElementsInUse(), 2);
}

TEST_F(Roles, MarkedNodeLeavesWithEverythingBelowItAtTheNextUpdate) {
  RoleList* list = OnIcePlayer();
  ROLE_FindNode(list, ROLE_NODE_ON_ICE);
  list->current = list->last;
  ROLE_FindNode(list, kExtraNode);
  // Marking changes nothing at once; the chain is still whole on the next line. The update then
  // releases node 2 and the extra node below it, leaving only the root's element in use.
  ROLE_MarkNode(list);  // current is node 2
  EXPECT_EQ(Chain(list), (Ids{0, 2, kExtraNode}));
  ROLE_UpdateAll();
  EXPECT_EQ(Chain(list), (Ids{0}));
  EXPECT_EQ(ROLE_ElementsInUse(), 1);
}

TEST_F(Roles, FullRingRefusesTheDescentInsteadOfSearchingForEver) {
  // Three elements are just enough for the root, node 2 and node 16. The fourth request must come
  // back null and leave the chain as it was, which callers of ROLE_FindNode have to expect.
  ASSERT_TRUE(ROLE_Init(ROLE_NODE_ROWS, 3, ROLE_LIST_COUNT, ROLE_WorldFlags, ROLE_IsExcluded));
  ROLE_RegisterAll();
  RoleList* list = OnIcePlayer();
  list->current = list->last;
  ASSERT_NE(ROLE_FindNode(list, ROLE_NODE_ON_ICE), nullptr);
  list->current = list->last;
  ASSERT_NE(ROLE_FindNode(list, ROLE_NODE_CHASE_PUCK), nullptr);
  list->current = list->last;
  EXPECT_EQ(ROLE_FindNode(list, ROLE_NODE_NOTHING), nullptr);
  EXPECT_EQ(Chain(list), (Ids{0, 2, 16}));
  EXPECT_EQ(ROLE_FindNode(list, 500), nullptr) << "an id with no row";
}

TEST_F(Roles, ListPoolAndBadCountsAreRefused) {
  // A node count of 0 is refused. With a pool of one list the first player gets a chain and the
  // second gets null.
  EXPECT_FALSE(ROLE_Init(0, 360, 41, ROLE_WorldFlags, ROLE_IsExcluded));
  ASSERT_TRUE(ROLE_Init(ROLE_NODE_ROWS, ROLE_ELEMENTS, 1, ROLE_WorldFlags, ROLE_IsExcluded));
  ROLE_RegisterAll();
  EXPECT_NE(ROLE_NewList(SKATER_GetRole(1), ROLE_NODE_ROOT), nullptr);
  EXPECT_EQ(ROLE_NewList(SKATER_GetRole(2), ROLE_NODE_ROOT), nullptr);
}

TEST_F(Roles, RunReachesNodesAddedDuringTheWalkAndCountsRuns) {
  RoleList* list = OnIcePlayer();
  MATCH_GetOnIce(0).puckChaser = 3;
  ROLE_RunList(list);
  ROLE_RunList(list);
  // Elements are linked by index, so each step down goes through ROLE_GetElement. Node 16 did not
  // exist when the first run began; a count of 2 after two runs shows that the first walk reached
  // it after adding it.
  const RoleElement* root = ROLE_GetElement(list->first);
  const RoleElement* onIce = ROLE_GetElement(root->next);
  const RoleElement* chase = ROLE_GetElement(onIce->next);
  EXPECT_EQ(root->runCount, 2);
  EXPECT_EQ(onIce->runCount, 2) << "always-run";
  EXPECT_EQ(chase->runCount, 2) << "added in the first walk and run in it";
}

TEST_F(Roles, WorldFlagsFollowPlayAndThePuck) {
  // Masking both bits checks two things at once: the expected one is set and its opposite is
  // clear.
  EXPECT_EQ(ROLE_WorldFlags() & (ROLE_WORLD_STOPPED | ROLE_WORLD_LIVE), ROLE_WORLD_LIVE);
  g_AD.whistle = 1;
  EXPECT_EQ(ROLE_WorldFlags() & (ROLE_WORLD_STOPPED | ROLE_WORLD_LIVE), ROLE_WORLD_STOPPED);
  g_AD.whistle = 0;
  SKATER_SetCarrier(SKATER_Get(5));
  EXPECT_TRUE(ROLE_WorldFlags() & ROLE_WORLD_POSSESSION);
  SKATER_ReleasePuck();
  Place(AI_PUCK, 0, 1400);
  EXPECT_TRUE(ROLE_WorldFlags() & ROLE_WORLD_PUCK_IN_END_ZONE);
  Place(AI_PUCK, 0, 1316);
  EXPECT_FALSE(ROLE_WorldFlags() & ROLE_WORLD_PUCK_IN_END_ZONE) << "on the line is not past it";
}

TEST_F(Roles, TasksReplaceTheChainUntilTheyEnd) {
  RoleRecord* record = SKATER_GetRole(3);
  // A false answer means that no task took the player over and his chain should run in its place.
  EXPECT_FALSE(ROLE_RunTask(record, SKATER_Get(3), &Object(3)));
  record->taskIndex = ROLE_TASK_HOLD;
  EXPECT_TRUE(record->taskFresh);
  EXPECT_TRUE(ROLE_RunTask(record, SKATER_Get(3), &Object(3)));
  EXPECT_FALSE(record->taskFresh) << "cleared after every run";
  record->taskIndex = ROLE_TASK_LEAVE_ICE;
  g_AD.whistle = 1;
  EXPECT_FALSE(ROLE_RunTask(record, SKATER_Get(3), &Object(3))) << "play stopped: the chain runs";
}

// Sorted lists against a brute-force ordering of random placements: list 0
// by the along-coordinate, 1 by the puck distance, 2 by the reference net's,
// equal keys in slot order.
TEST_F(Roles, SortedListsMatchAStableSortOfRandomPlacements) {
  Coach& coach = MATCH_GetCoach(0);
  coach.Reset(0);
  TeamOnIce& onIce = coach.OnIce();
  // One handle per slot, with -1 for the empty last slot, which the loops skip. This order also
  // settles ties, so the expected lists are built by walking it from the front.
  const int handles[ONICE_SLOTS] = {18, 12, 13, 0, 1, 2, -1};
  for (int slot = 0; slot < ONICE_SLOTS; ++slot)
    if (handles[slot] >= 0) onIce.PutInSlot(SKATER_Get(handles[slot]), slot);
  uint32_t seed = 12345;
  // A small generator with a fixed seed, so a failing round comes back the same on the next run.
  // The multiplication wraps, which is defined for unsigned values, and the upper 16 bits supply
  // the result.
  auto next = [&seed](int n) {
    seed = seed * 1103515245u + 12345u;
    return static_cast<int>((seed >> 16) % static_cast<uint32_t>(n));
  };
  for (int round = 0; round < 200; ++round) {
    Place(AI_PUCK, static_cast<float>(next(5) * 100), static_cast<float>(next(5) * 100));
    for (int handle : handles) {
      if (handle < 0) continue;
      // Few distinct spots, so that ties are common.
      Place(handle, static_cast<float>(next(3) * 100), static_cast<float>(next(3) * 100));
      // Six players share four possible values, so list 0 has at least one tie in every round.
      SKATER_GetRole(handle)->ownZ = static_cast<float>(next(4) * 50);
    }
    ROLE_SortTeamLists(&coach);
    // List 2 measures from a net, and which one depends on the team's end: object 45 on the
    // flagged end, else 44. The sort also stores that handle in words[0], checked at the end of
    // the round.
    const int net = coach.IsOnFlaggedEnd() ? 45 : 44;
    for (int list = 0; list < ONICE_SORTED_LISTS; ++list) {
      std::vector<std::pair<double, int>> expected;
      for (int slot = 0; slot < ONICE_SLOTS; ++slot) {
        const int h = handles[slot];
        if (h < 0) continue;
        double key;
        if (list == 0) {
          key = SKATER_GetRole(h)->ownZ;
        } else {
          const CFVector3 a = Object(h).Position();
          const CFVector3 b = Object(list == 1 ? AI_PUCK : net).Position();
          // Distance is taken over x and z alone; height plays no part in the order.
          key = std::sqrt(double(a.x - b.x) * (a.x - b.x) + double(a.z - b.z) * (a.z - b.z));
        }
        expected.push_back({key, h});
      }
      // The stable sort keeps equal keys in the order they were pushed, which is slot order. An
      // ordinary sort could swap tied players and fail against a correct list.
      std::stable_sort(expected.begin(), expected.end(),
                       [](const auto& x, const auto& y) { return x.first < y.first; });
      std::vector<int> got;
      // The list is walked from head through next until a negative handle. The checks below then
      // compare previous, position and tail with that walk, so a list that is right forward but
      // broken backward still fails.
      for (int h = onIce.lists[list].head; h >= 0; h = SKATER_Get(h)->sortLinks[list].next) got.push_back(h);
      ASSERT_EQ(got.size(), expected.size());
      for (size_t i = 0; i < got.size(); ++i) {
        ASSERT_EQ(got[i], expected[i].second) << "round " << round << " list " << list << " place " << i;
        EXPECT_EQ(SKATER_Get(got[i])->sortLinks[list].position, static_cast<int>(i));
        EXPECT_EQ(SKATER_Get(got[i])->sortLinks[list].previous, i ? got[i - 1] : -1);
      }
      EXPECT_EQ(onIce.lists[list].tail, got.back());
    }
    EXPECT_EQ(onIce.lists[2].words[0], net);
  }
}

}  // namespace

namespace {

// A slow chaser with the loose puck ahead skates to the nearest predicted
// point; he waits where he is only for a pass that comes within his pickup
// reach at a pass's pace. A slow puck beside him he skates onto: standing, he
// would watch it stop out of his stick's contact point.
TEST_F(Roles, SlowChaserMeetsThePuckOrWaitsForAPass) {
  struct Case {
    const char* what;
    float puckX, puckZ, speedZ;
    float targetX, targetZ;
  };
  const Case cases[] = {{"puck 500 ahead at rest", 0.0f, 500.0f, 0.0f, 0.0f, 500.0f},
                        {"puck 100 ahead at rest", 0.0f, 100.0f, 0.0f, 0.0f, 100.0f},
                        {"puck 100 ahead drifting away at 6", 0.0f, 100.0f, 6.0f, 0.0f, 100.0f},
                        {"a pass coming at him", 0.0f, 1000.0f, -100.0f, 0.0f, 0.0f},
                        {"a pass coming 60 beside him", 60.0f, 1000.0f, -100.0f, 0.0f, 0.0f},
                        {"a pass coming 160 beside him", 160.0f, 1000.0f, -100.0f, 160.0f, 0.0f}};
  for (const Case& c : cases) {
    ASSERT_TRUE(ROLE_Init(ROLE_NODE_ROWS, ROLE_ELEMENTS, ROLE_LIST_COUNT, ROLE_WorldFlags, ROLE_IsExcluded));
    ROLE_RegisterAll();
    RoleList* list = OnIcePlayer();
    MATCH_GetOnIce(0).puckChaser = 3;
    Place(3, 0.0f, 0.0f, 0.0f);
    Place(AI_PUCK, c.puckX, c.puckZ);
    // No AI frame runs here, so the predictor is given the puck's position and velocity by hand;
    // the chase node takes its target from that path.
    PUCKPRED_Get()->Update(CFVector3{c.puckX, 0.0f, c.puckZ}, CFVector3{0, 0, c.speedZ}, 61.0f);
    ROLE_RunList(list);
    ASSERT_TRUE(ROLE_IsInChain(list, ROLE_NODE_CHASE_PUCK)) << c.what;
    // The predicted path is sampled every other step: within a step's travel.
    const float tolerance = 1.0f + (std::fabs(c.speedZ) > 10.0f ? std::fabs(c.speedZ) : 0.0f);
    EXPECT_NEAR(Tact(3).fields.target.x, c.targetX, 1.0f) << c.what;
    EXPECT_NEAR(Tact(3).fields.target.z, c.targetZ, tolerance) << c.what;
  }
}

}  // namespace

namespace {

TEST_F(Roles, RebindingAfterARestoreRestartsEveryChainFromItsRoot) {
  RoleList* list = OnIcePlayer();
  MATCH_GetOnIce(0).puckChaser = 3;
  ROLE_RunList(list);
  ASSERT_EQ(Chain(list), (Ids{0, 2, 16}));
  // The binding cuts the same list back to its root, so the pointer taken before it still serves.
  // Current must return to the first element too, or the next descent would start from a released
  // one.
  SKATER_BindAll();
  EXPECT_EQ(Chain(list), (Ids{0}));
  EXPECT_EQ(list->current, list->first);
}

}  // namespace

namespace {

// Leaving the ice: a skater skates to the bench door and, there, ends the
// task and hands himself to the choreography; a goalie's first run gives
// slot 0 up for slot 6; the carrier keeps playing.
TEST_F(Roles, LeavingTheIceEndsAtTheBenchDoor) {
  Coach& coach = MATCH_GetCoach(0);
  coach.Reset(0);
  RoleRecord* record = SKATER_GetRole(3);
  record->taskIndex = ROLE_TASK_LEAVE_ICE;
  float doorX = 0, doorZ = 0;
  // The door point is asked from the game code, so the distances below hold wherever the bench
  // lies: 1000 away he is still skating, 383 away he has arrived.
  AI_BenchDoorApproach(&Object(3), &doorX, &doorZ);
  Place(3, doorX - 1000.0f, doorZ);
  EXPECT_TRUE(ROLE_RunTask(record, SKATER_Get(3), &Object(3)));
  EXPECT_EQ(record->taskIndex, ROLE_TASK_LEAVE_ICE) << "still on his way";
  // While he carries the puck the task steps aside but is not dropped: after the release it goes
  // on without being set again.
  SKATER_SetCarrier(SKATER_Get(3));
  EXPECT_FALSE(ROLE_RunTask(record, SKATER_Get(3), &Object(3))) << "the carrier plays on";
  SKATER_ReleasePuck();
  Place(3, doorX - 383.0f, doorZ);
  EXPECT_TRUE(ROLE_RunTask(record, SKATER_Get(3), &Object(3)));
  EXPECT_EQ(record->taskIndex, ROLE_TASK_NONE);
  EXPECT_TRUE(record->taskFresh);
  EXPECT_EQ(Skating(3).canSkate.choreography, 1);
  EXPECT_EQ(Skating(3).canSkate.choreographyPhase, 2);
  EXPECT_EQ(Skating(3).canSkate.holdFlags, 3);

  TeamOnIce& onIce = coach.OnIce();
  // The goalie needs to hold slot 0 before his task runs, since the first run moves him from there
  // to slot 6 and leaves slot 0 at -1.
  coach.AssignSlot(SKATER_Get(18), 0);
  RoleRecord* goalie = SKATER_GetRole(18);
  goalie->taskIndex = ROLE_TASK_LEAVE_ICE;
  EXPECT_TRUE(ROLE_RunTask(goalie, SKATER_Get(18), &Object(18)));
  EXPECT_EQ(onIce.slots[0], -1);
  EXPECT_EQ(onIce.slots[6], 18);
  EXPECT_FALSE(goalie->taskFresh);
}

}  // namespace

namespace {

// Each exclusion flag against the situation that excludes and one that does not.
TEST_F(Roles, ExclusionFlagsRows) {
  RoleList* list = OnIcePlayer(3);  // team 0
  RoleRecord* p = SKATER_GetRole(3);
  struct Case {
    const char* what;
    uint32_t flag;
    void (*arrange)(RoleRecord*);
    bool excluded;
  };
  // The rows run in order on one world, and nothing is restored between them. Each arrange
  // function sets what its own flag depends on, for example the release before the loose puck row,
  // because the row before it left player 3 carrying.
  const Case cases[] = {
      {"0x1, own team attacks", 0x1, [](RoleRecord*) { SKATER_SetAttackingTeam(0); }, false},
      {"0x1, other team attacks", 0x1, [](RoleRecord*) { SKATER_SetAttackingTeam(1); }, true},
      {"0x200, team defending", 0x200, [](RoleRecord*) { MATCH_GetOnIce(0).flags = ONICE_DEFENDING; }, false},
      {"0x200, team not defending", 0x200, [](RoleRecord*) { MATCH_GetOnIce(0).flags = ONICE_ATTACKING; }, true},
      {"0x400, coverage 5", 0x400, [](RoleRecord* r) { r->coveragePlace = 5; }, false},
      {"0x400, coverage 3", 0x400, [](RoleRecord* r) { r->coveragePlace = 3; }, true},
      {"0x800, coverage 6", 0x800, [](RoleRecord* r) { r->coveragePlace = 6; }, false},
      {"0x800, coverage 4", 0x800, [](RoleRecord* r) { r->coveragePlace = 4; }, true},
      {"0x800, no coverage", 0x800, [](RoleRecord* r) { r->coveragePlace = ROLE_NONE; }, true},
      {"0x4000, another carries", 0x4000, [](RoleRecord*) { SKATER_SetCarrier(SKATER_Get(4)); }, false},
      {"0x4000, he carries", 0x4000, [](RoleRecord*) { SKATER_SetCarrier(SKATER_Get(3)); }, true},
      {"0x1000, loose puck", 0x1000, [](RoleRecord*) { SKATER_ReleasePuck(); }, false},
      {"0x1000, another carries", 0x1000, [](RoleRecord*) { SKATER_SetCarrier(SKATER_Get(24)); }, true},
      {"0x20000, his node in the chain", 0x20000, [](RoleRecord* r) { r->roleNodeId = ROLE_NODE_ROOT; }, false},
      {"0x20000, his node not in the chain", 0x20000, [](RoleRecord* r) { r->roleNodeId = 50; }, true},
  };
  for (const Case& c : cases) {
    c.arrange(p);
    EXPECT_EQ(ROLE_IsExcluded(list, c.flag, 0), c.excluded) << c.what;
  }
}

// 0x10: the puck at or past the attacking team's own blue line; 0x8: below
// the far blue line; neither without an attacking team.
TEST_F(Roles, PuckZoneWorldFlagsFollowTheAttackingFrame) {
  struct Case {
    float along;
    bool past, below;
  };
  // The blue lines lie at -1316 and 1316 along the attack. The near limit is inclusive and the far
  // one exclusive: -1316 counts as past, 1316 no longer as below, and between them both flags are
  // set.
  const Case cases[] = {{-1317.0f, false, true}, {-1316.0f, true, true}, {1315.0f, true, true}, {1316.0f, true, false}};
  for (const Case& c : cases) {
    SKATER_SetAttackingTeam(0);
    // The cases are given along the direction of attack. Turning the sign for the other frame
    // keeps them true whichever end team 0 attacks.
    const float z = ATTACK_UsesFrameA(0) ? c.along : -c.along;
    ATTACK_UpdatePuckPoints(0.0f, z);
    const uint32_t flags = ROLE_WorldFlags();
    EXPECT_EQ((flags & ROLE_WORLD_PUCK_PAST_OWN_BLUE) != 0, c.past) << c.along;
    EXPECT_EQ((flags & ROLE_WORLD_PUCK_BELOW_BLUE) != 0, c.below) << c.along;
  }
  SKATER_ClearAttackingTeam();
  EXPECT_EQ(ROLE_WorldFlags() & (ROLE_WORLD_PUCK_PAST_OWN_BLUE | ROLE_WORLD_PUCK_BELOW_BLUE), 0u);
}

}  // namespace

namespace {

// In the settled zone play the carrier, his team's key player, goes down
// the strategy nodes to his route node: he skates for the route point (0,
// 3120) of the end he attacks, and a computer carrier weighs passing to his
// team-mate while a user's is left to decide.
TEST_F(Roles, TheAttackNodeSendsTheCarrierAlongHisRouteAndDecides) {
  // A controller of -1 is a computer player and 0 a user. The chain and the target must be the
  // same for both; only the scoring of the team-mate differs.
  for (const int controller : {-1, 0}) {
    ASSERT_TRUE(ROLE_Init(ROLE_NODE_ROWS, ROLE_ELEMENTS, ROLE_LIST_COUNT, ROLE_WorldFlags, ROLE_IsExcluded));
    ROLE_RegisterAll();
    RoleList* list = OnIcePlayer(3);
    Skating(3).canSkate.controller = static_cast<int8_t>(controller);
    // The sign of the attacked net's z mirrors the whole scene, so the positions and the expected
    // target follow the end in use.
    const float end = AI_GetAttackedNet(&Object(3))->Position().z < 0.0f ? -1.0f : 1.0f;
    Place(3, 0.0f, end * 2000.0f, end < 0.0f ? kPi : 0.0f);
    SKATER_GetRole(3)->ownZ = 2000.0f;
    Skater* mate = SKATER_Get(4);
    mate->presence = 2;
    Object(4).fields.active = 1;
    Place(4, 300.0f * end, end * 3000.0f);
    SKATER_GetRole(4)->ownZ = 3000.0f;
    // A marker value that scoring would overwrite: if it is still there after the run, the
    // team-mate was not weighed as a receiver.
    SKATER_GetRole(4)->optionScore = 12345.0f;
    // The sort does not run in this test, so list 1 is linked by hand with the team-mate as its
    // only member.
    MATCH_GetOnIce(0).lists[1].head = 4;
    mate->sortLinks[1].next = -1;
    SKATER_SetAttackingTeam(0);
    SKATER_SetCarrier(SKATER_Get(3));
    // In the settled zone play, strategy code 1, on route node 64.
    MATCH_GetCoach(0).attackZone = 1;
    MATCH_GetCoach(0).zoneEntryFrames = 0;
    OFFCOACH_SetStrategyCode(1);
    OFFCOACH_SetKeyPlayer(SKATER_Get(3));
    SKATER_GetRole(3)->roleNodeId = 64;
    // The target is cleared so that the z of 3120 checked below has to come from this run.
    Tact(3).fields.target = CFVector3{0.0f, 0.0f, 0.0f};
    ROLE_RunList(list);
    EXPECT_EQ(Chain(list), (Ids{0, 2, 18, 104, 47, 64})) << controller;
    EXPECT_NEAR(Tact(3).fields.target.x, 0.0f, 1.0f);
    EXPECT_NEAR(Tact(3).fields.target.z, end * 3120.0f, 1.0f);
    if (controller < 0) {
      EXPECT_NE(SKATER_GetRole(4)->optionScore, 12345.0f) << "the team-mate was scored as a receiver";
    } else {
      EXPECT_EQ(SKATER_GetRole(4)->optionScore, 12345.0f);
    }
    // The offence coach, the coach record and the puck keep their state beyond this pass, so they
    // are put back for the second controller and for later tests.
    OFFCOACH_Reset();
    SKATER_GetRole(3)->roleNodeId = 0;
    SKATER_ReleasePuck();
    MATCH_GetOnIce(0).lists[1].head = -1;
    MATCH_GetCoach(0).attackZone = 0;
    Skating(3).canSkate.controller = -1;
  }
}

}  // namespace
