/*
 * Rewrites the team and player names of the global set-up block in place so that they can be
 * shown. Each text is first terminated, then the two team names are compared as stored, and only
 * after that are names replaced by words in the current language, capitalised and given a marker.
 * That order matters, because the comparison and the word lookups both depend on the stored names.
 */
#include "cmn/gameinterface/team_names.h"

#include <cstdio>
#include <cstring>

#include "cmn/ai/game_setup.h"
#include "platform/text/name_hash.h"
#include "platform/text/wordapi.h"

namespace {

// Team ids that take their names from the word tables.
constexpr int kFirstLocalisedTeam = 30;
constexpr int kLastLocalisedTeam = 54;

// Rows are languages and columns are teams, home first. Languages 0 and 2 use the same pair.
constexpr const char* kMarkers[5][2] = {{"(H)", "(A)"}, {"(H)", "(B)"}, {"(H)", "(A)"}, {"(K)", "(V)"}, {"(D)", "(E)"}};

// The word name of a localised team's full name (full) or name.
void wordName(char* out, size_t size, int teamId, const char* name, bool full) {
  static constexpr const char* kAllStarShort[4] = {"EAS_SHORTTEAM_NAME", "WES_SHORTTEAM_NAME", "NA_SHORTTEAM_NAME",
                                                   "WOR_SHORTTEAM_NAME"};
  static constexpr const char* kAllStarFull[4] = {"ASE_FULLTEAM_NAME", "ASW_FULLTEAM_NAME", "ASNA_FULLTEAM_NAME",
                                                  "ASWORLD_FULLTEAM_NAME"};
  // These four ids alone have different words for the two forms: id 32 gives NA_SHORTTEAM_NAME for
  // the name and ASNA_FULLTEAM_NAME for the full name. For the other ids the flag full is not
  // used, so both fields look up the same word.
  if (teamId >= 30 && teamId <= 33) {
    std::snprintf(out, size, "%s", full ? kAllStarFull[teamId - 30] : kAllStarShort[teamId - 30]);
  } else if (teamId == 37) {
    std::snprintf(out, size, "T_CZECH_FULLTEAM_NAME");
  } else if (teamId == 38) {
    std::snprintf(out, size, "T_ENGLAND_FULLTEAM_NAME");
  } else if (teamId == 51) {
    std::snprintf(out, size, "T_SWITZ_FULLTEAM_NAME");
  } else {
    // The stored name becomes part of the key, so it must still be the database name and not a
    // translated one.
    std::snprintf(out, size, "T_%s_FULLTEAM_NAME", name);
  }
}

// Replaces field with the word of word name key when the tables hold one.
void replaceByWord(char* field, size_t size, const char* key) {
  const uint32_t hash = NameHash(key);
  // Without a word the field keeps the text it had, so a missing translation falls back to the
  // stored name.
  if (!WORDAPI_ispresent(hash)) return;
  WORDAPI_copytext(hash, field, static_cast<int>(size));
}

void localise(GameSetupTeam& team) {
  char key[64];
  // Both names are looked up by the team's database name before either changes.
  char name[sizeof(team.name)];
  std::memcpy(name, team.name, sizeof(name));
  name[sizeof(name) - 1] = 0;
  wordName(key, sizeof(key), team.teamId, name, true);
  replaceByWord(team.fullName, sizeof(team.fullName), key);
  wordName(key, sizeof(key), team.teamId, name, false);
  replaceByWord(team.name, sizeof(team.name), key);
  char abbreviation[sizeof(team.abbreviation)];
  std::memcpy(abbreviation, team.abbreviation, sizeof(abbreviation));
  abbreviation[sizeof(abbreviation) - 1] = 0;
  // Team 38 always looks up ENG_ABBRTEAM_NAME, whatever abbreviation it has stored; other teams
  // use their own.
  std::snprintf(key, sizeof(key), "%s_ABBRTEAM_NAME", team.teamId == 38 ? "ENG" : abbreviation);
  replaceByWord(team.abbreviation, sizeof(team.abbreviation), key);
}

// Size must be at least 1. A text that fills its whole field loses its last character.
void terminate(char* field, size_t size) { field[size - 1] = 0; }

// Appends the marker; the name is cut where needed so that the whole marker shows.
void appendMarker(char* field, size_t size, const char* marker) {
  const size_t markerLength = std::strlen(marker);
  size_t length = std::strlen(field);
  // With a 16-byte field, a 14-character name and a 3-character marker, 18 bytes would be needed,
  // so the name is cut to 12; the marker takes bytes 12 to 14 and the terminator byte 15. The
  // field must hold at least the marker and its terminator, or this unsigned subtraction wraps
  // round.
  if (length + markerLength + 1 > size) length = size - 1 - markerLength;
  std::memcpy(field + length, marker, markerLength + 1);
}

}  // namespace

const char* TEAMNAMES_Marker(int language, int team) {
  if (language < 0 || language >= 5 || team < 0 || team > 1) return nullptr;
  return kMarkers[language][team];
}

void TEAMNAMES_Prepare() {
  GameSetupTeam* teams = g_GameSetup.data.teams;
  for (int t = 0; t < 2; ++t) {
    // Texts from a file or a peer need not be terminated.
    terminate(teams[t].fullName, sizeof(teams[t].fullName));
    terminate(teams[t].name, sizeof(teams[t].name));
    terminate(teams[t].secondName, sizeof(teams[t].secondName));
    terminate(teams[t].abbreviation, sizeof(teams[t].abbreviation));
  }
  // Only the short names decide this, and they are compared before localising, so teams whose
  // names become equal through translation get no marker.
  const bool sameNames = std::strcmp(teams[0].name, teams[1].name) == 0;
  for (int t = 0; t < 2; ++t) {
    GameSetupTeam& team = teams[t];
    // Localising comes before capitalising so that the replacement words are capitalised too.
    if (team.teamId >= kFirstLocalisedTeam && team.teamId <= kLastLocalisedTeam) localise(team);
    WORDAPI_capitalise(team.abbreviation);
    WORDAPI_capitalise(team.fullName);
    WORDAPI_capitalise(team.name);
    WORDAPI_capitalise(team.secondName);
    // Markers go on last: a word copied in afterwards would overwrite them, and a marked name
    // would no longer give the right key. The second name gets none.
    if (const char* marker = sameNames ? TEAMNAMES_Marker(WORDAPI_language(), t) : nullptr) {
      appendMarker(team.fullName, sizeof(team.fullName), marker);
      appendMarker(team.abbreviation, sizeof(team.abbreviation), marker);
      appendMarker(team.name, sizeof(team.name), marker);
    }
    for (GameSetupPlayer& player : team.players) {
      terminate(player.firstName, sizeof(player.firstName));
      terminate(player.lastName, sizeof(player.lastName));
      WORDAPI_capitalise(player.firstName);
      WORDAPI_capitalise(player.lastName);
    }
  }
}
