/*
 * Loads small library images and checks how ids are resolved to behaviours, functions, events and
 * entity types. The upper 16 bits of an id are the element number that selects a library by its
 * range, so 0x640000 is element 100; the whole id must then match inside that library. Handlers
 * are attached after loading, and a behaviour without one keeps a placeholder that refuses to
 * start. The tests cover overlapping ranges, replacement, repeated images and the report of what
 * has no handler.
 */
#include "behaviour_fixture.h"

namespace {

using BehaviourRegistryTest = BehaviourTest;

TEST_F(BehaviourRegistryTest, OverlappingLibrariesAnswerFromTheNewerAndNeverFallBack) {
  // Both libraries stay loaded because the second one's first element, 100, lies outside 150 to
  // 300, although the ranges overlap from 150 to 200.
  ASSERT_TRUE(LoadLibrary("library 150 300\nbehaviour a 0xa00000 events 1 1\nbehaviour b 0xfa0000 events 1 1\n"));
  ASSERT_TRUE(LoadLibrary("library 100 200\nbehaviour c 0x640000 events 1 1\n"));
  EXPECT_EQ(FindLibraryByNumber(160)->First(), 100);
  EXPECT_EQ(FindBehaviour(0xa00000), nullptr);  // element 160: the newer library, which lacks it
  ASSERT_NE(FindBehaviour(0xfa0000), nullptr);  // element 250: only the older covers it
  EXPECT_EQ(FindBehaviour(0xfa0000)->id, 0xfa0000u);
  EXPECT_NE(FindBehaviour(0x640000), nullptr);
  EXPECT_EQ(FindBehaviour(0x640001), nullptr);  // the full id must match
}

TEST_F(BehaviourRegistryTest, AnImageWhoseFirstLiesInALoadedRangeRemovesThatLibrary) {
  ASSERT_TRUE(LoadLibrary("library 100 200\nbehaviour a 0xbe0000 events 1 1\n"));
  // First element 150 lies within 100 to 200, so the older library goes as a whole. Element 190 is
  // then found nowhere, although the new range ends at 160.
  ASSERT_TRUE(LoadLibrary("library 150 160\nbehaviour b 0x960000 events 1 1\n"));
  EXPECT_EQ(FindLibraryByNumber(190), nullptr);
  EXPECT_EQ(FindBehaviour(0xbe0000), nullptr);
  EXPECT_NE(FindBehaviour(0x960000), nullptr);
  // The list head has no successor, so the older library has left the list and is not merely
  // hidden behind the newer one.
  EXPECT_EQ(OXAENGINE_GetRegistry()->libraries->next.get(), nullptr);
}

TEST_F(BehaviourRegistryTest, TheSameImageIsNotRegisteredTwice) {
  ASSERT_TRUE(LoadLibrary("library 100 200\nbehaviour a 0x640000 events 1 1\n"));
  // Drops whatever loading printed, so the count below belongs to the second registration alone.
  host.prints.clear();
  EXPECT_FALSE(OXAENGINE_RegisterLibraryImage(images[0].bytes, images[0].size));
  ASSERT_EQ(host.prints.size(), 1u);
  EXPECT_NE(host.prints[0].find("registered before"), std::string::npos);
}

TEST_F(BehaviourRegistryTest, ReportNamesWhatStayedUnregistered) {
  ASSERT_TRUE(LoadLibrary(
      "library 500 510\nbehaviour a 0x1f40000 events 1 1\nbehaviour b 0x1f50000 events 1 1\n"
      "function f 0x1f60000 args 1 result 4\nfunction g 0x1f70000 args 1 result 4\n"));
  CBehaviourLibrary* library = FindLibraryByNumber(500);
  LoggingNative native(nullptr, "n");
  AddFunction add;
  library->RegisterBehaviour(0x1f40000, &native);
  library->RegisterBehaviour(0x1f50000, &native);
  library->RegisterBehaviour(0x1f80000, &native);  // not declared: ignored
  host.prints.clear();
  library->ReportUnregistered();
  // Ids are printed in decimal: 0x1f60000 is 502 x 65536 = 32899072. Both behaviours have handlers
  // by now, so no heading for behaviours appears.
  EXPECT_EQ(host.prints, (std::vector<std::string>{"Unregistered functions in behaviour library 500:\n",
                                                   "    32899072\n", "    32964608\n"}));
  library->RegisterFunction(0x1f60000, &add);
  library->RegisterFunction(0x1f70000, &add);
  host.prints.clear();
  library->ReportUnregistered();
  // The heading is printed only when there is something to list under it.
  EXPECT_TRUE(host.prints.empty());
  EXPECT_EQ(FindBehaviour(0x1f40000)->handler.get(), &native);
}

TEST_F(BehaviourRegistryTest, AnUnregisteredBehaviourPrintsOncePerAttemptAndEnds) {
  ASSERT_TRUE(LoadLibrary("library 100 200\nbehaviour a 0x640000 events 1 1\n"));
  // Comparing with this count after each attempt shows that a refused start gives its activation
  // back instead of using up the pool.
  const int32_t free = Pools().activations->FreeCount();
  for (int attempt = 1; attempt <= 2; ++attempt) {
    Start(0x640000);
    EXPECT_EQ(slot, nullptr);
    EXPECT_EQ(host.Count("OXAENGINE: Attempt to activate an unregistered behaviour\n"), attempt);
    EXPECT_EQ(Pools().activations->FreeCount(), free);
  }
}

TEST_F(BehaviourRegistryTest, UnknownIdsFindNothing) {
  ASSERT_TRUE(LoadLibrary("library 100 200\nentity 0x640000 4\nevent 0x650000 4\nfunction f 0x660000 args 0 result 4\n"));
  EXPECT_NE(FindEntityType(0x640000), nullptr);
  EXPECT_NE(FindEvent(0x650000), nullptr);
  EXPECT_NE(FindFunction(0x660000), nullptr);
  // Three ways to miss: element 1 is outside the range, 0x640001 has a known element but a
  // different low half, and element 201 is one past the last.
  for (uint32_t id : {0x10000u, 0x640001u, 0xc90000u}) {
    EXPECT_EQ(FindEntityType(id), nullptr);
    EXPECT_EQ(FindEvent(id), nullptr);
    EXPECT_EQ(FindBehaviour(id), nullptr);
    EXPECT_EQ(FindFunction(id), nullptr);
  }
  Start(0xc90000);
  EXPECT_EQ(slot, nullptr);
}

TEST_F(BehaviourRegistryTest, InitLibrariesRegistersTheEntityAndEventNatives) {
  std::string error;
  ASSERT_TRUE(LoadLibrary("library 192 255\nbehaviour r 0xc00000 events 1 1 in 4 out 4\n"
                          "behaviour d 0xc10000 events 2 2 in 4 4\nbehaviour x 0xc20000 events 1 1\n"));
  ASSERT_TRUE(LoadLibrary("library 256 319\nbehaviour s 0x1000000 events 1 1 in 4 4\n"
                          "behaviour r 0x1010000 events 2 3 in 4 4\n"));
  host.prints.clear();
  OXAENGINE_InitLibraries();
  // Comparing with the shared placeholder tells whether a real handler was attached, since an
  // unregistered behaviour still has a handler object.
  EXPECT_NE(FindBehaviour(0xc00000)->handler.get(), UnregisteredBehaviour());
  EXPECT_NE(FindBehaviour(0x1010000)->handler.get(), UnregisteredBehaviour());
  // Only element 194 (194 x 65536 = 12713984) is reported. The absence of 193 and of the whole
  // library 256 shows that their behaviours received handlers too.
  EXPECT_EQ(host.prints, (std::vector<std::string>{"Unregistered behaviours in behaviour library 192:\n",
                                                   "    12713984\n"}));
}

}  // namespace
