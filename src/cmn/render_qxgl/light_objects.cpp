/*
 * Draws the arena's light objects and works out where the moving ones point. Gel, cone and spot
 * lights are drawn in the world as flat squares and discs around a centre. Omni, scripted and
 * billboard lights go through LIGHT_Project, which yields a screen point, a depth and a distance
 * to the viewport's edge, and are then drawn in screen view with sizes that shrink with depth.
 * Each Render sets its render states through StatePush, which restores them when the scope ends.
 * Spot and scripted lights need their Update before Render, since it fills the direction, or the
 * position and colour, that Render reads.
 */
#include "cmn/render_qxgl/light_objects.h"

#include <algorithm>
#include <cmath>
#include <iterator>

#include "anim/trajectory/trajectory.h"
#include "cmn/render_qxgl/hr_interface.h"
#include "cmn/render_qxgl/render_allocator.h"
#include "cmn/render_qxgl/render_scene.h"
#include "cmn/render_qxgl/render_trajectory.h"
#include "cmn/render_qxgl/render_tune.h"
#include "lib/cmn/render_qxgl/render.h"
#include "lib/cmn/render_qxgl/viewport.h"

namespace {

// Game render states.
constexpr int kZWrite = 0, kDepthTest = 1, kBlend = 2, kViewMode = 4, kCullEnable = 8, kCullMode = 9;
constexpr int kDepthAlways = 0;
constexpr int kScreenView = 2;
// Screen sizes are for a viewport 640 pixels wide.
constexpr float kReferenceWidth = 640.0f;
// Pixels for a world size are size * 600 / depth at the reference width: size 60 at depth 1200
// gives 30 pixels, and 60 pixels in a viewport 1280 wide.
constexpr float kScreenSizeScale = 600.0f;
constexpr float kGelUnderlayScale = 1.45f;
constexpr uint32_t kGelUnderlayColour = 0xFF202020u;
constexpr uint32_t kSpotPoolColour = 0xFF404040u;
constexpr uint32_t kSpotDiscColour = 0xFF202020u;
// The base directions, in radians, of a glint's two streaks; they cross 1.9 radians apart.
constexpr float kGlintAngles[2] = {1.0f, 2.9f};
constexpr float kGlintAnglePerPixel = 0.005f;
// A streak's half-width at its centre, as a share of its length.
constexpr float kStreakWidth = 0.08f;
constexpr float kBillboardAnglePerPixel = 0.002f;
constexpr float kFlareFadePixels = 20.0f;
constexpr float kFlareFade = 0.05f;
constexpr float kFlareGlowPixels = 6.0f;
constexpr uint32_t kOmniChildColour = 0x80FFFFFFu;
struct FlareElement {
  float t, size;
  uint32_t colour;
};
constexpr uint32_t kFlareYellow = 0xFFFFFFA1u, kFlareBlue = 0xFFD0D0FFu;
constexpr FlareElement kFlares[] = {{0.1f, 10, kFlareYellow}, {0.22f, 20, kFlareBlue}, {0.28f, 14, kFlareYellow},
                                    {0.44f, 40, kFlareBlue},  {0.65f, 6, kFlareYellow}, {0.8f, 27, kFlareBlue},
                                    {0.85f, 15, kFlareBlue},  {1.0f, 8, kFlareYellow}};
constexpr float kHexInnerRing = 0.8f;

// Pushes game render states for one draw and pops them, last first.
class StatePush {
 public:
  struct Entry {
    int state, value;
  };
  // Takes at most six entries, the size of the pushed array; nothing checks a longer list. The
  // values are copied because the list's own storage ends with the declaration that makes it.
  StatePush(std::initializer_list<Entry> entries) : count(static_cast<int>(entries.size())) {
    std::copy(entries.begin(), entries.end(), pushed);
    for (int i = 0; i < count; ++i) CRender::PushGameRenderState(pushed[i].state, pushed[i].value);
  }
  ~StatePush() {
    for (int i = count - 1; i >= 0; --i) CRender::PopGameRenderState(pushed[i].state);
  }
  // A copy would pop the same states a second time.
  StatePush(const StatePush&) = delete;
  StatePush& operator=(const StatePush&) = delete;

 private:
  Entry pushed[6] = {};
  int count;
};

// The four corners of a square on the ice of that half-size around the
// centre, turned about the vertical by the angle.
void IceSquare(const Vector4& centre, float half, float angle, Vector4 corners[4]) {
  const float c = std::cos(angle) * half, s = std::sin(angle) * half;
  // At angle 0 the corners are (-half, -half), (half, -half), (half, half) and (-half, half) in x
  // and z, the order in which DrawIceSquare lists its texture coordinates.
  const float dx[4] = {-c - s, c - s, c + s, -c + s};
  const float dz[4] = {s - c, -s - c, -s + c, s + c};
  for (int i = 0; i < 4; ++i) corners[i] = {centre.x + dx[i], centre.y, centre.z + dz[i], 1.0f};
}

void DrawIceSquare(const Vector4& centre, float half, float angle, uint32_t colour, CTexture* texture) {
  if (!texture) return;
  Vector4 corners[4];
  IceSquare(centre, half, angle, corners);
  const uint32_t colours[4] = {colour, colour, colour, colour};
  const Vector4 uv[4] = {{0, 0, 0, 0}, {1, 0, 0, 0}, {1, 1, 0, 0}, {0, 1, 0, 0}};
  CRender::DrawTexturedQuad(corners, colours, uv, texture, nullptr);
}

// A flat disc around the centre: the centre in the colour, the rim transparent.
void DrawDisc(const Vector4& centre, float radius, uint32_t colour) {
  Vector4 points[LIGHT_DISC_SEGMENTS + 1];
  uint32_t colours[LIGHT_DISC_SEGMENTS + 1];
  uint16_t indices[LIGHT_DISC_SEGMENTS * 3];
  points[0] = centre;
  colours[0] = colour;
  const float step = 2.0f * kPi / LIGHT_DISC_SEGMENTS;
  for (int i = 0; i < LIGHT_DISC_SEGMENTS; ++i) {
    points[i + 1] = {centre.x + std::cos(step * i) * radius, centre.y, centre.z + std::sin(step * i) * radius, 1.0f};
    // Clears the alpha and keeps the colour, so the blend towards the rim changes opacity, not
    // hue.
    colours[i + 1] = colour & 0x00FFFFFFu;
    indices[3 * i] = 0;
    indices[3 * i + 1] = static_cast<uint16_t>(i + 1);
    // Rim points are numbered from 1, and the modulo closes the fan: the last segment ends at
    // point 1 again.
    indices[3 * i + 2] = static_cast<uint16_t>((i + 1) % LIGHT_DISC_SEGMENTS + 1);
  }
  CRender::DrawIndexedTriangles(LIGHT_DISC_SEGMENTS, indices, points, colours, nullptr);
}

// A hexagonal glow on the screen: centre and inner ring in the colour, the
// outer rim transparent.
void DrawHexGlow(float x, float y, float z, float radius, uint32_t colour) {
  Vector4 points[13];
  uint32_t colours[13];
  uint16_t indices[18 * 3];
  // Point 0 is the centre, 1 to 6 the inner ring and 7 to 12 the outer rim. Each of the six
  // sectors takes one triangle inside the ring and two between ring and rim, 18 in all.
  points[0] = {x, y, z, 1};
  colours[0] = colour;
  for (int i = 0; i < 6; ++i) {
    const float a = kPi / 3.0f * i;
    points[1 + i] = {x + std::cos(a) * radius * kHexInnerRing, y + std::sin(a) * radius * kHexInnerRing, z, 1};
    points[7 + i] = {x + std::cos(a) * radius, y + std::sin(a) * radius, z, 1};
    colours[1 + i] = colour;
    colours[7 + i] = colour & 0x00FFFFFFu;
  }
  int n = 0;
  for (int i = 0; i < 6; ++i) {
    const uint16_t inner = static_cast<uint16_t>(1 + i), nextInner = static_cast<uint16_t>(1 + (i + 1) % 6);
    const uint16_t outer = static_cast<uint16_t>(7 + i), nextOuter = static_cast<uint16_t>(7 + (i + 1) % 6);
    const uint16_t triangles[9] = {0, inner, nextInner, inner, outer, nextOuter, inner, nextOuter, nextInner};
    std::copy(std::begin(triangles), std::end(triangles), indices + n);
    n += 9;
  }
  CRender::DrawIndexedTriangles(18, indices, points, colours, nullptr);
}

// The matrix keeps its translation in the fourth row.
Vector4 Translation(const Matrix4& m) { return {m(3, 0), m(3, 1), m(3, 2), 1.0f}; }

}  // namespace

// Scales alpha along with the colour channels and cuts the fractions: 0xFF204080 at 0.5 gives
// 0x7F102040. The factor is clamped, so a value above 1 does not brighten and a negative one gives
// 0.
uint32_t LIGHT_ScaleColour(uint32_t colour, float f) {
  const float k = std::clamp(f, 0.0f, 1.0f);
  uint32_t out = 0;
  for (int shift = 0; shift < 32; shift += 8) {
    const auto channel = static_cast<uint32_t>(static_cast<float>(colour >> shift & 0xFFu) * k);
    out |= channel << shift;
  }
  return out;
}

// False means there is nothing to draw, and out is left untouched, so callers must test the result
// before they read it.
bool LIGHT_Project(const Vector4& position, LightProjection* out) {
  CRenderViewPort* viewport = CRenderViewPort::Current();
  const CRenderProjector* projector = CRenderViewPort::GetProjector();
  if (!viewport || !projector) return false;
  const float point[4] = {position.x, position.y, position.z, 1.0f};
  float screen[4];
  projector->Project(1, point, screen, nullptr, 1, true);
  // Points ahead of the camera have a negative projected z, hence the sign change.
  const float depth = -screen[2];
  // The comparisons are written negated so that a depth that is not a number is rejected too.
  if (!(depth > 0.0f) || !(depth < viewport->farPlane)) return false;
  out->x = screen[0];
  out->y = screen[1];
  out->depth = depth;
  // The distance to the nearest border, negative outside the viewport: in 640 by 480, point (600,
  // 200) gives 40 and point (-20, 200) gives -20.
  out->edge = std::min(std::min(screen[0], viewport->width - screen[0]), std::min(screen[1], viewport->height - screen[1]));
  out->scale = viewport->width / kReferenceWidth;
  out->screenZ = projector->DepthToScreen(screen[2]);
  out->centreX = viewport->width * 0.5f;
  out->centreY = viewport->height * 0.5f;
  return true;
}

void LIGHT_DrawGlint(const LightProjection& at, float radius, uint32_t colour, float intensity) {
  const uint32_t centre = LIGHT_ScaleColour(colour, intensity);
  const StatePush states{{kBlend, LIGHT_BLEND_ADD}, {kZWrite, 0}, {kViewMode, kScreenView}};
  for (float offset : kGlintAngles) {
    // The streaks turn as the light moves over the screen, one radian for each 200 pixels of x +
    // y.
    const float a = (at.x + at.y) * kGlintAnglePerPixel + offset;
    const float ux = std::cos(a) * radius, uy = std::sin(a) * radius;
    // Perpendicular to the streak, which makes it a thin diamond: a radius of 100 gives tips 100
    // pixels out and sides 8 pixels out. The outer points have colour 0, so the additive light
    // runs out towards them.
    const float wx = -uy * kStreakWidth, wy = ux * kStreakWidth;
    const Vector4 points[5] = {{at.x, at.y, at.screenZ, 1},
                               {at.x - ux, at.y - uy, at.screenZ, 1},
                               {at.x + wx, at.y + wy, at.screenZ, 1},
                               {at.x + ux, at.y + uy, at.screenZ, 1},
                               {at.x - wx, at.y - wy, at.screenZ, 1}};
    const uint32_t colours[5] = {centre, 0, 0, 0, 0};
    const uint16_t indices[12] = {0, 1, 2, 0, 2, 3, 0, 3, 4, 0, 4, 1};
    CRender::DrawIndexedTriangles(4, indices, points, colours, nullptr);
  }
}

// Common start values that setup code or the records may replace. The margin is how many pixels
// outside the viewport a glint's centre may lie and still be drawn.
CRenderObjLightBase::CRenderObjLightBase()
    : position{-90, 520, -4850, 1},
      direction{0, -1, 0, 1},
      colour(0xFFFFFFFFu),
      size(600.0f),
      intensity(1.0f),
      angle(kPi),
      margin(128.0f) {}

void CRenderObjGelLight::Render() {
  const StatePush states{{kZWrite, 0}, {kDepthTest, kDepthAlways}, {kBlend, LIGHT_BLEND_ADD}};
  DrawIceSquare(position, kGelUnderlayScale * size, angle, kGelUnderlayColour, secondTexture);
  // Overrides just the blend mode for the inner square; the depth states pushed above still hold.
  // It is declared later and so popped first, which keeps the pushes nested.
  const StatePush pool{{kBlend, LIGHT_BLEND_ALPHA}};
  DrawIceSquare(position, size, angle, colour, texture);
}

void CRenderObjConeLight::Render() {
  const StatePush states{{kZWrite, 0}, {kBlend, blendMode}, {kCullMode, 1}, {kCullEnable, 1}};
  // The direction is used as a full offset and not as a unit vector, so its length decides where
  // the disc lies.
  const Vector4 centre{position.x + direction.x, position.y + direction.y, position.z + direction.z, 1.0f};
  DrawDisc(centre, size, colour);
}

void CRenderObjSpotLight::Update() {
  // Starts at the light itself: without a puck, an interface or a matrix for the target the
  // direction is zero and the pool lies at the light's own position.
  Vector4 at = position;
  // A negative target means the puck; zero and above is an object index for the render interface.
  if (target < 0) {
    if (const CTrajectory* puck = RENDER_GetPuckObject()) at = {puck->keys[0].x, puck->keys[0].y, puck->keys[0].z, 1};
  } else if (const CHRInterface* hri = CHRInterface::Instance()) {
    if (const Matrix4* matrix = hri->GetObjectMatrix(target)) at = Translation(*matrix);
  }
  direction = {at.x - position.x, at.y - position.y, at.z - position.z, 1.0f};
}

void CRenderObjSpotLight::Render() {
  const Vector4 centre{position.x + direction.x, position.y + direction.y, position.z + direction.z, 1.0f};
  const StatePush states{{kZWrite, 0}, {kDepthTest, kDepthAlways}, {kBlend, LIGHT_BLEND_ADD}};
  DrawIceSquare(centre, size, angle, kSpotPoolColour, texture);
  const StatePush disc{{kCullMode, 1}, {kCullEnable, 1}};
  DrawDisc(centre, size, kSpotDiscColour);
}

void CRenderObjOmniLight::Render() {
  LightProjection at;
  // The projection must be tested first, because at holds no values until it succeeds.
  if (!LIGHT_Project(position, &at) || at.edge + margin < 0.0f) return;
  // Intensity counts twice for an omni light: it lengthens the streaks here and scales their
  // colour in LIGHT_DrawGlint.
  const float radius = at.scale * kScreenSizeScale * size * intensity / at.depth;
  LIGHT_DrawGlint(at, radius, colour, intensity);
}

// The omni light belongs to this object, which makes it in Update; it is not linked as a child
// anywhere here.
CRenderObjScriptableLight::~CRenderObjScriptableLight() { CRenderObj::Delete(omni); }

void CRenderObjScriptableLight::Update() {
  CTrajectoryController* controller = script ? script->controller : nullptr;
  if (!script || !script->enabled || !controller) {
    visible = 0;
    return;
  }
  visible = 1;
  // Evaluated before the world matrix and the outputs are read below, so that they are this
  // frame's.
  controller->Evaluate();
  const Matrix4& world = script->world;
  position = Translation(world);
  const float b = script->valueB.output;
  // The matrix's third row gives the direction and valueB its length.
  direction = {world(2, 0) * b, world(2, 1) * b, world(2, 2) * b, 1.0f};
  const Vector4& c = script->colour.output;
  auto byte = [](float v) { return static_cast<uint32_t>(std::clamp(v, 0.0f, 1.0f) * 255.0f); };
  // The output holds red, green, blue and alpha in x to w, while the word wants alpha on top: (1,
  // 0.5, 0, 1) gives 0xFFFF7F00.
  colour = byte(c.w) << 24 | byte(c.x) << 16 | byte(c.y) << 8 | byte(c.z);
  size = script->valueA.output;
  angle = script->angle.output;
  intensity = 1.0f;
  mode = script->omni ? 0 : 1;
  // Made when the script first asks for an omni light and kept if it later changes back. Without
  // room it stays null, Render draws nothing in that mode, and the next Update tries again.
  if (mode == 0 && !omni) {
    omni = RENDER_New<CRenderObjOmniLight>("CRenderObjOmniLight");
    if (omni) omni->colour = kOmniChildColour;
  }
  if (omni) omni->position = position;
}

void CRenderObjScriptableLight::Render() {
  if (mode == 0) {
    if (omni) omni->Render();
    return;
  }
  LightProjection at;
  if (!LIGHT_Project(position, &at) || at.edge + margin < 0.0f) return;
  const float reach = at.edge + margin;
  // Fades the glint over the last 20 pixels before it is dropped: a reach of 10 gives 0.5, and at
  // 20 the factor meets 1 without a jump.
  const float fade = reach < kFlareFadePixels ? reach * kFlareFade : 1.0f;
  // The glint grows as the light moves inwards from the edge; the added 6 pixels keep it from
  // shrinking to nothing at reach 0.
  const float glow = (reach + kFlareGlowPixels) / at.depth * at.scale * kScreenSizeScale * size;
  LIGHT_DrawGlint(at, glow, colour, fade * intensity);
  const StatePush states{{kBlend, LIGHT_BLEND_ALPHA}, {kZWrite, 0}, {kDepthTest, kDepthAlways}, {kViewMode, kScreenView}};
  for (const FlareElement& flare : kFlares) {
    // With the light at (100, 100) and the centre at (320, 240), t = 1 lands at (540, 380), the
    // mirror point.
    const float x = at.x + (at.centreX - at.x) * 2.0f * flare.t;
    const float y = at.y + (at.centreY - at.y) * 2.0f * flare.t;
    // Larger elements are fainter: size 10 keeps about 0.27 of its colour and size 40 about 0.07.
    // A size of 50 or more would come out invisible.
    DrawHexGlow(x, y, at.screenZ, flare.size * at.scale, LIGHT_ScaleColour(flare.colour, 1.0f - (flare.size + 100.0f) / 150.0f));
  }
}

void CRenderObjBillboardLight::Render() {
  LightProjection at;
  if (!texture || !LIGHT_Project(position, &at)) return;
  // Written anew at each draw, so an angle set from outside does not last. The flare turns with
  // its distance from the screen centre: 320 pixels give 0.64 radians.
  angle = std::hypot(at.x - at.centreX, at.y - at.centreY) * kBillboardAnglePerPixel;
  const TunerEntry* sizeScale = TUNER_Find(TUNER_GROUP_BILLBOARDS, "Size scale");
  // Size 50 at depth 2000 with intensity 1 gives 15 pixels at the reference width, and the
  // fallback factor of 4 makes that a half-size of 60.
  const float half = at.scale * kScreenSizeScale * size * intensity / at.depth * (sizeScale ? sizeScale->value.real : 4.0f);
  const float c = std::cos(angle) * half, s = std::sin(angle) * half;
  const Vector4 corners[4] = {{at.x - c + s, at.y - s - c, at.screenZ, 1},
                              {at.x + c + s, at.y + s - c, at.screenZ, 1},
                              {at.x + c - s, at.y + s + c, at.screenZ, 1},
                              {at.x - c - s, at.y - s + c, at.screenZ, 1}};
  const uint32_t colours[4] = {colour, colour, colour, colour};
  const Vector4 uv[4] = {{0, 0, 0, 0}, {1, 0, 0, 0}, {1, 1, 0, 0}, {0, 1, 0, 0}};
  const StatePush states{{kBlend, LIGHT_BLEND_ADD}, {kZWrite, 0}, {kViewMode, kScreenView}};
  CRender::DrawTexturedQuad(corners, colours, uv, texture, nullptr);
}
