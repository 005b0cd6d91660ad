#pragma once
// The animated people in the stands: up to eighteen figures (player render
// entries 47 to 64) that the match world poses with skeletons of their own.
// NISCrowdFileManager loads their one model from "gamedata/NIScrowd.o";
// CrowdFigures keeps a slot for each figure with its LOD item and skin, and
// gives each skin its own look: a cell of the 6 x 3 texture atlas chosen by
// the figure's number.

#include <cstdint>

#include "cmn/render_qxgl/figure_lod_item.h"
#include "cmn/render_qxgl/lod_manager.h"
#include "cmn/render_qxgl/render_file_manager.h"

class CRenderFastModel;
class CRenderObjGroup;
class CSkeleton;
class CTextureFile;
class RenderSkin;

constexpr int CROWD_FIGURE_SLOTS = 18;
constexpr int CROWD_FIRST_ENTRY = 47;
constexpr int CROWD_ATLAS_COLUMNS = 6;
constexpr int CROWD_ATLAS_ROWS = 3;
constexpr char CROWD_FIGURE_MODULE[] = "gamedata/NIScrowd.o";

class NISCrowdFileManager : public RenderFileManager {
 public:
  NISCrowdFileManager() = default;
  ~NISCrowdFileManager() override { ReleaseModels(); }

  // Loads the module whole and builds the crowd figure model.
  void Build() override;
  // A skin over the model bound to the skeleton and the pose instance; null without a model.
  CRenderObj* CreateInstance(int poseInstance) override;
  void ReleaseModels() override;
  const char* GetName() const override { return "NISCrowdFileManager"; }

  // The player skeleton the skins are bound to.
  void SetSkeleton(CSkeleton* bones) { skeleton = bones; }
  CRenderFastModel* Model() const { return model; }

 private:
  CRenderFastModel* model = nullptr;
  CSkeleton* skeleton = nullptr;
};

// The atlas-cell parameters of the crowd figures' render method (the first
// skin's "Coordinate4::UVOffset" and "Matrix::UVMatrix"), null while unknown.
struct CrowdAtlasParameters {
  float* uvOffset = nullptr;
  float* uvMatrix = nullptr;
};
CrowdAtlasParameters& CROWD_AtlasParameters();
// The cell of figure n (entry 47 + n): u = (n mod 6) / 6, v = (n div 6) / 3.
void CROWD_AtlasCell(int n, float* u, float* v);
// The skins' pre-draw: the skin's cell into the known parameters.
void CROWD_ApplyAtlasCell(CRenderObj* skin);

class CrowdFigures {
 public:
  CrowdFigures() = default;
  ~CrowdFigures() { DeleteSkins(); }
  CrowdFigures(const CrowdFigures&) = delete;
  CrowdFigures& operator=(const CrowdFigures&) = delete;

  // Fills the slots, in order, with the entries from 47 on whose kind is 6 or 7.
  void Bind();
  void RegisterLodItems(LodManager* manager);
  // A skin for every filled slot; the atlas parameters from the first skin.
  void CreateSkins(RenderFileManager* crowdFiles);
  void BindTextureFile(CTextureFile* file);
  // The skins of the visible slots (render state 0).
  void AddVisible(CRenderObjGroup* list);
  void DeleteSkins();

  FigureLodItem& Slot(int i) { return slots[i]; }
  RenderSkin* Skin(int i) const { return i >= 0 && i < CROWD_FIGURE_SLOTS ? skins[i] : nullptr; }

 private:
  FigureLodItem slots[CROWD_FIGURE_SLOTS];
  RenderSkin* skins[CROWD_FIGURE_SLOTS] = {};
};
