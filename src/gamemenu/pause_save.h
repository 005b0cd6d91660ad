#pragma once
// The save on quit: the match written to "ZYVSG%03d.GAM" in the user folder
// with the set-up's save fields set for the write and put back afterwards,
// and a two-second message saying whether it was saved.

constexpr int GM_SAVE_WORD_SAVED = 760;
constexpr int GM_SAVE_WORD_FAILED = 1079;
// A new save (slot 0) takes the saved-games count plus this.
constexpr int GM_SAVE_FIRST_NEW_SLOT = 100;
// Characters of a name the saved-games list keeps.
constexpr int GM_SAVE_LIST_NAME_CHARS = 12;

// 0 when saved, 1 when not (a full saved-games list, no snapshot or a failed
// write). kind is the set-up's save kind, for the report only.
int GMSaveMatch(int kind, const char* name, int slot);
// The file name of a slot in the user folder.
const char* GMSavedMatchPath(int slot);
