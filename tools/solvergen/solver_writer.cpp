/*
 * Checks a text description against a table of row kinds and builds the binary file's bytes in
 * memory. BuildSolverFile reads the lines, refuses a bad one with an error for that line, and
 * hands the rest to Expand, which appends one finished row, or several where fields are "*". The
 * header goes out after all rows are gathered, because its third word is their count.
 */
#include "solvergen/solver_writer.h"

#include "atrgen/keyword_lines.h"

namespace solvergen {

namespace {

constexpr int kSectors = 8;

// A row kind: its keyword, its numbers, and per number what it may be.
enum Field { kPlain, kSector, kFlag };

struct RowKind {
  const char* keyword;
  std::vector<Field> fields;
};

const RowKind kKinds[] = {
    {"shot", {kPlain, kPlain, kPlain, kPlain, kPlain, kPlain, kPlain}},
    {"pickup", {kPlain, kPlain, kPlain, kPlain}},
    {"puckpick", {kSector, kPlain, kFlag}},
    {"onetimer", {kSector, kSector, kPlain}},
};
constexpr size_t kShotPowerField = 3;

// Writes every row that the line's "*" fields stand for, in field order.
void Expand(const RowKind& kind, std::vector<int64_t> fields, size_t from, std::vector<std::vector<int32_t>>* rows) {
  for (size_t at = from; at < fields.size(); ++at) {
    if (fields[at] != aidata::kAnyField) continue;
    // BuildSolverFile has refused "*" in a plain field, so what is not a sector here is a flag
    // with the values 0 and 1. This call fills in the first "*" and the recursion handles later
    // ones: "puckpick * 5 *" gives 8 x 2 = 16 rows, the flag changing fastest.
    const int values = kind.fields[at] == kSector ? kSectors : 2;
    for (int value = 0; value < values; ++value) {
      fields[at] = value;
      Expand(kind, fields, at + 1, rows);
    }
    return;
  }
  std::vector<int32_t> row;
  for (size_t at = 0; at < fields.size(); ++at)
    row.push_back(static_cast<int32_t>(fields[at] + (kind.fields[at] == kSector ? 1 : 0)));
  rows->push_back(row);
}

}  // namespace

bool BuildSolverFile(const std::string& description, std::vector<uint8_t>* file, std::string* error) {
  file->clear();
  std::vector<aidata::KeywordLine> lines;
  if (!aidata::ReadKeywordLines(description, &lines, error)) return false;
  const RowKind* fileKind = nullptr;
  std::vector<std::vector<int32_t>> rows;
  for (aidata::KeywordLine& line : lines) {
    const RowKind* kind = nullptr;
    for (const RowKind& candidate : kKinds)
      if (line.keyword == candidate.keyword) kind = &candidate;
    if (!kind) return aidata::LineError(line, "unknown row \"" + line.keyword + "\"", error);
    if (fileKind && kind != fileKind) return aidata::LineError(line, "one file holds rows of one kind", error);
    fileKind = kind;
    if (line.fields.size() != kind->fields.size())
      return aidata::LineError(line, line.keyword + " takes " + std::to_string(kind->fields.size()) + " numbers", error);
    for (size_t at = 0; at < line.fields.size(); ++at) {
      const int64_t value = line.fields[at];
      const Field field = kind->fields[at];
      if (value == aidata::kAnyField) {
        if (field == kPlain) return aidata::LineError(line, "\"*\" stands only for a sector or a flag", error);
      } else if (field == kSector && (value < 0 || value >= kSectors)) {
        return aidata::LineError(line, "a sector is 0-7", error);
      } else if (field == kFlag && value != 0 && value != 1) {
        return aidata::LineError(line, "a flag is 0 or 1", error);
      }
    }
    // All fields of a shot are plain, so no "*" marker can reach this addition. INT32_MAX is
    // refused because one more would not fit the stored 32-bit word.
    if (kind == &kKinds[0]) {
      if (line.fields[kShotPowerField] == INT32_MAX) return aidata::LineError(line, "power too high", error);
      ++line.fields[kShotPowerField];
    }
    Expand(*kind, line.fields, 0, &rows);
  }
  aidata::PutWord(file, 0);
  aidata::PutWord(file, 0);
  aidata::PutWord(file, static_cast<int32_t>(rows.size()));
  for (const std::vector<int32_t>& row : rows)
    for (int32_t word : row) aidata::PutWord(file, word);
  return true;
}

}  // namespace solvergen
