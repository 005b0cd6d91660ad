// The match's host of the sound-event engine over speech banks written by
// sndevtgen (tones for speech): the text form, the ".SEV" reader, posts
// through the commentary and announcer banks to pieces on stream channels.
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "audio/announcer.h"
#include "audio/sndevt_host/sndevt_host.h"
#include "audio/sound_event_post.h"
#include "cmn/ai/flow/goal_record.h"
#include "cmn/ai/game_setup.h"
#include "platform/files/file.h"
#include "platform/files/fileloc.h"
#include "platform/settings/settings.h"
#include "sndevtgen/speech_bank.h"
#include "temp_home.h"

namespace {

// The two last names take their numbers from a bank's "names" line: with "names 1000" Ashgrove is
// 1000 and Blackwater 1001. A team is spoken as its two names joined, as in "Anvaro Harriers".
constexpr char kHostNames[] =
    "team 0 ANV 0 Anvaro | Harriers\n"
    "team 1 ALT 0 Altmere | Wardens\n"
    "last Ashgrove Blackwater\n";

// Order matters in the three say lines, since the first one that can be spoken wins. The first
// needs condition 0, the voice word; the second needs only a name group for $1; the last needs
// neither, so it catches a goal whose scorer has no recorded name.
constexpr char kHostCommentary[] =
    "bank class 3 sub 3 channel 0 stream 0 voice en-us phrases 3000\n"
    "teams\n"
    "names 1000\n"
    "event 5 priority 90 lifetime 200\n"
    "condition 3 0 2  # voice word 2\n"
    "say if 0 \"Second voice\" $1\n"
    "say \"He scores!\" $1\n"
    "say \"What a goal!\"\n";

// This bank has no "teams" or "names" line, so $1 and $2 can only be spoken from groups the
// commentary bank brings. That ties the announcer tests to a host that has loaded both banks.
constexpr char kHostAnnouncer[] =
    "bank class 7 sub 7 channel 1 stream 1 voice en-gb phrases 5000\n"
    "event 0xE000 priority 80 lifetime 600\n"
    "say \"Goal scored by\" $1 \"of the\" $2\n"
    "say \"Goal!\"\n";

bool hostTones(const std::string& text, const std::string& voice, int rate, std::vector<int16_t>* samples,
               std::string* error) {
  return sndevtgen::RenderTones(text, voice, rate, samples, error);
}

sndevtgen::SpeechFiles buildHostBank(const char* text) {
  sndevtgen::SpeechSource source;
  sndevtgen::SpeechFiles files;
  std::string error;
  // ASSERT cannot be used in a function that returns a value, so a failed parse is reported here
  // and the build still runs.
  EXPECT_TRUE(sndevtgen::ParseSpeechSource(text, kHostNames, &source, &error)) << error;
  EXPECT_TRUE(sndevtgen::BuildSpeechBank(source, hostTones, &files, &error)) << error;
  return files;
}

void writeHostFile(const std::filesystem::path& path, const std::vector<uint8_t>& bytes) {
  // The stream is a temporary that closes at the end of this statement, so the bytes are on disk
  // before the next call reads the file.
  std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()),
                                              static_cast<std::streamsize>(bytes.size()));
}

class SoundEventHost : public ::testing::Test {
 protected:
  // Rendering happens once for the whole suite. The tests share these images, so one that wants
  // damaged bytes changes a copy.
  static void SetUpTestSuite() {
    commentary = new sndevtgen::SpeechFiles(buildHostBank(kHostCommentary));
    announcer = new sndevtgen::SpeechFiles(buildHostBank(kHostAnnouncer));
  }
  static void TearDownTestSuite() {
    delete commentary;
    delete announcer;
  }
  void SetUp() override {
    // The game setup is one global block, so it is saved here and put back in TearDown to keep
    // these rosters out of other tests.
    saved = g_GameSetup;
    g_GameSetup = GameSetupBlock{};
    g_GameSetup.data.teams[0].teamId = 0;
    g_GameSetup.data.teams[1].teamId = 1;
    // Player 3 of team 0 is the one whose name the bank can speak (1001), matched without regard
    // to case; "Nobody" below is on no names line and so gives -1.
    std::strcpy(g_GameSetup.data.teams[0].players[3].lastName, "BLACKWATER");  // capitalised as the roster keeps it
    std::strcpy(g_GameSetup.data.teams[1].players[0].lastName, "Nobody");
    // The trailing slash is needed because file names are appended straight to this string.
    folder = (home.root / "game").string() + "/";
    FILELOC_start();
  }
  void TearDown() override {
    // This also runs after tests whose host was refused at the start, so the shutdown has to work
    // with no host running.
    AUDIO_ShutdownSoundEvents();
    AUDIO_ResetSoundEventPosts();
    g_GameSetup = saved;
    FILE_shutdown();
  }
  void WriteBanks(bool withAnnouncer) {
    writeHostFile(folder + "COMMENT.SEV", commentary->sev);
    writeHostFile(folder + "COMMENT.ASF", commentary->asf);
    // The commentary bank alone is enough for the host to start; the announcer's files are
    // optional.
    if (!withAnnouncer) return;
    writeHostFile(folder + "ANNOUNCE.SEV", announcer->sev);
    writeHostFile(folder + "ANNOUNCE.ASF", announcer->asf);
  }
  // The host's piece list grows over a test, so a caller notes its size first and passes it as
  // from to see only newer pieces.
  std::vector<std::string> Texts(size_t from = 0) const {
    std::vector<std::string> texts;
    for (size_t i = from; i < AUDIO_HostPieces().size(); ++i) texts.push_back(AUDIO_HostPieces()[i].text);
    return texts;
  }

  static sndevtgen::SpeechFiles* commentary;
  static sndevtgen::SpeechFiles* announcer;
  TempHome home;
  std::string folder;
  GameSetupBlock saved{};
};
sndevtgen::SpeechFiles* SoundEventHost::commentary = nullptr;
sndevtgen::SpeechFiles* SoundEventHost::announcer = nullptr;

TEST_F(SoundEventHost, AGoalCallSpeaksTheScorersNameFromTheCommentaryBank) {
  WriteBanks(false);
  ASSERT_TRUE(AUDIO_StartSoundEventHost(folder, 7));
  // A name word the banks speak stands; any other player is named by his last name.
  const struct {
    int32_t word;
    const char* last;
    int32_t name;
  } cases[] = {{10000 + 1000, "BLACKWATER", 1000}, {1000, "", 1000},    {0, "BLACKWATER", 1001},
               {14, "ASHGROVE", 1000},            {14, "NOBODY", -1},  {10000 + 1002, "", -1}};
  for (const auto& c : cases) {
    g_GameSetup.data.teams[1].players[1].option3 = c.word;
    std::strcpy(g_GameSetup.data.teams[1].players[1].lastName, c.last);
    EXPECT_EQ(AUDIO_PlayerSpeechId(1, 1), c.name) << c.word << " " << c.last;
  }
  EXPECT_EQ(AUDIO_PlayerSpeechId(1, 0), -1);
  const int32_t name = AUDIO_PlayerSpeechId(0, 3);
  ASSERT_EQ(name, 1001);
  // The first value fills $1, so 1001 is spoken as Blackwater. The voice condition does not hold
  // here, which leaves the second say line to be chosen.
  ASSERT_TRUE(AUDIO_PostSoundEvent(SNDEVT_MakeId(3, 3, 5), {name, 1}));
  AUDIO_ServiceSoundEvents();
  EXPECT_EQ(Texts(), (std::vector<std::string>{"He scores!", "Blackwater"}));
  // Each piece starts a whole stream of the bank's speech file.
  for (const HostPiece& piece : AUDIO_HostPieces()) {
    EXPECT_EQ(piece.stream, 0);
    EXPECT_EQ(piece.path, folder + "COMMENT.ASF");
    // The offset is checked first so that the four-byte compare below stays inside the image.
    ASSERT_LT(piece.offset + 4, commentary->asf.size());
    EXPECT_EQ(std::memcmp(commentary->asf.data() + piece.offset, "SCHl", 4), 0) << piece.text;
  }
  // The ring exists only while the host runs; after a shutdown the same count is expected to be 0.
  EXPECT_EQ(AUDIO_EventRingCount(), 64);
}

TEST_F(SoundEventHost, AlternativesFollowTheNameAndTheVoiceWord) {
  WriteBanks(false);
  ASSERT_TRUE(AUDIO_StartSoundEventHost(folder, 7));
  const struct {
    int32_t voice;
    int32_t name;
    // With voice 2 the first say line qualifies, with voice 1 it is skipped. Name -1 has no group,
    // so "He scores!" is not spoken on its own: a slot that cannot be filled rules out its whole
    // alternative.
    std::vector<std::string> said;
  } cases[] = {
      {1, 1000, {"He scores!", "Ashgrove"}},
      {1, -1, {"What a goal!"}},  // no name group: the next alternative
      {2, 1000, {"Second voice", "Ashgrove"}},
  };
  for (const auto& c : cases) {
    AUDIO_SetVoice(c.voice);
    // Pieces of earlier cases stay in the list, so the size is taken before this case posts.
    const size_t from = AUDIO_HostPieces().size();
    AUDIO_FlushSoundEvents();
    ASSERT_TRUE(AUDIO_PostSoundEvent(SNDEVT_MakeId(3, 3, 5), {c.name}));
    AUDIO_ServiceSoundEvents();
    EXPECT_EQ(Texts(from), c.said) << c.voice << " " << c.name;
  }
}

TEST_F(SoundEventHost, TheAnnouncerNamesTheScorerAndTeamOnItsOwnStream) {
  WriteBanks(true);
  ASSERT_TRUE(AUDIO_StartSoundEventHost(folder, 7));
  ASSERT_TRUE(AUDIO_GetAnnouncerBankSet(AUDIO_ANNOUNCER).ready);
  EXPECT_EQ(AUDIO_GetAnnouncerBankSet(AUDIO_ANNOUNCER).channel, 1);
  int32_t payload[2] = {3, -1};  // handle 3: team 0's fourth player
  AUDIO_OnGameEvent(GameEvent{61, 0, 0, payload});
  // Channel 1 is serviced directly here, while the goal test below reaches it through the frame
  // step.
  SNDEVT_Service(1);
  EXPECT_EQ(Texts(), (std::vector<std::string>{"Goal scored by", "Blackwater", "of the", "Anvaro Harriers"}));
  for (const HostPiece& piece : AUDIO_HostPieces()) {
    // The stream follows the bank of the event and the path follows the bank that holds the piece,
    // so one sentence plays on stream 1 out of two files.
    EXPECT_EQ(piece.stream, 1) << piece.text;
    // Names and team words are the commentary bank's pieces.
    const bool shared = piece.text == "Blackwater" || piece.text == "Anvaro Harriers";
    EXPECT_EQ(piece.path, folder + (shared ? "COMMENT.ASF" : "ANNOUNCE.ASF")) << piece.text;
  }
}

TEST_F(SoundEventHost, AnAnnouncedGoalIsCalledByTheCommentatorAndTheAnnouncer) {
  WriteBanks(true);
  ASSERT_TRUE(AUDIO_StartSoundEventHost(folder, 7));
  GoalRecord goal{};
  goal.scoringTeam = 0;
  goal.scorer = 3;
  // Both assists are -1, so the scorer is the only player the calls could name besides the goalie.
  goal.assist1 = goal.assist2 = -1;
  goal.goalie = 25;
  goal.period = 1;
  goal.secondsLeft = 600;
  AUDIO_OnGameEvent(GameEvent{22, 0, 0, &goal});
  // No service is called between the event and this check: the commentator's call is posted and
  // played within AUDIO_OnGameEvent, unlike the announcer's, which waits in its queue.
  EXPECT_EQ(Texts(), (std::vector<std::string>{"He scores!", "Blackwater"}));
  EXPECT_EQ(SNDEVT_QueuedCount(1), 0);  // a goal the match does not announce
  goal.announce = 1;
  AUDIO_OnGameEvent(GameEvent{22, 0, 0, &goal});
  // The announcer's channel is serviced by the frame step once its stream is free.
  ASSERT_EQ(SNDEVT_QueuedCount(1), 1);
  // Taken after the second event, so whatever the commentator said for it stays out of the
  // comparison.
  const size_t from = AUDIO_HostPieces().size();
  AUDIO_FrameSoundEvents(false);
  EXPECT_EQ(Texts(from), (std::vector<std::string>{"Goal scored by", "Blackwater", "of the", "Anvaro Harriers"}));
}

TEST_F(SoundEventHost, WithoutACommentaryBankNothingIsPosted) {
  // The game folder holds no bank yet, so the start has to fail, and posting afterwards must
  // quietly return 0.
  ASSERT_FALSE(AUDIO_StartSoundEventHost(folder, 7));
  EXPECT_FALSE(AUDIO_SoundEventHostRunning());
  EXPECT_FALSE(AUDIO_SoundEventsActive());
  EXPECT_EQ(AUDIO_PostNumberedSoundEvent(5, 1, 1000), 0);
  // A commentary file of another class is refused too.
  writeHostFile(folder + "COMMENT.SEV", announcer->sev);
  EXPECT_FALSE(AUDIO_StartSoundEventHost(folder, 7));
}

// Each thing the start sets up is checked as gone: the running flag, the announcer's bank set and
// the ring. The files stay in the folder, so the second start reads the same banks.
TEST_F(SoundEventHost, ShutdownReleasesTheHost) {
  WriteBanks(true);
  ASSERT_TRUE(AUDIO_StartSoundEventHost(folder, 7));
  AUDIO_ShutdownSoundEvents();
  EXPECT_FALSE(AUDIO_SoundEventHostRunning());
  EXPECT_FALSE(AUDIO_GetAnnouncerBankSet(AUDIO_ANNOUNCER).ready);
  EXPECT_EQ(AUDIO_EventRingCount(), 0);
  // A second start after the release works as the first.
  ASSERT_TRUE(AUDIO_StartSoundEventHost(folder, 7));
  EXPECT_TRUE(AUDIO_SoundEventsActive());
}

TEST_F(SoundEventHost, TheConditionQueryAnswersItsCodes) {
  // The fixture saves the game setup but not the settings, so this test itself leaves colour at 0
  // when it ends.
  g_Settings.sound.colour = 1;
  AUDIO_SetVoice(2);
  // An answer of 1 or 0 says whether the condition holds, and -1 that the code or setting is
  // unknown. For code 2, 6 & 2 is nonzero and gives 1, while 6 & 1 is zero and gives 0. Code 3
  // passes value 0, so its answer comes from the voice 2 set above.
  const struct {
    int32_t code, value, kind, answer;
  } cases[] = {
      {1, 5, 5, 1}, {1, 5, 4, 0},   // argument equals
      {2, 6, 2, 1}, {2, 6, 1, 0},   // any bit
      {3, 0, 2, 1}, {3, 0, 1, 0},   // voice word
      {6, 0, 0, 1}, {6, 0, 9, -1},  // colour commentary; another setting is unknown
      {0, 0, 0, -1}, {99, 1, 1, -1},
  };
  for (const auto& c : cases)
    EXPECT_EQ(AUDIO_SoundEventCondition(nullptr, c.code, c.value, c.kind), c.answer) << c.code << " " << c.kind;
  g_Settings.sound.colour = 0;
  EXPECT_EQ(AUDIO_SoundEventCondition(nullptr, 6, 0, 0), 0);
}

TEST_F(SoundEventHost, TheReaderTakesWhatTheWriterWroteAndRefusesEveryCut) {
  SpeechBankFile file;
  ASSERT_TRUE(AUDIO_ReadSpeechBank(commentary->sev.data(), commentary->sev.size(), &file));
  EXPECT_EQ(file.channel, 0);
  EXPECT_EQ(file.stream, 0);
  EXPECT_EQ(file.nameFirst, 1000);
  EXPECT_EQ(file.nameCount, 2);
  ASSERT_EQ(file.texts.size(), file.groups.size());
  // Two teams, two names, three phrases.
  EXPECT_EQ(file.texts, (std::vector<std::string>{"Anvaro Harriers", "Altmere Wardens", "Ashgrove", "Blackwater",
                                                  "Second voice", "He scores!", "What a goal!"}));
  // Every shorter length is tried, from empty to one byte missing, so the reader has to check
  // bounds at each field. Together with the extra byte below, this holds it to the exact file
  // length.
  for (size_t size = 0; size < commentary->sev.size(); ++size)
    ASSERT_FALSE(AUDIO_ReadSpeechBank(commentary->sev.data(), size, &file)) << size;
  std::vector<uint8_t> longer = commentary->sev;
  longer.push_back(0);
  EXPECT_FALSE(AUDIO_ReadSpeechBank(longer.data(), longer.size(), &file));
  // A file whose bank image is shorter than a bank's header, the rest in order.
  const uint8_t noBank[] = {'S', 'E', 'V', '1', 0, 0, 0, 0, 1, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0};
  EXPECT_FALSE(AUDIO_ReadSpeechBank(noBank, sizeof(noBank), &file));
  std::vector<uint8_t> badStream = commentary->sev;
  // Only this byte differs from the file accepted above, so the refusal can be put down to it.
  badStream[5] = 4;
  EXPECT_FALSE(AUDIO_ReadSpeechBank(badStream.data(), badStream.size(), &file));
}

TEST(SoundEventHostSource, FaultsNameTheirLine) {
  const struct {
    const char* text;
    // Compared as a prefix, so the rest of a message may change freely. Lines count from 1 and
    // name the statement at fault. The last case has no line, because an event without any say
    // line shows only once the whole text is read.
    const char* error;
  } cases[] = {
      {"event 5 priority 1\n", "line 1: the first statement is \"bank\""},
      {"bank class 3 sub 3 channel 9 stream 0 voice v\n", "line 1: bank class"},
      {"bank class 3 sub 3 channel 0 stream 0 voice v\nsay \"x\"\n", "line 2: \"say\" belongs to an event"},
      {"bank class 3 sub 3 channel 0 stream 0 voice v\nevent 5 priority 1\nsay $20\n", "line 3: \"$20\" is neither"},
      {"bank class 3 sub 3 channel 0 stream 0 voice v\nevent 5 priority 1\nsay if 0 \"x\"\n", "line 3: if K names"},
      {"bank class 3 sub 3 channel 0 stream 0 voice v\nevent 5 priority 1\nsay \"x\n", "line 3: an unclosed quote"},
      {"bank class 3 sub 3 channel 0 stream 0 voice v\nevent 5 priority 1\nevent 5 priority 2\n", "line 3: event 5 twice"},
      {"bank class 3 sub 3 channel 0 stream 0 voice v\nevent 5 priority 1\nsay $1 $1 $1 $1 $1 $1 $1 $1 $1\n",
       "line 3: an alternative says 1 to 8"},
      {"bank class 3 sub 3 channel 0 stream 0 voice v\nnames 1000\nnames 2000\n", "line 3: a second names"},
      {"bank class 3 sub 3 channel 0 stream 0 voice v\nteams\nteams\n", "line 3: group 0 twice"},
      {"bank class 3 sub 3 channel 0 stream 0 voice v\nevent 5 priority 1\n", "a bank with nothing to say"},
  };
  for (const auto& c : cases) {
    sndevtgen::SpeechSource source;
    std::string error;
    EXPECT_FALSE(sndevtgen::ParseSpeechSource(c.text, kHostNames, &source, &error)) << c.text;
    // rfind with position 0 can match only at the very start, which makes this a starts-with test.
    EXPECT_EQ(error.rfind(c.error, 0), 0u) << error;
  }
}

TEST(SoundEventHostSource, SayLinesBecomeAlternativesWithConditionsAndSlots) {
  sndevtgen::SpeechSource source;
  std::string error;
  ASSERT_TRUE(sndevtgen::ParseSpeechSource(kHostCommentary, kHostNames, &source, &error)) << error;
  EXPECT_EQ(source.bank.eventClass, 3);
  ASSERT_EQ(source.bank.definitions.size(), 1u);
  const sndevtgen::DefinitionSpec& def = source.bank.definitions[0];
  EXPECT_EQ(def.number, 5);
  EXPECT_EQ(def.priority, 90);
  EXPECT_EQ(def.lifetime, 200);
  ASSERT_EQ(def.conditions.size(), 1u);
  EXPECT_EQ(def.conditions[0].code, 3);
  EXPECT_EQ(def.conditions[0].kind, 2);
  ASSERT_EQ(def.alternatives.size(), 3u);
  // Condition 0 is the top bit of the byte. It is set in both tested and required, so the
  // alternative needs the condition to hold; a tested of 0, as in the next alternative, asks for
  // nothing.
  EXPECT_EQ(def.alternatives[0].tested, 0x80);
  EXPECT_EQ(def.alternatives[0].required, 0x80);
  EXPECT_EQ(def.alternatives[1].tested, 0);
  ASSERT_EQ(def.alternatives[1].slots.size(), 2u);
  EXPECT_EQ(def.alternatives[1].slots[0].kind, 254);
  // Phrases are numbered from the bank line's 3000 in the order they appear: "Second voice" is
  // 3000 and "He scores!" is 3001.
  EXPECT_EQ(def.alternatives[1].slots[0].group, 3001);
  EXPECT_EQ(def.alternatives[1].slots[1].kind, 1);
}

// The texts are spoken side by side: a bank built from a renderer that fails
// on two texts names the first of them, whichever thread met it first, and
// one built again from the same source comes out the same bytes.
TEST(SoundEventHostSource, TheBankNamesTheFirstTextItCouldNotSpeakAndBuildsTheSameBytesTwice) {
  sndevtgen::SpeechSource source;
  std::string error;
  ASSERT_TRUE(sndevtgen::ParseSpeechSource(kHostCommentary, kHostNames, &source, &error)) << error;
  // With four or more texts, texts[1] and the last are separate entries, and texts[0] is spoken
  // before either of them fails.
  ASSERT_GE(source.texts.size(), 4u);
  const std::string first = source.texts[1].text;
  const std::string later = source.texts.back().text;
  const sndevtgen::SpeechRenderer failing = [&](const std::string& text, const std::string& voice, int rate,
                                                std::vector<int16_t>* samples, std::string* why) {
    // The comma sets the reason first and then yields false as the return value.
    if (text == first || text == later) return *why = "no voice", false;
    return sndevtgen::RenderTones(text, voice, rate, samples, why);
  };
  sndevtgen::SpeechFiles files;
  EXPECT_FALSE(sndevtgen::BuildSpeechBank(source, failing, &files, &error));
  EXPECT_EQ(error, "\"" + first + "\": no voice");

  sndevtgen::SpeechFiles again;
  // The failed build was given the same files, so matching the fresh again also shows that nothing
  // of that build is left in it.
  ASSERT_TRUE(sndevtgen::BuildSpeechBank(source, hostTones, &files, &error)) << error;
  ASSERT_TRUE(sndevtgen::BuildSpeechBank(source, hostTones, &again, &error)) << error;
  EXPECT_EQ(files.sev, again.sev);
  EXPECT_EQ(files.asf, again.asf);
}

}  // namespace
