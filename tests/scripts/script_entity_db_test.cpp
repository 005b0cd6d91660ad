// The script entity database: the entity chosen for an entity record, and
// the three bank slots that load the separately stored scripts (kept slots,
// busy slots, missing members, loads without data, bounded retries, the
// ".map" names and keys).

#include <gtest/gtest.h>

#include <cstring>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "cmn/render_qxgl/player_objects.h"
#include "cmn/render_qxgl/render_trajectory.h"
#include "file_fixture.h"
#include "fuzz_seed.h"
#include "scripts/script_bank_writer.h"
#include "scripts/script_entity_db.h"

namespace script_entity_db_test {

// Members by path; a load stays pending until finished, and may end without data.
class FakeMembers : public ScriptMemberSource {
 public:
  // One load in flight or ended. It doubles as the opaque handle given to the slots, and data is
  // filled when the load succeeds.
  struct Load {
    std::string path;
    LoadState state = kPending;
    std::vector<uint8_t> data;
  };
  // A missing member reports size 0; the fake has no other way to say that it does not exist.
  int32_t Size(const char* path) override {
    auto found = members.find(path);
    return found == members.end() ? 0 : static_cast<int32_t>(found->second.size());
  }
  // The handle belongs to the caller until Cancel deletes it, and live lists those still out. With
  // pending false the load has ended before Start returns; with pending true it stays open until
  // Wait or Finish.
  void* Start(const char* path, uint32_t, int) override {
    ++starts;
    auto* load = new Load{path, kPending, {}};
    live.push_back(load);
    if (!pending) Finish(load);
    return load;
  }
  LoadState State(void* load) override { return static_cast<Load*>(load)->state; }
  void Wait(void* load) override {
    ++waits;
    if (static_cast<Load*>(load)->state == kPending) Finish(static_cast<Load*>(load));
  }
  // Without a successful load the result is null and size is left untouched. Otherwise the pointer
  // leads into the load itself, so it is valid until Cancel.
  uint8_t* Data(void* handle, int32_t* size) override {
    Load* load = static_cast<Load*>(handle);
    if (load->state != kDone) return nullptr;
    *size = static_cast<int32_t>(load->data.size());
    return load->data.data();
  }
  void Cancel(void* load) override {
    std::erase(live, static_cast<Load*>(load));
    delete static_cast<Load*>(load);
  }
  void Finish(Load* load) {
    auto found = members.find(load->path);
    // A failing path still reports its real size and can be started, which models a member that
    // exists but whose load ends without data. The key's presence is what counts, not the number
    // stored with it.
    if (found == members.end() || failing.count(load->path)) {
      load->state = kFailed;
    } else {
      load->state = kDone;
      load->data = found->second;
    }
  }

  std::map<std::string, std::vector<uint8_t>> members;
  std::map<std::string, int> failing;
  std::vector<Load*> live;
  bool pending = false;
  int starts = 0;
  int waits = 0;
};

std::string Member(const char* name, const char* ending) {
  return std::string(SCRIPTDB_ARCHIVE) + "|" + name + ending;
}

// A ".map" member from the writer, its count word replaced when count >= 0.
std::vector<uint8_t> MapOf(const std::vector<AnimMapEntrySpec>& entries, int count = -1) {
  std::vector<uint8_t> out = SCRIPTBANK_WriteMap(entries);
  const uint32_t n = static_cast<uint32_t>(count);
  // The count is the first word of the member. Replacing it lets a test claim more entries than
  // the bytes hold; the default of -1 keeps the true count.
  if (count >= 0) std::memcpy(out.data(), &n, 4);
  return out;
}

class ScriptBankSlotsTest : public testing::Test {
 protected:
  void AddScript(const char* name) { source.members[Member(name, ".abk")] = {1, 2, 3, 4}; }
  FakeMembers source;
};

TEST_F(ScriptBankSlotsTest, ANameASlotAlreadyHasIsRefusedAndStartsNothing) {
  AddScript("00000001");
  CScriptBankSlots slots(SCRIPTDB_ARCHIVE, source);
  ASSERT_TRUE(slots.RequestLoad("00000001", false));
  // Taken after the first request, so the two refused ones can be shown to start no load, whether
  // or not they ask to keep the slot.
  const int starts = source.starts;
  EXPECT_FALSE(slots.RequestLoad("00000001", false));
  EXPECT_FALSE(slots.RequestLoad("00000001", true));
  EXPECT_EQ(source.starts, starts);
}

TEST_F(ScriptBankSlotsTest, AKeptLoadReplacesTheLoadingSlotWhenTwoAreKept) {
  for (const char* name : {"00000001", "00000002", "00000003", "00000004"}) AddScript(name);
  // Loads stay open, which holds the third slot in its loading state long enough to be replaced.
  source.pending = true;
  CScriptBankSlots slots(SCRIPTDB_ARCHIVE, source);
  ASSERT_TRUE(slots.Hold("00000001"));
  ASSERT_TRUE(slots.Hold("00000002"));
  ASSERT_TRUE(slots.RequestLoad("00000003", false));
  EXPECT_TRUE(slots.TwoHeld());
  // Remembered so the test can show that name 4 takes over this very slot while the two kept ones
  // are left alone.
  const int loading = slots.FindSlot("00000003");
  ASSERT_EQ(slots.Slot(loading).state, SCRIPTSLOT_LOADING);
  EXPECT_FALSE(slots.RequestLoad("00000004", false)) << "all three busy: the caller retries";
  ASSERT_TRUE(slots.Hold("00000004"));
  EXPECT_EQ(slots.FindSlot("00000003"), -1);
  EXPECT_EQ(slots.FindSlot("00000004"), loading);
  EXPECT_FALSE(slots.TwoHeld()) << "three kept now";
  EXPECT_FALSE(slots.Hold("00000005")) << "every slot kept";
  // Four loads were started, one per script since no other members exist, and one was cancelled in
  // the replacement, leaving 3.
  EXPECT_EQ(source.live.size(), 3u) << "the replaced load was cancelled";
}

TEST_F(ScriptBankSlotsTest, AnAbsentMemberIsNeitherFlaggedNorLoaded) {
  AddScript("00000007");
  CScriptBankSlots slots(SCRIPTDB_ARCHIVE, source);
  ASSERT_TRUE(slots.RequestLoad("00000007", false));
  const CScriptBankSlot& slot = slots.Slot(slots.FindSlot("00000007"));
  EXPECT_TRUE(slot.exists[SCRIPTSLOT_SCRIPT]);
  EXPECT_FALSE(slot.exists[SCRIPTSLOT_MODULE]);
  EXPECT_FALSE(slot.exists[SCRIPTSLOT_MAP]);
  EXPECT_EQ(source.starts, 1);
  ASSERT_NE(slots.GetScriptData("00000007"), nullptr);
  EXPECT_EQ(slots.GetScriptData("00000008"), nullptr) << "a name without a slot";
}

TEST_F(ScriptBankSlotsTest, AMissingScriptNeverWaitsAndFailedLoadsEndTheRetries) {
  // There is a map but no script. The source is left pending, so nothing has ended the map's load
  // when the slot is already expected to count as loaded, and no wait may have been made to get
  // there.
  source.members[Member("00000009", ".map")] = MapOf({{1, "skate_r"}});
  source.pending = true;
  CScriptBankSlots slots(SCRIPTDB_ARCHIVE, source);
  ASSERT_TRUE(slots.RequestLoad("00000009", false));
  slots.Poll();
  EXPECT_EQ(slots.Slot(slots.FindSlot("00000009")).state, SCRIPTSLOT_LOADED);
  EXPECT_EQ(source.waits, 0);

  AddScript("00000010");
  source.failing[Member("00000010", ".abk")] = 1;
  for (int attempt = 1; attempt <= SCRIPTSLOT_MOST_ATTEMPTS; ++attempt) {
    ASSERT_TRUE(slots.Hold("00000010"));
    // The source is still pending, so the load ends when it is waited for, and ends without data.
    // Unload then frees the slot so that the next attempt starts a fresh load under the same name.
    EXPECT_EQ(slots.GetScriptData("00000010"), nullptr) << "a load ending without data";
    slots.Unload("00000010");
    // Giving up is reported at the last permitted attempt and not before. It does not block the
    // name: the Hold after the failure is lifted is still accepted, and its data resets the count.
    EXPECT_EQ(slots.GaveUp("00000010"), attempt == SCRIPTSLOT_MOST_ATTEMPTS) << attempt;
  }
  source.failing.clear();
  ASSERT_TRUE(slots.Hold("00000010"));
  EXPECT_NE(slots.GetScriptData("00000010"), nullptr);
  EXPECT_FALSE(slots.GaveUp("00000010")) << "a load with data clears the count";
}

TEST_F(ScriptBankSlotsTest, MapNamesAreCutAndFoundByKey) {
  AddScript("00000011");
  // Claims 50 entries where five exist, so the reader has to bound the count by the member's size.
  // Key 40 has an empty name here, which the next step overwrites: its field lies 4 bytes of
  // count, three entries and a 4-byte key into the member.
  std::vector<uint8_t> map = MapOf({{7, "glide_r"}, {9, "glide_t"}, {12, "stop"}, {40, ""}, {41, "x_e"}}, 50);
  // Entry 3's name fills its field unterminated.
  std::memset(map.data() + 4 + 3 * SCRIPTSLOT_MAP_ENTRY_BYTES + 4, 'n', kAnimMapNameBytes);
  source.members[Member("00000011", ".map")] = map;
  CScriptBankSlots slots(SCRIPTDB_ARCHIVE, source);
  ASSERT_TRUE(slots.RequestLoad("00000011", false));
  const CScriptBankSlot& slot = slots.Slot(slots.FindSlot("00000011"));
  struct Case {
    uint32_t key;
    const char* name;
    uint32_t entry;
  };
  // The endings _r, _t and _e are dropped, so keys 7 and 9 both become "glide" and share entry 0,
  // the first with that name. "stop" has no ending and keeps its own place 2, and "x_e" becomes
  // "x" at 4.
  const Case cases[] = {{7, "glide", 0}, {9, "glide", 0}, {12, "stop", 2}, {41, "x", 4}};
  for (const Case& c : cases) {
    CScriptAnimEntry* entry = slots.FindAnimEntry("00000011", c.key);
    ASSERT_NE(entry, nullptr) << c.key;
    EXPECT_STREQ(entry->Name(), c.name) << c.key;
    EXPECT_EQ(entry->EntryWord(), c.entry) << c.key;
  }
  EXPECT_EQ(slot.entryCount, 5) << "the count is bounded by the member";
  CScriptAnimEntry* cut = slots.FindAnimEntry("00000011", 40);
  ASSERT_NE(cut, nullptr);
  // The unterminated field must be cut to the name buffer less its terminator instead of running
  // on into the following entry.
  EXPECT_EQ(std::strlen(cut->Name()), static_cast<size_t>(SCRIPTSLOT_ANIM_NAME_CHARS - 1));
  EXPECT_EQ(slots.FindAnimEntry("00000011", 99), nullptr);
  EXPECT_EQ(slots.FindAnimEntry("00000012", 7), nullptr);
}

TEST_F(ScriptBankSlotsTest, TheFuzzSeedsMembersLoadAndNameTheirEntries) {
  AnimSegmentSpec segment;
  segment.lastFrame = 6;
  segment.channelCount = 2;
  segment.channels = {{0, {{0, 1, 2.5f, {}, 0}}}, {1, {{1, 2, 0, {0, 1, 0, 0}, 3}}}};
  segment.events = {{2, 1, 3, 1, 7}};
  AnimEntitySpec entity;
  entity.tracks.push_back(AnimTrackSpec{0, 6, {segment}});
  AnimScriptSpec spec;
  spec.name = "member";
  spec.lastFrame = 6;
  spec.entities = {entity, entity};
  const std::vector<uint8_t> script = SCRIPTBANK_WriteAnimScript(spec, false);
  const std::vector<uint8_t> map = SCRIPTBANK_WriteMap({{3, "skate_r"}, {4, "skate_t"}, {5, "skate_e"}, {8, "shoot"}});
  // The seed is a 4-byte map length, the map, then the script, so one file carries both members
  // and the length tells where to split them. The same two members are loaded through the slots
  // below to show that the seed holds usable data.
  std::vector<uint8_t> seed(4);
  const uint32_t mapBytes = static_cast<uint32_t>(map.size());
  std::memcpy(seed.data(), &mapBytes, 4);
  seed.insert(seed.end(), map.begin(), map.end());
  seed.insert(seed.end(), script.begin(), script.end());
  ExpectFuzzSeed("script_member", "two_entities.bin", seed);

  source.members[Member("00000020", ".abk")] = script;
  source.members[Member("00000020", ".map")] = map;
  CScriptBankSlots slots(SCRIPTDB_ARCHIVE, source);
  ASSERT_TRUE(slots.Hold("00000020"));
  ASSERT_NE(slots.GetScriptData("00000020"), nullptr);
  ASSERT_NE(slots.FindAnimEntry("00000020", 5), nullptr);
  EXPECT_STREQ(slots.FindAnimEntry("00000020", 5)->Name(), "skate");
  EXPECT_STREQ(slots.FindAnimEntry("00000020", 8)->Name(), "shoot");
}

// Entity selection.

class ScriptEntitySelectionTest : public FileSystemTest {
 protected:
  void SetUp() override {
    FileSystemTest::SetUp();
    // Player state is global, so it is cleared both before the table is made and after it is
    // deleted, keeping one test's players out of the next.
    RENDER_ResetPlayerObjects();
    RENDER_CreatePlayerTable();
  }
  void TearDown() override {
    RENDER_DeletePlayerTable();
    RENDER_ResetPlayerObjects();
    FileSystemTest::TearDown();
  }
  // The request points at the fixture's own entity, which the next call overwrites, so a request
  // must be used before another is made. The -1 in entityId and track leaves both unset.
  ANIMSCRIPT_ENTITY_REQUEST RequestFor(int kind, int selector, float z = 0, uint32_t result = 0) {
    entity = ANIMSCRIPT_ENTITY{};
    entity.kind = static_cast<uint8_t>(kind);
    entity.selector = static_cast<uint8_t>(selector);
    ANIMSCRIPT_ENTITY_REQUEST request{};
    request.entity = &entity;
    request.placement[2] = z;
    request.result = result;
    request.entityId = -1;
    request.track = -1;
    return request;
  }
  FakeMembers source;
  ANIMSCRIPT_ENTITY entity{};
};

TEST_F(ScriptEntitySelectionTest, TheNetFollowsThePlacementAndItsMirrorBits) {
  CZYVScriptEntityDatabase database(nullptr, source);
  struct Case {
    float z;
    uint32_t result;
    int object;
  };
  // The sign of z chooses between objects 1 and 2, and a result of 1 or 3 swaps the choice: at z 2
  // it goes from 1 to 2, at z -2 from 2 to 1.
  const Case cases[] = {{2.0f, 0, 1}, {2.0f, 1, 2}, {-2.0f, 0, 2}, {-2.0f, 3, 1}};
  for (const Case& c : cases) {
    ANIMSCRIPT_ENTITY_REQUEST request = RequestFor(3, 1, c.z, c.result);
    EXPECT_EQ(database.FindEntityPlayer(&request), database.Object(c.object)) << c.z << " " << c.result;
  }
  struct Fixed {
    int kind, selector;
    CAnimScriptEntityPlayer* expected;
  };
  // Selector 1 is missing because it depends on the placement, as tested above. Objects are not
  // numbered like selectors: 2 gives object 3, and 3, 19 and 20 give objects four higher, 7, 23
  // and 24. The null rows lie just past a range or use a kind without players.
  const Fixed fixed[] = {
      {3, 0, database.Object(0)},      {3, 2, database.Object(3)},  {3, 3, database.Object(7)},
      {3, 19, database.Object(23)},    {3, 20, database.Object(24)}, {3, 21, nullptr},
      {2, 4, database.Light(4)},       {2, 5, nullptr},             {4, 0, database.LightEffect(0)},
      {5, 9, database.Firework(0)},    {1, 0, database.Camera(0)},  {6, 0, nullptr},
  };
  for (const Fixed& f : fixed) {
    ANIMSCRIPT_ENTITY_REQUEST request = RequestFor(f.kind, f.selector);
    EXPECT_EQ(database.FindEntityPlayer(&request), f.expected) << f.kind << "/" << f.selector;
  }
  ANIMSCRIPT_ENTITY_REQUEST second = RequestFor(1, 0);
  // The same camera request with an entity id set selects the second camera instead of the first.
  second.entityId = 5;
  EXPECT_EQ(database.FindEntityPlayer(&second), database.Camera(1));
}

TEST_F(ScriptEntitySelectionTest, APlayerOfTheWantedKindIsChosenWhenIdle) {
  const int kinds[] = {1, 2, 2, 3, 7};
  // The extra bit 0x10 makes the stored word differ from the plain kind, so a comparison of the
  // whole word would find no player.
  for (int i = 0; i < 5; ++i) RENDER_GetPlayerObject(i)->kindWord = kinds[i] | 0x10;
  CZYVScriptEntityDatabase database(nullptr, source);
  // Player 1 plays a one-segment script and is busy.
  AnimSegmentSpec segment;
  segment.lastFrame = 5;
  segment.channelCount = 6;
  segment.trailer.assign(40, 0);
  AnimEntitySpec busy;
  busy.tracks.push_back(AnimTrackSpec{0, 5, {segment}});
  AnimScriptSpec spec;
  spec.name = "busy";
  spec.lastFrame = 5;
  spec.entities.push_back(busy);
  // The script is played from this buffer, so the bytes have to stay in place until the player is
  // stopped at the end of the test.
  std::vector<uint8_t> bytes = SCRIPTBANK_WriteAnimScript(spec, false);
  auto* script = reinterpret_cast<ANIMSCRIPT_HEADER*>(bytes.data());
  CAnimScriptEntityPlayer* entities[] = {database.Skeleton(1)};
  CAnimScriptPlayer player;
  ASSERT_GT(player.Play(ANIMSCRIPT_REQUEST{script, entities, 0, -1, 0, 5, -1}), 0);
  ASSERT_TRUE(database.Skeleton(1)->IsPlaying());

  struct Case {
    int selector;
    CAnimScriptEntityPlayer* expected;
  };
  // Players 1 and 2 are of the same kind. Selector 4 would meet player 1 first, but it is busy, so
  // player 2 is expected; the null rows show that no other player is substituted when none fits.
  const Case cases[] = {{4, database.Skeleton(2)}, {5, database.Skeleton(3)}, {8, database.Skeleton(4)},
                        {2, nullptr},              {0, nullptr},              {6, nullptr}};
  for (const Case& c : cases) {
    ANIMSCRIPT_ENTITY_REQUEST request = RequestFor(0, c.selector);
    EXPECT_EQ(database.FindEntityPlayer(&request), c.expected) << c.selector;
  }
  player.Stop();
}

TEST_F(ScriptEntitySelectionTest, ADatabaseOutlivingTheRenderWorldHandsNothingBack) {
  // Held by pointer so that the test decides the order of destruction: the controller, the light,
  // and last the database, which still has both registered.
  auto database = std::make_unique<CZYVScriptEntityDatabase>(nullptr, source);
  auto light = std::make_unique<CRenderTrajectoryColour>();
  auto rig = std::make_unique<CLightRigController>(0);
  rig->Bind(light.get());
  database->Light(0)->SetBoundObject(light.get());
  database->Light(0)->SetReturnObject(rig.get());
  AnimSegmentSpec segment;
  segment.lastFrame = 9;
  segment.channelCount = 11;
  segment.trailer.assign(24, 0);
  AnimEntitySpec entity;
  entity.kind = 2;
  entity.tracks.push_back(AnimTrackSpec{0, 9, {segment}});
  AnimScriptSpec spec;
  spec.name = "light";
  spec.lastFrame = 9;
  spec.entities.push_back(entity);
  std::vector<uint8_t> bytes = SCRIPTBANK_WriteAnimScript(spec, false);
  CZYVAnimScriptPlayer* player = database->AnimPlayer(0);
  // No entity list is passed, yet Light(0) is playing after one update, so the player obtained it
  // from its database.
  ASSERT_GT(player->Play(ANIMSCRIPT_REQUEST{reinterpret_cast<ANIMSCRIPT_HEADER*>(bytes.data()), nullptr, 0, -1, 0, 9, -1}),
            0);
  player->Update();
  ASSERT_TRUE(database->Light(0)->IsPlaying());
  // The match ends: the render world's light and its controller go first.
  rig.reset();
  light.reset();
  // Nothing is asserted after this. The test passes if the destructor, run while the light is
  // still mid-script, does not reach for the bound or return object that were freed just before.
  database.reset();
}

TEST_F(ScriptEntitySelectionTest, TheDatabaseIsMadeOnceAndDestroyed) {
  CZYVScriptEntityDatabase* first = SCRIPTDB_Create(nullptr);
  ASSERT_NE(first, nullptr);
  // A second Create returns the existing database instead of a new one, so a single Destroy is
  // enough to make Get return null again.
  EXPECT_EQ(SCRIPTDB_Create(nullptr), first);
  EXPECT_EQ(SCRIPTDB_Get(), first);
  EXPECT_NE(first->AnimPlayer(0), nullptr);
  EXPECT_NE(first->DirPlayer(), nullptr);
  SCRIPTDB_Destroy();
  EXPECT_EQ(SCRIPTDB_Get(), nullptr);
}

}  // namespace script_entity_db_test
