#pragma once
// The match's 3D scene. CHRScene is the scene graph: eight named sub-groups
// whose order is the drawing order of the arena. HockeyRenderScene owns what
// the scene load puts into it (the character props of "gamedata/characs.viv",
// the indicator font, the tint, the replay indicator and the objects of the
// people, the arena, its lights, props, bulbs and indicators) and draws a
// viewport of it: camera slot 0's view, the scene, then over the main
// viewport the screen transition and the letterbox bars.

#include <cstdint>

#include "cmn/render_qxgl/scene_figures.h"
#include "lib/cmn/render_qxgl/render_obj.h"

class CRenderFastModel;
class CRenderFont;
class CRenderObjFastModel;
class CRenderViewPort;
class CTextureFile;
class DepthOfFieldRenderObj;
class HRTint;

enum HRSceneGroup : int {
  kInitialGroup = 0,
  kIceBelowGroup,
  kIceMiddleGroup,
  kIceAboveGroup,
  kOffPlayGroup,
  kOnPlayGroup,
  kGlassGroup,
  kTransparentGroup,
  kSceneGroups
};

class CHRScene : public CRenderObjNamedGroup {
 public:
  // The eight sub-groups, appended in drawing order (a missing one stays null).
  CHRScene();
  // Deletes the eight sub-groups.
  ~CHRScene() override;

  // Null outside 0..7.
  CRenderObjNamedGroup* Group(int group) const;
  // At the end of the sub-group's children.
  void AppendTo(int group, CRenderObj* object);
  // Among the scene's own children, right after or before the sub-group;
  // appended to the scene when the sub-group is missing.
  void InsertAfterGroup(int group, CRenderObj* object);
  void InsertBeforeGroup(int group, CRenderObj* object);

 private:
  CRenderObjNamedGroup* groups[kSceneGroups] = {};
};

constexpr int HRS_MODEL_SLOTS = 16;
constexpr int HRS_TEXTURE_FILES = 3;
constexpr int HRS_PROPS = 38;
constexpr char HRS_ARCHIVE[] = "gamedata/characs.viv";

// The scene's own update hook in the "Initial Group": its update marks the
// ice-wear map; it draws nothing.
class HRSceneUpdateHook : public CRenderObj {
 public:
  static constexpr int kType = 1023;
  void Render() override {}
  void Update() override;
  int GetType() const override { return kType; }
};

class HockeyRenderScene {
 public:
  // Over the main viewport, whose scene is the CHRScene; publishes itself.
  explicit HockeyRenderScene(CRenderViewPort* mainViewport);
  // Tears the load down; the caller frees the block.
  ~HockeyRenderScene();
  HockeyRenderScene(const HockeyRenderScene&) = delete;
  HockeyRenderScene& operator=(const HockeyRenderScene&) = delete;

  // The one scene (null when there is none).
  static HockeyRenderScene* Get();

  // Builds the scene content; once a match.
  void Load();
  void SetViewport(int index, CRenderViewPort* viewport);
  // Sets the current index and draws that viewport when it is set.
  void RenderViewport(int index);
  void DrawViewport(CRenderViewPort* viewport);
  // The hand and stick parts of the player go back to their rest.
  void ResetPlayerParts(int player);

  // The trophy's texture and model names for a league mode.
  static void TrophyNames(int leagueMode, const char** texture, const char** model);
  // The model name of a character slot (null for an empty slot).
  static const char* ModelSlotName(int slot, int leagueMode);

  CHRScene* sceneRoot;
  CRenderViewPort* viewports[2] = {};
  CRenderFastModel* models[HRS_MODEL_SLOTS] = {};
  CTextureFile* textureFiles[HRS_TEXTURE_FILES] = {};
  HRTint* tint = nullptr;
  CRenderObj* propManager = nullptr;
  CRenderObjFastModel* replayIndicator = nullptr;
  CRenderObj* crowdBulbs = nullptr;
  CRenderFont* indicatorFont = nullptr;
  int32_t currentViewport = 0;
  CRenderObj* characterRenderSystem = nullptr;
  CRenderObj* lightManager = nullptr;
  CRenderObj* lightEffectsGroup = nullptr;
  CRenderObj* effectsManager = nullptr;
  CRenderObj* indicators = nullptr;
  HRSceneUpdateHook updateHook;
  CRenderObj* arenaLoader = nullptr;

  // Until the people and the arena have render objects of their own: the
  // rink model under the "Ice Below Group" and the skinned figures in the
  // "On Play Group".
  CRenderFastModel* rinkModel = nullptr;
  CRenderObjFastModel* rink = nullptr;
  SceneFigures figures;
  DepthOfFieldRenderObj* depthOfField = nullptr;
  // The secondary viewport is drawn while its capture count is above 0: a
  // texture viewport's own count, else this one.
  int32_t captureCount = 0;
  int32_t CaptureCount() const;
  // Viewports drawn (main, secondary) and projections set since the scene was made.
  int viewportsDrawn[2] = {};
  int projectionsSet = 0;

 private:
  void LoadCharacterArchive(int leagueMode);
  void DrawLetterbox(const CRenderViewPort& viewport);

  CRenderObjFastModel* previousMarker = nullptr;
  bool loaded = false;
};

// The scene services of a match, before the scene exists: CHRInterface, the
// delayed-primitive queue and the tuning groups applied.
void RENDER_CreateSceneServices();
// The board component's door nearest the point (-1 none within reach); 0
// without arena components.
int RENDER_NearestDoor(float x, float y, float z);
// Whether the point is on a breakable glass pane (not a break model's first
// or last); 0 without arena glass.
int RENDER_IsOnGlassPane(float x, float y, float z);
// The scene's indicator font (null without a scene or font).
CRenderFont* RENDER_GetIndicatorFont();
