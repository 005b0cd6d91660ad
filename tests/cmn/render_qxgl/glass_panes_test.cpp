// Glass panes: pane-box files, the break panes' normals and piece placements,
// the nearest pane and where a break starts, the stencil panes' ends and
// headings, and hostile pane-box files.
#include "cmn/render_qxgl/glass_panes.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <vector>

#include "arena_writer.h"

namespace {

using Bytes = std::vector<uint8_t>;

Bytes PaneFile(const std::vector<tools::PaneBoxSpec>& boxes) {
  Bytes out;
  tools::writePaneBoxes(boxes, &out);
  return out;
}

tools::PaneBoxSpec Box(float x0, float y0, float z0, float x1, float y1, float z1) {
  return {{x0, y0, z0}, {x1, y1, z1}};
}

std::vector<PaneBox> Read(const Bytes& file) {
  std::vector<PaneBox> boxes;
  EXPECT_TRUE(GLASS_ReadPaneBoxes(file.data(), file.size(), &boxes));
  return boxes;
}

// Five panes side by side along the north end, x from -500 to 500.
CGlassBreakModel NorthModel(int parts = 5) {
  std::vector<tools::PaneBoxSpec> specs;
  for (int i = 0; i < 5; ++i) specs.push_back(Box(-500.0f + 200 * i, 0, 3990, -300.0f + 200 * i, 200, 4010));
  return CGlassBreakModel::Build(Read(PaneFile(specs)), parts, {-500, 0, 3000, 1}, {500, 300, 4100, 1},
                                 {100, 100, 10});
}

TEST(GlassPanes, ReadsTheBoxesTheWriterWrites) {
  const std::vector<PaneBox> boxes = Read(PaneFile({Box(1, 2, 3, 4, 5, 6), Box(-1, -2, -3, 0.5f, 0.25f, 7)}));
  ASSERT_EQ(boxes.size(), 2u);
  EXPECT_EQ(boxes[1].min.z, -3.0f);
  EXPECT_EQ(boxes[1].max.y, 0.25f);
  EXPECT_EQ(boxes[0].max.x, 4.0f);
}

TEST(GlassPanes, RefusesACountBeyondTheFile) {
  Bytes file = PaneFile({Box(1, 2, 3, 4, 5, 6)});
  std::vector<PaneBox> boxes;
  for (uint32_t count : {2u, 0xffffffffu, 0x0aaaaaabu}) {
    std::memcpy(file.data(), &count, 4);
    EXPECT_FALSE(GLASS_ReadPaneBoxes(file.data(), file.size(), &boxes)) << count;
  }
  EXPECT_FALSE(GLASS_ReadPaneBoxes(file.data(), 3, &boxes));
  EXPECT_FALSE(GLASS_ReadPaneBoxes(nullptr, 0, &boxes));
}

TEST(GlassPanes, BreakPaneNormalRotationAndPlacement) {
  const struct {
    tools::PaneBoxSpec box;
    Vector3 normal;  // before normalising
  } cases[] = {
      // North end, centre x positive: points south, x turned over.
      {Box(100, 0, 4000, 300, 200, 4010), {-10, 0, -200}},
      // North end, centre x negative: not turned over.
      {Box(-300, 0, 4000, -100, 200, 4010), {10, 0, -200}},
      // South end, centre x negative: points north, x turned over.
      {Box(-300, 0, -4010, -100, 200, -4000), {10, 0, 200}},
      // West side (x positive), centre z negative: points toward -x.
      {Box(2000, 0, -300, 2010, 200, -100), {-200, 0, 10}},
  };
  const Vector3 extent{50, 100, 4};
  for (const auto& t : cases) {
    std::vector<PaneBox> boxes = Read(PaneFile({t.box}));
    const CGlassPane pane = GLASS_BuildBreakPane(boxes[0], 3, extent);
    const double length = std::sqrt(t.normal.x * t.normal.x + t.normal.z * t.normal.z);
    Matrix3 m;
    pane.rotation.ToMatrix3(m);
    EXPECT_NEAR(m(2, 0), t.normal.x / length, 1e-5) << t.box.min[0];
    EXPECT_NEAR(m(2, 2), t.normal.z / length, 1e-5) << t.box.min[0];
    EXPECT_NEAR(m(1, 1), 1.0, 1e-5);
    // Row 0 is up x normal.
    EXPECT_NEAR(m(0, 0), t.normal.z / length, 1e-5);
    EXPECT_NEAR(m(0, 2), -t.normal.x / length, 1e-5);
    const double dx = t.box.max[0] - t.box.min[0], dz = t.box.max[2] - t.box.min[2];
    EXPECT_NEAR(pane.scale.x, std::sqrt(dx * dx + dz * dz) / 50.0, 1e-4);
    EXPECT_NEAR(pane.scale.y, 2.0, 1e-6);
    EXPECT_EQ(pane.scale.z, 1.0f);
    EXPECT_EQ(pane.translation.x, (t.box.min[0] + t.box.max[0]) / 2);
    EXPECT_EQ(pane.translation.y, 0.0f);
    EXPECT_EQ(pane.centre.y, 100.0f);
    EXPECT_EQ(pane.part, 3);
  }
}

TEST(GlassPanes, NearestPaneAndWhereABreakStarts) {
  const std::vector<CGlassBreakModel> models{NorthModel()};
  const struct {
    Vector4 point;
    int nearest;
    bool breaks;
    bool breakable;
  } cases[] = {
      {{0, 100, 4000, 1}, 2, true, true},
      {{-250, 100, 3800, 1}, 1, true, true},
      {{-450, 100, 4000, 1}, 0, true, false},   // first pane: animated, not breakable
      {{450, 100, 4000, 1}, 4, true, false},    // last pane
      {{0, 100, 3400, 1}, -1, false, false},    // in the box, 600 from every pane
      {{0, 100, 3520, 1}, 2, true, true},       // 478 away: within reach
      {{0, 100, 5000, 1}, -1, false, false},    // outside the model's box
      {{-300, 100, 4000, 1}, 0, true, false},   // on the edge of panes 0 and 1: the lower
  };
  for (const auto& t : cases) {
    if (models[0].Contains(t.point)) {
      EXPECT_EQ(models[0].NearestPane(t.point), t.nearest) << t.point.x << " " << t.point.z;
    }
    int model = -1, pane = -1;
    EXPECT_EQ(GLASS_ChooseBreak(models, t.point, &model, &pane), t.breaks) << t.point.x << " " << t.point.z;
    if (t.breaks) {
      EXPECT_EQ(model, 0);
      EXPECT_EQ(pane, t.nearest);
    }
    EXPECT_EQ(GLASS_IsOnBreakablePane(models, t.point), t.breakable) << t.point.x << " " << t.point.z;
  }
}

TEST(GlassPanes, APaneWhoseProjectionMissesIsNeverNearest) {
  const Vector4 min{0, 0, 0, 1}, max{100, 100, 0, 1};
  EXPECT_EQ(GLASS_PaneDistance(min, max, {-1, 0, 5, 1}), GLASS_PANE_MISSED);
  EXPECT_EQ(GLASS_PaneDistance(min, max, {101, 0, 5, 1}), GLASS_PANE_MISSED);
  EXPECT_FLOAT_EQ(GLASS_PaneDistance(min, max, {50, 0, -7, 1}), 7.0f);
}

TEST(GlassPanes, AModelUsesTheSmallerOfItsBoxesAndItsParts) {
  EXPECT_EQ(NorthModel(3).PaneCount(), 3);
  EXPECT_EQ(NorthModel(9).PaneCount(), 5);
  EXPECT_EQ(NorthModel(0).NearestPane({0, 100, 4000, 1}), -1);
}

TEST(GlassPanes, StencilPaneEndsNormalAndHeading) {
  const struct {
    tools::PaneBoxSpec box;
    Vector3 first, second;
    double heading;
  } cases[] = {
      // North side: x grows from the first end to the second.
      {Box(-500, 0, 4000, 500, 300, 4000), {-500, 0, 4000}, {500, 0, 4000}, 0.0},
      // South side (centre z negative): x falls.
      {Box(-500, 0, -4000, 500, 300, -4000), {500, 0, -4000}, {-500, 0, -4000}, M_PI},
      // West side (centre x positive, z 0): z falls.
      {Box(2000, 0, -1000, 2000, 300, 1000), {2000, 0, 1000}, {2000, 0, -1000}, M_PI / 2},
      // A northwest corner pane.
      {Box(1000, 0, 3000, 2000, 300, 4000), {1000, 0, 4000}, {2000, 0, 3000}, M_PI / 4},
  };
  for (const auto& t : cases) {
    const CGlassPaneStencil pane = GLASS_BuildStencilPane(Read(PaneFile({t.box}))[0], 0);
    EXPECT_EQ(pane.firstEnd.x, t.first.x);
    EXPECT_EQ(pane.firstEnd.z, t.first.z);
    EXPECT_EQ(pane.secondEnd.x, t.second.x);
    EXPECT_EQ(pane.secondEnd.z, t.second.z);
    const double dx = t.second.x - t.first.x, dz = t.second.z - t.first.z, l = std::hypot(dx, dz);
    // up x D = (D.z, 0, -D.x): toward the rink's centre.
    EXPECT_NEAR(pane.normal.x, dz / l, 1e-6);
    EXPECT_NEAR(pane.normal.z, -dx / l, 1e-6);
    EXPECT_NEAR(pane.heading, t.heading, 1e-5) << t.box.min[0];
    EXPECT_LT(pane.normal.x * pane.centre.x + pane.normal.z * pane.centre.z, 0.0f);
  }
}

}  // namespace
