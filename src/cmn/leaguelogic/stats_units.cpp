/*
 * Turns numbers into short display texts for the active language and works out ages. A formatter
 * first empties its output and stops there while no word tables are loaded; otherwise it builds
 * the text in a std::string and copies it out, cut to the capacity. Plain numbers and rounded
 * money amounts pass through the in-place localizing step, which adds grouping and the decimal
 * mark. Metric weights and heights use the decimal formatter instead, which swaps the mark but
 * does not group. No state is kept between calls.
 */
#include "cmn/leaguelogic/stats_units.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>

#include "cmn/league/league_holder.h"
#include "cmn/leaguelogic/default_league_day.h"
#include "platform/text/date.h"
#include "platform/text/name_hash.h"
#include "platform/text/wordapi.h"

namespace {

constexpr float POUNDS_TO_KILOGRAMS = 0.45351475f;
constexpr float INCHES_TO_FEET = 0.083333336f;
constexpr float FEET_TO_METRES = 0.30478513f;
constexpr int32_t INCHES_PER_FOOT = 12;
constexpr int32_t MONEY_IN_MILLIONS = 100000;
constexpr float MILLION = 1000000.0f;
constexpr int32_t MAX_DECIMALS = 9;
// Integer parts of this many characters or fewer are not grouped.
constexpr size_t UNGROUPED_DIGITS = 4;

// Table 0 of the active language holds a block.
bool wordsLoaded() { return std::strcmp(WORDAPI_text(0, 0), WORDAPI_MISSING) != 0; }

// The word of a name in the active language; empty when the tables lack it.
const char* word(const char* name) {
  // A null result and the missing-text marker both become an empty text, so callers can append the
  // result to a string without a check.
  const char* text = WORDAPI_find(NameHash(name));
  return text && std::strcmp(text, WORDAPI_MISSING) != 0 ? text : "";
}

// Text too long for the buffer is cut to capacity - 1 characters and still terminated.
void copy(char* out, size_t capacity, const std::string& text) {
  if (!out || capacity == 0) return;
  std::snprintf(out, capacity, "%s", text.c_str());
}

// Empties out and answers false while no word tables are loaded.
bool begin(char* out, size_t capacity) {
  if (!out || capacity == 0) return false;
  out[0] = 0;
  return wordsLoaded();
}

std::string fixed(float value, int32_t decimals) {
  // The buffer holds the longest result: a sign, the 39 integer digits of the largest float, a
  // point and 9 decimals make 50 characters.
  char text[STATS_TEXT_BYTES];
  std::snprintf(text, sizeof text, "%.*f", int(std::clamp(decimals, 0, MAX_DECIMALS)), double(value));
  return text;
}

// Trailing zeros after a point go, and the point with them when nothing is left.
std::string trimZeros(std::string text) {
  const size_t point = text.find('.');
  if (point == std::string::npos) return text;
  // "12.50" ends at the 5 and becomes "12.5"; in "12.00" the search stops on the point itself,
  // which then goes too, leaving "12". Text without a point has returned above, so "100" keeps its
  // zeros.
  size_t end = text.find_last_not_of('0');
  if (end == point) --end;
  text.erase(end + 1);
  return text;
}

// The grouping and decimal marks of a language; 0 when it leaves numbers as they are.
void marksOf(int language, char* group, char* decimal) {
  *group = *decimal = 0;
  if (language == 2 || language == 5) *group = '.', *decimal = ',';
  if (language == 1 || language == 3 || language == 4) *group = ' ', *decimal = ',';
}

}  // namespace

void StatsBrain_LocalizeNumber(char* text, size_t capacity) {
  if (!text || capacity == 0) return;
  char group = 0, decimal = 0;
  marksOf(LanguageIndex(), &group, &decimal);
  if (!decimal) return;
  // A copy is needed because the result is written back over text; strnlen keeps the read inside
  // the buffer.
  const std::string original(text, strnlen(text, capacity));
  const size_t point = std::min(original.find('.'), original.size());
  const size_t sign = !original.empty() && (original[0] == '-' || original[0] == '+') ? 1 : 0;
  std::string integer = original.substr(sign, point - sign);
  // Marks go in from the right, so the positions still to come on the left stay valid: 1234567
  // becomes 1234.567, then 1.234.567. Stopping at three digits keeps a mark from landing in front
  // of the first digit.
  if (point > UNGROUPED_DIGITS)
    for (size_t at = integer.size(); at > 3; at -= 3) integer.insert(at - 3, 1, group);
  std::string localized = original.substr(0, sign) + integer;
  if (point < original.size()) localized += decimal + original.substr(point + 1);
  copy(text, capacity, localized);
}

void StatsBrain_FormatDecimal(char* out, size_t capacity, float value, bool comma, int32_t decimals) {
  if (!begin(out, capacity)) return;
  // With decimals at 0 one decimal is still worked out, so 2.5 stays "2.5", while 80 loses its
  // zero and prints as "80".
  std::string text = trimZeros(fixed(value, std::max(decimals, 1)));
  const size_t point = text.find('.');
  if (comma && point != std::string::npos) text[point] = ',';
  copy(out, capacity, text);
}

void StatsBrain_FormatNumber(char* out, size_t capacity, float value, int32_t decimals) {
  if (!begin(out, capacity)) return;
  // The trimming must come before localizing, because it looks for a point and some languages
  // replace that with a comma.
  copy(out, capacity, trimZeros(fixed(value, decimals)));
  StatsBrain_LocalizeNumber(out, capacity);
}

void StatsBrain_FormatInteger(char* out, size_t capacity, int32_t value) {
  if (!begin(out, capacity)) return;
  copy(out, capacity, std::to_string(value));
  StatsBrain_LocalizeNumber(out, capacity);
}

void StatsBrain_FormatPercent(char* out, size_t capacity, float value, int32_t decimals) {
  if (!begin(out, capacity)) return;
  // Zeros are kept here and the mark stays a point in all languages: 50 with one decimal gives
  // "50.0%".
  copy(out, capacity, fixed(value, decimals) + (LanguageIndex() == 4 ? " %" : "%"));
}

void StatsBrain_FormatWeight(char* out, size_t capacity, int32_t pounds) {
  if (!begin(out, capacity)) return;
  if (LanguageIndex() == 0) {
    copy(out, capacity, std::to_string(pounds) + " " + word("SHORT_POUNDS"));
    return;
  }
  char kilograms[STATS_TEXT_BYTES];
  // 200 pounds come to about 90.703 kilograms and are written "90,7". The separate buffer is
  // needed because the unit word is added afterwards.
  StatsBrain_FormatDecimal(kilograms, sizeof kilograms, float(pounds) * POUNDS_TO_KILOGRAMS, true, 1);
  copy(out, capacity, std::string(kilograms) + " " + word("SHORT_KILO"));
}

void StatsBrain_FormatHeight(char* out, size_t capacity, int32_t inches, bool feetAndInches) {
  if (!begin(out, capacity)) return;
  if (LanguageIndex() == 0) {
    // 73 inches give 6' 1" with the flag and 73" without it.
    if (feetAndInches)
      copy(out, capacity,
           std::to_string(inches / INCHES_PER_FOOT) + "' " + std::to_string(inches % INCHES_PER_FOOT) + "\"");
    else
      copy(out, capacity, std::to_string(inches) + "\"");
    return;
  }
  char metres[STATS_TEXT_BYTES];
  // Goes from inches to feet to metres: 72 inches are 6 feet, about 1.829 metres, written "1,83".
  StatsBrain_FormatDecimal(metres, sizeof metres, float(inches) * INCHES_TO_FEET * FEET_TO_METRES, true, 2);
  copy(out, capacity, std::string(metres) + " " + word("SHORT_METER"));
}

void StatsBrain_FormatMoney(char* out, size_t capacity, int32_t amount, bool exact) {
  if (!begin(out, capacity)) return;
  const bool suffixed = LanguageIndex() == 4;
  char number[STATS_TEXT_BYTES];
  if (exact) {
    if (suffixed) {
      copy(out, capacity, std::to_string(amount) + "$");
    } else {
      StatsBrain_FormatInteger(out, capacity, amount);
    }
    return;
  }
  // 100,000 is the first amount shown in millions, as 0.1 M. Smaller amounts, negative ones
  // included, are written as whole numbers with the language's grouping.
  const bool millions = amount >= MONEY_IN_MILLIONS;
  StatsBrain_FormatNumber(number, sizeof number, millions ? float(amount) / MILLION : float(amount), 1);
  const std::string unit = millions ? " M" : "";
  std::string text = suffixed ? number : "$";
  text += suffixed ? unit + "$" : std::string(number) + unit;
  copy(out, capacity, text);
}

void StatsBrain_ComputeAge(int32_t* out, int32_t birthYear, int32_t birthMonth, int32_t birthDay, uint16_t date) {
  if (!out) return;
  int year = 0, month = 0, day = 0;
  DATE_toymd(date, &year, &month, &day, nullptr);
  // The date's month and day count from 0, the birthday's from 1.
  ++month, ++day;
  // On the birthday itself the year already counts. Someone born on 15 October 1980 is 22 on 9
  // October 2003, since 15 is after 9 in the same month, and turns 23 six days later.
  const bool before = birthMonth > month || (birthMonth == month && birthDay > day);
  *out = year - birthYear - (before ? 1 : 0);
}

void StatsBrain_ComputeAgeToday(int32_t* out, int32_t birthYear, int32_t birthMonth, int32_t birthDay) {
  const League* season = League_GetActiveSeason(League_GetCurrent());
  StatsBrain_ComputeAge(out, birthYear, birthMonth, birthDay, season ? season->currentDay : g_DefaultLeagueDay);
}
