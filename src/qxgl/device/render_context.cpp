#include "qxgl/device/render_context.h"

#include "qxgl/device/device.h"

namespace QXGL {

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
