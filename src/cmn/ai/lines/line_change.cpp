#include "cmn/ai/lines/line_change.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>

#include "cmn/ai/actors/actor.h"
#include "cmn/ai/events/game_events.h"
#include "cmn/ai/flow/game_clock.h"
#include "cmn/ai/flow/game_flow.h"
#include "cmn/ai/flow/stoppage.h"
#include "cmn/ai/game_setup.h"
#include "cmn/ai/lines/line_settings.h"
#include "cmn/ai/lines/line_sort.h"
#include "cmn/ai/match_teams.h"
#include "cmn/ai/milestone/milestone.h"
#include "cmn/ai/state/match_state.h"
#include "cmn/feng_support/ingame_menus.h"
#include "platform/app/game_main.h"
#include "platform/runtime/print.h"

namespace {

// The players of a line record as the set-up names them: jersey, first and
// last name, written into a fixed text so that a line change allocates nothing.
struct LineNames {
  char text[LINECHG_LINE_SLOTS * 80] = {};
};

LineNames lineNames(int team, const int32_t* record) {
  LineNames names;
  size_t used = 0;
  for (int slot = 0; slot < LINECHG_LINE_SLOTS && used < sizeof names.text; ++slot) {
    if (record[slot] < 0) continue;
    const GameSetupPlayer& entry = g_GameSetup.data.teams[team].players[record[slot] % GAMESETUP_TEAM_PLAYERS];
    // The explicit lengths stop at the end of each name field, so a name that fills its array
    // without a terminator is not read past.
    const int n = std::snprintf(names.text + used, sizeof names.text - used, " #%d %.*s %.*s", ROSTER_Jersey(entry),
                                static_cast<int>(strnlen(entry.firstName, sizeof entry.firstName)), entry.firstName,
                                static_cast<int>(strnlen(entry.lastName, sizeof entry.lastName)), entry.lastName);
    // snprintf returns the length it wanted to write, so an entry that was cut off moves used to
    // the buffer size or beyond and the loop condition ends the list.
    if (n > 0) used += static_cast<size_t>(n);
  }
  return names;
}

constexpr int kNoByte = -1;
constexpr int kEntries = 13;
constexpr int kHeroEntry = 12;
constexpr int kStartingGoalieByte = 52;
constexpr int kExtraAttackerBytes[2] = {36, 37};
constexpr int kFirstShooterByte = 54;
constexpr int kShooters = 5;
constexpr int kFallbackSkaters = 18;
// The same bytes as the defence columns of entries 0 to 2 in kLineBytes, so the two tables have to
// change together.
constexpr int kDefencePairBytes[3][2] = {{12, 13}, {14, 15}, {16, 17}};
// A pulled goalie waits until he is farther than blue line + 960 from his net.
constexpr float kPullDistanceZ = -2276;
constexpr int32_t kHeroLineEnergy = 3300;

// Line bytes by entry and slot 0-5 (goalie, two defence, three forwards),
// offsets into the team record's line block.
constexpr int kLineBytes[kEntries][6] = {
    {52, 12, 13, 0, 1, 2},     {53, 14, 15, 3, 4, 5},       {-1, 16, 17, 6, 7, 8},       {-1, -1, -1, 9, 10, 11},
    {-1, 21, 22, 18, 19, 20},  {-1, 26, 27, 23, 24, 25},    {-1, 30, 31, 28, 29, -1},    {-1, 34, 35, 32, 33, -1},
    {-1, 40, 41, 38, 39, -1},  {-1, 44, 45, 42, 43, -1},    {-1, 47, 48, -1, 46, -1},    {-1, 50, 51, -1, 49, -1},
    {-1, 62, 63, 59, 60, 61},
};

// Line-choice weights by rating place: leading, tied, trailing.
constexpr int kWeights[3][4] = {{40, 30, 20, 10}, {40, 35, 15, 10}, {50, 40, 5, 5}};

// The current line, the goalie in net and the deferred pull are the team
// object's; this keeps whether a line was set yet and the counts.
struct TeamLines {
  bool lineSet = false;
  int announcements = 0;
  int messages = 0;
  uint8_t block[GAMESETUP_LINE_BLOCK_BYTES] = {};
};

TeamLines teams[2];
// The team-lines block: two teams x five lines x seven handles.
int32_t lineRecords[2][LINECHG_LINES][LINECHG_LINE_SLOTS];
bool lineChoiceSwitch = true;
bool fatigueSwitch = true;

// Runs before the number is used as an index into the two-team arrays.
bool validTeam(int team, const char* function) {
  if (team == 0 || team == 1) return true;
  PRINT_print(PRINT_GENERAL, "%s - no team %d\n", function, team);
  return false;
}

int onIce(int team) { return MATCH_GetCoach(team).skatersOnIce; }

bool strengthsDiffer() { return !GAME_IsEvenStrength(); }

// The handle a line byte names; -1 for no byte or a byte naming no player of
// the team (the set-up's bytes hold indexes 0 to 19).
int handleAt(int team, int byte) {
  if (byte < 0) return -1;
  int index = g_GameSetup.data.teams[team].lines[byte];
  // With twenty players a team, index 7 of team 1 gives 1 * 20 + 7 = 27.
  return index < SKATER_TEAM_PLAYERS ? team * SKATER_TEAM_PLAYERS + index : -1;
}

bool available(int handle) {
  const Skater* record = SKATER_Get(handle);
  if (!record || handle >= SKATER_PLAYERS) return false;
  return record->penaltyCount == 0 && record->placementStatus != 3 && record->placementStatus != 4 &&
         !record->injured && record->shiftState != 2;
}

bool inEarlierSlots(const int32_t* line, int slot, int handle) {
  return std::find(line, line + slot, handle) != line + slot;
}

// Only the slots before this one are compared, so a line has to be filled from slot 0 upwards. The
// test for -1 comes first because an empty earlier slot would otherwise count as a match.
bool acceptable(const int32_t* line, int slot, int handle) {
  return handle >= 0 && !inEarlierSlots(line, slot, handle) && available(handle);
}

// Takes the lowest acceptable index among the first 18, without regard to position.
int fallback(int team, const int32_t* line, int slot) {
  for (int i = 0; i < kFallbackSkaters; ++i) {
    int handle = team * SKATER_TEAM_PLAYERS + i;
    if (acceptable(line, slot, handle)) return handle;
  }
  return -1;
}

int entryFor(int team, int line, int slot) {
  if (slot == 0) return 0;
  if (line == LINECHG_HERO_LINE) return kHeroEntry;
  const int d = onIce(team), e = onIce(1 - team);
  if (d == e) return line;
  if (d == 5 && e < 5) return line + 4;
  if (d == 4 && e < 4) return line + 6;
  if (d == 4 && e > 4) return line + 8;
  if (d == 3 && e > 3) return line + 10;
  return -1;
}

int pick(int team, int line, int slot, const int32_t* record) {
  int entry = entryFor(team, line, slot);
  // A row without a byte for this slot means that the situation does not use it, so the slot stays
  // empty instead of being filled from another row.
  if (entry < 0 || entry >= kEntries || kLineBytes[entry][slot] == kNoByte) return -1;
  // The search keeps the slot and moves through the rows, wrapping from 12 to 0, so a missing
  // forward is first replaced by one named for the same slot elsewhere.
  for (int tries = 0; tries < kEntries; ++tries, entry = (entry + 1) % kEntries) {
    int byte = kLineBytes[entry][slot];
    if (byte == kNoByte) continue;
    int handle = handleAt(team, byte);
    if (acceptable(record, slot, handle)) return handle;
  }
  return fallback(team, record, slot);
}

// Slot number 6 makes all six earlier slots count as taken, so the extra attacker is not someone
// already on the line.
int extraAttacker(int team, const int32_t* line) {
  for (int byte : kExtraAttackerBytes) {
    int handle = handleAt(team, byte);
    if (acceptable(line, 6, handle)) return handle;
  }
  return fallback(team, line, 6);
}

// At 4 on 4 the best forward by set 0 goes to slot 4 and the second to slot 3;
// at 3 on 3 only the best stays, in slot 4.
void trimForwards(int32_t* line, int skaters) {
  // With averages 70, 85 and 78 in slots 3, 4 and 5, a team of four skaters ends with the 85 in
  // slot 4, the 78 in slot 3 and slot 5 empty. An empty slot rates 0 if its lookup gives no
  // record.
  LineSortPair forwards[3];
  for (int i = 0; i < 3; ++i) forwards[i] = {line[3 + i], LINECHG_RatingAverage(SKATER_Get(line[3 + i]), 0)};
  LINES_SortDescending(forwards, 3);
  line[4] = forwards[0].item;
  line[3] = skaters == 4 ? forwards[1].item : -1;
  line[5] = -1;
}

int scoreRow(int team) {
  int own = MATCH_GetCoach(team).score, other = MATCH_GetCoach(1 - team).score;
  return own > other ? 0 : own == other ? 1 : 2;
}

// The penalty grows with the square of the energy lost. The factor is 1/1096, the span from 3000
// to 4096, so full energy costs nothing, 3548 gives a share of one half and about 12 points, and
// 3000 costs about 50. Below that the flat 50 is at least as large as the highest weight in
// kWeights.
int fatiguePenalty(int32_t energy) {
  if (energy < 3000) return 50;
  float share = static_cast<float>(SKATER_FULL_ENERGY - energy) * 0.00091240875f;
  return FloatToInt(share * share * 50);
}

bool periodJustStarting() { return CLOCK_GetSeconds() == CLOCK_GetPeriodLength(); }

// Position 0 holds the goalie, or the extra attacker once LINECHG_SetLine has placed him there.
int playerAtGoaliePosition(int team) { return ACTOR_GetDesiredSlot(team * ACTOR_TEAM_SLOTS); }

}  // namespace

int LINES_LineChangeSetting(int team) {
  return static_cast<int>((g_GameSetup.data.teamSettings[team == 1 ? 1 : 0] >> 8) & 3);
}

int LINES_StartingLine(int team) {
  int line = static_cast<int>((g_GameSetup.data.teamSettings[team == 1 ? 1 : 0] >> 17) & 7);
  return line < LINECHG_LINES ? line : 0;
}

bool LINES_LineChoiceSwitch() { return lineChoiceSwitch; }

bool LINES_FatigueSwitch() { return fatigueSwitch; }

void LINECHG_SetSwitches(bool lineChoice, bool fatigue) {
  lineChoiceSwitch = lineChoice;
  fatigueSwitch = fatigue;
}

// Ratings of 80, 70 and 60 for numbers 0, 10 and 11 give (80 + 70 + 3 * 60) / 5 = 66 in set 1. A
// set number other than 1 reads set 0, and a missing record rates 0.
int LINECHG_RatingAverage(const Skater* record, int set) {
  if (!record) return 0;
  static constexpr int kSets[2][5] = {{0, 4, 5, 6, 8}, {0, 10, 11, 11, 11}};
  int sum = 0;
  for (int rating : kSets[set == 1 ? 1 : 0]) sum += PLAYER_GetRating(record, rating);
  return sum / 5;
}

// Fills the five lines one after another. Duplicates are prevented within a line but not between
// lines, so a player can stand in several of them.
void LINECHG_BuildLines(int team) {
  if (!validTeam(team, "LINECHG_BuildLines")) return;
  for (auto& line : lineRecords[team]) std::fill(std::begin(line), std::end(line), -1);
  const int pair = LINECHG_BestDefencePair(team);
  for (int b = 0; b < LINECHG_LINES; ++b) {
    int32_t* line = lineRecords[team][b];
    for (int s = 0; s < LINECHG_LINE_SLOTS - 1; ++s) {
      // Row 3 of kLineBytes has no defence bytes, so the fourth line borrows the pair with the
      // most energy by passing that pair's number as the line.
      const bool fourthLineDefence = b == 3 && (s == 1 || s == 2);
      line[s] = pick(team, fourthLineDefence ? pair : b, s, line);
    }
    line[6] = extraAttacker(team, line);
  }
  const int d = onIce(team);
  // Comes after the extra attacker was chosen, so a forward removed here is not picked again for
  // slot 6 of the same line.
  if (d == onIce(1 - team) && d < 5)
    for (auto& line : lineRecords[team]) trimForwards(line, d);
}

int LINECHG_LineSlot(int team, int line, int slot) {
  if ((team != 0 && team != 1) || line < 0 || line >= LINECHG_LINES || slot < 0 || slot >= LINECHG_LINE_SLOTS)
    return -1;
  return lineRecords[team][line][slot];
}

// The skaters of a line (slots 1 to 5), or with line 5 those now in the
// team's desired slots.
template <typename Visit>
void forLineSkaters(int team, int line, Visit visit) {
  // Slot 0 is left out, so the goalie does not affect a line's energy or rating.
  for (int slot = 1; slot <= 5; ++slot) {
    int handle = line == LINECHG_ON_ICE ? ACTOR_GetDesiredSlot(team * ACTOR_TEAM_SLOTS + slot)
                                        : LINECHG_LineSlot(team, line, slot);
    if (const Skater* record = handle >= 0 && handle < SKATER_PLAYERS ? SKATER_Get(handle) : nullptr) visit(*record);
  }
}

int32_t LINECHG_LineEnergy(int team, int line) {
  if (team != 0 && team != 1) return 0;
  int32_t sum = 0, count = 0;
  forLineSkaters(team, line, [&](const Skater& record) {
    sum += record.energy;
    ++count;
  });
  // The average is over the skaters found, so empty slots do not lower it. A line without skaters
  // gives 0.
  return count ? sum / count : 0;
}

// Returns a sum, not an average, so a line with an empty slot rates lower than a full one.
int LINECHG_LineRating(int team, int line, int set) {
  if (team != 0 && team != 1) return 0;
  int sum = 0;
  forLineSkaters(team, line, [&](const Skater& record) { sum += LINECHG_RatingAverage(&record, set); });
  return sum;
}

// Adds up the energy of each pair and prefers the lower number on a tie: sums of 7000, 7000 and
// 7500 give pair 2, three equal sums give pair 0.
int LINECHG_BestDefencePair(int team) {
  int32_t energy[3];
  for (int pair = 0; pair < 3; ++pair) {
    energy[pair] = 0;
    for (int byte : kDefencePairBytes[pair])
      if (const Skater* record = SKATER_Get(handleAt(team, byte))) energy[pair] += record->energy;
  }
  if (energy[2] > energy[0] && energy[2] > energy[1]) return 2;
  return energy[1] > energy[0] ? 1 : 0;
}

// Chooses a line without putting it on the ice, though it rebuilds the team's records on the way.
// The early returns go from fixed choices to special situations, and what is left is a weighted
// draw by rating place.
int LINECHG_SelectLine(int team) {
  if (!validTeam(team, "LINECHG_SelectLine")) return 0;
  if (!lineChoiceSwitch) return LINES_StartingLine(team);
  // The starting line is kept for a full team of five when line changes are off or the clock still
  // shows the whole period.
  if ((LINES_LineChangeSetting(team) == 0 || periodJustStarting()) && onIce(team) == 5) return LINES_StartingLine(team);
  // Has to come before the energies and ratings below, which read the records it fills.
  LINECHG_BuildLines(team);
  int32_t energy[4];
  LineSortPair byRating[4];
  for (int line = 0; line < 4; ++line) {
    energy[line] = LINECHG_LineEnergy(team, line);
    byRating[line] = {line, LINECHG_LineRating(team, line, 0)};
  }
  LINES_SortDescending(byRating, 4);
  // The third and fourth places are decided again by rating set 1, while the first two keep their
  // order from set 0.
  if (LINECHG_LineRating(team, byRating[2].item, 1) < LINECHG_LineRating(team, byRating[3].item, 1))
    std::swap(byRating[2], byRating[3]);
  if (strengthsDiffer()) return energy[0] < energy[1] ? 1 : 0;
  if (SKATER_IsHeroMode(team) && LINECHG_LineEnergy(team, LINECHG_HERO_LINE) > kHeroLineEnergy)
    return LINECHG_HERO_LINE;
  const int* weights = kWeights[scoreRow(team)];
  LineSortPair byWeight[4];
  int total = 0;
  for (int place = 0; place < 4; ++place) {
    int line = byRating[place].item;
    // The weight belongs to the rating place and the penalty to the line in that place, so a tired
    // top line can fall behind a rested lower one.
    int weight = weights[place] - fatiguePenalty(energy[line]);
    if (weight < 1) weight = 0;
    byWeight[place] = {line, weight};
    total += weight;
  }
  // When every line is too tired to keep a weight, the one with the most energy is chosen. This
  // also keeps the remainder below from dividing by zero.
  if (total == 0) {
    LineSortPair byEnergy[4];
    for (int line = 0; line < 4; ++line) byEnergy[line] = {line, energy[line]};
    LINES_SortDescending(byEnergy, 4);
    return byEnergy[0].item;
  }
  LINES_SortDescending(byWeight, 4);
  // The clock serves as the draw, so the same second with the same weights gives the same line.
  // With four fully rested lines, a tied score and 754 seconds, r is 754 % 100 = 54; taking off
  // the first weight of 40 leaves 14, which is below 35, so the second-rated line is chosen.
  int r = CLOCK_GetSeconds() % total;
  for (const LineSortPair& pair : byWeight) {
    if (r < pair.value) return pair.item;
    r -= pair.value;
  }
  return byWeight[0].item;
}

// Builds the records again, so the line that goes out reflects penalties and injuries at the
// moment of the call.
void LINECHG_SetLine(int team, int line, int announce) {
  if (!validTeam(team, "LINECHG_SetLine")) return;
  if (line < 0 || line >= LINECHG_LINES) {
    PRINT_print(PRINT_GENERAL, "LINECHG_SetLine - no line %d\n", line);
    return;
  }
  Coach& coach = MATCH_GetCoach(team);
  // Goalie changes pass 0 here, so they leave the change counter alone and send no line-change
  // events.
  if (announce) {
    coach.changeCounter = 0;
    ++teams[team].announcements;
  }
  LINECHG_BuildLines(team);
  if (strengthsDiffer() && onIce(team) < 6 && line > 1) line = 0;
  teams[team].lineSet = true;
  coach.currentLine = static_cast<uint8_t>(line);
  MATCH_GetOnIce(team).shiftFrames = 0;
  // The size comes from coach.lines, so that array has to keep the layout of five lines of seven
  // handles.
  std::memcpy(coach.lines, lineRecords[team], sizeof(coach.lines));
  // With the clock stopped or in a shootout the choice is only recorded, and the players in the
  // desired slots stay as they are.
  if (!CLOCK_IsStopped() && !GAME_IsShootout()) {
    const int32_t* record = lineRecords[team][line];
    const int base = team * ACTOR_TEAM_SLOTS;
    // An empty net puts the extra attacker from slot 6 into the goalie's position, which is why
    // goalieInNet has to be current before this call.
    if (coach.goalieInNet >= 0) ACTOR_SetDesiredSlot(base, record[0], ROLE_GOALIE);
    else ACTOR_SetDesiredSlot(base, record[6], ROLE_EXTRA_ATTACKER);
    for (int slot = 1; slot < ACTOR_TEAM_SLOTS; ++slot) {
      int handle = record[slot];
      // The slot number doubles as the role, and an empty slot still has to be written so that the
      // previous occupant is removed.
      ACTOR_SetDesiredSlot(base + slot, handle, handle >= 0 ? slot : ROLE_NONE);
    }
    // A change made while play is stopped is kept by the next restore.
    Milestone_RefreshTeams();
    GAMEFLOW_CloseSideMenu(team);
  }
  PRINT_print(PRINT_GENERAL, "LINECHG_SetLine - team %d puts line %d on the ice:%s\n", team, line,
              lineNames(team, lineRecords[team][line]).text);
  if (announce) {
    ZYVBC_BroadcastEvent(27, team, line, g_AD.period, CLOCK_GetSeconds());
    ZYVBC_BroadcastEvent(26, team, line, GAME_IsShootout() ? 1 : 0, GAMEFLOW_IsPlayLive() ? 1 : 0);
  }
}

// Pulls or returns the goalie according to goalieInNet, so two calls that both go through undo
// each other.
void LINECHG_ChangeLines(int team, int message) {
  if (!validTeam(team, "LINECHG_ChangeLines")) return;
  TeamLines& lines = teams[team];
  Coach& coach = MATCH_GetCoach(team);
  if (message) ++lines.messages;
  const int goalie = coach.goalieInNet;
  if (GAMEFLOW_IsPlayLive()) {
    const RoleRecord* role = SKATER_GetRole(goalie);
    // During live play a goalie whose ownZ is above the limit is only marked: the net, the lines
    // and the slots stay unchanged and the function ends here.
    if (goalie >= 0 && role && role->ownZ > kPullDistanceZ) {
      coach.pullDeferred = 1;
      return;
    }
    if (goalie < 0 && coach.pullDeferred) {
      coach.pullDeferred = 0;
      return;
    }
  }
  coach.pullDeferred = 0;
  int remembered = -1;
  if (goalie >= 0) {
    coach.goalieInNet = -1;
    // Looked up before LINECHG_SetLine replaces the occupant of position 0. The remembered goalie
    // is what allows the message further down.
    if (message && SKATER_IsGoalie(playerAtGoaliePosition(team))) remembered = goalie;
  } else {
    coach.goalieInNet = handleAt(team, kStartingGoalieByte);
  }
  PRINT_print(PRINT_GENERAL, "LINECHG_ChangeLines - team %d %s its goalie\n", team,
              coach.goalieInNet >= 0 ? "returns" : "pulls");
  const int current = lines.lineSet ? coach.currentLine : 0;
  LINECHG_SetLine(team, strengthsDiffer() ? 0 : current, 0);
  // A returning goalie or a silent pull ends here, with an earlier message cleared and no stop
  // requested.
  if (remembered < 0) {
    GAMEFLOW_ClearLineChangeMessage();
    return;
  }
  // Read again after the line was set, so while the clock runs in normal play it gives the player
  // who took the goalie's position.
  const int atGoal = playerAtGoaliePosition(team);
  if (GMIsMenuActive()) GAMEFLOW_SetLineChangeMessage(atGoal, team);
  else ZYVBC_BroadcastEvent(44, atGoal, -1, -1, -1);
  GAMEFLOW_RequestLineChangeStop();
}

void LINECHG_RebuildLines(int team) {
  if (!validTeam(team, "LINECHG_RebuildLines")) return;
  // The builder reads the set-up directly; this copy is what LINECHG_Lines hands out.
  std::memcpy(teams[team].block, g_GameSetup.data.teams[team].lines, GAMESETUP_LINE_BLOCK_BYTES);
  LINECHG_BuildLines(team);
}

int LINECHG_ShootoutShooter(int team, int index) {
  if ((team != 0 && team != 1) || index < 0 || index >= kShooters) return -1;
  int handle = handleAt(team, kFirstShooterByte + index);
  const Skater* record = SKATER_Get(handle);
  // A listed shooter passes a looser test than available: placement status 3 and shift state 2 do
  // not rule him out.
  if (record && !record->injured && record->placementStatus != 4 && record->penaltyCount == 0) return handle;
  // The other listed shooters are passed over in the search, so a replacement does not use up a
  // player who has his own turn.
  int listed[kShooters];
  for (int k = 0; k < kShooters; ++k) listed[k] = handleAt(team, kFirstShooterByte + k);
  for (int i = 0; i < kFallbackSkaters; ++i) {
    int candidate = team * SKATER_TEAM_PLAYERS + i;
    if (available(candidate) && std::find(std::begin(listed), std::end(listed), candidate) == std::end(listed))
      return candidate;
  }
  return -1;
}

int LINECHG_OpposingGoalie(int team) { return MATCH_GetCoach(team == 1 ? 0 : 1).goalieInNet; }

// Even attempts belong to team 0 and odd ones to team 1, and the shooter list starts again after
// ten. Attempt 7 is team 1 with list place 3, and attempt 12 is team 0 with place 1.
void GAMEFLOW_SetupShootoutAttempt(int attempt) {
  if (attempt < 0) return;
  ACTOR_ClearDesiredSlots();
  const int team = attempt % 2;
  const int shooter = LINECHG_ShootoutShooter(team, (attempt % 10) / 2);
  ACTOR_SetDesiredSlot(team * ACTOR_TEAM_SLOTS + 1, shooter, 4);
  GAME_SetShooter(static_cast<uint32_t>(shooter));
  const int other = 1 - team;
  ACTOR_SetDesiredSlot(other * ACTOR_TEAM_SLOTS, handleAt(other, kStartingGoalieByte), ROLE_GOALIE);
}

// The shooter is placed even when injured: who else should take the shot is
// not decided here.
void LINECHG_SetupPenaltyShot() {
  ACTOR_ClearDesiredSlots();
  const int shooter = static_cast<int>(GAME_GetShooter());
  const int team = SKATER_TeamOf(shooter);
  if (team < 0) {
    PRINT_print(PRINT_GENERAL, "LINECHG_SetupPenaltyShot - no shooter %d\n", shooter);
    return;
  }
  ACTOR_SetDesiredSlot(team * ACTOR_TEAM_SLOTS + 1, shooter, 4);
  // Uses the goalie now in net, whereas a shootout attempt takes the starting goalie from the line
  // bytes.
  ACTOR_SetDesiredSlot((1 - team) * ACTOR_TEAM_SLOTS, MATCH_GetCoach(1 - team).goalieInNet, ROLE_GOALIE);
}

int LINECHG_CurrentLine(int team) {
  if (!validTeam(team, "LINECHG_CurrentLine") || !teams[team].lineSet) return -1;
  return MATCH_GetCoach(team).currentLine;
}

bool LINECHG_GoalieInNet(int team) { return LINECHG_GetGoalieInNet(team) >= 0; }

int LINECHG_GetGoalieInNet(int team) { return team == 0 || team == 1 ? MATCH_GetCoach(team).goalieInNet : -1; }

// Changes only the coach's record; the player in position 0 follows when a line is next set.
void LINECHG_SetGoalieInNet(int team, int handle) {
  if (!validTeam(team, "LINECHG_SetGoalieInNet")) return;
  MATCH_GetCoach(team).goalieInNet = SKATER_IsGoalie(handle) && SKATER_TeamOf(handle) == team ? handle : -1;
}

bool LINECHG_PullPending(int team) { return validTeam(team, "LINECHG_PullPending") && MATCH_GetCoach(team).pullDeferred; }

int LINECHG_Announcements(int team) { return validTeam(team, "LINECHG_Announcements") ? teams[team].announcements : 0; }

int LINECHG_MessagesShown(int team) { return validTeam(team, "LINECHG_MessagesShown") ? teams[team].messages : 0; }

const uint8_t* LINECHG_Lines(int team) { return teams[team == 1 ? 1 : 0].block; }

// Reads the starting goalie bytes, so the set-up of the match has to be in place first.
void LINECHG_Reset() {
  for (int team = 0; team < 2; ++team) {
    teams[team] = TeamLines{};
    MATCH_GetCoach(team).goalieInNet = handleAt(team, kStartingGoalieByte);
    MATCH_GetCoach(team).pullDeferred = 0;
    for (auto& line : lineRecords[team]) std::fill(std::begin(line), std::end(line), -1);
  }
}
