#pragma once
// The replay manager.

class ReplayManager {
 public:
  // Destroys the replay manager's parts; safe to call twice.
  static void Shutdown();
  // The replay manager's state word: 1 during live play.
  static int State();
};
