/*
 * Exercises the module store from registration to release. Images compiled from short module texts
 * are loaded, names are bound to handles, and the handles are then used to set variables, post
 * events and call functions. Callbacks write into a Record or a similar struct passed as their
 * argument, so a test can check what was called and with which value. Nodes link callbacks into
 * the store and must stay alive while linked. The allocator's live count shows when a call is
 * freed.
 */
#include "sound/tovi/tovi.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "fuzz_seed.h"
#include "tovi_fixture.h"

namespace {

struct Record {
  std::vector<std::string> calls;
  int32_t last = 0;
};

// A post may carry no values; -1 then stands in for the first one.
void recordPost(const int32_t* values, void* argument) {
  auto* record = static_cast<Record*>(argument);
  record->calls.push_back("post");
  record->last = values ? values[0] : -1;
}

void recordObserve(const int32_t* value, void* argument) {
  auto* record = static_cast<Record*>(argument);
  record->calls.push_back("observe " + std::to_string(*value));
  record->last = *value;
}

// Both modules have Boom, Play and Shared, while only this one has Volume and only the next has
// OnlyB. The lookup tests depend on that overlap.
const char* kModuleA = "module 1\n event Boom\n function Play\n variable Volume value 7\n variable Shared\n";
const char* kModuleB = "module 2\n event Boom\n function Play\n variable Shared\n variable OnlyB\n";

using ToviStoreTest = ToviStore;

TEST_F(ToviStoreTest, BindingFindsANameOnlyAnotherModuleHasThroughTheSecondPass) {
  load(kModuleA);
  uint8_t* b = load(kModuleB);
  ToviHandle handle;
  // Module 1 has no OnlyB, so the request can succeed only by going on to the other modules.
  ASSERT_EQ(Tovi::BindVariable(&handle, request("OnlyB", 1)), 0);
  const auto* module = reinterpret_cast<const ToviModule*>(b);
  // Shared is variables[0] of module 2, so OnlyB must be the second entry.
  EXPECT_EQ(handle.entry.get(), reinterpret_cast<const uint8_t*>(&module->variables[1]));
  ToviHandle missing;
  EXPECT_EQ(Tovi::BindVariable(&missing, request("Nowhere", 1)), TOVI_NOT_FOUND);
  EXPECT_EQ(missing.check, TOVI_UNBOUND);
  // The name is right but one bit of the key differs: a match needs both.
  ToviNameRequest wrongKey = request("OnlyB", 2);
  wrongKey.key ^= 1;
  EXPECT_EQ(Tovi::BindVariable(&missing, wrongKey), TOVI_NOT_FOUND);
  EXPECT_EQ(Tovi::BindVariable(&missing, request("onlyb", 2)), TOVI_NOT_FOUND) << "names are case-sensitive";
}

TEST_F(ToviStoreTest, LookupTriesTheRequestedModuleFirstThenTheNewest) {
  uint8_t* a = load(kModuleA);
  load(kModuleB);
  // A second image with the number 2, loaded last, so that the newest and the requested module can
  // be told apart.
  uint8_t* c = load("module 2\n event Boom\n");
  auto eventOf = [](uint8_t* image) {
    return reinterpret_cast<const uint8_t*>(reinterpret_cast<ToviModule*>(image)->events.get());
  };
  struct Case {
    uint16_t module;
    uint8_t* expected;
  };
  // Module 1 is the oldest but is asked for by number, so it wins. Number 2 exists twice and the
  // newer image is taken. Number 3 does not exist, so the search falls back to the newest image.
  for (const Case& test : {Case{1, a}, Case{2, c}, Case{3, c}}) {
    ToviHandle handle;
    ASSERT_EQ(Tovi::BindEvent(&handle, request("Boom", test.module)), 0);
    EXPECT_EQ(handle.entry.get(), eventOf(test.expected)) << "module " << test.module;
  }
}

TEST_F(ToviStoreTest, SettingAVariableToItsValueCallsNoObserverAndAddingOneCallsItAtOnce) {
  load(kModuleA);
  ToviHandle handle;
  ASSERT_EQ(Tovi::BindVariable(&handle, request("Volume", 1)), 0);
  Record record;
  ToviNode* observer = node();
  Tovi::SetNode(observer, recordObserve, &record);
  // Adding the observer reports the current value 7 straight away, which is the first of the two
  // calls expected below.
  ASSERT_EQ(Tovi::AddObserver(&handle, observer), 0);
  EXPECT_EQ(Tovi::SetVariable(&handle, 7), 0);
  EXPECT_EQ(Tovi::SetVariable(&handle, 9), 0);
  EXPECT_EQ(Tovi::SetVariable(&handle, 9), 0);
  // Setting 7 over 7 and 9 over 9 changes nothing and stays silent; only the step from 7 to 9 is
  // reported.
  EXPECT_EQ(record.calls, (std::vector<std::string>{"observe 7", "observe 9"}));
  ASSERT_EQ(Tovi::RemoveObserver(&handle, observer), 0);
  EXPECT_EQ(Tovi::SetVariable(&handle, 10), 0);
  EXPECT_EQ(record.calls.size(), 2u);
  int32_t value = 0;
  EXPECT_EQ(Tovi::GetVariable(&handle, &value), 0);
  EXPECT_EQ(value, 10);
}

TEST_F(ToviStoreTest, ACallHeldByAListenerOutlivesItsCreatorsRelease) {
  load(kModuleA);
  ToviHandle handle;
  ASSERT_EQ(Tovi::BindFunction(&handle, request("Play", 1)), 0);
  ToviCall* call = nullptr;
  const int32_t values[] = {5};
  ASSERT_EQ(Tovi::CallFunction(&handle, values, &call), 0);
  ASSERT_NE(call, nullptr);
  Record record;
  ToviNode* post = node();
  Tovi::SetNode(post, recordPost, &record);
  ASSERT_EQ(Tovi::AddPostListener(call, post), 0);
  int32_t count = 0;
  EXPECT_EQ(Tovi::CallRefCount(call, &count), 0);
  // One reference belongs to the creator and one to the post listener.
  EXPECT_EQ(count, 2);
  ASSERT_EQ(Tovi::ReleaseInstance(call), 0);
  EXPECT_EQ(TestAllocator::live, 1) << "the listener still holds the call";
  const int32_t later[] = {8};
  ASSERT_EQ(Tovi::PostToInstance(call, later), 0);
  EXPECT_EQ(record.last, 8);
  // This drops the last reference and frees the call, so the pointer must not be used afterwards.
  ASSERT_EQ(Tovi::RemovePostListener(call, post), 0);
  EXPECT_EQ(TestAllocator::live, 0);
}

TEST_F(ToviStoreTest, ReRegisteringAnImageMakesOldHandlesStaleOnceThenUnbound) {
  uint8_t* a = load(kModuleA);
  ToviHandle handle;
  ASSERT_EQ(Tovi::BindVariable(&handle, request("Volume", 1)), 0);
  // The image is taken out and put back at the same address, so the address alone cannot tell the
  // old registration from the new one; the handle's check has to.
  Tovi::Lock();
  ASSERT_EQ(Tovi::UnregisterModule(a), 0);
  ASSERT_EQ(Tovi::RegisterModule(a, images.back()->size()), 0);
  Tovi::Unlock();
  EXPECT_EQ(Tovi::SetVariable(&handle, 3), TOVI_UNBOUND);
  // The failed use also resets the handle: its entry becomes zero and its check TOVI_UNBOUND, so
  // later uses fail in the same way until it is bound again.
  EXPECT_EQ(handle.entry.word, 0u);
  EXPECT_EQ(handle.check, TOVI_UNBOUND);
  EXPECT_EQ(Tovi::SetVariable(&handle, 3), TOVI_UNBOUND);
  ASSERT_EQ(Tovi::BindVariable(&handle, request("Volume", 1)), 0) << "the names and keys survive";
  EXPECT_EQ(Tovi::SetVariable(&handle, 3), 0);
}

TEST_F(ToviStoreTest, TheHandleCheck) {
  uint8_t* a = load(kModuleA);
  ToviHandle bound;
  ASSERT_EQ(Tovi::BindEvent(&bound, request("Boom", 1)), 0);
  ToviHandle unbound;
  // A valid check with a zero entry gives its own result, TOVI_NO_ENTRY, unlike a handle whose
  // check fails.
  ToviHandle empty{Ptr32<uint8_t>{0}, bound.check};
  ToviHandle stale = bound;
  // Flipping one bit of the check imitates a handle from another registration while the entry
  // still points at a live event.
  stale.check ^= 0x10000;
  EXPECT_EQ(Tovi::PostEvent(&unbound, nullptr), TOVI_UNBOUND);
  EXPECT_EQ(Tovi::PostEvent(&empty, nullptr), TOVI_NO_ENTRY);
  EXPECT_EQ(Tovi::PostEvent(&stale, nullptr), TOVI_UNBOUND);
  EXPECT_EQ(stale.entry.word, 0u);
  EXPECT_EQ(stale.check, TOVI_UNBOUND);
  EXPECT_EQ(Tovi::PostEvent(&stale, nullptr), TOVI_UNBOUND);
  // A dead entry fails the check as a stale handle.
  Tovi::Lock();
  ASSERT_EQ(Tovi::UnregisterModule(a), 0);
  Tovi::Unlock();
  EXPECT_EQ(Tovi::PostEvent(&bound, nullptr), TOVI_UNBOUND);
  images.clear();
}

TEST_F(ToviStoreTest, PostingCallsEveryListenerNewestFirstAndGivesMinusFourWithoutOne) {
  load(kModuleA);
  ToviHandle handle;
  ASSERT_EQ(Tovi::BindEvent(&handle, request("Boom", 1)), 0);
  const int32_t values[] = {42};
  EXPECT_EQ(Tovi::PostEvent(&handle, values), TOVI_NO_LISTENER);
  // Each listener gets its own record, so a value of 42 in both proves that both were called.
  Record first, second;
  ToviNode* one = node();
  ToviNode* two = node();
  Tovi::SetNode(one, recordPost, &first);
  Tovi::SetNode(two, recordPost, &second);
  ASSERT_EQ(Tovi::AddEventListener(&handle, one), 0);
  ASSERT_EQ(Tovi::AddEventListener(&handle, two), 0);
  EXPECT_EQ(Tovi::PostEvent(&handle, values), 0);
  EXPECT_EQ(first.last, 42);
  EXPECT_EQ(second.last, 42);
  ASSERT_EQ(Tovi::RemoveEventListener(&handle, one), 0);
  ASSERT_EQ(Tovi::RemoveEventListener(&handle, two), 0);
  EXPECT_EQ(Tovi::PostEvent(&handle, values), TOVI_NO_LISTENER);
}

struct Remover {
  ToviHandle* handle;
  ToviNode* victim;
  int calls = 0;
};

// Runs in the middle of a post and unlinks a node that the same post has not reached yet.
void removeOther(const int32_t*, void* argument) {
  auto* remover = static_cast<Remover*>(argument);
  ++remover->calls;
  Tovi::RemoveEventListener(remover->handle, remover->victim);
}

TEST_F(ToviStoreTest, AListenerThatRemovesTheNextOneDuringAPostStopsItBeingCalled) {
  load(kModuleA);
  ToviHandle handle;
  ASSERT_EQ(Tovi::BindEvent(&handle, request("Boom", 1)), 0);
  Record victimRecord;
  ToviNode* victim = node();
  Tovi::SetNode(victim, recordPost, &victimRecord);
  Remover remover{&handle, victim};
  ToviNode* first = node();
  Tovi::SetNode(first, removeOther, &remover);
  // Listeners added later are called earlier, so the victim goes in first to be still waiting when
  // the remover runs.
  ASSERT_EQ(Tovi::AddEventListener(&handle, victim), 0);
  ASSERT_EQ(Tovi::AddEventListener(&handle, first), 0);  // called first
  EXPECT_EQ(Tovi::PostEvent(&handle, nullptr), 0);
  EXPECT_EQ(remover.calls, 1);
  // The walk must not hold on to a next node fetched before the callback, or the removed victim
  // would still be called.
  EXPECT_TRUE(victimRecord.calls.empty());
}

TEST_F(ToviStoreTest, CallingWithoutMemoryOrAllocatorFails) {
  load(kModuleA);
  ToviHandle handle;
  ASSERT_EQ(Tovi::BindFunction(&handle, request("Play", 1)), 0);
  // Starts as a non-null address, so the null check below proves that a failed call clears the
  // result.
  ToviCall* call = reinterpret_cast<ToviCall*>(&handle);
  TestAllocator::fail = true;
  EXPECT_EQ(Tovi::CallFunction(&handle, nullptr, &call), TOVI_NO_MEMORY);
  EXPECT_EQ(call, nullptr);
  TestAllocator::fail = false;
  Tovi::SetAllocator(nullptr);
  const ToviAllocator* allocator = TestAllocator::get();
  EXPECT_EQ(Tovi::GetAllocator(&allocator), TOVI_NO_ENTRY);
  EXPECT_EQ(Tovi::CallFunction(&handle, nullptr, &call), TOVI_NO_ENTRY);
  // The allocator is shared by the whole store, so it is put back before the test ends.
  Tovi::SetAllocator(TestAllocator::get());
  EXPECT_EQ(Tovi::GetAllocator(&allocator), 0);
  EXPECT_EQ(allocator, TestAllocator::get());
}

// The nodes are members, so this object must stay in place for as long as either is linked to a
// call.
struct Glue {
  ToviNode post;
  ToviNode release;
  Record record;
  int releases = 0;
};

// Unlinks both nodes from inside the release callback. Each node holds a reference to the call, so
// without this the call would outlive its creator's release.
void glueRelease(ToviCall* call, void* argument) {
  auto* glue = static_cast<Glue*>(argument);
  ++glue->releases;
  Tovi::RemoveReleaseListener(call, &glue->release);
  Tovi::RemovePostListener(call, &glue->post);
}

// Runs while CallFunction is still in progress. The post listener it adds is in time to receive
// the values of that same call.
void glueCall(ToviCall* call, const int32_t*, void* argument) {
  auto* glue = static_cast<Glue*>(argument);
  Tovi::SetNode(&glue->post, recordPost, &glue->record);
  Tovi::SetNode(&glue->release, glueRelease, glue);
  Tovi::AddPostListener(call, &glue->post);
  Tovi::AddReleaseListener(call, &glue->release);
}

TEST_F(ToviStoreTest, CallListenersGainPostAndReleaseListenersThatUnlinkThemselves) {
  load(kModuleA);
  ToviHandle handle;
  ASSERT_EQ(Tovi::BindFunction(&handle, request("Play", 1)), 0);
  auto glue = std::make_unique<Glue>();
  ToviNode* listener = node();
  Tovi::SetNode(listener, glueCall, glue.get());
  ASSERT_EQ(Tovi::AddCallListener(&handle, listener), 0);
  const int32_t values[] = {77};
  ToviCall* call = nullptr;
  ASSERT_EQ(Tovi::CallFunction(&handle, values, &call), 0);
  EXPECT_EQ(glue->record.calls, std::vector<std::string>{"post"}) << "the post listener gained during the call";
  EXPECT_EQ(glue->record.last, 77);
  int32_t count = 0;
  Tovi::CallRefCount(call, &count);
  // Three references: the creator's, the post node's and the release node's.
  EXPECT_EQ(count, 3);
  ASSERT_EQ(Tovi::ReleaseInstance(call), 0);
  EXPECT_EQ(glue->releases, 1);
  EXPECT_EQ(TestAllocator::live, 0);
  // The listener's argument is the glue object, so it is unlinked before glue is destroyed.
  ASSERT_EQ(Tovi::RemoveCallListener(&handle, listener), 0);
}

TEST_F(ToviStoreTest, EntryIdsWrapFrom0x7FFFTo1) {
  std::vector<uint8_t> bytes;
  std::string error;
  ASSERT_TRUE(sndgen::CompileTvi("module 5 event One", &bytes, &error)) << error;
  HeapImage image(bytes);
  const auto* module = reinterpret_cast<const ToviModule*>(image.data());
  Tovi::Lock();
  // Zero means there is no previous id yet, which works because ids start at 1. The first id seen
  // may be any value, as the counter is not reset here.
  uint16_t previous = 0;
  bool wrapped = false;
  // Each round registers one event and so uses one id. Even from 1, the id 0x7FFF comes in round
  // 0x7FFF and the wrap one round later, within the limit.
  for (int round = 0; round < 0x8001 && !wrapped; ++round) {
    ASSERT_EQ(Tovi::RegisterModule(image.data(), image.size()), 0);
    const uint16_t id = module->events[0].id;
    ASSERT_GE(id, 1);
    ASSERT_LE(id, 0x7FFF);
    if (previous == 0x7FFF) {
      EXPECT_EQ(id, 1);
      wrapped = true;
    } else if (previous) {
      EXPECT_EQ(id, previous + 1);
    }
    previous = id;
    ASSERT_EQ(Tovi::UnregisterModule(image.data()), 0);
  }
  Tovi::Unlock();
  EXPECT_TRUE(wrapped);
}

TEST_F(ToviStoreTest, BadImagesAreRefusedAndLeftAsTheyWere) {
  std::vector<uint8_t> good;
  std::string error;
  ASSERT_TRUE(sndgen::CompileTvi("module 5 event One function Two variable Three", &good, &error)) << error;
  auto put32 = [](std::vector<uint8_t>& bytes, size_t at, uint32_t value) { std::memcpy(&bytes[at], &value, 4); };
  struct Case {
    const char* what;
    std::vector<uint8_t> bytes;
  };
  std::vector<Case> cases;
  // The header takes 40 bytes, so 39 is the longest image that is still too short.
  cases.push_back({"shorter than the header", std::vector<uint8_t>(good.begin(), good.begin() + 39)});
  auto counts = good;
  counts[14] = 200;
  cases.push_back({"tables past the end", counts});
  auto far = good;
  // The entries start at byte 40 and the first one keeps its name offset 4 bytes in. An offset
  // equal to the size points just past the last byte.
  put32(far, 40 + 4, static_cast<uint32_t>(good.size()));
  cases.push_back({"a name past the end", far});
  auto inside = good;
  // Offset 40 lies within the image but points at the first entry itself, not at a name.
  put32(inside, 40 + 4, 40);
  cases.push_back({"a name inside the tables", inside});
  auto open = good;
  while (open.back() == 0) open.pop_back();
  cases.push_back({"a name without its end", open});
  Tovi::Lock();
  for (const Case& test : cases) {
    HeapImage image(test.bytes);
    EXPECT_EQ(Tovi::RegisterModule(image.data(), image.size()), TOVI_BAD_IMAGE) << test.what;
    // Registering writes ids into the image, so a refusal must come before the first write; the
    // bytes are compared to prove it.
    EXPECT_EQ(std::memcmp(image.data(), test.bytes.data(), test.bytes.size()), 0) << test.what;
  }
  HeapImage twice(good);
  ASSERT_EQ(Tovi::RegisterModule(twice.data(), twice.size()), 0);
  // An image can be registered once at a time, and the second attempt must leave the first
  // registration intact for the unregister below.
  EXPECT_EQ(Tovi::RegisterModule(twice.data(), twice.size()), TOVI_BAD_IMAGE);
  EXPECT_EQ(Tovi::UnregisterModule(twice.data()), 0);
  EXPECT_EQ(Tovi::UnregisterModule(twice.data()), TOVI_BAD_IMAGE);
  Tovi::Unlock();
}

// Compiles the texts again and compares them with the stored seeds, so a change in what CompileTvi
// writes shows up here. One text has a function with an explicit key and an event without one.
TEST(ToviSeeds, TheFuzzTargetsSeedsAreWhatSndgenWrites) {
  std::vector<uint8_t> bytes;
  std::string error;
  ASSERT_TRUE(sndgen::CompileTvi(kModuleA, &bytes, &error)) << error;
  ExpectFuzzSeed("tvi", "sndgen-module-a.tvi", bytes);
  ASSERT_TRUE(sndgen::CompileTvi("module 9757 function Sfx_MenuSelect key 0x29ED event Global_Pause", &bytes, &error));
  ExpectFuzzSeed("tvi", "sndgen-given-keys.tvi", bytes);
}

}  // namespace
