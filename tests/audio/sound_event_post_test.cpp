// The game's side of the sound-event engine: the event ring, its searches,
// speech identifiers and crowd commands.
#include <gtest/gtest.h>

#include <cstdarg>
#include <vector>

#include "audio/audio_ticks.h"
#include "audio/sound_event_post.h"
#include "cmn/ai/game_setup.h"
#include "cmn/ai/state/match_state.h"

namespace sound_event_post_test {

// Returning a reference to the function's static lets a test set the time by assignment, and
// postClock then reads the same variable.
uint32_t& postTicks() {
  static uint32_t ticks = 0;
  return ticks;
}
uint32_t postClock() { return postTicks(); }

struct HookedPost {
  uint32_t id;
  std::vector<int32_t> values;
};
std::vector<HookedPost>& hooked() {
  static std::vector<HookedPost> posts;
  return posts;
}
// Reads exactly count values as int32_t, so the poster must pass that many of that type. The post
// is stored as a copy in hooked(), where the tests inspect it.
int32_t recordHook(uint32_t id, int32_t count, ...) {
  va_list list;
  va_start(list, count);
  HookedPost post{id, {}};
  for (int32_t i = 0; i < count; ++i) post.values.push_back(va_arg(list, int32_t));
  va_end(list);
  hooked().push_back(post);
  return 1;
}

class SoundEventPost : public ::testing::Test {
 protected:
  // The game setup is saved before a test can change it, and the clock starts at 100. The 2 and 3
  // given here are the same pair the tests pass to SNDEVT_MakeId to rebuild a posted id.
  void SetUp() override {
    saved = g_GameSetup;
    postTicks() = 100;
    AUDIO_SetTickSource(postClock);
    AUDIO_ResetSoundEventPosts();
    AUDIO_SetSoundEventsActive(true, 2, 3);
    hooked().clear();
    AUDIO_SetPostHook(recordHook);
  }
  // These are process-wide states, so each is put back for the next test; the ring test, for one,
  // counts on starting without a ring.
  void TearDown() override {
    AUDIO_AllocateEventRing(0);
    AUDIO_ResetSoundEventPosts();
    AUDIO_SetTickSource(nullptr);
    AI_ClearWhistle();
    g_GameSetup = saved;
  }
  GameSetupBlock saved{};
};

TEST_F(SoundEventPost, TeamSpeechIdsTellTwoDerbyTeamsApart) {
  const struct {
    int32_t home, away, homeId, awayId;
  } cases[] = {{18, 19, 142, 141}, {19, 18, 141, 142}, {18, 20, 18, 20}, {5, 19, 5, 19}};
  for (const auto& c : cases) {
    g_GameSetup.data.teams[0].teamId = c.home;
    g_GameSetup.data.teams[1].teamId = c.away;
    EXPECT_EQ(AUDIO_TeamSpeechId(0), c.homeId) << c.home << " " << c.away;
    EXPECT_EQ(AUDIO_TeamSpeechId(1), c.awayId) << c.home << " " << c.away;
  }
  // There are two sides, so index 2 has no id. Below, switching sound events off gives -1 even for
  // a valid side.
  EXPECT_EQ(AUDIO_TeamSpeechId(2), -1);
  AUDIO_SetSoundEventsActive(false, 2, 3);
  EXPECT_EQ(AUDIO_TeamSpeechId(0), -1);
}

TEST_F(SoundEventPost, PlayerSpeechIdsComeFromTheRosterNameWord) {
  const struct {
    int32_t word, id;
  } cases[] = {{10023, 23}, {0, -1}, {57, 57}, {10000, 0}};
  // From 10000 up the word loses 10000, so 10023 gives 23 and 10000 gives 0. A smaller word is the
  // id itself, except that 0 means none.
  for (const auto& c : cases) {
    g_GameSetup.data.teams[1].players[5].option3 = c.word;
    // A handle counts 20 players per team: 1 * 20 + 5 = 25 is the player set above. That is why 40
    // is already out of range below.
    EXPECT_EQ(AUDIO_HandleSpeechId(25), c.id) << c.word;
    EXPECT_EQ(AUDIO_PlayerSpeechId(1, 5), c.id) << c.word;
  }
  g_GameSetup.data.teams[0].players[19].playerId = 4711;
  EXPECT_EQ(AUDIO_SlotSpeechId(0, 19), 4711);
  for (int32_t handle : {-1, 40}) EXPECT_EQ(AUDIO_HandleSpeechId(handle), -1);
  EXPECT_EQ(AUDIO_SlotSpeechId(0, 20), -1);
}

TEST_F(SoundEventPost, TheRingWrapsAndSearchesBackToTheWriteIndex) {
  EXPECT_EQ(AUDIO_PostNumberedSoundEvent(1, 0), 0);  // no ring yet
  ASSERT_TRUE(AUDIO_AllocateEventRing(64));
  for (int32_t i = 0; i < 64; ++i) {
    postTicks() = 200 + static_cast<uint32_t>(i);
    // A post returns the next write index, not the record it filled; the one with i = 63 fills
    // record 63 and returns 0.
    EXPECT_EQ(AUDIO_PostNumberedSoundEvent(10, 1, i), (i + 1) % 64);
  }
  postTicks() = 300;
  EXPECT_EQ(AUDIO_PostNumberedSoundEvent(11, 1, 64), 1);  // the 65th overwrites record 0
  EXPECT_EQ(AUDIO_GetEventRecord(0)[3], static_cast<int32_t>(SNDEVT_MakeId(2, 3, 11)));
  EXPECT_EQ(AUDIO_GetEventArg(0, 0), 64);
  // Values 65 to 69 land in records 1 to 5. Records 6 to 63 still hold the values 6 to 63 from the
  // first round.
  for (int32_t i = 65; i < 70; ++i) AUDIO_PostNumberedSoundEvent(10, 1, i);  // write index 6
  const uint32_t id = SNDEVT_MakeId(2, 3, 10);
  const auto find = [&](int32_t start, int32_t value) {
    // The pair is an argument index and the value wanted there, so a match needs argument 0 to
    // equal value.
    const int32_t pair[2] = {0, value};
    return AUDIO_FindSoundEvent(start, id, 0, 1, pair);
  };
  // From 3 back through 2, 1, 0, 63, ... 7: found; 6 (the write index) is never reached.
  EXPECT_EQ(find(3, 67), 3);
  EXPECT_EQ(find(3, 65), 1);
  EXPECT_EQ(find(3, 63), 63);
  EXPECT_EQ(find(3, 7), 7);
  EXPECT_EQ(find(3, 69), -1);  // record 5, behind the write index
  EXPECT_EQ(find(3, 6), -1);   // record 6 is the write index
  // Without pairs any record of this id matches, so the newest one is returned, just before write
  // index 6.
  EXPECT_EQ(AUDIO_FindRecentSoundEvent(id, 0, 0, nullptr), 5);
  // Posted after tick since only.
  const int32_t pair[2] = {0, 63};
  // Value 63 was posted at tick 200 + 63 = 263, and a post at the very tick given does not count
  // as later.
  EXPECT_EQ(AUDIO_FindSoundEvent(3, id, 263, 1, pair), -1);
  EXPECT_EQ(AUDIO_GetEventArg(64, 0), -1);
  EXPECT_EQ(AUDIO_GetEventArg(0, 19), -1);
}

TEST_F(SoundEventPost, MoreThanNineteenValuesAreClampedAndAClosedGatePostsNothing) {
  ASSERT_TRUE(AUDIO_AllocateEventRing(4));
  std::vector<int32_t> values(25);
  for (int32_t i = 0; i < 25; ++i) values[i] = 100 + i;
  // Of the 25 values 19 are kept, at indexes 0 to 18, so the last one is 100 + 18 = 118.
  EXPECT_EQ(AUDIO_PostSoundEventArgs(5, 25, values.data()), 1);
  EXPECT_EQ(AUDIO_GetEventArg(0, 18), 118);
  EXPECT_EQ(AUDIO_GetEventRecord(1)[0], 0);  // the next record is untouched
  AUDIO_CommentaryGate().SetState(3);
  // The unchanged index 1 shows that nothing was written; forced posting then passes the same gate
  // and moves it to 2.
  EXPECT_EQ(AUDIO_PostNumberedSoundEvent(5, 0), 1);
  AUDIO_SetForcePosting(true);
  EXPECT_EQ(AUDIO_PostNumberedSoundEvent(5, 0), 2);
}

TEST_F(SoundEventPost, CrowdCommandsWhileTheWhistleIsBlown) {
  const AnnouncerBankSet crowd{true, 3, 0, 0};
  AUDIO_CrowdCommand(0x8005, 1);
  EXPECT_TRUE(hooked().empty());  // the bank is not ready
  AUDIO_SetAnnouncerBankSet(AUDIO_CROWD_COMMANDS, crowd);
  AI_SetWhistle();
  // During the whistle 0x8001 is dropped while 0x8005 still goes out with its value.
  AUDIO_CrowdCommand(0x8001, 7);
  EXPECT_TRUE(hooked().empty());
  AUDIO_CrowdCommand(0x8005, 7);
  ASSERT_EQ(hooked().size(), 1u);
  EXPECT_EQ(hooked()[0].id, 0x04048005u);
  EXPECT_EQ(hooked()[0].values, std::vector<int32_t>{7});
  AI_ClearWhistle();
  hooked().clear();
  // Three commands produce two posts. The first has no values although 3 was passed, and the
  // second carries it.
  for (int32_t command : {0x8000, 0x8001, 0x8009}) AUDIO_CrowdCommand(command, 3);
  ASSERT_EQ(hooked().size(), 2u);
  EXPECT_TRUE(hooked()[0].values.empty());
  EXPECT_EQ(hooked()[1].values, std::vector<int32_t>{3});
}

TEST_F(SoundEventPost, ChannelModeIsRememberedUnlessForced) {
  AUDIO_SetEngineChannelMode(1);
  AUDIO_SetEngineChannelMode(2);
  EXPECT_EQ(AUDIO_GetEngineChannelMode(), 2);
  EXPECT_EQ(AUDIO_GetEngineChannelByte(), 1);
  AUDIO_SetForcePosting(true);
  AUDIO_SetEngineChannelMode(0);
  // The forced call with 0 leaves the remembered mode at 2.
  EXPECT_EQ(AUDIO_GetEngineChannelMode(), 2);
}

TEST_F(SoundEventPost, ForwardedPostsReachTheEngineQueue) {
  ASSERT_TRUE(AUDIO_AllocateEventRing(8));
  std::vector<uint8_t> bank(40, 0);
  bank[0] = 3;
  bank[1] = 12;
  // Bytes 8 and 9 repeat the 2 and 3 of SetUp, so the event posted below finds its definition in
  // this bank.
  bank[8] = 2;
  bank[9] = 3;
  bank[16] = 1;  // one definition at unit 7 (byte 28), number 9
  bank[24] = 7;
  bank[28] = 9;
  bank[28 + 9] = 100;
  SNDEVT_Init(nullptr, 1, 100);
  // Cut to 32 bytes, the bank leaves only 4 for the definition that starts at byte 28; the full 40
  // leave 12.
  ASSERT_EQ(SNDEVT_RegisterBank(bank.data(), 32), 0);  // the definition's header runs past 32 bytes
  ASSERT_EQ(SNDEVT_RegisterBank(bank.data(), static_cast<uint32_t>(bank.size())), 1);
  AUDIO_PostNumberedSoundEvent(9, 0);
  EXPECT_EQ(SNDEVT_QueuedCount(0), 0);  // forwarding off
  AUDIO_SetEventForwarding(1);
  AUDIO_PostNumberedSoundEvent(9, 0);
  EXPECT_EQ(SNDEVT_QueuedCount(0), 1);
  // The engine was started by this test alone, and TearDown does not stop it.
  SNDEVT_Shutdown();
}

TEST_F(SoundEventPost, SummaryIndexCountsAndResets) {
  // The index is raised before it is returned, so the first call after a reset gives 1, not 0.
  EXPECT_EQ(AUDIO_NextSummaryIndex(), 1);
  EXPECT_EQ(AUDIO_NextSummaryIndex(), 2);
  AUDIO_ResetSummaryIndex();
  EXPECT_EQ(AUDIO_GetSummaryIndex(), 0);
}

}  // namespace sound_event_post_test
