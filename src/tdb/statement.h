#pragma once
// Statement records: what the parser makes of one statement text, taken from
// five stack pools (statements, value items, targets, table entries, condition
// nodes). A statement takes its entries from the tops of the stacks while it is
// parsed and gives them all back when it ends; a fastcursor's statement stays
// until its cursor is closed, and with it every entry above it.

#include <cstdint>
#include <span>
#include <string_view>

#include "tdb/args.h"
#include "tdb/code.h"
#include "tdb/condition.h"
#include "tdb/index.h"
#include "tdb/lexer.h"

struct TdbCursorHandle;

enum TdbStatementKind : uint8_t {
  TDB_STATEMENT_PLAIN = 0,  // select into variables, insert, update, delete
  TDB_STATEMENT_DECLARE = 1,
  TDB_STATEMENT_FASTCURSOR = 2,
  TDB_STATEMENT_CREATE_INDEX = 3,
  TDB_STATEMENT_SELECT_INTO_TABLE = 4,
  TDB_STATEMENT_DECLARE_INTO_TABLE = 5,
  TDB_STATEMENT_INSERT_ALL_SELECTED = 6,
  TDB_STATEMENT_INSERT_SELECTED = 7,
  TDB_STATEMENT_AGGREGATE = 8,
  TDB_STATEMENT_FETCH = 9,
  TDB_STATEMENT_CLOSED_FASTCURSOR = 10,
};

// A field a statement reads or writes: an item of a select or fetch, an
// assignment of an insert or update (value holds the constant), or an aggregate.
struct TdbValueItem {
  TdbOperand value;
  TdbCode tableCode;  // 0 until filled with the statement's first table
  TdbCode fieldCode;  // a code, or a position 0 to 127
  uint8_t fieldPosition;
  uint8_t aggregate;  // 0, or the token kind of count, min, max or sum
  uint8_t tablePlace;  // the item's table in the statement's plan, once resolved
};

// The "into" target of an item, parallel to the items of a select or fetch.
struct TdbTarget {
  void* address;    // null: the item has no target
  size_t capacity;  // bytes of a text or binary buffer
  int kind;         // the placeholder's token kind
  uint32_t width;   // bits
};

struct TdbTableEntry {
  TdbCode code;
  uint8_t joinKind;            // TdbJoinKind
  TdbExprNode* joinCondition;  // parsed
};

struct TdbStatement {
  std::span<const TdbArg> arguments;  // while it is parsed
  uint32_t nextArgument;
  int verb;  // the token kind of the statement's keyword, -1 for none
  uint8_t kind;
  int32_t slot;          // the slot named by "use", 0 for the current slot
  int32_t targetSlot;    // the slot of an "into" table, 0 for the statement's slot
  TdbCode targetTable;   // TDB_NO_CODE for none
  TdbCursorHandle* cursor;
  TdbCode indexCode;
  bool unique;
  bool allFields;  // "*"
  TdbValueItem* items;
  uint16_t itemCount;
  TdbTarget* targets;
  uint16_t targetCount;
  TdbTableEntry* tables;
  uint8_t tableCount;
  TdbExprNode* nodes;
  uint16_t nodeCount;
  TdbExprNode* condition;  // the parsed "where"
  TdbSortKey sortKeys[TDB_MAX_SORT_KEYS];
  uint8_t sortKeyCount;
  TdbLexer lexer;
  char literals[TDB_LITERAL_SPACE];
  uint8_t literalsUsed;
  bool closed;
  uint32_t marks[4];  // used counts of the item, target, table and node stacks when taken
  // While set, the parser stores the placeholder kind that consumed each argument.
  uint8_t* argumentKinds;
};

// Creates the five stack pools (the database manager gives 3, 127, 80, 6, 30):
// 3 when a count is 0 or a statement is still in use, 2 without memory. Pools
// already made are replaced.
int TDB_CreateStatementPools(uint32_t statements, uint32_t items, uint32_t targets,
                             uint32_t tables, uint32_t nodes);
// Gives the five blocks back through the free hook; fastcursors, whose
// statements live in them, are closed first.
void TDB_ReleaseStatementPools();

// Parses a statement text into a record from the statement pools, consuming the
// arguments in the order their placeholders stand. 2 when a pool, the literal
// space or the nesting depth runs out, 3 when an argument does not fit its
// placeholder or the count differs. A text that breaks the grammar parses into
// a statement whose codes are -1 and fails when it runs. A text parsed before
// comes from the cache of parsed statements (statement_cache.h).
int TDB_ParseStatement(std::string_view text, std::span<const TdbArg> arguments,
                       TdbStatement** statement);
// TDB_ParseStatement without the cache of parsed statements, storing the
// placeholder kind that consumed each argument in argumentKinds.
int TDB_ParseStatementRecording(std::string_view text, std::span<const TdbArg> arguments, uint8_t* argumentKinds,
                                TdbStatement** statement);
// Ends a statement: marks it closed and gives back every closed statement at the
// top of the stack with its entries.
void TDB_FinishStatement(TdbStatement* statement);
// The number of statement records in use.
uint32_t TDB_StatementsInUse();

// An argument's value as a value placeholder gives it, and the "into" target it
// makes (the argument already checked against the placeholder).
TdbOperand TDB_ArgumentOperand(int placeholder, const TdbArg& argument);
void TDB_ArgumentTarget(int placeholder, const TdbArg& argument, TdbTarget* target);

// Takes count entries of each pool for a statement at once (its entries stay
// contiguous); false, taking none, when a pool has too few.
bool TDB_TakeEntries(TdbStatement* statement, uint16_t items, uint16_t targets, uint8_t tables, uint16_t nodes);
// Whether a statement record and count entries of each pool are free, so that a
// statement of these counts could start.
bool TDB_HasRoomFor(uint16_t items, uint16_t targets, uint8_t tables, uint16_t nodes);

// Used by the parser: a fresh record at the top of the statement stack (the
// cache of parsed statements leaves its sort keys, lexer and literal space
// uncleared, filling them as far as the kept record's counts say), and one
// more entry at the top of a pool for the statement being parsed (its entries
// stay contiguous). Null when the pool is exhausted.
TdbStatement* TDB_StartStatement(bool clearAll = true);
TdbValueItem* TDB_TakeItem(TdbStatement* statement);
TdbTarget* TDB_TakeTarget(TdbStatement* statement);
TdbTableEntry* TDB_TakeTableEntry(TdbStatement* statement);
TdbExprNode* TDB_TakeNode(TdbStatement* statement);
