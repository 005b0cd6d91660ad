/*
 * Brings up the engine services that drawing the front end's player needs and draws single frames
 * of it through a fixed camera. Both public draw calls share one helper, which takes a null
 * manager for the empty picture. FEPLAYER_StartHeadless has to succeed before a headless caller
 * draws, since the frames go to the render device it creates, and FEPLAYER_StopHeadless ends the
 * session.
 */
#include "cmn/fesystem/fe_player_view.h"

#include <cstdio>
#include <cstring>

#include "anim/skeleton/anim_buffer.h"
#include "anim/skeleton/skeleton.h"
#include "cmn/fesystem/fe_player_manager.h"
#include "host/d3d8/adapter_profile.h"
#include "platform/events/event_manager.h"
#include "platform/files/asyncload.h"
#include "platform/files/file.h"
#include "platform/files/fileloc.h"
#include "platform/memory/memory.h"
#include "platform/settings/settings.h"
#include "lib/cmn/render_qxgl/render.h"
#include "lib/cmn/render_qxgl/viewport.h"

namespace {

constexpr float kNear = 10.0f;
constexpr float kFar = 4000.0f;
constexpr float kBackground[3] = {0.18f, 0.22f, 0.30f};

void DrawFrame(FEPlayerManager* manager, int width, int height, bool present) {
  CRenderCamera camera;
  // The camera's axes: x = -z of the world, y up, z (backwards) = +x of the
  // world, tilted down by about 11 degrees, standing at x = 560, y = 190.
  Matrix4 view{{0, 0, -1, 0, -0.19f, 0.98f, 0, 0, 0.98f, 0.19f, 0, 0, 560, 190, 0, 1}};
  // The matrix above places the camera in the world; its inverse takes world points into the
  // camera's space.
  view.Invert();
  camera.SetMatrix(view);
  CRenderViewPort viewport(0, 0, static_cast<float>(width), static_cast<float>(height), kNear, kFar, &camera, nullptr,
                           kBackground[0], kBackground[1], kBackground[2]);
  // A frame of its own, so the draw batches start afresh.
  CRender::BeginFrame(0);
  viewport.Begin();
  viewport.Clear();
  // Without a manager the cleared background is the whole picture.
  if (manager) manager->Render();
  viewport.End();
  CRender::EndFrame(present ? 1 : 0);
}

}  // namespace

void FEPLAYER_DrawFrame(FEPlayerManager& manager, int width, int height, bool present) {
  DrawFrame(&manager, width, height, present);
}

void FEPLAYER_DrawEmptyFrame(int width, int height, bool present) { DrawFrame(nullptr, width, height, present); }

bool FEPLAYER_StartHeadless(const char* gameFolder, int width, int height) {
  if (!CNSMem::Init()) return false;
  CNSMem::Get(0);
  // Zeroed before the folder is written, so that settings not filled in here start from zero. A
  // gameFolder of "data" is stored as "data/", and a path longer than the field is cut by
  // snprintf.
  std::memset(&g_Settings, 0, sizeof(g_Settings));
  std::snprintf(g_Settings.gameFolder, SETTINGS_PATH, "%s/", gameFolder);
  FILELOC_start();
  ASYNCLOAD_setfolders(&g_AsyncLoader, g_Settings.gameFolder, g_Settings.installFolder);
  ASYNCLOAD_init(&g_AsyncLoader);
  D3D8::AdapterProfile profile = D3D8::HostAdapterProfile();
  // The host's profile is kept but for its display format, and it is installed before CreateDevice
  // so that it is in place when the device is made.
  profile.currentMode.Format = D3D8::D3DFMT_X8R8G8B8;
  D3D8::InstallAdapterProfile(profile);
  if (!CRender::CreateDevice(false) ||
      !CRender::Init(static_cast<float>(width), static_cast<float>(height), nullptr, false, 0))
    return false;
  ANIM_HeapInit();
  CSkeleton::InitMaxBones(50);
  EVMGR_create();
  return true;
}

void FEPLAYER_StopHeadless() {
  // The manager goes while the event manager, animation heap and renderer still stand; the adapter
  // profile is removed after the renderer has shut down.
  FEPlayerManager::Destroy();
  EVMGR_destroy();
  QXGLAnimationBuffer_Release();
  ANIM_HeapShutdown();
  CRender::Shutdown();
  ASYNCLOAD_shutdown(&g_AsyncLoader);
  ASYNCLOAD_destroy(&g_AsyncLoader);
  FILE_shutdown();
  D3D8::RemoveAdapterProfile();
}
