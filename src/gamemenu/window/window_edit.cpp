/*
 * Opens a text field as a popup over an item and connects it to key events and a periodic blink.
 * GMOpenEditField fills a heap copy of the settings, hangs it on the popup item, pushes the popup
 * and then registers editKeyHandler and blinkCursor. Both reach the field through topEditItem and
 * update the cursor graphic with placeCursor. releaseEditPopup frees the field and unregisters
 * both.
 */
#include "gamemenu/window/window_edit.h"

#include <cstring>

#include "gamemenu/menu_graphics.h"
#include "gamemenu/menu_toolkit.h"
#include "gamemenu/window/window_items.h"
#include "gamemenu/window/window_page.h"
#include "platform/memory/heap.h"
#include "platform/runtime/print.h"

namespace {

constexpr int kTextGraphic = 0;
constexpr int kCursorGraphic = 1;

// Looks only at the topmost layer, so keys and blinking pause for the field while another popup
// lies over it.
GMItem* topEditItem() {
  const int depth = GMWinPopupDepth();
  if (depth == 0) return nullptr;
  GMItem& layer = GMWinRootLayer()[depth];
  if (layer.childCount != 1 || std::memcmp(layer.children[0].tag, "EDT", 4) != 0) return nullptr;
  return &layer.children[0];
}

void placeCursor(GMItem* popup) {
  auto* field = static_cast<GMEditField*>(popup->data.owned);
  GMGraphic& cursor = popup->graphics[kCursorGraphic];
  cursor.x = static_cast<int16_t>(field->cursorX);
  cursor.width = static_cast<int16_t>(GMEditCursorWidth(field));
  // The blink changes only the mask: 0 hides the rectangle while its position and width stay up to
  // date.
  GMSetGraphicMask(&cursor, field->cursorShown ? GMG_MASK_ALWAYS : 0);
  GMRefreshItem(popup);
}

int editKeyHandler(const GMWinEvent* event) {
  GMItem* popup = topEditItem();
  if (!popup || event->kind != GM_WIN_EVENT_KEY) return 0;
  auto* field = static_cast<GMEditField*>(popup->data.owned);
  // Taken before the key is handled, so that afterwards the popup pointer is only compared, not
  // followed, if the popup has gone.
  const int depth = GMWinPopupDepth();
  GMEditKey(field, event->a);
  // Enter or Escape may have closed the popup.
  if (GMWinPopupDepth() == depth && topEditItem() == popup) placeCursor(popup);
  // Key events are answered with 1 while the popup is on top, even when the field refuses the key.
  return 1;
}

void blinkCursor(intptr_t) {
  GMItem* popup = topEditItem();
  if (!popup) return;
  if (GMEditBlink(static_cast<GMEditField*>(popup->data.owned), GMTicks())) placeCursor(popup);
}

void releaseEditPopup(GMItem* popup) {
  MEM_free(popup->data.owned);
  popup->data.owned = nullptr;
  GMRemoveInputHandler(editKeyHandler);
  GMWinRemovePeriodic(blinkCursor);
}

}  // namespace

bool GMOpenEditField(GMItem* item, const GMEditField* settings, const char* text, int fontKey, uint32_t colour) {
  if (!item || !settings) return false;
  GMItem* popup = GMAllocItemArray(1, 0);
  auto* field = static_cast<GMEditField*>(GMMenuAlloc("GMEditField", sizeof(GMEditField), 0));
  if (!popup || !field) {
    PRINT_print(PRINT_GENERAL, "GMOpenEditField - no room for the edit popup\n");
    GMFreeItems(popup, 1);
    if (field) MEM_free(field);
    return false;
  }
  *field = *settings;
  // Must be set before GMEditInit, which keeps the item, filter and measure but clears the rest.
  field->item = item;
  const uint32_t classes = settings->state & (GM_EDIT_DIGITS | GM_EDIT_LETTERS | GM_EDIT_STOP | GM_EDIT_ANY);
  GMEditInit(field, text, GMEditMaxLength(settings->state), classes, GMEditWidth(settings->state));
  // Makes the first blink due at once; since GMEditInit left the cursor hidden, that blink shows
  // it.
  field->nextBlink = GMTicks();
  int origin[2] = {0, 0};
  GMWinItemAbsolutePosition(item, origin);
  GMInitButtonItem(popup, origin[0], origin[1], 2, nullptr);
  std::memcpy(popup->tag, "EDT", 4);
  popup->data.owned = field;
  popup->releaseHandler = releaseEditPopup;
  // The text starts at x 21, the same offset that cursorX includes, so the cursor lines up with
  // the characters.
  GMInitTextBox(&popup->graphics[kTextGraphic], GMG_MASK_ALWAYS, 0, 0, 21, 0, field->text, fontKey, colour, false);
  GMInitRectItem2(&popup->graphics[kCursorGraphic], 0, 0, 0, field->cursorX, 0, 2, 14, colour, 0);
  if (!GMWinPushPopup(popup, 1, popup, 0, nullptr)) {
    GMFreeItems(popup, 1);
    return false;
  }
  // Registered only once the popup is open, so a failed push leaves no handlers behind.
  GMAddInputHandler(editKeyHandler);
  GMWinAddPeriodic(blinkCursor, 0);
  placeCursor(popup);
  return true;
}

GMEditField* GMWinOpenEditField() {
  GMItem* popup = topEditItem();
  return popup ? static_cast<GMEditField*>(popup->data.owned) : nullptr;
}
