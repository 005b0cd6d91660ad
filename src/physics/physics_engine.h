#pragma once
// The rigid-body engine of the match: three lists of bodies stepped in islands
// of touching bodies, the time of first contact found by bisection, contacts
// resolved by callbacks chosen by the two bodies' types, and a hash of
// contact-pair records that game code keeps between frames.

#include <cstdint>

#include "platform/math/vecmath.h"

class CPhysicsBodyBase;

// A contact that a body-type test found and that waits to be resolved.
struct tPendingContact {
  tPendingContact* next;
  tPendingContact* previous;
  CPhysicsBodyBase* bodyA;
  CPhysicsBodyBase* bodyB;
  void* userData;
  uint8_t priority;         // tested first by the narrow test
  uint8_t responseAllowed;  // a penetration (result 1) may be answered
  int32_t responses;        // responses applied so far
};

// What the game remembers of a pair of keys between frames; the box tests keep
// their separating-axis cache here.
struct tContactPair {
  tContactPair* next;
  tContactPair* previous;
  float rotation[3][4];  // row i: axis i of box A dotted with the three axes of box B
  float unused;
  float distance;
  uintptr_t keyA;
  uintptr_t keyB;
  int32_t cachedAxis;  // -1 in a new record
  uint32_t stamp;      // the step counter when the caller last used the pair
  int32_t state;       // 4 in a new record
};

// Results of a body-type contact test: 0 apart, 1 penetrating, 2 and 3
// touching, 4 touching with a bounce.
using BodyContactTest = int (*)(CPhysicsBodyBase* a, CPhysicsBodyBase* b, tPendingContact* record);
using BodyContactResponse = void (*)(tPendingContact* record, int bounce);

class tPhysicsEngine {
 public:
  static constexpr int kPairBuckets = 101;
  static constexpr int kPairRecords = 200;
  static constexpr int kPendingRecords = 200;
  static constexpr float kMaxStep = 0.06666667f;  // 1/15 s
  static constexpr float kMinInterval = 0.00001f;
  static constexpr int kBisectionLimit = 35;
  static constexpr int kResolvePasses = 10;
  static constexpr float kCreepStep = 0.001f;

  // Empties the body lists, makes a 1 x 1 type table and registers the pair
  // tests in the collision library.
  static void Init();
  static bool IsInitialised();
  // Allocates and clears the two n x n type tables; clears the stop flag.
  static void SetTypeTables(int n);
  // Sets the test and the response of bodies of types a and b (a first).
  static void SetTypeCallbacks(int a, int b, BodyContactTest test, BodyContactResponse response);
  // Makes the broad test report nothing while set.
  static void SetStopFlag(bool stop);
  // Advances every body by dt (at most 1/15 s), then ages the pair records.
  static void Step(float dt);
  // Returns every contact-pair record to the free list.
  static void Reset();
  static void ClearPairs();
  // Destroys every body of the lists, clears the pair hash and the type tables.
  static void Shutdown();

  // The engine's lists own their bodies from here on (Shutdown deletes them).
  // False when the list cannot grow.
  static bool AddStatic(CPhysicsBodyBase* body);
  static bool AddSolo(CPhysicsBodyBase* body);
  static bool AddGrouped(CPhysicsBodyBase* body);

  // The record of the unordered pair (a, b), made when there is none; null
  // when all records are in use.
  static tContactPair* GetContactPair(uintptr_t a, uintptr_t b);
  // Drops the records not stamped in the last three steps.
  static void AgePairs();
  static int PairsInUse();

  // A pending contact of a and b for the narrow test and the resolution (the
  // body-type tests call it); null when all records are in use.
  static tPendingContact* AddPending(CPhysicsBodyBase* a, CPhysicsBodyBase* b, bool priority, bool responseAllowed,
                                     void* userData);
  static int PendingCount();

  static uint32_t StepCounter();
  static float StepLength();
  // Published during integration for the body callbacks: the sub-interval
  // being integrated, its reciprocal, and its ends as fractions of the step.
  static float SubInterval();
  static float InverseSubInterval();
  static float StartFraction();
  static float EndFraction();

  // The collision library's pair tests (the rigid bodies' form of the
  // geometric tests); makes the library object if needed.
  static void RegisterPairTests();
};

// The root of all bodies: callbacks, type, bounding sphere, islands and the
// three state buffers (current, trial, saved).
class CPhysicsBodyBase {
 public:
  using PreStep = void (*)(CPhysicsBodyBase* body, float dt);
  using PostStep = void (*)(CPhysicsBodyBase* body);
  using Force = void (*)(CPhysicsBodyBase* body, int state);

  virtual ~CPhysicsBodyBase() = default;
  // Integrates over dt from the current state into the trial state.
  virtual void Integrate(float dt) = 0;
  virtual void UpdateBound() = 0;
  virtual void Derivative(int state) = 0;
  virtual void Derive(int state) = 0;

  void CommitTrial() {
    const int32_t swap = current;
    current = trial;
    trial = swap;
  }
  void SwapSaved() {
    const int32_t swap = current;
    current = saved;
    saved = swap;
  }

  PreStep preStep = nullptr;
  PostStep postStep = nullptr;
  int32_t type = 0;
  Vector3 boundCentre{};
  float boundRadius = 1.0f;
  int32_t island = 0;
  int32_t previousIsland = 0;
  uint8_t stepFlag = 0;
  int32_t current = 0, trial = 1, saved = 2;
  float* stateBuffers[3] = {};
  int32_t integratedFloats = 16;
  Force force = nullptr;
};
