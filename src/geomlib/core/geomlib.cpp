/*
 * Keeps the contact pool, the material table and the test tables of the collision library. Init
 * fills the pool and registers the geometric tests; contacts are then taken from the free list or,
 * when that is empty, from the unused rest of the pool. Contact lists give their records back to
 * the free list, and ResetContacts reclaims the whole pool at once. Pairs without a registered
 * test get a stub that reports no contact, so callers need no null check after the library is
 * made.
 */
#include "geomlib/core/geomlib.h"

#include <new>

#include "platform/memory/heap.h"
#include "platform/memory/memory.h"
#include "platform/runtime/print.h"

namespace GEOMLIB {

namespace detail {
CGeomLib* g_library = nullptr;
}  // namespace detail

using detail::g_library;

namespace {

IAllocator* g_allocator = nullptr;

CContact* NoGeomTest(CGeomShape*, CGeomShape*, CContactList*) { return nullptr; }
CContact* NoPairTest(CGeomShape*, CGeomShape*, CContactList*, CPhysicsBody*, CPhysicsBody*) { return nullptr; }

// The order of the kinds matters: (A, B) and (B, A) are separate entries, and setting one does not
// set the other.
GeomTest g_geomTests[kShapeKinds * kShapeKinds];
PairTest g_pairTests[kShapeKinds * kShapeKinds];

// Row A, column B: kinds 2 and 3 give 2 * kShapeKinds + 3. The narrowing matches inTable, so the
// check and the index see the same kinds.
int tableIndex(int kindA, int kindB) {
  return static_cast<uint8_t>(kindA) * kShapeKinds + static_cast<uint8_t>(kindB);
}

bool inTable(int kindA, int kindB) {
  return static_cast<uint8_t>(kindA) < kShapeKinds && static_cast<uint8_t>(kindB) < kShapeKinds;
}

// The pool block: the record count in front of the records, padded so that the
// records stay aligned.
constexpr std::size_t kPoolPrefix = alignof(CContact) > 4 ? alignof(CContact) : 4;

class MatchCategoryAllocator : public IAllocator {
 public:
  void* Allocate(std::size_t size, const char* tag) override {
    // NSMEM_alloc is given a signed 32-bit size, so anything larger is refused before the cast.
    if (size > 0x7fffffff) return nullptr;
    return NSMEM_alloc(tag, static_cast<int32_t>(size), MEMCAT_GEOMLIB);
  }
  void Free(void* block) override { MEM_free(block); }
};

}  // namespace

IAllocator* Allocator() { return g_allocator; }

IAllocator* MatchAllocator() {
  static MatchCategoryAllocator allocator;
  return &allocator;
}

void CGeomLib::Init(IAllocator* allocator, int count) {
  g_allocator = allocator;
  ClearTests();
  // An earlier pool is left to its allocator: Shutdown frees it, and the
  // memory category that holds it is released as a whole.
  pool = nullptr;
  n = count > 0 ? count : 0;
  void* block = nullptr;
  if (n > 0 && allocator) {
    block = allocator->Allocate(kPoolPrefix + sizeof(CContact) * static_cast<std::size_t>(n), "GEOMLIB::CContact new[]");
  }
  if (!block) {
    if (n > 0) PRINT_print(PRINT_3D, "GEOMLIB::CGeomLib::Init: no room for the contact pool\n");
    // With n at 0 and no pool, NewContact returns null and Shutdown has nothing to free.
    n = 0;
  } else {
    *static_cast<int32_t*>(block) = n;
    pool = reinterpret_cast<CContact*>(static_cast<char*>(block) + kPoolPrefix);
    for (int i = 0; i < n; ++i) new (pool + i) CContact();
  }
  cursor = pool;
  inUse = 0;
  freeList.Clear();
  materialCount = 0;
  initialised = true;
  // Has to follow ClearTests, which would wipe the registrations. Pair tests set before Init are
  // lost as well.
  RegisterGeomTests();
}

// The block starts kPoolPrefix bytes before the first record, and that address is what the
// allocator must get back.
void CGeomLib::Shutdown() {
  if (pool) {
    for (int i = 0; i < n; ++i) pool[i].~CContact();
    void* block = reinterpret_cast<char*>(pool) - kPoolPrefix;
    if (g_allocator) g_allocator->Free(block);
  }
  pool = cursor = nullptr;
  n = 0;
  if (g_library == this) {
    g_library = nullptr;
    // The object is gone after this, so no member may be used from here on.
    delete this;
  }
}

// Records are reused from the first one on, so lists filled before the reset must not be used
// afterwards. Materials and tests stay.
void CGeomLib::ResetContacts() {
  cursor = pool;
  inUse = 0;
  freeList.Clear();
  ++resets;
}

void CGeomLib::PushFree(CContact* contact) {
  freeList.PushFront(contact);
  --inUse;
}

void CGeomLib::AppendFree(IntrusiveList<CContact>& list) {
  // Taken in one step from the list's own count, which therefore has to be right when the list is
  // handed over.
  inUse -= list.count;
  freeList.Append(list);
}

uint32_t CGeomLib::MaterialSlot(const CGeomMaterial* material) {
  // The first request after Init puts the default material in slot 0, so the fallback slot exists
  // before any other is given out.
  if (materialCount == 0) materials[materialCount++] = DefaultMaterial();
  for (uint32_t i = 0; i < materialCount; ++i)
    if (materials[i] == material) return i;
  if (materialCount == kMaterialSlots) {
    PRINT_print(PRINT_3D, "GEOMLIB::CGeomLib::MaterialSlot: no room for a material beyond %u; \"%.15s\" refused\n",
                kMaterialSlots, material->name);
    return 0;
  }
  materials[materialCount] = material;
  return materialCount++;
}

const CGeomMaterial* CGeomLib::SlotMaterial(uint32_t slot) const {
  return slot < materialCount ? materials[slot] : DefaultMaterial();
}

// Stubs instead of null keep each entry callable.
void CGeomLib::ClearTests() {
  for (GeomTest& test : g_geomTests) test = NoGeomTest;
  for (PairTest& test : g_pairTests) test = NoPairTest;
}

void CGeomLib::SetGeomTest(int kindA, int kindB, GeomTest test) {
  if (!inTable(kindA, kindB)) {
    PRINT_print(PRINT_3D, "GEOMLIB::CGeomLib::SetGeomTest: no kinds %d, %d\n", kindA, kindB);
    return;
  }
  g_geomTests[tableIndex(kindA, kindB)] = test ? test : NoGeomTest;
}

void CGeomLib::SetPairTest(int kindA, int kindB, PairTest test) {
  if (!inTable(kindA, kindB)) {
    PRINT_print(PRINT_3D, "GEOMLIB::CGeomLib::SetPairTest: no kinds %d, %d\n", kindA, kindB);
    return;
  }
  g_pairTests[tableIndex(kindA, kindB)] = test ? test : NoPairTest;
}

GeomTest CGeomLib::GeomTestFor(int kindA, int kindB) {
  return inTable(kindA, kindB) ? g_geomTests[tableIndex(kindA, kindB)] : NoGeomTest;
}

PairTest CGeomLib::PairTestFor(int kindA, int kindB) {
  return inTable(kindA, kindB) ? g_pairTests[tableIndex(kindA, kindB)] : NoPairTest;
}

CGeomLib* detail::MakeLibrary() {
  if (!g_library) {
    g_library = new (std::nothrow) CGeomLib();
    if (!g_library) return nullptr;
    // Static tables start out null; filling them here lets a lookup before Init find a stub.
    for (GeomTest& test : g_geomTests) test = NoGeomTest;
    for (PairTest& test : g_pairTests) test = NoPairTest;
  }
  return g_library;
}

// Contact lists.

bool CContactList::Remove(CContact* contact) {
  // Unlinked first, because the free list uses the same next and previous fields. The contact must
  // belong to this list.
  Unlink(contact);
  if (CGeomLib* library = GeomLib()) library->PushFree(contact);
  return true;
}

// Without a library there is no free list to take the records, so the list is just emptied.
void CContactList::Release() {
  if (!head) return;
  if (CGeomLib* library = GeomLib())
    library->AppendFree(*this);
  else
    Clear();
}

void CContactList::MoveFrom(CContactList& other) {
  if (&other == this) return;
  CContact* contact = other.head;
  while (contact) {
    // Read before Insert, which relinks the contact. Moved contacts land behind those already here
    // with the same time.
    CContact* next = contact->next;
    Insert(contact);
    contact = next;
  }
  other.Clear();
}

void CContactList::DropSeparating(const Vector3& v) {
  CContact* contact = head;
  while (contact) {
    CContact* next = contact->next;
    // A normal of (0, 1, 0) and v of (0, -2, 0) give -2, so the contact stays; (0, 2, 0) gives 2
    // and removes it. A zero v gives 0 and removes contacts with finite normals too.
    if (contact->plane.x * v.x + contact->plane.y * v.y + contact->plane.z * v.z >= 0.0f) Remove(contact);
    contact = next;
  }
}

}  // namespace GEOMLIB
