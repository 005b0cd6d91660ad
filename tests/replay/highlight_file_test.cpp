// Highlight files: a recording written by the writer and loaded back into
// gReplay byte for byte and play for play; the layout's offsets; and hostile
// files, each refused with gReplay and the match set-up untouched.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include "cmn/ai/game_setup.h"
#include "file_fixture.h"
#include "hltgen/hlt_writer.h"
#include "platform/files/fileloc.h"
#include "platform/files/pack.h"
#include "platform/runtime/byte_cursor.h"
#include "replay/highlight_file.h"
#include "replay/highlight_load.h"
#include "replay/instant_replay.h"
#include "replay_recording.h"

namespace highlight_file_test {

namespace rec = replay_recording;

// A snapshot of everything compared between two rings: the position words, the raw frame table and
// the contents of each buffer.
struct RingCopy {
  std::vector<int32_t> words;
  std::vector<uint8_t> frames;
  std::vector<std::vector<uint8_t>> buffers;
};

RingCopy CopyRing(const DataManager& ring) {
  RingCopy copy;
  copy.words = {ring.currentFrame, ring.oldestFrame, ring.lastClosed, ring.walkIndex, ring.frameCount, ring.wrapCount};
  const auto* table = reinterpret_cast<const uint8_t*>(ring.frames);
  // Each frame entry is 16 bytes, copied raw so that links and flags are compared along with sizes
  // and offsets.
  copy.frames.assign(table, table + ring.frameCount * 16);
  for (int b = 0; b < ring.bufferManager->count; ++b) {
    const DataBuffer* buffer = ring.bufferManager->At(b);
    // The whole capacity is copied, not just the part in use, so a loaded ring must match in its
    // unused bytes too.
    copy.buffers.emplace_back(buffer->data, buffer->data + buffer->Capacity());
  }
  return copy;
}

bool SameRing(const RingCopy& a, const RingCopy& b) {
  return a.words == b.words && a.frames == b.frames && a.buffers == b.buffers;
}

class HighlightFile : public FileSystemTest {
 protected:
  // The base class prepares the file system before the folders are set up. The global match set-up
  // is saved here and put back in TearDown, since loading a highlight overwrites it.
  void SetUp() override {
    FileSystemTest::SetUp();
    FILELOC_initfolders();
    savedSetup = g_GameSetup;
    std::memset(&g_GameSetup, 0, sizeof g_GameSetup);
    // A recognisable seed in an otherwise zeroed block lets a test tell whether a load replaced
    // the set-up.
    g_GameSetup.data.matchSeed = 0x5EED1234u;
    rec::startRecording();
    rec::record(0, 600);
  }
  void TearDown() override {
    ReplayManager::Shutdown();
    g_GameSetup = savedSetup;
    FileSystemTest::TearDown();
  }
  std::string UserFile(const std::string& name) { return FILELOC_userdir() + name; }
  void WriteUserFile(const std::string& name, const std::vector<uint8_t>& bytes) {
    std::ofstream(UserFile(name), std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()),
                                                          static_cast<std::streamsize>(bytes.size()));
  }
  // Gives the unpacked image of the current recording, so a test can change fields at known
  // offsets before WriteImage packs it.
  std::vector<uint8_t> SourceImage() {
    std::vector<uint8_t> image;
    EXPECT_TRUE(HLT_BuildImage("Test title", &g_GameSetup, ReplayManager::Providers(), *ReplayManager::Ring(), &image));
    return image;
  }
  // Packs the image after any change, so the loader gets a file that unpacks properly and has to
  // judge the contents.
  void WriteImage(const std::string& name, const std::vector<uint8_t>& image) {
    std::vector<uint8_t> file;
    ASSERT_TRUE(HLT_PackImage(image, &file));
    WriteUserFile(name, file);
  }

  GameSetupBlock savedSetup;
};

TEST_F(HighlightFile, ARecordingWrittenAndLoadedIsByteEqualAndPlaysTheSame) {
  // Copy, hash and delivery count are taken while the source ring still exists, because the
  // Shutdown below ends it.
  const RingCopy source = CopyRing(*ReplayManager::Ring());
  const uint64_t sourceHash = rec::playWholeRing();
  const int32_t sourceDelivered = rec::delivered;
  // Without a good number of deliveries, the equal hashes checked later would prove little.
  ASSERT_GT(sourceDelivered, 1000);
  ASSERT_TRUE(HLT_Write("ZYVSG001.HLT", "Opening goal"));
  const GameSetupBlock recordedSetup = g_GameSetup;

  // The scanner's view of the header: tag, version, title.
  std::ifstream in(UserFile("ZYVSG001.HLT"), std::ios::binary);
  uint8_t header[48] = {};
  in.read(reinterpret_cast<char*>(header), sizeof header);
  EXPECT_EQ(GetLE32(header), HLT_TAG);
  EXPECT_EQ(std::memcmp(header, "TILH", 4), 0);
  EXPECT_EQ(GetLE16(header + 4), 1u);
  EXPECT_EQ(std::string(reinterpret_cast<char*>(header + 12), 12), std::string("Opening goal"));

  ReplayManager::Shutdown();
  // The seed is made different from the recorded one, so the comparison after the load passes only
  // if the file's set-up was really copied in.
  g_GameSetup.data.matchSeed = 7;
  ASSERT_TRUE(Highlight_LoadFile("ZYVSG001.HLT"));
  EXPECT_EQ(std::memcmp(&g_GameSetup, &recordedSetup, sizeof g_GameSetup), 0) << "the set-up is replaced";
  EXPECT_TRUE(ReplayManager::IsHighlight());
  EXPECT_TRUE(SameRing(CopyRing(*ReplayManager::Ring()), source));
  EXPECT_EQ(std::string(ReplayManager::Providers()->table[1].name), "Count");
  // The names come from the file, but no provider counts as registered yet. Callbacks cannot be
  // stored in a file, so playback waits for the registration further down.
  EXPECT_EQ(ReplayManager::Providers()->registered, 0);

  // The match initialisation keeps the loaded ring; the providers register again in their order.
  _InitLoop_Replay(2097152, 0, 0.75f);
  rec::registerProviders();
  ASSERT_TRUE(ReplayManager::Ready());
  EXPECT_EQ(ReplayManager::Pin(100 * 330, 200 * 330, nullptr, 1, 0), nullptr) << "a loaded ring refuses every pin";
  EXPECT_EQ(rec::playWholeRing(), sourceHash);
  EXPECT_EQ(rec::delivered, sourceDelivered);
  // A highlight match never records into the loaded ring.
  rec::record(600, 640);
  // Recording steps 600 to 640 must leave each compared byte as it was loaded.
  EXPECT_TRUE(SameRing(CopyRing(*ReplayManager::Ring()), source));
}

// A small ring and larger records make the writer wrap several times, so the saved table holds
// entries whose data has been overwritten. The loader has to accept these and restore them
// unchanged.
TEST_F(HighlightFile, ARingThatHasLappedLoadsWithItsEvictedFrames) {
  ReplayManager::Shutdown();
  rec::extraBytes = 400;
  rec::startRecording(48000);
  rec::record(0, 400);
  // extraBytes is shared by all recordings, so it is reset at once to keep it from enlarging those
  // of later tests.
  rec::extraBytes = 0;
  ASSERT_GT(ReplayManager::Ring()->wrapCount, 2);
  const RingCopy source = CopyRing(*ReplayManager::Ring());
  const uint64_t sourceHash = rec::playWholeRing();
  WriteImage("ZYVSG008.HLT", SourceImage());
  ReplayManager::Shutdown();
  ASSERT_TRUE(ReplayManager::LoadHighlight("ZYVSG008.HLT"));
  EXPECT_TRUE(SameRing(CopyRing(*ReplayManager::Ring()), source));
  _InitLoop_Replay(2097152, 0, 0.75f);
  rec::registerProviders();
  ASSERT_TRUE(ReplayManager::Ready());
  EXPECT_EQ(rec::playWholeRing(), sourceHash);
}

TEST_F(HighlightFile, OffsetsCountFromTheFileStartSoALongerHeaderAreaStillLoads) {
  std::vector<uint8_t> image = SourceImage();
  const RingCopy source = CopyRing(*ReplayManager::Ring());
  constexpr uint32_t kGap = 100;
  // Pushes everything behind the header back by 100 bytes. The three offsets in the header grow by
  // the same amount, so a loader that assumed the first part follows the header directly would
  // read the filler.
  image.insert(image.begin() + HLT_HEADER_BYTES, kGap, 0xEE);
  for (int at : {HLT_SETUP_OFFSET_AT, HLT_PROVIDERS_OFFSET_AT, HLT_STATE_OFFSET_AT})
    PutLE32(image.data() + at, GetLE32(image.data() + at) + kGap);
  WriteImage("ZYVSG002.HLT", image);
  ReplayManager::Shutdown();
  // The file was written under an upper-case name, so this also shows that the case of the name
  // does not matter.
  ASSERT_TRUE(ReplayManager::LoadHighlight("zyvsg002.hlt"));
  EXPECT_TRUE(SameRing(CopyRing(*ReplayManager::Ring()), source));
}

// Where the parts of an image lie.
struct Places {
  uint32_t state, buffersAt, firstBuffer;
  uint32_t frameCount, bufferCount;
  uint32_t closedFrame;  // the entry's position of a closed frame with records
  uint32_t closedData;   // its bytes' position
};

// Finds the positions by walking the layout: six 32-bit words of state with the frame count N at
// byte 16, N entries of 16 bytes, the buffer count, then each buffer behind its 4-byte size. With
// N = 2 the buffer count lies at state + 56 and the first buffer at state + 60.
Places Locate(const std::vector<uint8_t>& image) {
  Places p{};
  p.state = GetLE32(image.data() + HLT_STATE_OFFSET_AT);
  p.frameCount = GetLE32(image.data() + p.state + 16);
  p.buffersAt = p.state + 24 + p.frameCount * 16;
  p.bufferCount = GetLE32(image.data() + p.buffersAt);
  p.firstBuffer = p.buffersAt + 4;
  for (uint32_t i = 0; i < p.frameCount; ++i) {
    ReplayFrame f;
    std::memcpy(&f, image.data() + p.state + 24 + i * 16, 16);
    // An open or nearly empty frame is no use to the tests that damage a record header, so the
    // first closed one of at least 8 bytes is taken. If there is none, closedFrame stays 0 and the
    // caller's assertion stops the test.
    if (!f.closed() || f.size() < 8) continue;
    p.closedFrame = p.state + 24 + i * 16;
    uint32_t at = p.firstBuffer;
    // Buffers differ in size, so the frame's buffer is reached by stepping over the size word and
    // bytes of each one before it.
    for (int b = 0; b < f.buffer(); ++b) at += 4 + GetLE32(image.data() + at);
    p.closedData = at + 4 + static_cast<uint32_t>(f.offset());
    break;
  }
  return p;
}

// The entry is copied out, changed through the field setters and copied back, because its place in
// the byte vector need not be aligned for a ReplayFrame.
void SetFrameField(std::vector<uint8_t>& image, uint32_t at, const std::function<void(ReplayFrame&)>& change) {
  ReplayFrame f;
  std::memcpy(&f, image.data() + at, 16);
  change(f);
  std::memcpy(image.data() + at, &f, 16);
}

TEST_F(HighlightFile, HostileImagesAreRefusedWithReplayAndSetUpUntouched) {
  const std::vector<uint8_t> good = SourceImage();
  const Places p = Locate(good);
  ASSERT_NE(p.closedFrame, 0u);
  // The cases below need this: a link of 2046 is outside the table only if N is at most 2046, and
  // the buffer index case needs a second buffer to take away.
  ASSERT_LT(p.frameCount, 2047u);
  ASSERT_GT(p.bufferCount, 1u);
  using Change = std::function<void(std::vector<uint8_t>&)>;
  const struct {
    const char* fault;
    Change change;
  } cases[] = {
      {"wrong tag", [](auto& i) { i[0] ^= 1; }},
      {"wrong version", [](auto& i) { PutLE16(i.data() + 4, 2); }},
      {"set-up past the end", [](auto& i) { PutLE32(i.data() + HLT_SETUP_OFFSET_AT, static_cast<uint32_t>(i.size()) - 10); }},
      {"providers past the end", [](auto& i) { PutLE32(i.data() + HLT_PROVIDERS_OFFSET_AT, 0xFFFFFFF0u); }},
      {"state past the end", [](auto& i) { PutLE32(i.data() + HLT_STATE_OFFSET_AT, static_cast<uint32_t>(i.size()) + 4); }},
      {"N above 2,046", [&](auto& i) { PutLE32(i.data() + p.state + 16, 2047); }},
      {"N x 16 past the end", [&](auto& i) { i.resize(p.state + 24 + p.frameCount * 16 - 8); }},
      {"B above 50", [&](auto& i) { PutLE32(i.data() + p.buffersAt, 51); }},
      {"buffer size past the end", [&](auto& i) {
         uint32_t at = p.firstBuffer;
         // Stops at the size word of the last buffer. Raising that one by 1 makes it claim a byte
         // more than the image holds, whereas a change to an earlier buffer would just shift where
         // the following ones are read.
         for (uint32_t b = 0; b + 1 < p.bufferCount; ++b) at += 4 + GetLE32(i.data() + at);
         PutLE32(i.data() + at, GetLE32(i.data() + at) + 1);
       }},
      {"current frame outside the table", [&](auto& i) { PutLE32(i.data() + p.state, p.frameCount); }},
      {"link >= N", [&](auto& i) { SetFrameField(i, p.closedFrame, [&](ReplayFrame& f) { ReplayFrame::Next::Set(f, p.frameCount); }); }},
      {"older link >= N", [&](auto& i) { SetFrameField(i, p.closedFrame, [&](ReplayFrame& f) { ReplayFrame::Older::Set(f, 2046); }); }},
      {"step past the clock's range", [&](auto& i) { SetFrameField(i, p.closedFrame, [](ReplayFrame& f) { ReplayFrame::Step::Set(f, 0x7FFFFF); }); }},
      {"buffer index >= B", [&](auto& i) {
         // One buffer kept; the frame names the second.
         PutLE32(i.data() + p.buffersAt, 1);
         // The image is cut to match the new count of 1, so the buffer list itself is consistent
         // and the frame's index 1 is what has to be refused.
         i.resize(p.firstBuffer + 4 + GetLE32(i.data() + p.firstBuffer));
         SetFrameField(i, p.closedFrame, [](ReplayFrame& f) { ReplayFrame::Buffer::Set(f, 1); });
       }},
      {"offset + size past the buffer", [&](auto& i) { SetFrameField(i, p.closedFrame, [](ReplayFrame& f) { ReplayFrame::Offset::Set(f, 65535); }); }},
      {"record past its frame", [&](auto& i) { PutLE32(i.data() + p.closedData, GetLE32(i.data() + p.closedData) | 0xFFFFu); }},
      {"record provider above 19", [&](auto& i) { PutLE32(i.data() + p.closedData, (GetLE32(i.data() + p.closedData) & ~(31u << 16)) | 20u << 16); }},
      {"table index above 19", [](auto& i) {
         // Picks the sixth provider entry, whose index field lies 24 bytes into it. The highest
         // valid index is 19.
         const uint32_t at = GetLE32(i.data() + HLT_PROVIDERS_OFFSET_AT) + 5 * HLT_PROVIDER_BYTES + 24;
         PutLE32(i.data() + at, 20);
       }},
  };
  const RingCopy before = CopyRing(*ReplayManager::Ring());
  const DataManager* ringBefore = ReplayManager::Ring();
  const DataProviderManager* providersBefore = ReplayManager::Providers();
  const uint32_t flagsBefore = gReplay.flags;
  const GameSetupBlock setupBefore = g_GameSetup;
  for (const auto& c : cases) {
    // Each case starts from a fresh copy of the good image, so one change cannot hide behind an
    // earlier one.
    std::vector<uint8_t> image = good;
    c.change(image);
    WriteImage("ZYVSG003.HLT", image);
    EXPECT_FALSE(ReplayManager::LoadHighlight("ZYVSG003.HLT")) << c.fault;
    EXPECT_EQ(ReplayManager::Ring(), ringBefore) << c.fault;
    EXPECT_EQ(ReplayManager::Providers(), providersBefore) << c.fault;
    EXPECT_EQ(gReplay.flags, flagsBefore) << c.fault;
    EXPECT_EQ(std::memcmp(&g_GameSetup, &setupBefore, sizeof g_GameSetup), 0) << c.fault;
  }
  // The pointers were checked per case. The contents are compared once here, which still shows a
  // write made by any of them.
  EXPECT_TRUE(SameRing(CopyRing(*ReplayManager::Ring()), before));
  // The unchanged image loads.
  WriteImage("ZYVSG003.HLT", good);
  // Loading the same image without a change shows that the refusals above came from the changes.
  EXPECT_TRUE(ReplayManager::LoadHighlight("ZYVSG003.HLT"));
}

TEST_F(HighlightFile, HostileFilesAndNamesAreRefusedWithReplayUntouched) {
  std::vector<uint8_t> file;
  ASSERT_TRUE(HLT_PackImage(SourceImage(), &file));
  // Keeps a valid header, so the loader gets as far as the unpacked size in the bytes appended
  // next.
  std::vector<uint8_t> huge(file.begin(), file.begin() + HLT_HEADER_BYTES);
  for (uint8_t b : {0x90, 0xFB, 0xFF, 0xFF, 0xFF, 0xFF, 0xFC}) huge.push_back(b);  // U + 76 overflows
  const struct {
    const char* fault;
    std::vector<uint8_t> bytes;
  } files[] = {
      {"empty", {}},
      {"header cut short", std::vector<uint8_t>(file.begin(), file.begin() + 50)},
      {"header alone", std::vector<uint8_t>(file.begin(), file.begin() + HLT_HEADER_BYTES)},
      {"body cut short", std::vector<uint8_t>(file.begin(), file.begin() + static_cast<long>(file.size() / 2))},
      {"unpacked size overflows", huge},
  };
  const DataManager* ringBefore = ReplayManager::Ring();
  const uint32_t flagsBefore = gReplay.flags;
  for (const auto& f : files) {
    WriteUserFile("ZYVSG004.HLT", f.bytes);
    EXPECT_FALSE(ReplayManager::LoadHighlight("ZYVSG004.HLT")) << f.fault;
    EXPECT_EQ(ReplayManager::Ring(), ringBefore) << f.fault;
    EXPECT_EQ(gReplay.flags, flagsBefore) << f.fault;
  }
  WriteUserFile("ZYVSG005.HLT", file);
  std::filesystem::create_directories(FILELOC_userdir() + "sub");
  // A valid file is placed in both folders, so the path forms below are refused for their names
  // and not because a file is absent or damaged.
  WriteUserFile("sub/ZYVSG005.HLT", file);
  // Apart from the first, which names a file that was not written, these break the form of a bare
  // name: ZYVSG, three digits and .HLT, with no folder or drive.
  for (const char* name : {"ZYVSG009.HLT", "..\\ZYVSG005.HLT", "sub/ZYVSG005.HLT", "sub\\ZYVSG005.HLT", "ZYVSG05.HLT",
                           "ZYVSG0050.HLT", "ZYVSGabc.HLT", "ZYVSG005.HL", "/ZYVSG005.HLT", "U:\\ZYVSG005.HLT", ""}) {
    EXPECT_FALSE(ReplayManager::LoadHighlight(name)) << name;
    EXPECT_EQ(ReplayManager::Ring(), ringBefore) << name;
  }
  EXPECT_FALSE(ReplayManager::LoadHighlight(nullptr));
  EXPECT_FALSE(HLT_Write("../ZYVSG005.HLT", "x"));
  // The plain name loads the very file that the path forms were refused.
  EXPECT_TRUE(ReplayManager::LoadHighlight("ZYVSG005.HLT"));
}

}  // namespace highlight_file_test

namespace highlight_file_test {

std::vector<int32_t> hltgenPlayed;
void NoteHltgenPlay(const ReplayPlaybackInfo* info) {
  // Starting from zero lets payloads shorter than 4 bytes fill just the low bytes, so the one-byte
  // event 07 reads as 7.
  int32_t first = 0;
  std::memcpy(&first, info->payload, static_cast<size_t>(std::min<int32_t>(info->size, 4)));
  // Each record in the order it first played.
  if (std::find(hltgenPlayed.begin(), hltgenPlayed.end(), first) == hltgenPlayed.end()) hltgenPlayed.push_back(first);
}

// Covers the text-driven generator from its list to playback. The first number of a record is the
// index of a listed provider, and s or e marks it as state or event.
TEST_F(HighlightFile, AFileWrittenByHltgenLoadsAndPlaysItsFrames) {
  std::vector<uint8_t> file;
  std::string error;
  const std::string list =
      "title Hltgen\nprovider Clock\nprovider Puck\n"
      "frame 10 0:0:s:01000000 1:2:s:0A000000\nframe 11 0:0:s:02000000 1:2:s:0B000000 1:0:e:07\n"
      "frame 12 0:0:s:03000000\nframe 13 0:0:s:04000000\n";
  ASSERT_TRUE(hltgen::BuildHighlight(list, {}, &file, &error)) << error;
  EXPECT_FALSE(hltgen::BuildHighlight("frame 3 5:0:s:00\n", {}, &file, &error)) << "provider 5 is not listed";
  // The same frame number twice is refused, as frames must move forward.
  EXPECT_FALSE(hltgen::BuildHighlight("provider A\nframe 3 0:0:s:00\nframe 3 0:0:s:00\n", {}, &file, &error));
  // The refused calls were given the same output vector, so the good list is built again before
  // the file is written.
  ASSERT_TRUE(hltgen::BuildHighlight(list, {}, &file, &error)) << error;
  WriteUserFile("ZYVSG006.HLT", file);
  ReplayManager::Shutdown();
  ASSERT_TRUE(ReplayManager::LoadHighlight("ZYVSG006.HLT"));
  EXPECT_EQ(std::string(ReplayManager::Providers()->table[1].name), "Puck");
  _InitLoop_Replay(2097152, 0, 0.75f);
  hltgenPlayed.clear();
  // Registration follows the order of the provider lines, because the records refer to providers
  // by index.
  DataProviderManager::Register(nullptr, NoteHltgenPlay, nullptr, "Clock");
  DataProviderManager::Register(nullptr, NoteHltgenPlay, nullptr, "Puck");
  ASSERT_TRUE(ReplayManager::Ready());
  rec::playWholeRing();
  // Frame 11 plays its event 7 before the states 2 and 11, although the list names it last. The
  // value 4 belongs to frame 13 and so does not appear, and repeated plays of a frame add nothing
  // because values already noted are skipped.
  const std::vector<int32_t> expected = {1, 10, 7, 2, 11, 3};  // 10..12 entered, frame 13 is the end
  EXPECT_EQ(hltgenPlayed, expected);
}

}  // namespace highlight_file_test
