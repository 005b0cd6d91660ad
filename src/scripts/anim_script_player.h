#pragma once
// The animation-script player: one script at a time, one step per
// simulation frame, between a start and an end frame.
//
// Body of an animation script (after its 72-byte header):
//   entity records (32-bit size, marker, track count, 12 unread bytes, kind,
//   selector, takes-the-request's-track flag, default track, 6-float
//   placement, the tracks, the entity trailer);
//   a track: 32-bit size, marker, segment count, first and last frame, 12
//   unread bytes, the segments;
//   a segment: 32-bit size, marker, start delay, last frame, segment player
//   index, channel count, channel mask, the event block (16-bit size,
//   marker, events of a 16-bit frame and code, code 1 with two bytes and a
//   16-bit argument), one channel block per set mask bit (16-bit size, 16
//   reserved bits, items of a 16-bit frame and type: 1 key with a float, 2
//   cubic with four floats and a 32-bit frame count, 0 the end), the
//   segment trailer;
//   the script trailer.
// Before a script plays, the whole body is bounded against the script's size
// and converted in place once; a script that breaks a bound does not play.

#include <cstddef>
#include <cstdint>

#include "platform/runtime/byte_cursor.h"
#include "scripts/script_records.h"

class CAnimScriptEntityPlayer;
class CControlSegmentPlayer;
class CDirPlayRequestList;

// What the director hands to a player.
struct ANIMSCRIPT_REQUEST {
  ANIMSCRIPT_HEADER* script;
  CAnimScriptEntityPlayer** entities;  // one per entity record; null = the player chooses
  uint32_t placement;
  int32_t track;  // -1 none
  int32_t start;
  int32_t end;
  int32_t entityId;  // -1 none
};

// What the player hands to an entity player.
struct ANIMSCRIPT_ENTITY_REQUEST {
  ANIMSCRIPT_ENTITY* entity;
  float placement[6];
  uint32_t result;
  int32_t entityId;
  int32_t track;  // -1 = the entity player chooses
};

// Bounds the body of a converted-or-not script against its size and, when
// convert is set, converts each record in place. False when a record breaks
// its parent's bound.
bool SCRIPT_WalkAnimScript(ANIMSCRIPT_HEADER* script, bool convert);
// Checks and converts the script once; false when it cannot be played.
bool SCRIPT_PrepareAnimScript(ANIMSCRIPT_HEADER* script);
// The first entity record, the next one; the track of an entity, the
// segment of a track.
ANIMSCRIPT_ENTITY* SCRIPT_FirstEntity(ANIMSCRIPT_HEADER* script);
ANIMSCRIPT_TRACK* SCRIPT_FirstTrack(ANIMSCRIPT_ENTITY* entity);
ANIMSCRIPT_SEGMENT* SCRIPT_FirstSegment(ANIMSCRIPT_TRACK* track);
template <typename T>
T* SCRIPT_NextBody(T* record) {
  return reinterpret_cast<T*>(reinterpret_cast<uint8_t*>(record) + record->size);
}

class CAnimScriptPlayer {
 public:
  // capacity: entity-player slots, -1 for 64.
  explicit CAnimScriptPlayer(int capacity = -1);
  virtual ~CAnimScriptPlayer();
  CAnimScriptPlayer(const CAnimScriptPlayer&) = delete;
  CAnimScriptPlayer& operator=(const CAnimScriptPlayer&) = delete;

  virtual CAnimScriptEntityPlayer* FindEntityPlayer(ANIMSCRIPT_ENTITY_REQUEST*) { return nullptr; }
  virtual void ReadTrailer(ByteCursor&) {}
  virtual void OnStarted(ANIMSCRIPT_HEADER*) {}
  virtual void OnFrame() {}
  virtual void OnStopped() {}
  virtual void BeforeEntityStart(CAnimScriptEntityPlayer*, ANIMSCRIPT_ENTITY_REQUEST*) {}
  // A random track below the entity's track count (-1 without tracks).
  virtual int PickTrack(const ANIMSCRIPT_ENTITY* entity);
  virtual void Place(float* /*placement*/, uint32_t* /*result*/, uint32_t /*value*/,
                     CAnimScriptEntityPlayer** /*entities*/) {}

  // Frames between start and end, or 0 when nothing started.
  int Play(const ANIMSCRIPT_REQUEST& request);
  int PlayPrepared(const ANIMSCRIPT_REQUEST& request, ANIMSCRIPT_ENTITY_REQUEST* prepared);
  int PlayNext(CDirPlayRequestList* list);
  // One simulation frame: the frames still to play, 0 once the script ended.
  int Update();
  void Stop();
  void SetRange(int start, int end);
  int PrepareEntityRequests(const ANIMSCRIPT_REQUEST& request, ANIMSCRIPT_ENTITY_REQUEST* requests);
  int GetEntityCount() const;
  CAnimScriptEntityPlayer* GetEntityPlayer(int i) const;
  bool IsIdle() const { return script_ == nullptr; }
  ANIMSCRIPT_HEADER* CurrentScript() const { return script_; }
  int CurrentFrame() const { return current_; }
  bool SkipFlag() const { return skip_; }
  void SetRandomTrack(bool random) { randomTrack_ = random; }
  int Capacity() const { return capacity_; }

 private:
  int Start(const ANIMSCRIPT_REQUEST& request, ANIMSCRIPT_ENTITY_REQUEST* prepared);
  void FillEntityRequest(ANIMSCRIPT_ENTITY_REQUEST* out, ANIMSCRIPT_ENTITY* entity, const ANIMSCRIPT_REQUEST& request,
                         const float* placement, uint32_t result);

  int capacity_;
  CAnimScriptEntityPlayer** slots_;
  ANIMSCRIPT_ENTITY_REQUEST* requests_;  // the entity requests of a plain play
  ANIMSCRIPT_HEADER* script_ = nullptr;
  int current_ = -1;
  int start_ = -1;
  int end_ = -1;
  bool skip_ = false;
  bool randomTrack_ = true;
};

class CAnimScriptEntityPlayer {
 public:
  virtual ~CAnimScriptEntityPlayer() = default;
  virtual void OnTracksRead(ByteCursor&) {}
  virtual void OnStart() {}
  virtual void OnTrackStarted(ANIMSCRIPT_ENTITY_REQUEST*, ANIMSCRIPT_TRACK*) {}
  virtual void OnFrame() {}
  virtual void OnSegmentStarted(CControlSegmentPlayer*) {}
  virtual void OnStopped() {}
  virtual int DefaultTrack(const ANIMSCRIPT_ENTITY* entity) { return entity->defaultTrack; }
  virtual int GetSegmentPlayerCount() = 0;
  virtual CControlSegmentPlayer* GetSegmentPlayer(int i) = 0;

  bool Start(ANIMSCRIPT_ENTITY_REQUEST* request);
  // One frame: true while the entity plays.
  bool Advance(bool skip);
  void Stop();
  bool IsPlaying() const { return entity_ != nullptr; }
  int SegmentIndex() const { return segmentIndex_; }

 private:
  bool NextSegment();
  CControlSegmentPlayer* SegmentPlayerOf(const ANIMSCRIPT_SEGMENT* segment);
  void Clear();

  ANIMSCRIPT_ENTITY* entity_ = nullptr;
  ANIMSCRIPT_TRACK* track_ = nullptr;
  ANIMSCRIPT_SEGMENT* segment_ = nullptr;
  int segmentIndex_ = -2;
  bool nextPending_ = false;
};

class CControlSegmentChannel {
 public:
  virtual ~CControlSegmentChannel() = default;
  virtual void Reset() = 0;
  virtual void BeginFrame() = 0;
  virtual void EndFrame() = 0;
  // Reads the item's payload from the cursor (which bounds it).
  virtual void ParseItem(int type, ByteCursor& payload) = 0;
  virtual void OnStop(int) {}

  // The channel block (null: no items).
  void SetStream(const uint8_t* block);
  void Advance(bool skip);
  void Stop(int flag);
  int Counter() const { return counter_; }

 private:
  const uint8_t* cursor_ = nullptr;
  const uint8_t* end_ = nullptr;
  int counter_ = -2;
};

// Keyed values and cubic segments over frames.
class CControlSegmentValueTrack : public CControlSegmentChannel {
 public:
  void Reset() override;
  void BeginFrame() override;
  void EndFrame() override;
  void ParseItem(int type, ByteCursor& payload) override;
  void AddDelta(float d);

  bool KeyHit() const { return keyHit_; }
  float KeyValue() const { return keyValue_; }
  float Delta() const { return delta_; }
  float Value() const { return value_; }
  bool CubicRunning() const { return cubicRunning_; }
  bool Changed() const { return changed_; }

 private:
  float previous_ = 0;
  bool keyHit_ = false;
  float keyValue_ = 0;
  float delta_ = 0;
  float value_ = 0;
  int cubicFirst_ = 0;
  int cubicEnd_ = 0;
  float cubic_[4] = {};
  bool cubicRunning_ = false;
  bool changed_ = false;
};

class CControlSegmentPlayer {
 public:
  explicit CControlSegmentPlayer(void* owner) : owner_(owner) {}
  virtual ~CControlSegmentPlayer() = default;
  virtual void Reset();
  virtual bool ReadTrailer(ByteCursor&) { return true; }
  virtual void OnSegmentStart(ANIMSCRIPT_SEGMENT*) {}
  virtual void BeforeFrame(bool) {}
  virtual void AfterFrame(bool) {}
  virtual void OnStop(int) {}
  virtual void OnEvent(int, int, int) {}
  virtual int GetChannelCount() = 0;
  virtual CControlSegmentChannel* GetChannel(int i) = 0;

  // True when the segment fits this player.
  bool StartSegment(ANIMSCRIPT_SEGMENT* segment, bool first);
  // One frame: true while the segment runs.
  bool Advance(bool skip);
  void Stop(int flag);
  void* Owner() const { return owner_; }
  ANIMSCRIPT_SEGMENT* Segment() const { return segment_; }
  int Counter() const { return counter_; }
  bool FirstSegment() const { return first_; }

 private:
  void FireEvents();

  void* owner_;
  ANIMSCRIPT_SEGMENT* segment_ = nullptr;
  const uint8_t* eventCursor_ = nullptr;
  const uint8_t* eventEnd_ = nullptr;
  int counter_ = -2;
  int delay_ = 0;
  bool first_ = false;
};
