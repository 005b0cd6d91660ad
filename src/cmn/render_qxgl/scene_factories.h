#pragma once
// The render objects the hockey scene's load makes for the people, the arena,
// its lights, props, flash bulbs and player indicators. Each comes from one
// factory; a factory answers null until its object exists, and the load then
// goes on without it. Tests install recording factories. Every object comes
// from RENDER_New and goes back through CRenderObj::Delete.

class CHRScene;
class CRenderFastModel;
class CRenderObj;
class CTextureFile;

struct HRSceneFactories {
  // The people: figures, file managers and level-of-detail managers.
  CRenderObj* (*characterRenderSystem)() = nullptr;
  // The arena components and their loader, which fills the scene's groups;
  // arenaInfo holds bits 17-18 of the set-up flag word.
  CRenderObj* (*arena)(CHRScene* scene, int arenaInfo) = nullptr;
  CRenderObj* (*lightManager)() = nullptr;
  CRenderObj* (*effectsManager)() = nullptr;
  CRenderObj* (*propManager)(int props, CRenderFastModel* const* models) = nullptr;
  CRenderObj* (*crowdBulbs)() = nullptr;
  CRenderObj* (*lightEffectsGroup)() = nullptr;
  CRenderObj* (*indicators)(CTextureFile* textures) = nullptr;
};

// The factories the next load uses (at first none: tests install their own).
void HRS_SetFactories(const HRSceneFactories& factories);
// The factories of the game's match scene: those whose objects exist.
HRSceneFactories HRS_GameFactories();
const HRSceneFactories& HRS_GetFactories();
