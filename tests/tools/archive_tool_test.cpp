/*
 * Checks both directions of naming archive members: a member's name is turned into a path below an
 * output folder or refused, and a folder's files are turned into members named relative to it. The
 * second test writes real files under a temporary home and also looks at the packed data.
 */
#include "archive_tool.h"

#include <gtest/gtest.h>

#include <filesystem>

#include "temp_home.h"

namespace {

TEST(ArchiveTool, MemberNamesNeverLeaveTheFolder) {
  const std::filesystem::path folder = "/out";
  struct Row {
    const char* name;
    const char* expected;  // null: refused
  };
  // Backslashes separate like slashes, and dot segments are resolved before the name is judged:
  // a/../b stays inside as /out/b, while a/../../escape climbs one level too far. Names that leave
  // no file to write, such as "", "a/.." and "dir/", are refused as well.
  const Row rows[] = {
      {"a.txt", "/out/a.txt"},          {"gamedata/x.fsh", "/out/gamedata/x.fsh"},
      {"gui\\bg.fsh", "/out/gui/bg.fsh"}, {"a/./b", "/out/a/b"},
      {"a/../b", "/out/b"},              {"../escape", nullptr},
      {"a/../../escape", nullptr},       {"..\\escape", nullptr},
      {"/etc/passwd", nullptr},          {"\\root", nullptr},
      {"C:\\windows", nullptr},          {"", nullptr},
      {"a/..", nullptr},                 {"dir/", nullptr},
  };
  for (const Row& row : rows) {
    auto path = tools::memberPath(folder, row.name);
    if (row.expected) {
      // The assertion ends the test on a refused name, so the next line never dereferences an
      // empty optional.
      ASSERT_TRUE(path.has_value()) << row.name;
      EXPECT_EQ(path->string(), row.expected) << row.name;
    } else {
      EXPECT_FALSE(path.has_value()) << row.name;
    }
  }
}

TEST(ArchiveTool, FolderMembersAreNamedBelowTheFolderInOrder) {
  tools::start();
  TempHome home;
  const std::filesystem::path folder = home.root / "src";
  std::string error;
  // b.txt is written first but expected second, so the order checked below can't come from the
  // order of creation.
  ASSERT_TRUE(tools::writeFile(folder / "b.txt", {2}, &error)) << error;
  ASSERT_TRUE(tools::writeFile(folder / "a" / "z.bin", {1, 1, 1, 1, 1, 1, 1, 1, 1, 1}, &error)) << error;
  std::vector<BigfMember> members;
  ASSERT_TRUE(tools::membersOf(folder, true, &members));
  ASSERT_EQ(members.size(), 2u);
  EXPECT_EQ(members[0].name, "a/z.bin");
  EXPECT_EQ(members[1].name, "b.txt");
  // Packed: the 0x10 0xFB header.
  EXPECT_EQ(members[0].data[0], 0x10);
  EXPECT_EQ(members[0].data[1], 0xFB);
}

}  // namespace
