// The menu sounds: two tables of 23 entries {sound id, mode, parameter}
// (0 the front end's, 1 the match's) that the game audio selects, and the
// item-kind table naming, per sound row, the menu sound of each item action.
#include "audio/audio_event.h"
#include "gamemenu/menu_toolkit.h"

namespace {

struct MenuSound {
  int id;
  int mode;
  int parameter;
};

// An id of -1 marks an empty entry. Id 0 cannot, because front-end entries 6 and 8 use it as a
// real sound.
constexpr MenuSound kNone = {-1, 0, 0};

constexpr MenuSound kTables[2][GM_MENU_SOUNDS] = {
    // Front end.
    {{1, 0, 0}, {5, 0, 0}, kNone, kNone, kNone, {11, 0, 0}, {0, 1, 50}, {9, 0, 0}, {0, 0, 0}, {4, 0, 0},
     {3, 0, 0}, kNone, kNone, kNone, kNone, {6, 0, 0}, {2, 0, 0}, {2, 0, 0}, {8, 1, 0}, {8, 1, 1}, kNone, kNone,
     kNone},
    // In game.
    {{71, 0, 0}, {71, 0, 0}, {72, 0, 0}, kNone, {71, 0, 0}, {71, 0, 0}, {1001, 1, 50}, {71, 0, 0}, {1001, 0, 0},
     {69, 0, 0}, {71, 0, 0}, kNone, kNone, kNone, kNone, {70, 0, 0}, {68, 0, 0}, {68, 0, 0}, {71, 1, 0}, {71, 1, 1},
     {72, 0, 0}, {71, 0, 0}, {72, 0, 0}},
};

// Highlight, press, release, secondary press, secondary release.
constexpr int kKindSounds[GM_SOUND_ROWS][5] = {
    {-1, -1, -1, -1, -1}, {-1, 2, -1, -1, -1}, {-1, 2, -1, 11, -1}, {-1, 2, -1, -1, -1},
    {-1, 2, -1, 11, -1},  {-1, 2, -1, -1, -1}, {-1, -1, 5, -1, -1}, {-1, 2, -1, -1, -1},
    {12, 6, -1, -1, -1},  {-1, 2, -1, -1, -1}, {-1, 14, 5, -1, -1}, {13, 2, -1, -1, -1},
    {-1, 2, -1, -1, -1},  {-1, 2, -1, -1, -1}, {-1, 2, -1, -1, -1}, {-1, 2, 10, -1, -1},
    {-1, 2, 10, -1, -1},  {-1, 2, 7, -1, -1},  {-1, 6, -1, -1, -1}, {-1, 1, -1, -1, -1},
    {-1, 0, -1, -1, -1},  {-1, 2, -1, 11, -1}, {-1, -1, -1, -1, -1}, {-1, 11, 2, -1, -1},
    {-1, 11, 2, 11, -1},  {-1, -1, -1, -1, -1}, {20, -1, -1, -1, -1}, {20, -1, 21, -1, -1},
};

// Receives a table entry's mode as its count: 0 sends the id alone, and any other value sends
// exactly one parameter.
void audioSink(int id, int count, int parameter) {
  if (count == 0)
    AUDIO_Event(id, 0);
  else
    AUDIO_Event(id, 1, parameter);
}

// Null until a table is selected, and menu sounds stay silent that long.
const MenuSound* selected = nullptr;
GMSoundSink sink = audioSink;

// Maps a menu sound number to its entry, or null for no table, a number out of range or an empty
// entry. Number 2 is empty in table 0 but has id 72 in table 1.
const MenuSound* entry(int n) {
  if (!selected || n < 0 || n >= GM_MENU_SOUNDS || selected[n].id == -1) return nullptr;
  return &selected[n];
}

}  // namespace

void GMSelectTable(int table) { selected = table == 0 || table == 1 ? kTables[table] : nullptr; }

void GMPlayMenuSound(int n) {
  if (const MenuSound* sound = entry(n)) sink(sound->id, sound->mode, sound->parameter);
}

// Takes only the id from the table; the entry's own mode and parameter are ignored.
void GMPlayMenuSoundParam(int n, int parameter) {
  if (const MenuSound* sound = entry(n)) sink(sound->id, 1, parameter);
}

// Returns a menu sound number, not an audio id: row 8, column 1 gives 6, which table 0 turns into
// id 0 with parameter 50. The -1 for no sound can go straight to GMPlayMenuSound, which ignores
// it.
int GMItemKindSound(int row, int column) {
  if (row < 0 || row >= GM_SOUND_ROWS || column < 0 || column >= 5) return -1;
  return kKindSounds[row][column];
}

void GMSetSoundSink(GMSoundSink replacement) { sink = replacement ? replacement : audioSink; }

// Takes an audio id directly, so it reaches the sink even when no table is selected.
void GMMenuAudioEvent(int id) { sink(id, 0, 0); }
