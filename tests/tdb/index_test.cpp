/*
 * Checks that a table's indexes stay sorted, linked and complete while rows, cursors and the
 * indexes themselves come and go. A fixture makes one table of 200 rows; its helpers create
 * indexes from statement text, insert rows and read an index back as row numbers or keys. The
 * tests first cover single rules: duplicates, seeks, costs, temporary indexes, deferred drops and
 * cursor moves. A random run then compares each index with a sorted model after every change, and
 * the last tests compare indexes copied through table images and trees built in one go with
 * row-by-row insertion.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <random>
#include <set>
#include <string>
#include <tuple>
#include <vector>

#include "tdb/cursor.h"
#include "tdb/index.h"
#include "tdb/index_choice.h"
#include "tdb/row_change.h"
#include "tdb/table_image.h"
#include "index_trees.h"
#include "tdb_fixture.h"

namespace {

constexpr TdbCode GROUP = TDB_Code("PUOR");
constexpr TdbCode INDEX = TDB_Code("1001");

class TdbIndexes : public TdbTest {
 protected:
  void SetUp() override {
    TdbTest::SetUp();
    // KEY is narrow and signed so that negative keys can be tested, and NAME's 24 bits hold three
    // characters, which is the length that nameKeys pads to below. The capacity of 200 is also the
    // point at which the random test expects a full table.
    table = MakeTable(TABLE, {FieldSpec(2, KEY, 8), FieldSpec(3, GROUP, 4), FieldSpec(0, NAME, 24),
                              FieldSpec(3, VALUE, 16)}, 200);
  }

  // Creates an index through the statement that the game would write.
  int Create(TdbCode code, const std::string& rest, std::vector<TdbArg> extra = {}) {
    // The index code is the first argument because it fills the "%i" in front of the given text.
    // Arguments for placeholders in that text, such as a condition for "%E", follow in their
    // order.
    std::vector<TdbArg> args{int32_t(code)};
    args.insert(args.end(), extra.begin(), extra.end());
    TdbStatement* statement = nullptr;
    int status = TDB_ParseStatement("create %i " + rest, args, &statement);
    if (status == TDB_OK)
      status = TDB_CreateIndex(0, statement->tables[0].code, statement->indexCode,
                               std::span(statement->sortKeys, statement->sortKeyCount), statement->condition,
                               statement->unique);
    // The sort keys and the condition handed to TDB_CreateIndex belong to the statement, so it is
    // finished only after that call. It is finished after a failed parse too.
    TDB_FinishStatement(statement);
    return status;
  }

  // Returns null when no index has the code. A dropped index that a cursor still reads has the
  // code 0, so it is no longer found here although it is still in the table's list.
  TdbIndex* Find(TdbCode code) const {
    for (TdbIndex* index = table->firstIndex; index; index = index->next)
      if (index->code == code) return index;
    return nullptr;
  }

  uint16_t Row(int32_t key, uint32_t group = 0, const char* name = "", uint32_t value = 0) {
    return Insert(table, {IntValue(KEY, key), IntValue(GROUP, int32_t(group)), TextValue(NAME, name),
                          IntValue(VALUE, int32_t(value))});
  }

  static std::vector<uint16_t> Order(const TdbIndex* index) {
    std::vector<uint16_t> rows;
    for (const TdbIndexEntry* entry = TDB_IndexFirst(index); entry; entry = TDB_IndexNext(entry)) rows.push_back(entry->row);
    return rows;
  }

  // The keys are read from the table and not from the index, so the rows must still be live and
  // hold the values they were indexed under.
  std::vector<int32_t> Keys(const std::vector<uint16_t>& rows) const {
    std::vector<int32_t> keys;
    for (uint16_t row : rows) keys.push_back(ReadInt(table, row, KEY));
    return keys;
  }

  // Compiles the "where" of a cursor over the test table.
  TdbExprNode* Condition(const std::string& where) {
    TdbStatement* statement = nullptr;
    std::vector<TdbArg> none;
    EXPECT_EQ(TDB_ParseStatement("delete from 'TSET' where " + where, none, &statement), TDB_OK);
    TdbExprNode* compiled = nullptr;
    TdbTable* const tables[] = {table};
    EXPECT_EQ(TDB_CompileCondition(statement->condition, &compiled, tables, false), TDB_OK);
    TDB_FinishStatement(statement);
    return compiled;
  }

  TdbTable* table = nullptr;
};

using Rows = std::vector<uint16_t>;

TEST_F(TdbIndexes, AUniqueIndexRefusesADuplicateOfItsRoot) {
  ASSERT_EQ(Create(INDEX, "unique index on 'TSET' order by '_YEK'"), TDB_OK);
  const uint16_t first = Row(5);
  EXPECT_EQ(Find(INDEX)->root->row, first);
  uint16_t row = 0;
  // The only entry is the root, so the duplicate is met at the first comparison. The insert must
  // then undo everything: no row number comes back, the live and used counts stay at 1, and the
  // next insert gets row 1.
  EXPECT_EQ(TDB_InsertRowValues(table, std::vector{IntValue(KEY, 5)}, &row), TDB_DUPLICATE_KEY);
  EXPECT_EQ(row, TDB_ROW_NONE);
  EXPECT_EQ(table->LiveRows(), 1u);
  EXPECT_EQ(table->rowsUsed, 1);  // the refused row was given back
  EXPECT_EQ(Find(INDEX)->entryCount, 1u);
  EXPECT_EQ(Row(6), 1);
  // A unique index over rows that share their keys (the value 0) is not made.
  Row(8);
  EXPECT_EQ(Create(TDB_Code("2002"), "unique index on 'TSET' order by 'EULV'"), TDB_DUPLICATE_KEY);
  EXPECT_EQ(Find(TDB_Code("2002")), nullptr);
}

TEST_F(TdbIndexes, EqualKeysReadTheRootFirstAndNewerBeforeOlderBelowIt) {
  ASSERT_EQ(Create(INDEX, "index on 'TSET' order by '_YEK'"), TDB_OK);
  const uint16_t a = Row(7), b = Row(7), c = Row(7);
  // With a as the root, b goes after it. Then c goes after the root as well but before the older
  // b, which gives a, c, b.
  EXPECT_EQ(Order(Find(INDEX)), (Rows{a, c, b}));
  // Rebalancing can make another entry the root, so where d lands among its equals depends on the
  // shape of the tree. The test therefore fixes the order of the keys and only asks that d is
  // there once.
  const uint16_t d = Row(7), low = Row(1), high = Row(9);
  EXPECT_EQ(Keys(Order(Find(INDEX))), (std::vector<int32_t>{1, 7, 7, 7, 7, 9}));
  const Rows order = Order(Find(INDEX));
  EXPECT_EQ(order.front(), low);
  EXPECT_EQ(order.back(), high);
  EXPECT_EQ(std::count(order.begin(), order.end(), d), 1);
}

TEST_F(TdbIndexes, ADescendingKeyReadsTheHighestFirst) {
  ASSERT_EQ(Create(INDEX, "index on 'TSET' order by '_YEK' desc and 'EMAN'"), TDB_OK);
  Row(3, 0, "b");
  Row(-1, 0, "a");
  Row(3, 0, "a");
  Row(12, 0, "z");
  const Rows order = Order(Find(INDEX));
  // The rows are numbered 0 to 3 as inserted, so the expected order is 3, 2, 0, 1: key 12, then
  // the two 3s by rising name, then -1. Each key keeps its own direction.
  EXPECT_EQ(Keys(order), (std::vector<int32_t>{12, 3, 3, -1}));
  EXPECT_EQ(order[1], 2);  // "a" before "b" among the equal keys
  std::vector<uint16_t> backwards;
  for (const TdbIndexEntry* entry = TDB_IndexLast(Find(INDEX)); entry; entry = TDB_IndexPrevious(entry))
    backwards.push_back(entry->row);
  // Walking from the last entry with TDB_IndexPrevious must give the exact reverse, equal keys
  // included.
  EXPECT_EQ(backwards, Rows(order.rbegin(), order.rend()));
}

TEST_F(TdbIndexes, SeeksStartAndStopByTheFirstKey) {
  ASSERT_EQ(Create(INDEX, "index on 'TSET' order by '_YEK'"), TDB_OK);
  // The same operators run on a rising and a falling index because start and stop change places.
  // "Less than 5" starts at the first entry of the rising one and stops at 5, but on the falling
  // one it starts just after 5 and runs to the end.
  ASSERT_EQ(Create(TDB_Code("CSED"), "index on 'TSET' order by '_YEK' desc"), TDB_OK);
  for (int32_t key : {5, 1, 7, 3, 3}) Row(key);
  const struct {
    TdbCode index;
    uint32_t op;
    int32_t value;
    std::vector<int32_t> keys;
  } cases[] = {
      {INDEX, TDB_OP_EQUAL, 3, {3, 3}},           {INDEX, TDB_OP_EQUAL, 4, {}},
      {INDEX, TDB_OP_LESS, 5, {1, 3, 3}},         {INDEX, TDB_OP_LESS_EQUAL, 5, {1, 3, 3, 5}},
      {INDEX, TDB_OP_GREATER, 3, {5, 7}},         {INDEX, TDB_OP_GREATER_EQUAL, 3, {3, 3, 5, 7}},
      {INDEX, TDB_OP_GREATER, 7, {}},             {INDEX, TDB_OP_LESS, 1, {}},
      {INDEX, TDB_OP_GREATER_EQUAL, 4, {5, 7}},   {TDB_Code("CSED"), TDB_OP_LESS, 5, {3, 3, 1}},
      {TDB_Code("CSED"), TDB_OP_LESS_EQUAL, 3, {3, 3, 1}}, {TDB_Code("CSED"), TDB_OP_GREATER_EQUAL, 3, {7, 5, 3, 3}},
      {TDB_Code("CSED"), TDB_OP_GREATER, 7, {}},  {TDB_Code("CSED"), TDB_OP_EQUAL, 7, {7}},
  };
  for (const auto& c : cases) {
    const TdbIndex* index = Find(c.index);
    const TdbOperand value = TDB_SignedOperand(c.value);
    Rows rows;
    // The seek only finds where to start; TDB_IndexEntryInSeek has to be asked for each entry,
    // since TDB_IndexNext walks on past the last match. A seek without any match gives null or an
    // entry outside the range, and both end the loop at once.
    for (TdbIndexEntry* entry = TDB_IndexSeek(index, c.op, value);
         entry && TDB_IndexEntryInSeek(index, entry, c.op, value); entry = TDB_IndexNext(entry))
      rows.push_back(entry->row);
    EXPECT_EQ(Keys(rows), c.keys) << "op " << (c.op & 0xFFFF) << " value " << c.value;
  }
}

TEST_F(TdbIndexes, TextKeysSeekAndCompareInTheRow) {
  ASSERT_EQ(Create(INDEX, "index on 'TSET' order by 'EMAN'"), TDB_OK);
  for (const char* name : {"cat", "bob", "ann", "bob"}) Row(0, 0, name);
  const TdbIndex* index = Find(INDEX);
  // Inserting cat, bob and ann turns the tree so that bob, row 1, becomes the root. The second
  // bob, row 3, equals the root and goes after it, so here the older of the two reads first.
  EXPECT_EQ(Order(index), (Rows{2, 1, 3, 0}));
  const TdbOperand bob = TDB_TextOperand("bob");
  Rows rows;
  for (TdbIndexEntry* entry = TDB_IndexSeek(index, TDB_OP_EQUAL, bob);
       entry && TDB_IndexEntryInSeek(index, entry, TDB_OP_EQUAL, bob); entry = TDB_IndexNext(entry))
    rows.push_back(entry->row);
  EXPECT_EQ(rows, (Rows{1, 3}));
  EXPECT_EQ(TDB_IndexSeek(index, TDB_OP_EQUAL, TDB_SignedOperand(3)), nullptr);  // a number never matches a text
}

TEST_F(TdbIndexes, AnIndexWithAConditionHoldsOnlyItsRowsAndIsChosenForIt) {
  ASSERT_EQ(Create(INDEX, "index on 'TSET' where 'TSET'.'PUOR' = 1 order by '_YEK'"), TDB_OK);
  ASSERT_EQ(Create(TDB_Code("PUOR"), "index on 'TSET' order by 'PUOR'"), TDB_OK);
  // Rows 0, 3, 6 and 9 get group 1 and the other eight get group 2, so the conditional index holds
  // four of the twelve rows.
  for (int32_t i = 0; i < 12; ++i) Row(i, i % 3 == 0 ? 1 : 2);
  EXPECT_EQ(Keys(Order(Find(INDEX))), (std::vector<int32_t>{0, 3, 6, 9}));

  struct Case {
    const char* where;
    TdbCode chosen;
    uint32_t cost;
  };
  // Both indexes could serve the first two conditions, and the one limited to group 1 must win.
  // The third condition asks for rows which that index does not hold, and the last one names no
  // field that either index could seek on for it.
  const Case cases[] = {
      {"'TSET'.'PUOR' = 1", INDEX, 0},
      {"'TSET'.'PUOR' = 1 and '_YEK' > 4", INDEX, 4},  // contains it: a seek on its first key
      {"'TSET'.'PUOR' = 2", TDB_Code("PUOR"), 12},     // a seek on the other index
      {"'TSET'.'_YEK' = 3", 0, TDB_INDEX_UNUSABLE},
  };
  for (const Case& c : cases) {
    TdbExprNode* condition = Condition(c.where);
    TdbIndexChoice choice;
    const bool found = TDB_ChooseIndex(table, 0, condition, {}, &choice);
    EXPECT_EQ(found, c.chosen != 0) << c.where;
    if (found) {
      EXPECT_EQ(choice.index->code, c.chosen) << c.where;
    }
    // The cost is checked even when no index is found: it must then read TDB_INDEX_UNUSABLE.
    EXPECT_EQ(choice.cost, c.cost) << c.where;
    TDB_FreeCondition(condition);
  }
  // Under "or" the index's condition does not hold for every matching row.
  TdbExprNode* either = Condition("'TSET'.'PUOR' = 1 or '_YEK' = 4");
  TdbSeek seek;
  EXPECT_EQ(TDB_IndexCost(Find(INDEX), 0, either, {}, &seek), TDB_INDEX_UNUSABLE);
  TDB_FreeCondition(either);
}

TEST_F(TdbIndexes, CostsFollowConditionAndSortKeys) {
  ASSERT_EQ(Create(INDEX, "unique index on 'TSET' order by '_YEK' and 'EULV' desc"), TDB_OK);
  ASSERT_EQ(Create(TDB_Code("TFEL"), "index on 'TSET' where 'PUOR' = 1 order by '_YEK'"), TDB_OK);
  for (int32_t i = 0; i < 10; ++i) Row(i, i < 2 ? 1 : 0, "", uint32_t(i));
  TdbSortKey byKey[] = {{TABLE, KEY, 0, 0}};
  TdbSortKey byKeyThenValue[] = {{TABLE, KEY, 0, 0}, {TABLE, VALUE, 1, 0}};
  TdbSortKey byValue[] = {{TABLE, VALUE, 0, 0}};
  TdbSortKey byKeyDescending[] = {{TABLE, KEY, 1, 0}};
  // The arrays differ in length and arrive here as bare pointers, so just the first key of each is
  // resolved. The second key of byKeyThenValue needs the call that follows.
  for (auto* keys : {byKey, byKeyThenValue, byValue, byKeyDescending}) ASSERT_EQ(TDB_ResolveSortKeys(table, std::span(keys, 1)), TDB_OK);
  ASSERT_EQ(TDB_ResolveSortKeys(table, byKeyThenValue), TDB_OK);
  TdbExprNode* onKey = Condition("'_YEK' > 3");
  TdbExprNode* onGroup = Condition("'PUOR' = 1");
  TdbExprNode* other = Condition("'EULV' = 1");
  const TdbIndex* unique = Find(INDEX);
  const TdbIndex* partial = Find(TDB_Code("TFEL"));
  // An order is served at no cost when the sort keys are the leading keys of the index in the same
  // directions, so one key of the two is enough. A reversed direction does not count, although a
  // tree can be walked backwards.
  const struct {
    const TdbIndex* index;
    const TdbExprNode* condition;
    std::span<const TdbSortKey> keys;
    uint32_t cost;
  } cases[] = {
      {unique, nullptr, {}, TDB_INDEX_UNUSABLE},
      {unique, nullptr, byKey, 0},
      {unique, nullptr, byKeyThenValue, 0},
      {unique, nullptr, byValue, TDB_INDEX_UNUSABLE},
      {unique, nullptr, byKeyDescending, TDB_INDEX_UNUSABLE},
      {unique, onKey, byValue, 2},            // a seek on a unique index
      {unique, other, {}, TDB_INDEX_UNUSABLE},
      {partial, onGroup, byValue, 1},         // exactly its condition, another order
      {partial, onGroup, byKey, 0},
      {partial, nullptr, byKey, TDB_INDEX_UNUSABLE},
  };
  for (const auto& c : cases) {
    TdbSeek seek;
    EXPECT_EQ(TDB_IndexCost(c.index, 0, c.condition, c.keys, &seek), c.cost) << &c - cases;
  }
  TdbSeek seek;
  EXPECT_EQ(TDB_IndexCost(unique, 0, onKey, {}, &seek), 2u);
  // The seek is a result as well: it carries the operator and the value of the comparison on the
  // index's first key, here "greater than 3".
  EXPECT_EQ(seek.op, TDB_OP_GREATER);
  EXPECT_EQ(seek.value.word, 3u);
  // A partial index holding at most half of the live rows is worth a whole scan.
  TdbExprNode* groupAndValue = Condition("'PUOR' = 1 and 'EULV' = 1");
  // The index holds 2 of the 10 live rows, those of group 1. The comparison on 'EULV' cannot be
  // turned into a seek because the index is sorted by '_YEK', so the whole index would be read.
  EXPECT_EQ(TDB_IndexCost(partial, 0, groupAndValue, {}, &seek), 2u + 65535u);
  for (TdbExprNode* node : {onKey, onGroup, other, groupAndValue}) TDB_FreeCondition(node);
}

TEST_F(TdbIndexes, ATemporaryIndexSortsAndFiltersACursorsRows) {
  ASSERT_EQ(Create(INDEX, "index on 'TSET' order by 'PUOR'"), TDB_OK);
  for (int32_t i = 0; i < 8; ++i) Row(i, i % 2, "", uint32_t(100 - i));
  TdbExprNode* condition = Condition("'TSET'.'PUOR' = 1");
  TdbSortKey byValue[] = {{TABLE, VALUE, 0, 0}};
  ASSERT_EQ(TDB_ResolveSortKeys(table, byValue), TDB_OK);
  TdbIndexChoice choice;
  // The choice finds the rows and the temporary index sorts them: the existing index seeks group
  // 1, but its order is of no use for sorting by VALUE.
  ASSERT_TRUE(TDB_ChooseIndex(table, 0, condition, byValue, &choice));
  EXPECT_EQ(choice.index, Find(INDEX));
  EXPECT_EQ(choice.seek.op, TDB_OP_EQUAL);
  TdbIndex* sorted = nullptr;
  ASSERT_EQ(TDB_CreateTemporaryIndex(table, byValue, condition, &choice, &sorted), TDB_OK);
  TdbCursor* cursor = nullptr;
  // From here on the temporary index belongs to the cursor, and closing the cursor drops it. The
  // one made further down has no cursor and must be destroyed by hand.
  ASSERT_EQ(TDB_NewCursor(table->slot, TDB_CURSOR_TEMPORARY_INDEX, table, sorted, &cursor), TDB_OK);
  // VALUE falls as the key rises: keys 7, 5, 3 and 1 hold 93, 95, 97 and 99. Sorting by VALUE
  // therefore reads the keys backwards.
  EXPECT_EQ(Keys(Order(sorted)), (std::vector<int32_t>{7, 5, 3, 1}));
  const uint16_t added = Row(9, 1, "", 1);
  // This row has the lowest VALUE of all but belongs to group 0. If the condition were not applied
  // to later inserts, it would come before the added row.
  Row(10, 0, "", 0);
  EXPECT_EQ(Order(sorted).front(), added);  // kept current like any index
  uint32_t count = 9;
  ASSERT_EQ(TDB_ListIndexes(0, TABLE, nullptr, &count), TDB_OK);
  EXPECT_EQ(count, 1u);  // temporary indexes are not listed
  ASSERT_EQ(TDB_CloseCursorById(cursor->id), TDB_OK);
  EXPECT_EQ(table->firstIndex->next, nullptr);  // dropped with its cursor

  // Without sort keys the rows come in row order.
  TdbIndex* plain = nullptr;
  ASSERT_EQ(TDB_CreateTemporaryIndex(table, {}, condition, nullptr, &plain), TDB_OK);
  // Without a choice the rows are found without the help of another index. Row 8 is the one with
  // key 9 added above, and row 9 is left out for its group.
  EXPECT_EQ(Order(plain), (Rows{1, 3, 5, 7, 8}));
  TDB_DestroyIndex(plain);
  TDB_FreeCondition(condition);
}

TEST_F(TdbIndexes, DroppingAnIndexThatACursorReadsWaitsForTheCursor) {
  ASSERT_EQ(Create(INDEX, "index on 'TSET' order by '_YEK'"), TDB_OK);
  for (int32_t key : {4, 2, 9}) Row(key);
  TdbIndex* index = Find(INDEX);
  TdbCursor* cursor = nullptr;
  ASSERT_EQ(TDB_NewCursor(table->slot, TDB_CURSOR_INDEX, table, index, &cursor), TDB_OK);
  cursor->entry = TDB_IndexFirst(index);
  EXPECT_EQ(TDB_DropTable(0, TABLE), TDB_TABLE_IN_USE);
  // The drop succeeds at once for callers: the code is gone, the index is not listed and a second
  // drop finds nothing. The tree itself stays for the cursor, which is why dropping the whole
  // table is refused.
  ASSERT_EQ(TDB_DropIndex(0, TABLE, INDEX), TDB_OK);
  EXPECT_EQ(TDB_DropIndex(0, TABLE, INDEX), TDB_NO_INDEX);
  EXPECT_EQ(index->code, 0u);
  uint32_t count = 4;
  ASSERT_EQ(TDB_ListIndexes(0, TABLE, nullptr, &count), TDB_OK);
  EXPECT_EQ(count, 0u);
  // The cursor keeps reading, and the index stays current meanwhile.
  Row(3);
  std::vector<int32_t> read;
  for (const TdbIndexEntry* entry = cursor->entry; entry; entry = TDB_IndexNext(entry))
    read.push_back(ReadInt(table, entry->row, KEY));
  // The row with key 3 went in after the drop. It shows up between 2 and 4, so the nameless index
  // still receives inserts.
  EXPECT_EQ(read, (std::vector<int32_t>{2, 3, 4, 9}));
  ASSERT_EQ(Create(INDEX, "index on 'TSET' order by 'EULV'"), TDB_OK);  // the code is free again
  // The id is copied first because the cursor must not be read once it is closed, and the second
  // close needs it.
  const uint32_t id = cursor->id;
  ASSERT_EQ(TDB_CloseCursorById(id), TDB_OK);
  EXPECT_EQ(TDB_CloseCursorById(id), TDB_NO_CURSOR);
  EXPECT_EQ(table->firstIndex, Find(INDEX));
  EXPECT_EQ(table->firstIndex->next, nullptr);
  EXPECT_EQ(TDB_DropTable(0, TABLE), TDB_OK);
}

TEST_F(TdbIndexes, CursorsStepBackWhenTheirEntryGoes) {
  ASSERT_EQ(Create(INDEX, "index on 'TSET' order by '_YEK'"), TDB_OK);
  for (int32_t key : {1, 2, 3}) Row(key);
  TdbIndex* index = Find(INDEX);
  TdbCursor* cursor = nullptr;
  ASSERT_EQ(TDB_NewCursor(table->slot, TDB_CURSOR_INDEX, table, index, &cursor), TDB_OK);
  cursor->entry = TDB_IndexNext(TDB_IndexFirst(index));  // on key 2
  ASSERT_EQ(TDB_DeleteRow(table, 1), TDB_OK);
  // The cursor moves to the entry before the deleted one, so that the usual step forward lands on
  // the row that came next. Had it moved forward instead, that step would skip key 3.
  EXPECT_EQ(cursor->entry->row, 0);  // key 1: its next step lands on key 3
  ASSERT_EQ(TDB_DeleteRow(table, 0), TDB_OK);
  EXPECT_EQ(cursor->entry->row, 2);  // none before: the one after
  bool written = false;
  // Changing the key takes the entry out of the tree and puts it in again. At that moment there is
  // no neighbour to move to, so the cursor ends up on nothing and does not follow its row to key
  // 8.
  ASSERT_EQ(TDB_UpdateRowValues(table, 2, std::vector{IntValue(KEY, 8)}, &written), TDB_OK);
  EXPECT_EQ(cursor->entry, nullptr);  // its only entry moved away
  ASSERT_EQ(TDB_ClearTable(0, TABLE), TDB_OK);
  EXPECT_EQ(index->entryCount, 0u);
  EXPECT_EQ(index->root, nullptr);
  ASSERT_EQ(TDB_ReserveRows(0, TABLE, 4), TDB_OK);
  // After the table is cleared, row numbers start again at 0 and the index, still attached, takes
  // the new row into its empty tree.
  EXPECT_EQ(Row(5), 0);
  EXPECT_EQ(Order(index), Rows{0});
  TDB_CloseCursorById(cursor->id);
}

TEST_F(TdbIndexes, UpdatingAFieldThatIsNoKeyLeavesTheEntry) {
  ASSERT_EQ(Create(INDEX, "index on 'TSET' order by '_YEK'"), TDB_OK);
  const uint16_t row = Row(4, 0, "abc", 1);
  const TdbIndexEntry* before = TDB_FindIndexEntry(Find(INDEX), row);
  bool written = false;
  ASSERT_EQ(TDB_UpdateRowValues(table, row, std::vector{IntValue(VALUE, 2), TextValue(NAME, "xyz")}, &written), TDB_OK);
  EXPECT_TRUE(written);
  // The entry is compared by address: when no key changes, the node stays where it is, so a cursor
  // standing on it keeps its place.
  EXPECT_EQ(TDB_FindIndexEntry(Find(INDEX), row), before);
  EXPECT_EQ(Find(INDEX)->entryCount, 1u);
}

TEST_F(TdbIndexes, AnInsertRefusedByOneIndexLeavesNoEntryInTheOthers) {
  ASSERT_EQ(Create(INDEX, "index on 'TSET' order by '_YEK'"), TDB_OK);
  ASSERT_EQ(Create(TDB_Code("QINU"), "unique index on 'TSET' order by 'EULV'"), TDB_OK);
  Row(1, 0, "", 7);
  uint16_t row = 0;
  // The index on '_YEK' was created first and has no objection to key 2; the unique one refuses
  // VALUE 7. The count of 1 shows that no entry for the refused row stays behind in the first
  // index.
  EXPECT_EQ(TDB_InsertRowValues(table, std::vector{IntValue(KEY, 2), IntValue(VALUE, 7)}, &row), TDB_DUPLICATE_KEY);
  EXPECT_EQ(Find(INDEX)->entryCount, 1u);
  EXPECT_EQ(table->LiveRows(), 1u);
  // An update onto another row's unique keys is refused and puts the row back.
  const uint16_t second = Row(2, 0, "", 8);
  bool written = false;
  // Only VALUE clashes, yet KEY must go back to 2 as well: an update is applied as a whole or not
  // at all. Both indexes must again hold the row under its old keys.
  EXPECT_EQ(TDB_UpdateRowValues(table, second, std::vector{IntValue(KEY, 5), IntValue(VALUE, 7)}, &written),
            TDB_DUPLICATE_KEY);
  EXPECT_FALSE(written);
  EXPECT_EQ(ReadInt(table, second, KEY), 2);
  EXPECT_EQ(ReadInt(table, second, VALUE), 8);
  EXPECT_EQ(Keys(Order(Find(INDEX))), (std::vector<int32_t>{1, 2}));
  EXPECT_NE(TDB_FindIndexEntry(Find(TDB_Code("QINU")), second), nullptr);
}

TEST_F(TdbIndexes, CreatingAndDroppingCheckTheirArguments) {
  // Code 0 is refused, and it is also the code that an index carries after it was dropped under a
  // cursor.
  EXPECT_EQ(Create(0, "index on 'TSET' order by '_YEK'"), TDB_BAD_ARGUMENT);
  EXPECT_EQ(Create(INDEX, "index on 'TSET'"), TDB_BAD_ARGUMENT);  // no keys
  EXPECT_EQ(Create(INDEX, "index on 'TSET' order by 'ENON'"), TDB_NO_FIELD);
  EXPECT_EQ(Create(INDEX, "index on 'TSET' order by 'REHT'.'_YEK'"), TDB_NO_TABLE);
  EXPECT_EQ(Create(INDEX, "index on 'ENON' order by '_YEK'"), TDB_NO_TABLE);
  // A condition of two comparisons joined by "and" is refused for an index, while a single one is
  // accepted elsewhere in these tests.
  EXPECT_EQ(Create(INDEX, "index on 'TSET' where 'PUOR' = 1 and 'EULV' = 2 order by '_YEK'"), TDB_BAD_ARGUMENT);
  ASSERT_EQ(Create(INDEX, "index on 'TSET' order by '_YEK'"), TDB_OK);
  EXPECT_EQ(Create(INDEX, "index on 'TSET' order by 'EULV'"), TDB_INDEX_EXISTS);
  ASSERT_EQ(Create(TDB_Code("2002"), "index on 'TSET' order by 'EULV' and 'EMAN' and 'PUOR'"), TDB_OK);
  EXPECT_FALSE(Find(TDB_Code("2002"))->flags & TDB_INDEX_FROM_POOL);  // three keys: from the heap
  EXPECT_TRUE(Find(INDEX)->flags & TDB_INDEX_FROM_POOL);
  TdbCode codes[1] = {};
  uint32_t count = 1;
  ASSERT_EQ(TDB_ListIndexes(0, TABLE, codes, &count), TDB_OK);
  // The count goes in as the room in the array and comes out as the number of indexes, which may
  // be larger. Here one code is written and 2 is reported, so a caller can tell that its array was
  // too short.
  EXPECT_EQ(count, 2u);
  EXPECT_EQ(codes[0], INDEX);
  EXPECT_EQ(TDB_ListIndexes(0, TABLE, codes, nullptr), TDB_BAD_ARGUMENT);
  EXPECT_EQ(TDB_DropIndex(0, TABLE, 0), TDB_BAD_ARGUMENT);
  EXPECT_EQ(TDB_DropIndex(0, TABLE, TDB_Code("ENON")), TDB_NO_INDEX);
  EXPECT_EQ(TDB_DropIndex(0, TABLE, INDEX), TDB_OK);
  EXPECT_EQ(Find(INDEX), nullptr);
}

// The property: after any sequence of inserts, updates and deletes every index
// holds exactly the live rows that satisfy its condition, in the order of a
// std::multimap over the same keys, and its tree is well linked.
struct Record {
  int32_t key;
  uint32_t group;
  std::string name;
  uint32_t value;
};

struct IndexModel {
  TdbCode code;
  std::string definition;
  bool unique;
  // Repeats the "where" of the definition in plain C++, so that the expected rows do not come from
  // the code under test.
  bool (*belongs)(const Record&);
  // The vectors compare element by element, just as an index compares its keys one after the
  // other. Negating a number turns its order round, which stands in for "desc".
  std::vector<int> (*keys)(const Record&);  // the keys in index order (descending ones negated)
};

std::vector<int> nameKeys(const Record& r) {
  std::vector<int> keys;
  for (char c : r.name) keys.push_back(-int(uint8_t(c)));
  // Short names are padded with zeros, which sort after every negated character. So "abc" becomes
  // -97, -98, -99 and comes before "ab" with -97, -98, 0, as a falling order of texts requires.
  keys.resize(3, 0);
  keys.push_back(r.key);
  return keys;
}

const IndexModel MODELS[] = {
    {TDB_Code("YEK_"), "index on 'TSET' order by '_YEK'", false, [](const Record&) { return true; },
     [](const Record& r) { return std::vector<int>{r.key}; }},
    {TDB_Code("EMAN"), "index on 'TSET' order by 'EMAN' desc and '_YEK'", false, [](const Record&) { return true; },
     nameKeys},
    {TDB_Code("EULV"), "unique index on 'TSET' order by 'EULV'", true, [](const Record&) { return true; },
     [](const Record& r) { return std::vector<int>{int(r.value)}; }},
    {TDB_Code("TRAP"), "index on 'TSET' where 'PUOR' > 1 order by 'PUOR' desc and 'EULV'", false,
     [](const Record& r) { return r.group > 1; },
     [](const Record& r) { return std::vector<int>{-int(r.group), int(r.value)}; }},
};

// Each entry must point back to the entry it was reached from, and the root to null. The count
// lets the caller compare the entries reached from the root with the index's own entryCount, which
// shows entries lost in a rotation.
void checkTree(const TdbIndexEntry* entry, const TdbIndexEntry* parent, uint32_t* count) {
  if (!entry) return;
  ASSERT_EQ(entry->parent, parent);
  ++*count;
  checkTree(entry->left, entry, count);
  checkTree(entry->right, entry, count);
}

TEST_F(TdbIndexes, RandomChangesKeepEveryIndexEqualToASortOfTheTable) {
  for (const IndexModel& model : MODELS) ASSERT_EQ(Create(model.code, model.definition), TDB_OK) << model.definition;
  std::mt19937 random(20240611);
  std::map<uint16_t, Record> rows;
  auto randomRecord = [&] {
    static const char* const names[] = {"", "a", "ab", "abc", "b", "ba", "zz"};
    return Record{int32_t(random() % 11) - 5, uint32_t(random() % 4), names[random() % 7], uint32_t(random() % 300)};
  };
  // The row given as except is left out because a row never clashes with itself; an insert passes
  // TDB_ROW_NONE, which leaves none out. VALUE is the only field under a unique index, so
  // comparing it is enough.
  auto uniqueClash = [&](const Record& record, uint16_t except) {
    for (const auto& [row, other] : rows)
      if (row != except && other.value == record.value) return true;
    return false;
  };
  TdbCursor* cursor = nullptr;
  ASSERT_EQ(TDB_NewCursor(table->slot, TDB_CURSOR_INDEX, table, Find(MODELS[0].code), &cursor), TDB_OK);

  for (int step = 0; step < 1500; ++step) {
    // Of the ten outcomes four insert, four update and two delete, so the table tends to grow. An
    // empty model forces an insert, since the other two need a row to work on.
    const int action = int(random() % 10);
    if (action < 4 || rows.empty()) {
      const Record record = randomRecord();
      uint16_t row = 0;
      const int status = TDB_InsertRowValues(table, std::vector{IntValue(KEY, record.key),
                                                                IntValue(GROUP, int32_t(record.group)),
                                                                TextValue(NAME, record.name.c_str()),
                                                                IntValue(VALUE, int32_t(record.value))},
                                             &row);
      const bool full = rows.size() == table->capacity;
      // A full table is expected to be reported before a duplicate, so fullness is tested first.
      ASSERT_EQ(status, full ? TDB_TABLE_FULL : uniqueClash(record, TDB_ROW_NONE) ? TDB_DUPLICATE_KEY : TDB_OK);
      if (status == TDB_OK) rows[row] = record;
    } else {
      auto chosen = rows.begin();
      std::advance(chosen, random() % rows.size());
      const uint16_t row = chosen->first;
      if (action < 8) {
        // The changes go into a copy, and the model takes it over only when the update succeeds. A
        // refused update must leave the row as it was, which the comparison at the end of the step
        // then checks.
        Record changed = chosen->second;
        std::vector<TdbValueItem> values;
        if (random() % 2) values.push_back(IntValue(KEY, changed.key = int32_t(random() % 11) - 5));
        if (random() % 2) values.push_back(IntValue(GROUP, int32_t(changed.group = uint32_t(random() % 4))));
        if (random() % 2) values.push_back(IntValue(VALUE, int32_t(changed.value = uint32_t(random() % 300))));
        if (random() % 3 == 0) {
          changed.name = randomRecord().name;
          values.push_back(TextValue(NAME, changed.name.c_str()));
        }
        bool written = false;
        const int status = TDB_UpdateRowValues(table, row, values, &written);
        ASSERT_EQ(status, uniqueClash(changed, row) ? TDB_DUPLICATE_KEY : TDB_OK);
        if (status == TDB_OK) chosen->second = changed;
      } else {
        ASSERT_EQ(TDB_DeleteRow(table, row), TDB_OK);
        rows.erase(chosen);
      }
    }
    // The cursor moves after each change and starts over at the end, so over the run it stands on
    // many different entries while rows are deleted and moved.
    if (cursor->entry) cursor->entry = TDB_IndexNext(cursor->entry);
    if (!cursor->entry) cursor->entry = TDB_IndexFirst(Find(MODELS[0].code));

    ASSERT_EQ(table->LiveRows(), rows.size());
    for (const auto& [row, record] : rows) {
      ASSERT_TRUE(TDB_IsRowLive(table, row));
      ASSERT_EQ(ReadInt(table, row, KEY), record.key);
    }
    for (const IndexModel& model : MODELS) {
      std::multimap<std::vector<int>, uint16_t> sorted;
      for (const auto& [row, record] : rows)
        if (model.belongs(record)) sorted.emplace(model.keys(record), row);
      const TdbIndex* index = Find(model.code);
      uint32_t linked = 0;
      checkTree(index->root, nullptr, &linked);
      ASSERT_EQ(linked, index->entryCount);
      ASSERT_EQ(index->entryCount, sorted.size()) << model.definition << " step " << step;
      auto expected = sorted.begin();
      // Rows with equal keys may stand in another order in the tree than in the multimap. The keys
      // are therefore compared place by place, but the rows only as a complete set.
      std::set<uint16_t> runExpected, runRead;
      for (const TdbIndexEntry* entry = TDB_IndexFirst(index); entry; entry = TDB_IndexNext(entry), ++expected) {
        ASSERT_EQ(model.keys(rows.at(entry->row)), expected->first) << model.definition << " step " << step;
        runExpected.insert(expected->second);
        runRead.insert(entry->row);
      }
      ASSERT_EQ(runRead, runExpected);
    }
    // The cursor's entry is searched for by address among the entries of the tree. A cursor left
    // on a removed entry would match none of them; standing on nothing is allowed.
    bool cursorOnTree = cursor->entry == nullptr;
    for (const TdbIndexEntry* entry = TDB_IndexFirst(Find(MODELS[0].code)); entry && !cursorOnTree;
         entry = TDB_IndexNext(entry))
      cursorOnTree = entry == cursor->entry;
    ASSERT_TRUE(cursorOnTree) << "step " << step;
  }
  TDB_CloseCursorById(cursor->id);
}

TEST_F(TdbIndexes, IndexConditionsOfEveryOperatorTravelInTableImages) {
  for (uint32_t value : {1u, 4u, 6u, 9u, 12u}) Row(int32_t(value), 0, "", value);
  TdbExprNode between{}, bitAnd{}, notEqual{};
  between.op = TDB_OP_COMPARISON | TDB_OPROW_BETWEEN;
  between.left = TDB_FieldOperand(TABLE, VALUE);
  between.right.kind = TDB_OPERAND_RANGE;
  // The upper bound comes first and both bounds belong to the range: of the values 1, 4, 6, 9 and
  // 12 it takes 4, 6 and 9, which are rows 1 to 3.
  between.right.range = TdbRange{9, 4};
  bitAnd.op = TDB_OPROW_BIT_AND;
  bitAnd.left = TDB_FieldOperand(TABLE, VALUE);
  // A row belongs when its VALUE shares a bit with 8. That holds for 9 (1001) and 12 (1100), but
  // not for 1, 4 or 6.
  bitAnd.right = TDB_UnsignedOperand(8);
  notEqual.op = TDB_OP_NOT_EQUAL;
  notEqual.left = TDB_FieldOperand(TABLE, VALUE);
  notEqual.right = TDB_UnsignedOperand(6);
  const struct {
    const TdbExprNode* condition;
    std::vector<uint16_t> rows;  // in index order
  } cases[] = {{&between, {1, 2, 3}}, {&bitAnd, {3, 4}}, {&notEqual, {0, 1, 3, 4}}};
  constexpr TdbCode COPY = TDB_Code("YPOC");
  for (const auto& c : cases) {
    ASSERT_EQ(Create(INDEX, "index on 'TSET' where %E order by 'EULV'", {c.condition}), TDB_OK);
    ASSERT_EQ(Order(Find(INDEX)), c.rows);
    uint32_t size = 0;
    // The first call has no buffer and only asks for the size; the second one fills a buffer of
    // exactly that size.
    ASSERT_EQ(TDB_CopyTableImage(0, TABLE, nullptr, 0, &size), TDB_OK);
    std::vector<uint8_t> image(size);
    ASSERT_EQ(TDB_CopyTableImage(0, TABLE, image.data(), image.size(), &size), TDB_OK);
    ASSERT_EQ(TDB_PutTableImage(0, COPY, image.data(), image.size(), true), TDB_OK);
    const TdbIndex* copied = Table(COPY)->firstIndex;
    ASSERT_NE(copied, nullptr);
    EXPECT_EQ(copied->condition->op, c.condition->op);
    // Row numbers survive the copy, so the same list of rows holds for both tables. An operator
    // lost on the way would let other rows into the rebuilt index.
    EXPECT_EQ(Order(copied), c.rows);
    ASSERT_EQ(TDB_DropIndex(0, TABLE, INDEX), TDB_OK);
  }
}

TEST_F(TdbIndexes, RowsInKeyOrderBuildTheTreeOfAddingThemOneByOne) {
  // Rows that come in key order are linked at once in the shape their count
  // alone decides: every count to 1,100 in rising and in falling order, and the
  // counts where the largest table's tree gains a level.
  auto expectBuiltAsOneByOne = [](TdbTable* table, const std::string& where) {
    // The values rise with the row numbers, so a rising key meets the rows in key order and a
    // falling key meets them in exactly the opposite order.
    for (uint8_t ascending : {1, 0}) {
      const TdbKeySpec key{TDB_FindField(table, VALUE), ascending};
      TdbIndex* built = nullptr;
      ASSERT_EQ(TDB_NewIndex(table, 0, std::span(&key, 1), nullptr, false, &built), TDB_OK);
      EXPECT_EQ(TDB_IndexAllRows(built), TDB_OK);
      ExpectTreeOfAddingRowsOneByOne(built, where + (ascending ? " rows, rising" : " rows, falling"));
      TDB_DestroyIndex(built);
    }
  };
  TdbTable* small = MakeTable(TDB_Code("LMSO"), {FieldSpec(3, VALUE, 16)}, 1100);
  // One table grows by a row per round, so all sizes are covered without refilling it. The loop
  // ends at the first failure, since one wrong shape would probably be reported again for many
  // later counts.
  for (int32_t count = 1; count <= 1100 && !HasFailure(); ++count) {
    Insert(small, {IntValue(VALUE, count)});
    expectBuiltAsOneByOne(small, std::to_string(count));
  }
  TdbTable* large = MakeTable(TDB_Code("EGRL"), {FieldSpec(3, VALUE, 16)}, 65535);
  while (large->rowsUsed < 65535) Insert(large, {IntValue(VALUE, large->rowsUsed + 1)});
  expectBuiltAsOneByOne(large, "65535");
  // 49,150 rows are the fewest whose tree has fifteen black levels.
  for (uint16_t row = 65534; row >= 49151; --row) ASSERT_EQ(TDB_DeleteRow(large, row), TDB_OK);
  // Rising inserts first reach two black levels at 4 rows, three at 10 and fifteen at 3 * 2^14 - 2
  // = 49,150. The three counts lie on both sides of that step, where an error of one in the shape
  // would show.
  for (uint16_t count : {49151, 49150, 49149}) {
    expectBuiltAsOneByOne(large, std::to_string(count));
    ASSERT_EQ(TDB_DeleteRow(large, uint16_t(count - 1)), TDB_OK);
  }
}

}  // namespace
