// The game audio's life on the fake output device: the match's sound start
// loads the module, its descriptor and the banks written as the data tools
// write them into a scratch game folder.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "audio/audio_event.h"
#include "audio/audio_params.h"
#include "audio/audio_ticks.h"
#include "audio/game_audio.h"
#include "audio/sound_objects.h"
#include "audio/stream_channels.h"
#include "audio_module.h"
#include "fake_audio.h"
#include "file_fixture.h"
#include "platform/files/fileloc.h"
#include "platform/memory/heap.h"
#include "platform/memory/memory.h"
#include "platform/settings/settings.h"
#include "sndgen/bank_text.h"
#include "sndgen/descriptor_writer.h"
#include "sndgen/tvi_writer.h"
#include "sound/core/sound.h"
#include "sound/encoders/asf_writer.h"
#include "sound/tovi/tovi.h"
#include "sound_game_folder.h"

namespace lifecycle_test {

// Builds the module from the game's own descriptor table, functions first and then variables, so
// that names and keys agree with what the game asks for. A failed compile is reported but an image
// is still returned.
std::vector<uint8_t> moduleImage() {
  std::string text = "module 9757\n";
  for (int i = 0; i < AUDIO_PARAMETER_COUNT; ++i) {
    const AudioDescriptor& d = AUDIO_Descriptor(i);
    text += std::string(i < AUDIO_FUNCTION_COUNT ? "function " : "variable ") + d.name + " key " +
            std::to_string(d.key) + "\n";
  }
  // The crowd record in the descriptor file refers to these three events by name, so the spelling
  // must match there.
  text += "event CrowdBegin\nevent CrowdLevel\nevent CrowdEnd\n";
  std::vector<uint8_t> image;
  std::string error;
  EXPECT_TRUE(sndgen::CompileTvi(text, &image, &error)) << error;
  return image;
}

// Runs one of the text compilers that share this signature and reports its error text when it
// fails.
std::vector<uint8_t> compiled(bool (*compile)(const std::string&, std::vector<uint8_t>*, std::string*),
                              const std::string& text) {
  std::vector<uint8_t> image;
  std::string error;
  EXPECT_TRUE(compile(text, &image, &error)) << error;
  return image;
}

// Gives each test a scratch game folder with the module, its descriptor and four banks, known
// volumes and a clock at 1000. Nothing is started here: tests call AUDIO_InitGameAudio themselves,
// so they can also check the answers given before the start.
class AudioLifecycle : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(NSMEM_ensureinit());
    ASSERT_TRUE(CNSMem::Init());
    // Saved before anything below changes the settings, so TearDown can put the whole record back.
    savedSettings = g_Settings;
    prepareSoundGameFolder(home.root / "game");
    g_Settings.sound.pbpVolume = 60;
    g_Settings.sound.rinkSpeechVolume = 70;
    g_Settings.sound.musicVolume = 80;
    g_Settings.sound.crowdVolume = 50;
    g_Settings.sound.soundVolume = 50;
    audioTestTicks() = 1000;
    AUDIO_SetTickSource(audioTestClock);
    AUDIO_ResetEventState();
    write("TOLVGAME.TVI", moduleImage());
    write("TOLVGAME.A1C",
          compiled(sndgen::CompileDescriptor,
                   "module 9757\nrecord C_CrowdsEvents begin CrowdBegin update CrowdLevel end CrowdEnd\n"));
    // A tenth of a second of tone (2205 frames at 22050 per second) in a single patch; all four
    // banks get the same content.
    const std::string bank = "bank\nsample s tone 440 frames 2205 rate 22050\npatch\nregion s\n";
    for (const char* name : {"CROWDS.ABK", "CORESFX.ABK", "SHARED.ABK", "FEBANK_P.ABK"})
      write(name, compiled(sndgen::CompileBank, bank));
    FILELOC_start();
  }
  void TearDown() override {
    // The audio is shut down first, while its clock, memory and files are still there; only then
    // are the two audio memory categories freed and the file layer closed.
    AUDIO_ShutdownGameAudio();
    AUDIO_SetTickSource(nullptr);
    g_Settings = savedSettings;
    CNSMem::FreeCategory(MEMCAT_AUDIO);
    CNSMem::FreeCategory(MEMCAT_FRONTEND_AUDIO);
    FILELOC_purgepreload();
    FILE_shutdown();
  }
  void write(const char* name, const std::vector<uint8_t>& bytes) {
    writeFile(home.root / "game" / "REQUIRED" / "AUDMISC" / name, bytes);
  }
  // Free space in the audio category. Tests compare it before and after a step to see whether
  // anything was loaded or kept.
  static int32_t freeBytes() { return MEM_totalfree(MEMCAT_AUDIO); }
  // Runs the audio task with the clock at tick.
  static void taskAt(uint32_t tick) {
    // The clock is set before the task runs, because the task works out fades and crowd steps from
    // the current tick.
    audioTestTicks() = tick;
    AUDIO_Task(0, 0);
  }

  // Members are destroyed in reverse order, so the scratch folder outlives the fake output device.
  TempHome home;
  FakeAudioSystem audio;
  SettingsRecord savedSettings{};
};

// Files are addressed by row number, so an inserted or moved row would make a number name another
// file. This pins the rows of the module, the banks and the AST files.
TEST_F(AudioLifecycle, FileRowsAreTheModuleAndBanks) {
  const std::pair<int, const char*> rows[] = {{282, "TOLVGAME.TVI"}, {283, "TOLVGAME.A1C"}, {277, "CROWDS.ABK"},
                                              {276, "CORESFX.ABK"},  {278, "SHARED.ABK"},   {273, "FEBANK_P.ABK"},
                                              {269, "CROWDS.AST"},   {270, "CORESFX.AST"},  {271, "SHARED.AST"}};
  for (const auto& [row, name] : rows) {
    ASSERT_NE(FILELOC_row(row), nullptr) << row;
    EXPECT_STREQ(FILELOC_row(row)->name, name) << row;
  }
}

// A start leaves the module ready in mode 0 with a call held in the menu loop slot. Calling
// AUDIO_InitStreams again succeeds without using memory, and the record count of 1 after one event
// shows that events are accepted.
TEST_F(AudioLifecycle, MatchStartLoadsOnceAndHoldsTheMenuLoop) {
  AUDIO_InitGameAudio();
  ASSERT_TRUE(AUDIO_IsModuleReady());
  EXPECT_EQ(AUDIO_GetAudioMode(), 0);
  EXPECT_NE(*AUDIO_MenuLoopSlot(), nullptr);
  EXPECT_TRUE(AUDIO_SetOption(18, 1));
  const int32_t before = freeBytes();
  EXPECT_TRUE(AUDIO_InitStreams(0));
  EXPECT_EQ(freeBytes(), before) << "a second start loads nothing";
  AUDIO_Event(74, 3, 1, 2, 3);
  EXPECT_EQ(AUDIO_EventRecordCount(), 1);
}

// Loads, starts crowd, events, grunts and sound objects, then releases them and expects the free
// space to return to exactly the same number.
TEST_F(AudioLifecycle, ReleaseGivesTheGameHeapBack) {
  AUDIO_InitGameAudio();
  ASSERT_TRUE(AUDIO_IsModuleReady());
  AUDIO_ReleaseSoundObjects();
  EXPECT_FALSE(AUDIO_IsModuleReady());
  // An ASSERT inside the lambda leaves only the lambda, not the whole test.
  const auto takeSoundObjects = [] {
    ASSERT_TRUE(AUDIO_InitStreams(0));
    TOLV_CrowdInit();
    AUDIO_Event(33, 0);
    AUDIO_Event(165, 0);
    AUDIO_Event(1115, 0);
    AUDIO_StartGrunts();
    AUDIO_PostCrowdMessage(4);
    AUDIO_ManageSoundObject(0, 100, 0);
  };
  // A first round makes what the process keeps once made (the sound
  // library's own state); every later round gives back all it took.
  takeSoundObjects();
  AUDIO_ReleaseSoundObjects();
  const int32_t before = freeBytes();
  takeSoundObjects();
  // Proves that the round really took memory; without it the equality at the end could hold for a
  // round that did nothing.
  EXPECT_LT(freeBytes(), before);
  AUDIO_ReleaseSoundObjects();
  EXPECT_FALSE(AUDIO_IsCrowdRunning());
  EXPECT_EQ(freeBytes(), before);
}

// The file to take away before the start.
struct MissingCase {
  const char* file;
};

class AudioLifecycleMissing : public AudioLifecycle, public ::testing::WithParamInterface<MissingCase> {};

// SetUp has written every file, so removing one leaves the rest intact and the failed start can
// only come from that file. The event sent afterwards is not recorded, as the module never became
// ready.
TEST_P(AudioLifecycleMissing, AMissingFileFailsTheStartAndEventsAreDropped) {
  ASSERT_TRUE(std::filesystem::remove(home.root / "game" / "REQUIRED" / "AUDMISC" / GetParam().file));
  AUDIO_InitGameAudio();
  EXPECT_FALSE(AUDIO_IsModuleReady());
  AUDIO_Event(74, 3, 1, 2, 3);
  EXPECT_EQ(AUDIO_EventRecordCount(), 0);
}

INSTANTIATE_TEST_SUITE_P(Files, AudioLifecycleMissing,
                         ::testing::Values(MissingCase{"TOLVGAME.TVI"}, MissingCase{"TOLVGAME.A1C"},
                                           MissingCase{"CROWDS.ABK"}, MissingCase{"SHARED.ABK"}));

// Level 50 becomes the target 50 x 127 / 100 = 63, truncated. The fade starts at 0 even though the
// volume was up before, and grows with the ticks: after 10 it is 63 x 10 / 100 = 6, after 50 it is
// 31, after 99 it is 62, and from 100 on it stays at 63. A level of 150 is treated as 100, giving
// 127.
TEST_F(AudioLifecycle, MasterLevelFadesInFromZeroOver100Ticks) {
  EXPECT_FALSE(AUDIO_SetMasterLevel(50)) << "not started";
  AUDIO_InitGameAudio();
  taskAt(1200);  // the start's own fade to 127 ends
  audioTestTicks() = 2000;
  ASSERT_TRUE(AUDIO_SetMasterLevel(50));
  EXPECT_EQ(AUDIO_MasterTarget(), 63);
  taskAt(2000);
  EXPECT_EQ(AUDIO_MasterVolume(), 0);
  taskAt(2010);
  EXPECT_EQ(AUDIO_MasterVolume(), 6);
  taskAt(2050);
  EXPECT_EQ(AUDIO_MasterVolume(), 31);
  taskAt(2099);
  EXPECT_EQ(AUDIO_MasterVolume(), 62);
  taskAt(2100);
  EXPECT_EQ(AUDIO_MasterVolume(), 63);
  taskAt(2110);
  EXPECT_EQ(AUDIO_MasterVolume(), 63);
  EXPECT_TRUE(AUDIO_SetMasterLevel(150));
  EXPECT_EQ(AUDIO_MasterTarget(), 127);
}

// Volumes outside 0 to 100 are clamped and accepted, but a negative ramp is refused with -5 and
// leaves the old volume. Channel 1 reads 0 right after a call with a ramp of 10, so the getter
// does not wait for the ramp. Unopened channels and channel 4 both answer -1.
TEST_F(AudioLifecycle, StreamVolumesAreClampedAndRampsChecked) {
  EXPECT_EQ(AUDIO_SetStreamVolume(2, 50, 0), -1) << "channels not open";
  AUDIO_InitGameAudio();
  EXPECT_EQ(AUDIO_SetStreamVolume(2, 150, 0), 0);
  EXPECT_EQ(AUDIO_GetStreamVolume(2), 100);
  EXPECT_EQ(AUDIO_SetStreamVolume(2, 50, -1), -5);
  EXPECT_EQ(AUDIO_GetStreamVolume(2), 100);
  EXPECT_EQ(AUDIO_SetStreamVolume(1, -5, 10), 0);
  EXPECT_EQ(AUDIO_GetStreamVolume(1), 0);
  EXPECT_EQ(AUDIO_SetStreamVolume(4, 5, 10), -1);
}

// Each channel has its own share while ducked: 75 percent for channel 0 (80 to 60), 60 for channel
// 2 (80 to 48) and 55 for channels 1 and 3 (80 to 44). Before ducking AUDIO_DuckVolume returns its
// input, and a second duck must not scale the volumes again.
TEST_F(AudioLifecycle, DuckingFollowsTheTable) {
  AUDIO_InitGameAudio();
  AUDIO_DuckingOn();
  AUDIO_SetStreamVolume(2, 80, 0);
  AUDIO_SetStreamVolume(1, 100, 0);
  EXPECT_EQ(AUDIO_DuckVolume(80, 2, 0), 80);
  AUDIO_DuckStreams();
  EXPECT_TRUE(AUDIO_IsDucked());
  EXPECT_EQ(AUDIO_GetStreamVolume(2), 48);
  EXPECT_EQ(AUDIO_GetStreamVolume(1), 55);
  EXPECT_EQ(AUDIO_DuckVolume(80, 0, 0), 60);
  EXPECT_EQ(AUDIO_DuckVolume(80, 1, 1), 44);
  EXPECT_EQ(AUDIO_DuckVolume(80, 2, 0), 48);
  EXPECT_EQ(AUDIO_DuckVolume(80, 3, 0), 44);
  AUDIO_DuckStreams();
  EXPECT_EQ(AUDIO_GetStreamVolume(2), 48) << "already ducked";
  AUDIO_UnduckStreams();
  EXPECT_EQ(AUDIO_GetStreamVolume(2), 80);
  EXPECT_EQ(AUDIO_GetStreamVolume(1), 100);
  AUDIO_DuckStreams();
  // A volume set while ducked counts as the ducked level, so unducking divides it by the share: 47
  // / 0.6 = 78, truncated.
  AUDIO_SetStreamVolume(2, 47, 0);
  AUDIO_UnduckStreams();
  EXPECT_EQ(AUDIO_GetStreamVolume(2), 78);
  AUDIO_DuckingOff();
  AUDIO_DuckStreams();
  EXPECT_FALSE(AUDIO_IsDucked()) << "ducking is off";
}

// A duck requested during a pause is ignored even with ducking on, so the ducked state stays off.
TEST_F(AudioLifecycle, NoDuckingWhilePaused) {
  AUDIO_InitGameAudio();
  AUDIO_DuckingOn();
  AUDIO_SetStreamVolume(2, 80, 0);
  AUDIO_SaveAndMuteStreams();
  AUDIO_DuckStreams();
  EXPECT_FALSE(AUDIO_IsDucked());
  // Ends the pause this test began.
  AUDIO_ApplyStreamVolumes();
}

// Three different volumes show that each channel gets its own value back rather than a common one.
TEST_F(AudioLifecycle, PauseMutesAndResumeRestores) {
  AUDIO_InitGameAudio();
  AUDIO_SetStreamVolume(0, 60, 0);
  AUDIO_SetStreamVolume(1, 70, 0);
  AUDIO_SetStreamVolume(2, 80, 0);
  EXPECT_TRUE(AUDIO_SaveAndMuteStreams());
  EXPECT_TRUE(AUDIO_IsPaused());
  for (int channel = 0; channel < 3; ++channel) EXPECT_EQ(AUDIO_GetStreamVolume(channel), 0) << channel;
  // The clock jumps far ahead, yet the task has nothing to do and returns 0 until the pause ends.
  taskAt(5000);
  EXPECT_EQ(AUDIO_Task(0, 0), 0) << "the task rests while paused";
  EXPECT_TRUE(AUDIO_ApplyStreamVolumes());
  EXPECT_FALSE(AUDIO_IsPaused());
  EXPECT_EQ(AUDIO_GetStreamVolume(0), 60);
  EXPECT_EQ(AUDIO_GetStreamVolume(1), 70);
  EXPECT_EQ(AUDIO_GetStreamVolume(2), 80);
}

// The same calls answer differently by state: -1 before the channels are open, -4 for a null name
// or an unknown row, and 0 once they work.
TEST_F(AudioLifecycle, StreamCallsAnswerByState) {
  EXPECT_EQ(AUDIO_PlayStreamFile(0, "x.asf", 0), -1) << "channels not open";
  EXPECT_EQ(AUDIO_StopAllStreams(), -1);
  EXPECT_EQ(AUDIO_GetStreamStatus(1), -1);
  AUDIO_InitGameAudio();
  EXPECT_EQ(AUDIO_PlayStreamFile(0, nullptr, 0), -4);
  EXPECT_EQ(AUDIO_PlayStreamById(1, 100000, 0), -4) << "no such file row";
  // A row of a file in a folder (the front end's menu song) plays.
  sndgen::StreamSource song;
  // Two channels of 4410 samples at a constant value, enough for the stream to have something
  // queued.
  song.channels.assign(2, std::vector<int16_t>(4410, 1000));
  std::filesystem::create_directories(home.root / "game" / "FEAUDIO");
  const std::vector<uint8_t> image = sndgen::WriteAsf({song});
  {
    // The inner block closes the stream, so the whole file is on disk before it is played.
    std::ofstream out(home.root / "game" / "FEAUDIO" / "MENU01.ASF", std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(image.data()), static_cast<std::streamsize>(image.size()));
  }
  EXPECT_EQ(AUDIO_PlayStreamById(1, 254, 0), 0) << "the menu song's row";
  SndStreamStatus status{};
  EXPECT_EQ(AUDIO_GetStreamInfo(1, &status), 0);
  // Checked before the stop, so that the empty queue seen afterwards is the result of
  // AUDIO_StopStream.
  EXPECT_GT(status.activeRequests, 0);
  AUDIO_StopStream(1);
  EXPECT_EQ(AUDIO_GetStreamStatus(1), 0);
  EXPECT_TRUE(AUDIO_IsStreamStopped(1)) << "nothing queued";
  EXPECT_FALSE(AUDIO_IsStreamPlaying(1));
  EXPECT_EQ(AUDIO_StopAllStreams(), 0);
}

// Crowd updates are measured from the last step, not from each task call: with the start at 1000,
// the task at 1040 does nothing and the one at 1050 steps. The next step is due at 1100, so 1090
// is too early although the cue has already changed.
TEST_F(AudioLifecycle, TheTaskUpdatesTheCrowdEvery50Ticks) {
  AUDIO_InitGameAudio();
  TOLV_CrowdInit();
  AUDIO_GetCuePlayer()->SelectCue(31);
  taskAt(1040);
  EXPECT_EQ(AUDIO_GetCrowdLevelA(), 0) << "within 50 ticks of the start";
  taskAt(1050);
  EXPECT_EQ(AUDIO_GetCrowdLevelA(), 1000);
  AUDIO_GetCuePlayer()->SelectCue(8);
  taskAt(1090);
  EXPECT_EQ(AUDIO_GetCrowdLevelA(), 1000) << "within 50 ticks of the last step";
  taskAt(1100);
  EXPECT_EQ(AUDIO_GetCrowdLevelA(), 930);
  // At 1150 another 50 ticks have passed, so only the zero master level can explain the unchanged
  // value.
  AUDIO_SetMasterLevel(0);
  taskAt(1150);
  EXPECT_EQ(AUDIO_GetCrowdLevelA(), 930) << "no updates at master level 0";
}

}  // namespace lifecycle_test
