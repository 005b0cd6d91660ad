// Small operations of the game flow by their edge cases, the
// period-start test under a shortened period, the deferred menu request
// through the director's step, and the clock's replay data provider.
#include <cstring>

#include "cmn/ai/director/director.h"
#include "cmn/ai/flow/stoppage.h"
#include "cmn/ai/lines/line_change.h"
#include "cmn/ai/userassign/user_assign.h"
#include "cmn/feng_support/ingame_menus.h"
#include "flow_fixture.h"
#include "platform/app/ctrl.h"
#include "platform/memory/heap.h"
#include "replay/data_provider.h"

namespace {

class RecordingServices : public ScriptedServices {
 public:
  bool storyActive = false;
  bool replayBusy = false;
  void AudioPlayResumeCue() override { calls.push_back("ResumeCue"); }
  void MenuCloseSideMenu(int side) override { calls.push_back("CloseSideMenu" + std::to_string(side)); }
  bool StoryIsActive() override { return storyActive; }
  bool ReplayBusy() override { return replayBusy; }
};

class FlowOperations : public FlowFixture {
 protected:
  RecordingServices recorder;

  void SetUp() override {
    FlowFixture::SetUp();
    FLOW_SetServices(&recorder);
    CTRL_reset();
  }
  void TearDown() override {
    CTRL_reset();
    DataProviderManager::Init();
    FlowFixture::TearDown();
  }

  static void setLineChange(int team, uint32_t value) {
    uint32_t& word = g_GameSetup.data.teamSettings[team];
    word = (word & ~0x300u) | value << 8;
  }
  // Controllers on each side, as the set-up assigns them.
  static void setPads(int side0, int side1) {
    for (int i = 0; i < GAMESETUP_SLOTS; ++i) g_GameSetup.data.slotPads[i] = 0;
    for (int i = 0; i < side0; ++i) g_GameSetup.data.slotPads[i] = 1;
    for (int i = 0; i < side1; ++i) g_GameSetup.data.slotPads[GAMESETUP_SLOTS_PER_SIDE + i] = 1;
    CTRL_assignpads();
  }
};

TEST_F(FlowOperations, TheCrowdCueStartsOnceWhenTheIntermissionIsAnswered) {
  for (int choice : {2, 1}) {
    SCOPED_TRACE(choice);
    recorder.calls.clear();
    GAMEFLOW_ResumeAfterIntermission(choice);
    EXPECT_EQ(recorder.count("ResumeCue"), 0) << "no cue requested";
    GAMEFLOW_RequestCrowdCue();
    EXPECT_NE(GAMEFLOW_GetFlags() & GAMEFLOW_FLAG_AUDIO_CUE, 0u);
    GAMEFLOW_ResumeAfterIntermission(choice);
    EXPECT_EQ(recorder.count("ResumeCue"), 1) << "whatever the answer";
    EXPECT_EQ(GAMEFLOW_GetFlags() & GAMEFLOW_FLAG_AUDIO_CUE, 0u);
    GAMEFLOW_ResumeAfterIntermission(choice);
    EXPECT_EQ(recorder.count("ResumeCue"), 1) << "started once";
  }
}

// LineChange 1 puts the line changes on the controller: the open byte is the
// answer. Any other setting closes the side's menu and answers 0.
TEST_F(FlowOperations, ASideMenuNeedsInputOnlyWhenItsTeamChangesLinesByHand) {
  for (int side = 0; side < 2; ++side) {
    for (uint32_t setting = 0; setting < 4; ++setting) {
      for (uint8_t open : {0, 1}) {
        SCOPED_TRACE(testing::Message() << "side " << side << " LineChange " << setting << " open " << int(open));
        setLineChange(side, setting);
        setLineChange(1 - side, 1);
        g_GameFlow.sideMenuOpen[side] = open;
        recorder.calls.clear();
        const int answer = GAMEFLOW_SideMenuNeedsInput(side);
        if (setting == 1) {
          EXPECT_EQ(answer, open);
          EXPECT_TRUE(recorder.calls.empty());
        } else {
          EXPECT_EQ(answer, 0);
          EXPECT_EQ(recorder.calls, std::vector<std::string>{"CloseSideMenu" + std::to_string(side)});
        }
      }
    }
  }
}

TEST_F(FlowOperations, ThePlayerTeamToReplayIsTheOtherTeamOfAUserTeamsPlayer) {
  const struct {
    bool story, replay;
    uint32_t player;
    int pads0, pads1;
    int team;
  } cases[] = {
      {false, false, 5, 1, 0, -1},   // nothing is replaying
      {true, false, 5, 1, 0, 1},     // the commentary engine: team 0's player, team 0 has a user
      {false, true, 5, 1, 0, 1},     // the replay manager
      {true, true, 25, 0, 1, 0},     // team 1's player
      {true, false, 25, 1, 0, -1},   // team 1 has no user
      {true, false, 5, 0, 2, -1},    // team 0 has no user
      {true, false, 19, 1, 0, 1},    // a goalie is a player of his team
      {true, false, 39, 1, 1, 0},
      {true, false, 40, 1, 1, -1},   // the referee belongs to no team
      {true, false, 0xFFFFFFFFu, 1, 1, -1},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << c.story << c.replay << " player " << c.player << " pads " << c.pads0 << c.pads1);
    recorder.storyActive = c.story;
    recorder.replayBusy = c.replay;
    GAME_SetGoalPlayer(c.player);
    setPads(c.pads0, c.pads1);
    EXPECT_EQ(GAMEFLOW_GetPlayerTeamToReplay(), c.team);
  }
}

TEST_F(FlowOperations, FreeingTheTimersForgetsTheSideMenuStamp) {
  recorder.now = 4567;
  GAMEFLOW_ArmSideMenus();
  EXPECT_EQ(g_GameFlow.sideMenuStamp, 4567u);
  GAMEFLOW_FreeTimers();
  EXPECT_EQ(g_GameFlow.sideMenuStamp, 0u);
}

// Live play that begins with the clock stopped (a penalty shot, a shootout
// attempt) turns user assignment on, so that a user's controller can bind the
// shooter; a normal faceoff leaves it as it was.
TEST_F(FlowOperations, LivePlayWithTheClockStoppedTurnsUserAssignmentOn) {
  struct PuckAside : ScriptedServices {
    void PuckReadyForPlay() override { calls.push_back("PuckReadyForPlay"); }
  } puckAside;
  FLOW_SetServices(&puckAside);
  for (bool stopped : {false, true}) {
    SCOPED_TRACE(stopped);
    USERASS_SetAutoUpdate(false);
    CLOCK_SetStopped(stopped);
    g_GameFlow.state = GAMEFLOW_FACEOFF_SETUP;
    GAMEFLOW_BeginPlay();
    ASSERT_EQ(GAMEFLOW_GetState(), GAMEFLOW_LIVE);
    EXPECT_EQ(USERASS_IsAutoUpdate(), stopped);
    EXPECT_EQ(puckAside.count("PuckReadyForPlay"), stopped ? 1 : 0);
  }
  FLOW_SetServices(&services);
}

// A period the run setting shortened has started only once its clock moved:
// the test compares with the length the period began with, not with 1200.
TEST_F(FlowOperations, AShortenedPeriodHasNotStartedRightAfterItBegins) {
  for (int limit : {0, 10}) {
    SCOPED_TRACE(limit);
    CLOCK_SetPeriodLimit(limit);
    g_AD.period = -1;
    GAMEFLOW_BeginPeriod();
    ASSERT_EQ(CLOCK_GetSeconds(), limit ? limit : 1200);
    EXPECT_FALSE(GAMEFLOW_HasPeriodStarted());
    g_GameFlow.state = GAMEFLOW_PRESENTATION;
    EXPECT_FALSE(GAMEFLOW_RequestLineChangeStop()) << "no line-change stop before the period starts";
    g_AD.secondsLeft -= 1;
    EXPECT_TRUE(GAMEFLOW_HasPeriodStarted());
    EXPECT_TRUE(GAMEFLOW_RequestLineChangeStop());
  }
}

// The controller position of a menu request that arrived during play is
// handed to the controller commands by the director's step.
TEST_F(FlowOperations, TheDirectorsStepHandsOnADueMenuRequest) {
  GAMEFLOW_StartMatch();
  for (int i = 0; i < 200 && GAMEFLOW_GetState() != GAMEFLOW_LIVE; ++i) DIR_SimStep();
  ASSERT_EQ(GAMEFLOW_GetState(), GAMEFLOW_LIVE);
  GAMEFLOW_SetMenuRequest(2);
  EXPECT_EQ(GAMEFLOW_GetMenuRequest(), 2);
  EXPECT_FALSE(CTRL_requestpending());
  DIR_SimStep();
  EXPECT_TRUE(CTRL_requestpending()) << "live play marks it due, the step hands it on";
  EXPECT_EQ(GAMEFLOW_GetMenuRequest(), 0);
  EXPECT_EQ(CTRL_request(0), 2);
}

// Outside live play the request waits until the presentation ends (its exit
// marks the request due): here a user's side menu holds the presentation.
TEST_F(FlowOperations, AMenuRequestWaitsForThePresentationToEnd) {
  g_AD.period = 0;
  CLOCK_SetSeconds(600);
  g_GameFlow.state = GAMEFLOW_PRESENTATION;
  g_GameFlow.cause = STOP_ICING;
  recorder.manual[1] = true;
  g_GameFlow.sideMenuOpen[1] = 1;
  GAMEFLOW_SetMenuRequest(1);
  DIR_SimStep();
  EXPECT_EQ(GAMEFLOW_GetState(), GAMEFLOW_PRESENTATION);
  EXPECT_FALSE(CTRL_requestpending());
  EXPECT_EQ(GAMEFLOW_GetMenuRequest(), 1);
  GAMEFLOW_CloseSideMenu(1);
  DIR_SimStep();
  EXPECT_NE(GAMEFLOW_GetState(), GAMEFLOW_PRESENTATION);
  EXPECT_TRUE(CTRL_requestpending());
  EXPECT_EQ(GAMEFLOW_GetMenuRequest(), 0);
}

// In a network game the in-game menu command of live play goes through the
// deferred request; in a local game, or outside live play, straight to the
// controller commands.
TEST_F(FlowOperations, ANetworkGamesMenuCommandInLivePlayIsDeferred) {
  auto command = [](int position) {
    // The controllers' head chunk, then the command chunk of team 0.
    constexpr int kHead = GM_FRAME_HEAD_BYTES;
    uint8_t frame[INPUT_FRAME_BYTES] = {};
    frame[0] = kHead;
    frame[1] = CHUNK_MORE;
    uint8_t* chunk = frame + kHead;
    chunk[0] = CHUNK_HEADER_BYTES + 4;
    chunk[1] = CHUNK_TEAM0;
    chunk[2] = CTRL_CMD_MENU_REQUEST;
    const int32_t word = position;
    std::memcpy(chunk + CHUNK_HEADER_BYTES, &word, sizeof word);
    CTRL_setframe(frame);
    CTRL_processframe();
  };
  const struct {
    uint8_t session;
    bool live;
    bool deferred;
  } cases[] = {{0, true, false}, {0, false, false}, {1, true, true}, {1, false, false}, {4, true, true}};
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << "session " << int(c.session) << " live " << c.live);
    CTRL_reset();
    GAMEFLOW_SetMenuRequest(0);
    g_GameSetup.data.networkSessionKind = c.session;
    g_GameFlow.state = c.live ? GAMEFLOW_LIVE : GAMEFLOW_PRESENTATION;
    command(3);
    EXPECT_EQ(GAMEFLOW_GetMenuRequest(), c.deferred ? 3 : 0);
    EXPECT_EQ(CTRL_requestpending(), !c.deferred);
  }
  g_GameSetup.data.networkSessionKind = 0;
}

// CLOCK_Init registers "Clock" with the replay data providers; its record
// callback submits the 8-byte replay copy and its playback callback takes a
// played record back (a record of any other size is refused).
TEST_F(FlowOperations, TheClockIsAReplayDataProvider) {
  DataProviderManager::Init();
  DataProviderManager::Register(nullptr, nullptr, nullptr, "Crowd");
  CLOCK_Init();
  DataProvider* clock = DataProviderManager::Find("Clock");
  ASSERT_NE(clock, nullptr);
  EXPECT_EQ(clock->index, 1) << "its place in the registration order";
  ASSERT_NE(clock->record, nullptr);
  ASSERT_NE(clock->playback, nullptr);
  ASSERT_NE(clock->mode, nullptr);
  clock->mode(4);  // does nothing

  g_AD.period = 3;
  setTieBreak(2);
  g_AD.secondsLeft = 123;
  g_AD.tickCountdown = 4;
  DataProviderManager::EndFrame();
  const uint8_t* payload = nullptr;
  int32_t size = 0, instance = 0;
  ASSERT_TRUE(DataProviderManager::LastRecord(clock->index, &payload, &size, &instance));
  ASSERT_EQ(size, 8);
  ClockReplayRecord recorded;
  std::memcpy(&recorded, payload, sizeof recorded);
  EXPECT_EQ(recorded.secondsLeft, 123);
  EXPECT_EQ(recorded.ticks, 4);
  EXPECT_EQ(recorded.periodLength, 300);

  const ClockReplayRecord played{75, 2, 1200, {}};
  ReplayPlaybackInfo info;
  info.payload = &played;
  info.size = sizeof played;
  clock->playback(&info);
  EXPECT_EQ(CLOCK_ReplayCopy().secondsLeft, 75);
  EXPECT_EQ(CLOCK_ReplayCopy().ticks, 2);
  EXPECT_EQ(CLOCK_ReplayCopy().periodLength, 1200);
  EXPECT_EQ(CLOCK_GetReplayMinutes(), 1);

  const uint8_t shortRecord[7] = {1, 0, 1, 0, 1, 0, 0};
  info.payload = shortRecord;
  info.size = sizeof shortRecord;
  clock->playback(&info);
  EXPECT_EQ(CLOCK_ReplayCopy().secondsLeft, 75) << "a record of 7 bytes is refused";
  clock->playback(nullptr);
  EXPECT_EQ(CLOCK_ReplayCopy().secondsLeft, 75);
}

}  // namespace

namespace {

long starAllocations = 0;
void countStarAllocation(MemCallRecord*) { ++starAllocations; }

// Without an executor every skater scores 0 and every goalie -1000: the tie
// keeps handle order. Choosing the stars takes nothing from the game heap, as
// it runs inside the match step.
TEST_F(FlowOperations, TheThreeStarsKeepHandleOrderOnATieAndAllocateNothing) {
  ASSERT_TRUE(MEM_heapexists(0));
  std::memset(g_GameSetup.stats.stars, 0xFF, sizeof g_GameSetup.stats.stars);
  starAllocations = 0;
  for (int slot = 0; slot < MEM_HEAP_SLOTS; ++slot)
    if (MEM_heapexists(slot)) MEM_setcallbacks(slot, nullptr, countStarAllocation, nullptr, nullptr);
  GAMEFLOW_ChooseThreeStars();
  for (int slot = 0; slot < MEM_HEAP_SLOTS; ++slot)
    if (MEM_heapexists(slot)) MEM_setcallbacks(slot, nullptr, nullptr, nullptr, nullptr);
  EXPECT_EQ(starAllocations, 0);
  EXPECT_EQ(g_GameSetup.stats.stars[0], 0);
  EXPECT_EQ(g_GameSetup.stats.stars[1], 1);
  EXPECT_EQ(g_GameSetup.stats.stars[2], 2);
}

}  // namespace
