/*
 * Takes a screenshot from request to notice in separate steps. An atomic flag carries the request,
 * scheduling turns it into a handler that runs once, and that handler writes the file and puts up
 * the notice, which a second handler takes down when its time is over. The path is worked out
 * ahead of each picture, so the number search belongs at start-up; the save handler runs it itself
 * if the path is still empty.
 */
#include "gamemenu/screenshot_request.h"

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "cmn/render_qxgl/screen_2d.h"
#include "cmn/render_qxgl/screenshot.h"
#include "gamemenu/menu_toolkit.h"
#include "gamemenu/screenshot_notice.h"
#include "platform/files/file.h"
#include "platform/files/fileapi.h"
#include "platform/files/fileloc.h"
#include "platform/files/rawfile.h"
#include "platform/memory/heap.h"
#include "platform/memory/memory.h"
#include "platform/runtime/print.h"

namespace {

constexpr int kUserFolder = 3;
constexpr int kHandlerPage = 0;
constexpr int kNoticeX = 40;
constexpr int kNoticeY = 50;
constexpr int kNoticeHeight = 56;
constexpr int kNoticeWidestText = 420;
constexpr size_t kNoticeTextSize = 256;

std::atomic<bool> requested{false};
int counter = 0;
std::string nextPath;
int noticeItem = -1;
// The notice's 2D item gets a pointer to this buffer as its user value, so the text has to outlive
// the item.
char noticeText[kNoticeTextSize];

std::string screenshotPath(int number) {
  char name[32];
  std::snprintf(name, sizeof name, "ZYV%03d.TGA", number);
  return FILELOC_makepath(kUserFolder, false) + name;
}

bool pictureExists(const std::string& path) { return FILESYS_isrunning() && FILELOC_existsquiet(path.c_str()); }

void prepareNextPath() {
  // The counter ends one past the number in nextPath: with no pictures on disk the first call
  // gives ZYV000.TGA and leaves 1. While the file system is not running no picture counts as
  // existing, so the loop stops at its first number.
  do {
    nextPath = screenshotPath(counter);
    ++counter;
  } while (pictureExists(nextPath));
}

bool enoughRoom() {
  // Whole kilobytes, rounded down: 701 KB needs at least 717,824 free bytes.
  const uint64_t freeKB = FILE_diskfree(FILELOC_makepath(kUserFolder, false).c_str()) / 1024;
  return freeKB >= GM_SCREENSHOT_FREE_KB;
}

bool writePicture() {
  std::vector<uint32_t> pixels;
  int width = 0, height = 0;
  if (!SCREENSHOT_ReadBackBuffer(&pixels, &width, &height)) {
    PRINT_print(PRINT_INPUT, "GMSaveScreenshot - the back buffer cannot be read\n");
    return false;
  }
  const size_t size = SCREENSHOT_TgaSize(width, height);
  auto* buffer = static_cast<uint8_t*>(NSMEM_alloc("tgabuffer", static_cast<int32_t>(size), MEMCAT_MENUS));
  if (!buffer) {
    PRINT_print(PRINT_INPUT, "GMSaveScreenshot - no room for a %zu-byte picture\n", size);
    return false;
  }
  SCREENSHOT_TgaInto(buffer, pixels.data(), width, height);
  const bool saved = FILE_savequiet(nextPath.c_str(), buffer, static_cast<int32_t>(size));
  // Released before the result is looked at, so a failed write gives the buffer back too.
  MEM_free(buffer);
  if (!saved) PRINT_print(PRINT_INPUT, "GMSaveScreenshot - '%s' cannot be written\n", nextPath.c_str());
  return saved;
}

void noticeTimer(int32_t* block) {
  // block[1] is the tick at which the notice went up. The unsigned difference stays right when the
  // tick counter wraps; at 500 the notice still stands, at 501 it goes.
  if (GMTicks() - static_cast<uint32_t>(block[1]) > GM_SCREENSHOT_NOTICE_TICKS) GMRemoveScreenshotNotice();
}

void showNotice() {
  // An earlier notice goes first, because its item draws from the same text buffer and noticeItem
  // can remember only one item.
  GMRemoveScreenshotNotice();
  // Drops what stands before the first separator: "C:\shots\ZYV004.TGA" is shown as
  // "\shots\ZYV004.TGA". A path without a separator is shown whole.
  const size_t separator = nextPath.find_first_of("\\/");
  std::snprintf(noticeText, sizeof noticeText, "%s",
                nextPath.c_str() + (separator == std::string::npos ? 0 : separator));
  const int width = std::min(GMScreenshotNoticeWidth(noticeText), kNoticeWidestText);
  noticeItem = RENDER_Add2DItem(kNoticeX, kNoticeY, width, kNoticeHeight, GMDrawScreenshotNotice, nullptr, -1,
                                noticeText, SCREEN2D_CLASS_GENERAL, 0);
  if (noticeItem < 0) {
    PRINT_print(PRINT_INPUT, "GMSaveScreenshot - no 2D item free for the notice\n");
    return;
  }
  GMRegisterHandler(noticeTimer, 0, static_cast<int32_t>(GMTicks()), 0, kHandlerPage);
}

}  // namespace

void GMFindScreenshotNumber() {
  counter = 0;
  requested = false;
  prepareNextPath();
}

void GMRequestScreenshot() { requested = true; }

bool GMScreenshotRequested() { return requested.load(); }

void GMScheduleScreenshot() {
  // Requests raised before this point share one picture; one raised after it stands for the next.
  requested = false;
  GMRegisterHandler(GMSaveScreenshot, 0, 0, 0, kHandlerPage);
}

void GMSaveScreenshot(int32_t* block) {
  // Leaves the handler list first, so every outcome below still runs only once. A null block means
  // page 0.
  GMRemovePageCallback(block ? block[3] : kHandlerPage, GMSaveScreenshot);
  if (nextPath.empty()) GMFindScreenshotNumber();
  if (!enoughRoom())
    PRINT_print(PRINT_INPUT, "GMSaveScreenshot - less than %llu KB free for '%s'\n",
                static_cast<unsigned long long>(GM_SCREENSHOT_FREE_KB), nextPath.c_str());
  else if (writePicture())
    showNotice();
  prepareNextPath();
}

void GMRemoveScreenshotNotice() {
  if (noticeItem >= 0) RENDER_Remove2DItem(noticeItem);
  noticeItem = -1;
  GMRemovePageCallback(kHandlerPage, noticeTimer);
}

const char* GMNextScreenshotPath() { return nextPath.c_str(); }

int GMScreenshotNoticeItem() { return noticeItem; }

const char* GMScreenshotNoticeText() { return noticeText; }
