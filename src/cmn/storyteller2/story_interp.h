#pragma once
// The story interpreter: the registered objects (the match's actors), the
// story instances attached to them, the keys that move them, the two ranked
// highlight stacks their moves fill and the replay pins that keep the
// recorder's history under a waiting highlight.
//
// Everything is sized once at start (objects, instances, both stacks, every
// instance's visit counters for the longest story), so that keys, pushes and
// pins allocate nothing. The match reaches the interpreter through its hooks,
// which tests replace.

#include <cstdint>
#include <vector>

#include "cmn/storyteller2/story_file.h"

// The debug print channel "story": keys, moves, pushes, pins, highlights.
constexpr int PRINT_STORY = 17;

constexpr int32_t ST2_OBJECTS = 100;
constexpr int32_t ST2_INSTANCES = 100;
constexpr int32_t ST2_STACK_A = 5;
constexpr int32_t ST2_STACK_B = 3;
constexpr int32_t ST2_RESTORED_STACK_B = 5;
constexpr int32_t ST2_NAME_BYTES = 44;
constexpr int32_t ST2_EVENT_BYTES = 132;
constexpr int32_t ST2_PIN_SLOTS = 3;
// The recorder's span around a pin: 25,000 clock units before now, 5,000 after.
constexpr int32_t ST2_PIN_BEFORE = 25000;
constexpr int32_t ST2_PIN_AFTER = 5000;
constexpr int32_t ST2_PIN_SIZE = 30;
// The saved match's story block: a 16-bit count, then three 16-bit words per instance.
constexpr int32_t ST2_SNAPSHOT_BYTES = 2 + 6 * ST2_INSTANCES;
static_assert(ST2_SNAPSHOT_BYTES == 602);

enum StoryObjectType { ST2_SKATER = 1, ST2_GOALIE = 2, ST2_TEAM = 3, ST2_GAME = 4 };
enum StoryStackId { ST2_NO_STACK = 0, ST2_STACK_CURRENT = 1, ST2_STACK_KEPT = 2 };

// The record that travels with every key: a copy of the first bytes of the
// game event's payload.
struct StoryEventData {
  int32_t length = 0;
  uint8_t bytes[ST2_EVENT_BYTES] = {};
  int32_t spare = -1;
};

struct StoryObject {
  char name[ST2_NAME_BYTES] = {};
  int32_t id = 0;
  int32_t type = 0;
  int32_t team = -1;    // 0 or 1 for a skater, goalie or team
  int32_t player = -1;  // player handle 0..39 of a skater or goalie
};

struct StoryInstance {
  int32_t object = 0;
  int32_t story = 0;       // position in the tables
  int32_t state = 0;       // position of the current state in the state table
  int32_t firstState = 0;  // position of the story's first state
  int32_t steps = 0;       // trigger steps since the last reset of step counts
  std::vector<int32_t> visits;  // one per state of the story
};

struct StoryHighlight {
  int32_t subject = -1;  // registered object whose story queued it
  int32_t state = -1;    // position of the state just entered
  int16_t action[STORY_ACTION_WORDS] = {};
  StoryEventData data;
  int32_t pin = -1;      // replay pin slot, -1 none
  uint32_t serial = 0;   // which push made it (tells a replaced entry from its successor)
};

struct StoryStack {
  int32_t capacity = 0;
  int32_t count = 0;
  std::vector<StoryHighlight> entries;  // the block, `capacity` entries
  std::vector<int32_t> order;           // block positions in rank order, best first
};

struct StoryPinSlot {
  int32_t refs = 0;
  int32_t handle = 0;  // the recorder's handle, 0 when empty
};

struct StoryPins {
  StoryPinSlot slots[ST2_PIN_SLOTS];
  int32_t pinned = 0;
  int32_t lastSlot = -1;
  int32_t lastTime = -1;
};

using StoryPinRelease = void (*)(int32_t slot);

// What the interpreter asks of the match; each hook may be null (no action,
// no user team, no recorder, clock 0).
struct StoryHooks {
  void (*action)(int32_t story, int32_t state, int32_t object, int32_t action, const StoryEventData& data) = nullptr;
  bool (*userTeam)(int32_t team) = nullptr;
  int32_t (*pin)(int32_t start, int32_t end, StoryPinRelease release, int32_t slot, int32_t size) = nullptr;
  bool (*unpin)(int32_t handle) = nullptr;
  int32_t (*now)() = nullptr;
};

struct StoryInterpreter {
  const StoryTables* tables = nullptr;
  StoryHooks hooks;
  std::vector<StoryObject> objects;
  int32_t objectCount = 0;
  std::vector<StoryInstance> instances;
  int32_t instanceCount = 0;
  int32_t stepLimit = 0;
  StoryStack stacks[2];
  StoryPins pins;
  uint32_t pushes = 0;
};

// Sizes everything once and makes this the interpreter whose pins the
// recorder's release callback reaches. Stacks A and B take 5 and 3 entries in
// a fresh match, 5 and 5 after a restore.
void ST2_InitInterpreter(StoryInterpreter& interp, const StoryTables& tables, const StoryHooks& hooks,
                         int32_t objects, int32_t instances, int32_t stackA, int32_t stackB);
// Frees it and forgets it as the pins' owner.
void ST2_FreeInterpreter(StoryInterpreter& interp);

// Appends an object; its id, or -1 when the objects are used up.
int32_t ST2_RegisterObject(StoryInterpreter& interp, int32_t type, const char* name, int32_t team, int32_t player);
// Starts a story (by its position) for an object in its first state, counted
// once; the instance number, or -1 when the instances are used up or the story
// does not exist.
int32_t ST2_StartStory(StoryInterpreter& interp, int32_t object, int32_t story);
// The current state id of the object's first instance of the story id, -1 when none.
int32_t ST2_FindState(const StoryInterpreter& interp, int32_t object, int32_t storyId);
// Offers a key to every instance in creation order.
void ST2_PostKey(StoryInterpreter& interp, int32_t object, int32_t key, const StoryEventData& data);
// One instance's step for a key (ignored unless the key is addressed to its object).
void STORY_MatchTrigger(StoryInterpreter& interp, int32_t instance, int32_t object, int32_t key,
                        const StoryEventData& data);
// Every instance's step count to 0, and the step limit lifted.
void ST2_ResetStepCounts(StoryInterpreter& interp);
// Every instance back to its first state, counted once.
void ST2_RestartInstances(StoryInterpreter& interp);
// The saved match's story block.
void ST2_SnapshotInstances(const StoryInterpreter& interp, uint8_t out[ST2_SNAPSHOT_BYTES]);

// Stacks: 0 is A (the current play), 1 is B (kept across plays).
int32_t ST2_EntryScore(const StoryInterpreter& interp, const StoryHighlight& entry);
// 1 when queued, 0 when refused.
int32_t ST2_PushAction(StoryInterpreter& interp, int32_t stack, const int16_t action[STORY_ACTION_WORDS],
                       int32_t subject, int32_t state, const StoryEventData& data);
struct StoryPick {
  int32_t stack = ST2_NO_STACK;  // 1 A, 2 B
  int32_t entry = -1;            // block position in that stack
};
StoryPick ST2_PickHighlight(const StoryInterpreter& interp);
void ST2_RemoveEntry(StoryInterpreter& interp, int32_t stack, int32_t entry);
// Removes every entry holding the pin slot without giving its reference back; how many.
int32_t ST2_RemoveByPin(StoryInterpreter& interp, int32_t stack, int32_t slot);
void ST2_ClearStack(StoryInterpreter& interp, int32_t stack);
// The block position of the entry a push made, -1 when it is gone.
int32_t ST2_FindSerial(const StoryInterpreter& interp, int32_t stack, uint32_t serial);

// Replay pins.
int32_t STORY_PinAcquire(StoryInterpreter& interp);
void STORY_PinRelease(StoryInterpreter& interp, int32_t slot);
void STORY_PinReleaseAll(StoryInterpreter& interp);
// The recorder's release callback: every entry holding the slot leaves both stacks.
void STORY_PinDropped(int32_t slot);
