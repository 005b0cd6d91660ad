/*
 * Runs the story engine over a match: it loads the story tables, registers the game, the teams,
 * the dressed skaters and the goalies as actors, starts their stories and feeds them keys. At a
 * whistle the interpreter picks a highlight, which is copied into the engine and handed on to be
 * prepared; ResetPlay later drops it, clears the play's state and releases the pins. The shared
 * state is g_StoryEngine, null before Init and after Shutdown and idle while its on flag is false.
 * Match facts, file loading and broadcasts go through storyMatch, which can be exchanged.
 */
#include "cmn/storyteller2/story_teller.h"

#include <cstring>

#include "audio/story_actions.h"
#include "cmn/ai/events/game_events.h"
#include "cmn/ai/flow/game_clock.h"
#include "cmn/ai/flow/game_flow.h"
#include "cmn/ai/sliders/sliders.h"
#include "cmn/ai/state/match_state.h"
#include "cmn/storyteller2/story_engine.h"
#include "platform/runtime/print.h"
#include "replay/auto_replay_manager.h"
#include "replay/auto_replay_shot.h"
#include "replay/instant_replay.h"
#include "replay/replay_manager.h"
#include "replay/replay_shot.h"

StoryEngine* g_StoryEngine = nullptr;

namespace {

constexpr int kSlots = 2;

bool replayRunning = false;
bool replayFlags = false;
// A presentation of the story runs (kept while the engine is remade).
bool presenting = false;
int32_t preparedSubject = -1;
// Scripts waiting in the request slots. RequestPeriodPresentation writes slot 1, and StartSlot
// takes the number out again.
int32_t slotScripts[kSlots] = {STORY_NO_SCRIPT, STORY_NO_SCRIPT};

// The automatic replay shot the story engine made last (it owns it).
CAutoReplayShot* replayShot = nullptr;

void dropReplayShot() {
  CAutoReplayManager* replays = CAutoReplayManager::Get();
  // The manager lets go of the shot before it is deleted. If it already holds a different one,
  // that one keeps running and just the owned shot is freed.
  if (replays && replayShot && replays->Shot() == replayShot) replays->EndReplay();
  delete replayShot;
  replayShot = nullptr;
}

// The pinned replay of a highlight's pin slot, null when it holds none.
PinnedReplay* pinnedReplayOf(int32_t slot) {
  PinnedReplayManager* pins = ReplayManager::Pinned();
  if (!g_StoryEngine || !pins || slot < 0 || slot >= ST2_PIN_SLOTS) return nullptr;
  PinnedReplay* replay = pins->At(g_StoryEngine->interp.pins.slots[slot].handle - 1);
  return replay && replay->InUse() ? replay : nullptr;
}

StoryMatch defaultMatch;
StoryMatch* storyMatch = &defaultMatch;

// Stories by their position in the file, per kind of actor.
constexpr int32_t kGameStories[] = {15, 19, 7, 6, 20, 21};
constexpr int32_t kTeamStories[] = {8, 0, 16, 15};
constexpr int32_t kSkaterStories[] = {4, 21};
constexpr int32_t kBestPlayerStories[] = {12, 1};
constexpr int32_t kGoalieStories[] = {13, 2, 3, 4};
// The best player: second-set rating 13 of 53, rating 11 above 80.
constexpr int32_t kBestRoleRating = 13;
constexpr int32_t kBestRoleValue = 53;
constexpr int32_t kBestFormRating = 11;
constexpr int32_t kBestFormFloor = 80;
constexpr int32_t kBestSumRatings[] = {5, 4, 0};

// The lambdas look storyMatch up when they are called, so STORY_SetMatch takes effect on a running
// interpreter too.
StoryHooks engineHooks() {
  StoryHooks hooks;
  hooks.action = STORY_OnAction;
  hooks.userTeam = [](int32_t team) { return storyMatch->IsUserTeam(team); };
  hooks.pin = [](int32_t start, int32_t end, StoryPinRelease release, int32_t slot, int32_t size) {
    return storyMatch->Pin(start, end, release, slot, size);
  };
  hooks.unpin = [](int32_t handle) { return storyMatch->Unpin(handle); };
  hooks.now = [] { return storyMatch->Now(); };
  return hooks;
}

bool on() { return g_StoryEngine && g_StoryEngine->on; }

void startStories(int32_t object, const int32_t* stories, size_t count) {
  for (size_t i = 0; i < count; ++i) ST2_StartStory(g_StoryEngine->interp, object, stories[i]);
}

// The interpreter made afresh with the given stacks, and the actors registered.
void makeInterpreter(int32_t stackB) {
  // Serves both the first set-up and a remake, so the old interpreter is freed before the new
  // stacks are made. Object and stack numbers from the old one no longer apply, which is why the
  // current highlight is dropped as well.
  StoryEngine& e = *g_StoryEngine;
  ST2_FreeInterpreter(e.interp);
  ST2_InitInterpreter(e.interp, e.tables, engineHooks(), ST2_OBJECTS, ST2_INSTANCES, ST2_STACK_A, stackB);
  // Must be set before RegisterObjects, which returns at once while the engine is off.
  e.on = true;
  e.hasCurrent = false;
  e.currentStack = ST2_NO_STACK;
  CStoryTeller::RegisterObjects();
}

void printSnapshot() {
  uint8_t block[ST2_SNAPSHOT_BYTES];
  ST2_SnapshotInstances(g_StoryEngine->interp, block);
  // The block starts with a 16-bit count, low byte first, followed by six bytes per instance:
  // object, story and state. Instance 2 therefore starts at byte 14.
  const int32_t count = block[0] | block[1] << 8;
  PRINT_print(PRINT_STORY, "story: snapshot of %d instances\n", count);
  for (int32_t i = 0; i < count; ++i) {
    const uint8_t* at = block + 2 + 6 * i;
    PRINT_print(PRINT_STORY, "story: instance %d object %d story %d state %d\n", i, at[0] | at[1] << 8,
                at[2] | at[3] << 8, at[4] | at[5] << 8);
  }
}

}  // namespace

void STORY_SetMatch(StoryMatch* match) { storyMatch = match ? match : &defaultMatch; }

StoryMatch& STORY_Match() { return *storyMatch; }

// ---- the story replay (its stoppage presentations are still to come)

void CStoryReplay::Begin() {
  replayRunning = true;
  replayFlags = true;
}

void CStoryReplay::Stop() {
  replayRunning = false;
  replayFlags = false;
}

void CStoryReplay::Clear() { replayFlags = false; }

bool CStoryReplay::IsRunning() { return replayRunning; }

bool CStoryReplay::HasFlags() { return replayFlags; }

int32_t CStoryReplay::PreparedSubject() { return preparedSubject; }

// STAND-IN: the presentation is not played; a goal's highlight starts its pair shot as the automatic replay.
void CStoryReplay::Prepare(const StoryHighlight* highlight) {
  preparedSubject = highlight ? highlight->subject : -1;
  // Spoken for any highlight, before the tests below decide whether a replay can be made.
  if (highlight) AUDIO_HighlightCommentary(highlight->action[STORY_ACTION_COMMENTARY]);
  constexpr int32_t kGoalBytes = 100;
  // The length has to match before the fixed offsets 48, 76 and 80 are read, and a negative replay
  // action means the highlight wants no replay.
  if (!highlight || highlight->data.length != kGoalBytes || highlight->action[STORY_ACTION_REPLAY] < 0) return;
  int32_t time = 0, scorer = 0, assist = 0;
  std::memcpy(&time, highlight->data.bytes + 48, 4);
  std::memcpy(&scorer, highlight->data.bytes + 76, 4);
  std::memcpy(&assist, highlight->data.bytes + 80, 4);
  const float position[3] = {0, 0, 0};
  // A pair needs two players, so the scorer stands in for a missing assist: scorer 7 with assist
  // -1 gives the pair 7 and 7.
  const int32_t second = assist >= 0 && assist < STORY_PLAYERS ? assist : scorer;
  ReplayShot shot;
  ReplayShot_Pair(&shot, time, position, scorer, second);
  CAutoReplayManager* replays = CAutoReplayManager::Get();
  if (!replays) return;
  CAutoReplayShot* made = CAutoReplayShot::Create(AUTOREPLAY_PAIR, time, scorer, second, -1, pinnedReplayOf(highlight->pin));
  if (!made || !made->IsReady()) {
    delete made;
    return;
  }
  // The manager receives the new shot before the previous one is deleted. The pointer then passes
  // to replayShot, which owns it until the next goal or Shutdown.
  replays->StartShot(made);
  delete replayShot;
  replayShot = made;
  PRINT_print(PRINT_STORY, "story: replay kind %d of the goal at %d, scorer %d\n", highlight->action[STORY_ACTION_REPLAY],
              time, scorer);
  AUDIO_ReplayCommentary(highlight->action[STORY_ACTION_REPLAY], highlight->data.bytes, highlight->data.length);
}

int32_t CStoryReplay::SlotScript(int slot) { return slot >= 0 && slot < kSlots ? slotScripts[slot] : STORY_NO_SCRIPT; }

void CStoryReplay::StartSlot(int slot) {
  if (slot < 0 || slot >= kSlots) {
    PRINT_print(PRINT_GENERAL, "CStoryReplay::StartSlot - no request slot %d\n", slot);
    return;
  }
  // The number is taken out before anything is played, so starting the slot again without a new
  // request does nothing.
  const int32_t script = slotScripts[slot];
  slotScripts[slot] = STORY_NO_SCRIPT;
  if (script < 0) return;
  PRINT_print(PRINT_STORY, "story: presentation script %d of request slot %d\n", script, slot);
  if (script == STORY_MATCH_OPENING_SCRIPT) {
    AUDIO_MatchOpeningCommentary();
    if (SLIDERS_Level() == 0) ZYVBC_BroadcastEvent(STORY_MATCH_OPENING_EVENT, -1, -1, -1, -1);
  }
}

// ---- life of the engine

void CStoryTeller::Init() {
  // A second Init replaces the running engine, and its pins, tables and interpreter are released
  // first.
  if (g_StoryEngine) Shutdown();
  g_StoryEngine = new StoryEngine();
  g_StoryEngine->randomState = storyMatch->MatchSeed();
  EVENTS_SetGroupHandler(EVENT_GROUP_STORY, OnGameEvent);
  Load();
  g_StoryEngine->ClearMatchFlags();
  if (!on()) return;
  // Load has already built an interpreter, but a saved match gets another one with its own stack
  // size and has its instances restarted. The opening key 75 is not sent in that case.
  if (storyMatch->IsSavedMatch()) {
    Restore();
    ST2_RestartInstances(g_StoryEngine->interp);
    return;
  }
  STORY_BroadcastObjectEvent(-1, -1, 75);
}

void CStoryTeller::Load() {
  if (!g_StoryEngine) return;
  StoryEngine& e = *g_StoryEngine;
  if (storyMatch->IsHighlightPlayback()) {
    // Leaving on false also tells Shutdown to skip the interpreter and the tables, which are not
    // set up on this path.
    e.on = false;
    return;
  }
  PRINT_namechannel(PRINT_STORY, "story");
  STORY_InitTables(e.tables, STORY_MAX_STORIES, STORY_MAX_STATES, STORY_MAX_TRIGGERS);
  int32_t size = 0;
  // A missing file is not fatal: the tables stay without stories, yet the interpreter is still
  // built and the engine switched on. A negative size is read as 0.
  if (uint8_t* image = storyMatch->LoadStoryFile(&size)) {
    STORY_ReadStories(e.tables, image, static_cast<size_t>(size > 0 ? size : 0));
    storyMatch->ReleaseStoryFile(image);
  } else {
    PRINT_print(PRINT_GENERAL, "CStoryTeller::Load - no story file; the actors tell no stories\n");
  }
  CStoryReplay::Stop();
  makeInterpreter(ST2_STACK_B);
}

void CStoryTeller::Restore() {
  if (!g_StoryEngine || storyMatch->IsHighlightPlayback()) return;
  makeInterpreter(ST2_RESTORED_STACK_B);
  CStoryReplay::Stop();
}

void CStoryTeller::Shutdown() {
  // Done even without an engine, and before the pins are released, because the shot may have been
  // created on a pinned replay.
  dropReplayShot();
  if (!g_StoryEngine) return;
  if (g_StoryEngine->on) {
    printSnapshot();
    // The pin slots live in the interpreter, so they are released before it is freed.
    STORY_PinReleaseAll(g_StoryEngine->interp);
    ST2_FreeInterpreter(g_StoryEngine->interp);
    STORY_FreeTables(g_StoryEngine->tables);
    g_StoryEngine->on = false;
  }
  // The handler comes off before the engine is deleted, so no story event can arrive for an engine
  // that is gone.
  EVENTS_SetGroupHandler(EVENT_GROUP_STORY, nullptr);
  delete g_StoryEngine;
  g_StoryEngine = nullptr;
}

bool CStoryTeller::IsOn() { return on(); }

// Advances a linear congruential generator and returns a value from 0 to n - 1, taken from the
// upper bits because the low ones repeat quickly. From state 1 the new state is 1103527590, its
// upper part is 16838, and Draw(10) gives 8. With n at 0 or below the answer is 0, but the state
// still moves on.
int32_t StoryEngine::Draw(int32_t n) {
  randomState = randomState * 1103515245u + 12345u;
  return n > 0 ? static_cast<int32_t>((randomState >> 16) % static_cast<uint32_t>(n)) : 0;
}

// Clears what ResetPlay clears between plays and also hitCounter, which ResetPlay leaves alone so
// that it keeps counting through the match.
void StoryEngine::ClearMatchFlags() {
  hitTold = 0;
  hitCounter = 0;
  saveTold = 0;
  lateFlag = 0;
  playKind = 0;
  playWord = 0;
}

// ---- registration

int32_t CStoryTeller::PickBestPlayer(int team) {
  if (team != 0 && team != 1) return -1;
  int32_t best = -1;
  int32_t bestSum = 0;
  for (int32_t slot = 0; slot < STORY_SKATER_SLOTS; ++slot) {
    const int32_t player = team * STORY_TEAM_PLAYERS + slot;
    if (!storyMatch->IsDressed(player) || storyMatch->SecondRating(player, kBestRoleRating) != kBestRoleValue) continue;
    // A player is passed over when both status tests hold; one of them alone does not rule him
    // out.
    if (storyMatch->StatusTest(player, 0) && storyMatch->StatusTest(player, 1)) continue;
    if (storyMatch->SecondRating(player, kBestFormRating) <= kBestFormFloor) continue;
    int32_t sum = 0;
    for (int32_t rating : kBestSumRatings) sum += storyMatch->SecondRating(player, rating);
    // The first candidate is taken whatever his sum. Later ones need a strictly higher sum, so a
    // tie keeps the lower slot.
    if (best < 0 || sum > bestSum) {
      best = player;
      bestSum = sum;
    }
  }
  return best;
}

// The order matters: skaters are registered before the best player is picked, because his extra
// stories go onto the object he already has. PickBestPlayer returns dressed skaters or -1, so that
// object has been made by then.
void CStoryTeller::RegisterObjects() {
  if (!on()) return;
  StoryEngine& e = *g_StoryEngine;
  StoryInterpreter& interp = e.interp;
  for (int32_t& object : e.playerObject) object = -1;
  e.gameObject = ST2_RegisterObject(interp, ST2_GAME, "Gamestory", -1, -1);
  startStories(e.gameObject, kGameStories, std::size(kGameStories));
  char name[ST2_NAME_BYTES];
  for (int team = 0; team < 2; ++team) {
    storyMatch->TeamName(team, name, sizeof name);
    e.teamObject[team] = ST2_RegisterObject(interp, ST2_TEAM, name, team, -1);
    startStories(e.teamObject[team], kTeamStories, std::size(kTeamStories));
    for (int32_t slot = 0; slot < STORY_SKATER_SLOTS; ++slot) {
      const int32_t player = team * STORY_TEAM_PLAYERS + slot;
      if (!storyMatch->IsDressed(player)) continue;
      storyMatch->PlayerName(player, name, sizeof name);
      e.playerObject[player] = ST2_RegisterObject(interp, ST2_SKATER, name, team, player);
      startStories(e.playerObject[player], kSkaterStories, std::size(kSkaterStories));
      // Comes after playerObject is filled, since CheckMilestones looks the player's object up
      // there. The zero extras mean the totals are taken as they stand.
      CheckMilestones(player, 0, 0, 0);
    }
    e.players[team][0] = PickBestPlayer(team);
    e.players[team][1] = e.players[team][2] = -1;
    if (e.players[team][0] >= 0)
      startStories(e.playerObject[e.players[team][0]], kBestPlayerStories, std::size(kBestPlayerStories));
    e.goalie[team] = storyMatch->GoalieInNet(team);
    e.goalieObject[team] = -1;
    if (e.goalie[team] >= 0 && e.goalie[team] < STORY_PLAYERS) {
      storyMatch->PlayerName(e.goalie[team], name, sizeof name);
      e.goalieObject[team] = ST2_RegisterObject(interp, ST2_GOALIE, name, team, e.goalie[team]);
      // Goalies share the player lookup, so PlayerObject finds them by handle just as it finds
      // skaters.
      e.playerObject[e.goalie[team]] = e.goalieObject[team];
      startStories(e.goalieObject[team], kGoalieStories, std::size(kGoalieStories));
    }
  }
}

// Returns the object of the team's goalie, or -1 when the engine is off or no goalie was
// registered.
int32_t CStoryTeller::GetPlayerObject(int team) {
  return on() && (team == 0 || team == 1) ? g_StoryEngine->goalieObject[team] : -1;
}

int32_t CStoryTeller::GetSubjectTeam(int32_t subject) {
  // The subject is an object number, not a player handle, so it is checked against the
  // interpreter's object count.
  if (!on() || subject < 0 || subject >= g_StoryEngine->interp.objectCount) return -1;
  const StoryObject& object = g_StoryEngine->interp.objects[static_cast<size_t>(subject)];
  return object.type == ST2_GAME ? -1 : object.team;
}

int32_t CStoryTeller::GetSubjectPlayer(int32_t subject) {
  if (!on() || subject < 0 || subject >= g_StoryEngine->interp.objectCount) return -1;
  const StoryObject& object = g_StoryEngine->interp.objects[static_cast<size_t>(subject)];
  return object.type == ST2_SKATER || object.type == ST2_GOALIE ? object.player : -1;
}

int32_t CStoryTeller::PlayerObject(int32_t player) {
  return on() && player >= 0 && player < STORY_PLAYERS ? g_StoryEngine->playerObject[player] : -1;
}

int32_t CStoryTeller::TeamObject(int team) { return on() && (team == 0 || team == 1) ? g_StoryEngine->teamObject[team] : -1; }

int32_t CStoryTeller::GameObject() { return on() ? g_StoryEngine->gameObject : -1; }

int32_t CStoryTeller::BestPlayer(int team) { return on() && (team == 0 || team == 1) ? g_StoryEngine->players[team][0] : -1; }

// ---- keys and highlights

void CStoryTeller::PostKey(int32_t object, int32_t key, const StoryEventData* data) {
  if (!on() || object < 0) return;
  const StoryEventData empty;
  // The match sees the key before the interpreter does, so it hears of a key ahead of the actions
  // that key sets off.
  storyMatch->OnKey(object, key, data ? *data : empty);
  ST2_PostKey(g_StoryEngine->interp, object, key, data ? *data : empty);
}

// A player takes precedence over a team, and with neither given the game object is meant. The key
// goes out as event 103 through the match and is not posted to the interpreter here.
void STORY_BroadcastObjectEvent(int32_t player, int32_t team, int32_t key) {
  if (!on()) return;
  int32_t object = CStoryTeller::GameObject();
  if (player >= 0)
    object = CStoryTeller::PlayerObject(player);
  else if (team >= 0)
    object = CStoryTeller::TeamObject(team);
  storyMatch->Broadcast(103, object, key, 0, 0);
}

void STORY_OnAction(int32_t story, int32_t state, int32_t object, int32_t action, const StoryEventData& data) {
  PRINT_print(PRINT_STORY, "story: action %d of story %d state %d object %d\n", action, story, state, object);
  storyMatch->OnStoryAction(object, story, state, action, data);
}

void CStoryTeller::OnWhistle() {
  if (!g_StoryEngine) return;
  StoryEngine& e = *g_StoryEngine;
  // Forgotten before the on test, so the previous whistle's highlight does not survive even when
  // the engine is off.
  e.hasCurrent = false;
  e.currentStack = ST2_NO_STACK;
  if (!e.on) return;
  const StoryPick pick = ST2_PickHighlight(e.interp);
  if (pick.stack == ST2_NO_STACK) {
    PRINT_print(PRINT_STORY, "story: whistle, no highlight\n");
    // Preparation also runs with null, so what the last whistle prepared does not stay in place.
    CStoryReplay::Prepare(nullptr);
    return;
  }
  // Stack numbers start at 1, so stack 1 is element 0. The entry is copied, which keeps the
  // current highlight valid when the stack changes later.
  e.current = e.interp.stacks[pick.stack - 1].entries[static_cast<size_t>(pick.entry)];
  e.hasCurrent = true;
  e.currentStack = pick.stack;
  const StoryHighlight& h = e.current;
  const StoryState& state = e.tables.states[static_cast<size_t>(h.state)];
  PRINT_print(PRINT_STORY, "story: whistle, highlight of %s story %d state %d action %d %d %d %d from stack %c\n",
              e.interp.objects[static_cast<size_t>(h.subject)].name, e.tables.stories[static_cast<size_t>(state.story)].id,
              state.id, h.action[0], h.action[1], h.action[2], h.action[3], pick.stack == ST2_STACK_CURRENT ? 'A' : 'B');
  CStoryReplay::Prepare(&h);
}

void CStoryTeller::ResetPlay() {
  if (!g_StoryEngine) {
    presenting = false;
    CStoryReplay::Stop();
    return;
  }
  presenting = false;
  StoryEngine& e = *g_StoryEngine;
  if (!e.on) return;
  CStoryReplay::Stop();
  // Highlights on the kept stack outlast a play, so the one just used is removed and cannot be
  // picked again. It is found by serial because entries may have moved since the whistle; a
  // negative position means it is already gone.
  if (e.hasCurrent && e.currentStack == ST2_STACK_KEPT) {
    const int32_t at = ST2_FindSerial(e.interp, 1, e.current.serial);
    if (at >= 0) ST2_RemoveEntry(e.interp, 1, at);
  }
  e.hasCurrent = false;
  e.currentStack = ST2_NO_STACK;
  // Just stack 0 is emptied here; entries of the other stack stay available for later whistles.
  ST2_ClearStack(e.interp, 0);
  STORY_PinReleaseAll(e.interp);
  e.playKind = 0;
  e.playWord = 0;
  e.hitTold = 0;
  e.saveTold = 0;
  e.lateFlag = 0;
  storyMatch->SetFeaturedPlayer(-1);
}

StoryInterpreter* CStoryTeller::Interpreter() { return on() ? &g_StoryEngine->interp : nullptr; }

// The pointer leads into the engine, so its contents change with the next whistle and it must not
// be kept past ResetPlay or Shutdown.
const StoryHighlight* CStoryTeller::CurrentHighlight() {
  return on() && g_StoryEngine->hasCurrent ? &g_StoryEngine->current : nullptr;
}

int32_t CStoryTeller::CurrentStack() { return on() ? g_StoryEngine->currentStack : -1; }

// Takes a story's position in the tables and translates it into the id that ST2_FindState expects.
int32_t CStoryTeller::ObjectStoryState(int32_t object, int32_t story) {
  if (!on() || story < 0 || story >= g_StoryEngine->tables.storyCount) return -1;
  return ST2_FindState(g_StoryEngine->interp, object, g_StoryEngine->tables.stories[static_cast<size_t>(story)].id);
}

int32_t CStoryTeller::PlayKind() { return on() ? g_StoryEngine->playKind : -1; }

int32_t CStoryTeller::LateFlag() { return on() ? g_StoryEngine->lateFlag : -1; }

const uint8_t* CStoryTeller::LastGoalPayload() {
  // The zero block has the size of the real copy, so callers can read the whole payload without an
  // engine and need no null test.
  static const uint8_t zeros[sizeof StoryEngine::goalCopy] = {};
  return g_StoryEngine ? g_StoryEngine->goalCopy : zeros;
}

const uint8_t* CStoryTeller::LastPenaltyPayload() {
  static const uint8_t zeros[sizeof StoryEngine::penaltyCopy] = {};
  return g_StoryEngine ? g_StoryEngine->penaltyCopy : zeros;
}

void CStoryTeller::Snapshot(uint8_t out[ST2_SNAPSHOT_BYTES]) {
  if (on())
    ST2_SnapshotInstances(g_StoryEngine->interp, out);
  else
    std::memset(out, 0, ST2_SNAPSHOT_BYTES);
}

void CStoryTeller::StartPlay() { presenting = true; }

bool CStoryTeller::IsPlaying() { return presenting; }

// ---- per frame

void STORY_CheckLateGame() {
  if (!on()) return;
  // An exact comparison: a call that misses second 420 sends nothing, and each call made while the
  // clock shows it sends the event again.
  if (storyMatch->Period() == 2 && storyMatch->ClockSeconds() == 420) storyMatch->Broadcast(105, 0, -1, -1, -1);
}

// ---- milestones

namespace {

// One threshold for a stat. The career flag decides whether it is measured against the career
// total or the season total.
struct MilestoneRow {
  int32_t value;
  bool career;
  int32_t stat;
};

constexpr MilestoneRow kMilestones[STORY_MILESTONE_ROWS] = {
    {50, false, 0},  {93, false, 0},  {1, true, 0},     {100, true, 0}, {200, true, 0},
    {300, true, 0},  {400, true, 0},  {500, true, 0},   {895, true, 0}, {5000, false, 1},
    {164, false, 1}, {300, true, 1},  {500, true, 1},   {700, true, 1}, {1000, true, 1},
    {216, false, 2}, {5000, true, 2}, {500, true, 2},   {700, true, 2}, {1000, true, 2},
};

// The league total plus what the player has done in this match. Points are built from both parts:
// 40 + 2 goals and 30 + 1 assists with an extra of 1 make 74.
int32_t total(int32_t player, int32_t stat, bool career, int32_t extra) {
  auto one = [&](int s) {
    return storyMatch->LeagueTotal(player, s, career) +
           (s == STORY_STAT_GOALS ? storyMatch->MatchGoals(player) : storyMatch->MatchAssists(player));
  };
  const int32_t sum = stat == STORY_STAT_POINTS ? one(STORY_STAT_GOALS) + one(STORY_STAT_ASSISTS) : one(stat);
  return sum + extra;
}

}  // namespace

int32_t STORY_MilestoneDistance(int32_t player, int32_t stat, StoryMilestone* result, int32_t extra) {
  StoryMilestone found;
  found.stat = stat;
  found.player = player;
  if (player >= 0 && player < STORY_PLAYERS) {
    const int32_t year = total(player, stat, false, extra);
    const int32_t career = total(player, stat, true, extra);
    for (int32_t row = 0; row < STORY_MILESTONE_ROWS; ++row) {
      if (kMilestones[row].stat != stat) continue;
      const int32_t distance = kMilestones[row].value - (kMilestones[row].career ? career : year);
      // Passed thresholds have a negative distance and are skipped, while one reached exactly
      // counts as 0. With a season total of 48 and a career total of 198 for stat 0, the 50 and
      // the 200 are both 2 away, and the earlier row is kept.
      if (distance >= 0 && (found.row < 0 || distance < found.distance)) {
        found.row = row;
        found.distance = distance;
      }
    }
  }
  if (result) *result = found;
  return found.distance;
}

void CStoryTeller::CheckMilestones(int32_t player, int32_t extraGoals, int32_t extraAssists, int32_t extraPoints) {
  if (!on()) return;
  const int type = storyMatch->GameType();
  if ((type != 1 && type != 3 && type != 4 && type != 5) || storyMatch->GameModeByte() != 4) return;
  const int32_t object = PlayerObject(player);
  if (object < 0) return;
  struct Kind {
    int32_t stat, story, extra, nextKey, nearKey;
  };
  const Kind kinds[] = {{STORY_STAT_GOALS, 10, extraGoals, 50, 49},
                        {STORY_STAT_ASSISTS, 9, extraAssists, 46, 45},
                        {STORY_STAT_POINTS, 11, extraPoints, 53, 52}};
  StoryInterpreter& interp = g_StoryEngine->interp;
  for (const Kind& kind : kinds) {
    if (kind.story >= g_StoryEngine->tables.storyCount) continue;
    // A story the object is already telling is not started again, so repeated checks during a
    // match do not double it.
    if (ST2_FindState(interp, object, g_StoryEngine->tables.stories[static_cast<size_t>(kind.story)].id) >= 0) continue;
    const int32_t distance = STORY_MilestoneDistance(player, kind.stat, nullptr, kind.extra);
    // Starts at 1, 2 or 3 short of the milestone; one that is reached exactly does not start. The
    // key follows StartStory so that the new instance can receive it, and a distance of 3 starts
    // the story without a key.
    if (distance < 1 || distance > 3) continue;
    ST2_StartStory(interp, object, kind.story);
    if (distance == 1) PostKey(object, kind.nextKey, nullptr);
    if (distance == 2) PostKey(object, kind.nearKey, nullptr);
  }
}

// ---- the pre-faceoff presentation's opening script

void CStoryTeller::StartPresentation() { RequestPeriodPresentation(); }

// With the clock running at the period's full length before the match's (or
// the period's) first faceoff: the match opening, or the period opening.
void CStoryTeller::RequestPeriodPresentation() {
  int32_t script = STORY_NO_SCRIPT;
  if (!GAME_IsShootout() && !CLOCK_IsStopped() && CLOCK_GetSeconds() == CLOCK_GetPeriodLength() &&
      (GAMEFLOW_GetPresentationCount() == 0 || GAMEFLOW_GetFaceoffCount() == 0))
    script = GAMEFLOW_GetPresentationCount() == 0 ? STORY_MATCH_OPENING_SCRIPT : STORY_PERIOD_OPENING_SCRIPT;
  // Written on every call, also with no script, so a request that was not started earlier is
  // dropped.
  slotScripts[1] = script;
}

void CStoryTeller::OpenSequence() { PlaySecondSlot(); }

// Plays what the last RequestPeriodPresentation left in slot 1, and nothing if that chose no
// script.
void CStoryTeller::PlaySecondSlot() { CStoryReplay::StartSlot(1); }
