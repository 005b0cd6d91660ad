#pragma once
// The 41 player models of "gamedata/players.viv": skater and goalie bodies
// at three detail levels with their shadow and reflection models, bench
// figures, helmets, visors, gloves, sticks, goalie pads and hands. Each row
// is a split model module, "%s.ord" and "%s.orl"; load masks 1, 2 and 4
// select rows. The two shadow rows give shadow objects.

#include <cstdint>

#include "cmn/render_qxgl/render_file_manager.h"
#include "platform/files/multiple_file_loader.h"

class CRenderFastModel;
class CRenderObjFastModel;
class CSkeleton;
class HRHelmet;
class RenderSkin;

constexpr int PLAYER_MODEL_ROWS = 41;
constexpr int PLAYER_MODEL_MASK_ALL = 7;
constexpr char PLAYER_MODEL_ARCHIVE[] = "gamedata/players.viv";

struct PlayerModelRow {
  const char* name;
  uint8_t mask;
};
// Row i of the model table; null outside it.
const PlayerModelRow* PLAYERMODEL_Row(int i);
// The reflection rows carry both forms of their figure's stick, each a part
// named after its model ("stickl0_2", "gstickr", ...): shows the right or the
// left one, or none for a player holding no stick.
void PLAYERMODEL_ShowReflectedStick(CRenderObjFastModel* reflection, bool holdsStick, bool right);

class PlayerFileManager : public RenderFileManager {
 public:
  PlayerFileManager() = default;
  ~PlayerFileManager() override;

  void StartLoad() override { RequestModels(PLAYER_MODEL_MASK_ALL); }
  void Build() override { BuildModels(PLAYER_MODEL_MASK_ALL); }
  CRenderObj* CreateInstance(int row) override;
  // The first loaded row whose name begins with name, ignoring case.
  CRenderObj* CreateInstanceByName(const char* name) override;
  void ReleaseModels() override;
  const char* GetName() const override { return "PlayerFileManager"; }

  void RequestModels(int mask);
  void BuildModels(int mask);
  // A skin of the row's model bound to the skeleton and the pose instance
  // (a ShadowObject for the shadow rows 3 and 8); null when the model is missing.
  virtual RenderSkin* CreateSkin(int row, int poseInstance, CSkeleton* skeleton);
  virtual HRHelmet* CreateHelmet(int row, int poseInstance);
  // The model lists belong to their models, which keep them for drawing:
  // the manager only forgets them.
  void FreeModelLists();

  CRenderFastModel* Model(int row) const;

 private:
  CMultipleFileLoader loader;
  CRenderFastModel* models[PLAYER_MODEL_ROWS] = {};
  void* modelLists[PLAYER_MODEL_ROWS] = {};
  float* multiPassScale = nullptr;
};
