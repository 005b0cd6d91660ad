// The file calls that act at once on the calling thread, outside the device
// queues: existence checks, the current directory, folders and error texts.
#include <cstring>
#include <string>

#include "host/system/debugger.h"
#include "host/files/file.h"
#include "host/system/folders.h"
#include "platform/files/file.h"
#include "platform/runtime/print.h"

// Existence is tested by really opening the path, archive members included, and closing it again.
// size must not be null; it holds 0 after a failure.
bool FILE_exists(const char* path, uint32_t openFlags, int32_t* size) {
  *size = 0;
  int32_t handle = path ? FILE_rawopenpath(path, openFlags, true) : 0;
  if (!handle) return false;
  uint32_t flags;
  FILE_rawinfo(handle, &flags, size);
  FILE_rawclose(handle);
  return true;
}

int FILE_device(const char* path) { return FILE_pathdevice(path); }

bool setdirectory(const char* path) {
  // Cleared first, so that an error code left by an earlier call is not taken for this one's.
  host::setLastFileError(host::FILE_ERROR_NONE);
  if (path && host::setCurrentDirectory(path)) return true;
  PRINT_error("setdirectory - FAILED ON '%s'\n", path ? path : "(null)");
  return false;
}

int getdirectory(char* buffer) {
  std::string folder = host::currentFolder();
  // A root folder of "/" alone keeps its separator.
  if (folder.size() > 1 && folder.back() == '/') folder.pop_back();
  // 511 characters still fit the 512-byte buffer with their terminator; 512 are refused.
  if (folder.empty() || folder.size() > FILE_DIRECTORY_TEXT) {
    PRINT_error("getdirectory - FAILED TO FETCH, OR WAS TOO LONG (%d CHAR).\n", static_cast<int>(folder.size()));
    buffer[0] = 0;
    return 0;
  }
  std::memcpy(buffer, folder.c_str(), folder.size() + 1);
  return static_cast<int>(folder.size());
}

bool FILE_fullpathname(const char* path, char* buffer) { return FILE_fullpathcase(path, buffer, 260); }

void SYS_errortext(int code) {
  if (code == 0) code = FILE_lasterror();
  std::string text = host::fileErrorText(code) + "\n";
  host::debuggerOutput(text.c_str());
}

// Works in the caller's writable buffer: "C:\a/b\f.txt" creates C:\a, then C:\a\b, and is left
// with backslashes throughout.
void FILE_mkdirs(char* path) {
  for (char* at = path; *at; ++at) {
    if (*at != '\\' && *at != '/') continue;
    *at = '\\';
    // Testing for the first character beforehand keeps at[-1] inside the buffer.
    if (at == path || at[-1] == ':') continue;
    *at = 0;
    bool made = host::makeDirectory(path);
    *at = '\\';
    if (!made) SYS_errortext(0);
  }
}
