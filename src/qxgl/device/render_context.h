#pragma once
// Render contexts: the window context and the texture render contexts that
// draw into textures. The device keeps them in one list and knows which is
// current; every context begins with its kind.

#include <cstdint>

namespace QXGL {

class Device;

class RenderContext {
 public:
  enum Kind : int32_t { kWindowContext = 0, kTextureRenderContext = 1 };

  virtual ~RenderContext() = default;
  // Width and height in pixels.
  virtual void GetSize(float& width, float& height) const = 0;

  Kind GetKind() const { return kind; }
  Device* GetOwner() const { return owner; }

  RenderContext* next = nullptr;  // in the device's list, newest first

 protected:
  RenderContext(Kind kind, Device* owner) : kind(kind), owner(owner) {}

 private:
  Kind kind;
  Device* owner;
};

// A context that draws into a colour texture (and a depth texture).
class TextureRenderContext final : public RenderContext {
 public:
  explicit TextureRenderContext(Device* owner) : RenderContext(kTextureRenderContext, owner) {}

  // Becomes the device's current texture context (and so the active one).
  void MakeCurrent();
  // Leaves the device without a current texture context.
  void Release();
  void GetSize(float& width, float& height) const override;
  bool IsMadeCurrent() const { return madeCurrent; }

 private:
  bool madeCurrent = false;
  int32_t width = 0;
  int32_t height = 0;
};

}  // namespace QXGL
