#pragma once
// Conditions: trees of nodes, each an operator over a left and a right operand.
// The parser builds parsed nodes (fields named by table and field code); before a
// statement runs they are compiled against its tables (fields resolved to
// positions, texts copied into engine memory, always-true parts removed, fields
// moved to the left of comparisons) and then evaluated once per candidate row
// combination through the operator table.

#include <cstdint>
#include <span>

#include "tdb/code.h"

struct TdbTable;
struct TdbExprNode;
struct TdbPlan;

enum TdbOperandKind : uint32_t {
  TDB_OPERAND_TEXT = 0,
  TDB_OPERAND_BINARY = 1,
  TDB_OPERAND_SIGNED = 2,
  TDB_OPERAND_UNSIGNED = 3,  // also every truth value
  TDB_OPERAND_FLOAT = 4,
  TDB_OPERAND_FIELD = 6,
  // Ranges of the between operators, read in the kind of the left operand.
  TDB_OPERAND_RANGE = 7,
  TDB_OPERAND_RANGE_LAST = 9,
  // Sub-nodes whose result is taken as an unsigned integer (10, 11) or a float (12).
  TDB_OPERAND_NODE = 10,
  TDB_OPERAND_NODE_UNSIGNED = 11,
  TDB_OPERAND_NODE_FLOAT = 12,
  TDB_OPERAND_NONE = 16,
};

// Parsed: field code and table code (0 for the statement's first table).
// Compiled: the field's position and the table's place in the statement's list.
struct TdbFieldRef {
  uint32_t field;
  uint32_t table;
};

struct TdbRange {
  uint32_t upper;
  uint32_t lower;
};

struct TdbOperand {
  uint32_t kind = TDB_OPERAND_NONE;
  // Text and binary constants: their byte count (a text's without its zero byte).
  uint32_t length = 0;
  union {
    const void* address = nullptr;  // text and binary
    uint32_t word;                  // numbers: the integer or the float's bits
    TdbExprNode* node;
    TdbFieldRef field;
    TdbRange range;
  };
};

// The low 16 bits of an operator select its row of the operator table, the high
// bits its group.
enum TdbOperatorRow : uint32_t {
  TDB_OPROW_NONE = 0,
  TDB_OPROW_LESS = 1,
  TDB_OPROW_LESS_EQUAL = 2,
  TDB_OPROW_EQUAL = 3,
  TDB_OPROW_GREATER = 4,
  TDB_OPROW_GREATER_EQUAL = 5,
  TDB_OPROW_NOT_EQUAL = 6,
  TDB_OPROW_BETWEEN = 7,
  TDB_OPROW_NOT_BETWEEN = 8,
  TDB_OPROW_AND = 9,
  TDB_OPROW_OR = 10,
  TDB_OPROW_XOR = 11,
  TDB_OPROW_NOT = 12,
  TDB_OPROW_ADD = 13,
  TDB_OPROW_SUBTRACT = 14,
  TDB_OPROW_DIVIDE = 15,
  TDB_OPROW_MULTIPLY = 16,
  TDB_OPROW_PERCENT_OF = 17,
  TDB_OPROW_MINIMUM = 18,
  TDB_OPROW_MAXIMUM = 19,
  TDB_OPROW_BIT_AND = 20,
  TDB_OPROW_BIT_OR = 21,
  TDB_OPROW_BIT_XOR = 22,
  TDB_OPROW_BIT_NOT = 23,
  TDB_OPROW_RATIO = 24,
  TDB_OPROW_ROUND = 25,
  TDB_OPROW_SQUARE_ROOT = 26,
  TDB_OPROW_PERCENTAGE = 27,
  TDB_OPERATOR_ROWS = 28,
};

constexpr uint32_t TDB_OP_COMPARISON = 0x10000;
constexpr uint32_t TDB_OP_CONNECTIVE = 0x20000;
constexpr uint32_t TDB_OP_NONE = 0;
constexpr uint32_t TDB_OP_LESS = TDB_OP_COMPARISON | TDB_OPROW_LESS;
constexpr uint32_t TDB_OP_LESS_EQUAL = TDB_OP_COMPARISON | TDB_OPROW_LESS_EQUAL;
constexpr uint32_t TDB_OP_EQUAL = TDB_OP_COMPARISON | TDB_OPROW_EQUAL;
constexpr uint32_t TDB_OP_GREATER = TDB_OP_COMPARISON | TDB_OPROW_GREATER;
constexpr uint32_t TDB_OP_GREATER_EQUAL = TDB_OP_COMPARISON | TDB_OPROW_GREATER_EQUAL;
constexpr uint32_t TDB_OP_NOT_EQUAL = TDB_OP_COMPARISON | TDB_OPROW_NOT_EQUAL;
constexpr uint32_t TDB_OP_AND = TDB_OP_CONNECTIVE | TDB_OPROW_AND;
constexpr uint32_t TDB_OP_OR = TDB_OP_CONNECTIVE | TDB_OPROW_OR;

constexpr uint32_t TDB_OperatorRow(uint32_t op) { return op & 0xFFFF; }
// <, <=, =, >, >= and != (whatever the group bits).
constexpr bool TDB_IsComparison(uint32_t op) {
  return TDB_OperatorRow(op) >= TDB_OPROW_LESS && TDB_OperatorRow(op) <= TDB_OPROW_NOT_EQUAL;
}

constexpr bool TDB_IsSubNode(uint32_t kind) { return kind >= TDB_OPERAND_NODE && kind <= TDB_OPERAND_NODE_FLOAT; }

// The comparison with its operands swapped: < and >, <= and >= trade places.
constexpr uint32_t TDB_MirroredOperator(uint32_t op) {
  const uint32_t group = op & ~0xFFFFu;
  switch (TDB_OperatorRow(op)) {
    case TDB_OPROW_LESS: return group | TDB_OPROW_GREATER;
    case TDB_OPROW_LESS_EQUAL: return group | TDB_OPROW_GREATER_EQUAL;
    case TDB_OPROW_GREATER: return group | TDB_OPROW_LESS;
    case TDB_OPROW_GREATER_EQUAL: return group | TDB_OPROW_LESS_EQUAL;
    default: return op;
  }
}

struct TdbExprNode {
  TdbOperand left;
  TdbOperand right;
  uint32_t op = TDB_OP_NONE;
  uint32_t extra = 0;  // kept as it is
};

// Operand builders for prepared conditions (%E) and index conditions.
TdbOperand TDB_FieldOperand(TdbCode table, TdbCode field);
// A number of kind 2, 3 or 4 from its word.
TdbOperand TDB_NumberOperand(uint32_t kind, uint32_t word);
TdbOperand TDB_SignedOperand(int32_t value);
TdbOperand TDB_UnsignedOperand(uint32_t value);
TdbOperand TDB_FloatOperand(float value);
TdbOperand TDB_TextOperand(const char* text);
TdbOperand TDB_BinaryOperand(const void* bytes, uint32_t length);
TdbOperand TDB_NodeOperand(TdbExprNode* node);

// The tables of a statement and the row each stands on (TDB_ROW_NONE: the
// missing row of an outer join, whose fields read as 0).
struct TdbRowSet {
  std::span<TdbTable* const> tables;
  const uint16_t* rows;
};

// Compiles a parsed tree against tables; null (always true) when nothing is left.
// 7 for a table not in the list, 9 for an unknown field, 3 for a heap-text field
// or, in index mode, a sub-node; 2 when the expression-node pool or the heap has
// no room. On failure nothing stays allocated.
int TDB_CompileCondition(const TdbExprNode* parsed, TdbExprNode** compiled,
                         std::span<TdbTable* const> tables, bool indexMode);
// Compiles a condition against the tables of a plan and hands each "and"-ed
// comparison that names fields of one table only to that table's condition
// (joined to what it holds by "and"); the rest goes to *rest. With one table the
// whole condition is that table's. Comparisons on a left-outer-joined table stay
// in *rest, so that they filter combinations rather than the joined rows.
int TDB_CompileJoinCondition(TdbPlan* plan, const TdbExprNode* parsed, TdbExprNode** rest);
// A compiled copy of a compiled tree, texts duplicated.
int TDB_CopyCondition(const TdbExprNode* compiled, TdbExprNode** copy);
void TDB_FreeCondition(TdbExprNode* compiled);
// Whether two compiled trees are the same condition (texts compared by content),
// a field of table t in b matching a field of table t + bTableShift in a.
bool TDB_SameCondition(const TdbExprNode* a, const TdbExprNode* b, uint32_t bTableShift = 0);

// Evaluates a compiled tree; none is true (unsigned 1).
TdbOperand TDB_EvalWhere(const TdbExprNode* compiled, const TdbRowSet& rows);
bool TDB_ConditionHolds(const TdbExprNode* compiled, const TdbRowSet& rows);
// A condition over one table's row (index conditions).
bool TDB_RowSatisfies(const TdbExprNode* compiled, TdbTable* table, uint16_t row);
// The value of one compiled operand (a seek's value).
TdbOperand TDB_EvalOperand(const TdbOperand& operand, const TdbRowSet& rows);
