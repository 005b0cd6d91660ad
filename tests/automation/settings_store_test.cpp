// The presentation settings as the pages see them, against the settings
// record: each put's stored form, the value read back and the events fired.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "audio/frontend_audio.h"
#include "automation/zyv_settings.h"
#include "platform/settings/settings.h"
#include "open_stream_channels.h"
#include "settings_fixture.h"

namespace {

using namespace host::com;

// Puts numbers through the settings object's named properties and checks what each put leaves in
// the global settings record, what the property then reads back and which events the host's
// control object fired. The main test runs over kRows, where field() turns a registry name into
// the record member to prepare and inspect. The other tests cover the rounding of reads, the two
// music channels and a put made while the host is closed. The fixture clears the record and opens
// the host before it creates the settings object, and undoes this in reverse order.
class SettingsStore : public ::testing::Test {
 protected:
  void SetUp() override {
    // The record is global to the test process, so it is copied before the clearing below and each
    // test starts from zeros whatever ran earlier.
    saved = g_Settings;
    std::memset(&g_Settings, 0, sizeof(g_Settings));
    events.Open();
    settings = CZYVSettings::Create();
    ASSERT_NE(settings, nullptr);
  }
  void TearDown() override {
    // GoogleTest runs TearDown even when an assertion stopped SetUp, so the pointer can still be
    // null here. The object is released while the host is still open.
    if (settings) settings->Release();
    events.Close();
    // The copy goes back last, so nothing that the test, the release or the closing host wrote to
    // the record outlives the test.
    g_Settings = saved;
  }

  SettingsRecord saved{};
  // Events reach the recorder inside this member, so the host must be closed before the fixture is
  // destroyed.
  PageEvents events;
  // Holds the one reference that Create returned; TearDown gives it back.
  CZYVSettings* settings = nullptr;
};

// Finds a record member by its registry name and returns a reference into g_Settings, not a copy.
// The table test can therefore use it both to plant a starting value and to inspect the stored
// one, without passing through the property code it is checking.
int32_t& field(const char* registryName) {
  struct Field {
    const char* name;
    int32_t* value;
  };
  SettingsRecord& r = g_Settings;
  const Field fields[] = {
      {"GFX Mode", &r.gfxMode},
      {"Camera", &r.cameras.camera},
      {"AutoZoom", &r.details.autoZoom},
      {"BreakAway Cam", &r.cameras.breakAwayCam},
      {"OnPlay Cams", &r.cameras.onPlayCams},
      {"Names", &r.details.names},
      {"Attribute Icon", &r.details.attributeIcon},
      {"Clock", &r.details.clock},
      {"Momentum", &r.details.momentum},
      {"Shot Meter", &r.details.shotMeter},
      {"Puck Shadow", &r.details.puckShadow},
      {"Onplay Player", &r.details.onplayPlayer},
      {"Offplay Player", &r.details.offplayPlayer},
      {"Onplay Arena", &r.details.onplayArena},
      {"Offplay Arena", &r.details.offplayArena},
      {"Music Volume", &r.sound.musicVolume},
      {"Sound Volume", &r.sound.soundVolume},
      {"Crowd Volume", &r.sound.crowdVolume},
      {"PBP Volume", &r.sound.pbpVolume},
      {"Rink Speech Volume", &r.sound.rinkSpeechVolume},
      {"Colour", &r.sound.colour},
      {"Audio Quality", &r.sound.audioQuality},
      {"Speaker Mode", &r.sound.speakerMode},
      {"Ditties", &r.sound.ditties},
  };
  for (const Field& f : fields)
    if (std::strcmp(f.name, registryName) == 0) return *f.value;
  // An unknown name still needs something to refer to after the return, hence a static. The test
  // is already marked as failed by then, and a write through the reference leaves the settings
  // record alone.
  static int32_t none = 0;
  ADD_FAILURE() << "no field " << registryName;
  return none;
}

// One put and its expected results. A refused put is told apart by the starting value: MusicVolume
// 11 over a stored 50 must leave 50, which reads as 5.
struct Row {
  const char* property;
  const char* registryName;
  int32_t before;  // stored form before the put
  int32_t put;
  // The scale differs by property. Volumes are stored times ten (10 becomes 100), details times
  // seventeen (15 becomes 255), and camera numbers through a mapping (0 becomes 5, 4 becomes 11).
  int32_t stored;
  // Follows from the stored form, not from the number put: a refused detail put leaves 34, and 34
  // / 17 reads 2. A camera put of 6 is stored as 1 and reads 0.
  int32_t read;
  // Spelled out in each row because it cannot be built from the property name: OnPlayCam fires
  // PlayCamChanged, and AttributeIndicator fires ControlIndicatorChanged.
  const char* event;
};

// Every accessor at the bottom and top of its range and one past each end.
const Row kRows[] = {
    {"CameraType", "Camera", 4, 0, 5, 0, "CameraTypeChanged"},
    {"CameraType", "Camera", 4, 1, 4, 1, "CameraTypeChanged"},
    {"CameraType", "Camera", 4, 2, 2, 2, "CameraTypeChanged"},
    {"CameraType", "Camera", 4, 3, 3, 3, "CameraTypeChanged"},
    {"CameraType", "Camera", 4, 4, 11, 4, "CameraTypeChanged"},
    {"CameraType", "Camera", 4, 5, 9, 5, "CameraTypeChanged"},
    {"CameraType", "Camera", 4, 6, 1, 0, "CameraTypeChanged"},
    {"CameraType", "Camera", 4, 7, 1, 0, "CameraTypeChanged"},
    {"CameraType", "Camera", 4, -1, 1, 0, "CameraTypeChanged"},
    {"AutoZoom", "AutoZoom", 1, 0, 0, 0, "AutoZoomChanged"},
    {"AutoZoom", "AutoZoom", 0, 1, 1, 1, "AutoZoomChanged"},
    {"AutoZoom", "AutoZoom", 1, 5, 5, 5, "AutoZoomChanged"},
    {"AutoZoom", "AutoZoom", 1, -1, -1, -1, "AutoZoomChanged"},
    {"BreakawayCam", "BreakAway Cam", 1, 0, 0, 0, "BreakawayCamChanged"},
    {"BreakawayCam", "BreakAway Cam", 0, 2, 2, 2, "BreakawayCamChanged"},
    {"OnPlayCam", "OnPlay Cams", 2, 0, 0, 0, "PlayCamChanged"},
    {"OnPlayCam", "OnPlay Cams", 2, 4, 4, 4, "PlayCamChanged"},
    {"OnPlayCam", "OnPlay Cams", 2, 5, 2, 2, "PlayCamChanged"},
    {"OnPlayCam", "OnPlay Cams", 2, -1, 2, 2, "PlayCamChanged"},
    {"ControlIndicator", "Names", 1, 0, 0, 0, "ControlIndicatorChanged"},
    {"ControlIndicator", "Names", 1, 3, 3, 3, "ControlIndicatorChanged"},
    {"ControlIndicator", "Names", 1, 4, 4, 4, "ControlIndicatorChanged"},
    {"AttributeIndicator", "Attribute Icon", 1, 0, 0, 0, "ControlIndicatorChanged"},
    {"AttributeIndicator", "Attribute Icon", 0, 2, 2, 2, "ControlIndicatorChanged"},
    {"ClockDisplay", "Clock", 1, 0, 0, 0, "ClockDisplayChanged"},
    {"ClockDisplay", "Clock", 0, 2, 2, 2, "ClockDisplayChanged"},
    {"EmotionMeter", "Momentum", 1, 0, 0, 0, "EmotionMeterChanged"},
    {"EmotionMeter", "Momentum", 0, -1, -1, -1, "EmotionMeterChanged"},
    {"ShotMeter", "Shot Meter", 1, 0, 0, 0, "ShotMeterChanged"},
    {"ShotMeter", "Shot Meter", 0, 2, 2, 2, "ShotMeterChanged"},
    {"PuckShadow", "Puck Shadow", 1, 0, 0, 0, "PuckShadowChanged"},
    {"PuckShadow", "Puck Shadow", 0, 2, 2, 2, "PuckShadowChanged"},
    {"OnPlayerDetail", "Onplay Player", 34, 0, 0, 0, "OnPlayerDetailChanged"},
    {"OnPlayerDetail", "Onplay Player", 34, 15, 255, 15, "OnPlayerDetailChanged"},
    {"OnPlayerDetail", "Onplay Player", 34, 16, 34, 2, "OnPlayerDetailChanged"},
    {"OnPlayerDetail", "Onplay Player", 34, -1, 34, 2, "OnPlayerDetailChanged"},
    {"OffPlayerDetail", "Offplay Player", 34, 0, 0, 0, "OffPlayerDetailChanged"},
    {"OffPlayerDetail", "Offplay Player", 34, 15, 255, 15, "OffPlayerDetailChanged"},
    {"OffPlayerDetail", "Offplay Player", 34, 16, 34, 2, "OffPlayerDetailChanged"},
    {"OffPlayerDetail", "Offplay Player", 34, -1, 34, 2, "OffPlayerDetailChanged"},
    {"OnArenaDetail", "Onplay Arena", 34, 0, 0, 0, "OnArenaDetailChanged"},
    {"OnArenaDetail", "Onplay Arena", 34, 15, 255, 15, "OnArenaDetailChanged"},
    {"OnArenaDetail", "Onplay Arena", 34, 16, 34, 2, "OnArenaDetailChanged"},
    {"OnArenaDetail", "Onplay Arena", 34, -1, 34, 2, "OnArenaDetailChanged"},
    {"OffArenaDetail", "Offplay Arena", 34, 0, 0, 0, "OffArenaDetailChanged"},
    {"OffArenaDetail", "Offplay Arena", 34, 15, 255, 15, "OffArenaDetailChanged"},
    {"OffArenaDetail", "Offplay Arena", 34, 16, 34, 2, "OffArenaDetailChanged"},
    {"OffArenaDetail", "Offplay Arena", 34, -1, 34, 2, "OffArenaDetailChanged"},
    {"MusicVolume", "Music Volume", 50, 0, 0, 0, "MusicVolumeChanged"},
    {"MusicVolume", "Music Volume", 50, 10, 100, 10, "MusicVolumeChanged"},
    {"MusicVolume", "Music Volume", 50, 11, 50, 5, "MusicVolumeChanged"},
    {"MusicVolume", "Music Volume", 50, -1, 50, 5, "MusicVolumeChanged"},
    {"SFXVolume", "Sound Volume", 50, 0, 0, 0, "SFXVolumeChanged"},
    {"SFXVolume", "Sound Volume", 50, 10, 100, 10, "SFXVolumeChanged"},
    {"SFXVolume", "Sound Volume", 50, 11, 50, 5, "SFXVolumeChanged"},
    {"SFXVolume", "Sound Volume", 50, -1, 50, 5, "SFXVolumeChanged"},
    {"CrowdVolume", "Crowd Volume", 50, 0, 0, 0, "CrowdVolumeChanged"},
    {"CrowdVolume", "Crowd Volume", 50, 10, 100, 10, "CrowdVolumeChanged"},
    {"CrowdVolume", "Crowd Volume", 50, 11, 50, 5, "CrowdVolumeChanged"},
    {"CrowdVolume", "Crowd Volume", 50, -1, 50, 5, "CrowdVolumeChanged"},
    {"PlayByPlayVolume", "PBP Volume", 50, 0, 0, 0, "PlayByPlayVolumeChanged"},
    {"PlayByPlayVolume", "PBP Volume", 50, 10, 100, 10, "PlayByPlayVolumeChanged"},
    {"PlayByPlayVolume", "PBP Volume", 50, 11, 50, 5, "PlayByPlayVolumeChanged"},
    {"PlayByPlayVolume", "PBP Volume", 50, -1, 50, 5, "PlayByPlayVolumeChanged"},
    {"SpeechVolume", "Rink Speech Volume", 50, 0, 0, 0, "SpeechVolumeChanged"},
    {"SpeechVolume", "Rink Speech Volume", 50, 10, 100, 10, "SpeechVolumeChanged"},
    {"SpeechVolume", "Rink Speech Volume", 50, 11, 50, 5, "SpeechVolumeChanged"},
    {"SpeechVolume", "Rink Speech Volume", 50, -1, 50, 5, "SpeechVolumeChanged"},
    {"ColorCommentary", "Colour", 1, 0, 0, 0, "ColorCommentaryChanged"},
    {"ColorCommentary", "Colour", 0, 2, 2, 2, "ColorCommentaryChanged"},
    {"AudioDetail", "Audio Quality", 1, 0, 0, 0, "AudioDetailChanged"},
    {"AudioDetail", "Audio Quality", 1, 3, 3, 3, "AudioDetailChanged"},
    {"Speakers", "Speaker Mode", 0, 1, 1, 1, "SpeakersChanged"},
    {"Speakers", "Speaker Mode", 0, -1, -1, -1, "SpeakersChanged"},
    {"InGameMusic", "Ditties", 0, 2, 2, 2, "InGameMusicChanged"},
    {"InGameMusic", "Ditties", 0, 3, 3, 3, "InGameMusicChanged"},
};

// Rows do not depend on each other, since each plants its own starting value first.
TEST_F(SettingsStore, EveryPutStoresItsFormReadsBackAndFiresAlsoWhenRefused) {
  for (const Row& row : kRows) {
    SCOPED_TRACE(std::string(row.property) + " put " + std::to_string(row.put));
    field(row.registryName) = row.before;
    // Empties the recorder, so that the comparison after the put sees that put's events alone.
    events.Take();
    putInt(settings, row.property, row.put);
    // Compares whole lists, so a missing event, a second one or a different name all fail, for
    // refused puts too.
    EXPECT_EQ(events.Take(), Events{row.event});
    EXPECT_EQ(field(row.registryName), row.stored);
    EXPECT_EQ(getInt(settings, row.property), row.read);
  }
}

// Writes the record directly, because an accepted put stores only multiples of 17 and could not
// show the rounding. 100 / 17 is 5.88 and reads 5, 16 reads 0, and 254 reads 14, not 15.
TEST_F(SettingsStore, DetailReadsTheRecordRoundedTowardZero) {
  const int32_t stored[] = {100, 16, 17, 254, 255};
  const int32_t read[] = {5, 0, 1, 14, 15};
  for (size_t n = 0; n < std::size(stored); ++n) {
    g_Settings.details.onplayPlayer = stored[n];
    EXPECT_EQ(getInt(settings, "OnPlayerDetail"), read[n]) << stored[n];
  }
}

TEST_F(SettingsStore, MusicVolumeFadesBothMusicChannelsBeforeItsEvent) {
  OpenStreamChannels channels;
  ASSERT_TRUE(channels.open());
  // Both channels start at 100, so the 70 and 28 expected below can only come from the put.
  AUDIO_SetStreamVolume(1, 100, 0);
  AUDIO_SetStreamVolume(2, 100, 0);
  putInt(settings, "MusicVolume", 7);
  EXPECT_EQ(g_Settings.sound.musicVolume, 70);
  // The channels remember the volumes they fade to.
  EXPECT_EQ(AUDIO_GetStreamVolume(2), 70);
  // Channel 1 gets 40 percent of what channel 2 gets: 70 * 40 / 100 is 28.
  EXPECT_EQ(AUDIO_GetStreamVolume(1), 28);
  EXPECT_EQ(events.Take(), Events{"MusicVolumeChanged"});

  // 11 is above the range: the record and both channels keep their values, yet the event still
  // fires.
  putInt(settings, "MusicVolume", 11);
  EXPECT_EQ(g_Settings.sound.musicVolume, 70);
  EXPECT_EQ(AUDIO_GetStreamVolume(2), 70);
  EXPECT_EQ(AUDIO_GetStreamVolume(1), 28);
  EXPECT_EQ(events.Take(), Events{"MusicVolumeChanged"});

  const int32_t volumes[] = {0, 1, 3, 10};
  // Channel 1's share for each volume above: 3 is stored as 30, and 40 percent of that is 12.
  const int32_t menu[] = {0, 4, 12, 40};
  for (size_t n = 0; n < std::size(volumes); ++n) {
    putInt(settings, "MusicVolume", volumes[n]);
    EXPECT_EQ(AUDIO_GetStreamVolume(2), volumes[n] * 10);
    EXPECT_EQ(AUDIO_GetStreamVolume(1), menu[n]);
  }
}

TEST_F(SettingsStore, WithoutAControlObjectAPutStillStores) {
  // Closes the host but keeps the settings object, so the put runs with no control object to fire
  // through. It must still succeed and store 3 * 10.
  events.Close();
  putInt(settings, "SFXVolume", 3);
  EXPECT_EQ(g_Settings.sound.soundVolume, 30);
  // TearDown closes the host again, so it has to be open by then.
  events.Open();
}

}  // namespace
