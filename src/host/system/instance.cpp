#include "host/system/instance.h"

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string>

#include "host/system/folders.h"

namespace host {

bool acquireInstanceLock(const char* name) {
  // The runtime folder first; when no lock file can be made there (a folder
  // that cannot be written), the settings folder, so that two copies never
  // both run for want of a lock.
  std::string tried;
  for (const std::string& folder : {runtimeFolder(), userConfigFolder()}) {
    makeFolders(folder);
    std::string path = folder + name + ".lock";
    // The descriptor stays open for the life of the process: closing it would drop the lock.
    int fd = open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
    if (fd < 0) {
      tried += (tried.empty() ? "" : ", ") + path + " (" + std::strerror(errno) + ")";
      continue;
    }
    if (flock(fd, LOCK_EX | LOCK_NB) == 0) return true;
    int error = errno;
    close(fd);
    if (error == EWOULDBLOCK) return false;
    tried += (tried.empty() ? "" : ", ") + path + " (" + std::strerror(error) + ")";
  }
  std::fprintf(stderr, "acquireInstanceLock - no lock file could be made: %s; running without one\n", tried.c_str());
  return true;
}

}  // namespace host
