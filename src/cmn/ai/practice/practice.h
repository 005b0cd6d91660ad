#pragma once
// The practice tips session: at the easiest level with at most two
// controllers in play, fifteen lessons explain situations as they arise. The
// session decides which lesson may show and when: one lesson showing and one
// waiting, timed tips spaced apart, a random tip at a stoppage, and the
// reactions to the period-start, foul and stoppage events.

#include <cstdint>

constexpr int PRACTICE_LESSONS = 15;
constexpr int PRACTICE_LESSON_IDS = 12;
// The controller slots a lesson may prompt.
constexpr int PRACTICE_USERS = 12;

// How a lesson shows: a timed tip, a queued tip or a stoppage tip.
enum PracticeTipKind { TIP_TIMED = 0, TIP_QUEUED = 1, TIP_STOPPAGE = 2 };

class CPracticeSession;
class CLessonStep;

// What a lesson offers the session.
class CPracticeLesson {
 public:
  virtual ~CPracticeLesson() = default;
  // 0 running, 1 finished, other values finished otherwise.
  virtual int State() = 0;
  virtual bool AvailableForStoppage() = 0;
  // The value of its stoppage tip; negative: none.
  virtual int StoppageValue() = 0;
  // The lesson's own on flag.
  virtual bool IsOn() = 0;
  // Hands the value to the first free of its sub-items and shows that one;
  // false when none is free.
  virtual bool ShowStoppageItem(int value) = 0;
  virtual void Trigger() = 0;
  virtual void ResetFields() = 0;
  // 0 to 11.
  virtual int Id() = 0;
  // Seconds before the next timed tip once this one has shown.
  virtual int Spacing() = 0;
  // A practice match's lessons: listening while active, and the remarks the
  // session schedules itself (an idle extra step, the user it suits; -1 none).
  virtual void Activate() {}
  virtual void Deactivate() {}
  virtual CLessonStep* PendingExtra() { return nullptr; }
  virtual int PickPlayingUser() { return -1; }
  // Set to 1 when the session shows the lesson.
  int32_t showing = 0;
};

// Makes the lesson of a slot (0 to 14): the practice match's lessons unless
// a test installs its fakes. Null restores the default.
using PracticeLessonFactory = CPracticeLesson* (*)(int slot);
void PRACTICE_SetLessonFactory(PracticeLessonFactory factory);

void PRACTICE_Create();
void PRACTICE_Destroy();
bool PRACTICE_Exists();
// Tips on at Level 0 with at most two controllers on both sides together;
// mirrored in the match commands' tips byte and in the practice-active byte;
// the lessons are activated while on. The on flag.
bool PRACTICE_UpdateEnabled();
void PRACTICE_Update();
bool PRACTICE_TryTimedTip(CPracticeLesson* lesson);
bool PRACTICE_QueueTip(CPracticeLesson* lesson);
void PRACTICE_ShowStoppageTip(CPracticeLesson* lesson);
int PRACTICE_GetLastShown(int id);
// (period count + 1) x 1200 - seconds left: every period counts 1200
// seconds. A period the run setting shortened (CLOCK_SetPeriodLimit) counts
// from its start: the seconds cut off its length are taken off too.
int PRACTICE_GetElapsedTime();
void PRACTICE_OnStoppage();
// True while a full lesson runs (its lesson state 1, 2 or 3).
bool PRACTICE_IsLessonActive();
void PRACTICE_SetLessonState(int state);

// The steps of the practice match's lessons: one current step and one
// queued completion. A start step is refused in the last minute of a
// period, during a fight, while a step is current, before its user's next
// allowed time and while the narration stream plays.
struct PracticeSession {
  // (period counter + 1) x 1200 - clock seconds: PRACTICE_GetElapsedTime.
  static int Now();
  // The earliest time the user may be prompted again.
  static int GetUserTime(int user);
  static bool StartStep(CLessonStep* step);
  // 1 when the step became current or was queued behind the current one.
  static int CompleteStep(CLessonStep* step);
  // The user of the last accepted start step, -1 before any.
  static int LastStartUser();
  static CLessonStep* CurrentStep();
  static CLessonStep* QueuedStep();
};

CPracticeLesson* PRACTICE_Lesson(int slot);
CPracticeLesson* PRACTICE_Current(int* kind = nullptr);
CPracticeLesson* PRACTICE_Waiting(int* kind = nullptr);
int PRACTICE_NextTipTime();
