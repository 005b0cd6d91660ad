/*
 * Moves a lesson step from queued to waiting and then to the narrator's outcome. The derived Run
 * methods pack their words for Send, which broadcasts them and puts the step in the waiting state;
 * later polls turn the narrator's state into an answer.
 */
#include "cmn/ai/lessons/lesson_steps.h"

#include "cmn/ai/events/game_events.h"
#include "cmn/ai/lessons/narrator.h"
#include "platform/runtime/game_timer.h"
#include "platform/runtime/print.h"

namespace {

constexpr int kEventWords = 5;

}  // namespace

int CLessonStep::Poll() {
  if (state == STEP_QUEUED) {
    Run();
    return STEP_PENDING;
  }
  if (state != STEP_WAITING) return STEP_PENDING;
  switch (LESSON_NarratorState()) {
    case NARRATOR_FINISHED:
      state = STEP_DONE;
      LESSON_NarratorReset();
      return STEP_NARRATED;
    case NARRATOR_CUT_OFF:
      // Back to idle rather than done, so the step can be chosen again.
      state = STEP_IDLE;
      LESSON_NarratorReset();
      return STEP_CUT_OFF;
    case NARRATOR_FAILED:
      state = STEP_IDLE;
      LESSON_NarratorReset();
      return STEP_NARRATION_FAILED;
    default: return STEP_PENDING;
  }
}

void CLessonStep::Send(int32_t kind, const int32_t* words, int count) {
  // Words that are not given stay zero, and a sixth or later word is dropped.
  int32_t payload[kEventWords] = {};
  for (int i = 0; i < count && i < kEventWords; ++i) payload[i] = words[i];
  PRINT_print(PRINT_GENERAL, "CLessonStep::Run - \"%s\" for user %d (event %d)\n", label_, user_, kind);
  if (EventBroadcaster* broadcaster = EVENTS_Broadcaster())
    broadcaster->Broadcast(GameEvent{kind, 0, g_ZYVTimer.simClock.Now(), payload});
  // The qualified call is needed: a virtual Run would enter the derived Run and come back here
  // without end.
  CLessonStep::Run();
}

void CLessonStartStep::Run() {
  const int32_t words[] = {user_, mask_, value_, lessonValue_, step_};
  Send(LESSON_START_EVENT, words, 5);
}

void CLessonCompletionStep::Run() {
  const int32_t words[] = {user_, mask_, 0, 0};
  Send(LESSON_COMPLETION_EVENT, words, 4);
}

void CLessonExtraStep::Run() {
  const int32_t words[] = {user_, mask_, lessonValue_, index_};
  Send(LESSON_EXTRA_EVENT, words, 4);
  user_ = -1;
}

void LESSON_RequestNarration() {
  PRACTICE_StartLesson(1);
  LESSON_NarratorPoll();
}
