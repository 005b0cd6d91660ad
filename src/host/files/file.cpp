/*
 * Wraps POSIX file calls and keeps the errno of a failure in a variable of the calling thread. The
 * calls that open, move or map data take paths and descriptors as they are, while those that
 * delete, replace or create by name go through resolvePath first, which leaves its own refusals in
 * the same variable. A success does not clear the stored code, so it tells something only right
 * after a reported failure.
 */
#include "host/files/file.h"

#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "host/files/file_path.h"

namespace host {

// The header spells these codes as plain numbers; a platform whose errno values differ stops the
// build here.
static_assert(FILE_ERROR_NOT_FOUND == ENOENT && FILE_ERROR_INVALID_HANDLE == EBADF && FILE_ERROR_AGAIN == EAGAIN &&
              FILE_ERROR_REFUSED == EACCES && FILE_ERROR_EXISTS == EEXIST &&
              FILE_ERROR_INVALID == EINVAL && FILE_ERROR_TOO_LARGE == EFBIG);

namespace {

thread_local int lastError = 0;

// Must run before any other call that could change errno. It returns -1, so the functions with a
// bool result write "failed() == 0" to store the code and return false in one expression.
int64_t failed() {
  lastError = errno;
  return -1;
}

}  // namespace

int lastFileError() { return lastError; }

void setLastFileError(int code) { lastError = code; }

std::string fileErrorText(int code) {
  char text[256];
  // This form of strerror_r returns a pointer to the text, which need not lie in the local buffer,
  // so the result is used and not the buffer.
  return strerror_r(code, text, sizeof(text));
}

int openFile(const std::string& path, const FileOpenMode& mode) {
  int flags = (mode.write ? O_RDWR : O_RDONLY) | O_CLOEXEC;
  if (mode.create) flags |= O_CREAT;
  // O_EXCL has a defined meaning only together with O_CREAT, so exclusive without create is
  // ignored.
  if (mode.create && mode.exclusive) flags |= O_EXCL;
  if (mode.truncate) flags |= O_TRUNC;
  int descriptor;
  do {
    descriptor = open(path.c_str(), flags, 0644);
  } while (descriptor < 0 && errno == EINTR);
  if (descriptor < 0) return static_cast<int>(failed());
  struct stat info;
  bool known = fstat(descriptor, &info) == 0;
  // POSIX lets a directory be opened for reading, so it is turned away here with EISDIR. The code
  // is stored before close, which may change errno.
  if (!known || S_ISDIR(info.st_mode)) {
    lastError = known ? EISDIR : errno;
    close(descriptor);
    return -1;
  }
  // Only a hint to the system, so its result does not matter.
  if (mode.sequential) posix_fadvise(descriptor, 0, 0, POSIX_FADV_SEQUENTIAL);
  return descriptor;
}

void closeFile(int descriptor) { close(descriptor); }

int64_t readFile(int descriptor, void* buffer, size_t count) {
  ssize_t done;
  do {
    done = read(descriptor, buffer, count);
  } while (done < 0 && errno == EINTR);
  // May be less than count without being an error; a caller that needs all the bytes has to loop.
  return done < 0 ? failed() : done;
}

int64_t writeFile(int descriptor, const void* buffer, size_t count) {
  ssize_t done;
  do {
    done = write(descriptor, buffer, count);
  } while (done < 0 && errno == EINTR);
  return done < 0 ? failed() : done;
}

int64_t readFileAt(int descriptor, void* buffer, size_t count, int64_t offset) {
  ssize_t done;
  do {
    done = pread(descriptor, buffer, count, offset);
  } while (done < 0 && errno == EINTR);
  return done < 0 ? failed() : done;
}

int64_t writeFileAt(int descriptor, const void* buffer, size_t count, int64_t offset) {
  ssize_t done;
  do {
    done = pwrite(descriptor, buffer, count, offset);
  } while (done < 0 && errno == EINTR);
  return done < 0 ? failed() : done;
}

int64_t seekFile(int descriptor, int64_t offset) {
  off_t position = lseek(descriptor, offset, SEEK_SET);
  return position < 0 ? failed() : position;
}

int64_t tellFile(int descriptor) {
  off_t position = lseek(descriptor, 0, SEEK_CUR);
  return position < 0 ? failed() : position;
}

int64_t fileSize(int descriptor) {
  struct stat info;
  return fstat(descriptor, &info) != 0 ? failed() : info.st_size;
}

bool truncateAtPosition(int descriptor) {
  off_t position = lseek(descriptor, 0, SEEK_CUR);
  if (position < 0 || ftruncate(descriptor, position) != 0) return failed() == 0;
  return true;
}

int64_t preferredTransferSize(int descriptor) {
  struct stat info;
  return fstat(descriptor, &info) != 0 ? 0 : info.st_blksize;
}

void* mapFile(int descriptor, size_t size, bool writable) {
  // mmap rejects a length of 0, so an empty file cannot be mapped and yields null with EINVAL.
  if (size == 0) {
    lastError = EINVAL;
    return nullptr;
  }
  // With MAP_SHARED, stores through a writable mapping go to the file itself; that needs a
  // descriptor opened with write set.
  void* data = mmap(nullptr, size, PROT_READ | (writable ? PROT_WRITE : 0), MAP_SHARED, descriptor, 0);
  if (data == MAP_FAILED) {
    lastError = errno;
    return nullptr;
  }
  return data;
}

// Takes the same size that was given to mapFile, since the mapping does not carry it.
void unmapFile(void* data, size_t size) { munmap(data, size); }

bool deleteFile(const char* path) {
  std::string resolved;
  if (!resolvePath(path, &resolved)) return false;
  if (unlink(resolved.c_str()) != 0) return failed() == 0;
  return true;
}

bool replaceFile(const char* from, const char* to) {
  std::string source, target;
  if (!resolvePath(from, &source) || !resolvePath(to, &target)) return false;
  const int descriptor = ::open(source.c_str(), O_RDONLY | O_CLOEXEC);
  if (descriptor < 0) return failed() == 0;
  // The new bytes must be on the disk before the rename makes them visible under the target's
  // name; in the other order, a crash could leave the target incomplete.
  const bool synced = ::fsync(descriptor) == 0;
  // Kept because close may overwrite errno before failed() reads it.
  const int error = errno;
  ::close(descriptor);
  if (!synced) {
    errno = error;
    return failed() == 0;
  }
  // rename swaps the name in one step but works only within one file system; across two it fails
  // and the target stays as it was.
  if (::rename(source.c_str(), target.c_str()) != 0) return failed() == 0;
  return true;
}

bool setCurrentDirectory(const char* path) {
  std::string resolved;
  if (!resolvePath(path, &resolved)) return false;
  if (chdir(resolved.c_str()) != 0) return failed() == 0;
  return true;
}

bool makeDirectory(const char* path) {
  std::string resolved;
  if (!resolvePath(path, &resolved)) return false;
  if (mkdir(resolved.c_str(), 0755) == 0) return true;
  // EEXIST is also reported when a plain file has the name, so stat decides: only a directory
  // counts as success.
  if (errno == EEXIST) {
    struct stat info;
    if (stat(resolved.c_str(), &info) == 0 && S_ISDIR(info.st_mode)) return true;
  }
  return failed() == 0;
}

}  // namespace host
