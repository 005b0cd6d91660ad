// The script sound adapters: the tag table (tag id to request and argument
// order, with the draws of injected generators), who may be heard, the
// presentation and door codes, also as the dispatcher delivers them under
// the handlers' owner key.
#include <limits>
#include <string>
#include <vector>

#include "audio/audio_mix.h"
#include "audio/cues/cue_fixture.h"
#include "audio/script_sounds.h"
#include "platform/events/event_dispatcher.h"
#include "platform/math/rand.h"

namespace script_sound_test {

// The defaulted comparison lets EXPECT_EQ check the id, the number of arguments and their order in
// one step.
struct Request {
  int32_t id;
  std::vector<int32_t> arguments;
  bool operator==(const Request&) const = default;
};
// The request hook is a plain function pointer with no context argument, so the list it fills has
// to be static. It outlives each fixture object, which is why Fresh, Take and TearDown empty it.
std::vector<Request>& requests() {
  static std::vector<Request> made;
  return made;
}
// Copies count values out of the caller's array, so a kept request does not depend on that array
// after the call returns.
void recordRequest(int32_t id, int32_t count, const int32_t* arguments) {
  requests().push_back({id, std::vector<int32_t>(arguments, arguments + count)});
}

class ScriptSound : public cue_fixture::CueTest {
 protected:
  void SetUp() override {
    CueTest::SetUp();
    AUDIO_SetScriptSoundRequest(recordRequest);
    RAND_setgenerator(&rand_);
    RUNTIME_setrandgenerator(&runtime_);
    Fresh();
  }
  void TearDown() override {
    AUDIO_SetScriptSoundRequest(nullptr);
    RAND_setgenerator(nullptr);
    requests().clear();
    CueTest::TearDown();
  }
  // Puts view, generators and list into one known state, so that table rows cannot affect one
  // another. 100 puts every player within earshot (288 still counts, see WhoIsHeard), and the
  // unequal horns 7 and 9 show which of them a tag passed on.
  void Fresh() {
    CueMatchView& m = cue_fixture::matchView();
    m = CueMatchView{};
    m.selected[0] = 3, m.selected[1] = 25;
    for (float& distance : m.puckDistanceOf) distance = 100.0f;
    m.periodHorn = 7, m.goalHorn = 9;
    rand_.Seed(11);
    runtime_.Seed(11);
    requests().clear();
  }
  // Hands over the requests made since the last call and forgets them, so an expectation covers
  // only the step before it.
  std::vector<Request> Take() {
    std::vector<Request> made = requests();
    requests().clear();
    return made;
  }

  PlatformRandom rand_;
  RuntimeRandom runtime_;
};

// The extra word 0x0380 is 896, and 896 / 256 = 3.5, so an E of 3 also shows that the fraction is
// dropped.
TEST_F(ScriptSound, TagTableWithoutAPosition) {
  // No position: level 1, pan 0; extra 0x0380: E = 3.
  constexpr int32_t L = 1, P = 0, E = 3;
  struct Row {
    int32_t tag;
    std::vector<Request> want;  // R-draws filled below
  };
  // An empty want list means that the tag makes no request at all, while {{66, {}}} is one request
  // without arguments. Tags 97, 99 and 124 go out under id 144 and differ only in their numbers;
  // the other tags that sound keep their own id. The 7 and 9 of tags 103 and 109 are the horns set
  // in Fresh.
  std::vector<Row> rows = {
      {66, {{66, {}}}},                {75, {{75, {}}}},                 {138, {{138, {}}}},
      {74, {{74, {L, E, P}}}},         {95, {{95, {L, E, P}}}},          {122, {{122, {L, E, P}}}},
      {76, {{76, {L, P}}}},            {114, {{114, {L, P}}}},           {128, {{128, {L, P}}}},
      {121, {{121, {P, L}}}},          {129, {{129, {P, L}}}},           {82, {{82, {L, 900, P, E}}}},
      {98, {{98, {L, 900, P, 0}}}},    {90, {{90, {L, E, P, 2}}}},       {97, {{144, {500, L, P, 0}}}},
      {99, {{144, {500, L, P, 4}}}},   {124, {{144, {1000, L, P, 0}}}},  {103, {{103, {7}}}},
      {109, {{109, {9}}}},             {116, {{116, {E}}}},              {135, {{135, {E}}}},
      {137, {{137, {P}}}},             {1057, {{1057, {P}}}},            {67, {}},
      {73, {}},                        {96, {}},                         {125, {}},
      {1017, {}},                      {1058, {}},                       {65, {}},
      {140, {}},                       {1013, {}},                       {1064, {}},
  };
  for (const Row& row : rows) {
    Fresh();
    AUDIO_ScriptSound(5, nullptr, row.tag, 0x0380);
    EXPECT_EQ(Take(), row.want) << "tag " << row.tag;
  }
}

TEST_F(ScriptSound, TagTableDraws) {
  constexpr int32_t L = 1, P = 0, E = 3;
  struct Row {
    int32_t tag;
    // Computes the arguments by drawing from the generators it is given, so a row fixes which
    // generator a tag uses, how often it draws and in what order.
    std::vector<int32_t> (*want)(RuntimeRandom&, PlatformRandom&);
  };
  const Row rows[] = {
      {83, [](RuntimeRandom& r, PlatformRandom&) { return std::vector<int32_t>{L, P, r.Next() % 1000}; }},
      {1019, [](RuntimeRandom& r, PlatformRandom&) { return std::vector<int32_t>{L, P, r.Next() % 1000}; }},
      {123, [](RuntimeRandom& r, PlatformRandom&) { return std::vector<int32_t>{P, r.Next() % 1000, L, 0}; }},
      {1060, [](RuntimeRandom&, PlatformRandom& g) {
         // The remainder is 0 to 499, so the value lies between 500 and 999.
         return std::vector<int32_t>{E, L, P, 500 + static_cast<int32_t>(g.Next() % 500)};
       }},
      {1061, [](RuntimeRandom&, PlatformRandom& g) {
         // Two draws from one generator: the first gives the number below 100, the second the low
         // bit. Taking them in the other order would change both arguments.
         const int32_t hundred = static_cast<int32_t>(g.Next() % 100);
         return std::vector<int32_t>{L, P, hundred, static_cast<int32_t>(g.Next() & 1)};
       }},
      {1062, [](RuntimeRandom&, PlatformRandom& g) { return std::vector<int32_t>{L, P, int32_t(g.Next() % 100)}; }},
      {1063, [](RuntimeRandom&, PlatformRandom& g) { return std::vector<int32_t>{E, P, int32_t(g.Next() % 100), L}; }},
  };
  for (const Row& row : rows) {
    for (uint32_t seed : {1u, 2u, 99u}) {
      Fresh();
      rand_.Seed(seed), runtime_.Seed(seed);
      // The copies are taken after seeding and before the call, so the expectation and the adapter
      // draw from equal states without advancing each other's generator.
      RuntimeRandom r = runtime_;
      PlatformRandom g = rand_;
      const std::vector<int32_t> arguments = row.want(r, g);
      AUDIO_ScriptSound(5, nullptr, row.tag, 0x0380);
      EXPECT_EQ(Take(), (std::vector<Request>{{row.tag, arguments}})) << "tag " << row.tag << " seed " << seed;
    }
  }
}

TEST_F(ScriptSound, APositionGivesLevelAndPan) {
  const float at[3] = {300.0f, 50.0f, -900.0f};
  int32_t level = 0, pan = 0;
  // The expected level and pan come from the conversion function itself, so this test checks that
  // they reach the right arguments, not how they are computed.
  AUDIO_PositionToPanVolume(at[0], at[1], at[2], &level, &pan);
  // -0x0380 is -896, and -896 / 256 = -3.5. Division gives -3, where an arithmetic shift by 8
  // would give -4.
  AUDIO_ScriptSound(5, at, 74, -0x0380);
  EXPECT_EQ(Take(), (std::vector<Request>{{74, {level, -3, pan}}})) << "E truncates toward zero";
}

TEST_F(ScriptSound, WhoIsHeard) {
  struct Row {
    const char* what;
    int32_t handle;
    void (*setup)(CueMatchView&);
    bool heard;
  };
  // Static, so the captureless setup lambdas can read it and still convert to plain function
  // pointers.
  static float distance = 0;
  // Fresh leaves every player 100 away and selects 3 and 25, so a row states only its difference.
  // Handle 22 is therefore near the puck and is silent purely because team 1 has no selected
  // player.
  const std::vector<Row> rows = {
      {"near the puck", 5, nullptr, true},
      {"300 away, not selected", 5, [](CueMatchView& m) { m.puckDistanceOf[5] = 300.0f; }, false},
      {"288 away", 5, [](CueMatchView& m) { m.puckDistanceOf[5] = 288.0f; }, true},
      {"a selected player far away", 3, [](CueMatchView& m) { m.puckDistanceOf[3] = 5000.0f; }, true},
      {"the other team's selected player", 25, [](CueMatchView& m) { m.puckDistanceOf[25] = 5000.0f; }, true},
      {"a distance that cannot be compared", 5, [](CueMatchView& m) { m.puckDistanceOf[5] = distance; }, false},
      {"team 1 without a selected player", 22, [](CueMatchView& m) { m.selected[1] = -1; }, false},
      {"its selected one gone too", 25, [](CueMatchView& m) { m.selected[1] = -1; }, false},
      {"team 0 still heard", 5, [](CueMatchView& m) { m.selected[1] = -1; }, true},
      {"stopped: among the first four highlights", 5,
       [](CueMatchView& m) { m.playStopped = true, m.highlighted[3] = 5; }, true},
      {"stopped: not highlighted, even selected", 3, [](CueMatchView& m) { m.playStopped = true; }, false},
      {"a handle outside the roster", 40, nullptr, false},
      {"no handle", -1, [](CueMatchView& m) { m.playStopped = true; }, false},
  };
  // The lambda reads the variable when it runs, so setting it after the table is built is enough.
  // Comparisons such as < and <= with a NaN are false, so being near has to be proved: a test for
  // "too far" alone would let this player through.
  distance = std::numeric_limits<float>::quiet_NaN();
  for (const Row& row : rows) {
    Fresh();
    if (row.setup) row.setup(cue_fixture::matchView());
    EXPECT_EQ(AUDIO_IsPlayerAudible(row.handle), row.heard) << row.what;
    // Tag 76 makes exactly one request when heard, so the count shows that the adapter follows the
    // same rule as AUDIO_IsPlayerAudible.
    AUDIO_ScriptSound(row.handle, nullptr, 76, 0);
    EXPECT_EQ(Take().size(), row.heard ? 1u : 0u) << row.what;
  }
  Fresh();
  // Player 3 is selected and would be heard, which leaves the director flag as the only reason for
  // silence.
  cue_fixture::matchView().directorLive = false;
  AUDIO_ScriptSound(3, nullptr, 76, 0);
  EXPECT_TRUE(Take().empty()) << "a tag met in a replay";
}

TEST_F(ScriptSound, PresentationAndDoorCodes) {
  // Codes 4 and 5 share request 27 and differ in its first argument; 6 and -1 lie just outside the
  // range. Code 3 does request 73, although 73 as a script tag is silent.
  const std::vector<std::pair<int32_t, std::vector<Request>>> presentations = {
      {0, {{132, {}}}}, {1, {{133, {}}}}, {2, {{112, {}}}}, {3, {{73, {}}}},
      {4, {{27, {0, 0}}}}, {5, {{27, {1, 0}}}}, {6, {}}, {-1, {}}};
  for (const auto& [code, want] : presentations) {
    AUDIO_PresentationSound(code);
    EXPECT_EQ(Take(), want) << "presentation " << code;
  }
  const std::vector<std::pair<int32_t, std::vector<Request>>> doors = {
      {9, {{116, {1}}}}, {10, {{116, {0}}}}, {0, {}}, {11, {}}};
  for (const auto& [code, want] : doors) {
    AUDIO_DoorSound(code);
    EXPECT_EQ(Take(), want) << "door " << code;
  }
}

TEST_F(ScriptSound, HandlersThroughTheDispatcher) {
  EVInit();
  AUDIO_RegisterScriptHandlers();
  AUDIO_RegisterScriptHandlers();  // again: replaces, never doubles
  // A screen transition's post: context -1, no pointer, the sound code, 0.
  ASSERT_TRUE(EVPost(-1, 0, EV_PRESENTATION, 1, 0));
  // The posted event is delivered here, ahead of the two sends, so 133 comes first in the expected
  // list. A handler registered twice would show up as a repeated entry.
  EVUpdate();
  EVSend(-1, 0, EV_STATE_CODES, 9, 0);
  EVSend(5, 0, EV_SOUND_TAG, 76, 0);
  EXPECT_EQ(Take(), (std::vector<Request>{{133, {}}, {116, {1}}, {76, {1, 0}}}));
  AUDIO_RemoveScriptHandlers();
  EVSend(-1, 0, EV_PRESENTATION, 1, 0);
  EVSend(-1, 0, EV_STATE_CODES, 9, 0);
  EVSend(5, 0, EV_SOUND_TAG, 76, 0);
  EXPECT_TRUE(Take().empty());
  EVShutdown();
}

}  // namespace script_sound_test
