// The speech decoder against a reference decoder in double precision written
// here from the format (a bit at a time, the prefix codes matched as bit
// strings, a direct-form filter on a linear history), hand-built bit streams
// for the format's edge cases, sndgen's encoder, and the three sources.
#include "sound/codecs/speech.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "fuzz_seed.h"
#include "sound/encoders/speech_encoder.h"
#include "unit_feed.h"

namespace {

// The reflection table's entries 1 to 31 as the format gives them.
const double kReflection[31] = {
    -0.996775985, -0.990327001, -0.98387903,  -0.977430999, -0.970982015, -0.964533985, -0.958085001, -0.95163703,
    -0.930754006, -0.904959977, -0.87916702,  -0.853372991, -0.827579021, -0.801786005, -0.775991976, -0.750198007,
    -0.724404991, -0.698611021, -0.670634985, -0.619047999, -0.567460001, -0.515873015, -0.464286,    -0.412698001,
    -0.361110985, -0.309524,    -0.257937014, -0.206349,    -0.154762,    -0.103174999, -0.0515870005};

// The codec's constants are single-precision: the reference computes in
// double with the constants as the format stores them.
double single(double value) { return static_cast<float>(value); }

double reflectionOf(int index) {
  if (index == 0 || index == 32) return 0;
  return single(index < 32 ? kReflection[index - 1] : -kReflection[64 - index - 1]);
}

// The prefix codes as the format lists them: model, code, command, value (99:
// large pulse, 100: zero run), next model.
struct Code {
  int model;
  const char* bits;
  int command;
  int value;
  int next;
};
constexpr int kLarge = 99, kRun = 100;
const Code kCodes[] = {
    {0, "00", 4, 0, 0},         {0, "01", 5, -1, 0},       {0, "10", 6, 1, 0},        {0, "1100", 9, -2, 1},
    {0, "1101", 10, 2, 1},      {0, "11100", 13, -3, 1},   {0, "11101", 14, 3, 1},    {0, "111100", 17, -4, 1},
    {0, "111101", 18, 4, 1},    {0, "1111100", 21, -5, 1}, {0, "1111101", 22, 5, 1},  {0, "11111100", 25, -6, 1},
    {0, "11111101", 26, 6, 1},  {0, "11111110", 0, kLarge, 1}, {0, "11111111", 2, kRun, 0},
    {1, "00", 4, 0, 0},         {1, "010", 7, -1, 0},      {1, "011", 8, 1, 0},       {1, "100", 11, -2, 1},
    {1, "101", 12, 2, 1},       {1, "1100", 15, -3, 1},    {1, "1101", 16, 3, 1},     {1, "11100", 19, -4, 1},
    {1, "11101", 20, 4, 1},     {1, "111100", 23, -5, 1},  {1, "111101", 24, 5, 1},   {1, "1111100", 27, -6, 1},
    {1, "1111101", 28, 6, 1},   {1, "1111110", 1, kLarge, 1}, {1, "1111111", 3, kRun, 0},
};

// The reference decoder.
class SpeechReference {
 public:
  void start(const std::vector<uint8_t>& data, int mode, bool header, int count) {
    data_ = data;
    mode_ = mode;
    remaining_ = count;
    left_ = 0;
    bit_ = 0;
    if (mode == 1) {
      patch_ = byte(0) == 0xEE;
      bit_ = 8;
    }
    if (header) {
      reduced_ = take(1);
      threshold_ = 32 - static_cast<int>(take(4));
      gains_[0] = 8.0 * (take(4) + 1);
      const double factor = single(single(1.04) + single(single(0.001) * take(6)));
      for (int i = 1; i < 64; ++i) gains_[i] = single(gains_[i - 1] * factor);
      std::fill(std::begin(k_), std::end(k_), 0.0);
      history_.assign(12, 0.0);
      std::fill(pitch_.begin(), pitch_.begin() + 39 + 324, 0.0);
    }
  }
  std::vector<double> read(int n) {
    std::vector<double> out;
    n = std::min(n, remaining_);
    while (static_cast<int>(out.size()) < n) {
      if (left_ == 0) frame();
      out.push_back(pitch_[39 + 324 + 432 - left_]);
      --left_;
    }
    remaining_ -= n;
    return out;
  }
  double gain(int i) const { return gains_[i]; }
  // Frames silenced as beyond twice full scale.
  int silenced() const { return silenced_; }

 private:
  uint8_t byte(size_t at) const { return at < data_.size() ? data_[at] : 0; }
  uint32_t take(int n) {
    uint32_t v = 0;
    for (int i = 0; i < n; ++i, ++bit_) {
      if (bit_ >= data_.size() * 8) dry_ = true;
      v |= static_cast<uint32_t>((byte(bit_ / 8) >> (bit_ % 8)) & 1) << i;
    }
    return v;
  }
  bool matches(const char* code) const {
    for (size_t i = 0; code[i]; ++i)
      if (((byte((bit_ + i) / 8) >> ((bit_ + i) % 8)) & 1) != static_cast<unsigned>(code[i] - '0')) return false;
    return true;
  }
  void excitation(std::vector<double>& x, int first, int positions, int step, bool multipulse) {
    int model = 0;
    for (int i = 0; i < positions;) {
      double& at = x[static_cast<size_t>(first + i * step)];
      if (!multipulse) {
        at = take(1) ? (take(1) ? 2 : -2) : 0;
        ++i;
        continue;
      }
      const Code* code = nullptr;
      for (const Code& c : kCodes)
        if (c.model == model && matches(c.bits)) code = &c;
      take(static_cast<int>(std::strlen(code->bits)));
      model = code->next;
      if (code->value == kRun) {
        const int run = 7 + static_cast<int>(take(6));
        for (int z = 0; z < run && i < positions; ++z, ++i) x[static_cast<size_t>(first + i * step)] = 0;
        continue;
      }
      double v = code->value;
      if (code->value == kLarge) {
        v = 7;
        while (take(1)) ++v;
        if (!take(1)) v = -v;
      }
      x[static_cast<size_t>(first + i * step)] = v;
      ++i;
    }
  }
  void frame() {
    dry_ = false;
    int index[12];
    double step[12];
    for (int i = 0; i < 12; ++i) {
      index[i] = i < 4 ? static_cast<int>(take(6)) : 16 + static_cast<int>(take(5));
      step[i] = (reflectionOf(index[i]) - k_[i]) * 0.25;
    }
    const bool multipulse = index[0] < threshold_;
    int dryFrom = dry_ ? 0 : 432;
    double* A = pitch_.data() + 39;  // A[-39..-1] are the zeros in front
    for (int s = 0; s < 4; ++s) {
      const int lag = static_cast<int>(take(8));
      const double pitchGain = single(take(4) * single(0.06666667));
      double fixedGain = gains_[take(6)];
      std::vector<double> x(118, 0.0);
      if (!reduced_) {
        excitation(x, 5, 108, 1, multipulse);
      } else {
        const int a = static_cast<int>(take(1));
        const bool zeros = take(1);
        excitation(x, 5 + a, 54, 2, multipulse);
        if (!zeros) {
          for (int j = 5 + (1 - a); j < 113; j += 2)
            x[j] = (x[j - 5] + x[j + 5]) * single(0.018032679) - (x[j - 3] + x[j + 3]) * single(0.114591561) +
                   (x[j - 1] + x[j + 1]) * single(0.597385943);
          fixedGain /= 2;
        }
      }
      for (int j = 0; j < 108; ++j) A[324 + 108 * s + j] = fixedGain * x[5 + j] + pitchGain * A[108 * s + 216 - lag + j];
      if (dry_ && dryFrom == 432) dryFrom = 108 * s;
    }
    std::copy(A + 324 + 108, A + 756, A);
    // The filter on a linear history: y[n] = e[n] + sum of a[m] y[n-1-m].
    const int passEnds[4] = {12, 24, 36, 432};
    int n = 0;
    for (int pass = 0; pass < 4; ++pass) {
      for (int i = 0; i < 12; ++i) k_[i] += step[i];
      double a[12];
      predictor(a);
      for (; n < passEnds[pass]; ++n) {
        double y = A[324 + n];
        for (int m = 0; m < 12; ++m) y += a[m] * history_[history_.size() - 1 - static_cast<size_t>(m)];
        history_.push_back(y);
        A[324 + n] = y;
      }
    }
    history_.erase(history_.begin(), history_.end() - 12);
    // A frame beyond twice full scale (corrupt data) is silenced and the
    // synthesis starts afresh.
    bool wild = false;
    for (int i = 0; i < 432; ++i) wild = wild || !(std::fabs(A[324 + i]) <= 65536.0);
    if (wild) {
      std::fill(pitch_.begin(), pitch_.end(), 0.0);
      history_.assign(12, 0.0);
      ++silenced_;
    }
    for (int i = dryFrom; i < 432; ++i) A[324 + i] = 0;
    if (mode_ == 1) {
      size_t at = (bit_ + 7) / 8;
      if (patch_) {
        const auto big = [this](size_t i) { return static_cast<int16_t>(byte(i) << 8 | byte(i + 1)); };
        const int offset = big(at), count = std::max<int>(0, big(at + 2));
        for (int i = 0; i < count; ++i)
          if (offset + i >= 0 && offset + i < 432) A[324 + offset + i] = big(at + 4 + 2 * static_cast<size_t>(i));
        at += 4 + 2 * static_cast<size_t>(count);
      }
      patch_ = byte(at) == 0xEE;
      bit_ = 8 * (at + 1);
    }
    left_ = 432;
  }
  void predictor(double a[12]) const {
    double t[12], u[12];
    t[0] = 1;
    for (int i = 1; i < 12; ++i) t[i] = k_[i - 1];
    for (int i = 0; i < 12; ++i) {
      double x = -t[11] * k_[11];
      for (int j = 10; j >= 0; --j) {
        x -= t[j] * k_[j];
        t[j + 1] = x * k_[j] + t[j];
      }
      t[0] = u[i] = x;
      for (int j = 0; j < i; ++j) x -= u[i - 1 - j] * a[j];
      a[i] = x;
    }
  }

  std::vector<uint8_t> data_;
  size_t bit_ = 0;
  bool dry_ = false;
  int mode_ = 1, remaining_ = 0, left_ = 0;
  bool patch_ = false;
  int reduced_ = 0, threshold_ = 32;
  double gains_[64] = {};
  double k_[12] = {};
  std::vector<double> history_ = std::vector<double>(12, 0.0);
  std::vector<double> pitch_ = std::vector<double>(39 + 324 + 432, 0.0);
  int silenced_ = 0;
};

// Bits written low bit first, as the decoder reads them.
struct Bits {
  std::vector<uint8_t> bytes;
  int used = 0;
  Bits& put(uint32_t value, int n) {
    for (int i = 0; i < n; ++i) {
      if (used == 0) bytes.push_back(0);
      if ((value >> i) & 1) bytes.back() |= static_cast<uint8_t>(1 << used);
      used = (used + 1) & 7;
    }
    return *this;
  }
  Bits& code(const char* bits) {
    for (; *bits; ++bits) put(*bits == '1', 1);
    return *this;
  }
  Bits& byte(uint8_t b) {
    used = 0;
    bytes.push_back(b);
    return *this;
  }
  Bits& header(int reduced, int thresholdCode, int gainBase, int gainGrowth) {
    return put(static_cast<uint32_t>(reduced), 1).put(static_cast<uint32_t>(thresholdCode), 4)
        .put(static_cast<uint32_t>(gainBase), 4).put(static_cast<uint32_t>(gainGrowth), 6);
  }
  // Coefficient indexes: the first four as given, the rest 16 + v.
  Bits& coefficients(int first, int rest = 32) {
    put(static_cast<uint32_t>(first), 6);
    for (int i = 1; i < 4; ++i) put(static_cast<uint32_t>(rest), 6);
    for (int i = 4; i < 12; ++i) put(static_cast<uint32_t>(rest - 16), 5);
    return *this;
  }
  Bits& subframe(int lag, int pitchGain, int gain) {
    return put(static_cast<uint32_t>(lag), 8).put(static_cast<uint32_t>(pitchGain), 4).put(static_cast<uint32_t>(gain), 6);
  }
  // Regular-model excitation: the given values (0, -2, 2) at their places, 0 elsewhere.
  Bits& regular(int positions, std::vector<std::pair<int, int>> pulses = {}) {
    for (int i = 0; i < positions; ++i) {
      int v = 0;
      for (const auto& [at, value] : pulses)
        if (at == i) v = value;
      put(v != 0, 1);
      if (v != 0) put(v > 0, 1);
    }
    return *this;
  }
};

std::vector<float> decode(const std::vector<uint8_t>& data, int mode, int count, int step) {
  SndLpcDecoder decoder;
  SND_lpcinit(&decoder);
  SND_lpcsetmode(&decoder, mode);
  SND_lpcsetstate(&decoder, SndLpcState{0, 0, 1});
  EXPECT_EQ(SND_lpcstart(&decoder, data.data(), static_cast<uint32_t>(data.size()), count), 0);
  std::vector<float> out(static_cast<size_t>(count));
  for (int done = 0; done < count;) {
    const int read = SND_lpcread(&decoder, out.data() + done, std::min(step, count - done));
    EXPECT_GT(read, 0);
    if (read <= 0) break;
    done += read;
  }
  EXPECT_EQ(SND_lpcread(&decoder, out.data(), 1), 0);
  return out;
}

// silenced (when given) counts the frames the reference silenced as beyond twice full scale.
std::vector<double> referenceDecode(const std::vector<uint8_t>& data, int mode, int count, int* silenced = nullptr) {
  SpeechReference reference;
  reference.start(data, mode, true, count);
  std::vector<double> out = reference.read(count);
  if (silenced) *silenced += reference.silenced();
  return out;
}

// Within float rounding, relative to the signal's peak (the filter's error
// follows its history, not the sample at hand).
void expectNear(const std::vector<float>& got, const std::vector<double>& want, const std::string& what,
                double relative = 1e-4) {
  ASSERT_EQ(got.size(), want.size()) << what;
  double peak = 1;
  for (const double value : want) peak = std::max(peak, std::fabs(value));
  for (size_t i = 0; i < got.size(); ++i) ASSERT_NEAR(got[i], want[i], relative * peak) << what << " sample " << i;
}

std::vector<float> slice(const std::vector<float>& v, size_t from, size_t count) {
  return std::vector<float>(v.begin() + static_cast<long>(from), v.begin() + static_cast<long>(from + count));
}

TEST(SpeechCodec, TheReflectionTableIsSymmetricWithTheFormatsValues) {
  EXPECT_EQ(SND_lpcreflection[0], 0.0f);
  EXPECT_EQ(SND_lpcreflection[32], 0.0f);
  for (int k = 1; k <= 31; ++k) {
    EXPECT_FLOAT_EQ(SND_lpcreflection[k], static_cast<float>(kReflection[k - 1])) << k;
    EXPECT_EQ(SND_lpcreflection[32 + k], -SND_lpcreflection[32 - k]) << k;
  }
}

TEST(SpeechCodec, EveryPrefixCodeDecodesToItsCommandAndNextModel) {
  for (const Code& c : kCodes) {
    const int length = static_cast<int>(std::strlen(c.bits));
    for (int b = 0; b < 256; ++b) {
      bool match = true;
      for (int i = 0; i < length; ++i) match = match && ((b >> i) & 1) == c.bits[i] - '0';
      if (!match) continue;
      ASSERT_EQ(SND_lpcprefix[c.model][b], c.command) << "model " << c.model << " code " << c.bits << " byte " << b;
    }
    const SndLpcCommand& command = SND_lpccommands[c.command];
    EXPECT_EQ(command.length, length) << c.bits;
    EXPECT_EQ(command.nextModel, c.next) << c.bits;
    if (c.value == kLarge) {
      EXPECT_TRUE(c.command == SND_LPCLARGEPULSE0 || c.command == SND_LPCLARGEPULSE1) << c.bits;
    } else if (c.value == kRun) {
      EXPECT_TRUE(c.command == SND_LPCZERORUN0 || c.command == SND_LPCZERORUN1) << c.bits;
    } else {
      EXPECT_EQ(command.value, c.value) << c.bits;
    }
  }
}

// Gain 0 is 8 x (v + 1); each next one x (1.04 + 0.001 v); threshold 32 - v.
TEST(SpeechCodec, TheHeaderSetsTheGainTableThresholdAndBandwidth) {
  struct Case {
    int reduced, threshold, base, growth;
  };
  for (const Case& c : {Case{0, 0, 0, 0}, Case{1, 15, 15, 63}, Case{0, 7, 5, 20}}) {
    const std::vector<uint8_t> data = Bits{}.header(c.reduced, c.threshold, c.base, c.growth).bytes;
    SndLpcDecoder decoder;
    SND_lpcinit(&decoder);
    SND_lpcsetmode(&decoder, 0);
    SND_lpcsetstate(&decoder, SndLpcState{0, 0, 1});
    ASSERT_EQ(SND_lpcstart(&decoder, data.data(), static_cast<uint32_t>(data.size()), 1), 0);
    EXPECT_EQ(decoder.reducedBandwidth, c.reduced);
    EXPECT_EQ(decoder.multipulseThreshold, 32 - c.threshold);
    double gain = 8.0 * (c.base + 1);
    for (int i = 0; i < 64; ++i, gain *= 1.04 + 0.001 * c.growth)
      EXPECT_NEAR(decoder.fixedGains[i], gain, gain * 1e-5) << "gain " << i;
  }
}

// The conversion gives the direct-form coefficients of the lattice whose
// reflection coefficients are k (the step-up recursion, with the codec's sign).
TEST(SpeechCodec, ThePredictorIsTheLatticesDirectForm) {
  std::mt19937 random(5);
  std::uniform_real_distribution<float> coefficient(-0.99f, 0.99f);
  for (int trial = 0; trial < 200; ++trial) {
    float k[12], a[12];
    for (float& value : k) value = coefficient(random);
    SND_lpcpredictor(k, a);
    double alpha[13] = {}, previous[13];
    for (int i = 1; i <= 12; ++i) {
      const double ki = -double{k[i - 1]};
      std::copy(std::begin(alpha), std::end(alpha), previous);
      alpha[i] = ki;
      for (int j = 1; j < i; ++j) alpha[j] = previous[j] - ki * previous[i - j];
    }
    for (int i = 0; i < 12; ++i)
      ASSERT_NEAR(a[i], alpha[i + 1], 1e-3 * std::max(1.0, std::fabs(alpha[i + 1])))
          << "trial " << trial << " coefficient " << i;
  }
}

// Random bits are valid data: both modes, any read sizes, against the
// reference. Random coefficients make filters so resonant that float
// rounding shows at a few parts in a hundred of the peak; a fault in the
// bit stream's reading shows at the peak's scale.
TEST(SpeechCodec, RandomStreamsFollowTheReferenceInBothModes) {
  std::mt19937 random(17);
  int silenced = 0;
  for (int trial = 0; trial < 40; ++trial) {
    std::vector<uint8_t> data(static_cast<size_t>(300 + random() % 900));
    for (uint8_t& b : data) b = static_cast<uint8_t>(random());
    const int mode = trial % 2;
    const int count = 200 + static_cast<int>(random() % 1500);
    const int step = 1 + static_cast<int>(random() % 500);
    expectNear(decode(data, mode, count, step), referenceDecode(data, mode, count, &silenced),
               "trial " + std::to_string(trial), 5e-2);
  }
  // Random data drive some filters beyond range: the comparison covers the
  // silencing of such frames too.
  EXPECT_GT(silenced, 0);
}

// One frame of random excitation, lags and gains behind a random header and
// moderate coefficients (|k| below 0.42): within float rounding.
TEST(SpeechCodec, RandomFramesWithModerateCoefficientsFollowTheReferenceClosely) {
  std::mt19937 random(23);
  for (int trial = 0; trial < 200; ++trial) {
    const int mode = trial % 2;
    Bits bits;
    if (mode == 1) bits.byte(static_cast<uint8_t>(random()));
    bits.header(static_cast<int>(random() % 2), static_cast<int>(random() % 16), static_cast<int>(random() % 16),
                static_cast<int>(random() % 64));
    for (int i = 0; i < 12; ++i) {
      const int index = 24 + static_cast<int>(random() % 17);
      if (i < 4) {
        bits.put(static_cast<uint32_t>(index), 6);
      } else {
        bits.put(static_cast<uint32_t>(index - 16), 5);
      }
    }
    for (int i = 0; i < 400; ++i) bits.put(random() & 0xFF, 8);
    const int count = 1 + static_cast<int>(random() % 432);
    expectNear(decode(bits.bytes, mode, count, 1 + static_cast<int>(random() % 100)),
               referenceDecode(bits.bytes, mode, count), "trial " + std::to_string(trial));
  }
}

TEST(SpeechCodec, AFrameOfZeroExcitationDecodesToZeros) {
  // Coefficients at their most resonant, every gain and excitation bit 0.
  Bits bits;
  bits.header(0, 0, 0, 0).coefficients(63, 17);
  for (int s = 0; s < 4; ++s) bits.subframe(0, 0, 0).regular(108);
  bits.regular(64);
  for (const float v : decode(bits.bytes, 0, 432, 432)) ASSERT_EQ(v, 0.0f);
}

// With every reflection coefficient 0 the filter passes the excitation as it is.
Bits identityFrame(int reduced = 0) {
  Bits bits;
  bits.header(reduced, 0, 0, 0).coefficients(32);
  return bits;
}

TEST(SpeechCodec, ASinglePulseThroughKnownCoefficientsMatchesTheFilter) {
  for (const int first : {17, 20, 45, 50}) {
    Bits bits;
    bits.header(0, 15, 3, 10).coefficients(first, 40);
    bits.subframe(0, 0, 12).regular(108, {{3, 2}});
    for (int s = 1; s < 4; ++s) bits.subframe(0, 0, 0).regular(108);
    bits.regular(8);
    expectNear(decode(bits.bytes, 0, 432, 100), referenceDecode(bits.bytes, 0, 432), "index " + std::to_string(first),
               1e-3);
  }
}

// Lag 0 predicts from 108 samples back, 255 from 363; in a frame's first
// subframe lags above 216 reach before the codebook and read zeros there.
TEST(SpeechCodec, PitchLagsReachFrom108To363SamplesBack) {
  Bits bits = identityFrame();
  const float gain = 8.0f;  // fixed gain 0 of base 0
  bits.subframe(0, 0, 0).regular(108, {{50, 2}});
  bits.subframe(0, 15, 0).regular(108);    // lag 0: sample 158 from 50
  bits.subframe(0, 0, 0).regular(108);
  bits.subframe(255, 15, 0).regular(108);  // lag 255: sample 324 + 89 from 89 - 39 = 50
  // The next frame's first subframe with lag 250 reads 34 zeros, then the codebook.
  bits.coefficients(32);
  bits.subframe(250, 15, 0).regular(108);
  for (int s = 1; s < 4; ++s) bits.subframe(0, 0, 0).regular(108);
  bits.regular(8);
  const std::vector<float> out = decode(bits.bytes, 0, 864, 864);
  const float pitchGain = 15 * 0.06666667f;
  EXPECT_EQ(out[50], 2 * gain);
  EXPECT_FLOAT_EQ(out[158], pitchGain * 2 * gain);
  EXPECT_FLOAT_EQ(out[324 + 89], pitchGain * 2 * gain);
  // Frame 1: sample j reads the codebook (frame 0's samples 108..431) at j - 34, so frame 0's 158 lands at 84.
  EXPECT_FLOAT_EQ(out[432 + 84], pitchGain * pitchGain * 2 * gain);
  for (int j = 0; j < 34; ++j) ASSERT_EQ(out[432 + j], 0.0f) << j;
  float total = 0;
  for (const float v : out) total += std::fabs(v);
  EXPECT_FLOAT_EQ(total, 2 * gain * (1 + 2 * pitchGain + pitchGain * pitchGain));
  expectNear(out, referenceDecode(bits.bytes, 0, 864), "lags");
}

// Alignment 1 codes the odd places; the first even place is interpolated
// from the zeros before the buffer and the coded places after it.
TEST(SpeechCodec, ReducedBandwidthWithAlignmentOneInterpolatesFromTheZerosBefore) {
  Bits bits = identityFrame(1);
  bits.subframe(0, 0, 0).put(1, 1).put(0, 1).regular(54, {{0, 2}, {1, -2}, {2, 2}});
  for (int s = 1; s < 4; ++s) bits.subframe(0, 0, 0).put(0, 1).put(1, 1).regular(54);
  bits.regular(8);
  const std::vector<float> out = decode(bits.bytes, 0, 432, 432);
  const double half = 8.0 / 2;  // the fixed gain halved
  EXPECT_FLOAT_EQ(out[1], static_cast<float>(half * 2));
  EXPECT_FLOAT_EQ(out[3], static_cast<float>(half * -2));
  // x[5] = (x[0] + x[10]) c5 - (x[2] + x[8]) c3 + (x[4] + x[6]) c1 with x[0], x[2], x[4] zero.
  EXPECT_NEAR(out[0], half * (2 * 0.018032679 + 2 * 0.114591561 + 2 * 0.597385943), 1e-4);
  expectNear(out, referenceDecode(bits.bytes, 0, 432), "reduced bandwidth");
}

// A zero run that would pass the subframe's end writes only the zeros that fit.
TEST(SpeechCodec, AZeroRunIsCutAtTheSubframesEnd) {
  auto stream = [](int runCode) {
    Bits bits;
    bits.header(0, 0, 0, 0).coefficients(10, 30);  // index 10: multipulse
    bits.subframe(0, 0, 20);
    bits.code("10");  // +1, model 0
    for (int i = 1; i < 100; ++i) bits.code("00");
    bits.code("11111111").put(static_cast<uint32_t>(runCode), 6);  // 8 places remain
    bits.subframe(0, 0, 20).code("1101");                         // +2 right after the cut run
    bits.code("1111111").put(63, 6).code("11111111").put(30, 6);  // model 1's run, then model 0's
    for (int s = 2; s < 4; ++s) bits.subframe(0, 0, 0).code("11111111").put(63, 6).code("11111111").put(63, 6);
    bits.regular(16);
    return bits.bytes;
  };
  const std::vector<float> cut = decode(stream(63), 0, 432, 432);
  EXPECT_EQ(cut, decode(stream(1), 0, 432, 432)) << "a run of 70 cut to 8 reads as a run of 8";
  expectNear(cut, referenceDecode(stream(63), 0, 432), "cut run");
  // The pulse after the run is the second subframe's first excitation.
  EXPECT_NE(cut[108], 0.0f);
}

TEST(SpeechCodec, AReadAcrossAFrameBoundaryReturnsTheOldFramesRestFirst) {
  std::mt19937 random(3);
  std::vector<uint8_t> data(800);
  for (uint8_t& b : data) b = static_cast<uint8_t>(random());
  const std::vector<float> whole = decode(data, 1, 900, 900);
  SndLpcDecoder decoder;
  SND_lpcinit(&decoder);
  SND_lpcsetstate(&decoder, SndLpcState{0, 0, 1});
  ASSERT_EQ(SND_lpcstart(&decoder, data.data(), static_cast<uint32_t>(data.size()), 900), 0);
  std::vector<float> part(500);
  ASSERT_EQ(SND_lpcread(&decoder, part.data(), 400), 400);
  ASSERT_EQ(SND_lpcread(&decoder, part.data() + 400, 100), 100);
  EXPECT_EQ(part, slice(whole, 0, 500));
}

// Mode 1 streams around one frame: marker, frame bits, what follows.
std::vector<uint8_t> twoFrames(uint8_t marker0, std::vector<uint8_t> afterFrame0, uint8_t marker1) {
  auto frame = [](Bits& bits, int pulseAt) {
    bits.coefficients(40, 36);
    bits.subframe(0, 0, 10).regular(108, {{pulseAt, 2}});
    for (int s = 1; s < 4; ++s) bits.subframe(40, 8, 5).regular(108, {{7, -2}});
  };
  Bits bits;
  bits.byte(marker0);
  bits.header(0, 0, 2, 30);
  frame(bits, 5);
  for (const uint8_t b : afterFrame0) bits.byte(b);
  bits.byte(marker1);
  frame(bits, 70);
  return bits.bytes;
}

TEST(SpeechCodec, PatchesReplaceTheirSamplesAndTheNextMarkerFollowsThem) {
  const std::vector<float> plain = decode(twoFrames(0x42, {}, 0x42), 1, 864, 864);
  expectNear(plain, referenceDecode(twoFrames(0x42, {}, 0x42), 1, 864), "plain");
  struct Case {
    const char* what;
    uint8_t marker;
    std::vector<uint8_t> patch;
    std::vector<std::pair<int, float>> replaced;
  };
  const Case cases[] = {
      {"count 0 takes its 4 bytes only", 0xEE, {0x00, 0x05, 0x00, 0x00}, {}},
      {"a marker other than 0xEE is no patch", 0xEF, {}, {}},
      {"three samples at 10", 0xEE, {0x00, 0x0A, 0x00, 0x03, 0x7F, 0xFF, 0x80, 0x00, 0x00, 0x07}, {{10, 32767}, {11, -32768}, {12, 7}}},
      {"cut at the frame's end", 0xEE, {0x01, 0xAE, 0x00, 0x03, 0x00, 0x01, 0x00, 0x02, 0x00, 0x03}, {{430, 1}, {431, 2}}},
      {"cut before the frame's start", 0xEE, {0xFF, 0xFE, 0x00, 0x03, 0x00, 0x01, 0x00, 0x02, 0x00, 0x03}, {{0, 3}}},
  };
  for (const Case& c : cases) {
    const std::vector<uint8_t> data = twoFrames(c.marker, c.patch, 0x42);
    const std::vector<float> got = decode(data, 1, 864, 300);
    std::vector<float> want = plain;
    for (const auto& [at, value] : c.replaced) want[static_cast<size_t>(at)] = value;
    EXPECT_EQ(got, want) << c.what;
    expectNear(got, referenceDecode(data, 1, 864), c.what);
  }
}

TEST(SpeechCodec, AStartWhileSamplesRemainGivesMinusOneAndChangesNothing) {
  const std::vector<uint8_t> data = twoFrames(0x42, {}, 0x42);
  const std::vector<float> whole = decode(data, 1, 864, 864);
  SndLpcDecoder decoder;
  SND_lpcinit(&decoder);
  SND_lpcsetstate(&decoder, SndLpcState{0, 0, 1});
  EXPECT_EQ(SND_lpcstart(&decoder, nullptr, 10, 10), -1) << "null data";
  ASSERT_EQ(SND_lpcstart(&decoder, data.data(), static_cast<uint32_t>(data.size()), 864), 0);
  std::vector<float> out(864);
  ASSERT_EQ(SND_lpcread(&decoder, out.data(), 100), 100);
  SndLpcState before;
  SND_lpcgetstate(&decoder, &before);
  const std::vector<uint8_t> other(50, 0xFF);
  EXPECT_EQ(SND_lpcstart(&decoder, other.data(), 50, 432), -1);
  SndLpcState after;
  SND_lpcgetstate(&decoder, &after);
  EXPECT_EQ(after.bits, before.bits);
  EXPECT_EQ(after.left, before.left);
  ASSERT_EQ(SND_lpcread(&decoder, out.data() + 100, 764), 764);
  EXPECT_EQ(out, whole);
}

// Data shorter than its frames: the frame ends in zeros from the subframe
// where the data ran out, and nothing past the data is read (the vector is
// exactly the data's size).
TEST(SpeechCodec, ShortDataEndsTheFrameWithZeros) {
  std::vector<uint8_t> data = twoFrames(0x42, {}, 0x42);
  data.resize(108);  // inside frame 1's second subframe
  const std::vector<float> out = decode(data, 1, 864, 864);
  expectNear(out, referenceDecode(data, 1, 864), "short");
  for (int i = 432 + 108; i < 864; ++i) ASSERT_EQ(out[static_cast<size_t>(i)], 0.0f) << i;
  EXPECT_NE(out[432 + 70], 0.0f) << "the first subframe had its data";
}

// sndgen's encoder on a synthetic vowel: every frame's energy within 3 dB of
// the original's, and the whole within the floor measured when it was written.
TEST(SpeechCodec, TheEncodersQualityFloorOnASyntheticVowel) {
  const std::vector<int16_t> vowel = sndgen::SyntheticVowel(432 * 20, 120, 22050, 12000);
  struct Case {
    const char* what;
    sndgen::SpeechOptions options;
    double floorDb;
  };
  sndgen::SpeechOptions reduced;
  reduced.reducedBandwidth = true;
  sndgen::SpeechOptions continuous;
  continuous.mode = 0;
  // Floors a little under what the encoder reached when it was written (26.5, 26.5 and 22.5 dB).
  for (const Case& c : {Case{"full, mode 1", {}, 25.0}, Case{"mode 0", continuous, 25.0},
                        Case{"reduced bandwidth", reduced, 21.0}}) {
    const std::vector<uint8_t> coded = sndgen::EncodeSpeech(vowel, c.options);
    const std::vector<float> out = decode(coded, c.options.mode, static_cast<int>(vowel.size()), 1000);
    double signal = 0, noise = 0;
    for (size_t f = 0; f < vowel.size() / 432; ++f) {
      double a = 0, b = 0;
      for (size_t i = f * 432; i < (f + 1) * 432; ++i) {
        a += static_cast<double>(vowel[i]) * vowel[i];
        b += double{out[i]} * out[i];
        noise += std::pow(out[i] - vowel[i], 2);
      }
      signal += a;
      EXPECT_LT(std::fabs(10 * std::log10(b / a)), 3.0) << c.what << " frame " << f;
    }
    const double snr = 10 * std::log10(signal / noise);
    EXPECT_GT(snr, c.floorDb) << c.what;
    std::printf("%s: %.1f dB, %.2f bits a sample\n", c.what, snr, 8.0 * coded.size() / vowel.size());
  }
}

// Damaged copies of the encoder's output, a few bits flipped in each: every
// frame decodes to finite samples within twice full scale, in both modes.
TEST(SpeechCodec, DamagedDataDecodesBounded) {
  const std::vector<int16_t> vowel = sndgen::SyntheticVowel(432 * 20, 120, 22050, 12000);
  std::mt19937 random(31);
  int frames = 0, beyond = 0;
  for (const int mode : {0, 1}) {
    sndgen::SpeechOptions options;
    options.mode = mode;
    const std::vector<uint8_t> coded = sndgen::EncodeSpeech(vowel, options);
    for (int copy = 0; copy < 7; ++copy) {
      std::vector<uint8_t> damaged = coded;
      for (int flip = 0; flip <= copy * 3; ++flip)
        damaged[random() % damaged.size()] ^= static_cast<uint8_t>(1u << (random() % 8));
      const std::vector<float> out = decode(damaged, mode, static_cast<int>(vowel.size()), 432);
      for (size_t frame = 0; frame < out.size(); frame += 432, ++frames) {
        bool within = true;
        for (size_t i = frame; i < frame + 432; ++i) within = within && std::fabs(out[i]) <= 65536.0f;
        beyond += within ? 0 : 1;
      }
    }
  }
  EXPECT_EQ(beyond, 0) << "of " << frames << " frames";
}

// Patches asked for and by the quality floor put the original's samples back exactly.
TEST(SpeechCodec, TheEncodersPatchesCarryTheOriginalSamples) {
  const std::vector<int16_t> vowel = sndgen::SyntheticVowel(432 * 4, 150, 22050, 9000);
  sndgen::SpeechOptions options;
  options.patches = {{1, 100, 20}, {2, 0, 0}};
  const std::vector<float> out = decode(sndgen::EncodeSpeech(vowel, options), 1, 432 * 4, 432 * 4);
  for (int i = 432 + 100; i < 432 + 120; ++i) EXPECT_EQ(out[static_cast<size_t>(i)], vowel[static_cast<size_t>(i)]) << i;
  sndgen::SpeechOptions always;
  always.patchBelowSnrDb = 200;
  const std::vector<float> raw = decode(sndgen::EncodeSpeech(vowel, always), 1, 432 * 4, 432 * 4);
  for (size_t i = 0; i < raw.size(); ++i) ASSERT_EQ(raw[i], vowel[i]) << i;
}

// The fuzz target's seeds: the encoder's vowel in both modes, with patches.
TEST(SpeechCodec, FuzzSeedsComeFromTheEncoder) {
  const std::vector<int16_t> vowel = sndgen::SyntheticVowel(432 * 3, 130, 22050, 10000);
  auto seed = [](uint8_t control, int count, int loopStart, int loopEnd, const std::vector<uint8_t>& data) {
    std::vector<uint8_t> input{control};
    for (const int value : {count, loopStart, loopEnd}) {
      input.push_back(static_cast<uint8_t>(value));
      input.push_back(static_cast<uint8_t>(value >> 8));
    }
    input.insert(input.end(), data.begin(), data.end());
    return input;
  };
  sndgen::SpeechOptions mode0;
  mode0.mode = 0;
  sndgen::SpeechOptions patched;
  patched.patches = {{0, 10, 4}, {1, 0, 0}};
  patched.reducedBandwidth = true;
  ExpectFuzzSeed("speech", "sndgen-vowel-mode0.bin", seed(0x40, 1296, 432, 1295, sndgen::EncodeSpeech(vowel, mode0)));
  ExpectFuzzSeed("speech", "sndgen-vowel-patched.bin", seed(0x81, 1296, 100, 900, sndgen::EncodeSpeech(vowel, patched)));
}

class SpeechCodecSources : public ::testing::Test {
 protected:
  void SetUp() override {
    installMallocHooks();
    SND_clearsourcetable();
    SND_registerlpc();
  }
  void TearDown() override {
    SND_freeunit(unit);
    SND_setstreamfeed(nullptr);
  }
  SndUnit* make(bool inMemory, int format, const SndSourceDescription& d) {
    SndPositionFn position = nullptr;
    unit = SND_makesource(inMemory, format, d, &position);
    EXPECT_NE(unit, nullptr);
    EXPECT_NE(position, nullptr);
    positionOf = position;
    return unit;
  }
  std::vector<float> pull(int n, int* result = nullptr) {
    std::vector<float> out(static_cast<size_t>(n), 99.0f);
    const int r = unit->process(unit, n, scratch.data(), out.data(), 0);
    if (result) *result = r;
    return out;
  }
  SndUnit* unit = nullptr;
  SndPositionFn positionOf = nullptr;
  std::vector<float> scratch = std::vector<float>(SND_SCRATCHFLOATS);
};

// SND_getposition answers for a speech source as for a PCM one: the samples played.
TEST_F(SpeechCodecSources, GetPositionGivesTheSamplesPlayedOfSpeechAsOfPcm) {
  SND_registerpcm16();
  const std::vector<int16_t> vowel = sndgen::SyntheticVowel(432 * 3, 110, 22050, 8000);
  const std::vector<uint8_t> coded = sndgen::EncodeSpeech(vowel);
  for (const int format : {8, 4, 22}) {
    SndSourceDescription d{};
    d.data = format == 8 ? static_cast<const void*>(vowel.data()) : coded.data();
    d.dataBytes = static_cast<uint32_t>(format == 8 ? 2 * vowel.size() : coded.size());
    d.sampleCount = static_cast<int32_t>(vowel.size());
    d.codecRevision = 2;
    SND_freeunit(unit);
    make(true, format, d);
    EXPECT_EQ(SND_getposition(unit), 0) << format;
    pull(100);
    EXPECT_EQ(SND_getposition(unit), 100) << format;
    pull(500);
    EXPECT_EQ(SND_getposition(unit), 600) << format;
  }
}

// Both format codes; revision above 1 reads mode 1, else mode 0.
TEST_F(SpeechCodecSources, OneShotZeroFillsItsTailThenEnds) {
  const std::vector<int16_t> vowel = sndgen::SyntheticVowel(600, 110, 22050, 8000);
  for (const int format : {4, 22}) {
    for (const int revision : {1, 2}) {
      sndgen::SpeechOptions options;
      options.mode = revision > 1 ? 1 : 0;
      const std::vector<uint8_t> data = sndgen::EncodeSpeech(vowel, options);
      SndSourceDescription d{};
      d.data = data.data();
      d.dataBytes = static_cast<uint32_t>(data.size());
      d.sampleCount = 600;
      d.codecRevision = revision;
      make(true, format, d);
      int result;
      std::vector<float> got = pull(256, &result);
      EXPECT_EQ(result, 1);
      for (int b = 0; b < 2; ++b) {
        const std::vector<float> block = pull(256, &result);
        got.insert(got.end(), block.begin(), block.end());
      }
      EXPECT_EQ(positionOf(unit), 600);
      EXPECT_EQ(slice(got, 0, 600), decode(data, options.mode, 600, 600)) << format << " revision " << revision;
      for (size_t i = 600; i < got.size(); ++i) ASSERT_EQ(got[i], 0.0f);
      pull(16, &result);
      EXPECT_EQ(result, -1);
      SND_freeunit(unit);
      unit = nullptr;
    }
  }
}

// The loop is coded apart with its own header: every repeat decodes it afresh.
TEST_F(SpeechCodecSources, LoopingRestartsOnTheLoopDataWithTheHeaderFlagSet) {
  const std::vector<int16_t> before = sndgen::SyntheticVowel(500, 100, 22050, 6000);
  const std::vector<int16_t> body = sndgen::SyntheticVowel(300, 180, 22050, 9000);
  const std::vector<uint8_t> first = sndgen::EncodeSpeech(before);
  const std::vector<uint8_t> loop = sndgen::EncodeSpeech(body);
  SndSourceDescription d{};
  d.data = first.data();
  d.dataBytes = static_cast<uint32_t>(first.size());
  d.loopData = loop.data();
  d.loopBytes = static_cast<uint32_t>(loop.size());
  d.sampleCount = 800;
  d.loopStart = 500;
  d.loopEnd = 799;
  make(true, 22, d);
  std::vector<float> got;
  for (int b = 0; b < 6; ++b) {
    int result;
    const std::vector<float> block = pull(250, &result);
    EXPECT_EQ(result, 1);
    got.insert(got.end(), block.begin(), block.end());
  }
  std::vector<float> want = decode(first, 1, 500, 500);
  const std::vector<float> repeat = decode(loop, 1, 300, 300);
  while (want.size() < got.size()) want.insert(want.end(), repeat.begin(), repeat.end());
  want.resize(got.size());
  EXPECT_EQ(got, want);
  EXPECT_EQ(positionOf(unit), 500 + (1500 - 500) % 300);
}

TEST_F(SpeechCodecSources, ALoopWithoutDataFillsZerosInsteadOfSpinning) {
  const std::vector<uint8_t> first = sndgen::EncodeSpeech(sndgen::SyntheticVowel(100, 100, 22050, 6000));
  SndSourceDescription d{};
  d.data = first.data();
  d.dataBytes = static_cast<uint32_t>(first.size());
  d.sampleCount = 200;
  d.loopStart = 100;
  d.loopEnd = 199;
  make(true, 4, d);
  int result;
  const std::vector<float> out = pull(256, &result);
  EXPECT_EQ(result, 1);
  for (size_t i = 100; i < out.size(); ++i) ASSERT_EQ(out[i], 0.0f);
}

// A block's data begin one byte in; the first block opens the coded stream
// (header) and the next carry its synthesis on; a block whose flag is clear
// starts a new coded stream.
TEST_F(SpeechCodecSources, StreamedBlocksTakeTheHeaderFlagFromTheirCountWord) {
  const std::vector<int16_t> vowel = sndgen::SyntheticVowel(432 * 4, 120, 22050, 9000);
  const std::vector<int16_t> half0(vowel.begin(), vowel.begin() + 864), half1(vowel.begin() + 864, vowel.end());
  for (const int revision : {1, 2}) {
    SCOPED_TRACE(revision);
    sndgen::SpeechOptions options;
    options.mode = revision > 1 ? 1 : 0;
    sndgen::SpeechEncoder encoder(options);
    auto block = [](std::vector<uint8_t> coded) {
      coded.insert(coded.begin(), 0x5A);  // the byte before the coded data
      return coded;
    };
    const std::vector<uint8_t> piece0 = encoder.Encode(half0, true), piece1 = encoder.Encode(half1, false);
    const std::vector<uint8_t> fresh = sndgen::EncodeSpeech(half1, options);
    QueuedFeed::reset();
    QueuedFeed::blocks = {{block(piece0), 864, false}, {block(piece1), 864, true}, {block(fresh), 500, false}};
    SND_setstreamfeed(&QueuedFeed::feed);
    SndSourceDescription d{};
    d.codecRevision = revision;
    make(false, 4, d);
    std::vector<float> got;
    int result = 0;
    for (int b = 0; b < 9; ++b) {
      const std::vector<float> part = pull(256, &result);
      got.insert(got.end(), part.begin(), part.begin() + std::max(result, 0));
    }
    EXPECT_EQ(result, 2228 - 8 * 256) << "the last pull has what the stream held";
    // The first two blocks decode as one coded stream; the third as a stream of its own.
    SndLpcDecoder decoder;
    SND_lpcinit(&decoder);
    SND_lpcsetmode(&decoder, options.mode);
    std::vector<float> want(1728);
    SND_lpcsetstate(&decoder, SndLpcState{0, 0, 1});
    SND_lpcstart(&decoder, piece0.data(), static_cast<uint32_t>(piece0.size()), 864);
    SND_lpcread(&decoder, want.data(), 864);
    SND_lpcsetstate(&decoder, SndLpcState{0, 0, 0});
    SND_lpcstart(&decoder, piece1.data(), static_cast<uint32_t>(piece1.size()), 864);
    SND_lpcread(&decoder, want.data() + 864, 864);
    const std::vector<float> third = decode(fresh, options.mode, 500, 500);
    want.insert(want.end(), third.begin(), third.end());
    ASSERT_EQ(got.size(), want.size());
    EXPECT_EQ(got, want);
    pull(10, &result);
    EXPECT_EQ(result, 0) << "nothing queued";
    EXPECT_EQ(QueuedFeed::reported, 2228);
    SND_freeunit(unit);
    unit = nullptr;
  }
}

}  // namespace
