// Colour, float, integer, logic, miscellaneous, type conversion and text
// natives: pure functions of their arguments, and the print behaviour.
#include <algorithm>
#include <cmath>
#include <cstdio>

#include "behaviour/engine_host.h"
#include "behaviour/graph.h"
#include "behaviour/native_set.h"
#include "behaviour/natives.h"
#include "platform/math/math_constants.h"
#include "platform/math/runtime_rand.h"

namespace {

using Args = const void* const*;

// These helpers fix the value types of this file: arguments are read by position, and integers and
// floats both take four bytes.
int32_t IntArg(Args a, int32_t i) { return NativeArgument<int32_t>(a, i); }
float FloatArg(Args a, int32_t i) { return NativeArgument<float>(a, i); }
void IntResult(void* r, int32_t v) { NativeResult(r, v); }
void FloatResult(void* r, float v) { NativeResult(r, v); }
// Booleans travel as 32-bit integers, exactly 0 or 1, which is why the logic and comparison rows
// declare four result bytes.
void BoolResult(void* r, bool v) { NativeResult(r, static_cast<int32_t>(v ? 1 : 0)); }

// --- colour (four 32-bit words) ---
template <int W>
void ColourWord(Args a, void* r, int32_t, uint32_t) {
  // The words are moved as raw 32-bit patterns, so their bits pass through whatever number type
  // they hold.
  uint32_t words[4];
  std::memcpy(words, a[0], sizeof words);
  NativeResult(r, words[W]);
}
void ColourFromWords(Args a, void* r, int32_t, uint32_t) {
  const uint32_t words[4] = {NativeArgument<uint32_t>(a, 0), NativeArgument<uint32_t>(a, 1),
                             NativeArgument<uint32_t>(a, 2), NativeArgument<uint32_t>(a, 3)};
  std::memcpy(r, words, sizeof words);
}
// Replaces word W in a local copy and returns the whole colour; the argument itself is not
// modified.
template <int W>
void ColourWithWord(Args a, void* r, int32_t, uint32_t) {
  uint32_t words[4];
  std::memcpy(words, a[0], sizeof words);
  words[W] = NativeArgument<uint32_t>(a, 1);
  std::memcpy(r, words, sizeof words);
}

// Each row holds the element number, the fixed argument count, the result size in bytes and the
// function. The size has to match what the function writes: 4 for a single word, 16 for a whole
// colour.
constexpr NativeFunctionEntry kColourFunctions[] = {
    {64, 1, 4, ColourWord<0>},      {65, 1, 4, ColourWord<1>},      {66, 1, 4, ColourWord<2>},
    {67, 1, 4, ColourWord<3>},      {68, 4, 16, ColourFromWords},   {69, 2, 16, ColourWithWord<0>},
    {70, 2, 16, ColourWithWord<1>}, {71, 2, 16, ColourWithWord<2>}, {72, 2, 16, ColourWithWord<3>},
};

// --- float ---
template <float (*F)(float, float)>
void FloatBinary(Args a, void* r, int32_t, uint32_t) {
  // The operation is a template argument, so each one becomes a plain function that fits the table
  // and needs no data of its own.
  FloatResult(r, F(FloatArg(a, 0), FloatArg(a, 1)));
}
template <float (*F)(float)>
void FloatUnary(Args a, void* r, int32_t, uint32_t) {
  FloatResult(r, F(FloatArg(a, 0)));
}
void FloatPi(Args, void* r, int32_t, uint32_t) { FloatResult(r, kPi); }
void FloatTwoPi(Args, void* r, int32_t, uint32_t) { FloatResult(r, kTwoPi); }
float Add(float a, float b) { return a + b; }
float Subtract(float a, float b) { return a - b; }
float Multiply(float a, float b) { return a * b; }
// Unlike the integer division there is no test for 0: IEEE arithmetic gives an infinity, or NaN
// for 0 / 0.
float Divide(float a, float b) { return a / b; }
float Negate(float a) { return -a; }
// Halves go upward: 2.5 gives 3 and -2.5 gives -2, where std::round would give -3.
float Round(float a) { return std::floor(a + 0.5f); }
// With a NaN on either side the comparison is false and std::min returns the first argument;
// std::max below does the same.
float Min(float a, float b) { return std::min(a, b); }
float Max(float a, float b) { return std::max(a, b); }
// The first argument is the y coordinate, the second is x.
float Atan2(float a, float b) { return std::atan2(a, b); }
float Absolute(float a) { return std::fabs(a); }
float Floor(float a) { return std::floor(a); }
float Ceiling(float a) { return std::ceil(a); }
// The natural logarithm: 0 gives negative infinity and a negative value gives NaN.
float Log(float a) { return std::log(a); }
float Exp(float a) { return std::exp(a); }
float Sin(float a) { return std::sin(a); }
float Cos(float a) { return std::cos(a); }
float Tan(float a) { return std::tan(a); }
// Not clamped, and neither is Acos: an input outside -1 to 1 gives NaN.
float Asin(float a) { return std::asin(a); }
float Acos(float a) { return std::acos(a); }
// One correction only: a value more than a turn outside stays outside.
float IntoTurn(float a) { return a < 0.0f ? a + kTwoPi : (a > kTwoPi ? a - kTwoPi : a); }
// Like IntoTurn it corrects once only: 4.0 becomes about -2.283, while -pi and pi themselves stay
// as they are.
float IntoHalfTurns(float a) { return a < -kPi ? a + kTwoPi : (a > kPi ? a - kTwoPi : a); }
// Runs from 0 to 1 with a slope of 0 at both ends, and 0.5 stays 0.5. The input is not clamped, so
// the caller must keep it within 0 to 1: an input of 2 gives -4.
float SmoothStep(float a) { return a * a * (3.0f - 2.0f * a); }
// Starts with slope 1 and arrives with slope 0, so it runs ahead of the input: 0.5 gives 0.625.
float EaseOut(float a) { return a + a * a - a * a * a; }
// The mirror image of EaseOut, 1 - EaseOut(1 - a): it starts with slope 0 and ends with slope 1,
// and 0.5 gives 0.375.
float EaseIn(float a) { return a * a * (2.0f - a); }
// Argument 2 is the weight of argument 1. It is not clamped, so weights outside 0 to 1
// extrapolate: blending 10 and 20 with 1.5 gives 25.
void FloatBlend(Args a, void* r, int32_t, uint32_t) {
  const float c = FloatArg(a, 2);
  FloatResult(r, (1.0f - c) * FloatArg(a, 0) + c * FloatArg(a, 1));
}

// FloatBlend serves two element numbers, 333 and 347, so a change to it alters both natives.
constexpr NativeFunctionEntry kFloatFunctions[] = {
    {320, 2, 4, FloatBinary<Add>},        {321, 2, 4, FloatBinary<Subtract>},  {322, 2, 4, FloatBinary<Multiply>},
    {323, 2, 4, FloatBinary<Divide>},     {324, 1, 4, FloatUnary<Negate>},     {325, 1, 4, FloatUnary<Absolute>},
    {326, 1, 4, FloatUnary<Floor>},       {327, 1, 4, FloatUnary<Ceiling>},    {328, 1, 4, FloatUnary<Round>},
    {329, 1, 4, FloatUnary<Log>},         {330, 1, 4, FloatUnary<Exp>},        {331, 2, 4, FloatBinary<Min>},
    {332, 2, 4, FloatBinary<Max>},        {333, 3, 4, FloatBlend},             {334, 0, 4, FloatPi},
    {335, 0, 4, FloatTwoPi},           {336, 1, 4, FloatUnary<Sin>},        {337, 1, 4, FloatUnary<Cos>},
    {338, 1, 4, FloatUnary<Tan>},         {339, 1, 4, FloatUnary<Asin>},       {340, 1, 4, FloatUnary<Acos>},
    {341, 2, 4, FloatBinary<Atan2>},      {342, 1, 4, FloatUnary<IntoTurn>},   {343, 1, 4, FloatUnary<IntoHalfTurns>},
    {344, 1, 4, FloatUnary<SmoothStep>},  {345, 1, 4, FloatUnary<EaseOut>},    {346, 1, 4, FloatUnary<EaseIn>},
    {347, 3, 4, FloatBlend},
};

// --- integer (computed in 64 bits: INT_MIN / -1 is INT_MIN, remainder 0) ---
template <int64_t (*F)(int64_t, int64_t)>
void IntBinary(Args a, void* r, int32_t, uint32_t) {
  // The 64-bit result is cut to its low 32 bits by way of the unsigned type, so overflow wraps:
  // 2147483647 + 1 gives -2147483648. The product of two 32-bit values still fits in 64 bits, so
  // the multiplication itself cannot overflow.
  IntResult(r, static_cast<int32_t>(static_cast<uint32_t>(F(IntArg(a, 0), IntArg(a, 1)))));
}
int64_t IntAdd(int64_t a, int64_t b) { return a + b; }
int64_t IntSubtract(int64_t a, int64_t b) { return a - b; }
int64_t IntMultiply(int64_t a, int64_t b) { return a * b; }
// A divisor of 0 gives 0.
int64_t IntDivide(int64_t a, int64_t b) { return b == 0 ? 0 : a / b; }
// Division truncates toward zero and the remainder takes the sign of the dividend: -7 and 3 give
// the quotient -2 and the remainder -1.
int64_t IntRemainder(int64_t a, int64_t b) { return b == 0 ? 0 : a % b; }
// The unused second parameter gives the unary operations the same signature as the binary ones.
int64_t IntNegate(int64_t a, int64_t) { return -a; }
// The absolute value of INT_MIN fits in 64 bits but not in 32, so after the cut it is INT_MIN
// again.
int64_t IntAbsolute(int64_t a, int64_t) { return a < 0 ? -a : a; }
int64_t IntMin(int64_t a, int64_t b) { return std::min(a, b); }
int64_t IntMax(int64_t a, int64_t b) { return std::max(a, b); }
// Passes a constant 0 as the second operand, because these rows declare one argument and a[1] must
// not be read.
template <int64_t (*F)(int64_t, int64_t)>
void IntUnary(Args a, void* r, int32_t, uint32_t) {
  IntResult(r, static_cast<int32_t>(static_cast<uint32_t>(F(IntArg(a, 0), 0))));
}

constexpr NativeFunctionEntry kIntegerFunctions[] = {
    {384, 2, 4, IntBinary<IntAdd>},      {385, 2, 4, IntBinary<IntSubtract>}, {386, 2, 4, IntBinary<IntMultiply>},
    {387, 2, 4, IntBinary<IntDivide>},   {388, 2, 4, IntBinary<IntRemainder>}, {389, 1, 4, IntUnary<IntNegate>},
    {390, 1, 4, IntUnary<IntAbsolute>},  {391, 2, 4, IntBinary<IntMin>},      {392, 2, 4, IntBinary<IntMax>},
};

// --- logic ---
void And(Args a, void* r, int32_t, uint32_t) { BoolResult(r, IntArg(a, 0) != 0 && IntArg(a, 1) != 0); }
void Or(Args a, void* r, int32_t, uint32_t) { BoolResult(r, IntArg(a, 0) != 0 || IntArg(a, 1) != 0); }
// Both sides are reduced to true or false before they are compared: 2 and 1 are both true, so the
// result is 0 although their bits differ.
void ExclusiveOr(Args a, void* r, int32_t, uint32_t) { BoolResult(r, (IntArg(a, 0) != 0) != (IntArg(a, 1) != 0)); }
void Not(Args a, void* r, int32_t, uint32_t) { BoolResult(r, IntArg(a, 0) == 0); }
// The row declares no fixed arguments, so the extra ones start at a[0]. Without any arguments the
// result is true, while Any gives false.
void All(Args a, void* r, int32_t extra, uint32_t) {
  bool all = true;
  for (int32_t i = 0; i < extra; ++i) all = all && IntArg(a, i) != 0;
  BoolResult(r, all);
}
void Any(Args a, void* r, int32_t extra, uint32_t) {
  bool any = false;
  for (int32_t i = 0; i < extra; ++i) any = any || IntArg(a, i) != 0;
  BoolResult(r, any);
}

constexpr NativeFunctionEntry kLogicFunctions[] = {
    {448, 2, 4, And}, {449, 0, 4, All}, {450, 2, 4, Or}, {451, 0, 4, Any}, {452, 2, 4, ExclusiveOr}, {453, 1, 4, Not},
};

// --- miscellaneous ---
// The range is taken in 64 bits: the full int range does not wrap to 0.
void RandomInt(Args a, void* r, int32_t, uint32_t) {
  // The bounds may come in either order.
  const int64_t lo = std::min(IntArg(a, 0), IntArg(a, 1));
  const int64_t hi = std::max(IntArg(a, 0), IntArg(a, 1));
  // Both ends are included: bounds -2 and 3 give a span of 6, so remainders 0 to 5 reach each
  // value from -2 to 3. Equal bounds give a span of 1, never 0, so the remainder is always
  // defined.
  IntResult(r, static_cast<int32_t>(lo + RUNTIME_rand() % (hi - lo + 1)));
}
void RandomFloat(Args a, void* r, int32_t, uint32_t) {
  const float lo = std::min(FloatArg(a, 0), FloatArg(a, 1));
  const float hi = std::max(FloatArg(a, 0), FloatArg(a, 1));
  // The fraction takes one of 54321 evenly spaced steps from 0 to 54320/54321, so before rounding
  // the upper bound is approached but not reached. Equal bounds give that bound.
  FloatResult(r, lo + static_cast<float>(RUNTIME_rand() % 54321) * (hi - lo) / 54321.0f);
}

class PrintText : public IBehaviour {
 public:
  void Activate(CBehaviourActivation* activation, int32_t) override {
    // Read up to its terminator, within the bytes the node declares.
    char text[kNullValueBytes + 1] = {};
    const auto* value = static_cast<const char*>(activation->context->GetInput(activation, 0));
    const uint32_t declared = NodeValueSize(activation, false, 0);
    // A node that declares no known size is read up to kNullValueBytes, and a larger declared size
    // is cut to that.
    const size_t limit = declared == kUnknownValueSize ? kNullValueBytes : std::min<uint32_t>(declared, kNullValueBytes);
    // The buffer has one byte more than the largest copy and starts zeroed, so text that fills the
    // limit without a terminator still ends properly. A null input prints as an empty string.
    if (value) std::memcpy(text, value, strnlen(value, limit));
    // Without a host the text is dropped, but output 0 still fires, so the graph carries on.
    if (IEngineHost* host = OXAENGINE_GetHost()) host->Print(text);
    activation->active = false;
    NativeFire(activation, 0);
  }
};

constexpr NativeBehaviourEntry kMiscBehaviours[] = {{512, MakeNativeBehaviour<PrintText>}};
constexpr NativeFunctionEntry kMiscFunctions[] = {{513, 2, 4, RandomInt}, {514, 2, 4, RandomFloat}};

// --- type conversion and comparison ---
void CopyByte(Args a, void* r, int32_t, uint32_t) { NativeResult(r, NativeArgument<uint8_t>(a, 0)); }
// A float holds 24 significant bits, so large integers are rounded: 16777217 becomes 16777216.
void IntToFloat(Args a, void* r, int32_t, uint32_t) { FloatResult(r, static_cast<float>(IntArg(a, 0))); }
// The byte is read as unsigned, so the result lies in 0 to 255 and is never sign-extended.
void ByteToInt(Args a, void* r, int32_t, uint32_t) { IntResult(r, NativeArgument<uint8_t>(a, 0)); }
// Out-of-range floats (and NaN) give INT_MIN rather than undefined behaviour.
void FloatToInt(Args a, void* r, int32_t, uint32_t) {
  const float f = FloatArg(a, 0);
  // The lower bound is the next float below -2147483648, so the strict test still admits INT_MIN
  // itself; the upper bound is 2 to the power 31, the first value too large. NaN fails the
  // comparisons. Within the range the cast truncates toward zero: -2.7 gives -2.
  IntResult(r, f > -2147483904.0f && f < 2147483648.0f ? static_cast<int32_t>(f) : INT32_MIN);
}
template <bool (*F)(int32_t, int32_t)>
void IntCompare(Args a, void* r, int32_t, uint32_t) {
  BoolResult(r, F(IntArg(a, 0), IntArg(a, 1)));
}
template <bool (*F)(float, float)>
void FloatCompare(Args a, void* r, int32_t, uint32_t) {
  BoolResult(r, F(FloatArg(a, 0), FloatArg(a, 1)));
}
// For floats the comparison is exact, without tolerance. With a NaN operand this and the four
// comparisons below are all false.
template <typename T>
bool Equal(T a, T b) { return a == b; }
template <typename T>
bool Less(T a, T b) { return a < b; }
template <typename T>
bool LessEqual(T a, T b) { return a <= b; }
template <typename T>
bool Greater(T a, T b) { return a > b; }
template <typename T>
bool GreaterEqual(T a, T b) { return a >= b; }

// Numbers 580 and 590 share one integer equality. CopyByte is the one row that writes a single
// byte.
constexpr NativeFunctionEntry kTypesFunctions[] = {
    {576, 1, 1, CopyByte},
    {577, 1, 4, IntToFloat},
    {578, 1, 4, ByteToInt},
    {579, 1, 4, FloatToInt},
    {580, 2, 4, IntCompare<Equal<int32_t>>},
    {581, 2, 4, IntCompare<Less<int32_t>>},
    {582, 2, 4, IntCompare<LessEqual<int32_t>>},
    {583, 2, 4, IntCompare<Greater<int32_t>>},
    {584, 2, 4, IntCompare<GreaterEqual<int32_t>>},
    {585, 2, 4, FloatCompare<Equal<float>>},
    {586, 2, 4, FloatCompare<Less<float>>},
    {587, 2, 4, FloatCompare<LessEqual<float>>},
    {588, 2, 4, FloatCompare<Greater<float>>},
    {589, 2, 4, FloatCompare<GreaterEqual<float>>},
    {590, 2, 4, IntCompare<Equal<int32_t>>},
};

// --- text: every result bounded by the declared result size, terminated ---
// A text argument is read no further than the largest value a graph holds.
const char* TextArg(Args a, int32_t i, char (&copy)[kNullValueBytes + 1]) {
  // The caller owns the buffer, and the returned pointer is valid only as long as that buffer.
  std::memcpy(copy, a[i], strnlen(static_cast<const char*>(a[i]), kNullValueBytes));
  // The caller's buffer arrives uninitialised, so the terminator has to be set right after the
  // copied bytes; the extra byte leaves room for it at full length.
  copy[strnlen(static_cast<const char*>(a[i]), kNullValueBytes)] = '\0';
  return copy;
}
// snprintf cuts what does not fit and still terminates: 12345 in a result of 4 bytes becomes
// "123".
void IntText(Args a, void* r, int32_t, uint32_t size) {
  std::snprintf(static_cast<char*>(r), size, "%d", IntArg(a, 0));
}
void ByteText(Args a, void* r, int32_t, uint32_t size) {
  // The byte is taken as a character code, not as a number: 65 gives "A", and 0 gives an empty
  // text.
  const char text[2] = {static_cast<char>(NativeArgument<uint8_t>(a, 0)), '\0'};
  std::snprintf(static_cast<char*>(r), size, "%s", text);
}
void FloatText(Args a, void* r, int32_t, uint32_t size) {
  // Three decimals are written, so 1.5 becomes "1.500" and smaller differences are lost.
  std::snprintf(static_cast<char*>(r), size, "%.3f", static_cast<double>(FloatArg(a, 0)));
}
void JoinText(Args a, void* r, int32_t, uint32_t size) {
  // Each argument needs its own buffer, because both texts must be alive in the one snprintf call.
  // What doesn't fit is cut from the end: "abc" and "defg" in 6 bytes give "abcde".
  char first[kNullValueBytes + 1], second[kNullValueBytes + 1];
  std::snprintf(static_cast<char*>(r), size, "%s%s", TextArg(a, 0, first), TextArg(a, 1, second));
}

constexpr NativeFunctionEntry kTextFunctions[] = {
    {704, 1, 1, IntText}, {705, 1, 1, ByteText}, {706, 1, 1, FloatText}, {707, 2, 1, JoinText},
};

// One set per library, so that releasing a library leaves the natives of the others registered.
NativeSet theColourNatives, theFloatNatives, theIntegerNatives, theLogicNatives, theMiscNatives, theTypesNatives,
    theTextNatives;

}  // namespace

void RegisterColourLibrary() { theColourNatives.Register(64, {}, kColourFunctions); }
void ReleaseColourLibrary() { theColourNatives.Release(); }
void RegisterFloatLibrary() { theFloatNatives.Register(320, {}, kFloatFunctions); }
void ReleaseFloatLibrary() { theFloatNatives.Release(); }
void RegisterIntegerLibrary() { theIntegerNatives.Register(384, {}, kIntegerFunctions); }
void ReleaseIntegerLibrary() { theIntegerNatives.Release(); }
void RegisterLogicLibrary() { theLogicNatives.Register(448, {}, kLogicFunctions); }
void ReleaseLogicLibrary() { theLogicNatives.Release(); }
// The one library here with both kinds: printing handles events as a behaviour, while the random
// numbers are functions. The others pass an empty behaviour list.
void RegisterMiscLibrary() { theMiscNatives.Register(512, kMiscBehaviours, kMiscFunctions); }
void ReleaseMiscLibrary() { theMiscNatives.Release(); }
void RegisterTypesLibrary() { theTypesNatives.Register(576, {}, kTypesFunctions); }
void ReleaseTypesLibrary() { theTypesNatives.Release(); }
void RegisterTextLibrary() { theTextNatives.Register(704, {}, kTextFunctions); }
void ReleaseTextLibrary() { theTextNatives.Release(); }
