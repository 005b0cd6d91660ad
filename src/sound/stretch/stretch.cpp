// The time-stretch unit's decisions and splices.
#include "sound/stretch/stretch.h"

#include <cmath>
#include <cstring>

namespace {

// One segment's choice, made by decide without changing the unit, so the process call can run it
// ahead to size its input and then repeat it for real. Error is the output made so far minus input
// times ratio, carried on so that rounding to whole splices evens out.
struct Decision {
  int splice;  // 0 copy, +m repeat, -m skip
  int input;
  int output;
  int cursorStep;
  float error;
};

// Past the table's end the byte counts as 0, which makes the splice offset half a segment.
int segmentByte(const SndStretch& s, uint32_t cursor) { return cursor < s.tableSize ? s.table[cursor] : 0; }

// Takes the choice whose error ends nearer zero. With L 100, ratio 1.5 and table byte 20, m is 70:
// a copy leaves -50 and a repeat 20, so the repeat wins; next, a copy leaves -30 against 40 and
// wins.
Decision decide(const SndStretch& s, uint32_t cursor, float error, int remaining) {
  const int L = s.segment;
  const float r = s.ratio;
  const float copied = error + static_cast<float>(L) - r * static_cast<float>(L);
  // Either splice reads beyond its first segment, so the last stretch of input can only be copied.
  if (remaining < 2 * L) return {0, L, L, 1, copied};
  int m = L / 2 + segmentByte(s, cursor);
  if (m > L) m = L;  // offsets beyond the segment are never prepared: keep the splice inside
  if (r >= 1.0f) {
    const float d = error + static_cast<float>(L + m) - r * static_cast<float>(L);
    if (std::fabs(copied) < std::fabs(d)) return {0, L, L, 1, copied};
    return {m, L, L + m, 1, d};
  }
  const float d = error + static_cast<float>(2 * L - m) - 2.0f * r * static_cast<float>(L);
  if (std::fabs(copied) < std::fabs(d)) return {0, L, L, 1, copied};
  return {-m, 2 * L, 2 * L - m, 2, d};
}

// Writes a segment's output from x into out; returns its length.
int produce(const Decision& d, int L, const float* x, float* out) {
  if (d.splice == 0) {
    std::memcpy(out, x, sizeof(float) * L);
    return L;
  }
  const float step = 1.0f / static_cast<float>(L);
  if (d.splice > 0) {
    const int m = d.splice;
    std::memcpy(out, x, sizeof(float) * m);
    float w = 1.0f;
    // The fade starts at x[m], following the samples just copied, and ends short of x[L], where
    // the next segment starts. It reads L + m samples, so the next segment must already be in x.
    for (int k = 0; k < L; ++k, w -= step) out[m + k] = (1.0f - w) * x[k] + w * x[k + m];
    return L + m;
  }
  const int m = -d.splice;
  float w = 0.0f;
  for (int k = 0; k < L; ++k, w += step) out[k] = (1.0f - w) * x[k] + w * x[k + m];
  std::memcpy(out + L, x + L + m, sizeof(float) * (L - m));
  return 2 * L - m;
}

int stretchProcess(SndUnit* unit, int count, float* scratch, float* output, int flags) {
  auto* s = reinterpret_cast<SndStretch*>(unit);
  const int L = s->segment;
  // The input the block needs, from the decisions on copies of the cursor and error.
  int produced = s->waiting;
  int input = 0;
  int remaining = s->remaining;
  uint32_t cursor = s->cursor;
  float error = s->error;
  bool lastRepeat = false;
  // With L 100, a single repeat needs 200 input samples: 100 consumed and 100 looked at, which are
  // then held and taken off the next call's need.
  while (produced < count && remaining >= L) {
    const Decision d = decide(*s, cursor, error, remaining);
    // The input and the held segment share the scratch buffer.
    if (input + d.input + (d.splice > 0 ? L : 0) > SND_SCRATCHFLOATS) break;
    cursor += d.cursorStep;
    error = d.error;
    input += d.input;
    produced += d.output;
    remaining -= d.input;
    lastRepeat = d.splice > 0;
  }
  if (lastRepeat) input += L;
  int tail = 0;
  if (produced < count && remaining < L) {
    tail = remaining < count - produced ? remaining : count - produced;
    input += tail;
  }
  const int need = input - s->held;
  // A streamed voice waits for its stream to hold the whole input rather than splice a partial block.
  if (s->streamVoice >= 0 && need > 0 && SND_streamheld(s->streamVoice) < need) return 0;
  if (s->remaining == 0 && s->waiting == 0) {
    // Nothing left: the input's own end (or silence) is passed on.
    const int result = SND_pull(unit, count, output, scratch);
    if (result <= 0) return result;
    std::memset(output, 0, sizeof(float) * count);
    return count;
  }
  std::memcpy(scratch, s->heldSegment, sizeof(float) * s->held);
  if (need > 0) {
    // The output block serves as the input's scratch space, so waiting samples may be copied there
    // only afterwards.
    const int result = unit->inputA->process(unit->inputA, need, output, scratch + s->held, flags);
    if (result <= 0) return result;
  }
  // Waiting output first, then segment by segment.
  int done = 0;
  const int first = s->waiting < count ? s->waiting : count;
  std::memcpy(output, s->output + s->readPosition, sizeof(float) * first);
  s->waiting -= first;
  s->readPosition += first;
  done = first;
  const float* x = scratch;
  const float* end = scratch + (input > s->held ? input : s->held);
  lastRepeat = false;
  bool segmentsRan = false;
  // Runs only once the waiting output is used up, since produce overwrites that buffer. Starting
  // from the same cursor, error and remaining count, it makes the planned decisions again.
  while (done < count && s->remaining >= L && x + L <= end) {
    const Decision d = decide(*s, s->cursor, s->error, s->remaining);
    if (x + d.input + (d.splice > 0 ? L : 0) > end) break;
    s->cursor += d.cursorStep;
    s->error = d.error;
    const int length = produce(d, L, x, s->output);
    x += d.input;
    s->remaining -= d.input;
    const int take = length < count - done ? length : count - done;
    std::memcpy(output + done, s->output, sizeof(float) * take);
    done += take;
    s->readPosition = take;
    s->waiting = length - take;
    lastRepeat = d.splice > 0;
    segmentsRan = true;
  }
  // A held segment nobody reached stays held.
  if (segmentsRan) s->held = 0;
  if (segmentsRan && lastRepeat && x + L <= end) {
    std::memcpy(s->heldSegment, x, sizeof(float) * L);
    // The held segment has been pulled but not consumed, so it still counts in remaining.
    s->held = L;
    x += L;
  }
  // An end shorter than a segment is copied unstretched, over several blocks if need be.
  if (done < count && s->remaining < L && s->remaining > 0) {
    int left = static_cast<int>(end - x);
    if (left > s->remaining) left = s->remaining;
    if (left > count - done) left = count - done;
    std::memcpy(output + done, x, sizeof(float) * left);
    done += left;
    s->remaining -= left;
  }
  if (done < count) std::memset(output + done, 0, sizeof(float) * (count - done));
  return count;
}

}  // namespace

// The table is kept by pointer and must outlive the unit. A negative total counts as no input.
SndUnit* SND_makestretch(const uint8_t* table, uint32_t tableSize, int voice) {
  if (!table || tableSize < 6 || table[1] == 0) return nullptr;
  auto* s = static_cast<SndStretch*>(SND_dspalloc(sizeof(SndStretch)));
  if (!s) return nullptr;
  std::memset(s, 0, sizeof(*s));
  s->unit.process = stretchProcess;
  s->unit.priority = SNDPRI_TIMESTRETCH;
  s->table = table;
  s->tableSize = tableSize;
  s->cursor = 6;
  s->streamVoice = voice;
  s->ratio = 1.0f;
  s->segment = 2 * table[1];
  const int32_t total = SND_readbigendian(table + 2, 4);
  s->remaining = total > 0 ? total : 0;
  return &s->unit;
}

void SND_stretchratio(SndUnit* unit, int ratio) {
  // 4096 is 1.0, so 6144 gives 1.5, half as much output again as input.
  float r = static_cast<float>(ratio) / 4096.0f;
  r = r < 0.5f ? 0.5f : (r > 2.0f ? 2.0f : r);
  reinterpret_cast<SndStretch*>(unit)->ratio = r;
}
