// The engine's step: islands of grouped bodies by overlapping bounding
// spheres, each stepped with the static bodies; bisection to the time of first
// contact, creep in small steps when bisection fails, and passes of the
// body-type responses. All records come from fixed pools; capacity for the
// islands grows only when a body is added, never during a step.
#include "physics/physics_engine.h"

#include <algorithm>
#include <cstring>
#include <new>
#include <vector>

#include "platform/runtime/intrusive_list.h"
#include "platform/runtime/print.h"

namespace {

using PendingList = IntrusiveList<tPendingContact>;
using PairList = IntrusiveList<tContactPair>;

using BodyList = std::vector<CPhysicsBodyBase*>;

// All the mutable state of the engine, in one instance. t0 and t1 are the ends of the current
// sub-interval in seconds from the start of the step; dt is the whole step.
struct Engine {
  float t0 = 0.0f, t1 = 1.0f / 60.0f, dt = 1.0f / 60.0f;
  uint32_t counter = 0;
  float subInterval = 0.0f, inverseSubInterval = 0.0f, startFraction = 0.0f, endFraction = 0.0f;
  BodyList statics, solos, grouped;
  int types = 0;
  std::vector<BodyContactTest> tests;
  std::vector<BodyContactResponse> responses;
  bool stop = false;
  bool initialised = false;

  tPendingContact pendingPool[tPhysicsEngine::kPendingRecords];
  PendingList pending, pendingFree;
  tContactPair pairPool[tPhysicsEngine::kPairRecords];
  PairList buckets[tPhysicsEngine::kPairBuckets];
  PairList pairFree;

  // The island being stepped: the static bodies, then its own bodies.
  BodyList island;
  // Bodies before this index are static: they take part in the contact tests, but integrateOwn and
  // commitOwn start here and so never move them.
  size_t firstOwn = 0;
  // The flood fill over the grouped bodies.
  std::vector<int32_t> stack;
  std::vector<uint8_t> marks;

  Engine() {
    for (tPendingContact& record : pendingPool) pendingFree.PushBack(&record);
    for (tContactPair& record : pairPool) pairFree.PushFront(&record);
  }
};

Engine& engine() {
  static Engine state;  // the pools live from the first use to the end of the program
  return state;
}

// kQueued marks a body already on the stack, so each grouped body is pushed at most once and the
// stack never outgrows the grouped list.
enum Mark : uint8_t { kUnvisited, kQueued, kVisited };

// Room for a flood fill and an island over every body, taken when a body is added.
bool reserveForBodies() {
  Engine& e = engine();
  // An upper bound: an island holds the static bodies plus either one solo body or at most every
  // grouped body. The assign and push_back calls of a step therefore stay within capacity and
  // allocate nothing.
  const size_t bodies = e.statics.size() + e.solos.size() + e.grouped.size();
  try {
    e.island.reserve(bodies);
    e.stack.reserve(e.grouped.size());
    e.marks.reserve(e.grouped.size());
  } catch (const std::bad_alloc&) {
    return false;
  }
  return true;
}

bool addTo(BodyList& list, CPhysicsBodyBase* body, const char* function) {
  if (!body) return false;
  try {
    list.push_back(body);
  } catch (const std::bad_alloc&) {
    PRINT_print(PRINT_3D, "%s: no room for another body\n", function);
    return false;
  }
  // The sizes read by reserveForBodies must already include the new body, so the push comes first
  // and is undone on failure. The body then still belongs to the caller.
  if (!reserveForBodies()) {
    list.pop_back();
    PRINT_print(PRINT_3D, "%s: no room for the islands of another body\n", function);
    return false;
  }
  return true;
}

// The type tables' entry for (a, b); types outside the table have no entry.
int typeIndex(const CPhysicsBodyBase* a, const CPhysicsBodyBase* b) {
  const Engine& e = engine();
  if (a->type < 0 || b->type < 0 || a->type >= e.types || b->type >= e.types) return -1;
  return a->type * e.types + b->type;
}

BodyContactTest testFor(const CPhysicsBodyBase* a, const CPhysicsBodyBase* b) {
  const int index = typeIndex(a, b);
  return index < 0 ? nullptr : engine().tests[index];
}

BodyContactResponse responseFor(const CPhysicsBodyBase* a, const CPhysicsBodyBase* b) {
  const int index = typeIndex(a, b);
  return index < 0 ? nullptr : engine().responses[index];
}

// Each call starts from the bodies' current state and overwrites the trial state, so ever shorter
// intervals can be tried until commitOwn accepts one. With dt 0.016, t0 0.004 and t1 0.008 the
// fractions are 0.25 and 0.5.
void integrateOwn(float interval) {
  Engine& e = engine();
  for (size_t i = e.firstOwn; i < e.island.size(); ++i) e.island[i]->Integrate(interval);
  e.subInterval = interval;
  e.inverseSubInterval = interval > 0.0f ? 1.0f / interval : 0.0f;
  e.startFraction = e.dt > 0.0f ? e.t0 / e.dt : 0.0f;
  e.endFraction = e.dt > 0.0f ? e.t1 / e.dt : 0.0f;
}

void commitOwn() {
  Engine& e = engine();
  for (size_t i = e.firstOwn; i < e.island.size(); ++i) e.island[i]->CommitTrial();
}

// Tests every pair of the island without stopping at a hit, because the tests queue the pending
// contacts that narrowTest and resolve work on. Only a penetration (1) shows in the result;
// contacts queued by other pairs still reach resolve.
int broadTest() {
  Engine& e = engine();
  if (e.stop) return 0;
  int result = 0;
  for (size_t i = 0; i < e.island.size(); ++i) {
    for (size_t j = i + 1; j < e.island.size(); ++j) {
      CPhysicsBodyBase* first = e.island[i];
      CPhysicsBodyBase* second = e.island[j];
      // The lower type goes first, so the callbacks of two different types must be registered in
      // that order to be found here.
      if (second->type < first->type) std::swap(first, second);
      if (BodyContactTest test = testFor(first, second))
        if (test(first, second, nullptr) == 1) result = 1;
    }
  }
  return result;
}

// Priority records first, each group in its order.
void sortPending() {
  Engine& e = engine();
  PendingList priority, rest;
  while (tPendingContact* record = e.pending.PopFront()) (record->priority ? priority : rest).PushBack(record);
  while (tPendingContact* record = priority.PopFront()) e.pending.PushBack(record);
  while (tPendingContact* record = rest.PopFront()) e.pending.PushBack(record);
}

// The bodies go in the order the record holds them, without broadTest's swap, so AddPending needs
// the order in which the callbacks were registered. A pair without a test counts as apart.
int callTest(tPendingContact* record) {
  BodyContactTest test = testFor(record->bodyA, record->bodyB);
  return test ? test(record->bodyA, record->bodyB, record) : 0;
}

int narrowTest() {
  sortPending();
  int result = 0;
  for (tPendingContact* record = engine().pending.head; record; record = record->next) {
    const int found = callTest(record);
    // Without a penetration the last nonzero result wins: 3, 0, 2 gives 2. One penetration settles
    // the answer and ends the loop early.
    if (found != 0) result = found;
    if (found == 1) break;
  }
  return result;
}

void freePending() {
  Engine& e = engine();
  while (tPendingContact* record = e.pending.PopFront()) e.pendingFree.PushBack(record);
}

void respond(tPendingContact* record, int bounce) {
  if (BodyContactResponse response = responseFor(record->bodyA, record->bodyB)) response(record, bounce);
  ++record->responses;
}

// Goes over all records again as long as a pass answered a penetration, since a response to one
// contact can disturb another, and gives up after kResolvePasses. The records are back in the free
// list on return either way.
bool resolve() {
  Engine& e = engine();
  if (!e.pending.head) return true;
  bool again = true;
  int passes = 0;
  while (again && passes < tPhysicsEngine::kResolvePasses) {
    again = false;
    ++passes;
    for (tPendingContact* record = e.pending.head; record; record = record->next) {
      record->priority = 0;
      switch (callTest(record)) {
        case 1:
          if (record->responseAllowed) {
            respond(record, 1);
            again = true;
          }
          break;
        case 2:
        case 3:
          respond(record, 0);
          break;
        case 4:
          respond(record, 1);
          break;
        default:
          break;
      }
    }
  }
  freePending();
  return !again;
}

// Halves the interval toward the first contact; true when it ends touching.
bool bisect(int& count, int limit) {
  // The caller has found a penetration at t1, hence the initial result of 1. The bodies' current
  // state belongs to t0 throughout, and upper is the earliest end found penetrating. From 0 to
  // 0.016: 0.008 penetrates, 0.004 is apart and gets committed, and the next try is 0.006.
  Engine& e = engine();
  float upper = e.t1;
  int result = 1;
  for (;;) {
    if (result == 1) {
      upper = e.t1;
      e.t1 = e.t0 + (upper - e.t0) / 2;
    } else {
      commitOwn();
      e.t0 = e.t1;
      e.t1 = e.t0 + (upper - e.t0) / 2;
    }
    integrateOwn(e.t1 - e.t0);
    result = narrowTest();
    ++count;
    if (result != 0 && result != 1) break;
    // The length halves with every try: a step of 1/60 s falls below kMinInterval after 11
    // halvings, at about 0.0000081 s. The count belongs to the caller, so the limit covers all
    // bisections of one island's step together.
    if (e.t1 - e.t0 <= tPhysicsEngine::kMinInterval || count >= limit) break;
  }
  return result == 2 || result == 3;
}

// Steps of 0.001 s from t0 toward t1 until a contact shows or t1 is reached.
void creep() {
  Engine& e = engine();
  const float target = e.t1;
  e.t1 = e.t0;
  for (;;) {
    e.t0 = e.t1;
    e.t1 = std::min(e.t0 + tPhysicsEngine::kCreepStep, target);
    integrateOwn(e.t1 - e.t0);
    // On return the last sub-step is still only a trial state; stepIsland resolves its contacts
    // and commits it.
    if (narrowTest() != 0 || e.t1 >= target) return;
    commitOwn();
  }
}

// Each round tries all the time that is left. Without a penetration it is accepted whole;
// otherwise bisect or creep pulls t1 back, the contacts there are resolved, and the next round
// starts at that time. A remainder of kMinInterval or less is dropped.
void stepIsland(float dt) {
  Engine& e = engine();
  if (dt <= tPhysicsEngine::kMinInterval) return;
  e.t0 = 0.0f;
  e.t1 = dt;
  bool creeping = false;
  int bisections = 0;
  do {
    integrateOwn(e.t1 - e.t0);
    if (broadTest() == 1) {
      if (creeping) creep();
      else if (!bisect(bisections, tPhysicsEngine::kBisectionLimit)) creeping = true;
    }
    for (size_t i = e.firstOwn; i < e.island.size(); ++i) e.island[i]->stepFlag = 0;
    // Runs even without a penetration, to answer touching contacts and to empty the pending list
    // before the next round or island uses it.
    resolve();
    commitOwn();
    e.t0 = e.t1;
    e.t1 = dt;
  } while (dt - e.t0 > tPhysicsEngine::kMinInterval);
}

void beginIsland() {
  Engine& e = engine();
  e.island.assign(e.statics.begin(), e.statics.end());
  e.firstOwn = e.island.size();
}

bool overlapping(const CPhysicsBodyBase* a, const CPhysicsBodyBase* b) {
  const Vector3 d = a->boundCentre - b->boundCentre;
  const float reach = a->boundRadius + b->boundRadius;
  return reach * reach >= Dot(d, d);
}

// Bounds are refreshed once, before any island moves, so the grouping rests on the state at the
// start of the step. Bodies of different islands are not tested against each other in this step.
void stepIslands(float dt) {
  Engine& e = engine();
  const int32_t n = static_cast<int32_t>(e.grouped.size());
  e.marks.assign(n, kUnvisited);
  for (CPhysicsBodyBase* body : e.grouped) {
    body->previousIsland = body->island;
    body->UpdateBound();
  }
  int32_t islandNumber = 0;
  for (int32_t seed = 0; seed < n; ++seed) {
    if (e.marks[seed] != kUnvisited) continue;
    beginIsland();
    e.stack.clear();
    e.stack.push_back(seed);
    e.marks[seed] = kQueued;
    while (!e.stack.empty()) {
      const int32_t at = e.stack.back();
      e.stack.pop_back();
      e.marks[at] = kVisited;
      e.grouped[at]->island = islandNumber;
      e.island.push_back(e.grouped[at]);
      for (int32_t other = 0; other < n; ++other) {
        if (e.marks[other] != kUnvisited || !overlapping(e.grouped[at], e.grouped[other])) continue;
        e.marks[other] = kQueued;
        e.stack.push_back(other);
      }
    }
    ++islandNumber;
    stepIsland(dt);
  }
  // A solo body meets only the static bodies, neither grouped bodies nor other solos, and its
  // island number is not touched.
  for (CPhysicsBodyBase* body : e.solos) {
    beginIsland();
    e.island.push_back(body);
    stepIsland(dt);
  }
}

void eachBody(void (*visit)(CPhysicsBodyBase*, float), float dt) {
  Engine& e = engine();
  for (const BodyList* list : {&e.grouped, &e.solos, &e.statics})
    for (CPhysicsBodyBase* body : *list) visit(body, dt);
}

void destroyBodies(BodyList& list) {
  for (CPhysicsBodyBase* body : list) delete body;
  list.clear();
  list.shrink_to_fit();
}

PairList& bucketOf(uintptr_t a, uintptr_t b) {
  // The sum is the same for (a, b) and (b, a), so both orders reach one bucket: 100 and 205 give
  // 305 % 101 = 2.
  const uint32_t sum = static_cast<uint32_t>(a) + static_cast<uint32_t>(b);
  return engine().buckets[sum % tPhysicsEngine::kPairBuckets];
}

}  // namespace

void tPhysicsEngine::Init() {
  Engine& e = engine();
  e.t0 = 0.0f;
  e.t1 = e.dt = 1.0f / 60.0f;
  for (BodyList* list : {&e.statics, &e.solos, &e.grouped}) {
    destroyBodies(*list);  // bodies a previous match left behind
    list->reserve(1);
  }
  // One type covers bodies of the default type 0. A larger table has to be set after this call,
  // and its callbacks after that, since SetTypeTables discards all entries.
  SetTypeTables(1);
  RegisterPairTests();
  e.initialised = true;
}

bool tPhysicsEngine::IsInitialised() { return engine().initialised; }

void tPhysicsEngine::SetTypeTables(int n) {
  Engine& e = engine();
  if (n < 0) n = 0;
  e.tests.assign(static_cast<size_t>(n) * n, nullptr);
  e.responses.assign(static_cast<size_t>(n) * n, nullptr);
  e.types = n;
  e.stop = false;
}

void tPhysicsEngine::SetTypeCallbacks(int a, int b, BodyContactTest test, BodyContactResponse response) {
  Engine& e = engine();
  if (a < 0 || b < 0 || a >= e.types || b >= e.types) {
    PRINT_print(PRINT_3D, "tPhysicsEngine::SetTypeCallbacks: no types %d, %d in a table of %d\n", a, b, e.types);
    return;
  }
  e.tests[a * e.types + b] = test;
  e.responses[a * e.types + b] = response;
}

void tPhysicsEngine::SetStopFlag(bool stop) { engine().stop = stop; }

void tPhysicsEngine::Step(float dt) {
  Engine& e = engine();
  // Time beyond the cap is lost, not carried over: a call with 0.1 s advances the bodies by 1/15
  // s.
  if (dt > kMaxStep) dt = kMaxStep;
  // Counted up before the callbacks and tests, so pair records made during this step bear its own
  // number.
  ++e.counter;
  e.dt = dt;
  eachBody(
      [](CPhysicsBodyBase* body, float step) {
        if (body->preStep) body->preStep(body, step);
      },
      dt);
  stepIslands(dt);
  eachBody(
      [](CPhysicsBodyBase* body, float) {
        if (body->postStep) body->postStep(body);
      },
      dt);
  AgePairs();
}

void tPhysicsEngine::Reset() { ClearPairs(); }

void tPhysicsEngine::ClearPairs() {
  Engine& e = engine();
  for (PairList& bucket : e.buckets) {
    while (tContactPair* record = bucket.head) {
      bucket.Unlink(record);
      e.pairFree.PushFront(record);
    }
  }
}

void tPhysicsEngine::Shutdown() {
  Engine& e = engine();
  destroyBodies(e.statics);
  destroyBodies(e.solos);
  destroyBodies(e.grouped);
  e.island.clear();
  e.island.shrink_to_fit();
  e.stack.clear();
  e.stack.shrink_to_fit();
  e.marks.clear();
  e.marks.shrink_to_fit();
  freePending();
  ClearPairs();
  e.tests.clear();
  e.tests.shrink_to_fit();
  e.responses.clear();
  e.responses.shrink_to_fit();
  e.types = 0;
  e.initialised = false;
}

bool tPhysicsEngine::AddStatic(CPhysicsBodyBase* body) {
  return addTo(engine().statics, body, "tPhysicsEngine::AddStatic");
}

bool tPhysicsEngine::AddSolo(CPhysicsBodyBase* body) { return addTo(engine().solos, body, "tPhysicsEngine::AddSolo"); }

bool tPhysicsEngine::AddGrouped(CPhysicsBodyBase* body) {
  return addTo(engine().grouped, body, "tPhysicsEngine::AddGrouped");
}

tContactPair* tPhysicsEngine::GetContactPair(uintptr_t a, uintptr_t b) {
  Engine& e = engine();
  PairList& bucket = bucketOf(a, b);
  // A found record is returned as it is, stamp included: a caller that wants to keep the pair must
  // write the current step counter into it, or AgePairs will drop it.
  for (tContactPair* record = bucket.head; record; record = record->next)
    if ((record->keyA == a && record->keyB == b) || (record->keyA == b && record->keyB == a)) return record;
  tContactPair* record = e.pairFree.head;
  if (!record) {
    PRINT_print(PRINT_3D, "tPhysicsEngine::GetContactPair: all %d pair records in use\n", kPairRecords);
    return nullptr;
  }
  e.pairFree.Unlink(record);
  // Nothing of the record's previous pair stays: its box-test cache is cleared too.
  std::memset(record->rotation, 0, sizeof record->rotation);
  record->distance = 0.0f;
  record->keyA = a;
  record->keyB = b;
  record->cachedAxis = -1;
  record->state = 4;
  record->stamp = e.counter;
  bucket.PushFront(record);
  return record;
}

void tPhysicsEngine::AgePairs() {
  Engine& e = engine();
  // Without wrapping: in the first steps (counter 0 and 1) no record is old.
  const uint64_t counter = e.counter;
  for (PairList& bucket : e.buckets) {
    tContactPair* record = bucket.head;
    while (record) {
      tContactPair* next = record->next;
      // At counter 10 a record stamped 7 goes (9 < 10) and one stamped 8 stays.
      if (static_cast<uint64_t>(record->stamp) + 2 < counter) {
        bucket.Unlink(record);
        e.pairFree.PushFront(record);
      }
      record = next;
    }
  }
}

int tPhysicsEngine::PairsInUse() { return kPairRecords - engine().pairFree.count; }

tPendingContact* tPhysicsEngine::AddPending(CPhysicsBodyBase* a, CPhysicsBodyBase* b, bool priority,
                                            bool responseAllowed, void* userData) {
  Engine& e = engine();
  tPendingContact* record = e.pendingFree.PopFront();
  if (!record) {
    PRINT_print(PRINT_3D, "tPhysicsEngine::AddPending: all %d pending records in use\n", kPendingRecords);
    return nullptr;
  }
  record->bodyA = a;
  record->bodyB = b;
  record->userData = userData;
  record->priority = priority;
  record->responseAllowed = responseAllowed;
  record->responses = 0;
  e.pending.PushBack(record);
  return record;
}

int tPhysicsEngine::PendingCount() { return engine().pending.count; }

uint32_t tPhysicsEngine::StepCounter() { return engine().counter; }
float tPhysicsEngine::StepLength() { return engine().dt; }
float tPhysicsEngine::SubInterval() { return engine().subInterval; }
float tPhysicsEngine::InverseSubInterval() { return engine().inverseSubInterval; }
float tPhysicsEngine::StartFraction() { return engine().startFraction; }
float tPhysicsEngine::EndFraction() { return engine().endFraction; }
