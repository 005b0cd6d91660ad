#include "savecov/coverage_builder.h"

#include <cmath>
#include <cstdio>
#include <map>
#include <sstream>

#include "cmn/ai/ai_tuning.h"
#include "cmn/ai/goalie/goalie_save.h"

namespace savecov {
namespace {

constexpr float kCell = 12.0f;
constexpr float kHalfWidth = 240.0f;
constexpr float kGridTop = 240.0f;
constexpr int kReachRows = 7;
constexpr int kSamples = 16;
// The puck crosses the goalie's plane up to two steps after the one its save
// is timed to: the save's counter counts the release step too, and the frames
// to contact are rounded to the nearest step while the puck slows in flight.
constexpr int kLateArrivalSteps = 2;
// The glove and the blocker reach this far past the wrist (their shapes in
// data/geomlib/geomlib.viv run 24 past it).
constexpr float kHandLength = 20.0f;

struct Segment {
  int from;
  int to;
  float radius;
  bool extend;  // the hand beyond the wrist bone
};

// The part that makes a save in each zone: high 7 0 1 the hands, middle 6 8 2
// the arms and the body, low 5 4 3 the legs (zones 5-7 on the goalie's right).
// The radii stay a little inside the collision shapes' grown by the puck's
// radius of 4 (glove and blocker 9-14 across the hand, upper arm 7-8, thigh
// 11-12, leg pad 13, chest and pants 20-22), so that a puck aimed at a covered
// cell's centre meets the shape.
std::vector<Segment> PartOf(int zone) {
  const Segment leftHand{kLeftLowerArm, kLeftHand, 12.0f, true};
  const Segment rightHand{kRightLowerArm, kRightHand, 12.0f, true};
  const Segment leftArm{kLeftUpperArm, kLeftLowerArm, 9.0f, false};
  const Segment rightArm{kRightUpperArm, kRightLowerArm, 9.0f, false};
  const Segment leftThigh{kLeftUpperLeg, kLeftLowerLeg, 12.0f, false};
  const Segment leftShin{kLeftLowerLeg, kLeftFoot, 14.0f, false};
  const Segment rightThigh{kRightUpperLeg, kRightLowerLeg, 12.0f, false};
  const Segment rightShin{kRightLowerLeg, kRightFoot, 14.0f, false};
  switch (zone) {
    case 0:
      return {leftHand, rightHand};
    case 1:
      return {leftHand};
    case 7:
      return {rightHand};
    case 2:
      return {leftArm, leftHand};
    case 6:
      return {rightArm, rightHand};
    case 8:
      return {{kHips, kNeck, 20.0f, false}};
    case 3:
      return {leftThigh, leftShin};
    case 5:
      return {rightThigh, rightShin};
    default:
      return {leftThigh, leftShin, rightThigh, rightShin};
  }
}

int ColumnOf(float side) { return static_cast<int>(std::floor((kHalfWidth - side) / kCell)); }
int RowOf(float height) { return kRows - 1 - static_cast<int>(std::floor(height / kCell)); }

// A cell counts as covered only when its centre lies in the disc: the save
// aims the puck at a cell's centre, so a cell the disc merely clips would send
// the puck past the shape's edge.
void CoverDisc(const Point& at, float radius, std::array<bool, kRows * kColumns>* cells) {
  // The goalie's right (figure -z) is the grid's column 0 side.
  const float side = -at.z;
  for (int row = RowOf(at.y + radius); row <= RowOf(at.y - radius); ++row)
    for (int column = ColumnOf(side + radius); column <= ColumnOf(side - radius); ++column) {
      if (row < 0 || row >= kRows || column < 0 || column >= kColumns) continue;
      const float dx = kHalfWidth - kCell * static_cast<float>(column) - kCell * 0.5f - side;
      const float dy = kGridTop - kCell * static_cast<float>(row) - kCell * 0.5f - at.y;
      if (dx * dx + dy * dy <= radius * radius) (*cells)[row * kColumns + column] = true;
    }
}

struct Run {
  int first;
  int last;
};
std::vector<Run> RunsOf(const std::array<bool, kRows * kColumns>& cells, int row) {
  std::vector<Run> runs;
  for (int column = 0; column < kColumns; ++column) {
    if (!cells[row * kColumns + column]) continue;
    if (!runs.empty() && runs.back().last == column - 1) {
      runs.back().last = column;
    } else {
      runs.push_back({column, column});
    }
  }
  return runs;
}

// Zone of each coverage record: the first stance and zone whose list names it.
bool FindRow(int coverage, int* animation, int* zone) {
  for (int stance = 0; stance < GOALIE_STANCES; ++stance)
    for (int z = 0; z < GOALIE_ZONES; ++z) {
      const SaveList list = GOALIESAVE_Rows(stance, z);
      for (int i = 0; i < list.count; ++i)
        if (list.rows[i].coverage == coverage) {
          *animation = list.rows[i].animation;
          *zone = z;
          return true;
        }
    }
  return false;
}

void WriteBytes(std::ostringstream& out, const std::vector<int>& bytes) {
  for (size_t i = 0; i < bytes.size(); ++i) out << (i ? ", " : "") << bytes[i];
}

}  // namespace

float BucketFrame(int bucket) { return static_cast<float>(bucket + 1) * LOCO_FRAMES_PER_STEP; }

bool BucketShown(int bucket, float endFrame) {
  const float arrival = BucketFrame(bucket + kLateArrivalSteps);
  return endFrame - arrival > MATCHTUNING_Constants().animationMargin;
}

bool CoverCells(const std::vector<Point>& bones, int zone, std::array<bool, kRows * kColumns>* cells, float* ahead) {
  cells->fill(false);
  float sum = 0.0f;
  int count = 0;
  for (const Segment& segment : PartOf(zone)) {
    if (segment.from >= static_cast<int>(bones.size()) || segment.to >= static_cast<int>(bones.size())) return false;
    const Point a = bones[segment.from];
    Point b = bones[segment.to];
    if (segment.extend) {
      const float dx = b.x - a.x, dy = b.y - a.y, dz = b.z - a.z;
      const float length = std::sqrt(dx * dx + dy * dy + dz * dz);
      if (length > 0.0f)
        b = {b.x + dx / length * kHandLength, b.y + dy / length * kHandLength, b.z + dz / length * kHandLength};
    }
    for (int i = 0; i <= kSamples; ++i) {
      const float t = static_cast<float>(i) / kSamples;
      const Point at{a.x + (b.x - a.x) * t, a.y + (b.y - a.y) * t, a.z + (b.z - a.z) * t};
      CoverDisc(at, segment.radius, cells);
      sum += at.x;
      ++count;
    }
  }
  *ahead = count ? sum / static_cast<float>(count) : 0.0f;
  return true;
}

BucketCoverage RowsFromCells(const std::array<bool, kRows * kColumns>& cells, float ahead, int) {
  BucketCoverage bucket;
  int top = -1, bottom = -1;
  float columnSum = 0.0f;
  int covered = 0;
  std::array<std::vector<Run>, kRows> runs;
  for (int row = 0; row < kRows; ++row) {
    runs[row] = RunsOf(cells, row);
    if (runs[row].empty()) continue;
    if (top < 0) top = row;
    bottom = row;
    for (const Run& run : runs[row]) {
      columnSum += static_cast<float>(run.first + run.last) * 0.5f * static_cast<float>(run.last - run.first + 1);
      covered += run.last - run.first + 1;
    }
  }
  if (top < 0) return bucket;
  // The misses lie on the part's side of the grid, between its edge and the part.
  const bool rightSide = columnSum / static_cast<float>(covered) < (kColumns - 1) * 0.5f;
  const int depth = static_cast<int>(std::lround(-ahead / 4.0f));
  const int clampedDepth = depth < -30 ? -30 : depth > 30 ? 30 : depth;
  auto outerEdge = [&](int row) { return rightSide ? runs[row].front().first : runs[row].back().last; };
  for (int row = top - kReachRows; row <= bottom + kReachRows; ++row) {
    if (row < 0 || row >= kRows) continue;
    RowCoverage& out = bucket.rows[row];
    bucket.used[row] = true;
    int edge;
    if (!runs[row].empty()) {
      out.saveCount = runs[row].size() > 1 ? 2 : 1;
      for (int i = 0; i < out.saveCount; ++i) {
        out.save[i][0] = runs[row][i].first;
        out.save[i][1] = runs[row][i].last;
      }
      out.depth = clampedDepth;
      edge = outerEdge(row);
    } else {
      const int nearest = row < top ? top : bottom;
      const int shift = (std::abs(row - nearest) + 1) / 2;
      edge = outerEdge(nearest) + (rightSide ? -shift : shift);
    }
    if (rightSide && edge > 0) {
      out.missFirst = 0;
      out.missLast = edge;
    } else if (!rightSide && edge < kColumns - 1) {
      out.missFirst = edge;
      out.missLast = kColumns - 1;
    }
    if (out.saveCount == 0 && out.missFirst < 0) bucket.used[row] = false;
  }
  return bucket;
}

bool BuildCoverage(const PoseSampler& sampler, const EndFrameReader& endFrame, std::vector<CoverageRecord>* records,
                   std::string* error) {
  records->assign(kRecords, CoverageRecord{});
  for (int index = 0; index < kRecords; ++index) {
    CoverageRecord& record = (*records)[index];
    if (!FindRow(index, &record.animation, &record.zone)) continue;
    const float last = endFrame(record.animation);
    if (last < 0.0f) {
      *error = "no length of animation " + std::to_string(record.animation);
      return false;
    }
    for (int k = 0; k < kBuckets; ++k) {
      if (!BucketShown(k, last)) continue;
      std::vector<Point> bones;
      std::array<bool, kRows * kColumns> cells{};
      float ahead = 0.0f;
      if (!sampler(record.animation, BucketFrame(k), &bones) ||
          !CoverCells(bones, record.zone, &cells, &ahead)) {
        *error = "no pose of animation " + std::to_string(record.animation) + " at frame " + std::to_string(k);
        return false;
      }
      record.buckets[k] = RowsFromCells(cells, ahead, record.zone);
    }
  }
  return true;
}

std::string WriteCoverageSource(const std::vector<CoverageRecord>& records) {
  std::ostringstream out;
  out << "// Generated by savecov from the goalie's save animations (data/gamedata/\n"
         "// anims.animset.txt): where each save's pose stops the puck, bucket k the pose\n"
         "// k + 1 steps in; a bucket whose pose the save has ended by is empty. Do not\n"
         "// edit; regenerate with the coverage_records target.\n"
         "#include \"cmn/ai/goalie/goalie_save.h\"\n\nnamespace {\n";
  std::ostringstream table;
  std::map<std::string, std::string> names;
  for (size_t index = 0; index < records.size(); ++index) {
    const CoverageRecord& record = records[index];
    out << "\n// Coverage " << index;
    if (record.animation) out << ": animation " << record.animation << ", zone " << record.zone;
    out << ".\n";
    table << "    {{";
    for (int k = 0; k < kBuckets; ++k) {
      const BucketCoverage& bucket = record.buckets[k];
      std::vector<int> spans{0}, depths{0}, rowOffsets(kRows, 0), depthOffsets(kRows, 0);
      for (int row = 0; row < kRows; ++row) {
        if (!bucket.used[row]) continue;
        const RowCoverage& r = bucket.rows[row];
        rowOffsets[row] = static_cast<int>(spans.size());
        spans.insert(spans.end(), {r.saveCount, r.missFirst, r.missLast});
        for (int i = 0; i < r.saveCount; ++i) spans.insert(spans.end(), {r.save[i][0], r.save[i][1]});
        depthOffsets[row] = static_cast<int>(depths.size());
        depths.insert(depths.end(), {r.saveCount, r.depth});
      }
      const bool empty = spans.size() == 1;
      // Buckets whose pools are alike share one pair of arrays.
      std::ostringstream pools;
      WriteBytes(pools, spans);
      pools << "}; {";
      WriteBytes(pools, depths);
      std::string name = std::to_string(index) + "_" + std::to_string(k);
      if (!empty) {
        const auto [known, added] = names.emplace(pools.str(), name);
        if (added) {
          out << "constexpr int8_t kSpans" << name << "[] = {";
          WriteBytes(out, spans);
          out << "};\nconstexpr int8_t kDepths" << name << "[] = {";
          WriteBytes(out, depths);
          out << "};\n";
        }
        name = known->second;
      }
      table << (k ? ",\n      " : "") << "{{";
      WriteBytes(table, rowOffsets);
      table << "}, {";
      WriteBytes(table, depthOffsets);
      table << "}, " << (empty ? "nullptr" : "kSpans" + name) << ", " << (empty ? "nullptr" : "kDepths" + name) << "}";
    }
    table << "}},\n";
  }
  out << "\n}  // namespace\n\n// clang-format off\nconst CoverageRecord g_SaveCoverage[SAVE_COVERAGES] = {\n"
      << table.str() << "};\n// clang-format on\n";
  return out.str();
}

}  // namespace savecov
