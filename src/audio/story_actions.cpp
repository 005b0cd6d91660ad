#include "audio/story_actions.h"

#include "platform/runtime/print.h"

namespace {

GameAudioStoryAction actions[GAMEAUDIO_STORY_ACTION_LOG];
int received = 0;

}  // namespace

void GAMEAUDIO_OnStoryAction(int32_t object, int32_t story, int32_t state, int32_t action, const uint8_t*, int32_t) {
  actions[received % GAMEAUDIO_STORY_ACTION_LOG] = {object, story, state, action};
  ++received;
  PRINT_print(PRINT_GENERAL, "GAMEAUDIO_OnStoryAction - object %d story %d state %d action %d\n", object, story, state,
              action);
}

int GAMEAUDIO_StoryActionCount() { return received < GAMEAUDIO_STORY_ACTION_LOG ? received : GAMEAUDIO_STORY_ACTION_LOG; }

const GameAudioStoryAction* GAMEAUDIO_StoryAction(int index) {
  if (index < 0 || index >= GAMEAUDIO_StoryActionCount()) return nullptr;
  const int oldest = received - GAMEAUDIO_StoryActionCount();
  return &actions[(oldest + index) % GAMEAUDIO_STORY_ACTION_LOG];
}

void GAMEAUDIO_ClearStoryActions() { received = 0; }
