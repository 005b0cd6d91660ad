/*
 * Builds and runs the one chat window, either in a match or in the front end, choosing between two
 * menu toolkits by the inGame flag. The constructor hangs four part items under a root item, the
 * layout methods fill the parts in the mask, and Open registers a callback that runs Step. Step
 * turns a typed key into a new line and redraws messages and users when something changed. Item
 * handlers reach the window through the file-wide current pointer, and the recipient choice is
 * file-wide too, so it outlives a window.
 */
#include "net/play/chat_window.h"

#include <cstring>

#include "cmn/ai/game_setup.h"
#include "gamemenu/menu_graphics.h"
#include "gamemenu/menu_toolkit.h"
#include "gamemenu/menu_widgets.h"
#include "gamemenu/window/window_edit.h"
#include "gamemenu/window/window_items.h"
#include "gamemenu/window/window_page.h"
#include "net/nil/address.h"
#include "net/play/comm.h"
#include "net/play/setup_record.h"
#include "net/play/text_editor.h"
#include "platform/image/font.h"
#include "platform/input/input.h"
#include "platform/runtime/print.h"
#include "platform/text/str.h"
#include "platform/text/wordapi.h"

namespace {

constexpr int kPartCount = 4;
enum : int { kEntryPart, kMessagesPart, kTogglePart, kUsersPart };
enum : int { kLineName, kLineColon, kLineText, kLineGraphics };
enum : int { kBoxOuter, kBoxInner, kBoxFill, kBoxGraphics };
// A user row begins with the three box graphics, so its own graphics carry on from there: ping at
// 3, name at 4, five in all. The toggle's caption likewise follows its box.
enum : int { kRowPing = kBoxGraphics, kRowName, kRowGraphics };
constexpr int kToggleCaption = kBoxGraphics;
constexpr int kToggleGraphics = kBoxGraphics + 1;
constexpr int kBoxSize = 9;
constexpr int kToggleCaptionX = 16;
constexpr int kEntryTextX = 2;
constexpr int kFontKey = 0;
constexpr uint32_t kEntryBackground = 0xFF202020u;
constexpr uint32_t kInk = 0xFFFFFFFFu;
constexpr uint32_t kBoxEdge = 0xFF808080u;
constexpr uint32_t kBoxBody = 0xFF000000u;
constexpr uint32_t kDisabledInk = 0xFF808080u;
// The set-up record's game modes in which the host's own entry is listed before the match.
constexpr uint8_t kHostListedModes[] = {1, 2};

// The window whose constructor succeeded, null otherwise. Callbacks and item handlers are plain
// functions and find the window here.
CChatWindow* current = nullptr;
// Everyone, until a player turns it off: a match's chat sends without a visit to the front end's.
bool allRecipients = true;
// One byte per player id: the user is a recipient.
uint8_t ticks[CChatWindow::kMostUsers] = {};
// Where Step takes keys from outside a match; it is never null, because SetFrontEndKeySource puts
// INPUT_poll back for a null source.
int (*frontEndKeys)() = INPUT_poll;

// Items and graphics of either toolkit.
GMItem* allocParts(bool inGame, int count) { return inGame ? GMAllocItems(count, 0, 0) : GMAllocItemArray(count, 0); }

void releaseParts(bool inGame, GMItem* items, int count) {
  if (inGame)
    GMReleaseItems(items, count);
  else
    GMFreeItems(items, count);
}

void setParents(bool inGame, GMItem* items, int count, GMItem* parent) {
  if (inGame)
    GMSetParents(items, count, parent);
  else
    GMWinSetParents(items, count, parent);
}

void markItem(bool inGame, GMItem* item) {
  if (inGame)
    GMMarkItem(item);
  else
    GMRefreshItem(item);
}

// (Re)starts an item, keeping its place in the tree.
void initItem(bool inGame, GMItem* item, int x, int y, int graphicCount, GMHandler handler, bool selectable) {
  // The links are saved here and written back after the toolkit's init, so a part can be laid out
  // again without losing its children.
  GMItem* parent = item->parent;
  GMItem* children = item->children;
  const int16_t childCount = item->childCount;
  // A repeated layout would otherwise leave the graphics of the previous one unreleased.
  if (item->graphics) GMReleaseGraphics(item->graphics, item->graphicCount);
  item->graphics = nullptr;
  item->graphicCount = 0;
  if (inGame)
    GMInitTextItem(item, x, y, graphicCount, handler);
  else
    GMInitButtonItem(item, x, y, graphicCount, handler);
  item->parent = parent;
  item->children = children;
  item->childCount = childCount;
  if (!selectable) item->flags &= ~(GM_SELECTABLE | GM_SELECTABLE_IN_VIEW);
}

void initRect(bool inGame, GMGraphic* g, int x, int y, int width, int height, uint32_t colour) {
  if (inGame)
    GMInitRectItem(g, x, y, 0, GMG_MASK_ALWAYS, 0, width, height, colour);
  else
    GMInitRectItem2(g, GMG_MASK_ALWAYS, 0, 0, x, y, width, height, colour, 0);
}

void initText(bool inGame, GMGraphic* g, int x, int y, const char* text, uint32_t colour) {
  if (inGame)
    GMInitGraphicItem(g, x, y, 0, GMG_MASK_ALWAYS, 0, text, GMMenuFont(), colour, false, 1.0f);
  else
    GMInitTextBox(g, GMG_MASK_ALWAYS, 0, 0, x, y, text, kFontKey, colour, false);
}

// A tick box: an edge, its body and the tick, shown when ticked.
void initBox(bool inGame, GMGraphic* g, int x, int y) {
  // Three nested squares, each one unit further in. A box at (0, 2) has a 9 by 9 edge there, a 7
  // by 7 body at (1, 3) and a 5 by 5 tick at (2, 4).
  initRect(inGame, &g[kBoxOuter], x, y, kBoxSize, kBoxSize, kBoxEdge);
  initRect(inGame, &g[kBoxInner], x + 1, y + 1, kBoxSize - 2, kBoxSize - 2, kBoxBody);
  initRect(inGame, &g[kBoxFill], x + 2, y + 2, kBoxSize - 4, kBoxSize - 4, kInk);
}

// Hiding goes by an empty mask, so a hidden graphic keeps its place and the fixed indices stay
// valid.
void showGraphic(GMGraphic* g, bool shown) { GMSetGraphicMask(g, shown ? GMG_MASK_ALWAYS : 0); }

void showBox(GMGraphic* g, bool shown, bool ticked) {
  showGraphic(&g[kBoxOuter], shown);
  showGraphic(&g[kBoxInner], shown);
  // The tick needs both conditions: a hidden box shows no tick even for a ticked user.
  showGraphic(&g[kBoxFill], shown && ticked);
}

// The front end's text boxes print in the platform's built-in font: measured in it, rounded as they are.
int builtinWidth(const char* text) {
  float width = 0.0f, height = 0.0f;
  if (text && text[0]) FONT_measure(FONT_builtin(), text, nullptr, nullptr, &width, &height);
  // Adding a half before the cut rounds to the nearest unit: 12.6 becomes 13 and 12.4 becomes 12.
  return static_cast<int>(width + 0.5f);
}

// Width of the first length characters, as the edit field's measure callback. The part is copied
// out because the measuring call takes a terminated string; a negative length counts as zero.
int frontEndWidth(const char* text, int length) {
  char part[CChatWindow::kTextChars + 1] = {};
  STR_copy(part, sizeof part, text, length < 0 ? 0 : static_cast<size_t>(length));
  return builtinWidth(part);
}

bool isLetterOrDigit(int c) {
  return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
}

void chatStep(int32_t*) {
  // The test covers a call that comes while no window exists.
  if (current) current->Step();
}

int entryHandler(GMItem*, int event);
int toggleHandler(GMItem*, int event);
int userHandler(GMItem* item, int event);

// The in-game editor tells each change: the entry line follows the typing.
int editorFilter(GMItem*, int key) {
  // Key 0 is the editor's notice that its text changed. Real keys pass through unaltered, so this
  // filter rejects nothing.
  if (key == 0 && current) {
    const GMEditField* field = GMTextEditorField();
    GMItem* entry = current->PartItem(kEntryPart);
    if (field && entry && entry->graphics) {
      GMSetGraphicItemData(&entry->graphics[1], field->text);
      GMMarkItem(entry);
    }
  }
  return key;
}

}  // namespace

// The bounds belong to the slower step: 124 ms gives four bars, 125 ms three, 250 ms two, and from
// 375 ms on there is one.
ChatPingBar CHAT_PingBar(float milliseconds) {
  if (milliseconds < 125.0f) return {"IIII", 0xFF00AA00u};
  if (milliseconds < 250.0f) return {"III", 0xFFFFFF50u};
  if (milliseconds < 375.0f) return {"II", 0xFFAA0000u};
  return {"I", 0xFF505050u};
}

CChatWindow::CChatWindow(GMItem* rootItem, bool inGameFlag, int modeValue, int partsMask)
    : inGame(inGameFlag), mode(modeValue), parts(partsMask), root(rootItem), comm(CZYVComm::Instance()) {
  // A refused construction leaves live false. The object still exists, but its layout, Open and
  // Step calls do nothing and its destructor leaves the other window's state alone.
  if (current) {
    PRINT_print(PRINT_NET, "CChatWindow::CChatWindow - a chat window exists already\n");
    return;
  }
  // BuildParts overwrites the root's child list, so a root that already has children is turned
  // down.
  if (!root || root->children) {
    PRINT_print(PRINT_NET, "CChatWindow::CChatWindow - %s\n", root ? "the root item has children" : "no root item");
    return;
  }
  BuildParts();
  if (!partItems) return;
  if (!inGame) {
    allRecipients = true;
    // Only a front end window in mode 1 starts the choice afresh, with the local player ticked. A
    // window in a match keeps what was chosen before.
    if (mode == 1) {
      std::memset(ticks, 0, sizeof ticks);
      const int32_t own = LocalId();
      if (own >= 0 && own < kMostUsers) ticks[own] = 1;
    }
  }
  current = this;
  live = true;
  NILSession* session = comm ? comm->Session() : nullptr;
  // The session is remembered only when it accepted the listener, so the destructor removes no
  // more than was added.
  if (session && session->AddListener(this)) listening = session;
}

CChatWindow::~CChatWindow() {
  if (!live) return;
  Close();
  // An open editor works on this window's entry item, so it is shut before the parts are released.
  if (editing) {
    if (inGame)
      GMTextEditorAbandon();
    else if (GMWinOpenEditField())
      GMWinPopPopup(nullptr);
  }
  // The session goes with the comm object; a window outliving it has nothing to leave.
  if (listening && CZYVComm::Instance() == comm && comm->Session() == listening) listening->RemoveListener(this);
  ReleaseParts();
  // Cleared last; from here on the item handlers answer 0 and another window can be made.
  current = nullptr;
}

CChatWindow* CChatWindow::Current() { return current; }

bool CChatWindow::AllRecipients() { return allRecipients; }

void CChatWindow::ResetRecipients() {
  allRecipients = true;
  std::memset(ticks, 0, sizeof ticks);
}

// A null source restores the normal keyboard poll.
void CChatWindow::SetFrontEndKeySource(int (*poll)()) { frontEndKeys = poll ? poll : INPUT_poll; }

void CChatWindow::BuildParts() {
  partItems = allocParts(inGame, kPartCount);
  if (!partItems) {
    PRINT_print(PRINT_NET, "CChatWindow::BuildParts - no memory for the part items\n");
    return;
  }
  // Parts start hidden, unselectable and without graphics, since the mask may leave some of them
  // never laid out.
  for (int i = 0; i < kPartCount; ++i) {
    initItem(inGame, &partItems[i], 0, 0, 0, nullptr, false);
    partItems[i].flags &= ~GM_VISIBLE;
  }
  root->children = partItems;
  root->childCount = kPartCount;
  setParents(inGame, partItems, kPartCount, root);
}

void CChatWindow::ReleaseParts() {
  if (!partItems) return;
  // Released with the screen already when the root no longer holds them.
  if (root && root->children == partItems) {
    root->children = nullptr;
    root->childCount = 0;
    releaseParts(inGame, partItems, kPartCount);
  }
  // The pointers are dropped even when the items were released elsewhere, as they would dangle
  // otherwise.
  partItems = nullptr;
  userRows = nullptr;
}

// Null for a window that is not live or an index outside the four parts, so callers have one test
// for both.
GMItem* CChatWindow::PartItem(int part) const {
  return live && partItems && part >= 0 && part < kPartCount ? &partItems[part] : nullptr;
}

int CChatWindow::MeasureText(const char* measured) const {
  // Must be the font that initText uses in the same toolkit, or the colon and message text would
  // not line up after the name.
  return inGame ? GMTextWidth(GMMenuFont(), measured) : builtinWidth(measured);
}

// -1 stands for no session or no local address.
int32_t CChatWindow::LocalId() const {
  NILSession* session = comm ? comm->Session() : nullptr;
  return session && session->localAddress ? session->localAddress->id : -1;
}

void CChatWindow::LayoutPart01(int x, int y, int width, int height) {
  if (!(parts & kPartEntry) || !live) return;
  GMItem* entry = &partItems[kEntryPart];
  initItem(inGame, entry, x, y, 2, entryHandler, true);
  if (!entry->graphics) return;
  // Kept for OpenEditor, which sizes the editor to the entry box.
  entryWidth = width;
  entryHeight = height;
  initRect(inGame, &entry->graphics[0], 0, 0, width, height, kEntryBackground);
  initText(inGame, &entry->graphics[1], kEntryTextX, 1, text, kInk);
  markItem(inGame, entry);
}

void CChatWindow::LayoutPart02(int x, int y, int, int) {
  if (!(parts & kPartMessages) || !live) return;
  GMItem* list = &partItems[kMessagesPart];
  // Graphics for the full number of lines are made once and hidden. RefreshMessages later only
  // moves, recolours and shows them.
  initItem(inGame, list, x, y, kMostLines * kLineGraphics, nullptr, false);
  if (!list->graphics) return;
  for (int line = 0; line < kMostLines; ++line) {
    GMGraphic* g = &list->graphics[line * kLineGraphics];
    const int top = line * kRowHeight;
    initText(inGame, &g[kLineName], 0, top, lineNames[line], kKindColours[0]);
    initText(inGame, &g[kLineColon], 0, top, ":", kKindColours[0]);
    initText(inGame, &g[kLineText], 0, top, lineTexts[line], kKindColours[0]);
    for (int k = 0; k < kLineGraphics; ++k) showGraphic(&g[k], false);
  }
  lineCount = 0;
  CNetChat* chat = comm ? comm->MainChat() : nullptr;
  // Goes by the messages held, not by the counter of new ones, so a chat already read by an
  // earlier window appears again.
  if (chat && chat->Chat()->MessageCount() > 0) RefreshMessages();
  markItem(inGame, list);
}

void CChatWindow::LayoutPart10(int x, int y, int, int) {
  if (!(parts & kPartToggle) || !live) return;
  GMItem* toggle = &partItems[kTogglePart];
  initItem(inGame, toggle, x, y, kToggleGraphics, toggleHandler, true);
  if (!toggle->graphics) return;
  initBox(inGame, toggle->graphics, 0, 2);
  // Without word table 0 (a match started without the front end) the toggle goes without a caption.
  const char* caption = GMMenuWord(kCaptionWord);
  if (!caption || std::strcmp(caption, WORDAPI_MISSING) == 0) caption = "";
  initText(inGame, &toggle->graphics[kToggleCaption], kToggleCaptionX, 0, caption, kInk);
  ShowToggle();
}

void CChatWindow::LayoutPart20(int x, int y, int width, int) {
  if (!(parts & kPartUsers) || !live) return;
  GMItem* list = &partItems[kUsersPart];
  // initItem keeps an item's children, so the rows of an earlier layout are released before it
  // runs; they would stay attached otherwise.
  if (list->children) {
    releaseParts(inGame, list->children, list->childCount);
    list->children = nullptr;
    list->childCount = 0;
    userRows = nullptr;
  }
  initItem(inGame, list, x, y, 0, nullptr, false);
  userRows = allocParts(inGame, kMostUsers);
  if (!userRows) {
    PRINT_print(PRINT_NET, "CChatWindow::LayoutPart20 - no memory for the user rows\n");
    return;
  }
  for (int row = 0; row < kMostUsers; ++row) {
    GMItem* item = &userRows[row];
    initItem(inGame, item, 0, row * kRowHeight, kRowGraphics, userHandler, false);
    // The row number is kept in the id bits of the flags, where userHandler reads it back. The old
    // id bits are cleared first so that the two numbers do not mix.
    item->flags = (item->flags & ~GM_ID_MASK & ~GM_VISIBLE) | static_cast<uint32_t>(row);
    if (!item->graphics) continue;
    // Right-aligned with a margin of 2: in a width of 100 the box starts at 89 and ends at 98.
    initBox(inGame, item->graphics, width - kBoxSize - 2, 1);
    initText(inGame, &item->graphics[kRowPing], 0, 0, "", kInk);
    initText(inGame, &item->graphics[kRowName], kUserNameX, 0, names[row], kInk);
  }
  list->children = userRows;
  list->childCount = kMostUsers;
  setParents(inGame, userRows, kMostUsers, list);
  // Fills the new rows at once; they were made hidden and with empty pings.
  RefreshUsers();
}

void CChatWindow::Open(bool suppress) {
  if (!live) return;
  // Set before the test for an open window, so a second Open can still switch typing on or off.
  suppressTyping = suppress;
  if (open) return;
  open = true;
  if (inGame) {
    // Keys pressed before the window opened are thrown away, or the first Step could start a line
    // with one of them.
    GMClearEventRing();
    GMRegisterHandler(chatStep, 0, 0, 0, 0);
  } else {
    KEY_flush();
    GMAddGlobalCallback(chatStep, 0, 0, 0, 0);
  }
}

void CChatWindow::Close() {
  // Also called by the destructor, so closing twice has to be harmless: the callback is removed
  // only when it was registered.
  if (!live || !open) return;
  open = false;
  if (inGame)
    GMRemovePageCallback(0, chatStep);
  else
    GMRemoveGlobalCallback(chatStep);
}

// Only notes what changed; the redraw waits for the next Step. Codes below 2 rebuild the user
// list, while code 2 refreshes just the pings.
void CChatWindow::UserEvent(int32_t code, NILAddress*) {
  if (code < 2)
    refreshUsers = true;
  else if (code == 2)
    refreshPings = true;
}

void CChatWindow::Step() {
  if (!live) return;
  // With a popup open, the keys belong to it.
  const bool modal = inGame ? GMPopupDepth(0) > 0 : GMWinPopupDepth() > 0;
  // A key is fetched only when this window may use it. While a line is being edited the keys are
  // left to the editor, as fetching one here would take it away.
  if (!editing && !suppressTyping && !modal) {
    const int key = WORDAPI_filterchar(inGame ? static_cast<int>(GMNextQueuedEvent()) : frontEndKeys());
    // Other keys are fetched and dropped. StartLine can set editing, which the popup test below
    // takes into account by allowing one popup.
    if (isLetterOrDigit(key)) StartLine(static_cast<char>(key));
  }
  // In the front end a popup other than the window's own editor holds the page.
  if (!inGame && GMWinPopupDepth() > (editing ? 1 : 0)) return;
  CNetChat* chat = comm ? comm->MainChat() : nullptr;
  // The counter of received messages is set back by RefreshMessages, so the list is rebuilt only
  // after something new arrived.
  if ((parts & kPartMessages) && chat && chat->Received() > 0) RefreshMessages();
  if (parts & kPartUsers) {
    // A full rebuild reads the pings as well and clears both flags, so it comes first.
    if (refreshUsers)
      RefreshUsers();
    else if (refreshPings)
      RefreshPings();
  }
}

const char* CChatWindow::SenderName(int32_t sender) const {
  // -1 is the sender id of a message from everyone, which has no entry in the user table.
  if (sender == -1) return NILAll()->Name();
  NILSession* session = comm ? comm->Session() : nullptr;
  // The id indexes the user table, so one outside it is answered with a question mark before the
  // table is touched. A user with an empty name gets the same.
  if (!session || !session->users || sender < 0 || sender >= session->userEntryCount) return "?";
  const char* name = session->users[sender].address.Name();
  return name[0] ? name : "?";
}

void CChatWindow::RefreshMessages() {
  CNetChat* chat = comm ? comm->MainChat() : nullptr;
  if (!chat || !partItems) return;
  NILXUtilChat* ring = chat->Chat();
  const int count = ring->MessageCount();
  // Keeps the newest lines: with three messages more than kMostLines, the first three are skipped.
  const int first = count > kMostLines ? count - kMostLines : 0;
  lineCount = 0;
  for (int i = first; i < count; ++i) {
    const NILXUtilChat::Entry* entry = ring->GetMessage(i);
    if (!entry) continue;
    // Counted only for entries that exist, so the shown lines stay without gaps.
    const int line = lineCount++;
    // The kind indexes the colour table, so a type outside 0-2 is shown as kind 0.
    lineKinds[line] = entry->type >= 0 && entry->type <= 2 ? entry->type : 0;
    STR_copy(lineTexts[line], sizeof lineTexts[line], entry->text ? entry->text : "");
    STR_copy(lineNames[line], sizeof lineNames[line], lineKinds[line] == 2 ? "" : SenderName(entry->sender));
  }
  // Reset before the graphics are checked: the lines have been copied by now, so Step need not
  // come back for them even if the part was never laid out.
  chat->ResetCounter();
  GMItem* list = &partItems[kMessagesPart];
  if (!list->graphics || list->graphicCount < kMostLines * kLineGraphics) return;
  for (int line = 0; line < kMostLines; ++line) {
    GMGraphic* g = &list->graphics[line * kLineGraphics];
    const bool shown = line < lineCount;
    const bool named = shown && lineKinds[line] != 2;
    const uint32_t colour = kKindColours[shown ? lineKinds[line] : 0];
    // The name's width places the rest of its line. A name 40 wide puts the colon at 40 and the
    // text at 40 + kTextGap; a line of kind 2 has no name and its text starts at 0.
    const int nameEnd = named ? MeasureText(lineNames[line]) : 0;
    g[kLineColon].x = static_cast<int16_t>(nameEnd);
    g[kLineText].x = static_cast<int16_t>(named ? nameEnd + kTextGap : 0);
    for (int k = 0; k < kLineGraphics; ++k) GMSetGraphicColour(&g[k], colour);
    GMSetGraphicItemData(&g[kLineName], lineNames[line]);
    GMSetGraphicItemData(&g[kLineText], lineTexts[line]);
    showGraphic(&g[kLineName], named);
    showGraphic(&g[kLineColon], named);
    showGraphic(&g[kLineText], shown);
  }
  markItem(inGame, list);
}

void CChatWindow::RefreshUsers() {
  refreshUsers = false;
  refreshPings = false;
  // The lists are filled even when no rows were laid out, since UserId, UserName and UserPing read
  // them directly.
  userCount = comm ? comm->GetChatUsers(ids, names, pings, kMostUsers) : 0;
  NILSession* session = comm ? comm->Session() : nullptr;
  const uint8_t gameMode = NETSETUP_GameMode(&g_GameSetup.data);
  const bool hostListed = gameMode == kHostListedModes[0] || gameMode == kHostListedModes[1];
  // The list holds 14 entries in all, the host's among them.
  if (mode == 1 && comm && comm->InGameFlag() == 0 && hostListed && session && session->hostAddress &&
      userCount < kMostUsers) {
    // The host goes after the users already listed. Its ping of 0 shows as four bars.
    ids[userCount] = session->hostAddress->id;
    STR_copy(names[userCount], kNameBytes, session->hostAddress->Name());
    pings[userCount] = 0;
    ++userCount;
  }
  if (!userRows) return;
  // Goes through the full number of rows, not just the users, so rows left over from a longer list
  // are hidden.
  for (int row = 0; row < kMostUsers; ++row) ShowUserRow(row);
  markItem(inGame, &partItems[kUsersPart]);
}

void CChatWindow::RefreshPings() {
  refreshPings = false;
  int32_t nowIds[kMostUsers] = {};
  uint32_t nowPings[kMostUsers] = {};
  const int listed = comm ? comm->GetChatUsers(nowIds, nullptr, nowPings, kMostUsers) : 0;
  // Pings are matched by user id, because a row number need not mean the same user in both lists.
  // A user missing from the new list keeps the old ping, and a new user waits for RefreshUsers.
  for (int row = 0; row < userCount; ++row) {
    for (int i = 0; i < listed; ++i)
      if (nowIds[i] == ids[row]) pings[row] = nowPings[i];
    ShowUserRow(row);
  }
  if (userRows) markItem(inGame, &partItems[kUsersPart]);
}

void CChatWindow::ShowUserRow(int row) {
  if (!userRows || row < 0 || row >= kMostUsers) return;
  GMItem* item = &userRows[row];
  if (!item->graphics) return;
  if (row >= userCount) {
    // An unused row must also lose its selectable flag, or the cursor could land on a row that is
    // not drawn.
    item->flags &= ~(GM_VISIBLE | GM_SELECTABLE);
    return;
  }
  const bool own = ids[row] == LocalId();
  const ChatPingBar bar = CHAT_PingBar(static_cast<float>(pings[row]));
  GMSetGraphicItemData(&item->graphics[kRowPing], bar.text);
  GMSetGraphicColour(&item->graphics[kRowPing], bar.colour);
  GMSetGraphicItemData(&item->graphics[kRowName], names[row]);
  // Ticks can be changed only in mode 1, for other players, and while the send-to-everyone toggle
  // is off.
  const bool choosable = mode == 1 && !own && !allRecipients;
  // Only a name that mode 1 lists but does not let the player choose is grey. With the toggle on,
  // the other players are grey and the local one stays white.
  GMSetGraphicColour(&item->graphics[kRowName], choosable || own || mode != 1 ? kInk : kDisabledInk);
  showBox(item->graphics, mode == 1, UserTicked(row));
  item->flags |= GM_VISIBLE;
  if (choosable)
    item->flags |= GM_SELECTABLE;
  else
    item->flags &= ~GM_SELECTABLE;
  markItem(inGame, item);
}

void CChatWindow::ShowToggle() {
  GMItem* toggle = PartItem(kTogglePart);
  if (!toggle || !toggle->graphics || !(parts & kPartToggle)) return;
  showBox(toggle->graphics, true, allRecipients);
  markItem(inGame, toggle);
}

void CChatWindow::ShowText() {
  GMItem* entry = PartItem(kEntryPart);
  if (!entry || !entry->graphics || !(parts & kPartEntry)) return;
  GMSetGraphicItemData(&entry->graphics[1], text);
  markItem(inGame, entry);
}

// This getter and the ones after it accept any row or line: outside the filled part they answer
// -1, an empty string or 0.
int32_t CChatWindow::UserId(int row) const { return row >= 0 && row < userCount ? ids[row] : -1; }

const char* CChatWindow::UserName(int row) const { return row >= 0 && row < userCount ? names[row] : ""; }

uint32_t CChatWindow::UserPing(int row) const { return row >= 0 && row < userCount ? pings[row] : 0; }

bool CChatWindow::UserTicked(int row) const {
  if (row < 0 || row >= userCount) return false;
  // The local player counts as ticked whatever the table says, so EveryListedUserTicked depends
  // only on the others.
  if (ids[row] == LocalId()) return true;
  // The table is indexed by player id, not by row, so a tick stays with its player when the list
  // is rebuilt in another order. The range test comes before the lookup.
  return ids[row] >= 0 && ids[row] < kMostUsers && ticks[ids[row]] != 0;
}

bool CChatWindow::EveryListedUserTicked() const {
  for (int row = 0; row < userCount; ++row)
    if (!UserTicked(row)) return false;
  // An empty list counts as fully ticked.
  return true;
}

const char* CChatWindow::LineName(int line) const { return line >= 0 && line < lineCount ? lineNames[line] : ""; }

const char* CChatWindow::LineText(int line) const { return line >= 0 && line < lineCount ? lineTexts[line] : ""; }

uint32_t CChatWindow::LineColour(int line) const {
  return line >= 0 && line < lineCount ? kKindColours[lineKinds[line]] : 0;
}

void CChatWindow::PrintMessages() const {
  // Lines of kind 2 were stored without a name and are printed without one.
  for (int line = 0; line < lineCount; ++line) {
    if (lineKinds[line] == 2)
      PRINT_print(PRINT_NET, "chat: %s\n", lineTexts[line]);
    else
      PRINT_print(PRINT_NET, "chat: %s: %s\n", lineNames[line], lineTexts[line]);
  }
}

void CChatWindow::StartLine(char first) {
  // The key that opened the line becomes its first character, so the player does not type it
  // twice.
  text[0] = first;
  text[1] = '\0';
  ShowText();
  OpenEditor();
}

void CChatWindow::OpenEditor() {
  GMItem* entry = PartItem(kEntryPart);
  if (!entry || !(parts & kPartEntry) || !entry->graphics) return;
  bool opened;
  if (inGame) {
    opened = GMTextEditorOpen(entry, text, kTextChars, GM_EDIT_ANY, entryWidth, entryHeight, editorFilter);
  } else {
    GMEditField settings = {};
    // The field has to measure in the font the front end draws with, so it gets the matching
    // function.
    settings.measure = frontEndWidth;
    GMEditInit(&settings, nullptr, kTextChars, GM_EDIT_ANY, entryWidth);
    opened = GMOpenEditField(entry, &settings, text, kFontKey, kInk);
  }
  // If the editor did not open, editing stays false and Step goes on looking for a key to start a
  // line.
  editing = opened;
}

void CChatWindow::Confirm() {
  if (!inGame) {
    // The front end's field holds the line until its popup goes.
    if (const GMEditField* field = GMWinOpenEditField()) {
      // Copied before the popup is closed, as the field goes with it.
      STR_copy(text, sizeof text, field->text);
      GMWinPopPopup(nullptr);
    }
  }
  editing = false;
  CNetChat* chat = comm ? comm->MainChat() : nullptr;
  // The message goes to everyone, so in mode 1 it takes either the toggle or a tick on each listed
  // user.
  if (text[0] && mode == 1 && chat && (allRecipients || EveryListedUserTicked())) {
    if (!chat->Chat()->SendText(NILAll(), 0, text))
      PRINT_print(PRINT_NET, "CChatWindow::Confirm - the chat did not take the line\n");
  }
  // Emptied whether or not the chat took the line, so the next one starts clean.
  text[0] = '\0';
  ShowText();
}

void CChatWindow::Cancel() {
  // The popup is closed without copying the field, which discards what was typed there.
  if (!inGame && GMWinOpenEditField()) GMWinPopPopup(nullptr);
  editing = false;
  text[0] = '\0';
  ShowText();
}

void CChatWindow::FlipToggle() {
  allRecipients = !allRecipients;
  ShowToggle();
  // The toggle decides whether the other rows are selectable and how their names are coloured, so
  // the listed rows are redrawn.
  for (int row = 0; row < userCount; ++row) ShowUserRow(row);
}

void CChatWindow::FlipTick(int row) {
  if (mode != 1 || row < 0 || row >= userCount) return;
  const int32_t id = ids[row];
  // The local player's tick is fixed. The range test guards the table, since ids come from the
  // session.
  if (id == LocalId() || id < 0 || id >= kMostUsers) return;
  ticks[id] = ticks[id] ? 0 : 1;
  ShowUserRow(row);
}

int CChatWindow::EntryEvent(int event) {
  if (!live) return 0;
  switch (event) {
    // The same event opens the editor on an idle line and sends the line being edited. The
    // handlers answer 1 for an event they used and 0 to leave it to the screen.
    case GM_EV_ACTIVATE:
      if (editing)
        Confirm();
      else
        OpenEditor();
      return 1;
    case GM_EV_BACK:
      // Back on the idle line belongs to the screen.
      if (!editing) return 0;
      Cancel();
      return 1;
    default: return 0;
  }
}

int CChatWindow::ToggleEvent(int event) {
  if (!live || event != GM_EV_ACTIVATE) return 0;
  FlipToggle();
  return 1;
}

int CChatWindow::UserRowEvent(int row, int event) {
  if (!live || event != GM_EV_ACTIVATE) return 0;
  FlipTick(row);
  return 1;
}

void CHAT_ReleaseItemWindow(GMItem* item) {
  // The item owns its window through data.owned. The pointer is cleared after the delete, so
  // releasing the same item again does nothing.
  if (!item || !item->data.owned) return;
  delete static_cast<CChatWindow*>(item->data.owned);
  item->data.owned = nullptr;
}

namespace {

int entryHandler(GMItem*, int event) { return current ? current->EntryEvent(event) : 0; }

int toggleHandler(GMItem*, int event) { return current ? current->ToggleEvent(event) : 0; }

int userHandler(GMItem* item, int event) {
  // The id bits hold the row number that LayoutPart20 stored in the item.
  return current ? current->UserRowEvent(static_cast<int>(item->flags & GM_ID_MASK), event) : 0;
}

}  // namespace
