// A practice match's passing lesson played by the shipped pad script: the
// user skater carries the puck, the match reports open ice ahead of him once
// a second, the session prompts him to pass, the pad's pass button passes,
// and the completed pass is praised. The pass's flight stands in here as its
// completion event, sent when the controls start the pass.
#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <vector>

#include "../usercontrols/user_controls_fixture.h"
#include "cmn/ai/events/game_events.h"
#include "cmn/ai/lessons/lessons.h"
#include "cmn/ai/lessons/narrator.h"
#include "cmn/ai/lessons/practice_modifiers.h"
#include "cmn/ai/shots/shot_records.h"
#include "cmn/ai/situation/situation.h"
#include "cmn/ai/userassign/user_assign.h"
#include "cmn/feng_support/scripted_pads.h"
#include "practice_fixture.h"

namespace {

constexpr int kStepsPerSecond = 40;
constexpr int kMate = 4;

// Who the completed pass names as its passer, and whether the user is handed
// the receiver before it completes (as the receiver's move to take it does);
// then only passes after the prompt count.
int namedPasser = -1;
bool handOverFirst = false;

bool prompted() {
  for (const auto& event : LessonStepEvents())
    if (event[0] == LESSON_START_EVENT && event[2] == 4) return true;
  return false;
}

void completePass(CAIObject* passer) {
  if (handOverFirst) {
    if (!prompted()) return;
    USERASS_Bind(kMate, USERASS_Controller(0));
  }
  CompletedPassEvent pass{};
  pass.passer = static_cast<uint8_t>(namedPasser >= 0 ? namedPasser : passer->Handle());
  pass.receiver = kMate;
  EVENTS_Send(29, &pass);
}

class PracticePadLesson : public UserControlsWorld {
 protected:
  void SetUp() override {
    UserControlsWorld::SetUp();
    EVENTS_Init();
    std::ifstream file(GELVARO_DATA_DIR "/pads/passing_lesson.pad");
    std::ostringstream text;
    text << file.rdbuf();
    ASSERT_TRUE(GMStartScriptedPads(text.str()));
    UserActionTable& actions = USERCTL_Actions();
    actions.passTo = [](CAIObject* passer, CAIObject*) {
      Note("passTo", passer);
      completePass(passer);
      return true;
    };
    actions.releasePuck = [](CAIObject* passer, CAngle, int, int, CAIObject*) {
      Note("releasePuck", passer);
      completePass(passer);
      return true;
    };
    ASSERT_NO_FATAL_FAILURE(StartPracticeLessons(0));
  }
  void TearDown() override {
    namedPasser = -1;
    handOverFirst = false;
    Skating(kMate).canSkate.controller = -1;
    StopPracticeLessons();
    GMStopScriptedPads();
    EVENTS_Shutdown();
    UserControlsWorld::TearDown();
  }
  // One simulation step: the pad's input frame, the user's controls, the AI
  // frame's practice step, the frame's narrator step; the open-ice report
  // once a second.
  static void PlayStep(int step) {
    uint8_t frame[INPUT_FRAME_BYTES] = {};
    GMFillScriptedPads(frame, true);
    CTRL_setframe(frame);
    USERCTL_Update(&Object(kSkater));
    g_ZYVTimer.simClock.SetTime(g_ZYVTimer.simClock.Now() + kStep);
    ++g_AD.aiFrame;
    if (step % kStepsPerSecond == 0) SITUATION_SendPlayerReport(SITUATION_OPEN_ICE_AHEAD, kSkater);
    PRACTICE_Update();
    LESSON_NarratorStep();
  }
  static int FirstEvent(int kind, int mask) {
    for (size_t i = 0; i < LessonStepEvents().size(); ++i)
      if (LessonStepEvents()[i][0] == kind && LessonStepEvents()[i][2] == mask) return static_cast<int>(i);
    return -1;
  }
};

TEST_F(PracticePadLesson, TheShippedPadCompletesThePassingLesson) {
  ASSERT_EQ(USERASS_Bind(kSkater, &Controller()), 1);
  Place(kSkater, 200.0f, 0.0f, 0.0f);
  GivePuck(kSkater);
  CLesson* passing = LESSON_Get(LESSON_PASSING);
  int step = 0;
  for (; step < 60 * kStepsPerSecond && passing->CompletionStepAt(0)->state != STEP_DONE; ++step) PlayStep(step);
  const int prompt = FirstEvent(LESSON_START_EVENT, 4);
  const int praise = FirstEvent(LESSON_COMPLETION_EVENT, 16);
  ASSERT_GE(prompt, 0) << "prompted to pass";
  ASSERT_GT(praise, prompt) << "praised after the prompt";
  EXPECT_EQ(LessonStepEvents()[prompt][1], 0) << "user 0";
  EXPECT_EQ(LessonStepEvents()[praise][1], 0);
  EXPECT_EQ(passing->StartStepAt(0)->state, STEP_DONE);
  EXPECT_EQ(passing->CompletionStepAt(0)->state, STEP_DONE) << "narrated within " << step << " steps";
  EXPECT_GT(Count("passTo") + Count("releasePuck"), 0);
}

// The pass belongs to the user who made it, though he steers its receiver
// by the time it completes; a pass completed by a player he never passed
// with earns nothing.
class PassHandedOver : public PracticePadLesson, public ::testing::WithParamInterface<bool> {};

TEST_P(PassHandedOver, ThePassIsTheUsersWhoMadeItThoughHeNowSteersItsReceiver) {
  const bool usersPass = GetParam();
  namedPasser = usersPass ? -1 : kMate + 1;
  handOverFirst = true;
  USERASS_ReleaseAll();
  ASSERT_EQ(USERASS_Bind(kSkater, &Controller()), 1);
  Place(kSkater, 200.0f, 0.0f, 0.0f);
  GivePuck(kSkater);
  CLesson* passing = LESSON_Get(LESSON_PASSING);
  for (int step = 0; step < 60 * kStepsPerSecond && passing->CompletionStepAt(0)->state != STEP_DONE; ++step)
    PlayStep(step);
  ASSERT_GE(FirstEvent(LESSON_START_EVENT, 4), 0) << "prompted to pass";
  EXPECT_EQ(Controller().object, kMate) << "handed the receiver";
  EXPECT_EQ(FirstEvent(LESSON_COMPLETION_EVENT, 16) >= 0, usersPass);
}

INSTANTIATE_TEST_SUITE_P(Passers, PassHandedOver, ::testing::Bool());

}  // namespace
