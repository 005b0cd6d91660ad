// Stream players: player objects of the stream kinds take players from the
// pool by priority, play segments of their bank's stream file through the
// players' channels, and give the players back when they end. Banks and
// stream files are written as sndgen writes them; the files are read through
// the platform's queued file operations.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cmath>
#include <cstring>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "fake_audio.h"
#include "file_fixture.h"
#include "sound/encoders/asf_writer.h"
#include "sndgen/bank_writer.h"
#include "sound/banks/banks.h"
#include "sound/core/sound.h"
#include "sound/core/state.h"
#include "sound/output/output.h"
#include "sound/programs/programs.h"
#include "sound/streams/streams.h"
#include "sound_reload.h"
#include "tovi_fixture.h"

namespace {

constexpr uint16_t kModule = 9;
constexpr uint32_t kBase = 16;  // the bank's value: where its segments start in the file

sndgen::StreamSource monoToneStream(int frames, double step) {
  sndgen::StreamSource s;
  s.format = 10;
  s.rate = 22050;
  s.framesPerChunk = 1008;
  std::vector<int16_t> samples(static_cast<size_t>(frames));
  for (int i = 0; i < frames; ++i) samples[static_cast<size_t>(i)] = static_cast<int16_t>(8000 * std::sin(i * step));
  s.channels.push_back(samples);
  return s;
}

// The library on the fake device with the store, one module of functions
// and variables, and a stream file "LOOPS.AST": kBase bytes of padding, an
// intro segment, then a segment that repeats.
class StreamPlayer : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(NSMEM_ensureinit());
    ASSERT_TRUE(FILESYS_init(0, 0, 0));
    reloadSoundLibrary();
    SND_setoutputclock(fakeClock);
    ASSERT_EQ(SND_setheap(0, heap.data(), static_cast<uint32_t>(heap.size())), 0);
    ASSERT_EQ(SND_init(0), 0);
    audio.buffer->holdStill = false;
    audio.buffer->isPlaying = true;
    Tovi::Create();
    Tovi::SetAllocator(TestAllocator::get());
    SND_setlockfunctions(Tovi::Lock, Tovi::Unlock);
    std::string text = "module 9 variable State";
    for (const char* name : kNames) text += std::string(" function ") + name + " variable Out" + name;
    std::vector<uint8_t> bytes;
    std::string error;
    ASSERT_TRUE(sndgen::CompileTvi(text, &bytes, &error)) << error;
    module = std::make_unique<HeapImage>(bytes);
    Tovi::Lock();
    ASSERT_EQ(Tovi::RegisterModule(module->data(), module->size()), 0);
    Tovi::Unlock();
    bind(&state, "State", 0);
    intro = sndgen::WriteAsf({monoToneStream(2205, 0.05)});
    repeat = sndgen::WriteAsf({monoToneStream(2205, 0.09)});
    std::vector<uint8_t> file(kBase, 0);
    file.insert(file.end(), intro.begin(), intro.end());
    file.insert(file.end(), repeat.begin(), repeat.end());
    writeFile(home.root / "game" / "LOOPS.AST", file);
  }
  void TearDown() override {
    for (ToviCall* c : calls) Tovi::ReleaseInstance(c);
    if (bankKey > 0) SND_bankunregister(bankKey);
    SND_shutdown();
    SND_setoutputclock(nullptr);
    Tovi::Lock();
    Tovi::UnregisterModule(module->data());
    Tovi::Unlock();
    Tovi::SetAllocator(nullptr);
    Tovi::Destroy();
    FILE_shutdown();
  }
  static void bind(ToviHandle* handle, const std::string& name, int kind) {
    const ToviNameRequest request{name.c_str(), kModule, sndgen::DefaultKey(name.c_str())};
    ASSERT_EQ(kind == 0 ? Tovi::BindVariable(handle, request) : Tovi::BindFunction(handle, request), 0);
  }
  // A template per function: its player (at 100, state input at 124, report
  // outputs after its one parameter entry) follows State, and routine 39's
  // block at 200 copies the player's handle to the variable Out<function>.
  void registerBank(const std::vector<sndgen::CandidateSource>& candidates) {
    sndgen::BankSource bank;
    sndgen::BlockSource block;
    sndgen::SampleSource sample;
    sample.rate = 22050;
    sample.channels.assign(1, std::vector<int16_t>(100));
    block.samples.push_back(sample);
    block.patches.resize(1);
    block.patches[0].regions.resize(1);
    bank.blocks.push_back(block);
    for (size_t i = 0; i < candidates.size(); ++i) {
      sndgen::TemplateSource t;
      t.function = {kNames[i], kModule};
      t.variables = {{"State", kModule}};
      sndgen::PlayerSource player;
      player.offset = 100;
      player.candidates = {candidates[i]};
      player.parameters = {{2, 0x7FFF}};
      player.report = true;
      t.players = {player};
      t.handles = {{200, {(std::string("Out") + kNames[i]).c_str(), kModule}, 0}};
      t.words = {{216, INT32_MIN}, {220, INT32_MAX}, {212, -12345}};
      std::string error;
      EXPECT_TRUE(sndgen::AssembleProgram("CALL 2 24\nSTORE 124\nCALL 27 100\nSTORE 96\nCOPY 108 208\nCALL 39 200\nEND",
                                          &t.program, &error))
          << error;
      bank.templates.push_back(t);
    }
    bankImage = std::make_unique<HeapImage>(sndgen::WriteBank(bank));
    bankKey = SND_bankregister(bankImage->data(), bankImage->size(), "LOOPS.AST", kBase, inPlace);
    ASSERT_GT(bankKey, 0);
  }
  static void* inPlace(void* image, uint32_t, uint32_t) { return image; }
  int init(int count) {
    pool.assign(count * (SND_streambuffersize(3, 45) + 40000) + 4096, 0);
    return SND_streaminit(pool.data(), static_cast<uint32_t>(pool.size()), count);
  }
  void call(int function) {
    ToviHandle handle;
    bind(&handle, kNames[function], 1);
    ToviCall* made = nullptr;
    ASSERT_EQ(Tovi::CallFunction(&handle, nullptr, &made), 0);
    calls.push_back(made);
  }
  // The player handle the function's instance reported.
  int32_t out(int function) {
    ToviHandle handle;
    bind(&handle, std::string("Out") + kNames[function], 0);
    int32_t value = 0;
    Tovi::GetVariable(&handle, &value);
    return value;
  }
  void setState(int value) {
    Tovi::SetVariable(&state, value);
    runPrograms();
  }
  static void runPrograms() {
    SND_lock();
    SND_runprograms();
    SND_unlock();
  }
  // Calls the function while State is 1: its new instance's player starts.
  void start(int function) {
    call(function);
    runPrograms();
  }
  // Service hooks and a refill, 10 ms on.
  void step(int times = 1) {
    for (int i = 0; i < times; ++i) {
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
      SND_runhooks();
      refill();
    }
  }
  void refill() {
    SND_lock();
    cursor += 441;
    audio.buffer->cursor = (cursor % 22048) * 4;
    clockMs += 10;
    SND_refill(clockMs - 10);
    SND_unlock();
  }

  static constexpr const char* kNames[5] = {"A", "B", "C", "D", "E"};
  TempHome home;
  std::vector<uint8_t> heap = std::vector<uint8_t>(0x5F000);
  std::vector<uint8_t> pool;
  FakeAudioSystem audio;
  std::unique_ptr<HeapImage> module, bankImage;
  std::vector<uint8_t> intro, repeat;
  std::vector<ToviCall*> calls;
  ToviHandle state;
  int bankKey = 0;
  uint32_t cursor = 0;
};

TEST_F(StreamPlayer, InitRefusesWhenNotRunningOrTooSmallAndReportsTheSpareBytes) {
  EXPECT_EQ(SND_streaminit(nullptr, 100, 1), SNDERR_NOFREE);
  std::vector<uint8_t> small(SND_streambuffersize(3, 45) + 1000);
  EXPECT_EQ(SND_streaminit(small.data(), static_cast<uint32_t>(small.size()), 1), SNDERR_NOFREE);
  const int spare = init(2);
  ASSERT_GT(spare, 6144);
  const uint32_t records = static_cast<uint32_t>(pool.size()) - 2 * (SND_streambuffersize(3, 45) + spare);
  EXPECT_LT(records, 2 * 512u + 4) << "the share is the rest after the records, rounded down to 4";
  SndStreamStatus status;
  EXPECT_EQ(SND_streamstatus(0, &status), 0);
  EXPECT_EQ(SND_streamstatus(1, &status), 0);
  EXPECT_EQ(SND_stopallstreams(), 0);
  EXPECT_EQ(SND_streamstatus(0, &status), SNDERR_BADHANDLE) << "the players' channels are closed";
  SND_shutdown();
  EXPECT_EQ(SND_streaminit(pool.data(), static_cast<uint32_t>(pool.size()), 1), SNDERR_NOTRUNNING);
  EXPECT_EQ(SND_stopallstreams(), SNDERR_NOTRUNNING);
}

// Free players first; then the lowest priority below the candidate's, the
// oldest of equals; else -9.
TEST_F(StreamPlayer, TakingAPlayerFollowsPriorityAndAge) {
  registerBank({{1, 10, 0, 0}, {1, 10, 0, 0}, {1, 20, 0, 0}, {1, 30, 0, 0}, {1, 20, 0, 0}});
  ASSERT_GT(init(2), 0);
  setState(1);
  for (int f = 0; f < 5; ++f) start(f);
  const int32_t a = out(0), b = out(1), c = out(2), d = out(3), e = out(4);
  ASSERT_GE(a, 0);
  ASSERT_GE(b, 0);
  EXPECT_NE(a & 0x7F, b & 0x7F) << "two free players";
  EXPECT_EQ(c & 0x7F, a & 0x7F) << "priority 20 takes the older of the two at 10";
  EXPECT_EQ(c, ((a + 128) & 0x3FFFFFFF)) << "the generation grows by 128";
  EXPECT_EQ(d & 0x7F, b & 0x7F) << "priority 30 takes the one left at 10";
  EXPECT_EQ(e, SNDERR_NOFREE) << "nothing below 20 is active";
}

TEST_F(StreamPlayer, ALoopingPlayerKeepsItsQueueFullWithTheRepeatingPartUntilStopped) {
  registerBank({{2, 10, 0, static_cast<int32_t>(intro.size())}});
  ASSERT_GT(init(1), 0);
  setState(1);
  start(0);
  ASSERT_GE(out(0), 0);
  SndStreamStatus status;
  int full = 0, finished = 0;
  int32_t first = 0;
  for (int i = 0; i < 150; ++i) {
    // A stream-buffer request slot frees only when its file read completes on
    // the file thread; under load the player refills on a later service.
    for (int service = 0; service < 500; ++service) {
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
      SND_runhooks();
      ASSERT_EQ(SND_streamstatus(0, &status), 0);
      if (status.activeRequests == 3) break;
    }
    refill();
    if (status.activeRequests == 3) ++full;
    if (first == 0) first = status.firstHandle;
    if (status.firstHandle != first) ++finished, first = status.firstHandle;
  }
  EXPECT_EQ(full, 150) << "the player fills the queue before each refill";
  EXPECT_GE(finished, 10) << "1.5 s of 100 ms segments played out";
  int peak = 0;
  for (size_t k = 0; k + 1 < audio.buffer->memory.size(); k += 2) {
    int16_t v;
    std::memcpy(&v, &audio.buffer->memory[k], 2);
    peak = std::max(peak, std::abs(int{v}));
  }
  EXPECT_GT(peak, 1000);
  setState(0);
  step(3);
  ASSERT_EQ(SND_streamstatus(0, &status), 0);
  EXPECT_EQ(status.activeRequests, 0) << "stopped: nothing is queued again";
}

TEST_F(StreamPlayer, ASegmentPlayerGivesItsPlayerBackWhenItsChannelFinishes) {
  registerBank({{1, 10, 0, 0}, {1, 10, 0, 0}});
  ASSERT_GT(init(1), 0);
  setState(1);
  start(0);
  const int32_t a = out(0);
  ASSERT_GE(a, 0);
  SndStreamStatus status;
  for (int i = 0; i < 60; ++i) {
    step();
    setState(1);
  }
  ASSERT_EQ(SND_streamstatus(0, &status), 0);
  EXPECT_EQ(status.activeRequests, 0);
  start(1);
  EXPECT_EQ(out(1), (a + 128) & 0x3FFFFFFF) << "the same priority finds the player free again";
}

}  // namespace
