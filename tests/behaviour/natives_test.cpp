/*
 * Checks the built-in functions and behaviours of the behaviour system by calling them through the
 * descriptors that the loaded .bhv libraries declare. The fixture loads the libraries and then
 * binds the natives to them, an order that tests which swap a library repeat after a shutdown.
 * Function tests pass raw 32-bit words through Call and compare the returned bytes with tables,
 * edge cases or a double-precision model. Behaviour tests start an element through the shared
 * slot, step time with root.Update, and read what the context logged as fired events and written
 * outputs. An element number is the high half of an id, so 910 is looked up as 0x38e0000.
 */
#include <climits>
#include <cmath>
#include <array>
#include <random>
#include <set>

#include "behaviour/matrix_helpers.h"
#include "behaviour_fixture.h"
#include "platform/math/runtime_rand.h"

namespace {

constexpr const char* kNativeSources[] = {"OxaColou.bhv", "OxaContr.bhv", "OxaFloat.bhv", "OxaIntMa.bhv",
                                          "OxaLogic.bhv", "OxaMisc.bhv",  "OxaTypes.bhv", "OxaNativ.bhv",
                                          "OxaStrin.bhv", "OxaTime.bhv",  "OxaVecto.bhv", "entities.bhv",
                                          "events.bhv"};
constexpr double kNativesPi = 3.14159265358979323846;

using Words = std::vector<uint32_t>;
// Arguments travel as raw 32-bit words, so a negative value keeps its two's complement bits: I(-3)
// holds 0xfffffffd.
Words I(int32_t v) { return {static_cast<uint32_t>(v)}; }
// Copies the bits and does not convert the value: Fl(1.5f) holds 0x3fc00000, where a cast would
// give 1.
Words Fl(float v) {
  uint32_t w;
  std::memcpy(&w, &v, 4);
  return {w};
}
// Packs several floats into one argument, such as a vector or a matrix. Fs({1, 2, 3}) is a single
// three-word argument, while Fl(1), Fl(2), Fl(3) are three separate ones; 898 and 899 in the float
// table show the two forms.
Words Fs(std::initializer_list<float> values) {
  Words words;
  for (float v : values) words.push_back(Fl(v)[0]);
  return words;
}

// A context with the extra counts a node would give, logging like RecordingContext.
class CountedContext : public RecordingContext {
 public:
  // Both counts start at 0, so a test that depends on them must set them before StartCounted.
  int32_t ExtraEventInputs(CBehaviourActivation*) override { return eventInputs; }
  int32_t ExtraEventOutputs(CBehaviourActivation*) override { return eventOutputs; }
  int32_t eventInputs = 0;
  int32_t eventOutputs = 0;
};

class NativesTest : public BehaviourTest {
 protected:
  void SetUp() override {
    BehaviourTest::SetUp();
    // The prints are cleared once loading is done, so that whatever is in host.prints afterwards
    // comes from OXAENGINE_InitLibraries. The registration test relies on this when it expects the
    // list to be empty.
    for (const char* name : kNativeSources) ASSERT_TRUE(LoadLibrary(DataSource(name))) << name;
    host.prints.clear();
    OXAENGINE_InitLibraries();
  }
  void TearDown() override {
    // A test may end with its behaviour still active, as the ticker test does, so the slot is
    // destroyed while the base fixture is still up.
    if (slot) slot->Destroy();
    // The random test installs a generator that is a local of its own body. The pointer has to be
    // dropped here, or later draws would go through an object that no longer exists.
    RUNTIME_setrandgenerator(nullptr);
    BehaviourTest::TearDown();
  }
  // Calls function `element` on the arguments; the result has its declared size.
  std::vector<uint8_t> Call(uint16_t element, const std::vector<Words>& args, int32_t extra = 0) {
    // The id is the element number shifted into the high 16 bits. An undeclared element is
    // recorded as a failure and gives an empty result, since without the descriptor neither the
    // result size nor the handler is known.
    const CFunctionDesc* desc = FindFunction(static_cast<uint32_t>(element) << 16);
    EXPECT_NE(desc, nullptr) << element;
    if (!desc) return {};
    std::vector<const void*> pointers;
    for (const Words& arg : args) pointers.push_back(arg.data());
    // The buffer is filled with 0xee and not with zero, so result bytes that a handler leaves
    // unwritten do not pass for a correct 0.
    std::vector<uint8_t> result(desc->resultSize, 0xee);
    // The handler gets one pointer per argument and no argument count. `extra` is how it learns
    // the number of variable arguments: 138 is called with an index, two values and extra 2.
    desc->handler->Call(pointers.data(), result.data(), extra);
    return result;
  }
  int32_t CallInt(uint16_t element, const std::vector<Words>& args, int32_t extra = 0) {
    return ReadInt(Call(element, args, extra).data());
  }
  std::vector<float> CallFloats(uint16_t element, const std::vector<Words>& args, size_t count, int32_t extra = 0) {
    const std::vector<uint8_t> bytes = Call(element, args, extra);
    std::vector<float> values(count);
    // When the declared result is shorter than count floats, nothing is copied and the values stay
    // zero, which avoids reading past the end of the bytes.
    if (bytes.size() >= count * 4) std::memcpy(values.data(), bytes.data(), count * 4);
    return values;
  }
  float CallFloat(uint16_t element, const std::vector<Words>& args) { return CallFloats(element, args, 1)[0]; }
  void StartNative(uint16_t element, int32_t input) { Start(static_cast<uint32_t>(element) << 16, input); }
  // Goes to the root directly in order to hand over `counted` in place of the default context. It
  // shares `slot` with the other tests' starts, so a second call with the same element reaches the
  // activation that is still running.
  void StartCounted(uint16_t element, int32_t input) {
    root.ActivateById(&slot, static_cast<uint32_t>(element) << 16, input, &counted, 0);
  }

  CountedContext counted;
};

TEST_F(NativesTest, EveryDeclaredNativeRegistersWithoutAReport) {
  // The streamed front() is evaluated only when the expectation fails, that is, when the list has
  // an element to show.
  EXPECT_TRUE(host.prints.empty()) << host.prints.front();
  for (uint16_t element : {64, 145, 347, 392, 453, 514, 590, 707, 896, 969}) {
    const CFunctionDesc* desc = FindFunction(static_cast<uint32_t>(element) << 16);
    ASSERT_NE(desc, nullptr) << element;
    EXPECT_NE(desc->handler.get(), UnregisteredFunction()) << element;
  }
  for (uint16_t element : {129, 134, 512, 768, 770})
    EXPECT_NE(FindBehaviour(static_cast<uint32_t>(element) << 16)->handler.get(), UnregisteredBehaviour()) << element;
}

TEST_F(NativesTest, ADeclarationNarrowerThanTheNativeStaysUnregistered) {
  OXAENGINE_ShutdownLibraries();
  // The declarations replace the ones from SetUp, hence the shutdown before and the new init
  // after. Element 910 (0x38e) returns three floats, 12 bytes, but is declared with 8; 909 (0x38d)
  // takes two vectors but is declared with one argument. Binding either would let the native write
  // or read beyond what the caller provides, so both must keep the placeholder handler.
  ASSERT_TRUE(LoadLibrary("library 896 1023\nfunction cross 0x38e0000 args 2 result 8\n"
                          "function dot 0x38d0000 args 1 result 4\n"));
  host.prints.clear();
  OXAENGINE_InitLibraries();
  EXPECT_EQ(FindFunction(0x38e0000)->handler.get(), UnregisteredFunction());
  EXPECT_EQ(FindFunction(0x38d0000)->handler.get(), UnregisteredFunction());
  // Two functions are refused, yet the heading for library 896 is printed once.
  EXPECT_EQ(host.Count("Unregistered functions in behaviour library 896:\n"), 1);
}

// One call and its integer result. `extra` is the count of variable arguments and stays 0 for
// functions of fixed arity.
struct IntRow {
  uint16_t element;
  std::vector<Words> args;
  int32_t extra;
  int32_t expected;
};

TEST_F(NativesTest, IntegerResultsFollowTheirTable) {
  // Points to keep when changing a native: a selection index outside the extra values gives 0 (138
  // with 2 or -1); division truncates towards zero, so -7 / 2 is -3 with remainder -1; float to
  // int truncates as well, -2.9 to -2; logic results are normalised, so 450 on 0 and 3 gives 1 and
  // not 3; and a byte widens without sign, 0xff to 255.
  const IntRow rows[] = {
      {64, {{1, 2, 3, 4}}, 0, 1},       {67, {{1, 2, 3, 4}}, 0, 4},
      {138, {I(1), I(10), I(20)}, 2, 20}, {138, {I(2), I(10), I(20)}, 2, 0},
      {138, {I(-1), I(10), I(20)}, 2, 0}, {142, {I(0), I(7)}, 1, 7},
      {384, {I(7), I(-3)}, 0, 4},       {385, {I(7), I(-3)}, 0, 10},
      {386, {I(7), I(-3)}, 0, -21},     {387, {I(-7), I(2)}, 0, -3},
      {388, {I(-7), I(2)}, 0, -1},      {389, {I(5)}, 0, -5},
      {390, {I(-5)}, 0, 5},             {391, {I(3), I(-4)}, 0, -4},
      {392, {I(3), I(-4)}, 0, 3},       {448, {I(1), I(2)}, 0, 1},
      {448, {I(1), I(0)}, 0, 0},        {449, {I(1), I(1), I(1)}, 3, 1},
      {449, {I(1), I(0), I(1)}, 3, 0},  {450, {I(0), I(0)}, 0, 0},
      {450, {I(0), I(3)}, 0, 1},        {451, {I(0), I(0), I(9)}, 3, 1},
      {452, {I(1), I(1)}, 0, 0},        {452, {I(0), I(4)}, 0, 1},
      {453, {I(0)}, 0, 1},              {453, {I(8)}, 0, 0},
      {578, {{0xff}}, 0, 255},          {579, {Fl(-2.9f)}, 0, -2},
      {579, {Fl(2.9f)}, 0, 2},          {580, {I(3), I(3)}, 0, 1},
      {581, {I(3), I(4)}, 0, 1},        {582, {I(4), I(4)}, 0, 1},
      {583, {I(4), I(4)}, 0, 0},        {584, {I(4), I(4)}, 0, 1},
      {585, {Fl(1.5f), Fl(1.5f)}, 0, 1}, {586, {Fl(1.5f), Fl(1.5f)}, 0, 0},
      {587, {Fl(1.5f), Fl(1.5f)}, 0, 1}, {588, {Fl(2.0f), Fl(1.5f)}, 0, 1},
      {589, {Fl(1.0f), Fl(1.5f)}, 0, 0}, {590, {I(3), I(2)}, 0, 0},
      {903, {Fs({1, 2, 3}), Fs({1, 2, 3})}, 0, 1}, {958, {Fs({1, 2, 3}), Fs({1, 2, 4})}, 0, 0},
      {942, {Fs({1, 2, 3, 4}), Fs({1, 2, 3, 4})}, 0, 1}, {942, {Fs({1, 2, 3, 4}), Fs({1, 2, 3, 5})}, 0, 0},
  };
  for (const IntRow& row : rows) EXPECT_EQ(CallInt(row.element, row.args, row.extra), row.expected) << row.element;
}

// The length of `expected` also decides how many floats are read back from the result.
struct FloatRow {
  uint16_t element;
  std::vector<Words> args;
  std::vector<float> expected;
};

TEST_F(NativesTest, FloatAndVectorResultsFollowTheirTable) {
  const float pi = static_cast<float>(kNativesPi);
  // Some rows fix a less obvious choice. 328 rounds halves upwards, so 2.5 gives 3 but -2.5 gives
  // -2. 343 brings an angle into the half turn around zero: 4 becomes 4 - 2 pi, about -2.28. 344
  // is 3x² - 2x³, at 0.25 equal to 0.1875 - 0.03125 = 0.15625. 908 and 953 return zeros for zero
  // input. 968 blends its first component the short way round: 6.0 counts as -0.283, so halfway to
  // 0.5 is about 0.108 and not 3.25.
  const FloatRow rows[] = {
      {320, {Fl(1.5f), Fl(2.0f)}, {3.5f}},  {321, {Fl(1.5f), Fl(2.0f)}, {-0.5f}},
      {322, {Fl(1.5f), Fl(2.0f)}, {3.0f}},  {323, {Fl(1.5f), Fl(2.0f)}, {0.75f}},
      {324, {Fl(1.5f)}, {-1.5f}},           {325, {Fl(-1.5f)}, {1.5f}},
      {326, {Fl(-1.5f)}, {-2.0f}},          {327, {Fl(-1.5f)}, {-1.0f}},
      {328, {Fl(2.5f)}, {3.0f}},            {328, {Fl(-2.5f)}, {-2.0f}},
      {329, {Fl(1.0f)}, {0.0f}},            {330, {Fl(1.0f)}, {2.7182818f}},
      {331, {Fl(1.0f), Fl(-2.0f)}, {-2.0f}}, {332, {Fl(1.0f), Fl(-2.0f)}, {1.0f}},
      {333, {Fl(2.0f), Fl(4.0f), Fl(0.25f)}, {2.5f}}, {347, {Fl(2.0f), Fl(4.0f), Fl(0.75f)}, {3.5f}},
      {334, {}, {pi}},                      {335, {}, {2 * pi}},
      {336, {Fl(pi / 2)}, {1.0f}},          {337, {Fl(pi)}, {-1.0f}},
      {338, {Fl(pi / 4)}, {1.0f}},          {339, {Fl(1.0f)}, {pi / 2}},
      {340, {Fl(-1.0f)}, {pi}},             {341, {Fl(1.0f), Fl(-1.0f)}, {3 * pi / 4}},
      {343, {Fl(4.0f)}, {4.0f - 2 * pi}},   {343, {Fl(-4.0f)}, {2 * pi - 4.0f}},
      {344, {Fl(0.5f)}, {0.5f}},            {344, {Fl(0.25f)}, {0.15625f}},
      {345, {Fl(0.5f)}, {0.625f}},          {346, {Fl(0.5f)}, {0.375f}},
      {577, {I(-7)}, {-7.0f}},
      {896, {Fs({1, 2, 3})}, {1}},          {964, {Fs({1, 2, 3})}, {2}},
      {898, {Fs({1, 2, 3})}, {3}},          {899, {Fl(1), Fl(2), Fl(3)}, {1, 2, 3}},
      {961, {Fs({1, 2, 3}), Fl(9)}, {1, 9, 3}}, {902, {Fs({1, 2, 3}), Fl(9)}, {1, 2, 9}},
      {904, {Fs({1, 2, 3}), Fs({4, 5, 6})}, {5, 7, 9}}, {905, {Fs({1, 2, 3}), Fs({4, 5, 6})}, {-3, -3, -3}},
      {906, {Fs({1, 2, 3}), Fl(2)}, {2, 4, 6}}, {907, {Fs({1, -2, 3})}, {-1, 2, -3}},
      {908, {Fs({3, 0, 4})}, {0.6f, 0, 0.8f}}, {908, {Fs({0, 0, 0})}, {0, 0, 0}},
      {909, {Fs({1, 2, 3}), Fs({4, 5, 6})}, {32}}, {910, {Fs({1, 0, 0}), Fs({0, 1, 0})}, {0, 0, 1}},
      {911, {Fs({1, 0, 0}), Fs({0, 2, 0})}, {pi / 2}}, {912, {Fs({3, 4, 12})}, {13}},
      {913, {Fs({0, 0, 0}), Fs({4, 8, 12}), Fl(0.25f)}, {1, 2, 3}},
      {917, {Fs({0, 0, 0}), Fs({4, 8, 12}), Fl(0.25f)}, {1, 2, 3}},
      {916, {Fs({1, 2, 3})}, {1, 2}},
      {946, {Fs({1, 2, 2, 4})}, {5}},       {948, {Fs({1, 2, 3, 4}), Fl(2)}, {2, 4, 6, 8}},
      {952, {Fs({0, 0, 0, -1})}, {2 * pi}}, {955, {Fs({1, 2, 3, 4}), Fs({1, 1, 1, 1})}, {10}},
      {954, {Fs({1, 2, 3, 4})}, {-1 / 30.0f, -2 / 30.0f, -3 / 30.0f, 4 / 30.0f}},
      {953, {Fs({0, 0, 0, 0})}, {0, 0, 0, 0}}, {953, {Fs({0, 3, 0, 4})}, {0, 0.6f, 0, 0.8f}},
      {968, {Fs({6.0f, 0.5f, 0}), Fs({0.5f, 0.5f, 1}), Fl(0.5f)}, {(6.0f - 2 * pi + 0.5f) / 2, 0.5f, 0.5f}},
      {926, {Fs({1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16})}, {13, 14, 15}},
      {928, {Fs({1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16})}, {5, 6, 7}},
      {937, {Fs({1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16})},
       {1, 5, 9, 0, 2, 6, 10, 0, 3, 7, 11, 0, -13, -14, -15, 1}},
      {925, {Fs({1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16}), Fs({-1, -2, -3})},
       {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, -1, -2, -3, 1}},
      {936, {Fs({1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16})},
       {1, 5, 9, 13, 2, 6, 10, 14, 3, 7, 11, 15, 4, 8, 12, 16}},
  };
  // The tolerance grows with the expected value, because float rounding is relative: it is 2e-6
  // around 0 and 2.8e-5 around 13.
  for (const FloatRow& row : rows) {
    const std::vector<float> got = CallFloats(row.element, row.args, row.expected.size());
    for (size_t i = 0; i < row.expected.size(); ++i)
      EXPECT_NEAR(got[i], row.expected[i], 2e-6f * (1.0f + std::fabs(row.expected[i]))) << row.element << "[" << i << "]";
  }
}

TEST_F(NativesTest, SelectionsAndRecordsCopyTheirBytes) {
  // Index 1 picks the second of two one-byte values. Each argument still occupies a word here, and
  // the value sits in its first byte on a little-endian machine.
  const std::vector<uint8_t> byte = Call(139, {I(1), {0x11}, {0x22}}, 2);
  EXPECT_EQ(byte[0], 0x22);
  EXPECT_EQ(CallFloats(143, {I(1), Fs({1, 2, 3}), Fs({4, 5, 6})}, 3, 2), (std::vector<float>{4, 5, 6}));
  // With two values, index 2 is out of range and the result is a zero vector, not leftover bytes
  // of the buffer.
  EXPECT_EQ(CallFloats(144, {I(2), Fs({1, 2, 3}), Fs({4, 5, 6})}, 3, 2), (std::vector<float>{0, 0, 0}));
  const std::vector<uint8_t> record = Call(145, {I(1), I(2), I(3), I(4)});
  // The record is four consecutive integers, so the fourth begins at byte 12.
  EXPECT_EQ(ReadInt(record.data() + 12), 4);
  EXPECT_EQ(CallFloats(72, {Fs({1, 2, 3, 4}), Fl(9)}, 4), (std::vector<float>{1, 2, 3, 9}));
  EXPECT_EQ(CallFloats(68, {Fl(1), Fl(2), Fl(3), Fl(4)}, 4), (std::vector<float>{1, 2, 3, 4}));
  EXPECT_EQ(Call(576, {{0x1234}})[0], 0x34);
}

TEST_F(NativesTest, TurnCorrectionsApplyOnce) {
  // 342 adds or subtracts a single full turn when the angle lies outside the range: -0.5 becomes
  // about 5.783 and 7 becomes about 0.717. From 13 it leaves about 6.717, which is still more than
  // 2 pi.
  const double twoPi = 2 * kNativesPi;
  EXPECT_NEAR(CallFloat(342, {Fl(-0.5f)}), twoPi - 0.5, 1e-6);
  EXPECT_NEAR(CallFloat(342, {Fl(7.0f)}), 7.0 - twoPi, 1e-6);
  EXPECT_NEAR(CallFloat(342, {Fl(13.0f)}), 13.0 - twoPi, 1e-5);  // still outside: one correction only
  EXPECT_FLOAT_EQ(CallFloat(342, {Fl(1.0f)}), 1.0f);
}

TEST_F(NativesTest, IntegerDivisionHasNoTrap) {
  // A zero divisor gives 0 for both the quotient and the remainder. INT_MIN / -1 would be 2^31,
  // which does not fit in 32 bits; in C++ that is undefined and on x86 it raises a processor
  // exception, so the native has to handle it before dividing.
  EXPECT_EQ(CallInt(387, {I(7), I(0)}), 0);
  EXPECT_EQ(CallInt(388, {I(7), I(0)}), 0);
  EXPECT_EQ(CallInt(387, {I(INT_MIN), I(-1)}), INT_MIN);
  EXPECT_EQ(CallInt(388, {I(INT_MIN), I(-1)}), 0);
}

TEST_F(NativesTest, LogicOverNoExtraArguments) {
  // With no values to look at, 449 (all true) holds and 451 (one true) does not.
  EXPECT_EQ(CallInt(449, {}, 0), 1);
  EXPECT_EQ(CallInt(451, {}, 0), 0);
}

TEST_F(NativesTest, RandomIntDrawsTheWholeClosedRange) {
  RuntimeRandom generator;
  generator.Seed(99);
  RUNTIME_setrandgenerator(&generator);
  std::set<int32_t> seen;
  // The bounds are passed as 5 then 2 to show that their order does not matter. The seed is fixed,
  // so the run repeats exactly, and 200 draws over four values leave a negligible chance that one
  // never appears.
  for (int i = 0; i < 200; ++i) seen.insert(CallInt(513, {I(5), I(2)}));
  EXPECT_EQ(seen, (std::set<int32_t>{2, 3, 4, 5}));
  // The full range is 2^32 values: the draw is added to INT_MIN as it is.
  RuntimeRandom copy = generator;
  // INT_MAX - INT_MIN + 1 is 2^32, which wraps to 0 in 32 bits and cannot serve as a divisor. The
  // copy was taken before the call, so its Next() yields the same draw that the native consumes.
  EXPECT_EQ(CallInt(513, {I(INT_MAX), I(INT_MIN)}), INT_MIN + copy.Next());
  RuntimeRandom floats = generator;
  const int r = floats.Next();
  // The float draw is the lower bound plus a fraction of the width. With bounds 3 and 1 the width
  // is 2 and the fraction is (r % 54321) / 54321, so a non-negative draw can give 1 but stays just
  // under 3.
  EXPECT_FLOAT_EQ(CallFloat(514, {Fl(3.0f), Fl(1.0f)}), 1.0f + static_cast<float>(r % 54321) * 2.0f / 54321.0f);
}

TEST_F(NativesTest, TextsAreBoundedByTheirDeclaredSize) {
  EXPECT_STREQ(reinterpret_cast<const char*>(Call(704, {I(-123)}).data()), "-123");
  EXPECT_STREQ(reinterpret_cast<const char*>(Call(705, {{'Q'}}).data()), "Q");
  EXPECT_STREQ(reinterpret_cast<const char*>(Call(706, {Fl(2.5f)}).data()), "2.500");
  // The characters are stored inline in little-endian order: 0x61 is 'a' and 0x62 is 'b', and the
  // zero bytes above them end the string.
  const Words ab = {0x00006261u}, cd = {0x00006463u};
  EXPECT_STREQ(reinterpret_cast<const char*>(Call(707, {ab, cd}).data()), "abcd");
  // Declared one byte too small for each text: cut and terminated in place.
  OXAENGINE_ShutdownLibraries();
  // The result size includes the terminator. "12345" needs 6 bytes and gets 5, leaving "1234"; "Q"
  // gets 1 byte, leaving the empty string; "2.500" gets 5, leaving "2.50"; "abcd" gets 4, leaving
  // "abc".
  ASSERT_TRUE(LoadLibrary("library 704 767\nfunction a 0x2c00000 args 1 result 5\nfunction b 0x2c10000 args 1 result 1\n"
                          "function c 0x2c20000 args 1 result 5\nfunction d 0x2c30000 args 2 result 4\n"));
  OXAENGINE_InitLibraries();
  struct Case {
    uint16_t element;
    std::vector<Words> args;
    const char* expected;
  } cases[] = {{704, {I(12345)}, "1234"}, {705, {{'Q'}}, ""}, {706, {Fl(2.5f)}, "2.50"}, {707, {ab, cd}, "abc"}};
  for (const Case& c : cases) {
    const CFunctionDesc* desc = FindFunction(static_cast<uint32_t>(c.element) << 16);
    // Eight '#' bytes follow the declared size. A native that writes too far changes them, which
    // the last expectation detects, and the write still lands inside the vector.
    std::vector<char> buffer(desc->resultSize + 8, '#');
    std::vector<const void*> pointers;
    for (const Words& arg : c.args) pointers.push_back(arg.data());
    desc->handler->Call(pointers.data(), buffer.data(), 0);
    EXPECT_STREQ(buffer.data(), c.expected) << c.element;
    EXPECT_EQ(std::string(buffer.data() + desc->resultSize, 8), "########") << c.element;
  }
}

TEST_F(NativesTest, ZeroAxesGiveTheIdentity) {
  const std::vector<float> identity = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
  // A zero axis has no direction to normalise, and a plain division by its length would fill the
  // matrix with NaN. For 935 the vectors {1, 2, 3} and {2, 4, 6} are parallel, so their cross
  // product, and with it the turning axis, is zero.
  EXPECT_EQ(CallFloats(934, {Fs({0, 0, 0}), Fl(1.0f)}, 16), identity);
  EXPECT_EQ(CallFloats(934, {Fs({0, 1, 0}), Fl(0.0f)}, 16), identity);
  EXPECT_EQ(CallFloats(935, {Fs({1, 2, 3}), Fs({2, 4, 6})}, 16), identity);
}

TEST_F(NativesTest, SlerpToTheOppositeQuaternionIsNoTurn) {
  const std::vector<float> a = {0.5f, 0.5f, 0.5f, 0.5f};
  // The dot product of the two quaternions is -1, so the first one is negated to take the shorter
  // arc. Both ends are then -a, and so is the blend at 0.3. That is the same rotation as a, but
  // the sign matters to callers that compare components.
  const std::vector<float> got = CallFloats(957, {Fs({0.5f, 0.5f, 0.5f, 0.5f}), Fs({-0.5f, -0.5f, -0.5f, -0.5f}), Fl(0.3f)}, 4);
  for (int i = 0; i < 4; ++i) EXPECT_NEAR(got[i], -a[i], 1e-6f);
}

// --- behaviours ---

TEST_F(NativesTest, CountedLoopRunsToItsLimitThenEnds) {
  // The limit is 3. Input 0 writes index 0 and fires output 0; each later input 1 advances the
  // index, firing output 0 for 1 and 2. At 3 the index is still written, but output 1 fires and
  // the slot is released.
  context.inputs[0] = 3;
  StartNative(133, 0);
  for (int i = 0; i < 3; ++i) StartNative(133, 1);
  EXPECT_EQ(context.fired, (std::vector<int32_t>{0, 0, 0, 1}));
  EXPECT_EQ(context.outputs, (std::vector<std::pair<int32_t, int32_t>>{{0, 0}, {0, 1}, {0, 2}, {0, 3}}));
  EXPECT_EQ(slot, nullptr);
  context.fired.clear();
  StartNative(133, 1);  // never started: nothing at all
  EXPECT_TRUE(context.fired.empty());
}

TEST_F(NativesTest, FlowBehavioursFireByTheirRules) {
  // 129 fires its extra outputs in ascending order.
  counted.eventOutputs = 3;
  StartCounted(129, 0);
  EXPECT_EQ(counted.fired, (std::vector<int32_t>{0, 1, 2}));
  counted.fired.clear();
  // 131 branches on its input and then fires output 2 in either case: 0 gives 1 then 2, and 5
  // gives 0 then 2.
  counted.inputs[0] = 0;
  StartCounted(131, 0);
  counted.inputs[0] = 5;
  StartCounted(131, 0);
  EXPECT_EQ(counted.fired, (std::vector<int32_t>{1, 2, 0, 2}));
  counted.fired.clear();
  // 132 fires the output whose number it reads. With three outputs 2 is the last valid one, so 3
  // and -1 fire nothing.
  for (int32_t k : {2, 3, -1}) {
    counted.inputs[0] = static_cast<uint32_t>(k);
    StartCounted(132, 0);
  }
  EXPECT_EQ(counted.fired, (std::vector<int32_t>{2}));
  counted.fired.clear();
  // 134 repeats while its condition holds. A true condition fires output 0 and keeps the
  // activation alive for input 1; once the condition reads 0 there, output 1 fires and the slot is
  // released.
  counted.inputs[0] = 1;
  StartCounted(134, 0);
  ASSERT_NE(slot, nullptr);
  counted.inputs[0] = 0;
  StartCounted(134, 1);
  EXPECT_EQ(counted.fired, (std::vector<int32_t>{0, 1}));
  EXPECT_EQ(slot, nullptr);
}

TEST_F(NativesTest, JoinWaitsForEveryInput) {
  counted.eventInputs = 3;
  // Input 0 arrives twice on purpose. Three signals have then come in, but from two distinct
  // inputs, so the join must remember which inputs arrived and not merely count them. Input 1
  // completes the set.
  StartCounted(130, 2);
  StartCounted(130, 0);
  StartCounted(130, 0);
  EXPECT_TRUE(counted.fired.empty());
  ASSERT_NE(slot, nullptr);
  StartCounted(130, 1);
  EXPECT_EQ(counted.fired, (std::vector<int32_t>{0}));
  EXPECT_EQ(slot, nullptr);
}

TEST_F(NativesTest, TickerFiresOncePerPeriodAndKeepsThePhase) {
  StartNative(769, 1);  // before the first start: ignored
  EXPECT_TRUE(context.fired.empty());
  const float two = 2.0f;
  // Context inputs are raw words, so the float is copied bit by bit. The value is a rate: 2 per
  // second makes a period of 0.5 seconds.
  std::memcpy(&context.inputs[0], &two, 4);
  StartNative(769, 0);
  EXPECT_EQ(context.fired, (std::vector<int32_t>{0}));
  context.fired.clear();
  std::vector<size_t> firesAfter;
  // Steps of 0.3 do not divide the period of 0.5. A ticker that reset its phase to zero on firing,
  // without carrying the remaining 0.1, would stand at 0.6 after the fourth step as well, so the
  // log is checked after each step for the moment of firing.
  for (int step = 0; step < 4; ++step) {
    root.Update(0.3f);
    firesAfter.push_back(context.fired.size());
  }
  // Phase 0.3, 0.6 -> fire (0.1 left), 0.4, 0.7 -> fire.
  EXPECT_EQ(firesAfter, (std::vector<size_t>{0, 1, 1, 2}));
  EXPECT_EQ(context.fired, (std::vector<int32_t>{4, 4}));
}

TEST_F(NativesTest, StopwatchPausesAndTimeoutEnds) {
  // Input 0 starts, 1 pauses and 2 resumes. The 0.5 seconds spent while paused do not count, so
  // the last time written is 0.5 + 0.25 = 0.75. Input 3 then ends the activation and frees the
  // slot that the timeout below uses.
  StartNative(768, 0);
  root.Update(0.5f);
  StartNative(768, 1);
  root.Update(0.5f);
  StartNative(768, 2);
  root.Update(0.25f);
  ASSERT_FALSE(context.outputs.empty());
  float time;
  std::memcpy(&time, &context.outputs.back().second, 4);
  EXPECT_FLOAT_EQ(time, 0.75f);
  EXPECT_EQ(context.fired, (std::vector<int32_t>{0, 1, 2}));
  StartNative(768, 3);
  EXPECT_EQ(slot, nullptr);

  context.fired.clear();
  context.outputs.clear();
  const float duration = 0.5f;
  // The timeout lasts 0.5 seconds, so the first step of 0.3 is not enough and the second, at 0.6,
  // ends it. Output 0 is 1 while it runs and goes back to 0 at the end, when the event fires and
  // the slot is released.
  std::memcpy(&context.inputs[0], &duration, 4);
  StartNative(770, 0);
  root.Update(0.3f);
  EXPECT_TRUE(context.fired.empty());
  root.Update(0.3f);
  EXPECT_EQ(context.fired, (std::vector<int32_t>{0}));
  EXPECT_EQ(context.outputs, (std::vector<std::pair<int32_t, int32_t>>{{0, 1}, {0, 0}}));
  EXPECT_EQ(slot, nullptr);
}

TEST_F(NativesTest, PrintHandsItsTextToTheHost) {
  // The text lies inline in the input words, not behind a pointer. Seven bytes are copied so that
  // the terminator comes along with the six characters.
  std::memcpy(context.inputs.data(), "hello\n", 7);
  host.prints.clear();
  StartNative(512, 0);
  EXPECT_EQ(host.prints, (std::vector<std::string>{"hello\n"}));
  EXPECT_EQ(context.fired, (std::vector<int32_t>{0}));
}

// --- against a double-precision model on random inputs ---

struct NativesModel {
  using V = std::array<double, 3>;
  using Q = std::array<double, 4>;
  // Quaternions are stored as x, y, z, w, with the scalar part at index 3. The order of the
  // operands matters: for a = x and b = y the third component is a[0] * b[1] = 1, giving +z, while
  // swapping them gives -z.
  static Q Hamilton(const Q& a, const Q& b) {
    return {a[3] * b[0] + a[0] * b[3] + a[1] * b[2] - a[2] * b[1], a[3] * b[1] - a[0] * b[2] + a[1] * b[3] + a[2] * b[0],
            a[3] * b[2] + a[0] * b[1] - a[1] * b[0] + a[2] * b[3], a[3] * b[3] - a[0] * b[0] - a[1] * b[1] - a[2] * b[2]};
  }
  // Rodrigues' rotation of v about the unit axis k by angle t.
  static V Rodrigues(const V& v, const V& k, double t) {
    const double c = std::cos(t), s = std::sin(t), kv = k[0] * v[0] + k[1] * v[1] + k[2] * v[2];
    const V kxv = {k[1] * v[2] - k[2] * v[1], k[2] * v[0] - k[0] * v[2], k[0] * v[1] - k[1] * v[0]};
    V out;
    for (int i = 0; i < 3; ++i) out[i] = v[i] * c + kxv[i] * s + k[i] * kv * (1 - c);
    return out;
  }
};

TEST_F(NativesTest, MatrixAndQuaternionNativesMatchADoubleModel) {
  // The fixed seed makes a failing trial repeatable. All values come from this one stream, so
  // adding or moving a draw changes the inputs of whatever follows it.
  std::mt19937 random(1234);
  std::uniform_real_distribution<float> value(-2.0f, 2.0f);
  for (int trial = 0; trial < 200; ++trial) {
    std::vector<float> a(16), b(16), p(3), axis(3), q(4), r(4);
    for (float& x : a) x = value(random);
    for (float& x : b) x = value(random);
    for (float& x : p) x = value(random);
    for (float& x : axis) x = value(random);
    for (float& x : q) x = value(random);
    for (float& x : r) x = value(random);
    const float angle = value(random);
    auto words = [](const std::vector<float>& v) {
      Words w(v.size());
      std::memcpy(w.data(), v.data(), 4 * v.size());
      return w;
    };
    // 938: the product, element by element.
    const std::vector<float> product = CallFloats(938, {words(a), words(b)}, 16);
    for (int i = 0; i < 4; ++i)
      for (int j = 0; j < 4; ++j) {
        double sum = 0;
        // Matrices are stored row by row, element (i, j) at 4 * i + j.
        for (int k = 0; k < 4; ++k) sum += static_cast<double>(a[4 * i + k]) * b[4 * k + j];
        EXPECT_NEAR(product[4 * i + j], sum, 1e-4);
      }
    // 914: the point with w = 1.
    const std::vector<float> point = CallFloats(914, {words(p), words(a)}, 3);
    for (int j = 0; j < 3; ++j)
      EXPECT_NEAR(point[j], p[0] * double(a[j]) + p[1] * double(a[4 + j]) + p[2] * double(a[8 + j]) + a[12 + j], 1e-4);
    // 934: the axis matrix turns a point as Rodrigues does.
    double length = std::sqrt(double(axis[0]) * axis[0] + double(axis[1]) * axis[1] + double(axis[2]) * axis[2]);
    const NativesModel::V k = {axis[0] / length, axis[1] / length, axis[2] / length};
    // The native gets the axis as drawn while the model gets the normalised k, so this also shows
    // that 934 normalises for itself.
    const std::vector<float> turn = CallFloats(934, {words(axis), Fl(angle)}, 16);
    const NativesModel::V expected = NativesModel::Rodrigues({p[0], p[1], p[2]}, k, angle);
    for (int j = 0; j < 3; ++j)
      EXPECT_NEAR(p[0] * double(turn[j]) + p[1] * double(turn[4 + j]) + p[2] * double(turn[8 + j]), expected[j], 1e-4);
    // 915 and 923 on a unit quaternion: q v q* both ways.
    const double qn = std::sqrt(double(q[0]) * q[0] + double(q[1]) * q[1] + double(q[2]) * q[2] + double(q[3]) * q[3]);
    const std::vector<float> unit = {float(q[0] / qn), float(q[1] / qn), float(q[2] / qn), float(q[3] / qn)};
    // Built from the rounded floats and not from q / qn, so that the model and the native start
    // from the same numbers. Unit length matters because the conjugate, used on the right of the
    // product below, equals the inverse only then.
    const NativesModel::Q uq = {unit[0], unit[1], unit[2], unit[3]};
    const NativesModel::Q turned =
        NativesModel::Hamilton(NativesModel::Hamilton(uq, {p[0], p[1], p[2], 0}), {-uq[0], -uq[1], -uq[2], uq[3]});
    const std::vector<float> rotated = CallFloats(915, {words(p), words(unit)}, 3);
    const std::vector<float> rotation = CallFloats(923, {words(unit)}, 16);
    for (int j = 0; j < 3; ++j) {
      EXPECT_NEAR(rotated[j], turned[j], 1e-4);
      EXPECT_NEAR(p[0] * double(rotation[j]) + p[1] * double(rotation[4 + j]) + p[2] * double(rotation[8 + j]),
                  turned[j], 1e-4);
    }
    // 947: the Hamilton product.
    const std::vector<float> hp = CallFloats(947, {words(q), words(r)}, 4);
    const NativesModel::Q hm = NativesModel::Hamilton({q[0], q[1], q[2], q[3]}, {r[0], r[1], r[2], r[3]});
    for (int j = 0; j < 4; ++j) EXPECT_NEAR(hp[j], hm[j], 1e-4);
    // 949 then 951 and 952 give the axis and angle back (angle in (0, pi)).
    const float half = std::fabs(angle) * 1.5f + 0.05f;
    const std::vector<float> aq = CallFloats(949, {words(axis), Fl(half)}, 4);
    const std::vector<float> back = CallFloats(951, {words(aq)}, 3);
    for (int j = 0; j < 3; ++j) EXPECT_NEAR(back[j], k[j], 2e-3);
    EXPECT_NEAR(CallFloat(952, {words(aq)}), half, 1e-3);
    // 957: slerp along the shorter arc, against the double formula.
    const NativesModel::Q ur = [&] {
      const double n = std::sqrt(double(r[0]) * r[0] + double(r[1]) * r[1] + double(r[2]) * r[2] + double(r[3]) * r[3]);
      return NativesModel::Q{r[0] / n, r[1] / n, r[2] / n, r[3] / n};
    }();
    const std::vector<float> urf = {float(ur[0]), float(ur[1]), float(ur[2]), float(ur[3])};
    // Maps a draw from -2..2 to a blend factor from 0 to 1.
    const float c = (value(random) + 2.0f) / 4.0f;
    double dot = 0;
    for (int j = 0; j < 4; ++j) dot += uq[j] * ur[j];
    NativesModel::Q from = uq;
    // The first quaternion is negated, not the second. Flipping the other one would describe the
    // same rotation but with the opposite sign, and the comparison by component would fail.
    if (dot < 0) {
      for (double& x : from) x = -x;
      dot = -dot;
    }
    // The formula divides by sin(theta), which goes to 0 as the quaternions draw together, so
    // nearly equal pairs are left out of the comparison.
    if (dot < 0.99) {
      const double theta = std::acos(dot), s = std::sin(theta);
      const std::vector<float> sl = CallFloats(957, {words(unit), words(urf), Fl(c)}, 4);
      for (int j = 0; j < 4; ++j)
        EXPECT_NEAR(sl[j], (std::sin((1 - c) * theta) * from[j] + std::sin(c * theta) * ur[j]) / s, 1e-4);
    }
  }
}

TEST_F(NativesTest, MatrixHelpersBuildTheirRows) {
  Matrix4 view;
  // The view's z axis points from the target back to the eye. An eye at z = 10 looking at the
  // origin therefore needs no turn, and the origin ends up at z = -10 in the last row.
  MATRIX4_LookAt(view, Vector3{0, 0, 10}, Vector3{0, 0, 0}, Vector3{0, 1, 0});
  const float expectedView[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, -10, 1};
  for (int i = 0; i < 16; ++i) EXPECT_NEAR(view.m[i], expectedView[i], 1e-6f) << i;
  Matrix4 rz;
  MATRIX4_RotationZ(rz, static_cast<float>(kNativesPi / 2));
  // Row vectors: the x axis turns onto y.
  EXPECT_NEAR(rz(0, 1), 1.0f, 1e-6f);
  EXPECT_NEAR(rz(1, 0), -1.0f, 1e-6f);
  // 930 rolls the up direction about z before looking from the origin.
  const std::vector<float> rolled = CallFloats(930, {Fs({0, 0, -5}), Fl(static_cast<float>(kNativesPi / 2))}, 16);
  EXPECT_NEAR(rolled[0], 0.0f, 1e-6f);   // x axis = up x z = (-1, 0, 0) x (0, 0, 1)
  EXPECT_NEAR(rolled[4], 1.0f, 1e-6f);
  Matrix4 m;
  m.Set(1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16);
  MATRIX4_Transpose(m);
  // The transpose works in place, so both elements of a mirrored pair are checked: an exchange
  // that overwrote one before saving it would leave them equal.
  EXPECT_EQ(m(0, 3), 13.0f);
  EXPECT_EQ(m(3, 0), 4.0f);
}

}  // namespace
