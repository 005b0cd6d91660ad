/*
 * Builds the deke tree's bytes in two passes. The first checks each record line and collects its
 * numbers in the table of its keyword; the second writes the four tables one after another. Output
 * starts only when the whole description has passed, so a failed build leaves the file empty and a
 * message in error.
 */
#include "atrgen/atr_writer.h"

#include "atrgen/keyword_lines.h"

namespace atrgen {

namespace {

struct Table {
  const char* keyword;
  size_t fields;
  std::vector<std::vector<int32_t>> rows;
};

// Index of FRAME in a release row, counted from 0; KIND follows at 7.
constexpr size_t kFrameField = 6;
constexpr int kReleaseLead = 2;

bool IsReleaseKind(int64_t kind) { return kind == 1 || kind == 2 || kind == 3 || kind == 21; }

}  // namespace

bool BuildDekeTree(const std::string& description, std::vector<uint8_t>* file, std::string* error) {
  file->clear();
  std::vector<aidata::KeywordLine> lines;
  if (!aidata::ReadKeywordLines(description, &lines, error)) return false;
  // In file order: start list, nodes, links, releases.
  Table tables[] = {{"start", 2, {}}, {"node", 9, {}}, {"link", 2, {}}, {"release", 8, {}}};
  for (const aidata::KeywordLine& line : lines) {
    Table* table = nullptr;
    for (Table& candidate : tables)
      if (line.keyword == candidate.keyword) table = &candidate;
    if (!table) return aidata::LineError(line, "unknown record \"" + line.keyword + "\"", error);
    // Exact counts make the fixed indexes 6 and 7 of a release row valid below.
    if (line.fields.size() != table->fields)
      return aidata::LineError(line, line.keyword + " takes " + std::to_string(table->fields) + " numbers", error);
    std::vector<int32_t> row;
    for (int64_t field : line.fields) {
      // Has to come before the cast, which would cut the marker to its low 32 bits, all zero.
      // Other fields already fit 32 bits.
      if (field == aidata::kAnyField) return aidata::LineError(line, "\"*\" has no place in the deke tree", error);
      row.push_back(static_cast<int32_t>(field));
    }
    // Relies on release staying the fourth entry of tables.
    if (table == &tables[3]) {
      if (!IsReleaseKind(row[7])) return aidata::LineError(line, "release kind is 1, 2, 3 or 21", error);
      // Keeps the subtraction from overflowing; a FRAME of 12 is stored as 10.
      if (row[kFrameField] < INT32_MIN + kReleaseLead) return aidata::LineError(line, "release frame too low", error);
      row[kFrameField] -= kReleaseLead;
    }
    table->rows.push_back(row);
  }
  if (tables[0].rows.size() > kMostStarts) {
    *error = "at most " + std::to_string(kMostStarts) + " start pairs";
    return false;
  }
  for (const Table& table : tables) {
    // An empty table still writes its count, so a description without records gives four zero
    // words, 16 bytes.
    aidata::PutWord(file, static_cast<int32_t>(table.rows.size()));
    for (const std::vector<int32_t>& row : table.rows)
      for (int32_t word : row) aidata::PutWord(file, word);
  }
  return true;
}

}  // namespace atrgen
