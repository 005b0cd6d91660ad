#pragma once
// Engine objects: everything a package shows. Each carries a property block
// of its kind's size (from the slot pools) that its current script writes
// every step and the host reads when it draws, its message responses and
// its scripts. Groups own children; the kinds add a few fields of their own.

#include <cstdint>

#include "lib/cmn/feng/fe_list.h"
#include "lib/cmn/feng/fe_response.h"
#include "lib/cmn/feng/fe_script.h"
#include "lib/cmn/feng/fe_types.h"

// Object flag bits.
constexpr uint32_t FEOBJ_NO_AUTO_NAV = 0x80000;
constexpr uint32_t FEOBJ_INSTANCE = 0x100000;
constexpr uint32_t FEOBJ_CHANGED = 0x400000;
constexpr uint32_t FEOBJ_COLOR_RUNNING = 0x800000;
constexpr uint32_t FEOBJ_TRACKS_RUNNING = 0x1000000;
constexpr uint32_t FEOBJ_NEEDS_DRAW = 0x2000000;
constexpr uint32_t FEOBJ_NO_FOCUS = 0x4000000;
constexpr uint32_t FEOBJ_BUTTON = 0x10000000;
constexpr uint32_t FEOBJ_CHANGE_BITS = 0x3C00000;
constexpr uint32_t FEOBJ_LIVE_BITS = FEOBJ_CHANGED | FEOBJ_COLOR_RUNNING | FEOBJ_TRACKS_RUNNING;
constexpr uint16_t FERESOURCE_NONE = 0xFFFF;

class FEObject : public FEListNode {
 public:
  FEObject();
  ~FEObject() override;

  // A new object of the same kind: fresh id, zeroed block of the same size,
  // name, responses and scripts copied (with shareKeys the scripts' tracks
  // borrow this object's key lists), the current script's base applied.
  virtual FEObject* Clone(bool shareKeys) const;

  FEScript* FindScript(uint32_t scriptId) const;
  // Makes the script current; with restart or a different script its base
  // values are applied and its time set to 0. Null when there is none.
  FEScript* SetScript(uint32_t scriptId, bool restart);
  // Clears the current script's finished marks and captures the values of
  // its capturing tracks.
  void ApplyScriptBase();
  // "Init" current at time 0, its base applied, every change bit set.
  void Reset();

  // Property setters; ignored for kinds 256 and above. A value that differs
  // (by more than 1e-6 a component, 1 a colour channel) sets the changed bit;
  // the value is written (added when relative) into the block and into the
  // base key of every track animating the property.
  void SetVector(uint32_t propertyIndex, const float* value, bool relative);
  void SetColorProperty(uint32_t propertyIndex, const FEColor& value, bool relative);
  void SetPosition(const float value[3], bool relative) { SetVector(FEPROPERTY_POSITION, value, relative); }
  void SetSize(const float value[3], bool relative) { SetVector(FEPROPERTY_SIZE, value, relative); }
  void SetColor(const FEColor& value, bool relative) { SetColorProperty(FEPROPERTY_COLOR, value, relative); }

  // Property words; callers keep within propsSize (the reader refuses blocks
  // smaller than the base properties).
  float* Floats(uint32_t word) { return reinterpret_cast<float*>(props) + word; }
  const float* Floats(uint32_t word) const { return reinterpret_cast<const float*>(props) + word; }
  FEColor Color() const;
  bool AllocateBlock(uint32_t size);

  uint32_t id;
  uint32_t kind = 0;
  uint32_t flags = 0;
  uint16_t transformId = 0;
  uint16_t resourceIndex = FERESOURCE_NONE;
  uint32_t handleA = 0;
  uint32_t handleB = 0;
  uint8_t* props = nullptr;
  uint32_t propsSize = 0;
  FEList responses;
  FEList scripts;
  FEScript* current = nullptr;

 protected:
  // The base part of Clone into an object the kind made.
  void CopyInto(FEObject* copy, bool shareKeys) const;
};

// Kinds 1, 9 and 10 carry the "If" word; movies their play time.
class FEImage : public FEObject {
 public:
  FEObject* Clone(bool shareKeys) const override;
  uint32_t extra = 0;
};
class FEColoredImage : public FEImage {
 public:
  FEObject* Clone(bool shareKeys) const override;
};
class FEAnimImage : public FEImage {
 public:
  FEObject* Clone(bool shareKeys) const override;
};
class FESimpleImage : public FEObject {
 public:
  FEObject* Clone(bool shareKeys) const override;
};
class FEMovie : public FEObject {
 public:
  FEObject* Clone(bool shareKeys) const override;
  uint32_t playTime = 0;
};

struct FEWideString {
  FEWideString() = default;
  FEWideString(const FEWideString&) = delete;
  FEWideString& operator=(const FEWideString&) = delete;
  ~FEWideString() { delete[] text; }
  // Grows to n + 1 characters when the text is shorter than n.
  void Reserve(uint32_t n);
  void Assign(const uint16_t* wide);
  void AssignNarrow(const char* narrow);
  uint32_t Length() const;

  uint16_t* text = nullptr;
  uint32_t capacity = 0;
};

class FEString : public FEObject {
 public:
  ~FEString() override;
  FEObject* Clone(bool shareKeys) const override;
  // Copies the label, sets its hash, the changed bit, and tells the string
  // listener.
  void SetLabel(const char* text);
  void SetLabelHash(uint32_t hash);

  char* label = nullptr;
  uint32_t labelHash = FENAME_NONE;
  FEWideString wide;
  uint32_t layout[3] = {};
};

class FEGroup : public FEObject {
 public:
  // Without children (instances copy a group so); CloneWithChildren copies them.
  FEObject* Clone(bool shareKeys) const override;
  FEObject* CloneWithChildren(bool shareKeys) const;
  FEList children;
};


// Depth-first (the group before its children) over a list of objects.
FEObject* FEFindObjectById(const FEList& objects, uint32_t id);
FEObject* FEFindObjectByHash(const FEList& objects, uint32_t hash);
// Calls visit on every object, groups before their children; stops when it
// returns false, and then returns false.
template <class Visit>
bool FEVisitObjects(const FEList& objects, Visit&& visit) {
  for (FEObject* object = FEFirst<FEObject>(objects); object; object = FENext(object)) {
    if (!visit(object)) return false;
    if (object->kind == FE_GROUP) {
      if (auto* group = dynamic_cast<FEGroup*>(object); group && !FEVisitObjects(group->children, visit)) return false;
    }
  }
  return true;
}

// Listeners the host fills: every label change of a string, every object
// destroyed.
using FEStringListener = void (*)(FEString*);
using FEObjectListener = void (*)(FEObject*);
void FESetStringListener(FEStringListener listener);
void FESetObjectListener(FEObjectListener listener);
