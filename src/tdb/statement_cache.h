#pragma once
// Parsed statements kept by their text, so that a statement run again (a fetch
// in a loop, the same insert for every row) is not lexed and parsed again. A
// text is parsed once more with marker arguments to find where each argument
// lands in the record (an item's value, a condition operand, an "into" target,
// the cursor handle); a later run of the same text copies the kept record and
// puts its own arguments there. Texts whose placeholders shape the statement
// (%r4, %E, %S, %i) are never kept. The cache holds a bounded number of texts,
// a newer text taking the place of an older one of the same hash. A kept fetch
// runs without a statement record at all (TDB_FetchFromCache).

#include <span>
#include <string_view>

#include "tdb/args.h"

struct TdbCursorHandle;
struct TdbStatement;
struct TdbTarget;
struct TdbValueItem;

// The most targets a fetch run without a statement record may have.
constexpr size_t TDB_MAX_CACHED_FETCH_TARGETS = 64;

// A kept fetch text with one call's arguments in place.
struct TdbCachedFetch {
  TdbCursorHandle* cursor;
  std::span<TdbValueItem> items;       // kept with the text, resolved in place
  std::span<const TdbTarget> targets;  // the kept targets with this call's addresses
  uint64_t* resolvedFor;               // the serial of the cursor the items were last resolved for
};

// The statement of a kept text with these arguments, or null when the text is
// not kept or the arguments differ in number or type from the kept ones.
TdbStatement* TDB_StatementFromCache(std::string_view text, std::span<const TdbArg> arguments);
// A kept fetch text with these arguments, its targets written into space: false
// when the text is not a kept fetch, the arguments differ from the kept ones, or
// the statement pools have no room for the record the text would take (so that
// such a fetch fails as a parsed one does).
bool TDB_FetchFromCache(std::string_view text, std::span<const TdbArg> arguments,
                        std::span<TdbTarget, TDB_MAX_CACHED_FETCH_TARGETS> space, TdbCachedFetch* fetch);
// Keeps a text that has just parsed without failure (nothing when it cannot be kept).
void TDB_CacheStatement(std::string_view text, std::span<const TdbArg> arguments);
// Whether TDB_CacheStatement would try to keep the text: not too long, not too
// many arguments, no placeholder that shapes the statement.
bool TDB_MayCacheStatement(std::string_view text, std::span<const TdbArg> arguments);
// Gives back every kept text (when the engine shuts down).
void TDB_ClearStatementCache();
// The number of texts kept.
uint32_t TDB_CachedStatements();
