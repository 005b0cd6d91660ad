// Loads through a device queue against plain preads of the same file into the
// same buffer: whole files, 128 KB pieces and single 512-byte reads; and a
// 64 MB chunked stream file through the sound library's stream buffer (read
// ahead into its ring, taken and released chunk by chunk) against preads of
// the same file in the buffer's 8,192-byte blocks. The files live in a scratch
// folder (the page cache holds them after the first pass); every load is
// checked against the file's bytes after its timing.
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
#include "platform/runtime/thread.h"
#include "sound/streambuffer/stream_buffer.h"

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

constexpr int64_t kStreamBytes = 64 << 20;
constexpr uint32_t kChunkBytes = 4096;
constexpr uint32_t kStreamBlock = 8192;
constexpr uint32_t kDataTag = 'S' | 'C' << 8 | 'D' << 16 | 'l' << 24;
constexpr uint32_t kEndTag = 'S' | 'C' << 8 | 'E' << 16 | 'l' << 24;

// The payload byte at a place of the stream file.
uint8_t streamByte(int64_t offset) { return static_cast<uint8_t>(offset * 13 ^ offset >> 11); }

// A stream file of 4,096-byte data chunks and an end chunk; the sum of its payload bytes.
const std::string& streamFile(uint64_t* payloadSum) {
  static uint64_t sum = 0;
  static const std::string path = [] {
    const std::string file = (files().folder / "stream.asf").string();
    std::ofstream out(file, std::ios::binary);
    uint8_t chunk[kChunkBytes];
    for (int64_t at = 0; at < kStreamBytes; at += kChunkBytes) {
      const uint32_t size = at + kChunkBytes < kStreamBytes ? kChunkBytes : 8;
      const uint32_t tag = size == 8 ? kEndTag : kDataTag;
      std::memset(chunk, 0, sizeof chunk);
      std::memcpy(chunk, &tag, 4);
      std::memcpy(chunk + 4, &size, 4);
      for (uint32_t i = 8; i < size; ++i) {
        chunk[i] = streamByte(at + i);
        sum += chunk[i];
      }
      out.write(reinterpret_cast<const char*>(chunk), kChunkBytes);
    }
    return file;
  }();
  *payloadSum = sum;
  return path;
}

// Sums the payload bytes of the data chunks in bytes (whole chunks only).
uint64_t sumPayloads(const uint8_t* bytes, uint32_t count) {
  uint64_t sum = 0;
  for (uint32_t at = 0; at + 8 <= count; at += kChunkBytes) {
    uint32_t tag;
    std::memcpy(&tag, bytes + at, 4);
    if (tag != kDataTag) continue;
    for (uint32_t i = 8; i < kChunkBytes && at + i < count; ++i) sum += bytes[at + i];
  }
  return sum;
}

void BM_StreamBufferChunks(benchmark::State& state) {
  uint64_t expected = 0;
  const std::string& path = streamFile(&expected);
  const uint32_t total = STRM_size(4, 1, 1) + (256 << 10);
  Buffer memory(total);
  StrmReader* reader = STRM_create(4, 1, 1, memory.data, total);
  if (!reader || STRM_blocksize(reader) != static_cast<int32_t>(kStreamBlock)) {
    state.SkipWithError("no stream buffer of 8,192-byte blocks");
    return;
  }
  uint64_t sum = 0;
  for (auto _ : state) {
    sum = 0;
    if (STRM_addfile(reader, path.c_str(), 0, kEndTag) == 0) break;
    // Until the end chunk; a stream that stops arriving for 5 s ends the run.
    int idle = 0;
    for (bool ended = false; !ended && idle < 5000;) {
      uint8_t* chunk = STRM_nextchunk(reader);
      if (!chunk) {
        if (STRM_state(reader) == STRM_IDLE && STRM_available(reader) == 0) break;
        SLEEP_ms(0);
        ++idle;
        continue;
      }
      idle = 0;
      uint32_t tag;
      std::memcpy(&tag, chunk, 4);
      ended = tag == kEndTag;
      if (!ended) sum += sumPayloads(chunk, kChunkBytes);
      STRM_release(reader, chunk);
    }
  }
  STRM_close(reader);
  if (sum != expected) state.SkipWithError("the stream buffer missed bytes of the file");
  state.SetBytesProcessed(state.iterations() * kStreamBytes);
}

void BM_StreamFilePread(benchmark::State& state) {
  uint64_t expected = 0;
  const std::string& path = streamFile(&expected);
  const int fd = open(path.c_str(), O_RDONLY);
  uint8_t block[kStreamBlock];
  uint64_t sum = 0;
  for (auto _ : state) {
    sum = 0;
    for (int64_t at = 0; at < kStreamBytes; at += kStreamBlock) {
      if (pread(fd, block, kStreamBlock, at) != static_cast<ssize_t>(kStreamBlock)) break;
      sum += sumPayloads(block, kStreamBlock);
    }
  }
  close(fd);
  if (sum != expected) state.SkipWithError("pread missed bytes of the file");
  state.SetBytesProcessed(state.iterations() * kStreamBytes);
}

BENCHMARK(BM_QueuedLoad)->Apply(loadSizes);
BENCHMARK(BM_Pread)->Apply(loadSizes);
BENCHMARK(BM_SmallQueuedReads)->UseRealTime();
BENCHMARK(BM_SmallPreads)->UseRealTime();
BENCHMARK(BM_StreamBufferChunks)->UseRealTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_StreamFilePread)->UseRealTime()->Unit(benchmark::kMillisecond);

}  // namespace
