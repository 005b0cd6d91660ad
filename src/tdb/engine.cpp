/*
 * Keeps the single engine record, starts and stops it, and decides which slot a table lookup lands
 * in. TDB_Init has to succeed before a slot can be opened; a slot then gets a memory context of
 * its own, while its record comes from the engine's context. TDB_LookupTable goes through
 * TDB_RouteSlot, which consults the current-slot stack when the slot id is 0. The stack holds ids,
 * not pointers, so routing searches the slot list afresh, and the id of a closed slot gives null
 * unless it has been opened again.
 */
#include "tdb/engine.h"

#include "platform/runtime/print.h"
#include "tdb/condition.h"
#include "tdb/cursor.h"
#include "tdb/index.h"
#include "tdb/memory_hooks.h"
#include "tdb/plan.h"
#include "tdb/statement.h"
#include "tdb/statement_cache.h"
#include "tdb/status.h"
#include "tdb/table.h"

namespace {

TdbEngine engine{};

void destroyPools() {
  TDB_PoolDestroy(&engine.expressionNodes);
  TDB_PoolDestroy(&engine.cursors);
  TDB_PoolDestroy(&engine.plans);
  TDB_PoolDestroy(&engine.indexes);
}

}  // namespace

TdbEngine& TDB_Engine() { return engine; }

bool TDB_IsRunning() { return engine.running; }

TdbStatistics TDB_Statistics() {
  return {engine.statementsRun, engine.writeStatements, engine.rowsWritten, engine.cursorsOpened};
}

TdbInitParams* TDB_DefaultInitParams(TdbInitParams* params) {
  *params = TdbInitParams{0, 100, 20, 10, 10, 5, 5, 100, 20};
  return params;
}

int TDB_Init(const TdbInitParams* params) {
  TdbInitParams defaults;
  if (!params) params = TDB_DefaultInitParams(&defaults);
  if (engine.running) TDB_Shutdown();
  engine = TdbEngine{};
  int status = TDB_GetMemoryHooks().openContext(0, params->contextArgument, &engine.context);
  if (status != TDB_OK) return status;
  // The masks keep the low 16 bits of each count, so 65546 becomes 10. An index element has room
  // for two TdbIndexKey records besides the TdbIndex.
  const struct {
    TdbPool* pool;
    uint32_t elementSize, initial, grow;
  } pools[] = {
      {&engine.expressionNodes, sizeof(TdbExprNode), params->expressionNodes & 0xFFFF, params->expressionNodesGrow & 0xFFFF},
      {&engine.cursors, sizeof(TdbCursor), params->cursors & 0xFFFF, params->cursorsGrow & 0xFFFF},
      {&engine.plans, sizeof(TdbPlan), params->plans & 0xFFFF, params->plansGrow & 0xFFFF},
      {&engine.indexes, sizeof(TdbIndex) + 2 * sizeof(TdbIndexKey), params->indexes & 0xFFFF, params->indexesGrow & 0xFFFF},
  };
  for (const auto& made : pools) {
    status = TDB_PoolCreate(made.pool, engine.context, made.elementSize, made.initial, made.grow);
    if (status != TDB_OK) {
      PRINT_print(PRINT_GENERAL, "TDB_Init - pools could not be created\n");
      // Pools after the failing one are still zeroed from the reset above, and they go through
      // TDB_PoolDestroy as well.
      destroyPools();
      TDB_GetMemoryHooks().closeContext(engine.context);
      engine = TdbEngine{};
      return status;
    }
  }
  // Set last, because TDB_Shutdown does nothing while this is false; the failure paths above
  // therefore undo their own work.
  engine.running = true;
  return TDB_OK;
}

// A block that is too small is released before the larger one is allocated, so its contents are
// lost and pointers to it go stale. The size is recorded only after success, so a failed call
// leaves 0 and the next one allocates again.
int TDB_TakeScratch(size_t size, void** block) {
  if (size > engine.scratchSize) {
    TDB_Release(engine.context, engine.scratch, engine.scratchSize);
    engine.scratch = nullptr;
    engine.scratchSize = 0;
    const int status = TDB_AllocateUncleared(engine.context, size, &engine.scratch, "TDB_TakeScratch");
    if (status != TDB_OK) return status;
    engine.scratchSize = size;
  }
  *block = engine.scratch;
  return TDB_OK;
}

void TDB_EndScratch() {
  if (engine.scratchSize <= TDB_KEPT_SCRATCH) return;
  TDB_Release(engine.context, engine.scratch, engine.scratchSize);
  engine.scratch = nullptr;
  engine.scratchSize = 0;
}

// Closing slots gives records back to the engine's context, so that context and the pools must
// outlast them. The final reset also clears the statistics and the slot stack.
void TDB_Shutdown() {
  if (!engine.running) return;
  while (engine.slots) TDB_CloseSlot(engine.slots->id);
  TDB_ReleaseStatementPools();
  TDB_ClearStatementCache();
  TDB_Release(engine.context, engine.scratch, engine.scratchSize);
  destroyPools();
  TDB_GetMemoryHooks().closeContext(engine.context);
  engine = TdbEngine{};
}

TdbSlot* TDB_FindSlot(int32_t slotId) {
  for (TdbSlot* slot = engine.slots; slot; slot = slot->next)
    if (slot->id == slotId) return slot;
  return nullptr;
}

int TDB_OpenSlot(int32_t slotId, uint32_t contextArgument) {
  if (!engine.running || slotId == 0) return TDB_BAD_ARGUMENT;
  if (TDB_FindSlot(slotId)) return TDB_SLOT_EXISTS;
  void* context = nullptr;
  int status = TDB_GetMemoryHooks().openContext(slotId, contextArgument, &context);
  if (status != TDB_OK) return status;
  TdbSlot* slot = nullptr;
  status = TDB_AllocateArray(engine.context, 1, &slot, "TDB_OpenSlot");
  if (status != TDB_OK) {
    // The new context has no slot record to own it yet, so it must be closed here.
    TDB_GetMemoryHooks().closeContext(context);
    return status;
  }
  slot->id = slotId;
  slot->context = context;
  TdbSlot** link = &engine.slots;
  while (*link) link = &(*link)->next;
  *link = slot;
  return TDB_OK;
}

// Cursors close before the tables under them are freed. Entries for this id on the current-slot
// stack are left in place.
int TDB_CloseSlot(int32_t slotId) {
  TdbSlot* slot = TDB_FindSlot(slotId);
  if (!slot) return TDB_NO_SLOT;
  TDB_CloseSlotCursors(slot);
  while (slot->firstTable) TDB_FreeTable(slot->firstTable);
  for (TdbSlot** link = &engine.slots; *link; link = &(*link)->next)
    if (*link == slot) {
      *link = slot->next;
      break;
    }
  TDB_GetMemoryHooks().closeContext(slot->context);
  TDB_Release(engine.context, slot, sizeof(TdbSlot));
  return TDB_OK;
}

// Everything is checked before the first push, so a failure leaves the stack as it was. At depth
// 47, two pairs fit (47 + 1 + 2 = 50) and three do not. A pair's table code must not be 0, which
// would make it a plain entry.
int TDB_PushCurrentSlot(int32_t slotId, const TdbCode* tableCodes, const int32_t* slotIds) {
  if (!TDB_FindSlot(slotId)) return TDB_NO_SLOT;
  int pairs = 0;
  if (tableCodes && slotIds)
    while (tableCodes[pairs] != TDB_NO_CODE && slotIds[pairs] != -1) {
      if (!TDB_FindSlot(slotIds[pairs])) return TDB_NO_SLOT;
      ++pairs;
    }
  if (engine.slotStackDepth + 1 + pairs > TDB_SLOT_STACK_SIZE) {
    PRINT_print(PRINT_GENERAL, "TDB_PushCurrentSlot - current-slot stack full\n");
    return TDB_NO_ROOM;
  }
  engine.slotStack[engine.slotStackDepth++] = TdbSlotStackEntry{slotId, 0};
  for (int i = 0; i < pairs; ++i) engine.slotStack[engine.slotStackDepth++] = TdbSlotStackEntry{slotIds[i], tableCodes[i]};
  return TDB_OK;
}

// Pairs lie above the plain entry they were pushed with, so cutting the depth there drops them
// too: {1, 0}, {2, 0}, {3, T} becomes {1, 0}.
int TDB_PopCurrentSlot() {
  for (int i = engine.slotStackDepth - 1; i >= 0; --i)
    if (engine.slotStack[i].table == 0) {
      engine.slotStackDepth = i;
      return TDB_OK;
    }
  return TDB_NO_SLOT;
}

int32_t TDB_GetCurrentSlot() {
  for (int i = engine.slotStackDepth - 1; i >= 0; --i)
    if (engine.slotStack[i].table == 0) return engine.slotStack[i].slotId;
  return 0;
}

// Pairs are searched through the whole stack before any plain entry counts. With {1, 0}, {2, T},
// {3, 0}, table T goes to slot 2 and other tables go to slot 3.
TdbSlot* TDB_RouteSlot(int32_t slotId, TdbCode table) {
  if (slotId != 0) return TDB_FindSlot(slotId);
  for (int i = engine.slotStackDepth - 1; i >= 0; --i)
    if (table != 0 && engine.slotStack[i].table == table) return TDB_FindSlot(engine.slotStack[i].slotId);
  const int32_t current = TDB_GetCurrentSlot();
  return current ? TDB_FindSlot(current) : nullptr;
}

int TDB_LookupTable(int32_t slotId, TdbCode code, TdbTable** table) {
  *table = nullptr;
  TdbSlot* slot = TDB_RouteSlot(slotId, code);
  if (!slot) return TDB_NO_SLOT;
  *table = TDB_FindTable(slot, code);
  return *table ? TDB_OK : TDB_NO_TABLE;
}
