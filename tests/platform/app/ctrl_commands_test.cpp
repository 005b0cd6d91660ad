// The controller commands of an input frame against the services they reach.
#include <gtest/gtest.h>

#include <cstring>
#include <utility>
#include <vector>

#include "cmn/ai/director/director.h"
#include "cmn/ai/flow/game_clock.h"
#include "cmn/ai/flow/game_flow.h"
#include "cmn/ai/game_setup.h"
#include "cmn/ai/lessons/practice_modifiers.h"
#include "cmn/ai/lines/line_change.h"
#include "cmn/ai/state/match_state.h"
#include "cmn/ai/match_teams.h"
#include "cmn/ai/skaters/skaters.h"
#include "cmn/ai/sliders/sliders.h"
#include "cmn/ai/userassign/user_assign.h"
#include "cmn/feng_support/ingame_menus.h"
#include "cmn/storyteller2/story_teller.h"
#include "net/play/callback_slot.h"
#include "net/play/comm.h"
#include "platform/app/ctrl.h"
#include "platform/runtime/game_timer.h"
#include "side_menu_sides.h"

namespace {

// Tags that tell which of the four input hooks ran; they are the test's own and need not follow
// the order of the hook struct.
enum Hook { REQUEST, REQUEST1, PACE, PACE1 };
// Hook calls in the order they happen, each with its argument. It lives at namespace scope so that
// the hooks can reach it without captures.
std::vector<std::pair<Hook, int>> hookCalls;

std::vector<uint8_t> dispatched;
void recordDispatch(uint8_t value) { dispatched.push_back(value); }

// Stands in for the connection. OnTimeJump is the one call that leaves a trace; the others return
// fixed answers or do nothing.
class FakeComm final : public CZYVComm {
 public:
  void Poll() override {}
  bool IsConnected() override { return true; }
  void GetMatchLink() override {}
  bool TestOnlineFlags(int) override { return false; }
  void OnTimeJump(int value) override { timeJumps.push_back(value); }
  std::vector<int> timeJumps;
};

// Returns a reference, so tests use it both to prepare a team's word and to read the result.
uint32_t& optionWord(int team) { return g_GameSetup.data.teamSettings[team]; }

// The services behind the commands keep global state, so SetUp rebuilds all that these tests
// share, and run() then feeds one command through the same frame path as real input.
class Commands : public ::testing::Test {
 protected:
  void SetUp() override {
    g_GameSetup = GameSetupBlock{};
    g_MatchOver = 0;
    CTRL_reset();
    GAMEFLOW_Reset();
    // The goalie in net is the team object's: the line reset puts him there
    // after the team reset, as at match start.
    MATCH_ResetTeams();
    LINECHG_Reset();
    USERASS_Reset();
    CNetCallbackSlot::Init();
    CNetCallbackSlot::SetLocalPlayerId(2);
    CNetPair::Clear();
    CLOCK_SetStopped(false);
    GAME_SetPeriod(1);
    hookCalls.clear();
    dispatched.clear();
    // The struct is filled by position: both pace hooks come first, then both request hooks.
    g_InputPaceHooks = {[](int v) { hookCalls.emplace_back(PACE, v); },
                        [](int v) { hookCalls.emplace_back(PACE1, v); },
                        [](int v) { hookCalls.emplace_back(REQUEST, v); },
                        [](int v) { hookCalls.emplace_back(REQUEST1, v); }};
  }
  // Hooks and connection are global and would otherwise still be reachable from later tests.
  void TearDown() override {
    g_InputPaceHooks = {};
    CZYVComm::Install(nullptr);
  }

  // Runs one step whose frame carries the controllers' head and one command.
  void run(int team, int kind, const void* payload = nullptr, int length = 0) {
    // The frame starts zeroed, so nothing but the head and this one command is in it. The chunk's
    // first byte counts the header as well as the payload, its second names the side as 1 or 2 for
    // team 0 or 1, and its third is the kind. Header and payload together must fit in one byte and
    // in the rest of the frame.
    uint8_t frame[INPUT_FRAME_BYTES] = {};
    frame[0] = GM_FRAME_HEAD_BYTES;
    frame[1] = CHUNK_MORE;
    uint8_t* chunk = frame + GM_FRAME_HEAD_BYTES;
    chunk[0] = static_cast<uint8_t>(CHUNK_HEADER_BYTES + length);
    chunk[1] = team == 0 ? 1 : 2;
    chunk[2] = static_cast<uint8_t>(kind);
    if (length) std::memcpy(chunk + CHUNK_HEADER_BYTES, payload, static_cast<size_t>(length));
    CTRL_setframe(frame);
    CTRL_processframe();
  }
  // Sends the word in the machine's own byte order, four bytes long.
  void runWord(int team, int kind, uint32_t word) { run(team, kind, &word, 4); }
};

TEST_F(Commands, Kinds2To6CloseTheSideMenuAndPutTheLineOn) {
  SideMenusMayOpen();
  for (int team = 0; team < 2; ++team) {
    for (int kind = 2; kind <= 6; ++kind) {
      // Both menus are opened again for each kind, because the previous command closed one of
      // them.
      GMOpenSideMenu(0);
      GMOpenSideMenu(1);
      run(team, kind);
      EXPECT_EQ(LINECHG_CurrentLine(team), kind - 2) << team << " " << kind;
      EXPECT_FALSE(GMIsSideMenuOpen(team));
      EXPECT_TRUE(GMIsSideMenuOpen(1 - team)) << "the other side's menu stays";
    }
    EXPECT_EQ(LINECHG_Announcements(team), 5);
    EXPECT_EQ(LINECHG_CurrentLine(1 - team), team == 0 ? -1 : 4);
  }
}

TEST_F(Commands, ALineChangeWhileTheClockIsStoppedOrInTheShootoutOnlyClosesTheSideMenu) {
  for (bool shootout : {false, true}) {
    SideMenusMayOpen();
    GAME_SetPeriod(1);
    GMOpenSideMenu(1);
    ASSERT_TRUE(GMIsSideMenuOpen(1));
    // Set only after the menu is open. Each pass has exactly one obstacle: first a stopped clock
    // in period 1, then a running clock in the shootout.
    CLOCK_SetStopped(!shootout);
    GAME_SetPeriod(shootout ? GAME_SHOOTOUT_PERIOD : 1);
    run(1, 4);
    EXPECT_FALSE(GMIsSideMenuOpen(1));
    EXPECT_EQ(LINECHG_CurrentLine(1), -1) << shootout;
  }
}

TEST_F(Commands, Kind7PullsOrReturnsTheGoalieAndSetsBit11WhilePlayGoesOn) {
  for (int team = 0; team < 2; ++team) {
    // The same command toggles: the first one takes the goalie out and sets 0x800, which is bit
    // 11, and the second puts him back and clears it.
    run(team, CTRL_CMD_LINECHANGE);
    EXPECT_FALSE(LINECHG_GoalieInNet(team));
    EXPECT_EQ(optionWord(team) & 0x800, 0x800u);
    EXPECT_EQ(LINECHG_MessagesShown(team), 1);
    run(team, CTRL_CMD_LINECHANGE);
    EXPECT_TRUE(LINECHG_GoalieInNet(team));
    EXPECT_EQ(optionWord(team) & 0x800, 0u);
  }
  // The third period ends with the home team ahead: the match is over.
  g_AD.period = 2;
  // Periods count from 0, so 2 is the third. Seconds and tick countdown both have to be 0, and the
  // score 1 to 0, for the match to count as decided.
  g_AD.secondsLeft = 0;
  g_AD.tickCountdown = 0;
  MATCH_GetCoach(0).score = 1;
  run(0, CTRL_CMD_LINECHANGE);
  EXPECT_TRUE(LINECHG_GoalieInNet(0)) << "no change once the match is over";
  EXPECT_EQ(LINECHG_MessagesShown(0), 2);
}

TEST_F(Commands, Kinds8To11AreStrategyCommands0210And3) {
  struct Row {
    int kind;
    int offence, defence;
  };
  const Row rows[] = {{8, 3, 2}, {9, 2, 3}, {10, 1, 2}, {11, 2, 1}};
  // Offence sits in the bits from 27 and defence in those from 24. Starting both at 2 leaves room
  // for a step up or down.
  const uint32_t levelsTwo = 2u << 27 | 2u << 24;
  for (int team = 0; team < 2; ++team) {
    for (const Row& row : rows) {
      // Both coaches are set back for every row; otherwise the steps would add up and the expected
      // levels would depend on the order of the rows.
      MATCH_GetCoach(0).CopyTacticBytes(levelsTwo);
      MATCH_GetCoach(1).CopyTacticBytes(levelsTwo);
      run(team, row.kind);
      EXPECT_EQ(MATCH_GetCoach(team).Tactics().offenceLevel, row.offence) << team << " " << row.kind;
      EXPECT_EQ(MATCH_GetCoach(team).Tactics().defenceLevel, row.defence) << team << " " << row.kind;
      EXPECT_EQ(MATCH_GetCoach(1 - team).Tactics().offenceLevel, 2);
      EXPECT_EQ(MATCH_GetCoach(1 - team).Tactics().defenceLevel, 2);
    }
  }
}

// Kind 28 carries a practice modifier; its kind and player masks come from
// a peer: only the modifiers 0-16 and players 0-19 are applied.
TEST_F(Commands, Kind28AppliesAPracticeModifierWithinItsRanges) {
  // SetUp does not reset the modifiers, so the test clears them before and after itself.
  PRACTICE_ResetModifiers();
  const PracticeModifierCommand counter = {11, 1, {0, 0}, {0x3u | 1u << 31, 0}};
  run(0, CTRL_CMD_PRACTICE_MODIFIER, &counter, sizeof counter);
  EXPECT_EQ(PRACTICE_Modifiers().counter[0], 10) << "five for each of players 0 and 1, bit 31 dropped";
  // The player mask is valid here, so only the modifier number, 200 against a limit of 16, can be
  // the reason for the refusal.
  const PracticeModifierCommand unknown = {200, 1, {0, 0}, {1, 1}};
  run(0, CTRL_CMD_PRACTICE_MODIFIER, &unknown, sizeof unknown);
  EXPECT_EQ(PRACTICE_Modifiers().counter[0], 10);
  // Were the shortened command applied, the counter would rise again and no longer read 10.
  run(0, CTRL_CMD_PRACTICE_MODIFIER, &counter, 4);  // short of its payload: refused
  EXPECT_EQ(PRACTICE_Modifiers().counter[0], 10);
  PRACTICE_ResetModifiers();
}

TEST_F(Commands, Kinds12And13And25AndUnknownKindsDoNothing) {
  for (int kind : {0, 1, 12, 13, 25, 29, 255}) {
    for (int team = 0; team < 2; ++team) {
      // The whole setup block is compared byte by byte, so a change in any field shows. Kind 25
      // belongs in this list because the flow is not waiting for players after SetUp.
      GameSetupBlock before = g_GameSetup;
      runWord(team, kind, 0xFFFFFFFF);
      EXPECT_EQ(std::memcmp(&before, &g_GameSetup, sizeof(before)), 0) << kind;
      EXPECT_FALSE(CTRL_requestpending());
      EXPECT_TRUE(hookCalls.empty());
    }
  }
}

TEST_F(Commands, Kind14RecordsTheRequestOrHandsItToTheReplayWhileOneShows) {
  // A leftover replay request of 9 shows that an ordinary menu request also clears that field.
  GAMEFLOW_SetReplayRequest(9);
  runWord(1, CTRL_CMD_MENU_REQUEST, 5);
  EXPECT_EQ(GAMEFLOW_GetReplayRequest(), 0);
  EXPECT_TRUE(CTRL_requestpending());
  EXPECT_EQ(hookCalls, (std::vector<std::pair<Hook, int>>{{REQUEST, 5}}));

  // The request from the first half is still pending and has to go, or the check below that none
  // is pending would fail.
  CTRL_clearrequests();
  hookCalls.clear();
  GAMEFLOW_SetAutoReplayShowing(true);
  runWord(0, CTRL_CMD_MENU_REQUEST, 7);
  EXPECT_EQ(GAMEFLOW_GetReplayRequest(), 7);
  EXPECT_FALSE(CTRL_requestpending());
  EXPECT_TRUE(hookCalls.empty());
}

TEST_F(Commands, Kinds15And17WithoutAPendingRequestDoNothing) {
  for (int kind : {CTRL_CMD_RESUME, CTRL_CMD_RESTART}) {
    run(0, kind);
    EXPECT_FALSE(CTRL_requestpending());
    EXPECT_TRUE(hookCalls.empty());
    // Three countdowns are one more than a real request needs, so a request started by mistake
    // would have been applied by now.
    for (int i = 0; i < 3; ++i) CTRL_countdownrequest();
    EXPECT_EQ(GAMEFLOW_MenuRequestsApplied(), 0);
  }
}

TEST_F(Commands, Kinds15And17CarryOutThePendingRequestTwoFramesLater) {
  const std::pair<int, Hook> rows[] = {{CTRL_CMD_RESUME, REQUEST1}, {CTRL_CMD_RESTART, PACE1}};
  // Counts the requests applied over all passes, because GAMEFLOW_MenuRequestsApplied() keeps
  // adding up during the test.
  int applied = 0;
  for (const auto& [kind, hook] : rows) {
    for (int team = 0; team < 2; ++team) {
      CTRL_request(3);
      // CTRL_request calls a hook itself; clearing the list leaves just the call made by the
      // command.
      hookCalls.clear();
      run(team, kind);
      EXPECT_EQ(hookCalls, (std::vector<std::pair<Hook, int>>{{hook, 3}})) << kind;
      EXPECT_TRUE(CTRL_requestpending()) << "counting down";
      // The first countdown applies nothing yet; the second carries out the request and ends the
      // pending state.
      CTRL_countdownrequest();
      EXPECT_EQ(GAMEFLOW_MenuRequestsApplied(), applied);
      CTRL_countdownrequest();
      EXPECT_EQ(GAMEFLOW_MenuRequestsApplied(), ++applied);
      EXPECT_EQ(GAMEFLOW_GetAppliedMenuRequest(), 3);
      EXPECT_FALSE(CTRL_requestpending());
      // Repeating the command with nothing pending must not call the hook again, so the list keeps
      // its single entry.
      run(team, kind);
      EXPECT_EQ(hookCalls.size(), 1u) << "the request was carried out already";
    }
  }
}

TEST_F(Commands, Kind16CallsThePacingHookOnlyWhileARequestIsPending) {
  runWord(0, CTRL_CMD_PLAYER_READY, 6);
  EXPECT_TRUE(hookCalls.empty());
  CTRL_request(1);
  // Removes the entry left by CTRL_request, so that only the pacing call remains to be compared.
  hookCalls.clear();
  runWord(1, CTRL_CMD_PLAYER_READY, 6);
  EXPECT_EQ(hookCalls, (std::vector<std::pair<Hook, int>>{{PACE, 6}}));
}

TEST_F(Commands, Kind18HandsTheRecordToTheArmedCallbackSlot) {
  ASSERT_TRUE(CNetCallbackSlot::Register(1, 7, 1, recordDispatch));
  // The second byte is 8 while the slot was registered for 7, so the record is passed over. The
  // slot stays armed, as the matching record below still fires it.
  const uint8_t other[] = {6, 8, 2, 1};
  run(0, CTRL_CMD_NET_RECORD, other, sizeof(other));
  EXPECT_TRUE(dispatched.empty()) << "another stream byte";
  const uint8_t record[] = {9, 7, 2, 1};
  run(1, CTRL_CMD_NET_RECORD, record, sizeof(record));
  // The callback receives the first byte of the record, 9, and firing disarms the slot.
  EXPECT_EQ(dispatched, std::vector<uint8_t>{9});
  EXPECT_FALSE(CNetCallbackSlot::IsArmed());
  run(1, CTRL_CMD_NET_RECORD, record, sizeof(record));
  EXPECT_EQ(dispatched.size(), 1u) << "fires once per arming";
}

TEST_F(Commands, Kind19CopiesTheTacticsAndStoresTheWordInTheTeamRecord) {
  for (int team = 0; team < 2; ++team) {
    // Team 0 gets offence level 3 and team 1 level 4, so a word stored for the wrong team would be
    // noticed.
    const uint32_t word = (team + 3u) << 27 | 1u << 24 | 5;
    runWord(team, CTRL_CMD_TACTICS, word);
    EXPECT_EQ(g_GameSetup.data.teams[team].lineWordA, word);
    EXPECT_EQ(MATCH_GetCoach(team).ActiveTactics().offenceLevel, team + 3);
    EXPECT_EQ(MATCH_GetCoach(team).ActiveTactics().defenceLevel, 1);
    // The 5 in the low bits comes back as 6: the strategy is held one higher than it is sent.
    EXPECT_EQ(MATCH_GetCoach(team).ActiveTactics().lineStrategy[0], 6);
  }
  EXPECT_NE(g_GameSetup.data.teams[0].lineWordA, g_GameSetup.data.teams[1].lineWordA);
}

TEST_F(Commands, Kind20StoresTheSetUpsOptionWord) {
  for (int team = 0; team < 2; ++team) {
    // Puts 1 and then 2 in the bits from 17 upwards, and either must make GAMESETUP_TwoBitOption()
    // true. The 0x1234 shows that the lower bits are stored along with them.
    const uint32_t word = (team + 1u) << 17 | 0x1234;
    runWord(team, CTRL_CMD_RULES, word);
    EXPECT_EQ(g_GameSetup.data.rulesWord, word);
    EXPECT_TRUE(GAMESETUP_TwoBitOption());
  }
}

TEST_F(Commands, Kind21CopiesTheTeamOptionBits) {
  struct Row {
    const char* what;
    uint32_t before, options, after;
  };
  // Bits 12-15 and 17-19 are never taken from the command; bit 11 is set by
  // the line-change request (the goalie leaves), not copied.
  const Row rows[] = {
      {"biases, shot aim and bit 16", 0x0000'F000, 0x0001'04A5, 0x0001'F4A5},
      {"cleared again", 0x0001'F4A5, 0x0000'0000, 0x0000'F000},
      {"every bit offered", 0x000E'0000, 0xFFFF'FFFF, 0x001F'0FFF},
      {"line-change bits", 0x0000'0100, 0x0000'0200, 0x0000'0200},
      {"goalie pull", 0x0000'0000, 0x0000'0800, 0x0000'0800},
      {"restart flag", 0x0000'0000, 0x0010'0000, 0x0010'0000},
  };
  for (int team = 0; team < 2; ++team) {
    for (const Row& row : rows) {
      // An earlier row may have sent the goalie off. Both resets, in this order, put him back, so
      // that bit 11 again means leaving and not returning.
      MATCH_ResetTeams();
      LINECHG_Reset();
      optionWord(team) = row.before;
      // A marker pattern that has to survive, since a command may touch only its own team's word.
      optionWord(1 - team) = 0x55;
      runWord(team, CTRL_CMD_TEAM_OPTIONS, row.options);
      // In the row that offers every bit, bits 17-19 survive from 0x000E0000, bits 0-11, 16 and 20
      // come in, and bits 12-15 stay 0, which makes 0x001F0FFF.
      EXPECT_EQ(optionWord(team), row.after) << row.what << " team " << team;
      EXPECT_EQ(optionWord(1 - team), 0x55u) << row.what;
    }
  }
}

// A change of bit 20 either way is a rest break: every dressed player back to
// full energy; the same bit sent again changes nothing.
TEST_F(Commands, Kind21RestBitChangeRestsEveryPlayer) {
  // The skaters are not part of SetUp and must exist before SKATER_Get is used.
  SKATER_CreateAll();
  for (int team = 0; team < 2; ++team) {
    // The flag is set first and cleared next, so both passes are a change of bit 20 for this team.
    for (uint32_t options : {TEAM_RESTART_FLAG, 0u}) {
      for (int handle : {0, 19, 20, 39}) SKATER_Get(handle)->energy = 100;
      runWord(team, CTRL_CMD_TEAM_OPTIONS, options);
      // 4096 is full energy. Handles on both sides of 20 are checked for either sender, because
      // the rest is for both teams and not just for the one whose option changed.
      for (int handle : {0, 19, 20, 39}) EXPECT_EQ(SKATER_Get(handle)->energy, 4096) << team << " " << handle;
      SKATER_Get(5)->energy = 100;
      runWord(team, CTRL_CMD_TEAM_OPTIONS, options);
      EXPECT_EQ(SKATER_Get(5)->energy, 100) << "no change of the bit, no rest";
    }
  }
}

TEST_F(Commands, Kind21RecomputesTheTeamTuning) {
  runWord(1, CTRL_CMD_TEAM_OPTIONS, 0x9F);  // player bias 15, goalie bias 9
  // No slider function is called in between, so the command itself has to trigger the
  // recalculation.
  EXPECT_FLOAT_EQ(SLIDERS_GetTuning(281), 1.35f);
  EXPECT_FLOAT_EQ(SLIDERS_GetTuning(283), 1.05f);
  EXPECT_FLOAT_EQ(SLIDERS_GetTuning(280), 0.6f);
  EXPECT_FLOAT_EQ(SLIDERS_GetTuning(282), 1.0f);
}

TEST_F(Commands, Kind22StoresTheLineBlockAndRebuildsTheLines) {
  for (int team = 0; team < 2; ++team) {
    uint8_t block[GAMESETUP_LINE_BLOCK_BYTES];
    // Neighbouring bytes differ and so do the two teams' blocks, which exposes a shifted or
    // swapped copy. The cast wraps values above 255.
    for (int i = 0; i < GAMESETUP_LINE_BLOCK_BYTES; ++i) block[i] = static_cast<uint8_t>(i * 3 + team);
    run(team, CTRL_CMD_LINE_BLOCK, block, sizeof(block));
    EXPECT_EQ(std::memcmp(g_GameSetup.data.teams[team].lines, block, sizeof(block)), 0);
    // The block must arrive in two places: the setup that is kept and the lines that the
    // line-change code plays from.
    EXPECT_EQ(std::memcmp(LINECHG_Lines(team), block, sizeof(block)), 0);
    EXPECT_EQ(g_GameSetup.data.teams[team].lines[GAMESETUP_LINE_BLOCK_BYTES], 0) << "one block only";
  }
}

TEST_F(Commands, Kind23StoresTheControllerAssignmentAndCountsThePads) {
  uint8_t bytes[GAMESETUP_CONTROLLER_BYTES] = {};
  // Six positions per side: bytes 0 and 5 belong to side 0 and byte 8 to side 1, giving counts of
  // 2 and 1. Byte 12 lies behind the twelve positions and is not counted, although it is stored.
  bytes[0] = 1;
  bytes[5] = 2;
  bytes[8] = 3;
  bytes[12] = 9;
  bytes[24] = 0x44;
  run(1, CTRL_CMD_CONTROLLERS, bytes, sizeof(bytes));
  EXPECT_EQ(std::memcmp(g_GameSetup.data.slotPads, bytes, sizeof(bytes)), 0);
  EXPECT_EQ(g_GameSetup.data.slotState, 0x44u);
  EXPECT_EQ(CTRL_padside(0), 2);
  EXPECT_EQ(CTRL_padside(1), 1);
  int side0 = -1, side1 = -1;
  GMGetSideCounts(&side0, &side1);
  EXPECT_EQ(side0, 2);
  EXPECT_EQ(side1, 1);
}

TEST_F(Commands, Kind24JumpsTheClocksAndResetsTheStoryEngine) {
  FakeComm comm;
  for (int team = 0; team < 2; ++team) {
    // The second pass runs without a connection, which the command has to cope with. It also
    // uninstalls the fake before that local object goes out of scope.
    CZYVComm::Install(team == 0 ? &comm : nullptr);
    // Play and replay are started so that the command has something to stop.
    CStoryTeller::StartPlay();
    CStoryReplay::Begin();
    const int32_t time = 99000 + team;
    runWord(team, CTRL_CMD_TIME_JUMP, static_cast<uint32_t>(time));
    EXPECT_EQ(g_ZYVTimer.simClock.Now(), time);
    EXPECT_EQ(g_ZYVTimer.interpolatedClock.Now(), time);
    EXPECT_FALSE(CStoryTeller::IsPlaying());
    EXPECT_FALSE(CStoryReplay::IsRunning());
    EXPECT_FALSE(CStoryReplay::HasFlags());
  }
  // One entry, from the pass with the fake installed. The value handed on is 0, not the new time.
  EXPECT_EQ(comm.timeJumps, std::vector<int>{0});
}

TEST_F(Commands, Kind26HandsTheRecordToTheUserAssignment) {
  for (int team = 0; team < 2; ++team) {
    // The last byte differs per team, so the comparison shows that the latest record replaced the
    // earlier one.
    const uint8_t record[] = {1, 2, 3, static_cast<uint8_t>(team)};
    run(team, CTRL_CMD_USER_ASSIGN, record, sizeof(record));
    int size = 0;
    const uint8_t* last = USERASS_LastCommand(&size);
    ASSERT_EQ(size, 4);
    EXPECT_EQ(std::memcmp(last, record, 4), 0);
  }
  EXPECT_EQ(USERASS_CommandCount(), 2);
}

// The block is stored with every slider value above 7 made 7.
TEST_F(Commands, Kind27StoresTheSliderBlock) {
  for (int team = 0; team < 2; ++team) {
    uint8_t sliders[GAMESETUP_SLIDER_BYTES];
    for (int i = 0; i < GAMESETUP_SLIDER_BYTES; ++i) sliders[i] = static_cast<uint8_t>(0x10 * team + i);
    run(team, CTRL_CMD_SLIDERS, sliders, sizeof(sliders));
    uint32_t expected[4];
    std::memcpy(expected, sliders, sizeof(sliders));
    // The expectation uses the game's own clamp, so this loop checks storing only; the fixed words
    // further down check the clamp itself.
    SLIDERS_ClampWords(expected);
    EXPECT_EQ(std::memcmp(g_GameSetup.data.sliders, expected, sizeof(sliders)), 0);
    EXPECT_EQ(g_GameSetup.data.savedFileTag, 0u);
  }
  const uint8_t high[GAMESETUP_SLIDER_BYTES] = {0xFF, 0x98, 0x07, 0x70, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0xF8};
  run(0, CTRL_CMD_SLIDERS, high, sizeof(high));
  // The bytes FF 98 07 70 form the little-endian word 0x700798FF. Each four-bit value above 7
  // becomes 7, which gives 0x70077777.
  EXPECT_EQ(g_GameSetup.data.sliders[0], 0x70077777u);
  EXPECT_EQ(g_GameSetup.data.sliders[3], 0xF7000000u) << "the unused last four bits stay";
}

TEST_F(Commands, ARequestBelowThePendingOneChangesNothing) {
  CTRL_request(3);
  // The pair and the slot are set after the first request, because an accepted request clears
  // both. They then reveal whether a later one was accepted.
  CNetPair::Set(1, 2);
  ASSERT_TRUE(CNetCallbackSlot::Register(0, 7, 0, recordDispatch));
  hookCalls.clear();
  // The return value is the request that was pending before the call. So 2 and the equal 3 are
  // ignored and return 3, and 4 also returns 3 although it takes over.
  EXPECT_EQ(CTRL_request(2), 3);
  EXPECT_EQ(CTRL_request(3), 3);
  EXPECT_TRUE(hookCalls.empty());
  EXPECT_FALSE(CNetPair::IsClear());
  EXPECT_TRUE(CNetCallbackSlot::IsArmed());
  EXPECT_EQ(CTRL_request(4), 3);
  EXPECT_EQ(hookCalls, (std::vector<std::pair<Hook, int>>{{REQUEST, 4}}));
  EXPECT_TRUE(CNetPair::IsClear());
  EXPECT_FALSE(CNetCallbackSlot::IsArmed()) << "a new request clears the slot";
  CTRL_clearrequests();
  EXPECT_FALSE(CTRL_requestpending());
}

TEST_F(Commands, AssignPadsCountsEachTeamsPositionsAndSetsTheLineChangeBits) {
  struct Row {
    const char* what;
    int pads0, pads1;
    uint32_t before0, before1, after0, after1;
  };
  const Row rows[] = {
      {"team 0 only, no fatigue", 2, 0, 0x000, 0x300, 0x000, 0x000},
      {"team 0 only, manual", 1, 0, 0x100, 0x100, 0x100, 0x200},
      {"team 1 only, no fatigue", 0, 6, 0x3FF, 0x0FF, 0x0FF, 0x0FF},
      {"team 1 only, automatic", 0, 1, 0x000, 0x200, 0x200, 0x200},
      {"nobody", 0, 0, 0x1100, 0x300, 0x1200, 0x200},
      {"both", 3, 1, 0x100, 0x000, 0x100, 0x000},
  };
  for (const Row& row : rows) {
    // The setup is kept from row to row, so the previous row's positions have to be wiped first.
    std::memset(g_GameSetup.data.slotPads, 0, sizeof(g_GameSetup.data.slotPads));
    for (int i = 0; i < row.pads0; ++i) g_GameSetup.data.slotPads[i] = static_cast<uint8_t>(i + 1);
    for (int i = 0; i < row.pads1; ++i) g_GameSetup.data.slotPads[6 + i] = static_cast<uint8_t>(i + 1);
    g_GameSetup.data.slotOwners[0] = 5;  // owners are not positions
    optionWord(0) = row.before0;
    optionWord(1) = row.before1;
    CTRL_assignpads();
    EXPECT_EQ(CTRL_padside(0), row.pads0) << row.what;
    EXPECT_EQ(CTRL_padside(1), row.pads1) << row.what;
    // CTRL_isassigned counts sides from 1 while CTRL_padside counts from 0; numbers outside their
    // ranges give false and 0, as checked after the loop.
    EXPECT_EQ(CTRL_isassigned(1), row.pads0 > 0) << row.what;
    EXPECT_EQ(CTRL_isassigned(2), row.pads1 > 0) << row.what;
    // Only bits 8 and 9 are rewritten. A team with pads keeps its own. A team without pads follows
    // the other: both bits clear if the other's are clear, otherwise 0x200. If nobody plays, both
    // teams get 0x200, so 0x1100 becomes 0x1200 with the higher bit untouched.
    EXPECT_EQ(optionWord(0), row.after0) << row.what;
    EXPECT_EQ(optionWord(1), row.after1) << row.what;
  }
  EXPECT_FALSE(CTRL_isassigned(0));
  EXPECT_FALSE(CTRL_isassigned(3));
  EXPECT_EQ(CTRL_padside(2), 0);
}

TEST_F(Commands, UserSubjectsFollowTheSetUpsPositionsWithoutAnAssignment) {
  std::memset(g_GameSetup.data.slotPads, 0, sizeof(g_GameSetup.data.slotPads));
  // Fixes the counts at zero. The positions written below are not assigned again, which separates
  // the live setup from the stored counts.
  CTRL_assignpads();
  g_GameSetup.data.slotPads[GAMESETUP_SLOTS_PER_SIDE + 5] = 4;  // the last position of side 1
  g_GameSetup.data.slotOwners[0] = 3;                           // an owner is no position
  EXPECT_FALSE(ST2_IsUserSubject(0));
  EXPECT_TRUE(ST2_IsUserSubject(1));
  EXPECT_EQ(CTRL_padside(1), 0) << "the counts wait for the next assignment";
  g_GameSetup.data.slotPads[0] = 1;
  EXPECT_TRUE(ST2_IsUserSubject(0));
  // Numbers outside the two sides are answered with false.
  EXPECT_FALSE(ST2_IsUserSubject(-1));
  EXPECT_FALSE(ST2_IsUserSubject(2));
}

}  // namespace

TEST_F(Commands, Kind25StartsTheFaceoffOnlyWhileANetworkGameWaitsForThePlayers) {
  // Set before the state is requested, because waiting for the players applies to a network game.
  g_GameSetup.data.networkSessionKind = 2;
  GAMEFLOW_SetState(GAMEFLOW_WAIT_PLAYERS);
  ASSERT_EQ(GAMEFLOW_GetState(), GAMEFLOW_WAIT_PLAYERS) << "a network game waits";
  run(1, CTRL_CMD_START_FACEOFF);
  // Which state follows is left open; it only has to differ from waiting and stay the same when
  // the second command arrives.
  const int started = GAMEFLOW_GetState();
  EXPECT_NE(started, GAMEFLOW_WAIT_PLAYERS);
  // The other machine's readiness comes later and finds the faceoff started.
  run(0, CTRL_CMD_START_FACEOFF);
  EXPECT_EQ(GAMEFLOW_GetState(), started);
}
