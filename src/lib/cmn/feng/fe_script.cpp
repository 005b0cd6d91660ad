/*
 * Stores animation scripts as tracks of timed keys and evaluates a track at a time into an
 * object's property block. FETrack_Evaluate picks step or linear evaluation; the linear path
 * chooses two keys q and r and a fraction f, and combine blends them and applies the track's base.
 * FETrack_Capture does the reverse, rewriting the first key so that the blend starts from a
 * current value. A key list either owns its keys or borrows another list's, so readers go through
 * Resolve and Clear deletes only owned keys.
 */
#include "lib/cmn/feng/fe_script.h"

#include <cmath>
#include <cstring>

#include "lib/cmn/feng/fe_pool.h"
#include "lib/cmn/feng/fe_types.h"
#include "platform/math/vecmath.h"
#include "platform/text/name_hash.h"

namespace {

FEBlockPool g_scriptPool(sizeof(FEScript), 32);
FEBlockPool g_keyPool(sizeof(FEKey), 256);

// Relies on keys being in ascending time order. Past the last key it returns the tail, so the
// result is null only for an empty list.
const FEKey* firstAtOrAfter(const FEKeyList& list, int32_t t) {
  for (const FEKey* key = list.head; key; key = key->next)
    if (key->time >= t) return key;
  return list.tail;
}

// Values are raw bytes, so they are copied out rather than read through a cast pointer, which
// would depend on alignment.
void readFloats(const uint8_t* bytes, float* out, int count) { std::memcpy(out, bytes, sizeof(float) * count); }

void readInts(const uint8_t* bytes, int32_t* out, int count) { std::memcpy(out, bytes, sizeof(int32_t) * count); }

int componentCount(uint8_t type) {
  switch (type) {
    case FEVALUE_VECTOR2: return 2;
    case FEVALUE_VECTOR3: return 3;
    case FEVALUE_QUATERNION:
    case FEVALUE_COLOR: return 4;
    default: return 1;
  }
}

bool isIntegral(uint8_t type) { return type == FEVALUE_INT || type == FEVALUE_COLOR; }

// q + (r - q)·f + base, as the value's type forms it; f = 0 and 1 take q or
// r exactly.
void combine(const FETrack& track, const uint8_t* q, const uint8_t* r, float f, uint8_t* out) {
  const int n = componentCount(track.valueType);
  if (track.valueType == FEVALUE_QUATERNION) {
    float a[4], b[4], base[4], mixed[4];
    readFloats(q, a, 4);
    readFloats(r, b, 4);
    readFloats(track.base.value, base, 4);
    if (f == 0.0f) std::memcpy(mixed, a, sizeof(mixed));
    else if (f == 1.0f) std::memcpy(mixed, b, sizeof(mixed));
    else FEQuat_Slerp(a, b, f, mixed);
    float result[4];
    // The base is the second operand here and its conjugate is the second operand in
    // FETrack_Capture; the two must match for a captured rotation to come back.
    QUAT_Multiply(mixed, base, result);
    std::memcpy(out, result, track.valueSize);
    return;
  }
  if (isIntegral(track.valueType)) {
    int32_t a[4], b[4], base[4], result[4];
    readInts(q, a, n);
    readInts(r, b, n);
    readInts(track.base.value, base, n);
    for (int i = 0; i < n; ++i) {
      // The end cases stay in integers, since a float cannot hold every large int32 exactly. In
      // between, 0.5 is added before the truncating cast: from 0 to 10 at f = 0.26, 2.6 becomes
      // 3.1 and the step is 3.
      const int32_t step = f == 0.0f ? 0
                           : f == 1.0f ? b[i] - a[i]
                                       : static_cast<int32_t>(static_cast<float>(b[i] - a[i]) * f + 0.5f);
      result[i] = a[i] + step + base[i];
    }
    std::memcpy(out, result, track.valueSize);
    return;
  }
  float a[4], b[4], base[4], result[4];
  readFloats(q, a, n);
  readFloats(r, b, n);
  readFloats(track.base.value, base, n);
  for (int i = 0; i < n; ++i) {
    const float mixed = f == 0.0f ? a[i] : f == 1.0f ? b[i] : a[i] + (b[i] - a[i]) * f;
    result[i] = mixed + base[i];
  }
  std::memcpy(out, result, track.valueSize);
}

// Holds the latest key at or before t, without adding the base as the linear path does. With keys
// at 0, 10 and 20, t = 15 finds 20 and steps back to 10, while t = 25 stays on 20. A time before
// the first key gives that first key; a negative time or an empty list gives the base.
void evaluateStep(const FETrack& track, int32_t t, uint8_t* out) {
  const FEKeyList& keys = track.keys.Resolve();
  const FEKey* key = t < 0 || !keys.head ? &track.base : firstAtOrAfter(keys, t);
  if (key != &track.base && key->prev && key->time > t) key = key->prev;
  std::memcpy(out, key->value, track.valueSize);
}

void evaluateLinear(const FETrack& track, int32_t t, uint8_t* out) {
  const FEKeyList& keys = track.keys.Resolve();
  const uint8_t mode = track.timeMode & 0x7F;
  if (!keys.head || (mode != FETIME_CLAMP && mode != FETIME_LOOP && mode != FETIME_REFLECT)) {
    std::memcpy(out, track.base.value, track.valueSize);
    return;
  }
  const int32_t length = track.length;
  // Runs the second half backwards: with length 100, t = 130 reads the track at 70.
  if (mode == FETIME_REFLECT && t > length) t = 2 * length - t;
  const FEKey* q = nullptr;
  const FEKey* r = firstAtOrAfter(keys, t);
  // Outside loop mode, f stays 1 on an exact key, before the first key and after the last, so r's
  // value is taken unblended and the ends hold.
  float f = 1.0f;
  if (mode != FETIME_LOOP) {
    q = r->prev;
    if (q && t < r->time) f = static_cast<float>(t - q->time) / static_cast<float>(r->time - q->time);
    if (!q) q = r;
  } else if (r->time < t) {
    // Past the last key, the blend heads for the first key of the next round. With keys at 10 and
    // 90 and length 100, t = 95 gives (95 - 90) / (10 + 100 - 90) = 0.25.
    q = r;
    r = keys.head;
    f = static_cast<float>(t - q->time) / static_cast<float>(r->time + length - q->time);
  } else if (r->time == t) {
    q = r;
    f = 0.0f;
  } else if (r->prev) {
    q = r->prev;
    f = static_cast<float>(t - q->time) / static_cast<float>(r->time - q->time);
  } else {
    // Before the first key, the same gap is entered from the other side: in that example t = 5
    // gives (5 + 100 - 90) / 20 = 0.75, continuing the blend begun at the end of the round.
    q = firstAtOrAfter(keys, length);
    f = static_cast<float>(t + length - q->time) / static_cast<float>(r->time + length - q->time);
  }
  combine(track, q->value, r->value, f, out);
}

}  // namespace

void* FEKey::operator new(size_t) { return g_keyPool.Alloc(); }
void FEKey::operator delete(void* record) { g_keyPool.Free(record); }
void* FEScript::operator new(size_t) { return g_scriptPool.Alloc(); }
void FEScript::operator delete(void* record) { g_scriptPool.Free(record); }
uint32_t FEScript_PoolUsed() { return g_scriptPool.UsedCount(); }
uint32_t FEKey_PoolUsed() { return g_keyPool.UsedCount(); }

// A borrowed list may itself borrow, so the chain is followed to the list that owns the keys.
const FEKeyList& FEKeyList::Resolve() const {
  const FEKeyList* list = this;
  while (list->borrowed) list = list->borrowed;
  return *list;
}

// Adds at the tail without sorting, so callers must append in ascending time for the evaluators'
// search to work.
void FEKeyList::Append(FEKey* key) {
  key->prev = tail;
  key->next = nullptr;
  if (tail) tail->next = key;
  else head = key;
  tail = key;
}

void FEKeyList::Clear() {
  if (!borrowed) {
    while (head) {
      FEKey* next = head->next;
      delete head;
      head = next;
    }
  }
  borrowed = nullptr;
  head = tail = nullptr;
}

FEScript::~FEScript() {
  for (uint32_t i = 0; i < trackCount; ++i) tracks[i].keys.Clear();
  delete[] tracks;
  delete[] events;
}

// A null text leaves the id as it was.
void FEScript::SetScriptName(const char* text) {
  SetName(text);
  if (text) id = nameHash;
}

void FEScript::AllocateTracks(uint32_t count) {
  for (uint32_t i = 0; i < trackCount; ++i) tracks[i].keys.Clear();
  delete[] tracks;
  tracks = count ? new FETrack[count] : nullptr;
  trackCount = count;
}

// Opens a gap at index, which may equal trackCount to append. With three tracks and index 1, old
// tracks 0, 1, 2 land at 0, 2, 3. Key pointers move over with the tracks; no keys are duplicated.
FETrack* FEScript::InsertTrack(uint32_t index) {
  auto* grown = new FETrack[trackCount + 1];
  for (uint32_t i = 0, j = 0; i <= trackCount; ++i) {
    if (i == index) continue;
    grown[i] = tracks[j++];
  }
  delete[] tracks;
  tracks = grown;
  ++trackCount;
  return &tracks[index];
}

void FEScript::ResizeEvents(uint32_t count) {
  FEEvent* resized = count ? new FEEvent[count]() : nullptr;
  // Keeps the events that fit both sizes; added ones are value-initialised.
  if (resized && events) std::memcpy(resized, events, sizeof(FEEvent) * (count < eventCount ? count : eventCount));
  delete[] events;
  events = resized;
  eventCount = count;
}

FEScript* FEScript::Copy(bool shareKeys) const {
  auto* copy = new FEScript;
  copy->SetScriptName(name);
  // Without kept names the id stays the source's, so instances keep "Init".
  if (!name) copy->id = id;
  copy->length = length;
  copy->time = time;
  copy->flags = flags;
  // Carries over the followed script's id, not its pointer.
  copy->followingId = following ? following->id : followingId;
  copy->AllocateTracks(trackCount);
  for (uint32_t i = 0; i < trackCount; ++i) {
    const FETrack& from = tracks[i];
    FETrack& to = copy->tracks[i];
    to.valueType = from.valueType;
    to.valueSize = from.valueSize;
    to.interpolation = from.interpolation;
    to.timeMode = from.timeMode;
    to.length = from.length;
    to.offset = from.offset;
    to.base.time = from.base.time;
    std::memcpy(to.base.value, from.base.value, sizeof(to.base.value));
    if (shareKeys || from.keys.borrowed) {
      // Sharing points into this script's track array, so the source and that array must stay in
      // place while the copy is used. Without sharing, an already borrowed list is borrowed again
      // from the same lender, leaving the copy independent of this script; only owned keys are
      // duplicated below.
      to.keys.borrowed = shareKeys ? &from.keys : from.keys.borrowed;
      continue;
    }
    for (const FEKey* key = from.keys.head; key; key = key->next) {
      auto* k = new FEKey;
      k->time = key->time;
      std::memcpy(k->value, key->value, sizeof(k->value));
      to.keys.Append(k);
    }
  }
  copy->ResizeEvents(eventCount);
  if (eventCount) std::memcpy(copy->events, events, sizeof(FEEvent) * eventCount);
  return copy;
}

void FETrack_Evaluate(const FETrack& track, int32_t t, uint8_t* block) {
  // The offset counts 4-byte words: offset 3 writes at byte 12. An interpolation handled by
  // neither branch leaves the block untouched.
  uint8_t* out = block + size_t{track.offset} * 4;
  if (track.interpolation == FEINTERP_STEP) evaluateStep(track, t, out);
  else if (track.interpolation == FEINTERP_LINEAR || track.interpolation == FEINTERP_LINEAR_CAPTURE)
    evaluateLinear(track, t, out);
}

void FETrack_Capture(FETrack& track, const uint8_t* current) {
  FEKeyList& keys = track.keys;
  // Borrowed keys belong to another list, and writing here would change every script that shares
  // them.
  if (keys.borrowed || !keys.head || track.valueSize == 0 || track.valueSize != FEValueSize(track.valueType)) return;
  uint8_t* first = keys.head->value;
  const int n = componentCount(track.valueType);
  if (track.valueType == FEVALUE_QUATERNION) {
    float value[4], base[4], result[4];
    readFloats(current, value, 4);
    readFloats(track.base.value, base, 4);
    const float conjugate[4] = {-base[0], -base[1], -base[2], base[3]};
    QUAT_Multiply(value, conjugate, result);
    std::memcpy(first, result, sizeof(result));
  } else if (isIntegral(track.valueType)) {
    int32_t value[4], base[4];
    readInts(current, value, n);
    readInts(track.base.value, base, n);
    // Evaluation adds the base back, so it is taken off here: a current 7 with base 2 stores 5,
    // and the first key then yields 7.
    for (int i = 0; i < n; ++i) value[i] -= base[i];
    std::memcpy(first, value, sizeof(int32_t) * n);
  } else if (track.valueType != FEVALUE_BYTE) {
    float value[4], base[4];
    readFloats(current, value, n);
    readFloats(track.base.value, base, n);
    for (int i = 0; i < n; ++i) value[i] -= base[i];
    std::memcpy(first, value, sizeof(float) * n);
  }
}

void FEQuat_Slerp(const float q[4], const float r[4], float f, float out[4]) {
  float to[4] = {r[0], r[1], r[2], r[3]};
  float d = q[0] * r[0] + q[1] * r[1] + q[2] * r[2] + q[3] * r[3];
  // A quaternion and its negation are the same rotation; flipping one when the dot product is
  // negative takes the shorter arc.
  if (d < 0.0f) {
    for (float& c : to) c = -c;
    d = -d;
  }
  // Close to 1, sin(theta) nears 0 and the division loses accuracy, and rounding may push d above
  // 1, outside the domain of acos. Those cases use the normalised straight blend below.
  if (d < 0.999f) {
    const float theta = std::acos(d);
    const float s = std::sin(theta);
    const float a = std::sin((1.0f - f) * theta), b = std::sin(f * theta);
    for (int i = 0; i < 4; ++i) out[i] = (q[i] * a + to[i] * b) / s;
    return;
  }
  float lengthSquared = 0.0f;
  for (int i = 0; i < 4; ++i) {
    out[i] = q[i] + (to[i] - q[i]) * f;
    lengthSquared += out[i] * out[i];
  }
  const float inverse = 1.0f / std::sqrt(lengthSquared);
  if (inverse <= 0.00001f) {
    out[0] = out[1] = out[2] = 0.0f;
    out[3] = 1.0f;
    return;
  }
  for (int i = 0; i < 4; ++i) out[i] *= inverse;
}
