/*
 * Keeps ten handles in one array from the call that records them to later reads, starting at -1 so
 * early reads find none.
 */
#include "cmn/ai/lines/recent_actors.h"

namespace {

int32_t actors[LINEUP_ACTOR_WORDS] = {-1, -1, -1, -1, -1, -1, -1, -1, -1, -1};

}  // namespace

void LINEUP_ResetActors() {
  for (int32_t& word : actors) word = -1;
}

void LINEUP_SetActorPair(int32_t first, int32_t second) {
  actors[LINEUP_PAIR_FIRST] = first;
  actors[LINEUP_PAIR_SECOND] = second;
}

int32_t LINEUP_GetActor(int word) { return word >= 0 && word < LINEUP_ACTOR_WORDS ? actors[word] : -1; }
