// A displayed replay frame from two records: presence, interpolation, the
// puck's three contact branches, animation times and weights, refusal.
#include <gtest/gtest.h>

#include <cmath>
#include <random>
#include <vector>

#include "cmn/ai/choreo/choreo_frame.h"

namespace {

// In order: the distance of the bench line from the centre, the bench facing before the half turn
// of the negative side, and the height of a coach, as the tests below read them back.
const ChoreoRink kRink{1900.0f, 1.5707964f, 65.237f};

// A record of the given figures, nets and puck (a net or puck absent when its handle is -1).
struct RecordMaker {
  std::vector<ChoreoFigure> figures;
  int netHandle = -1;
  ChoreoNet net;
  bool withPuck = false;
  ChoreoPuck puck;

  std::vector<uint8_t> Make() const {
    std::vector<uint8_t> bytes(CHOREO_RECORD_BYTES);
    ChoreoWriter writer(bytes.data(), CHOREO_RECORD_BYTES);
    for (const ChoreoFigure& f : figures) writer.Figure(f);
    if (netHandle >= 0) writer.Net(net);
    if (withPuck) writer.Puck(puck);
    writer.End();
    bytes.resize(static_cast<size_t>(writer.Size()));
    return bytes;
  }
};

ChoreoFigure FigureAt(int handle, float x, float z, float facing) {
  ChoreoFigure f;
  f.handle = handle;
  f.x = x;
  f.z = z;
  f.facing = facing;
  return f;
}

// contact is the fraction of the step from record A to record B at which the puck was touched, and
// at is where; -1 stands for no contact.
ChoreoPuck PuckAt(float x, float z, float contact, Vector3 at = {0, 0, 0}) {
  ChoreoPuck p;
  p.x = x;
  p.z = z;
  p.contactValue = contact;
  p.contactVector = at;
  return p;
}

void Build(const std::vector<uint8_t>& a, const std::vector<uint8_t>& b, float f, ChoreoFrame& frame) {
  CHOREO_BuildFrame(a.data(), static_cast<int>(a.size()), b.data(), static_cast<int>(b.size()), f, kRink, frame);
}

}  // namespace

TEST(ChoreoFrame, AFigureInBothRecordsIsInterpolated) {
  RecordMaker a, b;
  a.figures = {FigureAt(3, 100, -200, 6.0f)};
  b.figures = {FigureAt(3, 200, 0, 0.2f)};
  ChoreoFrame frame;
  // A quarter of the way from 100 to 200 is 125, and from -200 to 0 is -150. The velocity is the
  // full difference between the records, 100 and 200, whatever the fraction.
  Build(a.Make(), b.Make(), 0.25f, frame);
  const ChoreoPose& p = frame.pose[3];
  EXPECT_EQ(p.presence, CHOREO_IN_BOTH);
  EXPECT_EQ(p.controlMode, 2);
  EXPECT_FLOAT_EQ(p.position.x, 125.0f);
  EXPECT_FLOAT_EQ(p.position.z, -150.0f);
  EXPECT_FLOAT_EQ(p.velocity.x, 100.0f);
  EXPECT_FLOAT_EQ(p.velocity.z, 200.0f);
  // The shorter way across 0: from 6.0 (as stored) a quarter of the way to 0.2.
  const float from = CHOREO_UnitsAngle(CHOREO_AngleUnits(6.0f)), to = CHOREO_UnitsAngle(CHOREO_AngleUnits(0.2f));
  // Without the added turn the gap would be 0.2 - 6.0 = -5.8, the long way back. With it the gap
  // is about 0.483 and the facing 6.0 + 0.121 = 6.121. The ends are passed through the stored
  // units first, since a record keeps rounded angles.
  const float gap = to + 6.2831853f - from;
  EXPECT_NEAR(p.facing, from + 0.25f * gap, 1e-4f);
}

TEST(ChoreoFrame, PresenceDecidesShownSingleOrHidden) {
  RecordMaker a, b;
  // Figure 2 is in A alone, 7 in both, 9 in B alone and 5 in neither. With one record there is no
  // second position to take a difference from, so the velocity is 0.
  a.figures = {FigureAt(2, 50, 60, 0), FigureAt(7, 10, 20, 1.0f)};
  b.figures = {FigureAt(7, 90, 20, 1.0f), FigureAt(9, 300, 400, 2.0f)};
  ChoreoFrame frame;
  Build(a.Make(), b.Make(), 0.5f, frame);
  EXPECT_EQ(frame.pose[2].presence, CHOREO_IN_A);
  EXPECT_FLOAT_EQ(frame.pose[2].position.x, 50.0f) << "one record: applied unchanged";
  EXPECT_EQ(frame.pose[9].presence, CHOREO_IN_B);
  EXPECT_FLOAT_EQ(frame.pose[9].position.z, 400.0f);
  EXPECT_FLOAT_EQ(frame.pose[9].velocity.z, 0.0f);
  EXPECT_EQ(frame.pose[5].presence, CHOREO_IN_NEITHER);
  EXPECT_EQ(frame.pose[5].controlMode, 0) << "neither record: hidden";
}

TEST(ChoreoFrame, TheCrowdFigureIsRecordedButNeverPlayed) {
  RecordMaker a;
  a.figures = {FigureAt(41, 10, 10, 0)};
  const std::vector<uint8_t> record = a.Make();
  ChoreoRecordIndex index;
  ASSERT_TRUE(CHOREO_IndexRecord(record.data(), static_cast<int>(record.size()), index));
  EXPECT_EQ(index.offset[41], 0);
  ChoreoFrame frame;
  Build(record, record, 0.5f, frame);
  EXPECT_EQ(frame.pose[41].presence, CHOREO_IN_NEITHER);
}

TEST(ChoreoFrame, BenchFiguresSitOnTheirSidesBenchLine) {
  RecordMaker a, b;
  ChoreoFigure bench;
  bench.kind = CHOREO_CHUNK_BENCH;
  bench.handle = 12;
  bench.z = -700.0f;
  // The negative side puts him at x -1900 and turns him half a circle from the rink's bench
  // facing.
  bench.benchNegative = true;
  a.figures = b.figures = {bench};
  ChoreoFrame frame;
  Build(a.Make(), b.Make(), 0.5f, frame);
  const ChoreoPose& p = frame.pose[12];
  EXPECT_EQ(p.controlMode, 1);
  EXPECT_TRUE(p.benchIdle);
  EXPECT_FLOAT_EQ(p.position.x, -1900.0f);
  EXPECT_FLOAT_EQ(p.position.z, -700.0f);
  EXPECT_NEAR(p.facing, 1.5707964f + 3.1415927f, 1e-5f);
}

TEST(ChoreoFrame, CoachesStandAtTheirHeight) {
  RecordMaker a;
  a.figures = {FigureAt(42, 1, 2, 0)};
  ChoreoFrame frame;
  Build(a.Make(), a.Make(), 0.3f, frame);
  EXPECT_FLOAT_EQ(frame.pose[42].position.y, 65.237f);
}

TEST(ChoreoFrame, ThePuckTakesEachContactBranch) {
  struct Case {
    float contact, f;
    int branch;
    float x, vx;
  };
  // A at x 0, B at x 100, contact point at x 40.
  const Case cases[] = {
      {-1.0f, 0.5f, CHOREO_PUCK_STRAIGHT, 50.0f, 100.0f},
      {1.0f, 0.5f, CHOREO_PUCK_STRAIGHT, 50.0f, 100.0f},
      {0.5f, 0.5f, CHOREO_PUCK_FROM_CONTACT, 40.0f, 120.0f},  // c = f: from the contact point
      {0.25f, 0.625f, CHOREO_PUCK_FROM_CONTACT, 70.0f, 80.0f},
      {0.75f, 0.375f, CHOREO_PUCK_TO_CONTACT, 20.0f, 53.333332f},
  };
  // With c the contact and f the fraction, the puck runs from 0 to 40 until c and from 40 to 100
  // after it. For c 0.25 and f 0.625 that is 40 + 60 x 0.375 / 0.75 = 70 at speed 80; for c 0.75
  // and f 0.375 it is 40 x 0.375 / 0.75 = 20 at speed 53.3.
  for (const Case& c : cases) {
    RecordMaker a, b;
    a.withPuck = b.withPuck = true;
    a.puck = PuckAt(0, 0, -1.0f);
    b.puck = PuckAt(100, 0, c.contact, {40, 0, 0});
    const std::vector<uint8_t> ra = a.Make(), rb = b.Make();
    ChoreoRecordIndex index;
    ASSERT_TRUE(CHOREO_IndexRecord(rb.data(), static_cast<int>(rb.size()), index));
    ChoreoPuck stored;
    CHOREO_ReadPuck(rb.data() + index.offset[46], stored);
    ChoreoFrame frame;
    Build(ra, rb, c.f, frame);
    const ChoreoPose& p = frame.pose[46];
    EXPECT_EQ(p.branch, c.branch) << c.contact;
    // The contact value is kept in 127ths: the expectations use the stored one.
    const float s = stored.contactValue;
    // The table's figures hold for the straight branch; the other two are worked out again from s,
    // because 0.5 is 63.5/127 and cannot be stored exactly.
    float x = c.x, vx = c.vx;
    if (c.branch == CHOREO_PUCK_FROM_CONTACT) {
      x = 40.0f + 60.0f * (c.f - s) / (1.0f - s);
      vx = 60.0f / (1.0f - s);
    } else if (c.branch == CHOREO_PUCK_TO_CONTACT) {
      x = 40.0f * c.f / s;
      vx = 40.0f / s;
    }
    EXPECT_NEAR(p.position.x, x, 1e-3f) << c.contact;
    EXPECT_NEAR(p.velocity.x, vx, 1e-3f) << c.contact;
  }
}

TEST(ChoreoFrame, AContactExactlyAtTheFractionComesFromTheContactPoint) {
  // 64/127 is stored exactly, so c equals f to the bit.
  RecordMaker a, b;
  a.withPuck = b.withPuck = true;
  a.puck = PuckAt(0, 0, -1.0f);
  b.puck = PuckAt(100, 0, 64.0f / 127.0f, {40, 0, 0});
  ChoreoFrame frame;
  Build(a.Make(), b.Make(), 64.0f / 127.0f, frame);
  EXPECT_EQ(frame.pose[46].branch, CHOREO_PUCK_FROM_CONTACT);
  EXPECT_NEAR(frame.pose[46].position.x, 40.0f, 1e-4f);
}

TEST(ChoreoFrame, AnimationsAdvanceByTheFractionWithinTheirRules) {
  ChoreoAnim looping{10, 30, 29.5f, 2.0f, true, false, 0.0f, 0.0f};
  ChoreoAnimPlay p = CHOREO_AnimAt(looping, true, false, 0.5f);
  EXPECT_FLOAT_EQ(p.time, 0.5f) << "30.5 wraps back by one length";
  EXPECT_EQ(p.playFlags, CHOREO_PLAY_MIRRORED | CHOREO_PLAY_LOOPING);
  ChoreoAnim frozen{10, 30, 5.0f, 0.0f, false, true, 0.0f, 0.0f};
  p = CHOREO_AnimAt(frozen, false, false, 0.5f);
  // A frozen animation keeps its time, and its stored rate of 0 comes back as 1 with the flag
  // CHOREO_PLAY_NO_RATE.
  EXPECT_FLOAT_EQ(p.time, 5.0f);
  EXPECT_FLOAT_EQ(p.rate, 1.0f);
  EXPECT_EQ(p.playFlags, CHOREO_PLAY_NO_RATE);
  ChoreoAnim nearEnd{10, 30, 29.5f, 1.0f, false, false, 4.0f, 0.5f};
  p = CHOREO_AnimAt(nearEnd, false, true, 0.5f);
  // 29.5 + 0.5 would reach the length of 30 exactly, so the time is held at 29.5. The weight is
  // 0.5 + 0.5 / 4 = 0.625.
  EXPECT_FLOAT_EQ(p.time, 29.5f) << "a non-looping layer stops short of its length";
  EXPECT_FLOAT_EQ(p.weight, 0.625f) << "blending in: + f / blend-in length";
  ChoreoAnim silent{10, 30, 1.0f, 1.0f, false, false, 0.0f, 0.0f};
  EXPECT_FLOAT_EQ(CHOREO_AnimAt(silent, false, true, 0.5f).weight, -1.0f);
  EXPECT_FLOAT_EQ(CHOREO_AnimAt(silent, false, true, 0.0f).time, 1.0f) << "f = 0 does not advance";
}

TEST(ChoreoFrame, LayersPlayFromTheLastToTheFirst) {
  ChoreoFigure f = FigureAt(4, 0, 0, 0);
  f.layerCount = 3;
  for (int i = 0; i < 3; ++i) f.layers[i] = {100 + i, 50, 1.0f, 1.0f, false, false, 0.0f, 1.0f};
  RecordMaker a;
  a.figures = {f};
  ChoreoFrame frame;
  Build(a.Make(), a.Make(), 0.0f, frame);
  ASSERT_EQ(frame.pose[4].animCount, 3);
  EXPECT_EQ(frame.pose[4].anims[0].id, 102);
  EXPECT_EQ(frame.pose[4].anims[2].id, 100);
}

TEST(ChoreoFrame, ARefusedRecordHidesTheFrame) {
  RecordMaker a;
  a.figures = {FigureAt(4, 0, 0, 0)};
  std::vector<uint8_t> good = a.Make(), bad = good;
  // This overwrites the first byte of the first chunk. One bad record is enough to hide
  // everything: figure 4 is not shown even from the good one.
  bad[0] = 9;
  ChoreoFrame frame;
  Build(good, bad, 0.5f, frame);
  EXPECT_TRUE(frame.refused);
  EXPECT_EQ(frame.pose[4].presence, CHOREO_IN_NEITHER);
}

TEST(ChoreoFrame, AMissingRecordHoldsNoHandle) {
  RecordMaker a;
  a.figures = {FigureAt(4, 30, 40, 0)};
  const std::vector<uint8_t> record = a.Make();
  ChoreoFrame frame;
  // A null record of size 0 counts as an empty one, not as a bad one, so the figures of A are
  // still shown.
  CHOREO_BuildFrame(record.data(), static_cast<int>(record.size()), nullptr, 0, 0.5f, kRink, frame);
  EXPECT_FALSE(frame.refused);
  EXPECT_EQ(frame.pose[4].presence, CHOREO_IN_A);
  EXPECT_FLOAT_EQ(frame.pose[4].position.x, 30.0f);
}

TEST(ChoreoFrame, RandomPairsMatchADoublePrecisionModel) {
  std::mt19937 rng(7115);
  std::uniform_real_distribution<float> pos(-4000.0f, 4000.0f), angle(0.0f, 6.28f), unit(0.0f, 1.0f);
  for (int round = 0; round < 300; ++round) {
    RecordMaker a, b;
    for (int handle = 0; handle < 44; ++handle) {
      // Each handle is left out of a record about one time in three, so about four in nine handles
      // are in both and get compared.
      if (rng() % 3 != 0) a.figures.push_back(FigureAt(handle, pos(rng), pos(rng), angle(rng)));
      if (rng() % 3 != 0) b.figures.push_back(FigureAt(handle, pos(rng), pos(rng), angle(rng)));
    }
    const std::vector<uint8_t> ra = a.Make(), rb = b.Make();
    const float f = unit(rng);
    ChoreoFrame frame;
    Build(ra, rb, f, frame);
    ChoreoRecordIndex ia, ib;
    ASSERT_TRUE(CHOREO_IndexRecord(ra.data(), static_cast<int>(ra.size()), ia));
    ASSERT_TRUE(CHOREO_IndexRecord(rb.data(), static_cast<int>(rb.size()), ib));
    for (int handle = 0; handle < 44; ++handle) {
      if (handle == 41 || ia.offset[handle] < 0 || ib.offset[handle] < 0) continue;
      // The figures are read back from the records, since stored angles are rounded and the model
      // must start from the same numbers as the frame.
      ChoreoFigure fa, fb;
      CHOREO_ReadFigure(ra.data() + ia.offset[handle], ia.bytes[handle], fa);
      CHOREO_ReadFigure(rb.data() + ib.offset[handle], ib.bytes[handle], fb);
      const double x = fa.x + (double(fb.x) - fa.x) * f;
      // The tolerance grows with the distance from 0: 0.001 at the centre and about 1 at x 1000.
      EXPECT_NEAR(frame.pose[handle].position.x, x, 1e-3 * (1.0 + std::fabs(x)));
      // The shorter way round, in double precision.
      double gap = std::fmod(double(fb.facing) - fa.facing + 3.0 * 3.141592653589793, 2.0 * 3.141592653589793) -
                   3.141592653589793;
      double want = std::fmod(fa.facing + gap * f + 2.0 * 3.141592653589793, 2.0 * 3.141592653589793);
      double got = frame.pose[handle].facing;
      // Folds the difference into -pi to pi before taking its size, so a got of 0.00001 and a want
      // of 6.28318 count as close and not as a full turn apart. Adding 3 pi keeps fmod's argument
      // positive, as its result takes the sign of the argument.
      double diff = std::fabs(std::fmod(got - want + 3.0 * 3.141592653589793, 2.0 * 3.141592653589793) -
                              3.141592653589793);
      EXPECT_LT(diff, 1e-4) << handle << " f " << f;
    }
  }
}
