// Whole AI-against-AI matches counted for their physical play: the rough
// exhibition (penalties, injuries and fighting on) calls fouls that players
// serve in the box, its defenders check, poke and trip, and, with both teams'
// momentum held at its top until a fight starts, a fight runs to its end, is
// announced and its penalties are served; the default exhibition, with
// fighting off, never starts a fight even so. Each match plays in a
// child process of its own, as the whole-match tests do.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstring>

#include "cmn/ai/actions/momentum.h"
#include "cmn/ai/events/event_broadcaster.h"
#include "cmn/ai/events/game_events.h"
#include "cmn/ai/fights/fight.h"
#include "cmn/ai/state/match_state.h"
#include "exhibition_match.h"
#include "platform/runtime/print.h"
#include "match_scene.h"

namespace {

constexpr int kMatchSteps = 60000;

// What the general channel names, counted by the opening of its line.
enum LineTally {
  kBodyChecks, kHits, kStickChecks, kPokes, kTrips, kCalls, kServed, kFights, kFightEnds, kFightResults, kInjuries,
  kTallies
};
// A check started without check data prints "CHECK_StartOn - no check id": not counted.
constexpr const char* kOpenings[kTallies] = {
    "CHECK_StartOn - ",        "CHECK_Execute - ",         "STICKCHECK_Start - ", "STICKCHECK_StartPoke - ",
    "STICKCHECK_TryTrip - ",   "REFCALL_MakeCall - ",      "PENALTY_AssessPending - ",   "FIGHT_TryStart - ",
    "FIGHT_EndBout - ",        nullptr,                    "INJURY_CheckHit - "};  // results: counted as events
constexpr const char* kNames[kTallies] = {"body checks", "hits",       "stick checks",  "pokes",   "trips", "calls",
                                          "served",      "fights",     "fight ends",    "fight results (event 69)",
                                          "injuries"};
constexpr const char* kNoCheckData = "CHECK_StartOn - no check id";
constexpr const char* kAssessed = "PENALTY_AssessPending - %d assessed";

struct Counts {
  int steps = -1;
  int tally[kTallies] = {};
  int32_t bothMomentum = 0;  // the most momentum both teams held at once
  int noCheckData = 0;
  // The penalties of the first assessment after each bout's end, smallest over the bouts (-1: none yet).
  int assessedAfterFight = -1;
  bool awaitingFightPenalties = false;
};

Counts* physicalCounting = nullptr;

void countPhysicalLine(int channel, const char* text) {
  if (!physicalCounting || channel != PRINT_GENERAL) return;
  if (std::strncmp(text, kNoCheckData, std::strlen(kNoCheckData)) == 0) {
    ++physicalCounting->noCheckData;
    return;
  }
  for (int i = 0; i < kTallies; ++i)
    if (kOpenings[i] && std::strncmp(text, kOpenings[i], std::strlen(kOpenings[i])) == 0) ++physicalCounting->tally[i];
  int assessed = 0;
  if (std::strncmp(text, kOpenings[kFightEnds], std::strlen(kOpenings[kFightEnds])) == 0) {
    physicalCounting->awaitingFightPenalties = true;
  } else if (physicalCounting->awaitingFightPenalties && std::sscanf(text, kAssessed, &assessed) == 1) {
    physicalCounting->awaitingFightPenalties = false;
    physicalCounting->assessedAfterFight =
        physicalCounting->assessedAfterFight < 0 ? assessed : std::min(physicalCounting->assessedAfterFight, assessed);
  }
}

// Every fight result reaches the event's listeners, a drawn bout's too.
void countFightResult(const GameEvent&) {
  if (physicalCounting) ++physicalCounting->tally[kFightResults];
}

// With primed set, both teams' momentum is held at its top until the first
// fight starts: a fight needs both over the threshold at once, which a match
// reaches only now and then on its own.
Counts playHere(const char* setup, uint32_t seed, bool primed) {
  Counts counts;
  PRINT_reset();
  PRINT_installdevice(kTextDevice, "physicalplay", countPhysicalLine);
  PRINT_setdevice(PRINT_DEVICE_CONSOLE, false);
  PRINT_setdevice(kTextDevice, true);
  PRINT_setchannel(PRINT_GENERAL, true);
  physicalCounting = &counts;
  if (ExhibitionMatch_Start(seed, EXHIBITION_GOLDEN_TIE_BREAK, kPeriodSeconds, setup)) {
    EventBroadcaster* broadcaster = EVENTS_Broadcaster();
    if (broadcaster) broadcaster->AddListener(FIGHT_EVENT_RESULT, countFightResult, -1);
    for (counts.steps = 0; counts.steps < kMatchSteps && !ExhibitionMatch_Over(); ++counts.steps) {
      if (primed && counts.tally[kFights] == 0)
        for (int team = 0; team < 2; ++team) MOMENTUM_Add(team, MOMENTUM_MAX);
      ExhibitionMatch_Step();
      counts.bothMomentum = std::max(counts.bothMomentum, std::min(MOMENTUM_Get(0), MOMENTUM_Get(1)));
    }
    if (!ExhibitionMatch_Over()) counts.steps = -1;
  }
  physicalCounting = nullptr;
  ExhibitionMatch_End();
  PRINT_reset();
  return counts;
}

Counts play(const char* setup, uint32_t seed, bool primed = false) {
  Counts counts;
  if (!ExhibitionMatch_RunInChild(&counts, [&] { return playHere(setup, seed, primed); })) return Counts{};
  std::printf("%s seed %u%s:", setup, seed, primed ? " primed" : "");
  for (int i = 0; i < kTallies; ++i) std::printf(" %s %d,", kNames[i], counts.tally[i]);
  std::printf(" momentum of both teams up to %d\n", counts.bothMomentum);
  std::fflush(stdout);  // a later match's child would print it again
  return counts;
}

// Fouls come a few a match, so four matches are counted together.
TEST(PhysicalPlay, TheRoughExhibitionCallsFoulsThatPlayersServe) {
  Counts counts;
  for (uint32_t seed = 1; seed <= 4; ++seed) {
    const Counts match = play("rough", seed);
    ASSERT_GT(match.steps, 0) << seed;
    EXPECT_EQ(match.noCheckData, 0) << "the body checks have their data";
    for (int i = 0; i < kTallies; ++i) counts.tally[i] += match.tally[i];
  }
  EXPECT_GT(counts.tally[kBodyChecks], 0);
  EXPECT_GT(counts.tally[kHits], 0);
  EXPECT_GT(counts.tally[kStickChecks] + counts.tally[kPokes], 0);
  EXPECT_GT(counts.tally[kCalls], 0);
  EXPECT_GT(counts.tally[kServed], 0);
}

TEST(PhysicalPlay, ARoughFightRunsToItsEndIsAnnouncedAndItsMajorsAreServed) {
  const Counts counts = play("rough", 1, true);
  ASSERT_GT(counts.steps, 0);
  EXPECT_EQ(counts.noCheckData, 0) << "the body checks have their data";
  ASSERT_GT(counts.tally[kFights], 0);
  EXPECT_EQ(counts.tally[kFightEnds], counts.tally[kFights]);
  EXPECT_EQ(counts.tally[kFightResults], counts.tally[kFightEnds]) << "each bout's end is announced (event 69)";
  EXPECT_GE(counts.assessedAfterFight, 2) << "both fighters' majors are served at the stoppage after the bout";
}

TEST(PhysicalPlay, TheDefaultExhibitionStartsNoFight) {
  const Counts counts = play("exhibition", 1, true);
  ASSERT_GT(counts.steps, 0);
  EXPECT_GT(counts.tally[kBodyChecks] + counts.tally[kStickChecks] + counts.tally[kPokes], 0);
  EXPECT_EQ(counts.tally[kFights], 0);
}

}  // namespace
