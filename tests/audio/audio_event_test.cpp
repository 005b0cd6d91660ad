/*
 * Sends numbered audio events and checks which sound function each one calls, with which values,
 * and what else it changes: the event record, the mix variables, the held goal reaction and the
 * stream cues. Events go in through AUDIO_Event, or through AUDIO_EventArgs when the arguments sit
 * in an array, and the functions they reach show up in the inherited calls list in the order they
 * were made. Time comes from a clock the tests move by hand, and random choices from a generator
 * they can replace. Settings, game setup and the decided flag are global, so the tests that change
 * them put the old values back.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "audio/audio_event.h"
#include "audio/audio_ticks.h"
#include "audio/crowd.h"
#include "audio_module.h"
#include "captured_prints.h"
#include "cmn/ai/game_setup.h"
#include "cmn/ai/listeners/stats_records.h"
#include "cmn/ai/state/match_state.h"
#include "platform/math/rand.h"
#include "platform/settings/settings.h"

namespace event_test {

// Wraps the module fixture: the base is set up before the sound settings are saved and torn down
// after they are restored, so a test may change g_Settings.sound freely.
class AudioEvent : public AudioModuleTest {
 protected:
  void SetUp() override {
    AudioModuleTest::SetUp();
    savedSound = g_Settings.sound;
  }
  void TearDown() override {
    // An injected generator is a local object of the test, so the global pointer to it must not
    // outlive that test.
    RAND_setgenerator(nullptr);
    g_Settings.sound = savedSound;
    AudioModuleTest::TearDown();
  }
  // Gives only the function names, in call order, for tests where the sequence matters more than
  // the values.
  std::vector<std::string> names() const {
    std::vector<std::string> out;
    for (const HeardCall& c : calls) out.push_back(c.name);
    return out;
  }
  SoundSettings savedSound{};
};

// One event and the single call expected from it. The sent values differ from args where the event
// clamps, drops or adds arguments.
struct EventRow {
  int32_t id;
  std::vector<int32_t> args;
  const char* function;  // null: nothing plays
  std::vector<int32_t> sent;
};

// The rows use values beyond the limits to show each argument's range: id 74 turns 1200, 500,
// 70000 into 1000, 500, 65535, and id 1119 raises -1 to 0. Some ids ignore what they are given
// (1068 sends nothing for its 5), while id 29 sends a 0 although it received no argument.
TEST_F(AudioEvent, EachIdCallsItsFunctionWithItsClampedArguments) {
  const EventRow rows[] = {
      {1, {}, "FESFX_OK", {}},
      {1068, {5}, "FESFX_OK", {}},
      {5, {}, "FESFX_Back", {}},
      {1066, {}, "FESFX_Random", {}},
      {1074, {}, "FESFX_Warning", {}},
      {1073, {}, "FESFX_LeftRight", {}},
      {1075, {}, "FESFX_C_FlyInA", {}},
      {1092, {}, "FESFX_C_SlideOutB", {}},
      {1093, {}, "FESFX_PC_NewLink", {}},
      {1105, {}, "FESFX_PC_Tab", {}},
      {1106, {3}, "FESFX_PC_Lock", {1}},
      {1109, {200}, "SFX_MenuChant", {102}},
      {1118, {98}, "SFX_MenuGoalHorn", {97}},
      {1119, {-1}, "SFX_MenuPeriodHorn", {0}},
      {1001, {150}, "Sfx_FeSlider", {100}},
      {72, {}, "Sfx_MenuMove", {}},
      {74, {1200, 500, 70000}, "Sfx_Whistle", {1000, 500, 65535}},
      {1006, {10, 20, 30}, "Sfx_Whistle", {10, 20, 30}},
      {76, {300, 40000}, "Sfx_StickSlap", {300, 40000}},
      {82, {1, 2, 3, 9}, "Sfx_SlapShot", {1, 2, 3, 1}},
      {84, {5, 6, 300}, "Sfx_SkateStops", {5, 6, 127}},
      {87, {5, 300, 6}, "Sfx_SkateLand", {5, 127, 6}},
      {1019, {1, 2, 3}, "Sfx_SkateCarvs", {1, 2, 3}},
      {96, {1, 2, 3, 7}, "Sfx_PuckHitBoards", {1, 2, 3, 2}},
      {1027, {1, 2, 3, 0}, "Sfx_PuckHitBoards", {1, 2, 3, 0}},
      {103, {90}, "Sfx_PeriodlHorn", {89}},
      {105, {1, 2, 3, 4}, "Sfx_PassReceive", {1, 2, 3, 1}},
      {109, {4}, "Sfx_GoalHorn", {4}},
      {1037, {4}, "Sfx_GoalHorn", {4}},
      {115, {1, 500, 2}, "Sfx_EOPComing", {1, 127, 2}},
      {116, {2}, "Sfx_Door", {1}},
      {121, {70000, 2000}, "Sfx_HeelToeTurn", {65535, 1000}},
      {137, {9}, "Sfx_GoalieStickSlap", {9}},
      {1059, {9}, "SFX_STICKDROPGOALIE", {9}},
      {147, {1, 2, 300}, "sfx_punchthrow", {1, 2, 100}},
      {31, {}, "C_ShootEvent", {}},
      {32, {}, "C_breakaway", {}},
      {36, {}, "C_BooEvent", {}},
      {39, {}, "C_IntroEvent", {}},
      {48, {}, "CseAmb_GlobalScriptEnd", {}},
      {1108, {}, "C_Countdown", {}},
      {1111, {}, "SFX_GoldMedal", {}},
      {1120, {}, "SFX_Bell", {}},
      {167, {}, "CAmb_IntroTune6", {}},
      {29, {}, "C_OHhigh_event", {0}},
      {33, {}, "C_GoalEvent", {}},
      {164, {}, "C_CheerLowEvent", {}},
      {166, {}, "C_CheerHighEvent", {}},
      {1115, {}, "C_FightStart", {}},
      {1117, {}, "C_FightLose", {}},
      {99, {1}, nullptr, {}},
      {1000, {}, nullptr, {}},
      {1121, {}, nullptr, {}},
  };
  for (const EventRow& row : rows) {
    calls.clear();
    AUDIO_EventArgs(row.id, static_cast<int32_t>(row.args.size()), row.args.data());
    if (!row.function) {
      EXPECT_TRUE(calls.empty()) << row.id;
      continue;
    }
    // Stops the test here when the count is wrong, because the next lines read calls[0].
    ASSERT_EQ(calls.size(), 1u) << row.id;
    EXPECT_EQ(calls[0].name, row.function) << row.id;
    EXPECT_EQ(calls[0].values, row.sent) << row.id;
  }
}

// The value 5 serves as a marker: an id that updates the mix overwrites it with 11468, which is
// 0.35 x 32767 truncated, and an id that does not leaves it alone. Neither group calls a sound
// function.
TEST_F(AudioEvent, SilentIdsUpdateTheMixAndUnknownIdsDoNot) {
  g_Settings.sound.musicVolume = 100;
  ToviHandle music;
  ASSERT_EQ(Tovi::BindVariable(&music, ToviNameRequest{"MusicVolume", 9757, 0x4407}), 0);
  for (int32_t id : {99, 1000, 1056}) {
    // The marker is set again for each id, otherwise the first update would hide a later id that
    // does nothing.
    Tovi::SetVariable(&music, 5);
    AUDIO_Event(id, 0);
    EXPECT_EQ(variable(AudioVar::MusicVolume), 11468) << id;
  }
  for (int32_t id : {30, 26, 1005, 150, 5000, -1}) {
    Tovi::SetVariable(&music, 5);
    AUDIO_Event(id, 0);
    EXPECT_EQ(variable(AudioVar::MusicVolume), 5) << id;
  }
  EXPECT_TRUE(calls.empty());
}

// Both ways of dropping an event come before the recording step, so the record count stays at 0
// and no function is called.
TEST_F(AudioEvent, Id30AndEventsBeforeReadyAreDroppedUnrecorded) {
  AUDIO_Event(30, 1, 5);
  EXPECT_EQ(AUDIO_EventRecordCount(), 0);
  AUDIO_ClearModuleReady();
  AUDIO_Event(74, 3, 1, 2, 3);
  EXPECT_EQ(AUDIO_EventRecordCount(), 0);
  EXPECT_TRUE(calls.empty());
}

// Nine arguments are cut to seven, so index 6 holds the last one kept, 7. The record stops at 20
// entries and keeps the oldest ones; playing goes on regardless.
TEST_F(AudioEvent, RecordKeepsTheFirstTwentyAndClampsTheCountToSeven) {
  const int32_t nine[9] = {1, 2, 3, 4, 5, 6, 7, 8, 9};
  AUDIO_EventArgs(74, 9, nine);
  const AudioEventRecord& first = AUDIO_EventRecordAt(0);
  EXPECT_EQ(first.id, 74);
  EXPECT_EQ(first.count, 7);
  EXPECT_EQ(first.arguments[6], 7);
  // Twenty more events after the first make 21 in all, one beyond what the record holds.
  for (int i = 1; i < 21; ++i) AUDIO_Event(72, 0);
  EXPECT_EQ(AUDIO_EventRecordCount(), 20);
  EXPECT_EQ(callsOf("Sfx_MenuMove").size(), 20u) << "the 21st event plays although it is not recorded";
}

// Hits 24 ticks apart count as one run. The clock starts at 1000, so the five hits fall at 1000,
// 1024, 1048, 1072 and 1096, and the fifth is sent as variant 2 instead of 1.
TEST_F(AudioEvent, FifthQuickBoardHitPlaysVariantTwoThenHitsAreBlocked) {
  std::vector<int32_t> variants;
  for (int i = 0; i < 5; ++i) {
    AUDIO_Event(96, 4, 100, 200, 300, 1);
    audioTestTicks() += 24;
  }
  for (const auto& v : callsOf("Sfx_PuckHitBoards")) variants.push_back(v[3]);
  EXPECT_EQ(variants, (std::vector<int32_t>{1, 1, 1, 1, 2}));
  // Blocked for 100 ticks from the fifth (at 1096): until 1196.
  calls.clear();
  // The last blocked tick; at 1196 the same hit plays again.
  audioTestTicks() = 1195;
  AUDIO_Event(96, 4, 100, 200, 300, 1);
  EXPECT_TRUE(calls.empty());
  AUDIO_Event(1027, 4, 100, 200, 300, 1);
  EXPECT_EQ(callsOf("Sfx_PuckHitBoards").size(), 1u) << "the twin is never limited";
  AUDIO_Event(96, 4, 100, 200, 300, 0);
  EXPECT_EQ(callsOf("Sfx_PuckHitBoards").size(), 2u) << "only variant 1 is limited";
  audioTestTicks() = 1196;
  AUDIO_Event(96, 4, 100, 200, 300, 1);
  EXPECT_EQ(callsOf("Sfx_PuckHitBoards").size(), 3u);
}

// Two runs of four hits would be eight quick hits if the gap did not reset the count, and the
// fifth would then play variant 2. All eight must stay variant 1.
TEST_F(AudioEvent, AGapOf25TicksStartsANewRun) {
  for (int i = 0; i < 4; ++i) {
    AUDIO_Event(96, 4, 1, 1, 1, 1);
    audioTestTicks() += 24;
  }
  // The loop has already moved the clock 24 ticks past the fourth hit, so a single tick makes the
  // gap 25.
  audioTestTicks() += 1;  // 25 after the fourth
  for (int i = 0; i < 4; ++i) {
    AUDIO_Event(96, 4, 1, 1, 1, 1);
    audioTestTicks() += 24;
  }
  for (const auto& v : callsOf("Sfx_PuckHitBoards")) EXPECT_EQ(v[3], 1);
  EXPECT_EQ(callsOf("Sfx_PuckHitBoards").size(), 8u);
}

// These ids do not pass their arguments straight through. Id 123 sends 1000 in place of its second
// argument, 3. Id 144 swaps the outer two: the 9 is clamped to 6 and goes first, the 2000 is
// clamped to 1000 and goes last, and 70000 becomes 65535 in its place.
TEST_F(AudioEvent, SpecialArgumentOrders) {
  AUDIO_Event(123, 4, 10, 3, 20, 1);
  AUDIO_Event(144, 4, 2000, 500, 70000, 9);
  EXPECT_EQ(callsOf("Sfx_SlapShot"), (std::vector<std::vector<int32_t>>{{10, 1000, 20, 1}}));
  EXPECT_EQ(callsOf("sfx_playercollisions"), (std::vector<std::vector<int32_t>>{{6, 500, 65535, 1000}}));
}

// The leading team picks the anthem, and a tie goes to the first team. A try that plays nothing
// does not use up the single play, as the third setup still gets its anthem; event 1113 allows
// another one.
TEST_F(AudioEvent, AnthemOfTheTeamAheadOnceUntilThePresentation) {
  const GameSetupBlock saved = g_GameSetup;
  auto setTeams = [](int first, int second) {
    g_GameSetup.data.teams[0].teamId = first;
    g_GameSetup.data.teams[1].teamId = second;
  };
  // Goals can only be added to here, so the difference from the current value is added to reach a
  // score of 0 to 1 whatever stood there before.
  STATS_AddTeamWord(1, TEAMSTAT_GOALS, 1 - STATS_TeamWord(1, TEAMSTAT_GOALS));
  STATS_AddTeamWord(0, TEAMSTAT_GOALS, -STATS_TeamWord(0, TEAMSTAT_GOALS));
  setTeams(40, 33);
  AUDIO_Event(1114, 0);
  EXPECT_TRUE(calls.empty()) << "team 33 has no anthem";
  setTeams(40, 54);
  AUDIO_Event(1114, 0);
  EXPECT_TRUE(calls.empty()) << "team 54 has no anthem";
  setTeams(53, 41);
  AUDIO_Event(1114, 0);
  AUDIO_Event(1114, 0);
  EXPECT_EQ(callsOf("CAmb_Anthems"), (std::vector<std::vector<int32_t>>{{7}})) << "the second team leads";
  AUDIO_Event(1113, 0);
  // Takes the second team back to 0 goals for the tie, so the anthem must now come from team 53
  // rather than 41.
  STATS_AddTeamWord(1, TEAMSTAT_GOALS, -1);
  AUDIO_Event(1114, 0);
  EXPECT_EQ(callsOf("CAmb_Anthems"), (std::vector<std::vector<int32_t>>{{7}, {19}})) << "a tie plays the first team's";
  g_GameSetup = saved;
}

// Event 61 has to release the call in the menu loop slot before it starts its tune, and leave the
// slot null. Writing the release into the same calls list as the functions makes that order
// visible.
TEST_F(AudioEvent, IntroTuneStopsTheMenuLoopFirst) {
  *AUDIO_MenuLoopSlot() = AUDIO_StartCall(AudioFn::FESFX_MenuLoops, {3});
  // The listener hears the release and lets go of the call (it holds a reference).
  struct Watch {
    // The listener is a captureless lambda, so the list and the node reach it through this struct,
    // which must live until the release has been heard.
    std::vector<HeardCall>* heard;
    ToviNode* node;
  } watch{&calls, node()};
  Tovi::SetNode(watch.node, static_cast<ToviReleaseListener>([](ToviCall* call, void* argument) {
                  auto* w = static_cast<Watch*>(argument);
                  w->heard->push_back({"released", {}});
                  Tovi::RemoveReleaseListener(call, w->node);
                }),
                &watch);
  ASSERT_EQ(Tovi::AddReleaseListener((*AUDIO_MenuLoopSlot())->instance.get(), watch.node), 0);
  // Forgets the menu loop's own start, so that the list holds only what event 61 causes.
  calls.clear();
  AUDIO_Event(61, 0);
  EXPECT_EQ(names(), (std::vector<std::string>{"released", "CAmb_IntroTune1"}));
  EXPECT_EQ(*AUDIO_MenuLoopSlot(), nullptr);
}

// Each event is sent twice but its cue may start once. The started flags hold it back until
// AUDIO_SetModuleReady clears them.
TEST_F(AudioEvent, TrophyAndPresentationMusicStartOncePerGame) {
  capturePrints(PRINT_AUDIO);
  AUDIO_Event(1112, 0);
  AUDIO_Event(1112, 0);
  AUDIO_Event(1113, 0);
  AUDIO_Event(1113, 0);
  const std::string& text = capturedPrints();
  size_t cue43 = 0, cue31 = 0;
  // Moving on by one after each match makes the search find the next occurrence instead of the
  // same one for ever.
  for (size_t at = 0; (at = text.find("StartStreamCue - cue 43", at)) != std::string::npos; ++at) ++cue43;
  for (size_t at = 0; (at = text.find("StartStreamCue - cue 31", at)) != std::string::npos; ++at) ++cue31;
  EXPECT_EQ(cue43, 1u);
  EXPECT_EQ(cue31, 1u);
  EXPECT_TRUE(AUDIO_TrophyMusicStarted() && AUDIO_PresentationMusicStarted());
  AUDIO_SetModuleReady(0);
  EXPECT_FALSE(AUDIO_TrophyMusicStarted() || AUDIO_PresentationMusicStarted());
  PRINT_setchannel(PRINT_AUDIO, false);
}

// Sends the same event with the flag at 0 and then at 1; one call in total means that only the
// first played.
TEST_F(AudioEvent, CupIsSkippedOnceTheMatchIsDecided) {
  const uint8_t saved = g_AD.decided;
  g_AD.decided = 0;
  AUDIO_Event(1110, 0);
  g_AD.decided = 1;
  AUDIO_Event(1110, 0);
  g_AD.decided = saved;
  EXPECT_EQ(callsOf("SFX_VarrowCup").size(), 1u);
}

// Event 33 leaves its reaction held, and event 113 lets it go while still playing its own sound
// with both arguments unchanged.
TEST_F(AudioEvent, PuckDropReleasesTheGoalReaction) {
  AUDIO_Event(33, 0);
  EXPECT_TRUE(AUDIO_IsGoalReactionHeld());
  AUDIO_Event(113, 2, 5, 6);
  EXPECT_FALSE(AUDIO_IsGoalReactionHeld());
  EXPECT_EQ(callsOf("Sfx_FaceOffPuckDrop"), (std::vector<std::vector<int32_t>>{{5, 6}}));
}

// The refresh flag is used up by the first event 1072, which leaves the marker 5 in place. The
// second finds the flag cleared and writes 11468. The sound itself plays both times.
TEST_F(AudioEvent, FrontEndPlaySkipsTheMixOnceAfterTheBanksLoad) {
  g_Settings.sound.musicVolume = 100;
  ToviHandle music;
  // Variables follow the functions in the descriptor table, so a variable's index is offset by
  // AUDIO_FUNCTION_COUNT.
  ASSERT_EQ(Tovi::BindVariable(&music, ToviNameRequest{"send_menuloop_volume", 9757, AUDIO_Descriptor(AUDIO_FUNCTION_COUNT + static_cast<int>(AudioVar::send_menuloop_volume)).key}), 0);
  AUDIO_SetMenuMusicRefresh(true);
  Tovi::SetVariable(&music, 5);
  AUDIO_Event(1072, 0);
  EXPECT_EQ(variable(AudioVar::send_menuloop_volume), 5);
  EXPECT_FALSE(AUDIO_MenuMusicRefresh());
  AUDIO_Event(1072, 0);
  EXPECT_EQ(variable(AudioVar::send_menuloop_volume), 11468);
  EXPECT_EQ(callsOf("FESFX_Play").size(), 2u);
}

// Predicts each random outcome for 40 seeds by drawing from a copy of the generator. The model
// must draw in the same order and number as the events do, or every later prediction would shift.
TEST_F(AudioEvent, ExpulsionsAndPunchReactionsFollowTheInjectedGenerator) {
  for (uint32_t seed = 1; seed <= 40; ++seed) {
    PlatformRandom generator;
    generator.Seed(seed);
    // Copied after seeding and before any draw, so both generators produce the same sequence.
    PlatformRandom model = generator;
    RAND_setgenerator(&generator);
    calls.clear();
    AUDIO_Event(146, 3, 1, 2, 3);
    const bool expulsion = model.Next() % 100 < 50;
    EXPECT_EQ(callsOf("sfx_expultions").size(), expulsion ? 1u : 0u) << seed;
    AUDIO_Event(1063, 4, 9, 2, 300, 5);
    EXPECT_EQ(callsOf("sfx_punchimpact"), (std::vector<std::vector<int32_t>>{{4, 2, 100, 5}})) << seed;
    std::string reaction = "none";
    // The second draw happens only when the first is below 25; a reaction is then a cheer for
    // values below 75 and C_OHhigh_event otherwise.
    if (model.Next() % 100 < 25) reaction = model.Next() % 100 < 75 ? "C_CheerMed_Event" : "C_OHhigh_event";
    const std::vector<std::string> heard = names();
    // A reaction comes after the impact, so an impact at the end of the list means there was none.
    const std::string last = heard.back() == "sfx_punchimpact" ? "none" : heard.back();
    EXPECT_EQ(last, reaction) << seed;
    RAND_setgenerator(nullptr);
  }
}

// The printed line carries the values after clamping, names the slot that holds a reaction, and
// appears even for id 99, which plays nothing.
TEST_F(AudioEvent, PrintChannelShowsTheClampedValuesAndTheSlot) {
  capturePrints(PRINT_AUDIO);
  AUDIO_Event(74, 3, 1200, 5, 70000);
  AUDIO_Event(33, 0);
  AUDIO_Event(99, 1, 7);
  PRINT_setchannel(PRINT_AUDIO, false);
  EXPECT_TRUE(printedLine("AUDIO_Event 74 args 1000 5 65535 frame ")) << capturedPrints();
  EXPECT_TRUE(printedLine("AUDIO_Event 33 args held goal frame ")) << capturedPrints();
  EXPECT_TRUE(printedLine("AUDIO_Event 99 args 7 frame ")) << capturedPrints();
}

}  // namespace event_test
