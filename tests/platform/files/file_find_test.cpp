/*
 * Checks wildcard matching on its own, then the directory search built from a first, a next and a
 * close call that share one record. The record carries the current match and the search handle,
 * and a null handle means that no search is open.
 */
#include "platform/files/file_find.h"

#include <gtest/gtest.h>

#include <fstream>
#include <string>
#include <vector>

#include "host/files/directory_search.h"
#include "host/files/file_path.h"
#include "temp_home.h"

namespace {

TEST(FilePattern, StarsQuestionMarksAndCase) {
  struct Row {
    const char* pattern;
    const char* name;
    bool matches;
  };
  const Row rows[] = {
      {"ZYVSG1??.GAM", "zyvsg105.gam", true}, {"ZYVSG1??.GAM", "ZYVSG15.GAM", false},
      {"*.ros", "team.ROS", true},            {"*.ros", "team.ros.bak", false},
      {"*", "", true},                         {"a*b*c", "aXXbYYc", true},
      {"a*b*c", "aXXbYY", false},             {"?", "", false},
  };
  for (const Row& row : rows) EXPECT_EQ(host::matchesPattern(row.pattern, row.name), row.matches) << row.pattern << " " << row.name;
}

class FileFind : public ::testing::Test {
 protected:
  void SetUp() override {
    host::setPathRoots("", "", "");
    // Five bytes each, the size expected of the plain files below.
    for (const char* name : {"b.ros", "A.ROS", "c.txt"}) std::ofstream(name) << "12345";
    std::filesystem::create_directory("dir.ros");
  }
  TempHome home;
};

TEST_F(FileFind, ListsMatchesInNameOrderWithSizesAndAttributes) {
  FileFindRecord record;
  std::vector<std::string> names;
  ASSERT_TRUE(FILE_findfirst("*.ROS", &record));
  // The first call already fills the record with a match, so the body runs before FILE_findnext.
  do {
    names.push_back(record.name);
    if (names.back() == "dir.ros")
      EXPECT_EQ(record.attributes & FILE_ATTR_DIRECTORY, FILE_ATTR_DIRECTORY);
    else
      EXPECT_EQ(record.size, 5u);
  } while (FILE_findnext(&record));
  FILE_findclose(&record);
  EXPECT_EQ(names, (std::vector<std::string>{"A.ROS", "b.ros", "dir.ros"}));
  EXPECT_EQ(record.handle, nullptr);
  FILE_findclose(&record);  // a second close does nothing
}

TEST_F(FileFind, NothingMatchingOrARefusedFolderGivesNoSearch) {
  FileFindRecord record;
  EXPECT_FALSE(FILE_findfirst("*.gam", &record));
  EXPECT_EQ(record.handle, nullptr);
  EXPECT_FALSE(FILE_findnext(&record));
  EXPECT_FALSE(FILE_findfirst("../../*", &record));
  EXPECT_FALSE(FILE_findfirst("X:\\*.ros", &record));
  // Closing is allowed even when no search was opened.
  FILE_findclose(&record);
}

}  // namespace
