/*
 * Holds one pending network callback and one pair of values in file-wide state. Register arms the
 * slot, Dispatch compares a record with it and with the local player id, and a match disarms the
 * slot and passes on the record's first byte.
 */
#include "net/play/callback_slot.h"

#include "platform/runtime/print.h"

namespace {

struct Slot {
  bool armed = false;
  uint8_t streamByte = 0;
  uint8_t parity = 0;
  CNetCallbackSlot::Callback callback = nullptr;
};
Slot slot;
int32_t localPlayerId = -1;

// Kept apart from the values, so a pair of two zeros still counts as held.
bool pairHeld = false;
int32_t pairLocal = 0;
int32_t pairRemote = 0;

}  // namespace

bool NetIsValidSide(int side) { return side >= 0 && side <= 2; }

void CNetCallbackSlot::Init() { slot = {}; }

bool CNetCallbackSlot::CanRegister(int side, Callback callback) {
  return callback && !slot.armed && NetIsValidSide(side);
}

bool CNetCallbackSlot::Register(int side, uint8_t streamByte, uint8_t parity, Callback callback) {
  if (!CanRegister(side, callback)) return false;
  slot = {true, streamByte, static_cast<uint8_t>(parity & 1), callback};
  return true;
}

bool CNetCallbackSlot::Dispatch(const uint8_t* record, int size) {
  if (!record || size < kRecordBytes) {
    PRINT_print(PRINT_CONNECTION, "CNetCallbackSlot::Dispatch - a record of %d bytes is too short\n", record ? size : 0);
    return false;
  }
  // The id byte widens to 0-255, so a local id of -1 matches no record.
  if (!slot.armed || record[2] != localPlayerId || record[1] != slot.streamByte || (record[3] & 1) != slot.parity)
    return false;
  const Callback callback = slot.callback;
  // Disarmed before the call, so the callback can register its successor; disarming afterwards
  // would undo that registration.
  slot.armed = false;
  callback(record[0]);
  return true;
}

bool CNetCallbackSlot::IsArmed() { return slot.armed; }

void CNetCallbackSlot::SetLocalPlayerId(int32_t id) { localPlayerId = id; }

int32_t CNetCallbackSlot::LocalPlayerId() { return localPlayerId; }

void CNetPair::Set(int32_t local, int32_t remote) {
  pairLocal = local;
  pairRemote = remote;
  pairHeld = true;
}

void CNetPair::Clear() {
  pairLocal = pairRemote = 0;
  pairHeld = false;
}

bool CNetPair::IsClear() { return !pairHeld; }

int32_t CNetPair::Local() { return pairLocal; }

int32_t CNetPair::Remote() { return pairRemote; }
