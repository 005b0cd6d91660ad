/*
 * Holds the one OVART table pointer that a build replaces and a release clears, and hands a value
 * to the menu pointer's art.
 */
#include "cmn/feng_support/hud_art.h"

#include <cstring>

#include "gamemenu/menu_pointer.h"
#include "platform/memory/heap.h"
#include "platform/memory/memory.h"
#include "platform/runtime/print.h"

namespace {

CTexture** ovart = nullptr;

}  // namespace

CTexture** HUDART_GetOvart() { return ovart; }

bool HUDART_BuildOvartTable(HudFindTexture find, void* context) {
  // The old table goes before the allocation, so a failed build leaves none at all.
  HUDART_ReleaseOvart();
  auto* table = static_cast<CTexture**>(NSMEM_alloc("OVART", static_cast<int32_t>(sizeof(CTexture*) * HUDART_OVART_SLOTS), 0));
  if (!table) {
    PRINT_print(PRINT_GRAPHICS, "HUDART_BuildOvartTable - no room for the table\n");
    return false;
  }
  std::memset(table, 0, sizeof(CTexture*) * HUDART_OVART_SLOTS);
  HUDART_BuildOvart(table, find, context);
  // Published only once filled: HUDART_GetOvart returns null while find runs.
  ovart = table;
  return true;
}

void HUDART_ReleaseOvart() {
  if (ovart) MEM_free(ovart);
  // Null makes a repeated release do nothing.
  ovart = nullptr;
}

int HUDART_OvartIndex(const char* name) {
  if (!name) return -1;
  for (int slot = 0; slot < HUDART_OVART_SLOTS; ++slot) {
    const HudOvartSlot s = HUDART_OvartSlot(slot);
    // Nameless slots are skipped because strcmp needs a string.
    if (s.name && std::strcmp(s.name, name) == 0) return slot;
  }
  return -1;
}

void HUDART_SetPointerMode(int value) {
  // Without pointer art the value is dropped, not kept for later.
  if (GMPointerArt* art = GMGetPointerArt()) art->value = value;
}
