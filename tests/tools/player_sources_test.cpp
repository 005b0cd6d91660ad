// The default data's player archives: every uniform id, logo and team mask
// of the default league finds its members, the faces and model rows unpack
// and build as the game reads them, and model sets refuse what they cannot
// make.
#include "player_sources.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <fstream>
#include <set>
#include <sstream>

#include "archive_files.h"
#include "cmn/render_qxgl/face_manager.h"
#include "cmn/render_qxgl/player_file_manager.h"
#include "cmn/render_qxgl/player_uniform.h"
#include "data_source.h"
#include "platform/files/bigfile.h"
#include "platform/files/pack.h"
#include "platform/image/shape.h"
#include "platform/image/shape_file.h"
#include "platform/memory/heap.h"
#include "platform/memory/memory.h"

namespace {

namespace fs = std::filesystem;
const fs::path kData = fs::path(GELVARO_DATA_DIR);

Bytes Build(bool (*build)(const fs::path&, Bytes*, std::string*), const fs::path& source) {
  Bytes bytes;
  std::string error;
  EXPECT_TRUE(build(source, &bytes, &error)) << error;
  return bytes;
}

// The team ids of the default league's database source.
std::set<int> LeagueTeams() {
  std::ifstream in(kData / "db" / "db.viv" / "gelvaro.dbgen");
  std::set<int> teams;
  for (std::string line; std::getline(in, line);) {
    std::istringstream words(line);
    std::string key;
    int id;
    if (words >> key >> id && key == "team") teams.insert(id);
  }
  return teams;
}

std::string Name(const char* format, int number) {
  char name[32];
  std::snprintf(name, sizeof name, format, number);
  return name;
}

class PlayerSources : public testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(CNSMem::Init());
    CNSMem::Get(0);
  }
};

// The name on a player's back is printed glyph by glyph into a 512 x 64
// picture that spans the back's name panel: the letters are sized for it,
// twelve across, each letter's ink over two thirds of the height and no
// stroke narrower than 8 of the picture's columns, so a name reads across
// the panel rather than as a speck or a row of hairlines.
TEST_F(PlayerSources, TheNameLettersFillTheNamePicturesHeight) {
  const Bytes jerseys = Build(tools::buildUniformArchive, kData / "gamedata" / "jerseys.uniforms.txt");
  const Bytes uniform = memberOf(jerseys, Name("uni%04d.viv", 10 * *LeagueTeams().begin()));
  void *jersey = nullptr, *gloves = nullptr, *letters = nullptr;
  ASSERT_TRUE(CPlayerUniform::UnpackUniformArchive(uniform.data(), uniform.size(), &jersey, &gloves, &letters, 0));
  for (char c : std::string("AMW1")) {
    const Shape* glyph = SHAPE_findbyname(letters, (std::string("PNM") + c).c_str());
    ASSERT_NE(glyph, nullptr) << c;
    EXPECT_EQ(512 / glyph->width, 12) << c;
    EXPECT_EQ(glyph->height, 64) << c;
    int top = glyph->height, bottom = -1, narrowest = glyph->width;
    for (int y = 0; y < glyph->height; ++y) {
      for (int x = 0, run = 0; x <= glyph->width; ++x) {
        if (x < glyph->width && SHAPE_getpixel(glyph, x, y, 0) >> 24) {
          top = std::min(top, y), bottom = std::max(bottom, y);
          ++run;
        } else if (run > 0) {
          narrowest = std::min(narrowest, run);
          run = 0;
        }
      }
    }
    EXPECT_GE(bottom - top + 1, 42) << c;
    EXPECT_GE(narrowest, 8) << c;
  }
  for (void* block : {jersey, gloves, letters}) MEM_free(block);
}

// The glove picture the glove models wrap, read at the places the models
// map: the cuff (top 10 rows of 32) in the jersey's main colour with a trim
// stripe, the back of the hand in the trim colour parted by seams of half
// its brightness, and four fingers across the bottom 8 rows.
TEST_F(PlayerSources, TheGlovePictureHasACuffPaddedRollsAndFourFingers) {
  const Bytes jerseys = Build(tools::buildUniformArchive, kData / "gamedata" / "jerseys.uniforms.txt");
  const Bytes uniform = memberOf(jerseys, Name("uni%04d.viv", 10 * *LeagueTeams().begin()));
  void *jersey = nullptr, *gloves = nullptr, *letters = nullptr;
  ASSERT_TRUE(CPlayerUniform::UnpackUniformArchive(uniform.data(), uniform.size(), &jersey, &gloves, &letters, 0));
  const Shape* glove = SHAPE_findbyname(gloves, "GLOV");
  const Shape* torso = SHAPE_findbyname(jersey, "TORS");
  ASSERT_TRUE(glove && torso);
  ASSERT_EQ(glove->width, 32);
  ASSERT_EQ(glove->height, 32);
  const uint32_t main = SHAPE_getpixel(torso, 1, 1, 0);
  const uint32_t trim = SHAPE_getpixel(glove, 16, 12, 0);
  const uint32_t seam = (trim & 0xFF000000u) | (trim >> 1 & 0x007F7F7Fu);
  ASSERT_NE(main, trim);
  const struct {
    int x, y;
    uint32_t colour;
    const char* what;
  } places[] = {
      {5, 1, main, "cuff"},          {5, 3, trim, "cuff stripe"},   {5, 9, main, "cuff's last row"},
      {20, 14, seam, "first roll seam"}, {20, 19, seam, "second roll seam"}, {20, 24, seam, "knuckle seam"},
      {8, 28, seam, "first finger seam"}, {24, 28, seam, "last finger seam"}, {4, 28, trim, "first finger"},
      {28, 31, trim, "little finger"},
  };
  for (const auto& place : places)
    EXPECT_EQ(SHAPE_getpixel(glove, place.x, place.y, 0), place.colour) << place.what;
  for (void* block : {jersey, gloves, letters}) MEM_free(block);
}

// The contrast of two opaque colours as the web's accessibility guidelines
// define it: relative luminances from linear sRGB, (brighter + 0.05) over
// (darker + 0.05).
double NumberContrast(uint32_t a, uint32_t b) {
  const auto luminance = [](uint32_t colour) {
    double sum = 0;
    const double weights[3] = {0.2126, 0.7152, 0.0722};
    for (int c = 0; c < 3; ++c) {
      const double v = (colour >> (16 - 8 * c) & 0xFF) / 255.0;
      sum += weights[c] * (v <= 0.04045 ? v / 12.92 : std::pow((v + 0.055) / 1.055, 2.4));
    }
    return sum;
  };
  const double la = luminance(a), lb = luminance(b);
  return (std::max(la, lb) + 0.05) / (std::min(la, lb) + 0.05);
}

// Every jersey of the default league, home and away, prints its numbers in
// one ink that stands out from the jersey's main colour (the panel on the
// back they are printed on) by at least 3:1, each digit's ink at least 12 of
// its picture's 16 rows tall, and no stroke narrower than 3 columns: a "1"
// is no hairline.
TEST_F(PlayerSources, EveryJerseysNumbersStandOutFromItsMainColourInBoldStrokes) {
  const Bytes jerseys = Build(tools::buildUniformArchive, kData / "gamedata" / "jerseys.uniforms.txt");
  double least = 21;
  for (int team : LeagueTeams()) {
    for (int variant : {0, 1}) {
      const Bytes uniform = memberOf(jerseys, Name("uni%04d.viv", 10 * team + variant));
      void *jersey = nullptr, *gloves = nullptr, *letters = nullptr;
      ASSERT_TRUE(CPlayerUniform::UnpackUniformArchive(uniform.data(), uniform.size(), &jersey, &gloves, &letters, 0));
      const Shape* torso = SHAPE_findbyname(jersey, "TORS");
      ASSERT_NE(torso, nullptr);
      const uint32_t main = SHAPE_getpixel(torso, 1, 1, 0);
      std::set<uint32_t> inks;
      for (char digit = '0'; digit <= '9'; ++digit) {
        const Shape* number = SHAPE_findbyname(jersey, (std::string("NMA") + digit).c_str());
        ASSERT_NE(number, nullptr) << team << " " << digit;
        int top = number->height, bottom = -1, narrowest = number->width;
        for (int y = 0; y < number->height; ++y)
          for (int x = 0, run = 0; x <= number->width; ++x) {
            const uint32_t pixel = x < number->width ? SHAPE_getpixel(number, x, y, 0) : 0;
            if (pixel >> 24) {
              inks.insert(pixel);
              top = std::min(top, y), bottom = std::max(bottom, y);
              ++run;
            } else if (run > 0) {
              narrowest = std::min(narrowest, run);
              run = 0;
            }
          }
        EXPECT_GE(bottom - top + 1, 12) << team << " " << digit;
        EXPECT_GE(narrowest, 3) << team << " " << digit;
      }
      ASSERT_EQ(inks.size(), 1u) << team;
      const double contrast = NumberContrast(*inks.begin(), main);
      least = std::min(least, contrast);
      EXPECT_GE(contrast, 3.0) << "team " << team << " variant " << variant << std::hex << ": ink "
                               << *inks.begin() << " on " << main;
      for (void* block : {jersey, gloves, letters}) MEM_free(block);
    }
  }
  RecordProperty("least_contrast", std::to_string(least));
}

TEST_F(PlayerSources, EveryTeamOfTheDefaultLeagueFindsItsUniformLogoAndMask) {
  const std::set<int> teams = LeagueTeams();
  ASSERT_EQ(teams.size(), 93u);
  const Bytes jerseys = Build(tools::buildUniformArchive, kData / "gamedata" / "jerseys.uniforms.txt");
  const Bytes common = memberOf(jerseys, "common.viv");
  const Bytes masks = Build(tools::buildMaskArchive, kData / "gamedata" / "masks.masks.txt");
  // A league team's uniform number is its id: 10 x id plus the home (0) or
  // away (1) variant names its uniforms.
  for (int team : teams) {
    for (int variant : {0, 1}) {
      const Bytes uniform = memberOf(jerseys, Name("uni%04d.viv", 10 * team + variant));
      void *jersey = nullptr, *gloves = nullptr, *letters = nullptr;
      ASSERT_TRUE(CPlayerUniform::UnpackUniformArchive(uniform.data(), uniform.size(), &jersey, &gloves, &letters, 0))
          << team;
      ASSERT_TRUE(FSH_check(jersey, static_cast<size_t>(MEM_size(jersey)))) << team;
      EXPECT_NE(SHAPE_findbyname(jersey, "TORS"), nullptr);
      for (const char* name : {"HEL1", "HEL2", "HEL3", "HELM", "NMA0", "NMA9", "ARM5", "CAPN", "ASSN"})
        EXPECT_NE(SHAPE_findbyname(jersey, name), nullptr) << team << " " << name;
      for (char c : std::string("AZ1234")) EXPECT_NE(SHAPE_findbyname(letters, (std::string("PNM") + c).c_str()), nullptr);
      for (void* block : {jersey, gloves, letters}) MEM_free(block);
    }
    const Bytes logo = memberOf(common, Name("LOGO_%03d.fsh", team));
    EXPECT_TRUE(FSH_check(logo.data(), logo.size())) << team;
    const Bytes mask = memberOf(masks, Name("TMSK%04d.fsh", team));
    ASSERT_TRUE(FSH_check(mask.data(), mask.size())) << team;
    EXPECT_NE(SHAPE_findbyname(mask.data(), "HELM"), nullptr);
  }
  EXPECT_FALSE(memberOf(masks, "TMSK9999.fsh").empty()) << "team numbers from 100 up";
  const Bytes plyrcomn = memberOf(common, "plyrcomn.fsh");
  for (const char* name : {"GPHM", "HND0", "HND3", "EMAP"}) EXPECT_NE(SHAPE_findbyname(plyrcomn.data(), name), nullptr);
  for (const char* name : {"skate.fsh", "sticks.fsh"}) {
    const Bytes file = memberOf(common, name);
    ASSERT_TRUE(FSH_check(file.data(), file.size()));
    EXPECT_EQ(FSH_count(file.data()), 6);
  }
}

TEST_F(PlayerSources, EveryFaceUnpacksAndTheDefaultIsThere) {
  const Bytes faces = Build(tools::buildFaceArchive, kData / "gamedata" / "faceKolt.faces.txt");
  EXPECT_FALSE(memberOf(faces, "FACECMN.fsh").empty());
  ASSERT_FALSE(memberOf(faces, "FACE5004.viv").empty());
  for (int face : {5004, 5000, 5007, 5010, 5014, 5015, 5038, 5039, 5041, 5051}) {
    const Bytes member = memberOf(faces, Name("FACE%04d.viv", face));
    FaceBlocks blocks;
    ASSERT_TRUE(FaceManager::UnpackFaceArchive(member.data(), member.size(), &blocks, 0)) << face;
    EXPECT_TRUE(FSH_check(blocks.textureImage, static_cast<size_t>(blocks.textureSize)));
    blocks.Free();
  }
}

TEST_F(PlayerSources, ThePlayersArchiveHoldsEveryRowOfTheModelTable) {
  const fs::path folder = kData / "gamedata" / "players.viv";
  std::vector<BigfMember> members;
  for (const auto& entry : fs::directory_iterator(folder)) members.push_back({entry.path().filename().string(), {}});
  std::string error;
  ASSERT_TRUE(tools::buildModelMembers(folder, members, error)) << error;
  std::set<std::string> names;
  for (const BigfMember& member : members) {
    EXPECT_FALSE(member.data.empty()) << member.name;
    names.insert(member.name);
  }
  for (int row = 0; row < PLAYER_MODEL_ROWS; ++row)
    for (const char* extension : {".ord", ".orl"})
      EXPECT_TRUE(names.count(PLAYERMODEL_Row(row)->name + std::string(extension))) << PLAYERMODEL_Row(row)->name;
  EXPECT_EQ(names.size(), 2u * PLAYER_MODEL_ROWS);
}

TEST_F(PlayerSources, RenamingKeepsTheModelAndCutsItsTriangles) {
  const std::string text = "model box\npart body\nskinned box_skin software\nvertices\nindices 0 1 2 0 2 3 4 5 6\n";
  std::string out, error;
  ASSERT_TRUE(tools::renameModelText(text, "helmet", 2, &out, &error)) << error;
  EXPECT_EQ(out, "model helmet\npart body\nskinned helmet_skin software\nvertices\nindices 0 1 2 0 2 3\n");
  ASSERT_TRUE(tools::renameModelText(text, "all", 0, &out, &error));
  EXPECT_NE(out.find("indices 0 1 2 0 2 3 4 5 6"), std::string::npos);
  EXPECT_FALSE(tools::renameModelText(text, "many", 4, &out, &error)) << "only three triangles";
  EXPECT_FALSE(tools::renameModelText("part body\n", "x", 0, &out, &error)) << "no model line";
}

// The triangles kept are the first in the order of the meshes; a mesh left
// without any goes whole, up to the next mesh, part or model.
TEST_F(PlayerSources, CuttingKeepsTheFirstTrianglesAcrossMeshes) {
  const std::string text =
      "model fig\npart body\ntexture T T\nskinned fig_a software\nindices 0 1 2\n"
      "skinned fig_b software textured\ntars T\nindices 0 1 2 2 1 3\n"
      "geoprim M\nindices 4 5 6\npart other\ngeoprim N\nindices 7 8 9\n";
  const struct {
    int triangles;
    const char* kept;
  } cases[] = {
      {1, "model fig\npart body\ntexture T T\nskinned fig_a software\nindices 0 1 2\npart other\n"},
      {2, "model fig\npart body\ntexture T T\nskinned fig_a software\nindices 0 1 2\n"
          "skinned fig_b software textured\ntars T\nindices 0 1 2\npart other\n"},
      {4, "model fig\npart body\ntexture T T\nskinned fig_a software\nindices 0 1 2\n"
          "skinned fig_b software textured\ntars T\nindices 0 1 2 2 1 3\ngeoprim M\nindices 4 5 6\npart other\n"},
  };
  for (const auto& c : cases) {
    std::string out, error;
    ASSERT_TRUE(tools::renameModelText(text, "fig", c.triangles, &out, &error)) << c.triangles << ": " << error;
    EXPECT_EQ(out, c.kept) << c.triangles;
  }
  std::string out, error;
  ASSERT_TRUE(tools::renameModelText(text, "fig", 5, &out, &error)) << error;
  EXPECT_EQ(out, text) << "every triangle";
  EXPECT_FALSE(tools::renameModelText(text, "fig", 6, &out, &error)) << "only five triangles";
}

TEST_F(PlayerSources, ModelSetsRefuseOtherFoldersAndMalformedLines) {
  const fs::path folder = kData / "gamedata" / "players.viv";
  const struct {
    const char* text;
  } cases[] = {{"row ../players.viv/player2.model.txt 12\n"}, {"row player2.model.txt\n"}, {"row missing.model.txt 0\n"},
               {"row player2.model.txt 100000\n"}, {"row player2.model.txt 12 0\n"}, {"row player2.model.txt 12 65\n"},
               {"row player2.model.txt 12 4 5\n"}, {"row player2.model.txt+ 12\n"},
               {"row player2.model.txt+missing.model.txt 12\n"}, {"row player2.model.txt+rows.modelset.txt 12\n"},
               {"row player2.model.txt+../players.viv/stickl0_2.model.txt 12\n"}};
  for (const auto& c : cases) {
    const std::string text = c.text;
    std::vector<BigfMember> members = {{"x.modelset.txt", Bytes(text.begin(), text.end())}};
    std::string error;
    EXPECT_FALSE(tools::buildModelMembers(folder, members, error)) << c.text;
    EXPECT_FALSE(error.empty());
  }
}

// A row of several variations is one model text of that many models, each
// with labels of its own; a row replaces the folder's model text of its name.
TEST_F(PlayerSources, ModelSetRowsWithVariationsMakeOneModelAVariation) {
  const fs::path folder = kData / "gamedata" / "players.viv";
  const std::string text = "row player2.model.txt 12 3\nplayer2 player2.model.txt 24 2\n";
  std::vector<BigfMember> members = {{"player2.model.txt", {}}, {"x.modelset.txt", Bytes(text.begin(), text.end())}};
  std::vector<BigfMember> expanded;
  std::string error;
  ASSERT_TRUE(tools::expandModelSet(folder, members[1], &expanded, &error)) << error;
  ASSERT_EQ(expanded.size(), 2u);
  const std::string row(expanded[0].data.begin(), expanded[0].data.end());
  for (const char* line : {"model row.variation0\n", "model row.variation1\n", "model row.variation2\n",
                           "skinned row_v0_pelvis", "skinned row_v2_pelvis"})
    EXPECT_NE(row.find(line), std::string::npos) << line;
  EXPECT_EQ(row.find("row.variation3"), std::string::npos);
  ASSERT_TRUE(tools::buildModelMembers(folder, members, error)) << error;
  ASSERT_EQ(members.size(), 4u) << "row and player2, each .ord and .orl, the folder's player2 replaced";
  const std::string one = "row player2.model.txt 12\n";
  std::vector<BigfMember> single;
  ASSERT_TRUE(tools::expandModelSet(folder, {"y.modelset.txt", Bytes(one.begin(), one.end())}, &single, &error));
  const std::string plain(single[0].data.begin(), single[0].data.end());
  EXPECT_NE(plain.find("\nmodel row\n"), std::string::npos);
  EXPECT_EQ(plain.find("variation"), std::string::npos);
}

// A row's further models follow each variation's cut whole, each as one part
// named after its model, their labels the variation's own.
TEST_F(PlayerSources, ModelSetRowsAppendFurtherModelsAsPartsNamedAfterThem) {
  const fs::path folder = kData / "gamedata" / "players.viv";
  const std::string text = "row player2.model.txt+stickl0_2.model.txt+gstickr.model.txt 12 2\n";
  std::vector<BigfMember> members = {{"x.modelset.txt", Bytes(text.begin(), text.end())}};
  std::vector<BigfMember> expanded;
  std::string error;
  ASSERT_TRUE(tools::expandModelSet(folder, members[0], &expanded, &error)) << error;
  ASSERT_EQ(expanded.size(), 1u);
  const std::string row(expanded[0].data.begin(), expanded[0].data.end());
  const size_t second = row.find("model row.variation1\n");
  ASSERT_NE(second, std::string::npos);
  const struct {
    const char* line;
    bool inFirst;
  } lines[] = {{"\npart stickl0_2\nskinned row_v0_stickl0_2_stick software\n", true},
               {"\npart gstickr\nskinned row_v0_gstickr_stick software\n", true},
               {"\npart stickl0_2\nskinned row_v1_stickl0_2_stick software\n", false},
               {"\npart gstickr\nskinned row_v1_gstickr_stick software\n", false}};
  for (const auto& l : lines) {
    const size_t at = row.find(l.line);
    ASSERT_NE(at, std::string::npos) << l.line;
    EXPECT_EQ(at < second, l.inFirst) << l.line;
  }
  EXPECT_EQ(row.find("model stickl0_2"), std::string::npos);
  EXPECT_EQ(row.find("part body\nskinned row_v0_stickl0_2"), std::string::npos) << "the sticks' own part names go";
  // The cut keeps the body's first box alone; the sticks come whole.
  EXPECT_EQ(row.find("skinned row_v0_jersey"), std::string::npos);
  ASSERT_TRUE(tools::buildModelMembers(folder, members, error)) << error;
}

}  // namespace
