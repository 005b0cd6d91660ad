/*
 * Reads whole files into byte containers and writes whole files below a chosen folder, using POSIX
 * descriptors rather than streams. Both readFile overloads share one template that checks the
 * opened descriptor, not the path, before it sizes the buffer. A write walks its relative path one
 * component at a time, holding one folder descriptor and opening the next relative to it, so a
 * link swapped in along the way is not followed. Failures return false through one helper that
 * fills the message.
 */
#include "checked_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <system_error>

namespace tools {
namespace {

namespace fs = std::filesystem;

// Closes a descriptor when it leaves scope.
class Descriptor {
 public:
  explicit Descriptor(int fd) : fd_(fd) {}
  ~Descriptor() {
    if (fd_ >= 0) ::close(fd_);
  }
  // A copy would close the same descriptor number twice.
  Descriptor(const Descriptor&) = delete;
  Descriptor& operator=(const Descriptor&) = delete;
  int get() const { return fd_; }
  // Holds fd in place of the descriptor held so far (closed).
  void reset(int fd) {
    if (fd_ >= 0) ::close(fd_);
    fd_ = fd;
  }
  // Closes now; false when the close reports a failure (a delayed write error).
  bool close() {
    int fd = fd_;
    // Cleared before closing, so the destructor cannot close a number the system may have reused.
    fd_ = -1;
    return ::close(fd) == 0;
  }

 private:
  int fd_;
};

// Returns false so that callers can report and leave in one statement; a null error drops the
// message.
bool failed(std::string* error, const fs::path& path, const std::string& reason) {
  if (error) *error = path.string() + ": " + reason;
  return false;
}

std::string reasonOf(int code) { return std::strerror(code); }

template <class Container>
bool readInto(const fs::path& path, Container* out, std::string* error) {
  // Non-blocking, so that a pipe named as input is refused rather than waited on.
  Descriptor file(::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK));
  if (file.get() < 0) return failed(error, path, errno == ENOENT ? "not found" : reasonOf(errno));
  struct stat status;
  if (::fstat(file.get(), &status) != 0) return failed(error, path, reasonOf(errno));
  if (S_ISDIR(status.st_mode)) return failed(error, path, "not a file (a folder)");
  if (!S_ISREG(status.st_mode)) return failed(error, path, "not a file");
  // Checked before the resize below, so an oversized file never causes a huge allocation.
  if (static_cast<uint64_t>(status.st_size) > kFileMax)
    return failed(error, path, "larger than " + std::to_string(kFileMax) + " bytes");
  out->clear();
  out->resize(static_cast<size_t>(status.st_size));
  size_t done = 0;
  while (done < out->size()) {
    ssize_t n = ::read(file.get(), out->data() + done, out->size() - done);
    // A signal interrupted the call before any byte arrived, so the same range is asked for again.
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) return failed(error, path, reasonOf(errno));
    if (n == 0) break;  // shrank while read: keep what was there
    done += static_cast<size_t>(n);
  }
  out->resize(done);
  return true;
}

// Opens the folder component name below parent without following a link,
// making it when missing; -1 with error set when it cannot.
int openFolderBelow(int parent, const std::string& name, const fs::path& shown, std::string* error) {
  for (int attempt = 0; attempt < 2; ++attempt) {
    int fd = ::openat(parent, name.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (fd >= 0) return fd;
    int code = errno;
    if (code == ENOENT && attempt == 0) {
      // EEXIST means something else made the name in between; the second attempt opens it under
      // the same no-link rules.
      if (::mkdirat(parent, name.c_str(), 0777) == 0 || errno == EEXIST) continue;
      code = errno;
    }
    struct stat status;
    // The open's error code alone may not tell a link from a plain file, so the entry itself is
    // examined to word the message.
    if ((code == ELOOP || code == ENOTDIR) && ::fstatat(parent, name.c_str(), &status, AT_SYMLINK_NOFOLLOW) == 0)
      failed(error, shown, S_ISLNK(status.st_mode) ? "a symbolic link: not followed" : "not a folder");
    else
      failed(error, shown, reasonOf(code));
    return -1;
  }
  failed(error, shown, "cannot be made");
  return -1;
}

}  // namespace

bool readFile(const fs::path& path, std::vector<uint8_t>* out, std::string* error) {
  return readInto(path, out, error);
}

bool readFile(const fs::path& path, std::string* out, std::string* error) { return readInto(path, out, error); }

bool writeFileBelow(const fs::path& folder, const fs::path& relative, const std::vector<uint8_t>& bytes,
                    std::string* error) {
  const fs::path root = folder.empty() ? fs::path(".") : folder;
  const fs::path target = root / relative;
  std::vector<std::string> parts;
  if (relative.is_absolute()) return failed(error, target, "refused: an absolute name");
  for (const fs::path& part : relative) {
    if (part == "..") return failed(error, target, "refused: climbs out of " + root.string());
    // Empty and "." components are dropped: "a/./b.bin" leaves "a" and "b.bin".
    if (!part.empty() && part != ".") parts.push_back(part.string());
  }
  if (parts.empty()) return failed(error, target, "refused: no file name");
  std::error_code made;
  // An error here is only kept; it counts if the folder then fails to open.
  fs::create_directories(root, made);
  Descriptor current(::open(root.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
  if (current.get() < 0) return failed(error, root, made ? made.message() : reasonOf(errno));
  fs::path shown = root;
  // Stops before the last part, which is the file: for "a/b/c.bin" it opens "a", then "b".
  for (size_t i = 0; i + 1 < parts.size(); ++i) {
    shown /= parts[i];
    int fd = openFolderBelow(current.get(), parts[i], shown, error);
    if (fd < 0) return false;
    current.reset(fd);
  }
  // There is no O_TRUNC here: nothing is emptied until the check below has shown a regular file.
  Descriptor file(::openat(current.get(), parts.back().c_str(),
                           O_WRONLY | O_CREAT | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC | O_NOCTTY, 0666));
  if (file.get() < 0) {
    if (errno == ELOOP) return failed(error, target, "a symbolic link: not written through");
    return failed(error, target, errno == EISDIR ? "a folder, not a file" : reasonOf(errno));
  }
  struct stat status;
  if (::fstat(file.get(), &status) != 0 || !S_ISREG(status.st_mode))
    return failed(error, target, "not a regular file: not written");
  if (::ftruncate(file.get(), 0) != 0) return failed(error, target, reasonOf(errno));
  size_t done = 0;
  while (done < bytes.size()) {
    ssize_t n = ::write(file.get(), bytes.data() + done, bytes.size() - done);
    if (n < 0 && errno == EINTR) continue;
    // A write of zero bytes is reported as EIO, since retrying it could loop forever.
    if (n <= 0) return failed(error, target, reasonOf(n < 0 ? errno : EIO));
    done += static_cast<size_t>(n);
  }
  if (!file.close()) return failed(error, target, reasonOf(errno));
  return true;
}

bool writeFile(const fs::path& path, const std::vector<uint8_t>& bytes, std::string* error) {
  // A bare "x.bin" has an empty parent, which becomes "."; a path ending in a slash has no file
  // name and is refused.
  return writeFileBelow(path.parent_path(), path.filename(), bytes, error);
}

}  // namespace tools
