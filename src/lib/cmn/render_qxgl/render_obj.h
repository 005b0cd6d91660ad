#pragma once
// Render objects: everything drawn in 3D (and a few screen quads) is a node
// that can be updated and rendered and that sits in a tree of groups. A scene
// is the root group of such a tree (a named group allocated as
// "CRenderScene"). Every object comes from the render allocator with its class
// name as tag (RENDER_New) and goes back through it (CRenderObj::Delete).
// Main thread only.

#include <cstdint>

#include "cmn/render_qxgl/render_allocator.h"
#include "platform/math/vecmath.h"

class CRenderObjFastModel;

// What a tree passes to its models: the first operation is called with every
// fast model (and skinned model) the walk reaches.
class CRenderVisitor {
 public:
  virtual ~CRenderVisitor() = default;
  virtual void VisitModel(CRenderObjFastModel* model) = 0;
};

class CRenderObj {
 public:
  using Callback = void (*)(CRenderObj* object);
  // The types GetType answers.
  enum Type : int { kFastModel = 1, kQuad = 5, kGroup = 6, kInstanceArray = 7 };

  CRenderObj() = default;
  virtual ~CRenderObj() = default;
  CRenderObj(const CRenderObj&) = delete;
  CRenderObj& operator=(const CRenderObj&) = delete;

  virtual void Render() = 0;
  virtual int GetType() const = 0;
  // Calls the update callback when set.
  virtual void Update();
  // Nothing in the base.
  virtual void Visit(CRenderVisitor* visitor);
  virtual bool IsGroup() const { return false; }
  virtual bool IsModel() const { return false; }

  // Destroys an object made by RENDER_New and frees its block; nothing for null.
  static void Delete(CRenderObj* object);

  // The pre-render callback, the object's Render, the post-render callback.
  void RenderWithCallbacks();

  CRenderObj* next = nullptr;      // siblings in the parent group's list
  CRenderObj* previous = nullptr;
  Callback preRender = nullptr;
  Callback postRender = nullptr;
  Callback update = nullptr;
  uint8_t visible = 1;
};

class CRenderObjGroup : public CRenderObj {
 public:
  CRenderObjGroup() = default;

  // Nothing when the group is hidden; otherwise every visible child in list
  // order between its callbacks.
  void Render() override;
  int GetType() const override { return kGroup; }
  // The update callback, then every child's Update; a child at the render
  // depth is drawn right after its update when visible; with render depth 0
  // the outermost group then renders the whole tree.
  void Update() override;
  // Every child's Visit, first to last.
  void Visit(CRenderVisitor* visitor) override;
  bool IsGroup() const override { return true; }
  virtual bool IsNamed() const { return false; }

  // Appends the child at the end of the list.
  void Append(CRenderObj* child);
  // Links the child right after or right before anchor, a child of this
  // group; appended when anchor is null.
  void InsertAfter(CRenderObj* anchor, CRenderObj* child);
  void InsertBefore(CRenderObj* anchor, CRenderObj* child);
  // Unlinks every child (the children themselves stay).
  void RemoveAll();
  int32_t ChildCount() const { return childCount; }
  CRenderObj* FirstChild() const { return first; }
  CRenderObj* LastChild() const { return last; }

  // The update depth between updates is 0.
  static int32_t UpdateDepth();

 private:
  int32_t childCount = 0;
  CRenderObj* first = nullptr;
  CRenderObj* last = nullptr;
};

class CRenderObjNamedGroup : public CRenderObjGroup {
 public:
  static constexpr int kNameBytes = 32;

  // The name is copied with a 32-byte bound.
  explicit CRenderObjNamedGroup(const char* name);
  bool IsNamed() const override { return true; }
  const char* GetName() const { return name; }

 private:
  char name[kNameBytes] = {};
};

// A scene: a named group allocated with the tag "CRenderScene"; null when there is no room.
CRenderObjNamedGroup* RENDER_NewScene(const char* name);
