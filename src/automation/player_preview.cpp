/*
 * Runs the page's 3D player preview as a small state machine on a periodic sync task.
 * PLAYERPREVIEW_Start records the preview size and adds the task; PLAYERPREVIEW_Task then sets up
 * the device and player, draws a frame per run, and tears down once PLAYERPREVIEW_RequestShutdown
 * has changed the state. The steps share g_record, g_running and g_deviceLost, and reach the
 * renderer and the player through g_device and g_source, which can be replaced. A drawn frame is
 * read back into memory, from where the HTTP front end fetches it, and an event tells the page
 * that it is ready.
 */
#include "automation/player_preview.h"

#include <chrono>
#include <cstdio>
#include <thread>

#include "anim/skeleton/anim_buffer.h"
#include "cmn/feng_support/ingame_menus.h"
#include "cmn/fesystem/fe_player_manager.h"
#include "cmn/game/model_manager.h"
#include "cmn/render_qxgl/render_allocator.h"
#include "cmn/render_qxgl/screenshot.h"
#include "host/com/dispatch.h"
#include "host/components/http_front_end.h"
#include "host/system/system.h"
#include "lib/cmn/render_qxgl/render.h"
#include "lib/cmn/render_qxgl/render_obj.h"
#include "lib/cmn/render_qxgl/viewport.h"
#include "platform/app/frontend.h"
#include "platform/math/math_constants.h"
#include "platform/runtime/print.h"
#include "platform/runtime/synctask.h"
#include "platform/settings/settings.h"
#include "platform/window/window.h"

using namespace host::com;

namespace {

constexpr int kTaskPeriod = 5;
constexpr int kPreviewKind = 3;
constexpr int kWaitStepMs = 10;
// The waits for the main window give up after 10 s rather than hang the page.
constexpr int kWaitSteps = 1000;
constexpr const char* kReadyEvent = "RenderedPlayerReady";
constexpr const char* kBackground = "fe/CP_Back.fsh";

// The preview player's setters mapped onto the front end's player manager.
// Without a counterpart (the value is kept): SetBaseHeight, SetIdlePose,
// SetPreviewMark and SetMaskShown; the manager's update takes its time from
// its own clock, so Update's step is kept too.
class ManagerPlayer final : public FEPlayer {
 public:
  explicit ManagerPlayer(FEPlayerManager& manager) : m(manager) {}
  void SetTransform(const Matrix4& matrix) override { m.SetWorldMatrix(matrix); }
  void SetBaseHeight(float value) override { baseHeight = value; }
  void SetVisor(bool on) override { m.SetVisor(on ? 1 : 0); }
  void SetHelmet(int kind) override { m.SetHelmetStyle(kind); }
  void SetEquipment2(int value) override { m.SetStickTexture(value); }
  void SetEquipment4(int value) override { m.SetSkateTexture(value); }
  void SetTeam(int colourValue) override { m.SetTeam(colourValue); }
  void SetHead(int key) override { m.SetFace(key); }
  void SetPart(int part, int value) override { m.SetEquipment(part, value); }
  void SetWeight(int pounds) override { m.SetWeight(pounds); }
  void SetHeight(int inches) override { m.SetHeight(inches); }
  void SetStickSide(bool side) override { m.SetHandedness(side ? 1 : 0); }
  void SetPosition(int position) override { m.SetShownModel(position); }
  void SetJerseyNumber(int number) override { m.SetNumber(number); }
  void SetName(const char* text) override { m.SetName(text); }
  void Update(float step) override {
    lastStep = step;
    m.Update();
  }
  void SetIdlePose(int pose) override { idlePose = pose; }
  void SetAnimationSpeed(float speed) override { m.SetSpeed(speed); }
  void SetPreviewMark() override { marked = true; }
  void SetMaskShown(bool shown) override { maskShown = shown; }
  void Draw() override { m.Render(); }

  // Not owned: the manager is created and destroyed through FEPlayerManager's static functions, so
  // this wrapper must not be used after the manager is gone.
  FEPlayerManager& m;
  float baseHeight = 0.0f, lastStep = 0.0f;
  int idlePose = 0;
  bool marked = false, maskShown = false;
};

// Owns the single wrapper around the current FEPlayerManager and keeps the two in step: creating a
// player first destroys the previous one.
class ManagerSource final : public FEPlayerSource {
 public:
  FEPlayer* Create(int kind) override {
    Destroy();
    FEPlayerManager* manager = FEPlayerManager::Create(kind, loads, clock);
    if (!manager) return nullptr;
    player = new (std::nothrow) ManagerPlayer(*manager);
    // Without a wrapper nobody could reach the new manager through this source, so it is destroyed
    // again and the caller gets null.
    if (!player) FEPlayerManager::Destroy();
    return player;
  }
  // The wrapper is handed out only while its manager is still the current one. If the manager was
  // destroyed or replaced elsewhere, the result is null instead of a wrapper with a dangling
  // reference.
  FEPlayer* Get() override { return player && FEPlayerManager::Get() == &player->m ? player : nullptr; }
  void Destroy() override {
    // The wrapper goes before the manager it refers to. Calling this without a player is allowed:
    // deleting null does nothing.
    delete player;
    player = nullptr;
    FEPlayerManager::Destroy();
  }

  // Both are borrowed, set by PLAYERPREVIEW_SetManagerLoads and read only in Create, so they must
  // be set before the preview player is created to have an effect on it.
  FEPlayerLoadSource* loads = nullptr;
  CClock* clock = nullptr;

 private:
  ManagerPlayer* player = nullptr;
};

// The render device: the viewport draws into the device's offscreen frame at
// the preview area's size; the back buffer is read back by whoever shows it.
class RenderDevice final : public PreviewDevice {
 public:
  bool HasMainWindow() override { return hasmainwindow(); }
  bool CreateDevice() override { return CRender::CreateDevice(false); }
  bool QueryCaps(int code) override { return CRender::QueryCaps(code); }
  bool FindDisplayMode(int width, int height) override { return CRender::FindDisplayMode(width, height); }
  bool SetUp(int width, int height, void (*lostCallback)()) override {
    // On the main window, whose own frame the preview leaves alone: it draws
    // into the device's back buffer at the preview area's size.
    if (!CRender::Init(float(width), float(height), WINDOW_getmainwindow(), false, 0)) return false;
    CRender::SetContextCallback(lostCallback);
    scene = RENDER_NewScene("");
    camera = RENDER_New<CRenderCamera>("CRenderCamera");
    viewport = RENDER_New<CRenderViewPort>("CRenderViewPort", 0.0f, 0.0f, float(width), float(height), 25.0f, 24000.0f,
                                           camera, scene, 0.0f, 0.0f, 0.0f);
    CRender::InitRenderStates();
    QXGLAnimationBuffer_Reserve(50);
    ANIM_HeapInit();
    // Earlier steps are not undone here when an object is missing; the caller answers false with
    // TearDown and Shutdown.
    return scene && camera && viewport;
  }
  void BeginFrame() override { CRender::BeginFrame(1); }
  // The frame is read back before it is shown: the page's picture.
  void EndFrame() override {
    // The number advances only when the read-back succeeds, so an unchanged number means no new
    // picture has arrived.
    if (SCREENSHOT_ReadBackBuffer(&frame.pixels, &frame.width, &frame.height)) ++frame.number;
    CRender::EndFrame(1);
  }
  // Stand-in: no background picture until the shape file's texture file is built; the viewport's clear shows.
  void LoadBackground(const char*) override {}
  void PushState(int state, int value) override { GMPushRenderState(state, value); }
  void PopState(int state) override { GMPopRenderState(state); }
  void BeginViewport() override {
    if (!viewport) return;
    viewport->Begin();
    viewport->Clear();
  }
  void DrawBackground(int, int) override {}
  void EndViewport() override {
    if (viewport) viewport->End();
  }
  void TearDown() override {
    CModelManager::Get().UnloadRow(0);
    CModelManager::Get().UnloadRow(1);
    CModelManager::Get().UnloadAll();
    QXGLAnimationBuffer_Release();
    ANIM_HeapShutdown();
    CRenderObj::Delete(scene);
    RENDER_Delete(camera);
    RENDER_Delete(viewport);
    // Cleared so that BeginViewport and EndViewport do nothing after a teardown, and a later SetUp
    // starts from empty pointers.
    scene = nullptr;
    camera = nullptr;
    viewport = nullptr;
  }
  void Shutdown() override {
    QXGLAnimationBuffer_Shutdown(1);
    // The callback is taken off first, so that shutting the renderer down cannot report a lost
    // device to the preview.
    CRender::SetContextCallback(nullptr);
    CRender::Shutdown();
  }

  // The last picture read back. It outlives TearDown and Shutdown, so it can still be served after
  // the preview has ended.
  PreviewFrame frame;

 private:
  CRenderObjNamedGroup* scene = nullptr;
  CRenderCamera* camera = nullptr;
  CRenderViewPort* viewport = nullptr;
};

ManagerSource g_managerSource;
FEPlayerSource* g_source = &g_managerSource;
RenderDevice g_renderDevice;
PreviewDevice* g_device = &g_renderDevice;
PreviewRecord g_record;
bool g_running = false;
bool g_deviceLost = false;

PreviewDevice& device() { return *g_device; }

bool waitForMainWindow() {
  for (int step = 0; step < kWaitSteps; ++step) {
    if (device().HasMainWindow()) return true;
    // The loop blocks its caller, so the sync tasks are run between checks to let other work go on
    // during the wait.
    SYNCTASK_run(0);
    std::this_thread::sleep_for(std::chrono::milliseconds(kWaitStepMs));
  }
  PRINT_print(PRINT_GRAPHICS, "PLAYERPREVIEW_Task - no main window\n");
  return false;
}

// Ends a start that did not succeed. The event is fired here too, so a page waiting for the first
// picture gets an answer, and the finished state makes the next task run remove the task.
void fail() {
  g_running = false;
  g_record.state = PREVIEW_FINISHED;
  FEHOST_fireevent(kReadyEvent);
}

// Takes the preview from its initial state to rendering, in a fixed order: window, device,
// capabilities, scene, player. The player is created between BeginFrame and EndFrame, after the
// scene exists.
void initialise() {
  PreviewRecord& r = g_record;
  char failure[96];
  PLAYERPREVIEW_FailureText(g_Settings.language, failure, sizeof failure);
  if (!waitForMainWindow()) return fail();
  if (!device().CreateDevice()) {
    host::system().messageBox("Gelvaro", failure);
    return fail();
  }
  if (!device().QueryCaps(0) || !device().QueryCaps(4) || !device().FindDisplayMode(800, 600)) {
    host::system().messageBox("Tindrel (DEVCAPS)", failure);
    device().Shutdown();
    return fail();
  }
  if (!waitForMainWindow()) return fail();
  // Cleared before SetUp installs the callback, so a loss reported from then on is kept and one
  // from an earlier run is not.
  g_deviceLost = false;
  if (!device().SetUp(r.window.width, r.window.height, PLAYERPREVIEW_OnDeviceLost)) {
    PRINT_print(PRINT_GRAPHICS, "PLAYERPREVIEW_Task - the preview scene could not be set up\n");
    device().TearDown();
    device().Shutdown();
    return fail();
  }
  device().BeginFrame();
  FEPlayerManager_CreatePreview(kPreviewKind);
  r.player = FEPlayerManager_GetPreview();
  // The source may have no player to give. The state still moves on to rendering, and frames are
  // then drawn without one.
  if (r.player) {
    r.player->SetPreviewMark();
    r.player->Update(0.0f);
    r.player->SetJerseyNumber(1);
  }
  device().EndFrame();
  if (r.player) {
    r.player->SetIdlePose(8);
    r.player->SetAnimationSpeed(1.0f);
  }
  device().LoadBackground(kBackground);
  r.state = PREVIEW_RENDER;
}

// The rotation of the Euler angles (0, 0, pi - yaw), order code 16, then the
// placement's translation.
Matrix4 placement(const PreviewRecord& r) {
  // Worked through with the default placement: a yaw of 2.85 gives an angle of about 0.29, and the
  // position (-50, -150, -400) with no lift becomes (-10, -180, -400).
  const EulerAngles angles{0.0f, 0.0f, kPi - r.yaw, 16};
  Matrix4 m = g_IdentityMatrix4;
  angles.ToMatrix(m);
  m.m[12] = r.x + 40.0f;
  m.m[13] = r.y + r.heightLift - 30.0f;
  m.m[14] = r.z;
  return m;
}

// Draws one frame, or none while the device is lost; the event is fired in both cases, so the page
// keeps being notified.
void render(int ticksLate) {
  PreviewRecord& r = g_record;
  if (!g_deviceLost) {
    device().BeginFrame();
    // The pushes and pops must stay paired in reverse order: state 5 encloses the whole viewport,
    // while 1, 0 and 4 apply to the background only and are restored before the player is drawn.
    device().PushState(5, 0);
    device().BeginViewport();
    device().PushState(1, 3);
    device().PushState(0, 0);
    device().PushState(4, 2);
    device().DrawBackground(r.window.width, r.window.height);
    device().PopState(4);
    device().PopState(0);
    device().PopState(1);
    if (r.player) {
      r.player->SetTransform(placement(r));
      r.player->SetBaseHeight(r.y);
      // The delay is scaled by a thousandth, so 20 ticks become a step of 0.02.
      r.player->Update(float(ticksLate) * 0.001f);
      r.player->Draw();
    }
    device().EndViewport();
    device().PopState(5);
    device().EndFrame();
  }
  FEHOST_fireevent(kReadyEvent);
}

// The HTTP front end's picture of the preview.
bool servedFrame(std::vector<uint32_t>* pixels, int* width, int* height) {
  // Reads the built-in render device, not g_device, so frames of a replacement device are not
  // served here. Before the first read-back it returns false and leaves the outputs untouched. The
  // pixels are copied, so the caller's picture does not change with the next frame.
  const PreviewFrame& frame = g_renderDevice.frame;
  if (frame.pixels.empty()) return false;
  *pixels = frame.pixels;
  *width = frame.width;
  *height = frame.height;
  return true;
}

void shutDown() {
  PreviewRecord& r = g_record;
  device().TearDown();
  if (g_running) FEPlayerManager_DestroyPreview();
  // The record only borrows the player from the source, so the pointer is dropped once the player
  // has been destroyed.
  r.player = nullptr;
  device().Shutdown();
  g_deviceLost = false;
  r.state = PREVIEW_FINISHED;
}

}  // namespace

FEPlayer* FEPlayerManager_CreatePreview(int kind) { return g_source->Create(kind); }
FEPlayer* FEPlayerManager_GetPreview() { return g_source->Get(); }
void FEPlayerManager_DestroyPreview() { g_source->Destroy(); }
// Null brings back the built-in source. The pointer is borrowed and must outlive its use; later
// get and destroy calls go to whichever source is current, so switch before a player is created.
void PLAYERPREVIEW_SetPlayerSource(FEPlayerSource* source) { g_source = source ? source : &g_managerSource; }
void PLAYERPREVIEW_SetManagerLoads(FEPlayerLoadSource* loads, CClock* clock) {
  g_managerSource.loads = loads;
  g_managerSource.clock = clock;
}

PreviewDevice& PLAYERPREVIEW_RenderDevice() { return g_renderDevice; }
void PLAYERPREVIEW_SetDevice(PreviewDevice* replacement) { g_device = replacement ? replacement : &g_renderDevice; }

const PreviewFrame& PLAYERPREVIEW_LastFrame() { return g_renderDevice.frame; }

PreviewRecord& PLAYERPREVIEW_Record() { return g_record; }
bool PLAYERPREVIEW_Running() { return g_running; }
bool PLAYERPREVIEW_DeviceLost() { return g_deviceLost; }
void PLAYERPREVIEW_OnDeviceLost() { g_deviceLost = true; }

// Removes the task before clearing the record, so no run can see the cleared state. Only the
// bookkeeping is reset: the device and the player are not released, and a replaced source or
// device stays in place.
void PLAYERPREVIEW_Reset() {
  SYNCTASK_remove(PLAYERPREVIEW_Task);
  g_record = PreviewRecord{};
  g_running = false;
  g_deviceLost = false;
}

// Accepts only a window object whose width and height are both positive integers; otherwise it
// returns S_FALSE and leaves the record and the task alone. No device work happens here, it waits
// for the first task run.
HRESULT PLAYERPREVIEW_Start(IDispatch* window) {
  if (!window) return S_FALSE;
  // Zeroed, so both can be cleared on the failure path even when the second property was never
  // read.
  Variant width{}, height{};
  if (FAILED(getProperty(window, "width", &width)) || FAILED(getProperty(window, "height", &height)) ||
      width.vt != VT_I4 || height.vt != VT_I4 || width.lVal <= 0 || height.lVal <= 0) {
    PRINT_print(PRINT_GENERAL, "PLAYERPREVIEW_Start - the page object has no preview area\n");
    VariantClear(&width);
    VariantClear(&height);
    return S_FALSE;
  }
  g_record.window = {width.lVal, height.lVal};
  host::HTTPFRONTEND_SetPreviewSource(servedFrame);
  g_running = true;
  g_record.state = PREVIEW_INIT;
  SYNCTASK_add(PLAYERPREVIEW_Task, kTaskPeriod, kTaskPeriod);
  return S_OK;
}

void PLAYERPREVIEW_RequestShutdown() {
  // Only a rendering preview is asked to stop; the teardown itself happens in the next task run,
  // not inside this call.
  if (g_record.state == PREVIEW_RENDER) g_record.state = PREVIEW_SHUTDOWN;
  if (!g_running) FEPlayerManager_DestroyPreview();
}

// Runs one step for the current state. After a shutdown or a failure the task stays registered for
// one more run, which finds the finished state and removes it.
int PLAYERPREVIEW_Task(int, int ticksLate) {
  switch (g_record.state) {
    case PREVIEW_INIT: initialise(); break;
    case PREVIEW_RENDER: render(ticksLate); break;
    case PREVIEW_SHUTDOWN: shutDown(); break;
    default: SYNCTASK_remove(PLAYERPREVIEW_Task); break;
  }
  return 0;
}

void PLAYERPREVIEW_Place(PreviewPlacement placement, int height, bool handed) {
  PreviewRecord& r = g_record;
  const float h = float(height);
  struct Preset {
    float x, y, z, yaw;
  };
  // The default preset, also kept when the placement matches no case below.
  Preset p{-50.0f, -150.0f, -400.0f, 2.85f};
  switch (placement) {
    case PLACE_DEFAULT: break;
    // The camera target depends on the height so that the head stays in view: a height of 72 gives
    // y = -95 - 158.4 = -253.4. The upper-body case works the same way with a smaller factor,
    // giving -193.6.
    case PLACE_HEAD: p = {-50.0f, -95.0f - h * 2.2f, -95.0f, 2.85f}; break;
    case PLACE_UPPER_BODY: p = {-20.0f, -100.0f - h * 1.3f, -250.0f, 3.1f}; break;
    case PLACE_FEET: p = {-50.0f, -10.0f, -200.0f, 1.8f}; break;
    // The two sides mirror each other: x and yaw change sign. After placement subtracts the yaw
    // from pi, the angles are about 5.19 and 1.09, equal turns in opposite directions.
    case PLACE_SIDE: p = handed ? Preset{55.0f, -145.0f, -400.0f, -2.05f} : Preset{-55.0f, -145.0f, -400.0f, 2.05f}; break;
  }
  r.x = p.x;
  r.y = p.y;
  r.z = p.z;
  r.yaw = p.yaw;
  r.heightLift = 0.0f;
}

// Writes the message for the language number, with English for numbers not listed. Text longer
// than the capacity is cut but still terminated; a null buffer or a capacity below 1 is ignored.
void PLAYERPREVIEW_FailureText(int language, char* text, int capacity) {
  if (!text || capacity <= 0) return;
  switch (language) {
    // The accented letter is put in as the single byte 246, so the text is in a one-byte character
    // set, not UTF-8; the French message does the same with 232.
    case 1: std::snprintf(text, size_t(capacity), "Initieringsproblem f%cr grafikkort.\n", 246); break;
    case 2: std::snprintf(text, size_t(capacity), "Probleme beim Initialisieren der Grafik-Hardware.\n"); break;
    case 3: std::snprintf(text, size_t(capacity), "Grafiikkalaitteen alustusongelma.\n"); break;
    case 4: std::snprintf(text, size_t(capacity), "Probl%cme d'initialisation de la carte graphique.\n", 232); break;
    default: std::snprintf(text, size_t(capacity), "Graphics Hardware initialization problem.\n"); break;
  }
}
