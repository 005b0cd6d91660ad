// Fast models and skinned models.
#include "lib/cmn/render_qxgl/render_fast_model.h"

#include <cstring>

#include "anim/skeleton/skeleton.h"
#include "lib/cmn/render_qxgl/object_pool.h"
#include "lib/cmn/render_qxgl/render_model.h"
#include "lib/cmn/render_qxgl/textures.h"
#include "platform/runtime/print.h"
#include "qxgl/device/device_context.h"
#include "qxgl/state/call_cache.h"
#include "qxgl/state/geo_prim_state.h"
#include "qxgl/textures/tar.h"

namespace {

constexpr int kMaxModels = CRenderModelQxglData::kMaxModelsPerVariation;
constexpr int32_t kBlendBlend = 1;
constexpr int32_t kCompareGreater = 5;
constexpr int32_t kCompareAlways = 8;

// The four arrays of one object: models, "Light", "GeoPrimState", "IrradLight".
struct PoolElement {
  // The four arrays run in parallel: index i in each belongs to the same model.
  QXGL::Model* models[kMaxModels];
  LightParameters* lights[kMaxModels];
  QXGL::GeoPrimState* states[kMaxModels];
  void* irradiance[kMaxModels];
};

ObjectPool* fastModelPool = nullptr;

// The shift binds tighter than the mask, so this takes one byte: 0xFF804020 with shift 16 gives
// 0x80, 128 / 255, about 0.502.
float ByteToFloat(uint32_t colour, int shift) { return static_cast<float>(colour >> shift & 0xFF) / 255.0f; }

}  // namespace

ObjectPool* CRenderObjFastModel::Pool() {
  // Made by the first caller; while the pointer is null, each later call tries again.
  if (!fastModelPool)
    fastModelPool = ObjectPool::Create(sizeof(PoolElement), kPoolElements, "RenderObjFastModelPool", 0);
  return fastModelPool;
}

// modelCount stays 0 until the instance is bound, so on either early return the loops in the other
// methods run no pass and the null array pointers are not touched.
CRenderObjFastModel::CRenderObjFastModel(CRenderFastModel* model)
    : renderModel(model), generation(CRender::GetFrameGeneration()) {
  ObjectPool* pool = Pool();
  element = pool ? pool->Alloc() : nullptr;
  if (!element) {
    PRINT_print(PRINT_GRAPHICS, "CRenderObjFastModel - the fast-model pool is exhausted: no models\n");
    return;
  }
  auto* arrays = static_cast<PoolElement*>(element);
  // The null tests in the other methods rely on unfilled entries being zero, whatever the pool
  // element held before.
  std::memset(arrays, 0, sizeof(PoolElement));
  models = arrays->models;
  lights = arrays->lights;
  states = arrays->states;
  irradiance = arrays->irradiance;
  FastModelInstance instance;
  // A failed bind still leaves the element held by this object; the destructor gives it back.
  if (!model || !model->BindInstance(&instance)) return;
  // The arrays have kMaxModels entries each, so a larger count is cut to that.
  modelCount = std::min<int32_t>(instance.modelCount, kMaxModels);
  variationIndex = instance.variationIndex;
  for (int i = 0; i < modelCount; ++i) {
    models[i] = instance.models[i];
    if (!models[i]) continue;
    // The parameter blocks are looked up by name once and the pointers kept; a model without one
    // leaves null in that entry.
    states[i] = static_cast<QXGL::GeoPrimState*>(models[i]->FindParameter("GeoPrimState"));
    lights[i] = static_cast<LightParameters*>(models[i]->FindParameter("Light"));
    irradiance[i] = models[i]->FindParameter("IrradLight");
    // Takes the game states as they are at construction. Later changes to them reach this block
    // only through ResetStates, and the lights copied below are not taken again.
    CRender::ApplyStatesToGeoPrim(states[i]);
    if (lights[i]) CRender::CopyLightParameters(lights[i]);
  }
}

CRenderObjFastModel::~CRenderObjFastModel() {
  // Only the arrays go back to the pool; the models they point to are not destroyed here.
  if (element) Pool()->Free(element);
}

void CRenderObjFastModel::Render() {
  if (!CRender::IsDrawingAllowed()) return;
  // The generation moves on when a lost device is restored. The reload waits for the object's next
  // render and happens once per change, because the new value is stored afterwards.
  if (generation != CRender::GetFrameGeneration()) {
    for (int i = 0; i < modelCount; ++i)
      if (models[i]) models[i]->ForEachTar(nullptr, [](QXGL::TAR* tar, void*) { tar->ReloadPalette(); }, nullptr);
    generation = CRender::GetFrameGeneration();
  }
  for (int i = 0; i < modelCount; ++i)
    if (models[i]) models[i]->Render(matrix);
}

void CRenderObjFastModel::Visit(CRenderVisitor* visitor) {
  if (visitor) visitor->VisitModel(this);
}

void CRenderObjFastModel::SetTextureFile(CTextureFile* file) {
  if (!file) return;
  // A file with an image hands it whole to each model; without one, its textures are applied one
  // at a time through SetTexture.
  if (const void* image = file->GetImage()) {
    for (int i = 0; i < modelCount; ++i)
      if (models[i]) models[i]->SetShapesFromFile(image);
    return;
  }
  for (int t = 0; t < file->GetNumTextures(); ++t) SetTexture(file->GetTexture(t));
}

void CRenderObjFastModel::SetTexture(CTexture* texture) {
  if (!texture) return;
  // A texture with a shape entry replaces shapes by name; one without falls back to sharing its
  // TAR with the TARs of that name.
  if (Shape* entry = texture->GetEntry()) {
    for (int i = 0; i < modelCount; ++i)
      if (models[i]) models[i]->SetGroupShapeByName(texture->GetName(), entry);
    return;
  }
  SetTextureByName(texture->GetName(), texture->GetTAR());
}

void CRenderObjFastModel::SetTextureByName(const char* name, QXGL::TAR* tar) {
  if (!name || !tar) return;
  for (int i = 0; i < modelCount; ++i)
    if (models[i])
      models[i]->ForEachTar(name, [](QXGL::TAR* t, void* from) { t->ShareFrom(*static_cast<QXGL::TAR*>(from)); }, tar);
}

// Unlike SetTextureByName, this passes no name, so the models' TARs all take the shape, and they
// take only the shape rather than sharing from the given TAR.
void CRenderObjFastModel::ReplaceTAR(QXGL::TAR* tar) {
  if (!tar) return;
  Shape* entry = tar->GetShape();
  for (int i = 0; i < modelCount; ++i)
    if (models[i])
      models[i]->ForEachTar(nullptr, [](QXGL::TAR* t, void* to) { t->SetShape(static_cast<Shape*>(to)); }, entry);
}

const uint8_t* CRenderObjFastModel::FindPart(const char* name) const {
  for (int i = 0; i < modelCount; ++i)
    if (const uint8_t* part = models[i] ? models[i]->FindPart(name) : nullptr) return part;
  return nullptr;
}

int32_t CRenderObjFastModel::GetPartCount() const {
  int32_t total = 0;
  // Counts the same models that GetPart walks; the two tests must stay alike or the indices and
  // the total disagree.
  for (int i = 0; i < modelCount; ++i)
    if (models[i] && models[i]->Accepted()) total += static_cast<int32_t>(models[i]->partCount);
  return total;
}

// The index is reduced by each accepted model's part count until it falls inside one. With 5 and 3
// parts, index 6 becomes 1 in the second model; index 8 becomes 3, which is not below 3, so the
// result is null.
const uint8_t* CRenderObjFastModel::GetPart(int index) const {
  if (index < 0) return nullptr;
  for (int i = 0; i < modelCount; ++i) {
    if (!models[i] || !models[i]->Accepted()) continue;
    const auto parts = static_cast<int>(models[i]->partCount);
    if (index < parts) return models[i]->FindPart(models[i]->PartName(static_cast<uint32_t>(index)));
    index -= parts;
  }
  return nullptr;
}

QXGL::TextureGroup CRenderObjFastModel::FindTextureGroup(const char* name) const {
  if (modelCount == 0 || !models[0]) return {};
  return models[0]->FindTextureGroup(name);
}

void* CRenderObjFastModel::FindParameter(const char* text) const {
  return modelCount > 0 && models[0] ? models[0]->FindParameter(text) : nullptr;
}

void CRenderObjFastModel::HideParts(const char* text) {
  for (int i = 0; i < modelCount; ++i)
    if (models[i]) models[i]->SetPartsEnabled(text, false);
}

void CRenderObjFastModel::ShowParts(const char* text) {
  for (int i = 0; i < modelCount; ++i)
    if (models[i]) models[i]->SetPartsEnabled(text, true);
}

void CRenderObjFastModel::ResetStates() {
  // Copies the current game states in again, over what SetRenderState set on this model for them;
  // the light blocks stay as they are.
  for (int i = 0; i < modelCount; ++i) CRender::ApplyStatesToGeoPrim(states[i]);
}

void CRenderObjFastModel::SetRenderState(int state, int value) {
  // Stand-in: a model built without a "GeoPrimState" parameter (the player, face and figure models, whose meshes
  // draw in states of their own) takes no instance state; the arena's models have theirs.
  for (int i = 0; i < modelCount; ++i) CRender::ApplyStateToGeoPrim(states[i], state, value);
}

void CRenderObjFastModel::SetStateValue(int n, uint32_t colour) {
  // Values 1 to 3 are process-wide, so setting them here affects more than this model; only value
  // 0 is kept per model.
  if (n >= 1 && n <= 3) {
    CRender::ApplyStateValue(n, colour);
    return;
  }
  if (n != 0) return;
  for (int i = 0; i < modelCount; ++i) {
    if (!lights[i]) continue;
    float* ambient = lights[i]->ambient;
    // The word is alpha first but the block is red, green, blue, alpha: 0xFF804020 gives about
    // 0.502, 0.251, 0.125 and 1.
    ambient[0] = ByteToFloat(colour, 16);
    ambient[1] = ByteToFloat(colour, 8);
    ambient[2] = ByteToFloat(colour, 0);
    ambient[3] = ByteToFloat(colour, 24);
  }
}

void CRenderObjFastModel::SetLight(int n, const Vector3& position, uint32_t colour) {
  // The block has four position columns but only three colour rows, so n = 3 would write into the
  // ambient colour.
  if (n < 0 || n >= CRender::kDirectionalLightCount) return;
  for (int i = 0; i < modelCount; ++i) {
    LightParameters* block = lights[i];
    if (!block) continue;
    block->x[n] = position.x;
    block->y[n] = position.y;
    block->z[n] = position.z;
    block->colour[n][0] = ByteToFloat(colour, 16);
    block->colour[n][1] = ByteToFloat(colour, 8);
    block->colour[n][2] = ByteToFloat(colour, 0);
    // The alpha byte of the colour word is not used.
    block->colour[n][3] = 1.0f;
  }
}

void CRenderObjFastModel::SetShadowStates() {
  const QXGL::DeviceContext* context = QXGL::CurrentWindowContext();
  // Without a window context the choice is the same as without stencil bits.
  const int32_t depthTest = context && context->HasStencil() ? kCompareAlways : kCompareGreater;
  for (int i = 0; i < modelCount; ++i) {
    // Written straight to this object's blocks, so the shared game-state stacks are not changed.
    if (!states[i]) continue;
    states[i]->SetAlphaBlendMode(kBlendBlend);
    states[i]->SetTransparencyMethod(1);
    states[i]->SetDepthTestMethod(depthTest);
  }
}

void CRenderObjFastModel::ApplyTextureFile(void* model, CTextureFile* file) {
  // The pointer must have been a CRenderObjFastModel pointer when it became void; a derived
  // pointer has to be converted to that base first. The call is virtual, so overrides take effect.
  static_cast<CRenderObjFastModel*>(model)->SetTextureFile(file);
}

void CRenderObjFastModel::ApplyTexture(void* model, CTexture* texture) {
  static_cast<CRenderObjFastModel*>(model)->SetTexture(texture);
}

RenderSkin::RenderSkin(CRenderFastModel* model, CSkeleton* bones, int part)
    : CRenderObjFastModel(model), skeleton(bones), partIndex(part) {}

void RenderSkin::UpdateSkeleton() {
  // A skin without a skeleton is allowed: it skips the matrices and is still rendered.
  if (!skeleton) return;
  // The advance has to come first so that the skinning matrices are taken from the moved-on
  // animation. The flag stays set until ClearFlagB, so each render advances again.
  if (advance) skeleton->GetBoneMatrices(partIndex, CSkeleton::kAdvance, 0);
  skeleton->GetBoneMatrices(partIndex, CSkeleton::kSkinMatrices, 1);
  if (finalPass) skeleton->GetBoneMatrices(partIndex, CSkeleton::kCachedSkin, 1);
}

void RenderSkin::Render() {
  // Runs before the base class checks whether drawing is allowed, so the skeleton is updated even
  // when nothing is drawn.
  UpdateSkeleton();
  CRenderObjFastModel::Render();
}
