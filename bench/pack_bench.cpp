// Pack and unpack speed and ratio of the two packers against zlib (level 6),
// zstd (levels 1 and 3), LZ4 and LZ4HC on the same inputs: a generated
// database image, text and a shape image. Each row reports bytes per second of
// unpacked data and the packed size as a fraction of the input ("ratio");
// every packed stream must unpack to its input.
#include <benchmark/benchmark.h>
#include <lz4.h>
#include <lz4hc.h>
#include <zlib.h>
#include <zstd.h>

#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "platform/memory/memory.h"
#include "platform/files/pack.h"

namespace {

using Bytes = std::vector<uint8_t>;
// Databases and texts are cut to this size; shapeImage() reaches it through its own literal
// dimensions, so a change here must be made there too.
constexpr size_t kInputBytes = 1 << 20;

// Fixed-width records: small numbers, a few names, bit-packed flags.
Bytes databaseImage() {
  // The constant seed gives the same image in each run, which keeps ratios comparable between
  // runs.
  std::mt19937 generator(11);
  static const char* const names[] = {"Lindqvist", "Aho", "Brunet", "Keller", "Novak", "Sorensen", "Marsh"};
  Bytes image;
  while (image.size() < kInputBytes) {
    uint8_t record[48] = {};
    std::snprintf(reinterpret_cast<char*>(record), 16, "%s", names[generator() % 7]);
    for (int i = 16; i < 40; ++i) record[i] = static_cast<uint8_t>(generator() % 100);
    // The image holds whole records at this point, so the division gives the record's index: 96
    // bytes already written make id 2.
    uint32_t id = static_cast<uint32_t>(image.size() / 48);
    std::memcpy(record + 40, &id, 4);
    record[44] = static_cast<uint8_t>(generator() & 0x0F);
    image.insert(image.end(), record, record + 48);
  }
  // 48 does not divide 1,048,576: the loop stops after 21,846 records at 1,048,608 bytes, and the
  // cut leaves the last record only its 16-byte name field.
  image.resize(kInputBytes);
  return image;
}

Bytes text() {
  static const char* const words[] = {"the ",    "puck ",  "skates ", "toward ", "goal ",     "and ",
                                      "scores ", "period ", "save ",  "line ",   "change.\n", "rebound ",
                                      "shoots ", "wide ",   "of ",    "net ",    "defence ",  "forward "};
  std::mt19937 generator(12);
  std::string out;
  while (out.size() < kInputBytes) out += words[generator() % 18];
  // The last word may run past the limit; the loop ends only once the string is long enough for
  // this range to be valid.
  return Bytes(out.begin(), out.begin() + kInputBytes);
}

// 512 x 1024 pixels of 16 bits: gradients, flat areas and a little noise.
Bytes shapeImage() {
  std::mt19937 generator(13);
  Bytes image;
  image.reserve(kInputBytes);
  for (int y = 0; y < 1024; ++y) {
    for (int x = 0; x < 512; ++x) {
      // Tiles of 64 x 128 pixels, a third of them flat. For x = 100, y = 40 the tile sum is 1 + 0,
      // so the gradient applies: 6 << 10 | 1 << 5 = 0x1820, or 0x1821 for the one draw in four
      // that sets the low bit.
      uint16_t pixel = (x / 64 + y / 128) % 3 == 0 ? 0x7C1F
                                                    : static_cast<uint16_t>(((x >> 4) << 10) | ((y >> 5) << 5) |
                                                                            (generator() % 4 == 0 ? 1 : 0));
      // Low byte first whatever the machine's byte order; two bytes for each of 524,288 pixels
      // fill the reserved size exactly.
      image.push_back(static_cast<uint8_t>(pixel));
      image.push_back(static_cast<uint8_t>(pixel >> 8));
    }
  }
  return image;
}

// The first call builds all three inputs, and callers make it before their timed loop. The index
// must be 0 to 2, in the order of kInputNames.
const Bytes& input(int which) {
  static const Bytes inputs[] = {databaseImage(), text(), shapeImage()};
  return inputs[which];
}

const char* const kInputNames[] = {"database", "text", "shape"};

// The values index kCodecNames and travel as benchmark arguments, so both lists must keep one
// order.
enum Codec { kPack, kLzpack, kZlib, kZstd1, kZstd3, kLz4, kLz4hc };
const char* const kCodecNames[] = {"PACK", "LZPACK", "zlib-6", "zstd-1", "zstd-3", "LZ4", "LZ4HC"};

// Each branch sizes the output for the codec's worst case, packs, then shrinks it to the length
// written. A zstd error or an LZ4 result of 0 leaves it empty, which BM_Pack tests for.
Bytes compress(Codec codec, const Bytes& source) {
  Bytes out;
  if (codec == kPack || codec == kLzpack) {
    NSMEM_ensureinit();
    out.resize(PACK_bound(source.size()));
    int32_t length = static_cast<int32_t>(source.size());
    int32_t size = codec == kPack ? PACK_pack(source.data(), length, out.data(), true)
                                  : LZPACK_writeheader(source.data(), length, out.data());
    out.resize(static_cast<size_t>(size));
  } else if (codec == kZlib) {
    // In and out: the buffer's capacity going in, the packed length coming back.
    uLongf size = compressBound(source.size());
    out.resize(size);
    compress2(out.data(), &size, source.data(), source.size(), 6);
    out.resize(size);
  } else if (codec == kZstd1 || codec == kZstd3) {
    out.resize(ZSTD_compressBound(source.size()));
    size_t size = ZSTD_compress(out.data(), out.size(), source.data(), source.size(), codec == kZstd1 ? 1 : 3);
    out.resize(ZSTD_isError(size) ? 0 : size);
  } else {
    out.resize(static_cast<size_t>(LZ4_compressBound(static_cast<int>(source.size()))));
    const char* from = reinterpret_cast<const char*>(source.data());
    char* to = reinterpret_cast<char*>(out.data());
    int size = codec == kLz4hc ? LZ4_compress_HC(from, to, static_cast<int>(source.size()),
                                                 static_cast<int>(out.size()), LZ4HC_CLEVEL_DEFAULT)
                               : LZ4_compress_default(from, to, static_cast<int>(source.size()),
                                                      static_cast<int>(out.size()));
    out.resize(static_cast<size_t>(size));
  }
  return out;
}

// Returns the unpacked length; out must already have the source's size, as its size is the
// capacity given to each decoder. Levels of one format share a decoder.
size_t decompress(Codec codec, const Bytes& packed, Bytes* out) {
  switch (codec) {
    case kPack:
      return PACK_unpack(packed.data(), packed.size(), out->data(), out->size());
    case kLzpack: {
      size_t consumed;
      return LZPACK_unpack(packed.data(), packed.size(), &consumed, out->data(), out->size());
    }
    case kZlib: {
      uLongf size = out->size();
      uncompress(out->data(), &size, packed.data(), packed.size());
      return size;
    }
    case kZstd1:
    case kZstd3: {
      size_t size = ZSTD_decompress(out->data(), out->size(), packed.data(), packed.size());
      return ZSTD_isError(size) ? 0 : size;
    }
    case kLz4:
    case kLz4hc:
      // A negative error turns into a huge size_t, which cannot match the source's size, so the
      // callers' comparison catches it.
      return static_cast<size_t>(LZ4_decompress_safe(reinterpret_cast<const char*>(packed.data()),
                                                      reinterpret_cast<char*>(out->data()),
                                                      static_cast<int>(packed.size()), static_cast<int>(out->size())));
  }
  return 0;
}

// Packing happens once before the loop and the output buffer is reused, so the loop times decoding
// without allocating that buffer. Lengths are compared on each pass, contents only after the last.
void BM_Unpack(benchmark::State& state) {
  Codec codec = static_cast<Codec>(state.range(0));
  const Bytes& source = input(static_cast<int>(state.range(1)));
  Bytes packed = compress(codec, source);
  Bytes out(source.size());
  for (auto _ : state) {
    size_t size = decompress(codec, packed, &out);
    benchmark::DoNotOptimize(out.data());
    if (size != source.size()) state.SkipWithError("unpacked size differs");
  }
  if (out != source) state.SkipWithError("round trip differs");
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(source.size()));
  // Below 1 means the input shrank: 262,144 packed bytes of 1,048,576 give 0.25.
  state.counters["ratio"] = static_cast<double>(packed.size()) / static_cast<double>(source.size());
  state.SetLabel(std::string(kCodecNames[codec]) + " " + kInputNames[state.range(1)]);
}

// Packing speed by bytes of input; the last stream packed is unpacked and checked.
void BM_Pack(benchmark::State& state) {
  Codec codec = static_cast<Codec>(state.range(0));
  const Bytes& source = input(static_cast<int>(state.range(1)));
  Bytes packed;
  for (auto _ : state) {
    // The timing includes compress()'s allocation and zero-filling of a worst-case buffer, for
    // each codec alike.
    packed = compress(codec, source);
    benchmark::DoNotOptimize(packed.data());
  }
  Bytes out(source.size());
  // The empty test comes first, so a failed pack is reported without calling the decoder.
  if (packed.empty() || decompress(codec, packed, &out) != source.size() || out != source)
    state.SkipWithError("round trip differs");
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(source.size()));
  state.counters["ratio"] = static_cast<double>(packed.size()) / static_cast<double>(source.size());
  state.SetLabel(std::string(kCodecNames[codec]) + " " + kInputNames[state.range(1)]);
}

// Must stay above the registrations, which read it during static initialisation; within one source
// file that runs in order of definition.
const std::vector<int64_t> kAllCodecs = {kPack, kLzpack, kZlib, kZstd1, kZstd3, kLz4, kLz4hc};

// Seven codecs by three inputs make 21 rows; the first list becomes range(0), the second range(1).
BENCHMARK(BM_Unpack)->ArgsProduct({kAllCodecs, {0, 1, 2}});
BENCHMARK(BM_Pack)->ArgsProduct({kAllCodecs, {0, 1, 2}})->Unit(benchmark::kMillisecond);

}  // namespace
