#pragma once
// Players mirrored in the glass above the boards. The glass is cut into nine
// sections (north, northwest, west, southwest, south, southeast, east,
// northeast, bench; north is +z, west +x), each with the stencil model of the
// same index. Every frame each player is offered to the sections whose area
// holds him; a section mirrors him in its nearest pane, up to the limit of
// the reflection mode. The images are drawn masked by the stencil buffer,
// each section (mode 2) or the whole glass (modes 0 and 1) marked with its
// own stencil reference.

#include <cstdint>
#include <vector>

#include "cmn/render_qxgl/glass_panes.h"
#include "platform/math/vecmath.h"

class CHRGlass;

constexpr int GLASS_REFLECTION_SECTIONS = 9;
constexpr int GLASS_REFLECTION_POOL = 50;
constexpr int GLASS_REFLECTION_SUBSECTIONS = 12;
constexpr int GLASS_REFLECTION_CORNER_PANES = 6;
// The rink's half-length the section areas use.
constexpr float GLASS_REFLECTION_HALF_LENGTH = 4800.0f;
// A reflected player is culled as a sphere of this radius.
constexpr float GLASS_REFLECTION_RADIUS = 288.0f;
// Outside mode 2 the images share the stencil passes with the shadows.
constexpr int GLASS_REFLECTION_PASSES = 60;

enum GlassReflectionSection {
  kReflectNorth = 0,
  kReflectNorthwest,
  kReflectWest,
  kReflectSouthwest,
  kReflectSouth,
  kReflectSoutheast,
  kReflectEast,
  kReflectNortheast,
  kReflectBench,
};

// The reflection mode of an arena detail: 2 above 204, 1 above 153, else 0.
int GLASSREFL_Mode(int detail);
// Images kept a frame: 50 in mode 2, 30 in mode 1, none in mode 0.
int GLASSREFL_Limit(int mode);
// Images drawn a frame: the limit in mode 2, else 60 less the frame's shadows (not below 0).
int GLASSREFL_Budget(int mode, int shadows);
// The stencil reference after one drawn in mode 2: 2 on, from above 253 back to 1.
int GLASSREFL_NextReference(int reference);
// The player's distance in front of the plane through point along normal; 0 behind it.
float GLASSREFL_Distance(const Vector4& player, const Vector3& point, const Vector3& normal);
// The matrix (row vectors) mirroring the player in a pane of that heading at
// distance c from it.
void GLASSREFL_ReflectionMatrix(const Vector4& player, float heading, float c, Matrix4* out);

// The "Render/Glass Reflections" settings the drawing reads.
struct GlassReflectionSettings {
  float red = 0, green = 0, blue = 0, alpha = 0.5f;  // the reflection colour
  bool stenciling = true;
  bool culling = true;
  bool debug = false;  // sections in their debug tints
};
// The tuner group's values; the defaults where an entry is missing.
GlassReflectionSettings GLASSREFL_TunerSettings();
// A section's debug tint (the reflection colour for a type without one) with that alpha, as ARGB.
uint32_t GLASSREFL_DebugTint(int section, const GlassReflectionSettings& settings, float alpha);

// An area on the ice (x and z; bounds included).
struct ReflectionArea {
  float minX, minZ, maxX, maxZ;
  bool empty;
  bool Contains(float x, float z) const { return !empty && x >= minX && x <= maxX && z >= minZ && z <= maxZ; }
};

// The area of a section in a mode, w the rink's half-width and e the first
// end x of the northwest corner's stencil model.
ReflectionArea GLASSREFL_SectionArea(int section, int mode, float w, float e);

struct ReflectionImage {
  int player;  // the caller's number of the offered player
  int section;
  int subSection;  // -1 for the section itself
  Matrix4 matrix;
  float distance;
};

struct ReflectionSubSection {
  int firstPane, paneCount;
  bool enabled;
};

struct ReflectionSectionState {
  ReflectionArea area;
  bool enabled, facing;
  ReflectionSubSection sub[GLASS_REFLECTION_SUBSECTIONS];  // corners only
};

class GlassReflectionManager {
 public:
  // Whether a sphere is in the view volume.
  using ViewTest = bool (*)(const Vector4& centre, float radius, void* context);
  // Draws one image: its player with the image's matrix on his figure.
  using DrawImage = void (*)(const ReflectionImage& image, void* context);

  // Binds section i to stencil model i (nine of them), builds the areas of
  // the detail's mode and the overall area.
  void Setup(const CGlassStencilModel* stencilModels, float halfWidth, int detail);
  // The tuner's settings: the mode from the detail (areas rebuilt when it
  // changes) and culling (with its view test; off keeps every image).
  void ApplySettings(int detail, bool culling, ViewTest test, void* context);
  // The view test of the images offered next (null: none).
  void SetViewTest(ViewTest test, void* context) {
    viewTest = test;
    viewContext = context;
  }

  // The glass whose stencil models the sections mirror in and whose panes
  // mark the stencil buffer; Setup over its stencil models (null: none).
  void Setup(CHRGlass* glass, float halfWidth, int detail);
  // The settings the drawing uses.
  void SetDrawSettings(const GlassReflectionSettings& settings) { draw = settings; }
  const GlassReflectionSettings& DrawSettings() const { return draw; }
  // The frame's stencil passes and images: in modes 0 and 1 the whole glass
  // marks the stencil once, in mode 2 each section (and each corner
  // sub-section) its own stencil model, and each section's images are drawn
  // where the stencil holds its reference, as many as the budget leaves.
  void Draw(int shadowsDrawn, DrawImage drawImage, void* context);
  // The stencil reference the next section takes.
  int Reference() const { return reference; }
  // What the last Draw did: stencil marking passes and images drawn.
  int StencilPasses() const { return stencilPasses; }
  int ImagesDrawn() const { return imagesDrawn; }

  // Every section emptied, enabled and facing (the bench not facing outside
  // mode 2); no images.
  void BeginFrame();
  // Offers a player to every section in index order.
  void Offer(int player, const Vector4& position);

  int Mode() const { return mode; }
  int ImageCount() const { return imageCount; }
  const ReflectionImage& Image(int i) const { return images[i]; }
  const ReflectionArea& OverallArea() const { return overall; }
  ReflectionSectionState& Section(int i) { return sections[i]; }

  // The plane a side section mirrors in: its model's first end, its middle
  // pane's normal and heading (the two middle panes' with an even count).
  bool SidePlane(int section, Vector3* point, Vector3* normal, float* heading) const;
  // A corner's pane nearest by heading to the player's position moved into
  // the corner; -1 without panes.
  int CornerPane(int section, const Vector4& position) const;

 private:
  void BuildAreas();
  void AddImage(int player, const Vector4& position, int section, int subSection, const Vector3& point,
                const Vector3& normal, float heading);
  void OfferCorner(int player, const Vector4& position, int section);
  // One section's (or corner sub-section's) stencil pass and images.
  void DrawSection(int section, int subSection, bool stencil, int* budget, DrawImage drawImage, void* context);

  const CGlassStencilModel* models = nullptr;
  float halfWidth = 0.0f;
  int mode = 0;
  bool culling = true;
  ViewTest viewTest = nullptr;
  void* viewContext = nullptr;
  ReflectionSectionState sections[GLASS_REFLECTION_SECTIONS] = {};
  ReflectionArea overall = {};
  ReflectionImage images[GLASS_REFLECTION_POOL] = {};
  int imageCount = 0;
  CHRGlass* glass = nullptr;
  GlassReflectionSettings draw;
  int reference = 1;
  int stencilPasses = 0;
  int imagesDrawn = 0;
};
