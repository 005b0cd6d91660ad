/*
 * Fills a team's line table and keeps its dressed list, featured players and captaincy fit to
 * play. The table holds roster positions by line kind and slot; the roster itself is changed
 * through a RosterBrain, whose block other brains of the team share. A build undresses the
 * unavailable, drops unfit entries, brings the dressed to 18 skaters and 2 goalies, and then lets
 * one step per game situation fill the slots still empty. Those steps share one candidate array:
 * they count uses, score, sort and take from the front, so each depends on the list being made
 * after the last change of dressing. Positions can shift when the roster is saved and read back,
 * so entries must be carried across a save by player id.
 */
#include "cmn/leaguelogic/roster_line_builder.h"

#include <algorithm>
#include <functional>

#include "cmn/league/league_holder.h"
#include "cmn/league/records/league_player_record.h"
#include "platform/runtime/print.h"

namespace {

constexpr int32_t SKATERS_DRESSED = 18;
constexpr int32_t GOALIES_DRESSED = 2;
constexpr int32_t DEFENCE_DRESSED = 6;
// Together with DEFENCE_DRESSED this makes up SKATERS_DRESSED: 6 + 12 = 18. Change one and the
// others must follow.
constexpr int32_t FORWARDS_DRESSED = 12;
// One captain and two alternates, counted by their flags.
constexpr int32_t LEADERS = 3;
constexpr int32_t FEATURED_PLAYERS = 5;
constexpr int32_t UNDRESSED_SCORE = -100;
// Stands in for the roster position of an unavailable goalie in FillGoalies. It must never reach
// SetDressed, so the picking loop there skips it.
constexpr int32_t PLACEHOLDER_POSITION = 100;
constexpr int32_t TIRED_GOALIE_STATUS = 4;
constexpr int32_t TIRED_GOALIE_PENALTY = 30;
constexpr int32_t CREATED_BONUS = 21;
constexpr int32_t DEFENCE = 3;
constexpr int32_t GOALIE = LEAGUE_POSITION_GOALIE;

bool isForward(int32_t position) { return position >= 0 && position < DEFENCE; }
bool isSkater(int32_t position) { return position >= 0 && position < GOALIE; }

// The pickers' position orders.
enum class Picker { CENTRE, LEFT_WING, RIGHT_WING, DEFENCE };

// Rows are pickers, columns are positions 0 to 3, and anything else falls into column 4. The
// lowest penalty minus score wins: for the left wing a natural left wing at 70 gives -70, a centre
// at 78 gives 10 - 78 = -68 and a right wing at 79 gives 8 - 79 = -71, so the right wing goes
// first.
int32_t positionPenalty(Picker picker, int32_t position) {
  static constexpr int32_t PENALTY[4][5] = {
      {0, 10, 10, 70, 71}, {10, 0, 8, 50, 51}, {10, 8, 0, 50, 51}, {50, 40, 40, 0, 51}};
  const int32_t column = position >= 0 && position <= DEFENCE ? position : 4;
  return PENALTY[int(picker)][column];
}

// Dressed before undressed; among the dressed, unused before used. 0 when
// undecided, else -1 (a first) or 1.
int preCompare(const LineCandidate& a, const LineCandidate& b) {
  if (a.dressed != b.dressed) return a.dressed ? -1 : 1;
  if (a.dressed && (a.used == 0) != (b.used == 0)) return a.used == 0 ? -1 : 1;
  return 0;
}

// The result means something only when *decided comes back true, that is when exactly one of the
// two is a goalie. Two goalies or two skaters are left to the caller's next test.
bool goalieLast(const LineCandidate& a, const LineCandidate& b, bool* decided) {
  const bool ag = a.position == GOALIE, bg = b.position == GOALIE;
  *decided = ag != bg;
  return !ag;
}

// The tests run from strongest to weakest: goalies last, then dressed, then unused, and only then
// position and score. An unused defenceman therefore comes before a forward already used in the
// counted kinds.
std::function<bool(const LineCandidate&, const LineCandidate&)> positionOrder(Picker picker) {
  return [picker](const LineCandidate& a, const LineCandidate& b) {
    bool decided = false;
    const bool goalieOrder = goalieLast(a, b, &decided);
    if (decided) return goalieOrder;
    if (const int pre = preCompare(a, b)) return pre < 0;
    if (picker != Picker::DEFENCE) {
      const bool ad = a.position == DEFENCE, bd = b.position == DEFENCE;
      if (ad != bd) return !ad;
      // For a forward slot the lowest-scored defenceman comes first, which leaves the better ones
      // for the defence slots.
      if (ad) return a.score < b.score;
    }
    return positionPenalty(picker, a.position) - a.score < positionPenalty(picker, b.position) - b.score;
  };
}

// Like positionOrder for a forward slot, but with no position penalty, so centres and wings
// compete on plain score. Defencemen follow the forwards and are ranked best first. FillHero uses
// it as well.
bool threeOnFiveCentreOrder(const LineCandidate& a, const LineCandidate& b) {
  bool decided = false;
  const bool goalieOrder = goalieLast(a, b, &decided);
  if (decided) return goalieOrder;
  if (const int pre = preCompare(a, b)) return pre < 0;
  const bool ad = a.position == DEFENCE, bd = b.position == DEFENCE;
  if (ad != bd) return !ad;
  return a.score > b.score;
}

}  // namespace

RosterLineBuilder::RosterLineBuilder(int32_t team)
    : roster(new RosterBrain(team)), leagueType(RosterBrain_CurrentLeagueType()) {
  // Must be set before LoadLines, which drops entries at or beyond this count.
  playerCount = roster->GetPlayerCount();
  LoadLines();
}

RosterLineBuilder::~RosterLineBuilder() = default;

// After this, LoadLines, Reset, Validate and BuildLines still cope with the missing roster; the
// methods that use it without a test must not be called.
void RosterLineBuilder::ReleaseRoster() { roster.reset(); }

int32_t RosterLineBuilder::Entry(int32_t kind, int32_t slot) const {
  return slot >= 0 && slot < LineSlot_Count(kind) ? lines[kind][slot] : LINE_EMPTY;
}

// Only the slot is checked. The position is stored as given, and PruneLines or Validate judges it
// later.
void RosterLineBuilder::SetEntry(int32_t kind, int32_t slot, int32_t pos) {
  if (slot < 0 || slot >= LineSlot_Count(kind)) {
    PRINT_print(PRINT_GENERAL, "RosterLineBuilder::SetEntry - no slot %d of kind %d\n", int(slot), int(kind));
    return;
  }
  lines[kind][slot] = pos;
}

// GetLineEntry looks at dressed players only, so a slot whose flagged player is undressed loads as
// empty.
void RosterLineBuilder::LoadLines() {
  for (auto& kind : lines) std::fill(std::begin(kind), std::end(kind), LINE_EMPTY);
  if (!roster) return;
  for (int32_t kind = 0; kind < LINE_KINDS; ++kind)
    for (int32_t slot = 0; slot < LineSlot_Count(kind); ++slot) {
      const int32_t pos = roster->GetLineEntry(kind, slot);
      if (pos >= 0 && pos < playerCount) lines[kind][slot] = pos;
    }
}

// Empties the builder's table only; the line flags in the roster stay until StoreLines. Undressing
// does change the shared roster block at once, but it is not saved here.
int32_t RosterLineBuilder::Reset(bool undressAll) {
  for (auto& kind : lines) std::fill(std::begin(kind), std::end(kind), LINE_EMPTY);
  if (undressAll && roster)
    for (int32_t pos = 0; pos < roster->GetPlayerCount(); ++pos) roster->SetDressed(pos, 0);
  return 1;
}

void RosterLineBuilder::StoreLines() {
  // SetLineEntry does not clear the slot's flag in other rows, so without this the previous holder
  // would stay flagged beside the new one.
  roster->ClearAllLines();
  for (int32_t kind = 0; kind < LINE_KINDS; ++kind)
    for (int32_t slot = 0; slot < LineSlot_Count(kind); ++slot) roster->SetLineEntry(kind, slot, lines[kind][slot]);
}

int32_t RosterLineBuilder::CountDressedSkaters() const {
  int32_t n = 0;
  for (int32_t pos = 0; pos < roster->GetPlayerCount(); ++pos)
    n += roster->IsDressed(pos) && roster->GetPosition(pos) != GOALIE;
  return n;
}

int32_t RosterLineBuilder::CountDressedGoalies() const {
  int32_t n = 0;
  for (int32_t pos = 0; pos < roster->GetPlayerCount(); ++pos)
    n += roster->IsDressed(pos) && roster->GetPosition(pos) == GOALIE;
  return n;
}

// Counts flags, not players: someone with both flags adds 2. FillCaptains takes the alternate flag
// off the captain so that three flags mean three players.
int32_t RosterLineBuilder::CountDressedLeaders() const {
  int32_t n = 0;
  for (int32_t pos = 0; pos < roster->GetPlayerCount(); ++pos)
    if (roster->IsDressed(pos)) n += roster->IsCaptain(pos) + roster->IsAlternateCaptain(pos);
  return n;
}

bool RosterLineBuilder::Playable(int32_t pos) const { return roster->IsAvailable(pos) && roster->IsDressed(pos); }

// Returns the code of the first check that fails. The range check has to come first, because the
// later loops look players up by the table's entries without testing them again.
int32_t RosterLineBuilder::Validate() const {
  if (!roster) return ROSTER_CHECK_EMPTY_SLOT;
  for (int32_t kind = 0; kind < LINE_KINDS; ++kind)
    for (int32_t slot = 0; slot < LineSlot_Count(kind); ++slot)
      if (lines[kind][slot] < 0 || lines[kind][slot] >= ROSTER_MAX_PLAYERS) return ROSTER_CHECK_EMPTY_SLOT;
  if (CountDressedSkaters() != SKATERS_DRESSED) return ROSTER_CHECK_SKATERS;
  if (CountDressedGoalies() != GOALIES_DRESSED) return ROSTER_CHECK_GOALIES;
  for (int32_t kind = 0; kind < LINE_KINDS; ++kind) {
    if (kind == LINE_GOAL) continue;
    for (int32_t slot = 0; slot < LineSlot_Count(kind); ++slot) {
      const int32_t pos = lines[kind][slot];
      if (!isSkater(roster->GetPosition(pos)) || !Playable(pos)) return ROSTER_CHECK_LINE_PLAYER;
    }
  }
  // Catches dressed but unavailable players who stand in no line. A goalie found here also gives
  // the line player code, not the goal one.
  for (int32_t pos = 0; pos < roster->GetPlayerCount(); ++pos)
    if (roster->IsDressed(pos) && !roster->IsAvailable(pos)) return ROSTER_CHECK_LINE_PLAYER;
  for (int32_t slot = 0; slot < LineSlot_Count(LINE_GOAL); ++slot) {
    const int32_t pos = lines[LINE_GOAL][slot];
    if (roster->GetPosition(pos) != GOALIE || !Playable(pos)) return ROSTER_CHECK_GOAL;
  }
  if (CountDressedLeaders() != LEADERS) return ROSTER_CHECK_LEADERS;
  return ROSTER_CHECK_VALID;
}

// In status 4 a goalie loses 30 points, so one rated 85 scores 55 and falls behind a healthy one
// at 60. In the created-data league type a created skater gets 21 where others get 1: 70 + 21
// equals an ordinary 90 + 1.
int32_t RosterLineBuilder::BaseScore(int32_t pos) const {
  const int32_t overall = roster->GetRating(pos, RATING_OVERALL, 1, 1);
  if (roster->GetPosition(pos) == GOALIE)
    return overall - (roster->GetStatus(pos) == TIRED_GOALIE_STATUS ? TIRED_GOALIE_PENALTY : 0);
  return overall + (leagueType == LEAGUE_TYPE_CREATED_DATA && roster->IsCreatedPlayer(pos) ? CREATED_BONUS : 1);
}

// The division drops the remainder: playmaking 80 and a face rating of 70 give 80 + 17 = 97.
int32_t RosterLineBuilder::CentreScore(int32_t pos) const {
  return roster->GetPlaymakingRating(pos, 1) + roster->GetRating(pos, RATING_FACE, 1, 1) / 4;
}

int32_t RosterLineBuilder::GeneralScore(int32_t pos) const { return roster->GetCombinedRating(pos, 1); }

int32_t RosterLineBuilder::PenaltyKillScore(int32_t pos) const {
  return GeneralScore(pos) + roster->GetRating(pos, RATING_CHKG, 1, 1) - roster->GetRating(pos, RATING_PENA, 1, 1);
}

int32_t RosterLineBuilder::ShootoutScore(int32_t pos) const {
  return roster->GetRating(pos, RATING_ACCU, 1, 1) + roster->GetRating(pos, RATING_DEKG, 1, 1);
}

// Each weighted part is cut to a whole number before the sum. With the five ratings at 75 the
// parts are 52, 67, 63, 60 and 37, which gives 279. Unlike the other scores it asks for ratings
// with level 2 and flag 0.
int32_t RosterLineBuilder::FeaturedScore(int32_t pos) const {
  auto part = [&](int32_t kind, double weight) { return int32_t(weight * roster->GetRating(pos, kind, 2, 0)); };
  const int32_t sum = part(RATING_PASS, 0.7) + part(RATING_HERO, 0.9) + part(RATING_SHPW, 0.85) +
                      part(RATING_ACCU, 0.8) + part(RATING_CHKG, 0.5);
  return std::max(sum, 0);
}

bool RosterLineBuilder::UndressUnavailable() {
  bool changed = false;
  for (int32_t pos = 0; pos < roster->GetPlayerCount(); ++pos)
    if (roster->IsDressed(pos) && !roster->IsAvailable(pos)) changed = roster->SetDressed(pos, 0) || changed;
  return changed;
}

// Fit entries stay where they are, which is why the fill steps only complete a line-up and do not
// replace it.
void RosterLineBuilder::PruneLines() {
  for (int32_t kind = 0; kind < LINE_KINDS; ++kind)
    for (int32_t slot = 0; slot < LineSlot_Count(kind); ++slot) {
      int32_t& entry = lines[kind][slot];
      if (entry < 0 || entry >= roster->GetPlayerCount()) {
        entry = LINE_EMPTY;
        continue;
      }
      const bool goalie = roster->GetPosition(entry) == GOALIE;
      // The first test is true for a goalie outside the goal line and for a skater in it.
      if (goalie != (kind == LINE_GOAL) || !Playable(entry)) entry = LINE_EMPTY;
    }
}

// Brings the dressed skaters to 18. With too many, those on no even-strength line are undressed;
// with too few, defencemen are added up to 6 and then forwards up to 12. From 5 defencemen and 10
// forwards it adds one defenceman and two forwards. A shortage in one group is not made up from
// the other, so the total can stay below 18 and Validate then reports it.
void RosterLineBuilder::FillSkaters() {
  int32_t n = CountDressedSkaters();
  if (n == SKATERS_DRESSED) return;
  if (n > SKATERS_DRESSED) {
    for (int32_t pos = 0; pos < roster->GetPlayerCount(); ++pos) {
      if (!roster->IsDressed(pos) || roster->GetPosition(pos) == GOALIE) continue;
      bool slotted = false;
      // Asks the roster's own line rows, not the builder's table, and relies on the kinds from
      // LINE_SC1 to LINE_D3 being consecutive.
      for (int32_t kind = LINE_SC1; kind <= LINE_D3 && !slotted; ++kind) slotted = roster->IsOnLine(kind, pos);
      if (!slotted) roster->SetDressed(pos, 0);
    }
    // Undressing every unslotted skater can leave too few: those are made
    // up below like any other shortfall.
    n = CountDressedSkaters();
    if (n >= SKATERS_DRESSED) {
      roster->SaveAndReload();
      return;
    }
  }
  candidateCount = 0;
  int32_t d = 0, f = 0;
  for (int32_t pos = 0; pos < roster->GetPlayerCount(); ++pos) {
    const int32_t position = roster->GetPosition(pos);
    if (position == GOALIE) continue;
    // Counted before the availability test, so that the group totals cover the same dressed
    // players as n.
    if (roster->IsDressed(pos)) (position == DEFENCE ? d : f)++;
    if (!roster->IsAvailable(pos)) continue;
    candidates[candidateCount++] = {BaseScore(pos), pos, 0, roster->IsDressed(pos) ? 1 : 0, position, 0};
  }
  auto order = [](bool defenceFirst) {
    return [defenceFirst](const LineCandidate& a, const LineCandidate& b) {
      if ((a.score < 0) != (b.score < 0)) return b.score < 0;
      if (a.dressed != b.dressed) return !a.dressed;
      const bool ad = a.position == DEFENCE, bd = b.position == DEFENCE;
      if (ad != bd) return defenceFirst ? ad : !ad;
      return a.score > b.score;
    };
  };
  LineCandidate* end = candidates + candidateCount;
  std::stable_sort(candidates, end, order(true));
  for (LineCandidate* c = candidates; c < end && d < DEFENCE_DRESSED && n < SKATERS_DRESSED; ++c) {
    if (c->dressed || c->position != DEFENCE) continue;
    roster->SetDressed(c->pos, 1);
    // The candidate is a copy and does not see the roster change. The mark has to be set here, or
    // the next sort would still treat the player as undressed.
    c->dressed = 1;
    ++n, ++d;
  }
  std::stable_sort(candidates, end, order(false));
  for (LineCandidate* c = candidates; c < end && f < FORWARDS_DRESSED && n < SKATERS_DRESSED; ++c) {
    if (c->dressed || !isForward(c->position)) continue;
    roster->SetDressed(c->pos, 1);
    c->dressed = 1;
    ++n, ++f;
  }
  roster->SaveAndReload();
}

// With three dressed, the lowest-scored dressed goalie is undressed; with one, the best undressed
// goalie is dressed. Unavailable goalies enter with the score -100 and the placeholder position
// and are passed over, so fewer than two may end up dressed.
void RosterLineBuilder::FillGoalies() {
  const int32_t g = CountDressedGoalies();
  if (g == GOALIES_DRESSED) return;
  candidateCount = 0;
  for (int32_t pos = 0; pos < roster->GetPlayerCount(); ++pos) {
    if (roster->GetPosition(pos) != GOALIE) continue;
    const bool available = roster->IsAvailable(pos);
    candidates[candidateCount++] = {available ? BaseScore(pos) : UNDRESSED_SCORE,
                                    available ? pos : PLACEHOLDER_POSITION, 0, roster->IsDressed(pos) ? 1 : 0,
                                    GOALIE, 0};
  }
  LineCandidate* end = candidates + candidateCount;
  const bool undress = g > GOALIES_DRESSED;
  std::stable_sort(candidates, end, [undress](const LineCandidate& a, const LineCandidate& b) {
    if (a.pos == PLACEHOLDER_POSITION || b.pos == PLACEHOLDER_POSITION) return a.score > b.score;
    if (a.dressed != b.dressed) return undress ? a.dressed > b.dressed : a.dressed < b.dressed;
    return undress ? a.score < b.score : a.score > b.score;
  });
  int32_t changes = undress ? g - GOALIES_DRESSED : GOALIES_DRESSED - g;
  for (LineCandidate* c = candidates; c < end && changes > 0; ++c) {
    if (c->pos == PLACEHOLDER_POSITION || c->dressed != (undress ? 1 : 0)) continue;
    roster->SetDressed(c->pos, undress ? 0 : 1);
    --changes;
  }
  roster->SaveAndReload();
}

// Needs the final dressing and order of the roster, because it copies both. Undressed players are
// listed too, with a score that keeps them behind.
void RosterLineBuilder::MakeCandidates() {
  candidateCount = 0;
  for (int32_t pos = 0; pos < roster->GetPlayerCount(); ++pos) {
    const bool dressed = roster->IsDressed(pos);
    candidates[candidateCount++] = {dressed ? BaseScore(pos) : UNDRESSED_SCORE, pos, 0, dressed ? 1 : 0,
                                    roster->GetPosition(pos), 0};
  }
}

// Only the given kinds are counted, so someone on an even-strength line is still unused for a
// power play.
void RosterLineBuilder::CountUses(std::initializer_list<int32_t> kinds) {
  // Putting the list back in roster order makes the stable sorts that follow settle ties by the
  // lower position, whatever order the previous step left.
  std::stable_sort(candidates, candidates + candidateCount,
                   [](const LineCandidate& a, const LineCandidate& b) { return a.pos < b.pos; });
  for (int32_t i = 0; i < candidateCount; ++i) {
    LineCandidate& c = candidates[i];
    c.used = 0;
    for (int32_t kind : kinds)
      for (int32_t slot = 0; slot < LineSlot_Count(kind); ++slot) c.used += lines[kind][slot] == c.pos;
  }
}

template <typename Score>
void RosterLineBuilder::ScoreAll(Score score) {
  for (int32_t i = 0; i < candidateCount; ++i)
    candidates[i].score = candidates[i].dressed ? score(candidates[i].pos) : UNDRESSED_SCORE;
}

bool RosterLineBuilder::Filled(int32_t kind, int32_t slot) const {
  return lines[kind][slot] >= 0 && lines[kind][slot] < ROSTER_MAX_PLAYERS;
}

// A slot already filled is skipped without using up a candidate: with the middle of three slots
// filled, the first two candidates take the outer ones. It takes whoever the sort put next, even
// someone already used when no unused player is left.
void RosterLineBuilder::TakeInTurn(std::initializer_list<std::pair<int32_t, int32_t>> slots) {
  int32_t next = 0;
  for (const auto& [kind, slot] : slots) {
    if (slot < 0 || Filled(kind, slot) || next >= candidateCount) continue;
    lines[kind][slot] = candidates[next].pos;
    ++candidates[next].used;
    ++next;
  }
}

// Scores are not computed here: it uses the base scores from MakeCandidates, so it must run before
// a skater step overwrites them through ScoreAll.
void RosterLineBuilder::FillGoal() {
  CountUses({LINE_GOAL});
  std::stable_sort(candidates, candidates + candidateCount, [](const LineCandidate& a, const LineCandidate& b) {
    if ((a.position == GOALIE) != (b.position == GOALIE)) return a.position == GOALIE;
    if (a.dressed != b.dressed) return a.dressed > b.dressed;
    if (a.used != b.used) return a.used < b.used;
    return a.score > b.score;
  });
  auto fits = [&](int32_t i) {
    return i < candidateCount && candidates[i].position == GOALIE && candidates[i].used == 0;
  };
  const bool firstEmpty = !Filled(LINE_GOAL, 0);
  if (firstEmpty && fits(0)) {
    lines[LINE_GOAL][0] = candidates[0].pos;
    ++candidates[0].used;
  }
  // If the first slot was empty, candidate 0 was meant for it and the second slot looks at
  // candidate 1; otherwise candidate 0 is still free.
  const int32_t second = firstEmpty ? 1 : 0;
  if (!Filled(LINE_GOAL, 1) && fits(second)) lines[LINE_GOAL][1] = candidates[second].pos;
}

// One count covers all seven kinds, so a dressed skater is not repeated while an unused one
// remains. The list is sorted again for each forward slot because every pick changes who is used.
// Slot 1 is the centre, 0 the left wing and 2 the right wing.
void RosterLineBuilder::FillEvenStrength() {
  CountUses({LINE_SC1, LINE_SC2, LINE_SC3, LINE_SC4, LINE_D1, LINE_D2, LINE_D3});
  LineCandidate* end = candidates + candidateCount;
  for (int32_t kind = LINE_SC1; kind <= LINE_SC4; ++kind) {
    ScoreAll([&](int32_t pos) { return CentreScore(pos); });
    std::stable_sort(candidates, end, positionOrder(Picker::CENTRE));
    TakeInTurn({{kind, 1}});
    ScoreAll([&](int32_t pos) { return GeneralScore(pos); });
    std::stable_sort(candidates, end, positionOrder(Picker::LEFT_WING));
    TakeInTurn({{kind, 0}});
    std::stable_sort(candidates, end, positionOrder(Picker::RIGHT_WING));
    TakeInTurn({{kind, 2}});
  }
  ScoreAll([&](int32_t pos) { return GeneralScore(pos); });
  std::stable_sort(candidates, end, positionOrder(Picker::DEFENCE));
  TakeInTurn({{LINE_D1, 0}, {LINE_D1, 1}, {LINE_D2, 0}, {LINE_D2, 1}, {LINE_D3, 0}, {LINE_D3, 1}});
}

// The defence slots 3 and 4 are filled before the forwards, so a strong forward can be taken
// there: a wing at 95 gives 40 - 95 = -55 and comes before a defenceman at 54.
void RosterLineBuilder::FillFiveOnFour() {
  CountUses({LINE_5PP1, LINE_5PP2});
  LineCandidate* end = candidates + candidateCount;
  ScoreAll([&](int32_t pos) { return GeneralScore(pos); });
  std::stable_sort(candidates, end, positionOrder(Picker::DEFENCE));
  TakeInTurn({{LINE_5PP1, 3}, {LINE_5PP1, 4}, {LINE_5PP2, 3}, {LINE_5PP2, 4}});
  ScoreAll([&](int32_t pos) { return CentreScore(pos); });
  std::stable_sort(candidates, end, positionOrder(Picker::CENTRE));
  TakeInTurn({{LINE_5PP1, 1}, {LINE_5PP2, 1}});
  ScoreAll([&](int32_t pos) { return GeneralScore(pos); });
  std::stable_sort(candidates, end, positionOrder(Picker::LEFT_WING));
  TakeInTurn({{LINE_5PP1, 0}, {LINE_5PP2, 0}});
  std::stable_sort(candidates, end, positionOrder(Picker::RIGHT_WING));
  TakeInTurn({{LINE_5PP1, 2}, {LINE_5PP2, 2}});
}

void RosterLineBuilder::FillFourOnFour() {
  CountUses({LINE_4PP1, LINE_4PP2});
  LineCandidate* end = candidates + candidateCount;
  ScoreAll([&](int32_t pos) { return GeneralScore(pos); });
  std::stable_sort(candidates, end, positionOrder(Picker::DEFENCE));
  TakeInTurn({{LINE_4PP1, 2}, {LINE_4PP1, 3}, {LINE_4PP2, 2}, {LINE_4PP2, 3}});
  ScoreAll([&](int32_t pos) { return CentreScore(pos); });
  std::stable_sort(candidates, end, positionOrder(Picker::CENTRE));
  TakeInTurn({{LINE_4PP1, 1}, {LINE_4PP2, 1}});
  ScoreAll([&](int32_t pos) { return GeneralScore(pos); });
  std::stable_sort(candidates, end, positionOrder(Picker::LEFT_WING));
  TakeInTurn({{LINE_4PP1, 0}, {LINE_4PP2, 0}});
}

void RosterLineBuilder::FillFourPenaltyKill() {
  CountUses({LINE_4PK1, LINE_4PK2});
  LineCandidate* end = candidates + candidateCount;
  ScoreAll([&](int32_t pos) { return PenaltyKillScore(pos); });
  std::stable_sort(candidates, end, positionOrder(Picker::DEFENCE));
  // Both units draw on one sorted list, the first unit before the second, so the two best go to
  // LINE_4PK1.
  TakeInTurn({{LINE_4PK1, 2}, {LINE_4PK1, 3}, {LINE_4PK2, 2}, {LINE_4PK2, 3}});
  // Here the wing slot is filled before the centre, under the same score. A centre more than 10
  // points above the best left wing can therefore be taken for the wing first.
  std::stable_sort(candidates, end, positionOrder(Picker::LEFT_WING));
  TakeInTurn({{LINE_4PK1, 0}, {LINE_4PK2, 0}});
  std::stable_sort(candidates, end, positionOrder(Picker::CENTRE));
  TakeInTurn({{LINE_4PK1, 1}, {LINE_4PK2, 1}});
}

void RosterLineBuilder::FillThreePenaltyKill() {
  CountUses({LINE_3PK1, LINE_3PK2});
  LineCandidate* end = candidates + candidateCount;
  ScoreAll([&](int32_t pos) { return PenaltyKillScore(pos); });
  std::stable_sort(candidates, end, positionOrder(Picker::DEFENCE));
  TakeInTurn({{LINE_3PK1, 1}, {LINE_3PK1, 2}, {LINE_3PK2, 1}, {LINE_3PK2, 2}});
  std::stable_sort(candidates, end, threeOnFiveCentreOrder);
  TakeInTurn({{LINE_3PK1, 0}, {LINE_3PK2, 0}});
}

// Counts uses in the extra slots alone, so both players may also stand on other lines.
void RosterLineBuilder::FillExtra() {
  CountUses({LINE_EXTRA});
  ScoreAll([&](int32_t pos) { return CentreScore(pos); });
  std::stable_sort(candidates, candidates + candidateCount, positionOrder(Picker::CENTRE));
  TakeInTurn({{LINE_EXTRA, 0}, {LINE_EXTRA, 1}});
}

// Has no position penalty, so defencemen compete with forwards on score alone. Being dressed is
// tested before being a goalie, which puts a dressed goalie ahead of an undressed skater.
void RosterLineBuilder::FillShootout() {
  CountUses({LINE_SHOOTOUT});
  ScoreAll([&](int32_t pos) { return ShootoutScore(pos); });
  std::stable_sort(candidates, candidates + candidateCount, [](const LineCandidate& a, const LineCandidate& b) {
    if (a.dressed != b.dressed) return a.dressed > b.dressed;
    if ((a.position == GOALIE) != (b.position == GOALIE)) return b.position == GOALIE;
    if ((a.used == 0) != (b.used == 0)) return a.used == 0;
    return a.score > b.score;
  });
  TakeInTurn({{LINE_SHOOTOUT, 0}, {LINE_SHOOTOUT, 1}, {LINE_SHOOTOUT, 2}, {LINE_SHOOTOUT, 3}, {LINE_SHOOTOUT, 4}});
}

// Rewrites the flag of dressed skaters only; goalies and undressed players keep theirs, so a
// reader must also test for dressed.
void RosterLineBuilder::MarkFeatured() {
  struct Ranked {
    int32_t score, pos;
  };
  Ranked ranked[ROSTER_MAX_PLAYERS];
  int32_t count = 0;
  for (int32_t pos = 0; pos < roster->GetPlayerCount(); ++pos)
    if (roster->IsDressed(pos) && roster->GetPosition(pos) != GOALIE) ranked[count++] = {FeaturedScore(pos), pos};
  std::stable_sort(ranked, ranked + count, [](const Ranked& a, const Ranked& b) { return a.score > b.score; });
  for (int32_t i = 0; i < count; ++i) roster->SetFeatured(ranked[i].pos, i < FEATURED_PLAYERS ? 1 : 0);
}

// Fills the five slots in passes that ask for less each time: featured forwards and then any
// forward for slots 0 to 2, featured skaters and then any skater for 3 and 4, and last any skater
// for whatever is still empty. MarkFeatured must run first, because the passes read its flags.
void RosterLineBuilder::FillHero() {
  CountUses({LINE_HERO});
  MarkFeatured();
  LineCandidate* end = candidates + candidateCount;
  ScoreAll([&](int32_t pos) { return GeneralScore(pos); });
  // Each empty slot of the list takes the first candidate the test accepts.
  auto pass = [&](std::initializer_list<int32_t> slots, auto accepts) {
    for (int32_t slot : slots) {
      if (Filled(LINE_HERO, slot)) continue;
      for (LineCandidate* c = candidates; c < end; ++c)
        if (c->used == 0 && c->dressed && accepts(*c)) {
          lines[LINE_HERO][slot] = c->pos;
          ++c->used;
          break;
        }
    }
  };
  auto featuredAvailable = [&](const LineCandidate& c) {
    return roster->IsAvailable(c.pos) && roster->IsFeatured(c.pos);
  };
  std::stable_sort(candidates, end, threeOnFiveCentreOrder);
  pass({0, 1, 2}, [&](const LineCandidate& c) { return isForward(c.position) && featuredAvailable(c); });
  pass({0, 1, 2}, [](const LineCandidate& c) { return isForward(c.position); });
  std::stable_sort(candidates, end, positionOrder(Picker::DEFENCE));
  pass({3, 4}, [&](const LineCandidate& c) { return isSkater(c.position) && featuredAvailable(c); });
  pass({3, 4}, [](const LineCandidate& c) { return isSkater(c.position); });
  pass({0, 1, 2, 3, 4}, [](const LineCandidate& c) { return isSkater(c.position); });
  auto isCentre = [&](int32_t slot) { return Filled(LINE_HERO, slot) && roster->GetPosition(lines[LINE_HERO][slot]) == 0; };
  if (isCentre(1)) return;
  // Moves a centre into the middle slot, looking at slot 0 before slot 2: centre, left wing, right
  // wing becomes left wing, centre, right wing.
  const int32_t from = isCentre(0) ? 0 : isCentre(2) ? 2 : -1;
  if (from >= 0) std::swap(lines[LINE_HERO][1], lines[LINE_HERO][from]);
}

// Reuses the candidate array with other meanings: used marks a captaincy flag already held and
// spare holds the RATING_HERO value. It must follow the line steps, since their scores and counts
// are lost here.
void RosterLineBuilder::FillCaptains() {
  candidateCount = 0;
  for (int32_t pos = 0; pos < roster->GetPlayerCount(); ++pos) {
    const bool flagged = roster->IsCaptain(pos) || roster->IsAlternateCaptain(pos);
    candidates[candidateCount++] = {0, pos, flagged ? 1 : 0, roster->IsDressed(pos) ? 1 : 0, roster->GetPosition(pos),
                                    roster->GetRating(pos, RATING_HERO, 1, 1)};
  }
  LineCandidate* end = candidates + candidateCount;
  std::stable_sort(candidates, end, [](const LineCandidate& a, const LineCandidate& b) {
    if ((a.position == GOALIE) != (b.position == GOALIE)) return b.position == GOALIE;
    if (a.dressed != b.dressed) return a.dressed > b.dressed;
    if (a.used != b.used) return a.used > b.used;
    return a.spare > b.spare;
  });
  int32_t captain = -1;
  // Keeps the first dressed captain in sorted order and clears the flag of everyone else.
  for (LineCandidate* c = candidates; c < end; ++c) {
    if (roster->IsCaptain(c->pos) && c->dressed && captain < 0)
      captain = c->pos;
    else
      roster->SetCaptainFlag(c->pos, 0);
  }
  const bool appointed = captain < 0;
  // Flagged players sort before the rest, so a dressed alternate becomes captain ahead of a skater
  // with a higher RATING_HERO but no flag.
  if (appointed && candidateCount > 0 && candidates[0].dressed && candidates[0].position != GOALIE) {
    captain = candidates[0].pos;
    roster->SetCaptainFlag(captain, 1);
  }
  if (captain >= 0) roster->SetAlternateFlag(captain, 0);
  int32_t alternates = 0;
  for (LineCandidate* c = candidates; c < end; ++c) {
    if (roster->IsAlternateCaptain(c->pos) && c->dressed && alternates < 2)
      ++alternates;
    else
      roster->SetAlternateFlag(c->pos, 0);
  }
  // Candidate 0 has just been made captain when one was appointed, so the search starts after him.
  for (LineCandidate* c = candidates + (appointed ? 1 : 0); c < end && alternates < 2; ++c) {
    if (!c->dressed || c->position == GOALIE || c->pos == captain || roster->IsAlternateCaptain(c->pos)) continue;
    roster->SetAlternateFlag(c->pos, 1);
    ++alternates;
  }
}

// Returns the check code of the table. One that passes after the dressing steps returns early and
// leaves the line rows as they are; otherwise the result is stored and saved even when its code is
// not valid.
int32_t RosterLineBuilder::BuildLines() {
  if (!roster) return ROSTER_CHECK_EMPTY_SLOT;
  // Comes before the dressing steps, so that an unavailable player does not count towards the 18
  // and 2.
  const bool undressed = UndressUnavailable();
  PruneLines();
  // The saves of the dressing steps read the roster back in its stored order:
  // the line table follows its players by id.
  int32_t ids[LINE_KINDS][LINE_MAX_SLOTS];
  for (int32_t kind = 0; kind < LINE_KINDS; ++kind)
    for (int32_t slot = 0; slot < LINE_MAX_SLOTS; ++slot)
      ids[kind][slot] = Filled(kind, slot) ? roster->GetPlayerId(lines[kind][slot]) : -1;
  FillSkaters();
  FillGoalies();
  playerCount = roster->GetPlayerCount();
  for (int32_t kind = 0; kind < LINE_KINDS; ++kind)
    for (int32_t slot = 0; slot < LINE_MAX_SLOTS; ++slot) {
      const int32_t pos = ids[kind][slot] < 0 ? -1 : roster->FindPositionById(ids[kind][slot]);
      lines[kind][slot] = pos < 0 ? LINE_EMPTY : pos;
    }
  if (Validate() == ROSTER_CHECK_VALID) {
    // Undressing the unavailable is kept even when nothing else changes.
    if (undressed) roster->SaveAndReload();
    return ROSTER_CHECK_VALID;
  }
  // The dressing steps may have undressed players who still hold a slot, so the table is pruned a
  // second time.
  PruneLines();
  MakeCandidates();
  FillGoal();
  FillEvenStrength();
  FillFiveOnFour();
  FillFourOnFour();
  FillFourPenaltyKill();
  FillThreePenaltyKill();
  FillExtra();
  FillShootout();
  FillHero();
  FillCaptains();
  // Taken before the save, while the table's positions still match the roster's order.
  const int32_t code = Validate();
  StoreLines();
  roster->SaveAndReload();
  return code;
}

// Makes the best available goalie the starter. If the starter at 82 is in status 4 he scores 52,
// and a backup at 70 replaces him. With no available goalie, or the best one already starting,
// nothing is changed.
int32_t RosterLineBuilder::RepickStartingGoalie() {
  int32_t best = -1, bestScore = 0;
  for (int32_t pos = 0; pos < roster->GetPlayerCount(); ++pos) {
    if (roster->GetPosition(pos) != GOALIE || !roster->IsAvailable(pos)) continue;
    const int32_t score = BaseScore(pos);
    // The test for best < 0 lets the first goalie in even with a negative score, and the strict
    // comparison leaves a tie with the lower position.
    if (best < 0 || score > bestScore) best = pos, bestScore = score;
  }
  if (best < 0 || lines[LINE_GOAL][0] == best) return Validate();
  // Undressing the goalies and emptying their slots makes BuildLines choose both again; with the
  // slots left filled, FillGoal would keep the old order.
  for (int32_t slot = 0; slot < LineSlot_Count(LINE_GOAL); ++slot) {
    if (Filled(LINE_GOAL, slot)) roster->SetDressed(lines[LINE_GOAL][slot], 0);
    lines[LINE_GOAL][slot] = LINE_EMPTY;
  }
  return BuildLines();
}
