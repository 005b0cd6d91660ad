#pragma once
// Faces and hands: skeletons of their own that ride on the player figures.
// Each player figure has a face part attached to its head and a part on each
// hand; each of the three lists has its own cross-fading requests, so that
// an expression or a hand pose plays independently of the body. They start
// by direct calls or by the body animations' events, whose keys become bank
// entries through small tables.

#include <cstdint>

#include "platform/events/event_dispatcher.h"

class CAnimPartList;
class CAnimRequest;
class CBlendAnimRequest;
class CClock;
class CSkeleton;

enum BodyPartKind : int { kBodyPartFace = 0, kBodyPartLeftHand = 1, kBodyPartRightHand = 2, kBodyPartKinds = 3 };

constexpr int kBodyPartItems = 41;
constexpr float kBodyPartBlendFrames = 6.0f;
// Figures above this one have no face or hands.
constexpr int kLastBodyPartFigure = 64;

// Dispatcher events and handler keys of the body parts.
constexpr int kFaceAnimEvent = 3;
constexpr int kFaceExprEvent = 4;
constexpr int kHandEvent = 1;
constexpr int32_t kFaceAnimKey = 3100;
constexpr int32_t kFaceExprKey = 3101;
constexpr int32_t kLeftHandKey = 3102;
constexpr int32_t kRightHandKey = 3103;

// The key tables: the bank entry of a key, 0 for nothing.
int32_t ANIM_FaceAnimEntry(int32_t key);
int32_t ANIM_FaceExprEntry(int32_t key);
int32_t ANIM_HandEntry(int32_t key, bool right);

// Loads the body-part skeletons (a null path: none), the face packed when asked.
void InitBodyPartSkeletons(const char* facePath, const char* leftHandPath, const char* rightHandPath, int facePacked);
// For each loaded body-part skeleton: the list over the player figures, its
// pool of 41 items and a manager with count requests, and its event handlers.
void InitBodyAnimParts(int count, CClock* clock, CClock* secondClock);
// Count attached parts over the skeleton, part i hanging on player part i at
// the attach bone with the listed player bones that exist.
void ANIM_AttachBodyPartList(const char* firstListed, int count, CAnimPartList** listOut, CSkeleton* skeleton,
                             const char* attachBone, const char* secondListed, const char* thirdListed);
void ANIM_DestroyBodyAnimParts();
void ANIM_FreeBodyPartSkeletons();

// Loops hand entries on the figure's hands and an expression on its face.
void ANIM_PlayHandAndFace(int figure, int32_t leftEntry, int32_t rightEntry);
void ANIM_PlayFaceExpr(int figure, int32_t entry);

CBlendAnimRequest* ANIM_GetFaceRequest(int i);
CBlendAnimRequest* ANIM_GetBodyPartRequest(BodyPartKind kind, int i);
CAnimPartList* ANIM_GetBodyPartList(BodyPartKind kind);
CSkeleton* ANIM_GetFaceSkeleton();
CSkeleton* ANIM_GetLeftHandSkeleton();
CSkeleton* ANIM_GetRightHandSkeleton();

// The keyed handlers (figure, context pointer, high half, low half).
void ANIM_OnFaceAnimEvent(EVArg figure, EVArg, EVArg high, EVArg low);
void ANIM_OnFaceExprEvent(EVArg figure, EVArg, EVArg high, EVArg low);
void ANIM_OnLeftHandEvent(EVArg figure, EVArg, EVArg high, EVArg low);
void ANIM_OnRightHandEvent(EVArg figure, EVArg, EVArg high, EVArg low);
