// The story engine's game events: each kind's payload copied into the key's
// event data, and the keys it sends to the actors concerned.
#include <algorithm>
#include <cstddef>
#include <cstring>

#include "cmn/ai/checks/checks.h"
#include "cmn/ai/events/event_broadcaster.h"
#include "cmn/ai/flow/goal_record.h"
#include "cmn/ai/flow/stoppage.h"
#include "cmn/ai/penalties/injury.h"
#include "cmn/ai/puck/puck_reports.h"
#include "cmn/ai/shots/shooting.h"
#include "cmn/ai/whistle/whistle.h"
#include "cmn/storyteller2/story_engine.h"
#include "cmn/storyteller2/story_teller.h"
#include "platform/runtime/print.h"

namespace {

// Bytes each kind copies into the key's data, and the bytes its sender's own
// record holds (the copy takes no more; the rest read as 0). The kinds sent
// with four values come in a record at least as long as the largest copy.
struct PayloadLength {
  int32_t kind;
  int32_t copied;
  // Caps the copy at the end of the sender's record, so a record shorter than the copied length is
  // not read past its end.
  int32_t sent;
};
constexpr int32_t kFourValues = 100;
// OnGameEvent sends nothing for a kind missing here, because its length then comes out as 0. A new
// case in its switch therefore needs an entry in this table too.
constexpr PayloadLength kLengths[] = {
    {103, 16, kFourValues},
    {105, 16, kFourValues},
    {106, 3, kFourValues},
    {104, 20, int32_t(sizeof(PeriodEndRecord))},
    {107, 6, kFourValues},
    {108, 2, kFourValues},
    {109, 24, 24},
    {25, 36, int32_t(sizeof(StoppageRecord))},
    {49, 72, int32_t(sizeof(CalledPenalty))},
    {57, 52, int32_t(sizeof(ShotEvent))},
    {68, 16, kFourValues},
    {69, 28, kFourValues},
    {45, 68, int32_t(sizeof(InjuryAnnouncement))},
    {88, 44, int32_t(sizeof(BlockedShotRecord))},
    {90, 40, int32_t(sizeof(CheckAnnouncement))},
    {22, 100, int32_t(sizeof(GoalRecord))},
};

// Animations of a hit player that tell a hit with an even chance, and the two that always do.
constexpr int32_t kChanceHitAnimations[] = {474, 475, 472, 473, 468, 469, 466, 467, 462, 463, 464, 465, 580,
                                            581, 3,   599, 1,   2,   9,   598, 5,   6,   10,  11,  7,   8};
constexpr int32_t kSureHitAnimations[] = {624, 625};
// A simulation step in clock units: a penalty older than that is told as its call.
constexpr int32_t kStepUnits = 330;
constexpr int kInjuredPlayerByte = int(offsetof(InjuryAnnouncement, victim));
constexpr int kInjuryStopsPlayByte = int(offsetof(InjuryAnnouncement, playStopped));
constexpr int kInjurySeriousByte = int(offsetof(InjuryAnnouncement, serious));
// The shot's record as the puck sends it: the goalie who stopped it (its blocker) and the shooter.
constexpr int kSaveGoalieByte = int(offsetof(BlockedShotRecord, blocker));
constexpr int kSaveShooterByte = int(offsetof(BlockedShotRecord, shooter));

// Dereferenced without a check: OnGameEvent returns on a null engine before any handler here runs.
StoryEngine& engine() { return *g_StoryEngine; }
StoryMatch& match() { return STORY_Match(); }

// The offset counts bytes, not words, and memcpy reads the value without asking for int32_t
// alignment at that place.
int32_t word(const StoryEventData& d, int at) {
  int32_t value = 0;
  std::memcpy(&value, d.bytes + at, 4);
  return value;
}
// Sign-extended, so a stored 0xFF reads as -1, which isPlayer refuses.
int32_t byteAt(const StoryEventData& d, int at) { return static_cast<int8_t>(d.bytes[at]); }

bool isPlayer(int32_t player) { return player >= 0 && player < STORY_PLAYERS; }
// Holds only for a handle that passed isPlayer: -1 divided by the team size truncates to 0 and
// would pass for team 0.
int32_t teamOf(int32_t player) { return player / STORY_TEAM_PLAYERS; }

void key(int32_t object, int32_t k, const StoryEventData& d) { CStoryTeller::PostKey(object, k, &d); }
void toGoalie(int team, int32_t k, const StoryEventData& d) { key(CStoryTeller::GetPlayerObject(team), k, d); }
void toTeam(int team, int32_t k, const StoryEventData& d) { key(CStoryTeller::TeamObject(team), k, d); }
void toGame(int32_t k, const StoryEventData& d) { key(CStoryTeller::GameObject(), k, d); }
// Drops a handle that is no player, so callers may pass an absent assist or shooter straight from
// the payload.
void toPlayer(int32_t player, int32_t k, const StoryEventData& d) {
  if (isPlayer(player)) key(CStoryTeller::PlayerObject(player), k, d);
}

// Called before the run of keys that a goalie change or a goal sends. Both handlers call
// ST2_ResetStepCounts again after their last key, so an early return added between the two would
// skip that closing call.
void limitSteps() {
  ST2_ResetStepCounts(engine().interp);
  engine().interp.stepLimit = 1;
}

void onGoalieChange(const StoryEventData& d) {
  const int team = byteAt(d, 0);
  if (team != 0 && team != 1) return;
  limitSteps();
  toGoalie(team, 65, d);
  const int32_t goalie = engine().goalie[team];
  const int32_t against = match().GoalsAgainst(goalie);
  const int32_t shots = match().ShotsAgainst(goalie);
  int32_t verdict = 62;
  // At most 2 goals against give 64 and more than 8 give 60, whatever the shots. In between, the
  // share of shots stopped decides: 3 goals on 61 shots is about 0.951 and gives 63, while 3 on 30
  // is 0.9 and stays at 62. The test for shots above 0 keeps the division off zero.
  if (against <= 2)
    verdict = 64;
  else if (against > 8)
    verdict = 60;
  else if (shots > 0 && 1.0 - double(against) / double(shots) > 0.95)
    verdict = 63;
  toGoalie(team, verdict, d);
  toGame(85, d);
  ST2_ResetStepCounts(engine().interp);
}

void onPeriodEnd(const StoryEventData& d) {
  StoryEngine& e = engine();
  // onHit and onShotOnGoalie tell their keys once and then set a flag; clearing the flags here
  // lets them tell again in the next period.
  e.hitCounter = 0;
  e.hitTold = 0;
  e.saveTold = 0;
  STORY_PinReleaseAll(e.interp);
  // A nonzero outcome goes to the game as key 76. With 0, only the team named in byte 0 gets key
  // 77, and a byte other than 0 or 1 sends nothing.
  if (match().PeriodEndOutcome() != 0) {
    toGame(76, d);
  } else {
    const int team = byteAt(d, 0);
    if (team == 0 || team == 1) toTeam(team, 77, d);
  }
}

void onPenalty(StoryEventData& d, int32_t time) {
  // Rewritten before the copy and the key, so both carry the new byte. With time 1000 and word 36
  // at 600, the difference of 400 exceeds 330 and byte 33 takes byte 32's value; with 700 the
  // difference is 300 and byte 33 stays.
  if (time - word(d, 36) > kStepUnits) d.bytes[33] = d.bytes[32];
  std::memcpy(engine().penaltyCopy, d.bytes, sizeof engine().penaltyCopy);
  toGame(30, d);
}

// Team 0's best player and team 1's, in that order.
bool bestPlayers(int32_t a, int32_t b) {
  // The tests against 0 keep an absent player of -1 from matching a best player that is also -1.
  return a >= 0 && a == CStoryTeller::BestPlayer(0) && b >= 0 && b == CStoryTeller::BestPlayer(1);
}

void onFightStart(const StoryEventData& d) {
  const int32_t a = word(d, 0), b = word(d, 4);
  if (bestPlayers(a, b)) {
    toPlayer(a, 57, d);
    toPlayer(b, 57, d);
  }
  toGame(79, d);
}

void onFightResult(const StoryEventData& d) {
  // The two players sit at bytes 8 and 12 here, not at 0 and 4 as in the payload of the fight's
  // start.
  const int32_t a = word(d, 8), b = word(d, 12);
  if (bestPlayers(a, b)) {
    toPlayer(a, 58, d);
    toPlayer(b, 58, d);
    toGame(81, d);
  }
  toGame(80, d);
}

void onInjury(const StoryEventData& d) {
  if (d.length <= kInjuredPlayerByte) {
    PRINT_print(PRINT_GENERAL, "CStoryTeller::OnGameEvent - game event 45 of %d bytes holds no player at byte %d\n",
                d.length, kInjuredPlayerByte);
    return;
  }
  const int32_t player = byteAt(d, kInjuredPlayerByte);
  const int32_t object = CStoryTeller::PlayerObject(player);
  if (object < 0) return;
  StoryEngine& e = engine();
  // Story 14, by table position, is started on the player's object before the injury key goes out,
  // so that it is there to receive the key. It is not started again when the object already has a
  // state in it, and the count test keeps the index inside a smaller table.
  if (e.tables.storyCount > 14 && ST2_FindState(e.interp, object, e.tables.stories[14].id) < 0)
    ST2_StartStory(e.interp, object, 14);
  // Two flags pick one of four keys: 67 stops play and is serious, 68 is serious while play goes
  // on, 69 stops play without being serious, and 70 is neither.
  toPlayer(player, 67 + (d.bytes[kInjuryStopsPlayByte] == 0 ? 1 : 0) + (d.bytes[kInjurySeriousByte] == 0 ? 2 : 0), d);
}

void onShotOnGoalie(const StoryEventData& d) {
  StoryEngine& e = engine();
  // Set ahead of the checks below, so the play counts as a shot even when the blocker is no player
  // or the net has no goalie.
  e.playKind = 1;
  const int32_t goalie = byteAt(d, kSaveGoalieByte);
  const int32_t shooter = byteAt(d, kSaveShooterByte);
  if (!isPlayer(goalie)) return;
  const int team = teamOf(goalie);
  const int32_t inNet = match().GoalieInNet(team);
  if (inNet < 0) return;
  // Runs once until onPeriodEnd clears saveTold. The flag is set even with the clock stopped, when
  // only key 43 goes out, so keys 12, 13, 51 and 17 then wait for the next period. Shots that miss
  // this branch send key 43 to the shooting team only while the clock is stopped.
  if (match().GoalieInAnimSets(inNet) && !e.saveTold) {
    if (!match().IsClockStopped()) {
      toGoalie(team, 12, d);
      toGoalie(team, 13, d);
      toPlayer(shooter, 51, d);
      toGoalie(team, 17, d);
    }
    toTeam(1 - team, 43, d);
    e.saveTold = 1;
  } else if (match().IsClockStopped()) {
    toTeam(1 - team, 43, d);
  }
}

void onHit(const StoryEventData& d) {
  StoryEngine& e = engine();
  const int32_t hitter = byteAt(d, 0);
  const int32_t hit = byteAt(d, 1);
  if (!isPlayer(hitter) || !isPlayer(hit)) return;
  const int32_t animation = match().CurrentAnimation(hit);
  bool qualifies = std::find(std::begin(kSureHitAnimations), std::end(kSureHitAnimations), animation) !=
                   std::end(kSureHitAnimations);
  // The draw is made only for an animation in the chance list, and 0 to 49 out of 0 to 99
  // qualifies. It comes before the tests of the hitter and of hitTold, so the engine's generator
  // moves even when no hit is told.
  if (!qualifies && std::find(std::begin(kChanceHitAnimations), std::end(kChanceHitAnimations), animation) !=
                        std::end(kChanceHitAnimations))
    qualifies = e.Draw(100) < 50;
  if (match().IsPlayerBusy(hitter) && e.hitCounter <= 0 && qualifies && !e.hitTold) {
    match().SetHitPlayer(hit);
    e.hitTold = 1;
    toPlayer(hitter, 101, d);
  }
}

void onGoal(const StoryEventData& d) {
  StoryEngine& e = engine();
  STORY_PinReleaseAll(e.interp);
  e.playKind = 2;
  std::memcpy(e.goalCopy, d.bytes, sizeof e.goalCopy);
  limitSteps();
  const int32_t scorer = byteAt(d, 28);
  if (isPlayer(scorer)) {
    const int s = teamOf(scorer), o = 1 - s;
    const int32_t beaten = byteAt(d, 29);
    // The goal difference seen from the scoring side picks the team keys below. At 4 the scorers
    // get 88 and 1 and the others 87 and 5; at 3 the key 1 falls away. At -3 the keys are 89 and
    // 5, at -4 they are 89 and 4.
    const int32_t d2 = match().TeamGoals(s) - match().TeamGoals(o);
    toGoalie(o, 6, d);
    if (isPlayer(beaten)) {
      const int32_t against = match().GoalsAgainst(beaten);
      const int32_t shots = match().ShotsAgainst(beaten);
      // Needs at least 4 goals against and under 80% of shots stopped: 4 on 19 is about 0.79 and
      // sends key 11, 4 on 25 is 0.84 and does not.
      if (against > 3 && shots > 0 && 1.0 - double(against) / double(shots) < 0.8) toGoalie(o, 11, d);
    }
    toTeam(s, d2 >= -2 ? 88 : 89, d);
    if (d2 > 3) toTeam(s, 1, d);
    if (d2 > 2) toTeam(o, 87, d);
    toTeam(o, d2 >= -3 ? 5 : 4, d);
    toPlayer(scorer, 21, d);
    toTeam(s, 2, d);
    toTeam(o, 6, d);
    const int32_t assists[2] = {word(d, 80), word(d, 84)};
    for (int32_t assist : assists) toPlayer(assist, 47, d);
    CStoryTeller::CheckMilestones(scorer, 0, 0, 0);
    for (int32_t assist : assists)
      if (isPlayer(assist)) CStoryTeller::CheckMilestones(assist, 0, 0, 0);
  }
  // Stands outside the scorer test, so the game is told of the goal even when the scorer byte
  // names no player.
  toGame(21, d);
  ST2_ResetStepCounts(e.interp);
}

}  // namespace

int32_t STORY_EventPayloadLength(int32_t kind) {
  for (const PayloadLength& length : kLengths)
    if (length.kind == kind) return std::min(length.copied, length.sent);
  return 0;
}

void CStoryTeller::OnGameEvent(const GameEvent& event) {
  if (!g_StoryEngine) return;
  // The shot on the goalie draws the gameplay generator whether the engine
  // is on or not, so that its sequence does not depend on the stories.
  if (event.kind == 88) match().Random(100);
  if (!g_StoryEngine->on) return;
  // These two kinds have no entry in kLengths, so they must be handled before the length test,
  // which would drop them.
  if (event.kind == 75 || event.kind == 73) {
    g_StoryEngine->lateFlag = event.kind == 75 ? 1 : 2;
    return;
  }
  const int32_t length = STORY_EventPayloadLength(event.kind);
  if (length == 0) return;
  StoryEventData d;
  if (event.payload) {
    d.length = length;
    std::memcpy(d.bytes, event.payload, static_cast<size_t>(length));
  }
  switch (event.kind) {
    // The payload itself names the receiving object and the key, in its first two words.
    case 103: key(word(d, 0), word(d, 4), d); break;
    case 105:
      if (word(d, 0) == 0) {
        toGoalie(0, 18, d);
        toGoalie(1, 18, d);
      }
      break;
    case 106: onGoalieChange(d); break;
    case 104: onPeriodEnd(d); break;
    case 107: toGame(99, d); break;
    case 108:
      if (byteAt(d, 0) == 0 || byteAt(d, 0) == 1) toTeam(byteAt(d, 0), 42, d);
      break;
    case 109: toGame(78, d); break;
    case 25: toGame(31, d); break;
    case 49: onPenalty(d, event.time); break;
    case 57:
      toPlayer(word(d, 8), 22, d);
      toGame(22, d);
      break;
    case 68: onFightStart(d); break;
    case 69: onFightResult(d); break;
    case 45: onInjury(d); break;
    case 88: onShotOnGoalie(d); break;
    case 90: onHit(d); break;
    case 22: onGoal(d); break;
    default: break;
  }
}
