#pragma once
// Database images (".tdb"): the reader that loads every table of an image, or
// the tables a list names, into a slot. It pulls bytes through callbacks, so it
// does not know where the image comes from; TDB_MemoryFileOps reads an image
// held in memory.

#include <cstddef>
#include <cstdint>

#include "tdb/code.h"

struct TdbTable;

// The block the reader owns and hands to every callback: the caller's pointer
// from the callback table and room for the callbacks' own state.
struct TdbFileContext {
  void* user;
  uint64_t state[7];
};

struct TdbFileOps {
  int (*open)(TdbFileContext* context, uint32_t zero, const char* name, uint32_t one);
  int (*close)(TdbFileContext* context);
  // Reads up to count bytes, storing how many arrived.
  int (*read)(TdbFileContext* context, void* destination, uint32_t count, uint32_t* bytesRead);
  int (*write)(TdbFileContext* context, const void* source, uint32_t count, uint32_t* bytesWritten);
  // Moves the read position forward by count bytes.
  int (*skip)(TdbFileContext* context, uint32_t count);
  int (*spare)(TdbFileContext* context);
  void* user;  // copied into the context's user pointer
};

enum TdbLoadMode : int {
  TDB_LOAD_REPLACE = 0,          // existing tables of the image are replaced
  TDB_LOAD_ADD = 1,              // 6 when a table exists
  TDB_LOAD_MERGE = 2,            // rows added to an existing table of the same layout
  TDB_LOAD_EMPTY_AND_MERGE = 3,  // an existing table's rows deleted first
};

// The reader's state: the running checks of the header and directory and of the
// current table, the callbacks, the read position and the context block.
struct TdbImageReader {
  uint32_t headerCrc;
  uint32_t tableCrc;
  // Past the directory only the table register is checked again, so only it runs.
  bool inTables;
  const TdbFileOps* ops;
  uint64_t position;
  TdbFileContext context;
  const char* name;
};

// Reads exactly count bytes (36 when fewer arrive) and feeds them to the checks:
// the header register until the directory check, the table register after it.
int TDB_ReadChecked(TdbImageReader* reader, void* destination, uint32_t count);

// Loads every table of the image into an open slot (5 for an unknown one).
int TDB_LoadImage(int32_t slotId, const char* name, int mode, const TdbFileOps* ops);
// With a list of codes ended by -1 only those tables are read (7 when one is not
// in the directory); without one every table is. A table whose body check fails
// is dropped and the load stops with 43; tables loaded before it stay.
int TDB_LoadImageFromStream(int32_t slotId, const TdbCode* codes, const char* name, int mode, const TdbFileOps* ops);

// Adds the rows of an image table to an existing table of the same layout: 49
// for a read-only table, 19 without room, 24 for another layout, 18 when a
// unique index refuses a row.
int TDB_MergeTable(TdbTable* existing, const TdbTable* image);

// An image held in memory, read through TDB_MemoryFileOps (user: the image).
struct TdbMemoryImage {
  const void* data;
  size_t size;
};
TdbFileOps TDB_MemoryFileOps(const TdbMemoryImage* image);
