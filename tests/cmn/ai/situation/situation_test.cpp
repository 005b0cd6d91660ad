// The situation reports: when each goes out and what it carries, on the
// decisions' match world with team 0 attacking (player 3 carries the puck
// unless a test says otherwise) and team 1's players as the opponents.
#include "cmn/ai/situation/situation.h"

#include <gtest/gtest.h>

#include <cstring>
#include <initializer_list>
#include <vector>

#include "cmn/ai/actors/actor.h"
#include "cmn/ai/offence/attack_world_fixture.h"
#include "cmn/ai/state/match_state.h"
#include "cmn/ai/world/attack_frame.h"
#include "platform/settings/settings.h"

namespace {

struct Report {
  int kind;
  std::vector<uint8_t> bytes;
};

std::vector<Report>& reports() {
  static std::vector<Report> seen;
  return seen;
}

size_t payloadSize(int kind) {
  if (kind == 3) return 3;
  if (kind >= 4 && kind <= 8) return 1;
  if (kind == 83) return sizeof(SituationClockRecord);
  return 16;
}

void recordReport(const GameEvent& event) {
  Report r{event.kind, {}};
  if (event.payload) {
    const auto* bytes = static_cast<const uint8_t*>(event.payload);
    r.bytes.assign(bytes, bytes + payloadSize(event.kind));
  }
  reports().push_back(r);
}

constexpr int kCarrier = 3;

class Situation : public AttackWorld {
 protected:
  void SetUp() override {
    AttackWorld::SetUp();
    reports().clear();
    for (int kind : {3, 4, 5, 6, 7, 8, 18, 79, 81, 82, 83}) EVENTS_Broadcaster()->AddListener(kind, recordReport, -1);
    SITUATION_ResetEnergyMemory();
    ACTOR_ClearDesiredSlots();
    for (int team : {0, 1}) {
      MATCH_GetCoach(team).currentLine = 0;
      List(team, {});
    }
    CLOCK_SetSeconds(600);
  }
  void TearDown() override {
    reports().clear();
    SITUATION_ResetEnergyMemory();
    ACTOR_ClearDesiredSlots();
    g_Settings.sound.colour = 0;
    AttackWorld::TearDown();
  }

  static std::vector<int> kinds() {
    std::vector<int> k;
    for (const Report& r : reports()) k.push_back(r.kind);
    return k;
  }
  static const Report* find(int kind) {
    for (const Report& r : reports())
      if (r.kind == kind) return &r;
    return nullptr;
  }
  // The kinds 4 to 8 sent, each with the player it names.
  static std::vector<std::pair<int, int>> playerReports() {
    std::vector<std::pair<int, int>> out;
    for (const Report& r : reports())
      if (r.kind >= 4 && r.kind <= 8) out.push_back({r.kind, r.bytes.at(0)});
    return out;
  }
  static void PuckAtWorld(float x, float z) { PUCKTRJ_Get()->InitPosition(x, 0, z); }
  // The carrier holds the puck at (x, along) of his attacking frame.
  static void Carrier(float x, float along) {
    OnIce(kCarrier, x, along);
    GivePuck(kCarrier);
  }
  // An opponent at (x, along) of the carrier's attacking frame, his position
  // record holding the same point as his opponent's-frame coordinates.
  // Frame A reads a world (x, z) as (-x, z), frame B as (x, -z).
  static void Opponent(int handle, float x, float along) {
    SKATER_Get(handle)->presence = 2;
    Object(handle).fields.active = 1;
    const bool frameA = ATTACK_UsesFrameA(0);
    Place(handle, frameA ? -x : x, frameA ? along : -along);
    Role(handle).opponentX = x;
    Role(handle).opponentZ = along;
  }
  // A facing of the attacking frame in world terms (headings 0 along +z, pi/2 along +x).
  static CAngle WorldFacing(float frameFacing) {
    return CAngle(ATTACK_UsesFrameA(0) ? -frameFacing : 3.14159265f - frameFacing);
  }
  // The team's five on-ice skaters (desired slots 1-5) at one energy.
  static void LineEnergy(int team, int32_t energy) {
    for (int slot = 1; slot <= 5; ++slot) {
      const int handle = team * SKATER_TEAM_PLAYERS + slot;
      ACTOR_SetDesiredSlot(team * ACTOR_TEAM_SLOTS + slot, handle, slot);
      SKATER_Get(handle)->energy = energy;
    }
  }
};

// Each row is one report after the energy and line given: the team's crossing.
TEST_F(Situation, EnergyCrossingsFollowTheLinesAverageBetweenReports) {
  struct Step {
    int32_t energy;
    uint8_t line;
    int32_t expected;
  };
  struct Row {
    const char* name;
    std::vector<Step> steps;
  } rows[] = {
      {"stays above 3072", {{4000, 0, 4096}, {3500, 0, 4096}, {3073, 0, 4096}}},
      {"drops from 3100 to 3000", {{3100, 0, 4096}, {3000, 0, 3072}, {3000, 0, 0}, {2990, 0, 0}}},
      {"exactly 3072", {{3072, 0, 0}, {3072, 0, 0}, {3000, 0, 0}}},
      {"line change hides a crossing", {{3100, 0, 4096}, {3000, 1, 0}, {2900, 1, 0}}},
      {"line change to a fresh line", {{3000, 0, 3072}, {4000, 2, 4096}}},
      {"down through 2048 and 819", {{2100, 0, 3072}, {2000, 0, 2048}, {900, 0, 0}, {800, 0, 819}, {10, 0, 0}}},
      {"one fall past every mark", {{3100, 0, 4096}, {800, 0, 3072}, {700, 0, 0}}},
      {"exactly 2048 and 819", {{2500, 0, 3072}, {2048, 0, 0}, {819, 0, 0}}},
      {"recovery crosses nothing", {{3000, 0, 3072}, {2000, 0, 2048}, {3000, 0, 0}, {3100, 0, 4096}}},
  };
  for (const Row& row : rows) {
    SITUATION_ResetEnergyMemory();
    LineEnergy(1, 4096);
    for (size_t i = 0; i < row.steps.size(); ++i) {
      const Step& s = row.steps[i];
      LineEnergy(0, s.energy);
      MATCH_GetCoach(0).currentLine = s.line;
      MATCH_GetCoach(1).currentLine = 0;
      int32_t out[2] = {-1, -1};
      SITUATION_EnergyCrossings(out);
      EXPECT_EQ(out[0], s.expected) << row.name << " report " << i;
      EXPECT_EQ(out[1], 4096) << row.name << " report " << i << ": the other team is fresh";
    }
  }
}

// The program starts with 4096 and line 0 remembered: a first report on line
// 0 below 3072 is a crossing, on another line none.
TEST_F(Situation, TheFirstReportComparesWithAFreshLineZero) {
  for (const auto& [line, expected] : {std::pair{0, 3072}, std::pair{3, 0}}) {
    SITUATION_ResetEnergyMemory();
    LineEnergy(0, 3000);
    LineEnergy(1, 3000);
    MATCH_GetCoach(0).currentLine = static_cast<uint8_t>(line);
    MATCH_GetCoach(1).currentLine = 0;
    int32_t out[2];
    SITUATION_EnergyCrossings(out);
    EXPECT_EQ(out[0], expected) << "line " << line;
    EXPECT_EQ(out[1], 3072);
  }
}

TEST_F(Situation, OnceASecondOfLivePlayTheReportsGoOutInTheirOrder) {
  Carrier(0.0f, 2000.0f);
  g_Settings.sound.colour = 7;
  SITUATION_Update();
  EXPECT_EQ(kinds(), (std::vector<int>{18, 82, 83, 81, 79, 3, 7}));
  const Report* carrier = find(18);
  int32_t values[4];
  std::memcpy(values, carrier->bytes.data(), sizeof values);
  EXPECT_EQ(values[0], kCarrier);
  EXPECT_EQ(values[1], 0);
  EXPECT_EQ(values[2], -1);
  EXPECT_TRUE(find(82)->bytes.empty());
  SituationClockRecord clock;
  ASSERT_EQ(find(83)->bytes.size(), sizeof clock);
  std::memcpy(&clock, find(83)->bytes.data(), sizeof clock);
  EXPECT_EQ(clock.shootout, 0);
  EXPECT_EQ(clock.zero, 0);
  EXPECT_EQ(clock.clockSeconds, 600);
  EXPECT_EQ(clock.colourCommentary, 7);
  for (uint8_t b : clock.unused) EXPECT_EQ(b, 0);
  std::memcpy(values, find(81)->bytes.data(), sizeof values);
  EXPECT_EQ(values[0], 0);
  EXPECT_EQ(values[1], 600);
  EXPECT_TRUE(find(79)->bytes.empty());
  const Report* puck = find(3);
  EXPECT_EQ(puck->bytes, (std::vector<uint8_t>{1, 0, kCarrier}));
}

TEST_F(Situation, NothingGoesOutBetweenSecondsOrWhilePlayIsStopped) {
  Carrier(0.0f, 2000.0f);
  g_AD.tickCountdown = 5;
  SITUATION_Update();
  EXPECT_TRUE(reports().empty());
  g_AD.tickCountdown = 0;
  AI_SetWhistle();
  SITUATION_Update();
  EXPECT_TRUE(reports().empty());
  AI_ClearWhistle();
  SITUATION_Update();
  EXPECT_FALSE(reports().empty());
}

// With the clock stopped the second's reports still go, the puck's not.
TEST_F(Situation, AStoppedClockKeepsThePuckAndPlayerReportsBack) {
  Carrier(0.0f, 2000.0f);
  CLOCK_SetStopped(true);
  SITUATION_Update();
  EXPECT_EQ(kinds(), (std::vector<int>{18, 82, 83, 81, 79}));
}

// Without carrier or pass target the puck is tracked: record 3 carries 255
// twice and whether the puck's |z| is below 3312.
TEST_F(Situation, WithoutCarrierThePuckReportTracksThePuck) {
  SKATER_ReleasePuck();
  AI_GetPuck()->SetOwner(-1);
  SHOT_Clear();
  for (const auto& [z, near] : {std::pair{0.0f, 1}, std::pair{3311.0f, 1}, std::pair{-3311.0f, 1},
                                std::pair{3312.0f, 0}, std::pair{-3400.0f, 0}}) {
    reports().clear();
    PuckAtWorld(100.0f, z);
    SITUATION_SendPuckReport();
    EXPECT_EQ(kinds(), (std::vector<int>{3})) << z;
    EXPECT_EQ(find(3)->bytes, (std::vector<uint8_t>{uint8_t(near), 255, 255})) << z;
  }
}

// Player 3 carries at the given along-coordinate; team 1's nearest player to
// the puck stands some distance away and its rearmost skater at an along
// (in the carrier's frame) behind its goalie.
TEST_F(Situation, CarrierSpaceFollowsPressureAndTheRearmostOpponent) {
  struct Row {
    const char* name;
    float carrierAlong;
    float pressureDistance;
    float rearAlong;
    std::vector<std::pair<int, int>> expected;
  } rows[] = {
      {"pressured from 500", 2000.0f, 500.0f, 4000.0f, {}},
      {"pressured from 575", 0.0f, 575.0f, 4000.0f, {}},
      {"open from 576 in the attacking zone", 2000.0f, 576.0f, 4000.0f, {{7, kCarrier}}},
      {"open just below 4512", 4511.0f, 800.0f, 4800.0f, {{7, kCarrier}}},
      {"from 4512 nothing", 4512.0f, 800.0f, 4800.0f, {}},
      {"open ice ahead of the rear man", 0.0f, 800.0f, 481.0f, {{5, kCarrier}}},
      {"rear man just 480 ahead", 0.0f, 800.0f, 480.0f, {}},
      {"rear man behind, below 1604", 1603.0f, 800.0f, 1000.0f, {}},
      {"at 1604 the rear man is not asked", 1604.0f, 800.0f, 1000.0f, {{7, kCarrier}}},
  };
  for (const Row& r : rows) {
    reports().clear();
    Carrier(0.0f, r.carrierAlong);
    const CFVector3 puck = AI_GetPuck()->Position();
    // 25 presses from straight across; 22 is the rearmost skater, behind goalie 38.
    Opponent(25, 0.0f, r.carrierAlong);
    Place(25, puck.x + r.pressureDistance, puck.z);
    Opponent(22, 0.0f, r.rearAlong);
    Opponent(38, 0.0f, 4176.0f);
    List(1, {25, 22});
    RearList(1, {38, 22, 25});
    SITUATION_CheckCarrierSpace();
    EXPECT_EQ(playerReports(), r.expected) << r.name;
  }
}

TEST_F(Situation, NoCarrierNoSpaceOrDefenderReports) {
  SKATER_ReleasePuck();
  AI_GetPuck()->SetOwner(-1);
  Opponent(25, 0.0f, 600.0f);
  Skating(25).canSkate.controller = 0;
  List(1, {25});
  SITUATION_CheckCarrierSpace();
  SITUATION_CheckUserDefender();
  EXPECT_TRUE(reports().empty());
}

// Team 1's nearest player Y and its first user-controlled player S.
TEST_F(Situation, AUserDefenderIsReportedByWhereHeStandsAndLooks) {
  constexpr float kFacePuck = 3.14159265f;  // facing back toward the puck from ahead of it
  struct Row {
    const char* name;
    float userX, userAlong, userFacing;  // S in the attacking frame; facing in that frame
    bool userIsNearest;
    float nearestAlong;  // Y (computer) straight ahead of the puck, when not S
    std::vector<std::pair<int, int>> expected;
  } rows[] = {
      {"ahead, facing the puck", 0.0f, 600.0f, kFacePuck, true, 0.0f, {{8, 25}}},
      {"ahead and to the left", -300.0f, 600.0f, kFacePuck, true, 0.0f, {{8, 25}}},
      {"ahead but 480 across", 480.0f, 700.0f, kFacePuck, true, 0.0f, {{6, 25}}},
      {"only 480 ahead", 0.0f, 480.0f, kFacePuck, true, 0.0f, {{6, 25}}},
      {"ahead, facing away", 0.0f, 600.0f, 0.0f, true, 0.0f, {{6, 25}}},
      {"ahead, turned 50 degrees", 0.0f, 600.0f, kFacePuck - 0.8727f, true, 0.0f, {{6, 25}}},
      {"ahead, turned 40 degrees", 0.0f, 600.0f, kFacePuck - 0.6981f, true, 0.0f, {{8, 25}}},
      {"behind the puck", 0.0f, -600.0f, 0.0f, true, 0.0f, {{6, 25}}},
      {"beyond 960", 0.0f, 961.0f, kFacePuck, true, 0.0f, {}},
      {"mate 600 farther than Y", 0.0f, 900.0f, 0.0f, false, 300.0f, {}},
      {"mate 576 farther than Y", 0.0f, 876.0f, 0.0f, false, 300.0f, {{4, 25}}},
      {"mate level with Y", 0.0f, 300.0f, 0.0f, false, 300.0f, {{4, 25}}},
      {"Y beyond 960", 0.0f, 1000.0f, 0.0f, false, 961.0f, {}},
  };
  for (const Row& r : rows) {
    reports().clear();
    Carrier(0.0f, 0.0f);
    PuckAtWorld(0.0f, 0.0f);
    Opponent(25, r.userX, r.userAlong);
    Traj(25).state.facing = WorldFacing(r.userFacing);
    Skating(25).canSkate.controller = 0;
    if (r.userIsNearest) {
      List(1, {25, 22});
    } else {
      Opponent(22, 0.0f, r.nearestAlong);
      List(1, {22, 25});
    }
    SITUATION_CheckUserDefender();
    EXPECT_EQ(playerReports(), r.expected) << r.name;
  }
}

TEST_F(Situation, NoUserDefenderNoReport) {
  Carrier(0.0f, 0.0f);
  PuckAtWorld(0.0f, 0.0f);
  Opponent(25, 0.0f, 300.0f);
  Opponent(22, 0.0f, 400.0f);
  List(1, {25, 22});
  SITUATION_CheckUserDefender();
  EXPECT_TRUE(reports().empty());
}

TEST_F(Situation, ThePlayerReportCarriesTheHandleByte) {
  for (int kind : {4, 5, 6, 7, 8}) SITUATION_SendPlayerReport(kind, 37);
  EXPECT_EQ(playerReports(), (std::vector<std::pair<int, int>>{{4, 37}, {5, 37}, {6, 37}, {7, 37}, {8, 37}}));
}

}  // namespace
