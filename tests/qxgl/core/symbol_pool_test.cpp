/*
 * Checks the hash table that maps symbol names to addresses. Names hash to a home slot and
 * collisions probe onward, so the tests build chains on purpose and then remove, wrap, duplicate
 * and grow. The ledger counts the blocks and can make a chosen allocation fail. The starting
 * capacity is a global setting that tests leave changed, so a test that depends on it sets it
 * before its first insert.
 */
#include "qxgl/core/symbol_pool.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "qxgl/library_ledger.h"

namespace {

using QXGL::SymbolPool;

// Makes a distinct pointer from a number; the tests only compare it and do not read through it.
void* Address(uintptr_t value) { return reinterpret_cast<void*>(value); }

class SymbolPoolTest : public testing::Test {
 protected:
  LibraryLedger ledger;
};

TEST(SymbolPoolHash, FoldsSignedBytesWithXorAndShift) {
  struct Case {
    const char* name;
    uint32_t hash;
  };
  // h = h ^ ((h << 5) ^ c), c a signed byte widened to 32 bits.
  const Case cases[] = {
      {"", 0x0},
      {"a", 0x61},
      {"ab", 0xC23},
      {"shape_ice", 0x71DB78DF},
      {"&QXGL::RenderMethodConstants::gScreenInfo", 0x31622ED9},
      {"\xE9t\xE9", 0xFFFFAAF4},  // bytes above 127 count as negative
  };
  // For "ab", h is 0x61 after the first byte. Then 0x61 << 5 is 0xC20, xor 0x62 gives 0xC42, and
  // xor the old 0x61 gives 0xC23.
  for (const Case& c : cases) EXPECT_EQ(SymbolPool::Hash(c.name), c.hash) << c.name;
}

TEST_F(SymbolPoolTest, AddedNamesAreFoundWithTheirAddresses) {
  SymbolPool pool;
  const char* copy = pool.Add("gFogParameters", Address(0x1000));
  ASSERT_NE(copy, nullptr);
  EXPECT_STREQ(copy, "gFogParameters");
  pool.Add("gScreenInfo", Address(0x2000));
  bool found = false;
  EXPECT_EQ(pool.Find("gFogParameters", found), Address(0x1000));
  EXPECT_TRUE(found);
  EXPECT_EQ(pool.Find("gScreenInfo", found), Address(0x2000));
  EXPECT_TRUE(found);
  EXPECT_EQ(pool.Find("gscreeninfo", found), nullptr);  // names compare exactly
  EXPECT_FALSE(found);
  EXPECT_EQ(pool.Count(), 2);
  EXPECT_EQ(ledger.LiveWithTag("QXGL::SymbolEntry"), 2);
  EXPECT_EQ(ledger.LiveWithTag("QXGL::SymbolPool::mpSymbolTable"), 1);
}

TEST_F(SymbolPoolTest, FindOnAPoolThatNeverHadAnInsertAllocatesNothing) {
  SymbolPool pool;
  // Starts as true so that the check proves Find writes false.
  bool found = true;
  EXPECT_EQ(pool.Find("anything", found), nullptr);
  EXPECT_FALSE(found);
  pool.Remove("anything");
  EXPECT_EQ(ledger.allocations, 0);
  EXPECT_FALSE(pool.HasTable());
}

TEST_F(SymbolPoolTest, FullTableDoublesWhenTheLastSlotIsTakenAndKeepsEveryName) {
  QXGL::SetSymbolPoolCapacity(1024);
  SymbolPool pool;
  // Addresses start at 1 so that no name is stored with null, which is also what Find returns for
  // a missing name.
  for (int i = 0; i < 1023; ++i) ASSERT_NE(pool.Add(("name" + std::to_string(i)).c_str(), Address(i + 1)), nullptr);
  EXPECT_EQ(pool.Capacity(), 1024);
  pool.Add("name1023", Address(1024));
  EXPECT_EQ(pool.Capacity(), 2048);
  EXPECT_EQ(pool.Count(), 1024);
  // Growth changes home slots, as the remainder is now taken by 2048 and not 1024, so each name
  // has to be looked up again.
  for (int i = 0; i < 1024; ++i) {
    bool found = false;
    EXPECT_EQ(pool.Find(("name" + std::to_string(i)).c_str(), found), Address(i + 1));
    EXPECT_TRUE(found) << i;
  }
  EXPECT_EQ(ledger.LiveWithTag("QXGL::SymbolPool::mpSymbolTable"), 1);  // the old table went back
}

// "sym_ab", "sym_aj" and "sym_ar" share home slot 3 of 8 slots.
TEST_F(SymbolPoolTest, RemovingTheMiddleOfAProbeChainLeavesTheNamesBehindItFindable) {
  // Guards the names themselves: if the hash changed, they would no longer collide and the test
  // would pass without covering a chain.
  for (const char* name : {"sym_ab", "sym_aj", "sym_ar"}) ASSERT_EQ(SymbolPool::Hash(name) % 8, 3u) << name;
  QXGL::SetSymbolPoolCapacity(8);
  SymbolPool pool;
  pool.Add("sym_ab", Address(1));
  pool.Add("sym_aj", Address(2));
  pool.Add("sym_ar", Address(3));
  // This entry lies between the other two on the probe path. A plain empty slot in its place would
  // end the search before "sym_ar".
  pool.Remove("sym_aj");
  bool found = false;
  EXPECT_EQ(pool.Find("sym_ar", found), Address(3));
  EXPECT_TRUE(found);
  pool.Find("sym_aj", found);
  EXPECT_FALSE(found);
  EXPECT_EQ(pool.Count(), 2);
  // The hole is taken again by the next name of that chain.
  pool.Add("sym_az", Address(4));
  EXPECT_EQ(pool.Find("sym_az", found), Address(4));
  EXPECT_EQ(pool.Find("sym_ar", found), Address(3));
}

TEST_F(SymbolPoolTest, ProbesWrapAroundTheEndOfTheTable) {
  QXGL::SetSymbolPoolCapacity(8);
  SymbolPool pool;
  // Eight names of one home slot fill the table and force the growth too.
  std::vector<std::string> names;
  // Tries "w_aa", "w_ab" and so on, and keeps seven names whose home is slot 7, the last of 8.
  // Only one can sit there, so the others must be placed past the end, from the front of the
  // table.
  for (char a = 'a'; names.size() < 7; ++a)
    for (char b = 'a'; b <= 'z' && names.size() < 7; ++b) {
      std::string name = std::string("w_") + a + b;
      if (SymbolPool::Hash(name.c_str()) % 8 == 7) names.push_back(name);
    }
  for (std::size_t i = 0; i < names.size(); ++i) pool.Add(names[i].c_str(), Address(i + 1));
  for (std::size_t i = 0; i < names.size(); ++i) {
    bool found = false;
    EXPECT_EQ(pool.Find(names[i].c_str(), found), Address(i + 1)) << names[i];
  }
}

TEST_F(SymbolPoolTest, ADuplicateNameIsFoundFirstMetAndRemovedOneAtATime) {
  SymbolPool pool;
  pool.Add("twice", Address(1));
  pool.Add("twice", Address(2));
  bool found = false;
  EXPECT_EQ(pool.Find("twice", found), Address(1));
  // Add does not check for an existing name, so both entries are stored. Removal takes the one met
  // first, which uncovers the second.
  pool.Remove("twice");
  EXPECT_EQ(pool.Find("twice", found), Address(2));
  pool.Remove("twice");
  pool.Find("twice", found);
  EXPECT_FALSE(found);
}

TEST_F(SymbolPoolTest, EveryBlockGoesBackWithItsSize) {
  {
    SymbolPool pool;
    pool.Add("x", Address(1));
    pool.Add("a rather longer symbol name", Address(2));
    pool.Remove("x");
    // Clear drops the names but keeps the table for reuse, while Destroy returns the table as
    // well. The pool stays usable after both, since the next Add makes a table when there is none.
    pool.Clear();
    EXPECT_EQ(pool.Count(), 0);
    EXPECT_TRUE(pool.HasTable());
    pool.Add("after clear", Address(3));
    pool.Destroy();
    EXPECT_FALSE(pool.HasTable());
    EXPECT_TRUE(ledger.live.empty());
    pool.Add("after destroy", Address(4));
  }  // the destructor frees the rest
  EXPECT_TRUE(ledger.live.empty());
}

TEST_F(SymbolPoolTest, AnEntryWithoutRoomIsNotAddedAndTheNameIsReported) {
  SymbolPool pool;
  // Zero makes the very next allocation fail, which is the entry's own.
  ledger.failAfter = 0;
  EXPECT_EQ(pool.Add("lost", Address(1)), nullptr);
  EXPECT_EQ(pool.Count(), 0);
  EXPECT_NE(ledger.printed.find("lost"), std::string::npos);
  // The entry was made but the table could not be: the entry goes back.
  ledger.failAfter = 1;
  EXPECT_EQ(pool.Add("no table", Address(1)), nullptr);
  EXPECT_TRUE(ledger.live.empty());
  EXPECT_EQ(pool.Add(nullptr, Address(1)), nullptr);
}

TEST_F(SymbolPoolTest, AFullTableThatCouldNotGrowGrowsAtTheNextInsert) {
  QXGL::SetSymbolPoolCapacity(2);
  SymbolPool pool;
  pool.Add("one", Address(1));
  // The entry gets its block and fills the last slot, then the doubling fails. Add still succeeds,
  // leaving 2 names in 2 slots.
  ledger.failAfter = 1;  // the second entry, not the bigger table
  ASSERT_NE(pool.Add("two", Address(2)), nullptr);
  EXPECT_EQ(pool.Capacity(), 2);
  EXPECT_EQ(pool.Count(), 2);
  bool found = false;
  pool.Find("absent", found);  // every slot is visited, the walk ends
  EXPECT_FALSE(found);
  ledger.failAfter = 1;  // the third entry, again no bigger table
  // No slot is free and the table cannot grow, so the new entry is refused and the two old names
  // stay. Once memory is back, the same Add first grows the table to 4.
  EXPECT_EQ(pool.Add("three", Address(3)), nullptr);
  ledger.failAfter = -1;
  ASSERT_NE(pool.Add("three", Address(3)), nullptr);
  EXPECT_EQ(pool.Capacity(), 4);
  for (const char* name : {"one", "two", "three"}) {
    pool.Find(name, found);
    EXPECT_TRUE(found) << name;
  }
}

TEST_F(SymbolPoolTest, TheGlobalPoolTakesTheCapacitySetBeforeItsFirstInsert) {
  QXGL::SetSymbolPoolCapacity(1024);
  QXGL::AddGlobalSymbol("gIdentity", Address(0x40));
  EXPECT_EQ(QXGL::GlobalSymbolPool().Capacity(), 1024);
  bool found = false;
  EXPECT_EQ(QXGL::FindGlobalSymbol("gIdentity", found), Address(0x40));
  EXPECT_TRUE(found);
  QXGL::RemoveGlobalSymbol("gIdentity");
  QXGL::FindGlobalSymbol("gIdentity", found);
  EXPECT_FALSE(found);
  // Returns the blocks while this test's ledger is alive, and leaves the global pool without a
  // table so that a later capacity can take effect.
  QXGL::GlobalSymbolPool().Destroy();
  EXPECT_TRUE(ledger.live.empty());
}

}  // namespace
