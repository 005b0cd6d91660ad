// The run's change list: one change a line, refused whole at a malformed line.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "net/play/local_setup.h"

namespace {

TEST(SetupChangeList, LinesGiveChangesWithMissingArgumentsZero) {
  std::vector<SetupChangeLine> changes;
  ASSERT_TRUE(NETSETUP_ParseChangeList("# teams\n0 3\n\n  5 2 -3 0  # bias\n12\n9 1 2 3\r\n", &changes));
  ASSERT_EQ(changes.size(), 4u);
  EXPECT_EQ(changes[0].type, 0);
  EXPECT_EQ(changes[0].args[0], 3);
  EXPECT_EQ(changes[0].args[1], 0);
  EXPECT_EQ(changes[1].args[1], -3);
  EXPECT_EQ(changes[2].type, 12);
  EXPECT_EQ(changes[3].args[2], 3);
}

TEST(SetupChangeList, AMalformedLineRefusesTheWholeList) {
  const char* const bad[] = {"0 1 2 3 4\n", "zero 1\n", "4 1x\n", "4 99999999999\n", "1 2\n3 -\n"};
  for (const char* text : bad) {
    std::vector<SetupChangeLine> changes = {{1, {1, 1, 1}}};
    EXPECT_FALSE(NETSETUP_ParseChangeList(text, &changes)) << text;
    EXPECT_TRUE(changes.empty()) << text;
  }
  std::vector<SetupChangeLine> none;
  EXPECT_TRUE(NETSETUP_ParseChangeList("", &none));
  EXPECT_TRUE(none.empty());
}

}  // namespace
