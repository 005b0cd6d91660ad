// "KORUND.VIV" images: the camera system must start on any bytes (libraries
// and graphs refused or loaded) and run each mode the image defines for 100
// steps without a fault, then come down returning every block.
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdio>

#include "behaviour/registry.h"
#include "camera/camera_system.h"
#include "camera/korund_world.h"
#include "platform/memory/memory.h"

namespace {

// A puck circling the rink, carried by player 3 half the time.
class CirclingPuck : public KorundWorld {
 public:
  bool Puck(KorundPuck* out) const override {
    const float t = static_cast<float>(step) * 0.05f;
    *out = KorundPuck{{1500.0f * std::sin(t), 0.0f, 3000.0f * std::cos(t)}, {75.0f, 0.0f, -150.0f}, (step / 50) % 2 == 1,
                      (step / 50) % 2 == 1 ? 3 : -1};
    return true;
  }
  bool Player(int handle, KorundPlayer* out) const override {
    if (handle != 3 && handle != 5) return false;
    KorundPuck puck;
    Puck(&puck);
    *out = KorundPlayer{puck.position, puck.velocity, handle == 3};
    return true;
  }
  int FocusPlayer() const override { return 3; }
  int PlayState() const override { return 4; }
  int TeamRecordByte(int) const override { return 0; }
  bool TargetPosition(int code, Vector3* out) const override {
    KorundPuck puck;
    Puck(&puck);
    if (code != 0 && code != 12 && code != 14) return false;
    *out = puck.position;
    return true;
  }
  void SetAimBone(const char*) const override {}
  void SetAimShift(float) const override {}
  bool EndsFlag() const override { return false; }
  bool LargeRink() const override { return false; }
  bool ZoomCondition() const override { return true; }
  Vector3 ShotReference() const override { return {0, 0, 3000}; }

  int step = 0;
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static CirclingPuck world;
  static bool started = [] {
    // The system's host prints to standard output: not into the fuzzer's log.
    return NSMEM_ensureinit() && std::freopen("/dev/null", "w", stdout) != nullptr;
  }();
  if (!started || size > 1u << 20) return 0;
  KORUND_SetWorld(&world);
  KORUND_Reset();
  KORUND_ClearIdle();
  KORUND_TwoShot() = KorundTwoShot{2, 3, 5};
  KORUND_StartWithArchive(data, static_cast<int32_t>(size));
  for (int mode = 1; mode <= 16 && KORUND_IsRunning(); ++mode) {
    if (!FindBehaviour(KORUND_TopBehaviour(mode))) continue;
    KORUND_RequestMode(mode, 0.0f);
    for (world.step = 0; world.step < 100; ++world.step) KORUND_Step(3.96f);
  }
  KORUND_End();
  if (KORUND_LiveBlocks() != 0 || KORUND_AllocatedBytes() != 0) __builtin_trap();
  KORUND_SetWorld(nullptr);
  return 0;
}
