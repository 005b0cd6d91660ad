/*
 * Checks the heading predictions kept for world objects and the lead point taken from the puck
 * predictor. Most tests place objects through the motion fixture, run a prediction and compare its
 * target, travel and predicted headings and its valid flag. Others cover the update over all
 * objects, a snapshot round trip, and the choice of a predicted puck slot from distance and
 * headings.
 */
#include "cmn/ai/prediction/ai_prediction.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>

#include "cmn/ai/motion_fixture.h"
#include "cmn/ai/prediction/puck_predictor.h"
#include "cmn/ai/puck/puck_trajectory.h"

namespace {

constexpr float kPiF = 3.14159265f;

class Prediction : public MotionWorld {};

// Headings are atan2(dx, dz), so 0 points along +z and pi / 2 along +x. The limit is strict and
// both axes must pass: (47, 47) keeps the facing, while (30, 48) turns to the target because dz
// reaches 48.
TEST_F(Prediction, TheTargetHeadingIsTheFacingWithin48OfTheTargetOnBothAxes) {
  struct Row {
    float dx, dz;
    float target;  // heading to the target; -1: the facing
  };
  const Row rows[] = {{47, 47, -1}, {-47.9f, 0, -1}, {48, 0, kPiF / 2}, {0, -100, kPiF}, {30, 48, std::atan2(30.0f, 48.0f)}};
  for (const Row& row : rows) {
    Place(5, 100, 200, 1.0f);
    Tact(5).fields.target = {100 + row.dx, 0, 200 + row.dz};
    CAIPrediction& p = Object(5).prediction;
    p.Set(CAIPrediction::kModeObject);
    // A negative target can stand for the facing because the real headings in these rows are all
    // zero or more.
    const float expected = row.target < 0 ? 1.0f : row.target;
    EXPECT_NEAR(p.fields.targetHeading.Value(), expected, 1e-5f) << row.dx << "," << row.dz;
    EXPECT_EQ(p.fields.predictedHeading.Value(), p.fields.targetHeading.Value());
    EXPECT_EQ(p.fields.valid, 1);
  }
}

// The switch comes at a speed of 0.1 inclusive: 0.09 still gives the facing 1.0, and 0.1 gives the
// travel heading 2.0.
TEST_F(Prediction, TheTravelHeadingIsTheFacingUntilTheObjectMoves) {
  struct Row {
    float speed;
    float travel;
  };
  for (const Row& row : {Row{0.0f, 1.0f}, Row{0.09f, 1.0f}, Row{0.1f, 2.0f}, Row{12.0f, 2.0f}}) {
    Place(7, 0, 0, 1.0f);
    Traj(7).SetSpeedAndHeading(row.speed, CAngle(2.0f));
    Object(7).prediction.Set(CAIPrediction::kModeObject);
    EXPECT_FLOAT_EQ(Object(7).prediction.fields.travelHeading.Value(), row.travel) << row.speed;
  }
}

// An owner of -1 means nobody carries the puck, so its own heading 0.5 counts; with owner 3 all
// three headings become that skater's 2.5.
TEST_F(Prediction, ThePucksPredictionFollowsItsCarrierOrItsOwnHeading) {
  tPuck* puck = AI_GetPuck();
  PUCKTRJ_Get()->SetSpeedAndHeading(10.0f, CAngle(0.5f));
  Traj(3).SetSpeedAndHeading(10.0f, CAngle(2.5f));
  struct Row {
    int owner;
    float heading;
  };
  for (const Row& row : {Row{-1, 0.5f}, Row{3, 2.5f}}) {
    puck->puck.owner = row.owner;
    puck->prediction.Set(CAIPrediction::kModePuck);
    EXPECT_FLOAT_EQ(puck->prediction.fields.targetHeading.Value(), row.heading) << row.owner;
    EXPECT_FLOAT_EQ(puck->prediction.fields.travelHeading.Value(), row.heading) << row.owner;
    EXPECT_FLOAT_EQ(puck->prediction.fields.predictedHeading.Value(), row.heading) << row.owner;
    EXPECT_EQ(puck->prediction.fields.valid, 1);
  }
}

TEST_F(Prediction, TheFrameUpdatePredictsPlayersOnTheIceAndThePuckAndClearsTheRest) {
  // Everything starts out valid, so a 0 afterwards proves the update cleared the object and did
  // not merely skip it.
  for (int handle = 0; handle < AI_WORLD_OBJECTS; ++handle) Object(handle).prediction.fields.valid = 1;
  // Presence 2 gets a skater predicted; presence 1 gets the prediction cleared.
  SKATER_Get(2)->presence = 2;
  SKATER_Get(4)->presence = 1;
  AIPRED_UpdateAll();
  struct Row {
    int handle;
    uint8_t valid;
  };
  for (const Row& row : {Row{2, 1}, Row{4, 0}, Row{AI_REFEREE, 0}, Row{AI_COACH_0, 0}, Row{AI_NET_1, 0}, Row{AI_PUCK, 1}})
    EXPECT_EQ(Object(row.handle).prediction.fields.valid, row.valid) << row.handle;
}

TEST_F(Prediction, ASnapshotRestoresThePredictionByteForByte) {
  CAIPrediction& p = Object(9).prediction;
  // Three different headings make a swapped or dropped field show up in the comparison.
  p.fields = {1, {}, CAngle(0.25f), CAngle(1.5f), CAngle(3.0f)};
  const AIPredictionFields kept = p.fields;
  CDesyncChecker stream(256, 2);
  stream.SetMode(CDesyncChecker::kWrite, nullptr);
  ASSERT_TRUE(p.DumpState(&stream));
  // Wipes the live fields between writing and reading, so a read that restored nothing could not
  // pass.
  p.Set(CAIPrediction::kModeCleared);
  stream.SetMode(CDesyncChecker::kRead, nullptr);
  ASSERT_TRUE(p.DumpState(&stream));
  EXPECT_EQ(std::memcmp(&p.fields, &kept, sizeof kept), 0);
}

// The step is the distance x 0.01, capped at 60, times the cosine of half the heading difference,
// cut toward zero. At 9000 with headings 0.4 apart that is 60 x 0.980 = 58.8, so step 58.
TEST_F(Prediction, TheLeadPointLooksAheadByDistanceAndHowFarTheHeadingsDiffer) {
  CPuckPredictor* predictor = PUCKPRED_Get();
  ASSERT_NE(predictor, nullptr);
  // Each slot carries its own index as x, so the returned point tells which slot was read; the
  // height 3 shows whether the height was kept.
  for (int i = 0; i < CPuckPredictor::kSlots; ++i) predictor->positions[i] = {static_cast<float>(i), 3, 0};
  struct Row {
    float distance;
    float headingB;  // A heads along 0
    int step;
  };
  const Row rows[] = {{3000, 0, 30},                  // 0.01 x 3000
                      {3000, kPiF, 0},                // opposite headings: cos(pi / 2)
                      {3000, 1.0f, 26},               // cos(0.5) x 30 = 26.3
                      {5999, 0, 59},                  // 59.99 toward zero
                      {6000, 0, 60},                  // 60 from 6000 on
                      {9000, 0.4f, 58}};              // cos(0.2) x 60 = 58.8
  for (const Row& row : rows) {
    Place(1, 0, 0, 0.0f);
    Place(21, 0, row.distance, row.headingB);
    const PuckLeadPoint lead = PUCKPRED_GetLeadPoint(Object(1), Object(21), true);
    EXPECT_EQ(lead.step, row.step) << row.distance << " " << row.headingB;
    // The step itself may reach 60, but the slots end at 59, so the point comes from the last one.
    EXPECT_EQ(lead.point.x, static_cast<float>(std::min(row.step, 59))) << row.distance;
    EXPECT_EQ(lead.point.y, 3.0f);
    // A lies straight behind B's position (heading pi from B).
    EXPECT_NEAR(lead.relativeAngle.Value(), CAngle(kPiF - row.headingB).Value(), 1e-5f) << row.distance;
  }
  // With the last argument false the point is put on the ice, whatever height the slot holds.
  EXPECT_EQ(PUCKPRED_GetLeadPoint(Object(1), Object(21), false).point.y, 0.0f);
}

}  // namespace
