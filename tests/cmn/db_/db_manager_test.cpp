/*
 * Drives the database manager through opening, packing, closing and reopening generated databases,
 * and checks the tables, the shipped-record cache and the debug prints after each step. Events go
 * straight to the manager's handler, without an event manager. Tests that run statements wrap them
 * in Acquire and Release so the manager's slot is the current one. The later tests damage an
 * archive member or the packed block, and look for both a printed report and an unharmed database.
 */
#include "cmn/db_/db_manager.h"

#include <gtest/gtest.h>

#include <cstring>
#include <span>
#include <string>
#include <vector>

#include "cmn/db_/db_cached_table.h"
#include "cmn/db_/db_defaults.h"
#include "cmn/db_/db_file_ops.h"
#include "cmn/db_/db_packer.h"
#include "cmn/db_/db_table.h"
#include "db_fixture.h"
#include "platform/events/event_manager.h"
#include "platform/files/pack.h"
#include "platform/runtime/print.h"
#include "platform/text/named_value_list.h"
#include "tdb/engine.h"
#include "tdb/execute.h"
#include "tdb/memory_hooks.h"
#include "tdb/status.h"
#include "tdb/table_image.h"

namespace {

std::string printed;
// Text from both enabled channels is added to one string, so tests search it for a fragment and
// don't compare it whole.
void capturePrint(int, const char* text) { printed += text; }

// Call this just before the step under test: it drops the text captured so far, so a later match
// can't come from an earlier print.
void captureDatabasePrints() {
  printed.clear();
  PRINT_installdevice(5, "test", capturePrint);
  PRINT_setdevice(5, true);
  PRINT_setchannel(PRINT_DATABASE, true);
  PRINT_setchannel(PRINT_GENERAL, true);
}

// The handler runs before this returns, so the event and the data it points to can be locals of
// the caller. An event without data is sent with none set.
void post(int type, const void* data = nullptr, uint16_t size = 0) {
  EventNode event{};
  event.Init(uint16_t(type));
  if (data) event.SetData(data, size);
  dbManager::OnEvent(&event);
}

// Gives 0 for a table that has been dropped, which the tests use to tell a missing table from one
// that is only empty.
uint16_t capacity(const char* stored) { return dbManager::GetTableCapacity(TDB_StoredCode(std::string_view(stored))); }

// Players the generator gives team t: 14-16 forwards, 7-8 defencemen, 3 goalies.
int playersOf(int team) { return 14 + team % 3 + 7 + team % 2 + 3; }
// Draft-pool players are cached behind the shipped ones, so they add to the same count until they
// are freed.
constexpr int DRAFT_PLAYERS = 60;

class DbManager : public DatabaseTest {};

TEST_F(DbManager, OpensTheGeneratedDatabaseAndCachesTheShippedTables) {
  WriteData(SMALL_SOURCE);
  dbManager* manager = StartManager();
  ASSERT_NE(manager, nullptr);
  EXPECT_TRUE(manager->Open());
  EXPECT_TRUE(manager->IsOpen());
  EXPECT_FALSE(manager->Open());  // event 4 while open does nothing
  // Teams 0 to 3 get 24, 26, 26 and 25 players, 101 in all, so the cache starts with 101 + 60 =
  // 161 records.
  int shipped = 0;
  for (int t = 0; t < 4; ++t) shipped += playersOf(t);
  const dbCachedTable* cache = dbCachedTable::Get();
  EXPECT_EQ(cache->Count(0), shipped + DRAFT_PLAYERS);
  EXPECT_EQ(cache->Count(4), 4);
  EXPECT_EQ(capacity("SPBT"), 0);  // dropped once cached
  // Dropping the table's data leaves its registration, so it can still be found by its stored
  // code.
  EXPECT_EQ(dbTable_FindStored(TDB_StoredCode("SPBT"))->GetCode(), TDB_StoredCode("SPBT"));
  // Every packed table is registered.
  for (TdbCode stored : dbPacker_PackList()) EXPECT_NE(dbTable_FindStored(stored), nullptr) << TDB_CodeText(stored).text;
  // A draft-pool player comes after every shipped record.
  dbBioRecord bio{}, at{};
  ASSERT_TRUE(cache->GetBio(3000, &bio));
  // Positions count from 0, so position 101 is the first one after the shipped records. The lookup
  // by index 3000 must give the same record.
  ASSERT_TRUE(cache->GetBioAt(shipped, &at));
  EXPECT_EQ(std::memcmp(&bio, &at, sizeof bio), 0);
  EXPECT_EQ(dbBio_Get(bio, dbBio::INDX), 3000u);
  EXPECT_EQ(dbBio_Get(bio, dbBio::ROOK), 0u);
  dbArenaRecord arena{};
  // The fill pattern shows whether a failed lookup writes anything to the caller's record.
  std::memset(&arena, 0x5A, sizeof arena);
  const dbArenaRecord untouched = arena;
  EXPECT_FALSE(cache->GetArena(99, &arena));
  EXPECT_EQ(std::memcmp(&arena, &untouched, sizeof arena), 0);
  ASSERT_TRUE(cache->GetArena(2, &arena));
  EXPECT_STREQ(arena.name, "Corrow Arena");
  EXPECT_EQ(arena.indexCopy, 2);
  // Free type 5 keeps the array, the count falls to the shipped one.
  dbCachedTable::Get()->Free(DB_CACHE_DRAFT_BIOS);
  EXPECT_EQ(cache->Count(0), shipped);
}

TEST_F(DbManager, PackThenOpenTwiceLeavesEveryPackedTableByteEqual) {
  WriteData(SMALL_SOURCE);
  dbManager* manager = StartManager();
  ASSERT_TRUE(manager->Open());
  // Rows added after the shipped image: a news item and a created team.
  dbManager::Acquire();
  TdbResult result{};
  ASSERT_EQ(TDB_Execute(&result, "insert into 'SWNL' set 'SWNL'.'XDNI' = %d4 and 'SWNL'.'EPYT' = %d1", 7, 3), TDB_OK);
  ASSERT_EQ(TDB_Execute(&result, "insert into 'AETC' set 'AETC'.'XDNI' = %d4 and 'AETC'.'EMNF' = %s", 0, "Made Up"),
            TDB_OK);
  dbManager::Release();
  std::vector<std::vector<uint8_t>> before;
  for (TdbCode stored : dbPacker_PackList()) before.push_back(tableImage(stored));
  // The second round packs tables that themselves came out of a block, so a loss that only shows
  // on repeating would be caught. A successful open uses the block up, and each close has to build
  // a new one.
  for (int round = 0; round < 2; ++round) {
    post(DB_EVENT_PACK_AND_CLOSE);
    EXPECT_FALSE(manager->IsOpen());
    EXPECT_TRUE(dbPacker::HasBlock());
    EXPECT_EQ(dbTable_Count(), 0);
    post(DB_EVENT_PACK_AND_CLOSE);  // closed: nothing happens
    post(DB_EVENT_OPEN);
    ASSERT_TRUE(manager->IsOpen());
    EXPECT_FALSE(dbPacker::HasBlock());
    size_t i = 0;
    for (TdbCode stored : dbPacker_PackList())
      EXPECT_EQ(tableImage(stored), before[i++]) << TDB_CodeText(stored).text << " round " << round;
  }
  EXPECT_EQ(storedRows("LNWS"), 1);
  EXPECT_EQ(storedRows("CTEA"), 1);
}

TEST_F(DbManager, TheEngineTakesItsMemoryFromTheGameHeap) {
  WriteData(SMALL_SOURCE);
  ASSERT_TRUE(StartManager()->Open());
  EXPECT_EQ(TDB_GetMemoryHooks().allocate, TDB_GameHeapMemoryHooks().allocate);
  EXPECT_EQ(TDB_GetMemoryHooks().release, TDB_GameHeapMemoryHooks().release);
}

TEST_F(DbManager, AcquireAndReleaseBalance) {
  WriteData(SMALL_SOURCE);
  ASSERT_TRUE(StartManager()->Open());
  // The slot is 0 until the first Acquire, and only the Release that brings the count back to 0
  // restores it.
  EXPECT_EQ(TDB_GetCurrentSlot(), 0);
  dbManager::Acquire();
  dbManager::Acquire();
  EXPECT_EQ(TDB_GetCurrentSlot(), DB_SLOT_ID);
  dbManager::Release();
  EXPECT_EQ(TDB_GetCurrentSlot(), DB_SLOT_ID);  // still held once
  dbManager::Release();
  EXPECT_EQ(TDB_GetCurrentSlot(), 0);
  EXPECT_EQ(dbManager::UseCount(), 0);
  dbManager::Release();  // without an acquire: the count goes negative, nothing is freed
  EXPECT_EQ(dbManager::UseCount(), -1);
  // After one Release too many, this Acquire only brings the count from -1 back to 0, so it
  // doesn't count as a hold.
  dbManager::Acquire();
  EXPECT_EQ(dbManager::UseCount(), 0);
}

TEST_F(DbManager, TheStatsDatabaseLoadsOnceAndGoesWithTheLastRelease) {
  WriteData(SMALL_SOURCE);
  ASSERT_TRUE(StartManager()->Open());
  EXPECT_EQ(capacity("SCSP"), 0);
  post(DB_EVENT_ACQUIRE_STATS);
  const uint16_t loaded = storedRows("SCSP");
  ASSERT_GT(loaded, 0);
  dbManager::Acquire();
  TdbResult result{};
  // The emptied table serves as a marker: if the second acquire loaded the data again, the rows
  // would be back.
  ASSERT_EQ(TDB_Execute(&result, "delete from 'PSCS'"), TDB_OK);
  dbManager::Release();
  post(DB_EVENT_ACQUIRE_STATS);  // held already: not loaded again
  EXPECT_EQ(storedRows("SCSP"), 0);
  post(DB_EVENT_RELEASE_STATS);
  // The first of the two releases leaves the table in place, without rows but with its capacity.
  // The second drops it.
  EXPECT_GT(capacity("SCSP"), 0);
  post(DB_EVENT_RELEASE_STATS);
  EXPECT_EQ(capacity("SCSP"), 0);
  EXPECT_EQ(capacity("S3ST"), 0);
}

TEST_F(DbManager, NewLeagueTablesFollowTheModeAndScheduleLength) {
  WriteData(SMALL_SOURCE);
  dbManager* manager = StartManager();
  ASSERT_TRUE(manager->Open());
  struct Case {
    int mode;
    int length;
    uint16_t games;  // three league teams: length × 3 / 2 games, the odd one left without a partner
    uint16_t lpss, lpps;
  };
  // 58 × 3 / 2 is 87 and 82 × 3 / 2 is 123, while 29 × 3 / 2 rounds down to 43. The cases share
  // one manager, so each call must replace the previous league's tables. Mode 2 comes last because
  // the draft-pick check after the loop depends on it.
  const Case cases[] = {{1, 58, 87, 1200, 640}, {1, 29, 43, 1200, 640}, {2, 82, 123, 24000, 12800}};
  for (const Case& c : cases) {
    NamedValueList settings;
    settings.SetInt("MODE", c.mode);
    settings.SetInt("SCHEDULE LENGTH", c.length);
    EXPECT_TRUE(manager->CreateLeagueTables(settings));
    settings.Free();
    EXPECT_EQ(manager->LeagueMode(), c.mode);
    EXPECT_EQ(storedRows("LSCH"), c.games) << c.mode << "/" << c.length;
    EXPECT_EQ(capacity("LPSS"), c.lpss);
    EXPECT_EQ(capacity("LPPS"), c.lpps);
  }
  EXPECT_EQ(storedRows("LDP_"), 150);  // mode 2 rebuilt the draft picks
  // ClearMode reports false here although the mode does go back to 0.
  EXPECT_FALSE(manager->ClearMode());
  EXPECT_EQ(manager->LeagueMode(), 0);
}

TEST_F(DbManager, SnapshotAndRestoreGiveBackTheRosters) {
  WriteData(SMALL_SOURCE);
  ASSERT_TRUE(StartManager()->Open());
  const std::vector<uint8_t> roster = tableImage(TDB_StoredCode("ROST"));
  // The snapshot has to come before the delete. The restore must bring back the same bytes and not
  // just the same number of rows.
  post(DB_EVENT_SNAPSHOT);
  dbManager::Acquire();
  TdbResult result{};
  ASSERT_EQ(TDB_Execute(&result, "delete from 'TSOR'"), TDB_OK);
  dbManager::Release();
  EXPECT_EQ(storedRows("ROST"), 0);
  post(DB_EVENT_RESTORE);
  EXPECT_EQ(tableImage(TDB_StoredCode("ROST")), roster);
}

TEST_F(DbManager, TheDefaultRosterReloadMarksItsTables) {
  WriteData(SMALL_SOURCE);
  ASSERT_TRUE(StartManager()->Open());
  const uint16_t rosterRows = storedRows("ROST");
  post(DB_EVENT_ROSTER_DB);
  EXPECT_EQ(storedRows("ROST"), rosterRows);
  EXPECT_TRUE(dbTable_FindStored(TDB_StoredCode("ROST"))->IsChanged());
  EXPECT_TRUE(dbTable_FindStored(TDB_StoredCode("FREE"))->IsChanged());
  // The event carries one byte that selects the options table: 1 marks LOPT and leaves OPTS
  // unmarked.
  const uint8_t which = 1;
  post(DB_EVENT_MARK_OPTIONS, &which, 1);
  EXPECT_TRUE(dbTable_FindStored(TDB_StoredCode("LOPT"))->IsChanged());
  EXPECT_FALSE(dbTable_FindStored(TDB_StoredCode("OPTS"))->IsChanged());
}

TEST_F(DbManager, ARosterImportFromMemoryReplacesTheRostersUnmarked) {
  WriteData(SMALL_SOURCE);
  ASSERT_TRUE(StartManager()->Open());
  tools::DatabaseSource source;
  std::string error;
  std::vector<BigfMember> images;
  // Building the images again from the same source gives the roster database as plain bytes, with
  // the row count the opened database started from.
  ASSERT_TRUE(tools::readDatabaseSource(SMALL_SOURCE, &source, &error));
  ASSERT_TRUE(tools::buildDatabaseImages(source, &images, &error)) << error;
  std::vector<uint8_t> roster;
  for (const BigfMember& member : images)
    if (member.name == "zyvrost.tdb") roster = member.data;
  const uint16_t rosterRows = storedRows("ROST");
  dbManager::Acquire();
  TdbResult result{};
  ASSERT_EQ(TDB_Execute(&result, "delete from 'TSOR'"), TDB_OK);
  dbManager::Release();
  // Starts from a cleared mark, so the last check speaks for the import alone. Unlike the default
  // roster reload, an import leaves the table unmarked.
  dbTable_FindStored(TDB_StoredCode("ROST"))->ClearChanged();
  // Cut short: refused, the rosters stay as they are.
  captureDatabasePrints();
  // The reference holds just a pointer and a size, so the roster bytes must stay alive while the
  // event is handled. The rows were deleted first, so a count still at 0 shows that the cut image
  // added nothing.
  const dbImageRef cut{roster.data(), uint32_t(roster.size() / 3)};
  post(DB_EVENT_IMPORT_ROSTER, &cut, sizeof cut);
  EXPECT_EQ(storedRows("ROST"), 0);
  EXPECT_NE(printed.find("dbManager::ImportTablesFromDb"), std::string::npos) << printed;
  const dbImageRef whole{roster.data(), uint32_t(roster.size())};
  post(DB_EVENT_IMPORT_ROSTER, &whole, sizeof whole);
  EXPECT_EQ(storedRows("ROST"), rosterRows);
  EXPECT_FALSE(dbTable_FindStored(TDB_StoredCode("ROST"))->IsChanged());
}

TEST_F(DbManager, TheFullDefaultDatabaseOpensPacksAndComesBack) {
  WriteData(DefaultSource());
  dbManager* manager = StartManager();
  ASSERT_TRUE(manager->Open());
  EXPECT_EQ(storedRows("STEA"), 93);
  EXPECT_EQ(dbCachedTable::Get()->Count(4), 93);
  for (int t = 0; t < 93; ++t) {
    dbManager::Acquire();
    // Each team's cursor is closed before the next one is declared and before the slot is
    // released.
    TdbCursorHandle cursor;
    TdbResult result{};
    TDB_Execute(&result, "declare %c cursor for select * from 'TSOR' where 'TSOR'.'MAET' = %d4", &cursor, t);
    EXPECT_GE(result.rows, 24) << t;
    EXPECT_LE(result.rows, 40) << t;
    TDB_CloseCursor(&cursor);
    dbManager::Release();
  }
  captureDatabasePrints();
  ASSERT_TRUE(manager->PackAndClose());
  EXPECT_NE(printed.find("packed 52 tables"), std::string::npos) << printed;
  // The bounded search packs the tables no larger than the whole-chain one.
  const std::span<uint8_t> block = dbPacker::BlockBytes();
  // The block must be read before the next open, which uses it up. It has to unpack to exactly the
  // recorded raw size.
  std::vector<uint8_t> raw(dbPacker::RawSize());
  ASSERT_EQ(PACK_unpack(block.data(), block.size(), raw.data(), raw.size()), raw.size());
  // Packing with a null destination yields only the size, which is enough for the comparison.
  EXPECT_LE(block.size(), size_t(PACK_packsmall(raw.data(), int32_t(raw.size()), nullptr, false)));
  ASSERT_TRUE(manager->Open());
  EXPECT_EQ(storedRows("GMDA"), 30);
}

// Hostile input: each refused with a debug print, the database as it was.
TEST_F(DbManager, AShippedImageCutShortIsReported) {
  // The change is passed as a plain function pointer, so the lambda can't capture anything and
  // finds the member by its fixed name.
  WriteData(SMALL_SOURCE, defaultTuning(), [](std::vector<BigfMember>& images) {
    for (BigfMember& member : images)
      if (member.name == "GelvaroPC.tdb") member.data.resize(member.data.size() / 2);
  });
  captureDatabasePrints();
  EXPECT_FALSE(StartManager()->Open());
  EXPECT_NE(printed.find("dbFileOps_LoadImage - GelvaroPC.tdb"), std::string::npos) << printed;
}

TEST_F(DbManager, ASideImageWithABadCheckLeavesTheDatabaseAsItWas) {
  WriteData(SMALL_SOURCE, defaultTuning(), [](std::vector<BigfMember>& images) {
    for (BigfMember& member : images)
      if (member.name == "zyvstats.tdb") member.data[member.data.size() / 2] ^= 0x55;
  });
  // Opening still succeeds because the stats image isn't read until the stats are acquired.
  ASSERT_TRUE(StartManager()->Open());
  captureDatabasePrints();
  post(DB_EVENT_ACQUIRE_STATS);
  EXPECT_NE(printed.find("zyvstats.tdb"), std::string::npos) << printed;
  for (const char* table : {"SCPG", "SCPP", "SCSG", "SCSP", "S3PT", "S3ST"}) EXPECT_EQ(capacity(table), 0) << table;
  // The side slot must be gone after the failed load as well.
  EXPECT_EQ(TDB_FindSlot(DB_SIDE_SLOT), nullptr);
}

TEST_F(DbManager, APackedBlockThatDoesNotMatchIsKeptAndReported) {
  WriteData(SMALL_SOURCE);
  dbManager* manager = StartManager();
  ASSERT_TRUE(manager->Open());
  ASSERT_TRUE(manager->PackAndClose());
  // The header's unpacked size no longer matches the tables' directory.
  std::span<uint8_t> block = dbPacker::BlockBytes();
  // Makes sure the byte changed below lies inside the block.
  ASSERT_GT(block.size(), 8u);
  block[4] ^= 0x01;
  captureDatabasePrints();
  EXPECT_FALSE(manager->Open());
  // A successful open would have used the block up. Here it has to survive, since it holds the
  // only packed copy of the tables.
  EXPECT_TRUE(dbPacker::HasBlock());  // nothing lost
  EXPECT_NE(printed.find("dbPacker::UnpackTables"), std::string::npos) << printed;
  EXPECT_EQ(storedRows("RULE"), 1);  // the shipped database and its defaults are there
}

TEST_F(DbManager, UnpackWithoutAPackDoesNothing) {
  // The packer's block isn't tied to a manager, so one left by an earlier test is cleared first.
  // Having nothing to unpack counts as success.
  dbPacker_Reset();
  EXPECT_TRUE(dbPacker::UnpackTables());
  EXPECT_FALSE(dbPacker::HasBlock());
}

}  // namespace
