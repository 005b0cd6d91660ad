// The scene's factories: none by default (tests install their own); the game
// installs those whose objects exist.
#include "cmn/render_qxgl/scene_factories.h"

#include "cmn/render_qxgl/arena_scene.h"
#include "cmn/render_qxgl/character_render_system.h"
#include "cmn/render_qxgl/crowd_bulbs.h"
#include "cmn/render_qxgl/hrprop.h"
#include "cmn/render_qxgl/light_effects_group.h"
#include "cmn/render_qxgl/light_manager.h"
#include "cmn/render_qxgl/player_indicators.h"

namespace {
// Member defaults leave every factory null until HRS_SetFactories runs.
HRSceneFactories installed;
}

// Replaces the whole set, so a factory left null in the argument is switched off.
void HRS_SetFactories(const HRSceneFactories& factories) { installed = factories; }

// The reference follows later HRS_SetFactories calls; copy it to keep a set for restoring.
const HRSceneFactories& HRS_GetFactories() { return installed; }

// Only builds the set; the caller must pass it to HRS_SetFactories for it to take effect.
HRSceneFactories HRS_GameFactories() {
  HRSceneFactories factories;
  factories.characterRenderSystem = CRS_Factory;
  factories.arena = RENDER_MakeArena;
  factories.propManager = RENDER_MakePropManager;
  factories.indicators = RENDER_MakeIndicators;
  factories.crowdBulbs = CHRCrowdBulbs::Make;
  factories.lightManager = CHRLightManager::Make;
  factories.effectsManager = CHREffectsManager::Make;
  factories.lightEffectsGroup = CHRLightEffectsGroup::Make;
  return factories;
}
