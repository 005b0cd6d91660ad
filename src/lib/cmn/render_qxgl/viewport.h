#pragma once
// Viewports: a rectangle of the screen (or of a texture) that renders one
// scene through one camera. View 0 draws in perspective, view 1 in screen
// space with an orthographic projection; game render state 4 picks between
// them (the view modes) and state 5 switches sphere culling. The device side
// is recomputed only when the projection changed. The projector maps points
// of the current viewport to the screen. Allocate them with RENDER_New
// ("CRenderCamera", "CRenderViewPort"). Main thread only.

#include <cstdint>

#include "platform/math/vecmath.h"

class CRenderObj;
class CRenderViewPort;
namespace QXGL {
class RenderContext;
class TAR;
class TextureRenderContext;
class View;
}  // namespace QXGL

class CRenderCamera {
 public:
  // Stores the view matrix and its inverse as the camera-to-world matrix.
  void SetMatrix(const Matrix4& view);
  // The translation of the camera-to-world matrix, w 1.
  Vector4 GetPosition() const;

  Matrix4 cameraToWorld = g_IdentityMatrix4;
  Matrix4 view = g_IdentityMatrix4;
};

// pair[0] = m, pair[1] = its inverse (m itself when it has none).
void RENDER_SetMatrixAndInverse(Matrix4 pair[2], const Matrix4& m);

class CRenderProjector {
 public:
  explicit CRenderProjector(CRenderViewPort* owner) : viewport(owner) {}

  // Projection-to-screen from the viewport's projection and size, the
  // camera's matrices, and their product.
  void Update();
  // count points (four floats each, step records apart) through model x view
  // (view alone without model) and projection-to-screen; x and y divided by w;
  // z the view depth with keepDepth, else z / w; w 1.
  void Project(int step, const float* points, float* out, const Matrix4* model, int count, bool keepDepth) const;
  // 0 for z = 0, else (z m22 + m32) / (z m23) of projection-to-screen.
  float DepthToScreen(float z) const;
  // The point's view depth divided by projection-to-screen's first element, negated.
  float ProjectDepth(const Vector4& point) const;

  CRenderViewPort* viewport;
  Matrix4 view = g_IdentityMatrix4;
  Matrix4 viewToScreen = g_IdentityMatrix4;
  Matrix4 projectionToScreen = g_IdentityMatrix4;
  Matrix4 cameraToWorld = g_IdentityMatrix4;
};

class CRenderViewPort {
 public:
  CRenderViewPort(float x, float y, float width, float height, float nearPlane, float farPlane, CRenderCamera* camera,
                  CRenderObj* scene, float red, float green, float blue);
  virtual ~CRenderViewPort();
  CRenderViewPort(const CRenderViewPort&) = delete;
  CRenderViewPort& operator=(const CRenderViewPort&) = delete;

  // Target and depth, and stencil when the window context has stencil bits.
  virtual void Clear();
  virtual void RenderScene();
  virtual void Begin();
  virtual void End();
  virtual void MakeCurrent();
  // Screen-space view matrix = 2D camera's view (or identity) x screen scale.
  virtual void ComputeMatrices();
  virtual void Prepare();
  virtual void Finish();

  void SetProjection(float fov, float aspectRatio, float nearPlane, float farPlane);
  void SetAspect(float aspectRatio);
  void SetRect(float x, float y, float width, float height, float depthMin, float depthMax);
  void SetClearColour(float red, float green, float blue, float alpha);
  void SetViewCamera(CRenderCamera* viewCamera) { camera = viewCamera; }
  void SetScene(CRenderObj* viewScene) { scene = viewScene; }
  void Set2DCamera(CRenderCamera* camera2D) { screenCamera = camera2D; }
  void SetCamera(CRenderCamera* camera2D) { Set2DCamera(camera2D); }
  // Modes 0-5 of the view-mode table; others change nothing.
  void SetViewMode(int mode);
  void SetCullFlag(int value);
  // Moves the near plane out as the field of view narrows (see the source).
  void UpdateZoom(bool force);

  // The current viewport (null none) and whether it is a texture viewport.
  static CRenderViewPort* Current();
  static bool CurrentIsTexture();
  static bool ViewBegun();
  // The current viewport's projector, updated first when dirty; null without one.
  static CRenderProjector* GetProjector();
  // Forgets the zoom's previous values (a new match).
  static void ResetZoom();

  QXGL::View* views[2] = {nullptr, nullptr};
  uint8_t dirty = 1;
  int32_t currentView = 0;
  CRenderProjector* projector = nullptr;
  uint8_t projectorDirty = 1;
  Matrix4 cameraView = g_IdentityMatrix4;
  Matrix4 screenView = g_IdentityMatrix4;
  Matrix4 screenScale = g_IdentityMatrix4;
  CRenderObj* scene;
  CRenderCamera* camera;
  CRenderCamera* screenCamera = nullptr;
  uint8_t useCamera = 1;
  float inverseProjection00 = 1.0f;
  float right = 0, bottom = 0, centreX = 0, centreY = 0, x = 0, y = 0, width = 0, height = 0;
  float clearAlpha = 0, clearRed = 0, clearGreen = 0, clearBlue = 0;
  float nearPlane, farPlane;
  float fieldOfView = 60.0f;
  float aspect = 4.0f / 3.0f;
  float depthMin = 0, depthMax = 1, depthScale = 0, depthOffset = 0;
  float baseNear;
  float referenceFieldOfView = 60.0f;
  uint8_t begun = 0;
  uint8_t cull = 0;
  Matrix4 projection = g_IdentityMatrix4;
  uint8_t orthographicPending = 1;
  uint8_t orthographicNearFar = 0;

 protected:
  // Views of the context with cull word 1 (none without a context), projector.
  void CreateViews(QXGL::RenderContext* context);
  void DestroyViews();
  void ApplyOrthographicRange(bool nearFar);
  void MakeCurrentAs(bool texture);
  QXGL::RenderContext* viewContext = nullptr;
};

class CRenderViewPortTexture : public CRenderViewPort {
 public:
  // Above 48 MB of video memory the size doubles; at or below 32 MB the
  // targets are 16-bit, else they take the depth buffer's bits.
  CRenderViewPortTexture(float x, float y, float width, float height, float nearPlane, float farPlane,
                         CRenderCamera* camera, CRenderObj* scene, float red, float green, float blue);
  ~CRenderViewPortTexture() override;

  void Clear() override;
  void RenderScene() override;
  void End() override;
  void MakeCurrent() override;
  void ComputeMatrices() override;
  void Prepare() override;
  void Finish() override;

  QXGL::TAR* ColourTarget() const { return colourTarget; }
  QXGL::TAR* DepthTarget() const { return depthTarget; }
  QXGL::TextureRenderContext* Context() const { return context; }

  // -1 renders always; n > 0 that many more frames; 0 nothing.
  int32_t renderCount = -1;

 private:
  QXGL::TAR* colourTarget = nullptr;
  QXGL::TAR* depthTarget = nullptr;
  QXGL::TextureRenderContext* context = nullptr;
};
