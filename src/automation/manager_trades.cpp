// The managers' trade screens: the trade grids of a team (its draft picks,
// then its players) or of the free-agent pool, and the proposals of the
// trade page. A trade between two teams goes to the trade brain; a move
// between a team and the pool signs and releases players here, undoing what
// it cannot finish.
#include <array>
#include <cstdio>
#include <string>
#include <vector>

#include "automation/fe_text.h"
#include "automation/grid_cells.h"
#include "automation/grid_comparators.h"
#include "automation/manager_base.h"
#include "automation/page_values.h"
#include "cmn/league/records/league_player_record.h"
#include "cmn/leaguelogic/free_agent_pool.h"
#include "cmn/leaguelogic/league_tuning_tables.h"
#include "cmn/leaguelogic/roster_brain.h"
#include "cmn/leaguelogic/trade_brain.h"
#include "platform/runtime/print.h"
#include "platform/text/wordapi.h"

using namespace host::com;

namespace {

// These four codes are answers to the page through tradeResult; their values are the ones
// ProposeTrade documents and must not be renumbered.
constexpr int32_t kTradeRefused = 9;
constexpr int32_t kRosterFull = 5;
constexpr int32_t kCannotLoseSkater = 1;
constexpr int32_t kCannotLoseGoalie = 2;
// The largest pool a release may leave behind: 200 is accepted, 201 is refused.
constexpr int32_t kMostFreeAgents = 200;
constexpr int32_t kSlots = TRADE_ITEMS;

// "F. Last" of a first and a last name.
std::string shortName(const char* first, const char* last) {
  // The test keeps the terminating zero of an empty first name out of the string, where it would
  // cut the text short for C callers.
  std::string name;
  if (first[0]) name += first[0];
  return name + ". " + last;
}

// What a proposal offers on one side: the team (10000 the pool), and per slot
// a player id or a pick's round (-1 empty) and, for a pick, its team.
struct ProposalSide {
  int32_t team = -1;
  // For a pick this holds its round, so a value here means nothing until picks has been checked
  // for the same slot.
  std::array<int32_t, kSlots> items{-1, -1, -1};
  std::array<int32_t, kSlots> pickTeams{-1, -1, -1};
  std::array<bool, kSlots> picks{};
};

// The two sides keep the page's order; anyPick covers both of them, so the pool rule can be tested
// without another pass.
struct Proposal {
  ProposalSide sides[TRADE_SIDES];
  bool anyPick = false;
};

// Reads one item slot; false when a valid slot lacks a value it needs.
bool readSlot(IDispatch* slot, ProposalSide* side, int n, bool* anyPick) {
  // A missing slot, one without "Valid" and one whose "Valid" is 0 are all empty: the defaults of
  // -1 stay and reading goes on.
  int32_t valid = 0;
  if (!slot || !PageGetInt(slot, "Valid", &valid) || !valid) return true;
  int32_t isPick = 0;
  if (!PageGetInt(slot, "IsDraftPick", &isPick)) return false;
  // The slot is marked as a pick before its round and team are read; if either is absent the whole
  // proposal is rejected.
  if (isPick) {
    *anyPick = side->picks[n] = true;
    return PageGetInt(slot, "DraftRound", &side->items[n]) && PageGetInt(slot, "DraftTeamID", &side->pickTeams[n]);
  }
  return PageGetInt(slot, "PlayerID", &side->items[n]);
}

// The page's proposal; false when it lacks a side, a team or an item value.
bool readProposal(IDispatch* page, Proposal* proposal) {
  IDispatch* sides = PageGetObject(page, "TradeSide");
  bool complete = sides != nullptr;
  // Objects are addressed by index as text: side "0", its "Player" list, then slots "0" to "2".
  // The first missing piece clears "complete", which ends both loops, while the releases below
  // still run for that pass.
  for (int s = 0; complete && s < TRADE_SIDES; ++s) {
    IDispatch* side = PageGetObject(sides, std::to_string(s).c_str());
    IDispatch* players = side ? PageGetObject(side, "Player") : nullptr;
    complete = side && players && PageGetInt(side, "TeamID", &proposal->sides[s].team);
    for (int n = 0; complete && n < kSlots; ++n) {
      IDispatch* slot = PageGetObject(players, std::to_string(n).c_str());
      complete = readSlot(slot, &proposal->sides[s], n, &proposal->anyPick);
      if (slot) slot->Release();
    }
    if (players) players->Release();
    if (side) side->Release();
  }
  if (sides) sides->Release();
  return complete;
}

// The page's values are outside input: every team must be a league team or
// the pool, every pick a round of the draft of a league team, every player
// a player of the league.
bool proposalNamesRealThings(const Proposal& proposal) {
  for (const ProposalSide& side : proposal.sides) {
    if (side.team != FREE_AGENT_TEAM && !LeagueTeamExists(side.team)) return false;
    for (int n = 0; n < kSlots; ++n) {
      if (side.picks[n]) {
        // Rounds count from 0, so LEAGUE_PICK_ROUNDS itself is already out of range.
        if (side.items[n] < 0 || side.items[n] >= LEAGUE_PICK_ROUNDS || !LeagueTeamExists(side.pickTeams[n]))
          return false;
      } else if (side.items[n] != -1) {
        // Any id except -1 is looked up, so another negative number is refused here instead of
        // passing as an empty slot.
        LeaguePlayerRecord record{};
        if (!ReadExistingPlayer(side.items[n], &record)) return false;
      }
    }
  }
  return true;
}

// The pick test matters because both kinds share the items array: a pick of round 2 would
// otherwise be taken for player 2.
bool isPlayer(const ProposalSide& side, int n) { return !side.picks[n] && side.items[n] >= 0; }

// Puts a released player back on the roster and out of the pool.
void takeBack(RosterBrain& roster, FreeAgentPool& pool, int32_t id) {
  roster.AddPlayer(id);
  roster.SaveAndReload();
  pool.RemoveFreeAgent(id);
}

// Signs the pool side's players and releases the team side's, as a move
// between the team and the pool; the trade result.
int32_t moveWithPool(const ProposalSide& poolSide, const ProposalSide& teamSide) {
  // Checks everyone first, then signs from the pool, then releases to it. Since signing comes
  // first, room made by the releases does not count: a full roster answers 5 even for a
  // one-for-one swap.
  FreeAgentPool pool;
  RosterBrain roster(teamSide.team);
  // Every player named must be where the page says he is.
  for (int n = 0; n < kSlots; ++n) {
    // Done for both sides before the first change, so a refusal at this point leaves the roster
    // and the pool as they were.
    if ((isPlayer(poolSide, n) && !pool.IsFreeAgent(poolSide.items[n])) ||
        (isPlayer(teamSide, n) && roster.FindPositionById(teamSide.items[n]) < 0)) {
      PRINT_print(PRINT_GENERAL, "ManagerBase::ProposeTrade - a player is not on the side that offers him\n");
      return kTradeRefused;
    }
  }
  std::vector<int32_t> signedPlayers;
  for (int n = 0; n < kSlots; ++n) {
    if (!isPlayer(poolSide, n)) continue;
    const int32_t id = poolSide.items[n];
    if (!roster.AddPlayer(id)) {
      // Undoes the earlier signings of this proposal. Each position is looked up again by id,
      // because releasing a player can shift the others.
      for (int32_t undo : signedPlayers) {
        roster.ReleasePlayerAndRebuildLines(roster.FindPositionById(undo));
        roster.SaveAndReload();
        pool.AddFreeAgent(undo);
      }
      return kRosterFull;
    }
    // The roster is saved before the player leaves the pool; the same order is kept in takeBack.
    roster.SaveAndReload();
    pool.RemoveFreeAgent(id);
    signedPlayers.push_back(id);
  }
  int32_t result = 0;
  std::vector<int32_t> released;
  for (int n = 0; n < kSlots && result == 0; ++n) {
    if (!isPlayer(teamSide, n)) continue;
    const int32_t id = teamSide.items[n];
    const int32_t pos = roster.FindPositionById(id);
    // Read before the release, since afterwards this position may belong to someone else or to
    // nobody.
    const bool goalie = roster.GetPosition(pos) == LEAGUE_POSITION_GOALIE;
    if (!roster.ReleasePlayerAndRebuildLines(pos)) {
      result = goalie ? kCannotLoseGoalie : kCannotLoseSkater;
      break;
    }
    roster.SaveAndReload();
    // The pool would not take him, so he goes straight back on the roster. He is not yet in the
    // released list and the loop at the end would miss him.
    if (pool.AddFreeAgent(id) != FREE_AGENT_OK) {
      roster.AddPlayer(id);
      roster.SaveAndReload();
      result = kTradeRefused;
      break;
    }
    // Recorded before the count is tested, so that the player who pushes the pool from 200 to 201
    // is himself among those taken back.
    released.push_back(id);
    if (pool.Count() > kMostFreeAgents) result = kTradeRefused;
  }
  if (result != 0)
    for (int32_t id : released) takeBack(roster, pool, id);
  return result;
}

// Hands a trade between two teams to the trade brain; its answer.
int32_t tradeBetweenTeams(const Proposal& proposal, int32_t acceptanceCheck) {
  // The trade brain is obtained, not created here, so its settings outlast this call; the deal
  // must be filled in between Begin and End.
  TradeBrain* brain = TradeBrain_Get();
  brain->Begin(proposal.sides[0].team, proposal.sides[1].team);
  brain->SetAcceptanceCheck(acceptanceCheck);
  for (int s = 0; s < TRADE_SIDES; ++s) {
    const ProposalSide& side = proposal.sides[s];
    // The deal names a player by roster position, not by id, so the side's roster is opened to
    // translate.
    RosterBrain roster(side.team);
    for (int n = 0; n < kSlots; ++n) {
      // Slots that are neither a pick nor a player are left as Begin set them up.
      TradeAsset& asset = brain->Deal().sides[s][n];
      if (side.picks[n])
        asset.SetDraftPick(side.pickTeams[n], side.items[n]);
      else if (isPlayer(side, n))
        asset.SetPlayer(roster.FindPositionById(side.items[n]));
    }
  }
  // The answer is kept before End closes the deal.
  const int32_t result = brain->ProposeTrade();
  brain->End();
  // Puts the check back to 1, so that this proposal's setting does not carry over to the next use
  // of the brain.
  brain->SetAcceptanceCheck(1);
  return result;
}

}  // namespace

// Column 0 will carry a hidden row kind, "1" for a player and "0" for a pick. Column 5 starts
// without a heading word, because FillTradeRosterGrid names it after the chosen rating. The type
// and rating arguments have no effect here.
HRESULT ManagerBase::InitTradeRosterGrid(int32_t, int32_t, IDispatch* grid) {
  host::IGridControl* control = GridControlOf(grid);
  if (!control) return S_FALSE;
  control->Reset();
  GridSetWordColumn(control, 0, 0, 1);
  GridSetWordColumn(control, 1, 104, 0);
  GridSetWordColumn(control, 2, 106, 1);
  GridSetWordColumn(control, 3, 2521, 0);
  GridSetWordColumn(control, 5, 0, 1);
  // Names appear as "F. Last" in column 3 and positions as words in column 2, so both need a
  // comparator made for such text.
  control->SetComparator(3, shortNameComparator);
  control->SetComparator(2, positionComparator);
  GridSetIcons(control, {});
  control->Release();
  return S_OK;
}

// Clears the grid and fills it for the pool or for a team. With a team the picks must be written
// first, because the player rows are added below whatever rows exist.
HRESULT ManagerBase::FillTradeRosterGrid(int32_t teamID, int32_t type, int32_t rating, IDispatch* grid) {
  host::IGridControl* control = GridControlOf(grid);
  if (!control) return S_FALSE;
  control->ClearRows();
  if (teamID == FREE_AGENT_TEAM) {
    FillTradeGridFreeAgentRows(type, rating, grid);
  } else {
    {
      // The inner block closes this roster before FillTradeGridRosterRows opens the same team
      // again.
      RosterBrain roster(teamID);
      int32_t row = 0;
      if (const RosterBlock* block = roster.Block())
        for (const RosterDraftPick& pick : block->draftPicks) FillTradeGridDraftRow(row++, pick.round, pick.team, grid);
    }
    FillTradeGridRosterRows(teamID, type, rating, grid);
  }
  // Type 3 selects the goalie headings; a rating without a word gets an empty heading.
  const int word = StatColumnWordId(type == 3, rating);
  control->RenameColumn(5, word ? WORDAPI_text(0, word) : "");
  control->Release();
  return S_OK;
}

HRESULT ManagerBase::FillTradeGridFreeAgentRows(int32_t type, int32_t, IDispatch* grid) {
  host::IGridControl* control = GridControlOf(grid);
  if (!control) return S_FALSE;
  int32_t row = 0;
  // Rows are appended, so the caller must clear the grid first if old rows are not wanted.
  control->GetRowCount(&row);
  FreeAgentPool pool;
  // The pool index and the grid row advance separately: a player who fails the filter uses up an
  // index but no row.
  for (int32_t n = 0; n < pool.Count(); ++n) {
    LeaguePlayerRecord record{};
    if (!pool.GetRecord(n, &record) || !PositionMatchesFilter(record.position, type)) continue;
    GridSetText(control, row, 3, shortName(record.firstName, record.lastName).c_str());
    control->SetCell(row, 0, "1", host::GRID_HIDDEN_VALUE);
    // The same cell gets two values: the player id as the hidden one and the jersey number as the
    // one shown. A page can thus identify the player without displaying the id.
    GridSetNumber(control, row, 1, record.playerIndex, host::GRID_HIDDEN_VALUE);
    GridSetNumber(control, row, 1, record.jersey);
    GridSetText(control, row, 2, WORDAPI_text(0, PositionWordId(record.position)));
    GridSetText(control, row, 4, "");
    control->ClearCellIcons(row, 4);
    GridSetNumber(control, row, 5, AttributeDisplayValue(pool.GetRating(n, 0)));
    ++row;
  }
  control->Release();
  return S_OK;
}

HRESULT ManagerBase::FillTradeGridRosterRows(int32_t teamID, int32_t type, int32_t rating, IDispatch* grid) {
  host::IGridControl* control = GridControlOf(grid);
  if (!control) return S_FALSE;
  int32_t row = 0;
  // Continues under the rows already there: after four pick rows the first player goes to row 4.
  control->GetRowCount(&row);
  RosterBrain roster(teamID);
  for (int32_t pos = 0; pos < roster.GetPlayerCount(); ++pos) {
    // Skipped players do not advance the row, so a grid row is not a roster position; the hidden
    // id in column 1 identifies the player.
    if (!PositionMatchesFilter(roster.GetPosition(pos), type)) continue;
    char first[256], last[256];
    roster.GetFirstName(pos, first, sizeof first);
    roster.GetLastName(pos, last, sizeof last);
    GridSetText(control, row, 3, shortName(first, last).c_str());
    control->SetCell(row, 0, "1", host::GRID_HIDDEN_VALUE);
    GridSetNumber(control, row, 1, roster.GetPlayerId(pos), host::GRID_HIDDEN_VALUE);
    GridSetNumber(control, row, 1, roster.GetJersey(pos));
    GridSetText(control, row, 2, WORDAPI_text(0, PositionWordId(roster.GetPosition(pos))));
    GridSetText(control, row, 4, "");
    control->ClearCellIcons(row, 4);
    // The chosen rating is read by roster position and converted for display, under the heading
    // FillTradeRosterGrid sets for it.
    GridSetNumber(control, row, 5, AttributeDisplayValue(roster.GetRating(pos, rating, 1, 1)));
    ++row;
  }
  control->Release();
  return S_OK;
}

// Writes just the name, in column 3 of a row the caller picks; the other cells keep what they had.
// An unknown player leaves the row untouched and gives S_FALSE.
HRESULT ManagerBase::FillTradeGridPlayerRow(int32_t row, int32_t, int32_t playerID, int32_t, int32_t, IDispatch* grid,
                                            int32_t) {
  host::IGridControl* control = GridControlOf(grid);
  if (!control) return S_FALSE;
  LeaguePlayerRecord record{};
  const bool found = ReadExistingPlayer(playerID, &record);
  if (found) GridSetText(control, row, 3, shortName(record.firstName, record.lastName).c_str());
  control->Release();
  if (!found) PRINT_print(PRINT_GENERAL, "ManagerBase::FillTradeGridPlayerRow - no player %d\n", int(playerID));
  return found ? S_OK : S_FALSE;
}

// The argument called pick is a team: FillTradeRosterGrid passes the pick's team there. Round and
// team are stored as hidden values in columns 1 and 2, and column 3 shows the text built from
// both.
HRESULT ManagerBase::FillTradeGridDraftRow(int32_t row, int32_t round, int32_t pick, IDispatch* grid) {
  host::IGridControl* control = GridControlOf(grid);
  if (!control) return S_FALSE;
  control->SetCell(row, 0, "0", host::GRID_HIDDEN_VALUE);
  GridSetNumber(control, row, 1, round, host::GRID_HIDDEN_VALUE);
  GridSetNumber(control, row, 2, pick, host::GRID_HIDDEN_VALUE);
  char text[128];
  FormatTeamRecordLine(pick, round, text, sizeof text);
  GridSetText(control, row, 3, text);
  control->Release();
  return S_OK;
}

HRESULT ManagerBase::ProposeTrade(IDispatch* proposalPage, int32_t* tradeResult, int32_t flag) {
  *tradeResult = kTradeRefused;
  Proposal proposal;
  // The order matters: the null test guards the reading, and the names are checked only on a
  // completely read proposal.
  if (!proposalPage || !readProposal(proposalPage, &proposal) || !proposalNamesRealThings(proposal)) {
    PRINT_print(PRINT_GENERAL, "ManagerBase::ProposeTrade - the proposal names no team, pick or player it may\n");
    return S_OK;
  }
  const ProposalSide* sides = proposal.sides;
  const bool pool0 = sides[0].team == FREE_AGENT_TEAM, pool1 = sides[1].team == FREE_AGENT_TEAM;
  // The pool has no draft picks to give or take, and a deal of the pool with itself has no team;
  // both keep the refusal set at the start.
  if ((proposal.anyPick && (pool0 || pool1)) || (pool0 && pool1)) return S_OK;
  // Two real teams go through the trade brain with the caller's acceptance setting. With the pool
  // on either side that setting is not used, and the sides are passed pool first, whichever order
  // the page had.
  if (!pool0 && !pool1) {
    *tradeResult = tradeBetweenTeams(proposal, flag);
    return S_OK;
  }
  *tradeResult = pool0 ? moveWithPool(sides[0], sides[1]) : moveWithPool(sides[1], sides[0]);
  return S_OK;
}
