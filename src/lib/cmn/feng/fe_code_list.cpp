/*
 * Keeps a small grid of visible cells as a window onto a larger table of columns and rows, and
 * asks its owner for the contents of cells as they come into view. Scroll moves the selection and
 * the window's first index on each axis; when the first index changes, the cells are rotated and
 * only the exposed line is requested through fill. Cells and texts are parallel arrays indexed by
 * visible row and column, so they must be resized and rotated together. Set the visible size
 * first, then the totals, then call FillWindow, since the setters request no contents.
 */
#include "lib/cmn/feng/fe_code_list.h"

#include <algorithm>

#include "platform/runtime/print.h"
#include "platform/text/name_hash.h"

namespace {

constexpr uint32_t kAllBits = 255;
constexpr uint32_t kTextKind = 2;

// Floor modulo; 0 for a total of 0 (there is nothing to index).
uint32_t wrapIndex(int64_t value, uint32_t total) {
  if (total == 0) return 0;
  // The remainder takes the sign of value, so a negative one is lifted by total: -2 of 10 gives 8.
  const int64_t rest = value % total;
  return static_cast<uint32_t>(rest < 0 ? rest + total : rest);
}

int32_t visibleIndex(uint32_t data, uint32_t first, uint32_t total, uint32_t visible) {
  // -1 equals no visible index, so an empty axis matches no cell in QueryCell.
  if (total == 0 || visible == 0) return -1;
  const int64_t offset = int64_t{data % total} - first;
  return static_cast<int32_t>(wrapIndex(offset, visible));
}

}  // namespace

FECodeListBox::FECodeListBox(FEObject* self, FEngCallbackInterface* filler) : self(self), filler(filler) {}

// Keeps the cells that lie in both the old and the new grid. The totals are reset to the visible
// size, so a larger table needs its totals set again afterwards.
void FECodeListBox::SetVisibleSize(uint32_t columns, uint32_t rows) {
  std::vector<FECell> resized(static_cast<size_t>(columns) * rows);
  std::vector<std::u16string> resizedTexts(resized.size());
  for (uint32_t row = 0; row < std::min(rows, visibleRows); ++row)
    for (uint32_t column = 0; column < std::min(columns, visibleColumns); ++column) {
      // The two grids differ in row length: going from 3 to 5 columns, cell (1, 1) moves from
      // index 4 to index 6.
      resized[row * columns + column] = cells[row * visibleColumns + column];
      resizedTexts[row * columns + column] = texts[row * visibleColumns + column];
    }
  cells = std::move(resized);
  texts = std::move(resizedTexts);
  visibleColumns = totalColumns = columns;
  visibleRows = totalRows = rows;
  flags |= FECODELIST_CELLS;
}

// Shared by both axes. A selection past the end moves to the last entry: 7 with n = 5 becomes 4.
void FECodeListBox::setTotal(uint32_t* total, uint32_t* selected, uint32_t* first, uint32_t visible, uint32_t n) {
  *total = n;
  *selected = n == 0 ? 0 : std::min(*selected, n - 1);
  // The window centres the selection with wrap-around: a signed floor modulo,
  // so that row 0 with 4 of 10 rows visible starts the window at row 8.
  *first = (flags & FECODELIST_WRAP) ? wrapIndex(int64_t{*selected} - visible / 2, n) : *selected;
}

void FECodeListBox::SetTotalColumns(uint32_t columns) {
  setTotal(&totalColumns, &selectedColumn, &firstColumn, visibleColumns, columns);
}

void FECodeListBox::SetTotalRows(uint32_t rows) { setTotal(&totalRows, &selectedRow, &firstRow, visibleRows, rows); }

void FECodeListBox::SetViewSize(float width, float height) {
  viewWidth = width;
  viewHeight = height;
}

// Once set, the function takes the place of the filler in fill; messages from report still go to
// the filler.
void FECodeListBox::SetCellCallback(CellCallback function, void* user) {
  callback = function;
  callbackUser = user;
}

// The length counts the terminator, so a length of 10 holds 9 characters. Longer texts already
// stored are cut; the slot count is checked only when a text is set.
void FECodeListBox::SetTextSlots(uint32_t slots, uint32_t length) {
  slotCount = slots;
  slotLength = length;
  // A length of 0 leaves no room even for the terminator: the texts become empty.
  for (std::u16string& text : texts) text.resize(std::min<size_t>(text.size(), length ? length - 1 : 0));
}

// Takes visible coordinates, not table ones. A refused text leaves the cell as it was.
bool FECodeListBox::SetCellText(uint32_t column, uint32_t row, const std::u16string& text) {
  FECell* cell = Cell(column, row);
  if (!cell || slotLength == 0 || text.size() >= slotLength) {
    PRINT_print(PRINT_GENERAL, "FECodeListBox::SetCellText - text of %zu characters refused at (%u, %u)\n",
                text.size(), column, row);
    return false;
  }
  // The target cell is left out of the count, so replacing its text works even when all the slots
  // are taken.
  size_t used = 0;
  for (size_t i = 0; i < cells.size(); ++i)
    if (cells[i].contentKind == kTextKind && &cells[i] != cell) ++used;
  if (cell->contentKind != kTextKind && used >= slotCount) {
    PRINT_print(PRINT_GENERAL, "FECodeListBox::SetCellText - all %u text slots are in use\n", slotCount);
    return false;
  }
  cell->contentKind = kTextKind;
  texts[static_cast<size_t>(cell - cells.data())] = text;
  return true;
}

std::u16string FECodeListBox::CellText(uint32_t column, uint32_t row) const {
  if (column >= visibleColumns || row >= visibleRows) return {};
  const size_t index = static_cast<size_t>(row) * visibleColumns + column;
  // A stored text counts only while its cell is of the text kind, which a caller can change
  // through Cell.
  return cells[index].contentKind == kTextKind ? texts[index] : std::u16string();
}

// The pointer leads into the cell array: SetVisibleSize invalidates it, and after a scroll the
// same address holds another cell's contents.
FECell* FECodeListBox::Cell(uint32_t column, uint32_t row) {
  if (column >= visibleColumns || row >= visibleRows) return nullptr;
  return &cells[static_cast<size_t>(row) * visibleColumns + column];
}

void FECodeListBox::report(const char* text) {
  if (filler) filler->OnGameMessage(NameHash(text), self, kAllBits, nullptr);
}

// Moves one axis and returns true only when its first index changed, which tells Scroll to shift
// the cells.
bool FECodeListBox::scrollAxis(const Axis& axis, int32_t delta) {
  if (delta == 0) return false;
  const bool viewMode = flags & FECODELIST_VIEW_MODE;
  const bool bounded = flags & FECODELIST_BOUNDED;
  const int64_t first = *axis.first, selected = *axis.selected;
  const int64_t total = axis.total, visible = axis.visible;
  // The whole axis is already in view, so it is at both ends at once.
  if (viewMode && visible >= total) {
    report("CLB AT MIN");
    report("CLB AT MAX");
    return false;
  }
  if (bounded) {
    // Tested before anything is written, so a refused step changes nothing. Outside view mode the
    // selection is what is bounded: from 9 of 10, a step of 1 gives 10 and reports the maximum.
    const int64_t moved = (viewMode ? first : selected) + delta;
    const int64_t end = viewMode ? total - visible : total;
    if (moved < 0) {
      report("CLB AT MIN");
      return false;
    }
    if (moved >= end) {
      report("CLB AT MAX");
      return false;
    }
  }
  // With wrap-around the window and the selection move together, which keeps the selection at its
  // place in the window.
  if (flags & FECODELIST_WRAP) {
    *axis.first = wrapIndex(first + delta, axis.total);
    *axis.selected = wrapIndex(selected + delta, axis.total);
  } else if (viewMode && bounded) {
    *axis.first = *axis.selected = wrapIndex(first + delta, axis.total);
  } else {
    *axis.selected = wrapIndex(selected + delta, axis.total);
    const int64_t now = *axis.selected;
    // The window follows only when the selection leaves it. With first 0 and 4 visible, stepping
    // from 3 to 4 moves first to 1; going back, first follows once the selection stood on the
    // window's first entry.
    if (delta > 0) {
      if (selected != first && (now < first || now >= first + visible)) *axis.first = wrapIndex(first + delta, axis.total);
    } else if (selected == first) {
      *axis.first = *axis.selected;
    }
  }
  return *axis.first != first && axis.total != 0;
}

// Turns a visible place into a table index, wrapping at the end: with first 8 of 10, visible row 3
// asks for row 1. The owner receives table indices.
void FECodeListBox::fill(uint32_t visibleColumn, uint32_t visibleRow) {
  const uint32_t column = wrapIndex(int64_t{firstColumn} + visibleColumn, totalColumns);
  const uint32_t row = wrapIndex(int64_t{firstRow} + visibleRow, totalRows);
  if (callback)
    callback(callbackUser, this, column, row);
  else if (filler)
    filler->ClaimsTarget(self, column, row);
}

void FECodeListBox::shiftColumns(int32_t direction) {
  // With no columns, the index of the exposed column and the rotation's middle would fall below
  // zero.
  if (visibleColumns == 0) return;
  const uint32_t exposed = direction > 0 ? visibleColumns - 1 : 0;
  for (uint32_t row = 0; row < visibleRows; ++row) {
    auto begin = cells.begin() + static_cast<ptrdiff_t>(row) * visibleColumns;
    auto textBegin = texts.begin() + static_cast<ptrdiff_t>(row) * visibleColumns;
    if (direction > 0) {
      // The column that left the view lands in the exposed place, A B C D becoming B C D A, and
      // keeps its old contents until fill replaces them.
      std::rotate(begin, begin + 1, begin + visibleColumns);
      std::rotate(textBegin, textBegin + 1, textBegin + visibleColumns);
    } else {
      std::rotate(begin, begin + visibleColumns - 1, begin + visibleColumns);
      std::rotate(textBegin, textBegin + visibleColumns - 1, textBegin + visibleColumns);
    }
  }
  // Visible rows beyond the total have no data; without the limit they would wrap and repeat the
  // first rows.
  for (uint32_t row = 0; row < std::min(visibleRows, totalRows); ++row) fill(exposed, row);
}

void FECodeListBox::shiftRows(int32_t direction) {
  if (visibleRows == 0) return;
  // A row is one contiguous run of cells, so rotating the whole array by one run moves every row.
  const auto line = static_cast<ptrdiff_t>(visibleColumns);
  const uint32_t exposed = direction > 0 ? visibleRows - 1 : 0;
  if (direction > 0) {
    std::rotate(cells.begin(), cells.begin() + line, cells.end());
    std::rotate(texts.begin(), texts.begin() + line, texts.end());
  } else {
    std::rotate(cells.begin(), cells.end() - line, cells.end());
    std::rotate(texts.begin(), texts.end() - line, texts.end());
  }
  for (uint32_t column = 0; column < std::min(visibleColumns, totalColumns); ++column) fill(column, exposed);
}

void FECodeListBox::Scroll(int32_t dx, int32_t dy) {
  // Columns go first, so the row exposed afterwards is filled with the new firstColumn already in
  // place.
  if (scrollAxis({&firstColumn, &selectedColumn, totalColumns, visibleColumns}, dx)) shiftColumns(dx);
  if (scrollAxis({&firstRow, &selectedRow, totalRows, visibleRows}, dy)) shiftRows(dy);
}

void FECodeListBox::FillWindow() {
  for (uint32_t row = 0; row < std::min(visibleRows, totalRows); ++row)
    for (uint32_t column = 0; column < std::min(visibleColumns, totalColumns); ++column) fill(column, row);
}

void FECodeListBox::Step(float dt) {
  // The pulse becomes the highlight's alpha byte and the colour bits stay: 0.5 gives 127, or 0x7F.
  // It is used before it advances, so a step shows the value the last one left.
  highlightColour = (highlightColour & 0x00FFFFFF) | static_cast<uint32_t>(pulse * 255.0f) << 24;
  pulse += dt * pulseSpeed;
  // Turning round at either end makes the highlight fade in and out; the clamp keeps the alpha
  // within eight bits.
  if (pulse <= 0.0f || pulse >= 1.0f) {
    pulse = std::clamp(pulse, 0.0f, 1.0f);
    pulseSpeed = -pulseSpeed;
  }
}

int32_t FECodeListBox::VisibleColumn(uint32_t column) const {
  return visibleIndex(column, firstColumn, totalColumns, visibleColumns);
}

int32_t FECodeListBox::VisibleRow(uint32_t row) const { return visibleIndex(row, firstRow, totalRows, visibleRows); }

// Gives the cell's rectangle as left, top, right and bottom within the view: 4 columns in a width
// of 400 put column 1 from 100 to 200. The range check also keeps the divisors from being zero.
bool FECodeListBox::QueryCell(uint32_t column, uint32_t row, float rect[4], FECell* cell) const {
  if (column >= visibleColumns || row >= visibleRows) return false;
  const float width = viewWidth / static_cast<float>(visibleColumns);
  const float height = viewHeight / static_cast<float>(visibleRows);
  rect[0] = width * static_cast<float>(column);
  rect[1] = height * static_cast<float>(row);
  rect[2] = width * static_cast<float>(column + 1);
  rect[3] = height * static_cast<float>(row + 1);
  *cell = cells[static_cast<size_t>(row) * visibleColumns + column];
  // An axis that fits wholly does not narrow the highlight: when all columns fit but the rows do
  // not, the selected row is lit across its full width.
  const bool columnLit = static_cast<int32_t>(column) == VisibleColumn(selectedColumn) || visibleColumns >= totalColumns;
  const bool rowLit = static_cast<int32_t>(row) == VisibleRow(selectedRow) || visibleRows >= totalRows;
  // Only the caller's copy is coloured, so the stored cell keeps its own colour when the selection
  // moves on.
  if (columnLit && rowLit && !(flags & (FECODELIST_VIEW_MODE | FECODELIST_NO_HIGHLIGHT))) cell->colour = highlightColour;
  return true;
}
