#pragma once
// The models of the match's other people, from "gamedata/actor.viv": two
// coaches, the referees with their reflection and shadow models, the
// trainer and the coach on the bench. Each match dresses the two coaches in
// two different outfits of the seven "coach00" to "coach06"; the first
// object built over a coach model wears the first outfit, the later ones
// the second.

#include <cstdint>

#include "cmn/render_qxgl/render_file_manager.h"
#include "platform/files/multiple_file_loader.h"

class CRenderFastModel;
class CRenderObjFastModel;
class CSkeleton;
class CTextureFile;
class RenderSkin;

constexpr int ACTOR_MODEL_ROWS = 8;
constexpr int ACTOR_TEXTURE_FILES = 4;
constexpr int ACTOR_COACH_OUTFITS = 7;
constexpr char ACTOR_ARCHIVE[] = "gamedata/actor.viv";

enum ActorModelRow : int {
  ACTOR_COACH0,
  ACTOR_COACH1,
  ACTOR_REFEREE0,
  ACTOR_REFEREE1,
  ACTOR_REFEREE_REFLECTION,
  ACTOR_REFEREE_SHADOW,
  ACTOR_TRAINER,
  ACTOR_COACH_BENCH,
};

struct ActorModelRowInfo {
  const char* name;
  int textureFile;  // -1 none
};
// Row i of the model table; null outside it.
const ActorModelRowInfo* ACTORMODEL_Row(int row);

class ActorsFileManager : public RenderFileManager {
 public:
  ActorsFileManager();
  ~ActorsFileManager() override;

  // Picks the match's two coach outfits.
  void StartLoad() override;
  void Build() override;
  // Texture file 0-3: the two coach outfits, "referee", "trainer".
  void* GetResource(int index) override;
  // An object over the row's model in its texture; the bench coach is
  // built at most twice (one outfit each).
  CRenderObj* CreateInstance(int row) override;
  void ReleaseTextures() override;
  void ReleaseModels() override;
  const char* GetName() const override { return "ActorsFileManager"; }

  // A skin of the row bound to the skeleton and pose instance (a shadow
  // object for the shadow row); null when the row's model is missing.
  virtual RenderSkin* CreateSkin(int row, CSkeleton* skeleton, int poseInstance);

  // The outfit names of this match ("coach%02d").
  const char* CoachTexture(int which) const { return which == 0 || which == 1 ? coachNames[which] : nullptr; }
  CRenderFastModel* Model(int row) const { return row >= 0 && row < ACTOR_MODEL_ROWS ? models[row] : nullptr; }

 protected:
  // Gives the object texture file `file` (0-3).
  virtual void BindTexture(CRenderObjFastModel* object, int file);

 private:
  // The texture file for the next object over the row; -1 none.
  int TextureFor(int row, bool skin) const;

  CRenderFastModel* models[ACTOR_MODEL_ROWS] = {};
  CTextureFile* textures[ACTOR_TEXTURE_FILES] = {};
  void* modelLists[ACTOR_MODEL_ROWS] = {};
  int32_t built[ACTOR_MODEL_ROWS] = {};
  char coachNames[2][8] = {"coachxx", "coachyy"};
  CMultipleFileLoader loader;
};
