/*
 * Builds a two-state switch from a parent item and two child parts, one of which is visible.
 * Activation reaches toggleKindHandler, which calls GMSetToggle to hide one part and start the
 * other's switch animation. GMWinStepAnimations must be called with advancing ticks to move the
 * animations on; when the switch animation ends, switchEnded puts the part back to normal and
 * tells the user handler. The stored index changes at the start of the switch, not at its end.
 */
#include "gamemenu/window/window_toggle.h"

#include <cstring>

#include "gamemenu/menu_graphics.h"
#include "gamemenu/menu_surface_graphics.h"
#include "gamemenu/window/window_items.h"
#include "gamemenu/window/window_page.h"
#include "platform/runtime/print.h"

namespace {

constexpr int kSwitchGraphic = 0;
constexpr int kHighlightGraphic = 1;
// Shares no bit with GM_STATE_SWITCHING (64 & 0x0F is 0), which keeps the highlight and switch
// states apart.
constexpr int kHighlightMask = 0x0F;
constexpr int kToggleSoundRow = 6;

// The user handler is called last, when the part is already back in its normal state, and receives
// the toggle, not the part.
void switchEnded(GMGraphic*, GMItem* part) {
  if (!part) return;
  GMSetItemState(part, GM_STATE_NORMAL);
  GMRefreshItem(part);
  GMItem* toggle = part->parent;
  if (toggle && toggle->userHandler) toggle->userHandler(toggle, GM_EV_SWITCHED);
}

bool initPart(GMItem* part, const GMTogglePictures* pictures) {
  std::memcpy(part->tag, "STS", 4);
  part->state = GM_STATE_NORMAL;
  part->graphics = GMAllocGraphics(2, 0);
  if (!part->graphics) return false;
  part->graphicCount = 2;
  GMInitAnimation(&part->graphics[kSwitchGraphic], GM_STATE_SWITCHING, 1, 0, 0, 0, pictures->switchCount, 0,
                  pictures->switchFrames, GM_TOGGLE_SWITCH_TICKS, switchEnded, part, 255, 1);
  GMInitAnimation(&part->graphics[kHighlightGraphic], kHighlightMask, 1, 0, 0, 0, pictures->highlightCount, 0,
                  pictures->highlightFrames, GM_TOGGLE_HIGHLIGHT_TICKS, nullptr, part, 255, 1);
  return true;
}

// The flag changes before the refresh, which marks the old area in either case but the new one
// just for a visible part.
void showPart(GMItem* part, bool shown) {
  if (shown)
    part->flags |= GM_VISIBLE;
  else
    part->flags &= ~GM_VISIBLE;
  GMRefreshItem(part);
}

int toggleKindHandler(GMItem* toggle, int event) {
  if (event != GM_EV_ACTIVATE) return 0;
  // Flips the stored state, so a second activation during the switch animation turns the toggle
  // back.
  GMSetToggle(toggle, GMToggleState(toggle) ? 0 : 1);
  return 1;
}

bool validPictures(const GMTogglePictures* p) {
  return p && p->switchFrames && p->switchCount > 0 && p->highlightFrames && p->highlightCount > 0;
}

}  // namespace

bool GMInitToggle(GMItem* item, const GMTogglePictures* off, const GMTogglePictures* on, int state, int x, int y,
                  GMHandler handler) {
  // Checked before the item is touched, so missing pictures leave it unchanged.
  if (!item || !validPictures(off) || !validPictures(on)) {
    PRINT_print(PRINT_GENERAL, "GMInitToggle - a toggle needs both parts' pictures\n");
    return false;
  }
  std::memcpy(item->tag, "STG", 4);
  item->soundRow = kToggleSoundRow;
  item->state = GM_STATE_NORMAL;
  item->x = static_cast<int16_t>(x);
  item->y = static_cast<int16_t>(y);
  item->userHandler = handler;
  item->kindHandler = toggleKindHandler;
  item->flags |= GM_VISIBLE | GM_SELECTABLE;
  item->children = GMAllocItemArray(2, 0);
  if (!item->children) return false;
  item->childCount = 2;
  // Parents come before the parts are shown, because a refresh adds up the parent chain and
  // switchEnded finds the toggle through it.
  GMWinSetParents(item->children, 2, item);
  if (!initPart(&item->children[0], off) || !initPart(&item->children[1], on)) {
    PRINT_print(PRINT_GENERAL, "GMInitToggle - no room for the parts' graphics\n");
    return false;
  }
  // Any nonzero state counts as on. The chosen part appears directly in its normal state, with no
  // switch animation started here and no event sent.
  item->data.index = static_cast<int16_t>(state ? 1 : 0);
  showPart(&item->children[0], item->data.index == 0);
  showPart(&item->children[1], item->data.index == 1);
  return true;
}

int GMToggleState(const GMItem* toggle) { return toggle ? toggle->data.index : 0; }

void GMSetToggle(GMItem* toggle, int state) {
  // The child count turns away items without the two parts indexed below.
  if (!toggle || toggle->childCount != 2) return;
  state = state ? 1 : 0;
  if (toggle->data.index == state) return;
  GMItem* outgoing = &toggle->children[toggle->data.index];
  GMItem* incoming = &toggle->children[state];
  toggle->data.index = static_cast<int16_t>(state);
  // Resets a part that is hidden in the middle of its own switch, so it does not keep state 64.
  GMSetItemState(outgoing, GM_STATE_NORMAL);
  showPart(outgoing, false);
  GMGraphic* animation = &incoming->graphics[kSwitchGraphic];
  // Rewound because an earlier switch may have left the animation on a later frame.
  GMSetAnimationFrame(animation, 0);
  GMStartAnimation(animation, 0);
  GMSetItemState(incoming, GM_STATE_SWITCHING);
  showPart(incoming, true);
}

void GMWinStepAnimations(GMItem* array, int count, uint32_t tick) {
  if (!array) return;
  const GMGraphicOps* animationOps = GMSurfaceAnimationOps();
  for (int i = 0; i < count; ++i) {
    GMItem* item = &array[i];
    bool changed = false;
    for (int k = 0; k < item->graphicCount; ++k) {
      GMGraphic* g = &item->graphics[k];
      // The ops table tells animations from other graphics, which are skipped.
      if (g->ops != animationOps) continue;
      const uint8_t frame = g->frame;
      const uint32_t flags = g->flags;
      GMStepAnimation(g, tick);
      // Comparing flags as well as the frame catches a step that changes the animation's flags on
      // the same frame. The item and graphic are read after the step, so nothing called from it
      // may release them.
      changed = changed || g->frame != frame || g->flags != flags;
    }
    if (changed) GMRefreshItem(item);
    GMWinStepAnimations(item->children, item->childCount, tick);
  }
}
