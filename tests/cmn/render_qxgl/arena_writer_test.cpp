// The arena writer's glass layout and pane-box files read back by the game's
// readers, and its texts refused with the line at fault.
#include "arena_writer.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "cmn/render_qxgl/glass_controller.h"
#include "cmn/render_qxgl/glass_panes.h"
#include "fuzz_seed.h"
#include "glass_layout.h"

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
  ASSERT_EQ(file.size(), 4u + 2 * GLASS_BONE_RECORD);
  CGlassController* c = CGlassController::Create(file.data(), file.size(), 0, nullptr, nullptr);
  ASSERT_NE(c, nullptr);
  EXPECT_EQ(c->RootCount(), 1);
  EXPECT_EQ(c->Bone(1).rest.x, 10.5f);
  EXPECT_EQ(c->Bone(1).rest.z, 4000.0f);
  EXPECT_EQ(c->Bone(1).normal.z, -1.0f);
  EXPECT_EQ(c->Bone(1).group, 2);
  EXPECT_EQ(c->GroupCount(), 2);
  CGlassController::Delete(c);
}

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
  std::vector<tools::GlassBoneSpec> many(256);
  Bytes file;
  std::string error;
  EXPECT_FALSE(tools::writeGlassLayout(many, &file, &error));
}

TEST(ArenaWriterGlass, FuzzSeedsComeFromTheWriter) {
  ExpectFuzzSeed("glass_layout", "ring.gls", RingLayout());
  Bytes boxes;
  tools::writePaneBoxes({{{-500, 0, 3990}, {-300, 200, 4010}}, {{-300, 0, 3990}, {-100, 200, 4010}},
                         {{-100, 0, 3990}, {100, 200, 4010}}},
                        &boxes);
  ExpectFuzzSeed("pane_boxes", "three_panes.pbb", boxes);
}

}  // namespace
