#pragma once
// A camera manager on a clock of its own, with the four settings the tests
// turn, torn down after each test.

#include <gtest/gtest.h>

#include "camera/camera_hilights.h"
#include "camera/camera_manager.h"
#include "camera/camera_rows.h"
#include "camera/camera_system.h"
#include "camera/scene_detail.h"
#include "camera_memory.h"
#include "cmn/render_qxgl/crowd.h"
#include "platform/events/event_dispatcher.h"
#include "platform/runtime/game_timer.h"

class CameraFixture : public ::testing::Test {
 protected:
  static constexpr int32_t kTicksPerSecond = 9900;

  void SetUp() override {
    CAMTEST_OpenCameraCategories();
    EVInit();
    clock.SetRate(kTicksPerSecond, 330);
    clock.SetTime(100000);
    CM_InitRows();
    CM_Init(&clock);
    CM_SetCamSettings(&view, &hilights, &forceWide, &reverse);
  }
  void TearDown() override {
    CM_Shutdown();
    CM_ClearPlayerHighlights();
    CrowdControl::Shutdown();
    EVShutdown();
  }

  // One frame of the given clock ticks.
  void Frame(int32_t ticks) {
    clock.Advance(ticks);
    CM_Update();
  }

  CValueClock clock;
  int32_t view = 4, hilights = 1, forceWide = 0, reverse = 0;
};
