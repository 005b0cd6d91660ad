/*
 * Runs the front end's 3D player preview with a skater, a goalie or both, one of which is shown.
 * The constructor loads the common textures and builds the models; the setters record choices and,
 * for uniform, face and equipment, start a background load in a slot. Each Update polls those
 * slots, puts what is ready on the parts, steps the animation list and rebuilds the preview's draw
 * list. Render advances the pose and draws that list, so Update has to come first. The manager
 * owns the texture files, while parts and libraries refer to them.
 */
#include "cmn/fesystem/fe_player_manager.h"

#include <cstdio>
#include <cstring>

#include "anim/parts/anim_part.h"
#include "cmn/ai/director/director_services.h"
#include "cmn/fesystem/fe_floor.h"
#include "cmn/render_qxgl/face_manager.h"
#include "cmn/render_qxgl/ice_spray.h"
#include "cmn/render_qxgl/player_file_manager.h"
#include "cmn/render_qxgl/player_uniform.h"
#include "cmn/render_qxgl/shadow_object.h"
#include "lib/cmn/render_qxgl/render.h"
#include "lib/cmn/render_qxgl/render_fast_model.h"
#include "lib/cmn/render_qxgl/render_model.h"
#include "lib/cmn/render_qxgl/textures.h"
#include "platform/events/event_manager.h"
#include "platform/files/bigfile.h"
#include "platform/files/fileloc.h"
#include "platform/memory/heap.h"
#include "platform/memory/memory.h"
#include "platform/runtime/game_timer.h"
#include "platform/runtime/print.h"
#include "platform/text/name_hash.h"

namespace {

// Null while the constructor runs, since Create assigns it afterwards, and cleared by Destroy
// before the destructor runs, so Get does not hand out a half-built manager.
FEPlayerManager* theManager = nullptr;

// The animations the list knows: slot 0 is matched by no name.
const uint32_t* KnownAnimations() {
  // The position in this array is also the number played: the list passes it to the driver, which
  // passes it to the rig as a number in the ".map" index. A new name must therefore stand at its
  // number in that index.
  static const uint32_t hashes[FEPlayerManager::kKnownAnimations] = {
      0, NameHash("PSKP04_F2180RFP2"), NameHash("PSKP04_TRANSP_T3"), NameHash("PSKP04_TRANSP_T4")};
  return hashes;
}

constexpr uint32_t kUniformFlags = 0;
constexpr uint32_t kMaskFlags = 1024;
constexpr uint32_t kFaceFlags = 1024;
constexpr uint32_t kLoopFlags = 16;
constexpr int kAlphaBlendState = 2;
constexpr int kAlphaBlend = 2;
constexpr int kStateValueAmbient = 1;
constexpr uint32_t kPreviewAmbient = 0xFF0C0C0Cu;  // (12, 12, 12, 255)
constexpr int kArchivePriority = 150;
// The largest number a four-digit member name holds.
constexpr int kMaxMemberNumber = 9999;

// Equipment types: where the texture file comes from and which skater
// (goalie for types 5, 7 and 8) part slots its first texture is bound on.
struct EquipmentType {
  const char* archive;
  const char* prefix;
  // A value names the member value * multiplier + offset, written with four digits. Value 12 of
  // type 0 gives 12 * 10 + 0 = 120, "uni0120.fsh"; value 3 of type 1 gives 3 * 1 - 1 = 2,
  // "visr0002.fsh".
  int multiplier;
  int offset;
  bool goalie;
  int slots[4];
  int slotCount;
  bool libraryTextures;
};
// Indexed by equipment type, so the rows must keep their order. The slots are part slots of
// AssembleSkater and AssembleGoalie, and one left empty there is skipped. Type 6 has no slots, so
// its texture is loaded but bound on nothing.
constexpr EquipmentType kEquipment[FEPlayerManager::kEquipmentTypes] = {
    {"gamedata/jerseys.viv", "uni", 10, 0, false, {1, 2}, 2, false},
    {"fe/CP_Art.viv", "visr", 1, -1, false, {3}, 1, false},
    {"gamedata/jerseys.viv", "glov", 10, 0, false, {6, 7}, 2, true},
    {"fe/CP_Art.viv", "stickply", 1, 0, false, {4, 5}, 2, false},
    {"fe/CP_Art.viv", "skate", 1, 0, false, {0}, 1, false},
    {"gamedata/masks.viv", "tmsk", 1, 0, true, {1, 2}, 2, false},
    {"fe/CP_Art.viv", "XXXX", 1, 0, false, {}, 0, false},
    {"gamedata/jerseys.viv", "uni", 10, 0, true, {8, 10, 9, 11}, 4, false},
    {"fe/CP_Art.viv", "stickgol", 1, 0, true, {4}, 1, false},
};

CRenderObjFastModel* AsModel(CRenderObj* object) {
  return object && object->IsModel() ? static_cast<CRenderObjFastModel*>(object) : nullptr;
}

// A texture file over a game-heap block it takes over; null (the block
// freed) when the block is no shape file.
CTextureFile* NewTextureFile(void* block, int32_t size, bool libraryTextures) {
  if (!block) return nullptr;
  CTextureFile* file = size > 0 ? RENDER_New<CTextureFile>("CTextureFile", block, static_cast<size_t>(size), true)
                                : nullptr;
  if (!file) {
    MEM_free(block);
    return nullptr;
  }
  // A refused image is freed by the file, which keeps nothing.
  if (!file->GetImage()) {
    RENDER_Delete(file);
    return nullptr;
  }
  file->CreateTextures(libraryTextures);
  return file;
}

void DeleteFile(CTextureFile*& file) {
  RENDER_Delete(file);
  file = nullptr;
}

// A texture file loaded whole from path; null when missing.
CTextureFile* LoadTextureFile(const char* path, bool libraryTextures) {
  int32_t length = 0;
  void* block = FILELOC_loadpacklen(path, 0, &length);
  return block ? NewTextureFile(block, length, libraryTextures) : nullptr;
}

// The letter a name byte prints as: folded, and only printable bytes kept.
void CopyName(char (&out)[FEPlayerManager::kNameBytes], const char* in) {
  size_t n = 0;
  for (; in && in[n] && n + 1 < sizeof out; ++n) {
    const char c = UNIFORM_FoldNameCharacter(in[n]);
    // The unsigned cast keeps bytes from 0x80 up out of the test: where char is signed they are
    // negative, would count as below 0x20 and would turn into spaces.
    out[n] = static_cast<unsigned char>(c) < 0x20 ? ' ' : c;
  }
  out[n] = '\0';
}

// Texture i mod 6 of the file (negative numbers counted from the end).
CTexture* TextureModSix(const CTextureFile* file, int i) {
  // In C++ -1 % 6 is -1, so 6 is added before the second remainder: -1 gives 5, -6 gives 0 and 8
  // gives 2.
  return file ? file->GetTexture(((i % 6) + 6) % 6) : nullptr;
}

}  // namespace

FEPlayerManager* FEPlayerManager::Create(int type, FEPlayerLoadSource* source, CClock* clock) {
  Destroy();
  void* block = NSMEM_allocsrc(sizeof(FEPlayerManager), "cmn/fesystem/FEPlayerManager", __LINE__, 0);
  if (!block) {
    PRINT_print(PRINT_GRAPHICS, "FEPlayerManager::Create - no room\n");
    return nullptr;
  }
  // Constructed in a game-heap block, so Destroy has to call the destructor itself and then
  // MEM_free; a plain delete would not match.
  theManager = new (block) FEPlayerManager(type, source, clock);
  return theManager;
}

FEPlayerManager* FEPlayerManager::Get() { return theManager; }

void FEPlayerManager::Destroy() {
  if (!theManager) return;
  FEPlayerManager* manager = theManager;
  theManager = nullptr;
  manager->~FEPlayerManager();
  MEM_free(manager);
}

FEPlayerManager::FEPlayerManager(int kind, FEPlayerLoadSource* source, CClock* animationClock)
    : type(kind), clock(animationClock ? animationClock : &frameClock) {
  frameClock.rateA = frameClock.rateB = kTicksPerSecond;
  Load("db/tuning.viv", "playeranims.txt", KnownAnimations(), kKnownAnimations);
  SetModel(&driver, true);
  loader.Init(kSlots, source);
  SPRAY_Create(kSprayFrontEnd);
  SPRAY_SetEmissionLevel(sprayLevel);
  PlayerLights_Create(&lights);
  PlayerLights_Update(&lights);
  // The floor is made before LoadCommonTextures, which gives it its texture, and the archives are
  // opened before the textures and models are loaded.
  floor = RENDER_New<FEFloor>("FEFloor");
  if (floor) floor->iceWear = 1;
  ShadowLights_FromTuners();
  OpenArchives();
  LoadCommonTextures();
  BuildModels();
}

FEPlayerManager::~FEPlayerManager() {
  loader.ReleaseAll();
  // The preview only borrows its objects, so it is emptied before they are deleted. The shared
  // face goes before the parts, the parts before the textures bound on them, and the rigs after
  // the skins made on their skeletons.
  preview.RemoveAll();
  RemoveFace();
  DeleteParts(skater);
  DeleteParts(goalie);
  if (models) {
    models->ReleaseModels();
    RENDER_Delete(models);
    models = nullptr;
  }
  ForgetUniform();
  for (EquipmentEntry& item : equipment) DeleteFile(item.file);
  RENDER_Delete(maskLibrary);
  DeleteFile(teamMask);
  RENDER_Delete(commonLibrary);
  // The pushed texture belongs to plyrcomn, so the slot is popped while that file still exists,
  // and only if the push took place.
  if (spectexturePushed) CRender::PopShaderSlot(CRender::ShaderSlotOf("spectexture"));
  DeleteFile(skate);
  DeleteFile(sticks);
  DeleteFile(plyrcomn);
  DeleteFile(floorArt);
  skater.rig.Destroy();
  goalie.rig.Destroy();
  RENDER_Delete(textureSet);
  CloseArchives();
  CRenderObj::Delete(floor);
  PlayerLights_Release();
  SPRAY_Destroy();
}

void FEPlayerManager::OpenArchives() {
  const char* archives[4] = {kMaskArchive, kJerseyArchive, kFaceArchive, kArtArchive};
  for (int i = 0; i < 4; ++i) FILELOC_openbig(archives[i], 0, kArchivePriority, &archiveIds[i]);
  faceDirectory.Open(kFaceArchive);
}

void FEPlayerManager::CloseArchives() {
  for (int32_t& id : archiveIds) {
    if (id) FILELOC_closebig(id, kArchivePriority);
    id = 0;
  }
  faceDirectory.Close();
}

void FEPlayerManager::LoadCommonTextures() {
  // The common textures are members of an archive inside the jersey archive.
  char path[96];
  std::snprintf(path, sizeof path, "%s|%s", kJerseyArchive, UNIFORM_COMMON_ARCHIVE);
  int32_t archiveSize = 0;
  void* archive = FILELOC_loadpacklen(path, 0, &archiveSize);
  const char* names[3] = {"skate.fsh", "sticks.fsh", "plyrcomn.fsh"};
  CTextureFile** files[3] = {&skate, &sticks, &plyrcomn};
  for (int i = 0; i < 3 && archive; ++i) {
    uint32_t size = 0;
    const uint8_t* member = BIGF_databyname(static_cast<const uint8_t*>(archive), static_cast<size_t>(archiveSize),
                                            names[i], &size);
    int32_t length = 0;
    // The member lies inside the archive block, so it is copied or unpacked into a block of its
    // own, and the archive can be freed after the loop. A missing member leaves its file null.
    void* block = member ? FEPLAYER_unpackedcopy(member, static_cast<int32_t>(size), 0, &length) : nullptr;
    *files[i] = NewTextureFile(block, length, true);
  }
  if (archive) MEM_free(archive);
  else PRINT_print(PRINT_GRAPHICS, "FEPlayerManager - no common textures in %s\n", path);
  floorArt = LoadTextureFile("fe/CP_Art.viv|floor.fsh", true);
  if (floor && floorArt) floor->texture = floorArt->GetTexture(0);
  if (CTexture* emap = plyrcomn ? plyrcomn->FindTexture("EMAP") : nullptr) {
    CRender::PushShaderSlot(CRender::ShaderSlotOf("spectexture"), emap);
    spectexturePushed = true;
  }
  commonLibrary = RENDER_New<CTextureLibrary>("CTextureLibrary", 3, 0);
  if (commonLibrary) {
    commonLibrary->SetFile(0, skate, false);
    commonLibrary->SetFile(1, sticks, false);
    commonLibrary->SetFile(2, plyrcomn, false);
  }
  textureSet = RENDER_New<PlayerTextureSet>("PlayerTextureSet");
}

void FEPlayerManager::BuildModels() {
  // The bits ask for the skater's models (2) and the goalie's (4); a type other than the two
  // single ones gets 2 + 4 = 6.
  const int mask = type == kSkaterOnly ? 2 : type == kGoalieOnly ? 4 : 6;
  models = RENDER_New<PlayerFileManager>("PlayerFileManager");
  if (models) {
    models->RequestModels(mask);
    models->BuildModels(mask);
  }
  for (Model* model : {&skater, &goalie}) {
    const bool wanted = model == &skater ? type != kGoalieOnly : type != kSkaterOnly;
    if (!wanted) continue;
    // The animation path becomes "fe/play_an.o", the shared module, so when both models are built
    // the goalie's rig reuses the bank the skater's rig loaded.
    model->built = model->rig.LoadRig("gamedata/skel", "gamedata/faceskel", "fe/play_an", "fe/play_an",
                                      clock);
    model->object.poseInstance = 0;
  }
  if (skater.built) AssembleSkater();
  if (goalie.built) AssembleGoalie();
  // 0 stands for the goalie and 1 for the skater. Without a skater the goalie has to be selected
  // here, or the preview would show nothing.
  if (!skater.built && goalie.built) shownModel = 0;
  StartBothAnimations();
  ApplyBodyScale();
}

// Slots 4 and 5 are the two sticks, 3 is the part drawn with blending, and 2 stays empty, being
// the goalie's alternative to slot 1. FillLevelParts, kEquipment and the texture setters rely on
// these positions, so a part cannot move without changing them too.
void FEPlayerManager::AssembleSkater() {
  CRenderObj** parts = skater.object.parts;
  CSkeleton* skeleton = skater.rig.Body();
  if (!models) return;
  parts[0] = models->CreateSkin(2, 0, skeleton);
  parts[1] = models->CreateInstance(17);
  parts[3] = models->CreateInstance(19);
  parts[4] = models->CreateInstance(22);
  parts[5] = models->CreateInstance(23);
  parts[6] = models->CreateInstance(20);
  parts[7] = models->CreateInstance(21);
  AttachShadowAndReflection(parts, skeleton, 3, 4);
  if (CRenderObjFastModel* visorModel = AsModel(parts[3])) visorModel->SetRenderState(kAlphaBlendState, kAlphaBlend);
}

// Parts that depend on the holding hand come in pairs, 4 and 5, 8 and 9, 10 and 11, while maskType
// picks between 1 and 2. They are built once, and FillLevelParts chooses among them on each
// Update.
void FEPlayerManager::AssembleGoalie() {
  CRenderObj** parts = goalie.object.parts;
  CSkeleton* skeleton = goalie.rig.Body();
  if (!models) return;
  parts[0] = models->CreateSkin(7, 0, skeleton);
  parts[1] = models->CreateInstance(26);
  parts[2] = models->CreateInstance(27);
  parts[3] = models->CreateInstance(28);
  parts[4] = models->CreateInstance(38);
  parts[5] = models->CreateInstance(37);
  parts[8] = models->CreateInstance(33);
  parts[9] = models->CreateInstance(34);
  parts[10] = models->CreateInstance(35);
  parts[11] = models->CreateInstance(36);
  AttachShadowAndReflection(parts, skeleton, 8, 9);
  if (CRenderObjFastModel* visorModel = AsModel(parts[3])) visorModel->SetRenderState(kAlphaBlendState, kAlphaBlend);
}

void FEPlayerManager::AttachShadowAndReflection(CRenderObj** parts, CSkeleton* skeleton, int shadowRow,
                                                 int reflectionRow) {
  RenderSkin* shadow = models->CreateSkin(shadowRow, 0, skeleton);
  RenderSkin* reflection = models->CreateSkin(reflectionRow, 0, skeleton);
  if (shadow) {
    shadow->SetFlagA();
    shadow->preRender = FEFloor::BeforeShadow;
    shadow->postRender = FEFloor::AfterShadow;
  }
  if (reflection) reflection->SetFlagA();
  parts[kShadowPart] = shadow;
  // The slot holds a wrapper and not the skin itself, so code that needs the skin goes through the
  // wrapper's skin member, as Dress and FillLevelParts do.
  parts[kReflectionPart] = reflection ? RENDER_New<ReflectionObject>("ReflectionObject", reflection) : nullptr;
}

void FEPlayerManager::DeleteParts(Model& model) {
  // The group and levelParts point at the same objects as parts, so they are cleared first and
  // nothing is left pointing at a deleted one.
  model.object.renderGroup.RemoveAll();
  for (CRenderObj*& part : model.object.levelParts) part = nullptr;
  // The face skin is the manager's own.
  model.object.parts[kFacePart] = nullptr;
  for (int slot = 0; slot < kParts; ++slot) {
    CRenderObj::Delete(model.object.parts[slot]);
    model.object.parts[slot] = nullptr;
  }
}

void FEPlayerManager::StartBothAnimations() {
  for (Model* model : {&skater, &goalie})
    if (model->built) model->rig.StartAnimation(animationIndex, animationSpeed, kLoopFlags, false);
}

void FEPlayerManager::Driver::PlayAnimation(int index, float speed) {
  Model& model = owner.ShownModel();
  if (model.built) model.rig.StartAnimation(index, speed, kLoopFlags, false);
}

bool FEPlayerManager::Driver::IsPlaying() const {
  const Model& model = owner.Shown();
  return model.built && model.rig.IsPlaying();
}

// Only the shown model's root part is scaled, so SetShownModel calls this again after a switch.
void FEPlayerManager::ApplyBodyScale() {
  CAnimPart* root = ShownModel().rig.BodyPart();
  if (!root) return;
  // A height of none would shrink the body to nothing: it keeps its size.
  root->scale = height > 0 ? PLAYER_HeightScale(height) : 1.0f;
  root->girth = PLAYER_WeightScale(height, weight);
}

float FEPlayerManager::BodyScale() const {
  const CAnimPart* root = Shown().rig.BodyPart();
  return root ? root->scale : 1.0f;
}

float FEPlayerManager::HeadScale() const {
  const CAnimPart* root = Shown().rig.BodyPart();
  return root ? root->girth : 1.0f;
}

int FEPlayerManager::Equipment(int kind) const {
  return kind >= 0 && kind < kEquipmentTypes ? equipment[kind].number : -1;
}

CTextureFile* FEPlayerManager::EquipmentFile(int kind) const {
  return kind >= 0 && kind < kEquipmentTypes ? equipment[kind].file : nullptr;
}

const char* FEPlayerManager::SlotPath(int slot) const { return slot >= 0 && slot < kSlots ? slotPaths[slot] : ""; }

void FEPlayerManager::StartLoad(int slot, const char* path) {
  // The path is kept for the messages printed when the loaded data does not unpack. Since a new
  // load replaces the one still in the slot, the last choice wins.
  std::snprintf(slotPaths[slot], sizeof slotPaths[slot], "%s", path);
  loader.Load(slot, path);
}

void FEPlayerManager::SetShownModel(int position) {
  // Position 4 asks for the goalie, any other for the skater; if that model was not built, the
  // shown one stays. Restart then plays the current animation on the shown model and does nothing
  // while none is current.
  const int wanted = position == 4 ? 0 : 1;
  if ((wanted == 1 && skater.built) || (wanted == 0 && goalie.built)) shownModel = wanted;
  Restart();
  ApplyBodyScale();
}

void FEPlayerManager::SetTeam(int value) {
  if (value == team) return;
  // The member number is ten times the team and has four digits: team 999 gives 9990, while 1000
  // would need five. The old uniform stays on until the new one is ready.
  if (value < 0 || value * 10 > kMaxMemberNumber) {
    PRINT_print(PRINT_GRAPHICS, "FEPlayerManager::SetTeam - no team %d\n", value);
    return;
  }
  team = value;
  char path[128];
  std::snprintf(path, sizeof path, "%s|uni%04d.viv", kJerseyArchive, team * 10);
  StartLoad(kUniformSlot, path);
  uniformPending = true;
}

void FEPlayerManager::SetFace(int value) {
  if (value == face) return;
  char member[VIVHeader::kNameBytes];
  int chosen = value;
  if (value < 0 || value > kMaxMemberNumber) {
    PRINT_print(PRINT_GRAPHICS, "FEPlayerManager::SetFace - no face %d\n", value);
    chosen = kDefaultFace;
  }
  std::snprintf(member, sizeof member, "FACE%04d.viv", chosen);
  // A number outside 0 to 9999 and a number without a member in the archive both end at
  // kDefaultFace. face then holds the number being loaded, which may differ from the one asked
  // for.
  if (!faceDirectory.Find(member)) {
    chosen = kDefaultFace;
    std::snprintf(member, sizeof member, "FACE%04d.viv", chosen);
  }
  face = chosen;
  char path[128];
  std::snprintf(path, sizeof path, "%s|%s", kFaceArchive, member);
  StartLoad(kFaceSlot, path);
  facePending = true;
}

void FEPlayerManager::SetName(const char* value) {
  char cut[kNameBytes];
  // Folded and cut before the comparison, so a name that differs only in what is folded or cut
  // away does not dress the parts again.
  CopyName(cut, value);
  if (std::strcmp(cut, name) == 0) return;
  std::memcpy(name, cut, sizeof name);
  Dress();
}

void FEPlayerManager::SetNumber(int value) {
  if (value == number) return;
  if (value < 0 || value > 99) {
    PRINT_print(PRINT_GRAPHICS, "FEPlayerManager::SetNumber - no jersey number %d\n", value);
    return;
  }
  number = value;
  ApplyNumbers();
}

void FEPlayerManager::SetWeight(int pounds) {
  weight = pounds;
  ApplyBodyScale();
}

void FEPlayerManager::SetHeight(int inches) {
  height = inches;
  ApplyBodyScale();
}

void FEPlayerManager::SetHandedness(int flag) {
  if (flag == handedness) return;
  handedness = flag;
  Restart();
}

void FEPlayerManager::SetVisor(int flag) { visor = flag; }

void FEPlayerManager::SetEquipment(int kind, int value) {
  if (kind < 0 || kind >= kEquipmentTypes) {
    PRINT_print(PRINT_GRAPHICS, "FEPlayerManager::SetEquipment - no equipment type %d\n", kind);
    return;
  }
  if (equipment[kind].number == value) return;
  const EquipmentType& item = kEquipment[kind];
  // Widened first, so a very large value times 10 cannot overflow an int before the range check.
  // Value 0 of type 1 gives -1 and is refused.
  const long long named = static_cast<long long>(value) * item.multiplier + item.offset;
  if (named < 0 || named > kMaxMemberNumber) {
    PRINT_print(PRINT_GRAPHICS, "FEPlayerManager::SetEquipment - no number %d of type %d\n", value, kind);
    return;
  }
  equipment[kind].number = value;
  char path[128];
  std::snprintf(path, sizeof path, "%s|%s%04d%s", item.archive, item.prefix, static_cast<int>(named), ".fsh");
  StartLoad(kEquipmentSlot + kind, path);
  equipment[kind].pending = true;
}

CRenderObjFastModel* FEPlayerManager::SkaterModel(int slot) const { return AsModel(skater.object.parts[slot]); }

void FEPlayerManager::BindToSkater(int slot, CTexture* texture) {
  if (CRenderObjFastModel* model = SkaterModel(slot); model && texture) model->SetTexture(texture);
}

void FEPlayerManager::SetHelmetStyle(int style) {
  static const char* const kHelmets[4] = {"HEL1", "HEL2", "HEL3", "HELM"};
  if (style < 0 || style > 3 || !jersey) return;
  CTexture* texture = jersey->FindTexture(kHelmets[style]);
  if (!texture) return;
  // The texture is bound under the name HELM whichever style it is. Its own name is put back
  // afterwards, or the next call could not find it by style and two textures would answer to HELM.
  texture->SetName("HELM");
  BindToSkater(1, texture);
  texture->SetName(kHelmets[style]);
}

void FEPlayerManager::SetStickTexture(int value) {
  CTexture* texture = TextureModSix(sticks, value);
  BindToSkater(4, texture);
  BindToSkater(5, texture);
}

void FEPlayerManager::SetSkateTexture(int value) { BindToSkater(0, TextureModSix(skate, value)); }

void FEPlayerManager::SetAnimation(int index) {
  if (index == animationIndex) return;
  animationIndex = index;
  Start(index);
}

void FEPlayerManager::SetSpeed(float value) {
  if (value == animationSpeed) return;
  animationSpeed = value;
  // Qualified because this method hides the list's own. The list's speed is what Start passes to
  // the driver, so Restart is needed to bring the new speed to the animation already running.
  FEAnimList::SetSpeed(value);
  Restart();
}

void FEPlayerManager::SetWorldMatrix(const Matrix4& matrix) { world = matrix; }

void FEPlayerManager::SetFloorDrawing(bool quad, bool shadow, bool reflection) {
  drawFloorQuad = quad;
  drawShadow = shadow;
  drawReflection = reflection;
}

void FEPlayerManager::SetSprayLevel(float level) {
  sprayLevel = level;
  SPRAY_SetEmissionLevel(level);
}

// Called by FEAnimList::Update when an event's frame has passed. The hashes come from the names in
// the tuning text, and names other than these two are ignored.
void FEPlayerManager::OnEvent(uint32_t nameHash) {
  if (nameHash == NameHash("FADEIN")) EVMGR_post(kFadeInEvent, true);
  else if (nameHash == NameHash("FADEOUT")) EVMGR_post(kFadeOutEvent, true);
}

void FEPlayerManager::ForgetUniform() {
  RENDER_Delete(uniformLibrary);
  uniformLibrary = nullptr;
  if (textureSet) textureSet->SetUp(nullptr, nullptr, nullptr, "");
  DeleteFile(jersey);
  DeleteFile(gloves);
  DeleteFile(letters);
}

void FEPlayerManager::TakeUniform() {
  // The parts hold the old uniform's and mask's textures until the new ones
  // are on them: the old files go after the dressing.
  CTextureLibrary* oldLibraries[2] = {uniformLibrary, maskLibrary};
  CTextureFile* oldFiles[4] = {jersey, gloves, letters, teamMask};
  uniformLibrary = maskLibrary = nullptr;
  jersey = gloves = letters = teamMask = nullptr;
  void* blocks[3] = {};
  const void* archive = loader.GetData(kUniformSlot);
  const int32_t size = loader.GetSize(kUniformSlot);
  if (archive && CPlayerUniform::UnpackUniformArchive(archive, static_cast<size_t>(size), &blocks[0], &blocks[1],
                                                      &blocks[2], kUniformFlags)) {
    // Each unpacked block passes to a texture file of its own, so the slot can be released below.
    // If unpacking fails, the three files stay null and the dressing goes on without them.
    jersey = NewTextureFile(blocks[0], MEM_size(blocks[0]), true);
    gloves = NewTextureFile(blocks[1], MEM_size(blocks[1]), true);
    letters = NewTextureFile(blocks[2], MEM_size(blocks[2]), false);
  } else {
    PRINT_print(PRINT_GRAPHICS, "FEPlayerManager::Update - uniform %s does not unpack\n", slotPaths[kUniformSlot]);
  }
  uniformLibrary = RENDER_New<CTextureLibrary>("CTextureLibrary", 3, 0);
  if (uniformLibrary) {
    uniformLibrary->SetFile(0, jersey, false);
    uniformLibrary->SetFile(1, gloves, false);
    uniformLibrary->SetFile(2, letters, false);
  }
  loader.Release(kUniformSlot);
  uniformPending = false;
  char path[128];
  std::snprintf(path, sizeof path, "%s|TMSK%04d%s", kMaskArchive, team, ".fsh");
  int32_t length = 0;
  // Read at once, not through a slot. The number is the team itself and not ten times it: team 12
  // has uniform 0120 and mask 0012. SetTeam restarts the uniform's slot, so a uniform taken here
  // belongs to the current team.
  void* block = FILELOC_loadpacklen(path, kMaskFlags, &length);
  teamMask = NewTextureFile(block, length, false);
  maskLibrary = RENDER_New<CTextureLibrary>("CTextureLibrary", 1, 0);
  if (maskLibrary) maskLibrary->SetFile(0, teamMask, false);
  // The environment map on every part but the shadow and the reflection.
  if (CTexture* emap = plyrcomn ? plyrcomn->FindTexture("EMAP") : nullptr)
    for (Model* model : {&skater, &goalie})
      for (int slot = 0; slot < kParts; ++slot)
        if (CRenderObjFastModel* part = slot < kShadowPart ? AsModel(model->object.parts[slot]) : nullptr)
          part->SetTexture(emap);
  Dress();
  for (CTextureLibrary* library : oldLibraries) RENDER_Delete(library);
  for (CTextureFile*& file : oldFiles) DeleteFile(file);
}

void FEPlayerManager::Dress() {
  if (!textureSet) return;
  // The parts hold the old name texture until the new set is on them.
  CTexture* oldName = textureSet->nameTexture;
  textureSet->nameTexture = nullptr;
  textureSet->SetUp(jersey, gloves, letters, name);
  if (textureSet->library) {
    textureSet->library->SetFile(PTS_COMMON_FILE, plyrcomn, false);
    if (CTexture* first = jersey ? jersey->GetTexture(0) : nullptr) textureSet->library->SetTexture(PTS_SKATE, first, false);
  }
  // Both models are dressed, shown or not, so SetShownModel needs no texture work.
  for (Model* model : {&skater, &goalie}) {
    for (int slot = 0; slot < kParts; ++slot) {
      CRenderObj* object = model->object.parts[slot];
      CRenderObjFastModel* part = slot == kReflectionPart && object
                                      ? static_cast<ReflectionObject*>(object)->skin
                                      : AsModel(object);
      if (!part) continue;
      for (CTextureLibrary* library : {textureSet->library, commonLibrary, maskLibrary})
        if (library) library->ForEach(part, CRenderObjFastModel::ApplyTexture, CRenderObjFastModel::ApplyTextureFile);
    }
  }
  RENDER_Delete(oldName);
  // Number and letters are taken from the jersey file, so they go on again after each dressing.
  ApplyNumbers();
}

void FEPlayerManager::ApplyNumbers() {
  for (Model* model : {&skater, &goalie}) {
    PLAYEROBJ_ApplyNumber(model->object.parts, 1, jersey, number);
    if (assistant) PLAYEROBJ_ApplyLetters(model->object.parts, 1, jersey, "ASSN");
    if (captain) PLAYEROBJ_ApplyLetters(model->object.parts, 1, jersey, "CAPN");
  }
}

void FEPlayerManager::RemoveFace() {
  for (Model* model : {&skater, &goalie}) {
    // One skin serves both models, so both lose their pointer before it is deleted; the skin then
    // goes before the model and texture it was built with.
    model->object.parts[kFacePart] = nullptr;
    model->object.levelParts[PART_FACE] = nullptr;
  }
  CRenderObj::Delete(faceSkin);
  faceSkin = nullptr;
  RENDER_Delete(faceModel);
  faceModel = nullptr;
  DeleteFile(faceTexture);
}

void FEPlayerManager::TakeFace() {
  RemoveFace();
  FaceBlocks blocks;
  const void* archive = loader.GetData(kFaceSlot);
  const int32_t size = loader.GetSize(kFaceSlot);
  if (archive && FaceManager::UnpackFaceArchive(archive, static_cast<size_t>(size), &blocks, kFaceFlags)) {
    faceModel = RENDER_New<CRenderFastModel>("CRenderFastModel", "FACEMODEL", blocks.modelImage,
                                             static_cast<uint32_t>(blocks.modelSize), blocks.modelList,
                                             static_cast<uint32_t>(blocks.listSize), true);
    // Without a model object the two blocks have no owner and are freed here; otherwise the model
    // has taken them over.
    if (!faceModel) {
      MEM_free(blocks.modelImage);
      MEM_free(blocks.modelList);
    }
    faceTexture = NewTextureFile(blocks.textureImage, blocks.textureSize, false);
    // Made on the skater's face skeleton; Update points it at the shown model's.
    if (faceModel) faceSkin = RENDER_New<RenderSkin>("RenderSkin", faceModel, skater.rig.Face(), 0);
    if (faceSkin && faceTexture) faceSkin->SetTextureFile(faceTexture);
    for (Model* model : {&skater, &goalie}) model->object.parts[kFacePart] = faceSkin;
  } else {
    PRINT_print(PRINT_GRAPHICS, "FEPlayerManager::Update - face %s does not unpack\n", slotPaths[kFaceSlot]);
  }
  loader.Release(kFaceSlot);
  facePending = false;
}

void FEPlayerManager::TakeEquipment(int kind) {
  const int slot = kEquipmentSlot + kind;
  const EquipmentType& item = kEquipment[kind];
  int32_t length = 0;
  void* block = loader.CopyUnpacked(slot, &length);
  loader.Release(slot);
  CTextureFile* file = NewTextureFile(block, length, item.libraryTextures);
  CTexture* first = file ? file->GetTexture(0) : nullptr;
  Model& model = item.goalie ? goalie : skater;
  for (int i = 0; i < item.slotCount && first; ++i)
    if (CRenderObjFastModel* part = AsModel(model.object.parts[item.slots[i]])) part->SetTexture(first);
  DeleteFile(equipment[kind].file);
  equipment[kind].file = file;
  equipment[kind].pending = false;
}

void FEPlayerManager::Poll() {
  // Readiness is read for all slots first and acted on afterwards. Equipment is taken last, so
  // within one poll its textures go on after the uniform's dressing.
  const bool faceReady = loader.IsReady(kFaceSlot);
  const bool uniformReady = loader.IsReady(kUniformSlot);
  bool equipmentReady[kEquipmentTypes];
  bool any = faceReady || uniformReady;
  for (int kind = 0; kind < kEquipmentTypes; ++kind) {
    equipmentReady[kind] = loader.IsReady(kEquipmentSlot + kind);
    any = any || equipmentReady[kind];
  }
  if (uniformReady) TakeUniform();
  if (!any) {
    // Changed only by a poll in which nothing arrived: true while a face or uniform is still
    // pending. Pending equipment does not count.
    needsRedraw = facePending || uniformPending;
    return;
  }
  if (faceReady) TakeFace();
  for (int kind = 0; kind < kEquipmentTypes; ++kind)
    if (equipmentReady[kind]) TakeEquipment(kind);
}

// Chooses this frame's parts from those built once, so a change of visor, handedness or mask needs
// no rebuilding. levelParts only borrows the objects.
void FEPlayerManager::FillLevelParts() {
  for (Model* model : {&skater, &goalie}) {
    CRenderObj* const* parts = model->object.parts;
    CRenderObj** level = model->object.levelParts;
    for (int slot = 0; slot < PLAYER_PART_SLOTS; ++slot) level[slot] = nullptr;
    level[PART_REFLECTION] = parts[kReflectionPart];
    level[PART_SHADOW] = parts[kShadowPart];
    level[2] = parts[0];
    level[6] = visor ? parts[3] : nullptr;
    // The reflection holds the stick the figure holds: the skater's parts 4
    // and 5 are the left and right sticks, the goalie's the right and left.
    const bool rightStick = model == &skater ? !handedness : handedness;
    if (auto* reflection = static_cast<ReflectionObject*>(parts[kReflectionPart]))
      PLAYERMODEL_ShowReflectedStick(reflection->skin, true, rightStick);
    if (model == &skater) {
      level[5] = parts[1];
      level[9] = handedness ? parts[4] : parts[5];
      level[7] = parts[6];
      level[8] = parts[7];
    } else {
      level[5] = maskType ? parts[2] : parts[1];
      level[9] = handedness ? parts[4] : parts[5];
      level[7] = handedness ? parts[8] : parts[9];
      level[8] = handedness ? parts[10] : parts[11];
    }
    level[12] = nullptr;
    level[PART_FACE] = nullptr;
  }
}

void FEPlayerManager::PlaceFloor() {
  if (!floor) return;
  floor->height = world.m[13];
  // The alpha goes into the top byte: 0.7 gives 178, which is 0xB2, and the colour 0xB2FFFFFF.
  // floorAlpha has to stay within 0 to 1, as a larger result does not fit the byte.
  floor->colour = (static_cast<uint32_t>(floorAlpha * 255.0f) << 24) | 0x00FFFFFFu;
}

void FEPlayerManager::Update() {
  // Polled first, so what has arrived is drawn this frame. The frame and length given to the list
  // below are those left by the last Render, which advances the animation.
  Poll();
  Model& model = ShownModel();
  if (model.built) FEAnimList::Update(model.rig.GetFrame(), model.rig.GetLength());
  // The face follows the shown model's face skeleton.
  if (faceSkin && model.rig.Face()) faceSkin->skeleton = model.rig.Face();
  FillLevelParts();
  PlaceFloor();
  // Emptied before the built check, so a model that was not built leaves nothing of the last frame
  // to draw.
  preview.RemoveAll();
  if (!model.built) return;
  CRenderObj* const* parts = model.object.parts;
  for (int slot = 0; slot < kParts; ++slot)
    if (CRenderObjFastModel* part = AsModel(parts[slot])) part->matrix = world;
  if (auto* reflection = static_cast<ReflectionObject*>(parts[kReflectionPart])) {
    static const Matrix4 kMirror{{1, 0, 0, 0, 0, -1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1}};
    Matrix4 mirrored = kMirror;
    // Mirrors in the floor's plane, so a height y becomes 2h - y. With the floor at -150, -150
    // stays where it is and a point at 50 goes to -350.
    mirrored.m[13] = 2.0f * world.m[13];
    reflection->matrix = mirrored;
    if (drawReflection) preview.Append(reflection);
  }
  // The floor goes over the reflection, which shows through it, and under the shadow.
  if (drawFloorQuad && floor) preview.Append(floor);
  if (auto* shadow = static_cast<ShadowObject*>(parts[kShadowPart])) {
    shadow->fixedOrigin = 1;
    shadow->UpdateLights(Vector3{world.m[12], world.m[13], world.m[14]});
    if (drawShadow) preview.Append(shadow);
  }
  // The figure's group holds each level part once; shadow and reflection are drawn apart.
  PlayerRenderGroup& group = model.object.renderGroup;
  group.RemoveAll();
  for (int slot = 0; slot < PLAYER_PART_SLOTS; ++slot) {
    CRenderObj* part = model.object.levelParts[slot];
    if (!part || slot == PART_SHADOW || slot == PART_REFLECTION) continue;
    bool present = false;
    // The list runs through each object's own next pointer, so appending an object twice would
    // break it.
    for (CRenderObj* c = group.FirstChild(); c && !present; c = c->next) present = c == part;
    if (!present) group.Append(part);
  }
  group.lightingMode = CRender::QueryCaps(9) ? 1 : 2;
  // The figure comes after the floor, which is drawn without depth test or depth writes and would
  // otherwise cover it.
  preview.Append(&group);
  SPRAY_Update(1.0f / 60.0f);
}

void FEPlayerManager::Render() {
  CRender::PushStateValue(kStateValueAmbient, kPreviewAmbient);
  SPRAY_Draw();
  // Each call moves the animation on, so Render should run once per frame. The bone matrices have
  // to be ready before the preview draws the skins made on that skeleton.
  ShownModel().rig.EvaluatePose();
  preview.Render();
  CRender::PopStateValue(kStateValueAmbient);
}
