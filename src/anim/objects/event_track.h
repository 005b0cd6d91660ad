#pragma once
// The event track (type 1): keys ascending by time, each naming an event id;
// as the animation's time passes a key, the handler of its id is called.
//
// Block: +0 16-bit type (1), +2 16-bit info, +4 32-bit key count k, then k
// keys of 16 bytes: +0 32-bit event id, +4 float time in frames, +8 and +12
// two 32-bit words for the handler.

#include <cstdint>

#include "anim/pool/anim_object.h"

namespace QXGLAnim {

constexpr uint32_t kEventKeyBytes = 16;
// Handler tables are indexed by event id and hold this many entries; keys
// with a higher id fire nothing.
constexpr uint32_t kEventHandlerSlots = 18;

// One entry of a handler table: called with the current time, the key and
// the caller's context.
class EventHandler {
 public:
  virtual void Handle(float now, const uint8_t* key, void* context) = 0;

 protected:
  ~EventHandler() = default;
};

class EventTrack : public AnimObject {
 public:
  EventTrack() : AnimObject(kEventTrack) {}

  // The key count fits in the block.
  static bool Check(const uint8_t* block, const DataBounds& bounds);

  // Fires the keys between the two times with context 0. target.memory is
  // the handler table (kEventHandlerSlots entries of EventHandler*).
  void Evaluate(float previous, float time, const Target& target) override;
  // handlers: kEventHandlerSlots entries of EventHandler*, null to skip an id.
  bool FireEvents(float previous, float time, void* const* handlers, void* context) override;
  void SetData(const uint8_t* block) override;

  uint32_t Cursor() const { return cursor; }

 private:
  uint32_t KeyCount() const { return data ? Read32(data + 4) : 0; }
  const uint8_t* Key(uint32_t i) const { return data + 8 + i * kEventKeyBytes; }
  float KeyTime(uint32_t i) const { return ReadFloat(Key(i) + 4); }
  void Fire(uint32_t i, float now, void* const* handlers, void* context) const;

  uint32_t cursor = 0;
  float lastTime = 0.0f;
};

}  // namespace QXGLAnim
