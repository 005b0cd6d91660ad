#pragma once
// Stick checks at an opponent, pokes at the puck and the held stick sweep. A
// contact with an opponent becomes a check record handed to CHECK_Execute
// and FOUL_Attempt; a stick meeting the puck knocks a loose puck away or
// costs its holder control. Starts of stick checks and pokes are announced
// as game event 91.

#include <cstdint>
#include <optional>

#include "platform/math/angle.h"

class CAIObject;
struct LocoAnimNode;

constexpr int STICKCHECK_EVENT = 91;
constexpr int STICKCHECK_ANIMATION = 24;

// The entry of the defensive coverage and the goalie code: kind 1 a poke,
// any other a stick check. The start result, 0 when nothing started.
int STICKCHECK_Request(CAIObject* player, CAIObject* target, int kind, std::optional<CAngle> direction);
// 3 when started, else 0.
int STICKCHECK_Start(CAIObject* target, CAIObject* player);
// 2 in the query-1 state, else 1.
int STICKCHECK_StartPoke(std::optional<CAngle> direction, CAIObject* player);
void STICKCHECK_Announce(int result, const CAIObject* player);
// Once per frame while the player's stick-check flag is set.
void STICKCHECK_Update(CAIObject* player);
// The update callback of a stick check started from the second interaction
// list: the initiator is brought to the pair's placement by the frame the
// stick contact is tested at (the pair's stick contact frame), then follows
// the receiver.
void STICKCHECK_InteractionApproach(CAIObject* player);
void STICKCHECK_StartSweep(CAIObject* player, int type);
void STICKCHECK_Release(CAIObject* player);
void STICKCHECK_PokeStep(LocoAnimNode* node);
void STICKCHECK_SweepStep(LocoAnimNode* node);
// True when the trip connected.
bool STICKCHECK_TryTrip(CAIObject* offender, CAIObject* victim, int kind);
void STICKCHECK_Apply(CAIObject* offender, CAIObject* victim, int checkClass, int flag);
void STICKCHECK_KnockPuck(CAIObject* player);
// The stick reach and touch radius of the PokeEffect slider.
float STICKCHECK_Reach();
float STICKCHECK_TouchRadius();
