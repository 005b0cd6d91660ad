// The story engine over a scripted match: its life (fresh, restored and
// highlight matches), the registration of the actors, the keys each game
// event sends, the milestones and the play's reset, each checked against a
// recording set of the match's services.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <map>
#include <tuple>
#include <string>
#include <utility>
#include <vector>

#include "cmn/ai/events/event_broadcaster.h"
#include "cmn/ai/penalties/injury.h"
#include "cmn/ai/puck/puck_reports.h"
#include "cmn/storyteller2/story_teller.h"
#include "replay/replay_shot.h"
#include "storygen/story_writer.h"

namespace {

using TellerKey = std::pair<int32_t, int32_t>;  // object, key

// The engine's questions are answered from plain fields that a test sets beforehand, and what the
// engine sends is kept in broadcasts, keys and actions in the order of arrival.
struct TellerMatch : StoryMatch {
  bool highlight = false;
  bool saved = false;
  std::vector<uint8_t> image;
  // Has no initial value of its own, so the constructor fills it. By default the whole line-up is
  // dressed.
  bool dressed[STORY_PLAYERS];
  // Team 0 has the players from 0 and team 1 those from 20, so 18 and 38 are the same slot in
  // either team.
  int32_t goalieInNet[2] = {18, 38};
  std::map<std::pair<int, int>, int32_t> ratings;  // (player, index) → second-set rating
  std::map<std::pair<int, int>, bool> status;
  bool userTeam[2] = {false, false};
  int32_t now = 5000;
  int32_t draws = 0;
  bool animSets = false;
  bool clockStopped = false;
  bool busy = true;
  int32_t animation = -1;
  // The engine writes -1 when it clears the featured player, so -2 marks a value that has not been
  // touched at all.
  int32_t hitPlayer = -2, featured = -2;
  int outcome = 1;
  int32_t goals[2] = {0, 0};
  int32_t against[STORY_PLAYERS] = {}, shots[STORY_PLAYERS] = {};
  std::map<std::pair<int, int>, int32_t> league;  // (player, stat*2 + career)
  int32_t matchGoals[STORY_PLAYERS] = {}, matchAssists[STORY_PLAYERS] = {};
  int type = 0, mode = 0, period = 0, seconds = 1200;
  std::vector<std::vector<int32_t>> broadcasts;
  std::vector<TellerKey> keys;
  std::vector<std::vector<int32_t>> actions;
  int32_t nextPin = 1;
  // Maps a pin's handle to its release callback and the slot the callback must be given.
  std::map<int32_t, std::pair<StoryPinRelease, int32_t>> pins;

  TellerMatch() {
    for (bool& d : dressed) d = true;
  }
  bool IsHighlightPlayback() override { return highlight; }
  bool IsSavedMatch() override { return saved; }
  // The pointer leads into the test's own image, so ReleaseStoryFile has nothing to free, and the
  // image must not be replaced while the engine may still read it. An empty image answers null
  // with size 0.
  uint8_t* LoadStoryFile(int32_t* size) override {
    *size = int32_t(image.size());
    return image.empty() ? nullptr : image.data();
  }
  void ReleaseStoryFile(uint8_t*) override {}
  void TeamName(int team, char* out, int bytes) override { std::snprintf(out, size_t(bytes), "team%d", team); }
  void PlayerName(int player, char* out, int bytes) override { std::snprintf(out, size_t(bytes), "p%d", player); }
  // The range is tested before the array is read, so a player of -1 is simply not dressed.
  bool IsDressed(int player) override { return player >= 0 && player < STORY_PLAYERS && dressed[player]; }
  int32_t GoalieInNet(int team) override { return goalieInNet[team]; }
  // A rating that was not set is 50. That is below the 53 and 81 a best player needs in ratings 13
  // and 11, so no team has one unless a test arranges it.
  int32_t SecondRating(int player, int index) override {
    auto it = ratings.find({player, index});
    return it == ratings.end() ? 50 : it->second;
  }
  bool StatusTest(int player, int test) override {
    auto it = status.find({player, test});
    return it != status.end() && it->second;
  }
  uint32_t MatchSeed() override { return 12345; }
  bool IsUserTeam(int team) override { return (team == 0 || team == 1) && userTeam[team]; }
  int32_t Now() override { return now; }
  // The recorder calls the release callback from inside its unpin.
  int32_t Pin(int32_t, int32_t, StoryPinRelease release, int32_t slot, int32_t) override {
    // Times are ignored. The handle counts up from 1, so a released one is not given out again.
    pins[nextPin] = {release, slot};
    return nextPin++;
  }
  // Callback and slot are copied out and the entry is erased before the call, because the callback
  // may come back into this map. An unknown handle returns false and calls nothing.
  bool Unpin(int32_t handle) override {
    auto it = pins.find(handle);
    if (it == pins.end()) return false;
    const auto [release, slot] = it->second;
    pins.erase(it);
    release(slot);
    return true;
  }
  // The fixed answer keeps the outcome the same. What the tests look at is the number of draws
  // taken from the gameplay generator.
  int32_t Random(int32_t) override {
    ++draws;
    return 10;
  }
  bool GoalieInAnimSets(int) override { return animSets; }
  bool IsClockStopped() override { return clockStopped; }
  bool IsPlayerBusy(int) override { return busy; }
  int32_t CurrentAnimation(int) override { return animation; }
  void SetHitPlayer(int32_t player) override { hitPlayer = player; }
  void SetFeaturedPlayer(int32_t player) override { featured = player; }
  int PeriodEndOutcome() override { return outcome; }
  int32_t TeamGoals(int team) override { return goals[team]; }
  int32_t GoalsAgainst(int player) override { return against[player]; }
  int32_t ShotsAgainst(int player) override { return shots[player]; }
  int32_t MatchGoals(int player) override { return matchGoals[player]; }
  int32_t MatchAssists(int player) override { return matchAssists[player]; }
  // Year and career totals share one map: goals are at 0 and 1, assists at 2 and 3. A total that
  // was not set counts as 0.
  int32_t LeagueTotal(int player, int stat, bool career) override {
    auto it = league.find({player, stat * 2 + (career ? 1 : 0)});
    return it == league.end() ? 0 : it->second;
  }
  int GameType() override { return type; }
  int GameModeByte() override { return mode; }
  int Period() override { return period; }
  int ClockSeconds() override { return seconds; }
  void Broadcast(int32_t kind, int32_t a, int32_t b, int32_t c, int32_t d) override {
    broadcasts.push_back({kind, a, b, c, d});
  }
  // The payload is dropped, so the key tests compare receivers and key numbers but not the data
  // sent along.
  void OnKey(int32_t object, int32_t key, const StoryEventData&) override { keys.push_back({object, key}); }
  void OnStoryAction(int32_t object, int32_t story, int32_t state, int32_t action, const StoryEventData&) override {
    actions.push_back({object, story, state, action});
  }
};

// 22 stories of one state each, without triggers, unless a story is given.
std::vector<uint8_t> TellerStories(std::vector<StorySource> extra = {}) {
  std::vector<StorySource> set;
  for (int s = 0; s < 22; ++s) set.push_back({s, "story", {{s, "first", 0, {}}}});
  // A given story takes the place of the default one with the same number, so its id must lie
  // between 0 and 21.
  for (StorySource& story : extra) set[size_t(story.id)] = story;
  // Renumber the states over the whole table.
  int32_t position = 0;
  // A test numbers the states of its story on their own, and here they get their place in the
  // whole table. Story 15 with states 0 and 1 becomes 15 and 16, a trigger leading to 1 then leads
  // to 16, and story 16 starts at 17.
  for (StorySource& story : set) {
    // Read before the inner loop, because the first pass of that loop overwrites the id of the
    // front state. A negative target is no state and stays as it is.
    const int32_t first = story.states.front().id;
    for (StorySourceState& state : story.states) {
      for (StorySourceTrigger& t : state.triggers)
        if (t.next >= 0) t.next = position + (t.next - first);
      state.id = position + (state.id - first);
    }
    position += int32_t(story.states.size());
  }
  return STORYGEN_Write(set);
}

class StoryTeller : public ::testing::Test {
 protected:
  // Sets the match but does not start the engine, since the ratings, goals and league totals have
  // to be in place before Init registers the stories.
  void SetUp() override {
    match.image = TellerStories();
    STORY_SetMatch(&match);
  }
  // Shuts down while the match is still set. Many tests have already shut the engine down in their
  // last row, so a repeated Shutdown must be accepted.
  void TearDown() override {
    CStoryTeller::Shutdown();
    STORY_SetMatch(nullptr);
  }
  // Init itself sends keys and broadcasts, such as the one for the match start. They are removed
  // here, so a test sees just what its own events cause.
  void Start() {
    CStoryTeller::Init();
    match.keys.clear();
    match.broadcasts.clear();
  }
  // The event lives on the stack and the payload belongs to the caller, so whatever the engine
  // needs later it has to copy during this call.
  void Send(int32_t kind, const void* payload) {
    GameEvent event{kind, 0, match.now, payload};
    CStoryTeller::OnGameEvent(event);
  }
  int32_t Obj(int32_t player) const { return CStoryTeller::PlayerObject(player); }
  int32_t Team(int team) const { return CStoryTeller::TeamObject(team); }
  // The argument is a team and not a player: the tests take the result as the object of that
  // team's goalie.
  int32_t Goalie(int team) const { return CStoryTeller::GetPlayerObject(team); }
  int32_t Game() const { return CStoryTeller::GameObject(); }

  TellerMatch match;
};

TEST_F(StoryTeller, RegistersTheFortyOneActorsInOrderWithTheirStories) {
  // These two ratings make player 5 the best of team 0, which gives him two stories more than the
  // other skaters.
  match.ratings[{5, 13}] = 53;
  match.ratings[{5, 11}] = 90;
  Start();
  const StoryInterpreter* interp = CStoryTeller::Interpreter();
  ASSERT_NE(interp, nullptr);
  // The 41 objects are the game and, for either team, the team itself, 18 skaters and one goalie:
  // 1 + 2 * 20.
  ASSERT_EQ(interp->objectCount, STORY_MATCH_OBJECTS);
  std::vector<std::string> names;
  for (int32_t i = 0; i < interp->objectCount; ++i) names.push_back(interp->objects[size_t(i)].name);
  EXPECT_EQ(names[0], "Gamestory");
  EXPECT_EQ(names[1], "team0");
  EXPECT_EQ(names[2], "p0");
  // A player's object is his number plus 2, in team 1 as well: p17 is 19, p20 is 22 and p38 is 40.
  // Players 19 and 39 are dressed but get no object, since they are not in net.
  EXPECT_EQ(names[19], "p17");
  EXPECT_EQ(names[20], "p18") << "the goalie in net after the skaters";
  EXPECT_EQ(names[21], "team1");
  EXPECT_EQ(names[22], "p20");
  EXPECT_EQ(names[40], "p38");
  EXPECT_EQ(interp->objects[20].type, ST2_GOALIE);
  EXPECT_EQ(interp->objects[21].type, ST2_TEAM);
  EXPECT_EQ(interp->objects[2].type, ST2_SKATER);
  // Gathers the stories by object in the order of their instances, so the comparisons below check
  // the order of registration too.
  std::map<int32_t, std::vector<int32_t>> stories;
  for (int32_t i = 0; i < interp->instanceCount; ++i)
    stories[interp->instances[size_t(i)].object].push_back(interp->instances[size_t(i)].story);
  EXPECT_EQ(stories[0], (std::vector<int32_t>{15, 19, 7, 6, 20, 21}));
  EXPECT_EQ(stories[1], (std::vector<int32_t>{8, 0, 16, 15}));
  EXPECT_EQ(stories[2], (std::vector<int32_t>{4, 21}));
  EXPECT_EQ(stories[7], (std::vector<int32_t>{4, 21, 12, 1})) << "player 5, the best player";
  EXPECT_EQ(stories[20], (std::vector<int32_t>{13, 2, 3, 4}));
  // Six stories of the game, then per team 4 for the team, 2 for each of 18 skaters and 4 for the
  // goalie, and the best player's extra 2: 6 + 88 + 2 = 96.
  EXPECT_EQ(interp->instanceCount, 6 + 2 * (4 + 18 * 2 + 4) + 2);
  EXPECT_EQ(CStoryTeller::BestPlayer(0), 5);
  // Nobody in team 1 was given ratings, so the default of 50 leaves that team without a best
  // player.
  EXPECT_EQ(CStoryTeller::BestPlayer(1), -1);
  EXPECT_EQ(CStoryTeller::GetSubjectTeam(22), 1);
  EXPECT_EQ(CStoryTeller::GetSubjectTeam(0), -1);
  EXPECT_EQ(CStoryTeller::GetSubjectPlayer(40), 38);
  EXPECT_EQ(CStoryTeller::GetSubjectPlayer(21), -1);
}

TEST_F(StoryTeller, TheBestPlayerPassesTheRatingAndStatusTestsWithTheHighestSum) {
  // The fields role and form go into ratings 13 and 11, first and second into status tests 0 and
  // 1. The three r values are summed without weights: 70 + 60 + 60 beats 180 and ties with 60 + 70
  // + 60.
  struct Candidate {
    int player, role, form;
    bool first, second;
    int r5, r4, r0;
  };
  struct Row {
    const char* what;
    std::vector<Candidate> candidates;
    int32_t best;
  };
  const Row rows[] = {
      {"nobody has rating 13 of 53", {{3, 52, 90, false, false, 99, 99, 99}}, -1},
      {"the highest sum of ratings 5, 4 and 0", {{3, 53, 81, false, false, 60, 60, 60}, {4, 53, 81, false, false, 70, 60, 60}}, 4},
      {"the first in slot order on a tie", {{6, 53, 81, false, false, 70, 60, 60}, {9, 53, 81, false, false, 60, 70, 60}}, 6},
      {"rating 11 of 80 is not enough", {{3, 53, 80, false, false, 99, 99, 99}, {4, 53, 81, false, false, 50, 50, 50}}, 4},
      {"both status tests true pass him over", {{3, 53, 90, true, true, 99, 99, 99}, {4, 53, 90, false, false, 50, 50, 50}}, 4},
      {"one status test alone does not", {{3, 53, 90, true, false, 99, 99, 99}, {4, 53, 90, false, true, 50, 50, 50}}, 3},
      {"the goalie slots are not looked at", {{18, 53, 90, false, false, 99, 99, 99}}, -1},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.what);
    // Both maps start empty for each row, or a candidate of the row before could win again.
    match.ratings.clear();
    match.status.clear();
    for (const Candidate& c : row.candidates) {
      match.ratings[{c.player, 13}] = c.role;
      match.ratings[{c.player, 11}] = c.form;
      match.ratings[{c.player, 5}] = c.r5;
      match.ratings[{c.player, 4}] = c.r4;
      match.ratings[{c.player, 0}] = c.r0;
      match.status[{c.player, 0}] = c.first;
      match.status[{c.player, 1}] = c.second;
    }
    // The engine has not been started in this test, so the choice has to rest on the match's
    // answers alone.
    EXPECT_EQ(CStoryTeller::PickBestPlayer(0), row.best);
  }
}

TEST_F(StoryTeller, AFreshMatchAnnouncesItsStartAndARestoredOneRestartsItsStories) {
  CStoryTeller::Init();
  ASSERT_EQ(match.broadcasts.size(), 1u);
  EXPECT_EQ(match.broadcasts[0], (std::vector<int32_t>{103, 0, 75, 0, 0})) << "key 75 to the game";
  // A fresh match gives stack 1 room for three entries, while the restored match below gives it
  // five.
  EXPECT_EQ(CStoryTeller::Interpreter()->stacks[1].capacity, 3);
  CStoryTeller::Shutdown();

  // A restored match: the game's story moves on key 1 before the restore.
  StorySourceState first{0, "a", 0, {{}}};
  // Key 1 leads from the first state to the second, which gives the test a visible step that the
  // restart has to undo.
  first.triggers[0].key = 1;
  first.triggers[0].next = 1;
  match.image = TellerStories({{15, "moving", {first, {1, "b", 0, {}}}}});
  match.saved = true;
  match.broadcasts.clear();
  CStoryTeller::Init();
  EXPECT_TRUE(match.broadcasts.empty()) << "no key 75";
  EXPECT_EQ(CStoryTeller::Interpreter()->stacks[1].capacity, 5);
  EXPECT_EQ(CStoryTeller::Interpreter()->objectCount, STORY_MATCH_OBJECTS);
  // The state number belongs to the whole table and not to the story, so it is remembered here
  // instead of being written as a constant.
  const int32_t firstState = ST2_FindState(*CStoryTeller::Interpreter(), Game(), 15);
  CStoryTeller::PostKey(Game(), 1, nullptr);
  EXPECT_NE(ST2_FindState(*CStoryTeller::Interpreter(), Game(), 15), firstState);
  CStoryTeller::Restore();
  // The state is read after both calls, so the test checks what Restore and the restart achieve
  // together: the story is back where it began.
  ST2_RestartInstances(*CStoryTeller::Interpreter());
  EXPECT_EQ(ST2_FindState(*CStoryTeller::Interpreter(), Game(), 15), firstState);
}

TEST_F(StoryTeller, AHighlightFilePlaybackLeavesTheEngineOffButEvent88StillDraws) {
  // Has to be set before Init, which then leaves the engine off. The lookups must still answer,
  // with -1.
  match.highlight = true;
  CStoryTeller::Init();
  EXPECT_FALSE(CStoryTeller::IsOn());
  EXPECT_TRUE(match.broadcasts.empty());
  EXPECT_EQ(CStoryTeller::GameObject(), -1);
  EXPECT_EQ(CStoryTeller::GetPlayerObject(0), -1);
  EXPECT_EQ(CStoryTeller::GetSubjectTeam(1), -1);
  EXPECT_EQ(CStoryTeller::PlayKind(), -1);
  uint8_t payload[44] = {};
  payload[13] = 18;
  Send(88, payload);
  // The draw is taken even though no key is sent, so the count of gameplay draws does not depend
  // on whether the engine is on.
  EXPECT_EQ(match.draws, 1);
  EXPECT_TRUE(match.keys.empty());
  uint8_t block[ST2_SNAPSHOT_BYTES];
  // The block is filled with a pattern first, so that a 0 in its first byte must have been written
  // by Snapshot. That byte is the low half of the instance count.
  std::memset(block, 0xAB, sizeof block);
  CStoryTeller::Snapshot(block);
  EXPECT_EQ(block[0], 0);
}

// Payload bytes for the rows below: (offset, value) pairs, words as 4 bytes.
struct TellerByte {
  int at;
  int32_t value;
  bool word;
};

// One event with its payload and the exact list of keys it must cause. An empty list means that
// the event has to stay silent.
struct TellerEventRow {
  const char* what;
  int32_t kind;
  std::vector<TellerByte> payload;
  // Keys as (who, key): who is "g" the game, "t0"/"t1" a team, "G0"/"G1" a goalie, "pN" player N.
  std::vector<std::pair<std::string, int32_t>> keys;
};

TEST_F(StoryTeller, EachGameEventSendsItsKeysInOrder) {
  const TellerEventRow rows[] = {
      {"103: the key to the object", 103, {{0, 21, true}, {4, 33, true}}, {{"t1", 33}}},
      {"105 with a first word of 0: both goalies", 105, {{0, 0, true}}, {{"G0", 18}, {"G1", 18}}},
      {"105 with another first word: nothing", 105, {{0, 1, true}}, {}},
      {"107: the game", 107, {}, {{"g", 99}}},
      {"108: the team of byte 0", 108, {{0, 1, false}}, {{"t1", 42}}},
      {"109: the game", 109, {}, {{"g", 78}}},
      {"25: the game", 25, {}, {{"g", 31}}},
      {"49: the game", 49, {}, {{"g", 30}}},
      {"57: the player of word 8, then the game", 57, {{8, 23, true}}, {{"p23", 22}, {"g", 22}}},
      {"68: not the best players", 68, {{0, 2, true}, {4, 22, true}}, {{"g", 79}}},
      {"69: not the best players", 69, {{8, 2, true}, {12, 22, true}}, {{"g", 80}}},
      {"45: play stopped, serious", 45, {{29, 7, false}, {12, 1, false}, {13, 1, false}}, {{"p7", 67}}},
      {"45: play goes on, serious", 45, {{29, 7, false}, {13, 1, false}}, {{"p7", 68}}},
      {"45: play stopped, not serious", 45, {{29, 27, false}, {12, 1, false}}, {{"p27", 69}}},
      {"45: neither flag", 45, {{29, 7, false}}, {{"p7", 70}}},
      {"45: no player", 45, {{29, 0xFF, false}, {12, 1, false}}, {}},
  };
  for (const TellerEventRow& row : rows) {
    SCOPED_TRACE(row.what);
    // Each row gets a new engine, so nothing remembered from one event can hold back the keys of
    // the next.
    Start();
    // Bytes that a row does not name are 0, which is also a valid player number. A missing player
    // therefore has to be given as 0xFF, as in the last row.
    uint8_t payload[132] = {};
    for (const TellerByte& b : row.payload) {
      if (b.word)
        std::memcpy(payload + b.at, &b.value, 4);
      else
        payload[b.at] = uint8_t(b.value);
    }
    Send(row.kind, payload);
    std::vector<TellerKey> want;
    for (const auto& [who, key] : row.keys) {
      // Names are turned into objects after Start and before Shutdown, because the numbers come
      // from the running engine.
      int32_t object = -1;
      if (who == "g") object = Game();
      if (who == "t0" || who == "t1") object = Team(who[1] - '0');
      if (who == "G0" || who == "G1") object = Goalie(who[1] - '0');
      if (who[0] == 'p') object = Obj(std::stoi(who.substr(1)));
      want.push_back({object, key});
    }
    // The vectors are compared whole, so a key too many or in the wrong order fails the row.
    EXPECT_EQ(match.keys, want);
    CStoryTeller::Shutdown();
  }
}

// The injury record is copied whole (the 68 bytes the stories read) and
// names its player at byte 29, where the match's sender puts him.
TEST_F(StoryTeller, TheInjuryRecordOfTheMatchNamesItsPlayer) {
  Start();
  EXPECT_EQ(STORY_EventPayloadLength(45), 68);
  EXPECT_EQ(STORY_EventPayloadLength(22), 100);
  EXPECT_EQ(STORY_EventPayloadLength(1), 0);
  // The record starts zeroed, which means not serious. With play stopped that gives key 69, and it
  // reaches player 7 only if the victim lies at byte 29.
  InjuryAnnouncement injury{};
  injury.victim = 7;
  injury.playStopped = 1;
  Send(45, &injury);
  EXPECT_EQ(match.keys, (std::vector<TellerKey>{{Obj(7), 69}}));
  match.keys.clear();
  // The buffer is as long as the engine says the payload of event 104 is, so a copy of that length
  // stays inside it.
  std::vector<uint8_t> periodEnd(STORY_EventPayloadLength(104), 0);
  Send(104, periodEnd.data());
  EXPECT_EQ(match.keys, (std::vector<TellerKey>{{Game(), 76}}));
}

TEST_F(StoryTeller, TheLateFlagsFollowEvents75And73) {
  Start();
  // These two events carry no payload, and the later one replaces the flag: 1 turns into 2 until
  // the play is reset.
  Send(75, nullptr);
  EXPECT_EQ(CStoryTeller::LateFlag(), 1);
  Send(73, nullptr);
  EXPECT_EQ(CStoryTeller::LateFlag(), 2);
  CStoryTeller::ResetPlay();
  EXPECT_EQ(CStoryTeller::LateFlag(), 0);
}

TEST_F(StoryTeller, TheFightsOfTheBestPlayersTellThemToo) {
  match.ratings[{5, 13}] = 53;
  match.ratings[{5, 11}] = 90;
  // Player 25 is in slot 5 of team 1, so now either team has a best player and the fight is
  // between the two of them.
  match.ratings[{25, 13}] = 53;
  match.ratings[{25, 11}] = 90;
  Start();
  int32_t start[4] = {5, 25, 0, 0};
  Send(68, start);
  EXPECT_EQ(match.keys, (std::vector<TellerKey>{{Obj(5), 57}, {Obj(25), 57}, {Game(), 79}}));
  match.keys.clear();
  // The fighters of event 69 are in words 2 and 3, not 0 and 1 as in event 68. With 25 before 5
  // the best players are not recognised and just the game's key 80 remains.
  int32_t result[7] = {0, 0, 25, 5, 0, 0, 0};
  Send(69, result);
  EXPECT_EQ(match.keys, (std::vector<TellerKey>{{Game(), 80}})) << "in the wrong order";
  match.keys.clear();
  std::swap(result[2], result[3]);
  Send(69, result);
  // In the right order both players hear 58, and the game gets 81 ahead of its usual 80.
  EXPECT_EQ(match.keys, (std::vector<TellerKey>{{Obj(5), 58}, {Obj(25), 58}, {Game(), 81}, {Game(), 80}}));
}

TEST_F(StoryTeller, TheShotOnTheGoalieDrawsOnceAndTellsTheSaveOnce) {
  // The lists hold the keys of two identical events within one play. A live save is told the first
  // time only, whereas key 43 with the clock stopped comes both times.
  struct Row {
    const char* what;
    bool animSets, stopped, noGoalie;
    std::vector<std::pair<std::string, int32_t>> first, second;
  };
  const Row rows[] = {
      {"a live save in the listed sets", true, false, false,
       {{"G0", 12}, {"G0", 13}, {"p25", 51}, {"G0", 17}, {"t1", 43}}, {}},
      {"a save in the sets while the clock is stopped", true, true, false, {{"t1", 43}}, {{"t1", 43}}},
      {"outside the sets while the clock runs", false, false, false, {}, {}},
      {"outside the sets while the clock is stopped", false, true, false, {{"t1", 43}}, {{"t1", 43}}},
      {"no goalie in net", true, false, true, {}, {}},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.what);
    match.animSets = row.animSets;
    match.clockStopped = row.stopped;
    match.goalieInNet[0] = 18;
    Start();
    // The goalie leaves after Start, so his object is registered and it is the event alone that
    // meets the empty net.
    if (row.noGoalie) match.goalieInNet[0] = -1;
    match.draws = 0;
    // The record as the puck sends it: the goalie who stopped the shot and the shooter.
    BlockedShotRecord payload{};
    payload.blocker = 18;
    payload.shooter = 25;
    // Goes through pointers to the two lists, so both events share the loop and neither list is
    // copied.
    for (const auto* keys : {&row.first, &row.second}) {
      match.keys.clear();
      Send(88, &payload);
      std::vector<TellerKey> want;
      // Just three names are resolved here: G is the goalie of team 0, t is the shooter's team 1,
      // and anything else is the shooter himself.
      for (const auto& [who, key] : *keys)
        want.push_back({who[0] == 'G' ? Goalie(0) : who[0] == 't' ? Team(1) : Obj(25), key});
      EXPECT_EQ(match.keys, want);
    }
    // Two events make two draws even in the rows that tell nothing, so the draw must not hang on
    // the outcome of the tests.
    EXPECT_EQ(match.draws, 2) << "one draw per event";
    EXPECT_EQ(CStoryTeller::PlayKind(), 1);
    CStoryTeller::Shutdown();
  }
}

TEST_F(StoryTeller, AHitIsToldOncePerPlayWhenItsAnimationQualifies) {
  struct Row {
    int32_t animation;
    bool busy;
    bool told;
  };
  // Animations 624 and 625 qualify for certain, 100 and -1 do not, and 624 counts for nothing
  // while the player isn't busy.
  const Row rows[] = {{624, true, true}, {625, true, true}, {100, true, false}, {-1, true, false}, {624, false, false}};
  for (const Row& row : rows) {
    SCOPED_TRACE(row.animation);
    match.animation = row.animation;
    match.busy = row.busy;
    match.hitPlayer = -2;
    Start();
    match.draws = 0;
    // Byte 0 is player 3, who gets key 101, and byte 1 is player 24, who is reported through
    // SetHitPlayer.
    uint8_t payload[40] = {3, 24};
    Send(90, payload);
    const std::vector<TellerKey> told = {{Obj(3), 101}};
    EXPECT_EQ(match.keys, row.told ? told : std::vector<TellerKey>());
    EXPECT_EQ(match.hitPlayer, row.told ? 24 : -2);
    match.keys.clear();
    Send(90, payload);
    EXPECT_TRUE(match.keys.empty()) << "one hit a play";
    // The new play lifts the limit of one hit, so the same event is told again if its animation
    // qualifies.
    CStoryTeller::ResetPlay();
    Send(90, payload);
    EXPECT_EQ(match.keys.size(), row.told ? 1u : 0u) << "a new play tells again";
    EXPECT_EQ(match.draws, 0);
    CStoryTeller::Shutdown();
  }
}

// The 26 animations tell a hit on an even chance of the engine's own
// generator, which leaves the gameplay generator alone and repeats with the seed.
TEST_F(StoryTeller, AChanceHitDrawsTheEnginesOwnGenerator) {
  const int32_t chance[] = {474, 475, 472, 473, 468, 469, 466, 467, 462, 463, 464, 465, 580,
                            581, 3,   599, 1,   2,   9,   598, 5,   6,   10,  11,  7,   8};
  std::vector<bool> runs[2];
  for (std::vector<bool>& run : runs) {
    // Init starts the engine's generator from the match seed, which is constant here, so the
    // second run must repeat the first.
    Start();
    match.draws = 0;
    for (int i = 0; i < 260; ++i) {
      // With 260 hits over 26 animations each one is tried ten times.
      match.animation = chance[i % 26];
      match.keys.clear();
      uint8_t payload[40] = {3, 24};
      Send(90, payload);
      run.push_back(!match.keys.empty());
      // Without the reset the limit of one hit per play would silence the rest of the run after
      // the first hit told.
      CStoryTeller::ResetPlay();
    }
    EXPECT_EQ(match.draws, 0);
    CStoryTeller::Shutdown();
  }
  EXPECT_EQ(runs[0], runs[1]);
  const auto told = std::count(runs[0].begin(), runs[0].end(), true);
  EXPECT_GT(told, 90);  // 130 expected; 40 is over four standard deviations
  EXPECT_LT(told, 170);
}

TEST_F(StoryTeller, AGoalSendsItsKeysInOrderByTheScoreDifference) {
  // S is the scorer's team and O the other. With a lead d of S over O, S hears 88 at -2 and 89 at
  // -3, O hears 4 in place of 5 at -4, O also hears 87 at 3, and S also hears 1 at 4.
  struct Row {
    int32_t goalsS, goalsO;
    std::vector<std::pair<std::string, int32_t>> keys;
  };
  // Scorer 4 of team 0 on goalie 38, assists 2 and none.
  const Row rows[] = {
      {1, 3, {{"G1", 6}, {"S", 88}, {"O", 5}, {"p4", 21}, {"S", 2}, {"O", 6}, {"p2", 47}, {"g", 21}}},    // d = -2
      {1, 4, {{"G1", 6}, {"S", 89}, {"O", 5}, {"p4", 21}, {"S", 2}, {"O", 6}, {"p2", 47}, {"g", 21}}},    // d = -3
      {1, 5, {{"G1", 6}, {"S", 89}, {"O", 4}, {"p4", 21}, {"S", 2}, {"O", 6}, {"p2", 47}, {"g", 21}}},    // d = -4
      {4, 1, {{"G1", 6}, {"S", 88}, {"O", 87}, {"O", 5}, {"p4", 21}, {"S", 2}, {"O", 6}, {"p2", 47}, {"g", 21}}},  // d = 3
      {5, 1, {{"G1", 6}, {"S", 88}, {"S", 1}, {"O", 87}, {"O", 5}, {"p4", 21}, {"S", 2}, {"O", 6}, {"p2", 47}, {"g", 21}}},  // d = 4
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.goalsS - row.goalsO);
    match.goals[0] = row.goalsS;
    match.goals[1] = row.goalsO;
    Start();
    uint8_t payload[100] = {};
    // Byte 28 is the scorer and byte 29 the goalie. The assists follow as two words at byte 80,
    // where -1 means none, so only player 2 gets key 47.
    payload[28] = 4;
    payload[29] = 38;
    const int32_t assists[2] = {2, -1};
    std::memcpy(payload + 80, assists, 8);
    Send(22, payload);
    std::vector<TellerKey> want;
    for (const auto& [who, key] : row.keys) {
      // The fixed names are tested first, because what is left must be a p and a number for stoi
      // to read.
      int32_t object = who == "g" ? Game() : who == "S" ? Team(0) : who == "O" ? Team(1) : who == "G1" ? Goalie(1)
                                                                                                    : Obj(std::stoi(who.substr(1)));
      want.push_back({object, key});
    }
    EXPECT_EQ(match.keys, want);
    EXPECT_EQ(CStoryTeller::PlayKind(), 2);
    // The engine keeps its own copy of the payload, so the scorer can still be read after the
    // event is over.
    EXPECT_EQ(CStoryTeller::LastGoalPayload()[28], 4);
    EXPECT_EQ(CStoryTeller::Interpreter()->stepLimit, 0) << "lifted at the end";
    CStoryTeller::Shutdown();
  }
}

TEST_F(StoryTeller, AShakyGoalieHearsKey11) {
  // Four goals on ten shots leave (10 - 4) / 10 = 0.6, low enough for key 11 right after the
  // goalie's key 6.
  match.against[38] = 4;
  match.shots[38] = 10;  // save ratio 0.6
  Start();
  uint8_t payload[100] = {};
  payload[28] = 4;
  payload[29] = 38;
  // Bytes of 0xFF make both assist words -1, so no assist key is sent.
  std::memset(payload + 80, 0xFF, 8);
  Send(22, payload);
  ASSERT_GE(match.keys.size(), 2u);
  EXPECT_EQ(match.keys[1], (TellerKey{Goalie(1), 11}));
  match.keys.clear();
  // Read as a signed byte this is -1, no goalie, so the poor numbers of player 38 must not be
  // judged.
  payload[29] = 0xFF;  // an empty net
  Send(22, payload);
  EXPECT_NE(match.keys[1].second, 11);
}

TEST_F(StoryTeller, TheGoalieChangeJudgesTheGoalieByHisNumbers) {
  // The verdict follows the save ratio: 0.80 gives 64, 0.82 gives 60, 0.95 gives 62 and 0.97 gives
  // 63. With no shots there is no ratio to take, and the verdict is 62.
  struct Row {
    int32_t against, shots, verdict;
  };
  const Row rows[] = {{2, 10, 64}, {9, 50, 60}, {3, 100, 63}, {3, 60, 62}, {5, 100, 62}, {3, 0, 62}};
  for (const Row& row : rows) {
    SCOPED_TRACE(row.against * 1000 + row.shots);
    match.against[38] = row.against;
    match.shots[38] = row.shots;
    Start();
    // Byte 0 is the team whose goalie changes, which is why goalie 38 is the one judged.
    uint8_t payload[16] = {1};
    Send(106, payload);
    EXPECT_EQ(match.keys, (std::vector<TellerKey>{{Goalie(1), 65}, {Goalie(1), row.verdict}, {Game(), 85}}));
    CStoryTeller::Shutdown();
  }
}

TEST_F(StoryTeller, ThePeriodEndTellsTheGameOrTheTeamByItsOutcome) {
  // Outcome 0 sends key 77 to the team in byte 0, and the other two outcomes send key 76 to the
  // game.
  for (int outcome : {0, 1, 2}) {
    SCOPED_TRACE(outcome);
    match.outcome = outcome;
    Start();
    uint8_t payload[20] = {1};
    Send(104, payload);
    const std::vector<TellerKey> toTeam = {{Team(1), 77}}, toGame = {{Game(), 76}};
    EXPECT_EQ(match.keys, outcome == 0 ? toTeam : toGame);
    CStoryTeller::Shutdown();
  }
}

TEST_F(StoryTeller, ThePenaltyCopyTakesByte32IntoByte33OnceAStepHasPassed) {
  Start();
  uint8_t payload[72] = {};
  payload[32] = 9;
  payload[33] = 4;
  // The time of the penalty is the word at byte 36. Exactly 330 units after it the copy still has
  // its own byte 33, and at 331 byte 33 takes the 9 of byte 32.
  int32_t at = match.now - 330;
  std::memcpy(payload + 36, &at, 4);
  Send(49, payload);
  EXPECT_EQ(CStoryTeller::LastPenaltyPayload()[33], 4) << "330 units is not more than 330";
  at = match.now - 331;
  std::memcpy(payload + 36, &at, 4);
  Send(49, payload);
  // The payload still holds 4 in byte 33, so the 9 shows that the change is made in the engine's
  // copy.
  EXPECT_EQ(CStoryTeller::LastPenaltyPayload()[33], 9);
}

TEST_F(StoryTeller, MilestoneDistancesFollowTheTable) {
  // The fields year and career are the totals so far, and extra is added on top: 92 with an extra
  // 1 is 93, which is a distance of 0. When nothing lies ahead both the distance and the row are
  // -1.
  struct Row {
    int32_t stat, year, career, extra;
    int32_t distance, row;
  };
  const Row rows[] = {
      {0, 92, 0, 0, 1, 1},       // 93 this year
      {0, 0, 894, 0, 1, 8},      // 895 in the career
      {2, 213, 0, 0, 3, 15},     // 216 points this year
      {0, 47, 0, 0, 1, 2},       // the career's first goal is nearer than 50 this year
      {0, 49, 2, 0, 1, 0},       // 50 this year
      {0, 92, 0, 1, 0, 1},       // reached with the extra count; 93 and the career's first tie: the first row wins
      {0, 40, 100, 0, 0, 3},     // 100 in the career reached exactly
      {1, 0, 0, 0, 164, 10},     // assists: 164 this year
      {0, 5000, 5000, 0, 0, -1}, // none ahead
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.stat * 100000 + row.year * 1000 + row.career);
    match.league.clear();
    // Points have no total of their own in the table. The value is entered as goals and the
    // assists stay 0, so 213 goals count as 213 points, 3 short of 216.
    match.league[{9, row.stat == 2 ? 0 : row.stat * 2}] = row.year;
    match.league[{9, (row.stat == 2 ? 0 : row.stat) * 2 + 1}] = row.career;
    StoryMilestone result;
    EXPECT_EQ(STORY_MilestoneDistance(9, row.stat, &result, row.extra), row.distance);
    EXPECT_EQ(result.row, row.row);
    EXPECT_EQ(result.player, 9);
    EXPECT_EQ(result.stat, row.stat);
  }
  match.league.clear();
  match.league[{9, 0}] = 91;
  match.league[{9, 1}] = 10;
  // One goal in this match lifts the year's 91 to 92, one short of 93. The null result shows that
  // a caller may ask for the distance alone.
  match.matchGoals[9] = 1;
  EXPECT_EQ(STORY_MilestoneDistance(9, STORY_STAT_GOALS, nullptr, 0), 1) << "this match's goals count";
}

TEST_F(StoryTeller, MilestoneStoriesStartInTheirGameTypesAndSendTheirKeys) {
  // The nearest milestone is 93 goals. At 92 it is 1 away and gives key 50, at 91 it is 2 away and
  // gives key 49, and at 90 it is 3 away and the story starts without a key.
  struct Row {
    int type, mode;
    int32_t goalsYear;
    bool started;
    std::vector<int32_t> keys;
  };
  const Row rows[] = {
      {1, 4, 92, true, {50}}, {3, 4, 91, true, {49}}, {4, 4, 90, true, {}}, {5, 4, 89, false, {}},
      {2, 4, 92, false, {}},  {0, 4, 92, false, {}},  {1, 3, 92, false, {}},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.type * 100 + row.goalsYear);
    match.type = row.type;
    match.mode = row.mode;
    match.league.clear();
    match.league[{9, 0}] = row.goalsYear;
    // Fifty career goals are 50 short of the next career milestone, so the year's milestone
    // decides.
    match.league[{9, 1}] = 50;  // no career milestone near
    Start();
    const StoryInterpreter* interp = CStoryTeller::Interpreter();
    EXPECT_EQ(ST2_FindState(*interp, Obj(9), 10) >= 0, row.started);
    EXPECT_EQ(ST2_FindState(*interp, Obj(9), 9), -1) << "no assist milestone near";
    // Start has cleared the keys of the registration, so any key found now would come from this
    // second check.
    CStoryTeller::CheckMilestones(9, 0, 0, 0);
    std::vector<int32_t> keys;
    for (const TellerKey& k : match.keys) keys.push_back(k.second);
    EXPECT_TRUE(keys.empty()) << "a running milestone story is not started again";
    match.keys.clear();
    CStoryTeller::Shutdown();
    // The keys of the registration itself.
    STORY_SetMatch(&match);
    match.keys.clear();
    // Calls Init directly, because Start would throw away the very keys that are to be compared.
    CStoryTeller::Init();
    keys.clear();
    // Registration sends keys to other objects too, so the list is narrowed to player 9.
    for (const TellerKey& k : match.keys)
      if (k.first == Obj(9)) keys.push_back(k.second);
    EXPECT_EQ(keys, row.keys);
    CStoryTeller::Shutdown();
  }
}

TEST_F(StoryTeller, TheWhistlePicksAHighlightAndANewPlayKeepsOnlyStackBsOthers) {
  Start();
  StoryInterpreter& interp = *CStoryTeller::Interpreter();
  auto push = [&](int32_t stack, int16_t priority, int16_t replay) {
    // The first number is the priority that decides the pick, and the last is the replay kind,
    // where 0 or more gets the entry pinned.
    const int16_t action[4] = {priority, 1, 0, replay};
    ST2_PushAction(interp, stack, action, Game(), 0, StoryEventData());
  };
  // Stack 0 gets an entry of lower priority than the 5 on stack 1, so the pick has to compare the
  // stacks as well as the entries.
  push(0, 2, -1);
  push(1, 5, -1);  // the best: picked
  push(1, 3, -1);
  match.now += 100;
  push(1, 1, 0);   // pinned
  CStoryTeller::OnWhistle();
  ASSERT_NE(CStoryTeller::CurrentHighlight(), nullptr);
  EXPECT_EQ(CStoryTeller::CurrentStack(), ST2_STACK_KEPT);
  EXPECT_EQ(CStoryTeller::CurrentHighlight()->action[0], 5);
  EXPECT_EQ(CStoryReplay::PreparedSubject(), Game());
  CStoryTeller::StartPlay();
  // A new play empties stack 0 and drops the shown and the pinned entries from stack 1. Of the
  // four pushed, the one with priority 3 is left.
  CStoryTeller::ResetPlay();
  EXPECT_FALSE(CStoryTeller::IsPlaying());
  EXPECT_EQ(interp.stacks[0].count, 0);
  ASSERT_EQ(interp.stacks[1].count, 1) << "the highlight shown and the pinned entry went";
  EXPECT_EQ(interp.stacks[1].entries[0].action[0], 3);
  EXPECT_EQ(interp.pins.pinned, 0);
  // The reset wrote this -1 itself, as the field starts at -2.
  EXPECT_EQ(match.featured, -1);
  EXPECT_EQ(CStoryTeller::CurrentHighlight(), nullptr);
  // The entry that outlived the play is offered at the next whistle, now as the best one left.
  CStoryTeller::OnWhistle();
  EXPECT_EQ(CStoryTeller::CurrentHighlight()->action[0], 3);
  // With both stacks empty the whistle finds no highlight and must also clear the subject prepared
  // before.
  ST2_ClearStack(interp, 1);
  CStoryTeller::OnWhistle();
  EXPECT_EQ(CStoryTeller::CurrentHighlight(), nullptr);
  EXPECT_EQ(CStoryReplay::PreparedSubject(), -1);
}

// A goal's highlight makes the pair shot of its scorer and first assistant
// (the scorer twice without one); other highlights make none.
TEST_F(StoryTeller, AGoalHighlightMakesItsPairShot) {
  struct Row {
    int32_t length, replay, assist;
    bool shot;
    int32_t second;
  };
  // The last two rows lack one condition each: no replay kind, or a payload of 72 bytes where a
  // goal has 100. An assist of -1 puts scorer 7 in both places.
  const Row rows[] = {{100, 0, 12, true, 12}, {100, 0, -1, true, 7}, {100, -1, 12, false, 0}, {72, 0, 12, false, 0}};
  for (const Row& row : rows) {
    Start();
    StoryEventData goal;
    goal.length = row.length;
    const int32_t time = 4321, scorer = 7;
    std::memcpy(goal.bytes + 48, &time, 4);
    std::memcpy(goal.bytes + 76, &scorer, 4);
    std::memcpy(goal.bytes + 80, &row.assist, 4);
    const int16_t action[4] = {5, 2, 0, int16_t(row.replay)};
    ST2_PushAction(*CStoryTeller::Interpreter(), 0, action, Game(), 0, goal);
    // The shot log is global and still holds the shots of earlier rows, so it is cleared right
    // before the whistle.
    ReplayShot_ClearLog();
    CStoryTeller::OnWhistle();
    // Stops the test when the count is wrong, so the entry below is not read from an empty log.
    ASSERT_EQ(ReplayShot_LogCount(), row.shot ? 1 : 0) << row.length << " " << row.replay;
    if (row.shot) {
      const ReplayShot* shot = ReplayShot_LogEntry(0);
      EXPECT_EQ(shot->kind, REPLAYSHOT_PAIR);
      EXPECT_EQ(shot->startTime, time);
      EXPECT_EQ(shot->players[0], scorer);
      EXPECT_EQ(shot->players[1], row.second);
    }
    CStoryTeller::Shutdown();
  }
}

TEST_F(StoryTeller, TheLateGameMarkSendsEvent105OnlyAt420SecondsOfTheThirdPeriod) {
  Start();
  // Periods count from 0, so 2 is the third. One second more on the clock, or a period earlier,
  // sends nothing.
  for (auto [period, seconds, sent] : {std::tuple{2, 420, true}, {2, 421, false}, {1, 420, false}}) {
    match.period = period;
    match.seconds = seconds;
    match.broadcasts.clear();
    STORY_CheckLateGame();
    // The first word is 0, the value with which event 105 tells both goalies in the event table
    // above.
    const std::vector<std::vector<int32_t>> mark = {{105, 0, -1, -1, -1}};
    EXPECT_EQ(match.broadcasts, sent ? mark : std::vector<std::vector<int32_t>>());
  }
}

TEST_F(StoryTeller, ImmediateActionsReachTheGameAudioWithTheirStoryAndState) {
  // Two states are needed, so that the test can tell whether the action is reported with the state
  // left or the state entered.
  StorySourceState first{0, "a", 0, {{}}};
  first.triggers[0].key = 21;
  first.triggers[0].next = 1;
  first.triggers[0].action = 40;
  // Story 19 is one of the game's own, so the key has to be posted to the game's object.
  match.image = TellerStories({{19, "goals", {first, {1, "b", 0, {}}}}});
  Start();
  CStoryTeller::PostKey(Game(), 21, nullptr);
  ASSERT_EQ(match.actions.size(), 1u);
  // Read after the key has moved the story on, so the action must name the new state.
  const int32_t state = ST2_FindState(*CStoryTeller::Interpreter(), Game(), 19);
  EXPECT_EQ(match.actions[0], (std::vector<int32_t>{Game(), 19, state, 40}));
}

TEST_F(StoryTeller, TheSnapshotListsEveryInstanceAtItsState) {
  Start();
  uint8_t block[ST2_SNAPSHOT_BYTES];
  CStoryTeller::Snapshot(block);
  // The count is stored low byte first: 94 instances without best players give 94 and 0. The shift
  // is done before the or.
  const int32_t count = block[0] | block[1] << 8;
  EXPECT_EQ(count, CStoryTeller::Interpreter()->instanceCount);
  // The entries begin right after the two bytes of the count, with the object at byte 2 and the
  // story at byte 4.
  EXPECT_EQ(block[2], 0);   // the game's object
  EXPECT_EQ(block[4], 15);  // its first story
}

}  // namespace
