/*
 * Builds the comma-joined lists, localised names and formatted words that automation objects hand
 * to pages. A team name starts as bytes of a league record, is copied out with a terminator, and
 * then gives way to a word looked up under a name built from the art id, short name or
 * abbreviation; without such a word the record's text stays. Lists grow piece by piece through one
 * wide append that replaces the caller's BSTR. The image folder is the only changeable state kept
 * here between calls.
 */
#include "automation/fe_text.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "automation/level_sets.h"
#include "cmn/league/records/league_team_info_reader.h"
#include "host/components/grid_control.h"
#include "platform/runtime/print.h"
#include "platform/settings/settings.h"
#include "platform/text/name_hash.h"
#include "platform/text/str.h"
#include "platform/text/wordapi.h"

using namespace host::com;

namespace {

// The string is made on first use and returned by reference, because SetCommonImageFolder assigns
// through it.
std::string& commonImageFolder() {
  static std::string folder = "fe/zyv/images2/common";
  return folder;
}

// The localised word of a word name, or null when the tables hold none.
const char* localisedWord(const char* wordName) {
  // A failed lookup can show as null or as the WORDAPI_MISSING text, so both are turned into null
  // here.
  const char* word = WORDAPI_find(NameHash(wordName));
  return word && std::strcmp(word, WORDAPI_MISSING) != 0 ? word : nullptr;
}

// On false dst is untouched. Callers rely on this: they copy the plain name first and let a word
// overwrite it.
bool replaceByWord(char* dst, size_t capacity, const char* wordName) {
  const char* word = localisedWord(wordName);
  if (!word) return false;
  STR_copy(dst, capacity, word);
  return true;
}

// The word name of an all-star (30..33) or fixed national (37, 38, 51) art
// id, or null.
const char* fixedWordName(int32_t art, bool full) {
  // Only 30 to 33 have separate short words; the three nationals give the same word whatever full
  // says. Null sends the caller on to the name built by nationalWordName.
  switch (art) {
    case 30: return full ? "ASE_FULLTEAM_NAME" : "EAS_SHORTTEAM_NAME";
    case 31: return full ? "ASW_FULLTEAM_NAME" : "WES_SHORTTEAM_NAME";
    case 32: return full ? "ASNA_FULLTEAM_NAME" : "NA_SHORTTEAM_NAME";
    case 33: return full ? "ASWORLD_FULLTEAM_NAME" : "WOR_SHORTTEAM_NAME";
    case 37: return "T_CZECH_FULLTEAM_NAME";
    case 38: return "T_ENGLAND_FULLTEAM_NAME";
    case 51: return "T_SWITZ_FULLTEAM_NAME";
    default: return nullptr;
  }
}

std::string nationalWordName(const char* name) { return std::string("T_") + name + "_FULLTEAM_NAME"; }

// Joins by counted lengths into a new BSTR, so every append copies the whole list. The list must
// be null or a valid BSTR on entry, since it is read and then freed.
void appendWide(BSTR* list, const char* text) {
  BSTR piece = AnsiToWide(text);
  if (!piece) return;
  uint32_t had = SysStringLen(*list);
  uint32_t adding = SysStringLen(piece);
  std::u16string joined;
  joined.reserve(had + adding);
  if (*list) joined.append(*list, had);
  joined.append(piece, adding);
  SysFreeString(piece);
  BSTR grown = SysAllocStringLen(joined.data(), static_cast<uint32_t>(joined.size()));
  if (!grown) return;
  // The old list is freed only once the new one exists; a failed allocation leaves the caller's
  // list as it was.
  SysFreeString(*list);
  *list = grown;
}

}  // namespace

// Null or empty text adds nothing, yet the comma still follows, which is how a lone separator is
// written.
void AppendListText(const char* text, BSTR* list, bool comma) {
  if (!list) return;
  if (text && *text) appendWide(list, text);
  if (comma) appendWide(list, ",");
}

// Number 12 with text "abc" and comma set appends "12,abc,". The longest number, -2147483648 with
// its comma and terminator, takes 13 of the 32 bytes.
void AppendListItem(const char* text, int32_t number, BSTR* list, bool comma) {
  char item[32];
  std::snprintf(item, sizeof(item), "%d,", number);
  AppendListText(item, list, false);
  AppendListText(text, list, comma);
}

void AppendWordItem(int word, int32_t number, BSTR* list, bool comma) {
  AppendListItem(WORDAPI_text(0, word), number, list, comma);
}

void BuildTeamListFromRecords(const LeagueTeamRecord* teams, int32_t count, BSTR* list, bool skipAllStars,
                              bool skipCreated, bool addAll, int32_t exclude) {
  if (!list) return;
  bool first = true;
  for (int32_t n = 0; teams && n < count; ++n) {
    const LeagueTeamRecord& team = teams[n];
    if (skipAllStars && team.teamIndex >= 30 && team.teamIndex <= 33) continue;
    if (team.teamIndex == exclude) continue;
    if (skipCreated && team.source == 1) continue;
    // The separator goes before a team, and first is cleared only after the skips, so left-out
    // teams cause no doubled commas: indexes 3, 31, 5 without all-stars give "3,name,5,name".
    if (!first) AppendListText(nullptr, list, true);
    first = false;
    char name[64];
    FormatTeamName(name, sizeof(name), team, false);
    AppendListItem(name, team.teamIndex, list, false);
  }
  if (addAll) {
    AppendListText(nullptr, list, true);
    AppendWordItem(48, 10000, list, false);
  }
}

void BuildTeamListText(int32_t group, BSTR* list, bool skipAllStars, bool skipCreated, bool addAll, int32_t exclude) {
  LeagueTeamInfoReader reader;
  reader.ReadAllTeams(group, false);
  // A negative count is raised to 0 before the cast, which would otherwise turn it into a huge
  // size.
  std::vector<LeagueTeamRecord> teams(static_cast<size_t>(std::max(0, reader.Count())));
  for (int32_t n = 0; n < reader.Count(); ++n) reader.GetTeamRecord(n, &teams[static_cast<size_t>(n)]);
  BuildTeamListFromRecords(teams.data(), static_cast<int32_t>(teams.size()), list, skipAllStars, skipCreated, addAll,
                           exclude);
}

// Copies the record's name first, then tries a word for art ids from 30 up. Nationals outside the
// fixed ones are looked up by short name even when full is false, so both forms show the same
// word.
void FormatTeamName(char* dst, size_t capacity, const LeagueTeamRecord& record, bool full) {
  char name[sizeof(record.fullName) + 1] = {};
  if (full) std::memcpy(name, record.fullName, sizeof(record.fullName));
  else std::snprintf(name, sizeof(name), "%.*s", static_cast<int>(sizeof(record.shortName)), record.shortName);
  STR_copy(dst, capacity, name);
  if (record.source == 1 || record.art <= 29) return;
  if (const char* fixed = fixedWordName(record.art, full)) {
    replaceByWord(dst, capacity, fixed);
    return;
  }
  // The extra zero byte ends the text even when the record's field is filled to its last byte.
  char shortName[sizeof(record.shortName) + 1] = {};
  std::memcpy(shortName, record.shortName, sizeof(record.shortName));
  replaceByWord(dst, capacity, nationalWordName(shortName).c_str());
}

void ReadTeamName(int32_t index, char* dst, size_t capacity, LeagueTeamInfoReader& reader, bool full) {
  LeagueTeamRecord record{};
  reader.ReadTeam(index, &record);
  FormatTeamName(dst, capacity, record, full);
}

// Works from a loose name and art id, with no created-team check. The listed ranges and the fixed
// ids together cover 30 to 53; for other ids the name stays and the result is false.
bool LookupTeamFullName(char* dst, size_t capacity, const char* name, int32_t art, bool full) {
  STR_copy(dst, capacity, name);
  if (const char* fixed = fixedWordName(art, full)) return replaceByWord(dst, capacity, fixed);
  bool national = (art >= 34 && art <= 36) || (art >= 39 && art <= 50) || art == 52 || art == 53;
  return national && replaceByWord(dst, capacity, nationalWordName(name ? name : "").c_str());
}

// "ABC" is looked up as "ABC_ABBRTEAM_NAME"; with no such word the plain abbreviation remains.
void LookupAbbreviation(const char* abbreviation, char* dst, size_t capacity) {
  STR_copy(dst, capacity, abbreviation);
  replaceByWord(dst, capacity, (std::string(abbreviation ? abbreviation : "") + "_ABBRTEAM_NAME").c_str());
}

void FormatTeamAbbreviation(int32_t index, char* dst, size_t capacity, LeagueTeamInfoReader& reader) {
  LeagueTeamRecord record{};
  reader.ReadTeam(index, &record);
  char abbreviation[sizeof(record.abbreviation) + 1] = {};
  std::memcpy(abbreviation, record.abbreviation, sizeof(record.abbreviation));
  STR_copy(dst, capacity, abbreviation);
  if (record.source == 1) return;
  // Art 38 goes by a fixed word name, whatever abbreviation its record holds.
  if (record.art == 38) replaceByWord(dst, capacity, "ENG_ABBRTEAM_NAME");
  else LookupAbbreviation(abbreviation, dst, capacity);
}

// In language 2 with n = 4, "a", sharp s, "b" gives "aSS" and returns 4. With n = 3 the pair no
// longer fits, so the copy is "a" and returns 2.
int CopyDisplayName(const char* src, char* dst, int n) {
  if (!src || !*src || !dst || n <= 0) return 0;
  const bool sharpS = g_Settings.language == 2;
  int written = 0;
  for (const char* at = src; *at; ++at) {
    // The cast matters where char is signed: byte 223 would otherwise compare as -33.
    bool expand = sharpS && static_cast<unsigned char>(*at) == 223;
    int needed = expand ? 2 : 1;
    if (written + needed > n - 1) break;  // one byte stays for the terminator
    if (expand) {
      dst[written++] = 'S';
      dst[written++] = 'S';
    } else {
      dst[written++] = *at;
    }
  }
  dst[written++] = 0;
  return written;
}

// Reads every group's teams afresh until one matches, up to seven full reads a call. A result of 0
// can mean group 0 or not found.
int FindTeamLeagueGroup(int32_t team) {
  for (int32_t group = 0; group <= 6; ++group) {
    LeagueTeamInfoReader reader;
    reader.ReadAllTeams(group, false);
    LeagueTeamRecord record{};
    for (int32_t n = 0; n < reader.Count(); ++n) {
      reader.GetTeamRecord(n, &record);
      if (record.teamIndex == team) return group;
    }
  }
  return 0;
}

// Interprets the word itself instead of passing it to printf, so text from the data cannot ask for
// arguments that were not given. Widths are refused too: "%3d" fails at the '3'.
bool FormatWordChecked(const char* format, const char* kinds, const WordArgument* args, char* dst, size_t capacity) {
  if (!format || !kinds) return false;
  std::string out;
  size_t used = 0;
  for (const char* at = format; *at; ++at) {
    if (at[0] != '%') {
      out += *at;
      continue;
    }
    const char conversion = at[1];
    ++at;
    if (conversion == '%') {
      out += '%';
      continue;
    }
    // Once all arguments are used, kinds[used] is the terminator, which matches neither letter, so
    // args is never read past its end.
    if ((conversion != 's' && conversion != 'd') || kinds[used] != conversion) return false;
    const WordArgument& arg = args[used++];
    out += conversion == 's' ? (arg.text ? arg.text : "") : std::to_string(arg.number);
  }
  STR_copy(dst, capacity, out.c_str());
  return true;
}

// The fallback must itself fit kinds: its result is not checked, and a refused one would leave dst
// unwritten.
void FormatWordOrFallback(int word, const char* fallback, const char* kinds, const WordArgument* args, char* dst,
                          size_t capacity, const char* caller) {
  const char* format = WORDAPI_text(0, word);
  if (format && *format && std::strcmp(format, WORDAPI_MISSING) != 0 &&
      FormatWordChecked(format, kinds, args, dst, capacity))
    return;
  PRINT_print(PRINT_GENERAL, "%s - word %d is no format of \"%s\"; the built-in one is used\n", caller, word, kinds);
  FormatWordChecked(fallback, kinds, args, dst, capacity);
}

// n counts from zero: n = 0 is shown as round 1.
void FormatTeamRecordLine(int32_t index, int32_t n, char* dst, size_t capacity) {
  LeagueTeamInfoReader reader;
  LeagueTeamRecord record{};
  reader.ReadTeam(index, &record);
  char abbreviation[sizeof(record.abbreviation) + 1] = {};
  std::memcpy(abbreviation, record.abbreviation, sizeof(record.abbreviation));
  const WordArgument args[] = {{abbreviation}, {nullptr, n + 1}};
  FormatWordOrFallback(1665, "%s round %d", "sd", args, dst, capacity, "FormatTeamRecordLine");
}

void TruncateText(char* text, int n) {
  if (!text || n <= 0) return;
  if (std::strlen(text) >= static_cast<size_t>(n)) text[n - 1] = 0;
}

int YesNoWordId(int flag) { return flag == 0 ? 1084 : 1085; }

int PositionWordId(int position) {
  static const int kWords[] = {143, 144, 145, 148, 149};
  return position >= 0 && position < 5 ? kWords[position] : -1;
}

// Filter 0 takes forwards and defence but no goalie, so no single filter matches all five
// positions.
bool PositionMatchesFilter(int position, int filter) {
  if (position >= 0 && position <= 2) return filter == 0 || filter == 1;
  if (position == 3) return filter == 0 || filter == 2;
  if (position == 4) return filter == 3;
  return false;
}

// A column's meaning depends on the table: column 4 is word 1102 for a goalie and 2295 for a
// skater. The limits 16 and 20 must follow the table lengths.
int StatColumnWordId(bool goalie, int column) {
  static const int kGoalie[] = {1095, 1096, 1098, 1106, 1102, 2065, 1108, 1109,
                                1714, 1715, 1716, 1717, 1724, 1110, 2959, 2960};
  static const int kSkater[] = {1095, 1096, 1098, 1106, 2295, 1102, 2065, 1104, 1097, 1099,
                                1100, 1101, 1712, 4511, 1103, 1105, 1107, 2067, 2066, 2960};
  if (column < 0) return 0;
  if (goalie) return column < 16 ? kGoalie[column] : 0;
  return column < 20 ? kSkater[column] : 0;
}

bool IsLeapYear(int year) { return (year % 4 == 0 && year % 100 != 0) || year % 400 == 0; }

// Months count from zero, so 1 is February and 3, 5, 8 and 10 are the 30-day months; year 2000,
// month 1 gives 29.
int DaysInMonth(int year, int month) {
  if (month < 0 || month > 11) return -1;
  if (month == 1) return IsLeapYear(year) ? 29 : 28;
  if (month == 3 || month == 5 || month == 8 || month == 10) return 30;
  return 31;
}

void SetCommonImageFolder(const char* folder) { commonImageFolder() = folder ? folder : ""; }

// A slash is added only when the game folder is not empty and ends in neither separator; an empty
// one leaves the image folder's path alone.
void BuildCommonImagePath(char* dst, size_t capacity) {
  std::string path = g_Settings.gameFolder;
  if (!path.empty() && path.back() != '/' && path.back() != '\\') path += '/';
  STR_copy(dst, capacity, (path + commonImageFolder()).c_str());
}

// The count starts at 0, so a count call that writes nothing leaves the grid unnumbered. The
// reference taken by QueryInterface is given back at the end.
void NumberGridRows(IDispatch* grid, int32_t column) {
  void* control = nullptr;
  if (!grid || FAILED(grid->QueryInterface(host::IID_IGridControl, &control)) || !control) return;
  auto* rows = static_cast<host::IGridControl*>(control);
  int32_t count = 0;
  rows->GetRowCount(&count);
  for (int32_t row = 0; row < count; ++row) {
    char number[16];
    std::snprintf(number, sizeof(number), "%d", row + 1);
    rows->SetCell(row, column, number, host::GRID_SHOWN_TEXT);
  }
  rows->Release();
}

// The word is read before it is written, so it must already hold a value; bits 15, 16 and 27 to 31
// pass through.
void PackRulesWord(const RuleLevelSet& rules, uint32_t* word) {
  if (!word) return;
  // Rule index, first bit, width.
  static const int kFields[13][3] = {{0, 0, 2},  {1, 2, 4},  {2, 6, 3},  {3, 23, 2}, {4, 9, 1},
                                     {5, 10, 1}, {6, 11, 1}, {7, 12, 1}, {8, 25, 2}, {9, 17, 2},
                                     {10, 19, 3}, {11, 22, 1}, {12, 13, 2}};
  uint32_t packed = *word;
  for (const auto& field : kFields) {
    uint32_t mask = ((1u << field[2]) - 1u) << field[1];
    uint32_t level = static_cast<uint32_t>(rules.Get(field[0]));
    // Clears the field, then sets it, masking off bits that would spill into a neighbour: level 5
    // in a two-bit field is stored as 1.
    packed = (packed & ~mask) | ((level << field[1]) & mask);
  }
  *word = packed;
}
