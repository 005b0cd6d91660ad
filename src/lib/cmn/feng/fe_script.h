#pragma once
// Scripts: keyed tracks that write property values into an object's
// property block, and timed events that send messages. A script has a length
// in engine time units (1/1200 s), loops or hands over to a following script.

#include <cstddef>
#include <cstdint>

#include "lib/cmn/feng/fe_list.h"

constexpr uint32_t FESCRIPT_INIT = 0x001744B3;  // NameHash("Init")
constexpr uint32_t FEEVENT_MOVE_FOCUS = 0x1B3909AA;

struct FEKey {
  static void* operator new(size_t size);
  static void operator delete(void* record);
  FEKey* next = nullptr;
  FEKey* prev = nullptr;
  int32_t time = 0;
  uint8_t value[16] = {};
};

// A track's keys, or (borrowed) the keys of another track's list, followed
// until a list of its own.
struct FEKeyList {
  const FEKeyList* borrowed = nullptr;
  FEKey* head = nullptr;
  FEKey* tail = nullptr;

  const FEKeyList& Resolve() const;
  bool Empty() const { return Resolve().head == nullptr; }
  void Append(FEKey* key);
  // Frees its own keys (never borrowed ones) and leaves it empty and own.
  void Clear();
};

// Interpolation codes and time modes.
constexpr uint8_t FEINTERP_STEP = 0, FEINTERP_LINEAR = 1, FEINTERP_LINEAR_CAPTURE = 3, FEINTERP_CAPTURE = 4;
constexpr uint8_t FETIME_CLAMP = 0, FETIME_LOOP = 1, FETIME_REFLECT = 2;
constexpr uint8_t FETRACK_FINISHED = 0x80;

struct FETrack {
  uint8_t valueType = 0;
  uint8_t valueSize = 0;
  uint8_t interpolation = FEINTERP_LINEAR;
  uint8_t timeMode = 0;  // bits 0-6 the mode, bit 7 finished
  int32_t length = 0;    // 24 bits
  uint8_t offset = 0;    // words into the property block
  FEKey base;
  FEKeyList keys;

  bool Finished() const { return timeMode & FETRACK_FINISHED; }
  void SetFinished(bool on) {
    timeMode = static_cast<uint8_t>(on ? timeMode | FETRACK_FINISHED : timeMode & ~FETRACK_FINISHED);
  }
};

struct FEEvent {
  uint32_t messageId;
  int32_t target;
  uint32_t time;
};

class FEScript : public FEListNode {
 public:
  static void* operator new(size_t size);
  static void operator delete(void* record);
  ~FEScript() override;

  // Sets the name (kept or not) and, with a name, the id from its hash.
  void SetScriptName(const char* text);
  // Replaces the tracks by `count` default ones.
  void AllocateTracks(uint32_t count);
  // Inserts a track at index, moving the later ones up; returns it.
  FETrack* InsertTrack(uint32_t index);
  // Keeps the old events and zeroes new ones; 0 frees the array.
  void ResizeEvents(uint32_t count);
  bool Loops() const { return flags == 1 || flags == 2 || flags == 3; }
  // A copy with the following-script link left for the caller; with
  // shareKeys the tracks borrow this script's key lists.
  FEScript* Copy(bool shareKeys) const;

  uint32_t length = 0;
  int32_t time = 0;
  uint32_t flags = 0;
  FEScript* following = nullptr;
  uint32_t followingId = 0;
  uint32_t trackCount = 0;
  FETrack* tracks = nullptr;
  uint32_t eventCount = 0;
  FEEvent* events = nullptr;
  uint32_t id = 0;
};

// The value of a track at time t written into the property block at the
// track's offset (step or linear by its interpolation; others write nothing).
void FETrack_Evaluate(const FETrack& track, int32_t t, uint8_t* block);
// The first key of a capturing track becomes `current` less the base value
// (a rotation: current times the base's conjugate).
void FETrack_Capture(FETrack& track, const uint8_t* current);

// The slerp the tracks use, over quaternions (x, y, z, w).
void FEQuat_Slerp(const float q[4], const float r[4], float f, float out[4]);

// Pool counters (tests and benchmarks).
uint32_t FEScript_PoolUsed();
uint32_t FEKey_PoolUsed();
