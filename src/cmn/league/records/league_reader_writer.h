#pragma once
// The base of every league reader and writer: it holds a reference on the
// database manager while it lives and owns the cursor handle its cursor
// statements pass as %c. League_IsActive chooses, at every call, between the
// league copies of the tables and the shipped and created ones.

#include <functional>

#include "tdb/code.h"
#include "tdb/cursor.h"

class LeagueReaderWriterMixin {
 public:
  LeagueReaderWriterMixin();
  virtual ~LeagueReaderWriterMixin();
  LeagueReaderWriterMixin(const LeagueReaderWriterMixin&) = delete;
  LeagueReaderWriterMixin& operator=(const LeagueReaderWriterMixin&) = delete;

  // Attach and release the history statistics database (database events 10
  // and 11, posted at once).
  void OpenHistoryStats();
  void CloseHistoryStats();
  bool HistoryOpen() const { return historyOpen; }

 protected:
  // The one cursor this object holds at a time.
  TdbCursorHandle* cursor = nullptr;
  bool historyOpen = false;
};

// True while a season mode is the current league.
bool League_IsActive();

// Runs an insert into the league table; when the table is full it grows by
// a quarter (at least 128 rows, at most to 65,535) and the insert runs once more. The engine's status of the insert.
int League_InsertGrowing(TdbCode table, const std::function<int()>& insert);
// Grows the league table as League_InsertGrowing does; false when it cannot.
bool League_GrowTable(TdbCode table);
