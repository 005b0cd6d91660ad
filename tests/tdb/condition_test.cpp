/*
 * Checks how where conditions are parsed, compiled against tables and evaluated on rows, from the
 * text of a statement down to single operators. Most tests insert a few rows, hand a condition
 * text to the fixture's helpers and compare the numbers of the matching rows, while others inspect
 * the compiled node tree or call the evaluator directly. A compiled condition may be null, which
 * stands for "holds for every row", and it belongs to the test, which frees it. The last groups
 * cover splitting a join's condition between its tables, an exhausted node pool, the operator
 * table and expression trees built by hand.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "tdb/compare.h"
#include "tdb/condition.h"
#include "tdb/operators.h"
#include "tdb/plan.h"
#include "tdb_fixture.h"

namespace {

// The where texts below spell these codes out as quoted names, so a changed code must be changed
// in the texts too.
constexpr TdbCode SIGNED_FIELD = TDB_Code("___S");
constexpr TdbCode UNSIGNED_FIELD = TDB_Code("___U");
constexpr TdbCode REAL_FIELD = TDB_Code("___F");
constexpr TdbCode NAME_FIELD = TDB_Code("___N");
constexpr TdbCode BYTES_FIELD = TDB_Code("___B");

// Gives each test a fresh table with one field of each kind and two helpers: one compiles a
// condition, the other also runs it over the rows. Rows are numbered from 0 in the order of the
// inserts, which is what the expected lists rely on.
class TdbConditions : public TdbTest {
 protected:
  void SetUp() override {
    TdbTest::SetUp();
    // The widths are in bits: the 64 of the name field hold eight letters and the 32 of the bytes
    // field hold four bytes. The tests on text and binary comparison depend on these two limits.
    table = MakeTable(TABLE, {FieldSpec(2, SIGNED_FIELD, 16), FieldSpec(3, UNSIGNED_FIELD, 8), FieldSpec(4, REAL_FIELD, 32),
                              FieldSpec(0, NAME_FIELD, 64), FieldSpec(1, BYTES_FIELD, 32)}, 8);
  }

  // Compiles the "where" of a delete over the test table.
  int Compile(const std::string& where, std::vector<TdbArg> args, TdbExprNode** compiled) {
    // Starts as null because the statement is finished below even when parsing fails.
    TdbStatement* statement = nullptr;
    int status = TDB_ParseStatement("delete from 'TSET' where " + where, args, &statement);
    if (status == TDB_OK) {
      TdbTable* const tables[] = {table};
      // The last argument is false for an ordinary condition; true asks for an index condition,
      // which may be one comparison only.
      status = TDB_CompileCondition(statement->condition, compiled, tables, false);
    }
    // The statement ends here while the compiled condition lives on in the caller's hands, so the
    // compiled tree must not lean on the statement's nodes or texts.
    TDB_FinishStatement(statement);
    return status;
  }

  // The live rows that satisfy the condition, in row order.
  std::vector<uint16_t> Matching(const std::string& where, std::vector<TdbArg> args = {}) {
    // Stays null when every comparison is dropped or disabled; the row check and the free below
    // both take that null.
    TdbExprNode* compiled = nullptr;
    EXPECT_EQ(Compile(where, std::move(args), &compiled), TDB_OK) << where;
    std::vector<uint16_t> rows;
    // The loop runs over the used slots and asks for each whether its row is live, so a dead slot
    // is skipped without shifting the numbers of the rows after it.
    for (uint16_t row = 0; row < table->rowsUsed; ++row)
      if (TDB_IsRowLive(table, row) && TDB_RowSatisfies(compiled, table, row)) rows.push_back(row);
    TDB_FreeCondition(compiled);
    return rows;
  }

  // Set by SetUp before each test body; both helpers read it.
  TdbTable* table = nullptr;
};

using Rows = std::vector<uint16_t>;

// A stored text that fills all eight bytes has no terminator, so the comparison has to stop at the
// field's width. That is why the ten-letter constant equals row 0, whereas the seven-letter one
// does not: the eighth letter still counts.
TEST_F(TdbConditions, ATextFieldComparesNoMoreThanItsWidth) {
  Insert(table, {TextValue(NAME_FIELD, "ABCDEFGH")});  // eight letters and no zero byte
  Insert(table, {TextValue(NAME_FIELD, "ABC")});
  EXPECT_EQ(Matching("'TSET'.'___N' = [ABCDEFGH]"), Rows{0});
  EXPECT_EQ(Matching("'TSET'.'___N' = [ABCDEFGHIJ]"), Rows{0});
  EXPECT_EQ(Matching("'TSET'.'___N' = [ABCDEFG]"), Rows{});
  EXPECT_EQ(Matching("'TSET'.'___N' = %s", {"ABC"}), Rows{1});
  EXPECT_EQ(Matching("'TSET'.'___N' > [ABC]"), Rows{0});
  // With the constant on the left this reads as "name < ABD", which both ABCDEFGH and ABC satisfy.
  EXPECT_EQ(Matching("[ABD] > 'TSET'.'___N'"), (Rows{0, 1}));
  EXPECT_EQ(Matching("'TSET'.'___N' != [ABC]"), Rows{0});
}

// The constant carries its own length, and only as many bytes as the shorter side has are
// compared. The two rows differ in the fourth byte alone, so a two-byte constant cannot tell them
// apart.
TEST_F(TdbConditions, BinaryFieldsCompareTheirBytes) {
  Insert(table, {TextValue(BYTES_FIELD, "\x01\x02\x03\x04")});
  Insert(table, {TextValue(BYTES_FIELD, "\x01\x02\x03\x05")});
  EXPECT_EQ(Matching("'TSET'.'___B' = %b", {TdbBytes{"\x01\x02\x03\x04", 4}}), Rows{0});
  EXPECT_EQ(Matching("'TSET'.'___B' = %b", {TdbBytes{"\x01\x02", 2}}), (Rows{0, 1}));  // the shorter length counts
  EXPECT_EQ(Matching("'TSET'.'___B' > %b", {TdbBytes{"\x01\x02\x03\x04", 4}}), Rows{1});
}

// Equality between floats compares their 32-bit words, ordering compares their values. So -0.0,
// whose word is 0x80000000, is not equal to 0.0 and yet passes >= 0.0, while NaN passes != and
// fails each ordering.
TEST_F(TdbConditions, NegativeZeroIsNotTheWordOfZero) {
  Insert(table, {FloatValue(REAL_FIELD, -0.0f)});
  Insert(table, {FloatValue(REAL_FIELD, 1.0f)});
  Insert(table, {FloatValue(REAL_FIELD, NAN)});
  EXPECT_EQ(Matching("'TSET'.'___F' = 0.0"), Rows{});
  EXPECT_EQ(Matching("'TSET'.'___F' != 0.0"), (Rows{0, 1, 2}));
  EXPECT_EQ(Matching("'TSET'.'___F' >= 0.0"), (Rows{0, 1}));  // unordered values fail < <= > >=
  EXPECT_EQ(Matching("'TSET'.'___F' < %f4", {0.5}), Rows{0});
  // An integer against a float field compares values, not bit patterns.
  EXPECT_EQ(Matching("'TSET'.'___F' = 1"), Rows{1});
  // -0.0 is not above 0 by value and NaN is unordered, which leaves only the row with 1.0.
  EXPECT_EQ(Matching("'TSET'.'___F' > %d4", {0}), Rows{1});
}

// The compiler puts the field on the left, so the evaluator finds the constant on the right.
// Swapping the sides turns < into > and <= into >=, while = and != stay as they are.
TEST_F(TdbConditions, AConstantOnTheLeftIsMirroredToTheRight) {
  const struct {
    const char* where;
    uint32_t op;
  } cases[] = {
      {"5 < 'TSET'.'___S'", TDB_OP_GREATER},
      {"5 <= 'TSET'.'___S'", TDB_OP_GREATER_EQUAL},
      {"5 > 'TSET'.'___S'", TDB_OP_LESS},
      {"5 >= 'TSET'.'___S'", TDB_OP_LESS_EQUAL},
      {"5 = 'TSET'.'___S'", TDB_OP_EQUAL},
      {"5 != 'TSET'.'___S'", TDB_OP_NOT_EQUAL},
  };
  for (const auto& c : cases) {
    TdbExprNode* compiled = nullptr;
    ASSERT_EQ(Compile(c.where, {}, &compiled), TDB_OK);
    EXPECT_EQ(compiled->op, c.op) << c.where;
    EXPECT_EQ(compiled->left.kind, TDB_OPERAND_FIELD);
    // The compiled operand holds the field's position in the table, as TDB_FindField gives it, in
    // place of the four-letter code.
    EXPECT_EQ(compiled->left.field.field, TDB_FindField(table, SIGNED_FIELD));
    EXPECT_EQ(compiled->right.kind, TDB_OPERAND_SIGNED);
    EXPECT_EQ(compiled->right.word, 5u);
    TDB_FreeCondition(compiled);
  }
  // Inserted only after the trees were checked; of 4, 5 and 6 just the 6 in row 2 is above 5,
  // which shows that the mirrored operator also evaluates correctly.
  for (int16_t value : {4, 5, 6}) Insert(table, {IntValue(SIGNED_FIELD, value)});
  EXPECT_EQ(Matching("5 < 'TSET'.'___S'"), Rows{2});
}

// A signed constant compared with an unsigned field is taken as its unsigned word: -1 becomes
// 0xFFFFFFFF. Hence 200 < -1 holds, and >= 0 can never fail.
TEST_F(TdbConditions, UnsignedFieldsTakeSignedConstantsAsUnsigned) {
  TdbExprNode* compiled = nullptr;
  ASSERT_EQ(Compile("'TSET'.'___U' >= 0", {}, &compiled), TDB_OK);
  EXPECT_EQ(compiled, nullptr);  // always true: dropped from the plan
  ASSERT_EQ(Compile("'TSET'.'___U' >= 0 and 'TSET'.'___S' = 2", {}, &compiled), TDB_OK);
  ASSERT_NE(compiled, nullptr);
  // With its left half dropped the "and" node goes as well, and the remaining comparison becomes
  // the root of the tree.
  EXPECT_EQ(compiled->op, TDB_OP_EQUAL);
  EXPECT_EQ(compiled->left.field.field, TDB_FindField(table, SIGNED_FIELD));
  TDB_FreeCondition(compiled);
  ASSERT_EQ(Compile("'TSET'.'___U' < -1", {}, &compiled), TDB_OK);
  EXPECT_EQ(compiled->right.kind, TDB_OPERAND_UNSIGNED);
  TDB_FreeCondition(compiled);
  Insert(table, {IntValue(UNSIGNED_FIELD, 200)});
  EXPECT_EQ(Matching("'TSET'.'___U' < -1"), Rows{0});
  EXPECT_EQ(Matching("'TSET'.'___U' > 100"), Rows{0});
}

// Dropping is right only for "field >= 0", also when written as "0 <= field". The neighbours look
// alike but do filter: "0 >= field" means field <= 0 and keeps only the row with 0, and "0 <
// field" keeps only the row with 3.
TEST_F(TdbConditions, OnlyTheComparisonThatReadsAsFieldAtLeastZeroIsDropped) {
  for (uint8_t value : {0, 3}) Insert(table, {IntValue(UNSIGNED_FIELD, value)});
  const struct {
    const char* where;
    Rows rows;
  } cases[] = {
      {"'TSET'.'___U' >= 0", {0, 1}}, {"0 <= 'TSET'.'___U'", {0, 1}}, {"0 >= 'TSET'.'___U'", {0}},
      {"'TSET'.'___U' <= 0", {0}},    {"0 < 'TSET'.'___U'", {1}},     {"3 >= 'TSET'.'___U'", {0, 1}},
  };
  for (const auto& c : cases) EXPECT_EQ(Matching(c.where), c.rows) << c.where;
}

// A field code of -1 given through %r4 switches its comparison off. It then leaves the result to
// the other side: it does not block an "and", and it does not make an "or" true.
TEST_F(TdbConditions, DisabledComparisonsMatchUnderAndAndNotUnderOr) {
  // The rows are (1, 10), (2, 20) and (3, 30). They also reveal the grouping of the mixed
  // condition below: S = 2 and (U = 20 or U = 30) gives row 1 alone, whereas (S = 2 and U = 20) or
  // U = 30 would add row 2.
  for (int16_t value : {1, 2, 3}) Insert(table, {IntValue(SIGNED_FIELD, value), IntValue(UNSIGNED_FIELD, value * 10)});
  TdbExprNode* compiled = nullptr;
  ASSERT_EQ(Compile("'TSET'.%r4 = 1 and %r4.%r4 = 2", {-1, TABLE, -1}, &compiled), TDB_OK);
  EXPECT_EQ(compiled, nullptr);  // every comparison disabled: holds for every row
  EXPECT_EQ(Matching("'TSET'.%r4 = %d4 and 'TSET'.'___S' = 2", {-1, 9}), Rows{1});
  EXPECT_EQ(Matching("'TSET'.'___S' = 2 or 'TSET'.%r4 = 9", {-1}), Rows{1});
  EXPECT_EQ(Matching("'TSET'.%r4 = 9 or 'TSET'.'___S' = 3", {-1}), Rows{2});
  // The example of the game: NUOR equals the first value and YAWA or EMOH the second or third.
  EXPECT_EQ(Matching("'TSET'.'___S' = %d4 and 'TSET'.'___U' = %d4 or 'TSET'.'___U' = %d4", {2, 20, 30}), Rows{1});
  // The middle comparison is off, so what remains is S = 3 and U = 30. The 0 must still be passed,
  // because its %d4 takes an argument all the same.
  EXPECT_EQ(Matching("'TSET'.'___S' = %d4 and 'TSET'.%r4 = %d4 or 'TSET'.'___U' = %d4", {3, -1, 0, 30}), Rows{2});
}

// TDB_ROW_NONE in the row set marks a table without a partner row. The table stays empty here, so
// the zeros cannot come from stored data.
TEST_F(TdbConditions, AMissingOuterJoinRowReadsAsZero) {
  TdbExprNode* compiled = nullptr;
  ASSERT_EQ(Compile("'TSET'.'___S' = 0", {}, &compiled), TDB_OK);
  TdbTable* const tables[] = {table};
  const uint16_t missing = TDB_ROW_NONE;
  EXPECT_TRUE(TDB_ConditionHolds(compiled, TdbRowSet{tables, &missing}));
  TDB_FreeCondition(compiled);
  ASSERT_EQ(Compile("'TSET'.'___N' = [A]", {}, &compiled), TDB_OK);
  EXPECT_FALSE(TDB_ConditionHolds(compiled, TdbRowSet{tables, &missing}));
  TDB_FreeCondition(compiled);
  // The 0 keeps the field's kind: a signed field's 0 is above -1, a text is empty.
  const struct {
    const char* where;
    bool holds;
  } cases[] = {
      {"'TSET'.'___S' > -1", true},  {"'TSET'.'___S' < -1", false}, {"'TSET'.'___F' > -0.5", true},
      {"'TSET'.'___N' = []", true},  {"'TSET'.'___N' < [A]", true},  {"'TSET'.'___B' = %b", true},
  };
  for (const auto& c : cases) {
    std::vector<TdbArg> args;
    // Only the binary case has a placeholder. The length is given explicitly because the bytes are
    // all zero and a text length would come out as 0.
    if (std::string(c.where).find("%b") != std::string::npos) args.push_back(TdbBytes{"\0\0\0\0", 4});
    ASSERT_EQ(Compile(c.where, args, &compiled), TDB_OK) << c.where;
    EXPECT_EQ(TDB_ConditionHolds(compiled, TdbRowSet{tables, &missing}), c.holds) << c.where;
    TDB_FreeCondition(compiled);
  }
}

TEST_F(TdbConditions, CompilingRefusesWhatTheTablesDoNotHold) {
  TdbExprNode* compiled = nullptr;
  EXPECT_EQ(Compile("'REHT'.'___S' = 1", {}, &compiled), TDB_NO_TABLE);
  EXPECT_EQ(Compile("'TSET'.'ENON' = 1", {}, &compiled), TDB_NO_FIELD);
  // The first comparison is valid and the second is not; the whole compile must fail and leave the
  // output null, with no half-built tree.
  EXPECT_EQ(Compile("'TSET'.'___S' = 1 and 'TSET'.'ENON' = 1", {}, &compiled), TDB_NO_FIELD);
  EXPECT_EQ(compiled, nullptr);
  // An index condition is a single comparison.
  TdbStatement* statement = nullptr;
  std::vector<TdbArg> none;
  ASSERT_EQ(TDB_ParseStatement("delete from 'TSET' where 'TSET'.'___S' = 1 and 'TSET'.'___U' = 2", none, &statement),
            TDB_OK);
  TdbTable* const tables[] = {table};
  EXPECT_EQ(TDB_CompileCondition(statement->condition, &compiled, tables, true), TDB_BAD_ARGUMENT);
  // The left half of the refused "and" is a single comparison, so the same statement serves for
  // the accepted case. The statement must stay open until here, since its nodes are what is being
  // compiled.
  EXPECT_EQ(TDB_CompileCondition(statement->condition->left.node, &compiled, tables, true), TDB_OK);
  TDB_FreeCondition(compiled);
  TDB_FinishStatement(statement);
}

// Sameness is judged by content, while ownership is separate: each tree has its own copy of the
// text, so both can be freed in either order.
TEST_F(TdbConditions, CopiesAreTheSameConditionWithTheirOwnTexts) {
  TdbExprNode* compiled = nullptr;
  ASSERT_EQ(Compile("'TSET'.'___N' = [abc] and 'TSET'.'___S' < 3", {}, &compiled), TDB_OK);
  TdbExprNode* copy = nullptr;
  ASSERT_EQ(TDB_CopyCondition(compiled, &copy), TDB_OK);
  EXPECT_TRUE(TDB_SameCondition(compiled, copy));
  EXPECT_NE(compiled->left.node->right.address, copy->left.node->right.address);
  EXPECT_STREQ(static_cast<const char*>(copy->left.node->right.address), "abc");
  TdbExprNode* other = nullptr;
  // Differs from the first condition in one letter of the text, so comparing only operators and
  // fields would not be enough.
  ASSERT_EQ(Compile("'TSET'.'___N' = [abd] and 'TSET'.'___S' < 3", {}, &other), TDB_OK);
  EXPECT_FALSE(TDB_SameCondition(compiled, other));
  TDB_FreeCondition(compiled);
  TDB_FreeCondition(copy);
  TDB_FreeCondition(other);
}

// Comparisons that name one table can be tested before the rows are joined; those that name both
// must wait. With a left outer join, the second table's comparisons must wait too, because
// filtering that table early would turn a rejected partner into a missing one.
TEST_F(TdbConditions, AJoinHandsSingleTableComparisonsToTheirTables) {
  TdbTable* a = MakeTable(TDB_Code("AAAA"), {FieldSpec(2, TDB_Code("XXXX"), 8), FieldSpec(2, TDB_Code("KKKK"), 8)}, 2);
  TdbTable* b = MakeTable(TDB_Code("BBBB"), {FieldSpec(2, TDB_Code("YYYY"), 8), FieldSpec(2, TDB_Code("KKKK"), 8)}, 2);
  // The rows meet every part of the where clause: 1 = 1, 2 = 2, 1 < 2 and 3 > 0. The two KKKK
  // values, 1 and 3, differ, so the "on" comparison would fail; the checks on the where parts pass
  // because it is not among them.
  Insert(a, {IntValue(TDB_Code("XXXX"), 1), IntValue(TDB_Code("KKKK"), 1)});
  Insert(b, {IntValue(TDB_Code("YYYY"), 2), IntValue(TDB_Code("KKKK"), 3)});
  TdbStatement* statement = nullptr;
  int32_t target = 0;
  const TdbArg args[] = {&target};
  ASSERT_EQ(TDB_ParseStatement("select 'AAAA'.'XXXX' into %d4 from 'AAAA' inner join 'BBBB' on 'AAAA'.'KKKK' = "
                               "'BBBB'.'KKKK' where 'AAAA'.'XXXX' = 1 and 'BBBB'.'YYYY' = 2 and 'AAAA'.'KKKK' < "
                               "'BBBB'.'YYYY' and 'BBBB'.'KKKK' > 0",
                               args, &statement),
            TDB_OK);
  // The plan is filled in by hand, and the same parsed condition is compiled once for each join
  // kind, so compiling must leave the source tree intact.
  for (uint8_t outer : {TDB_JOIN_INNER, TDB_JOIN_LEFT_OUTER}) {
    TdbPlan plan{};
    plan.tableCount = 2;
    plan.tables[0] = a;
    plan.tables[1] = b;
    plan.joinKinds[0] = TDB_JOIN_FIRST;
    plan.joinKinds[1] = outer;
    TdbExprNode* rest = nullptr;
    ASSERT_EQ(TDB_CompileJoinCondition(&plan, statement->condition, &rest), TDB_OK);
    ASSERT_NE(plan.conditions[0], nullptr);
    EXPECT_EQ(plan.conditions[0]->op, TDB_OP_EQUAL);
    const uint16_t rows[] = {0, 0};
    const TdbRowSet both{std::span(plan.tables, 2), rows};
    if (outer == TDB_JOIN_INNER) {
      ASSERT_NE(plan.conditions[1], nullptr);
      EXPECT_EQ(plan.conditions[1]->op, TDB_OP_AND);  // YYYY = 2 and KKKK > 0
      EXPECT_TRUE(TDB_ConditionHolds(plan.conditions[1], both));
      ASSERT_NE(rest, nullptr);
      EXPECT_EQ(rest->op, TDB_OP_LESS);  // names both tables
    } else {
      EXPECT_EQ(plan.conditions[1], nullptr);
      // For the outer join the rest keeps both comparisons on the second table together with the
      // one that names both tables.
      EXPECT_EQ(rest->op, TDB_OP_AND);
    }
    EXPECT_TRUE(TDB_ConditionHolds(rest, both));
    // Without a partner row the second table's fields read as 0, so 1 < 0 fails in both forms of
    // the rest.
    const uint16_t missing[] = {0, TDB_ROW_NONE};
    EXPECT_FALSE(TDB_ConditionHolds(rest, TdbRowSet{std::span(plan.tables, 2), missing}));
    for (TdbExprNode* condition : {plan.conditions[0], plan.conditions[1], rest}) TDB_FreeCondition(condition);
  }
  TDB_FinishStatement(statement);
}

// Runs without the fixture because the library has to start with a node pool of its own size. The
// memory hooks are set before TDB_Init, so the ledger sees the blocks from the start and must be
// empty after the shutdown.
TEST(TdbConditionPool, AnExhaustedNodePoolFailsTheCompileAndKeepsNothing) {
  ledger = MemoryLedger{};
  ASSERT_EQ(TDB_SetMemoryHooks(LedgerHooks()), TDB_OK);
  TdbInitParams params;
  TDB_DefaultInitParams(&params);
  // The "and" with its two comparisons needs three nodes, one more than the pool has, and a growth
  // of 0 keeps it from getting another.
  params.expressionNodes = 2;
  params.expressionNodesGrow = 0;
  ASSERT_EQ(TDB_Init(&params), TDB_OK);
  TdbExprNode a{}, b{}, both{};
  a.op = b.op = TDB_OP_EQUAL;
  a.left = b.left = TDB_SignedOperand(3);
  a.right = b.right = TDB_TextOperand("x");
  both.op = TDB_OP_AND;
  both.left = TDB_NodeOperand(&a);
  both.right = TDB_NodeOperand(&b);
  TdbExprNode* compiled = nullptr;
  EXPECT_EQ(TDB_CompileCondition(&both, &compiled, {}, false), TDB_NO_ROOM);
  EXPECT_EQ(compiled, nullptr);
  EXPECT_EQ(TDB_CompileCondition(&a, &compiled, {}, false), TDB_OK);  // its nodes came back
  TdbExprNode* second = nullptr;
  // Takes the second and last node. Had the failed compile kept even one, this would fail.
  EXPECT_EQ(TDB_CompileCondition(&b, &second, {}, false), TDB_OK);
  TDB_FreeCondition(compiled);
  TDB_FreeCondition(second);
  TDB_Shutdown();
  EXPECT_TRUE(ledger.live.empty());
  TDB_SetMemoryHooks(TDB_DefaultMemoryHooks());
}

// Builds a range operand from raw words. TdbRange takes the upper bound first, hence the swapped
// order. Signed and float bounds are passed as their bit patterns, and the operand they are tested
// against decides how they are read.
TdbOperand rangeOf(uint32_t lower, uint32_t upper) {
  TdbOperand range;
  range.kind = TDB_OPERAND_RANGE;
  range.range = TdbRange{upper, lower};
  return range;
}

// Calls the operator table directly, without a condition or a table of rows. The left operand's
// kind selects how the words are read, and a result consists of a kind and a 32-bit word.
TEST(TdbOperatorTable, EachRowComputesByTheKindOfItsLeftOperand) {
  // In the logical rows a text counts as true unless it is empty, which is why abc with the empty
  // text gives 0 for "and" and 1 for "or".
  const TdbOperand text = TDB_TextOperand("abc"), other = TDB_TextOperand("abd"), empty = TDB_TextOperand("");
  const TdbOperand minusTwo = TDB_SignedOperand(-2), three = TDB_SignedOperand(3), zero = TDB_SignedOperand(0);
  // 0xFFFFFFFE is also the word of -2; as an unsigned operand it is the larger number, so "big <
  // 1" is false and the minimum of the two is 1.
  const TdbOperand big = TDB_UnsignedOperand(0xFFFFFFFEu), one = TDB_UnsignedOperand(1);
  const TdbOperand half = TDB_FloatOperand(0.5f), twoAndHalf = TDB_FloatOperand(2.5f), nan = TDB_FloatOperand(NAN);
  const TdbOperand none{};
  // Edge cases to keep: dividing by zero gives 0, -7 / 2 is cut to -3, and INT32_MIN / -1 wraps to
  // 0x80000000. The percentage of 4000000000 by 3 passes through 12000000000, which does not fit
  // 32 bits. Rounding adds a half and cuts, so 2.5 becomes 3 and -1.7 becomes -1.
  const struct {
    uint32_t row;
    TdbOperand left, right;
    uint32_t kind, word;
  } cases[] = {
      {TDB_OPROW_NONE, three, none, TDB_OPERAND_SIGNED, 3},
      {TDB_OPROW_LESS, text, other, TDB_OPERAND_UNSIGNED, 1},
      {TDB_OPROW_EQUAL, text, text, TDB_OPERAND_UNSIGNED, 1},
      {TDB_OPROW_LESS, minusTwo, three, TDB_OPERAND_UNSIGNED, 1},
      {TDB_OPROW_LESS, big, one, TDB_OPERAND_UNSIGNED, 0},
      {TDB_OPROW_GREATER_EQUAL, half, nan, TDB_OPERAND_UNSIGNED, 0},
      {TDB_OPROW_NOT_EQUAL, nan, nan, TDB_OPERAND_UNSIGNED, 0},  // the same word
      {TDB_OPROW_EQUAL, text, three, TDB_OPERAND_UNSIGNED, 0},   // a text never equals a number
      {TDB_OPROW_BETWEEN, three, rangeOf(uint32_t(-2), 3), TDB_OPERAND_UNSIGNED, 1},
      {TDB_OPROW_BETWEEN, one, rangeOf(2, 3), TDB_OPERAND_UNSIGNED, 0},
      {TDB_OPROW_NOT_BETWEEN, minusTwo, rangeOf(uint32_t(-1), 3), TDB_OPERAND_UNSIGNED, 1},
      {TDB_OPROW_BETWEEN, half, rangeOf(TDB_FloatToWord(0.0f), TDB_FloatToWord(1.0f)), TDB_OPERAND_UNSIGNED, 1},
      {TDB_OPROW_AND, text, empty, TDB_OPERAND_UNSIGNED, 0},
      {TDB_OPROW_OR, text, empty, TDB_OPERAND_UNSIGNED, 1},
      {TDB_OPROW_XOR, three, zero, TDB_OPERAND_UNSIGNED, 1},
      {TDB_OPROW_NOT, zero, none, TDB_OPERAND_UNSIGNED, 1},
      {TDB_OPROW_ADD, minusTwo, three, TDB_OPERAND_SIGNED, 1},
      {TDB_OPROW_SUBTRACT, one, TDB_UnsignedOperand(2), TDB_OPERAND_UNSIGNED, 0xFFFFFFFFu},
      {TDB_OPROW_DIVIDE, three, zero, TDB_OPERAND_SIGNED, 0},
      {TDB_OPROW_DIVIDE, TDB_SignedOperand(-7), TDB_SignedOperand(2), TDB_OPERAND_SIGNED, uint32_t(-3)},
      {TDB_OPROW_DIVIDE, TDB_SignedOperand(INT32_MIN), TDB_SignedOperand(-1), TDB_OPERAND_SIGNED, 0x80000000u},
      {TDB_OPROW_DIVIDE, twoAndHalf, TDB_FloatOperand(0.0f), TDB_OPERAND_FLOAT, 0},
      {TDB_OPROW_MULTIPLY, twoAndHalf, half, TDB_OPERAND_FLOAT, TDB_FloatToWord(1.25f)},
      {TDB_OPROW_PERCENT_OF, TDB_SignedOperand(50), TDB_SignedOperand(-30), TDB_OPERAND_SIGNED, uint32_t(-15)},
      {TDB_OPROW_PERCENT_OF, TDB_UnsignedOperand(4000000000u), TDB_UnsignedOperand(3), TDB_OPERAND_UNSIGNED, 120000000},
      {TDB_OPROW_MINIMUM, minusTwo, three, TDB_OPERAND_SIGNED, uint32_t(-2)},
      {TDB_OPROW_MINIMUM, big, one, TDB_OPERAND_UNSIGNED, 1},
      {TDB_OPROW_MAXIMUM, half, twoAndHalf, TDB_OPERAND_FLOAT, TDB_FloatToWord(2.5f)},
      {TDB_OPROW_BIT_AND, TDB_SignedOperand(6), three, TDB_OPERAND_UNSIGNED, 2},
      {TDB_OPROW_BIT_OR, TDB_SignedOperand(6), three, TDB_OPERAND_UNSIGNED, 7},
      {TDB_OPROW_BIT_XOR, TDB_SignedOperand(6), three, TDB_OPERAND_UNSIGNED, 5},
      {TDB_OPROW_BIT_NOT, zero, none, TDB_OPERAND_UNSIGNED, 0xFFFFFFFFu},
      {TDB_OPROW_RATIO, three, TDB_SignedOperand(2), TDB_OPERAND_FLOAT, TDB_FloatToWord(1.5f)},
      {TDB_OPROW_RATIO, three, zero, TDB_OPERAND_FLOAT, 0},
      {TDB_OPROW_ROUND, twoAndHalf, none, TDB_OPERAND_SIGNED, 3},
      {TDB_OPROW_ROUND, TDB_FloatOperand(-1.7f), none, TDB_OPERAND_SIGNED, uint32_t(-1)},
      {TDB_OPROW_ROUND, nan, none, TDB_OPERAND_SIGNED, 0},
      {TDB_OPROW_SQUARE_ROOT, TDB_FloatOperand(6.25f), none, TDB_OPERAND_FLOAT, TDB_FloatToWord(2.5f)},
      {TDB_OPROW_PERCENTAGE, TDB_SignedOperand(1), three, TDB_OPERAND_UNSIGNED, 33},
      {TDB_OPROW_PERCENTAGE, half, twoAndHalf, TDB_OPERAND_UNSIGNED, 20},
      {TDB_OPROW_PERCENTAGE, three, zero, TDB_OPERAND_UNSIGNED, 0},
      {TDB_OPROW_ADD, text, three, TDB_OPERAND_UNSIGNED, 0},  // no cell: false
  };
  for (const auto& c : cases) {
    const TdbOperand result = TDB_ApplyOperator(c.row, c.left, c.right, SIZE_MAX);
    EXPECT_EQ(result.kind, c.kind) << "row " << c.row;
    // Negative and float results are compared as bit patterns, so the expected floats must be
    // exact, such as 1.25 and 2.5.
    EXPECT_EQ(result.word, c.word) << "row " << c.row;
  }
}

// An operand can be the result of another node, converted as its kind asks. The nodes live on the
// stack and point at each other, so they must outlast each call that compiles them through %E.
TEST_F(TdbConditions, SubNodesGiveTheirResultAsUnsignedOrFloat) {
  Insert(table, {IntValue(SIGNED_FIELD, 2), FloatValue(REAL_FIELD, 0.75f)});
  Insert(table, {IntValue(SIGNED_FIELD, 4), FloatValue(REAL_FIELD, 0.25f)});
  // ('___S' + 1.5 as a float) > 4 and ('___F' × 10 as unsigned) = 7
  TdbExprNode sum{}, asFloat{}, product{}, asUnsigned{}, both{};
  // Row 0 gives 2 + 1 = 3 and row 1 gives 4 + 1 = 5; taken as floats, only 5.0 is above 4.5.
  sum.op = TDB_OPROW_ADD;
  sum.left = TDB_FieldOperand(TABLE, SIGNED_FIELD);
  sum.right = TDB_SignedOperand(1);
  asFloat.op = TDB_OP_GREATER;
  asFloat.left.kind = TDB_OPERAND_NODE_FLOAT;
  asFloat.left.node = &sum;
  asFloat.right = TDB_FloatOperand(4.5f);
  // The products are 7.5 and 2.5. The conversion to unsigned cuts the fraction, giving 7 and 2, so
  // only row 1 equals 2; rounding would give 3 and match nothing.
  product.op = TDB_OPROW_MULTIPLY;
  product.left = TDB_FieldOperand(TABLE, REAL_FIELD);
  product.right = TDB_FloatOperand(10.0f);
  asUnsigned.op = TDB_OP_EQUAL;
  asUnsigned.left.kind = TDB_OPERAND_NODE_UNSIGNED;
  asUnsigned.left.node = &product;
  asUnsigned.right = TDB_UnsignedOperand(2);
  both.op = TDB_OP_OR;
  both.left = TDB_NodeOperand(&asFloat);
  both.right = TDB_NodeOperand(&asUnsigned);
  EXPECT_EQ(Matching("%E", {&asFloat}), Rows{1});
  EXPECT_EQ(Matching("%E", {&asUnsigned}), Rows{1});
  // Row 0 is the only one with 2 in the signed field, and both halves of the "or" fail there, so
  // nothing is left.
  EXPECT_EQ(Matching("'TSET'.'___S' = 2 and %E", {&both}), Rows{});
  EXPECT_EQ(Matching("%E", {&both}), Rows{1});
}

}  // namespace
