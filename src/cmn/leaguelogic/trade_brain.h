#pragma once
// The trade brain: made at the end of every league load, destroyed when the
// league closes.

#include <cstdint>

class TradeBrain {
 public:
  // One computer-initiated trade attempt.
  uint8_t TryCpuTrade() { return 0; }
};

// Creates the trade brain on first use.
TradeBrain* TradeBrain_Get();
// None after this until the next TradeBrain_Get.
void TradeBrain_Destroy();
// The brain without creating it (none when destroyed).
TradeBrain* TradeBrain_Peek();
