/*
 * Holds a table model that the program fills through IGridControl and a page reads as a Snapshot.
 * Columns must be defined before cells can be set, and each row is kept as wide as the column
 * list, so one bounds check covers all later indexing. Sort orders the rows through compareTexts,
 * which asks the column's comparator or falls back on numberOf and caseInsensitive. Comparators
 * are held as raw counted pointers, so dropping columns has to go through SetComparator first.
 * Save writes captions and shown texts only, not hidden values or icons.
 */
#include "host/components/grid_control.h"

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <new>

#include "host/files/file.h"
#include "host/files/file_path.h"

namespace host {

using namespace com;

namespace {

// A whole or decimal number, a trailing "%" allowed.
bool numberOf(const std::string& text, double* value) {
  std::string digits = text;
  if (!digits.empty() && digits.back() == '%') digits.pop_back();
  size_t at = 0;
  if (at < digits.size() && (digits[at] == '-' || digits[at] == '+')) ++at;
  size_t whole = 0;
  size_t fraction = 0;
  while (at < digits.size() && std::isdigit(static_cast<unsigned char>(digits[at]))) ++at, ++whole;
  if (at < digits.size() && digits[at] == '.') {
    ++at;
    while (at < digits.size() && std::isdigit(static_cast<unsigned char>(digits[at]))) ++at, ++fraction;
    // A point needs a digit after it but none before: ".5" passes, "5." is refused.
    if (fraction == 0) return false;
  }
  // The whole text must be used up and hold at least one digit, so "12%" gives 12 while "1e5", "12
  // kg", "-" and "%" are no numbers.
  if (at != digits.size() || whole + fraction == 0) return false;
  *value = std::strtod(digits.c_str(), nullptr);
  return true;
}

int caseInsensitive(const std::string& a, const std::string& b) {
  size_t n = std::min(a.size(), b.size());
  for (size_t i = 0; i < n; ++i) {
    // The cast to unsigned char matters: tolower is undefined for negative values other than EOF,
    // which ANSI bytes above 127 become where char is signed.
    int x = std::tolower(static_cast<unsigned char>(a[i]));
    int y = std::tolower(static_cast<unsigned char>(b[i]));
    if (x != y) return x - y;
  }
  // With equal beginnings the shorter text goes first: "Ab" comes before "abc".
  return a.size() < b.size() ? -1 : a.size() > b.size() ? 1 : 0;
}

// A cell text on one line of the saved file.
std::string savedText(const std::string& ansi) {
  BSTR wide = AnsiToWide(ansi.c_str());
  std::string text = WideToUtf8(wide, SysStringLen(wide));
  SysFreeString(wide);
  // Tabs and line breaks separate cells and rows in the file, so inside a cell they become spaces
  // to keep the table's shape.
  std::replace(text.begin(), text.end(), '\t', ' ');
  std::replace(text.begin(), text.end(), '\n', ' ');
  std::replace(text.begin(), text.end(), '\r', ' ');
  return text;
}

// Needs a capacity of at least 1, as capacity - 1 would wrap around at 0; GetCell checks this.
// Longer texts are cut: "Hello" into 4 bytes gives "Hel" and the terminator.
void copyOut(const std::string& text, char* buffer, uint32_t capacity) {
  size_t length = std::min<size_t>(text.size(), capacity - 1);
  std::memcpy(buffer, text.data(), length);
  buffer[length] = 0;
}

}  // namespace

GridControl* GridControl::Create() { return new (std::nothrow) GridControl(); }

GridControl::~GridControl() { SetComparator(-1, nullptr); }

HRESULT GridControl::QueryInterface(InterfaceId id, void** object) {
  if (!object) return E_POINTER;
  // IUnknown is answered through the IDispatch base whichever interface was asked, so callers
  // comparing IUnknown pointers see one identity.
  if (id == IID_IUnknown || id == IID_IDispatch) {
    *object = static_cast<IDispatch*>(this);
  } else if (id == IID_IGridControl) {
    *object = static_cast<IGridControl*>(this);
  } else {
    *object = nullptr;
    return E_NOINTERFACE;
  }
  AddRef();
  return S_OK;
}

uint32_t GridControl::Release() {
  uint32_t left = --refCount;
  if (left == 0) delete this;
  return left;
}

HRESULT GridControl::GetTypeInfoCount(uint32_t* count) {
  if (!count) return E_POINTER;
  *count = 0;
  return S_OK;
}

HRESULT GridControl::GetTypeInfo(uint32_t, LCID, void** info) {
  if (info) *info = nullptr;
  return E_NOTIMPL;
}

// The program reaches the control through IGridControl only.
HRESULT GridControl::GetIDsOfNames(const char16_t* const*, uint32_t count, LCID, DISPID* ids) {
  for (uint32_t n = 0; ids && n < count; ++n) ids[n] = DISPID_UNKNOWN;
  return DISP_E_UNKNOWNNAME;
}

HRESULT GridControl::Invoke(DISPID, LCID, uint16_t, const DispParams*, Variant*) { return DISP_E_MEMBERNOTFOUND; }

bool GridControl::cellExists(int32_t row, int32_t column) const {
  return row >= 0 && column >= 0 && row < static_cast<int32_t>(rows.size()) &&
         column < static_cast<int32_t>(columns.size());
}

HRESULT GridControl::SetColumn(int32_t column, const char* caption, int32_t display) {
  if (column < 0 || column >= kMaxColumns) return E_INVALIDARG;
  if (column >= static_cast<int32_t>(columns.size())) {
    // Skipped columns come into being too: defining column 5 of an empty grid also makes 0 to 4,
    // with empty captions and display 1. Existing rows are widened at once, since cellExists
    // checks a column against the column list and not against the row.
    columns.resize(static_cast<size_t>(column) + 1);
    for (auto& row : rows) row.resize(columns.size());
  }
  columns[static_cast<size_t>(column)].caption = caption ? caption : "";
  columns[static_cast<size_t>(column)].display = display;
  return S_OK;
}

HRESULT GridControl::SelectCell(int32_t row, int32_t column) {
  // One negative index clears both, so the selection is either a full cell or -1 and -1.
  if (row < 0 || column < 0) {
    selectedRow = selectedColumn = -1;
    return S_OK;
  }
  if (!cellExists(row, column)) return E_INVALIDARG;
  selectedRow = row;
  selectedColumn = column;
  return S_OK;
}

HRESULT GridControl::SetCell(int32_t row, int32_t column, const char* text, int32_t kind) {
  // The row limit is checked before any row is added. Writing to row 4 of an empty grid creates
  // rows 0 to 4, while a column is never created here.
  if (row < 0 || row >= kMaxRows || column < 0 || column >= static_cast<int32_t>(columns.size()))
    return E_INVALIDARG;
  if (kind != GRID_SHOWN_TEXT && kind != GRID_HIDDEN_VALUE) return E_INVALIDARG;
  while (static_cast<int32_t>(rows.size()) <= row) rows.emplace_back(columns.size());
  GridSnapshot::Cell& cell = rows[static_cast<size_t>(row)][static_cast<size_t>(column)];
  (kind == GRID_HIDDEN_VALUE ? cell.hidden : cell.text) = text ? text : "";
  return S_OK;
}

HRESULT GridControl::GetCell(int32_t row, int32_t column, char* buffer, uint32_t capacity, int32_t kind) {
  if (!buffer || capacity == 0) return E_POINTER;
  // Emptied before the cell is checked, so a refused call still leaves a terminated string.
  buffer[0] = 0;
  if (!cellExists(row, column) || (kind != GRID_SHOWN_TEXT && kind != GRID_HIDDEN_VALUE)) return E_INVALIDARG;
  const GridSnapshot::Cell& cell = rows[static_cast<size_t>(row)][static_cast<size_t>(column)];
  copyOut(kind == GRID_HIDDEN_VALUE ? cell.hidden : cell.text, buffer, capacity);
  return S_OK;
}

HRESULT GridControl::GetSelection(int32_t* row, int32_t* column) {
  if (!row || !column) return E_POINTER;
  *row = selectedRow;
  *column = selectedColumn;
  return S_OK;
}

HRESULT GridControl::GetRowCount(int32_t* count) {
  if (!count) return E_POINTER;
  *count = static_cast<int32_t>(rows.size());
  return S_OK;
}

HRESULT GridControl::Reset() {
  // Must come before the columns are cleared: a Column does not release its comparator when
  // destroyed. The icon table and icon folder survive a reset.
  SetComparator(-1, nullptr);
  columns.clear();
  rows.clear();
  selectedRow = selectedColumn = sortColumn = -1;
  sortFlag = 0;
  return S_OK;
}

HRESULT GridControl::ClearRows() {
  rows.clear();
  selectedRow = selectedColumn = -1;
  return S_OK;
}

HRESULT GridControl::SetIconFolder(const char* folder) {
  iconFolder = folder ? folder : "";
  return S_OK;
}

HRESULT GridControl::SetIcon(int32_t icon, BSTR picture) {
  char name[1024];
  WideToAnsi(picture, SysStringLen(picture), name, sizeof(name));
  // A number registered again gets its new picture in place, so each icon number has one entry.
  for (auto& entry : icons)
    if (entry.first == icon) {
      entry.second = name;
      return S_OK;
    }
  icons.emplace_back(icon, name);
  return S_OK;
}

HRESULT GridControl::AddCellIcon(int32_t row, int32_t column, int32_t icon, int32_t, int32_t, int32_t, int32_t) {
  if (!cellExists(row, column)) return E_INVALIDARG;
  std::vector<int32_t>& cellIcons = rows[static_cast<size_t>(row)][static_cast<size_t>(column)].icons;
  // The column limit also serves as the limit of icons per cell: the 65th is refused.
  if (cellIcons.size() >= static_cast<size_t>(kMaxColumns)) return E_INVALIDARG;
  cellIcons.push_back(icon);
  return S_OK;
}

HRESULT GridControl::ClearCellIcons(int32_t row, int32_t column) {
  if (!cellExists(row, column)) return E_INVALIDARG;
  rows[static_cast<size_t>(row)][static_cast<size_t>(column)].icons.clear();
  return S_OK;
}

// Tab-separated UTF-8: the captions, then the shown texts of each row;
// written to a temporary file and renamed over the path.
HRESULT GridControl::Save(const char* path) {
  std::string resolved;
  if (!path || !resolvePath(path, &resolved)) return E_INVALIDARG;
  std::string text;
  auto addLine = [&](size_t count, auto cellText) {
    for (size_t c = 0; c < count; ++c) {
      if (c) text += '\t';
      text += savedText(cellText(c));
    }
    text += '\n';
  };
  addLine(columns.size(), [&](size_t c) { return columns[c].caption; });
  // Goes by the row's own width, which equals the number of columns, so each line has as many
  // fields as the caption line.
  for (const auto& row : rows) addLine(row.size(), [&](size_t c) { return row[c].text; });
  std::string temporary = resolved + ".tmp";
  int file = openFile(temporary, {.write = true, .create = true, .truncate = true});
  if (file < 0) return E_FAIL;
  // A short write counts as failure, so an incomplete temporary file is deleted and never renamed
  // over the path.
  bool written = writeFile(file, text.data(), text.size()) == static_cast<int64_t>(text.size());
  closeFile(file);
  if (!written || !replaceFile(temporary.c_str(), resolved.c_str())) {
    deleteFile(temporary.c_str());
    return E_FAIL;
  }
  return S_OK;
}

HRESULT GridControl::SetComparator(int32_t column, IGridComparator* comparator) {
  // Column -1 drops every comparator (the control is reset or goes away).
  if (column == -1 && !comparator) {
    for (Column& each : columns) {
      if (each.comparator) each.comparator->Release();
      each.comparator = nullptr;
    }
    return S_OK;
  }
  if (column < 0 || column >= static_cast<int32_t>(columns.size())) return E_INVALIDARG;
  // Referenced before the old one is released, so setting the same comparator again cannot destroy
  // it in between.
  if (comparator) comparator->AddRef();
  Column& slot = columns[static_cast<size_t>(column)];
  if (slot.comparator) slot.comparator->Release();
  slot.comparator = comparator;
  return S_OK;
}

HRESULT GridControl::RenameColumn(int32_t column, const char* caption) {
  if (column < 0 || column >= static_cast<int32_t>(columns.size())) return E_INVALIDARG;
  columns[static_cast<size_t>(column)].caption = caption ? caption : "";
  return S_OK;
}

HRESULT GridControl::SetSortColumn(int32_t column, int32_t flag) {
  // Only recorded for the snapshot; no row moves here, and a later Sort overwrites both values.
  sortColumn = column;
  sortFlag = flag;
  return S_OK;
}

int GridControl::compareTexts(IGridComparator* comparator, const std::string& a, const std::string& b) const {
  if (comparator) {
    int32_t result = 0;
    // A failed comparison counts as equal, which leaves the two rows in their present order.
    if (FAILED(comparator->Compare(a.c_str(), b.c_str(), &result))) return 0;
    return result;
  }
  double x = 0;
  double y = 0;
  // Both texts must be numbers to be compared as such: "9" goes before "10", but "9a" goes after
  // "10" because that pair is compared as text.
  if (numberOf(a, &x) && numberOf(b, &y)) return x < y ? -1 : x > y ? 1 : 0;
  return caseInsensitive(a, b);
}

HRESULT GridControl::Sort(int32_t column, bool descending, bool byKey) {
  if (column < 0 || column >= static_cast<int32_t>(columns.size())) return E_INVALIDARG;
  IGridComparator* comparator = columns[static_cast<size_t>(column)].comparator;
  if (comparator) comparator->AddRef();  // a comparator may be replaced while it runs
  // Sorting works on row indices, so comparisons read rows that stay in place and each row is
  // moved just once at the end.
  std::vector<size_t> order(rows.size());
  for (size_t n = 0; n < order.size(); ++n) order[n] = n;
  std::vector<size_t> merged(order.size());
  auto before = [&](size_t right, size_t left) {
    const GridSnapshot::Cell& a = rows[right][static_cast<size_t>(column)];
    const GridSnapshot::Cell& b = rows[left][static_cast<size_t>(column)];
    int sign = byKey ? compareTexts(comparator, a.hidden, b.hidden) : compareTexts(comparator, a.text, b.text);
    // Strict in both directions: equal rows keep their order in a descending sort too, which
    // reversing an ascending result would not give.
    return descending ? sign > 0 : sign < 0;
  };
  // Bottom-up merge: a right element goes first only when strictly before,
  // so equal rows keep their order whatever the comparator answers.
  for (size_t width = 1; width < order.size(); width *= 2) {
    for (size_t low = 0; low < order.size(); low += 2 * width) {
      // Both ends are clamped because the last run may be short or have no partner. For the texts
      // "10", "9", "2", order starts as 0 1 2; width 1 gives 1 0 and copies the lone 2, then width
      // 2 merges these into 2 1 0.
      size_t middle = std::min(low + width, order.size());
      size_t high = std::min(low + 2 * width, order.size());
      size_t left = low;
      size_t right = middle;
      size_t out = low;
      while (left < middle && right < high) merged[out++] = before(order[right], order[left]) ? order[right++] : order[left++];
      while (left < middle) merged[out++] = order[left++];
      while (right < high) merged[out++] = order[right++];
    }
    order.swap(merged);
  }
  if (comparator) comparator->Release();
  std::vector<std::vector<GridSnapshot::Cell>> sorted;
  sorted.reserve(rows.size());
  int32_t selected = -1;
  for (size_t n = 0; n < order.size(); ++n) {
    // order[n] is the old index of the row now at n. In the example above a selected row 0 ends up
    // as row 2; with no selection, -1 matches no index.
    if (static_cast<int32_t>(order[n]) == selectedRow) selected = static_cast<int32_t>(n);
    // Moving the cells out is sound because order holds each old index exactly once.
    sorted.push_back(std::move(rows[order[n]]));
  }
  rows.swap(sorted);
  selectedRow = selected;
  if (selected < 0) selectedColumn = -1;
  sortColumn = column;
  sortFlag = descending ? 1 : 0;
  return S_OK;
}

GridSnapshot GridControl::Snapshot() const {
  GridSnapshot snapshot;
  // Comparators are left out; the rest is copied, so a snapshot stays valid after the grid changes
  // or goes away.
  for (const Column& column : columns) snapshot.columns.push_back({column.caption, column.display});
  snapshot.rows = rows;
  snapshot.icons = icons;
  snapshot.iconFolder = iconFolder;
  snapshot.selectedRow = selectedRow;
  snapshot.selectedColumn = selectedColumn;
  snapshot.sortColumn = sortColumn;
  snapshot.sortFlag = sortFlag;
  return snapshot;
}

}  // namespace host
