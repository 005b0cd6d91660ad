// The player uniforms: stamping a 128 x 128 logo onto a 512 x 512 32-bit
// jersey without block-compressed textures (a half-size copy, then a keyed
// blend) beside pixman doing the same work (a 2:1 bilinear downscale of the
// logo composited OVER the jersey), results compared within rounding; and
// the uniform build for both teams (40 texture sets, name textures, logo
// stamps) from the default data's uniform and mask archives, goal under 50 ms.
#include <benchmark/benchmark.h>
#include <pixman.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <memory>

#include "cmn/ai/game_setup.h"
#include "cmn/render_qxgl/player_objects.h"
#include "cmn/render_qxgl/player_uniform.h"
#include "cmn/render_qxgl/render_allocator.h"
#include "cmn/render_qxgl/texture_stamp.h"
#include "lib/cmn/render_qxgl/textures.h"
#include "platform/files/file.h"
#include "platform/files/fileloc.h"
#include "platform/image/shape.h"
#include "platform/memory/memory.h"
#include "platform/settings/settings.h"
#include "player_sources.h"

namespace {

// The logo lands at half size, so the stamp covers kLogo / 2 = 64 pixels a side: columns and rows
// 192 to 255 of the jersey.
constexpr int kJersey = 512, kLogo = 128, kAt = 192;
constexpr uint32_t kJerseyColour = 0xFF305080u;

// The logo in 2 x 2 blocks of one pixel each: opaque colours on a clear
// field, so that averaging and keying agree.
uint32_t LogoPixel(int x, int y) {
  // Halving x and y gives all four pixels of a 2 x 2 block the same colour, so a 2:1 average
  // returns that colour unchanged.
  const int bx = x / 2, by = y / 2;
  // The block grid is 64 x 64, so kLogo / 4 = 32 serves both as the disc's centre and as its
  // radius, in blocks.
  const int dx = bx - kLogo / 4, dy = by - kLogo / 4;
  if (dx * dx + dy * dy > (kLogo / 4) * (kLogo / 4)) return 0;
  // bx and by reach at most 63, so the products stay at 252 or less and fit their byte. Pixel (64,
  // 64) is block (32, 32) and becomes 0xFF808040. Alpha is full across the disc, so blending over
  // the jersey replaces its colour outright.
  return 0xFF000000u | static_cast<uint32_t>((bx * 4) & 0xFF) << 16 | static_cast<uint32_t>((by * 4) & 0xFF) << 8 | 0x40;
}

Shape* Picture(int side, bool logo) {
  Shape* shape = SHAPE_create(side, side, 32, 0, 0, 0, 0, 0);
  for (int y = 0; y < side; ++y)
    for (int x = 0; x < side; ++x) SHAPE_setpixel(shape, x, y, 0, logo ? LogoPixel(x, y) : kJerseyColour);
  return shape;
}

// Textures come from RENDER_New, so the smart pointer must hand them back through RENDER_Delete
// rather than plain delete.
struct Owned {
  void operator()(CTexture* texture) const { RENDER_Delete(texture); }
};
using TexturePtr = std::unique_ptr<CTexture, Owned>;

TexturePtr Texture(Shape* entry) {
  CTexture* texture = RENDER_New<CTexture>("CTexture");
  texture->Init(entry, "tex", true);
  return TexturePtr(texture);
}

// What both sides must have made: the jersey with the half-size logo at (kAt, kAt).
bool StampIsRight(const uint32_t* pixels, int stride) {
  // The stride counts pixels, not bytes, so a caller with a byte pitch has to divide by 4 first.
  for (int y = 0; y < kJersey; ++y)
    for (int x = 0; x < kJersey; ++x) {
      const bool inside = x >= kAt && x < kAt + kLogo / 2 && y >= kAt && y < kAt + kLogo / 2;
      // Each stamped pixel is compared with the top-left pixel of the logo block it came from:
      // jersey column 200 is 8 into the stamp and reads logo column 16. A clear logo pixel gives
      // 0, the same as being outside, and the jersey colour is then expected.
      const uint32_t logo = inside ? LogoPixel(2 * (x - kAt), 2 * (y - kAt)) : 0;
      const uint32_t want = logo ? logo : kJerseyColour;
      const uint32_t got = pixels[y * stride + x];
      // The four bytes, alpha included, are compared one by one with a tolerance of 1, since the
      // two sides may round their blends differently. Comparing whole words would turn a rounding
      // step in a high byte into a huge difference.
      for (int shift = 0; shift < 32; shift += 8)
        if (std::abs(static_cast<int>((got >> shift) & 0xFF) - static_cast<int>((want >> shift) & 0xFF)) > 1)
          return false;
    }
  return true;
}

void BM_TextureStamp_Gelvaro(benchmark::State& state) {
  if (!CNSMem::Init()) return state.SkipWithError("no game heap");
  CNSMem::Get(0);
  TexturePtr jersey = Texture(Picture(kJersey, false));
  TexturePtr logo = Texture(Picture(kLogo, true));
  for (auto _ : state) {
    // Every pass stamps the same jersey. The logo is either opaque or clear, so a repeat leaves
    // the picture as it was, and one check after the loop is enough.
    TextureStamp(jersey.get(), logo.get(), kAt, kAt);
    benchmark::ClobberMemory();
  }
  const Shape* entry = jersey->GetEntry();
  if (!StampIsRight(reinterpret_cast<const uint32_t*>(SHAPE_pixels(entry)), SHAPE_rowbytes(entry) / 4))
    state.SkipWithError("the stamp is not the half-size logo");
}
BENCHMARK(BM_TextureStamp_Gelvaro)->Unit(benchmark::kMicrosecond);

void BM_TextureStamp_Pixman(benchmark::State& state) {
  std::vector<uint32_t> jersey(kJersey * kJersey, kJerseyColour), logo(kLogo * kLogo);
  for (int y = 0; y < kLogo; ++y)
    for (int x = 0; x < kLogo; ++x) logo[y * kLogo + x] = LogoPixel(x, y);
  // pixman draws straight into the vector's memory and does not own it. The vectors must therefore
  // outlive both images, and the result can still be read from jersey after the images are
  // released.
  pixman_image_t* destination =
      pixman_image_create_bits(PIXMAN_a8r8g8b8, kJersey, kJersey, jersey.data(), kJersey * 4);
  pixman_image_t* source = pixman_image_create_bits(PIXMAN_a8r8g8b8, kLogo, kLogo, logo.data(), kLogo * 4);
  pixman_transform_t half;
  // A pixman transform maps destination coordinates to source coordinates, so a scale of 2 shrinks
  // the logo to half. The bilinear sample then falls midway between four source pixels and weighs
  // them equally.
  pixman_transform_init_scale(&half, pixman_int_to_fixed(2), pixman_int_to_fixed(2));
  pixman_image_set_transform(source, &half);
  pixman_image_set_filter(source, PIXMAN_FILTER_BILINEAR, nullptr, 0);
  for (auto _ : state) {
    pixman_image_composite32(PIXMAN_OP_OVER, source, nullptr, destination, 0, 0, 0, 0, kAt, kAt, kLogo / 2,
                             kLogo / 2);
    benchmark::ClobberMemory();
  }
  pixman_image_unref(source);
  pixman_image_unref(destination);
  if (!StampIsRight(jersey.data(), kJersey)) state.SkipWithError("the composite is not the half-size logo");
}
BENCHMARK(BM_TextureStamp_Pixman)->Unit(benchmark::kMicrosecond);

// The default data's uniform and mask archives in a game folder of their own.
class UniformFolder {
 public:
  // The process id in the name keeps two runs at the same time from writing to, or deleting, each
  // other's folder.
  UniformFolder() : root(std::filesystem::temp_directory_path() / ("gelvaro-uniform-bench-" + std::to_string(getpid()))) {
    std::filesystem::create_directories(root / "gamedata");
    const std::filesystem::path data = std::filesystem::path(GELVARO_DATA_DIR) / "gamedata";
    std::vector<uint8_t> bytes;
    std::string error;
    // A failed build skips its write, and a failure here also skips the mask archive. ok is true
    // only when both archives were built and written, and the caller must test it before using the
    // folder.
    ok = tools::buildUniformArchive(data / "jerseys.uniforms.txt", &bytes, &error) && Write(UNIFORM_ARCHIVE, bytes);
    bytes.clear();
    ok = ok && tools::buildMaskArchive(data / "masks.masks.txt", &bytes, &error) && Write(UNIFORM_MASK_ARCHIVE, bytes);
    std::memset(&g_Settings, 0, sizeof g_Settings);
    // The global settings must name this folder, with its trailing slash, before FILELOC_start
    // runs.
    std::snprintf(g_Settings.gameFolder, SETTINGS_PATH, "%s/", root.c_str());
    FILELOC_start();
  }
  ~UniformFolder() {
    // The file system is shut down before its folder is deleted.
    FILE_shutdown();
    std::filesystem::remove_all(root);
  }
  bool ok = false;

 private:
  bool Write(const char* path, const std::vector<uint8_t>& bytes) {
    // The path must be relative: joining an absolute one to root would discard root and write
    // outside the temporary folder.
    std::ofstream out(root / path, std::ios::binary);
    out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    return static_cast<bool>(out);
  }
  std::filesystem::path root;
};

void BM_UniformBuild_Gelvaro(benchmark::State& state) {
  if (!CNSMem::Init()) return state.SkipWithError("no game heap");
  CNSMem::Get(0);
  // Being a local, the folder is also shut down and removed on the early return below.
  UniformFolder folder;
  if (!folder.ok) return state.SkipWithError("the default uniform archives did not build");
  g_GameSetup.data.teams[0].option8 = 12, g_GameSetup.data.teams[0].option9 = 12, g_GameSetup.data.teams[0].teamId = 12;
  g_GameSetup.data.teams[1].option8 = 40, g_GameSetup.data.teams[1].option9 = 40, g_GameSetup.data.teams[1].teamId = 40;
  for (int player = 0; player < UNIFORM_PLAYERS; ++player) {
    PlayerRenderEntry* entry = RENDER_GetPlayerObject(player);
    std::snprintf(entry->name, RENDER_NAME_BYTES, "PLAYER %d", player);
    // The last two of each twenty players get 1: 18 and 19 for the first team, 38 and 39 for the
    // second.
    entry->kindWord = player % 20 >= 18 ? 1 : 0;
  }
  bool dressed = true;
  for (auto _ : state) {
    PlayerUniformManager manager;
    manager.Build();
    // Set 39 belongs to the last player, so it stands as the sample for the build. The flag keeps
    // a failure from any pass until the loop is over.
    dressed = dressed && manager.Set(39) && manager.Set(39)->nameTexture && manager.MaskCount() == 4;
    // Releasing inside the loop makes it part of the timed pass, and the next manager does not
    // build on top of these textures.
    manager.ReleaseTextures();
  }
  // The player entries and game setup are globals, so they are cleared for whatever runs next in
  // this process.
  RENDER_ResetPlayerObjects();
  std::memset(&g_GameSetup.data, 0, sizeof g_GameSetup.data);
  if (!dressed) state.SkipWithError("a player was left without his textures");
}
BENCHMARK(BM_UniformBuild_Gelvaro)->Unit(benchmark::kMillisecond);

}  // namespace
