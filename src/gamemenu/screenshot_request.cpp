// Least screenshots: the picture is written, the notice with its path is not shown yet.
#include "gamemenu/screenshot_request.h"

#include <atomic>
#include <cstdio>
#include <string>

#include "cmn/render_qxgl/screenshot.h"
#include "platform/files/file.h"
#include "platform/files/fileloc.h"
#include "platform/runtime/print.h"

namespace {

constexpr int kUserFolder = 3;
constexpr int kMostPictures = 1000;

std::atomic<bool> requested{false};
int nextNumber = 0;
std::string nextPath;

std::string pathOf(int number) {
  char name[16];
  std::snprintf(name, sizeof name, "ZYV%03d.TGA", number);
  return FILELOC_makepath(kUserFolder, false) + name;
}

}  // namespace

void GMFindScreenshotNumber() {
  int number = 0;
  while (number < kMostPictures && FILESYS_isrunning() && FILELOC_existsquiet(pathOf(number).c_str())) ++number;
  nextPath = pathOf(number);
  nextNumber = number + 1;
}

void GMRequestScreenshot() { requested = true; }

bool GMScreenshotRequested() { return requested.load(); }

bool GMServeScreenshotRequest() {
  if (!requested.exchange(false)) return false;
  if (nextPath.empty()) GMFindScreenshotNumber();
  const bool written = SCREENSHOT_Write(nextPath);
  PRINT_print(PRINT_INPUT, "GMServeScreenshotRequest - %s %s\n", nextPath.c_str(), written ? "written" : "not written");
  if (written) {
    nextPath = pathOf(nextNumber);
    ++nextNumber;
  }
  return written;
}

const char* GMNextScreenshotPath() { return nextPath.c_str(); }
