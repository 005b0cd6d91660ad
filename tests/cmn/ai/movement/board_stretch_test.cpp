#include "cmn/ai/movement/board_stretch.h"

#include <gtest/gtest.h>

#include "cmn/ai/world/ai_arena.h"

namespace {

class BoardStretch : public ::testing::Test {
 protected:
  void SetUp() override { saved_ = g_RinkExtents; }
  void TearDown() override { g_RinkExtents = saved_; }
  RinkExtents saved_{};
};

TEST_F(BoardStretch, APointIsOpenStrictlyInsideAStretchNarrowedBy240) {
  const struct {
    float halfWidth;
    int board;
    float x, z;
    bool open;
  } rows[] = {
      // Board 1 of the standard rink measures x: (-1829, -269) narrowed to (-1589, -509).
      {2040, 1, -1000, 0, true},   {2040, 1, -509, 0, false},  {2040, 1, -509.5f, 0, true},
      {2040, 1, -1589, 0, false},  {2040, 1, -1588.5f, 0, true}, {2040, 1, 0, 0, false},
      // Board 3 measures z: (1740, 2339) narrowed to (1980, 2099).
      {2040, 3, 0, 2000, true},    {2040, 3, 2000, 0, false},  {2040, 3, 0, 2099, false},
      // Board 7 of the standard rink: (1, 870) narrowed to (241, 630).
      {2040, 7, 300, 0, true},     {2040, 7, 241, 0, false},
      // The wide rink's lists: board 7's (0, 1143) narrows to (240, 903).
      {2400, 7, 800, 0, true},     {2040, 7, 800, 0, false},   {2160, 7, 800, 0, false},
      // Board 5 of the wide rink: (4402, 4761) narrows to (4642, 4521): nothing is open.
      {2400, 5, 0, 4600, false},
      // Corners, the middle and boards outside 0-8 have no stretches.
      {2040, 0, -1000, 2000, false}, {2040, 2, -1000, 2000, false}, {2040, 4, -1000, 2000, false},
      {2040, 8, -1000, 2000, false}, {2040, 9, -1000, 2000, false}, {2040, -1, -1000, 2000, false},
  };
  for (const auto& r : rows) {
    g_RinkExtents.halfWidth = r.halfWidth;
    EXPECT_EQ(BOARDS_InOpenStretch({r.x, 0, r.z}, r.board), r.open)
        << r.halfWidth << " board " << r.board << " at " << r.x << ", " << r.z;
  }
}

}  // namespace
