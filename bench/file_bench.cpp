// Loads through a device queue against plain preads of the same file into the
// same buffer: whole files, 128 KB pieces and single 512-byte reads. The files
// live in a scratch folder (the page cache holds them after the first pass);
// every load is checked against the file's bytes after its timing.
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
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

void ignoreErrors(const char*, ...) {}

// The byte at a file offset: a pattern that a misplaced piece would break.
char patternAt(int64_t offset) { return static_cast<char>((offset * 7) ^ (offset >> 9)); }

// A buffer from the C library (the game heap is smaller than the largest
// file), its pages touched once so that no timing includes their first use
// (with bytes other than 0: the kernel may take back pages that hold zeros).
struct Buffer {
  explicit Buffer(int64_t size) : data(static_cast<char*>(std::malloc(static_cast<size_t>(size)))) {
    std::memset(data, 0xEE, static_cast<size_t>(size));
  }
  ~Buffer() { std::free(data); }
  Buffer(const Buffer&) = delete;
  Buffer& operator=(const Buffer&) = delete;
  char* data;
};

// The scratch folder with a file of each size, and the running file system
// (with its own allocation hooks: another benchmark may have started it first,
// and blocks must go back through the hooks that made them).
class Files {
 public:
  Files() {
    char pattern[] = "/tmp/gelvaro-bench-XXXXXX";
    folder = mkdtemp(pattern);
    host::setPathRoots(folder.string(), "", "");
    PRINT_seterroroutput(ignoreErrors);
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
      for (int64_t i = 0; i < size; ++i) bytes.data[i] = patternAt(i);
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

// True when count bytes from the offset hold the file's pattern.
bool holdsPattern(const char* bytes, int64_t offset, int64_t count) {
  for (int64_t i = 0; i < count; ++i)
    if (bytes[i] != patternAt(offset + i)) return false;
  return true;
}

void checkLoad(benchmark::State& state, const Buffer& buffer, int64_t loaded, int64_t size) {
  if (loaded != size || !holdsPattern(buffer.data, 0, size)) state.SkipWithError("the load missed bytes of the file");
  state.SetBytesProcessed(state.iterations() * size);
}

// Arguments: file size, piece size (0: the whole file in one operation).
void BM_QueuedLoad(benchmark::State& state) {
  const int64_t size = state.range(0);
  const int32_t piece = state.range(1) ? static_cast<int32_t>(state.range(1)) : static_cast<int32_t>(size);
  int32_t handle = openQueued(files().path(size));
  Buffer buffer(size);
  int32_t done = 0;
  for (auto _ : state) {
    for (done = 0; done < size;) {
      uint32_t id = FILE_queueread(handle, done, buffer.data + done, piece, 100, nullptr);
      FILESYS_waitop(id);
      int32_t moved = FILESYS_completeop(id);
      if (moved <= 0) break;
      done += moved;
    }
    benchmark::ClobberMemory();
  }
  closeQueued(handle);
  checkLoad(state, buffer, done, size);
}

// The same loads with pread on the calling thread.
void BM_Pread(benchmark::State& state) {
  const int64_t size = state.range(0);
  const int64_t piece = state.range(1) ? state.range(1) : size;
  int descriptor = open(files().path(size).c_str(), O_RDONLY);
  Buffer buffer(size);
  int64_t done = 0;
  for (auto _ : state) {
    for (done = 0; done < size;) {
      ssize_t moved = pread(descriptor, buffer.data + done, static_cast<size_t>(std::min(piece, size - done)), done);
      if (moved <= 0) break;
      done += moved;
    }
    benchmark::ClobberMemory();
  }
  close(descriptor);
  checkLoad(state, buffer, done, size);
}

constexpr int64_t kSmallFile = 1 << 20;
constexpr int32_t kSmallRead = 512;

// One queued 512-byte read, waited for: the round trip through a device thread.
void BM_SmallQueuedReads(benchmark::State& state) {
  int32_t handle = openQueued(files().path(kSmallFile));
  char buffer[kSmallRead];
  int32_t offset = 0, last = 0, moved = 0;
  for (auto _ : state) {
    uint32_t id = FILE_queueread(handle, offset, buffer, kSmallRead, 100, nullptr);
    FILESYS_waitop(id);
    moved = FILESYS_completeop(id);
    benchmark::DoNotOptimize(moved);
    last = offset;
    offset = (offset + 4096) & (kSmallFile - 1);
  }
  closeQueued(handle);
  if (moved != kSmallRead || !holdsPattern(buffer, last, kSmallRead)) state.SkipWithError("the read missed bytes");
  state.SetItemsProcessed(state.iterations());
}

// One plain 512-byte pread at the same offsets.
void BM_SmallPreads(benchmark::State& state) {
  int descriptor = open(files().path(kSmallFile).c_str(), O_RDONLY);
  char buffer[kSmallRead];
  int32_t offset = 0, last = 0;
  ssize_t moved = 0;
  for (auto _ : state) {
    moved = pread(descriptor, buffer, kSmallRead, offset);
    benchmark::DoNotOptimize(moved);
    last = offset;
    offset = (offset + 4096) & (kSmallFile - 1);
  }
  close(descriptor);
  if (moved != kSmallRead || !holdsPattern(buffer, last, kSmallRead)) state.SkipWithError("the read missed bytes");
  state.SetItemsProcessed(state.iterations());
}

constexpr int64_t kMegabyte = 1 << 20;

void loadSizes(benchmark::internal::Benchmark* bench) {
  for (int64_t size : {kMegabyte, 100 * kMegabyte})
    for (int64_t piece : {int64_t{0}, int64_t{0x20000}}) bench->Args({size, piece});
  bench->Unit(benchmark::kMicrosecond)->UseRealTime();
}

BENCHMARK(BM_QueuedLoad)->Apply(loadSizes);
BENCHMARK(BM_Pread)->Apply(loadSizes);
BENCHMARK(BM_SmallQueuedReads)->UseRealTime();
BENCHMARK(BM_SmallPreads)->UseRealTime();

}  // namespace
