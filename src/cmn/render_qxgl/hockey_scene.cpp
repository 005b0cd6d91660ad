// Does not yet hold the arena components, the crowd or the ice effects: only
// the rink model and the people's figures, with the period and game clock
// printed at the top left.
#include "cmn/render_qxgl/hockey_scene.h"

#include <cstdio>


#include "cmn/render_qxgl/render_allocator.h"
#include "lib/cmn/render_qxgl/render.h"
#include "lib/cmn/render_qxgl/render_fast_model.h"
#include "lib/cmn/render_qxgl/render_model.h"
#include "lib/cmn/render_qxgl/render_obj.h"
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
// The render context's marker model the scene's markers are drawn with.
constexpr int kMarkerModel = 10;

CRenderFastModel* LoadModel(const char* name, const char* path) {
  void* image = FILELOC_loadquiet(path, kModelsPoolWord);
  if (!image) {
    PRINT_print(PRINT_GRAPHICS, "HockeyRenderScene::Load - '%s' did not load\n", path);
    return nullptr;
  }
  return RENDER_New<CRenderFastModel>("CRenderFastModel", name, image, static_cast<uint32_t>(MEM_size(image)), true);
}

// The camera above centre ice: its x axis along the rink (world z), its y
// axis across it (world x), looking down.
Matrix4 OverheadView() {
  Matrix4 view{{0, 0, 1, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, kCameraHeight, 0, 1}};
  view.Invert();
  return view;
}

}  // namespace

HockeyRenderScene::HockeyRenderScene(CRenderViewPort* main, CRenderObjNamedGroup* root, CRenderCamera* mainCamera)
    : mainViewport(main), scene(root), camera(mainCamera) {}

HockeyRenderScene::~HockeyRenderScene() { Release(); }

void HockeyRenderScene::Load() {
  if (camera) camera->SetMatrix(OverheadView());
  if (!scene || rinkModel) return;
  rinkModel = LoadModel("rink", kRinkModule);
  if (rinkModel) rink = RENDER_New<CRenderObjFastModel>("CRenderFastModel", rinkModel);
  if (rink) scene->Append(rink);
  figures.Build(scene);
}

void HockeyRenderScene::Release() {
  figures.Release();
  CRenderObj::Delete(rink);
  rink = nullptr;
  RENDER_Delete(rinkModel);
  rinkModel = nullptr;
}

void HockeyRenderScene::RenderViewport(int which) {
  CRenderViewPort* viewport = which == 0 ? mainViewport : secondaryViewport;
  if (!viewport) return;
  ++viewportsDrawn[which == 0 ? 0 : 1];
  if (which == 0) figures.Place();
  viewport->Begin();
  viewport->Clear();
  viewport->RenderScene();
  if (which == 0) {
    for (int i = 0; i < markerCount; ++i)
      CRender::DrawMarker(kMarkerModel, markers[i].point, markers[i].scale, markers[i].colour, nullptr);
  }
  viewport->End();
}

void HockeyRenderScene::AddMarker(float yaw, const Vector4& point, float scale, uint32_t colour) {
  if (markerCount >= HRS_MARKERS) return;
  lastMarker = HRMarker{yaw, point, scale, colour};
  markers[markerCount++] = lastMarker;
  ++markersQueued;
}
