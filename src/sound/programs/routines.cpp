// The library routines that programs call by number. Each takes its block
// in the instance; the layouts are given per routine as byte offsets of
// 32-bit words (f: a float).
#include <algorithm>
#include <climits>
#include <cmath>

#include "platform/runtime/print.h"
#include "sound/core/state.h"
#include "sound/dsp/dsp.h"
#include "sound/programs/bytecode.h"
#include "sound/programs/instance.h"
#include "sound/tovi/tovi.h"
#include "sound/voices/voices.h"

namespace {

// clampValues refuses a larger count, and the post or call is then dropped whole, not cut short.
constexpr int kMaxValues = 32;  // values a post or a call carries

// Length of one control frame in ms, 20 when the setting isn't positive. Timers, envelopes,
// delays, oscillators and slews advance by it once per call, so they keep time only if called once
// a frame.
float period() { return snd.config.settings.controlPeriodMs > 0 ? snd.config.settings.controlPeriodMs : 20.0f; }

// NaN becomes 0, and the clamp comes before the cast because converting an out-of-range double is
// undefined. Halves round away from zero: 2.5 gives 3 and -2.5 gives -3.
int32_t roundToInt(double value) {
  if (!(value == value)) return 0;
  return static_cast<int32_t>(std::clamp(std::round(value), double{INT32_MIN}, double{INT32_MAX}));
}

// Accepts bounds in either order, since std::clamp needs low <= high: 10 and 0 act as 0 and 10.
int32_t clampInt(int64_t value, int64_t low, int64_t high) {
  return static_cast<int32_t>(std::clamp(value, std::min(low, high), high < low ? low : high));
}

// A count read from the block, 0 when it is negative or its entries would
// leave the instance.
int32_t count(SndBlock& block, uint32_t at, uint32_t firstEntry, uint32_t entryBytes) {
  const int32_t n = block.get(at);
  // The product is 64-bit so that it can't wrap: 0x40000001 entries of 4 bytes would otherwise
  // look like 4 bytes.
  if (n < 0 || !block.address(firstEntry, uint64_t(n) * entryBytes)) {
    block.fail();
    return 0;
  }
  return n;
}

// A store handle in the program's own area, null otherwise.
ToviHandle* handleAt(SndBlock& block, uint32_t at) {
  // The library gets a pointer into the instance, so the handle must lie where the program may
  // write, not merely read.
  if (!block.instance().writable(uint64_t{block.offset()} + at, sizeof(ToviHandle))) {
    block.fail();
    return nullptr;
  }
  return reinterpret_cast<ToviHandle*>(block.instance().data + block.offset() + at);
}

// Clamps n values at values into their (low, high) pairs when ranges are given.
bool clampValues(SndBlock& block, uint32_t values, int32_t n, bool ranges) {
  if (n > kMaxValues) return false;
  for (int32_t i = 0; i < n && ranges; ++i) {
    // The pairs follow the n values: with two values at 20 and 24, the pairs are at 28 and 36.
    const uint32_t range = values + 4 * static_cast<uint32_t>(n) + 8 * static_cast<uint32_t>(i);
    block.put(values + 4 * static_cast<uint32_t>(i),
              clampInt(block.get(values + 4 * static_cast<uint32_t>(i)), block.get(range), block.get(range + 4)));
  }
  return block.ok();
}

// 0 {pad 16, flag}: take the post flag.
int32_t takePostFlag(SndBlock& block) {
  uint8_t* flag = block.address(16, 4);
  if (!flag) return 0;
  int32_t value;
  std::memcpy(&value, flag, 4);
  // Clearing the flag makes one post count once, however many frames follow.
  std::memset(flag, 0, 4);
  return value;
}
// 1: the closing block's first value.
int32_t closingValue(SndBlock& block) { return block.get(20); }
// 2: a variable block's value.
int32_t variableValue(SndBlock& block) { return block.get(24); }
// 3 {value}: take it.
int32_t takeValue(SndBlock& block) {
  const int32_t value = block.get(0);
  block.put(0, 0);
  return value;
}
// 4: the link record.
int32_t destroy(SndBlock& block) {
  SND_destroyinstance(&block.instance());
  return 0;
}
// 5 {handle, send, n, ranges, values[n], (low, high)[n]}.
int32_t postEvent(SndBlock& block) {
  if (!block.get(8)) return 0;
  // Each entry counts 12 bytes, a value and its pair, even when ranges is 0, so the block must
  // have room for the pairs either way.
  const int32_t n = count(block, 12, 20, 12);
  ToviHandle* handle = handleAt(block, 0);
  if (!handle || !clampValues(block, 20, n, block.get(16) != 0)) return 0;
  Tovi::PostEvent(handle, reinterpret_cast<const int32_t*>(block.address(20, 4 * uint64_t(n))));
  return 0;
}
// 6 {input, low, high, enable, step, current}.
int32_t cycle(SndBlock& block) {
  const int32_t input = block.get(0), low = block.get(4), high = block.get(8);
  // An input inside the range is passed through and leaves the stored current value alone.
  if (input >= low && input <= high) return input;
  int64_t current = block.get(20);
  if (block.get(12) > 0) {
    // Steps on every call while enable is positive. Overshoot lands on the opposite bound with no
    // remainder carried: in 1..4, a step of 3 from 3 gives 6 and so 1.
    current += block.get(16);
    if (current < low) current = high;
    if (current > high) current = low;
    block.put(20, static_cast<int32_t>(current));
  }
  return static_cast<int32_t>(current);
}
// 7 {trigger, range, base, last}.
int32_t randomInRange(SndBlock& block) {
  if (block.get(0)) {
    const int32_t range = block.get(4);
    // The result runs from base to base + range - 1: base 10 and range 5 give 10..14. A range of 0
    // or less gives the base itself.
    const uint32_t draw = range > 0 ? SND_random() % static_cast<uint32_t>(range) : 0;
    block.put(12, static_cast<int32_t>(int64_t{draw} + block.get(8)));
  }
  return block.get(12);
}
// 8 {trigger, base, count, width (1 or 2), position, previous round's last, value, entries}.
int32_t randomNoRepeat(SndBlock& block) {
  // Shuffles the entries in place, one draw per trigger. Those before position are used up in this
  // round, so each entry comes once before any returns; without a trigger the last value is
  // repeated.
  if (!block.get(0)) return block.get(24);
  const int32_t width = block.get(12) == 2 ? 2 : 1;
  const int32_t n = count(block, 8, 28, static_cast<uint32_t>(width));
  if (n < 1) return 0;
  auto entry = [&](int32_t i) {
    const uint8_t* at = block.address(28 + static_cast<uint32_t>(i * width), static_cast<uint64_t>(width));
    if (!at) return 0;
    return width == 2 ? int(at[0] | at[1] << 8) : int(at[0]);
  };
  auto swap = [&](int32_t i, int32_t j) {
    uint8_t* a = block.address(28 + static_cast<uint32_t>(i * width), static_cast<uint64_t>(width));
    uint8_t* b = block.address(28 + static_cast<uint32_t>(j * width), static_cast<uint64_t>(width));
    // Entries outside the writable part of the instance are left in their order.
    if (a && b && block.instance().writable(static_cast<uint64_t>(a - block.instance().data), static_cast<uint64_t>(width)))
      std::swap_ranges(a, a + width, b);
  };
  int32_t position = block.get(16);
  bool newRound = false;
  if (position < 0 || position >= n) {
    // Remembers the entry that closed the round, so that the next round doesn't open with it.
    if (position >= n) block.put(20, entry(n - 1));
    position = 0;
    newRound = block.get(20) >= 0;
  }
  int32_t choices = n - position;
  int32_t excluded = -1;
  if (newRound && n > 1) {
    for (int32_t i = 0; i < n; ++i) {
      if (entry(i) == block.get(20)) excluded = i;
    }
    if (excluded >= 0) {
      // Parks that entry at the end and draws from one fewer: with entries 2, 0, 1 and a last
      // value of 1, only 2 or 0 can come first. A single entry has no alternative and repeats.
      swap(excluded, n - 1);
      --choices;
    }
  }
  const int32_t pick = position + static_cast<int32_t>(SND_random() % static_cast<uint32_t>(std::max(choices, 1)));
  // Moves the drawn entry into the used part, which the next call's position then skips.
  swap(pick, position);
  const int32_t value = entry(position);
  block.put(16, position + 1);
  block.put(24, static_cast<int32_t>(int64_t{block.get(4)} + value));
  return block.get(24);
}
// 9 {trigger, base, count, last, percentages (bytes)}.
int32_t weightedRandom(SndBlock& block) {
  if (!block.get(0)) return block.get(12);
  const int32_t n = count(block, 8, 16, 1);
  const int r = static_cast<int>(SND_random() % 100);
  int sum = 0;
  for (int32_t i = 0; i < n; ++i) {
    sum += block.byte(16 + static_cast<uint32_t>(i));
    // The draw is 0..99 against a running sum: with 20, 30, 50, a draw of 35 passes 20, is below
    // 50 and picks entry 1. If the percentages don't reach the draw, the last result stays.
    if (sum > r) {
      block.put(12, static_cast<int32_t>(int64_t{block.get(4)} + i));
      break;
    }
  }
  return block.get(12);
}
// 10 {input, low1, high1, low2, high2, armed}.
int32_t edgeTrigger(SndBlock& block) {
  const int32_t input = block.get(0);
  const bool first = input >= block.get(4) && input <= block.get(8);
  const bool second = input >= block.get(12) && input <= block.get(16);
  // Fires once on entering the first range, then waits for the second range to arm it again. With
  // 80..100 and 0..20, inputs 85, 90, 10, 85 give 1, 0, 0, 1 if armed at the start; values between
  // the ranges change nothing.
  if (first && block.get(20)) {
    block.put(20, 0);
    return 1;
  }
  if (second && !first) block.put(20, 1);
  return 0;
}
// 11 {reset, duration ms, time f, running}.
int32_t timer(SndBlock& block) {
  // A reset consumes its own flag and adds no time in that call. At 20 ms a frame, a 100 ms timer
  // fires on the fifth call after it, once.
  if (block.get(0)) {
    block.put(0, 0);
    block.putf(8, 0.0f);
    block.put(12, 1);
    return 0;
  }
  if (!block.get(12)) return 0;
  const float time = block.getf(8) + period();
  block.putf(8, time);
  // The small margin keeps float rounding in the summed time from delaying the end by a frame.
  if (time + 1e-3f < static_cast<float>(block.get(4))) return 0;
  block.put(12, 0);
  return 1;
}
// 12 {n, last, (input, value)[n]}.
int32_t select(SndBlock& block) {
  const int32_t n = count(block, 0, 8, 8);
  for (int32_t i = 0; i < n; ++i) {
    // The first nonzero input wins, so the order of the pairs is their priority. With none set,
    // the previous choice is returned.
    if (block.get(8 + 8 * static_cast<uint32_t>(i))) {
      block.put(4, block.get(12 + 8 * static_cast<uint32_t>(i)));
      break;
    }
  }
  return block.get(4);
}
// Folds n inputs at 4 (n at 0).
template <typename Fold>
int64_t fold(SndBlock& block, uint32_t countAt, uint32_t first, int64_t start, Fold f) {
  const int32_t n = count(block, countAt, first, 4);
  // The first input seeds the fold; start is used only when there are no inputs. The 64-bit value
  // leaves overflow for the callers to handle.
  int64_t value = n ? block.get(first) : start;
  for (int32_t i = 1; i < n; ++i) value = f(value, block.get(first + 4 * static_cast<uint32_t>(i)));
  return value;
}
// 13 {n, inputs}.
int32_t any(SndBlock& block) {
  // With one input the fold returns it untouched, say 7, so the final comparison is what makes the
  // result 0 or 1.
  return fold(block, 0, 4, 0, [](int64_t a, int64_t b) { return int64_t{a != 0 || b != 0}; }) != 0;
}

// 14 {gate offset, previous gate, segment, time left f, step f, value f,
//     attack segments, release segment, start value f, segment count, {duration ms f, target f}...}.
void beginSegment(SndBlock& block, int32_t segment) {
  const uint32_t at = 40 + 8 * static_cast<uint32_t>(segment);
  const float duration = block.getf(at);
  const float target = block.getf(at + 4);
  block.put(8, segment);
  block.putf(12, duration);
  // The step is per frame and starts from the current value: from 20 to 100 in 200 ms at 20 ms a
  // frame it is 8. A duration of 0 needs no step, as the segment ends on its first pass.
  block.putf(16, duration > 0 ? (target - block.getf(20)) / duration * period() : 0.0f);
}
// Gate 1 runs the segments, 2 holds the value and the time left, 3 moves to the release segment,
// and other values give 0.
int32_t envelope(SndBlock& block) {
  const int32_t segments = count(block, 36, 40, 8);
  // This offset counts from the start of the instance, not of the block, so the gate can be
  // another routine's output.
  const auto gateAt = static_cast<uint32_t>(block.get(0));
  int32_t gate = 0;
  if (block.instance().readable(gateAt, 4)) std::memcpy(&gate, block.instance().data + gateAt, 4);
  const int32_t previous = block.get(4);
  block.put(4, gate);
  // Only a change from 0 to 1 restarts the envelope; going from 2 back to 1 carries on where it
  // was held.
  if (gate == 1 && previous == 0) {
    block.putf(20, block.getf(32));
    // Holds only while the current segment lies before the release segment, so a gate that stays
    // at 3 doesn't restart the release every frame.
    if (segments > 0) beginSegment(block, 0);
  } else if (gate == 3 && block.get(8) < block.get(28) && block.get(28) < segments) {
    beginSegment(block, block.get(28));
  }
  if (gate == 2) return roundToInt(block.getf(20));
  if (gate != 1 && gate != 3) {
    block.putf(20, 0.0f);
    return 0;
  }
  const int32_t segment = block.get(8);
  if (segment >= 0 && segment < segments) {
    const float left = block.getf(12) - period();
    block.putf(12, left);
    if (left <= 0) {
      // Lands exactly on the target, so rounding in the steps isn't carried into the next segment.
      block.putf(20, block.getf(40 + 8 * static_cast<uint32_t>(segment) + 4));
      if (segment + 1 < segments) {
        beginSegment(block, segment + 1);
      } else {
        // An index equal to the segment count marks the envelope as finished; later calls then
        // skip the stepping.
        block.put(8, segments);
        block.putf(20, 0.0f);
      }
    } else {
      block.putf(20, block.getf(20) + block.getf(16));
    }
  }
  return roundToInt(block.getf(20));
}
// 15 {input, last input, low, high, scale f, width (1, 2 or 4), count, value, entries}.
int32_t tableLookup(SndBlock& block) {
  const int32_t input = block.get(0);
  // A stored 0 can't be told from no result yet, so it is worked out again.
  if (input == block.get(4) && block.get(28)) return block.get(28);
  block.put(4, input);
  const int32_t width = block.get(20) == 4 ? 4 : block.get(20) == 2 ? 2 : 1;
  const int32_t n = count(block, 24, 32, static_cast<uint32_t>(width));
  if (n < 1) return 0;
  auto entry = [&](int32_t i) -> double {
    // Clamping the index lets the interpolation ask for entry i + 1 at the table's end and get the
    // last entry.
    const uint8_t* at = block.address(32 + static_cast<uint32_t>(std::clamp(i, 0, n - 1) * width), static_cast<uint64_t>(width));
    if (!at) return 0;
    if (width == 1) return static_cast<int8_t>(at[0]);
    if (width == 2) return static_cast<int16_t>(at[0] | at[1] << 8);
    int32_t value;
    std::memcpy(&value, at, 4);
    return value;
  };
  const int32_t low = block.get(8);
  const int64_t x = std::clamp<int64_t>(input, low, std::max(low, block.get(12)));
  const double index = static_cast<double>(x - low) * block.getf(16);
  int32_t value;
  if (block.getf(16) == 1.0f) {
    value = roundToInt(entry(static_cast<int32_t>(std::min<double>(index, n - 1))));
  } else {
    const double floorIndex = std::floor(std::clamp(index, 0.0, double(n - 1)));
    const double fraction = std::clamp(index, 0.0, double(n - 1)) - floorIndex;
    const auto i = static_cast<int32_t>(floorIndex);
    // Interpolates between neighbours: with low 0 and scale 0.5, input 3 gives index 1.5, and
    // entries 10, 20, 40 give 30.
    value = roundToInt(entry(i) + (entry(i + 1) - entry(i)) * fraction);
  }
  block.put(28, value);
  return value;
}
// 16 {input, delay ms, ring size n, write position, ring[n]}.
int32_t delay(SndBlock& block) {
  const int32_t n = count(block, 8, 16, 4);
  if (n < 1) return 0;
  // The delay in frames, at most one less than the ring: 100 ms at 20 ms a frame is 5.
  const int32_t lead = std::min<int32_t>(roundToInt(block.get(4) / period()), n - 1);
  const int32_t write = std::clamp(block.get(12), 0, n - 1);
  // Written before the read, so a delay of 0 returns the present input.
  block.put(16 + 4 * static_cast<uint32_t>(write), block.get(0));
  // Adding n brings a negative remainder back into the ring: write 2, lead 5 and n 8 give -3 and
  // then 5.
  const int32_t read = ((write - std::max(lead, 0)) % n + n) % n;
  block.put(12, (write + 1) % n);
  return block.get(16 + 4 * static_cast<uint32_t>(read));
}
// 17 {n, count, entries}.
int32_t pick(SndBlock& block) {
  const int32_t entries = count(block, 4, 8, 4);
  const int32_t n = block.get(0);
  // Entries are numbered from 1; 0 or a number past the end gives 0.
  return n >= 1 && n <= entries ? block.get(8 + 4 * static_cast<uint32_t>(n - 1)) : 0;
}
// 18 {n, value, count, previous, slots}.
int32_t oneHot(SndBlock& block) {
  const int32_t slots = count(block, 8, 16, 4);
  const int32_t previous = block.get(12);
  // The old slot is cleared before the new one is set; in the other order, an unchanged n would
  // wipe its own value.
  if (previous >= 1 && previous <= slots) block.put(16 + 4 * static_cast<uint32_t>(previous - 1), 0);
  const int32_t n = block.get(0);
  if (n >= 1 && n <= slots) block.put(16 + 4 * static_cast<uint32_t>(n - 1), block.get(4));
  block.put(12, n);
  return slots ? block.get(16) : 0;
}
// 19, 20, 22 {n, inputs}; 21 {n, scale f, inputs}; 30 {limit, n, inputs}.
int32_t minimum(SndBlock& block) {
  return static_cast<int32_t>(fold(block, 0, 4, 0, [](int64_t a, int64_t b) { return std::min(a, b); }));
}
int32_t maximum(SndBlock& block) {
  return static_cast<int32_t>(fold(block, 0, 4, 0, [](int64_t a, int64_t b) { return std::max(a, b); }));
}
int32_t product(SndBlock& block) {
  const int32_t n = count(block, 0, 8, 4);
  // No inputs give 0, not the empty product 1. Working in double lets roundToInt hold a large
  // result at the integer limits.
  double value = n ? 1.0 : 0.0;
  for (int32_t i = 0; i < n; ++i) value *= block.get(8 + 4 * static_cast<uint32_t>(i));
  return roundToInt(value * block.getf(4));
}
int32_t sum(SndBlock& block) {
  // Stops at the 32-bit limits instead of wrapping: 2147483647 plus 1 stays 2147483647.
  return clampInt(fold(block, 0, 4, 0, [](int64_t a, int64_t b) { return a + b; }), INT32_MIN, INT32_MAX);
}
int32_t limitedSum(SndBlock& block) {
  const int64_t total = fold(block, 4, 8, 0, [](int64_t a, int64_t b) { return a + b; });
  return clampInt(std::min<int64_t>(block.get(0), total), INT32_MIN, INT32_MAX);
}
// Two- and three-input arithmetic {a, b, c}.
int32_t difference(SndBlock& block) { return static_cast<int32_t>(int64_t{block.get(0)} - block.get(4)); }
// Keeps the low 32 bits, unlike the limited routines: 65536 times 65536 gives 0.
int32_t times(SndBlock& block) { return static_cast<int32_t>(int64_t{block.get(0)} * block.get(4)); }
int32_t quotient(SndBlock& block) {
  const int32_t a = block.get(0), b = block.get(4);
  // Besides division by zero, INT32_MIN / -1 is caught, as its result doesn't fit 32 bits; both
  // give 0.
  return b == 0 || (a == INT32_MIN && b == -1) ? 0 : a / b;
}
int32_t remainder(SndBlock& block) {
  const int32_t a = block.get(0), b = block.get(4);
  return b == 0 || (a == INT32_MIN && b == -1) ? 0 : a % b;
}
// 28 {period ms f, waveform, depth, phase f}.
int32_t oscillator(SndBlock& block) {
  const float length = block.getf(0);
  // Written as a negated comparison so that a NaN period is turned away too.
  if (!(length > 0)) return 0;
  // Phase is the fraction of a cycle: a 200 ms period at 20 ms a frame advances it by 0.1. The
  // floor drops whole cycles when the period is shorter than a frame.
  float phase = block.getf(12) + period() / length;
  phase -= std::floor(phase);
  if (phase >= 1.0f) phase = 0.0f;
  block.putf(12, phase);
  const double depth = block.get(8);
  switch (block.get(4)) {
    case 0: return roundToInt(depth * SND_sine(static_cast<int>(phase * 1024.0f) & 1023) / 65536.0);
    case 1: return phase >= 0.5f ? roundToInt(depth) : 0;
    case 2: return roundToInt(depth * phase);
    // A triangle that rises to the full depth at phase 0.5 and falls back: phases 0.25 and 0.75
    // both give half the depth.
    default: return roundToInt(phase < 0.5f ? 2 * depth * phase : 2 * depth * (1 - phase));
  }
}
// 29 {target, time ms, rate, current f, step f, last target, last time}.
int32_t slew(SndBlock& block) {
  const int32_t target = block.get(0), time = block.get(4);
  if (target != block.get(20) || time != block.get(24)) {
    block.put(20, target);
    block.put(24, time);
    if (time < 1) {
      block.putf(12, static_cast<float>(target));
      block.putf(16, 0.0f);
      return target;
    }
    // The step is fixed when target or time changes, not on every call, so the motion is linear. A
    // rate of 4096 keeps the given time: 0 to 1000 in 200 ms at 20 ms a frame moves 100 a call,
    // and a rate of 2048 moves 50.
    block.putf(16, (static_cast<float>(target) - block.getf(12)) / static_cast<float>(time) * period() / 4096.0f);
  }
  const float delta = static_cast<float>(block.get(8)) * block.getf(16);
  float current = block.getf(12) + delta;
  // Stops overshoot in either direction, so the value comes to rest on the target.
  if ((delta > 0 && current >= static_cast<float>(target)) || (delta < 0 && current <= static_cast<float>(target)))
    current = static_cast<float>(target);
  if (delta != 0) block.putf(12, current);
  return roundToInt(block.getf(12));
}
int32_t largerOfADiff(SndBlock& block) {
  return clampInt(std::max<int64_t>(block.get(0), int64_t{block.get(4)} - block.get(8)), INT32_MIN, INT32_MAX);
}
int32_t smallerOfAProduct(SndBlock& block) {
  return clampInt(std::min<int64_t>(block.get(0), int64_t{block.get(4)} * block.get(8)), INT32_MIN, INT32_MAX);
}
int32_t min2(SndBlock& block) { return std::min(block.get(0), block.get(4)); }
int32_t max2(SndBlock& block) { return std::max(block.get(0), block.get(4)); }
int32_t scaledProduct(SndBlock& block) {
  return roundToInt(double{static_cast<double>(block.get(0))} * block.get(4) * block.getf(8));
}
int32_t plus(SndBlock& block) { return static_cast<int32_t>(int64_t{block.get(0)} + block.get(4)); }
// 37: an event block's flag.
int32_t takeEventFlag(SndBlock& block) {
  // The flag follows the 8-byte handle, 16-byte node and count byte. Reading it clears it, so an
  // event is reported once.
  uint8_t* flag = block.address(25, 1);
  if (!flag) return 0;
  const uint8_t value = *flag;
  *flag = 0;
  return value;
}
// 38 {handle, call (kept by the library), stop, start, n, ranges, values[n], (low, high)[n]}.
int32_t functionCall(SndBlock& block) {
  auto& held = block.instance().heldCalls;
  // Calls are kept in the instance under the block's offset, so each block has at most one, and
  // the program's own words never hold the pointer.
  auto found = std::find_if(held.begin(), held.end(), [&](const auto& entry) { return entry.first == block.offset(); });
  ToviCall* call = found != held.end() ? found->second : nullptr;
  // Stop is handled before start, so with both set a held call is released and no new one begins
  // in this pass.
  if (block.get(8) && call) {
    Tovi::ReleaseInstance(call);
    held.erase(found);
    return 0;
  }
  const int32_t n = count(block, 16, 24, 12);
  ToviHandle* handle = handleAt(block, 0);
  if (!handle || !clampValues(block, 24, n, block.get(20) != 0)) return 0;
  const auto* values = reinterpret_cast<const int32_t*>(block.address(24, 4 * uint64_t(n)));
  if (block.get(12) && !call) {
    // The call is remembered only if it succeeded; after a failure the next pass with start set
    // tries again.
    if (Tovi::CallFunction(handle, values, &call) == 0) held.emplace_back(block.offset(), call);
  } else if (!block.get(12) && call) {
    // Once start has dropped, each pass sends the current values to the held call. While start
    // stays set, nothing is sent.
    Tovi::PostToInstance(call, values);
  }
  int32_t references = 0;
  if (call) Tovi::CallRefCount(call, &references);
  return references;
}
// 39 {handle, input, last, low, high}.
int32_t setVariable(SndBlock& block) {
  const int32_t input = block.get(8);
  if (input == block.get(12)) return 0;
  // Stores the raw input, not the clamped one: with limits 0..100, a steady 150 sets 100 once and
  // then compares as unchanged.
  block.put(12, input);
  ToviHandle* handle = handleAt(block, 0);
  if (handle) Tovi::SetVariable(handle, clampInt(input, block.get(16), block.get(20)));
  return 0;
}

}  // namespace

// The position in this table is the number programs use, so entries can't be moved without
// breaking existing programs. SND_playerupdate has to stay at 27, and kBytes below follows the
// same order.
const SndRoutine SND_routines[40] = {
    takePostFlag, closingValue, variableValue, takeValue,      destroy,       postEvent,      cycle,
    randomInRange, randomNoRepeat, weightedRandom, edgeTrigger, timer,        select,         any,
    envelope,      tableLookup,   delay,          pick,         oneHot,       minimum,        maximum,
    product,       sum,           difference,     times,        quotient,     remainder,      SND_playerupdate,
    oscillator,    slew,          limitedSum,     largerOfADiff, smallerOfAProduct, min2,     max2,
    scaledProduct, plus,          takeEventFlag,  functionCall, setVariable,
};

// Size of each block's fixed part, 0 for an unknown number. Entries that follow aren't included:
// the envelope's 40 bytes end where its segments begin, and count checks those when the routine
// runs.
uint32_t SND_routineblockbytes(int routine) {
  static constexpr uint32_t kBytes[40] = {
      20, 24, 28, 4, 16, 20, 24, 16, 28, 16, 24, 16, 8,  4,  40, 32, 16, 8,  16, 4,
      4,  8,  4,  8, 8,  8,  8,  28, 16, 28, 8,  12, 12, 8,  8,  12, 8,  26, 24, 24,
  };
  return routine >= 0 && routine < 40 ? kBytes[routine] : 0;
}
