#include "qxgl/device/render_context.h"

#include <new>

#include "qxgl/core/library_hooks.h"
#include "qxgl/device/device.h"
#include "qxgl/views/view.h"

namespace QXGL {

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
  for (View** link = &views; *link; link = &(*link)->next) {
    if (*link != view) continue;
    *link = view->next;
    if (currentView == view) currentView = nullptr;
    // No suspended view may resume into freed memory.
    for (View* other = views; other; other = other->next)
      if (other->previous == view) other->previous = nullptr;
    view->~View();
    Free(view, sizeof(View));
    return;
  }
  if (view) Print(0, "QXGL::DeviceContext::DestroyView - not a view of this context\n");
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
