/*
 * Moves each object's story instances from state to state as keys arrive, and turns those moves
 * into highlights on two ranked stacks. ST2_PostKey offers a key to the instances,
 * STORY_MatchTrigger follows the trigger chain, and ST2_PushAction queues what the last move asks
 * for. A highlight that wants a replay holds a counted reference to a pin slot, and removing the
 * highlight gives the reference back. ST2_InitInterpreter has to run first, since the rest relies
 * on its sizes and tables. The recorder's callback carries just a slot number, so it finds the
 * interpreter through a file-level pointer, which serves one interpreter at a time.
 */
#include "cmn/storyteller2/story_interp.h"

#include <algorithm>
#include <cstring>

#include "platform/runtime/byte_cursor.h"
#include "platform/runtime/print.h"

namespace {

// The interpreter whose pins the recorder's release callback reaches.
StoryInterpreter* pinOwner = nullptr;

// inst.story is a position in the tables, not a story id. It is not checked here, because
// ST2_StartStory admits just positions that exist.
const StoryRecord& storyOf(const StoryInterpreter& interp, const StoryInstance& inst) {
  return interp.tables->stories[static_cast<size_t>(inst.story)];
}

// States are held as positions in one table shared by the stories. The id from this lookup is what
// goes to the hooks, the snapshot and the log.
int32_t stateId(const StoryInterpreter& interp, int32_t state) {
  return interp.tables->states[static_cast<size_t>(state)].id;
}

// Falls back to "?" because ST2_StartStory takes the object number unchecked and messages may name
// an object that was never registered.
const char* objectName(const StoryInterpreter& interp, int32_t object) {
  return object >= 0 && object < interp.objectCount ? interp.objects[static_cast<size_t>(object)].name : "?";
}

bool validStack(const StoryInterpreter& interp, int32_t stack, const char* function) {
  if (stack == 0 || stack == 1) return true;
  PRINT_print(PRINT_GENERAL, "%s - no stack %d\n", function, stack);
  (void)interp;
  return false;
}

// Rank order by insertion from the block in block order: an entry goes before
// the first entry of lower rank, so equal ranks keep block order.
void rebuildOrder(const StoryInterpreter& interp, StoryStack& s) {
  // The order is rebuilt from nothing, since takeOut renumbers block positions. It never outgrows
  // the room reserved at start, as count stays within capacity.
  s.order.clear();
  for (int32_t i = 0; i < s.count; ++i) {
    const int32_t score = ST2_EntryScore(interp, s.entries[static_cast<size_t>(i)]);
    // Scores 5, 8, 5 at positions 0, 1, 2 give the order 1, 0, 2: the second 5 passes the equal
    // first one and lands behind it.
    auto at = s.order.begin();
    while (at != s.order.end() && ST2_EntryScore(interp, s.entries[static_cast<size_t>(*at)]) >= score) ++at;
    s.order.insert(at, i);
  }
}

// Takes an entry out of the block (the last one moves into its place); its pin slot.
int32_t takeOut(StoryInterpreter& interp, StoryStack& s, int32_t entry) {
  // The pin is read before its entry is overwritten. The caller decides whether the reference goes
  // back, which ST2_RemoveEntry does and ST2_RemoveByPin does not.
  const int32_t pin = s.entries[static_cast<size_t>(entry)].pin;
  // With 3 entries, taking out 0 moves entry 2 to position 0, so positions kept from before a
  // removal may be stale. Taking out the last entry copies it onto itself before it is cleared.
  s.entries[static_cast<size_t>(entry)] = s.entries[static_cast<size_t>(s.count - 1)];
  s.entries[static_cast<size_t>(s.count - 1)] = StoryHighlight();
  --s.count;
  rebuildOrder(interp, s);
  return pin;
}

// Recounts the slots instead of adjusting the number, so the count stays right whether a slot was
// emptied by a release or by the recorder's callback.
void countPinned(StoryPins& pins) {
  pins.pinned = 0;
  for (const StoryPinSlot& slot : pins.slots) pins.pinned += slot.handle != 0 ? 1 : 0;
}

}  // namespace

// Keeps a pointer to the tables, not a copy, so they must outlive the interpreter. Negative sizes
// count as 0.
void ST2_InitInterpreter(StoryInterpreter& interp, const StoryTables& tables, const StoryHooks& hooks,
                         int32_t objects, int32_t instances, int32_t stackA, int32_t stackB) {
  interp = StoryInterpreter();
  interp.tables = &tables;
  interp.hooks = hooks;
  interp.objects.assign(static_cast<size_t>(objects > 0 ? objects : 0), StoryObject());
  interp.instances.assign(static_cast<size_t>(instances > 0 ? instances : 0), StoryInstance());
  // With stories of 4, 9 and 6 states each instance reserves 9 counters, and ST2_StartStory can
  // then size them for any of the stories without allocating.
  int32_t longest = 0;
  for (int32_t s = 0; s < tables.storyCount; ++s)
    longest = tables.stories[static_cast<size_t>(s)].stateCount > longest ? tables.stories[static_cast<size_t>(s)].stateCount
                                                                          : longest;
  // Reserved one instance at a time, because copying an empty vector in the assign above would not
  // carry its capacity over.
  for (StoryInstance& inst : interp.instances) inst.visits.reserve(static_cast<size_t>(longest));
  const int32_t capacities[2] = {stackA > 0 ? stackA : 0, stackB > 0 ? stackB : 0};
  for (int i = 0; i < 2; ++i) {
    interp.stacks[i].capacity = capacities[i];
    interp.stacks[i].entries.assign(static_cast<size_t>(capacities[i]), StoryHighlight());
    interp.stacks[i].order.reserve(static_cast<size_t>(capacities[i]));
  }
  PRINT_namechannel(PRINT_STORY, "story");
  pinOwner = &interp;
}

void ST2_FreeInterpreter(StoryInterpreter& interp) {
  // An interpreter initialised later may have taken over the callback, and freeing this one must
  // not cut that one off.
  if (pinOwner == &interp) pinOwner = nullptr;
  interp = StoryInterpreter();
}

int32_t ST2_RegisterObject(StoryInterpreter& interp, int32_t type, const char* name, int32_t team, int32_t player) {
  if (interp.objectCount >= static_cast<int32_t>(interp.objects.size())) {
    PRINT_print(PRINT_GENERAL, "ST2_RegisterObject - no room for %s\n", name ? name : "");
    return -1;
  }
  StoryObject& object = interp.objects[static_cast<size_t>(interp.objectCount)];
  object = StoryObject();
  // Copies at most 43 bytes. The reset above left the last byte 0, so a longer name is cut but
  // still terminated.
  if (name) std::strncpy(object.name, name, ST2_NAME_BYTES - 1);
  // The id equals the object's position, which lets objectName and ST2_EntryScore index the
  // objects with it directly.
  object.id = interp.objectCount;
  object.type = type;
  object.team = team;
  object.player = player;
  return interp.objectCount++;
}

int32_t ST2_StartStory(StoryInterpreter& interp, int32_t object, int32_t story) {
  // A story without states is refused too, since the first visit counter is written below.
  if (!interp.tables || story < 0 || story >= interp.tables->storyCount ||
      interp.tables->stories[static_cast<size_t>(story)].stateCount <= 0) {
    PRINT_print(PRINT_GENERAL, "ST2_StartStory - object %d: no story %d\n", object, story);
    return -1;
  }
  if (interp.instanceCount >= static_cast<int32_t>(interp.instances.size())) {
    PRINT_print(PRINT_STORY, "story: no instance left for story %d of %s\n", story, objectName(interp, object));
    return -1;
  }
  const StoryRecord& record = interp.tables->stories[static_cast<size_t>(story)];
  StoryInstance& inst = interp.instances[static_cast<size_t>(interp.instanceCount)];
  inst.object = object;
  inst.story = story;
  inst.firstState = record.firstState;
  inst.state = record.firstState;
  inst.steps = 0;
  inst.visits.assign(static_cast<size_t>(record.stateCount), 0);
  // Being started counts as a visit, so a trigger with threshold 0 can fire from the first state
  // at once.
  inst.visits[0] = 1;
  return interp.instanceCount++;
}

// Takes the story's id, whereas ST2_StartStory takes its position. With two instances of one story
// on an object, the one started first answers.
int32_t ST2_FindState(const StoryInterpreter& interp, int32_t object, int32_t storyId) {
  for (int32_t i = 0; i < interp.instanceCount; ++i) {
    const StoryInstance& inst = interp.instances[static_cast<size_t>(i)];
    if (inst.object == object && storyOf(interp, inst).id == storyId) return stateId(interp, inst.state);
  }
  return -1;
}

void ST2_PostKey(StoryInterpreter& interp, int32_t object, int32_t key, const StoryEventData& data) {
  PRINT_print(PRINT_STORY, "story: key %d to %d %s\n", key, object, objectName(interp, object));
  for (int32_t i = 0; i < interp.instanceCount; ++i) STORY_MatchTrigger(interp, i, object, key, data);
}

void STORY_MatchTrigger(StoryInterpreter& interp, int32_t instance, int32_t object, int32_t key,
                        const StoryEventData& data) {
  StoryInstance& inst = interp.instances[static_cast<size_t>(instance)];
  if (inst.object != object) return;
  // Checked once per key, so a chain that begins below the limit may run past it. A limit of 0
  // means none.
  if (interp.stepLimit > 0 && inst.steps >= interp.stepLimit) return;
  const StoryTables& tables = *interp.tables;
  const StoryTrigger* trigger = STORY_FindTrigger(tables, key, inst.state);
  const StoryRecord& story = storyOf(interp, inst);
  for (int32_t chain = 1; trigger; ++chain) {
    // The step counts even if the threshold below then holds the instance back.
    ++inst.steps;
    // With threshold 2, a state entered twice stays put and the third visit lets the trigger
    // through.
    if (inst.visits[static_cast<size_t>(inst.state - inst.firstState)] <= trigger->threshold) return;
    // A trigger with no next state leaves the instance where it is, pushes no highlight, and runs
    // its action with the unchanged state.
    if (trigger->next < 0) {
      if (trigger->action > 0 && interp.hooks.action)
        interp.hooks.action(story.id, stateId(interp, inst.state), object, trigger->action, data);
      return;
    }
    // Automatic triggers may lead round in a circle: no chain takes more
    // steps than its story has states.
    if (chain > story.stateCount) {
      PRINT_print(PRINT_GENERAL, "STORY_MatchTrigger - story %d of %s: the chain from key %d stops after %d steps\n",
                  story.id, objectName(interp, object), key, story.stateCount);
      return;
    }
    const int32_t from = inst.state;
    inst.state = trigger->next;
    // Counters are numbered from the story's own first state: with firstState 12, state 14 uses
    // counter 2. A trigger's next must therefore lie within the same story.
    ++inst.visits[static_cast<size_t>(inst.state - inst.firstState)];
    PRINT_print(PRINT_STORY, "story: %s story %d state %d -> %d on key %d\n", objectName(interp, object), story.id,
                stateId(interp, from), stateId(interp, inst.state), chain == 1 ? key : 0);
    // Key 0 looks up the trigger that follows without a new key. It is fetched now because the
    // highlight decision depends on it.
    const StoryTrigger* automatic = STORY_FindTrigger(tables, 0, inst.state);
    // States passed on the way queue nothing; highlights come from the move where no further
    // automatic move is listed. The test asks whether such a trigger exists, not whether its
    // threshold will let it run.
    if (!automatic || automatic->next < 0) {
      if (trigger->a[STORY_ACTION_PRIORITY] > 0) ST2_PushAction(interp, 0, trigger->a, object, inst.state, data);
      if (trigger->b[STORY_ACTION_PRIORITY] > 0) ST2_PushAction(interp, 1, trigger->b, object, inst.state, data);
    }
    if (trigger->action > 0 && interp.hooks.action)
      interp.hooks.action(story.id, stateId(interp, inst.state), object, trigger->action, data);
    trigger = automatic;
  }
}

void ST2_ResetStepCounts(StoryInterpreter& interp) {
  for (int32_t i = 0; i < interp.instanceCount; ++i) interp.instances[static_cast<size_t>(i)].steps = 0;
  interp.stepLimit = 0;
}

// Leaves the stacks, the pins and the step limit as they are.
void ST2_RestartInstances(StoryInterpreter& interp) {
  for (int32_t i = 0; i < interp.instanceCount; ++i) {
    StoryInstance& inst = interp.instances[static_cast<size_t>(i)];
    inst.state = inst.firstState;
    inst.steps = 0;
    std::fill(inst.visits.begin(), inst.visits.end(), 0);
    inst.visits[0] = 1;
  }
}

void ST2_SnapshotInstances(const StoryInterpreter& interp, uint8_t out[ST2_SNAPSHOT_BYTES]) {
  std::memset(out, 0, ST2_SNAPSHOT_BYTES);
  // Capped at 100 so the last record ends at byte 602, the size of the block. Unused records stay
  // 0 from the memset.
  const int32_t count = interp.instanceCount < ST2_INSTANCES ? interp.instanceCount : ST2_INSTANCES;
  PutLE16(out, static_cast<uint32_t>(count));
  for (int32_t i = 0; i < count; ++i) {
    const StoryInstance& inst = interp.instances[static_cast<size_t>(i)];
    // Six bytes per instance after the count: instance 2 starts at byte 14.
    uint8_t* at = out + 2 + 6 * i;
    PutLE16(at, static_cast<uint32_t>(inst.object));
    PutLE16(at + 2, static_cast<uint32_t>(storyOf(interp, inst).id));
    PutLE16(at + 4, static_cast<uint32_t>(stateId(interp, inst.state)));
  }
}

int32_t ST2_EntryScore(const StoryInterpreter& interp, const StoryHighlight& entry) {
  int32_t score = entry.action[STORY_ACTION_PRIORITY];
  if (entry.subject < 0 || entry.subject >= interp.objectCount) return score;
  const StoryObject& subject = interp.objects[static_cast<size_t>(entry.subject)];
  // A priority of 20 for a user's team scores 31 and ranks ahead of a plain 30. Stored orders are
  // not refreshed when the hook's answer changes, but at the next push or removal.
  if (subject.type != ST2_GAME && interp.hooks.userTeam && interp.hooks.userTeam(subject.team)) score += 11;
  return score;
}

int32_t ST2_PushAction(StoryInterpreter& interp, int32_t stack, const int16_t action[STORY_ACTION_WORDS],
                       int32_t subject, int32_t state, const StoryEventData& data) {
  if (!validStack(interp, stack, "ST2_PushAction")) return 0;
  StoryStack& s = interp.stacks[stack];
  // Without this, a stack of capacity 0 would count as full and read the back of an empty order.
  if (s.capacity == 0) return 0;
  const char stackName = stack == 0 ? 'A' : 'B';
  int32_t place = s.count;
  int32_t replacedPin = -1;
  if (s.count >= s.capacity) {
    place = s.order.back();
    const StoryHighlight& last = s.entries[static_cast<size_t>(place)];
    // Compares bare priorities, without the user team bonus that helped choose the last entry. If
    // that entry has 20, a new 19 is refused and a new 20 replaces it.
    if (last.action[STORY_ACTION_PRIORITY] > action[STORY_ACTION_PRIORITY]) {
      PRINT_print(PRINT_STORY, "story: stack %c refuses %s state %d priority %d\n", stackName,
                  objectName(interp, subject), stateId(interp, state), action[STORY_ACTION_PRIORITY]);
      return 0;
    }
    PRINT_print(PRINT_STORY, "story: stack %c replaces %s state %d priority %d\n", stackName,
                objectName(interp, last.subject), stateId(interp, last.state), last.action[STORY_ACTION_PRIORITY]);
    replacedPin = last.pin;
  } else {
    ++s.count;
  }
  StoryHighlight& entry = s.entries[static_cast<size_t>(place)];
  entry = StoryHighlight();
  entry.subject = subject;
  entry.state = state;
  std::memcpy(entry.action, action, sizeof entry.action);
  entry.data = data;
  entry.serial = ++interp.pushes;
  rebuildOrder(interp, s);
  PRINT_print(PRINT_STORY, "story: stack %c takes %s state %d action %d %d %d %d\n", stackName,
              objectName(interp, subject), stateId(interp, state), action[0], action[1], action[2], action[3]);
  // Copied out because acquiring a pin calls the recorder. If that leads to STORY_PinDropped,
  // entries move, and the entry must be found again by serial.
  const uint32_t serial = entry.serial;
  if (action[STORY_ACTION_REPLAY] >= 0) {
    const int32_t pin = STORY_PinAcquire(interp);
    const int32_t at = ST2_FindSerial(interp, stack, serial);
    if (at >= 0) interp.stacks[stack].entries[static_cast<size_t>(at)].pin = pin;
  }
  // The replaced entry's reference goes back after the new one took its own,
  // so that a pin shared by both stays, and every reference has a holder.
  STORY_PinRelease(interp, replacedPin);
  return 1;
}

int32_t ST2_FindSerial(const StoryInterpreter& interp, int32_t stack, uint32_t serial) {
  if (stack != 0 && stack != 1) return -1;
  const StoryStack& s = interp.stacks[stack];
  for (int32_t i = 0; i < s.count; ++i)
    if (s.entries[static_cast<size_t>(i)].serial == serial) return i;
  return -1;
}

// The stack in the result is 1 or 2, one more than the 0 or 1 the other calls take. Nothing is
// removed, and a tie goes to A.
StoryPick ST2_PickHighlight(const StoryInterpreter& interp) {
  const StoryStack& a = interp.stacks[0];
  const StoryStack& b = interp.stacks[1];
  if (a.count == 0 && b.count == 0) return {};
  if (a.count == 0) return {ST2_STACK_KEPT, b.order.front()};
  if (b.count == 0) return {ST2_STACK_CURRENT, a.order.front()};
  const int32_t rankA = ST2_EntryScore(interp, a.entries[static_cast<size_t>(a.order.front())]);
  const int32_t rankB = ST2_EntryScore(interp, b.entries[static_cast<size_t>(b.order.front())]);
  return rankA >= rankB ? StoryPick{ST2_STACK_CURRENT, a.order.front()} : StoryPick{ST2_STACK_KEPT, b.order.front()};
}

void ST2_RemoveEntry(StoryInterpreter& interp, int32_t stack, int32_t entry) {
  if (!validStack(interp, stack, "ST2_RemoveEntry")) return;
  StoryStack& s = interp.stacks[stack];
  if (entry < 0 || entry >= s.count) return;
  // The entry is out of the block before its reference is released, so a callback from the
  // recorder never meets it.
  STORY_PinRelease(interp, takeOut(interp, s, entry));
}

int32_t ST2_RemoveByPin(StoryInterpreter& interp, int32_t stack, int32_t slot) {
  if (!validStack(interp, stack, "ST2_RemoveByPin")) return 0;
  StoryStack& s = interp.stacks[stack];
  int32_t removed = 0;
  // Runs downwards because takeOut fills the gap with the last entry, which has already been
  // checked. If 0 and 2 of three entries hold the slot, 2 goes, 1 stays, then 0 goes and 1 takes
  // its place. A slot of -1 would match entries that have no pin.
  for (int32_t i = s.count - 1; i >= 0; --i) {
    if (s.entries[static_cast<size_t>(i)].pin != slot) continue;
    takeOut(interp, s, i);
    ++removed;
  }
  return removed;
}

void ST2_ClearStack(StoryInterpreter& interp, int32_t stack) {
  if (!validStack(interp, stack, "ST2_ClearStack")) return;
  StoryStack& s = interp.stacks[stack];
  // The releases may drop pins, whose callback walks the stacks: the stack
  // is empty before the first release.
  int32_t held[ST2_PIN_SLOTS] = {};
  for (int32_t i = 0; i < s.count; ++i) {
    const int32_t pin = s.entries[static_cast<size_t>(i)].pin;
    if (pin >= 0 && pin < ST2_PIN_SLOTS) ++held[pin];
    s.entries[static_cast<size_t>(i)] = StoryHighlight();
  }
  s.count = 0;
  s.order.clear();
  // One release per entry that held the slot. References from the other stack keep a shared pin
  // alive.
  for (int32_t slot = 0; slot < ST2_PIN_SLOTS; ++slot)
    for (int32_t i = 0; i < held[slot]; ++i) STORY_PinRelease(interp, slot);
}

int32_t STORY_PinAcquire(StoryInterpreter& interp) {
  StoryPins& pins = interp.pins;
  const int32_t now = interp.hooks.now ? interp.hooks.now() : 0;
  // Pushes at the same clock value share one pin, such as a move that fills both stacks. The
  // handle is tested because the slot may have been emptied since.
  if (pins.lastSlot >= 0 && pins.lastTime == now && pins.slots[pins.lastSlot].handle != 0) {
    ++pins.slots[pins.lastSlot].refs;
    PRINT_print(PRINT_STORY, "story: pin %d shared at %d (%d references)\n", pins.lastSlot, now,
                pins.slots[pins.lastSlot].refs);
    return pins.lastSlot;
  }
  int32_t slot = -1;
  for (int32_t i = 0; i < ST2_PIN_SLOTS && slot < 0; ++i)
    if (pins.slots[i].handle == 0) slot = i;
  if (pins.pinned >= ST2_PIN_SLOTS || slot < 0) {
    PRINT_print(PRINT_STORY, "story: no pin at %d, every slot is taken\n", now);
    return -1;
  }
  // At clock 70000 the span asked for is 45000 to 75000. A handle of 0 means refusal, and the
  // highlight then stays queued without a pin.
  const int32_t handle = interp.hooks.pin
                             ? interp.hooks.pin(now - ST2_PIN_BEFORE, now + ST2_PIN_AFTER, STORY_PinDropped, slot, ST2_PIN_SIZE)
                             : 0;
  if (handle == 0) {
    PRINT_print(PRINT_STORY, "story: the recorder refuses a pin at %d\n", now);
    return -1;
  }
  pins.slots[slot] = {1, handle};
  countPinned(pins);
  pins.lastSlot = slot;
  pins.lastTime = now;
  PRINT_print(PRINT_STORY, "story: pin %d taken at %d\n", slot, now);
  return slot;
}

// Takes -1 and empty slots without effect, so callers can pass an entry's pin as it stands.
void STORY_PinRelease(StoryInterpreter& interp, int32_t slot) {
  if (slot < 0 || slot >= ST2_PIN_SLOTS) return;
  StoryPinSlot& s = interp.pins.slots[slot];
  if (s.handle == 0) return;
  if (--s.refs > 0) return;
  const int32_t handle = s.handle;
  // The slot is emptied before the recorder is called, so a callback during the unpin finds no
  // handle left in it.
  s = StoryPinSlot();
  countPinned(interp.pins);
  PRINT_print(PRINT_STORY, "story: pin %d released\n", slot);
  if (interp.hooks.unpin) interp.hooks.unpin(handle);
}

void STORY_PinReleaseAll(StoryInterpreter& interp) {
  for (int32_t slot = 0; slot < ST2_PIN_SLOTS; ++slot) {
    const int32_t handle = interp.pins.slots[slot].handle;
    if (handle == 0) continue;
    // The recorder's callback removes the slot's entries while the slot still holds its handle.
    if (interp.hooks.unpin) interp.hooks.unpin(handle);
    // Emptied here as well, since a null unpin hook brings no callback to do it.
    interp.pins.slots[slot] = StoryPinSlot();
  }
  interp.pins.pinned = 0;
}

void STORY_PinDropped(int32_t slot) {
  StoryInterpreter* interp = pinOwner;
  if (!interp || slot < 0 || slot >= ST2_PIN_SLOTS) return;
  // References are not given back one by one, because the whole slot is reset below, whatever its
  // count.
  const int32_t removed = ST2_RemoveByPin(*interp, 0, slot) + ST2_RemoveByPin(*interp, 1, slot);
  interp->pins.slots[slot] = StoryPinSlot();
  countPinned(interp->pins);
  PRINT_print(PRINT_STORY, "story: pin %d dropped with %d entries\n", slot, removed);
}
