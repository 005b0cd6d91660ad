// The script bank: written and read back in either byte order, bounded
// against hostile sizes and counts, its lookups, rotation, flat indices and
// the reference-counted separate members.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "fuzz_seed.h"
#include "platform/math/runtime_rand.h"
#include "scripts/script_bank.h"
#include "scripts/script_bank_writer.h"
#include "scripts/script_memory.h"

namespace {

// GOAL's shape fixes the byte offsets used by the hostile-record test: two entries, the first with
// two variants and the second with none, put the first script 192 bytes after the category record
// starts. A cast count of 271 does not fit in one byte, so a reader that narrows it fails the test
// below.
std::vector<ScriptBankCategorySpec> BankCategories() {
  return {{"GOAL", 12, {{3, "SCORER", {"near", "far"}}, {0, "CROWD", {}}}, {"GOAL_A", "GOAL_B", "GOAL_C"}},
          {"EMPTY", 0, {}, {}},
          {"REPLAY_CAT", 271, {{5, "REPLAY", {"one"}}}, {"REPLAY_ONE"}}};
}

AnimScriptSpec SmallAnimScript(const std::string& name, int lastFrame) {
  AnimScriptSpec script;
  script.name = name;
  script.entityRefCount = 1;
  script.lastFrame = lastFrame;
  script.placement[0] = 1.5f;
  script.placement[5] = -90.0f;
  AnimEntitySpec entity;
  entity.kind = 1;
  // One event and one channel in a single segment that spans the whole track. The -300 is negative
  // and wider than a byte, so it exercises sign and byte order in the same field.
  entity.tracks.push_back(AnimTrackSpec{0, lastFrame, {AnimSegmentSpec{0, lastFrame, 0, 1, {{2, 1, 7, 8, -300}}, {{0, {{0, 1, 4.0f}}}}, {}}}});
  script.entities.push_back(entity);
  return script;
}

// A bank with every record kind: inline or separate animation scripts in
// three categories of 4, 3 and 2 scripts, and a director category whose
// script has steps with events and entity references.
ScriptBankSpec FullBankSpec(bool bigEndian, bool separate) {
  ScriptBankSpec spec;
  spec.bigEndian = bigEndian;
  spec.separate = separate;
  spec.sharedEntities = 5;
  // These counts decide the flat numbering of the separate members: category 2 starts at 4 + 3 =
  // 7, so its script 1 is flat index 8, and the last valid index is 4 + 3 + 2 - 1 = 8. Changing
  // them breaks the tests that name "00000008" and the fixture that writes nine members.
  const int counts[] = {4, 3, 2};
  for (int c = 0; c < 3; ++c) {
    spec.animCategories.emplace_back();
    for (int i = 0; i < counts[c]; ++i)
      spec.animCategories.back().push_back(SmallAnimScript("ANIM_" + std::to_string(c) + std::to_string(i), 3 + i));
  }
  ScriptBankCategorySpec category{"SHOW", 3, {{9, "OPEN", {"wide", "close"}, 1}, {2, "REPLAY", {"only"}}}, {}, {}};
  DirStepSpec step;
  step.category0 = 0;
  step.index0 = 2;
  step.dirValue = 7;
  step.second = true;
  step.entityId1 = 44;
  step.category1 = 1;
  step.index1 = -1;
  step.track1 = 1;
  // Four different bytes, so a missed or partial swap changes the number. Read correctly it prints
  // as 16909060 in the dump.
  step.placement1 = 0x01020304;
  // Stored as the eight bytes 0 3 1 2 255 4 5 6. The step-bounds test searches the written bank
  // for exactly that run, so these values must stay in step with its array.
  step.events = {{0, 3, 1, 2}, {255, 4, 5, 6}};
  step.references = {0, 10002, -1, 2};
  DirStepSpec last;
  last.events = {{128, 9, 0, 0}};
  category.bodies.push_back({"SHOW_ONE", {{{11, {step, last}}, {12, {step}}}, {{13, {last}}}}});
  // This body spells out a single entry, while the category declares two. Readers take their
  // counts from the category, so DumpBank and the link test still step through the second entry of
  // this script and depend on the writer laying one down.
  category.bodies.push_back({"SHOW_TWO", {{{0, {last}}}}});
  spec.dirCategories = {category, {"EMPTY", 0, {}, {}, {}}};
  return spec;
}

// What a reader sees of a bank, every record converted, as text.
std::string DumpBank(CBankFileScriptDataManager& bank) {
  std::string out = "dir " + std::to_string(bank.GetDirCategoryCount()) + " shared " +
                    std::to_string(bank.GetSharedEntityCount()) + " anim " +
                    std::to_string(bank.GetAnimCategoryCount()) + "\n";
  for (int c = 0; c < bank.GetAnimCategoryCount(); ++c) {
    out += "animcat " + std::to_string(bank.GetAnimScriptCount(c)) + "\n";
    for (int i = 0; i < bank.GetAnimScriptCount(c); ++i) {
      const ANIMSCRIPT_HEADER* script = bank.GetAnimScript(c, i);
      // A script that cannot be had is left out, but its category line above still shows the
      // count.
      if (!script) continue;
      out += "anim " + std::to_string(SCRIPT_Rec32(script, 4, 0)) + " " + std::to_string(SCRIPT_Rec16(script, 4, 10)) +
             " " + std::string(script->name) + "\n";
    }
  }
  for (int c = 0; c < bank.GetDirCategoryCount(); ++c) {
    DSCRIPT_CATEGORY* category = bank.GetDirCategory(c);
    if (!category) continue;
    out += "cat " + std::string(category->name) + " " + std::to_string(category->entryCount) + " " +
           std::to_string(category->localEntityCount) + "\n";
    // Entry infos vary in length with their number of variants, so they cannot be indexed. The
    // pointer has to advance together with e, and SCRIPT_Next needs the current record to be valid
    // to find the following one.
    DSCRIPT_ENTRY_INFO* info = SCRIPT_FirstEntryInfo(category);
    for (int e = 0; e < category->entryCount; ++e, info = SCRIPT_Next(info))
      out += " info " + std::string(info->name) + " " + std::to_string(info->value) + " " +
             std::to_string(info->variantCount) + " " + std::to_string(info->currentVariant) + "\n";
    for (int i = 0; i < bank.GetDirScriptCount(c); ++i) {
      DSCRIPT_HEADER* script = bank.GetDirScript(c, i);
      // The walk converts the body before the loops below read variantCount, stepCount and
      // eventCount as plain integers. Without it a big-endian script would hand them swapped
      // counts and the record stepping would leave the script.
      EXPECT_TRUE(SCRIPT_WalkDirScript(script, bank.BytesFrom(script), category, DirScriptWalk::Convert));
      out += " script " + std::string(script->name) + " " + std::to_string(script->size) + "\n";
      DSCRIPT_ENTRY* entry = SCRIPT_FirstEntry(script);
      // The script is walked by counts kept elsewhere: the number of entries comes from the
      // category, and the number of variants from the entry info that the entry links to. The step
      // count is the first one the script's own records supply.
      for (int e = 0; e < category->entryCount; ++e, entry = SCRIPT_Next(entry)) {
        DSCRIPT_ENTRY_INFO* entryInfo = SCRIPT_At<DSCRIPT_ENTRY_INFO>(entry->info);
        DSCRIPT_VARIANT* variant = SCRIPT_FirstVariant(entry);
        for (int v = 0; v < entryInfo->variantCount; ++v, variant = SCRIPT_Next(variant)) {
          out += "  variant " + std::string(SCRIPT_At<DSCRIPT_VARIANT_INFO>(variant->info)->name) + " " +
                 std::to_string(variant->value) + " " + std::to_string(variant->stepCount) + "\n";
          DSCRIPT_STEP* step = SCRIPT_FirstStep(variant);
          for (int s = 0; s < variant->stepCount; ++s, step = SCRIPT_Next(step)) {
            // Large enough for the worst case: 8 characters of lead-in, twelve numbers of at most
            // 11 characters, 11 spaces and the colon make 152, plus the terminator.
            char line[200];
            std::snprintf(line, sizeof line, "   step %d %d %d %d %u %d %d %d %d %d %u %u:", step->category0,
                          step->dirValue, step->index0, step->track0, step->placement0, step->hasSecond,
                          step->entityId1, step->category1, step->index1, step->track1, step->placement1,
                          step->eventCount);
            out += line;
            for (uint32_t k = 0; k < step->eventCount; ++k) {
              const DSCRIPT_EVENT& ev = SCRIPT_StepEvents(step)[k];
              out += " e" + std::to_string(ev.time) + "/" + std::to_string(ev.event) + "/" + std::to_string(ev.first) +
                     "/" + std::to_string(ev.second);
            }
            for (int k = 0; k < SCRIPT_StepReferenceCount(step); ++k)
              out += " r" + std::to_string(SCRIPT_StepReference(step, k));
            out += "\n";
          }
        }
      }
    }
  }
  return out;
}

TEST(ScriptBank, WrittenBankReadsBack) {
  // The bank works inside this buffer instead of a copy, as the big-endian test shows by reading
  // the buffer afterwards. The vector must therefore outlive the bank and must not be resized
  // while the bank exists.
  std::vector<uint8_t> bytes = SCRIPTBANK_Write(BankCategories());
  CBankFileScriptDataManager bank(bytes.data(), bytes.size());
  ASSERT_EQ(bank.GetDirCategoryCount(), 3);
  const std::vector<ScriptBankCategorySpec> specs = BankCategories();
  for (int c = 0; c < 3; ++c) {
    DSCRIPT_CATEGORY* category = bank.GetDirCategory(c);
    ASSERT_NE(category, nullptr);
    EXPECT_STREQ(category->name, specs[c].name.c_str());
    EXPECT_EQ(category->localEntityCount, specs[c].castCount);
    ASSERT_EQ(category->entryCount, specs[c].entries.size());
    DSCRIPT_ENTRY_INFO* info = SCRIPT_FirstEntryInfo(category);
    for (size_t e = 0; e < specs[c].entries.size(); ++e, info = SCRIPT_Next(info)) {
      EXPECT_STREQ(info->name, specs[c].entries[e].name.c_str());
      EXPECT_EQ(info->value, specs[c].entries[e].value);
      ASSERT_EQ(info->variantCount, specs[c].entries[e].variants.size());
      for (size_t v = 0; v < specs[c].entries[e].variants.size(); ++v)
        EXPECT_STREQ(SCRIPT_VariantInfo(info, static_cast<int>(v))->name, specs[c].entries[e].variants[v].c_str());
    }
    ASSERT_EQ(bank.GetDirScriptCount(c), static_cast<int>(specs[c].scripts.size()));
    for (size_t i = 0; i < specs[c].scripts.size(); ++i) {
      DSCRIPT_HEADER* script = bank.GetDirScript(c, static_cast<int>(i));
      EXPECT_STREQ(script->name, specs[c].scripts[i].c_str());
      // The two slots are compared as resolved addresses. They are links filled in at run time, so
      // the expected values are this very category and this very bank, not anything the writer
      // could have stored.
      EXPECT_EQ(SCRIPT_At<DSCRIPT_CATEGORY>(script->category), category) << "category slot";
      EXPECT_EQ(SCRIPT_At<CBankFileScriptDataManager>(script->owner), &bank) << "owner slot";
      EXPECT_EQ(bank.FindDirScriptIndex(c, script), static_cast<int>(i));
    }
  }
  // The largest cast count over the three categories 12, 0 and 271.
  EXPECT_EQ(bank.MaxLocalEntityCount(), 271);
  // GOAL holds scripts 0 to 2 and the bank categories 0 to 2, so these calls probe one past the
  // end and one before the start. The final check looks up a script under a category it does not
  // belong to, which must fail instead of giving its index elsewhere.
  EXPECT_EQ(bank.GetDirScript(0, 3), nullptr);
  EXPECT_EQ(bank.GetDirScript(3, 0), nullptr);
  EXPECT_EQ(bank.GetDirScript(-1, 0), nullptr);
  EXPECT_EQ(bank.GetDirCategory(3), nullptr);
  EXPECT_EQ(bank.FindDirScriptIndex(1, bank.GetDirScript(0, 0)), -1);
}

TEST(ScriptBank, EntryInfosLinkToTheScriptsEntriesAndVariants) {
  std::vector<uint8_t> bytes = SCRIPTBANK_WriteBank(FullBankSpec(false, true));
  CBankFileScriptDataManager bank(bytes.data(), bytes.size());
  DSCRIPT_CATEGORY* category = bank.GetDirCategory(0);
  // No walk is requested here, so the links have to be in place by the time GetDirScript returns.
  // The second entry is used because a link that pointed at the first info for every entry would
  // otherwise pass.
  DSCRIPT_ENTRY* entry = SCRIPT_Next(SCRIPT_FirstEntry(bank.GetDirScript(0, 1)));
  DSCRIPT_ENTRY_INFO* second = SCRIPT_Next(SCRIPT_FirstEntryInfo(category));
  EXPECT_EQ(SCRIPT_At<DSCRIPT_ENTRY_INFO>(entry->info), second);
  EXPECT_EQ(SCRIPT_At<DSCRIPT_VARIANT_INFO>(SCRIPT_FirstVariant(entry)->info), SCRIPT_VariantInfo(second, 0));
}

TEST(ScriptBank, BigEndianBankReadsAsItsLittleEndianTwinAndOnlyOnce) {
  for (bool separate : {false, true}) {
    std::vector<uint8_t> little = SCRIPTBANK_WriteBank(FullBankSpec(false, separate));
    std::vector<uint8_t> big = SCRIPTBANK_WriteBank(FullBankSpec(true, separate));
    // Equal sizes and different bytes show that the twins differ in byte order alone. If the
    // writer ignored the flag, the comparisons further down would pass without testing anything.
    ASSERT_EQ(little.size(), big.size());
    ASSERT_NE(little, big);
    std::string expected, first, second;
    {
      // The scopes end one bank before the next is opened. The big-endian buffer is opened twice
      // on purpose: the first bank rewrites it in place and the second must notice that from the
      // flag in byte 0, or it would swap the fields back.
      CBankFileScriptDataManager bank(little.data(), little.size());
      expected = DumpBank(bank);
    }
    {
      CBankFileScriptDataManager bank(big.data(), big.size());
      first = DumpBank(bank);
    }
    EXPECT_EQ(big[0], 1) << "the native-order flag is set once the header is converted";
    {
      CBankFileScriptDataManager bank(big.data(), big.size());
      second = DumpBank(bank);
    }
    EXPECT_EQ(first, expected) << "separate " << separate;
    EXPECT_EQ(second, expected) << "read twice, nothing is swapped back";
    // Guards against both dumps being wrong in the same way. The numbers follow the format in
    // DumpBank: category0 0, dirValue 7, index0 2, track0 0, placement0 0, hasSecond 1, entityId1
    // 44, category1 1, index1 -1, track1 1, placement1 16909060 and 2 events, followed by the
    // events and references.
    EXPECT_NE(expected.find("step 0 7 2 0 0 1 44 1 -1 1 16909060 2: e0/3/1/2 e255/4/5/6 r0 r10002 r-1 r2"),
              std::string::npos)
        << expected;
  }
}

TEST(ScriptBank, OtherVersionsGiveAnEmptyBank) {
  std::vector<uint8_t> bytes = SCRIPTBANK_WriteBank(FullBankSpec(false, false));
  bytes[4] = 111;
  // Copied after the version byte is changed and before the bank sees the buffer, because an
  // accepted bank writes into it. The comparison at the end thus catches a bank that converts or
  // links records before checking the version.
  const std::vector<uint8_t> before = bytes;
  CBankFileScriptDataManager bank(bytes.data(), bytes.size());
  EXPECT_EQ(bank.GetDirCategoryCount(), 0);
  EXPECT_LE(bank.GetAnimCategoryCount(), 0);
  EXPECT_EQ(bank.GetDirScript(0, 0), nullptr);
  EXPECT_EQ(bank.GetAnimScript(0, 0), nullptr);
  EXPECT_EQ(bank.NextDirScriptIndex(0), -1);
  EXPECT_EQ(bytes, before) << "a refused bank is left as it was";
}

TEST(ScriptBank, EmptyCategoriesHaveNoNextScript) {
  std::vector<uint8_t> bytes = SCRIPTBANK_WriteBank(
      ScriptBankSpec{false, false, 0, {{}}, {{"EMPTY", 0, {}, {}, {}}}});
  CBankFileScriptDataManager bank(bytes.data(), bytes.size());
  // Repeated so that a rotation position moved by a failed call would show up in a later round.
  for (int round = 0; round < 3; ++round) {
    EXPECT_EQ(bank.NextDirScriptIndex(0), -1);
    EXPECT_EQ(bank.NextDirScript(0), nullptr);
    EXPECT_EQ(bank.NextAnimScriptIndex(0), -1);
    EXPECT_EQ(bank.NextAnimScript(0), nullptr);
  }
}

// A seed whose first draw modulo 3 is 2: the rotation's random start.
uint32_t SeedStartingAt2() {
  // The seed is searched for instead of written down, so the rotation test does not depend on
  // which numbers the generator yields for a given seed. The loop has no upper limit and ends at
  // the first seed that fits.
  for (uint32_t seed = 0;; ++seed) {
    RuntimeRandom probe;
    probe.Seed(seed);
    if (probe.Next() % 3 == 2) return seed;
  }
}

TEST(ScriptBank, RotationRunsFromItsRandomStart) {
  ScriptBankSpec spec;
  spec.separate = false;
  spec.animCategories = {{SmallAnimScript("A", 1), SmallAnimScript("B", 1), SmallAnimScript("C", 1)}};
  spec.dirCategories = {{"ROT", 0, {}, {"R0", "R1", "R2"}, {}}};
  std::vector<uint8_t> bytes = SCRIPTBANK_WriteBank(spec);
  RuntimeRandom generator;
  // The bank takes its random starts from this global generator, so it has to be installed and
  // seeded before the bank can draw.
  RUNTIME_setrandgenerator(&generator);
  const uint32_t seed = SeedStartingAt2();
  // The animation category draws first, then the director category.
  generator.Seed(seed);
  {
    // A second generator with the same seed predicts the bank's draws. The first draw belongs to
    // the animation category and is thrown away; the second, modulo 3, is the director start. A
    // second draw of 7, for instance, gives the sequence 1, 2, 0, 1, 2.
    RuntimeRandom replay;
    replay.Seed(seed);
    replay.Next();
    const int dirStart = replay.Next() % 3;
    CBankFileScriptDataManager bank(bytes.data(), bytes.size());
    // The seed makes the first draw modulo 3 equal 2, so the rotation begins at script 2 and wraps
    // to 0. Five steps show that the wrap happens and that no new start is drawn after a full
    // round.
    const int expectedAnim[] = {2, 0, 1, 2, 0};
    for (int k = 0; k < 5; ++k) EXPECT_EQ(bank.NextAnimScriptIndex(0), expectedAnim[k]) << k;
    for (int k = 0; k < 5; ++k) EXPECT_EQ(bank.NextDirScriptIndex(0), (dirStart + k) % 3) << k;
    // The last index handed out above was 0, so the next script in turn is 1. This also shows that
    // both Next calls share one position.
    EXPECT_EQ(bank.NextAnimScript(0), bank.GetAnimScript(0, 1));
  }
  // The generator is a local object, so the global pointer is cleared before it goes out of scope.
  RUNTIME_setrandgenerator(nullptr);
}

TEST(ScriptBank, FlatIndicesAndMemberNames) {
  std::vector<uint8_t> bytes = SCRIPTBANK_WriteBank(FullBankSpec(false, true));
  CBankFileScriptDataManager bank(bytes.data(), bytes.size());
  // Eight digits and the terminator, the exact length that SCRIPT_ParseMemberName accepts further
  // down.
  char name[9] = {};
  EXPECT_EQ(bank.AnimScriptFlatIndex(2, 1), 8);
  EXPECT_EQ(bank.AnimScriptName(2, 1, name), 8);
  EXPECT_STREQ(name, "00000008");
  int c = 0, i = 0;
  // The inverse of the flat index: 8 less the 4 and 3 scripts of the earlier categories leaves
  // script 1 of category 2.
  bank.AnimScriptCategoryOf(8, &c, &i);
  EXPECT_EQ(c, 2);
  EXPECT_EQ(i, 1);
  // Pairs a plain sum would turn into a plausible number: {2, 2} would give 4 + 3 + 2 = 9, one
  // past the last script. Both parts have to be checked against their own range before they are
  // added.
  struct {
    int c, i;
  } outside[] = {{2, 2}, {3, 0}, {-1, 0}, {0, -1}};
  for (const auto& o : outside) {
    EXPECT_EQ(bank.AnimScriptFlatIndex(o.c, o.i), -1) << o.c << "," << o.i;
    EXPECT_EQ(bank.AnimScriptName(o.c, o.i, name), -1);
  }
  for (int flat : {9, -1}) {
    bank.AnimScriptCategoryOf(flat, &c, &i);
    EXPECT_EQ(c, -1);
    EXPECT_EQ(i, -1);
  }
  EXPECT_EQ(SCRIPT_ParseMemberName("00000008"), 8);
  EXPECT_EQ(SCRIPT_ParseMemberName("0000008"), -1);
  EXPECT_EQ(SCRIPT_ParseMemberName("000000089"), -1);
  EXPECT_EQ(SCRIPT_ParseMemberName("0000000x"), -1);
}

// The separate members as the script archive would hand them out.
struct BankMembers {
  std::map<std::string, std::vector<uint8_t>> members;
  // Loads are logged when requested, even if the member turns out to be missing, so the tests can
  // count attempts as well as successes.
  std::vector<std::string> loads, releases;
  const ANIMSCRIPT_HEADER* released = nullptr;
};
// The two callbacks are plain functions without a context argument, so they reach the running
// test's data through this pointer. The fixture sets it before the bank exists and clears it after
// the bank is gone.
BankMembers* g_BankMembers = nullptr;

ANIMSCRIPT_HEADER* LoadBankMember(const char* name, size_t* bytes) {
  g_BankMembers->loads.push_back(name);
  auto found = g_BankMembers->members.find(name);
  if (found == g_BankMembers->members.end()) return nullptr;
  *bytes = found->second.size();
  // The record stays owned by the map; the bank gets a pointer into the vector. Map nodes do not
  // move, so the pointer holds while other members are added, but resizing this member after a
  // load would break it.
  return reinterpret_cast<ANIMSCRIPT_HEADER*>(found->second.data());
}

// Just takes notes: nothing is freed, so a test may still compare or pass the record pointer after
// the bank has given it back.
void ReleaseBankMember(const char* name, ANIMSCRIPT_HEADER* record) {
  g_BankMembers->releases.push_back(name);
  g_BankMembers->released = record;
}

class ScriptBankMembers : public ::testing::Test {
 protected:
  void SetUp() override {
    g_BankMembers = &members;
    bytes = SCRIPTBANK_WriteBank(FullBankSpec(false, true));
    bank = std::make_unique<CBankFileScriptDataManager>(bytes.data(), bytes.size());
    // Nine members, one for each script in the categories of 4, 3 and 2. The names come from the
    // same formatter the library offers, and each script carries its member name.
    for (int flat = 0; flat < 9; ++flat) {
      char name[9];
      SCRIPT_FormatMemberName(name, flat);
      members.members[name] = SCRIPTBANK_WriteAnimScript(SmallAnimScript(name, 4), false);
    }
    bank->SetAnimScriptCallbacks(LoadBankMember, ReleaseBankMember);
  }
  void TearDown() override {
    // Destroyed while the global is still set, because a release made during destruction would go
    // through ReleaseBankMember, which follows that pointer.
    bank.reset();
    g_BankMembers = nullptr;
  }
  BankMembers members;
  // Declared ahead of the bank that points into it, so member destruction also ends the bank
  // first.
  std::vector<uint8_t> bytes;
  std::unique_ptr<CBankFileScriptDataManager> bank;
};

TEST_F(ScriptBankMembers, AScriptHeldTwiceSurvivesOneRelease) {
  ANIMSCRIPT_HEADER* script = bank->GetAnimScript(2, 1);
  ASSERT_NE(script, nullptr);
  EXPECT_EQ(bank->GetAnimScript(2, 1), script);
  EXPECT_EQ(members.loads, std::vector<std::string>{"00000008"}) << "loaded once";
  EXPECT_EQ(bank->AnimScriptRefCount(script), 2);
  EXPECT_EQ(SCRIPT_At<CBankFileScriptDataManager>(script->owner), bank.get());
  // Passing true asks for an immediate return, but that takes effect when the count reaches 0.
  // Here two gets made it 2, the release brings it to 1, and the member must remain loaded and
  // findable.
  EXPECT_TRUE(bank->ReleaseAnimScript(script, true));
  EXPECT_EQ(bank->AnimScriptRefCountByName("00000008"), 1);
  EXPECT_TRUE(members.releases.empty());
  EXPECT_EQ(bank->FindAnimScriptIndex(2, script), 1);
}

TEST_F(ScriptBankMembers, ReleaseNowGivesTheMemberBack) {
  ANIMSCRIPT_HEADER* script = bank->GetAnimScript(2, 1);
  EXPECT_TRUE(bank->ReleaseAnimScript(script, true));
  EXPECT_EQ(members.releases, std::vector<std::string>{"00000008"});
  EXPECT_EQ(members.released, script);
  // The entry is gone, so the count by position reads 0 and a further release by pointer has
  // nothing to drop.
  EXPECT_EQ(bank->AnimScriptRefCountAt(2, 1), 0);
  EXPECT_FALSE(bank->ReleaseAnimScript(script, true)) << "no entry any more";
}

TEST_F(ScriptBankMembers, DeferredReleaseLastsUntilThePurgeOrTheNextEntry) {
  // One round for each way a deferred entry can end. The first round removes the entry by purging,
  // so the second loads the same member afresh; the release log is cleared because the fixture
  // lives through both rounds.
  for (int ending = 0; ending < 2; ++ending) {
    members.releases.clear();
    ANIMSCRIPT_HEADER* script = bank->GetAnimScript(2, 1);
    // With false the count falls from 1 to 0 but the entry stays, still findable and not yet
    // returned to the loader. Dropping it again must fail, or the count would go below 0.
    EXPECT_TRUE(bank->ReleaseAnimScript(script, false));
    EXPECT_TRUE(members.releases.empty()) << "kept until later";
    EXPECT_EQ(bank->FindAnimScriptIndex(2, script), 1);
    EXPECT_FALSE(bank->ReleaseAnimScript(script, false)) << "a count of 0 cannot drop";
    if (ending == 0)
      bank->AnimSource()->Purge();
    else
      bank->GetAnimScript(0, 0);  // the next entry added purges first
    EXPECT_EQ(members.releases, std::vector<std::string>{"00000008"}) << ending;
    EXPECT_EQ(bank->FindAnimScriptIndex(2, script), -1);
  }
}

TEST_F(ScriptBankMembers, EntriesAddedByTheCallerKeepTheirValue) {
  CAnimScriptDataManager* source = bank->AnimSource();
  std::vector<uint8_t> record = SCRIPTBANK_WriteAnimScript(SmallAnimScript("OWN", 2), false);
  auto* header = reinterpret_cast<ANIMSCRIPT_HEADER*>(record.data());
  // Flat index 3 is category 0, script 3, the same script that GetAnimScript(0, 3) asks for below.
  // Index 9 is the total number of scripts and therefore the first invalid one.
  EXPECT_TRUE(source->CanAdd(3));
  EXPECT_FALSE(source->CanAdd(9)) << "past the last category";
  ANIMSCRIPTDATA* entry = source->AddScript(3, header, 77);
  ASSERT_NE(entry, nullptr);
  EXPECT_FALSE(source->CanAdd(3));
  EXPECT_EQ(source->AddScript(3, header, 1), nullptr);
  EXPECT_EQ(source->EntryOf(header), entry);
  EXPECT_EQ(source->GetEntryValue(entry), 77u);
  // Setting returns the value it replaces, which also proves that the refused second AddScript did
  // not overwrite 77 with 1.
  EXPECT_EQ(source->SetEntryValue(entry, 5), 77u);
  EXPECT_EQ(bank->GetAnimScript(0, 3), header) << "found, not loaded";
  EXPECT_TRUE(members.loads.empty());
  // AddScript counts as one holder and the GetAnimScript above as another, so the first removal
  // takes the count from 2 to 1 and reports false. The second reaches 0 and removes the entry.
  EXPECT_FALSE(source->RemoveEntry(entry));
  EXPECT_TRUE(source->RemoveEntry(entry));
  EXPECT_TRUE(members.releases.empty()) << "the caller's record is not the loader's";
  // The record outlives its entry here, so its link to the bank must be cleared when the entry
  // goes.
  EXPECT_EQ(header->owner, 0u);
  EXPECT_EQ(source->EntryOf(header), nullptr);
}

TEST_F(ScriptBankMembers, MembersThatClaimMoreThanTheyHoldAreRefused) {
  members.members["00000000"].resize(60);
  members.members["00000001"][0] = 0xFF;
  members.members.erase("00000002");
  for (int i = 0; i < 3; ++i) EXPECT_EQ(bank->GetAnimScript(0, i), nullptr) << i;
  // The first two members were handed over by the loader and then refused, so they have to be
  // given back. The third was not found, so there is no record to return and it must not appear in
  // the list.
  EXPECT_EQ(members.releases, (std::vector<std::string>{"00000000", "00000001"}));
  EXPECT_EQ(bank->AnimScriptRefCountAt(0, 0), 0);
}

TEST(ScriptBank, InlineScriptsHaveNoEntries) {
  std::vector<uint8_t> bytes = SCRIPTBANK_WriteBank(FullBankSpec(false, false));
  CBankFileScriptDataManager bank(bytes.data(), bytes.size());
  ANIMSCRIPT_HEADER* script = bank.GetAnimScript(2, 1);
  ASSERT_NE(script, nullptr);
  EXPECT_STREQ(script->name, "ANIM_21");
  EXPECT_EQ(bank.FindAnimScriptIndex(2, script), 1);
  // A count of -1 marks a script without an entry, unlike the 0 of a separate script that is not
  // loaded. Releasing an inline script still succeeds, so callers need not know which kind of bank
  // they hold.
  EXPECT_EQ(bank.AnimScriptRefCount(script), -1);
  EXPECT_TRUE(bank.ReleaseAnimScript(script, true));
  EXPECT_EQ(bank.GetAnimScript(2, 1), script) << "inline scripts stay";
  EXPECT_EQ(bank.AnimScriptFlatIndex(2, 1), -1);
}

// The bucket hash against the same mixing done in 64-bit arithmetic.
int BucketModel(int32_t flat) {
  int64_t k = flat;
  // Keeps the low 32 bits and reads them as signed, which is what wrapping 32-bit arithmetic
  // leaves. Since k is back in that range after each step, the largest product, k * 32768, stays
  // near 2^46 and cannot overflow.
  auto wrap = [](int64_t v) { return static_cast<int64_t>(static_cast<int32_t>(static_cast<uint32_t>(v & 0xFFFFFFFF))); };
  // For flat 0 the complement makes k -1, the first xor turns it back to 0, the second complement
  // gives -1 again and the last xor 0, so the bucket is 0. The right shifts work on signed values
  // and must carry the sign for this to hold.
  k = wrap(k + ~wrap(k * 32768));
  k = wrap(k ^ (k >> 10));
  k = wrap(k + k * 8);
  k = wrap(k ^ (k >> 6));
  k = wrap(k + ~wrap(k * 2048));
  k = wrap(k ^ (k >> 16));
  // The mask leaves 0 to 127 for negative k too, where a remainder could be negative.
  return static_cast<int>(k & 127);
}

TEST(ScriptBank, BucketHashMatchesA64BitModel) {
  RuntimeRandom random;
  random.Seed(17);
  // Values on both sides of the bucket count, negative ones, and the two ends of the range, where
  // wrapping matters. The fixed seed makes the random values that follow the same on every run.
  std::vector<int32_t> flats = {0, 1, 8, 96, 127, 128, -1, -2, INT32_MIN, INT32_MAX};
  for (int k = 0; k < 2000; ++k)
    flats.push_back(static_cast<int32_t>(static_cast<uint32_t>(random.Next()) << 17 ^
                                         static_cast<uint32_t>(random.Next()) << 2 ^ static_cast<uint32_t>(random.Next())));
  for (int32_t flat : flats) ASSERT_EQ(SCRIPT_FlatIndexHash(flat), BucketModel(flat)) << flat;
}

TEST(ScriptBank, EveryTruncationStaysInsideTheBytes) {
  const std::vector<uint8_t> whole = SCRIPTBANK_WriteBank(FullBankSpec(false, false));
  for (size_t size = 0; size < whole.size(); ++size) {
    // Each prefix gets a buffer of its own, so a read past the cut leaves the allocation and can
    // be caught by a memory checker. Reading from the whole image would hide it.
    std::vector<uint8_t> cut(whole.begin(), whole.begin() + static_cast<long>(size));
    CBankFileScriptDataManager bank(cut.data(), cut.size());
    for (int c = 0; c < bank.GetDirCategoryCount(); ++c)
      for (int i = 0; i < bank.GetDirScriptCount(c); ++i) {
        DSCRIPT_HEADER* script = bank.GetDirScript(c, i);
        // A script the bank still offers must end inside the cut, so its size field can be relied
        // on by whoever walks it.
        ASSERT_LE(reinterpret_cast<uint8_t*>(script) + script->size, cut.data() + cut.size()) << size;
      }
  }
}

TEST(ScriptBank, HostileRecordsEmptyTheirCategory) {
  const std::vector<uint8_t> good = SCRIPTBANK_Write(BankCategories());
  constexpr size_t kDirCount = 20, kFirstCategory = 24;
  const size_t record = kFirstCategory + 4;
  // Here record is 28, after the 4-byte script count at 24. The category header takes 40 bytes,
  // SCORER 44 plus two 32-byte variants, and CROWD 44, so the first script starts at 28 + 40 + 108
  // + 44 = 220.
  const size_t firstScript = record + 40 + (44 + 64) + 44;
  struct Case {
    const char* what;
    size_t offset;
    std::vector<uint8_t> patch;
    int categories;  // director categories still read, and whether the third keeps its script
    bool thirdKept;
  };
  // Patches are little-endian: the script count bytes 00 00 01 00 claim 65536 scripts. The third
  // category survives where the damage lies inside a script whose own size is still good; when a
  // count or size needed to step over the first category is wrong, the later script is lost as
  // well.
  const Case cases[] = {
      {"category count", kDirCount, {0xFF, 0xFF, 0xFF, 0x7F}, 0, false},
      {"script count", kFirstCategory, {0x00, 0x00, 0x01, 0x00}, 3, false},
      {"category size below its header", record, {0x10, 0x00}, 3, false},
      {"entry count", record + 4, {0xFF, 0x00}, 3, false},
      {"unterminated category name", record + 8, std::vector<uint8_t>(32, 'A'), 3, false},
      {"entry variant count", record + 40 + 8, {0x40, 0x00}, 3, false},
      {"script size of 0", firstScript, {0x00, 0x00}, 3, false},
      {"entry size past its script", firstScript + 44, {0xF0, 0x00}, 3, true},
      {"unterminated script name", firstScript + 8, std::vector<uint8_t>(32, 'S'), 3, true},
  };
  for (const Case& c : cases) {
    std::vector<uint8_t> bytes = good;
    std::copy(c.patch.begin(), c.patch.end(), bytes.begin() + static_cast<long>(c.offset));
    CBankFileScriptDataManager bank(bytes.data(), bytes.size());
    EXPECT_EQ(bank.GetDirCategoryCount(), c.categories) << c.what;
    // Less than 1 covers both outcomes: no scripts in a category that still exists, and whatever
    // non-positive result is given when the category count itself was refused.
    EXPECT_LT(bank.GetDirScriptCount(0), 1) << c.what;
    EXPECT_EQ(bank.GetDirScript(0, 0), nullptr) << c.what;
    EXPECT_EQ(bank.GetDirScriptCount(2) == 1, c.thirdKept) << c.what;
  }
}

TEST(ScriptBank, StepsBoundedByTheirVariant) {
  ScriptBankSpec spec = FullBankSpec(false, true);
  const std::vector<uint8_t> good = SCRIPTBANK_WriteBank(spec);
  // The first step's event count, found by its events' bytes.
  const uint8_t events[] = {0, 3, 1, 2, 255, 4, 5, 6};
  const auto at = std::search(good.begin(), good.end(), std::begin(events), std::end(events));
  ASSERT_NE(at, good.end());
  // The event count sits 4 bytes before the first event. The assertion that follows checks that
  // the byte found there really is the 2 that FullBankSpec wrote, so a change of layout fails here
  // and not in some misleading place later.
  const size_t countAt = static_cast<size_t>(at - good.begin()) - 4;
  ASSERT_EQ(good[countAt], 2);
  // After the count come 2 events of 4 bytes and 4 references of 2 bytes, 16 bytes in total. Five
  // events would need 20 and run out of the step; 255 overshoots by far.
  for (uint8_t count : {uint8_t(5), uint8_t(0xFF)}) {
    std::vector<uint8_t> bytes = good;
    bytes[countAt] = count;
    CBankFileScriptDataManager bank(bytes.data(), bytes.size());
    EXPECT_EQ(bank.GetDirScriptCount(0), 0) << int(count);
    EXPECT_EQ(bank.GetDirCategoryCount(), 2) << "the next category is still found";
  }
  std::vector<uint8_t> fewer = good;
  fewer[countAt] = 3;  // the first two references read as a third event
  CBankFileScriptDataManager bank(fewer.data(), fewer.size());
  // Three events take 12 of the 16 bytes, so the step is still well formed and both scripts are
  // kept. The check bounds the count by the space there is and cannot tell a wrong count that
  // fits.
  EXPECT_EQ(bank.GetDirScriptCount(0), 2);
}

TEST(ScriptBank, LongNamesAreCutAndTerminated) {
  std::vector<uint8_t> bytes =
      SCRIPTBANK_Write({{std::string(40, 'C'), 1, {{0, std::string(33, 'E'), {std::string(32, 'V')}}}, {std::string(50, 'S')}}});
  CBankFileScriptDataManager bank(bytes.data(), bytes.size());
  ASSERT_EQ(bank.GetDirScriptCount(0), 1);
  // A bank name keeps 31 characters and its terminator in 32 bytes; an animation script's name,
  // checked last, keeps 23. The inputs of 33, 40 and 50 characters differ in length to show that
  // the cut does not depend on the excess.
  EXPECT_EQ(std::string(bank.GetDirCategory(0)->name), std::string(31, 'C'));
  EXPECT_EQ(std::string(bank.GetDirScript(0, 0)->name), std::string(31, 'S'));
  EXPECT_EQ(std::string(SCRIPT_FirstEntryInfo(bank.GetDirCategory(0))->name), std::string(31, 'E'));
  std::vector<uint8_t> anim = SCRIPTBANK_WriteAnimScript(SmallAnimScript(std::string(30, 'A'), 1), false);
  EXPECT_EQ(std::string(reinterpret_cast<ANIMSCRIPT_HEADER*>(anim.data())->name), std::string(23, 'A'));
}

// Every block of the bank goes through the library's hooks, tagged by owner and record.
std::vector<std::string>* g_BankTags = nullptr;
// Blocks handed out and not yet returned: it rises in TaggedAlloc, falls in TaggedFree, and must
// be back at 0 once a bank is destroyed.
int g_BankBlocks = 0;
void* TaggedAlloc(const char* tag, size_t size, uint32_t) {
  g_BankTags->push_back(tag);
  ++g_BankBlocks;
  return std::malloc(size);
}
void TaggedFree(void* block) {
  --g_BankBlocks;
  std::free(block);
}

TEST(ScriptBank, AllocationsGoThroughTheHooksWithTheirTags) {
  std::vector<std::string> tags;
  g_BankTags = &tags;
  g_BankBlocks = 0;
  // Both hooks are swapped together, and outside the lifetime of the banks, so a block taken by
  // one pair is not freed by the other.
  SCRIPT_SetMemoryHooks(TaggedAlloc, TaggedFree);
  for (bool separate : {false, true}) {
    std::vector<uint8_t> bytes = SCRIPTBANK_WriteBank(FullBankSpec(false, separate));
    // Cleared after the writer has run, so the tags looked up below come from the bank alone.
    tags.clear();
    {
      CBankFileScriptDataManager bank(bytes.data(), bytes.size());
      EXPECT_GT(g_BankBlocks, 0);
    }
    EXPECT_EQ(g_BankBlocks, 0) << "every block is given back";
    // Tags are matched letter for letter, including the closing parenthesis at the end of the last
    // one.
    const std::vector<std::string> expected = {"CAnimBankData::Constructor", "CBankFileScriptDataManager::ANIMCATINFO",
                                               "CBankFileScriptDataManager::ANIMSCRIPT_HEADER*",
                                               "CBankFileScriptDataManager::DIRCATINFO",
                                               "CBankFileScriptDataManager::DSCRIPT_HEADER*)"};
    for (const std::string& tag : expected)
      EXPECT_NE(std::find(tags.begin(), tags.end(), tag), tags.end()) << tag << " separate " << separate;
  }
  SCRIPT_SetMemoryHooks(nullptr, nullptr);
  g_BankTags = nullptr;
}

TEST(ScriptBank, FuzzSeedsAreTheWritersBanks) {
  // The seeds are built from the same specs as the tests, so changing BankCategories or
  // FullBankSpec also changes the bytes compared here.
  ExpectFuzzSeed("script_bank", "three_categories.sbk", SCRIPTBANK_Write(BankCategories()));
  ExpectFuzzSeed("script_bank", "inline_animations.sbk", SCRIPTBANK_WriteBank(FullBankSpec(false, false)));
  ExpectFuzzSeed("script_bank", "big_endian_members.sbk", SCRIPTBANK_WriteBank(FullBankSpec(true, true)));
}

}  // namespace
