#pragma once
// The people of the match world as figures in the hockey scene: one skinned
// "player2" figure ("goalie2" for the goalies) for each person who can be on the ice, shown where the
// match world has them while they are on the ice.

#include "cmn/render_qxgl/player_objects.h"

class CRenderFastModel;
class CRenderObjNamedGroup;
class CSkeleton;
class RenderSkin;

class SceneFigures {
 public:
  SceneFigures() = default;
  ~SceneFigures() { Release(); }
  SceneFigures(const SceneFigures&) = delete;
  SceneFigures& operator=(const SceneFigures&) = delete;

  // Loads the skeleton and the players' archive and appends the figures,
  // hidden, under the scene; a missing file leaves the scene without them.
  void Build(CRenderObjNamedGroup* scene);
  // Shows the figures of the people on the ice at their place and heading.
  void Place();
  // Frees what Build made.
  void Release();
  // Figures built, and figures shown by the last Place.
  int Built() const;
  int Shown() const;

 private:
  CRenderFastModel* models[RENDER_PLAYER_OBJECTS] = {};
  RenderSkin* figures[RENDER_PLAYER_OBJECTS] = {};
  void* skeletonImage = nullptr;
  CSkeleton* skeleton = nullptr;
};
