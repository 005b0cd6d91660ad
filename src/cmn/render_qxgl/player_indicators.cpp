/*
 * Draws the markers of the players on the ice: a ring at the feet, a fading name with skill icons,
 * a meter, or an arrow at the screen edge for a player out of view. Records are filled through
 * RENDER_SetIndicatorRecord and keep their contents until they are set again or hidden. Each
 * Render call steps the pulse, gathers the frame's viewport, projector and clock in a View and
 * passes the records one by one to DrawRecord. Init must come first, as it makes the records and
 * registers the instance that the free functions reach; without room for the records these
 * functions do nothing.
 */
#include "cmn/render_qxgl/player_indicators.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "cmn/ai/shots/shooting.h"
#include "cmn/render_qxgl/hockey_scene.h"
#include "cmn/render_qxgl/hr_interface.h"
#include "cmn/render_qxgl/player_objects.h"
#include "cmn/render_qxgl/render_allocator.h"
#include "cmn/render_qxgl/render_scene.h"
#include "cmn/render_qxgl/render_tune.h"
#include "cmn/render_qxgl/screen_2d.h"
#include "lib/cmn/render_qxgl/render.h"
#include "lib/cmn/render_qxgl/render_font.h"
#include "lib/cmn/render_qxgl/textures.h"
#include "lib/cmn/render_qxgl/viewport.h"
#include "platform/runtime/game_timer.h"
#include "platform/runtime/print.h"
#include "qxgl/fonts/font_device.h"
#include "qxgl/textures/tar.h"

namespace {

constexpr int kLiveMode = 1;
// The record of a listed player no controller steers.
constexpr int kNoControllerRecord = HRI_INDICATORS - 1;
constexpr float kPulseStep = 0.03f;
constexpr float kAnchorHeight = 20.0f;
constexpr float kRingHalf = 100.0f;  // the 200 x 200 ring square
// The rings lie this far above the player's height: on the ice itself they
// fail the depth test against the ice drawn before them.
constexpr float kRingLift = 1.0f;
constexpr float kPassScale = 1.5f;
constexpr float kHeadingOffset = 0.785398163f;  // 45 degrees
constexpr float kLabelTicksPerSecond = 9900.0f;
constexpr float kLabelSeconds = 1.5f;
constexpr float kLeastFade = 0.001f;
constexpr float kLabelDrop = 3.0f;
constexpr float kLabelRise = 21.0f;
constexpr float kRightIconScale = 0.75f;
constexpr float kLeftIconGap = 22.0f;
constexpr float kArrowInset = 2.0f;
constexpr float kQuarterTurn = 1.57079633f;
constexpr float kFlashRed = 0.95f;
constexpr uint32_t kOrange = 0xFFFFB400u;
constexpr uint32_t kBlack = 0xFF000000u;
constexpr uint32_t kWhite = 0xFFFFFFFFu;
constexpr uint32_t kGreyBox = 0x8C646464u;  // (100, 100, 100, 140)
constexpr int kMeterFills = 3;
constexpr uint32_t kFillColours[kMeterFills] = {0xFF0000FFu, 0xFF00FF00u, 0xFFFF0000u};

// Game render states.
constexpr int kZWriteState = 0, kDepthState = 1, kBlendState = 2, kViewModeState = 4, kAlphaTestState = 6,
              kAlphaRefState = 7;
constexpr int kScreenViewMode = 2;
constexpr int32_t kExactUVMode = 1;

constexpr uint32_t kColours[HRI_INDICATORS] = {0xFFCC3333u, 0xFF33FF33u, 0xFF33FFFFu, 0xFFCC33FFu, 0xFFFFCC99u,
                                              0xFF666666u, 0xFF0066FFu, 0xFFFFFF00u, 0xFFFF6600u, 0xFFFF66CCu,
                                              0xFF669900u, 0xFF666666u, 0xFF666666u};
constexpr const char* kTextureNames[kIndicatorTextures] = {"bigh", "bigs", "arrw", "hero", "acur",
                                                           "RNG1", "SPED", "ind0", "pass"};
// Source bits 0, 1, 2, 6, 3 and 7 become the record's bits 0 to 5.
constexpr int kSourceBits[6] = {0, 1, 2, 6, 3, 7};

CHRIndicators* theIndicators = nullptr;

// Replaces the alpha byte and keeps the colour: kOrange with alpha 127 becomes 0x7FFFB400. The
// clamp stops an alpha beyond 255 from spilling out of its byte.
uint32_t WithAlpha(uint32_t colour, int alpha) {
  return static_cast<uint32_t>(std::clamp(alpha, 0, 255)) << 24 | (colour & 0x00FFFFFFu);
}

// A tuner that is not found reads as 0, which for "Draw Global" means that no record is drawn.
int32_t TunerInteger(const char* name) {
  const TunerEntry* entry = TUNER_Find(TUNER_GROUP_INDICATORS, name);
  return entry ? entry->value.integer : 0;
}

float TunerReal(const char* name) {
  const TunerEntry* entry = TUNER_Find(TUNER_GROUP_INDICATORS, name);
  return entry ? entry->value.real : 0.0f;
}

// The square of half-size h centred at c on the ice, turned about the
// vertical by angle.
void IceSquare(const Vector4& c, float h, float angle, Vector4 corners[4]) {
  const float cs = std::cos(angle), sn = std::sin(angle);
  const float offsets[4][2] = {{-h, h}, {h, h}, {h, -h}, {-h, -h}};
  for (int k = 0; k < 4; ++k) {
    const float x = offsets[k][0], z = offsets[k][1];
    corners[k] = {c.x + x * cs + z * sn, c.y, c.z - x * sn + z * cs, 1.0f};
  }
}

// The screen rectangle (x, y)-(x2, y2) of a texture.
void ScreenTexture(CTexture* texture, float x, float y, float x2, float y2, uint32_t colour) {
  if (texture) CRender::DrawTextureRect(x, y, 0.0f, x2, y2, texture, colour);
}

void PrintColoured(CRenderFont* font, float x, float y, const char* text, uint32_t colour) {
  if (!font || !font->GetFont()) return;
  // The colour belongs to the font's context and not to the Print call, so it must be set before
  // printing and stays set afterwards.
  if (QXGL::FontContext* context = QXGL::FindFontContext(font->GetFont())) context->colour = colour;
  font->Print(x, y, text);
}

CRenderFont* IndicatorFont() {
  CRenderFont* font = RENDER_GetIndicatorFont();
  return font ? font : CRender::GetDefaultFont();
}

// Everything one record needs of the frame.
struct View {
  CRenderViewPort* viewport;
  const CRenderProjector* projector;
  const CHRInterface* hri;
  int32_t now;
};

// Point through the projector: screen x, y and the view depth (negative in front).
Vector4 Project(const View& v, const Vector4& point) {
  float out[4];
  v.projector->Project(1, &point.x, out, nullptr, 1, true);
  return {out[0], out[1], out[2], 1.0f};
}

void DrawArrow(CHRIndicators& owner, const View& v, const Vector4& anchor, const Vector4& screen, bool behind,
               uint32_t colour) {
  CTexture* arrow = owner.textures[kArrw];
  if (!arrow) return;
  float x = screen.x, y = screen.y;
  // A point behind the camera has no usable projection, so its camera-space offset gives the
  // direction instead. Screen y grows downward, hence the minus. The length of the offset is in
  // world units, but ArrowToward uses only its direction when behind is set.
  if (behind) {
    Vector4 inCamera;
    inCamera.SetTransformed(anchor, v.projector->view);
    x = v.viewport->width / 2 + inCamera.x;
    y = v.viewport->height / 2 - inCamera.y;
  }
  const CHRIndicators::Arrow a = CHRIndicators::ArrowToward(v.viewport->width, v.viewport->height, x, y, behind);
  const float half = static_cast<float>(arrow->GetWidth()) * a.scale / 2;
  // The sheet's arrow points up the screen: turned a quarter more than the ray.
  const float turn = a.angle + kQuarterTurn;
  // Traced for a target straight to the right: a.angle is 0, so cs is 0 and sn is 1, and the
  // middle of the picture's top edge (0, -half) turns to (half, 0). Added to cx, which is a.x -
  // half, it lands exactly on a.x.
  const float cs = std::cos(turn), sn = std::sin(turn);
  const float offsets[4][2] = {{-half, -half}, {half, -half}, {half, half}, {-half, half}};
  // The tip sits on the edge point, the arrow inside the viewport.
  const float cx = a.x - half * std::cos(a.angle), cy = a.y - half * std::sin(a.angle);
  Vector4 corners[4];
  for (int k = 0; k < 4; ++k)
    corners[k] = {cx + offsets[k][0] * cs - offsets[k][1] * sn, cy + offsets[k][0] * sn + offsets[k][1] * cs, 0.0f,
                  1.0f};
  CRender::PushGameRenderState(kZWriteState, 0);
  CRender::PushGameRenderState(kDepthState, 0);
  CRender::PushGameRenderState(kViewModeState, kScreenViewMode);
  CRender::DrawTexture(corners, colour, arrow, nullptr);
  CRender::PopGameRenderState(kViewModeState);
  CRender::PopGameRenderState(kDepthState);
  CRender::PopGameRenderState(kZWriteState);
}

void DrawLabel(CHRIndicators& owner, CHRIndicator& record, const View& v, float x, float y) {
  const bool shown = RENDER_GameMode() == kLiveMode && !v.hri->IsOutsidePlay();
  // Called even when the label is not shown, because that call is what resets the label's clock. A
  // name therefore fades afresh when live play resumes after a replay.
  const float fade = record.LabelFade(v.now, shown);
  if (fade < kLeastFade) return;
  const int alpha = static_cast<int>(255.0f * fade);
  CRenderFont* font = IndicatorFont();
  const float width = RENDER_FontTextWidth(font, record.name);
  const float left = x - width / 2, top = y + kLabelDrop;
  CRender::PushGameRenderState(kBlendState, 1);
  PrintColoured(font, left, top, record.name, WithAlpha(kBlack, alpha));
  if (v.hri->ShowsPlayerIcons()) {
    const uint8_t f = record.flags;
    // At most one icon stands on each side of the name. On the right the hero comes before the
    // accurate shooter and the big shot; on the left speed comes before the big hitter.
    CTexture* right = f & kIndicatorHero       ? owner.textures[kHero]
                      : f & kIndicatorAccurate ? owner.textures[kAcur]
                      : f & kIndicatorBigShot  ? owner.textures[kBigs]
                                               : nullptr;
    CTexture* leftIcon = f & kIndicatorSpeed       ? owner.textures[kSped]
                         : f & kIndicatorBigHitter ? owner.textures[kBigh]
                                                   : nullptr;
    const uint32_t white = WithAlpha(kWhite, alpha);
    if (right)
      ScreenTexture(right, left + width, top, left + width + static_cast<float>(right->GetWidth()) * kRightIconScale,
                    top + static_cast<float>(right->GetHeight()) * kRightIconScale, white);
    if (leftIcon)
      ScreenTexture(leftIcon, left - kLeftIconGap, top, left - kLeftIconGap + static_cast<float>(leftIcon->GetWidth()),
                    top + static_cast<float>(leftIcon->GetHeight()), white);
  }
  CRender::PopGameRenderState(kBlendState);
}

// Mode 0 draws two values as bars; other modes print the shot's speed text centred on x, or
// nothing while that text is empty.
void DrawMeter(const CHRIndicator& record, float x, float y) {
  if (record.meterMode == 0) {
    HRMeterBox boxes[6];
    const int n = record.MeterBoxes(x, y, boxes);
    for (int i = 0; i < n; ++i)
      CRender::DrawFilledRect(boxes[i].x, boxes[i].y, boxes[i].width, boxes[i].height, 0.0f, boxes[i].colour, nullptr);
    return;
  }
  const char* text = SHOT_SpeedText();
  if (!text || !*text) return;
  CRenderFont* font = IndicatorFont();
  PrintColoured(font, x - RENDER_FontTextWidth(font, text) / 2, y, text, kBlack);
}

void DrawRing(CHRIndicators& owner, CHRIndicator& record, const Vector4& feet, float heading, uint32_t colour) {
  Vector4 square[4];
  IceSquare(feet, kRingHalf, heading, square);
  CRender::DrawTexture(square, colour, owner.textures[kInd0], nullptr);
  // The floor of 64 keeps a weak meter visible: level 0.1 would give 25 and is drawn with 64,
  // while level 0.5 gives 127.
  const uint32_t meterAlpha = static_cast<uint32_t>(std::max(64.0f, record.meterLevel * 255.0f));
  if (record.flags & kIndicatorHighlight) {
    // The tuner's level is written into the record itself, so it stays there until the next Set.
    if (TunerInteger("Passmeter override") != 0) record.flashLevel = TunerReal("Passmeter level");
    if (record.flashLevel > 0.0f && owner.textures[kPass]) {
      const int base = TunerInteger("Base passmeter alpha");
      Vector4 pass[4];
      IceSquare(feet, kRingHalf * kPassScale, heading, pass);
      CRender::PushGameRenderState(kBlendState, 0);
      // The alpha reference falls as flashLevel rises. With a base of 55, level 0.5 gives 55 + 200
      // * 0.5 = 155 and level 1 gives 55. Blending is off meanwhile, and both states must be
      // popped before the ring below is drawn with its own alpha.
      CRender::PushGameRenderState(kAlphaRefState, base + static_cast<int>((255 - base) * (1.0f - record.flashLevel)));
      CRender::DrawTexture(pass, record.flashLevel > kFlashRed ? 0xFFFF0000u : 0xFF00FF00u, owner.textures[kPass],
                           nullptr);
      CRender::PopGameRenderState(kAlphaRefState);
      CRender::PopGameRenderState(kBlendState);
    }
    CRender::DrawTexture(square, WithAlpha(colour, static_cast<int>(meterAlpha)), owner.textures[kRng1], nullptr);
  } else if (record.meterLevel > 0.01f) {
    CRender::DrawTexture(square, WithAlpha(kOrange, static_cast<int>(meterAlpha)), owner.textures[kRng1], nullptr);
  }
}

// Chooses between the two forms of a marker: an arrow alone when the anchor above the feet is off
// screen or behind the camera, else the ring with label and meter. LabelFade is reached only in
// the second case, so a player who leaves the view and returns keeps the label time already
// running.
void DrawRecord(CHRIndicators& owner, CHRIndicator& record, const View& v) {
  if (TunerInteger("Draw Global") == 0 || v.hri->IsOutsidePlay() || !record.visible || record.playerIndex < 0) return;
  const Matrix4* placed = v.hri->GetObjectMatrix(record.playerIndex);
  if (!placed) return;
  const uint32_t colour = record.Colour();
  const Vector4 feet{(*placed)(3, 0), (*placed)(3, 1) + kRingLift, (*placed)(3, 2), 1.0f};
  const Vector4 anchor{feet.x, (*placed)(3, 1) + kAnchorHeight, feet.z, 1.0f};
  const Vector4 screen = Project(v, anchor);
  // View depth is negative in front of the camera. Written as a negated comparison, the test also
  // counts a depth of zero or NaN as behind.
  const bool behind = !(screen.z < 0.0f);
  const bool inside = screen.x >= 0.0f && screen.x <= v.viewport->width && screen.y >= 0.0f &&
                      screen.y <= v.viewport->height;
  if (behind || !inside) {
    DrawArrow(owner, v, anchor, screen, behind, colour);
    return;
  }
  const Matrix4& toWorld = v.viewport->camera ? v.viewport->camera->cameraToWorld : g_IdentityMatrix4;
  // The negated third row of the camera matrix is the viewing direction, and its x and z give the
  // heading on the ice. A camera looking along +x gives 90 degrees, less the offset 45. The ring
  // square thus turns with the camera and keeps its orientation to the viewer.
  const float heading = std::atan2(-toWorld(2, 0), -toWorld(2, 2)) - kHeadingOffset;
  DrawRing(owner, record, feet, heading, colour);
  Vector4 square[4];
  IceSquare(feet, kRingHalf, heading, square);
  // Finds the highest screen point of the ring's square, the smallest y of its four projected
  // corners. Corners at 300, 280, 340 and 320 give 280, from which label and meter are placed.
  // Starting from the viewport's height keeps the result on the screen's lower edge at worst.
  float top = v.viewport->height;
  for (const Vector4& corner : square) top = std::min(top, Project(v, corner).y);
  const float x = screen.x;
  float y = top;
  CRender::PushGameRenderState(kViewModeState, kScreenViewMode);
  if (record.name[0]) {
    DrawLabel(owner, record, v, x, y);
    // Moves the meter above the name. The step is taken even when the label has faded out, so the
    // meter does not jump down at that moment.
    y -= kLabelRise;
  }
  if (record.showMeter) DrawMeter(record, x, y);
  CRender::PopGameRenderState(kViewModeState);
}

}  // namespace

// ---- one record ----

void CHRIndicator::Clear(int index) {
  colourIndex = index;
  std::memset(name, 0, sizeof name);
  playerIndex = labelPlayer = -1;
  labelStart = 0;
  flashLevel = meterLevel = bounceOffset = bounceFactor = bounceTime = 0.0f;
  std::memset(meterValues, 0, sizeof meterValues);
  meterMode = 0;
  flags = showMeter = 0;
  visible = 1;
}

// Overwrites what the game sends each time and leaves the colour, visibility, bounce and label
// clock alone. Sending the same player again therefore does not restart the fading name. A null
// source is allowed and gives an empty name, no flags and zero levels.
void CHRIndicator::Set(const HRIndicatorSource* source, int player, int showMeterFlag, int mode, int value1,
                       int value2) {
  name[0] = 0;
  if (source && source->name) {
    std::strncpy(name, source->name, HRI_INDICATOR_NAME - 1);
    // strncpy writes no terminator when the name fills the space, so the last byte is set by hand.
    name[HRI_INDICATOR_NAME - 1] = 0;
  }
  playerIndex = player;
  flags = 0;
  const uint32_t bits = source ? source->flags : 0;
  // Packs scattered source bits into six adjacent ones. Source flags 0x48 hold bits 3 and 6, which
  // stand at places 4 and 3 of the table, so the record gets 0x18.
  for (int i = 0; i < 6; ++i)
    if (bits >> kSourceBits[i] & 1) flags = static_cast<uint8_t>(flags | 1u << i);
  flashLevel = source ? source->flashLevel : 0.0f;
  meterLevel = source ? source->meterLevel : 0.0f;
  showMeter = showMeterFlag ? 1 : 0;
  meterMode = mode;
  meterValues[0] = value1;
  meterValues[1] = value2;
  meterValues[2] = 0;
}

void CHRIndicator::Update() {
  if (!(bounceTime > 0.0f)) return;
  // The offset follows half the factor times the square of the time left, taken before this
  // frame's time is subtracted: factor 4 with 0.5 left gives 0.5.
  bounceOffset = 0.5f * bounceFactor * bounceTime * bounceTime;
  bounceTime -= RENDER_GetFrameDelta();
}

uint32_t CHRIndicator::Colour() const { return kColours[std::clamp(colourIndex, 0, HRI_INDICATORS - 1)]; }

// Gives the label's opacity and keeps its clock. A new player index starts the clock, and hiding
// the label forgets the player, so the next showing starts again at full strength.
float CHRIndicator::LabelFade(int32_t now, bool labelShown) {
  if (!labelShown) {
    labelPlayer = -1;
    return 0.0f;
  }
  if (playerIndex != labelPlayer) {
    labelPlayer = playerIndex;
    labelStart = now;
  }
  const float elapsed = static_cast<float>(now - labelStart);
  const float span = kLabelSeconds * kLabelTicksPerSecond;
  // Covers the first frame and also a clock that has been set back behind the start; the label is
  // then fully opaque.
  if (elapsed <= 0.0f) return 1.0f;
  if (elapsed > span) return 0.0f;
  const float r = elapsed / span;
  // The cube holds the name near full strength for long and drops it late. The span is 1.5 * 9900
  // = 14850 ticks; halfway, at 7425, r is 0.5 and the opacity is still 0.875.
  return 1.0f - r * r * r;
}

// Writes three grey backgrounds and then up to three coloured fills, so out needs room for six.
// Fills come later in the array so that drawing in order puts them on top. They are inset by one
// pixel on each side, which is why 2 is taken from each width.
int CHRIndicator::MeterBoxes(float x, float y, HRMeterBox out[6]) const {
  const float lefts[kMeterFills] = {x - 32, x - 6, x + 34};
  const float widths[kMeterFills] = {24, 38, 8};
  int n = 0;
  for (int i = 0; i < kMeterFills; ++i) out[n++] = {lefts[i], y, widths[i], 10, kGreyBox};
  const float first = static_cast<float>(meterValues[0]) * 0.24f;
  // The second value fills its bar at 80, since 80 * 1.25 = 100, and the third bar lights only
  // above that. Values 50 and 40 give fills 12 - 2 = 10 and 50 * 0.38 - 2 = 17 wide and no third
  // one, five boxes in total.
  const float v = std::min(static_cast<float>(meterValues[1]) * 1.25f, 100.0f);
  const bool fills[kMeterFills] = {first > 0.0f, v > 0.0f, meterValues[1] > 80};
  const float fillWidths[kMeterFills] = {first - 2, v * 0.38f - 2, v * 0.08f - 2};
  for (int i = 0; i < kMeterFills; ++i)
    if (fills[i]) out[n++] = {lefts[i] + 1, y + 1, fillWidths[i], 8, kFillColours[i]};
  return n;
}

// ---- the records' owner ----

void CHRIndicators::Init(CTextureFile* textureFile) {
  // The heap gives raw memory, so each record is constructed in place below, and the destructor
  // must destroy them one by one before freeing the block.
  records = static_cast<CHRIndicator*>(
      RenderAllocator().Allocate("CHRIndicator", static_cast<int32_t>(sizeof(CHRIndicator) * HRI_INDICATORS), 0));
  if (!records) {
    PRINT_print(PRINT_GRAPHICS, "CHRIndicators::Init - no room for the indicator records\n");
  } else {
    for (int i = 0; i < HRI_INDICATORS; ++i) {
      ::new (&records[i]) CHRIndicator();
      records[i].Clear(i);
    }
  }
  // Without a texture file the entries become null, and so does a name that the file lacks.
  for (int t = 0; t < kIndicatorTextures; ++t) textures[t] = textureFile ? textureFile->FindTexture(kTextureNames[t]) : nullptr;
  if (textures[kPass])
    if (QXGL::TAR* tar = textures[kPass]->GetTAR()) tar->SetClampMode(kExactUVMode);
  theIndicators = this;
}

CHRIndicators::~CHRIndicators() {
  if (records) {
    for (int i = 0; i < HRI_INDICATORS; ++i) records[i].~CHRIndicator();
    RENDER_HeapFree(records);
  }
  // Cleared only if it still points here, so destroying an older object leaves a newer registered
  // one in place.
  if (theIndicators == this) theIndicators = nullptr;
}

CHRIndicators* CHRIndicators::Instance() { return theIndicators; }

void CHRIndicators::Update() {
  if (!records) return;
  for (int i = 0; i < HRI_INDICATORS; ++i) records[i].Update();
}

// Moves the pulse up and down between 0 and 1 by a fixed step per call, not by time: a full rise
// from 0 takes 34 calls. Clamping at each end before turning keeps the value in range.
void CHRIndicators::StepPulse() {
  pulse += pulseRising ? kPulseStep : -kPulseStep;
  if (pulse > 1.0f) {
    pulse = 1.0f;
    pulseRising = 0;
  } else if (pulse < 0.0f) {
    pulse = 0.0f;
    pulseRising = 1;
  }
}

// Follows the ray from the viewport's centre through the point to the edge, inset by 2 pixels. In
// a 640 x 480 view the point (960, 240) gives t = 318 / 640, so the arrow sits at (638, 240) with
// angle 0 and scale 3 - 0.64 = 2.36. From 1000 pixels away the scale stays at 2.
CHRIndicators::Arrow CHRIndicators::ArrowToward(float width, float height, float x, float y, bool behind) {
  const float cx = width / 2, cy = height / 2;
  const float dx = x - cx, dy = y - cy;
  const float distance = std::sqrt(dx * dx + dy * dy);
  Arrow a{cx, cy, 0.0f, 2.0f};
  // A point exactly at the centre has no direction. Leaving here also means that dx and dy are not
  // both zero below, so t is finite.
  if (!(distance > 0.0f)) return a;
  const float hx = cx - kArrowInset, hy = cy - kArrowInset;
  const float t = std::min(dx != 0.0f ? hx / std::abs(dx) : INFINITY, dy != 0.0f ? hy / std::abs(dy) : INFINITY);
  a.x = cx + dx * t;
  a.y = cy + dy * t;
  a.angle = std::atan2(dy, dx);
  a.scale = behind ? 2.0f : std::max(2.0f, 3.0f - 0.001f * distance);
  return a;
}

void CHRIndicators::Render() {
  // Stepped before the exits below, so the pulse keeps running while nothing is drawn.
  StepPulse();
  const CHRInterface* hri = CHRInterface::Instance();
  CRenderViewPort* viewport = CRenderViewPort::Current();
  const CRenderProjector* projector = CRenderViewPort::GetProjector();
  if (!records || !hri || !viewport || !projector) return;
  if (RENDER_GameMode() != kLiveMode && TUNER_DrawReplay() == 0) return;
  // Without an effects clock the time stays 0, and labels whose clock started at 0 remain fully
  // opaque.
  const View v{viewport, projector, hri, hri->effectsClock ? hri->effectsClock->Now() : 0};
  CRender::PushGameRenderState(kAlphaTestState, 1);
  CRender::PushGameRenderState(kBlendState, 1);
  for (int i = 0; i < HRI_INDICATORS; ++i) DrawRecord(*this, records[i], v);
  CRender::PopGameRenderState(kBlendState);
  CRender::PopGameRenderState(kAlphaTestState);
}

CRenderObj* RENDER_MakeIndicators(CTextureFile* textures) {
  CHRIndicators* indicators = RENDER_New<CHRIndicators>("CHRIndicators");
  if (indicators) indicators->Init(textures);
  return indicators;
}

void RENDER_SetIndicatorRecord(int k, const HRIndicatorSource* source, int player, int showMeter, int meterMode,
                               int value1, int value2) {
  CHRIndicators* indicators = CHRIndicators::Instance();
  if (!indicators || !indicators->records || k < 0 || k >= HRI_INDICATORS) return;
  indicators->records[k].Set(source, player, showMeter, meterMode, value1, value2);
}

void RENDER_HideIndicatorRecords() {
  CHRIndicators* indicators = CHRIndicators::Instance();
  if (!indicators || !indicators->records) return;
  // DrawRecord skips a negative player index. The label fields are left alone, so a player listed
  // again before the next drawing continues the same fade.
  for (int i = 0; i < HRI_INDICATORS; ++i) indicators->records[i].playerIndex = -1;
}

void RENDER_DrawIndicator(int object, int controller, uint32_t flags, float strength) {
  CHRInterface* hri = CHRInterface::Instance();
  if (!hri) return;
  // Controller numbers below the last record pick their own; negative or larger ones share the
  // last, so just one such player can hold it at a time.
  const int k = controller >= 0 && controller < kNoControllerRecord ? controller : kNoControllerRecord;
  const PlayerRenderEntry* entry = RENDER_GetPlayerObject(object);
  const HRIndicatorSource source{entry ? entry->name : nullptr, flags, 0.0f, strength};
  hri->UseIndicatorRecord(k, 1);
  hri->SetIndicatorRecord(k, k, object, &source);
}
