/*
 * Keeps one load screen, made of a viewport, a camera and the bar, and redraws it from a periodic
 * task. Init creates it, Start registers the task, each task call goes through LoadScreen_Frame,
 * which draws the captured page and then the bar, and Stop removes the task; Destroy stops first
 * and then frees it all. The functions share the pointer g_loadScreen: while it is null, before
 * Init and after Destroy, the bar's static calls do nothing or return null, false or zeros. An
 * environment setting can ask for a screenshot of one numbered draw.
 */
#include "cmn/fe/load_bar.h"

#include <cstdlib>
#include <numbers>
#include <string>

#include "anim/anim_init.h"
#include "anim/skeleton/anim_buffer.h"
#include "cmn/render_qxgl/render_allocator.h"
#include "cmn/render_qxgl/screenshot.h"
#include "lib/cmn/render_qxgl/background_capture.h"
#include "lib/cmn/render_qxgl/render.h"
#include "lib/cmn/render_qxgl/textures.h"
#include "lib/cmn/render_qxgl/viewport.h"
#include "platform/files/fileloc.h"
#include "platform/memory/memory.h"
#include "platform/runtime/print.h"
#include "platform/runtime/synctask.h"
#include "platform/window/window.h"
#include "qxgl/textures/tar.h"

namespace {

constexpr uint32_t kLoadScreenPool = 256;
constexpr char kTextureSetName[] = "fe/loadbar";
constexpr float kNear = 25.0f;
constexpr float kFar = 24000.0f;
constexpr int kStateZWrite = 0;
constexpr int kStateDepthTest = 1;
constexpr int kStateBlend = 2;
constexpr int kStateViewMode = 4;
constexpr int kScreenViewWithCamera = 4;
constexpr uint32_t kOpaqueWhite = 0xFFFFFFFFu;
constexpr uint32_t kOpaqueBlack = 0xFF000000u;
constexpr uint32_t kClearBlack = 0x00000000u;

struct LoadScreen {
  CLoadBarCircle* bar = nullptr;
  CRenderViewPort* viewport = nullptr;
  CRenderCamera* camera = nullptr;
  bool running = false;
  int draws = 0;
  // The load form of the screenshot setting: the draw to write, 0 for none.
  int shotDraw = 0;
  std::string shotPath;
};

LoadScreen* g_loadScreen = nullptr;

int loadScreenTask(int, int) {
  LoadScreen_Frame();
  return 0;
}

// Writes the pending screenshot of the load screen from the back buffer.
void takeShot() {
  if (!g_loadScreen || g_loadScreen->shotDraw == 0) return;
  SCREENSHOT_Write(g_loadScreen->shotPath);
  g_loadScreen->shotDraw = 0;
}

// The load screen's picture: the captured page and the bar over it.
void drawLoadScreen(LoadScreen& screen) {
  screen.viewport->Begin();
  screen.viewport->Clear();
  if (CBackgroundCapture* capture = CBackgroundCapture::Get()) capture->Draw();
  CRender::PushGameRenderState(kStateViewMode, kScreenViewWithCamera);
  screen.bar->Draw();
  CRender::PopGameRenderState(kStateViewMode);
  screen.viewport->End();
}

}  // namespace

CLoadBarTextureSet::~CLoadBarTextureSet() { RENDER_Delete(file); }

bool CLoadBarTextureSet::Load(const char* name) {
  // The current set goes first, so Load may be called again, and a failure leaves the set empty
  // instead of keeping the old textures.
  RENDER_Delete(file);
  file = nullptr;
  // A missing set is no failure of the loading it shows: the bar draws without its fill.
  if (FILELOC_existsquiet((std::string(name) + ".fsh").c_str()) <= 0) {
    PRINT_print(PRINT_GRAPHICS, "CLoadBarTextureSet::Load - no shape file '%s'\n", name);
    return false;
  }
  file = RENDER_New<CTextureFile>("CTextureFile");
  if (!file) return false;
  if (!file->LoadFile(name, 1)) {
    RENDER_Delete(file);
    file = nullptr;
    return false;
  }
  file->CreateTextures(true);
  return true;
}

void CLoadBarTextureSet::SetMode(int index, bool flag) {
  CTexture* texture = Texture(index);
  QXGL::TAR* tar = texture ? texture->GetTAR() : nullptr;
  if (tar) tar->SetClampMode(flag ? 2 : 1);
}

CTexture* CLoadBarTextureSet::Texture(int index) const { return file ? file->GetTexture(index) : nullptr; }

int CLoadBarTextureSet::Count() const { return file ? file->GetNumTextures() : 0; }

CLoadBarCircle::CLoadBarCircle() {
  if (!textures.Load(kTextureSetName))
    PRINT_print(PRINT_GRAPHICS, "CLoadBarCircle::CLoadBarCircle - no textures '%s', the fill stays dark\n",
                kTextureSetName);
  // Does nothing after a failed load, because Texture then gives null.
  textures.SetMode(kFillTexture, true);
  ComputeMatrix();
}

void CLoadBarCircle::SetRect(const LoadBarRect& box) {
  rect = box;
  ComputeMatrix();
}

void CLoadBarCircle::Reset() { offset = 0.0f; }

void CLoadBarCircle::ComputeMatrix() {
  Matrix4 rotation = g_IdentityMatrix4;
  if (rect.rotate == 1) {
    EulerAngles angles{0.0f, 0.0f, std::numbers::pi_v<float> / 2.0f, 0};
    angles.ToMatrix(rotation);
  }
  // Pixels per unit of the 640 x 480 layout. On a 1280 x 720 screen they are 2 and 1.5, so a box
  // 104 wide scales the 208 wide bar by 2 * 104 / 208 = 1, and the centre 320, 240 lands at 640,
  // 360. The screen size is read only here, so after a change of resolution the bar needs another
  // SetRect.
  const float unitX = CRender::GetScreenWidth() / 640.0f, unitY = CRender::GetScreenHeight() / 480.0f;
  Matrix4 scale = g_IdentityMatrix4;
  scale(0, 0) = unitX * rect.width / kWidth;
  scale(1, 1) = unitY * rect.height / kHeight;
  scale.Multiply(matrix, rotation);
  // The position is written into the last row after the product, so neither the scale nor the turn
  // moves the centre.
  matrix(3, 0) = unitX * rect.x;
  matrix(3, 1) = unitY * rect.y;
  matrix(3, 2) = 0.0f;
  matrix(3, 3) = 1.0f;
}

void CLoadBarCircle::Draw() {
  CRender::PushGameRenderState(kStateDepthTest, 0);
  CRender::PushGameRenderState(kStateZWrite, 0);
  CRender::PushGameRenderState(kStateBlend, 1);
  // With the depth test off, the order of the calls decides what covers what. The black rectangle
  // is 2 units smaller on each side, which leaves the white one showing as a border.
  CRender::DrawFilledRect(kLeft, kTop, kWidth, kHeight, 0.0f, kOpaqueWhite, &matrix);
  CRender::DrawFilledRect(kLeft + 2.0f, kTop + 2.0f, kWidth - 4.0f, kHeight - 4.0f, 0.0f, kOpaqueBlack, &matrix);
  if (CTexture* fill = textures.Texture(kFillTexture)) {
    const Vector4 corners[4] = {{-100, -10, 0, 1}, {100, -10, 0, 1}, {100, 10, 0, 1}, {-100, 10, 0, 1}};
    // The fill spans 16 texture widths over 200 units, with u falling from left to right. Raising
    // the offset by 0.1 a draw therefore moves the pattern 200 / 16 * 0.1 = 1.25 units towards
    // positive x.
    const Vector4 uv[4] = {{offset + 16.0f, 0, 0, 0}, {offset, 0, 0, 0}, {offset, 1, 0, 0}, {offset + 16.0f, 1, 0, 0}};
    const uint32_t white[4] = {kOpaqueWhite, kOpaqueWhite, kOpaqueWhite, kOpaqueWhite};
    CRender::DrawTexturedQuad(corners, white, uv, fill, &matrix);
  }
  const Vector4 left[4] = {{-100, -10, 0, 1}, {-20, -10, 0, 1}, {-20, 10, 0, 1}, {-100, 10, 0, 1}};
  // Black at the outer edge, clear at x = -20. With the mirrored quad from 20 to 100, only the
  // middle 40 units of the fill show undimmed.
  const uint32_t fadeOut[4] = {kOpaqueBlack, kClearBlack, kClearBlack, kOpaqueBlack};
  CRender::DrawQuad(left, fadeOut, &matrix);
  const Vector4 right[4] = {{20, -10, 0, 1}, {100, -10, 0, 1}, {100, 10, 0, 1}, {20, 10, 0, 1}};
  const uint32_t fadeIn[4] = {kClearBlack, kOpaqueBlack, kOpaqueBlack, kClearBlack};
  CRender::DrawQuad(right, fadeIn, &matrix);
  CRender::PopGameRenderState(kStateBlend);
  CRender::PopGameRenderState(kStateZWrite);
  CRender::PopGameRenderState(kStateDepthTest);
  offset += step;
  // The wrap is a whole number of texture widths, so a repeating fill does not jump here.
  if (offset >= kOffsetWrap) offset -= kOffsetWrap;
}

void CLoadBarCircle::Init() {
  if (g_loadScreen) return;
  NSMEM_pushpool(kLoadScreenPool);
  auto* screen = new LoadScreen;
  screen->camera = RENDER_New<CRenderCamera>("CRenderCamera");
  if (screen->camera) screen->camera->SetMatrix(g_IdentityMatrix4);
  screen->viewport = RENDER_New<CRenderViewPort>("CRenderViewPort", 0.0f, 0.0f, CRender::GetScreenWidth(),
                                                 CRender::GetScreenHeight(), kNear, kFar, nullptr, nullptr, 0.0f,
                                                 0.0f, 0.0f);
  if (screen->viewport) screen->viewport->SetCamera(screen->camera);
  screen->bar = new CLoadBarCircle;
  NSMEM_poppool();
  int draw = 0;
  if (SCREENSHOT_ParseLoadSetting(std::getenv("GELVARO_SCREENSHOT"), &draw, &screen->shotPath))
    screen->shotDraw = draw;
  g_loadScreen = screen;
}

void CLoadBarCircle::Start(float width, float height, float x, float y, int rotate) {
  if (!g_loadScreen) return;
  g_loadScreen->bar->SetRect({width, height, x, y, 0.0f, rotate});
  Start();
}

void CLoadBarCircle::Start() {
  if (!g_loadScreen) return;
  // Only the fill's offset starts over; draws keeps counting from Init, and the screenshot's
  // number refers to that count.
  g_loadScreen->bar->Reset();
  SYNCTASK_add(loadScreenTask, kTaskPeriodTicks, 0);
  g_loadScreen->running = true;
}

void CLoadBarCircle::Stop() {
  if (!g_loadScreen) return;
  SYNCTASK_remove(loadScreenTask);
  g_loadScreen->running = false;
  // Loading ended before the asked draw: the shot shows the last picture.
  if (g_loadScreen->shotDraw != 0 && g_loadScreen->draws > 0) {
    // LoadScreen_Frame raises draws before it compares, so the extra frame matches. With draw 50
    // asked for and loading over after 30, shotDraw becomes 31 and frame 31 is written.
    g_loadScreen->shotDraw = g_loadScreen->draws + 1;
    LoadScreen_Frame();
  }
}

void CLoadBarCircle::Destroy() {
  if (!g_loadScreen) return;
  // Comes before the deletes because Stop may still draw a last frame with the bar and the
  // viewport.
  Stop();
  delete g_loadScreen->bar;
  RENDER_Delete(g_loadScreen->viewport);
  RENDER_Delete(g_loadScreen->camera);
  delete g_loadScreen;
  g_loadScreen = nullptr;
}

CLoadBarCircle* CLoadBarCircle::Instance() { return g_loadScreen ? g_loadScreen->bar : nullptr; }

bool CLoadBarCircle::Exists() { return g_loadScreen != nullptr; }

bool CLoadBarCircle::IsRunning() { return g_loadScreen && g_loadScreen->running; }

LoadBarBox CLoadBarCircle::Box() {
  if (!g_loadScreen) return {0, 0, 0, 0};
  const LoadBarRect& rect = g_loadScreen->bar->Rect();
  // LoadBarBox has the position first, LoadBarRect the size, hence the changed order.
  return {rect.x, rect.y, rect.width, rect.height};
}

int CLoadBarCircle::Flag() { return g_loadScreen ? g_loadScreen->bar->Rect().rotate : 0; }

void LoadBarCall(float width, float height, float x, float y, int rotate) {
  if (CLoadBarCircle* bar = CLoadBarCircle::Instance()) bar->SetRect({width, height, x, y, 0.0f, rotate});
}

bool LoadScreen_Frame() {
  // The task can come due while other code has a frame open; that draw is skipped so that no
  // second frame begins inside the first. Skipped calls do not count in draws.
  if (!g_loadScreen || !g_loadScreen->viewport || !hasmainwindow() || !CRender::IsInitialised() ||
      CRender::IsFrameOpen())
    return false;
  CRender::BeginFrame(0);
  drawLoadScreen(*g_loadScreen);
  ++g_loadScreen->draws;
  // Taken before EndFrame, while the picture is still in the back buffer. draws is at least 1
  // here, so a shotDraw of 0 does not match.
  if (g_loadScreen->draws == g_loadScreen->shotDraw) takeShot();
  CRender::EndFrame(1);
  return true;
}

int LoadScreen_DrawCount() { return g_loadScreen ? g_loadScreen->draws : 0; }

void LoadScreenStopAnim() {
  ANIM_DestroyLoadPlayers();
  ANIM_DestroyPartSet();
  ANIM_HeapShutdown();
}
