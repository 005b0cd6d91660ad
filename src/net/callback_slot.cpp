// Least callback slot and pair: no network session installs a callback or
// exchanges values yet; the slot and the pair keep their state for when one does.
#include "net/callback_slot.h"

#include "platform/runtime/print.h"

namespace {
CNetCallbackSlot::Callback slotCallback = nullptr;
uint8_t slotKind = 0;
bool slotArmed = false;

bool pairHeld = false;
int32_t pairLocal = 0;
int32_t pairRemote = 0;
}  // namespace

void CNetCallbackSlot::Set(uint8_t kind, Callback callback) {
  slotKind = kind;
  slotCallback = callback;
  slotArmed = callback != nullptr;
}

void CNetCallbackSlot::Init() { slotArmed = slotCallback != nullptr; }

bool CNetCallbackSlot::Dispatch(const uint8_t* record, int size) {
  if (!record || size < 1) {
    PRINT_print(PRINT_CONNECTION, "CNetCallbackSlot::Dispatch - empty record\n");
    return false;
  }
  if (!slotArmed || record[0] != slotKind) return false;
  slotArmed = false;
  slotCallback(record, size);
  return true;
}

bool CNetCallbackSlot::IsArmed() { return slotArmed; }

void CNetCallbackSlot::Clear() {
  slotCallback = nullptr;
  slotKind = 0;
  slotArmed = false;
}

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
