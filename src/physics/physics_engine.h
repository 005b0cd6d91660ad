#pragma once
// The rigid-body engine of the match.

class tPhysicsEngine {
 public:
  // Initialises the engine for the match.
  static void Init();
  static bool IsInitialised();
};
