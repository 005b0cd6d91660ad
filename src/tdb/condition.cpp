/*
 * Compiles parsed condition trees for a statement's tables, then copies, compares, splits,
 * evaluates and frees the compiled trees. Compilation builds a separate tree from the bottom up
 * and folds away parts known to be true, so a null compiled tree means true. Evaluation recurses
 * through sub-nodes, turns operands into values and hands them with a byte limit to the operator
 * table. Nodes come from the engine's expression pool, and TDB_FreeCondition gives them back
 * together with the constants they own. Field operands hold places in a table list, so evaluation
 * needs its tables in the order used at compilation.
 */
#include "tdb/condition.h"

#include <algorithm>
#include <cstring>

#include "platform/runtime/print.h"
#include "tdb/bits.h"
#include "tdb/compare.h"
#include "tdb/engine.h"
#include "tdb/memory_hooks.h"
#include "tdb/operators.h"
#include "tdb/plan.h"
#include "tdb/status.h"
#include "tdb/table.h"

namespace {

// Deeper trees are refused when compiled, which also bounds every evaluation.
constexpr int MAX_DEPTH = 64;

// Relies on the constant kinds being numbered 0 to 4, below the field, range and sub-node kinds.
bool isConstant(uint32_t kind) { return kind <= TDB_OPERAND_FLOAT; }
bool isRange(uint32_t kind) { return kind >= TDB_OPERAND_RANGE && kind <= TDB_OPERAND_RANGE_LAST; }

// Allocation and release both size a text's block from this, so "abc" with length 3 takes 4 bytes
// in each.
size_t copySize(const TdbOperand& operand) {
  return operand.kind == TDB_OPERAND_TEXT ? size_t(operand.length) + 1 : operand.length;
}

// The node is reset after it leaves the pool, so both operands start as TDB_OPERAND_NONE and
// TDB_FreeCondition can take a node whose operands were never filled in.
int takeNode(TdbExprNode** node) {
  const int status = TDB_PoolTake(&TDB_Engine().expressionNodes, node);
  if (status != TDB_OK) {
    PRINT_print(PRINT_GENERAL, "TDB_CompileCondition - no expression node left\n");
    return status;
  }
  **node = TdbExprNode{};
  return TDB_OK;
}

// Returns the node alone; whatever its operands own must be released or taken over by someone
// else.
void giveBackNode(TdbExprNode* node) { TDB_PoolGiveBack(&TDB_Engine().expressionNodes, node); }

// Constant bytes and whole subtrees are owned by the operand; numbers, fields and ranges own
// nothing. The reset at the end keeps a second call from releasing the same memory again.
void freeOperand(TdbOperand& operand) {
  if (operand.kind == TDB_OPERAND_TEXT || operand.kind == TDB_OPERAND_BINARY)
    TDB_Release(TDB_Engine().context, const_cast<void*>(operand.address), copySize(operand));
  else if (TDB_IsSubNode(operand.kind))
    TDB_FreeCondition(operand.node);
  operand = TdbOperand{};
}

// Copies a text (with its zero byte) or binary constant into engine memory.
int copyBytes(const TdbOperand& in, uint32_t length, TdbOperand* out) {
  void* block = nullptr;
  TdbOperand sized = in;
  sized.length = length;
  const size_t size = copySize(sized);
  const int status = TDB_Allocate(TDB_Engine().context, size ? size : 1, &block, "TDB_CompileCondition");
  // out is written only after the allocation succeeded, so a failure never leaves it pointing at
  // the source's bytes.
  if (status != TDB_OK) return status;
  if (length) std::memcpy(block, in.address, length);
  *out = sized;
  out->address = block;
  return TDB_OK;
}

int copyTree(const TdbExprNode* source, TdbExprNode** copy);

int copyOperand(const TdbOperand& in, TdbOperand* out) {
  if (in.kind == TDB_OPERAND_TEXT || in.kind == TDB_OPERAND_BINARY) return copyBytes(in, in.length, out);
  if (TDB_IsSubNode(in.kind)) {
    *out = in;
    // copyTree sets its result to null before anything can fail, which replaces the source's
    // pointer just copied into out. Without that, freeing a half-built copy would free the
    // source's subtree.
    return copyTree(in.node, &out->node);
  }
  *out = in;
  return TDB_OK;
}

int copyTree(const TdbExprNode* source, TdbExprNode** copy) {
  *copy = nullptr;
  if (!source) return TDB_OK;
  TdbExprNode* node = nullptr;
  int status = takeNode(&node);
  if (status != TDB_OK) return status;
  node->op = source->op;
  node->extra = source->extra;
  if ((status = copyOperand(source->left, &node->left)) != TDB_OK ||
      (status = copyOperand(source->right, &node->right)) != TDB_OK) {
    TDB_FreeCondition(node);
    return status;
  }
  *copy = node;
  return TDB_OK;
}

// Builds the compiled form without changing the parsed tree. Node compiles the operands, Operand
// reports through isTrue whether a side is always true, and Simplify uses both flags to shrink the
// node before its parent sees it.
class Compiler {
 public:
  Compiler(std::span<TdbTable* const> tables, bool indexMode) : tables(tables), indexMode(indexMode) {}

  int Node(const TdbExprNode* in, TdbExprNode** out, int depth) {
    *out = nullptr;
    // The root has depth 0, so 65 levels pass and a node at depth 65 is refused. This and the
    // index check come before takeNode, so this level has nothing to free yet.
    if (depth > MAX_DEPTH) return refuse("nested too deeply");
    if (indexMode && (TDB_IsSubNode(in->left.kind) || TDB_IsSubNode(in->right.kind)))
      return refuse("an index condition holds a sub-node");
    TdbExprNode* node = nullptr;
    int status = takeNode(&node);
    if (status != TDB_OK) return status;
    node->op = in->op;
    node->extra = in->extra;
    // Without an operator the right operand is not compiled and stays TDB_OPERAND_NONE; Simplify
    // then looks at leftTrue alone.
    bool leftTrue = false, rightTrue = true;
    status = Operand(in->left, &node->left, &leftTrue, depth);
    if (status == TDB_OK && in->op != TDB_OP_NONE) status = Operand(in->right, &node->right, &rightTrue, depth);
    if (status != TDB_OK) {
      TDB_FreeCondition(node);
      return status;
    }
    *out = Simplify(node, leftTrue, rightTrue);
    return TDB_OK;
  }

 private:
  int refuse(const char* why) {
    PRINT_print(PRINT_GENERAL, "TDB_CompileCondition - %s\n", why);
    return TDB_BAD_ARGUMENT;
  }

  // isTrue is set for an integer 1, an absent operand and a sub-node that simplified to nothing;
  // in these cases out owns no memory. An integer 2 is not reported, although it also counts as
  // true when evaluated.
  int Operand(const TdbOperand& in, TdbOperand* out, bool* isTrue, int depth) {
    *isTrue = false;
    *out = TdbOperand{};
    switch (in.kind) {
      case TDB_OPERAND_TEXT:
        // The text is measured again up to its first zero byte, whatever length the parsed operand
        // gives; a null address becomes an empty text.
        if (!in.address) return copyBytes(TDB_TextOperand(""), 0, out);
        return copyBytes(in, uint32_t(std::strlen(static_cast<const char*>(in.address))), out);
      case TDB_OPERAND_BINARY:
        return copyBytes(in, in.length, out);
      case TDB_OPERAND_SIGNED:
      case TDB_OPERAND_UNSIGNED:
      case TDB_OPERAND_FLOAT:
        *out = in;
        *isTrue = in.kind != TDB_OPERAND_FLOAT && in.word == 1;
        return TDB_OK;
      case TDB_OPERAND_FIELD:
        return Field(in.field, out);
      case TDB_OPERAND_NONE:
        *isTrue = true;
        return TDB_OK;
      default:
        break;
    }
    if (isRange(in.kind)) {
      *out = in;
      return TDB_OK;
    }
    if (TDB_IsSubNode(in.kind) && in.node) {
      TdbExprNode* sub = nullptr;
      const int status = Node(in.node, &sub, depth + 1);
      if (status != TDB_OK) return status;
      if (sub) {
        out->kind = in.kind;
        out->node = sub;
      } else {
        *isTrue = true;
      }
      return TDB_OK;
    }
    return refuse("unknown operand kind");
  }

  int Field(const TdbFieldRef& parsed, TdbOperand* out) {
    // If the list holds the same table code twice, the first place is taken. With an empty list
    // the search ends at once in TDB_NO_TABLE.
    const TdbCode wanted = parsed.table ? parsed.table : (tables.empty() ? 0 : tables[0]->code);
    size_t place = 0;
    while (place < tables.size() && tables[place]->code != wanted) ++place;
    if (place == tables.size()) {
      PRINT_print(PRINT_GENERAL, "TDB_CompileCondition - table %s is not in the statement\n",
                  TDB_CodeText(wanted).text);
      return TDB_NO_TABLE;
    }
    const TdbTable* table = tables[place];
    const uint8_t position = TDB_FindField(table, parsed.field);
    if (position == TDB_FIELD_NONE) {
      PRINT_print(PRINT_GENERAL, "TDB_CompileCondition - no field %s in table %s\n",
                  TDB_CodeText(parsed.field).text, TDB_CodeText(table->code).text);
      return TDB_NO_FIELD;
    }
    if (table->fields[position].type > TDB_FIELD_FLOAT) return refuse("a heap-text field in a condition");
    out->kind = TDB_OPERAND_FIELD;
    // From here on the reference holds a position and a place instead of codes; FieldOf and
    // fieldValue index with them directly.
    out->field = TdbFieldRef{position, uint32_t(place)};
    return TDB_OK;
  }

  const TdbField& FieldOf(const TdbOperand& operand) const {
    return tables[operand.field.table]->fields[operand.field.field];
  }

  // The node, what stands in its place, or null when it is always true.
  TdbExprNode* Simplify(TdbExprNode* node, bool leftTrue, bool rightTrue) {
    // The caller must go on with the returned pointer only, since node may be freed or replaced.
    // For example, (F = 3) and 1 returns the sub-node F = 3, while (F = 3) or 1 returns null.
    const uint32_t row = TDB_OperatorRow(node->op);
    if (row == TDB_OPROW_AND) {
      if (leftTrue && rightTrue) return drop(node);
      if (leftTrue) return keepSide(node, &node->right);
      if (rightTrue) return keepSide(node, &node->left);
      return node;
    }
    if (row == TDB_OPROW_OR) return (leftTrue || rightTrue) ? drop(node) : node;
    if (node->op == TDB_OP_NONE) return leftTrue ? drop(node) : node;
    // Outside "and" and "or" the operator still needs a value, so a true side becomes the number
    // 1, even if it was a sub-node that compiled to nothing.
    if (leftTrue) node->left = TDB_UnsignedOperand(1);
    if (rightTrue) node->right = TDB_UnsignedOperand(1);
    if (!TDB_IsComparison(node->op)) return node;
    // 5 < F becomes F > 5. The field's kind then governs an integer comparison, and the unsigned
    // test below has one arrangement to look at.
    if (isConstant(node->left.kind) && node->right.kind == TDB_OPERAND_FIELD) {
      std::swap(node->left, node->right);
      node->op = TDB_MirroredOperator(node->op);
    }
    // The constant's word is kept and now read as unsigned, so -1 counts as 4294967295. U >= 0
    // holds for any unsigned value and is dropped; so is 0 <= U, mirrored by now.
    if (node->left.kind == TDB_OPERAND_FIELD && FieldOf(node->left).type == TDB_FIELD_UNSIGNED &&
        node->right.kind == TDB_OPERAND_SIGNED) {
      node->right.kind = TDB_OPERAND_UNSIGNED;
      // Read after the mirroring above: 0 >= U is U <= 0, which is not always true.
      if (TDB_OperatorRow(node->op) == TDB_OPROW_GREATER_EQUAL && node->right.word == 0) return drop(node);
    }
    return node;
  }

  static TdbExprNode* drop(TdbExprNode* node) {
    TDB_FreeCondition(node);
    return nullptr;
  }

  // "and" with one true side: the other side stands in its place. A true side
  // holds no memory (a number, nothing, or a sub-node that compiled to nothing).
  static TdbExprNode* keepSide(TdbExprNode* node, TdbOperand* side) {
    if (TDB_IsSubNode(side->kind)) {
      // The kept subtree is detached by clearing its operand; otherwise freeing the node would
      // free the subtree too.
      TdbExprNode* kept = side->node;
      *side = TdbOperand{};
      TDB_FreeCondition(node);
      return kept;
    }
    // side points into node, so its value is saved before the node is cleared. The node is reused
    // without an operator, and its result is that operand's value.
    const TdbOperand value = *side;
    *node = TdbExprNode{};
    node->left = value;
    return node;
  }

  std::span<TdbTable* const> tables;
  bool indexMode;
};

// Signed 5 and unsigned 5 differ by kind, and floats compare by their bits. With a shift of 1, a
// field at place 0 in b matches one at place 1 in a.
bool sameOperand(const TdbOperand& a, const TdbOperand& b, uint32_t bTableShift) {
  if (a.kind != b.kind) return false;
  switch (a.kind) {
    case TDB_OPERAND_TEXT:
    case TDB_OPERAND_BINARY:
      return a.length == b.length && std::memcmp(a.address, b.address, a.length) == 0;
    case TDB_OPERAND_FIELD:
      return a.field.field == b.field.field && a.field.table == b.field.table + bTableShift;
    case TDB_OPERAND_NONE:
      return true;
    default:
      break;
  }
  if (TDB_IsSubNode(a.kind)) return TDB_SameCondition(a.node, b.node, bTableShift);
  if (isRange(a.kind)) return a.range.lower == b.range.lower && a.range.upper == b.range.upper;
  return a.word == b.word;
}

TdbOperand evaluate(const TdbExprNode* node, const TdbRowSet& rows, int depth);

// Text and bytes count as true when they have an address, even if they are empty; numbers count by
// their word.
bool valueHolds(const TdbOperand& value) {
  if (value.kind == TDB_OPERAND_TEXT || value.kind == TDB_OPERAND_BINARY) return value.address != nullptr;
  return value.word != 0;
}

// The bytes a text or binary field of a missing row compares as zeros.
constexpr uint32_t TDB_MISSING_BYTES = 2048;

TdbOperand fieldValue(const TdbFieldRef& ref, const TdbRowSet& rows, size_t* length, bool isLeft) {
  // A place outside the row set, or a position outside the table, reads as unsigned 0 instead of
  // being used as an index.
  if (ref.table >= rows.tables.size()) return TDB_UnsignedOperand(0);
  const TdbTable* table = rows.tables[ref.table];
  const uint16_t row = rows.rows[ref.table];
  if (ref.field >= table->fieldCount) return TDB_UnsignedOperand(0);
  const TdbField& field = table->fields[ref.field];
  // The missing row of an outer join reads as 0 of the field's own kind, so a
  // signed comparison stays signed and a text reads as empty.
  const bool missing = row == TDB_ROW_NONE || row >= table->rowsUsed;
  TdbOperand value;
  if (field.type == TDB_FIELD_TEXT || field.type == TDB_FIELD_BINARY) {
    static const uint8_t zeros[TDB_MISSING_BYTES] = {};
    value.kind = field.type;
    // Widths are in bits, so a width of 256 gives 32 bytes. The cap keeps a missing field within
    // the zero block. The address points at the record or that block without a copy, so the value
    // depends on the record staying in place.
    value.length = missing ? std::min<uint32_t>(field.width / 8, TDB_MISSING_BYTES) : field.width / 8;
    value.address = missing ? zeros : table->Record(row) + field.bitOffset / 8;
    *length = isLeft ? value.length : std::min<size_t>(*length, value.length);
    return value;
  }
  // Field types up to TDB_FIELD_FLOAT serve as operand kinds without conversion, so the two
  // numberings must agree.
  value.kind = field.type <= TDB_FIELD_FLOAT ? field.type : TDB_OPERAND_UNSIGNED;
  value.word = missing ? 0 : TDB_ReadBits(table->Record(row), field.bitOffset, field.width, field.type == TDB_FIELD_SIGNED);
  return value;
}

TdbOperand operandValue(const TdbOperand& operand, const TdbRowSet& rows, size_t* length, bool isLeft,
                        int depth) {
  // length gathers the byte limit for the operator: the left side is read first and sets it, the
  // right side can only lower it. A text constant on the left leaves it at SIZE_MAX. On the right
  // its zero byte counts: an 8-byte field against "abc" gives min(8, 4) = 4, so the fourth byte
  // still tells "abcd" from "abc".
  switch (operand.kind) {
    case TDB_OPERAND_TEXT:
      if (!isLeft) *length = std::min<size_t>(*length, size_t(operand.length) + 1);
      return operand;
    case TDB_OPERAND_BINARY:
      *length = isLeft ? operand.length : std::min<size_t>(*length, operand.length);
      return operand;
    case TDB_OPERAND_FIELD:
      return fieldValue(operand.field, rows, length, isLeft);
    default:
      break;
  }
  if (!TDB_IsSubNode(operand.kind)) return operand;
  const TdbOperand result = evaluate(operand.node, rows, depth + 1);
  const bool isText = result.kind == TDB_OPERAND_TEXT || result.kind == TDB_OPERAND_BINARY;
  // The operand's kind decides the conversion. A float result of 2.9 becomes 2 through
  // TDB_OPERAND_NODE, and 0.5 becomes 0, which counts as false; TDB_OPERAND_NODE_FLOAT keeps the
  // fractions.
  if (operand.kind == TDB_OPERAND_NODE_FLOAT) {
    if (isText) return TDB_FloatOperand(valueHolds(result) ? 1.0f : 0.0f);
    return TDB_FloatOperand(float(TDB_NumberValue(result.kind, result.word)));
  }
  if (isText) return TDB_UnsignedOperand(valueHolds(result));
  if (result.kind == TDB_OPERAND_FLOAT) return TDB_UnsignedOperand(TDB_TruncateToWord(TDB_WordToFloat(result.word)));
  return TDB_UnsignedOperand(result.word);
}

TdbOperand evaluate(const TdbExprNode* node, const TdbRowSet& rows, int depth) {
  if (depth > MAX_DEPTH) return TDB_UnsignedOperand(0);
  size_t length = SIZE_MAX;
  const TdbOperand left = operandValue(node->left, rows, &length, true, depth);
  TdbOperand right;
  if (node->op != TDB_OP_NONE) right = operandValue(node->right, rows, &length, false, depth);
  return TDB_ApplyOperator(node->op, left, right, length);
}

constexpr int NO_TABLE = -1;
constexpr int SEVERAL_TABLES = -2;

// The one table whose fields a compiled tree reads, NO_TABLE or SEVERAL_TABLES.
int tableOf(const TdbOperand& operand, int found) {
  // found carries the answer from one operand to the next. Once it is SEVERAL_TABLES it stays so,
  // because no place equals it.
  if (operand.kind == TDB_OPERAND_FIELD) {
    const int table = int(operand.field.table);
    return found == NO_TABLE || found == table ? table : SEVERAL_TABLES;
  }
  if (!TDB_IsSubNode(operand.kind)) return found;
  found = tableOf(operand.node->left, found);
  return found == SEVERAL_TABLES ? found : tableOf(operand.node->right, found);
}

// Takes over node whatever happens: it is linked in, or freed when the pool has no node for the
// joining "and". On failure *condition keeps what it held.
int attach(TdbExprNode** condition, TdbExprNode* node) {
  if (!*condition) {
    *condition = node;
    return TDB_OK;
  }
  TdbExprNode* both = nullptr;
  const int status = takeNode(&both);
  if (status != TDB_OK) {
    TDB_FreeCondition(node);
    return status;
  }
  both->op = TDB_OP_AND;
  both->left = TDB_NodeOperand(*condition);
  both->right = TDB_NodeOperand(node);
  *condition = both;
  return TDB_OK;
}

int split(TdbPlan* plan, TdbExprNode* node, TdbExprNode** rest) {
  // An "and" with a bare field or number as one side is not taken apart but handed on whole.
  if (TDB_OperatorRow(node->op) == TDB_OPROW_AND && TDB_IsSubNode(node->left.kind) && TDB_IsSubNode(node->right.kind)) {
    // The children are read before the node is given back, and it is given back before the
    // recursion, so that attach can use its pool place for a new "and".
    TdbExprNode* left = node->left.node;
    TdbExprNode* right = node->right.node;
    giveBackNode(node);
    const int status = split(plan, left, rest);
    if (status != TDB_OK) {
      // The failed call has already consumed left, so right is the only part still owned here.
      TDB_FreeCondition(right);
      return status;
    }
    return split(plan, right, rest);
  }
  // For A.x = 1 and B.y = 2 and A.z = B.w over inner-joined A and B, the first part goes to A, the
  // second to B and the third to *rest. A part without fields gives NO_TABLE and also goes to
  // *rest.
  const int table = tableOf(node->left, tableOf(node->right, NO_TABLE));
  if (table >= 0 && table < plan->tableCount && plan->joinKinds[table] != TDB_JOIN_LEFT_OUTER)
    return attach(&plan->conditions[table], node);
  return attach(rest, node);
}

}  // namespace

TdbOperand TDB_FieldOperand(TdbCode table, TdbCode field) {
  TdbOperand operand;
  operand.kind = TDB_OPERAND_FIELD;
  // This is a parsed reference holding codes, which only compilation turns into positions. The
  // field comes first, the reverse of the parameters.
  operand.field = TdbFieldRef{field, table};
  return operand;
}

TdbOperand TDB_NumberOperand(uint32_t kind, uint32_t word) {
  TdbOperand operand;
  operand.kind = kind;
  operand.word = word;
  return operand;
}

TdbOperand TDB_SignedOperand(int32_t value) { return TDB_NumberOperand(TDB_OPERAND_SIGNED, uint32_t(value)); }

TdbOperand TDB_UnsignedOperand(uint32_t value) { return TDB_NumberOperand(TDB_OPERAND_UNSIGNED, value); }

TdbOperand TDB_FloatOperand(float value) { return TDB_NumberOperand(TDB_OPERAND_FLOAT, TDB_FloatToWord(value)); }

// The operand points at the caller's text, which must not be null and must stay alive until the
// condition is compiled, when the text is copied.
TdbOperand TDB_TextOperand(const char* text) {
  TdbOperand operand;
  operand.kind = TDB_OPERAND_TEXT;
  operand.length = uint32_t(std::strlen(text));
  operand.address = text;
  return operand;
}

TdbOperand TDB_BinaryOperand(const void* bytes, uint32_t length) {
  TdbOperand operand;
  operand.kind = TDB_OPERAND_BINARY;
  operand.length = length;
  operand.address = bytes;
  return operand;
}

TdbOperand TDB_NodeOperand(TdbExprNode* node) {
  TdbOperand operand;
  operand.kind = TDB_OPERAND_NODE;
  operand.node = node;
  return operand;
}

int TDB_CompileCondition(const TdbExprNode* parsed, TdbExprNode** compiled,
                         std::span<TdbTable* const> tables, bool indexMode) {
  *compiled = nullptr;
  if (!parsed) return TDB_OK;
  return Compiler(tables, indexMode).Node(parsed, compiled, 0);
}

int TDB_CompileJoinCondition(TdbPlan* plan, const TdbExprNode* parsed, TdbExprNode** rest) {
  *rest = nullptr;
  TdbExprNode* compiled = nullptr;
  const int status =
      TDB_CompileCondition(parsed, &compiled, std::span(plan->tables, plan->tableCount), false);
  if (status != TDB_OK || !compiled) return status;
  // A single table takes the whole condition whatever its join kind. With several, a failure in
  // split leaves the parts already placed in plan->conditions and *rest.
  if (plan->tableCount == 1) return attach(&plan->conditions[0], compiled);
  return split(plan, compiled, rest);
}

int TDB_AndCondition(TdbExprNode** condition, TdbExprNode* node) { return attach(condition, node); }

int TDB_CopyCondition(const TdbExprNode* compiled, TdbExprNode** copy) { return copyTree(compiled, copy); }

void TDB_FreeCondition(TdbExprNode* compiled) {
  if (!compiled) return;
  freeOperand(compiled->left);
  freeOperand(compiled->right);
  giveBackNode(compiled);
}

bool TDB_SameCondition(const TdbExprNode* a, const TdbExprNode* b, uint32_t bTableShift) {
  // Null, the always-true condition, matches only null. The extra values of two nodes are not
  // compared.
  if (!a || !b) return a == b;
  return a->op == b->op && sameOperand(a->left, b->left, bTableShift) &&
         sameOperand(a->right, b->right, bTableShift);
}

TdbOperand TDB_EvalWhere(const TdbExprNode* compiled, const TdbRowSet& rows) {
  return compiled ? evaluate(compiled, rows, 0) : TDB_UnsignedOperand(1);
}

bool TDB_ConditionHolds(const TdbExprNode* compiled, const TdbRowSet& rows) {
  return valueHolds(TDB_EvalWhere(compiled, rows));
}

bool TDB_RowSatisfies(const TdbExprNode* compiled, TdbTable* table, uint16_t row) {
  // The table stands at place 0, so the condition must have been compiled with this table first in
  // its list.
  TdbTable* const tables[1] = {table};
  return TDB_ConditionHolds(compiled, TdbRowSet{tables, &row});
}

TdbOperand TDB_EvalOperand(const TdbOperand& operand, const TdbRowSet& rows) {
  // Read as a left side, the operand is not limited by another one, and the length gathered here
  // is discarded.
  size_t length = SIZE_MAX;
  return operandValue(operand, rows, &length, true, 0);
}
