/*
 * Builds the practice lessons and turns game events into their starts and completions. LESSON_Make
 * calls a maker, which registers the event callbacks, and then adds the lesson's steps from
 * kSteps. Once Activate has handed the callbacks to the broadcaster, an opening event marks users
 * and TryStart gives the first idle start step to one of them. A later event reaches TryComplete,
 * which accepts just that user and within a limited number of frames. The callbacks are plain
 * functions without captures, so they find their lesson through its static instance and do nothing
 * when there is none.
 */
#include "cmn/ai/lessons/lessons.h"

#include <cstring>

#include "cmn/ai/checks/checks.h"
#include "cmn/ai/dekes/deke.h"
#include "cmn/ai/events/game_events.h"
#include "cmn/ai/lessons/practice_modifiers.h"
#include "cmn/ai/shots/shooting.h"
#include "cmn/ai/shots/shot_records.h"
#include "cmn/ai/situation/situation.h"
#include "cmn/ai/state/match_state.h"
#include "cmn/ai/userassign/user_assign.h"
#include "cmn/ai/usercontrols/user_controls.h"
#include "platform/runtime/print.h"

namespace {

constexpr int kNoHandle = 255;
constexpr int32_t kPromptSeconds = 80;
constexpr int32_t kFaceoffPromptSeconds = 60;
constexpr int32_t kMovementValue = static_cast<int32_t>(0x80000000u);
// A step value that stands for the lesson's own practice word (the tuning
// word of the practice data numbered by the lesson value).
constexpr int32_t kPracticeWord = 0x7FFFFFFF;

bool validUser(int32_t user) { return user >= 0 && user < LESSON_USERS; }

int32_t aiFrame() { return g_AD.aiFrame; }

// Copies as many bytes as the caller's type has, so that type must match the record of the event's
// kind. Without a payload the output keeps its initial value.
template <typename Record>
bool read(const GameEvent& event, Record* out) {
  if (!event.payload) {
    PRINT_print(PRINT_GENERAL, "CLesson - game event %d came without its record\n", event.kind);
    return false;
  }
  std::memcpy(out, event.payload, sizeof *out);
  return true;
}

// The player an event names in its first byte (the reports, stops, deke sides, stick checks).
int namedPlayer(const GameEvent& event) {
  uint8_t handle = kNoHandle;
  return read(event, &handle) ? handle : -1;
}

// The answer can lie outside the user range, so callers check it before using it as an index.
int32_t userOf(int player) { return player < 0 ? -1 : USERASS_ObjectController(player); }

// The puck report (kind 3): the puck near centre ice.
bool puckNearCentre(const GameEvent& event, SituationPuckRecord* report) {
  return read(event, report) && report->nearCentre == 1;
}

template <typename Lesson>
void markBothSidesAndStart(const GameEvent&) {
  // Old marks are cleared first, as MarkSide only adds. The event's record is not read, so this
  // also suits kinds whose record does not matter.
  if (Lesson* lesson = Lesson::Instance()) {
    lesson->ClearMarks();
    lesson->MarkSide(0);
    lesson->MarkSide(1);
    lesson->TryStart();
  }
}

template <typename Lesson>
void markNamedAndStart(const GameEvent& event) {
  if (Lesson* lesson = Lesson::Instance()) {
    // The marks go even when the named player turns out to have no user, so a mark from an earlier
    // event cannot start the lesson.
    lesson->ClearMarks();
    if (lesson->MarkPlayersUser(namedPlayer(event))) lesson->TryStart();
  }
}

// The puck near centre ice with a carrier: the carrier's user.
template <typename Lesson>
void markCarrierAndStart(const GameEvent& event) {
  Lesson* lesson = Lesson::Instance();
  SituationPuckRecord report{};
  // A carrier team above 1 means no side has the puck, and the marks are left as they were.
  if (!lesson || !puckNearCentre(event, &report) || report.carrierTeam > 1) return;
  lesson->ClearMarks();
  if (lesson->MarkPlayersUser(report.carrierHandle)) lesson->TryStart();
}

template <typename Lesson>
void complete(int player) {
  // The user is looked up when the event arrives; a player without one gives a negative user,
  // which TryComplete refuses.
  if (Lesson* lesson = Lesson::Instance()) lesson->TryComplete(userOf(player));
}

// A completed pass belongs to the user who made it: the receiver's move to
// take it hands him the receiver before the pass completes.
template <typename Lesson>
void completePass(const CompletedPassEvent& pass) {
  if (Lesson* lesson = Lesson::Instance()) lesson->TryComplete(USERCTL_PassMaker(pass.passer));
}

using FaceoffLesson = CLessonOf<LESSON_FACEOFF>;
using ControllerIconLesson = CLessonOf<LESSON_CONTROLLER_ICON>;
using MovementLesson = CLessonOf<LESSON_MOVEMENT>;
using SwitchPlayersLesson = CLessonOf<LESSON_SWITCH_PLAYERS>;
using PassingLesson = CLessonOf<LESSON_PASSING>;
using HittingLesson = CLessonOf<LESSON_HITTING>;
using ShootingLesson = CLessonOf<LESSON_SHOOTING>;
using SpeedLesson = CLessonOf<LESSON_SPEED>;
using SaucerPassLesson = CLessonOf<LESSON_SAUCER_PASS>;
using DekeLesson = CLessonOf<LESSON_DEKE>;
using PokeCheckLesson = CLessonOf<LESSON_POKE_CHECK>;
using LeftSpinLesson = CLessonOf<LESSON_LEFT_SPIN>;
using RightSpinLesson = CLessonOf<LESSON_RIGHT_SPIN>;
using PlainLesson = CLessonOf<LESSON_PLAIN>;

// Kind 3 with the puck near centre ice: both sides marked.
template <typename Lesson>
void markNearCentreAndStart(const GameEvent& event) {
  SituationPuckRecord report{};
  if (puckNearCentre(event, &report)) markBothSidesAndStart<Lesson>(event);
}

template <typename Lesson, int Side>
void completeSpin(const GameEvent& event) {
  // The record's first byte is the player and its second the side, which must equal the template
  // argument: 1 for the left spin lesson, 0 for the right.
  uint8_t record[2] = {kNoHandle, 0};
  if (read(event, &record) && record[1] == Side) complete<Lesson>(record[0]);
}

CLesson* makeFaceoff(int32_t value) {
  auto* lesson = new FaceoffLesson(value);
  lesson->Listen(15, markBothSidesAndStart<FaceoffLesson>);
  lesson->Listen(2, [](const GameEvent& event) {
    // This record names the winner in a full 32-bit word, unlike the events that namedPlayer reads
    // by their first byte.
    int32_t winner = -1;
    if (read(event, &winner)) complete<FaceoffLesson>(winner);
  });
  return lesson;
}

CLesson* makeControllerIcon(int32_t value) {
  auto* lesson = new ControllerIconLesson(value);
  // No puck test here: each report of kind 3 may start this lesson, while the speed lesson also
  // wants the puck near centre ice.
  lesson->Listen(3, markBothSidesAndStart<ControllerIconLesson>);
  return lesson;
}

CLesson* makeMovement(int32_t value) {
  auto* lesson = new MovementLesson(value);
  lesson->Listen(3, markBothSidesAndStart<MovementLesson>);
  return lesson;
}

CLesson* makeSwitchPlayers(int32_t value) {
  auto* lesson = new SwitchPlayersLesson(value);
  lesson->Listen(SITUATION_USER_DEFENDER_NEAR, markNamedAndStart<SwitchPlayersLesson>);
  return lesson;
}

CLesson* makePassing(int32_t value) {
  auto* lesson = new PassingLesson(value);
  lesson->Listen(SITUATION_OPEN_ICE_AHEAD, markNamedAndStart<PassingLesson>);
  lesson->Listen(29, [](const GameEvent& event) {
    CompletedPassEvent pass{};
    // A saucer pass counts here too; the saucer pass lesson is the one that looks at the flag.
    if (read(event, &pass)) completePass<PassingLesson>(pass);
  });
  return lesson;
}

CLesson* makeHitting(int32_t value) {
  auto* lesson = new HittingLesson(value);
  lesson->Listen(SITUATION_USER_DEFENDER_CLOSEST, markNamedAndStart<HittingLesson>);
  lesson->Listen(90, [](const GameEvent& event) {
    CheckAnnouncement hit{};
    // A hit whose result is 0 does not complete the lesson.
    if (read(event, &hit) && hit.result != 0) complete<HittingLesson>(hit.checker);
  });
  return lesson;
}

CLesson* makeShooting(int32_t value) {
  auto* lesson = new ShootingLesson(value);
  lesson->Listen(SITUATION_OPEN_ICE, markNamedAndStart<ShootingLesson>);
  lesson->Listen(SHOT_EVENT_SHOT, [](const GameEvent& event) {
    ShotEvent shot{};
    if (read(event, &shot)) complete<ShootingLesson>(shot.shooter);
  });
  return lesson;
}

CLesson* makeSpeed(int32_t value) {
  auto* lesson = new SpeedLesson(value);
  lesson->Listen(3, markNearCentreAndStart<SpeedLesson>);
  return lesson;
}

CLesson* makeStopping(int32_t value) {
  // The constructor of CStoppingLesson registers its own callbacks, since they need its frame
  // stamps.
  auto* lesson = new CStoppingLesson(value);
  return lesson;
}

CLesson* makeSaucerPass(int32_t value) {
  auto* lesson = new SaucerPassLesson(value);
  lesson->Listen(SITUATION_OPEN_ICE_AHEAD, markNamedAndStart<SaucerPassLesson>);
  lesson->Listen(29, [](const GameEvent& event) {
    CompletedPassEvent pass{};
    if (read(event, &pass) && pass.saucer == 1) completePass<SaucerPassLesson>(pass);
  });
  return lesson;
}

CLesson* makeDeke(int32_t value) {
  auto* lesson = new DekeLesson(value);
  lesson->Listen(3, markCarrierAndStart<DekeLesson>);
  lesson->Listen(DEKE_EVENT_START, [](const GameEvent& event) {
    DekeStartEvent deke{};
    if (read(event, &deke)) complete<DekeLesson>(deke.player);
  });
  return lesson;
}

CLesson* makePokeCheck(int32_t value) {
  auto* lesson = new PokeCheckLesson(value);
  lesson->Listen(SITUATION_USER_DEFENDER_AHEAD, markNamedAndStart<PokeCheckLesson>);
  lesson->Listen(91, [](const GameEvent& event) {
    // The three filler bytes put the result at offset 4, as in the event's record. Results 0 and 1
    // both complete the lesson, so the test must stay behind a successful read: the zeroed default
    // would pass it.
    struct {
      uint8_t player;
      uint8_t other[3];
      int32_t result;
    } check{};
    if (read(event, &check) && (check.result == 0 || check.result == 1)) complete<PokeCheckLesson>(check.player);
  });
  return lesson;
}

CLesson* makeLeftSpin(int32_t value) {
  auto* lesson = new LeftSpinLesson(value);
  lesson->Listen(3, markCarrierAndStart<LeftSpinLesson>);
  lesson->Listen(10, completeSpin<LeftSpinLesson, 1>);
  return lesson;
}

CLesson* makeRightSpin(int32_t value) {
  auto* lesson = new RightSpinLesson(value);
  lesson->Listen(3, markCarrierAndStart<RightSpinLesson>);
  lesson->Listen(10, completeSpin<RightSpinLesson, 0>);
  return lesson;
}

// This lesson has neither callbacks nor rows in kSteps, so no event handled here starts or
// completes it.
CLesson* makePlain(int32_t value) { return new PlainLesson(value); }

// The lessons' steps in slot order (start steps: mask, value, pause,
// number; completions: mask, number; extra steps: mask, value, index).
enum StepKind { STEP_KIND_START, STEP_KIND_COMPLETION, STEP_KIND_EXTRA };
// The number is the step number of starts and completions but the index of extras. Completions
// ignore value and time, and extras ignore time.
struct StepSpec {
  int slot;
  StepKind kind;
  const char* label;
  int32_t mask;
  int32_t value;
  int32_t time;
  int32_t number;
};
// The order of rows within a lesson matters: steps fill the lesson's arrays in this order and the
// first idle one is taken, so "Passing 1" is offered before "Passing 2". Rows beyond an array's
// size would be dropped without notice.
constexpr StepSpec kSteps[] = {
    {LESSON_FACEOFF, STEP_KIND_START, "Faceoff Lesson", 0x4000, kPracticeWord, kFaceoffPromptSeconds, 0},
    {LESSON_FACEOFF, STEP_KIND_COMPLETION, "Faceoff Completion", 4, -1, 0, 0},
    {LESSON_CONTROLLER_ICON, STEP_KIND_START, "Controller Icon", 1, -1, kPromptSeconds, 0},
    {LESSON_MOVEMENT, STEP_KIND_START, "Movement 1", 2, kMovementValue, kPromptSeconds, 0},
    {LESSON_MOVEMENT, STEP_KIND_START, "Movement 2", 2, kMovementValue, kPromptSeconds, 1},
    {LESSON_MOVEMENT, STEP_KIND_EXTRA, "Pause Resume", 1, -1, 0, 0},
    {LESSON_SWITCH_PLAYERS, STEP_KIND_START, "Switch Players 1", 8, kPracticeWord, kPromptSeconds, 0},
    {LESSON_SWITCH_PLAYERS, STEP_KIND_START, "Switch Players 2", 8, kPracticeWord, kPromptSeconds, 1},
    {LESSON_PASSING, STEP_KIND_START, "Passing 1", 4, kPracticeWord, kPromptSeconds, 0},
    {LESSON_PASSING, STEP_KIND_START, "Passing 2", 4, kPracticeWord, kPromptSeconds, 1},
    {LESSON_PASSING, STEP_KIND_COMPLETION, "Passing Completion 1", 16, -1, 0, 0},
    {LESSON_PASSING, STEP_KIND_COMPLETION, "Passing Completion 2", 16, -1, 0, 0},
    {LESSON_HITTING, STEP_KIND_START, "Hitting 1", 32, kPracticeWord, kPromptSeconds, 0},
    {LESSON_HITTING, STEP_KIND_START, "Hitting 2", 32, kPracticeWord, kPromptSeconds, 1},
    {LESSON_HITTING, STEP_KIND_COMPLETION, "Hitting Completion 1", 8, -1, 0, 0},
    {LESSON_HITTING, STEP_KIND_COMPLETION, "Hitting Completion 2", 8, -1, 0, 0},
    {LESSON_SHOOTING, STEP_KIND_START, "Shooting 1", 16, kPracticeWord, kPromptSeconds, 0},
    {LESSON_SHOOTING, STEP_KIND_START, "Shooting 2", 16, kPracticeWord, kPromptSeconds, 1},
    {LESSON_SHOOTING, STEP_KIND_COMPLETION, "Shooting Completion 1", 256, -1, 0, 0},
    {LESSON_SHOOTING, STEP_KIND_COMPLETION, "Shooting Completion 2", 256, -1, 0, 0},
    {LESSON_SHOOTING, STEP_KIND_EXTRA, "Wrist Shot", 8, kPracticeWord, 0, 0},
    {LESSON_SHOOTING, STEP_KIND_EXTRA, "Slap Shot", 4, kPracticeWord, 0, 1},
    {LESSON_SHOOTING, STEP_KIND_EXTRA, "One Timer", 512, kPracticeWord, 0, 2},
    {LESSON_SHOOTING, STEP_KIND_EXTRA, "Snipers", 32, -1, 0, 3},
    {LESSON_SHOOTING, STEP_KIND_EXTRA, "Big Shooters", 64, -1, 0, 4},
    {LESSON_SPEED, STEP_KIND_EXTRA, "Speed", 64, -1, 0, 0},
    {LESSON_STOPPING, STEP_KIND_COMPLETION, "Stopping Completion 1", 512, -1, 0, 0},
    {LESSON_STOPPING, STEP_KIND_COMPLETION, "Stopping Completion 2", 512, -1, 0, 0},
    {LESSON_SAUCER_PASS, STEP_KIND_START, "Saucer Pass 1", 512, kPracticeWord, kPromptSeconds, 0},
    {LESSON_SAUCER_PASS, STEP_KIND_START, "Saucer Pass 2", 512, kPracticeWord, kPromptSeconds, 1},
    {LESSON_SAUCER_PASS, STEP_KIND_COMPLETION, "Saucer Pass Completion", 128, -1, 0, 0},
    {LESSON_DEKE, STEP_KIND_START, "Deke 1", 1024, kPracticeWord, kPromptSeconds, 0},
    {LESSON_DEKE, STEP_KIND_START, "Deke 2", 1024, kPracticeWord, kPromptSeconds, 1},
    {LESSON_DEKE, STEP_KIND_COMPLETION, "Deke Completion", 2, -1, 0, 0},
    {LESSON_POKE_CHECK, STEP_KIND_START, "Poke Check 1", 2048, kPracticeWord, kPromptSeconds, 0},
    {LESSON_POKE_CHECK, STEP_KIND_START, "Poke Check 2", 2048, kPracticeWord, kPromptSeconds, 1},
    {LESSON_POKE_CHECK, STEP_KIND_COMPLETION, "Poke Check Completion", 32, -1, 0, 0},
    {LESSON_LEFT_SPIN, STEP_KIND_COMPLETION, "Left Spin Completion", 64, -1, 0, 0},
    {LESSON_RIGHT_SPIN, STEP_KIND_COMPLETION, "Right Spin Completion", 64, -1, 0, 0},
};

// The value a step names: its lesson's practice word or a fixed one.
int32_t stepValue(const StepSpec& spec, int32_t lessonValue) {
  // For slot 4 a row with kPracticeWord gives 4, while a row with -1 keeps -1.
  return spec.value == kPracticeWord ? lessonValue : spec.value;
}

using LessonMaker = CLesson* (*)(int32_t value);
// Indexed by slot, so the order must agree with the LESSON_ constants that kSteps and LESSON_Get
// use.
constexpr LessonMaker kMakers[PRACTICE_LESSONS] = {
    makeFaceoff, makeControllerIcon, makeMovement, makeSwitchPlayers, makePassing,
    makeHitting, makeShooting,       makeSpeed,    makeStopping,      makeSaucerPass,
    makeDeke,    makePokeCheck,      makeLeftSpin, makeRightSpin,     makePlain,
};

}  // namespace

CLesson::~CLesson() {
  // The callbacks come off the broadcaster before the steps are deleted, so no event can reach a
  // lesson that is half gone. The lesson owns its steps.
  Deactivate();
  for (CLessonStartStep* step : startSteps_) delete step;
  for (CLessonCompletionStep* step : completionSteps_) delete step;
  for (CLessonExtraStep* step : extraSteps_) delete step;
}

void CLesson::Activate() {
  // A second call must not register the same callbacks twice. Without a broadcaster the lesson
  // still becomes active, and its callbacks are then registered by a later Deactivate and
  // Activate.
  if (active_) return;
  if (EventBroadcaster* broadcaster = EVENTS_Broadcaster())
    for (const Listener& listener : listeners_)
      if (listener.callback) broadcaster->AddListener(listener.kind, listener.callback, 0);
  active_ = 1;
}

void CLesson::Deactivate() {
  if (!active_) return;
  if (EventBroadcaster* broadcaster = EVENTS_Broadcaster())
    for (const Listener& listener : listeners_)
      if (listener.callback) broadcaster->RemoveListener(listener.kind, listener.callback);
  active_ = 0;
}

// Adds marks without clearing the old ones, so calling it for sides 0 and 1 in turn marks the
// users of both.
void CLesson::MarkSide(int side) {
  for (int user = 0; user < LESSON_USERS; ++user) {
    const UserController* controller = USERASS_Controller(user);
    if (controller && controller->team == side) marks_[user] = 1;
  }
}

void CLesson::ClearMarks() { std::memset(marks_, 0, sizeof marks_); }

// False, with the marks unchanged, when no valid user controls the player.
bool CLesson::MarkPlayersUser(int player) {
  const int32_t user = userOf(player);
  if (!validUser(user)) return false;
  marks_[user] = 1;
  return true;
}

int CLesson::PickPlayingUser() {
  const int now = PracticeSession::Now();
  int best = -1;
  for (int user = 0; user < LESSON_USERS; ++user) {
    const UserController* controller = USERASS_Controller(user);
    if (!controller || (controller->team != 0 && controller->team != 1)) continue;
    const int time = PracticeSession::GetUserTime(user);
    // Picks the latest user time that is not beyond now, and on a tie the higher user number. With
    // now at 100 and times 40, 90, 90 and 120 the answer is user 2; if no time has been reached it
    // is -1.
    if (time <= now && (best < 0 || time <= PracticeSession::GetUserTime(best))) best = user;
  }
  return best;
}

bool CLesson::TryStart() {
  if (!active_ || !PRACTICE_IsPracticeActive()) return false;
  const int now = PracticeSession::Now();
  int user = -1;
  for (int u = 0; u < LESSON_USERS; ++u) {
    if (!marks_[u]) continue;
    const int time = PracticeSession::GetUserTime(u);
    // The same choice as in PickPlayingUser, but among the marked users, whatever their team.
    if (time <= now && (user < 0 || time <= PracticeSession::GetUserTime(user))) user = u;
  }
  if (user < 0) return false;
  CLessonStartStep* step = nullptr;
  for (CLessonStartStep* candidate : startSteps_) {
    // A step counts as free only while idle, so queued, waiting and done steps are passed over.
    if (candidate && candidate->state == STEP_IDLE) {
      step = candidate;
      break;
    }
  }
  // Reached by lessons whose start steps are used up and by those that have none; AdoptPlayingUser
  // acts for the latter alone. The answer is false in both cases, as no prompt was started.
  if (!step) {
    AdoptPlayingUser();
    return false;
  }
  // The user has to be set before the session gets the step, because the step's event carries it.
  // If the session refuses, the lesson's current user and start frame stay as they were.
  step->SetUser(user);
  if (!PracticeSession::StartStep(step)) return false;
  currentUser_ = user;
  startFrame_ = aiFrame();
  return true;
}

void CLesson::AdoptPlayingUser() {
  // A lesson without start steps, such as stopping or a spin, would otherwise have no current user
  // and TryComplete would refuse everyone.
  for (CLessonStartStep* step : startSteps_)
    if (step) return;
  // The user of the last start is preferred, even if another user was marked; failing that, the
  // lowest-numbered user on team 0 or 1 is taken.
  int32_t user = PracticeSession::LastStartUser();
  for (int u = 0; !validUser(user) && u < LESSON_USERS; ++u) {
    const UserController* controller = USERASS_Controller(u);
    if (controller && (controller->team == 0 || controller->team == 1)) user = u;
  }
  if (!validUser(user)) return;
  currentUser_ = user;
  // The completion window begins again each time a start attempt gets here.
  startFrame_ = aiFrame();
}

int CLesson::TryComplete(int32_t user) {
  // The window's end is exclusive: with a start at frame 1000, frame 1000 + LESSON_WINDOW_FRAMES
  // is already too late.
  if (!active_ || !PRACTICE_IsPracticeActive() || user < 0 || user != currentUser_ ||
      aiFrame() >= startFrame_ + LESSON_WINDOW_FRAMES)
    return 0;
  for (CLessonCompletionStep* step : completionSteps_) {
    if (!step || step->state != STEP_IDLE) continue;
    step->SetUser(user);
    const int answer = PracticeSession::CompleteStep(step);
    // Answer 1 closes the lesson for this user until the next start or adoption; after another
    // answer he may try again within the window.
    if (answer == 1) currentUser_ = -1;
    return answer;
  }
  return 0;
}

bool CLesson::HasPendingExtra() { return PendingExtra() != nullptr; }

CLessonStep* CLesson::PendingExtra() {
  if (!active_ || !PRACTICE_IsPracticeActive()) return nullptr;
  // Extras are offered in the order they were added, and asking does not change their state.
  for (CLessonExtraStep* step : extraSteps_)
    if (step && step->state == STEP_IDLE) return step;
  return nullptr;
}

void CLesson::ResetFields() { ClearMarks(); }

// Takes the first free entry; with the table full the listener is dropped. Call it before
// Activate, since an entry added to an active lesson is not passed to the broadcaster.
void CLesson::Listen(int kind, GameEventListener listener) {
  for (Listener& slot : listeners_) {
    if (slot.callback) continue;
    slot.kind = kind;
    slot.callback = listener;
    return;
  }
}

void CLesson::AddStart(const char* label, int32_t mask, int32_t value, int32_t time, int32_t step) {
  // The loop variable refers to the array entry itself, so the assignment stores the new step in
  // the lesson, whose destructor deletes it.
  for (CLessonStartStep*& slot : startSteps_)
    if (!slot) {
      slot = new CLessonStartStep(label, mask, value, time, lessonValue_, step);
      return;
    }
}

void CLesson::AddCompletion(const char* label, int32_t mask, int32_t step) {
  for (CLessonCompletionStep*& slot : completionSteps_)
    if (!slot) {
      slot = new CLessonCompletionStep(label, mask, lessonValue_, step);
      return;
    }
}

// The index is sent with the step's event, while the value stays in the step for whoever reads
// Value().
void CLesson::AddExtra(const char* label, int32_t mask, int32_t value, int32_t index) {
  for (CLessonExtraStep*& slot : extraSteps_)
    if (!slot) {
      slot = new CLessonExtraStep(label, mask, value, lessonValue_, index);
      return;
    }
}

CStoppingLesson::CStoppingLesson(int32_t lessonValue) : CLessonOf<LESSON_STOPPING>(lessonValue) {
  // Stamps are frame numbers, so a user without a stop needs a marker instead of zero.
  for (int32_t& stamp : stamps_) stamp = LESSON_NO_STAMP;
  Listen(3, markNearCentreAndStart<CLessonOf<LESSON_STOPPING>>);
  Listen(9, [](const GameEvent& event) {
    if (CStoppingLesson* lesson = Get()) lesson->OnStop(userOf(namedPlayer(event)));
  });
}

void CStoppingLesson::OnStop(int32_t user) {
  if (!validUser(user)) return;
  // Two stop reports in consecutive AI frames make one completed stop. A report at frame 500
  // leaves a stamp and one at 501 completes; one at 503 instead would simply replace the stamp.
  if (aiFrame() == stamps_[user] + 1) {
    TryComplete(user);
    // Cleared even if TryComplete refused, so a third report at 502 begins a new pair rather than
    // extending this one.
    stamps_[user] = LESSON_NO_STAMP;
  } else {
    stamps_[user] = aiFrame();
  }
}

CPracticeLesson* LESSON_Make(int slot) {
  if (slot < 0 || slot >= PRACTICE_LESSONS) return nullptr;
  // The slot is also the lesson value, which the steps send in their events. The maker must run
  // first, as the steps are added to the object it returns.
  CLesson* lesson = kMakers[slot](slot);
  for (const StepSpec& spec : kSteps) {
    if (spec.slot != slot) continue;
    const int32_t value = stepValue(spec, slot);
    switch (spec.kind) {
      case STEP_KIND_START: lesson->AddStart(spec.label, spec.mask, value, spec.time, spec.number); break;
      case STEP_KIND_COMPLETION: lesson->AddCompletion(spec.label, spec.mask, spec.number); break;
      case STEP_KIND_EXTRA: lesson->AddExtra(spec.label, spec.mask, value, spec.number); break;
    }
  }
  // The lesson comes back with callbacks and steps in place but without a call to Activate, so the
  // broadcaster does not know it yet.
  return lesson;
}

CLesson* LESSON_Get(int slot) {
  switch (slot) {
    case LESSON_FACEOFF: return FaceoffLesson::Instance();
    case LESSON_CONTROLLER_ICON: return ControllerIconLesson::Instance();
    case LESSON_MOVEMENT: return MovementLesson::Instance();
    case LESSON_SWITCH_PLAYERS: return SwitchPlayersLesson::Instance();
    case LESSON_PASSING: return PassingLesson::Instance();
    case LESSON_HITTING: return HittingLesson::Instance();
    case LESSON_SHOOTING: return ShootingLesson::Instance();
    case LESSON_SPEED: return SpeedLesson::Instance();
    // Stopping has its own accessor because its callbacks need the derived type for OnStop.
    case LESSON_STOPPING: return CStoppingLesson::Get();
    case LESSON_SAUCER_PASS: return SaucerPassLesson::Instance();
    case LESSON_DEKE: return DekeLesson::Instance();
    case LESSON_POKE_CHECK: return PokeCheckLesson::Instance();
    case LESSON_LEFT_SPIN: return LeftSpinLesson::Instance();
    case LESSON_RIGHT_SPIN: return RightSpinLesson::Instance();
    case LESSON_PLAIN: return PlainLesson::Instance();
    default: return nullptr;
  }
}
