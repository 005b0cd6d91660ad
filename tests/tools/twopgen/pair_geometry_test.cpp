#include "twopgen/pair_geometry.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <filesystem>
#include <map>
#include <set>
#include <string>

#include "checked_file.h"
#include "modgen/anim_set.h"

namespace {

namespace fs = std::filesystem;
const fs::path kData = fs::path(GELVARO_DATA_DIR);

std::string ReadText(const fs::path& path) {
  std::string text, error;
  EXPECT_TRUE(tools::readFile(path, &text, &error)) << error;
  return text;
}

const twopgen::SetFileReader kReadGamedata = [](const std::string& file, std::string* text, std::string* error) {
  return tools::readFile(kData / "gamedata" / file, text, error);
};

// A set over the game's skeleton: "reach" holds the left arm straight out
// ahead and moves 10 a frame; "push" carries the receiver backward 10 a frame.
const char* kSet = R"(bank test
index test.map
skeleton skel.skeleton.txt
anim reach_r 10
curve lUparm rz const 90
anim reach_t 10
curve hips tx ramp 0 90
anim push_r 10
curve midback rx const 0
anim push_t 10
curve hips tx ramp 0 -90
anim still 10
curve midback rx const 0
entries 10
entry 1 reach_r
entry 2 push_r
fill still
)";

twopgen::PairTable Parse(const std::string& text) {
  twopgen::PairTable table;
  std::string error;
  EXPECT_TRUE(twopgen::ParsePairs(text, "pairs", &table, &error)) << error;
  return table;
}

TEST(PairGeometry, TheReceiverStandsAtTheContactBoneAndReactsAwayFromTheInitiator) {
  // The hand is at (84, 26) from the root (forward, left): 87.93 away, 17.2
  // degrees to the left of the facing; the push goes backward (180).
  twopgen::PairTable table = Parse(
      "bone check lHand\nbone stick stickHeel\n"
      "check A 1 2 2 0 0 1 1 -1 6 -1 0\n"
      "check M 1 2 2 0 3 1 1 -1 -1 -1 0\n"
      "check N 1 9 2 0 0 1 1 -1 -1 -1 0\n");
  std::string error;
  ASSERT_TRUE(twopgen::MeasurePairs(&table, kSet, "set", kReadGamedata, &error)) << error;
  const double beta = std::atan2(26.0, 84.0) * 180.0 / M_PI;
  const auto& a = table.rows[0];
  EXPECT_NEAR(a.distance, std::hypot(84.0, 26.0), 1e-3);
  EXPECT_NEAR(a.facing, 180.0 - beta, 1e-3);
  EXPECT_NEAR(a.bearing, 0.0, 1e-3);
  EXPECT_NEAR(a.initiatorSpeed, 7.5, 1e-4);  // 10 a frame, 30 frames against 40 steps
  EXPECT_NEAR(a.receiverSpeed, 7.5, 1e-4);
  // Board frame 6: the reaction's frame 4, 40 travelled backward; nothing of
  // the body reaches behind the root, so the gap is 0.
  EXPECT_NEAR(a.gap, 0.0, 1e-3);
  EXPECT_NEAR(a.boardDistance, 40.0, 1e-3);
  EXPECT_NEAR(a.boardAngle, 0.0, 1e-3);
  EXPECT_NEAR(a.boardFacing, 0.0, 1e-3);
  // Both figures mirrored: the hand is to the right.
  EXPECT_NEAR(table.rows[1].facing, 180.0 + beta, 1e-3);
  EXPECT_NEAR(table.rows[1].gap, 0.0, 1e-9);
  // An id the set does not list plays the fill, which stays where it is:
  // it counts as pushed straight back, at any speed.
  EXPECT_NEAR(table.rows[2].bearing, 0.0, 1e-3);
  EXPECT_LT(table.rows[2].receiverSpeed, 0.0f);
}

// A vector turned about x, then y, then z by angles in degrees, one axis at
// a time in double precision.
std::array<double, 3> TurnedXYZ(std::array<double, 3> v, double rx, double ry, double rz) {
  const auto turn = [](double a, double& p, double& q) {
    const double r = a * M_PI / 180.0, p0 = p, q0 = q;
    p = p0 * std::cos(r) - q0 * std::sin(r);
    q = p0 * std::sin(r) + q0 * std::cos(r);
  };
  turn(rx, v[1], v[2]);
  turn(ry, v[2], v[0]);
  turn(rz, v[0], v[1]);
  return v;
}

TEST(PairGeometry, ABoneTheAnimationDoesNotTurnKeepsItsRestRotation) {
  // The arm rests turned and no curve turns it: the hand hangs where the
  // rest rotation puts it.
  const char* skeleton = R"(skeleton test
bone origin    -     - 0   0  0
bone hips      origin - 0 100  0
bone arm       hips  - 5  20 10  30 50 -20
bone hand      arm   - 40  6 -8
bone stickHeel hand  - 0   0  0
)";
  const char* set = R"(bank test
index test.map
skeleton arm.skeleton.txt
anim reach 10
curve hand rx const 0
anim push_r 10
curve hand rx const 0
anim push_t 10
curve hips tx ramp 0 -90
entries 3
entry 1 reach
entry 2 push_r
fill reach
)";
  const twopgen::SetFileReader read = [&](const std::string& file, std::string* text, std::string* error) {
    if (file != "arm.skeleton.txt") return *error = "no file " + file, false;
    *text = skeleton;
    return true;
  };
  twopgen::PairTable table = Parse("bone check hand\nbone stick stickHeel\ncheck A 1 2 2 0 0 1 1 -1 -1 -1 0\n");
  std::string error;
  ASSERT_TRUE(twopgen::MeasurePairs(&table, set, "set", read, &error)) << error;
  const std::array<double, 3> arm = TurnedXYZ({40, 6, -8}, 30, 50, -20);
  const double forward = 5 + arm[0], left = 10 + arm[2];
  const double beta = std::atan2(left, forward) * 180.0 / M_PI;
  EXPECT_NEAR(table.rows[0].distance, std::hypot(forward, left), 1e-3);
  EXPECT_NEAR(table.rows[0].facing, std::fmod(180.0 - beta + 360.0, 360.0), 1e-3);
}

TEST(PairGeometry, FramesTheAnimationsDoNotHaveAreRefused) {
  const struct {
    const char* row;
    const char* message;
  } rows[] = {
      {"check A 1 2 12 0 0 1 1 -1 -1 -1 0\n", "has no frame 12"},
      {"check A 1 2 2 0 0 1 1 -1 20 -1 0\n", "for the board frame"},
      {"check A 1 2 2 0 0 1 1 -1 -1 10 0\n", "follow-on frame 10"},
  };
  for (const auto& r : rows) {
    twopgen::PairTable table = Parse(std::string("bone check lHand\nbone stick stickHeel\n") + r.row);
    std::string error;
    EXPECT_FALSE(twopgen::MeasurePairs(&table, kSet, "set", kReadGamedata, &error)) << r.row;
    EXPECT_NE(error.find(r.message), std::string::npos) << error;
  }
}

TEST(PairGeometry, BadPairsTextsAreRefusedWithTheLine) {
  const struct {
    const char* text;
    const char* message;
  } rows[] = {
      {"bone check lHand\n", "both contact bones"},
      {"bone elbow lHand\n", "bone check|stick"},
      {"check A 1 2 6\n", "expected: check ROW"},
      {"open A 1 2 6 0 3 1\nopen A 1 2 6 0 3 1\n", "listed twice"},
      {"open A 1 2 6 0 4 1\n", "handedness pair 0-3"},
      {"check A 1 2 6 0 3 1 1 -1\n", "CLASS RESULT BOARD"},
      {"kinds B 5\n", "no row B"},
      {"open A 1 2 6 0 3 1\nfixed A distance\n", "fixed ROW FIELD"},
      {"open A 1 2 6 0 3 1\nfixed A height 3\n", "fixed ROW FIELD"},
      {"open A 1 2 6 0 3 1\nfixed A distance 3x\n", "bad value"},
      {"open A 1 2 6 0 3 1 9\n", "unexpected"},
      {"rows 3\n", "unknown statement"},
  };
  for (const auto& r : rows) {
    twopgen::PairTable table;
    std::string error;
    EXPECT_FALSE(twopgen::ParsePairs(r.text, "pairs", &table, &error)) << r.text;
    EXPECT_NE(error.find(r.message), std::string::npos) << error;
    EXPECT_EQ(error.rfind("pairs:", 0), 0u) << error;
  }
}

TEST(PairGeometry, TheDefaultPairsAreMeasuredOnTheirOwnAnimations) {
  twopgen::PairTable table = Parse(ReadText(kData / "gamedata" / "twoplayer.pairs.txt"));
  const std::string set = ReadText(kData / "gamedata" / "anims.animset.txt");
  std::string error;
  ASSERT_TRUE(twopgen::MeasurePairs(&table, set, "anims.animset.txt", kReadGamedata, &error)) << error;
  ASSERT_EQ(table.rows.size(), 36u + 11u + 12u);
  // Every pair animation (and follow-on animation) is a move of the set, not the fill.
  std::string bank, index, indexName;
  std::vector<modgen::anim::AnimSetRow> setRows;
  ASSERT_TRUE(modgen::anim::ParseAnimSet(set, "set", &bank, &index, &indexName, &setRows, &error)) << error;
  std::set<int> listed;
  for (const auto& row : setRows) listed.insert(row.id);
  for (const auto& row : table.rows) {
    for (int id : {row.initiator, row.receiver, row.followOnAnimation}) {
      if (id >= 462) {
        EXPECT_TRUE(listed.count(id)) << row.name << " " << id;
      }
    }
    // Measured values stay in the ranges a pair can play at.
    EXPECT_GT(row.distance, 0.0f) << row.name;
    EXPECT_LE(row.distance, 256.0f) << row.name;
    EXPECT_GE(row.bearing, 0.0f) << row.name;
    EXPECT_LT(row.bearing, 360.0f) << row.name;
    EXPECT_LE(row.initiatorSpeed, 58.0f) << row.name;
  }
  // A row with given values keeps them.
  const auto& b12 = table.rows[12];
  ASSERT_EQ(b12.name, "B12");
  EXPECT_FLOAT_EQ(b12.distance, 222.5f);
  EXPECT_FLOAT_EQ(b12.facing, 190.9f);
  // The generated rows name each row in its list.
  const std::string rows = twopgen::WriteRowsInclude(table, "twoplayer.pairs.txt");
  EXPECT_NE(rows.find("const TwoPlayerRow kCheckRows[] = {"), std::string::npos);
  EXPECT_NE(rows.find("// B35\n};\nconst TwoPlayerRow kStickRowsB[] = {"), std::string::npos);
  EXPECT_NE(rows.find("// O11\n};\n"), std::string::npos);
}

}  // namespace

// The reference-speed windows of the pair match: [0.6 v, 1.4 v] for the
// initiator (0 below v = 20, v + 12 below v = 15), [0.6 w, w + 27] for the
// receiver (0 below w = 15, w + 17 below w = 13).
bool InitiatorWindowHolds(float v, float speed) {
  const float lo = v >= 20 ? 0.6f * v : 0.0f, hi = v >= 15 ? 1.4f * v : v + 12;
  return v < 0 || (speed >= lo && speed <= hi);
}
bool ReceiverWindowHolds(float w, float speed) {
  const float lo = w >= 15 ? 0.6f * w : 0.0f, hi = w >= 13 ? w + 27 : w + 17;
  return w < 0 || (speed >= lo && speed <= hi);
}

TEST(PairGeometry, TheGeneratedContactMovesMatchAtSkatingSpeeds) {
  twopgen::PairTable table = Parse(ReadText(kData / "gamedata" / "twoplayer.pairs.txt"));
  const std::string set = ReadText(kData / "gamedata" / "anims.animset.txt");
  std::string error, bank, index, indexName;
  ASSERT_TRUE(twopgen::MeasurePairs(&table, set, "anims.animset.txt", kReadGamedata, &error)) << error;
  std::vector<modgen::anim::AnimSetRow> setRows;
  ASSERT_TRUE(modgen::anim::ParseAnimSet(set, "set", &bank, &index, &indexName, &setRows, &error)) << error;
  std::map<int, std::string> kinds;
  for (const auto& row : setRows) kinds[row.id] = row.kind;
  const auto fixed = [](const twopgen::PairRow& row, const std::string& field) {
    return std::find(row.fixed.begin(), row.fixed.end(), field) != row.fixed.end();
  };
  const std::set<std::string> reactions{"knockback", "knockside", "knockforward", "stumble"};
  int measured = 0;
  for (const auto& row : table.rows) {
    // A body or stick check starts from a stand or skating at up to 25 a
    // step; the player met skates at 20 to 40, or stands when he is knocked
    // backward or sideways.
    const std::string& kind = kinds[row.initiator];
    if (!fixed(row, "initiatorSpeed") && (kind == "lunge" || kind == "stickcheck")) {
      ++measured;
      for (float speed : {0.0f, 25.0f}) EXPECT_TRUE(InitiatorWindowHolds(row.initiatorSpeed, speed)) << row.name;
    }
    if (!fixed(row, "receiverSpeed") && reactions.count(kinds[row.receiver])) {
      ++measured;
      const std::string& reaction = kinds[row.receiver];
      const bool turned = reaction == "knockback" || reaction == "knockside";
      for (float speed : {turned ? 0.0f : 20.0f, 40.0f})
        EXPECT_TRUE(ReceiverWindowHolds(row.receiverSpeed, speed)) << row.name << " " << speed;
    }
    // A board row is only asked within the 480 board margin, and matches a
    // board distance within 144 of its own.
    if (row.boardFrame >= 0) {
      EXPECT_LT(row.boardDistance, 480.0f + 144.0f) << row.name;
    }
  }
  EXPECT_GT(measured, 60);
}
