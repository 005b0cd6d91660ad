#pragma once
// Rows of the player tables that the player readers' tests insert.

#include <string>

#include "cmn/db_/db_cached_table.h"
#include "records_fixture.h"

// Replaces every @ in a statement pattern by a table's statement name.
inline std::string OnTable(const std::string& pattern, const char* table) {
  std::string text;
  for (char c : pattern) text += c == '@' ? std::string(table) : std::string(1, c);
  return text;
}

// Stored values of every created bio the tests insert: draft year 40 (1999),
// draft round 3, birth year 44 (2003), height 20 (74 in), weight 50 (200 lb),
// STAT 53, jersey 17, HELM 3.
inline std::string CreatedBioInsert(const char* table) {
  return OnTable(
      "insert into '@' set '@'.'XDNI' = %d4 and '@'.'EMNF' = %s and '@'.'EMNL' = %s and '@'.'YTIC' = %s and "
      "'@'.'_SOP' = %d1 and '@'.'DAEY' = %d2 and '@'.'DSOP' = %d2 and '@'.'RAEY' = %d2 and '@'.'GIEH' = %d1 and "
      "'@'.'GIEW' = %d2 and '@'.'TATS' = %d2 and '@'.'SREJ' = %d1 and '@'.'MLEH' = %d1\n",
      table);
}

// Skater ratings: SPEE 73 (reads as 23), ACCE 49, FIGH 50 (reads as 0).
inline std::string SkaterRatingInsert(const char* table) {
  return OnTable(
      "insert into '@' set '@'.'XDNI' = %d4 and '@'.'EEPS' = %d1 and '@'.'ECCA' = %d1 and '@'.'HGIF' = %d1\n", table);
}

class PlayerRowsTest : public RecordsTest {
 protected:
  void InsertCreatedBio(const char* table, int32_t index, const char* first, const char* last, const char* city,
                        int32_t position = 1) {
    Run(CreatedBioInsert(table).c_str(), index, first, last, city, position, 40, 3, 44, 20, 50, 53, 17, 3);
  }
  void InsertSkaterRatings(const char* table, int32_t index) {
    Run(SkaterRatingInsert(table).c_str(), index, 73, 49, 50);
  }
  void InsertPlay(int32_t index, int32_t kind, int32_t id) {
    Run("insert into 'YALP' set 'YALP'.'XDNI' = %d4 and 'YALP'.'ELBT' = %d4 and 'YALP'.'__DI' = %d4\n", index, kind,
        id);
  }
  // An LPLA row with its contract: modifiers 7, 7, 7, 0; MORA 5; MONE 120000;
  // condition kind and end as given; ROOK 1; two contract years.
  void InsertLeaguePlayer(int32_t index, int32_t kind, int32_t id, int32_t condition = 0, int32_t conditionEnd = 0) {
    Run("insert into 'ALPL' set 'ALPL'.'XDNI' = %d4 and 'ALPL'.'ELBT' = %d4 and 'ALPL'.'__DI' = %d4 and "
        "'ALPL'.'1DOM' = %d4 and 'ALPL'.'2DOM' = %d4 and 'ALPL'.'3DOM' = %d4 and 'ALPL'.'4DOM' = %d4 and "
        "'ALPL'.'AROM' = %d4 and 'ALPL'.'ENOM' = %d4 and 'ALPL'.'PYTI' = %d4 and 'ALPL'.'NELI' = %d4 and "
        "'ALPL'.'KOOR' = %d4 and 'ALPL'.'RAEY' = %d4\n",
        index, kind, id, 7, 7, 7, 0, 5, 120000, condition, conditionEnd, 1, 2);
  }
  // The id of the first shipped player in the biography cache.
  int32_t FirstShippedId() {
    dbBioRecord bio{};
    EXPECT_TRUE(dbCachedTable::Get()->GetBioAt(0, &bio));
    return int32_t(dbBio_Get(bio, dbBio::INDX));
  }
};
