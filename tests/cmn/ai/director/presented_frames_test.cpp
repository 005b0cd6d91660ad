// The simulation never depends on what a presented frame shows. A presented
// frame places the figures at the display clock, ahead of the simulation as
// a real-time pass leaves it, and drawing evaluates their poses there; two
// machines in lock-step present different numbers of frames over the same
// steps, and so does one machine at another frame rate. The figures a step
// reads are back where the simulation holds them, and one seeded scene
// stepped with no presented frame, with one after every step, with one after
// every few steps, and with several between two steps reaches the same state
// step for step.
#include <gtest/gtest.h>

#include <array>
#include <vector>

#include "anim/player/player_part.h"
#include "anim/skeleton/player_skeleton.h"
#include "cmn/ai/trajectory/ai_trajectory.h"
#include "exhibition_match.h"
#include "platform/runtime/print.h"

namespace {

constexpr int kPresentedSteps = 600;
constexpr int kPresentedCheckEvery = 50;
using PresentedHashes = std::array<uint32_t, kPresentedSteps / kPresentedCheckEvery>;

// How far past the last step the display clock stands for successive
// presented frames: within one step length and past it.
constexpr int32_t kPresentedAhead[] = {CGameTimer::kUnitsPerStep / 3, CGameTimer::kUnitsPerStep - 1,
                                       CGameTimer::kUnitsPerStep * 2, CGameTimer::kUnitsPerStep / 2};

// One presented frame as a real-time pass makes it: the display clock ahead
// of the simulation, the figures prepared, then drawn (every player figure's
// skinning matrices at the display clock); the display clock then back.
void PresentedFrames_Present(int32_t ahead) {
  g_ZYVTimer.interpolatedClock.SetTime(g_ZYVTimer.simClock.Now() + ahead);
  DIR_PresentFrame();
  CSkeleton* skeleton = SKEL_PlayerSkeleton();
  const CPlayerAnimPartList* figures = ANIM_GetPlayerPartList();
  if (skeleton && figures)
    for (int part = 0; part < figures->count; ++part) skeleton->GetBoneMatrices(part, CSkeleton::kSkinMatrices, 1);
  g_ZYVTimer.Sync();
}

bool PresentedFrames_Start() {
  PRINT_setdevice(PRINT_DEVICE_CONSOLE, false);
  return ExhibitionMatch_Start(EXHIBITION_GOLDEN_SEED, EXHIBITION_GOLDEN_TIE_BREAK, EXHIBITION_GOLDEN_PERIOD_SECONDS);
}

// How a run groups its steps and presented frames: after every stepsPerPass
// steps, framesPerPass presented frames.
struct PresentedPacing {
  const char* name;
  int stepsPerPass;
  int framesPerPass;
};

// The state hash every kPresentedCheckEvery steps of the golden seed's
// opening; zeros past a failed start.
PresentedHashes PresentedFrames_Play(const PresentedPacing& pacing) {
  PresentedHashes hashes{};
  ExhibitionMatch_RunInChild(&hashes, [&] {
    PresentedHashes out{};
    if (!PresentedFrames_Start()) return out;
    int frames = 0;
    for (int step = 1; step <= kPresentedSteps; ++step) {
      ExhibitionMatch_Step();
      if (step % pacing.stepsPerPass == 0)
        for (int frame = 0; frame < pacing.framesPerPass; ++frame, ++frames)
          PresentedFrames_Present(kPresentedAhead[frames % 4]);
      if (step % kPresentedCheckEvery == 0) out[step / kPresentedCheckEvery - 1] = ExhibitionMatch_StateHash();
    }
    ExhibitionMatch_End();
    return out;
  });
  return hashes;
}

// The CRC-32 of every skeleton figure's global bone matrices as the
// simulation reads them, after the opening steps and, when present is set,
// a presented frame, then the placements a step starts from.
uint32_t PresentedFrames_FiguresRead(bool present) {
  uint32_t crc = 0;
  ExhibitionMatch_RunInChild(&crc, [present] {
    if (!PresentedFrames_Start()) return 0u;
    for (int step = 0; step < kPresentedSteps / 2; ++step) ExhibitionMatch_Step();
    if (present) PresentedFrames_Present(kPresentedAhead[2]);
    AITRAJ_RestoreSimulationPlacements();
    CSkeleton* skeleton = SKEL_PlayerSkeleton();
    std::vector<uint8_t> bytes;
    for (int handle = 0; skeleton && handle < AI_WORLD_OBJECTS; ++handle) {
      const auto* figure = dynamic_cast<const CSkelTrajectory*>(AITRAJ_Get(handle));
      if (!figure || !figure->skeleton || !figure->Active()) continue;
      const float* matrices = skeleton->GetBoneMatrices(handle, CSkeleton::kGlobalMatrices, 0);
      if (!matrices) continue;
      const auto* raw = reinterpret_cast<const uint8_t*>(matrices);
      bytes.insert(bytes.end(), raw, raw + 16 * sizeof(float) * static_cast<size_t>(skeleton->BoneCount()));
    }
    const uint32_t sum = bytes.empty() ? 0u : CRC32_compute(bytes.data(), static_cast<int32_t>(bytes.size()));
    ExhibitionMatch_End();
    return sum;
  });
  return crc;
}

TEST(PresentedFrames, AStepReadsTheFiguresWhereTheSimulationHoldsThem) {
  const uint32_t unpresented = PresentedFrames_FiguresRead(false);
  ASSERT_NE(unpresented, 0u);
  EXPECT_EQ(PresentedFrames_FiguresRead(true), unpresented) << "a step read the figures as the display left them";
}

TEST(PresentedFrames, TheStepsReachTheSameStateHoweverFramesArePresented) {
  const PresentedHashes unpresented = PresentedFrames_Play({"no presented frame", 1, 0});
  ASSERT_NE(unpresented[0], 0u);
  constexpr PresentedPacing kPacings[] = {
      {"one frame a step", 1, 1},
      {"one frame every three steps", 3, 1},
      {"three frames every two steps", 2, 3},
  };
  for (const PresentedPacing& pacing : kPacings) {
    const PresentedHashes presented = PresentedFrames_Play(pacing);
    for (size_t i = 0; i < presented.size(); ++i)
      EXPECT_EQ(presented[i], unpresented[i]) << pacing.name << ": step " << (i + 1) * kPresentedCheckEvery;
  }
}

}  // namespace
