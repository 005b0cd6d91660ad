// The game audio's record of the stories' immediate actions: each action with
// its story context, oldest first, the newest ones kept when more came.
#include "audio/story_actions.h"

#include <gtest/gtest.h>

namespace {

TEST(StoryActions, RecordsEachActionWithItsContextAndKeepsTheNewest) {
  GAMEAUDIO_ClearStoryActions();
  EXPECT_EQ(GAMEAUDIO_StoryActionCount(), 0);
  EXPECT_EQ(GAMEAUDIO_StoryAction(0), nullptr);
  const uint8_t payload[4] = {1, 2, 3, 4};
  GAMEAUDIO_OnStoryAction(3, 19, 59, 16, payload, 4);
  ASSERT_EQ(GAMEAUDIO_StoryActionCount(), 1);
  const GameAudioStoryAction* first = GAMEAUDIO_StoryAction(0);
  ASSERT_NE(first, nullptr);
  EXPECT_EQ(first->object, 3);
  EXPECT_EQ(first->story, 19);
  EXPECT_EQ(first->state, 59);
  EXPECT_EQ(first->action, 16);
  for (int i = 0; i < GAMEAUDIO_STORY_ACTION_LOG + 5; ++i) GAMEAUDIO_OnStoryAction(i, 0, 0, 100 + i, nullptr, 0);
  ASSERT_EQ(GAMEAUDIO_StoryActionCount(), GAMEAUDIO_STORY_ACTION_LOG);
  EXPECT_EQ(GAMEAUDIO_StoryAction(0)->action, 100 + 5) << "the oldest kept: 70 came";
  EXPECT_EQ(GAMEAUDIO_StoryAction(GAMEAUDIO_STORY_ACTION_LOG - 1)->action, 100 + GAMEAUDIO_STORY_ACTION_LOG + 4);
  EXPECT_EQ(GAMEAUDIO_StoryAction(GAMEAUDIO_STORY_ACTION_LOG), nullptr);
  EXPECT_EQ(GAMEAUDIO_StoryAction(-1), nullptr);
  GAMEAUDIO_ClearStoryActions();
  EXPECT_EQ(GAMEAUDIO_StoryActionCount(), 0);
}

}  // namespace
