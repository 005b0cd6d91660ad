/*
 * Runs the practice session, a single heap object that PRACTICE_Create makes and PRACTICE_Destroy
 * frees. It keeps two separate tracks, tips (one current, one waiting) and steps (one current, one
 * queued), and PRACTICE_Update advances both. Nothing advances until PRACTICE_UpdateEnabled has
 * found the session allowed, and a fight pauses it. Game events arrive through onGameEvent, which
 * triggers or resets lessons by slot; the lessons in turn ask for a tip or step, and the session
 * accepts or refuses.
 */
#include "cmn/ai/practice/practice.h"

#include "cmn/ai/events/game_events.h"
#include "cmn/ai/fights/fight.h"
#include "cmn/ai/flow/game_clock.h"
#include "cmn/ai/flow/game_flow.h"
#include "cmn/ai/flow/match_rules.h"
#include "cmn/ai/lessons/lesson_steps.h"
#include "cmn/ai/lessons/lessons.h"
#include "cmn/ai/lessons/narrator.h"
#include "cmn/ai/lessons/practice_modifiers.h"
#include "cmn/ai/match_commands.h"
#include "cmn/ai/sliders/sliders.h"
#include "cmn/ai/state/match_state.h"
#include "platform/app/ctrl.h"
#include "platform/math/rand.h"
#include "platform/runtime/print.h"

namespace {

constexpr int kPeriodSeconds = 1200;
constexpr int kLastTimedSecond = 1140;
// PRACTICE_Create and PRACTICE_Destroy both walk this list, so a kind added here is also
// unregistered; it needs a case in onGameEvent too.
constexpr int kListenedKinds[] = {14, 11, 25};


// Owns the lessons, which PRACTICE_Destroy deletes. The current and waiting tips and the step
// pointers are only borrowed and are not deleted through these fields.
struct Session {
  bool on = false;
  int nextTipTime = 0;
  // Elapsed second at which each lesson id last finished a timed tip; -1 until then.
  int lastShown[PRACTICE_LESSON_IDS];
  CPracticeLesson* current = nullptr;
  int currentKind = 0;
  CPracticeLesson* waiting = nullptr;
  int waitingKind = 0;
  CPracticeLesson* lessons[PRACTICE_LESSONS] = {};
  // The lessons' steps.
  CLessonStep* currentStep = nullptr;
  CLessonStep* queuedStep = nullptr;
  // The current step is a lesson's remark: said once a match, whatever its narration did.
  bool currentIsRemark = false;
  // Earliest elapsed second at which each user may get another start step.
  int userTime[PRACTICE_USERS] = {};
  int lastStartUser = -1;
};

Session* session = nullptr;
PracticeLessonFactory factory = LESSON_Make;
// Kept outside the session, so it outlives PRACTICE_Destroy and can be set while no session
// exists.
int lessonState = 0;

// Replaces the current tip without checking it, so callers first make sure that the place is free
// or its tip has finished.
void makeCurrent(CPracticeLesson* lesson, int kind) {
  session->current = lesson;
  session->currentKind = kind;
  lesson->showing = 1;
}

bool validId(int id) { return id >= 0 && id < PRACTICE_LESSON_IDS; }

// Dereferences the session unchecked: onGameEvent has tested it before either handler runs. Empty
// slots are skipped.
void trigger(int slot) {
  if (CPracticeLesson* lesson = session->lessons[slot]) lesson->Trigger();
}

// A foul record's type in its first word and its flag in its second.
void onFoul(const int32_t* values) {
  // Only a foul whose flag is 0 triggers a lesson.
  if (!values || values[1] != 0) return;
  switch (values[0]) {
    case 1: trigger(2); break;
    case 2: trigger(3); trigger(4); break;
    case 3: trigger(5); break;
    case 4: trigger(6); break;
    default: break;
  }
}

void onPeriodStart(const int32_t* values) {
  if (!values) return;
  const int count = values[1];
  // Period counts 0, 1 and 2 trigger slots 0-1, 7-10 and 11-14. For any other count first is -1,
  // so the loop ends before its first pass.
  const int first = count == 0 ? 0 : count == 1 ? 7 : count == 2 ? 11 : -1;
  const int last = count == 0 ? 1 : count == 1 ? 10 : count == 2 ? 14 : -2;
  for (int slot = first; slot >= 0 && slot <= last; ++slot) trigger(slot);
  // A tip still waiting from before is dropped at each period start, whatever the count; the
  // current one stays.
  session->waiting = nullptr;
}

void onGameEvent(const GameEvent& event) {
  if (!session) return;
  const auto* values = static_cast<const int32_t*>(event.payload);
  switch (event.kind) {
    case 11: onFoul(values); break;
    case 14: onPeriodStart(values); break;
    case 25:
      for (CPracticeLesson* lesson : session->lessons)
        if (lesson) lesson->ResetFields();
      break;
    default: break;
  }
}

bool validUser(int user) { return user >= 0 && user < PRACTICE_USERS; }

// Strictly above 1140: at 2340 the remainder is 1140 and tips are still allowed, at 2341 they are
// not.
bool lastMinute(int now) { return now % kPeriodSeconds > kLastTimedSecond; }

// The first lesson with an idle remark and a user to hear it offers it,
// during live play only: the match opening's faceoff prompt comes first.
void offerExtra() {
  if (!GAMEFLOW_IsPlayLive()) return;
  for (CPracticeLesson* lesson : session->lessons) {
    CLessonStep* step = lesson ? lesson->PendingExtra() : nullptr;
    if (!step) continue;
    const int user = lesson->PickPlayingUser();
    if (user < 0) continue;
    step->SetUser(user);
    // The search ends here even when the step is refused, so at most one remark is offered per
    // update. The flag is set only for an accepted step.
    if (PracticeSession::StartStep(step)) session->currentIsRemark = true;
    return;
  }
}

// The current step runs and waits for its narration; once it has an
// outcome the queued completion takes its place.
void pollSteps() {
  if (!session->currentStep) {
    offerExtra();
    return;
  }
  CLessonStep* step = session->currentStep;
  // Read before Poll, which may change the state. Comparing the two requests the narration once,
  // on the move from queued to waiting, and not on every update.
  const bool queued = step->state == STEP_QUEUED;
  const int answer = step->Poll();
  if (queued && step->state == STEP_WAITING) LESSON_RequestNarration();
  if (answer == STEP_PENDING && (step->state == STEP_QUEUED || step->state == STEP_WAITING)) return;
  // Forcing the remark to done, however it ended, keeps it from being idle and offered again.
  if (session->currentIsRemark) step->state = STEP_DONE;
  session->currentIsRemark = false;
  // With no completion queued this leaves the place empty, and the next update looks for a remark.
  session->currentStep = session->queuedStep;
  session->queuedStep = nullptr;
}

}  // namespace

int PracticeSession::Now() { return PRACTICE_GetElapsedTime(); }

int PracticeSession::GetUserTime(int user) { return session && validUser(user) ? session->userTime[user] : 0; }

bool PracticeSession::StartStep(CLessonStep* step) {
  if (!session || !step || !validUser(step->User())) return false;
  const int now = Now();
  // The user's time is inclusive: a step is refused before it and accepted on it.
  if (lastMinute(now) || FIGHT_IsActive() || session->currentStep || now < GetUserTime(step->User()) ||
      LESSON_NarrationStream().Playing())
    return false;
  session->currentStep = step;
  step->state = STEP_QUEUED;
  // Accepted at 300 with a Time() of 20, the step blocks further start steps for this user until
  // 320.
  session->userTime[step->User()] = now + step->Time();
  session->lastStartUser = step->User();
  PRINT_print(PRINT_GENERAL, "PracticeSession::StartStep - \"%s\" for user %d at %d\n", step->Label(), step->User(),
              now);
  return true;
}

// Completions skip the checks of StartStep on clock, fight, user time and narration. One becomes
// current or takes the single queued place; a further one returns 0 with its state untouched.
int PracticeSession::CompleteStep(CLessonStep* step) {
  if (!session || !step) return 0;
  if (!session->currentStep) {
    session->currentStep = step;
  } else if (!session->queuedStep) {
    session->queuedStep = step;
  } else {
    return 0;
  }
  step->state = STEP_QUEUED;
  return 1;
}

int PracticeSession::LastStartUser() { return session ? session->lastStartUser : -1; }

CLessonStep* PracticeSession::CurrentStep() { return session ? session->currentStep : nullptr; }

CLessonStep* PracticeSession::QueuedStep() { return session ? session->queuedStep : nullptr; }

// Takes effect at the next PRACTICE_Create; lessons already made are kept.
void PRACTICE_SetLessonFactory(PracticeLessonFactory lessons) { factory = lessons ? lessons : LESSON_Make; }

void PRACTICE_Create() {
  // A second call keeps the running session and its lessons.
  if (session) return;
  session = new Session{};
  PRACTICE_ResetModifiers();
  for (int& time : session->lastShown) time = -1;
  if (EventBroadcaster* broadcaster = EVENTS_Broadcaster())
    for (int kind : kListenedKinds) broadcaster->AddListener(kind, onGameEvent, -1);
  // The factory may return null for a slot, so every loop over the lessons tests the pointer.
  for (int slot = 0; slot < PRACTICE_LESSONS; ++slot) session->lessons[slot] = factory(slot);
}

void PRACTICE_Destroy() {
  if (!session) return;
  // Practice is switched off and the listeners are removed before the lessons are deleted, so no
  // event can reach a freed lesson.
  PRACTICE_SetPracticeActive(false);
  if (EventBroadcaster* broadcaster = EVENTS_Broadcaster())
    for (int kind : kListenedKinds) broadcaster->RemoveListener(kind, onGameEvent);
  for (CPracticeLesson*& lesson : session->lessons) {
    delete lesson;
    lesson = nullptr;
  }
  delete session;
  session = nullptr;
}

bool PRACTICE_Exists() { return session != nullptr; }

bool PRACTICE_UpdateEnabled() {
  if (!session) return false;
  const bool on = SLIDERS_Level() == 0 && CTRL_padside(0) + CTRL_padside(1) <= 2;
  // Only a change is printed and sent to the match commands. The practice-active byte and the
  // lessons' activation below are renewed on every call.
  if (on != session->on) {
    CMatchCommands::SetTipsOn(on);
    PRINT_print(PRINT_GENERAL, "PRACTICE_UpdateEnabled - practice %s (level %d, %d controllers)\n", on ? "on" : "off",
                SLIDERS_Level(), CTRL_padside(0) + CTRL_padside(1));
  }
  session->on = on;
  PRACTICE_SetPracticeActive(on);
  // Each activation goes ahead of the listeners before it: activated from
  // the last slot back, the earlier (plainer) lessons hear an event first and
  // prompt before the later ones that watch the same situation.
  for (int slot = PRACTICE_LESSONS - 1; slot >= 0; --slot) {
    CPracticeLesson* lesson = session->lessons[slot];
    if (!lesson) continue;
    if (on)
      lesson->Activate();
    else
      lesson->Deactivate();
  }
  return on;
}

// A period the run setting shortened reads as the first seconds of a full
// one: the seconds it was cut by are taken off, so its elapsed time starts
// where the rules' period would start.
int PRACTICE_GetElapsedTime() {
  // For a 1200 second period cut to 300, cut is 900: the first period starts at 1200 - 300 - 900 =
  // 0 and the second at 1200.
  const int cut = CLOCK_PeriodLength(g_AD.period, RULESWORD_TieBreak()) - CLOCK_GetPeriodLength();
  return (g_AD.periodCount + 1) * kPeriodSeconds - g_AD.secondsLeft - cut;
}

bool PRACTICE_TryTimedTip(CPracticeLesson* lesson) {
  if (!session || !lesson) return false;
  const int elapsed = PRACTICE_GetElapsedTime();
  if (lastMinute(elapsed) || FIGHT_IsActive() || session->current) return false;
  // The commentary stream's channel 0 never plays yet: it does not hold a tip back.
  if (elapsed < session->nextTipTime) return false;
  makeCurrent(lesson, TIP_TIMED);
  return true;
}

bool PRACTICE_QueueTip(CPracticeLesson* lesson) {
  if (!session || !lesson) return false;
  if (!session->current) {
    makeCurrent(lesson, TIP_QUEUED);
    return true;
  }
  // There is one waiting place; a third tip is refused, not stored.
  if (session->waiting) return false;
  session->waiting = lesson;
  session->waitingKind = TIP_QUEUED;
  return true;
}

void PRACTICE_ShowStoppageTip(CPracticeLesson* lesson) {
  // A stoppage tip never waits: it is dropped when another tip is current.
  if (session && lesson && !session->current) makeCurrent(lesson, TIP_STOPPAGE);
}

int PRACTICE_GetLastShown(int id) { return session && validId(id) ? session->lastShown[id] : -1; }

void PRACTICE_Update() {
  if (!session || FIGHT_IsActive() || !session->on) return;
  pollSteps();
  if (!session->current) return;
  const int state = session->current->State();
  if (state == 0) return;
  // Only a timed tip that finished with state 1 moves the next tip time: ending at 500 with a
  // spacing of 60 gives 560. One that ended otherwise leaves the time and its last-shown entry
  // alone.
  if (session->currentKind == TIP_TIMED && state == 1) {
    const int elapsed = PRACTICE_GetElapsedTime();
    session->nextTipTime = elapsed + session->current->Spacing();
    const int id = session->current->Id();
    if (validId(id)) session->lastShown[id] = elapsed;
  }
  if (session->waiting) {
    makeCurrent(session->waiting, session->waitingKind);
    session->waiting = nullptr;
  } else {
    session->current = nullptr;
  }
}

void PRACTICE_OnStoppage() {
  if (!session || !session->on || PRACTICE_IsLessonActive()) return;
  int count = 0;
  for (CPracticeLesson* lesson : session->lessons)
    if (lesson && lesson->AvailableForStoppage()) ++count;
  if (count == 0) return;
  // Picks evenly among the available lessons: with 3 available and a random 7, chosen is 1, the
  // second of them.
  int chosen = static_cast<int>(RAND_next() % static_cast<uint32_t>(count));
  for (CPracticeLesson* lesson : session->lessons) {
    // The order of the tests matters: chosen counts down only on available lessons.
    // AvailableForStoppage must answer as it did in the count above, or the pick shifts.
    if (!lesson || !lesson->AvailableForStoppage() || chosen-- != 0) continue;
    const int value = lesson->StoppageValue();
    if (lesson->IsOn() && CMatchCommands::TipsOn() && value >= 0 && lesson->ShowStoppageItem(value))
      PRACTICE_ShowStoppageTip(lesson);
    // No other lesson is tried when the chosen one has nothing to show.
    return;
  }
}

bool PRACTICE_IsLessonActive() { return lessonState >= 1 && lessonState <= 3; }

void PRACTICE_SetLessonState(int state) { lessonState = state; }

CPracticeLesson* PRACTICE_Lesson(int slot) {
  return session && slot >= 0 && slot < PRACTICE_LESSONS ? session->lessons[slot] : nullptr;
}

// The kind keeps its last value after a tip ends, so it means something only when the returned
// pointer is not null.
CPracticeLesson* PRACTICE_Current(int* kind) {
  if (kind) *kind = session ? session->currentKind : 0;
  return session ? session->current : nullptr;
}

CPracticeLesson* PRACTICE_Waiting(int* kind) {
  if (kind) *kind = session ? session->waitingKind : 0;
  return session ? session->waiting : nullptr;
}

int PRACTICE_NextTipTime() { return session ? session->nextTipTime : 0; }
