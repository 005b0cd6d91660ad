/*
 * Works out sines, cosines, angles and lengths from two integer tables, without floating point.
 * Sine and cosine split the angle into a quadrant and a position within it, then mirror or negate
 * a quarter-turn entry. MATH_atan2int folds the vector into the first octant, looks up the ratio
 * of the shorter side to the longer and unfolds the result. MATH_lengthint builds on both: it
 * takes the angle first, then divides one side by that angle's cosine or sine.
 */
#include "platform/math/trigint.h"

#include <cstdlib>
#include <utility>

#include "platform/runtime/print.h"

namespace {

// Entry i = floor(65536 × sin(2π·i/1024)), i = 0 to 256: a quarter turn in 16.16.
constexpr int32_t kSineTable[257] = {
    0, 402, 804, 1206, 1608, 2010, 2412, 2814, 3215, 3617,
    4018, 4420, 4821, 5222, 5622, 6023, 6423, 6823, 7223, 7623,
    8022, 8421, 8819, 9218, 9616, 10013, 10410, 10807, 11204, 11600,
    11995, 12390, 12785, 13179, 13573, 13966, 14359, 14751, 15142, 15533,
    15923, 16313, 16702, 17091, 17479, 17866, 18253, 18638, 19024, 19408,
    19792, 20175, 20557, 20938, 21319, 21699, 22078, 22456, 22833, 23210,
    23586, 23960, 24334, 24707, 25079, 25450, 25820, 26189, 26557, 26925,
    27291, 27656, 28020, 28383, 28745, 29105, 29465, 29824, 30181, 30538,
    30893, 31247, 31600, 31952, 32302, 32651, 32999, 33346, 33692, 34036,
    34379, 34721, 35061, 35400, 35738, 36074, 36409, 36743, 37075, 37406,
    37736, 38064, 38390, 38716, 39039, 39362, 39682, 40002, 40319, 40636,
    40950, 41263, 41575, 41885, 42194, 42501, 42806, 43110, 43412, 43712,
    44011, 44308, 44603, 44897, 45189, 45480, 45768, 46055, 46340, 46624,
    46906, 47186, 47464, 47740, 48015, 48288, 48558, 48828, 49095, 49360,
    49624, 49886, 50146, 50403, 50660, 50914, 51166, 51416, 51665, 51911,
    52155, 52398, 52639, 52877, 53114, 53348, 53581, 53811, 54040, 54266,
    54491, 54713, 54933, 55152, 55368, 55582, 55794, 56004, 56212, 56417,
    56621, 56822, 57022, 57219, 57414, 57606, 57797, 57986, 58172, 58356,
    58538, 58718, 58895, 59070, 59243, 59414, 59583, 59749, 59913, 60075,
    60235, 60392, 60547, 60700, 60850, 60998, 61144, 61288, 61429, 61568,
    61705, 61839, 61971, 62100, 62228, 62353, 62475, 62596, 62714, 62829,
    62942, 63053, 63162, 63268, 63371, 63473, 63571, 63668, 63762, 63854,
    63943, 64030, 64115, 64197, 64276, 64353, 64428, 64501, 64571, 64638,
    64703, 64766, 64826, 64884, 64939, 64992, 65043, 65091, 65136, 65179,
    65220, 65258, 65294, 65327, 65358, 65386, 65412, 65436, 65457, 65475,
    65491, 65505, 65516, 65524, 65531, 65534, 65536,
};

// Entry r = atan(r/256) × 1024/(2π) rounded, r = 0 to 256.
constexpr uint8_t kAtanTable[257] = {
    0, 1, 1, 2, 3, 3, 4, 4, 5, 6, 6, 7, 8, 8, 9, 10,
    10, 11, 11, 12, 13, 13, 14, 15, 15, 16, 16, 17, 18, 18, 19, 20,
    20, 21, 22, 22, 23, 23, 24, 25, 25, 26, 27, 27, 28, 28, 29, 30,
    30, 31, 31, 32, 33, 33, 34, 34, 35, 36, 36, 37, 38, 38, 39, 39,
    40, 41, 41, 42, 42, 43, 44, 44, 45, 45, 46, 46, 47, 48, 48, 49,
    49, 50, 51, 51, 52, 52, 53, 53, 54, 55, 55, 56, 56, 57, 57, 58,
    58, 59, 60, 60, 61, 61, 62, 62, 63, 63, 64, 65, 65, 66, 66, 67,
    67, 68, 68, 69, 69, 70, 70, 71, 71, 72, 72, 73, 74, 74, 75, 75,
    76, 76, 77, 77, 78, 78, 79, 79, 80, 80, 81, 81, 82, 82, 83, 83,
    84, 84, 84, 85, 85, 86, 86, 87, 87, 88, 88, 89, 89, 90, 90, 91,
    91, 91, 92, 92, 93, 93, 94, 94, 95, 95, 96, 96, 96, 97, 97, 98,
    98, 99, 99, 99, 100, 100, 101, 101, 102, 102, 102, 103, 103, 104, 104, 104,
    105, 105, 106, 106, 106, 107, 107, 108, 108, 108, 109, 109, 110, 110, 110, 111,
    111, 112, 112, 112, 113, 113, 113, 114, 114, 115, 115, 115, 116, 116, 116, 117,
    117, 118, 118, 118, 119, 119, 119, 120, 120, 120, 121, 121, 121, 122, 122, 122,
    123, 123, 123, 124, 124, 124, 125, 125, 125, 126, 126, 126, 127, 127, 127, 128,
    128,
};

constexpr int32_t kQuarterTurn = 256;

// round(s / l × 256) for s < l: one 32-bit division while s × 256 fits, else
// the top bits of the 64-bit ratio s × 2^32 / l, rounded by bit 23.
uint32_t ratioIndex(uint32_t s, uint32_t l) {
  // Below 2^23, s × 256 stays under 2^31, and l / 2 is at most 2^30, so the sum cannot wrap. For s
  // = 1 and l = 2 this is 257 / 2 = 128.
  if (s < (1u << 23)) return (s * 256u + l / 2u) / l;
  const uint64_t ratio = (static_cast<uint64_t>(s) << 32) / l;
  // Rounding can carry the result up to 256, which is why kAtanTable has a 257th entry.
  return static_cast<uint32_t>((ratio + (1u << 23)) >> 24);
}

// |v| as unsigned, so that INT32_MIN has a magnitude too.
uint32_t magnitude(int32_t v) { return v < 0 ? 0u - static_cast<uint32_t>(v) : static_cast<uint32_t>(v); }

}  // namespace

int32_t MATH_sinint(int32_t angle) {
  const int32_t i = angle & 255;
  // Negative angles need no special case: -1 gives quadrant 3 and i = 255, so the result is
  // -kSineTable[1] = -402.
  switch ((angle >> 8) & 3) {
    case 0: return kSineTable[i];
    case 1: return kSineTable[kQuarterTurn - i];
    case 2: return -kSineTable[i];
    default: return -kSineTable[kQuarterTurn - i];
  }
}

int32_t MATH_cosint(int32_t angle) {
  // The cosine is the sine a quarter turn further on. The unsigned sum wraps instead of
  // overflowing near INT32_MAX, and the low 10 bits stay right because 2^32 is a multiple of
  // 1,024.
  return MATH_sinint(static_cast<int32_t>(static_cast<uint32_t>(angle) + kQuarterTurn));
}

void MATH_sincosint(int32_t angle, int32_t* sine, int32_t* cosine) {
  const int32_t i = angle & 255;
  const int32_t near = kSineTable[i];
  // The mirrored entry is the cosine of i, so one pair of lookups serves both results. Angle 300
  // is quadrant 1 with i = 44: sine 63162, cosine -17479.
  const int32_t far = kSineTable[kQuarterTurn - i];
  switch ((angle >> 8) & 3) {
    case 0: *sine = near; *cosine = far; break;
    case 1: *sine = far; *cosine = -near; break;
    case 2: *sine = -near; *cosine = -far; break;
    default: *sine = -far; *cosine = near; break;
  }
}

// The answer is base plus or minus t, the octant angle; flip selects the minus. For y = 2, x = -1,
// base starts at 512 with flip set, the swap turns them into 256 and clear, and t = 76 gives 332.
int32_t MATH_atan2int(int32_t y, int32_t x) {
  int32_t base = 0;
  bool flip = false;
  uint32_t ux = magnitude(x);
  uint32_t uy = magnitude(y);
  if (x < 0) {
    flip = true;
    base = 512;
  }
  // Mirroring in the x axis negates the whole result, so both base and direction change sign. On
  // the negative x axis y = 0 gives 512, while a slightly negative y gives -512.
  if (y < 0) {
    flip = !flip;
    base = -base;
  }
  if (uy > ux) {
    std::swap(ux, uy);
    base = flip ? base - kQuarterTurn : base + kQuarterTurn;
    flip = !flip;
  }
  // Testing for equal sides first keeps (0, 0) from dividing by zero and meets ratioIndex's
  // condition that s < l.
  const int32_t t = uy == ux ? 128 : kAtanTable[ratioIndex(uy, ux)];
  return flip ? base - t : base + t;
}

int32_t MATH_lengthint(int32_t x, int32_t y) {
  int32_t a = std::abs(MATH_atan2int(y, x));
  // Folds the second quadrant onto the first; the side's magnitude is used below, so the lost sign
  // does not matter.
  if (a > kQuarterTurn) a = 512 - a;
  // The table value is at least 46,340 here (a ≤ 128 for the cosine, ≥ 128 for
  // the sine), so the divisor is never 0.
  const bool useCosine = a <= 128;
  const uint64_t side = useCosine ? magnitude(x) : magnitude(y);
  const int32_t divisor = (useCosine ? MATH_cosint(a) : MATH_sinint(a)) >> 1;
  // Halving the table value pairs with 32768 in place of 65536. For (3, 4) the angle is 151, so
  // the side is 4 and the divisor 26199: 131072 / 26199 = 5.
  const uint64_t length = side * 32768u / static_cast<uint64_t>(divisor);
  if (length > INT32_MAX) {
    PRINT_print(PRINT_MATH, "MATH_lengthint - length of (%d, %d) beyond 32 bits\n", x, y);
    return INT32_MAX;
  }
  return static_cast<int32_t>(length);
}
