#pragma once
// The story engine's immediate actions as the game audio receives them.
// Least form: each action is recorded (object, story, state, action); no
// commentary or crowd cue is played from it yet.

#include <cstdint>

constexpr int GAMEAUDIO_STORY_ACTION_LOG = 64;

struct GameAudioStoryAction {
  int32_t object;
  int32_t story;
  int32_t state;
  int32_t action;
};

void GAMEAUDIO_OnStoryAction(int32_t object, int32_t story, int32_t state, int32_t action, const uint8_t* data,
                             int32_t length);
// The actions received since the last clear, oldest first (the newest
// GAMEAUDIO_STORY_ACTION_LOG when more came).
int GAMEAUDIO_StoryActionCount();
const GameAudioStoryAction* GAMEAUDIO_StoryAction(int index);
void GAMEAUDIO_ClearStoryActions();
