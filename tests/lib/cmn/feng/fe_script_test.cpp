/*
 * Checks how a script's time moves, which events fire on the way and what its tracks write into an
 * object's properties. The fixture builds one object by hand and puts it in a running package.
 * Tests then move time either through package.Update, which advances the script and fires events,
 * or through At, which evaluates the first track alone. Fired turns the fake host's call log back
 * into event times, and Value reads the float that most of the tracks write. The last test needs
 * none of this: it compares quaternion interpolation with a double precision model.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>

#include "fake_feng_host.h"
#include "lib/cmn/feng/fe_package.h"
#include "lib/cmn/feng/fe_package_reader.h"
#include "lib/cmn/feng/fengine.h"

namespace {

// One image in a running package, its "Init" script of length 100 with a
// float track on the pivot's x and events that reach the game at once.
class FEScriptTest : public ::testing::Test {
 protected:
  void SetUp() override {
    engine.host = &host;
    package.SetName("script.fng");
    package.flags = FEPKG_RUNNING;
    object = FEPackageReader::CreateObject(FE_IMAGE, 84);
    object->id = 1;
    object->Floats(0)[3] = 0;
    // Alpha is an integer in the fourth property word, hence the memcpy. It must not stay 0,
    // because EvaluateTracks passes over the pivot track at alpha 0.
    int32_t alpha = 255;
    std::memcpy(object->props + 12, &alpha, 4);
    script = AddScript("Init", 100, 0);
    object->current = script;
    package.objects.Append(object);
  }
  FEScript* AddScript(const char* name, uint32_t length, uint32_t flags) {
    auto* s = new FEScript;
    s->SetScriptName(name);
    s->length = length;
    s->flags = flags;
    object->scripts.Append(s);
    return s;
  }
  static FETrack& FloatTrack(FEScript* s, uint8_t interpolation, uint8_t timeMode, float base,
                             std::initializer_list<std::pair<int32_t, float>> keys) {
    s->AllocateTracks(1);
    FETrack& t = s->tracks[0];
    t.valueType = FEVALUE_FLOAT;
    t.valueSize = 4;
    t.interpolation = interpolation;
    t.timeMode = timeMode;
    t.length = static_cast<int32_t>(s->length);
    // Track offsets count 4-byte words, so 4 means byte 16 of the properties, the float that Value
    // reads.
    t.offset = 4;
    std::memcpy(t.base.value, &base, 4);
    for (const auto& [time, value] : keys) {
      auto* k = new FEKey;
      k->time = time;
      std::memcpy(k->value, &value, 4);
      t.keys.Append(k);
    }
    return t;
  }
  static void Events(FEScript* s, std::initializer_list<uint32_t> times) {
    s->ResizeEvents(static_cast<uint32_t>(times.size()));
    uint32_t i = 0;
    // The message id is the event's own time, which lets Fired read the times back from the log.
    for (uint32_t time : times) s->events[i++] = {time, -1, time};
  }
  std::vector<uint32_t> Fired() {
    std::vector<uint32_t> times;
    // "OnGameMessage " takes 14 characters and eight hex digits follow, so 0000005A gives 90.
    // Clearing the log afterwards makes the next call report new events alone.
    for (const std::string& call : host.Calls("OnGameMessage")) times.push_back(std::stoul(call.substr(14, 8), nullptr, 16));
    host.calls.clear();
    return times;
  }
  float Value() { return object->Floats(4)[0]; }
  float At(int32_t time) {
    script->time = time;
    package.updateEngine = &engine;
    FETrack_Evaluate(script->tracks[0], time, object->props);
    return Value();
  }

  FakeFEngHost host;
  FEngine engine;
  FEPackage package;
  FEObject* object = nullptr;
  FEScript* script = nullptr;
};

TEST_F(FEScriptTest, EndingWithoutFollowingScriptFiresUpToTheEndAndRestsAtLengthPlusOne) {
  FloatTrack(script, FEINTERP_LINEAR, FETIME_CLAMP, 0.0f, {{0, 0.0f}, {100, 10.0f}});
  // 90 + 20 = 110 runs past the length of 100, so the span from 90 to 100 fires with both ends
  // included. 89 lies before it and 101 beyond it.
  Events(script, {89, 90, 95, 100, 101});
  script->time = 90;
  package.Update(&engine, 20);
  EXPECT_EQ(Fired(), (std::vector<uint32_t>{90, 95, 100}));
  EXPECT_EQ(script->time, 101);
  EXPECT_FLOAT_EQ(Value(), 10.0f);
  // The track yields values from 0 to 10, so a -1 that survives proves the second update wrote
  // nothing.
  object->Floats(4)[0] = -1.0f;
  package.Update(&engine, 20);
  EXPECT_EQ(script->time, 101);
  EXPECT_FLOAT_EQ(Value(), -1.0f) << "a finished script is not evaluated again";
  EXPECT_TRUE(Fired().empty());
}

TEST_F(FEScriptTest, FollowingScriptTakesOverWithTheOverflow) {
  FEScript* next = AddScript("Next", 50, 0);
  Events(next, {0, 5, 10});
  Events(script, {99});
  script->following = next;
  // 110 overshoots the end by 10, and the next script starts with that 10. Its events at 0 and 5
  // fire in the same update, after 99. The one at 10 waits, since the end of a step is not
  // included.
  script->time = 90;
  package.Update(&engine, 20);
  EXPECT_EQ(object->current, next);
  EXPECT_EQ(next->time, 10);
  EXPECT_EQ(script->time, 0);
  EXPECT_EQ(Fired(), (std::vector<uint32_t>{99, 0, 5}));
}

TEST_F(FEScriptTest, LoopingScriptWrapsAndFiresBothParts) {
  // Flag 1 makes the script loop, so 110 wraps to 10. Event 10 is left for the next update, which
  // starts there; firing it now as well would send it twice.
  script->flags = 1;
  Events(script, {0, 9, 10, 95, 100});
  script->time = 90;
  package.Update(&engine, 20);
  EXPECT_EQ(Fired(), (std::vector<uint32_t>{95, 100, 0, 9}));
  EXPECT_EQ(script->time, 10);
}

TEST_F(FEScriptTest, LinearClampTrackAddsTheBase) {
  FloatTrack(script, FEINTERP_LINEAR, FETIME_CLAMP, 5.0f, {{0, 0.0f}, {100, 10.0f}});
  EXPECT_FLOAT_EQ(At(50), 10.0f);
  EXPECT_FLOAT_EQ(At(150), 15.0f);
  // The same keys as integers: 0 + trunc(5.5 + 0.5) + 5 at time 55.
  FETrack& t = script->tracks[0];
  t.valueType = FEVALUE_INT;
  const int32_t zero = 0, ten = 10, five = 5;
  std::memcpy(t.keys.head->value, &zero, 4);
  std::memcpy(t.keys.tail->value, &ten, 4);
  std::memcpy(t.base.value, &five, 4);
  FETrack_Evaluate(t, 55, object->props);
  int32_t value = 0;
  std::memcpy(&value, object->props + 16, 4);
  EXPECT_EQ(value, 11);
}

TEST_F(FEScriptTest, StepTrackHoldsEachKeyUntilTheNextAndTheLastBeyond) {
  // The large base would show if it were added: the first key would read 101 instead of 1.
  FloatTrack(script, FEINTERP_STEP, FETIME_CLAMP, 100.0f, {{0, 1.0f}, {100, 2.0f}});
  EXPECT_FLOAT_EQ(At(0), 1.0f);
  EXPECT_FLOAT_EQ(At(99), 1.0f);
  EXPECT_FLOAT_EQ(At(100), 2.0f);
  EXPECT_FLOAT_EQ(At(150), 2.0f);
  EXPECT_FLOAT_EQ(At(-5), 100.0f) << "before time 0: the base key";
}

TEST_F(FEScriptTest, LoopReflectAndOtherTimeModes) {
  // The stretch from the last key round to the first is 100 - 60 + 20 = 60 long. Time 80 is 20
  // into it and gives about 26.67; time 10 is 50 into it and gives about 6.67.
  FloatTrack(script, FEINTERP_LINEAR, FETIME_LOOP, 0.0f, {{20, 0.0f}, {60, 40.0f}});
  EXPECT_FLOAT_EQ(At(40), 20.0f);
  EXPECT_FLOAT_EQ(At(60), 40.0f);
  EXPECT_FLOAT_EQ(At(80), 40.0f - 40.0f * 20.0f / 60.0f) << "past the last key: on toward the first";
  EXPECT_FLOAT_EQ(At(10), 40.0f - 40.0f * 50.0f / 60.0f) << "before the first key: from the last";
  script->tracks[0].timeMode = FETIME_REFLECT;
  EXPECT_FLOAT_EQ(At(160), At(40)) << "reflected at 2L - t";
  script->tracks[0].timeMode = 5;
  EXPECT_FLOAT_EQ(At(40), 0.0f) << "an unknown mode gives the base";
}

TEST_F(FEScriptTest, CapturingTrackWithoutKeysGivesTheBase) {
  FETrack& t = FloatTrack(script, FEINTERP_LINEAR_CAPTURE, FETIME_CLAMP, 7.0f, {});
  object->Floats(4)[0] = 3.0f;
  object->ApplyScriptBase();
  EXPECT_FLOAT_EQ(At(50), 7.0f);
  auto* k = new FEKey;
  k->time = 0;
  t.keys.Append(k);
  object->Floats(4)[0] = 3.0f;
  object->ApplyScriptBase();
  float captured = 0;
  std::memcpy(&captured, t.keys.head->value, 4);
  // The key stores the current value less the base, 3 - 7 = -4. Evaluation adds the base again, so
  // the track starts from 3 without a jump.
  EXPECT_FLOAT_EQ(captured, 3.0f - 7.0f);
}

TEST_F(FEScriptTest, AlphaZeroEvaluatesOnlyTheColourTrack) {
  script->AllocateTracks(2);
  FETrack& colour = script->tracks[0];
  colour.valueType = FEVALUE_COLOR;
  colour.valueSize = 16;
  colour.interpolation = FEINTERP_LINEAR;
  colour.offset = 0;  // no keys: writes the base, alpha 0
  FETrack& pivot = script->tracks[1];
  pivot.valueType = FEVALUE_FLOAT;
  pivot.valueSize = 4;
  pivot.offset = 4;
  const float nine = 9.0f;
  std::memcpy(pivot.base.value, &nine, 4);
  // The pivot track would write 9 here. A value still at 1 shows that it was skipped once the
  // colour track before it had set alpha to 0.
  object->Floats(4)[0] = 1.0f;
  script->time = 10;
  package.updateEngine = &engine;
  package.EvaluateTracks(object, script);
  EXPECT_EQ(object->Color().a, 0);
  EXPECT_FLOAT_EQ(Value(), 1.0f);
  EXPECT_TRUE(colour.Finished());
  EXPECT_FALSE(pivot.Finished());
}

// Slerp in double precision, taking the short arc.
void ModelSlerp(const float q[4], const float r[4], double f, double out[4]) {
  double d = 0;
  double to[4];
  for (int i = 0; i < 4; ++i) d += double{q[i]} * r[i];
  for (int i = 0; i < 4; ++i) to[i] = d < 0 ? -double{r[i]} : r[i];
  d = std::fabs(d);
  // Rounding can lift the dot product just above 1, where acos gives NaN. At an angle near 0 the
  // division by sin(theta) would fail too, so q is returned as it is.
  const double theta = std::acos(std::min(d, 1.0));
  for (int i = 0; i < 4; ++i)
    out[i] = theta < 1e-9 ? q[i] : (q[i] * std::sin((1 - f) * theta) + to[i] * std::sin(f * theta)) / std::sin(theta);
}

TEST_F(FEScriptTest, SlerpTakesTheShortArcAgainstADoubleModel) {
  const float s = std::sqrt(0.5f);
  const float q[4] = {0, 0, 0, 1};
  // With q = (0,0,0,1) the dot product is the last component: -s, s, -0.5 and 0. That covers two
  // negated targets, a plain one and the right angle where neither arc is shorter.
  const float rows[][4] = {{0, 0, -s, -s}, {0, s, 0, s}, {0.5f, -0.5f, 0.5f, -0.5f}, {0, 0, 1, 0}};
  for (const auto& r : rows) {
    for (float f : {0.25f, 0.5f, 0.9f}) {
      float got[4];
      double want[4];
      FEQuat_Slerp(q, r, f, got);
      ModelSlerp(q, r, f, want);
      for (int i = 0; i < 4; ++i) EXPECT_NEAR(got[i], want[i], 1e-5) << f << " " << i;
    }
  }
  // Negative dot: the halfway point of (0,0,0,1) and -(0,0,s,s) is a 22.5 degree turn, not 157.5.
  float half[4];
  FEQuat_Slerp(q, rows[0], 0.5f, half);
  EXPECT_NEAR(half[3], std::cos(3.14159265f / 8.0f), 1e-5);
}

}  // namespace
