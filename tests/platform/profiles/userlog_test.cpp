/*
 * Checks the user log, a file with a 48-byte header followed by profile records of 284 bytes.
 * USERLOG_read makes a missing file with default profiles and undoes the scrambling of a record;
 * USERLOG_write scrambles a copy and replaces the file. The tests go through these calls and then
 * inspect, damage or shorten the raw bytes on disk, so the offsets used here depend on the record
 * layout. The fixture starts from cleared settings.
 */
#include "platform/profiles/userlog.h"

#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <vector>

#include "file_fixture.h"
#include "fuzz_seed.h"
#include "host/files/file_path.h"
#include "platform/files/fileloc.h"
#include "platform/memory/heap.h"
#include "platform/profiles/replace_file.h"
#include "platform/settings/settings.h"

namespace {

std::vector<uint8_t> readBytes(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

void writeBytes(const std::string& path, const std::vector<uint8_t>& bytes) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
}

uint8_t* bytesOf(UserLogRecord* record) { return reinterpret_cast<uint8_t*>(record); }

}  // namespace

class UserLog : public FileSystemTest {
 protected:
  void SetUp() override {
    FileSystemTest::SetUp();
    host::setPathRoots("", "", "");
    // Cleared settings mean language 0, on which the default profile names depend.
    std::memset(&g_Settings, 0, sizeof g_Settings);
    FILELOC_initfolders();
    captureErrors();
  }
  void TearDown() override {
    // The simulated write failure outlives a test, so it is switched off here even when a test
    // stops early.
    PROFILE_failwritesafter(-1);
    FileSystemTest::TearDown();
  }
  std::string path() { return USERLOG_path(); }
};

TEST_F(UserLog, ChecksumAddsTheSumsLowByte) {
  struct Case {
    int fullBytes;  // bytes of 255 among the profile data
    uint8_t last;   // the byte after them
    uint16_t stored;
  };
  // The first case worked through: 18 * 255 + 70 = 4660 = 0x1234, and adding its low byte 0x34
  // gives 0x1268. In the last, 256 * 255 + 0xF0 = 0xFFF0, and adding 0xF0 gives 0x100E0, of which
  // 16 bits remain.
  const Case cases[] = {
      {18, 70, 0x1268},   // sum 0x1234
      {1, 0, 0x01FE},     // sum 0x00FF
      {0, 0, 0x0000},
      {256, 0xF0, 0x00E0},  // the 16-bit sum 0xFFF0 wraps
  };
  for (const Case& c : cases) {
    UserLogRecord record{};
    uint8_t* bytes = bytesOf(&record);
    // Summing starts at byte 8, after the number, kind and flags.
    for (int i = 0; i < c.fullBytes; ++i) bytes[8 + i] = 255;
    bytes[8 + c.fullBytes] = c.last;
    EXPECT_EQ(USERLOG_checksum(record), c.stored) << c.fullBytes;
  }
}

TEST_F(UserLog, ScrambleRotatesTheTailOneBitRight) {
  UserLogRecord record{};
  bytesOf(&record)[36] = 0x03;
  // Bytes 36 to 283 are rotated as one string of bits, each byte's low bit becoming the top bit of
  // the next. 0x03 becomes 0x01 and passes 0x80 on to byte 37. The checksum, 3 + 3 = 6, is stored
  // in the last two bytes before the rotation, so it is rotated along and byte 282 reads 3.
  USERLOG_scramble(&record);
  EXPECT_EQ(record.flags, USERLOG_SCRAMBLED);
  EXPECT_EQ(bytesOf(&record)[36], 0x01);
  EXPECT_EQ(bytesOf(&record)[37], 0x80);  // byte 36's low bit
  EXPECT_EQ(bytesOf(&record)[282], 0x03);  // checksum 6, rotated

  UserLogRecord wrap{};
  wrap.name[0] = char(0x80);
  wrap.name[1] = char(0x80);  // checksum 0x0100: byte 283's low bit wraps to byte 36
  USERLOG_scramble(&wrap);
  EXPECT_EQ(bytesOf(&wrap)[36], 0x80);
  EXPECT_EQ(bytesOf(&wrap)[283], 0x00);
}

TEST_F(UserLog, UnscrambleGivesBackEveryByteButTheChecksum) {
  UserLogRecord record{};
  for (size_t i = 0; i < sizeof record; ++i) bytesOf(&record)[i] = uint8_t(i * 37 + 11);
  // The pattern has filled the flags too; they are cleared so that the record counts as not
  // scrambled.
  record.flags = 0;
  UserLogRecord scrambled = record;
  USERLOG_scramble(&scrambled);
  // 246 bytes reach from byte 36 up to the checksum at 282, which is left out because scrambling
  // replaces it.
  EXPECT_NE(std::memcmp(bytesOf(&scrambled) + 36, bytesOf(&record) + 36, 246), 0);
  EXPECT_EQ(std::memcmp(&scrambled, &record, 6), 0);  // number and kind stay plain
  USERLOG_unscramble(&scrambled);
  EXPECT_EQ(scrambled.flags, 0);
  // The pattern left a meaningless checksum in the original. The scrambled copy got a computed
  // one, so the comparison below stops at byte 282.
  EXPECT_EQ(scrambled.checksum, USERLOG_checksum(record));
  EXPECT_EQ(std::memcmp(&scrambled, &record, 282), 0);
  // A record that is not scrambled is left alone.
  UserLogRecord plain = record;
  USERLOG_unscramble(&plain);
  EXPECT_EQ(std::memcmp(&plain, &record, sizeof record), 0);
}

TEST_F(UserLog, AMissingFileIsMadeWithDefaultProfiles) {
  struct Case {
    int n;
    bool found;
    const char* name;
    int16_t slot;
  };
  const Case cases[] = {
      {0, false, "", 0},           // kind 2: never handed out
      {1, true, "Keyboard", 0},
      {2, true, "Joypad 1", 1},
      {3, true, "Joypad 2", 2},
      {6, true, "Joypad 5", 5},
      {7, true, "Joypad 6", 6},
      {8, false, "", 0},           // beyond the 8 records
      {-1, false, "", 0},
  };
  for (const Case& c : cases) {
    // With a null buffer the record is allocated and the caller must free it with MEM_free; with a
    // buffer, that buffer is filled and returned. The first call here also makes the file,
    // although it gets no record itself.
    UserLogRecord* record = USERLOG_read(c.n, nullptr);
    ASSERT_EQ(record != nullptr, c.found) << c.n;
    if (!record) continue;
    EXPECT_STREQ(record->name, c.name);
    EXPECT_EQ(record->slot, c.slot);
    EXPECT_EQ(record->number, c.n);
    EXPECT_EQ(record->flags, 0);
    EXPECT_EQ(record->keys[0], 200);
    EXPECT_EQ(record->keys[17], -1);
    EXPECT_EQ(record->pads[8], 512);
    MEM_free(record);
  }
  const std::vector<uint8_t> file = readBytes(path());
  // All eight records are in the file, 48 + 8 * 284 = 2320 bytes, including record 0, which is
  // never handed out.
  ASSERT_EQ(file.size(), 48u + 8 * 284u);
  const int32_t header[4] = {525, 0xBEEF, 8, 8};
  EXPECT_EQ(std::memcmp(file.data(), header, sizeof header), 0);
}

TEST_F(UserLog, DefaultNamesFollowTheLanguage) {
  // Set before the first read, because that read makes the file with its names.
  g_Settings.language = 3;
  UserLogRecord record{};
  ASSERT_EQ(USERLOG_read(1, &record), &record);
  // The accented letters are single bytes, 0xE4 and 0xF6, not UTF-8 sequences.
  EXPECT_STREQ(record.name, "N\xE4pp\xE4imist\xF6");
  ASSERT_EQ(USERLOG_read(4, &record), &record);
  EXPECT_STREQ(record.name, "Gamepad 3");
}

TEST_F(UserLog, AWrittenProfileReadsBackAndIsStoredScrambled) {
  UserLogRecord record{};
  ASSERT_TRUE(USERLOG_read(2, &record));
  std::snprintf(record.name, sizeof record.name, "Mine");
  record.keys[3] = 77;
  record.data[5] = 0x5A;
  const UserLogRecord before = record;
  EXPECT_EQ(USERLOG_write(record), 0);
  EXPECT_EQ(std::memcmp(&record, &before, sizeof record), 0);  // the caller's record is untouched

  UserLogRecord read{};
  ASSERT_TRUE(USERLOG_read(2, &read));
  EXPECT_EQ(read.flags, 0);
  EXPECT_STREQ(read.name, "Mine");
  EXPECT_EQ(read.keys[3], 77);
  EXPECT_EQ(read.data[5], 0x5A);
  const std::vector<uint8_t> file = readBytes(path());
  // Record 2 starts at 48 + 2 * 284 = 616, and its flags lie 6 bytes in.
  EXPECT_EQ(file[48 + 2 * 284 + 6], USERLOG_SCRAMBLED);
  EXPECT_NE(std::memcmp(file.data() + 48 + 2 * 284 + 36, bytesOf(&read) + 36, 248), 0);
  EXPECT_FALSE(std::filesystem::exists(path() + ".tmp"));
}

TEST_F(UserLog, AWrongChecksumIsReturnedFlagged) {
  UserLogRecord record{};
  ASSERT_TRUE(USERLOG_read(3, &record));
  ASSERT_EQ(USERLOG_write(record), 0);
  std::vector<uint8_t> file = readBytes(path());
  // Flips one bit in the stored tail of record 3. Rotated back, it is the bit 0x20, so the sum is
  // off by 32 and no longer fits the checksum. The record is still returned, and its flags tell
  // the caller about the damage.
  file[48 + 3 * 284 + 100] ^= 0x10;
  writeBytes(path(), file);
  ASSERT_TRUE(USERLOG_read(3, &record));
  EXPECT_EQ(record.flags, USERLOG_BAD_CHECKSUM);
  EXPECT_STREQ(record.name, "Joypad 2");
}

TEST_F(UserLog, AFileCutShortGivesNullForTheMissingRecords) {
  ASSERT_TRUE(USERLOG_create(USERLOG_DEFAULT_PROFILES));
  std::vector<uint8_t> file = readBytes(path());
  // Records 0 to 2 stay whole and record 3 keeps 100 of its 284 bytes, while the header still
  // promises eight.
  file.resize(48 + 3 * 284 + 100);
  writeBytes(path(), file);
  UserLogRecord record{};
  EXPECT_TRUE(USERLOG_read(2, &record));
  for (int n : {3, 4, 7}) EXPECT_EQ(USERLOG_read(n, nullptr), nullptr) << n;
  EXPECT_EQ(readBytes(path()).size(), file.size());  // nothing was made over it
}

TEST_F(UserLog, AForeignOrBrokenHeaderIsRefused) {
  struct Case {
    const char* what;
    std::vector<uint8_t> bytes;
  };
  std::vector<uint8_t> good(48 + 2 * 284);
  const int32_t header[4] = {525, 0xBEEF, 2, 2};
  std::memcpy(good.data(), header, sizeof header);
  std::vector<uint8_t> version = good;
  version[0] = 13;
  std::vector<uint8_t> magic = good;
  magic[4] = 0;
  std::vector<uint8_t> huge = good;  // a count whose records lie beyond any file offset
  const int32_t most = 0x7FFFFFFF;
  std::memcpy(huge.data() + 12, &most, 4);
  const Case cases[] = {
      {"empty", {}}, {"short header", std::vector<uint8_t>(20, 0)}, {"version", version}, {"magic", magic},
      {"huge count", huge},
  };
  for (const Case& c : cases) {
    writeBytes(path(), c.bytes);
    EXPECT_EQ(USERLOG_read(1, nullptr), nullptr) << c.what;
    // Record 10000000 would start at 48 + 2840000000, beyond a signed 32-bit offset. The huge
    // count alone would admit that number, so the position has to be checked too.
    EXPECT_EQ(USERLOG_read(10000000, nullptr), nullptr) << c.what;
    // A refused file is left as it is: defaults are made only when there is no file.
    EXPECT_EQ(readBytes(path()), c.bytes) << c.what;
  }
  int32_t handle = 0;
  UserLogHeader read{};
  writeBytes(path(), magic);
  EXPECT_FALSE(USERLOG_open(&handle, &read));
  EXPECT_EQ(handle, 0);
}

TEST_F(UserLog, AnInterruptedWriteLeavesThePreviousFileWhole) {
  UserLogRecord record{};
  ASSERT_TRUE(USERLOG_read(4, &record));
  const std::vector<uint8_t> before = readBytes(path());
  record.keys[0] = 1;
  // The write is cut before the first byte, after one, inside record 4 and just before the last
  // byte. In each case the old file must remain whole and the temporary one must be gone.
  for (int32_t cut : {0, 1, 48 + 4 * 284 + 100, int32_t(before.size()) - 1}) {
    PROFILE_failwritesafter(cut);
    EXPECT_EQ(USERLOG_write(record), 1) << cut;
    EXPECT_EQ(readBytes(path()), before) << cut;
    EXPECT_FALSE(std::filesystem::exists(path() + ".tmp")) << cut;
  }
  PROFILE_failwritesafter(-1);
  EXPECT_EQ(USERLOG_write(record), 0);
  EXPECT_NE(readBytes(path()), before);
}

TEST_F(UserLog, AProfileOutsideTheFileIsNotWritten) {
  UserLogRecord record{};
  ASSERT_TRUE(USERLOG_read(1, &record));
  const std::vector<uint8_t> before = readBytes(path());
  // The file holds records 0 to 7, so 8 is the first number past the end. The largest number also
  // tests that computing a record's position does not overflow into a valid one.
  for (int32_t number : {8, -1, 0x7FFFFFFF}) {
    record.number = number;
    EXPECT_EQ(USERLOG_write(record), 1) << number;
  }
  EXPECT_EQ(readBytes(path()), before);
}

TEST_F(UserLog, FuzzSeedsComeFromTheWriter) {
  ASSERT_TRUE(USERLOG_create(USERLOG_DEFAULT_PROFILES));
  ExpectFuzzSeed("userlog", "default", readBytes(path()));
  UserLogRecord record{};
  ASSERT_TRUE(USERLOG_read(2, &record));
  // The second seed differs from the first in record 2, which the write stores scrambled.
  record.keys[0] = 30;
  std::snprintf(record.name, sizeof record.name, "Written");
  ASSERT_EQ(USERLOG_write(record), 0);
  ExpectFuzzSeed("userlog", "written", readBytes(path()));
}
