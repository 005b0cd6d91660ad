// The snapshot manager: what a snapshot holds and gives back, the order of a
// restore, the alternation of repeated restores, the handle kinds and the
// saved match.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "audio/cues/cue_state.h"
#include "cmn/ai/bench/bench.h"
#include "cmn/ai/director/director_init.h"
#include "cmn/ai/director/director_services.h"
#include "cmn/ai/director/director_steps.h"
#include "cmn/ai/flow/game_clock.h"
#include "cmn/ai/flow/game_flow.h"
#include "cmn/ai/game_setup.h"
#include "cmn/ai/match_commands.h"
#include "cmn/ai/match_teams.h"
#include "cmn/ai/milestone/handle_kinds.h"
#include "cmn/ai/milestone/milestone.h"
#include "cmn/ai/milestone/savestate.h"
#include "cmn/ai/savegame.h"
#include "cmn/ai/skaters/skater_state.h"
#include "cmn/ai/skaters/skaters.h"
#include "cmn/ai/state/match_state.h"
#include "cmn/ai/state/state_stream.h"
#include "file_fixture.h"
#include "fuzz_seed.h"

namespace {

// The list lives in a function-local static because the trace callback captures nothing and still
// has to reach it. It therefore outlives a test, and a test that reads it must clear it first.
std::vector<std::string>& traced() {
  static std::vector<std::string> steps;
  return steps;
}

// Gives each test a zeroed setup, a reset match, fresh skaters and a manager without snapshots,
// already in a stoppage. TearDown takes away what a test may have hooked in: the trace callback,
// the installed parts and the gameplay-called mark.
class MilestoneTest : public ::testing::Test {
 protected:
  void SetUp() override {
    g_GameSetup = {};
    GAME_ResetState();
    GAMEFLOW_Reset();
    SKATER_CreateAll();
    Milestone_Create();
    ASSERT_TRUE(Milestone_Exists());
    g_AD.whistle = 1;  // snapshots are taken in stoppages
    // Time left on the clock keeps the tests away from the restore at zero, which the shootout
    // test sets up for itself.
    CLOCK_SetSeconds(600);
  }
  void TearDown() override {
    DIR_SetTrace(nullptr);
    // Undoes SetUp in reverse: the manager goes before the skaters whose records it streams.
    Milestone_Destroy();
    SKATER_DestroyAll();
    // Replaces every part with an empty one, so a callback installed by one test cannot run in the
    // next, when the block it uses has already been freed.
    for (int kind = 0; kind < MILESTONE_PARTS; ++kind) Milestone_SetPart(kind, {});
    DIR_ClearGameplayCalled();
  }

  // Copies the bytes written so far, from the start of the stream up to its cursor, so that a
  // later snapshot cannot alter the copy held for comparison. A snapshot must have been taken
  // before the call.
  static std::vector<uint8_t> currentBytes() {
    const CDesyncChecker* stream = Milestone_Current();
    return {stream->Data(), stream->Data() + stream->Cursor()};
  }

  // Gives every streamed field of the snapshot a value of its own.
  static void changeEverything(int seed) {
    // The two teams start from different bases, so a restore that swapped them would show: seed 7
    // gives 0x1007 and 0x2007.
    g_GameSetup.data.teams[0].lineWordA = 0x1000u + seed;
    g_GameSetup.data.teams[1].lineWordA = 0x2000u + seed;
    GameDynamicStats& stats = g_GameSetup.stats;
    // memset uses only the low byte of its value, so seeds must stay small and differ in that
    // byte. The added offsets keep neighbouring blocks apart.
    std::memset(stats.teamStats, seed, sizeof stats.teamStats);
    std::memset(stats.playerStats, seed + 1, sizeof stats.playerStats);
    std::memset(stats.stars, seed + 2, sizeof stats.stars);
    stats.highlightByte = static_cast<uint8_t>(seed + 3);
    stats.overtimeReached = 1;
    stats.eventLogCount = static_cast<uint16_t>(seed);
    std::memset(stats.eventLog, seed + 4, sizeof stats.eventLog);
    g_AD.pace = seed;
    g_AD.momentum[1] = seed * 3;
    g_AD.randomState = 0xABCD0000u + seed;
    std::memset(g_AD.penalties, seed, sizeof g_AD.penalties);
    for (int slot = 0; slot < ACTOR_SLOTS; ++slot) {
      // The remainder keeps every slot on an existing skater handle. Doubling the slot in the
      // current list makes it differ from the desired one: with seed 7, slot 1 wants handle 8 and
      // holds handle 9.
      g_AD.actorGlob.desired[slot] = static_cast<uint32_t>((slot + seed) % SKATER_COUNT);
      g_AD.actorGlob.current[slot] = static_cast<uint32_t>((2 * slot + seed) % SKATER_COUNT);
      g_AD.actorGlob.desiredRoles[slot] = static_cast<uint8_t>(seed + slot);
      g_AD.actorGlob.currentRoles[slot] = static_cast<uint8_t>(seed + 2 * slot);
    }
    for (int handle = 0; handle < SKATER_COUNT; ++handle) {
      Skater* skater = SKATER_Get(handle);
      skater->next = (handle + seed) % SKATER_COUNT;
      // Encodes both seed and handle, so an energy tells which snapshot and which skater it came
      // from: seed 7 and handle 3 give 703. The energy tests below depend on this formula.
      skater->energy = 100 * seed + handle;
      skater->values92[5] = seed;
      skater->flag256 = seed % 2 == 1;
      skater->value120 = 0.5f * seed;
      skater->ratings[16] = static_cast<uint8_t>(seed + handle);
      skater->byte170 = static_cast<uint8_t>(seed);
    }
  }
};

// The fix-up puts the restored players back to play (the slots, the lists):
// a match state it has settled once comes back byte for byte.
TEST_F(MilestoneTest, ARestoreGivesBackEveryStreamedFieldByteForByte) {
  changeEverything(7);
  Milestone_TakeSnapshot();
  Milestone_RestoreLatest();
  Milestone_TakeSnapshot();
  const std::vector<uint8_t> first = currentBytes();
  // The lower bound comes to 7140 bytes, so two empty or cut-off streams cannot pass the equality
  // check at the end. The upper bound is the capacity of the stream.
  EXPECT_GT(first.size(), 3040u + 41u * 100u);
  EXPECT_LE(first.size(), static_cast<size_t>(MILESTONE_STREAM_BYTES));
  changeEverything(9);
  Milestone_RestoreLatest();
  // 703 is 100 * 7 + 3; had the restore missed the record, the second seed would have left 903
  // here.
  EXPECT_EQ(SKATER_Get(3)->energy, 703);
  EXPECT_EQ(g_GameSetup.data.teams[1].lineWordA, 0x2007u);
  Milestone_TakeSnapshot();
  EXPECT_EQ(currentBytes(), first);
}

// The whole-match fuzz target's seed is a snapshot the manager writes.
TEST_F(MilestoneTest, TheSnapshotFuzzSeedIsASnapshotOfTheMatch) {
  changeEverything(3);
  // Set after changeEverything, which touches neither the period nor the clock. Any change to
  // these values or to the seed changes the bytes compared with the stored file.
  g_AD.period = 1;
  g_AD.secondsLeft = 1140;
  Milestone_TakeSnapshot();
  ExpectFuzzSeed("match_snapshot", "played_match.bin", currentBytes());
}

// The saved-file header target's seed is a saved match as the game writes it.
TEST_F(MilestoneTest, TheSavedFileFuzzSeedIsASavedMatch) {
  changeEverything(5);
  std::snprintf(g_GameSetup.data.description, sizeof g_GameSetup.data.description, "%s", "Saved in period two");
  // The saved image carries the match commands as well, so they are zeroed to keep its bytes
  // independent of what earlier tests left there.
  std::memset(CMatchCommands::State(), 0, MATCHCMD_BYTES);
  Milestone_TakeSnapshot();
  std::vector<uint8_t> image;
  ASSERT_TRUE(SAVESTATE_BuildImage(&image));
  ExpectFuzzSeed("savegame_header", "saved_match.GAM", image);
}

// Pace marks the snapshot: 1 is the previous one, 2 the current one. Six restores give 2, the
// seventh steps back to 1, the eighth returns to 2 and the ninth gives 1 again. A new snapshot
// sets the count back to 0.
TEST_F(MilestoneTest, RepeatedRestoresAlternateBetweenCurrentAndPreviousFromTheSeventh) {
  g_AD.pace = 1;
  Milestone_TakeSnapshot();
  g_AD.pace = 2;
  Milestone_TakeSnapshot();
  std::vector<int> restored;
  for (int n = 0; n < 9; ++n) {
    // 99 is in neither snapshot, so a restore that did nothing would show up in the list.
    g_AD.pace = 99;
    Milestone_RestoreLatest();
    restored.push_back(g_AD.pace);
  }
  EXPECT_EQ(restored, (std::vector<int>{2, 2, 2, 2, 2, 2, 1, 2, 1}));
  Milestone_TakeSnapshot();
  EXPECT_EQ(Milestone_RestoreCount(), 0);
}

TEST_F(MilestoneTest, WithoutAPreviousSnapshotRepeatedRestoresKeepTheCurrentOne) {
  g_AD.pace = 4;
  Milestone_TakeSnapshot();
  // Eight rounds go past the seventh restore, where the manager would turn to a previous snapshot
  // if it had one.
  for (int n = 0; n < 8; ++n) {
    g_AD.pace = 99;
    Milestone_RestoreLatest();
    EXPECT_EQ(g_AD.pace, 4) << n;
  }
}

// The whistle stored in the snapshot decides: 0 makes the restore raise a stoppage, 1 leaves the
// flow's cause alone. The cause is zeroed before each restore so that a leftover value cannot pass
// for a result.
TEST_F(MilestoneTest, ALivePlaySnapshotRaisesAStoppageWithCauseOne) {
  g_AD.whistle = 0;
  Milestone_TakeSnapshot();
  g_GameFlow.cause = 0;
  Milestone_RestoreLatest();
  EXPECT_EQ(g_GameFlow.cause, 1);
  EXPECT_EQ(g_GameFlow.state, GAMEFLOW_FACEOFF_SETUP);

  g_AD.whistle = 1;
  Milestone_TakeSnapshot();
  g_GameFlow.cause = 0;
  Milestone_RestoreLatest();
  EXPECT_EQ(g_GameFlow.cause, 0);
}

TEST_F(MilestoneTest, ARestoreAtZeroOfATiedThirdPeriodUnderOvertimeModeOneLandsInTheShootout) {
  g_GameSetup.data.rulesWord = 1u << 19;  // tie-break 1: the shootout
  // Periods count from 0, so 2 is the third. No goal is scored in the setup, which leaves the
  // match tied.
  g_AD.period = 2;
  CLOCK_SetSeconds(0);
  Milestone_TakeSnapshot();
  Milestone_RestoreLatest();
  EXPECT_TRUE(GAME_IsShootout());
  EXPECT_EQ(g_AD.shootoutAttempt, 0);
  EXPECT_EQ(g_AD.shooterSide, 0);
  EXPECT_EQ(g_GameSetup.stats.shootoutRestored, 1);
}

TEST_F(MilestoneTest, TheFixUpRunsInItsOrderAndTheDirectorRestartsOnce) {
  // Taken before the trace is switched on, so the list holds the steps of the restore alone.
  Milestone_TakeSnapshot();
  traced().clear();
  DIR_SetTrace([](const char* step) { traced().push_back(step); });
  // Raised by hand so that finding it false afterwards proves the restore cleared it.
  AUDIO_CueBookkeeping().faceoffSummaryDue = true;
  Milestone_RestoreLatest();
  EXPECT_FALSE(AUDIO_CueBookkeeping().faceoffSummaryDue) << "the situation cues forget the play before the restore";
  // The comparison is exact: a missing, extra or swapped step fails it, and so does a changed
  // number of repeats, as with USERASS_ReleaseAll, which stands here twice. A new traced step in
  // the restore must be added at its place.
  const std::vector<std::string> expected = {
      "SKEL_InvalidateInstances", "tPhysicsEngine::Reset", "DIR_UpdateScript", "DIR_RefreshDisplay", "AI_ResyncAll", "SEATS_RebuildFromRecords",
      "Coach::ResetAfterRestore", "GAME_ClearPlayAfterRestore", "GAMEFLOW_ForceFaceoffState", "USERASS_Renumber", "SKATER_BindAll",
      "SKATER_ClearAttackingTeam", "LINECHG_SetupPenaltyShot",
      "MatchGoalieBytes", "ACTOR_StartPlay", "BENCH_ResetDoors", "USERASS_ReleaseAll", "FACEOFF_Prepare",
      "FACEOFF_ResetPlayers", "DIR_Restart", "DIR_Restart",
      "DIR_RestoreWorld", "DIR_UpdateScoreboard", "DIR_EnterGameplay", "Milestone_ReadSkaterEnergies",
      "FACEOFF_SetActive", "USERASS_ReleaseAll", "USERASS_RestartSequence", "ANIM_SetPlayerAnimPaused",
      "AUDIO_ResetSituationState"};
  EXPECT_EQ(traced(), expected);
  // Both marks are still set once the restore has returned; TearDown clears the gameplay one for
  // the next test.
  EXPECT_TRUE(DIR_IsGameplayCalled());
  EXPECT_TRUE(DIR_IsRestarting());
}

// The skater records stream their handle as a plain number: a restore binds
// every record to its own handle again, whatever the snapshot held.
TEST_F(MilestoneTest, ARestoreBindsEverySkaterRecordToItsHandleAgain) {
  // Puts wrong handles, 1000 to high, and a wrong team into the snapshot, so correct values
  // afterwards can only come from the binding and not from the stream.
  for (int handle = 0; handle < SKATER_COUNT; ++handle) SKATER_Get(handle)->handle = 1000 + handle;
  SKATER_Get(5)->team = 7;
  Milestone_TakeSnapshot();
  Milestone_RestoreLatest();
  for (int handle = 0; handle < SKATER_COUNT; ++handle) {
    const Skater* record = SKATER_Get(handle);
    EXPECT_EQ(record->handle, handle);
    EXPECT_EQ(record->role, SKATER_GetRole(handle));
    // The link has to hold in both directions: the record points to its role and the role back to
    // the same record.
    EXPECT_EQ(record->role->skater, record);
    EXPECT_EQ(record->object, SKATER_GetObject(handle));
  }
  // The team follows from the handle, not from the streamed 7: handle 5 belongs to team 0, handle
  // 25 has team 0 as its opponent, and handle 40, the referee, has no team.
  EXPECT_EQ(SKATER_Get(5)->team, 0);
  EXPECT_EQ(SKATER_Get(25)->otherTeam, 0);
  EXPECT_EQ(SKATER_Get(40)->team, -1);
}

TEST_F(MilestoneTest, EnergiesComeBackAloneFromTheCurrentSnapshot) {
  changeEverything(2);
  Milestone_TakeSnapshot();
  changeEverything(5);
  // Reads energies from the seed 2 snapshot over live seed 5 values. Handles 0 and 39 go back to
  // 200 and 239, while handle 40 keeps 100 * 5 + 40 = 540.
  Milestone_ReadSkaterEnergies();
  EXPECT_EQ(SKATER_Get(0)->energy, 200);
  EXPECT_EQ(SKATER_Get(39)->energy, 239);
  EXPECT_EQ(SKATER_Get(40)->energy, 540) << "the referee is not a player";
  EXPECT_EQ(SKATER_Get(0)->values92[5], 5) << "only the energy is read";
}

// A restore of the match-start snapshot rests the players at that
// snapshot's energies, not at the latest snapshot's; and what the snapshot
// does not hold starts again as at a faceoff.
TEST_F(MilestoneTest, ARestoreTakesTheEnergiesOfTheSnapshotItRestores) {
  changeEverything(2);
  Milestone_TakeSnapshot();  // also the initial one
  changeEverything(5);
  Milestone_TakeSnapshot();
  // Neither the last toucher nor the door is in the snapshot, so both get values that differ from
  // the faceoff ones, -1 and a door state of 0, to show that the restore resets them.
  for (int team = 0; team < 2; ++team) MATCH_GetCoach(team).lastPuckToucher = team * 20 + 3;
  g_BenchDoors[DOOR_BOX_1] = {1, 400, 2};
  // The first snapshot doubles as the initial one and holds seed 2, hence 200 and 239. The latest
  // stays in place beside it, so the next restore still finds seed 5 and gives 500.
  Milestone_RestoreInitial();
  EXPECT_EQ(SKATER_Get(0)->energy, 200);
  EXPECT_EQ(SKATER_Get(39)->energy, 239);
  Milestone_RestoreLatest();
  EXPECT_EQ(SKATER_Get(0)->energy, 500);
  for (int team = 0; team < 2; ++team) EXPECT_EQ(MATCH_GetCoach(team).lastPuckToucher, -1) << team;
  EXPECT_EQ(g_BenchDoors[DOOR_BOX_1].state, 0);
  EXPECT_EQ(g_BenchDoors[DOOR_BOX_1].closeFrame, -1);
}

// The role byte tells the writers apart: 1 is in the snapshot, 2 is offered during live play and
// refused, 3 is offered in a stoppage and taken. The 9 before each restore is only there to be
// overwritten.
TEST_F(MilestoneTest, RefreshTeamsRewritesTheActorsRecordOnlyInAStoppage) {
  g_AD.actorGlob.desiredRoles[0] = 1;
  Milestone_TakeSnapshot();
  g_AD.actorGlob.desiredRoles[0] = 2;
  g_AD.whistle = 0;
  Milestone_RefreshTeams();
  g_AD.actorGlob.desiredRoles[0] = 9;
  g_AD.whistle = 1;
  Milestone_RestoreLatest();
  EXPECT_EQ(g_AD.actorGlob.desiredRoles[0], 1) << "live play: the snapshot keeps its record";
  g_AD.actorGlob.desiredRoles[0] = 3;
  Milestone_RefreshTeams();
  g_AD.actorGlob.desiredRoles[0] = 9;
  Milestone_RestoreLatest();
  EXPECT_EQ(g_AD.actorGlob.desiredRoles[0], 3);
}

// At namespace scope because the part's callback captures nothing and can reach only names of
// static storage.
int32_t hookValue = 0;
CStateBlock hookBlock;

TEST_F(MilestoneTest, AnInstalledPartIsStreamedInItsPlace) {
  const StateField field = {STATE_INT, 3, 0, 4};
  ASSERT_TRUE(CDesyncChecker::AddBlock(&hookBlock, &field, 1));
  // The one callback has to serve both directions: the snapshot streams 42 through it, and the
  // restore reads 42 back into the zeroed variable by the same route.
  Milestone_SetPart(MILESTONE_PUCK, {[](CDesyncChecker* stream) {
                                       return STATE_DumpObject(stream, "puck", &hookValue, &hookBlock);
                                     },
                                     nullptr});
  hookValue = 42;
  Milestone_TakeSnapshot();
  hookValue = 0;
  Milestone_RestoreLatest();
  EXPECT_EQ(hookValue, 42);
  // The part stays installed until TearDown and its callback uses this block, so no snapshot or
  // restore may follow in this test.
  CDesyncChecker::FreeBlock(&hookBlock);
}

TEST(MilestoneHandles, ConvertersAnswerNoneOutsideTheirTables) {
  struct Case {
    int kind;
    int32_t handle;
    uint32_t word;
  };
  // Most kinds are tried at their last valid handle and the one after it, such as 40 and 41 for
  // skaters or 46 and 47 for AI objects. A negative handle and an unknown kind, 10, must give the
  // no-object word too.
  const Case cases[] = {
      {MILESTONE_KIND_TEAM, 1, 1},       {MILESTONE_KIND_TEAM, 2, MILESTONE_NO_OBJECT},
      {MILESTONE_KIND_LINE, 0, 0},       {MILESTONE_KIND_LINE, 5, MILESTONE_NO_OBJECT},
      {MILESTONE_KIND_SKATER_AI, 40, 40}, {MILESTONE_KIND_SKATER_AI, 41, MILESTONE_NO_OBJECT},
      {MILESTONE_KIND_SKATER, 40, 40},   {MILESTONE_KIND_SKATER, 41, MILESTONE_NO_OBJECT},
      {MILESTONE_KIND_SKATER, -1, MILESTONE_NO_OBJECT}, {MILESTONE_KIND_AI_OBJECT, 46, 46},
      {MILESTONE_KIND_AI_OBJECT, 47, MILESTONE_NO_OBJECT}, {10, 0, MILESTONE_NO_OBJECT},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(MILESTONE_HandleToWord(c.kind, c.handle), c.word) << c.kind << " " << c.handle;
    // The way back is checked from the same row: the no-object word becomes -1, any other word its
    // handle.
    EXPECT_EQ(MILESTONE_WordToHandle(c.kind, c.word), c.word == MILESTONE_NO_OBJECT ? -1 : c.handle);
  }
  // A word with the top bit set turns negative as a signed handle, so a check against the upper
  // limit alone would let it through.
  EXPECT_EQ(MILESTONE_WordToHandle(MILESTONE_KIND_SKATER, 0x80000000u), -1);
  EXPECT_EQ(HandleToSkaterPtr(41), nullptr);
  EXPECT_EQ(HandleToSkaterPtr(-1), nullptr);
}

// The file fixture is set up first and torn down last, so it surrounds everything the match code
// does.
class SavedMatchTest : public FileSystemTest {
 protected:
  void SetUp() override {
    FileSystemTest::SetUp();
    g_GameSetup = {};
    GAME_ResetState();
    SKATER_CreateAll();
    Milestone_Create();
  }
  void TearDown() override {
    Milestone_Destroy();
    SKATER_DestroyAll();
    FileSystemTest::TearDown();
  }
};

TEST_F(SavedMatchTest, TheFileIsAlways32834BytesWithZerosForAddressesAndTheStaleTail) {
  std::vector<uint8_t> image;
  // Without a snapshot there is no stream to store, so both building and saving must refuse.
  EXPECT_FALSE(SAVESTATE_BuildImage(&image)) << "no snapshot yet";
  EXPECT_FALSE(SAVESTATE_Save("ZYVSG100.GAM"));

  // The text has 31 characters and starts at byte 12 of the image, so bytes 43 to 47, up to the
  // end of the 48-byte header, must be zero.
  std::snprintf(g_GameSetup.data.description, sizeof g_GameSetup.data.description, "%s",
                "A description of thirty-one ch.");
  // Both address words get non-zero values, so the zeros found in the image prove that building it
  // blanks them.
  g_GameSetup.data.stateBlock = 0xDEADBEEF;
  g_GameSetup.stats.stateBlock = 0xFEEDFACE;
  g_GameSetup.stats.teamStats[0][0] = 3;
  CMatchCommands::State()[12] = 1;
  Milestone_TakeSnapshot();
  ASSERT_TRUE(SAVESTATE_BuildImage(&image));
  ASSERT_EQ(image.size(), static_cast<size_t>(SAVESTATE_BYTES));
  EXPECT_EQ(std::memcmp(image.data(), "EMAG", 4), 0);
  EXPECT_EQ(image[4], 1);
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(image.data() + 12)), "A description of thirty-one ch.");
  for (int at = 12 + 31; at < 48; ++at) EXPECT_EQ(image[at], 0) << at;
  // The setup data follows the header at 48 and takes 3712 bytes, so the statistics begin at 3760
  // with the first team value.
  EXPECT_EQ(image[48 + 3712], 3);
  for (int at : {48 + 3708, 48 + 3712 + 6448})
    EXPECT_EQ(image[at] | image[at + 1] | image[at + 2] | image[at + 3], 0) << "address word at " << at;
  // The blanking must happen in the image only, because the running match goes on using its own
  // word.
  EXPECT_EQ(g_GameSetup.data.stateBlock, 0xDEADBEEFu) << "the live word stays";
  const int32_t used = Milestone_Current()->Cursor();
  EXPECT_EQ(std::memcmp(image.data() + SAVESTATE_STREAM_OFFSET, Milestone_Current()->Data(), used), 0);
  // The stream's area has a fixed size whatever the snapshot used; zeros fill the rest up to the
  // commands, which keeps the file length constant.
  for (int at = SAVESTATE_STREAM_OFFSET + used; at < SAVESTATE_COMMANDS_OFFSET; ++at) ASSERT_EQ(image[at], 0) << at;
  EXPECT_EQ(image[SAVESTATE_COMMANDS_OFFSET + 12], 1);

  ASSERT_TRUE(SAVESTATE_Save("ZYVSG100.GAM"));
  EXPECT_EQ(std::filesystem::file_size("ZYVSG100.GAM"), static_cast<uintmax_t>(SAVESTATE_BYTES));
  uint8_t header[SAVEGAME_HEADER];
  EXPECT_EQ(SAVEGAME_read("ZYVSG100.GAM", header), SAVEGAME_TAG_GAME);
  CMatchCommands::SetTipsOn(false);  // the restart's reset keeps the tips flag
}

TEST_F(SavedMatchTest, TheInGameRestartClearsTheStatisticsAndDropsTheSnapshot) {
  g_GameSetup.stats.teamStats[1][2] = 4;
  g_GameSetup.stats.stars[1] = 7;
  g_GameSetup.data.teamSettings[0] = 1u << 11;
  Milestone_TakeSnapshot();
  // With no saved match loaded, this call starts the match anew instead of bringing the snapshot
  // back: statistics are cleared, the period-start entry is logged and the snapshot is dropped.
  SAVESTATE_Restore();
  EXPECT_EQ(g_GameSetup.stats.teamStats[1][2], 0);
  EXPECT_EQ(g_GameSetup.stats.stars[1], 0);
  EXPECT_EQ(g_GameSetup.stats.eventLogCount, 1) << "the period-start entry of period 0";
  EXPECT_EQ(g_GameSetup.data.teamSettings[0], 1u << 20);
  EXPECT_FALSE(Milestone_HasSnapshot());
  g_AD.pace = 5;
  Milestone_RestoreLatest();
  EXPECT_EQ(g_AD.pace, 5) << "nothing to restore";

  // The save kind alone changes the outcome: the same call now returns with the statistics
  // untouched.
  g_GameSetup.data.saveKind = GAMESETUP_SAVED_MATCH;
  g_GameSetup.stats.teamStats[1][2] = 4;
  SAVESTATE_Restore();
  EXPECT_EQ(g_GameSetup.stats.teamStats[1][2], 4) << "a loaded saved match is not restarted";
}

}  // namespace
