/*
 * Checks a music import that turns WAV and MP3 files in a folder into ASF streams by way of
 * ffmpeg, and deletes a source once its stream exists. The fixture gives the tests a folder under
 * a temporary home; they fill it with generated tones, run the import, then decode the result and
 * compare it with the samples they kept. Other tests skip the folder and look at the converter's
 * argument list or feed raw PCM to the encoder. The last one starts the import through the audio
 * object and waits for it to finish.
 */
#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "automation/music_import.h"
#include "automation/zyv_audio.h"
#include "frontend_recorder.h"
#include "fuzz_seed.h"
#include "host/com/dispatch.h"
#include "host/system/process.h"
#include "pcm_fixture.h"
#include "platform/runtime/synctask.h"
#include "temp_home.h"

namespace {

namespace fs = std::filesystem;
using namespace automation_test;

class MusicImport : public ::testing::Test {
 protected:
  // A failed assertion here keeps the test body from running, so a machine without ffmpeg reports
  // the missing dependency instead of a string of conversion failures.
  void SetUp() override {
    ASSERT_TRUE(host::programOnPath("ffmpeg")) << "ffmpeg is a dependency (tools/install-deps)";
    folder = home.root / "tunes";
    fs::create_directories(folder);
  }
  // A WAV of two tones at the import's own rate, so the stream can be compared sample by sample.
  std::vector<int16_t> wav(const std::string& name, double seconds = 0.5) {
    const std::vector<int16_t> tones = twoTones(MUSIC_RATE, seconds);
    writeBytes(folder / name, wavBytes(tones, 2, MUSIC_RATE));
    return tones;
  }
  // The asserts return from this helper only, so the calling test carries on after a stream that
  // does not decode. The length must match exactly, while the samples may differ because the
  // encoding is lossy: 25 dB allows an error of about 1/316 of the signal's power.
  void expectStreamOf(const std::string& name, const std::vector<int16_t>& source) {
    const DecodedStream stream = decodeStream(readBytes(folder / name));
    ASSERT_TRUE(stream.good) << name;
    EXPECT_EQ(stream.format.rate, MUSIC_RATE) << name;
    EXPECT_EQ(stream.format.channels, 2) << name;
    EXPECT_EQ(stream.frames.size(), source.size()) << name;
    EXPECT_GT(snrDb(source, stream.frames), 25.0) << name;
  }

  TempHome home;
  fs::path folder;
};

TEST_F(MusicImport, EachSourceBecomesAStreamOfTheSameNameAndTheOriginalGoes) {
  // Names a shell or the converter could take for something else.
  const std::vector<std::string> names = {"tune one.wav", "-ar 8000.wav", "http:host.wav", "concat:a|b.wav",
                                          "LOUD.WAV"};
  std::vector<std::vector<int16_t>> sources;
  for (const std::string& name : names) sources.push_back(wav(name));
  const MusicImportReport report = MUSIC_importfolder(folder.string());
  EXPECT_TRUE(report.converterFound);
  EXPECT_EQ(report.converted, 5);
  EXPECT_EQ(report.failed, 0);
  EXPECT_EQ(report.deleted, 5);
  // The sources were kept in the order of the names, so index n pairs each tone with its stream;
  // "LOUD.WAV" is looked for as "LOUD.asf".
  for (size_t n = 0; n < names.size(); ++n) {
    EXPECT_FALSE(fs::exists(folder / names[n])) << names[n];
    expectStreamOf(fs::path(names[n]).replace_extension(".asf").string(), sources[n]);
  }
}

TEST_F(MusicImport, AnMp3BecomesAStreamOfItsLength) {
  wav("source.wav", 2.0);
  const host::ProgramRun made = host::runProgram(
      {"ffmpeg", "-nostdin", "-loglevel", "error", "-i", "file:" + (folder / "source.wav").string(), "-codec:a",
       "libmp3lame", "-b:a", "128k", "file:" + (folder / "made.mp3").string()},
      "", 1 << 20);
  ASSERT_TRUE(made.started);
  ASSERT_EQ(made.exitStatus, 0);
  // With the WAV gone the MP3 is the only source left, which is what makes the expected count 1.
  fs::remove(folder / "source.wav");
  const MusicImportReport report = MUSIC_importfolder(folder.string());
  EXPECT_EQ(report.converted, 1);
  EXPECT_FALSE(fs::exists(folder / "made.mp3"));
  const DecodedStream stream = decodeStream(readBytes(folder / "made.asf"));
  ASSERT_TRUE(stream.good);
  // The encoder's delay and padding: within a tenth of a second of two seconds.
  const double seconds = static_cast<double>(stream.frames.size() / 2) / MUSIC_RATE;
  EXPECT_NEAR(seconds, 2.0, 0.1);
  // A silent stream of the right length would pass the check above, so the peak must also reach
  // about a quarter of the 16-bit range.
  double peak = 0;
  for (int16_t sample : stream.frames) peak = std::max(peak, std::fabs(double(sample)));
  EXPECT_GT(peak, 8000.0);
}

TEST_F(MusicImport, ASourceTheConverterCannotReadKeepsItsOriginalAndLeavesNoStream) {
  const std::vector<int16_t> good = wav("good.wav");
  std::vector<uint8_t> cut = wavBytes(twoTones(MUSIC_RATE, 0.1), 2, MUSIC_RATE);
  // Thirty bytes are fewer than the 44 of a plain PCM WAV header, so no samples remain to convert.
  cut.resize(30);
  writeBytes(folder / "cut.wav", cut);
  writeBytes(folder / "noise.mp3", {0x12, 0x34, 0x56});
  // A stream left from an earlier import does not make a failed source go.
  writeBytes(folder / "noise.asf", {1, 2, 3, 4});
  const MusicImportReport report = MUSIC_importfolder(folder.string());
  EXPECT_EQ(report.converted, 1);
  EXPECT_EQ(report.failed, 2);
  EXPECT_EQ(report.deleted, 1);
  EXPECT_TRUE(fs::exists(folder / "cut.wav"));
  EXPECT_FALSE(fs::exists(folder / "cut.asf"));
  EXPECT_TRUE(fs::exists(folder / "noise.mp3"));
  EXPECT_EQ(readBytes(folder / "noise.asf"), (std::vector<uint8_t>{1, 2, 3, 4}));
  expectStreamOf("good.asf", good);
  for (const auto& entry : fs::directory_iterator(folder))
    EXPECT_NE(entry.path().extension(), ".part") << entry.path();
}

TEST_F(MusicImport, WithoutTheConverterNothingIsConvertedOrDeleted) {
  wav("kept.wav");
  const char* path = std::getenv("PATH");
  // Copied before the change, because setenv may invalidate the pointer getenv returned.
  const std::string saved = path ? path : "";
  fs::create_directories(home.root / "empty");
  setenv("PATH", (home.root / "empty").c_str(), 1);
  const MusicImportReport report = MUSIC_importfolder(folder.string());
  setenv("PATH", saved.c_str(), 1);
  EXPECT_FALSE(report.converterFound);
  EXPECT_EQ(report.converted, 0);
  EXPECT_TRUE(fs::exists(folder / "kept.wav"));
  EXPECT_FALSE(fs::exists(folder / "kept.asf"));
}

TEST_F(MusicImport, TheConverterReadsEachSourceAsAFileOfItsOwnKind) {
  struct Row {
    const char* path;
    const char* container;
  };
  for (const Row& row : {Row{"/m/-i x.mp3", "mp3"}, Row{"/m/http:y.WAV", "wav"}, Row{"/m/concat:z.Mp3", "mp3"}}) {
    const std::vector<std::string> arguments = MUSIC_decoderarguments(row.path);
    ASSERT_EQ(arguments.front(), "ffmpeg");
    size_t input = 0;
    // Whole arguments are compared, so the "-i" inside the first path does not match. Zero is left
    // when no input option is found, and the assertion above 2 also keeps the two subtractions
    // below from wrapping.
    for (size_t n = 0; n + 1 < arguments.size(); ++n)
      if (arguments[n] == "-i") input = n + 1;
    ASSERT_GT(input, 2u) << row.path;
    EXPECT_EQ(arguments[input], std::string("file:") + row.path);
    EXPECT_EQ(arguments[input - 2], row.container) << row.path;
    EXPECT_EQ(arguments[input - 3], "-f");
    // The source's name appears nowhere else.
    for (size_t n = 0; n < arguments.size(); ++n) {
      if (n == input) continue;
      EXPECT_EQ(arguments[n].find(row.path), std::string::npos) << arguments[n];
    }
  }
}

TEST_F(MusicImport, PcmOfAnyLengthEncodesItsWholeFramesOnly) {
  const std::vector<int16_t> tones = twoTones(MUSIC_RATE, 0.2);
  std::vector<uint8_t> bytes = pcmBytes(tones);
  // A stereo 16-bit frame takes 4 bytes, so one to three extra bytes never complete another and
  // the sample count must stay the same.
  for (size_t extra : {0u, 1u, 2u, 3u}) {
    std::vector<uint8_t> odd = bytes;
    odd.resize(bytes.size() + extra, 0x55);
    const DecodedStream stream = decodeStream(MUSIC_encodepcm(odd.data(), odd.size()));
    ASSERT_TRUE(stream.good) << extra;
    EXPECT_EQ(stream.frames.size(), tones.size()) << extra;
    EXPECT_GT(snrDb(tones, stream.frames), 25.0);
  }
  for (size_t tiny : {0u, 1u, 3u}) EXPECT_TRUE(MUSIC_encodepcm(bytes.data(), tiny).empty()) << tiny;
  EXPECT_TRUE(MUSIC_encodepcm(nullptr, 64).empty());
  // Four bytes are the smallest input that gives a stream: one frame, which is two samples.
  const DecodedStream one = decodeStream(MUSIC_encodepcm(bytes.data(), 4));
  ASSERT_TRUE(one.good);
  EXPECT_EQ(one.frames.size(), 2u);
  // The fuzz target's seeds: decoded output as the converter hands it over, whole and cut short.
  ExpectFuzzSeed("import_pcm", "tones.bin", std::vector<uint8_t>(bytes.begin(), bytes.begin() + 4000));
  // 1023 bytes are 255 whole frames and 3 bytes of another, so this seed ends inside a frame.
  ExpectFuzzSeed("import_pcm", "tones-cut.bin", std::vector<uint8_t>(bytes.begin(), bytes.begin() + 1023));
}

TEST_F(MusicImport, TheAudioObjectImportsTheUserFolderOnItsThread) {
  RecordingServices services;
  // Pointing the fixture's folder at the import path lets the same helpers write the source and
  // check the stream there.
  folder = MUSIC_importpath();
  fs::create_directories(folder);
  const std::vector<int16_t> source = wav("menu.wav");
  CZYVAudio* audio = CZYVAudio::Create();
  ASSERT_NE(audio, nullptr);
  ASSERT_EQ(host::com::callMethod(audio, "MusicImport", {}), host::com::S_OK);
  // The call returns while the import may still be running; the limit turns a stuck import into a
  // failure instead of a hang.
  const auto limit = std::chrono::steady_clock::now() + std::chrono::seconds(60);
  while (CZYVAudio::ImportBusy() && std::chrono::steady_clock::now() < limit)
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  ASSERT_FALSE(CZYVAudio::ImportBusy());
  // Run by hand once the import is no longer busy; after this call the task must not be registered
  // any more.
  CZYVAudio::ImportProgressTask(0, 0);
  EXPECT_FALSE(SYNCTASK_has(CZYVAudio::ImportProgressTask));
  EXPECT_FALSE(fs::exists(folder / "menu.wav"));
  expectStreamOf("menu.asf", source);
  audio->Release();
}

}  // namespace
