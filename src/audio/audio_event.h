#pragma once
// The one entry through which the game asks for a sound: an event id and up
// to seven integer arguments become a call of one of the module's functions
// (some held as loops, anthems, fights), after which the module's volume
// variables follow the user's settings. Dropped while the module is not ready.

#include <cstdint>

#include "audio/audio_params.h"

void AUDIO_Event(int32_t id, int32_t count, ...);
// The same with the arguments in an array (count clamped to 0..7).
void AUDIO_EventArgs(int32_t id, int32_t count, const int32_t* arguments);

// The first 20 events of the run: id, arguments 1 to 7, argument count.
struct AudioEventRecord {
  int32_t id;
  int32_t arguments[7];
  int32_t count;
};
constexpr int AUDIO_EVENT_RECORDS = 20;
int AUDIO_EventRecordCount();
const AudioEventRecord& AUDIO_EventRecordAt(int index);

// The ceremony music flags (trophy, presentation), cleared when the module
// starts and by the game set-up's summary reset.
void AUDIO_ClearCeremonyFlags();
bool AUDIO_TrophyMusicStarted();
bool AUDIO_PresentationMusicStarted();

// The dispatcher's held slots (menu loop, anthem, three fights).
AudioCallRecord** AUDIO_MenuLoopSlot();
void AUDIO_ReleaseEventSlots();
bool AUDIO_IsAnthemHeld();
void AUDIO_ReleaseAnthem();

// The front-end menu-music refresh flag: set when the front-end banks load,
// cleared by the front end's play sound.
void AUDIO_SetMenuMusicRefresh(bool on);
bool AUDIO_MenuMusicRefresh();


// Puts the dispatcher's limiter and diagnostic record back as a new run has them (tests).
void AUDIO_ResetEventState();
