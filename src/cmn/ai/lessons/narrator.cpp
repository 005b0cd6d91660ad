// The narrator follows narration stream 0 through the game audio's stream
// queries (the cue services).
#include "cmn/ai/lessons/narrator.h"

#include "cmn/ai/listeners/cue_services.h"
#include "platform/runtime/print.h"

namespace {

constexpr int32_t kNarrationStream = 0;

struct Narrator {
  int32_t state = NARRATOR_IDLE;
  uint8_t voice = 0;
  int32_t wait = 0;
};

bool markerExists = false;
Narrator* narrator = nullptr;

bool streamPlaying() { return CUE_Services().IsStreamPlaying(kNarrationStream); }

}  // namespace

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
  if (!narrator || (narrator->state != NARRATOR_STARTING && narrator->state != NARRATOR_PLAYING)) return;
  CUE_Services().GetStreamStatus(kNarrationStream);
  narrator->state = NARRATOR_CUT_OFF;
}

bool LESSON_NarratorPoll() {
  if (!narrator) return true;
  if (narrator->state == NARRATOR_START_REQUESTED) {
    if (narrator->voice == 1 && streamPlaying()) CUE_Services().GetStreamStatus(kNarrationStream);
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
    default: narrator->wait = 0; break;
  }
  return narrator->state != NARRATOR_IDLE;
}

int LESSON_NarratorState() { return narrator ? narrator->state : NARRATOR_IDLE; }

void LESSON_NarratorReset() {
  if (narrator) narrator->state = NARRATOR_IDLE;
}
