#pragma once
// The chat window: the players of a network session type short lines, read
// the last ones and see who is connected and how good each connection is.
// It is built over a root item as four part items: the text entry line, the
// message list, the all-recipients toggle and the user list with ping bars
// and tick boxes. In a match the parts are menu-toolkit items drawn through
// the 2D layer and keys come from the in-game key event ring; in the front
// end they are window-toolkit items drawn into the page's software surface,
// the window's step is one of the page's keyed callbacks and keys come from
// the input poll. Lines go out on the comm object's chat to "All".
//
// One window exists at a time: a window made while another exists stays
// inert and leaves the first in place. Main thread only.

#include <cstdint>

#include "net/nil/nil_alloc.h"
#include "net/nil/session.h"

class CZYVComm;
struct GMItem;

// A ping bar: its text and colour for a ping in milliseconds.
struct ChatPingBar {
  const char* text;
  uint32_t colour;
};
ChatPingBar CHAT_PingBar(float milliseconds);

class CChatWindow final : public NILXSessionListener, public NILCounted<CChatWindow> {
 public:
  static constexpr const char* kTag = "CChatWindow";
  static constexpr int kMostUsers = 14;
  static constexpr int kNameBytes = 16;
  static constexpr int kTextChars = 50;
  static constexpr int kMostLines = 5;
  static constexpr int kRowHeight = 11;
  static constexpr int kTextGap = 10;
  static constexpr int kUserNameX = 16;
  // Parts mask bits.
  static constexpr int kPartEntry = 1;
  static constexpr int kPartMessages = 2;
  static constexpr int kPartToggle = 16;
  static constexpr int kPartUsers = 32;
  // Word 2056 of word table 0: the toggle's caption.
  static constexpr int kCaptionWord = 2056;
  // Message colours by kind (ARGB).
  static constexpr uint32_t kKindColours[3] = {0xFFFFFF50u, 0xFFAA5000u, 0xFFAA0000u};
  // Bytes kept of a received text for its line (the chat's own maximum).
  static constexpr int kLineTextBytes = 81;

  // mode 1: a network session (lines are sent, names and ticks shown); any
  // other mode: typing only. parts: the mask above.
  CChatWindow(GMItem* root, bool inGame, int mode, int parts);
  ~CChatWindow();
  CChatWindow(const CChatWindow&) = delete;
  CChatWindow& operator=(const CChatWindow&) = delete;

  // The window that exists, null when none does.
  static CChatWindow* Current();
  // The all-recipients toggle and the ticks, kept across windows.
  static bool AllRecipients();
  // Toggle on, nobody ticked (a new session).
  static void ResetRecipients();
  // A window's key source in the front end (INPUT_poll unless replaced; null restores it).
  static void SetFrontEndKeySource(int (*poll)());

  // Each places one part at (x, y) in its root, width by height; nothing
  // unless its bit is in the parts mask.
  void LayoutPart01(int x, int y, int width, int height);
  void LayoutPart02(int x, int y, int width, int height);
  void LayoutPart10(int x, int y, int width, int height);
  void LayoutPart20(int x, int y, int width, int height);
  // Registers the window's step (suppressTyping: keys never start a line).
  void Open(bool suppressTyping);
  // The menu panels' name for Open.
  void Activate(int suppressTyping) { Open(suppressTyping != 0); }
  void Close();
  // One frame: a letter or digit starts a line; messages, users and pings refresh.
  void Step();
  // 0 a user joined, 1 left, 2 the pings changed.
  void UserEvent(int32_t code, NILAddress* address) override;
  // The part items' events (12 activate or confirm, 18 cancel); nonzero when taken.
  int EntryEvent(int event);
  int ToggleEvent(int event);
  int UserRowEvent(int row, int event);

  // What the window shows.
  const char* Text() const { return text; }
  bool Editing() const { return editing; }
  int LineCount() const { return lineCount; }
  // "" for kind 2; "?" for a sender that names no user.
  const char* LineName(int line) const;
  const char* LineText(int line) const;
  uint32_t LineColour(int line) const;
  int UserCount() const { return userCount; }
  int32_t UserId(int row) const;
  const char* UserName(int row) const;
  uint32_t UserPing(int row) const;
  bool UserTicked(int row) const;
  // The part items (0 entry, 1 messages, 2 toggle, 3 users), null when not built.
  GMItem* PartItem(int part) const;
  // The message list on the "net" channel, one line each.
  void PrintMessages() const;

 private:
  void BuildParts();
  void ReleaseParts();
  void RefreshMessages();
  void RefreshUsers();
  void RefreshPings();
  void ShowUserRow(int row);
  void ShowToggle();
  void ShowText();
  void StartLine(char first);
  void OpenEditor();
  void Confirm();
  void Cancel();
  void FlipToggle();
  void FlipTick(int row);
  bool EveryListedUserTicked() const;
  int32_t LocalId() const;
  const char* SenderName(int32_t sender) const;
  int MeasureText(const char* text) const;

  bool inGame;
  int mode;
  int parts;
  GMItem* root;
  bool editing = false;
  char names[kMostUsers][kNameBytes] = {};
  char text[kTextChars + 1] = {};
  CZYVComm* comm;
  bool refreshUsers = false;
  bool refreshPings = false;
  int lineCount = 0;

  bool live = false;  // this is the one window
  bool open = false;
  bool suppressTyping = false;
  NILSession* listening = nullptr;
  GMItem* partItems = nullptr;
  GMItem* userRows = nullptr;
  int entryWidth = 0;
  int entryHeight = 0;
  int userCount = 0;
  int32_t ids[kMostUsers] = {};
  uint32_t pings[kMostUsers] = {};
  char lineNames[kMostLines][kNameBytes] = {};
  char lineTexts[kMostLines][kLineTextBytes] = {};
  int lineKinds[kMostLines] = {};
};

// The menu panels' bottom panel in a network game creates one over an item
// and lays it out; the item's release handler deletes it.
void CHAT_ReleaseItemWindow(GMItem* item);
