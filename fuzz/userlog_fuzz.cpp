// The user profiles file on any bytes: every read stays inside its record and
// hands out only user profiles; a write replaces the file whole or not at all.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "host/files/file_path.h"
#include "platform/files/file.h"
#include "platform/files/fileloc.h"
#include "platform/memory/heap.h"
#include "platform/memory/memory.h"
#include "platform/profiles/userlog.h"
#include "platform/runtime/print.h"

namespace {

void ignore(const char*, ...) {}

std::string profilesPath;

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  char pattern[] = "/tmp/gelvaro-userlog-fuzz-XXXXXX";
  const char* root = mkdtemp(pattern);
  if (!root) std::abort();
  // Set before the folders are initialised and the profiles path is asked for, so that the fresh
  // directory is already the data home by then.
  setenv("XDG_DATA_HOME", root, 1);
  PRINT_seterroroutput(ignore);
  if (!NSMEM_ensureinit() || !FILESYS_init(0, 0, 0)) std::abort();
  host::setPathRoots("", "", "");
  FILELOC_initfolders();
  profilesPath = USERLOG_path();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  {
    // The inner scope closes the stream, so the bytes are flushed to the file before the first
    // read opens it.
    std::ofstream out(profilesPath, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(data), std::streamsize(size));
  }
  // Covers numbers below the first record, small ones, and the largest int, where number times
  // record size would overflow 32 bits.
  for (int n : {-1, 0, 1, 2, 3, 7, 8, 1000, 0x7FFFFFFF}) {
    UserLogRecord record{};
    if (UserLogRecord* read = USERLOG_read(n, &record)) {
      if (read != &record || read->kind != USERLOG_KIND_PROFILE || (read->flags & USERLOG_SCRAMBLED))
        __builtin_trap();
    }
    // With no destination given, the returned block belongs to the caller and is freed here.
    if (UserLogRecord* block = USERLOG_read(n, nullptr)) MEM_free(block);
  }
  UserLogRecord record{};
  record.number = 1;
  record.kind = USERLOG_KIND_PROFILE;
  // A refused write is acceptable, but after a successful one record 1 must read back with no
  // flags set.
  if (USERLOG_write(record) == 0) {
    UserLogRecord read{};
    if (!USERLOG_read(1, &read) || read.flags != 0) __builtin_trap();
  }
  // Clears any leftover temporary file so that it cannot affect the next input; a missing one is
  // no error.
  std::filesystem::remove(profilesPath + ".tmp");
  return 0;
}
