#pragma once
// The referee (handle 40) around restarts: his phase after a stoppage, his
// stand beside a faceoff spot, the standby point while the clock is stopped,
// and his raised arm while a whistle is pending.

#include "cmn/ai/world/vector3.h"
#include "platform/math/angle.h"

class CAIObject;

enum RefereePhase : int {
  REF_PHASE_NONE = 0,
  REF_PHASE_TO_CENTRE = 1,   // skate toward (1824, 0) facing the puck
  REF_PHASE_FOLLOW = 2,      // follow the play
  REF_PHASE_TO_FACEOFF = 3,  // go to the faceoff or wait
  REF_PHASE_AT_FACEOFF = 4,  // hold the faceoff stand
  REF_PHASE_TO_STANDBY = 5,  // go to the standby point
  REF_PHASE_AT_STANDBY = 6,  // keep to the standby point
};

// The standby point while the clock is stopped, and the side-boards point he
// skates to at centre ice.
constexpr float REF_STANDBY_X = 720.0f;
constexpr float REF_CENTRE_BOARDS_X = 1824.0f;
// How far beside the spot he stands.
constexpr float REF_FACEOFF_OFFSET = 192.0f;

// The phase back to none and the arm down (match start).
void REF_Reset();
int REF_GetPhase();
bool REF_IsArmRaised();

// His stand for a faceoff at the spot: on the board side of it, facing it.
void REF_FaceoffPosition(float spotX, float spotZ, CFVector3* position, CAngle* heading);
// His stand for the current faceoff's spot.
void REF_FaceoffPosition(CFVector3* position, CAngle* heading);
// Put at his stand, still and facing the spot, ready for the drop.
void REF_PlaceAtFaceoff(CAIObject* referee);
// Skate to his stand, facing the puck.
void REF_SkateToFaceoff(CAIObject* referee);
// Live play: by a faceoff he keeps to a post by the boards, skating
// backward; otherwise he keeps his target at a pace set by how far the play is.
void REF_FollowPlay(CAIObject* referee);
// The speed class (1-3) of his pace toward the play: the play position he
// would keep in the attacking team's frame (first player of its third sorted
// list at gz), from his (rx, rz) and the puck's (px, pz), both in that frame.
int REF_PlaySpeedClass(float rx, float rz, float px, float pz, float gz, bool puckInZone, CFVector3* play);
// Binds the referee at match start: his record on the ice with his
// ratings, following the play.
void REF_Setup();
// A whistle was requested: the arm goes up (the flags are not read).
void REF_RaiseArm(int flags);
// At every stoppage: the arm goes down; he goes to the faceoff, or to the
// standby point while the clock is stopped or in the shootout. After the
// puck left the rink (cause 10) he first skates to the side boards.
void REF_OnStoppage(int cause);
// After a snapshot restore, whatever he did before it: the arm down and on
// his way to the faceoff (or the standby point) as after a stoppage.
void REF_ResetAfterRestore();
// Play stopped and the game goes on: hold the faceoff stand, or the standby
// point while the clock is stopped or in the shootout.
void REF_CheckRestart();
void REF_SetFollowPlay();
// Put at the standby point, still, facing -x.
void REF_PlaceAtStandby(CAIObject* referee);
// Skate to the standby point; on arrival he stops there facing -x (phase 6).
void REF_SkateToStandby(CAIObject* referee);
// His frame by the phase (his role's node runs it every frame).
void REF_Update(CAIObject* referee);
