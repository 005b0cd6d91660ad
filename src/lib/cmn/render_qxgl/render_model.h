#pragma once
// Render models: a data module holding library models in numbered variations
// ("name.variationN", 0 without a number; 0 to 64, two models a variation at
// most), optionally a skeleton and an animation bank. CRenderFastModel owns
// the module and hands each render object built on it the models of the
// next variation. Main thread only.

#include <cstdint>

#include "platform/math/vecmath.h"

class DynamicLoader;
namespace QXGL {
class Model;
}

// What a render object takes from a model: the N models of its variation
// (entries may be null) and that variation's number.
struct FastModelInstance {
  QXGL::Model* const* models = nullptr;
  int32_t modelCount = 0;
  int32_t variationIndex = -1;
};

class CRenderModelQxglData {
 public:
  static constexpr int kMaxVariation = 64;
  static constexpr int kMaxModelsPerVariation = 2;

  // Builds the variation table from the loader's "Model" objects, then closes
  // the module's symbol record: no later module can import from it. A null
  // loader gives no models.
  // An owned image (one or two game-heap blocks) is freed with the data.
  CRenderModelQxglData(DynamicLoader* loader, void* image, void* secondImage, bool ownsImage);
  ~CRenderModelQxglData();
  CRenderModelQxglData(const CRenderModelQxglData&) = delete;
  CRenderModelQxglData& operator=(const CRenderModelQxglData&) = delete;

  int32_t ModelsPerVariation() const { return modelsPerVariation; }
  int32_t VariationCount() const { return variationCount; }
  // Model k of variation v, null outside the table or for an empty entry.
  QXGL::Model* GetModel(int v, int k) const;
  QXGL::Model* const* Variation(int v) const;
  void* Skeleton() const { return skeleton; }
  void* AnimationBank() const { return animationBank; }
  DynamicLoader* Loader() const { return loader; }

  // The variation a model name gives: the decimal digits right behind the
  // first ".variation" (0 without them or without the text).
  static int VariationOf(const char* name);

 private:
  void LoadVariations();

  int32_t modelsPerVariation = 0;
  int32_t variationCount = 0;
  QXGL::Model** table = nullptr;
  bool ownsImage;
  DynamicLoader* loader;
  void* skeleton = nullptr;
  void* animationBank = nullptr;
  void* image;
  void* secondImage;
};

class CRenderFastModel {
 public:
  static constexpr int kNameBytes = 32;

  // From a module image in one block (of the game heap, below 4 GB).
  CRenderFastModel(const char* name, void* image, uint32_t size, bool ownsImage);
  // From a module given as two blocks: file offsets below split in first.
  CRenderFastModel(const char* name, void* first, uint32_t split, void* second, uint32_t secondSize,
                   bool ownsImage);
  virtual ~CRenderFastModel();
  CRenderFastModel(const CRenderFastModel&) = delete;
  CRenderFastModel& operator=(const CRenderFastModel&) = delete;

  // The next variation for a new render object; past the last variation the
  // object gets no models (it draws nothing). False then.
  bool BindInstance(FastModelInstance* instance);
  QXGL::Model* GetFirstModel() const;
  // The union of variation 0's boxes; false with both corners 0 without models.
  bool GetBounds(Vector3& min, Vector3& max) const;
  // A render-allocator block kept with the model; ReleaseData frees it.
  void AttachData(void* block);
  void ReleaseData();

  const char* GetName() const { return name; }
  const CRenderModelQxglData* GetData() const { return data; }

 private:
  CRenderModelQxglData* data = nullptr;
  int32_t bindingCounter = 0;
  void* attached = nullptr;
  char name[kNameBytes] = {};
};
