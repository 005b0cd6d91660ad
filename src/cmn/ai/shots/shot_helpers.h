#pragma once
// The shooting's rules that need no match world: the release kind by zone,
// pass speeds, the pass animation table, the dump and clear aim points and
// headings, the goalie's keep-out-of-own-net turn, the lead of a moving
// receiver and the speed text. The match-world releases call them.

#include <cstdint>

#include "cmn/ai/world/vector3.h"
#include "platform/math/angle.h"

// Release kinds, kept in a player's shot-kind word.
enum ShotKind : int32_t { SHOT_KIND_SHOT = 1, SHOT_KIND_DUMP = 2, SHOT_KIND_CLEAR = 3 };

// 1 past the line 240 before the attacking blue line, 3 between the own
// goal line and 240 before centre, 2 elsewhere (also at or behind the goal line).
int SHOT_KindByAlong(float along);
// Beyond the attacked goal line (along > 4176) the net's mouth faces away
// from the carrier: a release there goes in only off a bank, so the
// computer neither chooses, winds up nor releases a shot there.
bool SHOT_BeyondGoalLine(float along);
// -1 and 8 unchanged; side 0 keeps the sector, side 1 mirrors it ((8 - s) mod 8).
int SHOT_MirrorAimSector(int side, int sector);

// One entry of the pass animation table.
struct PassAnimation {
  int32_t animation;
  int32_t frames;
  int32_t third;
  int32_t releaseFrame;
};
constexpr int PASS_ANIMATIONS = 19;
const PassAnimation& PASS_AnimationEntry(int index);
// The entry for a direction sector 0-7: drop passes 4; goalies 16-18;
// saucer passes 8 + sector; other passes the sector. -1 outside 0-7.
int PASS_AnimationIndex(bool goalie, int passType, int sector);

// The base speeds of the settings word's sliders (bits 0-3 and 4-7).
float SHOT_PassBaseSpeed(uint32_t settings);
float SHOT_SaucerBaseSpeed(uint32_t settings);
// The speed factor of dumps (kind 2, bits 16-19) and clears (kind 3, bits 24-27); 1 for other kinds.
float SHOT_KindSpeedFactor(uint32_t settings, int kind);
// The lift of a style before scaling: styles 1 and 3 the slider (bits 20-23), 2 13.5, others 0.
float SHOT_StyleLift(uint32_t settings, int style);
// The power lift factor (bits 28-31).
float SHOT_PowerLiftFactor(uint32_t settings);

// The speed of a pass before ratings: drop passes 0; up to the short-pass
// limit the base (saucer base for saucer passes; the pass base x 1.2 for a
// receiver 480 to 1200 away); from the long-pass limit 75 + the pass base;
// between, 75 x value / 4950 + base. lead tells whether the receiver is led.
struct PassSpeed {
  float speed;
  bool lead;
  bool spray;  // past the wild-pass limit: the heading is sprayed by 10-19 degrees
};
PassSpeed SHOT_PassSpeed(int distanceValue, int passType, float passBase, float saucerBase, bool nearReceiver);
// Distance to the distance value of a pass: d x 4950 / (rink length / 3), toward zero, within [2310, 4950].
int SHOT_PassDistanceValue(float distance, float rinkLength);

// "%d MPH", or "%d KMH" (mph x 160 / 100) with metric units, of the speed's whole mph.
void SHOT_FormatSpeed(char* buffer, int size, float mph, bool metric);

// The aim points of dumps (goal line, 0-3) and clears (blue line, 4-7) for half width X.
void SHOT_MakeAimPoints(float halfWidth, CFVector3 points[8]);

// The computer's spread and the turn away from the boards of a dump or
// clear heading; random is AI_Random(5) drawn by the caller for a computer
// player (-1 for a user's).
CAngle SHOT_AdjustClearHeadingFor(CAngle h, int side, int random);

// A goalie's pass that would run into his own goal mouth (side 0 defends
// z = +4176... by sigma) turns to the near post at x = +-192; false when kept.
bool PASS_KeepOutOfNetHeading(int side, const CFVector3& puck, const CFVector3& velocity, CAngle* heading);

// The lead of a receiver: where the puck of speed must go to meet him.
struct LeadInput {
  float speed;
  CFVector3 puck;
  CFVector3 receiver;
  CFVector3 receiverVelocity;
  CAngle receiverFacing;
  float netDistance;       // from the receiver to the net he attacks
  bool ignoreFriction;
  float friction;          // the trajectory's friction scale x ice friction
  float rinkHalfWidth = 0.0f;   // the boards the lead stays inside; 0: no rink
  float rinkHalfLength = 0.0f;
  float leadCap = 6.0f * 48.0f;  // the lead's offset from the receiver at most
};
// The heading to the lead point; false (heading unset) when the lead fails.
// The lead point is kept on the ice (SHOT_KeepOnIce) when a rink is given.
bool SHOT_LeadPoint(const LeadInput& in, CAngle* heading);

// The point moved, where it must be, inside the boards of a rink with the
// given half extents and rounded corners of radius 960, a skater's reach
// (96) clear of them; its height is kept.
CFVector3 SHOT_KeepOnIce(CFVector3 point, float halfWidth, float halfLength);
