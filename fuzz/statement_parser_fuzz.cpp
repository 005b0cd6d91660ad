// Feeds statement texts to the parser: the placeholders of each text get
// arguments of the type their position asks for, and a statement that parses has
// its conditions compiled and evaluated over small tables made for the codes it
// names, and its index created when it is a "create index".
#include <cstddef>
#include <cstdint>
#include <set>
#include <string_view>
#include <vector>

#include "tdb/args.h"
#include "tdb/condition.h"
#include "tdb/cursor.h"
#include "tdb/engine.h"
#include "tdb/index.h"
#include "tdb/lexer.h"
#include "tdb/row_change.h"
#include "tdb/statement.h"
#include "tdb/status.h"
#include "tdb/table.h"

namespace {

// Backing storage for the placeholder arguments. The list built by argumentsFor holds addresses
// into one of these, so it has to outlive every use of that list. There is one member per type:
// two targets of the same type in one text share the same storage.
struct Scratch {
  int8_t i8;
  int16_t i16;
  int32_t i32;
  uint8_t u8;
  uint16_t u16;
  uint32_t u32;
  float f;
  double d;
  char text[16];
  TdbCursorHandle handle;
  TdbExprNode prepared;
};

// One argument per placeholder, a target after "into", a value elsewhere.
std::vector<TdbArg> argumentsFor(std::string_view text, Scratch& scratch) {
  std::vector<TdbArg> args;
  // This pass looks only at token kinds; the literal text gathered here is dropped on return.
  char literals[TDB_LITERAL_SPACE];
  uint8_t used = 0;
  TdbLexer lexer;
  lexer.Start(text, literals, &used);
  int previous = TDB_TOKEN_END;
  // The token position bounds the walk at 4096 tokens and also varies some of the values handed
  // out below.
  for (int guard = 0; lexer.Current().kind != TDB_TOKEN_END && guard < 4096; ++guard) {
    const int kind = lexer.Current().kind;
    // Only the token directly after "into" counts as a target; anything in between, even a comma,
    // makes the next placeholder a value.
    const bool target = previous == TDB_TOKEN_INTO;
    switch (kind) {
      // The plain values sit inside their own width but stretch it: 200 fits 8 unsigned bits but
      // not 8 signed ones, and 60000 likewise for 16 bits.
      case TDB_TOKEN_D1: target ? args.emplace_back(&scratch.i8) : args.emplace_back(-100); break;
      case TDB_TOKEN_D2: target ? args.emplace_back(&scratch.i16) : args.emplace_back(30000); break;
      case TDB_TOKEN_D4: target ? args.emplace_back(&scratch.i32) : args.emplace_back(guard); break;
      case TDB_TOKEN_U1: target ? args.emplace_back(&scratch.u8) : args.emplace_back(200u); break;
      case TDB_TOKEN_U2: target ? args.emplace_back(&scratch.u16) : args.emplace_back(60000u); break;
      case TDB_TOKEN_U4: target ? args.emplace_back(&scratch.u32) : args.emplace_back(7u); break;
      case TDB_TOKEN_F4: target ? args.emplace_back(&scratch.f) : args.emplace_back(0.5); break;
      case TDB_TOKEN_F8: target ? args.emplace_back(&scratch.d) : args.emplace_back(-2.25); break;
      case TDB_TOKEN_S: target ? args.emplace_back(scratch.text) : args.emplace_back("name"); break;
      case TDB_TOKEN_B: target ? args.emplace_back(TdbBuffer{scratch.text, 4}) : args.emplace_back(TdbBytes{"\1\2\3", 3}); break;
      case TDB_TOKEN_I: args.emplace_back(TDB_Code("1001")); break;
      // Positions 0, 3, 6 and so on pass no code; the others name the field that the prepared
      // condition compares.
      case TDB_TOKEN_R4: args.emplace_back(guard % 3 ? TDB_Code("EMAN") : TDB_NO_CODE); break;
      case TDB_TOKEN_SORT: args.emplace_back(guard % 2); break;
      case TDB_TOKEN_C: args.emplace_back(&scratch.handle); break;
      case TDB_TOKEN_CONDITION: args.emplace_back(static_cast<const TdbExprNode*>(&scratch.prepared)); break;
      default: break;
    }
    previous = kind;
    lexer.Advance();
  }
  return args;
}

// Collects the field codes from 128 up that an operand names for one table, descending through
// nested nodes for at most 64 levels. The set absorbs repeats, so overlapping walks from several
// nodes do no harm.
void addFieldsOf(const TdbOperand& operand, TdbCode table, std::set<TdbCode>* fields, int depth) {
  if (operand.kind == TDB_OPERAND_FIELD && operand.field.table == table && operand.field.field >= 128)
    fields->insert(operand.field.field);
  if (operand.kind >= TDB_OPERAND_NODE && operand.kind <= TDB_OPERAND_NODE_FLOAT && operand.node && depth < 64) {
    addFieldsOf(operand.node->left, table, fields, depth + 1);
    addFieldsOf(operand.node->right, table, fields, depth + 1);
  }
}

// A table for each code the statement names, with a field of a rotating type for
// each field code it names there and a few rows.
std::vector<TdbTable*> makeTables(const TdbStatement* statement) {
  std::vector<TdbTable*> tables;
  static const TdbField types[] = {{2, 0, 0, 16}, {3, 0, 0, 8}, {4, 0, 0, 32}, {0, 0, 0, 64}, {1, 0, 0, 32}};
  for (uint8_t t = 0; t < statement->tableCount; ++t) {
    const TdbCode code = statement->tables[t].code;
    TdbTable* table = nullptr;
    // A code listed twice finds the table made on its first turn, so the result can hold the same
    // pointer more than once.
    if (TDB_LookupTable(0, code, &table) != TDB_OK) {
      std::set<TdbCode> codes;
      for (uint16_t n = 0; n < statement->nodeCount; ++n) {
        addFieldsOf(statement->nodes[n].left, code, &codes, 0);
        addFieldsOf(statement->nodes[n].right, code, &codes, 0);
      }
      for (uint16_t i = 0; i < statement->itemCount; ++i)
        if (statement->items[i].tableCode == code && statement->items[i].fieldCode >= 128)
          codes.insert(statement->items[i].fieldCode);
      std::vector<TdbField> fields;
      for (TdbCode field : codes) {
        // The set iterates in ascending order, so the twenty lowest codes are the ones that get
        // fields.
        if (fields.size() == 20) break;
        // The type follows from the code alone: a code with remainder 2 takes the third entry, {4,
        // 0, 0, 32}.
        TdbField spec = types[field % 5];
        spec.code = field;
        spec.bitOffset = 0xFFFFFFFFu;
        fields.push_back(spec);
      }
      // A table that cannot be made is left out, which makes the result shorter than tableCount;
      // exercise checks for that before it pairs tables with conditions.
      if (TDB_CreateTable(0, code, fields, 4) != TDB_OK || TDB_LookupTable(0, code, &table) != TDB_OK) continue;
      for (int row = 0; row < 3; ++row) {
        std::vector<TdbValueItem> values;
        for (const TdbField& field : fields) {
          TdbValueItem value{};
          value.fieldCode = field.code;
          // Row 0 gets empty text or -1; rows 1 and 2 get "name" with 0 and 1. "name" is also the
          // text argumentsFor supplies, so comparisons with it can match.
          value.value = field.type <= TDB_FIELD_BINARY ? TDB_TextOperand(row ? "name" : "") : TDB_SignedOperand(row - 1);
          values.push_back(value);
        }
        uint16_t inserted = 0;
        TDB_InsertRowValues(table, values, &inserted);
      }
    }
    tables.push_back(table);
  }
  return tables;
}

// Counts through the row combinations like an odometer, first table fastest: each index runs from
// 0 through rowsUsed, then resets and carries into the next. Two tables with rowsUsed 3 give 4 * 4
// = 16 evaluations. The limit of three tables matches the size of rows.
void evaluateEverywhere(const TdbExprNode* condition, std::vector<TdbTable*>& tables) {
  if (tables.empty() || tables.size() > 3) return;
  uint16_t rows[3] = {0, 0, 0};
  for (;;) {
    TDB_ConditionHolds(condition, TdbRowSet{tables, rows});
    size_t t = 0;
    while (t < tables.size() && ++rows[t] > tables[t]->rowsUsed) rows[t++] = 0;
    if (t == tables.size()) return;
  }
}

void exercise(TdbStatement* statement) {
  std::vector<TdbTable*> tables = makeTables(statement);
  if (tables.size() == statement->tableCount) {
    std::vector<const TdbExprNode*> conditions{statement->condition};
    for (uint8_t t = 0; t < statement->tableCount; ++t) conditions.push_back(statement->tables[t].joinCondition);
    for (const TdbExprNode* parsed : conditions) {
      TdbExprNode* compiled = nullptr;
      // A condition that does not compile against these tables is skipped, and the remaining ones
      // still get their turn.
      if (TDB_CompileCondition(parsed, &compiled, tables, false) != TDB_OK) continue;
      evaluateEverywhere(compiled, tables);
      TDB_FreeCondition(compiled);
    }
    if (statement->kind == TDB_STATEMENT_CREATE_INDEX && !tables.empty())
      TDB_CreateIndex(0, tables[0]->code, statement->indexCode, std::span(statement->sortKeys, statement->sortKeyCount),
                      statement->condition, statement->unique);
  }
  // The codes are copied out before the first drop, so no table is read after it is gone, and a
  // table listed twice is dropped once. This also runs when some tables could not be made, since a
  // leftover would be found by the next input's lookup.
  std::set<TdbCode> made;
  for (const TdbTable* table : tables) made.insert(table->code);
  for (TdbCode code : made) TDB_DropTable(0, code);
}

// Returns a value only so that a static initializer can run it once; the slot and statement pools
// then serve every later input.
bool start() {
  TDB_Init(nullptr);
  TDB_OpenSlot(1, 0);
  TDB_PushCurrentSlot(1, nullptr, nullptr);
  TDB_CreateStatementPools(3, 127, 80, 6, 30);
  return true;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static const bool started = start();
  (void)started;
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  Scratch scratch{};
  scratch.prepared.op = TDB_OP_GREATER;
  scratch.prepared.left = TDB_FieldOperand(0, TDB_Code("EMAN"));
  scratch.prepared.right = TDB_SignedOperand(3);
  const std::vector<TdbArg> args = argumentsFor(text, scratch);
  TdbStatement* statement = nullptr;
  if (TDB_ParseStatement(text, args, &statement) == TDB_OK) exercise(statement);
  // Reached whether or not parsing succeeded, and after exercise has finished with the statement's
  // conditions and sort keys.
  TDB_FinishStatement(statement);
  return 0;
}
