/*
 * Follows one narration at a time through a chain of states. PRACTICE_StartLesson only records a
 * request, LESSON_NarratorPoll turns it into a started stream, and LESSON_NarratorStep then
 * compares the stream's playing answer with the state to tell playing, failure and the end apart.
 * The outcome stays in the record until LESSON_NarratorReset or a new request replaces it. The
 * record may be absent, so its users test for null first, while the stream pointer falls back to
 * the silent stream and is never null.
 */
#include "cmn/ai/lessons/narrator.h"

#include "cmn/ai/world/sim_time.h"
#include "platform/runtime/game_timer.h"
#include "platform/runtime/print.h"

namespace {

constexpr int32_t kSilentClock = LESSON_SILENT_NARRATION_STEPS * CGameTimer::kUnitsPerStep;

struct Narrator {
  int32_t state = NARRATOR_IDLE;
  uint8_t voice = 0;
  int32_t wait = 0;
};

bool markerExists = false;
Narrator* narrator = nullptr;

NarrationStream silentStream;
NarrationStream* stream = &silentStream;

bool streamPlaying() { return stream->Playing(); }

}  // namespace

void NarrationStream::Start() {
  started_ = true;
  startClock_ = g_ZYVTimer.simClock.Now();
}

// Elapsed clock alone ends the silent narration, since started_ is never cleared; a second Start
// simply opens a new window.
bool NarrationStream::Playing() {
  return started_ && SIMTIME_Since(startClock_) < kSilentClock;
}

int32_t NarrationStream::Status() { return Playing() ? 1 : 0; }

void LESSON_SetNarrationStream(NarrationStream* narration) { stream = narration ? narration : &silentStream; }

NarrationStream& LESSON_NarrationStream() { return *stream; }

void LESSON_CreateObject() { markerExists = true; }

void LESSON_FreeObject() { markerExists = false; }

bool LESSON_ObjectExists() { return markerExists; }

void LESSON_CreateNarrator() {
  if (!narrator) narrator = new Narrator{};
}

void LESSON_FreeNarrator() {
  delete narrator;
  narrator = nullptr;
}

bool LESSON_NarratorExists() { return narrator != nullptr; }

void PRACTICE_StartLesson(int voice) {
  if (!narrator) return;
  narrator->state = NARRATOR_START_REQUESTED;
  narrator->voice = static_cast<uint8_t>(voice);
}

void PRACTICE_FinishLesson() {
  // A request still in state 1 is left standing, so the next poll starts it all the same.
  if (!narrator || (narrator->state != NARRATOR_STARTING && narrator->state != NARRATOR_PLAYING)) return;
  stream->Status();
  narrator->state = NARRATOR_CUT_OFF;
}

bool LESSON_NarratorPoll() {
  if (!narrator) return true;
  if (narrator->state == NARRATOR_START_REQUESTED) {
    if (narrator->voice == 1 && streamPlaying()) stream->Status();
    stream->Start();
    PRINT_print(PRINT_GENERAL, "LESSON_NarratorPoll - narration started (voice %d)\n", narrator->voice);
    narrator->state = NARRATOR_STARTING;
  }
  return narrator->state != NARRATOR_STARTING && narrator->state != NARRATOR_PLAYING;
}

int LESSON_NarratorStep() {
  if (!narrator) return 0;
  switch (narrator->state) {
    case NARRATOR_STARTING:
      if (streamPlaying()) {
        narrator->state = NARRATOR_PLAYING;
      } else if (++narrator->wait >= LESSON_NARRATOR_START_STEPS) {
        PRINT_print(PRINT_GENERAL, "LESSON_NarratorStep - the narration did not start\n");
        narrator->state = NARRATOR_FAILED;
        narrator->wait = 0;
      }
      break;
    case NARRATOR_PLAYING:
      if (!streamPlaying()) narrator->state = NARRATOR_FINISHED;
      break;
    // Clearing the count here gives the next narration its full allowance of steps.
    default: narrator->wait = 0; break;
  }
  return narrator->state != NARRATOR_IDLE;
}

int LESSON_NarratorState() { return narrator ? narrator->state : NARRATOR_IDLE; }

void LESSON_NarratorReset() {
  if (narrator) narrator->state = NARRATOR_IDLE;
}
