/*
 * Checks the blocking file calls, which finish their work before they return: whole-file save and
 * load, loads of archive headers and packed files, and open, read, write and close by handle.
 * Loaded blocks belong to the caller, who frees them with MEM_free. The quiet forms differ from
 * the plain ones only in reporting no error, so the tests compare the captured error text as well
 * as the results. Archive members are reached through the same load calls once their archive has
 * been opened.
 */
#include "platform/files/fileapi.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "file_fixture.h"
#include "platform/files/bigfile.h"
#include "platform/files/file.h"
#include "platform/memory/heap.h"
#include "platform/files/pack.h"

namespace {

// Makes test bytes that do not repeat from one 8 KB piece to the next. With i * 7 alone, bytes 0
// and 8192 would both be 0; adding i / 251 makes the second one 32, so swapped or repeated pieces
// are noticed.
Bytes pattern(size_t n) {
  Bytes bytes(n);
  for (size_t i = 0; i < n; ++i) bytes[i] = static_cast<uint8_t>(i * 7 + i / 251);
  return bytes;
}

using FileApiTest = FileSystemTest;

TEST_F(FileApiTest, SaveAndLoadRoundTripInPieces) {
  Bytes data = pattern(100000);  // thirteen 8 KB pieces
  ASSERT_TRUE(FILE_save("round.bin", data.data(), static_cast<int32_t>(data.size())));
  EXPECT_EQ(FILE_size("round.bin"), 100000);
  int32_t length = 0;
  void* loaded = FILE_loadlen("round.bin", &length, 0);
  ASSERT_NE(loaded, nullptr);
  EXPECT_EQ(length, 100000);
  EXPECT_EQ(bytesAt(loaded, length), data);
  EXPECT_EQ(MEM_size(loaded), 100000);
  MEM_free(loaded);
}

TEST_F(FileApiTest, SaveReplacesALongerFile) {
  file("replace.bin", pattern(5000));
  Bytes shorter = {1, 2, 3};
  // The old file is longer, so a save that only wrote over its start would leave 5000 bytes.
  ASSERT_TRUE(FILE_save("replace.bin", shorter.data(), 3));
  EXPECT_EQ(std::filesystem::file_size("replace.bin"), 3u);
}

// A failed rename is an error return with a debug print, never the error
// output (fatal where none is installed).
TEST_F(FileApiTest, ReplaceRenamesAFinishedFileOrReturnsFalse) {
  file("kept.bin", pattern(10));
  EXPECT_FALSE(FILE_replace("absent.tmp", "kept.bin"));
  EXPECT_EQ(capturedErrors(), "");
  // A failed replace must leave the target as it was.
  EXPECT_EQ(std::filesystem::file_size("kept.bin"), 10u);
  file("new.tmp", pattern(3));
  EXPECT_TRUE(FILE_replace("new.tmp", "kept.bin"));
  EXPECT_EQ(std::filesystem::file_size("kept.bin"), 3u);
  EXPECT_FALSE(std::filesystem::exists("new.tmp"));
  EXPECT_FALSE(FILE_replace(nullptr, "kept.bin"));
}

TEST_F(FileApiTest, MissingFilesReportOnlyInTheReportingForms) {
  // The quiet forms go first, while no error has been captured that could hide one of theirs.
  EXPECT_EQ(FILE_loadquiet("missing.bin", 0), nullptr);
  EXPECT_EQ(FILE_sizequiet("missing.bin"), 0);
  EXPECT_EQ(capturedErrors(), "");
  EXPECT_EQ(FILE_load("missing.bin", 0), nullptr);
  EXPECT_NE(capturedErrors().find("FILE_load - unable to open file missing.bin"), std::string::npos);
  EXPECT_EQ(FILE_size("missing.bin"), 0);
  EXPECT_NE(capturedErrors().find("FILE_size - unable to open file missing.bin"), std::string::npos);
  EXPECT_EQ(FILE_unpacksize("missing.bin"), 0u);
  EXPECT_NE(capturedErrors().find("FILE_unpacksize - unable to open file missing.bin"), std::string::npos);
}

TEST_F(FileApiTest, LoadIntoStopsAtTheBufferOrTheFile) {
  file("into.bin", pattern(20000));
  // The filler 0xEE shows where loading stopped: after a load of 9000 bytes, the byte at index
  // 9000 must still hold it.
  Bytes buffer(30000, 0xEE);
  EXPECT_EQ(FILE_loadinto("into.bin", buffer.data(), 9000), 9000);
  EXPECT_EQ(buffer[9000], 0xEE);
  // A limit of 0 means no limit, so the whole file of 20000 bytes is loaded.
  EXPECT_EQ(FILE_loadinto("into.bin", buffer.data(), 0), 20000);
  EXPECT_EQ(Bytes(buffer.begin(), buffer.begin() + 20000), pattern(20000));
  EXPECT_EQ(FILE_loadintoquiet("missing.bin", buffer.data(), 10), 0);
}

TEST_F(FileApiTest, LoadListIsTrueOnlyWhenEveryFileLoads) {
  file("a.bin", Bytes{1});
  file("b.bin", Bytes{2});
  const char* both[] = {"a.bin", "b.bin"};
  void* blocks[2] = {};
  EXPECT_TRUE(FILE_loadlistquiet(2, both, blocks, 0));
  EXPECT_EQ(*static_cast<uint8_t*>(blocks[1]), 2);
  MEM_free(blocks[0]);
  MEM_free(blocks[1]);
  const char* oneMissing[] = {"a.bin", "c.bin"};
  // The result is false, yet a.bin was loaded: its block still belongs to the caller, and the
  // failed entry is set to null.
  EXPECT_FALSE(FILE_loadlistquiet(2, oneMissing, blocks, 0));
  EXPECT_EQ(blocks[1], nullptr);
  MEM_free(blocks[0]);
  // An empty list counts as a failure.
  EXPECT_FALSE(FILE_loadlistquiet(0, both, blocks, 0));
}

TEST_F(FileApiTest, LoadByHeader) {
  Bytes small;
  ASSERT_TRUE(BIGF_build({2}, {{"m", pattern(60)}}, &small));
  ASSERT_LT(small.size(), 120u);
  file("small.viv", small);
  void* header = FILE_loadbyheader("small.viv", 0);
  ASSERT_NE(header, nullptr);
  // The block has the fixed FILE_HEADER_BYTES here, not the length of the small archive.
  EXPECT_EQ(MEM_size(header), FILE_HEADER_BYTES);
  EXPECT_EQ(bytesAt(header, small.size()), small);
  MEM_free(header);

  std::vector<BigfMember> many;
  // Two hundred long names push the header past FILE_HEADER_BYTES, so the block must have the
  // header's real length.
  for (int i = 0; i < 200; ++i) many.push_back({"member_with_a_long_name_" + std::to_string(i), Bytes{1, 2}});
  Bytes large;
  ASSERT_TRUE(BIGF_build({2}, many, &large));
  file("large.viv", large);
  uint32_t headerLength = BIGF_headersize(large.data(), large.size());
  ASSERT_GT(headerLength, static_cast<uint32_t>(FILE_HEADER_BYTES));
  header = FILE_loadbyheader("large.viv", 0);
  ASSERT_NE(header, nullptr);
  EXPECT_EQ(MEM_size(header), static_cast<int32_t>(headerLength));
  EXPECT_EQ(bytesAt(header, headerLength), Bytes(large.begin(), large.begin() + headerLength));
  uint32_t offset = 0;
  // Finding the last member shows that the header was loaded to its end; the capitals show that
  // names match without regard to case.
  EXPECT_NE(BIGF_find(static_cast<uint8_t*>(header), headerLength, "MEMBER_WITH_A_LONG_NAME_199", 0, &offset, nullptr),
            nullptr);
  MEM_free(header);

  file("plain.txt", pattern(5000));
  EXPECT_EQ(FILE_loadbyheader("plain.txt", 0), nullptr);
}

TEST_F(FileApiTest, LoadPackUnpacksOrHandsBackFromTheOtherEnd) {
  Bytes data = pattern(50000);
  file("packed.bin", packedOf(data));
  EXPECT_EQ(FILE_unpacksize("packed.bin"), 50000u);
  void* unpacked = FILE_loadpack("packed.bin", 0);
  ASSERT_NE(unpacked, nullptr);
  EXPECT_EQ(bytesAt(unpacked, 50000), data);
  // MEM_HIGH tells the two results apart: the unpacked block lacks it, while a file that was not
  // packed is handed back in a block that has it.
  EXPECT_EQ(MEM_flags(unpacked) & MEM_HIGH, 0u);
  MEM_free(unpacked);

  file("plain.bin", data);
  EXPECT_EQ(FILE_unpacksize("plain.bin"), 0u);
  void* plain = FILE_loadpack("plain.bin", 0);
  ASSERT_NE(plain, nullptr);
  EXPECT_EQ(bytesAt(plain, 50000), data);
  EXPECT_EQ(MEM_flags(plain) & MEM_HIGH, MEM_HIGH);
  MEM_free(plain);

  Bytes corrupt = packedOf(data);
  // Cutting the data in half leaves the header whole, so the failure comes from unpacking and not
  // from failing to recognise the file.
  corrupt.resize(corrupt.size() / 2);
  file("corrupt.bin", corrupt);
  EXPECT_EQ(FILE_loadpack("corrupt.bin", 0), nullptr);
  EXPECT_NE(capturedErrors().find("FILE_loadpack - unable to unpack file corrupt.bin"), std::string::npos);

  Bytes buffer(100);
  // The buffer sets the limit: the first 100 of 50000 unpacked bytes are written and counted.
  EXPECT_EQ(FILE_loadpackat("packed.bin", buffer.data(), 100), 100);
  EXPECT_EQ(buffer, Bytes(data.begin(), data.begin() + 100));
}

TEST_F(FileApiTest, LoadPackUnpacksKindsWithASkippedSizeField) {
  const Bytes data = pattern(50000);
  const Bytes packed = packedOf(data);
  ASSERT_EQ(packed[0], 0x10);
  // The header of this kind takes five bytes, two for the kind and three for the size. The packed
  // data after it is reused unchanged behind the longer headers below.
  const Bytes stream(packed.begin() + 5, packed.end());
  // The first size field (7) is skipped; the second is the unpacked size.
  Bytes short3 = {0x11, 0xFB, 0x00, 0x00, 0x07, packed[2], packed[3], packed[4]};
  // Here the size fields are four bytes wide, so the three size bytes get a leading zero.
  Bytes long4 = {0x91, 0xFB, 0x00, 0x00, 0x00, 0x07, 0x00, packed[2], packed[3], packed[4]};
  for (Bytes* kind : {&short3, &long4}) {
    kind->insert(kind->end(), stream.begin(), stream.end());
    file("twofields.bin", *kind);
    void* unpacked = FILE_loadpack("twofields.bin", 0);
    ASSERT_NE(unpacked, nullptr) << std::hex << int{(*kind)[0]};
    // A size of 7 here would mean that the first field had been taken for the unpacked size.
    EXPECT_EQ(MEM_size(unpacked), 50000);
    EXPECT_EQ(bytesAt(unpacked, 50000), data);
    MEM_free(unpacked);
    Bytes buffer(200);
    EXPECT_EQ(FILE_loadpackat("twofields.bin", buffer.data(), 200), 200);
    EXPECT_EQ(buffer, Bytes(data.begin(), data.begin() + 200));
  }
}

TEST_F(FileApiTest, ArchiveMembersThroughArchivePaths) {
  Bytes archive;
  ASSERT_TRUE(BIGF_build({2}, {{"gamedata/one.txt", pattern(10)}, {"two.bin", packedOf(pattern(3000))}}, &archive));
  file("data.viv", archive);
  int32_t id = 0;
  ASSERT_TRUE(FILE_openbig("data.viv", 0, FILE_CALL_PRIORITY, &id));
  EXPECT_LT(id, 0);
  struct Row {
    const char* path;
    int32_t length;
  };
  // The member is found with its archive named, with nothing before the bar and with no bar at
  // all. The last row fails because other.viv is not open, although the member exists in data.viv.
  const Row rows[] = {{"data.viv|gamedata/one.txt", 10}, {"DATA.VIV|GAMEDATA/ONE.TXT", 10}, {"|gamedata/one.txt", 10},
                      {"gamedata/one.txt", 10}, {"data.viv|missing", 0}, {"other.viv|gamedata/one.txt", 0}};
  for (const Row& row : rows) {
    // Starts at -1 so that a length of 0 shows the failed load wrote it.
    int32_t length = -1;
    void* loaded = FILE_loadlenquiet(row.path, &length, 0);
    EXPECT_EQ(length, row.length) << row.path;
    if (loaded) {
      EXPECT_EQ(bytesAt(loaded, length), pattern(10)) << row.path;
    }
    MEM_free(loaded);
  }
  void* unpacked = FILE_loadpack("data.viv|two.bin", 0);
  ASSERT_NE(unpacked, nullptr);
  EXPECT_EQ(bytesAt(unpacked, 3000), pattern(3000));
  MEM_free(unpacked);
  EXPECT_TRUE(FILE_closebig(id, FILE_CALL_PRIORITY));
  // Members can be reached only while their archive is open.
  EXPECT_EQ(FILE_loadquiet("|gamedata/one.txt", 0), nullptr);
  EXPECT_FALSE(FILE_closebig(id, FILE_CALL_PRIORITY));
}

TEST_F(FileApiTest, MemberOutsideTheArchiveIsRefused) {
  Bytes archive;
  ASSERT_TRUE(BIGF_build({2}, {{"m", pattern(10)}}, &archive));
  archive[20 + 3] = 0xFF;  // the member's size runs past the archive's end
  file("bad.viv", archive);
  int32_t id = 0;
  // Opening succeeds in spite of the bad size; it is the load of the member that fails.
  ASSERT_TRUE(FILE_openbig("bad.viv", 0, FILE_CALL_PRIORITY, &id));
  EXPECT_EQ(FILE_loadquiet("bad.viv|m", 0), nullptr);
  FILE_closebig(id, FILE_CALL_PRIORITY);
}

TEST_F(FileApiTest, HandleCallsAndQueuedChecks) {
  int32_t handle = 0;
  ASSERT_TRUE(FILE_open("handle.bin", FILE_SAVE_FLAGS, 50, &handle));
  Bytes data = pattern(20000);
  EXPECT_EQ(FILE_write(handle, 0, data.data(), 20000, 50), 20000);
  EXPECT_EQ(FILE_handlesize(handle, 50), 20000);
  Bytes back(5000);
  // Asks for 8000 bytes at 15000, but the file ends at 20000, so 5000 are read.
  EXPECT_EQ(FILE_read(handle, 15000, back.data(), 8000, 50), 5000);
  EXPECT_EQ(back, Bytes(data.begin() + 15000, data.end()));
  EXPECT_TRUE(FILE_setend(handle, 100, 50));
  EXPECT_TRUE(FILE_close(handle, 50));
  EXPECT_TRUE(FILE_existsdefault("handle.bin"));
  EXPECT_TRUE(FILE_deletequeued("handle.bin", 50));
  EXPECT_FALSE(FILE_existsqueued("handle.bin", 50));
  EXPECT_FALSE(FILE_open("missing.bin", FILE_READONLY, 50, &handle));
  // The variable still held the closed handle, and the failed open sets it to 0.
  EXPECT_EQ(handle, 0);
}

}  // namespace
