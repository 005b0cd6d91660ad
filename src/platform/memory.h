#pragma once
// Memory categories: named heaps taken and released by phase (0 start-up, 1 the
// front end, 2 the match).

class CNSMem {
 public:
  // Starts the memory system and the manager; false when it could not be made.
  static bool Init();
  // Activates the categories of a phase; the result carries no meaning.
  static bool Get(int phase);
  // Frees the categories of a phase.
  static void Release(int phase);
  static void Destroy();
  // True while a category of the phase is active.
  static bool IsActive(int phase);
};
