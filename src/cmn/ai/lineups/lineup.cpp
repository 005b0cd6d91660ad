/*
 * Fills one table with player handles and fixed codes for both teams, seen from a focus team, and
 * hands out its entries by index. LINEUP_Build gathers a situation and passes it to
 * LINEUP_BuildFrom, which marks the table unset, writes the groups and turns what is left into -1.
 * The order of the writes matters, because bench lists, faceoff entries and fallbacks read entries
 * written before them. The table and the latch are shared state: a build replaces the whole table,
 * and a set latch affects one build.
 */
#include "cmn/ai/lineups/lineup.h"

#include <algorithm>
#include <iterator>

#include "cmn/ai/lineups/recent_actors.h"
#include "platform/math/runtime_rand.h"

namespace {

// Differs from -1, which means that no player was found, so a step can tell an entry still open
// from one already decided.
constexpr int32_t kUnset = -2;
constexpr int kRandomGroup = 8;
// Draws before a random group gives up on a team with too few players left.
constexpr int kMaxRandomDraws = 256;

int32_t table[LINEUP_ENTRIES];
uint8_t latch = 0;

// The last two indexes of a team are its goalies: 38 % 20 = 18 is one, 25 % 20 = 5 is not.
bool IsGoalie(int32_t handle) { return handle >= 0 && handle % 20 >= 18; }

// Codes from 40 upwards also stand in the table, so the upper limit keeps them from being taken
// for players.
int TeamOfHandle(int32_t handle) { return handle >= 0 && handle < 40 ? handle / 20 : -1; }

const LineupTeam* TeamOf(const LineupSituation& s, int32_t handle) {
  const int t = TeamOfHandle(handle);
  return t < 0 ? nullptr : &s.teams[t];
}

int32_t OffIceOf(const LineupSituation& s, int32_t handle) {
  const LineupTeam* team = TeamOf(s, handle);
  return team ? team->offIce[handle % 20] : 0;
}

bool Holds(const int32_t* list, int count, int32_t handle) { return std::find(list, list + count, handle) != list + count; }

bool IsSkaterHandle(int32_t handle) { return handle >= 0 && handle < 40 && !IsGoalie(handle); }

// A goalie of the team for position 0 when a list holds none: the first of
// 20t + 18 and 20t + 19 who is off the ice.
int32_t OffIceGoalie(const LineupTeam& team, int t) {
  for (int index : {18, 19})
    if (team.offIce[index] != 0) return 20 * t + index;
  return -1;
}

// The last goalie among positions [first, count), -1 when none.
int LastGoalieAt(const int32_t* list, int first, int count) {
  int found = -1;
  for (int k = first; k < count; ++k)
    if (IsGoalie(list[k])) found = k;
  return found;
}

// The first on-ice occupant of the team who is not its slot-0 goalie and not
// in the skip list, else the first unused line player.
int32_t Fallback(const LineupTeam& team, const int32_t* skip, int skipCount) {
  for (int32_t occupant : team.occupants) {
    // The occupants are packed at the front, so the first -1 ends the list.
    if (occupant == -1) break;
    if (occupant == team.slots[0] || Holds(skip, skipCount, occupant)) continue;
    return occupant;
  }
  // Searches the table as filled so far, so moving a write in LINEUP_BuildFrom can change which
  // player this finds.
  return LINEUP_FirstUnusedLinePlayer(team, table);
}

// The slot's occupant, else the fallback.
int32_t SlotOrFallback(const LineupTeam& team, int slot) {
  return team.slots[slot] != -1 ? team.slots[slot] : Fallback(team, nullptr, 0);
}

// Faceoff players a, b, c (indices into the team's three) into entries at,
// keeping skaters; the others fall back to an occupant not already named.
void FaceoffEntries(const LineupTeam& team, const int* which, int count, int firstEntry, int32_t alsoSkip0,
                    int32_t alsoSkip1) {
  // All named skaters are entered before a gap is filled, so the fallback for the first entry
  // already knows the players of the later ones.
  for (int k = 0; k < count; ++k) {
    const int32_t player = team.faceoffPlayers[which[k]];
    if (IsSkaterHandle(player)) table[firstEntry + k] = player;
  }
  for (int k = 0; k < count; ++k) {
    if (table[firstEntry + k] != kUnset) continue;
    // Two extra handles plus the other entries have to fit in five places, which limits count to
    // 4.
    int32_t skip[5] = {alsoSkip0, alsoSkip1, -1, -1, -1};
    int n = 2;
    for (int j = 0; j < count; ++j)
      if (j != k) skip[n++] = table[firstEntry + j];
    table[firstEntry + k] = Fallback(team, skip, n);
  }
}

void WriteSlots(const LineupTeam& team, int firstEntry, bool fallback) {
  // The same slot order as entries 11 to 15 of the focus team.
  static constexpr int kOrder[5] = {4, 3, 5, 1, 2};
  for (int k = 0; k < 5; ++k)
    table[firstEntry + k] = fallback ? SlotOrFallback(team, kOrder[k]) : team.slots[kOrder[k]];
}

void WriteBench(const LineupSituation& s, int t, int firstEntry) {
  // These are the focus team's featured players, whichever team's bench is written. They have to
  // be in the table before the first bench list is made.
  const int32_t exclusions[8] = {table[5], table[10], table[30], table[11], table[12], table[13], table[14], table[15]};
  LINEUP_BenchList(s.teams[t], t, exclusions, 8, table + firstEntry);
}

void WriteRandom(const LineupSituation& s, int t, RuntimeRandom& random, int firstEntry) {
  LINEUP_RandomPlayers(s.teams[t], t, random, table + firstEntry);
}

// The first player with the bit wins. The caller chooses the answer for no match: 0 for entries
// 147 and 148, -1 for entry 238.
int32_t RosterBitPlayer(const LineupTeam& team, int t, uint32_t bit, int32_t none) {
  for (int index = 0; index < LINEUP_TEAM_PLAYERS; ++index)
    if (team.rosterWord[index] & bit) return index + 20 * t;
  return none;
}

// The team's 18 skaters in order without the one named (17 entries).
void WriteSkaters(int t, int32_t without, int firstEntry) {
  int k = 0;
  // The limit of 17 matters when the named player is not among these skaters: the last one is then
  // dropped, so a list from entry 130 ends at 146 and leaves 147 intact.
  for (int index = 0; index < 18 && k < 17; ++index) {
    const int32_t handle = 20 * t + index;
    if (handle != without) table[firstEntry + k++] = handle;
  }
}

// Sorts the team into three groups by comparing where each player is with his placement, then
// writes the first two as pairs and the third as a list with a goalie in front.
void WriteOffIceLists(const LineupSituation& s, int t) {
  const LineupTeam& team = s.teams[t];
  int32_t arriving[6], leaving[6], resting[LINEUP_TEAM_PLAYERS];
  int arrivingCount = 0, leavingCount = 0, restingCount = 0;
  for (int index = 0; index < LINEUP_TEAM_PLAYERS; ++index) {
    const int32_t handle = 20 * t + index;
    const int32_t office = team.offIce[index], placement = team.placement[index];
    // A goalie takes a place among the leaving players but is stored as -1, so the count of pairs
    // is kept.
    if (office == 0 && placement == 1 && leavingCount < 6) leaving[leavingCount++] = index >= 18 ? -1 : handle;
    const bool seated = office == 1 || office == 2;
    if (seated && placement == 0 && arrivingCount < 6) arriving[arrivingCount++] = handle;
    if (seated && placement == 1) resting[restingCount++] = handle;
  }
  if (const int k = LastGoalieAt(arriving, 0, arrivingCount); k >= 0) std::swap(arriving[0], arriving[k]);
  // Only complete pairs are written: three leaving and two arriving players give two pairs.
  const int written = std::min(leavingCount, arrivingCount);
  for (int k = 0; k < written; ++k) {
    table[177 + k] = arriving[k];
    table[183 + k] = leaving[k];
  }
  if (const int k = LastGoalieAt(resting, 0, restingCount); k >= 0) {
    std::swap(resting[0], resting[k]);
  } else {
    // Without a resting goalie the first place is given to one who is off the ice, or to -1,
    // replacing the skater who stood there. The count is raised to 1 so that the place is written
    // even for an empty list.
    resting[0] = OffIceGoalie(team, t);
    restingCount = std::max(restingCount, 1);
  }
  // Further goalies are blanked, so only the first place can hold one.
  for (int k = 1; k < restingCount; ++k)
    if (IsGoalie(resting[k])) resting[k] = -1;
  for (int k = 0; k < std::min(restingCount, LINEUP_BENCH_LIST); ++k) table[190 + k] = resting[k];
}

void WriteFightEntries(const LineupSituation& s, int focus) {
  if (!s.fight) {
    table[75] = table[94] = table[240] = table[167] = table[168] = -1;
    return;
  }
  const int32_t a = s.fighterA, b = s.fighterB;
  table[75] = a;
  table[94] = b;
  // Replaces the player given to the build by the focus team's fighter. With fighters 4 and 27 and
  // focus team 1, entry 5 becomes 27 and entry 240 becomes 4. Bench lists written before this call
  // excluded the earlier player, later ones exclude the fighter.
  table[5] = focus == 1 ? b : a;
  table[240] = focus == 1 ? a : b;
  int32_t first = a, second = b;
  if (s.fightExchange) std::swap(first, second);
  // Entries 167 and 168 name the fighters only for an exchange or with the second flag, and the
  // exchange swaps them.
  if (!s.fightExchange && !s.fightSecondFlag) first = second = -1;
  table[167] = second;
  table[168] = first;
}

int32_t LastTouchedEntry(const LineupSituation& s) {
  const int32_t toucher = s.lastPuckToucher;
  if (toucher >= 0 && !IsGoalie(toucher)) return toucher;
  for (const LineupTeam& team : s.teams)
    for (int32_t occupant : team.occupants) {
      if (occupant == -1) break;
      // Compares with the goalies in entries 73 and 92, so both have to be written first.
      if (occupant != table[73] && occupant != table[92]) return occupant;
    }
  return -1;
}

// Makes entry 171 a player of the whistled player's team. With whistle player 23 and puck owner 5,
// an entry of 31 stays because it is on team 1 already, while an entry of 9 becomes 23.
void ApplySceneKind24(const LineupSituation& s) {
  const int32_t player = s.whistlePlayer;
  if (player < 0) return;
  const int team = TeamOfHandle(player);
  if (s.puckOwner >= 0 && TeamOfHandle(s.puckOwner) == team)
    table[171] = s.puckOwner;
  else if (TeamOfHandle(table[171]) != team)
    table[171] = player;
}

}  // namespace

// Handle 0 is a real player, so empty seats and line places have to start at -1.
LineupTeam::LineupTeam() {
  std::fill(std::begin(benchSeats), std::end(benchSeats), -1);
  for (auto& line : lines) std::fill(std::begin(line), std::end(line), -1);
}

void LINEUP_BenchList(const LineupTeam& team, int teamIndex, const int32_t* exclusions, int exclusionCount,
                      int32_t out[LINEUP_BENCH_LIST]) {
  int count = 0;
  for (int32_t seated : team.benchSeats) {
    if (count == LINEUP_BENCH_LIST) break;
    // An empty seat is skipped and does not end the search, so the result is packed without gaps.
    if (seated == -1 || seated == team.slots[0] || Holds(team.slots + 1, 6, seated) ||
        Holds(exclusions, exclusionCount, seated))
      continue;
    out[count++] = seated;
  }
  std::fill(out + count, out + LINEUP_BENCH_LIST, -1);
  // The first place is meant for a goalie. Place 8 is looked at first, then the last goalie in
  // places 1 to 7; if there is none in place 0 either, that place is overwritten by a goalie off
  // the ice or by -1.
  if (IsGoalie(out[8])) {
    std::swap(out[0], out[8]);
  } else if (const int k = LastGoalieAt(out, 1, 8); k >= 0) {
    std::swap(out[0], out[k]);
  } else if (!IsGoalie(out[0])) {
    out[0] = OffIceGoalie(team, teamIndex);
  }
}

// Draws distinct skaters who are not in off-ice state 4 and pads the rest with -1. Repeats also
// use up draws, so adding or moving a call changes the later random results for the same seed.
void LINEUP_RandomPlayers(const LineupTeam& team, int teamIndex, RuntimeRandom& random, int32_t out[8]) {
  int found = 0;
  for (int draw = 0; draw < kMaxRandomDraws && found < kRandomGroup; ++draw) {
    const int index = random.Next() % 18;
    const int32_t handle = 20 * teamIndex + index;
    if (team.offIce[index] == 4 || Holds(out, found, handle)) continue;
    out[found++] = handle;
  }
  std::fill(out + found, out + kRandomGroup, -1);
}

// Counts n from 0 through two sources in turn, the penalty records and then the players in off-ice
// state 3.
int32_t LINEUP_PenalisedPlayer(const LineupSituation& s, int teamIndex, int n) {
  int counted = 0;
  for (const LineupPenalty& p : s.penalties) {
    if (!p.kind || p.team != teamIndex || p.severity == 16 || TeamOfHandle(p.player) < 0 || IsGoalie(p.player))
      continue;
    const int32_t office = OffIceOf(s, p.player);
    // Players in state 3 are left to the second loop, so nobody is counted in both. With records
    // for 4 and 7, and 7 in state 3, n = 0 gives 4 and n = 1 gives 7.
    if (office == 3 || office == 4) continue;
    if (counted++ == n) return p.player;
  }
  const LineupTeam& team = s.teams[teamIndex];
  for (int index = 0; index < LINEUP_TEAM_PLAYERS; ++index)
    if (team.offIce[index] == 3 && counted++ == n) return 20 * teamIndex + index;
  return -1;
}

// Finds the two highest ratings outside the current line in one pass. The comparisons are strict,
// so ratings of 70, 80 and 80 make the first 80 the best and the second the runner-up.
int32_t LINEUP_BestOffLine(const LineupTeam& team, int teamIndex, bool second) {
  const int32_t* line = team.lines[std::clamp(team.currentLine, 0, LINEUP_LINES - 1)];
  int32_t best = -1, runnerUp = -1;
  int bestRating = -1, runnerUpRating = -1;
  for (int index = 0; index < LINEUP_TEAM_PLAYERS; ++index) {
    const int32_t handle = 20 * teamIndex + index;
    if (Holds(line, LINEUP_LINE_SLOTS, handle)) continue;
    // A player in off-ice state 1 counts as 0, so he is chosen only when nobody with a higher
    // rating is left.
    const int rating = team.offIce[index] == 1 ? 0 : team.rating14[index];
    if (rating > bestRating) {
      runnerUp = best;
      runnerUpRating = bestRating;
      best = handle;
      bestRating = rating;
    } else if (rating > runnerUpRating) {
      runnerUp = handle;
      runnerUpRating = rating;
    }
  }
  return second ? runnerUp : best;
}

int32_t LINEUP_FirstUnusedLinePlayer(const LineupTeam& team, const int32_t entries[LINEUP_ENTRIES]) {
  for (int line = 0; line < 4; ++line)
    for (int32_t handle : team.lines[line])
      if (handle != -1 && !Holds(entries, LINEUP_ENTRIES, handle)) return handle;
  return -1;
}

void LINEUP_BuildFrom(const LineupSituation& s, int focusTeam, int player, int sceneKind, RuntimeRandom& random) {
  // Focus numbers outside 0 and 1 are clamped, so both team references below are valid.
  const int f = focusTeam < 0 ? 0 : (focusTeam > 1 ? 1 : focusTeam);
  const int o = 1 - f;
  const LineupTeam& F = s.teams[f];
  const LineupTeam& O = s.teams[o];
  std::fill(std::begin(table), std::end(table), kUnset);
  LINEUP_ClearShotLatch();
  table[235] = LINEUP_BestOffLine(O, o, false);
  table[30] = s.storyTeamPlayer[f];
  table[55] = s.storyTeamPlayer[f];
  table[5] = player >= 0 ? player : 1;
  table[10] = F.goaliePartner == F.goalieToPlay ? -1 : F.goaliePartner;
  table[11] = F.slots[4];
  table[12] = F.slots[3];
  table[13] = F.slots[5];
  table[14] = F.slots[1];
  table[15] = F.slots[2];
  table[56] = LINEUP_GetActor(LINEUP_PAIR_SECOND);
  table[8] = F.slots[0];
  // Names the other goalie of the pair: with 38 in slot 0 of team 1 this is 39, and with an empty
  // slot it is 38.
  table[9] = F.slots[0] == 20 * f + 18 ? 20 * f + 19 : 20 * f + 18;
  table[34] = O.slots[0];
  WriteSlots(O, 36, true);
  table[16] = 42 + f;
  WriteBench(s, f, 17);
  for (int n = 0; n < 3; ++n) table[27 + n] = LINEUP_PenalisedPlayer(s, f, n);
  table[242] = LINEUP_GetInjured();
  table[35] = O.slots[0] == 20 * o + 18 ? 20 * o + 19 : 20 * o + 18;
  table[41] = 42 + o;
  WriteBench(s, o, 42);
  for (int n = 0; n < 3; ++n) table[52 + n] = LINEUP_PenalisedPlayer(s, o, n);
  table[57] = 42;
  WriteBench(s, 0, 58);
  WriteSlots(s.teams[0], 68, false);
  table[73] = s.teams[0].goalieToPlay;
  table[74] = s.teams[0].slots[6];
  table[76] = 43;
  WriteBench(s, 1, 77);
  WriteSlots(s.teams[1], 87, false);
  table[92] = s.teams[1].goalieToPlay;
  table[93] = s.teams[1].slots[6];
  table[95] = 40;
  table[96] = 41;
  table[97] = 46;
  WriteRandom(s, 0, random, 98);
  WriteRandom(s, 0, random, 106);
  WriteRandom(s, 1, random, 114);
  WriteRandom(s, 1, random, 122);
  // Entries 147 and 148 have to be known before the skater lists, which leave these two players
  // out.
  table[147] = RosterBitPlayer(F, f, 0x100, 0);
  table[148] = RosterBitPlayer(O, o, 0x100, 0);
  WriteSkaters(f, table[147], 130);
  WriteSkaters(o, table[148], 243);
  table[0] = s.teams[random.Next() & 1].slots[4];
  {
    const int t = random.Next() & 1;
    table[1] = s.teams[t].slots[0] != -1 ? s.teams[t].slots[0] : s.teams[1 - t].slots[0];
  }
  for (int k = 0; k < 3; ++k) table[2 + k] = s.results[k];
  WriteRandom(s, f, random, 151);
  WriteRandom(s, o, random, 159);
  // Clears the range before the resting list is written, because that list can be shorter than its
  // places.
  for (int k = 190; k <= 203; ++k) table[k] = -1;
  WriteOffIceLists(s, f);
  static constexpr int kFocusFaceoff[2] = {1, 2};
  FaceoffEntries(F, kFocusFaceoff, 2, 6, table[5], table[8]);
  static constexpr int kOtherFaceoff[3] = {0, 1, 2};
  FaceoffEntries(O, kOtherFaceoff, 3, 31, table[34], -1);
  for (int t = 0; t < 2; ++t) {
    table[149 + t] = -1;
    // There is no early exit, so the highest index with the mark is kept.
    for (int index = 0; index < LINEUP_TEAM_PLAYERS; ++index)
      if (s.teams[t].tyingGoal[index]) table[149 + t] = 20 * t + index;
  }
  WriteFightEntries(s, f);
  table[200] = LINEUP_GetActor(LINEUP_SHOT_GOALIE);
  table[201] = LINEUP_GetActor(LINEUP_SHOT_SHOOTER);
  table[233] = LINEUP_BestOffLine(F, f, false);
  table[234] = LINEUP_BestOffLine(F, f, true);
  table[236] = LINEUP_BestOffLine(O, o, true);
  table[170] = s.penaltyShotPlayer;
  table[169] = s.teams[1 - (s.sideByte & 1)].goalieToPlay;
  table[171] = LastTouchedEntry(s);
  for (int k = 0; k < 4; ++k) table[173 + k] = LINEUP_GetActor(LINEUP_NET_DISLODGER + k);
  {
    // In a shootout the side byte names the team directly, otherwise the opposite team is taken.
    const int side = s.shootout ? (s.sideByte & 1) : 1 - (s.sideByte & 1);
    table[202] = s.teams[side].faceoffPlayers[0];
    table[203] = s.teams[side].goalieToPlay;
    table[204] = 42 + side;
    WriteBench(s, side, 205);
    // Looks one attempt ahead: after attempt 6, next is 7, so team 1 shoots with list place (7 /
    // 2) % 5 = 3. A stored index of 20 or more gives -1.
    const int next = s.shootoutAttempt + 1;
    const int shooterTeam = next & 1;
    const uint8_t shooter = s.teams[shooterTeam].shootoutShooters[(next / 2) % 5];
    table[215] = shooter < 20 ? 20 * shooterTeam + shooter : -1;
    table[216] = s.teams[1 - side].goalieToPlay;
    table[217] = 42 + (1 - side);
    WriteBench(s, 1 - side, 218);
  }
  // Indexes of team 0 are equal to their handles, so they need no offset.
  for (int k = 0; k < 5; ++k) table[228 + k] = s.teams[0].shootoutShooters[k];
  table[238] = RosterBitPlayer(F, f, 0x200, -1);
  table[241] = -1;
  // The limit on draws ends the search even if the generator keeps returning the player in entry
  // 5; the entry then stays -1.
  for (int draw = 0; draw < kMaxRandomDraws; ++draw) {
    const int32_t handle = 20 * f + random.Next() % 18;
    if (handle != table[5]) {
      table[241] = handle;
      break;
    }
  }
  for (int t = 0; t < 2; ++t)
    for (int k = 0; k < 5; ++k) table[261 + 5 * t + k] = s.teams[t].actorKeyHolders[k];
  std::replace(std::begin(table), std::end(table), kUnset, -1);
  // The latch is used up by this build even when there is no story player. Otherwise the story
  // player goes to the front of the other team's penalised players: 24, 31, -1 with story player
  // 28 becomes 28, 24, 31, and the focus team's three are cleared.
  if (latch) {
    latch = 0;
    const int32_t story = LINEUP_GetStoryPlayer();
    if (story != -1) {
      table[54] = table[53];
      table[53] = table[52];
      table[52] = story;
      table[27] = table[28] = table[29] = -1;
    }
  }
  // Comes last because it corrects entry 171, which was filled above.
  if (sceneKind == 24) ApplySceneKind24(s);
}

void LINEUP_Build(int focusTeam, int player, int sceneKind) {
  LineupSituation situation;
  LINEUP_Gather(&situation);
  LINEUP_BuildFrom(situation, focusTeam, player, sceneKind, RUNTIME_randgenerator());
}

int32_t LINEUP_GetEntry(int index) { return index >= 0 && index < LINEUP_ENTRIES ? table[index] : -1; }

void LINEUP_SetLatch() { latch = 1; }

void LINEUP_SetSecondPlayer(int32_t handle) {
  // Changes the current table at once; the pair is passed on as well because the next build fills
  // entry 56 from LINEUP_GetActor again.
  table[56] = handle;
  LINEUP_SetPlayerPair(LINEUP_GetActor(LINEUP_PAIR_FIRST), handle);
}

// A static table starts with zeros, which would read as handle 0, so this has to run before
// entries are read ahead of the first build.
void LINEUP_Reset() {
  std::fill(std::begin(table), std::end(table), -1);
  latch = 0;
}
