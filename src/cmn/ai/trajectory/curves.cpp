/*
 * Builds piecewise-linear curves from point lists and evaluates them with a binary search and a
 * stored inverse span. One shared set holds six such curves beside the rating scores; it has to be
 * created before the getter returns anything but null, and destroying it frees the curves too.
 */
#include "cmn/ai/trajectory/curves.h"

#include <initializer_list>

#include "platform/runtime/print.h"

namespace {

struct Point {
  float x;
  float y;
};

ShotCurveSet* shotCurves = nullptr;

CCurve* Build(std::initializer_list<Point> points) {
  auto* curve = new CCurve(static_cast<int32_t>(points.size()));
  for (const Point& p : points) curve->AddPoint(p.x, p.y);
  return curve;
}

}  // namespace

// A count of zero or less still allocates one row but leaves rowCount at 0, so AddPoint refuses
// every point and CURVE_Evaluate returns 0.
CCurve::CCurve(int32_t count) : rows(new Row[count > 0 ? count : 1]()), rowCount(count > 0 ? count : 0) {}

CCurve::~CCurve() { delete[] rows; }

void CCurve::AddPoint(float x, float y) {
  if (added >= rowCount) {
    PRINT_print(PRINT_GENERAL, "CCurve::AddPoint - curve of %d rows is full\n", rowCount);
    return;
  }
  rows[added] = {x, y, 0.0f};
  if (added == 0) {
    minX = maxX = x;
  } else {
    if (x < minX) minX = x;
    if (x > maxX) maxX = x;
    const float span = x - rows[added - 1].x;
    // A row's span is known only once the next point arrives, so it is filled in backwards: adding
    // x 480 after x 0 stores 1/480 in the first row. The last row keeps 0.
    rows[added - 1].inverseSpan = span != 0.0f ? 1.0f / span : 0.0f;
  }
  ++added;
}

float CURVE_Evaluate(const CCurve* curve, float x) {
  if (!curve || curve->rowCount <= 0) return 0.0f;
  const CCurve::Row* rows = curve->rows;
  const int last = curve->rowCount - 1;
  if (x <= rows[0].x) return rows[0].y;
  if (x >= rows[last].x) return rows[last].y;
  // The search covers segments, not points: high stops at last - 1 so that middle + 1 stays a
  // valid row.
  int low = 0, high = last - 1, i = 0;
  while (low <= high) {
    const int middle = (low + high) / 2;
    if (x < rows[middle].x) {
      high = middle - 1;
    } else if (x > rows[middle + 1].x) {
      low = middle + 1;
    } else {
      i = middle;
      break;
    }
  }
  // On placeCurve, x 720 falls between 480 and 960, so t is 240/480 = 0.5 and the result is
  // halfway between 85 and 65, 75.
  const float t = (x - rows[i].x) * rows[i].inverseSpan;
  return (1.0f - t) * rows[i].y + t * rows[i + 1].y;
}

bool SHOTCURVES_Create() {
  if (shotCurves) return false;
  shotCurves = new ShotCurveSet{};
  // Keyed by the shot's z beyond the blue line.
  shotCurves->placeCurve = Build({{0, 100}, {480, 85}, {960, 65}, {1440, 50}, {1920, 35}, {2400, 20}});
  shotCurves->speedCurve = Build({{40, 40}, {60, 76}, {72, 84}, {82, 87}, {92, 88.5f}, {102, 91}});
  shotCurves->distanceCurve =
      Build({{0, 88.5f}, {720, 90}, {1200, 88.5f}, {1920, 86.8f}, {2500, 84.5f}, {3360, 80}, {4800, 60}});
  shotCurves->angleCurve =
      Build({{0, 92}, {0.3f, 91}, {0.6f, 88.5f}, {0.8f, 87.5f}, {1.1f, 82.5f}, {1.3f, 77}, {1.55f, 55}});
  // The puck physics' deflection chances (in 1000) that a contact is a plain
  // bounce: by the puck's speed (50 to 100 mph, in units a step) and the
  // player's deflection skill.
  constexpr float kMphPerUnit = 0.42613637f;
  // Dividing by kMphPerUnit turns mph into units a step: the ends lie near 117.3 and 234.7, and 75
  // mph (176 units) gives 0.
  shotCurves->deflectSpeedCurve = Build({{50.0f / kMphPerUnit, -1000}, {100.0f / kMphPerUnit, 1000}});
  shotCurves->deflectSkillCurve = Build({{50, 800}, {100, -800}});
  return true;
}

void SHOTCURVES_Destroy() {
  if (!shotCurves) return;
  // The set has no destructor of its own, so its curves are deleted before the pointers to them
  // go.
  for (CCurve* curve : {shotCurves->placeCurve, shotCurves->speedCurve, shotCurves->distanceCurve,
                        shotCurves->angleCurve, shotCurves->deflectSpeedCurve, shotCurves->deflectSkillCurve})
    delete curve;
  delete shotCurves;
  shotCurves = nullptr;
}

void SHOTCURVES_ClearRating() {
  if (!shotCurves) return;
  for (float& score : shotCurves->partialScores) score = 0.0f;
  shotCurves->rating = 0.0f;
}

ShotCurveSet* SHOTCURVES_Get() { return shotCurves; }
