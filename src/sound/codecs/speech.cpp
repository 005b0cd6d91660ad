// The speech decoder: the bit reader, the header, frames with their
// excitation and pitch prediction, the synthesis filter, and mode 1's
// markers and patches.
#include "sound/codecs/speech.h"

#include <cmath>
#include <cstring>
#include <iterator>

#include "platform/runtime/print.h"

// Entries 32 + n and 32 - n are opposites for n from 1 to 31, and entry 0 is a second zero. Each
// magnitude is below 1, the condition for a stable lattice filter.
const float SND_lpcreflection[64] = {
    0.0f,          -0.996775985f, -0.990327001f, -0.98387903f,  -0.977430999f, -0.970982015f, -0.964533985f,
    -0.958085001f, -0.95163703f,  -0.930754006f, -0.904959977f, -0.87916702f,  -0.853372991f, -0.827579021f,
    -0.801786005f, -0.775991976f, -0.750198007f, -0.724404991f, -0.698611021f, -0.670634985f, -0.619047999f,
    -0.567460001f, -0.515873015f, -0.464286f,    -0.412698001f, -0.361110985f, -0.309524f,    -0.257937014f,
    -0.206349f,    -0.154762f,    -0.103174999f, -0.0515870005f, 0.0f,         0.0515870005f, 0.103174999f,
    0.154762f,     0.206349f,     0.257937014f,  0.309524f,     0.361110985f,  0.412698001f,  0.464286f,
    0.515873015f,  0.567460001f,  0.619047999f,  0.670634985f,  0.698611021f,  0.724404991f,  0.750198007f,
    0.775991976f,  0.801786005f,  0.827579021f,  0.853372991f,  0.87916702f,   0.904959977f,  0.930754006f,
    0.95163703f,   0.958085001f,  0.964533985f,  0.970982015f,  0.977430999f,  0.98387903f,   0.990327001f,
    0.996775985f,
};

// Each entry is {next model, code length, pulse value}. The length must equal the digit count of
// the command's code in kModel0 or kModel1, because that many bits are dropped after the lookup.
// Pulses from -1 to 1 lead to model 0 and larger ones to model 1; entries 0 to 3 are the special
// commands.
const SndLpcCommand SND_lpccommands[29] = {
    {1, 8, 0},  {1, 7, 0},  {0, 8, 0},  {0, 7, 0},  {0, 2, 0},  {0, 2, -1}, {0, 2, 1},  {0, 3, -1},
    {0, 3, 1},  {1, 4, -2}, {1, 4, 2},  {1, 3, -2}, {1, 3, 2},  {1, 5, -3}, {1, 5, 3},  {1, 4, -3},
    {1, 4, 3},  {1, 6, -4}, {1, 6, 4},  {1, 5, -4}, {1, 5, 4},  {1, 7, -5}, {1, 7, 5},  {1, 6, -5},
    {1, 6, 5},  {1, 8, -6}, {1, 8, 6},  {1, 7, -6}, {1, 7, 6},
};

namespace {

struct PrefixCode {
  const char* bits;  // in reading order
  uint8_t command;
};

// In both lists no code begins another and together they cover every bit pattern, so each table
// entry gets exactly one command. A change to one code must keep this true.
constexpr PrefixCode kModel0[] = {{"00", 4},        {"01", 5},        {"10", 6},        {"1100", 9},
                                  {"1101", 10},     {"11100", 13},    {"11101", 14},    {"111100", 17},
                                  {"111101", 18},   {"1111100", 21},  {"1111101", 22},  {"11111100", 25},
                                  {"11111101", 26}, {"11111110", 0},  {"11111111", 2}};
constexpr PrefixCode kModel1[] = {{"00", 4},       {"010", 7},       {"011", 8},       {"100", 11},
                                  {"101", 12},     {"1100", 15},     {"1101", 16},     {"11100", 19},
                                  {"11101", 20},   {"111100", 23},   {"111101", 24},   {"1111100", 27},
                                  {"1111101", 28}, {"1111110", 1},   {"1111111", 3}};

// Entry b is the command whose code matches b's low bits, first bit lowest.
template <size_t N>
constexpr bool codeMatches(const PrefixCode (&codes)[N], size_t c, int b) {
  // The first digit is compared with bit 0. "1100" therefore matches each b whose low four bits
  // are 0011, such as 3, 19 and 35.
  for (int i = 0; codes[c].bits[i]; ++i)
    if (((b >> i) & 1) != codes[c].bits[i] - '0') return false;
  return true;
}

struct PrefixTables {
  uint8_t table[2][256];
};

// A code shorter than 8 bits fills every entry that shares its low bits: "00" fills 64 of the 256,
// a full 8-bit code just one.
constexpr PrefixTables buildPrefix() {
  PrefixTables t{};
  for (int b = 0; b < 256; ++b) {
    for (size_t c = 0; c < std::size(kModel0); ++c)
      if (codeMatches(kModel0, c, b)) t.table[0][b] = kModel0[c].command;
    for (size_t c = 0; c < std::size(kModel1); ++c)
      if (codeMatches(kModel1, c, b)) t.table[1][b] = kModel1[c].command;
  }
  return t;
}

constexpr PrefixTables kPrefix = buildPrefix();

// One fifteenth, so the 4-bit gain runs from 0 to about 1.
constexpr float kPitchGainStep = 0.06666667f;
// Weights for neighbours 5, 3 and 1 places away, the middle one being subtracted. Both sides
// together add up to about 1.0017, so a constant level passes almost unchanged.
constexpr float kInterpolate5 = 0.018032679f;
constexpr float kInterpolate3 = 0.114591561f;
constexpr float kInterpolate1 = 0.597385943f;
constexpr int kPad = 5;  // zeros on each side of a subframe's excitation
constexpr int kExcitation = SND_LPCSUBFRAME + 2 * kPad;
// The frame follows the lead and the codebook in one array, so pitch prediction can run from old
// excitation into new without wrapping.
constexpr int kFrameAt = SND_LPCLEAD + SND_LPCCODEBOOK;
// Coded speech stays near the 16-bit scale (a loud clip overshoots it a
// little, and that is kept as it is); corrupt data can drive the pitch loop
// and the filter to any size, infinity included. A frame beyond twice full
// scale is silenced and the synthesis starts afresh.
constexpr float kWildScale = 65536.0f;

float* frameOf(SndLpcDecoder* d) { return d->pitch + kFrameAt; }

// Zeros past the end mean that no reader above this needs its own bounds check.
uint8_t byteAt(const SndLpcDecoder* d, uint32_t at) { return at < d->size ? d->data[at] : 0; }

// Loads the register with the byte at `at`.
void loadAt(SndLpcDecoder* d, uint32_t at) {
  d->bits = byteAt(d, at);
  d->bitCount = 8;
  d->next = at + 1;
}

uint32_t peek8(const SndLpcDecoder* d) { return d->bits & 0xFF; }

// Takes n (at most 8) bits; keeps at least 8 valid bits after each read.
uint32_t take(SndLpcDecoder* d, int n) {
  const uint32_t value = d->bits & ((1u << n) - 1);
  d->bits >>= n;
  d->bitCount -= n;
  // The next unread bit lies past the data's last: the read took zeros from past its end.
  if (uint64_t{d->next} * 8 - static_cast<uint64_t>(d->bitCount) > uint64_t{d->size} * 8) d->dry = true;
  // At least 8 bits were valid before and at most 8 were taken, so one byte is enough to get back
  // to 8. The count stays between 8 and 15, and next keeps rising past the end of the data.
  if (d->bitCount < 8) {
    d->bits |= static_cast<uint32_t>(byteAt(d, d->next)) << d->bitCount;
    d->bitCount += 8;
    ++d->next;
  }
  return value;
}

void readHeader(SndLpcDecoder* d) {
  d->reducedBandwidth = static_cast<int32_t>(take(d, 1));
  // Gives 17 to 32. A frame whose first 6-bit index is below this uses multipulse excitation.
  d->multipulseThreshold = 32 - static_cast<int32_t>(take(d, 4));
  d->fixedGains[0] = 8.0f * static_cast<float>(take(d, 4) + 1);
  const float factor = 1.04f + 0.001f * static_cast<float>(take(d, 6));
  // The gains grow geometrically from a first value of 8 to 128, by a factor between 1.04 and
  // 1.103 a step.
  for (int i = 1; i < 64; ++i) d->fixedGains[i] = d->fixedGains[i - 1] * factor;
  std::memset(d->reflection, 0, sizeof d->reflection);
  std::memset(d->history, 0, sizeof d->history);
  // Clears only the lead and the codebook; the frame behind them is written in full by the next
  // decode.
  std::memset(d->pitch, 0, sizeof(float) * kFrameAt);
}

// Excitation of `positions` places from x, `step` apart.
void regularExcitation(SndLpcDecoder* d, float* x, int positions, int step) {
  for (int i = 0; i < positions; ++i) {
    float value = 0.0f;
    // One 0 bit is a zero, while bits 1,1 give 2 and 1,0 give -2, so a place costs one or two
    // bits.
    if (take(d, 1)) value = take(d, 1) ? 2.0f : -2.0f;
    x[i * step] = value;
  }
}

void multipulseExcitation(SndLpcDecoder* d, float* x, int positions, int step) {
  int model = 0;
  for (int i = 0; i < positions;) {
    // Looks at 8 bits but uses up only the code's own. In model 0, bits read as 1,1,0,0 find
    // command 9: four bits go, the pulse is -2 and model 1 reads the next code.
    const int command = kPrefix.table[model][peek8(d)];
    const SndLpcCommand& c = SND_lpccommands[command];
    take(d, c.length);
    model = c.nextModel;
    if (command == SND_LPCZERORUN0 || command == SND_LPCZERORUN1) {
      // A run covers 7 to 70 places and is cut at the end of the subframe, so it can't write
      // beyond x.
      int run = 7 + static_cast<int>(take(d, 6));
      if (run > positions - i) run = positions - i;
      for (; run > 0; --run, ++i) x[i * step] = 0.0f;
      continue;
    }
    int value = c.value;
    if (command == SND_LPCLARGEPULSE0 || command == SND_LPCLARGEPULSE1) {
      // A run of 1 bits ends at a 0 bit; data that ends reads 0 bits.
      value = 7;
      while (take(d, 1)) ++value;
      if (!take(d, 1)) value = -value;
    }
    x[i * step] = static_cast<float>(value);
    ++i;
  }
}

// Decodes one subframe's excitation into the frame buffer with its pitch prediction.
void subframe(SndLpcDecoder* d, int s, bool multipulse) {
  const int lag = static_cast<int>(take(d, 8));
  const float pitchGain = static_cast<float>(take(d, 4)) * kPitchGainStep;
  float fixedGain = d->fixedGains[take(d, 6)];
  // Must start as zeros: the pads and the places skipped by a step of 2 are never written by
  // decode.
  float x[kExcitation] = {};
  auto decode = multipulse ? multipulseExcitation : regularExcitation;
  if (!d->reducedBandwidth) {
    decode(d, x + kPad, SND_LPCSUBFRAME, 1);
  } else {
    // Picks whether the coded pulses sit on the even or the odd places of the subframe.
    const int alignment = static_cast<int>(take(d, 1));
    const bool zeros = take(d, 1) != 0;
    decode(d, x + kPad + alignment, SND_LPCSUBFRAME / 2, 2);
    if (!zeros) {
      // Starts at the first place without a pulse. All six neighbours are an odd distance away, so
      // they are coded places or padding and never values filled in here. The pads keep j - 5 and
      // j + 5 inside x.
      for (int j = kPad + 1 - alignment; j < kPad + SND_LPCSUBFRAME; j += 2)
        x[j] = (x[j - 5] + x[j + 5]) * kInterpolate5 - (x[j - 3] + x[j + 3]) * kInterpolate3 +
               (x[j - 1] + x[j + 1]) * kInterpolate1;
      // Only a filled-in subframe takes half the gain; one left with zeros between its pulses
      // keeps all of it.
      fixedGain *= 0.5f;
    }
  }
  float* out = frameOf(d) + SND_LPCSUBFRAME * s;
  // Trails out by SND_LPCCODEBOOK - 2 x SND_LPCSUBFRAME + lag samples, so a larger lag reaches
  // further back.
  const float* predictor = d->pitch + SND_LPCLEAD + SND_LPCSUBFRAME * s + 2 * SND_LPCSUBFRAME - lag;
  for (int j = 0; j < SND_LPCSUBFRAME; ++j) out[j] = fixedGain * x[kPad + j] + pitchGain * predictor[j];
}

void synthesise(SndLpcDecoder* d, const float step[SND_LPCORDER]) {
  // Each pass adds a quarter of the change, so a coefficient going from 0 to 0.4 takes 0.1, 0.2,
  // 0.3 and 0.4. The first three passes last 12 samples each and the final one covers the rest.
  // The ends must be multiples of SND_LPCORDER, as synthesis runs in groups of that size.
  static constexpr int kPassEnds[4] = {12, 24, 36, SND_LPCFRAME};
  float* frame = frameOf(d);
  int from = 0;
  for (const int end : kPassEnds) {
    for (int i = 0; i < SND_LPCORDER; ++i) d->reflection[i] += step[i];
    float predictor[SND_LPCORDER];
    SND_lpcpredictor(d->reflection, predictor);
    for (; from < end; from += SND_LPCORDER) SND_lpcsynthesis(predictor, d->history, frame + from);
  }
}

// Keeps a synthesised frame within twice full scale (see kWildScale).
void containFrame(SndLpcDecoder* d) {
  const float* frame = frameOf(d);
  bool wild = false;
  // The negated comparison also catches NaN, for which every ordered comparison is false.
  for (int i = 0; i < SND_LPCFRAME && !wild; ++i) wild = !(std::fabs(frame[i]) <= kWildScale);
  if (!wild) return;
  if (!d->wildReported)
    PRINT_print(PRINT_SYSTEM, "SND_lpcread - the coded data (%u bytes) decode beyond twice full scale: silenced\n",
                d->size);
  d->wildReported = true;
  std::memset(d->history, 0, sizeof d->history);
  // This covers the frame too, since it lies inside pitch, so the frame goes out as zeros. The
  // reflection values stay, because the next frame's steps are measured from them.
  std::memset(d->pitch, 0, sizeof d->pitch);
}

// Mode 1, after a frame: the byte last loaded is taken back; a pending patch
// sits there, then the next frame's marker.
void afterFrame(SndLpcDecoder* d) {
  // The register holds 8 to 15 bits here, so the byte loaded last is still wholly unread. Spare
  // bits of the byte before it are dropped, which puts the reader on a byte boundary.
  uint32_t at = d->next - 1;
  if (d->patchPending) {
    const auto big16 = [d](uint32_t i) { return static_cast<int16_t>(byteAt(d, i) << 8 | byteAt(d, i + 1)); };
    d->patchOffset = big16(at);
    d->patchCount = big16(at + 2);
    at += 4;
    const int count = d->patchCount > 0 ? d->patchCount : 0;
    float* frame = frameOf(d);
    // Only the part of the patch inside the frame replaces samples; the next
    // marker follows the whole patch.
    const int first = d->patchOffset < 0 ? -d->patchOffset : 0;
    // With offset -3 and count 10, first is 3 and end is 10, so values 3 to 9 land on samples 0 to
    // 6. A patch wholly outside the frame leaves the loop empty.
    const int end = SND_LPCFRAME - d->patchOffset < count ? SND_LPCFRAME - d->patchOffset : count;
    for (int i = first; i < end; ++i) frame[d->patchOffset + i] = big16(at + 2u * static_cast<uint32_t>(i));
    at += 2u * static_cast<uint32_t>(count);
  }
  d->marker = at;
  // The marker is read one frame ahead: a patch flagged here is applied after the next frame has
  // been decoded.
  d->patchPending = byteAt(d, at) == SND_LPCPATCHMARK;
  loadAt(d, at + 1);
}

void decodeFrame(SndLpcDecoder* d) {
  d->dry = false;
  int index = static_cast<int>(take(d, 6));
  // The first index does two jobs: it selects the excitation type and the first reflection
  // coefficient.
  const bool multipulse = index < d->multipulseThreshold;
  float step[SND_LPCORDER];
  for (int i = 0; i < SND_LPCORDER; ++i) {
    // The first four coefficients use 6 bits and the whole table. The other eight use 5 bits and
    // entries 16 to 47, about -0.75 to 0.72.
    if (i > 0) index = i < 4 ? static_cast<int>(take(d, 6)) : 16 + static_cast<int>(take(d, 5));
    step[i] = (SND_lpcreflection[index] - d->reflection[i]) * 0.25f;
  }
  // Short data: the frame ends in zeros from the first subframe that ran out.
  int dryFrom = d->dry ? 0 : SND_LPCFRAME;
  for (int s = 0; s < 4; ++s) {
    // Runs even after the data has ended, on zero bits, so the pitch memory and filter still move
    // on by a full frame.
    subframe(d, s, multipulse);
    if (d->dry && dryFrom == SND_LPCFRAME) dryFrom = SND_LPCSUBFRAME * s;
  }
  float* frame = frameOf(d);
  // Has to come before synthesise, which filters the frame in place: the next frame's pitch
  // prediction works on excitation, not on finished speech.
  std::memcpy(d->pitch + SND_LPCLEAD, frame + SND_LPCSUBFRAME, sizeof(float) * SND_LPCCODEBOOK);
  synthesise(d, step);
  containFrame(d);
  if (dryFrom < SND_LPCFRAME) {
    if (!d->dryReported)
      PRINT_print(PRINT_SYSTEM, "SND_lpcread - the coded data (%u bytes) end inside a frame: zeros follow\n", d->size);
    d->dryReported = true;
    std::memset(frame + dryFrom, 0, sizeof(float) * static_cast<size_t>(SND_LPCFRAME - dryFrom));
  }
  // Comes last, so patched samples replace only what is output and leave the filter history and
  // the codebook as decoded.
  if (d->mode == 1) afterFrame(d);
  d->left = SND_LPCFRAME;
}

}  // namespace

const uint8_t (&SND_lpcprefix)[2][256] = kPrefix.table;

// headerFlag starts at 0, so SND_lpcstart reads no header until SND_lpcsetstate has set the flag.
void SND_lpcinit(SndLpcDecoder* decoder) {
  std::memset(decoder, 0, sizeof(*decoder));
  decoder->mode = 1;
}

void SND_lpcsetmode(SndLpcDecoder* decoder, int mode) { decoder->mode = mode != 0 ? 1 : 0; }

void SND_lpcgetstate(const SndLpcDecoder* decoder, SndLpcState* state) {
  *state = SndLpcState{decoder->bits, decoder->left, decoder->headerFlag};
}

void SND_lpcsetstate(SndLpcDecoder* decoder, const SndLpcState& state) {
  decoder->bits = state.bits;
  // Clamped because SND_lpcread uses left as a distance back from the end of the frame.
  decoder->left = state.left < 0 ? 0 : (state.left > SND_LPCFRAME ? SND_LPCFRAME : state.left);
  decoder->headerFlag = state.headerFlag;
}

int SND_lpcstart(SndLpcDecoder* decoder, const void* data, uint32_t bytes, int32_t samples) {
  if (!data || decoder->remaining > 0) return -1;
  decoder->remaining = samples > 0 ? samples : 0;
  decoder->dataSize = bytes;
  // Forces a fresh frame on the next read. Filter and pitch memory carry over unless a header is
  // read below.
  decoder->left = 0;
  decoder->data = static_cast<const uint8_t*>(data);
  decoder->size = bytes;
  decoder->dryReported = false;
  decoder->wildReported = false;
  uint32_t at = 0;
  if (decoder->mode == 1) {
    decoder->marker = 0;
    // In mode 1 the first byte is the first frame's marker, so the coded bits begin at byte 1.
    decoder->patchPending = byteAt(decoder, 0) == SND_LPCPATCHMARK;
    at = 1;
  }
  loadAt(decoder, at);
  if (decoder->headerFlag) readHeader(decoder);
  return 0;
}

int SND_lpcread(SndLpcDecoder* decoder, float* output, int n) {
  if (n > decoder->remaining) n = decoder->remaining;
  if (n <= 0) return 0;
  for (int done = 0; done < n;) {
    if (decoder->left == 0) decodeFrame(decoder);
    const int take = decoder->left < n - done ? decoder->left : n - done;
    // left counts back from the frame's end, so a read that stops mid-frame resumes at the right
    // sample.
    std::memcpy(output + done, frameOf(decoder) + (SND_LPCFRAME - decoder->left), sizeof(float) * static_cast<size_t>(take));
    decoder->left -= take;
    done += take;
  }
  decoder->remaining -= n;
  return n;
}

// Turns reflection coefficients into direct filter weights by sending an impulse through the
// lattice, whose state is t. u keeps the response, and each weight is the response less what the
// earlier weights explain. For k = {0.5, 0, ...}, a[0] is -0.5, and a[1] is 0.25 - 0.25 = 0.
void SND_lpcpredictor(const float k[SND_LPCORDER], float a[SND_LPCORDER]) {
  float t[SND_LPCORDER], u[SND_LPCORDER];
  t[0] = 1.0f;
  for (int i = 1; i < SND_LPCORDER; ++i) t[i] = k[i - 1];
  for (int i = 0; i < SND_LPCORDER; ++i) {
    float x = -t[11] * k[11];
    // Runs downwards so that t[j + 1] is used by the step before and only then overwritten.
    for (int j = 10; j >= 0; --j) {
      x = x - t[j] * k[j];
      t[j + 1] = x * k[j] + t[j];
    }
    t[0] = u[i] = x;
    for (int j = 0; j < i; ++j) x = x - u[i - 1 - j] * a[j];
    a[i] = x;
  }
}

// On entry h holds the last 12 outputs, newest first, and a[0] weighs the newest. Each output
// replaces the oldest entry still left, which no later sample needs, so h ends newest first again
// without any shifting.
void SND_lpcsynthesis(const float a[SND_LPCORDER], float h[SND_LPCORDER], float* samples) {
  for (int j = 0; j < SND_LPCORDER; ++j) {
    float y = samples[j];
    // The first loop covers outputs made in this call, already stored at the top of h; the second
    // covers those from before it.
    for (int m = 0; m < j; ++m) y += a[m] * h[m - j + SND_LPCORDER];
    for (int m = j; m < SND_LPCORDER; ++m) y += a[m] * h[m - j];
    h[11 - j] = y;
    samples[j] = y;
  }
}
