/*
 * Answers page calls about one team at a time: strategy, lines, dressing, jerseys, captaincy,
 * names and the roster grids. The team comes in as an ID with each call and nothing about it is
 * kept in between, so each method builds its own reader, RosterBrain or line builder from that ID.
 * Roster edits made through a RosterBrain follow one path: check the arguments, change the copy,
 * then SaveAndReload. Pages name a line place by type, number and position, which becomes a slot
 * kind and place before a line is read or changed. For the grids an Init method lays out the
 * columns and a Fill method writes the rows, so the column numbers in both must agree.
 */
#include "automation/manager_base.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <iterator>
#include <string>

#include "automation/fe_text.h"
#include "automation/grid_cells.h"
#include "automation/grid_comparators.h"
#include "automation/page_values.h"
#include "automation/team_performance.h"
#include "automation/zyv_create_player.h"
#include "automation/zyv_create_team.h"
#include "cmn/league/league.h"
#include "cmn/league/league_holder.h"
#include "cmn/league/records/league_player_info_reader.h"
#include "cmn/league/records/league_roster_info_reader.h"
#include "cmn/league/records/league_team_info_reader.h"
#include "cmn/league/records/league_team_info_writer.h"
#include "cmn/leaguelogic/line_slots.h"
#include "cmn/leaguelogic/roster_brain.h"
#include "cmn/leaguelogic/roster_line_builder.h"
#include "cmn/leaguelogic/stats_units.h"
#include "cmn/leaguelogic/team_ratings.h"
#include "platform/app/frontend.h"
#include "platform/runtime/print.h"
#include "platform/text/wordapi.h"

using namespace host::com;

namespace {

// These are text ids for WORDAPI_text, not the texts themselves.
constexpr int kWordNotDressed = 688;
constexpr int kWordAlreadyOnLine = 704;
constexpr int kWordCaptain = 1422;
constexpr int kWordAlternate = 1423;
constexpr int kWordNoCaptaincy = 2257;
// Last number that GetAvailableJerseyNumberList offers; the list starts at 1.
// EditLinesSetJerseyNumber has its own, wider range of 0 to 99.
constexpr int32_t kHighestJersey = 98;
// How many ratings a page can choose from, so valid indexes run from 0 to 18 for skaters and from
// 0 to 14 for goalies. The index equal to the count, 19 or 15, asks FillLinesGrid for the status
// view instead of a rating.
constexpr int32_t kSkaterRatings = 19;
constexpr int32_t kGoalieRatings = 15;
// Upper limit of icons in one status cell, counting the status picture and the skill marks
// together.
constexpr int32_t kMaxStatusIcons = 4;
constexpr const char* kAllLinesChanged = "AllLinesChanged";

// A line type's first slot kind and how many kinds follow it; type 9 counts
// its kinds by position instead of by number.
struct LineType {
  // Zero-based slot kind, in the same numbering as the kSlots names in GetPlayerRosterInfo.
  int32_t firstKind;
  int32_t kinds;
};
// Row n belongs to line type n + 1, so the order of the rows is part of the page's numbering. Type
// 1 covers kinds 0 to 3 and type 2 kinds 4 to 6. Types 9 and 10 overlap: kind 17 is the second
// kind of type 9 and the single kind of type 10.
constexpr LineType kLineTypes[] = {{0, 4}, {4, 3}, {7, 2}, {9, 2}, {11, 2}, {13, 2}, {15, 1}, {18, 1}, {16, 2}, {17, 1}};
// This is the one-based type number, so it belongs to the table row {16, 2}.
constexpr int32_t kSwappedLineType = 9;

BSTR wordText(int word) { return AnsiToWide(WORDAPI_text(0, word)); }

// The roster position when it names a player of the roster, else a debug
// print naming the member and false.
bool validRosterPosition(const RosterBrain& roster, int32_t pos, const char* member) {
  if (pos >= 0 && pos < roster.GetPlayerCount()) return true;
  PRINT_print(PRINT_GENERAL, "ManagerBase::%s - roster position %d outside 0..%d\n", member, static_cast<int>(pos),
              static_cast<int>(roster.GetPlayerCount()) - 1);
  return false;
}

// Adds a debug print naming the calling member to ManagerBase_LineSlot. On false, kind and place
// keep what the caller put there, so callers return before using them.
bool resolveLine(int32_t type, int32_t number, int32_t position, int32_t* kind, int32_t* place, const char* member) {
  if (ManagerBase_LineSlot(type, number, position, kind, place)) return true;
  PRINT_print(PRINT_GENERAL, "ManagerBase::%s - no line place (%d, %d, %d)\n", member, static_cast<int>(type),
              static_cast<int>(number), static_cast<int>(position));
  return false;
}

// The team's record; false (record zeroed) when no such team exists. The
// reader stamps the asked index on whatever it finds, so a missing team is
// known by its missing link (and indexes are bytes).
bool readTeam(int32_t teamID, LeagueTeamRecord* record) {
  *record = {};
  // Leaving here keeps the record all zero, which GetStrategy and the name methods rely on when
  // they ignore the result: they then hand out 0 or an empty text.
  if (!LeagueTeamExists(teamID)) return false;
  LeagueTeamInfoReader().ReadTeam(teamID, record);
  return record->teamIndex == teamID;
}

// Whether the current league is a franchise running on the league tables.
bool franchiseSeason() {
  // With no active season this is false, and FillLinesGrid then lists undressed players too.
  League* season = League_GetActiveSeason(League_GetCurrent());
  return season && season->GetLeagueType() == LEAGUE_TYPE_FRANCHISE;
}

// The rating kind a page's rating index stands for; -1 for the status view
// (and anything past it).
int32_t ratingKindOf(int32_t index, bool goalie) {
  // Goalie kinds skip number 4: indexes 0 to 3 stay as they are, while 4 becomes 5 and 14 becomes
  // 15. Skater indexes are the kinds themselves. An index of 15 for a goalie or 19 for a skater
  // gives -1.
  if (index < 0) return -1;
  if (goalie) return index >= kGoalieRatings ? -1 : index < 4 ? index : index + 1;
  return index >= kSkaterRatings ? -1 : index;
}

// Holds a rating to 0..49, so that adding 50 for display gives 50 to 99. The icon thresholds in
// FillLinesGrid are on this lower scale, before the 50 is added.
int32_t clampedRating(const RosterBrain& roster, int32_t pos, int32_t kind) {
  return std::clamp(roster.GetRating(pos, kind, 1, 1), 0, 49);
}

// The status picture of a player status, -1 for none.
int32_t statusIcon(int32_t status) {
  // Each value is an index into kRosterIcons, so the two tables must change together. Status 1
  // gives 6, icon_sick.gif, and status 6 gives 7, icon_suspended.gif. A status above 6 falls back
  // to 5, icon_injured.gif.
  static constexpr int32_t kIcons[] = {-1, 6, 8, 9, 10, 5, 7};
  if (status <= 0) return -1;
  return status < static_cast<int32_t>(std::size(kIcons)) ? kIcons[status] : 5;
}

// The position in this list is the icon number the grid cells use. Both statusIcon and the skill
// marks in FillLinesGrid refer to it by number, so inserting or moving a name changes the pictures
// shown.
constexpr const char* kRosterIcons[] = {"icon_hero.gif",    "icon_shooter.gif", "icon_sniper.gif", "icon_hitter.gif",
                                        "icon_speedster.gif", "icon_injured.gif", "icon_sick.gif",   "icon_suspended.gif",
                                        "icon_hot.gif",     "icon_cold.gif",    "icon_tired.gif"};

}  // namespace

// Turns the page's one-based type, number and position into a zero-based slot kind and place. Type
// 1, number 2, position 3 gives kind 1, place 2. For type 9 the roles swap, so number 1, position
// 2 gives kind 17, place 0. On false neither output is written.
bool ManagerBase_LineSlot(int32_t lineType, int32_t lineNumber, int32_t linePosition, int32_t* kind, int32_t* place) {
  if (lineType < 1 || lineType > static_cast<int32_t>(std::size(kLineTypes))) return false;
  // The range check above comes first because the type is used directly as a table index here.
  const LineType& type = kLineTypes[lineType - 1];
  // Type 9 picks its kind by position and its place by number.
  const int32_t which = lineType == kSwappedLineType ? linePosition : lineNumber;
  const int32_t at = lineType == kSwappedLineType ? lineNumber : linePosition;
  if (which < 1 || which > type.kinds) return false;
  const int32_t found = type.firstKind + which - 1;
  // The number of places depends on the kind, so this limit can be checked only after the kind is
  // known. It tests the one-based value; the stored place is one lower.
  if (at < 1 || at > LineSlot_Count(found)) return false;
  *kind = found;
  *place = at - 1;
  return true;
}

// Creates the comparators and the two creation helpers once, for the life of the object. The grid
// methods hand these same comparators to each grid they set up.
ManagerBase::ManagerBase()
    : numberComparator(new NumberComparator),
      lastWordComparator(new LastWordComparator),
      positionComparator(new PositionComparator),
      heightComparator(new HeightComparator),
      shortNameComparator(new ShortNameComparator),
      noneLastComparator(new NoneLastComparator),
      leadingNumberComparator(new LeadingNumberComparator),
      textComparator(new TextComparator),
      createPlayer(CZYVCreatePlayer::Create()),
      createTeam(CZYVCreateTeam::Create()) {
  // Takes this object's own reference on each comparator, which the destructor gives back. The
  // creation helpers get no AddRef here, since the reference that comes with Create() is the one
  // released at the end. A comparator added to the class must be entered in both lists.
  for (GridComparator* comparator :
       std::initializer_list<GridComparator*>{numberComparator, lastWordComparator, positionComparator, heightComparator,
                                              shortNameComparator, noneLastComparator, leadingNumberComparator,
                                              textComparator})
    comparator->AddRef();
}

ManagerBase::~ManagerBase() {
  for (GridComparator* comparator :
       std::initializer_list<GridComparator*>{numberComparator, lastWordComparator, positionComparator, heightComparator,
                                              shortNameComparator, noneLastComparator, leadingNumberComparator,
                                              textComparator})
    comparator->Release();
  // The helpers are tested for null before release, unlike the comparators, which come from new.
  if (createPlayer) createPlayer->Release();
  if (createTeam) createTeam->Release();
}

// ---- 16-21 ----

HRESULT ManagerBase::IsInPlayoffs(int32_t* out) {
  *out = 0;
  return S_OK;
}

HRESULT ManagerBase::ReportGame(IDispatch*) { return S_OK; }

// Succeeds with nothing to do when there is no current league. A failed save is only printed and
// the result is still S_OK, so a caller can't learn of it from the return value.
HRESULT ManagerBase::Save() {
  LeagueHolder* holder = League_GetCurrent();
  if (holder && holder->league && !holder->league->Save())
    PRINT_error("ManagerBase::Save - the current league was not saved\n");
  return S_OK;
}

// ---- Strategy ----

HRESULT ManagerBase::GetStrategy(int32_t teamID, int32_t which, int32_t* value) {
  LeagueTeamRecord record;
  // The result is ignored: for a team that LeagueTeamExists refuses, the record stays zeroed and
  // the caller gets 0 with S_OK. The index is not checked here, so callers must pass a valid
  // LeagueStrategy entry.
  readTeam(teamID, &record);
  *value = record.strategy[which];
  return S_OK;
}

// Reads the whole record, changes one entry and hands the record to the writer. The read must
// succeed first; with a zeroed record the other strategy entries would go to the writer as zeros.
// A missing team therefore ends in S_FALSE with nothing written.
HRESULT ManagerBase::PutStrategy(int32_t teamID, int32_t which, int32_t value) {
  LeagueTeamRecord record;
  if (!readTeam(teamID, &record)) {
    PRINT_print(PRINT_GENERAL, "ManagerBase::PutStrategy - no team %d\n", static_cast<int>(teamID));
    return S_FALSE;
  }
  record.strategy[which] = value;
  LeagueTeamInfoWriter().WriteStrategy(record);
  return S_OK;
}

HRESULT ManagerBase::get_OffensivePressure(int32_t t, int32_t* v) { return GetStrategy(t, LeagueStrategy::OPRE, v); }
HRESULT ManagerBase::put_OffensivePressure(int32_t t, int32_t v) { return PutStrategy(t, LeagueStrategy::OPRE, v); }
HRESULT ManagerBase::get_OffensiveStrategy(int32_t t, int32_t line, int32_t* v) {
  *v = 0;
  if (line < 1 || line > 4) {
    PRINT_print(PRINT_GENERAL, "ManagerBase::get_OffensiveStrategy - no line %d\n", static_cast<int>(line));
    return S_FALSE;
  }
  return GetStrategy(t, LeagueStrategy::OFF1 + line - 1, v);
}
HRESULT ManagerBase::put_OffensiveStrategy(int32_t t, int32_t line, int32_t v) {
  // Same range as the getter; a refused line leaves the stored strategy untouched.
  if (line < 1 || line > 4) {
    PRINT_print(PRINT_GENERAL, "ManagerBase::put_OffensiveStrategy - no line %d\n", static_cast<int>(line));
    return S_FALSE;
  }
  return PutStrategy(t, LeagueStrategy::OFF1 + line - 1, v);
}
HRESULT ManagerBase::get_DefensivePressure(int32_t t, int32_t* v) { return GetStrategy(t, LeagueStrategy::DPRE, v); }
HRESULT ManagerBase::put_DefensivePressure(int32_t t, int32_t v) { return PutStrategy(t, LeagueStrategy::DPRE, v); }
HRESULT ManagerBase::get_DefensiveStrategy(int32_t t, int32_t* v) { return GetStrategy(t, LeagueStrategy::DEFE, v); }
HRESULT ManagerBase::put_DefensiveStrategy(int32_t t, int32_t v) { return PutStrategy(t, LeagueStrategy::DEFE, v); }
HRESULT ManagerBase::get_DefensiveForecheck(int32_t t, int32_t* v) { return GetStrategy(t, LeagueStrategy::FORE, v); }
HRESULT ManagerBase::put_DefensiveForecheck(int32_t t, int32_t v) { return PutStrategy(t, LeagueStrategy::FORE, v); }
HRESULT ManagerBase::get_PPStrategy(int32_t t, int32_t* v) { return GetStrategy(t, LeagueStrategy::PP, v); }
HRESULT ManagerBase::put_PPStrategy(int32_t t, int32_t v) { return PutStrategy(t, LeagueStrategy::PP, v); }
HRESULT ManagerBase::get_PKStrategy(int32_t t, int32_t* v) { return GetStrategy(t, LeagueStrategy::PK, v); }
HRESULT ManagerBase::put_PKStrategy(int32_t t, int32_t v) { return PutStrategy(t, LeagueStrategy::PK, v); }

HRESULT ManagerBase::ResetTeamStrategy(int32_t) { return S_OK; }

// ---- Lists the game mode leaves empty or forwards ----

HRESULT ManagerBase::GetRefTypeList(BSTR* list) { return GetRefereeRinkList(list); }
HRESULT ManagerBase::GetRinkTypeList(BSTR* list) { return GetRefereeRinkList(list); }
HRESULT ManagerBase::GetPlayoffFormatList(BSTR* list) {
  *list = nullptr;
  return S_OK;
}
HRESULT ManagerBase::SaveViewRosterStatsGrid(IDispatch* grid, BSTR* message) { return SavePlayerStatsGrid(grid, message); }
HRESULT ManagerBase::GetAggregateTeamOptionsList(int32_t, int32_t, int32_t, int32_t, BSTR* list) {
  *list = nullptr;
  return S_OK;
}
HRESULT ManagerBase::GetPlayerStatsTeamList(BSTR* list) { return GetTeamList(list); }
HRESULT ManagerBase::GetAllstarFormatList(BSTR* list) {
  *list = nullptr;
  return S_OK;
}

int32_t ManagerBase::HookA() { return 0; }
int32_t ManagerBase::HookB() { return 0; }
void ManagerBase::HookD() {}

// ---- Attribute list ----

HRESULT ManagerBase::GetAttributeList(int32_t position, BSTR* list) {
  // Position here is the page's filter code, where 3 means goalies, as in InitRosterGrid. It is
  // not the roster's own position code, where goalies are 4 and 3 is defence.
  return position == 3 ? GetGoalieAttributeList(list) : GetSkaterAttributeList(list);
}

// ---- Lines ----

HRESULT ManagerBase::ClearAllLines(int32_t teamID) {
  RosterBrain roster(teamID);
  roster.ClearAllLines();
  // Saving comes before the event, so that a page which reads the lines again on AllLinesChanged
  // finds the cleared ones.
  roster.SaveAndReload();
  FEHOST_fireevent(kAllLinesChanged);
  return S_OK;
}

// Resets the builder before building, while AutoFillLines goes straight to BuildLines. That one
// call is the whole difference between the two.
HRESULT ManagerBase::BestLines(int32_t teamID) {
  {
    // The inner block ends the builder's life before the event is fired, so anything its
    // destructor does is finished when pages react.
    RosterLineBuilder builder(teamID);
    builder.Reset(true);
    builder.BuildLines();
  }
  FEHOST_fireevent(kAllLinesChanged);
  return S_OK;
}

HRESULT ManagerBase::AutoFillLines(int32_t teamID) {
  // The temporary builder is destroyed at the end of this statement, which gives the same order as
  // the block in BestLines.
  RosterLineBuilder(teamID).BuildLines();
  FEHOST_fireevent(kAllLinesChanged);
  return S_OK;
}

// The verdict is in errorCode alone; the return value is S_OK whatever Validate finds.
HRESULT ManagerBase::CheckLinesAreValid(int32_t teamID, int32_t* errorCode) {
  *errorCode = RosterLineBuilder(teamID).Validate();
  return S_OK;
}

// Gives the roster position held in a line place. The output is set to -1 first, so a place that
// doesn't exist leaves -1 along with S_FALSE.
HRESULT ManagerBase::LineEntry(int32_t teamID, int32_t type, int32_t number, int32_t position, int32_t* rosterID) {
  *rosterID = -1;
  int32_t kind = 0, place = 0;
  if (!resolveLine(type, number, position, &kind, &place, "LineEntry")) return S_FALSE;
  *rosterID = RosterBrain(teamID).GetLineEntry(kind, place);
  return S_OK;
}

// Empties a single place and saves. Unlike the methods that rework all lines, the edits of single
// places fire no AllLinesChanged event.
HRESULT ManagerBase::ClearLineEntry(int32_t teamID, int32_t type, int32_t number, int32_t position) {
  int32_t kind = 0, place = 0;
  if (!resolveLine(type, number, position, &kind, &place, "ClearLineEntry")) return S_FALSE;
  RosterBrain roster(teamID);
  roster.ClearLineSlot(kind, place);
  roster.SaveAndReload();
  return S_OK;
}

// Refuses in two ways that a caller must tell apart. A bad line place or roster position gives
// S_FALSE and a null errorString, while a player who may not go there gives S_OK with a text in
// errorString. All checks come before the first change, so a refused call leaves the lines as they
// were.
HRESULT ManagerBase::ChangeLineEntry(int32_t teamID, int32_t type, int32_t number, int32_t position, int32_t rosterID,
                                     BSTR* errorString) {
  *errorString = nullptr;
  int32_t kind = 0, place = 0;
  if (!resolveLine(type, number, position, &kind, &place, "ChangeLineEntry")) return S_FALSE;
  RosterBrain roster(teamID);
  if (!validRosterPosition(roster, rosterID, "ChangeLineEntry")) return S_FALSE;
  if (!roster.IsDressed(rosterID)) {
    *errorString = wordText(kWordNotDressed);
    return S_OK;
  }
  // The test covers the slot kind and not just the chosen place, so a player already on this line
  // can't be entered a second time. Moving him within the line is a case for SwapLineEntry.
  if (roster.IsOnLine(kind, rosterID)) {
    *errorString = wordText(kWordAlreadyOnLine);
    return S_OK;
  }
  roster.ClearLineSlot(kind, place);
  roster.SetLineEntry(kind, place, rosterID);
  roster.SaveAndReload();
  return S_OK;
}

HRESULT ManagerBase::SwapLineEntry(int32_t teamID, int32_t typeA, int32_t numberA, int32_t positionA, int32_t typeB,
                                   int32_t numberB, int32_t positionB, BSTR* errorString) {
  *errorString = nullptr;
  int32_t kindA = 0, placeA = 0, kindB = 0, placeB = 0;
  if (!resolveLine(typeA, numberA, positionA, &kindA, &placeA, "SwapLineEntry") ||
      !resolveLine(typeB, numberB, positionB, &kindB, &placeB, "SwapLineEntry"))
    return S_FALSE;
  RosterBrain roster(teamID);
  // Both players are read before either place is cleared, since clearing would lose them.
  const int32_t a = roster.GetLineEntry(kindA, placeA);
  const int32_t b = roster.GetLineEntry(kindB, placeB);
  // Between different lines, each player must not already be on the line he moves to. With
  // position 5 on line A and 9 on line B, the swap is refused if 9 is also on A or 5 is also on B.
  // Within one line both are on it already, so the test would refuse a plain exchange and is
  // skipped.
  if (kindA != kindB && (roster.IsOnLine(kindA, b) || roster.IsOnLine(kindB, a))) {
    *errorString = wordText(kWordAlreadyOnLine);
    return S_OK;
  }
  // Clearing both places before filling either avoids having a player twice on one line halfway
  // through.
  roster.ClearLineSlot(kindA, placeA);
  roster.ClearLineSlot(kindB, placeB);
  // A negative entry is an empty place and isn't written back. Swapping with an empty place thus
  // moves the one player and leaves his old place clear.
  if (b >= 0) roster.SetLineEntry(kindA, placeA, b);
  if (a >= 0) roster.SetLineEntry(kindB, placeB, a);
  roster.SaveAndReload();
  return S_OK;
}

// ---- Dressing, jerseys, captaincy ----

HRESULT ManagerBase::GetIsDressedList(int32_t teamID, int32_t rosterID, BSTR* list) {
  RosterBrain roster(teamID);
  if (!validRosterPosition(roster, rosterID, "GetIsDressedList")) return S_FALSE;
  const bool dressed = roster.IsDressed(rosterID);
  // The item values are fixed, 1 for dressed and 0 for not dressed, matching what
  // EditLinesSetDressed takes as state. Only the wording depends on whether he is dressed now.
  AppendWordItem(dressed ? 698 : 696, 1, list, true);
  AppendWordItem(dressed ? 697 : 699, 0, list, false);
  return S_OK;
}

HRESULT ManagerBase::GetAvailableJerseyNumberList(int32_t teamID, int32_t rosterID, BSTR* list) {
  RosterBrain roster(teamID);
  if (!validRosterPosition(roster, rosterID, "GetAvailableJerseyNumberList")) return S_FALSE;
  const int32_t own = roster.GetJersey(rosterID);
  for (int32_t number = 1; number <= kHighestJersey; ++number) {
    // The player's own number counts as used but must stay in the list, or the page couldn't show
    // his current choice. If he wears 17, then 17 is offered, while a teammate's number is left
    // out.
    if (roster.IsJerseyUsed(number) && number != own) continue;
    char text[16];
    std::snprintf(text, sizeof text, "%d", static_cast<int>(number));
    AppendListItem(text, number, list, true);
  }
  return S_OK;
}

HRESULT ManagerBase::GetCaptaincyList(int32_t teamID, int32_t rosterID, BSTR* list) {
  RosterBrain roster(teamID);
  if (!validRosterPosition(roster, rosterID, "GetCaptaincyList")) return S_FALSE;
  struct Entry {
    int32_t pos;
    int word;
  };
  // Four entries are enough: at most one for no captaincy, one captain and two alternates. The
  // break and the limit on alternates in the loops below keep to that, and loosening either needs
  // a larger array.
  Entry entries[4];
  int count = 0;
  // Offered only when the player has no captaincy himself; otherwise he turns up below under his
  // own title.
  if (!roster.IsCaptain(rosterID) && !roster.IsAlternateCaptain(rosterID)) entries[count++] = {rosterID, kWordNoCaptaincy};
  int alternates = 0;
  // A captain flag on a row whose player id is -1 doesn't count, and the search goes on to the
  // next row.
  for (int32_t pos = 0; pos < roster.GetPlayerCount(); ++pos)
    if (roster.IsCaptain(pos) && roster.GetPlayerId(pos) != -1) {
      entries[count++] = {pos, kWordCaptain};
      break;
    }
  for (int32_t pos = 0; pos < roster.GetPlayerCount() && alternates < 2; ++pos)
    if (roster.IsAlternateCaptain(pos) && roster.GetPlayerId(pos) != -1) {
      entries[count++] = {pos, kWordAlternate};
      ++alternates;
    }
  // Each item's value is the roster position of the player it names, not a captaincy code. The
  // last argument is true while another item follows.
  for (int n = 0; n < count; ++n) {
    const Entry& entry = entries[n];
    if (entry.word == kWordNoCaptaincy) {
      AppendWordItem(entry.word, entry.pos, list, n + 1 < count);
      continue;
    }
    char first[256], last[256], label[600];
    roster.GetFirstName(entry.pos, first, sizeof first);
    roster.GetLastName(entry.pos, last, sizeof last);
    std::snprintf(label, sizeof label, "%s (%c. %s)", WORDAPI_text(0, entry.word), first[0], last);
    AppendListItem(label, entry.pos, list, n + 1 < count);
  }
  return S_OK;
}

HRESULT ManagerBase::EditLinesSetDressed(int32_t teamID, int32_t rosterID, int32_t state) {
  RosterBrain roster(teamID);
  if (!validRosterPosition(roster, rosterID, "EditLinesSetDressed")) return S_FALSE;
  roster.SetDressed(rosterID, state);
  roster.SaveAndReload();
  return S_OK;
}

HRESULT ManagerBase::EditLinesSetJerseyNumber(int32_t teamID, int32_t rosterID, int32_t number) {
  RosterBrain roster(teamID);
  if (!validRosterPosition(roster, rosterID, "EditLinesSetJerseyNumber")) return S_FALSE;
  // Limits the number to two digits and leaves the roster untouched when it is refused.
  if (number < 0 || number > 99) {
    PRINT_print(PRINT_GENERAL, "ManagerBase::EditLinesSetJerseyNumber - no jersey %d\n", static_cast<int>(number));
    return S_FALSE;
  }
  roster.SetJersey(rosterID, number);
  roster.SaveAndReload();
  return S_OK;
}

// Takes 0 for none, 1 for alternate and 2 for captain, the same codes GetPlayerRosterInfo writes
// as nCaptaincy. Another value changes no flag, yet the roster is still saved and the result is
// S_OK.
HRESULT ManagerBase::EditLinesSetCaptaincy(int32_t teamID, int32_t rosterID, int32_t captaincy) {
  RosterBrain roster(teamID);
  if (!validRosterPosition(roster, rosterID, "EditLinesSetCaptaincy")) return S_FALSE;
  if (captaincy == 0) {
    roster.SetCaptainFlag(rosterID, 0);
    roster.SetAlternateFlag(rosterID, 0);
  } else if (captaincy == 1) {
    // The captain flag goes first, so that he doesn't end up as captain and alternate at once. The
    // branch for captain does the reverse.
    roster.SetCaptainFlag(rosterID, 0);
    int32_t first = -1, second = -1;
    roster.FindAlternateCaptains(&first, &second);
    // He pairs with the first alternate when he is the second or there is
    // no second; otherwise with the second.
    const int32_t other = rosterID == second || second < 0 ? first : second;
    // With alternates 4 and 9, choosing 7 pairs 7 with 9 and leaves 4 out; choosing 9 pairs it
    // with 4. With 4 as the sole alternate, choosing 7 gives the pair 7 and 4.
    roster.SetAlternateCaptains(rosterID, other);
  } else if (captaincy == 2) {
    roster.SetAlternateFlag(rosterID, 0);
    roster.SetCaptain(rosterID);
  }
  roster.SaveAndReload();
  return S_OK;
}

// ---- Roster details ----

HRESULT ManagerBase::GetTeamRosterStatus(int32_t teamID, IDispatch* page) {
  if (!page) return S_FALSE;
  RosterBrain roster(teamID);
  // Roster positions 0 to 2 are counted together as forwards, 3 is defence and 4 is goalies. The
  // skater totals below are sums of these counts, so goalies stay out of them.
  const int32_t forwards = roster.CountAtPosition(0) + roster.CountAtPosition(1) + roster.CountAtPosition(2);
  const int32_t defence = roster.CountAtPosition(3);
  const int32_t forwardsDressed =
      roster.CountDressedAtPosition(0) + roster.CountDressedAtPosition(1) + roster.CountDressedAtPosition(2);
  const int32_t defenceDressed = roster.CountDressedAtPosition(3);
  PagePutInt(page, "nNumForwards", forwards);
  PagePutInt(page, "nNumDefences", defence);
  PagePutInt(page, "nNumSkaters", forwards + defence);
  PagePutInt(page, "nNumGoalies", roster.CountAtPosition(4));
  PagePutInt(page, "nNumEmpty", 0);
  PagePutInt(page, "bActiveChanged", 0);
  PagePutInt(page, "bIsActive", 0);
  PagePutInt(page, "nNumForwardsDressed", forwardsDressed);
  PagePutInt(page, "nNumDefencesDressed", defenceDressed);
  PagePutInt(page, "nNumSkatersDressed", forwardsDressed + defenceDressed);
  PagePutInt(page, "nNumGoaliesDressed", roster.CountDressedAtPosition(4));
  return S_OK;
}

HRESULT ManagerBase::GetPlayerRosterInfo(int32_t teamID, int32_t rosterID, IDispatch* page) {
  if (!page) return S_FALSE;
  RosterBrain roster(teamID);
  // For a row outside the roster only nPlayerID is written, as -1, and the result is still S_OK.
  // The other page values keep what they held before, so a page must look at nPlayerID first.
  if (rosterID < 0 || rosterID >= roster.GetPlayerCount()) {
    PagePutInt(page, "nPlayerID", -1);
    return S_OK;
  }
  PagePutInt(page, "nPlayerID", roster.GetPlayerId(rosterID));
  PagePutText(page, "sPosition", WORDAPI_text(0, PositionWordId(roster.GetPosition(rosterID))));
  PagePutBool(page, "nDressed", roster.IsDressed(rosterID));
  PagePutInt(page, "nJersey", roster.GetJersey(rosterID));
  // The captain flag is asked first, so it wins if a player carries both.
  PagePutInt(page, "nCaptaincy", roster.IsCaptain(rosterID) ? 2 : roster.IsAlternateCaptain(rosterID) ? 1 : 0);
  // The names stand in slot kind order because the loop below uses the kind as index: kind 0 is
  // bOnLineSC1 and kind 7 is bOnLine5PP1. A new kind needs its name at the matching position.
  static constexpr const char* kSlots[LINE_KINDS] = {
      "bOnLineSC1",  "bOnLineSC2",  "bOnLineSC3",  "bOnLineSC4",  "bOnLineD1",    "bOnLineD2",
      "bOnLineD3",   "bOnLine5PP1", "bOnLine5PP2", "bOnLine4PP1", "bOnLine4PP2",  "bOnLine4PK1",
      "bOnLine4PK2", "bOnLine3PK1", "bOnLine3PK2", "bOnLineEXTRA", "bOnLineGOAL", "bOnLineSHOOTOUT",
      "bOnLineHERO"};
  for (int32_t kind = 0; kind < LINE_KINDS; ++kind) PagePutBool(page, kSlots[kind], roster.IsOnLine(kind, rosterID));
  return S_OK;
}

HRESULT ManagerBase::GetRosterID(int32_t teamID, int32_t playerID, int32_t* position) {
  *position = RosterBrain(teamID).FindPositionById(playerID);
  return S_OK;
}

// ---- Team names, ratings, performance ----

HRESULT ManagerBase::GetTeamFullName(int32_t teamID, BSTR* name) {
  LeagueTeamRecord record;
  readTeam(teamID, &record);
  // One byte longer than the field and zeroed, so a name that fills the whole field still ends in
  // a terminator.
  char text[sizeof record.fullName + 1] = {};
  std::memcpy(text, record.fullName, sizeof record.fullName);
  *name = AnsiToWide(text);
  return S_OK;
}

HRESULT ManagerBase::GetTeamShortName(int32_t teamID, BSTR* name) {
  char text[128] = {};
  LeagueTeamInfoReader reader;
  ReadTeamName(teamID, text, sizeof text, reader, false);
  *name = AnsiToWide(text);
  return S_OK;
}

HRESULT ManagerBase::GetTeamAbbreviation(int32_t teamID, BSTR* abbreviation) {
  char text[64] = {};
  LeagueTeamInfoReader reader;
  FormatTeamAbbreviation(teamID, text, sizeof text, reader);
  *abbreviation = AnsiToWide(text);
  return S_OK;
}

HRESULT ManagerBase::GetTeamOverall(int32_t teamID, int32_t* value) {
  // The order matters: Init with the team, then Compute, then read overall, and Release only after
  // the value has been copied out.
  TeamRatings ratings;
  ratings.Init(teamID);
  ratings.Compute();
  *value = ratings.overall;
  ratings.Release();
  return S_OK;
}

HRESULT ManagerBase::GetTeamPerformance(int32_t teamID, IDispatch* page) {
  TeamPerformance(teamID, page).Fill();
  return S_OK;
}

// Hands out an interface of the one helper made in the constructor, so repeated calls reach the
// same object and whatever state it holds.
HRESULT ManagerBase::get_CreatePlayerInterface(IDispatch** out) {
  return QueryDispatch(createPlayer, IID_IZYVCreatePlayer, out);
}

HRESULT ManagerBase::get_CreateTeamInterface(IDispatch** out) { return QueryDispatch(createTeam, IID_IZYVCreateTeam, out); }

// ---- Line-editing grids ----

HRESULT ManagerBase::InitEditLinesRosterGrid(int32_t rating, int32_t isgoalie, IDispatch* grid) {
  host::IGridControl* control = GridControlOf(grid);
  // From here on the control must be released on each way out, as it is at the end of each grid
  // method.
  if (!control) return S_FALSE;
  control->Reset();
  GridSetWordColumn(control, 0, kWordCaptain, 1);
  GridSetWordColumn(control, 1, 104, 0);
  GridSetWordColumn(control, 2, 223, 1);
  GridSetWordColumn(control, 3, 2521, 0);
  GridSetWordColumn(control, 4, 0, 1);
  GridSetWordColumn(control, 5, StatColumnWordId(isgoalie == 1, rating), 1);
  GridSetWordColumn(control, 5, 0, 1);
  GridSetWordColumn(control, 5, 0, 1);
  // Names in column 3 are written as an initial and a last name, so comparing the last word sorts
  // by last name and not by initial.
  control->SetComparator(3, lastWordComparator);
  control->SetComparator(2, positionComparator);
  // Loads the pictures in list order, which is what lets FillLinesGrid name them by number.
  GridSetIcons(control, kRosterIcons);
  control->Release();
  return S_OK;
}

HRESULT ManagerBase::FillEditLinesRosterGrid(int32_t teamID, int32_t rating, int32_t isgoalie, IDispatch* grid) {
  return FillLinesGrid(teamID, rating, isgoalie, grid, false);
}

HRESULT ManagerBase::FillEditUndressedRosterGrid(int32_t teamID, int32_t rating, int32_t isgoalie, IDispatch* grid) {
  return FillLinesGrid(teamID, rating, isgoalie, grid, true);
}

// Shared body of the two line-editing grids. It writes one row per matching player, with column 5
// showing the chosen rating, the status icons or nothing. The columns must have been laid out by
// InitEditLinesRosterGrid, since only the heading of column 5 is renewed here.
HRESULT ManagerBase::FillLinesGrid(int32_t teamID, int32_t rating, int32_t isgoalie, IDispatch* grid,
                                   bool undressedOnly) {
  host::IGridControl* control = GridControlOf(grid);
  if (!control) return S_FALSE;
  control->ClearRows();
  const bool goalies = isgoalie != 0;
  const int word = StatColumnWordId(isgoalie == 1, rating);
  control->RenameColumn(5, word ? WORDAPI_text(0, word) : "");
  // The main grid hides undressed players only in a franchise season; otherwise it lists dressed
  // and undressed alike. The undressed grid doesn't depend on the league type.
  const bool skipUndressed = !undressedOnly && franchiseSeason();
  const int32_t kind = ratingKindOf(rating, goalies);
  // A negative index or one beyond the status index also has kind -1, but isn't the status view,
  // so column 5 then stays blank.
  const bool statusView = kind < 0 && rating == (goalies ? kGoalieRatings : kSkaterRatings);
  RosterBrain roster(teamID);
  int32_t row = 0;
  for (int32_t pos = 0; pos < roster.GetPlayerCount(); ++pos) {
    if ((roster.GetPosition(pos) == 4) != goalies) continue;
    const bool dressed = roster.IsDressed(pos);
    // With undressedOnly set, dressed players are dropped. Without it, undressed ones are dropped
    // only if skipUndressed is set.
    if (undressedOnly ? dressed : skipUndressed && !dressed) continue;
    GridSetText(control, row, 0,
            roster.IsCaptain(pos) ? WORDAPI_text(0, kWordCaptain)
            : roster.IsAlternateCaptain(pos) ? WORDAPI_text(0, kWordAlternate)
                                             : "");
    GridSetNumber(control, row, 1, roster.GetJersey(pos), host::GRID_SHOWN_TEXT);
    GridSetText(control, row, 2, WORDAPI_text(0, PositionWordId(roster.GetPosition(pos))));
    char first[256], last[256], name[600];
    roster.GetFirstName(pos, first, sizeof first);
    roster.GetLastName(pos, last, sizeof last);
    std::snprintf(name, sizeof name, "%c. %s", first[0], last);
    GridSetText(control, row, 3, name);
    GridSetText(control, row, 4, "");
    control->ClearCellIcons(row, 4);
    GridSetText(control, row, 5, "");
    control->ClearCellIcons(row, 5);
    if (kind >= 0) {
      // The clamped value 0..49 appears as 50..99, so a rating of 37 reads 87.
      GridSetNumber(control, row, 5, clampedRating(roster, pos, kind) + 50, host::GRID_SHOWN_TEXT);
    } else if (statusView && !undressedOnly) {
      int32_t shown = 0;
      auto add = [&](int32_t icon) {
        // Negative icons and those past the fourth are dropped without notice, so the order of the
        // calls below is their priority.
        if (icon >= 0 && shown < kMaxStatusIcons) control->AddCellIcon(row, 5, icon, 0, 0, 0, 0), ++shown;
      };
      // Added first so that the skill marks can't crowd it out. A skater with a status and all
      // four skills has five candidates, and the last, icon 1, is the one left off.
      add(statusIcon(roster.GetStatus(pos)));
      if (!goalies) {
        // The limits apply before the 50 is added: 40 is a shown rating of 90 and 42 one of 92.
        if (clampedRating(roster, pos, RATING_CHKG) >= 40) add(3);
        if (clampedRating(roster, pos, RATING_SPEE) >= 42) add(4);
        if (clampedRating(roster, pos, RATING_ACCU) >= 40) add(2);
        if (clampedRating(roster, pos, RATING_SHPW) >= 40) add(1);
      }
    }
    // Rows skip players and can be sorted, so the row number says nothing about the roster
    // position. The hidden value in column 0 keeps that position with the row, and the one in
    // column 1 keeps the dressed flag.
    GridSetNumber(control, row, 0, pos, host::GRID_HIDDEN_VALUE);
    control->SetCell(row, 1, dressed ? "1" : "0", host::GRID_HIDDEN_VALUE);
    ++row;
  }
  control->Release();
  return S_OK;
}

// ---- Roster grid ----

namespace {

struct RosterColumns {
  int heightColumn, weightColumn;
};
// Height and weight are the last two columns. Goalies have ten words from column 10 on, ending at
// 18 and 19; skaters have fourteen, ending at 22 and 23. Adding a rating column moves these
// numbers too.
RosterColumns rosterColumns(int32_t position) { return position == 3 ? RosterColumns{18, 19} : RosterColumns{22, 23}; }

}  // namespace

// Lays out the columns for goalies when position is 3 and for skaters otherwise. FillRosterGrid
// must be called with a position of the same group, or its values land under the wrong headings.
HRESULT ManagerBase::InitRosterGrid(int32_t position, IDispatch* grid) {
  host::IGridControl* control = GridControlOf(grid);
  if (!control) return S_FALSE;
  control->Reset();
  GridSetWordColumn(control, 0, 0, 1);
  GridSetWordColumn(control, 1, 35, 0);
  GridSetWordColumn(control, 2, 3432, 1);
  GridSetWordColumn(control, 3, 103, 0);
  GridSetWordColumn(control, 4, 105, 1);
  static constexpr int kShared[] = {1095, 1096, 1098, 1106};
  static constexpr int kGoalie[] = {2065, 1109, 1714, 1715, 1716, 1717, 1724, 2959, 113, 114};
  static constexpr int kSkater[] = {2295, 1102, 2065, 1097, 1099, 1100, 1101, 1712, 4511, 1103, 1105, 1107, 113, 114};
  // The four shared headings take columns 6 to 9; the list for the group follows from column 10.
  for (size_t n = 0; n < std::size(kShared); ++n) GridSetWordColumn(control, 6 + static_cast<int32_t>(n), kShared[n], 1);
  const bool goalies = position == 3;
  const int* words = goalies ? kGoalie : kSkater;
  const size_t count = goalies ? std::size(kGoalie) : std::size(kSkater);
  for (size_t n = 0; n < count; ++n) GridSetWordColumn(control, 10 + static_cast<int32_t>(n), words[n], 1);
  GridSetWordColumn(control, 5, goalies ? 417 : 115, 1);
  control->SetSortColumn(0, 1);
  control->Release();
  // RefreshRosterGrid gets its own control from the grid, so the one used here is released first.
  return RefreshRosterGrid(position, grid);
}

HRESULT ManagerBase::FillRosterGrid(int32_t teamID, int32_t position, IDispatch* grid) {
  host::IGridControl* control = GridControlOf(grid);
  if (!control) return S_FALSE;
  control->ClearRows();
  LeagueTeamRecord team;
  // A team that doesn't exist leaves the abbreviation blank and doesn't stop the fill.
  readTeam(teamID, &team);
  char abbreviation[sizeof team.abbreviation + 1] = {};
  std::memcpy(abbreviation, team.abbreviation, sizeof team.abbreviation);
  LeagueTeamRoster roster{};
  roster.selection = 2;  // dressed or not
  // A negative team ID skips the read; the zeroed roster has no players, so the grid ends up
  // empty.
  if (teamID >= 0) LeagueRosterInfoReader().ReadRoster(teamID, &roster);
  // Rating elements in column order from column 6 on, so each entry must stand where
  // InitRosterGrid puts its heading. The fourth goalie entry, 15, goes to column 9. The lengths
  // also place height and weight: 12 entries put height in column 18, and 16 put it in 22.
  static constexpr int kGoalieBytes[] = {0, 1, 2, 15, 3, 10, 5, 6, 8, 9, 11, 20};
  static constexpr int kSkaterBytes[] = {0, 1, 3, 16, 21, 8, 20, 2, 4, 5, 6, 9, 18, 10, 15, 17};
  LeaguePlayerInfoReader reader;
  int32_t row = 0;
  // The limit keeps the index inside the roster arrays even if the stored count is larger.
  for (int32_t n = 0; n < std::min<int32_t>(roster.playerCount, LEAGUE_ROSTER_ROWS); ++n) {
    LeaguePlayerRecord player{};
    reader.ReadPlayer(roster.playerIndex[n], &player);
    const bool goalie = player.position == 4;
    // Filter codes differ from the players' position codes: 3 keeps goalies (player code 4), 0 all
    // skaters, 2 defence (player code 3), and the remaining values forwards.
    const bool keep = position == 3   ? goalie
                      : position == 0 ? !goalie
                      : position == 2 ? player.position == 3
                                      : !goalie && player.position != 3;
    if (!keep) continue;
    char text[600];
    // The hidden value here is the league's player index, unlike the line-editing grids, which
    // hide the roster position, and in column 0.
    GridSetNumber(control, row, 1, roster.playerIndex[n], host::GRID_HIDDEN_VALUE);
    std::snprintf(text, sizeof text, "%s %s", player.firstName, player.lastName);
    GridSetText(control, row, 1, text);
    GridSetText(control, row, 2, abbreviation);
    GridSetNumber(control, row, 3, roster.jersey[n], host::GRID_SHOWN_TEXT);
    GridSetText(control, row, 4, WORDAPI_text(0, PositionWordId(player.position)));
    GridSetText(control, row, 5, WORDAPI_text(0, player.hand == 0 ? 1084 : 1085));
    // Goalies are kept only by filter 3, so goalies and skaters never share a grid and the choice
    // made per player matches the headings.
    const int* bytes = goalie ? kGoalieBytes : kSkaterBytes;
    const int32_t count = goalie ? static_cast<int32_t>(std::size(kGoalieBytes)) : static_cast<int32_t>(std::size(kSkaterBytes));
    for (int32_t b = 0; b < count; ++b)
      GridSetNumber(control, row, 6 + b, player.RatingElement(bytes[b]) + 50, host::GRID_SHOWN_TEXT);
    StatsBrain_FormatHeight(text, sizeof text, player.height, true);
    // Height follows the last rating, with weight one column further; these must be the columns
    // rosterColumns names, as the comparators are set there.
    GridSetText(control, row, 6 + count, text);
    StatsBrain_FormatWeight(text, sizeof text, player.weight);
    GridSetText(control, row, 7 + count, text);
    ++row;
  }
  control->Release();
  // Runs after the rows are written, because the numbering in column 0 covers only rows that
  // already exist.
  return RefreshRosterGrid(position, grid);
}

// Sets the comparators again and numbers the rows 1, 2, 3 and so on in their present order. The
// numbers are plain cell values that don't follow a later change of order, so this has to run
// again after one.
HRESULT ManagerBase::RefreshRosterGrid(int32_t position, IDispatch* grid) {
  host::IGridControl* control = GridControlOf(grid);
  if (!control) return S_FALSE;
  const RosterColumns columns = rosterColumns(position);
  control->SetComparator(columns.heightColumn, heightComparator);
  control->SetComparator(1, lastWordComparator);
  control->SetComparator(4, positionComparator);
  // Weight is a formatted text, so it is compared by its leading number; compared as text, 95
  // would come after 200.
  control->SetComparator(columns.weightColumn, leadingNumberComparator);
  // Starts at 0, so an empty grid gets no numbers.
  int32_t rows = 0;
  control->GetRowCount(&rows);
  for (int32_t row = 0; row < rows; ++row) GridSetNumber(control, row, 0, row + 1, host::GRID_SHOWN_TEXT);
  control->Release();
  return S_OK;
}
