#pragma once
// A practice match's lesson machinery over a match world that has its event
// broadcaster: the narrator, the practice session with its lessons switched
// on, the clock 600 seconds into the first period, and the lesson steps'
// events recorded as they are sent: the kind, then the payload's words
// (user and mask first).

#include <gtest/gtest.h>

#include <vector>

#include "cmn/ai/events/game_events.h"
#include "cmn/ai/lessons/lessons.h"
#include "cmn/ai/lessons/narrator.h"
#include "cmn/ai/state/match_state.h"

// The user the practice tests play as.
inline constexpr int kUser = 0;

inline std::vector<std::vector<int32_t>>& LessonStepEvents() {
  static std::vector<std::vector<int32_t>> events;
  return events;
}

inline void RecordLessonStep(const GameEvent& event) {
  std::vector<int32_t> words(1, event.kind);
  const auto* payload = static_cast<const int32_t*>(event.payload);
  for (int i = 0; i < (event.kind == LESSON_START_EVENT ? 5 : 4); ++i) words.push_back(payload[i]);
  LessonStepEvents().push_back(words);
}

// Asserts inside: call through ASSERT_NO_FATAL_FAILURE.
inline void StartPracticeLessons(int32_t aiFrame) {
  g_AD.periodCount = 0;
  g_AD.secondsLeft = 600;
  g_AD.aiFrame = aiFrame;
  LESSON_CreateNarrator();
  PRACTICE_Create();
  ASSERT_TRUE(PRACTICE_UpdateEnabled()) << "the easiest level, at most two controllers: a practice match";
  LessonStepEvents().clear();
  for (int kind : {LESSON_START_EVENT, LESSON_COMPLETION_EVENT, LESSON_EXTRA_EVENT})
    EVENTS_Broadcaster()->AddListener(kind, RecordLessonStep, -1);
}

inline void StopPracticeLessons() {
  PRACTICE_Destroy();
  LESSON_FreeNarrator();
  LessonStepEvents().clear();
}
