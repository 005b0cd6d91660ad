#pragma once
// The people of the match world as figures in the hockey scene: one skinned
// "player2" figure ("goalie2" for the goalies) for each person who can be on the ice, shown where the
// match world has them while they are on the ice.

#include "anim/skeleton/skeleton.h"
#include "cmn/render_qxgl/player_objects.h"

class CRenderFastModel;
class CRenderObjNamedGroup;
class RenderSkin;

// The player skeleton of "gamedata/skel.o" in its rest pose, for figures
// that are not posed by the match's animation parts.
class RestPoseSkeleton {
 public:
  RestPoseSkeleton() = default;
  ~RestPoseSkeleton() { Release(); }
  RestPoseSkeleton(const RestPoseSkeleton&) = delete;
  RestPoseSkeleton& operator=(const RestPoseSkeleton&) = delete;

  // False (reported) when the file is missing or holds no skeleton.
  bool Load();
  void Release();
  // Null before a successful load.
  CSkeleton* Get() const { return skeleton && skeleton->Bound() ? skeleton : nullptr; }

 private:
  void* image = nullptr;
  CSkeleton* skeleton = nullptr;
};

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
  RestPoseSkeleton skeleton;
};
