/*
 * Covers two halves of animation events: a table that turns names such as "event.SFX" into ids,
 * and tracks whose keys carry ids and call handlers as time passes them. The table tests install
 * recording allocation hooks, so that the tag and size of a block can be read and leftovers found
 * once the table is gone. The track tests set the ids by hand and point the handler slots at one
 * Recorder; a key's id is its index into those slots.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <map>
#include <string>
#include <vector>

#include "anim/anim_fixture.h"
#include "anim/objects/event_names.h"
#include "anim/objects/event_track.h"
#include "qxgl/core/library_hooks.h"

namespace {

namespace enc = modgen::anim;
using QXGLAnim::EventNameTable;

// The library's allocation hooks, recording every block with its tag and size.
struct HookRecord {
  std::map<void*, std::pair<size_t, std::string>> live;
  int badFrees = 0;
};
// The hooks are plain functions without a context argument, so they reach the current test's
// record through this pointer.
HookRecord* hooks = nullptr;

void* RecordingAlloc(int32_t size, const char* tag) {
  void* block = std::malloc(static_cast<size_t>(size));
  hooks->live[block] = {static_cast<size_t>(size), tag ? tag : ""};
  return block;
}
void RecordingFree(void* block, int32_t size) {
  auto found = hooks->live.find(block);
  // A free counts as bad when the block is unknown or its size differs from the allocated one; in
  // the latter case the entry also stays in live.
  if (found == hooks->live.end() || found->second.first != static_cast<size_t>(size)) ++hooks->badFrees;
  else hooks->live.erase(found);
  std::free(block);
}

class EventNameTableTest : public testing::Test {
 protected:
  void SetUp() override {
    hooks = &record;
    QXGL::SetAllocFunction(RecordingAlloc);
    QXGL::SetFreeFunction(RecordingFree);
  }
  void TearDown() override {
    // The hooks are removed before the pointer they use is cleared. Tables are locals of the test
    // bodies, so their blocks have been freed through the hooks by now.
    QXGL::SetAllocFunction(nullptr);
    QXGL::SetFreeFunction(nullptr);
    hooks = nullptr;
  }
  // The size of the one live block of the tag.
  size_t SizeOf(const std::string& tag) const {
    for (const auto& [block, entry] : record.live)
      if (entry.second == tag) return entry.first;
    return 0;
  }
  int Tagged(const std::string& tag) const {
    int n = 0;
    for (const auto& [block, entry] : record.live) n += entry.second == tag;
    return n;
  }
  HookRecord record;
};

// Ids follow the order of registration, while the mappings are sorted by the name without its
// prefix. For a missing name Find still reports where it would be inserted: "CAMERA" belongs
// between "AI" and "SFX", position 1.
TEST_F(EventNameTableTest, NamesKeepTheirIdsWhileTheMappingStaysSorted) {
  EventNameTable table(0, 50);
  int32_t id = -5;
  ASSERT_TRUE(table.Register("event.SFX", &id));
  EXPECT_EQ(id, 0);
  ASSERT_TRUE(table.Register("event.SFX", &id));
  EXPECT_EQ(id, 0);
  ASSERT_TRUE(table.Register("event.AI", &id));
  EXPECT_EQ(id, 1);
  EXPECT_EQ(table.Count(), 2);
  EXPECT_STREQ(table.Mappings()[0].name, "AI");
  EXPECT_EQ(table.Mappings()[0].id, 1);
  EXPECT_STREQ(table.Mappings()[1].name, "SFX");
  EXPECT_STREQ(table.Name(1), "AI");
  int32_t position = -1;
  EXPECT_EQ(table.Find("SFX", &position), 0);
  EXPECT_EQ(position, 1);
  EXPECT_EQ(table.Find("CAMERA", &position), -1);
  EXPECT_EQ(position, 1);
}

TEST_F(EventNameTableTest, NamesWithoutTheLeadingPrefixAreRefused) {
  EventNameTable table(0, 50);
  for (const char* name : {"SFX", "xevent.SFX", "event", "Event.SFX", static_cast<const char*>(nullptr)}) {
    int32_t id = 77;
    EXPECT_FALSE(table.Register(name, &id)) << (name ? name : "null");
    EXPECT_EQ(id, 77);
  }
  EXPECT_EQ(table.Count(), 0);
}

TEST_F(EventNameTableTest, TheTableGrowsOneEntryShortOfFullAndFreesWhatItTook) {
  {
    // The inner scope ends the table's life before the check that no block is left.
    EventNameTable table(0, 50);
    int32_t id = 0;
    ASSERT_TRUE(table.Register("event.N00", &id));
    // The first registration grows an empty table to 50 entries.
    EXPECT_EQ(Tagged("eventMapping"), 1);
    EXPECT_EQ(SizeOf("eventMapping"), 50 * sizeof(EventNameTable::Mapping));
    EXPECT_EQ(SizeOf("eventNames"), 50 * sizeof(char*));
    // 119 more names, each sorting in front of "N00": two more growths.
    for (int i = 119; i >= 1; --i) ASSERT_TRUE(table.Register(("event.M" + std::to_string(1000 - i)).c_str(), &id));
    // The arrays grow by 50 when the 50th and the 100th name arrive, so 120 names end at 150
    // entries, with the earlier arrays freed. "M881" is registered right after "N00" and gets id
    // 1; inserting in front of "N00" moves its mapping but not its id 0.
    EXPECT_EQ(table.Count(), 120);
    EXPECT_EQ(Tagged("eventName"), 120);
    EXPECT_EQ(Tagged("eventMapping"), 1);
    EXPECT_EQ(SizeOf("eventMapping"), 150 * sizeof(EventNameTable::Mapping));
    for (int32_t i = 1; i < table.Count(); ++i)
      EXPECT_LT(std::strcmp(table.Mappings()[i - 1].name, table.Mappings()[i].name), 0) << i;
    for (int32_t i = 0; i < table.Count(); ++i) EXPECT_STREQ(table.Name(table.Mappings()[i].id), table.Mappings()[i].name);
    EXPECT_STREQ(table.Name(0), "N00");
    EXPECT_STREQ(table.Name(1), "M881");
  }
  EXPECT_TRUE(record.live.empty());
  EXPECT_EQ(record.badFrees, 0);
}

TEST_F(EventNameTableTest, FortyNineNamesFitBeforeTheFirstGrowth) {
  // Starting with room for 50, the table already owns its arrays, which before counts. The 50th
  // name, id 49, is the one that makes it grow to 100.
  EventNameTable table(50, 50);
  const size_t before = record.live.size();
  int32_t id = 0;
  for (int i = 0; i < 49; ++i) ASSERT_TRUE(table.Register(("event.E" + std::to_string(i)).c_str(), &id));
  EXPECT_EQ(record.live.size() - before, 49u);  // the name copies only
  ASSERT_TRUE(table.Register("event.E49", &id));
  EXPECT_EQ(id, 49);
  EXPECT_EQ(SizeOf("eventNames"), 100 * sizeof(char*));
}

// A handler that records (now, event id, value, context) for each key it gets.
struct Recorder : QXGLAnim::EventHandler {
  void Handle(float now, const uint8_t* key, void* context) override {
    fired.push_back({now, QXGLAnim::Read32(key), QXGLAnim::ReadFloat(key + 8), context});
  }
  struct Fired {
    float now;
    uint32_t id;
    float value;
    void* context;
  };
  std::vector<Fired> fired;
  // Hands out the values and forgets the events, so anything else about them, such as the context,
  // must be read first.
  std::vector<float> Values() {
    std::vector<float> out;
    for (const Fired& f : fired) out.push_back(f.value);
    fired.clear();
    return out;
  }
};

// An event track whose key ids are set by hand (the loader sets them in a module).
PlacedBlock Track(const std::vector<std::pair<uint32_t, float>>& keys) {
  std::vector<enc::EventKey> encoded;
  // The time is passed twice so that the float the Recorder reads at byte 8 of a key identifies
  // the key by its time.
  for (const auto& [id, time] : keys) encoded.push_back({"event.X", time, time, 0});
  PlacedBlock placed(enc::EventTrack(encoded));
  // Keys start at byte 8, 16 bytes each with the id first, so key 1's id lies at byte 24.
  for (size_t i = 0; i < keys.size(); ++i) placed.Set32(static_cast<uint32_t>(8 + 16 * i), keys[i].first);
  return placed;
}

class EventTrackTest : public AnimTest {
 protected:
  void SetUp() override {
    AnimTest::SetUp();
    for (auto& h : handlers) h = &recorder;
  }
  Recorder recorder;
  void* handlers[QXGLAnim::kEventHandlerSlots] = {};
};

TEST_F(EventTrackTest, KeysFireOncePassedAgainWhenStandingStillAndAcrossAWrap) {
  PlacedBlock placed = Track({{0, 2}, {1, 5}, {2, 9}});
  QXGLAnim::AnimObject* track = Make(placed);
  ASSERT_NE(track, nullptr);
  EXPECT_EQ(track->Type(), QXGLAnim::kEventTrack);
  // Going forward, a key fires when it lies after previous and up to and including now, so 3 to 9
  // fires 5 and 9. With equal times the keys exactly there fire. When now is smaller the track has
  // wrapped: 5 to 3 fires the 9 behind 5, then the 2 up to 3.
  const struct {
    float previous, now;
    std::vector<float> fired;
  } steps[] = {{0, 5, {2, 5}}, {5, 5, {5}}, {5, 3, {9, 2}}, {3, 9, {5, 9}}, {9, 12, {}}, {12, 1, {}}, {1, 2, {2}}};
  int context = 0;
  for (const auto& step : steps) {
    EXPECT_TRUE(track->FireEvents(step.previous, step.now, handlers, &context));
    EXPECT_EQ(recorder.fired.empty() ? nullptr : recorder.fired[0].context, recorder.fired.empty() ? nullptr : &context);
    EXPECT_EQ(recorder.Values(), step.fired) << step.previous << " -> " << step.now;
  }
  pool.DestroyObject(track);
}

TEST_F(EventTrackTest, AFreshTrackFiresItsKeysAtTimeZero) {
  PlacedBlock placed = Track({{0, 0}, {1, 0}, {2, 4}});
  QXGLAnim::AnimObject* track = Make(placed);
  QXGLAnim::Target target{handlers, 0};
  track->Evaluate(0, 0, target);
  ASSERT_EQ(recorder.fired.size(), 2u);
  EXPECT_EQ(recorder.fired[0].context, nullptr);
  EXPECT_EQ(recorder.fired[1].id, 1u);
  EXPECT_FLOAT_EQ(recorder.fired[1].now, 0.0f);
  pool.DestroyObject(track);
}

TEST_F(EventTrackTest, KeysWithoutAHandlerOrBeyondTheTableArePassedOver) {
  // Id 17 still has a slot and 18 does not; 0xFFFFFFFF must count as a large index, not as -1.
  // Slot 3 is emptied below, which leaves the keys at times 1 and 3.
  PlacedBlock placed = Track({{0, 1}, {3, 2}, {17, 3}, {18, 4}, {0xFFFFFFFF, 5}});
  QXGLAnim::AnimObject* track = Make(placed);
  handlers[3] = nullptr;
  EXPECT_TRUE(track->FireEvents(0, 10, handlers, nullptr));
  EXPECT_EQ(recorder.Values(), (std::vector<float>{1, 3}));
  EXPECT_TRUE(track->FireEvents(0, 10, nullptr, nullptr));
  pool.DestroyObject(track);
}

TEST_F(EventTrackTest, AKeyCountBeyondTheBlockIsRefused) {
  PlacedBlock placed = Track({{0, 1}, {1, 2}});
  EXPECT_FALSE(Refused(placed));
  // The count is the word at byte 4. Three keys need 8 + 3 * 16 = 56 bytes, but the block holds
  // 40.
  placed.Set32(4, 3);
  EXPECT_TRUE(Refused(placed));
  // Times 16 bytes this count is 0x100000000, which wraps to 0 in 32 bits, so a size computed that
  // way would seem to fit.
  placed.Set32(4, 0x10000000);
  EXPECT_TRUE(Refused(placed));
  PlacedBlock empty = Track({});
  QXGLAnim::AnimObject* track = Make(empty);
  EXPECT_TRUE(track->FireEvents(0, 5, handlers, nullptr));
  EXPECT_TRUE(recorder.fired.empty());
  pool.DestroyObject(track);
}

}  // namespace
