#pragma once
// The practice match's lessons. Each watches the game events for a situation
// in which a user could try a move, prompts him through a start step, and
// praises him through a completion step when an event shows him doing it
// within 300 AI frames. One instance per class, reachable through its
// class's Instance(); the practice session owns them (slot order below).

#include <cstdint>

#include "cmn/ai/events/event_broadcaster.h"
#include "cmn/ai/lessons/lesson_steps.h"
#include "cmn/ai/practice/practice.h"

constexpr int LESSON_USERS = 12;
constexpr int32_t LESSON_WINDOW_FRAMES = 300;
constexpr int32_t LESSON_NO_STAMP = -2;

class CLesson : public CPracticeLesson {
 public:
  static constexpr int kStartSteps = 2;
  static constexpr int kCompletionSteps = 2;
  static constexpr int kExtraSteps = 5;

  explicit CLesson(int32_t lessonValue) : lessonValue_(lessonValue) {}
  ~CLesson() override;
  CLesson(const CLesson&) = delete;
  CLesson& operator=(const CLesson&) = delete;

  void Activate() override;
  void Deactivate() override;
  void MarkSide(int side);
  void ClearMarks();
  // Marks the user steering the player (a handle); false when none does.
  bool MarkPlayersUser(int player);
  bool TryStart();
  // The completion's answer (1 taken), 0 when it does not apply.
  int TryComplete(int32_t user);
  bool HasPendingExtra();
  int PickPlayingUser() override;
  CLessonStep* PendingExtra() override;

  bool IsActive() const { return active_ != 0; }
  bool IsMarked(int user) const { return user >= 0 && user < LESSON_USERS && marks_[user] != 0; }
  int32_t CurrentUser() const { return currentUser_; }
  int32_t StartFrame() const { return startFrame_; }
  int32_t LessonValue() const { return lessonValue_; }
  CLessonStep* StartStepAt(int i) const { return startSteps_[i]; }
  CLessonStep* CompletionStepAt(int i) const { return completionSteps_[i]; }
  CLessonStep* ExtraStepAt(int i) const { return extraSteps_[i]; }

  // The practice session's side: no tips of their own.
  int State() override { return 1; }
  bool AvailableForStoppage() override { return false; }
  int StoppageValue() override { return -1; }
  bool IsOn() override { return IsActive(); }
  bool ShowStoppageItem(int) override { return false; }
  void Trigger() override {}
  void ResetFields() override;
  int Id() override { return lessonValue_ % PRACTICE_LESSON_IDS; }
  int Spacing() override { return 0; }

 // Construction of the lesson classes.
  void Listen(int kind, GameEventListener listener);
  void AddStart(const char* label, int32_t mask, int32_t value, int32_t time, int32_t step);
  void AddCompletion(const char* label, int32_t mask, int32_t step);
  void AddExtra(const char* label, int32_t mask, int32_t value, int32_t index);
  // Lessons without a start step of their own take the user of the session's
  // last accepted start step (before any, the first user controller of the
  // match) as their current user, from now on.
  void AdoptPlayingUser();

 private:
  struct Listener {
    int kind = -1;
    GameEventListener callback = nullptr;
  };

  int32_t lessonValue_;
  uint8_t active_ = 0;
  uint8_t marks_[LESSON_USERS] = {};
  int32_t currentUser_ = -1;
  int32_t startFrame_ = 0;
  Listener listeners_[2];
  CLessonStartStep* startSteps_[kStartSteps] = {};
  CLessonCompletionStep* completionSteps_[kCompletionSteps] = {};
  CLessonExtraStep* extraSteps_[kExtraSteps] = {};
};

// The lesson classes in slot order.
enum LessonSlot {
  LESSON_FACEOFF, LESSON_CONTROLLER_ICON, LESSON_MOVEMENT, LESSON_SWITCH_PLAYERS, LESSON_PASSING,
  LESSON_HITTING, LESSON_SHOOTING, LESSON_SPEED, LESSON_STOPPING, LESSON_SAUCER_PASS, LESSON_DEKE,
  LESSON_POKE_CHECK, LESSON_LEFT_SPIN, LESSON_RIGHT_SPIN, LESSON_PLAIN,
};

// A lesson class's one instance (null outside its life).
template <int Slot>
class CLessonOf : public CLesson {
 public:
  explicit CLessonOf(int32_t lessonValue) : CLesson(lessonValue) { instance = this; }
  ~CLessonOf() override { instance = nullptr; }
  static CLessonOf* Instance() { return instance; }

 private:
  static inline CLessonOf* instance = nullptr;
};

// The stopping lesson also keeps each user's AI frame of his last event 9.
class CStoppingLesson : public CLessonOf<LESSON_STOPPING> {
 public:
  explicit CStoppingLesson(int32_t lessonValue);
  static CStoppingLesson* Get() { return static_cast<CStoppingLesson*>(Instance()); }
  int32_t Stamp(int user) const { return user >= 0 && user < LESSON_USERS ? stamps_[user] : LESSON_NO_STAMP; }
  void OnStop(int32_t user);

 private:
  int32_t stamps_[LESSON_USERS];
};

// The lesson of a slot (0 to 14), constructed with its slot as the lesson value.
CPracticeLesson* LESSON_Make(int slot);
// The lesson of a slot while it lives, null otherwise.
CLesson* LESSON_Get(int slot);
