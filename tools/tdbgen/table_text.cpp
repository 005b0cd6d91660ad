/*
 * Turns the text of one table into a filled engine table, and compares the tables of a slot with
 * the catalogue. ParseTableText checks only the shape of the lines; names, field types and value
 * ranges wait for BuildTable, which looks them up in the catalogue and then creates the table, its
 * indexes and its rows in that order. CheckSlot depends on neither and reads the slot as it
 * stands, so it also serves images loaded from a file.
 */
#include "tdbgen/table_text.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>

#include "cmn/db_/table_catalogue.h"
#include "tdb/engine.h"
#include "tdb/index.h"
#include "tdb/row_change.h"
#include "tdb/status.h"
#include "tdb/table.h"

namespace tdbgen {

namespace {

// Splits a line into words; a word in double quotes may hold blanks.
bool splitWords(std::string_view line, std::vector<std::string>* words) {
  words->clear();
  size_t i = 0;
  while (i < line.size()) {
    if (line[i] == ' ' || line[i] == '\t' || line[i] == '\r') {
      ++i;
      continue;
    }
    std::string word;
    if (line[i] == '"') {
      ++i;
      for (;; ++i) {
        // The line ended before the closing quote; this is the only way to fail.
        if (i >= line.size()) return false;
        if (line[i] == '"') break;
        if (line[i] == '\\' && i + 1 < line.size()) ++i;
        word.push_back(line[i]);
      }
      // The closing quote ends the word even without a blank after it, so "ab"cd gives the two
      // words ab and cd. An empty pair of quotes gives an empty word, which still counts as a
      // value.
      ++i;
    } else {
      while (i < line.size() && line[i] != ' ' && line[i] != '\t' && line[i] != '\r') word.push_back(line[i++]);
    }
    words->push_back(word);
  }
  return true;
}

std::string where(const TableText& table, int line) { return table.file + ":" + std::to_string(line) + ": "; }

bool parseNumber(const std::string& word, int64_t* value) {
  // strtoll sets errno on overflow but does not clear it on success, so an old value would reject
  // a good number. Base 0 takes the radix from the prefix: 0x10 is 16.
  errno = 0;
  char* end = nullptr;
  *value = std::strtoll(word.c_str(), &end, 0);
  return !word.empty() && errno == 0 && *end == 0;
}

// Whether the value can be held in field.width bits: 3 bits take 0 to 7 unsigned and -4 to 3
// otherwise. The shifts are done in 64 bits so that a width of 32 works too.
bool fits(const dbCatalogueField& field, int64_t value) {
  if (field.type == TDB_FIELD_UNSIGNED) return value >= 0 && value <= int64_t((uint64_t(1) << field.width) - 1);
  const int64_t limit = int64_t(1) << (field.width - 1);
  return value >= -limit && value < limit;
}

}  // namespace

bool ParseTableText(std::string_view text, const std::string& file, TableText* table, std::string* error) {
  *table = TableText{};
  table->file = file;
  int number = 0;
  std::vector<std::string> words;
  while (!text.empty()) {
    const size_t end = text.find('\n');
    const std::string_view line = text.substr(0, end);
    // A last line without a newline has end at npos: the line takes all that is left and the text
    // becomes empty, which ends the loop.
    text = end == std::string_view::npos ? std::string_view() : text.substr(end + 1);
    ++number;
    if (!splitWords(line, &words)) {
      *error = where(*table, number) + "a text in quotes runs to the end of the line";
      return false;
    }
    // Only a '#' at the start of the first word makes a comment; further along the line it is part
    // of a value.
    if (words.empty() || words[0][0] == '#') continue;
    const std::string& head = words[0];
    // The empty column list marks the heading part. Once a fields line has filled it, each later
    // line is read as a row, so table, capacity and index lines must come before it.
    if (table->columns.empty()) {
      if (head == "table" && words.size() == 2 && words[1].size() == 4) {
        table->name = words[1];
      } else if (head == "capacity" && words.size() == 2) {
        int64_t capacity = 0;
        if (!parseNumber(words[1], &capacity) || capacity < 1 || capacity > 65535) {
          *error = where(*table, number) + "a capacity is 1 to 65535";
          return false;
        }
        table->capacity = uint32_t(capacity);
      } else if (head == "index" && words.size() >= 3 && words[1].size() == 4) {
        IndexText index;
        index.code = words[1];
        size_t k = 2;
        if (words[k] == "unique") {
          index.unique = true;
          ++k;
        }
        for (; k < words.size(); ++k) {
          // A descending key is a four-character field name plus ":desc", nine characters in all:
          // YEAR:desc becomes YEAR with true.
          const bool descending = words[k].size() == 9 && words[k].compare(4, 5, ":desc") == 0;
          index.keys.emplace_back(words[k].substr(0, 4), descending);
        }
        // Reached by "index I001 unique", where the three words satisfy the test above but the
        // last one is no key.
        if (index.keys.empty()) {
          *error = where(*table, number) + "an index needs keys";
          return false;
        }
        table->indexes.push_back(index);
      } else if (head == "fields" && words.size() >= 2) {
        table->columns.assign(words.begin() + 1, words.end());
      } else {
        *error = where(*table, number) + "expected table, capacity, index or fields, found '" + head + "'";
        return false;
      }
      continue;
    }
    if (words.size() != table->columns.size()) {
      *error = where(*table, number) + std::to_string(words.size()) + " values for " +
               std::to_string(table->columns.size()) + " fields";
      return false;
    }
    table->rows.push_back(words);
    // Kept in step with rows, so that BuildTable can still name the line of a value it refuses.
    table->rowLines.push_back(number);
  }
  if (table->name.empty()) {
    *error = file + ": no 'table' line";
    return false;
  }
  return true;
}

bool BuildTable(int32_t slotId, const TableText& text, std::string* error) {
  const dbCatalogueTable* entry = dbCatalogue_Find(TDB_StoredCode(text.name));
  if (!entry) {
    *error = text.file + ": table " + text.name + " is not in the catalogue";
    return false;
  }
  // The row count stands in for an absent capacity, so the limit is tested again here, before the
  // cast to uint16_t below.
  const size_t capacity = text.capacity ? text.capacity : text.rows.size();
  if (capacity > 65535 || text.rows.size() > capacity) {
    *error = text.file + ": " + std::to_string(text.rows.size()) + " rows for a capacity of " + std::to_string(capacity);
    return false;
  }
  std::vector<const dbCatalogueField*> columns;
  for (const std::string& column : text.columns) {
    const dbCatalogueField* field = dbCatalogue_FindField(*entry, TDB_StoredCode(column));
    if (!field || column.size() != 4) {
      *error = text.file + ": table " + text.name + " has no field " + column;
      return false;
    }
    columns.push_back(field);
  }
  std::vector<TdbField> specs;
  // The table gets every field of the catalogue entry, not just the columns the text names.
  for (const dbCatalogueField& field : entry->fields) specs.push_back(TdbField{field.type, 0xFFFFFFFFu, field.code, field.width});
  const int status = TDB_CreateTable(slotId, entry->code, specs, uint16_t(capacity));
  if (status != TDB_OK) {
    *error = text.file + ": table " + text.name + " could not be created (status " + std::to_string(status) + ")";
    return false;
  }
  TdbTable* table = nullptr;
  TDB_LookupTable(slotId, entry->code, &table);
  // writeTable masks only the busy flag, so this one would otherwise end up in the image.
  table->flags &= ~uint32_t(TDB_FLAG_CREATED);
  for (const IndexText& index : text.indexes) {
    std::vector<TdbSortKey> keys;
    for (const auto& [field, descending] : index.keys)
      keys.push_back(TdbSortKey{entry->code, TDB_StoredCode(field), uint8_t(descending), TDB_FIELD_NONE});
    const int made = TDB_CreateIndex(slotId, entry->code, TDB_StoredCode(index.code), keys, nullptr, index.unique);
    if (made != TDB_OK) {
      *error = text.file + ": index " + index.code + " refused (status " + std::to_string(made) + ")";
      return false;
    }
  }
  for (size_t r = 0; r < text.rows.size(); ++r) {
    std::vector<TdbValueItem> values;
    for (size_t c = 0; c < columns.size(); ++c) {
      const dbCatalogueField& field = *columns[c];
      const std::string& word = text.rows[r][c];
      TdbValueItem value{};
      value.fieldCode = field.code;
      if (field.type == TDB_FIELD_TEXT) {
        // Widths are in bits: a text field of 64 holds 8 characters.
        if (word.size() > field.width / 8) {
          *error = where(text, text.rowLines[r]) + field.name + " holds at most " + std::to_string(field.width / 8) +
                   " characters";
          return false;
        }
        // The pointer leads into text.rows, which outlives the insert below.
        value.value = TDB_TextOperand(word.c_str());
      } else {
        int64_t number = 0;
        if (!parseNumber(word, &number) || !fits(field, number)) {
          *error = where(text, text.rowLines[r]) + "'" + word + "' does not fit " + field.name;
          return false;
        }
        value.value = field.type == TDB_FIELD_UNSIGNED ? TDB_UnsignedOperand(uint32_t(number))
                                                       : TDB_SignedOperand(int32_t(number));
      }
      values.push_back(value);
    }
    uint16_t row = 0;
    const int inserted = TDB_InsertRowValues(table, values, &row);
    if (inserted != TDB_OK) {
      *error = where(text, text.rowLines[r]) + "row refused (status " + std::to_string(inserted) + ")";
      return false;
    }
  }
  // Cleared after the last insert, so that nothing the inserts set here is written to the image.
  table->flags &= ~uint32_t(TDB_FLAG_CHANGED);
  return true;
}

bool CheckSlot(int32_t slotId, std::vector<std::string>* problems) {
  const TdbSlot* slot = TDB_FindSlot(slotId);
  if (!slot) return false;
  // The caller's list may already hold messages; only those added from here on decide the result.
  const size_t before = problems->size();
  // The walk starts from the slot's tables, so a catalogue table that the slot lacks is not
  // reported.
  for (const TdbTable* table = slot->firstTable; table; table = table->next) {
    const std::string name = TDB_CodeText(table->code).text;
    const dbCatalogueTable* entry = dbCatalogue_Find(table->code);
    if (!entry) {
      problems->push_back("table " + name + " is not in the catalogue");
      continue;
    }
    for (const dbCatalogueField& wanted : entry->fields) {
      const uint8_t position = TDB_FindField(table, wanted.code);
      const std::string field = name + "." + wanted.name;
      if (position == TDB_FIELD_NONE) {
        problems->push_back(field + " is missing");
        continue;
      }
      const TdbField& held = table->fields[position];
      const bool heldText = held.type == TDB_FIELD_TEXT || TDB_IsHeapTextType(held.type);
      // A heap text passes without a width comparison; a text stored in the row must match the
      // catalogue's width exactly.
      if (wanted.type == TDB_FIELD_TEXT) {
        if (!heldText)
          problems->push_back(field + " is not a text");
        else if (held.type == TDB_FIELD_TEXT && held.width != wanted.width)
          problems->push_back(field + " holds " + std::to_string(held.width / 8) + " characters, the readers " +
                              std::to_string(wanted.width / 8));
      } else if (heldText || held.type == TDB_FIELD_BINARY || held.type == TDB_FIELD_FLOAT) {
        problems->push_back(field + " is not an integer");
      } else if (held.width < wanted.width) {
        // Only a narrower field is a problem: with 16 bits wanted, 20 pass and 12 are reported.
        problems->push_back(field + " has " + std::to_string(held.width) + " bits, statements move " +
                            std::to_string(wanted.width));
      }
    }
  }
  return problems->size() == before;
}

}  // namespace tdbgen
