#pragma once
// Localised word tables: the texts the front end, the statistics formatters
// and the match overlay show, in the player's language. Three tables are read
// from members of the word file "FE/local.viv", one member per table and
// language ("front.eng", "plat.ger"); words are found by number or by the
// NameHash of their name. Also the language's date formats and the upper-casing
// of names.
//
// The slot table (five language rows of three tables) is module state, not
// part of the object: the lookups work through it alone, so after
// WORDAPI_release every word reads as the missing-word text.

#include <cstdint>
#include <cstddef>

constexpr int WORDAPI_TABLES = 3;
constexpr int WORDAPI_MEMBERS = 4;
constexpr int WORDAPI_LANGUAGE_ROWS = 5;
constexpr int WORDAPI_LANGUAGES = 6;
// The first word of a keyed member.
constexpr uint32_t WORDAPI_KEYED_MARK = 0xFEFEFEFE;
// Where the keys of a keyed member start.
constexpr size_t WORDAPI_KEYED_HEADER = 16;
// The month names are words 61-72 of table 0.
constexpr int WORDAPI_FIRST_MONTH_WORD = 61;

extern const char* const WORDAPI_MISSING;   // "UNLOADED! WAGD!"
extern const char* const WORDAPI_WORDFILE;  // "FE/local.viv"

class WordTables {
 public:
  bool inUse = false;  // the word file is held in memory
  int32_t memberIndex[WORDAPI_TABLES] = {-1, -1, -1};
};

// The object.
// Allocates the object and makes it the global instance (null when it could not be had).
WordTables* WORDAPI_create();
WordTables* WORDAPI_get();
// Frees every table and deletes the global instance.
void WORDAPI_destroy();
// Frees every table of every row.
void WORDAPI_release();

// The word file, held between open and close.
bool WORDAPI_open(WordTables* tables);
bool WORDAPI_close(WordTables* tables);
bool WORDAPI_openfile();
bool WORDAPI_closefile();

// Loading. Table t (0-2) from member index f (0 "front", 1 "game", 2 "help",
// 3 "plat") in the settings' language.
void WORDAPI_loadtable(WordTables* tables, int t, int f);
// -1 for t or f out of range, else 0 (a member that is missing or refused
// leaves the table without a block, reported on the file channel).
int WORDAPI_readtable(int t, int f);
// Installs packed member bytes as table t of language row `language`: the
// reader behind WORDAPI_readtable. False (reported) when the bytes are not a
// sound member; the slot then has no block.
bool WORDAPI_readmember(int t, int language, const uint8_t* packed, size_t packedSize);
void WORDAPI_freetable(int t);
void WORDAPI_freetables();

// Language.
void WORDAPI_setlanguage();
void WORDAPI_selectlanguage(int index);
void WORDAPI_setvariant(int v);
int WORDAPI_variant();
int WORDAPI_language();
// The active language's index (0 English, 1 Swedish, 2 German, 3 Finnish, 4 French).
int LanguageIndex();

// Lookup in the active language's row.
const char* WORDAPI_text(int t, int i);
const char* WORDAPI_textbykey(int t, uint32_t key);
const char* WORDAPI_find(uint32_t key);
bool WORDAPI_copytext(uint32_t key, char* destination, int capacity);
bool WORDAPI_copywide(uint32_t key, char16_t* destination, int capacity);
int WORDAPI_length(uint32_t key);
bool WORDAPI_ispresent(uint32_t key);

// Text helpers. A formatted date is cut to WORDAPI_DATE_BYTES (terminator
// included): out must hold that many bytes.
constexpr int WORDAPI_DATE_BYTES = 64;
// month 1-12, day of the month 1-31.
void WORDAPI_formatdate(char* out, int year, int month, int day);
void WORDAPI_formatdayno(char* out, uint16_t dayNumber);
int WORDAPI_filterchar(int c);
int WORDAPI_upperchar(int c);
void WORDAPI_capitalise(char* text);
void WORDAPI_copycapitalised(char* destination, const char* source);
