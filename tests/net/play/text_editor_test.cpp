// The in-game text editor: key sequences from the in-game key ring to text,
// cursor and mode in insert and overwrite mode, the character classes of the
// state word, the maximum length and the width limit with a wide glyph; the
// owner told on Enter and Escape; the cursor's blink and width.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "gamemenu/ingame_input.h"
#include "gamemenu/menu_toolkit.h"
#include "gamemenu/menu_widgets.h"
#include "gamemenu/window/edit_field.h"
#include "net/play/text_editor.h"
#include "platform/memory/memory.h"

namespace {

// 6 pixels a character, 20 for the wide 'W'.
int editorTestWidth(const char* text, int length) {
  int width = 0;
  for (int i = 0; i < length && text[i]; ++i) width += text[i] == 'W' ? 20 : 6;
  return width;
}

std::vector<int>& ownerEvents() {
  static std::vector<int> events;
  return events;
}

int recordOwner(GMItem*, int event) {
  ownerEvents().push_back(event);
  return 1;
}

// Returns a reference so that a test can move the clock, while the capture-free clock function
// installed in SetUp reads the same variable.
uint32_t& editorTick() {
  static uint32_t tick = 0;
  return tick;
}

class TextEditor : public ::testing::Test {
 protected:
  // Memory and toolkit must be up before the owner item is allocated. Sound, clock and text
  // measure are replaced so that results depend only on the keys and on the tick a test sets.
  void SetUp() override {
    ASSERT_TRUE(NSMEM_ensureinit());
    GMStartToolkit();
    GMClearEventRing();
    GMSetSoundSink([](int, int, int) {});
    editorTick() = 0;
    GMSetTickClock([] { return editorTick(); });
    GMTextEditorSetMeasure(editorTestWidth);
    ownerEvents().clear();
    owner = GMAllocItems(1, 0, 0);
    GMInitTextItem(owner, 40, 50, 0, recordOwner);
  }
  void TearDown() override {
    // An editor left open by a test refers to the owner, so it is closed before the owner is
    // released; the toolkit is reset last.
    GMTextEditorAbandon();
    GMReleaseItems(owner, 1);
    GMTextEditorSetMeasure(nullptr);
    GMSetTickClock(nullptr);
    GMSetSoundSink(nullptr);
    GMResetToolkit();
  }
  // Queues the whole sequence and then runs a single frame, so one update has to work through all
  // waiting keys. A failed ASSERT here leaves only this helper, not the calling test.
  static void Keys(const std::vector<int>& keys) {
    for (int key : keys) ASSERT_TRUE(GMQueueKeyEvent(static_cast<uint32_t>(key)));
    GMFrameUpdate();
  }
  static std::vector<int> Text(const char* text) {
    std::vector<int> keys;
    for (const char* c = text; *c; ++c) keys.push_back(static_cast<uint8_t>(*c));
    // The cast keeps characters above 127 positive: 0xE9 must arrive as 233, not as a negative key
    // where char is signed.
    return keys;
  }
  GMItem* owner = nullptr;
  char buffer[64] = {};
};

TEST_F(TextEditor, KeySequencesGiveTextCursorAndMode) {
  constexpr int kHome = GM_KEY_HOME, kEnd = GM_KEY_END, kLeft = GM_KEY_LEFT, kRight = GM_KEY_RIGHT;
  constexpr int kIns = GM_KEY_INSERT, kDel = GM_KEY_DELETE, kBack = GM_KEY_BACKSPACE, kTab = GM_KEY_TAB;
  const std::string fifty(50, 'a');
  // One case: the starting text and limits, the keys, then the expected text, cursor and mode. An
  // editor opens in insert mode with the cursor behind the text, whatever mode the previous case
  // ended in.
  struct Row {
    const char* what;
    std::string start;
    int maxLength;
    uint32_t classes;
    int width;
    std::vector<int> keys;
    std::string text;
    int cursor;
    bool insert;
  };
  // The usable width is well below the width passed in. With 115, ten narrow characters (60
  // pixels) fit, but an eleventh (66) is refused, as are nine plus a 'W' (54 + 20 = 74) and eight
  // plus a 'W' in overwrite mode (68). A refused key leaves text and cursor as they were.
  const Row rows[] = {
      {"typing appends", "", 50, GM_EDIT_ANY, 400, {'a', 'b', 'c'}, "abc", 3, true},
      {"insert at the start", "abc", 50, GM_EDIT_ANY, 400, {kHome, 'x'}, "xabc", 1, true},
      {"backspace before the cursor", "abc", 50, GM_EDIT_ANY, 400, {kLeft, kBack}, "ac", 1, true},
      {"backspace at 0", "abc", 50, GM_EDIT_ANY, 400, {kHome, kBack}, "abc", 0, true},
      {"delete at the cursor", "abc", 50, GM_EDIT_ANY, 400, {kHome, kDel}, "bc", 0, true},
      {"delete at the end", "abc", 50, GM_EDIT_ANY, 400, {kDel}, "abc", 3, true},
      {"right stops at the length", "ab", 50, GM_EDIT_ANY, 400, {kRight, kRight}, "ab", 2, true},
      {"left stops at 0, end goes back", "ab", 50, GM_EDIT_ANY, 400, {kLeft, kLeft, kLeft, kEnd}, "ab", 2, true},
      {"overwrite replaces", "abc", 50, GM_EDIT_ANY, 400, {kHome, kIns, 'x', 'y'}, "xyc", 2, false},
      {"overwrite grows at the end", "abc", 50, GM_EDIT_ANY, 400, {kIns, 'd'}, "abcd", 4, false},
      {"insert toggles back", "abc", 50, GM_EDIT_ANY, 400, {kIns, kIns, kHome, 'x'}, "xabc", 1, true},
      {"a blank at 0 in insert mode is refused", "", 50, GM_EDIT_ANY, 400, {' '}, "", 0, true},
      {"a blank at 0 with text in insert mode", "ab", 50, GM_EDIT_ANY, 400, {kHome, ' '}, "ab", 0, true},
      {"a blank at 0 in overwrite mode removes the first", "abc", 50, GM_EDIT_ANY, 400, {kHome, kIns, ' '}, "bc",
       0, false},
      {"tab is a blank", "a", 50, GM_EDIT_ANY, 400, {kTab}, "a ", 2, true},
      {"a 51st character is refused", fifty, 50, GM_EDIT_ANY, 400, {'b'}, fifty, 50, true},
      {"past the maximum in overwrite mode", "abc", 3, GM_EDIT_ANY, 400, {kIns, 'd'}, "abc", 3, false},
      {"the width limit takes a wide glyph back", "aaaaaaaaa", 50, GM_EDIT_ANY, 115, {'W'}, "aaaaaaaaa", 9, true},
      {"the width limit in overwrite mode", "aaaaaaaaa", 50, GM_EDIT_ANY, 115, {kHome, kIns, 'W'}, "aaaaaaaaa", 0,
       false},
      {"up to the limit", "aaaaaaaaa", 50, GM_EDIT_ANY, 115, {'a', 'a'}, "aaaaaaaaaa", 10, true},
      {"digits only", "", 20, GM_EDIT_DIGITS, 400, Text("a1.b2 "), "12", 2, true},
      {"letters, blank, quote, underscore", "", 20, GM_EDIT_LETTERS, 400, Text("a1 _'.\xE9"), "a _'\xE9", 5, true},
      {"the full stop", "", 20, GM_EDIT_DIGITS | GM_EDIT_STOP, 400, Text("1.5x"), "1.5", 3, true},
      {"anything below 256", "", 20, GM_EDIT_ANY, 400, Text("#1a."), "#1a.", 4, true},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.what);
    std::snprintf(buffer, sizeof buffer, "%s", row.start.c_str());
    ASSERT_TRUE(GMTextEditorOpen(owner, buffer, row.maxLength, row.classes, row.width, 16, nullptr));
    Keys(row.keys);
    const GMEditField* field = GMTextEditorField();
    ASSERT_NE(field, nullptr);
    EXPECT_EQ(std::string(field->text), row.text);
    EXPECT_EQ(GMEditLength(field->state), static_cast<int>(row.text.size()));
    EXPECT_EQ(GMEditCursor(field->state), row.cursor);
    EXPECT_EQ((field->state & GM_EDIT_INSERT) != 0, row.insert);
    EXPECT_EQ(GMEditMaxLength(field->state), row.maxLength);
    EXPECT_EQ(std::string(buffer), row.start) << "the owner's text waits for Enter";
    // Abandoning closes the editor without telling the owner or touching its text. It is needed
    // here because the next case could not open while this editor exists.
    GMTextEditorAbandon();
    EXPECT_TRUE(ownerEvents().empty());
  }
}

TEST_F(TextEditor, EnterHandsTheLineToTheOwnerAndEscapeLeavesItAsItWas) {
  std::snprintf(buffer, sizeof buffer, "hi");
  ASSERT_TRUE(GMTextEditorOpen(owner, buffer, 50, GM_EDIT_ANY, 200, 16, nullptr));
  EXPECT_EQ(GMPopupDepth(0), 1);
  GMItem* popup = GMPageFocus(0);
  ASSERT_NE(popup, nullptr);
  EXPECT_EQ(popup->x, 40) << "over its owner";
  EXPECT_EQ(popup->y, 50);
  // 0x0D is Enter. Only now does the edited line reach the owner's buffer; the popup and its page
  // callback must be gone afterwards.
  Keys({' ', 'y', 'o', 0x0D});
  EXPECT_STREQ(buffer, "hi yo");
  EXPECT_EQ(ownerEvents(), std::vector<int>{GM_EV_ACTIVATE});
  EXPECT_FALSE(GMTextEditorIsOpen());
  EXPECT_EQ(GMPopupDepth(0), 0);
  EXPECT_EQ(GMPageCallbackCount(0), 0);
  ASSERT_TRUE(GMTextEditorOpen(owner, buffer, 50, GM_EDIT_ANY, 200, 16, nullptr));
  // 0x1B is Escape, which discards the '!' and reports a different event. The 'z' queued in the
  // same frame must not be consumed, since the editor closed before reaching it.
  Keys({'!', 0x1B, 'z'});
  EXPECT_STREQ(buffer, "hi yo");
  EXPECT_EQ(ownerEvents(), (std::vector<int>{GM_EV_ACTIVATE, GM_EV_BACK}));
  EXPECT_EQ(GMNextQueuedEvent(), uint32_t{'z'}) << "keys after the end stay in the ring";
}

TEST_F(TextEditor, OneEditorAtATimeAndBadArgumentsAreRefused) {
  EXPECT_FALSE(GMTextEditorOpen(nullptr, buffer, 50, GM_EDIT_ANY, 200, 16, nullptr));
  EXPECT_FALSE(GMTextEditorOpen(owner, nullptr, 50, GM_EDIT_ANY, 200, 16, nullptr));
  EXPECT_FALSE(GMTextEditorOpen(owner, buffer, 64, GM_EDIT_ANY, 200, 16, nullptr)) << "beyond the state word";
  EXPECT_FALSE(GMTextEditorOpen(owner, buffer, 50, GM_EDIT_ANY, 0, 16, nullptr));
  // Opening succeeds straight after four refusals, so a refused call must not leave an editor half
  // open.
  ASSERT_TRUE(GMTextEditorOpen(owner, buffer, 50, GM_EDIT_ANY, 200, 16, nullptr));
  EXPECT_FALSE(GMTextEditorOpen(owner, buffer, 50, GM_EDIT_ANY, 200, 16, nullptr));
  // The refused second call must not have pushed another popup.
  EXPECT_EQ(GMPopupDepth(0), 1);
}

TEST_F(TextEditor, AStartingTextLongerThanTheMaximumIsCut) {
  std::snprintf(buffer, sizeof buffer, "abcdefgh");
  ASSERT_TRUE(GMTextEditorOpen(owner, buffer, 4, GM_EDIT_ANY, 200, 16, nullptr));
  // The cut applies to the editor's own copy at once; the owner's buffer is shortened only when
  // Enter writes it back.
  EXPECT_STREQ(GMTextEditorField()->text, "abcd");
  Keys({0x0D});
  EXPECT_STREQ(buffer, "abcd");
}

TEST_F(TextEditor, TheFilterChangesOrSwallowsKeysAndHearsEachChange) {
  // Static so that the filter can reach it without a capture, and therefore cleared in case the
  // test runs more than once in a process.
  static std::vector<int> heard;
  heard.clear();
  const GMEditFilter filter = [](GMItem*, int key) {
    heard.push_back(key);
    if (key == 'x') return 0;
    return key == 'q' ? int{'Q'} : key;
  };
  ASSERT_TRUE(GMTextEditorOpen(owner, buffer, 50, GM_EDIT_ANY, 200, 16, filter));
  Keys({'a', 'x', 'q'});
  EXPECT_STREQ(GMTextEditorField()->text, "aQ");
  // The filter is called with the key first, and with 0 once the text has changed. 'a' gives a, 0;
  // 'x' is swallowed, so no 0 follows; 'q' is heard as typed, before it becomes 'Q', and then
  // gives 0.
  EXPECT_EQ(heard, (std::vector<int>{'a', 0, 'x', 'q', 0}));
}

TEST_F(TextEditor, TheCursorBlinksThirtyOnFortyOffAndFollowsTheMode) {
  std::snprintf(buffer, sizeof buffer, "aW");
  ASSERT_TRUE(GMTextEditorOpen(owner, buffer, 50, GM_EDIT_ANY, 200, 16, nullptr));
  struct Step {
    uint32_t tick;
    bool shown;
  };
  // The ticks sit on both sides of each switch: shown for 0-29, hidden for 30-69, and shown again
  // from 70, when the 70-tick cycle restarts.
  const Step steps[] = {{0, true}, {29, true}, {30, false}, {69, false}, {70, true}, {99, true}, {100, false}};
  for (const Step& step : steps) {
    editorTick() = step.tick;
    GMFrameUpdate();
    EXPECT_EQ(GMTextEditorCursorNow().shown, step.shown) << step.tick;
  }
  // Tick 100 falls in the hidden phase, yet width and position are still reported.
  EXPECT_EQ(GMTextEditorCursorNow().width, GM_TEXT_EDITOR_BAR) << "a bar in insert mode";
  // The position is a margin of 2 plus the measured width of the text before the cursor.
  EXPECT_EQ(GMTextEditorCursorNow().x, 2 + 26) << "after both characters";
  Keys({GM_KEY_INSERT});
  // In overwrite mode the cursor spans the character it would replace plus 2 pixels; behind the
  // last character there is none, so a blank's 6 is used.
  EXPECT_EQ(GMTextEditorCursorNow().width, 6 + 2) << "a blank's width at the end";
  Keys({GM_KEY_LEFT});
  EXPECT_EQ(GMTextEditorCursorNow().width, 20 + 2) << "the wide glyph under it";
  // Only the 'a' is still in front of the cursor, so the position drops from 28 to 8.
  EXPECT_EQ(GMTextEditorCursorNow().x, 2 + 6);
}

}  // namespace
