#pragma once
// The seven people of the match world besides the players (coaches,
// referees and trainers, player render entries 40 to 46) as render figures:
// a part table like a player's, a LOD item, two detail groups (the body
// alone, and face, hands and full body) and a bench figure for the coaches.

#include <cstdint>

#include "cmn/render_qxgl/figure_lod_item.h"
#include "cmn/render_qxgl/lod_manager.h"
#include "cmn/render_qxgl/player_object_set.h"

class ActorsFileManager;
class CRenderObjFastModel;
class CSkeleton;
class CTextureFile;
class PlayerFileManager;
class RenderSkin;

constexpr int ACTOR_FIGURES = 7;
constexpr int ACTOR_FIRST_ENTRY = 40;
// Render states of an actor: 0 and 1 its detail groups, 6 its bench figure.
constexpr int32_t ACTOR_STATE_BENCH = 6;

// The player render entry of figure k.
int ACTOR_EntryOfFigure(int figure);

struct ActorRenderFigure {
  CRenderObj* parts[PLAYER_PART_SLOTS] = {};
  FigureLodItem lodItem{FigureLodItem::Family::Actor};
  PlayerRenderGroup groupA;  // part 0
  PlayerRenderGroup groupB;  // parts 11, 12, 13, 1
  CRenderObjFastModel* benchFigure = nullptr;

  int PoseInstance() const { return lodItem.GetInstance(); }
};

class ActorFigures {
 public:
  ActorFigures() = default;
  ~ActorFigures() { Destroy(); }
  ActorFigures(const ActorFigures&) = delete;
  ActorFigures& operator=(const ActorFigures&) = delete;

  // Links each figure to its entry and match object and sets the groups'
  // lighting mode from the device's vertex-shader capability.
  void Bind();
  void RegisterLodItems(LodManager* manager);
  // Every figure's parts from the actors' models.
  void AssembleModels(ActorsFileManager* actors, CSkeleton* skeleton);
  // Hand skins of the player model rows 39 and 40 over the hand skeletons.
  void AttachHands(PlayerFileManager* models, CSkeleton* leftHand, CSkeleton* rightHand);
  // The face made for figure 4 is worn by figure 6.
  void AttachFace(int figure, RenderSkin* face);
  void BindTextureFile(int figure, CTextureFile* file);
  void RebuildDetailGroups(int figure);
  void AddToDrawList(CRenderObjGroup* list);
  // The referee's (figure 2) reflection and shadow while he is drawn.
  void AddShadowAndReflection(CRenderObjGroup* reflections, CRenderObjGroup* shadows);
  // Every part (the shadow and reflection too) where the figure's match
  // object stands; nothing without one.
  void Place();
  void ReleaseParts();
  // The bench figures, then every part.
  void Destroy();

  ActorRenderFigure& Figure(int k) { return figures[k]; }

 private:
  ActorRenderFigure figures[ACTOR_FIGURES];
};
