// The parser of the statement language: one pass over the text that fills a
// statement record, consuming the arguments in the order their placeholders
// stand. Positions the grammar passes over are not checked; a text that breaks
// the grammar is reported on the debug channel and leaves codes of -1 behind
// (a name position holding anything else is not consumed), so the statement
// fails when it runs.
#include <cstring>

#include "platform/runtime/print.h"
#include "tdb/cursor.h"
#include "tdb/plan.h"
#include "tdb/statement.h"
#include "tdb/statement_cache.h"
#include "tdb/status.h"
#include "tdb/table.h"

namespace {

// Nesting of parentheses and connectives beyond this fails with status 2.
constexpr int MAX_NESTING = 64;

// Relies on the token numbering: the ten value placeholders run without a gap from %d1 (35) to %b
// (44).
bool isValuePlaceholder(int kind) { return kind >= TDB_TOKEN_D1 && kind <= TDB_TOKEN_B; }

bool isComparisonToken(int kind) {
  return kind == TDB_TOKEN_LESS || kind == TDB_TOKEN_LESS_EQUAL || kind == TDB_TOKEN_EQUAL ||
         kind == TDB_TOKEN_GREATER || kind == TDB_TOKEN_GREATER_EQUAL || kind == TDB_TOKEN_NOT_EQUAL;
}

// Callers test isComparisonToken first, so the default case is reached only by "not equal".
uint32_t comparisonOperator(int kind) {
  switch (kind) {
    case TDB_TOKEN_LESS: return TDB_OP_LESS;
    case TDB_TOKEN_LESS_EQUAL: return TDB_OP_LESS_EQUAL;
    case TDB_TOKEN_EQUAL: return TDB_OP_EQUAL;
    case TDB_TOKEN_GREATER: return TDB_OP_GREATER;
    case TDB_TOKEN_GREATER_EQUAL: return TDB_OP_GREATER_EQUAL;
    default: return TDB_OP_NOT_EQUAL;
  }
}

const char* placeholderText(int kind) {
  // Indexed by kind minus 35, so the order must follow the token kinds. The "?" at index 13 fills
  // the unused number 48 and keeps %S at 14 and %E at 15.
  static const char* const texts[] = {"%d1", "%d2", "%d4", "%u1", "%u2", "%u4", "%f4", "%f8",
                                      "%s",  "%b",  "%i",  "%c",  "%r4", "?",   "%S",  "%E"};
  return kind >= TDB_TOKEN_D1 && kind <= TDB_TOKEN_CONDITION ? texts[kind - TDB_TOKEN_D1] : "?";
}

// What a condition or a primary parsed into.
struct Parsed {
  TdbExprNode* node = nullptr;
  bool disabled = false;  // a single comparison disabled by a field code of -1
  bool bare = false;      // an operand followed by ")": "(operand) op operand"
  TdbOperand operand;
  bool operandDisabled = false;
};

Parsed nodeOf(TdbExprNode* node, bool disabled = false) {
  Parsed parsed;
  parsed.node = node;
  parsed.disabled = disabled;
  return parsed;
}

// An operand whose role is still open: a comparison operator may follow the closing parenthesis,
// which primary checks, or nothing may, and then settle turns it into a node.
Parsed bareOperand(const TdbOperand& operand, bool disabled) {
  Parsed parsed;
  parsed.bare = true;
  parsed.operand = operand;
  parsed.operandDisabled = disabled;
  return parsed;
}

}  // namespace

// Builds the operand a placeholder stands for. Text and binary operands point at the caller's
// memory; nothing is copied here, so that memory must outlast the use of the operand.
TdbOperand TDB_ArgumentOperand(int placeholder, const TdbArg& arg) {
  using Type = TdbArg::Type;
  switch (placeholder) {
    case TDB_TOKEN_F4:
    case TDB_TOKEN_F8:
      // Both float placeholders end up in single precision, so a %f8 value loses the digits a
      // float cannot hold.
      return TDB_FloatOperand(float(arg.real));
    case TDB_TOKEN_S: {
      TdbOperand text = TDB_TextOperand("");
      if (!arg.pointer) return text;
      const auto* characters = static_cast<const char*>(arg.pointer);
      text.address = characters;
      if (arg.type == Type::Text) {
        // A Text argument must end in a zero, as its length is measured with strlen. A Buffer need
        // not: the search stops at its size, so 8 bytes holding "ab" and a zero give length 2, and
        // 8 bytes without a zero give 8.
        text.length = uint32_t(std::strlen(characters));
      } else {
        const void* end = std::memchr(characters, 0, arg.size);
        text.length = uint32_t(end ? static_cast<const char*>(end) - characters : arg.size);
      }
      return text;
    }
    case TDB_TOKEN_B:
      return TDB_BinaryOperand(arg.pointer, uint32_t(arg.size));
    // The placeholder's width cuts the integer before it is widened to a word again: 200 under %d1
    // becomes -56, and 300 under %u1 becomes 44.
    case TDB_TOKEN_D1: return TDB_SignedOperand(int8_t(arg.integer));
    case TDB_TOKEN_D2: return TDB_SignedOperand(int16_t(arg.integer));
    case TDB_TOKEN_D4: return TDB_SignedOperand(int32_t(uint32_t(arg.integer)));
    case TDB_TOKEN_U1: return TDB_UnsignedOperand(uint8_t(arg.integer));
    case TDB_TOKEN_U2: return TDB_UnsignedOperand(uint16_t(arg.integer));
    default: return TDB_UnsignedOperand(uint32_t(arg.integer));
  }
}

// Describes where a fetched value goes, with capacity in bytes and width in bits. %d2 gives 2 and
// 16; a 20-byte buffer under %s gives 20 and 160. A width of 0 marks the buffer case until the
// end.
void TDB_ArgumentTarget(int placeholder, const TdbArg& arg, TdbTarget* target) {
  uint32_t width = 0;
  switch (placeholder) {
    case TDB_TOKEN_D1: case TDB_TOKEN_U1: width = 8; break;
    case TDB_TOKEN_D2: case TDB_TOKEN_U2: width = 16; break;
    case TDB_TOKEN_D4: case TDB_TOKEN_U4: case TDB_TOKEN_F4: width = 32; break;
    case TDB_TOKEN_F8: width = 64; break;
    default: break;  // %s and %b: the buffer's size
  }
  target->address = const_cast<void*>(arg.pointer);
  target->capacity = width ? width / 8 : arg.size;
  target->kind = placeholder;
  target->width = width ? width : uint32_t(arg.size * 8);
}

namespace {

// A field reference as the parser read it.
struct FieldName {
  TdbCode table = 0;
  TdbCode field = TDB_NO_CODE;
  bool disabled = false;  // the field's code is -1 by the caller's choice
};

// Recursive descent over the statement's own lexer, writing straight into the statement record.
// Each grammar method starts with its first token current and leaves the first token after its
// part current. Two kinds of trouble are kept apart: status stops the parse and is returned, while
// broken only notes that the text left the grammar.
class Parser {
 public:
  explicit Parser(TdbStatement* statement) : s(*statement), lex(statement->lexer) {}

  int Run(std::string_view text) {
    lex.Start(text, s.literals, &s.literalsUsed);
    if (accept(TDB_TOKEN_USE)) s.slot = int32_t(name());
    // The verb is stored as the keyword's token kind, before the branches below consume the
    // keyword.
    s.verb = kind();
    switch (kind()) {
      case TDB_TOKEN_SELECT: advance(); selectBody(false); break;
      case TDB_TOKEN_INSERT: insert(); break;
      case TDB_TOKEN_UPDATE: update(); break;
      case TDB_TOKEN_DELETE: advance(); fromPart(); where(); break;
      case TDB_TOKEN_DECLARE: declare(); break;
      case TDB_TOKEN_FETCH: fetch(); break;
      case TDB_TOKEN_CREATE: createIndex(); break;
      default: s.verb = -1; grammarBreak("a statement keyword"); break;
    }
    if (kind() != TDB_TOKEN_END) grammarBreak("the end of the statement");
    // The lexer only remembers an overflow, so it is turned into a status here, after the whole
    // text has been read.
    if (lex.LiteralsOverflowed()) fail(TDB_NO_ROOM, "text literals exceed the literal space");
    // Left-over arguments count as an error only in a text that kept to the grammar; a broken one
    // may have ended before reaching its placeholders.
    if (!broken && s.nextArgument != s.arguments.size())
      fail(TDB_BAD_ARGUMENT, "the arguments outnumber the placeholders");
    // Has to come last: the items of a select are read before "from" names the table they default
    // to.
    fillFirstTable();
    return status;
  }

 private:
  int kind() const { return lex.Current().kind; }
  const TdbToken& token() const { return lex.Current(); }
  void advance() { lex.Advance(); }
  // A position the grammar passes over without looking at it.
  void pass() { advance(); }
  // Consumes the token only on a match, so optional words can be tried one after another.
  bool accept(int wanted) {
    if (kind() != wanted) return false;
    advance();
    return true;
  }

  // Only the first break is printed, since later ones usually follow from it. The status stays as
  // it is, so the parse goes on.
  void grammarBreak(const char* expected) {
    if (!broken)
      PRINT_print(PRINT_GENERAL, "TDB_ParseStatement - %s expected at %u\n", expected, token().position);
    broken = true;
  }

  // The first failure wins; later ones neither print nor replace the code.
  void fail(int code, const char* why) {
    if (status != TDB_OK) return;
    PRINT_print(PRINT_GENERAL, "TDB_ParseStatement - %s\n", why);
    status = code;
  }

  // The next argument when it has one of the wanted types, else null and status 3.
  const TdbArg* argument(int placeholder, std::initializer_list<TdbArg::Type> wanted) {
    // After a failure no further argument is taken, and the callers fall back on neutral values
    // until the parse unwinds.
    if (status != TDB_OK) return nullptr;
    if (s.nextArgument >= s.arguments.size()) {
      PRINT_print(PRINT_GENERAL, "TDB_ParseStatement - no argument left for %s at %u\n",
                  placeholderText(placeholder), token().position);
      status = TDB_BAD_ARGUMENT;
      return nullptr;
    }
    const TdbArg& arg = s.arguments[s.nextArgument];
    for (TdbArg::Type type : wanted)
      if (arg.type == type) {
        // Set only for a recording parse; the array needs room for one entry per argument. An
        // argument of the wrong type is neither recorded nor consumed.
        if (s.argumentKinds) s.argumentKinds[s.nextArgument] = uint8_t(placeholder);
        ++s.nextArgument;
        return &arg;
      }
    PRINT_print(PRINT_GENERAL, "TDB_ParseStatement - argument %u does not fit %s at %u\n",
                s.nextArgument + 1, placeholderText(placeholder), token().position);
    status = TDB_BAD_ARGUMENT;
    return nullptr;
  }

  // Call this before advancing past the placeholder, because the messages in argument report the
  // current token's position. The same holds for the other argument methods.
  uint32_t codeArgument(int placeholder) {
    const TdbArg* arg = argument(placeholder, {TdbArg::Type::Integer});
    return arg ? uint32_t(arg->integer) : TDB_NO_CODE;
  }

  // When the argument is missing or does not fit, an empty or zero operand of the placeholder's
  // type comes back, so callers need no check of their own; the status already records the
  // failure.
  TdbOperand valueArgument(int placeholder) {
    using Type = TdbArg::Type;
    const TdbArg* arg = nullptr;
    switch (placeholder) {
      case TDB_TOKEN_F4:
      case TDB_TOKEN_F8:
        arg = argument(placeholder, {Type::Double});
        return arg ? TDB_ArgumentOperand(placeholder, *arg) : TDB_FloatOperand(0.0f);
      case TDB_TOKEN_S:
        arg = argument(placeholder, {Type::Text, Type::Buffer});
        return arg ? TDB_ArgumentOperand(placeholder, *arg) : TDB_TextOperand("");
      case TDB_TOKEN_B:
        arg = argument(placeholder, {Type::Bytes, Type::Buffer});
        return arg ? TDB_ArgumentOperand(placeholder, *arg) : TDB_BinaryOperand("", 0);
      default:
        arg = argument(placeholder, {Type::Integer});
        return TDB_ArgumentOperand(placeholder, arg ? *arg : TdbArg(0));
    }
  }

  void targetArgument(TdbTarget* target) {
    using Type = TdbArg::Type;
    struct Form {
      int placeholder;
      Type type;
    };
    // Targets must match exactly: %d4 accepts only an Int32Target, since the width written later
    // comes from the placeholder and must fit the caller's variable.
    static const Form forms[] = {
        {TDB_TOKEN_D1, Type::Int8Target},    {TDB_TOKEN_D2, Type::Int16Target}, {TDB_TOKEN_D4, Type::Int32Target},
        {TDB_TOKEN_U1, Type::UInt8Target},   {TDB_TOKEN_U2, Type::UInt16Target}, {TDB_TOKEN_U4, Type::UInt32Target},
        {TDB_TOKEN_F4, Type::FloatTarget},   {TDB_TOKEN_F8, Type::DoubleTarget}, {TDB_TOKEN_S, Type::Buffer},
        {TDB_TOKEN_B, Type::Buffer},
    };
    for (const Form& form : forms) {
      if (form.placeholder != kind()) continue;
      if (const TdbArg* arg = argument(form.placeholder, {form.type})) TDB_ArgumentTarget(form.placeholder, *arg, target);
      advance();
      return;
    }
    grammarBreak("an into target");
    // Skips the unexpected token so that the list can carry on, but stays on the end token, which
    // Run checks for.
    if (kind() != TDB_TOKEN_END) advance();
  }

  TdbCursorHandle* cursorArgument() {
    const TdbArg* arg = argument(TDB_TOKEN_C, {TdbArg::Type::Cursor});
    return arg ? static_cast<TdbCursorHandle*>(const_cast<void*>(arg->pointer)) : nullptr;
  }

  // Entries from the pools; a spare record stands in once a pool is exhausted, the
  // statement then failing with 2.
  template <typename T>
  T* orSpare(T* taken, T* spare, const char* why) {
    // Callers can fill in the result without a null check. The spare is reset on each use, and
    // what is written to it never becomes part of the statement.
    if (taken) return taken;
    fail(TDB_NO_ROOM, why);
    *spare = T{};
    return spare;
  }
  TdbValueItem* newItem() { return orSpare(TDB_TakeItem(&s), &spareItem, "no value item left"); }
  TdbTarget* newTarget() { return orSpare(TDB_TakeTarget(&s), &spareTarget, "no target left"); }
  TdbExprNode* newNode() { return orSpare(TDB_TakeNode(&s), &spareNode, "no condition node left"); }
  void addTable(TdbCode code, uint8_t joinKind, TdbExprNode* joinCondition) {
    if (TdbTableEntry* entry = TDB_TakeTableEntry(&s))
      *entry = TdbTableEntry{code, joinKind, joinCondition};
    else
      fail(TDB_NO_ROOM, "no table entry left");
  }

  // A name position: a quoted name, %r4 (the argument), anything else -1.
  TdbCode name(bool* byCaller = nullptr) {
    // byCaller tells a code that was really given from the -1 returned for a token that is no
    // name.
    if (byCaller) *byCaller = false;
    if (kind() == TDB_TOKEN_NAME) {
      const TdbCode code = token().value;
      advance();
      if (byCaller) *byCaller = true;
      return code;
    }
    if (kind() == TDB_TOKEN_R4) {
      const TdbCode code = codeArgument(TDB_TOKEN_R4);
      advance();
      if (byCaller) *byCaller = true;
      return code;
    }
    // The token stays current here, so the caller sees it next.
    grammarBreak("a name");
    return TDB_NO_CODE;
  }

  FieldName fieldReference() {
    FieldName reference;
    bool byCaller = false;
    const TdbCode first = name(&byCaller);
    // One name is a field and two are table and field: 'aaaa' alone leaves the table 0, to be
    // filled in at the end, while 'aaaa'.'bbbb' names table 'aaaa'. The second call overwrites
    // byCaller, so only the field's code can disable a comparison.
    if (accept(TDB_TOKEN_DOT)) {
      reference.table = first;
      reference.field = name(&byCaller);
    } else {
      reference.field = first;
    }
    // Only a code the caller gave (%r4 -1) disables a comparison; -1 from a text
    // that breaks the grammar stays an unknown field.
    reference.disabled = byCaller && reference.field == TDB_NO_CODE;
    return reference;
  }

  // Unlike in a field reference, the name before the dot is a slot here, and the table comes
  // second.
  void intoTable() {
    const TdbCode first = name();
    if (accept(TDB_TOKEN_DOT)) {
      s.targetSlot = int32_t(first);
      s.targetTable = name();
    } else {
      s.targetTable = first;
    }
  }

  void item(bool withTarget) {
    TdbValueItem* value = newItem();
    const FieldName reference = fieldReference();
    value->tableCode = reference.table;
    value->fieldCode = reference.field;
    if (!withTarget) return;
    // Each item takes a target even when no "into" follows, so items and targets are taken in step
    // and the nth of one belongs to the nth of the other.
    TdbTarget* target = newTarget();
    if (accept(TDB_TOKEN_INTO)) targetArgument(target);
  }

  // "and" separates the entries of a list here; it is a connective only inside conditions.
  void itemList(bool withTargets) {
    do item(withTargets);
    while (status == TDB_OK && accept(TDB_TOKEN_AND));
  }

  void fieldsOrAll() {
    if (accept(TDB_TOKEN_STAR))
      s.allFields = true;
    else
      itemList(false);
  }

  void aggregate() {
    TdbValueItem* value = newItem();
    // The token kind itself, 26 to 29, records which aggregate it is.
    value->aggregate = uint8_t(kind());
    advance();
    pass();  // "("
    if (accept(TDB_TOKEN_STAR)) {
      // A star in the parentheses names no field, which is stored as the code -1.
      value->fieldCode = TDB_NO_CODE;
    } else {
      const FieldName reference = fieldReference();
      value->tableCode = reference.table;
      value->fieldCode = reference.field;
    }
    pass();  // ")"
    pass();  // "into"
    targetArgument(newTarget());
  }

  // Shared by select and declare. "into" straight after the verb sends the rows to a table;
  // otherwise each item or aggregate carries its own target.
  void selectBody(bool inDeclare) {
    if (accept(TDB_TOKEN_INTO)) {
      // Replaces the kind that declare has already set, for a plain and a fast cursor alike.
      s.kind = inDeclare ? TDB_STATEMENT_DECLARE_INTO_TABLE : TDB_STATEMENT_SELECT_INTO_TABLE;
      intoTable();
      fieldsOrAll();
      fromPart();
      where();
      orderBy();
      return;
    }
    // Relies on count, min, max and sum having neighbouring token kinds.
    if (kind() >= TDB_TOKEN_COUNT && kind() <= TDB_TOKEN_SUM) {
      if (!inDeclare) s.kind = TDB_STATEMENT_AGGREGATE;
      do aggregate();
      while (status == TDB_OK && accept(TDB_TOKEN_AND));
    } else if (accept(TDB_TOKEN_STAR)) {
      s.allFields = true;
    } else {
      itemList(true);
    }
    fromPart();
    where();
    // A plain select reads no "order by" here: the word stays current and Run reports it as a
    // grammar break. Only the "into" form and declare take sort keys.
    if (inDeclare) orderBy();
  }

  void fromPart() {
    pass();  // "from"
    // The first table added is the one that references without a table fall back to.
    addTable(name(), TDB_JOIN_FIRST, nullptr);
    while (status == TDB_OK) {
      uint8_t joinKind;
      if (accept(TDB_TOKEN_INNER)) {
        joinKind = TDB_JOIN_INNER;
      } else if (accept(TDB_TOKEN_LEFT)) {
        joinKind = TDB_JOIN_LEFT_OUTER;
        pass();  // "outer"
      } else {
        break;
      }
      pass();  // "join"
      // Read into a local before the condition, because C++ leaves the order of evaluating call
      // arguments open and both consume tokens.
      const TdbCode table = name();
      pass();  // "on"
      // The condition takes in any "and" or "or" that follows, and ends at the next "inner",
      // "left", "where" or other token it cannot use.
      addTable(table, joinKind, settle(condition(0)).node);
    }
  }

  void where() {
    if (accept(TDB_TOKEN_WHERE)) s.condition = settle(condition(0)).node;
  }

  void orderBy() {
    if (!accept(TDB_TOKEN_ORDER)) return;
    pass();  // "by"
    do {
      const FieldName reference = fieldReference();
      uint8_t direction = 0;
      if (accept(TDB_TOKEN_DESC)) {
        direction = 1;
      } else if (kind() == TDB_TOKEN_SORT) {
        // The argument of %S picks the direction at run time: 0 sorts ascending, anything else
        // descending.
        direction = codeArgument(TDB_TOKEN_SORT) != 0;
        advance();
      } else {
        // "asc" is optional, since direction 0 already means ascending.
        accept(TDB_TOKEN_ASC);
      }
      // Checked before the write, so the fixed array of sort keys is never overrun.
      if (s.sortKeyCount == TDB_MAX_SORT_KEYS) {
        fail(TDB_NO_ROOM, "too many sort keys");
        return;
      }
      s.sortKeys[s.sortKeyCount++] = TdbSortKey{reference.table, reference.field, direction, TDB_FIELD_NONE};
    } while (status == TDB_OK && accept(TDB_TOKEN_AND));
  }

  void assignment() {
    TdbValueItem* value = newItem();
    const FieldName reference = fieldReference();
    value->tableCode = reference.table;
    value->fieldCode = reference.field;
    pass();  // "="
    if (!constant(&value->value)) {
      grammarBreak("a value");
      // Steps over the bad token so that an "and" after it still leads to the next assignment.
      if (kind() != TDB_TOKEN_END) advance();
    }
  }

  // A literal or a value placeholder at the current token; false for anything else.
  bool constant(TdbOperand* value) {
    switch (kind()) {
      // Integer literals are always signed 32-bit: a token value of 4294967295 becomes -1.
      case TDB_TOKEN_INTEGER:
        *value = TDB_SignedOperand(int32_t(token().value));
        break;
      case TDB_TOKEN_FLOAT:
        *value = TdbOperand{};
        value->kind = TDB_OPERAND_FLOAT;
        // The lexer has already converted the number, so its bits are taken over unchanged.
        value->word = token().value;
        break;
      case TDB_TOKEN_TEXT:
        *value = literal();
        break;
      default:
        if (!isValuePlaceholder(kind())) return false;
        *value = valueArgument(kind());
        break;
    }
    // Comes after the switch because the cases still read the current token, for its value or for
    // the position in a message.
    advance();
    return true;
  }

  // Points into the statement's literal space, so the operand lasts as long as the statement
  // record. The length comes from the token rather than from a closing zero.
  TdbOperand literal() const {
    TdbOperand text = TDB_TextOperand("");
    text.address = token().text;
    text.length = token().value;
    return text;
  }

  void insert() {
    advance();
    pass();  // "into"
    intoTable();
    if (accept(TDB_TOKEN_SET)) {
      do assignment();
      while (status == TDB_OK && accept(TDB_TOKEN_AND));
      return;
    }
    // The star has to be looked at before fieldsOrAll consumes it.
    s.kind = kind() == TDB_TOKEN_STAR ? TDB_STATEMENT_INSERT_ALL_SELECTED : TDB_STATEMENT_INSERT_SELECTED;
    fieldsOrAll();
    // Two tokens between the field list and "from" are stepped over without a check.
    pass();
    pass();
    fromPart();
    where();
  }

  void update() {
    advance();
    // Adding the table first makes it the default for the assignments and the condition.
    addTable(name(), TDB_JOIN_FIRST, nullptr);
    pass();  // "set"
    do assignment();
    while (status == TDB_OK && accept(TDB_TOKEN_AND));
    where();
  }

  void declare() {
    advance();
    if (kind() == TDB_TOKEN_C) {
      s.cursor = cursorArgument();
      advance();
    } else {
      grammarBreak("%c");
    }
    // Any token but "fastcursor" counts as a plain cursor, because this position is not checked.
    // selectBody may still change the kind.
    s.kind = kind() == TDB_TOKEN_FASTCURSOR ? TDB_STATEMENT_FASTCURSOR : TDB_STATEMENT_DECLARE;
    advance();
    pass();  // "for"
    pass();  // "select"
    selectBody(true);
  }

  void fetch() {
    s.kind = TDB_STATEMENT_FETCH;
    advance();
    pass();  // "from"
    s.cursor = cursorArgument();  // whatever stands at the position of %c
    advance();
    // The item list is optional: a fetch that ends after the cursor leaves the statement without
    // items.
    if (kind() != TDB_TOKEN_END) itemList(true);
  }

  void createIndex() {
    s.kind = TDB_STATEMENT_CREATE_INDEX;
    advance();
    if (kind() == TDB_TOKEN_I) {
      s.indexCode = codeArgument(TDB_TOKEN_I);
      advance();
    } else {
      grammarBreak("%i");
    }
    // Reads the optional word and stores whether it was there in one step.
    s.unique = accept(TDB_TOKEN_UNIQUE);
    pass();  // "index"
    pass();  // "on"
    addTable(name(), TDB_JOIN_FIRST, nullptr);
    where();
    orderBy();
  }

  // condition: primary [(and | or) condition]; both connectives group to the right.
  Parsed condition(int depth) {
    // The depth grows with each connective as well as each parenthesis, which bounds the
    // recursion. Starting at 0, a flat chain may join 65 comparisons; the 66th reaches depth 65
    // and fails.
    if (depth > MAX_NESTING) {
      fail(TDB_NO_ROOM, "conditions nested too deeply");
      return Parsed{};
    }
    Parsed left = primary(depth);
    if (status != TDB_OK || (kind() != TDB_TOKEN_AND && kind() != TDB_TOKEN_OR)) return left;
    const bool isOr = kind() == TDB_TOKEN_OR;
    advance();
    // Recursing for the whole rest of the chain makes the grouping: "a and b or c" is read as "a
    // and (b or c)", unlike the usual precedence.
    Parsed right = condition(depth + 1);
    if (status != TDB_OK) return Parsed{};
    // Both sides must be nodes before they are linked, and only now is it certain that no
    // comparison operator follows a bare operand.
    left = settle(left);
    right = settle(right);
    // Under "or" a disabled comparison is false, so that it never decides the "or".
    if (isOr) {
      // A disabled comparison is a constant 1, which suits "and" because the other side then
      // decides. Setting the word to 0 does the same for "or".
      if (left.disabled) left.node->left.word = 0;
      if (right.disabled) right.node->left.word = 0;
    }
    TdbExprNode* node = newNode();
    node->op = isOr ? TDB_OP_OR : TDB_OP_AND;
    node->left = TDB_NodeOperand(left.node);
    node->right = TDB_NodeOperand(right.node);
    return nodeOf(node);
  }

  Parsed primary(int depth) {
    if (accept(TDB_TOKEN_OPEN)) {
      Parsed inner = condition(depth + 1);
      if (!accept(TDB_TOKEN_CLOSE)) grammarBreak(")");
      // In "('aaaa') = 5" the parentheses held just an operand, so the comparison continues after
      // them. In "('aaaa' = 5)" they held a whole condition, which is returned as it is.
      if (inner.bare && isComparisonToken(kind())) {
        const uint32_t op = comparisonOperator(kind());
        advance();
        return comparisonWith(inner.operand, inner.operandDisabled, op, depth);
      }
      // May still be bare, as in "(('aaaa')) = 5": the inner level passes the operand outward
      // until a level finds the operator.
      return inner;
    }
    if (kind() == TDB_TOKEN_CONDITION) {
      const TdbArg* arg = argument(TDB_TOKEN_CONDITION, {TdbArg::Type::Condition});
      advance();
      // The caller's condition is linked, not copied, so it must live as long as the statement.
      // Its nodes are outside s.nodes, so fillFirstTable does not fill in their tables.
      TdbExprNode* prepared = arg ? static_cast<TdbExprNode*>(const_cast<void*>(arg->pointer)) : nullptr;
      if (prepared) return nodeOf(prepared);
      if (arg) fail(TDB_BAD_ARGUMENT, "a null prepared condition");
      // Returns an empty node after a failure, so callers never link a null one.
      return nodeOf(newNode());
    }
    bool disabled = false;
    const TdbOperand left = operand(&disabled, depth);
    if (isComparisonToken(kind())) {
      const uint32_t op = comparisonOperator(kind());
      advance();
      return comparisonWith(left, disabled, op, depth);
    }
    // Only a closing parenthesis leaves the question open; anywhere else a lone operand breaks the
    // grammar and is settled at once.
    if (kind() == TDB_TOKEN_CLOSE) return bareOperand(left, disabled);
    grammarBreak("a comparison operator");
    return settle(bareOperand(left, disabled));
  }

  // An operand without a comparison is not in the grammar: it becomes a comparison
  // with an unknown field, which fails when the statement runs.
  Parsed settle(Parsed parsed) {
    if (!parsed.bare) return parsed;
    TdbExprNode* node = newNode();
    node->op = TDB_OP_EQUAL;
    node->left = parsed.operand;
    node->right = TDB_FieldOperand(0, TDB_NO_CODE);
    return nodeOf(node);
  }

  Parsed comparisonWith(const TdbOperand& left, bool leftDisabled, uint32_t op, int depth) {
    bool rightDisabled = false;
    // The right side is read even when the left one is disabled, so that its placeholder still
    // consumes its argument and later ones stay in step.
    const TdbOperand right = operand(&rightDisabled, depth);
    TdbExprNode* node = newNode();
    // A caller can drop a comparison by passing -1 for a %r4 field: "%r4 = %d4 and 'bbbb' = 5"
    // then tests only the second part.
    if (leftDisabled || rightDisabled) {
      node->left = TDB_UnsignedOperand(1);  // a constant: true, or false under "or"
      return nodeOf(node, true);
    }
    node->op = op;
    node->left = left;
    node->right = right;
    return nodeOf(node);
  }

  // operand: a field reference, a literal or a value placeholder, optionally in parentheses.
  TdbOperand operand(bool* disabled, int depth) {
    int opened = 0;
    // Stops one past the nesting limit, so a long row of parentheses cannot run on. These are
    // counted in a loop, and as many closing ones are expected after the value.
    while (kind() == TDB_TOKEN_OPEN && depth + opened <= MAX_NESTING) {
      advance();
      ++opened;
    }
    if (depth + opened > MAX_NESTING) fail(TDB_NO_ROOM, "operand nested too deeply");
    TdbOperand value;
    if (!constant(&value)) {
      // What is not a constant must be a field; a token that is no name either is reported by name
      // and yields the unknown field -1.
      const FieldName reference = fieldReference();
      value = TDB_FieldOperand(reference.table, reference.field);
      *disabled = reference.disabled;
    }
    for (; opened > 0; --opened)
      if (!accept(TDB_TOKEN_CLOSE)) grammarBreak(")");
    return value;
  }

  // Items, sort keys and field operands without a table belong to the statement's first table.
  void fillFirstTable() {
    // An insert with "set" adds no table entry, so its items fall back to the target table
    // instead.
    const TdbCode first = s.tableCount ? s.tables[0].code : s.targetTable;
    for (uint16_t i = 0; i < s.itemCount; ++i)
      if (s.items[i].tableCode == 0) s.items[i].tableCode = first;
    for (uint8_t i = 0; i < s.sortKeyCount; ++i)
      if (s.sortKeys[i].tableCode == 0) s.sortKeys[i].tableCode = first;
    // Walks the whole node pool of the statement instead of the condition tree, so join conditions
    // are covered along with "where".
    for (uint16_t i = 0; i < s.nodeCount; ++i)
      for (TdbOperand* side : {&s.nodes[i].left, &s.nodes[i].right})
        if (side->kind == TDB_OPERAND_FIELD && side->field.table == 0) side->field.table = first;
  }

  TdbStatement& s;
  TdbLexer& lex;
  int status = TDB_OK;
  bool broken = false;
  // One spare per pool, living only as long as the parser.
  TdbValueItem spareItem{};
  TdbTarget spareTarget{};
  TdbExprNode spareNode{};
};

}  // namespace

namespace {

int parseText(std::string_view text, std::span<const TdbArg> arguments, uint8_t* argumentKinds,
              TdbStatement** statement) {
  *statement = nullptr;
  TdbStatement* parsed = TDB_StartStatement();
  if (!parsed) {
    PRINT_print(PRINT_GENERAL, "TDB_ParseStatement - no statement record left\n");
    return TDB_NO_ROOM;
  }
  parsed->arguments = arguments;
  parsed->argumentKinds = argumentKinds;
  // A text that breaks the grammar can still give status 0 here and is handed out as a statement.
  const int status = Parser(parsed).Run(text);
  parsed->arguments = {};  // the caller's arguments do not outlive the call
  parsed->argumentKinds = nullptr;
  if (status != TDB_OK) {
    // A failed parse gives its record back, so the caller gets either a finished statement to
    // release later or null.
    TDB_FinishStatement(parsed);
    return status;
  }
  *statement = parsed;
  return TDB_OK;
}

}  // namespace

// Tries the cache first, then parses, then keeps the text when it may be kept. Whichever way the
// record comes, the caller gets it with these arguments in place.
int TDB_ParseStatement(std::string_view text, std::span<const TdbArg> arguments, TdbStatement** statement) {
  if ((*statement = TDB_StatementFromCache(text, arguments))) return TDB_OK;
  const int status = parseText(text, arguments, nullptr, statement);
  // A text that failed, or one that may not be kept, ends here with the result of the first parse.
  if (status != TDB_OK || !TDB_MayCacheStatement(text, arguments)) return status;
  // The marker parse needs room in the pools for a second record of the text
  // (a roster row's insert fills more than half of them): the parsed record
  // makes way for it and comes back as a copy of the kept one.
  TDB_FinishStatement(*statement);
  TDB_CacheStatement(text, arguments);
  // The result of keeping the text is not looked at; this lookup shows whether it worked. If not,
  // the text is parsed once more, because the first record has already been given back.
  if ((*statement = TDB_StatementFromCache(text, arguments))) return TDB_OK;
  return parseText(text, arguments, nullptr, statement);
}

// Goes around the cache, since a cached statement would skip the parse that fills argumentKinds.
// Entry i receives the token kind of the placeholder that took argument i, for example 37 for %d4.
int TDB_ParseStatementRecording(std::string_view text, std::span<const TdbArg> arguments, uint8_t* argumentKinds,
                                TdbStatement** statement) {
  return parseText(text, arguments, argumentKinds, statement);
}
