#pragma once
// The front-end engine.

class FEngine {
 public:
  // Deletes every package and message queue; safe to call twice.
  static void Shutdown();
};
