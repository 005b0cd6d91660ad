/*
 * Checks that League_IsActive follows the object in the shared league holder, and that a reader
 * takes a database manager reference when built and gives it back when destroyed.
 */
#include "cmn/league/records/league_reader_writer.h"

#include "records_fixture.h"

using LeagueReaderWriter = RecordsTest;

TEST_F(LeagueReaderWriter, LeagueIsActiveFollowsWhatTheHolderHolds) {
  EXPECT_FALSE(League_IsActive());  // empty holder
  EnterLeague(false);                // the created-data object
  EXPECT_FALSE(League_IsActive());
  EnterLeague(true);                 // a season mode
  EXPECT_TRUE(League_IsActive());
  LeaveLeague();
  League_DestroyHolder();
  EXPECT_FALSE(League_IsActive());  // no holder at all
  // Put back so that code run after this test finds a holder again.
  ASSERT_TRUE(League_CreateHolder());
}

TEST_F(LeagueReaderWriter, AReaderHoldsOneManagerReferenceForItsLife) {
  const int before = dbManager::UseCount();
  {
    LeagueReaderWriterMixin reader;
    EXPECT_EQ(dbManager::UseCount(), before + 1);
  }
  EXPECT_EQ(dbManager::UseCount(), before);
}
