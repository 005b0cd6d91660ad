/*
 * Answers where each option of the set-up block lies, as word offsets and bit ranges taken from
 * constant tables or worked out from an index. Most functions only describe a place and touch no
 * memory; callers pass the result with a record pointer to the field readers and writers. Two
 * functions do change a record: one copies text into a described text field, the other marks
 * players whose last names match. Table positions are the option kinds themselves, so reordering
 * an entry changes the meaning of a kind everywhere.
 */
#include "cmn/gameinterface/setup_layout.h"

#include <cstddef>
#include <cstring>

#include "cmn/ai/game_setup.h"
#include "cmn/gameinterface/game_executor.h"

namespace {

constexpr uint16_t kRulesWord = offsetof(GameData, rulesWord);
constexpr uint16_t kSliderWords = offsetof(GameData, sliders);

// Indexed by rule type, with both bit numbers inclusive. Together with bits 15 and 16, which have
// getters of their own, the entries fill bits 0 to 26 without gap or overlap, so a wider rule
// would run into its neighbour.
constexpr SetupField kRules[GAMESETTINGS_RULE_KINDS] = {
    Bits(kRulesWord, 0, 1),   Bits(kRulesWord, 2, 5),   Bits(kRulesWord, 6, 8),   Bits(kRulesWord, 23, 24),
    Bits(kRulesWord, 9, 9),   Bits(kRulesWord, 10, 10), Bits(kRulesWord, 11, 11), Bits(kRulesWord, 12, 12),
    Bits(kRulesWord, 25, 26), Bits(kRulesWord, 17, 18), Bits(kRulesWord, 19, 21), Bits(kRulesWord, 22, 22),
    Bits(kRulesWord, 13, 14)};

// Kinds do not follow storage order: kind 2 is the word at byte 12 and kind 3 the one at byte 8.
// Bit 19 of the word at byte 68 belongs to no kind here.
constexpr SetupField kPlayerOptions[GAMETEAMS_PLAYER_KINDS] = {
    Word32(4),       Bits(0, 0, 2),   Word32(12),       Word32(8),       Bits(0, 3, 3),     Bits(0, 4, 4),
    Bits(0, 5, 6),   Bits(0, 7, 7),   Bits(68, 0, 0),   Bits(68, 1, 7),  Bits(68, 8, 8),    Bits(68, 9, 9),
    Bits(68, 10, 17), Bits(0, 8, 10), Bits(0, 14, 15),  Bits(0, 11, 13), Bits(68, 18, 18), Bits(68, 20, 20)};

constexpr SetupField kRatings[GAMETEAMS_RATING_KINDS] = {
    Bits(48, 0, 9),   Bits(48, 10, 19), Bits(48, 20, 25), Bits(48, 26, 31), Bits(52, 0, 5),   Bits(52, 6, 11),
    Bits(52, 12, 17), Bits(52, 18, 23), Bits(52, 24, 29), Bits(52, 30, 31), Bits(56, 0, 5),   Bits(56, 6, 11),
    Bits(56, 12, 17), Bits(56, 18, 23), Bits(56, 24, 27), Bits(56, 28, 31), Bits(60, 0, 5),   Bits(60, 6, 11),
    Bits(60, 12, 17), Bits(60, 18, 23), Bits(60, 24, 29), Bits(60, 30, 30), Bits(64, 0, 5),   Bits(64, 6, 11),
    Bits(64, 12, 17), Bits(64, 18, 21), Bits(64, 22, 23)};

// Traits overlay the ratings in the same words, 48 to 64. Kinds 0 to 8 match in both tables, but
// from kind 9 the splits differ: rating 9 takes bits 30-31 of word 52, where trait 9 takes bit 30
// and trait 10 bit 31. An entry must therefore be read with the table it was written with.
constexpr SetupField kTraits[GAMETEAMS_TRAIT_KINDS] = {
    Bits(48, 0, 9),   Bits(48, 10, 19), Bits(48, 20, 25), Bits(48, 26, 31), Bits(52, 0, 5),   Bits(52, 6, 11),
    Bits(52, 12, 17), Bits(52, 18, 23), Bits(52, 24, 29), Bits(52, 30, 30), Bits(52, 31, 31), Bits(56, 0, 5),
    Bits(56, 6, 11),  Bits(56, 12, 17), Bits(56, 18, 23), Bits(56, 24, 29), Bits(56, 30, 31), Bits(60, 0, 5),
    Bits(60, 6, 11),  Bits(60, 12, 17), Bits(60, 18, 19), Bits(60, 20, 21), Bits(60, 22, 23), Bits(60, 26, 31),
    Bits(64, 0, 5),   Bits(64, 6, 7)};

// An offset means nothing without its area: kinds 4 and 12 are both bits 0-3 at offset 0, one in
// the team block and the other in the settings word.
constexpr TeamOptionPlace kTeamOptions[GAMETEAMS_TEAM_KINDS] = {
    {TeamArea::Choice, Byte(0)},          {TeamArea::Record, Word32(8)},        {TeamArea::Record, Word32(4)},
    {TeamArea::Settings, Bits(0, 8, 9)},  {TeamArea::Record, Bits(0, 0, 3)},    {TeamArea::Settings, Bits(0, 12, 15)},
    {TeamArea::Record, Bits(0, 8, 11)},   {TeamArea::Record, Bits(0, 4, 7)},    {TeamArea::Record, Word32(12)},
    {TeamArea::Record, Word32(16)},       {TeamArea::Own, {}},                  {TeamArea::Settings, Bits(0, 10, 10)},
    {TeamArea::Settings, Bits(0, 0, 3)},  {TeamArea::Settings, Bits(0, 4, 7)},  {TeamArea::Settings, Bits(0, 17, 19)}};

// Each slot is one byte, and the ten lists together fill bytes 100 to 167 without a gap, though
// not in list order: list 7 sits at 136, between lists 3 and 4. Resizing a list means moving those
// behind it.
constexpr LineSlotShape kLineSlots[LINESLOT_LISTS] = {{100, 4, 3}, {112, 3, 2}, {118, 2, 5}, {128, 2, 4},
                                                      {138, 2, 4}, {146, 2, 3}, {152, 1, 2}, {136, 1, 2},
                                                      {159, 1, 9}, {154, 1, 5}};

}  // namespace

SetupField SETUPLAYOUT_RuleField(int type) { return SETUPFIELD_Lookup(kRules, type); }

SetupField SETUPLAYOUT_PreGameField() { return Bits(kRulesWord, 15, 15); }

SetupField SETUPLAYOUT_SpeedGameField() { return Bits(kRulesWord, 16, 16); }

SetupField SETUPLAYOUT_SliderField(int index) {
  if (index < 0 || index >= GAMESETTINGS_SLIDERS) return SetupField{};
  const int word = index / 8;
  int nibble = index % 8;
  // These three run backwards within their word: 21 goes to nibble 7, 22 stays at 6 and 23 goes to
  // 5. Index 21 thus gives word 2, bits 28-31.
  if (index >= 21 && index <= 23) nibble = 28 - index;
  const uint16_t offset = static_cast<uint16_t>(kSliderWords + 4 * word);
  return Bits(offset, static_cast<uint8_t>(4 * nibble), static_cast<uint8_t>(4 * nibble + 3));
}

TeamOptionPlace SETUPLAYOUT_TeamOption(int kind) {
  if (kind < 0 || kind >= GAMETEAMS_TEAM_KINDS) return {TeamArea::None, {}};
  return kTeamOptions[kind];
}

SetupField SETUPLAYOUT_PlayerField(int kind) { return SETUPFIELD_Lookup(kPlayerOptions, kind); }

SetupField SETUPLAYOUT_RatingField(int kind) { return SETUPFIELD_Lookup(kRatings, kind); }

SetupField SETUPLAYOUT_TraitField(int kind) { return SETUPFIELD_Lookup(kTraits, kind); }

SetupField SETUPLAYOUT_LineOptionField(int kind) {
  if (kind < 0 || kind >= GAMETEAMS_LINE_KINDS) return SetupField{};
  const uint16_t word = kind < 10 ? offsetof(GameSetupTeam, lineWordA) : offsetof(GameSetupTeam, lineWordB);
  // Kind 13, for example, is field 3 of the second word, bits 9-11. Ten fields end at bit 29.
  const uint8_t first = static_cast<uint8_t>(3 * (kind % 10));
  return Bits(word, first, static_cast<uint8_t>(first + 2));
}

int SETUPLAYOUT_LineSlotOffset(int list, int group, int position) {
  if (list < 0 || list >= LINESLOT_LISTS) return -1;
  const LineSlotShape& shape = kLineSlots[list];
  if (group < 0 || group >= shape.groups || position < 0 || position >= shape.positions) return -1;
  // Groups lie one after another, each with its positions side by side. List 0 starts at byte 100
  // and its 12 slots end at 111, just before list 1.
  return shape.offset + group * shape.positions + position;
}

LineSlotShape LINESLOT_Shape(int list) {
  // An unknown list has no groups and no positions, so a loop over its shape does nothing.
  return list >= 0 && list < LINESLOT_LISTS ? kLineSlots[list] : LineSlotShape{0, 0, 0};
}

SetupText SETUPLAYOUT_TeamText(int kind) {
  switch (kind) {
    case 0: return {offsetof(GameSetupTeam, fullName), sizeof(GameSetupTeam::fullName)};
    case 1: return {offsetof(GameSetupTeam, name), sizeof(GameSetupTeam::name)};
    case 2: return {offsetof(GameSetupTeam, secondName), sizeof(GameSetupTeam::secondName)};
    case 3: return {offsetof(GameSetupTeam, abbreviation), sizeof(GameSetupTeam::abbreviation)};
    default: return {};
  }
}

SetupText SETUPLAYOUT_PlayerText(int which) {
  switch (which) {
    case 0: return {offsetof(GameSetupPlayer, firstName), sizeof(GameSetupPlayer::firstName)};
    case 1: return {offsetof(GameSetupPlayer, lastName), sizeof(GameSetupPlayer::lastName)};
    default: return {};
  }
}

void SETUPTEXT_Write(uint8_t* record, SetupText field, const char* text) {
  // A size of 0 must stop here, since the terminator below would otherwise land one byte before
  // the field.
  if (!record || field.size == 0) return;
  char* out = reinterpret_cast<char*>(record + field.offset);
  if (!text) text = "";
  // Short text is padded with zeros to the end of the field, so nothing of a longer old name
  // remains. Text that fills the field loses its last character to the terminator.
  std::strncpy(out, text, field.size);
  out[field.size - 1] = 0;
}

void SETUPLAYOUT_MarkDuplicateNames(uint8_t* firstEntry) {
  if (!firstEntry) return;
  constexpr SetupField kMark = Bits(offsetof(GameSetupPlayer, word), 19, 19);
  const SetupText last = SETUPLAYOUT_PlayerText(1);
  auto entry = [&](int i) { return firstEntry + i * GAMESETUP_PLAYER_BYTES; };
  auto lastName = [&](int i) { return reinterpret_cast<const char*>(entry(i) + last.offset); };
  // All marks are cleared before any comparison, because the loop below takes a set mark to mean
  // that the entry has already been matched in this run.
  for (int i = 0; i < GAMESETUP_TEAM_PLAYERS; ++i) SETUPFIELD_Write(entry(i), kMark, 0);
  for (int i = 0; i < GAMESETUP_TEAM_PLAYERS; ++i) {
    // A marked entry equals an earlier one that was already compared with all the rest. If entries
    // 2, 5 and 9 share a name, entry 2 marks all three, and 5 and 9 can be skipped.
    if (SETUPFIELD_Read(entry(i), kMark)) continue;
    // The comparison stops at the field size, so an unterminated name is not read past its field.
    // Two empty last names count as equal.
    for (int j = i + 1; j < GAMESETUP_TEAM_PLAYERS; ++j)
      if (std::strncmp(lastName(i), lastName(j), last.size) == 0) {
        SETUPFIELD_Write(entry(i), kMark, 1);
        SETUPFIELD_Write(entry(j), kMark, 1);
      }
  }
}
