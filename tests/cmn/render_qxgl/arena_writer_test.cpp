// The arena writer's glass layout and pane-box files read back by the game's
// readers, and its texts refused with the line at fault.
#include "arena_writer.h"

#include <gtest/gtest.h>

#include <cmath>
#include <fstream>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "arena_crowd.h"
#include "cmn/render_qxgl/crowd_stands.h"
#include "cmn/render_qxgl/glass_controller.h"
#include "cmn/render_qxgl/glass_panes.h"
#include "fuzz_seed.h"
#include "glass_layout.h"
#include "platform/memory/memory.h"

namespace {

using Bytes = std::vector<uint8_t>;

TEST(ArenaWriterGlass, GlassLayoutTextRoundTripsThroughTheController) {
  const std::string text =
      "# two bones\n"
      "bone glass_root 0 0 0 0 1 0\n"
      "\n"
      "bone north_a 10.5 4000 0 0 -3 2  # inward\n";
  Bytes file;
  std::string error;
  ASSERT_TRUE(tools::buildArenaFile("gls", text, &file, &error)) << error;
  // The file is a 4-byte head and one fixed-size record per bone; the comment and blank lines in
  // the text add nothing.
  ASSERT_EQ(file.size(), 4u + 2 * GLASS_BONE_RECORD);
  CGlassController* c = CGlassController::Create(file.data(), file.size(), 0, nullptr, nullptr);
  ASSERT_NE(c, nullptr);
  EXPECT_EQ(c->RootCount(), 1);
  EXPECT_EQ(c->Bone(1).rest.x, 10.5f);
  EXPECT_EQ(c->Bone(1).rest.z, 4000.0f);
  // The text gives the normal as 0 0 -3, and it comes back at unit length. The six numbers of a
  // bone are x, z, the three parts of the normal and the group.
  EXPECT_EQ(c->Bone(1).normal.z, -1.0f);
  EXPECT_EQ(c->Bone(1).group, 2);
  EXPECT_EQ(c->GroupCount(), 2);
  CGlassController::Delete(c);
}

// A box line holds the minimum corner and then the maximum, so 4.5, the fifth number, is max.y.
// The boxes keep the order of the text.
TEST(ArenaWriterGlass, PaneBoxTextRoundTripsThroughTheReader) {
  Bytes file;
  std::string error;
  ASSERT_TRUE(tools::buildArenaFile("pbb", "box -1 0 2 3 4.5 6\nbox 0 0 0 1 1 1\n", &file, &error)) << error;
  std::vector<PaneBox> boxes;
  ASSERT_TRUE(GLASS_ReadPaneBoxes(file.data(), file.size(), &boxes));
  ASSERT_EQ(boxes.size(), 2u);
  EXPECT_EQ(boxes[0].min.x, -1.0f);
  EXPECT_EQ(boxes[0].max.y, 4.5f);
  EXPECT_EQ(boxes[1].max.z, 1.0f);
}

// Blank lines count towards the reported line, as the cases with an empty line before the bad one
// show. A name of 32 characters, a negative group and a missing or extra number are all refused.
TEST(ArenaWriterGlass, RefusesBadTextWithItsLine) {
  const struct {
    const char* kind;
    std::string text;
    const char* line;
  } cases[] = {
      {"gls", "bone a 1 2 3 4 5 6\nbone b 1 2 3\n", "line 2"},
      {"gls", "\nbone a 1 2 3 4 5 -1\n", "line 2"},
      {"gls", "bone " + std::string(32, 'n') + " 1 2 3 4 5 6\n", "line 1"},
      {"gls", "bone a 1 2 3 4 5 6 7\n", "line 1"},
      {"gls", "box 1 2 3 4 5 6\n", "line 1"},
      {"pbb", "box 1 2 3 4 5 6\n\nbox 1 2 x 4 5 6\n", "line 3"},
      {"pbb", "bone a 1 2 3 4 5 6\n", "line 1"},
      {"obj", "", "unknown kind"},
  };
  for (const auto& t : cases) {
    Bytes file;
    std::string error;
    EXPECT_FALSE(tools::buildArenaFile(t.kind, t.text, &file, &error)) << t.text;
    EXPECT_NE(error.find(t.line), std::string::npos) << error;
  }
  // This goes straight to the layout writer, which has to refuse a list of 256 bones itself, with
  // no text reader in front of it.
  std::vector<tools::GlassBoneSpec> many(256);
  Bytes file;
  std::string error;
  EXPECT_FALSE(tools::writeGlassLayout(many, &file, &error));
}

TEST(ArenaWriterGlass, FuzzSeedsComeFromTheWriter) {
  ExpectFuzzSeed("glass_layout", "ring.gls", RingLayout());
  Bytes boxes;
  // The three boxes stand side by side along x from -500 to 100, each 200 wide and sharing an edge
  // with the next.
  tools::writePaneBoxes({{{-500, 0, 3990}, {-300, 200, 4010}}, {{-300, 0, 3990}, {-100, 200, 4010}},
                         {{-100, 0, 3990}, {100, 200, 4010}}},
                        &boxes);
  ExpectFuzzSeed("pane_boxes", "three_panes.pbb", boxes);
}

// A file that cannot be opened gives an empty string and no error, so a missing file is noticed
// only when the caller's parse or checks fail.
std::string CrowdDataText(const char* name) {
  std::ifstream in(std::string(GELVARO_DATA_DIR) + "/gamedata/arena/" + name);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

// The tree check and the crowd_tree fuzz seed both use this plan, so changing a number here
// changes the seed's bytes too.
const char kSmallPlan[] =
    "outline 2040 4800 960  # the league rink\n"
    "ring 440 800 170 400 4 200 2 5\n";

TEST(ArenaWriterCrowd, TheDefaultPlanSeatsAboutThirtyThousandInAboutFiveHundredBlocks) {
  tools::CrowdPlanSpec plan;
  std::vector<tools::CrowdNodeSpec> nodes;
  std::string error;
  ASSERT_TRUE(tools::readCrowdPlanText(CrowdDataText("crowd.plan.txt"), &plan, &error)) << error;
  // Both widths must give a valid tree with roughly the same crowd; only halfWidth changes, the
  // rest of the plan stays as read from the file.
  for (double width : {2040.0, 2400.0}) {
    plan.halfWidth = width;
    ASSERT_TRUE(tools::buildCrowdTree(plan, &nodes, &error)) << error;
    EXPECT_TRUE(tools::checkCrowdTree(nodes, &error)) << error;
    int persons = 0, leaves = 0;
    float nearest = 1e9f;
    for (const auto& node : nodes) {
      leaves += node.leaf;
      persons += static_cast<int>(node.persons.size());
      for (const auto& p : node.persons) {
        // Nobody sits on the ice: every seat is behind the boards.
        const float outX = std::fabs(p.x) - static_cast<float>(width), outZ = std::fabs(p.z) - 4800.0f;
        // A seat is outside when it lies beyond either side, hence the larger of the two
        // distances. At width 2040 a seat at x = 2500, z = 0 gives 460 and -4800, so 460; centre
        // ice would give -2040 and fail.
        nearest = std::min(nearest, std::max(outX, outZ));
      }
    }
    EXPECT_NEAR(persons, 30000, 3000) << width;
    EXPECT_NEAR(leaves, 500, 50) << width;
    EXPECT_GT(nearest, 0.0f) << width;
  }
  // Every node's box holds its children's, and the game walks it with its 20-node stack.
  Bytes file;
  ASSERT_TRUE(tools::buildArenaFile("cwd", CrowdDataText("crowd.plan.txt"), &file, &error)) << error;
  // This is a plain TEST without GameSideFixture, so the memory system is started here, before
  // RENDER_New allocates the container.
  ASSERT_TRUE(CNSMem::Init());
  CNSMem::Get(0);
  auto* container = RENDER_New<CrowdTreeContainer>("CrowdTreeContainer");
  ASSERT_TRUE(container->Parse(file.data(), static_cast<int32_t>(file.size()), 1.0f));
  EXPECT_LE(CROWD_WalkDepth(container->Root()), CROWD_WALK_STACK);
  EXPECT_NEAR(container->PersonCount(), 30000, 3000);
  CRenderObj::Delete(container);
}

TEST(ArenaWriterCrowd, ClipTextRoundTripsThroughTheClipTable) {
  Bytes file;
  std::string error;
  ASSERT_TRUE(tools::buildArenaFile("cam", CrowdDataText("crowd.clips.txt"), &file, &error)) << error;
  CrowdClipTable table;
  ASSERT_TRUE(table.Bind(file.data(), static_cast<int32_t>(file.size())));
  EXPECT_EQ(table.count, CROWD_CLIPS);
  for (int i = 0; i < CROWD_CLIPS; ++i) {
    ASSERT_NE(table.Clip(i), nullptr);
    // The name field need not end in a zero byte, so a fixed 12 characters are copied before the
    // comparison, which ignores case.
    EXPECT_STRCASEEQ(std::string(table.Clip(i)->name, 12).c_str(), CrowdClipTable::kNames[i]) << "its own record";
    EXPECT_GT(table.Clip(i)->last, table.Clip(i)->first);
    // The person models hold a variation for every frame played.
    EXPECT_LE(table.Clip(i)->last, 64) << "a model holds at most 65 variations";
  }
  ASSERT_TRUE(tools::buildArenaFile("cam", "word 7\nclip ABCDEFGHIJKLMNOP 3 9\n", &file, &error)) << error;
  // The layout is the word, the clip count, a 16-byte name, then the first and last frame. The
  // numbers are 32-bit little-endian, which makes 32 bytes for one clip.
  const Bytes expected = {7, 0, 0, 0, 1, 0, 0, 0, 'A', 'B', 'C', 'D', 'E', 'F', 'G', 'H', 'I', 'J', 'K', 'L',
                          'M', 'N', 'O', 'P', 3, 0, 0, 0, 9, 0, 0, 0};
  EXPECT_EQ(file, expected) << "a 16-character name fills its field, unterminated";
}

namespace crowd_atlas {

constexpr int kWidth = tools::kCrowdAtlasWidth;
constexpr int kHeight = tools::kCrowdAtlasHeight;

// The texel a linear filter starts from at (u, v), and whether the four it
// blends are of one colour (that colour in *colour).
bool OneColourAt(const std::vector<uint32_t>& atlas, float u, float v, uint32_t* colour) {
  // Texel centres lie at half positions, so half a texel is taken off before rounding down. If u *
  // kWidth is 10.3, then x0 is 9 and the filter blends texels 9 and 10.
  const int x0 = static_cast<int>(std::floor(u * kWidth - 0.5f)), y0 = static_cast<int>(std::floor(v * kHeight - 0.5f));
  // A block of 2x2 texels that would leave the atlas counts as a failure; no wrapping or clamping
  // is modelled, and *colour stays unwritten.
  if (x0 < 0 || y0 < 0 || x0 + 1 >= kWidth || y0 + 1 >= kHeight) return false;
  *colour = atlas[static_cast<size_t>(y0) * kWidth + x0];
  for (int dy = 0; dy < 2; ++dy)
    for (int dx = 0; dx < 2; ++dx)
      if (atlas[static_cast<size_t>(y0 + dy) * kWidth + x0 + dx] != *colour) return false;
  return true;
}

}  // namespace crowd_atlas

// The atlas is a texture the device takes (sides of a power of two), and
// each look's colours lie in the bands of the cell the game's offset for
// that look points to; no two looks share a shirt.
TEST(ArenaWriterCrowd, EveryLookFillsTheAtlasCellTheGameMovesItsTexturesTo) {
  using crowd_atlas::kHeight;
  using crowd_atlas::kWidth;
  // A power of two shares no bit with the number below it: 64 & 63 is 0, while 96 & 95 is 64.
  static_assert((kWidth & (kWidth - 1)) == 0 && (kHeight & (kHeight - 1)) == 0);
  const std::vector<uint32_t> atlas = tools::crowdAtlasPixels();
  ASSERT_EQ(atlas.size(), static_cast<size_t>(kWidth * kHeight));
  std::set<uint32_t> shirts;
  // Band centres of a cell's height: hair, skin, shirt, trousers.
  const float bands[4] = {1.5f / 16, 5 / 16.0f, 9.5f / 16, 14 / 16.0f};
  for (int look = 0; look < CROWD_LOOKS; ++look) {
    // If the look's cell were not written, these negative values would put the sample outside the
    // atlas and fail the assertion below.
    float u = -1, v = -1;
    CROWD_LookCell(look, &u, &v);
    const tools::CrowdLook colours = tools::crowdLook(look);
    const uint32_t expected[4] = {colours.hair, colours.skin, colours.shirt, colours.trousers};
    for (int band = 0; band < 4; ++band) {
      uint32_t colour = 0;
      // A cell is a third of the atlas high, so the band centre is divided by 3: the shirt at 9.5
      // / 16 lies about 0.198 from v. The 1/12 moves the sample in from the cell's edge.
      ASSERT_TRUE(crowd_atlas::OneColourAt(atlas, u + 1 / 12.0f, v + bands[band] / 3, &colour)) << look;
      EXPECT_EQ(colour, expected[band]) << "look " << look << " band " << band;
    }
    shirts.insert(colours.shirt);
  }
  // The set drops duplicates, so one shirt colour used by two looks would leave it smaller than
  // CROWD_LOOKS.
  EXPECT_EQ(shirts.size(), static_cast<size_t>(CROWD_LOOKS));
}

TEST(ArenaWriterCrowd, TheCheckFindsSeatsAndNodesOutsideTheirBoxes) {
  std::vector<tools::CrowdNodeSpec> nodes;
  tools::CrowdPlanSpec plan;
  std::string error;
  ASSERT_TRUE(tools::readCrowdPlanText(kSmallPlan, &plan, &error)) << error;
  ASSERT_TRUE(tools::buildCrowdTree(plan, &nodes, &error)) << error;
  // The unchanged tree has to pass first, so that each refusal below comes from the one change
  // made to a copy.
  ASSERT_TRUE(tools::checkCrowdTree(nodes, &error)) << error;
  // Node 0 must be an inner node, because the later steps shrink its box around its children and
  // overwrite its first child index.
  ASSERT_FALSE(nodes[0].leaf);
  std::vector<tools::CrowdNodeSpec> seatOut = nodes, nodeOut = nodes;
  for (auto& node : seatOut)
    if (node.leaf) {
      // One seat, the first in the first leaf found, is lifted 1 above the leaf's box. The error
      // must name it as person 0.
      node.persons[0].y = node.max[1] + 1;
      break;
    }
  EXPECT_FALSE(tools::checkCrowdTree(seatOut, &error));
  EXPECT_NE(error.find("person 0"), std::string::npos) << error;
  nodeOut[0].max[0] -= 100;
  EXPECT_FALSE(tools::checkCrowdTree(nodeOut, &error));
  EXPECT_NE(error.find("parent 0"), std::string::npos) << error;
  std::vector<tools::CrowdNodeSpec> loop = nodes;
  // The root becomes its own first child. The writer has to detect this, since following the child
  // indices would otherwise never end.
  loop[0].children[0] = 0;
  Bytes file;
  EXPECT_FALSE(tools::writeCrowdTree(loop, &file, &error)) << "a node reached twice";
}

// Faults tied to one line name it, while a plan with no outline or no seats is refused as a whole.
// A clip must end after it starts, so 5 5 fails, and a 17-character name is one too long for its
// field.
TEST(ArenaWriterCrowd, RefusesBadCrowdTextWithItsLine) {
  const struct {
    const char* kind;
    std::string text;
    const char* line;
  } cases[] = {
      {"cwd", "ring 440 800 170 400 4 200 2 5\n", "no outline"},
      {"cwd", "outline 2040 4800 960\nring 440 800 170 400 0 200 2 5\n", "line 2"},
      {"cwd", "outline 2040 4800 960\nring 800 440 170 400 4 200 2 5\n", "line 2"},
      {"cwd", "outline 900 4800 960\n", "line 1"},
      {"cwd", "outline 2040 4800 960\n", "seats nobody"},
      {"cwd", "outline 2040 4800 960\nseat 1 2 3\n", "line 2"},
      {"cam", "clip CDM04_SITIDL 5 5\n", "line 1"},
      {"cam", "\nclip ABCDEFGHIJKLMNOPQ 1 5\n", "line 2"},
      {"cam", "clip CDM04_SITIDL -1 5\n", "line 1"},
      {"cam", "word x\n", "line 1"},
  };
  for (const auto& t : cases) {
    Bytes file;
    // A fresh error string for each case keeps an earlier message from satisfying the search
    // below.
    std::string error;
    EXPECT_FALSE(tools::buildArenaFile(t.kind, t.text, &file, &error)) << t.text;
    EXPECT_NE(error.find(t.line), std::string::npos) << t.text << ": " << error;
  }
}

// The seeds are rebuilt from kSmallPlan and crowd.clips.txt, so an edit to either, or to the
// writer's format, means that the stored seeds must follow.
TEST(ArenaWriterCrowd, FuzzSeedsComeFromTheWriter) {
  Bytes tree, clips;
  std::string error;
  ASSERT_TRUE(tools::buildArenaFile("cwd", kSmallPlan, &tree, &error)) << error;
  ASSERT_TRUE(tools::buildArenaFile("cam", CrowdDataText("crowd.clips.txt"), &clips, &error)) << error;
  ExpectFuzzSeed("crowd_tree", "small.cwd", tree);
  ExpectFuzzSeed("crowd_clips", "anims.cam", clips);
}

}  // namespace
