#pragma once
// Glass panes: the boxes of a model's panes, read from a pane-box file, with
// what the breaking glass and the glass reflections need of each pane.
//
// Pane-box file (".pbb", also the billboard file "blb_%03d.pbb"), little-endian:
//   0   4  box count n
//   4      n boxes of six floats: min x, min y, min z, max x, max y, max z
// The file is outside input: the count is checked against the file's size.

#include <cstddef>
#include <cstdint>
#include <vector>

#include "platform/math/vecmath.h"

constexpr int PANE_BOX_BYTES = 24;
// A pane farther than this from a point is never its nearest.
constexpr float GLASS_PANE_REACH = 480.0f;
// The distance of a point whose projection misses the pane.
constexpr float GLASS_PANE_MISSED = 1000000.0f;

struct PaneBox {
  Vector3 min, max;
};

// The boxes of a pane-box file; false with a debug print when it is refused.
bool GLASS_ReadPaneBoxes(const void* file, size_t size, std::vector<PaneBox>* boxes);

struct CGlassPane {
  Vector4 min, max, centre;
  int part;            // the model part that shows the pane
  Vector4 rotation;    // quaternion placing the shatter pieces on the pane
  Vector3 scale;
  Vector3 translation;
};

// The pane of box index; pieceExtent is the extent of the box around the
// four shatter piece models.
CGlassPane GLASS_BuildBreakPane(const PaneBox& box, int index, const Vector3& pieceExtent);

struct CGlassBreakModel {
  Vector4 boundsMin, boundsMax;  // the model instance's bounding box
  std::vector<CGlassPane> panes;

  // A model over the boxes of its file, as many panes as both the file and
  // the model's parts have.
  static CGlassBreakModel Build(const std::vector<PaneBox>& boxes, int partCount, const Vector4& boundsMin,
                                const Vector4& boundsMax, const Vector3& pieceExtent);
  int PaneCount() const { return static_cast<int>(panes.size()); }
  // Whether the bounding box holds the point (bounds included).
  bool Contains(const Vector4& point) const;
  // The pane nearest the point within reach; -1 none.
  int NearestPane(const Vector4& point) const;
};

// The distance of a point from a pane's vertical plane, GLASS_PANE_MISSED
// when its projection along the pane falls outside the pane.
float GLASS_PaneDistance(const Vector4& min, const Vector4& max, const Vector4& point);

// A point is on a breakable pane when a model's box holds it and its nearest
// pane is neither the model's first nor its last.
bool GLASS_IsOnBreakablePane(const std::vector<CGlassBreakModel>& models, const Vector4& point);

// Where a break at point starts: the first model whose box holds it and that
// model's nearest pane. False (no break) when no model holds the point or no
// pane of it qualifies.
bool GLASS_ChooseBreak(const std::vector<CGlassBreakModel>& models, const Vector4& point, int* model, int* pane);

struct CGlassPaneStencil {
  Vector4 min, max, centre;
  int part;
  Vector3 firstEnd, secondEnd;  // the pane's ends in the horizontal plane
  Vector3 normal;
  float heading;
};

// The ends of a box in the horizontal plane, the first toward -x on the north
// half (+z) and toward +z on the west half (+x); a stencil model's ends are
// those of its bounding box.
void GLASS_StencilEnds(const Vector4& min, const Vector4& max, Vector3* first, Vector3* second);
CGlassPaneStencil GLASS_BuildStencilPane(const PaneBox& box, int index);

struct CGlassStencilModel {
  Vector4 boundsMin, boundsMax;
  std::vector<CGlassPaneStencil> panes;

  static CGlassStencilModel Build(const std::vector<PaneBox>& boxes, int partCount, const Vector4& boundsMin,
                                  const Vector4& boundsMax);
  int PaneCount() const { return static_cast<int>(panes.size()); }
};
