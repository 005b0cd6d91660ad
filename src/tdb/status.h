#pragma once
// Statuses returned by every operation of the table database engine: 0 for
// success, a small positive number for each kind of failure.

enum TdbStatus : int {
  TDB_OK = 0,
  TDB_TOO_MANY_TABLES = 1,
  TDB_NO_ROOM = 2,
  TDB_BAD_ARGUMENT = 3,
  TDB_SLOT_EXISTS = 4,
  TDB_NO_SLOT = 5,
  TDB_TABLE_EXISTS = 6,
  TDB_NO_TABLE = 7,
  TDB_NO_FIELD = 9,
  TDB_INDEX_EXISTS = 12,
  TDB_NO_INDEX = 13,
  TDB_CALLBACK_REGISTERED = 14,
  TDB_TABLE_IN_USE = 16,
  TDB_NO_CURSOR = 17,
  TDB_DUPLICATE_KEY = 18,
  TDB_TABLE_FULL = 19,
  TDB_BEFORE_FIRST = 20,
  TDB_PAST_LAST = 21,
  TDB_NO_ROW = 23,
  TDB_LAYOUT_DIFFERS = 24,
  TDB_TABLE_BUSY = 30,
  TDB_SHORT_READ = 36,
  TDB_BAD_VERSION = 37,
  TDB_CHECK_MISMATCH = 43,
  TDB_NOT_IMAGE = 44,
  TDB_TOO_MANY_FIELDS = 47,
  TDB_READ_ONLY = 49,
};
