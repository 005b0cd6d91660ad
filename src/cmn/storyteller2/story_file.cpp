/*
 * Turns a story image into three flat tables in one forward pass: each story owns a run of
 * consecutive states and each state a run of consecutive triggers, marked by a first position and
 * a count. STORY_InitTables must run first, because the vector sizes it sets are the capacities
 * and reading never grows them. The reader descends from story to state to trigger and still reads
 * through records that do not fit, so its cursor stays in step with the image. Once a story's
 * states are in, its moves are checked against its own run. STORY_FindTrigger then searches the
 * filled part.
 */
#include "cmn/storyteller2/story_file.h"

#include "platform/runtime/byte_cursor.h"
#include "platform/runtime/print.h"

namespace {

// Keeps the low 16 bits as a signed value: 0xFFFFFFFF becomes -1, and 70000 becomes 4464.
int16_t narrow(uint32_t word) { return static_cast<int16_t>(static_cast<uint16_t>(word)); }

// Bytes of a whole trigger and of the least state and story headers.
constexpr size_t kTriggerBytes = STORY_TRIGGER_WORDS * 4;

struct Reader {
  StoryTables& tables;
  ByteCursor cursor;
  bool dropped = false;  // something did not fit the capacities

  // A count word: negative counts are read as none.
  bool count(int32_t* value) {
    const uint8_t* p = cursor.take(4);
    if (!p) return false;
    *value = static_cast<int32_t>(GetLE32(p));
    // A huge positive count is let through, because the loops it drives stop at the first read
    // that runs off the image.
    if (*value < 0) {
      PRINT_print(PRINT_GENERAL, "STORY_ReadStories - negative count %d at offset %zu read as 0\n", *value,
                  cursor.position() - 4);
      *value = 0;
    }
    return true;
  }

  // One trigger into the next free record (or read past when the table is full).
  bool trigger(int32_t stateIndex) {
    const uint8_t* p = cursor.take(kTriggerBytes);
    if (!p) return false;
    // A negative stateIndex marks a trigger whose state was not stored. The result is still true,
    // since false is kept for an image that ends too early.
    if (tables.triggerCount >= static_cast<int32_t>(tables.triggers.size()) || stateIndex < 0) {
      dropped = true;
      return true;
    }
    StoryTrigger& t = tables.triggers[static_cast<size_t>(tables.triggerCount++)];
    t.key = static_cast<int32_t>(GetLE32(p));
    t.next = narrow(GetLE32(p + 4));
    t.threshold = narrow(GetLE32(p + 8));
    // The first array fills from bytes 12 to 27 and the second from 28 to 43, which leaves the
    // last word at 44.
    for (int i = 0; i < STORY_ACTION_WORDS; ++i) {
      t.a[i] = narrow(GetLE32(p + 12 + 4 * i));
      t.b[i] = narrow(GetLE32(p + 28 + 4 * i));
    }
    t.action = narrow(GetLE32(p + 44));
    // Counted only once the trigger is stored, so the state's run never spans a dropped one.
    ++tables.states[static_cast<size_t>(stateIndex)].triggerCount;
    return true;
  }

  bool state(int32_t storyIndex) {
    const uint8_t* p = cursor.take(4 + STORY_NAME_BYTES + 4);
    int32_t triggers = 0;
    if (!p || !count(&triggers)) return false;
    int32_t index = -1;
    // A full table never frees a place, so the states kept are the first ones of the image and
    // their positions still agree with the next-state values.
    if (storyIndex >= 0 && tables.stateCount < static_cast<int32_t>(tables.states.size())) {
      index = tables.stateCount++;
      StoryState& s = tables.states[static_cast<size_t>(index)];
      s = StoryState();
      s.id = static_cast<int32_t>(GetLE32(p));
      s.story = storyIndex;
      // The state's triggers are read straight after this, so the next free trigger place is the
      // start of its run.
      s.firstTrigger = tables.triggerCount;
      s.spare = static_cast<int32_t>(GetLE32(p + 4 + STORY_NAME_BYTES));
      ++tables.stories[static_cast<size_t>(storyIndex)].stateCount;
    } else {
      dropped = true;
    }
    for (int32_t i = 0; i < triggers; ++i)
      if (!trigger(index)) return false;
    return true;
  }

  bool story() {
    const uint8_t* p = cursor.take(4 + STORY_NAME_BYTES);
    int32_t states = 0;
    if (!p || !count(&states)) return false;
    int32_t index = -1;
    if (tables.storyCount < static_cast<int32_t>(tables.stories.size())) {
      index = tables.storyCount++;
      tables.stories[static_cast<size_t>(index)] = {static_cast<int32_t>(GetLE32(p)), 0, tables.stateCount};
    } else {
      dropped = true;
    }
    bool whole = true;
    for (int32_t i = 0; i < states && whole; ++i) whole = state(index);
    // Done after the states are read, because a move may point forward to a later state. It also
    // runs for a story cut short, so moves to states that never arrived become ends.
    if (index >= 0) closeStory(index);
    return whole;
  }

  // A move to a state outside the trigger's own story would count visits
  // outside its instance's counters: such a trigger ends its chain instead.
  void closeStory(int32_t storyIndex) {
    const StoryRecord& story = tables.stories[static_cast<size_t>(storyIndex)];
    for (int32_t s = story.firstState; s < story.firstState + story.stateCount; ++s) {
      const StoryState& state = tables.states[static_cast<size_t>(s)];
      for (int32_t t = state.firstTrigger; t < state.firstTrigger + state.triggerCount; ++t) {
        StoryTrigger& trigger = tables.triggers[static_cast<size_t>(t)];
        // With firstState 10 and stateCount 4, moves to 10 through 13 stand, 9 and 14 become -1,
        // and a negative value is left as it is.
        if (trigger.next < 0 || (trigger.next >= story.firstState && trigger.next < story.firstState + story.stateCount))
          continue;
        PRINT_print(PRINT_GENERAL, "STORY_ReadStories - story %d state %d key %d: next state %d lies outside the story, read as an end\n",
                    story.id, state.id, trigger.key, trigger.next);
        trigger.next = -1;
      }
    }
  }
};

}  // namespace

void STORY_InitTables(StoryTables& tables, int32_t stories, int32_t states, int32_t triggers) {
  // A negative capacity is taken as 0, since the cast to size_t would otherwise turn it into an
  // enormous size.
  tables.stories.assign(static_cast<size_t>(stories > 0 ? stories : 0), StoryRecord());
  tables.states.assign(static_cast<size_t>(states > 0 ? states : 0), StoryState());
  tables.triggers.assign(static_cast<size_t>(triggers > 0 ? triggers : 0), StoryTrigger());
  tables.storyCount = tables.stateCount = tables.triggerCount = 0;
}

void STORY_FreeTables(StoryTables& tables) { tables = StoryTables(); }

bool STORY_ReadStories(StoryTables& tables, const uint8_t* image, size_t size) {
  Reader reader{tables, ByteCursor(image, size)};
  int32_t stories = 0;
  bool whole = reader.count(&stories);
  for (int32_t i = 0; i < stories && whole; ++i) whole = reader.story();
  if (!whole)
    PRINT_print(PRINT_GENERAL, "STORY_ReadStories - the image of %zu bytes is cut short at offset %zu; %d stories kept\n",
                size, reader.cursor.position(), tables.storyCount);
  // Leftover bytes are reported only after a full read; they make the result false but leave the
  // stored stories in place.
  if (whole && !reader.cursor.atEnd()) {
    PRINT_print(PRINT_GENERAL, "STORY_ReadStories - %zu bytes left over after the last story\n", reader.cursor.remaining());
    whole = false;
  }
  if (reader.dropped)
    PRINT_print(PRINT_GENERAL, "STORY_ReadStories - more than the tables hold (%zu stories, %zu states, %zu triggers); the rest dropped\n",
                tables.stories.size(), tables.states.size(), tables.triggers.size());
  return whole && !reader.dropped;
}

const StoryTrigger* STORY_FindTrigger(const StoryTables& tables, int32_t key, int32_t state) {
  // Bounded by the states filled, not by the vector's size, so unused places are never searched.
  if (state < 0 || state >= tables.stateCount) return nullptr;
  const StoryState& s = tables.states[static_cast<size_t>(state)];
  for (int32_t t = s.firstTrigger; t < s.firstTrigger + s.triggerCount; ++t)
    if (tables.triggers[static_cast<size_t>(t)].key == key) return &tables.triggers[static_cast<size_t>(t)];
  return nullptr;
}
