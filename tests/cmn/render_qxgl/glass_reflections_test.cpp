// Glass reflections: modes, limits, budgets and stencil references; the
// mirror matrix against a reflection computed in double; which sections take
// a player and how many images a frame keeps.
#include "cmn/render_qxgl/glass_reflections.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <random>
#include <vector>

#include "lib/cmn/render_qxgl/render.h"
#include "platform/memory/memory.h"

namespace {

// Half the rink's width: the x of the west glass and, negated, of the east. It also goes to the
// manager's Setup, so the areas expected below are worked out from it.
constexpr float kW = 2550.0f;

// Sorts the two corners, so Run and Corner may walk in any direction; the floor is y 0 and the top
// 300.
PaneBox Box(float x0, float z0, float x1, float z1) {
  return {{std::min(x0, x1), 0, std::min(z0, z1)}, {std::max(x0, x1), 300, std::max(z0, z1)}};
}

// The bounds start inverted at plus and minus 1e9, so the first box replaces them and each later
// one can only widen them.
CGlassStencilModel Model(const std::vector<PaneBox>& boxes) {
  Vector4 lo{1e9f, 1e9f, 1e9f, 1}, hi{-1e9f, -1e9f, -1e9f, 1};
  for (const PaneBox& b : boxes) {
    lo = {std::min(lo.x, b.min.x), std::min(lo.y, b.min.y), std::min(lo.z, b.min.z), 1};
    hi = {std::max(hi.x, b.max.x), std::max(hi.y, b.max.y), std::max(hi.z, b.max.z), 1};
  }
  return CGlassStencilModel::Build(boxes, static_cast<int>(boxes.size()), lo, hi);
}

// A straight run of n panes from (x0, z0) to (x1, z1).
CGlassStencilModel Run(float x0, float z0, float x1, float z1, int n) {
  // Each pane takes an equal share of the run. North's five, from x -1550 to 1550, are 620 wide,
  // the first from -1550 to -930. Along an axis the boxes have no thickness.
  std::vector<PaneBox> boxes;
  for (int i = 0; i < n; ++i) {
    const float a = static_cast<float>(i) / n, b = static_cast<float>(i + 1) / n;
    boxes.push_back(Box(x0 + (x1 - x0) * a, z0 + (z1 - z0) * a, x0 + (x1 - x0) * b, z0 + (z1 - z0) * b));
  }
  return Model(boxes);
}

// Six panes round a corner of radius 1000 whose centre is (cx, cz).
CGlassStencilModel Corner(float cx, float cz, float sx, float sz) {
  // Each pane is the box round a 15 degree chord. The signs sx and sz pick the quarter: the panes
  // start at (cx, cz + sz * 1000) and end at (cx + sx * 1000, cz), where they meet the
  // neighbouring sides.
  std::vector<PaneBox> boxes;
  for (int i = 0; i < 6; ++i) {
    const double a = i * M_PI / 12, b = (i + 1) * M_PI / 12;
    boxes.push_back(Box(cx + sx * static_cast<float>(1000 * std::sin(a)), cz + sz * static_cast<float>(1000 * std::cos(a)),
                        cx + sx * static_cast<float>(1000 * std::sin(b)), cz + sz * static_cast<float>(1000 * std::cos(b))));
  }
  return Model(boxes);
}

// The order is a rule, as the kReflect constants index this list: north, then round by the corner
// and side at +x to the south and back along -x, with the bench last, 500 outside the -x side.
// Setup gets only a pointer, so no count would reveal a missing model.
std::vector<CGlassStencilModel> Rink() {
  const float l = 4800.0f, r = 1000.0f;
  return {Run(-(kW - r), l, kW - r, l, 5),        Corner(kW - r, l - r, 1, 1),
          Run(kW, l - r, kW, -(l - r), 8),        Corner(kW - r, -(l - r), 1, -1),
          Run(-(kW - r), -l, kW - r, -l, 5),      Corner(-(kW - r), -(l - r), -1, -1),
          Run(-kW, l - r, -kW, -(l - r), 8),      Corner(-(kW - r), l - r, -1, 1),
          Run(-kW - 500, 2000, -kW - 500, -2000, 3)};
}

class GlassReflection : public ::testing::Test {
 protected:
  // The models are a member declared before the manager, so they are destroyed after it and the
  // pointer given here holds for the manager's whole life.
  void Build(int detail) { manager.Setup(models.data(), kW, detail); }
  std::vector<CGlassStencilModel> models = Rink();
  GlassReflectionManager manager;
};

TEST(GlassReflectionRules, ModesLimitsBudgetsAndReferences) {
  // Detail and expected mode, taken on both sides of each step: 153 to 154 and 204 to 205.
  const int details[][2] = {{0, 0}, {153, 0}, {154, 1}, {204, 1}, {205, 2}, {255, 2}};
  for (const auto& d : details) EXPECT_EQ(GLASSREFL_Mode(d[0]), d[1]) << d[0];
  EXPECT_EQ(GLASSREFL_Limit(0), 0);
  EXPECT_EQ(GLASSREFL_Limit(1), 30);
  EXPECT_EQ(GLASSREFL_Limit(2), 50);
  // Mode, shadows drawn, images left. Mode 1 shares 60 with the shadows, so 30 shadows leave 30;
  // mode 2 has 50 whatever the shadows; mode 0 has none.
  const int budgets[][3] = {{1, 0, 60}, {1, 30, 30}, {1, 60, 0}, {0, 70, 0}, {2, 0, 50}, {2, 60, 50}};
  for (const auto& b : budgets) EXPECT_EQ(GLASSREFL_Budget(b[0], b[1]), b[2]) << b[0] << " " << b[1];
  // A reference grows by 2 up to 253, and anything that would pass it goes back to 1. Starting
  // from 1 it therefore stays odd.
  const int references[][2] = {{1, 3}, {251, 253}, {252, 1}, {253, 1}, {255, 1}};
  for (const auto& r : references) EXPECT_EQ(GLASSREFL_NextReference(r[0]), r[1]) << r[0];
}

TEST(GlassReflectionRules, MirrorMatrixAgainstAReflectionInDouble) {
  // The seed is fixed, so a failing trial number can be run again.
  std::mt19937 random(103);
  std::uniform_real_distribution<float> coordinate(-3000.0f, 3000.0f), along(-500.0f, 500.0f);
  for (int trial = 0; trial < 200; ++trial) {
    const PaneBox box = Box(coordinate(random), coordinate(random), coordinate(random), coordinate(random));
    const CGlassPaneStencil pane = GLASS_BuildStencilPane(box, 0);
    // A pane with nearly coincident ends has no dependable direction, hence no normal or heading
    // to compare.
    if (std::hypot(pane.secondEnd.x - pane.firstEnd.x, pane.secondEnd.z - pane.firstEnd.z) < 1.0f) continue;
    const Vector4 player{coordinate(random), along(random), coordinate(random), 1};
    const float c = GLASSREFL_Distance(player, pane.firstEnd, pane.normal);
    const double nx = pane.normal.x, nz = pane.normal.z, nl = std::hypot(nx, nz);
    // Positive on the side the normal points to. Dividing by the normal's length here keeps the
    // expected value independent of how exactly the pane's normal was scaled.
    const double signedDistance =
        ((player.x - pane.firstEnd.x) * nx + (player.z - pane.firstEnd.z) * nz) / nl;
    // The plane mirrored in: the pane's, or through the player when he stands behind it.
    const double px = signedDistance > 0 ? pane.firstEnd.x : player.x;
    const double pz = signedDistance > 0 ? pane.firstEnd.z : player.z;
    Matrix4 m;
    // The matrix gets no point of the pane: the plane is found from the player, the heading and
    // the distance c. With c at 0 it passes through the player, which is why the expected plane
    // moves to him when he is behind the glass.
    GLASSREFL_ReflectionMatrix(player, pane.heading, c, &m);
    for (int k = 0; k < 5; ++k) {
      // The player comes first, then four arbitrary points, since the matrix has to mirror a whole
      // body and not just the point it was built from.
      const Vector4 x = k == 0 ? player : Vector4{coordinate(random), along(random), coordinate(random), 1};
      // The reflection takes twice the distance d off along the unit normal. With a plane at z
      // 4800, normal (0, -1) and a point at z 4300, d is 500 and the image lies at 4300 + 1000 =
      // 5300.
      const double d = ((x.x - px) * nx + (x.z - pz) * nz) / nl;
      Vector4 y;
      y.SetTransformed(x, m);
      EXPECT_NEAR(y.x, x.x - 2 * d * nx / nl, 0.05) << trial;
      EXPECT_NEAR(y.y, x.y, 1e-3) << trial;
      EXPECT_NEAR(y.z, x.z - 2 * d * nz / nl, 0.05) << trial;
      EXPECT_NEAR(y.w, 1.0f, 1e-6);
      Vector4 back;
      // A reflection undoes itself, so a second pass must return the starting point.
      back.SetTransformed(y, m);
      EXPECT_NEAR(back.x, x.x, 0.05);
      EXPECT_NEAR(back.z, x.z, 0.05);
    }
  }
}

TEST(GlassReflectionRules, APlayerBehindThePaneStandsOnIt) {
  // The normal has length 2 on purpose: (4300 - 4800) * -2 is 1000, and only dividing by that
  // length gives 500. Points behind the pane give 0 however far back they are.
  const Vector3 point{0, 0, 4800}, normal{0, 0, -2};
  EXPECT_FLOAT_EQ(GLASSREFL_Distance({0, 0, 4300, 1}, point, normal), 500.0f);
  EXPECT_EQ(GLASSREFL_Distance({0, 0, 4900, 1}, point, normal), 0.0f);
  EXPECT_EQ(GLASSREFL_Distance({0, 0, 90000, 1}, point, normal), 0.0f);
}

TEST_F(GlassReflection, ModeZeroAddsNoImageAlthoughTheSidesHaveAreas) {
  Build(100);
  ASSERT_EQ(manager.Mode(), 0);
  // The offered point lies inside north's area, so the empty result comes from the mode and not
  // from a player out of reach.
  EXPECT_TRUE(manager.Section(kReflectNorth).area.Contains(0, 4000));
  EXPECT_TRUE(manager.Section(kReflectNorthwest).area.empty);
  manager.Offer(0, {0, 0, 4000, 1});
  EXPECT_EQ(manager.ImageCount(), 0);
}

TEST_F(GlassReflection, AreasOfModesOneAndTwo) {
  Build(180);
  // e: the smallest x of the northwest corner's model.
  const float e = models[kReflectNorthwest].boundsMin.x;
  const ReflectionArea& west = manager.Section(kReflectWest).area;
  // The corner's first pane starts at its centre, so e is 2550 - 1000 = 1550 and west's area runs
  // from -1550 to 2550.
  EXPECT_EQ(west.minX, -e);
  EXPECT_EQ(west.maxX, kW);
  EXPECT_TRUE(manager.Section(kReflectBench).area.empty);
  EXPECT_FALSE(manager.Section(kReflectBench).facing);
  const ReflectionArea& corner = manager.Section(kReflectSoutheast).area;
  EXPECT_EQ(corner.minX, -kW);
  // The corner's area reaches to z -2250, that is 2550 in from the end at -4800.
  EXPECT_EQ(corner.maxZ, -(4800 - kW));
  // Changing the detail through ApplySettings alone moves to mode 2 and gives the bench its area,
  // with no second Setup.
  manager.ApplySettings(230, false, nullptr, nullptr);
  EXPECT_FALSE(manager.Section(kReflectBench).area.empty);
  EXPECT_EQ(manager.Section(kReflectBench).area.minZ, -2400.0f);
  EXPECT_EQ(manager.OverallArea().maxZ, 4800.0f);
}

TEST_F(GlassReflection, APlayerIsMirroredInTheNorthGlass) {
  Build(180);
  manager.ApplySettings(180, false, nullptr, nullptr);
  manager.BeginFrame();
  // Only north's area (x -w..w, z 0..4800) and west's (x -e..w) hold him.
  manager.Offer(7, {-1400, 0, 4300, 1});
  // At least one, because west may mirror him too: x -1400 is just inside its limit of -1550.
  // North's image has to come first.
  ASSERT_GE(manager.ImageCount(), 1);
  const ReflectionImage& image = manager.Image(0);
  EXPECT_EQ(image.section, kReflectNorth);
  EXPECT_EQ(image.player, 7);
  EXPECT_NEAR(image.distance, 500.0f, 1e-3);
  Vector4 mirrored;
  mirrored.SetTransformed({-1400, 0, 4300, 1}, image.matrix);
  EXPECT_NEAR(mirrored.x, -1400.0f, 1e-2);
  // He stands 500 in front of the glass at 4800, so his image is 500 beyond it.
  EXPECT_NEAR(mirrored.z, 5300.0f, 1e-2);
}

TEST_F(GlassReflection, KeepsTheFirstImagesUpToTheLimitInOfferingOrder) {
  Build(230);
  manager.ApplySettings(230, false, nullptr, nullptr);
  manager.BeginFrame();
  for (int player = 0; player < 40; ++player) manager.Offer(player, {-100.0f + player, 0, 4300, 1});
  // Forty players fill the pool, since one player can take an image in several sections.
  ASSERT_EQ(manager.ImageCount(), GLASS_REFLECTION_POOL);
  int previous = -1;
  for (int i = 0; i < manager.ImageCount(); ++i) {
    // Equal numbers are allowed because one player's images follow each other; a smaller number
    // would mean the offering order was lost.
    EXPECT_GE(manager.Image(i).player, previous);
    previous = manager.Image(i).player;
  }
  // The pool was full before the last player, so the late offers are dropped and do not push out
  // earlier images.
  EXPECT_LT(previous, 39);
}

bool NothingInView(const Vector4&, float, void*) { return false; }

TEST_F(GlassReflection, CullingOffKeepsEveryImage) {
  Build(230);
  manager.ApplySettings(230, true, NothingInView, nullptr);
  manager.BeginFrame();
  manager.Offer(0, {0, 0, 4300, 1});
  EXPECT_EQ(manager.ImageCount(), 0);
  // The same refusing callback stays in place, so only the flag can account for the images that
  // now appear.
  manager.ApplySettings(230, false, NothingInView, nullptr);
  manager.BeginFrame();
  manager.Offer(0, {0, 0, 4300, 1});
  EXPECT_GT(manager.ImageCount(), 0);
}

TEST_F(GlassReflection, ACornerInModeTwoMirrorsInEachOfItsSixPanesNearby) {
  Build(230);
  manager.ApplySettings(230, false, nullptr, nullptr);
  manager.BeginFrame();
  // This point is about 424 from the corner's centre, some 576 short of its glass, and within
  // reach of all six panes.
  manager.Offer(3, {kW - 700, 0, 4800 - 700, 1});
  int corner = 0;
  for (int i = 0; i < manager.ImageCount(); ++i) {
    if (manager.Image(i).section != kReflectNorthwest) continue;
    // The corner's panes take sub-sections 6 to 11, and their images must arrive in that order.
    EXPECT_EQ(manager.Image(i).subSection, 6 + corner);
    ++corner;
  }
  EXPECT_EQ(corner, 6);
}

}  // namespace

// The drawing without a device: which images each section draws, within the
// frame's budget, and the stencil references the sections take.
class GlassReflectionDraw : public GlassReflection {
 protected:
  void SetUp() override {
    ASSERT_TRUE(NSMEM_ensureinit());
    CRender::InitRenderStates();
  }
  void TearDown() override { CRender::ReleaseRenderStates(); }
  // Draw hands its last argument back as the untyped pointer, so it must be the address of a
  // vector of int. Players are recorded in drawing order.
  static void Count(const ReflectionImage& image, void* drawn) {
    static_cast<std::vector<int>*>(drawn)->push_back(image.player);
  }
  // Players along the north glass, each mirrored in the north section.
  void OfferNorth(int players) {
    manager.BeginFrame();
    for (int player = 0; player < players; ++player) manager.Offer(player, {-100.0f + player, 0, 4300, 1});
  }
};

TEST_F(GlassReflectionDraw, ModeOneDrawsWhatTheShadowsLeaveOfSixtyAndKeepsItsReference) {
  Build(180);
  manager.ApplySettings(180, false, nullptr, nullptr);
  OfferNorth(40);
  ASSERT_EQ(manager.ImageCount(), 30);
  // Sections draw in index order: the north images (15 players), then the
  // northeast corner's.
  std::vector<int> order;
  // Rebuilds the expected order: by section first, then by offering order within a section.
  for (int section = 0; section < GLASS_REFLECTION_SECTIONS; ++section)
    for (int i = 0; i < manager.ImageCount(); ++i)
      if (manager.Image(i).section == section) order.push_back(manager.Image(i).player);
  ASSERT_EQ(order.size(), 30u);
  const struct {
    int shadows, drawn;
  } cases[] = {{0, 30}, {30, 30}, {40, 20}, {60, 0}, {75, 0}};
  // Every case draws the same offered images again, so Draw must leave them in place. With 40
  // shadows the budget is 60 - 40 = 20; with none it is 60, but there are only 30 images.
  for (const auto& c : cases) {
    std::vector<int> drawn;
    manager.Draw(c.shadows, Count, &drawn);
    EXPECT_EQ(static_cast<int>(drawn.size()), c.drawn) << c.shadows;
    EXPECT_EQ(manager.ImagesDrawn(), c.drawn) << c.shadows;
    // The drawn players must be the head of the full order, so a short budget cuts from the end.
    EXPECT_TRUE(std::equal(drawn.begin(), drawn.end(), order.begin())) << c.shadows;
    EXPECT_EQ(manager.Reference(), 1);
    EXPECT_EQ(manager.StencilPasses(), 0) << "no device, no glass";
  }
}

TEST_F(GlassReflectionDraw, ModeTwoAdvancesTheReferenceByTwoForEachSectionAndSubSection) {
  Build(230);
  manager.ApplySettings(230, false, nullptr, nullptr);
  OfferNorth(60);
  std::vector<int> drawn;
  manager.Draw(60, Count, &drawn);
  EXPECT_EQ(static_cast<int>(drawn.size()), GLASS_REFLECTION_POOL) << "mode 2 ignores the shadows";
  // Five sides and the bench, four corners of twelve sub-sections: 53 draws.
  EXPECT_EQ(manager.Reference(), 1 + 2 * 53);
  // The reference carries on from the last draw instead of starting over: 107 + 106 = 213.
  manager.Draw(0, Count, &drawn);
  EXPECT_EQ(manager.Reference(), 213);
  // 20 more to 253, then 255 wraps to 1 and 32 more follow.
  manager.Draw(0, Count, &drawn);
  EXPECT_EQ(manager.Reference(), 65);
}

TEST_F(GlassReflectionDraw, DebugTintsBySectionAndTheReflectionColourBeyond) {
  // Only section 8 shows these: 0.2, 0.4 and 0.6 of 255 are 51, 102 and 153, or 0x33, 0x66 and
  // 0x99. Sections 0 to 7 have fixed colours.
  GlassReflectionSettings s;
  s.red = 0.2f;
  s.green = 0.4f;
  s.blue = 0.6f;
  const struct {
    int section;
    uint32_t tint;
  } cases[] = {{0, 0xFFFF0000u}, {1, 0xFF00FF00u}, {2, 0xFF0000FFu}, {3, 0xFFFFFF80u}, {4, 0xFFFF00FFu},
               {5, 0xFF00FFFFu}, {6, 0xFFFF8080u}, {7, 0xFFFFFF00u}, {8, 0xFF336699u}};
  for (const auto& c : cases) EXPECT_EQ(GLASSREFL_DebugTint(c.section, s, 1.0f), c.tint) << c.section;
  // The last argument becomes the alpha in the top byte: 0.2 of 255 is 51.
  EXPECT_EQ(GLASSREFL_DebugTint(0, s, 0.2f) >> 24, 51u);
}
