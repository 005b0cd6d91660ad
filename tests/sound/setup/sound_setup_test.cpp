// The game's set-up of the sound library on the fake audio device, with the
// game-audio operations recorded through fakes, the effect files written into
// a temporary game folder and the settings set by each test.
#include "sound/setup/sound_setup.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <algorithm>
#include <chrono>
#include <thread>
#include <filesystem>
#include <string>
#include <vector>

#include "audio/stream_channels.h"
#include "fake_audio.h"
#include "file_fixture.h"
#include "platform/files/fileloc.h"
#include "platform/memory/heap.h"
#include "platform/memory/memory.h"
#include "platform/runtime/synctask.h"
#include "platform/runtime/timer.h"
#include "platform/settings/settings.h"
#include "sound/core/sound.h"
#include "sound/core/state.h"
#include "sound/fx/description.h"
#include "sound/mixer/mixer.h"
#include "sound/streams/streams.h"
#include "sound/tovi/tovi.h"
#include "sound_game_folder.h"
#include "sound_reload.h"

namespace {

// Starts and stops the sound library as the match and the front end do, and checks which
// game-audio operations run, in what order, and where the memory comes from. The fakes append each
// operation to this list and keep the faded volumes beside it. The fixture clears both before a
// test, and tests clear the list again between start and stop to compare each on its own. Tests
// that start twice reload the library in between. The last test uses the audio layer's own stream
// channels instead of the fakes.
std::vector<std::string> calls;
int volumes[3];

// The entries are matched by position, so their order has to follow the members of SndGameAudio.
// The comma expressions record the call and then give the result the set-up expects: true from the
// two inits and 0 from the fade. The volumes array has room for channels 0 to 2, the three that
// the match fades.
const SndGameAudio kFakes{
    [](int mode) { return calls.push_back("initStreams " + std::to_string(mode)), true; },
    [](uint32_t pool) { return calls.push_back("initStreamChannels " + std::to_string(pool)), true; },
    [](int channel, int volume) { return volumes[channel] = volume, calls.push_back("fade"), 0; },
    [] { calls.push_back("initMusicTables"); },
    [](int on) { calls.push_back("setEventForwarding " + std::to_string(on)); },
    [] { calls.push_back("registerScriptEvents"); },
    [] { calls.push_back("resetPostHook"); },
    [] { calls.push_back("resetCueState"); },
    [] { calls.push_back("duckingOn"); },
    [] { calls.push_back("startSoundEvents"); },
    [] { calls.push_back("stopSoundEvents"); },
    [] { calls.push_back("releaseSoundObjects"); },
    [] { calls.push_back("shutdownStreamChannels"); },
    [] { calls.push_back("freeMusicTables"); },
    [] { calls.push_back("shutdownSoundEvents"); },
    [] { calls.push_back("duckingOff"); },
    [] { calls.push_back("unregisterScriptEvents"); },
};

// A one-channel effect: the input through a gain to speaker 1.
std::vector<uint8_t> effectFile() {
  // Unit 0 is the input and unit 1 the gain, and the connection joins the two. The same pair goes
  // into all sections, so the description is complete whichever section is used.
  FxDescription d;
  d.version = 10;
  FxUnitRecord input, gain;
  input.kind = FXKIND_INPUT;
  gain.kind = FXKIND_GAIN;
  gain.outputCode = 1;
  gain.parameter[0] = 0x4000;
  for (FxSection& section : d.sections) {
    section.units = {input, gain};
    section.connections = {{0, 1, 1, 1}};
  }
  return FX_write(d);
}

class SoundSetup : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(NSMEM_ensureinit());
    ASSERT_TRUE(CNSMem::Init());
    prepareSoundGameFolder(home.root / "game");
    calls.clear();
    std::memset(volumes, 0, sizeof volumes);
    // Quality 1 selects RINK.FX. The three volumes differ from one another, so a setting sent to
    // the wrong channel shows up in the checks.
    g_Settings.sound.audioQuality = 1;
    g_Settings.sound.pbpVolume = 80;
    g_Settings.sound.rinkSpeechVolume = 60;
    g_Settings.sound.musicVolume = 40;
    writeEffect("RINK.FX");
    writeEffect("MONORINK.FX");
    FILELOC_start();
    SND_setgameaudio(&kFakes);
  }
  // Takes the fakes away and frees what a test may have left in either audio category, for example
  // after a start that failed halfway, so that the next test begins with empty pools.
  void TearDown() override {
    SND_setgameaudio(nullptr);
    CNSMem::FreeCategory(MEMCAT_AUDIO);
    CNSMem::FreeCategory(MEMCAT_FRONTEND_AUDIO);
    FILELOC_purgepreload();
    FILE_shutdown();
  }
  // Both effect files get the same bytes, so the tests tell them apart by name or by removing one.
  void writeEffect(const char* name) {
    writeFile(home.root / "game" / "REQUIRED" / "AUDMISC" / name, effectFile());
  }
  // The free bytes of the game heap (both sound pools are aliases of it).
  static int32_t freeBytes() { return MEM_totalfree(MEMCAT_AUDIO); }
  // The file system's threads allocate from the game heap too, so the free
  // bytes are compared within a few kilobytes: the 389,120-byte sound heap
  // must have gone back.
  static constexpr int32_t kCycleResidue = 8192;
  // Reads the speaker count from the library's own configuration, which shows the layout really
  // chosen and not the one asked for.
  static int speakers() {
    SndConfig config;
    SND_getconfig(&config);
    return config.settings.speakers;
  }

  TempHome home;
  FakeAudioSystem audio;
};

TEST_F(SoundSetup, TheMatchStartsAndStopsInItsOrder) {
  const auto before = freeBytes();
  ASSERT_TRUE(SND_startgame());
  EXPECT_TRUE(SND_running());
  // The pool number follows the kind of start, 14 here and 15 for the front end. The three fades
  // carry the settings' volumes, and duckingOn comes last, which another test uses as the sign of
  // a complete start.
  const std::vector<std::string> start = {"initStreams 0",   "initStreamChannels 14", "fade",         "fade", "fade",
                                          "initMusicTables", "setEventForwarding 1",  "registerScriptEvents",
                                          "resetPostHook",   "resetCueState",         "duckingOn"};
  EXPECT_EQ(calls, start);
  EXPECT_EQ(volumes[0], 80) << "PBP Volume";
  EXPECT_EQ(volumes[1], 60) << "Rink Speech Volume";
  EXPECT_EQ(volumes[2], 40) << "Music Volume";
  const MixEffectBus* bus = MIX_effectbus(SNDFX_SOFTWARE);
  ASSERT_NE(bus, nullptr);
  EXPECT_EQ(bus->sendScale, 70);
  EXPECT_EQ(bus->descriptionSize, effectFile().size());
  // 0x5F000 is the 389,120 bytes of the sound heap. Free memory has to drop by more than that,
  // because the effect description is held as well.
  EXPECT_LT(freeBytes(), before - 0x5F000) << "the heap and the effect are held";
  // Emptied so that the list compared below holds the stop's operations alone.
  calls.clear();
  SND_stopgame();
  EXPECT_FALSE(SND_running());
  const std::vector<std::string> stop = {"freeMusicTables",      "shutdownSoundEvents", "duckingOff",
                                         "releaseSoundObjects",  "shutdownStreamChannels",
                                         "unregisterScriptEvents"};
  EXPECT_EQ(calls, stop);
  EXPECT_GE(freeBytes(), before - kCycleResidue) << "the sound heap and the effect data are freed";
}

TEST_F(SoundSetup, TheFrontEndStartsItsStreamsAndStops) {
  const auto before = freeBytes();
  ASSERT_TRUE(SND_startfrontend());
  // The front end fades no channel and loads no music tables. Sound events are started last, and
  // on the way down they are also stopped last, after the objects and channels that were using the
  // streams.
  EXPECT_EQ(calls, (std::vector<std::string>{"initStreams 1", "initStreamChannels 15", "startSoundEvents"}));
  calls.clear();
  SND_stopfrontend();
  EXPECT_EQ(calls, (std::vector<std::string>{"releaseSoundObjects", "shutdownStreamChannels", "stopSoundEvents"}));
  EXPECT_FALSE(SND_running());
  EXPECT_GE(freeBytes(), before - kCycleResidue);
}

TEST_F(SoundSetup, WithoutADeviceTheFrontEndFailsAndTheMatchGoesOnSilent) {
  // The fake device now reports that there is no driver, which applies to both starts below.
  audio.result = host::AudioOpenResult::noDriver;
  EXPECT_FALSE(SND_startfrontend());
  EXPECT_FALSE(SND_running());
  EXPECT_TRUE(calls.empty()) << "the front end's streams never start";
  SND_stopfrontend();
  // Stopping after a failed start may record operations too, so the list is emptied before the
  // match is tried. Otherwise front() could show an old entry.
  calls.clear();
  SND_startgame();
  EXPECT_FALSE(SND_running());
  EXPECT_EQ(calls.front(), "initStreams 0") << "the match goes on";
  SndStreamStatus status;
  // With no device the library is not running, so a stream query gives an error code instead of a
  // status.
  EXPECT_EQ(SND_streamstatus(0, &status), SNDERR_NOTRUNNING);
  SND_stopgame();
}

TEST_F(SoundSetup, AMissingEffectFileFailsTheMatchStart) {
  std::filesystem::remove(home.root / "game" / "REQUIRED" / "AUDMISC" / "RINK.FX");
  EXPECT_FALSE(SND_startgame());
  // duckingOn ends a successful start, so its absence shows that the start gave up before its end.
  // Stopping is still expected to work after such a partial start.
  EXPECT_EQ(std::find(calls.begin(), calls.end(), "duckingOn"), calls.end());
  SND_stopgame();
}

TEST_F(SoundSetup, AudioQualityZeroTakesTheMonoEffect) {
  EXPECT_STREQ(SND_effectfile(1), "RINK.FX");
  EXPECT_STREQ(SND_effectfile(0), "MONORINK.FX");
  // With RINK.FX gone, the start can succeed only if quality 0 really opens the mono file.
  std::filesystem::remove(home.root / "game" / "REQUIRED" / "AUDMISC" / "RINK.FX");
  g_Settings.sound.audioQuality = 0;
  EXPECT_TRUE(SND_startgame()) << "only MONORINK.FX is needed";
  SND_stopgame();
}

// "Speaker Mode" 1 asks for four speakers and plays stereo without them; any
// other value plays stereo, or mono without stereo.
TEST_F(SoundSetup, TheSpeakerModeChoosesTheLayout) {
  struct Case {
    int mode;
    std::vector<int> accepted;
    int speakers;
  };
  // Each row holds the mode, the channel counts the device accepts and the expected speakers. Mode
  // 1 falls from 4 to 2 when the device refuses four, mode 0 stays at 2 even though four are on
  // offer, and a device with one channel gives 1.
  for (const Case& c : std::vector<Case>{{1, {1, 2, 4, 6}, 4}, {1, {1, 2}, 2}, {0, {1, 2, 4, 6}, 2}, {2, {1}, 1}}) {
    // Each row begins with a freshly loaded library, so the previous row's start does not affect
    // the choice.
    reloadSoundLibrary();
    audio.channels = c.accepted;
    g_Settings.sound.speakerMode = c.mode;
    ASSERT_TRUE(SND_startfrontend()) << c.mode;
    EXPECT_EQ(speakers(), c.speakers) << "Speaker Mode " << c.mode;
    SND_stopfrontend();
  }
}

// A second start keeps the one periodic service and the store's lock.
TEST_F(SoundSetup, ASecondStartAddsNoSecondServiceAndKeepsTheLock) {
  ASSERT_TRUE(SND_startfrontend());
  // The lock function is noted during the front end's run and compared after the reload and the
  // match start. A start that installed another one would give a different pointer.
  const SndLockFunction lock = SND_lockfunction();
  SND_stopfrontend();
  reloadSoundLibrary();
  ASSERT_TRUE(SND_startgame());
  EXPECT_EQ(SND_lockfunction(), lock);
  SND_stopgame();
}

// The library's heap and the store's blocks come from the pool of the start
// that made them: 15 for the front end, 14 for the match.
TEST_F(SoundSetup, TheHeapAndTheStoreAllocateInThePoolOfEachStart) {
  for (const bool match : {false, true}) {
    const uint32_t pool = match ? MEMCAT_AUDIO : MEMCAT_FRONTEND_AUDIO;
    ASSERT_EQ(pool, match ? 14u : 15u);
    ASSERT_TRUE(match ? SND_startgame() : SND_startfrontend());
    ASSERT_NE(snd.heapBlock, nullptr);
    // The low six bits of a block's flags hold its category, which is compared with the pool of
    // the start being tested.
    EXPECT_EQ(MEM_flags(snd.heapBlock) & 0x3F, pool) << "the sound heap";
    EXPECT_EQ(snd.heapSize, 0x5F000u);
    const ToviAllocator* allocator = nullptr;
    ASSERT_EQ(Tovi::GetAllocator(&allocator), 0);
    // The block is requested through the store's own allocator table, since the test is about
    // which pool that table draws from after each start. It is given back through the same table
    // before the library stops.
    void* block = allocator->allocate(64, 4, -1);
    ASSERT_NE(block, nullptr);
    EXPECT_EQ(MEM_flags(block) & 0x3F, pool) << "a store block";
    allocator->free(block);
    match ? SND_stopgame() : SND_stopfrontend();
    reloadSoundLibrary();
  }
}

// The periodic service is registered once per process: after a second
// start, one run of the periodic tasks runs the library's service hooks once.
TEST_F(SoundSetup, ASecondStartRegistersNoSecondPeriodicTask) {
  ASSERT_TRUE(SND_startfrontend());
  SND_stopfrontend();
  reloadSoundLibrary();
  ASSERT_TRUE(SND_startgame());
  // The counter is static so that the lambda can reach it without a capture, as a plain function
  // pointer needs.
  static int runs;
  const SndServiceHook count = [] { ++runs; };
  ASSERT_EQ(SND_addservicehook(count), 0);
  ASSERT_GT(TIMER_init(120), 0);
  // Waits for three timer ticks so that the periodic service is due when the tasks are run by
  // hand.
  const uint32_t start = TIMER_getticks();
  while (TIMER_getticks() - start < 3) std::this_thread::sleep_for(std::chrono::milliseconds(2));
  // Reset just before the run to drop anything counted while waiting. A service registered twice
  // would then give 2.
  runs = 0;
  SYNCTASK_run(0);
  EXPECT_EQ(runs, 1);
  // The timer and the hook are taken down before the library stops, so neither carries over into a
  // later test.
  TIMER_stop();
  SND_removeservicehook(count);
  SND_stopgame();
}

// The audio layer's own stream channels: four open channels with the settings' volumes.
TEST_F(SoundSetup, TheMatchOpensTheFourStreamChannelsAtTheSettingsVolumes) {
  // A null table makes the set-up use the audio layer's own operations. It has to be set before
  // the start, which is when the channels are opened.
  SND_setgameaudio(nullptr);
  ASSERT_TRUE(SND_startgame());
  for (int channel = 0; channel < AUDIO_CHANNELS; ++channel) {
    SndStreamStatus status;
    EXPECT_EQ(SND_streamstatus(AUDIO_StreamChannelHandle(channel), &status), 0) << channel;
  }
  EXPECT_EQ(AUDIO_StreamChannelVolume(0), 80);
  EXPECT_EQ(AUDIO_StreamChannelVolume(1), 60);
  EXPECT_EQ(AUDIO_StreamChannelVolume(2), 40);
  // The three volume settings go to channels 0 to 2, and the fourth channel is opened silent.
  EXPECT_EQ(AUDIO_StreamChannelVolume(3), 0);
  EXPECT_EQ(AUDIO_FadeStreamVolume(2, 150), 0);
  EXPECT_EQ(AUDIO_StreamChannelVolume(2), 100) << "clamped to 0..100";
  SND_stopgame();
  // Stopping closes the channels: the handle reads -1 and a fade is refused, where the same kind
  // of call returned 0 while running.
  EXPECT_EQ(AUDIO_StreamChannelHandle(0), -1);
  EXPECT_EQ(AUDIO_FadeStreamVolume(0, 50), -1) << "not ready";
}

}  // namespace
