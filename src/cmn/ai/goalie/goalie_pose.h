#pragma once
// The goalie between shots: once a frame he is placed for a faceoff, plays a
// held puck, leaves his crease for a loose puck and comes back, or lets the
// handler of his stance move him along an arc in front of his net, down into
// and up from the down stances, onto a post and into stoppage poses. Every
// animation started here carries a frame callback that turns and moves him.

#include "cmn/ai/locomotion/locomotion.h"
#include "cmn/ai/world/ai_object.h"

struct RoleRecord;
struct Skater;

// The per-frame decision of one goalie (the role update's goalie node).
void GOALIEPOSE_Update(RoleRecord* placement, Skater* record, tGoalie* goalie, int placementIndex);
// A fresh positioning target, then the handler of the stance.
void GOALIEPOSE_StanceStep(Skater* record);
// Clears the out-of-crease flag and runs the stance step.
void GOALIEPOSE_ResumeStance(Skater* record);
// The positioning target on the arc in front of the goalie's net (world x, z).
void GOALIEPOSE_ComputeTarget(Skater* record, float* x, float* z);

// Stance handlers.
void GOALIEPOSE_StandingStep(Skater* record);
void GOALIEPOSE_SideStanceStep(Skater* record);
void GOALIEPOSE_DownStanceStep(Skater* record, int stance, int otherStance, int animationA, int animationB);
void GOALIEPOSE_Stance6Step(Skater* record);
void GOALIEPOSE_PostStep(Skater* record);
void GOALIEPOSE_CoverStep(Skater* record);

// Decisions.
// 0 stay, 1 go down, 2 stand up.
int GOALIEPOSE_UpOrDown(Skater* record);
int GOALIEPOSE_ChooseDownStance(Skater* record);
bool GOALIEPOSE_ShouldGetUp(Skater* record);
bool GOALIEPOSE_ShouldDrop(Skater* record);
bool GOALIEPOSE_ShouldChallenge(Skater* record);
bool GOALIEPOSE_ShouldSkateOut(Skater* record);
bool GOALIEPOSE_ShouldPlayLoosePuck(Skater* record);
// A predicted puck point p, n steps ahead, the goalie may skate to.
bool GOALIEPOSE_IsPlayablePuckSpot(Skater* record, const CFVector3& p, int n);
// 1 below 150 degrees of turn, 3 from 210 degrees, else 2.
int GOALIEPOSE_TurnClass(CAngle turn);
// The standing step animation of a step kind 0..6 for the handedness word.
int GOALIEPOSE_StepAnimation(int stepKind, int handedness);

// Actions.
void GOALIEPOSE_HandlePuck(Skater* record);
void GOALIEPOSE_SkateToPuck(Skater* record, const CFVector3& point);
void GOALIEPOSE_ReturnToCrease(Skater* record);
void GOALIEPOSE_GoDown(Skater* record);
void GOALIEPOSE_GetUp(Skater* record, LocoEndCallback stepCallback);
void GOALIEPOSE_StoppageIdle(Skater* record);
void GOALIEPOSE_StoppagePose(tGoalie* goalie);

// Movement: the goalie's facing turned toward the object within the limit.
void GOALIEPOSE_FacePuck(tGoalie* goalie, const CAIObject* object, float limitDegrees);
// Frame callbacks.
void GOALIEPOSE_FrameStanding(CAIObject* owner);
void GOALIEPOSE_FrameIdle(CAIObject* owner);
void GOALIEPOSE_FrameDown(CAIObject* owner);
void GOALIEPOSE_FrameMove(CAIObject* owner);
void GOALIEPOSE_FrameSave(CAIObject* owner);
void GOALIEPOSE_FrameDropping(CAIObject* owner);
void GOALIEPOSE_FramePost(CAIObject* owner);
// Step callbacks.
void GOALIEPOSE_OnIdleStep(LocoAnimNode* node);
void GOALIEPOSE_OnStoppageStep(LocoAnimNode* node);
void GOALIEPOSE_OnPoseStep(LocoAnimNode* node);
