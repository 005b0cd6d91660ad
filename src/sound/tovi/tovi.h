#pragma once
// The Tovi store of named entries: its one re-entrant mutex, which the
// game's set-up also makes the sound library's lock.

class Tovi {
 public:
  // Makes the store usable; returns 0.
  static int Create();
  // Ends it; returns 0.
  static int Destroy();
  // Waits for the mutex without a time limit (again, for the thread that
  // holds it); returns 0.
  static int Lock();
  // Releases it once; returns 0.
  static int Unlock();
};
