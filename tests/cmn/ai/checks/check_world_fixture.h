/*
 * Sets up the state the stick check tests start from: tables whose animations tell which group and
 * key were picked, a fixed random seed, a clock at zero and a puck without owner. A listener
 * copies each check event into one static list, which a test reads after acting. The tables and
 * the events are global, so TearDown frees them for the next test. A derived SetUp must run this
 * one first and place its players afterwards, since it parks all forty.
 */
#pragma once
// A moving match world with both check tables written by chkgen, the game
// events 90 and 91 recorded, play live and everyone parked along the far
// boards until a test places him.

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "chkgen/check_writer.h"
#include "cmn/ai/ai_random.h"
#include "cmn/ai/checks/check_scene.h"
#include "cmn/ai/checks/checks.h"
#include "cmn/ai/checks/stick_checks.h"
#include "cmn/ai/events/event_broadcaster.h"
#include "cmn/ai/events/game_events.h"
#include "cmn/ai/motion_fixture.h"
#include "cmn/ai/movement/movement.h"
#include "cmn/ai/puck/puck_possession.h"
#include "cmn/ai/puck/puck_trajectory.h"
#include "cmn/ai/world/ai_object.h"
#include "cmn/ai/helmets/helmets.h"
#include "platform/runtime/game_timer.h"

struct SeenCheckEvent {
  int32_t kind;
  int32_t time;
  uint8_t bytes[40];
};

// A check file's words, written by chkgen from its text.
inline std::vector<int32_t> ChkgenWords(const std::string& text) {
  std::vector<uint8_t> bytes;
  std::string error;
  EXPECT_TRUE(chkgen::BuildCheckFile(text, &bytes, &error)) << error;
  std::vector<int32_t> words(bytes.size() / 4);
  std::memcpy(words.data(), bytes.data(), words.size() * 4);
  return words;
}

class CheckWorld : public MotionWorld {
 protected:
  void SetUp() override {
    HELMET_FreeAll();
    MotionWorld::SetUp();
    Seen().clear();
    ASSERT_TRUE(EVENTS_Init());
    for (int kind : {48, CHECK_EVENT, STICKCHECK_EVENT}) EVENTS_Broadcaster()->AddListener(kind, Record, -1);
    g_ZYVTimer.simClock.SetTime(0);
    g_AIRandomState = 1;
    // Every direction key of every group plays 400 + 10 x group + key.
    std::string reactions;
    for (int group = 0; group < CHECK_REACTION_GROUPS; ++group)
      for (int key = 0; key < 8; ++key) {
        // All three animations of a record are alike, so the pick's random draw cannot change the
        // outcome: group 2, key 3 plays 423.
        const std::string a = std::to_string(400 + 10 * group + key);
        reactions += "reaction " + std::to_string(group) + " " + std::to_string(key) + " " + a + " 0 0 " + a +
                     " 0 0 " + a + " 0 0\n";
      }
    ASSERT_TRUE(CHECK_ParseReactions(Words(reactions)));
    std::string ids;
    // Id 7 becomes the line checkid 0 107 8 10 3; id 3 alone ends in 2.
    for (int id = 0; id < 31; ++id) ids += "checkid 0 " + std::to_string(100 + id) + " 8 10 " + (id == 3 ? "2\n" : "3\n");
    ASSERT_TRUE(CHECK_ParseIdData(Words(ids)));
    for (int handle = 0; handle < 40; ++handle) Place(handle, 1900.0f, -4000.0f + 200.0f * handle);
    if (tPuck* puck = AI_GetPuck()) puck->SetOwner(-1);
    PUCKTRJ_Get()->InitPosition(-1900.0f, 0.0f, 4000.0f);
  }
  void TearDown() override {
    AI_SetMovementFreeze(false);
    CHECK_SetSceneHooks({});
    HELMET_FreeAll();
    CHECK_FreeData();
    EVENTS_Shutdown();
    Seen().clear();
    MotionWorld::TearDown();
  }
  static std::vector<int32_t> Words(const std::string& text) { return ChkgenWords(text); }
  static std::vector<SeenCheckEvent>& Seen() {
    static std::vector<SeenCheckEvent> seen;
    return seen;
  }
  static void Record(const GameEvent& event) {
    SeenCheckEvent e{event.kind, event.time, {}};
    // The array holds 40 bytes, the size copied for CHECK_EVENT; the other kinds give 8 and leave
    // the rest zero.
    if (event.payload) std::memcpy(e.bytes, event.payload, event.kind == CHECK_EVENT ? 40 : 8);
    Seen().push_back(e);
  }
  static ActionState& Action(int handle) { return *ACTION_GetState(handle); }
  static LocoAnimNode& Node(int handle) { return *LOCO_GetAnimNode(handle); }
  static void Move(int handle, float speed, float heading) {
    Traj(handle).SetSpeedAndHeading(speed, CAngle(heading));
    Traj(handle).SetFacing(CAngle(heading));
  }
  // The first seed from 1 whose next draw of AI_Random(n) is value.
  static uint32_t SeedDrawing(int32_t n, int32_t value) {
    // Never returns if value is outside what AI_Random(n) can yield. The state is left one draw
    // past the seed, so the caller has to set the returned seed again.
    for (uint32_t seed = 1;; ++seed) {
      g_AIRandomState = seed;
      if (AI_Random(n) == value) return seed;
    }
  }
};
