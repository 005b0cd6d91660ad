#pragma once
// The network callback slot and the network pair. An in-game menu arms the
// slot for the answer it awaits from the other machine; the record that
// answers it (controller command 18, four bytes: value, stream byte, player
// id, parity in bit 0) fires the callback once, with the value. A new in-game
// menu request clears the slot and the pair of values the two machines
// exchanged for the previous request.

#include <cstdint>

// Sides a callback may be registered for: 0, 1 or 2.
bool NetIsValidSide(int side);

class CNetCallbackSlot {
 public:
  static constexpr int kRecordBytes = 4;
  using Callback = void (*)(uint8_t value);

  // Disarms the slot and clears its callback.
  static void Init();
  // True when callback is given, the slot is not armed and side is valid.
  static bool CanRegister(int side, Callback callback);
  // Arms the slot for records of streamByte and parity (bit 0) when
  // CanRegister allows it; whether it did.
  static bool Register(int side, uint8_t streamByte, uint8_t parity, Callback callback);
  // Fires and disarms the armed slot when the record names the local player
  // id, the slot's stream byte and its parity; whether it fired. A record of
  // fewer than four bytes is refused (reported).
  static bool Dispatch(const uint8_t* record, int size);
  static bool IsArmed();
  // The local player id the set-up session records (-1: none, nothing matches).
  static void SetLocalPlayerId(int32_t id);
  static int32_t LocalPlayerId();
};

// The two 32-bit pad-slot words the machines exchange for an in-game menu request.
class CNetPair {
 public:
  static void Set(int32_t local, int32_t remote);
  static void Clear();
  // True when neither value is held.
  static bool IsClear();
  static int32_t Local();
  static int32_t Remote();
};
