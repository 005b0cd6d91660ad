// Frame animations of menu graphics: a step every interval ticks, forwards
// or backwards, wrapping, turning (ping-pong) or stopping at the last frame,
// or jumping to a random other frame; a stopped animation with automatic
// restart begins again once the restart delay has passed.
#include <cstring>

#include "cmn/feng_support/ingame_menus.h"
#include "gamemenu/menu_graphics.h"
#include "gamemenu/menu_surface_graphics.h"
#include "gamemenu/menu_toolkit.h"

namespace {

// Draws from 0 to n - 1, and gives 0 for n below 1. The clamp catches a product that reaches n.
int randomBelow(int n) {
  if (n < 1) return 0;
  const int value = static_cast<int>(GMRandomUnit() * static_cast<float>(n));
  return value < n ? value : n - 1;
}

}  // namespace

void GMInitAnimation(GMGraphic* g, int mask, int enable, int alignment, int x, int y, int count, int first,
                     Shape* const* frames, int interval, void (*endCallback)(GMGraphic*, GMItem*), GMItem* owner,
                     int level, int translucency) {
  if (!g) return;
  // The struct is overwritten whole below, so the array-ownership bit is carried over; without it
  // GMReleaseGraphics would not free an array that starts with g.
  const uint32_t keep = g->flags & GMG_OWNS_ARRAY;
  *g = GMGraphic{};
  std::memcpy(g->tag, "ANM", 4);
  g->mask = static_cast<int16_t>(mask);
  g->alignment = static_cast<uint8_t>(alignment);
  g->flags = keep | (enable > 0 ? GMG_HIT : 0) | (enable == 2 ? GMG_HIT_EXACT : 0);
  g->x = static_cast<int16_t>(x);
  g->y = static_cast<int16_t>(y);
  g->ops = GMSurfaceAnimationOps();
  g->flags |= GMTranslucencyFlags(translucency);
  g->scale = 1.0f;
  g->frames = frames;
  // A count outside 1 to 255 becomes 0, which GMStepAnimation ignores. The frames pointer is not
  // copied deeply, so the array must outlive g.
  g->frameCount = static_cast<uint8_t>(count > 0 && count < 256 ? count : 0);
  g->interval = static_cast<uint8_t>(interval > 0 && interval < 256 ? interval : 1);
  g->endCallback = endCallback;
  g->owner = owner;
  g->level = static_cast<int16_t>(level);
  g->lastStep = GMTicks();
  // Clamps against frameCount, so it has to come after that is set.
  GMSetAnimationFrame(g, first);
}

void GMStartAnimation(GMGraphic* g, int mode) {
  if (!g) return;
  // Mode bits land eight places up: mode 34 (loop and ping-pong) becomes 0x2200. The old modes are
  // cleared first.
  g->flags = (g->flags & ~GMG_ANIM_MODES) | ((static_cast<uint32_t>(mode) << 8) & GMG_ANIM_MODES) | GMG_ANIM_RUNNING;
  g->lastStep = GMTicks();
}

void GMSetAnimationFrame(GMGraphic* g, int frame) {
  if (!g) return;
  const int last = g->frameCount > 0 ? g->frameCount - 1 : 0;
  g->frame = static_cast<uint8_t>(frame < 0 ? 0 : frame > last ? last : frame);
}

void GMStepAnimation(GMGraphic* g, uint32_t tick) {
  if (!g || g->frameCount == 0) return;
  if (!(g->flags & GMG_ANIM_RUNNING)) {
    if ((g->flags & GMG_ANIM_RESTART) && tick - g->lastStep >= GMG_ANIM_RESTART_DELAY) {
      g->frame = 0;
      g->flags |= GMG_ANIM_RUNNING;
      g->lastStep = tick;
    }
    return;
  }
  if (tick - g->lastStep < g->interval) return;
  g->lastStep = tick + ((g->flags & GMG_ANIM_RANDOM_DELAY) ? static_cast<uint32_t>(randomBelow(g->interval)) : 0);
  const int count = g->frameCount;
  if (g->flags & GMG_ANIM_RANDOM_FRAME) {
    // Adding 1 to count - 1 keeps the current frame out: from frame 2 of 4 the result is 3, 0 or
    // 1.
    if (count > 1) g->frame = static_cast<uint8_t>((g->frame + 1 + randomBelow(count - 1)) % count);
  } else {
    const int direction = (g->flags & GMG_ANIM_BACKWARDS) ? -1 : 1;
    const int last = direction > 0 ? count - 1 : 0;
    if (g->frame != last) {
      g->frame = static_cast<uint8_t>((g->frame + direction + count) % count);
    } else if (g->flags & GMG_ANIM_PING_PONG) {
      // The turn takes a step of its own and leaves the frame alone, so four frames run 0 1 2 3 3
      // 2 1 0 0.
      g->flags ^= GMG_ANIM_BACKWARDS;
    } else if (g->flags & GMG_ANIM_LOOP) {
      g->frame = static_cast<uint8_t>((g->frame + direction + count) % count);
    } else {
      g->flags &= ~GMG_ANIM_RUNNING;
      // The running bit is already cleared, so the callback may start the animation again. It must
      // not free g, whose owner is read below.
      if (g->endCallback) g->endCallback(g, g->owner);
    }
  }
  GMMarkItem(g->owner);
}
