#pragma once
// The collision library object: its allocator, the pool of contact records,
// the contact lists sorted by time and the two tables of test routines (the
// library's geometric tests and the rigid-body engine's pair tests).

#include <cstddef>
#include <cstdint>

#include "geomlib/core/shape.h"
#include "platform/math/vecmath.h"
#include "platform/runtime/intrusive_list.h"

namespace GEOMLIB {

// Where the library takes shapes and the contact pool from.
class IAllocator {
 public:
  virtual ~IAllocator() = default;
  // A block of size bytes, or null; tag says what it is for ("GEOMLIB::<class> new").
  virtual void* Allocate(std::size_t size, const char* tag) = 0;
  virtual void Free(void* block) = 0;
};

// The allocator handed to CGeomLib::Init, null before.
IAllocator* Allocator();
// The allocator of the "MP_GEOMLIB" memory category.
IAllocator* MatchAllocator();

// The depth of a contact whose test did not compute one.
constexpr float kDepthNotComputed = -123456792.0f;

class CContact {
 public:
  virtual ~CContact() = default;

  CContact* next = nullptr;
  CContact* previous = nullptr;
  float time = 0.0f;  // when the shapes touch; its meaning per test is in intersect/shape_tests.h
  CGeomShape* shapeA = nullptr;
  CGeomShape* shapeB = nullptr;
  CPhysicsBody* bodyA = nullptr;
  CPhysicsBody* bodyB = nullptr;
  const CGeomMaterial* materialA = nullptr;
  const CGeomMaterial* materialB = nullptr;
  Vector3 point{};             // world, as a rule on the surface of B
  Vector3 pointOnA{};          // the point of A deepest toward B
  Vector3 pointOnB{};          // the point of B deepest toward A
  Vector3 relativeVelocity{};  // velocity of body A minus that of body B
  Vector4 plane{};             // unit normal from B toward A and d: n·p + d = 0
  float depth = kDepthNotComputed;
  float normalSpeed = 0.0f;
};

// Contacts sorted by time, earliest first; contacts with equal times keep the
// order in which they were inserted.
class CContactList : public IntrusiveList<CContact> {
 public:
  // Walks back from the tail: a test's contacts mostly come in time order.
  void Insert(CContact* contact) {
    CContact* after = tail;
    while (after && after->time > contact->time) after = after->previous;
    InsertAfter(after, contact);
  }
  // Unlinks the contact and returns it to the library's free list.
  bool Remove(CContact* contact);
  // Returns every contact to the library's free list at once.
  void Release();
  // Inserts every contact of other in time order and empties other.
  void MoveFrom(CContactList& other);
  // Returns every contact whose normal has a dot product of 0 or more with v.
  void DropSeparating(const Vector3& v);
  // The head when the list holds more than `before` contacts, else null: what
  // a test over several shapes returns.
  CContact* HeadIfGrown(int32_t before) const { return count > before ? head : nullptr; }
};

// Turns a name of a geometry image into a value: kind 0 a bone name into a
// bone index (value), kind 1 a material name into a material, kind 2 a shape
// name into the shape's id (value). True on success.
using ResolveName = bool (*)(int kind, const char* name, int32_t* value, const CGeomMaterial** material);

using GeomTest = CContact* (*)(CGeomShape* a, CGeomShape* b, CContactList* list);
using PairTest = CContact* (*)(CGeomShape* a, CGeomShape* b, CContactList* list, CPhysicsBody* bodyA,
                               CPhysicsBody* bodyB);

class CGeomLib {
 public:
  // Stores the allocator, clears both tables, allocates n contacts and
  // registers the geometric tests.
  void Init(IAllocator* allocator, int n);
  // Frees the pool and the library object; the next GeomLib() makes a new one.
  void Shutdown();
  // Takes back every contact at once; the next contact is the pool's first.
  void ResetContacts();
  // A contact record with bodies and materials cleared and no depth, or null
  // when the pool is used up until the next reset. Inline: every test that
  // finds a touch takes one.
  CContact* NewContact() {
    CContact* contact = freeList.PopFront();
    if (!contact) {
      if (!pool || cursor == pool + n) return nullptr;
      contact = cursor++;
    }
    contact->next = contact->previous = nullptr;
    ++inUse;
    contact->bodyA = contact->bodyB = nullptr;
    contact->materialA = contact->materialB = nullptr;
    contact->depth = kDepthNotComputed;
    return contact;
  }
  // Puts a returned contact on the front of the free list.
  void PushFree(CContact* contact);
  // Moves a whole list to the end of the free list.
  void AppendFree(IntrusiveList<CContact>& list);

  // Reads a geometry image of size bytes in place and returns its root shape,
  // or null. The image must lie in the game heap (addresses below 4 GB), stay
  // loaded while its shapes live, and is read once: a second read, and an
  // image with any offset, count or record out of order, is refused with a
  // debug print and left as it was.
  CGeomShape* LoadImage(void* image, std::size_t size, bool allowCopies, ResolveName resolve);
  ResolveName Resolver() const { return resolve; }
  // The slot of a material in the table where mesh faces keep theirs (slot 0
  // the default material). The table holds kMaterialSlots materials until
  // the next Init: a material beyond them is refused with a debug print and
  // gets slot 0.
  uint32_t MaterialSlot(const CGeomMaterial* material);
  // The material of a slot; the default one for a slot not in the table.
  const CGeomMaterial* SlotMaterial(uint32_t slot) const;
  static constexpr uint32_t kMaterialSlots = 256;

  // How many bytes the last LoadImage's check examined.
  uint64_t ImageCheckWork() const { return checkWork; }

  void ClearTests();
  void SetGeomTest(int kindA, int kindB, GeomTest test);
  void SetPairTest(int kindA, int kindB, PairTest test);
  // The library's own geometric tests.
  void RegisterGeomTests();

  static GeomTest GeomTestFor(int kindA, int kindB);
  static PairTest PairTestFor(int kindA, int kindB);

  bool IsInitialised() const { return initialised; }
  int ContactPool() const { return n; }
  int ContactsInUse() const { return inUse; }
  int ResetCount() const { return resets; }
  CContact* PoolRecord(int index) const { return pool + index; }

 private:
  CContact* pool = nullptr;
  int32_t n = 0;
  CContact* cursor = nullptr;
  int32_t inUse = 0;
  IntrusiveList<CContact> freeList;  // its count is not kept: inUse counts
  ResolveName resolve = nullptr;
  bool initialised = false;
  int resets = 0;
  uint64_t checkWork = 0;
  const CGeomMaterial* materials[kMaterialSlots] = {};
  uint32_t materialCount = 0;
};

namespace detail {
extern CGeomLib* g_library;
CGeomLib* MakeLibrary();
}  // namespace detail

// The one library object, made on first use; null only when it could not be allocated.
inline CGeomLib* GeomLib() { return detail::g_library ? detail::g_library : detail::MakeLibrary(); }

}  // namespace GEOMLIB
