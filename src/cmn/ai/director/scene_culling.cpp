/*
 * Measures the ground distance of match objects to the camera outside play and stops the animation
 * of unscripted ones that could hide the scripted ones. A camera switch raises sweepRequest in
 * g_Director, and the next pass that gets beyond its early return consumes it. The distances stay
 * in a shared array for DIR_GetCameraDistance, while DIR_FeedActorTarget separately gives the
 * camera manager a scripted player's position.
 */
#include "cmn/ai/director/scene_culling.h"

#include <cmath>

#include "anim/player/player_part.h"
#include "camera/camera_manager.h"
#include "camera/camera_rows.h"
#include "cmn/ai/director/director_state.h"
#include "cmn/ai/flow/game_flow.h"
#include "cmn/ai/skaters/skaters.h"
#include "cmn/ai/trajectory/ai_trajectory.h"
#include "cmn/ai/world/ai_object.h"
#include "cmn/ai/world/ai_world.h"
#include "replay/replay_manager.h"

namespace {

float cameraDistances[AI_OBJECTS] = {};

bool Scripted(const CAIObject* object) { return object && object->fields.scriptControlled; }

void StopAnimating(int index) {
  CPlayerAnimPartList* parts = ANIM_GetPlayerPartList();
  if (CAnimPart* part = parts ? parts->GetPart(index) : nullptr) part->SetFlag(kFlagControlMode, 0);
}

// Every other unscripted object with a path, not a goalie, within the reach on both axes.
void SweepAround(int centre) {
  // The trajectory of centre must exist; the culling pass has checked it before calling.
  const CFVector3 at = AITRAJ_Get(centre)->Position();
  for (int index = 0; index < AI_OBJECTS; ++index) {
    const CAIObject* object = AI_GetObject(index);
    const CAITrajectory* path = AITRAJ_Get(index);
    if (index == centre || !object || !path || Scripted(object) || object->Kind() == AI_KIND_GOALIE) continue;
    const CFVector3 p = path->Position();
    if (std::fabs(p.x - at.x) < DIR_SWEEP_REACH && std::fabs(p.z - at.z) < DIR_SWEEP_REACH) StopAnimating(index);
  }
}

}  // namespace

void DIR_OnCameraSwitch() {
  if (!GAMEFLOW_IsOutsidePlay()) return;
  g_Director.presentFlag = 0;
  g_Director.sweepRequest = 1;
}

void DIR_UpdateSceneCulling() {
  CameraRecord camera;
  CM_GetCameraMatrix(0, &camera);
  // Leaving here keeps the last distances and a pending sweepRequest for a later pass.
  if (!GAMEFLOW_IsOutsidePlay() || ReplayManager::State() != 1) return;
  float farthestScripted = 0.0f;
  for (int index = 0; index < AI_OBJECTS; ++index) {
    // Cleared first so that an object without a trajectory reads 0 instead of an old distance.
    cameraDistances[index] = 0.0f;
    const CAITrajectory* path = AITRAJ_Get(index);
    if (!path) continue;
    const CFVector3 p = path->Position();
    cameraDistances[index] = std::hypot(p.x - camera.eye.x, p.z - camera.eye.z);
    const CAIObject* object = AI_GetObject(index);
    if (!Scripted(object)) continue;
    if (cameraDistances[index] > farthestScripted) farthestScripted = cameraDistances[index];
    if (g_Director.sweepRequest) SweepAround(index);
  }
  // A second loop is needed because the farthest scripted distance is known only after the first.
  // With that at 900, an unscripted object at 700 stops and one at 900 does not; with no scripted
  // object the limit is 0 and nothing stops. Goalies are not spared here, unlike in SweepAround.
  for (int index = 0; index < AI_OBJECTS; ++index) {
    const CAIObject* object = AI_GetObject(index);
    if (object && !Scripted(object) && AITRAJ_Get(index) && cameraDistances[index] < farthestScripted)
      StopAnimating(index);
  }
  g_Director.sweepRequest = 0;
}

void DIR_FeedActorTarget() {
  for (int handle = 0; handle < SKATER_PLAYERS; ++handle) {
    const CAITrajectory* path = AITRAJ_Get(handle);
    if (!path || !Scripted(AI_GetObject(handle))) continue;
    const CFVector3 p = path->Position();
    CM_SetActorTarget(Vector3{p.x, p.y, p.z});
    return;
  }
}

float DIR_GetCameraDistance(int object) {
  return object >= 0 && object < AI_OBJECTS ? cameraDistances[object] : 0.0f;
}
