/*
 * Creates, changes and deletes user-made teams and players, keeping their rows in step across
 * several tables. A link row (TEAM for teams; PLAY, or LPLA in a league, for players) holds the
 * index of the created row and a table kind, and updates and player deletes follow it and refuse
 * kinds other than created. Player statements are built from the column tables below, and
 * bioValues and ratingValues must supply values in exactly that column order with the row index
 * last. Statements spell codes backwards, so columnRef and dbTable_Written convert from the stored
 * spelling.
 */
#include "cmn/league/records/league_custom_team_writer.h"

#include <algorithm>
#include <cstring>
#include <iterator>
#include <string>
#include <vector>

#include "cmn/db_/db_manager.h"
#include "cmn/db_/db_table.h"
#include "cmn/league/records/league_player_columns.h"
#include "cmn/league/records/league_player_links.h"
#include "cmn/league/records/league_player_record.h"
#include "cmn/league/records/league_team_links.h"
#include "tdb/code.h"
#include "tdb/execute.h"
#include "tdb/status.h"

namespace {

// One column a statement sets: its stored code and placeholder.
struct Column {
  // Exactly four characters, padded with an underscore where shorter (DAY_), since columnRef reads
  // four.
  const char* code;
  const char* placeholder;
};

// The created-player bio columns, in the order bioValues gives them.
constexpr Column BIO_COLUMNS[] = {
    {"FNME", "%s"},  {"LNME", "%s"},  {"CITY", "%s"},  {"YEAD", "%d2"}, {"POSD", "%d2"}, {"YEAR", "%d2"},
    {"MONT", "%d1"}, {"DAY_", "%d1"}, {"HEIG", "%d1"}, {"WEIG", "%d2"}, {"HAND", "%d1"}, {"POS_", "%d1"},
    {"STAT", "%d2"}, {"ART_", "%d4"}, {"AUDI", "%d4"}, {"JERS", "%d1"}, {"NECK", "%d1"}, {"STIC", "%d1"},
    {"HBRA", "%d1"}, {"SKAT", "%d1"}, {"SKIN", "%d1"}, {"HELM", "%d1"}};

// A rating column and how it comes from the sliders: slider, or, with
// inverted, 49 - 3 x slider; slider -1 stores 0.
struct Rating {
  const char* code;
  // Index into the record's skater or goalie sliders, depending on which table the entry is in.
  int slider;
  bool inverted;
};

// The 22 columns and the 22 skater sliders pair off one to one, so a skater's sliders can be
// recovered in full from the ratings. The order here fixes both the statement text and the value
// list.
constexpr Rating SKATER_RATINGS[] = {
    {"HERO", 12, false}, {"SPEE", 1, false},  {"ACCE", 10, false}, {"AGIL", 7, false},  {"BALA", 11, false},
    {"SHPW", 3, false},  {"ACCU", 4, false},  {"PASS", 2, false},  {"DEKG", 5, false},  {"FACE", 6, false},
    {"PENA", 21, true},  {"SPBI", 18, false}, {"PCBI", 19, false}, {"AGGR", 13, false}, {"CHKG", 17, false},
    {"ENDU", 9, false},  {"TOUG", 8, false},  {"PUCK", 0, false},  {"INJU", 20, true},  {"ODBI", 15, false},
    {"FIGH", 14, false}, {"POTE", 16, false}};

// Twenty columns share twelve sliders: slider 3, for instance, feeds PADL, SSH_ and POKE, and
// slider 10 feeds POSI, FLOP and BRKA. Going back from ratings to sliders, the last column listed
// for a slider decides its value, so reordering entries can change what the editor shows.
constexpr Rating GOALIE_RATINGS[] = {
    {"SPEE", 5, false},  {"AGIL", 7, false},  {"SREC", 7, false},  {"GSH_", 1, false},  {"GSL_", 0, false},
    {"PADL", 3, false},  {"SSH_", 3, false},  {"SSL_", 2, false},  {"5HOL", 4, false},  {"REBC", 11, false},
    {"PASS", 2, false},  {"CONS", 8, false},  {"POKE", 3, false},  {"ENDU", 9, false},  {"INTE", 9, false},
    {"POSI", 10, false}, {"FLOP", 10, false}, {"STYL", -1, false}, {"BRKA", 10, false}, {"POTE", 6, false}};

// The offsets are subtracted from the editor's values before storing: birth year 1980 becomes 21,
// a height of 73 inches becomes 19, a weight of 200 pounds becomes 50 and colour 105 becomes 5.
constexpr int32_t BIRTH_YEAR_OFFSET = 1959;
constexpr int32_t HEIGHT_OFFSET = 54;
constexpr int32_t WEIGHT_OFFSET = 150;
constexpr int32_t COLOUR_OFFSET = 100;
constexpr int8_t HELM_PLAIN = 0, HELM_VISOR = 1, HELM_GOALIE = 2, HELM_CAGE = 3;

// 'TABL'.'CODE' in statement spelling, from two stored codes of four characters.
std::string columnRef(const char* table, const char* code) {
  // Both codes are written in reverse: table CTEA with column INDX gives 'AETC'.'XDNI'. Neither
  // code's length is checked, so each must have four characters.
  const char text[] = {'\'', table[3], table[2], table[1], table[0], '\'', '.', '\'',
                       code[3],  code[2],  code[1],  code[0],  '\''};
  // The array has no ending zero, so its length of 13 is passed along.
  return std::string(text, sizeof text);
}

// "insert into T set c = p and ... and INDX = %d4" or "update T set c = p and
// ... where INDX = %d4", the index last either way.
template <typename Item, typename Placeholder>
std::string setText(bool insert, const char* table, const Item* items, size_t count, Placeholder placeholder) {
  // For an update of CPAI the text begins "update 'IAPC' set 'IAPC'.'OREH' = %d1 and" and ends
  // "where 'IAPC'.'XDNI' = %d4". Items may be of any type with a code member; the callback picks
  // each one's placeholder.
  std::string text = (insert ? "insert into '" : "update '") + dbTable_Written(table) + "' set ";
  for (size_t i = 0; i < count; ++i)
    text += (i ? " and " : "") + columnRef(table, items[i].code) + " = " + placeholder(items[i]);
  // Keeping the index as the final placeholder in both forms lets one value list serve the insert
  // and the update.
  text += (insert ? " and " : " where ") + columnRef(table, "INDX") + " = %d4\n";
  return text;
}

std::string bioText(bool insert) {
  return setText(insert, "CPBT", BIO_COLUMNS, std::size(BIO_COLUMNS), [](const Column& c) { return c.placeholder; });
}

// The goalie flag must agree with the table ratingValues picks for the same record; both callers
// of the pair take it from isGoalie.
std::string ratingsText(bool insert, bool goalie) {
  const auto placeholder = [](const Rating&) { return "%d1"; };
  return goalie ? setText(insert, "CGAI", GOALIE_RATINGS, std::size(GOALIE_RATINGS), placeholder)
                : setText(insert, "CPAI", SKATER_RATINGS, std::size(SKATER_RATINGS), placeholder);
}

// The editor's texts are fixed fields that may fill their whole width.
template <size_t N>
std::string terminated(const char (&text)[N]) {
  // strnlen stops at the array's end, so a last name filling all 20 characters comes out whole.
  return std::string(text, strnlen(text, N));
}

bool isGoalie(const LeaguePlayerEditRecord& record) { return record.position == LEAGUE_POSITION_GOALIE; }

// Holds the copied names while a statement runs. bioValues passes on their c_str pointers, so the
// caller has to keep this object alive until the execute has returned.
struct BioTexts {
  std::string first, last, city;
};

// Gives 23 values: one for each of the 22 BIO_COLUMNS in their order, then the row index. A column
// added there needs its value at the same place here, or the values after it land in the wrong
// columns.
std::vector<TdbArg> bioValues(const LeaguePlayerEditRecord& r, const BioTexts& texts, int32_t index) {
  const bool goalie = isGoalie(r);
  // One HELM column serves both roles: a skater stores 0 or 1 by the visor, a goalie 2 or 3 by the
  // cage.
  const int32_t helm = goalie ? (r.cage ? HELM_CAGE : HELM_GOALIE) : (r.visor ? HELM_VISOR : HELM_PLAIN);
  // Fields belonging to the other role are stored as 0, such as NECK for a skater or SKAT for a
  // goalie, and STIC takes the stick field of the player's own role. Leftover editor values of the
  // other role therefore don't reach the table.
  return {texts.first.c_str(),
          texts.last.c_str(),
          texts.city.c_str(),
          int32_t{0},  // YEAD
          int32_t{0},  // POSD
          r.birthYear - BIRTH_YEAR_OFFSET,
          r.birthMonth,
          r.birthDay,
          r.height - HEIGHT_OFFSET,
          r.weight - WEIGHT_OFFSET,
          r.hand,
          r.position,
          r.birthPlace,
          r.art,
          r.audi,
          r.jersey,
          goalie ? r.neckGuard : 0,
          goalie ? r.goalieStick : r.stick,
          goalie ? 0 : r.helmetBrand,
          goalie ? 0 : r.skates,
          r.skin,
          helm,
          index};
}

std::vector<TdbArg> ratingValues(const LeaguePlayerEditRecord& r, int32_t index) {
  const bool goalie = isGoalie(r);
  // Table, count and slider array must switch together: the entries' slider numbers run to 21 for
  // skaters but only to 11 for goalies.
  const Rating* ratings = goalie ? GOALIE_RATINGS : SKATER_RATINGS;
  const size_t count = goalie ? std::size(GOALIE_RATINGS) : std::size(SKATER_RATINGS);
  const uint8_t* sliders = goalie ? r.goalie : r.skater;
  std::vector<TdbArg> values;
  for (size_t i = 0; i < count; ++i) {
    // STYL has slider -1, which must not be used as an index, so it is caught first and stored as
    // 0.
    const int32_t slider = ratings[i].slider < 0 ? 0 : sliders[ratings[i].slider];
    // An inverted column falls as its slider rises: PENA at slider 10 stores 49 - 30 = 19, at
    // slider 0 it stores 49.
    values.emplace_back(ratings[i].inverted ? 49 - 3 * slider : slider);
  }
  // Fills the closing INDX placeholder.
  values.emplace_back(index);
  return values;
}

int writeBio(bool insert, const LeaguePlayerEditRecord& record, int32_t index) {
  // Built on the first call and reused afterwards; slot 0 is the update, slot 1 the insert.
  static const std::string texts[2] = {bioText(false), bioText(true)};
  const BioTexts names{terminated(record.firstName), terminated(record.lastName), terminated(record.city)};
  TdbResult result{};
  const int status = TDB_ExecuteArgs(&result, texts[insert ? 1 : 0], bioValues(record, names, index));
  // An update that matches nothing can still answer TDB_OK with zero rows, so it is turned into
  // TDB_NO_ROW here. UpdatePlayer relies on this to stop before touching the ratings.
  return status == TDB_OK && !insert && result.rows == 0 ? TDB_NO_ROW : status;
}

// Unlike writeBio, this leaves the row count in result for the caller to test, so a TDB_OK alone
// doesn't mean a row was written.
int writeRatings(bool insert, const LeaguePlayerEditRecord& record, int32_t index, TdbResult* result) {
  // First index insert or update, second index goalie or skater.
  static const std::string texts[2][2] = {{ratingsText(false, false), ratingsText(false, true)},
                                          {ratingsText(true, false), ratingsText(true, true)}};
  return TDB_ExecuteArgs(result, texts[insert ? 1 : 0][isGoalie(record) ? 1 : 0], ratingValues(record, index));
}

// Compares the rows held now with the table's capacity, so it answers for one more row only; it
// reserves nothing.
bool tableFull(const char* table) {
  const TdbCode code = TDB_StoredCode(std::string_view(table));
  return dbManager::GetTableRecordCount(code) >= dbManager::GetTableCapacity(code);
}

// Runs the team insert or update given as text. Both texts list the same eight columns in the same
// order with the index last, and must go on doing so, because the arguments are fixed here.
int runTeamRow(const std::string& text, const LeagueTeamEditRecord& record, int32_t index) {
  const std::string name = terminated(record.name);
  const std::string abbreviation = terminated(record.abbreviation);
  TdbResult result{};
  // The name is passed twice, for FNME and SNME. The casts match the signs of the placeholders:
  // art 200 stays 200 for %u1, while a colour of 98 becomes -2 for %d1.
  const int status = TDB_Execute(&result, text, name.c_str(), abbreviation.c_str(), name.c_str(),
                                 int32_t(int8_t(record.league)), int32_t(uint8_t(record.art)),
                                 int32_t(int8_t(record.homeColour - COLOUR_OFFSET)),
                                 int32_t(int8_t(record.awayColour - COLOUR_OFFSET)), int32_t(uint8_t(record.audi)),
                                 index);
  return status == TDB_OK && result.rows == 0 ? TDB_NO_ROW : status;
}

}  // namespace

int32_t LeagueCustomTeamWriter::NextIndex(const char* table) {
  // With no cursor the answer is 0, the same as for an empty table.
  if (!cursor) return 0;
  const std::string written = dbTable_Written(table);
  TdbResult result{};
  const int rows =
      TDB_Execute(&result, "declare %c cursor for select * from '" + written + "'\n", cursor) == TDB_OK ? result.rows
                                                                                                       : 0;
  // The fetch names the index column on the cursor just declared; rows tells the helper how many
  // there are to go through.
  return League_NextIndexFromCursor(cursor, rows, ("fetch from %c '" + written + "'.'XDNI' into %d4\n").c_str());
}

int32_t LeagueCustomTeamWriter::InsertTeam(LeagueTeamEditRecord* record) {
  // One past the largest CTEA index: a row count would name a row still held
  // once an earlier team has been deleted.
  const int32_t id = NextIndex("CTEA");
  // Hands the CTEA index back through the record, where DeleteTeam expects it.
  record->id = id;
  runTeamRow(
      "insert into 'AETC' set 'AETC'.'EMNF' = %s and 'AETC'.'RBBA' = %s and 'AETC'.'EMNS' = %s and 'AETC'.'GAEL' = "
      "%d1 and 'AETC'.'_TRA' = %u1 and 'AETC'.'KABH' = %d1 and 'AETC'.'KABA' = %d1 and 'AETC'.'IDUA' = %u1 and "
      "'AETC'.'XDNI' = %d4\n",
      *record, id);
  // From here two numbers are in play: id is the CTEA row, team the TEAM row that links to it. The
  // strategy is stored under team.
  const int32_t team = InsertTeamLink(id);
  // Starting from zeros means defined values are inserted even if the template team has no ETST
  // row to select.
  int32_t s[10] = {};
  TdbResult result{};
  TDB_Execute(&result,
              "select 'TSTE'.'1FFO' into %d4 and 'TSTE'.'2FFO' into %d4 and 'TSTE'.'3FFO' into %d4 and 'TSTE'.'4FFO' "
              "into %d4 and 'TSTE'.'EFED' into %d4 and 'TSTE'.'__PP' into %d4 and 'TSTE'.'__KP' into %d4 and "
              "'TSTE'.'EROF' into %d4 and 'TSTE'.'ERPO' into %d4 and 'TSTE'.'ERPD' into %d4 from 'TSTE' where "
              "'TSTE'.'XDNI' = %d4\n",
              &s[0], &s[1], &s[2], &s[3], &s[4], &s[5], &s[6], &s[7], &s[8], &s[9], record->templateTeam);
  // The columns must stay in the order of the select above, since the values are matched by their
  // place in s.
  TDB_Execute(&result,
              "insert into 'TSTE' set 'TSTE'.'1FFO' = %d4 and 'TSTE'.'2FFO' = %d4 and 'TSTE'.'3FFO' = %d4 and "
              "'TSTE'.'4FFO' = %d4 and 'TSTE'.'EFED' = %d4 and 'TSTE'.'__PP' = %d4 and 'TSTE'.'__KP' = %d4 and "
              "'TSTE'.'EROF' = %d4 and 'TSTE'.'ERPO' = %d4 and 'TSTE'.'ERPD' = %d4 and 'TSTE'.'XDNI' = %d4\n",
              s[0], s[1], s[2], s[3], s[4], s[5], s[6], s[7], s[8], s[9], team);
  return team;
}

// Tries TEAM indexes upwards from 0 and takes the first gap: with 0, 1 and 3 held the new link
// gets 2. NextIndex would give 4, so a deleted team's number is used again here but not there.
int32_t LeagueCustomTeamWriter::InsertTeamLink(int32_t id) {
  int32_t team = 0;
  for (;; ++team) {
    int32_t held = -1;
    TdbResult result{};
    const int status =
        TDB_Execute(&result, "select 'MAET'.'__DI' into %d4 from 'MAET' where 'MAET'.'XDNI' = %d4\n", &held, team);
    // A failed select ends the search as well, so an engine error can't keep the loop running.
    if (status != TDB_OK || result.rows == 0) break;
  }
  TdbResult result{};
  // The kind is stored beside the id because shipped and created rows are numbered separately, and
  // the id alone would not say which table it belongs to.
  TDB_Execute(&result, "insert into 'MAET' set 'MAET'.'XDNI' = %d4 and 'MAET'.'__DI' = %d4 and 'MAET'.'ELBT' = %d4\n",
              team, id, LEAGUE_TABLE_CREATED);
  return team;
}

bool LeagueCustomTeamWriter::UpdateTeam(const LeagueTeamEditRecord& record) {
  // A shipped team's id names a shipped row: updating CTEA by it would change
  // an unrelated created team.
  const LeagueTeamLink link = LeagueTeamLinks_ReadShipped(record.id);
  if (link.tableKind != LEAGUE_TABLE_CREATED) return false;
  // The row is addressed by link.id, the CTEA index, because record.id is a TEAM index on this
  // path.
  return runTeamRow(
             "update 'AETC' set 'AETC'.'EMNF' = %s and 'AETC'.'RBBA' = %s and 'AETC'.'EMNS' = %s and 'AETC'.'GAEL' = "
             "%d1 and 'AETC'.'_TRA' = %u1 and 'AETC'.'KABH' = %d1 and 'AETC'.'KABA' = %d1 and 'AETC'.'IDUA' = %u1 "
             "where 'AETC'.'XDNI' = %d4\n",
             record, link.id) == TDB_OK;
}

// Takes record.id as the CTEA index, unlike UpdateTeam, which takes a TEAM index.
bool LeagueCustomTeamWriter::DeleteTeam(const LeagueTeamEditRecord& record) {
  TdbResult result{};
  TDB_Execute(&result, "delete from 'AETC' where 'AETC'.'XDNI' = %d4\n", record.id);
  int32_t team = -1;
  // The TEAM index has to be looked up before the link goes, because the ETST row is stored under
  // it. The kind in the condition keeps a shipped team with the same id from matching.
  const int status = TDB_Execute(
      &result, "select 'MAET'.'XDNI' into %d4 from 'MAET' where 'MAET'.'__DI' = %d4 and 'MAET'.'ELBT' = %d4\n", &team,
      record.id, LEAGUE_TABLE_CREATED);
  if (status == TDB_OK && result.rows > 0) {
    TDB_Execute(&result, "delete from 'MAET' where 'MAET'.'XDNI' = %d4\n", team);
    TDB_Execute(&result, "delete from 'TSTE' where 'TSTE'.'XDNI' = %d4\n", team);
  }
  return true;
}

// Runs the rating tables backwards to fill the sliders of one role; the other role's sliders stay
// as they are. A null argument leaves everything unchanged.
void LeagueCustomTeamWriter_SlidersFromRatings(const uint8_t* ratings, bool goalie, LeaguePlayerEditRecord* out) {
  if (!ratings || !out) return;
  const Rating* columns = goalie ? GOALIE_RATINGS : SKATER_RATINGS;
  const size_t count = goalie ? std::size(GOALIE_RATINGS) : std::size(SKATER_RATINGS);
  uint8_t* sliders = goalie ? out->goalie : out->skater;
  for (size_t i = 0; i < count; ++i) {
    // Positions count from 1, hence the - 1 below; a position of 0 or less skips the column, as
    // does STYL, which has no slider.
    const int position = LeaguePlayer_RatingPosition(columns[i].code, goalie);
    if (columns[i].slider >= 0 && position > 0) sliders[columns[i].slider] = ratings[position - 1];
  }
}

bool LeagueCustomTeamWriter::InsertPlayer(const LeaguePlayerEditRecord& record, int32_t* index) {
  // The ratings table that matters depends on the role, so a full goalie table doesn't block a new
  // skater.
  if (tableFull(isGoalie(record) ? "CGAI" : "CPAI") || tableFull("CPBT")) return false;
  // One past the largest CPBT index: the row count can name a row still held
  // once an earlier player has been deleted.
  const int32_t bio = NextIndex("CPBT");
  *index = bio;
  // The call takes the CPBT index in *index and replaces it with the new PLAY or LPLA index. With
  // bio 12 and a link at 1003, the caller ends up with 1003 while the bio and ratings rows are
  // both written at 12, which is why bio is kept apart.
  if (!InsertPlayerLink(index, record)) return false;
  if (writeBio(true, record, bio) != TDB_OK) return false;
  TdbResult result{};
  return writeRatings(true, record, bio, &result) == TDB_OK && result.rows != 0;
}

bool LeagueCustomTeamWriter::InsertPlayerLink(int32_t* id, const LeaguePlayerEditRecord&) {
  // Read once, so that the index and the insert can't end up meant for different tables.
  const bool league = League_IsActive();
  int32_t index = 0;
  if (league) {
    index = NextIndex("LPLA");
  } else {
    // Created players take PLAY indexes from 1000 on, past the shipped ones;
    // past the largest held too, so a deletion never lets two share one.
    const int32_t rows = dbManager::GetTableRecordCount(TDB_StoredCode(std::string_view("PLAY")));
    // With 700 rows and a largest index of 1705, the candidates are 1700 and 1706, and 1706 is
    // taken.
    index = std::max(rows + LEAGUE_CREATED_PLAY_BASE, NextIndex("PLAY"));
  }
  TdbResult result{};
  // The linked id must be read from *id here, before the new index overwrites it.
  const int status =
      league ? TDB_Execute(&result,
                           "insert into 'ALPL' set 'ALPL'.'__DI' = %d4 and 'ALPL'.'ELBT' = %d4 and 'ALPL'.'XDNI' = %d4\n",
                           *id, LEAGUE_TABLE_CREATED, index)
             : TDB_Execute(&result,
                           "insert into 'YALP' set 'YALP'.'__DI' = %d4 and 'YALP'.'ELBT' = %d4 and 'YALP'.'XDNI' = %d4\n",
                           *id, LEAGUE_TABLE_CREATED, index);
  *id = index;
  return status == TDB_OK;
}

bool LeagueCustomTeamWriter::UpdatePlayer(const LeaguePlayerEditRecord& record, int32_t index) {
  // Only a created player's rows: a shipped player's id would name an
  // unrelated created player's rows.
  const LeaguePlayerLink link = LeaguePlayerLinks_Read(index);
  if (link.tableKind != LEAGUE_TABLE_CREATED) return false;
  // The rows are found by link.id, the shared index of bio and ratings; the index parameter only
  // names the link.
  if (writeBio(false, record, link.id) != TDB_OK) return false;
  TdbResult result{};
  return writeRatings(false, record, link.id, &result) == TDB_OK && result.rows != 0;
}

bool LeagueCustomTeamWriter::DeletePlayer(const LeaguePlayerEditRecord& record) {
  // Read before anything is deleted: once the link row is gone, link.id is the only way left to
  // the bio and ratings rows.
  const LeaguePlayerLink link = LeaguePlayerLinks_Read(record.playerIndex);
  if (link.tableKind != LEAGUE_TABLE_CREATED) return false;
  TdbResult result{};
  // The link goes from the table it was read from: in a league the index is an
  // LPLA index, and the PLAY row of that number is some other player's.
  if (League_IsActive())
    TDB_Execute(&result, "delete from 'ALPL' where 'ALPL'.'XDNI' = %d4\n", record.playerIndex);
  else
    TDB_Execute(&result, "delete from 'YALP' where 'YALP'.'XDNI' = %d4\n", record.playerIndex);
  TDB_Execute(&result, "delete from 'TBPC' where 'TBPC'.'XDNI' = %d4\n", link.id);
  // The role in the record picks the ratings table, so position has to be the role the player was
  // stored with.
  const int status = isGoalie(record)
                         ? TDB_Execute(&result, "delete from 'IAGC' where 'IAGC'.'XDNI' = %d4\n", link.id)
                         : TDB_Execute(&result, "delete from 'IAPC' where 'IAPC'.'XDNI' = %d4\n", link.id);
  return status == TDB_OK;
}
