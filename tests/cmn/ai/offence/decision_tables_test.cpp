/*
 * Pins down the numbers and small scoring functions that weigh a puck carrier's choice between
 * shooting, passing, holding and skating. Each test passes literal arguments to free functions and
 * compares the returned value, so there is no fixture, no shared state and no order between the
 * tests. Most tests walk a table of rows and stream the row's inputs into the failure message. The
 * expected values are worked out by hand here rather than read from the tables under test, so a
 * change to a weight or factor has to be made in both places.
 */
#include "cmn/ai/offence/decision_tables.h"

#include <gtest/gtest.h>

namespace {

// One expected table row. The index into values is the play number handed to PCAI_Weight, so the
// order of the eight numbers matters.
struct WeightRow {
  int family;
  uint32_t flag;
  float values[PCAI_PLAYS];
};

// The weight tables as the game's design gives them, each row under its flag alone.
TEST(DecisionTables, EveryRowUnderItsFlagAlone) {
  // Within a family the flags stand as 0x2, 0x4, 0x8, 0x20, 0x10, 0x40, 0x8000, 0x1 and so on,
  // which is not numeric order; keep it, since the precedence test below relies on the same
  // sequence. The hold family has one row fewer than the others.
  const WeightRow rows[] = {
      {PCAI_RECEIVER, 0x2, {190, 210, 170, 190, 200, 200, 0, 0}},
      {PCAI_RECEIVER, 0x4, {180, 205, 150, 180, 190, 190, 0, 0}},
      {PCAI_RECEIVER, 0x8, {130, 170, 150, 120, 150, 150, 0, 0}},
      {PCAI_RECEIVER, 0x20, {140, 170, 150, 120, 150, 150, 0, 0}},
      {PCAI_RECEIVER, 0x10, {90, 90, 110, 100, 150, 150, 0, 0}},
      {PCAI_RECEIVER, 0x40, {120, 100, 150, 100, 150, 100, 0, 0}},
      {PCAI_RECEIVER, 0x8000, {0, 0, 0, 0, 0, 0, 0, 0}},
      {PCAI_RECEIVER, 0x1, {140, 150, 140, 150, 100, 150, 0, 0}},
      {PCAI_RECEIVER, 0x80, {0, 0, 0, 0, 0, 0, 150, 200}},
      {PCAI_RECEIVER, 0x2000, {0, 0, 0, 0, 0, 0, 150, 160}},
      {PCAI_RECEIVER, 0x4000, {0, 0, 0, 0, 0, 0, 150, 190}},
      {PCAI_RECEIVER, 0x100, {0, 0, 0, 0, 0, 0, 180, 120}},
      {PCAI_RECEIVER, 0x200, {0, 0, 0, 0, 0, 0, 150, 0}},
      {PCAI_RECEIVER, 0x400, {0, 0, 0, 0, 0, 0, 175, 120}},
      {PCAI_RECEIVER, 0x800, {0, 0, 0, 0, 0, 0, 90, 0}},
      {PCAI_RECEIVER, 0x1000, {0, 0, 0, 0, 0, 0, 100, 0}},
      {PCAI_PASS_BASE, 0x2, {110, 150, 100, 110, 120, 150, 0, 0}},
      {PCAI_PASS_BASE, 0x4, {120, 150, 100, 120, 130, 150, 0, 0}},
      {PCAI_PASS_BASE, 0x8, {150, 195, 150, 150, 150, 250, 0, 0}},
      {PCAI_PASS_BASE, 0x20, {125, 150, 120, 120, 130, 130, 0, 0}},
      {PCAI_PASS_BASE, 0x10, {220, 200, 220, 150, 230, 220, 0, 0}},
      {PCAI_PASS_BASE, 0x40, {130, 150, 130, 150, 150, 150, 0, 150}},
      {PCAI_PASS_BASE, 0x8000, {20, 0, 60, 0, 60, 0, 0, 0}},
      {PCAI_PASS_BASE, 0x1, {250, 150, 250, 150, 270, 150, 0, 0}},
      {PCAI_PASS_BASE, 0x80, {0, 0, 0, 0, 0, 0, 0, 110}},
      {PCAI_PASS_BASE, 0x2000, {0, 0, 0, 0, 0, 0, 0, 150}},
      {PCAI_PASS_BASE, 0x4000, {0, 0, 0, 0, 0, 0, 0, 90}},
      {PCAI_PASS_BASE, 0x100, {0, 0, 0, 0, 0, 0, 140, 220}},
      {PCAI_PASS_BASE, 0x200, {0, 0, 0, 0, 0, 0, 200, 0}},
      {PCAI_PASS_BASE, 0x400, {0, 0, 0, 0, 0, 0, 170, 140}},
      {PCAI_PASS_BASE, 0x800, {0, 0, 0, 0, 0, 0, 180, 0}},
      {PCAI_PASS_BASE, 0x1000, {0, 0, 0, 0, 0, 0, 150, 0}},
      {PCAI_SHOOT, 0x2, {300, 300, 300, 300, 290, 300, 0, 0}},
      {PCAI_SHOOT, 0x4, {300, 290, 300, 300, 290, 290, 0, 0}},
      {PCAI_SHOOT, 0x8, {300, 280, 300, 295, 300, 300, 0, 0}},
      {PCAI_SHOOT, 0x20, {295, 310, 290, 280, 200, 305, 0, 0}},
      {PCAI_SHOOT, 0x10, {240, 270, 205, 255, 290, 220, 0, 0}},
      {PCAI_SHOOT, 0x40, {200, 320, 310, 285, 310, 340, 0, 350}},
      {PCAI_SHOOT, 0x8000, {400, 0, 400, 0, 400, 0, 400, 0}},
      {PCAI_SHOOT, 0x1, {200, 0, 200, 0, 280, 0, 0, 0}},
      {PCAI_SHOOT, 0x80, {300, 300, 300, 300, 300, 300, 0, 300}},
      {PCAI_SHOOT, 0x2000, {0, 0, 0, 0, 0, 0, 0, 335}},
      {PCAI_SHOOT, 0x4000, {300, 300, 300, 300, 300, 300, 0, 320}},
      {PCAI_SHOOT, 0x100, {0, 0, 0, 0, 0, 0, 310, 320}},
      {PCAI_SHOOT, 0x200, {0, 0, 0, 0, 0, 0, 340, 0}},
      {PCAI_SHOOT, 0x400, {0, 0, 0, 0, 0, 0, 320, 320}},
      {PCAI_SHOOT, 0x800, {0, 0, 0, 0, 0, 0, 300, 0}},
      {PCAI_SHOOT, 0x1000, {0, 0, 0, 0, 0, 0, 360, 0}},
      {PCAI_SKATE, 0x2, {0, 0, 0, 0, 0, 0, 0, 0}},
      {PCAI_SKATE, 0x4, {0, 0, 0, 0, 0, 0, 0, 0}},
      {PCAI_SKATE, 0x8, {0, 0, 0, 0, 0, 0, 0, 0}},
      {PCAI_SKATE, 0x20, {230, 180, 220, 0, 295, 190, 0, 0}},
      {PCAI_SKATE, 0x10, {250, 240, 270, 250, 300, 230, 0, 0}},
      {PCAI_SKATE, 0x40, {300, 200, 260, 210, 240, 215, 0, 0}},
      {PCAI_SKATE, 0x8000, {280, 0, 280, 0, 280, 0, 0, 0}},
      {PCAI_SKATE, 0x1, {0, 0, 0, 0, 300, 0, 0, 0}},
      {PCAI_SKATE, 0x80, {0, 0, 0, 0, 0, 0, 0, 245}},
      {PCAI_SKATE, 0x2000, {0, 0, 0, 0, 0, 0, 0, 260}},
      {PCAI_SKATE, 0x4000, {0, 0, 0, 0, 0, 0, 0, 260}},
      {PCAI_SKATE, 0x100, {0, 0, 0, 0, 0, 0, 200, 270}},
      {PCAI_SKATE, 0x200, {0, 0, 0, 0, 0, 0, 230, 0}},
      {PCAI_SKATE, 0x400, {0, 0, 0, 0, 0, 0, 220, 225}},
      {PCAI_SKATE, 0x800, {0, 0, 0, 0, 0, 0, 230, 0}},
      {PCAI_SKATE, 0x1000, {0, 0, 0, 0, 0, 0, 240, 0}},
      {PCAI_HOLD, 0x2, {450, 460, 500, 490, 420, 480, 0, 0}},
      {PCAI_HOLD, 0x4, {440, 400, 405, 470, 410, 385, 0, 0}},
      {PCAI_HOLD, 0x8, {330, 360, 350, 390, 300, 340, 0, 0}},
      {PCAI_HOLD, 0x20, {340, 385, 390, 365, 320, 370, 0, 0}},
      {PCAI_HOLD, 0x10, {230, 305, 280, 340, 300, 320, 0, 0}},
      {PCAI_HOLD, 0x40, {320, 300, 320, 350, 450, 300, 0, 0}},
      {PCAI_HOLD, 0x8000, {0, 0, 0, 0, 0, 0, 0, 0}},
      {PCAI_HOLD, 0x1, {0, 0, 0, 0, 0, 0, 0, 0}},
      {PCAI_HOLD, 0x80, {0, 0, 0, 0, 0, 0, 0, 300}},
      {PCAI_HOLD, 0x2000, {0, 0, 0, 0, 0, 0, 0, 0}},
      {PCAI_HOLD, 0x4000, {0, 0, 0, 0, 0, 0, 0, 300}},
      {PCAI_HOLD, 0x100, {0, 0, 0, 0, 0, 0, 0, 0}},
      {PCAI_HOLD, 0x400, {0, 0, 0, 0, 0, 0, 0, 0}},
      {PCAI_HOLD, 0x800, {0, 0, 0, 0, 0, 0, 0, 0}},
      {PCAI_HOLD, 0x1000, {0, 0, 0, 0, 0, 0, 0, 0}},
  };
  // Exact comparison works because the weights are whole numbers a float holds exactly. The last
  // argument stays false, as true would lower the skate row for 0x100.
  for (const WeightRow& row : rows)
    for (int play = 0; play < PCAI_PLAYS; ++play)
      EXPECT_EQ(PCAI_Weight(row.family, row.flag, play, false), row.values[play])
          << row.family << " " << std::hex << row.flag << " play " << play;
}

// When several flags are set, one row alone supplies the weight; nothing is added up or averaged.
// Each pair is chosen so that the two rows differ at the play asked for.
TEST(DecisionTables, TheFirstFlagInTheTablesOrderPicksTheRow) {
  // 0x2 comes before 0x8; 0x8000 before 0x1; 0x20 before 0x10.
  EXPECT_EQ(PCAI_Weight(PCAI_SHOOT, 0x2 | 0x8, 1, false), 300.0f);
  // The order in which the flags are written makes no difference: row 0x2 gives 150 at play 5,
  // where row 0x8 would give 250.
  EXPECT_EQ(PCAI_Weight(PCAI_PASS_BASE, 0x8 | 0x2, 5, false), 150.0f);
  // Row 0x8000 gives 400 at play 0; row 0x1 would give 200.
  EXPECT_EQ(PCAI_Weight(PCAI_SHOOT, 0x8000 | 0x1, 0, false), 400.0f);
  // The winning row need not be the heavier one: 0x8000 gives 280 at play 4 although 0x1 holds
  // 300.
  EXPECT_EQ(PCAI_Weight(PCAI_SKATE, 0x8000 | 0x1, 4, false), 280.0f);
  // The lower bit does not win by being lower: 0x20 gives 340, while 0x10 would give 230.
  EXPECT_EQ(PCAI_Weight(PCAI_HOLD, 0x10 | 0x20, 0, false), 340.0f);
  // No flag of the tables, or a play or family outside them, weighs nothing.
  EXPECT_EQ(PCAI_Weight(PCAI_HOLD, 0x10000, 0, false), 0.0f);
  // Valid plays run from 0 to 7, so 8 is the first one past the end and must be caught before the
  // table is indexed.
  EXPECT_EQ(PCAI_Weight(PCAI_HOLD, 0x2, 8, false), 0.0f);
  EXPECT_EQ(PCAI_Weight(PCAI_HOLD, 0x2, -1, false), 0.0f);
  EXPECT_EQ(PCAI_Weight(PCAI_FAMILIES, 0x2, 0, false), 0.0f);
}

TEST(DecisionTables, HoldHasNoRowForFlag0x200AndSkatesRow0x100DropsWithTheSettingsBit) {
  // The 0x200 flag falls through the hold family to the next flag set.
  EXPECT_EQ(PCAI_Weight(PCAI_HOLD, 0x200, 6, false), 0.0f);
  // The same flag and play in the skate family do have a row, so the zero above belongs to hold
  // alone.
  EXPECT_EQ(PCAI_Weight(PCAI_SKATE, 0x200, 6, false), 230.0f);
  // The setting takes 80 off the row: 200 - 80 = 120 here, and 270 - 80 = 190 at play 7.
  EXPECT_EQ(PCAI_Weight(PCAI_SKATE, 0x100, 6, true), 120.0f);
  EXPECT_EQ(PCAI_Weight(PCAI_SKATE, 0x100, 7, true), 190.0f);
  // The 80 comes off empty entries too and is not clamped, so a weight of 0 turns into -80.
  EXPECT_EQ(PCAI_Weight(PCAI_SKATE, 0x100, 0, true), -80.0f);
  EXPECT_EQ(PCAI_Weight(PCAI_SHOOT, 0x100, 6, true), 310.0f) << "only the skate row drops";
  EXPECT_EQ(PCAI_Weight(PCAI_SKATE, 0x400, 6, true), 220.0f);
}

// Both lookups take an octant from 0 to 7. A neighbour mask has the bits of the octants on either
// side, wrapping round the circle: octant 0 gives bits 1 and 7, which is 0x82, and octant 7 gives
// bits 6 and 0, which is 0x41.
TEST(DecisionTables, BehindPenaltyAndNeighbourMasks) {
  const float penalty[PCAI_PLAYS] = {10, 100, 25, 100, 10, 100, 310, 330};
  const uint8_t neighbours[8] = {0x82, 0x05, 0x0A, 0x14, 0x28, 0x50, 0xA0, 0x41};
  for (int i = 0; i < 8; ++i) {
    EXPECT_EQ(PCAI_BehindPenalty(i), penalty[i]);
    EXPECT_EQ(PCAI_NeighbourMask(i), neighbours[i]);
  }
  // An octant out of range gives an empty mask and is not wrapped; wrapping 8 to 0 would give
  // 0x82.
  EXPECT_EQ(PCAI_NeighbourMask(8), 0);
  EXPECT_EQ(PCAI_NeighbourMask(-1), 0);
}

// Each mask has one bit per octant: 7, 0 and 1 are front, 2 and 6 sides, 3 to 5 back. Near
// opponents add 65 for front, 55 for side and 35 for back; far ones add 40, 30 and 20. A class
// counts once however many of its bits are set, so 0xFF in both masks gives 155 + 90 = 245.
TEST(DecisionTables, PressureSumsWithTheirFactors) {
  struct Row {
    uint8_t nearMask, farMask;
    float plain, shoot, hold;
  };
  const Row rows[] = {
      {0x00, 0x00, 0.0f, 0.0f, 0.0f},
      {0x01, 0x00, 65.0f, 65.0f, 68.25f},             // near front, x 1.05 for hold
      {0x80, 0x00, 65.0f, 65.0f, 68.25f},             // octant 7 is front too
      {0x10, 0x00, 35.0f, 39.9f, 35.0f},              // near back, the shoot sum x 1.14
      {0x00, 0x02, 40.0f, 40.0f, 40.4f},              // far front, the hold sum x 1.01
      {0x04, 0x20, 75.0f, 78.75f, 75.0f},             // near side, far back: shoot x 1.05
      {0x40, 0x40, 85.0f, 85.0f, 85.0f},              // sides only
      {0xFF, 0xFF, 245.0f, 280.035f, 250.2325f},      // every class in both masks
      {0x11, 0x08, 120.0f, 140.7f, 123.25f},          // near front and back, far back
  };
  for (const Row& r : rows) {
    EXPECT_FLOAT_EQ(PCAI_Pressure(r.nearMask, r.farMask), r.plain) << int(r.nearMask) << " " << int(r.farMask);
    // The factors multiply the sum reached so far, not just the class that triggers them. With
    // both masks full, the near sum is 155 x 1.14 = 176.7, adding the far 90 gives 266.7, and x
    // 1.05 for far back gives 280.035.
    EXPECT_FLOAT_EQ(PCAI_ShootPressure(r.nearMask, r.farMask), r.shoot) << int(r.nearMask) << " " << int(r.farMask);
    // Here the front classes carry the factors and are added first, so sides and backs escape
    // them: 65 x 1.05 = 68.25, plus 55 and 35 is 158.25, plus 40 is 198.25, x 1.01 is 200.2325,
    // plus 30 and 20 is 250.2325.
    EXPECT_FLOAT_EQ(PCAI_HoldPressure(r.nearMask, r.farMask), r.hold) << int(r.nearMask) << " " << int(r.farMask);
  }
}

TEST(DecisionTables, DistanceTermIsFlatWithinThePassRange) {
  EXPECT_EQ(PCAI_DistanceTerm(0.0f), 125.0f);
  EXPECT_EQ(PCAI_DistanceTerm(671.9f), 125.0f);
  // 672 itself is already outside the flat range. The term falls there from 125 to about 21.5 and
  // then grows with distance, by 23 for every 720.
  EXPECT_FLOAT_EQ(PCAI_DistanceTerm(672.0f), 672.0f / 720.0f * 23.0f);
  EXPECT_FLOAT_EQ(PCAI_DistanceTerm(1440.0f), 46.0f);
}

// The value is a plain sum of one number for each end, so all 64 pairs are checked: octants 0 and
// 0 give 50 + 70 = 120, and 4 and 4 give 0 + 30 = 30.
TEST(DecisionTables, OctantValuesFromBothEnds) {
  const float fromCarrier[8] = {50, 40, 30, 5, 0, 5, 30, 40};
  const float fromReceiver[8] = {70, 60, 50, 40, 30, 40, 50, 60};
  for (int a = 0; a < 8; ++a)
    for (int b = 0; b < 8; ++b) EXPECT_EQ(PCAI_OctantValue(a, b), fromCarrier[a] + fromReceiver[b]) << a << b;
  // Unlike the two tables above, this one is not symmetrical: octant 2 gives 30 and octant 6 gives
  // 35, so neither side can be derived from the other.
  const float net[8] = {45, 45, 30, 0, 0, 0, 35, 45};
  for (int o = 0; o < 8; ++o) EXPECT_EQ(PCAI_NetOctantTerm(o), net[o]);
}

// An opponent in the lane's octant adds 60 when near and 75 when far; one in a neighbouring octant
// adds 40 or 30. Both neighbours together still count once, as 0x82 gives 40. The carrier's masks
// are read around octant, the receiver's around reverse.
TEST(DecisionTables, LanePressureCountsTheReceiversMasksFromHisPuckDistance) {
  struct Row {
    uint8_t carrierNear, carrierFar;
    int octant;
    uint8_t receiverNear, receiverFar;
    int reverse;
    float puckDistance;
    float expected;
  };
  // The carrier's masks count even at puck distance 0. The receiver's near mask joins in from 22
  // and his far mask from 32, so 31.9 gives 60 and 32 gives 60 + 75 = 135.
  const Row rows[] = {
      {0x01, 0x00, 0, 0, 0, 4, 0.0f, 60.0f},
      {0x82, 0x00, 0, 0, 0, 4, 0.0f, 40.0f},
      {0x83, 0x83, 0, 0, 0, 4, 0.0f, 60.0f + 40.0f + 75.0f + 30.0f},
      {0x00, 0x00, 2, 0x10, 0x10, 4, 21.9f, 0.0f},
      {0x00, 0x00, 2, 0x10, 0x10, 4, 22.0f, 60.0f},
      {0x00, 0x00, 2, 0x10, 0x10, 4, 31.9f, 60.0f},
      {0x00, 0x00, 2, 0x10, 0x10, 4, 32.0f, 60.0f + 75.0f},
      {0x00, 0x00, 2, 0x28, 0x28, 4, 500.0f, 40.0f + 30.0f},
  };
  for (const Row& r : rows)
    EXPECT_FLOAT_EQ(PCAI_LanePressure(r.carrierNear, r.carrierFar, r.octant, r.receiverNear, r.receiverFar, r.reverse,
                                      r.puckDistance),
                    r.expected)
        << r.puckDistance;
}

// With an empty near mask the result is 0 whatever the far mask holds. Otherwise a near opponent
// in the octant adds 45, near neighbours add 20 together, and a far opponent in the octant adds 5.
TEST(DecisionTables, NetPressureNeedsANearOpponent) {
  EXPECT_EQ(PCAI_NetPressure(0x00, 0x01, 0), 0.0f);
  EXPECT_EQ(PCAI_NetPressure(0x01, 0x01, 0), 45.0f + 5.0f);
  EXPECT_EQ(PCAI_NetPressure(0x80, 0x00, 0), 20.0f);
  EXPECT_EQ(PCAI_NetPressure(0x83, 0x00, 0), 65.0f);
  // The near opponent in octant 4 adds nothing himself, yet his presence lets the far one count.
  EXPECT_EQ(PCAI_NetPressure(0x10, 0x01, 0), 5.0f);
}

// A pass is considered only with a receiver and only when it scores above hold. Ties go against
// shooting, while skating has to beat pass or hold outright.
TEST(DecisionTables, TheOptionOfFourScoresWithTiesToTheLaterOption) {
  struct Row {
    float shoot, pass, hold, skate;
    bool receiver;
    int expected;
  };
  // In the rows without a receiver a pass score of 900 is ignored. When every option is
  // PCAI_NO_SCORE, hold is what remains.
  const Row rows[] = {
      {300, 200, 100, 100, true, PCAI_OPTION_SHOOT},
      {300, 300, 100, 100, true, PCAI_OPTION_PASS},   // shoot ties pass
      {300, 400, 100, 100, true, PCAI_OPTION_PASS},
      {100, 400, 100, 500, true, PCAI_OPTION_SKATE},
      {100, 400, 100, 400, true, PCAI_OPTION_PASS},   // skate ties pass
      {200, 400, 100, 200, true, PCAI_OPTION_PASS},   // shoot ties skate
      {300, 100, 200, 100, true, PCAI_OPTION_SHOOT},  // pass not above hold: no pass
      {200, 200, 200, 100, true, PCAI_OPTION_HOLD},   // pass ties hold, shoot ties hold
      {300, 900, 100, 100, false, PCAI_OPTION_SHOOT},
      {100, 900, 300, 100, false, PCAI_OPTION_HOLD},
      {100, 900, 300, 400, false, PCAI_OPTION_SKATE},
      {100, 900, 300, 300, false, PCAI_OPTION_HOLD},  // skate ties hold
      {300, 900, 300, 100, false, PCAI_OPTION_HOLD},  // shoot ties hold
      {PCAI_NO_SCORE, PCAI_NO_SCORE, PCAI_NO_SCORE, PCAI_NO_SCORE, false, PCAI_OPTION_HOLD},
  };
  for (const Row& r : rows)
    EXPECT_EQ(PCAI_PickOption(r.shoot, r.pass, r.hold, r.skate, r.receiver), r.expected)
        << r.shoot << " " << r.pass << " " << r.hold << " " << r.skate << " " << r.receiver;
}

}  // namespace
