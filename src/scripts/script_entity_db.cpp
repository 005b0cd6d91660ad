/*
 * Holds the pool of players that script entities run on, most of them bound at construction to an
 * object of the render world, along with the animation players and the director player that drive
 * them. FindEntityPlayer matches a request's kind and selector to a player of the pool, or gives
 * null. A single database exists at a time: SCRIPTDB_Create makes it, SCRIPTDB_Get hands it out
 * and SCRIPTDB_Destroy ends it. Construction and teardown both depend on their order, since the
 * players point at one another.
 */
#include "scripts/script_entity_db.h"

#include "anim/player/player_part.h"
#include "cmn/render_qxgl/player_objects.h"
#include "cmn/render_qxgl/render_scene.h"
#include "cmn/render_qxgl/render_trajectory.h"
#include "platform/files/file.h"
#include "platform/files/fileloc.h"
#include "platform/memory/heap.h"
#include "scripts/script_memory.h"

namespace {

constexpr uint32_t kDatabaseFlags = 1037;
constexpr uint32_t kFaceIndexFlags = 1;
constexpr int kPropGap = 17;  // the prop slot without an entity player
// Object slots from 7 up are props; the four free trajectories take the slots just below, 3 to 6.
constexpr int kFirstProp = 7;
constexpr int kFreeTrajectories = 4;
// The player kind each selector 4..8 wants.
constexpr int kSelectorKinds[] = {2, 3, 4, 6, 7};
constexpr int kFirstKindSelector = 4;

CZYVScriptEntityDatabase* theDatabase = nullptr;

template <typename T, typename... Args>
T* NewEntity(const char* tag, Args&&... args) {
  return SCRIPT_New<T>(tag, kDatabaseFlags, static_cast<Args&&>(args)...);
}

}  // namespace

CZYVScriptEntityDatabase::CZYVScriptEntityDatabase(CBankFileScriptDataManager* bank, ScriptMemberSource& source)
    : slots_(SCRIPTDB_ARCHIVE, source) {
  // Without a running file system (a director test) there is no face index.
  if (FILESYS_isrunning()) faceData_ = FILELOC_loadquiet(SCRIPTDB_FACE_INDEX, kFaceIndexFlags);
  // The length comes from the heap block itself. The data stays loaded as long as the database.
  if (faceData_) KeyedBank_ReadIndex(&faceBank_, faceData_, static_cast<int32_t>(MEM_size(faceData_)), -1);
  // Made first, because the cameras and the director player below are given these pointers.
  for (CZYVAnimScriptPlayer*& player : anim_) player = NewEntity<CZYVAnimScriptPlayer>("CZYVAnimScriptPlayer", this);
  for (int i = 0; i < SCRIPTDB_PLAYERS; ++i)
    skeletons_[i] = NewEntity<CAnimScriptSkeletonPlayer>("CAnimScriptSkeletonPlayer", ANIM_GetPlayerTrajectory(i), i,
                                                         RENDER_GetPlayerObject(i));
  for (int i = 0; i < SCRIPTDB_CAMERAS; ++i)
    cameras_[i] = NewEntity<CAnimScriptCameraPlayer>("CAnimScriptCameraPlayer", anim_[i], i);
  for (int i = 0; i < SCRIPTDB_LIGHTS; ++i) {
    lights_[i] = NewEntity<CAnimScriptLightPlayer>("CAnimScriptLightPlayer", RENDER_GetLightTrajectory(i));
    // A light is bound to its trajectory but hands control back to its controller.
    if (lights_[i]) lights_[i]->SetReturnObject(RENDER_GetLightController(i));
  }
  // Slots run puck, nets, free trajectories, props. Slot 3 gets free trajectory 0 and slot 6
  // number 3. Slot 7 gets prop 0 and slot 23 prop 16, but slot 24 gets prop 18: 24 - 7 reaches the
  // gap at 17, so one is added from there on.
  for (int i = 0; i < SCRIPTDB_OBJECTS; ++i) {
    CTrajectory* bound = nullptr;
    if (i == SCRIPTDB_PUCK) bound = RENDER_GetPuckObject();
    else if (i < kFirstProp - kFreeTrajectories) bound = RENDER_GetNetTraj(i - SCRIPTDB_FIRST_NET);
    else if (i < kFirstProp) bound = RENDER_GetFreeTrajectory(i - (kFirstProp - kFreeTrajectories));
    else bound = RENDER_GetPropTrajectory(i - kFirstProp < kPropGap ? i - kFirstProp : i - kFirstProp + 1);
    objects_[i] = NewEntity<CAnimScriptObjectPlayer>("CAnimScriptObjectPlayer", bound);
  }
  for (int i = 0; i < SCRIPTDB_LIGHT_EFFECTS; ++i)
    effects_[i] = NewEntity<CAnimScriptLightEffectPlayer>("CAnimScriptLightEffectPlayer",
                                                          static_cast<CTrajectory*>(RENDER_GetColour3Trajectory(i)));
  for (int i = 0; i < SCRIPTDB_FIREWORKS; ++i)
    fireworks_[i] = NewEntity<CAnimScriptFireworkPlayer>("CAnimScriptFireworkPlayer",
                                                         static_cast<CTrajectory*>(RENDER_GetColour1Trajectory(i)));
  CAnimScriptPlayer* players[DIRPLAY_PLAYERS] = {anim_[0], anim_[1]};
  // Made last, as it needs the finished animation players.
  dir_ = NewEntity<CZYVDirScriptPlayer>("CZYVDirScriptPlayer", bank, players, DIRPLAY_PLAYERS);
}

CZYVScriptEntityDatabase::~CZYVScriptEntityDatabase() {
  // The render world and the cameras end before the database: the objects the
  // entities hold are gone, so a script still playing hands nothing back.
  auto forget = [](CZYVAnimScriptEntityPlayer* player) {
    // Pool members may be null, here as in the lookups below.
    if (!player) return;
    player->SetReturnObject(nullptr);
    player->SetBoundObject(nullptr);
  };
  // Has to come before the director player is deleted and the animation players are stopped, as
  // either could otherwise reach for the lost objects.
  for (auto* player : skeletons_) forget(player);
  for (auto* player : cameras_) forget(player);
  for (auto* player : lights_) forget(player);
  for (auto* player : objects_) forget(player);
  for (auto* player : effects_) forget(player);
  for (auto* player : fireworks_) forget(player);
  // Goes first among the players, because it holds pointers to the animation players.
  SCRIPT_Delete(dir_);
  for (CZYVAnimScriptPlayer* player : anim_) {
    // Stopped while the entity players they drive still exist.
    if (player) player->Stop();
  }
  for (auto* player : skeletons_) SCRIPT_Delete(player);
  for (auto* player : cameras_) SCRIPT_Delete(player);
  for (auto* player : lights_) SCRIPT_Delete(player);
  for (auto* player : objects_) SCRIPT_Delete(player);
  for (auto* player : effects_) SCRIPT_Delete(player);
  for (auto* player : fireworks_) SCRIPT_Delete(player);
  // Deleted after the cameras, which were given pointers to them.
  for (auto* player : anim_) SCRIPT_Delete(player);
  // Unloaded after the players, so none is left that could be using a slot's contents.
  for (int slot = 0; slot < SCRIPTSLOT_COUNT; ++slot) slots_.SlotUnload(slot);
  // The index was read from faceData_, so it is cleared before that block is freed.
  KeyedBank_Clear(&faceBank_);
  if (faceData_) MEM_free(faceData_);
}

template <typename T>
T* CZYVScriptEntityDatabase::FirstIdle(T* const* players, int first, int last) const {
  // last is included, so equal bounds test one fixed slot.
  for (int i = first; i <= last; ++i)
    if (players[i] && !players[i]->IsPlaying()) return players[i];
  return nullptr;
}

// Choosing a player does not reserve it: a second call with the same request can return the same
// one until it has started playing.
CAnimScriptEntityPlayer* CZYVScriptEntityDatabase::FindEntityPlayer(ANIMSCRIPT_ENTITY_REQUEST* request) {
  const ANIMSCRIPT_ENTITY* entity = request ? request->entity : nullptr;
  if (!entity) return nullptr;
  const int selector = entity->selector;
  switch (entity->kind) {
    case 0: {
      // Selectors 4 to 8 map to kinds by table: 4 gives kind 2, 6 gives 4 and 8 gives 7. Others
      // have no player.
      if (selector < kFirstKindSelector || selector >= kFirstKindSelector + 5) return nullptr;
      const int kind = kSelectorKinds[selector - kFirstKindSelector];
      // Takes the first idle skeleton of that kind, in player order.
      for (CAnimScriptSkeletonPlayer* player : skeletons_)
        if (player && !player->IsPlaying() && player->PlayerKind() == kind) return player;
      return nullptr;
    }
    case 1:
      // Cameras are given out without the idle test, so one already playing can be returned.
      return cameras_[request->entityId == -1 ? 0 : 1];
    case 2:
      // The selector is the light's own index; a busy light is not replaced by another.
      return selector < SCRIPTDB_LIGHTS ? FirstIdle(lights_, selector, selector) : nullptr;
    case 3: {
      if (selector == 0) return FirstIdle(objects_, SCRIPTDB_PUCK, SCRIPTDB_PUCK);
      if (selector == 1) {
        // The net follows the sign of placement[2], and zero counts as the second net. Either of
        // the two low result bits swaps the choice: 5.0 with result 1 starts as the first net and
        // ends as the second.
        bool second = !(request->placement[2] > 0);
        if (request->result & 3u) second = !second;
        const int net = SCRIPTDB_FIRST_NET + (second ? 1 : 0);
        return FirstIdle(objects_, net, net);
      }
      // Covers the four free trajectories and then slot 7, the first prop, which selector 3 also
      // names.
      if (selector == 2) return FirstIdle(objects_, 3, 7);
      // Selectors 3 to 19 name one slot each, 7 to 23, which are props 0 to 16.
      if (selector <= 19) return FirstIdle(objects_, selector + 4, selector + 4);
      // Any idle one of the three props after the gap, 18 to 20.
      if (selector == 20) return FirstIdle(objects_, 24, 26);
      return nullptr;
    }
    case 4:
      // Light effects are interchangeable, as are the fireworks below, so the selector is not
      // looked at.
      return FirstIdle(effects_, 0, SCRIPTDB_LIGHT_EFFECTS - 1);
    case 5:
      return FirstIdle(fireworks_, 0, SCRIPTDB_FIREWORKS - 1);
    default:
      return nullptr;
  }
}

CZYVScriptEntityDatabase* SCRIPTDB_Create(CBankFileScriptDataManager* bank) {
  // With a database already present the bank argument has no effect; changing banks takes
  // SCRIPTDB_Destroy first.
  if (!theDatabase)
    theDatabase = SCRIPT_New<CZYVScriptEntityDatabase>("CZYVScriptEntityDatabase", kDatabaseFlags, bank,
                                                       SCRIPTSLOT_ArchiveSource());
  return theDatabase;
}

void SCRIPTDB_Destroy() {
  // The pointer is cleared after the delete, so SCRIPTDB_Get still finds the database while its
  // destructor runs.
  SCRIPT_Delete(theDatabase);
  theDatabase = nullptr;
}

// Null before the first create and after a destroy, so callers have to test it.
CZYVScriptEntityDatabase* SCRIPTDB_Get() { return theDatabase; }
