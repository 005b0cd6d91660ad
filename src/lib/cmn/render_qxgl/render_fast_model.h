#pragma once
// CRenderObjFastModel draws one variation of a render model with its own
// matrix, textures, states and lights; RenderSkin is one bound to a skeleton,
// skinned from the skeleton's matrices at every render. The per-model arrays
// come from the fast-model pool ("RenderObjFastModelPool", 900 elements, no
// growth): each element has room for the two models a variation may hold.
// With the pool exhausted an object is built without models and draws nothing.

#include <cstdint>

#include "lib/cmn/render_qxgl/render.h"
#include "lib/cmn/render_qxgl/render_obj.h"
#include "qxgl/models/model.h"

class CRenderFastModel;
class CSkeleton;
class CTexture;
class CTextureFile;
class ObjectPool;

class CRenderObjFastModel : public CRenderObj {
 public:
  static constexpr uint32_t kPoolElements = 900;

  explicit CRenderObjFastModel(CRenderFastModel* model);
  ~CRenderObjFastModel() override;

  // Nothing while drawing is not allowed; after a frame-generation change
  // every texture reloads its palette and pixels first.
  void Render() override;
  int GetType() const override { return kFastModel; }
  // The visitor's first operation with this object.
  void Visit(CRenderVisitor* visitor) override;
  bool IsModel() const override { return true; }

  virtual void SetTextureFile(CTextureFile* file);
  virtual void SetTexture(CTexture* texture);
  virtual void SetTextureByName(const char* name, QXGL::TAR* tar);
  virtual void ReplaceTAR(QXGL::TAR* tar);

  const uint8_t* FindPart(const char* name) const;
  int32_t GetPartCount() const;
  // Parts numbered across the models in order; null out of range.
  const uint8_t* GetPart(int index) const;
  // The group in the first model; (-1, 0, none) without a model.
  QXGL::TextureGroup FindTextureGroup(const char* name) const;
  QXGL::TextureGroup FindGeoPrim(const char* name) const { return FindTextureGroup(name); }
  // The first parameter of the first model whose name begins with text.
  void* FindParameter(const char* text) const;
  void HideParts(const char* text);
  void ShowParts(const char* text);
  void ResetStates();
  // Game render states 1, 2, 6, 7 and 8 on every model's state block.
  void SetRenderState(int state, int value);
  // 0: the ambient colour of every "Light" block; 1-3: the global colour value.
  void SetStateValue(int n, uint32_t colour);
  // Light n (0 to 2) of every "Light" block: its position and colour.
  void SetLight(int n, const Vector3& position, uint32_t colour);
  // Blending on; depth test always with stencil bits, greater without.
  void SetShadowStates();

  // Texture-library adapters (CTextureLibrary::ForEach, the model as context).
  static void ApplyTextureFile(void* model, CTextureFile* file);
  static void ApplyTexture(void* model, CTexture* texture);

  // The fast-model pool, made on first use.
  static ObjectPool* Pool();

  int32_t ModelCount() const { return modelCount; }
  int32_t VariationIndex() const { return variationIndex; }
  QXGL::Model* GetModel(int i) const { return i >= 0 && i < modelCount ? models[i] : nullptr; }
  QXGL::GeoPrimState* GetStateBlock(int i) const { return i >= 0 && i < modelCount ? states[i] : nullptr; }
  LightParameters* GetLightBlock(int i) const { return i >= 0 && i < modelCount ? lights[i] : nullptr; }
  CRenderFastModel* GetRenderModel() const { return renderModel; }

  Matrix4 matrix = g_IdentityMatrix4;

 private:
  int32_t modelCount = 0;
  int32_t variationIndex = -1;
  CRenderFastModel* renderModel;
  QXGL::Model** models = nullptr;
  LightParameters** lights = nullptr;
  QXGL::GeoPrimState** states = nullptr;
  void** irradiance = nullptr;
  void* element = nullptr;
  uint8_t generation;
};

class RenderSkin : public CRenderObjFastModel {
 public:
  RenderSkin(CRenderFastModel* model, CSkeleton* skeleton, int partIndex);

  // UpdateSkeleton, then the fast model's render.
  void Render() override;
  // Advance: the part's animation requests move on; then the skinning
  // matrices; final pass: the skin cache's matrices.
  virtual void UpdateSkeleton();
  // Pose flags: A adds the cached-skin pass after the skinning matrices
  // (shadows, reflections), B the advance before them (hands, faces).
  virtual void SetFlagA() { finalPass = 1; }
  virtual void ClearFlagA() { finalPass = 0; }
  virtual void SetFlagB() { advance = 1; }
  virtual void ClearFlagB() { advance = 0; }

  CSkeleton* skeleton;
  int32_t partIndex;
  uint8_t finalPass = 0;
  uint8_t advance = 0;
};
