#pragma once
// Table packing: before a match the tables the shipped database cannot give
// back (created data, the current league, the default tables) are copied as
// table images into one buffer, packed, and kept as one compressed block while
// the database is closed; the next open puts every table back.
//
// Raw buffer: the table images one after another, as the directory gives them.
// Directory: per table of the pack list {stored code, slot, offset, size}.

#include <cstdint>
#include <span>

#include "tdb/code.h"

// The 52 tables packed, in order (stored names).
std::span<const TdbCode> dbPacker_PackList();

// No block held (one held is freed).
void dbPacker_Reset();

class dbPacker {
 public:
  // Builds the compressed block from the tables of the pack list; false (with
  // a debug print) when a table is missing or memory runs out: nothing is held.
  static bool PackTables();
  // Restores the tables from the block, if one is held, and releases it. A
  // block whose unpacked size or directory does not match its bytes, or a
  // table that does not go back, is kept and false returned: no table is lost.
  static bool UnpackTables();
  static bool HasBlock();
  // The compressed block's size, 0 without one.
  static uint32_t BlockSize();
  // The unpacked bytes of the last pack.
  static uint32_t RawSize();
  // The tables in the held block (0 without one).
  static uint32_t TableCount();
  // Test access: the held block's bytes (to damage them).
  static std::span<uint8_t> BlockBytes();
};
