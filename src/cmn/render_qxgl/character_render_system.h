#pragma once
// The render object that owns everything drawn for people: the 40 player
// objects, the file managers that load their models and textures, and the
// level-of-detail managers that decide every frame who is drawn at which
// detail. Once a frame it fills the player, shadow, ice-reflection and
// glass-reflection lists, which hang in the scene's groups, and switches
// them on or off from the detail settings and tuners.

#include <cstdint>

#include "cmn/render_qxgl/figure_poses.h"
#include "cmn/render_qxgl/actor_figures.h"
#include "cmn/render_qxgl/crowd_figures.h"
#include "cmn/render_qxgl/glass_reflection_group.h"
#include "cmn/render_qxgl/lod_manager.h"
#include "cmn/render_qxgl/player_object_set.h"
#include "cmn/render_qxgl/scene_figures.h"
#include "lib/cmn/render_qxgl/render_obj.h"

class ActorsFileManager;
class CHRScene;
class RenderFileManager;

enum CharacterLodManager : int { LOD_ON_PLAY_PLAYERS, LOD_OFF_PLAY_PLAYERS, LOD_VISIBILITY, LOD_ACTORS_ON_PLAY,
                                 LOD_ACTORS_OFF_PLAY, LOD_MANAGER_COUNT };
enum CharacterFileManager : int { FILES_UNIFORMS, FILES_PLAYERS, FILES_FACES, FILES_CROWD, FILES_ACTORS,
                                  FILE_MANAGER_COUNT };

// What one frame's pass reads besides the view.
struct CharacterFrame {
  LodView view;
  int gameMode = 1;
  bool outsidePlay = false;
  int playerDetail = 255;
  bool hasStencil = true;
};

class CharacterRenderSystem : public CRenderObj {
 public:
  static constexpr int kType = 1003;

  // The lists and the glass-reflection group; no managers yet.
  CharacterRenderSystem();
  ~CharacterRenderSystem() override;

  // Draws nothing itself: its lists hang in the scene's groups.
  void Render() override {}
  int GetType() const override { return kType; }
  // The per-frame pass over the current viewport.
  void Update() override;
  void UpdateFrame(const CharacterFrame& frame);

  // Players, managers, file managers, bindings and the lists hung into the scene.
  void Load(CHRScene* scene);
  void CreatePlayers();
  void CreateLodManagers();
  void CreateFileManagers();
  void HangLists(CHRScene* scene);
  void ReleaseFileManagers();
  void ReleaseLODManagers();
  // The thresholds squared from the "Render/Player" tuners.
  void ReadThresholds();

  // The system of the running scene (null none).
  static CharacterRenderSystem* Get();

  LodManager* lodManagers[LOD_MANAGER_COUNT] = {};
  CRenderObjGroup iceReflections;
  CRenderObjGroup shadows;
  CRenderObjGroup players;
  RenderFileManager* fileManagers[FILE_MANAGER_COUNT] = {};
  GlassReflectionGroup glassReflections;
  PlayerObjects playerObjects;
  CrowdFigures crowdFigures;
  ActorFigures actors;
  // The skeleton the player skins are bound to, posed by the match's animation parts.
  FigurePoseSkeleton skeleton;
  // The skeletons the players' and actors' hand skins are bound to.
  BodyPartPoseSkeleton face{kBodyPartFace};
  BodyPartPoseSkeleton leftHand{kBodyPartLeftHand};
  BodyPartPoseSkeleton rightHand{kBodyPartRightHand};
  LodThresholds thresholds;
  // The last frame's player-detail level, for the shadows.
  int32_t detailLevel = 0;

 private:
  void DrawManager(LodManager* manager);
  // The crowd figures and actors wired to their file managers, dressed and textured.
  void LoadFigures();
};

// The actors' file manager while a system has one (null none).
ActorsFileManager* CRS_ActorFileManager();
// The scene factory: a system made and loaded into the running scene.
CRenderObj* CRS_Factory();
