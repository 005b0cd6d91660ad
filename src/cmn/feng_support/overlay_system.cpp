// Least overlay system: the match makes no front-end host and no overlay
// system yet, so both instances are null and the frame skips their steps.
#include "cmn/feng_support/overlay_system.h"

#include "lib/cmn/feng/fengine.h"

namespace {

constexpr float kTicksPerSecond = 1200.0f;

}  // namespace

CFEngHost* CFEngHost::Instance() { return nullptr; }

void CFEngHost::Begin2D() {}

void CFEngHost::End2D() {}

OverlaySystem* OverlaySystem::Instance() { return nullptr; }

void OverlaySystem::UpdateObjects(float) {}

void OverlaySystem::Step(float delta) {
  if (hold) return;
  FEngine& engine = FEngine::Get();
  engine.Update(static_cast<int32_t>(delta * kTicksPerSecond));
  engine.Render();
}
