#include "cmn/ai/milestone/milestone.h"

#include <iterator>
#include <memory>
#include <utility>

#include "anim/player/head_look.h"
#include "audio/cues/cue_state.h"
#include "anim/skeleton/player_skeleton.h"
#include "cmn/ai/actors/actor.h"
#include "cmn/ai/bench/bench.h"
#include "cmn/ai/bench/seats.h"
#include "cmn/ai/director/director.h"
#include "cmn/ai/director/director_services.h"
#include "cmn/ai/director/director_steps.h"
#include "cmn/ai/eventlog/event_log.h"
#include "cmn/ai/faceoff/faceoff.h"
#include "cmn/ai/flow/flow_services.h"
#include "cmn/ai/flow/game_clock.h"
#include "cmn/ai/flow/game_flow.h"
#include "cmn/ai/flow/stoppage.h"
#include "cmn/ai/game_setup.h"
#include "cmn/ai/lines/line_change.h"
#include "cmn/ai/match_teams.h"
#include "cmn/ai/locomotion/locomotion.h"
#include "cmn/ai/milestone/handle_kinds.h"
#include "cmn/ai/referee/referee.h"
#include "cmn/ai/skaters/skater_state.h"
#include "cmn/ai/skaters/skaters.h"
#include "cmn/ai/state/match_state.h"
#include "cmn/ai/state/state_stream.h"
#include "cmn/ai/tactician/action_state.h"
#include "cmn/ai/tactician/tactician.h"
#include "cmn/ai/userassign/user_assign.h"
#include "cmn/ai/world/ai_world.h"
#include "physics/physics_engine.h"
#include "platform/runtime/game_timer.h"
#include "platform/runtime/print.h"
#include "replay/replay_manager.h"

namespace {

constexpr int32_t kTeamLineWordA = offsetof(GameSetupTeam, lineWordA);
constexpr int kStoppageCause = 1;

// The set-up block streams only the two teams' line words A.
constexpr StateField kGameDataFields[] = {
    {STATE_AGGREGATE, 3, kTeamLineWordA, 4},
    {STATE_AGGREGATE, 3, static_cast<int32_t>(sizeof(GameSetupTeam)) + kTeamLineWordA, 4},
};

// The running statistics: team and player statistics, stars, the highlight
// byte, the overtime and shootout-restored bytes and the event log.
constexpr StateField kStatsFields[] = {
    {STATE_AGGREGATE, 1, offsetof(GameDynamicStats, teamStats), sizeof(GameDynamicStats::teamStats)},
    {STATE_AGGREGATE, 1, offsetof(GameDynamicStats, playerStats), sizeof(GameDynamicStats::playerStats)},
    {STATE_AGGREGATE, 1, offsetof(GameDynamicStats, stars), sizeof(GameDynamicStats::stars)},
    {STATE_AGGREGATE, 1, offsetof(GameDynamicStats, highlightByte), 1},
    {STATE_CHAR, 1, offsetof(GameDynamicStats, overtimeReached), 1},
    {STATE_CHAR, 1, offsetof(GameDynamicStats, shootoutRestored), 1},
    {STATE_AGGREGATE, 1, offsetof(GameDynamicStats, eventLogCount), 2},
    {STATE_AGGREGATE, 1, offsetof(GameDynamicStats, eventLog), sizeof(GameDynamicStats::eventLog)},
};
static_assert(sizeof(GameDynamicStats::teamStats) == 184 && sizeof(GameDynamicStats::playerStats) == 800 &&
              sizeof(GameDynamicStats::eventLog) == 2048);

// The manager's own record.
constexpr StateField kOwnFields[] = {{STATE_INT, 2, 0, 4}};

struct Milestone {
  std::unique_ptr<CDesyncChecker> current;
  std::unique_ptr<CDesyncChecker> previous;
  std::unique_ptr<CDesyncChecker> initial;
  CStateBlock ownBlock;
  CStateBlock gameDataBlock;
  CStateBlock statsBlock;
  int32_t ownState = 0;
  int32_t timeStamp = 0;
  int restoreCount = 0;
  int snapshots = 0;
  bool initialTaken = false;
  bool snapshotExists = false;
  bool previousExists = false;
};

std::unique_ptr<Milestone> milestone;
MilestonePart parts[MILESTONE_PARTS];
// The stream a restore is reading back, for its fix-up (the initial snapshot
// or one a caller holds is not the current one).
CDesyncChecker* restoring = nullptr;

void readSkaterEnergies(CDesyncChecker* stream) {
  if (!stream) return;
  for (int handle = 0; handle < SKATER_PLAYERS; ++handle) SKATER_RestoreEnergy(SKATER_Get(handle), stream);
}

bool dumpActorGlobDefault(CDesyncChecker* stream) { return g_AD.actorGlob.DumpState(stream); }

bool rewriteActorGlobDefault(CDesyncChecker* stream) { return g_AD.actorGlob.RewriteInSnapshot(stream); }

bool dumpPart(int kind, CDesyncChecker* stream) {
  if (parts[kind].dump) return parts[kind].dump(stream);
  return kind == MILESTONE_ACTOR_GLOB ? dumpActorGlobDefault(stream) : true;
}

bool rewritePart(int kind, CDesyncChecker* stream) {
  if (parts[kind].dump) return parts[kind].rewrite ? parts[kind].rewrite(stream) : true;
  return kind == MILESTONE_ACTOR_GLOB ? rewriteActorGlobDefault(stream) : true;
}

}  // namespace

bool Milestone_ProcessAll(CDesyncChecker* stream) {
  if (!milestone || !stream) return false;
  bool ok = STATE_DumpObject(stream, "GameData", &g_GameSetup.data, &milestone->gameDataBlock) &&
            STATE_DumpObject(stream, "GameDynamicStats", &g_GameSetup.stats, &milestone->statsBlock) &&
            AD::Dump(stream) && dumpPart(MILESTONE_ACTOR_GLOB, stream);
  for (int handle = 0; ok && handle < SKATER_COUNT; ++handle) ok = SKATER_DumpState(SKATER_Get(handle), stream);
  ok = ok && dumpPart(MILESTONE_TEAM0, stream) && dumpPart(MILESTONE_TEAM1, stream) && dumpPart(MILESTONE_PUCK, stream);
  if (!ok) PRINT_print(PRINT_GENERAL, "Milestone_ProcessAll - the stream was refused at byte %d\n", stream->Cursor());
  return ok;
}

namespace {

bool makeBlocks(Milestone* manager) {
  return CDesyncChecker::AddBlock(&manager->ownBlock, kOwnFields, std::size(kOwnFields)) &&
         CDesyncChecker::AddBlock(&manager->gameDataBlock, kGameDataFields, std::size(kGameDataFields)) &&
         CDesyncChecker::AddBlock(&manager->statsBlock, kStatsFields, std::size(kStatsFields)) &&
         ACTOR_GLOB::CreateStateBlock() &&
         AD::CreateStateBlocks() && PLAY_GLOB::CreateStateBlock() && SKATER_CreateStateBlocks();
}

void freeBlocks(Milestone* manager) {
  for (CStateBlock* block : {&manager->ownBlock, &manager->gameDataBlock, &manager->statsBlock})
    CDesyncChecker::FreeBlock(block);
  ACTOR_GLOB::FreeStateBlock();
  AD::FreeStateBlocks();
  PLAY_GLOB::FreeStateBlock();
  SKATER_FreeStateBlocks();
}

// The period end a snapshot taken at 0:00 reached: the next period begins or
// the shootout is set up; in a shootout the current attempt is staged again.
void resumePeriod() {
  if (CLOCK_IsZero() && g_AD.period >= 0) {
    int outcome = GAMEFLOW_GetPeriodEndOutcome(0);
    if (outcome == GAMEFLOW_SHOOTOUT) {
      g_GameSetup.stats.shootoutRestored = 1;
      g_AD.shootoutBegun = 1;
      CLOCK_SetStopped(true);
      GAME_SetPeriod(GAME_SHOOTOUT_PERIOD);
      g_AD.periodCount = GAME_SHOOTOUT_PERIOD;
      CLOCK_SetSeconds(1);
      GAME_SetShootoutAttempt(0);
      g_AD.shooterSide = 0;
      GAMEFLOW_StageShootoutAttempt();
    } else if (outcome == GAMEFLOW_PLAY_ON) {
      GAMEFLOW_BeginPeriod();
      FLOW_Services().DirectorOnPeriodStart();
      SUMMARY_AddPeriodMark(static_cast<uint8_t>(g_AD.periodCount), 0);
    }
  } else if (GAME_IsShootout()) {
    GAMEFLOW_StageShootoutAttempt();
  }
}

// A team whose goalie in net is not the one its team record names (byte 152)
// gets its goalie and backup bytes (152, 153) swapped.
void matchGoalieBytes() {
  constexpr int kGoalieByte = 152 - offsetof(GameSetupTeam, lines);
  for (int team = 0; team < 2; ++team) {
    int goalie = LINECHG_GetGoalieInNet(team);
    uint8_t* lines = g_GameSetup.data.teams[team].lines;
    if (goalie < 0 || goalie == team * GAMESETUP_TEAM_PLAYERS + lines[kGoalieByte]) continue;
    std::swap(lines[kGoalieByte], lines[kGoalieByte + 1]);
  }
}

// Each of the 47 AI objects resets: its action state, tactician and
// locomotion (the referee his phase), then its own resync in handle order
// (nothing without a world).
void resyncObjects() {
  if (!AI_WorldExists()) return;
  ACTION_ClearAll();
  TACTICIAN_ResetAll();
  TACTICIAN_ResetAfterRestore();
  LOCO_ResetAll();
  REF_ResetAfterRestore();
  AI_ResyncAll();
}

const DirectorStep kFixUpSteps[] = {
    {"SKEL_InvalidateInstances", SKEL_InvalidateInstances},
    {"tPhysicsEngine::Reset",
     [] {
       if (tPhysicsEngine::IsInitialised()) tPhysicsEngine::Reset();
     }},
    {"DIR_UpdateScript",
     [] {
       if (!DIR_IsRestarting()) FLOW_Services().DirectorUpdateScript();
     }},
    {"DIR_RefreshDisplay", DIR_RefreshDisplay},
    {"AI_ResyncAll", resyncObjects},
    {"SEATS_RebuildFromRecords", SEATS_RebuildFromRecords},
    {"Coach::ResetAfterRestore",
     [] {
       for (int team = 0; team < 2; ++team) MATCH_GetCoach(team).ResetAfterRestore();
     }},
    {"GAME_ClearPlayAfterRestore", GAME_ClearPlayAfterRestore},
    {"GAMEFLOW_ForceFaceoffState", GAMEFLOW_ForceFaceoffState},
    {"USERASS_Renumber", USERASS_Renumber},
    {"SKATER_BindAll", SKATER_BindAll},
    {"SKATER_ClearAttackingTeam", SKATER_ClearAttackingTeam},
    {"LINECHG_SetupPenaltyShot",
     [] {
       if (CLOCK_IsStopped() && !GAME_IsShootout()) LINECHG_SetupPenaltyShot();
     }},
    {"MatchGoalieBytes", matchGoalieBytes},
    {"ACTOR_StartPlay", ACTOR_StartPlay},
    {"BENCH_ResetDoors", BENCH_ResetDoors},
    {"USERASS_ReleaseAll", USERASS_ReleaseAll},
    {"FACEOFF_Prepare", [] { FACEOFF_Prepare(1); }},
    {"FACEOFF_ResetPlayers", FACEOFF_ResetPlayers},
    {"DIR_Restart", DIR_Restart},
    // The hand-over rests every player; the restored snapshot's energies are the match's.
    {"Milestone_ReadSkaterEnergies",
     [] {
       if (restoring) readSkaterEnergies(restoring);
       else Milestone_ReadSkaterEnergies();
     }},
    {"FACEOFF_SetActive", FACEOFF_SetActive},
    {"USERASS_ReleaseAll", USERASS_ReleaseAll},
    {"USERASS_RestartSequence",
     [] {
       if (!CLOCK_IsStopped()) USERASS_RestartSequence();
     }},
    {"ANIM_SetPlayerAnimPaused", [] { ANIM_SetPlayerAnimPaused(1); }},
    // The commentary forgets what it was about to say of the play before the restore.
    {"AUDIO_ResetSituationState", AUDIO_ResetSituationState},
};

}  // namespace

void Milestone_Create() {
  CDesyncLog::Get();
  if (milestone) return;
  auto manager = std::make_unique<Milestone>();
  MILESTONE_RegisterHandleKinds();
  manager->current = std::make_unique<CDesyncChecker>(MILESTONE_STREAM_BYTES, MILESTONE_STREAM_MASK);
  manager->previous = std::make_unique<CDesyncChecker>(MILESTONE_STREAM_BYTES, MILESTONE_STREAM_MASK);
  manager->initial = std::make_unique<CDesyncChecker>(MILESTONE_STREAM_BYTES, MILESTONE_STREAM_MASK);
  if (!makeBlocks(manager.get())) {
    PRINT_print(PRINT_GENERAL, "Milestone_Create - the state blocks cannot be made\n");
    freeBlocks(manager.get());
    return;
  }
  milestone = std::move(manager);
}

bool Milestone_Exists() { return milestone != nullptr; }

void Milestone_Destroy() {
  CDesyncLog::Destroy();
  if (!milestone) return;
  freeBlocks(milestone.get());
  milestone.reset();
}

void Milestone_TakeSnapshot() {
  if (!milestone) return;
  Milestone& m = *milestone;
  if (m.snapshotExists) {
    std::swap(m.current, m.previous);
    m.previousExists = true;
  }
  m.current->SetMode(CDesyncChecker::kWrite, nullptr);
  Milestone_ProcessAll(m.current.get());
  if (!m.initialTaken) {
    m.initial->SetMode(CDesyncChecker::kWrite, nullptr);
    Milestone_ProcessAll(m.initial.get());
    m.initialTaken = true;
  }
  m.timeStamp = g_ZYVTimer.simClock.Now();
  m.restoreCount = 0;
  m.snapshotExists = true;
  ++m.snapshots;
  PRINT_print(PRINT_GENERAL, "Milestone - snapshot %d taken: %d of %d bytes\n", m.snapshots, m.current->Cursor(),
              m.current->Capacity());
}

int Milestone_SnapshotCount() { return milestone ? milestone->snapshots : 0; }

bool Milestone_HasSnapshot() { return milestone && milestone->snapshotExists; }

void Milestone_Restore(CDesyncChecker* stream) {
  if (!milestone || !stream) return;
  // Network peers resume at the snapshot's time; a local match, which restores
  // at every faceoff, keeps its clock running forward so that event stamps and
  // menu timers never fall back.
  if (g_GameSetup.data.networkSessionKind != 0) {
    g_ZYVTimer.SetTime(milestone->timeStamp);
    // The recording goes back with the match: pins past the time first, then the frames.
    ReplayManager::RestoreTo(milestone->timeStamp);
  }
  stream->SetMode(CDesyncChecker::kRead, nullptr);
  bool read = Milestone_ProcessAll(stream);
  PRINT_print(PRINT_GENERAL, "Milestone - snapshot restored: %d bytes%s\n", stream->Cursor(), read ? "" : " (refused)");
  if (!g_AD.whistle) GAMEFLOW_Stoppage(kStoppageCause);
  FLOW_Services().DirectorRefreshSituation();
  resumePeriod();
  // The fix-up sets the faceoff up again, drawing from the AI stream; the
  // stream goes on from the snapshot's state, so that a snapshot taken right
  // after a restore restores to itself.
  const uint32_t randomState = g_AD.randomState;
  restoring = stream;
  Milestone_FixUpAfterRestore();
  restoring = nullptr;
  g_AD.randomState = randomState;
}

void Milestone_RestoreLatest() {
  if (!milestone) return;
  Milestone& m = *milestone;
  if (m.restoreCount++ > MILESTONE_RESTORES_BEFORE_SWAP && m.previousExists) std::swap(m.current, m.previous);
  if (m.snapshotExists) Milestone_Restore(m.current.get());
}

void Milestone_RestoreInitial() {
  if (milestone && milestone->initialTaken) Milestone_Restore(milestone->initial.get());
}

// The flow is forced into its faceoff set-up before the director's restart,
// whose hand-over then keeps the restored world rather than starting the flow.
// The energies are read back from the restored stream after the director's
// hand-over, which rests every player. What the snapshot does not hold is set
// as at a faceoff: the teams' puck touchers, the bench doors, the referee's
// phase, the tacticians' memory of the play and the seats, which are taken
// again from the restored off-ice states.
// STAND-IN: no reset of the team logic's record, track and slot tables, the bench record or the 44 figures' animations.
void Milestone_FixUpAfterRestore() { DIR_RunSteps(kFixUpSteps); }

void Milestone_RefreshTeams() {
  if (!Milestone_HasSnapshot() || !g_AD.whistle) return;
  Milestone_RefreshTeam(0);
  Milestone_RefreshTeam(1);
  rewritePart(MILESTONE_ACTOR_GLOB, milestone->current.get());
}

void Milestone_RefreshTeam(int team) {
  if (!Milestone_HasSnapshot() || team < 0 || team > 1) return;
  rewritePart(team == 0 ? MILESTONE_TEAM0 : MILESTONE_TEAM1, milestone->current.get());
}

void Milestone_ReadSkaterEnergies() {
  if (Milestone_HasSnapshot()) readSkaterEnergies(milestone->current.get());
}

CDesyncChecker* Milestone_Current() { return milestone ? milestone->current.get() : nullptr; }
CDesyncChecker* Milestone_Previous() { return milestone ? milestone->previous.get() : nullptr; }
CDesyncChecker* Milestone_Initial() { return milestone ? milestone->initial.get() : nullptr; }
int32_t Milestone_TimeStamp() { return milestone ? milestone->timeStamp : 0; }
int Milestone_RestoreCount() { return milestone ? milestone->restoreCount : 0; }

// A fresh stream holds no snapshot: until the next one is taken a restore
// does nothing, rather than reading zeros into the match.
void Milestone_ResetCurrentStream() {
  if (!milestone) return;
  milestone->current = std::make_unique<CDesyncChecker>(MILESTONE_STREAM_BYTES, MILESTONE_STREAM_MASK);
  milestone->snapshotExists = false;
  milestone->previousExists = false;
}

void Milestone_SetPart(int kind, const MilestonePart& part) {
  if (kind < 0 || kind >= MILESTONE_PARTS) return;
  parts[kind] = part.dump ? part : MilestonePart{};
}
