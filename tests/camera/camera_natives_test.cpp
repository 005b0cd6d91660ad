/*
 * Checks the camera helper functions and three camera behaviours against results worked out by
 * hand. The first fixture starts the runtime on a written archive, and StepTime sets the step that
 * the time-dependent helpers read. Plain helpers are called directly, and the table lookup goes
 * through its function descriptor. The behaviour fixture adds a container, one activation slot and
 * a context that supplies inputs and records outputs, so a test fills inputs, sends an event and
 * reads what was set or fired. The fake world holds the puck, players and shot reference that the
 * code under test asks for.
 */
#include <array>
#include <cmath>
#include <map>

#include "behaviour/runtime.h"
#include "korund_fixture.h"
#include "platform/math/rand.h"

namespace {

constexpr double kCameraNativesPi = 3.14159265358979323846;

class CameraNatives : public KorundFixture {
 protected:
  // The order counts: the base fixture comes first, and the archive has to be written before
  // Start.
  void SetUp() override {
    KorundFixture::SetUp();
    WriteArchive(KorundArchive());
    Start();
  }
  // Sets the step time the natives read, with no mode running.
  void StepTime(float dt) { KORUND_Step(dt); }
  // Calls a native the way the runtime does, with an array of pointers, one for each argument. The
  // element number sits in the upper 16 bits of the function id. The extra count is in values, not
  // pairs, and the result starts at -1 so that a handler that writes nothing shows up.
  float CallFloat(uint16_t element, std::vector<float> args, int32_t extra = 0) {
    const CFunctionDesc* desc = FindFunction(static_cast<uint32_t>(element) << 16);
    std::vector<const void*> pointers;
    for (float& arg : args) pointers.push_back(&arg);
    float result = -1;
    desc->handler->Call(pointers.data(), &result, extra);
    return result;
  }
};

TEST_F(CameraNatives, SpringStepRunsTenIterationsAUnitUpToTwelveUnits) {
  // No damping or stiffness: each iteration moves the value by velocity / 10.
  const struct {
    float dt;
    // Only whole iterations run: 0.04 gives 0.4 and so none, 0.25 gives 2.5 and so two of 0.1
    // each, and 20 is cut to 12 units, which makes 120 iterations.
    float moved;
  } cases[] = {{0.04f, 0.0f}, {0.25f, 0.2f}, {20.0f, 12.0f}};
  for (const auto& c : cases) {
    StepTime(c.dt);
    float velocity = 1.0f;
    EXPECT_NEAR(SpringStep(5.0f, &velocity, 5.0f, 0, 0, 0, 100), 5.0f + c.moved, 1e-4f) << c.dt;
  }
  // The speed limit holds the velocity; a critically damped spring settles on the target.
  StepTime(12.0f);
  float velocity = 0.0f;
  SpringStep(0.0f, &velocity, 1000.0f, 0, 1.0f, 0, 3.0f);
  EXPECT_LE(std::fabs(velocity), 3.0f);
  velocity = 0.0f;
  float value = 0.0f;
  // Damping 0.6 is critical for stiffness 0.09, since 2 x sqrt(0.09) = 0.6, so the value comes to
  // rest without swinging around the target.
  for (int i = 0; i < 20; ++i) value = SpringStep(value, &velocity, 100.0f, 0.6f, 0.09f, 0, 1000);
  EXPECT_NEAR(value, 100.0f, 0.5f);
}

TEST_F(CameraNatives, SpringStepPullsATargetInsideTheDeadZoneTowardTheValue) {
  StepTime(0.1f);  // one iteration
  float velocity = 0.0f;
  // d / deadZone = 0.5: the target becomes 10 + 0.5 x 4; stiffness 1 moves v but not yet the value.
  EXPECT_NEAR(SpringStep(10.0f, &velocity, 14.0f, 0, 1.0f, 8.0f, 100), 10.0f, 1e-5f);
  // The pulled target is 12, so the remaining distance is 2, and one iteration adds 1 x 2 / 10 =
  // 0.2. The value moved with the old velocity of 0, which is why it is still 10.
  EXPECT_NEAR(velocity, 0.2f, 1e-5f);
  velocity = 0.0f;
  // Scaling alone would leave a small velocity here, so the exact 0 below shows that a small
  // enough share is cut off completely.
  SpringStep(10.0f, &velocity, 10.2f, 0, 1.0f, 8.0f, 100);  // share 0.025: no pull at all
  EXPECT_EQ(velocity, 0.0f);
}

TEST_F(CameraNatives, ScalarHelpersFollowTheirRules) {
  // The step is rate times time and may pass the target: 3 x 0.5 = 1.5 is kept although the target
  // is 1. With 5 x 0.5 = 2.5 the result is the target itself.
  EXPECT_FLOAT_EQ(MoveToward(0, 1, 3, 0.5f), 1.5f);
  EXPECT_FLOAT_EQ(MoveToward(0, 1, 5, 0.5f), 1.0f);
  EXPECT_FLOAT_EQ(MoveToward(2, 2, 5, 0.5f), 2.0f);
  EXPECT_FLOAT_EQ(MoveToward(3, 1, 1, 0.5f), 2.5f);
  // An input range of zero width gives the first output instead of dividing by zero.
  EXPECT_FLOAT_EQ(RemapClamped(5, 2, 2, 7, 9), 7.0f);
  EXPECT_FLOAT_EQ(RemapClamped(5, 0, 10, 0, 100), 50.0f);
  EXPECT_FLOAT_EQ(RemapClamped(-5, 10, 0, 0, 100), 100.0f);  // clamped to 0, reversed ends
  // A middle key of 3 lies exactly halfway between -2 and 8 and 0 does not, so even and uneven
  // spacing are both covered. Past the last key the curve holds its end value.
  for (const float mid : {0.0f, 3.0f}) {
    EXPECT_FLOAT_EQ(CurveThrough3(-2, -2, mid, 8, 10, 20, 50), 10.0f) << mid;
    EXPECT_FLOAT_EQ(CurveThrough3(mid, -2, mid, 8, 10, 20, 50), 20.0f) << mid;
    EXPECT_FLOAT_EQ(CurveThrough3(8, -2, mid, 8, 10, 20, 50), 50.0f) << mid;
    EXPECT_FLOAT_EQ(CurveThrough3(99, -2, mid, 8, 10, 20, 50), 50.0f) << mid;
  }
  // Shifts the first angle by a full turn to bring it next to the second, so the result may lie
  // outside -pi to pi: 3 near -3 becomes about -3.283.
  EXPECT_NEAR(WrapNear(3.0f, -3.0f), 3.0f - 2 * kCameraNativesPi, 1e-6);
  EXPECT_NEAR(WrapNear(-3.0f, 3.0f), 2 * kCameraNativesPi - 3.0f, 1e-6);
  // Looking along -z is heading 0, and looking down gives a positive pitch: equal parts down and
  // forward make 45 degrees.
  const Vector3 angles = DirectionToAngles({0, -1, -1});
  EXPECT_NEAR(angles.x, kCameraNativesPi / 4, 1e-6);
  EXPECT_NEAR(angles.y, 0.0f, 1e-6);
}

TEST_F(CameraNatives, TableLookupTakesItsKeysEitherWayRound) {
  // The first argument is the key to look up, followed by key and value pairs. Key 2 lies halfway
  // between 1 and 3, so the result is halfway between 10 and 30. Keys beyond either end take the
  // end's value.
  EXPECT_FLOAT_EQ(CallFloat(40029, {2, 5, 50, 3, 30, 1, 10}), 20.0f);
  EXPECT_FLOAT_EQ(CallFloat(40029, {2, 1, 10, 3, 30, 5, 50}), 20.0f);
  EXPECT_FLOAT_EQ(CallFloat(40029, {0, 1, 10, 3, 30, 5, 50}), 10.0f);
  EXPECT_FLOAT_EQ(CallFloat(40029, {9, 1, 10, 3, 30, 5, 50}), 50.0f);
  EXPECT_FLOAT_EQ(CallFloat(40029, {6, 1, 10, 3, 30, 5, 50, 7, 90}, 2), 70.0f);  // an extra pair
}

TEST_F(CameraNatives, OrbitPointNegatesZWhenMirrored) {
  const Vector3 plain = OrbitPoint(30, 1000, {100, 0, 200});
  EXPECT_NEAR(plain.y, 500.0f, 1e-3f);
  // The angle is in degrees: the height is 1000 x sin 30 = 500, and the point lies 1000 x cos 30 =
  // 866.0254 toward -z from the centre. Mirroring negates the finished z, centre included, so
  // about -666 becomes 666.
  EXPECT_NEAR(plain.z, 200.0f - 866.0254f, 1e-3f);
  KORUND_SetMirrorPolicy(0);
  KORUND_RequestMode(2, 0.0f);
  KORUND_Step(1.0f);
  // Without the mirror really on, the comparison below would say nothing about it, so the test
  // stops here if the mode did not bring it.
  ASSERT_TRUE(KORUND_GetMirror());
  const Vector3 mirrored = OrbitPoint(30, 1000, {100, 0, 200});
  EXPECT_EQ(mirrored.x, plain.x);
  EXPECT_EQ(mirrored.z, -plain.z);
}

TEST_F(CameraNatives, TheSideSettlesAtOnceOnACarrierAndLateOnALoosePuck) {
  world.players[3] = KorundPlayer{{0, 0, 0}, {0, 0, 0}, true};
  world.players[4] = KorundPlayer{{0, 0, 0}, {0, 0, 0}, false};
  world.puck.carrier = 3;
  KORUND_SideTracker() = {0, 0, 0.0f};
  StepTime(1.0f);
  // The time is added while the tracked sides still differ, and the carrier's side settles in the
  // same call. That leaves 1.0 until the next call finds them equal.
  KORUND_AdvanceSideTracker(2.5f);
  EXPECT_EQ(KORUND_SideTracker().settledSide, 1);
  EXPECT_EQ(KORUND_SideTracker().looseTime, 1.0f) << "reset only when the sides agree";
  KORUND_AdvanceSideTracker(2.5f);
  EXPECT_EQ(KORUND_SideTracker().looseTime, 0.0f);
  world.puck.carrier = -1;
  std::vector<int> settled;
  for (int step = 0; step < 4; ++step) {
    KORUND_AdvanceSideTracker(2.5f);
    settled.push_back(KORUND_SideTracker().settledSide);
  }
  EXPECT_EQ(settled, (std::vector<int>{1, 1, 0, 0})) << "loose for 1, 2, then 3 > 2.5";
  world.puck.carrier = 4;
  KORUND_AdvanceSideTracker(2.5f);
  EXPECT_EQ(KORUND_SideTracker().settledSide, -1) << "a carrier's side settles at once";
}

TEST_F(CameraNatives, TargetPointCodes) {
  world.puck = KorundPuck{{100, 0, 200}, {2, 1, 3}, false, -1};
  world.players[7] = KorundPlayer{{-50, 60, 700}, {4, 0, -5}, false};
  world.shotReference = {10, 20, -30};
  KORUND_SetSubject(7);
  const Vector3 offset = {1, 2, 3};
  struct Case {
    const char* what;
    int32_t code;
    int carrier;
    Vector3 expected;
  } cases[] = {
      {"subject player", 98, -1, {-49, 62, 703}},
      {"shot reference, z turned", 99, -1, {11, 22, -33}},
      {"loose puck with its lead", 100, -1, {106, 0, 209}},
      {"carrier, side clear", 101, 7, {-50 + 8, 60, 700 - 1 - 10}},
      {"a row target", 0, -1, {101, 2, 203}},
      {"an unanswered code starts from the puck", 5, -1, {101, 2, 203}},
  };
  for (const Case& c : cases) {
    world.puck.carrier = c.carrier;
    const Vector3 got = TargetPoint(c.code, 1, offset);
    EXPECT_NEAR(got.x, c.expected.x, 1e-4f) << c.what;
    EXPECT_NEAR(got.y, c.expected.y, 1e-4f) << c.what;
    EXPECT_NEAR(got.z, c.expected.z, 1e-4f) << c.what;
    if (c.code != 99) {
      EXPECT_EQ(KORUND_LastTargetPoint().x, got.x) << c.what;
    }
  }
  EXPECT_EQ(world.aimBones.back(), "upback");
  // The second argument picks the bone: 1 asked for upback above, and 2 asks for head. Code 0 also
  // passes an aim shift, while code 4 leaves it at 0.
  TargetPoint(0, 2, {0, 0, 0});
  EXPECT_EQ(world.aimShift, 2.0f);
  EXPECT_EQ(world.aimBones.back(), "head");
  TargetPoint(4, 2, {0, 0, 0});
  EXPECT_EQ(world.aimShift, 0.0f);
  world.players[7].sideFlag = true;
  world.puck.carrier = 7;
  EXPECT_NEAR(TargetPoint(100, 7, offset).z, 700 + 1 - 10, 1e-4f);
}

TEST_F(CameraNatives, RandomPercentDrawsFromTheInjectedGenerator) {
  PlatformRandom generator;
  generator.Seed(5);
  RAND_setgenerator(&generator);
  // Copied after seeding and before the first draw, so both run through the same sequence. The
  // comparison holds only while RandomPercent uses exactly one number for each call.
  PlatformRandom copy = generator;
  int below = 0;
  for (int i = 0; i < 200; ++i) {
    const bool drawn = RandomPercent(30);
    EXPECT_EQ(drawn, copy.Next() % 100u < 30u);
    below += drawn;
  }
  EXPECT_GT(below, 30);
  EXPECT_LT(below, 100);
  EXPECT_FALSE(RandomPercent(0));
  // The generator is a local, so the global pointer to it is cleared before it goes out of scope.
  RAND_setgenerator(nullptr);
}

// Inputs of any size for a camera behaviour started at top level; logs what it fires and sets.
class CameraBehaviourContext : public CBehaviourContextBase {
 public:
  void FireOutput(CBehaviourActivation*, int32_t output) override { fired.push_back(output); }
  const void* GetInput(CBehaviourActivation*, int32_t input) override {
    return input >= 0 && input < static_cast<int32_t>(inputs.size()) ? inputs[static_cast<size_t>(input)].data() : nullptr;
  }
  int32_t SetOutput(CBehaviourActivation*, int32_t output, const void* source) override {
    std::array<float, 3> value;
    std::memcpy(value.data(), source, sizeof value);
    outputs[output] = value;
    return 12;
  }
  int32_t ExtraInputValues(CBehaviourActivation*) override { return points; }
  // Each input is 16 zeroed bytes, enough for four floats, and inputs skipped by the resize read
  // as zero. The empty list needs its own check because its data pointer may be null, which memcpy
  // does not allow.
  void Set(size_t input, std::initializer_list<float> values) {
    if (inputs.size() <= input) inputs.resize(input + 1, std::vector<uint8_t>(16, 0));
    inputs[input].assign(16, 0);
    if (values.size() != 0) std::memcpy(inputs[input].data(), std::data(values), values.size() * 4);
  }
  // Stores the integer's bits unconverted, for inputs that the behaviour reads as integers.
  void SetInt(size_t input, int32_t value) {
    Set(input, {});
    std::memcpy(inputs[input].data(), &value, 4);
  }
  std::vector<std::vector<uint8_t>> inputs;
  std::vector<int32_t> fired;
  std::map<int32_t, std::array<float, 3>> outputs;
  int32_t points = 0;
};

class CameraBehaviours : public CameraNatives {
 protected:
  void TearDown() override {
    // Ends the activations while the runtime that they belong to is still up.
    root.Clear();
    CameraNatives::TearDown();
  }
  // In these tests input 0 starts a behaviour, 1 ends it and empties the slot, and 2 updates it.
  // The slot carries the activation from one send to the next.
  void Send(uint16_t element, int32_t input) {
    root.ActivateById(&slot, static_cast<uint32_t>(element) << 16, input, &context, 0);
  }
  CBehaviourContainer root;
  CBehaviourActivation* slot = nullptr;
  CameraBehaviourContext context;
};

TEST_F(CameraBehaviours, ChoosePointKeepsTheWinnerInItsHandler) {
  // Three extra inputs follow the fixed ones, so the candidates are inputs 2 to 4. Rule 0 takes
  // the one nearest to input 0, at distance 100, and rule 1 the farthest, at 300.
  context.points = 3;
  context.Set(0, {0, 0, 0});
  context.SetInt(1, 0);
  context.Set(2, {300, 0, 0});
  context.Set(3, {0, 100, 0});
  context.Set(4, {0, 0, -200});
  Send(40008, 0);
  EXPECT_EQ(context.outputs[0], (std::array<float, 3>{0, 100, 0}));
  context.SetInt(1, 1);
  Send(40008, 0);
  EXPECT_EQ(context.outputs[0], (std::array<float, 3>{300, 0, 0}));
  // Rule 3 measures from the shot reference; with no point at all the previous winner stays.
  world.shotReference = {0, 0, -190};
  context.SetInt(1, 3);
  Send(40008, 0);
  EXPECT_EQ(context.outputs[0], (std::array<float, 3>{0, 0, -200}));
  context.points = 0;
  Send(40008, 0);
  EXPECT_EQ(context.outputs[0], (std::array<float, 3>{0, 0, -200}));
  Send(40008, 1);
  EXPECT_EQ(slot, nullptr);
  EXPECT_EQ(context.fired, (std::vector<int32_t>{0, 0, 0, 0, 1}));
}

TEST_F(CameraBehaviours, EasedLimitMovesBetweenItsLimitsAsTheZoomConditionTurns) {
  StepTime(2.0f);
  context.Set(1, {10});   // low
  context.Set(2, {3});    // rate down
  context.Set(3, {40});   // high
  context.Set(4, {5});    // rate up
  context.Set(5, {25});   // start value, taken only with the condition on
  world.zoom = true;
  Send(40010, 0);
  EXPECT_EQ(context.outputs[0][0], 25.0f);
  std::vector<float> values;
  for (int step = 0; step < 3; ++step) {
    Send(40010, 2);
    values.push_back(context.outputs[0][0]);
  }
  world.zoom = false;
  for (int step = 0; step < 5; ++step) {
    Send(40010, 2);
    values.push_back(context.outputs[0][0]);
  }
  // Each update moves by rate x 2. With the condition on, 25 falls by 6 and the third step stops
  // at 10 instead of 7. With it off, the value climbs by 10 and stays at 40.
  EXPECT_EQ(values, (std::vector<float>{19, 13, 10, 20, 30, 40, 40, 40}));
}

TEST_F(CameraBehaviours, FramingZoomFramesBySizeOverDistanceAndAccumulates) {
  context.SetInt(0, 1);         // rule 1
  context.Set(1, {50});         // subject size
  context.Set(3, {2});          // rate a
  context.Set(4, {4});          // rate b
  context.Set(5, {0, 0, 1000}); // subject
  context.Set(6, {0, 0, 0});    // camera
  KORUND_SetMirrorPolicy(2);
  Send(40007, 0);
  Send(40007, 2);
  EXPECT_FLOAT_EQ(context.outputs[1][0], 200.0f);  // 50 / 1000 x 4000
  EXPECT_EQ(context.outputs[0], (std::array<float, 3>{200 * 4 * 0.75f, -200 * 2, 0}));
  context.SetInt(0, 0);
  Send(40007, 2);
  EXPECT_FLOAT_EQ(context.outputs[1][0], 50.0f);
  // Rule 0 uses the subject size as it is, without the distance. Its 50 x 4 x 0.75 = 150 is added
  // to the 600 from the first update.
  EXPECT_EQ(context.outputs[0][0], 600.0f + 150.0f);
  EXPECT_EQ(context.fired, (std::vector<int32_t>{0, 2, 2}));
}

}  // namespace
