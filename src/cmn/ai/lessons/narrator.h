#pragma once
// The lesson narrator: one program-wide record that follows the narration
// stream a lesson step triggers, so that the step knows when the narration
// has played, was cut off or never started. Also the one-byte lesson marker
// kept for the whole match.

#include <cstdint>

enum LessonNarratorState {
  NARRATOR_IDLE = 0,
  NARRATOR_START_REQUESTED = 1,
  NARRATOR_STARTING = 2,
  NARRATOR_PLAYING = 3,
  NARRATOR_FAILED = 4,
  NARRATOR_CUT_OFF = 5,
  NARRATOR_FINISHED = 6,
};

// Narrator steps a narration may take to start playing before it fails.
constexpr int32_t LESSON_NARRATOR_START_STEPS = 5;

// Narration stream 0 as the narrator sees it. Until the game audio speaks the
// lessons, the stream in use is a silent one: a started narration plays for
// LESSON_SILENT_NARRATION_STEPS simulation steps of the simulation clock (and
// its line is printed on the general channel). Tests install their own.
class NarrationStream {
 public:
  virtual ~NarrationStream() = default;
  virtual void Start();
  virtual bool Playing();
  // The stream's status word (polled when a narration is cut off).
  virtual int32_t Status();

 private:
  bool started_ = false;
  int32_t startClock_ = 0;
};
constexpr int32_t LESSON_SILENT_NARRATION_STEPS = 60;
// Null puts the silent stream back.
void LESSON_SetNarrationStream(NarrationStream* stream);
NarrationStream& LESSON_NarrationStream();

// The marker (created at AI reset, freed at match shut-down).
void LESSON_CreateObject();
void LESSON_FreeObject();
bool LESSON_ObjectExists();
// The narrator (created at AI reset and at a saved-state restore when
// missing, freed at match end); without it the calls below do nothing.
void LESSON_CreateNarrator();
void LESSON_FreeNarrator();
bool LESSON_NarratorExists();

// A step asks for its narration: state 1 with the voice flag.
void PRACTICE_StartLesson(int voice);
// The narration is cut off: in state 2 or 3 the stream is polled, state 5.
void PRACTICE_FinishLesson();
// Called when the audio posts a sound event: starts a requested narration.
// False while a narration starts or plays (states 2 and 3).
bool LESSON_NarratorPoll();
// The director's frame step: follows the starting and playing narration.
// Non-zero in every state but idle.
int LESSON_NarratorStep();

int LESSON_NarratorState();
// Back to idle (the step that waited has taken the outcome).
void LESSON_NarratorReset();
