/*
 * Turns the axis-aligned boxes of a pane file into per-pane data and finds the pane a point is on.
 * The reader fills a list of boxes, and from it come either breaking panes, which carry the
 * placement of the shatter pieces, or stencil panes, which carry ends, normal and heading. A pane
 * keeps its box's index as its part number, so the order of the file matters. Point queries test a
 * model's bounds first and then look for its nearest pane.
 */
#include "cmn/render_qxgl/glass_panes.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "platform/runtime/byte_cursor.h"
#include "platform/runtime/print.h"

namespace {

constexpr Vector3 kUp{0, 1, 0};

float ReadFloat(ByteCursor& cursor) {
  // The bits are copied, not converted: the integer 0x3F800000 becomes 1.0f.
  const uint32_t bits = cursor.le32();
  float value;
  std::memcpy(&value, &bits, sizeof value);
  return value;
}

Vector4 Point(const Vector3& v) { return {v.x, v.y, v.z, 1.0f}; }

void Corners(const PaneBox& box, Vector4* min, Vector4* max, Vector4* centre) {
  *min = Point(box.min);
  *max = Point(box.max);
  *centre = {(box.min.x + box.max.x) * 0.5f, (box.min.y + box.max.y) * 0.5f, (box.min.z + box.max.z) * 0.5f, 1.0f};
}

bool Inside(const Vector4& min, const Vector4& max, const Vector4& point) {
  return point.x >= min.x && point.x <= max.x && point.y >= min.y && point.y <= max.y && point.z >= min.z &&
         point.z <= max.z;
}

}  // namespace

bool GLASS_ReadPaneBoxes(const void* file, size_t size, std::vector<PaneBox>* boxes) {
  ByteCursor cursor(file, size);
  const uint32_t count = cursor.le32();
  // Dividing the remaining bytes, rather than multiplying the count, cannot overflow on a huge
  // count. In a 100-byte file 96 bytes remain, so 4 boxes fit and 5 are refused, with the caller's
  // list left as it was. Bytes after the last box are accepted.
  if (!cursor.ok() || cursor.remaining() / PANE_BOX_BYTES < count) {
    PRINT_print(PRINT_GRAPHICS, "GLASS_ReadPaneBoxes - %u boxes do not fit in %zu bytes\n", count, size);
    return false;
  }
  boxes->resize(count);
  for (PaneBox& box : *boxes) {
    // A braced list is evaluated left to right, so x, y and z are read in file order.
    box.min = {ReadFloat(cursor), ReadFloat(cursor), ReadFloat(cursor)};
    box.max = {ReadFloat(cursor), ReadFloat(cursor), ReadFloat(cursor)};
  }
  return true;
}

CGlassPane GLASS_BuildBreakPane(const PaneBox& box, int index, const Vector3& pieceExtent) {
  CGlassPane pane{};
  Corners(box, &pane.min, &pane.max, &pane.centre);
  const Vector3 d = box.max - box.min;
  // This is (d.z, 0, -d.x), horizontal and square to the box's min-to-max diagonal; the next line
  // turns it toward the origin.
  Vector3 normal = Cross(kUp, d);
  if (normal.x * pane.centre.x + normal.z * pane.centre.z >= 0.0f) normal = normal * -1.0f;
  // A box does not tell which of its diagonals the pane runs along. Where the centre's x and z
  // share a sign the other diagonal is taken, and negating x makes the normal square to it: with d
  // (2, 0, 1) and centre (10, 0, 10), (1, 0, -2) becomes (-1, 0, -2), square to (2, 0, -1).
  if ((pane.centre.x < 0.0f && pane.centre.z < 0.0f) || (pane.centre.x > 0.0f && pane.centre.z > 0.0f))
    normal.x = -normal.x;
  normal.Normalise();
  const Vector3 side = Cross(kUp, normal);
  Matrix3 rotation;
  rotation.Set(side.x, side.y, side.z, kUp.x, kUp.y, kUp.z, normal.x, normal.y, normal.z);
  pane.rotation.FromMatrix3(rotation);
  // The width is the horizontal diagonal: d.x 30 and d.z 40 give 50, so pieces 25 wide are scaled
  // by 2. A zero extent gives scale 0 instead of a division by zero.
  const float across = std::sqrt(d.x * d.x + d.z * d.z);
  pane.scale = {pieceExtent.x != 0.0f ? across / pieceExtent.x : 0.0f,
                pieceExtent.y != 0.0f ? d.y / pieceExtent.y : 0.0f, 1.0f};
  pane.translation = {pane.centre.x, 0.0f, pane.centre.z};
  pane.part = index;
  return pane;
}

CGlassBreakModel CGlassBreakModel::Build(const std::vector<PaneBox>& boxes, int partCount, const Vector4& boundsMin,
                                         const Vector4& boundsMax, const Vector3& pieceExtent) {
  CGlassBreakModel model{boundsMin, boundsMax, {}};
  // A negative part count becomes 0, which the casts to size_t below depend on.
  const int count = std::min(static_cast<int>(boxes.size()), std::max(partCount, 0));
  model.panes.reserve(static_cast<size_t>(count));
  for (int i = 0; i < count; ++i) model.panes.push_back(GLASS_BuildBreakPane(boxes[static_cast<size_t>(i)], i, pieceExtent));
  return model;
}

bool CGlassBreakModel::Contains(const Vector4& point) const { return Inside(boundsMin, boundsMax, point); }

float GLASS_PaneDistance(const Vector4& min, const Vector4& max, const Vector4& point) {
  const float dx = max.x - min.x;
  const float dz = max.z - min.z;
  const float along = point.x * dx + point.z * dz;
  // Both sides carry the same factor, the pane's length, so no division is needed. For a pane from
  // (0, 0) to (30, 40) the point (11, 23) gives 1250, between 0 and 2500, and its distance comes
  // out as 250 / 50 = 5.
  if (along < min.x * dx + min.z * dz || along > max.x * dx + max.z * dz) return GLASS_PANE_MISSED;
  const float length = std::sqrt(dx * dx + dz * dz);
  // A box with no horizontal extent passes the test above as 0 against 0 and must be stopped
  // before the division.
  if (length == 0.0f) return GLASS_PANE_MISSED;
  return std::fabs(((point.x - max.x) * -dz + (point.z - max.z) * dx) / length);
}

int CGlassBreakModel::NearestPane(const Vector4& point) const {
  int best = -1;
  float bestDistance = 0.0f;
  for (int i = 0; i < PaneCount(); ++i) {
    const CGlassPane& pane = panes[static_cast<size_t>(i)];
    const float distance = GLASS_PaneDistance(pane.min, pane.max, point);
    // The first pane is taken whatever its distance, even a missed one; the reach test at the end
    // rejects that. On a tie the lower index stays.
    if (best < 0 || distance < bestDistance) {
      best = i;
      bestDistance = distance;
    }
  }
  return best >= 0 && bestDistance <= GLASS_PANE_REACH ? best : -1;
}

bool GLASS_IsOnBreakablePane(const std::vector<CGlassBreakModel>& models, const Vector4& point) {
  for (const CGlassBreakModel& model : models) {
    if (!model.Contains(point)) continue;
    const int pane = model.NearestPane(point);
    // This also drops -1, and a model of one or two panes can never qualify. A failed model does
    // not end the search, since a later one may hold the point too.
    if (pane > 0 && pane < model.PaneCount() - 1) return true;
  }
  return false;
}

bool GLASS_ChooseBreak(const std::vector<CGlassBreakModel>& models, const Vector4& point, int* model, int* pane) {
  for (size_t m = 0; m < models.size(); ++m) {
    if (!models[m].Contains(point)) continue;
    const int nearest = models[m].NearestPane(point);
    // The search ends at the first model holding the point, even when a later one overlaps it. The
    // outputs are written only on success, and the first and last panes may be chosen here.
    if (nearest < 0) {
      PRINT_print(PRINT_GRAPHICS, "GLASS_ChooseBreak - no pane of model %zu is near the break\n", m);
      return false;
    }
    *model = static_cast<int>(m);
    *pane = nearest;
    return true;
  }
  return false;
}

void GLASS_StencilEnds(const Vector4& min, const Vector4& max, Vector3* first, Vector3* second) {
  // The sign of the sum is the side the box's centre lies on. A box of x 10 to 30 and z 40 to 60
  // gets the ends (10, 0, 60) and (30, 0, 40).
  const bool north = min.z + max.z > 0.0f;
  const bool west = min.x + max.x > 0.0f;
  *first = {north ? min.x : max.x, 0.0f, west ? max.z : min.z};
  *second = {north ? max.x : min.x, 0.0f, west ? min.z : max.z};
}

CGlassPaneStencil GLASS_BuildStencilPane(const PaneBox& box, int index) {
  CGlassPaneStencil pane{};
  Corners(box, &pane.min, &pane.max, &pane.centre);
  GLASS_StencilEnds(pane.min, pane.max, &pane.firstEnd, &pane.secondEnd);
  Vector3 direction = pane.secondEnd - pane.firstEnd;
  direction.Normalise();
  // With heading h this normal is (-sin h, 0, -cos h); GLASSREFL_ReflectionMatrix shifts images
  // the opposite way, so the two must change together.
  pane.normal = Cross(kUp, direction);
  pane.normal.Normalise();
  // The angle of the direction to the x axis, negative toward +z; atan2 keeps
  // it exact near the axes, where an arc cosine of x loses half its digits.
  pane.heading = std::atan2(std::fabs(direction.z), direction.x);
  // A direction of (0.6, 0, 0.8) gives about -0.93. Since the absolute value was taken first, a z
  // of zero with negative x gives +pi, never -pi.
  if (direction.z > 0.0f) pane.heading = -pane.heading;
  pane.part = index;
  return pane;
}

CGlassStencilModel CGlassStencilModel::Build(const std::vector<PaneBox>& boxes, int partCount,
                                             const Vector4& boundsMin, const Vector4& boundsMax) {
  CGlassStencilModel model{boundsMin, boundsMax, {}};
  const int count = std::min(static_cast<int>(boxes.size()), std::max(partCount, 0));
  model.panes.reserve(static_cast<size_t>(count));
  for (int i = 0; i < count; ++i) model.panes.push_back(GLASS_BuildStencilPane(boxes[static_cast<size_t>(i)], i));
  return model;
}
