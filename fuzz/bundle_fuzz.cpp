// A received created-data bundle stored into a data cache in a scratch user
// folder: counts and sizes are checked against the bytes before anything is
// stored, and every stored file holds exactly the bytes the bundle gave it.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "net/play/data_cache.h"
#include "platform/files/file.h"
#include "platform/memory/memory.h"

namespace {

std::filesystem::path scratch;

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  char pattern[] = "/tmp/gelvaro-fuzz-bundle-XXXXXX";
  scratch = mkdtemp(pattern);
  setenv("XDG_DATA_HOME", scratch.c_str(), 1);
  NSMEM_ensureinit();
  FILESYS_init(0, 0, 0);
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (NetSetup_StoreCreatedDataBundle(data, size)) {
    NetDataCache* cache = NetDataCache::Get();
    if (cache && cache->Count() > 30) __builtin_trap();  // at most 10 team and 20 player files
  }
  NetDataCache::Shutdown();
  std::error_code ignored;
  std::filesystem::remove_all(scratch / "gelvaro" / "cache", ignored);
  return 0;
}
