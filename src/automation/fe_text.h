#pragma once
// Team names, list texts and the small text helpers every automation object
// uses. A list text is items joined by commas, each item a decimal number, a
// comma and a text, built as a BSTR whose ANSI pieces are converted as they
// are appended; a list to which nothing was appended is null. Name buffers
// are the caller's, with their capacity (terminator included).

#include <cstddef>
#include <cstdint>

#include "host/com/com.h"

struct LeagueTeamRecord;
class LeagueTeamInfoReader;
class RuleLevelSet;

// List builders: each appends its ANSI pieces, then a comma when comma is set.
void AppendListText(const char* text, host::com::BSTR* list, bool comma);
// "%d" of the number, a comma, the text.
void AppendListItem(const char* text, int32_t number, host::com::BSTR* list, bool comma);
// AppendListItem with word `word` of word table 0.
void AppendWordItem(int word, int32_t number, host::com::BSTR* list, bool comma);

// The team list of a league group: "index,short name" items, skipping the
// all-star teams (indexes 30..33) and created teams when asked and the team
// exclude; with addAll, a comma, 10000 and word 48 follow (the comma even
// when no team was listed).
void BuildTeamListText(int32_t group, host::com::BSTR* list, bool skipAllStars, bool skipCreated, bool addAll,
                       int32_t exclude);
// The same over team records already read.
void BuildTeamListFromRecords(const LeagueTeamRecord* teams, int32_t count, host::com::BSTR* list,
                              bool skipAllStars, bool skipCreated, bool addAll, int32_t exclude);

// The record's short (or full) name; all-star and national teams take their
// localised names when the word tables have them, created teams keep theirs.
void FormatTeamName(char* dst, size_t capacity, const LeagueTeamRecord& record, bool full);
void ReadTeamName(int32_t index, char* dst, size_t capacity, LeagueTeamInfoReader& reader, bool full);
// name into dst; for an all-star or national art id its localised word
// replaces it: true when a word did.
bool LookupTeamFullName(char* dst, size_t capacity, const char* name, int32_t art, bool full);
// The team's abbreviation, localised unless the team is a created one.
void FormatTeamAbbreviation(int32_t index, char* dst, size_t capacity, LeagueTeamInfoReader& reader);
void LookupAbbreviation(const char* abbreviation, char* dst, size_t capacity);
// Copies a name for display into n bytes; in language 2 the sharp s (byte
// 223) becomes "SS". The copy always ends with a terminator inside the n
// bytes (a name that does not fit is cut, never between the two S); the
// bytes written, terminator included; 0 for an empty name or no room.
int CopyDisplayName(const char* src, char* dst, int n);
// The first league group 0..6 listing the team; 0 when none does.
int FindTeamLeagueGroup(int32_t team);
// Word 1665 (a text, then a number) with the team's abbreviation and n + 1.
void FormatTeamRecordLine(int32_t index, int32_t n, char* dst, size_t capacity);

// One argument of a word format: a text for "%s", a number for "%d".
struct WordArgument {
  const char* text = nullptr;
  int32_t number = 0;
};
// Formats a format word of the data with the arguments its caller passes.
// kinds names them in order ('s' a text, 'd' a number); the word may hold
// those conversions in that order, fewer of them, and "%%". A word holding
// any other conversion, one out of order or more than kinds allows is
// refused: false, dst untouched. The result is cut to fit (never between
// the bytes of a conversion's output and the terminator).
bool FormatWordChecked(const char* format, const char* kinds, const WordArgument* args, char* dst, size_t capacity);
// FormatWordChecked of word `word` of table 0; a word it refuses (or a
// missing one) gives way to the built-in fallback, with a debug print
// naming the caller.
void FormatWordOrFallback(int word, const char* fallback, const char* kinds, const WordArgument* args, char* dst,
                          size_t capacity, const char* caller);

// A text of n or more characters is cut to n - 1; null is left alone.
void TruncateText(char* text, int n);
int YesNoWordId(int flag);
// Centre, left wing, right wing, defence, goalie: words 143, 144, 145, 148, 149; -1 otherwise.
int PositionWordId(int position);
// Roster filters 0 skaters, 1 forwards, 2 defence, 3 goalies.
bool PositionMatchesFilter(int position, int filter);
// The header word of a statistics column; 0 outside the columns.
int StatColumnWordId(bool goalie, int column);
bool IsLeapYear(int year);
// Month 0..11; -1 for any other month.
int DaysInMonth(int year, int month);
// The game directory followed by the common front-end image folder.
void BuildCommonImagePath(char* dst, size_t capacity);
// The common front-end image folder, initially "fe/zyv/images2/common".
void SetCommonImageFolder(const char* folder);
// Writes 1, 2, ... into column of every row of the page's grid control.
void NumberGridRows(host::com::IDispatch* grid, int32_t column);
// The 13 rule levels into the rules word: level 0-1, clock speed 2-5,
// penalties 6-8, offsides 9, icing 10, two-line pass 11, injuries 12, hero
// 13-14, rink type 17-18, tie break 19-21, minor penalty 22, fighting 23-24,
// referee type 25-26; each level cut to its field, the other bits kept.
void PackRulesWord(const RuleLevelSet& rules, uint32_t* word);
