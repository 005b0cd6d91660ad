/*
 * Lights camera flashes at random places in the stands and draws them as sprites. Update puts out
 * the bulbs whose time is up and lights new ones up to the count the rate asks; Render draws those
 * still lit. RENDER_SetCrowdFlashRate sets the rate, and Update itself clears it when flashing has
 * gone on too long.
 */
#include "cmn/render_qxgl/crowd_bulbs.h"

#include <cmath>

#include "cmn/render_qxgl/hockey_scene.h"
#include "cmn/render_qxgl/render_allocator.h"
#include "cmn/render_qxgl/render_scene.h"
#include "lib/cmn/render_qxgl/render.h"
#include "lib/cmn/render_qxgl/textures.h"
#include "lib/cmn/render_qxgl/viewport.h"
#include "platform/math/runtime_rand.h"
#include "platform/runtime/game_timer.h"

namespace {

CTexture* flashTexture = nullptr;

constexpr int32_t kFrameClockRate = 120;
constexpr float kBulbsPerRate = 10.0f;
constexpr float kDepthScale = 0.75f;
constexpr float kSpriteScale = 750.0f * 600.0f;
constexpr uint32_t kFlashColour = 0xFF8C8C8Cu;
// Game render states pushed while the sprites draw, in push order.
struct PushedState {
  int state, value;
};
constexpr PushedState kSpriteStates[] = {{2, 2}, {1, 1}, {0, 0}, {4, 2}};
constexpr int kPoppedStates[] = {4, 2, 1, 0};

int R(int k) { return RUNTIME_rand() % k; }

}  // namespace

CHRCrowdBulbs::CHRCrowdBulbs(CClock* flashClock) : clock(flashClock ? flashClock : &g_ZYVTimer.frameClock) {
  const int32_t rateSecond = clock->rateB > 0 ? clock->rateB : kFrameClockRate;
  // At 120 units a second a flash lasts 12 units and the limit is 2400.
  duration = rateSecond / 10;
  limit = 20 * rateSecond;
  visible = 1;
}

void CHRCrowdBulbs::SetFlashTexture(CTexture* texture) { flashTexture = texture; }

CTexture* CHRCrowdBulbs::FlashTexture() { return flashTexture; }

CRenderObj* CHRCrowdBulbs::Make() { return RENDER_New<CHRCrowdBulbs>("CHRCrowdBulbs"); }

void CHRCrowdBulbs::AllOut() {
  for (Bulb& bulb : bulbs) bulb.lit = 0;
  count = 0;
}

void CHRCrowdBulbs::PlaceBulb(Bulb* bulb, float rinkHalfWidth) {
  const int w = static_cast<int>(rinkHalfWidth);
  int x, z;
  float y;
  // Two bulbs in three go to the lower stands, the rest to the upper ones, whose heights start at
  // 2000. x and z are distances from the centre, mirrored at random below. With a half width of
  // 1300, x 1000 lies under 1800 and takes the first branch, where z 6000 gives height 720.
  if (RUNTIME_rand() % 3 != 0) {
    x = R(4300);
    if (x < w + 500) {
      z = R(2100) + 5300;
      y = static_cast<float>(z - 4800) * 0.6f;
    } else {
      z = R(6900);
      y = static_cast<float>(x - w) * 0.6f;
    }
  } else {
    x = R(5500);
    if (x < 4600) {
      z = R(1350) + 6900;
      y = static_cast<float>(z - 6900) * 0.95f + 2000.0f;
    } else {
      z = R(8250);
      y = static_cast<float>(x - 4300) * 0.95f + 2000.0f;
    }
  }
  if (RUNTIME_rand() % 2 == 0) z = -z;
  if (RUNTIME_rand() % 100 >= 50) x = -x;
  bulb->x = static_cast<float>(x);
  bulb->y = y;
  bulb->z = static_cast<float>(z);
}

void CHRCrowdBulbs::Update() {
  if (rate == 0.0f) {
    if (count) AllOut();
    visible = 0;
    return;
  }
  visible = 1;
  const int32_t now = clock->Now();
  // Here count is still that of the previous update. One update that begins with no bulb lit moves
  // lastUnlit up and so restarts the measured time.
  if (count)
    lastLit = now;
  else
    lastUnlit = now;
  const int32_t flashing = lastLit - lastUnlit;
  if (flashing > limit) {
    rate = 0.0f;
    AllOut();
  }
  // Rate 2.5 asks for 25 bulbs, less those lit before; rates above 5 light no more than the fifty
  // there are.
  int wanted = static_cast<int>(kBulbsPerRate * rate) - count;
  if (wanted < 0) wanted = 0;
  count = 0;
  const float halfWidth = RENDER_GetRinkHalfWidth();
  for (Bulb& bulb : bulbs) {
    if (bulb.lit) {
      if (now - bulb.timeLit < duration)
        ++count;
      else
        bulb.lit = 0;
    } else if (wanted > 0) {
      PlaceBulb(&bulb, halfWidth);
      bulb.timeLit = now;
      bulb.lit = 1;
      ++count;
      --wanted;
    }
  }
}

void CHRCrowdBulbs::Render() {
  if (count == 0 || !flashTexture) return;
  CRenderViewPort* viewport = CRenderViewPort::Current();
  const CRenderProjector* projector = CRenderViewPort::GetProjector();
  if (!viewport || !projector) return;
  for (const PushedState& s : kSpriteStates) CRender::PushGameRenderState(s.state, s.value);
  const float t = 1.0f / viewport->projection(0, 0);
  const uint32_t colours[4] = {kFlashColour, kFlashColour, kFlashColour, kFlashColour};
  const Vector4 uv[4] = {{0, 0, 0, 0}, {1, 0, 0, 0}, {1, 1, 0, 0}, {0, 1, 0, 0}};
  for (const Bulb& bulb : bulbs) {
    if (!bulb.lit) continue;
    const float point[4] = {bulb.x, bulb.y, bulb.z, 1.0f};
    float screen[4];
    projector->Project(1, point, screen, nullptr, 1, true);
    const float d = kDepthScale * screen[2];
    // Written as a negation so that a depth that is not a number is skipped too.
    if (!(viewport->nearPlane > d)) continue;
    // Distance from centre to corner, smaller the farther the bulb. The corners lie a quarter turn
    // apart, and taking the angle from the depth tilts bulbs at different distances differently. A
    // negative h just turns the square by half a turn.
    const float h = t / d * kSpriteScale;
    const float c = std::cos(-d) * h, s = std::sin(-d) * h;
    const float x = screen[0], y = screen[1], z = projector->DepthToScreen(d);
    const Vector4 corners[4] = {{x + c, y + s, z, 1}, {x + s, y - c, z, 1}, {x - c, y - s, z, 1}, {x - s, y + c, z, 1}};
    CRender::DrawTexturedQuad(corners, colours, uv, flashTexture, nullptr);
  }
  for (int state : kPoppedStates) CRender::PopGameRenderState(state);
}

void RENDER_SetCrowdFlashRate(float rate) {
  HockeyRenderScene* scene = RENDER_GetHockeyRenderScene();
  CRenderObj* object = scene ? scene->crowdBulbs : nullptr;
  // The scene holds a plain CRenderObj, so the type is checked before the cast.
  if (object && object->GetType() == CROWD_BULBS_TYPE) static_cast<CHRCrowdBulbs*>(object)->rate = rate;
}
