#pragma once
// A render world without a render device, set up as RENDER_Init leaves it:
// CHRInterface, the effects clock (1,000 ticks a second) and the replay
// providers, for the tests of the arena's game side.

#include <gtest/gtest.h>

#include <cstring>

#include "cmn/ai/flow/game_flow.h"
#include "cmn/render_qxgl/hr_interface.h"
#include "cmn/render_qxgl/render_options.h"
#include "cmn/render_qxgl/render_scene.h"
#include "cmn/render_qxgl/render_tune.h"
#include "platform/events/event_dispatcher.h"
#include "platform/files/file.h"
#include "platform/files/fileloc.h"
#include "platform/memory/memory.h"
#include "platform/runtime/game_timer.h"
#include "replay/data_provider.h"

class GameSideFixture : public testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(CNSMem::Init());
    CNSMem::Get(0);
    FILELOC_start();
    EVInit();
    DataProviderManager::Init();
    ASSERT_NE(TUNER_CreateRegistry(), nullptr);
    frameClock.rateB = 1000;
    RENDER_SetFrameClock(&frameClock);
    effects.SetTime(0);
    effects.rateB = 1000;
    const RenderSetup setup{words, &effects, &cameraClock};
    RENDER_PreInit(setup);
    RENDER_Init(setup);
    hri = CHRInterface::Instance();
    ASSERT_NE(hri, nullptr);
  }
  void TearDown() override {
    RENDER_Shutdown();
    RENDER_SetFrameClock(nullptr);
    TUNER_DestroyRegistry();
    EVShutdown();
    DataProviderManager::Init();
    std::memset(&g_RenderDetailSettings, 0, sizeof(g_RenderDetailSettings));
    g_RenderOptions = RenderOptions{};
    g_GameFlow.state = 0;
    FILE_shutdown();
  }
  CValueClock frameClock, effects, cameraClock;
  int32_t words[ENGINE_PREFS_WORDS] = {};
  CHRInterface* hri = nullptr;
};
