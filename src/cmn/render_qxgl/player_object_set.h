#pragma once
// The render side of the match's 40 players: for each, a table of every
// part built for it (bodies at three detail levels, helmets, visor, gloves,
// sticks, goalie pads, hands, face, shadows, reflection), the parts of its
// current detail level in a render group, its bench figure and its LOD item.

#include <cstdint>

#include "cmn/render_qxgl/light_sets.h"
#include "cmn/render_qxgl/lod_manager.h"
#include "lib/cmn/render_qxgl/render_obj.h"

class CAIObject;
class CRenderObjFastModel;
class CSkeleton;
class CTextureFile;
class CTextureLibrary;
class PlayerFileManager;
class RenderSkin;
struct PlayerRenderEntry;

constexpr int PLAYER_PART_SLOTS = 37;
constexpr int PLAYER_OBJECT_COUNT = 40;

// Part slots with a fixed meaning.
enum PlayerPartSlot : int {
  PART_HELMET_1 = 4,
  PART_HELMET_2 = 5,
  PART_VISOR = 6,
  PART_LEFT_GLOVE = 7,
  PART_RIGHT_GLOVE = 8,
  PART_STICK = 9,
  PART_FACE = 11,
  PART_LEFT_HAND = 12,
  PART_RIGHT_HAND = 13,
  PART_STICK_LEFT = 26,
  PART_STICK_RIGHT = 27,
  PART_SHADOW = 33,
  PART_SIMPLE_SHADOW = 34,
  PART_REFLECTION = 35,
  PART_REFLECTION_SKIN = 36,
};

// The animation system's answer for a pose instance and a query code; a
// negative answer means the skeleton has no such query. Null: no queries.
using PoseQueryFn = int (*)(int instance, int code);
void PLAYEROBJ_SetPoseQuery(PoseQueryFn query);

class PlayerObject;

class PlayerLodItem : public LodEntry {
 public:
  float BoundingRadius() const override { return 288.0f; }
  int Kind() const override { return 2; }
  bool IsActive() const override;
  int GetInstance() const override;
  bool IsSuppressed() const override;
  bool NeedsFullDetail() const override;
  Vector3 WorldPosition() const override;

  PlayerObject* owner = nullptr;
  uint8_t disabled = 0;
};

// The player's render group: the parts of its current level, lit for the
// player by the scene's light manager. Mode 1 (devices with vertex shaders)
// sets the facade's directional lights 0 and 1 around drawing the parts;
// mode 2 takes the player's lights at its update and hands them to every
// part before drawing.
class PlayerRenderGroup : public CRenderObjGroup {
 public:
  static constexpr int kType = 1002;
  int GetType() const override { return kType; }
  void Update() override;
  void Render() override;

  LodEntry* lodItem = nullptr;
  int32_t lightingMode = 2;
  // The player's lights of the last update (mode 2).
  PlayerLightSet lights;
  bool lit = false;
  // The light blocks of the player's body and face skins from the last
  // update, on the facade's irradiance slots 0 and 1 while the parts draw.
  LightBlock skinLights[2] = {};
  bool skinsLit = false;

 private:
  // The player's match position (the origin without one), w 1.
  Vector4 PlayerPosition() const;
  // The player's lights from the scene's light manager; false without one.
  bool LightForPlayer(PlayerLightSet* set) const;
  // The children, lit for the lighting mode.
  void DrawParts();
};

class PlayerObject {
 public:
  virtual ~PlayerObject() = default;
  // Empties the render group and appends the level's parts of levelParts.
  virtual void SelectDetail(int level, CRenderObj* const* levelParts);
  // The render group for levels 0-3; null otherwise.
  virtual CRenderObjGroup* GetDetailGroup(int level);

  PlayerRenderGroup renderGroup;
  CRenderObj* parts[PLAYER_PART_SLOTS] = {};
  CRenderObj* levelParts[PLAYER_PART_SLOTS] = {};
  PlayerLodItem lodItem;
  const CAIObject* matchObject = nullptr;
  int32_t state = -1;
  PlayerRenderEntry* entry = nullptr;
  CRenderObjFastModel* benchFigure = nullptr;
  int32_t poseInstance = -1;
};

// The object as a fast model, null for none or another kind.
CRenderObjFastModel* PLAYEROBJ_AsModel(CRenderObj* object);
// Skin flag A (cached-skin pass) or B (advance); nothing for null.
void PLAYEROBJ_SetFlagA(RenderSkin* skin);
void PLAYEROBJ_SetFlagB(RenderSkin* skin);

// The slots of a detail level's parts, in drawing order; count 0 above 3.
const int* PLAYEROBJ_DetailSlots(int level, int* count);
// Units and tens digit of a jersey number (tens 0 shows the units digit).
void PLAYEROBJ_JerseyDigits(int number, int* tens, int* units);
// The jersey number on the first count body skins: its digits bound from the
// jersey file under the number textures' names, the one- or two-digit parts shown.
void PLAYEROBJ_ApplyNumber(CRenderObj* const* bodies, int count, CTextureFile* jersey, int number);
// The jersey file's "CAPN" or "ASSN" letter on the first count body skins.
void PLAYEROBJ_ApplyLetters(CRenderObj* const* bodies, int count, CTextureFile* jersey, const char* letters);
// Where a figure of the match object stands: the figures face +x with y up,
// and a heading h faces (sin h, 0, cos h).
Matrix4 PLAYEROBJ_FigureMatrix(const CAIObject& person);

class PlayerObjects {
 public:
  PlayerObjects() = default;
  ~PlayerObjects() { Destroy(); }
  PlayerObjects(const PlayerObjects&) = delete;
  PlayerObjects& operator=(const PlayerObjects&) = delete;

  // count player objects linked to render entries and match objects 0 .. count-1.
  bool Create(int count, int second);
  // Builds every player's parts from the model manager; the hand skeletons
  // may be null (no hands then).
  void Assemble(PlayerFileManager* models, CSkeleton* skeleton, CSkeleton* leftHand, CSkeleton* rightHand);
  void BindTextureFile(int player, CTextureFile* file);
  void BindTextureSet(int player, CTextureLibrary* library);
  void AttachFace(int player, RenderSkin* face);
  void ApplyNumbers(int team, CTextureFile* jersey);
  void ApplyCaptainLetters(int team, CTextureFile* jersey);
  void AddToDrawList(int player, CRenderObjGroup* list);
  void AddShadowAndReflection(int player, CRenderObjGroup* shadows, CRenderObjGroup* reflections);
  // Every part of the player (its shadow and reflection too) to where its
  // match object stands; nothing without one.
  void Place(int player);
  static void PlaceBenchFigure(CRenderObjFastModel* figure, const CAIObject* matchObject,
                               const PlayerRenderEntry* entry);
  PlayerLodItem* GetLodItem(int player);
  void RegisterLodItems(LodManager* manager);
  void ResetHandParts(int player);
  void Destroy();

  int Count() const { return count_; }
  // The index of one of this set's player objects; -1 for any other.
  int IndexOf(const PlayerObject* p) const {
    return p && count_ > 0 && p >= objects_ && p < objects_ + count_ ? static_cast<int>(p - objects_) : -1;
  }
  PlayerObject* Get(int player) const { return player >= 0 && player < count_ ? &objects_[player] : nullptr; }

 private:
  void AssembleSkater(PlayerObject& p, PlayerFileManager* models, CSkeleton* skeleton, CSkeleton* leftHand,
                      CSkeleton* rightHand);
  void AssembleGoalie(PlayerObject& p, PlayerFileManager* models, CSkeleton* skeleton, CSkeleton* leftHand,
                      CSkeleton* rightHand);
  void ApplyNumber(PlayerObject& p, CTextureFile* jersey);

  int count_ = 0;
  int second_ = 0;
  PlayerObject* objects_ = nullptr;
};
