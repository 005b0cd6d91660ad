/*
 * Drives the audio automation object through its dispatch members and checks the requests it makes
 * of a recording service layer, which keeps each request as a line of text. Music runs in two
 * steps: StartMusic chooses a track and adds a poll task, and the poll asks for the play. The
 * tests run that task by hand, so nothing plays until they call it or PlayNextTrack. Settings,
 * song texts, random generators and the import work are process-wide, so the fixture sets them
 * before each test and puts them back or clears them afterwards.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <string>
#include <thread>
#include <vector>

#include "audio/song_info.h"
#include "automation/zyv_audio.h"
#include "automation/zyv_control.h"
#include "event_page.h"
#include "frontend_recorder.h"
#include "host/com/dispatch.h"
#include "platform/app/frontend.h"
#include "platform/math/rand.h"
#include "platform/math/runtime_rand.h"
#include "platform/runtime/synctask.h"
#include "platform/settings/settings.h"
#include "temp_home.h"

namespace {

using namespace host::com;
using automation_test::EventPage;
using automation_test::RecordingServices;

class ZyvAudio : public ::testing::Test {
 protected:
  void SetUp() override {
    // The settings are global, so they are copied here and restored in TearDown. Tune 0 switched
    // on and volume 80 are what the expected "play 1 254 0" and "volume 1 80 100" lines rest on.
    savedSound = g_Settings.sound;
    g_Settings.sound.menuTune[0] = 1;
    g_Settings.sound.musicVolume = 80;
    CSongInfo::Reset();
    ASSERT_TRUE(FEHOST_create());
    FEHOST_get()->state = FEHOST_TITLE;
    control = CZYVControl::Create();
    ASSERT_NE(control, nullptr);
    audio = control->Audio();
    ASSERT_EQ(CZYVAudio::Registered(), audio);
    // Both generators are members of this fixture. TearDown has to unset them before the fixture
    // dies, or the global pointers would dangle.
    RAND_setgenerator(&random);
    RUNTIME_setrandgenerator(&runtimeRandom);
  }
  void TearDown() override {
    control->Release();
    FEHOST_destroy();
    RAND_setgenerator(nullptr);
    RUNTIME_setrandgenerator(nullptr);
    CZYVAudio::SetImportWork(nullptr);
    // A test that stops at a failed assertion may leave this task registered, so it is removed
    // here whatever the test did.
    SYNCTASK_remove(CZYVAudio::ImportProgressTask);
    g_Settings.sound = savedSound;
    CSongInfo::Reset();
  }

  HRESULT call(const char* member, std::initializer_list<Variant> args = {}) {
    return callMethod(audio, member, args);
  }
  // A member with no argument or one.
  HRESULT callRow(const char* member, const std::vector<Variant>& args) {
    // Only the first argument is passed on, so a row with two would be called with one.
    return args.empty() ? callMethod(audio, member, {}) : callMethod(audio, member, {args[0]});
  }
  // Gives an empty string when the answer is not a string or is null, because the buffer starts
  // zeroed. The variant is cleared only after the conversion, which still reads its string.
  std::string songText(const char* getter) {
    Variant text;
    EXPECT_EQ(callMethod(audio, getter, {}, &text), S_OK);
    char back[128] = {};
    if (text.vt == VT_BSTR && text.bstrVal) WideToAnsi(text.bstrVal, SysStringLen(text.bstrVal), back, sizeof back);
    VariantClear(&text);
    return back;
  }

  // Declared first, so it is constructed before the other members and destroyed after them.
  TempHome home;
  SoundSettings savedSound{};
  RecordingServices services;
  PlatformRandom random;
  RuntimeRandom runtimeRandom;
  CZYVControl* control = nullptr;
  CZYVAudio* audio = nullptr;
};

// Runs the same table twice. Before EnableSoundEffects each member must answer S_OK and ask for
// nothing; afterwards each must produce exactly its row's requests.
TEST_F(ZyvAudio, EverySoundEffectMemberAsksForItsEventOnlyOnceTheFrontEndHasLoaded) {
  struct Row {
    const char* member;
    std::vector<Variant> args;
    // An empty list means the member stays silent even after the effects are enabled.
    std::vector<std::string> calls;
  };
  // Text after the event number is an argument: opening and closing a lock share event 1106 and
  // differ only in the 1 or 0 that follows.
  const std::vector<Row> rows = {
      {"PlaySFX", {variantInt(1080)}, {"event 1080"}},
      {"PlayTransitionSFX", {}, {}},
      {"PlayToggleSFX", {}, {"event 1065"}},
      {"PlayMenuHoverSFX", {}, {"event 1064"}},
      {"PlayMenuOpenSFX", {}, {"event 1095"}},
      {"PlayMenuCloseSFX", {}, {"event 1096"}},
      {"PlayAcceptSFX", {}, {"event 1068"}},
      {"PlayWarningSFX", {}, {"event 1071"}},
      {"PlayTabSelectSFX", {}, {"event 1105"}},
      {"PlayScrollSFX", {}, {"event 1070"}},
      {"PlayScrollButtonSFX", {}, {"event 1070"}},
      {"PlaySpinnerSFX", {}, {"event 1068"}},
      {"PlayDropListOpenSFX", {}, {"event 1095"}},
      {"PlayDropListCloseSFX", {}, {"event 1096"}},
      {"PlayGridSelectSFX", {}, {"event 1094"}},
      {"PlayPlayGameSFX", {}, {"event 1072"}},
      {"PlayQXSOLoginSFX", {}, {"event 1102"}},
      {"PlayNavRolloverSFX", {}, {}},
      {"PlayLeftRightSelectSFX", {}, {"event 1073"}},
      {"PlayMessageWaitingSFX", {}, {"event 1098"}},
      {"PlayMessageWindowOpenSFX", {}, {"event 1067"}},
      {"PlayMessageSentSFX", {}, {"event 1104"}},
      {"PlayNewChatMessageSFX", {}, {"event 1097"}},
      {"PlayNewBuddyItemSFX", {}, {"event 1093"}},
      {"PlayDeleteBuddyItemSFX", {}, {"event 1100"}},
      {"PlayCreatedGameSFX", {}, {"event 1072"}},
      {"PlayJoinGameSFX", {}, {"event 1101"}},
      {"PlayBuyCardsSFX", {}, {}},
      {"PlaySellCardsSFX", {}, {}},
      {"PlayFlipCardSFX", {}, {}},
      {"PlayDragDropClickSFX", {}, {"event 1107"}},
      {"PlayDragDropReleaseSFX", {}, {"event 1107"}},
      {"PlayCancelSFX", {}, {"event 1074"}},
      {"PlayLockOpenSFX", {}, {"event 1106 1"}},
      {"PlayLockCloseSFX", {}, {"event 1106 0"}},
      {"PlayPlayerTradeSFX", {}, {"event 1103"}},
      {"PlayTypingSFX", {}, {"event 1069"}},
      {"PlayButtonClickSFX", {}, {"event 1099"}},
      {"PlayButtonRolloverSFX", {}, {}},
      {"PlaySimGameSFX", {}, {"event 1099"}},
      {"PlayControllerMoveSFX", {}, {"event 1107 0"}},
      // The create-a-team screens' sounds: the sound id of list entry 2.
      {"PlayCrowdChant", {variantInt(2)}, {"event 1109 4002"}},
      {"PlayGoalHorn", {variantInt(2)}, {"event 1118 5002"}},
      {"PlayPeriodHorn", {variantInt(2)}, {"event 1119 5102"}},
      {"PlayTeamNickname", {variantInt(2)}, {"stop 0", "post 233 3002 1", "service"}},
      {"PlayPlayerNickname", {variantInt(2)}, {"stop 0", "post 232 6002 1", "service"}},
  };
  for (const Row& row : rows) {
    services.calls.clear();
    EXPECT_EQ(callRow(row.member, row.args), S_OK) << row.member;
    EXPECT_TRUE(services.calls.empty()) << row.member << " before the front end has loaded";
  }
  audio->EnableSoundEffects();
  for (const Row& row : rows) {
    // Cleared for each row, so that one member's requests are not counted for the next.
    services.calls.clear();
    callRow(row.member, row.args);
    EXPECT_EQ(services.calls, row.calls) << row.member;
  }
}

// Two generators start from the same seed, 77. The reference is stepped twice, so the next values
// agree only if StartMusic drew exactly two numbers.
TEST_F(ZyvAudio, StartMusicKeepsTheSecondDrawAndThePollPlaysTheMenuSong) {
  random.Seed(77);
  PlatformRandom reference;
  reference.Seed(77);
  ASSERT_EQ(call("StartMusic"), S_OK);
  EXPECT_EQ(audio->NextTrack(), 0);
  EXPECT_TRUE(SYNCTASK_has(CZYVAudio::MusicPollTask));
  reference.Next();
  reference.Next();
  EXPECT_EQ(RAND_next(), reference.Next()) << "StartMusic draws two values";

  // A busy channel is left alone; an idle one gets the next track.
  services.musicPlaying = true;
  CZYVAudio::MusicPollTask(0, 0);
  EXPECT_TRUE(services.calls.empty());
  services.musicPlaying = false;
  CZYVAudio::MusicPollTask(0, 0);
  EXPECT_EQ(services.calls, (std::vector<std::string>{"play 1 254 0", "volume 1 80 100"}));
  // 254 is the id in the play request, so the texts shown must be those of the same table entry.
  const BuiltInSong* song = ZYVAUDIO_song(254);
  ASSERT_NE(song, nullptr);
  EXPECT_EQ(songText("GetSongArtist"), song->artist);
  EXPECT_EQ(songText("GetSongTitle"), song->title);
  EXPECT_EQ(songText("GetSongAlbum"), song->album);
  EXPECT_EQ(services.Fired("SongInfoChanged"), 1);
  EXPECT_EQ(audio->LastTrack(), 0);
  // Playing uses up the chosen track: it becomes the last one and the next goes back to -1, which
  // makes the following play choose at random.
  EXPECT_EQ(audio->NextTrack(), -1);

  // A silent music setting leaves the channel's volume as it is.
  g_Settings.sound.musicVolume = 0;
  services.calls.clear();
  // With next at -1 the random choice has one track to pick from, so 254 plays again. The volume
  // request is missing because the setting is 0.
  audio->PlayNextTrack();
  EXPECT_EQ(services.calls, std::vector<std::string>{"play 1 254 0"});
}

// StartMusic still adds its poll while the audio is off, but a poll then neither plays a track nor
// announces a song.
TEST_F(ZyvAudio, ThePollLeavesTheChannelAloneWhileTheAudioIsOff) {
  services.audioOn = false;
  call("StartMusic");
  CZYVAudio::MusicPollTask(0, 0);
  EXPECT_TRUE(services.calls.empty());
  EXPECT_EQ(services.Fired("SongInfoChanged"), 0);
}

TEST_F(ZyvAudio, NextAndPreviousWithOneTrackPlayItAgain) {
  call("StartMusic");
  // Plays the chosen track first, so last is 0 and next is -1 when the members below are called.
  audio->PlayNextTrack();
  for (const char* member : {"MusicNext", "MusicPrev"}) {
    services.calls.clear();
    ASSERT_EQ(call(member), S_OK);
    EXPECT_EQ(audio->NextTrack(), 0) << member;
    // The member itself only fades and stops channel 1. The new track starts at the next poll,
    // which is why the play request is checked separately below.
    EXPECT_EQ(services.calls, (std::vector<std::string>{"volume 1 0 500", "stop 1"})) << member;
    EXPECT_TRUE(SYNCTASK_has(CZYVAudio::MusicPollTask)) << member;
    services.calls.clear();
    CZYVAudio::MusicPollTask(0, 0);
    EXPECT_EQ(services.calls, (std::vector<std::string>{"play 1 254 0", "volume 1 80 100"})) << member;
  }
}

// With the only tune off the track count is 0 and next stays -1, so a poll has nothing to play.
// Fades and stops are still allowed, and the last loop rejects only play requests.
TEST_F(ZyvAudio, WithTheMenuSongSwitchedOffNothingIsChosenOrPlayed) {
  g_Settings.sound.menuTune[0] = 0;
  for (const char* member : {"StartMusic", "MusicNext", "MusicPrev"}) {
    ASSERT_EQ(call(member), S_OK) << member;
    EXPECT_EQ(audio->TrackCount(), 0);
    EXPECT_EQ(audio->NextTrack(), -1) << member;
    CZYVAudio::MusicPollTask(0, 0);
  }
  // Searching backwards from position 0 can match only at the start of the line, which makes this
  // a prefix test.
  for (const std::string& line : services.calls) EXPECT_EQ(line.rfind("play", 0), std::string::npos) << line;
  EXPECT_EQ(services.Fired("SongInfoChanged"), 0);
}

TEST_F(ZyvAudio, TheRandomChoiceIsSeededWithTheTickCount) {
  call("StartMusic");
  audio->PlayNextTrack();  // the chosen first track
  services.ticks = 4321;
  services.tickStep = 1;
  audio->PlayNextTrack();  // next is -1: a random choice
  RuntimeRandom reference;
  // The clock moves one tick for a read, so the seed is 4321 + 1 = 4322. Equal states after one
  // reference draw show that exactly one number was taken.
  reference.Seed(4322);
  reference.Next();
  EXPECT_EQ(runtimeRandom.State(), reference.State());
  EXPECT_EQ(audio->LastTrack(), 0);
}

TEST_F(ZyvAudio, StopMusicFadesForHalfASecondThenStopsChannelOneAndRemovesThePoll) {
  call("StartMusic");
  // At 120 ticks a second, half a second is 60 ticks. One tick for each read turns the wait into a
  // number of sleeps that can be counted.
  services.tickRate = 120;
  services.tickStep = 1;
  services.calls.clear();
  ASSERT_EQ(call("StopMusic"), S_OK);
  EXPECT_EQ(services.calls, (std::vector<std::string>{"volume 1 0 500", "stop 1"}));
  EXPECT_FALSE(SYNCTASK_has(CZYVAudio::MusicPollTask));
  // One tick a read: the reads before and after each sleep span the 60 ticks.
  EXPECT_GE(services.sleeps, 59);
  EXPECT_LE(services.sleeps, 60);
}

// A callback is called only if it has a ShowNewSong member, and setting a new one replaces the
// old. The SongInfoChanged event does not depend on either, so it fires for both updates.
TEST_F(ZyvAudio, ACallbackWithoutShowNewSongGetsNothingWhileThePagesHearSongInfoChanged) {
  EventPage* listener = EventPage::Make({"ShowNewSong"});
  EventPage* other = EventPage::Make({"Other"});
  ASSERT_EQ(call("SetQXSOSongCallback", {variantObject(listener)}), S_OK);
  CSongInfo::Update("Artist", "Title", "Album");
  // Update takes artist, title, album, but the callback's text puts the album before the title.
  EXPECT_EQ(listener->heard, std::vector<std::string>{"ShowNewSong(Artist::Album::Title)"});
  ASSERT_EQ(call("SetQXSOSongCallback", {variantObject(other)}), S_OK);
  CSongInfo::Update("A2", "T2", "B2");
  EXPECT_TRUE(other->heard.empty());
  EXPECT_EQ(listener->heard.size(), 1u);
  EXPECT_EQ(services.Fired("SongInfoChanged"), 2);
  EXPECT_EQ(call("ClearQXSOSongCallback"), S_OK);
  // The callbacks' references went back: the test's own are the last.
  EXPECT_EQ(other->Release(), 0u);
  EXPECT_EQ(listener->Release(), 0u);
}

// An import whose work waits until the test lets it end.
std::atomic<int> heldImports{0};
// Atomic because the import work runs on another thread while the test changes the flag and reads
// the count.
std::atomic<bool> importMayEnd{false};
void heldImport() {
  ++heldImports;
  while (!importMayEnd) std::this_thread::sleep_for(std::chrono::milliseconds(1));
}

// Holds an import open to see three things: a second request starts no second import, a song
// change shows the importing text instead of the song, and the progress task stays until the work
// is done.
TEST_F(ZyvAudio, ASongChangeDuringAnImportShowsImportingMusicAndOneImportRunsAtATime) {
  // These are globals, so they are reset before the work can start; a flag left true by an earlier
  // run would let the import end at once.
  heldImports = 0;
  importMayEnd = false;
  CZYVAudio::SetImportWork(heldImport);
  EventPage* listener = EventPage::Make({"ShowNewSong"});
  call("SetQXSOSongCallback", {variantObject(listener)});
  ASSERT_EQ(call("MusicImport"), S_OK);
  // Answers S_OK although an import is running; the count of 1 at the end shows that no second one
  // was started.
  ASSERT_EQ(call("MusicImport"), S_OK);
  EXPECT_TRUE(CZYVAudio::ImportBusy());
  EXPECT_TRUE(SYNCTASK_has(CZYVAudio::ImportProgressTask));
  // The started notice, once.
  EXPECT_EQ(services.Fired("SongInfoChanged"), 1);

  call("StartMusic");
  listener->heard.clear();
  CZYVAudio::MusicPollTask(0, 0);
  EXPECT_EQ(songText("GetSongArtist"), ZYVAUDIO_IMPORTING);
  EXPECT_EQ(songText("GetSongTitle"), "");
  EXPECT_EQ(songText("GetSongAlbum"), "");
  ASSERT_EQ(listener->heard.size(), 2u);
  // Artist, album and title are joined with "::". With the last two empty, both separators follow
  // the importing text directly, giving "::::".
  EXPECT_EQ(listener->heard[1], std::string("ShowNewSong(") + ZYVAUDIO_IMPORTING + "::::)");

  // Busy: the progress task waits; done: it shows the finished notice and goes.
  CZYVAudio::ImportProgressTask(0, 0);
  EXPECT_TRUE(SYNCTASK_has(CZYVAudio::ImportProgressTask));
  importMayEnd = true;
  // A limit of ten seconds makes a stuck import fail the assertion below instead of hanging the
  // test run.
  const auto limit = std::chrono::steady_clock::now() + std::chrono::seconds(10);
  while (CZYVAudio::ImportBusy() && std::chrono::steady_clock::now() < limit)
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  ASSERT_FALSE(CZYVAudio::ImportBusy());
  // Earlier steps have already fired this event, so the finished notice is measured as one more
  // than the count here.
  const int before = services.Fired("SongInfoChanged");
  CZYVAudio::ImportProgressTask(0, 0);
  EXPECT_FALSE(SYNCTASK_has(CZYVAudio::ImportProgressTask));
  EXPECT_EQ(services.Fired("SongInfoChanged"), before + 1);
  EXPECT_EQ(heldImports, 1);
  call("ClearQXSOSongCallback");
  listener->Release();
}

// Checks the ids on both sides of 254 and the lowest integer, so a lookup that used the id as an
// unchecked index would show here.
TEST_F(ZyvAudio, TheSongTableAnswersOnlyItsOwnIds) {
  EXPECT_NE(ZYVAUDIO_song(254), nullptr);
  EXPECT_EQ(ZYVAUDIO_song(253), nullptr);
  EXPECT_EQ(ZYVAUDIO_song(255), nullptr);
  EXPECT_EQ(ZYVAUDIO_song(INT32_MIN), nullptr);
}

}  // namespace
