// The fourteen render tuning groups against their values as published, the
// integer conversion at start-up and the apply steps.
#include "cmn/render_qxgl/render_tune.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

namespace {

// Compares the render tuning registry with a table typed out by hand, then exercises start-up, the
// apply steps and lookups. Published lists the groups in index order, and one test walks that list
// beside the live registry, checking names, ranges, kinds, values and actions. Each test gets a
// registry of its own from the fixture. Apply calls are counted by hooks that write to one array
// shared by the whole program, so the counting test clears it first.
struct Expected {
  const char* name;
  float minimum, maximum, value;
  int kind;  // 0 integer, 1 real
};
// One-letter names keep the tables below narrow. They equal the codes that TunerEntry::kind is
// compared with.
constexpr int I = 0;
constexpr int R = 1;

// The applies flag says whether the group should have an apply step at all, not whether that step
// changes anything.
struct GroupTable {
  const char* name;
  std::vector<Expected> entries;
  std::vector<const char*> actions;
  bool applies;
};

std::vector<Expected> IrradianceBands() {
  // The Main and Face groups share these eighteen entries. The last two have a null name here,
  // which makes the comparison skip the name but still check range, kind and value.
  return {{"Lower Scale", 0, 2, 0.58f, R},      {"Middle Scale", 0, 2, 0.11f, R},     {"Upper Scale", 0, 2, 1.5f, R},
          {"Lower Tint Red", 0, 2, 1, R},       {"Lower Tint Green", 0, 2, 1, R},     {"Lower Tint Blue", 0, 2, 1.03f, R},
          {"Middle Tint Red", 0, 2, 0.96f, R},  {"Middle Tint Green", 0, 2, 1.25f, R}, {"Middle Tint Blue", 0, 2, 1, R},
          {"Upper Tint Red", 0, 2, 0.874f, R},  {"Upper Tint Green", 0, 2, 0.877f, R}, {"Upper Tint Blue", 0, 2, 1.117f, R},
          {"Total Scale", 0, 2, 1.25f, R},      {"Total Tint Red", 0, 2, 1.03f, R},   {"Total Tint Green", 0, 2, 0.97f, R},
          {"Total Tint Blue", 0, 2, 1, R},      {nullptr, 0, 1, 0, I},                {nullptr, 0, 3, 1, I}};
}

const std::vector<std::string>& ArenaLightNames() {
  // Expected keeps only a char pointer, so the strings need storage that outlives each table built
  // from them. The static vector is filled once and not changed afterwards, which keeps those
  // pointers valid.
  static const std::vector<std::string> names = [] {
    std::vector<std::string> out;
    // Seven surfaces with four channels each give 28 names, surface by surface, in the order the
    // registry has to match.
    for (const char* surface : {"House", "Ads", "Ice", "Boards", "Seats", "Crowd", "BackBoardsIce"})
      for (const char* channel : {"_R", "_G", "_B", "_A"}) out.push_back(std::string(surface) + channel);
    return out;
  }();
  return names;
}

std::vector<Expected> ArenaLight() {
  std::vector<Expected> out;
  // The loop variable must stay a reference: with a copy, c_str() would point into a string that
  // is gone after each pass.
  for (const std::string& name : ArenaLightNames())
    out.push_back({name.c_str(), 0, 1, name == "BackBoardsIce_A" ? 0.25f : 1.0f, R});
  // This entry follows the 28 channels, which makes 29 in the group, and its range runs to 2
  // instead of 1.
  out.push_back({"Goal Light Scale", 0, 2, 1, R});
  return out;
}

// A group's place in this list is its index in the registry, so adding or moving a row shifts the
// expectations for those after it.
std::vector<GroupTable> Published() {
  return {
      {"Render/Scene", {{"Update/Draw split level", 0, 1, 0, I}}, {"Print Entire Scene", "Print Visible Scene"}, false},
      {"Render/Glass Reflections",
       {{"Cutoff Distance", 0, 100, 50, I}, {"Max Reflections", 0, 50, 50, I}, {"Refl Col Alpha", 0, 1, 0.5f, R},
        {"Refl Col Red", 0, 1, 0, R}, {"Refl Col Green", 0, 1, 0, R}, {"Refl Col Blue", 0, 1, 0, R},
        {"Reflection Quality", 0, 2, 2, I}, {"Corner Detail", 1, 4, 1, I}, {"Debug Reflections", 0, 1, 0, I},
        {"Do Stenciling", 0, 1, 1, I}, {"Do Culling", 0, 1, 1, I}},
       {},
       true},
      {"Render/Shadows",
       {{"Number of Shadows", 0, 4, 4, I}, {"Intensity", 0, 1, 0.25f, R}, {"Shad Col Red", 0, 1, 0, R},
        {"Shad Col Green", 0, 1, 0, R}, {"Shad Col Blue", 0, 1, 0.3f, R}, {"Cutoff Distance", 0, 500, 168, I},
        {"Width Light Offset", 0, 50, 50, I}, {"Length Light Offset", 0, 100, 49, I},
        {"Height Light Offset", 0, 200, 100, I}, {"PC Shadow Cache", 0, 1, 1, I}},
       {},
       true},
      {"Render/Irradiance",
       {{"Final Scale", 0, 2, 1, R}, {"Final Tint Red", 0, 2, 1, R}, {"Final Tint Green", 0, 2, 1, R},
        {"Final Tint Blue", 0, 2, 1, R}, {"Reflection Scale", 0, 2, 1, R}},
       {},
       true},
      {"Render/Irradiance/Main", IrradianceBands(), {}, true},
      {"Render/Irradiance/Face", IrradianceBands(), {}, true},
      {"Render/Light",
       {{"Glass EnvMapScale", 0, 255, 61, I}, {"LowIce Red", 0, 255, 238, I}, {"LowIce Green", 0, 255, 238, I},
        {"LowIce Blue", 0, 255, 238, I}, {"LowIce Alpha", 0, 255, 0, I}, {"HighIce Red", 0, 255, 238, I},
        {"HighIce Green", 0, 255, 238, I}, {"HighIce Blue", 0, 255, 238, I}, {"HighIce Alpha", 0, 255, 0, I},
        {"Reflect Scale", 0, 1, 1, R}, {"Reflect Fade", -200, 200, 0, R}},
       {},
       true},
      {"Render/Light/ArenaLight", ArenaLight(), {}, true},
      {"Render/Light/Billboards",
       {{"Size scale", 0, 11, 4, R}, {"Radius scale", 0, 5, 1, R}, {"Colour Red", 0, 1, 1, R},
        {"Colour Green", 0, 1, 1, R}, {"Colour Blue", 0, 1, 1, R}, {"Colour Alpha", 0, 1, 1, R}},
       {},
       true},
      {"Render/Performance",
       {{"Show_Frame_Rate", 0, 3, 0, I}, {"Show_Cycle_Counts", 0, 1, 0, I}, {"Lock Frame Rate", 1, 120, 60, I},
        {"Cycles/mS/hist", 0, 2, 1, I}},
       {"Dump_Platform_Info"},
       false},
      {"Crowd",
       {{"LOD 0 To 1(Pixels)", 0, 400, 50, R}, {"LOD 0 To 1(Broadcast)", 0, 400, 50, R},
        {"LOD 1 To 2(Pixels)", 0, 400, 100, R}, {"Force Everyone High", 0, 1, 0, I},
        {"Draw AABBs(debug only)", 0, 1, 0, I}},
       {},
       true},
      {"Render/Player",
       {{"Draw_Players", 0, 1, 1, I}, {"Animate_Players", 0, 1, 1, I}, {"Draw_Overlays", 0, 1, 1, I},
        {"Draw_Player_Shadows", 0, 1, 1, I}, {"Draw_Player_Ice_Reflections", 0, 1, 1, I},
        {"Draw_Player_Glass_Reflections", 0, 1, 1, I}, {"Draw_Collision_Geometry", 0, 1, 0, I},
        {"Draw_Collision_Acq", 0, 1, 0, I}, {"Draw_Bench_Players", 0, 1, 1, I}, {"OnPlay_0to1", 0, 1000, 158, R},
        {"OffPlay_0to1", 0, 1000, 158, R}, {"OffPlay_1to2", 0, 1000, 317, R}},
       {},
       true},
      {"Render/Ice", {{"Draw_Scratch_Layer", 0, 1, 1, I}, {"Draw_Reflection_Layer", 0, 1, 1, I}}, {}, false},
      {"Render/Indicators",
       {{"Draw Global", 0, 1, 1, I}, {"Draw Replay", 0, 1, 1, I}, {"New Passmeter", 0, 1, 0, I},
        {"Passmeter override", 0, 1, 0, I}, {"Passmeter level", 0, 1, 0.5f, R},
        {"Base passmeter alpha", 1, 255, 1, I}},
       {},
       true},
  };
}

// The hooks are plain functions that receive no group number. The template therefore makes one
// function per group, each adding to its own slot here.
int applyCalls[TUNER_GROUP_COUNT];
template <int G>
void CountApply(int32_t a, int32_t b, int32_t c) {
  // The OR of three integers is zero only when all three are zero, so a single check covers every
  // argument.
  EXPECT_EQ(a | b | c, 0);
  ++applyCalls[G];
}

class TunerGroups : public testing::Test {
 protected:
  void SetUp() override { ASSERT_NE(TUNER_CreateRegistry(), nullptr); }
  void TearDown() override {
    // Hooks are removed for every group, whichever ones a test set, so no counter stays installed
    // for the next test.
    for (int g = 0; g < TUNER_GROUP_COUNT; ++g) TUNER_SetApplyHook(g, nullptr);
    TUNER_DestroyRegistry();
  }
};

TEST_F(TunerGroups, EveryGroupHoldsItsPublishedEntriesInOrder) {
  const std::vector<GroupTable> published = Published();
  // This has to stop the test on a mismatch, because the loop below indexes the list by group
  // number.
  ASSERT_EQ(published.size(), static_cast<size_t>(TUNER_GROUP_COUNT));
  EXPECT_EQ(TUNER_GetRegistry()->groupCount, 14);
  for (int g = 0; g < TUNER_GROUP_COUNT; ++g) {
    const GroupTable& want = published[g];
    TunerGroup* group = TUNER_Group(g);
    ASSERT_NE(group, nullptr);
    SCOPED_TRACE(want.name);
    EXPECT_STREQ(group->Name(), want.name);
    EXPECT_EQ(group->index, g);
    // An assertion and not an expectation: the loop runs over the expected entries and would read
    // past a shorter live table.
    ASSERT_EQ(group->entryCount, static_cast<int>(want.entries.size()));
    for (size_t e = 0; e < want.entries.size(); ++e) {
      const Expected& w = want.entries[e];
      const TunerEntry& got = group->entryTable[e];
      // Entries listed without a name are still checked for everything else.
      if (w.name) {
        EXPECT_STREQ(got.name, w.name) << e;
      }
      EXPECT_EQ(got.minimum, w.minimum) << got.name;
      EXPECT_EQ(got.maximum, w.maximum) << got.name;
      EXPECT_EQ(got.kind, w.kind) << got.name;
      // The table holds every value as a float, so integer entries are cast back before an exact
      // comparison, 60.0f becoming 60. Real entries are compared with a tolerance of a few float
      // steps.
      if (w.kind == I)
        EXPECT_EQ(got.value.integer, static_cast<int32_t>(w.value)) << got.name;
      else
        EXPECT_FLOAT_EQ(got.value.real, w.value) << got.name;
    }
    ASSERT_EQ(group->ActionCount(), static_cast<int>(want.actions.size()));
    for (size_t a = 0; a < want.actions.size(); ++a) {
      EXPECT_STREQ(group->ActionTable()[a].name, want.actions[a]);
      // Each action is run with no check on its effect; the test only needs it to return.
      group->ActionTable()[a].run();
    }
    // Groups 0, 9 and 12 (Scene, Performance and Ice) are the ones expected to have no apply step.
    EXPECT_EQ(group->ApplyStep() != nullptr, want.applies);
  }
}

TEST_F(TunerGroups, IntegerEntriesHoldIntegersAndRealEntriesFloats) {
  const TunerEntry* lock = TUNER_Find(TUNER_GROUP_PERFORMANCE, "Lock Frame Rate");
  ASSERT_NE(lock, nullptr);
  // Without the conversion at start-up the field would read 1114636288, which is 0x42700000, the
  // bit pattern of 60.0f.
  EXPECT_EQ(lock->value.integer, 60) << "the integer 60, not the bits of 60.0f";
  EXPECT_EQ(TUNER_LockFrameRate(), 60);
  const TunerEntry* level = TUNER_Find(TUNER_GROUP_INDICATORS, "Passmeter level");
  ASSERT_NE(level, nullptr);
  // 0.5 is exact in binary, so plain equality is enough here.
  EXPECT_EQ(level->value.real, 0.5f);
  EXPECT_EQ(TUNER_DrawReplay(), 1);
}

TEST_F(TunerGroups, AStartedRegistryStartsFromTheDefaultsAgain) {
  // Entry 2 of this group is "Lock Frame Rate", the value that TUNER_LockFrameRate reads.
  TUNER_Entry(TUNER_GROUP_PERFORMANCE, 2)->value.integer = 30;
  TUNER_DestroyRegistry();
  // The fixture's teardown destroys this second registry; the first was destroyed just above.
  ASSERT_NE(TUNER_CreateRegistry(), nullptr);
  EXPECT_EQ(TUNER_LockFrameRate(), 60) << "never the float bits converted a second time";
}

TEST_F(TunerGroups, ApplyAllCallsEachApplyStepOnceWithZerosAndSkipsTheRest) {
  // The group number is a template argument and must be known at compile time, so the hooks are
  // set one by one and not in a loop.
  TUNER_SetApplyHook(0, CountApply<0>);
  TUNER_SetApplyHook(1, CountApply<1>);
  TUNER_SetApplyHook(2, CountApply<2>);
  TUNER_SetApplyHook(3, CountApply<3>);
  TUNER_SetApplyHook(4, CountApply<4>);
  TUNER_SetApplyHook(5, CountApply<5>);
  TUNER_SetApplyHook(6, CountApply<6>);
  TUNER_SetApplyHook(7, CountApply<7>);
  TUNER_SetApplyHook(8, CountApply<8>);
  TUNER_SetApplyHook(9, CountApply<9>);
  TUNER_SetApplyHook(10, CountApply<10>);
  TUNER_SetApplyHook(11, CountApply<11>);
  TUNER_SetApplyHook(12, CountApply<12>);
  TUNER_SetApplyHook(13, CountApply<13>);
  // The counters live as long as the program, so calls counted earlier would otherwise add to
  // these.
  std::memset(applyCalls, 0, sizeof(applyCalls));
  TUNER_ApplyAll();
  // Groups 4, 5 and 6 share the irradiance step, which hands over to one hook.
  const int expected[TUNER_GROUP_COUNT] = {0, 1, 1, 3, 0, 0, 1, 1, 1, 0, 1, 1, 0, 1};
  // Counted from zero, the three irradiance groups are 3, 4 and 5: hook 3 is called three times
  // and hooks 4 and 5 not at all. The total of 11 calls equals the number of groups with an apply
  // step.
  for (int g = 0; g < TUNER_GROUP_COUNT; ++g) EXPECT_EQ(applyCalls[g], expected[g]) << g;
}

TEST_F(TunerGroups, ApplyingTwiceLeavesTheValuesAsApplyingOnce) {
  std::vector<int32_t> once;
  // The integer member is saved for entries of both kinds, in group order and then entry order.
  for (int g = 0; g < TUNER_GROUP_COUNT; ++g)
    for (int e = 0; e < TUNER_Group(g)->entryCount; ++e) once.push_back(TUNER_Entry(g, e)->value.integer);
  TUNER_ApplyAll();
  TUNER_ApplyAll();
  size_t i = 0;
  // The walk must repeat the order used for saving, since i runs straight through the flat list.
  for (int g = 0; g < TUNER_GROUP_COUNT; ++g)
    for (int e = 0; e < TUNER_Group(g)->entryCount; ++e) EXPECT_EQ(TUNER_Entry(g, e)->value.integer, once[i++]);
}

TEST_F(TunerGroups, LookupsOutsideTheTablesAnswerNone) {
  EXPECT_EQ(TUNER_Group(-1), nullptr);
  EXPECT_EQ(TUNER_Group(14), nullptr);
  // Ice has two entries, so index 2 is the first one past its end.
  EXPECT_EQ(TUNER_Entry(TUNER_GROUP_ICE, 2), nullptr);
  EXPECT_EQ(TUNER_Entry(TUNER_GROUP_ICE, -1), nullptr);
  // The name exists in the Performance group, so this shows that a search stays inside the group
  // it is given.
  EXPECT_EQ(TUNER_Find(TUNER_GROUP_ICE, "Lock Frame Rate"), nullptr);
  EXPECT_EQ(TUNER_Find(TUNER_GROUP_ICE, nullptr), nullptr);
}

}  // namespace
