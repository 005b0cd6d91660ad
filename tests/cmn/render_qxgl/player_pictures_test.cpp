// The player textures as a player sees them: the default data's generator
// makes two uniforms and a few faces, the uniform and face managers build
// them on the host's device, and a jersey torso with its stamped logo, a
// printed name and a face are drawn and read back from the back buffer
// against a golden PNG.
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <fstream>

#include "cmn/ai/game_setup.h"
#include "cmn/render_qxgl/face_manager.h"
#include "cmn/render_qxgl/player_objects.h"
#include "cmn/render_qxgl/player_uniform.h"
#include "host/d3d8/adapter_profile.h"
#include "lib/cmn/render_qxgl/render.h"
#include "lib/cmn/render_qxgl/textures.h"
#include "lib/cmn/render_qxgl/viewport.h"
#include "player_data.h"
#include "player_sources.h"
#include "qxgl/back_buffer.h"
#include "qxgl/caps/caps.h"
#include "qxgl/core/library_hooks.h"
#include "qxgl/methods/golden_png.h"

namespace {

using namespace D3D8;
using namespace player_data;

// The back buffer and the golden picture are both squares of this size, and the rectangles drawn
// in the test are laid out for 256.
constexpr int kSize = 256;

// The fixture writes small source texts into a temporary folder, runs the archive builders on them
// and puts the results where the game looks for its files, so the managers in the test load real
// archives. The game setup and the player entries are global and are cleared on both sides of the
// test.
class PlayerPictures : public GameFolderTest {
 protected:
  void SetUp() override {
    // The base fixture goes first, since the folders used below depend on it.
    GameFolderTest::SetUp();
    RENDER_ResetPlayerObjects();
    std::memset(&g_GameSetup.data, 0, sizeof g_GameSetup.data);
    // The generator's texts for two uniforms and three faces.
    const std::filesystem::path sources = home.root / "sources";
    std::filesystem::create_directories(sources);
    // The faces text names the figure by its bare file name, so the figure is placed next to it.
    std::filesystem::copy_file(std::filesystem::path(GELVARO_DATA_DIR) / "gamedata/face.figure.txt",
                               sources / "face.figure.txt");
    // Each stream is a temporary that closes at the end of its statement, so the text is on disk
    // before a builder reads it.
    std::ofstream(sources / "jerseys.uniforms.txt") << "uniforms 4 4\nuniforms 1003 1003\nlogos 3 3\n";
    std::ofstream(sources / "faceKolt.faces.txt") << "model face.figure.txt 0\nfaces 5004 5001 5002\n";
    std::ofstream(sources / "masks.masks.txt") << "teams 3 4\n";
    Build(tools::buildUniformArchive, sources / "jerseys.uniforms.txt", UNIFORM_ARCHIVE);
    Build(tools::buildMaskArchive, sources / "masks.masks.txt", UNIFORM_MASK_ARCHIVE);
    Build(tools::buildFaceArchive, sources / "faceKolt.faces.txt", FACE_ARCHIVE);
  }
  void TearDown() override {
    // The renderer goes down while the library's memory hooks and the adapter profile are still in
    // place; only then are these removed and the remembered caps dropped, so another test starts
    // with its own.
    CRender::Shutdown();
    QXGL::SetAllocFunction(nullptr);
    QXGL::SetFreeFunction(nullptr);
    RemoveAdapterProfile();
    QXGL::ForgetCaps();
    RENDER_ResetPlayerObjects();
    std::memset(&g_GameSetup.data, 0, sizeof g_GameSetup.data);
    GameFolderTest::TearDown();
  }
  // Runs one builder and stores its bytes under the game folder. A failure shows the builder's own
  // error text, and nothing is written then.
  void Build(bool (*build)(const std::filesystem::path&, Bytes*, std::string*), const std::filesystem::path& source,
             const char* target) {
    Bytes bytes;
    std::string error;
    ASSERT_TRUE(build(source, &bytes, &error)) << error;
    WriteFile(Game(target), bytes);
  }
};

TEST_F(PlayerPictures, AStampedJerseyANameAndAFaceAsDrawn) {
  // The profile fixes the texture formats and the display mode on offer, and must be installed
  // before the device is created from it.
  AdapterProfile profile = HostAdapterProfile();
  profile.textureFormats = {D3DFMT_A8R8G8B8, D3DFMT_A1R5G5B5, D3DFMT_A4R4G4B4, D3DFMT_R5G6B5, D3DFMT_X8R8G8B8};
  profile.currentMode.Format = D3DFMT_X8R8G8B8;
  InstallAdapterProfile(profile);
  ASSERT_TRUE(CRender::CreateDevice(false));
  ASSERT_TRUE(CRender::Init(kSize, kSize, nullptr, false, 0));

  // Team 0 wears uniform 1003 (number 100, variant 3) with its own logo 3,
  // team 1 uniform 4 (number 0, variant 4) without one.
  g_GameSetup.data.teams[0].option8 = 100, g_GameSetup.data.teams[0].flags = 3;
  // The variant sits from bit 12 upwards in the team settings: 3 << 12 is 0x3000. The uniform ids
  // agree with number * 10 + variant, 100 * 10 + 3 = 1003 and 0 * 10 + 4 = 4.
  g_GameSetup.data.teamSettings[0] = 3u << 12;
  g_GameSetup.data.teams[1].option8 = 0, g_GameSetup.data.teamSettings[1] = 4u << 12;
  // The name is given in Windows-1252 bytes. It is shorter than the limit, so strncpy fills the
  // rest with zeros and the text is terminated.
  std::strncpy(RENDER_GetPlayerObject(0)->name, "\xC5STR\xD6M", RENDER_NAME_BYTES - 1);
  RENDER_GetPlayerObject(0)->faceId = 5002;
  PlayerUniformManager uniforms;
  uniforms.Build();
  FaceManager faces;
  faces.Build();

  // A missing file or set becomes a null texture here, so the ASSERTs below report it instead of
  // the test crashing.
  CTexture* torso = uniforms.TeamFile(0, 0) ? uniforms.TeamFile(0, 0)->FindTexture("TORS") : nullptr;
  CTexture* name = uniforms.Set(0) ? uniforms.Set(0)->nameTexture : nullptr;
  auto* faceFile = static_cast<CTextureFile*>(faces.GetResource(0));
  ASSERT_NE(torso, nullptr);
  ASSERT_NE(name, nullptr);
  ASSERT_NE(faceFile, nullptr);
  ASSERT_GT(faceFile->CreateTextures(true), 0);
  EXPECT_EQ(faces.FaceNumber(0), 5002);

  CRenderViewPort viewport(0, 0, kSize, kSize, 1, 100, nullptr, nullptr, 0, 0, 0);
  CRender::PushGameRenderState(4, 2);
  viewport.Begin();
  viewport.Clear();
  // Torso and face fill the two upper quarters of 128 by 128, and the name is a strip 256 wide and
  // 32 high below them. Moving a rectangle changes the golden picture.
  CRender::DrawTextureRect(0, 0, 0.0f, 128, 128, torso, 0xFFFFFFFFu);
  CRender::DrawTextureRect(128, 0, 0.0f, 256, 128, faceFile->GetTexture(0), 0xFFFFFFFFu);
  CRender::DrawTextureRect(0, 160, 0.0f, 256, 192, name, 0xFFFFFFFFu);
  viewport.End();
  CRender::PopGameRenderState(4);
  const std::vector<uint32_t> pixels = ReadLibraryBackBuffer(kSize);
  ASSERT_EQ(pixels.size(), static_cast<size_t>(kSize * kSize));
  EXPECT_EQ(goldentest::CompareWithGolden("player_textures", pixels, kSize), "");
  // The textures are released while the device still exists; TearDown shuts it down.
  faces.ReleaseModels();
  faces.ReleaseTextures();
  uniforms.ReleaseTextures();
}

}  // namespace
