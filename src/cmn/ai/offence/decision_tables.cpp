/*
 * Pure arithmetic behind the carrier's decision: constant tables and functions that turn zone
 * flags, octant masks and distances into points. PCAI_Weight supplies a base value per option
 * family, while the pressure, lane, distance and octant functions each return a separate term.
 * Nothing here adds those terms together; PCAI_PickOption takes four finished totals and compares
 * them. No state is kept between calls, so the functions may be called in any order. An octant
 * outside 0 to 7 contributes 0 instead of indexing a table.
 */
#include "cmn/ai/offence/decision_tables.h"

namespace {

// The order is a priority, not a numeric sort: 0x20 comes before 0x10 and 0x8000 before 0x1. Each
// family in kWeights must list its rows in this same order, since PCAI_Weight uses one index for
// both.
constexpr uint32_t kZoneOrder[PCAI_ZONE_ROWS] = {0x2,    0x4,    0x8,   0x20,  0x10,  0x40,  0x8000, 0x1,
                                                0x80,   0x2000, 0x4000, 0x100, 0x200, 0x400, 0x800,  0x1000};
// These two are positions in kZoneOrder, not flags, so they must move with their rows if the order
// changes.
constexpr int kHoldMissingRow = 12;  // the 0x200 row
constexpr int kSkateLoweredRow = 11;  // the 0x100 row
constexpr float kSkateLowering = 80.0f;

// Rows in the order of kZoneOrder, values for play indexes 0 to 7.
constexpr float kWeights[PCAI_FAMILIES][PCAI_ZONE_ROWS][PCAI_PLAYS] = {
    // receiver
    {
        {190, 210, 170, 190, 200, 200, 0, 0},  // 0x2
        {180, 205, 150, 180, 190, 190, 0, 0},  // 0x4
        {130, 170, 150, 120, 150, 150, 0, 0},  // 0x8
        {140, 170, 150, 120, 150, 150, 0, 0},  // 0x20
        {90, 90, 110, 100, 150, 150, 0, 0},  // 0x10
        {120, 100, 150, 100, 150, 100, 0, 0},  // 0x40
        {0, 0, 0, 0, 0, 0, 0, 0},  // 0x8000
        {140, 150, 140, 150, 100, 150, 0, 0},  // 0x1
        {0, 0, 0, 0, 0, 0, 150, 200},  // 0x80
        {0, 0, 0, 0, 0, 0, 150, 160},  // 0x2000
        {0, 0, 0, 0, 0, 0, 150, 190},  // 0x4000
        {0, 0, 0, 0, 0, 0, 180, 120},  // 0x100
        {0, 0, 0, 0, 0, 0, 150, 0},  // 0x200
        {0, 0, 0, 0, 0, 0, 175, 120},  // 0x400
        {0, 0, 0, 0, 0, 0, 90, 0},  // 0x800
        {0, 0, 0, 0, 0, 0, 100, 0},  // 0x1000
    },
    // pass base
    {
        {110, 150, 100, 110, 120, 150, 0, 0},  // 0x2
        {120, 150, 100, 120, 130, 150, 0, 0},  // 0x4
        {150, 195, 150, 150, 150, 250, 0, 0},  // 0x8
        {125, 150, 120, 120, 130, 130, 0, 0},  // 0x20
        {220, 200, 220, 150, 230, 220, 0, 0},  // 0x10
        {130, 150, 130, 150, 150, 150, 0, 150},  // 0x40
        {20, 0, 60, 0, 60, 0, 0, 0},  // 0x8000
        {250, 150, 250, 150, 270, 150, 0, 0},  // 0x1
        {0, 0, 0, 0, 0, 0, 0, 110},  // 0x80
        {0, 0, 0, 0, 0, 0, 0, 150},  // 0x2000
        {0, 0, 0, 0, 0, 0, 0, 90},  // 0x4000
        {0, 0, 0, 0, 0, 0, 140, 220},  // 0x100
        {0, 0, 0, 0, 0, 0, 200, 0},  // 0x200
        {0, 0, 0, 0, 0, 0, 170, 140},  // 0x400
        {0, 0, 0, 0, 0, 0, 180, 0},  // 0x800
        {0, 0, 0, 0, 0, 0, 150, 0},  // 0x1000
    },
    // shoot
    {
        {300, 300, 300, 300, 290, 300, 0, 0},  // 0x2
        {300, 290, 300, 300, 290, 290, 0, 0},  // 0x4
        {300, 280, 300, 295, 300, 300, 0, 0},  // 0x8
        {295, 310, 290, 280, 200, 305, 0, 0},  // 0x20
        {240, 270, 205, 255, 290, 220, 0, 0},  // 0x10
        {200, 320, 310, 285, 310, 340, 0, 350},  // 0x40
        {400, 0, 400, 0, 400, 0, 400, 0},  // 0x8000
        {200, 0, 200, 0, 280, 0, 0, 0},  // 0x1
        {300, 300, 300, 300, 300, 300, 0, 300},  // 0x80
        {0, 0, 0, 0, 0, 0, 0, 335},  // 0x2000
        {300, 300, 300, 300, 300, 300, 0, 320},  // 0x4000
        {0, 0, 0, 0, 0, 0, 310, 320},  // 0x100
        {0, 0, 0, 0, 0, 0, 340, 0},  // 0x200
        {0, 0, 0, 0, 0, 0, 320, 320},  // 0x400
        {0, 0, 0, 0, 0, 0, 300, 0},  // 0x800
        {0, 0, 0, 0, 0, 0, 360, 0},  // 0x1000
    },
    // skate
    {
        {0, 0, 0, 0, 0, 0, 0, 0},  // 0x2
        {0, 0, 0, 0, 0, 0, 0, 0},  // 0x4
        {0, 0, 0, 0, 0, 0, 0, 0},  // 0x8
        {230, 180, 220, 0, 295, 190, 0, 0},  // 0x20
        {250, 240, 270, 250, 300, 230, 0, 0},  // 0x10
        {300, 200, 260, 210, 240, 215, 0, 0},  // 0x40
        {280, 0, 280, 0, 280, 0, 0, 0},  // 0x8000
        {0, 0, 0, 0, 300, 0, 0, 0},  // 0x1
        {0, 0, 0, 0, 0, 0, 0, 245},  // 0x80
        {0, 0, 0, 0, 0, 0, 0, 260},  // 0x2000
        {0, 0, 0, 0, 0, 0, 0, 260},  // 0x4000
        {0, 0, 0, 0, 0, 0, 200, 270},  // 0x100
        {0, 0, 0, 0, 0, 0, 230, 0},  // 0x200
        {0, 0, 0, 0, 0, 0, 220, 225},  // 0x400
        {0, 0, 0, 0, 0, 0, 230, 0},  // 0x800
        {0, 0, 0, 0, 0, 0, 240, 0},  // 0x1000
    },
    // hold
    {
        {450, 460, 500, 490, 420, 480, 0, 0},  // 0x2
        {440, 400, 405, 470, 410, 385, 0, 0},  // 0x4
        {330, 360, 350, 390, 300, 340, 0, 0},  // 0x8
        {340, 385, 390, 365, 320, 370, 0, 0},  // 0x20
        {230, 305, 280, 340, 300, 320, 0, 0},  // 0x10
        {320, 300, 320, 350, 450, 300, 0, 0},  // 0x40
        {0, 0, 0, 0, 0, 0, 0, 0},  // 0x8000
        {0, 0, 0, 0, 0, 0, 0, 0},  // 0x1
        {0, 0, 0, 0, 0, 0, 0, 300},  // 0x80
        {0, 0, 0, 0, 0, 0, 0, 0},  // 0x2000
        {0, 0, 0, 0, 0, 0, 0, 300},  // 0x4000
        {0, 0, 0, 0, 0, 0, 0, 0},  // 0x100
        {},  // 0x200: no row, the flag falls through
        {0, 0, 0, 0, 0, 0, 0, 0},  // 0x400
        {0, 0, 0, 0, 0, 0, 0, 0},  // 0x800
        {0, 0, 0, 0, 0, 0, 0, 0},  // 0x1000
    },
};

constexpr float kBehindPenalty[PCAI_PLAYS] = {10, 100, 25, 100, 10, 100, 310, 330};
// Entry n has the bits n-1 and n+1, wrapping around the circle: octant 0 gives 0x82 (bits 7 and
// 1), octant 7 gives 0x41 (bits 6 and 0).
constexpr uint8_t kNeighbours[8] = {0x82, 0x05, 0x0A, 0x14, 0x28, 0x50, 0xA0, 0x41};

// One class of octants and its price. The penalty is charged once per class however many of its
// bits are set, so a near mask of 0x83 costs the same 65 as 0x01.
struct ClassPenalty {
  uint8_t bits;
  float nearValue;
  float farValue;
};
constexpr ClassPenalty kFront{PCAI_FRONT, 65.0f, 40.0f};
constexpr ClassPenalty kSides{PCAI_SIDES, 55.0f, 30.0f};
constexpr ClassPenalty kBack{PCAI_BACK, 35.0f, 20.0f};

constexpr float kShootNearBackFactor = 1.14f;
constexpr float kShootFarBackFactor = 1.05f;
constexpr float kHoldNearFrontFactor = 1.05f;
constexpr float kHoldFarFrontFactor = 1.01f;

// 14 x 48 = 672 units; kDistanceUnit below is 720 in the same scale.
constexpr float kPassRange = 14.0f * 48.0f;
constexpr float kCloseDistanceValue = 125.0f;
constexpr float kDistanceUnit = 15.0f * 48.0f;
constexpr float kDistanceValue = 23.0f;

// By octant 0 to 7.
constexpr float kReceiverOctantValue[8] = {50, 40, 30, 5, 0, 5, 30, 40};
constexpr float kCarrierOctantValue[8] = {70, 60, 50, 40, 30, 40, 50, 60};
constexpr float kNetOctantValue[8] = {45, 45, 30, 0, 0, 0, 35, 45};

constexpr float kLaneNearBit = 60.0f;
constexpr float kLaneNearNeighbour = 40.0f;
constexpr float kLaneFarBit = 75.0f;
constexpr float kLaneFarNeighbour = 30.0f;
// Raw distances of 22 and 32, not multiplied by 48 as the pass range is.
constexpr float kLaneNearDistance = 22.0f;
constexpr float kLaneFarDistance = 22.0f + 10.0f;

constexpr float kNetPressureBit = 45.0f;
constexpr float kNetPressureNeighbour = 20.0f;
constexpr float kNetPressureFar = 5.0f;

bool validOctant(int octant) { return octant >= 0 && octant < 8; }
// The range check comes before the shift, and the 0 it yields matches no mask, so callers need no
// check of their own.
uint8_t bitOf(int octant) { return validOctant(octant) ? static_cast<uint8_t>(1u << octant) : 0; }

float nearOf(const ClassPenalty& c, uint8_t mask) { return (mask & c.bits) ? c.nearValue : 0.0f; }
float farOf(const ClassPenalty& c, uint8_t mask) { return (mask & c.bits) ? c.farValue : 0.0f; }

// The lane values of one player's masks at an octant.
float maskLane(uint8_t nearMask, uint8_t farMask, int octant, bool withNear, bool withFar) {
  // Both neighbours together count once. With octant 0 and a near mask of 0x03, bit 0 gives 60 and
  // bit 1 gives 40, so 100; adding bit 7 changes nothing. One player's masks can reach 60 + 40 +
  // 75 + 30 = 205.
  const uint8_t bit = bitOf(octant), neighbours = PCAI_NeighbourMask(octant);
  float sum = 0.0f;
  if (withNear) sum += ((bit & nearMask) ? kLaneNearBit : 0.0f) + ((neighbours & nearMask) ? kLaneNearNeighbour : 0.0f);
  if (withFar) sum += ((bit & farMask) ? kLaneFarBit : 0.0f) + ((neighbours & farMask) ? kLaneFarNeighbour : 0.0f);
  return sum;
}

}  // namespace

// The first set flag decides even when its weight is 0: for the receiver family at play 0, flags
// 0x8000 and 0x1 together give 0, not the 140 of the 0x1 row. The range check must stay ahead of
// the table lookup.
float PCAI_Weight(int family, uint32_t zoneFlags, int play, bool settingsBit) {
  if (family < 0 || family >= PCAI_FAMILIES || play < 0 || play >= PCAI_PLAYS) return 0.0f;
  for (int row = 0; row < PCAI_ZONE_ROWS; ++row) {
    if (!(zoneFlags & kZoneOrder[row])) continue;
    // Skipping lets a later flag answer. The hold rows after this one are all 0, so the result is
    // 0 either way until one of them is given a value.
    if (family == PCAI_HOLD && row == kHoldMissingRow) continue;
    const float weight = kWeights[family][row][play];
    // At play 6 the 0x100 row drops from 200 to 120. At plays 0 to 5 the row is 0, so the result
    // goes negative, to -80.
    return family == PCAI_SKATE && row == kSkateLoweredRow && settingsBit ? weight - kSkateLowering : weight;
  }
  return 0.0f;
}

float PCAI_BehindPenalty(int play) { return play >= 0 && play < PCAI_PLAYS ? kBehindPenalty[play] : 0.0f; }

uint8_t PCAI_NeighbourMask(int octant) { return validOctant(octant) ? kNeighbours[octant] : 0; }

float PCAI_Pressure(uint8_t nearMask, uint8_t farMask) {
  return nearOf(kFront, nearMask) + nearOf(kSides, nearMask) + nearOf(kBack, nearMask) + farOf(kFront, farMask) +
         farOf(kSides, farMask) + farOf(kBack, farMask);
}

// The order of the steps matters, because each factor scales all that was summed before it. Near
// front and near back give (65 + 35) x 1.14 = 114; a far back class then makes it (114 + 20) x
// 1.05 = 140.7. Far front and sides are added after the first factor, so only the second one
// scales them.
float PCAI_ShootPressure(uint8_t nearMask, uint8_t farMask) {
  float sum = nearOf(kFront, nearMask) + nearOf(kSides, nearMask);
  if (nearMask & kBack.bits) sum = (sum + kBack.nearValue) * kShootNearBackFactor;
  sum += farOf(kFront, farMask) + farOf(kSides, farMask);
  if (farMask & kBack.bits) sum = (sum + kBack.farValue) * kShootFarBackFactor;
  return sum;
}

// Near front alone gives 65 x 1.05 = 68.25; with far front it becomes (68.25 + 40) x 1.01, about
// 109.3. The far sides and back come after that factor and count at face value.
float PCAI_HoldPressure(uint8_t nearMask, uint8_t farMask) {
  float sum = nearOf(kFront, nearMask) * kHoldNearFrontFactor + nearOf(kSides, nearMask) + nearOf(kBack, nearMask);
  if (farMask & kFront.bits) sum = (sum + kFront.farValue) * kHoldFarFrontFactor;
  return sum + farOf(kSides, farMask) + farOf(kBack, farMask);
}

float PCAI_DistanceTerm(float distance) {
  // The term is not continuous: just under 672 it is 125, at 672 it falls to about 21.5, and from
  // there it grows with distance. The comparison is strict, so exactly 672 takes the second
  // branch.
  return distance < kPassRange ? kCloseDistanceValue : distance / kDistanceUnit * kDistanceValue;
}

// The arguments are not interchangeable, as the two tables differ: receiver octant 4 with carrier
// octant 0 gives 0 + 70, the reverse 50 + 30.
float PCAI_OctantValue(int receiverOctant, int carrierOctant) {
  return (validOctant(receiverOctant) ? kReceiverOctantValue[receiverOctant] : 0.0f) +
         (validOctant(carrierOctant) ? kCarrierOctantValue[carrierOctant] : 0.0f);
}

float PCAI_LanePressure(uint8_t carrierNear, uint8_t carrierFar, int octant, uint8_t receiverNear,
                        uint8_t receiverFar, int reverseOctant, float receiverPuckDistance) {
  // The carrier's masks count at any distance. The receiver's join in steps: none below 22, near
  // only from 22, both from 32.
  return maskLane(carrierNear, carrierFar, octant, true, true) +
         maskLane(receiverNear, receiverFar, reverseOctant, receiverPuckDistance >= kLaneNearDistance,
                  receiverPuckDistance >= kLaneFarDistance);
}

float PCAI_NetOctantTerm(int netOctant) { return validOctant(netOctant) ? kNetOctantValue[netOctant] : 0.0f; }

float PCAI_NetPressure(uint8_t nearMask, uint8_t farMask, int netOctant) {
  // A far opponent counts only when some near bit is set, in whatever octant. For net octant 0,
  // near 0x10 and far 0x01 give 5, while near 0 and the same far mask give 0.
  if (nearMask == 0) return 0.0f;
  const uint8_t bit = bitOf(netOctant);
  return ((bit & nearMask) ? kNetPressureBit : 0.0f) +
         ((PCAI_NeighbourMask(netOctant) & nearMask) ? kNetPressureNeighbour : 0.0f) +
         ((bit & farMask) ? kNetPressureFar : 0.0f);
}

// Pass and hold are compared first, so the loser of that pair is out before shoot and skate are
// looked at. With shoot 300, pass 320, hold 310 and skate 250 the result is pass; without a
// receiver the pass score is ignored and hold wins with 310.
int PCAI_PickOption(float shoot, float pass, float hold, float skate, bool hasReceiver) {
  if (hasReceiver && pass > hold) {
    if (shoot > skate) return shoot > pass ? PCAI_OPTION_SHOOT : PCAI_OPTION_PASS;
    return skate > pass ? PCAI_OPTION_SKATE : PCAI_OPTION_PASS;
  }
  // Every comparison is strict, so shoot must beat both others outright: level with skate it gives
  // way to skate, level with hold to hold.
  if (shoot > skate) return shoot > hold ? PCAI_OPTION_SHOOT : PCAI_OPTION_HOLD;
  return skate > hold ? PCAI_OPTION_SKATE : PCAI_OPTION_HOLD;
}
