/*
 * Loads translated word tables from one archive, looks words up by index or by name hash, and
 * formats dates and upper-case text for display. A load finds the member for a table and the
 * current language, unpacks it, checks its layout and stores it in a slot. Lookups then pick the
 * slot by the active language and return pointers into its block. WORDAPI_selectlanguage ties this
 * together by freeing the tables, changing the language and loading the same members again. The
 * file image, slots, counts and language are shared by all callers without locking.
 */
#include "platform/text/wordapi.h"

#include <cctype>
#include <cstdio>
#include <cstring>
#include <new>

#include "platform/files/bigfile.h"
#include "platform/text/date.h"
#include "platform/files/file.h"
#include "platform/files/fileloc.h"
#include "platform/memory/heap.h"
#include "platform/memory/memory.h"
#include "platform/files/pack.h"
#include "platform/runtime/print.h"
#include "platform/settings/settings.h"
#include "platform/text/str.h"

// A member of the word file is packed data (pack.h); unpacked, all words
// 32-bit little-endian:
//   keyed:   0xFEFEFEFE, count n, two unread words, n keys (NameHash of each
//            word's name, in word order), n offsets, then the texts
//   unkeyed: any other first word; the block itself is the offset table
// An offset is the byte offset of a zero-terminated text from the block's
// start. A keyed block is taken only when its key and offset tables lie in
// the block and every offset starts a text that ends inside it; an unkeyed
// block has no count, so each of its offsets is checked when it is read.

const char* const WORDAPI_MISSING = "UNLOADED! WAGD!";
const char* const WORDAPI_WORDFILE = "FE/local.viv";

namespace {

constexpr const char* kMemberNames[WORDAPI_MEMBERS] = {"front", "game", "help", "plat"};
constexpr const char* kExtensions[WORDAPI_LANGUAGE_ROWS] = {"eng", "swe", "ger", "fin", "fre"};
// Ids by language index. The ids and the indices happen to be equal, but languageIndex holds the
// index and g_Settings.language the id.
constexpr int32_t kLanguageIds[WORDAPI_LANGUAGES] = {0, 1, 2, 3, 4, 5};
constexpr const char* kTag = "WORDAPI";
// The heap flags of the word file's load.
constexpr uint32_t kWordFileFlags = 256;

// A loaded table. The slot owns block; offsets and keys point into it and die with it.
struct Slot {
  uint8_t* block;
  size_t size;
  const uint8_t* offsets;  // the block itself for an unkeyed member
  const uint8_t* keys;     // null for an unkeyed member
  size_t lastZero;         // where the block's last terminator lies
};

constinit WordTables* instance = nullptr;
constinit uint8_t* wordFile = nullptr;
constinit Slot slots[WORDAPI_LANGUAGE_ROWS][WORDAPI_TABLES] = {};
// One count per table: a table is held in one row at a time.
constinit int32_t wordCount[WORDAPI_TABLES] = {};
constinit int32_t languageIndex = 0;
// -1 until the first WORDAPI_setvariant; until then lookups follow g_Settings.language.
constinit int32_t activeLanguage = -1;

// Assembled byte by byte, so neither alignment nor the host's byte order matters: 01 02 00 00
// gives 513.
uint32_t readLe32(const uint8_t* p) {
  return static_cast<uint32_t>(p[0]) | static_cast<uint32_t>(p[1]) << 8 | static_cast<uint32_t>(p[2]) << 16 |
         static_cast<uint32_t>(p[3]) << 24;
}

int lookupRow() { return activeLanguage != -1 ? activeLanguage : g_Settings.language; }

const Slot* rowSlot(int t) {
  int row = lookupRow();
  if (row < 0 || row >= WORDAPI_LANGUAGE_ROWS || t < 0 || t >= WORDAPI_TABLES) return nullptr;
  const Slot& slot = slots[row][t];
  return slot.block ? &slot : nullptr;
}

void freeSlot(Slot& slot) {
  if (slot.block) MEM_free(slot.block);
  // Clearing the slot marks it as empty for rowSlot and prevents a second free.
  slot = Slot{};
}

// Null, or the missing-word text in any case.
bool isMissing(const char* text) {
  if (!text) return true;
  const char* missing = WORDAPI_MISSING;
  for (; *text && *missing; ++text, ++missing)
    if (std::tolower(static_cast<unsigned char>(*text)) != std::tolower(static_cast<unsigned char>(*missing)))
      return false;
  return *text == *missing;
}

// The block's layout, checked against its size; false (reported) when refused.
bool layOut(Slot& slot, int32_t* count) {
  *count = 0;
  bool zero = false;
  // Searches backwards for the last zero byte. A text that starts at or before it must end inside
  // the block, so one comparison per offset is enough.
  for (size_t at = slot.size; at-- > 0;)
    if (slot.block[at] == 0) {
      zero = true;
      slot.lastZero = at;
      break;
    }
  slot.offsets = slot.block;
  slot.keys = nullptr;
  // An unkeyed block is accepted here with a count of 0; WORDAPI_text bounds its indices by the
  // block size instead.
  if (slot.size < 4 || readLe32(slot.block) != WORDAPI_KEYED_MARK) return true;
  if (slot.size < WORDAPI_KEYED_HEADER) {
    PRINT_print(PRINT_FILE, "WORDAPI_readtable - keyed member of %zu bytes has no count\n", slot.size);
    return false;
  }
  uint32_t n = readLe32(slot.block + 4);
  // Each word needs 4 bytes of key and 4 of offset. Dividing the space avoids overflow from
  // multiplying a huge count.
  if (n > (slot.size - WORDAPI_KEYED_HEADER) / 8) {
    PRINT_print(PRINT_FILE, "WORDAPI_readtable - %u words do not fit a member of %zu bytes\n", n, slot.size);
    return false;
  }
  slot.keys = slot.block + WORDAPI_KEYED_HEADER;
  slot.offsets = slot.keys + 4 * size_t{n};
  for (uint32_t i = 0; i < n; ++i) {
    uint32_t offset = readLe32(slot.offsets + 4 * size_t{i});
    // The zero flag is needed because lastZero is 0 both for a terminator at byte 0 and for a
    // block without one.
    if (!zero || offset > slot.lastZero) {
      PRINT_print(PRINT_FILE, "WORDAPI_readtable - word %u at byte %u runs past the member's %zu bytes\n", i,
                  offset, slot.size);
      return false;
    }
  }
  *count = static_cast<int32_t>(n);
  return true;
}

}  // namespace

WordTables* WORDAPI_create() {
  // Pointers obtained earlier from WORDAPI_get are invalid after this. The word blocks belong to
  // the slots, not to this object.
  delete instance;
  instance = new (std::nothrow) WordTables;
  return instance;
}

WordTables* WORDAPI_get() { return instance; }

void WORDAPI_destroy() {
  if (!instance) return;
  WORDAPI_freetables();
  delete instance;
  instance = nullptr;
}

// Keeps the instance and its memberIndex, so a later WORDAPI_selectlanguage loads the tables
// again.
void WORDAPI_release() { WORDAPI_freetables(); }

bool WORDAPI_open(WordTables* tables) {
  // While inUse is set, WORDAPI_loadtable uses the open image instead of opening and closing it
  // for each table.
  if (tables) tables->inUse = true;
  return WORDAPI_openfile();
}

bool WORDAPI_close(WordTables* tables) {
  if (tables) tables->inUse = false;
  return WORDAPI_closefile();
}

bool WORDAPI_openfile() {
  // Frees the previous image first, so at most one is held.
  WORDAPI_closefile();
  wordFile = static_cast<uint8_t*>(FILELOC_load(WORDAPI_WORDFILE, kWordFileFlags));
  return wordFile != nullptr;
}

bool WORDAPI_closefile() {
  if (wordFile) FILESYS_free(wordFile);
  wordFile = nullptr;
  return true;
}

void WORDAPI_loadtable(WordTables* tables, int t, int f) {
  if (!tables) return;
  bool opened = false;
  if (!tables->inUse) {
    tables->inUse = true;
    WORDAPI_openfile();
    opened = true;
  }
  WORDAPI_readtable(t, f);
  // Recorded whatever the read gave, so that a language change tries this member again.
  if (t >= 0 && t < WORDAPI_TABLES) tables->memberIndex[t] = f;
  if (opened) {
    tables->inUse = false;
    WORDAPI_closefile();
  }
}

int WORDAPI_readtable(int t, int f) {
  if (t < 0 || t >= WORDAPI_TABLES || f < 0 || f >= WORDAPI_MEMBERS) return -1;
  // The old table goes before the new one is looked for, so after a failed read its lookups give
  // the missing-word text.
  WORDAPI_freetable(t);
  int language = g_Settings.language;
  if (language < 0 || language >= WORDAPI_LANGUAGE_ROWS) {
    PRINT_print(PRINT_FILE, "WORDAPI_readtable - language %d has no word tables\n", language);
    return 0;
  }
  char name[256];
  // For example f = 1 and language 2 give "game.ger".
  std::snprintf(name, sizeof(name), "%s.%s", kMemberNames[f], kExtensions[language]);
  size_t imageSize = wordFile ? static_cast<size_t>(MEM_size(wordFile)) : 0;
  uint32_t size = 0;
  const uint8_t* data = BIGF_databyname(wordFile, imageSize, name, &size);
  if (!data) {
    PRINT_print(PRINT_FILE, "WORDAPI_readtable - no member %s in %s\n", name, WORDAPI_WORDFILE);
    return 0;
  }
  WORDAPI_readmember(t, language, data, size);
  // 0 means only that the indices were valid; a member that was missing or refused gives 0 as
  // well.
  return 0;
}

// Unpacks into a local slot and publishes it only after every check has passed, so lookups never
// see a refused block. The packed data stays the caller's.
bool WORDAPI_readmember(int t, int language, const uint8_t* packed, size_t packedSize) {
  if (t < 0 || t >= WORDAPI_TABLES || language < 0 || language >= WORDAPI_LANGUAGE_ROWS) return false;
  WORDAPI_freetable(t);
  uint32_t size = packed ? PACK_size(packed, packedSize) : 0;
  if (size == 0 || size > INT32_MAX) {
    PRINT_print(PRINT_FILE, "WORDAPI_readtable - member of table %d is not packed data\n", t);
    return false;
  }
  Slot slot{};
  slot.block = static_cast<uint8_t*>(NSMEM_alloc(kTag, static_cast<int32_t>(size), 0));
  if (!slot.block) return false;
  slot.size = size;
  int32_t count = 0;
  // A result shorter than the announced size is refused, since the rest of the block would be
  // unset.
  bool unpacked = PACK_unpackto(packed, packedSize, slot.block, size) == size;
  if (!unpacked) PRINT_print(PRINT_FILE, "WORDAPI_readtable - member of table %d does not unpack\n", t);
  if (!unpacked || !layOut(slot, &count)) {
    freeSlot(slot);
    return false;
  }
  slots[language][t] = slot;
  wordCount[t] = count;
  return true;
}

void WORDAPI_freetable(int t) {
  if (t < 0 || t >= WORDAPI_TABLES) return;
  // Clears every language row, because the table may have been loaded under another language than
  // the present one.
  for (auto& row : slots) freeSlot(row[t]);
  wordCount[t] = 0;
}

void WORDAPI_freetables() {
  for (int t = 0; t < WORDAPI_TABLES; ++t) WORDAPI_freetable(t);
}

void WORDAPI_setlanguage() {
  // WORDAPI_selectlanguage stores the same id back, so no other index matches later in the loop.
  // An id that is not in the list changes nothing.
  for (int i = 0; i < WORDAPI_LANGUAGES; ++i)
    if (g_Settings.language == kLanguageIds[i]) WORDAPI_selectlanguage(i);
}

void WORDAPI_selectlanguage(int index) {
  if (index < 0 || index >= WORDAPI_LANGUAGES) index = 0;
  if (instance)
    for (int t = 0; t < WORDAPI_TABLES; ++t)
      if (instance->memberIndex[t] != -1) WORDAPI_freetable(t);
  int32_t id = kLanguageIds[index];
  // The variant and the setting must both change before the loads below: lookups choose their row
  // by the variant, while WORDAPI_readtable chooses the member and row by the setting.
  WORDAPI_setvariant(id);
  g_Settings.language = id;
  languageIndex = index;
  if (!instance) return;
  // Set by hand so that one opening of the file serves all the tables.
  instance->inUse = true;
  WORDAPI_openfile();
  for (int t = 0; t < WORDAPI_TABLES; ++t)
    if (instance->memberIndex[t] != -1) WORDAPI_loadtable(instance, t, instance->memberIndex[t]);
  instance->inUse = false;
  WORDAPI_closefile();
}

void WORDAPI_setvariant(int v) {
  // Other values are ignored, -1 included, so once a variant is set lookups no longer fall back to
  // the setting.
  if (v >= 0 && v < WORDAPI_LANGUAGES) activeLanguage = v;
}

int WORDAPI_variant() { return activeLanguage != -1 ? activeLanguage : g_Settings.language; }

int WORDAPI_language() { return languageIndex; }

int LanguageIndex() { return languageIndex; }

// The result points into the table's block and is valid until that table is freed or loaded again.
const char* WORDAPI_text(int t, int i) {
  const Slot* slot = rowSlot(t);
  if (!slot || i < 0) return WORDAPI_MISSING;
  // Keyed tables stop at their count; an unkeyed block at its own size.
  size_t at = 4 * static_cast<size_t>(i);
  // In an unkeyed block of 40 bytes index 9 is the last one read; index 10 would need bytes 40 to
  // 43.
  if (slot->keys ? i >= wordCount[t] : at + 4 > slot->size) return WORDAPI_MISSING;
  uint32_t offset = readLe32(slot->offsets + at);
  // Keyed offsets were checked at load, but unkeyed ones are checked only here. The second test
  // catches a block without any zero byte, whose lastZero stayed 0.
  if (offset > slot->lastZero || slot->block[slot->lastZero] != 0) return WORDAPI_MISSING;
  return reinterpret_cast<const char*>(slot->block + offset);
}

const char* WORDAPI_textbykey(int t, uint32_t key) {
  const Slot* slot = rowSlot(t);
  if (!slot || !slot->keys) return WORDAPI_MISSING;
  // A linear search in which the first of several equal keys wins.
  for (int32_t i = 0; i < wordCount[t]; ++i)
    if (readLe32(slot->keys + 4 * static_cast<size_t>(i)) == key) return WORDAPI_text(t, i);
  return WORDAPI_MISSING;
}

const char* WORDAPI_find(uint32_t key) {
  const char* text = nullptr;
  for (int t = 0; t < WORDAPI_TABLES; ++t) {
    text = WORDAPI_textbykey(t, key);
    // The lowest table with a real text wins. An empty text counts as found, while a stored copy
    // of the missing-word text does not end the search.
    if (!isMissing(text)) break;
  }
  return text;
}

bool WORDAPI_copytext(uint32_t key, char* destination, int capacity) {
  const char* text = WORDAPI_find(key);
  // The missing-word text is copied too, so the caller must use the result to tell whether the key
  // exists. A null destination only tests for the key.
  if (destination && capacity > 0) std::snprintf(destination, static_cast<size_t>(capacity), "%s", text);
  return std::strcmp(text, WORDAPI_MISSING) != 0;
}

bool WORDAPI_copywide(uint32_t key, char16_t* destination, int capacity) {
  const char* text = WORDAPI_find(key);
  STR_towide(destination, text, capacity);
  return std::strcmp(text, WORDAPI_MISSING) != 0;
}

// An absent key gives the length of the missing-word text, 15, not 0.
int WORDAPI_length(uint32_t key) { return static_cast<int>(std::strlen(WORDAPI_find(key))); }

bool WORDAPI_ispresent(uint32_t key) { return std::strcmp(WORDAPI_find(key), WORDAPI_MISSING) != 0; }

void WORDAPI_formatdate(char* out, int year, int month, int day) {
  if (!out) return;
  // Month names are words 61 to 72 of table 0, so month runs from 1 to 12. The buffer at out must
  // hold WORDAPI_DATE_BYTES bytes.
  const char* name = WORDAPI_text(0, 60 + month);
  switch (g_Settings.language) {
    case 0: std::snprintf(out, WORDAPI_DATE_BYTES, "%s %d, %d", name, day, year); break;
    case 2: std::snprintf(out, WORDAPI_DATE_BYTES, "%d. %s %d", day, name, year); break;
    case 3: std::snprintf(out, WORDAPI_DATE_BYTES, "%d. %s, %d", day, name, year); break;
    default: std::snprintf(out, WORDAPI_DATE_BYTES, "%d %s %d", day, name, year); break;
  }
}

void WORDAPI_formatdayno(char* out, uint16_t dayNumber) {
  uint16_t year = 0;
  uint16_t month = 0;
  uint16_t day = 0;
  // Uses the split with months from 1, as WORDAPI_formatdate expects: day number 365 gives 1901,
  // 1, 1 and so word 61.
  DATE_splitdayno(dayNumber, &year, &month, &day);
  WORDAPI_formatdate(out, year, month, day);
}

int WORDAPI_filterchar(int c) { return c == '\\' || c == '|' ? 0 : c; }

int WORDAPI_upperchar(int c) {
  // Brings a negative char into 0..255 before the comparisons.
  c &= 0xFF;
  if (c >= 'a' && c <= 'z') return c - 'a' + 'A';
  // A fixed mapping that does not depend on the C locale. Some codes map to the one 32 lower, such
  // as 228 to 196, while others become a plain letter, such as 233 to E.
  switch (c) {
    case 128: return 'C';
    case 224:
    case 226: return 'A';
    case 228: return 196;
    case 229: return 197;
    case 231: return 199;
    case 232:
    case 233:
    case 234:
    case 235: return 'E';
    case 238:
    case 239: return 'I';
    case 244: return 'O';
    case 246: return 214;
    case 249:
    case 251: return 'U';
    case 252: return 220;
    default: return c;
  }
}

namespace {

bool isUpperLetter(char c) { return c >= 'A' && c <= 'Z'; }

// The characters of a name prefix ("Mac", "Mc", "Le", "La") followed by an
// upper-case letter at text, which keep their case; 0 when there is none.
size_t namePrefix(const char* text) {
  // The letter after the prefix decides: "MacDonald" becomes "MacDONALD", but "Mackey" has no
  // prefix and becomes "MACKEY".
  if (std::strncmp(text, "Mac", 3) == 0 && isUpperLetter(text[3])) return 3;
  for (const char* prefix : {"Mc", "Le", "La"})
    if (std::strncmp(text, prefix, 2) == 0 && isUpperLetter(text[2])) return 2;
  return 0;
}

}  // namespace

void WORDAPI_capitalise(char* text) {
  if (!text) return;
  char* at = text;
  bool wordStart = true;
  while (*at) {
    if (wordStart) {
      at += namePrefix(at);
      wordStart = false;
      if (!*at) break;
    }
    // Folds a doubled percent sign into one by moving the rest down with its terminator: "50%%
    // off" becomes "50% OFF". The text can only get shorter.
    if (at[0] == '%' && at[1] == '%') std::memmove(at, at + 1, std::strlen(at + 1) + 1);
    *at = static_cast<char>(WORDAPI_upperchar(static_cast<unsigned char>(*at)));
    // Only a space starts a new word, so a prefix after a hyphen is upper-cased in full.
    wordStart = *at == ' ';
    ++at;
  }
}

void WORDAPI_copycapitalised(char* destination, const char* source) {
  if (!destination || !source) return;
  // memmove allows the two buffers to overlap or be the same. The destination needs room for the
  // whole source and its terminator.
  std::memmove(destination, source, std::strlen(source) + 1);
  WORDAPI_capitalise(destination);
}
