// Viewports, the render camera and the projector.
#include "lib/cmn/render_qxgl/viewport.h"

#include <cmath>

#include "lib/cmn/render_qxgl/render.h"
#include "lib/cmn/render_qxgl/render_obj.h"
#include "platform/runtime/print.h"
#include "qxgl/caps/caps.h"
#include "qxgl/device/device.h"
#include "qxgl/device/device_context.h"
#include "qxgl/state/call_cache.h"
#include "qxgl/textures/tar.h"
#include "qxgl/views/view.h"

namespace {

constexpr uint32_t kClearTarget = 1;
constexpr uint32_t kClearDepth = 2;
constexpr uint32_t kClearStencil = 4;
constexpr uint32_t kDoubleSizeVideoMemory = 50331648;  // 48 MB
constexpr uint32_t kShallowTargetVideoMemory = 33554432;  // 32 MB
constexpr float kZoomStep = 25.0f;
constexpr float kZoomFreeDegrees = 10.0f;
constexpr float kZoomUnitsPerDegree = 12.0f;

// Not owned. End and the destructors reset it when it names their own viewport, so it does not
// outlive the object.
CRenderViewPort* current = nullptr;
bool currentIsTexture = false;
bool viewBegun = false;
// Shared by all viewports, not kept per object. At -1 the first UpdateZoom finds any positive near
// plane different from previousNear and so marks its viewport dirty.
float previousZoom = -1.0f;
float previousNear = -1.0f;

// Truncates, so 0.5 gives 127. The mask keeps a value above 1 out of the neighbouring channel of
// the packed colour: 2.0 gives 510, which becomes 254.
uint32_t ChannelByte(float value) { return static_cast<uint32_t>(value * 255.0f) & 0xFF; }

}  // namespace

void CRenderCamera::SetMatrix(const Matrix4& viewMatrix) {
  Matrix4 pair[2];
  RENDER_SetMatrixAndInverse(pair, viewMatrix);
  view = pair[0];
  cameraToWorld = pair[1];
}

// Points are row vectors in this code, so the translation is in row 3.
Vector4 CRenderCamera::GetPosition() const { return {cameraToWorld(3, 0), cameraToWorld(3, 1), cameraToWorld(3, 2), 1.0f}; }

void RENDER_SetMatrixAndInverse(Matrix4 pair[2], const Matrix4& m) {
  pair[0] = m;
  pair[1] = m;
  pair[1].Invert();
}

void CRenderProjector::Update() {
  const float w = viewport->width, h = viewport->height;
  // Takes clip coordinates of -1 to 1 to pixels, with y turned to run downwards: at width 640, x =
  // -1 gives 0 and x = 1 gives 640, while y = 1 gives 0. The viewport's own x and y are not added,
  // so results count from its corner.
  const Matrix4 screen{{w / 2, 0, 0, 0, 0, -h / 2, 0, 0, 0, 0, -1, 0, w / 2, h / 2, 0, 1}};
  // Multiply writes its first argument: this is projection x screen. It has to come before
  // viewToScreen, which is built from it.
  viewport->projection.Multiply(projectionToScreen, screen);
  view = viewport->cameraView;
  cameraToWorld = viewport->camera ? viewport->camera->cameraToWorld : g_IdentityMatrix4;
  view.Multiply(viewToScreen, projectionToScreen);
}

void CRenderProjector::Project(int step, const float* points, float* out, const Matrix4* model, int count,
                               bool keepDepth) const {
  // One product to the screen for the whole batch; the view depth, when
  // kept, from the third column of model x view alone.
  Matrix4 toView = view;
  if (model) model->Multiply(toView, view);
  Matrix4 toScreen;
  toView.Multiply(toScreen, projectionToScreen);
  const float* m = toScreen.m;
  const float* d = toView.m;
  // Input and output share this stride, in floats: step 2 reads and writes every second point, and
  // a step below 1 counts as 1.
  const size_t stride = 4 * static_cast<size_t>(step > 0 ? step : 1);
  for (int i = 0; i < count; ++i) {
    const float* p = points + stride * i;
    // The coordinates are read before anything is written, so out may be the same array as points.
    // The fourth float is not read; w is taken as 1.
    const float x = p[0], y = p[1], z = p[2];
    const float sx = x * m[0] + y * m[4] + z * m[8] + m[12];
    const float sy = x * m[1] + y * m[5] + z * m[9] + m[13];
    const float sz = x * m[2] + y * m[6] + z * m[10] + m[14];
    const float sw = x * m[3] + y * m[7] + z * m[11] + m[15];
    const float inverseW = 1.0f / sw;
    float* o = out + stride * i;
    o[0] = sx * inverseW;
    o[1] = sy * inverseW;
    o[2] = keepDepth ? x * d[2] + y * d[6] + z * d[10] + d[14] : sz * inverseW;
    o[3] = 1.0f;
  }
}

// The same z / w that Project gives for a point on the view axis, as long as the projection takes
// w from z alone. The test for 0 avoids the division by zero.
float CRenderProjector::DepthToScreen(float z) const {
  if (z == 0.0f) return 0.0f;
  return (z * projectionToScreen(2, 2) + projectionToScreen(3, 2)) / (z * projectionToScreen(2, 3));
}

// The first element is the horizontal scale in pixels, so for a projection whose w is minus the
// view depth this is the width in view units that one pixel covers there. The point must already
// be in view space.
float CRenderProjector::ProjectDepth(const Vector4& point) const { return -(point.z / projectionToScreen(0, 0)); }

CRenderViewPort::CRenderViewPort(float px, float py, float pwidth, float pheight, float nearDistance,
                                 float farDistance, CRenderCamera* viewCamera, CRenderObj* viewScene, float red,
                                 float green, float blue)
    : scene(viewScene), camera(viewCamera), nearPlane(nearDistance), farPlane(farDistance), baseNear(nearDistance) {
  CreateViews(QXGL::CurrentWindowContext());
  SetRect(px, py, pwidth, pheight, 0.0f, 1.0f);
  SetClearColour(red, green, blue, 0.0f);
}

CRenderViewPort::~CRenderViewPort() {
  if (current == this) current = nullptr;
  DestroyViews();
  RENDER_Delete(projector);
}

// The context is remembered because DestroyViews must hand the views back to the one that made
// them. The texture viewport calls this a second time with its own context; the projector survives
// that and is made only once.
void CRenderViewPort::CreateViews(QXGL::RenderContext* context) {
  viewContext = context;
  for (QXGL::View*& view : views) {
    view = context ? context->CreateView() : nullptr;
    if (view) view->cull = 1;
  }
  if (!views[0] || !views[1]) PRINT_print(PRINT_GRAPHICS, "CRenderViewPort - no views: nothing will draw\n");
  if (!projector) projector = RENDER_New<CRenderProjector>("RenderVPHelper", this);
}

// Clearing the pointers makes a second call do nothing. The texture destructor relies on it: the
// base destructor calls this again after the texture context has been deleted.
void CRenderViewPort::DestroyViews() {
  for (QXGL::View*& view : views) {
    if (view && viewContext) viewContext->DestroyView(view);
    view = nullptr;
  }
}

// Only records the values; the views receive them at the next Begin, because of dirty.
void CRenderViewPort::SetProjection(float fov, float aspectRatio, float nearDistance, float farDistance) {
  fieldOfView = fov;
  aspect = aspectRatio;
  nearPlane = nearDistance;
  farPlane = farDistance;
  dirty = 1;
}

void CRenderViewPort::SetAspect(float aspectRatio) {
  aspect = aspectRatio;
  dirty = 1;
}

void CRenderViewPort::SetRect(float px, float py, float pwidth, float pheight, float minimum, float maximum) {
  x = px;
  y = py;
  width = pwidth;
  height = pheight;
  right = x + width;
  bottom = y + height;
  centreX = x + width / 2;
  centreY = y + height / 2;
  depthMin = minimum;
  depthMax = maximum;
  const float clearMax = CRender::GetDepthClearMax();
  // A range of 0 to 1 gives the full clear maximum and offset 0; 0.2 to 0.8 gives three quarters
  // of it and an offset of a fifth. A maximum of 0 would divide by zero.
  depthScale = maximum != 0.0f ? clearMax * (maximum - minimum) / maximum : 0.0f;
  depthOffset = clearMax * minimum;
  // Starts from identity so that an empty rectangle, such as the one the texture constructor
  // passes to the base, keeps scale 1. A viewport half as wide as the screen gets 2.
  screenScale = g_IdentityMatrix4;
  if (width > 0) screenScale(0, 0) = CRender::GetScreenWidth() / width;
  if (height > 0) screenScale(1, 1) = CRender::GetScreenHeight() / height;
  dirty = 1;
}

void CRenderViewPort::SetClearColour(float red, float green, float blue, float alpha) {
  clearRed = red;
  clearGreen = green;
  clearBlue = blue;
  clearAlpha = alpha;
  dirty = 1;
}

void CRenderViewPort::ApplyOrthographicRange(bool nearFar) {
  if (views[1]) {
    if (nearFar) views[1]->SetOrthographic(nearPlane, farPlane);
    else views[1]->SetOrthographic(0.0f, 1.0f);
  }
  orthographicNearFar = nearFar;
  orthographicPending = 0;
}

void CRenderViewPort::Begin() {
  if (dirty) {
    const uint32_t colour = ChannelByte(clearAlpha) << 24 | ChannelByte(clearRed) << 16 |
                            ChannelByte(clearGreen) << 8 | ChannelByte(clearBlue);
    for (QXGL::View* view : views) {
      if (!view) continue;
      view->SetViewport(x, y, width, height, depthMin, depthMax);
      view->SetClearColour(colour);
    }
    if (views[0]) views[0]->SetPerspective(fieldOfView, aspect, nearPlane, farPlane);
    // Gives view 1 a first range before it is used; SetViewMode later changes it only when the
    // mode needs the other one.
    if (orthographicPending) ApplyOrthographicRange(false);
    if (views[0]) {
      // View 0 runs once with the new settings before its projection is read back. The copy serves
      // the projector, which has no access to the view.
      views[0]->Begin();
      views[0]->End();
      projection = views[0]->GetProjectionMatrix();
      if (projection(0, 0) != 0.0f) inverseProjection00 = 1.0f / projection(0, 0);
    }
    dirty = 0;
  }
  if (camera) cameraView = camera->view;
  ComputeMatrices();
  MakeCurrent();
  // On a fresh Begin begun is still 0, so these two calls only select the view and cull flag, and
  // the single Prepare below opens the view with them.
  SetViewMode(CRender::GetRenderState(4));
  SetCullFlag(CRender::GetRenderState(5));
  // The projector is not updated here but by the first GetProjector call, so a frame that projects
  // nothing pays nothing.
  projectorDirty = 1;
  Prepare();
  begun = 1;
}

void CRenderViewPort::ComputeMatrices() {
  const Matrix4& base = screenCamera ? screenCamera->view : g_IdentityMatrix4;
  base.Multiply(screenView, screenScale);
}

void CRenderViewPort::MakeCurrentAs(bool texture) {
  current = this;
  currentIsTexture = texture;
}

void CRenderViewPort::MakeCurrent() { MakeCurrentAs(false); }

// The matrix and cull flag are set before the view begins. viewBegun becomes true even when the
// view is missing, and Finish resets it either way.
void CRenderViewPort::Prepare() {
  viewBegun = true;
  QXGL::View* view = views[currentView];
  if (!view) return;
  if (currentView == 1) view->SetViewMatrix(useCamera ? screenView : screenScale);
  else view->SetViewMatrix(useCamera && camera ? cameraView : g_IdentityMatrix4);
  view->cull = cull;
  view->Begin();
}

void CRenderViewPort::Finish() {
  if (QXGL::View* view = views[currentView]) view->End();
  viewBegun = false;
}

void CRenderViewPort::End() {
  Finish();
  if (current == this) current = nullptr;
  begun = 0;
}

void CRenderViewPort::Clear() {
  QXGL::View* view = views[currentView];
  if (!view) return;
  const QXGL::DeviceContext* window = QXGL::CurrentWindowContext();
  view->Clear(kClearTarget | kClearDepth | (window && window->HasStencil() ? kClearStencil : 0));
}

void CRenderViewPort::RenderScene() {
  if (scene) scene->Render();
}

// Mode 0 is perspective with the camera, 1 perspective without. Modes 2 to 5 use the orthographic
// view: 2 without the 2D camera and 3 likewise but with the near and far planes as its range, 4
// and 5 the same pair with the camera.
void CRenderViewPort::SetViewMode(int mode) {
  if (mode < 0 || mode > 5) return;
  // Finish ends views[currentView], so the open view must be closed before currentView changes;
  // Prepare then opens the new one.
  if (begun) Finish();
  currentView = mode >= 2 ? 1 : 0;
  useCamera = mode == 0 || mode == 4 || mode == 5;
  if (mode >= 2) {
    const bool nearFar = mode == 3 || mode == 5;
    if (orthographicPending || orthographicNearFar != nearFar) ApplyOrthographicRange(nearFar);
  }
  if (begun) Prepare();
}

// Only the value 1 turns culling on. An open view gets the flag at once, without being begun
// again.
void CRenderViewPort::SetCullFlag(int value) {
  cull = value == 1;
  if (begun && views[currentView]) views[currentView]->cull = cull;
}

void CRenderViewPort::UpdateZoom(bool force) {
  float d;
  float nearValue = nearPlane;
  if (fieldOfView == referenceFieldOfView) {
    d = baseNear;
    nearValue = d;
  } else {
    const float difference = referenceFieldOfView - fieldOfView;
    // With a reference of 60 degrees, a field of view of 50 or more keeps baseNear, while 40 gives
    // 20 * 12 = 240 units beyond it.
    d = difference <= kZoomFreeDegrees ? baseNear : difference * kZoomUnitsPerDegree + baseNear;
    // d is compared with the previous call's d, not with the plane in use. A smaller change leaves
    // the near plane where it is, which spares the views a new projection, unless force is set.
    if (std::fabs(d - previousZoom) > kZoomStep || force) nearValue = d;
  }
  previousZoom = d;
  nearPlane = nearValue;
  // Only ever raises dirty: a change that another setter recorded must still reach the views.
  if (!dirty) dirty = nearValue != previousNear;
  previousNear = nearValue;
}

CRenderViewPort* CRenderViewPort::Current() { return current; }

bool CRenderViewPort::CurrentIsTexture() { return current && currentIsTexture; }

bool CRenderViewPort::ViewBegun() { return viewBegun; }

CRenderProjector* CRenderViewPort::GetProjector() {
  if (!current || !current->projector) return nullptr;
  if (current->projectorDirty) {
    current->projector->Update();
    current->projectorDirty = 0;
  }
  return current->projector;
}

void CRenderViewPort::ResetZoom() {
  previousZoom = -1.0f;
  previousNear = -1.0f;
}

CRenderViewPortTexture::CRenderViewPortTexture(float px, float py, float pwidth, float pheight, float nearDistance,
                                               float farDistance, CRenderCamera* viewCamera, CRenderObj* viewScene,
                                               float red, float green, float blue)
    : CRenderViewPort(0, 0, 0, 0, nearDistance, farDistance, viewCamera, viewScene, red, green, blue) {
  // The base made window views; this viewport draws through its own context.
  DestroyViews();
  const uint32_t videoMemory = QXGL::GetVideoMemory();
  // Done before SetRect and the targets are made, so that rectangle and textures agree: 256 by 256
  // becomes 512 by 512.
  if (videoMemory > kDoubleSizeVideoMemory) {
    pwidth *= 2;
    pheight *= 2;
  }
  QXGL::Device* device = CRender::GetDevice();
  context = device ? device->CreateTextureRenderContext() : nullptr;
  CreateViews(context);
  SetRect(px, py, pwidth, pheight, 0.0f, 1.0f);
  SetClearColour(red, green, blue, 1.0f);
  SetProjection(60.0f, 4.0f / 3.0f, nearDistance, farDistance);
  baseNear = nearDistance;
  const int32_t bits = videoMemory <= kShallowTargetVideoMemory ? 16 : CRender::GetDepthBits();
  const auto w = static_cast<int32_t>(pwidth), h = static_cast<int32_t>(pheight);
  colourTarget = QXGL::TAR::CreateRenderTarget(w, h, bits);
  depthTarget = colourTarget ? QXGL::TAR::CreateDepthTarget(QXGL::CurrentWindowContext(), w, h, bits) : nullptr;
  if (colourTarget && context) context->BindTargets(colourTarget, depthTarget);
  else PRINT_print(PRINT_GRAPHICS, "CRenderViewPortTexture - no colour target: it renders into nothing\n");
}

CRenderViewPortTexture::~CRenderViewPortTexture() {
  // The views go first, while their context still exists, then the context, and last the targets
  // that were bound to it.
  if (current == this) current = nullptr;
  DestroyViews();
  if (context) {
    if (QXGL::Device* device = CRender::GetDevice()) device->DeleteTextureRenderContext(context);
  }
  if (colourTarget) QXGL::TAR::Delete(colourTarget);
  if (depthTarget) QXGL::TAR::Delete(depthTarget);
}

// At 0 the clear is skipped together with the scene, so the texture keeps its last picture.
void CRenderViewPortTexture::Clear() {
  if (renderCount == 0) return;
  if (QXGL::View* view = views[currentView]) view->Clear(kClearTarget | kClearDepth);
}

void CRenderViewPortTexture::RenderScene() {
  if (renderCount != 0) CRenderViewPort::RenderScene();
}

void CRenderViewPortTexture::End() {
  CRenderViewPort::End();
  // Counted after the frame is finished: a count of 2 draws two frames and then stops. -1 is not
  // touched and so never runs out.
  if (renderCount > 0) --renderCount;
}

void CRenderViewPortTexture::MakeCurrent() { MakeCurrentAs(true); }

void CRenderViewPortTexture::ComputeMatrices() {
  // A texture is drawn at its own size: no screen scale.
  screenScale = g_IdentityMatrix4;
  screenView = screenCamera ? screenCamera->view : g_IdentityMatrix4;
}

void CRenderViewPortTexture::Prepare() {
  // The texture context must be current before the view begins, and Finish releases it only after
  // the view has ended. A change of view mode inside a frame goes through both again.
  if (context) context->MakeCurrent();
  CRenderViewPort::Prepare();
}

void CRenderViewPortTexture::Finish() {
  CRenderViewPort::Finish();
  if (context) context->Release();
}
