// The pause screens' layout file: the keys the panels read, the keys only
// kept, 16-bit integers, colours and scales, keys left out, and the shipped
// file read from its archive.
#include "gamemenu/pause_layout.h"

#include <gtest/gtest.h>

#include <cmath>
#include <fstream>
#include <sstream>
#include <string>

#include "file_fixture.h"

namespace {

// Pairs a key's text with a pointer to the field it fills, so one loop can write a line for the
// key and then inspect the matching field.
struct PanelKeyRow {
  const char* key;
  int32_t GMLayout::*field;
};
// The keys the panels read, typed with the record's fields.
const PanelKeyRow kLayoutPanelKeys[] = {
    {"MainComparisonGroupX:", &GMLayout::MainComparisonGroupX},
    {"MainComparisonGroupY:", &GMLayout::MainComparisonGroupY},
    {"MainComparisonGroupW:", &GMLayout::MainComparisonGroupW},
    {"MainComparisonGroupH:", &GMLayout::MainComparisonGroupH},
    {"MainComparisonTextYINC:", &GMLayout::MainComparisonTextYINC},
    {"MainComparisonTextCenterLine:", &GMLayout::MainComparisonTextCenterLine},
    {"MainComparisonTextSpread:", &GMLayout::MainComparisonTextSpread},
    {"MainNavListX:", &GMLayout::MainNavListX},
    {"MainNavListY:", &GMLayout::MainNavListY},
    {"DoneButtonHintX:", &GMLayout::DoneButtonHintX},
    {"DoneButtonHintY:", &GMLayout::DoneButtonHintY},
    {"HintFrameX:", &GMLayout::HintFrameX},
    {"HintFrameY:", &GMLayout::HintFrameY},
    {"HintTitleTextX:", &GMLayout::HintTitleTextX},
    {"HintTitleTextY:", &GMLayout::HintTitleTextY},
    {"HintTextX:", &GMLayout::HintTextX},
    {"HintTextY:", &GMLayout::HintTextY},
    {"HintTextLineYINC:", &GMLayout::HintTextLineYINC},
};

TEST(PauseLayout, EachPanelKeySetsItsOwnFieldAndNoOther) {
  for (const PanelKeyRow& row : kLayoutPanelKeys) {
    GMLayout layout;
    GMReadPauseLayoutText(std::string(row.key) + " 123\n", &layout, nullptr);
    // Checks the full table after each single key, so a key wired to the wrong field fails twice:
    // its own field stays 0 and another holds 123.
    for (const PanelKeyRow& other : kLayoutPanelKeys)
      EXPECT_EQ(layout.*other.field, other.field == row.field ? 123 : 0) << row.key << " read, " << other.key;
    EXPECT_EQ(layout.MainComparisonSideColor, 0u) << row.key;
    EXPECT_EQ(layout.HintTextScale, 0.0f) << row.key;
  }
}

TEST(PauseLayout, ValuesAreSigned16BitIntegersColoursAndScales) {
  GMLayout layout;
  // Integer fields keep 16 bits with sign, so 65535 comes out as -1 and 0x7FFF as 32767. Colours
  // keep all 32 bits, so -1 becomes 0xFFFFFFFF and 0xFF102030 is not cut. Decimal and hexadecimal
  // are both accepted.
  GMReadPauseLayoutText(
      "mainnavlistx: 65535\n"             // any case; kept sign-extended
      "MAINNAVLISTY: -20\n"
      "DoneButtonHintX: 0x7FFF\n"
      "MainComparisonSideColor: 0xFF102030\n"
      "MainComparisonMiddleColor: 255\n"
      "HintTitleTextColor: 0x80FFD400\n"
      "HintTextColor: -1\n"
      "HintTextScale: 0.75\n",
      &layout, nullptr);
  EXPECT_EQ(layout.MainNavListX, -1);
  EXPECT_EQ(layout.MainNavListY, -20);
  EXPECT_EQ(layout.DoneButtonHintX, 32767);
  EXPECT_EQ(layout.MainComparisonSideColor, 0xFF102030u);
  EXPECT_EQ(layout.MainComparisonMiddleColor, 255u);
  EXPECT_EQ(layout.HintTitleTextColor, 0x80FFD400u);
  EXPECT_EQ(layout.HintTextColor, 0xFFFFFFFFu);
  EXPECT_FLOAT_EQ(layout.HintTextScale, 0.75f);
}

TEST(PauseLayout, KeysLeftOutUnknownOrWithoutAValueStayZeroAndTheLastRepeatWins) {
  GMLayout layout;
  layout.HintFrameX = 99;  // an earlier read's value does not survive
  GMPauseLayoutKept kept;
  // The reader clears the record before it fills it, which turns the preset 99 into 0. The key
  // without a value must not swallow the line after it: MainNavListY still reads 7.
  GMReadPauseLayoutText(
      "MainNavListX: 10\n"
      "NoSuchKey: 44\n"
      "HintFrameY:\n"
      "MainNavListY: 7\n"
      "MainNavListX: 11\n"
      "CameraListYINC: 22\n"
      "BackButtonTextScale: 1.5\n",
      &layout, &kept);
  EXPECT_EQ(layout.MainNavListX, 11);
  EXPECT_EQ(layout.MainNavListY, 7);
  EXPECT_EQ(layout.HintFrameX, 0);
  EXPECT_EQ(layout.HintFrameY, 0);
  EXPECT_EQ(layout.DoneButtonHintY, 0);
  EXPECT_EQ(GMPauseLayoutKeptValue(kept, "CameraListYINC:"), 22);
  EXPECT_EQ(GMPauseLayoutKeptValue(kept, "cameramenulistx:"), 0);
  // An unknown key gives 0, just like a kept key the text left out, so a result of 0 does not tell
  // the two apart.
  EXPECT_EQ(GMPauseLayoutKeptValue(kept, "NoSuchKey:"), 0);
  EXPECT_FLOAT_EQ(kept.BackButtonTextScale, 1.5f);
}

TEST(PauseLayout, TheShippedFileSetsEveryKeyTheScreensAndTheLoaderKnow) {
  std::ifstream in(std::string(GELVARO_DATA_DIR) + "/ugi/prefs.viv/pauseprf.txt");
  std::stringstream text;
  text << in.rdbuf();
  // A file that cannot be opened leaves the text empty, so the test stops here instead of failing
  // on each key.
  ASSERT_FALSE(text.str().empty());
  GMLayout layout;
  GMPauseLayoutKept kept;
  GMReadPauseLayoutText(text.str(), &layout, &kept);
  for (const PanelKeyRow& row : kLayoutPanelKeys) {
    EXPECT_GT(layout.*row.field, 0) << row.key;
    EXPECT_LT(layout.*row.field, 640) << row.key << " inside the 640 x 480 menu space";
  }
  EXPECT_NE(layout.MainComparisonSideColor, 0u);
  EXPECT_NE(layout.HintTextScale, 0.0f);
  // Every line of the file names a key the loader keeps or the panels read.
  std::istringstream lines(text.str());
  std::string line;
  int keys = 0;
  while (std::getline(lines, line)) {
    if (line.empty() || line.rfind("//", 0) == 0) continue;
    // The key keeps its colon, as the panel table and the kept lookup spell it.
    const std::string key = line.substr(0, line.find(':') + 1);
    ++keys;
    // The prefixes take in the colours and the text scale, which the table of integer fields
    // cannot hold: 18 integers and these 5 make the 23. The back button's scale is set apart
    // because it is a float with a field of its own.
    bool panel = key == "BackButtonTextScale:" || key.rfind("MainComparison", 0) == 0 || key.rfind("Hint", 0) == 0;
    for (const PanelKeyRow& row : kLayoutPanelKeys) panel = panel || key == row.key;
    if (!panel) {
      // A kept value of 0 would mean the key was unknown or not read, so this relies on the
      // shipped file giving these keys nonzero values.
      EXPECT_NE(GMPauseLayoutKeptValue(kept, key.c_str()), 0) << key;
    }
  }
  EXPECT_EQ(keys, 23 + 84) << "every key once: 23 the panels read, 84 kept";
}

class PauseLayoutFile : public FileSystemTest {};

TEST_F(PauseLayoutFile, TheReaderTakesTheMemberOfTheArchiveAndWithoutItEveryValueIsZero) {
  // Presets the shared layout, so that the first read has to clear it although there is no archive
  // to read from.
  GMUTILLayout().MainNavListX = 5;
  GMReadPauseLayout();
  EXPECT_EQ(GMUTILLayout().MainNavListX, 0) << "no archive";
  // The reader looks for the archive below the game folder, so the directories must exist before
  // the test writes one there.
  std::filesystem::create_directories(home.root / "game" / "ugi");
  const std::string body = "MainNavListX: 61\nOverlayFrameY: 9\n";
  writeArchive(home.root / "game" / "ugi" / "prefs.viv",
               {{"pauseprf.txt", std::vector<uint8_t>(body.begin(), body.end())}});
  GMReadPauseLayout();
  EXPECT_EQ(GMUTILLayout().MainNavListX, 61);
  EXPECT_EQ(GMPauseLayoutKeptValue(GMPauseLayoutKeptKeys(), "OverlayFrameY:"), 9);
  // The layout is one record shared by the whole program; putting zeros back keeps the 61 from
  // reaching other tests.
  GMUTILLayout() = GMLayout{};
}

}  // namespace
