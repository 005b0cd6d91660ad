#pragma once
// Motion shared by the body and stick checks: the initiator of a two-player
// interaction brought to the pair's placement by its contact frame, and the
// partner of a player's action state.

class CAIObject;
class CTwoPlayerAnim;

// The partner of the action state; none without one.
CAIObject* CHECK_PartnerOf(const CAIObject* player);
// Each frame of the initiator's interaction animation: released without a
// partner; before the contact frame, facing and velocity close 1/t of the
// gap to the placement (t the frames to contactFrame, all of it from t <= 1);
// after it, root motion with the receiver's follow offset.
void CHECK_PlaceForInteraction(CAIObject* player, const CTwoPlayerAnim* pair, float contactFrame);
// The pending pair of the player's action state; none without one.
const CTwoPlayerAnim* CHECK_PendingPair(const CAIObject* player);
// The update callback of a body check's initiator: the placement of his
// pending pair by the pair's contact frame.
void CHECK_InteractionApproach(CAIObject* player);
// The update callback of an interaction's receiver: root motion turned, the
// pair's follow corrections applied and, on the step at which the reaction
// reaches the boards, the hit's sound (audio event 144) at his position.
void CHECK_InteractionReaction(CAIObject* receiver);
