// The director-script player: entries, variants and steps in time, the
// steps' events, entity references, play requests, and the game's player
// whose hooks reach the event dispatcher and the screen transitions.

#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <string>
#include <vector>

#include "camera/screen_transitions.h"
#include "platform/events/event_dispatcher.h"
#include "platform/math/runtime_rand.h"
#include "script_test_players.h"
#include "scripts/dir_script_player.h"
#include "scripts/script_bank_writer.h"

namespace dir_player_test {

using namespace script_test;

// Animation category 0: scripts of last frames 3, 0 and 10 with one entity
// and reference each; 3: a script of 5 entities taking 5 references; 4: one
// of 1 entity taking 3 references.
std::vector<std::vector<AnimScriptSpec>> AnimCategories() {
  // Category 1 has two entities and two references and serves as the second request of
  // TwoRequestStep. Category 2 is empty and keeps the numbers of 3 and 4 in place.
  return {{ScriptOf(3, 1, 1, Segment(3)), ScriptOf(0, 1, 1, Segment(1)), ScriptOf(10, 1, 1, Segment(10))},
          {ScriptOf(2, 2, 2, Segment(2))},
          {},
          {ScriptOf(4, 5, 5, Segment(4))},
          {ScriptOf(4, 1, 3, Segment(4))}};
}

// The index picks the animation script and with it the step's duration: 0 lasts 3, 1 lasts 0 and 2
// lasts 10. An index of 3 or more has no script in category 0.
DirStepSpec Step(int index, std::vector<DSCRIPT_EVENT> events = {}, std::vector<int16_t> references = {}) {
  DirStepSpec step;
  step.index0 = index;
  step.events = std::move(events);
  step.references = std::move(references);
  return step;
}

// Each test calls Load, then Bind, then DirUpdate in a loop. The loop has to count with the member
// update, because LoggingDirector stamps what it records with that number.
class DirScriptPlayerTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The generator is global and points at a member of this fixture, so TearDown has to take it
    // back before the fixture is destroyed. The fixed seed makes the variant picks repeatable.
    RUNTIME_setrandgenerator(&random);
    random.Seed(3);
    EVInit();
  }
  void TearDown() override {
    // The director goes first, while the bank, the players and the entities it was given still
    // exist. Left to the member order, the entity players would be destroyed before it.
    director.reset();
    bank.reset();
    EVShutdown();
    RUNTIME_setrandgenerator(nullptr);
  }
  // One director category of local slot count 2 whose single script plays
  // the given variants of its one entry (and the shared table holds 1).
  void Load(std::vector<DirVariantSpec> variants, int stored = -1, bool zyv = false) {
    ScriptBankSpec spec;
    // The animation scripts lie in the bank itself, so no load callbacks are needed; the separate
    // form has its own test at the end.
    spec.separate = false;
    spec.sharedEntities = 1;
    spec.animCategories = AnimCategories();
    std::vector<std::string> names;
    for (size_t v = 0; v < variants.size(); ++v) names.push_back("v" + std::to_string(v));
    // The 2 is the number of local slots and matches the array local. The stored variant of -1
    // means that none has been chosen yet.
    ScriptBankCategorySpec category{"CAT", 2, {{0, "ENTRY", names, stored}}, {}, {}};
    category.bodies.push_back({"SCRIPT", {variants}});
    spec.dirCategories = {category};
    bytes = SCRIPTBANK_WriteBank(spec);
    bank = std::make_unique<CBankFileScriptDataManager>(bytes.data(), bytes.size());
    CAnimScriptPlayer* players[] = {&anim0, &anim1};
    if (zyv)
      director = std::make_unique<CZYVDirScriptPlayer>(bank.get(), players, 2);
    else
      director = std::make_unique<LoggingDirector>(bank.get(), players, 2, this);
    // Without these two calls the variant or script could change from one playing to the next, and
    // the tests could not name the steps they expect.
    director->SetRerollVariants(false);
    director->SetRotateScripts(false);
  }
  // Binds the only script with both entity tables. It is needed again before every playing, since
  // the script's end and DirStop both unbind.
  bool Bind() {
    CAnimScriptEntityPlayer* shared[] = {&sharedEntity};
    return director->Bind(bank->GetDirScript(0, 0), local, shared);
  }

  // Records the hook calls of the player in the fixture, each event and step start with the
  // current update number. The event's two arguments are dropped; the test of the game's player
  // checks those.
  class LoggingDirector : public CDirScriptPlayer {
   public:
    LoggingDirector(CBankFileScriptDataManager* bank, CAnimScriptPlayer** players, int count, DirScriptPlayerTest* t)
        : CDirScriptPlayer(bank, players, count), test(t) {}
    void OnScriptEvent(int event, int, int) override { test->events.push_back({test->update, event}); }
    void OnStepStart(DSCRIPT_STEP*) override { test->stepStarts.push_back(test->update); }
    void OnStepValue(int value) override { test->values.push_back(value); }
    DirScriptPlayerTest* test;
  };

  RuntimeRandom random;
  // The bank is built on this memory, so it has to stay in place as long as the bank is used.
  std::vector<uint8_t> bytes;
  std::unique_ptr<CBankFileScriptDataManager> bank;
  RecordingAnimPlayer anim0, anim1;
  std::unique_ptr<CDirScriptPlayer> director;
  RecordingEntityPlayer localEntities[2], sharedEntity;
  CAnimScriptEntityPlayer* local[2] = {&localEntities[0], &localEntities[1]};
  int update = 0;
  std::vector<std::pair<int, int>> events;  // (update, event)
  std::vector<int> stepStarts, values;
};

// The first step has duration 3 and is current in updates 1 to 4, the second has duration 0 and
// takes update 5 alone. The end is reported by a further update, the sixth, which returns 1.
TEST_F(DirScriptPlayerTest, AStepOfDurationDIsCurrentForDPlusOneUpdates) {
  Load({{0, {Step(0), Step(1)}}});
  ASSERT_TRUE(Bind());
  std::vector<int> results;
  for (update = 1; update <= 6; ++update) results.push_back(director->DirUpdate());
  EXPECT_EQ(results, (std::vector<int>{0, 0, 0, 0, 0, 1}));
  EXPECT_EQ(stepStarts, (std::vector<int>{1, 5}));
  EXPECT_EQ(director->BoundScript(), nullptr) << "the end unbinds";
}

TEST_F(DirScriptPlayerTest, EventsFireByProgressThroughTheStep) {
  // The step has duration 10, so it covers frames 0 to 10 in updates 1 to 11. Position 128 is
  // reached at frame 5, update 6, and 255 only at frame 10, update 11.
  Load({{0, {Step(2, {{0, 1, 0, 0}, {128, 2, 0, 0}, {255, 3, 0, 0}})}}});
  ASSERT_TRUE(Bind());
  // One update more than the step lasts, to show that the end does not fire an event again.
  for (update = 1; update <= 12; ++update) director->DirUpdate();
  EXPECT_EQ(events, (std::vector<std::pair<int, int>>{{1, 1}, {6, 2}, {11, 3}}));
}

TEST_F(DirScriptPlayerTest, StoredVariantsAreKeptWithoutReRoll) {
  // Three variants with variant 1 stored: every new Bind must come back to v1.
  Load({{0, {Step(0)}}, {0, {Step(0)}}, {0, {Step(0)}}}, 1);
  for (int playing = 0; playing < 3; ++playing) {
    ASSERT_TRUE(Bind());
    ASSERT_NE(director->NextEntry(), nullptr);
    EXPECT_STREQ(director->GetCurrentVariantName(), "v1") << playing;
  }
  Load({{0, {Step(0)}}, {0, {Step(0)}}, {0, {Step(0)}}}, -1);
  ASSERT_TRUE(Bind());
  DSCRIPT_ENTRY_INFO* info = director->NextEntry();
  ASSERT_NE(info, nullptr);
  // With nothing stored the first NextEntry picks a variant and writes it to the entry's info. The
  // later playings must find this pick again, whichever of the three it is.
  const int picked = info->currentVariant;
  EXPECT_GE(picked, 0);
  EXPECT_LT(picked, 3);
  for (int playing = 0; playing < 3; ++playing) {
    ASSERT_TRUE(Bind());
    director->NextEntry();
    EXPECT_EQ(std::string(director->GetCurrentVariantName()), "v" + std::to_string(picked));
  }
}

TEST_F(DirScriptPlayerTest, DirStopFiresTheStepsRemainingEventsOnce) {
  Load({{0, {Step(2, {{0, 1, 0, 0}, {100, 2, 0, 0}, {200, 3, 0, 0}, {255, 4, 0, 0}})}}});
  ASSERT_TRUE(Bind());
  for (update = 1; update <= 2; ++update) director->DirUpdate();
  // The loop has left update at 3, so the events fired by the stop are recorded with 3 although
  // only two updates ran. The updates after it must add nothing.
  director->DirStop();
  for (; update <= 4; ++update) director->DirUpdate();
  EXPECT_EQ(events, (std::vector<std::pair<int, int>>{{1, 1}, {3, 2}, {3, 3}, {3, 4}}));
  EXPECT_TRUE(anim0.IsIdle());
}

TEST_F(DirScriptPlayerTest, AMissingFirstScriptLastsOneUpdateAndFiresItsEvents) {
  // Category 0 has only three scripts, so index 7 finds none. Both ends of the progress range, 0
  // and 255, then fall into the one update, and the next step starts in update 2.
  DirStepSpec missing = Step(7, {{0, 1, 0, 0}, {255, 2, 0, 0}});
  missing.dirValue = 9;
  Load({{0, {missing, Step(0)}}});
  ASSERT_TRUE(Bind());
  for (update = 1; update <= 2; ++update) director->DirUpdate();
  EXPECT_EQ(stepStarts, (std::vector<int>{1, 2}));
  EXPECT_EQ(events, (std::vector<std::pair<int, int>>{{1, 1}, {1, 2}}));
  EXPECT_EQ(values, std::vector<int>{9});
}

TEST_F(DirScriptPlayerTest, EntityReferencesBindOnlyInsideTheirTables) {
  DirStepSpec step;
  step.category0 = 3;
  step.index0 = 0;
  // Local references are 0 and 1, shared ones count from 10000 and there is one. So 2 and 10001
  // are just past their tables, and they and -1 leave a null slot without moving the slots after
  // them.
  step.references = {1, 2, 10000, 10001, -1};
  Load({{0, {step}}});
  ASSERT_TRUE(Bind());
  director->DirUpdate();
  const CAnimScriptEntityPlayer* expected[] = {&localEntities[1], nullptr, &sharedEntity, nullptr, nullptr};
  for (int e = 0; e < 5; ++e) EXPECT_EQ(anim0.GetEntityPlayer(e), expected[e]) << e;
}

TEST_F(DirScriptPlayerTest, ReferencesBeyondTheEntityRecordsAreDropped) {
  DirStepSpec step;
  step.category0 = 4;  // one entity record, three references
  step.index0 = 0;
  // Every one of these references is valid in itself. The last two are dropped only because the
  // script has a single entity record to put them in.
  step.references = {0, 1, 10000};
  Load({{0, {step}}});
  ASSERT_TRUE(Bind());
  director->DirUpdate();
  EXPECT_EQ(anim0.GetEntityPlayer(0), &localEntities[0]);
  EXPECT_EQ(localEntities[1].starts, 0);
  EXPECT_EQ(sharedEntity.starts, 0);
  // A prepared request's entity array has exactly one slot per entity record.
  director->DirStop();
  // DirStop has unbound the script, and Prepare works on the script that is bound.
  ASSERT_TRUE(Bind());
  CDirPlayRequest request;
  ASSERT_EQ(director->Prepare(&request, DIRPLAY_RECORDED | DIRPLAY_LISTS), 1);
  ASSERT_EQ(request.lists[0].count, 1);
  EXPECT_EQ(request.lists[0].requests[0].entities[0], &localEntities[0]);
}

// A step with two requests: request 0 takes one reference, request 1 the two after it.
DirStepSpec TwoRequestStep() {
  DirStepSpec step;
  step.index0 = 0;
  step.second = true;
  // This script takes two references and the first request's script takes one, so the three are
  // split by the scripts' own counts: 1 to player 0, then 10000 and 0 to player 1.
  step.category1 = 1;
  step.index1 = 0;
  step.entityId1 = 44;
  step.references = {1, 10000, 0};
  return step;
}

// Plays the same step twice, started live and then through a prepared request, and expects the
// same entities in the same slots of both players.
TEST_F(DirScriptPlayerTest, APreparedRequestPlaysTheEntitiesOfALiveStart) {
  Load({{0, {TwoRequestStep(), Step(1)}}});
  ASSERT_TRUE(Bind());
  director->DirUpdate();
  const std::vector<const CAnimScriptEntityPlayer*> live = {anim0.GetEntityPlayer(0), anim1.GetEntityPlayer(0),
                                                            anim1.GetEntityPlayer(1)};
  EXPECT_EQ(live, (std::vector<const CAnimScriptEntityPlayer*>{&localEntities[1], &sharedEntity, &localEntities[0]}));
  EXPECT_EQ(sharedEntity.entityIds, std::vector<int>{44});
  director->DirStop();

  ASSERT_TRUE(Bind());
  CDirPlayRequest request;
  // Two steps are prepared. List 0 holds the first request of each, list 1 the second requests, of
  // which only step 0 has one.
  EXPECT_EQ(director->Prepare(&request, DIRPLAY_RECORDED | DIRPLAY_LISTS | DIRPLAY_ENTITY_REQUESTS), 2);
  EXPECT_EQ(request.lists[0].count, 2);
  EXPECT_EQ(request.lists[1].count, 1);
  EXPECT_TRUE(request.StepHasSecondRequest(0));
  EXPECT_FALSE(request.StepHasSecondRequest(1));
  EXPECT_EQ(request.GetStepAnimIndex(1, 0), -1) << "inline scripts have no flat index";
  director->DirStop();
  ASSERT_TRUE(director->Attach(&request));
  // Attach does not start a step yet; the first DirUpdate does, and the counter goes to 1.
  EXPECT_EQ(director->StepCounter(), 0);
  director->DirUpdate();
  const std::vector<const CAnimScriptEntityPlayer*> prepared = {anim0.GetEntityPlayer(0), anim1.GetEntityPlayer(0),
                                                                anim1.GetEntityPlayer(1)};
  EXPECT_EQ(prepared, live);
  EXPECT_EQ(director->StepCounter(), 1);
  EXPECT_EQ(request.lists[0].cursor, 0) << "the caller keeps its own request";
}

TEST_F(DirScriptPlayerTest, RequestsReportTheirEntriesAndVariants) {
  // The stored variant 1 has two steps, so Prepare gives 2; variant 0 would give 1.
  Load({{0, {Step(0)}}, {0, {Step(1), Step(2)}}}, 1);
  ASSERT_TRUE(Bind());
  CDirPlayRequest request;
  EXPECT_EQ(director->Prepare(&request, DIRPLAY_RECORDED), 2);
  EXPECT_EQ(request.GetEntryCount(), 1);
  EXPECT_EQ(request.GetVariantCount(0), 2);
  EXPECT_EQ(request.GetVariantCount(1), -1);
  EXPECT_EQ(request.SetVariant(0, 0), 1);
  // Entry 1 does not exist, nor does variant 2 in the next call: both are refused with 0.
  EXPECT_EQ(request.SetVariant(1, 0), 0);
  EXPECT_EQ(request.SetVariant(0, 2), 0);
  CDirPlayRequest copy(request);
  EXPECT_EQ(copy.GetEntryCount(), 1);
  EXPECT_EQ(copy.localCount, 2);
  CDirScriptPlayer none(bank.get(), nullptr, 0);
  // A failed Prepare also empties the request, which still held an entry from the calls before.
  EXPECT_EQ(none.Prepare(&request, DIRPLAY_RECORDED), 0) << "nothing bound";
  EXPECT_EQ(request.GetEntryCount(), 0);
  EXPECT_EQ(director->Prepare(nullptr, DIRPLAY_RECORDED), 0);
}

// The handlers are plain functions without a place for the test's data, so the log is reached
// through this pointer. It must be set before an event is sent.
std::vector<std::vector<long>>* g_DirEvents = nullptr;
template <int Event>
void RecordEvent(EVArg, EVArg, EVArg c, EVArg d) {
  // The event number is a template argument, so each registered handler logs its own. The last two
  // arguments are the ones a script event carries: 6 and 7 for the event in the test.
  g_DirEvents->push_back({Event, long(c), long(d)});
}

TEST_F(DirScriptPlayerTest, TheGamesPlayerSendsEventsAndPreloadsTransitions) {
  std::vector<std::vector<long>> log;
  g_DirEvents = &log;
  ASSERT_TRUE(EVAddHandler(5, RecordEvent<5>));
  ASSERT_TRUE(EVAddHandler(14, RecordEvent<14>));
  ASSERT_TRUE(EVAddHandler(16, RecordEvent<16>));
  DirStepSpec step = Step(0, {{0, 5, 6, 7}});
  step.dirValue = 3;
  Load({{0, {step}}}, -1, true);
  // Set to a known value, so that the 3 found later can only come from the step's value.
  TRANS_SetPreload(0);
  ASSERT_TRUE(Bind());
  std::vector<std::vector<long>> perUpdate[5];
  // A step of duration 3 takes four updates, u = 0 to 3, and the fifth ends the script. The log is
  // emptied each time to tie every event to its update.
  for (int u = 0; u < 5; ++u) {
    log.clear();
    EXPECT_EQ(director->DirUpdate(), u == 4 ? 1 : 0);
    perUpdate[u] = log;
  }
  EXPECT_EQ(TRANS_GetPreload(), 3);
  using Sent = std::vector<std::vector<long>>;
  EXPECT_EQ(perUpdate[0], (Sent{{5, 6, 7}})) << "event 5 with its arguments";
  EXPECT_EQ(perUpdate[1], Sent{});
  EXPECT_EQ(perUpdate[2], (Sent{{14, 1, 0}})) << "one frame left";
  EXPECT_EQ(perUpdate[3], (Sent{{14, 3, 0}})) << "the value in the step's last update";
  EXPECT_EQ(perUpdate[4], (Sent{{16, 1, 0}})) << "the script's end: camera scene command 1";
  log.clear();
  director->DirStop();
  EXPECT_TRUE(log.empty()) << "nothing bound";
  ASSERT_TRUE(Bind());
  // Stopping a bound script sends the same event as its natural end, while the stop before, with
  // nothing bound, sent nothing.
  director->DirStop();
  EXPECT_EQ(log, (Sent{{16, 1, 0}}));
  g_DirEvents = nullptr;
  // The preload is global state, so it is put back for the tests that follow.
  TRANS_SetPreload(0);
}

// Separate members: the player's own reference is the only one while a step plays.
ANIMSCRIPT_HEADER* LoadDirMember(const char* name, size_t* bytes);
void ReleaseDirMember(const char* name, ANIMSCRIPT_HEADER*);
std::map<std::string, std::vector<uint8_t>>* g_DirMembers = nullptr;
std::vector<std::string>* g_DirReleases = nullptr;
// Hands out the map's own bytes without copying, so the member must stay in the map while a script
// is held. An unknown name gives null and leaves the size unwritten.
ANIMSCRIPT_HEADER* LoadDirMember(const char* name, size_t* bytes) {
  auto found = g_DirMembers->find(name);
  if (found == g_DirMembers->end()) return nullptr;
  *bytes = found->second.size();
  return reinterpret_cast<ANIMSCRIPT_HEADER*>(found->second.data());
}
// Only notes the name; the map goes on owning the bytes.
void ReleaseDirMember(const char* name, ANIMSCRIPT_HEADER*) { g_DirReleases->push_back(name); }

TEST(DirScriptPlayerMembers, AStepHoldsItsScriptOnceAndFreesItAtItsEnd) {
  std::map<std::string, std::vector<uint8_t>> members;
  std::vector<std::string> releases;
  g_DirMembers = &members;
  g_DirReleases = &releases;
  members["00000000"] = SCRIPTBANK_WriteAnimScript(ScriptOf(2, 1, 1, Segment(2)), true);
  ScriptBankSpec spec;
  spec.animCategories = {{ScriptOf(2, 1, 1, Segment(2))}};
  ScriptBankCategorySpec category{"CAT", 1, {{0, "ENTRY", {"only"}}}, {}, {}};
  category.bodies.push_back({"SCRIPT", {{{0, {Step(0, {}, {0})}}}}});
  spec.dirCategories = {category};
  std::vector<uint8_t> bytes = SCRIPTBANK_WriteBank(spec);
  CBankFileScriptDataManager bank(bytes.data(), bytes.size());
  // The callbacks have to be in place before the first update, which is when the step needs its
  // script.
  bank.SetAnimScriptCallbacks(LoadDirMember, ReleaseDirMember);
  RecordingAnimPlayer anim0, anim1;
  CAnimScriptPlayer* players[] = {&anim0, &anim1};
  CDirScriptPlayer director(&bank, players, 2);
  RecordingEntityPlayer entity;
  CAnimScriptEntityPlayer* local[] = {&entity};
  ASSERT_TRUE(director.Bind(bank.GetDirScript(0, 0), local, nullptr));
  director.DirUpdate();
  // Exactly one reference while the step plays. One more left over from the lookup would keep the
  // script from being released at the step's end.
  EXPECT_EQ(bank.AnimScriptRefCountAt(0, 0), 1);
  EXPECT_EQ(anim0.GetEntityPlayer(0), &entity);
  EXPECT_TRUE(releases.empty());
  // One update has already run above, so the count starts at 1. The limit of 10 keeps a script
  // that never ends from hanging the test.
  int ended = 0, updates = 1;
  while (!ended && updates < 10) ended = director.DirUpdate(), ++updates;
  EXPECT_EQ(updates, 4) << "a script of last frame 2 lasts three updates, the fourth ends it";
  EXPECT_EQ(releases, std::vector<std::string>{"00000000"});
  EXPECT_EQ(entity.segments[0].frames, (std::vector<int>{0, 1, 2}));
  g_DirMembers = nullptr;
  g_DirReleases = nullptr;
}

}  // namespace dir_player_test
