// The story actions: a table per group of actions (payload, story context,
// match state and the story engine's answers) against the pending value left
// or the sound event posted, with the engine's fresh start (F), service (S)
// or playing at once (P). Codes are typed from the action table.
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "audio/colour_commentary.h"
#include "audio/cues/cue_fixture.h"
#include "audio/story_actions.h"
#include "cmn/storyteller2/story_teller.h"
#include "platform/math/rand.h"

namespace story_action_test {


// Team values expected in the posted events: side 0 appears as 3 and side 1 as 7, so a post that
// swaps the sides fails its row.
constexpr int32_t T0 = 3, T1 = 7;
// Posts carry a player as 100 plus the handle, while payloads and the match view hold the bare
// handle: 23 goes in and P(23), 123, comes out.
constexpr int32_t P(int32_t handle) { return 100 + handle; }

// What the fake story engine answers.
struct FakeStory {
  // -1 stands for a story without a player subject. The tests put handles from 20 up on side 1, so
  // 23 goes with teams[1].
  int32_t subject = -1;
  int32_t powerPlayState = -1;
  int32_t playKind = 0;
  // Nine is well beyond the two steps at which milestones are told, so a row gets no milestone
  // commentary unless it sets a nearer distance.
  int32_t distance[3] = {9, 9, 9};  // by statistic
  int32_t row[3] = {-1, -1, -1};
  bool menu = false;
};
// One instance serves all the fake functions, since the engine calls them through plain function
// pointers that carry no state. It lives across tests, which is why Fresh overwrites it.
FakeStory& fake() {
  static FakeStory story;
  return story;
}
int32_t fakeSubject(int32_t) { return fake().subject; }
// Only story 3 gets the settable answer. A query for another story sees -1, so an action that asks
// about the wrong story can't pass by accident.
int32_t fakeState(int32_t, int32_t story) { return story == 3 ? fake().powerPlayState : -1; }
int32_t fakePlayKind() { return fake().playKind; }
// The distance goes back both in the result and as the return value, so the caller may use either.
// stat indexes the three-element arrays directly and must be 0, 1 or 2.
int32_t fakeMilestone(int32_t player, int32_t stat, StoryMilestone* result) {
  result->stat = stat;
  result->player = player;
  result->row = fake().row[stat];
  result->distance = fake().distance[stat];
  return result->distance;
}
bool fakeMenu() { return fake().menu; }
constexpr StoryActionSources kFake = {fakeSubject, fakeState, fakePlayKind, fakeMilestone, fakeMenu};

using cue_fixture::engineTrace;
using cue_fixture::Expect;

// A highlight's payload: 100 bytes unless a row says otherwise.
using Bytes = cue_fixture::Bytes;
constexpr size_t kHighlight = 100;

class StoryAction : public cue_fixture::TracedCueTest {
 protected:
  // The base fixture comes up first, then the fake sources and the generator are installed. Fresh
  // runs last because it seeds that generator and resets the cues on top of the base's set-up.
  void SetUp() override {
    TracedCueTest::SetUp();
    GAMEAUDIO_SetStoryActionSources(&kFake);
    RUNTIME_setrandgenerator(&runtime_);
    Fresh();
  }
  // The fake sources are taken out before the cue state is reset and the base fixture goes down,
  // the reverse of the order in SetUp.
  void TearDown() override {
    GAMEAUDIO_SetStoryActionSources(nullptr);
    AUDIO_ResetCueState();
    TracedCueTest::TearDown();
  }

  // Puts the engine, the match view and the fake story back to one known start. Table tests call
  // it for each row, so a row must set up its own conditions after this call, never before it.
  void Fresh() {
    cue_fixture::matchView() = CueMatchView{};
    cue_fixture::matchView().teams[0].controllers = 1;
    AUDIO_ResetGameCues();
    AUDIO_ResetCueState();
    AUDIO_SetVoice(1);
    AUDIO_SetEngineChannelMode(0);
    fake() = FakeStory{};
    // The same seed for each row keeps any random choice independent of the rows that ran before
    // it.
    runtime_.Seed(7);
    // Posts() hands over the collected events and empties the list. Calling it here, with the
    // trace cleared next, discards whatever the resets themselves produced, so the next check sees
    // only the action under test.
    Posts();
    engineTrace().clear();
  }

  // Sends one action with fixed leading arguments. The real payload length is passed on, so
  // Bytes(1) or Bytes(0) exercises how the engine treats fields beyond the end.
  static void Act(int32_t action, const Bytes& payload, int32_t state = 0) {
    GAMEAUDIO_OnStoryAction(4, 2, state, action, payload.b.data(), static_cast<int32_t>(payload.b.size()));
  }

  static CueMatchView& Match() { return cue_fixture::matchView(); }
  // The setting in which milestone codes and commentary are expected. 600 seconds stays clear of
  // the 1170 at which the milestone table expects silence.
  static void SeasonGame() { Match().gameType = 1, Match().gameMode = 4, Match().seconds = 600; }

  RuntimeRandom runtime_;
};

// --- Pending values -----------------------------------------------------------

TEST_F(StoryAction, PendingValuesKeyedByThePlay) {
  using Field = std::function<PendingCueValue&(CueBookkeeping&)>;
  // The accessors spell out the reference return type, as a lambda would otherwise return a copy,
  // which can't convert to the PendingCueValue& that Field promises. Rows hold accessors, not
  // references, so the field is looked up after Fresh and Act have run.
  const Field call = [](CueBookkeeping& b) -> PendingCueValue& { return b.callValue; };
  const Field goal = [](CueBookkeeping& b) -> PendingCueValue& { return b.goalValue; };
  const Field first = [](CueBookkeeping& b) -> PendingCueValue& { return b.play.firstSave; };
  const Field second = [](CueBookkeeping& b) -> PendingCueValue& { return b.play.secondSave; };
  const Field position = [](CueBookkeeping& b) -> PendingCueValue& { return b.goalPosition; };
  const Field fight = [](CueBookkeeping& b) -> PendingCueValue& { return b.play.fightCode; };
  const Field kind = [](CueBookkeeping& b) -> PendingCueValue& { return b.goalKindValue; };
  // Each offset holds a different number, so the expected key also proves which field the action
  // read: 0x1234 from offset 2, 61 from 8, 88 from 16, 77 from 52.
  const Bytes keys = Bytes(kHighlight).H(2, 0x1234).W(8, 61).W(16, 88).W(52, 77);
  struct Row {
    int32_t action;
    Bytes payload;
    int32_t state;
    Field field;
    int32_t key, code;
  };
  // For action 23, byte 21 decides: 3 gives 1 << 3 = 8 and 7 gives 1 << 7 = 128, 9 still sets the
  // key but with code 0, and 1 or 2 leave the key at -1. Action 45 takes its code from the state
  // argument, 77 giving 8 and 76 giving 128.
  const std::vector<Row> rows = {
      {12, keys, 0, call, 0x1234, 4},  {13, keys, 0, call, 0x1234, 1},   {14, keys, 0, call, 0x1234, 8},
      {15, keys, 0, call, 0x1234, 2},  {16, keys, 0, goal, 77, 2},       {17, keys, 0, first, 88, 1},
      {18, keys, 0, first, 88, 4},     {19, keys, 0, second, 88, 1},     {20, keys, 0, second, 88, 2},
      {23, Bytes(keys).B(21, 3), 0, position, 77, 8},                    {23, Bytes(keys).B(21, 7), 0, position, 77, 128},
      {23, Bytes(keys).B(21, 9), 0, position, 77, 0},                    {23, Bytes(keys).B(21, 1), 0, position, -1, 0},
      {23, Bytes(keys).B(21, 2), 0, position, -1, 0},                    {45, keys, 77, fight, 61, 8},
      {45, keys, 76, fight, 61, 128},  {54, keys, 0, kind, 77, 4096},    {57, keys, 0, kind, 77, 256},
      {61, keys, 0, kind, 77, 8},
  };
  for (const Row& row : rows) {
    Fresh();
    Act(row.action, row.payload, row.state);
    const PendingCueValue& value = row.field(AUDIO_CueBookkeeping());
    EXPECT_EQ(value.key, row.key) << "action " << row.action;
    EXPECT_EQ(value.code, row.code) << "action " << row.action;
    // These actions only leave a value for a later cue, so any event posted at this point is an
    // error.
    Check({}, "", "action " + std::to_string(row.action));
  }
}

TEST_F(StoryAction, StoryKeysWithTheirCodeAndLateGameWeight) {
  // Indexed by action - 70, so action 73 expects codes[3] = 64. Each code is a single bit, and 128
  // serves both 75 and 85.
  const int32_t codes[16] = {1, 8, 2, 64, 4, 128, 512, 32, 1024, 4096, 256, 8192, 0x4000, 2048, 16, 128};
  for (int32_t action = 70; action <= 85; ++action) {
    Fresh();
    Act(action, Bytes(kHighlight).W(52, 41));
    EXPECT_EQ(AUDIO_CueBookkeeping().storyKey.key, 41) << action;
    EXPECT_EQ(AUDIO_CueBookkeeping().storyKey.code, codes[action - 70]) << action;
    EXPECT_EQ(AUDIO_CueBookkeeping().storyKey.weight, 4) << action;
  }
  // Only period 2 changes the weight: under 60 seconds it is 2, from 60 to 299 it is 1, and from
  // 300 on it is back to 4. Periods 1 and 3 keep 4 even at 30 seconds.
  const int32_t weights[][3] = {{2, 59, 2}, {2, 60, 1}, {2, 299, 1}, {2, 300, 4}, {1, 30, 4}, {3, 30, 4}};
  for (const auto& [period, seconds, weight] : weights) {
    Fresh();
    Match().period = period, Match().seconds = seconds;
    Act(73, Bytes(kHighlight).W(52, 41));
    EXPECT_EQ(AUDIO_CueBookkeeping().storyKey.weight, weight) << period << " " << seconds;
  }
}

TEST_F(StoryAction, ShotAndSaveMilestoneValues) {
  // Goals row 3 is code 8; points row 15 is code 1, which drops the key.
  SeasonGame();
  // Word 52 is the key and word 92 the player, byte 96 picks the statistic and byte 97 the
  // milestone row. Only the code of the chosen statistic is set; the other two stay 0.
  Act(33, Bytes(kHighlight).W(52, 77).W(92, 6).B(96, 0).B(97, 3));
  ShotValues shot = AUDIO_CueBookkeeping().shotValues;
  EXPECT_EQ(shot.key, 77);
  EXPECT_EQ(shot.player, P(6));
  EXPECT_EQ(shot.goalCode, 8);
  EXPECT_EQ(shot.assistCode, 0);
  EXPECT_EQ(shot.pointsCode, 0);
  Act(41, Bytes(kHighlight).W(52, 78).W(92, 6).B(96, 2).B(97, 15));
  shot = AUDIO_CueBookkeeping().shotValues;
  EXPECT_EQ(shot.key, -1);
  EXPECT_EQ(shot.pointsCode, 0);
  // Assist rows begin at 9, so row 10 gives 1 << (10 - 9) = 2. The key is set again, which shows
  // that the dropped key before it doesn't block later shots.
  Act(37, Bytes(kHighlight).W(52, 79).W(92, 6).B(96, 1).B(97, 10));
  EXPECT_EQ(AUDIO_CueBookkeeping().shotValues.assistCode, 2);
  EXPECT_EQ(AUDIO_CueBookkeeping().shotValues.key, 79);
  Match().gameType = 0, Match().gameMode = 0;
  Act(33, Bytes(kHighlight).W(52, 80).W(92, 6).B(96, 0).B(97, 3));
  EXPECT_EQ(AUDIO_CueBookkeeping().shotValues.goalCode, 0) << "outside the season game no milestone codes";
  SeasonGame();

  // Actions 36 and 39: the goal milestone of the player at byte 14.
  const Bytes save = Bytes(kHighlight).W(16, 55).B(14, 4);
  // The code tells the distance, 2 for one goal away and 1 for two. The weight carries the
  // milestone itself: goals row 2 has code 1.
  fake().distance[STORY_STAT_GOALS] = 1, fake().row[STORY_STAT_GOALS] = 2;
  Act(36, save);
  PendingCueValue value = AUDIO_CueBookkeeping().play.saveMilestone;
  EXPECT_EQ(value.key, 55);
  EXPECT_EQ(value.code, 2);
  EXPECT_EQ(value.weight, 1);
  fake().distance[STORY_STAT_GOALS] = 2;
  // Each call has a new key, from 55 to 58, so the key found afterwards names the call that wrote
  // last. After the two rejected calls it must still be 56.
  Act(39, Bytes(kHighlight).W(16, 56).B(14, 4));
  EXPECT_EQ(AUDIO_CueBookkeeping().play.saveMilestone.code, 1);
  fake().distance[STORY_STAT_GOALS] = 3;
  Act(36, Bytes(kHighlight).W(16, 57).B(14, 4));
  value = AUDIO_CueBookkeeping().play.saveMilestone;
  EXPECT_EQ(value.key, 56) << "three goals away leaves the previous value";
  EXPECT_EQ(value.code, 1);
  fake().distance[STORY_STAT_GOALS] = 1;
  Act(36, Bytes(kHighlight).W(16, 58).B(14, 40));
  EXPECT_EQ(AUDIO_CueBookkeeping().play.saveMilestone.key, 56) << "a handle outside the roster";
  Check({}, "", "milestone values post nothing");
}

TEST_F(StoryAction, MilestoneCodesByRowStatisticAndGame) {
  struct Row {
    int32_t stat, row, type, mode, code;
  };
  // Goals own rows 0 to 8, assists 9 to 14 and points 15 to 19; a row of another statistic, -1 or
  // 20 gives 0. The code is one bit counted from the statistic's first row, so assists row 14
  // gives 1 << 5 = 32, except that goals rows 0, 1 and 2 give 2, 4 and 1. The last three rows show
  // that the code is 0 when type and mode are both 0, and that either 1 or 4 alone is enough.
  const Row rows[] = {{0, 0, 1, 4, 2},   {0, 1, 1, 4, 4},    {0, 2, 1, 4, 1},   {0, 8, 1, 4, 256}, {1, 9, 1, 4, 1},
                      {1, 14, 1, 4, 32}, {2, 15, 1, 4, 1},   {2, 19, 1, 4, 16}, {0, 9, 1, 4, 0},   {1, 8, 1, 4, 0},
                      {0, -1, 1, 4, 0},  {2, 20, 1, 4, 0},   {0, 0, 0, 0, 0},   {0, 0, 1, 0, 2},   {0, 0, 0, 4, 2}};
  for (const Row& row : rows) {
    Match().gameType = row.type, Match().gameMode = row.mode;
    EXPECT_EQ(AUDIO_MilestoneCodes(row.stat, row.row), row.code) << row.stat << " row " << row.row;
  }
}

// --- Posts at once --------------------------------------------------------------

TEST_F(StoryAction, ImmediateCallsOfTheStories) {
  struct Row {
    const char* what;
    int32_t action;
    Bytes payload;
    std::function<void()> setup;
    std::vector<Expect> posts;
    std::string trace;
  };
  // Subject 23 is on side 1, so it is teams[1] whose net must be empty. The row without a subject
  // empties net 0 instead, to catch a -1 taken for a player of side 0.
  const auto emptyNet = [] { fake().subject = 23, Match().teams[1].netEmpty = true; };
  // Words 32 and 16 come back as P(5) and P(22). Bit 0 of word 0 opens the call: the next row
  // writes 2 there, which clears that bit, and nothing may be posted.
  const Bytes powerPlay = Bytes(kHighlight).W(0, 1).W(12, 1).W(32, 5).W(16, 22);
  const std::vector<Row> rows = {
      {"21: the subject's net is empty", 21, Bytes(kHighlight), emptyNet, {{45, {0, 0, 0, 1, 0, P(23), 0}}}, "P"},
      {"22: the subject's net is empty", 22, Bytes(kHighlight), emptyNet, {{45, {0, 0, 0, 8, 0, P(23), 0}}}, "P"},
      {"21: a goalie in net", 21, Bytes(kHighlight), [] { fake().subject = 23; }, {}, ""},
      {"21: no player subject", 21, Bytes(kHighlight), [] { Match().teams[0].netEmpty = true; }, {}, ""},
      {"24: the power play's bit", 24, powerPlay, nullptr, {{30, {1, T1, T0, P(5), P(22), 1}}}, ""},
      {"24: without it", 24, Bytes(powerPlay).W(0, 2), nullptr, {}, ""},
      {"25", 25, Bytes(kHighlight).B(0, 1).B(1, 7), nullptr, {{222, {1, P(7), 0}}}, "S"},
      {"29", 29, Bytes(kHighlight).B(1, 7), nullptr, {{222, {2, P(7), 0}}}, "S"},
      {"30", 30, Bytes(kHighlight).B(1, 7), nullptr, {{222, {4, P(7), 0}}}, "S"},
      {"31", 31, Bytes(kHighlight).B(1, 7), nullptr, {{222, {4, P(7), 0}}}, "S"},
      {"26", 26, Bytes(kHighlight), nullptr, {{223, {1}}}, "S"},
      {"27", 27, Bytes(kHighlight), nullptr, {{223, {2}}}, "S"},
      {"28", 28, Bytes(kHighlight), nullptr, {{223, {4}}}, "S"},
      {"an action outside the table", 86, powerPlay, nullptr, {}, ""},
      {"a short payload reads zeros", 25, Bytes(1).B(0, 1), nullptr, {{222, {1, P(0), 0}}}, "S"},
  };
  for (const Row& row : rows) {
    Fresh();
    if (row.setup) row.setup();
    Act(row.action, row.payload);
    Check(row.posts, row.trace, row.what);
  }
  // The table ends on other actions, each after a new reset, so action 24 has to run once more
  // before its stored tick can be read.
  Fresh();
  Act(24, powerPlay);
  EXPECT_EQ(AUDIO_CueBookkeeping().lastSummary, 10000u) << "the power-play tick is kept";
}

TEST_F(StoryAction, MilestoneCommentaryOncePerSkater) {
  struct Row {
    const char* what;
    int32_t action, stat, distance, row;
    std::function<void()> setup;
    std::vector<Expect> posts;
  };
  // The first posted value is 2 for one away and 1 for two away. Then come the assists, goals and
  // points codes, with only the told statistic non-zero: goals row 4 puts 1 << 4 = 16 in the third
  // value, points row 17 puts 1 << 2 = 4 in the fourth.
  const std::vector<Row> rows = {
      {"goals, one away", 35, 0, 1, 4, nullptr, {{219, {2, 0, 16, 0, P(3), 1}}}},
      {"goals, two away", 38, 0, 2, 0, nullptr, {{219, {1, 0, 2, 0, P(3), 1}}}},
      {"assists", 32, 1, 1, 10, nullptr, {{219, {2, 2, 0, 0, P(3), 1}}}},
      {"assists", 34, 1, 2, 14, nullptr, {{219, {1, 32, 0, 0, P(3), 1}}}},
      {"points", 40, 2, 1, 17, nullptr, {{219, {2, 0, 0, 4, P(3), 1}}}},
      {"points", 42, 2, 1, 19, nullptr, {{219, {2, 0, 0, 16, P(3), 1}}}},
      {"three away", 35, 0, 3, 4, nullptr, {}},
      {"no milestone ahead", 35, 0, 0, -1, nullptr, {}},
      {"outside the season game", 35, 0, 1, 4, [] { Match().gameType = 0; }, {}},
      {"1170 seconds left", 35, 0, 1, 4, [] { Match().seconds = 1170; }, {}},
      {"a goalie's slot has no line flag", 35, 0, 1, 4, [] { fake().subject = 18; }, {}},
      {"no player subject", 35, 0, 1, 4, [] { fake().subject = -1; }, {}},
  };
  for (const Row& row : rows) {
    Fresh();
    SeasonGame();
    fake().subject = 3;
    fake().distance[row.stat] = row.distance, fake().row[row.stat] = row.row;
    // Runs after the defaults, so a row can undo just one condition of a case that would otherwise
    // post.
    if (row.setup) row.setup();
    Act(row.action, Bytes(kHighlight));
    Check(row.posts, row.posts.empty() ? "" : "S", row.what);
  }
  Fresh();
  SeasonGame();
  fake().subject = 3, fake().distance[0] = 1, fake().row[0] = 4;
  Act(35, Bytes(kHighlight));
  ASSERT_EQ(Posts().size(), 1u);
  // A different action for the same player, so the silence shows that the flag belongs to the
  // player and not to the action.
  Act(38, Bytes(kHighlight));
  EXPECT_TRUE(Posts().empty()) << "a player already told";
  EXPECT_FALSE(AUDIO_PlayerLine(0, 3)) << "the colour line shares the told flag";
  // Clears the told flag but leaves the match view and the fake story alone, so the same action
  // can post again without new set-up.
  AUDIO_ResetCueState();
  Act(35, Bytes(kHighlight));
  EXPECT_EQ(Posts().size(), 1u) << "told again after the cue state's reset";
}

TEST_F(StoryAction, GoalieChangeValuesGoToThePendingStatCue) {
  // Byte 0 picks the side and comes back as T1, byte 1 comes back as P(3) and byte 2 as P(24).
  const Bytes payload = Bytes(kHighlight).B(0, 1).B(1, 3).B(2, 24);
  // State 92 has no code, yet the cue is still posted with 0 in that place. 58 lies apart from the
  // run of states from 88 to 103.
  const int32_t states[][2] = {{88, 1024}, {89, 4096}, {90, 32},    {91, 256},  {93, 2},  {94, 1},   {95, 8}, {97, 16},
                               {98, 4},    {99, 512},  {101, 128}, {102, 2048}, {103, 8192}, {58, 64}, {92, 0}};
  for (const auto& [state, code] : states) {
    Fresh();
    Match().teams[0].goalieChanged = true;
    // The power-play state fills the second value: 24 gives 16, and 23 gives the 2 checked further
    // down.
    fake().powerPlayState = 24;
    Act(50, payload, state);
    Check({{207, {code, 16, P(3), P(24), T1, 1}}}, "F", "state " + std::to_string(state));
  }
  Fresh();
  fake().powerPlayState = 23;
  Act(63, payload, 88);
  Check({}, "", "no goalie changed: the values wait");
  EXPECT_EQ(AUDIO_CueBookkeeping().statValues[1], 2);
  Fresh();
  Match().teams[0].goalieChanged = true;
  // The goalie has changed here, so the menu alone holds the cue back. The values must survive for
  // the later post.
  fake().menu = true;
  Act(55, payload, 88);
  Check({}, "", "a menu is up: deferred to the match flow");
  EXPECT_EQ(AUDIO_CueBookkeeping().statValues[0], 1024);
}

// --- The shootout -----------------------------------------------------------------

TEST_F(StoryAction, ShootoutGoalCallsByAttemptsLeft) {
  struct Row {
    int32_t attempt, side, b, a, code;
  };
  // r = (10 - n) / 2, d = b - a + 1.
  const Row rows[] = {{0, 0, 1, 0, 8},  {8, 0, 1, 0, 4},  {8, 0, 0, 2, 2},  {8, 1, 0, 1, 1}, {9, 1, 1, 0, 4},
                      {9, 1, 0, 1, 2},  {11, 0, 0, 1, 2}, {12, 0, 3, 3, 8}, {12, 1, 3, 3, 4}, {12, 1, 4, 3, 2},
                      {6, 1, 0, 2, 8},  {6, 1, 0, 3, 2},  {2, 0, 0, 0, 8}};
  for (const Row& row : rows) {
    Fresh();
    fake().playKind = 2;
    // b belongs to the side named in byte 19 and a to its opponent, so both tables of goals move
    // with the side.
    Match().teams[row.side].shootoutGoals = row.b;
    Match().teams[1 - row.side].shootoutGoals = row.a;
    Act(87, Bytes(kHighlight).B(19, static_cast<uint8_t>(row.side)).H(34, static_cast<int16_t>(row.attempt)).W(88, 38));
    Check({{226, {0, row.code, P(38), 0}}}, "", "attempt " + std::to_string(row.attempt));
  }
  Fresh();
  // Play kind 2 in the table stands for a goal; with kind 1 the same action must stay silent.
  fake().playKind = 1;
  Act(87, Bytes(kHighlight).H(34, 3));
  Check({}, "", "87 before a goal");
}

TEST_F(StoryAction, ShootoutAttemptCallsByPlayKindAndGoals) {
  struct Row {
    int32_t playKind, attempt, own, other, code;
  };
  // The shooter is on side 1: attempts left (10 - n) / 2, the other side's (9 - n) / 2.
  const Row rows[] = {{0, 3, 0, 1, 1},  {0, 10, 0, 1, 2},  {0, 9, 1, 1, 4},  {0, 3, 1, 1, 8},   {0, 3, 2, 1, 8},
                      {0, 3, 0, 2, 8},  {1, 3, 0, 1, 16},  {1, 10, 0, 1, 128}, {1, 8, 1, 1, 64}, {1, 4, 1, 1, 128},
                      {1, 9, 2, 1, 32}, {1, 3, 2, 1, 128}, {1, 3, 0, 2, 128}, {3, 3, 0, 1, 0}};
  for (const Row& row : rows) {
    Fresh();
    fake().playKind = row.playKind;
    Match().featuredPlayer = 23;
    // The posted player is this goalie, who faces the shooter from side 0, and not the featured
    // player.
    Match().goalieInNet[0] = 18;
    Match().shootoutAttempt = row.attempt;
    Match().teams[1].shootoutGoals = row.own;
    Match().teams[0].shootoutGoals = row.other;
    // An empty payload is enough, because action 88 takes all it needs from the match view and the
    // play kind.
    Act(88, Bytes(0));
    Check({{226, {row.code, 0, P(18), 0}}}, "",
          "kind " + std::to_string(row.playKind) + " attempt " + std::to_string(row.attempt));
  }
  Fresh();
  fake().playKind = 2;
  Match().featuredPlayer = 23;
  Act(88, Bytes(0));
  Check({}, "", "88 after a goal");
  // Kind 0 does post in the table, so the silence that follows comes from the missing featured
  // player alone.
  fake().playKind = 0;
  Match().featuredPlayer = -1;
  Act(88, Bytes(0));
  Check({}, "", "no featured player");
}

TEST_F(StoryAction, ShootoutAttemptCommentaryOfEachAttempt) {
  struct Row {
    int32_t attempt, g0, g1;
    std::vector<int32_t> values;
  };
  // Up to attempt 9 the first value is 1 << attempt; from 10 on it is 1024 for side 0 and 2048 for
  // side 1, and the second value counts the extra rounds. Goals are bits as well: 5 gives 32, but
  // 6 gives 0. Even attempts belong to side 0, and the shooters repeat after five slots: attempt
  // 12 is slot (12 / 2) % 5 = 1, handle 2.
  const std::vector<Row> rows = {
      {0, 0, 0, {1, 1, 1, 1, P(0), T0, 0}},         {3, 1, 0, {8, 1, 2, 1, P(21), T1, 0}},
      {9, 5, 6, {512, 1, 32, 0, P(24), T1, 0}},     {10, 2, 2, {1024, 1, 4, 4, P(0), T0, 0}},
      {11, 2, 2, {2048, 1, 4, 4, P(20), T1, 0}},    {12, 2, 2, {1024, 2, 4, 4, P(2), T0, 0}},
      {12, 3, 2, {1024, 1, 8, 4, P(2), T0, 0}},
  };
  for (const Row& row : rows) {
    Fresh();
    for (int slot = 0; slot < CUE_SHOOTOUT_SLOTS; ++slot) {
      // The two sides get different handles in every slot, so the posted player shows both the
      // side and the slot that were read.
      Match().shootoutShooters[0][slot] = slot * 2;
      Match().shootoutShooters[1][slot] = 20 + slot;
    }
    Match().shootoutAttempt = row.attempt;
    Match().teams[0].shootoutGoals = row.g0, Match().teams[1].shootoutGoals = row.g1;
    AUDIO_ShootoutAttemptCommentary();
    Check({{225, row.values}}, "S", "attempt " + std::to_string(row.attempt));
  }
}

// --- The presentations' commentary --------------------------------------------------

TEST_F(StoryAction, OpeningCommentaryCodes) {
  // The total of the first pair doesn't settle the code: 3 and 3 give 16, but 6 and 0 or 1 and 5
  // give 64. The second pair counts too, as 4 and 3 give 16 with 5 and 0, but 8 with 3 and 0.
  const int32_t sums[][5] = {{0, 0, 0, 0, 0},  {1, 1, 0, 0, 1},  {2, 1, 0, 0, 2},  {3, 3, 0, 0, 16}, {4, 3, 5, 0, 16},
                             {4, 3, 3, 0, 8},  {4, 2, 3, 3, 4},  {6, 0, 0, 0, 64}, {4, 4, 0, 0, 64}, {1, 5, 0, 0, 64},
                             {4, 1, 0, 0, 8}};
  for (const auto& [w0, w1, l0, l1, code] : sums)
    EXPECT_EQ(AUDIO_OpeningSumCode(w0, w1, l0, l1), code) << w0 << "," << w1 << " " << l0 << "," << l1;
  // The option matters only for some kinds: type 2, mode 6 gives 0x4000 with option 6 and 8192
  // with option 5. Type 1, mode 9 and an all-zero row both come out as 1.
  const int32_t kinds[][4] = {{0, 3, 0, 4},    {0, 4, 0, 2},    {2, 4, 0, 1024}, {2, 6, 6, 0x4000}, {2, 7, 6, 4096},
                              {2, 6, 5, 8192}, {2, 7, 5, 2048}, {2, 5, 0, 1024}, {1, 5, 0, 8},      {1, 5, 1, 16},
                              {1, 6, 0, 32},   {1, 7, 1, 256},  {1, 8, 0, 512},  {1, 9, 0, 1},      {0, 0, 0, 1}};
  for (const auto& [type, mode, option, code] : kinds)
    EXPECT_EQ(AUDIO_OpeningMatchKindCode(type, mode, option), code) << type << " " << mode << " " << option;
}

TEST_F(StoryAction, OpeningCommentaryPostsPerLanguage) {
  struct Row {
    const char* what;
    std::function<void()> setup;
    std::vector<Expect> posts;
    std::string trace;
  };
  // Both codes of event 72 agree with the tables above: type 0 with mode 3 is 4, and the sums 2
  // and 1 are 2. Languages 1, 3 and 4 put event 194 in front, which adds a second S to the trace
  // but no second F.
  const std::vector<Row> rows = {
      {"English", nullptr, {{72, {4, 2, T0, T1}}}, "FS"},
      {"Swedish", [] { Match().language = 1; }, {{194, {2}}, {72, {4, 2, T0, T1}}}, "FSS"},
      {"German", [] { Match().language = 2; }, {{72, {4, 2, T0, T1}}}, "FS"},
      {"Finnish", [] { Match().language = 3; }, {{194, {4}}, {72, {4, 2, T0, T1}}}, "FSS"},
      {"French", [] { Match().language = 4; }, {{194, {1}}, {72, {4, 2, T0, T1}}}, "FSS"},
      {"no commentary kind in the options", [] { Match().settingsWord = 0; }, {}, ""},
      {"colour off", [] { Match().colour = false; }, {}, ""},
      {"a shootout", [] { Match().shootout = true; }, {}, ""},
  };
  for (const Row& row : rows) {
    Fresh();
    Match().settingsWord = 1;
    Match().gameMode = 3;
    Match().teams[0].options[11] = 2, Match().teams[1].options[11] = 1;
    if (row.setup) row.setup();
    AUDIO_MatchOpeningCommentary();
    Check(row.posts, row.trace, row.what);
  }
}

TEST_F(StoryAction, GoalReplayLine) {
  struct Row {
    const char* what;
    Bytes goal;
    std::function<void()> setup;
    int32_t mask, net, late, kind, penalty;
  };
  // Byte 19 makes side 1 the scorer, so the rows for an empty net and for fewer skaters on the
  // conceding side change teams[0].
  const Bytes base = Bytes(kHighlight).B(19, 1).B(27, 1);
  // Bits add up in the mask unless a byte replaces the scoring kind: byte 6 drops both the 256 and
  // byte 11's 0x10. Byte 30 is signed, so 0xFF is -1, the short-handed case. Byte 22 with the
  // halves at 32, 36 and 38 moves only the late value. Goal kind and penalty come from the
  // bookkeeping, not the payload, and read 2 when unset.
  const std::vector<Row> rows = {
      {"scoring kind 1", base, nullptr, 256, 4, 0, 2, 2},
      {"kind 0 with byte 11", Bytes(base).B(27, 0).B(11, 1), nullptr, 512 | 0x10, 4, 0, 2, 2},
      {"byte 14 outside a shootout", Bytes(base).B(14, 1), nullptr, 256 | 0x800, 4, 0, 2, 2},
      {"byte 14 in a shootout", Bytes(base).B(14, 1), [] { Match().shootout = true; }, 256, 4, 0, 2, 2},
      {"byte 6 replaces", Bytes(base).B(11, 1).B(6, 1).B(9, 1), nullptr, 32 | 0x80, 4, 0, 2, 2},
      {"byte 7 replaces", Bytes(base).B(7, 1), nullptr, 4096, 4, 0, 2, 2},
      {"byte 8, clock running", Bytes(base).B(8, 1), nullptr, 256 | 0x8000, 4, 0, 2, 2},
      {"byte 8, clock stopped", Bytes(base).B(8, 1), [] { Match().clockStopped = true; }, 256, 4, 0, 2, 2},
      {"power play 5 on 4", Bytes(base).B(30, 1), [] { Match().teams[0].skaters = 4; }, 256 | 0xc00000, 4, 0, 2, 2},
      {"power play 4 on 3", Bytes(base).B(30, 1),
       [] { Match().teams[1].skaters = 4, Match().teams[0].skaters = 3; }, 256 | 0x2400000, 4, 0, 2, 2},
      {"short-handed", Bytes(base).B(30, 0xFF), [] { Match().teams[1].skaters = 4; }, 256 | 0x4000000, 4, 0, 2, 2},
      {"4 on 4", base, [] { Match().teams[0].skaters = Match().teams[1].skaters = 4; }, 256 | 0x100000, 4, 0, 2, 2},
      {"an empty net", base, [] { Match().teams[0].netEmpty = true; }, 256, 0x22, 0, 2, 2},
      {"late, one behind", Bytes(base).B(22, 2).H(32, 100).H(36, 1).H(38, 3), nullptr, 256, 4, 1, 2, 2},
      {"late, three behind", Bytes(base).B(22, 2).H(32, 100).H(36, 0).H(38, 4), nullptr, 256, 4, 4, 2, 2},
      {"level, 10 seconds left", Bytes(base).B(22, 2).H(32, 10).H(36, 2).H(38, 2), nullptr, 256, 4, 8, 2, 2},
      {"two ahead early", Bytes(base).B(22, 2).H(32, 500).H(36, 2).H(38, 1), nullptr, 256, 4, 16, 2, 2},
      {"goal kind and penalty goal", base,
       [] { AUDIO_CueBookkeeping().goalKind = 1, AUDIO_CueBookkeeping().penaltyGoalFlag = 1; }, 256, 4, 0, 1, 1},
  };
  for (const Row& row : rows) {
    Fresh();
    if (row.setup) row.setup();
    AUDIO_ReplayCommentary(0, row.goal.b.data(), static_cast<int32_t>(row.goal.b.size()));
    Check({{164, {row.mask, row.net, row.late, row.kind, row.penalty}}}, "P", row.what);
  }
  // The base payload posts in the table's first row, so each of the three calls differs from a
  // working one by a single condition. Colour goes off last because it stays off.
  Fresh();
  AUDIO_ReplayCommentary(1, base.b.data(), 100);
  AUDIO_ReplayCommentary(0, base.b.data(), 44);
  Match().colour = false;
  AUDIO_ReplayCommentary(0, base.b.data(), 100);
  Check({}, "", "another replay kind, a payload that is no goal's, colour off");
}

TEST_F(StoryAction, HandOverToTheSituationCues) {
  // Action 68: the period score by the user's side; 69: the stoppage cue.
  Match().periodEndOutcome = 1;
  Match().periodCounter = 0;
  Match().teams[0].goals = 2;
  Act(68, Bytes(kHighlight));
  // Kept in a copy because Posts() empties the list, and the check after AUDIO_HighlightCommentary
  // relies on that.
  const std::vector<cue_fixture::Post> period = Posts();
  ASSERT_EQ(period.size(), 1u);
  EXPECT_EQ(period[0].number, 201);
  EXPECT_EQ(period[0].values[3], T0);
  AUDIO_HighlightCommentary(0);
  EXPECT_TRUE(Posts().empty()) << "commentary kind 0 tells nothing";
}

}  // namespace story_action_test
