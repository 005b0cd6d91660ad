// Whole AI-against-AI matches counted for their physical play: the rough
// exhibition (penalties, injuries and fighting on) calls fouls that players
// serve in the box, and its defenders check, poke and trip; the default
// exhibition, with fighting off, never starts a fight. Each match plays in a
// child process of its own, as the whole-match tests do.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstring>

#include "cmn/ai/actions/momentum.h"
#include "cmn/ai/state/match_state.h"
#include "exhibition_match.h"
#include "platform/runtime/print.h"

namespace {

constexpr int kTextDevice = 7;
constexpr int kPeriodSeconds = 60;
constexpr int kMaxSteps = 60000;

// What the general channel names, counted by the opening of its line.
enum Tally { kBodyChecks, kHits, kStickChecks, kPokes, kTrips, kCalls, kServed, kFights, kFightEnds, kInjuries, kTallies };
constexpr const char* kOpenings[kTallies] = {
    "CHECK_StartOn - ",        "CHECK_Execute - ",         "STICKCHECK_Start - ", "STICKCHECK_StartPoke - ",
    "STICKCHECK_TryTrip - ",   "REFCALL_MakeCall - ",      "PENALTY_AssessPending - ",   "FIGHT_TryStart - ",
    "FIGHT_EndBout - ",        "INJURY_CheckHit - "};
constexpr const char* kNames[kTallies] = {"body checks", "hits", "stick checks", "pokes", "trips",
                                          "calls", "served", "fights", "fight ends", "injuries"};

struct Counts {
  int steps = -1;
  int tally[kTallies] = {};
  int32_t bothMomentum = 0;  // the most momentum both teams held at once
};

Counts* counting = nullptr;

void countLine(int channel, const char* text) {
  if (!counting || channel != PRINT_GENERAL) return;
  for (int i = 0; i < kTallies; ++i)
    if (std::strncmp(text, kOpenings[i], std::strlen(kOpenings[i])) == 0) ++counting->tally[i];
}

Counts playHere(const char* setup, uint32_t seed) {
  Counts counts;
  PRINT_reset();
  PRINT_installdevice(kTextDevice, "physicalplay", countLine);
  PRINT_setdevice(PRINT_DEVICE_CONSOLE, false);
  PRINT_setdevice(kTextDevice, true);
  PRINT_setchannel(PRINT_GENERAL, true);
  counting = &counts;
  if (ExhibitionMatch_Start(seed, EXHIBITION_GOLDEN_TIE_BREAK, kPeriodSeconds, setup)) {
    for (counts.steps = 0; counts.steps < kMaxSteps && !ExhibitionMatch_Over(); ++counts.steps) {
      ExhibitionMatch_Step();
      counts.bothMomentum = std::max(counts.bothMomentum, std::min(MOMENTUM_Get(0), MOMENTUM_Get(1)));
    }
    if (!ExhibitionMatch_Over()) counts.steps = -1;
  }
  counting = nullptr;
  ExhibitionMatch_End();
  PRINT_reset();
  return counts;
}

Counts play(const char* setup, uint32_t seed) {
  Counts counts;
  if (!ExhibitionMatch_RunInChild(&counts, [&] { return playHere(setup, seed); })) return Counts{};
  std::printf("%s seed %u:", setup, seed);
  for (int i = 0; i < kTallies; ++i) std::printf(" %s %d,", kNames[i], counts.tally[i]);
  std::printf(" momentum of both teams up to %d\n", counts.bothMomentum);
  return counts;
}

TEST(PhysicalPlay, TheRoughExhibitionCallsFoulsThatPlayersServe) {
  const Counts counts = play("rough", 1);
  ASSERT_GT(counts.steps, 0);
  EXPECT_GT(counts.tally[kBodyChecks], 0);
  EXPECT_GT(counts.tally[kHits], 0);
  EXPECT_GT(counts.tally[kStickChecks] + counts.tally[kPokes], 0);
  EXPECT_GT(counts.tally[kCalls], 0);
  EXPECT_GT(counts.tally[kServed], 0);
}

TEST(PhysicalPlay, TheDefaultExhibitionStartsNoFight) {
  const Counts counts = play("exhibition", 1);
  ASSERT_GT(counts.steps, 0);
  EXPECT_GT(counts.tally[kBodyChecks] + counts.tally[kStickChecks] + counts.tally[kPokes], 0);
  EXPECT_EQ(counts.tally[kFights], 0);
}

}  // namespace
