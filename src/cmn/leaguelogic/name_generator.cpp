/*
 * Loads prospect names into one first-name and one last-name list per region, then draws random
 * pairs from them; it also deals general managers' names from two built-in lists. Loading replaces
 * the lists and with them the used marks. Prospects' marks belong to the NameGenerator object,
 * while the general managers' marks are shared by the whole program until GMNames_ClearUsed or an
 * exhausted list resets them.
 */
#include "cmn/leaguelogic/name_generator.h"

#include <algorithm>
#include <cstring>

#include "cmn/db_/db_defaults.h"
#include "platform/math/runtime_rand.h"
#include "platform/runtime/print.h"
#include "platform/text/parser.h"

namespace {

constexpr const char* FIRST_NAME_FILE = "DraftPlayersFirstName.txt";
constexpr const char* LAST_NAME_FILE = "DraftPlayersLastName.txt";
// The position in this array is the region number that indexes the name lists, so reordering it
// moves names to other regions.
constexpr const char* REGIONS[PROSPECT_REGIONS] = {"CzechRepublic", "Finland", "Germany", "NorthAmerica",
                                                   "Quebec",        "Russia",  "Slovakia", "Sweden"};

const char* const GM_FIRST[GM_FIRST_NAMES] = {
    "Aldo",   "Bram",   "Cyril",  "Dario",  "Edwin",  "Fabian", "Gerrit", "Hollis", "Ivo",    "Jasper",
    "Kellan", "Lorne",  "Milo",   "Nestor", "Osric",  "Perrin", "Quill",  "Rowan",  "Silas",  "Tobin",
    "Ulric",  "Vance",  "Wendel", "Xavi",   "Yorick", "Zane",   "Anson",  "Bertil", "Corin",  "Desmond",
    "Elian",  "Ferris", "Gideon", "Hale",   "Isidor", "Joren",  "Kasimir", "Lennart", "Marek", "Niall",
    "Orrin",  "Piers",  "Rainer", "Sten",   "Tamsin", "Udo",    "Valen",  "Warrick", "Yannis"};
const char* const GM_LAST[GM_LAST_NAMES] = {
    "Ackerly",  "Brandvold", "Carrow",   "Dunmore",  "Eskildsen", "Farrowby", "Galbreth", "Holmquist", "Ingleby",
    "Jarrow",   "Kettering", "Lindqvar", "Marchetti", "Northrup", "Oakhurst", "Pellham",  "Quarles",   "Rudstrom",
    "Stanwick", "Thornbury", "Ulverton", "Valtonen", "Whitacre", "Yarborne", "Zellweg",  "Ashgrove",  "Birchall",
    "Coldwell", "Drummore",  "Elmsworth", "Fenwick",  "Greaves",  "Hartigan", "Islemere", "Jessup",    "Kirkland",
    "Larkspur", "Moberly",   "Nethercott", "Ormsby",  "Pennock",  "Redfern",  "Sallow",   "Tillman",   "Underhill",
    "Vickery",  "Wexford",   "Yeardley", "Amberley", "Blackwood", "Crossley", "Delacorte", "Everard",  "Foxley"};

// One mark per entry of the name list with the same index. First and last names are marked apart,
// so a first name can return with another last name only after its own list has run out.
bool gmFirstUsed[GM_FIRST_NAMES];
bool gmLastUsed[GM_LAST_NAMES];

// Copies text into out, cut to the field and terminated.
void copyName(const char* text, char* out, size_t size) {
  if (!out || size == 0) return;
  const size_t n = std::min(std::strlen(text), size - 1);
  std::memcpy(out, text, n);
  out[n] = 0;
}

void pickGMName(const char* const* names, bool* used, int32_t count, char* out, size_t size) {
  // Clearing a fully used list first guarantees a free entry; without it the search below would
  // circle forever.
  if (std::all_of(used, used + count, [](bool u) { return u; })) std::fill(used, used + count, false);
  // The search wraps at the end of the list: with 49 names, a start at 48 that is taken goes on to
  // 0.
  int32_t i = RUNTIME_rand() % count;
  while (used[i]) i = (i + 1) % count;
  used[i] = true;
  copyName(names[i], out, size);
}

// Appends every key's name to its region's list; with numbers, the second
// value minus 10,000 (0 when it is missing).
void readNames(Parser& parser, std::vector<ProspectName>* lists, bool numbers) {
  while (const char* key = parser.NextCommand()) {
    // A key that matches no region yields 0, so its name joins the first region's list instead of
    // being dropped.
    const int32_t region = NameGenerator::RegionOf(key);
    if (parser.ArgCount() < 1) {
      parser.Error("NameGenerator::Load - a name is missing %s", parser.Where());
      continue;
    }
    ProspectName entry;
    const char* text = parser.NextString();
    // The field holds 31 characters and the terminator. A longer name is reported but still
    // stored, cut by copyName.
    if (std::strlen(text) >= sizeof entry.text)
      parser.Error("NameGenerator::Load - a name longer than %d characters is cut %s", int(sizeof entry.text) - 1,
                   parser.Where());
    copyName(text, entry.text, sizeof entry.text);
    // A second value of 10042 is stored as 42. A missing one leaves the default 0.
    if (numbers && parser.ArgCount() >= 2) entry.number = parser.NextInt() - PROSPECT_SPEECH_BASE;
    lists[region].push_back(entry);
  }
}

}  // namespace

// Drops one trailing colon, then compares without regard to letter case by setting bit 0x20 in
// both characters. The lengths are compared first, which keeps std::equal inside both strings.
int32_t NameGenerator::RegionOf(const char* key) {
  size_t length = std::strlen(key);
  if (length > 0 && key[length - 1] == ':') --length;
  for (int32_t r = 0; r < PROSPECT_REGIONS; ++r)
    if (std::strlen(REGIONS[r]) == length &&
        std::equal(key, key + length, REGIONS[r], [](char a, char b) { return (a | 0x20) == (b | 0x20); }))
      return r;
  return 0;
}

void NameGenerator::Load() {
  for (auto& list : firstNames) list.clear();
  for (auto& list : lastNames) list.clear();
  {
    // The block ends this parser's life before the one for the last names is built.
    Parser parser(DB_TUNING_ARCHIVE, FIRST_NAME_FILE, 1, 1);
    readNames(parser, firstNames, false);
  }
  Parser parser(DB_TUNING_ARCHIVE, LAST_NAME_FILE, 1, 1);
  readNames(parser, lastNames, true);
}

void NameGenerator::LoadTexts(std::string_view first, std::string_view last) {
  for (auto& list : firstNames) list.clear();
  for (auto& list : lastNames) list.clear();
  {
    Parser parser(FIRST_NAME_FILE, first);
    readNames(parser, firstNames, false);
  }
  Parser parser(LAST_NAME_FILE, last);
  readNames(parser, lastNames, true);
}

bool NameGenerator::PickName(char* first, int32_t firstSize, char* last, int32_t lastSize, int32_t* number) {
  // Collects the regions that can supply a full name, so the modulo by list size further down
  // never divides by zero.
  int32_t eligible[PROSPECT_REGIONS], count = 0;
  for (int32_t r = 0; r < PROSPECT_REGIONS; ++r)
    if (!firstNames[r].empty() && !lastNames[r].empty()) eligible[count++] = r;
  if (count == 0) {
    PRINT_print(PRINT_GENERAL, "NameGenerator::PickName - no region has first and last names\n");
    // A negative size becomes 0, which copyName ignores; otherwise it would turn into a huge
    // unsigned size.
    copyName("", first, size_t(std::max(firstSize, 0)));
    copyName("", last, size_t(std::max(lastSize, 0)));
    if (number) *number = 0;
    return false;
  }
  const auto allUsed = [&] {
    for (int32_t i = 0; i < count; ++i)
      for (const ProspectName& name : lastNames[eligible[i]])
        if (!name.used) return false;
    return true;
  };
  // Only last names in eligible regions decide whether the supply is spent, but the reset covers
  // all regions. It must come before the draw loop, which ends only on an unused last name.
  if (allUsed())
    for (auto& list : lastNames)
      for (ProspectName& name : list) name.used = false;
  for (;;) {
    int32_t region = RUNTIME_rand() & 7;
    // An ineligible region is mapped onto an eligible one: with regions 3 and 5 eligible, a draw
    // of 6 gives 6 % 2 = 0 and so region 3.
    if (std::find(eligible, eligible + count, region) == eligible + count) region = eligible[region % count];
    const ProspectName& firstName = firstNames[region][size_t(RUNTIME_rand()) % firstNames[region].size()];
    ProspectName& lastName = lastNames[region][size_t(RUNTIME_rand()) % lastNames[region].size()];
    // A taken last name restarts the draw from the region, so one call may use a varying number of
    // random values. First names carry no mark here and may repeat.
    if (lastName.used) continue;
    copyName(firstName.text, first, size_t(std::max(firstSize, 0)));
    copyName(lastName.text, last, size_t(std::max(lastSize, 0)));
    if (number) *number = lastName.number;
    lastName.used = true;
    return true;
  }
}

void GMNames_ClearUsed() {
  std::fill(std::begin(gmFirstUsed), std::end(gmFirstUsed), false);
  std::fill(std::begin(gmLastUsed), std::end(gmLastUsed), false);
}

void GMNames_PickFirst(char* out, size_t size) { pickGMName(GM_FIRST, gmFirstUsed, GM_FIRST_NAMES, out, size); }
void GMNames_PickLast(char* out, size_t size) { pickGMName(GM_LAST, gmLastUsed, GM_LAST_NAMES, out, size); }
