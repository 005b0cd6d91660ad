#pragma once
// Tables given as text, one file per table, checked against the table catalogue
// and built in an engine slot:
//
//   # a comment
//   table TEAM            the table's stored name (catalogue)
//   capacity 40           optional; the row count when absent
//   index I001 unique INDX YEAR:desc    optional, one line per index
//   fields INDX ID__ TBLE  the columns of the rows below (others stay 0 or empty)
//   0 12 0
//   1 "New Town" 1         texts with blanks stand in double quotes (\" and \\ inside)
//
// Numbers are decimal or 0x hexadecimal and must fit their field; texts must
// fit their field's width (the readers' buffers); rows must fit the capacity.

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace tdbgen {

struct IndexText {
  std::string code;
  bool unique = false;
  std::vector<std::pair<std::string, bool>> keys;  // field, descending
};

struct TableText {
  std::string file;
  std::string name;
  uint32_t capacity = 0;  // 0: the row count
  std::vector<std::string> columns;
  std::vector<std::vector<std::string>> rows;
  std::vector<int> rowLines;
  std::vector<IndexText> indexes;
};

// Reads the text of one table; false with a message naming the file and line.
bool ParseTableText(std::string_view text, const std::string& file, TableText* table, std::string* error);
// Creates the table in the slot from the catalogue's layout and inserts its rows
// and indexes; false with a message naming the file, line and field.
bool BuildTable(int32_t slotId, const TableText& table, std::string* error);
// Checks the tables of a slot against the catalogue: every field the catalogue
// lists present with its type, numbers at least as wide, texts as wide. The
// messages name table and field.
bool CheckSlot(int32_t slotId, std::vector<std::string>* problems);

}  // namespace tdbgen
