#pragma once
// QXGL::Model: a drawable object of a data module, made in place by the
// loader as a module object of type "Model". A model is a tree of parts whose
// geoprims (render-method argument blocks) draw its geometry, with a bounding
// sphere, a texture table of named groups and three chains of child models.
// The record is module data: the constructor checks every address it holds
// once (all inside the module, chains without loops and at most 32 deep,
// assignments only to the module or to published library variables); a
// refused model never draws and answers no lookups. Main thread only.

#include <cstddef>
#include <cstdint>

#include "platform/math/vecmath.h"
#include "qxgl/methods/address_word.h"
#include "qxgl/methods/render_method.h"

class DynamicLoader;
struct Shape;

namespace QXGL {

class TAR;

// One instance variable of an instance set: per instance size bytes from
// source copied to destination before the instance draws.
struct InstanceVariable {
  uint32_t size;
  void* destination;
  const uint8_t* source;
};

// The instances drawn by Model::RenderInstances.
struct ModelInstances {
  const Matrix4* matrices;
  // Per instance: byte 0 the visible flag, the upper 16 bits the variation.
  const uint32_t* flags;
  uint32_t visibleCount;  // counted by the draw
  const InstanceVariable* variables;
  uint32_t variableCount;
};

// A group of the texture table: the variation index, the count and the TAR
// arrays (one TAR per variation each); (-1, 0, none) when absent.
struct TextureGroup {
  int32_t variation = -1;
  uint32_t count = 0;
  const Word32<TAR>* tars = nullptr;
  const char* name = nullptr;
};

class Model {
 public:
  static constexpr int32_t kMaxDepth = 32;

  // Draws the model and its children with the matrix.
  void Render(const Matrix4& matrix);
  // Draws instances first .. first + count - 1 of the set.
  void RenderInstances(ModelInstances& instances, uint32_t first, uint32_t count);
  // The record of the first part of that name (exact), or null.
  const uint8_t* FindPart(const char* name) const;
  TextureGroup FindTextureGroup(const char* name) const;
  // Moves each TAR of the group, at the model's variation, to the entry.
  void SetGroupShape(const TextureGroup& group, Shape* entry);
  void SetGroupShapeByName(const char* name, Shape* entry);
  // Each group to the file's entry of its name (kept when there is none);
  // a null file moves every TAR to the "fail" shape.
  void SetShapesFromFile(const void* shapeFile);
  // Calls visit with every TAR of the group of that name (every group for
  // null) of the texture table, at the model's variation index.
  void ForEachTar(const char* group, void (*visit)(TAR* tar, void* user), void* user);
  // The name of part i, null outside the part list.
  const char* PartName(uint32_t i) const;
  // Sets or clears the enable flag of every part whose name contains text.
  void SetPartsEnabled(const char* text, bool enable);
  // The value of the first parameter whose name begins with prefix, or null.
  void* FindParameter(const char* prefix) const;
  // True when the constructor's check accepted this record (and it has not
  // been released since): the library keeps the verdicts, not the module.
  bool Accepted() const;

  // The module-object type "Model"; the device object registers it.
  static void RegisterType();
  static void UnregisterType();
  // The module-object constructor: checks the record and, when it passes,
  // stamps the frame counter minus 5 and binds the geoprims.
  static void Construct(Model* model, DynamicLoader* module);
  // The module-object release: the record is no longer a model.
  static void Release(Model* model);

  Word32<uint32_t> parameterTable;  // 16-byte entries
  uint32_t parameterCount;          // low 28 bits
  uint32_t variationCount;
  Matrix4 local;
  float unused[2][4];
  float boxMinimum[4];
  float boxMaximum[4];
  Vector3 sphereCentre;
  float sphereRadius;
  uint32_t partCount;
  Word32<Word32<const char>> partNames;
  Word32<Model> sameMatrixChildren;
  Word32<Model> localMatrixChildren;
  Word32<Model> productChildren;
  Word32<Model> next;
  uint32_t notRead[2];
  Word32<uint32_t> textureTable;
  uint32_t variationIndex;
  Word32<uint32_t> partRecords;  // a leading word, then 4 bytes a part
  uint32_t drawable;
  Word32<uint32_t> geoprimTable;  // bound word, then per part: count, geoprims
  Word32<uint32_t> assignments;   // count, then (address, value) pairs
  uint32_t reserved[2];
  uint32_t frameStamp;

 private:
  void RenderTree(const Matrix4& matrix, int32_t depth);
  void Publish(const Matrix4& matrix) const;
  void RunGeoprims() const;
  void ApplyAssignments() const;
  void Bind();
  // The TAR of a group entry at the variation index, or null when the index
  // lies past the variations.
  TAR* VariationTar(const Word32<TAR>& tars) const;
};
static_assert(sizeof(Model) == 224, "a model record is 224 bytes of its module");
static_assert(offsetof(Model, sphereCentre) == 140 && offsetof(Model, partCount) == 156 &&
              offsetof(Model, next) == 176 && offsetof(Model, textureTable) == 188 &&
              offsetof(Model, drawable) == 200 && offsetof(Model, frameStamp) == 220);

// The entry of the shape file whose name (its label of at most four
// characters, else its directory name without trailing blanks) equals name.
Shape* FindShapeEntry(const void* shapeFile, const char* name);

// Runs a geoprim: its first word leads to its render method.
void RunGeoprim(ArgumentBlock* geoprim);

}  // namespace QXGL
