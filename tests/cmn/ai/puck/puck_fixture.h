/*
 * Brings up a live match for the puck tests and keeps a log of the game events they assert on.
 * SetUp registers Record with the broadcaster, Record copies each event it hears into the list
 * behind Seen, and Count and Find read that list back by kind. The list is static and outlives a
 * test, so SetUp and TearDown both clear it to keep one test's events out of the next.
 */
#pragma once
// A moving match world with the game events of the puck recorded, the shot
// curves built, nobody having touched the puck and play live.

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "cmn/ai/events/game_events.h"
#include "cmn/ai/faceoff/faceoff.h"
#include "cmn/ai/flow/game_flow.h"
#include "cmn/ai/flow/rules.h"
#include "cmn/ai/motion_fixture.h"
#include "cmn/ai/puck/puck.h"
#include "cmn/ai/puck/puck_possession.h"
#include "cmn/ai/puck/puck_trajectory.h"
#include "cmn/ai/state/match_state.h"
#include "cmn/ai/trajectory/curves.h"
#include "cmn/ai/world/ai_object.h"

struct SeenEvent {
  int32_t kind;
  int32_t args[4];
  ShotOnGoalRecord shot;
};

class PuckWorld : public MotionWorld {
 protected:
  void SetUp() override {
    MotionWorld::SetUp();
    Seen().clear();
    ASSERT_TRUE(EVENTS_Init());
    for (int kind : {21, 22, 38, 39, 48, 58, 93, 95, 97}) EVENTS_Broadcaster()->AddListener(kind, Record, -1);
    SHOTCURVES_Create();
    RULES_ResetWorld();
    GAME_SetLastPuckTouch(-1, 0, 0);
    PUCK_ResetPossession();
    GAMEFLOW_SetState(GAMEFLOW_LIVE);
  }
  void TearDown() override {
    SKATER_ReleasePuck();
    SHOTCURVES_Destroy();
    EVENTS_Shutdown();
    Seen().clear();
    RULES_ResetWorld();
    MotionWorld::TearDown();
  }
  static std::vector<SeenEvent>& Seen() {
    static std::vector<SeenEvent> seen;
    return seen;
  }
  static void Record(const GameEvent& event) {
    // The args start at -1, so an event that came without a payload cannot pass for one that named
    // player 0.
    SeenEvent e{event.kind, {-1, -1, -1, -1}, {}};
    if (event.kind == PUCK_SHOT_ON_GOAL_KIND)
      std::memcpy(&e.shot, event.payload, sizeof e.shot);
    else if (event.payload)
      std::memcpy(e.args, event.payload, sizeof e.args);
    Seen().push_back(e);
  }
  static int Count(int kind) {
    int n = 0;
    for (const SeenEvent& e : Seen()) n += e.kind == kind;
    return n;
  }
  // The pointer goes into the list itself, so it must not be kept across another recorded event or
  // a clear.
  static const SeenEvent* Find(int kind) {
    for (const SeenEvent& e : Seen())
      if (e.kind == kind) return &e;
    return nullptr;
  }
  static tPuck* Puck() { return AI_GetPuck(); }
  static CPuckTrajectory* Path() { return PUCKTRJ_Get(); }
  // No faceoff on, its drop long past (well beyond the scramble after it).
  static void FaceoffLongOver() {
    FACEOFF_SetState(FACEOFF_NONE);
    g_AD.faceoff.endFrame = g_AD.aiFrame - 1000;
  }
};
