/*
 * Connects the presentations to the match's director, replay manager, line-up, rules and game
 * flow. Many methods forward one call; the replay methods hold the real logic. StartReplay turns a
 * presentation's shot into a description, builds an automatic replay shot on the pinned recording
 * and gives it to the manager, IsReplaying tells whether that very shot is still the manager's,
 * and EndReplay takes it back and frees it. The shot is kept in one file-wide pointer, so there is
 * at most one at a time, whichever stage object made it.
 */
#include "cmn/storyteller2/story_stage.h"

#include "anim/player/head_look.h"
#include "audio/cues/cue_match.h"
#include "audio/cues/situation_cues.h"
#include "cmn/ai/flow/game_flow.h"
#include "cmn/ai/flow/stoppage.h"
#include "cmn/ai/lineups/lineup.h"
#include "cmn/ai/state/match_state.h"
#include "cmn/storyteller2/story_engine.h"
#include "net/play/comm.h"
#include "platform/math/runtime_rand.h"
#include "replay/auto_replay_manager.h"
#include "replay/auto_replay_shot.h"
#include "replay/instant_replay.h"
#include "replay/replay_manager.h"
#include "replay/replay_shot.h"
#include "scripts/script_bank.h"
#include "scripts/script_bank_slots.h"

namespace {

// The automatic replay shot the presentations made last (they own it).
CAutoReplayShot* replayShot = nullptr;

// The pinned replay of a highlight's pin slot, null when it holds none.
PinnedReplay* pinnedReplayOf(int32_t slot) {
  PinnedReplayManager* pins = ReplayManager::Pinned();
  if (!g_StoryEngine || !pins || slot < 0 || slot >= ST2_PIN_SLOTS) return nullptr;
  // Recorder handles start at 1 while the entries start at 0, so handle 3 asks for entry 2. An
  // entry that exists but is not in use counts as no pin.
  PinnedReplay* replay = pins->At(g_StoryEngine->interp.pins.slots[slot].handle - 1);
  return replay && replay->InUse() ? replay : nullptr;
}

// The replay shot description of a presentation's replay: spans for goals and
// saves, points for stoppages, hits and pairs; false for another kind.
bool describe(const StoryReplayShot& shot, ReplayShot* out) {
  // Goals and saves use both times, the other kinds just the start. Kind 11 passes both players
  // on; the rest pass the first one.
  switch (shot.kind) {
    case 0: return ReplayShot_Span(out, shot.start, shot.end, shot.position, shot.players[0]);
    case 1: return ReplayShot_Save(out, shot.start, shot.end, shot.position, shot.players[0]);
    case 3: return ReplayShot_Stoppage(out, shot.start, shot.position, shot.players[0]);
    case 5: return ReplayShot_Hit(out, shot.start, shot.position, shot.players[0]);
    case 11: return ReplayShot_Pair(out, shot.start, shot.position, shot.players[0], shot.players[1]);
    default: return false;
  }
}

}  // namespace

int StoryStage::FindSlot(const DirScriptRequest& request) { return CDirScriptSlot::Find(request); }

void StoryStage::StartSlot(int slot) {
  DIR_SetScriptUpdate(true);
  CDirScriptSlot::Start(slot);
}

void StoryStage::StopSlot(int slot) { CDirScriptSlot::Stop(slot); }

void StoryStage::StartSegment(int segment) { DIR_StartScript(segment); }

void StoryStage::StopUpdate() {
  // One last update runs before the director's updating is switched off.
  DIR_UpdateScript();
  DIR_SetScriptUpdate(false);
}

bool StoryStage::IsIdle() { return DIR_IsScriptIdle(); }

bool StoryStage::HasNoScript() { return DIR_HasNoScript(); }

bool StoryStage::IsReplaySegment() { return DIR_IsReplaySegment(); }

int32_t StoryStage::SegmentCount(int32_t script) {
  CBankFileScriptDataManager* bank = DIR_GetScriptBank();
  if (!bank || script < 0 || script >= bank->GetDirCategoryCount()) return 0;
  const DSCRIPT_CATEGORY* category = bank->GetDirCategory(script);
  return category ? category->entryCount : 0;
}

void StoryStage::PauseAnimations(bool paused) { ANIM_SetPlayerAnimPaused(paused ? 1 : 0); }

bool StoryStage::CheckSkip() { return GAMEFLOW_CheckSkip(); }

void StoryStage::BuildLineup(int32_t side, int32_t player, int32_t script) { LINEUP_Build(side, player, script); }

int32_t StoryStage::LineupEntry(int32_t index) { return LINEUP_GetEntry(index); }

bool StoryStage::PinHeld(int32_t pinSlot) { return pinnedReplayOf(pinSlot) != nullptr; }

// A shot that cannot be described leaves the running replay untouched. After that point the old
// replay is ended first, so a failed creation leaves none running.
bool StoryStage::StartReplay(const StoryReplayShot& shot, int32_t pinSlot) {
  ReplayShot description;
  if (!describe(shot, &description)) return false;
  CAutoReplayManager* replays = CAutoReplayManager::Get();
  if (!replays) return false;
  EndReplay();
  // A span plays from its start to its end (the shot's first value is the end).
  const bool span = description.kind == REPLAYSHOT_SPAN;
  const Vector3 at[2] = {{description.position[0], description.position[1], description.position[2]}, {}};
  // The arguments shift with the kind. A span from 4000 to 5000 passes 5000, 4000 and then the two
  // players; a point passes its time, the two players and -1.
  CAutoReplayShot* made = CAutoReplayShot::Create(
      description.kind, span ? description.endTime : description.startTime, span ? description.startTime : description.players[0],
      span ? description.players[0] : description.players[1], span ? description.players[1] : -1, pinnedReplayOf(pinSlot), at);
  if (!made || !made->IsReady()) {
    delete made;
    return false;
  }
  replays->StartShot(made);
  replayShot = made;
  return true;
}

bool StoryStage::IsReplaying() {
  CAutoReplayManager* replays = CAutoReplayManager::Get();
  // Compares the shot itself, so a replay that someone else started does not count as the
  // presentation's.
  return replays && replayShot && replays->Shot() == replayShot;
}

void StoryStage::EndReplay() {
  // The manager must let go of the shot before it is deleted. Clearing the pointer afterwards
  // makes a second call harmless.
  if (IsReplaying()) CAutoReplayManager::Get()->EndReplay();
  delete replayShot;
  replayShot = nullptr;
}

int32_t StoryStage::RulePlayer() { return CUE_CheckedHandle(static_cast<int32_t>(RULES_GetLastRulePlayer())); }

bool StoryStage::Networked() {
  CZYVComm* comm = CZYVComm::Instance();
  return comm && comm->IsConnected();
}

int32_t StoryStage::GoalKind() { return AUDIO_GetGoalKind(); }

int32_t StoryStage::StoppageTime() { return GAMEFLOW_GetStoppageRecord().time; }

int32_t StoryStage::StoppagePlayer() { return CUE_CheckedHandle(GAMEFLOW_GetStoppageRecord().player); }

bool StoryStage::HasStoppageRecord() { return GAMEFLOW_IsStoppageState(); }

bool StoryStage::ModeDecided(int test) {
  switch (test) {
    case 1: return GAMEFLOW_IsModeDecided1();
    case 2: return GAMEFLOW_IsModeDecided2();
    case 3: return GAMEFLOW_IsModeDecided3();
    default: return false;
  }
}

int32_t StoryStage::ControlWord(int32_t player) {
  const int32_t handle = CUE_CheckedHandle(player);
  // The handle is checked before it indexes the user table, so an invalid player reads as 0.
  return handle >= 0 && AUDIO_CueMatch().user[handle] ? 1 : 0;
}

// STAND-IN: the players' status words do not reach the presentations yet; every player reads 0.
int32_t StoryStage::StatusWord(int32_t) { return 0; }

int32_t StoryStage::ProcessDraw() { return RUNTIME_rand(); }
