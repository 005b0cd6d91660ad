#pragma once
// The match world's name for the markers that tell a home and an away team
// of the same name apart: the active language's marker of a side (0 home,
// 1 away); null for another side or a language index outside 0-4.

#include "cmn/gameinterface/team_names.h"
#include "platform/text/wordapi.h"

inline const char* GetHomeAwayMarker(int side) { return TEAMNAMES_Marker(LanguageIndex(), side); }
