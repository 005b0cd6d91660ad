/*
 * Saves a small league's tables to one file per list type, loads them back, and checks that a good
 * file restores the tables byte for byte while a refused one changes nothing. Most tests follow
 * the same path: take the images, save, change the tables so a restore can be seen, then load the
 * file as it is or after damaging it. The fixture holds the database from set-up to tear-down, so
 * statements can run directly. The file callbacks and the list of seen events outlive a single
 * test, so the fixture resets both.
 */
#include "cmn/db_/db_league_file.h"

#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "cmn/db_/db_table.h"
#include "db_fixture.h"
#include "fuzz_seed.h"
#include "platform/events/event_manager.h"
#include "platform/files/fileloc.h"
#include "platform/memory/memory.h"
#include "platform/text/named_value_list.h"
#include "tdb/execute.h"
#include "tdb/status.h"
#include "tdb/table_image.h"

namespace {

namespace fs = std::filesystem;

std::vector<int> seenEvents;
// Keeps only types 18 to 21, the ones a save or a load is checked for, so a test can compare the
// whole list and notice a missing or repeated event.
void recordEvent(EventNode* event) {
  if (event->type >= 18 && event->type <= 21) seenEvents.push_back(event->type);
}

// Every table image of a type's list.
std::vector<std::vector<uint8_t>> listImages(int type) {
  // The images follow the order of the type's list, and a table the slot lacks gives an empty one,
  // so two results for the same type compare position by position.
  int count = 0;
  const TdbCode* list = dbLeagueFile_Tables(type, &count);
  std::vector<std::vector<uint8_t>> images;
  for (int i = 0; i < count; ++i) images.push_back(tableImage(list[i]));
  return images;
}

std::vector<uint8_t> readBytes(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

void writeBytes(const fs::path& path, const std::vector<uint8_t>& bytes) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
}

// The file's first four bytes hold the sum of the bytes from offset 4 on, low byte first: a sum of
// 0x1234 is stored as 34 12 00 00. Without this step a deliberately changed file would fail on its
// checksum and never reach the checks behind it.
void mendChecksum(std::vector<uint8_t>& bytes) {
  uint32_t sum = 0;
  for (size_t i = 4; i < bytes.size(); ++i) sum += bytes[i];
  for (int i = 0; i < 4; ++i) bytes[i] = uint8_t(sum >> (8 * i));
}

// A change to the type's tables after a save, which a load must undo.
void changeTables(int type) {
  // Statements spell a table's stored code backwards: 'TSOR' is ROST and 'HCSL' is LSCH. Type 0
  // needs its own statement, the other types are changed through the schedule. The slot must
  // already be current, which the fixture's Acquire provides.
  TdbResult result{};
  const int status = TDB_Execute(&result, type == 0 ? "delete from 'TSOR'\n" : "delete from 'HCSL'\n");
  ASSERT_EQ(status, TDB_OK);
}

// Write callbacks that fail after a number of bytes, as a save killed half-way.
uint32_t writeBudget = 0;
// Passes on only as many bytes as the budget still allows and fails once a request is cut. With a
// budget of 100, a request for 516 bytes writes 100, leaves 0 and reports failure. The budget runs
// down across calls, so it has to be set again before each save.
int failingWrite(const void* buffer, uint32_t n, uint32_t* count) {
  const uint32_t taken = std::min(n, writeBudget);
  writeBudget -= taken;
  dbLeagueFile_DefaultOps().write(buffer, taken, count);
  return taken == n ? 0 : DB_LEAGUE_FILE_FAILED;
}

class LeagueFile : public DatabaseTest {
 protected:
  void SetUp() override {
    DatabaseTest::SetUp();
    // The archives must be on disk before the manager opens. Mode 1 with a schedule length of 29
    // then gives the three league teams 29 × 3 / 2 = 43 games, so emptying the schedule really
    // changes the tables.
    WriteData(SMALL_SOURCE);
    ASSERT_TRUE(CNSMem::Init());
    CNSMem::Get(0);
    EVMGR_create();
    dbManager* manager = StartManager();
    ASSERT_TRUE(manager->Open());
    NamedValueList settings;
    settings.SetInt("MODE", 1);
    settings.SetInt("SCHEDULE LENGTH", 29);
    ASSERT_TRUE(manager->CreateLeagueTables(settings));
    settings.Free();
    EVMGR_get()->AddHandler(recordEvent, 1);
    FILELOC_initfolders();
    folder = FILELOC_makepath(FILELOC_DB, false);
    fs::create_directories(folder);
    // The list is shared by all the tests here, so events from an earlier test or from the set-up
    // above must not be left in it.
    seenEvents.clear();
    dbManager::Acquire();
  }
  // Gives back the hold before the base class destroys the manager, and restores the default
  // callbacks even when a test stopped early with its own still set. The event manager goes last
  // because it was created before the database manager.
  void TearDown() override {
    dbManager::Release();
    dbLeagueFile_SetOps(nullptr);
    EVMGR_get()->RemoveHandler(recordEvent);
    DatabaseTest::TearDown();
    EVMGR_destroy();
  }
  fs::path folder;
  dbLeagueFile file;
};

// Event 19 follows a load of type 0 and event 21 a load of the others; the matching save events
// are 18 and 20.
struct ListCase {
  int type;
  const char* extension;
  int tables;
  int loadEvent;
};

TEST_F(LeagueFile, EachListRoundTripsThroughItsFile) {
  const ListCase cases[] = {{0, ".exh", 20, 19}, {1, ".sea", 26, 21}, {2, ".pla", 24, 21}, {3, ".tou", 26, 21},
                            {4, ".int", 26, 21}, {5, ".dyn", 32, 21}, {6, ".swd", 26, 21}, {7, ".fin", 26, 21},
                            {8, ".ger", 26, 21}};
  for (const ListCase& c : cases) {
    SCOPED_TRACE(c.type);
    int count = 0;
    ASSERT_NE(dbLeagueFile_Tables(c.type, &count), nullptr);
    EXPECT_EQ(count, c.tables);
    const auto saved = listImages(c.type);
    seenEvents.clear();
    ASSERT_EQ(file.Save(c.type, "Round"), 0);
    EXPECT_EQ(seenEvents, std::vector<int>{c.type == 0 ? 18 : 20});
    // The exact size shows that the images lie back to back after the header, with no padding or
    // trailer.
    size_t expected = DB_LEAGUE_FILE_HEADER;
    for (const auto& image : saved) expected += image.size();
    EXPECT_EQ(fs::file_size(folder / (std::string("Round") + c.extension)), expected);
    changeTables(c.type);
    // Makes sure the change took effect; otherwise the comparison after the load would pass even
    // if the load did nothing.
    ASSERT_TRUE(listImages(c.type) != saved);
    seenEvents.clear();
    ASSERT_EQ(file.Load(c.type, "Round"), 0);
    EXPECT_EQ(seenEvents, std::vector<int>{c.loadEvent});
    EXPECT_TRUE(listImages(c.type) == saved);
  }
  // Type 9 is one past the last list. It gives no list, accepts a null count pointer and makes a
  // save fail.
  EXPECT_EQ(dbLeagueFile_Tables(9, nullptr), nullptr);
  EXPECT_EQ(file.Save(9, "Round"), 1);
}

TEST_F(LeagueFile, CountAndGetNameSeeOnlyTheirExtension) {
  // One byte of content is enough, since counting goes by file name. The name ending in .dyn.tmp
  // must not count as a .dyn file.
  for (const char* name : {"alpha.dyn", "beta.dyn", "gamma.sea", "delta.dyn.tmp"}) writeBytes(folder / name, {1});
  EXPECT_EQ(file.Count(5), 2);
  EXPECT_EQ(file.Count(1), 1);
  EXPECT_EQ(file.Count(0), 0);
  EXPECT_EQ(file.Count(9), 0);
  EXPECT_EQ(file.Count(-1), 0);

  std::vector<std::string> names;
  for (int n = 0; n < 2; ++n) {
    char out[32] = "untouched";
    EXPECT_EQ(file.GetName(5, n, out, sizeof out), 0);
    names.push_back(out);
  }
  // Sorted because the order in which the folder lists its files is not part of the check.
  std::sort(names.begin(), names.end());
  EXPECT_EQ(names, (std::vector<std::string>{"alpha", "beta"}));

  struct Case {
    int type, n;
    size_t capacity;
    const char* expected;
  };
  // The capacity includes the terminator, so 3 leaves room for "ga" and 1 for an empty string. A
  // number past the only .sea file, a negative number or an unknown type leaves the buffer
  // untouched.
  const Case cases[] = {{1, 0, 32, "gamma"}, {1, 0, 3, "ga"},         {1, 0, 1, ""},
                        {1, 1, 32, "untouched"}, {9, 0, 32, "untouched"}, {1, -1, 32, "untouched"}};
  for (const Case& c : cases) {
    char out[32] = "untouched";
    file.GetName(c.type, c.n, out, c.capacity);
    EXPECT_STREQ(out, c.expected) << c.type << " " << c.n << " " << c.capacity;
  }
  EXPECT_EQ(file.GetName(1, 0, nullptr, 32), 0);
}

TEST_F(LeagueFile, DeleteIsMissingAndStat) {
  EXPECT_TRUE(file.IsMissing(1, "Gone"));
  ASSERT_EQ(file.Save(1, "Gone"), 0);
  EXPECT_FALSE(file.IsMissing(1, "Gone"));
  uint32_t size = 0;
  EXPECT_TRUE(file.Stat(1, "Gone", &size));
  EXPECT_EQ(size, fs::file_size(folder / "Gone.sea"));
  EXPECT_EQ(file.Delete(1, "Gone"), 0);
  EXPECT_TRUE(file.IsMissing(1, "Gone"));
  EXPECT_FALSE(file.Stat(1, "Gone", &size));
  EXPECT_EQ(file.Delete(1, "Gone"), 1);
}

TEST_F(LeagueFile, AnyFlippedByteIsCaughtAndChangesNothing) {
  ASSERT_EQ(file.Save(1, "Flip"), 0);
  const std::vector<uint8_t> good = readBytes(folder / "Flip.sea");
  changeTables(1);
  const auto changed = listImages(1);
  // The positions cover the checksum, the first two directory entries, the header's last byte, the
  // first image byte, the middle and the end. A list of 26 tables uses the directory only up to 4
  // + 26 × 16 = 420, so byte 515 shows that the unused entries are checked too.
  for (size_t at : {size_t(0), size_t(4), size_t(20), size_t(515), size_t(516), good.size() / 2, good.size() - 1}) {
    SCOPED_TRACE(at);
    std::vector<uint8_t> bad = good;
    bad[at] ^= 0x40;
    writeBytes(folder / "Flip.sea", bad);
    seenEvents.clear();
    EXPECT_EQ(file.Load(1, "Flip"), 1);
    // A refused load must not announce itself as a finished one.
    EXPECT_TRUE(seenEvents.empty());
    EXPECT_TRUE(listImages(1) == changed);
  }
}

TEST_F(LeagueFile, AFileCutShortIsRefusedAndTheLeagueStaysAsItWas) {
  ASSERT_EQ(file.Save(1, "Short"), 0);
  const std::vector<uint8_t> good = readBytes(folder / "Short.sea");
  changeTables(1);
  const auto changed = listImages(1);
  // The cuts fall before the checksum, inside it, one byte short of the 516-byte header, right
  // after it, and within the images.
  for (size_t keep : {size_t(0), size_t(3), size_t(515), size_t(516), good.size() / 2, good.size() - 1}) {
    SCOPED_TRACE(keep);
    writeBytes(folder / "Short.sea", std::vector<uint8_t>(good.begin(), good.begin() + long(keep)));
    EXPECT_EQ(file.Load(1, "Short"), 1);
    EXPECT_TRUE(listImages(1) == changed);
  }
  // Bytes after the last image are not read.
  std::vector<uint8_t> longer = good;
  longer.resize(good.size() + 100, 0xAB);
  writeBytes(folder / "Short.sea", longer);
  EXPECT_EQ(file.Load(1, "Short"), 0);
  EXPECT_TRUE(listImages(1) != changed);
  EXPECT_EQ(file.Load(1, "Nowhere"), 1);
}

TEST_F(LeagueFile, AHostileDirectoryOrImageIsRefusedWithEveryTablePutBack) {
  ASSERT_EQ(file.Save(1, "Hostile"), 0);
  const std::vector<uint8_t> good = readBytes(folder / "Hostile.sea");
  changeTables(1);
  const auto changed = listImages(1);
  const auto shipped = tableImage(TDB_StoredCode("PLAY"));
  struct Case {
    const char* what;
    size_t at;
    uint32_t value;
  };
  // Entry 2 is the third table; its image starts after the first two.
  const uint32_t third = 516 + good[4 + 32 + 8] + (good[4 + 32 + 9] << 8) + (good[4 + 32 + 10] << 16);
  // A directory entry takes 16 bytes, starting at byte 4: code at +0, slot at +4, offset at +8 and
  // size at +12. The second entry's offset therefore sits at 4 + 16 + 8 = 28. Offsets count from
  // the end of the header.
  const Case cases[] = {
      {"a shipped table in place of the first", 4, TDB_StoredCode("PLAY")},
      {"another slot", 8, 7},
      {"an offset that skips bytes", 4 + 16 + 8, 0},
      {"a size past the file", 4 + 12, 0x7FFFFFF0},
      {"a third image whose fields run past its record", third + 28, 0xFF},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    std::vector<uint8_t> bad = good;
    for (int i = 0; i < 4; ++i) bad[c.at + i] = uint8_t(c.value >> (8 * i));
    mendChecksum(bad);
    writeBytes(folder / "Hostile.sea", bad);
    EXPECT_EQ(file.Load(1, "Hostile"), 1);
    EXPECT_TRUE(listImages(1) == changed);
    EXPECT_TRUE(tableImage(TDB_StoredCode("PLAY")) == shipped);
  }
}

TEST_F(LeagueFile, ASaveKilledHalfWayLeavesThePreviousFileWhole) {
  ASSERT_EQ(file.Save(1, "Kept"), 0);
  const std::vector<uint8_t> previous = readBytes(folder / "Kept.sea");
  changeTables(1);
  dbLeagueFileOps ops = dbLeagueFile_DefaultOps();
  ops.write = failingWrite;
  dbLeagueFile_SetOps(&ops);
  // The last budget is one byte too small, so even a save that fails on its final byte must leave
  // the old file alone and remove its temporary one.
  for (uint32_t budget : {0u, 100u, uint32_t(previous.size() / 2), uint32_t(previous.size() - 1)}) {
    SCOPED_TRACE(budget);
    writeBudget = budget;
    EXPECT_EQ(file.Save(1, "Kept"), 1);
    EXPECT_TRUE(readBytes(folder / "Kept.sea") == previous);
    EXPECT_FALSE(fs::exists(folder / "Kept.sea.tmp"));
  }
  dbLeagueFile_SetOps(nullptr);
  ASSERT_EQ(file.Save(1, "Kept"), 0);
  // The tables were changed after the first save, so different bytes prove that the new save
  // replaced the file.
  EXPECT_TRUE(readBytes(folder / "Kept.sea") != previous);
}

TEST_F(LeagueFile, ASaveThatCannotBeWrittenOrRenamedReportsFailure) {
  dbLeagueFileOps ops = dbLeagueFile_DefaultOps();
  ops.replace = [](const char*, const char*) { return DB_LEAGUE_FILE_FAILED; };
  dbLeagueFile_SetOps(&ops);
  EXPECT_EQ(file.Save(1, "Unrenamed"), 1);
  // An empty folder means the finished temporary file was removed when it could not take its final
  // name.
  EXPECT_TRUE(fs::is_empty(folder));
  dbLeagueFile_SetOps(nullptr);
  fs::remove_all(folder);
  EXPECT_EQ(file.Save(1, "NoFolder"), 1);
}

TEST_F(LeagueFile, NamesThatLeaveTheSaveFolderAreRefused) {
  for (const char* name : {"", "../Escape", "a/b", "a\\b", "C:x", ".hidden", "w*", "q?"}) {
    SCOPED_TRACE(name);
    EXPECT_EQ(file.Save(1, name), 1);
    EXPECT_EQ(file.Load(1, name), 1);
    EXPECT_EQ(file.Delete(1, name), 1);
  }
  EXPECT_EQ(file.Save(1, nullptr), 1);
  EXPECT_TRUE(fs::is_empty(folder));
  EXPECT_FALSE(fs::exists(folder.parent_path() / "Escape.sea"));
}

TEST_F(LeagueFile, TheSaveIsSizedByTheTablesAtSaveTime) {
  // A franchise league's statistics capacity on a season file: the file
  // follows the tables as they are now.
  dbTable* stats = dbTable_FindStored(TDB_StoredCode("LPSS"));
  ASSERT_NE(stats, nullptr);
  // Growing and then shrinking the table means no buffer size from an earlier round can be right
  // for the next.
  for (uint16_t rows : {uint16_t(1200), uint16_t(24000), uint16_t(300)}) {
    SCOPED_TRACE(rows);
    stats->SetCapacity(rows);
    const auto saved = listImages(1);
    ASSERT_EQ(file.Save(1, "Sized"), 0);
    changeTables(1);
    ASSERT_EQ(file.Load(1, "Sized"), 0);
    EXPECT_TRUE(listImages(1) == saved);
  }
}

TEST_F(LeagueFile, StatsIndexesAreDroppedWhileImagesAreTakenAndMadeAgain) {
  EVMGR_post(109, true);
  // Event 109 brings the index count to 1. Both the save and the load must end with that same
  // count.
  ASSERT_EQ(dbManager::StatsIndexCount(), 1);
  ASSERT_EQ(file.Save(1, "Indexed"), 0);
  EXPECT_EQ(dbManager::StatsIndexCount(), 1);
  ASSERT_EQ(file.Load(1, "Indexed"), 0);
  EXPECT_EQ(dbManager::StatsIndexCount(), 1);
  EVMGR_post(110, true);
}

TEST_F(LeagueFile, TheFuzzSeedIsASavedPlayoffFile) {
  // Small tables keep the seed small: room for two rows each, one schedule row.
  int count = 0;
  const TdbCode* list = dbLeagueFile_Tables(2, &count);
  for (int i = 0; i < count; ++i) dbTable_FindStored(list[i])->SetCapacity(2);
  TdbResult result{};
  ASSERT_EQ(TDB_Execute(&result, "insert into 'HCSL' set 'HCSL'.'_NOM' = 9 and 'HCSL'.'_YAD' = 8 and 'HCSL'.'EMOH' = "
                                 "1 and 'HCSL'.'YAWA' = 2 and 'HCSL'.'TATS' = 0 and 'HCSL'.'NUOR' = 0 and "
                                 "'HCSL'.'XDNI' = 0\n"),
            TDB_OK);
  uint8_t* image = nullptr;
  uint32_t size = 0;
  ASSERT_TRUE(file.BuildImage(2, &image, &size));
  // The seed starts with the list type, 2, followed by the file image. The image comes from new[]
  // and belongs to the caller.
  std::vector<uint8_t> seed{2};
  seed.insert(seed.end(), image, image + size);
  delete[] image;
  ExpectFuzzSeed("league_file", "playoffs", seed);
}

}  // namespace
