#pragma once
// Instance arrays: an InstanceArray object draws a run of instances of one
// library model in one call, each instance with its own state word, matrix,
// UV offset, colour and texture matrix taken from storage shared by every
// instance-array object. A draw set binds a model's per-instance variables
// ("InstanceStates", "InstanceMatrices" and any named parameter) to data and
// merges the vertex buffers of the model's variations so that instances of
// different variations draw from shared buffers. The storage and its three
// draw sets go with the last object that used them. Main thread only.

#include <cstdint>

#include "lib/cmn/render_qxgl/render_obj.h"
#include "platform/math/vecmath.h"

namespace QXGL {
class Model;
}

class InstanceArray : public CRenderObj {
 public:
  static constexpr int kDrawSets = 3;
  static constexpr uint32_t kDefaultLimit = 10000;

  // One entry of a draw set's variable table.
  struct Variable {
    int16_t flag;
    int16_t size;
    const uint8_t* source;
    void* destination;
    const char* name;
  };

  class DrawSet {
   public:
    DrawSet() = default;
    ~DrawSet();
    DrawSet(const DrawSet&) = delete;
    DrawSet& operator=(const DrawSet&) = delete;

    // The variable table from the model's parameters, then the merged buffers. True.
    bool Init(QXGL::Model* model, uint32_t value);
    // "InstanceStates" and "InstanceMatrices" bind those arrays; another name
    // binds the first variable of that name and sets its flag; unknown names
    // change nothing.
    void AddVariable(const char* name, const void* data, int16_t flag);
    // The limit becomes n only below the device's largest primitive count.
    void SetMaxInstances(uint32_t n);
    void SetInstanceCount(uint32_t n) { SetMaxInstances(n); }
    // Draws count instances from first, then puts the texture stages back
    // as the run found them. True.
    bool Draw(int first, int count);
    // Puts the static stream-0 buffers of every variation of the model's
    // geoprims into merged buffers of at most limit x stride bytes.
    void MergeVertexBuffers(QXGL::Model* model);

    QXGL::Model* model = nullptr;
    uint32_t value = 0;
    const uint32_t* states = nullptr;
    const Matrix4* matrices = nullptr;
    uint32_t variableCount = 0;
    Variable* variables = nullptr;
    uint32_t pending = 0;
    uint32_t limit = kDefaultLimit;
  };

  InstanceArray() = default;
  ~InstanceArray() override;

  // Allocates the five shared arrays of capacity instances (states 1 and 0,
  // identity matrices, zero UV offsets, white colours, identity texture
  // matrices); used count 0. False when there is no room.
  static bool InitStorage(int capacity);
  // A draw set of the model in slot 0 to 2 (replacing one there), bound to the
  // storage's states and matrices; null outside 0 to 2 or without room.
  static DrawSet* CreateDrawSet(int index, QXGL::Model* model, uint32_t value);
  static DrawSet* GetDrawSet(int index);

  // Takes the next count instances of the storage and counts this object as
  // a user; beyond the capacity no run is taken.
  void BeginInstances(int count);
  // Instance i's matrix: scale, then the turn about y, then the move to
  // (x, (1 - scale) height + y, z).
  void SetTransform(int i, float x, float y, float z, float angle, float scale, float height);
  // UV offset (u, v, 0, 0) and the texture matrix's translation.
  void SetUVOffset(int i, float u, float v);
  void SetColour(int i, float u, float v) { SetUVOffset(i, u, v); }
  void ResetColour(int i);
  void SetInstanceColour(int i, const Vector4& colour);

  // Nothing while drawing is not allowed or hidden; after a frame-generation
  // change draw set 0's model reloads its textures; then the run is drawn
  // with the object's draw set.
  void Render() override;
  int GetType() const override { return kInstanceArray; }

  int32_t drawSet = 0;
  int32_t count = 0;
  int32_t first = 0;

  // The shared storage, for the owner's writes and for tests.
  struct Storage {
    int32_t used = 0;
    int32_t capacity = 0;
    int32_t users = 0;
    DrawSet* drawSets[kDrawSets] = {};
    uint32_t* states = nullptr;
    Matrix4* matrices = nullptr;
    Vector4* uvOffsets = nullptr;
    Vector4* colours = nullptr;
    Matrix4* textureMatrices = nullptr;
    uint8_t generation = 0;
  };
  static const Storage& GetStorage();

 private:
  // True when i is inside this object's run.
  bool Owns(int i) const;
  bool counted = false;
};
