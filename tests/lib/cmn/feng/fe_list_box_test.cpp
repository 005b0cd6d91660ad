/*
 * Moves a list box between columns and steps it until it comes to rest. Move sets the new column
 * and a target position at once, and Step then carries the position there over time. The tests
 * compare clamped and wrapping boxes at both ends of the strip, and check that resizing the grid
 * keeps its cells.
 */
#include "lib/cmn/feng/fe_list_box.h"

#include <gtest/gtest.h>

namespace {

// Five columns of 10 units in a view of 10, one row.
FEListBox fiveColumns(bool wrap) {
  FEListBox box;
  box.SetGrid({10, 10, 10, 10, 10}, {20});
  box.viewWidth = 10;
  box.viewHeight = 20;
  box.speedX = 0.5f;
  box.SetWrap(wrap);
  return box;
}

void runToRest(FEListBox* box) {
  // The limit of 1000 steps turns a scroll that never ends into a failure instead of a hang.
  for (int step = 0; step < 1000 && (box->flags & FELISTBOX_SCROLLING); ++step) box->Step(20);
  ASSERT_FALSE(box->flags & FELISTBOX_SCROLLING);
}

TEST(FEListBox, AClampedBoxAtItsLastColumnStaysThere) {
  FEListBox box = fiveColumns(false);
  box.Move(4, 0);
  runToRest(&box);
  ASSERT_EQ(box.column, 4u);
  EXPECT_FLOAT_EQ(box.x, 40);
  box.Move(1, 0);
  runToRest(&box);
  EXPECT_EQ(box.column, 4u);
  EXPECT_FLOAT_EQ(box.x, 40);
}

TEST(FEListBox, AWrappingBoxPastItsLastColumnEndsAtColumnZeroWrappedWhileItScrolls) {
  FEListBox box = fiveColumns(true);
  box.Move(4, 0);
  runToRest(&box);
  box.Move(1, 0);
  EXPECT_EQ(box.column, 0u);
  EXPECT_TRUE(box.flags & FELISTBOX_WRAPPED_X);
  EXPECT_FLOAT_EQ(box.targetX, 50) << "on past the last column";
  box.Step(20);
  EXPECT_FLOAT_EQ(box.x, 50) << "10 units a step at speed 0.5";
  EXPECT_TRUE(box.flags & FELISTBOX_WRAPPED_X);
  // Reaching 50 exactly didn't end the move; this step would overshoot it, which does.
  box.Step(20);  // past the target: the move ends there
  EXPECT_FALSE(box.flags & FELISTBOX_SCROLLING);
  EXPECT_FALSE(box.flags & FELISTBOX_WRAPPED_X) << "back at column 0 the strip starts again";
  EXPECT_FLOAT_EQ(box.x, 0);
}

TEST(FEListBox, AWrappingBoxBeforeItsFirstColumnScrollsBackFromTheStripsEnd) {
  FEListBox box = fiveColumns(true);
  box.Move(-1, 0);
  EXPECT_EQ(box.column, 4u);
  // Position 50, the length of the strip, stands for column 0 again, so the box jumps there and
  // scrolls back to 40 rather than across the whole strip.
  EXPECT_FLOAT_EQ(box.x, 50);
  EXPECT_FLOAT_EQ(box.targetX, 40);
  EXPECT_FLOAT_EQ(box.directionX, -1);
  runToRest(&box);
  EXPECT_FLOAT_EQ(box.x, 40);
}

TEST(FEListBox, AClampedBoxKeepsNoEmptySpaceAtTheEndAndIgnoresAnAxisInMotion) {
  FEListBox box = fiveColumns(false);
  box.viewWidth = 25;
  box.Move(4, 0);
  // Column 4 starts at 40, but the strip of 50 less the view of 25 allows no more than 25.
  EXPECT_FLOAT_EQ(box.targetX, 25) << "the last columns fill the view";
  box.Move(-2, 0);
  EXPECT_EQ(box.column, 4u) << "the horizontal move is still on its way";
  runToRest(&box);
  EXPECT_FLOAT_EQ(box.x, 25);
}

TEST(FEListBox, TheGridKeepsTheCellsThatStillFit) {
  FEListBox box;
  box.SetGrid({1, 2}, {3, 4});
  box.cells[3].colour = 0x12345678;
  box.SetGrid({1, 2, 3}, {3, 4});
  // Cells are stored row by row, so column 1 of row 1 moves from index 1 * 2 + 1 = 3 to 1 * 3 + 1
  // = 4. The added cell at index 5 starts opaque white.
  EXPECT_EQ(box.cells[4].colour, 0x12345678u);
  EXPECT_EQ(box.cells[5].colour, 0xFFFFFFFFu);
  EXPECT_FLOAT_EQ(box.columns[2].offset, 3);
}

}  // namespace
