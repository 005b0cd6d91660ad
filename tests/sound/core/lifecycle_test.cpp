/*
 * Drives the library's start, stop, configuration, service hooks and lock through its calls, then
 * reads the returned codes and the shared `snd` state. Tests that start the library themselves
 * first create a FakeAudioSystem and reload the library, so nothing from an earlier test counts; a
 * heap must be given before SND_init can succeed. Tests on RunningLibrary begin with the library
 * already started. `calls` and `lockCalls` are shared by the tests of this file, so each hook test
 * clears the first and each lock test must bring the second back to zero.
 */
#include <gtest/gtest.h>

#include <chrono>
#include <future>
#include <thread>
#include <vector>

#include "sound/core/state.h"
#include "sound/output/output.h"
#include "sound/voices/voices.h"
#include "sound_fixture.h"

namespace {

std::vector<int> calls;
void hookA() { calls.push_back(1); }
void hookB() { calls.push_back(2); }
void hookC() { calls.push_back(3); }

TEST(SoundLifecycle, SetHeapRefusesAFlagAndKeepsTheBlockGivenBefore) {
  FakeAudioSystem audio;
  reloadSoundLibrary();
  std::vector<uint8_t> first(0x10000);
  std::vector<uint8_t> second(0x10000);
  ASSERT_EQ(SND_setheap(0, first.data(), 0x10000), 0);
  EXPECT_EQ(SND_setheap(1, second.data(), 0x10000), -5);
  EXPECT_EQ(SND_setheap(0, nullptr, 0x10000), -5);
  EXPECT_EQ(SND_setheap(0, second.data(), 16), -5) << "no room for the heap's header";
  ASSERT_EQ(SND_init(0), 0);
  // The allocation shows which block the library kept: it must lie inside `first`, and strictly
  // past its start because the heap's header comes first.
  auto* block = static_cast<uint8_t*>(SND_alloc(16));
  EXPECT_TRUE(block > first.data() && block < first.data() + first.size());
  EXPECT_EQ(SND_shutdown(), 0);
}

TEST(SoundLifecycle, InitWithoutAHeapFails) {
  FakeAudioSystem audio;
  reloadSoundLibrary();
  EXPECT_EQ(SND_init(0), -9);
  EXPECT_FALSE(SND_running());
}

TEST(SoundLifecycle, AnOutputThatCannotOpenLeavesTheLibraryStopped) {
  FakeAudioSystem audio;
  reloadSoundLibrary();
  audio.bufferFails = true;
  std::vector<uint8_t> heap(0x10000);
  // The heap is valid, so the -1 from SND_init can only come from the output; without a heap the
  // result would be -9.
  SND_setheap(0, heap.data(), 0x10000);
  EXPECT_EQ(SND_init(0), -1);
  EXPECT_FALSE(SND_running());
  EXPECT_EQ(SND_setmastervolume(50), -10);
}

TEST(SoundLifecycle, SelectedLayoutsGiveTheirSpeakers) {
  FakeAudioSystem audio;
  reloadSoundLibrary();
  std::vector<uint8_t> heap(0x10000);
  // A frame holds one 16-bit sample per channel, and the low-frequency channel counts too: slot 3
  // has 5 + 1 channels of 2 bytes, so 12.
  const struct {
    int slot, speakers, lowFrequency, bytesPerFrame;
  } cases[] = {{0, 1, 0, 2}, {1, 2, 0, 4}, {2, 4, 0, 8}, {3, 5, 1, 12}};
  EXPECT_EQ(SND_driverselect(1), -5) << "no layout passes before the probe";
  int available;
  // One check of slot 3 probes every layout, which is why all four slots can be selected in the
  // loop afterwards.
  SND_drivercheck(3, &available);
  for (const auto& c : cases) {
    ASSERT_EQ(SND_driverselect(c.slot), 0);
    SND_setheap(0, heap.data(), 0x10000);
    ASSERT_EQ(SND_init(0), 0);
    SndConfig config;
    SND_getconfig(&config);
    EXPECT_EQ(config.settings.speakers, c.speakers) << c.slot;
    EXPECT_EQ(config.settings.lowFrequency, c.lowFrequency) << c.slot;
    EXPECT_EQ(SND_outputstate().blockBytes, static_cast<uint32_t>(c.bytesPerFrame)) << c.slot;
    SND_shutdown();
  }
}

class RunningLibrary : public SoundLibrary {};

TEST_F(RunningLibrary, ASecondInitChangesOnlyTheFilterQuality) {
  SndConfig config;
  SND_getconfig(&config);
  config.settings.filterQuality = 60;
  config.settings.softwareVoices = 8;
  // While the library runs, the new settings are accepted but not yet in force. The second
  // SND_init takes over the 60 and drops the 8, so the configuration reads 32 voices again.
  EXPECT_EQ(SND_setconfig(&config), 0);
  EXPECT_EQ(SND_init(0), 0);
  SND_getconfig(&config);
  EXPECT_EQ(config.settings.filterQuality, 60);
  EXPECT_EQ(config.settings.softwareVoices, 32);
  EXPECT_EQ(snd.voiceCount, 32);
}

TEST_F(RunningLibrary, ShutdownStopsTheLibraryAndTheOperationsSayItIsNotRunning) {
  int32_t handle;
  ASSERT_GE(SND_allocvoices(1, 50, &handle, 0, 32), 0);
  EXPECT_EQ(SND_shutdown(), 0);
  EXPECT_FALSE(SND_running());
  EXPECT_EQ(SND_stopvoice(handle), -10);
  EXPECT_EQ(SND_allocvoices(1, 50, &handle, 0, 32), -10);
  EXPECT_EQ(SND_setmastervolume(10), -10);
  EXPECT_EQ(SND_heappeakuse(), -10);
  EXPECT_EQ(SND_shutdown(), 0) << "a second stop is harmless";
}

TEST_F(RunningLibrary, ServiceHooksRunInOrderAndRemovalKeepsTheOrder) {
  calls.clear();
  SND_addservicehook(hookA);
  SND_addservicehook(hookB);
  SND_addservicehook(hookC);
  SND_runhooks();
  SND_removeservicehook(hookB);
  SND_runhooks();
  EXPECT_EQ(calls, (std::vector<int>{1, 2, 3, 1, 3}));
  SND_shutdown();
  SND_runhooks();
  EXPECT_EQ(calls.size(), 5u) << "no hook runs once the library stopped";
}

TEST_F(RunningLibrary, ASeventhHookIsRefused) {
  for (int i = 0; i < 6; ++i) ASSERT_EQ(SND_addservicehook(hookA), 0);
  EXPECT_EQ(SND_addservicehook(hookB), -9);
  calls.clear();
  SND_runhooks();
  // Six ones and no 2: the same function may fill several places, and the refused hook was not
  // stored.
  EXPECT_EQ(calls, std::vector<int>(6, 1));
}

// Holds the locks still open through the installed pair, not the number of calls. An unlock sent
// to this pair without its lock would leave -1.
int lockCalls = 0;
int countingLock() {
  ++lockCalls;
  return 0;
}
int countingUnlock() {
  --lockCalls;
  return 0;
}

TEST(SoundLock, GoesThroughTheInstalledPairAndCountsItsDepth) {
  SND_lock();
  SND_lock();  // the library's own mutex is re-entrant
  // The pair changes while two locks on the library's own mutex are open. The third lock enters
  // the new pair, yet the depth counts on to 3.
  SND_setlockfunctions(countingLock, countingUnlock);
  SND_lock();
  EXPECT_EQ(lockCalls, 1);
  EXPECT_EQ(snd.lockDepth, 3);
  SND_unlock();
  EXPECT_EQ(lockCalls, 0);
  // Null pointers bring the library's own mutex back for the two unlocks that remain and for later
  // tests.
  SND_setlockfunctions(nullptr, nullptr);
  SND_unlock();
  SND_unlock();
  EXPECT_EQ(snd.lockDepth, 0);
}

TEST(SoundLock, AnUnlockLeavesWhatItsLockEnteredWhenThePairIsReplacedMeanwhile) {
  // The two promises force the order: the holder locks, this thread replaces the pair, and only
  // then does the holder unlock.
  std::promise<void> locked;
  std::promise<void> replaced;
  std::thread holder([&] {
    SND_lock();
    locked.set_value();
    replaced.get_future().wait();
    SND_unlock();
  });
  locked.get_future().wait();
  SND_setlockfunctions(countingLock, countingUnlock);
  replaced.set_value();
  holder.join();
  EXPECT_EQ(lockCalls, 0);
  SND_setlockfunctions(nullptr, nullptr);
  // The library's own mutex is free again: another thread takes it.
  std::packaged_task<void()> take([] {
    SND_lock();
    SND_unlock();
  });
  std::future<void> taken = take.get_future();
  std::thread taker(std::move(take));
  // The wait is bounded so that a mutex still held fails the test instead of hanging it. The
  // thread is then joined or detached, because destroying a joinable std::thread ends the process.
  const bool free = taken.wait_for(std::chrono::seconds(10)) == std::future_status::ready;
  EXPECT_TRUE(free) << "the holder's unlock left the library's own mutex held";
  if (free) {
    taker.join();
  } else {
    taker.detach();
  }
  EXPECT_EQ(snd.lockDepth, 0);
}

TEST_F(RunningLibrary, MasterVolumeIsClampedAndReachesThePlayingVoices) {
  int32_t handle;
  const int voice = SND_allocvoices(1, 50, &handle, 0, 32);
  EXPECT_EQ(SND_setmastervolume(300), 0);
  EXPECT_EQ(snd.masterVolume, 127);
  EXPECT_FLOAT_EQ(SND_voice(voice)->gain, 1.0f);
  EXPECT_EQ(SND_setmastervolume(-4), 0);
  EXPECT_EQ(snd.masterVolume, 0);
  EXPECT_FLOAT_EQ(SND_voice(voice)->gain, 0.0f);
}

}  // namespace
