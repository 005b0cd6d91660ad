/*
 * Builds, copies, alters and destroys the engine's objects. A property write goes both into the
 * object's block and into the base values of the tracks that animate it, in all its scripts, so
 * that the two agree on the new value. Cloning is split: each kind makes its own type, CopyInto
 * fills the shared part, and the kind then adds its own fields. Ids come from one counter, and the
 * two listeners are single global slots that hear of label changes and destruction.
 */
#include "lib/cmn/feng/fe_object.h"

#include <cmath>
#include <cstdlib>
#include <cstring>

#include "lib/cmn/feng/fe_package_reader.h"
#include "lib/cmn/feng/fe_pool.h"
#include "platform/text/name_hash.h"

namespace {

uint32_t g_nextObjectId = 1;
FEStringListener g_stringListener = nullptr;
FEObjectListener g_objectListener = nullptr;

// Every track of every script that animates the word offset, given its new base value.
template <class Write>
void forTracksAt(FEObject& object, uint32_t wordOffset, Write&& write) {
  // Offsets count 32-bit words, not bytes. Scripts that are not current are walked too, so a later
  // switch starts from the new base.
  for (FEScript* script = FEFirst<FEScript>(object.scripts); script; script = FENext(script)) {
    for (uint32_t i = 0; i < script->trackCount; ++i) {
      FETrack& track = script->tracks[i];
      if (track.offset != wordOffset) continue;
      write(track);
      track.SetFinished(false);
    }
  }
}

}  // namespace

void FESetStringListener(FEStringListener listener) { g_stringListener = listener; }
void FESetObjectListener(FEObjectListener listener) { g_objectListener = listener; }

FEObject::FEObject() : id(g_nextObjectId++) {}

// The listener runs first, while the block, scripts and responses still exist. The derived part is
// already gone by then, so a string's label and wide text can no longer be read.
FEObject::~FEObject() {
  if (g_objectListener) g_objectListener(this);
  FESlotPool_Free(props, propsSize);
}

// The old block is returned under its old size before the new one is requested, and its contents
// are not carried over. On failure the block is null with size 0; a request for 0 bytes counts as
// success.
bool FEObject::AllocateBlock(uint32_t size) {
  FESlotPool_Free(props, propsSize);
  props = static_cast<uint8_t*>(FESlotPool_Alloc(size));
  propsSize = props ? size : 0;
  return props != nullptr || size == 0;
}

FEColor FEObject::Color() const {
  FEColor c{};
  if (props) std::memcpy(&c, props, sizeof(c));
  return c;
}

// The copy must be freshly made, since responses and scripts are appended to whatever it holds.
void FEObject::CopyInto(FEObject* copy, bool shareKeys) const {
  copy->kind = kind;
  copy->flags = flags;
  copy->transformId = transformId;
  copy->resourceIndex = resourceIndex;
  copy->handleA = handleA;
  copy->AllocateBlock(propsSize);
  copy->SetName(name);
  for (const FEMessageResponse* r = FEFirst<FEMessageResponse>(responses); r; r = FENext(r))
    if (FEMessageResponse* response = r->Copy()) copy->responses.Append(response);
  for (const FEScript* s = FEFirst<FEScript>(scripts); s; s = FENext(s)) copy->scripts.Append(s->Copy(shareKeys));
  // The links between scripts are resolved in a second pass because a script may be followed by
  // one later in the list. They are looked up by id in the copy, so that it never points into the
  // source's scripts; a followingId of 0 means no follower.
  for (FEScript* s = FEFirst<FEScript>(copy->scripts); s; s = FENext(s)) {
    s->following = s->followingId ? copy->FindScript(s->followingId) : nullptr;
    if (current && s->id == current->id && !copy->current) copy->current = s;
  }
  if (copy->current) copy->ApplyScriptBase();
}

FEObject* FEObject::Clone(bool shareKeys) const {
  auto* copy = new FEObject;
  CopyInto(copy, shareKeys);
  return copy;
}

FEScript* FEObject::FindScript(uint32_t scriptId) const {
  for (FEScript* s = FEFirst<FEScript>(scripts); s; s = FENext(s))
    if (s->id == scriptId) return s;
  return nullptr;
}

// An unknown id returns before anything changes, so the running script goes on. Asking for the
// current script without restart leaves its time alone.
FEScript* FEObject::SetScript(uint32_t scriptId, bool restart) {
  FEScript* script = FindScript(scriptId);
  if (!script) return nullptr;
  if (restart || script != current) {
    current = script;
    ApplyScriptBase();
    script->time = 0;
  }
  return script;
}

void FEObject::ApplyScriptBase() {
  if (!current) return;
  for (uint32_t i = 0; i < current->trackCount; ++i) {
    FETrack& track = current->tracks[i];
    track.SetFinished(false);
    // The offset is in words and the size in bytes: offset 3 with a 12-byte value needs a block of
    // at least 24. Widening to size_t first keeps a large offset from wrapping round and passing
    // the test.
    const bool inside = props && (size_t{track.offset} * 4 + track.valueSize <= propsSize);
    if (inside && (track.interpolation == FEINTERP_LINEAR_CAPTURE || track.interpolation == FEINTERP_CAPTURE))
      FETrack_Capture(track, props + size_t{track.offset} * 4);
  }
}

// Without an "Init" script the current one stays as it is, but the change bits are set all the
// same.
void FEObject::Reset() {
  SetScript(FESCRIPT_INIT, true);
  flags |= FEOBJ_CHANGE_BITS;
}

// value must hold as many floats as the property's type has. Colours are turned away here and go
// through SetColorProperty.
void FEObject::SetVector(uint32_t propertyIndex, const float* value, bool relative) {
  uint8_t type = 0;
  if (kind >= 256 || propertyIndex >= FEPROPERTY_COUNT || !FEPropertyType(kind, propertyIndex, &type)) return;
  if (type == FEVALUE_COLOR) return;
  const uint32_t word = FEPROPERTY_OFFSETS[propertyIndex];
  const uint32_t size = FEValueSize(type);
  if (!props || word * 4 + size > propsSize) return;
  const int n = static_cast<int>(size / 4);
  float* block = Floats(word);
  bool changed = false;
  for (int i = 0; i < n; ++i) {
    // A relative value is itself the difference. With 5 in the block, a relative 2 differs by 2
    // and gives 7, while an absolute 2 differs by -3 and gives 2. A difference too small to set
    // the flag is still written.
    const float difference = relative ? value[i] : value[i] - block[i];
    if (std::fabs(difference) > 1e-6f) changed = true;
    block[i] = relative ? block[i] + value[i] : value[i];
  }
  if (changed) flags |= FEOBJ_CHANGED;
  // A relative change is added to each track's own base, not copied from the block, as the two can
  // hold different values.
  forTracksAt(*this, word, [&](FETrack& track) {
    float base[4];
    std::memcpy(base, track.base.value, size);
    for (int i = 0; i < n; ++i) base[i] = relative ? base[i] + value[i] : value[i];
    std::memcpy(track.base.value, base, size);
  });
}

void FEObject::SetColorProperty(uint32_t propertyIndex, const FEColor& value, bool relative) {
  uint8_t type = 0;
  if (kind >= 256 || propertyIndex >= FEPROPERTY_COUNT || !FEPropertyType(kind, propertyIndex, &type)) return;
  if (type != FEVALUE_COLOR) return;
  const uint32_t word = FEPROPERTY_OFFSETS[propertyIndex];
  if (!props || word * 4 + sizeof(FEColor) > propsSize) return;
  FEColor current;
  std::memcpy(&current, props + word * 4, sizeof(current));
  // A channel that differs by exactly 1 is written without setting the changed bit.
  const FEColor difference = relative ? value : FEColor_Subtract(value, current);
  if (std::abs(difference.b) > 1 || std::abs(difference.g) > 1 || std::abs(difference.r) > 1 ||
      std::abs(difference.a) > 1)
    flags |= FEOBJ_CHANGED;
  const FEColor written = relative ? FEColor_Add(current, value) : value;
  std::memcpy(props + word * 4, &written, sizeof(written));
  forTracksAt(*this, word, [&](FETrack& track) {
    FEColor base;
    std::memcpy(&base, track.base.value, sizeof(base));
    base = relative ? FEColor_Add(base, value) : value;
    std::memcpy(track.base.value, &base, sizeof(base));
  });
}

FEObject* FEImage::Clone(bool shareKeys) const {
  auto* copy = new FEImage;
  CopyInto(copy, shareKeys);
  copy->extra = extra;
  return copy;
}

// Each derived kind needs its own override even when the body looks the same; the inherited one
// would make a plain FEImage.
FEObject* FEColoredImage::Clone(bool shareKeys) const {
  auto* copy = new FEColoredImage;
  CopyInto(copy, shareKeys);
  copy->extra = extra;
  return copy;
}

FEObject* FEAnimImage::Clone(bool shareKeys) const {
  auto* copy = new FEAnimImage;
  CopyInto(copy, shareKeys);
  copy->extra = extra;
  return copy;
}

FEObject* FESimpleImage::Clone(bool shareKeys) const {
  auto* copy = new FESimpleImage;
  CopyInto(copy, shareKeys);
  return copy;
}

FEObject* FEMovie::Clone(bool shareKeys) const {
  auto* copy = new FEMovie;
  CopyInto(copy, shareKeys);
  copy->playTime = playTime;
  return copy;
}

// Capacity counts the terminator, hence n + 1. The new buffer is zero-filled, and the old text
// fits because it is shorter than n whenever this point is reached with a text.
void FEWideString::Reserve(uint32_t n) {
  if (Length() >= n && text) return;
  auto* grown = new uint16_t[size_t{n} + 1]();
  if (text) std::memcpy(grown, text, sizeof(uint16_t) * (Length() + 1));
  delete[] text;
  text = grown;
  capacity = n + 1;
}

// The scan is bounded by the capacity as well as by the terminator.
uint32_t FEWideString::Length() const {
  uint32_t n = 0;
  if (text)
    while (n < capacity && text[n]) ++n;
  return n;
}

// The source must be non-null and end in a zero. A buffer that is large enough is reused: two
// characters need a capacity of 3.
void FEWideString::Assign(const uint16_t* wide) {
  uint32_t n = 0;
  while (wide[n]) ++n;
  if (capacity < n + 1) {
    delete[] text;
    text = new uint16_t[size_t{n} + 1];
    capacity = n + 1;
  }
  std::memcpy(text, wide, sizeof(uint16_t) * (n + 1));
}

void FEWideString::AssignNarrow(const char* narrow) {
  const uint32_t n = static_cast<uint32_t>(std::strlen(narrow));
  if (capacity < n + 1) {
    delete[] text;
    text = new uint16_t[size_t{n} + 1];
    capacity = n + 1;
  }
  // The bound includes n, which copies the terminator. The cast to unsigned keeps high bytes from
  // sign-extending: 0xE9 becomes 0x00E9, not 0xFFE9.
  for (uint32_t i = 0; i <= n; ++i) text[i] = static_cast<unsigned char>(narrow[i]);
}

FEString::~FEString() { delete[] label; }

// The old label is freed before the text is read, so the text must not be this string's own label.
void FEString::SetLabel(const char* text) {
  delete[] label;
  label = nullptr;
  if (text) {
    const size_t length = std::strlen(text);
    label = new char[length + 1];
    std::memcpy(label, text, length + 1);
  }
  labelHash = NameHash(text);
  flags |= FEOBJ_CHANGED;
  if (g_stringListener) g_stringListener(this);
}

// The label text is left as it was; only the hash changes.
void FEString::SetLabelHash(uint32_t hash) {
  labelHash = hash;
  flags |= FEOBJ_CHANGED;
  if (g_stringListener) g_stringListener(this);
}

FEObject* FEString::Clone(bool shareKeys) const {
  auto* copy = new FEString;
  CopyInto(copy, shareKeys);
  // Both setters call the string listener, which therefore sees the copy before its layout and
  // wide text are filled in.
  if (label) copy->SetLabel(label);
  else copy->SetLabelHash(labelHash);
  std::memcpy(copy->layout, layout, sizeof(layout));
  if (wide.text) copy->wide.Assign(wide.text);
  // Reserve adds the terminator itself, so a capacity of 32 is requested as 31. The comparison
  // ensures that the source's capacity is above 0 before 1 is taken off.
  if (copy->wide.capacity < wide.capacity) copy->wide.Reserve(wide.capacity - 1);
  return copy;
}

FEObject* FEGroup::Clone(bool shareKeys) const {
  auto* copy = new FEGroup;
  CopyInto(copy, shareKeys);
  return copy;
}

FEObject* FEGroup::CloneWithChildren(bool shareKeys) const {
  auto* copy = static_cast<FEGroup*>(Clone(shareKeys));
  for (const FEObject* child = FEFirst<FEObject>(children); child; child = FENext(child)) {
    // A nested group's plain Clone would drop its children, so groups recurse and other kinds are
    // cloned directly.
    const auto* group = dynamic_cast<const FEGroup*>(child);
    copy->children.Append(group ? group->CloneWithChildren(shareKeys) : child->Clone(shareKeys));
  }
  return copy;
}

// The caller owns the result. Kind 0 gives null, and a kind without a class of its own becomes a
// plain FEObject that still carries its number.
FEObject* FEPackageReader::CreateObject(uint32_t kind, uint32_t blockSize) {
  FEObject* object = nullptr;
  switch (kind) {
    case 0: return nullptr;
    case FE_IMAGE: object = new FEImage; break;
    case FE_STRING: object = new FEString; break;
    case FE_GROUP: object = new FEGroup; break;
    case FE_MOVIE: object = new FEMovie; break;
    case FE_CBV_IMAGE: object = new FEColoredImage; break;
    case FE_ANIM_IMAGE: object = new FEAnimImage; break;
    case FE_SIMPLE_IMAGE: object = new FESimpleImage; break;
    default: object = new FEObject; break;
  }
  object->kind = kind;
  object->AllocateBlock(blockSize);
  return object;
}

FEObject* FEFindObjectById(const FEList& objects, uint32_t id) {
  FEObject* found = nullptr;
  FEVisitObjects(objects, [&](FEObject* object) {
    if (object->id == id) found = object;
    // Returning false stops the walk, so the first match in depth-first order wins.
    return found == nullptr;
  });
  return found;
}

// Hashes need not be unique: of several objects with the same hash, the first one visited is
// returned.
FEObject* FEFindObjectByHash(const FEList& objects, uint32_t hash) {
  FEObject* found = nullptr;
  FEVisitObjects(objects, [&](FEObject* object) {
    if (object->nameHash == hash) found = object;
    return found == nullptr;
  });
  return found;
}
