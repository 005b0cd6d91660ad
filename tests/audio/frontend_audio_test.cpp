/*
 * Feeds ticks by hand to the stream volume calls and reads the result back: a ramp is checked
 * partway, one tick before its end, at its end and beyond it, and out-of-range volumes and
 * channels are checked by the value kept and the errors captured.
 */
#include "audio/frontend_audio.h"

#include <gtest/gtest.h>

#include "captured_errors.h"
#include "fake_tick_source.h"
#include "platform/runtime/synctask.h"
#include "platform/runtime/timer.h"

namespace {

TEST(FrontEndAudio, AFadeReachesItsVolumeAfterItsTicksAndStopsThere) {
  // Ticks are injected, so the ramp's steps are exact under any load.
  FakeTickSource source;
  ASSERT_EQ(TIMER_init(120), 120);
  auto ticks = [&](int n) {
    for (int i = 0; i < n; ++i) source.tickOnce();
    SYNCTASK_run(0);
  };
  ASSERT_TRUE(AUDIO_InitFrontEndAudio());
  EXPECT_TRUE(AUDIO_FrontEndAudioRunning());
  for (int channel = 0; channel < AUDIO_STREAM_CHANNELS; ++channel) AUDIO_SetStreamVolume(channel, 100, 0);
  EXPECT_EQ(AUDIO_GetStreamVolume(1), 100);
  // Going from 100 to 0 in 50 ticks takes 2 a tick: 25 ticks leave 50, 49 leave 2, and the 50th
  // reaches 0.
  AUDIO_SetStreamVolume(1, 0, 50);
  EXPECT_EQ(AUDIO_GetStreamVolume(1), 100);  // a ramp moves with the ticks
  ticks(25);
  EXPECT_EQ(AUDIO_GetStreamVolume(1), 50);
  ticks(24);
  EXPECT_EQ(AUDIO_GetStreamVolume(1), 2);
  ticks(1);
  EXPECT_EQ(AUDIO_GetStreamVolume(1), 0);
  ticks(10);
  EXPECT_EQ(AUDIO_GetStreamVolume(1), 0) << "the ramp stops at its volume";
  EXPECT_EQ(AUDIO_GetStreamVolume(0), 100);  // other channels keep theirs
  AUDIO_ShutdownFrontEndAudio();
  EXPECT_FALSE(AUDIO_FrontEndAudioRunning());
}

TEST(FrontEndAudio, VolumesAreClampedAndUnknownChannelsRefused) {
  ErrorCapture errors;
  struct Row {
    int volume;
    int kept;
  };
  const Row rows[] = {{150, 100}, {-5, 0}, {42, 42}};
  for (const Row& row : rows) {
    AUDIO_SetStreamVolume(2, row.volume, 0);
    EXPECT_EQ(AUDIO_GetStreamVolume(2), row.kept) << row.volume;
  }
  AUDIO_SetStreamVolume(4, 10, 0);
  AUDIO_SetStreamVolume(-1, 10, 0);
  // Reading channel 4 gives -1 and logs nothing, so the captured text holds just the two refused
  // sets.
  EXPECT_EQ(AUDIO_GetStreamVolume(4), -1);
  EXPECT_EQ(capturedErrors(), "AUDIO_SetStreamVolume - no channel 4\nAUDIO_SetStreamVolume - no channel -1\n");
}

}  // namespace
