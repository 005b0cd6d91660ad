/*
 * Hands out statement records and their items, targets, tables and nodes from five preallocated
 * stacks, so that starting a statement allocates no memory. TDB_StartStatement notes the height of
 * the other four stacks and points the statement's arrays at their tops; the TDB_Take functions
 * then extend these arrays in place. An array stays contiguous only if entries are taken for the
 * statement started last. TDB_FinishStatement lowers the stacks to the noted heights, in reverse
 * order of starting. The pools must be created first, as an empty stack hands out nothing.
 */
#include "tdb/statement.h"

#include <cstring>
#include <new>

#include "platform/runtime/print.h"
#include "tdb/cursor.h"
#include "tdb/engine.h"
#include "tdb/memory_hooks.h"
#include "tdb/status.h"
#include "tdb/table.h"

namespace {

// A block of count elements of elementSize bytes, the first used of them taken; used never passes
// count.
struct Stack {
  uint8_t* base = nullptr;
  uint32_t elementSize = 0;
  uint32_t count = 0;
  uint32_t used = 0;
};

// STACKS is the number of stacks, and the arrays of counts and sizes below follow this order.
enum StackName { STATEMENTS, ITEMS, TARGETS, TABLES, NODES, STACKS };

Stack stacks[STACKS];

// On a full stack this is the address just past the block, so it may be written only after push
// has checked the room.
void* top(Stack& stack) { return stack.base + size_t(stack.used) * stack.elementSize; }

// The next element of a stack, zeroed unless the caller constructs it whole.
void* push(Stack& stack, bool clear = true) {
  if (stack.used >= stack.count) return nullptr;
  void* element = top(stack);
  if (clear) std::memset(element, 0, stack.elementSize);
  ++stack.used;
  return element;
}

TdbStatement* statementAt(uint32_t place) {
  return reinterpret_cast<TdbStatement*>(stacks[STATEMENTS].base + size_t(place) * stacks[STATEMENTS].elementSize);
}

// Whether every stack has room for its count more entries.
bool stacksHaveRoom(const uint32_t (&counts)[STACKS]) {
  for (int i = 0; i < STACKS; ++i)
    if (stacks[i].used + counts[i] > stacks[i].count) return false;
  return true;
}

}  // namespace

int TDB_CreateStatementPools(uint32_t statements, uint32_t items, uint32_t targets, uint32_t tables,
                             uint32_t nodes) {
  if (!statements || !items || !targets || !tables || !nodes) return TDB_BAD_ARGUMENT;
  // Open statements point into the current blocks, which are about to be replaced.
  if (stacks[STATEMENTS].used) {
    PRINT_print(PRINT_GENERAL, "TDB_CreateStatementPools - statements still in use\n");
    return TDB_BAD_ARGUMENT;
  }
  const uint32_t counts[STACKS] = {statements, items, targets, tables, nodes};
  const uint32_t sizes[STACKS] = {sizeof(TdbStatement), sizeof(TdbValueItem), sizeof(TdbTarget),
                                  sizeof(TdbTableEntry), sizeof(TdbExprNode)};
  // The new blocks are gathered here first. If one allocation fails, those already made are
  // released and the old pools stay in use.
  Stack made[STACKS];
  for (int i = 0; i < STACKS; ++i) {
    void* block = nullptr;
    const int status = TDB_Allocate(TDB_Engine().context, size_t(counts[i]) * sizes[i], &block,
                                    "TDB_CreateStatementPools");
    if (status != TDB_OK) {
      for (int j = 0; j < i; ++j) TDB_Release(TDB_Engine().context, made[j].base, size_t(made[j].count) * made[j].elementSize);
      return status;
    }
    made[i] = Stack{static_cast<uint8_t*>(block), sizes[i], counts[i], 0};
  }
  TDB_ReleaseStatementPools();
  for (int i = 0; i < STACKS; ++i) stacks[i] = made[i];
  return TDB_OK;
}

void TDB_ReleaseStatementPools() {
  // A fastcursor keeps its statement in these pools: its owner is ending, so the cursor closes.
  for (TdbCursor* cursor = TDB_Engine().openCursors; cursor;) {
    // Read before the close, after which the cursor may no longer be used.
    TdbCursor* next = cursor->next;
    if (cursor->keptStatement) TDB_CloseCursorById(cursor->id);
    cursor = next;
  }
  for (Stack& stack : stacks) {
    TDB_Release(TDB_Engine().context, stack.base, size_t(stack.count) * stack.elementSize);
    // With count 0 again, push returns null until pools are created anew.
    stack = Stack{};
  }
}

uint32_t TDB_StatementsInUse() { return stacks[STATEMENTS].used; }

TdbValueItem* TDB_TakeItem(TdbStatement* statement) {
  auto* item = static_cast<TdbValueItem*>(push(stacks[ITEMS]));
  if (item) {
    *item = TdbValueItem{};
    // Zero would name the table's first field, so a field not yet looked up needs its own mark.
    item->fieldPosition = TDB_FIELD_NONE;
    ++statement->itemCount;
  }
  return item;
}

TdbTarget* TDB_TakeTarget(TdbStatement* statement) {
  auto* target = static_cast<TdbTarget*>(push(stacks[TARGETS]));
  if (target) ++statement->targetCount;
  return target;
}

TdbTableEntry* TDB_TakeTableEntry(TdbStatement* statement) {
  auto* entry = static_cast<TdbTableEntry*>(push(stacks[TABLES]));
  if (entry) ++statement->tableCount;
  return entry;
}

TdbExprNode* TDB_TakeNode(TdbStatement* statement) {
  auto* node = static_cast<TdbExprNode*>(push(stacks[NODES]));
  if (node) {
    *node = TdbExprNode{};
    ++statement->nodeCount;
  }
  return node;
}

bool TDB_HasRoomFor(uint16_t items, uint16_t targets, uint8_t tables, uint16_t nodes) {
  // The 1 stands for the statement record itself: this is asked before the statement is started,
  // while TDB_TakeEntries runs on a started one and passes 0.
  return stacksHaveRoom({1, items, targets, tables, nodes});
}

// Takes entries in bulk, or none at all when one stack is short. Unlike the single takes it does
// not clear them, so the caller must fill each one.
bool TDB_TakeEntries(TdbStatement* statement, uint16_t items, uint16_t targets, uint8_t tables, uint16_t nodes) {
  const uint32_t counts[STACKS] = {0, items, targets, tables, nodes};
  if (!stacksHaveRoom(counts)) return false;
  for (int i = ITEMS; i < STACKS; ++i) stacks[i].used += counts[i];
  statement->itemCount += items;
  statement->targetCount += targets;
  statement->tableCount += tables;
  statement->nodeCount += nodes;
  return true;
}

// Starts a statement record at the top of the statement stack. Every field is
// set here but the sort keys, the lexer and the literal space, which a record
// copied from a kept one fills only as far as its counts say.
TdbStatement* TDB_StartStatement(bool clearAll) {
  void* raw = push(stacks[STATEMENTS], false);
  if (!raw) return nullptr;
  // The braces zero the whole record; without them members lacking an initializer keep the bytes
  // of an earlier statement, which saves clearing the large arrays.
  auto* statement = clearAll ? new (raw) TdbStatement{} : new (raw) TdbStatement;
  statement->arguments = {};
  statement->nextArgument = 0;
  statement->verb = -1;
  statement->kind = 0;
  statement->slot = 0;
  statement->targetSlot = 0;
  statement->targetTable = TDB_NO_CODE;
  statement->cursor = nullptr;
  statement->indexCode = 0;
  statement->unique = false;
  statement->allFields = false;
  statement->items = static_cast<TdbValueItem*>(top(stacks[ITEMS]));
  statement->itemCount = 0;
  statement->targets = static_cast<TdbTarget*>(top(stacks[TARGETS]));
  statement->targetCount = 0;
  statement->tables = static_cast<TdbTableEntry*>(top(stacks[TABLES]));
  statement->tableCount = 0;
  statement->nodes = static_cast<TdbExprNode*>(top(stacks[NODES]));
  statement->nodeCount = 0;
  statement->condition = nullptr;
  statement->sortKeyCount = 0;
  statement->literalsUsed = 0;
  statement->closed = false;
  // The heights before this statement takes anything, to which TDB_FinishStatement returns.
  statement->marks[0] = stacks[ITEMS].used;
  statement->marks[1] = stacks[TARGETS].used;
  statement->marks[2] = stacks[TABLES].used;
  statement->marks[3] = stacks[NODES].used;
  statement->argumentKinds = nullptr;
  return statement;
}

// Statements may finish in any order, but their space returns only from the top. If A starts at
// item height 10 and takes 4, B starts at 14. Finishing A first only marks it closed, as B lies
// above it; finishing B then lowers the items to 14 and, A being closed, on to 10.
void TDB_FinishStatement(TdbStatement* statement) {
  if (!statement) return;
  statement->closed = true;
  while (stacks[STATEMENTS].used > 0) {
    TdbStatement* last = statementAt(stacks[STATEMENTS].used - 1);
    if (!last->closed) break;
    stacks[ITEMS].used = last->marks[0];
    stacks[TARGETS].used = last->marks[1];
    stacks[TABLES].used = last->marks[2];
    stacks[NODES].used = last->marks[3];
    --stacks[STATEMENTS].used;
  }
}
