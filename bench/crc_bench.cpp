// The platform CRC against zlib's crc32 over the same blocks. The two are
// different check values (ours runs a most-significant-bit-first register
// without the appended zero bits, zlib's is the reflected CRC-32), so each is
// checked against its own bitwise reference before it is timed.
#include <benchmark/benchmark.h>
#include <zlib.h>

#include <cstdint>
#include <vector>

#include "platform/runtime/crc32.h"

namespace {

std::vector<uint8_t> block(size_t size) {
  std::vector<uint8_t> bytes(size);
  for (size_t i = 0; i < size; ++i) bytes[i] = static_cast<uint8_t>(i * 131 + (i >> 7));
  return bytes;
}

// Bit by bit: the register starts as the inverted first four bytes (read
// big-endian); every later bit is shifted in at the bottom, and the
// polynomial 0x04C11DB7 is XORed in whenever a set bit leaves the top.
uint32_t platformReference(const std::vector<uint8_t>& bytes) {
  if (bytes.size() < 4) return 0;
  uint32_t reg = ~(static_cast<uint32_t>(bytes[0]) << 24 | static_cast<uint32_t>(bytes[1]) << 16 |
                   static_cast<uint32_t>(bytes[2]) << 8 | bytes[3]);
  for (size_t i = 4; i < bytes.size(); ++i)
    for (int bit = 7; bit >= 0; --bit) {
      const bool top = reg & 0x80000000u;
      reg = reg << 1 | ((bytes[i] >> bit) & 1u);
      if (top) reg ^= 0x04C11DB7u;
    }
  return ~reg;
}

uint32_t zlibReference(const std::vector<uint8_t>& bytes) {
  uint32_t reg = 0xFFFFFFFF;
  for (uint8_t byte : bytes) {
    reg ^= byte;
    for (int bit = 0; bit < 8; ++bit) reg = (reg & 1) ? (reg >> 1) ^ 0xEDB88320u : reg >> 1;
  }
  return ~reg;
}

void BM_CRC32_compute(benchmark::State& state) {
  const std::vector<uint8_t> bytes = block(static_cast<size_t>(state.range(0)));
  const int32_t length = static_cast<int32_t>(bytes.size());
  uint32_t value = CRC32_compute(bytes.data(), length);
  if (value != platformReference(bytes)) state.SkipWithError("CRC32_compute differs from its reference");
  for (auto _ : state) benchmark::DoNotOptimize(value = CRC32_compute(bytes.data(), length));
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * length);
}
BENCHMARK(BM_CRC32_compute)->Arg(64)->Arg(4096)->Arg(1 << 20);

void BM_CRC32_zlib_crc32(benchmark::State& state) {
  const std::vector<uint8_t> bytes = block(static_cast<size_t>(state.range(0)));
  const uInt length = static_cast<uInt>(bytes.size());
  uLong value = crc32(0L, bytes.data(), length);
  if (value != zlibReference(bytes)) state.SkipWithError("zlib's crc32 differs from its reference");
  for (auto _ : state) benchmark::DoNotOptimize(value = crc32(0L, bytes.data(), length));
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * length);
}
BENCHMARK(BM_CRC32_zlib_crc32)->Arg(64)->Arg(4096)->Arg(1 << 20);

}  // namespace
