#include "host/system/instance.h"

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <string>

#include "host/system/folders.h"

namespace host {

bool acquireInstanceLock(const char* name) {
  std::string folder = runtimeFolder();
  makeFolders(folder);
  std::string path = folder + name + ".lock";
  // The descriptor stays open for the life of the process: closing it would drop the lock.
  int fd = open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
  if (fd < 0) {
    std::fprintf(stderr, "acquireInstanceLock - cannot open %s\n", path.c_str());
    return true;
  }
  if (flock(fd, LOCK_EX | LOCK_NB) == 0) return true;
  int error = errno;
  close(fd);
  return error != EWOULDBLOCK;
}

}  // namespace host
