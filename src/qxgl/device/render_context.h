#pragma once
// Render contexts: the window context and the texture render contexts that
// draw into textures. The device keeps them in one list and knows which is
// current; every context begins with its kind.

#include <cstdint>

namespace D3D8 {
class Surface;
}

namespace QXGL {

class TAR;

class Device;
class View;

class RenderContext {
 public:
  enum Kind : int32_t { kWindowContext = 0, kTextureRenderContext = 1 };

  // Destroys the context's views.
  virtual ~RenderContext();
  // Width and height in pixels.
  virtual void GetSize(float& width, float& height) const = 0;

  // A new view of this context at the head of its view list.
  View* CreateView();
  // Unlinks and deletes the view; the current view becomes none when it was it.
  void DestroyView(View* view);
  View* GetCurrentView() const { return currentView; }
  void SetCurrentView(View* view) { currentView = view; }
  View* FirstView() const { return views; }
  // Makes the context's colour and depth surfaces the device's render
  // target; nothing for a context without surfaces of its own.
  virtual void BindRenderTarget() {}

  Kind GetKind() const { return kind; }
  Device* GetOwner() const { return owner; }

  RenderContext* next = nullptr;  // in the device's list, newest first

 protected:
  RenderContext(Kind kind, Device* owner) : kind(kind), owner(owner) {}

 private:
  Kind kind;
  Device* owner;
  View* currentView = nullptr;
  View* views = nullptr;
};

// A context that draws into a colour texture (and a depth texture).
class TextureRenderContext final : public RenderContext {
 public:
  explicit TextureRenderContext(Device* owner) : RenderContext(kTextureRenderContext, owner) {}
  // Leaves both binding lists and lets go of its surfaces.
  ~TextureRenderContext() override;
  TextureRenderContext(const TextureRenderContext&) = delete;
  TextureRenderContext& operator=(const TextureRenderContext&) = delete;

  // Becomes the device's current texture context (and so the active one).
  void MakeCurrent();
  // Leaves the device without a current texture context.
  void Release();
  void GetSize(float& width, float& height) const override;
  bool IsMadeCurrent() const { return madeCurrent; }

  // Draws from now on into level 0 of the colour texture, with the depth
  // texture's depth surface (none without a depth texture); takes the size
  // and depths from their records and links the context on both binding
  // lists in place of its earlier nodes. 1.
  int BindTargets(TAR* colour, TAR* depth);
  // The colour surface with the depth surface; nothing before BindTargets.
  void BindRenderTarget() override;

  int32_t GetColourBits() const { return colourBits; }
  int32_t GetDepthBits() const { return depthBits; }
  D3D8::Surface* GetRenderTargetSurface() const { return renderTarget; }
  D3D8::Surface* GetDepthSurface() const { return depthSurface; }
  // Holds surface (a reference of its own) in place of the one held; null lets go.
  void SetColourSurface(D3D8::Surface* surface);
  void SetDepthSurface(D3D8::Surface* surface);

 private:
  bool madeCurrent = false;
  int32_t width = 0;
  int32_t height = 0;
  int32_t colourBits = 0;
  int32_t depthBits = 0;
  D3D8::Surface* renderTarget = nullptr;
  D3D8::Surface* depthSurface = nullptr;
};

}  // namespace QXGL
