// Feeds story files to the reader, then plays 200 keys drawn from the input
// to the objects of a small match: the tables stay within their capacities,
// every kept trigger moves only inside its own story, and after every key the
// stacks stay within theirs, with each pin held by as many entries as it has
// references.
#include <cstddef>
#include <cstdint>
#include <map>
#include <utility>

#include "cmn/storyteller2/story_file.h"
#include "cmn/storyteller2/story_interp.h"

namespace {

int32_t fuzzNow = 0;
int32_t fuzzHandle = 1;
// The recorder's pins by handle: the release callback and its slot, called from inside the unpin.
std::map<int32_t, std::pair<StoryPinRelease, int32_t>> fuzzPins;

StoryHooks FuzzHooks() {
  StoryHooks hooks;
  hooks.userTeam = [](int32_t team) { return team == 1; };
  hooks.pin = [](int32_t, int32_t, StoryPinRelease release, int32_t slot, int32_t) {
    fuzzPins[fuzzHandle] = {release, slot};
    return fuzzHandle++;
  };
  hooks.unpin = [](int32_t handle) {
    auto it = fuzzPins.find(handle);
    if (it == fuzzPins.end()) return false;
    const auto [release, slot] = it->second;
    fuzzPins.erase(it);
    release(slot);
    return true;
  };
  hooks.now = [] { return fuzzNow; };
  return hooks;
}

void Check(bool ok) {
  if (!ok) __builtin_trap();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  StoryTables tables;
  STORY_InitTables(tables, STORY_MAX_STORIES, STORY_MAX_STATES, STORY_MAX_TRIGGERS);
  STORY_ReadStories(tables, data, size);
  Check(tables.storyCount <= STORY_MAX_STORIES && tables.stateCount <= STORY_MAX_STATES &&
        tables.triggerCount <= STORY_MAX_TRIGGERS);
  for (int32_t s = 0; s < tables.storyCount; ++s) {
    const StoryRecord& story = tables.stories[size_t(s)];
    for (int32_t i = story.firstState; i < story.firstState + story.stateCount; ++i) {
      const StoryState& state = tables.states[size_t(i)];
      Check(state.firstTrigger + state.triggerCount <= tables.triggerCount);
      for (int32_t t = state.firstTrigger; t < state.firstTrigger + state.triggerCount; ++t) {
        const int16_t next = tables.triggers[size_t(t)].next;
        Check(next < 0 || (next >= story.firstState && next < story.firstState + story.stateCount));
      }
    }
  }
  StoryInterpreter interp;
  ST2_InitInterpreter(interp, tables, FuzzHooks(), ST2_OBJECTS, ST2_INSTANCES, ST2_STACK_A, ST2_STACK_B);
  for (int o = 0; o < 8; ++o) {
    const int32_t object = ST2_RegisterObject(interp, 1 + o % 4, "fuzz", o % 2, o);
    for (int32_t s = 0; s < tables.storyCount; ++s) ST2_StartStory(interp, object, s);
  }
  // The keys come from the input's own bytes (a small linear generator seeded by them).
  uint32_t seed = 2166136261u;
  for (size_t i = 0; i < size; ++i) seed = (seed ^ data[i]) * 16777619u;
  for (int k = 0; k < 200; ++k) {
    seed = seed * 1664525u + 1013904223u;
    fuzzNow = int32_t(k / 4) * 100;
    const int32_t object = int32_t(seed >> 8) % 8;
    const int32_t key = int32_t(seed >> 16) % 110;
    if ((seed & 0xFF) == 0) interp.stepLimit = 1;
    if ((seed & 0xFF) == 1) ST2_ResetStepCounts(interp);
    if ((seed & 0xFF) == 2) STORY_PinReleaseAll(interp);
    ST2_PostKey(interp, object, key, StoryEventData());
    int32_t holders[ST2_PIN_SLOTS] = {};
    for (const StoryStack& stack : interp.stacks) {
      Check(stack.count <= stack.capacity && int32_t(stack.order.size()) == stack.count);
      for (int32_t i = 0; i < stack.count; ++i)
        if (stack.entries[size_t(i)].pin >= 0) ++holders[stack.entries[size_t(i)].pin];
    }
    for (int32_t slot = 0; slot < ST2_PIN_SLOTS; ++slot) Check(interp.pins.slots[slot].refs == holders[slot]);
  }
  STORY_PinReleaseAll(interp);
  Check(fuzzPins.empty());
  ST2_FreeInterpreter(interp);
  return 0;
}
