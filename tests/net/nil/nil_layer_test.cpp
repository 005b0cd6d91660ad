// The layer's small parts: addresses, the idle list, the connection table,
// dotted addresses and string packing.
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "debug_breaks.h"
#include "net/nil/address.h"
#include "net/nil/idle.h"
#include "net/nil/net_config.h"
#include "net/nil/nil.h"
#include "net/nil/stream.h"

namespace {

// Ticks the items it is told to remove, and records every tick.
struct ScriptedItem final : NILIdleItem {
  // A period of 0 makes the item due on each run, so the log depends only on the list and not on
  // the clock.
  ScriptedItem(NILIdleTask* task, std::vector<int>* log, int name) : NILIdleItem(0), task(task), log(log), name(name) {}
  void Tick() override {
    log->push_back(name);
    // The removal happens in the middle of a run, while the task is still walking its list; that
    // is the case these tests are after.
    if (removeOnTick) task->RemoveIdleItem(removeOnTick);
  }
  NILIdleTask* task;
  std::vector<int>* log;
  int name;
  // Null removes nothing. The pointer may name the item itself or another one in the list.
  NILIdleItem* removeOnTick = nullptr;
};

// The overrides only make the class concrete; the table test needs just the inherited
// AddConnection, RemoveConnection and slots.
struct TableOnly final : NILNetConfig {
  uint32_t GetLocalAddress() const override { return 0; }
  const char* GetLocalAddressText(char* text) const override {
    text[0] = 0;
    return nullptr;
  }
  NILListener* CreateListener(const uint32_t*, int32_t) override { return nullptr; }
  NILConnection* CreateConnection() override { return nullptr; }
};

// It can neither connect nor send, and serves as a distinct pointer to put in the table.
struct NoConnection final : NILConnection {
  bool Connect(const char*, int32_t) override { return false; }
  void Disconnect() override {}
  bool SendData(const void*, int32_t) override { return false; }
  int32_t MaxPayload() override { return 0; }
};

}  // namespace

TEST(NILAddress, NamesOfUpToFourteenCharactersAreStoredWhole) {
  DebugBreakCapture breaks;
  NILAddress address("Start", 3);
  // Two texts lie back to back. The first has 14 characters and its terminator is at index 14, so
  // SetName returns packed + 15, the N of "Next", and a caller can read on from there.
  const char packed[] = "FourteenChars!\0Next";
  EXPECT_EQ(address.SetName(packed), packed + 15) << "the position after the terminator";
  EXPECT_STREQ(address.Name(), "FourteenChars!");
  EXPECT_TRUE(debugBreaks().empty());
  // This text has 16 characters. It is refused with a break, and the earlier name must survive,
  // not be cut or half overwritten.
  EXPECT_EQ(address.SetName("FifteenCharsLong"), nullptr);
  EXPECT_EQ(debugBreaks().size(), 1u);
  EXPECT_STREQ(address.Name(), "FourteenChars!") << "a long name stores nothing";
  // Null also returns null, but unlike a long name it clears the one stored.
  EXPECT_EQ(address.SetName(nullptr), nullptr);
  EXPECT_STREQ(address.Name(), "");
}

TEST(NILAddress, AllMatchesEverythingOthersMatchOnEqualIds) {
  NILAddress two("Two", 2), alsoTwo("Other", 2), three("Three", 3);
  EXPECT_TRUE(two.Matches(&alsoTwo));
  EXPECT_FALSE(two.Matches(&three));
  EXPECT_FALSE(two.Matches(nullptr));
  // Matching is not symmetric: All accepts any address given here, while a user compares ids, and
  // 2 is not -1.
  EXPECT_FALSE(two.Matches(NILAll())) << "a user's address matches All only through All";
  EXPECT_TRUE(NILAll()->Matches(&two));
  EXPECT_TRUE(NILAll()->Matches(&three));
  EXPECT_STREQ(NILAll()->Name(), "All");
  EXPECT_EQ(NILAll()->id, -1);
}

TEST(NILAddress, FormatDottedAddressPutsTheHighByteFirst) {
  struct Row {
    uint32_t address;
    const char* text;
  };
  const Row rows[] = {{0x7F000001u, "127.0.0.1"}, {0, "0.0.0.0"}, {0xFFFFFFFFu, "255.255.255.255"},
                      {0x18010101u, "24.1.1.1"},  {0xC0A80A02u, "192.168.10.2"}};
  for (const Row& row : rows) {
    char text[16];
    FormatDottedAddress(row.address, text);
    EXPECT_STREQ(text, row.text);
  }
}

TEST(NILIdle, AnItemRemovingItselfIsNotTickedAgainAndTheRunGoesOn) {
  NILIdleTask task;
  std::vector<int> log;
  ScriptedItem a(&task, &log, 1), b(&task, &log, 2), c(&task, &log, 3);
  for (ScriptedItem* item : {&a, &b, &c}) task.AddIdleItem(item);
  b.removeOnTick = &b;
  b.period = 10;
  // Adding an item sets its due time one period ahead of the clock, so the late time has to be
  // written after AddIdleItem.
  b.due = 0;
  task.RunIdleItems(100);  // b is 100 ms late: it would tick ten times
  // A single 2 shows that the catching up stopped with the removal, and the 3 that the run still
  // found its way from b to c.
  EXPECT_EQ(log, (std::vector<int>{1, 2, 3}));
  EXPECT_EQ(task.Count(), 2);
  EXPECT_FALSE(task.Contains(&b));
  EXPECT_EQ(b.next, nullptr);
  EXPECT_EQ(b.previous, nullptr);
  // The items are destroyed before the task, being declared after it, so they leave its list
  // first.
  task.RemoveIdleItem(&a);
  task.RemoveIdleItem(&c);
}

TEST(NILIdle, AnItemRemovingTheNextItemSkipsItInThatRun) {
  NILIdleTask task;
  std::vector<int> log;
  ScriptedItem a(&task, &log, 1), b(&task, &log, 2), c(&task, &log, 3);
  for (ScriptedItem* item : {&a, &b, &c}) task.AddIdleItem(item);
  // b is the item the run would go to after a. A run that chose its next item before ticking a
  // would still tick b.
  a.removeOnTick = &b;
  task.RunIdleItems(0);
  EXPECT_EQ(log, (std::vector<int>{1, 3}));
  // b is no longer listed, and removing it a second time would be an assertion.
  a.removeOnTick = nullptr;
  task.RunIdleItems(0);
  EXPECT_EQ(log, (std::vector<int>{1, 3, 1, 3}));
  task.RemoveIdleItem(&a);
  task.RemoveIdleItem(&c);
  EXPECT_EQ(task.Count(), 0);
}

TEST(NILIdle, RemovingAnItemNotListedIsAnAssertion) {
  DebugBreakCapture breaks;
  NILIdleTask task;
  std::vector<int> log;
  ScriptedItem a(&task, &log, 1);
  task.RemoveIdleItem(&a);
  EXPECT_EQ(debugBreaks().size(), 1u);
  // The failed removal must not lower the count below zero.
  EXPECT_EQ(task.Count(), 0);
}

TEST(NILNetConfig, TheThirtyFirstConnectionIsRefused) {
  DebugBreakCapture breaks;
  TableOnly config;
  NoConnection connections[31];
  for (int i = 0; i < 30; ++i) EXPECT_EQ(config.AddConnection(&connections[i]), i);
  EXPECT_TRUE(debugBreaks().empty());
  // A full table answers with kConnections, which is no valid index since the slots run from 0 to
  // 29. RemoveConnection gives the same answer for a connection it does not find.
  EXPECT_EQ(config.AddConnection(&connections[30]), NILNetConfig::kConnections);
  EXPECT_EQ(debugBreaks().size(), 1u);
  // The refused connection must not have replaced one that was already listed.
  for (NILConnection* slot : config.connections) EXPECT_NE(slot, &connections[30]);
  EXPECT_EQ(config.RemoveConnection(&connections[7]), 7);
  EXPECT_EQ(config.RemoveConnection(&connections[7]), NILNetConfig::kConnections);
  EXPECT_EQ(config.AddConnection(&connections[30]), 7) << "the first free slot";
  // The connections are destroyed before the config, so the table must not keep pointers to them.
  for (NILConnection*& slot : config.connections) slot = nullptr;
}

TEST(NILStrings, PackedTextsAreWalkedBackWithinTheirBuffer) {
  DebugBreakCapture breaks;
  char buffer[16];
  int32_t length = 0;
  EXPECT_TRUE(AppendString(buffer, &length, sizeof(buffer), "Host"));
  EXPECT_TRUE(AppendString(buffer, &length, sizeof(buffer), "Guest"));
  // Terminators count: "Host" takes 5 bytes and "Guest" 6. "Four" would need 5 more and reach 16,
  // and the length has to stay below the buffer's size.
  EXPECT_EQ(length, 11);
  EXPECT_FALSE(AppendString(buffer, &length, sizeof(buffer), "Four")) << "16 bytes would not stay below 16";
  EXPECT_EQ(debugBreaks().size(), 1u);
  EXPECT_EQ(length, 11);
  const char* cursor = buffer;
  EXPECT_STREQ(NextString(&cursor, buffer + length), "Host");
  EXPECT_STREQ(NextString(&cursor, buffer + length), "Guest");
  EXPECT_EQ(NextString(&cursor, buffer + length), nullptr);
  // Without a terminator before the end, NextString gives null and does not read past the third
  // byte.
  const char unterminated[3] = {'a', 'b', 'c'};
  cursor = unterminated;
  EXPECT_EQ(NextString(&cursor, unterminated + 3), nullptr);
}
