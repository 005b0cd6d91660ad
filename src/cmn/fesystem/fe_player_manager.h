#pragma once
// The front end's 3D player: in the create-player screens a skater or a
// goalie turns on a floor, lit and shadowed as in a match, dressed in the
// chosen team's uniform, face, equipment, name and number. The page's
// automation object creates the one manager, feeds it every change of the
// edited player through the setters, updates it once a front-end frame and
// draws it. Uniforms, faces and equipment arrive through load slots, so a
// change shows a moment later without stalling the menus; a slot that has
// not arrived keeps the previous look.
//
// Numbers and names come from the page: every number is range-checked
// before it names a file, and the name is cut to the jersey's field.

#include <cstdint>

#include "cmn/fesystem/fe_actor_rig.h"
#include "cmn/fesystem/fe_anim_list.h"
#include "cmn/fesystem/fe_player_async_loader.h"
#include "cmn/render_qxgl/light_sets.h"
#include "cmn/render_qxgl/player_object_set.h"
#include "platform/files/viv_header.h"
#include "platform/math/vecmath.h"
#include "platform/runtime/game_timer.h"

class CTexture;
class CTextureFile;
class CTextureLibrary;
class CRenderFastModel;
class CSkeleton;
class FEFloor;
class PlayerFileManager;
class PlayerTextureSet;
class RenderSkin;

class FEPlayerManager : public FEAnimList {
 public:
  // Who is built: 1 the skater only, 2 the goalie only, anything else both.
  static constexpr int kSkaterOnly = 1;
  static constexpr int kGoalieOnly = 2;
  // The front end's part table.
  static constexpr int kParts = 15;
  static constexpr int kFacePart = 12;
  static constexpr int kShadowPart = 13;
  static constexpr int kReflectionPart = 14;
  // Load slots: 0 the face, 1 the uniform, 2-10 equipment types 0-8.
  static constexpr int kSlots = 11;
  static constexpr int kFaceSlot = 0;
  static constexpr int kUniformSlot = 1;
  static constexpr int kEquipmentSlot = 2;
  static constexpr int kEquipmentTypes = 9;
  static constexpr int kDefaultTeam = 999;
  static constexpr int kDefaultFace = 5004;
  static constexpr int kNameBytes = 20;
  static constexpr int kKnownAnimations = 4;
  // Events the animation events post.
  static constexpr uint16_t kFadeInEvent = 36;
  static constexpr uint16_t kFadeOutEvent = 37;
  static constexpr const char* kJerseyArchive = "gamedata/jerseys.viv";
  static constexpr const char* kFaceArchive = "gamedata/faceKolt.viv";
  static constexpr const char* kMaskArchive = "gamedata/masks.viv";
  static constexpr const char* kArtArchive = "fe/CP_Art.viv";
  static constexpr int32_t kTicksPerSecond = 120;

  // One shown figure: the match's player object on the front end's smaller
  // part table, and its rig.
  struct Model {
    PlayerObject object;
    FEActorRig rig;
    bool built = false;
  };

  // Deletes an existing manager first; the loads run through source (the
  // platform's loader when null), the animations on clock (the platform's
  // tick count when null). Null when there is no room.
  static FEPlayerManager* Create(int type, FEPlayerLoadSource* source = nullptr, CClock* clock = nullptr);
  static FEPlayerManager* Get();
  static void Destroy();

  void SetShownModel(int position);
  void SetTeam(int team);
  void SetFace(int face);
  void SetName(const char* name);
  void SetNumber(int number);
  void SetWeight(int pounds);
  void SetHeight(int inches);
  void SetHandedness(int flag);
  void SetVisor(int flag);
  void SetEquipment(int type, int number);
  void SetHelmetStyle(int style);
  void SetStickTexture(int number);
  void SetSkateTexture(int number);
  void SetAnimation(int index);
  void SetSpeed(float value);
  void SetWorldMatrix(const Matrix4& matrix);
  void SetSprayLevel(float level);
  // What is drawn under the player: the floor quad (off at first), the
  // shadow (on) and the reflection (off).
  void SetFloorDrawing(bool quad, bool shadow, bool reflection);

  void Update();
  void Render();
  void OnEvent(uint32_t nameHash) override;

  // What the setters and loads left (for the page's tests and the viewer).
  int Type() const { return type; }
  bool ShowsGoalie() const { return shownModel == 0; }
  int Team() const { return team; }
  int Face() const { return face; }
  const char* Name() const { return name; }
  int Number() const { return number; }
  int Equipment(int kind) const;
  bool UniformPending() const { return uniformPending; }
  bool FacePending() const { return facePending; }
  bool NeedsRedraw() const { return needsRedraw; }
  float SprayLevel() const { return sprayLevel; }
  const Model& Skater() const { return skater; }
  const Model& Goalie() const { return goalie; }
  const Model& Shown() const { return shownModel ? skater : goalie; }
  // The load path of a slot's last load ("" when none started).
  const char* SlotPath(int slot) const;
  // The body scale and girth the shown model's root part took.
  float BodyScale() const;
  float HeadScale() const;
  CTextureFile* JerseyFile() const { return jersey; }
  CTextureFile* EquipmentFile(int kind) const;
  CRenderObjGroup& PreviewGroup() { return preview; }
  FEFloor* Floor() const { return floor; }

 private:
  FEPlayerManager(int type, FEPlayerLoadSource* source, CClock* clock);
  ~FEPlayerManager() override;

  class Driver final : public FEAnimModel {
   public:
    explicit Driver(FEPlayerManager& owner) : owner(owner) {}
    void PlayAnimation(int index, float speed) override;
    bool IsPlaying() const override;
    FEPlayerManager& owner;
  };

  Model& ShownModel() { return shownModel ? skater : goalie; }
  void StartLoad(int slot, const char* path);
  void OpenArchives();
  void CloseArchives();
  void LoadCommonTextures();
  void BuildModels();
  void AssembleSkater();
  void AssembleGoalie();
  // Parts 13 and 14 of a table: the shadow (drawn between the floor's
  // stencil callbacks) and the reflection, from their model rows.
  void AttachShadowAndReflection(CRenderObj** parts, CSkeleton* skeleton, int shadowRow, int reflectionRow);
  void StartBothAnimations();
  void ApplyBodyScale();
  void Poll();
  void TakeUniform();
  void TakeFace();
  void TakeEquipment(int kind);
  void RemoveFace();
  void ForgetUniform();
  void Dress();
  void ApplyNumbers();
  void FillLevelParts();
  void PlaceFloor();
  void DeleteParts(Model& model);
  CRenderObjFastModel* SkaterModel(int slot) const;
  void BindToSkater(int slot, CTexture* texture);

  int type;
  CFrameClock frameClock;
  CClock* clock;
  int shownModel = 1;
  int team = kDefaultTeam;
  int face = kDefaultFace;
  char name[kNameBytes] = "";
  int number = 0;
  int captain = 0;
  int assistant = 0;
  int handedness = 1;
  int visor = 1;
  int maskType = 0;
  int weight = 180;
  int height = 68;
  int animationIndex = 0;
  float animationSpeed = 1.0f;
  float sprayLevel = 1.0f;
  Matrix4 world = g_IdentityMatrix4;

  Model skater;
  Model goalie;
  Driver driver{*this};
  CRenderObjGroup preview;
  FEFloor* floor = nullptr;
  bool drawReflection = false;
  bool drawShadow = true;
  bool drawFloorQuad = false;
  float floorAlpha = 0.7f;

  FEPlayerAsyncLoader loader;
  char slotPaths[kSlots][128] = {};
  PlayerFileManager* models = nullptr;
  PlayerTextureSet* textureSet = nullptr;
  PlayerLightSets lights{};
  CTextureFile* jersey = nullptr;
  CTextureFile* gloves = nullptr;
  CTextureFile* letters = nullptr;
  CTextureFile* skate = nullptr;
  CTextureFile* sticks = nullptr;
  CTextureFile* plyrcomn = nullptr;
  CTextureFile* floorArt = nullptr;
  CTextureFile* faceTexture = nullptr;
  CTextureFile* teamMask = nullptr;
  struct EquipmentEntry {
    bool pending = false;
    int number = -1;
    CTextureFile* file = nullptr;
  } equipment[kEquipmentTypes];
  CTextureLibrary* uniformLibrary = nullptr;
  CTextureLibrary* commonLibrary = nullptr;
  CTextureLibrary* maskLibrary = nullptr;
  bool spectexturePushed = false;
  CRenderFastModel* faceModel = nullptr;
  RenderSkin* faceSkin = nullptr;
  VIVHeader faceDirectory;
  int32_t archiveIds[4] = {};
  bool facePending = false;
  bool uniformPending = false;
  bool needsRedraw = false;
};
