/*
 * Moves a game camera by turning a row's settings into an eye position, angles and field of view
 * at each step. A view preset fills the row with modes, offsets, boxes and limits; the step then
 * finds the target, derives a wished position, limits it, runs it through the row's filter, and
 * does the same for field of view and angles. The rows share one static state, which also holds
 * the aim bone, the published puck shift and the external target. CM_InitRows clears that state,
 * so settings given before it are lost. Only row 0 is stepped, and it stands still while the
 * KORUND camera is active.
 */
#include "camera/camera_rows.h"

#include <algorithm>
#include <cmath>

#include "anim/skeleton/player_skeleton.h"
#include "anim/skeleton/skeleton.h"
#include "anim/trajectory/trajectory.h"
#include "camera/camera_manager.h"
#include "camera/camera_system.h"
#include "cmn/render_qxgl/player_objects.h"
#include "cmn/render_qxgl/render_scene.h"
#include "platform/math/rand.h"
#include "platform/math/math_constants.h"
#include "platform/runtime/print.h"

namespace {

constexpr float kDefaultFov = kPi / 6.0f;
constexpr float kTightRatio = 1.8333333f;
constexpr float kDefaultLead = 40.0f;
constexpr float kLowestEye = 50.0f;
constexpr float kDampingRange = 120.0f;
constexpr float kShiftSpeed = 4.0f;
constexpr int kPlayers = CM_LAST_TARGET - CM_FIRST_PLAYER_TARGET + 1;

// Bit fields of modeFlags and limitFlags: shift and width.
struct Field {
  int shift;
  uint32_t mask;
};
// The modeFlags fields sit side by side without overlap, from bit 0 to bit 20; a wider field would
// run into its neighbour.
constexpr Field kOrientation = {0, 0x3};
constexpr Field kPosition = {2, 0xF};
constexpr Field kAngle = {6, 0x7};
constexpr Field kFovMode = {9, 0x3};
constexpr Field kViewType = {11, 0x3F};
constexpr Field kTargetMode = {17, 0x3};
constexpr Field kEase = {19, 0x3};
// This one lies in limitFlags, so its bits may coincide with those of kPosition.
constexpr Field kLimit = {2, 0xF};

int Get(uint32_t word, Field f) { return static_cast<int>((word >> f.shift) & f.mask); }

// The value is cut to the field's width, so it cannot spill into other fields, but one that is too
// large wraps: 17 in a four-bit field is stored as 1.
void Put(uint32_t& word, Field f, int value) {
  word = (word & ~(f.mask << f.shift)) | ((static_cast<uint32_t>(value) & f.mask) << f.shift);
}

struct RowsState {
  CameraRow rows[CM_ROWS];
  // Stays -1 until a view is set through CM_SetView; CM_GetRow then yields null, and the calls
  // that act on the active row do nothing.
  int activeRow = -1;
  CameraRow* updating = nullptr;
  int lastTarget = -1;
  // Borrowed and read afresh at each use, so the setting must outlive this pointer; null counts as
  // off.
  const int32_t* reverse = nullptr;
  // Just the pointer is kept, so a name passed to CM_SetAimBone has to stay valid while it is in
  // use.
  const char* aimBoneName = "neck";
  int aimBone = -1;
  float publishedShift = 0.0f;
  bool hasExternalTarget = false;
  Vector3 externalTarget = {0, 0, 0};
  uint32_t replayFlag = 0;
  int lastViewType = 0;
  Vector3 actorTarget = {0, 0, 0};
};
RowsState s;

const Vector3 kOrigin = {0, 0, 0};

// The fixed eyes of the end views 22 to 25.
constexpr Vector3 kEndEyes[4] = {{0, 780, 4104}, {0, 780, -4104}, {0, 432, 4244}, {0, 432, -4244}};

// The rink's half-width by the render world's rink size.
float HalfWidth() { return RENDER_IsLargeRink() ? 2424.0f : 2064.0f; }

// Brings an angle into -pi..pi by whole turns, so 4.0 becomes -2.283; exactly pi or -pi is left as
// it is.
float WrapPi(float a) {
  while (a > kPi) a -= kTwoPi;
  while (a < -kPi) a += kTwoPi;
  return a;
}

Vector3 FilteredPosition(const CameraRow& row) { return FLT_GetPosition(row.filter); }

bool IsCubic(const CameraRow& row, int channel) { return row.filter.state[channel] == FLT_CUBIC; }

float Between(float value, float low, float high) { return value < low ? low : (value > high ? high : value); }

// The preset of a broadcast view (2, 3, 4, 5, 9, 11): its standard and
// large-rink values.
struct BroadcastView {
  int view;
  int orientation, position, angle, fovMode, limit;
  Vector3 offset, boxMin, boxMax;
  float growWide[2], growTight[2];
  float fovWide, fovTight;  // fovTight 0: fovWide / 1.8333333
  float pitchCentre, pitchRange, yawCentre, yawRange;
  float shiftUnit;
  Vector3 largeMin, largeMax;
  // The factor scales fovWide on a large rink; a largeYawRange of 0 keeps the standard yawRange.
  float largeFovFactor, largeYawRange;
  bool damping, mirrored;
};

constexpr BroadcastView kBroadcastViews[] = {
    {2, 1, 6, 3, 0, 6, {0, 2000, 1570}, {-1121, 2000, -1986.67f}, {1068, 2000, 5095}, {6353, 5205}, {6353, 5205},
     0.47f, 0, 1.002f, 0.130516f, 0, 0, 500, {-1221, 2000, -1221}, {1221, 2000, 4895}, 1.3f, 0, false, false},
    {3, 1, 6, 3, 0, 6, {0, 3000, 2850}, {-750, 3000, 133}, {874, 3000, 5595}, {3294, 5205}, {3294, 5205},
     0.429f, 0, 0.92f, -0.13f, 0, 0, 700, {-791, 3000, 150}, {831, 3000, 5343}, 1.3f, 0, false, false},
    {4, 1, 6, 3, 0, 6, {0, 2000, 1976}, {-1088, 2000, -1658}, {1088, 2000, 5493}, {2529, 5205}, {3269, 2717},
     0.4f, 0, 0.873121f, 0.0971237f, 0, 0, 500, {-1318, 2000, -1033}, {1318, 2000, 5303}, 1.3f, 0, false, false},
    {5, 1, 9, 3, 0, 6, {0, 876, 1600}, {-1364, 876, -1216}, {1394, 4000, 5621}, {1000, 1000}, {2159, 4650},
     0.33f, 0.18f, 0.574216f, -0.10699f, 0, -0.16f, 333, {-1715, 876, -1214}, {1757, 4000, 5536}, 1.0f, 0, true,
     false},
    {9, 1, 2, 4, 0, 6, {3100, 2700, -2430}, {3100, 2700, -5284}, {3158, 2700, 398}, {0, 4058}, {0, 4058},
     0.374074f, 0, 0.705627f, 0.46f, -2.27874f, 0.56f, 0, {3100, 2700, -5367}, {3496, 2700, 310}, 1.17f, 0, false,
     true},
    {11, 1, 2, 4, 0, 6, {0, 0, 0}, {3633, 1550, -2200}, {3633, 1550, 2204}, {0, 4058}, {0, 4058}, 0.410545f, 0,
     0.45124f, 0, 4.7124f, 0.91f, 350, {4144, 1550, -2106}, {4144, 1550, 2300}, 1.0f, 0.86436f, false, true},
};

// Copies a preset into a row that CM_ApplyView has just reset, so the end bit is set on entry and
// fields the preset lacks hold their defaults.
void ApplyBroadcast(CameraRow& row, const BroadcastView& v, bool large) {
  CM_SetModes(row, v.orientation, v.position, v.angle, v.fovMode, v.limit);
  if (v.damping) row.modeFlags |= CM_DAMPING_BIT;
  row.offset = v.offset;
  row.boxMin = large ? v.largeMin : v.boxMin;
  row.boxMax = large ? v.largeMax : v.boxMax;
  std::copy(v.growWide, v.growWide + 2, row.boxGrowWide);
  std::copy(v.growTight, v.growTight + 2, row.boxGrowTight);
  row.fovWide = v.fovWide * (large ? v.largeFovFactor : 1.0f);
  // Derived after the rink factor: view 2 on a large rink has 0.47 x 1.3 = 0.611 wide and 0.333
  // tight.
  row.fovTight = v.fovTight > 0 ? v.fovTight : row.fovWide / kTightRatio;
  row.pitchCentre = v.pitchCentre;
  row.pitchRange = v.pitchRange;
  row.yawCentre = v.yawCentre;
  row.yawRange = large && v.largeYawRange != 0 ? v.largeYawRange : v.yawRange;
  row.shiftUnit = v.shiftUnit;
  // Has to come last, because it flips the values stored above. View 9's offset (3100, 2700,
  // -2430) becomes (-3100, 2700, 2430) and its yaw centre -2.279 becomes 0.863.
  if (v.mirrored) CM_ToggleEnd(&row);
}

void SetDefaultFilterParams(CameraRow& row) {
  FLT_SetPositionParams(row.filter, 7.0f, 0.2f, 100.0f);
  FLT_SetAngleParams(row.filter, 7.0f, 0.2f, kPi * 0.025f);
  FLT_SetFovParams(row.filter, 7.0f, 0.2f, kPi * 0.01f);
}

// Adds what is particular to one view. A number found neither in the table nor in the switch
// leaves the row as CM_ApplyView prepared it.
void ApplyOwnSettings(CameraRow& row, int view) {
  const bool large = RENDER_IsLargeRink();
  for (const BroadcastView& v : kBroadcastViews)
    if (v.view == view) return ApplyBroadcast(row, v, large);
  switch (view) {
    case 0: {
      // Position mode 0 does not write desiredPos, so taking the filtered position here holds the
      // camera where it is.
      row.desiredPos = FilteredPosition(row);
      row.desiredFov = row.filter.value[FLT_FOV];
      row.lead = 0;
      break;
    }
    case 12:
      CM_SetModes(row, 0, 0, 0, 1, 3);
      row.lead = 0;
      break;
    case 13:
    case 14: {
      CM_SetModes(row, 1, 7, 2, 0, 1);
      FLT_SetPositionParams(row.filter, 20.0f, 0.2f, 3.0f);
      // Position mode 7 follows the target's x, so a row without a target is given the puck, id 0.
      if (CM_TargetMode(row) == 0 || row.target == -1) {
        CM_SetTargetMode(row, 1);
        row.target = 0;
      }
      CM_GetTargetPosition(row.target, &row.targetPos);
      row.offset = {row.targetPos.x, 500.0f, view == 13 ? -5000.0f : 5000.0f};
      if (view == 13) row.yawCentre = kPi;
      row.yawRange = -kPi / 4;
      // Leaves 864 either side of the centre line on the standard rink and 1224 on the large one.
      const float side = HalfWidth() - 1200.0f;
      row.boxMin = {-side, 0, -9999};
      row.boxMax = {side, 9999, 9999};
      break;
    }
    case 15:
      CM_SetModes(row, 1, 8, 0, 0, 0);
      // The chase position starts with a cut; later steps glide after the target. The side of the
      // target it stands on follows the reverse setting.
      row.modeFlags |= CM_SNAP_ONCE_BIT;
      row.lead = 0;
      if (s.reverse && *s.reverse) row.limitFlags |= CM_CHASE_SIDE_BIT;
      else row.limitFlags &= ~CM_CHASE_SIDE_BIT;
      break;
    case 16:
    case 17:
      CM_SetModes(row, 1, 1, 0, 0, 3);
      row.lead = 0;
      row.distance = view == 16 ? 500.0f : 1500.0f;
      break;
    case 18:
    case 19:
    case 20:
    case 21: {
      CM_SetModes(row, 1, 2, 3, 0, 3);
      const bool low = view <= 19, back = view == 19 || view == 21;
      row.offset = low ? Vector3{0, 200, 1000} : Vector3{0, 1000, 2000};
      if (back) {
        row.offset.z = -row.offset.z;
        row.yawCentre = -kPi;
      }
      // Positive pitch looks down, so a centre and range of pi/4 allow anything from level to
      // straight down. The yaw range is still 0 from the reset, which pins yaw to its centre.
      row.pitchCentre = row.pitchRange = kPi / 4;
      row.distance = 0;
      row.fovWide = row.fovTight = 0.429f;
      row.lead = 0;
      break;
    }
    case 22:
    case 23:
    case 24:
    case 25: {
      CM_SetModes(row, 0, 0, 3, 0, 2);
      if (view <= 23) {
        row.pitchCentre = -kPi / 2 + kPi / 32;
        if (view == 23) row.yawCentre = kPi;
      } else {
        row.fovWide = row.fovTight = 1.0f;
        if (view == 24) row.yawCentre = kPi;
        row.pitchCentre = row.pitchRange = 0.1848f;
        row.yawRange = 0.5f;
        row.lead = 0;
      }
      // Limit mode 2 copies camPos back over desiredPos, so the eye must be in camPos before the
      // next update.
      row.camPos = row.desiredPos = kEndEyes[view - 22];
      break;
    }
    default:
      break;
  }
}

// The minimum height of limit modes 3 and 4 at (x, z).
float MinimumHeight(float x, float z) {
  const float ax = std::fabs(x), az = std::fabs(z), w = HalfWidth() - 600.0f;
  float h = 0.0f;
  if (ax < w - 700.0f) {
    if (az >= 4200.0f) h = az - 3500.0f;
  } else if (az <= 3500.0f) {
    if (ax >= w) h = ax - w + 700.0f;
  } else {
    h = std::hypot(az - 3500.0f, ax - w + 700.0f);
  }
  if (h <= 700.0f) return 200.0f;
  const float o = h - 700.0f;
  float minimum = 200.0f + 0.5f * o;
  if (o > 1000.0f) minimum += std::min(3.0f * (o - 1000.0f), 1200.0f);
  if (o > 1400.0f) minimum += 0.65f * (o - 1400.0f);
  return minimum;
}

void ClampToBox(Vector3& p, const Vector3& low, const Vector3& high) {
  p.x = Between(p.x, low.x, high.x);
  p.y = Between(p.y, low.y, high.y);
  p.z = Between(p.z, low.z, high.z);
}

// Corrects desiredPos in place, after DesiredPosition has set it and before the filter sees it.
// Limit mode 0 changes nothing unless the replay bounds below apply.
void ApplyLimit(CameraRow& row) {
  Vector3& p = row.desiredPos;
  const float hw = HalfWidth();
  switch (CM_LimitMode(row)) {
    case 1:
      ClampToBox(p, row.boxMin, row.boxMax);
      break;
    case 2:
      p = row.camPos;
      break;
    case 4:
      // The height is fixed by the box first, and the floor of mode 3 may then still raise it.
      p.y = row.boxMin.y;
      [[fallthrough]];
    case 3:
      p.y = std::max(p.y, MinimumHeight(p.x, p.z));
      break;
    case 5:
      // Height gained equals the distance outside, so x 2264 on the standard rink adds 200.
      // Overshoot in z counts only while x is inside.
      if (std::fabs(p.x) > hw) p.y += std::fabs(p.x) - hw;
      else if (std::fabs(p.z) > 4800.0f) p.y += std::fabs(p.z) - 4800.0f;
      break;
    case 6: {
      // The box widens as the view narrows. In view 2, a fov of 0.37 against 0.47 wide gives g =
      // 0.1, which adds 635.3 to each x side and 520.5 to each z side. row.fov is the last step's
      // value, as this step's is filtered later.
      const float g = std::max(0.0f, row.fovWide - row.fov);
      const float gx = LINE_Interpolate(row.fovWide, row.boxGrowWide[0], row.fovTight, row.boxGrowTight[0], row.fov);
      const float gz = LINE_Interpolate(row.fovWide, row.boxGrowWide[1], row.fovTight, row.boxGrowTight[1], row.fov);
      const Vector3 low = {row.boxMin.x - gx * g, row.boxMin.y, row.boxMin.z - gz * g};
      const Vector3 high = {row.boxMax.x + gx * g, row.boxMax.y, row.boxMax.z + gz * g};
      ClampToBox(p, low, high);
      break;
    }
    default:
      break;
  }
  // Replay bounds come on top of whichever limit mode has run, so they have the last word.
  if (s.replayFlag & 1) {
    p.y = std::min(p.y, 2900.0f);
    p.x = Between(p.x, -(hw + 2330.0f), hw + 2330.0f);
    p.z = Between(p.z, -7100.0f, 7100.0f);
  }
}

// Derives the wished eye from the target and the row's position mode. It needs targetPos, and for
// mode 5 targetSpan, to be fresh from Focus. A mode without a case leaves desiredPos as it was.
void DesiredPosition(CameraRow& row) {
  const Vector3& t = row.targetPos;
  Vector3& d = row.desiredPos;
  const bool end = (row.modeFlags & CM_END_BIT) != 0;
  switch (CM_PositionMode(row)) {
    case 1: {
      Vector3 away = row.camPos - t;
      // Straight above or below the target there is no horizontal direction to keep, so a small
      // one along x is supplied.
      if (std::fabs(away.x) < 1.0f && std::fabs(away.z) < 1.0f) away.x = away.x < 0.0f ? -1.0f : 1.0f;
      away.SetLength(row.distance);
      d = t + away;
      break;
    }
    case 2:
      d = t + row.offset;
      break;
    case 3: {
      // SetLength works on a copy, because the row's own offset must survive for the next step.
      Vector3 offset = row.offset;
      offset.SetLength(row.distance);
      d = t + offset;
      break;
    }
    case 4: {
      float scale = 1.0f;
      // The offset is stretched around z -1800: a target at z -400 gives 1 + 1400 x 1.2 / 2800 =
      // 1.6.
      if (t.z > -1800.0f && t.z < 1000.0f) scale = 1.0f + (1000.0f - t.z) * 1.2f / 2800.0f;
      else if (t.z > -4000.0f && t.z < -1800.0f) scale = 1.0f + (t.z + 4000.0f) * 1.2f / 2200.0f;
      d = t + row.offset * scale;
      break;
    }
    case 5: {
      // Stands at right angles to the line between the two targets and backs off as they part. A
      // span of 1400 gives a radius of 516 + 1.5 x 725 = 1603.5 and a height of 225 + 100 = 325.
      const float yaw = std::atan2(row.targetSpan.x, row.targetSpan.z) + kPi / 2;
      const float h = std::hypot(row.targetSpan.x, row.targetSpan.z);
      const float r = 516.0f + (h > 675.0f ? 1.5f * (h - 675.0f) : 0.0f);
      d = {t.x + r * std::sin(yaw), 225.0f + (h > 1200.0f ? 0.5f * (h - 1200.0f) : 0.0f), t.z + r * std::cos(yaw)};
      break;
    }
    case 6: {
      float scale = 1.0f;
      // Near the end the offset shrinks so that the camera closes in on the target: with the end
      // bit clear, z 4500 gives a scale of 0.5.
      if (end && t.z < -3000.0f) scale = 1.0f - (std::fabs(t.z) - 3000.0f) / 3000.0f;
      else if (!end && t.z > 3000.0f) scale = 1.0f - (std::fabs(t.z) - 3000.0f) / 3000.0f;
      d = t + row.offset * scale;
      break;
    }
    case 7: {
      float x = t.x;
      // Keeps the eye at least 200 off the centre line and on the side it already has. A camera at
      // x 300 with a target at -500 goes to 200. On a cut, a target within 200 of the line picks
      // the side instead.
      if (row.snap == 1 && std::fabs(x) < 200.0f) x = x > 0.0f ? 200.0f : -200.0f;
      else if (row.camPos.x > 0.0f && x <= 200.0f) x = 200.0f;
      else if (row.camPos.x <= 0.0f && x >= -200.0f) x = -200.0f;
      // A whole number from -3 to 3. The cast to int comes before the subtraction, which would
      // otherwise wrap in unsigned arithmetic.
      const float jitter = static_cast<float>(static_cast<int>(RAND_next() % 7u) - 3);
      d = {x, row.offset.y + 30.0f * std::sin(0.02f * row.camPos.x),
           Between(row.camPos.z + jitter, row.offset.z - 260.0f, row.offset.z + 260.0f)};
      break;
    }
    case 8: {
      Vector3 chase = {t.x, t.y + 170.0f, t.z + ((row.limitFlags & CM_CHASE_SIDE_BIT) ? 800.0f : -800.0f)};
      // Depth beyond 5000 is turned into height: a chase point at z 5400 moves back to 5000 and
      // rises by 400.
      if (std::fabs(chase.z) > 5000.0f) {
        chase.y += std::fabs(chase.z) - 5000.0f;
        chase.z = chase.z > 0.0f ? 5000.0f : -5000.0f;
      }
      if (row.snap) CM_SnapPosition(&row, chase);
      else CM_MovePosition(&row, chase, kOrigin, 100.0f);
      break;
    }
    case 9: {
      const bool large = RENDER_IsLargeRink();
      d = t + row.offset;
      // The box is set anew at each step, so the inset below does not add up over time. At z 4800
      // or more on the standard rink, x runs from -1131 to 1161 and the eye is 509 higher.
      row.boxMin.x = large ? -1715.0f : -1364.0f;
      row.boxMax.x = large ? 1757.0f : 1394.0f;
      const float inset = large ? 151.0f : 233.0f;
      const float z = end ? -d.z : d.z;
      if (z > 950.0f) {
        const float f = z <= 4800.0f ? EASE_Smooth((z - 950.0f) / (4800.0f - 950.0f)) : 1.0f;
        d.y += 509.0f * f;
        row.boxMin.x += inset * f;
        row.boxMax.x -= inset * f;
      }
      break;
    }
    default:
      break;
  }
}

// Within range of the current value, a wish is eased toward it so that small
// wishes do not jitter the camera.
float Damp(float desired, float current, float range, bool angle) {
  const float diff = angle ? WrapPi(desired - current) : desired - current;
  const float size = std::fabs(diff);
  return size <= range ? current + EASE_Smooth(size / range) * diff : desired;
}

// Damping is left out while the row snaps, so that a cut lands exactly on its wish.
bool Dampable(const CameraRow& row) { return (row.modeFlags & CM_DAMPING_BIT) && row.filterMode != FLT_MODE_SNAP; }

// Refreshes the target and the point to look at. UpdateRow calls it twice: with dt 0 to place the
// target before the eye is derived, then with the real step to advance the shift, the target move
// and the lead. Target modes other than 1 and 2 keep the old points.
void Focus(CameraRow& row, float dt) {
  const bool snapOnce = (row.modeFlags & CM_SNAP_ONCE_BIT) != 0;
  if (snapOnce) {
    row.shift = row.shiftGoal;
  } else {
    const float step = kShiftSpeed * dt;
    row.shift = row.shift < row.shiftGoal ? std::min(row.shift + step, row.shiftGoal)
                                          : std::max(row.shift - step, row.shiftGoal);
  }
  // Must precede the target lookups below, since the puck's position is read with this shift added
  // to its z.
  s.publishedShift = row.shift;
  const int mode = CM_TargetMode(row);
  if (mode == 1) {
    CM_GetTargetPosition(row.target, &row.targetPos);
    if (dt > 0.0f) {
      const Vector3 velocity = (row.targetPos - row.prevTargetPos) * (1.0f / dt);
      // No lead after a cut or a user move, nor for ids 1 to 8, which are not players or the plain
      // puck target.
      const bool still = snapOnce || row.snap || (row.modeFlags & CM_USER_MOVED_BIT) ||
                         (row.target >= 1 && row.target <= 8);
      const float lead = still ? 0.0f : row.lead;
      // Averages this step's velocity with the previous one to steady the lead: velocities 10 and
      // 6 with a lead of 40 put the look point 16 x 20 = 320 ahead.
      row.lookPos = row.targetPos + (velocity + row.targetVel) * (lead * 0.5f);
      row.targetVel = velocity;
      row.limitFlags &= ~CM_TARGET_MOVE_BIT;
    } else {
      row.lookPos = row.targetPos;
    }
  } else if (mode == 2) {
    // Both start from the old target, so an id without a position falls back to it.
    Vector3 p1 = row.targetPos, p2 = row.targetPos;
    CM_GetTargetPosition(row.target, &p1);
    CM_GetTargetPosition(row.target2, &p2);
    if (row.limitFlags & CM_TARGET_MOVE_BIT) {
      row.moveElapsed += dt;
      // A duration of 0 counts as already finished. Halfway through 60, f is 0.5 before easing.
      float f = row.moveDuration > 0.0f ? row.moveElapsed / row.moveDuration : 2.0f;
      if (f > 1.0f) {
        row.limitFlags &= ~CM_TARGET_MOVE_BIT;
        // From the next step on, the row simply follows its new target.
        CM_SetTargetMode(row, 1);
        f = 1.0f;
      }
      switch (CM_EaseCurve(row)) {
        case 0: f = EASE_Smooth(f); break;
        case 1: f = EASE_In(f); break;
        case 2: f = EASE_Out(f); break;
        default: break;
      }
      // p2 is the target being left and p1 the one being approached.
      row.targetPos = p2 * (1.0f - f) + p1 * f;
    } else {
      row.targetPos = (p1 + p2) * 0.5f;
      if (CM_PositionMode(row) == 5) row.targetPos.y = 150.0f;
    }
    row.targetSpan = p2 - p1;
    row.lookPos = row.targetPos;
  }
}

// Turns the line from the eye to lookPos into wished angles. It reads the filtered position, so
// the position filter has to run first. Pitch is positive downwards, pi/4 for a point as far below
// as ahead, and yaw 0 faces -z.
void Orientation(CameraRow& row) {
  if (CM_OrientationMode(row) == 0) return;
  const Vector3 d = row.lookPos - FilteredPosition(row);
  row.desiredAngles[0] = -std::atan2(d.y, std::hypot(d.x, d.z));
  row.desiredAngles[1] = std::atan2(d.x, -d.z);
  if (Dampable(row) && !(row.modeFlags & CM_USER_MOVED_BIT)) {
    // The damped range follows the zoom, so a narrow view reacts to smaller angles: a fov of 0.33
    // gives 0.44 radians.
    const float range = row.filter.value[FLT_FOV] * (4.0f / 3.0f);
    row.desiredAngles[0] = Damp(row.desiredAngles[0], row.filter.value[3], range, true);
    row.desiredAngles[1] = Damp(row.desiredAngles[1], row.filter.value[4], range, true);
  }
}

// The size of the range is used because CM_Mirror negates yawRange. The result is not wrapped:
// -3.0 around pi with a range of pi/4 comes back as 3.283.
float ClampAround(float angle, float centre, float range) {
  return centre + Between(WrapPi(angle - centre), -std::fabs(range), std::fabs(range));
}

// Keeps the whole field of view f inside the window centre ± |limit|.
float Window(float angle, float centre, float limit, float f) {
  const float l = std::fabs(limit);
  if (f > l) return centre;
  // For a centre of 0.706, a limit of 0.46 and f = 0.374, a pitch of 0.9 would reach too far and
  // is pulled back to 0.792.
  if (WrapPi(f + angle - centre) > l) return centre + l - f;
  if (WrapPi(angle - f - centre) < -l) return centre - l + f;
  return angle;
}

void AngleLimits(CameraRow& row) {
  float& pitch = row.desiredAngles[0];
  float& yaw = row.desiredAngles[1];
  switch (CM_AngleMode(row)) {
    case 1:
      pitch = ClampAround(pitch, row.pitchCentre, row.pitchRange);
      break;
    case 2:
      yaw = ClampAround(yaw, row.yawCentre, row.yawRange);
      break;
    case 3:
      pitch = ClampAround(pitch, row.pitchCentre, row.pitchRange);
      yaw = ClampAround(yaw, row.yawCentre, row.yawRange);
      break;
    case 4: {
      CameraRecord camera;
      // The window is tested with the field of view of camera 0, not with row.fov.
      CM_GetCameraMatrix(0, &camera);
      pitch = Window(pitch, row.pitchCentre, row.pitchRange, camera.fov);
      yaw = Window(yaw, row.yawCentre, row.yawRange, camera.fov);
      break;
    }
    default:
      break;
  }
}

void ResolveAimBone() {
  // A found index is cached; a failed lookup stays at -1 and is tried again on the next call.
  if (s.aimBone >= 0) return;
  const CSkeleton* skeleton = SKEL_PlayerSkeleton();
  s.aimBone = skeleton ? skeleton->FindBone(s.aimBoneName) : -1;
}

// Performs one full step of a row. The order matters: target, eye, field of view, look point, then
// angles, because each stage reads what the earlier ones have just filtered.
void UpdateRow(CameraRow& row, float dt) {
  s.updating = &row;
  // Saved before Focus overwrites it, so that the second Focus can measure the target's velocity.
  row.prevTargetPos = row.targetPos;
  Focus(row, 0.0f);
  DesiredPosition(row);
  if (Dampable(row)) {
    const Vector3 now = FilteredPosition(row);
    row.desiredPos = {Damp(row.desiredPos.x, now.x, kDampingRange, false),
                      Damp(row.desiredPos.y, now.y, kDampingRange, false),
                      Damp(row.desiredPos.z, now.z, kDampingRange, false)};
  }
  ApplyLimit(row);
  const bool snapOnce = (row.modeFlags & CM_SNAP_ONCE_BIT) != 0;
  const bool userMoved = (row.modeFlags & CM_USER_MOVED_BIT) != 0;
  if (IsCubic(row, 0)) {
    FLT_UpdatePosition(row.filter, dt, row.desiredPos, FLT_MODE_FOLLOW);
    // While a timed move runs, the wish follows the filter, so the camera does not jump back to an
    // old wish when the move ends.
    row.desiredPos = FilteredPosition(row);
  } else {
    FLT_UpdatePosition(row.filter, dt, row.desiredPos, snapOnce ? FLT_MODE_SNAP : row.filterMode);
  }
  row.camPos = FilteredPosition(row);
  if (row.sizeStart > 0.0f) {
    row.sizeElapsed += dt;
    // A sizeStart above 0 marks the blend as running; reaching the end clears it. A duration of 0
    // ends it in this step.
    float g = row.sizeDuration > 0.0f ? row.sizeElapsed / row.sizeDuration : 2.0f;
    if (g > 1.0f) {
      row.sizeStart = 0.0f;
      g = 1.0f;
    }
    row.subjectSize = row.sizeStart + (row.sizeEnd - row.sizeStart) * EASE_Smooth(g);
  }
  // Mode 1 is not handled here, so desiredFov keeps the value given by CM_SetFov or CM_ZoomTo.
  const int fovMode = CM_FovMode(row);
  if (fovMode == 0) {
    row.desiredFov = row.fovWide;
  } else if (fovMode == 2) {
    const Vector3 d = row.camPos - row.targetPos;
    // Fits the subject into view at its present distance: size 200 at 1000 gives 0.197 radians.
    row.desiredFov = row.fovWide = row.fovTight = std::atan2(row.subjectSize, std::sqrt(Dot(d, d)));
  }
  // Following a player by size snaps the field of view, as any lag would let the subject's
  // apparent size drift.
  const int fovFilter = IsCubic(row, FLT_FOV) ? FLT_MODE_FOLLOW
                        : (fovMode == 2 && row.target >= CM_FIRST_PLAYER_TARGET) ? FLT_MODE_SNAP
                                                                                 : row.filterMode;
  FLT_UpdateFov(row.filter, dt, row.desiredFov, fovFilter);
  Focus(row, dt);
  // Comes after Focus, which has just stored a velocity. Clearing it keeps a cut from feeding into
  // the next step's averaged lead.
  if (snapOnce || row.snap == 1 || userMoved) row.targetVel = kOrigin;
  Orientation(row);
  AngleLimits(row);
  const int angleFilter = snapOnce || userMoved ? FLT_MODE_SNAP : row.filterMode;
  FLT_UpdateChannel(row.filter, dt, 3, row.desiredAngles[0], angleFilter);
  FLT_UpdateChannel(row.filter, dt, 4, row.desiredAngles[1], angleFilter);
  FLT_UpdateChannel(row.filter, dt, 5, row.desiredAngles[2], IsCubic(row, 5) ? FLT_MODE_FOLLOW : row.filterMode);
  // Both flags last for one step and are cleared after their last reader.
  row.modeFlags &= ~(CM_SNAP_ONCE_BIT | CM_USER_MOVED_BIT);
  row.camPos = FilteredPosition(row);
  // The lowest height applies to the published eye; the filter's own position is not raised.
  row.camPos.y = std::max(row.camPos.y, kLowestEye);
  for (int i = 0; i < 3; ++i) row.camAngles[i] = row.filter.value[3 + i];
  row.fov = row.filter.value[FLT_FOV];
  s.updating = nullptr;
}

}  // namespace

int CM_OrientationMode(const CameraRow& row) { return Get(row.modeFlags, kOrientation); }
int CM_PositionMode(const CameraRow& row) { return Get(row.modeFlags, kPosition); }
int CM_AngleMode(const CameraRow& row) { return Get(row.modeFlags, kAngle); }
int CM_FovMode(const CameraRow& row) { return Get(row.modeFlags, kFovMode); }
int CM_ViewType(const CameraRow& row) { return Get(row.modeFlags, kViewType); }
int CM_TargetMode(const CameraRow& row) { return Get(row.modeFlags, kTargetMode); }
int CM_EaseCurve(const CameraRow& row) { return Get(row.modeFlags, kEase); }
int CM_LimitMode(const CameraRow& row) { return Get(row.limitFlags, kLimit); }

void CM_SetModes(CameraRow& row, int orientation, int position, int angle, int fov, int limit) {
  Put(row.modeFlags, kOrientation, orientation);
  Put(row.modeFlags, kPosition, position);
  Put(row.modeFlags, kAngle, angle);
  Put(row.modeFlags, kFovMode, fov);
  Put(row.limitFlags, kLimit, limit);
}

void CM_SetTargetMode(CameraRow& row, int mode) { Put(row.modeFlags, kTargetMode, mode); }

void CM_SetEaseCurve(CameraRow& row, int curve) { Put(row.modeFlags, kEase, curve); }

// Puts the rows and the shared state back to their start values. Each filter is initialised before
// the first view is applied, because view 0 reads its position and field of view from it.
void CM_InitRows() {
  s = RowsState{};
  for (int index = 0; index < CM_ROWS; ++index) {
    CameraRow& row = s.rows[index];
    row = CameraRow{};
    FLT_Init(row.filter);
    row.target = row.target2 = -1;
    if (index == 1) row.modeFlags |= CM_ROW_INDEX_BIT;
    row.filterMode = FLT_MODE_SNAP;
    CM_ApplyView(&row, 0);
    CM_ApplyView(&row, 12);
    row.snap = 1;
  }
  CameraRow& row = s.rows[0];
  const Vector3 start = {0, 2000, -3000};
  CM_SnapPosition(&row, start);
  row.targetPos = row.fixedPoint = kOrigin;
  row.target = 3;
  Put(row.modeFlags, kOrientation, 1);
  CM_SetTargetMode(row, 1);
  row.modeFlags |= CM_SNAP_ONCE_BIT;
  // Already looking where the first update will snap it, so that a frame
  // drawn before any update shows the ice.
  row.lookPos = row.targetPos;
  // Needs the snapped position, the orientation mode and lookPos set above. From (0, 2000, -3000)
  // towards the origin this gives a pitch of 0.588 and a yaw of pi.
  Orientation(row);
  FLT_UpdateChannel(row.filter, 0.0f, 3, row.desiredAngles[0], FLT_MODE_SNAP);
  FLT_UpdateChannel(row.filter, 0.0f, 4, row.desiredAngles[1], FLT_MODE_SNAP);
  for (int i = 0; i < 3; ++i) row.camAngles[i] = row.filter.value[3 + i];
  row.fov = row.filter.value[FLT_FOV];
}

CameraRow* CM_GetRow(int row) { return row >= 0 && row < CM_ROWS ? &s.rows[row] : nullptr; }

const Vector3& CM_GetAimPoint(int row) {
  const CameraRow* r = CM_GetRow(row);
  return r ? r->targetPos : kOrigin;
}

// Returns modes, ranges and filter settings to neutral but keeps the position, target and field of
// view. A set end bit is the unmirrored state that the presets are written for.
void CM_ResetRow(CameraRow* row) {
  if (!row) return;
  Put(row->modeFlags, kAngle, 0);
  row->modeFlags |= CM_END_BIT;
  // A row that was looking at a target goes on doing so; one that was not stays off.
  if (CM_OrientationMode(*row) != 0) Put(row->modeFlags, kOrientation, 1);
  Put(row->modeFlags, kPosition, 0);
  row->modeFlags &= ~(CM_USER_MOVED_BIT | CM_DAMPING_BIT);
  Put(row->modeFlags, kViewType, 0);
  Put(row->limitFlags, kLimit, 0);
  row->filterMode = 0;
  row->sizeStart = 0;
  row->yawCentre = row->yawRange = row->pitchCentre = row->pitchRange = 0;
  row->desiredAngles[2] = 0;
  row->lead = kDefaultLead;
  row->shiftUnit = 0;
  s.lastViewType = 0;
  SetDefaultFilterParams(*row);
}

void CM_ApplyView(CameraRow* row, int view) {
  if (!row) return;
  CM_ResetRow(row);
  row->limitFlags &= ~CM_TARGET_MOVE_BIT;
  CM_SetModes(*row, 0, 0, 0, 0, 0);
  row->modeFlags &= ~(CM_USER_MOVED_BIT | CM_DAMPING_BIT);
  row->modeFlags |= CM_END_BIT;
  row->filterMode = 0;
  row->yawCentre = row->yawRange = row->pitchCentre = row->pitchRange = 0;
  std::fill(row->boxGrowWide, row->boxGrowWide + 2, 0.0f);
  std::fill(row->boxGrowTight, row->boxGrowTight + 2, 0.0f);
  row->targetVel = kOrigin;
  // A bone chosen earlier is dropped here, so CM_SetAimBone has to follow the view change.
  CM_ResetAimBone();
  // Views 0 and 12 carry on with the field of view the row already has.
  if (view != 0 && view != 12) row->desiredFov = row->fovWide = row->fovTight = row->fov = kDefaultFov;
  SetDefaultFilterParams(*row);
  // An out-of-range view is recorded as 0.
  const int type = view >= 0 && view < CM_VIEWS ? view : 0;
  Put(row->modeFlags, kViewType, type);
  s.lastViewType = type;
  if (view >= 2 && view <= 11) row->lead = 0;
  ApplyOwnSettings(*row, view);
}

// Applies the view, asks the KORUND camera for the matching mode (0 where none is listed) and
// makes the row the active one.
void CM_SetView(CameraRow* row, int view, int mirror) {
  if (!row) return;
  CM_ApplyView(row, view);
  int mode = 0;
  switch (view) {
    case 2: mode = 3; break;
    case 3: mode = 4; break;
    case 4: mode = 2; break;
    case 5: mode = 1; break;
    case 9: mode = 2; break;
    case 11: mode = 5; break;
    default: break;
  }
  KORUND_RequestMode(mode, 0);
  s.activeRow = row == &s.rows[1] ? 1 : 0;
  // The reverse setting and a mirror request do not cancel out: together they still turn the view
  // once. It follows CM_ApplyView, which writes the unmirrored values.
  if ((s.reverse && *s.reverse) || mirror == 1) CM_ToggleEnd(row);
}

void CM_SetViewAndTarget(CameraRow* row, int view, int target, int mirror) {
  if (!row) return;
  CM_SetTargetMode(*row, 1);
  if (target != -1) row->target = target;
  // Views 13 and 14 may put the puck in place of a missing target, so the id is saved here and
  // restored after the view is set.
  const int kept = row->target;
  CM_SetView(row, view, mirror);
  row->snap = 1;
  row->target = kept;
  if (CM_OrientationMode(*row) == 0) Put(row->modeFlags, kOrientation, 1);
  CM_SetTargetMode(*row, 1);
  row->modeFlags |= CM_SNAP_ONCE_BIT;
}

// Steps row 0 for a positive dt; the negated test also turns away NaN. KORUND_Step runs first, and
// while that camera is active the row is not touched, so a pending snap waits until the row
// updates again.
void CM_UpdateRow(CameraRow* row, float dt) {
  if (row != &s.rows[0] || !(dt > 0.0f)) return;
  KORUND_Step(dt);
  if (KORUND_IsActive()) return;
  const bool snapping = row->snap == 1;
  const int32_t kept = row->filterMode;
  // Borrowed for this one step; the row's own filter mode is put back afterwards.
  if (snapping) row->filterMode = FLT_MODE_SNAP;
  UpdateRow(*row, dt);
  if (snapping) row->filterMode = kept;
  row->snap = 0;
}

void CM_SetTarget(CameraRow* row, int id) {
  if (!row) return;
  CM_SetTargetMode(*row, 1);
  row->target = id;
  s.lastTarget = id;
  if (id == -1) {
    // With orientation off, the wished angles stay as they are.
    Put(row->modeFlags, kOrientation, 0);
    return;
  }
  CM_GetTargetPosition(id, &row->fixedPoint);
  Put(row->modeFlags, kOrientation, 1);
}

void CM_AimAtPoint(CameraRow* row, int x, int y, int z) {
  if (!row) return;
  row->targetPos = row->fixedPoint = {static_cast<float>(x), static_cast<float>(y), static_cast<float>(z)};
  row->target = 3;
  CM_SetTargetMode(*row, 1);
  Put(row->modeFlags, kOrientation, 1);
  row->modeFlags |= CM_SNAP_ONCE_BIT;
}

void CM_StartTargetMove(CameraRow* row, int id, float duration, int curve) {
  if (!row) return;
  if (row->target == 3) {
    // The starting point is copied to id 4, so fixedPoint can take a new value for id 3 without
    // shifting the start of the move.
    row->fixedPoint2 = row->fixedPoint;
    row->target2 = 4;
  } else {
    row->target2 = row->target;
  }
  row->target = id;
  row->limitFlags |= CM_TARGET_MOVE_BIT;
  row->moveDuration = duration;
  row->moveElapsed = 0;
  CM_SetTargetMode(*row, 2);
  // Clamped first, since a curve of 4 would otherwise wrap to 0 in its two-bit field.
  CM_SetEaseCurve(*row, std::clamp(curve, 0, 3));
  Put(row->modeFlags, kOrientation, 1);
  row->modeFlags |= CM_SNAP_ONCE_BIT;
}

void CM_SnapPosition(CameraRow* row, const Vector3& point) {
  if (!row) return;
  // Filter, eye and wish all take the point, so none of them pulls the camera back on the next
  // update.
  FLT_UpdatePosition(row->filter, 0.0f, point, FLT_MODE_SNAP);
  row->camPos = row->desiredPos = point;
  row->snap = 1;
}

void CM_MovePosition(CameraRow* row, const Vector3& point, const Vector3& endVelocity, float duration) {
  if (row) FLT_StartPositionMove(row->filter, duration, point, endVelocity);
}

void CM_SetFov(CameraRow* row, float fov) {
  if (!row) return;
  // Without mode 1, the next update would put fovWide back in mode 0 or refit the subject in mode
  // 2.
  Put(row->modeFlags, kFovMode, 1);
  FLT_UpdateFov(row->filter, 0.0f, fov, FLT_MODE_SNAP);
  row->desiredFov = row->fov = fov;
}

// Linear in the field of view: zoom 0 gives 0.8345, 50 gives 0.424 and 100 gives 0.013. Values
// outside 0 to 100 are not clamped.
void CM_SetZoom(CameraRow* row, float zoom) { CM_SetFov(row, (100.0f - zoom) * 0.01f * 0.821475f + 0.013025f); }

void CM_ZoomTo(CameraRow* row, float fov, float duration) {
  if (!row) return;
  Put(row->modeFlags, kFovMode, 1);
  // Limit mode 6 lets the position box grow as the view narrows.
  Put(row->limitFlags, kLimit, 6);
  row->desiredFov = fov;
  FLT_StartFovMove(row->filter, duration, fov);
}

void CM_SetDamping(CameraRow* row, bool on) {
  if (!row) return;
  if (on) row->modeFlags |= CM_DAMPING_BIT;
  else row->modeFlags &= ~CM_DAMPING_BIT;
}

void CM_SetLead(CameraRow* row, float lead) {
  if (row) row->lead = lead;
}

void CM_SetAttackLead(CameraRow* row, int side) {
  // Sets the goal alone; Focus moves the shift towards it by 4 per unit of dt, so view 2's 500
  // takes 125 units.
  if (row) row->shiftGoal = static_cast<float>(std::clamp(side, -1, 1)) * row->shiftUnit;
}

void CM_CancelMoves(CameraRow* row) {
  if (!row) return;
  FLT_CancelMoves(row->filter);
  row->limitFlags &= ~CM_TARGET_MOVE_BIT;
}

// Turns the view half a turn about the vertical axis. Each box side becomes the negated opposite
// one, so that low stays below high: x -1121..1068 becomes -1068..1121. The corners are copied
// first because the writes overwrite them.
void CM_Mirror(CameraRow* row) {
  if (!row) return;
  row->offset.x = -row->offset.x;
  row->offset.z = -row->offset.z;
  row->yawCentre += row->yawCentre > kPi ? -kPi : kPi;
  row->yawRange = -row->yawRange;
  const Vector3 low = row->boxMin, high = row->boxMax;
  row->boxMin.x = -high.x;
  row->boxMax.x = -low.x;
  row->boxMin.z = -high.z;
  row->boxMax.z = -low.z;
}

void CM_ToggleEnd(CameraRow* row) {
  if (!row) return;
  // The bit and the geometry must change together, because position modes 6 and 9 use the bit to
  // tell which end the offsets belong to.
  row->modeFlags ^= CM_END_BIT;
  CM_Mirror(row);
}

void CM_SetActiveFilterMode(int mode) {
  if (CameraRow* row = CM_GetRow(s.activeRow)) row->filterMode = mode;
}

// Unlike CM_SetTarget, this changes neither the last target nor the fixed point.
void CM_SetUserTarget(int id) {
  CameraRow* row = CM_GetRow(s.activeRow);
  if (!row) return;
  row->target = id;
  CM_SetTargetMode(*row, 1);
  Put(row->modeFlags, kOrientation, 1);
}

void CM_SnapActive() {
  if (CameraRow* row = CM_GetRow(s.activeRow)) row->snap = 1;
}

int CM_GetActiveRow() { return s.activeRow; }

void CM_SetAimBone(const char* name) {
  if (!name) return;
  s.aimBoneName = name;
  s.aimBone = -1;
  ResolveAimBone();
}

void CM_ResetAimBone() {
  s.aimBoneName = "neck";
  s.aimBone = -1;
}

void CM_SetExternalTarget(const Vector3* point) {
  // Passing null withdraws the point, and target 8 then falls back to the puck.
  s.hasExternalTarget = point != nullptr;
  if (point) s.externalTarget = *point;
}

void CM_ApplyLimit(CameraRow* row) {
  if (row) ApplyLimit(*row);
}

float CM_RinkHalfWidth() { return HalfWidth(); }

int CM_GetLastTarget() { return s.lastTarget; }

void CM_SetLastTarget(int id) { s.lastTarget = id; }

void CM_SetReplayFlag(bool on) { s.replayFlag = on ? 1u : 0u; }

bool CM_GetReplayFlag() { return (s.replayFlag & 1) != 0; }

void CM_SetReverseSetting(const int32_t* reverse) { s.reverse = reverse; }

void CM_SetActorTarget(const Vector3& point) { s.actorTarget = point; }

float CM_GetPublishedShift() { return s.publishedShift; }

// Holds until the next Focus, which publishes the row's own shift again.
void CM_SetPublishedShift(float shift) { s.publishedShift = shift; }

// Finds the point of a target id. When it returns false, *out keeps its old value, and Focus
// relies on that to stay on the last known target.
bool CM_GetTargetPosition(int id, Vector3* out) {
  if (!out) return false;
  if (id < -1 || id > CM_LAST_TARGET) {
    PRINT_print(PRINT_GENERAL, "CM_GetTargetPosition - target id %d is outside -1..%d\n", id, CM_LAST_TARGET);
    return false;
  }
  const auto keyOf = [](const CTrajectory* trajectory, Vector3* point) {
    if (!trajectory) return false;
    *point = {trajectory->keys[0].x, trajectory->keys[0].y, trajectory->keys[0].z};
    return true;
  };
  switch (id) {
    case -1:
      *out = s.actorTarget;
      return true;
    case 0:
      if (!keyOf(RENDER_GetPuckObject(), out)) return false;
      out->z += s.publishedShift;
      return true;
    case 1:
    case 2:
      return keyOf(RENDER_GetNetTraj(id - 1), out);
    // Ids 3 and 4 read row 0's fixed points, whichever row is asking.
    case 3:
      *out = s.rows[0].fixedPoint;
      return true;
    case 4:
      *out = s.rows[0].fixedPoint2;
      return true;
    case 5:
    case 6:
      return false;
    case 7:
      *out = {0, 1900, 0};
      return true;
    case 8:
      if (!s.hasExternalTarget) return keyOf(RENDER_GetPuckObject(), out);
      *out = s.externalTarget;
      return true;
    default: {
      // Stops the build if the range of player ids no longer covers exactly 47 entries.
      static_assert(kPlayers == 47);
      const PlayerRenderEntry* entry = RENDER_GetPlayerObject(id - CM_FIRST_PLAYER_TARGET);
      ResolveAimBone();
      // Without a resolved bone there is no point to give, so a player counts as not found until
      // the skeleton is available.
      if (!entry || s.aimBone < 0) return false;
      Vector4 bone = {out->x, out->y, out->z, 1.0f};
      RENDER_GetPlayerBonePosition(entry, &bone, 0, s.aimBone);
      *out = {bone.x, bone.y, bone.z};
      return true;
    }
  }
}
