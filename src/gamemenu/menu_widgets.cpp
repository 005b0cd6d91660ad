/*
 * Builds the menu widgets (labels, buttons, switches, spinners, sliders, scrolling lists, level
 * bars, timed messages) out of toolkit items and gives them their behaviour. An init function
 * blanks the item through GMInitTextItem, fills its graphics and, for the composite widgets,
 * allocates child items whose kindHandler is one of the handlers here. An event on a child climbs
 * the parent pointers to the widget, whose GMWidgetData holds the index, value or first row; that
 * word is changed first, then the graphics follow and the item is marked for redraw. The art
 * library and the font are shared by the widgets and read while one is built, so they must be set
 * beforehand.
 */
#include "gamemenu/menu_widgets.h"

#include <algorithm>
#include <cstring>

#include "gamemenu/menu_graphics.h"
#include "gamemenu/menu_panels.h"
#include "lib/cmn/render_qxgl/textures.h"
#include "platform/runtime/print.h"
#include "platform/text/wordapi.h"

namespace {

constexpr int kSpinnerNoLabelWord = 740;
constexpr int kMessageMinWidth = 240;
constexpr int kMessageHeight = 40;
constexpr uint32_t kMessageBackground = 0xC0101010u;

CTextureLibrary* menuArt = nullptr;
CRenderFont* menuFont = nullptr;

void setTag(GMItem* item, const char* tag) { std::memcpy(item->tag, tag, 4); }

// A missing picture measures 0, so the layout sums below still work when a texture was not found.
int pictureWidth(const CTexture* t) { return t ? t->GetWidth() : 0; }
int pictureHeight(const CTexture* t) { return t ? t->GetHeight() : 0; }

uint32_t pageBits(const GMItem* item) { return item->flags & GM_PAGE1; }

// Switch: the two buttons swap on activation; every event goes on to the switch's handler.
int switchButtonHandler(GMItem* button, int event) {
  GMItem* owner = button->parent;
  if (!owner) return 0;
  if (event == GM_EV_ACTIVATE) {
    // If the first button is not visible, the second counts as the shown one, the same test
    // GMGetSwitchState uses.
    GMItem* shown = (owner->children[0].flags & GM_VISIBLE) ? &owner->children[0] : &owner->children[1];
    GMItem* hidden = shown == &owner->children[0] ? &owner->children[1] : &owner->children[0];
    GMShowItem(hidden);
    GMHideItem(shown);
    // The pointer may be resting on the button that was just hidden, so the item under it has to
    // be looked up again.
    GMRefreshHover();
  }
  // The swap is already done here, so a handler that calls GMGetSwitchState on activation reads
  // the new state. It receives the switch, not the button.
  return owner->userHandler ? owner->userHandler(owner, event) : 0;
}

// Puts the current option into both value graphics (2 for the normal state, 3 for highlighted and
// pressed). With no options the text is null.
void setSpinnerTexts(GMItem* spinner) {
  const char* text = spinner->data.options && spinner->data.optionCount > 0
                         ? spinner->data.options[spinner->data.index]
                         : nullptr;
  GMSetGraphicItemData(&spinner->graphics[2], text);
  GMSetGraphicItemData(&spinner->graphics[3], text);
}

int spinnerHandler(GMItem* spinner, int event) {
  if (event != GM_EV_RIGHT && event != GM_EV_LEFT) return 0;
  const int count = spinner->data.optionCount;
  if (count < 2) return 0;
  const int index = spinner->data.index;
  // Wraps at both ends; adding count before taking the remainder keeps the left step from going
  // negative. With 3 options, left from 0 gives (0 + 3 - 1) % 3 = 2 and right from 2 gives 3 % 3 =
  // 0.
  spinner->data.index = static_cast<int16_t>(event == GM_EV_RIGHT ? (index + 1) % count : (index + count - 1) % count);
  setSpinnerTexts(spinner);
  GMMarkItem(spinner);
  // Called after the index and the texts have changed, so the callback can read the new choice
  // with GMGetSpinnerIndex. Init leaves the callback null; a caller that wants one sets it after
  // GMInitSpinner.
  if (spinner->data.valueCallback) spinner->data.valueCallback(spinner, event);
  GMPlayMenuSound(21);
  return 1;
}

// A spinner's arrow: its id (1 or 3), then activate, to the spinner.
int spinnerArrowHandler(GMItem* arrow, int event) {
  GMItem* spinner = arrow->parent;
  if (event != GM_EV_ACTIVATE || !spinner || !spinner->kindHandler) return 0;
  // The arrow ids equal GM_EV_RIGHT and GM_EV_LEFT, so the id can be passed as the event. This
  // calls the spinner's kindHandler directly, so the change reaches the caller through
  // valueCallback and not through userHandler.
  spinner->kindHandler(spinner, static_cast<int>(arrow->flags & GM_ID_MASK));
  spinner->kindHandler(spinner, GM_EV_ACTIVATE);
  return 0;
}

// Turns a value into the knob's x on the track, rounded to the nearest pixel by adding half the
// divisor. With highest 10 and travel 100, value 5 gives (500 + 5) / 10 = 50 past the start. A
// slider with a single step has highest 0 and keeps its knob at the start, which also avoids
// dividing by zero.
int knobPosition(int value, int highest, int travel) {
  if (highest < 1) return GM_SLIDER_KNOB_START;
  return GM_SLIDER_KNOB_START + (value * travel + highest / 2) / highest;
}

GMItem* sliderTrack(GMItem* slider) { return slider && slider->childCount > 0 ? &slider->children[0] : nullptr; }

void placeKnob(GMItem* slider, int x) {
  if (GMItem* knob = GMSliderKnob(slider)) {
    knob->x = static_cast<int16_t>(x);
    GMMarkItem(knob);
  }
}

int sliderHandler(GMItem* slider, int event) {
  if (event == GM_EV_RIGHT || event == GM_EV_LEFT) {
    // GMSetSliderValue clamps, so a step past either end leaves the value as it is; the sound
    // still plays and the event still counts as handled.
    GMSetSliderValue(slider, slider->data.value + (event == GM_EV_RIGHT ? 1 : -1));
    GMPlayMenuSound(21);
    return 1;
  }
  // Sets the value to itself, which moves the knob back to the exact position of that value. The
  // knob's handler relies on this when the drag ends.
  if (event == GM_EV_POINTER_MOVED) GMSetSliderValue(slider, slider->data.value);
  return 0;
}

// A slider's arrow parts: right (id 1) or left (id 3) to the slider's handlers.
int sliderPartHandler(GMItem* part, int event) {
  // The part sits two levels down: its parent is the track and the track's parent is the slider.
  GMItem* slider = part->parent ? part->parent->parent : nullptr;
  if (event != GM_EV_ACTIVATE || !slider) return 0;
  // Goes to both handlers, so the slider's own handler hears an arrow click as the same left or
  // right event a key would send.
  GMSendEventBoth(slider, static_cast<int>(part->flags & GM_ID_MASK));
  return 0;
}

// The value a pointer at distance d from the track's left edge chooses.
int sliderValueAt(const GMItem* slider, int d) {
  const int highest = slider->data.highest, travel = slider->data.travel;
  if (d <= GM_SLIDER_KNOB_START || travel < 1) return 0;
  if (d > travel + GM_SLIDER_KNOB_START) return highest;
  return ((d - GM_SLIDER_KNOB_START) * highest + travel / 2) / travel;
}

// Drags the knob. A pointer press sets GM_CAPTURED on it, moves are followed while that flag is
// set, and activate or event 13 ends the drag. Without an active pointer nothing happens, whatever
// the event.
int sliderKnobHandler(GMItem* knob, int event) {
  GMItem* track = knob->parent;
  GMItem* slider = track ? track->parent : nullptr;
  if (!slider) return 0;
  int px = 0, py = 0;
  const bool pointer = GMGetPointerPos(&px, &py);
  if (event == GM_EV_POINTER_PRESSED && pointer) {
    knob->flags |= GM_CAPTURED;
    return 0;
  }
  if (!pointer || !(knob->flags & GM_CAPTURED)) return 0;
  // GMItemAbsolutePosition adds the ancestors' offsets but not the item's own, so the point starts
  // from the track's x and y. With the track at 100 inside a slider at 50, the left edge is 150
  // and a hit at 200 gives d = 50.
  int origin[2] = {track->x, track->y};
  GMItemAbsolutePosition(track, origin);
  int hx = 0, hy = 0;
  GMGetHitPos(&hx, &hy);
  const int d = hx - origin[0];
  const int travel = slider->data.travel;
  if (event == GM_EV_POINTER_MOVED) {
    if (d <= 21) {
      placeKnob(slider, GM_SLIDER_KNOB_START);
    } else if (d > travel + GM_SLIDER_KNOB_START) {
      placeKnob(slider, travel + GM_SLIDER_KNOB_START);
    } else {
      slider->data.value = static_cast<int16_t>(sliderValueAt(slider, d));
      // The slider's kindHandler answers this by snapping the knob to the step's position, so the
      // placeKnob call below must come afterwards to put the knob back under the pointer.
      GMSendEventBoth(slider, GM_EV_POINTER_MOVED);
      GMPlayMenuSound(21);
      placeKnob(slider, d);
    }
    return 1;
  }
  if (event == GM_EV_ACTIVATE || event == 13) {
    knob->flags &= ~GM_CAPTURED;
    slider->data.value = static_cast<int16_t>(sliderValueAt(slider, d));
    // Snaps the knob from the pointer's position to that of the chosen step.
    if (slider->kindHandler) slider->kindHandler(slider, GM_EV_POINTER_MOVED);
    return 1;
  }
  return 0;
}

// A list has three children in fixed order: the container holding the rows, the up arrow, the down
// arrow.
GMItem* listContainer(GMItem* list) { return list && list->childCount > 0 ? &list->children[0] : nullptr; }

// Shows an arrow while there are rows to scroll to on its side. When all rows fit, highestFirst is
// 0 and both are hidden.
void updateListArrows(GMItem* list) {
  if (list->childCount < 3) return;
  GMItem* up = &list->children[1];
  GMItem* down = &list->children[2];
  if (list->data.firstRow > 0)
    GMShowItem(up);
  else
    GMHideItem(up);
  if (list->data.firstRow < list->data.highestFirst)
    GMShowItem(down);
  else
    GMHideItem(down);
}

// Keeps focusedRow in step with up and down and scrolls by one row when the focus stands at the
// edge of the window. The edge is tested before focusedRow changes. With 5 visible rows, first row
// 0 and focused row 4, down finds 0 + 5 == 4 + 1, scrolls to first row 1 and then sets focusedRow
// to 5. The result is 0, so the event still counts as unhandled.
int listRowHandler(GMItem* row, int event) {
  GMItem* container = row->parent;
  GMItem* list = container ? container->parent : nullptr;
  if (!list) return 0;
  GMWidgetData& d = list->data;
  if (event == GM_EV_UP) {
    if (d.focusedRow == d.firstRow && d.firstRow > 0) GMSetListSelection2(list, d.firstRow - 1);
    if (d.focusedRow > 0) --d.focusedRow;
  } else if (event == GM_EV_DOWN) {
    if (d.firstRow + d.visibleRows == d.focusedRow + 1 && d.firstRow < d.highestFirst)
      GMSetListSelection2(list, d.firstRow + 1);
    if (d.focusedRow + 1 < d.totalRows) ++d.focusedRow;
  }
  GMSendEventBoth(list, event);
  return 0;
}

int listArrowHandler(GMItem* arrow, int event) {
  GMItem* list = arrow->parent;
  if (event != GM_EV_ACTIVATE || !list) return 0;
  // The up arrow keeps id 0, which is GM_EV_UP; the down arrow was given GM_EV_DOWN.
  const int direction = static_cast<int>(arrow->flags & GM_ID_MASK);
  GMWidgetData& d = list->data;
  const int first = d.firstRow + (direction == GM_EV_UP ? -1 : 1);
  if (first < 0 || first > d.highestFirst) return 0;
  GMSetListSelection2(list, first);
  GMItem* container = listContainer(list);
  // Scrolling may have pushed the focused row out of the window, so with the pointer in use the
  // focus moves to the new first row. focusedRow has to change with it, because listRowHandler
  // finds the edges from it.
  if (GMPointerActive() && container && d.firstRow < container->childCount) {
    d.focusedRow = d.firstRow;
    GMSetPageFocus(&container->children[d.firstRow], (list->flags & GM_PAGE1) ? 1 : 0);
  }
  GMSendEventBoth(list, direction);
  return 0;
}

// Timed message: once the clock passes the key, the watch leaves and the popup goes next frame.
void timedMessageWatch(int32_t* block) {
  // The signed difference keeps the test right when the tick counter wraps. With a key of 0x10 and
  // the clock at 0xFFFFFFF8 the difference is -24, so the message stays; at 0x11 it is 1 and the
  // message ends.
  if (static_cast<int32_t>(GMTicks() - static_cast<uint32_t>(block[0])) <= 0) return;
  // The deadline doubles as the callback's key, so a watch with another deadline stays registered.
  GMRemovePageCallbackKey(0, timedMessageWatch, block[0]);
  GMAddPageCallback(0, GMPopPopup, 0, 0, 0, 0);
}

}  // namespace

void GMSetMenuArt(CTextureLibrary* library) { menuArt = library; }

CTexture* GMMenuArt(const char* name) { return menuArt && name ? menuArt->FindTexture(name) : nullptr; }

CTexture* GMMenuArtEntry(int n) { return menuArt && n >= 0 ? menuArt->GetTexture(n) : nullptr; }

void GMSetMenuFont(CRenderFont* font) { menuFont = font; }

CRenderFont* GMMenuFont() { return menuFont; }

// Falls back to an empty string, so callers can use the result without a null test.
const char* GMMenuWord(int n) {
  const char* word = WORDAPI_text(0, n);
  return word ? word : "";
}

// Common start of the widgets here: blanks the item, then sets defaults. Only the array-ownership
// and page flags survive, so handlers, ids, parents and links must be set after this call. Nothing
// the item held is released, so it must not still own graphics or children. If the graphics cannot
// be allocated, graphics is null and graphicCount 0, which callers test before drawing into them.
void GMInitTextItem(GMItem* item, int x, int y, int graphicCount, GMHandler handler) {
  if (!item) return;
  const uint32_t keep = item->flags & (GM_OWNS_ARRAY | GM_PAGE1);
  *item = GMItem{};
  // Zero would be a valid 2D slot; -1 means none.
  item->data.slot = -1;
  setTag(item, "SYS");
  item->soundRow = 25;
  item->state = GM_STATE_NORMAL;
  item->flags = keep | GM_VISIBLE | GM_SELECTABLE;
  item->x = static_cast<int16_t>(x);
  item->y = static_cast<int16_t>(y);
  item->userHandler = handler;
  if (graphicCount > 0) {
    item->graphics = GMAllocGraphics(graphicCount, 0);
    item->graphicCount = static_cast<int16_t>(item->graphics ? graphicCount : 0);
  }
}

// Fills one text graphic per look, each drawn for the item states in its mask. Two looks use masks
// 1 (normal) and 6 (2 + 4, highlighted or pressed); three give each state its own. Counts above 3
// are cut to 3, and the array must have room for that many.
void GMSetStateTexts(GMGraphic* graphics, int x, int y, int alignment, const char* text, CRenderFont* font,
                     bool ownsText, int count, int maxWidth) {
  if (!graphics) return;
  static const int kMasks2[2] = {1, 6};
  static const int kMasks3[3] = {1, 2, 4};
  static const uint32_t kColours3[3] = {GM_TEXT_WHITE, GM_TEXT_YELLOW, GM_TEXT_PRESSED};
  for (int i = 0; i < count && i < 3; ++i) {
    const int mask = count == 2 ? kMasks2[i] : kMasks3[i];
    const uint32_t colour = count == 2 ? (i ? GM_TEXT_YELLOW : GM_TEXT_WHITE) : kColours3[i];
    GMInitGraphicItem(&graphics[i], x, y, alignment, mask, 0, text, font, colour, ownsText, 1.0f);
    if (maxWidth > 0 && text) GMSetTextMaxWidth(&graphics[i], maxWidth);
  }
}

void GMSetReleaseHandler(GMItem* item, GMReleaseFn function) {
  if (item) item->releaseHandler = function;
}

void GMInitLabel(GMItem* item, int x, int y, int alignment, const char* text, CRenderFont* font, uint32_t colour,
                 bool ownsText) {
  GMInitTextItem(item, x, y, 1, nullptr);
  if (!item || !item->graphics) return;
  setTag(item, "GLB");
  item->flags &= ~GM_SELECTABLE;
  GMInitGraphicItem(item->graphics, 0, 0, alignment, GMG_MASK_ALWAYS, 0, text, font, colour, ownsText, 1.0f);
}

void GMInitTextButton(GMItem* item, int x, int y, int alignment, int width, int height, const char* text,
                      bool ownsText, GMHandler handler, int maxWidth) {
  GMInitTextItem(item, x, y, 4, handler);
  if (!item || !item->graphics) return;
  setTag(item, "BTN");
  item->soundRow = 27;
  GMSetStateTexts(item->graphics, 0, 0, alignment, text, menuFont, ownsText, 3, maxWidth);
  // The low two bits of the alignment are the horizontal part and bits 4 and 5 the vertical part.
  // 0 shifts the rectangle back by 25 or 2 pixels, 2 shifts it forward by as much and 1 leaves it
  // centred. Alignment 0x12 gives h = 2 and v = 1, so dx is 25 and dy 0.
  const int h = alignment & 3, v = (alignment >> 4) & 3;
  const int dx = h == 0 ? -25 : h == 2 ? 25 : 0;
  const int dy = v == 0 ? -2 : v == 2 ? 2 : 0;
  GMInitRectItem(&item->graphics[3], dx, dy, alignment, GMG_MASK_ALWAYS, 1, width, height, 0);
}

// Changes the three state texts. The rectangle in the fourth graphic keeps the size given at init,
// even if the new text is longer.
void GMSetButtonText(GMItem* button, const char* text) {
  if (!button || button->graphicCount < 3) return;
  for (int i = 0; i < 3; ++i) GMSetGraphicItemData(&button->graphics[i], text);
  GMMarkItem(button);
}

void GMEnableButton(GMItem* button) {
  if (!button || !button->graphics) return;
  button->flags |= GM_SELECTABLE;
  // Graphic 0 is the normal-state text; this white is the one GMSetStateTexts gave it, undoing the
  // grey of GMDisableButton.
  GMSetGraphicColour(&button->graphics[0], GM_TEXT_WHITE);
  GMMarkItem(button);
}

void GMDisableButton(GMItem* button) {
  if (!button || !button->graphics) return;
  button->flags &= ~GM_SELECTABLE;
  GMSetGraphicColour(&button->graphics[0], GM_TEXT_GREY);
  GMMarkItem(button);
}

void GMInitPictureButton(GMItem* item, int x, int y, int alignment, CTexture* normal, CTexture* highlighted,
                         CTexture* pressed, GMHandler handler) {
  GMInitTextItem(item, x, y, 4, handler);
  if (!item || !item->graphics) return;
  setTag(item, "GSB");
  item->soundRow = 27;
  GMInitPicture(&item->graphics[0], 0, 0, alignment, 1, 0, normal, 0);
  GMInitPicture(&item->graphics[1], 0, 0, alignment, 2, 0, highlighted, 0);
  GMInitPicture(&item->graphics[2], 1, 1, alignment, 4, 0, pressed, 0);
  const int dx = (alignment & 0x10) ? 0 : (alignment & 2) ? 5 : -5;
  const int dy = (alignment & 1) ? 0 : (alignment & 0x20) ? 2 : -2;
  // The rectangle is 10 wider and 4 taller than the normal picture; the other two pictures do not
  // affect it.
  GMInitRectItem(&item->graphics[3], dx, dy, alignment, GMG_MASK_ALWAYS, 1, pictureWidth(normal) + 10,
                 pictureHeight(normal) + 4, 0);
}

void GMInitSwitch(GMItem* item, int x, int y, int alignment, CTexture* offNormal, CTexture* offHighlighted,
                  CTexture* onNormal, CTexture* onHighlighted, int state, GMHandler handler) {
  GMInitTextItem(item, x, y, 0, handler);
  if (!item) return;
  setTag(item, "GST");
  item->children = GMAllocItems(2, 0, pageBits(item) ? 1 : 0);
  if (!item->children) return;
  item->childCount = 2;
  GMItem* buttons = item->children;
  // A switch button has no pressed picture of its own, so the highlighted one serves for both
  // states.
  GMInitPictureButton(&buttons[0], 0, 0, alignment, offNormal, offHighlighted, offHighlighted, nullptr);
  GMInitPictureButton(&buttons[1], 0, 0, alignment, onNormal, onHighlighted, onHighlighted, nullptr);
  for (int i = 0; i < 2; ++i) {
    // Must follow GMInitPictureButton, which blanks the item and would clear both fields.
    buttons[i].kindHandler = switchButtonHandler;
    buttons[i].parent = item;
  }
  GMHideItem(&buttons[state ? 0 : 1]);
}

// The state is not stored; it is read from which button is visible, 1 when the first is hidden. An
// item with fewer than two children reports 0.
int GMGetSwitchState(const GMItem* item) {
  if (!item || item->childCount < 2) return 0;
  return (item->children[0].flags & GM_VISIBLE) ? 0 : 1;
}

void GMInitSpinner(GMItem* item, int x, int y, int alignment, const char* label, int valueColumn, int flags,
                   const char* const* options, int count, int index, int width, GMHandler handler) {
  GMInitTextItem(item, x, y, 4, handler);
  if (!item || !item->graphics) return;
  setTag(item, "GTG");
  item->soundRow = 26;
  item->kindHandler = spinnerHandler;
  // The array is kept by pointer and read again at each change of index, so it must live as long
  // as the spinner.
  item->data.options = options;
  item->data.optionCount = static_cast<int16_t>(options && count > 0 ? count : 0);
  // std::max keeps the upper bound at 0 for an empty option list, since std::clamp needs a bound
  // that is not below the lower one.
  item->data.index = static_cast<int16_t>(std::clamp(index, 0, std::max(item->data.optionCount - 1, 0)));
  const int w = width, h2 = width / 2;
  // Left edge of the value area. Flag 1 makes valueColumn its middle, flag 2 its right edge,
  // otherwise it is the left edge. With valueColumn 300 and width 200, flag 1 gives column 200,
  // the text centred at 300 and the arrows at 202 and 398.
  const int column = valueColumn - ((flags & 1) ? h2 : (flags & 2) ? w : 0);
  GMSetStateTexts(item->graphics, 0, 0, alignment, label ? label : GMMenuWord(kSpinnerNoLabelWord), menuFont, false,
                  2, label ? w : 0);
  GMSetStateTexts(&item->graphics[2], column + h2, 0, 1 | (flags & 0x30), nullptr, menuFont, false, 2, 0);
  // GMSetStateTexts sets no width limit for a null text, so it is written here. It leaves 20
  // pixels on each side for the arrows: width 200 allows 160 for the option.
  for (int i = 2; i < 4; ++i) item->graphics[i].maxWidth = static_cast<int16_t>(w - 40);
  setSpinnerTexts(item);
  item->children = GMAllocItems(2, 0, pageBits(item) ? 1 : 0);
  if (!item->children) return;
  item->childCount = 2;
  CTexture* normal = GMMenuArt("AR00");
  CTexture* lit = GMMenuArt("AR01");
  GMItem* arrows = item->children;
  GMInitPictureButton(&arrows[0], column + 2, 0, 0, normal, lit, lit, nullptr);
  GMInitPictureButton(&arrows[1], column + w - 2, 0, 2, normal, lit, lit, nullptr);
  // The ids are or-ed into the low byte that init left at 0; spinnerArrowHandler sends them on as
  // events.
  arrows[0].flags |= GM_EV_LEFT;
  arrows[1].flags |= GM_EV_RIGHT;
  for (int i = 0; i < 2; ++i) {
    arrows[i].kindHandler = spinnerArrowHandler;
    arrows[i].parent = item;
    for (int g = 0; g < 3; ++g) GMSetPictureOrientation(&arrows[i].graphics[g], i ? 4 : 0);
  }
}

// Changes the choice from code: the index is clamped rather than wrapped, and neither the callback
// nor the sound runs.
void GMSetSpinnerIndex(GMItem* spinner, int index) {
  if (!spinner || spinner->data.optionCount < 1) return;
  spinner->data.index = static_cast<int16_t>(std::clamp(index, 0, spinner->data.optionCount - 1));
  setSpinnerTexts(spinner);
  GMMarkItem(spinner);
}

int GMGetSpinnerIndex(const GMItem* spinner) { return spinner ? spinner->data.index : 0; }

void GMEnableSpinner(GMItem* spinner) {
  if (!spinner || spinner->graphicCount < 4) return;
  spinner->flags |= GM_SELECTABLE;
  GMSetGraphicColour(&spinner->graphics[0], GM_TEXT_WHITE);
  GMSetGraphicColour(&spinner->graphics[2], GM_TEXT_WHITE);
  // A disabled spinner hides its arrows as well as losing GM_SELECTABLE, so enabling has to show
  // them again.
  for (int i = 0; i < spinner->childCount; ++i) GMShowItem(&spinner->children[i]);
  GMMarkItem(spinner);
}

void GMDisableSpinner(GMItem* spinner) {
  if (!spinner || spinner->graphicCount < 4) return;
  spinner->flags &= ~GM_SELECTABLE;
  GMSetGraphicColour(&spinner->graphics[0], GM_TEXT_GREY);
  GMSetGraphicColour(&spinner->graphics[2], GM_TEXT_GREY);
  for (int i = 0; i < spinner->childCount; ++i) GMHideItem(&spinner->children[i]);
  GMMarkItem(spinner);
}

void GMInitSlider(GMItem* item, int x, int y, int alignment, const char* label, int trackX, int trackY, int width,
                  int steps, int value, GMHandler handler) {
  GMInitTextItem(item, x, y, 2, handler);
  if (!item || !item->graphics) return;
  setTag(item, "GVL");
  item->kindHandler = sliderHandler;
  // Values run from 0 to steps - 1: 11 steps give highest 10. The knob's travel is shorter than
  // the track, so width 145 gives 100.
  item->data.highest = static_cast<int16_t>(std::max(steps - 1, 0));
  item->data.travel = static_cast<int16_t>(width - 45);
  item->data.value = static_cast<int16_t>(std::clamp(value, 0, static_cast<int>(item->data.highest)));
  GMSetStateTexts(item->graphics, 0, 0, alignment, label, menuFont, false, 2, 0);
  const int page = pageBits(item) ? 1 : 0;
  item->children = GMAllocItems(1, 0, page);
  if (!item->children) return;
  item->childCount = 1;
  GMItem* track = item->children;
  GMInitTextItem(track, trackX, trackY, 1, nullptr);
  track->flags &= ~GM_SELECTABLE;
  track->parent = item;
  CTexture* left = GMMenuArt("VL00");
  CTexture* right = GMMenuArt("VL02");
  // The middle piece is stretched to fill what the two end pictures leave of the width.
  GMInitPictureSized(track->graphics, pictureWidth(left), 0, 0, GMG_MASK_ALWAYS, 0, GMMenuArt("VL01"),
                     width - pictureWidth(left) - pictureWidth(right), pictureHeight(left), 0);
  track->children = GMAllocItems(3, 0, page);
  if (!track->children) return;
  track->childCount = 3;
  GMItem* parts = track->children;
  struct Part {
    const char *normal, *lit, *tag;
    int x, alignment, id;
  };
  // The order matters: GMSliderKnob takes the third part as the knob, and the handlers below are
  // chosen by index.
  const Part spec[3] = {{"VL00", "VL03", "GVL", 0, 0, GM_EV_LEFT},
                        {"VL02", "VL05", "GVL", width, 2, GM_EV_RIGHT},
                        {"VK00", "VK01", "GVK", knobPosition(item->data.value, item->data.highest, item->data.travel),
                         1, 0}};
  for (int i = 0; i < 3; ++i) {
    GMInitTextItem(&parts[i], spec[i].x, 0, 2, nullptr);
    setTag(&parts[i], spec[i].tag);
    parts[i].soundRow = 27;
    parts[i].flags |= static_cast<uint32_t>(spec[i].id);
    parts[i].parent = track;
    parts[i].kindHandler = i < 2 ? sliderPartHandler : sliderKnobHandler;
    // Mask 5 is 1 + 4, so the plain picture serves the normal and pressed states and the lit one
    // the highlighted state alone.
    GMInitPicture(&parts[i].graphics[0], 0, 0, spec[i].alignment, 5, 1, GMMenuArt(spec[i].normal), 0);
    GMInitPicture(&parts[i].graphics[1], 0, 0, spec[i].alignment, 2, 1, GMMenuArt(spec[i].lit), 0);
  }
}

// Clamps the value and moves the knob to match. The slider's handlers are not called, so they can
// use this without looping.
void GMSetSliderValue(GMItem* slider, int value) {
  if (!slider) return;
  slider->data.value = static_cast<int16_t>(std::clamp(value, 0, static_cast<int>(slider->data.highest)));
  placeKnob(slider, knobPosition(slider->data.value, slider->data.highest, slider->data.travel));
  GMMarkItem(slider);
}

// Null until the track and its three parts exist; placeKnob then does nothing, while the value can
// still change.
GMItem* GMSliderKnob(GMItem* slider) {
  GMItem* track = sliderTrack(slider);
  return track && track->childCount == 3 ? &track->children[2] : nullptr;
}

// Wraps the caller's row array in a scrolling list. The rows must be initialised already, since
// their kindHandler, parent and up and down links are set here and a later init would clear them.
// The array becomes the container's children directly, without a copy, so it has to outlive the
// list.
void GMInitListItem(GMItem* list, GMItem* rows, int count, int visible, int x, int y, intptr_t callerValue,
                    int height, GMHandler handler) {
  GMInitTextItem(list, x, y, 0, handler);
  if (!list) return;
  setTag(list, "SCL");
  list->flags |= GM_POPUP | GM_VERTICAL;
  GMWidgetData& d = list->data;
  d.totalRows = static_cast<int16_t>(rows && count > 0 ? count : 0);
  d.visibleRows = static_cast<int16_t>(std::clamp(visible, 0, static_cast<int>(d.totalRows)));
  // The last position that still fills the window: 20 rows with 8 visible give 12. Clamping
  // visibleRows to the total keeps it from going below 0.
  d.highestFirst = static_cast<int16_t>(d.totalRows - d.visibleRows);
  d.firstRow = 0;
  d.focusedRow = 0;
  d.callerA = callerValue;
  const int page = pageBits(list) ? 1 : 0;
  list->children = GMAllocItems(3, 0, page);
  if (!list->children) return;
  list->childCount = 3;
  GMItem* container = &list->children[0];
  GMInitTextItem(container, 0, 0, 0, nullptr);
  container->flags |= GM_POPUP | GM_VISIBLE | GM_SELECTABLE | GM_VERTICAL;
  container->children = d.totalRows ? rows : nullptr;
  container->childCount = d.totalRows;
  CTexture* normal = GMMenuArt("AR00");
  CTexture* lit = GMMenuArt("AR01");
  GMInitPictureButton(&list->children[1], -20, 0, 0, normal, lit, lit, nullptr);
  GMInitPictureButton(&list->children[2], -20, height - 4, 0x20, normal, lit, lit, nullptr);
  list->children[2].flags |= GM_EV_DOWN;
  for (int i = 1; i < 3; ++i) {
    list->children[i].kindHandler = listArrowHandler;
    for (int g = 0; g < 3; ++g) GMSetPictureOrientation(&list->children[i].graphics[g], i == 1 ? 1 : 3);
  }
  for (int i = 0; i < 3; ++i) list->children[i].parent = list;
  for (int i = 0; i < d.totalRows; ++i) {
    GMItem& row = rows[i];
    row.kindHandler = listRowHandler;
    row.parent = container;
    // Lets GMSetListSelection2 make the row selectable each time it scrolls into view.
    row.flags |= GM_SELECTABLE_IN_VIEW;
    row.links[GM_EV_UP] = i > 0 ? &rows[i - 1] : nullptr;
    row.links[GM_EV_DOWN] = i + 1 < d.totalRows ? &rows[i + 1] : nullptr;
    if (i >= d.visibleRows) {
      GMHideItem(&row);
      row.flags |= GM_OUT_OF_VIEW;
    }
  }
  updateListArrows(list);
}

// Scrolls the list so that the given row, clamped to the valid range, is the first one shown. It
// leaves focusedRow alone; the handlers that call it update that themselves. Asking for the
// current first row does nothing.
void GMSetListSelection2(GMItem* list, int first) {
  GMItem* container = listContainer(list);
  if (!container) return;
  GMWidgetData& d = list->data;
  first = std::clamp(first, 0, static_cast<int>(d.highestFirst));
  if (first == d.firstRow) return;
  d.firstRow = static_cast<int16_t>(first);
  GMItem* rows = container->children;
  if (rows && first < container->childCount) {
    // Moves the container back by the row's own offset, which brings that row to the container's
    // starting point. With rows 20 pixels apart, first row 3 sits at 60 and the container goes to
    // -60.
    if (list->flags & GM_VERTICAL)
      container->y = static_cast<int16_t>(-rows[first].y);
    else
      container->x = static_cast<int16_t>(-rows[first].x);
  }
  for (int i = 0; i < container->childCount; ++i) {
    GMItem& row = rows[i];
    if (i < first || i >= first + d.visibleRows) {
      GMHideItem(&row);
      row.flags |= GM_OUT_OF_VIEW;
    } else {
      row.flags = (row.flags | GM_VISIBLE) & ~GM_OUT_OF_VIEW;
      if (row.flags & GM_SELECTABLE_IN_VIEW) row.flags |= GM_SELECTABLE;
    }
  }
  updateListArrows(list);
  GMMarkItemsRecursive(list, 1);
}

void GMSetChildPosition(GMItem* list, int arrowX, int upY, int downY) {
  if (!list || list->childCount < 3) return;
  list->children[1].x = list->children[2].x = static_cast<int16_t>(arrowX);
  list->children[1].y = static_cast<int16_t>(upY);
  list->children[2].y = static_cast<int16_t>(downY);
  GMMarkItemsRecursive(list, 1);
}

void GMInitLevelBar(GMItem* item, int x, int y, int flags, int width, int percent, GMHandler handler) {
  CTexture* left = GMMenuArt("PB00");
  CTexture* middle = GMMenuArt("PB01");
  CTexture* right = GMMenuArt("PB02");
  const int frameHeight = pictureHeight(GMMenuArt("FR01"));
  // The flags say which point of the bar x and y name: 0x10 the horizontal middle, 2 the right
  // edge, 1 the vertical middle, 0x20 the bottom. A 200 wide bar at x 300 with 0x10 starts at 200.
  const int px = x - ((flags & 0x10) ? width / 2 : (flags & 2) ? width : 0);
  const int py = y - ((flags & 1) ? frameHeight / 2 : (flags & 0x20) ? frameHeight : 0);
  GMInitTextItem(item, px, py, 7, handler);
  if (!item || !item->graphics) return;
  item->flags &= ~GM_SELECTABLE;
  GMGraphic* g = item->graphics;
  const int lw = pictureWidth(left), rw = pictureWidth(right), mh = pictureHeight(middle);
  // Room for the fill between the end pieces, less one pixel on each side. With 10 pixel ends and
  // width 222 it is 200, so 50 percent draws 100 pixels and the marks stand 50, 100 and 150 pixels
  // in.
  const int inner = width - (lw + rw + 2);
  GMInitPicture(&g[0], 0, 0, 0, GMG_MASK_ALWAYS, 0, left, 0);
  GMInitPictureSized(&g[1], lw, 0, 0, GMG_MASK_ALWAYS, 0, middle, width - lw - rw, mh, 0);
  GMInitPicture(&g[2], width - rw, 0, 0, GMG_MASK_ALWAYS, 0, right, 0);
  const int p = std::clamp(percent, 0, 100);
  // 25 still takes the first colour, 26 to 50 the second, 51 to 75 the third and 76 upwards the
  // fourth.
  const uint32_t colour = p <= 25 ? 0xFFCA0C07u : p <= 50 ? 0xFFFF4F02u : p < 76 ? 0xFFFFE502u : 0xFF02A906u;
  GMInitRectItem(&g[3], lw + 1, 4, 0, GMG_MASK_ALWAYS, 0, p * inner / 100, mh - 8, colour);
  for (int t = 1; t <= 3; ++t)
    GMInitRectItem(&g[3 + t], lw + 1 + inner * t / 4, 4, 0, GMG_MASK_ALWAYS, 0, 1, mh - 8, 0xFF000000u);
}

GMItem* GMShowTimedMessage(int x, int y, int width, int height, const char* text, int flag, int duration) {
  (void)flag;
  const int boxWidth = std::max(GMTextWidth(menuFont, text) + 32, kMessageMinWidth);
  GMItem* items = GMAllocItems(2, 0, 0);
  if (!items) return nullptr;
  const int frameX = x + (width - kMessageMinWidth) / 2;
  GMUTILBox(&items[0], frameX, y + (height - kMessageHeight) / 2, boxWidth, kMessageHeight, kMessageBackground);
  GMInitLabel(&items[1], frameX + boxWidth / 2, y + height / 2 - 7, 1, text, menuFont, GM_TEXT_WHITE, true);
  // When the popup is refused the items still belong to this function, so they are released here
  // and no watch is registered that could later pop a different popup.
  if (!GMPushPopup(items, 2, nullptr, 0, nullptr)) {
    GMReleaseItems(items, 2);
    return nullptr;
  }
  // The key is the tick at which the message ends. The sum is unsigned, so it may wrap;
  // timedMessageWatch allows for that.
  GMAddPageCallback(0, timedMessageWatch, static_cast<int32_t>(GMTicks() + static_cast<uint32_t>(duration)), 0, 0, 0);
  return items;
}
