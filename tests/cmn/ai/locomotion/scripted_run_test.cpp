// A 600-step scripted run of one skater through the forward chain (stride,
// turn, stop, coast) and the backward one (stride, pivot, backward stride,
// backward stop): every state switch that the frame tables gate falls on a
// frame they open. The frames are typed from the tables, not read from the code.
#include <gtest/gtest.h>

#include <cmath>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "../motion_fixture.h"
#include "cmn/ai/movement/movement.h"

namespace {

// The stride phase lists R and L: (animation, frame).
const std::pair<int, float> kStridePhases[] = {{35, 13}, {39, 11}, {37, 15}, {40, 10}, {36, 15},
                                               {35, 3},  {39, 1},  {37, 4},  {40, 0},  {36, 5}};
// The turn exit frames (−1: blend ≥ frames left).
const std::pair<int, float> kTurnExits[] = {{41, 11},  {41, -1},  {42, 11},  {42, -1},  {44, 10},  {44, -1}, {43, 11},
                                            {43, -1},  {390, -1}, {389, -1}, {387, -1}, {388, -1}, {456, -1}, {457, -1}};
// The push-off rows: (animation, frame).
const std::pair<int, float> kPushOffs[] = {{374, 6},  {374, 19}, {375, 6},  {375, 18}, {453, 13}, {453, 18}, {452, 13},
                                           {452, 21}, {454, 9},  {454, 18}, {455, 9},  {455, 19}, {397, 11}, {397, 20},
                                           {377, 6},  {377, 18}, {376, 6},  {376, 19}, {447, 9},  {447, 16}, {448, 10},
                                           {448, 22}, {393, 20}, {394, 20}, {395, 17}, {396, 17}};
constexpr float kStopEndSpeed = 5.3f, kStopEndSpeedSprint = 7.2f;
constexpr float kBackwardStopFrame = 15.0f;

// What the departing state's Transition saw of its animation.
struct Seen {
  int animation;
  float frame, frames, blend, speed;
  bool sprint;
  float Left() const { return frames - frame; }
};

bool StopAnimation(int animation) { return animation >= 393 && animation <= 396; }

// A frame hit of (animation, frame) rows: frame ≥ 0 within the last frame, −1 at the end.
template <size_t N>
bool FrameHit(const std::pair<int, float> (&rows)[N], const Seen& s) {
  for (const auto& [animation, frame] : rows) {
    if (animation != s.animation) continue;
    if (frame >= 0 ? s.frame - 1.0f <= frame && frame <= s.frame : s.Left() <= s.blend) return true;
  }
  return false;
}

bool StridePhaseHit(const Seen& s) {
  for (const auto& [animation, frame] : kStridePhases)
    if (animation == s.animation && s.frame - 1.0f < frame && frame <= s.frame) return true;
  return false;
}

bool CoastEnding(const Seen& s) {
  return StopAnimation(s.animation) || s.animation == 451 ? s.Left() <= 1.0f : s.Left() <= 6.0f;
}

// Whether the tables let the switch happen on this frame; switches that no
// frame table gates always may.
bool FrameAllowed(const std::string& from, const std::string& to, const Seen& s) {
  if (from == "CStrideState" && to == "CCoastState") return StridePhaseHit(s);
  if (from == "CCoastState" && to == "CStrideState") return CoastEnding(s);
  if (from == "CCoastState" && (to == "CTurnState" || to == "CTurnToBackwardState")) {
    for (const auto& [animation, frame] : kPushOffs)
      if (animation == s.animation && s.frame - frame >= 0.0f && s.frame - frame <= 1.0f) return true;
    return false;
  }
  if (from == "CTurnState" && to == "CStopState") return FrameHit(kTurnExits, s);
  if (from == "CTurnState" && to == "CStrideState") {
    const bool mayLeave = (s.animation >= 41 && s.animation <= 44) ||
                          (s.animation != 456 && s.animation != 457 && s.frame >= 4.0f);
    return mayLeave || FrameHit(kTurnExits, s);
  }
  if (from == "CStopState")
    return StopAnimation(s.animation) ? s.speed <= (s.sprint ? kStopEndSpeedSprint : kStopEndSpeed) : s.Left() <= s.blend;
  if (from == "CPivotToBackwardState" && to == "CBackwardStrideState") return s.Left() <= s.blend;
  if (from == "CBackwardStopState") return s.frame >= kBackwardStopFrame || (to == "CBackwardStrideState" && s.frame < 2.0f);
  if (from == "CBackwardSkateState" && to == "CBackwardStrideState") return s.Left() <= s.blend;
  return true;
}

class ScriptedRun : public MotionWorld {
 protected:
  void SetUp() override {
    MotionWorld::SetUp();
    g_AD.whistle = 0;
    g_PlayGlob.rules.pendingWhistle = 0;
  }
  void TearDown() override {
    SKATER_ClearAttackingTeam();
    MotionWorld::TearDown();
  }
};

TEST_F(ScriptedRun, EveryGatedSwitchFallsOnAFrameTheTablesOpen) {
  // A quick skater at (0, 1500) heading down the ice toward -z, the puck far up the ice.
  Place(3, 0, 1500, Degrees(180.0f));
  SKATER_Get(3)->ratings[0] = 95;
  SKATER_Get(3)->ratings[1] = 95;
  AI_GetPuck()->SetPosition({0, 0, 3500});
  // Legs of go-to requests, each from its step on. A leg behind keeps its
  // target 2000 behind the skater (a turn that never ends: a stop); from
  // the fourth leg his team attacks the net at -z with the puck before it,
  // so a target up the ice has him skate backward.
  const struct {
    int from;
    float x, z;
    bool behind;
    bool attacking;
  } legs[] = {{0, 0, -3000, false, false},   {120, 0, 0, true, false},     {260, 0, -4300, false, false},
              {330, 0, -4300, false, true},  {380, 0, 3000, false, true},   {520, 0, -3000, false, true}};
  std::vector<std::pair<std::string, std::string>> switches;
  int gated = 0;
  for (int step = 0; step < 600; ++step) {
    const auto* leg = &legs[0];
    for (const auto& l : legs)
      if (step >= l.from) leg = &l;
    float x = leg->x, z = leg->z;
    if (leg->behind) {
      const float h = Traj(3).Heading().Value();
      x = Traj(3).Position().x - 2000.0f * std::sin(h);
      z = Traj(3).Position().z - 2000.0f * std::cos(h);
    }
    if (leg->attacking && step == leg->from) {
      SKATER_SetAttackingTeam(0);
      AI_GetPuck()->SetPosition({0, 0, -4100});
    }
    AI_RequestGoTo(&Object(3), x, z, SPEED_SPRINT, 0, 1, AI_GetPuck(), 1.0f);
    // The node as this step's Transition will see it: advanced by one step first.
    const LocoAnimNode node = *LOCO_GetAnimNode(3);
    float frame = node.currentTime + LOCO_FRAMES_PER_STEP / node.speed;
    if (node.loops && frame >= node.endTime) frame = std::fmod(frame, node.endTime);
    const Seen seen{node.animation, frame, node.endTime, Loco(3).blendStart, Traj(3).Speed(),
                    Tact(3).fields.speedMode == SPEED_SPRINT};
    const std::string from = Loco(3).current->name;
    TACTICIAN_UpdateAll();
    const std::string to = Loco(3).current->name;
    if (from == to) continue;
    switches.push_back({from, to});
    if (FrameAllowed(from, to, seen) && !FrameAllowed(from, to, {seen.animation, -100.0f, seen.frames, -1.0f, 1e9f, false}))
      ++gated;
    EXPECT_TRUE(FrameAllowed(from, to, seen)) << "step " << step << ": " << from << " -> " << to << " in "
                                               << seen.animation << " at frame " << seen.frame;
  }
  // The run went through both chains.
  const std::pair<std::string, std::string> chain[] = {{"CStrideState", "CTurnState"},
                                                       {"CTurnState", "CStopState"},
                                                       {"CStopState", "CCoastState"},
                                                       {"CCoastState", "CStrideState"},
                                                       {"CStrideState", "CCoastState"},
                                                       {"CStrideState", "CPivotToBackwardState"},
                                                       {"CPivotToBackwardState", "CBackwardStrideState"},
                                                       {"CBackwardStrideState", "CBackwardStopState"}};
  const std::set<std::pair<std::string, std::string>> seenSwitches(switches.begin(), switches.end());
  for (const auto& link : chain) EXPECT_TRUE(seenSwitches.count(link)) << link.first << " -> " << link.second;
  EXPECT_GE(gated, 10) << "most switches were gated by a frame table";
}

}  // namespace
