// The seeds of the state-stream fuzz target are snapshot streams of the match
// state records written by the stream itself, one per mask the target reads.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "cmn/ai/state/match_state.h"
#include "cmn/ai/state/state_stream.h"
#include "fuzz_seed.h"

namespace {

// The fuzz target's converters: a skater's pointer word is its handle times 16.
int32_t SkaterHandle(uint32_t word) { return static_cast<int32_t>(word / 16u); }
uint32_t AnySkater(int32_t handle) { return static_cast<uint32_t>(handle) * 16u; }

std::vector<uint8_t> SnapshotOfAPlayedMinute(int32_t mask) {
  GAME_ResetState();
  g_AD.goalPlayer = 7 * 16;
  g_AD.period = 1;
  g_AD.secondsLeft = 1140;
  g_AD.momentum[0] = 3;
  g_AD.aiFrame = 3600;
  g_AD.randomState = 0x2545F491u;
  g_AD.lineupLists[0][0] = 4;
  g_AD.lineupLists[1][0] = 255;
  g_PlayGlob.carrier = 3 * 16;
  g_PlayGlob.attack.pointA[0] = -12.5f;
  g_PlayGlob.attack.attackingTeam = 1;
  CDesyncChecker stream(22000, mask);
  stream.SetMode(CDesyncChecker::kWrite, nullptr);
  EXPECT_TRUE(AD::Dump(&stream));
  EXPECT_TRUE(PLAY_GLOB::Dump(&stream));
  return std::vector<uint8_t>(stream.Data(), stream.Data() + stream.Cursor());
}

}  // namespace

TEST(StateStreamFuzzSeeds, AreSnapshotsTheStreamWrites) {
  ASSERT_TRUE(AD::CreateStateBlocks());
  ASSERT_TRUE(PLAY_GLOB::CreateStateBlock());
  CDesyncLog::Get()->SetConverters(14, SkaterHandle, AnySkater);
  ExpectFuzzSeed("state_stream", "match_state_mask1.bin", SnapshotOfAPlayedMinute(1));
  ExpectFuzzSeed("state_stream", "match_state_mask2.bin", SnapshotOfAPlayedMinute(2));
  AD::FreeStateBlocks();
  PLAY_GLOB::FreeStateBlock();
  CDesyncLog::Destroy();
  GAME_ResetState();
}
