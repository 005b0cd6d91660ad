// Least file locations: the file system's start and the user folders; the
// data location table, the archives and the loads come with the file API.
#include "platform/fileloc.h"

#include "host/file_path.h"
#include "host/folders.h"
#include "platform/asyncfile.h"
#include "platform/file.h"
#include "platform/heap.h"
#include "platform/print.h"
#include "platform/settings.h"

namespace {

const char* const kFolderNames[] = {".", "DB", "FE", "USER"};

}  // namespace

std::string FILELOC_userdir() { return host::userDataFolder(); }

std::string FILELOC_makepath(int code, bool installSource) {
  const char* name = (code >= 0 && code < 4) ? kFolderNames[code] : ".";
  std::string base;
  if (code == 1 || code == FILELOC_USER)
    base = FILELOC_userdir();
  else if (installSource && g_Settings.installType != 0)
    base = g_Settings.installFolder;
  else
    base = g_Settings.gameFolder;
  return base + name + "/";
}

void FILELOC_start() {
  // Paths from the data resolve under the game, install-source and user folders only.
  host::setPathRoots(g_Settings.gameFolder, g_Settings.installType ? g_Settings.installFolder : "",
                     FILELOC_userdir());
  FILESYS_sethooks(MEM_alloc, MEM_free);
  FILESYS_init(0, 0, 0);
  ASYNCFILE_init(16, FILE_ALLOC_HIGH);
  for (int code : {1, FILELOC_USER}) {
    std::string folder = FILELOC_makepath(code, false);
    if (!host::makeFolders(folder)) PRINT_error("FILELOC_start - unable to create %s\n", folder.c_str());
  }
}
