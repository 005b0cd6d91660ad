/*
 * Turns the match state, an event payload and random draws into the small integer parameters and
 * index of a presentation script request. STORY_EvalVariable checks the script number, then
 * calculate takes a fresh PresentationView from the current reader, wraps the payload and switches
 * on the number. Most cases just map values, but some post sounds, set a lineup flag or rewrite
 * the payload. A few depend on the calculators state kept between calls, so the order in which
 * scripts are evaluated can change their results.
 */
#include "cmn/storyteller2/presentation_args.h"

#include <algorithm>
#include <cstring>

#include "audio/cues/cue_state.h"
#include "audio/cues/play_cues.h"
#include "audio/cues/situation_cues.h"
#include "cmn/ai/game_setup.h"
#include "cmn/ai/lineups/lineup.h"
#include "cmn/ai/penalties/penalty_box.h"
#include "cmn/ai/state/match_state.h"
#include "cmn/storyteller2/story_teller.h"
#include "net/play/comm.h"
#include "platform/math/rand.h"
#include "platform/runtime/print.h"

namespace {

// The calculators' state that lasts from one presentation to the next.
struct CalculatorState {
  // Script 13 picks a random starting point the first time it runs; this marks that it has done
  // so.
  bool cycleSeeded = false;
  int32_t cycle = 0;
  // The last value given by script 44. The initial -1 equals no possible draw, so the first one is
  // accepted whatever it is.
  int32_t sixWay = -1;
  // Stored by script 82 and read back by script 81.
  int32_t shooterSide = 0;
  // Kept at 0 or 1, because script 80 indexes with it and with 1 minus it.
  int32_t penaltyTeam = 0;
};
CalculatorState calculators;

constexpr int32_t kPresentationSound = 231;
constexpr int32_t kOptionBit11 = 1 << 11;

void readMatch(PresentationView* out) {
  *out = PresentationView{};
  const CueMatchView& match = AUDIO_CueMatch();
  for (int team = 0; team < 2; ++team) {
    const CueTeamView& t = match.teams[team];
    out->offIce[team] = TEAM_CountOffIce(team);
    out->skaters[team] = t.skaters;
    out->scoreWord[team] = t.goals;
    out->goalieInNet[team] = !t.netEmpty;
    out->goals[team] = t.goals;
    out->controllers[team] = t.controllers;
    out->seriesOption[team] = t.options[11];
    out->teamId[team] = g_GameSetup.data.teams[team].teamId;
  }
  // STAND-IN: the players' situation words and the teams' power-play words do not reach the match yet; they read 0.
  out->lateFlag = CStoryTeller::LateFlag();
  out->playKind = CStoryTeller::PlayKind();
  out->periodCounter = match.periodCounter;
  out->gameMode = match.gameMode;
  out->refereeCall = AUDIO_CueBookkeeping().play.callType;
  out->shooterSide = GAME_GetShooterSide();
  CZYVComm* comm = CZYVComm::Instance();
  out->networked = comm && comm->IsConnected();
  out->shootout = match.shootout;
  out->optionBit11 = (match.settingsWord & kOptionBit11) != 0;
  // The view holds a fixed number of penalties, so any beyond that are dropped here.
  out->penaltyCount = std::min(match.penaltyCount, STORY_PRESENTATION_PENALTIES);
  for (int i = 0; i < out->penaltyCount; ++i) {
    const CuePenaltyEntry& entry = match.penaltyList[i];
    out->penalties[i] = {entry.team, entry.handle, entry.flags};
    // The handle is used as an array index, so one that fails the check must not reach
    // penaltyRecord.
    if (CUE_CheckedHandle(entry.handle) >= 0) out->penaltyRecord[entry.handle] = true;
  }
}

// The reader and the source below can be replaced, but their setters turn null into these
// defaults, so calls through them need no check.
PresentationReader presentationReader = readMatch;
DeclaredArgumentsSource declaredSource = DIR_GetScriptValue;

// r: a draw of RAND_next modulo 1000.
int32_t drawThousand() { return static_cast<int32_t>(RAND_next() % 1000); }

// The band of r among ascending limits (r below limits[k] gives k), the last band past them.
template <size_t N>
int32_t band(int32_t r, const int32_t (&limits)[N]) {
  // With limits {250, 500, 750}, 249 gives 0, 250 gives 1 and 750 gives 3, so N limits make N + 1
  // bands.
  for (size_t k = 0; k < N; ++k)
    if (r < limits[k]) return static_cast<int32_t>(k);
  return static_cast<int32_t>(N);
}

// Handles come in blocks of 20 to a team: 19 belongs to team 0 and 20 to team 1. A rejected handle
// gives -1, which offIceOf then reads as nobody off.
int32_t teamOfPlayer(int32_t handle) { return CUE_CheckedHandle(handle) < 0 ? -1 : handle / 20; }

int32_t situationOf(const PresentationView& m, int32_t handle) {
  return CUE_CheckedHandle(handle) < 0 ? 0 : m.situation[handle];
}

int32_t offIceOf(const PresentationView& m, int32_t team) { return team == 0 || team == 1 ? m.offIce[team] : 0; }

void presentationSound(int32_t value) {
  CUE_Post(kPresentationSound, {value});
  CUE_Service();
}

// Scripts 70, 72 and 95: whether the player of byte 28 already sits out a penalty.
int32_t penaltyCode(const PresentationView& m, const CuePayload& p) {
  const int32_t player = CUE_CheckedHandle(p.Byte(28));
  // Code 4 means no recorded penalty. Otherwise the code is 1 when exactly one of the player's
  // team is off the ice, and 2 for any other number.
  if (player < 0 || !m.penaltyRecord[player]) return 4;
  return offIceOf(m, teamOfPlayer(player)) == 1 ? 1 : 2;
}

// Scripts 81, 82 and 87: who is in play.
int32_t inPlayCode(const PresentationView& m, int32_t side) {
  // A side other than 0 or 1 counts as not user-controlled. For play kinds 0 to 2, the code
  // without a user is the user's code plus 3.
  const bool user = (side == 0 || side == 1) && m.controllers[side] > 0;
  switch (m.playKind) {
    case 0: return user ? 2 : 5;
    case 1: return user ? 1 : 4;
    case 2: return user ? 0 : 3;
    default: return 0;
  }
}

// Script 80: the penalties of the team drawn by the penalty presentation against the other's.
void penaltiesScript(DirScriptRequest* request, const PresentationView& m) {
  const int32_t a = calculators.penaltyTeam;
  int32_t i = 0, j = 0;
  for (int k = 0; k < m.penaltyCount; ++k) {
    // A player listed more than once for the same team is counted at the first entry and skipped
    // afterwards.
    bool repeated = false;
    for (int earlier = 0; earlier < k; ++earlier)
      repeated = repeated || (m.penalties[earlier].team == m.penalties[k].team &&
                              m.penalties[earlier].player == m.penalties[k].player);
    if (repeated) continue;
    if (m.penalties[k].team == a) ++i;
    else ++j;
  }
  // Packs both counts into one code. With i from 1 to 3 and j from 0 to 3 the codes run from 3 to
  // 14: i = 2 and j = 1 give 3 + 4 + 1 = 8. With i at 0, just j = 2 and j = 3 have codes of their
  // own, and counts outside these ranges give 0.
  int32_t first = 0;
  if (i == 0) first = j == 2 ? 1 : j == 3 ? 2 : 0;
  else if (i >= 1 && i <= 3 && j >= 0 && j <= 3) first = 3 + (i - 1) * 4 + j;
  request->parameters[0] = first;
  request->parameters[1] = i + j == 1 ? 0 : 1;
  const int32_t c = m.offIce[a] + m.powerPlayWord[a], d = m.offIce[1 - a] + m.powerPlayWord[1 - a];
  // The same packing for players missing, but here large counts are capped at 3 instead of falling
  // to 0: c = 2 and d = 5 give 3 + 4 + 3 = 10.
  if (c <= 0) request->parameters[2] = d <= 1 ? 0 : d == 2 ? 1 : 2;
  else request->parameters[2] = 3 + (std::min(c, 3) - 1) * 4 + std::min(d, 3);
}

// Scripts 59, 60 and 61: who is off the ice, by the payload's flags.
void offIceScript(DirScriptRequest* request, int32_t number, const PresentationView& m, const CuePayload& p) {
  const auto x = [](int32_t n) { return n == 2 ? 1 : n == 3 ? 2 : 0; };
  const int32_t a = m.offIce[0], b = m.offIce[1];
  // A nonzero payload byte overrides the count's code with 3, a value x itself cannot give.
  const auto orThree = [&](int32_t byte, int32_t otherwise) { return p.Signed(byte) != 0 ? 3 : otherwise; };
  request->parameters[0] = 0;
  const int32_t b2 = p.Signed(2);
  // Byte 2 decides which of bytes 3 and 4 governs which parameter: they swap when it is 2 for
  // scripts 60 and 61, or 1 for script 59.
  if (number == 60) {
    if (b2 == 2) request->parameters[1] = orThree(4, x(a)), request->parameters[2] = orThree(3, x(a));
    else request->parameters[1] = orThree(3, x(a)), request->parameters[2] = orThree(4, x(b));
    return;
  }
  const int32_t against = number == 61 ? 2 : 1;
  if (b2 != against) request->parameters[1] = orThree(3, x(a)), request->parameters[2] = orThree(4, x(a));
  else request->parameters[1] = orThree(4, x(b)), request->parameters[2] = orThree(3, x(a));
}

// Script 30: three pairs of payload words.
void pairsScript(DirScriptRequest* request, const CuePayload& p) {
  static constexpr int32_t kPairs[3][2] = {{8, 20}, {4, 16}, {0, 12}};
  // A first word other than 0 or 1 repeats the previous pair's code, or 0 at the start. First
  // words 1, 5, 0 with second words 1, 0, 0 give 3, 3, 0.
  int32_t previous = 0;
  for (int k = 0; k < 3; ++k) {
    const int32_t first = p.Word(kPairs[k][0]);
    const bool second = p.Word(kPairs[k][1]) != 0;
    if (first == 0) previous = second ? 1 : 0;
    else if (first == 1) previous = second ? 3 : 2;
    request->parameters[k] = previous;
  }
}

// Script 32: the score at the end of a period or the match.
void scoreScript(DirScriptRequest* request, const PresentationView& m, StoryEventData* payload) {
  // This outranks the other outcomes: when it holds, the period, a level score and the shootout no
  // longer affect the first and third parameters.
  const bool seriesLead = m.gameMode >= 5 && m.gameMode <= 8 && m.goals[1] < m.goals[0];
  const bool level = m.goals[0] == m.goals[1];
  int32_t first = 0;
  if (seriesLead) first = 2;
  else if (m.periodCounter < 3) first = level ? 1 : 0;
  else if (level) first = 4;
  else if (m.shootout) first = 5;
  else first = 3;
  // The same conditions that lead to code 3 above. The event's own payload is then overwritten
  // with the last goal's, so anything needed from the original must be read before this.
  if (!seriesLead && m.periodCounter >= 3 && !level && !m.shootout && payload) {
    constexpr int32_t kGoalBytes = 100;
    static_assert(kGoalBytes <= ST2_EVENT_BYTES);
    std::memcpy(payload->bytes, CStoryTeller::LastGoalPayload(), kGoalBytes);
    payload->length = kGoalBytes;
  }
  request->parameters[0] = first;
  request->parameters[1] = m.shootout ? 1 : 0;
  request->parameters[2] = seriesLead ? 2 : level ? 1 : m.shootout ? 5 : 0;
}

// Scripts 33 and 36: the leader's net, the shootout, and (33) the user's series.
void endScript(DirScriptRequest* request, int32_t number, const PresentationView& m) {
  // Equal scores make side 1 the leader.
  const int32_t leader = m.scoreWord[0] > m.scoreWord[1] ? 0 : 1;
  request->parameters[0] = m.goalieInNet[leader] ? 0 : 1;
  request->parameters[1] = m.shootout ? 1 : 0;
  if (number == 36) {
    request->parameters[2] = 0;
    return;
  }
  // Side 1 is the user when it has controllers; otherwise side 0 is assumed, even if it has none.
  const int32_t user = m.controllers[1] > 0 ? 1 : 0;
  const bool ahead = m.goals[user] > m.goals[1 - user];
  // The rules below are applied in rising priority, so their order matters: the series option
  // replaces the shootout flag, users on both sides replace that with 3, and a team id outside 34
  // to 53 replaces everything with 4.
  int32_t third = request->parameters[1];
  if (m.seriesOption[user] == 6) third = ahead ? 3 : 2;
  else if (m.seriesOption[user] == 5) third = ahead ? 1 : 0;
  if (m.controllers[0] > 0 && m.controllers[1] > 0) third = 3;
  const int32_t id = m.teamId[user] - 34;
  if (id < 0 || id > 19) third = 4;
  request->parameters[2] = third;
}

int32_t kindOfCategory(int32_t category, int32_t kind) {
  // Rows pair a kind with its code, and a kind counts just within its own category: 9 gives 3 in
  // category 1 but 0 in category 0. Categories other than 0 and 1 share the last table.
  static constexpr int32_t kFirst[][2] = {{0, 1}, {1, 2}, {3, 6}, {4, 7}, {5, 8}, {6, 9}, {7, 10}, {8, 11}};
  static constexpr int32_t kSecond[][2] = {{9, 3}, {10, 5}, {11, 12}, {12, 13}, {13, 14}, {14, 15}};
  static constexpr int32_t kOther[][2] = {{15, 4}, {16, 16}, {17, 17}, {18, 18}, {19, 19}};
  const auto find = [kind](const auto& rows) {
    for (const auto& row : rows)
      if (row[0] == kind) return row[1];
    return 0;
  };
  if (category == 0) return find(kFirst);
  if (category == 1) return find(kSecond);
  return find(kOther);
}

int32_t refereeCallCode(int32_t type) {
  // Rows pair a call type with its code; types not listed, such as 30 and 31, give 0.
  static constexpr int32_t kCodes[][2] = {{21, 1}, {22, 9}, {23, 8}, {24, 2}, {25, 6},
                                          {26, 10}, {27, 7}, {28, 4}, {29, 3}, {32, 5}};
  for (const auto& row : kCodes)
    if (row[0] == type) return row[1];
  return 0;
}

void setZeros(DirScriptRequest* request, int count) {
  // Does no bounds check: count must not exceed the size of the parameters array.
  for (int k = 0; k < count; ++k) request->parameters[k] = 0;
}

// Cases write just the parameters they name, and the others keep what the request already held. A
// null payload is passed on as a view of length 0.
void calculate(DirScriptRequest* request, int32_t number, StoryEventData* payload) {
  PresentationView m;
  presentationReader(&m);
  const CuePayload p(payload ? payload->bytes : nullptr, payload ? payload->length : 0);
  int32_t* a = request->parameters;
  switch (number) {
    case 31: break;
    case 29: case 47: case 56: setZeros(request, 1); break;
    case 7: case 19: case 37: case 40: case 46: case 57: case 58: case 62: case 65: setZeros(request, 2); break;
    case 15: setZeros(request, 3); break;
    case 14:
      // The value is dropped, but the call still advances the random sequence, so removing it
      // would shift later draws.
      drawThousand();
      a[0] = 0;
      break;
    case 0: case 1: {
      const int32_t player = p.Word(76);
      const int32_t situation = situationOf(m, player);
      const int32_t off = offIceOf(m, teamOfPlayer(player));
      int32_t code = 0;
      // Both scripts tell situations 1 and 2 apart from 3. In situation 3, script 0 has separate
      // codes for two and three players off, while script 1 merges them into 3.
      if (situation == 1 || situation == 2) code = 1;
      else if (situation == 3 && number == 0) code = off == 1 ? 2 : off == 2 ? 3 : off == 3 ? 4 : 0;
      else if (situation == 3) code = off == 1 ? 2 : off == 2 || off == 3 ? 3 : 0;
      if (number == 0) a[0] = a[1] = 0, a[2] = code;
      else a[0] = 0, a[1] = code;
      break;
    }
    case 5: case 6:
      a[0] = STORY_ShotKindCode(p.Signed(24), p.Signed(25));
      a[1] = a[2] = 0;
      break;
    case 38: case 43:
      // Four equal bands choose the index, so each of 0 to 3 comes up for 250 of the 1000 values.
      request->index = band(drawThousand(), {250, 500, 750});
      a[0] = STORY_ShotKindCode(p.Signed(24), p.Signed(25));
      a[1] = 0;
      break;
    case 42: {
      a[0] = STORY_ShotKindCode(p.Signed(24), p.Signed(25));
      const int32_t team = p.Signed(26) == 1 ? 0 : 1;
      const int32_t c = m.offIce[team];
      if (m.lateFlag == 1) LINEUP_SetFeatureFlag();
      // A lateFlag of 2 takes precedence over the number of players off. A value of 1 sets the
      // lineup flag above but still reports the count.
      a[1] = m.lateFlag == 2 ? 3 : c == 0 ? 0 : c == 1 ? 1 : 2;
      a[2] = 0;
      break;
    }
    case 8:
      a[0] = a[1] = 0;
      presentationSound(32);
      break;
    case 20: case 22: {
      // Index 1 comes up for 200 values in 1000 and also posts a sound. The parameter uses a
      // second, separate draw, so the two choices are independent.
      request->index = drawThousand() < 200 ? 1 : 0;
      const int32_t r = drawThousand();
      a[0] = r <= 165 ? 0 : r <= 332 ? 1 : r < 500 ? 2 : r <= 666 ? 3 : r <= 833 ? 4 : 5;
      if (request->index == 1) presentationSound(16);
      break;
    }
    case 10:
      a[0] = m.goalieInNet[0] && m.goalieInNet[1] ? 0 : 1;
      a[1] = m.skaters[0] == 5 && m.skaters[1] == 5 ? 0 : 1;
      break;
    case 11:
      // A networked match gets a fixed 0 and makes no draw, which leaves the random sequence
      // untouched.
      a[0] = m.networked ? 0 : band(drawThousand(), {125, 250, 375, 500, 625, 750, 875});
      break;
    case 12: a[0] = band(drawThousand(), {250, 500, 750}); break;
    case 13:
      if (!calculators.cycleSeeded) {
        calculators.cycle = static_cast<int32_t>(RAND_next() % 3);
        calculators.cycleSeeded = true;
      }
      // Steps before reporting: a seed of 2 yields 0 first, then 1, 2 and 0 again.
      calculators.cycle = (calculators.cycle + 1) % 3;
      a[0] = calculators.cycle;
      break;
    case 17: a[0] = p.Signed(4) == 0 ? 1 : 0; break;
    case 64: a[0] = p.Signed(4) != 0 ? 1 : 0; break;
    case 25: a[0] = p.Signed(0) == 0 ? 1 : 0; break;
    case 63:
      a[0] = p.Signed(5) != 0 ? 1 : 0;
      a[1] = a[2] = 0;
      break;
    case 21: {
      const int32_t r = drawThousand();
      // Draws from 500 to 699 depend on the goalie of side 1: 5 with him in the net, 6 without.
      // Codes 3 and 4 are not produced here.
      a[0] = r < 200 ? 0 : r < 400 ? 1 : r < 500 ? 2 : r >= 700 ? 7 : m.goalieInNet[1] ? 5 : 6;
      break;
    }
    case 24: a[0] = band(drawThousand(), {200, 400, 600, 800}); break;
    case 26:
      request->index = 0;
      // 1000 does not divide evenly by 83: draws from 996 to 999 give 12, and the min folds them
      // into 11.
      a[0] = std::min(drawThousand() / 83, 11);
      break;
    case 28: {
      static constexpr int32_t kCodes[] = {0, 2, 3, 4, 5};
      // The band indexes a table that leaves out code 1.
      a[0] = kCodes[band(drawThousand(), {200, 400, 600, 800})];
      break;
    }
    case 34: a[0] = m.optionBit11 ? 2 : drawThousand() >= 500 ? 1 : 0; break;
    case 35:
      a[0] = p.Signed(1) == 0 ? 0 : p.Signed(1) == 1 ? 1 : 2;
      a[1] = drawThousand() >= 500 ? 1 : 0;
      break;
    case 39:
      a[0] = drawThousand() >= 500 ? 1 : 0;
      a[1] = 0;
      break;
    case 41:
      a[0] = p.Signed(1) != 0 && p.Signed(2) != 0 ? 0 : 1;
      a[1] = 0;
      break;
    case 44: {
      int32_t value;
      // Draws again until the value differs from the last one, so the same result does not come up
      // twice running.
      do value = static_cast<int32_t>(RAND_next() % 6);
      while (value == calculators.sixWay);
      calculators.sixWay = value;
      a[0] = value;
      break;
    }
    case 45:
      a[0] = m.periodCounter > 0 ? 1 : 0;
      a[1] = std::min(m.offIce[0], 3);
      a[2] = std::min(m.offIce[1], 3);
      break;
    case 51:
      a[0] = a[2] = p.Signed(26) != 0 ? 1 : 0;
      a[1] = 0;
      break;
    case 52: {
      // Three bands, moved up by 3 when byte 26 is set: a draw of 400 gives 1, or 4 with the byte
      // set.
      const int32_t third = band(drawThousand(), {333, 666}) + (p.Signed(26) != 0 ? 3 : 0);
      a[0] = a[1] = a[3] = 0;
      a[2] = a[4] = third;
      break;
    }
    case 59: case 60: case 61: offIceScript(request, number, m, p); break;
    case 66: case 67: {
      const int32_t first = situationOf(m, p.Byte(0)), second = situationOf(m, p.Byte(1));
      // Two yes-or-no answers in one number: 2 when the first player's situation is nonzero, plus
      // 1 when the second's is zero.
      a[2] = (second == 0 ? 1 : 0) + (first != 0 ? 2 : 0);
      break;
    }
    case 70: case 72:
      a[0] = STORY_InfractionCode(p.Word(4));
      a[1] = 0;
      a[2] = penaltyCode(m, p);
      break;
    case 95:
      a[0] = a[3] = p.Word(4);
      a[1] = penaltyCode(m, p);
      a[2] = 0;
      break;
    case 74: case 75: {
      const int32_t situation = situationOf(m, p.Word(76));
      a[0] = a[1] = 0;
      a[2] = situation == 1 || situation == 2 ? 1 : 0;
      break;
    }
    case 76: case 77:
      // An unknown player's -1 is raised to 0, so it reads as team 0.
      a[0] = std::max(teamOfPlayer(p.Word(76)), 0);
      a[1] = a[2] = 0;
      break;
    case 78:
      a[0] = kindOfCategory(p.Signed(96), p.Signed(97));
      a[1] = a[2] = 0;
      break;
    case 79: a[0] = refereeCallCode(m.refereeCall); break;
    case 80: penaltiesScript(request, m); break;
    case 82:
      // Remembered so that script 81 can answer for this side even if the match's shooter side has
      // changed since.
      calculators.shooterSide = m.shooterSide;
      a[0] = inPlayCode(m, m.shooterSide);
      break;
    case 87:
      a[0] = inPlayCode(m, m.shooterSide);
      a[1] = a[2] = 0;
      break;
    case 81:
      a[0] = inPlayCode(m, calculators.shooterSide);
      a[1] = a[2] = 0;
      break;
    case 30: pairsScript(request, p); break;
    case 32: scoreScript(request, m, payload); break;
    case 33: case 36: endScript(request, number, m); break;
    case 92: case 93: case 94: {
      bool flagged = false;
      // One listed penalty with this flag bit is enough to set the parameter.
      for (int k = 0; k < m.penaltyCount; ++k) flagged = flagged || (m.penalties[k].flags & 16) != 0;
      a[0] = a[1] = 0;
      a[2] = flagged ? 1 : 0;
      break;
    }
    // Script numbers without a case get zeros for as many parameters as they declare.
    default: STORY_ClearVariable(request, number); break;
  }
}

}  // namespace

void STORY_SetPresentationReader(PresentationReader next) { presentationReader = next ? next : readMatch; }

void STORY_SetDeclaredArgumentsSource(DeclaredArgumentsSource source) { declaredSource = source ? source : DIR_GetScriptValue; }

int32_t STORY_DeclaredArguments(int32_t number) {
  // Compared as unsigned and capped at the request's capacity, which keeps setZeros inside the
  // array.
  return static_cast<int32_t>(std::min<uint32_t>(declaredSource(number), STORY_REQUEST_ARGUMENTS));
}

void STORY_ClearVariable(DirScriptRequest* request, int32_t number) {
  if (request) setZeros(request, STORY_DeclaredArguments(number));
}

void STORY_EvalVariable(DirScriptRequest* request, StoryEventData* payload, int32_t) {
  // A negative id is ignored without a message, while one past the last script is reported. In
  // both cases the request stays unchanged.
  if (!request || request->id < 0) return;
  if (request->id >= STORY_PRESENTATION_SCRIPTS) {
    PRINT_print(PRINT_STORY, "STORY_EvalVariable - no calculator for script %d\n", request->id);
    return;
  }
  calculate(request, request->id, payload);
}

void STORY_SetPenaltyPresentationTeam(int32_t team) { calculators.penaltyTeam = team == 1 ? 1 : 0; }

// Clears the carried values and makes script 13 seed itself again, but leaves a replaced reader or
// arguments source in place.
void STORY_ResetPresentationState() { calculators = CalculatorState{}; }

int32_t STORY_ShotKindCode(int32_t byte24, int32_t byte25) {
  // The equal pairs are special and must be tested before the table: byte 24 of 3 gives 0 when
  // byte 25 is also 3 but 6 otherwise, and 2 gives 1 or 7 in the same way.
  if (byte24 == 3 && byte25 == 3) return 0;
  if (byte24 == 2 && byte25 == 2) return 1;
  static constexpr int32_t kCodes[] = {0, 3, 7, 6, 2, 5, 8, 4, 9};
  return byte24 >= 1 && byte24 <= 8 ? kCodes[byte24] : 0;
}

int32_t STORY_InfractionCode(int32_t kind) {
  static constexpr int32_t kCodes[] = {0, 4, 0, 8, 9, 5, 7, 10, 10, 2, 11, 1, 3, 12, 6, 15, 14, 13};
  // Kinds outside 1 to 17 give 0, and so does kind 2; kinds 7 and 8 share code 10, so the code
  // cannot be mapped back to a single kind.
  return kind >= 1 && kind <= 17 ? kCodes[kind] : 0;
}
