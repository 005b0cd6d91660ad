// Least overlay system: the match makes no overlay system yet, so its
// instance is null and the frame skips its step.
#include "cmn/feng_support/overlay_system.h"

#include "lib/cmn/feng/fengine.h"

namespace {

constexpr float kTicksPerSecond = 1200.0f;

}  // namespace

OverlaySystem* OverlaySystem::Instance() { return nullptr; }

void OverlaySystem::UpdateObjects(float) {}

void OverlaySystem::Step(float delta) {
  if (hold) return;
  FEngine& engine = FEngine::Get();
  engine.Update(static_cast<int32_t>(delta * kTicksPerSecond));
  engine.Render();
}
