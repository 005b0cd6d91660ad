/*
 * Compares the table catalogue with values typed by hand. One test turns each table and field name
 * into its stored code, finds the table, then the field within it, and checks type and width. The
 * other walks the whole catalogue for its size, its name order and the marks on a few tables.
 */
#include <gtest/gtest.h>

#include <string>

#include "cmn/db_/table_catalogue.h"
#include "tdb/table.h"

namespace {

struct Expected {
  const char* table;
  const char* field;
  uint32_t type;
  // In bits: CTEA.ABBR holds 8 characters, so 8 * 8 = 64.
  uint32_t width;
};

// Values typed from the catalogue's own list.
TEST(TdbCatalogue, FieldsHaveTheWidestWidthTheirStatementsMove) {
  const Expected cases[] = {
      {"LTSK", "STRT", TDB_FIELD_SIGNED, 16},  {"LTSK", "END_", TDB_FIELD_SIGNED, 16},
      {"LTSK", "TYPE", TDB_FIELD_SIGNED, 8},   {"CARE", "AVGA", TDB_FIELD_UNSIGNED, 8},
      {"CARE", "MAXA", TDB_FIELD_SIGNED, 16},  {"LDP_", "INDX", TDB_FIELD_SIGNED, 32},  // s32/u8
      {"LDP_", "TEAM", TDB_FIELD_SIGNED, 32},  // s8/s32
      {"LRBT", "MONT", TDB_FIELD_SIGNED, 32},  {"GMDA", "SALA", TDB_FIELD_SIGNED, 32},  // s32/u32
      {"S3PT", "INDX", TDB_FIELD_SIGNED, 32},  // only compared
      {"LSTA", "INDX", TDB_FIELD_SIGNED, 8},   {"SZYV", "MONE", TDB_FIELD_SIGNED, 32},
      {"ROST", "H5__", TDB_FIELD_SIGNED, 8},   {"CGAI", "5HOL", TDB_FIELD_SIGNED, 8},
      {"LPRA", "PRAC", TDB_FIELD_TEXT, 8 * 368}, {"CTEA", "ABBR", TDB_FIELD_TEXT, 8 * 8},
  };
  for (const Expected& c : cases) {
    const dbCatalogueTable* table = dbCatalogue_Find(TDB_StoredCode(c.table));
    // Stops here on a missing table, because the next line dereferences the pointer.
    ASSERT_NE(table, nullptr) << c.table;
    const dbCatalogueField* field = dbCatalogue_FindField(*table, TDB_StoredCode(c.field));
    ASSERT_NE(field, nullptr) << c.table << "." << c.field;
    EXPECT_EQ(field->type, c.type) << c.table << "." << c.field;
    EXPECT_EQ(field->width, c.width) << c.table << "." << c.field;
  }
}

TEST(TdbCatalogue, ListsEveryTableWithItsFieldsInOrder) {
  // Has to change together with the catalogue when a table is added or dropped.
  EXPECT_EQ(dbCatalogue_Tables().size(), 65u);
  const dbCatalogueTable* roster = dbCatalogue_Find(TDB_StoredCode("ROST"));
  ASSERT_NE(roster, nullptr);
  EXPECT_TRUE(roster->readWhole);
  EXPECT_EQ(roster->fields.size(), 69u);
  EXPECT_STREQ(roster->fields.front().name, "TEAM");
  EXPECT_STREQ(roster->fields.back().name, "CAPT");
  EXPECT_FALSE(dbCatalogue_Find(TDB_StoredCode("LTSK"))->readWhole);
  EXPECT_TRUE(dbCatalogue_Find(TDB_StoredCode("LOPT"))->fields.empty());  // carried, never read
  EXPECT_EQ(dbCatalogue_Find(TDB_StoredCode("XXXX")), nullptr);
  std::string previous;
  for (const dbCatalogueTable& table : dbCatalogue_Tables()) {
    // Strictly less, so a table listed twice fails just as one out of order does.
    EXPECT_LT(previous, table.name);
    previous = table.name;
  }
}

}  // namespace
