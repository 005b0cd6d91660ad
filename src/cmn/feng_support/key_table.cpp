/*
 * Keeps one table of key handlers for the program. GMSetKeyHandler fills a slot and
 * GMCallKeyHandler runs it, both finding it through GMKeySlot. GMCallKeyHandler does not test
 * handlersOn, so its caller has to ask GMInputFlagOn first.
 */
#include "cmn/feng_support/key_table.h"

#include <atomic>

#include "platform/runtime/print.h"

namespace {

struct KeySlot {
  GMKeyHandler handler = nullptr;
  uint8_t enable = 1;
};

KeySlot keySlots[GM_KEY_SLOTS];
std::atomic<int> handlersOn{1};

}  // namespace

int GMKeySlot(int code) {
  if (code < 0) return -1;
  // Code 0x4800 gives 72 + 128 = slot 200; 0x9000 gives 272, one past the table, and is refused.
  const int slot = code < 256 ? code : (code >> 8) + 128;
  return slot < GM_KEY_SLOTS ? slot : -1;
}

GMKeyHandler GMSetKeyHandler(int code, GMKeyHandler handler, uint8_t enable) {
  const int slot = GMKeySlot(code);
  if (slot < 0) {
    PRINT_print(PRINT_INPUT, "GMSetKeyHandler - key code %#x has no slot\n", static_cast<unsigned>(code));
    return handler;
  }
  KeySlot& entry = keySlots[slot];
  // Enable 0 locks the slot: later calls stop here until GMEnableAllKeys.
  if (!entry.enable) return handler;
  GMKeyHandler previous = entry.handler;
  entry.handler = handler;
  entry.enable = enable;
  return previous;
}

bool GMCallKeyHandler(int code) {
  const int slot = GMKeySlot(code);
  if (slot < 0) {
    PRINT_print(PRINT_INPUT, "GMCallKeyHandler - key code %#x has no slot\n", static_cast<unsigned>(code));
    return false;
  }
  if (!keySlots[slot].handler) return false;
  keySlots[slot].handler(code);
  return true;
}

void GMEnableAllKeys() {
  for (KeySlot& entry : keySlots) entry.enable = 1;
}

void GMSetInputFlag() { handlersOn = 1; }

void GMClearInputFlag() { handlersOn = 0; }

bool GMInputFlagOn() { return handlersOn != 0; }
