/*
 * Drives the chat window from a page callback whose calls are counted as frames. scriptFrame opens
 * the window at a fixed frame, feeds the text into the key ring, prints list changes and ends the
 * run after a set time. One static record holds the progress, and stopping removes the callback
 * before it closes the window.
 */
#include "net/play/chat_script.h"

#include <cstring>

#include "gamemenu/ingame_input.h"
#include "gamemenu/menu_panels.h"
#include "gamemenu/menu_toolkit.h"
#include "host/system/system.h"
#include "net/play/chat_window.h"
#include "net/play/comm.h"
#include "platform/runtime/print.h"
#include "platform/text/str.h"

namespace {

constexpr int kScriptItems = 2;
constexpr int kScreenWidth = 640;
constexpr int kScreenHeight = 480;

struct ChatScript {
  bool running = false;
  int frame = 0;
  char text[NETCHAT_MOST_CHARS + 1] = {};
  int typed = 0;  // keys queued, the Enter included
  GMItem* items = nullptr;
  // What the list showed when last printed.
  int shownLines = -1;
  char shownLast[CChatWindow::kLineTextBytes] = {};
};

ChatScript script;

void closeWindow() {
  if (!script.items) return;
  GMCloseScreen(0);
  GMReleaseScreen(0);
  script.items = nullptr;
}

bool openWindow() {
  GMItem* items = GMAllocItems(kScriptItems, 0, 0);
  if (!items) return false;
  GMUTILChatPanel(&items[0]);
  // The window is expected in the second item. Without it the items are released here, since
  // closeWindow only knows items that reached script.items.
  if (!items[1].data.owned) {
    PRINT_print(PRINT_NET, "NETCHAT_StartScript - the chat window could not be made\n");
    GMReleaseItems(items, kScriptItems);
    return false;
  }
  GMOpenScreen(items, kScriptItems, 0);
  GMAddScreenSlot(0, 0, 0, kScreenWidth, kScreenHeight);
  script.items = items;
  return true;
}

// Prints the list when its line count or last line changed.
void printChanges(const CChatWindow& window) {
  const int lines = window.LineCount();
  const char* last = lines > 0 ? window.LineText(lines - 1) : "";
  if (lines == script.shownLines && std::strcmp(last, script.shownLast) == 0) return;
  script.shownLines = lines;
  STR_copy(script.shownLast, sizeof script.shownLast, last);
  window.PrintMessages();
}

void scriptFrame(int32_t*) {
  if (!script.running) return;
  ++script.frame;
  if (script.frame == NETCHAT_OPEN_FRAME && !openWindow()) {
    NETCHAT_StopScript();
    return;
  }
  CChatWindow* window = script.items ? CChatWindow::Current() : nullptr;
  if (!window) return;
  const auto length = static_cast<int>(std::strlen(script.text));
  // typed advances only when the ring takes a key, so a refused key is tried again next frame. For
  // "ok", typed 0 and 1 send the letters, 2 sends Enter and 3 sends nothing more.
  if (script.typed < length)
    script.typed += GMQueueKeyEvent(static_cast<uint8_t>(script.text[script.typed])) ? 1 : 0;
  else if (script.typed == length)
    script.typed += GMQueueKeyEvent('\r') ? 1 : 0;
  printChanges(*window);
  // Frame 930 with the present constants (30 + 900).
  if (script.frame >= NETCHAT_OPEN_FRAME + NETCHAT_SCRIPT_FRAMES) NETCHAT_StopScript();
}

}  // namespace

bool NETCHAT_StartScript(const char* text) {
  if (!text || !*text) text = host::environment(NETCHAT_SETTING);
  if (!text || !*text) return false;
  // A running script is stopped first: resetting the record would lose the items its window still
  // needs released.
  NETCHAT_StopScript();
  script = ChatScript{};
  STR_copy(script.text, sizeof script.text, text);
  script.running = true;
  GMAddPageCallback(0, scriptFrame, 0, 0, 0, 0);
  PRINT_print(PRINT_NET, "chat script: typing \"%s\"\n", script.text);
  return true;
}

void NETCHAT_StopScript() {
  if (!script.running) return;
  script.running = false;
  GMRemovePageCallback(0, scriptFrame);
  closeWindow();
}

bool NETCHAT_ScriptRunning() { return script.running; }
