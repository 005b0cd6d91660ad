// The director's scripts over a recording engine: the two slots, the
// providers, selection, start and end, the label and file-read callbacks,
// the panel and the bounds on what a bank can name.

#include <gtest/gtest.h>

#include <cstring>
#include <map>
#include <string>
#include <vector>

#include "cmn/ai/director/director_scripts.h"
#include "cmn/ai/director/director_state.h"
#include "cmn/ai/director/hint_lines.h"
#include "cmn/ai/director/script_providers.h"
#include "cmn/ai/lineups/lineup.h"
#include "platform/math/runtime_rand.h"
#include "scripts/script_bank_writer.h"
#include "scripts/script_engine.h"

namespace {

// Drives the director's script calls against an engine that plays nothing: each test sets the
// answers in the public fields, calls the director, then checks the names and counts recorded
// here. The fixture installs it through SCRIPTENGINE_Set, so slots, label and read callbacks and
// the panel all land on it. One test swaps in the program's own engine to time a script to its
// end. The provider and hint-line tests at the end use no engine.
class RecordingEngine : public ScriptEngine {
 public:
  int EntityCount() const override { return SCRIPT_ENTITIES; }
  ScriptEntity* Entity(int index) override { return index >= 0 && index < SCRIPT_ENTITIES ? &entities[index] : nullptr; }
  ScriptEntity* ExtraEntity(int index) override { return index >= 0 && index < 3 ? &extras[index] : nullptr; }
  void SetHooks(ScriptCallHook call, ScriptRandomHook random) override {
    callHook = call;
    randomHook = random;
  }
  void SetBankCallbacks(ScriptReadHook, ScriptLabelHook) override {}
  void SetSoundLabel(const char* label) override { soundLabel = label; }
  // Loading succeeds for any script. Each parameter gets the limit 10, which the parameter test
  // relies on, and the buffer borrows the name arrays of this object, so the engine has to outlive
  // the buffers it filled.
  bool LoadScript(const DSCRIPT_HEADER& script, ScriptEntity* const* cast, int castCount,
                  ScriptBuffer* buffer) override {
    loads.push_back(script.name);
    lastCast.assign(cast, cast + castCount);
    for (int i = 0; i < SCRIPT_BUFFER_PARAMETERS; ++i) buffer->limits[i] = 10;
    buffer->resourceCount = 2;
    buffer->firstNames = firstNames;
    buffer->secondNames = secondNames;
    buffer->loaded = true;
    return true;
  }
  // The buffer goes back to its default state, so a slot that is released while handed over no
  // longer counts as a script in HasScript.
  void ReleaseBuffer(ScriptBuffer* buffer) override {
    ++releasedBuffers;
    *buffer = ScriptBuffer{};
  }
  // Takes the prepared answers in order. Once they run out each read stays pending, which is how a
  // test reaches the caller's own bound on passes.
  int ReadSoundBank(const char*) override {
    ++reads;
    return readAnswers.empty() ? SCRIPT_READ_PENDING : Next(readAnswers);
  }
  bool SoundBankKnows(const char* name) override { return known.count(name) != 0 && known.at(name); }
  // The name is recorded before the refusal is decided, so a refused name still shows up in
  // resourceLoads.
  bool LoadResource(const char* name) override {
    resourceLoads.push_back(name);
    return name != refused;
  }
  bool SoundBankBusy() override { return busy; }
  void HandLabel(const char* name) override { labels.push_back(name); }
  void HandBuffer(ScriptBuffer* buffer) override { handed = buffer; }
  bool HasScript() override { return handed && handed->loaded; }
  void Play() override { ++plays; }
  void Stop() override { ++stops; }
  void Finish(int) override { ++finishes; }
  bool HasEnded() override { return ended; }
  void SetPlayerSettings(int, int) override {}
  const uint8_t* CurrentScript() override { return current.empty() ? nullptr : current.data(); }
  const char* SubScriptName() override { return subName.c_str(); }
  // The number counts from zero: 2 of 5 appears on the panel as "(3/5)".
  const char* VariationName(int* number, int* count) override {
    *number = 2;
    *count = 5;
    return variation.c_str();
  }
  bool FirstBufferLoading() override { return true; }
  void ReleaseEngineBuffer(int) override { ++engineBufferReleases; }
  const char* CurrentItemName(int which) override { return which ? "anim_b" : "cat_a"; }

  // The list must not be empty, since front() on an empty vector is undefined; ReadSoundBank
  // checks that first.
  static int Next(std::vector<int>& answers) {
    const int answer = answers.front();
    answers.erase(answers.begin());
    return answer;
  }
  // Builds a 64-byte script block with the name at byte 12. The zero fill supplies the terminator,
  // so a name may have at most 51 characters.
  void SetCurrentName(const char* name) {
    current.assign(64, 0);
    std::memcpy(current.data() + 12, name, std::strlen(name));
  }

  ScriptEntity entities[SCRIPT_ENTITIES];
  ScriptEntity extras[3];
  ScriptCallHook callHook = nullptr;
  ScriptRandomHook randomHook = nullptr;
  std::string soundLabel;
  std::vector<std::string> loads, labels, resourceLoads;
  std::vector<ScriptEntity*> lastCast;
  std::vector<int> readAnswers;
  std::map<std::string, bool> known;
  std::string refused;
  const char* firstNames[2] = {"first0", "first1"};
  const char* secondNames[2] = {"second0", nullptr};
  // Not owned: it points into the slot that was started and is only compared or asked whether it
  // is loaded.
  ScriptBuffer* handed = nullptr;
  std::vector<uint8_t> current;
  std::string subName = "sub_one", variation = "wide_shot";
  bool busy = false, ended = false;
  int reads = 0, plays = 0, stops = 0, finishes = 0, releasedBuffers = 0, engineBufferReleases = 0;
};

// A bank of two categories. Id 0 has scripts GOAL_A and GOAL_B at index 0 and 1 and a first entry
// value of 4; id 1 has the single script REPLAY_ONE and the value 2. The cast count is a parameter
// so that a test can write one far larger than the entries the category really has.
std::vector<uint8_t> TestBank(int castCount = 3) {
  ScriptBankCategorySpec goal{"GOAL_CELEBRATION", castCount, {{4, "SCORER", {"near", "far"}}}, {"GOAL_A", "GOAL_B"}};
  ScriptBankCategorySpec replay{"REPLAY_CAT", 2, {{2, "REPLAY", {}}}, {"REPLAY_ONE"}};
  return SCRIPTBANK_Write({goal, replay});
}

class DirectorScriptsTest : public ::testing::Test {
 protected:
  // The recording engine goes in before the bank is installed, so that what the installation sets
  // on the engine, such as the sound label, is recorded. The bank is a member so its bytes last as
  // long as the test.
  void SetUp() override {
    SCRIPTENGINE_Set(&engine);
    g_Director.gameplayCalled = 0;
    LINEUP_Reset();
    bank = TestBank();
    DIR_InstallScripts(bank.data(), bank.size());
  }
  // The scripts shut down while the recording engine is still in place; only then is it taken out,
  // because it is destroyed with the fixture and the global must not keep pointing at it.
  void TearDown() override {
    DIR_ShutdownScripts();
    SCRIPTENGINE_Set(nullptr);
    DIR_SetScriptPanelShown(false);
    g_Director.gameplayCalled = 0;
  }
  static DirScriptRequest Request(int id, int index, int32_t p0 = 0) {
    DirScriptRequest r;
    r.id = id;
    r.index = index;
    r.parameters[0] = p0;
    return r;
  }
  RecordingEngine engine;
  std::vector<uint8_t> bank;
};

TEST_F(DirectorScriptsTest, SlotsReuseAnEqualRequestAndRefuseAThirdOne) {
  ASSERT_TRUE(DIR_HasScriptBank());
  // Id, index and parameters together identify a request. The first call loads GOAL_A into slot 0;
  // the second, equal in all three, gets slot 0 back without a load.
  EXPECT_EQ(CDirScriptSlot::Find(Request(0, 0, 1)), 0);
  EXPECT_EQ(CDirScriptSlot::Find(Request(0, 0, 1)), 0);
  EXPECT_EQ(engine.loads.size(), 1u) << "the equal request reuses the loaded slot";
  // Same id, another index: another script, never the loaded slot.
  EXPECT_EQ(CDirScriptSlot::Find(Request(0, 1, 1)), 1);
  // Both slots are taken now, so a request that matches neither gets -1. A comparison that skipped
  // the id, the index or the parameters would answer 0 or 1 in one of these three checks.
  EXPECT_EQ(CDirScriptSlot::Find(Request(1, 0, 1)), -1);
  // Same index, another id, or other parameters: not equal either.
  EXPECT_EQ(CDirScriptSlot::Find(Request(1, 1, 1)), -1);
  EXPECT_EQ(CDirScriptSlot::Find(Request(0, 0, 2)), -1);
  // The refused requests never reached the engine: only the two that got a slot were loaded.
  EXPECT_EQ(engine.loads, (std::vector<std::string>{"GOAL_A", "GOAL_B"}));
  CDirScriptSlot::Stop(0);
  // The stopped slot is free again and takes the request that was refused before.
  EXPECT_EQ(CDirScriptSlot::Find(Request(1, 0, 1)), 0);
  // A script the bank does not hold takes no slot.
  CDirScriptSlot::Stop(0);
  EXPECT_EQ(CDirScriptSlot::Find(Request(5, 0)), -1);
  EXPECT_EQ(CDirScriptSlot::Find(Request(0, 9)), -1);
}

TEST_F(DirectorScriptsTest, ParametersBeyondTheirLimitBecomeZeroAndTheCastFollowsTheLineUp) {
  LineupSituation s;
  s.results[0] = 5;
  RuntimeRandom random;
  // The line-up has to be built before Find, because the cast is bound while the script loads.
  LINEUP_BuildFrom(s, 0, 17, 0, random);
  // With the limit at 10, parameter 9 is kept and 10 becomes 0. The value -4 is kept too: only the
  // upper end is bounded.
  DirScriptRequest r = Request(0, 0, 9);
  r.parameters[1] = 10;
  r.parameters[2] = -4;
  ASSERT_EQ(CDirScriptSlot::Find(r), 0);
  const ScriptBuffer* buffer = CDirScriptSlot::Get(0)->Buffer();
  EXPECT_EQ(buffer->parameters[0], 9);
  EXPECT_EQ(buffer->parameters[1], 0);
  EXPECT_EQ(buffer->parameters[2], -4);
  ASSERT_EQ(engine.lastCast.size(), 3u);
  EXPECT_EQ(engine.lastCast[0], nullptr) << "entry 0: slot 4 of an empty team";
  EXPECT_EQ(engine.lastCast[2], &engine.entities[5]) << "entry 2: the first result value";
}

TEST_F(DirectorScriptsTest, ACastCountFromTheBankBindsAtMostTheLineUpTable) {
  // The header claims 60000 cast members. The binding has to stop at the size of the line-up
  // table, or it would read past its end.
  std::vector<uint8_t> big = TestBank(60000);
  DIR_InstallScripts(big.data(), big.size());
  ASSERT_EQ(CDirScriptSlot::Find(Request(0, 0)), 0);
  EXPECT_EQ(engine.lastCast.size(), size_t(DIR_SCRIPT_MAX_CAST));
}

TEST_F(DirectorScriptsTest, SelectStartAndEnd) {
  ASSERT_EQ(CDirScriptSlot::Find(Request(0, 1)), 0);
  // Starting the slot only selects its script: the id and index are set, but the script stays idle
  // until DIR_StartScript hands the buffer over and plays it.
  CDirScriptSlot::Start(0);
  EXPECT_FALSE(DIR_HasNoScript());
  EXPECT_EQ(DIR_GetScriptState().currentId, 0);
  EXPECT_EQ(DIR_GetScriptState().currentIndex, 1);
  EXPECT_TRUE(DIR_IsScriptIdle());
  DIR_StartScript(7);
  EXPECT_EQ(engine.handed, CDirScriptSlot::Get(0)->Buffer());
  EXPECT_EQ(engine.plays, 1);
  EXPECT_EQ(DIR_GetScriptState().startCount, 0);
  EXPECT_FALSE(DIR_IsScriptIdle());
  // With gameplayCalled at 0 the update ends the script: it stops the engine, releases both engine
  // buffers, clears the selection and sets the start argument back to -1. A second call finds
  // nothing selected and answers -1.
  EXPECT_EQ(DIR_UpdateScript(), 0);
  EXPECT_TRUE(DIR_HasNoScript());
  EXPECT_EQ(DIR_GetScriptState().startArgument, -1);
  EXPECT_EQ(engine.stops, 1);
  EXPECT_EQ(engine.engineBufferReleases, 2);
  EXPECT_EQ(DIR_UpdateScript(), -1);
  // A script the bank does not hold leaves the selection clear.
  DIR_SelectScript(3, 0);
  EXPECT_TRUE(DIR_HasNoScript());
}

TEST_F(DirectorScriptsTest, UpdateScriptAfterGameplayWasCalledOnlyClearsTheIndex) {
  ASSERT_EQ(CDirScriptSlot::Find(Request(0, 1)), 0);
  CDirScriptSlot::Start(0);
  DIR_StartScript(2);
  // The flag changes what the next update does: it answers 1 and clears the index, while the id,
  // the running and started marks and the engine's playback stay as they were.
  g_Director.gameplayCalled = 1;
  EXPECT_EQ(DIR_UpdateScript(), 1);
  EXPECT_EQ(DIR_GetScriptState().currentIndex, -1);
  EXPECT_EQ(DIR_GetScriptState().currentId, 0);
  EXPECT_EQ(DIR_GetScriptState().running, 1);
  EXPECT_EQ(DIR_GetScriptState().started, 1);
  EXPECT_EQ(engine.stops, 0);
}

TEST_F(DirectorScriptsTest, TheSoundLabelNeverCountsAsLoaded) {
  EXPECT_EQ(engine.soundLabel, "00000096");
  ASSERT_EQ(CDirScriptSlot::Find(Request(0, 0)), 0);
  // Before a slot is started there is nothing to count the label for, so it is neither counted nor
  // handed to the engine.
  DIR_ScriptLabel("00000097");  // no loading slot yet
  EXPECT_TRUE(engine.labels.empty());
  CDirScriptSlot::Start(0);
  // This is the very label the engine was given at installation; it is dropped even with a slot
  // loading.
  DIR_ScriptLabel("00000096");
  EXPECT_EQ(CDirScriptSlot::Get(0)->LoadCounter(), 0);
  EXPECT_TRUE(engine.labels.empty());
  DIR_ScriptLabel("00000097");
  EXPECT_EQ(CDirScriptSlot::Get(0)->LoadCounter(), 1);
  // While the sound bank is busy the next label is not counted.
  engine.busy = true;
  // The busy spell costs one count: labels 98 and 99 together move the counter only from 1 to 2,
  // and label 100 then brings it to 3.
  DIR_ScriptLabel("00000098");
  engine.busy = false;
  DIR_ScriptLabel("00000099");
  EXPECT_EQ(CDirScriptSlot::Get(0)->LoadCounter(), 2);
  DIR_ScriptLabel("00000100");
  EXPECT_EQ(CDirScriptSlot::Get(0)->LoadCounter(), 3);
  // Labels 97 to 100 sent after the start all reach the engine, the one sent during the busy spell
  // included. The count is held back, not the label.
  EXPECT_EQ(engine.labels.size(), 4u);
}

TEST_F(DirectorScriptsTest, PreloadAsksForUnknownNamesSecondFirstAndStopsAtARefusal) {
  ScriptBuffer buffer;
  const char* first[3] = {"f0", "f1", "f2"};
  const char* second[3] = {"s0", nullptr, "s2"};
  buffer.resourceCount = 3;
  buffer.firstNames = first;
  buffer.secondNames = second;
  engine.known["f0"] = true;
  // At index 0, s0 is asked for and the known f0 skipped; at index 1 the null second name is
  // skipped and f1 asked for; index 2 gives s2, then f2.
  DIR_PreloadScriptAssets(&buffer, 0);
  EXPECT_EQ(engine.resourceLoads, (std::vector<std::string>{"s0", "f1", "s2", "f2"}));
  engine.resourceLoads.clear();
  engine.refused = "f1";
  // The second argument is the index to begin at, so s0 is not asked for again. The refusal of f1
  // ends the walk before s2 and f2.
  DIR_PreloadScriptAssets(&buffer, 1);
  EXPECT_EQ(engine.resourceLoads, (std::vector<std::string>{"f1"}));
}

TEST_F(DirectorScriptsTest, TheFileReadLoopEndsOnAnErrorOnCompletionAndAfterItsPasses) {
  // Two pending answers keep the loop going; the error on the third read comes back unchanged.
  engine.readAnswers = {SCRIPT_READ_PENDING, SCRIPT_READ_PENDING, -5};
  EXPECT_EQ(DIR_ScriptFileRead("x"), -5);
  EXPECT_EQ(engine.reads, 3);
  engine.reads = 0;
  // Completion gives 0 and ends the loop after two reads, leaving the -5 behind unread.
  engine.readAnswers = {SCRIPT_READ_PENDING, SCRIPT_READ_COMPLETE, -5};
  EXPECT_EQ(DIR_ScriptFileRead("x"), 0);
  EXPECT_EQ(engine.reads, 2);
  engine.reads = 0;
  // Dropping the left-over -5 makes each read pending, so the loop can only end by its own pass
  // limit, with a negative result.
  engine.readAnswers.clear();
  EXPECT_LT(DIR_ScriptFileRead("x"), 0);
  EXPECT_EQ(engine.reads, DIR_SCRIPT_READ_PASSES);
}

TEST_F(DirectorScriptsTest, ReplayScriptComparesSevenBytes) {
  // Seven bytes are the six letters and the terminator. "REPLAYS" differs at the seventh byte,
  // "REPLA" at the sixth and "replay" at the first.
  const struct {
    const char* name;
    bool replay;
  } cases[] = {{"REPLAY", true}, {"REPLAYS", false}, {"REPLA", false}, {"replay", false}};
  // No name has been set yet, so CurrentScript gives null, which has to count as no replay.
  EXPECT_FALSE(DIR_IsReplayScript());
  for (const auto& c : cases) {
    engine.SetCurrentName(c.name);
    EXPECT_EQ(DIR_IsReplayScript(), c.replay) << c.name;
  }
}

TEST_F(DirectorScriptsTest, ThePanelShowsBoundedValuesWhileAScriptRuns) {
  // The 40-character script name and the 300-character variation are both longer than the panel
  // shows: they come out as 31 and 32 characters. Index 0 and variation 2 are shown counted from
  // one.
  ScriptBankCategorySpec category{"CAT", 1, {{0, "E", {}}}, {std::string(40, 'N')}};
  std::vector<uint8_t> longNames = SCRIPTBANK_Write({category});
  DIR_InstallScripts(longNames.data(), longNames.size());
  engine.variation = std::string(300, 'V');
  ASSERT_EQ(CDirScriptSlot::Find(Request(0, 0)), 0);
  CDirScriptSlot::Start(0);
  DIR_StartScript(0);
  DIR_UpdateScriptDisplay();
  const std::string name(31, 'N');  // the writer keeps 31 chars and the terminator
  EXPECT_EQ(std::string(DIR_GetPanelValue(0)), name + " (1/97)");
  EXPECT_EQ(std::string(DIR_GetPanelValue(1)), name);
  EXPECT_EQ(std::string(DIR_GetPanelValue(2)), "sub_one");
  EXPECT_EQ(std::string(DIR_GetPanelValue(3)), std::string(32, 'V') + " (3/5)");
  EXPECT_EQ(std::string(DIR_GetPanelValue(4)), "cat_a");
  EXPECT_EQ(std::string(DIR_GetPanelValue(5)), "anim_b");
  EXPECT_EQ(DIR_GetPanelItem(), -1) << "no panel without the show-panel flag";
  // The display update notices that the engine has finished, ends the script and empties the panel
  // texts.
  engine.ended = true;
  DIR_UpdateScriptDisplay();
  EXPECT_TRUE(DIR_IsScriptIdle());
  EXPECT_STREQ(DIR_GetPanelValue(0), "");
}

TEST_F(DirectorScriptsTest, ScriptValueIsTheCategorysFirstEntryValue) {
  EXPECT_EQ(DIR_GetScriptValue(0), 4u);
  EXPECT_EQ(DIR_GetScriptValue(1), 2u);
  // The bank has only ids 0 and 1, so 2 and -1 lie outside it on either side and give 0.
  EXPECT_EQ(DIR_GetScriptValue(2), 0u);
  EXPECT_EQ(DIR_GetScriptValue(-1), 0u);
}

TEST_F(DirectorScriptsTest, WithoutABankNoScriptIsSelectedOrLoaded) {
  // SetUp has already set the label. Clearing it makes the next check prove that DIR_LoadScripts
  // set it again.
  engine.soundLabel.clear();
  DIR_LoadScripts();  // no "gamedata/scripts.viv" here
  EXPECT_EQ(engine.soundLabel, "00000096") << "the hooks are installed all the same";
  // The failed load also drops the bank SetUp installed, so selecting and starting below have
  // nothing to work on.
  EXPECT_FALSE(DIR_HasScriptBank());
  EXPECT_EQ(CDirScriptSlot::Find(Request(0, 0)), -1);
  DIR_SelectScript(0, 0);
  EXPECT_TRUE(DIR_HasNoScript());
  DIR_StartScript(0);
  EXPECT_TRUE(DIR_IsScriptIdle());
  DIR_UpdateScriptDisplay();
}

// The program's own engine: a selected script plays its steps on the
// director-script player, one director update per display step.
TEST_F(DirectorScriptsTest, OnTheRealEngineAScriptLastsItsSteps) {
  // Null brings back the program's own engine, which SCRIPTENGINE_Get returns below.
  SCRIPTENGINE_Set(nullptr);
  ScriptBankSpec spec;
  spec.separate = false;
  AnimScriptSpec anim;
  anim.name = "CAM_SWEEP";
  anim.lastFrame = 3;
  spec.animCategories = {{anim}};
  ScriptBankCategorySpec category{"FACEOFF", 2, {{0, "OPENING", {"wide", "tight"}}}, {}, {}};
  DirStepSpec step;
  step.index0 = 0;
  // One script whose single entry has a body for each variation: one step for "wide", two for
  // "tight". The differing lengths let the update count show which variation played.
  category.bodies.push_back({"FACEOFF_ONE", {{{0, {step}}, {0, {step, step}}}}});
  spec.dirCategories = {category};
  std::vector<uint8_t> data = SCRIPTBANK_WriteBank(spec);
  DIR_InstallScripts(data.data(), data.size());
  ScriptEngine& real = SCRIPTENGINE_Get();
  ASSERT_EQ(CDirScriptSlot::Find(Request(0, 0)), 0);
  CDirScriptSlot::Start(0);
  DIR_StartScript(0);
  ASSERT_FALSE(DIR_IsScriptIdle());
  EXPECT_STREQ(real.SubScriptName(), "OPENING");
  // Either variation may have been picked, so the checks below follow the number the engine
  // reports instead of expecting a fixed one.
  int number = -1, count = 0;
  const std::string variant = real.VariationName(&number, &count);
  EXPECT_EQ(count, 2);
  EXPECT_EQ(variant, number == 0 ? "wide" : "tight");
  // Without the script update switched on, the display step leaves the script where it is.
  DIR_UpdateScriptDisplay();
  EXPECT_STREQ(real.SubScriptName(), "OPENING");
  EXPECT_FALSE(DIR_IsScriptIdle());
  DIR_SetScriptUpdate(true);
  // Each step of the script of last frame 3 lasts four updates; the next one ends the script.
  const int steps = number == 0 ? 1 : 2;
  int updates = 0;
  // The bound of 20 lies well above the longest case of 9 updates and keeps a script that never
  // ends from hanging the test.
  while (!DIR_IsScriptIdle() && updates < 20) {
    DIR_UpdateScriptDisplay();
    ++updates;
    if (updates == 1) {
      EXPECT_STREQ(real.CurrentItemName(0), "CAM_SWEEP");
    }
  }
  // Frames 0 to 3 take four updates a step, and one more update ends the script: 5 for "wide", 9
  // for "tight".
  EXPECT_EQ(updates, 4 * steps + 1);
  EXPECT_TRUE(real.HasEnded());
  DIR_ShutdownScripts();
  EXPECT_FALSE(DIR_IsScriptUpdateOn()) << "the next match starts with it off";
  // The recording engine goes back in after the real one has been shut down, as TearDown expects
  // to find it.
  SCRIPTENGINE_Set(&engine);
}

// Providers, typed from the table: position in, position and heading out.
class ScriptProvidersTest : public ::testing::Test {
 protected:
  // The recorded spot and the last provider call are kept between calls, so each test has to start
  // and leave without them.
  void SetUp() override { DIR_ResetProviders(); }
  void TearDown() override {
    DIR_ResetProviders();
    DIR_SetProviderSources(nullptr);
  }
};

TEST_F(ScriptProvidersTest, EndZoneProvidersKeepTheActorInHisEnd) {
  struct Case {
    int provider;
    float x, z;
    int side;
    int16_t outX, outZ;
    // A full turn is 0x10000 units, so 0x8000 is half a turn.
    uint16_t heading;
  };
  // Provider 9 keeps z between 1500 and 3400 toward the end chosen by side, and 10 does so toward
  // the other end; both, like 11, keep x within 1200. So (1500, 4000) on side 1 becomes (1200,
  // 3400). Provider 11 keeps the actor's own end and has no least distance. Those three head
  // 0x8000 at positive z and 0 otherwise. Providers 1 and 2 do not clamp. Fractions are cut toward
  // zero: -1999.9 gives -1999.
  const Case cases[] = {
      {9, 0, 0, 1, 0, 1500, 0x8000},       {9, 0, 0, 0, 0, -1500, 0},        {10, 0, 0, 1, 0, -1500, 0},
      {10, 0, 0, 0, 0, 1500, 0x8000},      {9, 1500, 4000, 1, 1200, 3400, 0x8000}, {9, -1300.7f, -2000.9f, 0, -1200, -2000, 0},
      {11, 2000, 100, 0, 1200, 100, 0x8000}, {11, -5000, -5000, 1, -1200, -3400, 0}, {11, 0, 0, 0, 0, 0, 0},
      {2, 2000, -4000, 0, 2000, -4000, 0},  {1, -2500, 3900, 1, -2500, 3900, 0},  {2, -1999.9f, 10.9f, 0, -1999, 10, 0},
  };
  for (const Case& c : cases) {
    ProviderActor actor;
    actor.x = c.x;
    actor.z = c.z;
    actor.side = c.side;
    ProviderPosition p;
    DIR_RunProvider(c.provider, &p, &actor);
    EXPECT_EQ(p.x, c.outX) << c.provider << " " << c.x << " " << c.z;
    EXPECT_EQ(p.z, c.outZ) << c.provider << " " << c.x << " " << c.z;
    EXPECT_EQ(p.heading, c.heading) << c.provider << " " << c.x << " " << c.z;
  }
}

TEST_F(ScriptProvidersTest, ActorMirrorFaceoffAndSpotProviders) {
  ProviderActor actor;
  actor.x = 300;
  actor.z = -2500;
  // A quarter turn in radians, which provider 1 turns into 0x4000.
  actor.heading = 3.14159265f / 2;
  ProviderPosition p;
  DIR_RunProvider(1, &p, &actor);
  EXPECT_EQ(p.heading, 0x4000);
  p = {100, -200, 0x1000};
  // Mirroring negates x and z and adds half a turn: 0x1000 becomes 0x9000.
  DIR_RunProvider(3, &p, &actor);  // side 0: mirrored
  EXPECT_EQ(p.x, -100);
  EXPECT_EQ(p.z, 200);
  EXPECT_EQ(p.heading, 0x9000);
  DIR_RunProvider(4, &p, &actor);  // side 0: unchanged
  EXPECT_EQ(p.x, -100);
  EXPECT_EQ(DIR_RunProvider(5, &p, &actor), 1);
  EXPECT_EQ(DIR_RunProvider(6, &p, &actor), 0);
  // Static storage keeps the sources valid until TearDown clears them, which happens after this
  // body has returned.
  static const ProviderSources spot = {[] { return -1100.5f; }, [] { return 2300.0f; }};
  DIR_SetProviderSources(&spot);
  DIR_RunProvider(7, &p, &actor);
  EXPECT_EQ(p.x, -1100);
  EXPECT_EQ(p.z, 2300);
  EXPECT_EQ(p.heading, 0x8000);
  // Provider 8: the kept spot until one is recorded, then that one, clamped.
  DIR_RunProvider(8, &p, nullptr);
  EXPECT_EQ(p.x, 0);
  // The spot is clamped to (1200, -3400) like an actor's position. Provider 8 needs no actor,
  // hence the null.
  DIR_RecordProviderSpot(1900, -3600);
  DIR_RunProvider(8, &p, nullptr);
  EXPECT_EQ(p.x, 1200);
  EXPECT_EQ(p.z, -3400);
  EXPECT_EQ(p.heading, 0);
}

TEST_F(ScriptProvidersTest, TheDispatcherConvertsAndProviderTwelveRepeatsTheLastCall) {
  ProviderActor actor;  // team 0
  ProviderPosition p{12, 34, 0x2000};
  DIR_RunProvider(5, &p, &actor);
  float position[4] = {0, 0, 0, 0};
  int32_t out = -1;
  // The position array holds x at 0, z at 2 and the heading in degrees at 3. Provider 12 brings
  // back the values of the provider 5 call above, and 0x2000 of 0x10000 is an eighth of a turn, 45
  // degrees.
  DIR_ProviderDispatch(0, position, &out, 12, nullptr);
  EXPECT_EQ(out, 3);
  EXPECT_EQ(position[0], 12.0f);
  EXPECT_EQ(position[2], 34.0f);
  EXPECT_FLOAT_EQ(position[3], 45.0f);
  // Provider -1 is provider 0: the position comes back (degrees through 16-bit angles).
  float back[4] = {-55.9f, 7.0f, 99.2f, 90.0f};
  DIR_ProviderDispatch(0, back, &out, -1, nullptr);
  EXPECT_EQ(out, 0);
  EXPECT_EQ(back[0], -55.0f);
  EXPECT_EQ(back[2], 99.0f);
  // One 16-bit unit is 360/65536, about 0.0055 degrees, so the heading may come back up to that
  // much off.
  EXPECT_NEAR(back[3], 90.0f, 0.006f);
  float untouched[4] = {1, 2, 3, 4};
  // Number 13 names no provider, and the position stays as it was passed in.
  DIR_ProviderDispatch(0, untouched, &out, 13, nullptr);
  EXPECT_EQ(untouched[0], 1.0f);
}

}  // namespace

namespace {

TEST(HintLines, TheThirtySixHintWords) {
  // The first 33 words run on from 1130 to 1162; the last three stand apart, so the word cannot be
  // worked out as 1130 plus the index for the whole range.
  const int expected[DIR_HINT_TEXTS] = {1130, 1131, 1132, 1133, 1134, 1135, 1136, 1137, 1138, 1139, 1140, 1141,
                                        1142, 1143, 1144, 1145, 1146, 1147, 1148, 1149, 1150, 1151, 1152, 1153,
                                        1154, 1155, 1156, 1157, 1158, 1159, 1160, 1161, 1162, 1285, 1297, 1301};
  for (int n = 0; n < DIR_HINT_TEXTS; ++n) EXPECT_EQ(DIR_HintWord(n), expected[n]) << n;
  // Index 36 is the first past the table and gives -1.
  EXPECT_EQ(DIR_HintWord(36), -1);
  DirHintLines lines;
  DIR_PickHintLines(&lines);  // without a word table: four empty lines
  for (const char* line : lines.lines) EXPECT_LE(std::strlen(line), 40u);
}

}  // namespace
