// Does not yet draw the puck, the nets, the crowd or the ice effects, nor pose the figures from their animations.
// Over the scene the default font prints the period and the game clock at the top left.
// The scene: the rink model "gamedata/rink.o" and one skinned "player2"
// figure ("goalie2" for the goalies) for each person of the match world on
// the ice (split modules of "gamedata/players.viv", skinned to the
// bones of "gamedata/skel.o" in their rest pose), placed at the person's
// position and heading, seen through one viewport over the whole screen by
// a camera high above centre ice looking straight down, the rink's length
// across the screen.
#include "cmn/render_qxgl/scene_frame.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <iterator>
#include <string>

#include "anim/skeleton/skeleton.h"
#include "cmn/ai/actors/actor.h"
#include "cmn/ai/flow/game_clock.h"
#include "cmn/ai/world/ai_object.h"
#include "cmn/ai/world/ai_world.h"
#include "cmn/render_qxgl/player_objects.h"
#include "cmn/render_qxgl/render_allocator.h"
#include "cmn/render_qxgl/screenshot.h"
#include "lib/cmn/render_qxgl/render.h"
#include "lib/cmn/render_qxgl/render_fast_model.h"
#include "lib/cmn/render_qxgl/render_font.h"
#include "lib/cmn/render_qxgl/render_model.h"
#include "lib/cmn/render_qxgl/viewport.h"
#include "platform/files/bigfile.h"
#include "platform/files/fileloc.h"
#include "platform/memory/heap.h"
#include "platform/memory/memory.h"
#include "platform/runtime/print.h"

namespace {

constexpr char kRinkModule[] = "gamedata/rink.o";
constexpr char kPlayersArchive[] = "gamedata/players.viv";
constexpr char kPlayerModel[] = "player2";
constexpr char kGoalieModel[] = "goalie2";
constexpr int kGoalieHandles[] = {18, 19, 38, 39};
constexpr char kSkeletonModule[] = "gamedata/skel.o";
constexpr uint32_t kModelsPoolWord = MEMCAT_MODELS | 0x400;
constexpr uint32_t kAnimationPoolWord = MEMCAT_ANIMATION | 0x400;
constexpr int kRefereeHandle = 40;
constexpr float kClockX = 8.0f;
constexpr float kClockY = 8.0f;
constexpr int kScreenSpaceMode = 2;
constexpr int kViewModeState = 4;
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
  CRenderFastModel* playerModels[RENDER_PLAYER_OBJECTS] = {};
  void* skeletonImage = nullptr;
  CSkeleton* skeleton = nullptr;
  RenderSkin* figures[RENDER_PLAYER_OBJECTS] = {};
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

// A copy of an archive member in a block of its own (the loader relocates
// in place and wants its blocks aligned); null when missing.
void* CopyMember(const uint8_t* archive, size_t archiveSize, const std::string& name, uint32_t* size) {
  const uint8_t* data = BIGF_databyname(archive, archiveSize, name.c_str(), size);
  void* block = data && *size > 0 ? MEM_alloc(name.c_str(), static_cast<int32_t>(*size), kModelsPoolWord) : nullptr;
  if (!block) {
    PRINT_print(PRINT_GRAPHICS, "RENDER_SceneFrame - no member '%s' in '%s'\n", name.c_str(), kPlayersArchive);
    return nullptr;
  }
  std::memcpy(block, data, *size);
  return block;
}

// The skater or goalie model of a handle from its two blocks in the players' archive image.
CRenderFastModel* NewPlayerModel(const uint8_t* archive, size_t archiveSize, int handle) {
  const bool goalie = std::find(std::begin(kGoalieHandles), std::end(kGoalieHandles), handle) != std::end(kGoalieHandles);
  const char* name = goalie ? kGoalieModel : kPlayerModel;
  uint32_t firstSize = 0, secondSize = 0;
  void* first = CopyMember(archive, archiveSize, std::string(name) + ".ord", &firstSize);
  void* second = first ? CopyMember(archive, archiveSize, std::string(name) + ".orl", &secondSize) : nullptr;
  if (!second) {
    if (first) MEM_free(first);
    return nullptr;
  }
  return RENDER_New<CRenderFastModel>("CRenderFastModel", name, first, firstSize, second, secondSize, true);
}

// The shared skeleton in its rest pose: every figure is skinned from it.
void LoadSkeleton() {
  scene.skeletonImage = FILELOC_loadquiet(kSkeletonModule, kAnimationPoolWord);
  if (!scene.skeletonImage) {
    PRINT_print(PRINT_GRAPHICS, "RENDER_SceneFrame - '%s' did not load\n", kSkeletonModule);
    return;
  }
  scene.skeleton = RENDER_New<CSkeleton>("CSkeleton");
  if (scene.skeleton) scene.skeleton->Load(scene.skeletonImage, -1);
}

// Each figure draws its own model: a fast model gives each of its render
// objects the next variation, and the skater model has one.
void BuildFigures() {
  LoadSkeleton();
  if (!scene.skeleton || !scene.skeleton->Bound()) return;
  void* archive = FILELOC_loadquiet(kPlayersArchive, kModelsPoolWord);
  if (!archive) {
    PRINT_print(PRINT_GRAPHICS, "RENDER_SceneFrame - '%s' did not load\n", kPlayersArchive);
    return;
  }
  const auto archiveSize = static_cast<size_t>(MEM_size(archive));
  for (int handle = 0; handle < RENDER_PLAYER_OBJECTS; ++handle) {
    CRenderFastModel* model = NewPlayerModel(static_cast<const uint8_t*>(archive), archiveSize, handle);
    RenderSkin* figure = model ? RENDER_New<RenderSkin>("RenderSkin", model, scene.skeleton, 0) : nullptr;
    if (!figure) {
      RENDER_Delete(model);
      break;
    }
    scene.playerModels[handle] = model;
    scene.figures[handle] = figure;
    figure->visible = 0;
    scene.root->Append(figure);
  }
  MEM_free(archive);
}

// The figure model faces +x with y up; a heading h faces (sin h, 0, cos h).
Matrix4 FigureMatrix(const CAIObject& person) {
  const float h = person.Heading().Value();
  const float s = std::sin(h), c = std::cos(h);
  const CFVector3 at = person.Position();
  return Matrix4{{s, 0, c, 0, 0, 1, 0, 0, -c, 0, s, 0, at.x, at.y, at.z, 1}};
}

// Shows the figures of the people on the ice where the match world has them.
void PlaceFigures() {
  for (int handle = 0; handle < RENDER_PLAYER_OBJECTS; ++handle) {
    RenderSkin* figure = scene.figures[handle];
    if (!figure) continue;
    const CAIObject* person = AI_WorldExists() ? AI_GetObject(handle) : nullptr;
    const bool onIce = person && person->Figure() && (handle == kRefereeHandle || ACTOR_IsInOnIceSlot(handle));
    figure->visible = onIce ? 1 : 0;
    if (onIce) figure->matrix = FigureMatrix(*person);
  }
}

// "P1 20:00": the period (from 1) and the minutes and seconds left in it.
void PrintClock() {
  CRenderFont* font = CRender::GetDefaultFont();
  if (!font || !AI_WorldExists()) return;
  const int seconds = CLOCK_GetSeconds() < 0 ? 0 : CLOCK_GetSeconds();
  char text[32];
  std::snprintf(text, sizeof text, "P%d %d:%02d", CLOCK_GetPeriod() + 1, seconds / 60, seconds % 60);
  CRender::PushGameRenderState(kViewModeState, kScreenSpaceMode);
  font->Print(kClockX, kClockY, text);
  CRender::PopGameRenderState(kViewModeState);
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
  BuildFigures();
}

}  // namespace

void RENDER_SceneFrame() {
  if (!CRender::IsInitialised()) return;
  if (!scene.built) Build();
  PlaceFigures();
  CRender::BeginFrame(1);
  if (CRenderViewPort* viewport = scene.viewport) {
    viewport->Begin();
    viewport->Clear();
    viewport->RenderScene();
    PrintClock();
    viewport->End();
  }
  ++scene.frames;
  if (scene.frames == scene.screenshotFrame) SCREENSHOT_Write(scene.screenshotPath);
  CRender::EndFrame(1);
}

void RENDER_SceneRelease() {
  for (RenderSkin* figure : scene.figures) CRenderObj::Delete(figure);
  for (CRenderFastModel* model : scene.playerModels) RENDER_Delete(model);
  if (scene.skeleton) scene.skeleton->Release();
  RENDER_Delete(scene.skeleton);
  if (scene.skeletonImage) MEM_free(scene.skeletonImage);
  CRenderObj::Delete(scene.rink);
  RENDER_Delete(scene.rinkModel);
  RENDER_Delete(scene.viewport);
  CRenderObj::Delete(scene.root);
  RENDER_Delete(scene.camera);
  scene = Scene{};
}

int RENDER_SceneFrameCount() { return scene.frames; }
