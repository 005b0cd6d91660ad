#pragma once
// The table catalogue: every table the game's statements name, with the fields
// they use, each field's type and width (the widest placeholder that moves it;
// fields only compared are 32-bit signed), and whether some statement reads the
// table whole. Readers, writers, the project's image writer (tools/tdbgen) and
// test databases take their layouts from here.

#include <cstdint>
#include <span>

#include "tdb/code.h"

struct dbCatalogueField {
  TdbCode code;  // as stored: "INDX" is TDB_StoredCode("INDX")
  char name[5];
  uint32_t type;  // TdbFieldType: text, signed or unsigned
  uint32_t width;
};

struct dbCatalogueTable {
  TdbCode code;
  char name[5];
  bool readWhole;  // some statement selects * from it
  std::span<const dbCatalogueField> fields;
};

// Every table in order of its stored name.
std::span<const dbCatalogueTable> dbCatalogue_Tables();
// The table of a stored code, or null.
const dbCatalogueTable* dbCatalogue_Find(TdbCode code);
// The field of a table, or null.
const dbCatalogueField* dbCatalogue_FindField(const dbCatalogueTable& table, TdbCode code);
