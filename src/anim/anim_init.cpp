/*
 * Brings up a match's animation objects and takes them down again. One part list is made over the
 * player skeleton and handed to both request managers, which share it and the two clocks. The heap
 * is started before the list, and the list is made before the managers that take it.
 */
#include "anim/anim_init.h"

#include "anim/skeleton/anim_buffer.h"
#include "platform/runtime/print.h"

void InitZYVAnim(CClock* simulationClock, CClock* interpolatedClock) {
  if (!ANIM_HeapInit()) PRINT_print(PRINT_GENERAL, "InitZYVAnim - the animation library did not start\n");
  CPlayerAnimPartList* list = ANIM_CreatePartSet(SKEL_PlayerSkeleton(), kPlayerFigures);
  ANIM_CreateLoadPlayers(kManagerARequests, list, simulationClock, interpolatedClock);
  ANIM_CreateLoadPlayers(kManagerBRequests, list, simulationClock, interpolatedClock);
}

CPlayerAnimRequestManager* ANIM_CreateLoadPlayers(int identifier, CAnimPartList* list, CClock* simulationClock,
                                                  CClock* interpolatedClock) {
  if (!list || (identifier != kManagerARequests && identifier != kManagerBRequests)) {
    PRINT_print(PRINT_GENERAL, "ANIM_CreateLoadPlayers - no player pair %d%s\n", identifier, list ? "" : " without a part list");
    return nullptr;
  }
  // The check above lets two identifiers through, so whatever is not A is B here.
  return identifier == kManagerARequests
             ? ANIM_CreatePlayerManagerA(identifier, list, simulationClock, interpolatedClock)
             : ANIM_CreatePlayerManagerB(identifier, list, simulationClock, interpolatedClock);
}

void ANIM_DestroyLoadPlayers() {
  ANIM_DestroyPlayerManagerB();
  ANIM_DestroyPlayerManagerA();
}

void ANIM_ShutdownMatch() {
  ANIM_DestroyBodyAnimParts();
  ANIM_FreeBodyPartSkeletons();
  // The managers were built over the part list, so they go before it.
  ANIM_DestroyPlayerManagerB();
  ANIM_DestroyPlayerManagerA();
  ANIM_DestroyPlayerPartList();
}
