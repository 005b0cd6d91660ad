/*
 * Runs a one-line text popup over a menu item and reports the result to that item's handler. The
 * state sits in one static editor, so a single popup can be open, and a non-null item means open.
 * GMTextEditorOpen fills a private copy of the text and registers editorFrame, which then handles
 * blinking, mouse and keys. An ending is first noted in endEvent and carried out at the end of a
 * frame by finish. The popup's release handler resets the state, whichever way the popup goes.
 */
#include "net/play/text_editor.h"

#include <cstring>

#include "gamemenu/menu_graphics.h"
#include "gamemenu/menu_toolkit.h"
#include "gamemenu/menu_widgets.h"
#include "platform/input/input.h"
#include "platform/runtime/print.h"

namespace {

constexpr int kEditorTextX = 2;
constexpr uint32_t kEditorBackground = 0xFF000000u;
constexpr uint32_t kEditorInk = 0xFFFFFFFFu;

enum : int { kGraphicBackground, kGraphicText, kGraphicCursor, kEditorGraphics };

// GMTextWidth gets a terminated string, so the wanted part is copied out first; a length of 0 or
// less measures an empty one.
int menuFontWidth(const char* text, int length) {
  char part[GM_EDIT_MOST_LENGTH + 1] = {};
  if (length > GM_EDIT_MOST_LENGTH) length = GM_EDIT_MOST_LENGTH;
  if (length > 0) std::memcpy(part, text, static_cast<size_t>(length));
  return GMTextWidth(GMMenuFont(), part);
}

struct TextEditor {
  GMEditField field;
  GMItem* item;  // the popup's one item, null while closed
  GMItem* owner;
  char* text;    // the owner's buffer
  int depth;     // the popup depth of the editor on page 0
  int endEvent;  // 12 or 18 once the field ended, else 0
  bool mouseHeld;
  GMTextEditorCursor cursor;
};

TextEditor editor;
GMEditMeasure editorMeasure = menuFontWidth;

void editorFrame(int32_t* block);

int editorItemHandler(GMItem*, int event) {
  if (event == GM_EV_ACTIVATE || event == GM_EV_BACK) {
    // The first event wins. The popup is taken down later by editorFrame, not from inside its own
    // item's handler.
    if (!editor.endEvent) editor.endEvent = event;
    return 1;
  }
  return 0;
}

// The popup's items may go with the screen: the editor then closes untold.
void editorItemReleased(GMItem* item) {
  // After a failed push the item is released while editor.item is null, and this test then leaves
  // the state alone.
  if (item != editor.item) return;
  editor.item = nullptr;
  editor.owner = nullptr;
  editor.text = nullptr;
  GMRemovePageCallback(0, editorFrame);
}

void placeCursor() {
  const uint32_t state = editor.field.state;
  const int at = GMEditCursor(state);
  const char* text = editor.field.text;
  GMTextEditorCursor& c = editor.cursor;
  c.x = kEditorTextX + editorMeasure(text, at);
  c.width = GM_TEXT_EDITOR_BAR;
  if (!(state & GM_EDIT_INSERT)) {
    // Overwrite mode covers the character at the cursor, or a space at the end of the line: a
    // character 8 pixels wide gives a bar of 2 + 8 = 10.
    const char under[2] = {at < GMEditLength(state) ? text[at] : ' ', '\0'};
    c.width += editorMeasure(under, 1);
  }
  c.shown = editor.field.cursorShown;
  if (!editor.item || !editor.item->graphics) return;
  GMGraphic* bar = &editor.item->graphics[kGraphicCursor];
  bar->x = static_cast<int16_t>(c.x);
  bar->width = static_cast<int16_t>(c.width);
  GMSetGraphicMask(bar, c.shown ? GMG_MASK_ALWAYS : 0);
  GMMarkItem(editor.item);
}

bool mouseButtonHeld() {
  const auto* mouse = reinterpret_cast<const MouseStateRecord*>(MOUSE_getstate(6));
  if (!mouse) return false;
  for (uint8_t button : mouse->buttons)
    if (button) return true;
  return false;
}

// Ends the editor: the popup goes (its release handler forgets the editor),
// then the owner hears the event.
void finish(int event) {
  // Both are saved before the pop, whose release handler clears them. The owner is called last,
  // when the editor is closed, so its handler may open it again.
  GMItem* owner = editor.owner;
  char* text = editor.text;
  const int most = GMEditMaxLength(editor.field.state);
  if (event == GM_EV_ACTIVATE && text) {
    // Copies the full maximum, not just the line's length, and then terminates: a maximum of 15
    // writes 16 bytes.
    std::memcpy(text, editor.field.text, static_cast<size_t>(most));
    text[most] = '\0';
  }
  GMPopPopup(nullptr);
  if (owner && owner->userHandler) owner->userHandler(owner, event);
}

void editorFrame(int32_t*) {
  if (!editor.item) return;
  // Something modal above the editor has the keys until it goes.
  if (GMPopupDepth(0) != editor.depth) return;
  if (GMEditBlink(&editor.field, GMTicks())) placeCursor();
  const bool held = mouseButtonHeld();
  // A button down in the last frame and up in this one is a release. While it is down the loop
  // below is skipped and keys stay queued.
  if (editor.mouseHeld && !held) editor.endEvent = GM_EV_ACTIVATE;
  editor.mouseHeld = held;
  while (!editor.endEvent && !held) {
    const auto key = static_cast<int>(GMNextQueuedEvent());
    if (!key) break;
    if (GMEditKey(&editor.field, key)) placeCursor();
  }
  if (editor.endEvent) finish(editor.endEvent);
}

}  // namespace

bool GMTextEditorOpen(GMItem* owner, char* text, int maxLength, uint32_t classes, int itemWidth, int itemHeight,
                      GMEditFilter filter) {
  if (editor.item) {
    PRINT_print(PRINT_GENERAL, "GMTextEditorOpen - an editor is open already\n");
    return false;
  }
  if (!owner || !text || maxLength < 1 || maxLength > GM_EDIT_MOST_LENGTH || itemWidth < 1 || itemHeight < 1) {
    PRINT_print(PRINT_GENERAL, "GMTextEditorOpen - bad arguments (length %d, %d by %d)\n", maxLength, itemWidth,
                itemHeight);
    return false;
  }
  GMItem* item = GMAllocItems(1, 0, 0);
  if (!item) return false;
  int at[2] = {owner->x, owner->y};
  GMItemAbsolutePosition(owner, at);
  GMInitTextItem(item, at[0], at[1], kEditorGraphics, editorItemHandler);
  if (!item->graphics) {
    GMReleaseItems(item, 1);
    return false;
  }
  editor = TextEditor{};
  editor.field.filter = filter;
  editor.field.item = item;
  editor.field.measure = editorMeasure;
  // The text may hold more than the maximum: the editor starts from its head.
  char start[GM_EDIT_MOST_LENGTH + 1] = {};
  std::memcpy(start, text, strnlen(text, static_cast<size_t>(maxLength)));
  // The limit is what the item leaves after the margin: a width of 200 gives 200 - 55 = 145
  // pixels.
  GMEditInit(&editor.field, start, maxLength, classes, itemWidth - GM_TEXT_EDITOR_MARGIN);
  GMGraphic* g = item->graphics;
  GMInitRectItem(&g[kGraphicBackground], 0, 0, 0, GMG_MASK_ALWAYS, 0, itemWidth, itemHeight, kEditorBackground);
  GMInitGraphicItem(&g[kGraphicText], kEditorTextX, 1, 0, GMG_MASK_ALWAYS, 0, editor.field.text, GMMenuFont(),
                    kEditorInk, false, 1.0f);
  GMInitRectItem(&g[kGraphicCursor], 0, 1, 0, 0, 0, GM_TEXT_EDITOR_BAR, itemHeight - 2, kEditorInk);
  item->releaseHandler = editorItemReleased;
  if (!GMPushPopup(item, 1, item, 0, nullptr)) {
    PRINT_print(PRINT_GENERAL, "GMTextEditorOpen - no popup layer left\n");
    editor = TextEditor{};
    GMReleaseItems(item, 1);
    return false;
  }
  editor.item = item;
  editor.owner = owner;
  editor.text = text;
  editor.depth = GMPopupDepth(0);
  editor.mouseHeld = mouseButtonHeld();
  GMEditBlink(&editor.field, GMTicks());
  placeCursor();
  // Registered last, so the callback finds a complete editor.
  GMAddPageCallback(0, editorFrame, 0, 0, 0, 0);
  return true;
}

bool GMTextEditorIsOpen() { return editor.item != nullptr; }

const GMEditField* GMTextEditorField() { return editor.item ? &editor.field : nullptr; }

GMTextEditorCursor GMTextEditorCursorNow() { return editor.cursor; }

void GMTextEditorAbandon() {
  if (!editor.item) return;
  if (GMPopupDepth(0) == editor.depth) {
    GMPopPopup(nullptr);
  } else {
    // Another popup lies on top, and a pop would take that one. The editor is forgotten instead,
    // and its item loses the handler so that its later release does not call back here.
    GMItem* item = editor.item;
    item->releaseHandler = nullptr;
    editorItemReleased(item);
  }
}

// An open field keeps the measure it was opened with, while placeCursor uses the new one at once,
// so the two agree only if this is called while the editor is closed.
void GMTextEditorSetMeasure(GMEditMeasure measure) { editorMeasure = measure ? measure : menuFontWidth; }
