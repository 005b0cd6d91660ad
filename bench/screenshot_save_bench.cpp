// A screenshot of a 1280 x 960 back buffer on the headless device: the
// print-screen handler (back-buffer read, TGA in its tagged block, the file
// save, the notice) against the peer a user would write, one LockRect copy
// into the TGA bytes and one write() of them. The two files are compared
// byte for byte before timing. Goal: within 1.5x of the peer.
#include <benchmark/benchmark.h>

#include <fcntl.h>
#include <stdlib.h>
#include <unistd.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "cmn/render_qxgl/screen_2d.h"
#include "gamemenu/menu_toolkit.h"
#include "gamemenu/screenshot_request.h"
#include "host/d3d8/adapter_profile.h"
#include "host/d3d8/direct3d.h"
#include "lib/cmn/render_qxgl/render.h"
#include "lib/cmn/render_qxgl/viewport.h"
#include "platform/files/file.h"
#include "platform/files/fileloc.h"
#include "platform/memory/memory.h"
#include "qxgl/device/device_context.h"

namespace {

// Times the game's screenshot handler and a hand-written equivalent on the same rendered picture.
// ShotScene brings up memory, files and the render device, draws a test pattern and leaves the
// frame open, so both benchmarks read a finished back buffer. The handler benchmark first saves
// one picture each way and refuses to time if the files differ. Files made in the loops are
// deleted with the clock paused, since at about 3.7 MB a picture they would soon fill the
// temporary folder.
constexpr int kShotWidth = 1280, kShotHeight = 960;

// A file that cannot be opened yields an empty vector, not an error, so callers comparing two
// files need a size check as well.
std::vector<uint8_t> shotFileBytes(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::vector<uint8_t>((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

// The peer: the back buffer locked once, its rows turned into the TGA bytes
// in one buffer, one write().
bool peerShot(const std::string& path, std::vector<uint8_t>* buffer) {
  D3D8::Surface* back = nullptr;
  if (D3D8::Failed(QXGL::GetD3DDevice()->GetBackBuffer(0, D3D8::D3DBACKBUFFER_TYPE_MONO, &back))) return false;
  D3D8::SurfaceDesc desc{};
  back->GetDesc(&desc);
  D3D8::LockedRect locked{};
  if (D3D8::Failed(back->LockRect(&locked, nullptr, D3D8::D3DLOCK_READONLY))) {
    back->Release();
    return false;
  }
  // The caller keeps the buffer between calls, so after the first picture this resize allocates
  // nothing while the size stays the same.
  buffer->resize(18 + static_cast<size_t>(desc.Width) * desc.Height * 3);
  uint8_t* out = buffer->data();
  // Width and height are stored low byte first: 1280 is 0x0500 and becomes 0x00, 0x05; 960 is
  // 0x03C0 and becomes 0xC0, 0x03.
  const uint8_t header[18] = {0, 0, 2, 0, 0, 0, 0, 0, 0, 0, 0, 0, static_cast<uint8_t>(desc.Width),
                              static_cast<uint8_t>(desc.Width >> 8), static_cast<uint8_t>(desc.Height),
                              static_cast<uint8_t>(desc.Height >> 8), 24, 0x20};
  std::memcpy(out, header, sizeof header);
  out += sizeof header;
  for (uint32_t y = 0; y < desc.Height; ++y) {
    // Rows are stepped by the surface's pitch, which may be larger than width times four.
    const uint8_t* row = static_cast<const uint8_t*>(locked.pBits) + static_cast<size_t>(y) * locked.Pitch;
    // A pixel lies in memory as blue, green, red and an unused byte, and TGA wants blue, green,
    // red, so the first three bytes are copied without swapping. This relies on the 32-bit format
    // set in ShotScene.
    for (uint32_t x = 0; x < desc.Width; ++x, out += 3) std::memcpy(out, row + 4 * x, 3);
  }
  back->UnlockRect();
  back->Release();
  const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
  if (fd < 0) return false;
  // A short write counts as failure. The close comes first in the return expression, so the
  // descriptor is released either way.
  const bool written = ::write(fd, buffer->data(), buffer->size()) == static_cast<ssize_t>(buffer->size());
  return ::close(fd) == 0 && written;
}

// Setup stops at the first failing step and leaves ready false; the destructor then skips the
// render teardown but still deletes the folder if it was made.
struct ShotScene {
  bool ready = false;
  std::string folder;

  ShotScene() {
    char pattern[] = "/tmp/gelvaro-shot-bench-XXXXXX";
    if (!mkdtemp(pattern)) return;
    folder = pattern;
    // Set before the file system and its folders start, so user data resolves into the temporary
    // folder.
    setenv("XDG_DATA_HOME", folder.c_str(), 1);
    NSMEM_ensureinit();
    CNSMem::Init();
    CNSMem::Get(0);
    if (!FILESYS_init(0, 0, 0)) return;
    FILELOC_initfolders();
    D3D8::AdapterProfile profile = D3D8::HostAdapterProfile();
    // Must precede CreateDevice; peerShot assumes four bytes a pixel.
    profile.currentMode.Format = D3D8::D3DFMT_X8R8G8B8;
    D3D8::InstallAdapterProfile(profile);
    if (!CRender::CreateDevice(false) || !CRender::Init(kShotWidth, kShotHeight, nullptr, false, 0)) return;
    RENDER_Init2D(nullptr);
    RENDER_Set2DMode(0);
    GMStartToolkit();
    CRender::BeginFrame(1);
    CRenderViewPort* viewport = RENDER_Get2DViewport();
    viewport->Begin();
    viewport->Clear();
    viewport->End();
    const int slot = RENDER_Add2DItem(
        0, 0, 640, 480,
        [](Screen2DItem*, void*) {
          // Sixteen bars step down to the right: bar 3 starts at x 120, y 90 and is 390 high,
          // ending at 480 like the others. The largest colour step, 15 times 0x0F1D2B, is
          // 0xE2B585, so it stays clear of the alpha byte. The uneven shape exposes flipped rows
          // or swapped channels.
          for (int i = 0; i < 16; ++i)
            RENDER_FillRect(static_cast<float>(40 * i), static_cast<float>(30 * i), 40, 480 - 30 * i,
                            0xFF000000u | static_cast<uint32_t>(i * 0x0F1D2B));
        },
        nullptr, -1, nullptr, SCREEN2D_CLASS_TOP, 0);
    RENDER_Draw2DItems();
    RENDER_Remove2DItem(slot);
    GMFindScreenshotNumber();
    ready = true;
  }
  ~ShotScene() {
    if (ready) {
      GMRemoveScreenshotNotice();
      CRender::EndFrame(1);
      GMResetToolkit();
      RENDER_Shutdown2D();
      CRender::Shutdown();
    }
    if (!folder.empty()) std::filesystem::remove_all(folder);
  }
};

void BM_ScreenshotHandler(benchmark::State& state) {
  ShotScene scene;
  if (!scene.ready) {
    state.SkipWithError("no render device or file system");
    return;
  }
  const std::string peerPath = scene.folder + "/peer.tga";
  std::vector<uint8_t> peerBuffer;
  // The path is fetched before the save, while it still names the file about to be written.
  std::string shot = GMNextScreenshotPath();
  GMSaveScreenshot(nullptr);
  if (!peerShot(peerPath, &peerBuffer) || shotFileBytes(shot) != shotFileBytes(peerPath) ||
      shotFileBytes(shot).size() != 18u + kShotWidth * kShotHeight * 3u) {
    state.SkipWithError("the handler's picture differs from the peer's");
    return;
  }
  for (auto _ : state) {
    shot = GMNextScreenshotPath();
    GMSaveScreenshot(nullptr);
    state.PauseTiming();
    std::filesystem::remove(shot);
    state.ResumeTiming();
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * (18 + kShotWidth * kShotHeight * 3));
}
// Wall-clock time is used because waiting on the file system does not show up as CPU time.
BENCHMARK(BM_ScreenshotHandler)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_ScreenshotPeerLockAndWrite(benchmark::State& state) {
  ShotScene scene;
  if (!scene.ready) {
    state.SkipWithError("no render device or file system");
    return;
  }
  const std::string peerPath = scene.folder + "/peer.tga";
  std::vector<uint8_t> buffer;
  for (auto _ : state) {
    if (!peerShot(peerPath, &buffer)) {
      state.SkipWithError("the peer could not write");
      return;
    }
    state.PauseTiming();
    // Removing the file makes the next open create a new one, as the handler's save does, instead
    // of truncating.
    std::filesystem::remove(peerPath);
    state.ResumeTiming();
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * (18 + kShotWidth * kShotHeight * 3));
}
BENCHMARK(BM_ScreenshotPeerLockAndWrite)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
