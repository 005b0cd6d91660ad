// Least key table: handlers are stored and called; the in-game menus that
// read the keyboard and own the function keys come with the menus.
#include "cmn/feng_support/key_table.h"

namespace {

struct KeySlot {
  GMKeyHandler handler;
  uint8_t flag;
};

KeySlot keySlots[GM_KEY_SLOTS];

int slotOf(int code) {
  if (code < 0) return -1;
  int slot = code > 255 ? code / 256 + 128 : code;
  return slot < GM_KEY_SLOTS ? slot : -1;
}

}  // namespace

GMKeyHandler GMSetKeyHandler(int code, GMKeyHandler handler, uint8_t flag) {
  int slot = slotOf(code);
  if (slot < 0) return nullptr;
  GMKeyHandler previous = keySlots[slot].handler;
  keySlots[slot] = {handler, flag};
  return previous;
}

bool GMCallKeyHandler(int code) {
  int slot = slotOf(code);
  if (slot < 0 || !keySlots[slot].handler) return false;
  keySlots[slot].handler(code);
  return true;
}
