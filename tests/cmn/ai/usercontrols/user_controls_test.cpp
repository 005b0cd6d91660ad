/*
 * Feeds packed pad words through the input decoding and through the per-step handling of a steered
 * player, then checks what comes out. The decoding tests call the word functions directly, with a
 * record that carries the buttons of the step before. The fixture tests arrange puck, stance or
 * role, call Step once per simulated step, and read the recorded actions by name together with the
 * controller's flags. A press exists only relative to the step before, so the order and number of
 * steps is part of each case, and a step without buttons is what ends a hold.
 */
#include "cmn/ai/usercontrols/user_controls.h"

#include <gtest/gtest.h>

#include <random>
#include <set>

#include "cmn/ai/dekes/deke.h"
#include "cmn/ai/events/event_broadcaster.h"
#include "cmn/ai/events/game_events.h"
#include "cmn/ai/director/director_init.h"
#include "cmn/ai/usercontrols/user_aim.h"
#include "replay/data_provider.h"
#include "user_controls_fixture.h"

namespace {

// Bit values within the 14-bit button field, which starts at bit 18 of the first word. They are
// the same masks that the action table hands out, so a change there has to be followed here.
constexpr uint32_t kPass = 0x2, kSaucer = 0x4, kShoot = 0x8, kCheck = 0x10, kModifier = 0x800, kBurst = 0x2000;

using UserControls = UserControlsWorld;

// The same record goes through three decodes in a row, so each expectation depends on the buttons
// of the call before it.
TEST(UserInputDecoding, WordsSplitIntoTheirFieldsAndPressesFollowThePreviousStep) {
  UserController record{};
  USERCTL_InitButtons();
  // aim 200, second 240, aim mode 2, buttons 0x2008; right stick 100 at 250.
  const uint32_t word0 = 200u | 240u << 8 | 2u << 16 | 0x2008u << 18;
  // The direction starts at bit 2 and the deflection at bit 18. The bits set below and above them
  // (0x3 and 0xF at bit 26) belong to neither field and must not leak into the values.
  const uint32_t word1 = 100u << 2 | 250u << 18 | 0xFu << 26 | 0x3u;
  UserInput in = USERCTL_DecodeWords(word0, word1, &record);
  EXPECT_EQ(in.aimDirection, 200);
  EXPECT_EQ(in.secondDirection, 240);
  EXPECT_EQ(in.aimMode, 2);
  EXPECT_EQ(in.aimModeCopy, 2);
  EXPECT_EQ(in.held, 0x2008u);
  // The record starts zeroed, so with no previous buttons everything held also counts as pressed.
  EXPECT_EQ(in.pressed, 0x2008u);
  EXPECT_EQ(in.stickDirection, 100);
  EXPECT_EQ(in.stickDeflection, 250);
  // The aim override with aim input reads as aim mode 3; 0x8 let go, 0x400 pressed.
  in = USERCTL_DecodeWords(200u | 1u << 16 | 0x2400u << 18, 0, &record);
  EXPECT_EQ(in.aimModeCopy, 3);
  // The buttons went from 0x2008 to 0x2400. 0x2000 is down in both steps and so is neither pressed
  // nor released.
  EXPECT_EQ(in.pressed, 0x400u);
  EXPECT_EQ(in.released, 0x8u);
  // 0x2000 keeps the latch from the first decode because it was never let go, 0x400 gains one by
  // its press, and 0x8 loses its own with the release.
  EXPECT_EQ(record.Latched(), 0x2400u);
  EXPECT_EQ(record.PreviousButtons(), 0x2400u);
  // Without aim input the override changes nothing.
  EXPECT_EQ(USERCTL_DecodeWords(0x400u << 18, 0, &record).aimModeCopy, 0);
}

// A full turn is 256 units, so the half turn adds 128 and wraps: 200 + 128 = 328, less 256, gives
// 72.
TEST(UserInputDecoding, GameModifier9TurnsTheAimHalfATurn) {
  USERCTL_InitButtons();
  struct Row {
    int aim;
    int turned;
  };
  // The modifier is a global that outlives the test, so it has to be cleared again before other
  // tests decode an aim.
  g_GameModifiers[USERCTL_REVERSE_AIM_MODIFIER] = 1;
  for (const Row& row : {Row{0, 128}, Row{64, 192}, Row{128, 0}, Row{200, 72}})
    EXPECT_EQ(USERCTL_DecodeWords(uint32_t(row.aim) | 1u << 16, 0, nullptr).aimDirection, row.turned) << row.aim;
  // With the modifier off the aim comes through as sent. A null record is accepted here and in the
  // loop: the fields are decoded without any history.
  g_GameModifiers[USERCTL_REVERSE_AIM_MODIFIER] = 0;
  EXPECT_EQ(USERCTL_DecodeWords(200u | 1u << 16, 0, nullptr).aimDirection, 200);
}

// Valid slots are 0 to 11, so 12 is the first index past the end and -1 the value of a player
// without a controller.
TEST(UserInputDecoding, ControllersOutsideTheTwelveSlotsReadAsNothing) {
  for (int controller : {-1, 12, 127}) {
    const UserInput in = USERCTL_ReadPad(controller);
    EXPECT_EQ(in.held, 0u) << controller;
    EXPECT_EQ(in.aimMode, 0) << controller;
  }
  // An action outside the table yields an empty mask, which matches no button.
  EXPECT_EQ(USERCTL_Button(-1), 0u);
  EXPECT_EQ(USERCTL_Button(UA_COUNT), 0u);
}

TEST(UserInputDecoding, ActionTableAsFilled) {
  USERCTL_InitButtons();
  // Many actions share one mask, since what a button does depends on the situation. The entry at
  // index 20 is 0x6, the two pass bits together, so callers must test a mask for overlap and not
  // for a single bit.
  const uint32_t table[UA_COUNT] = {0x10, 0x2000, 0x2000, 0x4, 0x800, 0x10, 0x10, 0x2, 0x4, 0x10, 0x10, 0x40, 0x400,
                                    0x80, 0x2,    0x4,    0x8, 0x8,   0x8,  0x2,  0x6, 0x2, 0x2,  0x4,  0x2};
  for (int i = 0; i < UA_COUNT; ++i) EXPECT_EQ(USERCTL_Button(i), table[i]) << i;
}

TEST_F(UserControls, AComputerPlayerGetsNoInputAndStartsNothing) {
  // A controller of -1 marks a player no user steers, so the words sent in the next step must not
  // reach him.
  Skating(kSkater).canSkate.controller = -1;
  Step(kSkater, Word0(kShoot, 64, 1));
  EXPECT_EQ(USERCTL_PlayerInput(kSkater).held, 0u);
  EXPECT_TRUE(Seen().empty());
}

TEST_F(UserControls, APeerControllerIndexOutsideTheSlotsIsDropped) {
  // 40 is positive but past the last slot, so checking for a negative index would not be enough to
  // keep it out.
  Skating(kSkater).canSkate.controller = 40;
  Step(kSkater, Word0(kShoot, 64, 1));
  EXPECT_EQ(USERCTL_PlayerInput(kSkater).held, 0u);
  EXPECT_TRUE(Seen().empty());
}

// In switch mode a tap of 0x2 (released within 6 steps) switches to the next
// skater, a longer hold to the marked player.
TEST_F(UserControls, SwitchButtonTapAndHold) {
  struct Row {
    int heldSteps;
    const char* expected;
  };
  // The rows sit on both sides of the limit: 6 held steps still count as a tap, 7 as a hold.
  for (const Row& row : {Row{1, "switchNext"}, Row{6, "switchNext"}, Row{7, "switchToMarked"}}) {
    Seen().clear();
    Steer(kSkater);
    // Any row needs switch mode on; here -1 turns it on and 0 is off.
    Controller().SwitchMode() = -1;
    for (int i = 0; i < row.heldSteps; ++i) Step(kSkater, Word0(kPass));
    // The counts are read after this release, so the test does not fix whether a long hold
    // switches while the button is still down or when it is let go.
    Step(kSkater, Word0(0));
    ASSERT_EQ(Seen().size() >= 1, true) << row.heldSteps;
    EXPECT_EQ(Count(row.expected), 1) << row.heldSteps;
    // The sum catches a hold that fires both switches, which the count of the expected one alone
    // would let through.
    EXPECT_EQ(Count("switchNext") + Count("switchToMarked"), 1) << row.heldSteps;
  }
}

// Nobody was given the puck, so this covers only that no switch happens. The call itself needs a
// carrier and is checked with the table of carriers below.
TEST_F(UserControls, WithoutSwitchModeTheSwitchButtonCallsForAPassInstead) {
  Step(kSkater, Word0(kPass));
  Step(kSkater, Word0(0));
  EXPECT_EQ(Count("switchNext") + Count("switchToMarked"), 0);
}

// Without switch mode either pass button calls for a pass: a computer-steered
// carrier of his team (a skater, or a goalie who is not freezing the puck)
// passes to him. In switch mode, from an opponent or from a user's carrier
// there is no call.
TEST_F(UserControls, APassButtonCallsForAPassFromTheComputerCarrierOfHisTeam) {
  constexpr int kMate = 4, kOpponent = 23;
  struct Row {
    int carrier;
    uint32_t button;
    bool switchMode;
    int carrierController;
    int32_t goalieStance;
    bool calls;
  };
  // After the two calling rows, one condition at a time rules the call out: switch mode, a carrier
  // of the other team, a carrier with a user's controller. The last two rows differ only in the
  // goalie's stance, where 9 is the freezing one.
  const Row rows[] = {
      {kMate, kPass, false, -1, 0, true},       {kMate, kSaucer, false, -1, 0, true},
      {kMate, kPass, true, -1, 0, false},       {kOpponent, kPass, false, -1, 0, false},
      {kMate, kPass, false, 1, 0, false},       {kGoalie, kSaucer, false, -1, 0, true},
      {kGoalie, kSaucer, false, -1, 9, false},
  };
  for (const Row& row : rows) {
    Seen().clear();
    // On a fixed position, so the carrier's take leaves him his skater.
    USERASS_ReleaseAll();
    Steer(kSkater);
    Controller().fixedPosition = 4;
    // Binding has to come after the fixed position is set, and before the puck is given, because
    // the carrier's take is what could move the controller to another skater.
    ASSERT_EQ(USERASS_Bind(kSkater, &Controller()), 1);
    Controller().SwitchMode() = row.switchMode ? -1 : 0;
    Skating(row.carrier).canSkate.controller = int8_t(row.carrierController);
    static_cast<tGoalie&>(Object(kGoalie)).goalie.stance = row.goalieStance;
    GivePuck(row.carrier);
    // One step with the button and one without make a complete press, so a call made on either
    // edge is seen.
    Step(kSkater, Word0(row.button));
    Step(kSkater, Word0(0));
    const SeenAction* call = Find("passTo");
    EXPECT_EQ(call != nullptr, row.calls) << "carrier " << row.carrier << " button " << row.button;
    if (call && row.calls) {
      // The action is recorded for the carrier who passes, and its first value is the skater who
      // asked.
      EXPECT_EQ(call->player, row.carrier);
      EXPECT_EQ(call->a, float(kSkater));
      EXPECT_EQ(Count("passTo"), 1);
    }
    // In the rows without a call too, no pass bit may stay latched after the release, or an old
    // press could act in a later step.
    EXPECT_EQ(Controller().Latched() & (kPass | kSaucer), 0u);
    // The rows run in one world, so the controller, the stance and the puck's owner are put back
    // before the next carrier is tried.
    Skating(row.carrier).canSkate.controller = -1;
    static_cast<tGoalie&>(Object(kGoalie)).goalie.stance = 0;
    SKATER_ReleasePuck();
    AI_GetPuck()->SetOwner(-1);
  }
}

// The shoot bit let go without an abort button arms nothing and asks for a
// one-timer with the current aim octant; with a pass button held the shot is
// given up instead.
TEST_F(UserControls, ShootReleasedAsksForAOneTimerWithTheAimOctant) {
  Step(kSkater, Word0(kShoot, 64, 1));
  Step(kSkater, Word0(kShoot, 64, 1));
  // The shot is driven anew in each held step, hence two steps give two actions.
  EXPECT_EQ(Count("machineShot"), 2);
  Seen().clear();
  Step(kSkater, Word0(0, 64, 1));
  EXPECT_EQ(Count("machineShot"), 0);
  // The release step asks for the one-timer and no longer drives the shot.
  ASSERT_EQ(Count("oneTimer"), 1);
  EXPECT_EQ(Find("oneTimer")->a, 2.0f);  // a quarter turn: octant 2
  Seen().clear();
  Step(kSkater, Word0(kShoot | kPass, 64, 1));
  Step(kSkater, Word0(kPass, 64, 1));
  EXPECT_EQ(Count("machineShot"), 0);
  EXPECT_EQ(Count("oneTimer"), 0);
  // Both steps with the pass button down abort: the one where shoot is still held and the one
  // where it is let go.
  EXPECT_EQ(Count("abortShot"), 2);
}

// Real octants run from 0 to 7, so 8 stands for no aim. A receiver of this value must not use it
// as a direction or an index without checking.
TEST_F(UserControls, ShootWithoutAimAsksWithOctant8) {
  Step(kSkater, Word0(kShoot));
  Step(kSkater, Word0(0));
  ASSERT_NE(Find("oneTimer"), nullptr);
  EXPECT_EQ(Find("oneTimer")->a, 8.0f);
}

// A pass stays the user's who made it after he leaves its passer (the
// receiver's move hands him the receiver); the steering user comes first.
TEST_F(UserControls, APassIsMadeByTheUserWhoPassedWithThePlayer) {
  constexpr int kMate = 4;
  USERASS_ReleaseAll();
  ASSERT_EQ(USERASS_Bind(kSkater, &Controller()), 1);
  // The result is the number of the user, here 0, and -1 when there is none.
  EXPECT_EQ(USERCTL_PassMaker(kSkater), 0) << "steered";
  EXPECT_EQ(USERCTL_PassMaker(kMate), -1);
  GivePuck(kSkater);
  // The pass is charged over four steps and goes off at the release in the next one.
  for (int i = 0; i < 4; ++i) Step(kSkater, Word0(kPass));
  Step(kSkater, Word0(0));
  ASSERT_EQ(Count("releasePuck") + Count("passTo"), 1);
  EXPECT_EQ(USERCTL_LastPasser(0), kSkater);
  // Binding the mate takes the controller away from the passer, so from here on only the
  // remembered last pass can name the user for kSkater.
  ASSERT_EQ(USERASS_Bind(kMate, &Controller()), 1);
  EXPECT_EQ(USERCTL_PassMaker(kSkater), 0) << "passed with him, now steers the receiver";
  EXPECT_EQ(USERCTL_PassMaker(kMate), 0) << "steered";
  EXPECT_EQ(USERCTL_PassMaker(kMate + 1), -1) << "never passed with";
  // 255 is no player of the world and must be answered with -1 before it is used to look anything
  // up.
  EXPECT_EQ(USERCTL_PassMaker(255), -1);
  // The reset drops the remembered passer and ReleaseAll the steering, so neither source is left
  // to name a user.
  USERCTL_Reset();
  USERASS_ReleaseAll();
  EXPECT_EQ(USERCTL_PassMaker(kSkater), -1) << "forgotten at the reset";
  Steer(kSkater);
}

// The burst charge is the time since the press over a second, at most 1,
// and 0 below 0.001.
TEST_F(UserControls, SpeedBurstChargeOverOneSecond) {
  struct Row {
    int32_t elapsed;
    float charge;
  };
  // A second is 9900 clock units. 9 units give 0.00091, below the threshold and so 0, while 10
  // give 0.00101 and are kept. 19800 would give 2 and is capped at 1.
  const Row rows[] = {{0, 0.0f}, {9, 0.0f}, {10, 10.0f / 9900.0f}, {4950, 0.5f}, {9900, 1.0f}, {19800, 1.0f}};
  for (const Row& row : rows) {
    Steer(kSkater);
    // The clock starts at 1000 because a charge start of 0 is what a controller without a charge
    // holds, as the check after the release shows.
    g_ZYVTimer.simClock.SetTime(1000);
    Step(kSkater, Word0(kBurst));
    g_ZYVTimer.simClock.SetTime(1000 + row.elapsed);
    // The button is still held in this second step, so the start time of the first one has to
    // survive it.
    Step(kSkater, Word0(kBurst));
    EXPECT_FLOAT_EQ(USERCTL_BurstCharge(kSkater), row.charge) << row.elapsed;
    Step(kSkater, Word0(0));
    EXPECT_EQ(Controller().Flags() & USERCTL_BURST, 0u);
    EXPECT_EQ(Controller().ChargeStart(), 0);
  }
}

TEST_F(UserControls, ModifierHeldDuringADekeEndsItAtOnce) {
  GivePuck(kSkater);
  // Marks the running action as one that may be broken off; both tests that expect interruptDeke
  // set it first.
  Object(kSkater).Action()->flags |= ACTION_INTERRUPTIBLE;
  Controller().Flags() |= USERCTL_BUTTON_DEKE;
  // Without the modifier the deke goes on and gets its move, which shows that the interruption
  // below comes from the button.
  Step(kSkater, Word0(0));
  EXPECT_EQ(Count("interruptDeke"), 0);
  EXPECT_EQ(Count("setDekeMove") >= 1, true);
  Seen().clear();
  Step(kSkater, Word0(kModifier));
  EXPECT_EQ(Count("interruptDeke"), 1);
  EXPECT_EQ(Controller().Flags() & USERCTL_DEKE, 0u);
}

// The puck is never given to him here, so the first step already finds a deke without a puck.
TEST_F(UserControls, ADekeEndsWhenThePuckIsLost) {
  Object(kSkater).Action()->flags |= ACTION_INTERRUPTIBLE;
  Controller().Flags() |= USERCTL_STICK_DEKE;
  Step(kSkater, Word0(0));
  EXPECT_EQ(Count("interruptDeke"), 1);
  EXPECT_EQ(Controller().Flags() & USERCTL_DEKE, 0u);
}

TEST_F(UserControls, CarrierChargesAPassAndReleasesItByType) {
  GivePuck(kSkater);
  struct Row {
    uint32_t button;
    int type;
  };
  for (const Row& row : {Row{kPass, 0}, Row{kSaucer, 1}}) {
    Seen().clear();
    for (int i = 0; i < 4; ++i) Step(kSkater, Word0(row.button, 0, 1));
    // The start is taken in the first held step, so four steps span three intervals of 330 units:
    // 990 / 6600 = 0.15.
    EXPECT_FLOAT_EQ(USERCTL_PassCharge(kSkater), 3.0f * 330.0f / 6600.0f);
    Step(kSkater, Word0(0, 0, 1));
    ASSERT_EQ(Count("releasePuck") + Count("passTo"), 1) << row.type;
    if (const SeenAction* release = Find("releasePuck")) {
      // The release comes one step after the last held one, so a fourth interval is counted: 4 *
      // 330 = 1320 units, passed on as time and not as a fraction.
      EXPECT_EQ(release->a, 4.0f * 330.0f);
      EXPECT_EQ(release->b, float(row.type));
    }
    // If the charging flag stayed set, the second row would continue the first row's charge.
    EXPECT_EQ(Controller().Flags() & USERCTL_CHARGING, 0u);
  }
}

TEST_F(UserControls, CarrierSideDekeWithTheModifierAnnouncesTheSide) {
  GivePuck(kSkater);
  Place(kSkater, 100.0f, 0.0f);
  GivePuck(kSkater);
  // The modifier is down one step ahead, so in the next step the check button alone is the new
  // press.
  Step(kSkater, Word0(kModifier));
  Step(kSkater, Word0(kModifier | kCheck));
  ASSERT_NE(Find("sideDeke"), nullptr);
  EXPECT_EQ(Find("sideDeke")->a, 1.0f);
  // Without the modifier the same press leads to shootOrDeke, as the next test shows, so the two
  // branches must exclude each other.
  EXPECT_EQ(Count("shootOrDeke"), 0);
}

TEST_F(UserControls, CarrierButtonDekeAndStickDeke) {
  GivePuck(kSkater);
  Step(kSkater, Word0(kCheck));
  EXPECT_EQ(Count("shootOrDeke"), 1);
  EXPECT_NE(Controller().Flags() & USERCTL_BUTTON_DEKE, 0u);
  // Clears the button deke, so that the stick starts its own deke and is not read as part of the
  // running one.
  Controller().Flags() = 0;
  Step(kSkater, Word0(0), Word1(64, 2));
  EXPECT_EQ(Count("stickDeke"), 1);
  // Comparing against both bits requires each of them: one for the deke, one for the pushed stick.
  EXPECT_EQ(Controller().Flags() & (USERCTL_STICK_DEKE | USERCTL_STICK_MOVE), USERCTL_STICK_DEKE | USERCTL_STICK_MOVE);
}

TEST_F(UserControls, FreeSkaterBodyCheckAlongTheAimAndByStick) {
  Step(kSkater, Word0(kCheck, 64, 1));
  ASSERT_NE(Find("checkStart"), nullptr);
  // An aim of 64 out of 256 is a quarter turn, pi/2 in radians.
  EXPECT_FLOAT_EQ(Find("checkStart")->a, kPi / 2);
  EXPECT_EQ(Find("checkStart")->b, 0.0f);
  Seen().clear();
  Step(kSkater, Word0(0), Word1(128, 2));
  ASSERT_NE(Find("checkStart"), nullptr);
  EXPECT_FLOAT_EQ(Find("checkStart")->a, kPi);
  // The second value tells the two kinds apart: 0 for the check by button, 5 for the one by stick.
  EXPECT_EQ(Find("checkStart")->b, 5.0f);
  // The stick stays pushed: no second check until it comes back.
  Seen().clear();
  Step(kSkater, Word0(0), Word1(128, 2));
  EXPECT_EQ(Count("checkStart"), 0);
}

TEST_F(UserControls, GoalieFreezesAPuckHeldMoreThan50Frames) {
  // 50 frames are still allowed and 51 freeze, so the limit is compared with "greater than".
  for (int frames : {50, 51}) {
    Steer(kGoalie);
    GivePuck(kGoalie);
    auto& goalie = static_cast<tGoalie&>(Object(kGoalie));
    // Stance and flags are cleared per row, so that a stance of 9 seen below can only come from
    // this row's step.
    goalie.goalie.stance = 0;
    goalie.goalie.stateFlags = 0;
    // Receiving starts the frame count over. Without it the second row would count on from 50 and
    // fail the check of the count.
    CPuckReceive::OnReceive(SKATER_Get(kGoalie));
    for (int i = 0; i < frames; ++i) CPuckReceive::DoFrame();
    ASSERT_EQ(CPuckReceive::FrameCount(), frames);
    Step(kGoalie, Word0(0));
    EXPECT_EQ(goalie.goalie.stance == 9, frames > USERCTL_GOALIE_FREEZE_FRAMES) << frames;
    SKATER_ReleasePuck();
  }
}

TEST_F(UserControls, GoalieChargingAPassDoesNotFreeze) {
  Steer(kGoalie);
  GivePuck(kGoalie);
  auto& goalie = static_cast<tGoalie&>(Object(kGoalie));
  goalie.goalie.stance = 0;
  CPuckReceive::OnReceive(SKATER_Get(kGoalie));
  // 60 frames are well past the limit, so without the held button the goalie would freeze in the
  // next step.
  for (int i = 0; i < 60; ++i) CPuckReceive::DoFrame();
  Step(kGoalie, Word0(kShoot));
  EXPECT_NE(goalie.goalie.stance, 9);
  Step(kGoalie, Word0(0));
  ASSERT_NE(Find("releasePuck"), nullptr);
  // The button was down for one step, yet the release gives 4950 units, half of the 9900 that make
  // a second in the burst test.
  EXPECT_EQ(Find("releasePuck")->a, 4950.0f);
  EXPECT_EQ(Find("releasePuck")->b, 1.0f);
}

TEST_F(UserControls, FaceoffDrawDirectionFromTheAimOrTheSide) {
  // Position 4 is the centre, the only one of the two tried here who may draw.
  SKATER_GetRole(kSkater)->faceoffPosition = 4;
  FACEOFF_SetState(2);
  Step(kSkater, Word0(kPass, 200, 1));
  ASSERT_NE(Find("faceoffDraw"), nullptr);
  // An aim of 200 is 200 / 32 = 6.25 eighths of a turn, which is octant 6.
  EXPECT_EQ(Find("faceoffDraw")->a, 6.0f);
  Seen().clear();
  Skating(kSkater).SetSide(1);
  // This step lets the button go, so that the one in the next step is a new press. It carries no
  // aim, so the side decides.
  Step(kSkater, Word0(0));
  Step(kSkater, Word0(kPass));
  EXPECT_EQ(Find("faceoffDraw")->a, 4.0f);
  // Not the centre: nothing.
  Seen().clear();
  SKATER_GetRole(kSkater)->faceoffPosition = 3;
  Step(kSkater, Word0(0));
  Step(kSkater, Word0(kPass));
  EXPECT_TRUE(Seen().empty());
}

// A button decides the move before the second direction is looked at: kSaucer with 67 gives 2
// where 67 alone gives 4. Straight up or down (64 and 192) gives no move, and 60 and 195 fall on
// the same side of that line.
TEST_F(UserControls, FightMovesFromButtonsAndTheSecondDirection) {
  static_cast<tPlayer&>(Object(kSkater)).player.fighting = 1;
  struct Row {
    uint32_t buttons;
    int mode;
    int second;
    int move;
  };
  // 60/256 of a turn is 84.4 degrees, 64 is 90, 67 is 94.2, 192 is 270, 195 is 274.2.
  const Row rows[] = {{0, 0, 0, 0},  {0, 1, 60, 3},  {0, 1, 64, 0},     {0, 1, 67, 4},     {0, 1, 192, 0},
                      {0, 1, 195, 3}, {kSaucer, 1, 67, 2}, {kPass, 0, 0, 2}, {kCheck, 0, 0, 1}, {kShoot, 1, 67, 1}};
  for (const Row& row : rows) {
    Seen().clear();
    Step(kSkater, Word0(0));
    // The neutral step reports a fightInput of its own, even though its move is 0, and has to be
    // dropped before counting.
    Seen().clear();
    Step(kSkater, Word0(row.buttons, 0, row.mode, row.second));
    ASSERT_EQ(Count("fightInput"), 1);
    EXPECT_EQ(Find("fightInput")->a, float(row.move)) << row.second << " " << row.buttons;
  }
  static_cast<tPlayer&>(Object(kSkater)).player.fighting = 0;
}

TEST_F(UserControls, BlockedPlayerIsLeftAlone) {
  // One hold bit is enough to suppress the handling, although the player is steered and a button
  // is pressed.
  Skating(kSkater).canSkate.holdFlags = 0x1;
  Step(kSkater, Word0(kShoot));
  EXPECT_TRUE(Seen().empty());
  Skating(kSkater).canSkate.holdFlags = 0;
}

TEST_F(UserControls, DekeSideEventCarriesTheHandleAndTheOtherSide) {
  struct Seen10 {
    // The listener captures nothing, so it can reach the received bytes only through static
    // storage. That storage outlives the test and is cleared before use.
    static std::vector<uint8_t>& bytes() {
      static std::vector<uint8_t> b;
      return b;
    }
  };
  Seen10::bytes().clear();
  ASSERT_TRUE(EVENTS_Init());
  EVENTS_Broadcaster()->AddListener(
      10,
      [](const GameEvent& e) {
        const auto* p = static_cast<const uint8_t*>(e.payload);
        Seen10::bytes().assign(p, p + 2);
      },
      -1);
  USERCTL_BroadcastDekeSide(7, 1);
  // The broadcaster is shut down before the assertions, because a failed ASSERT leaves the test at
  // once and would skip it.
  EVENTS_Shutdown();
  ASSERT_EQ(Seen10::bytes().size(), 2u);
  EXPECT_EQ(Seen10::bytes()[0], 7);
  // Side 1 was sent and the event carries 0, so listeners read the opposite side.
  EXPECT_EQ(Seen10::bytes()[1], 0);
}

}  // namespace

namespace {

TEST_F(UserControlsWorld, APlayerCarriesTheControllerThatSteersHimAndHisLocomotionStartsAfresh) {
  const int a = 5, b = 6;
  Skating(kSkater).canSkate.controller = -1;
  DataProviderManager::Init();
  USERASS_Init();
  Record();
  Controller().team = 0;
  Object(a).Action()->thinkCountdown = 0;
  ASSERT_EQ(USERASS_Bind(a, &Controller()), 1);
  EXPECT_EQ(Skating(a).canSkate.controller, 0);
  // Binding sets the countdown from 0 to 3; the player's number and the countdown must change
  // together with the controller.
  EXPECT_EQ(Object(a).Action()->thinkCountdown, 3);
  // One controller steers one player, so binding b has to take it off a without a separate
  // release.
  ASSERT_EQ(USERASS_Bind(b, &Controller()), 1);
  EXPECT_EQ(Skating(a).canSkate.controller, -1);
  EXPECT_EQ(Skating(b).canSkate.controller, 0);
  USERASS_Release(&Controller());
  EXPECT_EQ(Skating(b).canSkate.controller, -1);
  // Points the controller back at the skater the fixture works with, after the release left it
  // without one.
  Controller().object = int8_t(kSkater);
}

}  // namespace

namespace {

// Random words through the decoding against a model that takes the fields
// by division and keeps the press sets of each step.
TEST(UserInputDecoding, RandomStepsAgainstAModelOfFieldsAndPresses) {
  USERCTL_InitButtons();
  // The fixed seed makes a failing step repeat with the same words.
  std::mt19937 random(7117);
  UserController record{};
  std::set<int> before, latched;
  for (int step = 0; step < 3000; ++step) {
    const uint32_t word0 = random(), word1 = random();
    const UserInput in = USERCTL_DecodeWords(word0, word1, &record);
    // This holds only while the reverse-aim modifier is off, which the test that sets it takes
    // care of. The aim mode copy is left out of the model, since a random 0x400 bit can override
    // it.
    EXPECT_EQ(in.aimDirection, int(word0 % 256));
    EXPECT_EQ(in.secondDirection, int(word0 / 256 % 256));
    EXPECT_EQ(in.aimMode, int(word0 / 65536 % 4));
    EXPECT_EQ(in.stickDirection, int(word1 / 4 % 256));
    EXPECT_EQ(in.stickDeflection, int(word1 / 262144 % 256));
    std::set<int> now;
    // Dividing by 262144 drops the lower 18 bits, and the 14 buttons fill the word up to bit 31.
    for (int b = 0; b < 14; ++b)
      if (word0 / 262144 / (1u << b) % 2) now.insert(b);
    std::set<int> nowLatched;
    for (int b = 0; b < 14; ++b) {
      const bool down = now.count(b) != 0, was = before.count(b) != 0;
      EXPECT_EQ((in.held >> b & 1) != 0, down) << step;
      EXPECT_EQ((in.pressed >> b & 1) != 0, down && !was) << step;
      EXPECT_EQ((in.released >> b & 1) != 0, !down && was) << step;
      // A new press always latches, while a button that stays down is latched only if it still
      // was. A press that a handler has cleared thus stays cleared until the button is let go and
      // pressed again.
      if (down && (was ? latched.count(b) != 0 : true)) nowLatched.insert(b);
      EXPECT_EQ((record.Latched() >> b & 1) != 0, nowLatched.count(b) != 0) << step;
    }
    // A handler clears a latched press now and then.
    if (step % 7 == 0 && !nowLatched.empty()) {
      const int b = *nowLatched.begin();
      // The latch is cleared through the reference in the record and in the model alike, so the
      // following steps show whether the decoding brings it back.
      record.Latched() &= ~(1u << b);
      nowLatched.erase(b);
    }
    before = now;
    latched = nowLatched;
  }
}

}  // namespace
