/*
 * Checks the match's event wiring: which listener groups hear which kind, in what order, and with
 * what payload. EVENTS_Init builds the broadcaster and its registrations; a test then puts
 * recording handlers on the groups and sends through EVENTS_Send, which passes a record, or
 * ZYVBC_BroadcastEvent, which passes four values. The copy group needs no handler and keeps the
 * latest record of its kinds in storage that the EVENTS_GetLast functions return. Broadcaster,
 * handlers and stored records are global, so the fixture sets up and takes down the first two
 * around each of its tests.
 */
#include "cmn/ai/events/game_events.h"

#include <gtest/gtest.h>

#include <cstring>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "cmn/ai/events/event_copies.h"
#include "platform/runtime/game_timer.h"

namespace {

// The listeners of every kind in registration order, as the kind table lists them.
const std::map<int, std::string> kExpected = {
    {0, "audio camera overlay"}, {1, "cues camera overlay"}, {2, "statistics cues audio"}, {11, "audio"},
    {12, "audio"}, {13, "audio"}, {14, "network"}, {18, "audio"}, {19, "audio"}, {20, "audio"},
    {21, "statistics cues cues audio"}, {22, "statistics story cues cues audio copy crowd camera network"}, {23, "audio"},
    {24, "audio"}, {25, "story cues audio camera crowd"}, {26, "audio"}, {27, "cues"}, {28, "statistics"},
    {29, "statistics cues audio"}, {30, "audio"}, {31, "audio"}, {32, "cues cues audio"}, {33, "audio"},
    {34, "cues audio"}, {35, "cues audio"}, {36, "cues audio crowd"}, {37, "cues audio"}, {38, "audio"},
    {39, "cues"}, {40, "cues audio"}, {41, "cues audio cues"}, {42, "audio cues"}, {43, "audio"}, {44, "audio"},
    {45, "story cues cues"}, {46, "audio"}, {47, "cues cues"}, {48, "cues audio camera"},
    {49, "story copy camera"}, {50, "cues"}, {51, "audio"}, {52, "audio"}, {53, "cues"}, {54, "cues"},
    {55, "cues"}, {56, "statistics audio"}, {57, "story cues audio copy crowd"}, {58, "statistics"},
    {59, "cues audio"}, {60, "cues goalie"}, {61, "audio"}, {62, "cues"}, {63, "cues"}, {64, "cues"},
    {65, "cues"}, {66, "audio"}, {67, "cues"}, {68, "story audio"}, {69, "story cues cues audio"},
    {70, "audio"}, {71, "cues audio"}, {72, "statistics audio"}, {73, "audio story"}, {74, "audio"},
    {75, "audio story"}, {76, "audio"}, {77, "statistics"}, {78, "statistics"}, {79, "statistics"},
    {80, "statistics"}, {81, "cues audio"}, {82, "cues"}, {83, "cues audio"}, {84, "statistics"},
    {85, "statistics"}, {86, "cues"}, {87, "cues"}, {88, "story cues audio"}, {89, "empty audio"},
    {90, "statistics story cues audio copy"}, {92, "audio"}, {93, "cues"}, {94, "statistics"},
    {95, "cues audio"}, {96, "cues"}, {97, "cues"}, {98, "cues"}, {99, "cues"}, {100, "cues"}, {101, "audio"},
    {102, "audio"}, {103, "story"}, {104, "story"}, {105, "story"}, {106, "story"}, {107, "story"},
    {108, "story"}, {109, "story"}, {110, "network"},
};

// Indexed by EventGroup value, so the names have to stay in the enum's order. A new group needs
// its name here, or the joined strings in the wiring test go wrong.
const char* const kGroupNames[EVENT_GROUPS] = {"statistics", "cues",    "audio",  "story", "camera", "overlay",
                                                "crowd",      "network", "goalie", "copy",  "empty"};

// The event is kept by value, but its payload pointer may be stale once the broadcast is over. The
// values are therefore copied out while the listener runs, and stay empty for a null payload.
struct Received {
  int group;
  GameEvent event;
  std::vector<int32_t> values;
};
std::vector<Received> received;

// A handler is not told for which group it runs, so the group is compiled in: one instance per
// group.
template <int Group>
void Record(const GameEvent& event) {
  std::vector<int32_t> values;
  if (event.payload) {
    // Reads 16 bytes whatever the kind, so a test that records must send null or at least four
    // 32-bit values. The 100-byte goal record meets this as well.
    const auto* words = static_cast<const int32_t*>(event.payload);
    values.assign(words, words + 4);
  }
  received.push_back({Group, event, values});
}

class GameEventsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    received.clear();
    // EVENTS_Init returns false while a broadcaster exists, so a test that left one behind would
    // fail the next one here.
    ASSERT_TRUE(EVENTS_Init());
  }
  void TearDown() override {
    EVENTS_Shutdown();
    // Handlers must not carry over into the next test. The loop stops before the copy group
    // because RecordEveryGroup sets none for copy or empty.
    for (int group = 0; group < EVENT_GROUP_COPY; ++group)
      EVENTS_SetGroupHandler(static_cast<EventGroup>(group), nullptr);
  }
  void RecordEveryGroup() {
    EVENTS_SetGroupHandler(EVENT_GROUP_STATISTICS, Record<EVENT_GROUP_STATISTICS>);
    EVENTS_SetGroupHandler(EVENT_GROUP_CUES, Record<EVENT_GROUP_CUES>);
    EVENTS_SetGroupHandler(EVENT_GROUP_AUDIO, Record<EVENT_GROUP_AUDIO>);
    EVENTS_SetGroupHandler(EVENT_GROUP_STORY, Record<EVENT_GROUP_STORY>);
    EVENTS_SetGroupHandler(EVENT_GROUP_CAMERA, Record<EVENT_GROUP_CAMERA>);
    EVENTS_SetGroupHandler(EVENT_GROUP_OVERLAY, Record<EVENT_GROUP_OVERLAY>);
    EVENTS_SetGroupHandler(EVENT_GROUP_CROWD, Record<EVENT_GROUP_CROWD>);
    EVENTS_SetGroupHandler(EVENT_GROUP_NETWORK, Record<EVENT_GROUP_NETWORK>);
    EVENTS_SetGroupHandler(EVENT_GROUP_GOALIE, Record<EVENT_GROUP_GOALIE>);
  }
};

// Kinds 3 to 10, 15 to 17 and 91 have no listeners: 12 of the 111, which leaves 99.
TEST_F(GameEventsTest, The165RegistrationsOver99KindsAreInTheTablesOrder) {
  EventBroadcaster* broadcaster = EVENTS_Broadcaster();
  ASSERT_NE(broadcaster, nullptr);
  EXPECT_EQ(broadcaster->Kinds(), 111);
  EXPECT_EQ(broadcaster->Registrations(), 165);
  int kindsWithListeners = 0;
  for (int kind = 0; kind < 111; ++kind) {
    std::string names;
    // Each listener is turned back into its group by comparing function pointers, and the names
    // are joined in list order. A group registered twice for a kind therefore shows up twice, as
    // cues does for kind 22.
    for (GameEventListener listener : broadcaster->Listeners(kind)) {
      int group = 0;
      while (group < EVENT_GROUPS && EVENTS_GroupListener(static_cast<EventGroup>(group)) != listener) ++group;
      ASSERT_LT(group, EVENT_GROUPS) << "kind " << kind << " has a listener of no group";
      names += (names.empty() ? "" : " ") + std::string(kGroupNames[group]);
    }
    auto expected = kExpected.find(kind);
    // A kind absent from the table must have an empty list, so a stray registration fails as well
    // as a missing one.
    EXPECT_EQ(names, expected == kExpected.end() ? "" : expected->second) << "kind " << kind;
    if (!names.empty()) ++kindsWithListeners;
  }
  EXPECT_EQ(kindsWithListeners, 99);
}

TEST_F(GameEventsTest, AGoalReachesItsListenersInOrderAndIsCopied) {
  RecordEveryGroup();
  // The event's time is taken from this simulation clock when it is sent. The clock is global and
  // is put back to 0 at the end.
  g_ZYVTimer.simClock.value = 4321;
  uint8_t goal[100];
  // The bytes run from 1 to 100, all different and none zero, so a shifted or shortened copy
  // cannot match.
  for (int i = 0; i < 100; ++i) goal[i] = static_cast<uint8_t>(i + 1);
  EVENTS_Send(22, goal);
  std::vector<int> groups;
  for (const Received& r : received) groups.push_back(r.group);
  // Eight calls for nine registrations: the copy listener sits between audio and crowd but has no
  // recording handler. Its work is checked through EVENTS_GetLastGoal.
  EXPECT_EQ(groups, (std::vector<int>{EVENT_GROUP_STATISTICS, EVENT_GROUP_STORY, EVENT_GROUP_CUES, EVENT_GROUP_CUES,
                                      EVENT_GROUP_AUDIO, EVENT_GROUP_CROWD, EVENT_GROUP_CAMERA,
                                      EVENT_GROUP_NETWORK}));
  ASSERT_FALSE(received.empty());
  EXPECT_EQ(received[0].event.kind, 22);
  EXPECT_EQ(received[0].event.zero, 0);
  EXPECT_EQ(received[0].event.time, 4321);
  EXPECT_EQ(std::memcmp(EVENTS_GetLastGoal(), goal, 100), 0);
  g_ZYVTimer.simClock.value = 0;
}

TEST_F(GameEventsTest, OnlyFourUnusedValuesGiveANullPayload) {
  RecordEveryGroup();
  struct Row {
    // -1 marks an unused value. One other value in any place, even a 0 in the last, makes all four
    // arrive as the payload.
    int32_t a, b, c, d;
    bool null;
  } rows[] = {{-1, -1, -1, -1, true}, {5, -1, -1, -1, false}, {-1, -1, -1, 0, false}, {1, 2, 3, 4, false}};
  for (const Row& row : rows) {
    received.clear();
    ZYVBC_BroadcastEvent(48, row.a, row.b, row.c, row.d);
    ASSERT_EQ(received.size(), 3u) << "cues, audio and camera";
    if (row.null) {
      EXPECT_EQ(received[0].event.payload, nullptr);
    } else {
      EXPECT_EQ(received[0].values, (std::vector<int32_t>{row.a, row.b, row.c, row.d}));
    }
  }
}

// The kinds whose copy listener keeps a record: where and how many bytes.
struct CopiedRecord {
  int kind;
  const void* store;
  size_t size;
};
// The pointers are fetched once, before the tests run, and read again after each event, so the
// getters have to return fixed storage that later events overwrite in place.
const CopiedRecord kCopiedRecords[] = {{90, EVENTS_GetLastCheck(), 40},
                                       {22, EVENTS_GetLastGoal(), 100},
                                       {57, EVENTS_GetLastShotOutcome(), 52},
                                       {49, EVENTS_GetLastPenalty(), 72}};

TEST_F(GameEventsTest, CopyListenersKeepTheLatestPayloadOfTheirKind) {
  for (const CopiedRecord& row : kCopiedRecords) {
    // The payload is filled with the kind's own number and is eight bytes longer than the record;
    // the comparison covers the record's size.
    std::vector<uint8_t> payload(row.size + 8, static_cast<uint8_t>(row.kind));
    EVENTS_Send(row.kind, payload.data());
    EXPECT_EQ(std::memcmp(row.store, payload.data(), row.size), 0) << row.kind;
    // A copy listener given no record keeps what it has.
    EVENTS_Send(row.kind, nullptr);
    EXPECT_EQ(std::memcmp(row.store, payload.data(), row.size), 0) << row.kind;
  }
}

// Four values sent with a kind whose copy listener keeps a whole record
// arrive as the head of a zeroed record (the copy reads no further than was sent).
TEST_F(GameEventsTest, FourValuesWithARecordsKindAreCopiedAsTheHeadOfAZeroedRecord) {
  for (const CopiedRecord& row : kCopiedRecords) {
    ZYVBC_BroadcastEvent(row.kind, 7, 8, 9, 10);
    // Four values are 16 bytes, so for the 100-byte goal record the other 84 must read zero,
    // whatever an earlier goal left there.
    std::vector<uint8_t> expected(row.size, 0);
    const int32_t values[4] = {7, 8, 9, 10};
    std::memcpy(expected.data(), values, sizeof values);
    EXPECT_EQ(std::memcmp(row.store, expected.data(), row.size), 0) << row.kind;
  }
}

TEST_F(GameEventsTest, InitTwiceKeepsTheListsAndSendingWithoutABroadcasterIsDropped) {
  EventBroadcaster* first = EVENTS_Broadcaster();
  EXPECT_FALSE(EVENTS_Init());
  EXPECT_EQ(EVENTS_Broadcaster(), first);
  EXPECT_EQ(first->Registrations(), 165);

  RecordEveryGroup();
  ZYVBC_BroadcastEvent(3, 1, 2, 3, 4);  // a kind without listeners
  ZYVBC_BroadcastEvent(111, 1, 2, 3, 4);  // past the kinds
  EXPECT_TRUE(received.empty());

  EVENTS_Shutdown();
  EXPECT_EQ(EVENTS_Broadcaster(), nullptr);
  // Kind 19 has an audio listener and its handler is set, so silence here comes from the missing
  // broadcaster.
  ZYVBC_BroadcastEvent(19, -1, -1, -1, -1);
  EXPECT_TRUE(received.empty());
  // A second Shutdown must be harmless, and Init must work again afterwards.
  EVENTS_Shutdown();
  ASSERT_TRUE(EVENTS_Init());
}

void First(const GameEvent&) { received.push_back({1, {}, {}}); }
void Second(const GameEvent&) { received.push_back({2, {}, {}}); }
void Third(const GameEvent&) { received.push_back({3, {}, {}}); }

TEST(EventBroadcaster, PrioritiesPlaceListenersAndThePoolIsBounded) {
  EventBroadcaster broadcaster;
  // A broadcaster of its own, apart from the global one: four kinds and three nodes, so the three
  // listeners of kind 1 use up the pool.
  broadcaster.Init(4, 3);
  broadcaster.Init(9, 9);
  EXPECT_EQ(broadcaster.Kinds(), 4) << "only the first Init counts";
  EXPECT_TRUE(broadcaster.AddListener(1, First, -1));
  EXPECT_TRUE(broadcaster.AddListener(1, Second, 10));
  // Third lands between First at 0 and Second at 10, and no priority shifts because 5 was free.
  EXPECT_TRUE(broadcaster.AddListener(1, Third, 5));
  EXPECT_EQ(broadcaster.Listeners(1), (std::vector<GameEventListener>{First, Third, Second}));
  EXPECT_EQ(broadcaster.Priorities(1), (std::vector<int>{0, 5, 10}));
  EXPECT_FALSE(broadcaster.AddListener(2, First, -1)) << "the pool of three is used up";
  EXPECT_FALSE(broadcaster.AddListener(2, nullptr, -1));
  EXPECT_FALSE(broadcaster.AddListener(2, First, 256));
  EXPECT_FALSE(broadcaster.AddListener(4, First, -1));
  received.clear();
  EXPECT_EQ(broadcaster.Broadcast({1, 0, 0, nullptr}), 1);
  // Kind 3 has no listeners, yet the broadcast counts: the result goes from 1 to 2 while three
  // calls stay recorded.
  EXPECT_EQ(broadcaster.Broadcast({3, 0, 0, nullptr}), 2);
  EXPECT_EQ(received.size(), 3u);
}

}  // namespace

TEST(GameEventGroupSlots, CountAGroupsRegistrationsOfAKind) {
  struct Row {
    int kind;
    EventGroup group;
    int slots;
  };
  // The count takes in registrations that are not adjacent: kind 41 is cues, audio, cues and gives
  // 2. Kinds outside 0 to 110 give 0.
  const Row rows[] = {{22, EVENT_GROUP_CUES, 2},  {41, EVENT_GROUP_CUES, 2},  {47, EVENT_GROUP_CUES, 2},
                      {90, EVENT_GROUP_CUES, 1},  {22, EVENT_GROUP_STATISTICS, 1}, {3, EVENT_GROUP_CUES, 0},
                      {111, EVENT_GROUP_CUES, 0}, {-1, EVENT_GROUP_CUES, 0}};
  for (const Row& row : rows) EXPECT_EQ(EVENTS_GroupSlots(row.kind, row.group), row.slots) << row.kind;
}
