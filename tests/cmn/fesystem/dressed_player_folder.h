#pragma once
// A scratch game folder with what a dressed front-end player loads, made by
// the default data's generators: two uniforms, the team masks, the default
// face, the player models, the create-player art and the front-end animation
// list. The player's loads are finished by hand from the folder's files.

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "archive_files.h"
#include "cmn/render_qxgl/face_manager.h"
#include "cmn/render_qxgl/player_uniform.h"
#include "fe_game_folder.h"
#include "manual_load_source.h"
#include "platform/files/fileloc.h"
#include "platform/memory/heap.h"
#include "player_sources.h"

class DressedPlayerFolder : public FEGameFolder {
 protected:
  void SetUp() override {
    FEGameFolder::SetUp();
    if (HasFatalFailure()) return;
    namespace fs = std::filesystem;
    const fs::path data = GELVARO_DATA_DIR;
    const fs::path sources = home.root / "sources";
    fs::create_directories(sources);
    fs::copy_file(data / "gamedata/face.figure.txt", sources / "face.figure.txt");
    std::ofstream(sources / "jerseys.uniforms.txt") << "uniforms 20 20\nuniforms 30 30\nlogos 3 3\n";
    std::ofstream(sources / "faceKolt.faces.txt") << "model face.figure.txt 0\nfaces 5004\n";
    std::ofstream(sources / "masks.masks.txt") << "teams 2 3\n";
    Build(tools::buildUniformArchive, sources / "jerseys.uniforms.txt", UNIFORM_ARCHIVE);
    Build(tools::buildMaskArchive, sources / "masks.masks.txt", UNIFORM_MASK_ARCHIVE);
    Build(tools::buildFaceArchive, sources / "faceKolt.faces.txt", FACE_ARCHIVE);
    std::string error;
    std::vector<BigfMember> models = {{"rows.modelset.txt", {}}, {"player2.model.txt", {}}, {"goalie2.model.txt", {}}};
    ASSERT_TRUE(CachedBuildModelMembers(data / "gamedata" / "players.viv", models, error)) << error;
    writeArchive(game / "gamedata" / "players.viv", models);
    std::vector<BigfMember> art;
    for (const auto& entry : fs::directory_iterator(data / "fe" / "CP_Art.viv"))
      art.push_back({entry.path().filename().string(), {}});
    ASSERT_TRUE(tools::buildPictureMembers(data / "fe" / "CP_Art.viv", art, error)) << error;
    writeArchive(game / "fe" / "CP_Art.viv", art);
    std::ifstream anims(data / "db" / "tuning.viv" / "playeranims.txt");
    std::string text((std::istreambuf_iterator<char>(anims)), std::istreambuf_iterator<char>());
    writeArchive(game / "db" / "tuning.viv", {{"playeranims.txt", textOf(text)}});
  }
  void Build(bool (*build)(const std::filesystem::path&, Bytes*, std::string*), const std::filesystem::path& source,
             const char* target) {
    Bytes bytes;
    std::string error;
    ASSERT_TRUE(build(source, &bytes, &error)) << error;
    writeFile(game / target, bytes);
  }
  // Every pending load finished with its file's bytes as the loader reads them.
  void FinishLoads() {
    for (size_t i = 0; i < source.live.size(); ++i) {
      if (source.live[i]->state != ManualLoadSource::kWorking) continue;
      int32_t length = 0;
      void* block = FILELOC_loadpacklen(source.live[i]->path.c_str(), 0, &length);
      ASSERT_NE(block, nullptr) << source.live[i]->path;
      const auto* bytes = static_cast<const uint8_t*>(block);
      source.Finish(i, std::vector<uint8_t>(bytes, bytes + length));
      MEM_free(block);
    }
  }

  ManualLoadSource source;
};
