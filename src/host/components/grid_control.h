#pragma once
// The grid control the pages show their tables in, and the two interfaces the
// program drives it through: IGridControl by method number (methods 3 to 18
// after IUnknown's three) and IGridComparator, the program's per-column
// order that the control calls when the page sorts a column. The control
// keeps its model (columns, cells with shown text, hidden value and icons,
// icon table, selection, comparators) and hands the page a snapshot of it.

#include <cstdint>
#include <string>
#include <vector>

#include "host/com/com.h"

namespace host {

constexpr com::InterfaceId IID_IGridControl = 0x47430001;
constexpr com::InterfaceId IID_IGridComparator = 0x47430002;

// Cell kinds of methods 5 and 6.
constexpr int32_t GRID_SHOWN_TEXT = -1;
constexpr int32_t GRID_HIDDEN_VALUE = 1;

class IGridComparator : public com::IDispatch {
 public:
  // Negative, zero or positive: a before, with or after b (cell texts, ANSI).
  virtual com::HRESULT Compare(const char* a, const char* b, int32_t* result) = 0;

 protected:
  ~IGridComparator() = default;
};

class IGridControl : public com::IUnknown {
 public:
  // 3: defines (or redefines) column with its caption; display 0 for names, else 1.
  virtual com::HRESULT SetColumn(int32_t column, const char* caption, int32_t display) = 0;
  // 4: selects a cell, as the page's click does; negatives clear the selection.
  virtual com::HRESULT SelectCell(int32_t row, int32_t column) = 0;
  // 5: sets the shown text (kind -1) or the hidden value (kind 1) of a cell;
  // rows up to row are added as needed.
  virtual com::HRESULT SetCell(int32_t row, int32_t column, const char* text, int32_t kind) = 0;
  // 6: reads a cell back into buffer (capacity bytes with the terminator).
  virtual com::HRESULT GetCell(int32_t row, int32_t column, char* buffer, uint32_t capacity, int32_t kind) = 0;
  // 7: the selected cell; -1 and -1 when nothing is selected.
  virtual com::HRESULT GetSelection(int32_t* row, int32_t* column) = 0;
  // 8: the number of rows.
  virtual com::HRESULT GetRowCount(int32_t* rows) = 0;
  // 9: removes columns and rows.
  virtual com::HRESULT Reset() = 0;
  // 10: removes the rows, keeps the columns.
  virtual com::HRESULT ClearRows() = 0;
  // 11: the folder of the icon pictures.
  virtual com::HRESULT SetIconFolder(const char* folder) = 0;
  // 12: registers the picture of an icon number.
  virtual com::HRESULT SetIcon(int32_t icon, com::BSTR picture) = 0;
  // 13: adds an icon to a cell (the four trailing numbers are zeros).
  virtual com::HRESULT AddCellIcon(int32_t row, int32_t column, int32_t icon, int32_t, int32_t, int32_t,
                                   int32_t) = 0;
  // 14: removes the icons of a cell.
  virtual com::HRESULT ClearCellIcons(int32_t row, int32_t column) = 0;
  // 15: writes the grid to a file; S_OK (0) on success.
  virtual com::HRESULT Save(const char* path) = 0;
  // 16: the comparator of a column (null: the control's own order).
  virtual com::HRESULT SetComparator(int32_t column, IGridComparator* comparator) = 0;
  // 17: renames a column.
  virtual com::HRESULT RenameColumn(int32_t column, const char* caption) = 0;
  // 18: the initial sort column and its flag.
  virtual com::HRESULT SetSortColumn(int32_t column, int32_t flag) = 0;

 protected:
  ~IGridControl() = default;
};

// What the page renders.
struct GridSnapshot {
  struct Column {
    std::string caption;
    int32_t display;
  };
  struct Cell {
    std::string text;    // shown text, ANSI
    std::string hidden;  // hidden value, ANSI
    std::vector<int32_t> icons;
  };
  std::vector<Column> columns;
  std::vector<std::vector<Cell>> rows;  // each row has one cell per column
  std::vector<std::pair<int32_t, std::string>> icons;  // icon number, picture
  std::string iconFolder;
  int32_t selectedRow = -1;
  int32_t selectedColumn = -1;
  int32_t sortColumn = -1;
  int32_t sortFlag = 0;
};

// The control itself: a page object (IDispatch with no members of its own)
// that answers IGridControl.
class GridControl final : public com::IDispatch, public IGridControl {
 public:
  // A new control with one reference, or null.
  static GridControl* Create();

  com::HRESULT QueryInterface(com::InterfaceId id, void** object) override;
  uint32_t AddRef() override { return ++refCount; }
  uint32_t Release() override;
  com::HRESULT GetTypeInfoCount(uint32_t* count) override;
  com::HRESULT GetTypeInfo(uint32_t index, com::LCID locale, void** info) override;
  com::HRESULT GetIDsOfNames(const char16_t* const* names, uint32_t count, com::LCID locale,
                             com::DISPID* ids) override;
  com::HRESULT Invoke(com::DISPID id, com::LCID locale, uint16_t flags, const com::DispParams* params,
                      com::Variant* result) override;

  com::HRESULT SetColumn(int32_t column, const char* caption, int32_t display) override;
  com::HRESULT SelectCell(int32_t row, int32_t column) override;
  com::HRESULT SetCell(int32_t row, int32_t column, const char* text, int32_t kind) override;
  com::HRESULT GetCell(int32_t row, int32_t column, char* buffer, uint32_t capacity, int32_t kind) override;
  com::HRESULT GetSelection(int32_t* row, int32_t* column) override;
  com::HRESULT GetRowCount(int32_t* rows) override;
  com::HRESULT Reset() override;
  com::HRESULT ClearRows() override;
  com::HRESULT SetIconFolder(const char* folder) override;
  com::HRESULT SetIcon(int32_t icon, com::BSTR picture) override;
  com::HRESULT AddCellIcon(int32_t row, int32_t column, int32_t icon, int32_t, int32_t, int32_t, int32_t) override;
  com::HRESULT ClearCellIcons(int32_t row, int32_t column) override;
  com::HRESULT Save(const char* path) override;
  com::HRESULT SetComparator(int32_t column, IGridComparator* comparator) override;
  com::HRESULT RenameColumn(int32_t column, const char* caption) override;
  com::HRESULT SetSortColumn(int32_t column, int32_t flag) override;

  // The page sorts the rows by a column: a stable merge sort through the
  // column's comparator, or else the control's own order (numbers as
  // numbers, other texts by case-insensitive bytes). byKey orders by the
  // cells' hidden values instead of their shown texts (a date shown in words
  // with its sortable number hidden). The selection follows its row.
  // E_INVALIDARG for a column that does not exist.
  com::HRESULT Sort(int32_t column, bool descending, bool byKey = false);
  GridSnapshot Snapshot() const;

  // Bounds of the model (a page or the program asking for more is refused).
  static constexpr int32_t kMaxColumns = 64;
  static constexpr int32_t kMaxRows = 100000;

 private:
  GridControl() = default;
  ~GridControl();
  bool cellExists(int32_t row, int32_t column) const;
  // Orders two shown texts of a column: negative, zero or positive.
  int compareTexts(IGridComparator* comparator, const std::string& a, const std::string& b) const;

  struct Column {
    std::string caption;
    int32_t display = 1;
    IGridComparator* comparator = nullptr;
  };
  uint32_t refCount = 1;
  std::vector<Column> columns;
  std::vector<std::vector<GridSnapshot::Cell>> rows;
  std::vector<std::pair<int32_t, std::string>> icons;
  std::string iconFolder;
  int32_t selectedRow = -1;
  int32_t selectedColumn = -1;
  int32_t sortColumn = -1;
  int32_t sortFlag = 0;
};

}  // namespace host
