// Screenshots on the host's device: the free picture numbers, the written
// TGA read back by a reader of its own against the locked back buffer, the
// notice and its timer, and the failures that leave no file and no notice.
#include "gamemenu/screenshot_request.h"

#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "fake_system.h"
#include "host/d3d8/direct3d.h"
#include "menu_render_rig.h"
#include "platform/files/fileloc.h"
#include "platform/memory/heap.h"
#include "qxgl/device/device_context.h"

namespace {

// Fake tick count behind the menus' clock. It moves only when a test moves it, so the life of the
// notice can be checked to the tick.
uint32_t screenshotTestNow = 0;
uint32_t screenshotTestClock() { return screenshotTestNow; }

// The header fields start at -1 because 0 is a value the tests expect, so a field that was never
// read cannot pass for a correct one.
struct TgaPicture {
  int idLength = -1, colourMapType = -1, imageType = -1, xOrigin = -1, yOrigin = -1;
  int width = 0, height = 0, bits = 0, descriptor = 0;
  std::vector<uint8_t> pixels;  // blue, green, red as stored
};

// Reads the fields of the header one by one, little-endian.
bool readTga(const std::filesystem::path& path, TgaPicture* out) {
  std::ifstream in(path, std::ios::binary);
  std::vector<uint8_t> b((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  // The header is 18 bytes long. Without this check the indexed reads below would run past the end
  // of a short file.
  if (b.size() < 18) return false;
  auto word = [&](int at) { return b[at] | b[at + 1] << 8; };
  out->idLength = b[0];
  out->colourMapType = b[1];
  out->imageType = b[2];
  // Bytes 3 to 7 describe the colour map. A picture without one has them all zero, and anything
  // else is refused here.
  for (int i = 3; i < 8; ++i)
    if (b[i]) return false;
  out->xOrigin = word(8);
  out->yOrigin = word(10);
  out->width = word(12);
  out->height = word(14);
  out->bits = b[16];
  out->descriptor = b[17];
  // Pixels are taken from byte 18 to the end of the file, which is right only with an empty id and
  // no colour map. Extra bytes after the picture would show up as a wrong pixel count.
  out->pixels.assign(b.begin() + 18, b.end());
  return true;
}

// The back buffer as the device locks it: 0xRRGGBB per pixel, rows from the top.
std::vector<uint32_t> lockedBackBuffer(int* width, int* height) {
  std::vector<uint32_t> rgb;
  D3D8::Surface* back = nullptr;
  // On failure the result is empty and the two sizes keep the caller's values.
  if (D3D8::Failed(QXGL::GetD3DDevice()->GetBackBuffer(0, D3D8::D3DBACKBUFFER_TYPE_MONO, &back))) return rgb;
  D3D8::SurfaceDesc desc{};
  back->GetDesc(&desc);
  D3D8::LockedRect locked{};
  if (D3D8::Succeeded(back->LockRect(&locked, nullptr, D3D8::D3DLOCK_READONLY))) {
    for (uint32_t y = 0; y < desc.Height; ++y)
      for (uint32_t x = 0; x < desc.Width; ++x) {
        uint32_t p;
        // Rows lie Pitch bytes apart, which may be more than 4 * Width, so each address is built
        // from the pitch.
        std::memcpy(&p, static_cast<const uint8_t*>(locked.pBits) + y * locked.Pitch + 4 * x, 4);
        // The top byte is dropped because the file stores no alpha to compare it with.
        rgb.push_back(p & 0xFFFFFFu);
      }
    back->UnlockRect();
  }
  // GetBackBuffer hands out a counted reference, which has to be given back whether or not the
  // lock worked.
  back->Release();
  *width = static_cast<int>(desc.Width);
  *height = static_cast<int>(desc.Height);
  return rgb;
}

// Fixture that takes real shots into the screenshot folder. A test settles the next number with
// GMFindScreenshotNumber, calls shoot(), then compares the file on disk with the pixels kept in
// screen.
class GMScreenshot : public MenuRenderRig {
 protected:
  void SetUp() override {
    MenuRenderRig::SetUp();
    FILELOC_initfolders();
    folder = FILELOC_makepath(3, false);
    screenshotTestNow = 1000;
    GMSetTickClock(screenshotTestClock);
  }
  void TearDown() override {
    // The notice goes and a frame runs while the fake clock is still installed, so its timer is
    // not left to a later test.
    GMRemoveScreenshotNotice();
    GMFrameUpdate();
    GMSetTickClock(nullptr);
    MenuRenderRig::TearDown();
  }
  std::filesystem::path picture(int number) const {
    char name[32];
    // %03d pads to three digits but does not cut: 7 gives ZYV007.TGA and 1000 gives ZYV1000.TGA.
    std::snprintf(name, sizeof name, "ZYV%03d.TGA", number);
    return std::filesystem::path(folder) / name;
  }
  // The temporary stream closes at the end of the statement, so the file exists on return. Its
  // single byte also tells it apart from a real picture.
  void touch(int number) const { std::ofstream(picture(number)) << "x"; }
  // One frame: a pattern on the screen, the request served by the input
  // task's scheduling and the handler list, the back buffer kept locked-read.
  // With smallMenuHeap the menus' memory is a heap too small for a picture
  // while the handler runs.
  void shoot(bool smallMenuHeap = false) {
    CRender::BeginFrame(1);
    CRenderViewPort* viewport = RENDER_Get2DViewport();
    viewport->Begin();
    viewport->Clear();
    viewport->End();
    // Three quarters get a colour of their own and the fourth stays cleared, so a flipped picture
    // would differ. The bytes of 0x123456 are all different, so swapped channels show too.
    const int slot = RENDER_Add2DItem(
        0, 0, kWidth, kHeight,
        [](Screen2DItem*, void*) {
          RENDER_FillRect(0, 0, 320, 240, 0xFFFF0000u);
          RENDER_FillRect(320, 0, 320, 240, 0xFF00FF00u);
          RENDER_FillRect(0, 240, 320, 240, 0xFF0000FFu);
          RENDER_FillRect(100, 100, 37, 300, 0xFF123456u);
        },
        nullptr, -1, nullptr, SCREEN2D_CLASS_TOP, 0);
    RENDER_Draw2DItems();
    RENDER_Remove2DItem(slot);
    // The reference pixels are read after drawing and before the request is served, so the file
    // and the reference come from the same frame.
    screen = lockedBackBuffer(&screenWidth, &screenHeight);
    GMRequestScreenshot();
    GMScheduleScreenshot();
    // Scheduling uses up the request; the picture itself is written by the handler that runs in
    // GMFrameUpdate below.
    EXPECT_FALSE(GMScreenshotRequested());
    const bool menusActive = CNSMem::IsCategoryActive(MEMCAT_MENUS);
    if (smallMenuHeap) {
      CNSMem::FreeCategory(MEMCAT_MENUS);
      // 1 << 16 is 65,536 bytes, while the 640 by 480 pattern needs 921,600 at three bytes a
      // pixel.
      CNSMem::CreateCategory(MEMCAT_MENUS, 1 << 16, "MP_MENUS", 0, 0);
    }
    GMFrameUpdate();
    if (smallMenuHeap) {
      CNSMem::FreeCategory(MEMCAT_MENUS);
      // The category is made again only if it was there before, so the next shot starts from the
      // same state.
      if (menusActive) CNSMem::CreateCategory(MEMCAT_MENUS, 0, "MP_MENUS", 0, 0);
    }
    CRender::EndFrame(1);
  }

  FakeSystem machine;
  std::string folder;
  std::vector<uint32_t> screen;
  int screenWidth = 0, screenHeight = 0;
};

TEST_F(GMScreenshot, TheFirstShotTakesTheFirstFreeNumberAndNumbersAreNeverReused) {
  struct Row {
    std::vector<int> present;
    int deleted;  // removed after start-up, -1 none
    std::vector<int> shots;
  };
  // In the first row 0 to 4 exist, so 5 is next, and the gap left by deleting 3 is not filled. In
  // the third row 1 is free, 2 and 3 are stepped over, and 4 and 5 follow.
  const Row rows[] = {
      {{0, 1, 2, 3, 4}, 3, {5, 6}},
      {{}, -1, {0, 1}},
      {{0, 2, 3}, 0, {1, 4, 5}},  // an existing file further on is skipped
  };
  for (const Row& row : rows) {
    std::filesystem::remove_all(folder);
    FILELOC_initfolders();
    for (int n : row.present) touch(n);
    GMFindScreenshotNumber();
    // The deletion has to come after the number search, or the search would rightly find the gap.
    if (row.deleted >= 0) std::filesystem::remove(picture(row.deleted));
    for (int n : row.shots) {
      EXPECT_EQ(GMNextScreenshotPath(), picture(n).string());
      shoot();
      EXPECT_GT(std::filesystem::file_size(picture(n)), 18u) << n;
    }
    if (row.deleted >= 0) {
      EXPECT_FALSE(std::filesystem::exists(picture(row.deleted))) << "number " << row.deleted << " taken again";
    }
  }
}

TEST_F(GMScreenshot, NumbersPastNineHundredNinetyNineHaveFourDigits) {
  for (int n = 0; n < 1000; ++n) touch(n);
  GMFindScreenshotNumber();
  // Folder and name are joined without a separator, so the folder path must already end in one.
  EXPECT_EQ(GMNextScreenshotPath(), folder + "ZYV1000.TGA");
}

TEST_F(GMScreenshot, TheFileIsA24BitTopLeftTgaOfTheBackBufferInBlueGreenRed) {
  GMFindScreenshotNumber();
  shoot();
  EXPECT_EQ(GMPageCallbackCount(0), 1) << "the one-shot handler left, the notice timer stayed";
  TgaPicture tga;
  ASSERT_TRUE(readTga(picture(0), &tga));
  EXPECT_EQ(tga.idLength, 0);
  EXPECT_EQ(tga.colourMapType, 0);
  EXPECT_EQ(tga.imageType, 2);
  EXPECT_EQ(tga.xOrigin, 0);
  EXPECT_EQ(tga.yOrigin, 0);
  EXPECT_EQ(tga.width, kWidth);
  EXPECT_EQ(tga.height, kHeight);
  EXPECT_EQ(tga.bits, 24);
  // Bit 5 of the descriptor puts the first row at the top; the low four bits, the alpha depth, are
  // zero.
  EXPECT_EQ(tga.descriptor, 0x20);
  ASSERT_EQ(screenWidth, kWidth);
  ASSERT_EQ(tga.pixels.size(), screen.size() * 3);
  size_t differing = 0;
  for (size_t i = 0; i < screen.size(); ++i) {
    const uint32_t stored = tga.pixels[3 * i] | tga.pixels[3 * i + 1] << 8 | tga.pixels[3 * i + 2] << 16;
    // Mismatches are counted, so a wrong picture gives one failure and not one for each pixel.
    differing += stored != screen[i];
  }
  EXPECT_EQ(differing, 0u);
  EXPECT_EQ(screen[10 * kWidth + 10], 0xFF0000u) << "the red quarter is at the top left";
  // Row 300, column 110 lies in the strip, which covers columns 100 to 136 and rows 100 to 399.
  EXPECT_EQ(screen[300 * kWidth + 110], 0x123456u);
}

TEST_F(GMScreenshot, TheNoticeShowsThePathFor500TicksAndASecondShotReplacesIt) {
  GMFindScreenshotNumber();
  shoot();
  const int first = GMScreenshotNoticeItem();
  ASSERT_GE(first, 0);
  const Screen2DItem* item = RENDER_Get2DItem(first);
  EXPECT_EQ(item->x, 40);
  EXPECT_EQ(item->y, 50);
  EXPECT_EQ(item->height, 56);
  EXPECT_GT(item->width, 0);
  EXPECT_LE(item->width, 420);
  EXPECT_EQ(std::string(GMScreenshotNoticeText()), picture(0).string());
  // The first shot is at tick 1000 and this one at 1300. The notice must last through 1800 and go
  // at 1801, so the second shot starts the time afresh.
  screenshotTestNow += 300;
  shoot();
  EXPECT_GE(GMScreenshotNoticeItem(), 0);
  EXPECT_EQ(std::string(GMScreenshotNoticeText()), picture(1).string());
  EXPECT_EQ(GMPageCallbackCount(0), 1) << "one notice timer";
  int live = 0;
  for (int slot = 0; slot < SCREEN2D_ITEMS; ++slot) live += RENDER_Get2DItem(slot)->state != kItemFree && RENDER_Get2DItem(slot)->state != kItemReleased;
  EXPECT_EQ(live, 1) << "the first notice went";
  screenshotTestNow += 500;  // 500 ticks after the second shot: still shown
  GMFrameUpdate();
  EXPECT_GE(GMScreenshotNoticeItem(), 0);
  screenshotTestNow += 1;
  GMFrameUpdate();
  GMFrameUpdate();
  EXPECT_EQ(GMScreenshotNoticeItem(), -1);
  EXPECT_EQ(GMPageCallbackCount(0), 0);
}

TEST_F(GMScreenshot, AFailedShotLeavesNoFileNoNoticeAndTheNextShotTakesTheNextNumber) {
  struct Row {
    const char* failure;
    uint64_t freeBytes;
    bool written;
  };
  // The first two rows are one byte apart, 717,823 and 717,824, which pins the limit between 700
  // and 701 whole kilobytes.
  const Row rows[] = {
      {"700 KB free", 700 * 1024 + 1023, false},
      {"701 KB free", 701 * 1024, true},
      {"the path is a folder", uint64_t{1} << 30, false},
      {"the menus' heap is full", uint64_t{1} << 30, false},
  };
  for (const Row& row : rows) {
    std::filesystem::remove_all(folder);
    FILELOC_initfolders();
    GMFindScreenshotNumber();
    // The good shot that ended the previous row left a notice, which would be mistaken for one
    // from this row.
    GMRemoveScreenshotNotice();
    GMFrameUpdate();
    machine.diskBytes = row.freeBytes;
    // The folder is made after the number search, so number 0 is still the one tried and opening
    // it as a file fails.
    if (std::strcmp(row.failure, "the path is a folder") == 0) std::filesystem::create_directory(picture(0));
    shoot(std::strcmp(row.failure, "the menus' heap is full") == 0);
    EXPECT_EQ(std::filesystem::is_regular_file(picture(0)), row.written) << row.failure;
    EXPECT_EQ(GMScreenshotNoticeItem() >= 0, row.written) << row.failure;
    machine.diskBytes = uint64_t{1} << 30;
    shoot();
    // The good shot gets number 1 in every row, so a failed attempt uses up its number as well.
    EXPECT_TRUE(std::filesystem::is_regular_file(picture(1))) << row.failure;
  }
}

}  // namespace
