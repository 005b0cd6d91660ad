// The situation cues: goal calls, the goal story record, faceoffs and their
// summaries, the score situation, the colour rule and the penalty summaries.
// Every expected mask is typed from the rules the commentary data relies on.
#include <functional>

#include "audio/crowd.h"
#include "audio/cues/cue_helpers.h"
#include "cmn/ai/events/game_events.h"
#include "cmn/ai/coach.h"
#include "cmn/ai/listeners/cues.h"
#include "cmn/ai/listeners/stats_listeners.h"
#include "cmn/ai/match_teams.h"
#include "cue_fixture.h"

namespace situation_cue_test {

using cue_fixture::CueTest;
using cue_fixture::matchView;
using cue_fixture::Post;

class SituationCue : public CueTest {
 protected:
  // The first post after sending the goal.
  Post GoalCall(const GoalRecord& goal) {
    // Event 22 carries the goal record to the audio code.
    Send(22, &goal);
    const std::vector<Post> posts = Posts();
    EXPECT_FALSE(posts.empty());
    // The -1 number and the 19 zeros let a caller go on indexing values after the failed check, so
    // a missing post is reported as a mismatch instead of reading past the end.
    return posts.empty() ? Post{-1, std::vector<int32_t>(19)} : posts.front();
  }
  static void LogGoal(int32_t team, int32_t slot) {
    CueMatchView& m = matchView();
    m.goalLog[m.goalLogCount++] = {0x20, team, slot};
  }
};

// One change to a plain goal and the post it must lead to. The row's values are compared with the
// start of the post only, so a row lists as many as it wants to fix.
struct GoalCallRow {
  const char* name;
  std::function<void(GoalRecord*, CueMatchView*)> set;
  int32_t number;
  std::vector<int32_t> values;
};

// Players are posted as 100 plus their handle: 123 is handle 23, slot 3 of team 1, and 104 is
// handle 4. A handle outside the roster is posted as -1.
TEST_F(SituationCue, GoalCallsCarryTheScorerMarginFlagsAndZone) {
  // The third value is a mask on top of a base bit 1: go-ahead adds 8 (9), an empty net 0x40, a
  // slow low puck 0x80, overtime 0x100 and a deflection 0x200. The fourth follows the puck's
  // height: 1 at 200, 8 at 100, 2 at 10. Periods count from 0, so period 2 is the third; there a
  // lead of five (6-1) turns the second value from 2 to 1, and a lead of four does not. Word 56
  // picks the call: 1 gives 37, 2 gives 36, 3 gives 35.
  const GoalCallRow rows[] = {
      {"plain", [](GoalRecord*, CueMatchView*) {}, 5, {123, 2, 1, 4, 4}},
      {"go-ahead", [](GoalRecord* g, CueMatchView*) { g->scoreDifference = 1; }, 5, {123, 2, 9, 4, 4}},
      {"still behind, breakaway", [](GoalRecord* g, CueMatchView*) { g->scoreDifference = -1; g->breakaway = 1; }, 5,
       {123, 2, 7, 4, 4}},
      {"high puck", [](GoalRecord* g, CueMatchView*) { g->puck.y = 200.0f; }, 5, {123, 2, 1, 1, 4}},
      {"low puck", [](GoalRecord* g, CueMatchView*) { g->puck.y = 10.0f; }, 5, {123, 2, 1, 2, 4}},
      {"mid puck", [](GoalRecord* g, CueMatchView*) { g->puck.y = 100.0f; }, 5, {123, 2, 1, 8, 4}},
      {"margin in the last period",
       [](GoalRecord* g, CueMatchView*) { g->period = 2; g->teamCounter1 = 6; g->teamCounter2 = 1; }, 5,
       {123, 1, 1, 4, 4}},
      {"margin of four is not enough",
       [](GoalRecord* g, CueMatchView*) { g->period = 2; g->teamCounter1 = 5; g->teamCounter2 = 1; }, 5,
       {123, 2, 1, 4, 4}},
      {"overtime", [](GoalRecord* g, CueMatchView*) { g->period = 3; }, 5, {123, 2, 0x101, 4, 4}},
      {"empty net", [](GoalRecord* g, CueMatchView*) { g->goalie = -1; }, 5, {123, 2, 0x41, 4, 4}},
      {"clock stopped", [](GoalRecord* g, CueMatchView* m) { g->goalie = -1; m->clockStopped = true; }, 5,
       {123, 2, 1, 4, 4}},
      {"slow low puck", [](GoalRecord* g, CueMatchView*) { g->slowLowPuck = 1; }, 5, {123, 2, 0x81, 4, 4}},
      {"third goal", [](GoalRecord*, CueMatchView* m) { m->playerGoals[23] = 3; }, 5, {123, 2, 0x11, 4, 4}},
      {"third goal in a row",
       [](GoalRecord*, CueMatchView* m) {
         // The goal count of 3 alone gives 0x11. With three log entries in a row by the same
         // scorer the mask becomes 0x21, so 0x20 takes the place of 0x10 and is not added to it.
         m->playerGoals[23] = 3;
         for (int i = 0; i < 3; ++i) m->goalLog[m->goalLogCount++] = {0x20, 1, 3};
       },
       5, {123, 2, 0x21, 4, 4}},
      {"deflection", [](GoalRecord*, CueMatchView* m) { m->shotRecordKind[23] = 131; }, 5, {123, 2, 0x201, 4, 4}},
      {"penalty shot", [](GoalRecord* g, CueMatchView*) { SetWord56(g, 1); }, 37, {123, 2, 7, 1}},
      {"penalty shot after three flagged goals",
       [](GoalRecord* g, CueMatchView*) {
         SetWord56(g, 1);
         // Raises the flagged count of team 1 to three, which turns the last value from 1 into 3.
         // The reset at the top of the loop keeps this count out of the next row.
         for (int i = 0; i < 3; ++i) AUDIO_CountFlaggedGoal(1);
       },
       37, {123, 2, 7, 3}},
      {"last touched by a goalie",
       [](GoalRecord* g, CueMatchView* m) { SetWord56(g, 2); m->lastToucher = 4; m->objectKind[4] = 1; }, 36, {104, 2}},
      {"last touched by a skater",
       [](GoalRecord* g, CueMatchView* m) { SetWord56(g, 3); m->lastToucher = 25; m->shotRecordKind[25] = 131; }, 35,
       {125, 2, 4}},
      {"scorer and goalie outside the roster", [](GoalRecord* g, CueMatchView*) { g->scorer = 200; g->goalie = 77; },
       5, {-1, 2, 0x41, 4, 4}},
  };
  for (const GoalCallRow& row : rows) {
    SCOPED_TRACE(row.name);
    // Both resets come before row.set, because a row may write to the bookkeeping as well as to
    // the view, and a later reset would wipe that out.
    AUDIO_ResetGameCues();
    matchView() = CueMatchView{};
    GoalRecord goal = Goal();
    row.set(&goal, &matchView());
    const Post call = GoalCall(goal);
    EXPECT_EQ(call.number, row.number);
    EXPECT_EQ(call.First(row.values.size()), row.values);
  }
}

TEST_F(SituationCue, AHitCallWithinTwoHundredTicksMarksTheGoal) {
  const struct {
    uint32_t age;
    int32_t flags;
  } rows[] = {{0, 0x401}, {199, 0x401}, {200, 1}};
  // The age is taken back from the current tick. Ages 0 and 199 add 0x400 to the base 1, and 200
  // adds nothing, so the limit is strictly below 200.
  for (const auto& row : rows) {
    AUDIO_ResetGameCues();
    AUDIO_CueBookkeeping().hitSet = true;
    AUDIO_CueBookkeeping().lastHit = cue_fixture::cueTicks() - row.age;
    EXPECT_EQ(GoalCall(Goal()).values[2], row.flags) << row.age;
  }
}

TEST_F(SituationCue, AShootoutGoalPostsNoGoalCall) {
  matchView().shootout = true;
  SendGoal(Goal());
  const std::vector<Post> posts = Posts();
  ASSERT_EQ(posts.size(), 1u);
  // The one post left is the goal story; the goal call, number 5, is what the shootout suppresses.
  EXPECT_EQ(posts[0].number, 77);
}

struct StoryRow {
  const char* name;
  // Story rows may change the bookkeeping too, since remembered shot values and keys decide which
  // story is told.
  std::function<void(GoalRecord*, CueMatchView*, CueBookkeeping*)> set;
  std::vector<int32_t> values;  // the 19 values of sound event 77
};

TEST_F(SituationCue, GoalStoryRecordFollowsTheFirstKeyThatMatches) {
  // Compared with goal.counterSum to tell whether a remembered entry belongs to this goal; the row
  // with kKey - 1 shows a stale entry being ignored. That it equals sound event number 77 has no
  // meaning here.
  constexpr int32_t kKey = 77;
  // Read by index: 0 to 3 hold the situation, 4 the goal position, 6 the streak, 7, 10, 11 and 14
  // the shot values, 8 and 9 the story key, 12 the goal kind, 13 the goal value. Index 17 drops
  // from 2 to 1 for an own goal and index 18 for a penalty shot. Story codes 512 and 0x4000
  // replace the situation, while code 2 is told along with it: 128 and 4 stay, and 2 and 9 are
  // added.
  const StoryRow rows[] = {
      {"situation", [](GoalRecord*, CueMatchView*, CueBookkeeping*) {},
       {128, 0, 0, 4, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 2, 0, 2, 2}},
      {"shot values (goal code cleared outside a season game)",
       [](GoalRecord*, CueMatchView*, CueBookkeeping* b) { b->shotValues = {kKey, 11, 22, 33, 44}; },
       {0, 0, 0, 0, 0, 0, 0, 22, 0, 0, 33, 0, 0, 0, 44, 2, 0, 2, 2}},
      {"shot values in a season game",
       [](GoalRecord*, CueMatchView* m, CueBookkeeping* b) {
         // With this type and mode the goal code 11 is kept at index 11; in the row above, without
         // them, the same shot values leave a 0 there.
         m->gameType = 1;
         m->gameMode = 4;
         b->shotValues = {kKey, 11, 22, 33, 44};
       },
       {0, 0, 0, 0, 0, 0, 0, 22, 0, 0, 33, 11, 0, 0, 44, 2, 0, 2, 2}},
      {"shot values before the story key",
       [](GoalRecord*, CueMatchView*, CueBookkeeping* b) {
         // Both entries match the goal. The shot values are told and the 512 and 9 of the story
         // key do not appear, which fixes the order in which the keys are tried.
         b->shotValues = {kKey, 11, 22, 33, 44};
         b->storyKey = {kKey, 512, 9, 1};
       },
       {0, 0, 0, 0, 0, 0, 0, 22, 0, 0, 33, 0, 0, 0, 44, 2, 0, 2, 2}},
      {"story key 512", [](GoalRecord*, CueMatchView*, CueBookkeeping* b) { b->storyKey = {kKey, 512, 9, 1}; },
       {0, 0, 0, 0, 0, 0, 0, 0, 512, 9, 0, 0, 0, 0, 0, 2, 0, 2, 2}},
      {"story key 0x4000", [](GoalRecord*, CueMatchView*, CueBookkeeping* b) { b->storyKey = {kKey, 0x4000, 3, 1}; },
       {0, 0, 0, 0, 0, 0, 0, 0, 0x4000, 3, 0, 0, 0, 0, 0, 2, 0, 2, 2}},
      {"story key with another code", [](GoalRecord*, CueMatchView*, CueBookkeeping* b) { b->storyKey = {kKey, 2, 9, 1}; },
       {128, 0, 0, 4, 0, 0, 0, 0, 2, 9, 0, 0, 0, 0, 0, 2, 0, 2, 2}},
      {"story key of another play",
       [](GoalRecord*, CueMatchView*, CueBookkeeping* b) { b->storyKey = {kKey - 1, 512, 9, 1}; },
       {128, 0, 0, 4, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 2, 0, 2, 2}},
      {"goal value", [](GoalRecord*, CueMatchView*, CueBookkeeping* b) { b->goalValue = {kKey, 16, 0, -1}; },
       {0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 16, 0, 2, 0, 2, 2}},
      {"goal kind", [](GoalRecord*, CueMatchView*, CueBookkeeping* b) { b->goalKindValue = {kKey, 8, 0, -1}; },
       {0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 8, 0, 0, 2, 0, 2, 2}},
      {"goal position with the situation",
       [](GoalRecord*, CueMatchView*, CueBookkeeping* b) { b->goalPosition = {kKey, 64, 0, -1}; },
       {128, 0, 0, 4, 64, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 2, 0, 2, 2}},
      {"own goal", [](GoalRecord* g, CueMatchView*, CueBookkeeping*) { g->ownGoal = 1; },
       {8, 0, 0, 4, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 2, 0, 1, 2}},
      {"penalty-shot goal", [](GoalRecord* g, CueMatchView*, CueBookkeeping*) { SetWord56(g, 1); },
       {128, 0, 0, 4, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 2, 0, 2, 1}},
      {"streak clears both masks",
       [](GoalRecord* g, CueMatchView* m, CueBookkeeping*) {
         // These two flags would otherwise fill both masks (0x40 in the first, 7 in the second, as
         // the mask test shows), so the zeros at index 0 and 1 prove that the streak cleared them.
         // The net code 4 stays.
         g->heldShot = 1;
         g->goalieOutOfPlace = 1;
         for (int i = 0; i < 3; ++i) m->goalLog[m->goalLogCount++] = {0x20, 1, 3};
       },
       {0, 0, 0, 4, 0, 0, 1, 0, 0, 0, 0, 0, 0, 0, 0, 2, 0, 2, 2}},
  };
  for (const StoryRow& row : rows) {
    SCOPED_TRACE(row.name);
    AUDIO_ResetGameCues();
    matchView() = CueMatchView{};
    GoalRecord goal = Goal();
    // Gives the goal the key that the rows put into their entries; without this no remembered
    // entry would match.
    goal.counterSum = kKey;
    row.set(&goal, &matchView(), &AUDIO_CueBookkeeping());
    Send(22, &goal);
    const std::vector<Post> posts = Posts();
    // The goal call comes first and the story second, so the story is posts[1].
    ASSERT_EQ(posts.size(), 2u);
    EXPECT_EQ(posts[1].number, 77);
    EXPECT_EQ(posts[1].values, row.values);
  }
}

struct MaskRow {
  const char* name;
  std::function<void(GoalRecord*, CueMatchView*)> set;
  // Expected at indexes 0, 1, 2, 3 and 16 of the 19 story values.
  int32_t first, second, late, net, rebound;
};

TEST_F(SituationCue, GoalStoryMasksAndNetAndLateCodes) {
  // Gives access to the record by byte offset, for the flag at byte 6. Rows that use it capture by
  // reference, and they run while this lambda is still in scope.
  auto bytes = [](GoalRecord* g) { return reinterpret_cast<uint8_t*>(g); };
  // The first mask starts from the scorer's position: 2 in his own end, 128 at centre, 1 at 1316 +
  // 240 = 1556, and 0 at 2000. Most flags add a bit to it, so a held shot at centre gives 128 +
  // 0x40. A score difference of 2 or -1 replaces the whole mask by 32 or 256, dropping position
  // and flags alike.
  const MaskRow rows[] = {
      {"centre ice", [](GoalRecord*, CueMatchView*) {}, 128, 0, 0, 4, 0},
      {"own end", [](GoalRecord*, CueMatchView* m) { m->positionZ[23] = -1400.0f; }, 2, 0, 0, 4, 0},
      {"at the blue line", [](GoalRecord*, CueMatchView* m) { m->positionZ[23] = 1316.0f + 240.0f; }, 1, 0, 0, 4, 0},
      {"deep", [](GoalRecord*, CueMatchView* m) { m->positionZ[23] = 2000.0f; }, 0, 0, 0, 4, 0},
      {"held shot", [](GoalRecord* g, CueMatchView*) { g->heldShot = 1; }, 128 + 0x40, 0, 0, 4, 0},
      {"overtime", [](GoalRecord* g, CueMatchView*) { g->period = 3; }, 128 + 0x10, 0, 0, 4, 0},
      {"goalie touched last", [](GoalRecord* g, CueMatchView*) { g->goalieTouchedLast = 1; }, 128 + 4, 0, 0, 4, 0},
      {"touched last by a skater", [](GoalRecord* g, CueMatchView*) { SetWord56(g, 3); }, 128 + 8, 0, 0, 4, 0},
      {"by the goalie", [](GoalRecord* g, CueMatchView*) { g->byGoalie = 1; }, 128 + 0x200, 0, 0, 4, 0},
      {"high puck", [](GoalRecord* g, CueMatchView*) { g->highPuck = 1; }, 128 + 0x400, 0, 0, 4, 0},
      {"clock stopped in the shootout", [&](GoalRecord* g, CueMatchView*) { g->clockStopped = 1; g->shootout = 1; },
       128 + 4096, 0, 0, 4, 0},
      {"clock stopped", [](GoalRecord* g, CueMatchView*) { g->clockStopped = 1; }, 128 + 2048, 0, 0, 4, 0},
      {"go-ahead replaces the mask", [](GoalRecord* g, CueMatchView*) { g->heldShot = 1; g->scoreDifference = 2; }, 32,
       0, 0, 4, 0},
      {"behind replaces the mask", [](GoalRecord* g, CueMatchView*) { g->scoreDifference = -1; }, 256, 0, 0, 4, 0},
      {"shot flag", [&](GoalRecord* g, CueMatchView*) { bytes(g)[6] = 1; }, 128, 4, 0, 4, 0},
      {"shot flag, out of place, high, slow",
       [&](GoalRecord* g, CueMatchView*) {
         // The result is 20 = 16 + 4. The 4 is what the shot flag gives alone; the 8 that a slow
         // low puck brings by itself (0xc = 8 + 4) is missing, so these flags do not simply add
         // up.
         bytes(g)[6] = 1;
         g->highPuck = g->goalieOutOfPlace = g->slowLowPuck = 1;
       },
       128 + 0x400, 20, 0, 4, 0},
      {"slow low puck alone", [](GoalRecord* g, CueMatchView*) { g->slowLowPuck = 1; }, 128, 0xc, 0, 4, 0},
      {"out of place and held", [](GoalRecord* g, CueMatchView*) { g->goalieOutOfPlace = g->heldShot = 1; },
       128 + 0x40, 7, 0, 4, 0},
      {"goalie far, slow shot", [](GoalRecord* g, CueMatchView*) { g->goalieFarFromNet = 1; }, 128, 0x12, 0, 4, 0},
      {"goalie far, fast shot",
       [](GoalRecord* g, CueMatchView* m) {
         // A goalie far from his net gives 0x10 plus the speed of the shot: 1 at speed 45, and 2
         // at the view's default speed in the row above.
         g->goalieFarFromNet = 1;
         m->shotSpeed = 45;
       },
       128, 0x11, 0, 4, 0},
      {"scorer's net empty", [](GoalRecord*, CueMatchView* m) { m->teams[1].netEmpty = true; }, 128, 0, 0, 2, 0},
      {"scorer's net empty, other team in the box",
       [](GoalRecord*, CueMatchView* m) {
         // The scorer is on team 1, so this is his own net. Alone it gives net code 2; with a team
         // 0 player in the box the net code becomes 1 and the late code gains 32.
         m->teams[1].netEmpty = true;
         m->penaltyCount = 1;
         m->penaltyList[0] = {3, 6, 0, 2, 2};
       },
       128, 0, 32, 1, 0},
      {"rebound into an empty net",
       [](GoalRecord* g, CueMatchView* m) {
         // A shot value of 1 marks a rebound, and the type of the shot then sets index 16: 92
         // gives 2, 97 gives 8, 93 gives 16, and a type not listed gives 1.
         g->shotValue = 1;
         m->teams[0].netEmpty = true;
         m->shotType = 93;
       },
       128 + 0x2000, 0, 32, 2, 16},
      {"rebound of an unlisted shot", [](GoalRecord* g, CueMatchView*) { g->shotValue = 1; }, 128, 0, 0, 4, 1},
      {"rebound shot 97", [](GoalRecord* g, CueMatchView* m) { g->shotValue = 1; m->shotType = 97; }, 128, 0, 0, 4, 8},
      {"rebound shot 92", [](GoalRecord* g, CueMatchView* m) { g->shotValue = 1; m->shotType = 92; }, 128, 0, 0, 4, 2},
  };
  for (const MaskRow& row : rows) {
    SCOPED_TRACE(row.name);
    matchView() = CueMatchView{};
    GoalRecord goal = Goal();
    row.set(&goal, &matchView());
    int32_t v[19];
    // Called directly with the view and the record, so no event is sent and the goal call plays no
    // part.
    AUDIO_GoalStoryValues(matchView(), CuePayload(&goal, sizeof goal), v);
    EXPECT_EQ(v[0], row.first);
    EXPECT_EQ(v[1], row.second);
    EXPECT_EQ(v[2], row.late);
    EXPECT_EQ(v[3], row.net);
    EXPECT_EQ(v[16], row.rebound);
  }
}

// In the third period (2) with under 120 seconds left, the late code grows with the deficit: 1-3
// gives 1, 1-4 gives 2, 0-5 gives 4. A tie gives 8 at 10 seconds and 0 at 100. Exactly 120
// seconds, or an earlier period, gives 0.
TEST_F(SituationCue, LateCodesInTheLastTwoMinutes) {
  const struct {
    bool otherNetEmpty;
    // own and theirs go into teamCounter1 and teamCounter2. With the other net empty 32 is added
    // and the scale moves: 2-2 gives 32 + 1, 3-2 gives 32 + 2, 5-2 gives 32 + 4, and 2-3 at 10
    // seconds gives 32 + 8. In the second period 600 seconds gives 32 + 16, but 180 seconds only
    // 32.
    int period, seconds, own, theirs, late;
  } rows[] = {
      {false, 2, 100, 1, 3, 1},   {false, 2, 100, 1, 4, 2},   {false, 2, 100, 0, 5, 4},  {false, 2, 10, 2, 2, 8},
      {false, 2, 100, 2, 2, 0},   {false, 2, 120, 1, 3, 0},   {false, 1, 100, 1, 3, 0},  {true, 2, 100, 2, 2, 33},
      {true, 2, 100, 3, 2, 34},   {true, 2, 100, 5, 2, 36},   {true, 2, 10, 2, 3, 40},   {true, 2, 100, 2, 3, 32},
      {true, 1, 600, 1, 3, 0x30}, {true, 1, 180, 1, 3, 32},
  };
  for (const auto& row : rows) {
    matchView() = CueMatchView{};
    // The plain goal belongs to team 1, so team 0 is the side scored against.
    matchView().teams[0].netEmpty = row.otherNetEmpty;
    GoalRecord goal = Goal();
    goal.period = static_cast<uint8_t>(row.period);
    goal.secondsLeft = static_cast<int16_t>(row.seconds);
    goal.teamCounter1 = static_cast<int16_t>(row.own);
    goal.teamCounter2 = static_cast<int16_t>(row.theirs);
    int32_t v[19];
    AUDIO_GoalStoryValues(matchView(), CuePayload(&goal, sizeof goal), v);
    EXPECT_EQ(v[2], row.late) << row.otherNetEmpty << " " << row.period << " " << row.seconds << " " << row.own << "-"
                              << row.theirs;
    // The net code depends on the empty net alone here, whatever the score and the clock.
    EXPECT_EQ(v[3], row.otherNetEmpty ? 2 : 4);
  }
}

TEST_F(SituationCue, AGoalOfTeamZeroStartsTheGoalSongAtTheWhistleInsteadOfTheStory) {
  GoalRecord goal = Goal();
  goal.scoringTeam = 0;
  // Moves the scorer to team 0 as well, so the call names him as 103 = 100 + 3.
  goal.scorer = 3;
  Send(22, &goal);
  const std::vector<Post> posts = Posts();
  ASSERT_EQ(posts.size(), 1u);
  EXPECT_EQ(posts[0].number, 5);
  EXPECT_EQ(posts[0].values[0], 103);
  EXPECT_TRUE(AUDIO_GoalSongPending());
  // The task is run by hand. Without a whistle it leaves the song pending, however often it runs;
  // the run after the whistle is set starts the song and ends the wait.
  AUDIO_GoalSongTask(0, 0);  // its 360-tick run while play goes on
  EXPECT_TRUE(AUDIO_GoalSongPending());
  matchView().whistle = true;
  AUDIO_GoalSongTask(0, 0);
  EXPECT_FALSE(AUDIO_GoalSongPending());
}

TEST_F(SituationCue, TheFaceoffAfterAGoalTellsTheScoreSituation) {
  matchView().teams[1].goals = 1;
  SendGoal(Goal());
  // Throws away the goal's own posts, so the next check sees only what the faceoff caused.
  Posts();
  const int32_t faceoff[4] = {2, 24, -1, -1};
  Send(0, faceoff);
  const std::vector<Post> posts = Posts();
  ASSERT_EQ(posts.size(), 1u);
  // A goal leaves a faceoff summary due. The next faceoff spends it on the score situation, 162,
  // in place of the plain call 22, and the summary index stays at 0.
  EXPECT_EQ(posts[0].number, 162);
  EXPECT_EQ(posts[0].First(9), (std::vector<int32_t>{2, 1, 7, 0, 1, 0, 0, 0, 0}));
  EXPECT_EQ(AUDIO_GetSummaryIndex(), 0);
  EXPECT_FALSE(AUDIO_CueBookkeeping().faceoffSummaryDue);
}

TEST_F(SituationCue, ScoreSituationCodesAndPeriodClock) {
  // The score code tells the same margin apart by the score: 1-0 gives 1 but 2-1 gives 4, and 0-1
  // gives 16 but 1-2 gives 32. 4-0 has no code and gives 0. The clock codes split the first period
  // above 900 seconds (1), from 300 to 900 (2) and below 300 (4); the second uses 8, 16 and 32 in
  // the same way. In the third, 121 seconds gives 256, 120 gives 512 and 60 gives 1024.
  const struct {
    int own, theirs, period, seconds, score, clock;
  } rows[] = {
      {1, 0, 0, 1000, 1, 1},   {2, 2, 0, 900, 2, 2},    {2, 1, 0, 299, 4, 4},    {3, 1, 1, 901, 8, 8},
      {0, 1, 1, 300, 16, 16},  {1, 2, 1, 10, 32, 32},   {0, 2, 2, 1170, 64, 2048}, {4, 0, 2, 1000, 0, 64},
      {1, 1, 2, 300, 2, 128},  {1, 1, 2, 60, 2, 1024},  {1, 1, 2, 120, 2, 512},  {1, 1, 2, 121, 2, 256},
  };
  for (const auto& row : rows) {
    AUDIO_ResetGameCues();
    matchView() = CueMatchView{};
    GoalRecord goal = Goal();
    // AUDIO_ScoreSituation works from the goal kept in the bookkeeping. Copying the record in
    // directly avoids sending the event, whose own posts would mix with the one under test.
    std::memcpy(AUDIO_CueBookkeeping().goalBytes, &goal, sizeof goal);
    // The kept goal belongs to team 1, so its goals count as the side's own.
    matchView().teams[1].goals = row.own;
    matchView().teams[0].goals = row.theirs;
    matchView().period = row.period;
    matchView().seconds = row.seconds;
    AUDIO_ScoreSituation();
    const std::vector<Post> posts = Posts();
    ASSERT_EQ(posts.size(), 1u);
    EXPECT_EQ(posts[0].values[1], row.score) << row.own << "-" << row.theirs;
    EXPECT_EQ(posts[0].values[4], row.clock) << row.period << " " << row.seconds;
  }
}

TEST_F(SituationCue, AScoreSituationWithStoryCodeOneIsNotToldAtDifferencesOfThree) {
  const struct {
    int own, theirs;
    // The silent rows are those whose difference divides by three, zero included: 0-0, 3-0, 6-0
    // and 1-4. Differences of 1, 2 and 4 are told.
    bool told;
  } rows[] = {{0, 0, false}, {3, 0, false}, {6, 0, false}, {1, 4, false}, {1, 0, true}, {2, 0, true}, {0, 4, true}};
  for (const auto& row : rows) {
    AUDIO_ResetGameCues();
    GoalRecord goal = Goal();
    std::memcpy(AUDIO_CueBookkeeping().goalBytes, &goal, sizeof goal);
    // The key has to equal the kept goal's counterSum for the story to count as its own. Code 1
    // and value 5 come back as the last two of the nine values.
    AUDIO_CueBookkeeping().storyKey = {goal.counterSum, 1, 5, 0};
    matchView().teams[0].goals = row.own;
    matchView().teams[1].goals = row.theirs;
    AUDIO_ScoreSituation();
    const std::vector<Post> posts = Posts();
    ASSERT_EQ(posts.size(), row.told ? 1u : 0u) << row.own << "-" << row.theirs;
    if (row.told) {
      // The second value is compared with itself, which leaves the score code to the table test
      // above.
      EXPECT_EQ(posts[0].First(9), (std::vector<int32_t>{1, posts[0].values[1], 3, 0, 1, 0, 0, 1, 5}));
    }
  }
}

TEST_F(SituationCue, FaceoffsRunTheSummariesOnceAndThenThePlainCall) {
  const int32_t faceoff[4] = {2, 24, -1, -1};
  // Only team 1 has a controller, and the plain call then names its man: 124 is handle 24 from the
  // faceoff record, and 7 is the other side's counterpart of 3.
  matchView().teams[0].controllers = 0;
  matchView().teams[1].controllers = 1;
  // Each silent faceoff still uses up one summary, so the index moves from 0 to 5 although nothing
  // is posted.
  for (int i = 0; i < 5; ++i) Send(0, faceoff);  // an exhibition's summaries are silent
  EXPECT_TRUE(Posts().empty());
  EXPECT_EQ(AUDIO_GetSummaryIndex(), 5);
  Send(0, faceoff);
  std::vector<Post> posts = Posts();
  ASSERT_EQ(posts.size(), 1u);
  EXPECT_EQ(posts[0].number, 22);
  EXPECT_EQ(posts[0].First(6), (std::vector<int32_t>{7, 3, 124, 1, 0, 0}));
  EXPECT_EQ(AUDIO_GetSummaryIndex(), 5);
  // Index 5 waits for the third period. Until then faceoffs get the plain call and leave the index
  // alone; from here on two more summaries run, and at 7 the index stops for good.
  matchView().period = 2;
  Send(0, faceoff);
  EXPECT_EQ(Posts().size(), 1u);
  EXPECT_EQ(AUDIO_GetSummaryIndex(), 6);
  Send(0, faceoff);  // the playoff summary, silent outside a season game
  EXPECT_TRUE(Posts().empty());
  EXPECT_EQ(AUDIO_GetSummaryIndex(), 7);
  Send(0, faceoff);
  EXPECT_EQ(Posts().size(), 1u);
  EXPECT_EQ(AUDIO_GetSummaryIndex(), 7);
}

TEST_F(SituationCue, ABusyCuePlayerKeepsTheCommentaryQuiet) {
  const int32_t faceoff[4] = {2, 24, -1, -1};
  // Uses up all seven summaries, so a faceoff with an idle cue player does post something. The
  // quiet in the loop is then due to cueState alone, as the last lines confirm with state 0.
  for (int i = 0; i < 7; ++i) AUDIO_NextSummaryIndex();
  for (int32_t state : {1, 2, 3}) {
    matchView().cueState = state;
    Send(0, faceoff);
    AUDIO_ScoreSituation();
    // States 1, 2 and 3 hold back the goal's story as well; the call itself gets through.
    SendGoal(Goal());
    const std::vector<Post> posts = Posts();
    ASSERT_EQ(posts.size(), 1u) << state;  // the goal call only
    EXPECT_EQ(posts[0].number, 5);
  }
  matchView().cueState = 0;
  Send(0, faceoff);
  EXPECT_EQ(Posts().size(), 1u);
}

TEST_F(SituationCue, ColourCommentaryOffSilencesTheColourCues) {
  struct Row {
    const char* name;
    std::function<void()> run;
    int32_t number;  // posted with colour commentary on
  };
  const int32_t faceoff[4] = {2, 24, -1, -1};
  const GoalRecord goal = Goal();
  const Row rows[] = {
      {"faceoff", [&] { for (int i = 0; i < 7; ++i) AUDIO_NextSummaryIndex(); Send(0, faceoff); }, 22},
      {"score situation", [&] { std::memcpy(AUDIO_CueBookkeeping().goalBytes, &goal, sizeof goal); AUDIO_ScoreSituation(); },
       162},
      {"stoppage summary", [] { AUDIO_OnStoppage(); }, 200},
      {"strength summary", [] { AUDIO_StrengthSummary(); }, 25},
      {"period score", [] { matchView().periodEndOutcome = 1; AUDIO_PeriodScoreCue(0); }, 201},
      {"period start line-up", [] { AUDIO_PeriodStartLineup(); }, 68},
  };
  for (const Row& row : rows) {
    // The same step runs with the flag on and off, from a full reset both times, since a run uses
    // up state such as the summary index. The pass with colour on proves that the step would have
    // posted.
    for (bool colour : {true, false}) {
      SCOPED_TRACE(row.name);
      AUDIO_ResetGameCues();
      matchView() = CueMatchView{};
      // Has to follow the replacement of the view, which would wipe it out, as must the colour
      // flag below.
      matchView().teams[0].controllers = 1;
      matchView().colour = colour;
      row.run();
      const std::vector<Post> posts = Posts();
      if (colour) {
        ASSERT_EQ(posts.size(), 1u);
        EXPECT_EQ(posts[0].number, row.number);
      } else {
        EXPECT_TRUE(posts.empty());
      }
    }
  }
  matchView().colour = false;
  Send(22, &goal);  // the goal call is no colour cue; its story is
  const std::vector<Post> posts = Posts();
  ASSERT_EQ(posts.size(), 1u);
  EXPECT_EQ(posts[0].number, 5);
}

TEST_F(SituationCue, PowerPlayScoringCallsTheGoalAndItsColour) {
  uint8_t payload[32] = {};
  // Byte 29 is the scorer's handle: 24 is posted as 124 with team value 7, and the 4 used further
  // down as 104 with team value 3.
  payload[29] = 24;
  payload[4] = 5;  // the kind: infraction code of index 8
  for (bool colour : {true, false}) {
    matchView().colour = colour;
    // Set on each pass, so that both start with the same voice whatever the previous call left
    // behind.
    AUDIO_SetVoice(2);
    AUDIO_OnPowerPlayScored(payload, sizeof payload);
    const std::vector<Post> posts = Posts();
    ASSERT_EQ(posts.size(), colour ? 2u : 1u);
    EXPECT_EQ(posts[0].number, 7);
    EXPECT_EQ(posts[0].First(5), (std::vector<int32_t>{0, 124, 7, 1, 64}));
    if (colour) {
      EXPECT_EQ(posts[1].number, 163);
      EXPECT_EQ(posts[1].First(4), (std::vector<int32_t>{1, 2, 124, 1}));
    }
  }
  payload[8] = 3;
  payload[13] = 1;
  payload[29] = 4;
  matchView().colour = true;
  AUDIO_OnPowerPlayScored(payload, sizeof payload);
  const std::vector<Post> posts = Posts();
  ASSERT_EQ(posts.size(), 2u);
  EXPECT_EQ(posts[0].First(5), (std::vector<int32_t>{0, 104, 3, 2, 64}));
  EXPECT_EQ(posts[1].First(4), (std::vector<int32_t>{1, 1, 104, 1}));
  // With a size of 4 the bytes at 4, 8, 13 and 29 lie beyond the end. The scorer becomes handle 0,
  // posted as 100, and the kind's 64 becomes 0, though the array still holds the old values.
  AUDIO_OnPowerPlayScored(payload, 4);  // a short payload: the missing bytes read 0
  EXPECT_EQ(Posts()[0].First(5), (std::vector<int32_t>{0, 100, 3, 1, 0}));
}

TEST_F(SituationCue, PenaltySummariesByTheSidesInTheBox) {
  struct Row {
    const char* name;
    // An entry is the player's handle, the infraction index, the side, a mask for the kind of
    // penalty and its minutes. {25, 13, 1, 8, 5} is a five-minute major of handle 25 on side 1.
    std::vector<CuePenaltyEntry> box;
    int32_t number;
    std::vector<int32_t> values;
    int32_t summary;
  };
  // The call depends on who is in the box: 8 for one penalty, 210 for two of one player, 211 for
  // two players of one side, and 212 when both sides have someone or nobody is left. Infraction 6
  // is posted as 512, 7 as 1024 and 13 as 4096; a second penalty for the same infraction is posted
  // as 0. With an empty box both players are -1.
  const Row rows[] = {
      {"one minor", {{3, 6, 0, 2, 2}}, 8, {2, 512, 103, 3, 0}, 512},
      {"one major", {{25, 13, 1, 8, 5}}, 8, {8, 4096, 125, 7, 0}, 2048},
      {"one misconduct", {{25, 13, 1, 0x18, 10}}, 8, {1, 4096, 125, 7, 0}, 8192},
      {"two of one player", {{3, 6, 0, 2, 2}, {3, 7, 0, 2, 2}}, 210, {512, 1024, 0, 0, 0, 103, 2}, 64},
      {"two of one player, the same call", {{3, 6, 0, 2, 2}, {3, 6, 0, 4, 4}}, 210, {512, 0, 0, 0, 0, 103, 2}, 64},
      {"two players of a side", {{3, 6, 0, 2, 2}, {4, 7, 0, 4, 4}}, 211, {4, 2, 4, 512, 1024, 3, 103, 104, 1}, 64},
      {"one a side", {{3, 6, 0, 2, 2}, {25, 7, 1, 2, 2}}, 212, {2, 2, 512, 2, 1024, 103, 125, 3, 7, 0, 1, 1}, 16},
      {"more a side",
       {{3, 6, 0, 2, 2}, {25, 7, 1, 2, 2}, {26, 8, 1, 2, 2}},
       212,
       {8, 2, 512, 2, 1024, 103, 125, 3, 7, 0, 1, 2},
       8},
      {"none", {}, 212, {32, 0, 0, 0, 0, -1, -1, 3, 7, 0, 0, 0}, 64},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    AUDIO_SetVoice(1);  // the pair call leaves the voice at 2
    matchView().penaltyCount = static_cast<int32_t>(row.box.size());
    // The list is not cleared between rows, so entries past penaltyCount stay behind. The last row
    // has a count of 0 after a row of three, and must ignore them.
    for (size_t i = 0; i < row.box.size(); ++i) matchView().penaltyList[i] = row.box[i];
    AUDIO_PenaltySummary();
    const std::vector<Post> posts = Posts();
    ASSERT_EQ(posts.size(), 2u);
    EXPECT_EQ(posts[0].number, row.number);
    EXPECT_EQ(posts[0].First(row.values.size()), row.values);
    // The second post, 160, sums up the box, and the strength summary is left due for later.
    EXPECT_EQ(posts[1].number, 160);
    EXPECT_EQ(posts[1].values[0], row.summary);
    EXPECT_TRUE(AUDIO_CueBookkeeping().strengthDue);
  }
}

TEST_F(SituationCue, StrengthSummaryByTheSkatersOnTheIce) {
  // kept0 and kept1 are the skater counts remembered from before: 5-5 gives 8, 4-5 gives 2 and 5-4
  // gives 4. The counts on the ice give the second code: 4-4 gives 2, 4-5 gives 8, and the
  // mirrored 5-4 gives 16. 6-5 has no code, so the cue is still posted, with 0.
  const struct {
    int kept0, kept1, now0, now1, kept, strength;
  } rows[] = {{5, 5, 5, 5, 8, 1},  {4, 5, 4, 4, 2, 2},   {5, 4, 3, 3, 4, 4},   {5, 5, 4, 5, 8, 8},
              {5, 5, 5, 4, 8, 16}, {5, 5, 3, 5, 8, 32},  {5, 5, 5, 3, 8, 64},  {5, 5, 3, 4, 8, 128},
              {5, 5, 4, 3, 8, 256}, {5, 5, 6, 5, 8, 0}};
  for (const auto& row : rows) {
    // All four counts are written for every row, so the view needs no reset between rows.
    matchView().teams[0].keptSkaters = row.kept0;
    matchView().teams[1].keptSkaters = row.kept1;
    matchView().teams[0].skaters = row.now0;
    matchView().teams[1].skaters = row.now1;
    AUDIO_StrengthSummary();
    const std::vector<Post> posts = Posts();
    ASSERT_EQ(posts.size(), 1u);
    EXPECT_EQ(posts[0].First(5), (std::vector<int32_t>{row.kept, row.strength, 3, 7, 0}))
        << row.now0 << " on " << row.now1;
  }
}

TEST_F(SituationCue, CueTableRowsPostTheirValues) {
  struct Row {
    const char* name;
    std::function<void()> run;
    int32_t number;
    std::vector<int32_t> values;
  };
  uint8_t hit[32] = {};
  // Byte 28 is the handle that is posted, 22 as 122.
  hit[28] = 22;
  hit[26] = 1;
  // Some values to trace: a penalty call posts 16 for 4 minutes and 128 for 10; the save replay
  // names handle 18 as 118; a player's goals are looked up under handle 23 for team 1, slot 3, and
  // posted as the third value.
  const Row rows[] = {
      {"stoppage type 23", [] { AUDIO_StoppageTypeCue(23); }, 158, {512}},
      {"stoppage type 45", [] { AUDIO_StoppageTypeCue(45); }, 158, {2048}},
      {"stoppage type 50", [] { AUDIO_StoppageTypeCue(50); }, 158, {8192}},
      {"penalty call, 4 minutes", [] { AUDIO_PenaltyCallCommentary(4, 25); }, 208, {16, 0, 0, 125, 7, 0, 0}},
      {"penalty call, 10 minutes", [] { AUDIO_PenaltyCallCommentary(10, 2); }, 208, {128, 0, 0, 102, 3, 0, 0}},
      {"save replay",
       [] { AUDIO_SaveReplayCommentary({-3, 5, true, 1 | 4, 2, 18}); },
       167,
       {2, 5, 256 | 4 | 1 | 0x10, 118, 0}},
      {"hit replay without penalties", [&] { AUDIO_HitReplayCommentary(hit, sizeof hit); }, 202, {122, 0, 8192}},
      {"hit replay with a penalty",
       [&] {
         // The setting bit and a filled box are set together; the third value then changes from
         // 8192 to 2.
         matchView().settingsWord = 1u << 6;
         matchView().penaltyCount = 1;
         AUDIO_HitReplayCommentary(hit, sizeof hit);
       },
       202,
       {122, 0, 2}},
      {"goals of a player with one goal", [] { matchView().playerGoals[23] = 1; AUDIO_GoalsCue(1, 3, 2); }, 205,
       {2, 1, 1, 7}},
      {"goals of a player with two", [] { matchView().playerGoals[23] = 2; AUDIO_GoalsCue(1, 3, 2); }, 205,
       {2, 1, 2, 7}},
      {"period start, second period, two apart",
       [] {
         // The counter starts at 0, so 1 is the second period. The score of 2-0 is the "two apart"
         // that gives the second value 2.
         matchView().periodCounter = 1;
         matchView().teams[0].goals = 2;
         AUDIO_PeriodStartLineup();
       },
       68,
       {2, 2}},
      {"period start, overtime mode 1 in the third", [] {
         matchView().periodCounter = 2;
         matchView().settingsWord = 1u << 19;
         AUDIO_PeriodStartLineup();
       },
       68, {128, 4}},
      {"period score after the first, ahead by two",
       [] {
         matchView().periodEndOutcome = 1;
         matchView().teams[1].goals = 2;
         AUDIO_PeriodScoreCue(1);
       },
       201,
       {1, 2, 1, 7, 1}},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    matchView() = CueMatchView{};
    row.run();
    const std::vector<Post> posts = Posts();
    ASSERT_EQ(posts.size(), 1u);
    EXPECT_EQ(posts[0].number, row.number);
    EXPECT_EQ(posts[0].First(row.values.size()), row.values);
  }
  // Team numbers are 0 and 1, so 2 is refused without a post. The single check at the end covers
  // this call and the period score below.
  AUDIO_GoalsCue(2, 3, 1);  // no such team
  matchView().periodEndOutcome = 1;
  matchView().periodCounter = 2;
  matchView().teams[0].goals = 1;
  AUDIO_PeriodScoreCue(0);  // the third period's end is told only when tied
  EXPECT_TRUE(Posts().empty());
}

TEST_F(SituationCue, TheGoalRoadRunsStatisticsStoryCountAndCueBeforeTheAudio) {
  // Static, because the group handlers are captureless lambdas. It keeps its contents between
  // runs, hence the clear.
  static std::vector<int> order;
  order.clear();
  const EventGroup groups[] = {EVENT_GROUP_STATISTICS, EVENT_GROUP_STORY, EVENT_GROUP_CUES, EVENT_GROUP_AUDIO};
  EVENTS_SetGroupHandler(EVENT_GROUP_STATISTICS, [](const GameEvent&) { order.push_back(EVENT_GROUP_STATISTICS); });
  EVENTS_SetGroupHandler(EVENT_GROUP_STORY, [](const GameEvent&) { order.push_back(EVENT_GROUP_STORY); });
  EVENTS_SetGroupHandler(EVENT_GROUP_CUES, [](const GameEvent&) { order.push_back(EVENT_GROUP_CUES); });
  EVENTS_SetGroupHandler(EVENT_GROUP_AUDIO, [](const GameEvent& event) {
    order.push_back(EVENT_GROUP_AUDIO);
    // Passes the event on to the real audio code, so that the test can also see the call and the
    // story being posted.
    AUDIO_OnGameEvent(event);
  });
  ASSERT_TRUE(EVENTS_Init());
  const GoalRecord goal = Goal();
  EVENTS_Send(22, &goal);
  EVENTS_Shutdown();
  // Takes the handlers out again, so that later tests do not run these lambdas.
  for (EventGroup group : groups) EVENTS_SetGroupHandler(group, nullptr);
  // The cue group appears twice because a goal runs it twice, and both runs come before the audio.
  EXPECT_EQ(order, (std::vector<int>{EVENT_GROUP_STATISTICS, EVENT_GROUP_STORY, EVENT_GROUP_CUES, EVENT_GROUP_CUES,
                                     EVENT_GROUP_AUDIO}));
  const std::vector<Post> posts = Posts();
  ASSERT_EQ(posts.size(), 2u);
  EXPECT_EQ(posts[0].number, 5);
  EXPECT_EQ(posts[1].number, 77);
}

TEST_F(SituationCue, TheStorySeesAShootoutGoalBeforeTheTeamCountsIt) {
  static int32_t seenByStory;
  // Starting at -1 tells a handler that did not run apart from one that saw a count of 0.
  seenByStory = -1;
  MATCH_GetCoach(1).shootoutGoals = 0;
  MATCH_GetCoach(1).score = 0;
  STATS_RegisterListeners();
  CUE_RegisterListeners();
  // Takes a sample of the count at the moment the story group runs. It must still be 0 there and 1
  // after the send, which proves that the story comes before the count.
  EVENTS_SetGroupHandler(EVENT_GROUP_STORY,
                         [](const GameEvent&) { seenByStory = MATCH_GetCoach(1).shootoutGoals; });
  ASSERT_TRUE(EVENTS_Init());
  GoalRecord goal = Goal();
  goal.shootout = 1;
  EVENTS_Send(22, &goal);
  EVENTS_Shutdown();
  EVENTS_SetGroupHandler(EVENT_GROUP_STORY, nullptr);
  CUE_UnregisterListeners();
  STATS_UnregisterListeners();
  EXPECT_EQ(seenByStory, 0);
  EXPECT_EQ(MATCH_GetCoach(1).shootoutGoals, 1);
  // A shootout goal goes into its own count and leaves the score alone.
  EXPECT_EQ(MATCH_GetCoach(1).score, 0);
  // The coach's record is reached through a global accessor and is not owned by this test, so the
  // count goes back to 0.
  MATCH_GetCoach(1).shootoutGoals = 0;
}

TEST_F(SituationCue, GameEventNineteenClearsTheShotAndHitTicksOnly) {
  CueBookkeeping& book = AUDIO_CueBookkeeping();
  // Every field gets a value unlike its cleared one, so a field that was missed, or one cleared by
  // mistake, shows up.
  book.lastShot = 5;
  book.lastHit = 6;
  book.lastIcing = 7;
  book.hitSet = true;
  book.shotKind = 3;
  book.shotGoalie = 2;
  book.lastGoal = 9;
  book.lastSummary = 10;
  book.storyKey = {4, 64, 2, 1};
  book.fight = true;
  Send(19, nullptr);
  EXPECT_EQ(book.lastShot, 0u);
  EXPECT_EQ(book.lastHit, 0u);
  EXPECT_EQ(book.lastIcing, 0u);
  EXPECT_FALSE(book.hitSet);
  EXPECT_EQ(book.shotKind, 0);
  // The goalie is cleared to -1 and not to 0, because 0 is a handle in its own right.
  EXPECT_EQ(book.shotGoalie, -1);
  // From here on the fields must survive: the last goal and summary ticks, the story key and the
  // fight flag outlast event 19.
  EXPECT_EQ(book.lastGoal, 9u);
  EXPECT_EQ(book.lastSummary, 10u);
  EXPECT_EQ(book.storyKey.key, 4);
  EXPECT_TRUE(book.fight);
  EXPECT_TRUE(Posts().empty());
}

TEST_F(SituationCue, TheStatisticsCountEmptyNetGoalsForThePenaltyShotCall) {
  GoalRecord goal = Goal();
  // The first goal is scored into an empty net and counts for team 1; the second is not and must
  // leave the count at 1. This is the count that raises the last value of the penalty-shot call.
  goal.emptyNet = 1;
  STATS_OnGoal(GameEvent{22, 0, 0, &goal});
  goal.emptyNet = 0;
  STATS_OnGoal(GameEvent{22, 0, 0, &goal});
  EXPECT_EQ(AUDIO_CueBookkeeping().flaggedGoals[1], 1);
  EXPECT_EQ(AUDIO_CueBookkeeping().flaggedGoals[0], 0);
}

TEST_F(SituationCue, ResetsClearTheBookkeeping) {
  // The reference is held across both resets, so the checks see the same object being cleared in
  // place.
  CueBookkeeping& book = AUDIO_CueBookkeeping();
  SendGoal(Goal());
  AUDIO_CountFlaggedGoal(1);
  AUDIO_CueBookkeeping().storyKey = {4, 64, 2, 1};
  AUDIO_NextSummaryIndex();
  EXPECT_TRUE(book.faceoffSummaryDue);
  EXPECT_EQ(AUDIO_GetGoalKind(), 2);
  // The smaller reset drops what belongs to the current situation: the due summary, the story key
  // and the goal kind. The summary index and the flagged goals survive it, and only
  // AUDIO_ResetGameCues sets those back.
  AUDIO_ResetSituationState();
  EXPECT_FALSE(book.faceoffSummaryDue);
  // An empty key is -1, not 0.
  EXPECT_EQ(book.storyKey.key, -1);
  EXPECT_EQ(book.pendingGoalKind, -1);
  EXPECT_EQ(AUDIO_GetGoalKind(), 0);
  EXPECT_EQ(book.flaggedGoals[1], 1);  // counted for the match, cleared at set-up only
  EXPECT_EQ(AUDIO_GetSummaryIndex(), 1);
  AUDIO_ResetGameCues();
  EXPECT_EQ(book.flaggedGoals[1], 0);
  EXPECT_EQ(AUDIO_GetSummaryIndex(), 0);
  AUDIO_CountFlaggedGoal(2);  // no such side: refused
  EXPECT_EQ(book.flaggedGoals[0] + book.flaggedGoals[1], 0);
}

}  // namespace situation_cue_test
