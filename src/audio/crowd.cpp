/*
 * Drives the crowd's ambience, chants and one-shot reactions during play. AUDIO_UpdateCrowd is the
 * pump: it fires a delayed reaction, ends a held level and refreshes the chant on each call, then
 * at most once in 25 ticks mixes the current cue, the puck carrier and the match situation into
 * three levels, and posts them when they changed. TOLV_CrowdInit must run first, and
 * AUDIO_ShutdownCrowd drops that state again. The reaction slots and the delayed reaction live
 * outside it and have their own release and reset calls.
 */
#include "audio/crowd.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "audio/audio_event.h"
#include "audio/audio_ticks.h"
#include "audio/stream_channels.h"
#include "cmn/ai/game_setup.h"
#include "cmn/ai/listeners/stats_records.h"
#include "cmn/ai/state/match_state.h"
#include "cmn/ai/strategy/zone_context.h"
#include "cmn/ai/tactician/action_state.h"
#include "cmn/ai/world/ai_object.h"
#include "platform/app/game_main.h"
#include "platform/math/rand.h"
#include "platform/runtime/print.h"
#include "platform/settings/settings.h"

namespace {

constexpr int32_t kMostLevel = 1000;
// At 120 ticks a second this is about 0.21 s between level updates.
constexpr uint32_t kGateTicks = 25;
// About 83 seconds at 120 ticks a second.
constexpr uint32_t kHoldTicks = 10000;
constexpr int32_t kMostChant = 102;
constexpr int32_t kNeverChant = 76;
constexpr int32_t kMostTableIndex = 511;
constexpr int kTableWords = 128;
constexpr char kTableTag[4] = {'R', 'M', 'S', 'c'};
constexpr int32_t kTableBytes = kTableWords * 4;
constexpr float kRinkReference = 1316.0f;
constexpr float kMostNetDistance = 4800.0f;
constexpr float kMenuMusicShare = 0.4f;

// Duration in ticks, then the values for outputs C, B and A.
struct Cue {
  // The letters name the cue player's outputs, not the crowd levels: AUDIO_UpdateCrowd adds output
  // C to level a and output B to level b, and takes output A as level c.
  int32_t duration, c, b, a;
};
constexpr Cue kCueTable[CCuePlayer::kCues] = {
    {4000, 500, 0, 0},   {6000, 500, 0, 0},     {3000, 600, 0, 0},    {4000, 700, 0, 0},   {2000, 500, 0, 0},
    {2000, 400, 0, 0},   {6000, 500, 0, 0},     {6000, 750, 0, 0},    {1000, 0, 500, 500}, {1000, 0, 600, 600},
    {1000, 0, 500, 500}, {1000, 0, 700, 700},   {1000, 0, 450, 450},  {1000, 0, 500, 500}, {1000, 0, 900, 900},
    {2000, 500, 0, 0},   {200, 250, 0, 0},      {4000, 600, 0, 0},    {500, 0, 700, 700},  {500, 0, 750, 750},
    {600, 0, 900, 900},  {700, 0, 500, 500},    {600, 900, 0, 0},     {2000, 600, 0, 0},   {2000, 600, 0, 0},
    {800, 0, 0, 600},    {800, 0, 0, 400},      {900, 900, 0, 0},     {1600, 900, 0, 0},   {1600, 0, 0, 400},
    {500, 600, 100, 0},  {500, 1000, 1000, 1000}, {1000, 400, 0, 0}};

struct DelayedOh {
  bool pending = false;
  int32_t kind = 0, intensity = 0, delay = 0;
  uint32_t start = 0;
};

struct Crowd {
  bool running = false;
  CCuePlayer cues;
  AudioCallRecord* ambience = nullptr;
  CrowdLevels sent = {};
  CrowdLevels previous = {};
  uint32_t gateStart = 0, chantStart = 0, holdStart = 0;
  bool held = false;
  bool chantActive = false;
  int32_t chant = -1;
  AudioCallRecord* chantCall = nullptr;
  int32_t table[kTableWords] = {};
  bool tableReady = false;
  CarrierState carrier;
  ToviNode observer = {};
  bool observing = false;
};
// The observer node inside is registered by address, so this object must not be overwritten while
// observing is set.
Crowd crowd;

// The reaction slots, each replaced by the next of its kind.
struct Reactions {
  AudioCallRecord* cheerLow = nullptr;
  AudioCallRecord* cheerMedium = nullptr;
  AudioCallRecord* cheerHigh = nullptr;
  AudioCallRecord* ohLow = nullptr;
  AudioCallRecord* ohHigh = nullptr;
  AudioCallRecord* goal = nullptr;
  AudioCallRecord* grunts = nullptr;
};
// Kept apart from the crowd state, so resetting that state does not lose records that still have
// to be released.
Reactions reactions;
DelayedOh delayedOh;

// The ambience call's three levels posted again.
void postAmbience(int32_t a, int32_t b, int32_t c) {
  if (!crowd.ambience || !crowd.ambience->instance) return;
  // The levels are written into the ambience record itself, which lets AUDIO_SetCrowdLevelC read
  // back the first two and change just the third.
  int32_t* p = crowd.ambience->parameters;
  p[0] = std::clamp(a, 0, kMostLevel);
  p[1] = std::clamp(b, 0, kMostLevel);
  p[2] = std::clamp(c, 0, kMostLevel);
  Tovi::PostToInstance(crowd.ambience->instance.get(), p);
}

void observeNothing(const int32_t*, void*) {}

void levelTableHook(const SndSampleEvent* event) { AUDIO_CrowdLevelTableEvent(event); }

// The action code of a carrier's action flag.
int32_t actionCode(uint32_t flag) {
  // Matches whole values, so the flag must be a single bit: 1 gives 2 and 2 gives 1, but 3 falls
  // through to 0.
  switch (flag) {
    case 1: case 16: case 32: case 64: case 0x8000: return 2;
    case 2: case 4: case 8: return 1;
    case 128: case 8192: case 0x4000: return 3;
    case 256: return 256;
    default: return 0;
  }
}

int32_t bonusOf(int32_t code) {
  switch (code) {
    case 3: return 500;
    case 1: return 200;
    case 2: return 500;
    case 256: return 350;
    default: return 0;
  }
}

// The puck carrier of the match, false when the puck is loose.
bool matchCarrier(CrowdCarrier* out) {
  const CAIObject* owner = STRAT_PuckOwner();
  if (!owner) return false;
  const auto* biped = dynamic_cast<const tThinkingBiped*>(owner);
  const tNet* net = biped ? biped->GetAttackedNet() : nullptr;
  const CFVector3 at = owner->Position();
  out->side = owner->fields.teamIndex;
  out->z = at.z;
  if (net) {
    const CFVector3 n = net->Position();
    const float dx = n.x - at.x, dz = n.z - at.z;
    // Distance is measured on the ground (x and z) and capped at 4800. A carrier without an
    // attacked net gets the cap, which makes his nearness 0.
    out->distance = std::min(std::sqrt(dx * dx + dz * dz), kMostNetDistance);
  } else {
    out->distance = kMostNetDistance;
  }
  const ActionState* action = owner->Action();
  out->actionFlag = action ? action->flags : 0;
  return true;
}

void printSend(const CrowdLevels& levels) {
  PRINT_print(PRINT_AUDIO, "AUDIO_UpdateCrowd send %d %d %d frame %u\n", levels.a, levels.b, levels.c,
              AUDIO_OutputFrame());
}

}  // namespace

void CCuePlayer::SelectCue(int n) {
  if (n < 0 || n >= kCues) {
    PRINT_print(PRINT_SYSTEM, "CCuePlayer::SelectCue - no cue %d\n", n);
    return;
  }
  // A new cue replaces a running one at once; nothing is queued or blended.
  duration_ = kCueTable[n].duration;
  rates_[0] = kCueTable[n].c;
  rates_[1] = kCueTable[n].b;
  rates_[2] = kCueTable[n].a;
  start_ = AUDIO_Ticks();
  state_ = 1;
  PRINT_print(PRINT_AUDIO, "CCuePlayer::SelectCue %d frame %u\n", n, AUDIO_OutputFrame());
}

void CCuePlayer::Step(uint32_t now) {
  // Cleared first, so a cue that is absent or has run out contributes 0.
  a_ = b_ = c_ = 0;
  if (duration_ <= 0) return;
  // The unsigned subtraction stays right when the tick counter wraps.
  if (now - start_ > static_cast<uint32_t>(duration_)) {
    duration_ = 0;
    state_ = 0;
    return;
  }
  c_ = std::min(rates_[0], kMostLevel);
  b_ = std::min(rates_[1], kMostLevel);
  a_ = std::min(rates_[2], kMostLevel);
}

int32_t CCuePlayer::State(uint32_t now) const {
  // The time is checked here as well, because a cue may have run out since the last Step.
  if (duration_ <= 0 || now - start_ > static_cast<uint32_t>(duration_)) return 0;
  return state_;
}

void CCuePlayer::Tell(int which, uint32_t now) {
  // Without a running cue the call has no effect. Otherwise 0 sets state 2 and any other value
  // state 3, until the cue ends or a new one is selected.
  if (State(now) != 0) state_ = which == 0 ? 2 : 3;
}

void CCuePlayer::Reset() {
  duration_ = 0;
  state_ = 0;
  a_ = b_ = c_ = 0;
}

void TOLV_CrowdInit() {
  if (crowd.running) return;
  // The menu loop is released before the crowd's own ambience call starts.
  AUDIO_ReleaseHeld(AUDIO_MenuLoopSlot());
  crowd = Crowd{};
  const uint32_t now = AUDIO_Ticks();
  // All three timers start from the current tick, so the first level update comes 25 ticks later.
  crowd.gateStart = crowd.chantStart = crowd.holdStart = now;
  crowd.ambience = AUDIO_StartCall(AudioFn::C_CrowdsEvents, {0, 0, 0});
  SND_addeventhook(levelTableHook);
  Tovi::SetNode(&crowd.observer, observeNothing, nullptr);
  crowd.observing = Tovi::AddObserver(&AUDIO_VariableHandle(AudioVar::send_intecity_sum), &crowd.observer) == 0;
  crowd.running = true;
}

void AUDIO_ShutdownCrowd() {
  if (!crowd.running) return;
  // The observer and the hook go first and the held calls next; the state is cleared last, because
  // it holds the node and the records these steps need.
  if (crowd.observing) Tovi::RemoveObserver(&AUDIO_VariableHandle(AudioVar::send_intecity_sum), &crowd.observer);
  SND_removeeventhook(levelTableHook);
  AUDIO_ReleaseHeld(&crowd.ambience);
  AUDIO_ReleaseHeld(&crowd.chantCall);
  crowd = Crowd{};
}

bool AUDIO_IsCrowdRunning() { return crowd.running; }

CarrierLevels AUDIO_CarrierLevels(const CrowdCarrier& carrier, CarrierState* state, uint32_t now) {
  CarrierLevels out = {0, 0, 0};
  const int32_t code = actionCode(carrier.actionFlag);
  int32_t bonus = 0;
  if (carrier.side == 0) {
    bonus = bonusOf(code);
    // Code 3 for side 0 zeroes the pulse time, so the pulse test below passes as soon as the tick
    // count is 25 or more.
    if (code == 3) state->pulseTime = 0;
  }
  const bool pulse = now - state->pulseTime >= kGateTicks;
  const uint32_t sincePulse = now - state->pulseTime;
  if (pulse) state->pulseTime = now;
  // Grows from 0 at 4800 units or more to 800 at the net: a distance of 1200 gives 3600 / 4800 *
  // 800 = 600.
  const float nearness = (kMostNetDistance - carrier.distance) / kMostNetDistance * 800.0f;
  // Grows as z falls below 1316: z = 658 gives 50 and z = -1316 gives 200.
  const float behind = (kRinkReference - carrier.z) / kRinkReference * 100.0f;
  // The sides switch formula at different places: side 1 above z 1316, side 0 above z 0. Nearness
  // feeds b1 for side 1 and a1 for side 0, and the other formula feeds the opposite level.
  if (carrier.side == 1) {
    if (carrier.z > kRinkReference)
      out.b1 = FloatToInt(nearness);
    else
      out.a1 = FloatToInt(behind);
  } else {
    if (carrier.z > 0.0f) {
      out.a1 = FloatToInt(nearness);
      if (pulse) {
        // The wait is compared with the ticks since the previous pulse, not since the last cheer.
        // With a wait of 200 and pulses 25 ticks apart no cheer comes, and the wait is cleared
        // below.
        if (sincePulse >= static_cast<uint32_t>(state->cheerWait)) {
          if (code == 1) out.cheer = 166;
          if (code == 2) out.cheer = 165;
        }
        // An action code repeated from the last pulse draws a wait of 25..324 ticks; a changed
        // code or a wait already set puts it back to 0.
        if (code == state->lastCode && state->cheerWait == 0)
          state->cheerWait = static_cast<int32_t>(RAND_next() % 300) + 25;
        else
          state->cheerWait = 0;
        state->lastCode = code;
      }
    } else {
      out.b1 = FloatToInt(behind);
    }
  }
  // The bonus is nonzero for side 0 only and goes to a1 even when the position fed b1. Nearness
  // 600 with code 3 makes 1100, cut to 1000.
  out.a1 = std::min(out.a1 + bonus, kMostLevel);
  out.b1 = std::min(out.b1, kMostLevel);
  return out;
}

void AUDIO_UpdateCrowd() {
  if (!crowd.running) {
    // With no crowd running, the only work is the menu music, faded to 40% of the music setting
    // when a refresh is due.
    if (AUDIO_MenuMusicRefresh())
      AUDIO_FadeStreamVolume(1, FloatToInt(static_cast<float>(g_Settings.sound.musicVolume) * kMenuMusicShare));
    return;
  }
  const uint32_t now = AUDIO_Ticks();
  if (delayedOh.pending && now - delayedOh.start > static_cast<uint32_t>(delayedOh.delay)) {
    delayedOh.pending = false;
    // Passed on with delay 0, so it starts now instead of being queued again.
    AUDIO_ManageSoundObject(delayedOh.kind, delayedOh.intensity, 0);
  }
  if (crowd.held && now - crowd.holdStart > kHoldTicks) {
    // The hold has run out: the first two levels are posted unchanged and the third drops to 0.
    postAmbience(crowd.ambience ? crowd.ambience->parameters[0] : 0, crowd.ambience ? crowd.ambience->parameters[1] : 0,
                 0);
    crowd.held = false;
  }
  if (crowd.chantActive && crowd.tableReady && crowd.chantCall && crowd.chantCall->instance) {
    int32_t* p = crowd.chantCall->parameters;
    // The last sent level a picks the table entry in steps of 100: 730 reads entry 7. Values are
    // clamped here because a post to an instance does not go through AUDIO_CallFunction.
    p[0] = std::clamp(crowd.table[std::clamp(crowd.sent.a / 100, 0, kTableWords - 1)], 0, kMostTableIndex);
    p[1] = std::clamp(crowd.chant, 0, kMostChant);
    p[2] = 1;
    p[3] = 127;
    Tovi::PostToInstance(crowd.chantCall->instance.get(), p);
  }
  // Everything above runs on each call; the level mix below waits for the gate.
  if (now - crowd.gateStart < kGateTicks) return;
  crowd.gateStart = now;
  crowd.cues.Step(now);
  CarrierLevels carrier = {0, 0, 0};
  CrowdCarrier who;
  if (matchCarrier(&who)) {
    carrier = AUDIO_CarrierLevels(who, &crowd.carrier, now);
    if (carrier.cheer) AUDIO_Event(carrier.cheer, 0);
  }
  // Added even when the puck is loose, since the carrier levels are then plain zeros.
  if (g_AD.period >= 3) {
    carrier.a1 += 100;
    carrier.b1 += 100;
  }
  CrowdLevels levels = {crowd.cues.C() + carrier.a1, crowd.cues.B() + carrier.b1, crowd.cues.A()};
  if (g_GameSetup.data.gameType >= 5) levels.a += 200;
  // In the last minute of period 2 the score decides: level or ahead, team 0 drives a to the top
  // after the clamp; behind, b is set to 1000.
  if (g_AD.period == 2 && g_AD.secondsLeft < 60) {
    if (STATS_TeamWord(0, TEAMSTAT_GOALS) >= STATS_TeamWord(1, TEAMSTAT_GOALS))
      levels.a += 1000;
    else
      levels.b = 1000;
  }
  // A level with no source fades from its previous value instead of cutting off. From 1000, a
  // falls by 70 and is silent after 15 updates (about 3 s), while b and c fall by 10 and need 100
  // (about 21 s).
  if (levels.a == 0) levels.a = std::max(crowd.previous.a - 70, 0);
  if (levels.b == 0) levels.b = std::max(crowd.previous.b - 10, 0);
  if (levels.c == 0) levels.c = std::max(crowd.previous.c - 10, 0);
  levels.a = std::clamp(levels.a, 0, kMostLevel);
  levels.b = std::clamp(levels.b, 0, kMostLevel);
  levels.c = std::clamp(levels.c, 0, kMostLevel);
  // Posted on change only, so a steady crowd sends nothing.
  if (levels.a != crowd.sent.a || levels.b != crowd.sent.b || levels.c != crowd.sent.c) {
    crowd.sent = levels;
    postAmbience(levels.a, levels.b, levels.c);
    printSend(levels);
  }
  crowd.previous = levels;
}

void AUDIO_SetCrowdLevelC(int32_t level, bool holdLevel) {
  if (!crowd.ambience) return;
  // This does not update the sent levels, so the next changed mix from AUDIO_UpdateCrowd replaces
  // the third level even during a hold.
  postAmbience(crowd.ambience->parameters[0], crowd.ambience->parameters[1], level);
  crowd.held = holdLevel;
  if (holdLevel) crowd.holdStart = AUDIO_Ticks();
}

CCuePlayer* AUDIO_GetCuePlayer() { return crowd.running ? &crowd.cues : nullptr; }

void AUDIO_PostCrowdMessage(int32_t chant) {
  // One chant at a time: a new one is refused until AUDIO_StopCueStream ends the current one.
  // Number 76 starts nothing.
  if (!crowd.running || crowd.chantActive || chant == kNeverChant) return;
  const int32_t number = std::clamp(chant, 0, kMostChant);
  AUDIO_ReleaseHeld(&crowd.chantCall);
  // The first parameter starts at 0; AUDIO_UpdateCrowd sets it from the level table once the table
  // has arrived.
  crowd.chantCall = AUDIO_StartCall(AudioFn::C_ChantEvent, {0, number, 0, 15000, 0});
  crowd.chantActive = true;
  crowd.chant = number;
  crowd.chantStart = AUDIO_Ticks();
}

void AUDIO_StopCueStream() {
  AUDIO_ReleaseHeld(&crowd.chantCall);
  crowd.chant = -1;
  crowd.chantActive = false;
  // Cleared so that the table of the next stream is accepted; AUDIO_CrowdLevelTableEvent ignores
  // tables while one is ready.
  crowd.tableReady = false;
}

uint32_t AUDIO_GetChantTimer() { return AUDIO_Ticks() - crowd.chantStart; }
void AUDIO_ResetChantTimer() { crowd.chantStart = AUDIO_Ticks(); }
bool AUDIO_IsChantActive() { return crowd.chantActive; }
int32_t AUDIO_GetCrowdLevelA() { return crowd.sent.a; }
CrowdLevels AUDIO_GetCrowdLevels() { return crowd.sent; }

void AUDIO_CrowdReaction(int32_t kind) {
  switch (kind) {
    case 164: AUDIO_HoldCall(&reactions.cheerLow, AudioFn::C_CheerLowEvent, {}); break;
    case 165: AUDIO_HoldCall(&reactions.cheerMedium, AudioFn::C_CheerMed_Event, {}); break;
    case 166: AUDIO_HoldCall(&reactions.cheerHigh, AudioFn::C_CheerHighEvent, {}); break;
    default: break;
  }
}

void AUDIO_ManageSoundObject(int32_t kind, int32_t intensity, int32_t delay) {
  if (delay > 0) {
    // There is room for one delayed reaction, so a later request replaces the pending one. It
    // fires from AUDIO_UpdateCrowd, and only while the crowd runs.
    delayedOh = DelayedOh{true, kind, intensity, delay, AUDIO_Ticks()};
    return;
  }
  if (kind == 1) AUDIO_HoldCall(&reactions.ohHigh, AudioFn::C_OHhigh_event, {intensity});
  if (kind == 0) AUDIO_HoldCall(&reactions.ohLow, AudioFn::C_OHLow_Event, {intensity});
}

void AUDIO_GoalReaction() { AUDIO_HoldCall(&reactions.goal, AudioFn::C_GoalEvent, {}); }
// Tells whether the record is still held, not whether the sound is still playing.
bool AUDIO_IsGoalReactionHeld() { return reactions.goal != nullptr; }
void AUDIO_ReleaseGoalReaction() { AUDIO_ReleaseHeld(&reactions.goal); }
void AUDIO_StartGrunts() { AUDIO_HoldCall(&reactions.grunts, AudioFn::Sfx_Grunts, {}); }
void AUDIO_StopGrunts() { AUDIO_ReleaseHeld(&reactions.grunts); }

void AUDIO_ResetCrowdLevels() { crowd.sent = crowd.previous = CrowdLevels{}; }
// Drops the pending delayed reaction; reactions already started stay in their slots.
void AUDIO_ResetCrowdReactions() { delayedOh = DelayedOh{}; }

void AUDIO_ReleaseCrowdReactions() {
  // The grunts slot is not in this list; AUDIO_StopGrunts releases it.
  for (AudioCallRecord** slot : {&reactions.ohLow, &reactions.ohHigh, &reactions.cheerLow, &reactions.cheerMedium,
                                 &reactions.cheerHigh, &reactions.goal})
    AUDIO_ReleaseHeld(slot);
  delayedOh = DelayedOh{};
}

void AUDIO_CrowdLevelTableEvent(const SndSampleEvent* event) {
  if (!event || event->kind != SNDEVENT_STREAM || crowd.tableReady || !event->data) return;
  // Only an event that holds the whole table after its tag is taken.
  if (event->length < static_cast<int32_t>(sizeof kTableTag) + kTableBytes) return;
  if (std::memcmp(event->data, kTableTag, sizeof kTableTag) != 0) return;
  std::memcpy(crowd.table, event->data + sizeof kTableTag, kTableBytes);
  crowd.tableReady = true;
}

bool AUDIO_CrowdLevelTableReady() { return crowd.tableReady; }

int32_t AUDIO_CrowdLevelTableEntry(int index) { return crowd.table[std::clamp(index, 0, kTableWords - 1)]; }
