#pragma once
// Files of this machine: POSIX descriptors with the few calls the raw file
// handles need, whole-file memory mappings, and a last error per thread.
// Paths given here are already translated (file_path.h), except where a
// function says it translates.

#include <cstddef>
#include <cstdint>
#include <string>

namespace host {

// Error codes as the file calls report them (the machine's errno values).
constexpr int FILE_ERROR_NONE = 0;
constexpr int FILE_ERROR_NOT_FOUND = 2;        // ENOENT
constexpr int FILE_ERROR_INVALID_HANDLE = 9;   // EBADF
constexpr int FILE_ERROR_AGAIN = 11;           // EAGAIN: the transfer is not ready yet
constexpr int FILE_ERROR_REFUSED = 13;         // EACCES
constexpr int FILE_ERROR_EXISTS = 17;          // EEXIST
constexpr int FILE_ERROR_INVALID = 22;         // EINVAL
constexpr int FILE_ERROR_TOO_LARGE = 27;       // EFBIG

// The calling thread's last file error.
int lastFileError();
void setLastFileError(int code);
// The machine's text for an error code.
std::string fileErrorText(int code);

struct FileOpenMode {
  bool write = false;       // read and write access, else read only
  bool create = false;      // create the file when it does not exist
  bool exclusive = false;   // with create: fail when it exists
  bool truncate = false;    // cut an existing file to 0 bytes
  bool sequential = false;  // the file will be read front to back
};

// Opens a translated path; the descriptor, or -1 with the last error set.
int openFile(const std::string& path, const FileOpenMode& mode);
void closeFile(int descriptor);
// Bytes moved (0 at the end of the file), or -1 with the last error set.
// Interrupted calls are repeated.
int64_t readFile(int descriptor, void* buffer, size_t count);
int64_t writeFile(int descriptor, const void* buffer, size_t count);
// The same at a file offset, without moving the file position: one system
// call where a seek and a transfer take two.
int64_t readFileAt(int descriptor, void* buffer, size_t count, int64_t offset);
int64_t writeFileAt(int descriptor, const void* buffer, size_t count, int64_t offset);
// The new file position, or -1.
int64_t seekFile(int descriptor, int64_t offset);
// The current file position, or -1.
int64_t tellFile(int descriptor);
// The file's size, or -1.
int64_t fileSize(int descriptor);
// Ends the file at its current position; false with the last error set.
bool truncateAtPosition(int descriptor);
// The file system's preferred transfer size for the file, 0 when unknown.
int64_t preferredTransferSize(int descriptor);

// Maps size bytes of the file, shared; null with the last error set.
void* mapFile(int descriptor, size_t size, bool writable);
void unmapFile(void* data, size_t size);

// Deletes a file named in the data's form (translated here); false with the
// last error set.
bool deleteFile(const char* path);
// Flushes the file `from` to the disk and renames it over `to` (both named in
// the data's form, translated here), so `to` holds either its old bytes or
// all of the new ones; false with the last error set.
bool replaceFile(const char* from, const char* to);
// Changes the process's current directory (translated here); false with the
// last error set.
bool setCurrentDirectory(const char* path);
// Creates one directory (translated here); true when it exists afterwards.
bool makeDirectory(const char* path);

}  // namespace host
