#pragma once
// The requests that gameplay drives player figures through: cross-fading
// requests with head tracking, whose queued items carry up to three
// animations: the body animation, a root-motion track from which the
// figure's velocity, speed and turning are read while it plays, and an
// event track whose keys fire game events as the frames pass. Two managers
// share the player part list: A drives live play, B the scripted scenes.

#include <cstdint>

#include "anim/player/head_look.h"
#include "anim/requests/anim_request.h"

class CPlayerAnimPart;
struct CStateBlock;

// Item flags of the player items.
constexpr uint32_t kItemRootUnmirrored = 0x400;  // root motion is not mirrored with the item
constexpr uint32_t kItemRootFromPart = 0x800;    // root motion samples into the part's own pose
constexpr uint32_t kItemZyvFlag = 0x1000;        // bit 0 of the animation's "zyvflags" property

class CPlayerAnimItem : public CAnimQueueItem {
 public:
  CPlayerAnimItem();
  ~CPlayerAnimItem() override;

  // The desync record "CPlayerAnimCtrl" (CPlayerAnimCtrl_Register).
  void DumpState(CDesyncChecker* checker) override;
  void Evaluate(float atFrame, float* target) override;
  void Reset() override;
  void Release() override;
  void Start(CAnimRequest* by) override;
  void Advance() override;
  void SetFrame(float newFrame) override;

  // Velocity, angles and speed at frame f from the root-motion track.
  void InitRootMotion(float f);
  // The root motion since the last advance (newest item only).
  void UpdateRootMotion();
  // Turn angle A from the root rotation, heading B from the velocity.
  void RootAngles(Vector3& velocity, Vector4 rotation);
  // Fires the event keys passed from one frame to another, across a loop's wrap.
  void FireEvents(float from, float to);

  CStateBlock* stateBlock = nullptr;
  QXGLAnim::AnimObject* rootObject = nullptr;
  QXGLAnim::AnimObject* eventObject = nullptr;
  Vector3 rootPosition{0.0f, 0.0f, 0.0f};
  Vector3 rootVelocity{0.0f, 0.0f, 0.0f};
  float turnA = 0.0f;
  float headingB = 0.0f;
  float speed = 0.0f;
  float changeA = 0.0f;
  float changeB = 0.0f;
  float bMinusA = 0.0f;
  float previousLastFrame = 0.0f;

 private:
  void ClearRootMotion();
  // Samples the root-motion track at a frame: bone 1's translation and rotation.
  bool SampleRoot(float atFrame, Vector3& position, Vector4& rotation);
  // The root track's hips height at the frame put into the target pose.
  void TakeRootHeight(float atFrame, float* target, int boneCount);
  void DestroyExtraObjects();
};

// The player items' pool.
class CPlayerAnimPoseSet : public CAnimPoseSet {
 public:
  CAnimQueueItem* NewItem() override { return new CPlayerAnimItem(); }
};

class CPlayerAnimRequest : public CBlendAnimRequest {
 public:
  void Init(int requestIndex, CAnimPoseSet* itemPool, CAnimPart* forPart) override;
  // The blend's start; then the "zyvflags" property of the new animation
  // sets or clears the head item's flag 0x1000.
  int Start() override;

  CHeadLook headLook;
  // The request's part as a player figure (null for another kind of part).
  CPlayerAnimPart* playerPart = nullptr;
};

class CPlayerAnimRequestManager : public CAnimRequestManager {
 public:
  CAnimRequest* NewRequest() override { return new CPlayerAnimRequest(); }
  // The base handler, then head tracking after a new pose at render time.
  int PoseHandler(int requestIndex, int kind, int argument) override;
};

constexpr int kPlayerItemsPerManager = 120;
constexpr int kManagerARequests = 47;
constexpr int kManagerBRequests = 65;

// The property id of "zyvflags" for the player requests (0: none).
void ANIM_SetZyvFlagsId(uint16_t id);

// The two managers over the player part list, each with its pool of 120 items.
CPlayerAnimRequestManager* ANIM_CreatePlayerManagerA(int count, CAnimPartList* list, CClock* clock, CClock* clock2);
CPlayerAnimRequestManager* ANIM_CreatePlayerManagerB(int count, CAnimPartList* list, CClock* clock, CClock* clock2);
void ANIM_DestroyPlayerManagerA();
void ANIM_DestroyPlayerManagerB();
CPlayerAnimRequestManager* ANIM_GetPlayerRequestManagerA();
CPlayerAnimRequest* ANIM_GetPlayerRequestA(int i);
CPlayerAnimRequestManager* ANIM_GetPlayerRequestManager();
CPlayerAnimRequest* ANIM_GetPlayerRequest(int i);
// The item pools, for the bank loader's data bounds.
CAnimPoseSet* ANIM_GetPlayerItemPool(int manager);
