#pragma once
// The network callback slot and the network pair: a received record of the
// awaited kind fires the slot's callback once per arming; an in-game menu
// request re-arms the slot and clears the pair of values the two machines
// exchanged for the previous request.

#include <cstdint>

class CNetCallbackSlot {
 public:
  using Callback = void (*)(const uint8_t* record, int size);

  // Installs the callback for records whose first byte is kind, armed.
  static void Set(uint8_t kind, Callback callback);
  // Arms the slot again.
  static void Init();
  // Fires the armed callback when the record is of the awaited kind, then
  // disarms; true when it fired.
  static bool Dispatch(const uint8_t* record, int size);
  static bool IsArmed();
  // Removes the callback (tests, session end).
  static void Clear();
};

class CNetPair {
 public:
  static void Set(int32_t local, int32_t remote);
  static void Clear();
  // True when neither value is held.
  static bool IsClear();
  static int32_t Local();
  static int32_t Remote();
};
