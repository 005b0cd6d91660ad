/*
 * Tests the disk cache, which keeps copies of files in a folder of its own and opens them in place
 * of the originals. A copy comes from CacheDataFile or from a load with FILE_CACHE_FLAG, and an
 * index file lists the entries so that the next start knows them again. The tests look at the
 * results from two sides, through the FCACHE_ calls and in the folder on disk. Settings come
 * first, then FCACHE_start, and a shutdown followed by another start plays the part of a program
 * restart.
 */
#include "platform/files/fcache.h"

#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "fake_system.h"
#include "file_fixture.h"
#include "fuzz_seed.h"
#include "host/files/file_path.h"
#include "host/system/folders.h"
#include "platform/files/fileapi.h"
#include "platform/files/rawfile.h"
#include "platform/memory/heap.h"
#include "platform/runtime/crc32.h"

namespace {

std::vector<uint8_t> readBytes(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

void writeBytes(const std::filesystem::path& path, const std::vector<uint8_t>& bytes) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
}

// Gives an empty vector when nothing could be loaded, so a missing file and an empty one look the
// same here.
std::vector<uint8_t> loaded(const char* path, uint32_t flags = 0) {
  int32_t length = 0;
  uint8_t* block = static_cast<uint8_t*>(FILE_loadlenquiet(path, &length, flags));
  std::vector<uint8_t> bytes(block, block + (block ? length : 0));
  MEM_free(block);
  return bytes;
}

}  // namespace

// The cache keeps its settings outside the fixture, so each test begins with an empty record and
// ends with a shutdown. Otherwise a folder from one test would stay in force in the next.
class DiskCache : public FileSystemTest {
 protected:
  void SetUp() override {
    FileSystemTest::SetUp();
    host::setPathRoots("", "", "");
    FileSysSettings none{};  // no cache folder until a test configures one
    // The size tells the cache how much of the record is filled in, and fields beyond it are not
    // read.
    none.size = sizeof(none);
    FCACHE_setsettings(&none);
    std::filesystem::create_directories(host::userDataFolder());
    // The place on disk where "u:\cache" leads. The folder is not created here, so a test can
    // check that it stays absent.
    cacheFolder = std::filesystem::path(host::userDataFolder()) / "cache";
  }
  void TearDown() override {
    FCACHE_shutdown();
    FileSystemTest::TearDown();
  }
  // Configures the cache folder "U:\cache" with a limit and a disk reserve, and starts the cache.
  void Configure(uint64_t limit, uint64_t reserve = 0) {
    FileSysSettings settings{};
    settings.size = sizeof settings;
    settings.cacheFolder = "u:\\cache";
    settings.cacheLimit = limit;
    settings.sourceRoot = "d:\\";
    settings.diskReserve = reserve;
    FCACHE_setsettings(&settings);
    // A failed ASSERT leaves only Configure, and the calling test would go on.
    ASSERT_TRUE(FCACHE_start());
  }

  // Stands in for the machine and reports diskBytes as the free disk space, so the reserve can be
  // tested without filling a disk.
  FakeSystem machine;
  std::filesystem::path cacheFolder;
};

TEST_F(DiskCache, WithoutAFolderNothingIsRedirectedOrCopied) {
  file("data.bin", {1, 2, 3});
  // Without a folder the cache does not start. The load flag below is then without effect, and the
  // file is read as usual.
  EXPECT_FALSE(FCACHE_start());
  EXPECT_EQ(loaded("data.bin", FILE_CACHE_FLAG), (std::vector<uint8_t>{1, 2, 3}));
  EXPECT_EQ(FCACHE_lookup("data.bin"), 0);
  EXPECT_EQ(CacheDataFile("data.bin", "abc", 3, FCACHE_COPY_PRIORITY), 0);
  EXPECT_EQ(FCACHE_count(), 0);
  EXPECT_EQ(readBytes(home.root / "game" / "data.bin"), (std::vector<uint8_t>{1, 2, 3}));
  EXPECT_FALSE(std::filesystem::exists(cacheFolder));
}

TEST_F(DiskCache, ACachedCopyIsOpenedInPlaceOfTheFile) {
  Configure(1000);
  std::filesystem::create_directories(home.root / "game" / "sub");
  // The file holds two bytes of 9 while the copy will hold "copy", so the contents tell which of
  // the two was opened.
  file("sub/a.dat", {9, 9});
  ASSERT_EQ(CacheDataFile("sub\\a.dat", "copy", 4, FCACHE_COPY_PRIORITY), 1);
  EXPECT_EQ(FCACHE_lookup("sub\\a.dat"), 1);
  EXPECT_EQ(FCACHE_lookup("SUB\\A.DAT"), 1);
  // Case and a leading ".\" make no difference to the lookup.
  EXPECT_EQ(FCACHE_lookup(".\\sub\\a.dat"), 1);
  EXPECT_EQ(FCACHE_lookup("C:\\sub\\a.dat"), 0);  // a drive path is never looked up
  EXPECT_EQ(FCACHE_lookup("\\sub\\a.dat"), 0);
  EXPECT_EQ(readBytes(cacheFolder / "sub" / "a.dat"), (std::vector<uint8_t>{'c', 'o', 'p', 'y'}));
  EXPECT_EQ(loaded("sub\\a.dat"), (std::vector<uint8_t>{'c', 'o', 'p', 'y'}));
  int32_t handle = 0;
  // FILE_NOCACHE opens the original in spite of the copy. The read asks for 4 bytes and gets the 2
  // that the file has.
  ASSERT_EQ(FILE_rawopen("sub\\a.dat", FILE_READONLY | FILE_NOCACHE, &handle), 1);
  uint8_t original[4] = {};
  EXPECT_EQ(FILE_rawread(handle, original, 4), 2);
  EXPECT_EQ(original[0], 9);
  FILE_rawclose(handle);
  EXPECT_EQ(CacheDataFile("sub\\a.dat", "again", 5, FCACHE_COPY_PRIORITY), 1);  // already cached
  // Still the 4 bytes of "copy". The second call reported success because an entry exists, but it
  // neither replaced nor added anything.
  EXPECT_EQ(FCACHE_cachedbytes(), 4u);
}

// Both bounds are strict: the total must stay below the limit, and the space left on the disk must
// stay above the reserve. With 1000 free and 900 in reserve, 99 bytes leave 901 and are taken,
// while 100 leave exactly 900 and are refused.
TEST_F(DiskCache, TheLimitAndTheDiskReserveRefuseCopies) {
  struct Case {
    uint64_t limit;
    uint64_t reserve;
    uint64_t disk;
    int32_t length;
    int cached;
  };
  const Case cases[] = {
      {100, 0, 1u << 30, 100, 0},  // the total would reach the limit exactly
      {100, 0, 1u << 30, 99, 1},
      {1000, 900, 1000, 100, 0},   // 900 bytes would stay free: not above the reserve
      {1000, 900, 1000, 99, 1},
      {1000, 0, 50, 60, 0},        // more than the disk holds
  };
  int n = 0;
  for (const Case& c : cases) {
    Configure(c.limit, c.reserve);
    // Set after the start, and it still counts, because the free space is asked for when a copy is
    // made.
    machine.diskBytes = c.disk;
    const std::string name = "f" + std::to_string(n++) + ".dat";
    const std::vector<char> data(size_t(c.length), 'x');
    EXPECT_EQ(CacheDataFile(name.c_str(), data.data(), c.length, FCACHE_COPY_PRIORITY), c.cached) << name;
    // A refused copy must not leave a file behind either.
    EXPECT_EQ(std::filesystem::exists(cacheFolder / name), c.cached == 1) << name;
    FCACHE_shutdown();
    // Removed after the shutdown, so the next case starts without an index or copies that would
    // count towards its limit.
    std::filesystem::remove_all(cacheFolder);
  }
}

TEST_F(DiskCache, TheTotalCountsEveryCopy) {
  Configure(100);
  EXPECT_EQ(CacheDataFile("a", std::string(60, 'a').data(), 60, FCACHE_COPY_PRIORITY), 1);
  // 60 + 40 = 100 is not below the limit. The refusal adds nothing to the total, so the next 39
  // bytes still fit and make 99.
  EXPECT_EQ(CacheDataFile("b", std::string(40, 'b').data(), 40, FCACHE_COPY_PRIORITY), 0);  // 100 reaches it
  EXPECT_EQ(CacheDataFile("c", std::string(39, 'c').data(), 39, FCACHE_COPY_PRIORITY), 1);
  EXPECT_EQ(FCACHE_cachedbytes(), 99u);
}

TEST_F(DiskCache, PathsOutsideTheFolderAreRefused) {
  Configure(1000);
  // The second path goes into "sub", back to the cache folder and then one level above it, so a
  // check for leading dots alone would miss it.
  for (const char* path : {"..\\escape.dat", "sub\\..\\..\\escape.dat", "C:\\x.dat", "/x.dat"})
    EXPECT_EQ(CacheDataFile(path, "x", 1, FCACHE_COPY_PRIORITY), 0) << path;
  EXPECT_FALSE(std::filesystem::exists(std::filesystem::path(host::userDataFolder()) / "escape.dat"));
  EXPECT_EQ(FCACHE_count(), 0);
}

TEST_F(DiskCache, TheIndexIsSortedAndSurvivesARestart) {
  Configure(1000);
  // Asking for the info of an unknown name adds an entry for it. Three names are listed this way,
  // in an unsorted order, but only b.dat gets a copy.
  for (const char* name : {"b.dat", "A.dat", "c.dat"}) FCACHE_info(name);
  ASSERT_EQ(CacheDataFile("b.dat", "bb", 2, FCACHE_COPY_PRIORITY), 1);
  ASSERT_TRUE(FCACHE_writeindex());
  const std::vector<uint8_t> image = readBytes(cacheFolder / "cache.dat");
  // The header and the entries follow each other without padding, and an entry begins with its
  // name.
  ASSERT_EQ(image.size(), size_t(FCACHE_HEADER + 3 * FCACHE_ENTRY));
  EXPECT_STREQ(reinterpret_cast<const char*>(image.data() + FCACHE_HEADER), "A.dat");
  EXPECT_STREQ(reinterpret_cast<const char*>(image.data() + FCACHE_HEADER + 2 * FCACHE_ENTRY), "c.dat");
  EXPECT_TRUE(FCACHE_checkindex(image.data(), image.size()));
  ExpectFuzzSeed("fcache_index", "three_entries", image);
  FCACHE_shutdown();
  // The copy is still on the disk, but nothing is looked up while the cache is off.
  EXPECT_EQ(FCACHE_lookup("b.dat"), 0);  // off
  Configure(1000);
  EXPECT_EQ(FCACHE_count(), 3);
  EXPECT_EQ(FCACHE_lookup("b.dat"), 1);
  EXPECT_EQ(FCACHE_lookup("a.dat"), 0);  // listed, not complete
  // Only the finished copy counts, the two bytes of b.dat. The other two entries came back from
  // the index without data.
  EXPECT_EQ(FCACHE_cachedbytes(), 2u);
}

// Damages one thing at a time in a valid index of two entries. Every variant must be rejected by
// FCACHE_checkindex, and a start that finds it must succeed with an empty cache, even though the
// copies themselves are still in the folder.
TEST_F(DiskCache, ACorruptIndexIsDiscarded) {
  Configure(1000);
  for (const char* name : {"a.dat", "b.dat"}) ASSERT_EQ(CacheDataFile(name, "xy", 2, FCACHE_COPY_PRIORITY), 1);
  ASSERT_TRUE(FCACHE_writeindex());
  FCACHE_shutdown();
  const std::vector<uint8_t> good = readBytes(cacheFolder / "cache.dat");
  ASSERT_TRUE(FCACHE_checkindex(good.data(), good.size()));

  // Changes that keep the CRC right where the fault is elsewhere.
  auto mendCrc = [](std::vector<uint8_t>& image) {
    int32_t count = 0;
    std::memcpy(&count, image.data() + 12, 4);
    const uint32_t crc = CRC32_compute(image.data() + FCACHE_HEADER, count * FCACHE_ENTRY);
    std::memcpy(image.data() + 8, &crc, 4);
  };
  std::vector<std::pair<const char*, std::vector<uint8_t>>> cases;
  std::vector<uint8_t> image = good;
  // Flips one bit in the first name and leaves the CRC as it was, so this case does test the CRC.
  image[FCACHE_HEADER + 1] ^= 1;
  cases.push_back({"entry changed", image});
  image = good;
  image[0] = 0;
  cases.push_back({"magic", image});
  image = good;
  // The CRC covers the entries and not the header, so magic, version and count need checks of
  // their own.
  image[4] = 2;
  cases.push_back({"version", image});
  image = good;
  // Announces three entries where the image holds two.
  image[12] = 3;
  cases.push_back({"count past the end", image});
  image = good;
  // Keeps one whole entry and 10 bytes of the second, while the count still says two.
  image.resize(FCACHE_HEADER + FCACHE_ENTRY + 10);
  cases.push_back({"cut short", image});
  cases.push_back({"header only part", std::vector<uint8_t>(good.begin(), good.begin() + 100)});
  image = good;
  // Fills the whole name field and leaves no room for a terminating zero, so reading it as a
  // string would run on into the rest of the entry.
  std::memset(image.data() + FCACHE_HEADER, 'z', FCACHE_NAME);
  mendCrc(image);
  cases.push_back({"name without end", image});
  image = good;
  // Turns "a.dat" into "c.dat" in front of "b.dat", which breaks the sorted order of the index.
  image[FCACHE_HEADER] = 'c';  // "c.dat" before "b.dat"
  mendCrc(image);
  cases.push_back({"out of order", image});
  image = good;
  // The largest positive 32-bit count, 2147483647. Multiplied by the entry size it overflows 32
  // bits, so the count has to be checked before it is used to work out a length.
  std::memcpy(image.data() + 12, "\xff\xff\xff\x7f", 4);
  cases.push_back({"huge count", image});
  for (const auto& [what, bytes] : cases) {
    EXPECT_FALSE(FCACHE_checkindex(bytes.data(), bytes.size())) << what;
    // Written while the cache is off, because the index is read at the start that follows.
    writeBytes(cacheFolder / "cache.dat", bytes);
    Configure(1000);
    EXPECT_EQ(FCACHE_count(), 0) << what;
    EXPECT_EQ(FCACHE_lookup("a.dat"), 0) << what;
    FCACHE_shutdown();
  }
}

TEST_F(DiskCache, TheLoadersCopyWhenAsked) {
  Configure(1000);
  file("plain.bin", {4, 5, 6});
  file("asked.bin", {7, 8});
  EXPECT_EQ(loaded("plain.bin"), (std::vector<uint8_t>{4, 5, 6}));
  EXPECT_EQ(loaded("asked.bin", FILE_CACHE_FLAG), (std::vector<uint8_t>{7, 8}));
  // A load without the flag leaves no copy, so being cached is a choice of the caller and not a
  // side effect of reading.
  EXPECT_EQ(FCACHE_lookup("plain.bin"), 0);
  EXPECT_EQ(FCACHE_lookup("asked.bin"), 1);
  EXPECT_EQ(readBytes(cacheFolder / "asked.bin"), (std::vector<uint8_t>{7, 8}));
}

TEST_F(DiskCache, SettingsAreNormalisedAndAShortRecordClearsTheRest) {
  Configure(1000, 5);
  FileSysSettings out{};
  // The caller fills in the size of its record before the settings are copied into it.
  out.size = sizeof out;
  FCACHE_getsettings(&out);
  // The drive letter is made upper case and a missing backslash is added at the end. "U:/other/"
  // further down already ends in a slash and stays as it is.
  EXPECT_STREQ(out.cacheFolder, "U:\\cache\\");
  EXPECT_STREQ(out.sourceRoot, "D:\\");
  EXPECT_EQ(out.cacheLimit, 1000u);
  FileSysSettings shorter{};
  // The record ends just before cacheLimit. The limit must then become 0, neither the 77 that lies
  // past the size nor the 1000 from the earlier settings.
  shorter.size = int32_t(offsetof(FileSysSettings, cacheLimit));
  shorter.cacheFolder = "U:/other/";
  shorter.cacheLimit = 77;  // past the size: not read
  FCACHE_setsettings(&shorter);
  FCACHE_getsettings(&out);
  EXPECT_STREQ(out.cacheFolder, "U:/other/");
  EXPECT_EQ(out.cacheLimit, 0u);
  EXPECT_EQ(out.diskReserve, 0u);
  EXPECT_EQ(out.sourceRoot, nullptr);
}

// The start value is an argument, and empty input returns it unchanged, so a sum can be continued
// over several blocks. For "A" the value 0x0041 is shifted right eight times, with 0xA001 mixed in
// whenever a 1 drops out, which ends at 0x30C0.
TEST(Crc16, ArcCheckValues) {
  struct Case {
    const char* text;
    uint16_t start;
    uint16_t crc;
  };
  const Case cases[] = {{"123456789", 0, 0xBB3D}, {"", FCACHE_CRC16_START, FCACHE_CRC16_START}, {"A", 0, 0x30C0}};
  for (const Case& c : cases)
    EXPECT_EQ(CRC16_compute(c.text, int32_t(std::strlen(c.text)), c.start), c.crc) << c.text;
}
