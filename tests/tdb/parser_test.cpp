/*
 * Parses statement texts with printf-like placeholders into TdbStatement records and checks what
 * the records hold: verb, kind, tables, items, targets, condition tree and sort keys. Tests go
 * through a helper that hands the statement back for inspection or one that finishes it at once
 * and returns just the status. Statements live in shared pools, so a kept one has to be given back
 * with TDB_FinishStatement, and several tests end by checking that none is in use. Parsing is
 * lenient: a text that breaks the grammar can still give TDB_OK, and its error then shows when the
 * condition is compiled or the table looked up.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tdb/args.h"
#include "tdb/cursor.h"
#include "tdb/plan.h"
#include "tdb/statement.h"
#include "tdb_fixture.h"

namespace {


class TdbParser : public TdbTest {
 protected:
  // A failed expectation does not stop the test, so null can come back; an ASSERT_NE at the call
  // keeps the lines after it from reading through null. The caller owns the statement and ends it
  // with TDB_FinishStatement.
  TdbStatement* Parse(std::string_view text, std::vector<TdbArg> args = {}) {
    arguments = std::move(args);
    TdbStatement* statement = nullptr;
    EXPECT_EQ(TDB_ParseStatement(text, arguments, &statement), TDB_OK) << text;
    return statement;
  }

  // The statement is finished whatever the status, so a text that is accepted leaves nothing in
  // the pools either. A call that fails must leave the pointer null or at something that can still
  // be finished.
  int Status(std::string_view text, std::vector<TdbArg> args = {}) {
    arguments = std::move(args);
    TdbStatement* statement = nullptr;
    const int status = TDB_ParseStatement(text, arguments, &statement);
    TDB_FinishStatement(statement);
    return status;
  }

  // Lives as long as the test, so the argument array is still there after Parse has returned. The
  // next Parse or Status call replaces it.
  std::vector<TdbArg> arguments;
};

// The kind is tested first, so an operand of another kind gives false whatever its field member
// holds.
bool isField(const TdbOperand& operand, TdbCode table, TdbCode field) {
  return operand.kind == TDB_OPERAND_FIELD && operand.field.table == table && operand.field.field == field;
}

TEST_F(TdbParser, ArgumentsAreTakenInTextOrder) {
  int32_t team = 0;
  // What a placeholder takes depends on its place: the first %d4 follows "into" and takes the
  // address &team, the second stands for a value and takes 5.
  TdbStatement* s = Parse("select 'TSOR'.'MAET' into %d4 from 'TSOR' where 'TSOR'.'XDNI' = %d4", {&team, 5});
  ASSERT_NE(s, nullptr);
  EXPECT_EQ(s->verb, TDB_TOKEN_SELECT);
  EXPECT_EQ(s->kind, TDB_STATEMENT_PLAIN);
  ASSERT_EQ(s->tableCount, 1);
  EXPECT_EQ(s->tables[0].code, ROSTER);
  EXPECT_EQ(s->tables[0].joinKind, TDB_JOIN_FIRST);
  ASSERT_EQ(s->itemCount, 1);
  EXPECT_EQ(s->items[0].tableCode, ROSTER);
  EXPECT_EQ(s->items[0].fieldCode, TDB_Code("MAET"));
  ASSERT_EQ(s->targetCount, 1);
  EXPECT_EQ(s->targets[0].address, &team);
  // %d4 counts bytes while the target's width counts bits: 4 * 8 = 32.
  EXPECT_EQ(s->targets[0].width, 32u);
  ASSERT_NE(s->condition, nullptr);
  EXPECT_EQ(s->condition->op, TDB_OP_EQUAL);
  EXPECT_TRUE(isField(s->condition->left, ROSTER, TDB_Code("XDNI")));
  EXPECT_EQ(s->condition->right.kind, TDB_OPERAND_SIGNED);
  EXPECT_EQ(s->condition->right.word, 5u);
  TDB_FinishStatement(s);
  EXPECT_EQ(TDB_StatementsInUse(), 0u);
}

TEST_F(TdbParser, ValuePlaceholdersKeepTheirWidthAndSign) {
  // A value is cut to the placeholder's width and then widened to 32 bits by its sign. %d1 keeps
  // the low 8 bits, so 300 gives 300 - 256 = 44 and 200 gives 200 - 256 = -56; %d2 of 70000 gives
  // 70000 - 65536 = 4464. The unsigned forms fill with zeros, so -1 becomes 255 or 65535.
  const struct {
    const char* placeholder;
    TdbArg argument;
    // For both float placeholders the word holds the bits of a 32-bit float: 0.25 given to %f8 is
    // stored as 0x3E800000, not as an eight-byte pattern.
    uint32_t kind, word;
  } cases[] = {
      {"%d1", 300, TDB_OPERAND_SIGNED, 44},
      {"%d1", 200, TDB_OPERAND_SIGNED, uint32_t(-56)},
      {"%d2", 70000, TDB_OPERAND_SIGNED, 4464},
      {"%d4", -7, TDB_OPERAND_SIGNED, uint32_t(-7)},
      {"%u1", -1, TDB_OPERAND_UNSIGNED, 255},
      {"%u2", -1, TDB_OPERAND_UNSIGNED, 65535},
      {"%u4", 0xFFFFFFFFu, TDB_OPERAND_UNSIGNED, 0xFFFFFFFFu},
      {"%f4", 1.5, TDB_OPERAND_FLOAT, 0x3FC00000u},
      {"%f8", 0.25, TDB_OPERAND_FLOAT, 0x3E800000u},
  };
  for (const auto& c : cases) {
    const std::string text = std::string("delete from 'TSOR' where 'TSOR'.'XDNI' = ") + c.placeholder;
    TdbStatement* s = Parse(text, {c.argument});
    ASSERT_NE(s, nullptr);
    EXPECT_EQ(s->condition->right.kind, c.kind) << c.placeholder;
    EXPECT_EQ(s->condition->right.word, c.word) << c.placeholder;
    TDB_FinishStatement(s);
  }
  // The text operand refers to this buffer itself, not to a copy, so the buffer has to outlive the
  // statement. Its length, 3, leaves out the closing zero byte.
  char name[8] = "Ann";
  TdbStatement* s = Parse("delete from 'TSOR' where 'TSOR'.'EMAN' = %s and 'TSOR'.'PMAC' = %b",
                          {name, TdbBytes{"\1\2", 2}});
  // The top node is the "and", so both of its operands are nodes; each comparison below has the
  // field on its left and the value on its right.
  const TdbExprNode* left = s->condition->left.node;
  const TdbExprNode* right = s->condition->right.node;
  EXPECT_EQ(left->right.kind, TDB_OPERAND_TEXT);
  EXPECT_EQ(left->right.address, name);
  EXPECT_EQ(left->right.length, 3u);
  EXPECT_EQ(right->right.kind, TDB_OPERAND_BINARY);
  // The length comes from the TdbBytes argument, so binary data needs no closing zero byte.
  EXPECT_EQ(right->right.length, 2u);
  TDB_FinishStatement(s);
}

TEST_F(TdbParser, ArgumentsOfAnotherTypeOrCountAreRefused) {
  // A target's pointer type has to match the placeholder in both kind and width: an int16_t is
  // refused for %d4 but taken for %d2, and an int32_t is refused for %f4. A string literal is
  // refused as the target of %s, being constant and so no place for a result.
  int32_t wide = 0;
  int16_t narrow = 0;
  float real = 0;
  TdbCursorHandle handle{};
  // Values are not converted between integer and floating point, so 1.5 for %d4 and 5 for %f4 both
  // fail. The count has to be exact as well: a missing argument and one left over give the same
  // TDB_BAD_ARGUMENT.
  const struct {
    const char* text;
    std::vector<TdbArg> args;
    int status;
  } cases[] = {
      {"delete from 'TSOR' where 'TSOR'.'XDNI' = %d4", {1.5}, TDB_BAD_ARGUMENT},
      {"delete from 'TSOR' where 'TSOR'.'XDNI' = %f4", {5}, TDB_BAD_ARGUMENT},
      {"delete from 'TSOR' where 'TSOR'.'XDNI' = %s", {5}, TDB_BAD_ARGUMENT},
      {"delete from 'TSOR' where 'TSOR'.'XDNI' = %d4", {}, TDB_BAD_ARGUMENT},
      {"delete from 'TSOR' where 'TSOR'.'XDNI' = %d4", {1, 2}, TDB_BAD_ARGUMENT},
      {"select 'TSOR'.'XDNI' into %d4 from 'TSOR'", {&narrow}, TDB_BAD_ARGUMENT},
      {"select 'TSOR'.'XDNI' into %d2 from 'TSOR'", {&narrow}, TDB_OK},
      {"select 'TSOR'.'XDNI' into %d4 from 'TSOR'", {&wide}, TDB_OK},
      {"select 'TSOR'.'XDNI' into %f4 from 'TSOR'", {&wide}, TDB_BAD_ARGUMENT},
      {"select 'TSOR'.'XDNI' into %f4 from 'TSOR'", {&real}, TDB_OK},
      {"select 'TSOR'.'EMAN' into %s from 'TSOR'", {"constant"}, TDB_BAD_ARGUMENT},
      {"declare %c cursor for select * from 'TSOR'", {5}, TDB_BAD_ARGUMENT},
      {"declare %c cursor for select * from 'TSOR'", {&handle}, TDB_OK},
      {"fetch from %c", {&wide}, TDB_BAD_ARGUMENT},
      {"create %i index on 'TSOR' order by 'TSOR'.'XDNI'", {"I001"}, TDB_BAD_ARGUMENT},
      {"delete from %r4 where %E", {ROSTER, 3}, TDB_BAD_ARGUMENT},
  };
  for (const auto& c : cases) EXPECT_EQ(Status(c.text, c.args), c.status) << c.text;
  EXPECT_EQ(TDB_StatementsInUse(), 0u);
}

// In SQL "and" binds tighter than "or"; here neither does, and the first operator outside
// parentheses becomes the root. A condition carried over from SQL may therefore need parentheses
// to keep its meaning. The signs && and || build the same nodes as the words.
TEST_F(TdbParser, AndAndOrGroupToTheRight) {
  // a and b or c is a and (b or c); a or b and c is a or (b and c).
  const struct {
    const char* where;
    uint32_t root, inner;
    // False just for the third case, where the parentheses close before the "and" and so put the
    // "or" node on its left.
    bool innerOnTheRight;
  } cases[] = {
      {"'TTTT'.'AAAA' = 1 and 'TTTT'.'BBBB' = 2 or 'TTTT'.'CCCC' = 3", TDB_OP_AND, TDB_OP_OR, true},
      {"'TTTT'.'AAAA' = 1 or 'TTTT'.'BBBB' = 2 and 'TTTT'.'CCCC' = 3", TDB_OP_OR, TDB_OP_AND, true},
      {"('TTTT'.'AAAA' = 1 or 'TTTT'.'BBBB' = 2) and 'TTTT'.'CCCC' = 3", TDB_OP_AND, TDB_OP_OR, false},
      {"'TTTT'.'AAAA' = 1 && ('TTTT'.'BBBB' = 2 || 'TTTT'.'CCCC' = 3)", TDB_OP_AND, TDB_OP_OR, true},
  };
  for (const auto& c : cases) {
    // The joined text is a temporary that is gone once this line ends, so the statement read below
    // must not point into it.
    TdbStatement* s = Parse(std::string("delete from 'TTTT' where ") + c.where);
    ASSERT_NE(s, nullptr);
    EXPECT_EQ(s->condition->op, c.root) << c.where;
    const TdbOperand& innerSide = c.innerOnTheRight ? s->condition->right : s->condition->left;
    ASSERT_EQ(innerSide.kind, TDB_OPERAND_NODE) << c.where;
    EXPECT_EQ(innerSide.node->op, c.inner) << c.where;
    TDB_FinishStatement(s);
  }
}

TEST_F(TdbParser, ParenthesesMayHoldASingleOperand) {
  TdbStatement* s = Parse("delete from 'TTTT' where ('TTTT'.'AAAA') >= (7) and (5 < 'TTTT'.'BBBB')");
  ASSERT_NE(s, nullptr);
  // Parentheses around a lone field or number add no node: the field and the 7 sit directly in the
  // comparison.
  const TdbExprNode* first = s->condition->left.node;
  EXPECT_EQ(first->op, TDB_OP_GREATER_EQUAL);
  EXPECT_TRUE(isField(first->left, TDB_Code("TTTT"), TDB_Code("AAAA")));
  EXPECT_EQ(first->right.word, 7u);
  // Operands stay on the side where they were written: "5 < field" keeps 5 on the left under
  // TDB_OP_LESS and is not turned round into "field > 5".
  const TdbExprNode* second = s->condition->right.node;
  EXPECT_EQ(second->op, TDB_OP_LESS);
  EXPECT_EQ(second->left.kind, TDB_OPERAND_SIGNED);
  TDB_FinishStatement(s);
}

TEST_F(TdbParser, AFieldGivenAsMinusOneDisablesItsComparison) {
  // Under "and" the comparison is the constant true, directly under "or" false.
  TdbStatement* s = Parse("delete from 'TTTT' where 'TTTT'.%r4 = 1 and 'TTTT'.%r4 = 2 or 'TTTT'.'CCCC' = 3", {-1, -1});
  ASSERT_NE(s, nullptr);
  // A constant node has the operator TDB_OP_NONE and its truth value in the left word. The value
  // is the one that leaves the decision to the other side: the whole condition becomes true and
  // (false or 'CCCC' = 3), which comes down to 'CCCC' = 3.
  const TdbExprNode* first = s->condition->left.node;
  EXPECT_EQ(first->op, TDB_OP_NONE);
  EXPECT_EQ(first->left.kind, TDB_OPERAND_UNSIGNED);
  EXPECT_EQ(first->left.word, 1u);
  // Grouping to the right puts the second comparison under the "or", as its left operand. That
  // direct parent decides the constant, although an "and" stands before the comparison in the
  // text.
  const TdbExprNode* second = s->condition->right.node->left.node;
  EXPECT_EQ(second->op, TDB_OP_NONE);
  EXPECT_EQ(second->left.word, 0u);
  TDB_FinishStatement(s);
  // A field that is -1 only because the text breaks the grammar stays an unknown field.
  s = Parse("delete from 'TTTT' where 'TTTT'.%d4 = 1", {5});
  ASSERT_NE(s, nullptr);
  EXPECT_EQ(s->condition->op, TDB_OP_EQUAL);
  // %d4 cannot name a field, yet it uses up its argument and parsing succeeds. Were this
  // comparison made the constant true, the delete would match all rows; with TDB_NO_CODE it stays
  // a real comparison on a field that does not exist.
  EXPECT_EQ(s->condition->left.field.field, TDB_NO_CODE);
  TDB_FinishStatement(s);
}

TEST_F(TdbParser, OrderByKeysTakeTheirDirection) {
  const struct {
    const char* text;
    // %S takes the direction as a number, 1 for "desc" and 0 for "asc".
    std::vector<TdbArg> args;
    // One direction for each key in text order. A direction belongs just to the key it follows,
    // and a key without one ascends: 'SPUC' and 'ADMG'.'EMNF' desc gives {0, 1}.
    std::vector<uint8_t> directions;
  } cases[] = {
      {"declare %c cursor for select * from 'ADMG' order by 'ADMG'.'SPUC'desc", {}, {1}},
      {"declare %c cursor for select * from 'ADMG' order by 'ADMG'.'EMNF'asc", {}, {0}},
      {"declare %c cursor for select * from 'ADMG' order by 'SPUC' and 'ADMG'.'EMNF' desc", {}, {0, 1}},
      {"declare %c cursor for select * from 'ADMG' order by 'ADMG'.'SPUC' %S and 'ADMG'.'EMNF' %S", {1, 0}, {1, 0}},
  };
  for (const auto& c : cases) {
    TdbCursorHandle handle{};
    // The %c of "declare" stands first in the text, so the handle goes in front of the case's own
    // arguments.
    std::vector<TdbArg> args{&handle};
    args.insert(args.end(), c.args.begin(), c.args.end());
    TdbStatement* s = Parse(c.text, args);
    ASSERT_NE(s, nullptr) << c.text;
    EXPECT_EQ(s->cursor, &handle);
    EXPECT_TRUE(s->allFields);
    ASSERT_EQ(s->sortKeyCount, c.directions.size()) << c.text;
    for (size_t k = 0; k < c.directions.size(); ++k) {
      EXPECT_EQ(s->sortKeys[k].direction, c.directions[k]) << c.text << " key " << k;
      // The key written as plain 'SPUC' has its table filled in from the statement, so it carries
      // the same code as the keys written in full.
      EXPECT_EQ(s->sortKeys[k].tableCode, TDB_Code("ADMG"));
    }
    TDB_FinishStatement(s);
  }
}

TEST_F(TdbParser, EveryStatementFormHasItsKind) {
  int32_t a = 0, b = 0;
  char text[16];
  TdbCursorHandle handle{};
  const struct {
    const char* text;
    std::vector<TdbArg> args;
    int verb;
    // Tells apart forms that share a verb: "select" alone comes as plain, aggregate or into a
    // table.
    uint8_t kind;
    // Counts the tables that rows are read from or changed in. A plain insert has 0, as the table
    // it fills is kept apart in targetTable; an insert from another table counts that source; a
    // select with two joins counts 3.
    uint8_t tables;
    // Items are the fields selected, fetched or set, and targets are the variables after "into".
    // An update of two fields has 2 items and 0 targets, and "*" adds no items, since it is
    // recorded by allFields instead.
    uint16_t items, targets;
  } cases[] = {
      {"insert into 'KSTL' set 'KSTL'.'TRTS' = %d2 and 'KSTL'.'_DNE' = %d2 and 'KSTL'.'EPYT' = %d1", {1, 2, 3},
       TDB_TOKEN_INSERT, TDB_STATEMENT_PLAIN, 0, 3, 0},
      {"update 'ALPL' set 'ALPL'.'ENOM' = %d4 and 'ALPL'.'RAEY' = [x] where 'ALPL'.'XDNI' = %d4", {1, 2},
       TDB_TOKEN_UPDATE, TDB_STATEMENT_PLAIN, 1, 2, 0},
      {"delete from 'SORL' where 'SORL'.'MAET' = %d4 and 'SORL'.'XDNI' = %d4\n", {1, 2}, TDB_TOKEN_DELETE,
       TDB_STATEMENT_PLAIN, 1, 0, 0},
      {"declare %c fastcursor for select 'SORL'.'MAET' into %d4 and 'SORL'.'XDNI' into %d4 from 'SORL' order by "
       "'SORL'.'XDNI' asc\n",
       {&handle, &a, &b}, TDB_TOKEN_DECLARE, TDB_STATEMENT_FASTCURSOR, 1, 2, 2},
      {"fetch from %c 'TSOR'.'MAET' into %d4 and 'TSOR'.'EMAN' into %s", {&handle, &a, text}, TDB_TOKEN_FETCH,
       TDB_STATEMENT_FETCH, 0, 2, 2},
      {"fetch from %c\n", {&handle}, TDB_TOKEN_FETCH, TDB_STATEMENT_FETCH, 0, 0, 0},
      {"create %i unique index on 'SWNL' where 'SWNL'.'EPYT' = 1 order by 'SWNL'.'XDNI'", {TDB_Code("I001")},
       TDB_TOKEN_CREATE, TDB_STATEMENT_CREATE_INDEX, 1, 0, 0},
      {"select count(*) into %d4 and max('TTTT'.'FFFF') into %d4 from 'TTTT'", {&a, &b}, TDB_TOKEN_SELECT,
       TDB_STATEMENT_AGGREGATE, 1, 2, 2},
      {"select into 'SSSS'.'WENT' * from 'TTTT' where 'TTTT'.'FFFF' > 2 order by 'TTTT'.'FFFF'", {}, TDB_TOKEN_SELECT,
       TDB_STATEMENT_SELECT_INTO_TABLE, 1, 0, 0},
      {"declare %c cursor for select into 'WENT' 'TTTT'.'FFFF' and 'TTTT'.'GGGG' from 'TTTT'", {&handle}, TDB_TOKEN_DECLARE,
       TDB_STATEMENT_DECLARE_INTO_TABLE, 1, 2, 0},
      {"insert into 'TTTT' * from the 'SSSS' where 'SSSS'.'FFFF' = 1", {}, TDB_TOKEN_INSERT, TDB_STATEMENT_INSERT_ALL_SELECTED,
       1, 0, 0},
      {"insert into 'TTTT' 'SSSS'.'FFFF' and 'SSSS'.'GGGG' from the 'SSSS'", {}, TDB_TOKEN_INSERT, TDB_STATEMENT_INSERT_SELECTED, 1, 2,
       0},
      {"select 'AAAA'.'XXXX' into %d4 from 'AAAA' inner join 'BBBB' on 'AAAA'.'KKKK' = 'BBBB'.'KKKK' left outer join 'CCCC' on 'CCCC'.'KKKK' = "
       "'AAAA'.'KKKK'",
       {&a}, TDB_TOKEN_SELECT, TDB_STATEMENT_PLAIN, 3, 1, 1},
  };
  for (const auto& c : cases) {
    TdbStatement* s = Parse(c.text, c.args);
    ASSERT_NE(s, nullptr) << c.text;
    EXPECT_EQ(s->verb, c.verb) << c.text;
    EXPECT_EQ(s->kind, c.kind) << c.text;
    EXPECT_EQ(s->tableCount, c.tables) << c.text;
    EXPECT_EQ(s->itemCount, c.items) << c.text;
    EXPECT_EQ(s->targetCount, c.targets) << c.text;
    TDB_FinishStatement(s);
  }
}

TEST_F(TdbParser, StatementsRecordWhatTheirFormsName) {
  TdbStatement* s = Parse("use 'EUGL' insert into 'KSTL' set 'TRTS' = -5 and 'KSTL'.'EMAN' = [Oslo]");
  ASSERT_NE(s, nullptr);
  // "use" was given a name, so its code stands in the slot member as a number; the cast is there
  // because slot is signed.
  EXPECT_EQ(s->slot, int32_t(TDB_Code("EUGL")));
  EXPECT_EQ(s->targetTable, TDB_Code("KSTL"));
  EXPECT_EQ(s->items[0].tableCode, TDB_Code("KSTL"));  // filled with the statement's table
  EXPECT_EQ(s->items[0].value.word, uint32_t(-5));
  // A text in square brackets is stored with a closing zero byte, which EXPECT_STREQ relies on. It
  // is read before the statement is finished and its entries go back to the pools.
  EXPECT_STREQ(static_cast<const char*>(s->items[1].value.address), "Oslo");
  TDB_FinishStatement(s);

  // The part before the dot is the slot of the table to be filled, kept apart from the slot that a
  // leading "use" sets.
  s = Parse("select into %r4.'WENT' * from 'TTTT'", {255});
  EXPECT_EQ(s->targetSlot, 255);
  EXPECT_EQ(s->targetTable, TDB_Code("WENT"));
  TDB_FinishStatement(s);

  // "where" and "order by" name their fields without a table here, and both take the table after
  // "on".
  s = Parse("create %i unique index on 'SWNL' where 'EPYT' = 1 order by 'XDNI' and 'ETAD' desc", {7});
  EXPECT_EQ(s->indexCode, 7u);
  EXPECT_TRUE(s->unique);
  EXPECT_TRUE(isField(s->condition->left, TDB_Code("SWNL"), TDB_Code("EPYT")));
  ASSERT_EQ(s->sortKeyCount, 2);
  EXPECT_EQ(s->sortKeys[1].fieldCode, TDB_Code("ETAD"));
  TDB_FinishStatement(s);

  // Has the width that %d4 asks for but the wrong sign, which is enough for a refusal.
  uint32_t unsignedTarget = 0;
  EXPECT_EQ(Status("select min('TTTT'.'FFFF') into %d4 from 'TTTT'", {&unsignedTarget}), TDB_BAD_ARGUMENT);

  int32_t low = 0, count = 0;
  s = Parse("select min('TTTT'.'FFFF') into %d4 and count(*) into %d4 from 'TTTT'", {&low, &count});
  EXPECT_EQ(s->items[0].aggregate, TDB_TOKEN_MIN);
  EXPECT_EQ(s->items[1].aggregate, TDB_TOKEN_COUNT);
  // "count(*)" has no field to name, but it still takes an item, so items and targets stay paired
  // by index.
  EXPECT_EQ(s->items[1].fieldCode, TDB_NO_CODE);
  EXPECT_EQ(s->targets[1].address, &count);
  TDB_FinishStatement(s);
}

TEST_F(TdbParser, StatementsBeyondThePoolsFailWithNoRoom) {
  // Sixteen comparisons need fifteen "and" nodes to join them, 16 + 15 = 31, so the last node no
  // longer fits.
  std::string where = "'TTTT'.'FFFF' = 0";
  for (int i = 1; i < 16; ++i) where += " and 'TTTT'.'FFFF' = " + std::to_string(i);  // 31 nodes for 30
  EXPECT_EQ(Status("delete from 'TTTT' where " + where), TDB_NO_ROOM);
  std::string literals;
  // Five texts of 20 letters need at least 100 bytes. The condition has 6 comparisons and 5 "and"
  // nodes, 11 in all, so it is the room for literal text that runs out and not the nodes.
  for (int i = 0; i < 5; ++i) literals += " and 'TTTT'.'FFFF' = [" + std::string(20, 'a') + "]";
  EXPECT_EQ(Status("delete from 'TTTT' where 'TTTT'.'FFFF' = 1" + literals), TDB_NO_ROOM);
  // A single comparison needs one node, so what is refused here is the nesting, 200 parentheses
  // deep.
  EXPECT_EQ(Status("delete from 'TTTT' where " + std::string(200, '(') + "'TTTT'.'FFFF' = 1" + std::string(200, ')')),
            TDB_NO_ROOM);
  int32_t x = 0;
  // The first table and six joined ones make seven, while the six join conditions are single
  // comparisons that would fit among the nodes.
  EXPECT_EQ(Status("select 'AAAA'.'XXXX' into %d4 from 'AAAA' inner join 'BBBB' on 'BBBB'.'XXXX' = 1 inner join 'CCCC' on 'CCCC'.'XXXX' = 1 "
                   "inner join 'DDDD' on 'DDDD'.'XXXX' = 1 inner join 'EEEE' on 'EEEE'.'XXXX' = 1 inner join 'FFFF' on 'FFFF'.'XXXX' = 1 "
                   "inner join 'GGGG' on 'GGGG'.'XXXX' = 1",
                   {&x}),
            TDB_NO_ROOM);
  // A parse that fails half-way has to give back what it had already taken, or later statements
  // would find less room.
  EXPECT_EQ(TDB_StatementsInUse(), 0u);
}

TEST_F(TdbParser, KeptStatementsHoldTheirEntriesUntilEveryOneAboveEnds) {
  TdbCursorHandle handles[3]{};
  int32_t values[3] = {};
  TdbStatement* kept[3] = {};
  // The three statements are open together, so each has an argument array of its own; the
  // fixture's member would keep just the last.
  std::vector<TdbArg> args[3];
  for (int i = 0; i < 3; ++i) {
    args[i] = {&handles[i], &values[i]};
    ASSERT_EQ(TDB_ParseStatement("declare %c fastcursor for select 'TTTT'.'FFFF' into %d4 from 'TTTT'", args[i], &kept[i]), TDB_OK);
  }
  EXPECT_EQ(Status("delete from 'TTTT'"), TDB_NO_ROOM);  // three fastcursors leave no record
  // The pools cannot be set up again while statements still hold entries in them.
  EXPECT_EQ(TDB_CreateStatementPools(3, 127, 80, 6, 30), TDB_BAD_ARGUMENT);
  // Entries are released from the top, as on a stack. Finishing kept[0] frees nothing yet, as two
  // statements lie above it, so the count stays 3; finishing kept[2] lowers it to 2; finishing
  // kept[1] releases that one and the waiting kept[0], so the count falls to 0.
  TDB_FinishStatement(kept[0]);
  EXPECT_EQ(TDB_StatementsInUse(), 3u);
  TDB_FinishStatement(kept[2]);
  EXPECT_EQ(TDB_StatementsInUse(), 2u);
  EXPECT_EQ(kept[1]->targets[0].address, &values[1]);
  TDB_FinishStatement(kept[1]);
  EXPECT_EQ(TDB_StatementsInUse(), 0u);
}

TEST_F(TdbParser, MalformedStatementsFailWithThePartsStatus) {
  // The table has the single field XDNI, so 'EPYT' is an unknown field in a known table, while
  // 'MAET' is a table that is not in the list given to the compiler.
  TdbTable* table = MakeTable(ROSTER, {FieldSpec(2, TDB_Code("XDNI"), 32)}, 1);
  TdbTable* const tables[] = {table};
  const struct {
    // Each text gets through the parser. A missing closing parenthesis does not fail in compiling
    // either, so TDB_OK is no proof of a well-formed text.
    const char* text;
    int compiled;  // the status of compiling the "where" against the roster table
  } cases[] = {
      {"delete from 'TSOR' where", TDB_NO_FIELD},
      {"delete from 'TSOR' where 'TSOR'.'XDNI' = = 5", TDB_NO_FIELD},
      {"delete from 'TSOR' where 'TSOR'.'EPYT' = 5", TDB_NO_FIELD},
      {"delete from 'TSOR' where 'MAET'.'XDNI' = 5", TDB_NO_TABLE},
      {"delete from 'TSOR' where 'TSOR'.'XDNI' - 5", TDB_NO_FIELD},
      {"delete from 'TSOR' where 'TSOR'.'XDNI' = 5 and", TDB_NO_FIELD},
      {"delete from 'TSOR' where ('TSOR'.'XDNI' = 5", TDB_OK},
      {"DELETE from 'TSOR'", TDB_OK},
  };
  for (const auto& c : cases) {
    TdbStatement* s = Parse(c.text);
    ASSERT_NE(s, nullptr) << c.text;
    // Compiling builds a second tree beside the statement's own. It is freed by its own call,
    // before the statement it was made from is finished.
    TdbExprNode* compiled = nullptr;
    EXPECT_EQ(TDB_CompileCondition(s->condition, &compiled, tables, false), c.compiled) << c.text;
    TDB_FreeCondition(compiled);
    TDB_FinishStatement(s);
  }
  int32_t x = 0;
  TdbStatement* s = Parse("select 'TSOR'.'XDNI' into %d4 from", {&x});
  ASSERT_NE(s, nullptr);
  TdbTable* found = nullptr;
  // "from" without a table still parses; the code left in the first table entry matches no table,
  // so the lookup is what reports the error.
  EXPECT_EQ(TDB_LookupTable(0, s->tables[0].code, &found), TDB_NO_TABLE);
  TDB_FinishStatement(s);
}

TEST_F(TdbParser, HostileTextsNeverCrash) {
  const char* texts[] = {
      "", "'", "''''''", "[", "[\\", "%", "%d", "((((", "))))", "select", "select into", "insert into",
      "declare", "fetch", "create", "use", "use 'AAAA' use 'BBBB'", "select * from 'AAAA' where ( ( 'AAAA'.'BBBB' ) ) = ( ( 1 ) )",
      "update 'AAAA' set", "select count( into", "declare %c", "delete from 'AAAA' where %E",
      "select 'AAAA' . . 'BBBB' into into from from", "order by by by", "'AAAA'.'BBBB'.'CCCC'.'DDDD'",
  };
  for (const char* text : texts) {
    // With no arguments at hand, a placeholder in these texts must not make the parser read past
    // the empty array.
    std::vector<TdbArg> none;
    TdbStatement* s = nullptr;
    const int status = TDB_ParseStatement(text, none, &s);
    // The exact status is left open for these texts; the test holds the parser to these three
    // results and to empty pools at the end.
    EXPECT_TRUE(status == TDB_OK || status == TDB_BAD_ARGUMENT || status == TDB_NO_ROOM) << text;
    TDB_FinishStatement(s);
  }
  EXPECT_EQ(TDB_StatementsInUse(), 0u);
}

}  // namespace
