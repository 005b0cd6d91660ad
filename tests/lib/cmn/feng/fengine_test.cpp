/*
 * Runs a whole engine against a fake host and checks both the engine's lists and the host's call
 * log. Tests write packages in memory; Open hands the bytes to the host first, because the engine
 * then asks the host for them by name. SendMessage only queues, so nothing arrives before
 * DispatchMessages or an Update, which dispatches as it goes. The log keeps growing across calls,
 * so a test that compares all of it clears it just before the step under test. Packages move
 * between the loaded, dormant and library lists, and many tests follow who holds or deletes them.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <random>

#include "fake_feng_host.h"
#include "fng_fixtures.h"
#include "lib/cmn/feng/fengine.h"
#include "platform/text/name_hash.h"

using namespace fefix;

namespace {

// Builds a response to message id that holds a single command. With code 2 the command sends param
// to the game as a new message; with code 512 the text names the package that replaces the issuer.
fnggen::FngResponse Forward(uint32_t id, uint32_t code, uint32_t param, std::optional<std::string> text = std::nullopt) {
  return {id, {{code, param, text, 0}}};
}

class FEngineTest : public ::testing::Test {
 protected:
  void SetUp() override { engine.host = &host; }

  FngPackage Package(const std::string& name, std::vector<FngObject> objects = {}) {
    FngPackage p;
    p.name = name;
    p.objects = std::move(objects);
    return p;
  }
  FEPackage* Open(const FngPackage& p, uint8_t priority = 0, uint32_t mask = 0) {
    host.images[p.name] = Write(p);
    return engine.OpenPackage(p.name.c_str(), priority, mask);
  }
  std::vector<std::string> LoadedNames() const {
    std::vector<std::string> names;
    for (FEPackage* p = FEFirst<FEPackage>(engine.loaded); p; p = FENext(p)) names.push_back(p->name);
    return names;
  }

  // Members are destroyed in reverse order, so the host outlives the engine that points to it.
  FakeFEngHost host;
  FEngine engine;
};

TEST_F(FEngineTest, UpdateOf45RunsStepsOf20And20And5WithMessagesDispatchedAfterEach) {
  FngObject ticker = Image(1, "Ticker", 1.0f);
  FngScript init = Script("Init", 1000);
  // Events with target -1 reach the game during the step, while those with target 0 wait for the
  // package's responses at the dispatch after it. The steps cover 0 to 19, 20 to 39 and 40 to 44,
  // which keeps the order A to E. One step of 45 would give B, D, A, C, E.
  init.events = {{0xA, 0, 10}, {0xB, -1, 25}, {0xC, 0, 30}, {0xD, -1, 41}, {0xE, 0, 44}};
  ticker.scripts.push_back(init);
  FngPackage p = Package("ticker.fng", {ticker});
  for (uint32_t id : {0xAu, 0xCu, 0xEu}) p.packageResponses.push_back(Forward(id, 2, id));
  ASSERT_NE(Open(p), nullptr);
  host.calls.clear();
  engine.Update(45);
  std::vector<std::string> order;
  for (const std::string& call : host.Calls("OnGameMessage")) order.push_back(call.substr(14, 8));
  EXPECT_EQ(order, (std::vector<std::string>{"0000000A", "0000000B", "0000000C", "0000000D", "0000000E"}));
}

TEST_F(FEngineTest, ChangeBitsAreClearedOnlyInTheFirstStepAfterARender) {
  FEPackage* p = Open(Package("one.fng", {Image(1, "Box", 1.0f)}));
  ASSERT_NE(p, nullptr);
  FEObject* box = FEFirst<FEObject>(p->objects);
  const float moved[3] = {5.0f, 0.0f, 1.0f};
  box->SetPosition(moved, false);
  // No frame has shown the move yet, so none of the three steps may clear the bits, or the next
  // render could not tell that the object changed.
  engine.Update(45);
  EXPECT_TRUE(box->flags & FEOBJ_CHANGED) << "no render yet: the bits are kept";
  engine.Render();
  engine.Update(10);
  EXPECT_FALSE(box->flags & FEOBJ_CHANGED);
  const float again[3] = {6.0f, 0.0f, 1.0f};
  box->SetPosition(again, false);
  // The Update(10) above used up the one clearing that the render allowed, so this new move keeps
  // its bits through all three steps.
  engine.Update(45);
  EXPECT_TRUE(box->flags & FEOBJ_CHANGED);
  EXPECT_TRUE(box->flags & FEOBJ_NEEDS_DRAW);
}

TEST_F(FEngineTest, MessageQueuedDuringDispatchIsDeliveredInTheSameCallAfterEarlierOnes) {
  FngPackage p = Package("relay.fng");
  p.packageResponses.push_back(Forward(0x100, 2, 0x300));
  FEPackage* package = Open(p);
  // The response to 0x100 queues 0x300 behind 0x200, which is already waiting. The game therefore
  // sees 0x200 first, and 0x300 carries on the last argument of the message that caused it, 1.
  engine.SendMessage(0x100, nullptr, package, 0, 1);
  engine.SendMessage(0x200, nullptr, package, -1, 2);
  engine.DispatchMessages();
  EXPECT_EQ(host.Calls("OnGameMessage"), (std::vector<std::string>{"OnGameMessage 00000200 - 2 relay.fng",
                                                                    "OnGameMessage 00000300 - 1 relay.fng"}));
  EXPECT_EQ(engine.messages.count, 0u);
}

TEST_F(FEngineTest, FolderQualifiedOpenFindsADormantPackageByItsFileName) {
  const std::vector<uint8_t> image = Write(Package("two.fng", {Image(1, "Box", 1.0f)}));
  FEPackage* loaded = engine.LoadPackage(image.data(), image.size(), false);
  ASSERT_NE(loaded, nullptr);
  engine.AddToDormant(loaded);
  // The path mixes both kinds of slash, and only the part after the last one is matched. The same
  // pointer comes back and the host is not asked for data.
  EXPECT_EQ(engine.OpenPackage("fe\\menus/two.fng", 1, 3), loaded);
  EXPECT_TRUE(host.Calls("LoadPackageData").empty());
  EXPECT_EQ(engine.dormant.count, 0u);
  EXPECT_TRUE(loaded->flags & FEPKG_KEEP);
  EXPECT_EQ(loaded->controllerMask, 3u);
}

TEST_F(FEngineTest, EqualPrioritiesKeepOpeningOrderAndALowerOneGoesFirst) {
  Open(Package("a.fng"), 5);
  Open(Package("b.fng"), 5);
  Open(Package("c.fng"), 3);
  Open(Package("d.fng"), 5);
  // The package with priority 3 goes to the front although it was opened third. The last one lands
  // behind the two others with 5, because a new package is placed after its equals.
  EXPECT_EQ(LoadedNames(), (std::vector<std::string>{"c.fng", "a.fng", "b.fng", "d.fng"}));
}

TEST_F(FEngineTest, ClosingAKeptPackagePutsItAtTheDormantTailWithItsResources) {
  const std::vector<uint8_t> image = Write(Package("kept.fng"));
  FEPackage* first = engine.LoadPackage(image.data(), image.size(), false);
  FEPackage* kept = engine.LoadPackage(image.data(), image.size(), false);
  // Both loads come from the same image, so the new name is what lets OpenPackage tell them apart.
  // This one enters the dormant list first; finding it at the tail later proves that closing
  // appends it and does not restore its old place.
  kept->SetName("kept2.fng");
  engine.AddToDormant(kept);
  engine.AddToDormant(first);
  ASSERT_EQ(engine.OpenPackage("kept2.fng", 0, 0), kept);
  host.calls.clear();
  EXPECT_TRUE(engine.ClosePackage(kept));
  EXPECT_EQ(engine.dormant.tail, kept);
  // The log holds no ReleaseResources call: a package that goes back to sleep keeps its resources
  // for the next opening.
  EXPECT_EQ(host.calls, std::vector<std::string>{"OnPackageUnloading kept2.fng"});
  EXPECT_FALSE(engine.ClosePackage(kept)) << "not loaded any more";
}

TEST_F(FEngineTest, AsleepPackageIsNotDrawnOrUpdatedUntilAMessageIsDelivered) {
  FngPackage p = Package("sleepy.fng", {Image(1, "Box", 1.0f)});
  p.packageResponses.push_back(Forward(0x77, 260, 0));
  FEPackage* package = Open(p);
  package->flags |= FEPKG_ASLEEP;
  FEObject* box = FEFirst<FEObject>(package->objects);
  engine.Update(30);
  EXPECT_EQ(box->current->time, 0);
  engine.Render();
  EXPECT_TRUE(host.Calls("BeginPackageDraw").empty());
  // Messages are dispatched even while the package sleeps. Delivery clears the flag, so the next
  // render draws the box.
  engine.SendMessage(0x77, nullptr, package, -4, 0);
  engine.Update(10);
  EXPECT_FALSE(package->flags & FEPKG_ASLEEP);
  engine.Render();
  EXPECT_EQ(host.Calls("DrawObjects"), std::vector<std::string>{"DrawObjects 1"});
}

TEST_F(FEngineTest, AlphaZeroHidesAnObjectAndAGroupsChildrenAndDepthMustBePositive) {
  FngObject hiddenGroup = Group(10, "HiddenGroup", 0.0f, 0);
  // Its world depth would be 0 + 4 = 4, which passes the depth rule, so only the parent's alpha of
  // 0 can hide it.
  FngObject child = Image(11, "Child", 4.0f);
  child.parent = 10;
  FngObject group = Group(20, "Group", 3.0f);
  FngObject inGroup = Image(21, "InGroup", -1.0f);  // 3 - 1 = 2 in the world
  inGroup.parent = 20;
  FngObject behind = Image(22, "Behind", -4.0f);  // 3 - 4 = -1
  behind.parent = 20;
  FEPackage* p = Open(Package("alpha.fng", {Image(1, "Clear", 2.0f, 0), hiddenGroup, child, Image(2, "Seen", 1.0f),
                                            Image(3, "AtZero", 0.0f), Image(4, "Negative", -2.0f), group, inGroup,
                                            behind}));
  ASSERT_NE(p, nullptr);
  engine.Render();
  ASSERT_EQ(host.draws.size(), 1u);
  ASSERT_EQ(host.draws[0].size(), 2u);
  EXPECT_EQ(host.draws[0][0].object->id, 2u);
  EXPECT_FLOAT_EQ(host.draws[0][0].depth, 1.0f);
  EXPECT_EQ(host.draws[0][1].object->id, 21u);
  EXPECT_FLOAT_EQ(host.draws[0][1].depth, 2.0f);
  // The hidden group gets no transform. The 1 in the call is the id that the visible group's child
  // carries below, which ties the child to its group's transform.
  EXPECT_EQ(host.Calls("UpdateTransform"), std::vector<std::string>{"UpdateTransform 1 20"});
  EXPECT_EQ(FEFirst<FEObject>(dynamic_cast<FEGroup*>(p->FindObjectById(20))->children)->transformId, 1);
}

TEST_F(FEngineTest, FailedReplacementLeavesTheIssuerClosedAndLinksNothing) {
  FngPackage issuer = Package("issuer.fng");
  // The host has no image of this name, so the load fails after the issuer has been given up. The
  // child's parent must then become null, or it would point to a closed package.
  issuer.packageResponses.push_back(Forward(0x51, 512, 0, "missing.fng"));
  FEPackage* p = Open(issuer, 2, 1);
  FEPackage* child = Open(Package("child.fng"), 3, 0);
  child->parent = p;
  engine.SendMessage(0x51, nullptr, p, -4, 0);
  engine.Update(1);
  EXPECT_EQ(LoadedNames(), std::vector<std::string>{"child.fng"});
  EXPECT_EQ(child->parent, nullptr);
  EXPECT_EQ(host.Calls("LoadPackageData missing.fng").size(), 1u);
}

TEST_F(FEngineTest, ReplacementTakesTheIssuersParentAndChildren) {
  FngPackage issuer = Package("issuer.fng");
  issuer.packageResponses.push_back(Forward(0x51, 512, 0, "next.fng"));
  host.images["next.fng"] = Write(Package("next.fng"));
  FEPackage* parent = Open(Package("parent.fng"), 1, 0);
  FEPackage* p = Open(issuer, 2, 4);
  FEPackage* child = Open(Package("child.fng"), 3, 0);
  p->parent = parent;
  child->parent = p;
  engine.SendMessage(0x51, nullptr, p, -4, 0);
  engine.Update(1);
  // The issuer no longer exists after the update, so the new package is looked up by name and the
  // old pointer is not used again. It inherits mask 4 and priority 2, which puts it between the
  // parent at 1 and the child at 3.
  FEPackage* next = engine.FindLoaded("next.fng");
  ASSERT_NE(next, nullptr);
  EXPECT_EQ(next->parent, parent);
  EXPECT_EQ(child->parent, next);
  EXPECT_EQ(next->controllerMask, 4u);
  EXPECT_EQ(next->priority, 2u);
  EXPECT_EQ(LoadedNames(), (std::vector<std::string>{"parent.fng", "next.fng", "child.fng"}));
}

TEST_F(FEngineTest, DrawListOfThreePackagesEqualsAStableSortOnDepth) {
  std::mt19937 random(89);
  std::uniform_int_distribution<int> depth(-3, 40);
  struct Expected {
    uint32_t id;
    float depth;
  };
  std::vector<std::vector<Expected>> expected;
  for (int n = 0; n < 3; ++n) {
    FngPackage p = Package("draw" + std::to_string(n) + ".fng");
    std::vector<Expected> walk;
    uint32_t id = 1;
    for (int g = 0; g < 4; ++g) {
      // Quarters are exact in binary floating point, so the sums here match the engine's bit for
      // bit and the depths can be compared without a tolerance.
      const float groupZ = static_cast<float>(depth(random)) / 4.0f;
      const uint32_t groupId = id++;
      p.objects.push_back(Group(groupId, "", groupZ));
      for (int i = 0; i < 60; ++i) {
        const float z = static_cast<float>(depth(random)) / 4.0f;  // many equal depths
        FngObject o = Image(id, "", z);
        o.parent = groupId;
        p.objects.push_back(o);
        // Groups use up an id but get no draw entry. Images are listed in the order the package
        // holds them, which is the order that equal depths must keep after sorting.
        if (z + groupZ > 0.0f) walk.push_back({id, z + groupZ});
        ++id;
      }
    }
    std::stable_sort(walk.begin(), walk.end(), [](const Expected& a, const Expected& b) { return a.depth < b.depth; });
    expected.push_back(walk);
    ASSERT_NE(Open(p, static_cast<uint8_t>(n)), nullptr);
  }
  engine.Render();
  ASSERT_EQ(host.draws.size(), 3u);
  for (size_t n = 0; n < 3; ++n) {
    ASSERT_EQ(host.draws[n].size(), expected[n].size());
    for (size_t i = 0; i < expected[n].size(); ++i) {
      EXPECT_EQ(host.draws[n][i].object->id, expected[n][i].id) << n << " " << i;
      EXPECT_EQ(host.draws[n][i].depth, expected[n][i].depth);
    }
  }
}

TEST_F(FEngineTest, DrawListIsClampedAt1024) {
  FngPackage p = Package("many.fng");
  // Depth falls as the id rises: id 1 lies at 1100 and id 1100 at 1. The first 1024 images are
  // taken before sorting, so the nearest one left is id 1024 at depth 77. Sorting first would put
  // id 1100 in front.
  for (uint32_t id = 1; id <= 1100; ++id) p.objects.push_back(Image(id, "", static_cast<float>(1101 - id)));
  Open(p);
  engine.Render();
  ASSERT_EQ(host.draws.size(), 1u);
  EXPECT_EQ(host.draws[0].size(), 1024u);
  EXPECT_EQ(host.draws[0].front().object->id, 1024u);
}

TEST_F(FEngineTest, ClosingOneOfTwoPackagesUsingALibraryKeepsItForTheOther) {
  FngPackage lib = Package("lib.fng");
  lib.source = "L:lib.fng";
  FngObject spinner = Image(100, "Spinner", 5.0f);
  FngScript init = Script("Init", 100, 1);
  FngTrack colour;
  colour.type = 6;
  colour.timeMode = 1;
  colour.length = 100;
  // The first entry is the track's base, which adds nothing here; the real keys are the ones at
  // time 0 and time 50.
  colour.keys = {Key(0, {0, 0, 0, 0}), Key(0, {10, 10, 10, 255}), Key(50, {200, 200, 200, 255})};
  init.tracks.push_back(colour);
  spinner.scripts.push_back(init);
  lib.objects.push_back(spinner);
  host.images["lib.fng"] = Write(lib);
  auto user = [](const std::string& name) {
    FngPackage p;
    p.name = name;
    p.libraries = {"lib.fng"};
    // Object 7 of the user package stands for object 100 of the library, found by the hash of the
    // library's name.
    p.instances = {{7, fnggen::FngHash("lib.fng"), 100}};
    FngObject placeholder = Image(7, "Copy", 2.0f);
    placeholder.flags = 0x100000;
    p.objects.push_back(placeholder);
    return p;
  };
  FEPackage* first = Open(user("first.fng"));
  FEPackage* second = Open(user("second.fng"));
  ASSERT_NE(first, nullptr);
  ASSERT_NE(second, nullptr);
  EXPECT_EQ(host.fetches, 3);  // lib once, each user once
  EXPECT_TRUE(engine.ClosePackage(first));
  // The second package still uses the library, so it stays and the host is not even asked whether
  // it may go.
  EXPECT_EQ(engine.libraries.count, 1u);
  EXPECT_TRUE(host.Calls("CanReleaseLibrary").empty());
  engine.Update(70);  // the copy evaluates the library's keys
  engine.Render();
  ASSERT_EQ(host.draws.size(), 1u);
  // Looping at 70: from the key at 50 (200) back to the first (10) by 20 / 50.
  EXPECT_EQ(FEFirst<FEObject>(second->objects)->Color().b, 200 - 75);
  EXPECT_TRUE(engine.ClosePackage(second));
  EXPECT_EQ(engine.libraries.count, 0u);
  EXPECT_EQ(host.Calls("CanReleaseLibrary"), std::vector<std::string>{"CanReleaseLibrary lib.fng"});
}

TEST_F(FEngineTest, ClosingAPackagePurgesMessagesToAndFromItsObjects) {
  FngObject a = Image(1, "A", 1.0f);
  a.responses.push_back(Forward(0x61, 2, 0x62));
  FEPackage* p = Open(Package("closing.fng", {a}));
  FEPackage* other = Open(Package("other.fng"));
  FEObject* object = FEFirst<FEObject>(p->objects);
  // This message has the closing package's object as its target and the next one has it as its
  // sender. Both hold a pointer to an object about to be deleted, so both must go, while 0x64
  // touches neither and stays.
  engine.SendMessageTo(0x61, nullptr, other, object, 0);
  engine.SendMessage(0x63, object, other, -1, 0);
  engine.SendMessage(0x64, nullptr, other, -1, 0);
  EXPECT_TRUE(engine.ClosePackage(p));
  EXPECT_EQ(engine.messages.count, 1u);
  engine.DispatchMessages();
  EXPECT_EQ(host.Calls("OnGameMessage"), std::vector<std::string>{"OnGameMessage 00000064 - 0 other.fng"});
}

TEST_F(FEngineTest, TracingReportsFramesAndMessagesAndTargetMinus6SwitchesInput) {
  FEPackage* p = Open(Package("trace.fng"));
  engine.tracing = true;
  host.calls.clear();
  engine.SendMessage(FEMSG_DISABLE_INPUT, nullptr, p, -6, 0);
  engine.Update(5);
  EXPECT_FALSE(engine.inputEnabled);
  EXPECT_EQ(host.calls, (std::vector<std::string>{"TraceMessageQueued 5D4CE32D - trace.fng -6 0", "TraceFrameBegin",
                                                  "TraceMessageDispatched 5D4CE32D -6 - trace.fng 0", "TraceFrameEnd"}));
  engine.SendMessage(FEMSG_ENABLE_INPUT, nullptr, p, -6, 0);
  // An id other than the two input messages must leave the switch alone, so input is still enabled
  // after the dispatch.
  engine.SendMessage(0x1234, nullptr, p, -6, 0);
  engine.DispatchMessages();
  EXPECT_TRUE(engine.inputEnabled);
}

TEST_F(FEngineTest, NotRunningUpdatesEveryPackageOnceWithTheWholeTime) {
  FEPackage* frozen = Open(Package("frozen.fng", {Image(1, "Box", 1.0f)}));
  // Either flag might be expected to hold the package back, yet its time must advance while the
  // engine is not running.
  frozen->flags |= FEPKG_FROZEN | FEPKG_ASLEEP;
  engine.SetRunning(false);
  EXPECT_FALSE(frozen->flags & FEPKG_RUNNING);
  engine.Update(45);
  // 45 shows a single step with the whole time; the usual split into 20, 20 and 5 would leave 5
  // here.
  EXPECT_EQ(frozen->updateStep, 45);
  EXPECT_EQ(FEFirst<FEObject>(frozen->objects)->current->time, 45);
  engine.ResetAll();
  EXPECT_EQ(FEFirst<FEObject>(frozen->objects)->current->time, 0);
  EXPECT_EQ(FEFirst<FEObject>(frozen->objects)->flags & FEOBJ_CHANGE_BITS, FEOBJ_CHANGE_BITS);
}

TEST_F(FEngineTest, ShutdownDeletesEverythingWithoutCallingTheHost) {
  Open(Package("a.fng", {Image(1, "Box", 1.0f)}));
  const std::vector<uint8_t> image = Write(Package("b.fng"));
  engine.AddToDormant(engine.LoadPackage(image.data(), image.size(), false));
  engine.SendMessage(1, nullptr, nullptr, -1, 0);
  host.calls.clear();
  engine.Shutdown();
  EXPECT_TRUE(host.calls.empty());
  EXPECT_EQ(engine.loaded.count + engine.dormant.count + engine.messages.count, 0u);
  // The second call meets lists that are already empty and must return without deleting anything
  // twice.
  engine.Shutdown();
}

TEST_F(FEngineTest, ReleasingPackagesClosesEveryListThroughTheHost) {
  FngPackage lib = Package("lib.fng");
  lib.source = "L:lib.fng";
  lib.objects.push_back(Image(100, "Spinner", 5.0f));
  host.images["lib.fng"] = Write(lib);
  FngPackage user = Package("user.fng");
  user.libraries = {"lib.fng"};
  user.instances = {{7, fnggen::FngHash("lib.fng"), 100}};
  FngObject placeholder = Image(7, "Copy", 2.0f);
  placeholder.flags = 0x100000;
  user.objects.push_back(placeholder);
  FEPackage* opened = Open(user);
  ASSERT_NE(opened, nullptr);
  const std::vector<uint8_t> image = Write(Package("asleep.fng"));
  engine.AddToDormant(engine.LoadPackage(image.data(), image.size(), false));
  engine.SendMessage(1, nullptr, opened, -1, 0);
  engine.QueuePackageOp(2, "later.fng", 0, nullptr);
  host.calls.clear();
  engine.ReleasePackages();
  // The order is fixed: libraries first, then loaded packages, then dormant ones.
  EXPECT_EQ(host.Calls("ReleaseResources"),
            (std::vector<std::string>{"ReleaseResources lib.fng 0", "ReleaseResources user.fng 0",
                                      "ReleaseResources asleep.fng 0"}));
  EXPECT_EQ(host.Calls("OnPackageUnloading").size(), 3u);
  EXPECT_EQ(engine.loaded.count + engine.dormant.count + engine.libraries.count, 0u);
  EXPECT_EQ(engine.messages.count + engine.packageOps.count, 0u);
  // The operation queued for later.fng was dropped with the packages, so processing the queue now
  // must not make the host load anything.
  engine.ProcessPackageOps();
  EXPECT_TRUE(host.Calls("LoadPackageData later.fng").empty());
}

TEST_F(FEngineTest, ReleasingPackagesLeavesAPackageTheHostKeepsUndeleted) {
  const std::vector<uint8_t> image = Write(Package("kept.fng"));
  FEPackage* kept = engine.LoadPackage(image.data(), image.size(), false);
  engine.AddToDormant(kept);
  // With this answer the host keeps the package. The engine still unlinks it and releases its
  // resources, but leaves the deletion to the host, whose part the test plays at the end.
  host.unloadAnswer = false;
  engine.ReleasePackages();
  EXPECT_EQ(engine.dormant.count, 0u);
  EXPECT_EQ(host.Calls("ReleaseResources kept.fng").size(), 1u);
  delete kept;  // the host's to delete
}

}  // namespace
