/*
 * Checks how animation banks are loaded from module images and how lists of names are resolved
 * against them. The helpers encode blocks into a module, write it into heap memory and load it
 * into a bank, whose slots then hold the blocks by name. An index of 24-byte names is resolved
 * into pointers, which the tests compare with a direct lookup by name in the same bank. Other
 * tests cover reading the index itself, and the path of an event key from a loaded track through
 * the name table and the value split to a game event handler.
 */
#include "anim/banks/anim_bank.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "anim/banks/anim_events.h"
#include "anim/objects/animation_bank.h"
#include "anim/objects/event_track.h"
#include "file_fixture.h"
#include "modgen/anim_encoder.h"
#include "platform/events/event_dispatcher.h"
#include "platform/memory/heap.h"
#include "qxgl/loader/dynamic_loader.h"

namespace {

namespace enc = modgen::anim;
using Animations = std::vector<std::pair<std::string, enc::Block>>;

// A block of a single key frame. The tests compare the addresses of blocks and do not sample them,
// so x has no effect on an expected result.
enc::Block Frames(float x) { return enc::KeyFrameAnim({{2}}, {{x, 0, 0}}); }

// The module written into a game-heap block, as a loaded file is.
void* HeapImage(const modgen::Module& module) {
  modgen::Written written;
  std::string error;
  EXPECT_TRUE(modgen::writeModule(module, &written, &error)) << error;
  // The written bytes die with this function, so the image needs a heap block of its own, which a
  // bank can take over on loading.
  void* image = MEM_alloc("bank test", static_cast<int32_t>(written.bytes.size()), 0);
  std::memcpy(image, written.bytes.data(), written.bytes.size());
  return image;
}

// A module of one bank record per list.
void* ModuleImage(const std::vector<Animations>& banks) {
  modgen::Module module;
  // The position goes into both names, so two banks in one module stay apart: .anim0 with bank0,
  // .anim1 with bank1.
  for (size_t i = 0; i < banks.size(); ++i)
    enc::AddBankModule(&module, ".anim" + std::to_string(i), "bank" + std::to_string(i), banks[i]);
  return HeapImage(module);
}

// Index entries of 24 bytes from names (each cut or padded to 24).
std::vector<uint8_t> IndexBytes(const std::vector<std::string>& names) {
  // The zero fill pads short names. A name of 24 or more characters fills its entry and leaves no
  // terminator.
  std::vector<uint8_t> bytes(names.size() * kIndexEntryBytes, 0);
  for (size_t i = 0; i < names.size(); ++i)
    std::memcpy(&bytes[i * kIndexEntryBytes], names[i].data(), std::min<size_t>(names[i].size(), kIndexEntryBytes));
  return bytes;
}

// Sets up the file system and then the bank type before a test body runs, and takes them down in
// reverse order. The event table is started by Load or by the test itself, so its shutdown here
// also runs after tests that never started it or have already shut it down.
class AnimBankTest : public FileSystemTest {
 protected:
  void SetUp() override {
    FileSystemTest::SetUp();
    ASSERT_TRUE(AnimationBank_RegisterType(200000));
  }
  void TearDown() override {
    ANIM_EventTable_Shutdown();
    AnimationBank_UnregisterType();
    FileSystemTest::TearDown();
  }
  // Loads the banks into bank (which then owns the image).
  void Load(CAnimBank& bank, const std::vector<Animations>& banks) {
    void* image = ModuleImage(banks);
    // Has to come before the load, because loading registers the event names that the module's
    // tracks use.
    ANIM_EventTable_Init();
    ASSERT_TRUE(AnimBank_LoadSkeleton(&bank, image, -1));
  }
  // The data block the bank's slot 0 holds under the name.
  static const void* Data(const CAnimBank& bank, int32_t slot, const char* name) {
    // The slot is a position counted from 0, not the key that Find takes, and it must exist
    // because the result of SlotAt is used unchecked.
    return bank.SlotAt(slot)->FindByName(name);
  }
};

// Two records give two slots in the order of the records, and a slot keeps its animations in the
// order they were added: "c" is at position 1 in the second slot. Lookup by name stays within one
// slot, so "a" is not found there.
TEST_F(AnimBankTest, AModuleGivesOneSlotPerBankKeyedBySymbolPosition) {
  CAnimBank bank;
  Load(bank, {{{"a", Frames(1)}}, {{"b", Frames(2)}, {"c", Frames(3)}}});
  ASSERT_EQ(bank.GetCount(), 2);
  EXPECT_EQ(bank.SlotAt(0)->GetCount(), 1);
  EXPECT_EQ(bank.SlotAt(1)->GetCount(), 2);
  EXPECT_STREQ(bank.SlotAt(1)->GetSecond(1), "c");
  EXPECT_EQ(bank.SlotAt(1)->FindIndex("c"), 1);
  EXPECT_EQ(bank.SlotAt(1)->GetAnim(1), Data(bank, 1, "c"));
  EXPECT_EQ(bank.SlotAt(1)->FindByName("a"), nullptr);
  // Keys are the records' symbol positions + 1, ascending.
  int32_t keys[2] = {-1, -1};
  // The exact keys depend on how the writer lays out the symbols, so they are searched for from 1
  // to 99. A slot that is not found leaves its key at -1 and fails the checks below.
  for (int32_t key = 1, found = 0; key < 100 && found < 2; ++key)
    if (CAnimBankSlot* slot = bank.Find(key)) keys[slot == bank.SlotAt(0) ? 0 : 1] = key, ++found;
  EXPECT_GT(keys[0], 0);
  EXPECT_GT(keys[1], keys[0]);
}

// Works on the slots alone, without a module. The records are two plain integers, since just their
// addresses are compared.
TEST_F(AnimBankTest, AddingAKeyPresentFailsAndRemovingKeepsTheRecord) {
  CAnimBank bank;
  const int records[2] = {1, 2};
  EXPECT_EQ(bank.Add(&records[0], 5), 0);  // no slots yet
  bank.Resize(2);
  EXPECT_EQ(bank.Add(&records[0], 5), 1);
  // Refused for the key and not for lack of room: the second position is still free, as the next
  // line shows.
  EXPECT_EQ(bank.Add(&records[1], 5), 0);
  EXPECT_EQ(bank.Add(&records[1], 6), 1);
  EXPECT_EQ(bank.Add(&records[1], 7), 0);  // no free key
  EXPECT_EQ(bank.Find(6)->Bank(), &records[1]);
  EXPECT_EQ(bank.Remove(5), 1);
  EXPECT_EQ(bank.Remove(5), 0);
  EXPECT_EQ(bank.Find(5), nullptr);
  // Removing a key frees the position but leaves the old record address readable in it until the
  // position is used again.
  EXPECT_EQ(bank.SlotAt(0)->Bank(), &records[0]);
  EXPECT_EQ(bank.Add(&records[1], 8), 1);  // the freed position takes the new key
  EXPECT_EQ(bank.Find(8), bank.SlotAt(0));
}

TEST_F(AnimBankTest, TheBaseResolvesThroughEverySlotAndTheFirstSlotKindThroughOne) {
  const std::vector<Animations> banks = {{{"a", Frames(1)}, {"shared", Frames(2)}},
                                         {{"b", Frames(3)}, {"shared", Frames(4)}}};
  // The names are in a different order from the banks, and "none" is in neither, so a result has
  // to follow the index and not the slot order.
  std::vector<uint8_t> entries = IndexBytes({"b", "shared", "a", "none"});
  KeyedBank index;
  KeyedBank_SetData(&index, 4, entries.data());
  CAnimBank every;
  Load(every, banks);
  every.Resolve(&index);
  ASSERT_EQ(every.ResolvedCount(), 4);
  EXPECT_EQ(KeyedBank_Get(&every, 0), Data(every, 1, "b"));
  EXPECT_EQ(KeyedBank_Get(&every, 1), Data(every, 0, "shared"));  // the first slot that has it
  EXPECT_EQ(KeyedBank_Get(&every, 2), Data(every, 0, "a"));
  // An unknown name still takes up an entry, which is why the count above is 4. Positions 4 and -1
  // lie outside the index and give null as well.
  EXPECT_EQ(KeyedBank_Get(&every, 3), nullptr);
  EXPECT_EQ(KeyedBank_Get(&every, 4), nullptr);
  EXPECT_EQ(KeyedBank_Get(&every, -1), nullptr);
  EXPECT_EQ(*every.GetResolvedEntry(2), Data(every, 0, "a"));
  EXPECT_EQ(every.GetResolvedEntry(4), nullptr);

  CFirstSlotAnimBank first;
  // This bank loads an image of its own, so its pointers must be compared with lookups in first
  // and not in every.
  Load(first, banks);
  first.Resolve(&index);
  // "b" is in the second slot alone, which this kind of bank does not search.
  EXPECT_EQ(KeyedBank_Get(&first, 0), nullptr);
  EXPECT_EQ(KeyedBank_Get(&first, 1), Data(first, 0, "shared"));
  EXPECT_EQ(KeyedBank_Get(&first, 2), Data(first, 0, "a"));
}

// An entry gives three pointers: its own name, the name with its first _r made _t, and that name
// with its first _t made _e. From "skate_r" come "skate_t" and "skate_e". A step that finds no
// pair keeps the name, so "idle" gives one pointer three times. "x_r_t" becomes "x_t_t" and then
// "x_e_t", which the bank lacks, so the third pointer is null even though "x_t_e" is there.
TEST_F(AnimBankTest, PlayerEntriesResolveInThreeVariantsAndKeepTheLastName) {
  CPlayerAnimBank bank;
  Load(bank, {{{"skate_r", Frames(1)}, {"skate_t", Frames(2)}, {"skate_e", Frames(3)}, {"idle", Frames(4)},
               {"wave_t", Frames(5)}, {"wave_e", Frames(6)}, {"abcdefghijklmnopqrstuvwx", Frames(7)},
               {"x_r_t", Frames(8)}, {"x_t_t", Frames(9)}, {"x_t_e", Frames(10)}}});
  std::vector<uint8_t> entries =
      IndexBytes({"skate_r", "idle", "wave_t", "abcdefghijklmnopqrstuvwx", "x_r_t", "gone_r"});
  KeyedBank index;
  KeyedBank_SetData(&index, 6, entries.data());
  bank.Resolve(&index);
  ASSERT_EQ(bank.ResolvedStride(), 3);
  const struct {
    const char* names[3];
    const char* left;
  } cases[] = {
      {{"skate_r", "skate_t", "skate_e"}, "skate_e"},
      {{"idle", "idle", "idle"}, "idle"},
      {{"wave_t", "wave_t", "wave_e"}, "wave_e"},  // no _r pair: the same pointer twice
      {{"abcdefghijklmnopqrstuvwx", "abcdefghijklmnopqrstuvwx", "abcdefghijklmnopqrstuvwx"},
       "abcdefghijklmnopqrstuvwx"},  // 24 characters, no terminator
      {{"x_r_t", "x_t_t", "x_e_t"}, "x_e_t"},  // the first _t pair is the one the first step made
      {{nullptr, nullptr, nullptr}, "gone_e"},
  };
  for (int32_t i = 0; i < 6; ++i) {
    const void* const* triple = bank.GetResolvedEntry(i);
    ASSERT_NE(triple, nullptr);
    for (int v = 0; v < 3; ++v) {
      const char* name = cases[i].names[v];
      // Data gives null for "x_e_t" as well, so that case expects a null third pointer without a
      // special entry.
      EXPECT_EQ(triple[v], name ? Data(bank, 0, name) : nullptr) << i << " " << v;
    }
    char left[kIndexEntryBytes + 1];
    // The renaming is done in the index itself, even for names that are not found: "gone_r" is
    // left as "gone_e". Resolving the same index again would therefore start from the changed
    // names.
    ASSERT_TRUE(KeyedBank_EntryName(&index, i, left));
    EXPECT_STREQ(left, cases[i].left);
  }
  // The plain lookup gives the first of the three variants.
  EXPECT_EQ(KeyedBank_Get(&bank, 0), Data(bank, 0, "skate_r"));
}

TEST_F(AnimBankTest, IndexFilesAreReadBySizeOrByTheirFixedCount) {
  // Room for 25 entries of 24 bytes and 5 bytes over, 605 in all.
  std::vector<uint8_t> bytes(25 * kIndexEntryBytes + 5, 'a');
  KeyedBank index;
  // With -1 the count comes from the size: 600 / 24 = 25.
  ASSERT_TRUE(KeyedBank_ReadIndex(&index, bytes.data(), 25 * kIndexEntryBytes, -1));
  EXPECT_EQ(index.count, 25);
  // The index borrows the caller's bytes, so they must outlive it. The next check shows the
  // entries pointing straight into them.
  EXPECT_EQ(index.owned, 0);
  EXPECT_EQ(KeyedBank_GetEntry(&index, 24), bytes.data() + 24 * kIndexEntryBytes);
  EXPECT_EQ(KeyedBank_GetEntry(&index, 25), nullptr);
  // A fixed count wins over the size: 13 entries need 312 of the 605 bytes, and the rest is
  // ignored, including the 5 bytes that make no whole entry.
  ASSERT_TRUE(KeyedBank_ReadIndex(&index, bytes.data(), 25 * kIndexEntryBytes + 5, 13));
  EXPECT_EQ(index.count, 13);
  // An index shorter than its fixed count, or none, is refused.
  EXPECT_FALSE(KeyedBank_ReadIndex(&index, bytes.data(), 25 * kIndexEntryBytes, 647));
  // The refusal also clears the count of 13 left by the read before. 647 entries would need 15528
  // bytes.
  EXPECT_EQ(index.count, 0);
  EXPECT_FALSE(KeyedBank_ReadIndex(&index, nullptr, 0, -1));
  // The size is a multiple of 24, so it is the sign that has to be caught.
  EXPECT_FALSE(KeyedBank_ReadIndex(&index, bytes.data(), -24, -1));
  // Allocated entries belong to the index and start as zeros; here the last byte of the last entry
  // is looked at.
  ASSERT_TRUE(KeyedBank_Alloc(&index, 3));
  EXPECT_EQ(index.owned, 1);
  EXPECT_EQ(KeyedBank_GetEntry(&index, 2)[23], 0);
  KeyedBank_Free(&index);
  EXPECT_EQ(index.entries, nullptr);
}

TEST_F(AnimBankTest, AModuleWithoutBanksIsClosedAndResolvesNothing) {
  modgen::Module module;
  module.sections.push_back(modgen::Section{".data", 1, 3, {1, 2, 3, 4}, {}});
  // A symbol of another type, so the module itself can be read but gives no bank.
  module.symbols.push_back(modgen::Symbol{"thing", "Skeleton", true, 0, 0});
  void* image = HeapImage(module);
  CAnimBank bank;
  EXPECT_FALSE(bank.LoadImage(image, -1));
  EXPECT_EQ(bank.Module(), nullptr);
  std::vector<uint8_t> entries = IndexBytes({"a"});
  KeyedBank index;
  KeyedBank_SetData(&index, 1, entries.data());
  // A bank without slots can still be resolved, and its entry is null.
  bank.Resolve(&index);
  EXPECT_EQ(KeyedBank_Get(&bank, 0), nullptr);
  // Garbage is refused by the loader.
  void* junk = MEM_alloc("bank test", 64, 0);
  std::memset(junk, 0x7F, 64);
  EXPECT_FALSE(bank.LoadImage(junk, -1));
  EXPECT_FALSE(bank.LoadFromFile("gamedata/none.o", false));
}

// The expected halves follow from adding 0.0001, cutting to an integer and splitting that at bit
// 16. 65539 is 0x10003 and gives 1 and 3. -1 becomes -0.9999 and is cut to 0, while -2 becomes
// -1.9999 and is cut to -1, whose halves are -1 and 0xFFFF.
TEST(AnimEventValueTest, TheValueSplitsIntoHighAndLowHalves) {
  const struct {
    float value;
    int32_t high, low;
  } cases[] = {{65539.0f, 1, 3}, {0.0f, 0, 0}, {2.9999f, 0, 3} /* +0.0001 reaches 3 */, {2.5f, 0, 2},
               {65536.0f, 1, 0}, {-1.0f, 0, 0}, {-2.0f, -1, 0xFFFF}, {-65539.0f, -2, 0xFFFD} /* 0.0001 is below a float step there */,
               {131071.0f, 1, 0xFFFF}};
  for (const auto& c : cases) {
    // No case expects 99, so an output that is not written shows up.
    int32_t high = 99, low = 99;
    ANIM_SplitEventValue(c.value, &high, &low);
    EXPECT_EQ(high, c.high) << c.value;
    EXPECT_EQ(low, c.low) << c.value;
  }
}

struct Sent {
  int event;
  EVArg c, d;
};
// Handlers are plain functions without state of their own, so they reach the test's list through
// this pointer. It must be set before an event is sent.
std::vector<Sent>* sent = nullptr;
// One function is made per event number, so that a received entry tells which handler ran. The
// first two arguments are not recorded.
template <int Event>
void Catch(EVArg, EVArg, EVArg c, EVArg d) {
  sent->push_back({Event, c, d});
}

TEST_F(AnimBankTest, EventKeysOfALoadedTrackReachTheirGameEvents) {
  std::vector<Sent> received;
  sent = &received;
  EVInit();
  // 6 and 0 are the kinds of "event.AI" and "event.SFX" in the name table checked further down.
  EVAddHandler(6, Catch<6>);
  EVAddHandler(0, Catch<0>);
  CAnimBank bank;
  // A key is a name, a time and a value. The times 2 to 5 all lie within the span from 0 to 10
  // fired below.
  Load(bank, {{{"shot_e", enc::EventTrack({{"event.SFX", 2, 12}, {"event.Phase", 3, 5}, {"event.AI", 4, 65539},
                                           {"event.ODD", 5, 1}})}}});
  // Ids in order of registration; names the game does not know stay registered.
  QXGLAnim::EventNameTable* names = ANIM_GetEventNames();
  ASSERT_NE(names, nullptr);
  EXPECT_EQ(names->Count(), 4);
  const uint8_t* block = static_cast<const uint8_t*>(Data(bank, 0, "shot_e"));
  ASSERT_NE(block, nullptr);
  QXGLAnim::EventTrack track;
  track.SetData(block);
  EXPECT_TRUE(track.FireEvents(0, 10, ANIM_GetEventHandlers(), nullptr));
  // Four keys fire but three events arrive, since "event.Phase" has kind -1.
  ASSERT_EQ(received.size(), 3u);
  EXPECT_EQ(received[0].event, 0);
  EXPECT_EQ(received[0].c, 0);
  EXPECT_EQ(received[0].d, 12);
  // "event.Phase" has no handler: nothing is sent.
  EXPECT_EQ(received[1].event, 6);
  EXPECT_EQ(received[1].c, 1);
  EXPECT_EQ(received[1].d, 3);
  // "event.ODD" is no game event and no symbol: the module loads incomplete and
  // its key keeps id 0 (the first name's handler).
  EXPECT_EQ(received[2].event, 0);
  EVShutdown();
  // The list is a local of this test, so the pointer must not outlive it.
  sent = nullptr;
}

TEST_F(AnimBankTest, EventNamesMapToTheirKinds) {
  ANIM_EventTable_Init();
  // Starts as true so that the first lookup has to clear it.
  bool found = true;
  EXPECT_EQ(ANIM_MapEventName("SFX", found), 0);
  EXPECT_FALSE(found);
  // Ids count registrations and are not kinds: "event.CAMERA" gets 0 for coming first, although
  // its kind is 16.
  EXPECT_EQ(ANIM_MapEventName("event.CAMERA", found), 0);
  EXPECT_TRUE(found);
  EXPECT_EQ(ANIM_MapEventName("event.SFX", found), 1);
  EXPECT_TRUE(found);
  EXPECT_EQ(ANIM_MapEventName("event.Unknown", found), 0);
  EXPECT_FALSE(found);
  // "event.Unknown" was registered although it was reported as not found, while "SFX" without its
  // prefix was not.
  EXPECT_EQ(ANIM_GetEventNames()->Count(), 3);
  // Asking for a name again gives its first id and does not register it twice.
  EXPECT_EQ(ANIM_MapEventName("event.CAMERA", found), 0);
  EXPECT_TRUE(found);
  // The table of names and kinds, typed from its description.
  const AnimEventName expected[kAnimEventNames] = {
      {"event.SFX", 0},      {"event.PLAYER", 1},    {"event.SKATE", 2},      {"event.FACEANIM", 3},
      {"event.FACEEXPR", 4}, {"event.ARENA", 5},     {"event.AI", 6},         {"event.DITTY", 7},
      {"event.NAVI", 8},     {"event.OVERLAY", 9},   {"event.AUDMISC", 10},   {"event.ACTOR", 11},
      {"event.AMBIENCE", 12}, {"event.SHOWBENC", 13}, {"event.TRANSITION", 14}, {"event.TOLV_GAME_EVENT_SFX", 15},
      {"event.CAMERA", 16},  {"event.Phase", -1}};
  for (int i = 0; i < kAnimEventNames; ++i) {
    EXPECT_STREQ(kAnimEventTable[i].name, expected[i].name);
    EXPECT_EQ(kAnimEventTable[i].kind, expected[i].kind);
  }
  // Without a registry nothing is found.
  ANIM_EventTable_Shutdown();
  // The id was 1 before the shutdown. As 0 is also a valid id, found is what tells a miss from the
  // first name.
  EXPECT_EQ(ANIM_MapEventName("event.SFX", found), 0);
  EXPECT_FALSE(found);
  EXPECT_EQ(ANIM_GetEventHandlers(), nullptr);
}

}  // namespace
