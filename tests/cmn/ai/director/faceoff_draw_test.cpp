// Faceoff draws in running matches: the centre who wins the draw passes the
// puck back to a waiting team-mate, and the puck reaches a stick of his team.
// Each match plays in a child process of its own.
#include <gtest/gtest.h>

#include <cstdio>

#include "cmn/ai/ai_objects.h"
#include "cmn/ai/faceoff/faceoff.h"
#include "cmn/ai/flow/game_flow.h"
#include "cmn/ai/skaters/skaters.h"
#include "cmn/ai/world/ai_world.h"
#include "exhibition_match.h"
#include "match_scene.h"

namespace {

constexpr int kMostDraws = 12;
constexpr int kGatherSteps = 80;  // two seconds of play after the draw

struct DrawCount {
  bool played = false;
  int draws = 0;     // draws followed by live play for two seconds or until a take
  int gathered = 0;  // ... first taken by a player of the winner's team
  int lost = 0;      // ... first taken by the other team
};

DrawCount PlayDraws(uint32_t seed) {
  DrawCount count;
  if (!ExhibitionMatch_Start(seed, EXHIBITION_GOLDEN_TIE_BREAK, kPeriodSeconds)) return count;
  int watch = 0, winnerTeam = -1;
  for (int step = 0; step < EXHIBITION_MAX_STEPS && !ExhibitionMatch_Over() && count.draws < kMostDraws; ++step) {
    const int before = FACEOFF_GetState();
    ExhibitionMatch_Step();
    if (before != FACEOFF_NONE && FACEOFF_GetState() == FACEOFF_NONE && g_FaceoffDraw.winner >= 0) {
      winnerTeam = SKATER_TeamOf(g_FaceoffDraw.winner);
      watch = kGatherSteps;
      continue;
    }
    if (watch == 0) continue;
    if (!GAMEFLOW_IsPlayLive()) {  // a whistle before anyone took it: not counted
      watch = 0;
      continue;
    }
    const int owner = AI_GetPuck()->puck.owner;
    if (owner >= 0) {
      ++count.draws;
      ++(SKATER_TeamOf(owner) == winnerTeam ? count.gathered : count.lost);
      watch = 0;
    } else if (--watch == 0) {
      ++count.draws;
    }
  }
  count.played = true;
  ExhibitionMatch_End();
  return count;
}

// Over several matches most draws end on a stick of the winner's team; led
// wide of its standing receiver, few did.
TEST(FaceoffDraws, TheWinnersTeamGathersMostDrawsInMatches) {
  constexpr uint32_t kSeeds = 4;
  DrawCount sum;
  ASSERT_TRUE(ExhibitionMatch_PlaySeeds<DrawCount>(kSeeds, PlayDraws, [&](uint32_t seed, const DrawCount& count) {
    EXPECT_TRUE(count.played) << "seed " << seed;
    sum.draws += count.draws;
    sum.gathered += count.gathered;
    sum.lost += count.lost;
  }));
  std::printf("%d draws: %d gathered by the winner's team, %d taken by the other, %d left loose\n", sum.draws,
              sum.gathered, sum.lost, sum.draws - sum.gathered - sum.lost);
  ASSERT_GE(sum.draws, 4 * static_cast<int>(kSeeds));
  EXPECT_GE(sum.gathered * 3, sum.draws * 2) << "two draws in three reach the winner's team";
  EXPECT_LE(sum.lost * 4, sum.draws);
}

}  // namespace
