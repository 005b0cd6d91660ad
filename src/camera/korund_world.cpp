/*
 * Answers the camera behaviours by querying the AI, the game flow, the renderer and the camera
 * rows at each call and copying the results into plain values. No match data is kept between
 * calls; the state held here is the pointer to the world in use, which KORUND_World reads every
 * time. FocusPlayer asks through the virtual Puck, so a replacement that overrides Puck alone also
 * changes the followed player.
 */
#include "camera/korund_world.h"

#include "camera/camera_hilights.h"
#include "camera/camera_rows.h"
#include "cmn/ai/flow/game_flow.h"
#include "cmn/ai/state/match_state.h"
#include "cmn/ai/world/ai_object.h"
#include "cmn/ai/world/ai_world.h"
#include "cmn/render_qxgl/render_scene.h"
#include "platform/settings/settings.h"

namespace {

Vector3 ToVector(const CFVector3& v) { return {v.x, v.y, v.z}; }

KorundWorld theMatchWorld;
KorundWorld* theWorld = nullptr;

}  // namespace

bool KorundWorld::Puck(KorundPuck* out) const {
  tPuck* puck = AI_GetPuck();
  if (!puck) return false;
  const CFVector3 at = puck->Position();
  const CFVector3 next = puck->PredictPosition(1.0f);
  out->position = ToVector(at);
  // The difference between the point predicted one step ahead and the present one: x 100 now and
  // 112 predicted gives 12. Height is left out of the velocity but kept in the position.
  out->velocity = {next.x - at.x, 0.0f, next.z - at.z};
  out->controlled = puck->puck.held != 0;
  out->carrier = puck->puck.owner >= 0 ? puck->puck.owner : -1;
  return true;
}

bool KorundWorld::Player(int handle, KorundPlayer* out) const {
  tPlayer* player = AI_GetPlayer(handle);
  if (!player) return false;
  const CFVector3 at = player->Position();
  const CFVector3 next = player->PredictPosition(1.0f);
  out->position = ToVector(at);
  out->velocity = {next.x - at.x, 0.0f, next.z - at.z};
  out->sideFlag = player->Side() != 0;
  return true;
}

// The match keeps no play record naming the followed player apart from the
// puck's owner: the carrier is the one followed.
int KorundWorld::FocusPlayer() const {
  KorundPuck puck;
  return Puck(&puck) ? puck.carrier : -1;
}

int KorundWorld::PlayState() const { return GAMEFLOW_GetState(); }

// Stand-in: the team records' byte 32 is not kept by the match yet; 0 picks the second player.
int KorundWorld::TeamRecordByte(int) const { return 0; }

bool KorundWorld::TargetPosition(int code, Vector3* out) const { return CM_GetTargetPosition(code, out); }

void KorundWorld::SetAimBone(const char* name) const { CM_SetAimBone(name); }

void KorundWorld::SetAimShift(float shift) const { CM_SetPublishedShift(shift); }

bool KorundWorld::EndsFlag() const { return GAME_GetEndsFlag(); }

bool KorundWorld::LargeRink() const { return RENDER_IsLargeRink(); }

bool KorundWorld::ZoomCondition() const { return CM_GetShotZoomFlag() && g_Settings.details.autoZoom != 0; }

Vector3 KorundWorld::ShotReference() const {
  const float* point = CM_GetShotReference();
  return point ? Vector3{point[0], point[1], point[2]} : Vector3{0, 0, 0};
}

KorundWorld& KORUND_World() { return theWorld ? *theWorld : theMatchWorld; }

// The pointer is stored as given and never deleted here, so the caller keeps the object alive
// until another world, or null, is set.
void KORUND_SetWorld(KorundWorld* world) { theWorld = world; }
