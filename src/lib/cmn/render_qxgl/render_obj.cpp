// The render-object base and its groups.
#include "lib/cmn/render_qxgl/render_obj.h"

#include <cstring>

#include "cmn/render_qxgl/render_scene.h"

namespace {

// How deep the group updates running now are nested.
int32_t updateDepth = 0;

}  // namespace

void CRenderObj::Update() {
  if (update) update(this);
}

void CRenderObj::Visit(CRenderVisitor*) {}

void CRenderObj::Delete(CRenderObj* object) { RENDER_Delete(object); }

// Does not test visible itself; the groups do so before calling it.
void CRenderObj::RenderWithCallbacks() {
  if (preRender) preRender(this);
  Render();
  if (postRender) postRender(this);
}

void CRenderObjGroup::Render() {
  if (!visible) return;
  // The next link is read after the child has drawn, so its callbacks must leave it linked and
  // alive.
  for (CRenderObj* child = first; child; child = child->next)
    if (child->visible) child->RenderWithCallbacks();
}

// Hidden children are updated too. updateDepth is 1 for the outermost group's children and 2 for
// theirs, so with RENDER_Depth 1 each visible direct child is drawn, with its visible subtree,
// right after its own update. With RENDER_Depth 0 no child matches inside the loop, and the whole
// tree is updated before the outermost group draws it.
void CRenderObjGroup::Update() {
  CRenderObj::Update();
  ++updateDepth;
  for (CRenderObj* child = first; child; child = child->next) {
    child->Update();
    if (updateDepth == RENDER_Depth && child->visible) child->RenderWithCallbacks();
  }
  --updateDepth;
  if (updateDepth == 0 && RENDER_Depth == 0) Render();
}

void CRenderObjGroup::Visit(CRenderVisitor* visitor) {
  for (CRenderObj* child = first; child; child = child->next) child->Visit(visitor);
}

// Overwrites the child's links without taking it out of any other list, so the child must not be
// linked elsewhere.
void CRenderObjGroup::Append(CRenderObj* child) {
  if (!child) return;
  child->previous = last;
  child->next = nullptr;
  if (last) last->next = child;
  else first = child;
  last = child;
  ++childCount;
}

void CRenderObjGroup::RemoveAll() {
  for (CRenderObj* child = first; child;) {
    // Read before the links are cleared, or the walk would end at the first child.
    CRenderObj* next = child->next;
    child->next = child->previous = nullptr;
    child = next;
  }
  first = last = nullptr;
  childCount = 0;
}

void CRenderObjGroup::InsertAfter(CRenderObj* anchor, CRenderObj* child) {
  if (!child) return;
  // Sending the last child to Append guarantees that anchor->next is not null below.
  if (!anchor || anchor == last) {
    Append(child);
    return;
  }
  child->previous = anchor;
  child->next = anchor->next;
  anchor->next->previous = child;
  anchor->next = child;
  ++childCount;
}

void CRenderObjGroup::InsertBefore(CRenderObj* anchor, CRenderObj* child) {
  if (!child) return;
  if (!anchor) {
    Append(child);
    return;
  }
  child->next = anchor;
  child->previous = anchor->previous;
  if (anchor->previous) anchor->previous->next = child;
  else first = child;
  anchor->previous = child;
  ++childCount;
}

int32_t CRenderObjGroup::UpdateDepth() { return updateDepth; }

CRenderObjNamedGroup::CRenderObjNamedGroup(const char* groupName) {
  if (groupName) std::strncpy(name, groupName, kNameBytes - 1);
}

CRenderObjNamedGroup* RENDER_NewScene(const char* name) { return RENDER_New<CRenderObjNamedGroup>("CRenderScene", name); }
