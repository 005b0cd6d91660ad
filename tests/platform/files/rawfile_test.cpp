/*
 * Tests the lowest file layer, where an open file is a slot in a table and callers hold a negative
 * number for it. Files on disk and archive members that are plain bytes in memory use the same
 * slots and the same read, seek and close calls. The caller supplies the table's memory, so the
 * fixture owns it and must shut the layer down before that memory goes away.
 */
#include "platform/files/rawfile.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "file_fixture.h"
#include "host/files/file.h"
#include "host/files/file_path.h"

namespace {

namespace fs = std::filesystem;

class RawFileTest : public ::testing::Test {
 protected:
  void SetUp() override {
    host::setPathRoots("", "", "");  // drive C is the scratch game folder, whatever an earlier test set
    init(8);
  }
  void TearDown() override { FILE_rawshutdown(); }
  // The table size is given in bytes but reserved in 64-bit words, which keeps the slots aligned.
  // The extra word covers the division's remainder: 20 bytes would need 20 / 8 + 1 = 3 words. The
  // layer keeps using this memory, so it must be shut down before a second call, which may move
  // the vector.
  void init(int slots) {
    memory.assign(FILE_rawtablesize(slots) / sizeof(uint64_t) + 1, 0);
    FILE_rawinit(slots, memory.data());
  }
  int32_t size(int32_t handle) {
    uint32_t flags;
    // A size no file can have, so a failed query is not taken for an empty file.
    int32_t bytes = -1;
    EXPECT_EQ(FILE_rawinfo(handle, &flags, &bytes), 1);
    return bytes;
  }

  TempHome home;
  std::vector<uint64_t> memory;
};

// FILE_CREATE alone insists on a new file and FILE_TRUNCATE alone on an existing one; together
// they accept both and leave the file empty. Without either flag the file must exist and keeps its
// 10 bytes. Read-only with truncate contradicts itself and is refused.
TEST_F(RawFileTest, OpenFlagsDecideCreationAndTruncation) {
  struct Case {
    uint32_t flags;
    bool existed;
    int result;          // FILE_rawopen's answer
    int32_t sizeAfter;   // of the open file; -1 when nothing opened
  } cases[] = {
      {0, true, 1, 10},
      {0, false, 0, -1},
      {FILE_READONLY, true, 1, 10},
      {FILE_READONLY, false, 0, -1},
      {FILE_CREATE, true, 0, -1},
      {FILE_CREATE, false, 1, 0},
      {FILE_CREATE | FILE_TRUNCATE, true, 1, 0},
      {FILE_CREATE | FILE_TRUNCATE, false, 1, 0},
      {FILE_TRUNCATE, true, 1, 0},
      {FILE_TRUNCATE, false, 0, -1},
      {FILE_READONLY | FILE_TRUNCATE, true, 0, -1},
      {FILE_READONLY | FILE_MAP, true, 1, 10},
      {FILE_MAP, true, 1, 10},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "flags " << c.flags << (c.existed ? " existing" : " missing"));
    // Each case starts from its own state, because the case before may have created or emptied the
    // file.
    fs::remove("f.dat");
    if (c.existed) writeFile(fs::current_path() / "f.dat", patternBytes(10));
    int32_t handle = 99;
    EXPECT_EQ(FILE_rawopen("f.dat", c.flags, &handle), c.result);
    if (c.sizeAfter < 0) {
      // A failed open must overwrite the handle with 0, the value that means no file, and must
      // neither create nor remove anything on disk.
      EXPECT_EQ(handle, 0);
      EXPECT_NE(FILE_lasterror(), 0);
      EXPECT_EQ(fs::exists("f.dat"), c.existed);
      continue;
    }
    ASSERT_LT(handle, 0);
    EXPECT_EQ(size(handle), c.sizeAfter);
    EXPECT_EQ(fs::file_size("f.dat"), static_cast<uintmax_t>(c.sizeAfter));
    // A view exists only if mapping was asked for; a plain open gives null here even though the
    // file is readable.
    EXPECT_EQ(FILE_rawview(handle) != nullptr, (c.flags & FILE_MAP) != 0);
    EXPECT_EQ(FILE_rawclose(handle), 1);
  }
}

TEST_F(RawFileTest, ReadOnlyHandlesDoNotWriteAndEmptyFilesDoNotMap) {
  writeFile(fs::current_path() / "f.dat", patternBytes(10));
  int32_t handle;
  ASSERT_EQ(FILE_rawopen("f.dat", FILE_READONLY, &handle), 1);
  EXPECT_EQ(FILE_rawwrite(handle, "abc", 3), 0);
  FILE_rawclose(handle);

  writeFile(fs::current_path() / "empty.dat", {});
  // There is nothing to map in an empty file, so the call returns 0, yet the handle is valid and
  // still has to be closed. A caller can't rely on the result alone to know whether a slot is in
  // use. FILE_MAP is then gone from the handle's flags.
  EXPECT_EQ(FILE_rawopen("empty.dat", FILE_READONLY | FILE_MAP, &handle), 0);
  ASSERT_LT(handle, 0) << "the file stays open when only the mapping failed";
  uint32_t flags;
  int32_t bytes;
  ASSERT_EQ(FILE_rawinfo(handle, &flags, &bytes), 1);
  EXPECT_EQ(flags, FILE_READONLY);
  EXPECT_EQ(FILE_rawview(handle), nullptr);
  FILE_rawclose(handle);
}

// Uses 300000 bytes so that the transfer is far larger than a typical buffer. Writing leaves the
// position at the end, which is why the test seeks to 0 before it reads back.
TEST_F(RawFileTest, DiskReadsWritesAndSetEnd) {
  const std::vector<uint8_t> bytes = patternBytes(300000);
  int32_t handle;
  ASSERT_EQ(FILE_rawopen("new.dat", FILE_CREATE | FILE_TRUNCATE, &handle), 1);
  EXPECT_EQ(FILE_rawwrite(handle, bytes.data(), 300000), 300000);
  EXPECT_EQ(size(handle), 300000);
  std::vector<uint8_t> back(300000);
  ASSERT_EQ(FILE_rawseek(handle, 0), 1);
  // Asks for more than both the file and the buffer hold. The read has to stop at the end of the
  // file and return the true count, 300000.
  EXPECT_EQ(FILE_rawread(handle, back.data(), 400000), 300000);
  EXPECT_EQ(back, bytes);
  EXPECT_EQ(FILE_rawtell(handle), 300000);
  FILE_rawseek(handle, 1000);
  // The file is cut at the current position, 1000, not at the argument. The argument is where to
  // seek afterwards, and 2000 is clamped to the new end.
  EXPECT_EQ(FILE_rawsetend(handle, 2000), 1);
  EXPECT_EQ(size(handle), 1000);
  EXPECT_EQ(FILE_rawtell(handle), 1000) << "the seek stays within the new end";
  FILE_rawclose(handle);
  EXPECT_EQ(fs::file_size("new.dat"), 1000u);
}

// A member handle reads straight from the caller's bytes and carries the device number given at
// opening. A request for 500 gives the 100 there are, the next one gives 0, and the 0xEE after
// them shows that nothing more was written. Its length can't be changed.
TEST_F(RawFileTest, MemberHandlesReadWithinTheirBytes) {
  const std::vector<uint8_t> data = patternBytes(100);
  int32_t handle;
  ASSERT_EQ(FILE_rawopenmember(data.data(), 100, 3, &handle), 1);
  EXPECT_TRUE(FILE_ismember(handle));
  EXPECT_EQ(FILE_handledevice(handle), 3);
  std::vector<uint8_t> out(500, 0xEE);
  EXPECT_EQ(FILE_rawread(handle, out.data(), 500), 100);
  EXPECT_TRUE(std::equal(data.begin(), data.end(), out.begin()));
  EXPECT_EQ(out[100], 0xEE);
  EXPECT_EQ(FILE_rawread(handle, out.data(), 500), 0);
  EXPECT_EQ(FILE_rawsetend(handle, 10), 0);
  FILE_rawclose(handle);
}

// A seek out of range succeeds and lands on the nearest valid position, so a caller has to ask
// FILE_rawtell where it ended up. The end itself is a valid position: 51 in a file of 50 bytes
// becomes 50.
TEST_F(RawFileTest, SeeksAreClampedToTheFile) {
  writeFile(fs::current_path() / "f.dat", patternBytes(50));
  const std::vector<uint8_t> data = patternBytes(100);
  int32_t disk;
  int32_t member;
  ASSERT_EQ(FILE_rawopen("f.dat", FILE_READONLY, &disk), 1);
  ASSERT_EQ(FILE_rawopenmember(data.data(), 100, 0, &member), 1);
  struct Case {
    int32_t handle;
    int32_t offset;
    int32_t position;
  } cases[] = {{disk, -5, 0}, {disk, 20, 20}, {disk, 51, 50}, {member, -5, 0}, {member, 100, 100}, {member, 1000, 100}};
  for (const Case& c : cases) {
    EXPECT_EQ(FILE_rawseek(c.handle, c.offset), 1);
    EXPECT_EQ(FILE_rawtell(c.handle), c.position) << c.offset;
  }
}

// Two slots make the limit easy to reach. Disk files and members share them, so both kinds of open
// are refused, and the handles already given out keep working.
TEST_F(RawFileTest, AFullTableRefusesTheNextOpenAndKeepsItsHandles) {
  FILE_rawshutdown();
  init(2);
  writeFile(fs::current_path() / "f.dat", patternBytes(10));
  int32_t first;
  int32_t second;
  int32_t third = 99;
  ASSERT_EQ(FILE_rawopen("f.dat", FILE_READONLY, &first), 1);
  ASSERT_EQ(FILE_rawopen("f.dat", FILE_READONLY, &second), 1);
  EXPECT_EQ(FILE_rawopen("f.dat", FILE_READONLY, &third), 0);
  EXPECT_EQ(third, 0);
  EXPECT_EQ(FILE_rawopenmember("x", 1, 0, &third), 0);
  uint8_t byte;
  EXPECT_EQ(FILE_rawread(first, &byte, 1), 1);
  EXPECT_EQ(FILE_rawread(second, &byte, 1), 1);
  FILE_rawclose(first);
  EXPECT_EQ(FILE_rawopen("f.dat", FILE_READONLY, &third), 1);
  // A handle number returns to use after a close, so an old copy of it would then refer to the new
  // file.
  EXPECT_EQ(third, first) << "the freed slot is used again";
}

// Covers zero, a positive number, one beyond the eight slots and one that was valid until it was
// closed. Nothing is opened after the close, since that could take the slot and make the old
// number valid again.
TEST_F(RawFileTest, BadHandlesAreRefusedWithTheInvalidHandleError) {
  const std::vector<uint8_t> data = patternBytes(10);
  int32_t closed;
  FILE_rawopenmember(data.data(), 10, 0, &closed);
  FILE_rawclose(closed);
  uint8_t byte;
  uint32_t flags;
  int32_t size;
  for (int32_t handle : {0, 5, -9, closed}) {
    EXPECT_EQ(FILE_rawread(handle, &byte, 1), 0) << handle;
    EXPECT_EQ(FILE_lasterror(), host::FILE_ERROR_INVALID_HANDLE);
    EXPECT_EQ(FILE_rawseek(handle, 0), 0);
    EXPECT_EQ(FILE_rawinfo(handle, &flags, &size), 0);
    EXPECT_EQ(FILE_rawclose(handle), 0);
    EXPECT_EQ(FILE_rawview(handle), nullptr);
  }
}

// Checks that names written for drive letters and backslashes work on the host's own paths, and
// that comparisons ignore case.
TEST_F(RawFileTest, PathHelpers) {
  EXPECT_EQ(FILE_fullpath("c:\\game\\x.dat"), 'C');
  // Devices count from A as 1, so D is 4. Drive C gives 0 like a relative path, because both mean
  // the game folder. A member after the bar does not change the answer.
  EXPECT_EQ(FILE_pathdevice("D:\\x.dat"), 4);
  EXPECT_EQ(FILE_pathdevice("gamedata/x.dat"), 0);
  EXPECT_EQ(FILE_pathdevice("C:\\arch.viv|member"), 0);
  char root[64];
  const struct {
    const char* path;
    const char* root;
  } roots[] = {{"C:\\games\\x", "C:\\"}, {"\\\\server\\share\\dir\\x", "\\\\server\\share\\"}, {"/home/x", "/"},
               {"relative", ""}};
  for (const auto& c : roots) {
    FILE_pathroot(c.path, root, sizeof(root));
    EXPECT_STREQ(root, c.root);
  }
  EXPECT_EQ(FILE_driveletter("C:\\x"), 'C');
  EXPECT_EQ(FILE_driveletter("x.dat"), 'C') << "the game folder is drive C";
  EXPECT_EQ(FILE_driveletter("Q:\\x"), 0);
  writeFile(fs::current_path() / "Sub" / "File.dat", {});
  char full[260];
  // Finds the real spelling on disk for a name typed in another case, which matters where the file
  // system tells the cases apart.
  ASSERT_TRUE(FILE_fullpathcase("SUB\\FILE.DAT", full, sizeof(full)));
  EXPECT_EQ(std::string(full), (fs::current_path() / "Sub" / "File.dat").string());
  EXPECT_LT(FILE_namecompare("abc", "ABD"), 0);
  EXPECT_EQ(FILE_namecompare("Name.VIV", "name.viv"), 0);
  // Paths are the same when they differ only in case or in the kind of slash. Other characters are
  // compared exactly, so a slash and an underscore differ.
  EXPECT_TRUE(FILE_samepath("GUI\\BG.VIV", "gui/bg.viv"));
  EXPECT_FALSE(FILE_samepath("gui/bg.viv", "gui/bg.viv2"));
  EXPECT_FALSE(FILE_samepath("gui/bg", "gui_bg"));
  const uint8_t bytes[] = {0x12, 0x34, 0x56, 0x78, 0x9A};
  EXPECT_EQ(FILE_readbe(bytes, 3), 0x123456u);
  // Five bytes don't fit the 32-bit result, so the answer is 0 and not a cut-off number.
  EXPECT_EQ(FILE_readbe(bytes, 5), 0u);
  EXPECT_GT(FILE_diskfree("C:\\"), 0u);
}

}  // namespace
