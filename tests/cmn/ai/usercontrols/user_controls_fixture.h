/*
 * Step packs input words into a frame and ScriptedStep takes the frame from a pad script; both
 * pass it to CTRL_setframe and then run USERCTL_Update on the player. Record has replaced the
 * action table, so what the controls start ends up in Seen, where tests look with Find and Count.
 * The controller, action table, clock and list are shared between tests, so SetUp and TearDown
 * must run as a pair.
 */
#pragma once
// A match world with one player steered by controller 0: each step's input
// words go through the current input frame, and every action the controls
// start is recorded with its arguments instead of being played.

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "cmn/ai/faceoff/faceoff.h"
#include "cmn/ai/motion_fixture.h"
#include "cmn/ai/puck/puck.h"
#include "cmn/ai/puck/puck_possession.h"
#include "cmn/ai/puck/puck_trajectory.h"
#include "cmn/ai/usercontrols/user_actions.h"
#include "cmn/ai/usercontrols/user_controls.h"
#include "cmn/ai/usercontrols/user_input.h"
#include "cmn/ai/userassign/user_assign.h"
#include "cmn/feng_support/scripted_pads.h"
#include "platform/app/ctrl.h"
#include "platform/input/input_frame.h"
#include "platform/runtime/game_timer.h"

// What a and b mean depends on the action, as its entry in Record shows; unused ones are 0. The
// player is -1 for actions that belong to a team or a controller.
struct SeenAction {
  std::string name;
  int player;
  float a;
  float b;
};

class UserControlsWorld : public MotionWorld {
 protected:
  static constexpr int kSkater = 3;
  static constexpr int kGoalie = 18;
  // Clock time per step. Hold times come out as multiples of it: a button held for 10 steps gives
  // 3300.
  static constexpr int32_t kStep = 330;

  // The base world must exist before a player can be steered. Record runs before any step, so no
  // real action is started.
  void SetUp() override {
    MotionWorld::SetUp();
    Seen().clear();
    USERCTL_Reset();
    USERCTL_InitButtons();
    Record();
    g_ZYVTimer.simClock.SetTime(kStep);
    Steer(kSkater);
  }
  void TearDown() override {
    // Must come before the memset, which wipes the object that leads to the skater.
    Skating(Controller().object).canSkate.controller = -1;
    std::memset(&Controller(), 0, sizeof(UserController));
    // After zeroing, 0 would still name a real team and player, so these fields are set to -1 for
    // none.
    Controller().team = Controller().object = Controller().fixedPosition = -1;
    USERCTL_ResetActions();
    USERCTL_Reset();
    FACEOFF_SetState(0);
    SKATER_ReleasePuck();
    if (AI_GetPuck()) AI_GetPuck()->SetOwner(-1);
    CTRL_reset();
    Seen().clear();
    MotionWorld::TearDown();
  }

  static UserController& Controller() { return *USERASS_Controller(0); }
  // Controller 0 of team 0 steers the player.
  static void Steer(int handle) {
    UserController& c = Controller();
    std::memset(&c, 0, sizeof c);
    c.team = 0;
    c.fixedPosition = -1;
    c.object = int8_t(handle);
    Skating(handle).canSkate.controller = 0;
  }
  // The aim takes bits 0 to 7, the second direction 8 to 15, the mode 16 and 17, and the buttons
  // the 14 bits from 18 up. Nothing is masked, so a value too large spills into its neighbour.
  // Word0(0x8, 64, 1) is 0x210040.
  static uint32_t Word0(uint32_t buttons, int aim = 0, int mode = 0, int second = 0) {
    return uint32_t(aim) | uint32_t(second) << 8 | uint32_t(mode) << 16 | buttons << 18;
  }
  static uint32_t Word1(int stick = 0, int deflection = 0) { return uint32_t(stick) << 2 | uint32_t(deflection) << 18; }
  // One step of the player with these words; the clock moves a step on after it.
  static void Step(int handle, uint32_t word0, uint32_t word1 = 0) {
    uint8_t frame[INPUT_FRAME_BYTES] = {};
    // Bit 0 marks controller 0 as the only one present, matching the words set at index 0.
    INPUTFRAME_SetMask(frame, 1);
    INPUTFRAME_SetWords(frame, 0, word0, word1);
    CTRL_setframe(frame);
    USERCTL_Update(&Object(handle));
    g_ZYVTimer.simClock.SetTime(g_ZYVTimer.simClock.Now() + kStep);
  }
  // One step of a pad script: its frame into the controller slots, then the
  // player's controls.
  static void ScriptedStep(int handle) {
    uint8_t frame[INPUT_FRAME_BYTES] = {};
    GMFillScriptedPads(frame, true);
    CTRL_setframe(frame);
    USERASS_UpdateSlots();
    USERCTL_Update(&Object(handle));
  }
  // Moves the puck to the player's spot at height 0 first, so possession starts with the puck at
  // him.
  static void GivePuck(int handle) {
    const CFVector3 at = Object(handle).Position();
    PUCKTRJ_Get()->InitPosition(at.x, 0, at.z);
    PUCK_TakePossession(&Object(handle));
  }

  static std::vector<SeenAction>& Seen() {
    static std::vector<SeenAction> seen;
    return seen;
  }
  static void Note(const char* name, const CAIObject* player, float a = 0, float b = 0) {
    Seen().push_back({name, player ? player->Handle() : -1, a, b});
  }
  static int Count(const std::string& name) {
    int n = 0;
    for (const SeenAction& s : Seen()) n += s.name == name;
    return n;
  }
  // Gives the first match or null. The pointer goes into the vector, so a later Note or a clear
  // can leave it dangling.
  static const SeenAction* Find(const std::string& name) {
    for (const SeenAction& s : Seen())
      if (s.name == name) return &s;
    return nullptr;
  }
  // The lambdas capture nothing and reach the list through the static Seen. Those with a result
  // report success, so the controls go on as if the action had started, though nothing in the
  // world changes.
  static void Record() {
    UserActionTable& t = USERCTL_Actions();
    t.machineShot = [](CAIObject* p) { Note("machineShot", p); };
    t.abortShot = [](CAIObject* p) { Note("abortShot", p); };
    t.oneTimer = [](CAIObject* p, int octant) { Note("oneTimer", p, float(octant)); };
    t.oneTimerReceiver = [](int team, int controller) { Note("oneTimerReceiver", nullptr, float(team), float(controller)); };
    t.passTo = [](CAIObject* passer, CAIObject* receiver) {
      // The receiver is dereferenced here, so passTo needs a real one, while Note accepts a null
      // player.
      Note("passTo", passer, float(receiver->Handle()));
      return true;
    };
    t.releasePuck = [](CAIObject* p, CAngle heading, int value, int type, CAIObject*) {
      // Only the value and the type are kept; a test on the heading or the receiver would need
      // them recorded too.
      Note("releasePuck", p, float(value), float(type));
      (void)heading;
      return true;
    };
    t.sideDeke = [](CAIObject* p, int side) {
      Note("sideDeke", p, float(side));
      return true;
    };
    t.stickDeke = [](CAIObject* p) {
      Note("stickDeke", p);
      return true;
    };
    t.setDekeMove = [](CAIObject* p, int32_t move) {
      Note("setDekeMove", p, float(move));
      return true;
    };
    t.interruptDeke = [](CAIObject* p) {
      Note("interruptDeke", p);
      return true;
    };
    t.shootOrDeke = [](CAIObject* p) {
      Note("shootOrDeke", p);
      return true;
    };
    t.sweep = [](CAIObject* p, int octant) { Note("sweep", p, float(octant)); };
    t.stickRelease = [](CAIObject* p) { Note("stickRelease", p); };
    t.stickRequest = [](CAIObject* p, CAIObject*, int kind, std::optional<CAngle> direction) {
      Note("stickRequest", p, float(kind), direction ? direction->Value() : -1.0f);
      return 1;
    };
    t.brace = [](CAIObject* p, int octant) { Note("brace", p, float(octant)); };
    t.checkStart = [](CAIObject* p, CAngle direction, float value) {
      Note("checkStart", p, direction.Value(), value);
      return true;
    };
    t.faceoffDraw = [](CAIObject* p, int direction) { Note("faceoffDraw", p, float(direction)); };
    t.fightInput = [](CAIObject* p, int move) { Note("fightInput", p, float(move)); };
    t.skateStep = [](CAIObject* p, int band, CAngle angle, int, int, CAIObject*) {
      Note("skateStep", p, float(band), angle.Value());
    };
    t.switchNext = [](UserController* c) { Note("switchNext", nullptr, float(c->number)); };
    t.switchToFirst = [](UserController* c) { Note("switchToFirst", nullptr, float(c->number)); };
    t.switchToMarked = [](UserController* c) { Note("switchToMarked", nullptr, float(c->number)); };
  }
};
