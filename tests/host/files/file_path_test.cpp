/*
 * Checks how file names written the Windows way, with drive letters, backslashes and any case, are
 * turned into paths under three root folders. The fixture makes the roots, registers them with the
 * resolver and offers two probes: one expects a path, the other a refusal and its error code.
 * Tests create the files they need first, because the answer depends on what is on disk.
 */
#include "host/files/file_path.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "host/files/file.h"
#include "temp_home.h"

namespace {

namespace fs = std::filesystem;

class FilePathTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // Each root ends in a slash, since the tests join names to it with a plain +.
    game = fs::current_path().string() + "/";
    install = (home.root / "install").string() + "/";
    user = (home.root / "user").string() + "/";
    fs::create_directories(install);
    fs::create_directories(user);
    host::setPathRoots(game, install, user);
  }
  void make(const fs::path& path) {
    fs::create_directories(path.parent_path());
    std::ofstream(path) << "x";
  }
  std::string resolved(const char* path) {
    std::string out;
    EXPECT_TRUE(host::resolvePath(path, &out)) << path;
    return out;
  }
  // The last error is cleared first, so a code left by an earlier call cannot pass for this one's.
  int refusal(const char* path) {
    std::string out;
    host::setLastFileError(0);
    EXPECT_FALSE(host::resolvePath(path, &out)) << path << " gave " << out;
    return host::lastFileError();
  }

  TempHome home;
  std::string game, install, user;
};

TEST_F(FilePathTest, DataNamesFindFilesInAnyCase) {
  make(game + "data/sub/file.txt");
  EXPECT_EQ(resolved("DATA\\Sub\\File.TXT"), game + "data/sub/file.txt");
  EXPECT_EQ(resolved("data/SUB/file.txt"), game + "data/sub/file.txt");
  // A name not on disk keeps the case it was given, under the folders found.
  EXPECT_EQ(resolved("DATA\\Sub\\New.TXT"), game + "data/sub/New.TXT");
}

TEST_F(FilePathTest, NamesDifferingOnlyInCaseFollowOneRule) {
  make(game + "Dup.txt");
  make(game + "DUP.TXT");
  make(game + "dup.txt");
  // The exact name wins; otherwise the first match in byte order.
  EXPECT_EQ(resolved("Dup.txt"), game + "Dup.txt");
  EXPECT_EQ(resolved("dup.txt"), game + "dup.txt");
  // Neither this name nor the next is on disk as spelled. Capitals sort before small letters, so
  // DUP.TXT comes ahead of Dup.txt and dup.txt.
  EXPECT_EQ(resolved("dUP.txt"), game + "DUP.TXT");
  EXPECT_EQ(resolved("DUP.txt"), game + "DUP.TXT");
}

TEST_F(FilePathTest, DriveLettersNameTheThreeRootFolders) {
  make(install + "cd/track.dat");
  make(user + "USER/save.gam");
  // C is the game folder, D the install folder and U the user folder, with the letter in either
  // case. A name with no slash after the colon starts at the root as well.
  struct Case {
    const char* path;
    std::string expected;
  } cases[] = {
      {"C:\\readme.txt", game + "readme.txt"},
      {"c:readme.txt", game + "readme.txt"},
      {"D:\\CD\\TRACK.DAT", install + "cd/track.dat"},
      {"u:/user/SAVE.GAM", user + "USER/save.gam"},
  };
  for (const Case& c : cases) EXPECT_EQ(resolved(c.path), c.expected) << c.path;
  EXPECT_EQ(refusal("Q:\\file.txt"), host::FILE_ERROR_NOT_FOUND);
  EXPECT_EQ(host::driveLetterOf(install + "cd/track.dat"), 'D');
  // A path under none of the roots has no drive letter, which is reported as 0.
  EXPECT_EQ(host::driveLetterOf("/etc/passwd"), 0);
}

TEST_F(FilePathTest, DotDotNeverClimbsOutOfItsFolder) {
  make(game + "a/b.txt");
  EXPECT_EQ(resolved("a\\..\\a\\.\\b.txt"), game + "a/b.txt");
  // The folder x is never created, so the dots are worked out on the name itself and need nothing
  // on disk.
  EXPECT_EQ(resolved((user + "x/../x.txt").c_str()), user + "x.txt");
  // An absolute path that begins with a root's text and then climbs out of it. The beginning alone
  // must not be enough to let it through.
  const std::string outside = game + "../outside.txt";
  for (const char* path : {"..\\outside.txt", "a/../../outside.txt", "C:\\..\\outside.txt", "D:..\\x",
                           "U:\\a\\..\\..\\x", outside.c_str(), "/etc/passwd", "\\etc\\passwd"})
    EXPECT_EQ(refusal(path), host::FILE_ERROR_REFUSED) << path;
  // No name at all counts as not found, unlike a climb out of the roots, which is refused.
  EXPECT_EQ(refusal(""), host::FILE_ERROR_NOT_FOUND);
  EXPECT_EQ(refusal(nullptr), host::FILE_ERROR_NOT_FOUND);
}

}  // namespace
