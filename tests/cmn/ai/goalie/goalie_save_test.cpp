// The goalie's saves: the save table and grid, the choice of a save whose
// pose meets the puck, the pending save's start, the stance moves and the end
// of a save animation.
#include "cmn/ai/goalie/goalie_save.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <random>
#include <set>
#include <vector>

#include "cmn/ai/ai_tuning.h"
#include "cmn/ai/listeners/cue_services.h"
#include "save_world_fixture.h"

namespace {

// Adds nothing to the SaveWorld fixture; the name groups the tests that need a goalie and a puck
// in place. The table tests above the first TEST_F use plain TEST because they read tables and a
// local bucket only.
class GoalieSave : public SaveWorld {};

TEST(GoalieSaveTable, RowsAreTheCompiledTable) {
  struct Case {
    int stance, zone;
    std::vector<SaveRow> rows;
  };
  // Each row reads animation, end stance, coverage, in table order, and the order matters because
  // the selection walks the list. The last three cases expect an empty list: stances 7 and 9 in
  // these zones, and zone 9, one past the last zone, 8.
  const Case cases[] = {
      {0, 0, {{213, 0, 8}}},
      {0, 4, {{130, 0, 7}, {100, 3, 20}, {198, 3, 21}}},
      {0, 7, {{121, 0, 0}, {120, 4, 3}}},
      {3, 1, {{124, 3, 11}, {127, 3, 12}}},
      {3, 3, {{135, 5, 13}, {127, 3, 12}}},
      {4, 8, {{153, 4, 38}}},
      {5, 1, {{164, 5, 26}}},
      {6, 4, {{178, 6, 60}}},
      {7, 0, {}},
      {9, 4, {}},
      {0, 9, {}},
  };
  for (const Case& c : cases) {
    const SaveList list = GOALIESAVE_Rows(c.stance, c.zone);
    // ASSERT, not EXPECT: the loop below indexes c.rows by the list's count, so a longer list
    // would read past the end of the vector.
    ASSERT_EQ(list.count, static_cast<int>(c.rows.size())) << c.stance << "," << c.zone;
    for (int i = 0; i < list.count; ++i) {
      EXPECT_EQ(list.rows[i].animation, c.rows[i].animation);
      EXPECT_EQ(list.rows[i].endStance, c.rows[i].endStance);
      EXPECT_EQ(list.rows[i].coverage, c.rows[i].coverage);
    }
  }
  // The side zones swap, 1 with 7, while the middle zone 8 maps to itself. A goalie of the other
  // handedness reads his save list through this mapping.
  EXPECT_EQ(GOALIESAVE_ZoneMirror[1], 7);
  EXPECT_EQ(GOALIESAVE_ZoneMirror[8], 8);
}

TEST(GoalieSaveTable, HeightBands) {
  struct Case {
    int kind;
    float height;
    bool ok;
  };
  // The cases sit on the band edges to pin which side is open. Kind 3 needs more than 216, kind 6
  // still takes exactly 216 but not 192, and kind 0 stops just short of 192.
  const Case cases[] = {{3, 216.0f, false}, {3, 216.5f, true},  {6, 216.0f, true}, {6, 192.0f, false},
                        {0, 191.9f, true},  {0, 192.0f, false}, {5, 10.0f, true},  {7, 100.0f, false}};
  for (const Case& c : cases) EXPECT_EQ(GOALIESAVE_MissHeightOk(c.kind, c.height), c.ok) << c.kind << " " << c.height;
}

TEST(GoalieSaveTable, RowsAreTriedFromTheOneAfterTheFirstWithTheTopLast) {
  struct Case {
    std::vector<int> covered;
    std::vector<int> order;
  };
  // With rows 2, 5 and 7 covered the order is 5, 7, 2: the walk starts after the topmost covered
  // row, which comes back as the last resort. A single covered row is simply tried once, and an
  // empty bucket gives a count of 0.
  const Case cases[] = {{{3}, {3}}, {{2, 5, 7}, {5, 7, 2}}, {{0, 1, 2}, {1, 2, 0}}, {{}, {}}};
  for (const Case& c : cases) {
    CoverageBucket bucket{};
    for (int row : c.covered) bucket.rows[row] = 1;
    int order[SAVE_GRID_ROWS];
    const int n = GOALIESAVE_RowOrder(bucket, order);
    EXPECT_EQ(std::vector<int>(order, order + n), c.order);
  }
}

TEST_F(GoalieSave, GridCellsAndPointsMeetAtTheCellCentres) {
  // Goalie 18 faces -z: his side normal is +x, column 0 lies 234 to his x > 0 side.
  tGoalie& g = G(18);
  const CFVector3 at = g.Position();
  // Cells are 12 units square on a grid 20 rows high and 40 columns wide. The centre of column 0
  // is 240 - 6 = 234 to the side, and the centre of row 0 is 234 high.
  const CFVector3 first = GOALIESAVE_CellToPoint(&g, 0, 0, 0);
  EXPECT_NEAR(first.x, at.x + 234.0f, 0.01f);
  EXPECT_NEAR(first.y, 234.0f, 0.01f);
  EXPECT_NEAR(first.z, at.z, 0.01f);
  // The opposite corner: column 39 gives 240 - 39 x 12 - 6 = -234, row 19 gives 240 - 19 x 12 - 6
  // = 6, and each depth step is 4 units, so depth 2 lies 8 behind.
  const CFVector3 last = GOALIESAVE_CellToPoint(&g, 19, 39, 2);
  EXPECT_NEAR(last.x, at.x - 234.0f, 0.01f);
  EXPECT_NEAR(last.y, 6.0f, 0.01f);
  EXPECT_NEAR(last.z, at.z + 8.0f, 0.01f) << "a depth lies behind the goalie";
  for (int row = 0; row < SAVE_GRID_ROWS; ++row)
    for (int column = 0; column < SAVE_GRID_COLUMNS; ++column) {
      int r = -1, c = -1;
      GOALIESAVE_PointToCell(&g, GOALIESAVE_CellToPoint(&g, row, column, 1), &r, &c);
      EXPECT_EQ(r, row);
      EXPECT_EQ(c, column);
    }
}

// A save for a low shot from the slot: every row of stance 0, zone 4 fits it.
TEST_F(GoalieSave, ANearShooterStartsAtTheFirstRowGoingDownAFarOneAtARandomRow) {
  PlacePuck(20.0f, kGoal - 900.0f);
  Place(23, 20.0f, kGoal - 920.0f);
  MATCH_GetOnIce(1).lists[0].tail = 23;
  const ShotReadRecord record = Read(18, 80, SHOT_ON_NET, 4);
  // Proves first that all three rows fit this shot. The choices checked below then depend only on
  // the order in which the rows are tried, not on a row being rejected.
  for (const SaveRow& row : std::vector<SaveRow>(GOALIESAVE_Rows(0, 4).rows, GOALIESAVE_Rows(0, 4).rows + 3)) {
    int result = -1, lead = 0;
    CFVector3 contact{};
    GOALIESAVE_TrySave(row, true, record, &result, &contact, &lead);
    ASSERT_GE(result, 0) << "animation " << row.animation << " fits the low shot";
  }
  CFVector3 contact{};
  ASSERT_TRUE(GOALIESAVE_SelectSave(true, record, 0, &contact));
  // Row 130 ends in stance 0, standing, so the near shooter's start skips it and lands on 100, the
  // first row that ends in stance 3.
  EXPECT_EQ(GOALIESAVE_GetPending(&G(18)).animation, 100) << "the first row going down";
  EXPECT_EQ(G(18).goalie.nextStance, 3);
  // Far away, the start is AI_Random(3): the row drawn is the one chosen.
  Place(23, 20.0f, 0.0f);
  for (int start = 0; start < 3; ++start) {
    // Sets the random state so that the next AI_Random(3) returns start. As every row fits, the
    // first one tried wins: 130, 100 and 198 in turn.
    g_AIRandomState = StateGiving(3, start);
    ASSERT_TRUE(GOALIESAVE_SelectSave(true, record, 0, &contact));
    EXPECT_EQ(GOALIESAVE_GetPending(&G(18)).animation, GOALIESAVE_Rows(0, 4).rows[start].animation);
  }
}

TEST_F(GoalieSave, ASaveFillsThePendingSaveWithTheContactAndTheBucket) {
  PlacePuck(-60.0f, kGoal - 1000.0f);
  const int speed = 90;
  CFVector3 contact{};
  ASSERT_TRUE(GOALIESAVE_SelectSave(true, Read(18, speed, SHOT_ON_NET, 7), 0, &contact));
  const PendingSave pending = GOALIESAVE_GetPending(&G(18));
  EXPECT_TRUE(pending.animation == 121 || pending.animation == 120);
  EXPECT_EQ(pending.pending, 1);
  EXPECT_EQ(pending.counter, 0);
  EXPECT_FLOAT_EQ(pending.playback, 1.0f);
  EXPECT_EQ(pending.contact, contact);
  EXPECT_GE(pending.leadFrames, 1);
  EXPECT_LE(pending.leadFrames, 9);
  // The frames to contact are the ground distance over the speed, rounded.
  const CFVector3 p = AI_GetPuck()->Position();
  const float ground = std::hypot(contact.x - p.x, contact.z - p.z);
  // Height is left out of the distance. For example, 950 units of ground at speed 90 is 10.56
  // frames; adding 0.5 and truncating gives 11.
  EXPECT_EQ(pending.framesToContact, static_cast<int>(ground / speed + 0.5f));
  // Zone 7 lies on the goalie's x > 0 side at the +z net.
  EXPECT_GT(contact.x, G(18).Position().x);
}

TEST_F(GoalieSave, AMirroredGoalieReadsTheMirrorZoneWithMirroredSpans) {
  PlacePuck(0.0f, kGoal - 1000.0f);
  CFVector3 plain{}, mirrored{};
  ASSERT_TRUE(GOALIESAVE_SelectSave(true, Read(18, 90, SHOT_ON_NET, 7), 0, &plain));
  const int plainAnimation = GOALIESAVE_GetPending(&G(18)).animation;
  SetHandedness(18, 1);
  // The second selection starts from blank AI state with the planes rebuilt, so that what it
  // schedules comes from the mirrored read and not from the plain one.
  G(18).ai = SGoalieAI{};
  GOALIESAVE_BuildPlanes(&G(18));
  ASSERT_TRUE(GOALIESAVE_SelectSave(true, Read(18, 90, SHOT_ON_NET, 1), 0, &mirrored));
  const int mirroredAnimation = GOALIESAVE_GetPending(&G(18)).animation;
  EXPECT_TRUE(mirroredAnimation == 121 || mirroredAnimation == 120) << "zone 1 reads zone 7's list";
  EXPECT_TRUE(plainAnimation == 121 || plainAnimation == 120);
  // The spans turn to 39 - column: the contact lies on the other side.
  EXPECT_GT(plain.x, 0.0f);
  // Mirroring turns column 5, centred 174 to one side, into column 39 - 5 = 34, centred 174 to the
  // other side.
  EXPECT_LT(mirrored.x, 0.0f);
}

TEST_F(GoalieSave, BucketsRunDownFromPastTheArrivalForASaveAndUpToItForAGoal) {
  // A save far out (arrival bucket 9) is timed by the most advanced pose it
  // shows first: bucket 7, the save having ended by the latest arrival of
  // buckets 8 and 9.
  PlacePuck(0.0f, kGoal - 1200.0f);
  int result = -1, lead = -1;
  CFVector3 contact{};
  const SaveRow row = GOALIESAVE_Rows(0, 0).rows[0];
  GOALIESAVE_TrySave(row, true, Read(18, 40, SHOT_ON_NET, 0), &result, &contact, &lead);
  ASSERT_GE(result, 0);
  EXPECT_EQ(lead, 7);
  // A goal whose puck arrives in bucket 0 tries no bucket at all.
  PlacePuck(0.0f, kGoal - 48.0f - 20.0f);
  // The puck is 20 units in front of the goalie at speed 100, a fifth of a frame away. The result
  // still holds the earlier success, so finding -1 shows that the call itself writes the failure.
  GOALIESAVE_TrySave(GOALIESAVE_Rows(0, 7).rows[0], false, Read(18, 100, SHOT_WIDE_POSITIVE, 7), &result, &contact,
                     &lead);
  EXPECT_EQ(result, -1);
}

TEST_F(GoalieSave, APuckBehindTheGoalieOrAShotWithoutSpeedFitsNoRow) {
  const SaveRow row = GOALIESAVE_Rows(0, 4).rows[0];
  // Starts at 0, which would count as a fit, so the -1 expected below must come from the call. It
  // is set back to 0 before the second try for the same reason.
  int result = 0, lead = 0;
  CFVector3 contact{};
  PlacePuck(0.0f, kGoal - 10.0f);
  GOALIESAVE_TrySave(row, true, Read(18, 80, SHOT_ON_NET, 4), &result, &contact, &lead);
  EXPECT_EQ(result, -1) << "behind his front plane";
  PlacePuck(0.0f, kGoal - 900.0f);
  result = 0;
  GOALIESAVE_TrySave(row, true, Read(18, 0, SHOT_ON_NET, 4), &result, &contact, &lead);
  EXPECT_EQ(result, -1) << "a shot of speed 0 never arrives";
  EXPECT_FALSE(GOALIESAVE_SelectSave(true, Read(18, 80, SHOT_ON_NET, 4), 7, &contact)) << "stance 7 has no saves";
}

// The fit of a shot line against a span, computed again in double precision
// from the goalie's position and heading, over random goalies, pucks, kinds,
// zones, spans and depths.
TEST_F(GoalieSave, FittingAShotLineAgreesWithAModelInDoublePrecision) {
  std::mt19937 random(17);
  std::uniform_real_distribution<double> unit(0.0, 1.0);
  int compared = 0, fitted = 0;
  for (int trial = 0; trial < 4000; ++trial) {
    const bool negativeEnd = unit(random) < 0.5;
    // Goalie 38 stands at the -z net and goalie 18 at the +z net, so both mirrorings of the goal
    // line are exercised.
    const int handle = negativeEnd ? 38 : 18;
    const double goalZ = negativeEnd ? -4176.0 : 4176.0;
    const double gx = (unit(random) - 0.5) * 200.0, gz = goalZ - (negativeEnd ? -1 : 1) * (20.0 + unit(random) * 250.0);
    // The heading stays within 0.6 radians of facing straight out from the net: 0 at the -z end,
    // pi at the +z end.
    const double h = (negativeEnd ? 0.0 : kPi) + (unit(random) - 0.5) * 1.2;
    Place(handle, static_cast<float>(gx), static_cast<float>(gz), static_cast<float>(h));
    tGoalie& g = G(handle);
    // The planes follow the goalie's position and heading, so they must be rebuilt after each
    // placement and before the fit is asked for.
    GOALIESAVE_BuildPlanes(&g);
    const double px = (unit(random) - 0.5) * 2000.0,
                 pz = goalZ - (negativeEnd ? -1 : 1) * (300.0 + unit(random) * 2500.0);
    PlacePuck(static_cast<float>(px), static_cast<float>(pz));
    const int kind = static_cast<int>(unit(random) * 7), zone = static_cast<int>(unit(random) * 9);
    // Depth runs from -1 to 4, so planes in front of the goalie's own plane are tried too; row
    // stays within 0 to 19.
    const int depth = static_cast<int>(unit(random) * 6) - 1, row = static_cast<int>(unit(random) * 20);
    int first = static_cast<int>(unit(random) * 40), last = static_cast<int>(unit(random) * 40);
    if (first > last) std::swap(first, last);
    // The model: the goal-line stretch of the kind, mirrored at the -z net.
    static const double kStretch[7][2] = {{48, -48},  {240, 156},   {-156, -240}, {132, -132},
                                          {152, 152}, {-152, -152}, {132, -132}};
    // The ends are x values at the +z net. For kind 0 the side zones replace the centre stretch:
    // zones 5 to 7 use 132 to 48, zones 1 to 3 use -48 to -132, and the others keep 48 to -48.
    double ends[2] = {kStretch[kind][0], kStretch[kind][1]};
    if (kind == 0 && zone >= 5 && zone <= 7) ends[0] = 132, ends[1] = 48;
    if (kind == 0 && zone >= 1 && zone <= 3) ends[0] = -48, ends[1] = -132;
    const double sign = negativeEnd ? -1.0 : 1.0;
    // The heading and position are read back from the goalie rather than taken from the drawn
    // doubles. The model and the tested code then start from the same stored floats.
    const double nx = std::sin(static_cast<double>(g.Heading().Value())),
                 nz = std::cos(static_cast<double>(g.Heading().Value()));
    const CFVector3 at = g.Position();
    bool modelFits = true, nearEdge = false;
    int columns[2] = {0, 0};
    for (int i = 0; i < 2; ++i) {
      const double ex = sign * ends[i] - px, ez = goalZ - pz, length = std::hypot(ex, ez);
      const double ux = ex / length, uz = ez / length;
      const double along = nx * ux + nz * uz;
      // Distance along the unit line from the puck to the plane of this depth. Straight on from
      // 900 in front with depth 2, along is -1 and t is (-8 - 900) / -1 = 908.
      const double t = (-4.0 * depth - (nx * (px - at.x) + nz * (pz - at.z))) / along;
      // The plane lies behind the puck's direction of travel, so the line does not reach it and
      // one such end is enough to reject the fit.
      if (t < 0.0) {
        modelFits = false;
        break;
      }
      const double qx = px + ux * t, qz = pz + uz * t;
      // The side axis is the heading turned a quarter. For goalie 18 facing -z it is +x, which
      // matches column 0 lying on his x > 0 side.
      const double side = -nz * (qx - at.x) + nx * (qz - at.z);
      const double cell = (240.0 - side) / 12.0;
      // Within a thousandth of a cell border, or of t = 0, float and double arithmetic may land on
      // different sides. Such trials are dropped because a mismatch there would only show
      // rounding.
      nearEdge = nearEdge || std::fabs(cell - std::round(cell)) < 1e-3 || std::fabs(t) < 1e-3;
      // The cast truncates toward zero, so a crossing slightly outside the grid, such as -0.4,
      // still counts as column 0.
      columns[i] = static_cast<int>(cell);
    }
    if (nearEdge) continue;
    int c1 = columns[0], c2 = columns[1];
    // Both nets list the stretch so that its first end lands on the low-column side. The spans
    // then overlap when each starts no later than the other ends: 3 to 8 and 8 to 12 share column
    // 8 and fit.
    modelFits = modelFits && first <= c2 && c1 <= last;
    CFVector3 contact{};
    const bool fits = GOALIESAVE_FitShotLine(kind, &g, zone, row, first, last, depth, &contact);
    ++compared;
    ASSERT_EQ(fits, modelFits) << "trial " << trial;
    if (!fits) continue;
    ++fitted;
    c1 = std::max(c1, 0);
    c2 = std::min(c2, 39);
    const int a = std::max(first, c1), b = std::min(last, c2);
    int r = -1, c = -1;
    GOALIESAVE_PointToCell(&g, contact, &r, &c);
    EXPECT_EQ(r, row);
    // The contact is the middle column of the overlap, rounded down: columns 10 to 13 give 11.
    EXPECT_EQ(c, a == b ? a : (a + b) / 2) << "trial " << trial;
  }
  // These floors keep the test from passing emptily, should the edge filter drop most trials or
  // hardly any shot fit.
  EXPECT_GT(compared, 3500);
  EXPECT_GT(fitted, 300);
}

// Every row of the table fits some shot of the goalie's zone: its coverage
// is a real pose, not an empty record.
TEST_F(GoalieSave, EverySaveRowFitsSomeShot) {
  std::mt19937 random(7);
  std::uniform_real_distribution<float> across(-600.0f, 600.0f), out(500.0f, 2500.0f);
  std::uniform_int_distribution<int> speed(40, 110);
  for (int stance = 0; stance <= 6; ++stance)
    for (int zone = 0; zone < GOALIE_ZONES; ++zone) {
      const SaveList list = GOALIESAVE_Rows(stance, zone);
      for (int i = 0; i < list.count; ++i) {
        bool fitted = false;
        // One fitting shot is enough for a row, so the search stops there. Up to 300 pucks, 500 to
        // 2500 out at speeds 40 to 110, are tried before the row counts as unusable.
        for (int trial = 0; trial < 300 && !fitted; ++trial) {
          PlacePuck(across(random), kGoal - out(random));
          int result = -1, lead = 0;
          CFVector3 contact{};
          GOALIESAVE_TrySave(list.rows[i], true, Read(18, speed(random), SHOT_ON_NET, zone), &result, &contact, &lead);
          fitted = result >= 0;
        }
        EXPECT_TRUE(fitted) << "stance " << stance << " zone " << zone << " animation " << list.rows[i].animation;
      }
    }
}

TEST_F(GoalieSave, AGoalFitsOnlyThroughTheMissSpanAtItsHeight) {
  std::mt19937 random(11);
  std::uniform_real_distribution<float> across(-500.0f, 500.0f), out(600.0f, 2400.0f);
  int fits = 0;
  for (int trial = 0; trial < 400; ++trial) {
    PlacePuck(across(random), kGoal - out(random));
    int result = -1, lead = 0;
    CFVector3 contact{};
    // The false argument asks for the beaten version of the save: the animation plays, but the
    // puck must pass through the miss span. Its height must be below 192 for an on-net shot.
    GOALIESAVE_TrySave(GOALIESAVE_Rows(0, 7).rows[0], false, Read(18, 70, SHOT_ON_NET, 7), &result, &contact, &lead);
    if (result < 0) continue;
    ++fits;
    EXPECT_LT(contact.y, 192.0f);
    EXPECT_LE(lead, 9);
  }
  EXPECT_GT(fits, 0) << "the glove save can be beaten";
}

TEST_F(GoalieSave, APendingSaveStartsSoThatItsPoseMeetsThePuck) {
  struct Case {
    int framesToContact, lead, updates;
    float offset, blend;
  };
  // Two frames to contact with lead 4: one frame remains after the first
  // step, so it starts at once 3 frames in, without blend. With 10 frames to
  // contact it waits until the counter reaches 6.
  const Case cases[] = {{2, 4, 1, 3.0f, 0.0f}, {10, 4, 6, 0.0f, 2.0f}};
  for (const Case& c : cases) {
    tGoalie& g = G(18);
    g.goalie = GoalieFields{};
    g.ai = SGoalieAI{};
    // Clears the animation left by the previous case, which also ended on 121 and would otherwise
    // defeat the waiting check.
    LOCO_GetAnimNode(18)->animation = -1;
    PlacePuck(0.0f, 0.0f);
    GOALIESAVE_SetPending(&g, {c.framesToContact, c.lead, 121, 0, 1, 0, 1.0f, {0, 100, kGoal - 60}});
    g.goalie.stateFlags = GOALIE_SAVE_COMMITTED;
    for (int i = 0; i < c.updates - 1; ++i) {
      GOALIESAVE_Update(&g);
      EXPECT_NE(LOCO_GetAnimNode(18)->animation, 121) << "waits " << i;
      EXPECT_TRUE(g.stickValues[tPlayer::kShotKindWord] & GOALIE_WORD_SAVE_WAIT);
    }
    GOALIESAVE_Update(&g);
    const LocoAnimNode* node = LOCO_GetAnimNode(18);
    EXPECT_EQ(node->animation, 121);
    EXPECT_FLOAT_EQ(node->currentTime, c.offset);
    EXPECT_FLOAT_EQ(node->blend, c.blend);
    // Equality rather than a bit test, so that it also proves the committed flag is gone.
    EXPECT_EQ(g.goalie.stateFlags, GOALIE_BUSY) << "busy, no longer only committed";
  }
}

TEST_F(GoalieSave, AnOvertakenSaveIsForgotten) {
  tGoalie& g = G(18);
  // One frame to contact with a lead of 9: the first update uses up that frame. With none left the
  // save is dropped instead of being started deep into its animation.
  GOALIESAVE_SetPending(&g, {1, 9, 121, 1, 1, 0, 1.0f, {0, 100, kGoal - 60}});
  g.goalie.stateFlags = GOALIE_SAVE_COMMITTED;
  GOALIESAVE_Update(&g);
  EXPECT_EQ(GOALIESAVE_GetPending(&g).animation, 0);
  EXPECT_EQ(g.goalie.stateFlags, 0);
}

TEST_F(GoalieSave, StanceMovesFollowTheTableAndTheDraw) {
  struct Case {
    int stance, side, handedness;
    bool near;
    int draw;  // AI_Random(1000), -1 none
    int animation, newStance;
  };
  // Draws sit on the thresholds. From stance 0 a near puck keeps the plain move up to 800 and a
  // far one up to 300, while from stance 4 on side 0 a draw of 200 already switches. The two
  // stance 3 rows differ only in handedness, which changes the move.
  const Case cases[] = {
      {0, 0, 0, true, 800, 197, 1},  {0, 0, 0, true, 801, 196, 6},  {0, 1, 0, true, 800, 203, 2},
      {0, 1, 0, false, 300, 203, 2}, {0, 1, 0, false, 301, 202, 6}, {1, 0, 0, true, -1, 179, 2},
      {2, 1, 0, true, -1, 187, 1},   {3, 1, 0, true, -1, 136, 2},   {3, 1, 1, true, -1, 134, 1},
      {4, 0, 0, true, 199, 168, 2},  {4, 0, 0, true, 200, 209, 3},  {4, 1, 0, true, 499, 149, 1},
      {5, 0, 0, true, 500, 156, 2},  {5, 1, 0, true, -1, 164, 3},   {6, 1, 0, true, -1, 172, 1},
  };
  for (const Case& c : cases) {
    tGoalie& g = G(18);
    g.goalie = GoalieFields{};
    g.goalie.stance = c.stance;
    SetHandedness(18, c.handedness);
    PlacePuck(0.0f, c.near ? kGoal - 400.0f : kGoal - 1000.0f);
    if (c.draw >= 0) g_AIRandomState = StateGiving(1000, c.draw);
    GOALIESAVE_ReactionStep(c.side, &g, AI_GetPuck());
    EXPECT_EQ(LOCO_GetAnimNode(18)->animation, c.animation) << c.stance << " " << c.side << " " << c.draw;
    EXPECT_EQ(g.goalie.stance, c.newStance);
    // Both stances are set at once, unlike in a save. The end of the animation copies nextStance
    // into stance, so a stale value there would undo the move.
    EXPECT_EQ(g.goalie.nextStance, c.newStance);
    EXPECT_EQ(g.goalie.stateFlags, GOALIE_BUSY);
  }
  G(18).goalie = GoalieFields{};
  G(18).goalie.stance = 7;
  GOALIESAVE_ReactionStep(0, &G(18), AI_GetPuck());
  EXPECT_EQ(G(18).goalie.stance, 7);
  EXPECT_EQ(G(18).goalie.stateFlags, 0) << "stance 7 takes no move";
}

TEST_F(GoalieSave, TheEndOfASaveTakesTheNextStanceAndItsIdleLoop) {
  tGoalie& g = G(18);
  g.goalie.stance = 0;
  g.goalie.nextStance = 3;
  g.goalie.stateFlags = GOALIE_BUSY | GOALIE_ANIM_OWNED;
  PendingSave pending{};
  pending.animation = 100;
  GOALIESAVE_SetPending(&g, pending);
  // A stand-alone node, tied to the goalie only by its handle, lets the test set the animation's
  // time directly.
  LocoAnimNode node{};
  node.handle = 18;
  node.currentTime = 8.0f;
  node.endTime = 12.0f;
  GOALIESAVE_OnAnimStep(&node);
  EXPECT_EQ(g.goalie.stance, 0) << "more than the margin remains";
  // Exactly the margin left already counts as the end, though the animation has not reached its
  // endTime.
  node.currentTime = 12.0f - g_MatchTuning.animationMargin;
  GOALIESAVE_OnAnimStep(&node);
  EXPECT_EQ(g.goalie.stance, 3);
  EXPECT_EQ(g.goalie.stateFlags, 0);
  EXPECT_EQ(GOALIESAVE_GetPending(&g).animation, 0);
  EXPECT_EQ(LOCO_GetAnimNode(18)->animation, 139) << "stance 3's idle loop";
  const int idles[] = {0, 186, 194, 139, 153, 167, 178, 219, 219, 219};
  for (int stance = 0; stance < 10; ++stance) EXPECT_EQ(GOALIESAVE_IdleAnimation(stance), idles[stance]);
}

TEST_F(GoalieSave, APuckCarriedAcrossTheSlotMakesTheGoalieMoveSideways) {
  // Far off both post lines: 226 from the nearer, less 0.05 x 1052 to the net.
  Place(18, 0.0f, 3900.0f, kPi);
  // The nearer line runs to the far post at x = -144. The distance allowance takes about 53 off
  // its 226, leaving some 173 of sideways gap.
  PlacePuck(1000.0f, 3850.0f);
  Place(23, 1000.0f, 3850.0f);
  MATCH_GetOnIce(1).lists[1].head = 23;
  int side = -1;
  EXPECT_EQ(GOALIESAVE_CheckLateralThreat(&G(18), &side), AI_GetPuck());
  EXPECT_EQ(side, 1);
  // Through the per-frame step: stance 0 with the puck far, a draw over 300 drops him to stance 6.
  g_AIRandomState = StateGiving(1000, 301);
  // The threat found on side 1 feeds the same stance move as in the table test: stance 0, far
  // puck, draw 301 gives animation 202 and stance 6.
  GOALIESAVE_Update(&G(18));
  EXPECT_EQ(LOCO_GetAnimNode(18)->animation, 202);
  EXPECT_EQ(G(18).goalie.stance, 6);
  // Nobody of the other team near the puck, or the puck too far from the net: no threat.
  G(18).goalie = GoalieFields{};
  // Only the skater moves away; the puck stays where it was a threat, so his absence alone
  // explains the null result.
  Place(23, 0.0f, 0.0f);
  EXPECT_EQ(GOALIESAVE_CheckLateralThreat(&G(18), &side), nullptr);
  PlacePuck(1000.0f, 2600.0f);
  // The skater is back on the puck, so this time only the distance to the net can rule the threat
  // out.
  Place(23, 1000.0f, 2600.0f);
  EXPECT_EQ(GOALIESAVE_CheckLateralThreat(&G(18), &side), nullptr);
}

TEST_F(GoalieSave, AFastShotCloseInGetsAReflexSaveAtTheRatingsPace) {
  SetGoalieRatings(18, 95);
  SHOT_Record().flags |= SHOT_FLAG_IN_FLIGHT;
  PlacePuck(40.0f, kGoal - 500.0f, 100.0f, {0.0f, 0.0f, 60.0f});
  EXPECT_TRUE(GOALIESAVE_TryQuickReaction(&G(18)));
  const int animation = LOCO_GetAnimNode(18)->animation;
  EXPECT_TRUE(animation == 213 || animation == 130 || animation == 212) << "row 0 of a centre zone: " << animation;
  // The rating scales the duration to 0.7, so the playback speed is the reciprocal, about 1.43.
  EXPECT_FLOAT_EQ(LOCO_GetAnimNode(18)->speed, 1.0f / 0.7f) << "ratings above 90 play at 0.7";
  EXPECT_EQ(G(18).goalie.stateFlags, GOALIE_BUSY);
  EXPECT_FALSE(GOALIESAVE_TryQuickReaction(&G(18))) << "busy";
}

TEST_F(GoalieSave, ASlowPuckStraightAtTheStandingGoalieIsSmothered) {
  PlacePuck(0.0f, kGoal - 48.0f - 200.0f, 0.0f, {0.0f, 0.0f, 25.0f});
  EXPECT_TRUE(GOALIESAVE_TryQuickReaction(&G(18)));
  EXPECT_EQ(LOCO_GetAnimNode(18)->animation, 130);
  EXPECT_EQ(G(18).goalie.nextStance, 0);
  // Into the mouth on a line 57 from him, it is not.
  G(18).goalie = GoalieFields{};
  LOCO_GetAnimNode(18)->animation = -1;
  PlacePuck(150.0f, 3700.0f, 0.0f, {-0.4472136f * 40.0f, 0.0f, 0.8944272f * 40.0f});
  EXPECT_FALSE(GOALIESAVE_TryQuickReaction(&G(18)));
}

TEST_F(GoalieSave, ADownGoalieRecoversALoosePuckAtHisPads) {
  tGoalie& g = G(18);
  g.goalie.stance = 4;
  const CFVector3 at = g.Position();
  PlacePuck(at.x, at.z - 150.0f);
  struct Sounds : CueServices {
    std::vector<int32_t> heard;
    void Event(int32_t id, std::initializer_list<int32_t>) override { heard.push_back(id); }
  } sounds;
  CUE_SetServices(&sounds);
  EXPECT_TRUE(GOALIESAVE_TryDownRecovery(&g));
  // The recorder is a local object, so it must be unregistered before it goes out of scope.
  CUE_SetServices(nullptr);
  EXPECT_NE(std::find(sounds.heard.begin(), sounds.heard.end(), 77), sounds.heard.end()) << "the recovery's cue";
  EXPECT_EQ(LOCO_GetAnimNode(18)->animation, 146);
  EXPECT_EQ(g.goalie.nextStance, 4);
  // Wipes the state left by the successful recovery, so that the refusal below comes from the
  // distance and not from a goalie who is still busy.
  g.goalie = GoalieFields{};
  g.goalie.stance = 4;
  PlacePuck(at.x, at.z - 60.0f);
  EXPECT_FALSE(GOALIESAVE_TryDownRecovery(&g)) << "closer than 96";
  g.goalie.stance = 0;
  // The puck returns to the distance that worked before, leaving the stance as the reason for the
  // refusal.
  PlacePuck(at.x, at.z - 150.0f);
  EXPECT_FALSE(GOALIESAVE_TryDownRecovery(&g)) << "standing";
}

}  // namespace
