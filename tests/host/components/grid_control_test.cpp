/*
 * Checks how a grid keeps, sorts, snapshots and saves its cells. The fixture holds two references
 * to one control: grid for Sort and Snapshot, api for the calls of IGridControl. A cell carries a
 * shown text and a hidden value side by side, and the kind passed to SetCell or GetCell picks
 * between them. The tests mostly fill the grid through api, sort it through grid and read the
 * result back with column. CountingComparator plays the part of a page's comparator and makes its
 * calls and references visible.
 */
#include "host/components/grid_control.h"

#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "host/com/dispatch.h"
#include "temp_home.h"

namespace {

using namespace host;
using namespace host::com;

// Orders by the leading integer and counts its calls; answers what the page
// comparators may answer, including inconsistent orders.
class CountingComparator final : public IGridComparator {
 public:
  HRESULT QueryInterface(InterfaceId id, void** object) override {
    return answerInterface(static_cast<IGridComparator*>(this), id, {IID_IUnknown, IID_IDispatch, IID_IGridComparator},
                           object);
  }
  uint32_t AddRef() override { return ++refs; }
  // Just counts and deletes nothing, because the test keeps the comparator on its stack. The count
  // starts at 1 for the test's own hold.
  uint32_t Release() override { return --refs; }
  HRESULT GetTypeInfoCount(uint32_t* count) override {
    *count = 0;
    return S_OK;
  }
  HRESULT GetTypeInfo(uint32_t, LCID, void**) override { return E_NOTIMPL; }
  HRESULT GetIDsOfNames(const char16_t* const*, uint32_t, LCID, DISPID*) override { return DISP_E_UNKNOWNNAME; }
  HRESULT Invoke(DISPID, LCID, uint16_t, const DispParams*, Variant*) override { return DISP_E_MEMBERNOTFOUND; }
  HRESULT Compare(const char* a, const char* b, int32_t* result) override {
    // Counted first because the chaotic answer is made from the count: calls 1, 2 and 3 give 0, 1
    // and -1 whatever the rows hold. Otherwise atoi stops at the space, so "3 c" and "3 a" compare
    // as equal.
    ++calls;
    *result = chaotic ? (calls % 3) - 1 : std::atoi(a) - std::atoi(b);
    return S_OK;
  }
  uint32_t refs = 1;
  int calls = 0;
  bool chaotic = false;
};

class GridControlTest : public ::testing::Test {
 protected:
  void SetUp() override {
    grid = GridControl::Create();
    ASSERT_NE(grid, nullptr);
    void* control = nullptr;
    // Gives a second reference to the same control, so TearDown releases both api and grid.
    ASSERT_EQ(grid->QueryInterface(IID_IGridControl, &control), S_OK);
    api = static_cast<IGridControl*>(control);
  }
  void TearDown() override {
    api->Release();
    grid->Release();
  }
  // Rows of (shown text, hidden value) in column 0, with a second column.
  void fill(const std::vector<std::pair<std::string, std::string>>& cells) {
    api->SetColumn(0, "Name", 0);
    api->SetColumn(1, "Value", 1);
    int row = 0;
    for (const auto& [text, hidden] : cells) {
      api->SetCell(row, 0, text.c_str(), GRID_SHOWN_TEXT);
      // The hidden value goes into column 1, not beside the shown text, and column 1 gets no shown
      // text at all. Rows need no call of their own: setting a cell of the next row makes it.
      api->SetCell(row, 1, hidden.c_str(), GRID_HIDDEN_VALUE);
      ++row;
    }
  }
  std::vector<std::string> column(int index, int32_t kind = GRID_SHOWN_TEXT) {
    std::vector<std::string> out;
    int32_t count = 0;
    api->GetRowCount(&count);
    for (int32_t row = 0; row < count; ++row) {
      // Texts read through here must fit 64 bytes with their ending zero, or they would be
      // compared cut short.
      char text[64];
      EXPECT_EQ(api->GetCell(row, index, text, sizeof(text), kind), S_OK);
      out.push_back(text);
    }
    return out;
  }

  GridControl* grid = nullptr;
  IGridControl* api = nullptr;
};

TEST_F(GridControlTest, SortingThroughAComparatorIsStable) {
  // The three rows with 3 and the two with 1 are ties for the comparator, so their order after
  // sorting shows whether the sort is stable.
  fill({{"3 c", "a"}, {"1 x", "b"}, {"3 a", "c"}, {"2", "d"}, {"1 y", "e"}, {"3 b", "f"}});
  CountingComparator comparator;
  ASSERT_EQ(api->SetComparator(0, &comparator), S_OK);
  // One reference is the test's and one is the grid's.
  EXPECT_EQ(comparator.refs, 2u);
  // Row 3 is the row showing "2", which sorting moves to row 2.
  api->SelectCell(3, 1);
  ASSERT_EQ(grid->Sort(0, false), S_OK);
  EXPECT_GT(comparator.calls, 0);
  EXPECT_EQ(column(0), (std::vector<std::string>{"1 x", "1 y", "2", "3 c", "3 a", "3 b"}));
  EXPECT_EQ(column(1, GRID_HIDDEN_VALUE), (std::vector<std::string>{"b", "e", "d", "a", "c", "f"}));
  int32_t row = 0;
  int32_t col = 0;
  api->GetSelection(&row, &col);
  EXPECT_EQ(row, 2);  // the selection follows its row
  ASSERT_EQ(grid->Sort(0, true), S_OK);
  // Descending order turns the groups round but not the ties: 3 c still comes before 3 a and 3 b.
  EXPECT_EQ(column(0), (std::vector<std::string>{"3 c", "3 a", "3 b", "2", "1 x", "1 y"}));
  // An inconsistent comparator still leaves every row once.
  comparator.chaotic = true;
  ASSERT_EQ(grid->Sort(0, false), S_OK);
  std::vector<std::string> shown = column(0);
  // Which order the chaotic answers produce does not matter, so the rows are put in a known order
  // before checking that none is lost or doubled.
  std::sort(shown.begin(), shown.end());
  EXPECT_EQ(shown, (std::vector<std::string>{"1 x", "1 y", "2", "3 a", "3 b", "3 c"}));
  // Makes the grid let go of the comparator while it still exists; the grid itself lives on until
  // TearDown, after this function's locals are gone.
  api->Reset();
  EXPECT_EQ(comparator.refs, 1u);
}

TEST_F(GridControlTest, TheControlsOwnOrderComparesNumbersAsNumbers) {
  struct Row {
    std::vector<std::pair<std::string, std::string>> cells;
    std::vector<std::string> sorted;
  };
  // Compared as text, the first row would come out as -2, 10, 2.5, 9 and the second as 100%, 50%,
  // 7%.
  const Row rows[] = {
      {{{"10", ""}, {"9", ""}, {"-2", ""}, {"2.5", ""}}, {"-2", "2.5", "9", "10"}},
      {{{"50%", ""}, {"7%", ""}, {"100%", ""}}, {"7%", "50%", "100%"}},
      {{{"beta", ""}, {"Alpha", ""}, {"alpha", ""}, {"10", ""}}, {"10", "Alpha", "alpha", "beta"}},
      {{{"1.", ""}, {"1.0", ""}, {"b", ""}}, {"1.", "1.0", "b"}},  // "1." is a text
  };
  for (const Row& row : rows) {
    // fill writes from row 0 and removes nothing, so without a reset the fourth row of one case
    // would remain in a following case of three.
    api->Reset();
    fill(row.cells);
    ASSERT_EQ(grid->Sort(0, false), S_OK);
    EXPECT_EQ(column(0), row.sorted);
  }
  // fill made columns 0 and 1, so there is no column 5 to sort by.
  EXPECT_EQ(grid->Sort(5, false), E_INVALIDARG);
}

TEST_F(GridControlTest, SortingByKeyOrdersByTheHiddenValues) {
  // Dates shown in words, their keys (years since 1900, month 0-11, day) hidden.
  const std::pair<const char*, const char*> dates[] = {
      {"May 5, 2004", "1040405"}, {"Jan 12, 2010", "1100012"}, {"Dec 30, 1999", "991130"}, {"Feb 1, 2004", "1040101"}};
  api->SetColumn(0, "Created", 1);
  for (int32_t row = 0; row < 4; ++row) {
    api->SetCell(row, 0, dates[row].first, GRID_SHOWN_TEXT);
    api->SetCell(row, 0, dates[row].second, GRID_HIDDEN_VALUE);
  }
  // The third argument asks for the hidden values. They must be compared as numbers: 991130 is the
  // smallest of the four, yet as text it would come after 1100012.
  ASSERT_EQ(grid->Sort(0, false, true), S_OK);
  EXPECT_EQ(column(0), (std::vector<std::string>{"Dec 30, 1999", "Feb 1, 2004", "May 5, 2004", "Jan 12, 2010"}));
  ASSERT_EQ(grid->Sort(0, true, true), S_OK);
  EXPECT_EQ(column(0), (std::vector<std::string>{"Jan 12, 2010", "May 5, 2004", "Feb 1, 2004", "Dec 30, 1999"}));
  // By the shown words the order is alphabetical.
  ASSERT_EQ(grid->Sort(0, false), S_OK);
  EXPECT_EQ(column(0), (std::vector<std::string>{"Dec 30, 1999", "Feb 1, 2004", "Jan 12, 2010", "May 5, 2004"}));
}

TEST_F(GridControlTest, CellsKeepTheirHiddenValuesIconsAndCaptions) {
  fill({{"Ann Lee", "17"}, {"Bob Ray", "23"}});
  api->SetIconFolder("fe/icons");
  BSTR picture = SysAllocString(u"star.gif");
  api->SetIcon(4, picture);
  SysFreeString(picture);
  // Icon 5 has no picture set, yet the cell keeps its number; the snapshot's picture list holds
  // icon 4 alone. Unlike SetCell, adding an icon makes no new row, so row 2 is refused.
  api->AddCellIcon(1, 0, 4, 0, 0, 0, 0);
  api->AddCellIcon(1, 0, 5, 0, 0, 0, 0);
  EXPECT_EQ(api->AddCellIcon(2, 0, 4, 0, 0, 0, 0), E_INVALIDARG);
  ASSERT_EQ(api->RenameColumn(1, "Number"), S_OK);
  EXPECT_EQ(api->RenameColumn(2, "None"), E_INVALIDARG);
  GridSnapshot snapshot = grid->Snapshot();
  ASSERT_EQ(snapshot.rows.size(), 2u);
  EXPECT_EQ(snapshot.rows[1][0].icons, (std::vector<int32_t>{4, 5}));
  EXPECT_EQ(snapshot.columns[1].caption, "Number");
  EXPECT_EQ(snapshot.columns[0].display, 0);
  // The caller's string was freed right after SetIcon, so the name must come from the grid's own
  // copy.
  EXPECT_EQ(snapshot.icons, (std::vector<std::pair<int32_t, std::string>>{{4, "star.gif"}}));
  EXPECT_EQ(snapshot.iconFolder, "fe/icons");
  api->ClearCellIcons(1, 0);
  // A new snapshot is needed here, as the one above is a separate value and still holds the icons.
  EXPECT_TRUE(grid->Snapshot().rows[1][0].icons.empty());
  EXPECT_EQ(column(1, GRID_HIDDEN_VALUE), (std::vector<std::string>{"17", "23"}));
  // Nothing selected: negatives; a selection outside the grid is refused.
  int32_t row = 0;
  int32_t col = 0;
  api->GetSelection(&row, &col);
  EXPECT_EQ(row, -1);
  EXPECT_EQ(col, -1);
  EXPECT_EQ(api->SelectCell(5, 0), E_INVALIDARG);
  // Room for three characters and the ending zero. The cut text still counts as success.
  char text[4];
  EXPECT_EQ(api->GetCell(0, 0, text, sizeof(text), GRID_SHOWN_TEXT), S_OK);
  EXPECT_STREQ(text, "Ann");  // cut to the buffer
  EXPECT_EQ(api->GetCell(0, 9, text, sizeof(text), GRID_SHOWN_TEXT), E_INVALIDARG);
  // Setting a cell can add a row but not a column, and an index of kMaxRows is refused, which
  // bounds the growth.
  EXPECT_EQ(api->SetCell(0, 9, "x", GRID_SHOWN_TEXT), E_INVALIDARG);
  EXPECT_EQ(api->SetCell(GridControl::kMaxRows, 0, "x", GRID_SHOWN_TEXT), E_INVALIDARG);
  api->ClearRows();
  int32_t count = -1;
  api->GetRowCount(&count);
  EXPECT_EQ(count, 0);
  EXPECT_EQ(grid->Snapshot().columns.size(), 2u);
}

TEST_F(GridControlTest, SavedGridsReadBackAsTabSeparatedText) {
  TempHome home;
  fill({{"J\xe4rvi", "1"}, {"Tab\there", "2"}});
  ASSERT_EQ(api->Save("grid.txt"), S_OK);
  std::ifstream file(home.root / "game" / "grid.txt");
  std::stringstream text;
  text << file.rdbuf();
  // The single byte E4 is saved as the UTF-8 pair C3 A4. The tab inside a cell becomes a space,
  // since a tab separates the fields. The second field is empty because column 1 has hidden values
  // alone, and those are not saved.
  EXPECT_EQ(text.str(), "Name\tValue\nJ\xc3\xa4rvi\t\nTab here\t\n");
  // No temporary file may remain beside the finished one.
  EXPECT_FALSE(std::filesystem::exists(home.root / "game" / "grid.txt.tmp"));
  EXPECT_NE(api->Save("../outside.txt"), S_OK);
  EXPECT_NE(api->Save("missing/folder/grid.txt"), S_OK);
}

}  // namespace
