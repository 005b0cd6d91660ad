#pragma once
// The engine's state: the open database slots in order of opening, the
// current-slot stack that routes tables to slots, and the engine's pools. The
// engine has no threads and no locks; the game calls it from the main thread.

#include <cstdint>

#include "tdb/code.h"
#include "tdb/pool.h"

struct TdbTable;
struct TdbCursor;

struct TdbSlot {
  TdbSlot* next;
  TdbTable* firstTable;
  int32_t id;  // never 0: 0 means the current slot
  void* context;
  uint8_t state;
};

// Start-up parameters: the memory-context argument and the initial and grow
// counts of the expression-node, cursor, query-plan and index pools.
struct TdbInitParams {
  uint32_t contextArgument;
  uint32_t expressionNodes, expressionNodesGrow;
  uint32_t cursors, cursorsGrow;
  uint32_t plans, plansGrow;
  uint32_t indexes, indexesGrow;
};

constexpr int TDB_SLOT_STACK_SIZE = 50;

struct TdbSlotStackEntry {
  int32_t slotId;
  TdbCode table;  // 0: the slot is current for every table
};

struct TdbEngine {
  bool running;
  void* context;
  TdbSlot* slots;
  TdbSlotStackEntry slotStack[TDB_SLOT_STACK_SIZE];
  int slotStackDepth;
  TdbPool expressionNodes;
  TdbPool cursors;
  TdbPool plans;
  TdbPool indexes;
  TdbCursor* openCursors;  // newest first
  uint64_t cursorsOpened;
  // Statements run (fetches included) and, of them, the inserts, updates and
  // deletes; rows each of those wrote.
  uint64_t statementsRun;
  uint64_t writeStatements;
  uint64_t rowsWritten;
  // Working space of the join sorts, kept between statements so that a list
  // sorted again reuses its pages (blocks up to TDB_KEPT_SCRATCH bytes).
  void* scratch;
  size_t scratchSize;
};

constexpr size_t TDB_KEPT_SCRATCH = 1 << 20;

TdbEngine& TDB_Engine();
bool TDB_IsRunning();

// What the engine has done since it started: a caller takes two readings and
// compares them.
struct TdbStatistics {
  uint64_t statements;       // every statement run, fetches included
  uint64_t writeStatements;  // inserts, updates and deletes (of rows or of selected rows)
  uint64_t rowsWritten;      // rows those inserted, changed or deleted
  uint64_t cursorsOpened;
};
TdbStatistics TDB_Statistics();
// A working block of at least size bytes, uncleared, until TDB_EndScratch; 2
// without room. One user at a time.
int TDB_TakeScratch(size_t size, void** block);
void TDB_EndScratch();

TdbInitParams* TDB_DefaultInitParams(TdbInitParams* params);
// Empties the slot list and the stack, opens the engine's memory context and
// creates the four pools. A running engine is shut down first.
int TDB_Init(const TdbInitParams* params);
// Closes every slot, the statement pools and the engine's pools and context.
void TDB_Shutdown();

// Appends a new empty slot; 3 for id 0, 4 when the id is open.
int TDB_OpenSlot(int32_t slotId, uint32_t contextArgument);
// Closes the slot's cursors, drops its tables and frees it; 5 when not open.
int TDB_CloseSlot(int32_t slotId);
// Pushes {slot, 0}, then one {slotIds[i], tableCodes[i]} entry per pair until
// either list holds -1; 5 for an unknown slot, 2 when the stack would overflow.
int TDB_PushCurrentSlot(int32_t slotId, const TdbCode* tableCodes, const int32_t* slotIds);
// Removes entries down to and including the topmost plain entry; 5 without one.
int TDB_PopCurrentSlot();
// The slot id of the topmost plain entry, or 0.
int32_t TDB_GetCurrentSlot();

TdbSlot* TDB_FindSlot(int32_t slotId);
// The slot that holds a table: the given slot, or for 0 the one the stack routes
// the table to. Null when there is none.
TdbSlot* TDB_RouteSlot(int32_t slotId, TdbCode table);
// The table of a code as a statement sees it: 5 without a slot, 7 without the table.
int TDB_LookupTable(int32_t slotId, TdbCode code, TdbTable** table);
