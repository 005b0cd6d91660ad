#pragma once
// The team-name preparation an executor runs before a match: localised names
// for the all-star and national teams, capitalised team and player names, and
// home and away markers when both teams carry the same name.

// Language 0 to 4: the home (team 0) or away (team 1) marker; null for another language.
const char* TEAMNAMES_Marker(int language, int team);
// Prepares both teams of the global set-up block in the current language.
void TEAMNAMES_Prepare();
