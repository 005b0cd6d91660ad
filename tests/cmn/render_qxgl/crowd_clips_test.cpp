// The crowd's clip file: the eleven names bound case-insensitively on 16
// characters, matched frames moved up by one, and the files the stands
// refuse (a count past the file, a clip that ends where it starts, no
// sitting clip).
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "arena_crowd.h"
#include "cmn/render_qxgl/crowd_stands.h"

namespace {

using ClipBytes = std::vector<uint8_t>;

// Builds the file's bytes with a fixed first word, which the binding test reads back from the
// table.
ClipBytes ClipFile(const std::vector<tools::CrowdClipSpec>& clips) {
  ClipBytes bytes;
  tools::writeCrowdClips(0x12345678u, clips, &bytes);
  return bytes;
}

// Clip i gets frames 10 * i to 10 * i + 5, so clip 3 has 30 to 35. No two clips share a frame, and
// the first frame alone tells which record was bound.
std::vector<tools::CrowdClipSpec> AllClips() {
  std::vector<tools::CrowdClipSpec> clips;
  for (int i = 0; i < CROWD_CLIPS; ++i) clips.push_back({CrowdClipTable::kNames[i], 10 * i, 10 * i + 5});
  return clips;
}

TEST(CrowdClips, TheElevenNamesBindInTheirOrder) {
  // The names are typed out again here so that a change in the order of kNames fails the test.
  const char* const names[CROWD_CLIPS] = {"CDM04_SITIDL", "CDM04_WAVE1",  "CDM04_CLAP1",  "CDM04_STCLP2",
                                          "CDM04_STCHR1", "CDM04_CLPSIT", "CDM04_CLPSI2", "CDM04_SITST3",
                                          "CDM04_STSIT1", "CDM04_STCLP1", "CDM04_STCLP3"};
  std::vector<tools::CrowdClipSpec> clips = AllClips();
  // In a reversed file no record but the middle one sits at its own index, so binding by position
  // would fail.
  std::reverse(clips.begin(), clips.end());
  // Bind moves the frames up inside these bytes, so the vector has to outlive the reads through
  // the table.
  ClipBytes file = ClipFile(clips);
  CrowdClipTable table;
  ASSERT_TRUE(table.Bind(file.data(), static_cast<int32_t>(file.size())));
  EXPECT_EQ(table.firstWord, 0x12345678u);
  EXPECT_EQ(table.count, CROWD_CLIPS);
  for (int i = 0; i < CROWD_CLIPS; ++i) {
    EXPECT_STREQ(CrowdClipTable::kNames[i], names[i]);
    ASSERT_NE(table.Clip(i), nullptr) << names[i];
    EXPECT_EQ(table.Clip(i)->first, 10 * i + 1) << names[i] << ": both frames up by one, in the file";
    EXPECT_EQ(table.Clip(i)->last, 10 * i + 6) << names[i];
  }
  EXPECT_EQ(table.Clip(CROWD_CLIPS), nullptr);
}

TEST(CrowdClips, NamesMatchOnSixteenCharactersWhateverTheirCase) {
  std::vector<tools::CrowdClipSpec> clips = AllClips();
  clips[1].name = "cdm04_wave1";  // another case
  clips[2].name = "CDM04_CLAP1XXXXX";  // 16 characters, unterminated: another name
  clips.push_back({"Cdm04_Clap1", 200, 210});
  clips.push_back({"CDM04_CLAP1", 300, 310});  // a second match: the first wins
  ClipBytes file = ClipFile(clips);
  CrowdClipTable table;
  ASSERT_TRUE(table.Bind(file.data(), static_cast<int32_t>(file.size())));
  EXPECT_EQ(table.Clip(1)->first, 11);
  EXPECT_EQ(table.Clip(2)->first, 201);
  // The eleven clips take records 0 to 10 and the two added ones 11 and 12. Record 12 lost to the
  // earlier match, so its first frame stays 300 instead of moving to 301.
  EXPECT_EQ(table.records[CROWD_CLIPS + 1].first, 300) << "an unmatched record stays as it is";
}

TEST(CrowdClips, BadFilesBindWhatTheyCanAndRefuseTheRest) {
  CrowdClipTable table;
  {
    std::vector<tools::CrowdClipSpec> clips = AllClips();
    clips[4].last = clips[4].first;  // would divide by zero
    // Erased after clip 4 is changed; clip 2 lies before the gap, so its index still holds.
    clips.erase(clips.begin() + 7);  // no sit-to-stand
    clips[2].first = -1296319231;  // frames past what a person's 16 bits hold
    clips[2].last = 1465857232;
    ClipBytes file = ClipFile(clips);
    ASSERT_TRUE(table.Bind(file.data(), static_cast<int32_t>(file.size())));
    EXPECT_EQ(table.Clip(4), table.Clip(0)) << "an empty clip plays the sitting clip";
    EXPECT_EQ(table.Clip(7), table.Clip(0)) << "a missing clip plays the sitting clip";
    EXPECT_EQ(table.Clip(2), table.Clip(0)) << "a clip of frames out of range plays the sitting clip";
    // Three other clips fall back on this record, yet its first frame goes from 0 to 1 and no
    // further.
    EXPECT_EQ(table.Clip(0)->first, 1) << "clip 0 moved up once only";
  }
  {
    std::vector<tools::CrowdClipSpec> clips = AllClips();
    clips.erase(clips.begin());
    ClipBytes file = ClipFile(clips);
    // The sitting clip is what the others fall back on, so a file without it is refused whole. The
    // table was bound by the block above, so this also shows that a failed Bind drops the earlier
    // binding.
    EXPECT_FALSE(table.Bind(file.data(), static_cast<int32_t>(file.size()))) << "no sitting clip";
    EXPECT_FALSE(table.Bound());
    for (int i = 0; i < CROWD_CLIPS; ++i) EXPECT_EQ(table.Clip(i), nullptr);
  }
  ClipBytes file = ClipFile(AllClips());
  const struct {
    const char* what;
    int32_t size;
    uint32_t count;
  } cases[] = {{"a count past the file", static_cast<int32_t>(file.size()), 12},
               {"a negative count", static_cast<int32_t>(file.size()), 0xFFFFFFFFu},
               {"a file cut inside the last record", static_cast<int32_t>(file.size()) - 1, CROWD_CLIPS},
               {"a file shorter than its header", 6, CROWD_CLIPS},
               {"a huge count", static_cast<int32_t>(file.size()), 0x7FFFFFFFu}};
  for (const auto& c : cases) {
    ClipBytes bytes = file;
    // Writes the count into bytes 4 to 7, lowest byte first, so 12 becomes 0C 00 00 00. The file
    // really holds eleven records. 0x7FFFFFFF times a record's size would overflow 32 bits, so a
    // check done that way could let it through.
    for (int i = 0; i < 4; ++i) bytes[4 + i] = static_cast<uint8_t>(c.count >> (8 * i));
    EXPECT_FALSE(table.Bind(bytes.data(), c.size)) << c.what;
    EXPECT_EQ(table.Clip(0), nullptr) << c.what;
  }
  EXPECT_FALSE(table.Bind(nullptr, 100));
}

}  // namespace
