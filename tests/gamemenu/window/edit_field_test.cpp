// The edit field's keys: a table of single keys, the events of Enter and
// Escape, the filter callback, the width limit, the cursor blink, and random
// key sequences against a model of the text and cursor.
#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "gamemenu/window/edit_field.h"
#include "window_rig.h"

namespace {

class WinEditField : public WindowRig {};

// One row of the key table: the field's mode, classes, limit, text and cursor before a single key,
// then the text and cursor wanted after it.
struct KeyCase {
  const char* what;
  bool insert;
  uint32_t classes;
  int maxLength;
  const char* text;
  int cursor;
  int key;
  const char* wantText;
  int wantCursor;
};

GMEditField openField(const KeyCase& c) {
  GMEditField f = {};
  GMEditInit(&f, c.text, c.maxLength, c.classes, 400);
  // The cursor sits in bits 12 to 17 of the state, six bits and so 63 at most. GMEditInit leaves
  // it at the end of the text, so it is overwritten here: cursor 2 becomes 0x2000.
  f.state = (f.state & ~0x3F000u) | (static_cast<uint32_t>(c.cursor) << 12);
  // A fresh field is in insert mode, so only the overwrite rows need a change.
  if (!c.insert) f.state &= ~GM_EDIT_INSERT;
  return f;
}

constexpr uint32_t kLetters = GM_EDIT_LETTERS;
constexpr uint32_t kDigits = GM_EDIT_DIGITS;

TEST_F(WinEditField, KeysChangeTextAndCursorAsTheTableSays) {
  // In overwrite mode the limit is held against the cursor: a full field of 4 refuses a key at
  // cursor 4 but takes one at 3. A space at the very start is never stored: inserting it does
  // nothing, and overwriting with it removes the first character. The literal "\xE9" "ab" is split
  // because a and b would otherwise be read as hex digits of the escape.
  const KeyCase cases[] = {
      {"insert in the middle", true, kLetters, 20, "abcd", 2, 'X', "abXcd", 3},
      {"overwrite in the middle", false, kLetters, 20, "abcd", 2, 'X', "abXd", 3},
      {"overwrite at the end extends", false, kLetters, 20, "abcd", 4, 'X', "abcdX", 5},
      {"backspace at 0", true, kLetters, 20, "abcd", 0, GM_KEY_BACKSPACE, "abcd", 0},
      {"backspace", true, kLetters, 20, "abcd", 3, GM_KEY_BACKSPACE, "abd", 2},
      {"delete at the end", true, kLetters, 20, "abcd", 4, GM_KEY_DELETE, "abcd", 4},
      {"delete", true, kLetters, 20, "abcd", 1, GM_KEY_DELETE, "acd", 1},
      {"letter in a digits field", true, kDigits, 20, "12", 2, 'a', "12", 2},
      {"digit in a digits field", true, kDigits, 20, "12", 1, '7', "172", 2},
      {"full stop refused", true, kDigits | kLetters, 20, "ab", 2, '.', "ab", 2},
      {"full stop allowed", true, kDigits | GM_EDIT_STOP, 20, "12", 2, '.', "12.", 3},
      {"letters allow apostrophe", true, kLetters, 20, "ab", 2, '\'', "ab'", 3},
      {"letters allow high codes", true, kLetters, 20, "ab", 0, 0xE9, "\xE9" "ab", 1},
      {"letters refuse a hyphen", true, kLetters, 20, "ab", 2, '-', "ab", 2},
      {"any allows a hyphen", true, GM_EDIT_ANY, 20, "ab", 2, '-', "ab-", 3},
      {"insert at the maximum", true, kLetters, 4, "abcd", 2, 'X', "abcd", 2},
      {"overwrite at the maximum", false, kLetters, 4, "abcd", 4, 'X', "abcd", 4},
      {"overwrite below the maximum", false, kLetters, 4, "abcd", 3, 'X', "abcX", 4},
      {"insert space at 0", true, kLetters, 20, "ab", 0, ' ', "ab", 0},
      {"overwrite space at 0 deletes", false, kLetters, 20, "ab", 0, ' ', "b", 0},
      {"tab is a space", true, kLetters, 20, "ab", 1, GM_KEY_TAB, "a b", 2},
      {"home", true, kLetters, 20, "abcd", 3, GM_KEY_HOME, "abcd", 0},
      {"end", true, kLetters, 20, "abcd", 1, GM_KEY_END, "abcd", 4},
      {"left at 0", true, kLetters, 20, "abcd", 0, GM_KEY_LEFT, "abcd", 0},
      {"right at the end", true, kLetters, 20, "abcd", 4, GM_KEY_RIGHT, "abcd", 4},
      {"right", true, kLetters, 20, "abcd", 1, GM_KEY_RIGHT, "abcd", 2},
      {"backslash is filtered out", true, GM_EDIT_ANY, 20, "ab", 2, '\\', "ab", 2},
      {"a key code above 255", true, GM_EDIT_ANY, 20, "ab", 2, 0x3B00, "ab", 2},
  };
  for (const KeyCase& c : cases) {
    GMEditField f = openField(c);
    GMEditKey(&f, c.key);
    EXPECT_STREQ(f.text, c.wantText) << c.what;
    // The length is kept in the state apart from the text, so both have to agree after each key.
    EXPECT_EQ(GMEditLength(f.state), static_cast<int>(std::strlen(c.wantText))) << c.what;
    EXPECT_EQ(GMEditCursor(f.state), c.wantCursor) << c.what;
  }
}

TEST_F(WinEditField, MaximumLengthIsSixtyThreeAtMost) {
  GMEditField f = {};
  // Both the text, 80 characters, and the requested limit, 99, are above what a field can hold, so
  // each has to be cut on its own.
  const std::string longText(80, 'q');
  GMEditInit(&f, longText.c_str(), 99, kLetters, 0);
  EXPECT_EQ(GMEditMaxLength(f.state), GM_EDIT_MOST_LENGTH);
  EXPECT_EQ(GMEditLength(f.state), GM_EDIT_MOST_LENGTH);
  EXPECT_EQ(std::string(f.text), longText.substr(0, GM_EDIT_MOST_LENGTH));
  EXPECT_EQ(GMEditKey(&f, 'x'), 0);
  EXPECT_EQ(GMEditLength(f.state), GM_EDIT_MOST_LENGTH);
}

TEST_F(WinEditField, InitialisingFromItsOwnTextKeepsIt) {
  GMEditField f = {};
  GMEditInit(&f, "kept", 20, kLetters, 0);
  // Source and destination are the same buffer here, so an initialisation that cleared the field
  // before copying would lose the text. The new limit of 3 then cuts it to "kep", with the cursor
  // at the end.
  GMEditInit(&f, f.text, 3, kLetters, 0);
  EXPECT_STREQ(f.text, "kep");
  EXPECT_EQ(GMEditCursor(f.state), 3);
}

// Global because the handler is a plain function pointer and cannot carry a list of its own.
std::vector<int> fieldEvents;
int recordFieldEvent(GMItem*, int event) {
  fieldEvents.push_back(event);
  return 1;
}

TEST_F(WinEditField, EnterAndEscapeReachTheUserHandlerWithTheirSounds) {
  fieldEvents.clear();
  GMItem item = {};
  item.userHandler = recordFieldEvent;
  GMEditField f = {};
  f.item = &item;
  GMEditInit(&f, "name", 20, kLetters, 400);
  EXPECT_EQ(GMEditKey(&f, GM_KEY_ENTER), 1);
  EXPECT_EQ(GMEditKey(&f, GM_KEY_ESCAPE), 1);
  // Enter arrives as event 12 and Escape as event 18.
  EXPECT_EQ(fieldEvents, std::vector<int>({12, 18}));
  // Front-end menu sounds 0 and 1 are sound ids 1 and 5; an accepted key plays sound 9 (id 4).
  EXPECT_EQ(WindowRigSounds(), std::vector<int>({1, 5}));
  // Emptied so that only the three keys below are heard: the letter and the arrow each sound,
  // Insert between them does not.
  WindowRigSounds().clear();
  GMEditKey(&f, 'x');
  GMEditKey(&f, GM_KEY_INSERT);
  GMEditKey(&f, GM_KEY_LEFT);
  EXPECT_EQ(WindowRigSounds(), std::vector<int>({4, 4})) << "insert toggles silently";
  EXPECT_FALSE(f.state & GM_EDIT_INSERT);
  // The letter went in at the end, where initialising put the cursor; the two keys after it leave
  // the text alone.
  EXPECT_STREQ(f.text, "namex");
}

std::vector<int> filterSeen;
// Shows the three answers a filter can give: 0 drops the key, another code replaces it, the same
// code lets it through. The closing call with key 0 falls to the last line and returns 0.
int vetoQ(GMItem*, int key) {
  filterSeen.push_back(key);
  if (key == 'q') return 0;
  if (key == 'a') return 'A';
  return key;
}

TEST_F(WinEditField, TheFilterMayReplaceOrVetoAKeyAndHearsZeroAfterEachAccepted) {
  filterSeen.clear();
  GMEditField f = {};
  // Set before GMEditInit, which therefore must not clear it; the item and the measuring function
  // in the other tests rely on the same.
  f.filter = vetoQ;
  GMEditInit(&f, "", 20, kLetters, 400);
  EXPECT_EQ(GMEditKey(&f, 'q'), 0);
  EXPECT_EQ(GMEditKey(&f, 'a'), 1);
  EXPECT_STREQ(f.text, "A");
  // The filter hears the key as typed, 'a' and not 'A'. No 0 follows the dropped 'q', since it was
  // not accepted.
  EXPECT_EQ(filterSeen, std::vector<int>({'q', 'a', 0}));
}

// A font of 8 pixels a character, 'W' 20.
int fixedMeasure(const char* text, int length) {
  int width = 0;
  for (int i = 0; i < length; ++i) width += text[i] == 'W' ? 20 : 8;
  return width;
}

TEST_F(WinEditField, ACharacterThatMakesTheTextTooWideIsTakenBack) {
  GMEditField f = {};
  f.measure = fixedMeasure;
  GMEditInit(&f, "abc", 20, kLetters, 40);
  // The cursor's x is the width of the text before it plus 21; three characters of 8 pixels make
  // 24.
  EXPECT_EQ(f.cursorX, 24 + 21);
  // 24 plus 20 is 44, over the limit of 40, so the character is removed again and the cursor goes
  // back to 3.
  EXPECT_EQ(GMEditKey(&f, 'W'), 0);
  EXPECT_STREQ(f.text, "abc");
  EXPECT_EQ(GMEditCursor(f.state), 3);
  EXPECT_EQ(GMEditKey(&f, 'd'), 1);
  // Five characters are exactly 40 pixels wide, which still fits: only a text wider than the field
  // is refused.
  EXPECT_EQ(GMEditKey(&f, 'e'), 1);
  EXPECT_EQ(GMEditKey(&f, 'f'), 0) << "48 pixels in a 40-pixel field";
  EXPECT_STREQ(f.text, "abcde");
  EXPECT_EQ(f.cursorX, 40 + 21);
  // In insert mode the cursor is 2 pixels wide whatever character it stands before.
  EXPECT_EQ(GMEditCursorWidth(&f), 2);
  GMEditKey(&f, GM_KEY_INSERT);
  GMEditKey(&f, GM_KEY_HOME);
  EXPECT_EQ(GMEditCursorWidth(&f), 10) << "overwrite: the character under the cursor plus 2";
}

TEST_F(WinEditField, TheCursorShowsThirtyTicksAndHidesForty) {
  GMEditField f = {};
  GMEditInit(&f, "", 10, kLetters, 0);
  // The next change is set by hand, so the test does not depend on what initialising leaves there.
  // From 100 the steps are 30 shown to 130, then 40 hidden to 170, and so on.
  f.nextBlink = 100;
  EXPECT_FALSE(GMEditBlink(&f, 99));
  std::vector<uint32_t> changes;
  std::vector<bool> shown;
  for (uint32_t tick = 100; tick < 300; ++tick) {
    // The call returns true only on the tick where the cursor changes, so the list holds the
    // changes and not every tick.
    if (GMEditBlink(&f, tick)) {
      changes.push_back(tick);
      shown.push_back(f.cursorShown);
    }
  }
  EXPECT_EQ(changes, std::vector<uint32_t>({100, 130, 170, 200, 240, 270}));
  EXPECT_EQ(shown, std::vector<bool>({true, false, true, false, true, false}));
}

// The field as the model sees it.
struct ModelField {
  std::string text;
  int cursor = 0;
  bool insert = true;
  int most = 0;

  // Letters pass here although the tested field refuses them; the test turns them into 0 before
  // the model sees them.
  static bool allowed(int c) {
    return (c >= '0' && c <= '9') || c == '.' || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
  }
  void key(int k) {
    const int length = static_cast<int>(text.size());
    if (k == GM_KEY_BACKSPACE) {
      // The cursor steps back first, so the character erased is the one before its old place.
      if (cursor > 0) text.erase(static_cast<size_t>(--cursor), 1);
    } else if (k == GM_KEY_DELETE) {
      if (cursor < length) text.erase(static_cast<size_t>(cursor), 1);
    } else if (k == GM_KEY_HOME) {
      cursor = 0;
    } else if (k == GM_KEY_END) {
      cursor = length;
    } else if (k == GM_KEY_LEFT) {
      cursor = cursor > 0 ? cursor - 1 : 0;
    } else if (k == GM_KEY_RIGHT) {
      cursor = cursor < length ? cursor + 1 : length;
    } else if (k == GM_KEY_INSERT) {
      insert = !insert;
    } else if (k == GM_KEY_TAB || k == ' ') {
      // Spaces are not among this field's classes.
    } else if (allowed(k)) {
      if (insert) {
        // Inserting lengthens the text, so the limit is held against the length; the
        // post-increment puts the character at the old cursor.
        if (length < most) text.insert(static_cast<size_t>(cursor++), 1, static_cast<char>(k));
      } else if (cursor < most) {
        if (cursor == length)
          text.push_back(static_cast<char>(k));
        else
          text[static_cast<size_t>(cursor)] = static_cast<char>(k);
        ++cursor;
      }
    }
  }
};

TEST_F(WinEditField, RandomKeySequencesFollowTheModel) {
  const int keys[] = {GM_KEY_BACKSPACE, GM_KEY_DELETE, GM_KEY_HOME,  GM_KEY_END, GM_KEY_LEFT, GM_KEY_RIGHT,
                      GM_KEY_INSERT,    GM_KEY_TAB,    ' ',          '.',        '-',         '\\',
                      'a',              'Z',           '5',          '0',        0xE9,        GM_KEY_ENTER};
  // The fixed seed gives the same keys on each run, so a failing round and key number can be
  // reproduced.
  std::mt19937 random(148);
  for (int round = 0; round < 10; ++round) {
    GMEditField f = {};
    ModelField model;
    // Limits from 0 to 11 are short enough for the keys to meet both ends often; with 0 the field
    // can take nothing at all.
    model.most = static_cast<int>(random() % 12);
    GMEditInit(&f, "", model.most, kDigits | GM_EDIT_STOP, 0);
    // Letters come as the digits-and-stop field refuses them.
    for (int i = 0; i < 1000; ++i) {
      const int k = keys[random() % std::size(keys)];
      // Letters become 0, which the model does not allow, so it stays unchanged just as the digits
      // field should.
      const int expectKey = (k >= 'a' && k <= 'z') || (k >= 'A' && k <= 'Z') ? 0 : k;
      GMEditKey(&f, k);
      // Enter is not an editing key and never reaches the model, yet the comparison below still
      // runs, so it must leave the field as it was.
      if (expectKey != GM_KEY_ENTER) model.key(expectKey == 0xE9 ? 0 : expectKey);
      // The assertions end the test at the first difference, since every key after it would only
      // repeat the same error.
      ASSERT_EQ(std::string(f.text), model.text) << "round " << round << " key " << i;
      ASSERT_EQ(GMEditCursor(f.state), model.cursor) << "round " << round << " key " << i;
      ASSERT_EQ(GMEditLength(f.state), static_cast<int>(model.text.size()));
      ASSERT_EQ((f.state & GM_EDIT_INSERT) != 0, model.insert);
    }
  }
}

}  // namespace
