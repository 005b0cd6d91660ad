// A bank's program heard through the WAV-file sink, with the output thread
// live: the runner gets its control frames from the output while the test's
// thread calls the function and sets the variables.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <thread>
#include <vector>

#include "host/audio/wav_sink.h"
#include "platform/memory/heap.h"
#include "platform/memory/memory.h"
#include "sndgen/bank_text.h"
#include "sound/banks/banks.h"
#include "sound/core/sound.h"
#include "sound/programs/programs.h"
#include "sound_reload.h"
#include "tovi_fixture.h"

namespace {

// Two layers of one 441 Hz tone (a period of 50 samples at 22,050 Hz). The
// program plays the note while Gate is 1 and gives Pitch to its pitch ratio;
// another program loops forever and is stopped at its budget every frame.
const char* kBank = R"(
sample tone tone 441 frames 22050 rate 22050 amplitude 8000 loop
patch
region tone volume 90
region tone volume 90 pan 30
template Go module 9 limit 1 size 256
  variable Pitch module 9
  variable Gate module 9
  player 100 note 0 param 0 4096 param 2 32767 done
  program
    COPY 76 124
    COPY 48 136
    CALL 27 100
    END
  end
template Spin module 9 limit 1 size 256
  program
  loop:
    CALL 22 100
    JUMP loop
  end
)";

void* inPlace(void* image, uint32_t, uint32_t) { return image; }

// Zero crossings a second of the left channel, over [from, to) seconds.
double crossingsPerSecond(const std::vector<int16_t>& left, int rate, double from, double to) {
  const auto start = static_cast<size_t>(from * rate), end = std::min(left.size(), static_cast<size_t>(to * rate));
  int crossings = 0;
  for (size_t i = start + 1; i < end; ++i) crossings += (left[i - 1] < 0) != (left[i] < 0);
  return crossings / (to - from);
}

int peak(const std::vector<int16_t>& left, int rate, double from, double to) {
  int most = 0;
  for (size_t i = static_cast<size_t>(from * rate); i < std::min(left.size(), static_cast<size_t>(to * rate)); ++i)
    most = std::max(most, std::abs(int{left[i]}));
  return most;
}

class SoundProgramOutput : public ToviStore {};

TEST_F(SoundProgramOutput, TheNoteFollowsItsPitchVariableAndStopsWhenItsGateCloses) {
  const std::filesystem::path path =
      std::filesystem::temp_directory_path() / ("gelvaro-program-" + std::to_string(::getpid()) + ".wav");
  load("module 9 function Go function Spin variable Pitch value 4096 variable Gate value 1");
  std::vector<uint8_t> bytes;
  std::string error;
  ASSERT_TRUE(sndgen::CompileBank(kBank, &bytes, &error)) << error;
  HeapImage bank(bytes);
  {
    reloadSoundLibrary();
    auto sink = host::makeWavSink(path.string());
    host::setAudioSystem(sink.get());
    HeapImage heap(std::vector<uint8_t>(0x5F000));
    ASSERT_EQ(SND_setheap(0, heap.data(), heap.size()), 0);
    SND_setlockfunctions(Tovi::Lock, Tovi::Unlock);
    int available = 0;
    SND_drivercheck(1, &available);
    SND_driverselect(available ? 1 : 0);
    ASSERT_EQ(SND_init(0), 0);
    const int key = SND_bankregister(bank.data(), bank.size(), "TEST.ABK", 0, inPlace);
    ASSERT_GT(key, 0);
    ToviHandle go, spin, pitch, gate;
    ASSERT_EQ(Tovi::BindFunction(&go, request("Go", 9)), 0);
    ASSERT_EQ(Tovi::BindFunction(&spin, request("Spin", 9)), 0);
    ToviCall* spinning = nullptr;
    ASSERT_EQ(Tovi::CallFunction(&spin, nullptr, &spinning), 0);
    ASSERT_EQ(Tovi::BindVariable(&pitch, request("Pitch", 9)), 0);
    ASSERT_EQ(Tovi::BindVariable(&gate, request("Gate", 9)), 0);
    const auto start = std::chrono::steady_clock::now();
    ToviCall* call = nullptr;
    ASSERT_EQ(Tovi::CallFunction(&go, nullptr, &call), 0);
    std::this_thread::sleep_until(start + std::chrono::milliseconds(500));
    Tovi::SetVariable(&pitch, 8192);  // an octave up
    std::this_thread::sleep_until(start + std::chrono::milliseconds(1000));
    Tovi::SetVariable(&gate, 0);
    std::this_thread::sleep_until(start + std::chrono::milliseconds(1800));
    Tovi::ReleaseInstance(call);
    Tovi::ReleaseInstance(spinning);
    EXPECT_EQ(SND_liveinstances(), 2) << "the looping program still lives";
    EXPECT_EQ(SND_bankunregister(key), 0);
    SND_shutdown();
    host::setAudioSystem(nullptr);
  }
  std::ifstream in(path, std::ios::binary);
  const std::vector<uint8_t> wav{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
  std::filesystem::remove(path);
  ASSERT_GT(wav.size(), 44u);
  uint16_t channels;
  uint32_t rate;
  std::memcpy(&channels, wav.data() + 22, 2);
  std::memcpy(&rate, wav.data() + 24, 4);
  std::vector<int16_t> left((wav.size() - 44) / (2 * channels));
  for (size_t i = 0; i < left.size(); ++i) std::memcpy(&left[i], wav.data() + 44 + 2 * channels * i, 2);
  const int r = static_cast<int>(rate);
  // The output writes up to a buffer ahead of its play cursor, by a margin
  // that grows with the machine's load: times are taken from the note's onset.
  auto loud = [](int16_t sample) { return std::abs(int{sample}) > 100; };
  const auto first = std::find_if(left.begin(), left.end(), loud);
  const auto last = std::find_if(left.rbegin(), left.rend(), loud);
  ASSERT_NE(first, left.end()) << "the note was never heard";
  const double onset = static_cast<double>(first - left.begin()) / r;
  const double end = static_cast<double>(left.rend() - last) / r;
  // Each period crosses zero twice. The output writes in real time, so a
  // loaded machine may shift the change by a window or two: the rates are
  // looked for in order over 50 ms windows of the note.
  std::vector<double> rates;
  for (double at = onset; at + 0.05 <= end; at += 0.05) rates.push_back(crossingsPerSecond(left, r, at, at + 0.05));
  auto firstNear = [&](double rate, double tolerance) {
    return std::find_if(rates.begin(), rates.end(), [&](double x) { return std::abs(x - rate) <= tolerance; });
  };
  const auto low = firstNear(882, 45), high = firstNear(1764, 65);
  EXPECT_NE(low, rates.end()) << "441 Hz: the region's pitch";
  EXPECT_NE(high, rates.end()) << "882 Hz: pitch ratio 8192";
  EXPECT_LT(low - rates.begin(), high - rates.begin()) << "the pitch follows the variable's change";
  EXPECT_GT(peak(left, r, onset, onset + 0.3), 2000);
  EXPECT_NEAR(end - onset, 1.0, 0.35) << "the gate closed a second after the call: the note stopped";
  EXPECT_LT(end + 0.1, static_cast<double>(left.size()) / r) << "silence follows it";
}

}  // namespace
