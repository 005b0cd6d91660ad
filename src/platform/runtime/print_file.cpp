/*
 * Appends printed texts to a log file in the user folder, with one mutex guarding the shared file
 * handle. PRINTFILE_open checks the name and installs the handle, PRINTFILE_print writes through
 * it as a print device's output, and PRINTFILE_close clears it.
 */
#include "platform/runtime/print_file.h"

#include <cstdio>
#include <cstring>
#include <mutex>
#include <string>

#include "host/system/debugger.h"
#include "host/system/folders.h"
#include "platform/runtime/print.h"

namespace {

constexpr size_t kLongestName = 255;

std::mutex logLock;
std::FILE* logFile = nullptr;

// Only a plain name may come in: the log stays inside the user folder.
bool isPlainName(const char* name) {
  size_t length = std::strlen(name);
  if (length == 0 || length > kLongestName) return false;
  if (std::strcmp(name, ".") == 0 || std::strcmp(name, "..") == 0) return false;
  return std::strpbrk(name, "/\\") == nullptr;
}

}  // namespace

bool PRINTFILE_open(const char* name) {
  if (!name || !isPlainName(name)) {
    // Alerts are printed while logLock is free: they can come back through PRINTFILE_print, which
    // takes this non-recursive mutex.
    PRINT_alert("PRINTFILE_open - refused log file name %s\n", name ? name : "(null)");
    return false;
  }
  std::string folder = host::userDataFolder();
  host::makeFolders(folder);
  std::string path = folder + name;
  std::FILE* file = std::fopen(path.c_str(), "a");
  if (!file) {
    PRINT_alert("PRINTFILE_open - unable to open %s\n", path.c_str());
    return false;
  }
  std::lock_guard<std::mutex> lock(logLock);
  // The old log is closed only once the new one is open, so a failed open leaves the old one in
  // use.
  if (logFile) std::fclose(logFile);
  logFile = file;
  return true;
}

void PRINTFILE_close() {
  std::lock_guard<std::mutex> lock(logLock);
  if (logFile) std::fclose(logFile);
  logFile = nullptr;
}

void PRINTFILE_print(int, const char* text) {
  std::lock_guard<std::mutex> lock(logLock);
  if (!logFile) return;
  size_t length = std::strlen(text);
  // Flushed line by line, so that the log holds everything up to a crash.
  if (std::fwrite(text, 1, length, logFile) != length || std::fflush(logFile) != 0)
    host::debuggerOutput("PRINTFILE_print: write failed.\n");
}
