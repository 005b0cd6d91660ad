// The stoppage presentations: the director script chosen from the highlight a
// whistle picked, its arguments, its segment walk with the automatic replay
// of the pinned moment, the filler between stoppages and the period
// presentation of the second request slot.
#include <cstring>

#include "audio/audio_event.h"
#include "audio/cues/cue_match.h"
#include "audio/cues/cue_state.h"
#include "audio/cues/situation_cues.h"
#include "audio/music_cues.h"
#include "audio/story_actions.h"
#include "cmn/ai/events/game_events.h"
#include "cmn/ai/flow/game_clock.h"
#include "cmn/ai/flow/game_flow.h"
#include "cmn/ai/sliders/sliders.h"
#include "cmn/ai/state/match_state.h"
#include "cmn/storyteller2/presentation_args.h"
#include "cmn/storyteller2/story_engine.h"
#include "cmn/storyteller2/story_stage.h"
#include "cmn/storyteller2/story_teller.h"
#include "platform/math/rand.h"
#include "platform/runtime/print.h"

namespace {

constexpr int kSlots = 2;
constexpr int32_t kFillerScript = 21;
constexpr int32_t kGoalPayloadBytes = 100;
constexpr int32_t kPenaltyShotFlag = 16;
constexpr int32_t kCrowdEvent = 166;
constexpr int32_t kCrowdEventAway = 36;
constexpr int32_t kPeriodPresentationEvent = 52;
constexpr int32_t kSecondStreamFade = 500;

// What Request prepares and StartSlot uses up. The side and player are kept beside the request for
// the slot accessors, and a started slot is reset, so one request plays at most once.
struct RequestSlot {
  DirScriptRequest request;
  int32_t handle = -1;  // the director's slot, -1 none
  int32_t side = -1;
  int32_t player = -1;
};

// The one presentation that can run at a time. Prepare puts a script into slot 0 and sets the
// flags, Begin adds the replay kind, pin and payload and starts the slot, and Update walks the
// segments until it returns true. The filler runs through the same fields, so it and a stoppage
// presentation exclude each other.
struct ReplayState {
  int32_t segment = 0;
  bool waiting = false;
  bool running = false;
  int32_t pin = -1;
  int32_t replayKind = -1;
  int32_t script = STORY_NO_SCRIPT;
  int32_t playingSlot = -1;  // the director slot of the running script
  StoryEventData data;
  int32_t current = 0;
  RequestSlot slots[kSlots];
  bool noSkip = false;
  bool second = false;
  // True after presentation kind 58 chose script 66. Prepare, Stop and Clear leave it alone, so
  // the turn carries over from one stoppage to the next.
  bool alternation = false;
  bool shotMade = false;
  bool filler = false;  // the engine's presentation-running flag: the filler is up
};
ReplayState replay;

StoryStage defaultStage;
StoryStage* stage = &defaultStage;

void resetSlot(RequestSlot& slot) { slot = RequestSlot{}; }

CuePayload payloadOf(const StoryEventData& data) { return CuePayload(data.bytes, data.length); }

// Handles below STORY_TEAM_PLAYERS are side 0 and the rest side 1. A negative handle gives -1, so
// an absent player does not pass for one of side 0.
int32_t sideOfHandle(int32_t handle) { return handle < 0 ? -1 : handle >= STORY_TEAM_PLAYERS ? 1 : 0; }

// Scripts 33, 36 or 32 by the match-decided tests.
int32_t decidedScript() {
  // Test 1 is asked first, so script 33 wins when several tests hold.
  if (stage->ModeDecided(1)) return 33;
  if (stage->ModeDecided(2) || stage->ModeDecided(3)) return 36;
  return 32;
}

// The two flags tell a deliberate -1 from a value that was not set: choose fills in the highlight
// subject's side or player where the flag is still false. giveSide(c, -1) therefore means no side
// at all.
struct Choice {
  int32_t script = STORY_NO_SCRIPT;
  int32_t side = -1;
  int32_t player = -1;
  bool sideGiven = false;
  bool playerGiven = false;
};

void give(Choice& c, int32_t side, int32_t player) {
  c.side = side;
  c.player = player;
  c.sideGiven = c.playerGiven = true;
}

void giveSide(Choice& c, int32_t side) {
  c.side = side;
  c.sideGiven = true;
}

// The first matching branch sets a script, and the two tests after it may replace it. With
// GoalKind 1, halves of 1 and 8 at bytes 36 and 38 and a 5 at byte 29, the branch gives 39 because
// 1 < 3, the next test turns that into 41, and the last one leaves it, since it looks for 38 or
// 43.
int32_t rinkLineScript(const CuePayload& p) {
  const int32_t g = stage->GoalKind();
  int32_t script;
  if (p.Byte(5) != 0 && g == 2)
    script = 19;
  else if (p.Half(36) < p.Half(38) - 5)
    script = 39;
  else if (p.Signed(29) < 0)
    script = g == 1 ? 40 : 37;
  else
    script = sideOfHandle(p.Signed(28)) == 1 ? 43 : 38;
  if (g == 1 && p.Signed(29) >= 0) script = 41;
  if ((script == 38 || script == 43) && p.Signed(30) > 0) script = 42;
  return script;
}

void stoppageTypeChoice(Choice& c, const CuePayload& p, const CueMatchView& m) {
  const int32_t t = p.Word(8);
  // One draw in ten replaces the stoppage's own script with 21. Types 7, 12, 13 and 15 are exempt,
  // and because the type tests come first, no random number is drawn for them.
  if (t != 7 && t != 12 && t != 13 && t != 15 && RAND_next() % 1000 < 100) {
    c.script = 21;
    return;
  }
  // With endsFlag at 1, a puckZ of 12 gives side 1 and -12 gives side 0; with the flag at 0 the
  // two swap. A puckZ of exactly 0 counts with the negative values.
  const int32_t endSide = m.endsFlag == (m.puckZ > 0.0f) ? 1 : 0;
  switch (t) {
    case 6: c.script = 22; break;
    case 7: c.script = 24; giveSide(c, sideOfHandle(stage->StoppagePlayer())); break;
    case 8: c.script = 20; giveSide(c, sideOfHandle(stage->StoppagePlayer())); break;
    case 10: c.script = 26; break;
    case 11: c.script = 25; giveSide(c, endSide); break;
    case 14: c.script = 17; giveSide(c, endSide); break;
    case 15: c.script = 23; giveSide(c, endSide); break;
    case 12: c.script = 7; break;
    case 13: c.script = 8; break;
    default: c.script = 21; break;
  }
}

// The toss b picks the player to present, Word(12) for 1 and Word(8) for 0, and
// STORY_SetPenaltyPresentationTeam receives the same b, so both must come from one draw. The
// choice between the two script families looks at the Word(8) player even when the other one is
// presented.
void penaltyPairChoice(Choice& c, const CuePayload& p, const CueMatchView& m) {
  const int32_t b = static_cast<int32_t>(RAND_next() & 1);
  STORY_SetPenaltyPresentationTeam(b);
  const int32_t situation = p.Byte(2);
  int index = 2;
  // Situation 2 follows the toss, situation 3 gives index 0 for either toss, and the others keep
  // index 2. Situation 2 with b at 1 thus picks script 58 or 94.
  if (situation == 2 || situation == 3) index = b - (situation != 2 ? 1 : 0) > 0 ? 1 : 0;
  const int32_t charged = CUE_CheckedHandle(p.Word(8));
  const int32_t player = CUE_CheckedHandle(b == 1 ? p.Word(12) : p.Word(8));
  static constexpr int32_t kUserScripts[3] = {57, 58, 56};
  static constexpr int32_t kOtherScripts[3] = {93, 94, 92};
  c.script = charged >= 0 && stage->ControlWord(charged) == 1 ? kUserScripts[index] : kOtherScripts[index];
  give(c, sideOfHandle(player), player);
  // A flagged entry overrules the toss. Without a break the last such entry stands, whereas
  // presentation kind 14 stops at the first. The second bound keeps the walk within
  // CUE_PENALTY_ENTRIES whatever penaltyCount says.
  for (int k = 0; k < m.penaltyCount && k < CUE_PENALTY_ENTRIES; ++k)
    if (m.penaltyList[k].flags & kPenaltyShotFlag) give(c, m.penaltyList[k].team, CUE_CheckedHandle(m.penaltyList[k].handle));
}

// With controllers on both sides the process generator tosses for it; with none on either the
// answer is side 0.
int32_t userSide(const CueMatchView& m) {
  const bool first = m.teams[0].controllers > 0, second = m.teams[1].controllers > 0;
  if (first && second) return stage->ProcessDraw() & 1;
  return second ? 1 : 0;
}

// More than a lookup: it also sets the second, noSkip and alternation flags, cues the penalty call
// commentary and counts hits, so it must run once per whistle. Prepare clears second and noSkip
// before calling it. A kind without a case keeps STORY_NO_SCRIPT.
Choice choose(int32_t kind, const StoryHighlight* h, const CueMatchView& m) {
  Choice c;
  const CuePayload p = h ? payloadOf(h->data) : CuePayload(nullptr, 0);
  const int32_t rule = stage->RulePlayer();
  switch (kind) {
    case 2: c.script = 65; break;
    case 3: case 6: c.script = 63; break;
    case 4: c.script = 62; break;
    case 5: c.script = 64; break;
    case 7: c.script = 85; break;
    case 8: c.script = 84; break;
    case 9: c.script = rinkLineScript(p); give(c, sideOfHandle(rule), rule); replay.second = true; break;
    case 10: c.script = 77; replay.second = true; break;
    case 11: case 13:
      c.script = kind == 11 ? 75 : 74;
      AUDIO_PenaltyCallCommentary(p.Word(4), CUE_CheckedHandle(p.Word(8)));
      replay.second = true;
      break;
    case 12: c.script = 76; replay.second = true; break;
    case 14: {
      c.script = 79;
      giveSide(c, userSide(m));
      c.player = m.penaltyCount > 0 ? CUE_CheckedHandle(m.penaltyList[0].handle) : -1;
      c.playerGiven = true;
      // A flagged penalty shot replaces script 79, the user's side and the first listed player
      // together.
      for (int k = 0; k < m.penaltyCount && k < CUE_PENALTY_ENTRIES; ++k)
        if (m.penaltyList[k].flags & kPenaltyShotFlag) {
          c.script = 29;
          give(c, m.penaltyList[k].team, CUE_CheckedHandle(m.penaltyList[k].handle));
          break;
        }
      break;
    }
    case 16: case 18: case 20: c.script = 82; break;
    case 22: case 23: case 24: c.script = 78; break;
    case 25: c.script = 90; giveSide(c, p.Word(0)); break;
    case 26: case 43: c.script = 16; giveSide(c, p.Word(0)); break;
    case 27: c.script = 91; giveSide(c, p.Word(0)); break;
    case 28: case 29: {
      c.script = kind == 28 ? 70 : 95;
      const int32_t player = CUE_CheckedHandle(p.Signed(29));
      give(c, player >= STORY_TEAM_PLAYERS ? 1 : 0, player);
      break;
    }
    case 30: stoppageTypeChoice(c, p, m); break;
    case 31: c.script = 7; break;
    case 32: c.script = 8; break;
    case 33: c.script = 44; break;
    // Script 35 needs a 2 in the half at byte 2 and a value from 1 to 4 in the half at byte 8. The
    // explicit side of -1 keeps the subject's team from being filled in below.
    case 34: c.script = p.Half(2) == 2 && p.Half(8) >= 1 && p.Half(8) <= 4 ? 35 : 34; giveSide(c, -1); break;
    case 35:
      c.script = p.Signed(0) < 0 ? 32 : decidedScript();
      giveSide(c, -1);
      if (rule >= 0) {
        c.player = rule;
        c.playerGiven = true;
      }
      break;
    case 37: {
      const int32_t object = p.Word(0);
      // The range test has to precede the objectKind lookup, because the handle comes straight
      // from the payload. A networked match gets script 11 whatever the object is.
      const bool goalie = object >= 0 && object < CUE_HANDLES && m.objectKind[object] == 1;
      c.script = stage->Networked() ? 11 : goalie ? 14 : 13;
      giveSide(c, -1);
      replay.noSkip = true;
      break;
    }
    case 38: case 39: penaltyPairChoice(c, p, m); replay.noSkip = true; break;
    case 36: c.script = 30; break;
    case 40: c.script = 45; break;
    case 41: c.script = 47; break;
    case 42: c.script = 46; break;
    case 44: c.script = 27; giveSide(c, p.Word(8)); break;
    case 45: case 50: c.script = 0; break;
    case 47: c.script = 6; break;
    case 48: c.script = 5; break;
    case 49: c.script = 1; break;
    case 51: case 53: c.script = 51; give(c, sideOfHandle(rule), rule); replay.second = true; break;
    case 52: case 54: c.script = 52; give(c, sideOfHandle(rule), rule); replay.second = true; break;
    case 55:
      if (stage->HasStoppageRecord()) giveSide(c, stage->StoppagePlayer() < STORY_TEAM_PLAYERS ? 1 : 0);
      c.script = 15;
      break;
    case 56: case 57:
      c.script = m.periodEndOutcome != 0 ? 87 : decidedScript();
      giveSide(c, m.teams[1].shootoutGoals >= m.teams[0].shootoutGoals ? 1 : 0);
      break;
    case 58: {
      const int32_t hit = CUE_CheckedHandle(p.Byte(1));
      const bool hurt = hit >= 0 && stage->StatusWord(hit) != 0;
      // Scripts 66 and 67 take turns: from a fresh state, three hits with a zero status word give
      // 66, 67, 66. A nonzero status word forces 67 and clears the turn, so the next ordinary hit
      // gets 66.
      c.script = replay.alternation || hurt ? 67 : 66;
      replay.alternation = c.script == 66;
      giveSide(c, -1);
      if (g_StoryEngine) ++g_StoryEngine->hitCounter;
      break;
    }
    default: break;
  }
  if (c.script == 46) AUDIO_Event(kCrowdEvent, 0);
  // Runs after the switch, so a case needs to name just what differs from the highlight's subject.
  // Both lookups can still give -1, as they do for the game object.
  if (h && !c.sideGiven) c.side = CStoryTeller::GetSubjectTeam(h->subject);
  if (h && !c.playerGiven) c.player = CStoryTeller::GetSubjectPlayer(h->subject);
  return c;
}

void printRequest(int slot, const RequestSlot& r) {
  const int32_t* a = r.request.parameters;
  PRINT_print(PRINT_STORY,
              "story: presentation slot %d script %d variant %d arguments %d %d %d %d %d side %d player %d director slot %d\n",
              slot, r.request.id, r.request.index, a[0], a[1], a[2], a[3], a[4], r.side, r.player, r.handle);
}

void stopScript() {
  replay.running = false;
  stage->StopUpdate();
  if (replay.playingSlot >= 0) stage->StopSlot(replay.playingSlot);
  replay.playingSlot = -1;
}

// Needs a valid handle. The handle and script number are copied into the shared state, so callers
// can reset the request slot right afterwards. The slot must start before segment 0, because
// StartSegment acts on the selected script.
void startScriptOf(int slot) {
  RequestSlot& r = replay.slots[slot];
  stage->PauseAnimations(false);
  stage->StartSlot(r.handle);
  replay.playingSlot = r.handle;
  replay.script = r.request.id;
  replay.segment = 0;
  stage->StartSegment(0);
  replay.running = true;
}

// The replay of the pinned moment, by replay kind; false when none is made.
bool createReplay() {
  if (!stage->PinHeld(replay.pin)) {
    PRINT_print(PRINT_STORY, "story: replay kind %d, its pin is lost\n", replay.replayKind);
    return false;
  }
  // A reference, since kind 3 rewrites two payload bytes and replaySegment hands this same buffer
  // to AUDIO_ReplayCommentary afterwards.
  StoryEventData& data = replay.data;
  const CuePayload p = payloadOf(data);
  const int32_t stopped = stage->StoppageTime();
  StoryReplayShot shot;
  shot.kind = replay.replayKind;
  switch (replay.replayKind) {
    case 0:
      // The length is tested before the goal's time is read at byte 48. That time must lie before
      // the stoppage, or the span would be empty or reversed.
      if (replay.script == 33 || replay.script == 36 || data.length != kGoalPayloadBytes || !(p.Word(48) < stopped))
        return false;
      shot.start = p.Word(48);
      shot.end = stopped;
      shot.players[0] = CUE_CheckedHandle(p.Word(76));
      shot.players[1] = CUE_CheckedHandle(p.Word(80));
      break;
    case 1:
      // Entry 200 of the line-up must be the player in byte 13. Another player there, a negative
      // value at byte 14 or a start that is not before the stoppage means no replay.
      if (stage->LineupEntry(200) != p.Byte(13) || p.Signed(14) < 0 || !(p.Word(0) < stopped)) return false;
      shot.start = p.Word(0);
      shot.end = stopped;
      shot.players[0] = CUE_CheckedHandle(p.Byte(13));
      break;
    case 3: {
      // Takes bits 1 to 6 of the first word: 130 shifts to 65, which the mask turns into 1. If
      // byte 32 differs, it is replaced and byte 33 becomes 0xff; the length test covers both
      // bytes.
      const int32_t value = (p.Word(0) >> 1) & 0x3f;
      if (data.length > 33 && data.bytes[32] != value) {
        data.bytes[32] = static_cast<uint8_t>(value);
        data.bytes[33] = 0xff;
      }
      const int32_t type = p.Word(4);
      if (type == 22 || type == 28 || type == 29) return false;
      shot.start = shot.end = p.Word(0);
      break;
    }
    case 5:  // the hit's time, its two players (the hitter at byte 28)
      shot.start = shot.end = p.Word(0);
      shot.players[0] = CUE_CheckedHandle(p.Byte(28));
      shot.players[1] = CUE_CheckedHandle(p.Byte(29));
      break;
    case 11:
      shot.start = p.Word(4);
      shot.end = p.Word(8);
      shot.position[0] = p.Float(12);
      shot.players[0] = CUE_CheckedHandle(p.Byte(0));
      shot.players[1] = CUE_CheckedHandle(p.Byte(1));
      break;
    default: return false;
  }
  const bool started = stage->StartReplay(shot, replay.pin);
  PRINT_print(PRINT_STORY, "story: replay kind %d from %d to %d, players %d %d%s\n", shot.kind, shot.start, shot.end,
              shot.players[0], shot.players[1], started ? "" : ", no shot");
  // These cues depend on the replay kind and not on started, so they go out even when no shot
  // could be made. The early returns above skip them.
  if (replay.replayKind == 1) {
    SaveReplayValues values{p.Signed(14), p.Byte(15), p.Byte(16) != 0, p.Byte(17), p.Byte(18), shot.players[0]};
    AUDIO_SaveReplayCommentary(values);
  } else if (replay.replayKind == 3) {
    AUDIO_StoppageTypeCue(p.Word(4));
  } else if (replay.replayKind == 5) {
    AUDIO_HitReplayCommentary(data.bytes, data.length);
  }
  return started;
}

// The replay segment: the pinned moment's replay and its commentary.
void replaySegment() {
  // The counter moves first, so step can start the segment that follows the replay one. Update
  // also calls this while the director walks on by itself, and then the counter merely keeps pace.
  ++replay.segment;
  replay.waiting = false;
  if (replay.replayKind >= 0 && replay.pin >= 0) {
    replay.waiting = createReplay();
    AUDIO_ReplayCommentary(replay.replayKind, replay.data.bytes, replay.data.length);
  }
}

// Called when the director reports the running segment idle; true when the script is done.
bool step() {
  stage->PauseAnimations(false);
  const int32_t count = stage->SegmentCount(replay.script);
  // Segments count from 0, so a script of three is done at segment 2. An unknown script has a
  // count of 0, which makes the limit -1 and ends the walk at once.
  if (replay.script < 0 || replay.segment >= count - 1) return true;
  if (stage->IsReplaySegment()) {
    replaySegment();
    stage->StartSegment(replay.segment);
    return false;
  }
  if (replay.segment == 1 && replay.script == 87) AUDIO_ShootoutAttemptCommentary();
  ++replay.segment;
  stage->StartSegment(replay.segment);
  return false;
}

}  // namespace

void STORY_SetStage(StoryStage* s) { stage = s ? s : &defaultStage; }

StoryStage& STORY_Stage() { return *stage; }

void CStoryReplay::Init() {
  replay = ReplayState{};
  for (RequestSlot& slot : replay.slots) resetSlot(slot);
}

// Prepare must have filled slot 0 for the same highlight. The pin and payload are copied because
// the replay segment needs them later. Without a highlight the kind and pin become -1, which keeps
// replaySegment from making a replay.
void CStoryReplay::Begin(const StoryHighlight* highlight) {
  replay.replayKind = highlight ? highlight->action[STORY_ACTION_REPLAY] : -1;
  replay.pin = highlight ? highlight->pin : -1;
  replay.data = highlight ? highlight->data : StoryEventData{};
  StartSlot(0);
}

// Ends the replay and the walk but does not stop the director's slots. Clear does that, and in
// turn leaves running and waiting as they are.
void CStoryReplay::Stop() {
  if (replay.waiting && stage->IsReplaying()) stage->EndReplay();
  // Needed even when nothing replays: the default stage also frees a shot that the manager has
  // already left. A repeated call finds a null pointer and changes nothing.
  stage->EndReplay();
  replay.waiting = false;
  replay.running = false;
  replay.noSkip = replay.second = false;
}

void CStoryReplay::Clear() {
  stage->StopUpdate();
  for (int slot = 0; slot < kSlots; ++slot) stage->StopSlot(slot);
  replay.playingSlot = -1;
  replay.noSkip = replay.second = false;
}

bool CStoryReplay::IsRunning() { return replay.running; }

bool CStoryReplay::IsWaitingForReplay() { return replay.waiting; }

bool CStoryReplay::HasFlags() { return replay.noSkip || replay.second; }

bool CStoryReplay::NoSkip() { return replay.noSkip; }

bool CStoryReplay::SecondFlag() { return replay.second; }

int32_t CStoryReplay::PlayingScript() { return replay.running ? replay.script : STORY_NO_SCRIPT; }

int32_t CStoryReplay::Segment() { return replay.segment; }

const DirScriptRequest& CStoryReplay::SlotRequest(int slot) {
  static const DirScriptRequest none;
  return slot >= 0 && slot < kSlots ? replay.slots[slot].request : none;
}

int32_t CStoryReplay::SlotSide(int slot) { return slot >= 0 && slot < kSlots ? replay.slots[slot].side : -1; }

int32_t CStoryReplay::SlotPlayer(int slot) { return slot >= 0 && slot < kSlots ? replay.slots[slot].player : -1; }

int32_t CStoryReplay::SlotScript(int slot) {
  return slot >= 0 && slot < kSlots ? replay.slots[slot].request.id : STORY_NO_SCRIPT;
}

void CStoryReplay::Prepare(const StoryHighlight* highlight) {
  replay.noSkip = replay.second = false;
  const int32_t kind = highlight ? highlight->action[STORY_ACTION_PRESENTATION] : -1;
  const Choice c = choose(kind, highlight, AUDIO_CueMatch());
  PRINT_print(PRINT_STORY, "story: presentation kind %d chooses script %d, replay kind %d, pin %d %s\n", kind, c.script,
              highlight ? highlight->action[STORY_ACTION_REPLAY] : -1, highlight ? highlight->pin : -1,
              highlight && stage->PinHeld(highlight->pin) ? "held" : "not held");
  StoryEventData data = highlight ? highlight->data : StoryEventData{};
  Request(0, c.script, &data, data.length, c.side, c.player);
}

// Fills a request slot without starting it and returns the director's handle, or -1. A negative
// script just empties the slot, though the given side and player stay readable through the
// accessors.
int32_t CStoryReplay::Request(int slot, int32_t script, StoryEventData* payload, int32_t extra, int32_t side,
                              int32_t player) {
  if (slot < 0 || slot >= kSlots) {
    PRINT_print(PRINT_GENERAL, "CStoryReplay::Request - no request slot %d\n", slot);
    return -1;
  }
  RequestSlot& r = replay.slots[slot];
  resetSlot(r);
  r.request.id = script;
  r.request.index = 0;
  r.side = side;
  r.player = player;
  if (script < 0) return -1;
  StoryEventData none;
  // The arguments must be in place before FindSlot, which receives the whole request.
  STORY_EvalVariable(&r.request, payload ? payload : &none, extra);
  stage->BuildLineup(side, player, script);
  r.handle = stage->FindSlot(r.request);
  if (r.handle < 0) {
    PRINT_print(PRINT_STORY, "story: no director slot for script %d; both requests cleared\n", script);
    // One failure empties both slots, so a request waiting in the other slot is lost as well.
    for (RequestSlot& each : replay.slots) resetSlot(each);
    return -1;
  }
  printRequest(slot, r);
  return r.handle;
}

void CStoryReplay::StartSlot(int slot) {
  if (slot < 0 || slot >= kSlots) {
    PRINT_print(PRINT_GENERAL, "CStoryReplay::StartSlot - no request slot %d\n", slot);
    return;
  }
  RequestSlot& r = replay.slots[slot];
  const int32_t script = r.request.id;
  if (script < 0) return;
  replay.current = slot;
  PRINT_print(PRINT_STORY, "story: presentation script %d of request slot %d starts\n", script, slot);
  if (script == STORY_MATCH_OPENING_SCRIPT) {
    AUDIO_MatchOpeningCommentary();
    if (SLIDERS_Level() == 0) ZYVBC_BroadcastEvent(STORY_MATCH_OPENING_EVENT, -1, -1, -1, -1);
  }
  if (script == 51 || script == 52) AUDIO_FadeOutSecondStream(kSecondStreamFade);
  if (r.handle >= 0) startScriptOf(slot);
  resetSlot(r);
}

// Advances the presentation and returns true once nothing runs. The skip check comes before the
// waiting and idle tests, so a skip ends the script wherever the walk stands.
bool CStoryReplay::Update() {
  if (!replay.running) return true;
  if (stage->CheckSkip()) {
    PRINT_print(PRINT_STORY, "story: presentation script %d skipped\n", replay.script);
    stopScript();
    return true;
  }
  // While the shot runs, the director's idle state is not asked. Once it is over, the same call
  // goes on to the next segment.
  if (replay.waiting) {
    if (stage->IsReplaying()) return false;
    replay.waiting = false;
  } else if (!stage->IsIdle()) {
    // The match's director plays a script's segments on its own: its
    // replay segment is taken as it begins.
    if (stage->IsReplaySegment() && replay.segment < stage->SegmentCount(replay.script) - 1) replaySegment();
    return false;
  }
  if (!step()) return false;
  PRINT_print(PRINT_STORY, "story: presentation script %d ran to its end\n", replay.script);
  stopScript();
  return true;
}

// Takes slot 0, so a request prepared there is overwritten. The script's argument, 1 or 2 with
// equal chance, is set directly and not through STORY_EvalVariable.
void CStoryReplay::StartFiller() {
  replay.running = true;
  const int32_t argument = static_cast<int32_t>(RAND_next() % 1000) < 500 ? 1 : 2;
  RequestSlot& r = replay.slots[0];
  resetSlot(r);
  r.request.id = kFillerScript;
  r.request.index = 0;
  r.request.parameters[0] = argument;
  stage->BuildLineup(-1, -1, kFillerScript);
  r.handle = stage->FindSlot(r.request);
  if (r.handle < 0) {
    replay.running = false;
    resetSlot(r);
    return;
  }
  startScriptOf(0);
  resetSlot(r);
}

void CStoryReplay::RestartFiller() {
  // A filler that is still playing is left alone; it is renewed once the director has no script or
  // reports idle.
  if (!stage->HasNoScript() && !stage->IsIdle()) return;
  StopFiller();
  StartFiller();
}

void CStoryReplay::StopFiller() { stopScript(); }

// ---- the story teller's presentation entries

void CStoryTeller::BeginHighlight() {
  if (!g_StoryEngine || !g_StoryEngine->on) return;
  if (const StoryHighlight* h = CurrentHighlight()) {
    AUDIO_HighlightCommentary(h->action[STORY_ACTION_COMMENTARY]);
    CStoryReplay::Begin(h);
  }
  // The presentation has taken over from the filler, so the next StartFiller begins afresh and
  // does not go through RestartFiller.
  replay.filler = false;
}

// Asking is what drives the presentation: each call with the engine on runs one Update, so a
// second query in the same frame could advance it twice.
bool CStoryTeller::IsPresentationDone() { return !IsOn() || CStoryReplay::Update(); }

void CStoryTeller::PlaySecondSlot() {
  if (!CStoryTeller::IsOn()) return;
  if (AUDIO_CueBookkeeping().strengthDue) {
    AUDIO_CueBookkeeping().strengthDue = false;
    AUDIO_StrengthSummary();
  }
  CStoryReplay::StartSlot(1);
}

void CStoryTeller::StartFiller() {
  if (!CStoryTeller::IsOn()) return;
  if (replay.filler)
    CStoryReplay::RestartFiller();
  else
    CStoryReplay::StartFiller();
  // Set even when no director slot was found. The next call then goes through RestartFiller, which
  // tries again if the director has no script or is idle.
  replay.filler = true;
}

void CStoryTeller::StopFiller() {
  if (!replay.filler) return;
  CStoryReplay::StopFiller();
  replay.filler = false;
}

bool CStoryTeller::IsPresentationBusy() { return stage->CheckSkip(); }

void CStoryTeller::RequestPeriodPresentation() {
  if (GAME_IsShootout()) return;
  int32_t script = STORY_NO_SCRIPT, side = -1, player = -1;
  if (CLOCK_IsStopped()) {
    const int32_t featured = CUE_CheckedHandle(static_cast<int32_t>(GAME_GetFeaturedPlayer()));
    if (featured >= 0) {
      side = sideOfHandle(featured);
      player = featured;
      AUDIO_Event(side == 0 ? kCrowdEvent : kCrowdEventAway, 0);
      // The featured handle is valid here, so side is 0 or 1 and 1 - side picks the other team's
      // goalie.
      ZYVBC_BroadcastEvent(kPeriodPresentationEvent, featured, AUDIO_CueMatch().goalieInNet[1 - side], -1, -1);
      script = 83;
    }
  } else if (CLOCK_GetSeconds() == CLOCK_GetPeriodLength() &&
             (GAMEFLOW_GetPresentationCount() == 0 || GAMEFLOW_GetFaceoffCount() == 0)) {
    script = GAMEFLOW_GetPresentationCount() == 0 ? STORY_MATCH_OPENING_SCRIPT : STORY_PERIOD_OPENING_SCRIPT;
  }
  // Also runs with no script, which empties slot 1, so PlaySecondSlot cannot start a request left
  // from before.
  CStoryReplay::Request(1, script, nullptr, 0, side, player);
}
