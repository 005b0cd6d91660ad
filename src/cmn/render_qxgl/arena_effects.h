#pragma once
// The arena effects that answer the match and come back in replays: goal
// lamps, the six bench and penalty-box doors, glass wobbles, a breaking pane,
// the soft nets' last hits and the wear of the ice. Each keeps a small live
// state read by the render objects, and each is a replay data provider whose
// record, playback and mode callbacks carry that state through a replay.
// Times are effects-clock ticks.

#include <cstdint>

#include "platform/math/vecmath.h"

struct HRDoorRecord;
struct ReplayPlaybackInfo;

constexpr int ARENA_DOORS = 6;
constexpr int ARENA_LAMPS = 4;
constexpr int ARENA_NETS = 2;
constexpr int ARENA_ICE_CONDITION_BYTES = 6;

struct ArenaLampState {
  int32_t state = 0;  // 0 off, 1 goal lamp, 2 end lamps
  int32_t start = 0;
  uint8_t flags[ARENA_LAMPS] = {};
};

struct ArenaDoorEffect {
  int32_t moving = 0;
  float closedAngle = 0.0f;
  float openAngle = 0.0f;
  int32_t door = 0;
  float angle = 0.0f;
  float target = 0.0f;
  float rate = 0.0f;  // radians a tick
  int32_t lastTime = 0;
  int32_t cleared[2] = {};
  HRDoorRecord* record = nullptr;  // open flag and swing matrix in CHRInterface
};

struct ArenaNetHit {
  uint8_t pending = 0;
  Vector4 position = {};
  Vector4 velocity = {};
  int32_t strength = 0;
};

// The live ice condition: bytes 0-5 and the snow layer's scratch alpha.
struct ArenaIceCondition {
  float wear = 0.0f;
  uint8_t bytes[ARENA_ICE_CONDITION_BYTES] = {};
  uint8_t scratchAlpha = 0;
};

// The replay payloads (little-endian, after the provider record header).
#pragma pack(push, 1)
struct ArenaLampRecord {
  int32_t state;
  int32_t start;
  uint8_t flags[ARENA_LAMPS];
};
struct ArenaDoorRecord {
  float angles[ARENA_DOORS];
};
struct ArenaGlassRecord {
  float x, y, z;
  float strength;
  int32_t startTime;
};
struct ArenaGlassBreakRecord {
  float time;
  int16_t x5, y5, z5;
  uint8_t unused[2];
};
struct ArenaNetRecord {
  uint8_t net;
  uint8_t unused[3];
  float px, py, pz;
  float vx, vy, vz;
  int32_t strength;
};
struct ArenaIceRecord {
  float wear;
};
#pragma pack(pop)
static_assert(sizeof(ArenaLampRecord) == 12);
static_assert(sizeof(ArenaDoorRecord) == 24);
static_assert(sizeof(ArenaGlassRecord) == 20);
static_assert(sizeof(ArenaGlassBreakRecord) == 12);
static_assert(sizeof(ArenaNetRecord) == 32);
static_assert(sizeof(ArenaIceRecord) == 4);

// Every effect set to its start (lamps off, doors closed, no wobble or break,
// fresh ice) and the six providers registered in their replay order; the
// player commands' door and glass hooks point here. Called by RENDER_Init.
void RENDER_RegisterArenaEffects();
// The nets' pending hits cleared and the doors let go of CHRInterface's
// records (RENDER_Shutdown, before CHRInterface goes).
void RENDER_ShutdownArenaEffects();

void RENDER_LightGoalLamp(int goal);
void RENDER_LightEndLamps();
void RENDER_GoalLampsOff();
void RENDER_ResetArenaEffects();
const ArenaLampState& RENDER_GetGoalLamps();
// The lamp positions over goal 0 and goal 1 (null outside them).
const Vector4* RENDER_GetGoalLampPosition(int goal);

// Opens (open != 0) or closes a door over duration hundredths of the clock's
// rate; 0 for a door outside 0..5, else 1.
int RENDER_TriggerDoor(int door, int open, int duration);
int RENDER_NearestDoorToPoint(const Vector4& point);
// One frame of a door; returns its open flag.
int RENDER_AdvanceDoor(ArenaDoorEffect* door, int32_t now);
// Null outside 0..5.
ArenaDoorEffect* RENDER_GetDoorEffect(int door);

void RENDER_AddGlassImpact(const Vector4& point, float strength, int32_t start);
void RENDER_AddGlassImpactNow(const Vector4& point, int strength);
void RENDER_UpdateGlassImpacts();
int RENDER_BreakGlass(const Vector4& point);
void RENDER_ResetGlassBreak();

void RENDER_HitSoftNet(const Vector4& position, const Vector4& velocity, int32_t strength);
void RENDER_ResetSoftNets();
void RENDER_FlagNetHits();
// Null outside 0..1; net 1 takes the hits with z < 0.
ArenaNetHit* RENDER_GetNetHit(int net);

void RENDER_SetIceWear(float wear);
const ArenaIceCondition& RENDER_GetIceCondition();

// The providers' callbacks, in registration order.
void ARENAFX_RecordLamps();
void ARENAFX_PlayLamps(const ReplayPlaybackInfo* info);
void ARENAFX_LampsMode(int mode);
void ARENAFX_RecordIce();
void ARENAFX_PlayIce(const ReplayPlaybackInfo* info);
void ARENAFX_IceMode(int mode);
void ARENAFX_RecordDoors();
void ARENAFX_PlayDoors(const ReplayPlaybackInfo* info);
void ARENAFX_DoorsMode(int mode);
void ARENAFX_RecordNets();
void ARENAFX_PlayNets(const ReplayPlaybackInfo* info);
void ARENAFX_NetsMode(int mode);
void ARENAFX_RecordGlass();
void ARENAFX_PlayGlass(const ReplayPlaybackInfo* info);
void ARENAFX_GlassMode(int mode);
void ARENAFX_RecordGlassBreak();
void ARENAFX_PlayGlassBreak(const ReplayPlaybackInfo* info);
void ARENAFX_GlassBreakMode(int mode);
