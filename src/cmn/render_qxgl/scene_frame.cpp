// Does not yet draw the players' skinned figures, the puck, the nets, the crowd or the ice effects: only the rink.
// The scene: the rink model "gamedata/rink.o" in one group, seen through one
// viewport over the whole screen by a camera high above centre ice looking
// straight down, the rink's length across the screen.
#include "cmn/render_qxgl/scene_frame.h"

#include <cstdlib>
#include <string>

#include "cmn/render_qxgl/render_allocator.h"
#include "cmn/render_qxgl/screenshot.h"
#include "lib/cmn/render_qxgl/render.h"
#include "lib/cmn/render_qxgl/render_fast_model.h"
#include "lib/cmn/render_qxgl/render_model.h"
#include "lib/cmn/render_qxgl/viewport.h"
#include "platform/files/fileloc.h"
#include "platform/memory/heap.h"
#include "platform/memory/memory.h"
#include "platform/runtime/print.h"

namespace {

constexpr char kRinkModule[] = "gamedata/rink.o";
constexpr uint32_t kModelsPoolWord = MEMCAT_MODELS | 0x400;
// High enough that the rink and its boards (10,000 units with the boards)
// fill the 60-degree view across the screen.
constexpr float kCameraHeight = 9000.0f;
constexpr float kNearPlane = 100.0f;
constexpr float kFarPlane = 20000.0f;
constexpr float kClearGrey = 0.15f;

struct Scene {
  bool built = false;
  CRenderCamera* camera = nullptr;
  CRenderObjNamedGroup* root = nullptr;
  CRenderViewPort* viewport = nullptr;
  CRenderFastModel* rinkModel = nullptr;
  CRenderObjFastModel* rink = nullptr;
  int frames = 0;
  int screenshotFrame = 0;
  std::string screenshotPath;
};

Scene scene;

CRenderFastModel* LoadModel(const char* name, const char* path) {
  void* image = FILELOC_loadquiet(path, kModelsPoolWord);
  if (!image) {
    PRINT_print(PRINT_GRAPHICS, "RENDER_SceneFrame - '%s' did not load\n", path);
    return nullptr;
  }
  return RENDER_New<CRenderFastModel>("CRenderFastModel", name, image, static_cast<uint32_t>(MEM_size(image)), true);
}

// The camera above centre ice: its x axis along the rink (world z), its y
// axis across it (world x), looking down.
Matrix4 OverheadView() {
  Matrix4 cameraToWorld{{0, 0, 1, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, kCameraHeight, 0, 1}};
  Matrix4 view = cameraToWorld;
  view.Invert();
  return view;
}

void Build() {
  scene.built = true;
  SCREENSHOT_ParseSetting(std::getenv("GELVARO_SCREENSHOT"), &scene.screenshotFrame, &scene.screenshotPath);
  scene.camera = RENDER_New<CRenderCamera>("CRenderCamera");
  scene.root = RENDER_NewScene("hockey");
  if (!scene.camera || !scene.root) return;
  scene.camera->SetMatrix(OverheadView());
  const float width = CRender::GetScreenWidth(), height = CRender::GetScreenHeight();
  scene.viewport = RENDER_New<CRenderViewPort>("CRenderViewPort", 0.0f, 0.0f, width, height, kNearPlane, kFarPlane,
                                               scene.camera, scene.root, kClearGrey, kClearGrey, kClearGrey);
  if (scene.viewport && height > 0) scene.viewport->SetAspect(width / height);
  scene.rinkModel = LoadModel("rink", kRinkModule);
  if (scene.rinkModel) scene.rink = RENDER_New<CRenderObjFastModel>("CRenderFastModel", scene.rinkModel);
  if (scene.rink) scene.root->Append(scene.rink);
}

}  // namespace

void RENDER_SceneFrame() {
  if (!CRender::IsInitialised()) return;
  if (!scene.built) Build();
  CRender::BeginFrame(1);
  if (CRenderViewPort* viewport = scene.viewport) {
    viewport->Begin();
    viewport->Clear();
    viewport->RenderScene();
    viewport->End();
  }
  ++scene.frames;
  if (scene.frames == scene.screenshotFrame) SCREENSHOT_Write(scene.screenshotPath);
  CRender::EndFrame(1);
}

void RENDER_SceneRelease() {
  CRenderObj::Delete(scene.rink);
  RENDER_Delete(scene.rinkModel);
  RENDER_Delete(scene.viewport);
  CRenderObj::Delete(scene.root);
  RENDER_Delete(scene.camera);
  scene = Scene{};
}

int RENDER_SceneFrameCount() { return scene.frames; }
