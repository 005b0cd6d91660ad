// End to end: an ADPCM stream file holding a mono and then a stereo stream,
// written as sndgen writes it, played through a stream channel of the library
// running on the WAV-file sink in real time. The file's frames are the
// reference decode of each stream through the mixer's constant gains, sample
// by sample within rounding; status and position are reported along the way.
#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <thread>
#include <vector>

#include "host/audio/wav_sink.h"
#include "sound/encoders/adpcm_encoder.h"
#include "sound/encoders/asf_writer.h"
#include "sound/banks/banks.h"
#include "sound/codecs/adpcm.h"
#include "sound/core/sound.h"
#include "sound/streams/streams.h"
#include "sound_reload.h"
#include "temp_home.h"

namespace {

constexpr int kRate = 44100;
constexpr int kFrames = 2016 * 11;  // half a second, whole chunks of whole blocks

std::vector<int16_t> sineSamples(double hz, double amplitude) {
  std::vector<int16_t> out(kFrames);
  for (int i = 0; i < kFrames; ++i)
    out[static_cast<size_t>(i)] = static_cast<int16_t>(amplitude * std::sin(2 * M_PI * hz * i / kRate));
  return out;
}

// What the decoder makes of a channel: its samples coded as the writer codes them.
std::vector<double> reference(const std::vector<int16_t>& samples) {
  sndgen::AdpcmHistory history;
  const std::vector<uint8_t> coded = sndgen::EncodeAdpcm(samples, &history);
  SndAdpcmDecoder decoder;
  SND_adpcminit(&decoder, 0);
  SND_adpcmstart(&decoder, coded.data(), static_cast<uint32_t>(coded.size()), kFrames);
  std::vector<float> out(kFrames);
  int done = 0;
  while (int read = SND_adpcmread(&decoder, out.data() + done, kFrames - done)) done += read;
  return std::vector<double>(out.begin(), out.end());
}

// The output side (0 left, 1 right) of the frames from start on.
std::vector<double> side(const std::vector<int16_t>& frames, size_t start, int which, size_t count) {
  std::vector<double> out(count);
  for (size_t i = 0; i < count; ++i) out[i] = frames[(start + i) * 2 + static_cast<size_t>(which)];
  return out;
}

// Fits out ≈ a·x + b·y (y may be empty) by least squares; the largest
// residual after rounding the fit.
double fitResidual(const std::vector<double>& out, const std::vector<double>& x, const std::vector<double>& y,
                   double* a, double* b) {
  double xx = 0, xy = 0, yy = 0, ox = 0, oy = 0;
  for (size_t i = 0; i < out.size(); ++i) {
    xx += x[i] * x[i];
    ox += out[i] * x[i];
    if (!y.empty()) xy += x[i] * y[i], yy += y[i] * y[i], oy += out[i] * y[i];
  }
  if (y.empty()) {
    *a = ox / xx, *b = 0;
  } else {
    const double det = xx * yy - xy * xy;
    *a = (ox * yy - oy * xy) / det;
    *b = (oy * xx - ox * xy) / det;
  }
  double worst = 0;
  for (size_t i = 0; i < out.size(); ++i)
    worst = std::max(worst, std::abs(out[i] - std::round(*a * x[i] + (y.empty() ? 0 : *b * y[i]))));
  return worst;
}

// The offset near guess where the output side best follows the reference.
size_t align(const std::vector<int16_t>& frames, size_t guess, const std::vector<double>& x,
             const std::vector<double>& y, int which) {
  size_t best = guess;
  double bestResidual = 1e30;
  const size_t span = 4000;
  for (size_t at = guess > 64 ? guess - 64 : 0; at < guess + 64 && (at + span) * 2 <= frames.size(); ++at) {
    double a, b;
    const std::vector<double> cut(x.begin() + 32, x.begin() + span), cutY(y.empty() ? y.begin() : y.begin() + 32,
                                                                            y.empty() ? y.end() : y.begin() + span);
    const double r = fitResidual(side(frames, at + 32, which, span - 32), cut, cutY, &a, &b);
    if (r < bestResidual) bestResidual = r, best = at;
  }
  return best;
}

size_t firstSound(const std::vector<int16_t>& frames, size_t from) {
  for (size_t f = from; f * 2 + 1 < frames.size(); ++f)
    if (std::abs(frames[f * 2]) > 8 || std::abs(frames[f * 2 + 1]) > 8) return f;
  return frames.size() / 2;
}

TEST(StreamWav, AMonoAndAStereoStreamReachTheFileAsTheirDecodeThroughTheGains) {
  TempHome home;
  const std::filesystem::path wav = home.root / "out.wav";
  const std::vector<int16_t> mono = sineSamples(440, 8000), left = sineSamples(660, 6000), right = sineSamples(990, 5000);
  sndgen::StreamSource first, second;
  first.rate = second.rate = kRate;
  first.channels = {mono};
  second.channels = {left, right};
  const std::vector<uint8_t> image = sndgen::WriteAsf({first, second});
  const size_t firstBytes = sndgen::WriteAsf({first}).size();

  reloadSoundLibrary();
  auto sink = host::makeWavSink(wav.string());
  host::setAudioSystem(sink.get());
  std::vector<uint8_t> heap(0x5F000);
  ASSERT_EQ(SND_setheap(0, heap.data(), static_cast<uint32_t>(heap.size())), 0);
  ASSERT_EQ(SND_init(0), 0);
  SndPlayParameters parameters;
  SND_streamdefaults(&parameters);
  std::vector<uint8_t> memory(SND_streambuffersize(4, 32) + 65536);
  const int channel = SND_streamopen(parameters, 4, 32, memory.data(), static_cast<uint32_t>(memory.size()));
  ASSERT_GE(channel, 0);
  const int a = SND_streamplaymemory(channel, 0, image.data(), static_cast<uint32_t>(firstBytes));
  const int b = SND_streamplaymemory(channel, 0, image.data() + firstBytes, static_cast<uint32_t>(image.size() - firstBytes));
  ASSERT_GT(a, 0);
  ASSERT_GT(b, 0);
  SndStreamPosition position{};
  SndStreamStatus status{};
  int playedA = -1, states = 0;
  for (int i = 0; i < 300; ++i) {
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
    SND_runhooks();
    ASSERT_EQ(SND_streamposition(a, &position), 0);
    if (position.state == 2) {
      EXPECT_GE(position.playedMs, playedA) << "the played time only grows";
      EXPECT_NEAR(position.playedMs + position.remainingMs, kFrames * 1000 / kRate, 1) << "each truncated to ms";
      playedA = position.playedMs;
      states |= 1;
    }
    ASSERT_EQ(SND_streamposition(b, &position), 0);
    if (position.state == 2) states |= 2;
    ASSERT_EQ(SND_streamstatus(channel, &status), 0);
    if (status.activeRequests == 0) break;
  }
  EXPECT_EQ(states, 3) << "each request was reported playing";
  EXPECT_EQ(status.activeRequests, 0) << "both streams played out";
  std::this_thread::sleep_for(std::chrono::milliseconds(100));
  SND_streamclose(channel);
  SND_shutdown();
  host::setAudioSystem(nullptr);
  sink.reset();

  std::ifstream in(wav, std::ios::binary);
  std::vector<char> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  ASSERT_GT(bytes.size(), 44u);
  std::vector<int16_t> frames((bytes.size() - 44) / 2);
  std::memcpy(frames.data(), bytes.data() + 44, frames.size() * 2);
  // Beyond the first 32 frames of each voice (its gains ramp in), each side is
  // its channels' decode through constant gains, to the rounding of the output.
  const std::vector<double> refMono = reference(mono), refLeft = reference(left), refRight = reference(right);
  const size_t monoAt = align(frames, firstSound(frames, 0), refMono, {}, 0);
  const size_t stereoAt = align(frames, firstSound(frames, monoAt + kFrames), refLeft, refRight, 0);
  ASSERT_LE((stereoAt + kFrames) * 2, frames.size());
  const std::vector<double> monoCut(refMono.begin() + 32, refMono.end());
  const std::vector<double> leftCut(refLeft.begin() + 32, refLeft.end()), rightCut(refRight.begin() + 32, refRight.end());
  for (int which = 0; which < 2; ++which) {
    double ga, gb;
    EXPECT_LE(fitResidual(side(frames, monoAt + 32, which, kFrames - 32), monoCut, {}, &ga, &gb), 1.0) << which;
    EXPECT_GT(ga, 0.3) << "the mono stream reaches side " << which;
    EXPECT_LE(fitResidual(side(frames, stereoAt + 32, which, kFrames - 32), leftCut, rightCut, &ga, &gb), 1.0) << which;
    EXPECT_GT(ga + gb, 0.3) << "the stereo stream reaches side " << which;
  }
}

}  // namespace
