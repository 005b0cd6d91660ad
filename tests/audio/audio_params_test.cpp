/*
 * Pins the audio parameter table and exercises the calls and setters that use it. The
 * AudioParamsTable tests read only descriptors, function shapes and set flags, so they run without
 * a fixture. The AudioParams tests load a module through AudioModuleTest: a call goes in through a
 * typed wrapper or AUDIO_StartCall, and its arguments come back through callsOf, while setters are
 * read back with variable. Function handles are shared state that binds on use, so several tests
 * clear or invalidate a handle first and watch the next call repair it.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "audio/audio_params.h"
#include "audio_module.h"
#include "platform/text/name_hash.h"

namespace params_test {

// Names, order and bounds of the table, typed from the module contract.
struct NamedBounds {
  // Serves both as the descriptor index and, after a cast, as the AudioFn value, so the two
  // numberings must agree.
  int index;
  const char* name;
  // One upper bound per parameter, in call order; an empty list means that the function takes
  // none.
  std::vector<int32_t> bounds;
};
const NamedBounds kFunctions[] = {
    {0, "Global_Pause", {}},
    {3, "C_OHLow_Event", {1000}},
    {19, "CseAmb_GlobalScriptEnd", {}},
    {26, "CAmb_Anthems", {19}},
    {28, "Sfx_FeSlider", {100}},
    {33, "Sfx_Whistle", {1000, 1000, 65535}},
    {40, "Sfx_SlapShot", {1000, 1000, 65535, 1}},
    {42, "Sfx_SkateStops", {1000, 65535, 127}},
    {45, "Sfx_SkateLand", {1000, 127, 65535}},
    {51, "Sfx_PuckHitBoards", {1000, 1000, 65535, 2}},
    {52, "Sfx_PeriodlHorn", {89}},
    {57, "Sfx_GoalHorn", {97}},
    {64, "Sfx_Door", {1}},
    {68, "Sfx_HeelToeTurn", {65535, 1000}},
    {74, "Sfx_GoalieStickSlap", {65535}},
    {77, "sfx_playercollisions", {6, 1000, 65535, 1000}},
    {81, "sfx_punchimpact", {4, 65535, 100, 1000}},
    {84, "FESFX_Select", {}},
    {126, "FESFX_PC_Lock", {1}},
    {133, "SFX_MenuChant", {102}},
    {135, "SFX_MenuGoalHorn", {97}},
    {136, "SFX_MenuPeriodHorn", {89}},
    {141, "C_FightLose", {}},
};

TEST(AudioParamsTable, NamesOrderAndBoundsAreTheModuleContract) {
  ASSERT_EQ(AUDIO_PARAMETER_COUNT, 248);
  for (const NamedBounds& row : kFunctions) {
    SCOPED_TRACE(row.name);
    EXPECT_STREQ(AUDIO_Descriptor(row.index).name, row.name);
    const AudioFunctionShape& shape = AUDIO_FunctionShape(static_cast<AudioFn>(row.index));
    // Fatal on purpose: the loop below indexes shape.bounds by the row's size, so a differing
    // count must stop the test first.
    ASSERT_EQ(shape.parameters, static_cast<int>(row.bounds.size()));
    for (size_t i = 0; i < row.bounds.size(); ++i) EXPECT_EQ(shape.bounds[i], row.bounds[i]);
  }
  EXPECT_STREQ(AUDIO_Descriptor(142).name, "CrowdVolume_ram_");
  EXPECT_STREQ(AUDIO_Descriptor(147).name, "SFx_pich_down");
  EXPECT_STREQ(AUDIO_Descriptor(167).name, "send_intecity_sum");
  // 247 is the last index of the 248 entries, so this also pins the end of the table.
  EXPECT_STREQ(AUDIO_Descriptor(247).name, "send_varrowcup_intensity");
  int set = 0;
  for (int i = 0; i < AUDIO_VARIABLE_COUNT; ++i) set += AUDIO_VariableIsSet(static_cast<AudioVar>(i));
  // The total depends on the whole variable list, so giving or taking away one variable's set
  // state changes it.
  EXPECT_EQ(set, 42);
  EXPECT_FALSE(AUDIO_VariableIsSet(AudioVar::send_music_volume));
  EXPECT_TRUE(AUDIO_VariableIsSet(AudioVar::send_crowd_chant_volume));
}

TEST(AudioParamsTable, KeysAreTheGivenChecksOrTheWritersRule) {
  EXPECT_EQ(AUDIO_Descriptor(0).key, 0x29ED);
  EXPECT_EQ(AUDIO_Descriptor(1).key, 0x3091);
  EXPECT_EQ(AUDIO_Descriptor(AUDIO_FUNCTION_COUNT + 1).key, 0x4407);
  // For a name under the writer's rule the key is the low 16 bits of its hash, hence the cast.
  EXPECT_EQ(AUDIO_Descriptor(33).key, static_cast<uint16_t>(NameHash("Sfx_Whistle")));
  for (int i = 0; i < AUDIO_PARAMETER_COUNT; ++i) EXPECT_EQ(AUDIO_Descriptor(i).moduleId, 9757);
}

using AudioParams = AudioModuleTest;

TEST_F(AudioParams, CallClampsEveryParameterIntoItsBound) {
  // Each argument breaks a different limit: 2000 passes 1000, -5 lies below 0, 70000 passes 65535
  // and 3 passes 1, which gives {1000, 0, 65535, 1}.
  AudioCallRecord* record = Sfx_SlapShot(AUDIO_NewCallRecord(AudioFn::Sfx_SlapShot), 2000, -5, 70000, 3);
  ASSERT_NE(record, nullptr);
  EXPECT_TRUE(record->instance);
  AUDIO_ReleaseCall(record, 1);
  ASSERT_EQ(callsOf("Sfx_SlapShot").size(), 1u);
  EXPECT_EQ(callsOf("Sfx_SlapShot")[0], (std::vector<int32_t>{1000, 0, 65535, 1}));
}

TEST_F(AudioParams, UnboundHandleBindsOnFirstCallAndStaysBound) {
  // Taken by reference: clearing it resets the very handle that the calls below use. A copy would
  // leave them on the old binding.
  ToviHandle& handle = AUDIO_FunctionHandle(AudioFn::Sfx_Whistle);
  handle = ToviHandle{};
  ASSERT_EQ(handle.check, TOVI_UNBOUND);
  AUDIO_ReleaseCall(AUDIO_StartCall(AudioFn::Sfx_Whistle, {1, 2, 3}), 1);
  EXPECT_NE(handle.check, TOVI_UNBOUND);
  // A copy this time, so that the second call's effect on the live handle can be compared with it.
  const ToviHandle bound = handle;
  AUDIO_ReleaseCall(AUDIO_StartCall(AudioFn::Sfx_Whistle, {4, 5, 6}), 1);
  EXPECT_EQ(handle.check, bound.check);
  EXPECT_EQ(handle.entry.word, bound.entry.word);
  EXPECT_EQ(callsOf("Sfx_Whistle").size(), 2u);
}

TEST_F(AudioParams, StaleHandleRebindsAfterTheModuleIsRegisteredAgain) {
  AUDIO_ReleaseCall(AUDIO_StartCall(AudioFn::Sfx_Pass, {1, 2, 3}), 1);
  Tovi::Lock();
  // The module is registered at this image's data, so it leaves the registry, under the lock,
  // before pop_back frees the buffer.
  Tovi::UnregisterModule(images.back()->data());
  Tovi::Unlock();
  images.pop_back();
  // Drops the first call from the log, so the count of 1 below belongs to the call made after the
  // reload.
  calls.clear();
  loadModule({});
  AUDIO_ReleaseCall(AUDIO_StartCall(AudioFn::Sfx_Pass, {7, 8, 9}), 1);
  ASSERT_EQ(callsOf("Sfx_Pass").size(), 1u);
  EXPECT_EQ(callsOf("Sfx_Pass")[0], (std::vector<int32_t>{7, 8, 9}));
}

TEST_F(AudioParams, EmptyAllocatorGivesNoRecordAndNoCall) {
  TestAllocator::fail = true;
  EXPECT_EQ(Sfx_Whistle(AUDIO_NewCallRecord(AudioFn::Sfx_Whistle), 1, 2, 3), nullptr);
  // The flag is static and would starve later tests, so it is reset at once; the EXPECT above does
  // not leave the test when it fails.
  TestAllocator::fail = false;
  EXPECT_TRUE(calls.empty());
}

TEST_F(AudioParams, SettersClampAndPitchDownIsOneBit) {
  // The inputs hit both ends of the range: 40000 stops at 32767, -4 at 0, and 7 becomes 1 because
  // the pitch variable has a maximum of 1.
  AudioSet::MusicVolume(40000);
  AudioSet::SFx_pich_down(7);
  AudioSet::OhVolume(-4);
  EXPECT_EQ(variable(AudioVar::MusicVolume), 32767);
  EXPECT_EQ(variable(AudioVar::SFx_pich_down), 1);
  EXPECT_EQ(variable(AudioVar::OhVolume), 0);
}

TEST_F(AudioParams, RegisterBindsAllNames) {
  EXPECT_GE(AUDIO_RegisterParameters(), 0);
  for (int i = 0; i < AUDIO_FUNCTION_COUNT; ++i)
    EXPECT_GE(AUDIO_FunctionHandle(static_cast<AudioFn>(i)).check, 0) << AUDIO_Descriptor(i).name;
}

TEST_F(AudioParams, OptionsSetTheirVariablesOnlyOnChange) {
  ToviHandle music;
  ASSERT_EQ(Tovi::BindVariable(&music, ToviNameRequest{"MusicVolume", 9757, 0x4407}), 0);
  // A valid option that was never set reads -1, unlike a refused index, which reads 0.
  EXPECT_EQ(AUDIO_GetOption(3), -1);
  EXPECT_TRUE(AUDIO_SetOption(3, 1234));
  // Another writer changes the variable: an unchanged option must not set it again.
  Tovi::SetVariable(&music, 99);
  EXPECT_TRUE(AUDIO_SetOption(3, 1234));
  EXPECT_EQ(variable(AudioVar::MusicVolume), 99);
  EXPECT_EQ(AUDIO_GetOption(3), 1234);
  // Option 2 drives three variables at once, while option 3 drives only the music volume.
  EXPECT_TRUE(AUDIO_SetOption(2, 500));
  for (AudioVar v : {AudioVar::SkatesVolume, AudioVar::WhistleVolume, AudioVar::CountdownVolume})
    EXPECT_EQ(variable(v), 500);
}

TEST_F(AudioParams, OptionIndexesPastTheModesCountAreRefused) {
  EXPECT_TRUE(AUDIO_SetOption(18, 5));
  EXPECT_FALSE(AUDIO_SetOption(19, 5));
  EXPECT_FALSE(AUDIO_SetOption(-1, 5));
  EXPECT_EQ(AUDIO_GetOption(19), 0);
  // The accepted range depends on the module state: 0 to 18 before this call, only 0 after it, and
  // nothing once the state is cleared, when even the stored option 0 reads as 0.
  AUDIO_SetModuleReady(1);
  EXPECT_TRUE(AUDIO_SetOption(0, 5));
  EXPECT_FALSE(AUDIO_SetOption(1, 5));
  AUDIO_ClearModuleReady();
  EXPECT_FALSE(AUDIO_SetOption(0, 6));
  EXPECT_EQ(AUDIO_GetOption(0), 0);
}

// Calls ToviStore::SetUp directly, skipping AudioModuleTest's own set-up, so that the only module
// loaded is one lacking Sfx_Whistle.
class AudioParamsMissing : public AudioModuleTest {
 protected:
  void SetUp() override {
    ToviStore::SetUp();
    loadModule({"Sfx_Whistle"});
  }
};

TEST_F(AudioParamsMissing, MissingNameRetriesEveryCallAndPlaysNothing) {
  // Two rounds show that a failed bind is not remembered: the record exists without an instance
  // and the handle stays TOVI_UNBOUND, so the next call looks the name up again.
  for (int i = 0; i < 2; ++i) {
    AudioCallRecord* record = AUDIO_StartCall(AudioFn::Sfx_Whistle, {1, 2, 3});
    ASSERT_NE(record, nullptr);
    EXPECT_FALSE(record->instance);
    EXPECT_EQ(AUDIO_FunctionHandle(AudioFn::Sfx_Whistle).check, TOVI_UNBOUND);
    AUDIO_ReleaseCall(record, 1);
  }
  EXPECT_TRUE(calls.empty());
}

}  // namespace params_test
