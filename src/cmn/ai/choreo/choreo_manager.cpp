/*
 * Records the match objects during live play and drives their render paths and animation parts
 * from those records during a replay. CHOREO_Create allocates the one shared Choreography and
 * registers three callbacks with the replay provider. CHOREO_Record builds and submits a record;
 * CHOREO_OnReplayMode takes over the paths, requests and parts in modes 4 and 5 and gives them
 * back in mode 1. Between those, CHOREO_Play sets the clocks, builds a frame and applies it handle
 * by handle. The callbacks do nothing while no Choreography exists.
 */
#include "cmn/ai/choreo/choreo_manager.h"

#include <memory>

#include "anim/parts/anim_part.h"
#include "anim/player/head_look.h"
#include "anim/player/player_part.h"
#include "anim/player/player_request.h"
#include "cmn/ai/ai_objects.h"
#include "cmn/ai/bench/bench.h"
#include "cmn/ai/bench/seats.h"
#include "cmn/ai/director/director_services.h"
#include "cmn/ai/helmets/helmets.h"
#include "cmn/ai/locomotion/locomotion.h"
#include "cmn/ai/puck/puck_possession.h"
#include "cmn/ai/puck/puck_trajectory.h"
#include "cmn/ai/trajectory/ai_trajectory.h"
#include "cmn/ai/trajectory/choreo_trajectory.h"
#include "cmn/ai/world/ai_object.h"
#include "cmn/ai/world/ai_world.h"
#include "cmn/ai/world/object_queries.h"
#include "cmn/render_qxgl/player_objects.h"
#include "platform/events/event_dispatcher.h"
#include "platform/math/rand.h"
#include "platform/runtime/print.h"
#include "replay/data_provider.h"

static_assert(CHOREO_RECORD_BYTES <= REPLAY_PROVIDER_RECORD_BYTES, "the recorder must take the largest frame record");

namespace {

constexpr int kLastFigure = 43;
constexpr int kReplayEvent = 8;
constexpr intptr_t kReplayEventType = 3;
// With kCutValues this makes the range 44 to 48, which CHOREO_OnEvent8 both posts and ignores.
constexpr intptr_t kFirstCutValue = 44;
constexpr uint32_t kCutValues = 5;
constexpr int32_t kRecordsPerPrint = 40 * 60;  // the first record, then once a minute of live play
constexpr float kBenchIdleRate = 0.8f;
constexpr float kBenchIdleRateStep = 0.001f;
constexpr uint32_t kBenchIdleRates = 400;
constexpr uint32_t kBenchIdleStarts = 50;
constexpr float kBenchIdleWindowEnd = 2.0f;
constexpr int32_t kStickInHand = 1;
// A net's render origin sits this far behind its AI position along its own axis.
constexpr float kNetRenderOffset = 8.0f;

// The figures beyond the match objects (parts 47-64) are cleared while a replay plays.
constexpr int kExtraParts = kPlayerFigures - CHOREO_HANDLES;

// The trajectories keep the address of manager.clockA, so this object must not move once
// CHOREO_Create has set them up. The manager is declared before them and is therefore destroyed
// after them.
struct Choreography {
  CChoreoManager manager;
  CChoreoTrajectory trajectories[CHOREO_HANDLES];
  DataProvider* provider = nullptr;
  ChoreoFrame frame;
  ChoreoPose shown[CHOREO_HANDLES];
  ChoreoBenchIdle benchIdle[CHOREO_HANDLES];
  uint8_t record[CHOREO_RECORD_BYTES];
  int32_t savedExtraModes[kExtraParts] = {};
};

std::unique_ptr<Choreography> choreography;
// Kept outside Choreography so that CHOREO_GetRecordStats can return a reference even when none
// exists.
ChoreoRecordStats stats;

// Null when there is no part list or no such part, so callers test the result.
CPlayerAnimPart* PartOf(int handle) {
  CPlayerAnimPartList* list = ANIM_GetPlayerPartList();
  return list ? static_cast<CPlayerAnimPart*>(list->GetPart(handle)) : nullptr;
}

ChoreoAnim FromItem(const CAnimQueueItem& item) {
  ChoreoAnim anim;
  anim.id = item.userValue;
  anim.length = static_cast<int32_t>(item.frameCount);
  anim.time = item.frame;
  anim.frozen = (item.flags & kItemFrozen) != 0;
  anim.looping = (item.flags & kItemLoop) != 0;
  anim.rate = item.rate;
  anim.blendIn = item.blendLength;
  CAnimQueueItem& live = const_cast<CAnimQueueItem&>(item);
  const float progress = live.BlendProgress(0);
  // An item part-way through its blend records its progress, such as 0.25. One with no blend
  // length, or whose progress is not above 0, records full weight.
  anim.weight = item.blendLength > 0.0f && progress > 0.0f ? progress : 1.0f;
  return anim;
}

// The current request: the request's newest item when it plays one, else the
// locomotion's animation node.
void ReadAnimation(const CAIObject& object, ChoreoFigure& figure) {
  const CAnimRequest* request = static_cast<const tThinkingBiped&>(object).AnimationRequest();
  if (request && request->head) {
    figure.primary = FromItem(*request->head);
    figure.mirrored = (request->head->flags & kItemMirrored) != 0;
    // A single item is fully described by the primary animation. With more, the head is stored
    // again as layer 0 and the items after it follow until CHOREO_MAX_LAYERS is reached; the rest
    // are left out.
    if (request->QueueLength() > 1) {
      const CAnimQueueItem* item = request->head;
      for (; item && figure.layerCount < CHOREO_MAX_LAYERS; item = item->next)
        figure.layers[figure.layerCount++] = FromItem(*item);
    }
    return;
  }
  const LocoAnimNode* node = LOCO_GetAnimNode(object.Handle());
  // The primary animation keeps its defaults here, as the locomotion has nothing to show.
  if (!node || node->animation < 0) return;
  ChoreoAnim& anim = figure.primary;
  anim.id = node->animation;
  anim.time = node->currentTime;
  anim.length = static_cast<int32_t>(node->endTime);
  anim.looping = node->loops != 0;
  // The node's speed is the inverse of the recorded rate: a speed of 2 gives 0.5. A speed of 0 or
  // less is recorded as frozen with rate 0, which avoids the division and makes playback hold the
  // time.
  anim.frozen = !(node->speed > 0.0f);
  anim.rate = anim.frozen ? 0.0f : 1.0f / node->speed;
  figure.mirrored = (node->flags & kItemMirrored) != 0;
}

// Returns false for a hidden figure, which then gets no chunk; playback finds the handle in
// neither record and hides it too.
bool ReadFigure(const CAIObject& object, ChoreoFigure& figure) {
  const int handle = object.Handle();
  const int mode = SEATS_GetControlMode(handle);
  if (mode == SEAT_CONTROL_HIDDEN) return false;
  const CAITrajectory* trajectory = AITRAJ_Get(handle);
  const CFVector3 at = trajectory ? trajectory->Position() : object.Position();
  figure.handle = handle;
  figure.x = at.x;
  figure.z = at.z;
  figure.attach = object.Kind() == AI_KIND_SKATER || object.Kind() == AI_KIND_GOALIE ? kStickInHand : 0;
  // A bench figure needs only its side and z from here, since playback takes its line and facing
  // from the rink and its animation from the bench idle. An x of exactly 0 counts as the negative
  // side.
  if (mode == SEAT_CONTROL_IN_PLACE) {
    figure.kind = CHOREO_CHUNK_BENCH;
    // The handle test comes first because the cast to tPlayer holds only below AI_REFEREE.
    figure.mirrored = handle < AI_REFEREE && static_cast<const tPlayer&>(object).Handedness() == 0;
    figure.benchNegative = at.x <= 0.0f;
    return true;
  }
  figure.kind = CHOREO_CHUNK_FIGURE;
  figure.facing = (trajectory ? trajectory->Facing() : object.Heading()).Value();
  ReadAnimation(object, figure);
  if (const CPlayerAnimPart* part = PartOf(handle)) figure.partFlags = part->IsStickAlignOn();
  figure.helmetOn = true;
  if (CHOREO_IsSkater(handle)) {
    const int slot = static_cast<const tSkater&>(object).skater.helmetSlot;
    // The scene figure shows the helmet or not; without a figure, the loose helmet tells.
    const PlayerRenderEntry* scene = object.Figure();
    figure.helmetOn = scene ? scene->helmetOn != 0 : slot < 0;
    // A loose helmet's pose is recorded only when the skater has a helmet slot and the helmet is
    // not on his head. Without a matrix for the slot, the figure is recorded bareheaded with no
    // helmet pose.
    if (slot >= 0 && !figure.helmetOn) {
      if (const Matrix4* matrix = HELMET_GetMatrix(slot)) {
        figure.hasHelmet = true;
        figure.helmetRotation = ANIM_RotationOfScaled(matrix->m);
        figure.helmetPosition = {(*matrix)(3, 0), (*matrix)(3, 1), (*matrix)(3, 2)};
      }
    }
  }
  return true;
}

ChoreoRink Rink() { return {BENCH_GetLineDistance(), BENCH_GetFacing().Value(), AI_GetCoachHeight()}; }

// The bench idle: a running idle within its window is only advanced, else
// animation 226 starts again, looping, at a rate and frame drawn from the
// platform generator.
void PlayBenchIdle(int handle, const CChoreoClock& clock) {
  // Called for each played frame of a bench figure, so it must leave a running idle alone. The
  // clock can also move backwards in a replay: elapsed is then negative and the idle starts
  // afresh.
  ChoreoBenchIdle& idle = choreography->benchIdle[handle];
  const float length = LOCO_AnimationFrames(CHOREO_BENCH_IDLE_ANIMATION);
  if (idle.playing && clock.rateA > 0) {
    // The idle loops from its start frame: it runs on for one length (and the
    // window's two frames) since it started, whatever frame it started at.
    const float elapsed =
        idle.rate * static_cast<float>(clock.value - idle.startClock) / static_cast<float>(clock.rateA);
    // For an animation of 100 frames, the idle runs until elapsed passes 102.
    if (elapsed >= 0.0f && elapsed <= length + kBenchIdleWindowEnd) return;
  }
  idle.playing = true;
  // The rate falls between 0.8 and 1.199 and the start frame between 0 and 49, which keeps the
  // bench figures from moving in step.
  idle.rate = kBenchIdleRate + static_cast<float>(RAND_next() % kBenchIdleRates) * kBenchIdleRateStep;
  idle.startTime = static_cast<float>(RAND_next() % kBenchIdleStarts);
  idle.startClock = clock.value;
}

// Clearing the bench idle makes it start anew if the figure comes back. The trajectory keeps its
// last pose, as control mode 0 is what hides the figure.
void Hide(int handle) {
  choreography->shown[handle] = ChoreoPose{};
  choreography->benchIdle[handle] = ChoreoBenchIdle{};
  if (CPlayerAnimPart* part = PartOf(handle)) part->SetControlMode(0);
}

void ApplyFigure(int handle, const ChoreoPose& pose) {
  choreography->trajectories[handle].SetPoseFacing(pose.position, pose.velocity, CAngle(pose.facing));
  choreography->shown[handle] = pose;
  const CAIObject* object = AI_GetObject(handle);
  if (PlayerRenderEntry* scene = object && CHOREO_IsSkater(handle) ? object->Figure() : nullptr)
    scene->helmetOn = pose.helmetOn ? 1 : 0;
  // Leaving the bench drops the idle, so a later return does not resume from an old start clock.
  if (pose.benchIdle) PlayBenchIdle(handle, choreography->manager.clockA);
  else choreography->benchIdle[handle] = ChoreoBenchIdle{};
  if (CPlayerAnimPart* part = PartOf(handle)) {
    // The second flag stays on, as CChoreoManager::SetPlayback set it for the skaters; only the
    // first follows the record.
    part->SetFlags(pose.partFlags, true);
    part->SetControlMode(pose.controlMode);
  }
}

void ApplyPuck(const ChoreoPose& pose) {
  choreography->trajectories[AI_PUCK].SetPoseQuaternion(pose.position, pose.velocity, pose.rotation);
  choreography->shown[AI_PUCK] = pose;
  if (const tPuck* puck = AI_GetPuck())
    if ((puck->puck.held != 0) != pose.held) PUCK_SetRenderFlag(pose.held);
}

// May return null, in which case the handle's choreography trajectory is not attached.
CTrajectory* RenderPath(int handle) {
  if (handle == AI_PUCK) return AI_GetPuckTrajectory();
  CAIObject* object = AI_GetObject(handle);
  return object ? &object->Trajectory() : nullptr;
}

void CHOREO_SaveExtraParts() {
  for (int i = 0; i < kExtraParts; ++i)
    if (CPlayerAnimPart* part = PartOf(CHOREO_HANDLES + i)) {
      // The mode is read before it is set to 0, because CHOREO_RestoreExtraParts needs the live
      // value.
      choreography->savedExtraModes[i] = part->controlMode;
      part->SetControlMode(0);
    }
}

void CHOREO_RestoreExtraParts() {
  for (int i = 0; i < kExtraParts; ++i)
    if (CPlayerAnimPart* part = PartOf(CHOREO_HANDLES + i)) part->SetControlMode(choreography->savedExtraModes[i]);
}

void EmptyRequest(int handle) {
  if (CPlayerAnimRequest* request = ANIM_GetPlayerRequestA(handle)) request->ClearQueue();
}

}  // namespace

void CChoreoClock::SetRate(int32_t unitsPerSecond, int32_t unitsPerStep) {
  CClock::SetRate(unitsPerSecond, unitsPerStep);
  value = 0;
}

// Both clocks run in the game timer's units from time 0, and CHOREO_Play sets them to the same
// time.
CChoreoManager::CChoreoManager() {
  clockA.SetRate(CGameTimer::kUnitsPerSecond, CGameTimer::kUnitsPerStep);
  clockB.SetRate(CGameTimer::kUnitsPerSecond, CGameTimer::kUnitsPerStep);
}

void CChoreoManager::SetPlayback(bool on) {
  CPlayerAnimRequestManager* requests = ANIM_GetPlayerRequestManagerA();
  CPlayerAnimPartList* parts = ANIM_GetPlayerPartList();
  playback = on ? 1 : 0;
  if (requests) {
    if (on) {
      // The list is saved before the requests are attached to the current one, or there would be
      // nothing to go back to.
      savedPartList = requests->list;
      if (parts) requests->AttachToPartList(parts);
      // Only the first request's clocks are saved, and switching off gives that pair to every
      // request. This relies on all requests sharing the same two clocks during live play.
      if (CAnimRequest* first = requests->GetRequest(0)) {
        savedClocks[0] = first->clock;
        savedClocks[1] = first->clock2;
      }
      for (int i = 0; i < requests->count; ++i)
        if (CAnimRequest* request = requests->GetRequest(i)) request->SetCallbacks(&clockA, &clockB);
    } else {
      if (savedPartList) requests->AttachToPartList(savedPartList);
      for (int i = 0; i < requests->count; ++i)
        if (CAnimRequest* request = requests->GetRequest(i)) request->SetCallbacks(savedClocks[0], savedClocks[1]);
      savedPartList = nullptr;
    }
  }
  if (on) {
    savedPause = ANIM_GetHeadTracking();
    ANIM_SetPlayerAnimPaused(1);
  } else {
    ANIM_SetPlayerAnimPaused(savedPause);
  }
  for (int handle = 0; handle < AI_REFEREE; ++handle)
    if (CHOREO_IsSkater(handle))
      if (CPlayerAnimPart* part = PartOf(handle)) part->SetFlags(on, on);
}

// A second call changes nothing, so the trajectories, the provider and the counts of the running
// match survive.
void CHOREO_Create() {
  if (choreography) return;
  choreography = std::make_unique<Choreography>();
  for (int handle = 0; handle < CHOREO_HANDLES; ++handle)
    choreography->trajectories[handle].Init(handle, &choreography->manager.clockA);
  // Registered last, once the state that the callbacks use is in place.
  choreography->provider = DataProviderManager::Register(CHOREO_Record, CHOREO_Play, CHOREO_OnReplayMode, "Choreo");
  stats = ChoreoRecordStats{};
}

// The counts are printed before they are cleared. A provider callback that comes after the reset
// finds no Choreography and returns.
void CHOREO_Destroy() {
  if (choreography)
    PRINT_print(PRINT_GENERAL, "CHOREO_Destroy - %d frame records, largest %d bytes, %d not taken\n", stats.records,
                stats.largestBytes, stats.refused);
  choreography.reset();
  stats = ChoreoRecordStats{};
}

bool CHOREO_Exists() { return choreography != nullptr; }

CChoreoManager* CHOREO_GetManager() { return choreography ? &choreography->manager : nullptr; }

// The pointer is valid until CHOREO_Destroy; a handle outside the array gives null.
CChoreoTrajectory* CHOREO_GetTrajectory(int handle) {
  return choreography && handle >= 0 && handle < CHOREO_HANDLES ? &choreography->trajectories[handle] : nullptr;
}

DataProvider* CHOREO_GetProvider() { return choreography ? choreography->provider : nullptr; }

const ChoreoPose* CHOREO_GetShown(int handle) {
  return choreography && handle >= 0 && handle < CHOREO_HANDLES ? &choreography->shown[handle] : nullptr;
}

const ChoreoBenchIdle* CHOREO_GetBenchIdle(int handle) {
  return choreography && handle >= 0 && handle < CHOREO_HANDLES ? &choreography->benchIdle[handle] : nullptr;
}

const ChoreoRecordStats& CHOREO_GetRecordStats() { return stats; }

// Needs no Choreography, only the match objects. Figures come first, then both nets, the puck and
// the end mark. Inactive or hidden figures are left out, but nets and puck are written even
// without a trajectory, with their default values. Running out of room is checked once at the end
// and gives size 0.
int CHOREO_BuildRecord(uint8_t* buffer, int capacity) {
  ChoreoWriter writer(buffer, capacity);
  for (int handle = 0; handle <= kLastFigure; ++handle) {
    const CAIObject* object = AI_GetObject(handle);
    ChoreoFigure figure;
    if (object && object->fields.active && ReadFigure(*object, figure)) writer.Figure(figure);
  }
  for (int handle : {AI_NET_0, AI_NET_1}) {
    ChoreoNet net;
    net.handle = handle;
    if (const CAITrajectory* trajectory = AITRAJ_Get(handle)) {
      net.x = trajectory->Position().x;
      net.z = trajectory->Position().z;
      net.facing = trajectory->Facing().Value();
    }
    writer.Net(net);
  }
  ChoreoPuck puck;
  if (const tPuck* object = AI_GetPuck()) puck.held = object->puck.held != 0;
  if (const CPuckTrajectory* trajectory = PUCKTRJ_Get()) {
    const CFVector3& at = trajectory->Position();
    puck.x = at.x;
    puck.y = at.y;
    puck.z = at.z;
    puck.rotation = trajectory->puck.state.orientation;
    // Playback uses this value as the fraction of the step at which the puck reached
    // contactVector, and bends its path there.
    puck.contactValue = trajectory->puck.contactValue;
    const CFVector3& contact = trajectory->puck.contactVector;
    puck.contactVector = {contact.x, contact.y, contact.z};
  }
  writer.Puck(puck);
  writer.End();
  return writer.Failed() ? 0 : writer.Size();
}

void CHOREO_Record() {
  if (!choreography) return;
  const int size = CHOREO_BuildRecord(choreography->record, CHOREO_RECORD_BYTES);
  // The tests run in this order so that Submit is reached only with a record that fitted and a
  // provider to take it. Any failure counts as one refused record and leaves the size figures
  // alone.
  if (size == 0 || !choreography->provider || !choreography->provider->Submit(choreography->record, size, 0)) {
    ++stats.refused;
    return;
  }
  ++stats.records;
  stats.lastBytes = size;
  if (size > stats.largestBytes) stats.largestBytes = size;
  // True for records 1, 2401, 4801 and so on.
  if (stats.records % kRecordsPerPrint == 1)
    PRINT_print(PRINT_GENERAL, "CHOREO_Record - %d frame records, last %d bytes, largest %d bytes\n", stats.records,
                stats.lastBytes, stats.largestBytes);
}

// A call without frames or with flags set is ignored, which leaves the last frame on show.
void CHOREO_Play(const ReplayPlaybackInfo* frames) {
  if (!choreography || !frames || frames->flags != 0) return;
  CChoreoManager& manager = choreography->manager;
  // The clocks are set before any pose is applied, because PlayBenchIdle measures its elapsed time
  // on clockA and the trajectories run on it.
  manager.clockA.SetTime(frames->playbackTime);
  manager.clockB.SetTime(frames->playbackTime);
  ChoreoFrame& frame = choreography->frame;
  // The fraction arrives in hundredths: 50 becomes 0.5.
  CHOREO_BuildFrame(static_cast<const uint8_t*>(frames->payload), frames->size,
                    static_cast<const uint8_t*>(frames->nextPayload), frames->nextSize,
                    static_cast<float>(frames->fraction) * 0.01f, Rink(), frame);
  if (frame.refused) {
    PRINT_print(PRINT_GENERAL, "CHOREO_Play - a frame record was refused: the figures are hidden\n");
    DIR_SetPresentFlag(0);
  }
  for (int handle = 0; handle < CHOREO_HANDLES; ++handle) {
    if (handle == AI_CROWD_GUY) continue;
    const ChoreoPose& pose = frame.pose[handle];
    const bool figure = handle <= kLastFigure;
    // A refused frame hides the figures, but the nets and the puck stay where the last good frame
    // put them.
    if (frame.refused || pose.presence == CHOREO_IN_NEITHER) {
      if (figure) Hide(handle);
      continue;
    }
    if (figure) ApplyFigure(handle, pose);
    else if (handle == AI_PUCK) ApplyPuck(pose);
    else {
      // The negative offset puts the net's render origin 8 units behind the recorded AI position.
      choreography->trajectories[handle].SetPoseFacingOffset(pose.position, pose.velocity, CAngle(pose.facing),
                                                             -kNetRenderOffset);
      choreography->shown[handle] = pose;
    }
  }
}

void CHOREO_OnReplayMode(int mode) {
  if (!choreography) return;
  CChoreoManager& manager = choreography->manager;
  // Both modes start a replay in the same way. The requests are emptied so that live animations do
  // not carry on into it, and the shown poses and bench idles start clean. Modes other than 4, 5
  // and 1 are ignored.
  if (mode == 4 || mode == 5) {
    manager.SetPlayback(true);
    for (int handle = 0; handle < CHOREO_HANDLES; ++handle) {
      if (CTrajectory* path = RenderPath(handle)) choreography->trajectories[handle].Attach(path);
      EmptyRequest(handle);
      choreography->shown[handle] = ChoreoPose{};
      choreography->benchIdle[handle] = ChoreoBenchIdle{};
    }
    CHOREO_SaveExtraParts();
    DIR_SetPresentFlag(0);
  } else if (mode == 1) {
    DIR_SetPresentFlag(0);
    manager.SetPlayback(false);
    // The render paths are released and the requests emptied again, so no replay animation is left
    // when live play resumes.
    for (int handle = 0; handle < CHOREO_HANDLES; ++handle) {
      choreography->trajectories[handle].Detach();
      EmptyRequest(handle);
    }
    CHOREO_RestoreExtraParts();
    // ApplyFigure wrote the scene figures' helmet flags from the records, so they have to be
    // brought back in line with the live helmets.
    HELMET_SyncHeadFlags();
  }
}

void CHOREO_InstallEventHandler() { EVAddHandler(kReplayEvent, CHOREO_OnEvent8); }

void CHOREO_OnEvent8(intptr_t a, intptr_t b, intptr_t type, intptr_t value) {
  // The handler's own posts carry a cut value: answering them would post forever.
  if (type != kReplayEventType || (value >= kFirstCutValue && value < kFirstCutValue + kCutValues)) return;
  // The value changes every 256 clock units: a time of 1000 gives 3 and posts 47, and 1280 gives
  // 5, wraps to 0 and posts 44. The unsigned cast keeps the remainder from being negative, which
  // would fall outside the ignored range.
  const uint32_t now = static_cast<uint32_t>(g_ZYVTimer.simClock.Now());
  EVPost(a, b, kReplayEvent, type, kFirstCutValue + static_cast<intptr_t>((now / 256) % kCutValues));
}
