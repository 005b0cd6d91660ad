/*
 * Holds one deal between two teams, judges it and carries it out, and also makes up deals for
 * computer teams. Begin opens both rosters; once the deal's items are set, ProposeTrade checks
 * roster limits, lets a computer team judge, and executes. TryCpuTrade draws teams and items
 * itself and either executes or stores the deal as pending and posts an event; OnOfferAccepted
 * later reopens the rosters and executes the stored deal. EvaluateAssets must run before an offer
 * is judged, because it fills in the money, potential and goalie flag that the judging reads.
 */
#include "cmn/leaguelogic/trade_brain.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <new>
#include <string>

#include "cmn/league/league.h"
#include "cmn/league/league_holder.h"
#include "cmn/league/league_news.h"
#include "cmn/league/records/league_roster_info_reader.h"
#include "cmn/league/records/league_roster_writer.h"
#include "cmn/league/records/league_team_info_reader.h"
#include "cmn/leaguelogic/gm_finances.h"
#include "cmn/leaguelogic/league_tuning_tables.h"
#include "cmn/leaguelogic/line_slots.h"
#include "cmn/leaguelogic/player_rating_adjustment.h"
#include "cmn/leaguelogic/roster_brain.h"
#include "cmn/leaguelogic/roster_line_builder.h"
#include "cmn/leaguelogic/stats_query.h"
#include "platform/events/event_manager.h"
#include "platform/math/runtime_rand.h"
#include "platform/runtime/print.h"

namespace {

// The one instance. The event handler is static and reaches its object through this pointer.
TradeBrain* brain = nullptr;

constexpr int SIDE_A = 0, SIDE_B = 1;
constexpr int32_t MIN_AVAILABLE_SKATERS = 18;
constexpr int32_t MIN_GOALIES = 2;
constexpr int32_t MAX_PLAYERS = 40;
constexpr int32_t RATING_CEILING = 49;
constexpr int32_t POTENTIAL_KIND = 6;
constexpr int32_t MORE_ITEMS_BONUS = 5;
constexpr int32_t MARGIN_CHECKS_BELOW = 5;
constexpr int32_t MONEY_PER_ITEM = 1500000;
constexpr int32_t PICK_VALUE_OFFSET = 50;
constexpr uint8_t NO_PICK_PLAYER = 255;
// Random draws of a computer attempt before it gives up.
constexpr int DRAW_LIMIT = 200;
constexpr uint32_t HANDLER_PRIORITY = 0x7FFFFFFF;

// A modulus of 0 or less gives 0 without using up a random number.
int32_t draw(int32_t modulus) { return modulus > 0 ? RUNTIME_rand() % modulus : 0; }

League* currentLeague() {
  LeagueHolder* holder = League_GetCurrent();
  return holder ? holder->league : nullptr;
}

// Weights for a side's mean, which pull it towards the better items: values 42 and 12 weigh 5 and
// 2, so the mean is 234 / 7 = 33 instead of 27. A negative value, possible for a pick, weighs
// nothing.
int32_t weightOf(int32_t value) {
  if (value < 0) return 0;
  if (value >= 40) return 5;
  if (value >= 30) return 4;
  if (value >= 20) return 3;
  if (value >= 10) return 2;
  return 1;
}

// A side's figures while an offer is judged.
struct SideValue {
  int32_t count = 0, players = 0;
  // The sum of value times weight and the sum of the weights; their quotient becomes the side's
  // value.
  int64_t weighted = 0, weights = 0;
  int32_t best = 0;
  int64_t money = 0, potential = 0;
  int32_t value = 0;
};

constexpr size_t DESCRIPTION_CHARS = 256;

// "first last, round 2 pick of team" for a side's items, cut to the buffer.
void describe(const RosterBrain& roster, const TradeAsset (&items)[TRADE_ITEMS], char (&out)[DESCRIPTION_CHARS]) {
  std::string text;
  for (const TradeAsset& item : items) {
    std::string one;
    if (item.IsPlayer() && item.rosterPosition < roster.GetPlayerCount()) {
      char first[64], last[64];
      roster.GetFirstName(item.rosterPosition, first, sizeof first);
      roster.GetLastName(item.rosterPosition, last, sizeof last);
      one = std::string(first) + " " + last;
    } else if (item.IsDraftPick()) {
      one = "round " + std::to_string(item.pickRound + 1) + " pick of " + LeagueTeam_DisplayName(item.pickTeam);
    }
    if (one.empty()) continue;
    text += (text.empty() ? "" : ", ") + one;
  }
  // Text beyond 255 characters is cut; a side with no describable item reads "nothing".
  std::snprintf(out, sizeof out, "%s", text.empty() ? "nothing" : text.c_str());
}

}  // namespace

void TradeAsset::SetPlayer(int32_t pos) {
  *this = TradeAsset{};
  rosterPosition = pos;
  // Either empty marker leaves the item invalid, which is how ClearDeal makes empty slots.
  valid = pos != -1 && pos != TRADE_NO_POSITION ? 1 : 0;
}

void TradeAsset::SetDraftPick(int32_t team, int32_t round) {
  *this = TradeAsset{};
  playerId = -1;
  rosterPosition = -1;
  // Team and round are stored as bytes, so code that looks for a pick has to compare with byte
  // values, as DrawItems does.
  pickTeam = uint8_t(team);
  pickRound = uint8_t(round);
  valid = 1;
}

TradeBrain::TradeBrain() = default;

TradeBrain::~TradeBrain() {
  // End takes the static handler off the event manager before the object goes away.
  End();
}

// Can be called again for another pair of teams, as the old rosters are deleted first. An
// allocation may fail and leave a null roster, which ProposeTrade and ExecuteTrade test for.
void TradeBrain::OpenRosters(int32_t a, int32_t b) {
  CloseRosters();
  teamA = a;
  teamB = b;
  rosters[SIDE_A] = new (std::nothrow) RosterBrain(a);
  rosters[SIDE_B] = new (std::nothrow) RosterBrain(b);
  // Replaces the whole deal, so the team ids have to be written after it.
  ClearDeal();
  deal.teamA = uint8_t(a);
  deal.teamB = uint8_t(b);
}

void TradeBrain::CloseRosters() {
  for (RosterBrain*& roster : rosters) {
    // The loop variable is a reference, so the member pointers themselves become null and a
    // repeated call has nothing left to delete.
    delete roster;
    roster = nullptr;
  }
}

void TradeBrain::ClearDeal() {
  deal = TradeDeal{};
  for (auto& side : deal.sides)
    for (TradeAsset& item : side) item.SetPlayer(TRADE_NO_POSITION);
}

void TradeBrain::Begin(int32_t a, int32_t b) {
  // League type and scouting values are copied once here; EvaluateOffer reads these copies and not
  // the tables.
  leagueType = RosterBrain_CurrentLeagueType();
  std::copy(std::begin(LeagueTuning_UpgradeEffects().effect[UPGRADE_SCOUTING]),
            std::end(LeagueTuning_UpgradeEffects().effect[UPGRADE_SCOUTING]), upgradeValues);
  OpenRosters(a, b);
  Listen();
}

void TradeBrain::Listen() {
  // Keeps the handler from being added twice. Without an event manager the flag stays false, so a
  // later call tries again.
  if (handlerAdded) return;
  if (EventManager* events = EVMGR_get()) handlerAdded = events->AddHandler(&TradeBrain::OnOfferAccepted, HANDLER_PRIORITY);
}

void TradeBrain::End() {
  if (handlerAdded) {
    if (EventManager* events = EVMGR_get()) events->RemoveHandler(&TradeBrain::OnOfferAccepted);
    handlerAdded = false;
  }
  CloseRosters();
}

bool TradeBrain::IsComputerRun(int32_t team) const {
  const League* league = currentLeague();
  if (!league) return false;
  // The bound keeps the loop inside the league's team arrays.
  const int32_t count = std::min(league->teamCount, LEAGUE_MAX_TEAMS);
  for (int32_t i = 0; i < count; ++i)
    if (league->teams[i] == team) return league->computerFlags[i] == 1;
  // A team that is not in the league does not count as computer-run, and neither does any team
  // without a league.
  return false;
}

void TradeBrain::EvaluateAssets() {
  for (int s = 0; s < TRADE_SIDES; ++s) {
    RosterBrain* roster = rosters[s];
    for (TradeAsset& item : deal.sides[s]) {
      if (!item.IsPlayer()) continue;
      const int32_t pos = item.rosterPosition;
      if (!roster || pos >= roster->GetPlayerCount()) {
        // A position outside the giving roster takes no part.
        item.valid = 0;
        continue;
      }
      // The id is what survives the trade: positions refer to the giving roster, while
      // ExecuteTrade and MoveItems find and add players by id.
      item.playerId = roster->GetPlayerId(pos);
      item.overall = roster->GetRating(pos, RATING_OVERALL, 1, 1);
      item.potential = roster->GetRating(pos, POTENTIAL_KIND, 1, 1);
      item.money = roster->Block()->players[pos].money;
      // Marks the goalie in the first goal slot, whose value EvaluateOffer raises by a tenth.
      item.startingGoalie =
          roster->GetPosition(pos) == LEAGUE_POSITION_GOALIE && roster->GetLineEntry(LINE_GOAL, 0) == pos ? 1 : 0;
    }
  }
}

// Works in two passes: it first counts what each side gives, then sets those counts against both
// rosters as they would stand after the trade. Draft picks change no count.
int32_t TradeBrain::CheckRosterLimits() const {
  struct Given {
    int32_t skaters = 0, available = 0, goalies = 0;
  } given[TRADE_SIDES];
  for (int s = 0; s < TRADE_SIDES; ++s) {
    const RosterBrain* roster = rosters[s];
    if (!roster) continue;
    for (const TradeAsset& item : deal.sides[s]) {
      if (!item.IsPlayer() || item.rosterPosition >= roster->GetPlayerCount()) continue;
      if (roster->GetPosition(item.rosterPosition) == LEAGUE_POSITION_GOALIE) {
        ++given[s].goalies;
      } else {
        ++given[s].skaters;
        if (roster->IsAvailable(item.rosterPosition)) ++given[s].available;
      }
    }
  }
  // A later failure overwrites an earlier one, so when several limits are broken, side B's result
  // wins over side A's, and within a side the last test wins.
  int32_t result = TRADE_DONE;
  for (int s = 0; s < TRADE_SIDES; ++s) {
    const RosterBrain* roster = rosters[s];
    if (!roster) continue;
    const Given& mine = given[s];
    const Given& theirs = given[1 - s];
    // A team with 20 available skaters that gives 3 and gets 1 ends at 18 and passes; giving 4 for
    // 1 leaves 17 and fails.
    const int32_t available = roster->CountAvailableSkaters() + theirs.available - mine.available;
    const int32_t skaters = roster->CountSkaters() + theirs.skaters - mine.skaters;
    const int32_t goalies = roster->CountGoalies() + theirs.goalies - mine.goalies;
    // The two lower limits apply just to a side that gives that kind of player, so a roster
    // already short can still trade other items.
    if (mine.skaters > 0 && available < MIN_AVAILABLE_SKATERS) result = TRADE_TOO_FEW_SKATERS;
    if (mine.goalies > 0 && goalies < MIN_GOALIES) result = TRADE_TOO_FEW_GOALIES;
    // The upper limit is tested only for a side that receives players, so an overfull roster can
    // still give some away.
    if (theirs.skaters + theirs.goalies > 0 && skaters + goalies > MAX_PLAYERS) result = TRADE_TOO_MANY_PLAYERS;
  }
  return result;
}

int32_t TradeBrain::CheckProposal() {
  // With the check switched off the deal passes unjudged, though ProposeTrade has already tested
  // the roster limits.
  if (acceptanceCheck == 0) return TRADE_DONE;
  const auto offers = [&](int s) {
    return std::any_of(std::begin(deal.sides[s]), std::end(deal.sides[s]),
                       [](const TradeAsset& item) { return item.IsPlayer() || item.IsDraftPick(); });
  };
  if (!offers(SIDE_A)) return TRADE_REFUSED;
  // Side B gives nothing, so this is a gift to it and is taken without weighing.
  if (!offers(SIDE_B)) return TRADE_DONE;
  return EvaluateOffer(SIDE_B, false);
}

// Judges the deal from the side own: its items are what it gives, the other side's what it gets.
// Each side's items become one weighted value, a few corrections follow, and the difference plus a
// small random draw must not be negative. userSide marks a side whose real answer comes from the
// user, which makes the test milder.
int32_t TradeBrain::EvaluateOffer(int own, bool userSide) {
  const League* league = currentLeague();
  // Walks both sides as one flat run of items.
  const bool hasPick = std::any_of(&deal.sides[0][0], &deal.sides[0][0] + TRADE_SIDES * TRADE_ITEMS,
                                   [](const TradeAsset& item) { return item.IsDraftPick(); });
  StatsQuery standings(STATS_QUERY_STANDINGS, league ? league->seasonYear : 0, 0);
  // The standings order matters just for ranking picks, so the sort is left out when there are
  // none.
  if (hasPick) standings.Sort(STATS_COLUMN_POINTS, 1, 2);
  const LeagueTradingTuning& tuning = LeagueTuning_Trading();

  SideValue sides[TRADE_SIDES];
  for (int s = 0; s < TRADE_SIDES; ++s) {
    SideValue& side = sides[s];
    const RosterBrain* roster = rosters[s];
    for (const TradeAsset& item : deal.sides[s]) {
      int32_t value = 0;
      if (item.IsDraftPick()) {
        // The pick's team id serves as its rank if the standings do not list that team.
        int32_t rank = item.pickTeam;
        // Turns the row round: of 30 rows the last gets rank 0 and the first gets 29.
        for (int32_t row = 0; row < standings.GetRowCount(); ++row)
          if (standings.Value(row, STATS_COLUMN_TEAM) == item.pickTeam) rank = standings.GetRowCount() - 1 - row;
        // Round and rank are both kept inside the table, whatever the item or the number of rows.
        const int32_t round = std::min<int32_t>(item.pickRound, LEAGUE_PICK_ROUNDS - 1);
        value = tuning.bestValue - tuning.roundTable[round][std::clamp(rank, 0, LEAGUE_PICK_POSITIONS - 1)] -
                PICK_VALUE_OFFSET;
      } else if (item.IsPlayer() && roster && item.rosterPosition < roster->GetPlayerCount()) {
        const LeaguePlayerRecord& p = roster->Block()->players[item.rosterPosition];
        value = std::clamp(int32_t(p.overall) + PlayerRating_PositionAdjustment(p.position, RATING_OVERALL,
                                                                               p.modifiers[0], p.modifiers[1],
                                                                               p.modifiers[2], p.modifiers[3]),
                           0, RATING_CEILING);
        // A starting goalie worth 40 counts as 44. This comes after the ceiling, so 49 can become
        // 53.
        if (item.startingGoalie) value += value / 10;
        ++side.players;
      } else {
        continue;
      }
      ++side.count;
      side.money += item.money;
      side.potential += item.potential;
      side.weighted += int64_t(value) * weightOf(value);
      side.weights += weightOf(value);
      // The first item sets the best value directly, because a pick can be worth less than the
      // starting 0.
      side.best = side.count == 1 ? value : std::max(side.best, value);
    }
  }
  SideValue& mine = sides[own];
  SideValue& theirs = sides[1 - own];
  // A side without a valid item cannot be weighed (and would divide by zero below).
  if (mine.count == 0 || theirs.count == 0) return TRADE_REFUSED;
  // Two items for three can be weighed; one for three is refused.
  if (std::abs(mine.count - theirs.count) > 1) return TRADE_REFUSED;
  // Picks for picks alone are refused; at least one player has to be involved.
  if (mine.players == 0 && theirs.players == 0) return TRADE_REFUSED;
  for (SideValue& side : sides) side.value = side.weights > 0 ? int32_t(side.weighted / side.weights) : 0;
  // When team A is not computer-run, several items from side B are worth at least the best of
  // them: 42 and 12 average 33 but count as 42.
  if (!IsComputerRun(teamA) && league && sides[SIDE_B].count > 1)
    sides[SIDE_B].value = std::max(sides[SIDE_B].value, sides[SIDE_B].best);
  // The side that gives more items gains 5; the counts differ by one at most here.
  if (mine.count != theirs.count) (mine.count > theirs.count ? mine : theirs).value += MORE_ITEMS_BONUS;
  const bool franchise = leagueType == LEAGUE_TYPE_FRANCHISE;
  // In a franchise each side also gains the scouting value of its own manager's upgrade level,
  // with the level kept within the ten entries.
  if (franchise) {
    for (int s = 0; s < TRADE_SIDES; ++s)
      if (rosters[s])
        sides[s].value += upgradeValues[std::clamp(rosters[s]->Block()->gm.upgrades[0], 0, 9)];
  }
  const int32_t k = std::min(mine.count, theirs.count);
  // The draw adds 0 to k - 1, so one-item deals have no luck in them. With k at 2 and values 34
  // against 35, a draw of 1 gives 0 and passes, while a draw of 0 gives -1 and is refused.
  int32_t margin = draw(k) + theirs.value - mine.value;
  if (userSide) margin += tuning.offerInfluence;
  if (margin < 0) return TRADE_REFUSED;
  // Close calls between players get a second look at money and potential. A margin of 5 or more, a
  // pick in the deal or the user's side skips it.
  if (!hasPick && !userSide && margin < MARGIN_CHECKS_BELOW) {
    // The mean money received may exceed the mean given by 1,500,000 for each of the k items, so
    // by 3,000,000 with k at 2.
    if (franchise && int64_t(k) * MONEY_PER_ITEM + mine.money / mine.count - theirs.money / theirs.count < 0)
      return TRADE_REFUSED;
    // The mean potential received may fall short of the mean given by up to 2 points per item of
    // k.
    if (2 * k + theirs.potential / theirs.count - mine.potential / mine.count < 0) return TRADE_REFUSED;
  }
  return TRADE_DONE;
}

int32_t TradeBrain::ProposeTrade() {
  if (!rosters[SIDE_A] || !rosters[SIDE_B]) return TRADE_REFUSED;
  const int32_t limits = CheckRosterLimits();
  // Limits come first, so their specific results reach the caller before any judging.
  if (limits != TRADE_DONE) return limits;
  // Outside a league side B is judged as if computer-run. In a league, a team B that is not
  // computer-run goes straight to the trade.
  if (!currentLeague() || IsComputerRun(teamB)) {
    EvaluateAssets();
    const int32_t judged = CheckProposal();
    if (judged != TRADE_DONE) return judged;
  }
  ExecuteTrade();
  return TRADE_DONE;
}

void TradeBrain::MoveItems(int side, RosterBrain* to, int32_t newOwner) {
  for (const TradeAsset& item : deal.sides[side]) {
    // Items are added by player id, because the stored position belongs to the giving roster.
    if (item.IsPlayer() && item.playerId >= 0) {
      to->AddPlayer(item.playerId);
    } else if (item.IsDraftPick()) {
      LeagueDraftPick pick{};
      // A pick that cannot be read is passed over and the remaining items still move; one that
      // cannot be written is merely reported.
      if (LeagueRosterInfoReader().ReadDraftPick(item.pickTeam, item.pickRound, &pick) != 0) continue;
      pick.owner = int8_t(newOwner);
      if (!LeagueRosterWriter().MoveDraftPick(pick))
        PRINT_print(PRINT_GENERAL, "TradeBrain::ExecuteTrade - pick %d of round %d not moved\n", int(item.pickTeam),
                    int(item.pickRound));
    }
  }
}

// Releases the given players from both rosters before either receives, so a full roster has room
// for the newcomers. Saving comes next, then the lines, the managers and the news.
void TradeBrain::ExecuteTrade() {
  if (!rosters[SIDE_A] || !rosters[SIDE_B]) return;
  EvaluateAssets();
  char described[TRADE_SIDES][DESCRIPTION_CHARS] = {};
  for (int s = 0; s < TRADE_SIDES; ++s) {
    // Has to come before the releases, as the names are looked up by roster position.
    describe(*rosters[s], deal.sides[s], described[s]);
    for (const TradeAsset& item : deal.sides[s]) {
      if (!item.IsPlayer() || item.playerId < 0) continue;
      // Looked up again by id, since an earlier release may have changed the positions.
      const int32_t pos = rosters[s]->FindPositionById(item.playerId);
      if (pos >= 0) rosters[s]->ReleasePlayer(pos);
    }
  }
  PRINT_print(PRINT_GENERAL, "TradeBrain - %s trade %s to %s for %s\n", LeagueTeam_DisplayName(teamA).c_str(), described[SIDE_A],
              LeagueTeam_DisplayName(teamB).c_str(), described[SIDE_B]);
  MoveItems(SIDE_A, rosters[SIDE_B], teamB);
  MoveItems(SIDE_B, rosters[SIDE_A], teamA);
  for (RosterBrain* roster : rosters) {
    // Newcomers can bring a number already worn, so jerseys are settled before the roster is
    // saved.
    roster->FixDuplicateJerseys();
    roster->SaveAndReload();
  }
  const bool noLeague = currentLeague() == nullptr;
  for (int32_t team : {teamA, teamB}) {
    // The builder is given the team id and not the open roster, so it runs after the save.
    RosterLineBuilder lines(team);
    // A user team in a league keeps its lines as the starting point; other teams have theirs reset
    // first.
    if (noLeague || IsComputerRun(team)) lines.Reset(true);
    lines.BuildLines();
  }
  if (leagueType == LEAGUE_TYPE_FRANCHISE) UpdateManagers();
  RecordNews();
}

void TradeBrain::UpdateManagers() {
  // Every item of the deal is a move for both general managers.
  GMAccomplishmentFacts facts;
  for (const auto& side : deal.sides)
    for (const TradeAsset& item : side) facts.tradeMoves += item.valid != 0;
  // Both managers are credited with the same total: a two-for-one deal counts three moves for each
  // of them.
  for (int32_t team : {teamA, teamB}) {
    GMAccomplishments(team).Score(0, facts);
    GMBrain(team).UpdatePrestige();
  }
  for (RosterBrain* roster : rosters) roster->UpdatePayroll();
}

void TradeBrain::RecordNews() const {
  League* league = currentLeague();
  LeagueNews* news = league ? league->News() : nullptr;
  if (!news) return;
  LeagueNewsItem item{};
  item.type = TRADE_NEWS_KIND;
  item.date = league->currentDay;
  item.values[0] = int16_t(teamA);
  item.values[1] = int16_t(teamB);
  // The values hold both team ids, then six per side, three item values followed by their three
  // kinds: side A fills 2 to 7 and side B 8 to 13.
  for (int s = 0; s < TRADE_SIDES; ++s)
    for (int i = 0; i < TRADE_ITEMS; ++i) {
      const TradeAsset& a = deal.sides[s][i];
      // Kind 0 is an empty slot, 1 a player, and a pick is its round plus 2, so a first-round pick
      // (round 0) has kind 2.
      int16_t value = 0, kind = 0;
      if (a.IsPlayer()) value = int16_t(a.playerId), kind = 1;
      else if (a.IsDraftPick()) value = int16_t(a.pickTeam), kind = int16_t(a.pickRound + 2);
      item.values[2 + 6 * s + i] = value;
      item.values[5 + 6 * s + i] = kind;
    }
  news->Add(item);
}

// The side's items drawn for a computer attempt; false when the roster
// cannot give as many.
bool TradeBrain::DrawItems(int side, int32_t count) {
  const int32_t team = side == SIDE_A ? teamA : teamB;
  RosterBrain* roster = rosters[side];
  LeagueRosterInfoReader picks;
  picks.ReadDraftPicksOwnedBy(team);
  int32_t unused = 0;
  for (int32_t i = 0; i < picks.DraftPickCount(); ++i) {
    LeagueDraftPick pick{};
    picks.GetDraftPick(i, &pick);
    // Counts the picks with no player attached. The count decides whether a pick may be drawn at
    // all and goes down as picks are used.
    if (uint8_t(pick.player) == NO_PICK_PLAYER || pick.player < 0) ++unused;
  }
  // The chance turns into one in 100 / chance: 25 gives one in four, and 40 gives one in two
  // because the division is whole. The clamp also prevents a division by zero.
  const int32_t chance = std::clamp(LeagueTuning_Trading().draftPickChances, 1, 100);
  for (int32_t k = 0; k < count; ++k) {
    TradeAsset& item = deal.sides[side][k];
    if (unused > 0 && draw(100 / chance) == 0) {
      bool placed = false;
      for (int tries = 0; tries < DRAW_LIMIT && !placed; ++tries) {
        LeagueDraftPick pick{};
        picks.GetDraftPick(draw(picks.DraftPickCount()), &pick);
        if (!(uint8_t(pick.player) == NO_PICK_PLAYER || pick.player < 0)) continue;
        // The same pick must not appear twice on a side; team and round together identify it.
        const bool taken = std::any_of(std::begin(deal.sides[side]), std::end(deal.sides[side]), [&](const TradeAsset& a) {
          return a.IsDraftPick() && a.pickTeam == uint8_t(pick.team) && a.pickRound == uint8_t(pick.round);
        });
        if (taken) continue;
        item.SetDraftPick(pick.team, pick.round);
        placed = true;
      }
      if (!placed) return false;
      --unused;
      continue;
    }
    // A missing roster counts as having no players, so the attempt fails below.
    const int32_t players = roster ? roster->GetPlayerCount() : 0;
    bool placed = false;
    for (int tries = 0; tries < DRAW_LIMIT && !placed && players > 0; ++tries) {
      const int32_t pos = draw(players);
      const bool taken = std::any_of(std::begin(deal.sides[side]), std::end(deal.sides[side]),
                                     [&](const TradeAsset& a) { return a.IsPlayer() && a.rosterPosition == pos; });
      if (taken) continue;
      item.SetPlayer(pos);
      placed = true;
    }
    // A roster shorter than the deal: the attempt is given up.
    if (!placed) return false;
  }
  return true;
}

// Makes one attempt at a random trade. Returns 1 only if two computer teams traded; an offer
// stored for the user returns 0, as nothing has changed hands yet.
uint8_t TradeBrain::TryCpuTrade() {
  League* league = currentLeague();
  if (!league || league->teamCount <= 0) return 0;
  const int32_t count = std::min(league->teamCount, LEAGUE_MAX_TEAMS);
  const bool anyComputer = std::any_of(league->computerFlags, league->computerFlags + count,
                                       [](int32_t flag) { return flag == 1; });
  if (!anyComputer) return 0;
  // This path does not go through Begin, so it copies the same league type and scouting values for
  // EvaluateOffer.
  leagueType = RosterBrain_CurrentLeagueType();
  std::copy(std::begin(LeagueTuning_UpgradeEffects().effect[UPGRADE_SCOUTING]),
            std::end(LeagueTuning_UpgradeEffects().effect[UPGRADE_SCOUTING]), upgradeValues);

  const int32_t x = RUNTIME_rand();
  // Draws are bounded: a league without a user team, or with one team, gives up.
  const auto drawTeam = [&](auto&& wanted) {
    for (int tries = 0; tries < DRAW_LIMIT; ++tries) {
      const int32_t team = league->teams[draw(count)];
      if (wanted(team)) return team;
    }
    return -1;
  };
  const int32_t a = drawTeam([&](int32_t team) { return IsComputerRun(team); });
  if (a < 0) return 0;
  // Nine values of x in ten allow any other team; the tenth insists on a team that is not
  // computer-run.
  const int32_t b = x % 10 != 0 ? drawTeam([&](int32_t team) { return team != a; })
                                : drawTeam([&](int32_t team) { return team != a && !IsComputerRun(team); });
  if (b < 0) return 0;

  OpenRosters(a, b);
  uint8_t traded = 0;
  // One to three items, the same number from both sides.
  const int32_t n = draw(3) + 1;
  if (DrawItems(SIDE_A, n) && DrawItems(SIDE_B, n)) {
    EvaluateAssets();
    if (CheckRosterLimits() == TRADE_DONE) {
      if (IsComputerRun(b)) {
        // Each computer team judges the deal from its own side, and both have to agree.
        if (EvaluateOffer(SIDE_A, false) == TRADE_DONE && EvaluateOffer(SIDE_B, false) == TRADE_DONE) {
          ExecuteTrade();
          traded = 1;
        }
      } else if (EvaluateOffer(SIDE_A, false) == TRADE_DONE && EvaluateOffer(SIDE_B, true) == TRADE_DONE) {
        // A copy is kept because the next OpenRosters wipes the deal. It is stored before the
        // event goes out, so a handler already finds it.
        pending = deal;
        Listen();
        EVMGR_post(TRADE_OFFER_EVENT, false);
      }
    }
  }
  CloseRosters();
  return traded;
}

void TradeBrain::OnOfferAccepted(EventNode* event) {
  if (!event || event->type != TRADE_ACCEPTED_EVENT || !brain) return;
  TradeBrain& self = *brain;
  // Worked on as a copy, so the trade does not depend on pending while it runs.
  const TradeDeal offer = self.pending;
  if (offer.teamA == TRADE_NO_TEAM || offer.teamB == TRADE_NO_TEAM) return;
  self.OpenRosters(offer.teamA, offer.teamB);
  // Must follow OpenRosters, which clears the deal.
  self.deal = offer;
  self.ExecuteTrade();
  self.CloseRosters();
  self.pending = TradeDeal{};
}

// Creates the instance on the first call; the result is null if the allocation fails, and a later
// call tries again.
TradeBrain* TradeBrain_Get() {
  if (brain) return brain;
  brain = new (std::nothrow) TradeBrain;
  // A computer offer may wait for the user's answer before any page begins a trade.
  if (brain) brain->Listen();
  return brain;
}

void TradeBrain_Destroy() {
  // The destructor removes the handler and the rosters; clearing the pointer lets TradeBrain_Get
  // build a new instance.
  delete brain;
  brain = nullptr;
}

// Returns null when there is no instance and, unlike TradeBrain_Get, creates none.
TradeBrain* TradeBrain_Peek() { return brain; }
