// Shapes and surfaces: the row converters in Mpixel/s, whole conversions, a
// 1024 x 1024 blend, and the DXT coder against libsquish in its cluster-fit
// (slow, best) and range-fit (fast) modes: blocks/s beside the RMS error of a
// round trip on a synthetic texture, so speed is read at equal quality; the
// texture file's conversion of DXT entries beside libsquish's decoder.
#include <benchmark/benchmark.h>
#include <squish.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <random>
#include <vector>

#include "lib/cmn/render_qxgl/textures.h"
#include "platform/image/dxt.h"
#include "platform/image/pixel_convert.h"
#include "platform/image/shape_convert.h"
#include "platform/image/surface.h"

namespace {

// Pixels in each converted row, whatever their format.
constexpr int kRow = 4096;

uint32_t randomPixel(std::mt19937& random) { return static_cast<uint32_t>(random()); }

// One converter over a row of random pixels.
void BM_RowConverter(benchmark::State& state, int from, int to) {
  // The fixed seed gives every run, and every pair of formats, the same source bytes and palette.
  std::mt19937 random(7);
  // Both buffers allow four bytes a pixel, the widest case. A narrower format uses only the front:
  // a 565 row takes 8192 of the 16384 bytes.
  std::vector<uint8_t> source(kRow * 4), destination(kRow * 4);
  for (size_t i = 0; i < source.size(); i += 4) {
    uint32_t p = randomPixel(random);
    std::memcpy(&source[i], &p, 4);
  }
  PixelPalettes palettes;
  for (int i = 0; i < 256; ++i) palettes.argb[i] = randomPixel(random);
  // Runs once the palette is filled and before the loop, so preparing the palette is not part of
  // the measured time.
  PIXEL_palettewords(palettes, to, to);
  RowConverter converter = PIXEL_converter(from, to, true);
  // A pair of formats without a converter gives null, which is reported as an error for that case
  // alone.
  if (!converter) {
    state.SkipWithError("no converter");
    return;
  }
  for (auto _ : state) {
    converter(destination.data(), source.data(), kRow, palettes);
    benchmark::DoNotOptimize(destination.data());
  }
  // An item is one pixel, so the reported items per second are pixels per second.
  state.SetItemsProcessed(state.iterations() * kRow);
}

// The name may begin with a digit because BENCHMARK_CAPTURE only turns it into a string and never
// uses it as an identifier.
#define CONVERTER(from, to, name) BENCHMARK_CAPTURE(BM_RowConverter, name, from, to)
CONVERTER(SHAPE_8888, SHAPE_565, 8888_to_565);
CONVERTER(SHAPE_8888, SHAPE_1555, 8888_to_1555);
CONVERTER(SHAPE_8888, SHAPE_4444, 8888_to_4444);
CONVERTER(SHAPE_8888, SHAPE_888, 8888_to_888);
CONVERTER(SHAPE_8888, SHAPE_6666, 8888_to_6666);
CONVERTER(SHAPE_8888, SHAPE_2101010, 8888_to_2101010);
CONVERTER(SHAPE_8888, SHAPE_LUMALPHA, 8888_to_lumalpha);
CONVERTER(SHAPE_8888, SHAPE_YUV, 8888_to_yuv);
CONVERTER(SHAPE_565, SHAPE_8888, 565_to_8888);
CONVERTER(SHAPE_565, SHAPE_1555, 565_to_1555);
CONVERTER(SHAPE_565, SHAPE_888, 565_to_888);
CONVERTER(SHAPE_565, SHAPE_4444, 565_to_4444);
CONVERTER(SHAPE_565, SHAPE_8, 565_to_8_nearest);
CONVERTER(SHAPE_1555, SHAPE_8888, 1555_to_8888);
CONVERTER(SHAPE_1555, SHAPE_565, 1555_to_565);
CONVERTER(SHAPE_1555, SHAPE_4444, 1555_to_4444);
CONVERTER(SHAPE_888, SHAPE_8888, 888_to_8888);
CONVERTER(SHAPE_4444, SHAPE_8888, 4444_to_8888);
CONVERTER(SHAPE_6666, SHAPE_8888, 6666_to_8888);
CONVERTER(SHAPE_2101010, SHAPE_8888, 2101010_to_8888);
CONVERTER(SHAPE_YUV, SHAPE_8888, yuv_to_8888);
CONVERTER(SHAPE_LUMALPHA, SHAPE_8888, lumalpha_to_8888);
CONVERTER(SHAPE_8, SHAPE_8888, 8_to_8888);
CONVERTER(SHAPE_8, SHAPE_565, 8_to_565);
CONVERTER(SHAPE_8, SHAPE_888, 8_to_888);
CONVERTER(SHAPE_8, SHAPE_4LOW, 8_to_4);
CONVERTER(SHAPE_4LOW, SHAPE_8888, 4_to_8888);
CONVERTER(SHAPE_4LOW, SHAPE_8, 4_to_8);
CONVERTER(SHAPE_4LOW, SHAPE_4HIGH, 4_nibble_swap);
CONVERTER(SHAPE_8888, SHAPE_8888, 8888_copy);

// The caller owns the shape and must release it with SHAPE_free. Equal side, format and seed give
// equal pixels.
Shape* randomShape(int side, int format, uint32_t seed) {
  std::mt19937 random(seed);
  Shape* shape = SHAPE_create(side, side, format, 0, 0, 0, 0, 0);
  uint8_t* pixels = SHAPE_pixels(shape);
  for (int64_t i = 0; i < SHAPE_datasize(shape); ++i) pixels[i] = static_cast<uint8_t>(random());
  return shape;
}

// A whole conversion of a 512 x 512 shape through its steps.
void BM_Convert(benchmark::State& state, int target) {
  Shape* shape = randomShape(512, 32, 1);
  for (auto _ : state) {
    // Each conversion returns a new shape, so the time includes its allocation and its release.
    Shape* converted = SHAPE_convert(shape, target);
    benchmark::DoNotOptimize(converted);
    SHAPE_free(converted);
  }
  state.SetItemsProcessed(state.iterations() * 512 * 512);
  SHAPE_free(shape);
}
BENCHMARK_CAPTURE(BM_Convert, 8888_to_565, SHAPE_565)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_Convert, 8888_to_4high_four_steps, SHAPE_4HIGH)->Unit(benchmark::kMillisecond);

// SURFACE_blitshape1 of a 1024 x 1024 8888 shape of random alphas.
void BM_Blend1024(benchmark::State& state, int depth) {
  Shape* shape = randomShape(1024, 32, 2);
  Surface* surface = SURFACE_openmode(1024, 1024, depth, 0);
  // The fill and the blit take no surface argument; they work on the selected one, so this has to
  // come before both.
  SURFACE_select(surface);
  SURFACE_fillclip(0x55555555);
  // The surface is filled only once, so each pass blends onto the result of the pass before.
  for (auto _ : state) SURFACE_blitshape1(shape, 0, 0);
  state.SetItemsProcessed(state.iterations() * 1024 * 1024);
  SURFACE_destroy(surface);
  SHAPE_free(shape);
}
BENCHMARK_CAPTURE(BM_Blend1024, onto_8888, 32)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_Blend1024, onto_565, 16)->Unit(benchmark::kMillisecond);

// A synthetic 256 x 256 texture: smooth colour gradients, edges every 32
// pixels and some noise, with a soft alpha ramp for DXT3 and DXT5 (DXT1,
// whose alpha is one bit, gets it opaque).
constexpr int kSide = 256;
// 64 blocks across and 64 down, 4096 in all.
constexpr int kBlocks = (kSide / 4) * (kSide / 4);

// The mode changes nothing but the alpha. With the fixed seed, every coder gets the same image for
// a given mode, which is what makes their RMS errors comparable.
std::vector<uint32_t> texture(int mode) {
  std::mt19937 random(3);
  std::uniform_int_distribution<int> noise(-8, 8);
  std::vector<uint32_t> pixels(kSide * kSide);
  for (int y = 0; y < kSide; ++y)
    for (int x = 0; x < kSide; ++x) {
      // True on alternate squares of a 32-pixel checkerboard: (0, 0) gives green near 200, while
      // (40, 0) gives 1 + 0, an odd sum, and green near 60.
      bool edge = ((x / 32) + (y / 32)) % 2 == 0;
      // The noise can leave the byte range at the ends of the gradient: x = 3 with noise -8 gives
      // -5, which is clamped to 0.
      int r = std::clamp(x + noise(random), 0, 255);
      int g = std::clamp((edge ? 200 : 60) + noise(random), 0, 255);
      int b = std::clamp(255 - y + noise(random), 0, 255);
      // The ramp runs from 0 in the top left corner to (255 + 255) / 2 = 255 in the bottom right,
      // without noise.
      int a = mode == DXT_MODE1 ? 255 : std::clamp((x + y) / 2, 0, 255);
      pixels[static_cast<size_t>(y * kSide + x)] = static_cast<uint32_t>(a) << 24 | static_cast<uint32_t>(r) << 16 |
                                                   static_cast<uint32_t>(g) << 8 | static_cast<uint32_t>(b);
    }
  return pixels;
}

// The 16 pixels of block n in rows of 4.
void blockOf(const std::vector<uint32_t>& image, int n, uint32_t* out) {
  // Blocks are numbered along the rows, 64 to a row. Block 65 gives bx = 65 % 64 * 4 = 4 and by =
  // 65 / 64 * 4 = 4, the second block of the second row.
  const int bx = n % (kSide / 4) * 4, by = n / (kSide / 4) * 4;
  for (int y = 0; y < 4; ++y)
    for (int x = 0; x < 4; ++x) out[y * 4 + x] = image[static_cast<size_t>((by + y) * kSide + bx + x)];
}

// 8888 words to and from libsquish's red, green, blue, alpha bytes.
void toRgba(const uint32_t* pixels, uint8_t* rgba) {
  for (int i = 0; i < 16; ++i) {
    // Shifts make the byte order independent of the machine's: the word 0x80FF4020 becomes FF 40
    // 20 80.
    rgba[4 * i] = static_cast<uint8_t>(pixels[i] >> 16);
    rgba[4 * i + 1] = static_cast<uint8_t>(pixels[i] >> 8);
    rgba[4 * i + 2] = static_cast<uint8_t>(pixels[i]);
    rgba[4 * i + 3] = static_cast<uint8_t>(pixels[i] >> 24);
  }
}
// The inverse of toRgba: the bytes FF 40 20 80 give 0x80FF4020 again.
void fromRgba(const uint8_t* rgba, uint32_t* pixels) {
  for (int i = 0; i < 16; ++i)
    pixels[i] = static_cast<uint32_t>(rgba[4 * i + 3]) << 24 | static_cast<uint32_t>(rgba[4 * i]) << 16 |
                static_cast<uint32_t>(rgba[4 * i + 1]) << 8 | rgba[4 * i + 2];
}

// Any mode other than DXT_MODE1 and DXT_MODE3 is taken as DXT5.
int squishFlags(int mode) { return mode == DXT_MODE1 ? squish::kDxt1 : mode == DXT_MODE3 ? squish::kDxt3 : squish::kDxt5; }

// One coder behind two plain function pointers, so the same timed loops serve all of them at the
// same call cost. Pixels are 16 words of 8888 in rows of 4; the block buffer must hold 16 bytes,
// of which DXT1 uses 8.
struct Coder {
  void (*encode)(const uint32_t* pixels, int mode, uint8_t* block);
  void (*decode)(const uint8_t* block, int mode, uint32_t* pixels);
};

const Coder kOurs = {[](const uint32_t* p, int mode, uint8_t* b) { DXT_encodeblock(p, 4, 4, mode, b); },
                     [](const uint8_t* b, int mode, uint32_t* p) { DXT_decodeblock(b, mode, true, p); }};
// The repacking between words and bytes happens inside these calls, so it counts towards
// libsquish's time. Without a fit flag, Compress uses its default, the cluster fit.
const Coder kSquish = {[](const uint32_t* p, int mode, uint8_t* b) {
                         uint8_t rgba[64];
                         toRgba(p, rgba);
                         squish::Compress(rgba, b, squishFlags(mode));
                       },
                       [](const uint8_t* b, int mode, uint32_t* p) {
                         uint8_t rgba[64];
                         squish::Decompress(rgba, b, squishFlags(mode));
                         fromRgba(rgba, p);
                       }};
// libsquish's fast mode: the colour end points from the range of the block's
// principal axis instead of the cluster search.
const Coder kSquishRangeFit = {[](const uint32_t* p, int mode, uint8_t* b) {
                                 uint8_t rgba[64];
                                 toRgba(p, rgba);
                                 squish::Compress(rgba, b, squishFlags(mode) | squish::kColourRangeFit);
                               },
                               kSquish.decode};

// Root mean square error of the colour channels (and alpha apart) of a round trip.
void roundTripError(const Coder& coder, int mode, const std::vector<uint32_t>& image, double* colour, double* alpha) {
  // Each sum is divided by the number of samples, 4096 * 16 * 3 = 196608 for colour and 65536 for
  // alpha, before the root is taken. An error of 3 in every colour sample thus gives an RMS of 3.
  double colourSum = 0, alphaSum = 0;
  for (int n = 0; n < kBlocks; ++n) {
    uint32_t pixels[16], decoded[16];
    uint8_t block[16];
    blockOf(image, n, pixels);
    coder.encode(pixels, mode, block);
    coder.decode(block, mode, decoded);
    for (int i = 0; i < 16; ++i) {
      // Shifts 0, 8 and 16 cover blue, green and red; the alpha at shift 24 has its own sum below.
      for (int shift = 0; shift < 24; shift += 8) {
        double d = static_cast<double>(pixels[i] >> shift & 0xFF) - static_cast<double>(decoded[i] >> shift & 0xFF);
        colourSum += d * d;
      }
      double d = static_cast<double>(pixels[i] >> 24) - static_cast<double>(decoded[i] >> 24);
      alphaSum += d * d;
    }
  }
  *colour = std::sqrt(colourSum / (kBlocks * 16.0 * 3));
  *alpha = std::sqrt(alphaSum / (kBlocks * 16.0));
}

void BM_DxtEncode(benchmark::State& state, const Coder* coder, int mode) {
  const std::vector<uint32_t> image = texture(mode);
  std::vector<uint32_t> blocks(kBlocks * 16);
  // The image is cut into blocks beforehand, 16 words each, so the timed loop measures the coder
  // and not the gathering of pixels.
  for (int n = 0; n < kBlocks; ++n) blockOf(image, n, &blocks[static_cast<size_t>(n) * 16]);
  uint8_t out[16];
  for (auto _ : state)
    for (int n = 0; n < kBlocks; ++n) {
      coder->encode(&blocks[static_cast<size_t>(n) * 16], mode, out);
      benchmark::DoNotOptimize(out);
    }
  state.SetItemsProcessed(state.iterations() * kBlocks);
  double colour = 0, alpha = 0;
  // Measured after the loop, on the same image, so the quality figures cost no measured time.
  roundTripError(*coder, mode, image, &colour, &alpha);
  state.counters["rms_colour"] = colour;
  // The DXT1 texture is opaque throughout, so its alpha error is left out of the report.
  if (mode != DXT_MODE1) state.counters["rms_alpha"] = alpha;
}

void BM_DxtDecode(benchmark::State& state, const Coder* coder, int mode) {
  const std::vector<uint32_t> image = texture(mode);
  // Every block gets a slot of 16 bytes, DXT1 too, although its blocks fill only 8. Block n is
  // therefore at n * 16 in every mode.
  std::vector<uint8_t> blocks(static_cast<size_t>(kBlocks) * 16);
  for (int n = 0; n < kBlocks; ++n) {
    uint32_t pixels[16];
    blockOf(image, n, pixels);
    // Each coder decodes blocks of its own encoding, so the two decoders do not read identical
    // input.
    coder->encode(pixels, mode, &blocks[static_cast<size_t>(n) * 16]);
  }
  uint32_t out[16];
  for (auto _ : state)
    for (int n = 0; n < kBlocks; ++n) {
      coder->decode(&blocks[static_cast<size_t>(n) * 16], mode, out);
      benchmark::DoNotOptimize(out);
    }
  state.SetItemsProcessed(state.iterations() * kBlocks);
}

BENCHMARK_CAPTURE(BM_DxtEncode, ours_dxt1, &kOurs, DXT_MODE1)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_DxtEncode, squish_dxt1, &kSquish, DXT_MODE1)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_DxtEncode, squish_rangefit_dxt1, &kSquishRangeFit, DXT_MODE1)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_DxtEncode, ours_dxt3, &kOurs, DXT_MODE3)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_DxtEncode, squish_dxt3, &kSquish, DXT_MODE3)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_DxtEncode, squish_rangefit_dxt3, &kSquishRangeFit, DXT_MODE3)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_DxtEncode, ours_dxt5, &kOurs, DXT_MODE5)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_DxtEncode, squish_dxt5, &kSquish, DXT_MODE5)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_DxtEncode, squish_rangefit_dxt5, &kSquishRangeFit, DXT_MODE5)->Unit(benchmark::kMillisecond);
// There is no range-fit case for decoding, since that coder shares kSquish's decoder.
BENCHMARK_CAPTURE(BM_DxtDecode, ours_dxt1, &kOurs, DXT_MODE1)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_DxtDecode, squish_dxt1, &kSquish, DXT_MODE1)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_DxtDecode, ours_dxt5, &kOurs, DXT_MODE5)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_DxtDecode, squish_dxt5, &kSquish, DXT_MODE5)->Unit(benchmark::kMillisecond);

// CTextureFile::ConvertEntry of a 256 x 256 DXT entry on a device without
// block compression (decoded to 1555 or 4444 and halved, in place) beside
// libsquish's decoder followed by the same packing and halving. Both start
// from the same blocks each iteration; their outputs are compared first.
struct DxtEntry {
  int mode = 0;
  // Held as 32-bit words so that the start is aligned for the casts to Shape.
  std::vector<uint32_t> bytes;  // header and blocks, as in a loaded file
};

// Builds the entry in memory: the texture is packed as a shape, then its header and blocks are
// copied into one flat buffer.
DxtEntry dxtEntry(int mode) {
  const std::vector<uint32_t> image = texture(mode);
  Shape* picture = SHAPE_create(kSide, kSide, 32, 0, 0, 0, 0, 0);
  std::memcpy(SHAPE_pixels(picture), image.data(), image.size() * 4);
  Shape* packed = SHAPE_dxtpack(picture, mode, 100);
  SHAPE_free(picture);
  // The size is in words: 32768 bytes of DXT1 blocks and the 16 header bytes give 32784 / 4 =
  // 8196.
  DxtEntry entry{mode, std::vector<uint32_t>((16 + SHAPE_datasize(packed)) / 4)};
  // The changes are made to a copy, because the packed shape is still needed below to find its
  // pixels and their size.
  Shape header = *packed;
  // Only the low byte is kept; the bits above it are cleared.
  header.codeNext &= 0xFF;
  // The flag is cleared because in the copied entry the blocks follow directly after the 16 header
  // bytes.
  header.flags &= ~SHAPE_FLAG_DATA_OFFSET;
  std::memcpy(entry.bytes.data(), &header, 16);
  std::memcpy(reinterpret_cast<uint8_t*>(entry.bytes.data()) + 16, SHAPE_pixels(packed),
              static_cast<size_t>(SHAPE_datasize(packed)));
  SHAPE_free(packed);
  return entry;
}

// The peer: libsquish decodes, the pixels go to 8888 words, then the same
// conversion to the 16-bit type and the same halving as ConvertEntry's.
Shape* squishConverted(const DxtEntry& entry) {
  // 256 * 256 * 4 = 262144 bytes, four for each decoded pixel.
  std::vector<uint8_t> rgba(size_t{kSide} * kSide * 4);
  squish::DecompressImage(rgba.data(), kSide, kSide, reinterpret_cast<const uint8_t*>(entry.bytes.data()) + 16,
                          squishFlags(entry.mode));
  Shape* picture = SHAPE_create(kSide, kSide, 32, 0, 0, 0, 0, 0);
  auto* words = reinterpret_cast<uint32_t*>(SHAPE_pixels(picture));
  for (size_t i = 0; i < size_t{kSide} * kSide; ++i)
    words[i] = static_cast<uint32_t>(rgba[4 * i + 3]) << 24 | static_cast<uint32_t>(rgba[4 * i]) << 16 |
               static_cast<uint32_t>(rgba[4 * i + 1]) << 8 | rgba[4 * i + 2];
  // DXT1 goes to 1555 and the other modes to 4444. Each step makes a new shape, so the one before
  // it is freed as soon as it has been used.
  Shape* full = SHAPE_convert(picture, entry.mode == DXT_MODE1 ? SHAPE_1555 : SHAPE_4444);
  SHAPE_free(picture);
  Shape* half = SHAPE_halve(full);
  SHAPE_free(full);
  return half;
}

// Every channel of the two 128 x 128 pictures within one step of its type.
bool convertedAlike(int mode) {
  const DxtEntry entry = dxtEntry(mode);
  // ConvertEntry overwrites its input, so it gets a copy while the peer reads the untouched entry.
  std::vector<uint32_t> ours = entry.bytes;
  auto* converted = reinterpret_cast<Shape*>(ours.data());
  Shape* peer = squishConverted(entry);
  const bool converts = CTextureFile::ConvertEntry(converted, ours.size() * 4);
  // The order matters: the peer is tested for null before its fields are read, and a failed
  // conversion ends the check before any pixels are compared.
  bool alike = converts && peer && converted->code() == peer->code() && converted->width == kSide / 2 &&
               peer->width == kSide / 2 && converted->height == peer->height;
  // Width of a channel field, and also the step of the shift below: 0, 5, 10, 15 for 1555 and 0,
  // 4, 8, 12 for 4444.
  const int bits = mode == DXT_MODE1 ? 5 : 4;
  const auto* a = reinterpret_cast<const uint16_t*>(SHAPE_pixels(converted));
  const auto* b = peer ? reinterpret_cast<const uint16_t*>(SHAPE_pixels(peer)) : nullptr;
  // Testing alike first keeps a null b from being read, and stops the scan at the first
  // difference, so at most one message is printed.
  for (int i = 0; alike && i < (kSide / 2) * (kSide / 2); ++i)
    for (int shift = 0; shift < 16 && alike; shift += bits) {
      const int mask = (1 << bits) - 1;
      // Red 31 against 30, as in 0x7C00 and 0x7800, still passes; 31 against 29 does not.
      if (std::abs((a[i] >> shift & mask) - (b[i] >> shift & mask)) > 1) {
        std::fprintf(stderr, "shape bench: ConvertEntry and libsquish differ at pixel %d: %04x %04x\n", i, a[i], b[i]);
        alike = false;
      }
    }
  SHAPE_free(peer);
  return alike;
}

void BM_ConvertEntry(benchmark::State& state, bool squishPeer, int mode) {
  // Runs before the timing starts, so speeds are reported only for conversions whose results
  // agree.
  if (!convertedAlike(mode)) {
    state.SkipWithError("the conversions differ");
    return;
  }
  const DxtEntry entry = dxtEntry(mode);
  std::vector<uint32_t> work(entry.bytes.size());
  for (auto _ : state) {
    // The conversion in place destroys the entry, so it is restored for every pass. The libsquish
    // case does not read this copy but makes it too, which keeps the cost equal.
    std::memcpy(work.data(), entry.bytes.data(), work.size() * 4);
    if (squishPeer) {
      // The time includes allocating and freeing the intermediate shapes, which the conversion in
      // place is not given here.
      Shape* half = squishConverted(entry);
      benchmark::DoNotOptimize(half);
      SHAPE_free(half);
    } else {
      benchmark::DoNotOptimize(CTextureFile::ConvertEntry(reinterpret_cast<Shape*>(work.data()), work.size() * 4));
    }
    // Makes the compiler treat the bytes written to the work buffer as read, so the writes are
    // kept.
    benchmark::ClobberMemory();
  }
  // Counts source pixels, 65536 a pass, not the 16384 of the halved result.
  state.SetItemsProcessed(state.iterations() * kSide * kSide);
}

BENCHMARK_CAPTURE(BM_ConvertEntry, gelvaro_dxt1, false, DXT_MODE1)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_ConvertEntry, squish_dxt1, true, DXT_MODE1)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_ConvertEntry, gelvaro_dxt3, false, DXT_MODE3)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_ConvertEntry, squish_dxt3, true, DXT_MODE3)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_ConvertEntry, gelvaro_dxt5, false, DXT_MODE5)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_ConvertEntry, squish_dxt5, true, DXT_MODE5)->Unit(benchmark::kMillisecond);

}  // namespace
