// The arena archive's text: nested archives named as the arena loader asks,
// numbered archives and members, an archive copied at another width, models
// split into their two blocks with one variation a copy, and every malformed
// line refused with its line number; the shapes laid along the outline
// agree with the rounded rectangle's signed distance on random rinks.
#include "arena_source.h"
#include "archive_files.h"
#include "arena_writer.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "platform/files/bigfile.h"
#include "platform/image/shape.h"
#include "platform/image/shape_file.h"

namespace {

// Keeps the archive's own index order, which lets the tests check the order of members as well as
// their names. An index whose name can't be read is skipped, so it shows up as a shorter list.
std::vector<std::string> Names(const Bytes& archive) {
  std::vector<std::string> names;
  const int count = static_cast<int>(BIGF_count(archive.data(), archive.size()));
  char name[256];
  for (int i = 0; i < count; ++i)
    if (BIGF_namebyindex(archive.data(), archive.size(), i, name, sizeof name)) names.push_back(name);
  return names;
}

// Searches the raw bytes, so a name is found wherever it lies in a block, without parsing the
// model format.
bool Contains(const Bytes& bytes, const std::string& text) {
  return std::search(bytes.begin(), bytes.end(), text.begin(), text.end()) != bytes.end();
}

// Uses EXPECT because ASSERT needs a function that returns void. After a failed build the caller
// still gets the bytes, and its own checks fail in turn.
Bytes Build(const std::string& text) {
  Bytes bytes;
  std::string error;
  EXPECT_TRUE(tools::buildArenaArchive(text, &bytes, &error)) << error;
  return bytes;
}

// One text that uses most statements together. W stands for the half width of the archive being
// built, so the box's W-6 is 2034 in zyvarena.viv and 2394 in intarena.viv, which repeats the
// former's content through "like". The numbered statements take their number from the range: 3 4
// gives team_03.viv and team_04.viv, and the %03d of the texture inside gives logo_003 and
// logo_004.
const char kArena[] = R"(rink 4800 960
archive common.viv
model puck copies 2
cylinder 6 4 8 0xFF101010
texture boardcmn 0xFF2050C0 0xFFFFFFFF
texture glass 0x30A8D0E8 entries GLAS,EMAP
file hinet_mesh.do 1 2 255
archive zyvarena.viv width 2040
model boards
wall 0 0 0 192 0xFFF2F2F2
part doorShape2
box W-6 24 -600 W-4 184 -500 0xFFC8C8C8
archive intarena.viv width 2400 like zyvarena.viv
archives team_%02d.viv 3 4
texture logo_%03d 0xFFC01818
)";

TEST(ArenaSource, NestedArchivesHoldTheMembersTheLoaderAsksFor) {
  const Bytes arena = Build(kArena);
  // The nested archives stay in the order of the text: zyvarena.viv comes before intarena.viv,
  // which sorting by name would reverse.
  EXPECT_EQ(Names(arena), (std::vector<std::string>{"common.viv", "zyvarena.viv", "intarena.viv", "team_03.viv",
                                                    "team_04.viv"}));
  const Bytes common = memberOf(arena, "common.viv");
  // Inside a nested archive the members are sorted by name instead: the puck comes first in the
  // text but last here. One model gives two members, .ord and .orl.
  EXPECT_EQ(Names(common),
            (std::vector<std::string>{"boardcmn.fsh", "glass.fsh", "hinet_mesh.do", "puck.ord", "puck.orl"}));
  EXPECT_EQ(memberOf(common, "hinet_mesh.do"), (Bytes{1, 2, 255}));
  const Bytes shape = memberOf(common, "boardcmn.fsh");
  // The shape calls below get a bare pointer without a size, so a missing member has to stop the
  // test here.
  ASSERT_FALSE(shape.empty());
  EXPECT_EQ(FSH_count(shape.data()), 1);
  // Four characters of an entry name and the terminator.
  char entry[5];
  ASSERT_TRUE(SHAPE_entryname(shape.data(), 0, entry));
  EXPECT_STREQ(entry, "boar") << "named by the texture's first four characters";
  const Bytes glass = memberOf(common, "glass.fsh");
  // The entries list makes one shape for each name, in the order listed, so index 1 is EMAP.
  ASSERT_EQ(FSH_count(glass.data()), 2);
  ASSERT_TRUE(SHAPE_entryname(glass.data(), 1, entry));
  EXPECT_STREQ(entry, "EMAP");
  // One copy a variation: the second instance of the puck draws its own.
  EXPECT_TRUE(Contains(memberOf(common, "puck.ord"), "puck.variation1"));
  EXPECT_EQ(Names(memberOf(arena, "team_04.viv")), std::vector<std::string>{"logo_004.fsh"});
  const Bytes league = memberOf(arena, "zyvarena.viv"), international = memberOf(arena, "intarena.viv");
  EXPECT_EQ(Names(league), (std::vector<std::string>{"boards.ord", "boards.orl"}));
  EXPECT_EQ(Names(international), Names(league));
  // Either block may carry the part's name; the test doesn't fix which one.
  EXPECT_TRUE(Contains(memberOf(league, "boards.ord"), "doorShape2") ||
              Contains(memberOf(league, "boards.orl"), "doorShape2"));
  // The same member names with different bytes show that the copy was computed again from its own
  // W, not duplicated.
  EXPECT_NE(memberOf(league, "boards.orl"), memberOf(international, "boards.orl")) << "rebuilt at its own width";
}

TEST(ArenaSource, AGlowTextureFadesFromItsColourAtTheCentreToTransparentBlackAtTheRim) {
  // Colours are written alpha first: 0xFFFFFFE0 is opaque with red and green 0xFF and blue 0xE0.
  // The shifts by 24 below therefore read the alpha.
  const Bytes arena = Build("rink 4800 960\narchive a.viv\ntexture g 0xFFFFFFE0 glow entries FLSH\n");
  const Bytes shape = memberOf(memberOf(arena, "a.viv"), "g.fsh");
  ASSERT_EQ(FSH_count(shape.data()), 1);
  const Shape* glow = FSH_entry(shape.data(), 0);
  // Both samples lie on row 8, the second four pixels further out, so comparing them shows the
  // fade along one radius.
  const uint32_t centre = SHAPE_getpixel(glow, 8, 8, 0), halfway = SHAPE_getpixel(glow, 12, 8, 0);
  EXPECT_GE(centre >> 24, 0xC0u) << "near the centre";
  EXPECT_GT(centre >> 24, halfway >> 24);
  EXPECT_GT(halfway >> 24, 0u);
  // The whole pixel must be zero, colour included; this is what sets a glow apart from a pool,
  // which keeps its colour at the rim.
  EXPECT_EQ(SHAPE_getpixel(glow, 0, 0, 0), 0u) << "transparent black beyond the rim";
  // The two pixels mirror each other through (7.5, 7.5), the middle of a 16 by 16 texture, so an
  // off-centre fade would give them different alphas.
  EXPECT_EQ(SHAPE_getpixel(glow, 15, 8, 0) >> 24, SHAPE_getpixel(glow, 0, 7, 0) >> 24) << "round";
}

TEST(ArenaSource, APoolTextureKeepsItsColourAndFadesOnlyItsAlphaToTheRim) {
  const Bytes arena = Build("rink 4800 960\narchive a.viv\ntexture p 0xFFFFFFE0 pool entries SPOT\n");
  const Bytes shape = memberOf(memberOf(arena, "a.viv"), "p.fsh");
  ASSERT_EQ(FSH_count(shape.data()), 1);
  const Shape* pool = FSH_entry(shape.data(), 0);
  const uint32_t centre = SHAPE_getpixel(pool, 8, 8, 0), halfway = SHAPE_getpixel(pool, 12, 8, 0);
  EXPECT_GE(centre >> 24, 0xE0u);
  EXPECT_GT(centre >> 24, halfway >> 24);
  EXPECT_GT(halfway >> 24, 0u);
  // The mask drops the alpha, so the same colour is required at the centre, halfway out and in the
  // fully transparent corner.
  for (uint32_t pixel : {centre, halfway, SHAPE_getpixel(pool, 0, 0, 0)}) EXPECT_EQ(pixel & 0xFFFFFFu, 0xFFFFE0u);
  EXPECT_EQ(SHAPE_getpixel(pool, 0, 0, 0) >> 24, 0u) << "transparent beyond the rim";
}

TEST(ArenaSource, PaneBoxesTakeTheArchivesHalfWidth) {
  std::vector<BigfMember> members;
  std::string error;
  // Each box takes six numbers, two opposite corners as x y z, so this line holds two boxes. Only
  // coordinates that mention W depend on the archive.
  ASSERT_TRUE(tools::arenaArchiveMembers("rink 4800 960\narchive a.viv width 2040\npanes p.pbb -W-1 192 200 W+1 576 420 0 0 0 1 1 1\n",
                                         "a.viv", &members, &error))
      << error;
  ASSERT_EQ(members.size(), 1u);
  Bytes expected;
  // With a half width of 2040, -W-1 becomes -2041 and W+1 becomes 2041; the second box has no W
  // and stays as written.
  tools::writePaneBoxes({{{-2041, 192, 200}, {2041, 576, 420}}, {{0, 0, 0}, {1, 1, 1}}}, &expected);
  EXPECT_EQ(members[0].data, expected);
}

TEST(ArenaSource, MalformedLinesAreRefusedWithTheirLineNumber) {
  // Each error is a part of the expected message, so a row can stop after the statement's name. A
  // model without a shape is noticed by the statement that ends it, and the message carries that
  // statement's line; when the text ends first, the message has no line number.
  const struct {
    const char* text;
    const char* error;
  } cases[] = {
      {"", "no archive"},
      {"model x\n", "line 1: 'model' before the first archive"},
      {"archive a.viv\nbox 0 0 0 1 1 1 0xFF000000\n", "line 2: 'box' outside a model"},
      {"archive a.viv\nmodel x\ntexture t 0xFF000000\n", "line 3: the model 'x' has no shape"},
      {"archive a.viv\nmodel x\n", "the model 'x' has no shape"},
      {"archive a.viv\nmodel x%d\n", "line 2: a name's only conversions"},
      {"archives t%s.viv 0 1\n", "the archive name 't%s.viv'"},
      {"archives t%d.viv 2 1\n", "line 1: expected: archives"},
      {"archive a.viv\nmodel x copies 0\n", "line 2: expected: model NAME [copies N | scaled]"},
      {"archive a.viv\nmodel x scaled 2\n", "line 2: expected: model NAME [copies N | scaled]"},
      {"archive a.viv\nmodel x\nbox 0 0 0 1 1 1 0xFF00000\n", "line 3: expected: box"},
      {"archive a.viv width 1000\nmodel x\nbox 0 0 0 1 1 Wx 0xFF000000\n", "line 3: expected: box"},
      {"archive a.viv\nmodel x\ncircle 0 0 5 5 0 0xFF000000\n", "line 3: expected: circle"},
      {"archive a.viv\nmodel x\ncylinder 1 1 2 0xFF000000\n", "line 3: expected: cylinder"},
      {"archive a.viv\nmodel x\nwall 0 0 0 1 0xFF000000 whole\n", "line 3: expected: wall"},
      {"archive a.viv\nmodel x\nwall 0 0 0 1 0xFF000000 corner 4\n", "line 3: expected: wall"},
      {"archive a.viv\nmodel x\nsphere 1 0xFF000000\n", "line 3: unknown statement 'sphere'"},
      {"archive a.viv\nfile f 1 256\n", "line 2: '256' is not a byte"},
      {"archive a.viv\ntexture t 0xFF000000 entries AB,CDEFG\n", "line 2: entries are 1 to 4 characters"},
      {"archive a.viv\ntexture t 0xFF000000 entries AB,\n", "line 2: entries are 1 to 4 characters"},
      {"archive a.viv width 2 like b.viv\n", "line 1: expected: archive"},
      {"archive a.viv width 2000 like b.viv\n", "line 1: no earlier archive 'b.viv'"},
      {"rink 10 20\n", "line 1: expected: rink"},
      {"archive a.viv\ntexture t 0xFF000000\ntexture t 0xFF000000\n", "a.viv: two members named 't.fsh'"},
      {"archive a.viv\nmodel x\nline 4900 50 1 0xFF000000\n", "line 3: the line lies beyond the outline's end"},
      {"archive a.viv\ntexture t 0xFF000000 blaze\n", "line 2: expected: texture NAME"},
      {"archive a.viv\nscoreboard\n", "line 2: expected: scoreboard NAME"},
      {"archive a.viv\nreel x.bit\n", "line 2: expected: reel NAME SOURCE..."},
      {"archive a.viv\nreel x.bit nowhere.reel.txt\n", "line 2: nowhere.reel.txt: cannot be read"},
      {"archive a.viv\npanes p.pbb 1 2 3 4 5\n", "line 2: expected: panes NAME"},
      {"archive a.viv\npanes p.pbb 1 2 3 4 5 6 7\n", "line 2: expected: panes NAME"},
      {"archive a.viv\npanes p.pbb 1 2 3 4 5 Wz\n", "line 2: 'Wz' is no coordinate"},
      {"archive a.viv\nglass zyv.gls\n", "line 2: expected: glass NAME SOURCE"},
      {"archive a.viv\nglass zyv.gls nowhere.gls.txt\n", "line 2: nowhere.gls.txt: cannot be read"},
  };
  for (const auto& c : cases) {
    Bytes bytes;
    std::string error;
    // The rink line in front gives each row a valid outline, so the fault under test is the one
    // reported. It also makes the empty row a text with a rink and no archive.
    EXPECT_FALSE(tools::buildArenaArchive(std::string("rink 4800 960\n") + c.text, &bytes, &error)) << c.text;
    // The rink line above moves every line number down by one.
    std::string expected = c.error;
    if (expected.rfind("line ", 0) == 0) expected = "line " + std::to_string(std::stoi(expected.substr(5)) + 1) +
                                                    expected.substr(expected.find(':'));
    EXPECT_NE(error.find(expected), std::string::npos) << c.text << " gave: " << error;
  }
}

// The signed distance from (x, z) to a rectangle of half extents w and l
// with corners rounded to radius r: the textbook formula, in double.
double RoundedDistance(double x, double z, double w, double l, double r) {
  // Measures from the inner rectangle whose corners are the centres of the rounding arcs. With w
  // 1000, l 3000 and r 200, the point (1000, 0) gives qx 200 and qz -2800, so the outside part is
  // 200, the inside part 0 and the result 0: it lies on the outline. The middle of the rink gives
  // -800 - 200 = -1000.
  const double qx = std::fabs(x) - (w - r), qz = std::fabs(z) - (l - r);
  const double outside = std::hypot(std::max(qx, 0.0), std::max(qz, 0.0));
  return outside + std::min(std::max(qx, qz), 0.0) - r;
}

// Double precision keeps the test's own arithmetic far below the rounding of the written vertices.
struct Point {
  double x, y, z;
};

// The vertices of each geoprim of the only model text among the members.
std::vector<std::vector<Point>> Geoprims(const std::vector<BigfMember>& members) {
  // The outer index follows the order of the geoprims in the text, which the caller relies on to
  // tell the shapes apart.
  std::vector<std::vector<Point>> geoprims;
  for (const BigfMember& member : members) {
    std::istringstream lines(std::string(member.data.begin(), member.data.end()));
    for (std::string line; std::getline(lines, line);) {
      std::istringstream words(line);
      std::string key;
      words >> key;
      if (key == "geoprim") geoprims.emplace_back();
      Point p{};
      // A vertex line counts only if all three numbers can be read and a geoprim has been opened;
      // without that last check, back() would be called on an empty list.
      if (key == "vertex" && words >> p.x >> p.y >> p.z && !geoprims.empty()) geoprims.back().push_back(p);
    }
  }
  return geoprims;
}

TEST(ArenaSource, ShapesFollowTheRoundedOutlineOnRandomRinks) {
  // The fixed seed repeats the same rinks on each run with the same standard library, so a failure
  // can be reproduced.
  std::mt19937 random(20261216);
  auto uniform = [&](double low, double high) { return std::uniform_real_distribution<double>(low, high)(random); };
  constexpr double kTolerance = 0.05;  // vertices are written to six significant digits
  for (int trial = 0; trial < 200; ++trial) {
    // The radius stays at or below nine tenths of the shorter half extent, so each side keeps a
    // straight stretch between its corners. l and w must be declared first because r's range
    // depends on them.
    const double l = uniform(3000, 6000), w = uniform(1000, 3000), r = uniform(0, std::min(w, l) * 0.9);
    // Offsets go no lower than -r: at that point a corner arc has shrunk to its centre, and there
    // is no radius left to move further in.
    const double a = uniform(-r, 800), b = uniform(-r, 800), z = uniform(-l, l), h = uniform(1, 40);
    // Cycles through the four corners, giving each one 50 of the 200 trials.
    const int corner = trial % 4;
    char text[512];
    std::snprintf(text, sizeof text,
                  "rink %.3f %.3f\narchive a.viv width %.3f\nmodel m\nwall %.3f 0 %.3f 100 0xFF000000 half\n"
                  "floor %.3f 1 0xFF000000\nline %.3f %.3f 2 0xFF000000\nwall %.3f 0 %.3f 50 0xFF000000 corner %d\n",
                  l, r, w, a, b, a, z, h, a, a, corner);
    std::vector<BigfMember> members;
    std::string error;
    ASSERT_TRUE(tools::arenaArchiveMembers(text, "a.viv", &members, &error)) << error;
    const std::vector<std::vector<Point>> geoprims = Geoprims(members);
    ASSERT_EQ(geoprims.size(), 4u) << text;
    // The text carries three decimals, so the builder saw rounded values. Rounding the same way
    // here, 3000.12345 to 3000.123, compares the vertices with the outline that was really asked
    // for.
    const double rl = std::round(l * 1000) / 1000, rr = std::round(r * 1000) / 1000, rw = std::round(w * 1000) / 1000;
    const double ra = std::round(a * 1000) / 1000, rb = std::round(b * 1000) / 1000;
    for (const Point& p : geoprims[0]) {
      EXPECT_GE(p.z, -kTolerance) << "the half wall keeps to z >= 0: " << text;
      // The wall leans from offset a at height 0 to offset b at height 100, so the height tells
      // which outline a vertex must lie on.
      const double offset = p.y == 0 ? ra : rb;
      EXPECT_NEAR(RoundedDistance(p.x, p.z, rw, rl, rr), offset, kTolerance) << text;
    }
    // The floor's centre, then its rim on the outline moved out by a.
    for (size_t i = 1; i < geoprims[1].size(); ++i)
      EXPECT_NEAR(RoundedDistance(geoprims[1][i].x, geoprims[1][i].z, rw, rl, rr), ra, kTolerance) << text;
    // The band stays inside the outline and touches it at its tighter edge.
    double widest = -1e9;
    // Distances are negative inside, so the largest one belongs to the vertex nearest the outline.
    for (const Point& p : geoprims[2]) {
      EXPECT_LE(RoundedDistance(p.x, p.z, rw, rl, rr), kTolerance) << text;
      widest = std::max(widest, RoundedDistance(p.x, p.z, rw, rl, rr));
    }
    // Touching is required only if the band ends short of the rink's end. With z 3990, h 40 and a
    // half length of 4000 it would reach 4030, and the check is left out.
    if (std::fabs(z) + h < rl) {
      EXPECT_NEAR(widest, 0.0, kTolerance) << text;
    }
    // A corner's quarter keeps to its quadrant, counter-clockwise from +x +z.
    const double sx = corner == 0 || corner == 3 ? 1 : -1, sz = corner < 2 ? 1 : -1;
    // Corner 0 is +x +z, 1 is -x +z, 2 is -x -z and 3 is +x -z. Multiplying by the signs folds
    // each quadrant onto the first, so one comparison serves all four.
    for (const Point& p : geoprims[3]) {
      EXPECT_GE(p.x * sx, -kTolerance) << text;
      EXPECT_GE(p.z * sz, -kTolerance) << text;
      EXPECT_NEAR(RoundedDistance(p.x, p.z, rw, rl, rr), ra, kTolerance) << text;
    }
  }
}

}  // namespace
