/*
 * Builds and runs the drawable side of every player in a match. Create makes one PlayerObject per
 * player index, Assemble fills its parts table with models, and the texture, face, number and
 * letter calls then dress those parts. In play, Place writes the world matrix into the parts and
 * AddToDrawList turns the player's state into what is drawn: a detail group, a lone helmet, a
 * bench figure or nothing. Two tables carry this: parts holds what was built, while levelParts is
 * the filtered view that detail selection reads. Some slots alias others, so Destroy clears those
 * before it deletes anything.
 */
#include "cmn/render_qxgl/player_object_set.h"

#include <cmath>
#include <new>

#include "cmn/ai/world/ai_object.h"
#include "cmn/ai/world/ai_world.h"
#include "cmn/render_qxgl/figure_poses.h"
#include "cmn/render_qxgl/actors_file_manager.h"
#include "cmn/render_qxgl/character_render_system.h"
#include "cmn/render_qxgl/hockey_scene.h"
#include "cmn/render_qxgl/hr_helmet.h"
#include "cmn/render_qxgl/hr_interface.h"
#include "cmn/render_qxgl/light_manager.h"
#include "cmn/render_qxgl/player_file_manager.h"
#include "cmn/render_qxgl/player_objects.h"
#include "cmn/render_qxgl/render_allocator.h"
#include "cmn/render_qxgl/shadow_object.h"
#include "lib/cmn/render_qxgl/render.h"
#include "lib/cmn/render_qxgl/render_fast_model.h"
#include "lib/cmn/render_qxgl/textures.h"
#include "platform/runtime/print.h"

namespace {

constexpr int kInstanceQuery = 4;
constexpr int kHardwareVertexShaders = 9;
constexpr int kBenchRow = 10;
constexpr int kBenchRows = 6;
constexpr int kAlphaBlendState = 2;
constexpr int kAlphaBlend = 2;
constexpr float kQuarterTurn = static_cast<float>(M_PI / 2.0);

// Slots into levelParts for levels 0 to 3. Slot 4 serves level 1 and slot 5 level 2, so each has
// its own helmet model. Slots 10, 14 and 15 are filled for goalies only, by SetGoaliePads, and
// stay null for skaters. PLAYEROBJ_DetailSlots repeats the array lengths as literals, so a slot
// added here needs its count raised there.
constexpr int kLevel0[] = {0, 15, 3};
constexpr int kLevel1[] = {1, 9, 14, 4, 6};
constexpr int kLevel2[] = {11, 12, 13, 2, 7, 8, 9, 10, 30, 31, 32, 5, 6};
constexpr int kLevel3[] = {36};

// Goalie slots 7, 8, 10, 14, 15 by the handedness bit: the part slots they show.
constexpr int kPadTargets[5] = {7, 8, 10, 14, 15};
// Read in step with kPadTargets: with the handedness bit set, slot 7 shows the part in slot 16 and
// slot 8 the part in slot 22; with it clear, they show slots 21 and 17.
constexpr int kPadsHandSet[5] = {16, 22, 18, 25, 24};
constexpr int kPadsHandClear[5] = {21, 17, 23, 20, 19};
// Goalie part slots 16-25 and their model rows.
constexpr int kGoalieRows[10] = {34, 36, 38, 32, 30, 33, 35, 37, 31, 29};
// Slots sharing another slot's object (or the face manager's): cleared, not deleted.
constexpr int kSharedSlots[] = {36, 30, 31, 32, 11, 3, 10, 14, 15, 9, 7, 8};

// The texture names the body skins ask for. The first and third receive the tens digit, the second
// and fourth the units digit, matching the digits array in PLAYEROBJ_ApplyNumber.
constexpr char kNumberNames[4][5] = {"NMA0", "NMA1", "ARM0", "ARM1"};

// Shared by all LOD items. While it is null, a player with a pose instance counts as active unless
// disabled, and as not suppressed.
PoseQueryFn g_poseQuery = nullptr;

// A player without a render entry reads as having the bit clear, so callers need no null check of
// their own.
bool HandSet(const PlayerRenderEntry* e) { return e && (e->flags & 1) != 0; }
bool VisorSet(const PlayerRenderEntry* e) { return e && (e->flags & 2) != 0; }
bool MaskSet(const PlayerRenderEntry* e) { return e && (e->flags & 16) != 0; }

// Points the goalie's five displayed slots at the parts for his stick hand. The source parts in
// slots 16 to 25 must exist already. Slots 7 and 8 are written to parts only, because
// AddToDrawList refreshes their levelParts entries from the glove state; slots 10, 14 and 15 have
// no such refresh, so levelTable writes them directly.
void SetGoaliePads(PlayerObject& p, bool partTable, bool levelTable) {
  const int* source = HandSet(p.entry) ? kPadsHandSet : kPadsHandClear;
  for (int i = 0; i < 5; ++i) {
    const int target = kPadTargets[i];
    const bool inPartTable = target == 7 || target == 8;
    if (inPartTable && partTable) p.parts[target] = p.parts[source[i]];
    if (!inPartTable && levelTable) p.levelParts[target] = p.parts[source[i]];
    if (!inPartTable && partTable) p.parts[target] = p.parts[source[i]];
  }
}

// The texture of the jersey file named X with its fourth character d takes
// X's name while it is bound to the skin, then its own again.
void BindDigit(CRenderObjFastModel* skin, CTextureFile* jersey, const char* name, int digit) {
  // Three letters of the name and the wanted digit: "NMA0" with digit 7 looks up "NMA7". A texture
  // the file lacks leaves the skin as it was.
  char digitName[5] = {name[0], name[1], name[2], static_cast<char>('0' + digit), 0};
  CTexture* texture = jersey->FindTexture(digitName);
  if (!texture) return;
  texture->SetName(name);
  skin->SetTexture(texture);
  // The file's texture must get its own name back, or the next lookup of this digit would miss it
  // and the borrowed name would exist twice.
  texture->SetName(digitName);
}

// Slots 33, 34 (the actors' referee shadow) and 35; the reflection skin, which slot 36 shares.
RenderSkin* AssembleShadowAndReflection(PlayerObject& p, PlayerFileManager* models, CSkeleton* skeleton,
                                        int shadowRow, int reflectionRow) {
  RenderSkin* shadow = models->CreateSkin(shadowRow, p.poseInstance, skeleton);
  RenderSkin* reflection = models->CreateSkin(reflectionRow, p.poseInstance, skeleton);
  ActorsFileManager* actors = CRS_ActorFileManager();
  // Without the actors' file manager slot 34 stays null, and a player without a stick then casts
  // no shadow.
  RenderSkin* simpleShadow = actors ? actors->CreateSkin(ACTOR_REFEREE_SHADOW, skeleton, p.poseInstance) : nullptr;
  PLAYEROBJ_SetFlagA(shadow);
  PLAYEROBJ_SetFlagA(reflection);
  PLAYEROBJ_SetFlagA(simpleShadow);
  p.parts[PART_SHADOW] = shadow;
  p.parts[PART_SIMPLE_SHADOW] = simpleShadow;
  // The wrapper in slot 35 and the returned skin, which the callers store in slot 36, refer to one
  // object. Slot 36 is therefore in kSharedSlots.
  p.parts[PART_REFLECTION] = reflection ? RENDER_New<ReflectionObject>("ReflectionObject", reflection) : nullptr;
  return reflection;
}

// Each hand is skinned to its own skeleton but shares the player's pose instance. A missing
// skeleton leaves its slot null.
void AssembleHands(PlayerObject& p, PlayerFileManager* models, CSkeleton* leftHand, CSkeleton* rightHand) {
  RenderSkin* left = leftHand ? models->CreateSkin(39, p.poseInstance, leftHand) : nullptr;
  RenderSkin* right = rightHand ? models->CreateSkin(40, p.poseInstance, rightHand) : nullptr;
  PLAYEROBJ_SetFlagB(left);
  PLAYEROBJ_SetFlagB(right);
  p.parts[PART_LEFT_HAND] = left;
  p.parts[PART_RIGHT_HAND] = right;
}

}  // namespace

void PLAYEROBJ_SetPoseQuery(PoseQueryFn query) { g_poseQuery = query; }

// The IsModel test is what makes the static cast valid; callers use the null result to skip slots
// that are empty or hold another kind of object.
CRenderObjFastModel* PLAYEROBJ_AsModel(CRenderObj* object) {
  return object && object->IsModel() ? static_cast<CRenderObjFastModel*>(object) : nullptr;
}

void PLAYEROBJ_SetFlagA(RenderSkin* skin) {
  if (skin) skin->SetFlagA();
}

void PLAYEROBJ_SetFlagB(RenderSkin* skin) {
  if (skin) skin->SetFlagB();
}

const int* PLAYEROBJ_DetailSlots(int level, int* count) {
  switch (level) {
    case 0: *count = 3; return kLevel0;
    case 1: *count = 5; return kLevel1;
    case 2: *count = 13; return kLevel2;
    case 3: *count = 1; return kLevel3;
    default: *count = 0; return nullptr;
  }
}

void PLAYEROBJ_JerseyDigits(int number, int* tens, int* units) {
  *units = number % 10;
  *tens = (number / 10) % 10;
  // A single-digit number gets the same digit in both places: 7 gives 7 and 7, while 40 gives 4
  // and 0. Only the last two digits count, and a zero tens digit is replaced there too, so 107
  // also gives 7 and 7.
  if (*tens == 0) *tens = *units;
}

namespace {

// A figure (forward x, up y, left z) standing at `at` facing heading h (0
// along +z, a quarter turn along +x), scaled uniformly.
Matrix4 FigureFacing(float h, const Vector3& at, float scale) {
  // The rows are the figure's axes in the world, then its position. At h = 0 the first row is (0,
  // 0, scale), so forward lies along +z; at a quarter turn it is (scale, 0, 0).
  const float s = std::sin(h) * scale, c = std::cos(h) * scale;
  return Matrix4{{s, 0, c, 0, 0, scale, 0, 0, -c, 0, s, 0, at.x, at.y, at.z, 1}};
}

}  // namespace

Matrix4 PLAYEROBJ_FigureMatrix(const CAIObject& person) {
  const CFVector3 at = person.Position();
  return FigureFacing(person.Heading().Value(), {at.x, at.y, at.z}, 1.0f);
}

// An item without an owner or pose instance counts as active before the disabled flag is even
// looked at. Otherwise an answer of 0 means inactive, and a negative answer, meaning the skeleton
// has no such query, leaves the player active.
bool PlayerLodItem::IsActive() const {
  if (!owner || owner->poseInstance < 0) return true;
  if (disabled) return false;
  if (!g_poseQuery) return true;
  const int answer = g_poseQuery(owner->poseInstance, kInstanceQuery);
  return answer < 0 || answer != 0;
}

int PlayerLodItem::GetInstance() const { return owner && owner->entry ? owner->poseInstance : -1; }

// Reads the same query as IsActive but reacts to the answer 1 alone: such a player is active yet
// suppressed, which makes AddShadowAndReflection skip him. An item without an owner or pose
// instance is suppressed as well.
bool PlayerLodItem::IsSuppressed() const {
  if (!owner || owner->poseInstance < 0) return true;
  return g_poseQuery && g_poseQuery(owner->poseInstance, kInstanceQuery) == 1;
}

// A player counts as dressed only when the low four equipment bits are clear, a helmet is on and
// he holds his stick. Missing any one of these asks for full detail; without an entry nothing is
// asked.
bool PlayerLodItem::NeedsFullDetail() const {
  const PlayerRenderEntry* e = owner ? owner->entry : nullptr;
  if (!e) return false;
  const bool dressed = (e->equipment & 0xF) == 0 && (e->helmet & 3) != 0 && e->HoldsStick();
  return !dressed;
}

Vector3 PlayerLodItem::WorldPosition() const {
  if (!owner || !owner->matchObject) return {0, 0, 0};
  const CFVector3 at = owner->matchObject->Position();
  return {at.x, at.y, at.z};
}

Vector4 PlayerRenderGroup::PlayerPosition() const {
  const Vector3 at = lodItem ? lodItem->WorldPosition() : Vector3{0, 0, 0};
  return {at.x, at.y, at.z, 1};
}

bool PlayerRenderGroup::LightForPlayer(PlayerLightSet* set) const {
  const HockeyRenderScene* scene = HockeyRenderScene::Get();
  const CHRLightManager* manager = CHRLightManager::Of(scene ? scene->lightManager : nullptr);
  if (!manager) return false;
  manager->LightPlayer(PlayerPosition(), set);
  return true;
}

void PlayerRenderGroup::Update() {
  // Mode 2 stores the lights here for DrawParts to use later; mode 1 fetches them at draw time
  // instead.
  if (lightingMode == 2) lit = LightForPlayer(&lights);
  const CHRInterface* hri = CHRInterface::Instance();
  skinsLit = hri && hri->LightSkins(PlayerPosition(), &skinLights[0], &skinLights[1]);
  CRenderObjGroup::Update();
}

// Returning before the first push keeps pushes and pops paired. The slots are popped in reverse
// order, and skinsLit must not change between the two loops, since both test it.
void PlayerRenderGroup::Render() {
  if (!visible) return;
  for (int slot = 0; skinsLit && slot < 2; ++slot) CRender::PushLight(slot, skinLights[slot]);
  DrawParts();
  for (int slot = 1; skinsLit && slot >= 0; --slot) CRender::PopLight(slot);
}

void PlayerRenderGroup::DrawParts() {
  if (lightingMode == 2) {
    // When the last update found no light manager, the parts are drawn with whatever lights they
    // already hold.
    if (lit)
      for (CRenderObj* c = FirstChild(); c; c = c->next) lights.ApplyToModel(PLAYEROBJ_AsModel(c));
    CRenderObjGroup::Render();
    return;
  }
  PlayerLightSet set;
  // The flag records whether lights were really pushed, so the closing loop pops exactly the two
  // directional lights set here and none when no manager was found.
  const bool pushed = lightingMode == 1 && LightForPlayer(&set);
  for (int i = 0; pushed && i < 2; ++i) {
    Vector4 direction{};
    LightColour colour{};
    set.GetLight(i, &direction, &colour);
    const float d[3] = {direction.x, direction.y, direction.z};
    CRender::PushDirectionalLight(i, d, COLOUR_Word(colour));
  }
  CRenderObjGroup::Render();
  for (int i = 1; pushed && i >= 0; --i) CRender::PopDirectionalLight(i);
}

void PlayerObject::SelectDetail(int level, CRenderObj* const* table) {
  renderGroup.RemoveAll();
  int count = 0;
  const int* slots = PLAYEROBJ_DetailSlots(level, &count);
  for (int i = 0; i < count; ++i) {
    CRenderObj* part = table[slots[i]];
    if (!part) continue;
    bool present = false;
    // The group chains its children through their own next pointers, so an object reachable from
    // two slots may enter it only once.
    for (CRenderObj* c = renderGroup.FirstChild(); c && !present; c = c->next) present = c == part;
    if (!present) renderGroup.Append(part);
  }
}

CRenderObjGroup* PlayerObject::GetDetailGroup(int level) { return level >= 0 && level <= 3 ? &renderGroup : nullptr; }

// Starts by destroying any previous set, so a failed call leaves the set empty rather than
// unchanged. The objects are built by placement new in one raw block, which is why Destroy runs
// their destructors by hand before freeing it.
bool PlayerObjects::Create(int count, int second) {
  Destroy();
  if (count <= 0) return false;
  const int32_t bytes = static_cast<int32_t>(sizeof(PlayerObject) * static_cast<size_t>(count));
  void* block = RenderAllocator().Allocate("PlayerObject", bytes, 0);
  if (!block) {
    PRINT_print(PRINT_GRAPHICS, "PlayerObjects::Create - no room for %d player objects\n", count);
    return false;
  }
  objects_ = static_cast<PlayerObject*>(block);
  count_ = count;
  second_ = second;
  const int32_t lighting = CRender::QueryCaps(kHardwareVertexShaders) ? 1 : 2;
  for (int j = 0; j < count; ++j) {
    PlayerObject* p = ::new (&objects_[j]) PlayerObject();
    p->entry = RENDER_GetPlayerObject(j);
    // May be null when no world exists yet; Place tries the lookup again later.
    p->matchObject = AI_WorldExists() ? AI_GetObject(j) : nullptr;
    p->poseInstance = j;
    // Moves the player from the default -1, which the draw calls skip, to detail level 0.
    p->state = 0;
    // The LOD item points back at its player and the render group at the LOD item. These pointers
    // lead into the same object, so a PlayerObject must stay at its address once created.
    p->lodItem.owner = p;
    p->lodItem.renderEntry = p->entry;
    p->renderGroup.lodItem = &p->lodItem;
    p->renderGroup.lightingMode = lighting;
  }
  return true;
}

void PlayerObjects::AssembleSkater(PlayerObject& p, PlayerFileManager* models, CSkeleton* skeleton,
                                   CSkeleton* leftHand, CSkeleton* rightHand) {
  const int pose = p.poseInstance;
  RenderSkin* reflection = AssembleShadowAndReflection(p, models, skeleton, 3, 4);
  for (int i = 0; i < 3; ++i) p.parts[i] = models->CreateSkin(i, pose, skeleton);
  // The low two helmet bits choose the model row: values 2 and 3 take row 18, while 0 and 1 take
  // row 17.
  p.parts[PART_HELMET_2] = models->CreateHelmet(p.entry && (p.entry->helmet & 3) >= 2 ? 18 : 17, pose);
  p.parts[PART_HELMET_1] = models->CreateHelmet(16, pose);
  // Slot 3 is drawn at level 0 and is used by goalies only, who show their level 1 helmet there.
  p.parts[3] = nullptr;
  if (VisorSet(p.entry)) p.parts[PART_VISOR] = models->CreateInstance(19);
  AssembleHands(p, models, leftHand, rightHand);
  p.parts[28] = models->CreateInstance(20);
  p.parts[29] = models->CreateInstance(21);
  // Slots 7 and 8 alias the gloves owned by slots 28 and 29, and slot 9 below aliases one of the
  // two sticks in 26 and 27. Destroy deletes the owning slots and only clears the aliases.
  p.parts[PART_LEFT_GLOVE] = p.parts[28];
  p.parts[PART_RIGHT_GLOVE] = p.parts[29];
  p.parts[PART_STICK_LEFT] = models->CreateInstance(22);
  p.parts[PART_STICK_RIGHT] = models->CreateInstance(23);
  p.parts[PART_STICK] = HandSet(p.entry) ? p.parts[PART_STICK_RIGHT] : p.parts[PART_STICK_LEFT];
  p.parts[PART_REFLECTION_SKIN] = reflection;
  if (CRenderObjFastModel* visor = PLAYEROBJ_AsModel(p.parts[PART_VISOR]))
    visor->SetRenderState(kAlphaBlendState, kAlphaBlend);
}

void PlayerObjects::AssembleGoalie(PlayerObject& p, PlayerFileManager* models, CSkeleton* skeleton,
                                   CSkeleton* leftHand, CSkeleton* rightHand) {
  const int pose = p.poseInstance;
  const bool mask = MaskSet(p.entry);
  RenderSkin* reflection = AssembleShadowAndReflection(p, models, skeleton, 8, 9);
  for (int i = 0; i < 3; ++i) p.parts[i] = models->CreateSkin(5 + i, pose, skeleton);
  p.parts[PART_HELMET_2] = models->CreateSkin(mask ? 27 : 26, pose, skeleton);
  p.parts[PART_HELMET_1] = models->CreateSkin(mask ? 25 : 24, pose, skeleton);
  p.parts[3] = p.parts[PART_HELMET_1];
  if (VisorSet(p.entry)) p.parts[PART_VISOR] = models->CreateSkin(28, pose, skeleton);
  AssembleHands(p, models, leftHand, rightHand);
  for (int i = 0; i < 10; ++i) p.parts[16 + i] = models->CreateSkin(kGoalieRows[i], pose, skeleton);
  // Must follow the loop above, which fills the slots it copies from. The level table is left out
  // because Assemble copies the whole parts table into it right afterwards.
  SetGoaliePads(p, true, false);
  p.parts[PART_REFLECTION_SKIN] = reflection;
  // The mask flag hides the headgear the goalie is not wearing, so that his reflection agrees with
  // the helmet rows chosen above.
  if (reflection) reflection->HideParts(mask ? "MASK" : "HELM");
  if (CRenderObjFastModel* visor = PLAYEROBJ_AsModel(p.parts[PART_VISOR]))
    visor->SetRenderState(kAlphaBlendState, kAlphaBlend);
}

void PlayerObjects::Assemble(PlayerFileManager* models, CSkeleton* skeleton, CSkeleton* leftHand,
                             CSkeleton* rightHand) {
  if (!models) return;
  for (int j = 0; j < count_; ++j) {
    PlayerObject& p = objects_[j];
    if (p.entry && p.entry->IsGoalie())
      AssembleGoalie(p, models, skeleton, leftHand, rightHand);
    else
      AssembleSkater(p, models, skeleton, leftHand, rightHand);
    // Copies everything first, then clears both hands, because players start with their gloves on;
    // AddToDrawList puts a hand back when its glove comes off.
    for (int s = 0; s < PLAYER_PART_SLOTS; ++s) p.levelParts[s] = p.parts[s];
    p.levelParts[PART_LEFT_HAND] = nullptr;
    p.levelParts[PART_RIGHT_HAND] = nullptr;
  }
  // The bench rows are skinned figures: each is skinned by its player's own
  // pose, so that a seated player bends as his animation poses him.
  for (int j = 0; j < count_; ++j)
    objects_[j].benchFigure = models->CreateSkin(kBenchRow + j % kBenchRows, objects_[j].poseInstance, skeleton);
}

void PlayerObjects::BindTextureFile(int player, CTextureFile* file) {
  PlayerObject* p = Get(player);
  if (!p || !file) return;
  // Walks parts rather than levelParts, so pieces that are hidden at the moment are bound too. The
  // bench figure sits outside the table and needs its own call.
  for (CRenderObj* part : p->parts)
    if (CRenderObjFastModel* model = PLAYEROBJ_AsModel(part)) model->SetTextureFile(file);
  if (p->benchFigure) p->benchFigure->SetTextureFile(file);
}

void PlayerObjects::BindTextureSet(int player, CTextureLibrary* library) {
  PlayerObject* p = Get(player);
  if (!p || !library) return;
  for (CRenderObj* part : p->parts)
    if (CRenderObjFastModel* model = PLAYEROBJ_AsModel(part))
      library->ForEach(model, CRenderObjFastModel::ApplyTexture, CRenderObjFastModel::ApplyTextureFile);
  if (p->benchFigure)
    library->ForEach(p->benchFigure, CRenderObjFastModel::ApplyTexture, CRenderObjFastModel::ApplyTextureFile);
}

// Stores the face in both tables, since AddToDrawList does not refresh this slot. The player does
// not own it: Destroy clears the slot without deleting the skin.
void PlayerObjects::AttachFace(int player, RenderSkin* face) {
  PlayerObject* p = Get(player);
  if (!p) return;
  p->parts[PART_FACE] = face;
  p->levelParts[PART_FACE] = face;
}

// For number 23 the textures "NMA2", "NMA3", "ARM2" and "ARM3" are bound under the names "NMA0",
// "NMA1", "ARM0" and "ARM1", and the "DGT2" parts are shown. Number 7 binds the 7 under all four
// names and shows "DGT1". Without a jersey file neither the textures nor the visible parts change.
void PLAYEROBJ_ApplyNumber(CRenderObj* const* bodies, int count, CTextureFile* jersey, int number) {
  if (!jersey) return;
  int tens = 0, units = 0;
  PLAYEROBJ_JerseyDigits(number, &tens, &units);
  const int digits[4] = {tens, units, tens, units};
  for (int body = count - 1; body >= 0; --body) {
    CRenderObjFastModel* skin = PLAYEROBJ_AsModel(bodies[body]);
    if (!skin) continue;
    for (int k = 0; k < 4; ++k) BindDigit(skin, jersey, kNumberNames[k], digits[k]);
  }
  for (int body = 0; body < count; ++body) {
    CRenderObjFastModel* skin = PLAYEROBJ_AsModel(bodies[body]);
    if (!skin) continue;
    if (number > 9) {
      skin->HideParts("DGT1");
      skin->ShowParts("DGT2");
    } else {
      skin->HideParts("DGT2");
      skin->ShowParts("DGT1");
    }
  }
}

// Borrows the name "NONE" for the letter texture while it is bound, as BindDigit does with digits,
// then restores it. Null letters or a texture the file lacks leave the skins untouched.
void PLAYEROBJ_ApplyLetters(CRenderObj* const* bodies, int count, CTextureFile* jersey, const char* letters) {
  CTexture* texture = jersey && letters ? jersey->FindTexture(letters) : nullptr;
  if (!texture) return;
  texture->SetName("NONE");
  for (int body = count - 1; body >= 0; --body)
    if (CRenderObjFastModel* skin = PLAYEROBJ_AsModel(bodies[body])) skin->SetTexture(texture);
  texture->SetName(letters);
}

// Reads the entry without a check; ApplyNumbers passes only players that have one. The three
// bodies are slots 0 to 2.
void PlayerObjects::ApplyNumber(PlayerObject& p, CTextureFile* jersey) {
  PLAYEROBJ_ApplyNumber(p.parts, 3, jersey, p.entry->jersey);
}

void PlayerObjects::ApplyNumbers(int team, CTextureFile* jersey) {
  if (!jersey) return;
  for (int j = 0; j < count_; ++j)
    if (objects_[j].entry && objects_[j].entry->team == team) ApplyNumber(objects_[j], jersey);
}

void PlayerObjects::ApplyCaptainLetters(int team, CTextureFile* jersey) {
  if (!jersey) return;
  for (int j = 0; j < count_; ++j) {
    PlayerObject& p = objects_[j];
    if (!p.entry || p.entry->team != team) continue;
    // The captain's bit wins when both are set. A player with neither gets null, which
    // PLAYEROBJ_ApplyLetters ignores.
    const char* letters = (p.entry->flags & 4) ? "CAPN" : (p.entry->flags & 8) ? "ASSN" : nullptr;
    PLAYEROBJ_ApplyLetters(p.parts, 3, jersey, letters);
  }
}

// Turns the figure toward x = 0 by the side it sits on: at x = 500 the heading is minus a quarter
// turn and forward becomes -x, while at x = 0 or below it becomes +x. Without a match object it
// stands at the origin, and without an entry it keeps scale 1.
void PlayerObjects::PlaceBenchFigure(CRenderObjFastModel* figure, const CAIObject* matchObject,
                                     const PlayerRenderEntry* entry) {
  if (!figure) return;
  Vector3 at = {0, 0, 0};
  if (matchObject) {
    const CFVector3 position = matchObject->Position();
    at = {position.x, position.y, position.z};
  }
  // The quarter turn faces the figure's forward axis (x) to the ice.
  figure->matrix = FigureFacing(at.x > 0.0f ? -kQuarterTurn : kQuarterTurn, at, entry ? entry->bodyScale : 1.0f);
}

// States 0 to 2 draw the matching detail level, 3 and 6 the bench figure, 7 and 8 just the helmet
// and visor. The remaining states draw nothing, as does a negative one.
void PlayerObjects::AddToDrawList(int player, CRenderObjGroup* list) {
  PlayerObject* p = Get(player);
  if (!p || !list || p->state < 0) return;
  const int s = p->state;
  if (s == 7 || s == 8) {
    // Empties the group first, because the helmet may still be its child from an earlier level and
    // is now appended to the draw list itself.
    p->renderGroup.RemoveAll();
    list->Append(p->parts[PART_HELMET_1]);
    if (p->parts[PART_VISOR]) list->Append(p->parts[PART_VISOR]);
    // State 7 stops before levelParts is refreshed. State 8 goes on, but has no detail slots, so
    // its group ends up empty and is not appended.
    if (s == 7) return;
  }
  const PlayerRenderEntry* e = p->entry;
  const bool helmet = e && (e->helmet & 3) != 0;
  // Worn pieces are copied afresh from parts on each call, so a helmet, stick or glove that was
  // dropped reappears once the entry says it is back.
  for (int slot : {PART_VISOR, PART_HELMET_1, PART_HELMET_2}) p->levelParts[slot] = helmet ? p->parts[slot] : nullptr;
  p->levelParts[PART_STICK] = e && e->HoldsStick() ? p->parts[PART_STICK] : nullptr;
  const bool leftOff = e && e->LeftGloveOff() != 0;
  const bool rightOff = e && e->RightGloveOff() != 0;
  // Hand and glove exclude each other on each side: exactly one of the two slots is taken from
  // parts and the other is null.
  p->levelParts[PART_LEFT_HAND] = leftOff ? p->parts[PART_LEFT_HAND] : nullptr;
  p->levelParts[PART_LEFT_GLOVE] = leftOff ? nullptr : p->parts[PART_LEFT_GLOVE];
  p->levelParts[PART_RIGHT_HAND] = rightOff ? p->parts[PART_RIGHT_HAND] : nullptr;
  p->levelParts[PART_RIGHT_GLOVE] = rightOff ? nullptr : p->parts[PART_RIGHT_GLOVE];
  if (s == 3 || s == 6) {
    p->renderGroup.RemoveAll();
    PlaceBenchFigure(p->benchFigure, p->matchObject, e);
    list->Append(p->benchFigure);
    return;
  }
  p->SelectDetail(s, p->levelParts);
  if (s <= 3) list->Append(&p->renderGroup);
}

void PlayerObjects::AddShadowAndReflection(int player, CRenderObjGroup* shadows, CRenderObjGroup* reflections) {
  PlayerObject* p = Get(player);
  if (!p || p->lodItem.IsSuppressed() || p->state == 6 || p->state < 0) return;
  // Slot 33 holds the player's own shadow skin, used while he has his stick; without it the simple
  // shadow in slot 34 stands in.
  CRenderObj* shadow = p->parts[p->entry && p->entry->HoldsStick() ? PART_SHADOW : PART_SIMPLE_SHADOW];
  if (shadow && shadows) {
    // The type test must come before the cast, since the slot is typed only as a render object.
    if (shadow->GetType() == ShadowObject::kType) static_cast<ShadowObject*>(shadow)->UpdateLights(p->lodItem.WorldPosition());
    shadows->Append(shadow);
  }
  // The reflection is one skin with its stick included, so the stick is shown or hidden on it, by
  // side, instead of being left out like the separate stick part.
  PLAYERMODEL_ShowReflectedStick(PLAYEROBJ_AsModel(p->parts[PART_REFLECTION_SKIN]), p->entry && p->entry->HoldsStick(),
                                 HandSet(p->entry));
  if (p->parts[PART_REFLECTION] && reflections) reflections->Append(p->parts[PART_REFLECTION]);
}

// Gives all of the player's model parts one matrix, so parts hidden now are already in position
// when a later level shows them. The bench figure is not in the table and is placed by
// PlaceBenchFigure.
void PlayerObjects::Place(int player) {
  PlayerObject* p = Get(player);
  if (!p) return;
  if (!p->matchObject && AI_WorldExists()) p->matchObject = AI_GetObject(player);
  if (!p->matchObject) return;
  // A figure posed by its animation part stands where the part's root was placed.
  Matrix4 at;
  if (!FIGPOSE_RootMatrix(p->poseInstance, &at)) at = PLAYEROBJ_FigureMatrix(*p->matchObject);
  for (CRenderObj* part : p->parts)
    if (CRenderObjFastModel* model = PLAYEROBJ_AsModel(part)) model->matrix = at;
}

PlayerLodItem* PlayerObjects::GetLodItem(int player) {
  PlayerObject* p = Get(player);
  return p ? &p->lodItem : nullptr;
}

// The items are members of the player objects, so their addresses hold only until Destroy or the
// next Create.
void PlayerObjects::RegisterLodItems(LodManager* manager) {
  if (!manager) return;
  for (int j = 0; j < count_; ++j) manager->Add(&objects_[j].lodItem);
}

// Call after the handedness bit changes. A skater's new stick reaches levelParts through the next
// AddToDrawList, whereas the goalie's slots 10, 14 and 15 have to be written to both tables here.
void PlayerObjects::ResetHandParts(int player) {
  PlayerObject* p = Get(player);
  if (!p) return;
  if (p->entry && p->entry->IsGoalie())
    SetGoaliePads(*p, true, true);
  else
    p->parts[PART_STICK] = HandSet(p->entry) ? p->parts[PART_STICK_RIGHT] : p->parts[PART_STICK_LEFT];
}

void PlayerObjects::Destroy() {
  if (!objects_) return;
  for (int j = 0; j < count_; ++j) {
    PlayerObject& p = objects_[j];
    // The group's children are the parts themselves, so it is emptied before they are deleted.
    p.renderGroup.RemoveAll();
    // Without this, an aliased part such as a glove in slots 7 and 28 would be deleted twice, and
    // the attached face would be deleted although it belongs elsewhere.
    for (int slot : kSharedSlots) p.parts[slot] = nullptr;
    for (CRenderObj*& part : p.parts) {
      CRenderObj::Delete(part);
      part = nullptr;
    }
    CRenderObj::Delete(p.benchFigure);
    p.benchFigure = nullptr;
    p.~PlayerObject();
  }
  RenderAllocator().Free(objects_);
  // Clearing the pointer and the count makes a second Destroy do nothing, which matters because
  // both Create and the destructor call it.
  objects_ = nullptr;
  count_ = 0;
}
