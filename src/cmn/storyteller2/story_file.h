#pragma once
// The story tables: small state machines read from "stories.st2".
//
// Layout of the file (little-endian 32-bit words):
//   story count, then each story: id, name (64 bytes), state count, states;
//   state: id, name (64 bytes), spare word, trigger count, triggers;
//   trigger: key, next state, threshold, action A (4 words), action B
//   (4 words), immediate action id; all but the key kept as 16-bit values.
// A next state of 0 or more is the target's position in the whole state
// table; a negative one ends the chain without a move. Names are read past.
//
// The file is outside input: every count and field is read against the
// image's size and the tables' capacities; what does not fit or is cut short
// is dropped, and what was whole before it is kept.

#include <cstddef>
#include <cstdint>
#include <vector>

constexpr int32_t STORY_MAX_STORIES = 23;
constexpr int32_t STORY_MAX_STATES = 172;
constexpr int32_t STORY_MAX_TRIGGERS = 390;
constexpr int32_t STORY_NAME_BYTES = 64;
constexpr int32_t STORY_TRIGGER_WORDS = 12;
constexpr int32_t STORY_ACTION_WORDS = 4;

// Action words: priority, presentation kind, commentary kind, replay kind.
enum StoryActionWord { STORY_ACTION_PRIORITY, STORY_ACTION_PRESENTATION, STORY_ACTION_COMMENTARY, STORY_ACTION_REPLAY };

struct StoryTrigger {
  int32_t key = 0;
  int16_t next = -1;
  int16_t threshold = 0;
  int16_t action = 0;  // immediate action id, 0 or less: none
  int16_t a[STORY_ACTION_WORDS] = {};
  int16_t b[STORY_ACTION_WORDS] = {};
};

struct StoryState {
  int32_t id = 0;
  int32_t story = 0;  // position of its story in the tables
  int32_t firstTrigger = 0;
  int32_t triggerCount = 0;
  int32_t spare = 0;
};

struct StoryRecord {
  int32_t id = 0;
  int32_t stateCount = 0;
  int32_t firstState = 0;  // position in the state table
};

struct StoryTables {
  std::vector<StoryRecord> stories;  // sized to the capacities once
  std::vector<StoryState> states;
  std::vector<StoryTrigger> triggers;
  int32_t storyCount = 0;
  int32_t stateCount = 0;
  int32_t triggerCount = 0;
};

// Sizes the tables to their capacities (23, 172, 390 in a match) and empties them.
void STORY_InitTables(StoryTables& tables, int32_t stories, int32_t states, int32_t triggers);
void STORY_FreeTables(StoryTables& tables);

// Reads an image into empty tables. True when the image was read whole; false
// (with a debug print) when it was cut short or held more than the tables
// take: the tables then keep what was whole.
bool STORY_ReadStories(StoryTables& tables, const uint8_t* image, size_t size);

// The first trigger of a state (its position) with that key, null when none.
const StoryTrigger* STORY_FindTrigger(const StoryTables& tables, int32_t key, int32_t state);
