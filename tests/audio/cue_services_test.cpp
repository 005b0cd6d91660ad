// The cue listeners' default services reach the game audio: the requests
// the cues make arrive at AUDIO_Event with their ids and arguments.
#include <gtest/gtest.h>

#include <vector>

#include "audio/audio_event.h"
#include "audio/audio_mix.h"
#include "audio/audio_ticks.h"
#include "audio/crowd.h"
#include "audio_module.h"
#include "cmn/ai/listeners/cue_services.h"

namespace cue_services_test {

class CueAudio : public AudioModuleTest {
 protected:
  void SetUp() override {
    AudioModuleTest::SetUp();
    CUE_SetServices(nullptr);
  }
  // Flattens a record into its id followed by the arguments in use, so one comparison checks the
  // number, order and values.
  static std::vector<int32_t> recorded(int index) {
    const AudioEventRecord& r = AUDIO_EventRecordAt(index);
    std::vector<int32_t> out{r.id};
    out.insert(out.end(), r.arguments, r.arguments + r.count);
    return out;
  }
};

TEST_F(CueAudio, CueSoundsArriveWithTheirIdsAndArguments) {
  const float listener[3] = {0.0f, 0.0f, 0.0f};
  AUDIO_SetListener(listener, 0.0f);
  CUE_PlainSound(72);
  CUE_SoundWithValue(109, 4);
  const CFVector3 puck{300.0f, 40.0f, 400.0f};
  CUE_PositionalSound(95, puck, 35, 95);
  CUE_PositionalSound(96, puck, 35, 96, 1);
  CUE_PositionalSound(94, puck, 20, 0);
  int32_t level = 0, pan = 0;
  // The expected level and pan come from the same conversion the cues rely on, so the test checks
  // how they are passed on; the level is pinned separately below.
  AUDIO_PositionToPanVolume(puck.x, puck.y, puck.z, &level, &pan);
  ASSERT_EQ(AUDIO_EventRecordCount(), 5);
  EXPECT_EQ(recorded(0), (std::vector<int32_t>{72}));
  EXPECT_EQ(recorded(1), (std::vector<int32_t>{109, 4}));
  // The 500 is the intensity, which only happens to equal the puck's distance; it turns to 0 in
  // the last request.
  EXPECT_EQ(recorded(2), (std::vector<int32_t>{95, level, 500, pan}));
  EXPECT_EQ(recorded(3), (std::vector<int32_t>{96, level, 500, pan, 1}));
  EXPECT_EQ(recorded(4), (std::vector<int32_t>{94, level, 0, pan})) << "the letter 0 gives intensity 0";
  EXPECT_EQ(level, 100);  // 500 units away
  EXPECT_EQ(callsOf("Sfx_PuckHitGlass"), (std::vector<std::vector<int32_t>>{{100, 500, pan}}));
}

TEST_F(CueAudio, CrowdMembersReachTheCrowd) {
  TOLV_CrowdInit();
  CueServices& services = CUE_Services();
  services.SelectCue(31);
  AUDIO_UpdateCrowd();
  audioTestTicks() += 50;
  AUDIO_UpdateCrowd();
  EXPECT_EQ(services.CrowdValue(), 1000);
  services.PostCrowdMessage(5);
  EXPECT_TRUE(services.ChantPlaying());
  audioTestTicks() += 240;
  // 240 ticks make 2 seconds, at 120 ticks a second.
  EXPECT_EQ(services.ChantElapsedSeconds(), 2);
  services.ResetChantMark();
  EXPECT_EQ(services.ChantElapsedSeconds(), 0);
  services.StopCueStream();
  EXPECT_FALSE(services.ChantPlaying());
  services.ManageSoundObject(1, 600, 300);
  services.ResetCrowdReactions();
  // 400 ticks pass the 300-tick delay, so the sound would have played in this update had the reset
  // not dropped it.
  audioTestTicks() += 400;
  AUDIO_UpdateCrowd();
  EXPECT_TRUE(callsOf("C_OHhigh_event").empty()) << "the pending reaction was forgotten";
  EXPECT_EQ(services.GetStreamStatus(1), -1) << "no channels open";
  EXPECT_FALSE(services.IsStreamPlaying(1));
}

}  // namespace cue_services_test
