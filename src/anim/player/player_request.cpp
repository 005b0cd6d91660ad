/*
 * Plays a player's body animation together with two optional companion tracks, one for root motion
 * and one for events. Starting an item creates the companion objects from the request's animation
 * list; each Advance then lets the base class move the frame, derives velocity and headings from
 * the root track and fires the events passed on the way. previousLastFrame ties these steps
 * together and is moved on last. The request adds a flag read from the animation's properties and
 * a head look, and two separate managers, each with its own item pool, serve the pose queries.
 */
#include "anim/player/player_request.h"

#include <cmath>
#include <cstddef>

#include "anim/banks/anim_events.h"
#include "anim/banks/player_banks.h"
#include "anim/channels/stream_engine.h"
#include "anim/objects/animation_bank.h"
#include "anim/parts/anim_part.h"
#include "anim/parts/anim_part_list.h"
#include "anim/player/bank_bounds.h"
#include "anim/player/player_part.h"
#include "anim/pose/skeleton.h"
#include "anim/skeleton/anim_buffer.h"
#include "anim/skeleton/skeleton.h"
#include "cmn/ai/state/state_stream.h"
#include "net/play/comm.h"
#include "platform/events/event_dispatcher.h"
#include "platform/math/angle.h"
#include "platform/runtime/print.h"

namespace {

// Root-motion sampling: the velocity is read over this many frames.
constexpr float kRootSpan = 0.3f;
// Turns a difference over the span into one per frame: 0.6 units over 0.3 frames is 2 units a
// frame.
constexpr float kRootPerSpan = 1.0f / kRootSpan;
// The velocity counts as a heading beyond this size in y or z.
constexpr float kHeadingThreshold = 0.01f;
// The root track's motion is read from bone 1; bone 0 holds the figure's placement in the match.
constexpr int kRootBone = 1;
// A bone record's translation height (x, y, z at floats 8, 9, 10).
constexpr int kHeightFloat = 9;
constexpr int kOnlineFlagMask = 3;

uint16_t zyvFlagsId = 0;
// Kept apart from the id because 0 cannot tell an unset id from a published one.
bool zyvFlagsPublished = false;

struct PlayerManager {
  CPlayerAnimPoseSet pool;
  CPlayerAnimRequestManager manager;
  ~PlayerManager() {
    // The manager was created with the pool's address, so it is cleared while the pool is still
    // whole.
    manager.Clear();
    pool.Clear();
  }
};
PlayerManager* managerA = nullptr;
PlayerManager* managerB = nullptr;

float Wrapped(float radians) { return CAngle(radians).Value(); }

float Length(const Vector3& v) { return std::sqrt(Dot(v, v)); }

// The item's fields that peers compare: frames, flags and root motion.
template <typename T>
StateField Field(const CPlayerAnimItem* item, const T* member, int32_t type) {
  // Offsets count from the CPlayerAnimItem pointer, the same pointer DumpState passes to
  // BeginObject.
  const auto offset = reinterpret_cast<const uint8_t*>(member) - reinterpret_cast<const uint8_t*>(item);
  return {type, 3, static_cast<int32_t>(offset), static_cast<int32_t>(sizeof(T))};
}

// The player items' animations lie in the player bank's module, whenever it is loaded.
const CurrentBankBounds playerBankBounds(ANIM_GetPlayerBank);

PlayerManager* CreateManager(PlayerManager*& slot, int count, CAnimPartList* list, CClock* clock, CClock* clock2) {
  // Replacing a manager also ends its pool and requests, so pointers taken from the old one must
  // be fetched again.
  delete slot;
  slot = new PlayerManager();
  // The pool is set up first, since the manager's Create receives it.
  slot->pool.Create(kPlayerItemsPerManager, clock, clock2);
  slot->pool.SetObjectSource(nullptr, &playerBankBounds);
  slot->manager.Create(count, &slot->pool, list);
  return slot;
}

}  // namespace

// ---- item ----

CPlayerAnimItem::CPlayerAnimItem() {
  stateBlock = new CStateBlock();
  // Only what is listed here gets compared; rootVelocity, changeA, changeB and bMinusA are left
  // out, so a new field that must agree between peers needs its own line.
  const StateField fields[] = {
      Field(this, &flags, STATE_INT),          Field(this, &userValue, STATE_INT),
      Field(this, &frame, STATE_FLOAT),        Field(this, &lastFrame, STATE_FLOAT),
      Field(this, &startTick, STATE_INT),      Field(this, &rootPosition.x, STATE_FLOAT),
      Field(this, &rootPosition.y, STATE_FLOAT), Field(this, &rootPosition.z, STATE_FLOAT),
      Field(this, &turnA, STATE_FLOAT),        Field(this, &headingB, STATE_FLOAT),
      Field(this, &speed, STATE_FLOAT),        Field(this, &previousLastFrame, STATE_FLOAT),
  };
  CDesyncChecker::AddBlock(stateBlock, fields, static_cast<int32_t>(std::size(fields)));
}

CPlayerAnimItem::~CPlayerAnimItem() {
  DestroyExtraObjects();
  delete stateBlock;
}

void CPlayerAnimItem::DumpState(CDesyncChecker* checker) {
  checker->BeginObject("CPlayerAnimCtrl", this);
  if (stateBlock) checker->ProcessBlock(stateBlock);
  checker->EndObject();
}

void CPlayerAnimItem::ClearRootMotion() {
  rootPosition = rootVelocity = {0.0f, 0.0f, 0.0f};
  turnA = headingB = speed = changeA = changeB = bMinusA = 0.0f;
  previousLastFrame = 0.0f;
}

void CPlayerAnimItem::DestroyExtraObjects() {
  // The objects go back to the set that created them; without a set the pointers are simply
  // dropped.
  if (set) {
    if (rootObject) set->DestroyObject(rootObject);
    if (eventObject) set->DestroyObject(eventObject);
  }
  rootObject = eventObject = nullptr;
}

void CPlayerAnimItem::Reset() {
  CAnimQueueItem::Reset();
  // Nothing is destroyed here: the pointers are forgotten, so objects still in use must have gone
  // back through Release or DestroyExtraObjects before.
  rootObject = eventObject = nullptr;
  ClearRootMotion();
}

void CPlayerAnimItem::Release() {
  CAnimQueueItem::Release();
  DestroyExtraObjects();
}

void CPlayerAnimItem::SetFrame(float newFrame) {
  CAnimQueueItem::SetFrame(newFrame);
  // Events between the old frame and the new one are skipped, as the next Advance counts from the
  // frame set here.
  previousLastFrame = lastFrame;
}

void CPlayerAnimItem::Evaluate(float atFrame, float* target) {
  // A body animation need not move every bone: the others show their default pose.
  CAnimPart* part = request ? request->part : nullptr;
  const QXGLAnim::Skeleton* record = part ? part->Record() : nullptr;
  // Decided before the base call, which may change the stamp. When the part's pose is already
  // stamped with this frame, the default fill must stay away, or it would wipe bones that are in
  // place.
  const bool samples = animObject && record && part->sqtStamp != atFrame;
  if (samples) {
    QXGLAnim::BoneMask allButRoot;
    BoneMask_SetAll(&allButRoot, true);
    // Bone 0 keeps its contents, so the default pose does not undo the position and heading
    // ANIM_PlaceFigureRoot wrote there.
    BoneMask_Set(&allButRoot, 0, false);
    record->DefaultPose(target, &allButRoot);
  }
  CAnimQueueItem::Evaluate(atFrame, target);
  // Comes after the base call, whose body sample would otherwise overwrite the height.
  if (samples) TakeRootHeight(atFrame, target, part->boneCount);
}

void CPlayerAnimItem::TakeRootHeight(float atFrame, float* target, int boneCount) {
  // The root track's ground travel moves the trajectory; its height is the
  // hips' height in the pose (a crouch, a butterfly), which the body track
  // leaves at the skeleton's rest height. The track is sampled apart, since
  // the shared scratch pose may be the target of an older item's blend.
  if (!rootObject || boneCount <= kRootBone || boneCount > QXGLAnim::kMaxBones) return;
  float scratch[QXGLAnim::kMaxBones * QXGLAnim::kFloatsPerBone];
  const int hips = kRootBone * QXGLAnim::kFloatsPerBone + kHeightFloat;
  // Preloaded with the present height, so a sample that leaves this float alone changes nothing;
  // the rest of the scratch is neither set nor read.
  scratch[hips] = target[hips];
  QXGLAnim::BoneMask onlyHips;
  BoneMask_SetAll(&onlyHips, false);
  BoneMask_Set(&onlyHips, kRootBone, true);
  if (rootObject->Sample(atFrame, QXGLAnim::Pose{scratch, boneCount}, &onlyHips)) target[hips] = scratch[hips];
}

void CPlayerAnimItem::Start(CAnimRequest* by) {
  CAnimQueueItem::Start(by);
  DestroyExtraObjects();
  ClearRootMotion();
  const void* const* list = by->animationList;
  // The list's second entry is the root track and the third the event track; a request with a
  // single animation gets neither.
  if (list && by->animationCount >= 2 && list[1] && set) {
    rootObject = set->CreateObject(list[1]);
    if (rootObject) InitRootMotion(lastFrame);
  }
  if (list && by->animationCount >= 3 && list[2] && set) eventObject = set->CreateObject(list[2]);
  // ClearRootMotion set this to 0. Starting at frame 20, the first Advance would otherwise fire
  // the events of frames 0 to 20.
  previousLastFrame = lastFrame;
}

bool CPlayerAnimItem::SampleRoot(float atFrame, Vector3& position, Vector4& rotation) {
  CAnimPart* part = request ? request->part : nullptr;
  if (!rootObject || !part || part->boneCount <= kRootBone) return false;
  float* target;
  if (flags & kItemRootFromPart) {
    target = part->sqtPose;
    // The negative stamp makes SkinCached fail and keeps the body pose from being taken as current
    // until it is evaluated again.
    part->sqtStamp = -1.0f;  // the pose now holds the root track, not the body
  } else {
    target = QXGLAnimationBuffer_State().defaultSQT;
    // The whole skeleton is sampled, not just the root bone, so the buffer needs room for the
    // part's full bone count.
    if (QXGLAnimationBuffer_Capacity() < part->boneCount) target = nullptr;
  }
  if (!target) {
    PRINT_print(PRINT_GENERAL, "CPlayerAnimItem::SampleRoot - no pose to sample %d bones into\n", part->boneCount);
    return false;
  }
  rootObject->Sample(atFrame, QXGLAnim::Pose{target, part->boneCount}, nullptr);
  const float* bone = target + kRootBone * QXGLAnim::kFloatsPerBone;
  rotation = {bone[4], bone[5], bone[6], bone[7]};
  position = {bone[8], bone[9], bone[10]};
  return true;
}

void CPlayerAnimItem::RootAngles(Vector3& velocity, Vector4 rotation) {
  // Mirroring flips the velocity's z in the caller's vector, as it comes by reference, while the
  // rotation is a copy.
  if ((flags & kItemMirrored) && !(flags & kItemRootUnmirrored)) {
    rotation.x = -rotation.x;
    rotation.y = -rotation.y;
    velocity.z = -velocity.z;
  }
  const float a = 1.4142135f * rotation.x;
  // With x = 0.5, a is 0.707 and the angle 2 * 45 = 90 degrees. Rounding can push a past 1, where
  // asin has no result, so half a turn is used there.
  float angleA = std::fabs(a) >= 1.0f ? kPi : 2.0f * std::asin(a);
  // A quaternion and its negative are the same rotation; flipping the sign for negative w gives
  // both the same angle.
  if (rotation.w < 0.0f) angleA = -angleA;
  const bool moving = std::fabs(velocity.y) > kHeadingThreshold || std::fabs(velocity.z) > kHeadingThreshold;
  turnA = Wrapped(angleA);
  // A velocity this small has no dependable direction, so the heading falls back to turnA and
  // bMinusA comes out as 0.
  headingB = moving ? Wrapped(std::atan2(velocity.z, velocity.y)) : turnA;
}

void CPlayerAnimItem::InitRootMotion(float f) {
  float k = rate * kRootPerSpan;
  float earlier = f - kRootSpan;
  // Near the start there is no earlier frame to read, so the sample is taken ahead and the sign of
  // k flipped. At f = 0.1 the other sample is at 0.4; positions 0.2 and 0.8 give -0.6 * (-rate /
  // 0.3) = 2 * rate.
  if (!(f > kRootSpan)) {
    earlier = f + kRootSpan;
    k = -k;
  }
  Vector3 p0, p1;
  Vector4 unused, q;
  if (!SampleRoot(earlier, p0, unused) || !SampleRoot(f, p1, q)) return;
  rootVelocity = (p1 - p0) * k;
  rootPosition = p1;
  RootAngles(rootVelocity, q);
  speed = Length(rootVelocity);
  bMinusA = Wrapped(headingB - turnA);
  // There is no earlier angle to compare with, so no turn is reported.
  changeA = changeB = 0.0f;
}

void CPlayerAnimItem::UpdateRootMotion() {
  const bool moved = lastFrame != previousLastFrame;
  // A standing frame clears the motion but keeps turnA and headingB, so the figure's last
  // direction stays readable.
  if (!rootObject || !moved) {
    rootVelocity = {0.0f, 0.0f, 0.0f};
    speed = changeA = changeB = 0.0f;
    return;
  }
  // After a loop or rewind, say from 29 to 1, the plain difference would be the track's travel
  // backwards; the velocity is measured afresh around the new frame instead.
  if (lastFrame < previousLastFrame) {
    InitRootMotion(lastFrame);
    return;
  }
  Vector3 position;
  Vector4 q;
  if (!SampleRoot(lastFrame, position, q)) return;
  rootVelocity = position - rootPosition;
  // The track position is stored unmirrored, since RootAngles mirrors the difference; storing a
  // mirrored one would mix both spaces in the next step.
  rootPosition = position;
  const float oldA = turnA;
  const float oldB = headingB;
  RootAngles(rootVelocity, q);
  speed = Length(rootVelocity);
  // RootAngles has overwritten both angles by now, hence the copies taken before it.
  changeB = Wrapped(headingB - oldB);
  changeA = Wrapped(turnA - oldA);
  bMinusA = Wrapped(headingB - turnA);
}

void CPlayerAnimItem::Advance() {
  CAnimQueueItem::Advance();
  if (!active) return;  // a callback gave the item back
  // An item with a previous one gets no root motion update, yet still fires its events.
  if (!previous) UpdateRootMotion();
  FireEvents(previousLastFrame, lastFrame);
  // Moved on last, because the root motion and the events both need the frame where this step
  // began.
  previousLastFrame = lastFrame;
}

void CPlayerAnimItem::FireEvents(float from, float to) {
  if (!eventObject) return;
  void* const* handlers = ANIM_GetEventHandlers();
  if (!handlers) return;
  // The handlers learn the figure from the dispatcher's context.
  if (request) EVSetContext(request->index, request->part);
  if (from < to) {
    eventObject->FireEvents(from, to, handlers, nullptr);
  } else if (from > to && (flags & kItemLoop)) {
    // A loop from 28 to 3 in a 30 frame animation fires 28 to 30, then 0 to 3. A backward step
    // without the loop flag fires nothing, nor does a step of zero.
    eventObject->FireEvents(from, frameCount, handlers, nullptr);
    eventObject->FireEvents(0.0f, to, handlers, nullptr);
  }
}

// ---- request ----

void ANIM_SetZyvFlagsId(uint16_t id) {
  zyvFlagsId = id;
  zyvFlagsPublished = true;
}

void CPlayerAnimRequest::Init(int requestIndex, CAnimPoseSet* itemPool, CAnimPart* forPart) {
  CAnimRequest::Init(requestIndex, itemPool, forPart);
  // Null for a part of another class, which is why PoseHandler tests playerPart before asking
  // about the cache.
  playerPart = dynamic_cast<CPlayerAnimPart*>(forPart);
  CSkeleton* skeleton = forPart ? forPart->skeleton : nullptr;
  headLook.Init(skeleton ? skeleton->FindBone("neck") : -1, skeleton ? skeleton->FindBone("head") : -1);
}

int CPlayerAnimRequest::Start() {
  const int result = CBlendAnimRequest::Start();
  if (!head || !head->animObject || !zyvFlagsPublished) return result;
  int32_t value = 0;
  // Bit 0 decides: 3 sets the flag, 2 clears it. An animation without the property keeps the flags
  // that the base Start left.
  if (PropertyTable_Get(head->animObject->GetProperties(), zyvFlagsId, &value)) {
    if (value & 1)
      head->flags |= kItemZyvFlag;
    else
      head->flags &= ~kItemZyvFlag;
  }
  return result;
}

// ---- managers ----

int CPlayerAnimRequestManager::PoseHandler(int requestIndex, int kind, int argument) {
  CPlayerAnimRequest* request = static_cast<CPlayerAnimRequest*>(GetRequest(requestIndex));
  if (!request) return 0;
  CAnimPart* part = request->part;
  // No evaluation is needed on a cache hit, as CPlayerAnimPart::GetPose will copy the stored
  // matrices for the same query.
  if (kind == CSkeleton::kSkinMatrices && request->playerPart && request->playerPart->SkinCached()) return 0;
  const int result = CAnimRequestManager::PoseHandler(requestIndex, kind, argument);
  CAnimQueueItem* head = request->head;
  // The head look goes on top of a pose whose matrices are still to be built; with equal stamps it
  // would come too late to show in them.
  if (head && part && (kind == CSkeleton::kSkinMatrices || kind == CSkeleton::kGlobalMatrices) && argument == 1 &&
      part->sqtStamp != part->matrixStamp) {
    // Ticks divided by ticks per frame give the time in frames: 240 ticks at 4 a frame are 60.
    const float time = static_cast<float>(ANIM_ClockNow(head->clock2)) / ANIM_TicksPerFrame(head->clock2, 1.0f);
    request->headLook.Update(part, time);
  }
  return result;
}

CPlayerAnimRequestManager* ANIM_CreatePlayerManagerA(int count, CAnimPartList* list, CClock* clock, CClock* clock2) {
  CZYVComm* comm = CZYVComm::Instance();
  // This setting is global, not the manager's own: 0 when the online flags match, 1 otherwise or
  // without a comm instance. Creating manager B leaves it alone.
  QXGLAnim::BackwardDeltaStepping = comm && comm->TestOnlineFlags(kOnlineFlagMask) ? 0 : 1;
  return &CreateManager(managerA, count, list, clock, clock2)->manager;
}

CPlayerAnimRequestManager* ANIM_CreatePlayerManagerB(int count, CAnimPartList* list, CClock* clock, CClock* clock2) {
  return &CreateManager(managerB, count, list, clock, clock2)->manager;
}

void ANIM_DestroyPlayerManagerA() {
  delete managerA;
  managerA = nullptr;
}

void ANIM_DestroyPlayerManagerB() {
  delete managerB;
  managerB = nullptr;
}

CPlayerAnimRequestManager* ANIM_GetPlayerRequestManagerA() { return managerA ? &managerA->manager : nullptr; }

CPlayerAnimRequest* ANIM_GetPlayerRequestA(int i) {
  return managerA ? static_cast<CPlayerAnimRequest*>(managerA->manager.GetRequest(i)) : nullptr;
}

// The accessors without a letter belong to manager B; those ending in A serve the other one.
CPlayerAnimRequestManager* ANIM_GetPlayerRequestManager() { return managerB ? &managerB->manager : nullptr; }

CPlayerAnimRequest* ANIM_GetPlayerRequest(int i) {
  return managerB ? static_cast<CPlayerAnimRequest*>(managerB->manager.GetRequest(i)) : nullptr;
}

CAnimPoseSet* ANIM_GetPlayerItemPool(int manager) {
  // Zero picks manager A, any other number manager B.
  PlayerManager* chosen = manager == 0 ? managerA : managerB;
  return chosen ? &chosen->pool : nullptr;
}
