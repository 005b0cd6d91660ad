/*
 * Compares three ways of getting members out of one archive: a loader that collects requests and
 * resolves them in one batch, a header object that reads single members, and an archive held whole
 * in memory. The batch loader depends on its order of calls: Init, AddFile, Request, ResolveAll,
 * Find and finally Release. In each case a packed member arrives unpacked, in a heap block that
 * the caller frees with MEM_free.
 */
#include "platform/files/multiple_file_loader.h"

#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <string>

#include "archive_files.h"
#include "captured_errors.h"
#include "platform/files/file.h"
#include "platform/files/fileloc.h"
#include "platform/memory/heap.h"
#include "platform/memory/memory.h"
#include "platform/files/preloaded_archive.h"
#include "platform/settings/settings.h"
#include "platform/files/viv_header.h"
#include "temp_home.h"

namespace {

namespace fs = std::filesystem;

// Sets up one archive of three members and a loose file beside it. The middle member is packed and
// its neighbours are not, so a reader that mixes up the two forms or miscounts a stored size shows
// it here. loose.txt serves both as a request the archive can't satisfy and as a file that is no
// archive.
class ArchiveLoaderTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(NSMEM_ensureinit());
    captureErrors();
    std::memset(&g_Settings, 0, sizeof(g_Settings));
    std::snprintf(g_Settings.gameFolder, SETTINGS_PATH, "%s/", (home.root / "game").c_str());
    writeArchive(home.root / "game" / "arena.viv",
                 {{"arena/ice.fsh", textOf("ice")},
                  {"arena/boards.fsh", packedOf(textOf("boards boards boards"))},
                  {"arena/glass.fsh", textOf("glass")}});
    writeFile(home.root / "game" / "loose.txt", textOf("loose"));
    FILELOC_start();
  }
  void TearDown() override { FILE_shutdown(); }

  TempHome home;
};

TEST_F(ArchiveLoaderTest, DirectoryOnlyArchiveGivesEachRequestItsOwnCopy) {
  CMultipleFileLoader loader;
  ASSERT_TRUE(loader.Init(8, 2, 0));
  EXPECT_EQ(loader.AddFile("arena.viv", false), 1);
  loader.Request("arena/glass.fsh", 1);
  loader.Request("ARENA/BOARDS.FSH", 1);
  loader.Request("arena/boards.fsh", 0);
  loader.Request("loose.txt", 1);
  // Of the four requests only loose.txt is not in the added archive's directory. It is still
  // served by ResolveAll, from disk.
  EXPECT_EQ(loader.Unheld(), 1);
  loader.ResolveAll();
  int32_t size = 0;
  // Find matches the start of a name, so arena/glass is enough for arena/glass.fsh.
  void* glass = loader.Find("arena/glass", &size);
  ASSERT_NE(glass, nullptr);
  EXPECT_EQ(bytesAt(glass, static_cast<size_t>(size)), textOf("glass"));
  void* first = loader.Find("arena/boards", &size);
  // The same prefix again gives the next match that was not handed out yet, in the order of the
  // requests. The size is not asked for because both copies have the same 20 bytes.
  void* second = loader.Find("arena/boards", nullptr);
  ASSERT_NE(first, nullptr);
  ASSERT_NE(second, nullptr);
  EXPECT_NE(first, second);
  EXPECT_EQ(bytesAt(first, static_cast<size_t>(size)), textOf("boards boards boards"));
  EXPECT_EQ(bytesAt(second, static_cast<size_t>(size)), textOf("boards boards boards"));
  // Placement 0 puts the copy at the heap's high end.
  EXPECT_EQ(MEM_flags(first) & MEM_HIGH, 0u);
  // The second block answers the request made with placement 0 and the first the one made with 1,
  // so the flags also confirm the order in which Find hands them out.
  EXPECT_EQ(MEM_flags(second) & MEM_HIGH, MEM_HIGH);
  void* loose = loader.Find("loose.txt", &size);
  ASSERT_NE(loose, nullptr);
  EXPECT_EQ(bytesAt(loose, static_cast<size_t>(size)), textOf("loose"));
  EXPECT_EQ(loader.Find("never requested"), nullptr);
  // A third fetch of an exhausted prefix gives the first match again.
  EXPECT_EQ(loader.Find("arena/boards"), first);
  // Blocks fetched with Find belong to the caller. They are freed before Release, which therefore
  // must not touch them again.
  for (void* block : {glass, first, second, loose}) MEM_free(block);
  testing::internal::CaptureStdout();
  loader.Release();
  // Release prints a warning for a block that nobody fetched, so empty output means all four
  // requests were collected.
  EXPECT_EQ(testing::internal::GetCapturedStdout(), "");
}

// With true the archive is read in whole, and requests are answered from that copy. Two members
// are requested and one is fetched, so Release must warn about ice.fsh alone: boards.fsh was
// collected, and glass.fsh was never asked for. The output is compared in full, so a second
// warning would fail the test.
TEST_F(ArchiveLoaderTest, WholeArchiveAndTheNeverUsedWarning) {
  CMultipleFileLoader loader;
  ASSERT_TRUE(loader.Init(4, 1, 0));
  loader.AddFile("arena.viv", true);
  loader.Request("arena/ice.fsh", 1);
  loader.Request("arena/boards.fsh", 1);
  loader.ResolveAll();
  int32_t size = 0;
  void* boards = loader.Find("arena/boards.fsh", &size);
  ASSERT_NE(boards, nullptr);
  EXPECT_EQ(bytesAt(boards, static_cast<size_t>(size)), textOf("boards boards boards"));
  MEM_free(boards);
  testing::internal::CaptureStdout();
  loader.Release();
  EXPECT_EQ(testing::internal::GetCapturedStdout(),
            "****WARNING FILE arena/ice.fsh WAS LOADED AND NEVER USED - NOW DEALLOCATING\n");
}

// Lookups ignore case, and offsets grow in the order the members were written. Zero means no such
// member, which can't clash with a real one because the archive's own header lies at offset 0.
// Open returns false both for a file that is no archive and for a file that is not there, and the
// same object can be opened again after Close.
TEST_F(ArchiveLoaderTest, VivHeaderReadsSingleMembers) {
  VIVHeader header;
  ASSERT_TRUE(header.Open("arena.viv"));
  EXPECT_EQ(header.Count(), 3);
  Bytes image;
  ASSERT_TRUE(BIGF_build({}, {{"arena/ice.fsh", textOf("ice")}}, &image));
  uint32_t firstOffset = header.MemberOffset("arena/ice.fsh");
  EXPECT_NE(firstOffset, 0u);
  EXPECT_EQ(header.MemberOffset("ARENA/ICE.FSH"), firstOffset);
  EXPECT_GT(header.MemberOffset("arena/glass.fsh"), header.MemberOffset("arena/boards.fsh"));
  EXPECT_EQ(header.MemberOffset("arena/none"), 0u);
  void* boards = header.LoadMember("Arena/Boards.fsh", 0);
  ASSERT_NE(boards, nullptr);
  EXPECT_EQ(bytesAt(boards, 20), textOf("boards boards boards"));
  MEM_free(boards);
  EXPECT_EQ(header.LoadMember("arena/none", 0), nullptr);
  header.Close();
  EXPECT_FALSE(header.Open("loose.txt"));
  EXPECT_FALSE(header.Open("missing.viv"));
}

// Starts from a valid archive of one member and damages one header field at a time. Numbers here
// are stored high byte first, so setting byte 8 turns the count 1 into 0x7F000001. Open must
// compare such values with the real file size before it walks the entries.
TEST_F(ArchiveLoaderTest, VivHeaderRefusesACountItsDirectoryCannotHold) {
  Bytes image;
  ASSERT_TRUE(BIGF_build({}, {{"m", textOf("x")}}, &image));
  image[8] = 0x7F;  // a count of about two thousand million entries
  writeFile(home.root / "game" / "count.viv", image);
  VIVHeader header;
  EXPECT_FALSE(header.Open("count.viv"));
  // The count is put back first, so the second refusal can only come from the directory length.
  image[8] = 0;
  image[15] = 0xF0;  // a directory past the file's end
  writeFile(home.root / "game" / "length.viv", image);
  EXPECT_FALSE(header.Open("length.viv"));
}

// An object with nothing loaded answers calmly: a placeholder name, null for a member and 0 from
// Free. Free returns 1 when it did release an archive, and the placeholder name is back
// afterwards.
TEST_F(ArchiveLoaderTest, PreloadedArchive) {
  CPreloadedArchive archive;
  EXPECT_EQ(archive.Name(), "NoFileLoaded");
  EXPECT_EQ(archive.LoadMember("arena/ice.fsh", 0), nullptr);
  EXPECT_EQ(archive.Free(), 0);
  const char names[] = "arena.viv\0next.viv\0";
  // Load takes the first name of a zero-separated list and returns where the next one begins, so a
  // caller can walk the list. arena.viv has 9 characters plus its zero, hence 10.
  EXPECT_EQ(archive.Load(names, 0), names + 10);
  EXPECT_EQ(archive.Name(), "arena.viv");
  // Slashes of either kind match, but the folder is part of the name, so plain ice.fsh is not
  // found.
  EXPECT_TRUE(archive.HasMember("arena\\ice.fsh"));
  EXPECT_FALSE(archive.HasMember("ice.fsh"));
  void* boards = archive.LoadMember("arena\\boards.fsh", 0);
  ASSERT_NE(boards, nullptr);
  EXPECT_EQ(MEM_size(boards), 20);
  EXPECT_EQ(bytesAt(boards, 20), textOf("boards boards boards"));
  MEM_free(boards);
  EXPECT_EQ(archive.Free(), 1);
  EXPECT_EQ(archive.Name(), "NoFileLoaded");
}

}  // namespace
