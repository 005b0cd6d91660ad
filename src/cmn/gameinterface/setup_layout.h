#pragma once
// Where each option of the set-up block lies: the one layout that the
// executors' getters and setters, the set-up session's changes and the team
// records all read and write through SETUPFIELD_Read/SETUPFIELD_Write.
// Rule and slider fields are absolute in the block; team fields are relative
// to a team block (or to the team's settings word); player fields to a
// 76-byte player entry.

#include "cmn/gameinterface/setup_field.h"

// The rules word, by rule type 0..12: 0 level, 1 clock speed, 2 penalties,
// 3 fighting, 4 offsides, 5 icing, 6 two-line pass, 7 injuries, 8 referee
// type, 9 rink type, 10 tie break, 11 minor penalty, 12 use hero.
SetupField SETUPLAYOUT_RuleField(int type);
// The rules word's two fields that no rule type names.
SetupField SETUPLAYOUT_PreGameField();
SetupField SETUPLAYOUT_SpeedGameField();

// The nibble of slider (tweak) index 0..30 in the four slider words; the
// third word holds 21, 22 and 23 in bits 28-31, 24-27 and 20-23.
SetupField SETUPLAYOUT_SliderField(int index);

// Where a team option kind 0..14 lives.
enum class TeamArea : uint8_t { None, Record, Settings, Choice, Own };
struct TeamOptionPlace {
  TeamArea area;
  SetupField field;  // in the team block, or in the team's settings word
};
TeamOptionPlace SETUPLAYOUT_TeamOption(int kind);

// Team settings-word fields (the team-rule word of a side).
constexpr int TEAMRULE_LINE_CHANGES = 3;
constexpr int TEAMRULE_JERSEY = 5;
constexpr int TEAMRULE_SHOT_AIM = 11;
constexpr int TEAMRULE_PLAYER_BIAS = 12;
constexpr int TEAMRULE_GOALIE_BIAS = 13;
constexpr int TEAMRULE_START_LINE = 14;

// Player entry fields by player option kind 0..17, rating kind 0..26 (the
// skater split) and trait kind 0..25 (the goalie split).
SetupField SETUPLAYOUT_PlayerField(int kind);
SetupField SETUPLAYOUT_RatingField(int kind);
SetupField SETUPLAYOUT_TraitField(int kind);

// Line option kind 0..19 in a team block: ten 3-bit fields in each of two words.
SetupField SETUPLAYOUT_LineOptionField(int kind);
// The byte of a line-slot position in a team block, or -1 out of range.
int SETUPLAYOUT_LineSlotOffset(int list, int group, int position);

// A zero-terminated text field: offset and size in bytes (0: no such text).
struct SetupText {
  uint16_t offset = 0;
  uint8_t size = 0;
};
// Team text kind 0 full name, 1 name, 2 second name, 3 abbreviation, in a team block.
SetupText SETUPLAYOUT_TeamText(int kind);
// Player text 0 first name, 1 last name, in a player entry.
SetupText SETUPLAYOUT_PlayerText(int which);
// Copies text (null reads as empty) into the field, cut to its size and
// always terminated; nothing for a field that names no text.
void SETUPTEXT_Write(uint8_t* record, SetupText field, const char* text);

// Clears the duplicate-name bit of the 20 player entries from first on, then
// sets it on both players of every pair whose last names are equal byte for
// byte (case counts); a player already marked does not open another pair.
void SETUPLAYOUT_MarkDuplicateNames(uint8_t* firstEntry);
