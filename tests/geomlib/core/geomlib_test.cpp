/*
 * Tests the contact pool, the time-ordered contact lists, the box overlap check, the dispatch of
 * shape pairs to registered tests and the material table. They all work on the one library object
 * behind GeomLib(), which the fixture initialises with four contacts and shuts down around each
 * test. Contacts go from the pool into a list and come back through Remove, Release or
 * DropSeparating, while ResetContacts takes back the whole pool at once. The dispatch tests clear
 * the library's tables, register a recording function and read what it wrote to the shared calls
 * vector, which each of them empties first.
 */
#include "geomlib/core/geomlib.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <set>
#include <string>
#include <vector>

namespace {

using namespace GEOMLIB;

// Records the tags; what is left at its end is freed as the match's memory
// category is.
struct RecordingAllocator : IAllocator {
  std::vector<std::string> tags;
  std::vector<std::size_t> sizes;
  std::set<void*> live;
  int frees = 0;
  // Free takes a block out of live before releasing it, so this sweep reaches only blocks that
  // were never handed back and frees none twice.
  ~RecordingAllocator() override {
    for (void* block : live) std::free(block);
  }
  void* Allocate(std::size_t size, const char* tag) override {
    tags.push_back(tag);
    sizes.push_back(size);
    void* block = std::malloc(size);
    live.insert(block);
    return block;
  }
  void Free(void* block) override {
    ++frees;
    live.erase(block);
    std::free(block);
  }
};

class GeomLibTest : public testing::Test {
 protected:
  // Four contacts are few enough to run out within a test: the fifth NewContact in a row returns
  // null.
  void SetUp() override { GeomLib()->Init(&allocator, 4); }
  void TearDown() override { GeomLib()->Shutdown(); }

  // The result is written to without a null check, so a test may hold at most four contacts at a
  // time.
  CContact* contactAt(float time) {
    CContact* contact = GeomLib()->NewContact();
    contact->time = time;
    return contact;
  }

  // As a member it outlives TearDown, where Shutdown hands the pool back through it.
  RecordingAllocator allocator;
};

// Walks the list from both ends and expects the same order, so a broken previous link or a stale
// tail shows up even where the forward order is right. The stored count has to match as well. The
// checks are not fatal, and the forward order is returned in any case.
std::vector<CContact*> contents(const CContactList& list) {
  std::vector<CContact*> out;
  for (CContact* c = list.head; c; c = c->next) out.push_back(c);
  std::vector<CContact*> backwards;
  for (CContact* c = list.tail; c; c = c->previous) backwards.insert(backwards.begin(), c);
  EXPECT_EQ(out, backwards) << "the links disagree";
  EXPECT_EQ(static_cast<int>(out.size()), list.count);
  return out;
}

TEST_F(GeomLibTest, InitAllocatesThePoolAsOneTaggedArray) {
  ASSERT_EQ(allocator.tags.size(), 1u);
  EXPECT_EQ(allocator.tags[0], "GEOMLIB::CContact new[]");
  EXPECT_GE(allocator.sizes[0], 4 + 4 * sizeof(CContact));
  EXPECT_EQ(GeomLib()->ContactPool(), 4);
  EXPECT_EQ(Allocator(), &allocator);
}

TEST_F(GeomLibTest, NewContactTakesThePoolInOrderClearsItsLinksAndRunsOut) {
  CContact* first = GeomLib()->NewContact();
  // These three fields are dirtied so that the checks after the reset prove a reused record is
  // cleared. The cast pointer is only compared, never followed.
  first->bodyA = reinterpret_cast<CPhysicsBody*>(first);
  first->materialB = DefaultMaterial();
  first->depth = 3.0f;
  EXPECT_EQ(first, GeomLib()->PoolRecord(0));
  for (int i = 1; i < 4; ++i) EXPECT_EQ(GeomLib()->NewContact(), GeomLib()->PoolRecord(i));
  EXPECT_EQ(GeomLib()->NewContact(), nullptr);
  EXPECT_EQ(GeomLib()->ContactsInUse(), 4);

  GeomLib()->ResetContacts();
  CContact* again = GeomLib()->NewContact();
  EXPECT_EQ(again, first);
  EXPECT_EQ(again->bodyA, nullptr);
  EXPECT_EQ(again->materialB, nullptr);
  // An unset depth is this large negative value, not zero.
  EXPECT_EQ(again->depth, -123456792.0f);
}

TEST_F(GeomLibTest, ReturnedContactsAreReusedFirstUntilTheReset) {
  CContactList list;
  CContact* a = contactAt(0.1f);
  CContact* b = contactAt(0.2f);
  list.Insert(a);
  list.Insert(b);
  // Remove also gives the contact back to the library: the count in use falls from 2 to 1, and the
  // next NewContact returns b instead of moving on to record 2.
  EXPECT_TRUE(list.Remove(b));
  EXPECT_EQ(GeomLib()->ContactsInUse(), 1);
  EXPECT_EQ(GeomLib()->NewContact(), b);
  list.Insert(b);
  list.Release();
  EXPECT_EQ(list.head, nullptr);
  EXPECT_EQ(list.count, 0);
  EXPECT_EQ(GeomLib()->ContactsInUse(), 0);
  // The released list joins the free list behind what is there, in its order.
  EXPECT_EQ(GeomLib()->NewContact(), a);
  EXPECT_EQ(GeomLib()->NewContact(), b);
  // With a and b taken again the free list is empty, so the pool goes on at its third record,
  // where it had stopped.
  EXPECT_EQ(GeomLib()->NewContact(), GeomLib()->PoolRecord(2));

  CContactList other;
  // This is record 3, the last one. Once removed it waits on the free list, and without the reset
  // emptying that list the next NewContact would return it instead of record 0.
  CContact* c = GeomLib()->NewContact();
  other.Insert(c);
  other.Remove(c);
  GeomLib()->ResetContacts();
  EXPECT_EQ(GeomLib()->NewContact(), GeomLib()->PoolRecord(0)) << "the reset empties the free list";
}

TEST_F(GeomLibTest, InsertKeepsTimeOrderAndEqualTimesInInsertionOrder) {
  CContactList list;
  CContact* late = contactAt(0.5f);
  CContact* equal1 = contactAt(0.25f);
  CContact* equal2 = contactAt(0.25f);
  CContact* early = contactAt(0.0f);
  list.Insert(late);
  list.Insert(equal1);
  // equal2 has to pass equal1, which has the same time of 0.25, and stop before late at 0.5.
  list.Insert(equal2);
  list.Insert(early);
  EXPECT_EQ(contents(list), (std::vector<CContact*>{early, equal1, equal2, late}));
}

TEST_F(GeomLibTest, MoveFromMergesInTimeOrderAndIntoItselfChangesNothing) {
  CContactList a, b;
  CContact* a1 = contactAt(0.1f);
  CContact* a2 = contactAt(0.7f);
  CContact* b1 = contactAt(0.4f);
  CContact* b2 = contactAt(0.7f);
  a.Insert(a1);
  a.Insert(a2);
  b.Insert(b1);
  b.Insert(b2);
  // Moving a list into itself must be caught, or the merge would take apart the list it is
  // building.
  a.MoveFrom(a);
  EXPECT_EQ(contents(a), (std::vector<CContact*>{a1, a2}));
  a.MoveFrom(b);
  // At the shared time of 0.7 the contact already in the target, a2, stays ahead of the arriving
  // b2.
  EXPECT_EQ(contents(a), (std::vector<CContact*>{a1, b1, a2, b2}));
  EXPECT_EQ(b.head, nullptr);
  EXPECT_EQ(b.count, 0);

  CContactList empty;
  empty.Release();
  // All four contacts still count as in use: merging relinks them without giving any back, and
  // releasing an empty list changes nothing.
  EXPECT_EQ(GeomLib()->ContactsInUse(), 4);
}

TEST_F(GeomLibTest, DropSeparatingKeepsOnlyContactsMovedInto) {
  CContactList list;
  CContact* into = contactAt(0.1f);
  into->plane = {0, 1, 0, 0};
  CContact* perpendicular = contactAt(0.2f);
  perpendicular->plane = {1, 0, 0, 0};
  CContact* away = contactAt(0.3f);
  away->plane = {0, -1, 0, 0};
  for (CContact* c : {into, perpendicular, away}) list.Insert(c);
  // A contact stays only if its normal points against the movement. The dot products are 1 for
  // into, 0 for perpendicular and -1 for away, so the last one alone is kept and the other two go
  // back to the pool.
  list.DropSeparating({0, 1, 0});  // moving along +y, into the face whose normal is -y
  EXPECT_EQ(contents(list), (std::vector<CContact*>{away}));
  EXPECT_EQ(GeomLib()->ContactsInUse(), 1);
}

TEST(BoxesOverlap, StrictOnEveryAxis) {
  const Box unit{{0, 0, 0}, {1, 1, 1}};
  struct Case {
    Box other;
    bool overlap;
  } cases[] = {
      {{{0.5f, 0.5f, 0.5f}, {2, 2, 2}}, true},
      {{{0.2f, 0.2f, 0.2f}, {0.3f, 0.3f, 0.3f}}, true},  // inside
      {{{1, 0, 0}, {2, 1, 1}}, false},                    // shares the x = 1 face
      {{{0, -1, 0}, {1, 0, 1}}, false},                   // shares the y = 0 face
      {{{0.5f, 0.5f, 1}, {2, 2, 2}}, false},              // shares z = 1 only
      {{{0.5f, 0.5f, 3}, {2, 2, 4}}, false},
  };
  // Asking both ways round puts the shared face on the max side of one box and then on the min
  // side, so a comparison that lets equality through on either side fails.
  for (const Case& c : cases) {
    EXPECT_EQ(BoxesOverlap(unit, c.other), c.overlap);
    EXPECT_EQ(BoxesOverlap(c.other, unit), c.overlap);
  }
}

// A shape that counts its Prepare calls.
struct CountingShape : CGeomShape {
  // Every shape starts with the same unit box, so two new ones overlap until a test moves one.
  explicit CountingShape(uint8_t k) {
    kind = k;
    worldBox = {{0, 0, 0}, {1, 1, 1}};
  }
  void Prepare() override {
    ++prepares;
    CGeomShape::Prepare();
  }
  int prepares = 0;
};

struct Call {
  CGeomShape* a;
  CGeomShape* b;
  CPhysicsBody* bodyA;
};
// Global because the recording functions are registered as plain function pointers and have no
// object to write to.
std::vector<Call> calls;

// Each hit uses up one of the fixture's four contacts.
CContact* recordGeom(CGeomShape* a, CGeomShape* b, CContactList* list) {
  calls.push_back({a, b, nullptr});
  CContact* contact = GeomLib()->NewContact();
  contact->shapeA = a;
  contact->shapeB = b;
  list->Insert(contact);
  return contact;
}

// Inserts nothing and returns null, so a hit can be seen only in calls.
CContact* recordPair(CGeomShape* a, CGeomShape* b, CContactList*, CPhysicsBody* bodyA, CPhysicsBody*) {
  calls.push_back({a, b, bodyA});
  return nullptr;
}

TEST_F(GeomLibTest, DispatchRejectsCheaplyPreparesOnceAndNeverSwaps) {
  calls.clear();
  CountingShape sphere(KIND_SPHERE), box(KIND_OBB);
  GeomLib()->ClearTests();  // only the recording test, not the library's own
  GeomLib()->SetGeomTest(KIND_SPHERE, KIND_OBB, recordGeom);
  CContactList list;

  CContact* contact = CGeomShape::Intersect(&sphere, &box, &list);
  ASSERT_NE(contact, nullptr);
  EXPECT_EQ(contact->shapeA, &sphere);
  EXPECT_EQ(list.head, contact);
  EXPECT_EQ(sphere.prepares, 1);
  EXPECT_EQ(box.prepares, 1);
  CGeomShape::Intersect(&sphere, &box, &list);
  EXPECT_EQ(sphere.prepares, 1) << "prepared shapes are not prepared again";

  // The table is looked up by the ordered pair of kinds, and a missing entry is not retried with
  // the shapes exchanged.
  EXPECT_EQ(CGeomShape::Intersect(&box, &sphere, &list), nullptr) << "(box, sphere) is not registered";
  ASSERT_EQ(calls.size(), 2u);
  EXPECT_EQ(calls[1].a, &sphere);

  box.enabled = 0;
  EXPECT_EQ(CGeomShape::Intersect(&sphere, &box, &list), nullptr);
  box.enabled = 1;
  box.worldBox = {{1, 0, 0}, {2, 1, 1}};  // touches only
  // Marked as unprepared so that a Prepare made before the box check would raise the count to 2.
  box.prepared = 0;
  EXPECT_EQ(CGeomShape::Intersect(&sphere, &box, &list), nullptr);
  EXPECT_EQ(box.prepares, 1) << "a rejected pair is not prepared";
  EXPECT_EQ(calls.size(), 2u);
}

TEST_F(GeomLibTest, PairTableIsSeparateAndPassesTheBodies) {
  calls.clear();
  CountingShape ray(KIND_RAY), mesh(KIND_MESH);
  GeomLib()->ClearTests();  // only the recording test, not the library's own
  GeomLib()->SetPairTest(KIND_RAY, KIND_MESH, recordPair);
  CContactList list;
  // Intersect reads only the table filled by SetGeomTest, so the test registered with SetPairTest
  // is not reached.
  EXPECT_EQ(CGeomShape::Intersect(&ray, &mesh, &list), nullptr);
  EXPECT_TRUE(calls.empty());
  auto* body = reinterpret_cast<CPhysicsBody*>(&list);
  CGeomShape::Collide(&ray, &mesh, &list, body, nullptr);
  ASSERT_EQ(calls.size(), 1u);
  EXPECT_EQ(calls[0].bodyA, body);

  // Init clears both tables of what was registered.
  GeomLib()->Init(&allocator, 4);
  CGeomShape::Collide(&ray, &mesh, &list, body, nullptr);
  EXPECT_EQ(calls.size(), 1u);
}

// Runs without the fixture because it makes the Init and Shutdown calls itself. The old pointer is
// not used after Shutdown; GeomLib() has to be called again to get the new object, which has no
// pool and returns null from NewContact until Init.
TEST(GeomLibLifetime, ShutdownFreesThePoolAndTheNextCallMakesAFreshLibrary) {
  RecordingAllocator allocator;
  CGeomLib* library = GeomLib();
  library->Init(&allocator, 2);
  library->Shutdown();
  EXPECT_EQ(allocator.frees, 1);
  CGeomLib* fresh = GeomLib();
  ASSERT_NE(fresh, nullptr);
  EXPECT_FALSE(fresh->IsInitialised());
  EXPECT_EQ(fresh->ContactPool(), 0);
  EXPECT_EQ(fresh->NewContact(), nullptr);
  fresh->Shutdown();
}

// Faces keep their materials by slot in the library object's table of 256,
// slot 0 the default: the 257th material is refused and reads as the
// default, and the next Init starts an empty table (no slot outlives a match).
TEST_F(GeomLibTest, TheMaterialTableHolds256AndEmptiesAtInit) {
  static CGeomMaterial materials[256];
  CGeomLib* library = GeomLib();
  // Slot 0 is taken by the default, so these 255 materials get slots 1 to 255 and fill the table.
  for (uint32_t i = 0; i < 255; ++i) EXPECT_EQ(library->MaterialSlot(&materials[i]), i + 1);
  EXPECT_EQ(library->MaterialSlot(&materials[3]), 4u) << "a material keeps its slot";
  EXPECT_EQ(library->MaterialSlot(DefaultMaterial()), 0u);
  EXPECT_EQ(library->MaterialSlot(&materials[255]), 0u) << "the 257th is refused";
  EXPECT_EQ(library->SlotMaterial(4), &materials[3]);
  // An index past the end reads as the default.
  EXPECT_EQ(library->SlotMaterial(256), DefaultMaterial());
  library->Init(&allocator, 4);
  EXPECT_EQ(library->SlotMaterial(4), DefaultMaterial()) << "the table empties at Init";
  // The material refused above now gets the first free slot, 1.
  EXPECT_EQ(library->MaterialSlot(&materials[255]), 1u);
}

}  // namespace
