/*
 * Turns 16-bit samples into a packed bit stream while running the decoder's synthesis beside the
 * coding. Encode works frame by frame: analyse finds reflection coefficients, the residual they
 * leave steers the pitch search, and runSubframe tries several fixed gains, each on its own copy
 * of the synthesis state. The copy with the least error becomes the state for the next subframe,
 * so later choices rest on earlier ones and the pieces of a stream must pass through one
 * SpeechEncoder in order. BitWriter collects the bits. SyntheticVowel stands apart and generates a
 * vowel-like signal.
 */
#include "sound/encoders/speech_encoder.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "sound/codecs/speech.h"

namespace sndgen {

namespace {

constexpr int kFrame = SND_LPCFRAME;
constexpr int kSub = SND_LPCSUBFRAME;
constexpr int kOrder = SND_LPCORDER;
// The pitch buffer holds a lead, the codebook of past excitation and then the current frame, which
// begins here.
constexpr int kFrameAt = SND_LPCLEAD + SND_LPCCODEBOOK;
constexpr int kMostPulse = 24;  // the largest excitation value chosen
constexpr int kGainTrials = 4;  // fixed-gain indexes tried on each side of the estimate
constexpr double kPi = 3.14159265358979323846;

// Bits fill each byte from the lowest up and values go in low bit first: Put(5, 3) followed by
// Put(1, 1) gives the byte 0x0D.
class BitWriter {
 public:
  void Put(uint32_t value, int bits) {
    for (int i = 0; i < bits; ++i) {
      if (used_ == 0) bytes.push_back(0);
      if ((value >> i) & 1) bytes.back() |= static_cast<uint8_t>(1u << used_);
      used_ = (used_ + 1) & 7;
    }
  }
  // Code bits in reading order (first bit first).
  void PutCode(const char* code) {
    for (; *code; ++code) Put(*code == '1' ? 1 : 0, 1);
  }
  // The rest of the last byte stays zero and the next Put opens a new byte. This must come before
  // bytes are pushed directly, or later bits would land in the pushed byte.
  void Align() { used_ = 0; }
  std::vector<uint8_t> bytes;

 private:
  int used_ = 0;
};

// The decoder's synthesis state, mirrored exactly.
struct Synthesis {
  float reflection[kOrder] = {};
  // A ring of the last 12 outputs, stored backwards: place j of a block writes entry 11 - j. At
  // place 3, m = 0 reads entry 9, written at place 2, and m = 3 reads entry 0, written at place 11
  // of the block before.
  float history[kOrder] = {};
  float predictor[kOrder] = {};
  float pitch[SND_LPCLEAD + SND_LPCCODEBOOK + SND_LPCFRAME] = {};
};

// One sample through the decoder's filter at place j of its block of 12, in its order of summation.
float synthesise(Synthesis& s, int j, float input) {
  float y = input;
  for (int m = 0; m < j; ++m) y += s.predictor[m] * s.history[m - j + kOrder];
  for (int m = j; m < kOrder; ++m) y += s.predictor[m] * s.history[m - j];
  s.history[11 - j] = y;
  return y;
}

// The prediction part of the next output, in double.
double prediction(const Synthesis& s, int j) {
  // Nothing is stored here, so the value can be had before the sample's excitation is chosen.
  double p = 0;
  for (int m = 0; m < j; ++m) p += double{s.predictor[m]} * s.history[m - j + kOrder];
  for (int m = j; m < kOrder; ++m) p += double{s.predictor[m]} * s.history[m - j];
  return p;
}

// Reflection coefficients of the frame in the decoder's sign (Levinson-Durbin
// on the windowed autocorrelation).
void analyse(const double* x, int n, double k[kOrder]) {
  std::vector<double> w(static_cast<size_t>(n));
  for (int i = 0; i < n; ++i) w[static_cast<size_t>(i)] = x[i] * (0.54 - 0.46 * std::cos(2 * kPi * i / (n - 1)));
  double r[kOrder + 1];
  for (int lag = 0; lag <= kOrder; ++lag) {
    double sum = 0;
    for (int i = lag; i < n; ++i) sum += w[static_cast<size_t>(i)] * w[static_cast<size_t>(i - lag)];
    // A little lag window and noise floor keep the filter well behaved.
    r[lag] = sum * std::exp(-0.5 * std::pow(2 * kPi * 60.0 * lag / 22050.0, 2));
  }
  // The added constant keeps r[0] above zero for a silent frame, whose coefficients then all come
  // out as zero.
  r[0] = r[0] * 1.0001 + 1e-3;
  double alpha[kOrder + 1] = {}, previous[kOrder + 1];
  double error = r[0];
  for (int i = 1; i <= kOrder; ++i) {
    double acc = r[i];
    for (int j = 1; j < i; ++j) acc -= alpha[j] * r[i - j];
    const double ki = error > 0 ? acc / error : 0;
    // The update below pairs alpha[j] with alpha[i - j], so it must read the values from before
    // this round, not ones already overwritten.
    std::memcpy(previous, alpha, sizeof alpha);
    alpha[i] = ki;
    for (int j = 1; j < i; ++j) alpha[j] = previous[j] - ki * previous[i - j];
    error *= 1 - ki * ki;
    k[i - 1] = -ki;
  }
}

// On a tie the lower index wins. The range limits what can be sent, since the caller's bit field
// must hold the result.
int nearestIndex(double value, int low, int high) {
  int best = low;
  for (int i = low; i <= high; ++i)
    if (std::fabs(SND_lpcreflection[i] - value) < std::fabs(SND_lpcreflection[best] - value)) best = i;
  return best;
}

// The multipulse codes of a value in a model (reading order).
const char* valueCode(int model, int value) {
  static const char* const kCodes[2][13] = {
      {"11111100", "1111100", "111100", "11100", "1100", "01", "00", "10", "1101", "11101", "111101", "1111101",
       "11111101"},
      {"1111100", "111100", "11100", "1100", "100", "010", "00", "011", "101", "1101", "11101", "111101", "1111101"}};
  // The table covers -6 to 6 only, value 0 at entry 6; putExcitation sends anything larger by an
  // escape code.
  return kCodes[model][value + 6];
}

// Model 0 gives -1, 0 and 1 two bits each but needs four for 2 or -2; model 1, used after a larger
// value, needs three for those.
int nextModel(int value) { return value >= -1 && value <= 1 ? 0 : 1; }

// Without multipulse a position takes one bit, plus a sign bit if it is not zero. The size is not
// written, which works because runSubframe then picks only -2, 0 or 2.
void putExcitation(BitWriter& out, const int* x, int positions, bool multipulse) {
  if (!multipulse) {
    for (int i = 0; i < positions; ++i) {
      out.Put(x[i] != 0, 1);
      if (x[i] != 0) out.Put(x[i] > 0, 1);
    }
    return;
  }
  int model = 0;
  for (int i = 0; i < positions;) {
    int zeros = 0;
    while (i + zeros < positions && x[i + zeros] == 0 && zeros < 70) ++zeros;
    // Six bits hold the run length less 7, so a run covers 7 to 70 zeros. Eighty zeros go out as
    // runs of 70 and 10; fewer than 7 are coded one by one as ordinary values.
    if (zeros >= 7) {
      out.PutCode(model == 0 ? "11111111" : "1111111");
      out.Put(static_cast<uint32_t>(zeros - 7), 6);
      model = 0;
      i += zeros;
      continue;
    }
    const int v = x[i];
    if (std::abs(v) >= 7) {
      out.PutCode(model == 0 ? "11111110" : "1111110");
      // The size above 7 is written in unary and closed by a zero bit: 9 gives two ones, a zero,
      // then the sign bit.
      for (int extra = std::abs(v) - 7; extra > 0; --extra) out.Put(1, 1);
      out.Put(0, 1);
      out.Put(v > 0, 1);
      model = 1;
    } else {
      out.PutCode(valueCode(model, v));
      model = nextModel(v);
    }
    ++i;
  }
}

// One subframe's choices and what they cost.
struct Trial {
  // A whole copy of the synthesis state, so that a rejected gain leaves no trace in the encoder's
  // own.
  Synthesis state;
  int x[kSub];
  double error = 0;
};

}  // namespace

struct SpeechEncoder::State {
  Synthesis synthesis;
  float fixedGains[64];
  bool multipulseFrame = false;
  int threshold = 32;
  double past[kOrder] = {};  // the original's last samples, newest last
};

SpeechEncoder::SpeechEncoder(const SpeechOptions& options) : state_(new State), options_(options) {
  // The options are cut to the widths of their header fields, so the gains and threshold worked
  // out below agree with what Encode writes.
  options_.mode = options_.mode ? 1 : 0;
  options_.thresholdCode &= 15;
  options_.gainBase &= 15;
  options_.gainGrowth &= 63;
  state_->threshold = 32 - options_.thresholdCode;
  state_->fixedGains[0] = 8.0f * static_cast<float>(options_.gainBase + 1);
  // With gainBase 0 and gainGrowth 63 the table starts 8, 8.824 and each entry is 1.103 times the
  // one before.
  const float factor = 1.04f + 0.001f * static_cast<float>(options_.gainGrowth);
  for (int i = 1; i < 64; ++i) state_->fixedGains[i] = state_->fixedGains[i - 1] * factor;
}

SpeechEncoder::~SpeechEncoder() { delete state_; }

namespace {

// With every second place coded, the value that best serves the coded
// sample and the uncoded one after it (least squares on the filter's response).
double pairValue(const Synthesis& st, int place, const double* target, float fixedGain, float pitchNow,
                 float pitchNext) {
  double base[2], unit[2];
  // The filter is linear in its input, so the run with value 1 less the run with value 0 is the
  // response to one unit of excitation. Projecting the remaining error on it gives the best value
  // directly.
  for (int trial = 0; trial < 2; ++trial) {
    Synthesis copy;
    std::memcpy(copy.history, st.history, sizeof copy.history);
    std::memcpy(copy.predictor, st.predictor, sizeof copy.predictor);
    double* out = trial == 0 ? base : unit;
    out[0] = synthesise(copy, place, fixedGain * static_cast<float>(trial) + pitchNow);
    out[1] = synthesise(copy, (place + 1) % kOrder, pitchNext);
  }
  double num = 0, den = 0;
  for (int i = 0; i < 2; ++i) {
    const double d = unit[i] - base[i];
    num += (target[i] - base[i]) * d;
    den += d * d;
  }
  return den > 0 ? num / den : 0;
}

// Chooses the excitation of subframe s sample by sample through the decoder's
// filter, starting from trial.state; frameStep: the coefficients' steps,
// applied at the passes that begin inside this subframe.
void runSubframe(Trial& trial, const double* target, int s, float fixedGain, float pitchGain, int lag,
                 bool multipulse, bool reduced, const float step[kOrder]) {
  Synthesis& st = trial.state;
  float* frame = st.pitch + kFrameAt;
  const float* past = st.pitch + SND_LPCLEAD + kSub * s + 2 * kSub - lag;
  trial.error = 0;
  for (int j = 0; j < kSub; ++j) {
    const int n = kSub * s + j;
    // These four places all lie in subframe 0. A coefficient going from 0.2 to 0.6 has a step of
    // 0.1 and takes the values 0.3, 0.4, 0.5 and 0.6; the later subframes keep the last one.
    if (n == 0 || n == 12 || n == 24 || n == 36) {
      for (int i = 0; i < kOrder; ++i) st.reflection[i] += step[i];
      SND_lpcpredictor(st.reflection, st.predictor);
    }
    const int place = n % kOrder;
    const float pitchPart = pitchGain * past[j];
    int x = 0;
    if (!reduced || j % 2 == 0) {
      double wanted = (target[j] - prediction(st, place) - pitchPart) / fixedGain;
      // Coded places are even and the coefficients change only at even places, so a pair never
      // spans a change of predictor.
      if (reduced && j + 1 < kSub) wanted = pairValue(st, place, target + j, fixedGain, pitchPart, pitchGain * past[j + 1]);
      if (multipulse) {
        x = static_cast<int>(std::lround(std::clamp(wanted, double{-kMostPulse}, double{kMostPulse})));
      } else {
        // Only 0 and 2 of either sign can be coded here, so the switch lies halfway, at 1.
        x = wanted > 1 ? 2 : (wanted < -1 ? -2 : 0);
      }
    }
    trial.x[j] = x;
    const float excitation = fixedGain * static_cast<float>(x) + pitchPart;
    // The excitation, not the filtered output, is kept: later subframes take their pitch part from
    // it.
    frame[n] = excitation;
    const double error = synthesise(st, place, excitation) - target[j];
    trial.error += error * error;
  }
}

}  // namespace

std::vector<uint8_t> SpeechEncoder::Encode(const std::vector<int16_t>& samples, bool header) {
  State& st = *state_;
  BitWriter out;
  const bool mode1 = options_.mode == 1;
  const size_t frames = (samples.size() + kFrame - 1) / kFrame;
  size_t markerAt = 0;
  if (mode1) {
    // The marker byte is reserved as zero and found again by index, since the vector may move as
    // it grows.
    markerAt = out.bytes.size();
    out.bytes.push_back(0);
  }
  if (header) {
    out.Put(options_.reducedBandwidth ? 1 : 0, 1);
    out.Put(static_cast<uint32_t>(options_.thresholdCode), 4);
    out.Put(static_cast<uint32_t>(options_.gainBase), 4);
    out.Put(static_cast<uint32_t>(options_.gainGrowth), 6);
    // A piece with a header starts from silence; without one, the state left by the previous piece
    // carries on.
    std::memset(st.synthesis.reflection, 0, sizeof st.synthesis.reflection);
    std::memset(st.synthesis.history, 0, sizeof st.synthesis.history);
    std::memset(st.synthesis.pitch, 0, sizeof(float) * kFrameAt);
  }
  for (size_t f = 0; f < frames; ++f) {
    double target[kFrame] = {};
    for (int i = 0; i < kFrame && f * kFrame + static_cast<size_t>(i) < samples.size(); ++i)
      target[i] = samples[f * kFrame + static_cast<size_t>(i)];
    double k[kOrder];
    analyse(target, kFrame, k);
    int index[kOrder];
    float step[kOrder];
    for (int i = 0; i < kOrder; ++i) {
      // The first four coefficients may use the whole table in 6 bits. The others stay within 16
      // to 47, so that the index less 16 fits 5 bits, which makes 64 bits a frame.
      index[i] = i < 4 ? nearestIndex(k[i], 0, 63) : nearestIndex(k[i], 16, 47);
      step[i] = (SND_lpcreflection[index[i]] - st.synthesis.reflection[i]) * 0.25f;
    }
    // No flag is written for this choice: it follows from the first index and the threshold code
    // in the header.
    const bool multipulse = index[0] < st.threshold;
    for (int i = 0; i < kOrder; ++i) out.Put(static_cast<uint32_t>(i < 4 ? index[i] : index[i] - 16), i < 4 ? 6 : 5);
    // The open-loop residual of the original through the frame's filter guides the pitch and gain choices.
    Synthesis probe = st.synthesis;
    // The probe jumps straight to the frame's final coefficients, while runSubframe reaches them
    // in four steps.
    for (int i = 0; i < kOrder; ++i) probe.reflection[i] = SND_lpcreflection[index[i]];
    SND_lpcpredictor(probe.reflection, probe.predictor);
    double residual[kFrame];
    for (int n = 0; n < kFrame; ++n) {
      double p = 0;
      for (int m = 0; m < kOrder; ++m) {
        const int back = n - 1 - m;
        p += probe.predictor[m] * (back >= 0 ? target[back] : st.past[kOrder + back]);
      }
      residual[n] = target[n] - p;
    }
    double frameError = 0;
    for (int s = 0; s < 4; ++s) {
      const double* want = residual + kSub * s;
      // Pitch: the lag whose past excitation best matches the residual (never before the codebook).
      const float* pitch = st.synthesis.pitch;
      int lag = 0, gainCode = 0;
      double best = 0;
      // In subframe 0 a lag of 216 already reads from the codebook's first entry. Later subframes
      // start further on, so there the 8-bit field sets the limit.
      const int mostLag = s == 0 ? 216 : 255;
      for (int L = 0; L <= mostLag; ++L) {
        const float* past = pitch + SND_LPCLEAD + kSub * s + 2 * kSub - L;
        double c = 0, e = 0;
        for (int j = 0; j < kSub; ++j) c += want[j] * past[j], e += double{past[j]} * past[j];
        // c * c / e is the squared error that the best gain for this lag would remove. Negative
        // matches are passed over because the gain code has no sign; with no match at all, lag and
        // gain stay 0.
        if (c > 0 && e > 0 && c * c / e > best) {
          best = c * c / e;
          lag = L;
          // A ratio of 0.5 gives 7.5, rounded to code 8 and used as a gain of about 0.533; code 15
          // stands for 1.
          gainCode = static_cast<int>(std::clamp(std::lround(c / e * 15), 0L, 15L));
        }
      }
      const float pitchGain = static_cast<float>(gainCode) * 0.06666667f;
      const float* past = pitch + SND_LPCLEAD + kSub * s + 2 * kSub - lag;
      double rest = 0;
      for (int j = 0; j < kSub; ++j) rest += std::pow(want[j] - pitchGain * past[j], 2);
      rest = std::sqrt(rest / kSub);
      const double unit = multipulse ? 1.0 : 2.0;
      int estimate = 0;
      while (estimate < 63 && st.fixedGains[estimate] * unit < rest) ++estimate;
      // The fixed gain whose coding through the decoder's filter leaves the least error.
      Trial chosen;
      int gainIndex = -1;
      // An estimate of 10 tries indexes 6 to 14; near the ends of the table the range is cut
      // short.
      for (int g = std::max(0, estimate - kGainTrials); g <= std::min(63, estimate + kGainTrials); ++g) {
        Trial trial;
        trial.state = st.synthesis;
        runSubframe(trial, target + kSub * s, s, st.fixedGains[g], pitchGain, lag, multipulse,
                    options_.reducedBandwidth, step);
        // The first trial is taken whatever its error, as chosen has none to compare yet; on a tie
        // the lower gain stays.
        if (gainIndex < 0 || trial.error < chosen.error) chosen = trial, gainIndex = g;
      }
      // This must be done before the next subframe, whose pitch search reads the excitation just
      // chosen.
      st.synthesis = chosen.state;
      frameError += chosen.error;
      out.Put(static_cast<uint32_t>(lag), 8);
      out.Put(static_cast<uint32_t>(gainCode), 4);
      out.Put(static_cast<uint32_t>(gainIndex), 6);
      if (options_.reducedBandwidth) {
        out.Put(0, 1);  // alignment: the even places
        out.Put(1, 1);  // the odd places are zero
        int coded[kSub / 2];
        for (int j = 0; j < kSub / 2; ++j) coded[j] = chosen.x[2 * j];
        putExcitation(out, coded, kSub / 2, multipulse);
      } else {
        putExcitation(out, chosen.x, kSub, multipulse);
      }
    }
    // The decoder's codebook is the frame's excitation before synthesis.
    std::memcpy(st.synthesis.pitch + SND_LPCLEAD, st.synthesis.pitch + kFrameAt + kSub,
                sizeof(float) * SND_LPCCODEBOOK);
    for (int i = 0; i < kOrder; ++i) st.past[i] = target[kFrame - kOrder + i];
    // In mode 0 the next frame follows at the very next bit, and patches are not considered.
    if (!mode1) continue;
    out.Align();
    // A patch: asked for, or the frame's coding fell below the floor.
    int offset = 0, count = 0;
    bool patched = false;
    for (const SpeechPatch& p : options_.patches)
      if (p.frame == static_cast<int>(f)) {
        patched = true;
        // The offset is limited first, so the count can be cut to what is left: offset 400 with
        // count 100 keeps 32 samples. If several patches name the frame, the last one counts.
        offset = std::clamp(p.offset, 0, kFrame);
        count = std::clamp(p.count, 0, kFrame - offset);
      }
    if (!patched && options_.patchBelowSnrDb > 0) {
      double signal = 0;
      for (int i = 0; i < kFrame; ++i) signal += target[i] * target[i];
      // A silent frame is never patched by this test, and the floor under the error avoids
      // dividing by zero when the coding is exact.
      if (signal > 0 && 10 * std::log10(signal / std::max(frameError, 1e-9)) < options_.patchBelowSnrDb) {
        patched = true;
        count = kFrame;
      }
    }
    // The patch follows the frame's coded bits and leaves the synthesis state alone, so the next
    // frame still builds on the coded version.
    if (patched) {
      out.bytes[markerAt] = SND_LPCPATCHMARK;
      out.bytes.push_back(static_cast<uint8_t>(offset >> 8));
      out.bytes.push_back(static_cast<uint8_t>(offset));
      out.bytes.push_back(static_cast<uint8_t>(count >> 8));
      out.bytes.push_back(static_cast<uint8_t>(count));
      for (int i = 0; i < count; ++i) {
        const auto v = static_cast<uint16_t>(static_cast<int16_t>(target[offset + i]));
        out.bytes.push_back(static_cast<uint8_t>(v >> 8));
        out.bytes.push_back(static_cast<uint8_t>(v));
      }
    }
    // The last frame reserves no marker, because the next call to Encode begins with its own.
    if (f + 1 < frames) {
      markerAt = out.bytes.size();
      out.bytes.push_back(0);
    }
  }
  return out.bytes;
}

std::vector<uint8_t> EncodeSpeech(const std::vector<int16_t>& samples, const SpeechOptions& options) {
  SpeechEncoder encoder(options);
  return encoder.Encode(samples, true);
}

std::vector<int16_t> SyntheticVowel(int count, double pitchHz, int rate, double amplitude,
                                    const double (&formants)[3]) {
  // Two-pole resonators for the formants, in cascade.
  const double resonators[3][2] = {{formants[0], 130}, {formants[1], 70}, {formants[2], 160}};
  std::vector<double> signal(static_cast<size_t>(count));
  const double period = rate / pitchHz;
  double phase = 0;
  for (int i = 0; i < count; ++i) {
    // The phase keeps the fraction of the period: at 22050 Hz and a pitch of 100 Hz it is 220.5,
    // and pulses fall at samples 0, 221 and 441.
    signal[static_cast<size_t>(i)] = phase < 1 ? 1.0 : 0.0;
    phase += 1;
    if (phase >= period) phase -= period;
  }
  for (const auto& [hz, bandwidth] : resonators) {
    // The bandwidth sets the pole radius: 130 Hz at a rate of 22050 gives about 0.982, and a wider
    // band decays faster.
    const double r = std::exp(-kPi * bandwidth / rate);
    const double a1 = 2 * r * std::cos(2 * kPi * hz / rate), a2 = -r * r;
    double y1 = 0, y2 = 0;
    for (double& v : signal) {
      const double y = v + a1 * y1 + a2 * y2;
      y2 = y1;
      y1 = y;
      v = y;
    }
  }
  double peak = 1e-9;
  for (const double v : signal) peak = std::max(peak, std::fabs(v));
  std::vector<int16_t> out(static_cast<size_t>(count));
  // The largest sample lands on amplitude, which must therefore fit 16 bits.
  for (int i = 0; i < count; ++i)
    out[static_cast<size_t>(i)] = static_cast<int16_t>(std::lround(signal[static_cast<size_t>(i)] / peak * amplitude));
  return out;
}

}  // namespace sndgen
