/*
 * Turns the calendar's period types into a franchise's work, events and phase changes.
 * OnCalendarEvent picks the action for a type, the action checks the phase, round or date kept in
 * the League object, and FranchiseWork does the database part. Some steps write later periods and
 * so drive what comes next: the end of the playoffs writes the trade, free agent, contract and
 * end-check periods, and a new season writes the money and draft signing periods. AdvancePhase
 * takes the league from regular season to finished offseason, and FranchiseNewSeasonTask sets it
 * back to the start.
 */
#include "cmn/leaguelogic/franchise_calendar.h"

#include <algorithm>

#include "cmn/league/league.h"
#include "cmn/league/league_season_calendar.h"
#include "cmn/league/records/league_schedule_writers.h"
#include "cmn/league/records/league_team_info_writer.h"
#include "cmn/leaguelogic/roster_brain.h"
#include "platform/events/event_manager.h"
#include "platform/runtime/print.h"
#include "platform/text/date.h"

namespace {

constexpr int32_t FREE_AGENT_DRAWS_REGULAR = 2;
constexpr int32_t FREE_AGENT_DRAWS_OFFSEASON = 5;
// Months count from 0 in the DATE functions, so July is 6.
constexpr int JULY = 6;
constexpr int SEPTEMBER = 8;
constexpr int OCTOBER = 9;
constexpr int32_t END_CHECK_PERIOD = 17;
constexpr int32_t OFFSEASON_TRADES_PERIOD = 21;
constexpr int32_t FREE_AGENT_PERIOD = 1;
constexpr int32_t CONTRACT_PERIOD = 14;
constexpr int32_t MONEY_PERIOD = 5;
constexpr int32_t DRAFT_SIGNING_PERIOD = 22;

// Events the handler posts; all queued but 42.
enum : uint16_t {
  EVENT_DRAFT_OPENS = 40,
  EVENT_DRAFT_DONE = 41,
  EVENT_DEADLINE = 42,
  EVENT_RATING = 43,
  EVENT_ALL_STARS = 44,
  EVENT_ALL_STARS_DONE = 45,
  EVENT_CHAMPION = 46,
  EVENT_PLAYOFFS_SOON = 47,
  EVENT_FRANCHISE_OVER = 48,
  EVENT_USER_GAME = 55,
  EVENT_ROOKIES = 56,
  EVENT_FREE_AGENCY = 57,
  EVENT_YEAR_END = 58,
};

void post(uint16_t type, bool immediate, const int32_t* argument = nullptr) {
  // The argument is attached only when a node came back; without one it is dropped silently.
  EventNode* node = EVMGR_post(type, immediate);
  if (node && argument) node->SetData(argument, sizeof *argument);
}

int monthOf(uint16_t day) {
  int month = 0;
  DATE_toymd(day, nullptr, &month, nullptr, nullptr);
  return month;
}

int yearOf(uint16_t day) {
  int year = 0;
  DATE_toymd(day, &year, nullptr, nullptr, nullptr);
  return year;
}

constexpr int32_t TIER_BOUNDS[] = {3999, 5999, 7499, 9499};

}  // namespace

double Franchise_HallOfFameScore(int32_t ruleLevel, int32_t points, int32_t seconds) {
  // Rule level 2 gives a factor of 1.0. At level 3, 1000 points and 2 seconds score 1.05 x 1060 =
  // 1113.
  return (ruleLevel * 0.05 + 0.9) * (double(points) + 30.0 * seconds);
}

int32_t Franchise_RatingTier(int32_t points) {
  // The tier is the number of bounds reached, each bound included: 6000 points reach 3999 and
  // 5999, which gives 2.
  int32_t tier = 0;
  for (int32_t bound : TIER_BOUNDS)
    if (points >= bound) ++tier;
  return tier;
}

int32_t Franchise_InsertIntoHallOfFame(std::vector<LeagueGMHallOfFameRecord>* entries,
                                       const LeagueGMHallOfFameRecord& entry) {
  if (!entries) return -1;
  // The list has to be sorted from the highest score down. Because the comparison is strict, an
  // equal score stays ahead of the new one: with 90, 70, 50 a new 70 takes place 2 and the 50
  // drops out. An empty list gives -1, so the list never grows.
  const auto below = std::find_if(entries->begin(), entries->end(),
                                  [&](const LeagueGMHallOfFameRecord& e) { return e.scor < entry.scor; });
  if (below == entries->end()) return -1;
  const int32_t place = int32_t(below - entries->begin());
  // Moving from the end upwards copies each entry before it is overwritten. The assignment copies
  // the index too, so the slot's own index is saved and put back.
  for (int32_t i = int32_t(entries->size()) - 1; i > place; --i) {
    const int32_t index = (*entries)[i].index;
    (*entries)[i] = (*entries)[i - 1];
    (*entries)[i].index = index;
  }
  const int32_t index = (*entries)[place].index;
  (*entries)[place] = entry;
  (*entries)[place].index = index;
  return place;
}

int32_t Franchise_PlayoffRank(int32_t resultCode) {
  // Two runs of codes share the same ranks: 7..9 give 0..2 and 11..14 give 0..3, so 9 and 13 both
  // rank 2. The champion's 10 lies between them and ranks above both with 4; other codes give -1.
  if (resultCode >= 7 && resultCode <= 9) return resultCode - 7;
  if (resultCode == 10) return 4;
  if (resultCode >= 11 && resultCode <= 14) return resultCode - 11;
  return -1;
}

int32_t Franchise_PlayoffValue(int32_t resultCode) {
  // The value is the rank plus one throughout, so a code outside 7..14 gives 0 here and not -1.
  if (resultCode >= 7 && resultCode <= 9) return resultCode - 6;
  if (resultCode == 10) return 5;
  if (resultCode >= 11 && resultCode <= 14) return resultCode - 10;
  return 0;
}

int32_t FranchiseCalendar::Teams() const { return std::min(league->teamCount, int32_t(LEAGUE_MAX_TEAMS)); }

// The entry is an index into the league's team list, not a team id, and is not range-checked here;
// callers keep it within 0 .. Teams()-1.
bool FranchiseCalendar::UserControlled(int32_t entry) const { return league->computerFlags[entry] == 0; }

bool FranchiseCalendar::OnCalendarEvent(int32_t type) {
  switch (type) {
    case 1: EvaluateFreeAgents(); break;
    case 2:
      for (int32_t i = 0; i < Teams(); ++i) {
        // The user's contracts are only aged, since re-signing is left to the user; the computer
        // teams go through ResignPlayers instead.
        if (UserControlled(i))
          work->AgeContracts(league->teams[i]);
        else
          work->ResignPlayers(league->teams[i]);
      }
      break;
    case 3: work->RetireAndAge(); break;
    case 4:
      post(EVENT_PLAYOFFS_SOON, false);
      AdvancePhase();
      break;
    case 5: MoneyDay(); break;
    case 8: FirstPlayoffRound(); break;
    case 9: AdvancePhase(); break;
    case 10: PlayoffRoundStep(); break;
    case 11: {
      const int32_t argument = 1;
      post(EVENT_DEADLINE, true, &argument);
      break;
    }
    case 12: post(EVENT_ALL_STARS, false); break;
    case 13: post(EVENT_ALL_STARS_DONE, false); break;
    case 14: work->ProcessContracts(league->currentDay); break;
    case 15: post(EVENT_FREE_AGENCY, false); break;
    case 16: post(EVENT_ROOKIES, false); break;
    case 17: CheckEndOfFranchise(); break;
    case 18:
      for (int32_t i = 0; i < Teams(); ++i) {
        if (UserControlled(i))
          work->UserDraftStep(league->teams[i]);
        else
          work->SignDraftPicks(league->teams[i]);
      }
      break;
    case 19:
      // The draft opens: the computer teams draft the day before they sign their picks (period 18).
      post(EVENT_DRAFT_OPENS, false);
      work->RunDraft();
      break;
    case 20: post(EVENT_DRAFT_DONE, false); break;
    case 21: work->RunCpuTrades(); break;
    case 22: SignOneTeamsPicks(); break;
    // These types are known but have no work, so they answer true, unlike an unknown type.
    case 6:
    case 7: break;
    default: return false;
  }
  return true;
}

void FranchiseCalendar::EvaluateFreeAgents() {
  // With wanted left at 0, outside the regular season and outside July from the playoffs on, the
  // loop below never runs and no random number is drawn.
  int32_t wanted = 0;
  if (league->phase == LEAGUE_PHASE_REGULAR_SEASON)
    wanted = FREE_AGENT_DRAWS_REGULAR;
  else if (league->phase >= LEAGUE_PHASE_PLAYOFFS && monthOf(league->currentDay) == JULY)
    wanted = FREE_AGENT_DRAWS_OFFSEASON;
  const int32_t bound = Teams();
  if (bound <= 0) return;
  int32_t missed = 0;
  // Only a computer team counts as a hit, and the same team can be drawn again for a later one.
  // The miss counter restarts after each hit, so the limit applies to misses in a row.
  for (int32_t hits = 0; hits < wanted;) {
    const int32_t entry = work->DrawTeam(bound);
    if (entry < 0 || entry >= bound || UserControlled(entry)) {
      if (++missed >= FRANCHISE_MAX_MISSED_DRAWS) {
        PRINT_print(PRINT_GENERAL, "FranchiseCalendar::EvaluateFreeAgents - no computer team after %d draws\n",
                    int(missed));
        return;
      }
      continue;
    }
    missed = 0;
    work->EvaluateFreeAgents(league->teams[entry]);
    ++hits;
  }
}

void FranchiseCalendar::MoneyDay() {
  work->BeginMoneyDay();
  for (int32_t i = 0; i < Teams(); ++i) {
    const bool user = UserControlled(i);
    // Computer teams spend their points before the day's money is worked out; the user's points
    // are left alone.
    if (!user) work->SpendUpgradePoints(league->teams[i]);
    work->DailyMoney(league->teams[i], user);
  }
  work->EndMoneyDay();
}

void FranchiseCalendar::FirstPlayoffRound() {
  // A round other than 0 means the playoffs have already started, so a repeated period cannot
  // score the season or write the first round twice. FranchiseNewSeasonTask sets the round back to
  // 0.
  if (league->playoffRound != 0) return;
  work->RecordRegularSeasonAccomplishments();
  work->StartPlayoffs();
  // The round is set only after StartPlayoffs returns. The phase step then has to lead from 2 to
  // 3, because PlayoffRoundStep ignores every phase but the playoffs.
  league->playoffRound = 1;
  AdvancePhase();
}

void FranchiseCalendar::PlayoffRoundStep() {
  if (league->phase != LEAGUE_PHASE_PLAYOFFS) return;
  int32_t champion = -1;
  // Everything below runs only on the day the final is decided.
  if (!work->PlayoffRoundStep(&champion)) return;
  post(EVENT_CHAMPION, false, &champion);
  work->PickAwards(league->seasonYear);
  const uint16_t today = league->currentDay;
  // The larger of the two days keeps the period from ending before it starts when the league's
  // last day has already passed.
  work->WritePeriod(today, std::max(today, league->lastDay), OFFSEASON_TRADES_PERIOD);
  uint16_t julyEnd = 0;
  // Days of the month count from 0 as well, so 30 is the 31st: season 2003 gives 31 July 2004.
  DATE_fromymd(&julyEnd, league->seasonYear + 1, JULY, 30);
  work->WritePeriod(today, julyEnd, FREE_AGENT_PERIOD);
  work->WritePeriod(today, today, CONTRACT_PERIOD);
  // This comes last because leaving the playoffs phase scores the playoff accomplishments and
  // writes tomorrow's end check.
  AdvancePhase();
}

void FranchiseCalendar::AfterGame(const FranchiseGame& game, int32_t userTeam) {
  work->TakeGateMoney(game.home, game.away, game.strength);
  // A draw counts as a win for neither side. A strength of 1.0 or more is passed as a sell-out,
  // and only for the home team.
  work->UpdateMorale(game.home, game.awayGoals < game.homeGoals, game.strength >= 1.0f);
  work->UpdateMorale(game.away, game.homeGoals < game.awayGoals, false);
  if (userTeam >= 0 && (userTeam == game.home || userTeam == game.away)) post(EVENT_USER_GAME, false, &game.row);
}

void FranchiseCalendar::AdvancePhase() {
  switch (league->phase) {
    case LEAGUE_PHASE_REGULAR_SEASON: league->phase = LEAGUE_PHASE_REGULAR_SEASON_OVER; break;
    case LEAGUE_PHASE_REGULAR_SEASON_OVER: league->phase = LEAGUE_PHASE_PLAYOFFS; break;
    case LEAGUE_PHASE_PLAYOFFS: {
      // The phase changes before the scoring, so another call would go on to the next phase and
      // not score the playoffs again.
      league->phase = FRANCHISE_PHASE_PLAYOFFS_OVER;
      work->RecordPlayoffAccomplishments();
      const uint16_t tomorrow = uint16_t(league->currentDay + 1);
      work->WritePeriod(tomorrow, tomorrow, END_CHECK_PERIOD);
      break;
    }
    case FRANCHISE_PHASE_PLAYOFFS_OVER: league->phase = FRANCHISE_PHASE_OFFSEASON_DONE; break;
    default: break;
  }
}

void FranchiseCalendar::CheckEndOfFranchise() {
  post(EVENT_YEAR_END, false);
  // A season count of 20 makes the last year 2003 + 20 = 2023. In other years the year-end event
  // is all that happens.
  if (yearOf(league->currentDay) != FRANCHISE_FIRST_YEAR + league->GetSeasonCount()) return;
  league->phase = LEAGUE_PHASE_SEASON_OVER;
  post(EVENT_FRANCHISE_OVER, false);
  int32_t points = 0, seconds = 0, ruleLevel = 0;
  work->ReadUserRecord(&points, &seconds, &ruleLevel);
  // The tier depends on the points alone, while the hall of fame score below also uses the second
  // count and the rule level.
  const int32_t tier = Franchise_RatingTier(points);
  post(EVENT_RATING, false, &tier);
  work->EnterHallOfFame(Franchise_HallOfFameScore(ruleLevel, points, seconds));
}

void FranchiseCalendar::SignOneTeamsPicks() {
  for (int32_t i = 0; i < Teams(); ++i) {
    // The first computer team in list order that still holds picks is served, then the method
    // returns, so each call handles one team at most. A team left with picks comes up again on the
    // next call.
    if (UserControlled(i) || !work->OwnsDraftPicks(league->teams[i])) continue;
    work->SignDraftPicks(league->teams[i]);
    return;
  }
}

// Period 22's span: 1 September to 1 October of the year after the day's year.
void Franchise_DraftSigningSpan(uint16_t day, uint16_t* start, uint16_t* end) {
  const int year = yearOf(day) + 1;
  // Day 0 is the first of the month: a day in October 2003 gives 1 September to 1 October 2004.
  DATE_fromymd(start, year, SEPTEMBER, 0);
  DATE_fromymd(end, year, OCTOBER, 0);
}

int FranchiseNewSeasonTask::Step() {
  // A second call does nothing, so the periods are not written twice.
  if (done) return 0;
  done = true;
  league->phase = LEAGUE_PHASE_REGULAR_SEASON;
  league->playoffRound = 0;
  const uint16_t today = league->currentDay;
  int dayYear = 0, month = 0, dayOfMonth = 0;
  DATE_toymd(today, &dayYear, &month, &dayOfMonth, nullptr);
  uint16_t yearOn = 0;
  // The money period ends on the same month and day one year on: from 8 October 2003 it runs to 8
  // October 2004.
  DATE_fromymd(&yearOn, dayYear + 1, month, dayOfMonth);
  LeagueCalendarWriter writer;
  writer.WritePeriod(today, yearOn, MONEY_PERIOD);
  LeagueSeasonCommon::BuildCalendar(today, year);
  uint16_t start = 0, end = 0;
  Franchise_DraftSigningSpan(today, &start, &end);
  writer.WritePeriod(start, end, DRAFT_SIGNING_PERIOD);
  RosterBrain_RefreshAllDraftPicks();
  LeagueTeamInfoWriter teams;
  // A cleared status of 0 lies outside the result codes, so until a new result is stored a team
  // has playoff rank -1 and value 0.
  for (int32_t i = 0; i < league->teamCount && i < LEAGUE_MAX_TEAMS; ++i) teams.SetContField(league->teams[i], 0);
  PRINT_print(PRINT_GENERAL, "FranchiseNewSeasonTask::Step - season %d starts\n", int(year));
  return 0;
}
