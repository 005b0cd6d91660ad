/*
 * Holds two doubly linked lists of nodes, each node pairing a context with a colour or a depth
 * texture. Linking pushes one node on each list; the removing and restoring functions share
 * DropWhere, whose test may also act on the context before the node is freed. Around a device
 * reset, ReleaseTargetSurfaces takes the surfaces away but keeps the nodes, because the two
 * restore functions find their contexts and textures through them.
 */
#include "qxgl/device/target_bindings.h"

#include <new>

#include "host/d3d8/direct3d.h"
#include "qxgl/core/library_hooks.h"
#include "qxgl/device/render_context.h"
#include "qxgl/textures/tar.h"

namespace QXGL {

struct TargetBinding {
  TextureRenderContext* context;
  TAR* texture;
  TargetBinding* previous;
  TargetBinding* next;
};

namespace {

TargetBinding* colourBindings = nullptr;
TargetBinding* depthBindings = nullptr;

TargetBinding* NewBinding(TextureRenderContext* context, TAR* texture) {
  void* memory = Alloc(sizeof(TargetBinding), "QXGL::TargetBinding");
  return memory ? new (memory) TargetBinding{context, texture, nullptr, nullptr} : nullptr;
}

// The node must be fresh: its previous link is not set here and has to be null already.
void Push(TargetBinding*& head, TargetBinding* node) {
  node->next = head;
  if (head) head->previous = node;
  head = node;
}

// Unlinks and frees the node; gives the one that followed it.
TargetBinding* Drop(TargetBinding*& head, TargetBinding* node) {
  TargetBinding* next = node->next;
  if (node->previous)
    node->previous->next = next;
  else
    head = next;
  if (next) next->previous = node->previous;
  Free(node, sizeof(TargetBinding));
  return next;
}

// The test runs while the node is still linked, and Drop hands back the next node because a freed
// one cannot be stepped from.
template <typename Match>
void DropWhere(TargetBinding*& head, Match match) {
  for (TargetBinding* node = head; node;) node = match(*node) ? Drop(head, node) : node->next;
}

int32_t Count(const TargetBinding* head) {
  int32_t count = 0;
  for (; head; head = head->next) ++count;
  return count;
}

}  // namespace

bool LinkTargetBindings(TextureRenderContext* context, TAR* colour, TAR* depth) {
  TargetBinding* colourNode = NewBinding(context, colour);
  TargetBinding* depthNode = NewBinding(context, depth);
  // Both nodes must exist before either is pushed, so a failure leaves the lists as they were.
  if (!colourNode || !depthNode) {
    if (colourNode) Free(colourNode, sizeof(TargetBinding));
    if (depthNode) Free(depthNode, sizeof(TargetBinding));
    Print(0, "QXGL::TextureRenderContext::BindTargets - no room for the bindings\n");
    return false;
  }
  Push(colourBindings, colourNode);
  Push(depthBindings, depthNode);
  return true;
}

void UnlinkTargetBindings(TextureRenderContext* context) {
  const auto ofContext = [context](const TargetBinding& node) { return node.context == context; };
  DropWhere(colourBindings, ofContext);
  DropWhere(depthBindings, ofContext);
}

void DropTargetBindings(const TAR* texture) {
  // Depth nodes may hold a null texture, so a null argument would match each context without a
  // depth texture.
  if (!texture) return;
  DropWhere(colourBindings, [texture](const TargetBinding& node) {
    if (node.texture != texture) return false;
    node.context->SetColourSurface(nullptr);
    return true;
  });
  DropWhere(depthBindings, [texture](const TargetBinding& node) {
    if (node.texture != texture) return false;
    node.context->SetDepthSurface(nullptr);
    return true;
  });
}

void ReleaseTargetSurfaces() {
  for (TargetBinding* node = colourBindings; node; node = node->next) node->context->SetColourSurface(nullptr);
  for (TargetBinding* node = depthBindings; node; node = node->next) node->context->SetDepthSurface(nullptr);
}

void RestoreColourTargets() {
  DropWhere(colourBindings, [](const TargetBinding& node) {
    D3D8::Texture* texture = node.texture ? node.texture->GetTexture() : nullptr;
    D3D8::Surface* surface = nullptr;
    if (!texture || D3D8::Failed(texture->GetSurfaceLevel(0, &surface))) return true;
    node.context->SetColourSurface(surface);
    // GetSurfaceLevel added a reference; it is given back once the context has been handed the
    // surface.
    surface->Release();
    return false;
  });
}

void RestoreDepthTargets() {
  DropWhere(depthBindings, [](const TargetBinding& node) {
    D3D8::Surface* surface = node.texture ? node.texture->GetDepthSurface() : nullptr;
    // A node without a depth texture goes here too, so the depth list can end up shorter than the
    // colour list.
    if (!surface) return true;
    node.context->SetDepthSurface(surface);
    return false;
  });
}

int32_t ColourBindingCount() { return Count(colourBindings); }
int32_t DepthBindingCount() { return Count(depthBindings); }

}  // namespace QXGL
