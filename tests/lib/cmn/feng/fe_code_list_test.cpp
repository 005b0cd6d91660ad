/*
 * Drives a code list box, which holds a window of visible rows over a longer list and asks its
 * host for the contents of rows as they come into view. A recording host collects those requests
 * and the messages sent at the ends of the list. The tests set the flags and sizes, place the
 * selection and first row directly, then scroll and compare the window, the selection and the
 * recorded calls.
 */
#include "lib/cmn/feng/fe_code_list.h"

#include <gtest/gtest.h>

#include <utility>
#include <vector>

#include "lib/cmn/feng/fe_null_host.h"
#include "platform/text/name_hash.h"

namespace {

// Records the game messages and the cells it is asked to fill.
class CodeListHost : public FEngNullHost {
 public:
  void OnGameMessage(uint32_t id, FEObject*, uint32_t mask, FEPackage*) override {
    messages.push_back(id);
    // End messages must go out with the mask 255.
    EXPECT_EQ(mask, 255u);
  }
  bool ClaimsTarget(FEObject*, uint32_t column, uint32_t row) override {
    filled.emplace_back(column, row);
    return true;
  }
  std::vector<uint32_t> messages;
  std::vector<std::pair<uint32_t, uint32_t>> filled;
};

const uint32_t kAtMin = NameHash("CLB AT MIN");
const uint32_t kAtMax = NameHash("CLB AT MAX");

struct FECodeList : ::testing::Test {
  // One column, visibleRows of totalRows rows, the flags given.
  FECodeListBox& make(uint32_t visibleRows, uint32_t totalRows, uint32_t flags) {
    // Flags and visible size come before the total, because with wrap-around SetTotalRows places
    // the first row from both.
    list.SetFlags(flags);
    list.SetVisibleSize(1, visibleRows);
    list.SetTotalRows(totalRows);
    return list;
  }
  // Declared before the list, which gets its address, so that it is built first and destroyed
  // last.
  CodeListHost host;
  FECodeListBox list{nullptr, &host};
};

TEST_F(FECodeList, ABoundedSelectionAtTheLastRowReportsTheEndAndStays) {
  make(4, 10, FECODELIST_BOUNDED);
  // The window shows rows 6 to 9 with the last one selected, so a step down has nowhere to go.
  list.selectedRow = 9;
  list.firstRow = 6;
  list.Scroll(0, 1);
  EXPECT_EQ(host.messages, std::vector<uint32_t>{kAtMax});
  EXPECT_EQ(list.selectedRow, 9u);
  EXPECT_EQ(list.firstRow, 6u);
  EXPECT_TRUE(host.filled.empty());
  list.selectedRow = 0;
  list.firstRow = 0;
  list.Scroll(0, -1);
  EXPECT_EQ(host.messages.back(), kAtMin);
}

// With nothing to scroll to, both ends are reported, minimum first, whichever way the scroll goes.
TEST_F(FECodeList, AViewModeWindowCoveringEveryRowReportsBothEnds) {
  for (int delta : {1, -1}) {
    host.messages.clear();
    make(3, 3, FECODELIST_BOUNDED | FECODELIST_VIEW_MODE);
    list.Scroll(0, delta);
    EXPECT_EQ(host.messages, (std::vector<uint32_t>{kAtMin, kAtMax})) << delta;
  }
  host.messages.clear();
  make(3, 3, FECODELIST_VIEW_MODE);  // not bounded: still both
  list.Scroll(0, 1);
  EXPECT_EQ(host.messages.size(), 2u);
}

TEST_F(FECodeList, TotalsCentreTheSelectionWithWrapAroundByAFloorModulo) {
  struct Row {
    uint32_t visible, total, selected, first;
  };
  // The first row is the selection minus half the visible rows, modulo the total and never
  // negative: selection 0 with 4 of 10 visible gives -2, so 8. A selection past the end is first
  // brought to the last row: 12 becomes 9, giving 7. With 5 visible of 3 rows, 0 - 2 wraps to 1. A
  // total of 0 gives 0 rather than a division by zero.
  const Row rows[] = {{4, 10, 0, 8}, {4, 10, 1, 9}, {4, 10, 5, 3}, {4, 10, 12, 7}, {4, 0, 3, 0}, {5, 3, 0, 1}};
  for (const Row& row : rows) {
    make(row.visible, 1, FECODELIST_WRAP);
    list.selectedRow = row.selected;
    list.SetTotalRows(row.total);
    EXPECT_EQ(list.firstRow, row.first) << row.total << " rows, selection " << row.selected;
  }
}

// An empty list has no row to wrap to: the selection stays at 0 and a row lookup gives -1.
TEST_F(FECodeList, NoRowsWithWrapAroundNeitherMovesNorFills) {
  make(4, 0, FECODELIST_WRAP);
  list.Scroll(0, 1);
  list.Scroll(0, -3);
  list.FillWindow();
  EXPECT_EQ(list.selectedRow, 0u);
  EXPECT_EQ(list.VisibleRow(5), -1);
  EXPECT_TRUE(host.filled.empty());
}

TEST_F(FECodeList, TheSelectionLeavingTheWindowScrollsItAndFillsTheExposedRow) {
  make(4, 10, 0);
  list.selectedRow = 3;
  list.Scroll(0, 1);
  // Selection 4 is just below the window of rows 0 to 3, so the window moves by one and only row 4
  // is requested.
  EXPECT_EQ(list.firstRow, 1u);
  EXPECT_EQ(host.filled, (std::vector<std::pair<uint32_t, uint32_t>>{{0, 4}}));
  EXPECT_EQ(list.VisibleRow(4), 3);
  host.filled.clear();
  list.selectedRow = 1;
  list.Scroll(0, -1);  // from the first visible row: the window starts at the new selection
  EXPECT_EQ(list.firstRow, 0u);
  EXPECT_EQ(host.filled, (std::vector<std::pair<uint32_t, uint32_t>>{{0, 0}}));
  host.filled.clear();
  list.selectedRow = 2;
  list.Scroll(0, 1);  // inside the window: nothing moves
  EXPECT_EQ(list.firstRow, 0u);
  EXPECT_TRUE(host.filled.empty());
}

TEST_F(FECodeList, WrapAroundMovesWindowAndSelectionTogetherOverTheEnd) {
  make(4, 10, FECODELIST_WRAP);
  list.SetTotalRows(10);  // first 8
  list.Scroll(0, -1);
  // The selection goes from 0 back to 9 and the window from 8 to 7, exposing row 7. Row 9 is then
  // third in the window, and 19 is looked up as 19 modulo 10.
  EXPECT_EQ(list.selectedRow, 9u);
  EXPECT_EQ(list.firstRow, 7u);
  EXPECT_EQ(host.filled, (std::vector<std::pair<uint32_t, uint32_t>>{{0, 7}}));
  EXPECT_EQ(list.VisibleRow(9), 2);
  EXPECT_EQ(list.VisibleRow(19), 2);
}

TEST_F(FECodeList, TheSelectedCellDrawsInThePulsingHighlight) {
  make(4, 10, 0);
  list.SetViewSize(100, 200);
  list.selectedRow = 2;
  list.pulse = 0.5f;
  list.Step(0);
  float rect[4];
  FECell cell;
  ASSERT_TRUE(list.QueryCell(0, 2, rect, &cell));
  // The pulse of 0.5 becomes the alpha: 0.5 * 255 truncates to 127, 0x7F.
  EXPECT_EQ(cell.colour, 0x7FFFFFFFu);
  // Left, top, right, bottom: a view 200 high over 4 rows gives 50 each, so row 2 spans 100 to
  // 150.
  EXPECT_EQ((std::vector<float>(rect, rect + 4)), (std::vector<float>{0, 100, 100, 150}));
  ASSERT_TRUE(list.QueryCell(0, 1, rect, &cell));
  EXPECT_EQ(cell.colour, 0xFFFFFFFFu);
  EXPECT_FALSE(list.QueryCell(0, 4, rect, &cell));
  list.SetFlags(FECODELIST_VIEW_MODE);
  ASSERT_TRUE(list.QueryCell(0, 2, rect, &cell));
  EXPECT_EQ(cell.colour, 0xFFFFFFFFu) << "no highlight in view mode";
}

TEST_F(FECodeList, TextSlotsOfLengthZeroLeaveEmptyTexts) {
  make(2, 2, 0);
  list.SetTextSlots(2, 6);
  ASSERT_TRUE(list.SetCellText(0, 0, u"Hello"));
  EXPECT_FALSE(list.SetCellText(0, 1, u"Toolong")) << "a slot holds length - 1 characters";
  // Shortening the slots cuts texts already stored: length 3 leaves two characters and the
  // terminator.
  list.SetTextSlots(2, 3);
  EXPECT_EQ(list.CellText(0, 0), u"He");
  list.SetTextSlots(2, 0);
  EXPECT_EQ(list.CellText(0, 0), u"");
  // Even an empty text is refused, since a slot of length 0 has no room for the terminator.
  EXPECT_FALSE(list.SetCellText(0, 0, u""));
}

}  // namespace
