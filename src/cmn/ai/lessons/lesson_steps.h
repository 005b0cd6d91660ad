#pragma once
// Lesson steps: a prompt to a user (start), the praise when he has done the
// move (completion) and the lesson's other remarks (extra). Running a step
// sends its game event (11, 12 or 13) for the presentation and the practice
// session; the step then waits for the narration it triggered.

#include <cstdint>

constexpr int32_t LESSON_START_EVENT = 11;
constexpr int32_t LESSON_COMPLETION_EVENT = 12;
constexpr int32_t LESSON_EXTRA_EVENT = 13;

enum LessonStepState {
  STEP_IDLE = 0,
  STEP_QUEUED = 1,   // queued by the practice session
  STEP_WAITING = 2,  // run, waiting for the narration
  STEP_DONE = 3,
};

// What a step's poll answers the practice session.
enum LessonStepAnswer {
  STEP_PENDING = 0,
  STEP_NARRATED = 1,
  STEP_NARRATION_FAILED = 2,
  STEP_CUT_OFF = 3,
};

class CLessonStep {
 public:
  explicit CLessonStep(const char* label) : label_(label) {}
  virtual ~CLessonStep() = default;
  CLessonStep(const CLessonStep&) = delete;
  CLessonStep& operator=(const CLessonStep&) = delete;

  // Sends the step's event; the base only moves on to waiting.
  virtual void Run() { state = STEP_WAITING; }
  // Queued: runs (0). Waiting: the narration's outcome (LessonStepAnswer),
  // the narrator back to idle once taken.
  int Poll();
  void SetUser(int32_t user) { user_ = user; }
  int32_t User() const { return user_; }
  const char* Label() const { return label_; }
  // The pause in seconds the practice session keeps after the step (start steps).
  virtual int32_t Time() const { return 0; }

  int32_t state = STEP_IDLE;

 protected:
  // Broadcasts the event with these words at the simulation clock's time, then waits.
  void Send(int32_t kind, const int32_t* words, int count);

  const char* label_;
  int32_t user_ = -1;
};

class CLessonStartStep : public CLessonStep {
 public:
  CLessonStartStep(const char* label, int32_t mask, int32_t value, int32_t time, int32_t lessonValue,
                   int32_t stepNumber)
      : CLessonStep(label), mask_(mask), value_(value), time_(time), lessonValue_(lessonValue), step_(stepNumber) {}
  void Run() override;
  int32_t Time() const override { return time_; }

 private:
  int32_t mask_, value_, time_, lessonValue_, step_;
};

class CLessonCompletionStep : public CLessonStep {
 public:
  CLessonCompletionStep(const char* label, int32_t mask, int32_t lessonValue, int32_t stepNumber)
      : CLessonStep(label), mask_(mask), lessonValue_(lessonValue), step_(stepNumber) {}
  void Run() override;
  int32_t StepNumber() const { return step_; }
  int32_t LessonValue() const { return lessonValue_; }

 private:
  int32_t mask_, lessonValue_, step_;
};

class CLessonExtraStep : public CLessonStep {
 public:
  CLessonExtraStep(const char* label, int32_t mask, int32_t value, int32_t lessonValue, int32_t index)
      : CLessonStep(label), mask_(mask), value_(value), lessonValue_(lessonValue), index_(index) {}
  void Run() override;
  // The practice data's tuning word the remark names (-1 none).
  int32_t Value() const { return value_; }

 private:
  int32_t mask_, value_, lessonValue_, index_;
};

// The presentation's side of a step that has just run, until the game audio
// speaks the lessons: it asks the narrator for the narration, which the audio
// posts at once.
void LESSON_RequestNarration();
