/*
 * Holds the changing state of the arena's goal lamps, doors, glass, nets and ice, and lets each of
 * them be recorded and played back. Game calls start an effect at the effects clock's time; door
 * swings and glass wobbles are then worked out from elapsed time by their advance and update
 * calls. Glass state and the door matrices live in the CHRInterface, the rest in statics here.
 * RENDER_RegisterArenaEffects must come first: it sets the door angles and record pointers and
 * registers a record, play and mode function per effect. The mode functions move state between the
 * live copies and the saved ones.
 */
#include "cmn/render_qxgl/arena_effects.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "cmn/render_qxgl/hockey_scene.h"
#include "cmn/render_qxgl/hr_interface.h"
#include "cmn/render_qxgl/ice_wear.h"
#include "cmn/render_qxgl/player_objects.h"
#include "cmn/render_qxgl/render_scene.h"
#include "platform/runtime/game_timer.h"
#include "platform/runtime/print.h"
#include "replay/data_provider.h"

namespace {

constexpr float kPi = 3.14159265358979f;
constexpr float kTwoPi = 2.0f * kPi;
// Door durations are multiplied by this to give clock ticks, so a duration of 5 swings the door
// over 500 ticks.
constexpr float kDoorRateScale = 100.0f;
constexpr float kImpactScale = 0.35f;
// Caps an impact's amplitude; with the 0.35 scale the cap is reached at a strength of about 686.
constexpr float kMaxImpact = 240.0f;
// With no slot free, a wobble whose present amplitude is below this may be replaced by a new
// impact.
constexpr float kSettledImpact = 24.0f;
constexpr float kImpactSpread = 500.0f;
constexpr float kWobbleHertz = 2.0f;
// Applied once per half cycle; at two hertz a half cycle lasts a quarter of a second.
constexpr float kHalfCycleDecay = 0.7f;
// Break positions are recorded in fifths of a unit, which lets 16 bits reach about 6553 units
// either way.
constexpr float kBreakScale = 5.0f;
// The mode functions restore the saved copy at mode 1 and save at mode 2 or above; lower modes
// change nothing.
constexpr int32_t kModeLive = 1;
constexpr int32_t kModeSave = 2;

// Ice-condition bytes at the start and their two ends of wear.
constexpr uint8_t kIceStart[ARENA_ICE_CONDITION_BYTES] = {ICEWEAR_FRESH_CONDITION, 65, 235, 255, 0, 0};
// The pairs here and below are blended by the square root of the wear in RENDER_SetIceWear.
constexpr float kIceAlphaFresh = 235.0f, kIceAlphaWorn = 202.0f;
constexpr float kRoofFresh = 200.0f, kRoofWorn = 125.0f;

// Indexed by goal: goal 0 is at negative z. Net hits are indexed the other way round, net 0 taking
// z of zero and above, so the two indices cannot be swapped.
const Vector4 kLampPositions[2] = {{-90.0f, 520.0f, -4850.0f, 1.0f}, {-90.0f, 520.0f, 4850.0f, 1.0f}};

struct Effects {
  ArenaLampState lamps;
  ArenaLampState savedLamps;
  ArenaDoorEffect doors[ARENA_DOORS];
  ArenaDoorEffect savedDoors[ARENA_DOORS];
  HRGlassBreak savedBreak;
  ArenaIceCondition ice;
  float savedWear = 0.0f;
};

Effects fx;
// The saved wobbles and net hits exist before any match: a restore before
// the first save clears them.
HRGlassWobble savedWobbles[HRI_GLASS_WOBBLES];
// A hit's values count only while its pending flag is set; clearing the flag leaves the old
// position and velocity in place.
ArenaNetHit nets[ARENA_NETS];
ArenaNetHit savedNets[ARENA_NETS];

// Without a clock the time is always 0, so starts are stamped 0 and doors make no progress.
int32_t Now() {
  CClock* clock = RENDER_GetEffectsClock();
  return clock ? clock->Now() : 0;
}

CHRInterface* Hri() { return CHRInterface::Instance(); }

// Writes a rotation about the y axis into the door's record. At the closed angle, pi, the cosine
// is -1 and the sine about 0, so x and z are both reversed.
void Swing(ArenaDoorEffect& door) {
  if (!door.record) return;
  const float c = std::cos(door.angle), s = std::sin(door.angle);
  door.record->swing.Set(c, 0, -s, 0, 0, 1, 0, 0, s, 0, c, 0, 0, 0, 0, 1);
}

// Sets the closed state but does not rebuild the matrix: the caller must follow with Swing or
// leave it to the next RENDER_AdvanceDoor.
void CloseAtOnce(ArenaDoorEffect& door, int32_t now) {
  if (door.record) door.record->open = 0;
  door.angle = door.target = door.closedAngle;
  door.rate = 0.0f;
  door.moving = 0;
  door.lastTime = now;
}

void InitDoors() {
  CHRInterface* hri = Hri();
  for (int i = 0; i < ARENA_DOORS; ++i) {
    ArenaDoorEffect& door = fx.doors[i];
    door = ArenaDoorEffect{};
    door.door = i;
    door.closedAngle = kPi;
    // Both kinds open a quarter turn from the closed half turn, but in opposite directions: even
    // doors to 270 degrees, odd doors to 90.
    door.openAngle = i % 2 == 0 ? 1.5f * kPi : 0.5f * kPi;
    // Stays null without an interface; the door still keeps its angles, and whatever writes to the
    // record tests for null first.
    door.record = hri ? hri->GetDoorRecord(i) : nullptr;
    CloseAtOnce(door, 0);
    Swing(door);
  }
}

// Drops the result of RENDER_TriggerDoor so that it can serve as a hook returning nothing.
void TriggerHook(int door, int open, int duration) { RENDER_TriggerDoor(door, open, duration); }

bool AllFinite(const float* values, int count) {
  for (int i = 0; i < count; ++i)
    if (!std::isfinite(values[i])) return false;
  return true;
}

// A played record: its payload when it holds at least `bytes` per instance
// of `instances`, else null with a debug print (records come from highlight
// files too).
const uint8_t* Payload(const ReplayPlaybackInfo* info, int32_t bytes, int32_t instances, const char* who) {
  if (!info || !info->payload || instances <= 0) return nullptr;
  // A longer record is accepted, since the callers copy only the leading bytes they need.
  if (info->size < bytes * instances) {
    PRINT_print(PRINT_GRAPHICS, "%s - a record of %d bytes is short of %d\n", who, info->size, bytes * instances);
    return nullptr;
  }
  return static_cast<const uint8_t*>(info->payload);
}

int16_t Fixed5(float v) {
  // Truncates toward zero, then clamps so the cast stays in range: 12.39 becomes 61.95, is stored
  // as 61 and plays back as 12.2.
  const float scaled = std::trunc(v * kBreakScale);
  return static_cast<int16_t>(std::clamp(scaled, -32768.0f, 32767.0f));
}

}  // namespace

void RENDER_RegisterArenaEffects() {
  fx.lamps = fx.savedLamps = ArenaLampState{};
  InitDoors();
  // Saved doors start as closed copies with valid record pointers, so a switch to live before the
  // first save restores usable doors.
  std::copy(std::begin(fx.doors), std::end(fx.doors), std::begin(fx.savedDoors));
  if (CHRInterface* hri = Hri()) {
    for (HRGlassWobble& wobble : hri->glassWobbles) wobble = HRGlassWobble{};
    hri->glassBreak = HRGlassBreak{};
  }
  fx.savedBreak = HRGlassBreak{};
  for (HRGlassWobble& wobble : savedWobbles) wobble = HRGlassWobble{};
  for (ArenaNetHit& net : nets) net = ArenaNetHit{};
  for (ArenaNetHit& net : savedNets) net = ArenaNetHit{};
  fx.ice = ArenaIceCondition{};
  std::memcpy(fx.ice.bytes, kIceStart, sizeof kIceStart);
  fx.savedWear = 0.0f;
  RENDER_SetArenaEffectHooks({RENDER_NearestDoorToPoint, TriggerHook, RENDER_AddGlassImpactNow});
  // The Record functions look their providers up by these exact names, so a name must change in
  // both places.
  DataProviderManager::Register(ARENAFX_RecordLamps, ARENAFX_PlayLamps, ARENAFX_LampsMode, "Goal Lamps");
  DataProviderManager::Register(ARENAFX_RecordIce, ARENAFX_PlayIce, ARENAFX_IceMode, "Ice");
  DataProviderManager::Register(ARENAFX_RecordDoors, ARENAFX_PlayDoors, ARENAFX_DoorsMode, "Doors");
  DataProviderManager::Register(ARENAFX_RecordNets, ARENAFX_PlayNets, ARENAFX_NetsMode, "Soft Nets");
  DataProviderManager::Register(ARENAFX_RecordGlass, ARENAFX_PlayGlass, ARENAFX_GlassMode, "Glass");
  DataProviderManager::Register(ARENAFX_RecordGlassBreak, ARENAFX_PlayGlassBreak, ARENAFX_GlassBreakMode,
                                "GlassBreak");
}

void RENDER_ShutdownArenaEffects() {
  // Clears pending hits, then drops the record pointers. The saved doors need it too, because a
  // later return to live copies them over the live ones.
  RENDER_ResetSoftNets();
  for (ArenaDoorEffect& door : fx.doors) door.record = nullptr;
  for (ArenaDoorEffect& door : fx.savedDoors) door.record = nullptr;
}

// Goal lamps

void RENDER_LightGoalLamp(int goal) {
  if (goal < 0 || goal > 1) return;
  // Lighting a lamp while any are on replaces them: goal 0 followed by goal 1 leaves only flag 1
  // set, and the end lamps go out as well.
  if (fx.lamps.state != 0) std::memset(fx.lamps.flags, 0, sizeof fx.lamps.flags);
  fx.lamps.state = 1;
  fx.lamps.start = Now();
  fx.lamps.flags[goal] = 1;
}

void RENDER_LightEndLamps() {
  fx.lamps.state = 2;
  fx.lamps.start = Now();
  // The other flags are not cleared, so a goal lamp already lit stays lit beside these two.
  fx.lamps.flags[2] = fx.lamps.flags[3] = 1;
}

void RENDER_GoalLampsOff() {
  if (fx.lamps.state == 0) return;
  fx.lamps.state = 0;
  std::memset(fx.lamps.flags, 0, sizeof fx.lamps.flags);
}

void RENDER_ResetArenaEffects() {
  // A wear of zero also refills the ice wear map. Doors, nets and glass are left as they are.
  RENDER_SetIceWear(0.0f);
  RENDER_GoalLampsOff();
}

const ArenaLampState& RENDER_GetGoalLamps() { return fx.lamps; }

const Vector4* RENDER_GetGoalLampPosition(int goal) { return goal == 0 || goal == 1 ? &kLampPositions[goal] : nullptr; }

// Doors

int RENDER_TriggerDoor(int door, int open, int duration) {
  ArenaDoorEffect* effect = RENDER_GetDoorEffect(door);
  if (!effect) return 0;
  const int32_t now = Now();
  if (open) {
    // Duration 0 counts as 1, which avoids a division by zero and opens the door in 100 ticks.
    const float ticks = static_cast<float>(duration == 0 ? 1 : duration) * kDoorRateScale;
    effect->target = effect->openAngle;
    effect->moving = 1;
    // Measured from the present angle, so a door caught halfway covers the remainder in the full
    // duration. A closed even door with duration 5 turns 0.5 pi in 500 ticks, about 0.00314
    // radians a tick.
    effect->rate = (effect->openAngle - effect->angle) / ticks;
  } else if (duration != 0) {
    effect->target = effect->closedAngle;
    effect->rate = (effect->closedAngle - effect->angle) / (static_cast<float>(duration) * kDoorRateScale);
    effect->moving = effect->angle != effect->closedAngle;
  } else {
    // Must be read before CloseAtOnce, which overwrites the angle and clears moving. A door that
    // was open keeps moving set until the next RENDER_AdvanceDoor writes its closed matrix.
    const bool away = effect->angle != effect->closedAngle;
    CloseAtOnce(*effect, now);
    effect->moving = away;
  }
  // Without this the first advance would count all the time since the door was last updated as
  // part of the swing.
  effect->lastTime = now;
  return 1;
}

int RENDER_NearestDoorToPoint(const Vector4& point) { return RENDER_NearestDoor(point.x, point.y, point.z); }

int RENDER_AdvanceDoor(ArenaDoorEffect* door, int32_t now) {
  if (!door) return 0;
  const float step = static_cast<float>(now - door->lastTime) * door->rate;
  // Brings an angle that is up to one turn out of range back between 0 and two pi, where the open
  // and closed angles lie.
  if (door->angle < 0.0f) door->angle += kTwoPi;
  if (door->angle > kTwoPi) door->angle -= kTwoPi;
  // Exact comparison works because arrival assigns the target itself rather than a sum that comes
  // near it.
  if (door->angle == door->target) {
    door->moving = 0;
  } else {
    door->angle += step;
    // The sign of the rate tells which side counts as past the target. A door at 4.70 heading for
    // 4.712 with a step of 0.05 would overshoot, so it is set to 4.712 and stopped.
    if ((door->rate > 0 && door->angle >= door->target) || (door->rate < 0 && door->angle <= door->target)) {
      door->angle = door->target;
      door->rate = 0.0f;
      door->moving = 0;
    }
  }
  // Any angle off the closed one counts as open, so a closing door reports open until it arrives.
  const int open = door->angle != door->closedAngle;
  Swing(*door);
  if (door->record) door->record->open = static_cast<uint8_t>(open);
  door->lastTime = now;
  return open;
}

ArenaDoorEffect* RENDER_GetDoorEffect(int door) { return door >= 0 && door < ARENA_DOORS ? &fx.doors[door] : nullptr; }

// Glass

void RENDER_AddGlassImpact(const Vector4& point, float strength, int32_t start) {
  CHRInterface* hri = Hri();
  if (!hri) return;
  HRGlassWobble* slot = nullptr;
  // Takes the first free slot, else the first wobble that is nearly still; when neither exists the
  // new impact is dropped.
  for (HRGlassWobble& wobble : hri->glassWobbles)
    if (!wobble.active) {
      slot = &wobble;
      break;
    }
  if (!slot)
    for (HRGlassWobble& wobble : hri->glassWobbles)
      if (std::fabs(wobble.amplitude) < kSettledImpact) {
        slot = &wobble;
        break;
      }
  if (!slot) return;
  // A strength of 400 gives 140, while 1000 would give 350 and is cut to 240. The same value
  // becomes both present and starting amplitude, and the height of the point is stored as 0.
  const float amplitude = std::min(kImpactScale * strength, kMaxImpact);
  *slot = HRGlassWobble{1, point.x, 0.0f, point.z, amplitude, amplitude, kImpactSpread, start};
}

void RENDER_AddGlassImpactNow(const Vector4& point, int strength) {
  RENDER_AddGlassImpact(point, static_cast<float>(strength), Now());
}

void RENDER_UpdateGlassImpacts() {
  CHRInterface* hri = Hri();
  if (!hri) return;
  CClock* clock = RENDER_GetEffectsClock();
  // Ticks per second of the effects clock; falls back to 1 so the division below is always valid.
  const float perSecond = clock && clock->rateB > 1 ? static_cast<float>(clock->rateB) : 1.0f;
  const int32_t now = Now();
  for (HRGlassWobble& wobble : hri->glassWobbles) {
    if (!wobble.active) continue;
    const int32_t elapsed = now - wobble.startTime;
    // The clock stands before the wobble's start, so there is no phase to compute and the wobble
    // is ended.
    if (elapsed < 0) {
      wobble.active = 0;
      continue;
    }
    // At 60 ticks a second, 15 ticks are a quarter second and give a phase of pi: one half cycle
    // done, envelope at 0.7 of the start.
    const float phase = kTwoPi * kWobbleHertz * static_cast<float>(elapsed) / perSecond;
    const int halfCycles = static_cast<int>(std::floor(phase / kPi));
    float envelope = wobble.startAmplitude;
    // Rebuilt from the starting amplitude each time, so the result depends on the clock alone and
    // not on how often this is called. The loop stops once the envelope is below 1: from 240 that
    // takes 16 half cycles, or four seconds.
    for (int n = 0; n < halfCycles && std::fabs(envelope) >= 1.0f; ++n) envelope *= kHalfCycleDecay;
    if (std::fabs(envelope) < 1.0f) {
      wobble.amplitude = 0.0f;
      wobble.active = 0;
    } else {
      wobble.amplitude = envelope * std::sin(phase);
    }
  }
}

int RENDER_BreakGlass(const Vector4& point) {
  CHRInterface* hri = Hri();
  // A point off the panes breaks nothing and returns 0.
  if (!hri || !RENDER_IsOnGlassPane(point.x, point.y, point.z)) return 0;
  // Time 0 marks a break that has just begun, and a negative time means none. A new break replaces
  // the one before.
  hri->glassBreak = HRGlassBreak{point.x, point.y, point.z, point.w, 0.0f};
  return 1;
}

void RENDER_ResetGlassBreak() {
  if (CHRInterface* hri = Hri()) hri->glassBreak.time = -1.0f;
}

// Soft nets

void RENDER_HitSoftNet(const Vector4& position, const Vector4& velocity, int32_t strength) {
  // The sign of z picks the net; exactly zero goes to net 0.
  ArenaNetHit& net = nets[position.z < 0 ? 1 : 0];
  // The first hit wins: later ones on the same net are dropped while pending is set.
  if (net.pending) return;
  net.position = {position.x, position.y, position.z, 1.0f};
  net.velocity = {velocity.x, velocity.y, velocity.z, 1.0f};
  net.strength = strength;
  net.pending = 1;
}

void RENDER_ResetSoftNets() {
  for (ArenaNetHit& net : nets) net.pending = 0;
}

void RENDER_FlagNetHits() {
  // Raises the flag only, so each net is hit with whatever position, velocity and strength it last
  // held.
  for (ArenaNetHit& net : nets) net.pending = 1;
}

ArenaNetHit* RENDER_GetNetHit(int net) { return net >= 0 && net < ARENA_NETS ? &nets[net] : nullptr; }

// Ice

void RENDER_SetIceWear(float wear) {
  ArenaIceCondition& ice = fx.ice;
  ice.wear = wear;
  // The square root makes early wear show sooner. Wear 0.25 gives 0.5, so byte 2 becomes 218, byte
  // 3 becomes 162 and the scratch alpha 127. Negative wear counts as zero.
  const float s = std::sqrt(std::max(wear, 0.0f));
  ice.bytes[2] = static_cast<uint8_t>(kIceAlphaFresh * (1 - s) + kIceAlphaWorn * s);
  ice.bytes[3] = static_cast<uint8_t>(kRoofFresh * (1 - s) + kRoofWorn * s);
  // Fresh ice also needs a fresh wear map, so setting zero wear refills it on each such call.
  if (s == 0.0f) IceWearMap_Fill();
  ice.bytes[5] = 1;
  // Bytes 0 and 1 are the fresh and worn ends of this blend and are not changed here.
  ice.bytes[4] = static_cast<uint8_t>(ice.bytes[1] * s + ice.bytes[0] * (1 - s));
  ice.scratchAlpha = static_cast<uint8_t>(255.0f * std::min(s, 1.0f));
}

const ArenaIceCondition& RENDER_GetIceCondition() { return fx.ice; }

// Providers

void ARENAFX_RecordLamps() {
  DataProvider* provider = DataProviderManager::Find("Goal Lamps");
  if (!provider) return;
  ArenaLampRecord record{fx.lamps.state, fx.lamps.start, {}};
  std::memcpy(record.flags, fx.lamps.flags, sizeof record.flags);
  provider->Submit(&record, sizeof record, 1);
}

void ARENAFX_PlayLamps(const ReplayPlaybackInfo* info) {
  // No payload turns the lamps off, whereas a record that is too short leaves them as they are.
  if (!info || !info->payload) {
    fx.lamps.state = 0;
    std::memset(fx.lamps.flags, 0, sizeof fx.lamps.flags);
    return;
  }
  const uint8_t* bytes = Payload(info, sizeof(ArenaLampRecord), 1, "ARENAFX_PlayLamps");
  if (!bytes) return;
  ArenaLampRecord record;
  std::memcpy(&record, bytes, sizeof record);
  fx.lamps.state = record.state;
  // The recorded start is passed over: the lamps count from the moment the record is played, on
  // the present clock.
  fx.lamps.start = Now();
  std::memcpy(fx.lamps.flags, record.flags, sizeof record.flags);
}

void ARENAFX_LampsMode(int mode) {
  if (mode == kModeLive) {
    fx.lamps = fx.savedLamps;
  } else if (mode >= kModeSave) {
    // Save before clearing, or the live lamps would be lost to the later restore.
    fx.savedLamps = fx.lamps;
    fx.lamps.state = 0;
    std::memset(fx.lamps.flags, 0, sizeof fx.lamps.flags);
  }
}

void ARENAFX_RecordIce() {
  if (DataProvider* provider = DataProviderManager::Find("Ice")) {
    const ArenaIceRecord record{fx.ice.wear};
    provider->Submit(&record, sizeof record, 1);
  }
}

void ARENAFX_PlayIce(const ReplayPlaybackInfo* info) {
  // Without a record the present wear stays, unlike the doors, which close.
  if (!info || info->instance == 0) return;
  const uint8_t* bytes = Payload(info, sizeof(ArenaIceRecord), 1, "ARENAFX_PlayIce");
  if (!bytes) return;
  ArenaIceRecord record;
  std::memcpy(&record, bytes, sizeof record);
  // Infinity or a NaN would reach the casts to bytes, where the result is undefined.
  if (std::isfinite(record.wear)) RENDER_SetIceWear(record.wear);
}

void ARENAFX_IceMode(int mode) {
  if (mode == kModeLive)
    RENDER_SetIceWear(fx.savedWear);
  else if (mode >= kModeSave)
    fx.savedWear = fx.ice.wear;
}

void ARENAFX_RecordDoors() {
  DataProvider* provider = DataProviderManager::Find("Doors");
  if (!provider) return;
  const bool away = std::any_of(std::begin(fx.doors), std::end(fx.doors),
                                [](const ArenaDoorEffect& door) { return door.angle != door.closedAngle; });
  // With every door closed an empty record is enough, as ARENAFX_PlayDoors closes all doors when
  // there are no instances.
  if (!away) {
    provider->Submit(nullptr, 0, 0);
    return;
  }
  ArenaDoorRecord record;
  for (int i = 0; i < ARENA_DOORS; ++i) record.angles[i] = fx.doors[i].angle;
  provider->Submit(&record, sizeof record, 1);
}

void ARENAFX_PlayDoors(const ReplayPlaybackInfo* info) {
  const int32_t now = Now();
  if (info && info->instance != 0) {
    const uint8_t* bytes = Payload(info, sizeof(ArenaDoorRecord), 1, "ARENAFX_PlayDoors");
    if (!bytes) return;
    ArenaDoorRecord record;
    std::memcpy(&record, bytes, sizeof record);
    // One bad angle rejects the whole record, so no door moves unless all can.
    if (!AllFinite(record.angles, ARENA_DOORS)) {
      PRINT_print(PRINT_GRAPHICS, "ARENAFX_PlayDoors - a door angle is not a number\n");
      return;
    }
    for (int i = 0; i < ARENA_DOORS; ++i) {
      fx.doors[i].angle = record.angles[i];
      // With no rate the advance adds nothing to the recorded angle; it only wraps it and writes
      // the matrix and open flag.
      fx.doors[i].rate = 0.0f;
      RENDER_AdvanceDoor(&fx.doors[i], now);
    }
    return;
  }
  for (ArenaDoorEffect& door : fx.doors) {
    CloseAtOnce(door, now);
    RENDER_AdvanceDoor(&door, now);
  }
}

void ARENAFX_DoorsMode(int mode) {
  if (mode == kModeLive) {
    // Brings back angles, targets and rates but not the matrices, which wait for the next
    // RENDER_AdvanceDoor.
    std::copy(std::begin(fx.savedDoors), std::end(fx.savedDoors), std::begin(fx.doors));
  } else if (mode >= kModeSave) {
    std::copy(std::begin(fx.doors), std::end(fx.doors), std::begin(fx.savedDoors));
    // Closes all doors for playback and fetches their record pointers again, after the live state
    // has been saved.
    InitDoors();
  }
}

void ARENAFX_RecordNets() {
  DataProvider* provider = DataProviderManager::Find("Soft Nets");
  if (!provider) return;
  ArenaNetRecord records[ARENA_NETS] = {};
  int count = 0;
  for (int i = 0; i < ARENA_NETS; ++i) {
    const ArenaNetHit& net = nets[i];
    if (!net.pending) continue;
    // Hits are packed to the front, so the stored net index can differ from the position in the
    // array.
    records[count++] = ArenaNetRecord{static_cast<uint8_t>(i), {}, net.position.x, net.position.y, net.position.z,
                                      net.velocity.x, net.velocity.y, net.velocity.z, net.strength};
  }
  provider->Submit(count ? records : nullptr, static_cast<int32_t>(sizeof(ArenaNetRecord)) * count, count);
}

void ARENAFX_PlayNets(const ReplayPlaybackInfo* info) {
  if (!info || info->instance == 0) {
    RENDER_ResetSoftNets();
    return;
  }
  // Checked before Payload multiplies by it, which also keeps that product small.
  if (info->instance < 0 || info->instance > ARENA_NETS) {
    PRINT_print(PRINT_GRAPHICS, "ARENAFX_PlayNets - %d net hits in one record\n", info->instance);
    return;
  }
  const uint8_t* bytes = Payload(info, sizeof(ArenaNetRecord), info->instance, "ARENAFX_PlayNets");
  if (!bytes) return;
  for (int i = 0; i < info->instance; ++i) {
    ArenaNetRecord record;
    std::memcpy(&record, bytes + i * sizeof record, sizeof record);
    const float values[] = {record.px, record.py, record.pz, record.vx, record.vy, record.vz};
    // Skips just this hit; the others in the record still count.
    if (!AllFinite(values, 6)) continue;
    // The net is chosen again from the sign of z, and a net with a hit still pending keeps that
    // one.
    RENDER_HitSoftNet({record.px, record.py, record.pz, 1.0f}, {record.vx, record.vy, record.vz, 1.0f},
                      record.strength);
  }
}

void ARENAFX_NetsMode(int mode) {
  if (mode == kModeLive)
    std::copy(std::begin(savedNets), std::end(savedNets), std::begin(nets));
  else if (mode >= kModeSave)
    std::copy(std::begin(nets), std::end(nets), std::begin(savedNets));
}

void ARENAFX_RecordGlass() {
  DataProvider* provider = DataProviderManager::Find("Glass");
  const CHRInterface* hri = Hri();
  if (!provider || !hri) return;
  // Stores strength rather than amplitude, so playing it through RENDER_AddGlassImpact gives the
  // same start again: a capped 240 is stored as about 685.7 and scales back to 240.
  ArenaGlassRecord records[HRI_GLASS_WOBBLES] = {};
  int count = 0;
  for (const HRGlassWobble& wobble : hri->glassWobbles)
    if (wobble.active)
      records[count++] = ArenaGlassRecord{wobble.x, wobble.y, wobble.z, wobble.startAmplitude / kImpactScale,
                                          wobble.startTime};
  // All wobbles go in as one instance, so ARENAFX_PlayGlass finds their number from the size.
  provider->Submit(count ? records : nullptr, static_cast<int32_t>(sizeof(ArenaGlassRecord)) * count,
                   count ? 1 : 0);
}

void ARENAFX_PlayGlass(const ReplayPlaybackInfo* info) {
  CHRInterface* hri = Hri();
  if (!hri) return;
  const int32_t size = info && info->payload ? info->size : 0;
  const int32_t count = size / static_cast<int32_t>(sizeof(ArenaGlassRecord));
  // The size must be a whole number of records and fit the slots. Size 0 passes and simply clears
  // the wobbles.
  if (size < 0 || size % sizeof(ArenaGlassRecord) != 0 || count > HRI_GLASS_WOBBLES) {
    PRINT_print(PRINT_GRAPHICS, "ARENAFX_PlayGlass - a record of %d bytes is no whole set of wobbles\n", size);
    return;
  }
  // A record is the complete set, so old wobbles go first; otherwise they would hold slots and mix
  // with the played ones.
  for (HRGlassWobble& wobble : hri->glassWobbles) wobble.active = 0;
  const auto* bytes = static_cast<const uint8_t*>(count ? info->payload : nullptr);
  for (int i = 0; i < count; ++i) {
    ArenaGlassRecord record;
    std::memcpy(&record, bytes + i * sizeof record, sizeof record);
    const float values[] = {record.x, record.y, record.z, record.strength};
    if (!AllFinite(values, 4)) continue;
    RENDER_AddGlassImpact({record.x, record.y, record.z, 1.0f}, record.strength, record.startTime);
  }
}

void ARENAFX_GlassMode(int mode) {
  CHRInterface* hri = Hri();
  if (!hri) return;
  if (mode == kModeLive)
    std::copy(std::begin(savedWobbles), std::end(savedWobbles), std::begin(hri->glassWobbles));
  else if (mode >= kModeSave)
    std::copy(std::begin(hri->glassWobbles), std::end(hri->glassWobbles), std::begin(savedWobbles));
}

void ARENAFX_RecordGlassBreak() {
  DataProvider* provider = DataProviderManager::Find("GlassBreak");
  const CHRInterface* hri = Hri();
  if (!provider || !hri) return;
  const HRGlassBreak& glass = hri->glassBreak;
  // Written as a negated test so that a NaN time also counts as no break.
  if (!(glass.time >= 0.0f)) {
    provider->Submit(nullptr, 0, 0);
    return;
  }
  const ArenaGlassBreakRecord record{glass.time, Fixed5(glass.x), Fixed5(glass.y), Fixed5(glass.z), {}};
  // Submitted with a count of 0 despite its payload, so ARENAFX_PlayGlassBreak must judge by
  // payload and size, not by instance.
  provider->Submit(&record, sizeof record, 0);
}

void ARENAFX_PlayGlassBreak(const ReplayPlaybackInfo* info) {
  CHRInterface* hri = Hri();
  if (!hri) return;
  if (!info || !info->payload || info->size <= 0) {
    hri->glassBreak.time = -1.0f;
    return;
  }
  const uint8_t* bytes = Payload(info, sizeof(ArenaGlassBreakRecord), 1, "ARENAFX_PlayGlassBreak");
  if (!bytes) return;
  ArenaGlassBreakRecord record;
  std::memcpy(&record, bytes, sizeof record);
  // Leaves the present break untouched when the time is not finite.
  if (!std::isfinite(record.time)) return;
  HRGlassBreak& glass = hri->glassBreak;
  glass.time = record.time;
  // Turns fifths back into units, 61 giving 12.2. The w component is not recorded and keeps its
  // value.
  glass.x = record.x5 / kBreakScale;
  glass.y = record.y5 / kBreakScale;
  glass.z = record.z5 / kBreakScale;
}

void ARENAFX_GlassBreakMode(int mode) {
  CHRInterface* hri = Hri();
  // The break lives in the interface, so without one there is nothing to save or restore. Saving
  // leaves the live break in place.
  if (!hri) return;
  if (mode == kModeLive)
    hri->glassBreak = fx.savedBreak;
  else if (mode >= kModeSave)
    fx.savedBreak = hri->glassBreak;
}
