// sndgen's WAV samples: the reader against files written here, hostile files,
// and a bank text whose sample comes from a WAV file.
#include "sndgen/wav_reader.h"

#include <gtest/gtest.h>

#include <cstring>
#include <map>
#include <string>
#include <vector>

#include "sndgen/bank_text.h"
#include "sound/banks/regions.h"

namespace {

// Writes WAV files byte by byte, little-endian, and gives them to ReadWav, so the reader is tested
// against a layout built here. put16 and put32 feed chunk, and write nests the chunks into a RIFF
// file from the settings in a Wav, including deliberately broken ones. The accepted files are
// compared sample by sample, the refused ones by their error. The last tests carry a WAV sample
// through a bank text into a sample block and check which names the folder reader accepts.
void put16(std::vector<uint8_t>& out, uint32_t value) {
  out.push_back(static_cast<uint8_t>(value));
  out.push_back(static_cast<uint8_t>(value >> 8));
}
void put32(std::vector<uint8_t>& out, uint32_t value) {
  put16(out, value & 0xFFFF);
  put16(out, value >> 16);
}
// The size field leaves out the pad byte: a body of 3 bytes is recorded as 3 but takes 12 bytes of
// the file with its 8-byte head.
void chunk(std::vector<uint8_t>& out, const char* id, const std::vector<uint8_t>& body) {
  out.insert(out.end(), id, id + 4);
  put32(out, static_cast<uint32_t>(body.size()));
  out.insert(out.end(), body.begin(), body.end());
  if (body.size() % 2) out.push_back(0);
}

// The tests fill this by position, so the order of the fields must not change without changing
// every initialiser list.
struct Wav {
  uint16_t tag = 1;
  uint16_t channels = 1;
  uint32_t rate = 22050;
  uint16_t bits = 16;
  // Added to the correct block align, so a value other than 0 yields a file whose header
  // contradicts itself.
  int blockAlignChange = 0;
  bool extensible = false;
  bool dataFirst = false;
  std::vector<uint8_t> data;
};

std::vector<uint8_t> write(const Wav& wav) {
  std::vector<uint8_t> format;
  put16(format, wav.extensible ? 0xFFFE : wav.tag);
  put16(format, wav.channels);
  put32(format, wav.rate);
  put32(format, wav.rate * wav.channels * wav.bits / 8);
  put16(format, static_cast<uint16_t>(wav.channels * wav.bits / 8 + wav.blockAlignChange));
  put16(format, wav.bits);
  if (wav.extensible) {
    // The extension's 22 bytes are the valid bits (2), the channel mask (4), the real format tag
    // (2) and 14 bytes of filler. The outer tag is 0xFFFE, so the reader has to look in here to
    // tell PCM from floating point.
    put16(format, 22);
    put16(format, wav.bits);
    put32(format, 0);
    put16(format, wav.tag);
    format.resize(format.size() + 14, 0x11);
  }
  std::vector<uint8_t> body{'W', 'A', 'V', 'E'};
  chunk(body, "LIST", {'x', 'y', 'z'});  // passed over, odd size padded
  if (wav.dataFirst) chunk(body, "data", wav.data);
  chunk(body, "fmt ", format);
  if (!wav.dataFirst) chunk(body, "data", wav.data);
  std::vector<uint8_t> file;
  // The outer RIFF chunk's size covers "WAVE" and all the chunks inside it.
  chunk(file, "RIFF", body);
  return file;
}

std::vector<uint8_t> samples16(std::initializer_list<int16_t> values) {
  std::vector<uint8_t> out;
  for (const int16_t v : values) put16(out, static_cast<uint16_t>(v));
  return out;
}

TEST(SndgenWav, ReadsPcmFiles) {
  struct Case {
    const char* what;
    Wav wav;
    int format;
    // Expected samples, one list per channel and in 16-bit range: an 8-bit 0 becomes (0 - 128) *
    // 256 = -32768 and 255 becomes 32512.
    std::vector<std::vector<int16_t>> channels;
  } cases[] = {
      {"16-bit mono", {1, 1, 22050, 16, 0, false, false, samples16({0, 1000, -32768, 32767})}, 8,
       {{0, 1000, -32768, 32767}}},
      {"16-bit stereo, interleaved", {1, 2, 44100, 16, 0, false, false, samples16({1, -1, 2, -2, 3, -3})}, 8,
       {{1, 2, 3}, {-1, -2, -3}}},
      {"8-bit, unsigned around 128", {1, 1, 11025, 8, 0, false, false, {128, 0, 255}}, 9, {{0, -32768, 127 * 256}}},
      {"extensible PCM", {1, 1, 8000, 16, 0, true, false, samples16({7, 8})}, 8, {{7, 8}}},
  };
  for (const Case& test : cases) {
    sndgen::SampleSource sample;
    std::string error;
    ASSERT_TRUE(sndgen::ReadWav(write(test.wav), &sample, &error)) << test.what << ": " << error;
    EXPECT_EQ(sample.format, test.format) << test.what;
    EXPECT_EQ(sample.rate, static_cast<int>(test.wav.rate)) << test.what;
    EXPECT_EQ(sample.channels, test.channels) << test.what;
    // -1 stands for a sample without a loop.
    EXPECT_EQ(sample.loopEnd, -1) << test.what;
  }
}

TEST(SndgenWav, RefusesWhatItCannotRead) {
  const std::vector<uint8_t> good = write({1, 1, 22050, 16, 0, false, false, samples16({1, 2})});
  std::vector<uint8_t> longChunk = good;
  // Offset 16 is the low size byte of the "LIST" chunk, after 8 bytes of RIFF head, 4 of "WAVE"
  // and 4 of id. It turns 3 into 255 in a file of 60 bytes.
  longChunk[16] = 0xFF;  // the first chunk's size runs past the file
  struct Case {
    const char* what;
    std::vector<uint8_t> bytes;
  } cases[] = {
      {"empty", {}},
      {"truncated header", std::vector<uint8_t>(good.begin(), good.begin() + 10)},
      {"a chunk past the end", longChunk},
      {"floating point", write({3, 1, 22050, 32, 0, false, false, samples16({1, 2})})},
      {"24-bit", write({1, 1, 22050, 24, 0, false, false, {1, 2, 3}})},
      {"extensible float", write({3, 1, 22050, 16, 0, true, false, samples16({1})})},
      {"seven channels", write({1, 7, 22050, 16, 0, false, false, samples16({1, 2, 3, 4, 5, 6, 7})})},
      {"rate 0", write({1, 1, 0, 16, 0, false, false, samples16({1})})},
      {"a block align that does not match", write({1, 1, 22050, 16, 2, false, false, samples16({1, 2})})},
      {"data before the format", write({1, 1, 22050, 16, 0, false, true, samples16({1})})},
      {"no frames", write({1, 2, 22050, 16, 0, false, false, {1, 2}})},
      {"no data chunk", std::vector<uint8_t>(good.begin(), good.end() - 12)},
  };
  for (const Case& test : cases) {
    std::vector<uint8_t> bytes = test.bytes;
    // Cutting 12 bytes removed the whole data chunk, 8 of head and 4 of samples. The RIFF size is
    // corrected to 40 so that the missing chunk is the fault found, not a wrong outer size.
    if (std::string(test.what) == "no data chunk") {
      const uint32_t size = static_cast<uint32_t>(bytes.size() - 8);
      std::memcpy(&bytes[4], &size, 4);
    }
    sndgen::SampleSource sample;
    std::string error;
    EXPECT_FALSE(sndgen::ReadWav(bytes, &sample, &error)) << test.what;
    EXPECT_NE(error.find("WAV file"), std::string::npos) << test.what;
  }
}

TEST(SndgenWav, ABankTextTakesItsSampleFromAWavFile) {
  const std::map<std::string, std::vector<uint8_t>> files = {
      {"pair.wav", write({1, 2, 32000, 16, 0, false, false, samples16({10, -10, 20, -20, 30, -30, 40, -40})})}};
  const sndgen::BankFileReader reader = [&](const std::string& name, std::vector<uint8_t>* bytes, std::string* error) {
    // The comma expression stores the message and then returns false.
    if (!files.count(name)) return *error = "missing", false;
    *bytes = files.at(name);
    return true;
  };
  sndgen::BankSource bank;
  std::string error;
  ASSERT_TRUE(sndgen::ParseBank("bank sample s wav pair.wav loop 1 2 patch region s", &bank, &error, reader)) << error;
  const std::vector<uint8_t> block = sndgen::WriteSampleBlock(bank.blocks[0]);
  // The region reader needs the offset at which patch 0 starts within the block, and the check
  // stops the test before a failed lookup is used as one.
  const int64_t start = SND_patchstart(block.data(), static_cast<uint32_t>(block.size()), 0);
  ASSERT_GT(start, 0);
  SndRegionReader regions(block.data(), static_cast<uint32_t>(block.size()), static_cast<uint32_t>(start));
  SndRegion region;
  ASSERT_TRUE(regions.Next(&region));
  EXPECT_EQ(region.channels, 2);
  EXPECT_EQ(region.format, 8);
  EXPECT_EQ(region.sampleRate, 32000);
  EXPECT_EQ(region.frames, 4);
  EXPECT_EQ(region.loopStart, 1);
  EXPECT_EQ(region.loopEnd, 2);
  for (int c = 0; c < 2; ++c) {
    int16_t frames[4];
    // Data offsets count from the start of the block, and each channel's samples lie together
    // there, no longer interleaved as in the WAV file.
    std::memcpy(frames, &block[region.dataOffsets[c]], sizeof(frames));
    for (int f = 0; f < 4; ++f) EXPECT_EQ(frames[f], (c ? -10 : 10) * (f + 1)) << c << " " << f;
  }
  EXPECT_FALSE(sndgen::ParseBank("sample s wav pair.wav", &bank, &error)) << "no reader, no file";
  EXPECT_FALSE(sndgen::ParseBank("sample s wav gone.wav", &bank, &error, reader));
  EXPECT_FALSE(sndgen::ParseBank("sample s wav pair.wav loop 2 1", &bank, &error, reader)) << "loop end before start";
}

TEST(SndgenWav, TheFolderReaderStaysBelowItsFolder) {
  // This stub succeeds for every path, so a refusal below must come from the folder reader's check
  // of the name. "a/../../x.wav" enters one folder but climbs two, ending above the root.
  auto read = [](const std::filesystem::path&, std::vector<uint8_t>* bytes, std::string*) {
    bytes->assign(1, 1);
    return true;
  };
  const sndgen::BankFileReader reader = sndgen::FolderReader("/data/sounds", read);
  std::vector<uint8_t> bytes;
  std::string error;
  for (const char* name : {"../x.wav", "/etc/passwd", "a/../../x.wav", ""})
    EXPECT_FALSE(reader(name, &bytes, &error)) << name;
  EXPECT_TRUE(reader("loops/x.wav", &bytes, &error)) << error;
}

}  // namespace
