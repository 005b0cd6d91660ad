#pragma once
// The goalie's save coverage: for each save row's animation and each bucket
// k, the goalie posed k + 1 steps into the animation, the bones of the body
// part that makes the save (by the net zone the animation first serves)
// projected onto the 40 x 20 save grid in front of him, written as the
// compiled-in coverage records of the match AI.
//
// Per bucket and grid row: the first save span is the first run of cells the
// part covers (a second run is kept too), its depth the part's distance
// behind the goalie in steps of 4; the miss span is the run of cells between
// the grid's edge on the part's side and the part, where a puck beats it.
// Rows more than 7 below or above the part hold nothing.

#include <array>
#include <functional>
#include <string>
#include <vector>

namespace savecov {

constexpr int kRows = 20;
constexpr int kColumns = 40;
constexpr int kBuckets = 10;
constexpr int kRecords = 61;

// A point of the goalie's figure frame: x forward, y up, z to his left.
struct Point {
  float x;
  float y;
  float z;
};

// The figure-frame positions of the skeleton's bones for an animation at a
// frame; false when no pose can be had.
using PoseSampler = std::function<bool(int animation, float frame, std::vector<Point>* bones)>;
// An animation's last frame (its frame count less one); negative when the
// animation is unknown.
using EndFrameReader = std::function<float(int animation)>;

struct RowCoverage {
  int missFirst = -1;
  int missLast = -1;
  int saveCount = 0;
  int save[2][2] = {{-1, -1}, {-1, -1}};
  int depth = 0;
};
struct BucketCoverage {
  std::array<bool, kRows> used{};
  std::array<RowCoverage, kRows> rows{};
};
struct CoverageRecord {
  int animation = 0;
  int zone = 0;
  std::array<BucketCoverage, kBuckets> buckets{};
};

// The skeleton's bones the parts are made of (the default skeleton's order).
enum Bone {
  kHips = 1,
  kNeck = 5,
  kHead = 6,
  kLeftUpperArm = 9,
  kRightUpperArm = 10,
  kLeftLowerArm = 11,
  kRightLowerArm = 12,
  kLeftHand = 13,
  kRightHand = 14,
  kLeftUpperLeg = 15,
  kRightUpperLeg = 16,
  kLeftLowerLeg = 17,
  kRightLowerLeg = 18,
  kLeftFoot = 19,
  kRightFoot = 20,
  kBoneCount = 24,
};

// The animation frame of bucket k: the pose the goalie shows k simulation
// steps into the save, his animation node having advanced in the step the
// save started too.
float BucketFrame(int bucket);
// Whether a save timed to bucket k still plays its pose when the puck
// arrives: the puck crosses up to two steps after the timed one, and the goalie's
// save hands over to his idle loop once its node comes within the animation
// margin of its last frame. A bucket not shown covers nothing, so that no
// save is timed to a pose the game will not show.
bool BucketShown(int bucket, float endFrame);

// One bucket of an animation's part for the zone: the cells it covers, as a
// row-major 20 x 40 grid, and the part's mean distance ahead of the goalie.
bool CoverCells(const std::vector<Point>& bones, int zone, std::array<bool, kRows * kColumns>* cells, float* ahead);
// The rows of one bucket from its cells.
BucketCoverage RowsFromCells(const std::array<bool, kRows * kColumns>& cells, float ahead, int zone);

// The 61 records from the match's save table, each posed by the sampler;
// false with a message when a pose or an animation's length cannot be had.
bool BuildCoverage(const PoseSampler& sampler, const EndFrameReader& endFrame, std::vector<CoverageRecord>* records,
                   std::string* error);
// The records as the C++ source of the match AI's compiled-in table.
std::string WriteCoverageSource(const std::vector<CoverageRecord>& records);

}  // namespace savecov
