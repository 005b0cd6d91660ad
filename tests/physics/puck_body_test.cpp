/*
 * Checks how a CPuckBody turns the start and end of a frame into a swept ray and a velocity, and
 * how contacts along that sweep change its motion. Contacts are drawn from the GeomLib pool, which
 * the fixture sets up for each test. ResolveContacts empties the puck's list back into the pool
 * and changes the velocity at once, but the shift in position waits for ApplyCorrection.
 */
#include <gtest/gtest.h>

#include "physics/physics_body.h"
#include "physics_fixture.h"

namespace {

using namespace GEOMLIB;

class PuckBody : public PhysicsFixture {
 protected:
  // A contact of the puck with a plane of normal n at the given time.
  CContact* contact(float time, Vector3 n, const CGeomMaterial* other) {
    CContact* c = GeomLib()->NewContact();
    c->time = time;
    c->plane = {n.x, n.y, n.z, 0};
    c->materialA = PuckMaterial();
    c->materialB = other;
    return c;
  }
};

TEST_F(PuckBody, TheCentreNeverGoesBelowOneRadiusAboveTheIce) {
  const struct {
    float startY, endY, wantStart, wantEnd;
  } cases[] = {{0, 0, 6, 6}, {-3, 2, 6, 6}, {6, 6, 6, 6}, {20, 1, 20, 6}, {1, 30, 6, 30}};
  for (const auto& c : cases) {
    CPuckBody puck;
    // Both ends are raised to 6 independently: a start of 20 stays while an end of 1 becomes 6.
    puck.SetContactFrame({0, c.startY, 0}, {10, c.endY, 0});
    EXPECT_EQ(puck.startPosition.y, c.wantStart) << c.startY;
    EXPECT_EQ(puck.Position().y, c.wantEnd) << c.endY;
    EXPECT_EQ(puck.ray.worldOrigin.y, c.wantStart);
    EXPECT_NEAR(puck.ray.worldEnd.y, c.wantEnd, 1e-4f);
  }
}

TEST_F(PuckBody, ThePuckSweepsItsFrameAndAStillPuckSweepsAThousandth) {
  CPuckBody puck;
  EXPECT_EQ(puck.ray.radius, 6.0f);
  EXPECT_STREQ(puck.ray.material->name, "Puck");
  puck.SetContactFrame({0, 6, 0}, {30, 6, 40});
  // The motion (30, 0, 40) has length 50.
  EXPECT_EQ(puck.ray.length, 50.0f);
  EXPECT_EQ(puck.Velocity().x, 30.0f) << "the velocity is the frame's motion";
  EXPECT_EQ(puck.Current().speed, 50.0f);
  puck.SetContactFrame({5, 6, 5}, {5, 6, 5});
  // The minimum length applies to the ray only; the speed of a still puck remains 0.
  EXPECT_EQ(puck.ray.length, 0.001f);
  EXPECT_EQ(puck.Current().speed, 0.0f);
}

// Expected velocities by hand from the response rule: materials (friction,
// restitution) multiply with the puck's (1, 1); speeds of 8 or less bounce
// fully and slide freely.
TEST_F(PuckBody, TheResponseBouncesAndRubsByTheMaterialsAboveTheThresholds) {
  static const CGeomMaterial net = {"NetMesh", 0.3f, 0.06f};
  const struct {
    const char* what;
    Vector3 v;
    bool scaleByTime;
    float time, minFactor;
    Vector3 want;
  } cases[] = {
      {"slow head-on bounces fully", {0, 0, -5}, false, 0, 0, {0, 0, 5}},
      {"exactly 8 still bounces fully", {0, 0, -8}, false, 0, 0, {0, 0, 8}},
      {"fast head-on keeps the restitution", {0, 0, -100}, false, 0, 0, {0, 0, 6}},
      {"slow sliding keeps its tangent", {5, 0, -100}, false, 0, 0, {5, 0, 6}},
      {"fast sliding loses the friction", {50, 0, -100}, false, 0, 0, {35, 0, 6}},
      // h = 0.2 + 0.8 * 0.5 = 0.6: the restitution stays 0.06, the friction rises to 1 - h = 0.4.
      {"scaled by time", {50, 0, -100}, true, 0.5f, 0.2f, {30, 0, 6}},
      // h = 0.01: the restitution is lowered to 0.01, the friction rises to 0.99.
      {"early and scaled", {50, 0, -100}, true, 0.0f, 0.01f, {0.5f, 0, 1}},
  };
  for (const auto& c : cases) {
    CContact* found = contact(c.time, {0, 0, 1}, &net);
    // Must come before ContactResponse, which works from the velocity stored here. The normal
    // speed is signed: negative means approaching.
    ContactSetRelativeVelocity(*found, c.v);
    EXPECT_EQ(found->normalSpeed, c.v.z) << c.what;
    // The threshold is applied to normal and tangent separately. At (50, 0, -100) the normal gives
    // 100 * 0.06 = 6 and the tangent 50 * (1 - 0.3) = 35. With time scaling, h = minFactor + (1 -
    // minFactor) * time caps the restitution and 1 - h is the least friction.
    const Vector3 got = ContactResponse(*found, c.scaleByTime, c.minFactor);
    EXPECT_NEAR(got.x, c.want.x, 1e-4f) << c.what;
    EXPECT_NEAR(got.y, c.want.y, 1e-4f) << c.what;
    EXPECT_NEAR(got.z, c.want.z, 1e-4f) << c.what;
  }
}

TEST_F(PuckBody, OnlyTheEarliestContactIsAnsweredAndThePuckGoesBackToIt) {
  static const CGeomMaterial boards = {"Boards", 0.1f, 0.8f};
  static const CGeomMaterial glass = {"Glass", 0.1f, 0.2f};
  CPuckBody puck;
  puck.SetContactFrame({0, 6, 0}, {100, 6, 0});
  puck.contacts.Insert(contact(0.7f, {-1, 0, 0}, &glass));  // later: not answered
  puck.contacts.Insert(contact(0.2f, {-1, 0, 0}, &boards));
  puck.contacts.Insert(contact(0.1f, {1, 0, 0}, &boards));  // the puck moves away from it: dropped
  // The boards at 0.2 turn 100 into -100 * 0.8 = -80; the glass would have given -20. The
  // remaining 0.8 of the 100 travelled becomes a correction of -80.
  puck.ResolveContacts(false, 0);
  EXPECT_EQ(puck.contacts.count, 0);
  EXPECT_EQ(GeomLib()->ContactsInUse(), 0) << "every contact went back";
  EXPECT_NEAR(puck.Velocity().x, -80.0f, 1e-4f);
  EXPECT_EQ(puck.Position().x, 100.0f) << "the correction waits for ApplyCorrection";
  puck.ApplyCorrection();
  EXPECT_NEAR(puck.Position().x, 20.0f, 1e-4f) << "back by 0.8 of the step";
  EXPECT_EQ(puck.correction.x, 0.0f);
}

TEST_F(PuckBody, CorrectionsPushingOneWayKeepTheLargestAndOpposingOnesAdd) {
  const struct {
    float first, second, want;
  } cases[] = {{2, 5, 5}, {5, 2, 5}, {-2, -5, -5}, {0, -3, -3}, {2, -5, -3}, {-4, 1, -3}};
  for (const auto& c : cases) {
    CPhysicsBody body;
    body.AccumulateCorrection({c.first, 0, 0}, 1.0f);
    // The value is doubled and weighted by 0.5, so the weight must be applied before the two are
    // merged: 2 then 5 keeps 5, while 2 then -5 adds to -3.
    body.AccumulateCorrection({c.second * 2, 0, 0}, 0.5f);
    EXPECT_EQ(body.correction.x, c.want) << c.first << ", " << c.second;
  }
}

}  // namespace
