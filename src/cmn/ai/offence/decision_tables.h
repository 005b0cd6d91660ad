#pragma once
// What a computer puck carrier weighs, apart from the world it reads: five
// families of compiled-in weights (receiver, pass base, shoot, skate, hold),
// one row of eight play-index values per rink-zone flag; the penalties of the
// opponents close to a player, from the two octant masks of his position
// record; the distance, octant and lane terms; and the comparison that turns
// four option scores into one option.

#include <cstdint>

enum PcaiFamily { PCAI_RECEIVER = 0, PCAI_PASS_BASE, PCAI_SHOOT, PCAI_SKATE, PCAI_HOLD, PCAI_FAMILIES };
enum PcaiOption { PCAI_OPTION_SHOOT = 0, PCAI_OPTION_PASS = 1, PCAI_OPTION_HOLD = 2, PCAI_OPTION_SKATE = 3 };

constexpr int PCAI_PLAYS = 8;
constexpr int PCAI_ZONE_ROWS = 16;
// The score of an option that is not open to the carrier.
constexpr float PCAI_NO_SCORE = -99999.0f;
// Octant classes of the masks (bit n for octant n): front 0, 1, 7; sides 2, 6; back 3, 4, 5.
constexpr uint8_t PCAI_FRONT = 0x83;
constexpr uint8_t PCAI_SIDES = 0x44;
constexpr uint8_t PCAI_BACK = 0x38;

// The family's weight for the play index 0-7 from the row of the first zone
// flag set, in the order 0x2, 0x4, 0x8, 0x20, 0x10, 0x40, 0x8000, 0x1, 0x80,
// 0x2000, 0x4000, 0x100, 0x200, 0x400, 0x800, 0x1000 (the hold family has no
// 0x200 row: that flag falls through). No flag, or a family or play outside
// its range, weighs 0. With settingsBit (bit 0x400 of the settings word) the
// skate family's 0x100 row is 80 lower.
float PCAI_Weight(int family, uint32_t zoneFlags, int play, bool settingsBit);
// The penalty subtracted by play index from a team-mate behind the carrier beyond the pass range.
float PCAI_BehindPenalty(int play);

// The two octant bits beside octant n; 0 outside 0-7.
uint8_t PCAI_NeighbourMask(int octant);

// The near-mask penalties (front 65, sides 55, back 35) of the classes the
// near mask holds plus the far ones (40, 30, 20) of the far mask's classes.
float PCAI_Pressure(uint8_t nearMask, uint8_t farMask);
// The same sum in the order near front, sides, back, far front, sides, back,
// multiplied by 1.14 once the near back class is added and by 1.05 once the
// far back class is.
float PCAI_ShootPressure(uint8_t nearMask, uint8_t farMask);
// The same order with the near front penalty taken x 1.05 and the sum
// multiplied by 1.01 once the far front class is added.
float PCAI_HoldPressure(uint8_t nearMask, uint8_t farMask);

// 125 within the pass range (14 feet), else distance / 15 feet x 23.
float PCAI_DistanceTerm(float distance);
// The value of the receiver's octant seen from the carrier plus that of the
// carrier's octant seen from the receiver.
float PCAI_OctantValue(int receiverOctant, int carrierOctant);
// Opponents in the lane: the carrier's masks at the octant toward the
// receiver (near 60 and neighbours 40, far 75 and 30); the receiver's masks
// at the octant back toward the carrier, the near mask from a puck distance
// of 22, the far mask too from 32.
float PCAI_LanePressure(uint8_t carrierNear, uint8_t carrierFar, int octant, uint8_t receiverNear,
                        uint8_t receiverFar, int reverseOctant, float receiverPuckDistance);
// By the octant of the attacked net: 45 ahead (0, 1, 7), 30 at 2, 35 at 6, 0 behind.
float PCAI_NetOctantTerm(int netOctant);
// 0 with an empty near mask; else 45 when the net octant's bit meets it, 20
// when its neighbours do, and 5 when its bit meets the far mask.
float PCAI_NetPressure(uint8_t nearMask, uint8_t farMask, int netOctant);

// The option of the four scores: with a receiver whose pass score beats
// hold, the best of shoot, pass and skate; otherwise of shoot, hold and
// skate. Ties go to the option named later in each comparison.
int PCAI_PickOption(float shoot, float pass, float hold, float skate, bool hasReceiver);
