/*
 * Runs the practice lessons in a match world and checks how situations, events and modifier
 * commands move them on. A trigger event gives a lesson its current user and puts the prompt, if
 * it has one, into the session; the confirming event hands over the completion step and frees the
 * user. Polling the session runs a step, which sends an event with its words and then waits for
 * the narrator, fed here by a stream the tests control. The session, lessons, modifiers and event
 * broadcaster are global, so the fixture brings the broadcaster up before the lessons and shuts it
 * down after them.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <vector>

#include "../../../support/match_world.h"
#include "practice_fixture.h"
#include "cmn/ai/bench/seats.h"
#include "cmn/ai/checks/checks.h"
#include "cmn/ai/dekes/deke.h"
#include "cmn/ai/events/game_events.h"
#include "cmn/ai/flow/game_flow.h"
#include "cmn/ai/fouls/foul.h"
#include "cmn/ai/lessons/lessons.h"
#include "cmn/ai/lessons/narrator.h"
#include "cmn/ai/lessons/practice_modifiers.h"
#include "cmn/ai/match_commands.h"
#include "cmn/ai/match_teams.h"
#include "cmn/ai/penalties/penalty_box.h"
#include "cmn/ai/shots/shooting.h"
#include "cmn/ai/shots/shot_records.h"
#include "cmn/ai/situation/situation.h"
#include "cmn/ai/teams/team_on_ice.h"
#include "cmn/ai/userassign/user_assign.h"
#include "platform/app/ctrl.h"

namespace {

constexpr int kSkater = 3;  // team 0's player steered by the user

// The narration stream as the test sets it.
class TestNarration : public NarrationStream {
 public:
  // Starting does nothing by itself: the narrator sees a playing stream only once a test sets the
  // flag, so a narration that never starts can be tested too.
  void Start() override {}
  bool Playing() override { return playing; }
  bool playing = false;
};


// Gives each test a match in which user kUser, on team 0, steers player 3. Reports about other
// players therefore find no user.
class LessonWorld : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(MatchWorld_Create());
    CMatchCommands::Reset();
    CTRL_reset();
    EVENTS_Init();
    USERASS_Init();
    LESSON_SetNarrationStream(&stream);
    UserController* user = USERASS_Controller(kUser);
    user->team = 0;
    ASSERT_EQ(USERASS_Bind(kSkater, user), 1);
    // A fatal assertion inside a helper only leaves that helper; the wrapper makes it end the
    // setup as well.
    ASSERT_NO_FATAL_FAILURE(StartPracticeLessons(1000));
  }
  void TearDown() override {
    // The lessons stop first, while the broadcaster they are registered with still exists.
    StopPracticeLessons();
    for (int team = 0; team < 2; ++team) MATCH_GetOnIce(team).ClearSlots();
    SEATS_Reset();
    GAMEFLOW_Reset();
    USERASS_ReleaseAll();
    // The stream is a member of the fixture, so the global pointer to it has to be cleared before
    // the fixture is destroyed.
    LESSON_SetNarrationStream(nullptr);
    EVENTS_Shutdown();
  }
  // Only the lesson of the slot listens.
  static void Only(int slot) {
    // Several lessons can share a trigger, as passing and the saucer pass do with open ice ahead,
    // so the others are silenced to keep the session for one.
    for (int other = 0; other < PRACTICE_LESSONS; ++other) LESSON_Get(other)->Deactivate();
    LESSON_Get(slot)->Activate();
  }
  static void SendPlayer(int kind, int player) { SITUATION_SendPlayerReport(kind, player); }
  static void SendPuck(int nearCentre, int team, int carrier) {
    SituationPuckRecord report = {uint8_t(nearCentre), uint8_t(team), uint8_t(carrier)};
    EVENTS_Send(3, &report);
  }
  static void SendPass(int passer, int saucer) {
    CompletedPassEvent pass{};
    pass.passer = uint8_t(passer);
    pass.saucer = uint8_t(saucer);
    EVENTS_Send(29, &pass);
  }
  // Polls the session until its steps settle (the narration fails after five steps).
  static void RunSteps(int frames) {
    for (int i = 0; i < frames; ++i) {
      // The session is polled before the narrator, so a narration requested by a step that has
      // just run is taken up in the same turn.
      PRACTICE_Update();
      LESSON_NarratorStep();
    }
  }
  TestNarration stream;
};

TEST_F(LessonWorld, APassCompletesWithinThreeHundredFramesOfThePrompt) {
  // The limit is exclusive: a pass at frame 1299 completes the prompt of frame 1000, one at 1300
  // does not and leaves the user with the lesson.
  for (const auto& [after, completes] : {std::pair{299, true}, std::pair{300, false}}) {
    SCOPED_TRACE(after);
    // The session and its lessons are built anew for each case, so the first case's queued
    // completion cannot leak into the second.
    PRACTICE_Destroy();
    PRACTICE_Create();
    PRACTICE_UpdateEnabled();
    g_AD.aiFrame = 1000;
    SendPlayer(SITUATION_OPEN_ICE_AHEAD, kSkater);
    CLesson* passing = LESSON_Get(LESSON_PASSING);
    ASSERT_EQ(passing->CurrentUser(), kUser);
    EXPECT_EQ(PracticeSession::CurrentStep(), passing->StartStepAt(0));
    g_AD.aiFrame = 1000 + after;
    SendPass(kSkater, 0);
    EXPECT_EQ(passing->CurrentUser(), completes ? -1 : kUser);
    // The prompt has not been polled yet and is still the current step, so the completion waits
    // behind it in the queue.
    EXPECT_EQ(PracticeSession::QueuedStep(), completes ? passing->CompletionStepAt(0) : nullptr);
  }
}

TEST_F(LessonWorld, AStepsEventCarriesItsWordsAndWaitsForTheNarration) {
  SendPlayer(SITUATION_OPEN_ICE_AHEAD, kSkater);
  SendPass(kSkater, 0);
  PRACTICE_Update();  // the prompt runs
  ASSERT_EQ(LessonStepEvents().size(), 1u);
  // The first word tells the kind of step: 11 for a start, 12 for a completion, 13 for an extra.
  // The user and the mask follow.
  EXPECT_EQ(LessonStepEvents()[0], (std::vector<int32_t>{11, kUser, 4, LESSON_PASSING, LESSON_PASSING, 0}));
  EXPECT_EQ(LESSON_NarratorState(), NARRATOR_STARTING);
  stream.playing = true;
  RunSteps(2);
  EXPECT_EQ(LESSON_NarratorState(), NARRATOR_PLAYING);
  stream.playing = false;
  // The narrator has to step first to notice that the stream has stopped; only then does the
  // session's poll find the prompt narrated.
  LESSON_NarratorStep();
  PRACTICE_Update();  // narrated: the completion takes the prompt's place
  EXPECT_EQ(LESSON_Get(LESSON_PASSING)->StartStepAt(0)->state, STEP_DONE);
  EXPECT_EQ(LESSON_NarratorState(), NARRATOR_IDLE);
  EXPECT_EQ(PracticeSession::CurrentStep(), LESSON_Get(LESSON_PASSING)->CompletionStepAt(0));
  // Taking the prompt's place and running are separate polls, so the completion's event appears
  // only after this second update.
  PRACTICE_Update();  // and runs
  ASSERT_EQ(LessonStepEvents().size(), 2u);
  EXPECT_EQ(LessonStepEvents()[1], (std::vector<int32_t>{12, kUser, 16, 0, 0}));
}

TEST_F(LessonWorld, ANarrationThatNeverStartsFailsAfterFiveStepsAndACutOneEndsAtOnce) {
  CLessonStartStep step("Test", 1, -1, 80, 0, 0);
  // The step is polled directly and never enters the session, so its state is set to queued by
  // hand; the first poll runs it and leaves it pending.
  step.state = STEP_QUEUED;
  EXPECT_EQ(step.Poll(), STEP_PENDING);
  LESSON_RequestNarration();
  // The stream never plays. All but the last of the allowed steps leave the narration pending, and
  // the one after the loop makes it fail.
  for (int i = 0; i < LESSON_NARRATOR_START_STEPS - 1; ++i) {
    EXPECT_EQ(LESSON_NarratorStep(), 1);
    EXPECT_EQ(step.Poll(), STEP_PENDING);
  }
  LESSON_NarratorStep();
  EXPECT_EQ(step.Poll(), STEP_NARRATION_FAILED);
  EXPECT_EQ(step.state, STEP_IDLE);
  EXPECT_EQ(LESSON_NarratorState(), NARRATOR_IDLE);
  // Failing left the step idle, so it is queued again for the second half, where finishing the
  // lesson gives a cut-off at the next poll without waiting out the start steps.
  step.state = STEP_QUEUED;
  step.Poll();
  LESSON_RequestNarration();
  PRACTICE_FinishLesson();
  EXPECT_EQ(step.Poll(), STEP_CUT_OFF);
  EXPECT_EQ(step.state, STEP_IDLE);
}

// Each lesson's steps send these words (start: mask, value, step number;
// completion: mask; extra: mask, value, index). W: the lesson's practice word.
TEST_F(LessonWorld, EveryStepSendsTheWordsOfItsLesson) {
  // A marker rather than a real value: the lambda below swaps it for the lesson's slot, while -1
  // and kTop are compared as they stand.
  constexpr int32_t W = 0x7FFFFFFF;
  // The event words are signed, so the top bit alone is written as a cast of the unsigned
  // constant.
  constexpr int32_t kTop = static_cast<int32_t>(0x80000000u);
  struct Step {
    int32_t mask, value, number;
  };
  const struct {
    int slot;
    std::vector<Step> starts, completions, extras;
  } lessons[] = {
      {LESSON_FACEOFF, {{0x4000, W, 0}}, {{4, 0, 0}}, {}},
      {LESSON_CONTROLLER_ICON, {{1, -1, 0}}, {}, {}},
      {LESSON_MOVEMENT, {{2, kTop, 0}, {2, kTop, 1}}, {}, {{1, -1, 0}}},
      {LESSON_SWITCH_PLAYERS, {{8, W, 0}, {8, W, 1}}, {}, {}},
      {LESSON_PASSING, {{4, W, 0}, {4, W, 1}}, {{16, 0, 0}, {16, 0, 0}}, {}},
      {LESSON_HITTING, {{32, W, 0}, {32, W, 1}}, {{8, 0, 0}, {8, 0, 0}}, {}},
      {LESSON_SHOOTING,
       {{16, W, 0}, {16, W, 1}},
       {{256, 0, 0}, {256, 0, 0}},
       {{8, W, 0}, {4, W, 1}, {512, W, 2}, {32, -1, 3}, {64, -1, 4}}},
      {LESSON_SPEED, {}, {}, {{64, -1, 0}}},
      {LESSON_STOPPING, {}, {{512, 0, 0}, {512, 0, 0}}, {}},
      {LESSON_SAUCER_PASS, {{512, W, 0}, {512, W, 1}}, {{128, 0, 0}}, {}},
      {LESSON_DEKE, {{1024, W, 0}, {1024, W, 1}}, {{2, 0, 0}}, {}},
      {LESSON_POKE_CHECK, {{2048, W, 0}, {2048, W, 1}}, {{32, 0, 0}}, {}},
      {LESSON_LEFT_SPIN, {}, {{64, 0, 0}}, {}},
      {LESSON_RIGHT_SPIN, {}, {{64, 0, 0}}, {}},
      {LESSON_PLAIN, {}, {}, {}},
  };
  const auto value = [](int32_t typed, int slot) { return typed == W ? slot : typed; };
  for (const auto& l : lessons) {
    SCOPED_TRACE(l.slot);
    CLesson* lesson = LESSON_Get(l.slot);
    ASSERT_NE(lesson, nullptr);
    EXPECT_EQ(lesson->LessonValue(), l.slot);
    for (int i = 0; i < CLesson::kStartSteps; ++i) {
      CLessonStep* step = lesson->StartStepAt(i);
      // The lists fix the exact number of steps: an index within the list must have a step and any
      // index past its end must be null. A new step therefore needs a row here.
      ASSERT_EQ(step != nullptr, i < int(l.starts.size()));
      if (!step) continue;
      LessonStepEvents().clear();
      step->SetUser(2);
      step->Run();
      const Step& s = l.starts[i];
      EXPECT_EQ(LessonStepEvents().back(), (std::vector<int32_t>{11, 2, s.mask, value(s.value, l.slot), l.slot, s.number}));
      EXPECT_EQ(step->Time(), l.slot == LESSON_FACEOFF ? 60 : 80);
    }
    for (int i = 0; i < CLesson::kCompletionSteps; ++i) {
      CLessonStep* step = lesson->CompletionStepAt(i);
      ASSERT_EQ(step != nullptr, i < int(l.completions.size()));
      if (!step) continue;
      step->SetUser(2);
      step->Run();
      // A completion's event carries only the user and the mask; its last two words are 0.
      EXPECT_EQ(LessonStepEvents().back(), (std::vector<int32_t>{12, 2, l.completions[i].mask, 0, 0}));
    }
    for (int i = 0; i < CLesson::kExtraSteps; ++i) {
      CLessonStep* step = lesson->ExtraStepAt(i);
      ASSERT_EQ(step != nullptr, i < int(l.extras.size()));
      if (!step) continue;
      step->SetUser(2);
      step->Run();
      const Step& s = l.extras[i];
      EXPECT_EQ(LessonStepEvents().back(), (std::vector<int32_t>{13, 2, s.mask, l.slot, s.number}));
      // The extra step's event has the slot where one might expect the value, so the value is read
      // from the step itself.
      EXPECT_EQ(static_cast<CLessonExtraStep*>(step)->Value(), value(s.value, l.slot));
      EXPECT_EQ(step->User(), -1) << "an extra step forgets its user once run";
    }
  }
}

// Before live play no remark takes the session, so the match opening's
// event 15 finds it free for the faceoff prompt; live play brings the remarks.
TEST_F(LessonWorld, TheMatchOpeningPromptsTheFaceoffBeforeAnyRemark) {
  GAMEFLOW_SetState(GAMEFLOW_PRESENTATION_PRE_FACEOFF);
  RunSteps(3);
  EXPECT_EQ(PracticeSession::CurrentStep(), nullptr) << "no remark before play";
  EVENTS_Send(15, nullptr);
  EXPECT_EQ(PracticeSession::CurrentStep(), LESSON_Get(LESSON_FACEOFF)->StartStepAt(0));
  // The stream never plays, so these turns let the prompt run, its narration fail and the session
  // come free.
  RunSteps(20);
  // The clock counts down, so taking off 100 seconds moves time forward. The arithmetic is done in
  // int and cast back to the 16-bit field.
  g_AD.secondsLeft = static_cast<int16_t>(g_AD.secondsLeft - 100);  // past the prompt's pause
  GAMEFLOW_SetState(GAMEFLOW_LIVE);
  RunSteps(1);
  ASSERT_NE(PracticeSession::CurrentStep(), nullptr);
  EXPECT_EQ(PracticeSession::CurrentStep()->state, STEP_QUEUED) << "a remark once play is live";
}

TEST_F(LessonWorld, StoppingCompletesOnStopsInConsecutiveFramesOnly) {
  Only(LESSON_STOPPING);
  SendPuck(1, 255, 255);  // the stopping lesson takes the first user
  CStoppingLesson* stopping = CStoppingLesson::Get();
  ASSERT_EQ(stopping->CurrentUser(), kUser);
  const uint8_t handle = kSkater;
  g_AD.aiFrame = 1010;
  EVENTS_Send(9, &handle);
  g_AD.aiFrame = 1012;
  EVENTS_Send(9, &handle);
  // From 1010 to 1012 is a gap of two, so the second stop counts as a new first one; the stop at
  // 1013 is one frame after it and completes the lesson.
  EXPECT_EQ(stopping->Stamp(kUser), 1012) << "two frames apart only move the stamp";
  EXPECT_EQ(PracticeSession::CurrentStep(), nullptr);
  g_AD.aiFrame = 1013;
  EVENTS_Send(9, &handle);
  EXPECT_EQ(stopping->Stamp(kUser), LESSON_NO_STAMP);
  // This lesson has no start step to wait for, so its completion becomes the current step at once.
  EXPECT_EQ(PracticeSession::CurrentStep(), stopping->CompletionStepAt(0));
  EXPECT_EQ(stopping->CurrentUser(), -1);
}

// Every lesson with a completion completes: its situation, then the user's move.
TEST_F(LessonWorld, EachLessonCanComplete) {
  CheckAnnouncement hit{};
  hit.checker = kSkater;
  hit.result = 1;
  ShotEvent shot{};
  shot.shooter = kSkater;
  DekeStartEvent deke{};
  deke.player = kSkater;
  // The byte payloads begin with the acting player's handle, which is how the lesson matches the
  // move to its user.
  const uint8_t pokePayload[8] = {kSkater, 255, 0, 0, 1, 0, 0, 0};
  // The two spin payloads differ only in the second byte: 1 completes the left spin, 0 the right
  // one.
  const uint8_t leftSpin[2] = {kSkater, 1};
  const uint8_t rightSpin[2] = {kSkater, 0};
  const int32_t faceoffWinner[4] = {kSkater, -1, -1, -1};
  const SituationPuckRecord carried = {1, 0, kSkater};
  const uint8_t skater = kSkater;
  CompletedPassEvent saucer{};
  saucer.passer = kSkater;
  // One saucer pass serves two cases: the passing lesson accepts it as well as a plain pass, while
  // the saucer lesson is given the raised flag it is about.
  saucer.saucer = 1;
  // Each row pairs the event that gives the lesson its user with the one that confirms the move.
  // Stopping is absent because it needs two stops in consecutive frames, which its own test
  // covers.
  const struct {
    int slot;
    int trigger;
    const void* triggerPayload;
    int confirm;
    const void* confirmPayload;
  } cases[] = {
      {LESSON_FACEOFF, 15, nullptr, 2, faceoffWinner},
      {LESSON_PASSING, SITUATION_OPEN_ICE_AHEAD, &skater, 29, &saucer},
      {LESSON_HITTING, SITUATION_USER_DEFENDER_CLOSEST, &skater, 90, &hit},
      {LESSON_SHOOTING, SITUATION_OPEN_ICE, &skater, SHOT_EVENT_SHOT, &shot},
      {LESSON_SAUCER_PASS, SITUATION_OPEN_ICE_AHEAD, &skater, 29, &saucer},
      {LESSON_DEKE, 3, &carried, DEKE_EVENT_START, &deke},
      {LESSON_POKE_CHECK, SITUATION_USER_DEFENDER_AHEAD, &skater, 91, pokePayload},
      {LESSON_LEFT_SPIN, 3, &carried, 10, leftSpin},
      {LESSON_RIGHT_SPIN, 3, &carried, 10, rightSpin},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.slot);
    Only(c.slot);
    // Lets the steps of the previous case run out, so that this case's trigger finds the session
    // free.
    RunSteps(20);
    g_AD.secondsLeft = static_cast<int16_t>(g_AD.secondsLeft - 100);  // past the user's pause
    EVENTS_Send(c.trigger, c.triggerPayload);
    EVENTS_Send(c.confirm, c.confirmPayload);
    CLesson* lesson = LESSON_Get(c.slot);
    const CLessonStep* completion = lesson->CompletionStepAt(0);
    // With a prompt in the session the completion is queued behind it; lessons without a prompt,
    // such as the spins, have it as the current step straight away.
    EXPECT_TRUE(PracticeSession::CurrentStep() == completion || PracticeSession::QueuedStep() == completion);
    EXPECT_EQ(lesson->CurrentUser(), -1);
  }
}

TEST_F(LessonWorld, ATriggerForAPlayerWithoutAUserStartsNothing) {
  SendPlayer(SITUATION_OPEN_ICE_AHEAD, 5);
  EXPECT_EQ(PracticeSession::CurrentStep(), nullptr);
  EXPECT_EQ(LESSON_Get(LESSON_PASSING)->CurrentUser(), -1);
  // The confirming pass is ignored too, since player 5 never became the lesson's user.
  SendPass(5, 0);
  EXPECT_EQ(PracticeSession::CurrentStep(), nullptr);
}

TEST_F(LessonWorld, ALessonListensOnlyWhileActive) {
  CLesson* passing = LESSON_Get(LESSON_PASSING);
  EventBroadcaster* broadcaster = EVENTS_Broadcaster();
  const int active = broadcaster->Registrations();
  passing->Deactivate();
  // The second call must change nothing: the lesson holds two registrations and the count drops by
  // two, not four.
  passing->Deactivate();
  EXPECT_EQ(broadcaster->Registrations(), active - 2);
  EXPECT_FALSE(passing->IsActive());
  SendPlayer(SITUATION_OPEN_ICE_AHEAD, kSkater);
  EXPECT_EQ(passing->CurrentUser(), -1);
  const std::vector<GameEventListener> without = broadcaster->Listeners(29);
  passing->Activate();
  EXPECT_EQ(broadcaster->Registrations(), active);
  const std::vector<GameEventListener> with = broadcaster->Listeners(29);
  // The sizes are asserted first because the comparison below walks the longer list from its
  // second entry and would run past the end of a shorter one.
  ASSERT_EQ(with.size(), without.size() + 1);
  EXPECT_TRUE(std::equal(without.begin(), without.end(), with.begin() + 1)) << "priority 0: ahead of the match's listeners";
}

TEST_F(LessonWorld, ModifierTwelveInLivePlayStopsPlayAndTakesASkaterOff) {
  GAMEFLOW_SetState(GAMEFLOW_LIVE);
  g_AD.whistle = 0;
  ASSERT_TRUE(GAMEFLOW_IsPlayLive());
  const int skaters = TEAM_GetSkaters(1);
  // The last pair holds one mask of players for each team, so this names bit 4 of team 1. The
  // second field, 1 or 0, switches the modifier on or off.
  PracticeModifierCommand on = {12, 1, {0, 0}, {0, 1u << 4}};
  EXPECT_TRUE(PRACTICE_ApplyModifier(on));
  EXPECT_EQ(g_PlayGlob.rules.pendingCause, PRACTICE_WHISTLE_CAUSE);
  EXPECT_EQ(TEAM_GetSkaters(1), skaters - 1);
  EXPECT_TRUE(PRACTICE_IsTeamShort(1));
  EXPECT_FALSE(PRACTICE_IsTeamShort(0));
  PracticeModifierCommand off = on;
  off.value = 0;
  EXPECT_TRUE(PRACTICE_ApplyModifier(off));
  EXPECT_EQ(TEAM_GetSkaters(1), skaters);
  EXPECT_FALSE(PRACTICE_IsTeamShort(1));
}

// Modifier 8 on takes a player out of play: a live play is whistled (cause
// 10), a stopped one followed up; off, he sits on his team's bench.
TEST_F(LessonWorld, ModifierEightTakesAPlayerOutOfPlayAndSeatsHimWhenOff) {
  GAMEFLOW_SetState(GAMEFLOW_LIVE);
  g_AD.whistle = 0;
  const PracticeModifierCommand on = {8, 1, {0, 0}, {1u << kSkater, 0}};
  EXPECT_TRUE(PRACTICE_ApplyModifier(on));
  EXPECT_EQ(g_PlayGlob.rules.pendingCause, PRACTICE_WHISTLE_CAUSE);
  const Skater* record = SKATER_Get(kSkater);
  EXPECT_EQ(record->practiceOff[0], 1);
  EXPECT_EQ(record->practiceOff[1], 1);

  // The first whistle is wiped and play marked as stopped, so any whistle found afterwards could
  // come only from the second command.
  g_PlayGlob.rules.pendingWhistle = 0;
  g_PlayGlob.rules.pendingCause = 0;
  g_AD.whistle = 1;
  // Bit 2 of team 1 is handle 22, as each team has 20 handles.
  const PracticeModifierCommand stopped = {8, 1, {0, 0}, {0, 1u << 2}};
  EXPECT_TRUE(PRACTICE_ApplyModifier(stopped));
  EXPECT_EQ(g_PlayGlob.rules.pendingWhistle, 0) << "no second whistle";
  EXPECT_NE(g_GameFlow.flags & GAMEFLOW_FLAG_DECIDED, 0u) << "the stoppage followed up";
  EXPECT_NE(GAMEFLOW_GetState(), GAMEFLOW_LIVE);
  EXPECT_EQ(SKATER_Get(22)->practiceOff[0], 1);

  // Emptying the seats first proves that the seat found below was given by switching the modifier
  // off.
  SEATS_Reset();
  PracticeModifierCommand off = on;
  off.value = 0;
  EXPECT_TRUE(PRACTICE_ApplyModifier(off));
  EXPECT_EQ(record->practiceOff[0], 0);
  EXPECT_EQ(record->practiceOff[1], 0);
  EXPECT_EQ(record->placementStatus, 1);
  EXPECT_EQ(record->offIceMovementState, 1);
  // Seat numbers start at 0, so 0 counts as found.
  EXPECT_GE(BENCH_FindSeat(kSkater), 0);
}

// Modifier 8 off ends only an order to leave the ice injured (move order 3
// becomes 0 with the order-changed flag); the other orders stay as they were.
TEST_F(LessonWorld, ModifierEightOffEndsOnlyAnInjuredOffOrder) {
  struct Case {
    int32_t order;
    int32_t after;
    bool changed;
  };
  const Case cases[] = {{0, 0, false}, {1, 1, false}, {2, 2, false}, {3, 0, true}};
  for (const Case& c : cases) {
    // Each round seats the same player again, so the seat from the round before is cleared.
    SEATS_Reset();
    RoleRecord* role = SKATER_GetRole(kSkater);
    role->order = c.order;
    role->orderChanged = false;
    // Sent without a preceding on: ending the order depends on the order itself, not on the
    // modifier having been active.
    const PracticeModifierCommand off = {8, 0, {0, 0}, {1u << kSkater, 0}};
    EXPECT_TRUE(PRACTICE_ApplyModifier(off));
    EXPECT_EQ(role->order, c.after) << "order " << c.order;
    EXPECT_EQ(role->orderChanged, c.changed) << "order " << c.order;
  }
}

// Modifier 14: the named team's slot-4 player takes a penalty shot against
// the other team's slot-4 player, and the period is then over.
TEST_F(LessonWorld, ModifierFourteenGivesTheTeamsSlotFourPlayerAPenaltyShot) {
  GAMEFLOW_SetState(GAMEFLOW_LIVE);
  g_AD.whistle = 0;
  MATCH_GetOnIce(0).PutInSlot(SKATER_Get(4), 4);
  // Handle 27 is number 7 of team 1, so slot and roster number differ, and the test can tell that
  // the shooter is looked up by slot.
  MATCH_GetOnIce(1).PutInSlot(SKATER_Get(27), 4);
  const Skater* shooter = MATCH_GetOnIce(1).SlotPlayer(4);
  ASSERT_NE(shooter, nullptr);
  EXPECT_EQ(shooter->handle, 27);
  ASSERT_FALSE(GAME_IsPeriodOver());
  // The mask only names the team: bit 0 of team 1 would be handle 20, yet the shooter is 27, the
  // player in slot 4.
  const PracticeModifierCommand shot = {14, 1, {0, 0}, {0, 1}};
  EXPECT_TRUE(PRACTICE_ApplyModifier(shot));
  EXPECT_EQ(g_AD.shooter, static_cast<uint32_t>(shooter->handle));
  EXPECT_EQ(g_AD.shooterSide, 1);
  EXPECT_EQ(g_PlayGlob.rules.pendingCause, FOUL_PENALTY_SHOT_KIND);
  EXPECT_TRUE(GAME_IsPeriodOver());
}

TEST_F(LessonWorld, AModifierOutOfRangeOrBeyondTheRosterIsDropped) {
  PracticeModifierCommand bad = {17, 1, {0, 0}, {1, 1}};
  EXPECT_FALSE(PRACTICE_ApplyModifier(bad));
  // A team's roster numbers run from 0 to 19, so bit 20 is the first one beyond it; the command is
  // refused and the counter stays 0.
  PracticeModifierCommand beyond = {11, 1, {0, 0}, {1u << 20, 0}};
  EXPECT_FALSE(PRACTICE_ApplyModifier(beyond));
  EXPECT_EQ(PRACTICE_Modifiers().counter[0], 0);
  // Mask 0x3 names players 0 and 1, and five for each makes 10.
  PracticeModifierCommand counter = {11, 1, {0, 0}, {0x3, 0}};
  EXPECT_TRUE(PRACTICE_ApplyModifier(counter));
  EXPECT_EQ(PRACTICE_Modifiers().counter[0], 10) << "five for each named player";
}

TEST_F(LessonWorld, ADecisiveGoalDecidesThePracticeUntilReset) {
  EXPECT_FALSE(PRACTICE_IsDecided());
  // A goal noted before the modifier is on decides nothing, and it is not counted later either:
  // only the goal after the command does.
  PRACTICE_NoteGoal();
  EXPECT_FALSE(PRACTICE_IsDecided());
  PracticeModifierCommand decisive = {15, 1, {0, 0}, {1, 0}};
  PRACTICE_ApplyModifier(decisive);
  PRACTICE_NoteGoal();
  EXPECT_TRUE(PRACTICE_IsDecided());
  // The reset clears the decision but leaves the practice itself running.
  PRACTICE_ResetModifiers();
  EXPECT_FALSE(PRACTICE_IsDecided());
  EXPECT_TRUE(PRACTICE_IsPracticeActive()) << "the practice-active byte stays";
}

}  // namespace
