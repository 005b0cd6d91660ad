// Music cues: the ditty tables, the choice of songs, follow-ups, fades and
// the song texts.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <string>
#include <vector>

#include "audio/music_cues.h"
#include "audio/song_info.h"
#include "platform/files/file.h"
#include "platform/files/fileloc.h"
#include "platform/math/runtime_rand.h"
#include "platform/settings/settings.h"
#include "sndevtgen/ditties_writer.h"
#include "temp_home.h"

namespace music_cue_test {

// Stands in for the four stream channels. A song here does not end by itself: a flag in playing
// stays set until fakeStop or a test clears it, which is how the tests act out a song's end.
struct FakeStreams {
  bool playing[4] = {};
  std::vector<std::pair<std::string, uint32_t>> started;  // channel 2's songs
  std::vector<std::pair<int, int>> volumes;               // channel 2's (volume, ramp)
  int speechStops = 0;
};
// The stream calls are plain function pointers without a context argument, so they reach their
// state through this one shared object. SetUp assigns a new value to it, or one test's songs would
// show up in the next.
FakeStreams& fake() {
  static FakeStreams streams;
  return streams;
}
int fakePlay(int channel, const char* path, uint32_t offset) {
  fake().playing[channel] = true;
  if (channel == 2) fake().started.push_back({path, offset});
  return 0;
}
int fakeVolume(int channel, int volume, int ramp) {
  if (channel == 2) fake().volumes.push_back({volume, ramp});
  return 0;
}
int fakeStop(int channel) {
  fake().playing[channel] = false;
  if (channel == 1) ++fake().speechStops;
  return 0;
}
bool fakePlaying(int channel) { return fake().playing[channel]; }
bool fakeStopped(int channel) { return !fake().playing[channel]; }
// Filled by position. The last two functions have the same type, so swapping them would still
// compile and turn every answer round.
const MusicStreamCalls kFakeCalls{fakePlay, fakeVolume, fakeStop, fakePlaying, fakeStopped};

// Song positions must lie below this size: 43003 is far inside 1048576, while a position equal to
// the size is refused.
constexpr uint32_t kArchiveBytes = 1 << 20;

// Every category holds songs at positions 1000 × category + 1, + 2, + 3.
std::vector<std::vector<uint32_t>> fullLists() {
  // Dividing a position by 1000 gives back its category, which is how the tests tell which list a
  // song came from.
  std::vector<std::vector<uint32_t>> lists(MUSIC_CATEGORIES);
  for (uint32_t c = 0; c < MUSIC_CATEGORIES; ++c) lists[c] = {1000 * c + 1, 1000 * c + 2, 1000 * c + 3};
  return lists;
}

class MusicCue : public ::testing::Test {
 protected:
  void SetUp() override {
    // The sound settings are global, so they are copied here and put back in TearDown.
    savedSettings = g_Settings.sound;
    fake() = FakeStreams{};
    AUDIO_SetMusicStreamCalls(&kFakeCalls);
    // The generator is a member of the fixture, so TearDown has to uninstall it before the fixture
    // is destroyed. The fixed seed makes each run draw the same songs.
    RUNTIME_setrandgenerator(&random);
    random.Seed(7);
    g_Settings.sound.ditties = 0;
    g_Settings.sound.musicVolume = 100;
    CSongInfo::Reset();
  }
  void TearDown() override {
    AUDIO_FreeMusicTables();
    AUDIO_SetMusicStreamCalls(nullptr);
    RUNTIME_setrandgenerator(nullptr);
    g_Settings.sound = savedSettings;
    CSongInfo::Reset();
  }
  // Writes both images with the generator's own writers and loads them. They are locals that are
  // gone on return, so playing a cue afterwards cannot depend on pointers into them.
  static bool Load(const std::vector<std::vector<uint32_t>>& lists, const std::vector<sndevtgen::DittyText>& texts = {}) {
    const std::vector<uint8_t> dat = sndevtgen::WriteDittyList(lists);
    const std::vector<uint8_t> nfo = sndevtgen::WriteDittyTexts(texts);
    return AUDIO_LoadMusicTables(dat.data(), static_cast<uint32_t>(dat.size()), nfo.data(),
                                 static_cast<uint32_t>(nfo.size()), kArchiveBytes);
  }
  // The 0 for "nothing started" cannot be mistaken for a song from fullLists, whose lowest
  // position is 1. Imported songs do start at offset 0, so their test compares paths as well.
  static uint32_t LastPosition() { return fake().started.empty() ? 0 : fake().started.back().second; }
  SoundSettings savedSettings{};
  RuntimeRandom random;
};

TEST_F(MusicCue, WithDittiesSettingOneAndNoImportsOnlyCuesTenAndOneStart) {
  ASSERT_TRUE(Load(fullLists()));
  g_Settings.sound.ditties = 1;
  std::vector<int> started;
  for (int cue = 0; cue < MUSIC_CATEGORIES; ++cue)
    if (AUDIO_StartStreamCue(cue)) started.push_back(cue);
  EXPECT_EQ(started, (std::vector<int>{1, 10}));
}

TEST_F(MusicCue, ThreeSongsAllPlayBeforeAnyRepeats) {
  ASSERT_TRUE(Load(fullLists()));
  // Each group of three starts must hold each position exactly once. The order within a round is
  // left open, and so is whether a round begins with the song that ended the one before.
  for (int round = 0; round < 4; ++round) {
    std::map<uint32_t, int> seen;
    for (int i = 0; i < 3; ++i) {
      ASSERT_TRUE(AUDIO_StartStreamCue(19));
      ++seen[LastPosition()];
    }
    EXPECT_EQ(seen, (std::map<uint32_t, int>{{19001, 1}, {19002, 1}, {19003, 1}})) << round;
  }
}

TEST_F(MusicCue, ABusySpeechChannelLetsOnlyCueNineteenThrough) {
  ASSERT_TRUE(Load(fullLists()));
  // Channel 1 carries speech. The refused cues leave it alone, and cue 19 stops it exactly once
  // before its own song is checked.
  fake().playing[1] = true;
  for (int cue : {1, 10, 14, 18, 31, 43}) EXPECT_FALSE(AUDIO_StartStreamCue(cue)) << cue;
  EXPECT_TRUE(AUDIO_StartStreamCue(19));
  EXPECT_EQ(fake().speechStops, 1);
  EXPECT_FALSE(fake().playing[1]);
  EXPECT_EQ(LastPosition() / 1000, 19u);
}

TEST_F(MusicCue, ThreeGeneralSongsFollowACueThenSilence) {
  ASSERT_TRUE(Load(fullLists()));
  ASSERT_TRUE(AUDIO_StartStreamCue(19));
  AUDIO_UpdateStreamCue();  // channel 2 still plays
  EXPECT_EQ(fake().started.size(), 1u);
  // Five song ends are offered but three are answered: the cue's own song and three from category
  // 18 make four starts, and the last two updates add nothing.
  for (int follow = 0; follow < 5; ++follow) {
    fake().playing[2] = false;
    AUDIO_UpdateStreamCue();
  }
  ASSERT_EQ(fake().started.size(), 4u);
  for (size_t i = 1; i < 4; ++i) EXPECT_EQ(fake().started[i].second / 1000, 18u);
  EXPECT_FALSE(AUDIO_IsStreamCueActive());
}

TEST_F(MusicCue, CueFlagsAndTheTeamSong) {
  ASSERT_TRUE(Load(fullLists()));
  ASSERT_TRUE(AUDIO_StartStreamCue(43));
  EXPECT_TRUE(AUDIO_GetTrophyCueFlag());
  EXPECT_FALSE(AUDIO_GetPresentationCueFlag());
  // The flags describe the latest cue, so starting 31 must clear what 43 had set.
  ASSERT_TRUE(AUDIO_StartStreamCue(31));
  EXPECT_FALSE(AUDIO_GetTrophyCueFlag());
  EXPECT_TRUE(AUDIO_GetPresentationCueFlag());
  g_Settings.sound.crowdVolume = 100;
  ASSERT_TRUE(AUDIO_StartStreamCue(15));
  EXPECT_TRUE(AUDIO_GetCrowdCueFlag());
  // Looks at the last volume call alone, so the cue may set other volumes on channel 2 before it.
  EXPECT_EQ(fake().volumes.back(), (std::pair<int, int>{35, 200}));
}

TEST_F(MusicCue, FadeOutOnlyWhileChannelTwoPlays) {
  ASSERT_TRUE(Load(fullLists()));
  AUDIO_FadeOutSecondStream(2000);
  EXPECT_TRUE(fake().volumes.empty());
  ASSERT_TRUE(AUDIO_StartStreamCue(19));
  AUDIO_FadeOutSecondStream(2000);
  // The fake keeps channel 2 playing after a volume call, so the cue turns inactive through the
  // fade request itself and not because the channel fell silent.
  EXPECT_EQ(fake().volumes.back(), (std::pair<int, int>{0, 2000}));
  EXPECT_FALSE(AUDIO_IsStreamCueActive());
}

TEST_F(MusicCue, BadListFilesLeaveEveryCueSilent) {
  std::vector<std::vector<uint32_t>> lists = fullLists();
  lists.pop_back();
  EXPECT_FALSE(Load(lists));
  EXPECT_FALSE(AUDIO_StartStreamCue(19));
  lists = fullLists();
  // A position equal to the archive size is the first one out of range.
  lists[3][1] = kArchiveBytes;  // past the archive
  EXPECT_FALSE(Load(lists));
  const std::vector<uint8_t> good = sndevtgen::WriteDittyList(fullLists());
  // The bytes are good each time and just the stated size is short, down to one byte missing, so
  // the loader has to judge by the size it is given.
  for (size_t size : {size_t{0}, size_t{7}, size_t{100}, good.size() - 1})
    EXPECT_FALSE(AUDIO_LoadMusicTables(good.data(), static_cast<uint32_t>(size), nullptr, 0, kArchiveBytes)) << size;
  EXPECT_FALSE(AUDIO_MusicTablesLoaded());
}

TEST_F(MusicCue, EmptyCategoriesFallBackToTheGeneralList) {
  std::vector<std::vector<uint32_t>> lists(MUSIC_CATEGORIES);
  lists[18] = {18001};
  ASSERT_TRUE(Load(lists));
  ASSERT_TRUE(AUDIO_StartStreamCue(19));
  EXPECT_EQ(LastPosition(), 18001u);
  // Loading again replaces the earlier tables. Lists without a single song are still valid, but
  // then the fallback to category 18 finds nothing either and the cue does not start.
  ASSERT_TRUE(Load(std::vector<std::vector<uint32_t>>(MUSIC_CATEGORIES)));
  EXPECT_FALSE(AUDIO_StartStreamCue(19));
}

TEST_F(MusicCue, ImportedSongsComeFirstAndFallBackToGeneral) {
  TempHome home;
  FILELOC_start();
  const std::filesystem::path ditties = FILELOC_makepath(3, false) + "ditties";
  for (const char* folder : {"GENERIC", "FIGHT"}) std::filesystem::create_directories(ditties / folder);
  std::ofstream(ditties / "GENERIC" / "one.asf") << "x";
  std::ofstream(ditties / "FIGHT" / "brawl.asf") << "x";
  // A file that is not a song: FIGHT holds two files, yet category 15 counts one.
  std::ofstream(ditties / "FIGHT" / "notes.txt") << "x";
  AUDIO_ImportDitties();
  EXPECT_EQ(AUDIO_ImportedCount(15), 1);
  EXPECT_EQ(AUDIO_ImportedCount(18), 1);
  EXPECT_EQ(AUDIO_ImportedCount(19), 0);
  // With every list in the tables empty, any song started below must be an imported one.
  ASSERT_TRUE(Load(std::vector<std::vector<uint32_t>>(MUSIC_CATEGORIES)));
  g_Settings.sound.ditties = 1;
  const struct {
    int cue;
    // Cue 15 has a song of its own, and 14 takes the one from GENERIC. Cues 19, 17 and 10 stay
    // silent under this ditties setting although that same song is there.
    const char* song;  // null: no song
  } cases[] = {{15, "brawl.asf"}, {14, "one.asf"}, {19, nullptr}, {17, nullptr}, {10, nullptr}, {18, "one.asf"}};
  for (const auto& c : cases) {
    fake().started.clear();
    EXPECT_EQ(AUDIO_StartStreamCue(c.cue), c.song != nullptr) << c.cue;
    if (c.song) {
      ASSERT_EQ(fake().started.size(), 1u);
      EXPECT_EQ(std::filesystem::path(fake().started[0].first).filename(), c.song);
      EXPECT_EQ(fake().started[0].second, 0u);
    }
  }
  FILE_shutdown();
}

// Gives the song text tests a suite name of their own while keeping the same setup and teardown.
class SongInfo : public MusicCue {};

TEST_F(SongInfo, TextsAreKeptInMatchModeAndCut) {
  const std::string longName(80, 'x');
  ASSERT_TRUE(Load(fullLists(), {{19002, "The Blue Lines", longName, "Overtime"}}));
  CSongInfo::SetSongMode(1);
  // Song 19001 has no texts, so the call fails and the placeholder set by Reset stays.
  EXPECT_FALSE(AUDIO_ShowSongInfo(19001));
  EXPECT_STREQ(CSongInfo::GetGroup(), "QXNONE");
  EXPECT_TRUE(AUDIO_ShowSongInfo(19002));
  EXPECT_STREQ(CSongInfo::GetGroup(), "The Blue Lines");
  EXPECT_EQ(std::string(CSongInfo::GetSong()), longName.substr(0, 63));
  EXPECT_STREQ(CSongInfo::GetAlbum(), "Overtime");
  // A null text is kept as an empty string, and 200 characters are cut to 63 like the 80 above.
  CSongInfo::Update(nullptr, std::string(200, 'y').c_str(), "A");
  EXPECT_STREQ(CSongInfo::GetGroup(), "");
  EXPECT_EQ(std::string(CSongInfo::GetSong()).size(), 63u);
}

TEST_F(SongInfo, FrontEndModeKeepsNothing) {
  CSongInfo::SetSongMode(0);
  CSongInfo::Update("Band", "Song", "Album");
  EXPECT_STREQ(CSongInfo::GetSong(), "QXNONE");
}

TEST_F(SongInfo, CeremonyEventsSetTheIntroTexts) {
  CSongInfo::SetSongMode(1);
  const struct {
    int32_t event;
    const char* group;
    const char* song;
  } cases[] = {{35, "Band1", "\"Song1\""}, {36, "Band 2", "\"Song 2\""}, {37, "Band 3", "\"Song 3\""},
               {38, "Band 4", "\"Song 4\""}, {46, "Band 5", "\"Song 5\""}, {47, "Band 6", "\"Song 6\""}};
  for (const auto& c : cases) {
    AUDIO_CeremonyEvent(c.event, 0);
    EXPECT_STREQ(CSongInfo::GetGroup(), c.group);
    EXPECT_STREQ(CSongInfo::GetSong(), c.song);
  }
  // An event outside the table changes nothing, so the texts of event 47 remain.
  AUDIO_CeremonyEvent(99, 0);
  EXPECT_STREQ(CSongInfo::GetGroup(), "Band 6");
}

}  // namespace music_cue_test
