/*
 * Checks the lens, blur and copying of camera trajectories, two small helpers and the release of
 * the loading screen's trajectories. Lens channels are value and rate pairs; EvaluateLens turns
 * them into the field of view and blur fields, so a test sets channels, evaluates at a time and
 * reads the results.
 */
#include "camera/camera_path.h"

#include <cmath>
#include <limits>
#include <memory>

#include <gtest/gtest.h>

#include "camera_memory.h"

namespace {

struct PathDeleter {
  void operator()(CCamTrajectory* path) const { delete path; }
};
using PathPtr = std::unique_ptr<CCamTrajectory, PathDeleter>;

PathPtr NewPath() {
  // Creation needs this category, and opening it again does nothing, so the tests can run in any
  // order or alone.
  CAMTEST_OpenScriptsCategory();
  return PathPtr(CCamTrajectory::Create(sizeof(CCamTrajectory)));
}

TEST(CamPath, ZoomGivesTheFieldOfViewOfTheNearestEnd) {
  PathPtr path = NewPath();
  ASSERT_NE(path, nullptr);
  const struct {
    // Zoom is clamped to 0 to 1 and does not blend the two ends linearly: 0.5 gives 0.2026, well
    // below their average of about 0.4238.
    float zoom, fov;
  } cases[] = {{-1.0f, 0.8345f}, {0.0f, 0.8345f}, {0.5f, 0.2025962f}, {1.0f, 0.013025f}, {2.0f, 0.013025f}};
  for (const auto& c : cases) {
    path->lens[LENS_ZOOM] = {c.zoom, 0.0f};
    path->EvaluateLens(0.7f);
    EXPECT_NEAR(path->fov, c.fov, 2e-6f) << c.zoom;
  }
  path->lens[LENS_ZOOM] = {0.0f, 2.0f};
  path->EvaluateLens(0.5f);
  EXPECT_NEAR(path->fov, 0.013025f, 2e-6f) << "value + rate x t";
}

// Far blur needs a distance at or beyond the focus; near blur needs one above 0 and no greater
// than the focus. One path serves all rows, so an off row also shows that the previous row's
// distances are cleared.
TEST(CamPath, BlurNeedsAFocusAndTheRightSideOfIt) {
  const struct {
    float focus, far, near;
    bool farOn, nearOn;
  } cases[] = {{0.0f, 500.0f, 100.0f, false, false},  {-10.0f, 500.0f, 100.0f, false, false},
               {300.0f, 300.0f, 300.0f, true, true},   {300.0f, 299.0f, 301.0f, false, false},
               {300.0f, 900.0f, 0.0f, true, false},    {300.0f, 900.0f, 50.0f, true, true}};
  PathPtr path = NewPath();
  ASSERT_NE(path, nullptr);
  for (const auto& c : cases) {
    path->lens[LENS_FOCUS] = {c.focus, 0.0f};
    path->lens[LENS_FAR] = {c.far, 0.0f};
    path->lens[LENS_NEAR] = {c.near, 0.0f};
    path->lens[LENS_STRENGTH] = {1.0f, 3.0f};
    path->EvaluateLens(1.0f);
    EXPECT_EQ(path->farBlurOn != 0, c.farOn) << c.focus << " " << c.far;
    EXPECT_EQ(path->nearBlurOn != 0, c.nearOn) << c.focus << " " << c.near;
    EXPECT_EQ(path->farBlurDistance, c.farOn ? c.far : 0.0f);
    EXPECT_EQ(path->nearBlurDistance, c.nearOn ? c.near : 0.0f);
    EXPECT_EQ(path->focusDistance, c.focus > 0 ? c.focus : 0.0f);
    EXPECT_EQ(path->blurStrength, 4.0f) << "not clamped";
  }
}

TEST(CamPath, CopyTakesTheKeysAndKeepsTheLens) {
  PathPtr a = NewPath(), b = NewPath();
  ASSERT_TRUE(a && b);
  a->lens[LENS_FOCUS] = {250.0f, 1.0f};
  b->lens[LENS_FOCUS] = {10.0f, 0.0f};
  b->keys[0] = {1.0f, 2.0f, 3.0f, 1.0f};
  a->CopyFrom(*b);
  // The keys arrive from the other path, but the focus stays 250 instead of becoming 10.
  EXPECT_EQ(a->keys[0].z, 3.0f);
  EXPECT_EQ(a->lens[LENS_FOCUS].value, 250.0f);
  a->StorePrevious();
  EXPECT_EQ(a->previousLens[LENS_FOCUS].value, 250.0f);
  a->Reset();
  EXPECT_EQ(a->lens[LENS_FOCUS].value, 0.0f);
  EXPECT_EQ(a->previousLens[LENS_FOCUS].rate, 0.0f);
}

TEST(CamPath, SmallHelpers) {
  Vector4 q{1.0f, -2.0f, 3.0f, 0.5f};
  // Source and result are the same object, so the conjugate has to work in place.
  EXPECT_EQ(QUAT_Conjugate(&q, &q), &q);
  EXPECT_EQ(q.x, -1.0f);
  EXPECT_EQ(q.y, 2.0f);
  EXPECT_EQ(q.z, -3.0f);
  EXPECT_EQ(q.w, 0.5f);
  const float nan = std::numeric_limits<float>::quiet_NaN();
  const struct {
    AnimControlState state;
    bool at;
  } cases[] = {{{1.5f, 1.5f}, true}, {{1.5f, 1.25f}, false}, {{nan, nan}, false}, {{nan, 1.0f}, false}, {{0.0f, -0.0f}, true}};
  // This is plain float equality: NaN does not equal even itself, and 0 equals -0.
  for (const auto& c : cases) EXPECT_EQ(ANIMSTATE_AtTarget(&c.state), c.at);
}

TEST(CamPath, LoadingScreenPartsAreReleasedAndCleared) {
  CAMTEST_OpenScriptsCategory();
  LoadScreenAnimParts& parts = LOADANIM_Get();
  parts.trajectories[0] = new CTrajectory;
  parts.trajectories[64] = new CTrajectory;
  // A derived trajectory among plain ones, with empty entries between them, must be released
  // through the base pointer as well.
  parts.trajectories[3] = CCamTrajectory::Create(0);
  LOADANIM_ReleaseParts();
  for (CTrajectory* trajectory : parts.trajectories) EXPECT_EQ(trajectory, nullptr);
  EXPECT_EQ(parts.parts, nullptr);
  // A second release finds only null entries and has to cope with them.
  LOADANIM_ReleaseParts();
}

}  // namespace
