#include "replay/replay_manager.h"

#include <gtest/gtest.h>

#include <string>

#include "platform/runtime/game_timer.h"
#include "replay/auto_replay_manager.h"

namespace {

TEST(ReplayManager, TakesProvidersOnlyOnceItsPartsExistAndEachNameOnce) {
  EXPECT_FALSE(ReplayManager::RegisterDataProvider("Crowd")) << "no recorder yet";
  EXPECT_FALSE(ReplayManager::Ready());
  _InitLoop_Replay(0x200000, 0, 0.75f);
  EXPECT_EQ(ReplayManager::Budget(), 0x200000);
  EXPECT_TRUE(ReplayManager::RegisterDataProvider("Crowd"));
  EXPECT_FALSE(ReplayManager::RegisterDataProvider("Crowd"));
  EXPECT_FALSE(ReplayManager::RegisterDataProvider(nullptr));
  EXPECT_FALSE(ReplayManager::RegisterDataProvider(std::string(40, 'x').c_str()));
  for (int i = 1; i < REPLAY_DATA_PROVIDERS; ++i)
    EXPECT_TRUE(ReplayManager::RegisterDataProvider(("P" + std::to_string(i)).c_str())) << i;
  EXPECT_FALSE(ReplayManager::RegisterDataProvider("OneTooMany"));
  EXPECT_TRUE(ReplayManager::HasDataProvider("Crowd"));
  EXPECT_TRUE(ReplayManager::Ready());
  EXPECT_TRUE(ReplayManager::IsReady());
}

TEST(ReplayManager, ShutdownFreesThePartsAndTheAutoReplayManagerAndMayBeCalledTwice) {
  _InitLoop_Replay(1024, 0, 0.75f);
  ReplayManager::RegisterDataProvider("Crowd");
  ReplayManager::Ready();
  CAutoReplayManager::Init();
  ASSERT_NE(CAutoReplayManager::Get(), nullptr);
  ASSERT_TRUE(CAutoReplayManager::Get()->CreateElapsedTimer(&g_ZYVTimer.realTimeClock));
  ReplayManager::Shutdown();
  EXPECT_FALSE(ReplayManager::HasParts());
  EXPECT_FALSE(ReplayManager::IsReady());
  EXPECT_FALSE(ReplayManager::HasDataProvider("Crowd"));
  EXPECT_EQ(CAutoReplayManager::Get(), nullptr);
  ReplayManager::Shutdown();
  EXPECT_EQ(ReplayManager::State(), 1);
}

TEST(AutoReplayManager, ItsElapsedTimerStartsOnTheClockItIsGiven) {
  g_ZYVTimer.Init();
  CAutoReplayManager::Init();
  CAutoReplayManager* manager = CAutoReplayManager::Get();
  ASSERT_NE(manager, nullptr);
  CAutoReplayManager::Init();
  EXPECT_EQ(CAutoReplayManager::Get(), manager) << "a second Init keeps the manager";
  g_ZYVTimer.simClock.SetTime(4950);
  ASSERT_TRUE(manager->CreateElapsedTimer(&g_ZYVTimer.simClock));
  EXPECT_EQ(manager->ElapsedTimer()->clock, &g_ZYVTimer.simClock);
  EXPECT_EQ(manager->ElapsedTimer()->startTime, 4950);
  ASSERT_TRUE(manager->CreateElapsedTimer(&g_ZYVTimer.realTimeClock));
  EXPECT_EQ(manager->ElapsedTimer()->clock, &g_ZYVTimer.realTimeClock);
  CAutoReplayManager::Destroy();
}

}  // namespace
