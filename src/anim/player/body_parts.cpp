/*
 * Sets up and drives the face and the two hands, each kind keeping its own skeleton, part list,
 * item pool and request manager in bodyParts. InitBodyPartSkeletons has to run first;
 * InitBodyAnimParts then builds the rest for the kinds whose skeleton loaded and hooks up their
 * event handlers. An event's high and low halves select an animation, which the figure's request
 * of that kind plays. Teardown goes the other way: ANIM_DestroyBodyAnimParts, then
 * ANIM_FreeBodyPartSkeletons.
 */
#include "anim/player/body_parts.h"

#include <algorithm>
#include <iterator>

#include "anim/banks/player_banks.h"
#include "anim/parts/anim_part.h"
#include "anim/parts/anim_part_list.h"
#include "anim/player/bank_bounds.h"
#include "anim/player/player_part.h"
#include "anim/requests/anim_request.h"
#include "anim/skeleton/skeleton.h"
#include "platform/files/fileloc.h"
#include "platform/memory/heap.h"
#include "platform/runtime/print.h"
#include "scripts/script_banks.h"

namespace {

constexpr uint32_t kBodySkeletonLoadFlags = 1;
constexpr int32_t kLastFaceAnimKey = 54;

// Facial-expression entries by key range (first key, last key, entry).
struct KeyRange {
  int32_t first, last, entry;
};
// The ranges follow each other without a gap from key 0 to 95, so just keys outside that span give
// no entry. Key 40, for example, falls in 34 to 48 and gives entry 2.
constexpr KeyRange kFaceExprRanges[] = {
    {0, 0, 4},    {1, 2, 11},   {3, 16, 8},   {17, 19, 9},  {20, 30, 5},  {31, 33, 12},
    {34, 48, 2},  {49, 55, 6},  {56, 61, 7},  {62, 82, 3},  {83, 90, 1},  {91, 95, 10},
};
// Left-hand entries of keys 0 to 21; the right hand's are 18 further on.
constexpr int32_t kLeftHandEntries[] = {8, 1, 3, 9, 0, 0, 6, 0, 10, 4, 17, 12, 16, 18, 0, 0, 0, 2, 11, 0, 0, 0};
constexpr int32_t kStickGripKey = 39;
constexpr int32_t kStickGripLeftEntry = 5;
constexpr int32_t kRightHandOffset = 18;
// The event halves that start hand poses, and those that mean the stick grip.
constexpr int32_t kLeftHandHalves[] = {16, 18, 20};
constexpr int32_t kRightHandHalves[] = {15, 19, 21};
constexpr int32_t kLeftGripHalf = 16;
constexpr int32_t kRightGripHalf = 15;

class CBlendRequestManager : public CAnimRequestManager {
 public:
  CAnimRequest* NewRequest() override { return new CBlendAnimRequest(); }
};

// The manager is declared after the pool it is created with, so it is also destroyed before it.
// The skeleton, image and list are plain pointers that the functions below must free.
struct BodyPart {
  CSkeleton* skeleton = nullptr;
  void* image = nullptr;
  CAnimPartList* list = nullptr;
  CAnimPoseSet pool;
  CBlendRequestManager manager;
};
BodyPart bodyParts[kBodyPartKinds];

// The scripted-scene animation each face plays, kept while its item starts.
const void* faceAnimations[kLastBodyPartFigure + 1] = {};

const CurrentBankBounds faceBankBounds(ANIM_GetFaceExprBank);
const CurrentBankBounds handBankBounds(ANIM_GetHandAnimBank);

// Loops the bank entry on the request, when the entry holds an animation.
void Loop(CBlendAnimRequest* request, const void* const* entry, int figure) {
  // An empty bank slot leaves whatever the request is playing untouched. Play receives the address
  // of the slot, not the animation in it.
  if (!request || !entry || !*entry) return;
  request->Play(entry, 1, figure, kItemLoop, 1.0f, 0.0f, kBodyPartBlendFrames, nullptr);
  request->Start();
}

// The high half decides whether the event concerns this hand, and the low half is the key unless
// the high half means the stick grip. For the left hand, 18 with low half 2 gives entry 3, while
// 16 gives key 39 and entry 5 whatever the low half is.
void OnHandEvent(BodyPartKind kind, EVArg figure, EVArg high, EVArg low) {
  const bool right = kind == kBodyPartRightHand;
  const int32_t* halves = right ? kRightHandHalves : kLeftHandHalves;
  // The left table's size serves for both hands, so the two tables must stay equally long.
  const int32_t* halvesEnd = halves + std::size(kLeftHandHalves);
  if (std::find(halves, halvesEnd, static_cast<int32_t>(high)) == halvesEnd) return;
  const int32_t key = high == (right ? kRightGripHalf : kLeftGripHalf) ? kStickGripKey : static_cast<int32_t>(low);
  const int32_t entry = ANIM_HandEntry(key, right);
  if (entry == 0) return;
  Loop(ANIM_GetBodyPartRequest(kind, static_cast<int>(figure)), ANIM_GetHandAnim(entry), static_cast<int>(figure));
}

// The keyed handlers of each body part on the match's event dispatcher.
struct KeyedHandler {
  int kind;
  int32_t key;
  int event;
  EVHandler handler;
};
constexpr KeyedHandler kKeyedHandlers[] = {
    {kBodyPartFace, kFaceAnimKey, kFaceAnimEvent, ANIM_OnFaceAnimEvent},
    {kBodyPartFace, kFaceExprKey, kFaceExprEvent, ANIM_OnFaceExprEvent},
    {kBodyPartLeftHand, kLeftHandKey, kHandEvent, ANIM_OnLeftHandEvent},
    {kBodyPartRightHand, kRightHandKey, kHandEvent, ANIM_OnRightHandEvent},
};

// Switching off registers a null handler under the same key and event.
void SetHandlers(int kind, bool on) {
  for (const KeyedHandler& h : kKeyedHandlers)
    if (h.kind == kind) EVAddKeyedHandler(h.key, h.event, on ? h.handler : nullptr);
}

}  // namespace

int32_t ANIM_FaceAnimEntry(int32_t key) { return key >= 1 && key <= kLastFaceAnimKey ? key : 0; }

int32_t ANIM_FaceExprEntry(int32_t key) {
  for (const KeyRange& range : kFaceExprRanges)
    if (key >= range.first && key <= range.last) return range.entry;
  return 0;
}

// The offset is added only to a real entry: key 2 gives 3 on the left and 21 on the right. A key
// without a pose must stay 0 on the right too, because 0 + 18 would name the left hand's entry for
// key 13.
int32_t ANIM_HandEntry(int32_t key, bool right) {
  int32_t left = 0;
  if (key == kStickGripKey)
    left = kStickGripLeftEntry;
  else if (key >= 0 && key < static_cast<int32_t>(std::size(kLeftHandEntries)))
    left = kLeftHandEntries[key];
  return left != 0 && right ? left + kRightHandOffset : left;
}

void ANIM_FreeBodyPartSkeletons() {
  for (BodyPart& bodyPart : bodyParts) {
    // The skeleton goes before its image, which is kept loaded for as long as the skeleton exists.
    if (bodyPart.skeleton) bodyPart.skeleton->Release();
    delete bodyPart.skeleton;
    bodyPart.skeleton = nullptr;
    MEM_free(bodyPart.image);
    bodyPart.image = nullptr;
  }
}

void InitBodyPartSkeletons(const char* facePath, const char* leftHandPath, const char* rightHandPath, int facePacked) {
  // Frees the skeletons of an earlier call, so lists still built over them have to be destroyed
  // before this.
  ANIM_FreeBodyPartSkeletons();
  const char* paths[kBodyPartKinds] = {facePath, leftHandPath, rightHandPath};
  for (int kind = 0; kind < kBodyPartKinds; ++kind) {
    if (!paths[kind]) continue;
    BodyPart& bodyPart = bodyParts[kind];
    bodyPart.skeleton = new CSkeleton();
    // The packed flag concerns the face alone; hand skeletons are read unpacked whatever it says.
    bodyPart.image = kind == kBodyPartFace && facePacked ? FILELOC_loadpackquiet(paths[kind], kBodySkeletonLoadFlags)
                                                         : FILELOC_loadquiet(paths[kind], kBodySkeletonLoadFlags);
    if (!bodyPart.image) {
      PRINT_print(PRINT_GENERAL, "InitBodyPartSkeletons - cannot read %s\n", paths[kind]);
      // The new skeleton stays in place without data, and InitBodyAnimParts passes over it because
      // it is not bound.
      continue;
    }
    bodyPart.skeleton->Load(bodyPart.image, -1);
  }
}

void ANIM_AttachBodyPartList(const char* firstListed, int count, CAnimPartList** listOut, CSkeleton* skeleton,
                             const char* attachBone, const char* secondListed, const char* thirdListed) {
  CAnimPartList* list = new CAnimAttachedPartList();
  list->Create(skeleton, count);
  *listOut = list;
  // The player list has to exist by now: bones are looked up by name in its skeleton, and without
  // it every attachment gets a null parent and kNoBone.
  CAnimPartList* players = ANIM_GetPlayerPartList();
  const CSkeleton* playerSkeleton = players ? players->skeleton : nullptr;
  auto find = [playerSkeleton](const char* name) {
    return name && playerSkeleton ? playerSkeleton->FindBone(name) : CSkeleton::kNoBone;
  };
  const int bone = find(attachBone);
  const int listed[3] = {find(firstListed), find(secondListed), find(thirdListed)};
  for (int i = 0; i < list->count; ++i) {
    CAnimPart* part = list->GetPart(i);
    if (!part || !part->attachment) continue;
    part->attachment->SetParent(CAnimPartList::GetPart(players, i), bone);
    // Names that were not given or not found are dropped here, since a negative bone would still
    // take one of the attachment's three places.
    for (int b : listed)
      if (b >= 0) part->attachment->AddListedBone(b);
  }
}

void InitBodyAnimParts(int count, CClock* clock, CClock* secondClock) {
  ANIM_DestroyBodyAnimParts();
  struct Setup {
    const char* attach;
    const char* listed[3];
    const QXGLAnim::DataBounds* bounds;
  };
  const Setup setups[kBodyPartKinds] = {
      {"head", {"head", "neck", "upback"}, &faceBankBounds},
      {"lHand", {nullptr, nullptr, nullptr}, &handBankBounds},
      {"rHand", {nullptr, nullptr, nullptr}, &handBankBounds},
  };
  for (int kind = 0; kind < kBodyPartKinds; ++kind) {
    BodyPart& bodyPart = bodyParts[kind];
    // A kind skipped here keeps a null list, which the other functions read as "not set up".
    if (!bodyPart.skeleton || !bodyPart.skeleton->Bound()) continue;
    const Setup& setup = setups[kind];
    ANIM_AttachBodyPartList(setup.listed[0], count, &bodyPart.list, bodyPart.skeleton, setup.attach, setup.listed[1],
                            setup.listed[2]);
    bodyPart.pool.Create(kBodyPartItems, clock, secondClock);
    bodyPart.pool.SetObjectSource(nullptr, setup.bounds);
    // The manager comes last because it is given both the pool and the list, which must already be
    // filled.
    bodyPart.manager.Create(count, &bodyPart.pool, bodyPart.list);
    SetHandlers(kind, true);
  }
}

// Must run while the skeletons still exist, because deleting a list calls its skeleton to take the
// callbacks out. The manager is cleared before the list and pool it works on. A second call does
// nothing, as the lists are null by then.
void ANIM_DestroyBodyAnimParts() {
  for (int kind = 0; kind < kBodyPartKinds; ++kind) {
    BodyPart& bodyPart = bodyParts[kind];
    if (!bodyPart.list) continue;
    // No event may reach a manager that is gone.
    SetHandlers(kind, false);
    bodyPart.manager.Clear();
    delete bodyPart.list;
    bodyPart.list = nullptr;
    bodyPart.pool.Clear();
  }
}

CBlendAnimRequest* ANIM_GetBodyPartRequest(BodyPartKind kind, int i) {
  if (kind < 0 || kind >= kBodyPartKinds || !bodyParts[kind].list) return nullptr;
  // The cast holds because CBlendRequestManager creates no other kind of request.
  return static_cast<CBlendAnimRequest*>(bodyParts[kind].manager.GetRequest(i));
}

CBlendAnimRequest* ANIM_GetFaceRequest(int i) { return ANIM_GetBodyPartRequest(kBodyPartFace, i); }

CAnimPartList* ANIM_GetBodyPartList(BodyPartKind kind) {
  return kind >= 0 && kind < kBodyPartKinds ? bodyParts[kind].list : nullptr;
}

CSkeleton* ANIM_GetFaceSkeleton() { return bodyParts[kBodyPartFace].skeleton; }
CSkeleton* ANIM_GetLeftHandSkeleton() { return bodyParts[kBodyPartLeftHand].skeleton; }
CSkeleton* ANIM_GetRightHandSkeleton() { return bodyParts[kBodyPartRightHand].skeleton; }

// Takes bank entries, not event keys, so the caller's right-hand entry must already include the
// offset of 18.
void ANIM_PlayHandAndFace(int figure, int32_t leftEntry, int32_t rightEntry) {
  Loop(ANIM_GetBodyPartRequest(kBodyPartRightHand, figure), ANIM_GetHandAnim(rightEntry), figure);
  Loop(ANIM_GetBodyPartRequest(kBodyPartLeftHand, figure), ANIM_GetHandAnim(leftEntry), figure);
}

void ANIM_PlayFaceExpr(int figure, int32_t entry) {
  Loop(ANIM_GetFaceRequest(figure), ANIM_GetFaceExprAnim(entry), figure);
}

void ANIM_OnFaceAnimEvent(EVArg figure, EVArg, EVArg high, EVArg low) {
  // Besides skipping figures without a face, this keeps the index within faceAnimations, which has
  // 65 slots (0 to 64).
  if (figure < 0 || figure > kLastBodyPartFigure) return;
  CBlendAnimRequest* request = ANIM_GetFaceRequest(static_cast<int>(figure));
  // The high half picks the entry and the low half names the script bank: high half 54 is the last
  // one accepted, 55 gives 0 and is ignored.
  const int32_t entry = ANIM_FaceAnimEntry(static_cast<int32_t>(high));
  if (!request || entry == 0) return;
  char bank[9];
  SCRIPT_FormatBankName(bank, static_cast<uint32_t>(low));
  // Played also without an animation: the face then shows its default pose.
  faceAnimations[figure] = SCRIPT_FindBankAnimation(bank, entry);
  // Play gets the address of the figure's own slot, which outlives this call as a local variable
  // would not. The flags are 0 here, where Loop passes kItemLoop.
  request->Play(&faceAnimations[figure], 1, static_cast<int32_t>(figure), 0, 1.0f, 0.0f, kBodyPartBlendFrames,
                nullptr);
  request->Start();
}

void ANIM_OnFaceExprEvent(EVArg figure, EVArg, EVArg high, EVArg) {
  if (figure < 0 || figure > kLastBodyPartFigure) return;
  // Here the high half is the expression key and the low half is not used.
  const int32_t entry = ANIM_FaceExprEntry(static_cast<int32_t>(high));
  if (entry == 0) return;
  Loop(ANIM_GetFaceRequest(static_cast<int>(figure)), ANIM_GetFaceExprAnim(entry), static_cast<int>(figure));
}

void ANIM_OnLeftHandEvent(EVArg figure, EVArg, EVArg high, EVArg low) {
  OnHandEvent(kBodyPartLeftHand, figure, high, low);
}

void ANIM_OnRightHandEvent(EVArg figure, EVArg, EVArg high, EVArg low) {
  OnHandEvent(kBodyPartRightHand, figure, high, low);
}
