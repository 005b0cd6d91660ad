/*
 * Decides which mirror images of the players the glass shows and computes their matrices. The
 * detail gives a mode, and the mode gives an area of the rink for each section; a player offered
 * inside a section's area gets an image mirrored in that section's glass, or in single panes at
 * the corners. Setup comes first, then BeginFrame before each frame's offers. The images collect
 * in a fixed array, up to the mode's limit, and wait there for drawing.
 */
#include "cmn/render_qxgl/glass_reflections.h"

#include <algorithm>
#include <cmath>

namespace {

constexpr float kPi = 3.14159265358979323846f;
constexpr float kFar = 1.0e9f;
// BuildAreas goes by the flag, not the numbers, to leave such an area out.
constexpr ReflectionArea kEmpty{kFar, kFar, kFar, kFar, true};

// Relies on the corner sections having the odd numbers.
bool IsCorner(int section) { return section % 2 == 1; }

// The arguments come in pairs per axis, but the structure holds both minima before both maxima.
ReflectionArea Area(float minX, float maxX, float minZ, float maxZ) { return {minX, minZ, maxX, maxZ, false}; }

// Level 0 one sub-section of six panes, level 1 two of three, level 2 three
// of two, level 3 six of one.
void LayOutSubSections(ReflectionSubSection* sub) {
  // The levels fill entries 0, 1 to 2, 3 to 5 and 6 to 11. OfferCorner depends on this: entry 0 is
  // the whole corner and those from 6 on are single panes.
  int at = 0;
  for (int panes : {6, 3, 2, 1}) {
    for (int first = 0; first < GLASS_REFLECTION_CORNER_PANES; first += panes) sub[at++] = {first, panes, true};
  }
}

}  // namespace

// The bounds belong to the lower mode: 204 gives 1 and 205 gives 2, 153 gives 0 and 154 gives 1.
int GLASSREFL_Mode(int detail) { return detail > 204 ? 2 : detail > 153 ? 1 : 0; }

// The limit of 0 makes AddImage refuse every image in mode 0.
int GLASSREFL_Limit(int mode) { return mode == 2 ? 50 : mode == 1 ? 30 : 0; }

int GLASSREFL_Budget(int mode, int shadows) {
  if (mode == 2) return GLASSREFL_Limit(mode);
  return std::max(0, GLASS_REFLECTION_PASSES - shadows);
}

int GLASSREFL_NextReference(int reference) {
  // A drawn pixel's stencil value rises by one, so a step of two keeps it apart from the next
  // reference: after 5, drawn pixels hold 6 and the next reference is 7. From an odd start the
  // values stay odd, and 253 is followed by 1.
  const int next = reference + 2;
  return next > 253 ? 1 : next;
}

float GLASSREFL_Distance(const Vector4& player, const Vector3& point, const Vector3& normal) {
  const float length = std::sqrt(Dot(normal, normal));
  if (length == 0.0f) return 0.0f;
  const Vector3 offset{player.x - point.x, player.y - point.y, player.z - point.z};
  // The division lets callers pass a normal of any length, such as the sum from SidePlane. For
  // normal (0, 0, -2), a point at z 100 and a player at z 40 the result is 120 / 2 = 60. A player
  // behind the plane gets 0.
  return std::max(0.0f, Dot(offset, normal) / length);
}

void GLASSREFL_ReflectionMatrix(const Vector4& player, float heading, float c, Matrix4* out) {
  // Mirror in z, then turn by twice the heading about the vertical: a mirror
  // in the plane of normal (sin, 0, cos) of the heading, through the player.
  const float cosine = std::cos(2.0f * heading), sine = std::sin(2.0f * heading);
  const float linear[3][3] = {{cosine, 0.0f, -sine}, {0.0f, 1.0f, 0.0f}, {-sine, 0.0f, -cosine}};
  const float p[3] = {player.x, player.y, player.z};
  // Twice the distance, against the normal of the pane with this heading, carries the image as far
  // beyond the glass as the player stands before it.
  const float shift[3] = {2.0f * c * std::sin(heading), 0.0f, 2.0f * c * std::cos(heading)};
  for (int r = 0; r < 3; ++r) {
    for (int k = 0; k < 3; ++k) (*out)(r, k) = linear[r][k];
    (*out)(r, 3) = 0.0f;
  }
  // The translation row is chosen so that the player's own position lands on position plus shift.
  // With heading 0, z 40 and c 60 it is 40 + 120 + 40 = 200, and z 40 maps to -40 + 200 = 160,
  // mirrored about z 100.
  for (int k = 0; k < 3; ++k) {
    float moved = p[k] + shift[k];
    for (int r = 0; r < 3; ++r) moved -= p[r] * linear[r][k];
    (*out)(3, k) = moved;
  }
  (*out)(3, 3) = 1.0f;
}

ReflectionArea GLASSREFL_SectionArea(int section, int mode, float w, float e) {
  const float l = GLASS_REFLECTION_HALF_LENGTH;
  if (mode == 0) {
    switch (section) {
      case kReflectNorth: return Area(-w, w, 3360.0f, l);
      case kReflectWest: return Area(0.0f, w, -3360.0f, 3360.0f);
      case kReflectSouth: return Area(-w, w, -l, -3360.0f);
      case kReflectEast: return Area(-w, 0.0f, -3360.0f, 3360.0f);
      default: return kEmpty;
    }
  }
  // These areas overlap on purpose of the loop in Offer, which gives a player one image for each
  // section whose area holds him. The long sides reach past the centre line by e, and the bench
  // has an area only in mode 2.
  switch (section) {
    case kReflectNorth: return Area(-w, w, 0.0f, l);
    case kReflectNorthwest: return Area(0.0f, w, l - w, l);
    case kReflectWest: return Area(-e, w, -l, l);
    case kReflectSouthwest: return Area(0.0f, w, -l, -(l - w));
    case kReflectSouth: return Area(-w, w, -l, 0.0f);
    case kReflectSoutheast: return Area(-w, 0.0f, -l, -(l - w));
    case kReflectEast: return Area(-w, e, -l, l);
    case kReflectNortheast: return Area(-w, 0.0f, l - w, l);
    case kReflectBench: return mode == 2 ? Area(-e, w, -2400.0f, 2400.0f) : kEmpty;
    default: return kEmpty;
  }
}

void GlassReflectionManager::Setup(const CGlassStencilModel* stencilModels, float rinkHalfWidth, int detail) {
  // The array is borrowed and indexed by section, so it must hold GLASS_REFLECTION_SECTIONS models
  // and stay in place while the manager uses it. Null means no images.
  models = stencilModels;
  halfWidth = rinkHalfWidth;
  mode = GLASSREFL_Mode(detail);
  for (int i = 0; i < GLASS_REFLECTION_SECTIONS; ++i) {
    sections[i] = ReflectionSectionState{};
    if (IsCorner(i)) LayOutSubSections(sections[i].sub);
  }
  // The areas are written into the sections, so this must follow their reset above.
  BuildAreas();
  BeginFrame();
}

void GlassReflectionManager::ApplySettings(int detail, bool cullingOn, ViewTest test, void* context) {
  culling = cullingOn;
  viewTest = test;
  viewContext = context;
  const int next = GLASSREFL_Mode(detail);
  // Culling and the view test are stored before this return, because they can change while the
  // mode does not.
  if (next == mode) return;
  mode = next;
  BuildAreas();
}

void GlassReflectionManager::BuildAreas() {
  float e = 0.0f;
  if (models) {
    Vector3 first, second;
    GLASS_StencilEnds(models[kReflectNorthwest].boundsMin, models[kReflectNorthwest].boundsMax, &first, &second);
    // This is the northwest corner's end nearer the centre line, the x where the curve begins;
    // without models it stays 0.
    e = first.x;
  }
  overall = kEmpty;
  for (int i = 0; i < GLASS_REFLECTION_SECTIONS; ++i) {
    const ReflectionArea area = GLASSREFL_SectionArea(i, mode, halfWidth, e);
    sections[i].area = area;
    if (area.empty) continue;
    // The first area replaces the empty one outright. Merging with it would leave the maxima at
    // 1e9.
    if (overall.empty) {
      overall = area;
      continue;
    }
    overall = Area(std::min(overall.minX, area.minX), std::max(overall.maxX, area.maxX),
                   std::min(overall.minZ, area.minZ), std::max(overall.maxZ, area.maxZ));
  }
}

void GlassReflectionManager::BeginFrame() {
  for (int i = 0; i < GLASS_REFLECTION_SECTIONS; ++i) {
    sections[i].enabled = true;
    sections[i].facing = true;
  }
  // Outside mode 2 the bench takes no offers.
  if (mode != 2) sections[kReflectBench].facing = false;
  imageCount = 0;
}

bool GlassReflectionManager::SidePlane(int section, Vector3* point, Vector3* normal, float* heading) const {
  if (!models || models[section].panes.empty()) return false;
  const CGlassStencilModel& model = models[section];
  Vector3 second;
  GLASS_StencilEnds(model.boundsMin, model.boundsMax, point, &second);
  const int count = model.PaneCount();
  const CGlassPaneStencil& middle = model.panes[static_cast<size_t>(count / 2)];
  // An odd count has one middle pane, index 2 of 5. An even count uses two, indices 2 and 3 of 6,
  // whose normals are summed without normalising.
  if (count % 2 == 1) {
    *normal = middle.normal;
    *heading = middle.heading;
    return true;
  }
  const CGlassPaneStencil& before = model.panes[static_cast<size_t>(count / 2 - 1)];
  *normal = {middle.normal.x + before.normal.x, middle.normal.y + before.normal.y, middle.normal.z + before.normal.z};
  float a = before.heading, b = middle.heading;
  // Headings on both sides of the pi seam cannot be averaged directly. For 3.0 and -3.0 the plain
  // mean is 0, the opposite way; turning 3.0 into about -3.28 gives about -3.14.
  if (std::fabs(a - b) >= kPi) {
    // The heading of larger magnitude (the earlier pane's on a tie) turns toward zero.
    float& larger = std::fabs(b) > std::fabs(a) ? b : a;
    larger += larger > 0.0f ? -2.0f * kPi : 2.0f * kPi;
  }
  *heading = (a + b) * 0.5f;
  return true;
}

int GlassReflectionManager::CornerPane(int section, const Vector4& position) const {
  if (!models) return -1;
  const CGlassStencilModel& model = models[section];
  Vector3 first, second;
  GLASS_StencilEnds(model.boundsMin, model.boundsMax, &first, &second);
  // Taking the corner box's size from the rink's half size gives the point the corner curves
  // around. With a half width of 1000 and a box 300 wide it lies at x 700, so a player at 850 is
  // measured as 150 and one at -850 as -150.
  const float byX = halfWidth - std::fabs(second.x - first.x);
  const float byZ = GLASS_REFLECTION_HALF_LENGTH - std::fabs(second.z - first.z);
  const float x = position.x > 0.0f ? position.x - byX : position.x < 0.0f ? position.x + byX : 0.0f;
  const float z = position.z > 0.0f ? position.z - byZ : position.z < 0.0f ? position.z + byZ : 0.0f;
  // The angle is measured from +z toward +x, which matches the heading of the pane lying in that
  // direction from the corner's centre.
  const float h = std::atan2(x, z);
  int best = -1;
  float bestDifference = 10000.0f;
  for (int i = 0; i < model.PaneCount(); ++i) {
    const float difference = std::fabs(model.panes[static_cast<size_t>(i)].heading - h);
    // The strict comparison keeps the earlier pane on a tie; a model without panes gives -1.
    if (difference < bestDifference) {
      bestDifference = difference;
      best = i;
    }
  }
  return best;
}

void GlassReflectionManager::AddImage(int player, const Vector4& position, int section, int subSection,
                                      const Vector3& point, const Vector3& normal, float heading) {
  if (imageCount >= GLASSREFL_Limit(mode)) return;
  // The slot is filled in place but counts only once imageCount rises at the end, so an image
  // culled below leaves it free for the next.
  ReflectionImage& image = images[imageCount];
  image.distance = GLASSREFL_Distance(position, point, normal);
  GLASSREFL_ReflectionMatrix(position, heading, image.distance, &image.matrix);
  // The mirrored position is tested, not the player's own, since the image can be in view when he
  // is not.
  if (culling && viewTest) {
    Vector4 mirrored;
    mirrored.SetTransformed(position, image.matrix);
    if (!viewTest(mirrored, GLASS_REFLECTION_RADIUS, viewContext)) return;
  }
  image.player = player;
  image.section = section;
  image.subSection = subSection;
  ++imageCount;
}

void GlassReflectionManager::OfferCorner(int player, const Vector4& position, int section) {
  const CGlassStencilModel& model = models[section];
  Vector3 point, normal;
  float heading = 0.0f;
  if (mode == 2) {
    // Half the size is added on every side, which doubles the box: x 100 to 300 becomes 0 to 400.
    const float growX = (model.boundsMax.x - model.boundsMin.x) * 0.5f;
    const float growZ = (model.boundsMax.z - model.boundsMin.z) * 0.5f;
    const bool near = position.x >= model.boundsMin.x - growX && position.x <= model.boundsMax.x + growX &&
                      position.z >= model.boundsMin.z - growZ && position.z <= model.boundsMax.z + growZ;
    if (!near) {
      // From farther away the whole corner acts as one mirror, recorded under entry 0 so that Draw
      // finds it with all the corner's panes marked.
      if (sections[section].sub[0].enabled && SidePlane(section, &point, &normal, &heading))
        AddImage(player, position, section, 0, point, normal, heading);
      return;
    }
    // Close by, each pane mirrors on its own, so one player can use up to six images of the limit
    // here.
    for (int s = 6; s < GLASS_REFLECTION_SUBSECTIONS; ++s) {
      const ReflectionSubSection& sub = sections[section].sub[s];
      if (!sub.enabled || sub.firstPane >= model.PaneCount()) continue;
      const CGlassPaneStencil& pane = model.panes[static_cast<size_t>(sub.firstPane)];
      AddImage(player, position, section, s, pane.firstEnd, pane.normal, pane.heading);
    }
    return;
  }
  const bool inside = position.x >= model.boundsMin.x && position.x <= model.boundsMax.x &&
                      position.z >= model.boundsMin.z && position.z <= model.boundsMax.z;
  // In the lower modes only a player within the corner's own box gets the nearest pane; others get
  // the middle plane. Both record sub-section -1, because Draw then takes the corner as a whole.
  const int pane = inside ? CornerPane(section, position) : -1;
  if (pane >= 0) {
    const CGlassPaneStencil& nearest = model.panes[static_cast<size_t>(pane)];
    AddImage(player, position, section, -1, nearest.firstEnd, nearest.normal, nearest.heading);
  } else if (SidePlane(section, &point, &normal, &heading)) {
    AddImage(player, position, section, -1, point, normal, heading);
  }
}

void GlassReflectionManager::Offer(int player, const Vector4& position) {
  // The union of the areas rejects distant players before the sections are tried. OfferCorner uses
  // the models without a check of its own and relies on this one.
  if (!models || !overall.Contains(position.x, position.z)) return;
  for (int i = 0; i < GLASS_REFLECTION_SECTIONS; ++i) {
    const ReflectionSectionState& section = sections[i];
    if (!section.enabled || !section.facing || !section.area.Contains(position.x, position.z)) continue;
    if (IsCorner(i)) {
      OfferCorner(player, position, i);
      continue;
    }
    Vector3 point, normal;
    float heading = 0.0f;
    if (SidePlane(i, &point, &normal, &heading)) AddImage(player, position, i, -1, point, normal, heading);
  }
}
