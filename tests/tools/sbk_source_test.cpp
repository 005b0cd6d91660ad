// sbkgen's text: the default data's bank read back whole, every animation
// script playable, and lines the reader refuses with their line number.

#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "fuzz_seed.h"
#include "sbkgen/sbk_source.h"
#include "scripts/anim_script_player.h"
#include "scripts/script_bank.h"

namespace sbk_source_test {

// A file that cannot be opened gives an empty string and no error here, so it shows up only
// through the caller's own assertions.
std::string DefaultBankText() {
  std::ifstream in(std::filesystem::path(GELVARO_DATA_DIR) / "gamedata" / "scripts.viv" / "scdata.sbk.txt");
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

TEST(SbkSource, TheDefaultBankHoldsTheDirectorsNinetySevenScripts) {
  std::vector<uint8_t> bytes;
  std::vector<sbkgen::Member> members;
  std::string error;
  ASSERT_TRUE(sbkgen::BuildScriptBank(DefaultBankText(), &bytes, &members, &error)) << error;
  // An assertion that stops the test, since front, back and the loop's index up to 96 need all 97
  // members. The names are the member's number padded to eight digits.
  ASSERT_EQ(members.size(), 97u);
  EXPECT_EQ(members.front().name, "00000000.abk");
  EXPECT_EQ(members.back().name, "00000096.abk");
  // Both seeds take the bytes as written; the loop below hands SCRIPT_PrepareAnimScript a writable
  // pointer into these same members.
  ExpectFuzzSeed("anim_script", "scene_00.abk", members[0].bytes);
  ExpectFuzzSeed("script_bank", "default_scdata.sbk", bytes);
  CBankFileScriptDataManager bank(bytes.data(), bytes.size());
  EXPECT_EQ(bank.Version(), 110);
  EXPECT_EQ(bank.Storage(), 1);
  ASSERT_EQ(bank.GetDirCategoryCount(), 97);
  ASSERT_EQ(bank.GetAnimCategoryCount(), 97);
  // The argument counts, as the presentation's calculators fill them.
  const std::pair<int, uint32_t> arguments[] = {{0, 3}, {1, 2}, {2, 0}, {14, 1}, {31, 0}, {52, 5}, {95, 4}, {96, 0}};
  for (const auto& [id, count] : arguments)
    EXPECT_EQ(SCRIPT_FirstEntryInfo(bank.GetDirCategory(id))->value, count) << id;
  for (int id = 0; id < 97; ++id) {
    DSCRIPT_CATEGORY* category = bank.GetDirCategory(id);
    ASSERT_EQ(bank.GetDirScriptCount(id), 1) << id;
    ASSERT_EQ(category->entryCount, 1) << id;
    DSCRIPT_ENTRY_INFO* info = SCRIPT_FirstEntryInfo(category);
    EXPECT_EQ(info->variantCount, 1);
    DSCRIPT_HEADER* script = bank.GetDirScript(id, 0);
    DSCRIPT_VARIANT* variant = SCRIPT_FirstVariant(SCRIPT_FirstEntry(script));
    ASSERT_EQ(variant->stepCount, 1);
    const DSCRIPT_STEP* step = SCRIPT_FirstStep(variant);
    // The step names a category and an index within it, and the bank turns the pair into one
    // running number. With a single script in each category, script 52 has to come out as 52.
    EXPECT_EQ(bank.AnimScriptFlatIndex(step->category0, step->index0), id)
        << "each scene starts the animation script of its number";
    EXPECT_EQ(bank.GetAnimScriptCount(step->category0), 1) << "whatever the rotation picks";
    // Its member: a script of two entities (camera, light rig) that plays.
    std::vector<uint8_t>& member = members[static_cast<size_t>(id)].bytes;
    // The script is used in place in the member's vector, so the vector must stay alive and
    // unresized while anim is read. Its size field has to equal the whole member.
    auto* anim = reinterpret_cast<ANIMSCRIPT_HEADER*>(member.data());
    ASSERT_EQ(anim->size, member.size());
    ASSERT_TRUE(SCRIPT_PrepareAnimScript(anim)) << id;
    EXPECT_EQ(anim->entityCount, 2);
    EXPECT_EQ(SCRIPT_FirstEntity(anim)->kind, 1);
    EXPECT_EQ(SCRIPT_NextBody(SCRIPT_FirstEntity(anim))->kind, 2);
  }
}

// The same body is built once in each byte order, both banks are converted by the reader, and the
// results are compared byte for byte. The field checks at the end then tie the converted values
// back to the numbers in the text.
TEST(SbkSource, BigEndianInlineTextReadsAsItsLittleEndianTwin) {
  const std::string body =
      "animcat\n"
      "anim CAM last 4 refs 1 place 1 2 3 0 90 0\n"
      "  entity kind 1 requesttrack default 0\n"
      "    track last 4\n"
      "      segment last 4 channels 2 delay 1\n"
      "        event 2 1 5 6 -7\n"
      "        channel 1\n"
      "          key 0 2.5\n"
      "          cubic 1 0 0 1 0 3\n"
      "dircat GOAL slots 3\n"
      "  entry CELEBRATE value 4 current 0 variants A B\n"
      "  script GOAL_ONE\n"
      "    variant 0 1 value 9\n"
      "      step cat 0 index 0 track 2 place 7 value 3 second 0 -1 1 8 44\n"
      "        ev 0 5 1 2\n"
      "        refs 0 10001 -1\n";
  std::vector<uint8_t> little, big;
  std::vector<sbkgen::Member> none;
  std::string error;
  ASSERT_TRUE(sbkgen::BuildScriptBank("bank inline shared 2\n" + body, &little, &none, &error)) << error;
  // An inline bank carries its animation scripts itself, so no separate members come out.
  EXPECT_TRUE(none.empty());
  ASSERT_TRUE(sbkgen::BuildScriptBank("bank inline big shared 2\n" + body, &big, &none, &error)) << error;
  // Without this, a "big" option that did nothing would let the comparison below pass for the
  // wrong reason.
  ASSERT_NE(little, big);
  // Taken before the walk below, which converts the bank within this same vector.
  ExpectFuzzSeed("script_bank", "sbkgen_inline_big.sbk", big);
  CBankFileScriptDataManager a(little.data(), little.size()), b(big.data(), big.size());
  for (CBankFileScriptDataManager* bank : {&a, &b}) {
    DSCRIPT_HEADER* script = bank->GetDirScript(0, 0);
    ASSERT_NE(script, nullptr);
    // Both banks take the same walk, so both get their address slots filled. The animation script
    // is prepared too, because the comparison covers it as well.
    ASSERT_TRUE(SCRIPT_WalkDirScript(script, bank->BytesFrom(script), bank->GetDirCategory(0), DirScriptWalk::Convert));
    ASSERT_TRUE(SCRIPT_PrepareAnimScript(bank->GetAnimScript(0, 0)));
  }
  // Once converted, the two banks hold the same bytes but for the slots the
  // reader filled with each bank's own addresses.
  auto slotsCleared = [](CBankFileScriptDataManager& bank, std::vector<uint8_t>& bytes) {
    DSCRIPT_HEADER* script = bank.GetDirScript(0, 0);
    // The slots are zeroed in the bank's own memory, not in a copy, so the script's links are gone
    // afterwards; the checks that follow read only step fields and the shared count.
    script->category = script->owner = 0;
    DSCRIPT_ENTRY* entry = SCRIPT_FirstEntry(script);
    entry->info = 0;
    // The variants lie one after another inside their entry, so the address of the next entry
    // marks the end of the last variant.
    for (DSCRIPT_VARIANT* v = SCRIPT_FirstVariant(entry); v != reinterpret_cast<DSCRIPT_VARIANT*>(SCRIPT_Next(entry));
         v = SCRIPT_Next(v))
      v->info = 0;
    // The first four bytes are left out, so a difference there between the two banks does not fail
    // the test.
    return std::vector<uint8_t>(bytes.begin() + 4, bytes.end());
  };
  EXPECT_EQ(slotsCleared(a, little), slotsCleared(b, big));
  // The text fills only variant 1 of entry 0, yet variant 0 (A) is still present in the script, so
  // the step is found one variant past the first.
  const DSCRIPT_STEP* step = SCRIPT_FirstStep(SCRIPT_Next(SCRIPT_FirstVariant(SCRIPT_FirstEntry(a.GetDirScript(0, 0)))));
  EXPECT_EQ(step->track0, 2);
  EXPECT_EQ(step->dirValue, 3);
  // In "second 0 -1 1 8 44" the last two numbers are the placement, 8, and the entity id, 44.
  EXPECT_EQ(step->entityId1, 44);
  EXPECT_EQ(step->placement1, 8u);
  // References count from 0: "refs 0 10001 -1" puts 10001 at index 1.
  EXPECT_EQ(SCRIPT_StepReference(step, 1), 10001);
  EXPECT_EQ(a.GetSharedEntityCount(), 2);
}

TEST(SbkSource, BadLinesAreRefusedWithTheirNumber) {
  struct Case {
    const char* text;
    const char* error;
  };
  // Line numbers count from 1. Limits can depend on earlier lines: with the single variant X the
  // highest variant index is 0, so "variant 0 1" is refused, while 70000 exceeds the fixed limit
  // of 65535.
  const Case cases[] = {
      {"animcat\nanim A\n", "line 2: anim: \"last\" is missing"},
      {"anim A last 3\n", "line 1: anim: outside an animation category"},
      {"animcat\nanim A last 70000\n", "line 2: anim: a whole number from 0 to 65535 is wanted"},
      {"dircat C\n  entry E variants X\n  script S\n  variant 0 1\n", "line 4: variant: a whole number from 0 to 0 is wanted"},
      {"dircat C\n  script S\n  step cat 0\n", "line 3: step: outside a variant"},
      {"bank tiny\n", "line 1: bank: unknown option \"tiny\""},
      {"animcat\nanim A last 3\nentity\ntrack\nsegment last 3 channels 2\nchannel 1\nkey 3 1\nkey 2 1\n",
       "line 8: key: items go in frame order"},
      {"frobnicate\n", "line 1: frobnicate: unknown record"},
      {"animcat\nanim A last 3\nmap 1\n", "line 3: map: a name of 1 to 35 characters"},
      {"map 1 run\n", "line 1: map: outside an animation script"},
  };
  for (const Case& c : cases) {
    std::vector<uint8_t> bytes;
    std::vector<sbkgen::Member> members;
    std::string error;
    EXPECT_FALSE(sbkgen::BuildScriptBank(c.text, &bytes, &members, &error)) << c.text;
    // The whole message is compared, so rewording an error in the reader means changing its case
    // here.
    EXPECT_EQ(error, c.error) << c.text;
  }
}

TEST(SbkSource, AScriptsMapEntriesAndTrailersAreWritten) {
  const std::string text =
      "animcat\n"
      "anim CAM last 4 flags 1\n"
      "  map 7 glide_r\n"
      "  map 9 stop\n"
      "  entity kind 1\n"
      "    track last 4\n"
      "      segment last 4 channels 12 base 1 2 3 0 90 0 effects 5\n";
  std::vector<uint8_t> bank;
  std::vector<sbkgen::Member> members;
  std::string error;
  ASSERT_TRUE(sbkgen::BuildScriptBank(text, &bank, &members, &error)) << error;
  ASSERT_EQ(members.size(), 2u);
  EXPECT_EQ(members[1].name, "00000000.map");
  // The map entries become a second member that shares the script's number and differs in
  // extension.
  EXPECT_EQ(members[1].bytes, SCRIPTBANK_WriteMap({{7, "glide_r"}, {9, "stop"}}));
  // The expected script is put together by hand and passed to the bank writer, so the text reader
  // must arrive at exactly the same bytes.
  AnimScriptSpec spec;
  spec.name = "CAM";
  spec.lastFrame = 4;
  // "flags 1" as four bytes, lowest first.
  spec.trailer = {1, 0, 0, 0};
  AnimSegmentSpec segment;
  segment.lastFrame = 4;
  segment.channelCount = 12;
  const float base[6] = {1, 2, 3, 0, 90, 0};
  // Six floats of 4 bytes fill offsets 0 to 23 and the effects value takes 24 to 27. The resize
  // zeroes the bytes, so setting byte 24 to 5 is enough to write 5 lowest byte first.
  segment.trailer.resize(28);
  std::memcpy(segment.trailer.data(), base, sizeof base);
  segment.trailer[24] = 5;
  AnimEntitySpec entity;
  entity.kind = 1;
  // The segment is copied into the track here, and the entity into the spec on the next line, so
  // each must be complete before it is pushed.
  entity.tracks.push_back({0, 4, {segment}});
  spec.entities.push_back(entity);
  EXPECT_EQ(members[0].bytes, SCRIPTBANK_WriteAnimScript(spec, false));
}

}  // namespace sbk_source_test
