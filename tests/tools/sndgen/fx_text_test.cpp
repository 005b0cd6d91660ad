// sndgen's effect text: units and connections per configuration become a
// description the library's reader takes back as written; bad texts say why.
#include "sndgen/fx_text.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "sound/fx/description.h"

namespace {

// Compiles effect texts with CompileFx and checks the binary image through the library's FX_read,
// so text and reader must agree on units, parameters and connections. The second test feeds texts
// that must fail and looks for a telling part of each message.
TEST(SndgenFx, ATextBecomesTheDescriptionItLists) {
  const std::string text =
      "# two configurations\n"
      "fx version 10\n"
      "section 1\n unit input 0 0\n unit allpass 0 140 47\n unit gain 1 96\n connect 0 1\n connect 1 2\n"
      "section 2\n unit input 0 0\n unit split 0 0\n unit gain 1 -5 2 3\n connect 0 1\n connect 1 2 2 2\n";
  std::vector<uint8_t> image;
  std::string error;
  ASSERT_TRUE(sndgen::CompileFx(text, &image, &error)) << error;
  FxDescription d;
  ASSERT_TRUE(FX_read(image.data(), image.size(), &d));
  EXPECT_EQ(d.version, 10);
  ASSERT_EQ(d.sections[0].units.size(), 3u);
  EXPECT_EQ(d.sections[0].units[1].kind, FXKIND_ALLPASS);
  EXPECT_EQ(d.sections[0].units[1].parameter[0], 140);
  EXPECT_EQ(d.sections[0].units[1].parameter[1], 47);
  EXPECT_EQ(d.sections[0].units[2].outputCode, 1);
  // The first number after a unit's kind is its output code and the parameters follow, so "gain 1
  // -5 2 3" has -5 as parameter 0.
  EXPECT_EQ(d.sections[1].units[2].parameter[0], -5);
  ASSERT_EQ(d.sections[1].connections.size(), 2u);
  // A connection lists source unit, destination unit, source output and destination input.
  EXPECT_EQ(d.sections[1].connections[1].sourceOutput, 2);
  EXPECT_EQ(d.sections[1].connections[1].destinationInput, 2);
  // Text sections count from 1 and the array from 0, so this is the unlisted section 3.
  EXPECT_TRUE(d.sections[2].units.empty());
}

TEST(SndgenFx, BadTextsAreRefusedWithTheirLine) {
  struct Case {
    const char* text;
    const char* says;
  };
  // The last text is well formed line by line; it fails because unit 5 does not exist.
  for (const Case& c : std::vector<Case>{{"fx version 10\nsection 7\n", "line 2"},
                                         {"section 1\nunit echo 0 0\n", "unknown unit kind"},
                                         {"section 1\nunit gain 1 70000\n", "line 2"},
                                         {"unit gain 1 0\n", "unexpected"},
                                         {"section 1\nunit input 0 0\nconnect 0 5\n", "does not read back"}}) {
    std::vector<uint8_t> image;
    std::string error;
    EXPECT_FALSE(sndgen::CompileFx(c.text, &image, &error)) << c.text;
    EXPECT_NE(error.find(c.says), std::string::npos) << c.text << " -> " << error;
  }
}

}  // namespace
