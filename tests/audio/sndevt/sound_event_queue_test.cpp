// The queue: which row plays, which rows age out, are dropped or follow.
#include "sound_event_fixture.h"

using namespace sound_event_test;
using sndevtgen::DefinitionSpec;

namespace {

class SoundEventQueue : public SoundEventFixture {};

using Numbers = std::vector<uint32_t>;

TEST_F(SoundEventQueue, OfEqualPrioritiesTheYoungerPlaysAndOfOneTimeTheLaterPost) {
  EventBank({Event(1, 5), Event(2, 5), Event(3, 4)});
  Post(1);
  Now() = 5;
  Post(2);
  Post(3);
  // Event 2 wins over event 1 on time (5 against 0) and over event 3 on priority (5 against 4).
  EXPECT_EQ(ServiceNumbers(), Numbers{2});
  // Posted at one time: the later post (higher counter) plays.
  Now() = 9;
  // A row of event 3 that is still queued has priority 4 and cannot win against these two.
  Post(2);
  Post(1);
  EXPECT_EQ(ServiceNumbers(), Numbers{1});
}

TEST_F(SoundEventQueue, HigherPriorityBeatsYoungerAndEarlierRowsAreDroppedUnlessKept) {
  // Flag 0x04 is what keeps event 1's row when a later post plays; event 2 has the same priority
  // without the flag and is dropped.
  EventBank({Event(1, 3, 0x04), Event(2, 3), Event(3, 9)});
  Post(1);
  Post(2);
  Now() = 1;
  Post(3);
  EXPECT_EQ(SNDEVT_QueuedCount(0), 3);
  EXPECT_EQ(ServiceNumbers(), Numbers{3});
  // Event 2, posted before the one that played, went; event 1 keeps its place.
  EXPECT_EQ(SNDEVT_QueuedCount(0), 1);
  EXPECT_EQ(ServiceNumbers(), Numbers{1});
  EXPECT_EQ(ServiceNumbers(), Numbers{});
}

// Returning 0 refuses the event. The same service then picks again, so event 1 still plays
// although event 2, at priority 9, was chosen first.
int32_t RefuseEventTwo(const int32_t* record) { return (record[0] & 0xFFFF) == 2 ? 0 : 1; }

TEST_F(SoundEventQueue, FilterRefusalReleasesTheRowAndPicksAgain) {
  EventBank({Event(1, 3), Event(2, 9)});
  SNDEVT_SetFilterCallback(RefuseEventTwo);
  Post(1);
  Post(2);
  EXPECT_EQ(ServiceNumbers(), Numbers{1});
  EXPECT_EQ(SNDEVT_QueuedCount(0), 0);
}

TEST_F(SoundEventQueue, RepeatLimitTwoPlaysAtMostTwiceInARow) {
  DefinitionSpec twice = Event(1, 5);
  twice.repeatLimit = 2;
  EventBank({twice, Event(2, 5)});
  // Rounds one and two use up the limit of 2. The block lasts until another event plays, which is
  // why event 2 has to play before event 1 is heard again.
  for (int round = 0; round < 3; ++round) Post(1), ServiceNumbers();
  Post(1);
  EXPECT_EQ(ServiceNumbers(), Numbers{});
  Post(2);
  EXPECT_EQ(ServiceNumbers(), Numbers{2});
  Post(1);
  EXPECT_EQ(ServiceNumbers(), Numbers{1});
}

TEST_F(SoundEventQueue, RepeatLimitCountsPlays) {
  DefinitionSpec twice = Event(1, 5);
  twice.repeatLimit = 2;
  EventBank({twice});
  int plays = 0;
  for (int round = 0; round < 5; ++round) {
    Post(1);
    plays += ServiceNumbers().empty() ? 0 : 1;
  }
  EXPECT_EQ(plays, 2);
}

TEST_F(SoundEventQueue, FollowUpNeedsAChainAndPlaysBehindIt) {
  // Flag 0x20 marks event 7 as a follow-up: it joins the chain of a queued event and is refused
  // when there is none.
  EventBank({Event(1, 5), Event(7, 0, 0x20)});
  EXPECT_EQ(Post(7), 0);
  EXPECT_EQ(Post(1), 1);
  EXPECT_EQ(Post(7), 1);
  EXPECT_EQ(SNDEVT_QueuedCount(0), 1);  // follow-ups are not primary rows
  EXPECT_EQ(ServiceNumbers(), (Numbers{1, 7}));
  EXPECT_EQ(Post(7), 0);  // the chain went with its primary row
}

TEST_F(SoundEventQueue, FollowUpIntoAFullQueueReleasesItsChain) {
  EventBank({Event(1, 1), Event(2, 9), Event(7, 0, 0x20)});
  ASSERT_EQ(Post(2), 1);
  // The counts add up to a full queue: 1 + (SNDEVT_QUEUE_ROWS - 2) + 1. Event 1 is posted last, so
  // the follow-up would join its chain; the refusal takes that row away too and leaves one row
  // free.
  for (int i = 0; i < SNDEVT_QUEUE_ROWS - 2; ++i) ASSERT_EQ(Post(2), 1);
  ASSERT_EQ(Post(1), 1);
  ASSERT_EQ(SNDEVT_QueuedCount(0), SNDEVT_QUEUE_ROWS);
  EXPECT_EQ(Post(7), 0);
  EXPECT_EQ(SNDEVT_QueuedCount(0), SNDEVT_QUEUE_ROWS - 1);
  EXPECT_EQ(Post(7), 0);  // no chain left to join
}

TEST_F(SoundEventQueue, AFullQueueGivesUpALowerRowOfTheSameChannel) {
  EventBank({Event(1, 1), Event(2, 9), Event(3, 9)});
  ASSERT_EQ(Post(1), 1);
  for (int i = 0; i < SNDEVT_QUEUE_ROWS - 1; ++i) ASSERT_EQ(Post(2), 1);
  EXPECT_EQ(Post(3), 1);  // takes event 1's row
  EXPECT_EQ(Post(3), 1);  // takes a row of equal priority
  EXPECT_EQ(SNDEVT_QueuedCount(0), SNDEVT_QUEUE_ROWS);
  ASSERT_TRUE(SNDEVT_FindDefinition(Id(3)));
  // Event 1's own row went to the first post of event 3, and the rows left all have priority 9, so
  // a post of priority 1 finds none to replace.
  EXPECT_EQ(Post(1), 0);  // nothing lower than priority 1 is left
}

TEST_F(SoundEventQueue, LifetimesAgeRowsOutWithTheStepOffset) {
  struct Case {
    uint32_t serviceAt;
    int32_t offset;
    bool plays;
  };
  // The row is posted at time 0 with lifetime 10, and its age is the service time plus the offset.
  // 5 + 5 and 12 - 2 both give 10 and still play, while 5 + 6 gives 11 and ages out.
  const Case cases[] = {{10, 0, true}, {11, 0, false}, {5, 5, true}, {5, 6, false}, {12, -2, true}};
  for (const Case& c : cases) {
    SetUp();
    DefinitionSpec brief = Event(1, 5);
    brief.lifetime = 10;
    EventBank({brief});
    Post(1);
    Now() = c.serviceAt;
    SNDEVT_SetStepOffset(c.offset);
    EXPECT_EQ(ServiceNumbers().size(), c.plays ? 1u : 0u) << c.serviceAt << " " << c.offset;
    EXPECT_EQ(SNDEVT_QueuedCount(0), 0);
    TearDown();
    // Cleared only after TearDown, when the engine no longer works on these bytes.
    images.clear();
  }
}

TEST_F(SoundEventQueue, FollowListIsServedFirst) {
  DefinitionSpec leader = Event(1, 5, 0x10);
  // With event 1 played last, its follow list puts event 2 (priority 1) ahead of event 3 (priority
  // 9). Event 3 was posted after event 2, so it stays queued for the next service.
  leader.follow = {2};
  EventBank({leader, Event(2, 1), Event(3, 9)});
  Post(1);
  ServiceNumbers();
  Now() = 1;
  Post(2);
  Post(3);
  EXPECT_EQ(ServiceNumbers(), Numbers{2});
  EXPECT_EQ(ServiceNumbers(), Numbers{3});
}

TEST_F(SoundEventQueue, ModeOnePassesOverLowModeSensitiveEvents) {
  // Flag 0x01 makes an event mode-sensitive, and the bank's floor is 5: in mode 1 event 1
  // (priority 3) waits and event 3 (priority 6) plays. Event 1 also has 0x04, so its row outlives
  // the two plays until mode 0 lets it through.
  EventBank({Event(1, 3, 0x05), Event(2, 3), Event(3, 6, 0x01)}, 5);
  SNDEVT_SetChannelMode(1, 0);
  Post(1);
  EXPECT_EQ(ServiceNumbers(), Numbers{});
  Post(2);  // not mode-sensitive: plays in mode 1
  EXPECT_EQ(ServiceNumbers(), Numbers{2});
  Post(3);
  EXPECT_EQ(ServiceNumbers(), Numbers{3});
  SNDEVT_SetChannelMode(0, 0);
  EXPECT_EQ(ServiceNumbers(), Numbers{1});
}

TEST_F(SoundEventQueue, ResetEmptiesTheQueueAndTheLastPlayed) {
  DefinitionSpec once = Event(1, 5);
  // With a limit of 1, the post after the reset would stay silent if the engine still remembered
  // event 1 as the last played.
  once.repeatLimit = 1;
  EventBank({once});
  Post(1);
  ServiceNumbers();
  Post(1);
  SNDEVT_Reset();
  EXPECT_EQ(SNDEVT_QueuedCount(0), 0);
  Post(1);
  EXPECT_EQ(ServiceNumbers(), Numbers{1});
}

TEST_F(SoundEventQueue, PlayLastPlaysTheLastPostAtOnce) {
  EventBank({Event(1, 9), Event(2, 1)});
  Post(1);
  Post(2);
  Played().clear();
  EXPECT_EQ(SNDEVT_PlayLast(0), 100);
  ASSERT_EQ(Played().size(), 1u);
  EXPECT_EQ(Played()[0].id, Id(2));
  // Unlike a service, PlayLast leaves the earlier row queued, although event 1 lacks the keep flag
  // 0x04.
  EXPECT_EQ(SNDEVT_QueuedCount(0), 1);
}

TEST_F(SoundEventQueue, UnknownIdsAndEnginesWithoutBanksDropPosts) {
  EXPECT_EQ(Post(1), 0);
  EventBank({Event(1, 5)});
  EXPECT_EQ(Post(2), 0);
  EXPECT_EQ(SNDEVT_PostArgs(SNDEVT_MakeId(2, 4, 1), 0), 0);
  EXPECT_EQ(SNDEVT_FindChannel(Id(1)), 0);
  EXPECT_EQ(SNDEVT_FindChannel(SNDEVT_MakeId(9, 9, 1)), -1);
  SNDEVT_Shutdown();
  EXPECT_EQ(Post(1), 0);
  EXPECT_EQ(SNDEVT_Service(0), 0);
}

int32_t reentrantPosts = 0;
void PostFromPlay(const SndEvtPiece& piece) {
  RecordPiece(piece);
  // The post adds 1 and the refused service adds 0, so the total of 1 tells the two apart.
  reentrantPosts += SNDEVT_PostArgs(piece.id, 0);
  reentrantPosts += SNDEVT_Service(piece.channel);
}

TEST_F(SoundEventQueue, ServicingRefusesReentryFromItsCallbacks) {
  SNDEVT_Init(PostFromPlay, 3, kTimeBase);
  SNDEVT_SetGroupTable(kGroups, groupTable);
  EventBank({Event(1, 5)});
  reentrantPosts = 0;
  Post(1);
  EXPECT_EQ(SNDEVT_Service(0), 100);
  EXPECT_EQ(reentrantPosts, 1);  // the post from the callback queues; the service does not run
  EXPECT_EQ(SNDEVT_QueuedCount(0), 1);
}

TEST_F(SoundEventQueue, ProbabilityBelowZeroNeverPostsAndHundredAlways) {
  DefinitionSpec never = Event(1, 5);
  never.probability = -1;
  EventBank({never, Event(2, 5)});
  int posted = 0;
  for (int i = 0; i < 50; ++i) posted += Post(1);
  EXPECT_EQ(posted, 0);
  for (int i = 0; i < 50; ++i) {
    EXPECT_EQ(Post(2), 1);
    // Emptying the queue after each post keeps a full queue from being the reason for a refusal.
    SNDEVT_Reset();
  }
}

}  // namespace
