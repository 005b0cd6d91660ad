/*
 * Turns called penalties into time served and keeps each team's skater count in step with it. At a
 * stoppage the pending list becomes the assessed list, the coincidental rules decide which
 * penalties cost a skater, and the time goes into slots of the player or of a teammate. Once per
 * clock second the penalty in slot 0 counts down; its end, or a power-play goal, gives the skater
 * back or starts the first queued penalty. Slots, queue and lists share the block behind
 * PENALTY_Block. The pending list is read here but not emptied, so PENALTY_ResetLists has to run
 * between two assessments.
 */
#include "cmn/ai/penalties/penalty_box.h"

#include <algorithm>
#include <cstdlib>
#include <iterator>

#include "cmn/ai/actors/actor.h"
#include "cmn/ai/coach.h"
#include "cmn/ai/match_teams.h"
#include "cmn/ai/flow/game_clock.h"
#include "cmn/ai/bench/bench.h"
#include "cmn/ai/events/game_events.h"
#include "cmn/ai/fights/fight.h"
#include "cmn/ai/flow/game_flow.h"
#include "cmn/ai/flow/match_rules.h"
#include "cmn/ai/game_setup.h"
#include "cmn/ai/penalties/penalty_pending.h"
#include "cmn/ai/skaters/skaters.h"
#include "cmn/ai/state/match_state.h"
#include "cmn/ai/world/ai_world.h"
#include "cmn/ai/world/play_queries.h"
#include "platform/runtime/print.h"

namespace {
// Indices 18 and 19 of a team are treated as goalies; they hold no slots of their own, because
// PENALTY_Serve hands their penalties to a teammate.
constexpr int kGoalieIndex = 18;
constexpr int kSkaterIndices = 18;
constexpr int kRulesModeShared = 1;
constexpr uint32_t kNoPowerPlayRelease = 1u << 22;
// The team's protected line slots in its set-up line block.
constexpr int kProtectedFirst = 28;
constexpr int kProtectedSlots = 8;
// The same 100 that PENALTY_LineChangeValue gives a player in no line. The search compares with a
// strict less-than, so such a player is never picked as substitute.
constexpr int kNoValue = 100;
// The box countdown and the power-play time are named on the general channel every this many seconds.
constexpr int32_t kCountdownPrintSeconds = 10;

// Handles run through both teams: team 1, index 5 is handle 25.
int handleOf(int team, int player) { return team * PENALTY_TEAM_PLAYERS + player; }

PenaltySlot* slotsOf(int team, int player) { return PENALTY_Block().slots[team][player]; }

bool matchOver() { return GAMEFLOW_GetState() == GAMEFLOW_MATCH_OVER_STATE; }

// Strictly fewer skaters than the opponent; at equal strength neither team is short-handed.
bool shortHanded(int team) { return TEAM_GetSkaters(team) < TEAM_GetSkaters(1 - team); }

void send(int kind, int a) { ZYVBC_BroadcastEvent(kind, a, -1, -1, -1); }

// Slot 1 becomes slot 0 and so on; the last slot is cleared.
void moveDown(PenaltySlot* slots) {
  // The ranges overlap, which std::copy allows here because the destination begins before the
  // source.
  std::copy(slots + 1, slots + PENALTY_SLOTS, slots);
  slots[PENALTY_SLOTS - 1] = {};
}

// The first queued penalty of the team starts.
void advanceQueue(int team) {
  PenaltyBlock& block = PENALTY_Block();
  // Every waiting penalty moves up one place. The one at position 1 reaches 0, which lets
  // PENALTY_Update count it down. The skater count is not touched, since the starting penalty
  // takes over the place of the one that ended.
  for (auto& player : block.slots[team])
    if (player[0].queue > 0) --player[0].queue;
  if (block.queueLength[team] > 0) --block.queueLength[team];
}

// The player's counting penalty ran out or was ended by a goal: with an empty
// queue he steps onto the ice and his team gains a skater (true); otherwise
// he sits out and the first queued penalty starts.
// A player out of the match (ejected) never comes back onto the ice.
void sitOut(int handle) {
  const Skater* record = SKATER_Get(handle);
  // The record is tested first because SKATER_Get may give null. The team's strength is not
  // changed here; that is left to the callers.
  if (record && !PENALTY_IsOutOfMatch(*record)) ACTOR_MarkForReset(handle);
}

// Callers must make sure that slot 1 is empty. Only slot 0 is cleared, and a penalty left behind
// an empty slot 0 would never count down.
bool release(int team, int player) {
  PenaltySlot* slots = slotsOf(team, player);
  slots[0] = {};
  const int handle = handleOf(team, player);
  if (PENALTY_Block().queueLength[team] == 0) {
    TEAM_AddSkater(team);
    // The team has its skater back even when this player is out of the match; only his own return
    // to the ice is withheld.
    if (!PENALTY_IsOutOfMatch(*SKATER_Get(handle))) ACTOR_AddToFreeSlot(handle);
    return true;
  }
  sitOut(handle);
  advanceQueue(team);
  return false;
}

// A counting penalty ended and the player goes on serving one that does not
// count: his team gets its skater back (or the first queued penalty starts).
void endCountingBeforeNext(int team, PenaltySlot* slots) {
  moveDown(slots);
  // The next penalty counts as well, so the player goes on costing his team the same skater and
  // the strength must stay as it is.
  if (slots[0].counts) return;
  if (PENALTY_Block().queueLength[team] == 0) TEAM_AddSkater(team);
  else advanceQueue(team);
}

bool protectedSlot(int team, int player) {
  // Slots 28 to 35 of the team's line bytes are searched for the player's index within the team,
  // not for his handle.
  const uint8_t* lines = g_GameSetup.data.teams[team].lines;
  return std::find(lines + kProtectedFirst, lines + kProtectedFirst + kProtectedSlots, player) !=
         lines + kProtectedFirst + kProtectedSlots;
}

// Looking at slot 0 is enough: takeSlot fills the lowest free slot and moveDown closes the gap, so
// a player with any penalty has one there.
bool inBox(int team, int player) { return slotsOf(team, player)[0].active != 0; }

// The substitute for a player whose earlier penalties someone else serves: the
// candidate with the lowest line-change value, -1 none.
int chooseSubstitute(int team, int player) {
  int best = -1, bestValue = kNoValue;
  for (int candidate = 0; candidate < kGoalieIndex; ++candidate) {
    // Passed over are the player himself, teammates already serving, those with a pending entry of
    // their own and those in a protected line slot. On equal values the lower index stays, because
    // only a smaller value replaces the best.
    if (candidate == player || inBox(team, candidate) || PENALTY_IsPending(team, candidate) ||
        protectedSlot(team, candidate))
      continue;
    const int value = PENALTY_LineChangeValue(team, candidate);
    if (value < bestValue) best = candidate, bestValue = value;
  }
  return best;
}

void setServer(int team, int player, int server) {
  PenaltyBlock& block = PENALTY_Block();
  // Goes over all entries of the player, since one stoppage can give him several. Only the
  // assessed list changes; placeServers reads the server from it later.
  for (int i = 0; i < block.assessedCount; ++i) {
    AssessedPenalty& entry = block.assessed[i];
    if (entry.team == team && entry.player == player) entry.server = int16_t(server);
  }
}

// A penalty in slot 0 takes a skater off, or waits in the queue at three.
void startServing(int team, PenaltySlot& slot) {
  if (!slot.counts) return;
  PenaltyBlock& block = PENALTY_Block();
  // The new queue length is also the penalty's position. From five skaters, three counting
  // penalties give 4, then 3, and the third waits at position 1 with the strength still 3.
  if (TEAM_GetSkaters(team) <= PENALTY_MIN_SKATERS) slot.queue = ++block.queueLength[team];
  else TEAM_RemoveSkater(team);
}

// Returns the slot used, or -1 when all four are taken. The caller needs the index because only a
// penalty landing in slot 0 starts at once.
int takeSlot(PenaltySlot* slots, bool minor, int32_t seconds, bool counts) {
  for (int i = 0; i < PENALTY_SLOTS; ++i) {
    if (slots[i].active) continue;
    // The field order is minor, counts, active, queue, seconds. The queue starts at 0 and is
    // raised by startServing only when the team is already at three skaters.
    slots[i] = {uint8_t(minor), uint8_t(counts), 1, 0, seconds};
    return i;
  }
  return -1;
}

// The units the coincidental rules count: a minor 1, a double minor 2.
struct Unit {
  int entry;
  bool served;
};
struct UnitList {
  // Room for the largest case: ten entries that are all double minors make 20 units.
  Unit items[2 * PENALTY_PENDING_ENTRIES];
  int count = 0;
  void add(int entry) {
    if (count < int(std::size(items))) items[count++] = {entry, false};
  }
  Unit* begin() { return items; }
  Unit* end() { return items + count; }
};

struct Assessment {
  int minors[2] = {};
  int majors[2] = {};
};

void serveEntry(const AssessedPenalty& entry, bool counts, int severity) {
  // The severity passed in decides the time, not the entry's own. A double minor arrives as two
  // units of PENALTY_MINOR, so it fills two slots of 120 seconds instead of one of 240.
  const int32_t seconds = severity == PENALTY_MAJOR ? PENALTY_MAJOR_SECONDS : PENALTY_MINOR_SECONDS;
  // Both strengths are read before PENALTY_Serve can lower one. The event below is meant for the
  // step into short-handed play: 5 on 5 to 4 on 5 sends it, 4 on 5 to 3 on 5 does not.
  const int before = TEAM_GetSkaters(entry.team), otherBefore = TEAM_GetSkaters(1 - entry.team);
  PENALTY_Serve(entry.team, entry.player, severity != PENALTY_MAJOR, seconds, counts, entry.kind);
  if (!counts) return;
  if (shortHanded(entry.team) && !(before < otherBefore)) send(PENALTY_POWER_PLAY_EVENT, entry.team);
}

// Serves `count` units of the team with the counts flag, in player order.
void serveCounting(UnitList& units, int team, int count, int severity, bool counts) {
  const PenaltyBlock& block = PENALTY_Block();
  // The outer loop runs over player indices, so the lowest index is served first whatever the
  // order of the calls. With minors on players 7 and 3 and a count of 1, player 3's minor is taken
  // and player 7's is left for serveRemaining.
  for (int player = 0; player < PENALTY_TEAM_PLAYERS && count > 0; ++player) {
    for (Unit& unit : units) {
      const AssessedPenalty& entry = block.assessed[unit.entry];
      if (count == 0 || unit.served || entry.team != team || entry.player != player) continue;
      serveEntry(entry, counts, severity);
      unit.served = true;
      --count;
    }
  }
}

void serveRemaining(UnitList& units, int severity) {
  const PenaltyBlock& block = PENALTY_Block();
  // What is left has been cancelled out by the other team's penalties: the players serve their
  // time, but no skater is taken off.
  for (Unit& unit : units) {
    if (unit.served) continue;
    serveEntry(block.assessed[unit.entry], false, severity);
    unit.served = true;
  }
}

// Step 1: the pending list becomes the assessed list; a second minor of a
// player makes his first one a double minor.
void buildAssessed(Assessment& counts) {
  PenaltyBlock& block = PENALTY_Block();
  block.assessedCount = 0;
  for (int i = 0; i < block.pendingCount; ++i) {
    const PendingPenalty& pending = block.pending[i];
    // Severity 0 marks an entry that PENALTY_CancelDelayedMinor has struck out.
    if (pending.severity == 0) continue;
    if (pending.severity == PENALTY_MINOR) {
      ++counts.minors[pending.team];
      bool merged = false;
      // Only an entry that is still a single minor can absorb another. Three minors of one player
      // therefore become a double minor and a minor, while the team's count still rises by three.
      for (int j = 0; j < block.assessedCount && !merged; ++j) {
        AssessedPenalty& entry = block.assessed[j];
        if (entry.team != pending.team || entry.player != pending.player || entry.severity != PENALTY_MINOR) continue;
        entry.severity = PENALTY_DOUBLE_MINOR;
        merged = true;
      }
      if (merged) continue;
    } else if (pending.severity == PENALTY_DOUBLE_MINOR) {
      counts.minors[pending.team] += 2;
    } else if (pending.severity == PENALTY_MAJOR) {
      ++counts.majors[pending.team];
    }
    // Each pending entry adds at most one assessed entry and both arrays hold ten, so this cannot
    // run past the end.
    block.assessed[block.assessedCount++] = {pending.team, pending.player, pending.kind, pending.severity,
                                             PENALTY_SELF_SERVER};
  }
}

PenaltySummaryEntry* summaryOf(int player) {
  PenaltyBlock& block = PENALTY_Block();
  for (int i = 0; i < block.summaryCount; ++i)
    if (block.summary[i].player == player + 1) return &block.summary[i];
  return nullptr;
}

void placeServers() {
  const PenaltyBlock& block = PENALTY_Block();
  for (int i = 0; i < block.assessedCount; ++i) {
    const AssessedPenalty& entry = block.assessed[i];
    const int player = handleOf(entry.team, entry.player);
    const bool substituted = entry.server != PENALTY_SELF_SERVER;
    const int server = substituted ? handleOf(entry.team, entry.server) : player;
    PENALTY_RecordSummary(player, entry.kind, entry.severity);
    // Without a substitute the field stays 0, which PENALTY_AssessPending later turns into -1,
    // none, when it announces the entry.
    if (PenaltySummaryEntry* summary = summaryOf(player); summary && substituted) summary->server = uint8_t(server + 1);
    if (entry.severity == PENALTY_MISCONDUCT) {
      ACTOR_Eject(player);
      continue;
    }
    ACTOR_SendToBox(server);
    // A substituted skater goes to the box together with his server, whereas a goalie is not sent
    // there.
    if (substituted && !SKATER_IsGoalie(player)) ACTOR_SendToBox(player);
  }
}
}  // namespace

void PENALTY_AssessPending() {
  // Only a bout under way holds the assessment back: once it has ended (state
  // 6 on) the fighters' own penalties are pending and must be served.
  if (FIGHT_IsInProgress()) return;
  Assessment counts;
  buildAssessed(counts);
  PenaltyBlock& block = PENALTY_Block();
  UnitList majors, minors, misconducts;
  for (int i = 0; i < block.assessedCount; ++i) {
    const int severity = block.assessed[i].severity;
    if (severity == PENALTY_MAJOR) majors.add(i);
    if (severity == PENALTY_MINOR || severity == PENALTY_DOUBLE_MINOR) minors.add(i);
    // A double minor goes in a second time, giving it the two units that counts.minors also holds
    // for it.
    if (severity == PENALTY_DOUBLE_MINOR) minors.add(i);
    if (severity == PENALTY_MISCONDUCT) misconducts.add(i);
  }
  // Taken before the majors are served, so the test for one minor each sees the strength at the
  // stoppage and not one already lowered by this stoppage's majors.
  const int skaters0 = TEAM_GetSkaters(0), skaters1 = TEAM_GetSkaters(1);

  // Only the surplus costs skaters: three majors against one make two counting majors. On a tie
  // the chosen team does not matter, because the difference is 0 and nothing is served here.
  const int majorTeam = counts.majors[0] > counts.majors[1] ? 0 : 1;
  serveCounting(majors, majorTeam, std::abs(counts.majors[0] - counts.majors[1]), PENALTY_MAJOR, true);

  // One minor each at 5 on 5 is the exception to the surplus rule: both count and play goes on at
  // 4 on 4, unless the rules mode is 1. From 5 on 4 the same two minors leave a surplus of 0, and
  // neither counts.
  if (skaters0 == PENALTY_MAX_SKATERS && skaters1 == PENALTY_MAX_SKATERS && counts.minors[0] == 1 &&
      counts.minors[1] == 1) {
    const bool counting = RULESWORD_RefType() != kRulesModeShared;
    serveCounting(minors, 0, 1, PENALTY_MINOR, counting);
    serveCounting(minors, 1, 1, PENALTY_MINOR, counting);
  } else {
    const int minorTeam = counts.minors[0] > counts.minors[1] ? 0 : 1;
    serveCounting(minors, minorTeam, std::abs(counts.minors[0] - counts.minors[1]), PENALTY_MINOR, true);
  }

  // The leftovers follow the counting penalties, so a player with both kinds from this stoppage
  // has the counting one in the earlier slot.
  serveRemaining(majors, PENALTY_MAJOR);
  serveRemaining(minors, PENALTY_MINOR);
  // Misconducts go in last: 99999 seconds in an earlier slot would hold up every penalty behind
  // it.
  for (Unit& unit : misconducts) {
    const AssessedPenalty& entry = block.assessed[unit.entry];
    PENALTY_Serve(entry.team, entry.player, false, PENALTY_MISCONDUCT_SECONDS, false, 0);
  }
  // Has to follow all the PENALTY_Serve calls, since they enter the servers that are read here.
  placeServers();
  PENALTY_Update();
  for (int i = 0; i < block.summaryCount; ++i) {
    const PenaltySummaryEntry& entry = block.summary[i];
    PENALTY_AnnounceSummary(entry.server - 1, entry.player - 1);
  }
  if (block.assessedCount > 0)
    PRINT_print(PRINT_GENERAL, "PENALTY_AssessPending - %d assessed: skaters %d on %d\n", block.assessedCount,
                TEAM_GetSkaters(0), TEAM_GetSkaters(1));
}

void PENALTY_Serve(int team, int player, bool minor, int32_t seconds, bool counts, int kind) {
  if ((team != 0 && team != 1) || player < 0 || player >= PENALTY_TEAM_PLAYERS) return;
  if (player >= kGoalieIndex) {
    PENALTY_ServeForGoalie(team, player, minor, seconds, counts, kind);
    return;
  }
  PenaltySlot* slots = slotsOf(team, player);
  const int slot = takeSlot(slots, minor, seconds, counts);
  if (slot < 0) {
    PRINT_print(PRINT_GENERAL, "PENALTY_Serve - no free slot for %d, kind %d dropped\n", handleOf(team, player), kind);
    return;
  }
  if (slot == 0) {
    startServing(team, slots[0]);
    return;
  }
  // A substitute is sought only when the new penalty does not count and the one in slot 0 is a
  // minor or counts, as with a misconduct on top of a minor.
  if (counts || !(slots[0].minor || slots[0].counts)) return;
  const int substitute = chooseSubstitute(team, player);
  // With no one eligible the new penalty keeps its slot, and the player stays his own server.
  if (substitute < 0) return;
  Skater* record = SKATER_Get(handleOf(team, substitute));
  record->penaltyCount = 1;
  PenaltySlot* serving = slotsOf(team, substitute);
  for (int i = 0; i < slot; ++i) {
    serving[i] = slots[i];
    // The player keeps his own slots, and those go on carrying the team's strength. If the copies
    // counted too, the same penalty would give its skater back twice.
    serving[i].counts = 0;
  }
  setServer(team, player, substitute);
  PRINT_print(PRINT_GENERAL, "PENALTY_Serve - %d serves for %d\n", handleOf(team, substitute), handleOf(team, player));
}

void PENALTY_ServeForGoalie(int team, int goalie, bool minor, int32_t seconds, bool counts, int kind) {
  const Coach& coach = MATCH_GetCoach(team);
  int server = -1;
  for (const auto& line : coach.lines) {
    for (int32_t member : line) {
      const int player = member - team * PENALTY_TEAM_PLAYERS;
      // The team and goalie tests come before inBox, which uses the index to reach into the slot
      // table.
      if (SKATER_TeamOf(member) != team || player >= kGoalieIndex || inBox(team, player)) continue;
      server = player;
      break;
    }
    if (server >= 0) break;
  }
  if (server < 0) {
    PRINT_print(PRINT_GENERAL, "PENALTY_ServeForGoalie - no one serves kind %d for %d\n", kind, handleOf(team, goalie));
    return;
  }
  SKATER_Get(handleOf(team, server))->penaltyCount = 1;
  SKATER_Get(handleOf(team, goalie))->penaltyCount = 0;
  PenaltySlot* slots = slotsOf(team, server);
  // The server was not in the box, so his slot 0 is free and the penalty starts or queues at once.
  if (takeSlot(slots, minor, seconds, counts) == 0) startServing(team, slots[0]);
  setServer(team, goalie, server);
}

void PENALTY_Update() {
  if (g_AD.clockStopped) return;
  // Runs only on a whole second of the clock, when its tick countdown is 0, and only while play is
  // live.
  if (!AI_IsPlayLive() || CLOCK_GetTicks() != 0 || matchOver()) return;
  PenaltyBlock& block = PENALTY_Block();
  if (block.penaltyTickSecond == CLOCK_GetSeconds()) return;
  block.penaltyTickSecond = int16_t(CLOCK_GetSeconds());
  // Kept from before the loop, because releases change the skater counts and the announcement
  // reports how play stood before them.
  const bool evenBefore = TEAM_GetSkaters(0) == TEAM_GetSkaters(1);
  int released[2] = {};
  int firstReleased = -1;
  bool majorReleased = false;
  for (int team = 0; team < 2; ++team) {
    for (int player = 0; player < PENALTY_TEAM_PLAYERS; ++player) {
      PenaltySlot* slots = block.slots[team][player];
      PenaltySlot& slot = slots[0];
      // Only slot 0 runs, and a queued penalty keeps its full time until advanceQueue brings it to
      // position 0.
      if (!slot.active || slot.queue != 0 || slot.seconds <= 0) continue;
      const int handle = handleOf(team, player);
      --slot.seconds;
      if (slot.seconds % kCountdownPrintSeconds == 0 && slot.seconds > 0)
        PRINT_print(PRINT_GENERAL, "PENALTY_Update - %d in the box, %d s left\n", handle, slot.seconds);
      // Sent for each second from 59 down to 0.
      if (slot.minor && slot.seconds < 60) ZYVBC_BroadcastEvent(PENALTY_SECONDS_EVENT, handle, slot.seconds, -1, -1);
      // The door opens three seconds early only when the player will really step out: nothing
      // follows in his slots and no queued penalty is waiting to take his place.
      if (slot.seconds == 3 && slot.counts && slot.minor && !slots[1].active && block.queueLength[team] == 0) {
        TEAM_OpenDoor(AI_GetObject(handle), 0);
        send(PENALTY_DOOR_EVENT, handle);
      }
      if (slot.seconds != 0) continue;
      if (shortHanded(team)) send(PENALTY_POWER_PLAY_EVENT, 1 - team);
      // Read now, because slot refers to slot 0 and the branches below clear or overwrite it.
      const bool minor = slot.minor != 0;
      if (slots[1].active && slot.counts) {
        endCountingBeforeNext(team, slots);
      } else if (slots[1].active) {
        moveDown(slots);
      } else if (!slot.counts) {
        // A last penalty that does not count took no skater off, so its end gives none back.
        sitOut(handle);
        slot = {};
      } else if (release(team, player)) {
        // Counted are only releases that returned a skater; a penalty replaced by a queued one or
        // by the player's next does not appear in the announcement.
        if (firstReleased < 0) firstReleased = handle;
        ++released[team];
        majorReleased = majorReleased || !minor;
      }
    }
  }
  const int32_t powerPlay = PENALTY_GetPowerPlayTime();
  if (powerPlay > 0 && powerPlay % kCountdownPrintSeconds == 0)
    PRINT_print(PRINT_GENERAL, "PENALTY_Update - power play, %d on %d, power-play time %d s\n", TEAM_GetSkaters(0),
                TEAM_GetSkaters(1), powerPlay);
  const int total = released[0] + released[1];
  if (total == 0) return;
  // One announcement covers all releases of this second in both teams. The major flag needs at
  // least two releases with a major among them; a lone major reports 0.
  PENALTY_AnnounceExpiry(firstReleased, total > 1 && majorReleased, evenBefore, TEAM_GetSkaters(0),
                         TEAM_GetSkaters(1), released[0], released[1]);
}

void PENALTY_OnGoal(int scoringTeam) {
  if (matchOver() || g_AD.clockStopped || (scoringTeam != 0 && scoringTeam != 1)) return;
  const int shortTeam = 1 - scoringTeam;
  // At even strength, or when the short-handed team scores, no penalty being served ends; the goal
  // can only cancel a minor still pending against the other team.
  if (TEAM_GetSkaters(0) == TEAM_GetSkaters(1) || shortHanded(scoringTeam)) {
    PENALTY_CancelDelayedMinor(scoringTeam);
    return;
  }
  if (g_GameSetup.data.rulesWord & kNoPowerPlayRelease) return;
  int minorPlayer = -1, otherPlayer = -1;
  for (int player = 0; player < PENALTY_TEAM_PLAYERS; ++player) {
    const PenaltySlot& slot = slotsOf(shortTeam, player)[0];
    if (!slot.active || !slot.counts || slot.queue != 0) continue;
    int& best = slot.minor ? minorPlayer : otherPlayer;
    // The least time left wins, kept apart for minors and for the rest, and a tie stays with the
    // lower index. With minors at 80 and 35 seconds, the one at 35 is picked.
    if (best < 0 || slot.seconds < slotsOf(shortTeam, best)[0].seconds) best = player;
  }
  // Reads the skater counts when called, so it has to run after any release. A goal at 5 on 3
  // leaves 5 on 4, and the event is still sent.
  const auto stillAhead = [&] {
    if (shortHanded(shortTeam)) send(PENALTY_POWER_PLAY_EVENT, scoringTeam);
  };
  if (minorPlayer < 0) {
    if (otherPlayer >= 0) send(PENALTY_PP_CONTINUES_EVENT, shortTeam);
    stillAhead();
    return;
  }
  PenaltySlot* slots = slotsOf(shortTeam, minorPlayer);
  if (slots[1].active) {
    moveDown(slots);
    send(PENALTY_PP_NEXT_EVENT, handleOf(shortTeam, minorPlayer));
    stillAhead();
    return;
  }
  const bool stepped = release(shortTeam, minorPlayer);
  stillAhead();
  // Not sent when a queued penalty took over, since the team then gained no skater.
  if (stepped) send(PENALTY_PP_ENDED_EVENT, handleOf(shortTeam, minorPlayer));
  PRINT_print(PRINT_GENERAL, "PENALTY_OnGoal - the goal ends the minor of %d\n", handleOf(shortTeam, minorPlayer));
}

int32_t PENALTY_GetPowerPlayTime() {
  if (TEAM_GetSkaters(0) == TEAM_GetSkaters(1)) return 0;
  // The strengths differ at this point, so exactly one team is short-handed.
  const int team = shortHanded(0) ? 0 : 1;
  int32_t s1 = -1, s2 = -1, queueSum = 0, lastQueued = 0;
  int lastPosition = 0, queued = 0;
  for (int player = 0; player < kSkaterIndices; ++player) {
    const PenaltySlot* slots = slotsOf(team, player);
    if (!slots[0].active || !slots[0].counts) continue;
    if (slots[0].queue > 0) {
      queueSum += slots[0].seconds;
      ++queued;
      // The time at the highest queue position is kept separately, so that the last return can
      // leave it out of the sum.
      if (slots[0].queue > lastPosition) lastPosition = slots[0].queue, lastQueued = slots[0].seconds;
      continue;
    }
    int32_t total = 0;
    for (int i = 0; i < PENALTY_SLOTS; ++i)
      if (slots[i].active) total += slots[i].seconds;
    // Keeps the two shortest totals. With 90 and then 40, s1 is first 90; the 40 then moves it to
    // s2 and becomes s1.
    if (s1 < 0 || total < s1) s2 = s1, s1 = total;
    else if (s2 < 0 || total < s2) s2 = total;
  }
  if (s1 < 0) return 0;
  if (s2 < 0) s2 = s1;
  if (TEAM_GetSkaters(1 - team) - TEAM_GetSkaters(team) == 1) return s1 + queueSum;
  if (queued == 0) return s1;
  // At 3 on 5 with 40 and 90 seconds being served and 120 queued, the end of the 40 only starts
  // the queued penalty. The strength first changes when the 90 is over, so 90 is returned.
  if (queued == 1) return s2;
  return s1 + queueSum - lastQueued;
}

void PENALTY_RecordSummary(int player, int kind, int severity) {
  PenaltyBlock& block = PENALTY_Block();
  PenaltySummaryEntry* entry = summaryOf(player);
  if (!entry) {
    // A player beyond the tenth is left out of the summary; his penalty is served all the same.
    if (block.summaryCount >= PENALTY_SUMMARY_ENTRIES) return;
    entry = &block.summary[block.summaryCount++];
    *entry = {};
    entry->player = uint8_t(player + 1);
  }
  for (int i = 0; i < 4; ++i) {
    // Kind 0 marks a free place, so a recorded kind must not be 0. A player's fifth penalty finds
    // no place and is dropped.
    if (entry->kinds[i] != 0) continue;
    entry->kinds[i] = uint8_t(kind);
    entry->severities[i] = uint8_t(severity);
    return;
  }
}

void PENALTY_AnnounceSummary(int server, int player) {
  PenaltySummaryAnnouncement payload{};
  payload.seconds = int16_t(CLOCK_GetSeconds());
  payload.period = int16_t(CLOCK_GetPeriod());
  payload.player = int8_t(player);
  payload.server = int8_t(server);
  // For a player without a summary entry the event still goes out, with all kinds and severities
  // 0.
  if (const PenaltySummaryEntry* entry = summaryOf(player)) {
    std::copy(entry->kinds, entry->kinds + 4, payload.kinds);
    std::copy(entry->severities, entry->severities + 4, payload.severities);
  }
  EVENTS_Send(PENALTY_SUMMARY_EVENT, &payload);
}

void PENALTY_AnnounceExpiry(int player, int major, int wasEvenStrength, int skaters0, int skaters1, int released0,
                            int released1) {
  const PenaltyExpiryAnnouncement payload{player, major, wasEvenStrength, {skaters0, skaters1}, {released0, released1}};
  EVENTS_Send(PENALTY_EXPIRY_EVENT, &payload);
}

int PENALTY_CountAssessed() { return PENALTY_Block().assessedCount; }

const AssessedPenalty& PENALTY_GetAssessed(int index) {
  // An index out of range gets this all-zero entry, so the reference is always valid. Its severity
  // 0 tells it from a real entry, because buildAssessed skips that value.
  static const AssessedPenalty kNone{};
  const PenaltyBlock& block = PENALTY_Block();
  return index >= 0 && index < block.assessedCount ? block.assessed[index] : kNone;
}
