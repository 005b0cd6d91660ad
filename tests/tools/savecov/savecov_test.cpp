// The goalie's save coverage: measured on the default save animations, the
// compiled-in records are what the generator writes, have the form of a real
// save pose, and the rows of one bucket come from its covered cells.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <random>
#include <string>

#include "checked_file.h"
#include "cmn/ai/goalie/goalie_save.h"
#include "savecov/bank_poses.h"
#include "savecov/coverage_builder.h"

namespace {

TEST(SaveCoverage, TheCompiledRecordsAreWhatTheGeneratorWrites) {
  std::string error, source;
  std::vector<savecov::CoverageRecord> records;
  {
    savecov::BankPoses poses;
    ASSERT_TRUE(poses.Open(GELVARO_DATA_DIR, &error)) << error;
    const auto sampler = [&poses](int animation, float frame, std::vector<savecov::Point>* bones) {
      return poses.Sample(animation, frame, bones);
    };
    const auto endFrame = [&poses](int animation) { return poses.EndFrame(animation); };
    ASSERT_TRUE(savecov::BuildCoverage(sampler, endFrame, &records, &error)) << error;
  }
  ASSERT_TRUE(tools::readFile(std::filesystem::path(GELVARO_SOURCE_DIR) / "cmn/ai/goalie/coverage_records.cpp", &source,
                              &error))
      << error;
  EXPECT_EQ(savecov::WriteCoverageSource(records), source) << "run the coverage_records target";
  // The records not named by the save table stay empty.
  for (int unused : {22, 23, 24}) EXPECT_EQ(records[unused].animation, 0);
}

// Coverage 0, the high save to the goalie's right (x > 0 at the +z net),
// fully reached in its last bucket the save still shows at the puck's
// latest arrival (8 of its 12 frames): save spans only in rows at the height of the net's upper
// half (row centres 126 to 198) on his right, out past the zone's aim point
// 96 to the side (column 12); miss spans from the grid's edge to the glove;
// nothing near the ice; one depth. Before the reach the glove hangs closer in.
TEST(SaveCoverage, TheHighSaveToTheRightReachesTheUpperCornerOnItsSide) {
  const CoverageBucket& bucket = GOALIESAVE_Coverage(0)->buckets[7];
  int saveRows = 0, depth = -100, outermost = SAVE_GRID_COLUMNS;
  for (int row = 0; row < SAVE_GRID_ROWS; ++row) {
    CoverageRow read{};
    if (!GOALIESAVE_ReadCoverageRow(bucket, row, &read)) continue;
    EXPECT_LT(row, 15) << "the rows near the ice hold nothing";
    EXPECT_EQ(read.missFirst, 0) << row;
    if (read.saveCount == 0) continue;
    ++saveRows;
    EXPECT_GE(row, 3) << "no higher than the crossbar";
    EXPECT_LE(row, 9) << "in the upper half of the mouth";
    EXPECT_LT(read.saveLast, 20) << "on his right";
    EXPECT_EQ(read.missLast, read.saveFirst) << "the misses run up to the glove";
    outermost = std::min(outermost, read.saveFirst);
    if (depth == -100) depth = read.depth;
    EXPECT_EQ(read.depth, depth);
  }
  EXPECT_GE(saveRows, 2);
  EXPECT_LE(outermost, 12) << "the glove reaches past 96 to his right";
  EXPECT_GE(depth, -2);
  EXPECT_LE(depth, 2);
  int startOutermost = SAVE_GRID_COLUMNS;
  for (int row = 0; row < SAVE_GRID_ROWS; ++row) {
    CoverageRow read{};
    if (GOALIESAVE_ReadCoverageRow(GOALIESAVE_Coverage(0)->buckets[0], row, &read) && read.saveCount > 0)
      startOutermost = std::min(startOutermost, read.saveFirst);
  }
  EXPECT_GT(startOutermost, outermost + 3) << "the save reaches out over its buckets";
}

// A save timed to bucket k shows the pose of frame 0.75 x (k + 1) in the
// timed step and 0.75 x (k + 3) when the puck crosses two steps later (the
// frames to contact rounded down, the puck slowing in flight); the
// goalie's node ends the save once it is within 3 frames of the last one.
// The saves of the default data run 12 frames (last frame 11), the idle
// loops 40 (last frame 39).
TEST(SaveCoverage, ABucketIsShownOnlyWhileTheSaveStillPlaysAtTheArrival) {
  struct Case {
    int bucket;
    float endFrame;
    float frame;
    bool shown;
  };
  constexpr Case kCases[] = {{0, 11, 0.75f, true},  {7, 11, 6.0f, true},   {8, 11, 6.75f, false},
                             {9, 11, 7.5f, false}, {9, 39, 7.5f, true},   {4, 8, 3.75f, false},
                             {3, 8, 3.0f, true},   {0, 5, 0.75f, false}, {0, 6, 0.75f, true}};
  for (const Case& c : kCases) {
    EXPECT_FLOAT_EQ(savecov::BucketFrame(c.bucket), c.frame) << "bucket " << c.bucket;
    EXPECT_EQ(savecov::BucketShown(c.bucket, c.endFrame), c.shown) << "bucket " << c.bucket << " of " << c.endFrame;
  }
}

// Built from a stand-in pose (a body in the middle of the grid at every
// frame), a save of 12 frames leaves its last two buckets empty and a looping
// stance of 40 frames keeps all ten; an animation of unknown length is an
// error. The compiled records agree: no 12-frame save covers its bucket 8 or 9.
TEST(SaveCoverage, BucketsPastTheSavesEndAreLeftEmpty) {
  const auto sampler = [](int, float, std::vector<savecov::Point>* bones) {
    bones->assign(savecov::kBoneCount, savecov::Point{0, 100, 0});
    (*bones)[savecov::kNeck] = {0, 160, 0};
    return true;
  };
  const auto endFrame = [](int animation) { return animation == 212 ? 11.0f : 39.0f; };
  std::vector<savecov::CoverageRecord> records;
  std::string error;
  ASSERT_TRUE(savecov::BuildCoverage(sampler, endFrame, &records, &error)) << error;
  const auto covers = [](const savecov::BucketCoverage& bucket) {
    return std::any_of(bucket.rows.begin(), bucket.rows.end(), [](const auto& r) { return r.saveCount > 0; });
  };
  // Coverage 2 is animation 212 (zone 8), coverage 46 the idle loop 186.
  ASSERT_EQ(records[2].animation, 212);
  for (int k = 0; k < savecov::kBuckets; ++k) EXPECT_EQ(covers(records[2].buckets[k]), k < 8) << "bucket " << k;
  ASSERT_EQ(records[46].animation, 186);
  for (int k = 0; k < savecov::kBuckets; ++k) EXPECT_TRUE(covers(records[46].buckets[k])) << "bucket " << k;
  EXPECT_FALSE(savecov::BuildCoverage(sampler, [](int) { return -1.0f; }, &records, &error));
  EXPECT_NE(error.find("no length of animation"), std::string::npos) << error;

  for (int index : {0, 1, 2, 7, 8, 20})
    for (int k : {8, 9})
      for (int row = 0; row < SAVE_GRID_ROWS; ++row)
        EXPECT_EQ(GOALIESAVE_Coverage(index)->buckets[k].rows[row], 0) << "coverage " << index << " bucket " << k;
}

TEST(SaveCoverage, EveryRecordOfTheTableCoversSomeBucket) {
  for (int stance = 0; stance < GOALIE_STANCES; ++stance)
    for (int zone = 0; zone < GOALIE_ZONES; ++zone) {
      const SaveList list = GOALIESAVE_Rows(stance, zone);
      for (int i = 0; i < list.count; ++i) {
        int saves = 0;
        for (const CoverageBucket& bucket : GOALIESAVE_Coverage(list.rows[i].coverage)->buckets)
          for (int row = 0; row < SAVE_GRID_ROWS; ++row) {
            CoverageRow read{};
            saves += GOALIESAVE_ReadCoverageRow(bucket, row, &read) && read.saveCount > 0;
          }
        EXPECT_GT(saves, 0) << "animation " << list.rows[i].animation;
      }
    }
}

TEST(SaveCoverage, RowsFollowTheCoveredCells) {
  // A part on the goalie's left (high columns) over rows 3-4, two runs in row 4.
  std::array<bool, savecov::kRows * savecov::kColumns> cells{};
  for (int column = 30; column <= 33; ++column) cells[3 * savecov::kColumns + column] = true;
  for (int column : {26, 27, 31, 32}) cells[4 * savecov::kColumns + column] = true;
  const savecov::BucketCoverage bucket = savecov::RowsFromCells(cells, -6.0f, 1);
  const savecov::RowCoverage& three = bucket.rows[3];
  EXPECT_EQ(three.saveCount, 1);
  EXPECT_EQ(three.save[0][0], 30);
  EXPECT_EQ(three.save[0][1], 33);
  EXPECT_EQ(three.missFirst, 33);
  EXPECT_EQ(three.missLast, 39);
  EXPECT_EQ(three.depth, 2) << "6 behind the goalie in steps of 4, rounded";
  const savecov::RowCoverage& four = bucket.rows[4];
  EXPECT_EQ(four.saveCount, 2);
  EXPECT_EQ(four.save[1][0], 31);
  EXPECT_EQ(four.missFirst, 32);
  // Above and below, the misses narrow by a column every two rows; beyond 7 rows nothing.
  EXPECT_TRUE(bucket.used[0]);
  EXPECT_EQ(bucket.rows[0].saveCount, 0);
  EXPECT_EQ(bucket.rows[0].missFirst, 35);
  EXPECT_TRUE(bucket.used[11]);
  EXPECT_FALSE(bucket.used[12]);
  // An empty grid gives an empty bucket.
  cells.fill(false);
  const savecov::BucketCoverage none = savecov::RowsFromCells(cells, 0.0f, 4);
  for (bool used : none.used) EXPECT_FALSE(used);
}

// The save aims the puck at a covered cell's centre, so every covered cell's
// centre lies within the part's radius of its bones (the body, hips to neck,
// 20 for the middle zone), and every cell whose centre lies well inside is
// covered: checked against the distance to the segment in double precision
// over random placements of a body's length, ends outside the grid included.
TEST(SaveCoverage, ACellIsCoveredExactlyWhenItsCentreLiesWithinThePart) {
  constexpr double kBodyRadius = 20.0;
  std::mt19937 random(7);
  std::uniform_real_distribution<float> side(-260.0f, 260.0f), height(-20.0f, 260.0f), ahead(-20.0f, 20.0f),
      reach(-50.0f, 50.0f);
  for (int trial = 0; trial < 200; ++trial) {
    std::vector<savecov::Point> bones(savecov::kBoneCount, savecov::Point{0, 0, 0});
    bones[savecov::kHips] = {ahead(random), height(random), side(random)};
    const savecov::Point& hips = bones[savecov::kHips];
    bones[savecov::kNeck] = {ahead(random), hips.y + reach(random), hips.z + reach(random)};
    std::array<bool, savecov::kRows * savecov::kColumns> cells{};
    float mean = 0.0f;
    ASSERT_TRUE(savecov::CoverCells(bones, 8, &cells, &mean));
    const savecov::Point a = bones[savecov::kHips], b = bones[savecov::kNeck];
    for (int row = 0; row < savecov::kRows; ++row)
      for (int column = 0; column < savecov::kColumns; ++column) {
        // The cell's centre in the plane of the grid: side toward the goalie's
        // right from column 0, height from the top row.
        const double s = 234.0 - 12.0 * column, y = 234.0 - 12.0 * row;
        const double dz = -b.z + a.z, dy = b.y - a.y, length2 = dz * dz + dy * dy;
        const double t = length2 > 0 ? std::clamp(((s + a.z) * dz + (y - a.y) * dy) / length2, 0.0, 1.0) : 0.0;
        const double distance = std::hypot(s - (-a.z + dz * t), y - (a.y + dy * t));
        const bool covered = cells[row * savecov::kColumns + column];
        if (covered) {
          EXPECT_LE(distance, kBodyRadius + 1e-3) << "trial " << trial << " cell " << row << "," << column;
        } else {
          EXPECT_GE(distance, kBodyRadius - 1.0) << "trial " << trial << " cell " << row << "," << column;
        }
      }
  }
}

}  // namespace
