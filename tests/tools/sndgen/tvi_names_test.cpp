/*
 * Parses small module texts with ParseTvi and checks what the "names game" statement adds to the
 * function and variable tables: the counts, the first and last names, and some keys. A second test
 * checks that an unknown or absent table name is refused.
 */
#include <gtest/gtest.h>

#include <string>

#include "sndgen/tvi_writer.h"

namespace tvi_names_test {

// The pointer leads into the table itself and is good only while the vector stays unchanged.
const sndgen::TviEntry* find(const std::vector<sndgen::TviEntry>& table, const std::string& name) {
  for (const sndgen::TviEntry& entry : table)
    if (entry.name == name) return &entry;
  return nullptr;
}

TEST(TviGameNames, AddsEveryNameOfTheGameTableOnce) {
  sndgen::TviModuleText module;
  std::string error;
  ASSERT_TRUE(sndgen::ParseTvi("module 9757\nvariable MusicVolume key 0x4407 value 5\nnames game\nevent CrowdBegin\n",
                               &module, &error))
      << error;
  EXPECT_EQ(module.functions.size(), 142u);
  EXPECT_EQ(module.variables.size(), 106u);
  EXPECT_EQ(module.events.size(), 1u);
  EXPECT_EQ(module.functions.front().name, "Global_Pause");
  EXPECT_EQ(module.functions.front().key, 0x29ED);
  EXPECT_EQ(find(module.functions, "CM_DuckerEvent")->key, 0x3091);
  // This name's key is the one DefaultKey derives from the name.
  EXPECT_EQ(find(module.functions, "Sfx_Whistle")->key, sndgen::DefaultKey("Sfx_Whistle"));
  EXPECT_EQ(find(module.variables, "MusicVolume")->value, 5) << "a listed name keeps its own line";
  EXPECT_EQ(module.variables.back().name, "send_varrowcup_intensity");
}

TEST(TviGameNames, OnlyTheGameTableIsKnown) {
  sndgen::TviModuleText module;
  std::string error;
  EXPECT_FALSE(sndgen::ParseTvi("module 9757\nnames other\n", &module, &error));
  EXPECT_FALSE(sndgen::ParseTvi("module 9757\nnames\n", &module, &error));
}

}  // namespace tvi_names_test
