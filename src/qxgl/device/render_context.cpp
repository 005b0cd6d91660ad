/*
 * Builds and unlinks the views of a render context and ties a texture context to the surfaces it
 * draws into. Views form a singly linked list, newest at the head, and each goes when destroyed
 * singly or with its context. BindTargets takes references on the surfaces and records sizes; a
 * later BindRenderTarget hands those surfaces to the device, so targets must be bound first.
 */
#include "qxgl/device/render_context.h"

#include <new>

#include "host/d3d8/direct3d.h"
#include "qxgl/core/library_hooks.h"
#include "qxgl/device/device.h"
#include "qxgl/device/device_context.h"
#include "qxgl/device/target_bindings.h"
#include "qxgl/textures/tar.h"
#include "qxgl/textures/tar_shared.h"
#include "qxgl/views/view.h"

namespace QXGL {

// DestroyView unlinks the head each time, so the loop ends when the list is empty.
RenderContext::~RenderContext() {
  while (views) DestroyView(views);
}

View* RenderContext::CreateView() {
  void* memory = Alloc(sizeof(View), "QXGL::View");
  if (!memory) {
    Print(0, "QXGL::DeviceContext::CreateView - no room for a view\n");
    return nullptr;
  }
  View* view = new (memory) View(this);
  view->next = views;
  views = view;
  return view;
}

void RenderContext::DestroyView(View* view) {
  // Walks the links rather than the views, so removing the head needs no special case: with C, B,
  // A, destroying B stores A in C's next.
  for (View** link = &views; *link; link = &(*link)->next) {
    if (*link != view) continue;
    *link = view->next;
    if (currentView == view) currentView = nullptr;
    // No suspended view may resume into freed memory.
    for (View* other = views; other; other = other->next)
      if (other->previous == view) other->previous = nullptr;
    // Placement new built the view in Alloc memory, so the destructor is called by hand and Free
    // gets the same size.
    view->~View();
    Free(view, sizeof(View));
    return;
  }
  if (view) Print(0, "QXGL::DeviceContext::DestroyView - not a view of this context\n");
}

TextureRenderContext::~TextureRenderContext() {
  UnlinkTargetBindings(this);
  SetColourSurface(nullptr);
  SetDepthSurface(nullptr);
}

int TextureRenderContext::BindTargets(TAR* colour, TAR* depth) {
  // A context sits once on each list: its earlier nodes go with its surfaces.
  UnlinkTargetBindings(this);
  SetColourSurface(nullptr);
  SetDepthSurface(nullptr);
  const TARPrivate::Shared* colourRecord = colour ? colour->SharedRecord() : nullptr;
  width = colourRecord ? colourRecord->width : 0;
  height = colourRecord ? colourRecord->height : 0;
  colourBits = colourRecord ? colourRecord->bitsPerPixel : 0;
  D3D8::Texture* texture = colour ? colour->GetTexture() : nullptr;
  D3D8::Surface* surface = nullptr;
  if (texture && D3D8::Succeeded(texture->GetSurfaceLevel(0, &surface))) {
    SetColourSurface(surface);
    // GetSurfaceLevel returned a reference of its own; the context keeps the one SetColourSurface
    // added.
    surface->Release();
  }
  const TARPrivate::Shared* depthRecord = depth ? depth->SharedRecord() : nullptr;
  SetDepthSurface(depth ? depth->GetDepthSurface() : nullptr);
  // Stays 0 unless there is both a surface and a record.
  depthBits = depthSurface && depthRecord ? depthRecord->bitsPerPixel : 0;
  LinkTargetBindings(this, colour, depth);
  return 1;
}

void TextureRenderContext::BindRenderTarget() {
  D3D8::Device* device = GetD3DDevice();
  // Only the colour surface is required; a null depthSurface is passed on as it is.
  if (device && renderTarget) device->SetRenderTarget(renderTarget, depthSurface);
}

void TextureRenderContext::SetColourSurface(D3D8::Surface* surface) {
  // Adding first keeps the surface alive when the one already held is passed again and this is its
  // last reference.
  if (surface) surface->AddRef();
  if (renderTarget) renderTarget->Release();
  renderTarget = surface;
}

void TextureRenderContext::SetDepthSurface(D3D8::Surface* surface) {
  if (surface) surface->AddRef();
  if (depthSurface) depthSurface->Release();
  depthSurface = surface;
}

void TextureRenderContext::MakeCurrent() {
  GetOwner()->SetCurrentTextureContext(this);
  madeCurrent = true;
}

void TextureRenderContext::Release() {
  GetOwner()->SetCurrentTextureContext(nullptr);
  madeCurrent = false;
}

void TextureRenderContext::GetSize(float& outWidth, float& outHeight) const {
  outWidth = static_cast<float>(width);
  outHeight = static_cast<float>(height);
}

}  // namespace QXGL
