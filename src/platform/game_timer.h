#pragma once
// The game clocks derived from real time.

#include <cstdint>

class CGameTimer {
 public:
  // Rates and values of the five clocks at start-up.
  void Init();
  bool IsInitialised() const { return initialised; }

 private:
  bool initialised = false;
};

extern CGameTimer g_ZYVTimer;
