#include "anim/anim_init.h"

#include "anim/player/player_part.h"
#include "anim/player/player_request.h"
#include "anim/skeleton/anim_buffer.h"
#include "platform/runtime/print.h"

void InitZYVAnim(CClock* simulationClock, CClock* interpolatedClock) {
  if (!ANIM_HeapInit()) PRINT_print(PRINT_GENERAL, "InitZYVAnim - the animation library did not start\n");
  CPlayerAnimPartList* list = ANIM_CreatePlayerPartList(SKEL_PlayerSkeleton(), kPlayerFigures);
  ANIM_CreatePlayerManagerA(kManagerARequests, list, simulationClock, interpolatedClock);
  ANIM_CreatePlayerManagerB(kManagerBRequests, list, simulationClock, interpolatedClock);
}

void ANIM_ShutdownMatch() {
  ANIM_DestroyBodyAnimParts();
  ANIM_FreeBodyPartSkeletons();
  ANIM_DestroyPlayerManagerB();
  ANIM_DestroyPlayerManagerA();
  ANIM_DestroyPlayerPartList();
}
