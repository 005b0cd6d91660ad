// Whole-file loads through a device queue against one plain pread of the same
// file into the same buffer, and the rate of small queued reads. The files
// live in a scratch folder (the page cache holds them after the first pass).
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>

#include "host/files/file_path.h"
#include "platform/files/file.h"
#include "platform/runtime/print.h"

namespace {

void* allocate(const char*, int32_t size, uint32_t) { return std::malloc(static_cast<size_t>(size)); }
bool release(void* block) {
  std::free(block);
  return true;
}
void ignoreErrors(const char*, ...) {}

// A buffer from the C library (the game heap is smaller than the largest
// file), its pages touched once so that no timing includes their first use.
struct Buffer {
  explicit Buffer(int64_t size) : data(static_cast<char*>(std::malloc(static_cast<size_t>(size)))) {
    std::memset(data, 'x', static_cast<size_t>(size));
  }
  ~Buffer() { std::free(data); }
  Buffer(const Buffer&) = delete;
  Buffer& operator=(const Buffer&) = delete;
  char* data;
};

// The scratch folder with a file of each size, and the running file system.
class Files {
 public:
  Files() {
    char pattern[] = "/tmp/gelvaro-bench-XXXXXX";
    folder = mkdtemp(pattern);
    host::setPathRoots(folder.string(), "", "");
    PRINT_seterroroutput(ignoreErrors);
    FILESYS_sethooks(allocate, release);
    FILESYS_init(0, 0, 0);
  }
  ~Files() {
    FILE_shutdown();
    std::filesystem::remove_all(folder);
  }
  std::string path(int64_t size) {
    char name[32];
    std::snprintf(name, sizeof(name), "f%lld.dat", static_cast<long long>(size));
    std::filesystem::path file = folder / name;
    if (!std::filesystem::exists(file)) {
      Buffer bytes(size);
      std::ofstream(file, std::ios::binary).write(bytes.data, static_cast<std::streamsize>(size));
    }
    return file.string();
  }
  std::filesystem::path folder;
};

Files& files() {
  static Files instance;
  return instance;
}

int32_t openQueued(const std::string& path) {
  uint32_t id = FILE_queueopen(path.c_str(), FILE_READONLY, 100, nullptr);
  FILESYS_waitop(id);
  return FILESYS_completeop(id);
}

void closeQueued(int32_t handle) {
  uint32_t id = FILE_queueclose(handle, 100, nullptr);
  FILESYS_waitop(id);
  FILESYS_completeop(id);
}

// Arguments: file size, piece size (0: the whole file in one operation).
void BM_QueuedLoad(benchmark::State& state) {
  const int64_t size = state.range(0);
  const int32_t piece = state.range(1) ? static_cast<int32_t>(state.range(1)) : static_cast<int32_t>(size);
  int32_t handle = openQueued(files().path(size));
  Buffer buffer(size);
  for (auto _ : state) {
    for (int32_t done = 0; done < size;) {
      uint32_t id = FILE_queueread(handle, done, buffer.data + done, piece, 100, nullptr);
      FILESYS_waitop(id);
      int32_t moved = FILESYS_completeop(id);
      if (moved <= 0) break;
      done += moved;
    }
    benchmark::ClobberMemory();
  }
  closeQueued(handle);
  state.SetBytesProcessed(state.iterations() * size);
}

void BM_Pread(benchmark::State& state) {
  const int64_t size = state.range(0);
  int descriptor = open(files().path(size).c_str(), O_RDONLY);
  Buffer buffer(size);
  for (auto _ : state) {
    benchmark::DoNotOptimize(pread(descriptor, buffer.data, static_cast<size_t>(size), 0));
    benchmark::ClobberMemory();
  }
  close(descriptor);
  state.SetBytesProcessed(state.iterations() * size);
}

// One queued 512-byte read, waited for: the round trip through a device thread.
void BM_SmallQueuedReads(benchmark::State& state) {
  int32_t handle = openQueued(files().path(1 << 20));
  char buffer[512];
  int32_t offset = 0;
  for (auto _ : state) {
    uint32_t id = FILE_queueread(handle, offset, buffer, 512, 100, nullptr);
    FILESYS_waitop(id);
    benchmark::DoNotOptimize(FILESYS_completeop(id));
    offset = (offset + 4096) & ((1 << 20) - 1);
  }
  closeQueued(handle);
  state.SetItemsProcessed(state.iterations());
}

constexpr int64_t kMegabyte = 1 << 20;

BENCHMARK(BM_QueuedLoad)
    ->Args({kMegabyte, 0})
    ->Args({kMegabyte, 0x20000})
    ->Args({100 * kMegabyte, 0})
    ->Args({100 * kMegabyte, 0x20000})
    ->Unit(benchmark::kMicrosecond)
    ->UseRealTime();
BENCHMARK(BM_Pread)->Arg(kMegabyte)->Arg(100 * kMegabyte)->Unit(benchmark::kMicrosecond)->UseRealTime();
BENCHMARK(BM_SmallQueuedReads)->UseRealTime();

}  // namespace
