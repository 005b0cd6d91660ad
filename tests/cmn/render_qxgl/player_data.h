#pragma once
// Archives of the player data made in a test: split model members from a
// model text, shape files of flat or drawn pictures, packed members, nested
// archives, and files under the game folder.

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>
#include <vector>

#include "anim/skeleton/anim_buffer.h"
#include "anim/skeleton/skeleton.h"
#include "modgen/model_encoder.h"
#include "modgen/module_text.h"
#include "modgen/module_writer.h"
#include "platform/files/bigfile.h"
#include "platform/files/pack.h"
#include "platform/files/file.h"
#include "platform/files/fileloc.h"
#include "platform/image/shape.h"
#include "platform/image/shape_file.h"
#include "platform/memory/memory.h"
#include "platform/settings/settings.h"
#include "temp_home.h"

namespace player_data {

using Bytes = std::vector<uint8_t>;

inline std::string ReadData(const std::string& name) {
  std::ifstream file(std::string(GELVARO_DATA_DIR) + "/gamedata/" + name);
  std::stringstream text;
  text << file.rdbuf();
  return text.str();
}

// The model text's module split into its ".ord" and ".orl" members.
inline std::pair<Bytes, Bytes> SplitModel(const std::string& modelText, const std::string& name) {
  std::string text, error;
  modgen::Module module;
  modgen::Written written;
  EXPECT_TRUE(modgen::ModelModuleText(modelText, name, &text, &error) &&
              modgen::parseModuleText(text, name, &module, &error) && modgen::writeModule(module, &written, &error))
      << error;
  const auto split = written.bytes.begin() + written.dataStart;
  return {Bytes(written.bytes.begin(), split), Bytes(split, written.bytes.end())};
}

// The skater figure's model, split.
inline const std::pair<Bytes, Bytes>& Figure() {
  static const std::pair<Bytes, Bytes> figure = SplitModel(ReadData("players.viv/player2.model.txt"), "player2");
  return figure;
}

struct Picture {
  const char* name;  // up to four characters
  int width, height;
  std::function<uint32_t(int, int)> pixel;  // 8888
};

// A shape file of 32-bit pictures.
inline Bytes ShapeFile(const std::vector<Picture>& pictures) {
  std::vector<Shape*> shapes;
  std::vector<FshEntry> entries;
  for (const Picture& p : pictures) {
    Shape* shape = SHAPE_create(p.width, p.height, 32, 0, 0, 0, 0, 64);
    for (int y = 0; y < p.height; ++y)
      for (int x = 0; x < p.width; ++x) SHAPE_setpixel(shape, x, y, 0, p.pixel(x, y));
    shapes.push_back(shape);
    FshEntry entry = {};
    for (int i = 0; i < 4 && p.name[i]; ++i) entry.name[i] = p.name[i];
    entry.shape = shape;
    entries.push_back(entry);
  }
  const int64_t size = FSH_write(entries.data(), static_cast<int>(entries.size()), "G264", nullptr, 0);
  Bytes out(static_cast<size_t>(size));
  FSH_write(entries.data(), static_cast<int>(entries.size()), "G264", out.data(), size);
  for (Shape* shape : shapes) SHAPE_free(shape);
  return out;
}

inline Picture Flat(const char* name, int width, int height, uint32_t colour) {
  return Picture{name, width, height, [colour](int, int) { return colour; }};
}

inline Bytes Packed(const Bytes& bytes) {
  Bytes out(PACK_bound(bytes.size()));
  const int32_t size = PACK_packheader(out.data(), static_cast<int32_t>(bytes.size()), bytes.data());
  out.resize(static_cast<size_t>(size));
  return out;
}

inline Bytes Archive(const std::vector<BigfMember>& members) {
  Bytes image;
  EXPECT_TRUE(BIGF_build({}, members, &image));
  return image;
}

inline void WriteFile(const std::filesystem::path& path, const Bytes& bytes) {
  std::filesystem::create_directories(path.parent_path());
  std::ofstream out(path, std::ios::binary);
  out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

// A colour for a seed whose channels repeat their nibble: the 4444 textures
// that files convert to without a device keep it.
inline uint32_t Colour(uint32_t seed) {
  const uint32_t bits = seed * 2654435761u >> 20;
  uint32_t colour = 0xFF000000u;
  for (int c = 0; c < 3; ++c) colour |= ((bits >> (4 * c)) & 0xF) * 0x11u << (8 * c);
  return colour;
}

// A pixel of an 8888 or a 4444 entry as 8888.
inline uint32_t Wide(const Shape* entry, uint32_t pixel) {
  if (entry->type() != SHAPE_4444) return pixel;
  uint32_t colour = 0;
  for (int c = 0; c < 4; ++c) colour |= ((pixel >> (4 * c)) & 0xF) * 0x11u << (8 * c);
  return colour;
}

// The shared bone buffer the skinned models link to, held for a scope (the
// match start holds it in the game).
struct BoneBuffer {
  BoneBuffer() { held = CSkeleton::InitMaxBones(50) == 1; }
  ~BoneBuffer() {
    if (held) QXGLAnimationBuffer_Release();
  }
  BoneBuffer(const BoneBuffer&) = delete;
  BoneBuffer& operator=(const BoneBuffer&) = delete;
  bool held = false;
};

// A test with the game heap and a game folder of its own.
class GameFolderTest : public testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(CNSMem::Init());
    CNSMem::Get(0);
    std::memset(&g_Settings, 0, sizeof(g_Settings));
    std::snprintf(g_Settings.gameFolder, SETTINGS_PATH, "%s/", (home.root / "game").c_str());
    FILELOC_start();
  }
  void TearDown() override { FILE_shutdown(); }
  std::filesystem::path Game(const std::string& path) const { return home.root / "game" / path; }
  TempHome home;
};

}  // namespace player_data
