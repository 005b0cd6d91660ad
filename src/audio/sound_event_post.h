#pragma once
// The game's side of the sound-event engine: the ring of posted events that
// the cues write and search, the commentary gate posts ask, speech
// identifiers of teams and players, the voice word, the service and flush of
// the commentary channel, crowd commands, and the flags the engine's host
// sets (ring, active bank, announcer banks, force, forwarding, post hook).
// Until the host opens them, posts do nothing and lookups give -1.

#include <cstddef>
#include <cstdint>
#include <initializer_list>

#include "audio/sndevt/sndevt.h"

// The "commentary" print channel: each post, service choice and piece played.
constexpr int PRINT_COMMENTARY = 24;

// The commentary gate: states 0, 4, 5 and 6 answer open; state 1 answers
// open once and moves to 2, resetting the sound-event queue (and, in mode 1,
// stopping stream channel 0 when it still plays); 2 and 3 answer closed.
class CommentaryGate {
 public:
  bool Ask();
  void SetState(int32_t value) { state = value; }
  int32_t State() const { return state; }
  void SetMode(int32_t value) { mode = value; }

 private:
  int32_t state = 0;
  int32_t mode = 0;
};

CommentaryGate& AUDIO_CommentaryGate();

constexpr int AUDIO_EVENT_RECORD_WORDS = 23;  // tick, puck x, puck z, id, 19 values

// Posts event number of the active bank with n values (clamped to 19):
// recorded in the ring and, with forwarding on, handed to the engine. The
// new write index; 0 without a ring or while the gate is closed.
int32_t AUDIO_PostNumberedSoundEvent(int32_t number, int32_t n, ...);
int32_t AUDIO_PostSoundEventArgs(int32_t number, int32_t n, const int32_t* values);
// The cues' form with a packed id: refused (false) with more than 19 values
// or while the gate is closed; recorded and forwarded as above when a ring exists.
bool AUDIO_PostSoundEvent(uint32_t id, std::initializer_list<int32_t> values);

// Word 4 + k of ring record (k 0..18); -1 out of range or without a ring.
int32_t AUDIO_GetEventArg(int32_t record, int32_t k);
// The ring record itself (null out of range).
const int32_t* AUDIO_GetEventRecord(int32_t record);
// The newest record at or before start (or before the write index) with the
// packed id, posted after tick since, whose values at the pairs' indexes
// equal the pairs' values (count pairs of index, value); its index or -1.
int32_t AUDIO_FindSoundEvent(int32_t start, uint32_t id, int32_t since, int32_t count, const int32_t* pairs);
int32_t AUDIO_FindRecentSoundEvent(uint32_t id, int32_t since, int32_t count, const int32_t* pairs);
// The packed id a post of event number carries in the active bank.
uint32_t AUDIO_SoundEventId(int32_t number);

void AUDIO_ServiceSoundEvents();
bool AUDIO_IsSoundEventBusy();
void AUDIO_FlushSoundEvents();
void AUDIO_PlayLastSoundEvent();
void AUDIO_SetEngineChannelMode(int32_t mode);
int32_t AUDIO_GetEngineChannelMode();
int32_t AUDIO_GetEngineChannelByte();

void AUDIO_SetEventForwarding(int on);
void AUDIO_ResetPostHook();
void AUDIO_ShutdownSoundEvents();

// Speech identifiers (-1 while the commentary bank is not active).
int32_t AUDIO_TeamSpeechId(int32_t team);
int32_t AUDIO_HandleSpeechId(int32_t handle);
int32_t AUDIO_PlayerSpeechId(int32_t team, int32_t slot);
int32_t AUDIO_SlotSpeechId(int32_t team, int32_t slot);
int32_t AUDIO_GetVoice();
void AUDIO_SetVoice(int32_t voice);

int32_t AUDIO_GetSummaryIndex();
int32_t AUDIO_NextSummaryIndex();
void AUDIO_ResetSummaryIndex();

void AUDIO_CrowdCommand(int32_t command, int32_t value);

// --- The host's side -------------------------------------------------------
using AudioPostHook = SndEvtPostCallback;
// A ring of count records (0 frees it); false when it cannot be had.
bool AUDIO_AllocateEventRing(int32_t count);
int32_t AUDIO_EventRingCount();
int32_t AUDIO_EventWriteIndex();
// The commentary bank is registered: its class and sub pack the posted numbers.
void AUDIO_SetSoundEventsActive(bool active, uint32_t eventClass, uint32_t sub);
bool AUDIO_SoundEventsActive();
void AUDIO_SetForcePosting(bool on);
void AUDIO_SetPostHook(AudioPostHook hook);
AudioPostHook AUDIO_GetPostHook();
// The announcer's bank sets: 0 announcer speech, 1 the second set, 2 crowd commands.
enum AudioAnnouncerSet { AUDIO_ANNOUNCER = 0, AUDIO_ANNOUNCER_SECOND = 1, AUDIO_CROWD_COMMANDS = 2 };
struct AnnouncerBankSet {
  bool ready;
  int32_t channel;      // the engine channel its bank is registered on
  int32_t nameLimit;    // the largest name value
  int32_t numberLimit;  // the largest number value
};
void AUDIO_SetAnnouncerBankSet(int set, const AnnouncerBankSet& value);
const AnnouncerBankSet& AUDIO_GetAnnouncerBankSet(int set);
// The host's speech banks decide a player's name value: the roster entry's
// name word when the banks speak it, else the name their names give his last
// name, else -1. Without a lookup the name word stands.
using AudioNameLookup = int32_t (*)(int32_t word, const char* lastName, size_t size);
void AUDIO_SetNameLookup(AudioNameLookup lookup);
// Called by AUDIO_ShutdownSoundEvents once the flags are cleared (the host's release).
void AUDIO_SetSoundEventShutdown(void (*release)());

// What the posting remembers, for the tests and the services' probe.
struct SoundEventPostState {
  int32_t posted = 0;   // let through the gate
  int32_t dropped = 0;  // refused by it
  uint32_t lastId = 0;
};
const SoundEventPostState& AUDIO_SoundEventPostState();
// Back to a fresh run: counts, gate, flags, voice, summary index (the ring stays).
void AUDIO_ResetSoundEventPosts();
