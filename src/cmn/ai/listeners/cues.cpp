/*
 * Turns game events into sounds, crowd commands, music, overlays and lamps, and passes some on to
 * the summary, line-up and momentum code. CUE_RegisterListeners indexes the listener table by
 * event kind and installs CUE_OnGameEvent, which then picks the listeners due at each call; until
 * that has run, events find no row and are ignored. Listeners read the event's record, the score
 * and the puck, and send their output through CUE_Services. A small shared state carries the crowd
 * zone, chant hold and sound spacing from one event to the next, and CUE_ResetState clears it.
 */
#include "cmn/ai/listeners/cues.h"

#include <algorithm>
#include <cmath>
#include <initializer_list>

#include "audio/sndevt/sndevt.h"
#include "cmn/ai/actions/momentum.h"
#include "cmn/ai/checks/checks.h"
#include "cmn/ai/coach.h"
#include "cmn/ai/eventlog/event_log.h"
#include "cmn/ai/events/game_events.h"
#include "cmn/ai/listeners/stats_listeners.h"
#include "cmn/ai/fights/fight.h"
#include "cmn/ai/flow/game_clock.h"
#include "cmn/ai/flow/game_flow.h"
#include "cmn/ai/flow/goal_record.h"
#include "cmn/ai/game_setup.h"
#include "cmn/ai/lineups/recent_actors.h"
#include "cmn/ai/listeners/cue_services.h"
#include "cmn/ai/listeners/stats_records.h"
#include "cmn/ai/locomotion/locomotion.h"
#include "cmn/ai/match_teams.h"
#include "cmn/ai/penalties/injury.h"
#include "cmn/ai/penalties/penalty_slots.h"
#include "cmn/ai/puck/puck_possession.h"
#include "cmn/ai/puck/puck_reports.h"
#include "cmn/ai/puck/puck_trajectory.h"
#include "cmn/ai/shots/shot_records.h"
#include "cmn/ai/shots/shooting.h"
#include "cmn/ai/skaters/skaters.h"
#include "cmn/ai/state/match_state.h"
#include "cmn/ai/world/ai_object.h"
#include "cmn/ai/world/ai_world.h"
#include "cmn/ai/world/attack_frame.h"
#include "cmn/ai/world/play_queries.h"
#include "platform/app/game_main.h"
#include "platform/events/event_dispatcher.h"
#include "platform/math/rand.h"
#include "platform/math/runtime_rand.h"
#include "platform/runtime/print.h"
#include "platform/runtime/synctask.h"

namespace {

// The product is about 0.426, so a path speed of 100 comes to about 42.6 before it is made an
// integer.
constexpr float kMphPerUnitPerStep = 108000.0f * 3.9457072e-6f;
constexpr float kBlueLine = 1316.0f;
constexpr uint32_t kChantSpacingTicks = 15;
constexpr int kThirdPeriod = 2;
constexpr int kCrowdSwellStep = 100;
constexpr uint8_t kNoShooter = 0xFF;

// The listener state of the match (kept across matches of one run).
struct CueState {
  // 1 or -1 beyond the blue line at either end of the rink, 0 between them.
  int32_t crowdZone = 0;
  // Zone events counted since the puck last changed zone.
  int32_t zoneSeconds = 0;
  // Tick of the last blocked-shot sound let through; the chant itself does not use it.
  uint32_t chantTime = 0;
  // Seconds the current chant may play before a possession tick stops it.
  uint32_t chantHold = 0;
  // Set to 1 or 2 by the whistle causes 6 and 7, and sent later as the value of command 0x8008.
  int32_t crowdStreamFlag = 0;
};
CueState state;

// The three executor bytes of the match set-up; the set-up record holds none yet, so all read 0.
int32_t GameParameter(int /*n*/) { return 0; }

// A team number other than 1 reads team 0, so -1 does not index outside the records.
int TeamGoals(int team) { return STATS_TeamWord(team == 1 ? 1 : 0, TEAMSTAT_GOALS); }
// Team 0's lead (negative when team 1 leads).
int Lead0() { return TeamGoals(0) - TeamGoals(1); }

int SkatersAllowed(int team) { return MATCH_GetCoach(team).skatersOnIce; }
int Period() { return g_AD.period; }
bool InShootout() { return GAME_IsShootout(); }

// A handle without an object gives the origin, so its sound is still played, placed at that point.
CFVector3 PositionOf(int handle) {
  const CAIObject* object = AI_GetObject(handle);
  return object ? object->Position() : CFVector3{0.0f, 0.0f, 0.0f};
}
CFVector3 PuckPosition() {
  const CAIObject* puck = AI_GetPuck();
  return puck ? puck->Position() : CFVector3{0.0f, 0.0f, 0.0f};
}
int CarrierTeam() {
  const CAIObject* carrier = AI_GetCarrierObject();
  return carrier ? SKATER_TeamOf(carrier->Handle()) : -1;
}
// Distance along the rink in the frame the team attacks in, so that one comparison with the blue
// line serves for both ends.
float AlongOf(int handle) {
  const int team = SKATER_TeamOf(handle);
  const CFVector3 at = PositionOf(handle);
  const AttackPoint frame = ATTACK_UsesFrameA(team) ? ATTACK_FrameA(at.x, at.z) : ATTACK_FrameB(at.x, at.z);
  return frame.z;
}

CueServices& Services() { return CUE_Services(); }
void PlainSound(int32_t id) { CUE_PlainSound(id); }
void Overlay(int32_t code) { Services().OverlayAddEvent(code); }
void SelectCue(const char* listener, int32_t cue) {
  PRINT_print(PRINT_GENERAL, "%s - cue %d\n", listener, cue);
  Services().SelectCue(cue);
}
void StartMusic(const char* listener, int32_t cue) {
  PRINT_print(PRINT_GENERAL, "%s - music cue %d\n", listener, cue);
  Services().StartStreamCue(cue);
}
// Callers here pass level before pan; the service takes pan first, and the swap is made in this
// one place.
void LevelAndPan(const CFVector3& at, int32_t* level, int32_t* pan) { Services().PositionToPanVolume(at, pan, level); }
// Gives 0 to n - 1, so n must not be 0. It uses another generator than the RUNTIME_rand calls
// below, and adding or removing a draw shifts the later results of its sequence.
uint32_t Draw(uint32_t n) { return RAND_next() % n; }

template <typename Record>
const Record* RecordOf(const GameEvent& event, const char* listener) {
  // The cast is unchecked: the caller must name the record type that the event kind carries. A
  // missing record is only logged and comes back as null, so a listener must test it before
  // reading.
  if (!event.payload) PRINT_print(PRINT_GENERAL, "%s - game event %d came without its record\n", listener, event.kind);
  return static_cast<const Record*>(event.payload);
}
const int32_t* ValuesOf(const GameEvent& event, const char* listener) { return RecordOf<int32_t>(event, listener); }

// The deferred crowd command after an icing or offside whistle.
int DeferredCrowdCommand(int /*argument*/, int /*ticksLate*/) {
  // The crowd command is given up, not postponed, when stream 1 or 2 is playing at this moment.
  if (!Services().IsStreamPlaying(1) && !Services().IsStreamPlaying(2))
    Services().CrowdCommand(0x8008, state.crowdStreamFlag);
  // The task takes itself off the list, so one whistle gives at most one command.
  SYNCTASK_remove(DeferredCrowdCommand);
  return 0;
}

// The listeners of each kind in their order. The cue slots of a kind (the
// broadcaster calls the cue handler once per slot, in order) take them from
// the last slot backward: a kind with a slot more than listeners leaves its
// first slot idle, one with fewer runs the first listeners together.
struct KindListeners {
  // The position in the list matters twice: it is the order in which listeners run and, counted
  // from the end, the slot they belong to.
  int kind;
  std::initializer_list<GameEventListener> listeners;
};
// Each kind needs a single row, as registration keeps one pointer per kind and a second row would
// replace the first.
const KindListeners kListeners[] = {
    {1, {CUE_OnPuckDrop}},
    {2, {CUE_OnFaceoffWon}},
    {21, {CUE_OnShotOnGoal}},
    // The goal count follows the story side's look at the goal.
    {22, {STATS_CountTeamGoal, MOMENTUM_OnGoal, CUE_OnGoal}},
    {25, {CUE_OnStoppage}},
    {27, {CUE_OnLineChange}},
    {29, {CUE_OnPassCompleted}},
    {32, {CUE_OnGameStart, MOMENTUM_OnGameStart}},
    {34, {CUE_OnPuckTakenAway}},
    {35, {CUE_OnRuleEvent35}},
    {36, {CUE_OnZoneEntryRecord}},
    {37, {CUE_OnZoneEntryPressure}},
    {39, {CUE_OnPossessionTick}},
    {40, {CUE_OnPuckHitPlayer}},
    {41, {CUE_OnClear, CUE_OnShotRecord}},
    {42, {CUE_OnShotRecord}},
    {45, {CUE_OnInjury, MOMENTUM_OnInjury}},
    {47, {MOMENTUM_OnFoulWhistle, CUE_OnFoulWhistle}},
    {48, {CUE_OnWhistleCause}},
    {50, {CUE_OnFoulStoppage}},
    {53, {CUE_OnClockExpired}},
    {54, {CUE_OnGameEndTied}},
    {55, {CUE_OnGameEndDecided}},
    {57, {CUE_OnShotRecord}},
    {59, {CUE_OnPuckHitsNetFrame}},
    {60, {CUE_OnPenaltyEvent60}},
    {62, {CUE_OnRuleWarning}},
    {63, {CUE_OnRuleWarningEnd}},
    {64, {CUE_OnRuleWarning}},
    {65, {CUE_OnRuleWarningEnd}},
    {67, {CUE_OnFight}},
    {69, {CUE_OnFightResult, MOMENTUM_OnFightResult}},
    {71, {CUE_OnStarAnnounced}},
    {81, {CUE_OnLiveSecond}},
    {82, {CUE_OnZoneCrowd}},
    {83, {CUE_OnLineChangeHint}},
    {86, {CUE_OnStoppageMusic}},
    {87, {CUE_OnLivePlay}},
    {88, {CUE_OnBlockedShot}},
    {90, {CUE_OnHit}},
    {93, {CUE_OnBoards}},
    {95, {CUE_OnMissedShot}},
    {96, {CUE_OnClockMinute}},
    {97, {CUE_OnPuckBounce}},
    {98, {CUE_OnNetInside}},
    {99, {CUE_OnBenchDoor}},
    {100, {CUE_OnReplayEnd}},
};

// A null entry marks a kind without listeners here, and the dispatcher returns at once for it.
const KindListeners* listenersOf[EVENT_KINDS] = {};
// Per kind: the cue slots registered and the slot the next call is.
int cueSlots[EVENT_KINDS] = {};
int nextSlot[EVENT_KINDS] = {};

}  // namespace

// Slot counts are read once here, so the event groups must have their slots before this call;
// slots added later are not seen until it runs again.
void CUE_RegisterListeners() {
  for (const KindListeners& row : kListeners) listenersOf[row.kind] = &row;
  for (int kind = 0; kind < EVENT_KINDS; ++kind) {
    cueSlots[kind] = EVENTS_GroupSlots(kind, EVENT_GROUP_CUES);
    nextSlot[kind] = 0;
  }
  EVENTS_SetGroupHandler(EVENT_GROUP_CUES, CUE_OnGameEvent);
}

// Only the handler is removed; the table and counters stay, and the next registration sets them
// afresh.
void CUE_UnregisterListeners() { EVENTS_SetGroupHandler(EVENT_GROUP_CUES, nullptr); }

void CUE_OnGameEvent(const GameEvent& event) {
  // The range test must come first, as the kind is used as an index straight after it.
  if (event.kind < 0 || event.kind >= EVENT_KINDS || !listenersOf[event.kind]) return;
  const std::initializer_list<GameEventListener>& listeners = listenersOf[event.kind]->listeners;
  const int count = static_cast<int>(listeners.size());
  // A kind with no cue slot registered (a test calling in directly) runs
  // every listener at once.
  const int slots = std::max(cueSlots[event.kind], 1);
  const int slot = nextSlot[event.kind];
  // Advances even when this slot runs nothing. The counter stays right only if each event brings
  // one call per slot; a lost call would shift the listeners of later events of the kind.
  nextSlot[event.kind] = (slot + 1) % slots;
  // Two slots and one listener give 1: the first call does nothing and the second runs it. One
  // slot and three listeners give -2: all three clamp to slot 0 and run in order. Two slots and
  // three listeners give -1: the first two share slot 0 and the third takes slot 1.
  const int firstSlot = slots - count;  // the slot of listener 0; negative: the first slot runs several
  for (int index = 0; index < count; ++index)
    if (std::max(index + firstSlot, 0) == slot) listeners.begin()[index](event);
}

// Leaves the slot counters alone, so a reset between matches does not disturb the dispatch.
void CUE_ResetState() { state = CueState{}; }

int32_t CUE_PuckSpeedMph() {
  const CPuckTrajectory* path = PUCKTRJ_Get();
  // Without a trajectory the speed is 0, and speed tests in the listeners take their slow branch.
  return path ? FloatToInt(path->Speed() * kMphPerUnitPerStep) : 0;
}

// Seven draws in ten give 18 at once. Otherwise the active penalties of all 40 handles are counted
// by team, looking at the first slot of each: more on team 0 gives 30, more on team 1 gives 28,
// and equal counts fall back to 18.
int32_t CUE_ChoosePowerPlayMusic() {
  if (Draw(10) < 7) return 18;
  int penalised[2] = {0, 0};
  for (int handle = 0; handle < 2 * SKATER_TEAM_PLAYERS; ++handle) {
    const PenaltySlot* slot = PENALTY_Slot(handle, 0);
    if (slot && slot->active) ++penalised[SKATER_TeamOf(handle)];
  }
  if (penalised[1] < penalised[0]) return 30;
  if (penalised[0] < penalised[1]) return 28;
  return 18;
}

void CUE_RunCrowdCommand(int32_t code, int32_t value) {
  if (code < 0x8000 || code > 0x8008) {
    PRINT_print(PRINT_GENERAL, "CUE_RunCrowdCommand - no routine for code 0x%x\n", static_cast<unsigned>(code));
    return;
  }
  const uint32_t id = SNDEVT_MakeId(4, 4, static_cast<uint32_t>(code));
  // For the other codes, 0x8000, 0x8002, 0x8004 and 0x8007, the value is dropped and the event
  // carries no argument.
  const bool withValue = code == 0x8001 || code == 0x8003 || code == 0x8005 || code == 0x8006 || code == 0x8008;
  if (withValue)
    Services().DispatchSoundEvent(id, {value});
  else
    Services().DispatchSoundEvent(id, {});
}

void CUE_GoalieRecoverySound() { CUE_PositionalSound(77, PuckPosition(), CUE_PuckSpeedMph(), 'M'); }

// The drop's record holds the puck's x, 0 and z as floats.
void CUE_OnPuckDrop(const GameEvent& event) {
  const auto* point = RecordOf<float>(event, "CUE_OnPuckDrop");
  // Done before the record is looked at, so the lamps go out even when the drop came without one.
  Services().LampsOff();
  if (point) {
    int32_t level = 0, pan = 0;
    LevelAndPan(CFVector3{point[0], 0.0f, point[2]}, &level, &pan);
    Services().Event(113, {level, pan});
  }
  Services().SetCrowdSwell(0, 0);
}

void CUE_OnFaceoffWon(const GameEvent& event) {
  const int32_t* values = ValuesOf(event, "CUE_OnFaceoffWon");
  // Only a faceoff won by team 0 is heard; the louder of the two reactions needs a crowd value
  // above 300.
  if (!values || SKATER_TeamOf(values[0]) != 0) return;
  PlainSound(Services().CrowdValue() > 300 ? 165 : 164);
}

void CUE_OnShotOnGoal(const GameEvent& event) {
  const auto* shot = RecordOf<ShotOnGoalRecord>(event, "CUE_OnShotOnGoal");
  if (!shot) return;
  // Read as signed bytes, so a stored 255 becomes -1, the line-ups' mark for nobody.
  const int8_t goalie = static_cast<int8_t>(shot->goalie);
  const int8_t shooter = static_cast<int8_t>(shot->shooter);
  // Latch 0 makes this an ordinary shot: it does not displace a pair that is latched already.
  LINEUP_SetShotPair(goalie < 0 ? -1 : goalie, shooter < 0 ? -1 : shooter, 0);
  // The sound object needs an unforced shot by team 0 from beyond the blue line of its attacking
  // end.
  if (!shot->forced && SKATER_TeamOf(shot->shooter) == 0 && AlongOf(shot->shooter) > kBlueLine)
    Services().ManageSoundObject(1, static_cast<int32_t>(Draw(1000)), 10);
}

void CUE_OnGoal(const GameEvent& event) {
  const auto* goal = RecordOf<GoalRecord>(event, "CUE_OnGoal");
  if (!goal) return;
  Services().StopCueStream();
  Services().SetIndicatorMode(0.09f);
  if (goal->scoringTeam == 1) {
    PlainSound(36);
    // Team 1's lead with this goal counted, because STATS_CountTeamGoal stands before this
    // listener in the row for kind 22. A tying goal therefore gives 0 and cue 13, not -1.
    const int d = -Lead0();
    if (d >= 0) {
      // The remainder keeps the swell within 0 to 900: a lead of 3 gives 300, and a lead of 10
      // starts again at 0.
      Services().SetCrowdSwell((d % 10) * kCrowdSwellStep, 1);
      SelectCue("CUE_OnGoal", d == 0 ? 13 : d == 1 ? 9 : d == 2 ? 11 : 8);
    } else {
      Services().SetCrowdSwell(kCrowdSwellStep, 1);
      SelectCue("CUE_OnGoal", d == -1 ? 12 : 8);
    }
  } else {
    PlainSound(33);
    CUE_SoundWithValue(109, GameParameter(3));
    // Team 0's lead after the goal: 0 is a tying goal and picks cue 6, 1 is a go-ahead goal and
    // picks cue 1. A lead above 2, or a deficit of more than 2, picks cue 0.
    const int e = Lead0();
    SelectCue("CUE_OnGoal", e == -2 ? 5 : e == -1 ? 4 : e == 0 ? 6 : e == 1 ? 1 : e == 2 ? 3 : 0);
  }
  if (goal->announce) {
    uint8_t flags = 0;
    if (!g_AD.shootoutBegun) {
      // Bits of the summary entry: 1 power play, 2 short-handed, 4 no goalie in the record. A
      // short-handed goal with no goalie gives 6. Shootout goals keep 0.
      flags = goal->powerPlay ? 1 : goal->shortHanded ? 2 : 0;
      if (goal->goalie < 0) flags |= 4;
    }
    // The summary takes indexes within the team: handle 23 becomes 3, and a missing assist stays
    // -1 instead of passing through the remainder.
    auto index = [](int32_t handle) { return handle < 0 ? -1 : handle % SKATER_TEAM_PLAYERS; };
    SUMMARY_AddGoal(CLOCK_GetSeconds(), goal->period, goal->scoringTeam, index(goal->scorer), index(goal->assist1),
                    index(goal->assist2), flags);
  }
  Services().SetIndicatorMode(0.04f);
}

void CUE_OnStoppage(const GameEvent&) { Services().Event(1006, {0, static_cast<int32_t>(Draw(1000)), 0}); }

void CUE_OnLineChange(const GameEvent& event) {
  const int32_t* values = ValuesOf(event, "CUE_OnLineChange");
  if (!values) return;
  const int team = values[0] == 1 ? 1 : 0;
  // A coach in line change mode 0 gets no overlay.
  if (MATCH_GetCoach(team).LineChangeMode() == 0) return;
  // During a shootout the overlay needs a positive second value; outside one it is shown whatever
  // that value is.
  if (values[1] > 0 || !InShootout()) Overlay(team == 0 ? 16 : 17);
}

void CUE_OnPassCompleted(const GameEvent& event) {
  const auto* pass = RecordOf<CompletedPassEvent>(event, "CUE_OnPassCompleted");
  if (!pass) return;
  int32_t level = 0, pan = 0;
  LevelAndPan(CFVector3{pass->puck.x, 0.0f, pass->puck.z}, &level, &pan);
  // The letter 'i' is 105, the event's own id, so the sound is scaled by its own curve. The last
  // argument tells a goalie's reception from a skater's.
  Services().Event(105, {level, Services().ScaleIntensity(pass->puckMph, 'i'), pan, pass->receiverIsGoalie});
}

void CUE_OnGameStart(const GameEvent& event) {
  const int32_t* values = ValuesOf(event, "CUE_OnGameStart");
  // The mark 0 opens a period and the mark 1, added when the clock expires, closes it. Without a
  // record the current period is used.
  SUMMARY_AddPeriodMark(static_cast<uint8_t>(values ? values[0] : Period()), 0);
  GAMEFLOW_SetPeriodProgress(1);
  Services().ResetLamps();
  Services().LampsOff();
}

void CUE_OnPuckTakenAway(const GameEvent& event) {
  const int32_t* values = ValuesOf(event, "CUE_OnPuckTakenAway");
  if (!values) return;
  int32_t level = 0, pan = 0;
  LevelAndPan(PositionOf(values[0]), &level, &pan);
  // Shares event 105 with completed passes, but at a fixed intensity of 1000 in place of one
  // scaled from the puck's speed.
  Services().Event(105, {level, 1000, pan, SKATER_IsGoalie(values[0]) ? 1 : 0});
}

void CUE_OnRuleEvent35(const GameEvent& event) {
  const int32_t* values = ValuesOf(event, "CUE_OnRuleEvent35");
  if (!values || !SKATER_Get(values[0])) return;
  // Heard only while team 1 is allowed more skaters than team 0 and the handle in the record
  // belongs to team 1.
  if (SkatersAllowed(1) > SkatersAllowed(0) && SKATER_TeamOf(values[0]) == 1) PlainSound(36);
}

void CUE_OnZoneEntryRecord(const GameEvent&) { PlainSound(32); }

void CUE_OnZoneEntryPressure(const GameEvent& event) {
  const int32_t* values = ValuesOf(event, "CUE_OnZoneEntryPressure");
  // The first value must exceed the second, otherwise nothing is heard for either team.
  if (!values || values[0] <= values[1]) return;
  if (values[2] == 0) {
    PlainSound(165);
    // One draw in 600, so the crowd command stays rare even if the event comes often.
    if (Draw(600) == 0) Services().CrowdCommand(0x8007, 0);
  } else if (values[2] == 1) {
    Services().ManageSoundObject(0, static_cast<int32_t>(Draw(1000)), 0);
    if (Draw(600) == 0) Services().CrowdCommand(0x8004, 0);
  }
}

void CUE_OnPossessionTick(const GameEvent&) {
  if (!AI_IsPlayLive()) return;
  CueServices& audio = Services();
  const int32_t elapsed = audio.ChantElapsedSeconds();
  // Stops a chant that has outlived its hold. The mark is reset with it, so the wait before the
  // next chant is counted from the stop and not from the start.
  if (audio.ChantPlaying() && elapsed > static_cast<int32_t>(state.chantHold)) {
    audio.StopCueStream();
    audio.ResetChantMark();
  }
  const uint8_t mode = g_GameSetup.data.gameMode;
  const uint8_t type = g_GameSetup.data.gameType;
  const int lead1 = -Lead0();
  // Periods count from 0, so 3 and above lie beyond the third. The last clause asks for team 1
  // ahead by exactly one goal with under 90 seconds on the clock.
  bool urgent = Period() >= 3 || !GAME_IsEvenStrength() || (lead1 == 1 && CLOCK_GetSeconds() < 90);
  bool random = false;
  if (mode >= 5) {
    if ((RAND_next() & 7) == 0) urgent = true;
    // A second, separate draw: one time in eight it marks the chant random and cancels urgency,
    // including urgency that came from the state of the game.
    if ((RAND_next() & 7) == 2) {
      random = true;
      urgent = false;
    }
  } else {
    random = Draw(20) == 19;
  }
  const int32_t v = GameParameter(4);
  // Default message, 84 to 89. The two tests below replace it in 94 of 100 draws, with 79 or 80
  // and then 81 to 83; the later test wins if both apply.
  int32_t c = 84 + static_cast<int32_t>(Draw(6));
  if (type == 5 || (v >= 30 && v <= 43))
    if (Draw(100) > 5) c = 79 + static_cast<int32_t>(RAND_next() & 1);
  if (type == 3 || (v >= 44 && v <= 55))
    if (Draw(100) > 5) c = 81 + static_cast<int32_t>(Draw(3));
  // The mark must be more than 30 seconds old, or 40 in modes below 5, so chants cannot follow
  // each other directly.
  if ((urgent || random) && !audio.ChantPlaying() && audio.ChantElapsedSeconds() > (mode >= 5 ? 30 : 40)) {
    audio.ResetChantMark();
    // A hold of 10 to 14 seconds, read by the stop test at the top of later ticks.
    state.chantHold = 10 + static_cast<uint32_t>(RUNTIME_rand() % 5);
    SelectCue("CUE_OnPossessionTick", 32);
    int32_t message = urgent ? v : c;
    // A lead of six or more for team 0 overrides both the urgent and the random message.
    if (Lead0() >= 6)
      message = 91;
    else if (type == 1 && mode >= 5 && lead1 <= 3 && random && Draw(100) < 50)
      message = 95;
    audio.PostCrowdMessage(message);
  }
  // Independent of the chant: while somebody carries the puck, one tick in 800 sends the command.
  if (CarrierTeam() >= 0 && Draw(800) == 1) audio.CrowdCommand(0x8007, 0);
}

void CUE_OnPuckHitPlayer(const GameEvent&) { CUE_PositionalSound(117, PuckPosition(), CUE_PuckSpeedMph(), 'u'); }

// The clear record holds no player handle in its first word (it begins with
// 1, 0, the goalie flag and the flag byte): the shooter is its 16-bit id.
void CUE_OnClear(const GameEvent& event) {
  const auto* clear = RecordOf<ShotEvent>(event, "CUE_OnClear");
  // At even strength a clear is silent; the reactions below are for the team that is allowed fewer
  // skaters.
  if (!clear || GAME_IsEvenStrength()) return;
  const int team = SKATER_TeamOf(clear->shooter);
  if (SkatersAllowed(1) > SkatersAllowed(0) && team == 0) PlainSound(164);
  if (SkatersAllowed(0) > SkatersAllowed(1) && team == 1) PlainSound(36);
}

void CUE_OnShotRecord(const GameEvent& event) {
  const auto* shot = RecordOf<ShotEvent>(event, "CUE_OnShotRecord");
  if (!shot) return;
  const int32_t mph = CUE_PuckSpeedMph();
  const float target = std::abs(shot->targetX);
  // Sound objects are for shots whose target lies strictly between 240 and 480 to either side; 81
  // mph separates kind 1 from kind 0.
  if (target > 240.0f && target < 480.0f)
    Services().ManageSoundObject(mph >= 81 ? 1 : 0, static_cast<int32_t>(Draw(1000)), 0);
  // Serves as event id and as scale letter. Style 2 switches from 82 to 123 at 96 mph, style 4
  // takes 104, and other styles take 80.
  const int32_t h = shot->style == 2 ? (mph < 96 ? 82 : 123) : shot->style == 4 ? 104 : 80;
  int32_t level = 0, pan = 0;
  LevelAndPan(shot->puck, &level, &pan);
  const int32_t r = h == 123 ? 0 : Services().ScaleIntensity(mph, h);
  // Tested first, so a goalie's shot plays event 82 with flag 1 whatever its style, although its
  // intensity was scaled by the id chosen above.
  if (shot->byGoalie)
    Services().Event(82, {level, r, pan, 1});
  else if (h == 123)
    Services().Event(123, {level, 0, pan, 0});
  else if (h == 82)
    Services().Event(82, {level, r, pan, 0});
  else
    Services().Event(h, {level, r, pan});
}

void CUE_OnInjury(const GameEvent& event) {
  const auto* injury = RecordOf<InjuryAnnouncement>(event, "CUE_OnInjury");
  if (!injury) return;
  Services().ManageSoundObject(0, static_cast<int32_t>(Draw(1000)), 0);
  const int team = SKATER_TeamOf(injury->victim);
  // The sound object above is played before this test, so an injury to a handle without a team
  // still gets that much.
  if (team < 0) return;
  if (injury->playStopped != 0) Services().ShowInjuryNotice(team, injury->victim % SKATER_TEAM_PLAYERS);
  if (team == 0) PlainSound(37);
  Overlay(31);
}

void CUE_OnFoulWhistle(const GameEvent& event) {
  const int32_t* values = ValuesOf(event, "CUE_OnFoulWhistle");
  // Causes up to 20 are left to CUE_OnWhistleCause, which handles the numbers below that and 33.
  if (!values || values[1] <= 20) return;
  const int cause = values[1];
  Services().StopCueStream();
  Overlay(11);
  const int team = SKATER_TeamOf(values[0]);
  if (team == 1) {
    PlainSound(166);
  } else if (team == 0) {
    // Causes 38 and 39 are kept out of this branch and stay silent. Cause 33 with a zero third
    // value picks one of two sounds at random.
    if (values[2] != 0 && cause != 38 && cause != 39)
      PlainSound(36);
    else if (cause == 33)
      PlainSound((RAND_next() & 1) ? 37 : 36);
  }
}

void CUE_OnWhistleCause(const GameEvent& event) {
  const int32_t* values = ValuesOf(event, "CUE_OnWhistleCause");
  if (!values) return;
  switch (values[1]) {
    // The flag is stored before the task is added below, and the task reads it when it fires, so a
    // later whistle of the other cause would change what is sent.
    case 6: Overlay(8); state.crowdStreamFlag = 1; break;
    case 7: Overlay(5); state.crowdStreamFlag = 2; break;
    case 8: Overlay(9); break;
    case 10: if (!InShootout()) Overlay(6); break;
    case 14: Overlay(6); break;
    case 15: Overlay(10); break;
    case 33: Overlay(7); break;
    // These two causes are heard at the position of the player in the record, unlike the others,
    // which only show an overlay.
    case 12:
    case 13: {
      int32_t level = 0, pan = 0;
      LevelAndPan(PositionOf(values[0]), &level, &pan);
      Services().Event(111, {level, pan});
      Services().ManageSoundObject(1, 1000, 0);
      break;
    }
    default: break;
  }
  if (values[1] == 6 || values[1] == 7) SYNCTASK_add(DeferredCrowdCommand, 5, 5);
}

void CUE_OnFoulStoppage(const GameEvent& event) {
  const int32_t* values = ValuesOf(event, "CUE_OnFoulStoppage");
  if (!values) return;
  // Has to stand before the test for causes above 20, which would otherwise take 33 as well and
  // show overlay 12.
  if (values[0] == 33)
    Overlay(7);
  else if (values[0] > 20)
    Overlay(12);
}

void CUE_OnClockExpired(const GameEvent& event) {
  const auto* record = RecordOf<uint8_t>(event, "CUE_OnClockExpired");
  if (!record) return;
  // A first byte of 0 means the game is over; another value means only the period has ended.
  const bool over = record[0] == 0;
  SUMMARY_AddPeriodMark(record[1], 1);
  Services().OverlayReset();
  Services().StopCueStream();
  const int lead = Lead0();
  // The winning sounds need both the end of the game and a lead for team 0. A period end with team
  // 0 ahead goes through the other branch and gets its reaction further down.
  if (over && lead > 0) {
    CUE_SoundWithValue(109, GameParameter(3));
    PlainSound(166);
  } else {
    CUE_SoundWithValue(103, GameParameter(2));
    // Team 1 has to lead by four or more.
    if (-lead > 3) PlainSound(36);
  }
  if (!over) {
    if (lead > 1) {
      PlainSound(165);
      SelectCue("CUE_OnClockExpired", 24);
    } else if (lead == 1) {
      PlainSound(164);
      SelectCue("CUE_OnClockExpired", 24);
    } else if (lead < 0) {
      SelectCue("CUE_OnClockExpired", 26);
    } else {
      PlainSound(164);
    }
  }
  Services().LightPeriodLamps();
}

void CUE_OnGameEndTied(const GameEvent&) { PlainSound(165); }

// A lead of 0 counts as no win for team 0: it takes cue 29 and sound 37, while a deficit of four
// or more takes 36.
void CUE_OnGameEndDecided(const GameEvent&) {
  Services().StopCueStream();
  const int lead = Lead0();
  if (lead > 0) {
    PlainSound(1110);
    SelectCue("CUE_OnGameEndDecided", 28);
  } else {
    SelectCue("CUE_OnGameEndDecided", 29);
    PlainSound(-lead > 3 ? 36 : 37);
  }
}

void CUE_OnPuckHitsNetFrame(const GameEvent&) {
  int32_t level = 0, pan = 0;
  LevelAndPan(PuckPosition(), &level, &pan);
  // The letter '[' is 91, the id of the event below, and the same scaled value also drives the
  // sound object.
  const int32_t intensity = Services().ScaleIntensity(CUE_PuckSpeedMph(), '[');
  Services().ManageSoundObject(1, intensity, 0);
  if (level > 300) level = 200;
  Services().Event(91, {level, intensity, pan});
}

void CUE_OnPenaltyEvent60(const GameEvent&) {
  int32_t level = 0, pan = 0;
  LevelAndPan(CFVector3{0.0f, 0.0f, 0.0f}, &level, &pan);
  Services().Event(115, {level, 0, pan});
}

// Serves two kinds: 62 shows overlay 3, and 64, the other kind in the table, shows 4. Their end
// events share overlay 13.
void CUE_OnRuleWarning(const GameEvent& event) { Overlay(event.kind == 62 ? 3 : 4); }
void CUE_OnRuleWarningEnd(const GameEvent&) { Overlay(13); }

void CUE_OnFight(const GameEvent&) {
  SelectCue("CUE_OnFight", 31);
  for (int channel = 1; channel <= 3; ++channel) Services().GetStreamStatus(channel);
  StartMusic("CUE_OnFight", 15);
}

void CUE_OnFightResult(const GameEvent& event) {
  const auto* result = RecordOf<FightResultPayload>(event, "CUE_OnFightResult");
  if (!result) return;
  if (result->outcome == 1) PlainSound(164);
  if (result->outcome == 3) PlainSound(36);
}

void CUE_OnStarAnnounced(const GameEvent& event) {
  const int32_t* values = ValuesOf(event, "CUE_OnStarAnnounced");
  if (!values) return;
  // Handles from 20 up belong to team 1, whose star gets one of two sounds at random; team 0's
  // star gets 165.
  if (values[1] >= SKATER_TEAM_PLAYERS)
    PlainSound((RUNTIME_rand() & 1) ? 37 : 36);
  else
    PlainSound(165);
}

void CUE_OnLiveSecond(const GameEvent& event) {
  if (g_AD.shootoutBegun || !AI_IsPlayLive()) return;
  const int32_t* values = ValuesOf(event, "CUE_OnLiveSecond");
  const int period = values ? values[0] : Period();
  const int seconds = values ? values[1] : CLOCK_GetSeconds();
  const bool lastTen = period >= kThirdPeriod || !GAME_IsEvenStrength();
  // From the third period on, or at uneven strength, each of the last ten seconds sounds.
  // Otherwise it is every fourth second from 40 down to 4: 36 sounds, 37 does not.
  const bool countdown = lastTen ? seconds >= 1 && seconds <= 10 : seconds >= 4 && seconds <= 40 && seconds % 4 == 0;
  if (!countdown) return;
  PRINT_print(PRINT_GENERAL, "CUE_OnLiveSecond - countdown sound at %d seconds\n", seconds);
  PlainSound(120);
}

void CUE_OnZoneCrowd(const GameEvent&) {
  const float z = PuckPosition().z;
  const int c = z > kBlueLine ? 1 : z < -kBlueLine ? -1 : 0;
  // A change of zone starts the count again and ends this event, so the reactions below need an
  // unbroken stay in one zone.
  if (c != state.crowdZone) {
    state.crowdZone = c;
    state.zoneSeconds = 0;
    return;
  }
  const bool flagged = MATCH_GetCoach(0).IsOnFlaggedEnd();
  // Picks which end to compare with by the end team 0's coach is on, so the reactions follow the
  // team when it changes ends. The middle zone, 0, matches neither test.
  auto zoneTest = [&](int a, int b) { return flagged ? state.crowdZone == a : state.crowdZone == b; };
  const int32_t seconds = state.zoneSeconds;
  // True at counts 60, 90, 120 and so on, but only with team 0 carrying the puck in the chosen
  // zone.
  if (seconds >= 60 && seconds % 30 == 0 && CarrierTeam() == 0 && zoneTest(1, -1)) {
    if (Draw(30) == 0) PlainSound(31);
    if (Draw(134) == 1) Services().CrowdCommand(0x8000, 0);
  }
  // The opposite zone, at counts 90, 180, 270 and so on, whoever has the puck. Sound 36 is certain
  // here, whereas the reaction above depends on a draw.
  if (seconds >= 90 && seconds % 90 == 0 && zoneTest(-1, 1)) {
    PlainSound(36);
    if (Draw(135) == 1) Services().CrowdCommand(0x8004, 0);
  }
  ++state.zoneSeconds;
}

void CUE_OnLineChangeHint(const GameEvent& event) {
  const int32_t* values = ValuesOf(event, "CUE_OnLineChangeHint");
  if (!values || GAME_IsPeriodOver()) return;
  for (int team = 0; team < 2; ++team) {
    // The third and fourth values belong to teams 0 and 1. A word of 0 or exactly 0x1000 gives no
    // hint.
    const int32_t word = values[2 + team];
    if (MATCH_GetCoach(team).LineChangeMode() == 1 && word != 0 && word != 0x1000) Overlay(team == 0 ? 14 : 15);
  }
}

void CUE_OnStoppageMusic(const GameEvent& event) {
  const int32_t* values = ValuesOf(event, "CUE_OnStoppageMusic");
  if (!values) return;
  const int32_t r = values[0];
  if (r == -1 || GAMEFLOW_GetPeriodEndOutcome(1) == 0) return;
  // Reason 9 has its own rule: music 17 when the last rule player is on team 1 and no story is
  // being presented, otherwise silence.
  if (r == 9) {
    if (!Services().StoryPresenting() && SKATER_TeamOf(static_cast<int>(RULES_GetLastRulePlayer())) == 1)
      StartMusic("CUE_OnStoppageMusic", 17);
    return;
  }
  // Reason 3 never gets music and makes no draw. Other reasons lose theirs one time in 20, and
  // event 20 is broadcast in its place.
  if (r == 3 || Draw(20) == 0) {
    PRINT_print(PRINT_GENERAL, "CUE_OnStoppageMusic - stoppage %d: no music, event 20\n", r);
    ZYVBC_BroadcastEvent(20, -1, -1, -1, -1);
    return;
  }
  int32_t b = r == 10 ? 35 : r == 20 ? 15 : (r >= 21 && r <= 37) ? CUE_ChoosePowerPlayMusic() : 18;
  // Late in the third period with team 0 ahead, these choices replace the one above. The second
  // test runs last and wins: at 45 seconds mode 6 gives 34, unless the game type is 2, while mode
  // 2 gives 41.
  if (Period() == kThirdPeriod && Lead0() > 0) {
    const int seconds = CLOCK_GetSeconds();
    const uint8_t mode = g_GameSetup.data.gameMode;
    if (seconds < 60) b = 41;
    if (seconds < 90 && g_GameSetup.data.gameType != 2 && mode >= 5 && mode <= 8) b = 34;
  }
  StartMusic("CUE_OnStoppageMusic", b);
}

void CUE_OnLivePlay(const GameEvent&) { Services().FadeOutSecondStream(500); }

void CUE_OnBlockedShot(const GameEvent& event) {
  const auto* block = RecordOf<BlockedShotRecord>(event, "CUE_OnBlockedShot");
  if (!block) return;
  const uint32_t now = Services().Ticks();
  // The unsigned difference stays right when the tick counter wraps round to 0.
  if (now - state.chantTime < kChantSpacingTicks) return;
  // Stands before the time is stored, so a block without a shooter does not hold back the next
  // sound.
  if (block->shooter == kNoShooter) return;
  state.chantTime = now;
  const int32_t part = block->partKind;
  // Maps ranges of the struck part to an event id, which is also its scale letter: part 10 falls
  // in 7 to 20 and gives 106, as does a part above 34.
  const int32_t h = part <= 1 ? 122 : part <= 6 ? 117 : part <= 20 ? 106 : part <= 24 ? 86 : part <= 27 ? 77
                    : part <= 30 ? 118 : part <= 34 ? 110 : 106;
  const CFVector3 at{block->position[0], block->position[1], block->position[2]};
  CUE_PositionalSound(h, at, CUE_PuckSpeedMph(), h);
  // A block of a shot by team 1 gets no extra sound; a shooter of no team counts with team 0 here.
  if (SKATER_TeamOf(block->shooter) != 1) PlainSound(166);
}

// Classes up to 1 share the first row, negative ones included, and classes above 7 take the last
// row, whose first number is 0.
CueHit CUE_HitOfClass(int32_t cls) {
  return cls <= 1 ? CueHit{100, 8, 0} : cls <= 3 ? CueHit{400, 9, 0} : cls == 4 ? CueHit{800, 11, 0}
         : cls <= 6 ? CueHit{900, 12, 0} : cls == 7 ? CueHit{600, 11, 4} : CueHit{0, 9, 0};
}

void CUE_HitSound(const CueHit& hit, const CFVector3& at) {
  int32_t level = 0, pan = 0;
  // Height is dropped, so level and pan come from the point on the ice below.
  LevelAndPan(CFVector3{at.x, 0.0f, at.z}, &level, &pan);
  Services().Event(CUE_HIT_SOUND, {hit.strength, level, pan, hit.flag});
}

void CUE_OnHit(const GameEvent& event) {
  const auto* hit = RecordOf<CheckAnnouncement>(event, "CUE_OnHit");
  if (!hit) return;
  const CueHit row = CUE_HitOfClass(hit->checkClass);
  CUE_HitSound(row, PositionOf(hit->checker));
  // For a victim on team 1 the test comes to a strength above 400: 400 gives 165 and 600 gives
  // 166. The other branch compares with 500 directly.
  if (SKATER_TeamOf(hit->victim) == 1)
    PlainSound(row.strength + 100 > 500 ? 166 : 165);
  else
    Services().ManageSoundObject(row.strength > 500 ? 1 : 0, row.strength, 0);
  const int team = SKATER_TeamOf(hit->checker);
  // A checker without a team has had its sounds by now and only misses the momentum change.
  if (team < 0) return;
  PRINT_print(PRINT_GENERAL, "CUE_OnHit - momentum code %d for team %d\n", row.code, team);
  AI_AddEventMomentum(row.code, team);
}

void CUE_OnBoards(const GameEvent&) {
  const CFVector3 puck = PuckPosition();
  // A puck higher than 168 plays 95. Below that it is 96, with a flag of 1 when the puck is lower
  // than 44.
  if (puck.y > 168.0f)
    CUE_PositionalSound(95, puck, CUE_PuckSpeedMph(), 95);
  else
    CUE_PositionalSound(96, puck, CUE_PuckSpeedMph(), 96, puck.y < 44.0f ? 1 : 0);
}

void CUE_OnMissedShot(const GameEvent& event) {
  const int32_t* values = ValuesOf(event, "CUE_OnMissedShot");
  if (!values || values[1] != 0) return;
  // Above 22 mph the miss uses kind 1, otherwise kind 0.
  Services().ManageSoundObject(CUE_PuckSpeedMph() > 22 ? 1 : 0, static_cast<int32_t>(Draw(1000)), 25);
}

void CUE_OnClockMinute(const GameEvent&) { SKATER_MinuteUpdate(); }

void CUE_OnPuckBounce(const GameEvent&) {
  const CFVector3 puck = PuckPosition();
  // Placed at ice level under the puck, so its height does not affect level or pan.
  CUE_PositionalSound(94, CFVector3{puck.x, 0.0f, puck.z}, CUE_PuckSpeedMph(), '^');
}

void CUE_OnNetInside(const GameEvent&) {
  const int32_t mph = CUE_PuckSpeedMph();
  if (mph * 108000 / 253440 >= 5) CUE_PositionalSound(93, PuckPosition(), mph, ']');
}

void CUE_OnBenchDoor(const GameEvent& event) {
  const int32_t* values = ValuesOf(event, "CUE_OnBenchDoor");
  if (values) CUE_SoundWithValue(116, values[0]);
}

void CUE_OnReplayEnd(const GameEvent&) {
  Services().ResetCrowdReactions();
  PlainSound(48);
  EVSend(-1, 0, 12, 42, 0);
}
