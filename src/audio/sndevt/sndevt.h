#pragma once
// The sound-event engine: posted events wait in a queue of 16 rows by channel,
// and a service picks the most urgent one, chooses an alternative of its
// definition that fits the posted values, fills the alternative's slots with
// items of sample groups and hands the pieces to the host's play callback.
// One block of state, no classes; every contact with the outside world (time,
// condition queries, playing, filtering, further records) is a host callback.
// Main thread only; posting and servicing each refuse re-entry from a callback.
//
// Bank and group images are described in docs/formats/sndevt.md; they are
// checked whole when registered and trusted afterwards.

#include <cstdarg>
#include <cstdint>

constexpr uint32_t SNDEVT_MakeId(uint32_t eventClass, uint32_t sub, uint32_t number) {
  return eventClass << 24 | sub << 16 | (number & 0xFFFFu);
}

constexpr int SNDEVT_RECORD_WORDS = 20;  // the id and 19 values
constexpr int SNDEVT_MOST_VALUES = SNDEVT_RECORD_WORDS - 1;
constexpr int SNDEVT_CHANNELS = 8;
constexpr int SNDEVT_BANKS = 8;
constexpr int SNDEVT_QUEUE_ROWS = 16;
constexpr int SNDEVT_PLAYLIST_ENTRIES = 8;
constexpr int SNDEVT_ENTRY_SLOTS = 12;
constexpr int SNDEVT_RING_DRAWS = 32;

// One piece handed to the play callback, in the group's time units.
struct SndEvtPiece {
  int32_t groupPlace;
  uint32_t start;
  uint32_t length;
  uint32_t id;  // the event's packed id
  int32_t bankSub;
  int32_t groupSecondId;
  int32_t channel;
  int32_t item;
};

using SndEvtPlayCallback = void (*)(const SndEvtPiece& piece);
// (record, condition code, value, entry kind) -> 1 true, 0 false, negative unknown.
using SndEvtQueryCallback = int32_t (*)(const int32_t* record, int32_t code, int32_t value, int32_t kind);
// (record, code, value, bank sub).
using SndEvtNotifyCallback = void (*)(const int32_t* record, int32_t code, int32_t value, int32_t bankSub);
// (n, record to fill) -> negative: no record; 0: this one is the last; above 0: more follow.
using SndEvtNextRecordCallback = int32_t (*)(int32_t n, int32_t* record);
// (record) -> 1 to let the event play.
using SndEvtFilterCallback = int32_t (*)(const int32_t* record);
using SndEvtTimeCallback = uint32_t (*)();

// Set-up (the host's).
void SNDEVT_Init(SndEvtPlayCallback play, uint32_t seed, uint32_t timeBase);
void SNDEVT_Shutdown();
bool SNDEVT_IsInitialised();
void SNDEVT_SetQueryCallbacks(SndEvtQueryCallback query, SndEvtNotifyCallback notify);
void SNDEVT_SetNextRecordCallback(SndEvtNextRecordCallback next);
void SNDEVT_SetFilterCallback(SndEvtFilterCallback filter);
void SNDEVT_SetTimeCallback(SndEvtTimeCallback time);
void SNDEVT_SetStepOffset(int32_t offset);
// Whether playing an item marks it used in groups that keep used marks (on after init).
void SNDEVT_SetMarking(bool on);
// 1 when registered; 0 for a channel above 7, a bank that fails its checks,
// a class and sub already registered, or a full table.
int32_t SNDEVT_RegisterBankOn(uint8_t* image, uint32_t bytes, int32_t channel);
int32_t SNDEVT_RegisterBank(uint8_t* image, uint32_t bytes);
void SNDEVT_UnregisterBank(const uint8_t* image, int32_t channel);
// The group table lives with the host; count 0 or a null array forgets it.
void SNDEVT_SetGroupTable(int32_t count, uint8_t** groups);
// The place taken, or -1: no table, table full, a group that fails its
// checks or whose history is not empty.
int32_t SNDEVT_RegisterGroup(uint8_t* group, uint32_t bytes);
void SNDEVT_UnregisterGroup(int32_t place);
uint8_t* SNDEVT_GetGroup(int32_t place);
void SNDEVT_SetSliceSeed(uint32_t seed);

// Game side.
// 1 when queued.
int32_t SNDEVT_Post(const int32_t* record);
// Builds a record of id and count values (clamped to 19) and posts it.
int32_t SNDEVT_PostArgs(uint32_t id, int32_t count, ...);
// The same with the values in a va_list.
int32_t SNDEVT_PostList(uint32_t id, int32_t count, va_list values);
using SndEvtPostCallback = int32_t (*)(uint32_t id, int32_t count, ...);
// The post callback the cues call (SNDEVT_PostArgs once initialised).
SndEvtPostCallback SNDEVT_GetPostCallback();
// The played length as a percentage of the time base; 0 when nothing played.
int32_t SNDEVT_Service(int32_t channel);
int32_t SNDEVT_PlayLast(int32_t channel);
void SNDEVT_Reset();
void SNDEVT_SetChannelMode(int32_t mode, int32_t channel);
int32_t SNDEVT_QueuedCount(int32_t channel);
// The definition of an id in its bank (null when none), and the bank's channel (-1).
const uint8_t* SNDEVT_FindDefinition(uint32_t id);
int32_t SNDEVT_FindChannel(uint32_t id);
// A draw in [0, n); with a key other than -1, one avoiding the key's recent draws.
int32_t SNDEVT_Random(int32_t n, int32_t key);
