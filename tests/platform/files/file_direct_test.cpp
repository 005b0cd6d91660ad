/*
 * Checks that folders are made and found without regard to letter case or kind of separator. A
 * change of the working directory, or a new file, must show in the very next call.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "file_fixture.h"
#include "platform/files/file.h"

namespace {

namespace fs = std::filesystem;

TEST(FileDirect, MkdirsMakesEveryFolderBeforeTheLastSeparator) {
  TempHome home;
  // A writable array, because FILE_mkdirs turns the '/' into '\' in the caller's own text.
  char path[] = "Saves\\Season/2003\\table.dat";
  FILE_mkdirs(path);
  EXPECT_STREQ(path, "Saves\\Season\\2003\\table.dat");
  EXPECT_TRUE(fs::is_directory("Saves/Season/2003"));
  EXPECT_FALSE(fs::exists("Saves/Season/2003/table.dat"));
  char again[] = "SAVES/season/2003/x";
  FILE_mkdirs(again);
  EXPECT_FALSE(fs::exists("SAVES")) << "existing folders are found without regard to case";
}

class FileDirectCalls : public FileSystemTest {};

TEST_F(FileDirectCalls, TheCurrentDirectoryMovesAndExistenceIsCheckedAtOnce) {
  fs::create_directories("Sub/Deeper");
  char before[FILE_DIRECTORY_TEXT + 1];
  ASSERT_GT(getdirectory(before), 0);
  EXPECT_TRUE(setdirectory("sub\\deeper"));
  char now[FILE_DIRECTORY_TEXT + 1];
  getdirectory(now);
  // The result carries the spelling on disk, "Sub/Deeper", although "sub\deeper" was asked for.
  EXPECT_EQ(std::string(now), std::string(before) + "/Sub/Deeper");
  EXPECT_FALSE(setdirectory("missing"));
  EXPECT_NE(errors.reports().find("setdirectory - FAILED ON 'missing'"), std::string::npos);
  // Starts at -1 so that the 0 below proves a failed check still writes the size.
  int32_t size = -1;
  EXPECT_FALSE(FILE_exists("missing.dat", FILE_READONLY, &size));
  EXPECT_EQ(size, 0);
  writeFile(fs::current_path() / "here.dat", patternBytes(12));
  EXPECT_TRUE(FILE_exists("HERE.DAT", FILE_READONLY, &size));
  EXPECT_EQ(size, 12);
}

}  // namespace
