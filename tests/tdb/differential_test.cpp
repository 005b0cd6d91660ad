// A seeded differential test: random tables of every field type and random
// statements of every kind run on the engine and on an in-memory SQLite that
// models the engine's rules (values cut to their field's width, unsigned fields
// comparing constants as unsigned, text constants compared over at most the
// field's width, floats saturating into integer fields, the missing row of an
// outer join reading as 0 of its field's kind). Results, row counts and statuses
// must agree, and a join's rows must not depend on the indexes the tables have. GELVARO_TDB_DIFF_STATEMENTS raises the number of statements and
// GELVARO_TDB_DIFF_SEED picks another seed.

#include <gtest/gtest.h>
#include <sqlite3.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "tdb/execute.h"
#include "tdb/index.h"
#include "tdb_fixture.h"

namespace {

// The values index FIELD_CODES, COLUMNS and TableShape::widths, so the order matters. KIND_ID
// comes first so that 1 + Pick(KIND_COUNT - 1) never picks the id, and the signed, unsigned and
// float kinds are adjacent because Aggregate picks one with KIND_SIGNED + Pick(3).
enum Kind { KIND_ID, KIND_SIGNED, KIND_UNSIGNED, KIND_FLOAT, KIND_TEXT, KIND_BINARY, KIND_KEY, KIND_COUNT };
const char FIELD_CODES[KIND_COUNT][5] = {"FID_", "FSGN", "FUNS", "FFLT", "FTXT", "FBIN", "FKEY"};
const char* const COLUMNS[KIND_COUNT] = {"id", "s", "u", "f", "t", "b", "k"};
const char TABLE_CODES[2][5] = {"TABA", "TABB"};
const char* const TABLE_NAMES[2] = {"a", "b"};
// "!=" stays last: JoinAcrossKinds draws from the first five only, and its holds array follows the
// same order. SQL_OPERATORS must match this table index by index.
const char* const OPERATORS[6] = {"<", "<=", "=", ">", ">=", "!="};
const char* const SQL_OPERATORS[6] = {"<", "<=", "=", ">", ">=", "<>"};
// For each operator, the index of the one that means the same with its sides swapped: 0 ("<") maps
// to 3 (">"), so a field < 5 can also be written 5 > the field. "=" and "!=" map to themselves.
const int MIRRORED[6] = {3, 4, 2, 0, 1, 5};

// An unset variable gives the fallback. Text that does not start with a number reads as 0, which
// for the statement count means that no random statement runs.
long EnvNumber(const char* name, long fallback) {
  const char* text = std::getenv(name);
  return text ? std::strtol(text, nullptr, 10) : fallback;
}

// A value of any field type; texts and bytes as strings.
struct Value {
  // The kind is the constant's own class and may differ from that of the field it meets, as when a
  // float is stored into an integer field. Placeholder and SqlConstant switch on it to choose the
  // member to read.
  Kind kind;  // SIGNED-like integers, FLOAT, TEXT, BINARY
  int64_t integer = 0;
  float real = 0;
  std::string bytes;
};

struct TableShape {
  // Widths are in bits, also for texts and bytes, hence the divisions by 8 elsewhere.
  uint32_t widths[KIND_COUNT];
  uint16_t capacity;
  // Taken by each insert, even one refused because the table is full. Since Update never assigns
  // the id, ids stay distinct, and a unique index on them can always be built.
  uint32_t nextId = 1;
};

// Each statement method draws a random statement, writes it once for the engine and once for
// SQLite, predicts status and row count from the SQLite side, and then compares. A change is
// applied to both sides, so the two databases must hold the same rows before the next statement
// starts.
class TdbDifferential : public TdbTest {
 protected:
  void SetUp() override {
    TdbTest::SetUp();
    ASSERT_EQ(sqlite3_open(":memory:", &db), SQLITE_OK);
    // The seed is printed so that a failing run can be repeated by passing the same number in the
    // environment.
    const long seed = EnvNumber("GELVARO_TDB_DIFF_SEED", 18);
    random.seed(uint32_t(seed));
    std::cout << "differential seed " << seed << "\n";
  }

  void TearDown() override {
    sqlite3_close(db);
    TdbTest::TearDown();
  }

  // --- SQLite side ---

  void Sql(const std::string& text) {
    char* error = nullptr;
    // A fatal assertion returns from this method only, and the caller carries on. The test's loop
    // checks for failures before it starts another statement.
    ASSERT_EQ(sqlite3_exec(db, text.c_str(), nullptr, nullptr, &error), SQLITE_OK) << text << ": " << error;
  }

  // Every row of a query as strings (NULL as "~").
  std::vector<std::vector<std::string>> Query(const std::string& text) {
    sqlite3_stmt* statement = nullptr;
    std::vector<std::vector<std::string>> rows;
    EXPECT_EQ(sqlite3_prepare_v2(db, text.c_str(), -1, &statement, nullptr), SQLITE_OK) << text << sqlite3_errmsg(db);
    while (sqlite3_step(statement) == SQLITE_ROW) {
      std::vector<std::string> row;
      for (int c = 0; c < sqlite3_column_count(statement); ++c) {
        const int type = sqlite3_column_type(statement, c);
        if (type == SQLITE_NULL) {
          row.push_back("~");
        } else if (type == SQLITE_INTEGER) {
          row.push_back(std::to_string(sqlite3_column_int64(statement, c)));
        } else if (type == SQLITE_FLOAT) {
          // Narrowing to float gives a SQLite double the same text as the engine's 4-byte value,
          // since both go through FloatText.
          row.push_back(FloatText(float(sqlite3_column_double(statement, c))));
        } else {
          const auto* data = static_cast<const char*>(sqlite3_column_blob(statement, c));
          // SQLite hands back a null pointer for an empty blob, so it is replaced by an empty
          // string. Texts and blobs both come out as hex, the form TargetText gives them.
          row.push_back(Hex(std::string(data ? data : "", size_t(sqlite3_column_bytes(statement, c)))));
        }
      }
      rows.push_back(row);
    }
    sqlite3_finalize(statement);
    return rows;
  }

  // The argument starts at the word FROM and may carry a WHERE clause or a subquery.
  int64_t Count(const std::string& from) { return std::stoll(Query("SELECT COUNT(*) " + from)[0][0]); }

  static std::string FloatText(float value) {
    char text[32];
    // Nine significant digits are enough to tell any two floats apart and to read the same float
    // back. Zero prints as "0", just like the integer 0 that COALESCE supplies for a missing row,
    // so the two compare equal as strings.
    std::snprintf(text, sizeof text, "%.9g", double(value));
    return text;
  }

  static std::string Hex(const std::string& bytes) {
    std::string text;
    char pair[3];
    // The bytes are taken as unsigned char because a negative char would be widened with its sign
    // and print as more than two digits.
    for (unsigned char c : bytes) {
      std::snprintf(pair, sizeof pair, "%02x", c);
      text += pair;
    }
    return text;
  }

  // --- the model's rules ---

  // An integer as a field of the width stores it: its low bits, sign-extended for signed fields.
  int64_t Stored(Kind kind, int t, int64_t value) const {
    const uint32_t width = shapes[t].widths[kind];
    const uint64_t mask = width == 32 ? 0xFFFFFFFFull : (1ull << width) - 1;
    uint64_t bits = uint64_t(value) & mask;
    if (kind == KIND_UNSIGNED || kind == KIND_ID) return int64_t(bits);
    // If the field's top bit is set, all bits above it are set too. In a signed field of 4 bits, 9
    // is 1001 and reads back as -7; an unsigned field of that width keeps 9.
    if (bits >> (width - 1) & 1) bits |= ~mask;
    return int64_t(bits);
  }

  // A float stored into an integer field saturates at the field's range.
  int64_t Saturated(Kind kind, int t, float value) const {
    const uint32_t width = shapes[t].widths[kind];
    const bool isSigned = kind == KIND_SIGNED || kind == KIND_KEY;
    // The bounds are computed as doubles, which hold every 32-bit limit exactly. A signed field of
    // 8 bits ranges from -128 to 127 and an unsigned one of 3 bits from 0 to 7, so 9.5 is stored
    // there as 7 and -2.25 as 0.
    const double low = isSigned ? -std::ldexp(1.0, int(width) - 1) : 0.0;
    const double high = isSigned ? std::ldexp(1.0, int(width) - 1) - 1 : std::ldexp(1.0, int(width)) - 1;
    // Within the range the fraction is dropped toward zero: 2.75 becomes 2 and -2.75 becomes -2.
    return int64_t(std::trunc(std::clamp(double(value), low, high)));
  }

  // The SQL literal for what the field holds after the assignment, not for what was assigned.
  // SQLite does not enforce the engine's widths, so cutting, padding and saturating must be done
  // before the value reaches it.
  std::string SqlValueStored(Kind kind, int t, const Value& value) const {
    const size_t bytes = shapes[t].widths[kind] / 8;
    switch (kind) {
      case KIND_FLOAT:
        return FloatText(value.kind == KIND_FLOAT ? value.real : float(value.integer));
      case KIND_TEXT:
        // No quote needs escaping because Letters produces only a, b and c.
        return "'" + value.bytes.substr(0, bytes) + "'";
      case KIND_BINARY: {
        std::string padded = value.bytes.substr(0, bytes);
        // A stored binary field is always full width, so the model pads with zero bytes; otherwise
        // SQLite would treat a shorter blob as a different value.
        padded.resize(bytes, '\0');
        return "X'" + Hex(padded) + "'";
      }
      default:
        return std::to_string(value.kind == KIND_FLOAT ? Saturated(kind, t, value.real) : Stored(kind, t, value.integer));
    }
  }

  // A constant as the engine compares it with a field of the kind.
  std::string SqlConstant(Kind kind, int t, const Value& value) const {
    // The switch is on the constant's class, since a float may meet an integer field and the
    // reverse. Unlike in SqlValueStored, an integer is not cut to the field's width: 300 compared
    // with a 4-bit field stays 300.
    switch (value.kind) {
      case KIND_FLOAT:
        return FloatText(value.real);
      case KIND_TEXT: {
        const size_t width = shapes[t].widths[KIND_TEXT] / 8;
        return "'" + (value.bytes.size() >= width ? value.bytes.substr(0, width) : value.bytes) + "'";
      }
      case KIND_BINARY:
        return "X'" + Hex(value.bytes.substr(0, shapes[t].widths[KIND_BINARY] / 8)) + "'";
      default:
        // For an unsigned field a constant of -1 is compared as 4294967295, so every stored value
        // is less than it. Other fields compare it as -1.
        return std::to_string(kind == KIND_UNSIGNED || kind == KIND_ID ? int64_t(uint32_t(value.integer)) : value.integer);
    }
  }

  // --- random values ---

  int Pick(int n) { return std::uniform_int_distribution<int>(0, n - 1)(random); }

  std::string Letters(int most) {
    std::string text(size_t(Pick(most + 1)), 'a');
    // Three letters and short lengths make equal texts and shared prefixes common, so that "="
    // finds rows and order by meets ties.
    for (char& c : text) c = char('a' + Pick(3));
    return text;
  }

  Value RandomValue(Kind kind, int t) {
    Value value{kind, 0, 0, {}};
    const uint32_t width = shapes[t].widths[kind];
    switch (kind) {
      case KIND_FLOAT:
        // Multiples of a quarter from -20 to 20. They are exact in binary, and so are their sums
        // over a table of this size, which lets Aggregate compare sums without a tolerance.
        value.real = float(Pick(161) - 80) / 4.0f;
        if (value.real == 0.0f) value.real = 0.0f;  // never -0
        break;
      case KIND_TEXT:
        // Up to two letters more than the field holds, to exercise the cut on storing and on
        // comparing.
        value.bytes = Letters(int(width / 8) + 2);
        break;
      case KIND_BINARY:
        value.bytes.resize(width / 8);
        // Zero is among the byte values, so binary data must be handled by length and not as a
        // terminated string.
        for (char& c : value.bytes) c = char(Pick(3));
        break;
      case KIND_KEY:
        // From -32 to 31, which fits the 7-bit key field uncut. The few distinct values give the
        // joins on this field many matches.
        value.integer = Pick(64) - 32;
        break;
      default: {
        // Covers the field's whole range up to 20 bits: a width of 4 gives a span of 16, so 0 to
        // 15 for unsigned and -8 to 7 for signed. Wider fields draw from 1048576 values.
        const int64_t span = std::min<int64_t>(int64_t(1) << std::min<uint32_t>(width, 20), 1 << 20);
        value.integer = Pick(int(span)) - (kind == KIND_SIGNED ? span / 2 : 0);
        if (Pick(10) == 0) value.integer = int64_t(int32_t(random()));  // beyond the field: cut
        break;
      }
    }
    return value;
  }

  // An argument list entry and its placeholder for a value.
  std::string Placeholder(const Value& value, std::vector<TdbArg>* args, std::vector<std::string>* keep) {
    // A value goes either into the statement's text or into args behind a placeholder, chosen at
    // random for texts and integers. Arguments are matched by position, so callers must call this
    // in the order in which the placeholders appear in the statement.
    switch (value.kind) {
      case KIND_FLOAT:
        args->push_back(double(value.real));
        return "%f4";
      case KIND_TEXT:
        if (Pick(2)) return "[" + value.bytes + "]";
        // The argument points into the string held by keep, so keep must outlive the execution and
        // must not reallocate: moving a short string moves its characters too. The callers reserve
        // 16 entries, more than one statement uses.
        keep->push_back(value.bytes);
        args->push_back(keep->back().c_str());
        return "%s";
      case KIND_BINARY:
        keep->push_back(value.bytes);
        args->push_back(TdbBytes{keep->back().data(), keep->back().size()});
        return "%b";
      default:
        if (Pick(2)) return std::to_string(value.integer);
        args->push_back(int32_t(value.integer));
        return "%d4";
    }
  }

  // --- conditions: the engine's text and SQLite's, right-grouped like the engine ---

  struct Condition {
    // The same predicate twice: the engine's may contain placeholders whose values are in args,
    // while SQLite's has every constant written out.
    std::string engine, sql;
  };

  std::string EngineField(int t, Kind kind) const {
    return std::string("'") + TABLE_CODES[t] + "'.'" + FIELD_CODES[kind] + "'";
  }

  // A field as SQLite reads it; outer: the missing row reads as 0 of its kind.
  std::string SqlField(int t, Kind kind, bool outer) const {
    const std::string column = std::string(TABLE_NAMES[t]) + "." + COLUMNS[kind];
    // Without COALESCE a comparison with the NULL of a missing row would be neither true nor false
    // and the row would drop out, whereas the engine compares it as 0.
    if (!outer) return column;
    if (kind == KIND_TEXT) return "COALESCE(" + column + ", '')";
    // The zero blob has the field's full width because SQLite orders blobs of different lengths as
    // unequal: a missing two-byte field must read as X'0000', not as an empty blob.
    if (kind == KIND_BINARY) return "COALESCE(" + column + ", zeroblob(" + std::to_string(shapes[t].widths[KIND_BINARY] / 8) + "))";
    return "COALESCE(" + column + ", 0)";
  }

  Condition Comparison(int t, bool outer, std::vector<TdbArg>* args, std::vector<std::string>* keep) {
    // Any field but the id.
    const Kind kind = Kind(1 + Pick(KIND_COUNT - 1));
    Value constant = RandomValue(kind, t);
    // Numbers meet constants of the other class too.
    if ((kind == KIND_SIGNED || kind == KIND_UNSIGNED) && Pick(6) == 0) constant = RandomValue(KIND_FLOAT, t);
    // An integer from -20 to 20, the same range as the float values, so that the comparison can go
    // either way.
    if (kind == KIND_FLOAT && Pick(3) == 0) constant = Value{KIND_SIGNED, Pick(41) - 20, 0, {}};
    const int op = Pick(6);
    const std::string placeholder = Placeholder(constant, args, keep);
    const bool constantFirst = Pick(3) == 0;
    Condition c;
    // Only the engine sees the constant on the left, with the operator mirrored. SQLite always
    // gets the field first, so both orders are checked against one meaning.
    c.engine = constantFirst ? placeholder + " " + OPERATORS[MIRRORED[op]] + " " + EngineField(t, kind)
                             : EngineField(t, kind) + " " + OPERATORS[op] + " " + placeholder;
    c.sql = "(" + SqlField(t, kind, outer) + " " + SQL_OPERATORS[op] + " " + SqlConstant(kind, t, constant) + ")";
    return c;
  }

  // One to three comparisons over the tables given, joined by "and" and "or".
  Condition Where(std::vector<int> tables, int outerTable, std::vector<TdbArg>* args, std::vector<std::string>* keep) {
    const int count = 1 + Pick(3);
    std::vector<Condition> parts;
    std::vector<bool> ands;
    for (int i = 0; i < count; ++i) {
      const int t = tables[size_t(Pick(int(tables.size())))];
      parts.push_back(Comparison(t, t == outerTable, args, keep));
      ands.push_back(Pick(3) != 0);
    }
    // Built from the last comparison backwards, because the engine groups to the right without
    // regard to "and" before "or". The text "x and y or z" becomes (x AND (y OR z)) for SQLite,
    // which on its own would read it as (x AND y) OR z.
    std::string engine = parts.back().engine, sql = parts.back().sql;
    for (int i = count - 2; i >= 0; --i) {
      engine = parts[size_t(i)].engine + (ands[size_t(i)] ? " and " : " or ") + engine;
      sql = "(" + parts[size_t(i)].sql + (ands[size_t(i)] ? " AND " : " OR ") + sql + ")";
    }
    return {engine, sql};
  }

  // --- statements ---

  void CreateTables() {
    const char* const types[KIND_COUNT] = {"INTEGER", "INTEGER", "INTEGER", "REAL", "TEXT", "BLOB", "INTEGER"};
    for (int t = 0; t < 2; ++t) {
      TableShape& shape = shapes[t];
      shape.widths[KIND_ID] = 32;
      shape.widths[KIND_SIGNED] = uint32_t(1 + Pick(32));
      shape.widths[KIND_UNSIGNED] = uint32_t(1 + Pick(32));
      shape.widths[KIND_FLOAT] = 32;
      // Texts are 1 to 8 bytes and binary fields 1 to 4. The buffers in FetchTarget are sized for
      // these limits and must grow if the limits do.
      shape.widths[KIND_TEXT] = uint32_t(8 * (1 + Pick(8)));
      shape.widths[KIND_BINARY] = uint32_t(8 * (1 + Pick(4)));
      shape.widths[KIND_KEY] = 7;
      // The second table is small enough that inserts can fill it and reach TDB_TABLE_FULL. Its
      // size also bounds the pairs that the joins have to compare.
      shape.capacity = t == 0 ? 2000 : 150;
      const uint32_t fieldTypes[KIND_COUNT] = {TDB_FIELD_UNSIGNED, TDB_FIELD_SIGNED, TDB_FIELD_UNSIGNED, TDB_FIELD_FLOAT,
                                          TDB_FIELD_TEXT,     TDB_FIELD_BINARY, TDB_FIELD_SIGNED};
      std::vector<TdbField> fields;
      std::string columns;
      for (int k = 0; k < KIND_COUNT; ++k) {
        fields.push_back(FieldSpec(fieldTypes[k], TDB_Code(FIELD_CODES[k]), shape.widths[k]));
        columns += std::string(k ? ", " : "") + COLUMNS[k] + " " + types[k];
      }
      ASSERT_EQ(TDB_CreateTable(0, TDB_Code(TABLE_CODES[t]), fields, shape.capacity), TDB_OK);
      Sql(std::string("CREATE TABLE ") + TABLE_NAMES[t] + " (" + columns + ")");
      const int rows = t == 0 ? Pick(1501) : Pick(101);
      Sql("BEGIN");
      for (int i = 0; i < rows; ++i) InsertRow(t);
      Sql("COMMIT");
    }
  }

  void InsertRow(int t) {
    std::vector<TdbArg> args;
    std::vector<std::string> keep;
    keep.reserve(16);
    // The id is set explicitly on both sides, which lets rows be matched between the two
    // databases.
    const uint32_t id = shapes[t].nextId++;
    std::string engine = std::string("insert into '") + TABLE_CODES[t] + "' set 'FID_' = %u4";
    args.push_back(id);
    std::string columns = "id", values = std::to_string(id);
    for (int k = KIND_SIGNED; k < KIND_COUNT; ++k) {
      // A skipped field appears in neither statement; the UPDATE at the end gives the model its
      // zero.
      if (Pick(8) == 0) continue;  // left at 0
      Value value = RandomValue(Kind(k), t);
      if ((k == KIND_SIGNED || k == KIND_UNSIGNED) && Pick(8) == 0) value = RandomValue(KIND_FLOAT, t);  // saturates
      engine += std::string(" and '") + FIELD_CODES[k] + "' = " + Placeholder(value, &args, &keep);
      columns += std::string(", ") + COLUMNS[k];
      values += ", " + SqlValueStored(Kind(k), t, value);
    }
    // Counted before the engine runs, since the expected status depends on the rows present before
    // this insert.
    const bool full = Count(std::string("FROM ") + TABLE_NAMES[t]) >= shapes[t].capacity;
    TdbResult result{};
    const int status = TDB_ExecuteArgs(&result, engine, args);
    ASSERT_EQ(status, full ? TDB_TABLE_FULL : TDB_OK) << engine;
    // A refused insert must leave the table as it was, so the model gets no row either.
    if (full) return;
    EXPECT_EQ(result.rows, 1);
    // Fields not set read as 0 (an empty text, zero bytes).
    Sql(std::string("INSERT INTO ") + TABLE_NAMES[t] + " (" + columns + ") VALUES (" + values + ")");
    // Stored rows therefore never contain NULL. Only the missing side of an outer join produces
    // one, and SqlField deals with that.
    Sql(std::string("UPDATE ") + TABLE_NAMES[t] + " SET s = COALESCE(s, 0), u = COALESCE(u, 0), f = COALESCE(f, 0.0), " +
        "t = COALESCE(t, ''), b = COALESCE(b, zeroblob(" + std::to_string(shapes[t].widths[KIND_BINARY] / 8) +
        ")), k = COALESCE(k, 0) WHERE id = " + std::to_string(id));
  }

  void Update(int t) {
    std::vector<TdbArg> args;
    std::vector<std::string> keep;
    keep.reserve(16);
    std::string engine = std::string("update '") + TABLE_CODES[t] + "' set ";
    std::string sets;
    const int assignments = 1 + Pick(2);
    for (int i = 0; i < assignments; ++i) {
      // Both assignments may hit the same field. SQLite then keeps the rightmost one, so the
      // engine is expected to let the last assignment win as well.
      const Kind kind = Kind(1 + Pick(KIND_COUNT - 1));
      const Value value = RandomValue(kind, t);
      engine += std::string(i ? " and '" : "'") + FIELD_CODES[kind] + "' = " + Placeholder(value, &args, &keep);
      sets += std::string(i ? ", " : "") + COLUMNS[kind] + " = " + SqlValueStored(kind, t, value);
    }
    // The condition comes after the assignments so that its arguments follow theirs, as in the
    // text.
    const Condition where = Where({t}, -1, &args, &keep);
    engine += " where " + where.engine;
    // Counted before either side changes anything, because the new values may make rows start or
    // stop matching. The count predicts both the status and the number of rows reported.
    const int64_t matching = Count(std::string("FROM ") + TABLE_NAMES[t] + " WHERE " + where.sql);
    TdbResult result{};
    EXPECT_EQ(TDB_ExecuteArgs(&result, engine, args), matching ? TDB_OK : TDB_NO_ROW) << engine;
    EXPECT_EQ(result.rows, matching) << engine;
    Sql(std::string("UPDATE ") + TABLE_NAMES[t] + " SET " + sets + " WHERE " + where.sql);
  }

  void Delete(int t) {
    std::vector<TdbArg> args;
    std::vector<std::string> keep;
    keep.reserve(16);
    const Condition where = Where({t}, -1, &args, &keep);
    const std::string engine = std::string("delete from '") + TABLE_CODES[t] + "' where " + where.engine;
    // The count has to be taken before the model deletes its rows, or it would always be 0.
    const int64_t matching = Count(std::string("FROM ") + TABLE_NAMES[t] + " WHERE " + where.sql);
    TdbResult result{};
    EXPECT_EQ(TDB_ExecuteArgs(&result, engine, args), matching ? TDB_OK : TDB_NO_ROW) << engine;
    EXPECT_EQ(result.rows, matching) << engine;
    Sql(std::string("DELETE FROM ") + TABLE_NAMES[t] + " WHERE " + where.sql);
  }

  void SelectOne(int t) {
    std::vector<TdbArg> args;
    std::vector<std::string> keep;
    keep.reserve(16);
    uint32_t id = 0;
    // The target precedes the condition's arguments because "into %u4" comes before the where
    // clause.
    args.push_back(&id);
    const Condition where = Where({t}, -1, &args, &keep);
    const std::string engine =
        std::string("select 'FID_' into %u4 from '") + TABLE_CODES[t] + "' where " + where.engine;
    const std::string from = std::string("FROM ") + TABLE_NAMES[t] + " WHERE " + where.sql;
    const int64_t matching = Count(from);
    TdbResult result{};
    EXPECT_EQ(TDB_ExecuteArgs(&result, engine, args), matching ? TDB_OK : TDB_NO_ROW) << engine;
    if (matching) {
      // Which of several matching rows the engine returns is not fixed and may depend on its
      // indexes, so the check is only that the id belongs to one of them.
      EXPECT_EQ(Count(from + " AND id = " + std::to_string(id)), 1) << engine;
    }
  }

  void Aggregate(int t) {
    const Kind kind = Kind(KIND_SIGNED + Pick(3));  // signed, unsigned or float
    std::vector<TdbArg> args;
    std::vector<std::string> keep;
    keep.reserve(16);
    // The targets start at -1 so that one the engine leaves unwritten shows up. With no matching
    // row the status is TDB_NO_ROW, yet all four must still be set to 0.
    int32_t count = -1;
    double sum = -1, least = -1, most = -1;
    const std::string field = EngineField(t, kind);
    // Pushed in the order of the select list: sum, count, min, max.
    args.push_back(&sum);
    args.push_back(&count);
    args.push_back(&least);
    args.push_back(&most);
    const Condition where = Where({t}, -1, &args, &keep);
    const std::string engine = "select sum(" + field + ") into %f8 and count(*) into %d4 and min(" + field +
                               ") into %f8 and max(" + field + ") into %f8 from '" + TABLE_CODES[t] + "' where " +
                               where.engine;
    const std::string column = COLUMNS[kind];
    const auto row = Query("SELECT COUNT(*), COALESCE(SUM(" + column + "), 0), COALESCE(MIN(" + column +
                           "), 0), COALESCE(MAX(" + column + "), 0) FROM " + TABLE_NAMES[t] + " WHERE " + where.sql)[0];
    TdbResult result{};
    const int64_t matching = std::stoll(row[0]);
    EXPECT_EQ(TDB_ExecuteArgs(&result, engine, args), matching ? TDB_OK : TDB_NO_ROW) << engine;
    EXPECT_EQ(count, matching) << engine;
    // Integer sums wrap at 32 bits in the field's own signedness.
    double expectedSum = std::stod(row[1]);
    // SQLite sums in 64 bits, so the total is reduced to its low 32 bits. A signed total of
    // 2147483648 becomes -2147483648, and an unsigned total of 4294967301 becomes 5.
    if (kind == KIND_SIGNED) expectedSum = double(int32_t(uint32_t(uint64_t(std::stoll(row[1])))));
    if (kind == KIND_UNSIGNED) expectedSum = double(uint32_t(uint64_t(std::stoll(row[1]))));
    EXPECT_EQ(sum, expectedSum) << engine;
    EXPECT_EQ(least, std::stod(row[2])) << engine;
    EXPECT_EQ(most, std::stod(row[3])) << engine;
  }

  // The value of a field read by a fetch, as SQLite prints it.
  struct FetchTarget {
    // One member for each way of reading a field. TargetPlaceholder, PushTarget and TargetText
    // must choose the same one for a given kind.
    int32_t integer = 0;
    uint32_t unsignedInteger = 0;
    float real = 0;
    char text[16] = {};
    char bytes[8] = {};
  };

  std::string TargetPlaceholder(Kind kind) {
    switch (kind) {
      case KIND_FLOAT: return "%f4";
      case KIND_TEXT: return "%s";
      case KIND_BINARY: return "%b";
      case KIND_UNSIGNED: case KIND_ID: return "%u4";
      default: return "%d4";
    }
  }

  // Pushes pointers into the target, so the target must stay in place for as long as the arguments
  // are used.
  void PushTarget(Kind kind, FetchTarget* target, std::vector<TdbArg>* args) {
    switch (kind) {
      case KIND_FLOAT: args->push_back(&target->real); break;
      case KIND_TEXT: args->push_back(TdbBuffer{target->text, sizeof target->text}); break;
      case KIND_BINARY: args->push_back(TdbBuffer{target->bytes, sizeof target->bytes}); break;
      case KIND_UNSIGNED: case KIND_ID: args->push_back(&target->unsignedInteger); break;
      default: args->push_back(&target->integer); break;
    }
  }

  std::string TargetText(Kind kind, int t, const FetchTarget& target) const {
    switch (kind) {
      case KIND_FLOAT: return FloatText(target.real);
      // A text ends at its terminator, while the bytes below are taken at the field's full width
      // because they may contain zeros.
      case KIND_TEXT: return Hex(target.text);
      case KIND_BINARY: return Hex(std::string(target.bytes, shapes[t].widths[KIND_BINARY] / 8));
      case KIND_UNSIGNED: case KIND_ID: return std::to_string(target.unsignedInteger);
      default: return std::to_string(target.integer);
    }
  }

  // A cursor or fastcursor over one table, or a cursor over an inner or left
  // outer join of the two, with a where and an order by: the order-by values
  // must come in SQLite's order and the rows read must be the matching ones.
  void CursorWalk(bool join) {
    const bool outer = join && Pick(2);
    // A fastcursor is tried on a single table only.
    const bool fast = !join && Pick(2);
    const int t = join ? 0 : Pick(2);
    const int keyTable = join ? Pick(2) : t;
    const Kind keyKind = Kind(1 + Pick(KIND_COUNT - 1));
    const bool descending = Pick(2);
    std::vector<TdbArg> args;
    std::vector<std::string> keep;
    keep.reserve(16);
    TdbCursorHandle handle;
    args.push_back(&handle);
    std::string engine = fast ? "declare %c fastcursor for select " : "declare %c cursor for select ";
    FetchTarget ids[2], key;
    // Holds the handle followed by the targets, in the order of the items. An ordinary cursor
    // passes the whole list to each fetch.
    std::vector<TdbArg> fetchArgs{&handle};
    std::string items = EngineField(t, KIND_ID) + " into %u4";
    PushTarget(KIND_ID, &ids[0], &fetchArgs);
    if (join) {
      items += " and " + EngineField(1, KIND_ID) + " into %u4";
      PushTarget(KIND_ID, &ids[1], &fetchArgs);
    }
    items += " and " + EngineField(keyTable, keyKind) + " into " + TargetPlaceholder(keyKind);
    PushTarget(keyKind, &key, &fetchArgs);
    // A fastcursor gets its targets when it is declared, so they go into args after the handle,
    // which is already there and is skipped by the + 1. Its fetches then pass the handle alone.
    // The condition's arguments are added later, as in the text.
    if (fast) {
      engine += items;
      args.insert(args.end(), fetchArgs.begin() + 1, fetchArgs.end());
    } else {
      engine += "*";
    }
    engine += std::string(" from '") + TABLE_CODES[t] + "'";
    std::string sqlFrom = std::string("FROM ") + TABLE_NAMES[t];
    if (join) {
      engine += std::string(outer ? " left outer join" : " inner join") + " 'TABB' on 'TABB'.'FKEY' = 'TABA'.'FKEY'";
      sqlFrom += std::string(outer ? " LEFT JOIN" : " JOIN") + " b ON b.k = a.k";
    }
    // In the outer join table 1 is the side that may be missing, so its fields are wrapped in
    // COALESCE.
    const Condition where = join ? Where({0, 1}, outer ? 1 : -1, &args, &keep) : Where({t}, -1, &args, &keep);
    engine += " where " + where.engine + " order by " + EngineField(keyTable, keyKind) + (descending ? " desc" : "");
    sqlFrom += " WHERE " + where.sql;
    // The same expression is selected and sorted by. A missing row's number thus sorts as 0,
    // between negative and positive values, and not before everything as NULL would.
    const std::string sqlKey = SqlField(keyTable, keyKind, outer && keyTable == 1);
    const auto expected = Query("SELECT " + std::string(TABLE_NAMES[t]) + ".id, " + (join ? "COALESCE(b.id, 0), " : "") +
                                sqlKey + " " +
                                sqlFrom + " ORDER BY " + sqlKey + (descending ? " DESC" : ""));
    TdbResult result{};
    const int status = TDB_ExecuteArgs(&result, engine, args);
    // Declaring a cursor without matching rows reports TDB_NO_ROW, but the handle can still be
    // fetched from and closed, as the rest of the method does.
    ASSERT_EQ(status, expected.empty() ? TDB_NO_ROW : TDB_OK) << engine;
    EXPECT_EQ(result.rows, expected.size()) << engine;
    const std::string fetch = fast ? "fetch from %c" : "fetch from %c " + items;
    std::vector<std::string> keys, expectedKeys, rows, expectedRows;
    for (const auto& row : expected) {
      expectedKeys.push_back(row.back());
      expectedRows.push_back(row[0] + (join ? "/" + row[1] : ""));
    }
    // Runs one fetch more than there are rows, and that one must return TDB_PAST_LAST.
    for (size_t i = 0; i <= expected.size(); ++i) {
      // A missing row leaves text and byte targets as they were: start them empty.
      key = FetchTarget{};
      ids[1] = FetchTarget{};
      const int fetched = TDB_ExecuteArgs(&result, fetch, fast ? std::span<const TdbArg>(fetchArgs).first(1)
                                                                  : std::span<const TdbArg>(fetchArgs));
      if (i == expected.size()) {
        EXPECT_EQ(fetched, TDB_PAST_LAST) << engine;
        break;
      }
      ASSERT_EQ(fetched, TDB_OK) << engine;
      keys.push_back(TargetText(keyKind, keyTable, key));
      rows.push_back(TargetText(KIND_ID, t, ids[0]) + (join ? "/" + TargetText(KIND_ID, 1, ids[1]) : ""));
    }
    EXPECT_EQ(keys, expectedKeys) << engine;
    // The keys were compared in order above. Rows with equal keys may come in any order, so the
    // ids are compared as sorted lists.
    std::sort(rows.begin(), rows.end());
    std::sort(expectedRows.begin(), expectedRows.end());
    EXPECT_EQ(rows, expectedRows) << engine;
    EXPECT_EQ(TDB_CloseCursor(&handle), TDB_OK);
  }

  // One number field of every live row of a table: id and the field's 32 bits.
  std::vector<std::pair<uint32_t, uint32_t>> FieldColumn(int t, Kind kind) {
    std::vector<std::pair<uint32_t, uint32_t>> column;
    TdbCursorHandle handle;
    TdbResult result{};
    if (TDB_Execute(&result, std::string("declare %c cursor for select * from '") + TABLE_CODES[t] + "'", &handle) !=
        TDB_OK)
      return column;
    uint32_t id = 0, value = 0;
    // Signed kinds are read with %d4 into the same 32 bits. The caller decides later whether to
    // treat them as signed or unsigned.
    const std::string fetch = "fetch from %c " + EngineField(t, KIND_ID) + " into %u4 and " + EngineField(t, kind) +
                              (kind == KIND_ID || kind == KIND_UNSIGNED ? " into %u4" : " into %d4");
    for (;;) {
      const int status = kind == KIND_ID || kind == KIND_UNSIGNED
                             ? TDB_Execute(&result, fetch, &handle, &id, &value)
                             : TDB_Execute(&result, fetch, &handle, &id, reinterpret_cast<int32_t*>(&value));
      if (status != TDB_OK) break;
      column.push_back({id, value});
    }
    TDB_CloseCursor(&handle);
    return column;
  }

  // The "a/b" id pairs a join cursor reads, sorted.
  std::vector<std::string> JoinRows(const std::string& engine, uint32_t idLimit) {
    TdbCursorHandle handle;
    TdbResult result{};
    std::vector<std::string> rows;
    const int status = TDB_Execute(&result, engine, &handle, idLimit);
    EXPECT_TRUE(status == TDB_OK || status == TDB_NO_ROW) << engine;
    if (status != TDB_OK) return rows;
    uint32_t a = 0, b = 0;
    while (TDB_Execute(&result, "fetch from %c 'TABA'.'FID_' into %u4 and 'TABB'.'FID_' into %u4", &handle, &a, &b) ==
           TDB_OK)
      rows.push_back(std::to_string(a) + "/" + std::to_string(b));
    TDB_CloseCursor(&handle);
    std::sort(rows.begin(), rows.end());
    return rows;
  }

  // A join on a comparison of number fields of any two kinds runs in its left
  // field's kind, whatever indexes the tables have: the rows read with the
  // tables' indexes, and with an index on each compared field, match a model
  // that compares every pair that way.
  void JoinAcrossKinds() {
    const Kind numbers[] = {KIND_ID, KIND_SIGNED, KIND_UNSIGNED, KIND_KEY};
    const Kind kinds[2] = {numbers[Pick(4)], numbers[Pick(4)]};
    // Draws from the first five operators, leaving out "!=".
    const int op = Pick(5);
    const int leftTable = Pick(2);
    const std::string engine = "declare %c cursor for select * from 'TABA' inner join 'TABB' on " +
                               EngineField(leftTable, kinds[leftTable]) + " " + OPERATORS[op] + " " +
                               EngineField(1 - leftTable, kinds[1 - leftTable]) + " where 'TABA'.'FID_' < %u4";
    const auto columnA = FieldColumn(0, kinds[0]);
    const auto columnB = FieldColumn(1, kinds[1]);
    // Up to 40 rows of the first table, whatever ids the live rows have.
    std::vector<uint32_t> ids;
    for (const auto& row : columnA) ids.push_back(row.first);
    std::sort(ids.begin(), ids.end());
    // One more than an id among the 40 lowest, because the statement tests with "<". This keeps
    // the model's pairwise loop short. Ids start at 1, so the limit of 1 for an empty table
    // selects nothing.
    const uint32_t idLimit = ids.empty() ? 1 : ids[size_t(Pick(int(std::min<size_t>(ids.size(), 40))))] + 1;
    const bool leftUnsigned = kinds[leftTable] == KIND_ID || kinds[leftTable] == KIND_UNSIGNED;
    std::vector<std::string> expected;
    for (const auto& [aId, aValue] : columnA) {
      if (aId >= idLimit) continue;
      for (const auto& [bId, bValue] : columnB) {
        const uint32_t left = leftTable == 0 ? aValue : bValue, right = leftTable == 0 ? bValue : aValue;
        // The left field's signedness decides for both values. With an unsigned 1 on the left and
        // a signed -1 on the right, -1 counts as 4294967295 and "<" holds; with a signed 1 on the
        // left, ">" holds.
        const int order = leftUnsigned ? (left > right) - (left < right)
                                       : (int32_t(left) > int32_t(right)) - (int32_t(left) < int32_t(right));
        // In the order of OPERATORS, so that op indexes both.
        const bool holds[5] = {order < 0, order <= 0, order == 0, order > 0, order >= 0};
        if (holds[op]) expected.push_back(std::to_string(aId) + "/" + std::to_string(bId));
      }
    }
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(JoinRows(engine, idLimit), expected) << engine << " with the tables' indexes";
    // The tables take turns: each index is dropped before the next is created, so the same code
    // can be reused and the random set of indexes is left as it was.
    for (int t = 0; t < 2; ++t) {
      const TdbCode code = TDB_Code("J000");
      const std::string text = std::string("create %i index on '") + TABLE_CODES[t] + "' order by " +
                               EngineField(t, kinds[t]) + (Pick(2) ? " desc" : "");
      ASSERT_EQ(TDB_Execute(nullptr, text, int32_t(code)), TDB_OK) << text;
      EXPECT_EQ(JoinRows(engine, idLimit), expected) << engine << " with " << text;
      ASSERT_EQ(TDB_DropIndex(0, TDB_Code(TABLE_CODES[t]), code), TDB_OK);
    }
  }

  void ChangeIndexes(int t) {
    const TdbCode table = TDB_Code(TABLE_CODES[t]);
    uint32_t count = 0;
    // Called without an array, this yields only the number of indexes.
    ASSERT_EQ(TDB_ListIndexes(0, table, nullptr, &count), TDB_OK);
    // At three indexes one is always dropped, and with none one is always created; in between it
    // is an even chance.
    if (count >= 3 || (count && Pick(2))) {
      TdbCode codes[8];
      // Passes in the room in the array and comes back as the number of codes written.
      count = 8;
      ASSERT_EQ(TDB_ListIndexes(0, table, codes, &count), TDB_OK);
      ASSERT_EQ(TDB_DropIndex(0, table, codes[Pick(int(count))]), TDB_OK);
      return;
    }
    const Kind kind = Kind(Pick(KIND_COUNT));
    // An index on the id is always unique, which cannot fail as ids do not repeat. For other
    // fields a quarter are unique, to test the refusal of duplicates.
    const bool unique = kind == KIND_ID || Pick(4) == 0;
    const std::string text = std::string("create %i ") + (unique ? "unique " : "") + "index on '" + TABLE_CODES[t] +
                             "' order by " + EngineField(t, kind) + (Pick(2) ? " desc" : "");
    const std::string column = COLUMNS[kind];
    // Fewer distinct values than rows means that some value repeats, and a unique index must then
    // be refused.
    const bool duplicates =
        Count(std::string("FROM ") + TABLE_NAMES[t]) != Count(std::string("FROM (SELECT DISTINCT ") + column +
                                                               " FROM " + TABLE_NAMES[t] + ")");
    const int status = TDB_Execute(nullptr, text, int32_t(nextIndexCode++));
    EXPECT_EQ(status, unique && duplicates ? TDB_DUPLICATE_KEY : TDB_OK) << text;
    // A unique index on a field that changes would refuse later statements
    // the model does not foresee: only the one on the id stays.
    if (status == TDB_OK && unique && kind != KIND_ID) {
      // The code was advanced when the index was created, so the one just used is one less.
      ASSERT_EQ(TDB_DropIndex(0, table, nextIndexCode - 1), TDB_OK);
    }
  }

  sqlite3* db = nullptr;
  // The single source of randomness for tables, values and statements, so the seed determines the
  // whole run.
  std::mt19937 random;
  // Index 0 is TABA, or a in SQLite, and index 1 is TABB, or b. CreateTables fills in the widths,
  // which the value and condition methods rely on.
  TableShape shapes[2];
  uint32_t nextIndexCode = TDB_Code("I000");
};

TEST_F(TdbDifferential, TheEngineAgreesWithSqliteOnRandomStatements) {
  CreateTables();
  const long statements = EnvNumber("GELVARO_TDB_DIFF_STATEMENTS", 3000);
  // Stops at the first disagreement, because from then on the two sides may hold different rows
  // and later mismatches would say nothing new.
  for (long i = 0; i < statements && !HasFatalFailure() && !HasFailure(); ++i) {
    const int t = Pick(2);
    // The number of case labels sets the weight: out of 20 draws, on average 3 insert, 2 update
    // and 1 deletes, while 4 walk a cursor over one table. The default takes the remaining 2 for
    // index changes, so the later statements run under varying indexes.
    switch (Pick(20)) {
      case 0: case 1: case 2: InsertRow(t); break;
      case 3: case 4: Update(t); break;
      case 5: Delete(t); break;
      case 6: case 7: case 8: SelectOne(t); break;
      case 9: case 10: Aggregate(t); break;
      case 11: case 12: case 13: case 14: CursorWalk(false); break;
      case 15: case 16: CursorWalk(true); break;
      case 17: JoinAcrossKinds(); break;
      default: ChangeIndexes(t); break;
    }
  }
}

}  // namespace
