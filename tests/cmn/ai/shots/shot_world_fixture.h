#pragma once
// A moving match world with the shooting set up, its game events recorded,
// play live and the simulation clock at 0.

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "cmn/ai/events/game_events.h"
#include "cmn/ai/flow/game_flow.h"
#include "cmn/ai/motion_fixture.h"
#include "cmn/ai/puck/puck.h"
#include "cmn/ai/puck/puck_possession.h"
#include "cmn/ai/puck/puck_trajectory.h"
#include "cmn/ai/shots/shooting.h"
#include "cmn/ai/shots/shot_machine.h"
#include "cmn/ai/shots/shot_records.h"
#include "cmn/ai/world/ai_object.h"
#include "platform/runtime/game_timer.h"

struct SeenShotEvent {
  int32_t kind;
  uint8_t bytes[52];
};

class ShotWorld : public MotionWorld {
 protected:
  void SetUp() override {
    MotionWorld::SetUp();
    Seen().clear();
    ASSERT_TRUE(EVENTS_Init());
    for (int kind : {16, 28, 29, 30, 31, 34, 41, 42, 56, 57, 66}) EVENTS_Broadcaster()->AddListener(kind, Record, -1);
    SHOOT_CreateSetup();
    SHOT_SetMetricUnits(false);
    g_ZYVTimer.simClock.SetTime(0);
    GAMEFLOW_SetState(GAMEFLOW_LIVE);
  }
  void TearDown() override {
    SHOOT_FreeSetup();
    SKATER_ReleasePuck();
    if (AI_GetPuck()) AI_GetPuck()->SetOwner(-1);
    EVENTS_Shutdown();
    Seen().clear();
    MotionWorld::TearDown();
  }
  static std::vector<SeenShotEvent>& Seen() {
    static std::vector<SeenShotEvent> seen;
    return seen;
  }
  // Payloads are copied by size: ZYVBC events carry four words.
  static void Record(const GameEvent& event) {
    SeenShotEvent e{event.kind, {}};
    size_t size = 16;
    if (event.kind == 56) size = 8;
    if (event.kind == 29) size = 24;
    if (event.kind == 30) size = 6;
    if (event.kind == 16) size = 20;
    if (event.kind == 41 || event.kind == 42 || event.kind == 57) size = 52;
    if (event.payload) std::memcpy(e.bytes, event.payload, size);
    Seen().push_back(e);
  }
  static const SeenShotEvent* Find(int kind) {
    for (const SeenShotEvent& e : Seen())
      if (e.kind == kind) return &e;
    return nullptr;
  }
  static int Count(int kind) {
    int n = 0;
    for (const SeenShotEvent& e : Seen()) n += e.kind == kind;
    return n;
  }
  template <typename T>
  static T Payload(const SeenShotEvent* e) {
    T value;
    std::memcpy(&value, e->bytes, sizeof value);
    return value;
  }
  static int32_t Word(const SeenShotEvent* e, int i) {
    int32_t v;
    std::memcpy(&v, e->bytes + 4 * i, 4);
    return v;
  }
  // Every shot curve of the player: c0 + c1 t.
  static void SetCurves(int handle, float c0, float c1) {
    for (ShotCurve& c : SKATER_GetRole(handle)->curves) c = {{c0, c1, 0, 0}};
  }
  // The player stands in his attacking frame at (x, along) and the world at
  // the matching point, facing the net he attacks.
  static void PlaceInAttack(int handle, float x, float along) {
    const CAIObject* net = AI_GetAttackedNet(&Object(handle));
    const float sign = net->Position().z < 0.0f ? -1.0f : 1.0f;
    RoleRecord* role = SKATER_GetRole(handle);
    role->ownX = x;
    role->ownZ = along;
    Place(handle, sign * x, sign * along, sign < 0.0f ? 3.14159265f : 0.0f);
  }
  static void GivePuck(int handle) {
    const CFVector3 at = Object(handle).Position();
    PUCKTRJ_Get()->InitPosition(at.x, 0, at.z);
    PUCK_TakePossession(&Object(handle));
  }
};
