/*
 * Runs a match's start and end in a child process and checks the order of the start steps, the
 * state they leave in the subsystems, and how the set-up data changes it. The fixture's Start
 * builds what the match start needs and installs a recorder, which logs each step and can call a
 * hook, so that a test can act in mid-sequence. A test then calls GAME_start, or GAME_initsequence
 * when the sequence alone is enough, followed by GAME_end and Stop, which runs the exit handlers.
 * The recorders and hooks capture nothing, so what they share with the tests lives in globals. The
 * tests at the end check small accessors without the fixture.
 */
#include "platform/app/game.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "anim/anim_init.h"
#include "anim/player/player_part.h"
#include "anim/player/player_request.h"
#include "anim/skeleton/anim_buffer.h"
#include "audio/game_audio.h"
#include "audio/song_info.h"
#include "camera/camera_system.h"
#include "cmn/ai/actors/actor.h"
#include "cmn/ai/world/ai_arena.h"
#include "cmn/ai/ai_objects.h"
#include "cmn/ai/choreo.h"
#include "cmn/ai/director/director.h"
#include "cmn/ai/director/director_init.h"
#include "cmn/ai/director/director_pacing.h"
#include "cmn/ai/director/director_steps.h"
#include "physics/physics_engine.h"
#include "cmn/ai/events/game_events.h"
#include "cmn/ai/game_setup.h"
#include "platform/app/ctrl.h"
#include "cmn/ai/milestone/milestone.h"
#include "cmn/fe/load_bar.h"
#include "cmn/feng_support/ingame_menus.h"
#include "cmn/feng_support/overlay_manager.h"
#include "cmn/feng_support/ugiman.h"
#include "cmn/render_qxgl/crowd.h"
#include "cmn/render_qxgl/hr_interface.h"
#include "cmn/render_qxgl/render_scene.h"
#include "fake_system.h"
#include "fake_tick_source.h"
#include "geomlib/core/geomlib.h"
#include "host/input/scripted_input.h"
#include "host/window/window.h"
#include "lib/cmn/render_qxgl/background_capture.h"
#include "lib/cmn/render_qxgl/render.h"
#include "modgen/skeleton_encoder.h"
#include "net/play/comm.h"
#include "physics/physics_engine.h"
#include "platform/window/display.h"
#include "platform/runtime/exit_handlers.h"
#include "platform/files/fileloc.h"
#include "platform/runtime/game_timer.h"
#include "platform/input/input_pace.h"
#include "platform/memory/memory.h"
#include "platform/settings/settings.h"
#include "platform/runtime/synctask.h"
#include "platform/runtime/timer.h"
#include "replay/auto_replay_manager.h"
#include "replay/replay_manager.h"
#include "in_child.h"
#include "temp_home.h"

namespace {

// The sequence's tags in order.
const std::vector<std::string> kSteps = {
    "CNSMem::Get", "GEOMLIB::GeomLib()->Init", "DIR_ClearGameplayCalled", "CRender::Init",
    "CAutoReplayManager::Init", "EVInit", "EVEnable", "_InitLoop_Audio", "CRender::Init",
    "_InitLoop_LoadingStart", "CLoadBarCircle::Init", "CLoadBarCircle::Start", "Milestone",
    "CSkeleton::InitMaxBones", "InitZYVSkeletons", "InitZYVAnim", "LoadPlayerBanks",
    "g_ZYVTimer.ResetSimTimers", "AIARENA_SetRinkSize", "Actor_InitCollision", "AI_InitObjects",
    "_InitLoop_Replay", "CLOCK_Init", "ENGINE_GetGamePrefs", "tPhysicsEngine", "CHOREO_initialize",
    "ANALREPL_Init", "RENDER_PreInit", "OverlayManager", "UGIMAN_Init", "RENDER_Init",
    "RENDER_SetPuckTraj", "RENDER_SetNetTraj", "RENDER_SetNetTraj", "_InitLoop_Loading",
    "_InitLoop_BigHead", "ACTOR_Initialise", "InitBodyPartSkeletons", "InitBodyAnimParts",
    "LoadFacialExprBanks", "LoadHandAnimBanks", "RMLoad", "_InitLoop_Loading", "ICInit",
    "_InitLoop_AddtoTuner", "CM_SetCamSettings", "RENDER_Mode", "_InitLoop_SavedGames", "DIR_Init",
    "_InitLoop_FinalLoading", "CSongInfo::SetSongMode", "InitDevices2", "DIR_Init2",
    "FILELOC_purgepreload", "AUDIO_RegisterSynctasks", "TOLV_CrowdInit", "ZYVBC_BroadcastEvent",
    "_InitLoop_TauntStrings", "_InitLoop_PostInit", "_InitLoop_SavedGames2", "GMInitMENU",
    "_InitLoop_MiscAudio", "_InitLoop_LoadingComplete", "CTRL_StartGame", "_InitLoop_LoadingDone",
    "_InitLoop_MiscPC", "CrowdControl::Init()", "gReplay.Ready", "CM_GameplayCoverage",
    "KorundCameraSystem", "_InitLoop_Comms"};

// Steps (numbered from 1) preceded by a foreground wait.
const std::vector<int> kWaitSteps = {4, 9, 31, 42};

// One report of the sequence, with the foreground state read at that moment, so a test can judge
// each step after the whole sequence has ended.
struct RecordedStep {
  std::string tag;
  // True when the sequence made a foreground wait ahead of this step; compared with kWaitSteps.
  bool waited;
  bool foreground;  // the game was in the foreground when the step ended
};

// Step n, counted from 1 as in kWaitSteps, is at index n - 1.
std::vector<RecordedStep> recorded;
// Called after each step when set: lets a test act in the middle of the sequence.
void (*afterStep)(const std::string& tag) = nullptr;

// The entry is stored before the hook runs. A hook that sends the game to the background therefore
// changes the foreground flag from the next step on, not that of its own step.
void recordStep(const char* tag, bool waited) {
  recorded.push_back({tag, waited, hasmainwindow()});
  if (afterStep) afterStep(tag);
}

host::Window* mainWindow() { return WINDOW_getmainwindow(); }

// Takes the route of a real switch between applications: the window gets WM_ACTIVATEAPP, whose
// first parameter is nonzero when the application becomes active.
void setForeground(bool active) { host::sendMessage(mainWindow(), WM_ACTIVATEAPP, active ? 1 : 0, 0); }

// A periodic task run on every wait: brings the game back after a few runs.
int waitingRuns = 0;
// The run of reactivateTask that brings the game back. The counter is raised before it is
// compared, so 0 leaves the task without effect.
int reactivateAfter = 0;
int reactivateTask(int, int) {
  // Testing for equality brings the game back just once; later runs leave the foreground alone,
  // even if a test switches away again.
  if (++waitingRuns == reactivateAfter) setForeground(true);
  return 0;
}

// The match start on the off-screen display: a main window in the
// foreground, the user folder, the memory manager, no front end.
//
// The start initialises services once per process (the file system, the
// window, the memory categories) and the end runs the game's exit handlers:
// each test runs the whole sequence in a fresh process.
class GameStart : public ::testing::Test {
 protected:
  // The ASSERT macros return from this helper only, not from the test, so each test checks
  // HasFatalFailure right after the call. The same goes for a failure in WritePlayerSkeleton,
  // after which the rest of Start still runs.
  void Start() {
    recorded.clear();
    afterStep = nullptr;
    waitingRuns = 0;
    // Clears the whole set-up, so a test has to fill in its own teams, pads and modes after Start,
    // not before it.
    g_GameSetup = {};
    host::setInputSystem(&devices);
    ASSERT_TRUE(CNSMem::Init());
    CNSMem::Get(0);  // the start-up categories, among them the collision library's
    g_ZYVTimer.Init();
    FILELOC_start();
    WritePlayerSkeleton();
    ASSERT_EQ(APP_startdisplay(), 1);
    ASSERT_TRUE(hasmainwindow());
    GAME_setsteprecorder(recordStep);
  }
  // The recorder goes first, while the scripted input devices stay installed until the exit
  // handlers have run. Call it after GAME_end, as the handlers also close the main window.
  void Stop() {
    GAME_setsteprecorder(nullptr);
    runexithandlers();
    host::setInputSystem(nullptr);
  }

  // The match start reads the player skeleton from the game folder.
  void WritePlayerSkeleton() {
    modgen::Module module;
    modgen::Written written;
    std::string error;
    // Two bones are enough. origin comes first and stickHeel, which names it, second, so
    // FindBone("stickHeel") gives 1 in the set-up test.
    ASSERT_TRUE(modgen::anim::AddSkeletonModule(&module, ".data", "player",
                                                {{"origin", "", "", {}}, {"stickHeel", "origin", "", {}}}, &error));
    ASSERT_TRUE(modgen::writeModule(module, &written, &error)) << error;
    std::filesystem::create_directories(home.root / "game" / "gamedata");
    // The unnamed stream is destroyed at the end of this statement, which flushes and closes the
    // file before the match start reads it.
    std::ofstream(home.root / "game" / "gamedata" / "skel.o", std::ios::binary)
        .write(reinterpret_cast<const char*>(written.bytes.data()), static_cast<std::streamsize>(written.bytes.size()));
  }

  std::vector<std::string> tags() const {
    std::vector<std::string> all;
    for (const RecordedStep& step : recorded) all.push_back(step.tag);
    return all;
  }

  TempHome home;
  FakeSystem machine;
  host::ScriptedInputSystem devices;
};

TEST_F(GameStart, RunsTheStepsInOrderWithFourForegroundWaitsAndPrintsALineForEach) {
  RunInChild([&] {
    Start();
    if (HasFatalFailure()) return;
    // The counter isn't reset for a new start, so the test compares the difference.
    int waitsBefore = GAME_foregroundwaits();
    testing::internal::CaptureStdout();
    GAME_start();
    std::string printed = testing::internal::GetCapturedStdout();

    EXPECT_EQ(tags(), kSteps);
    // Fatal on a mismatch, because the loop below indexes the records by step number.
    ASSERT_EQ(recorded.size(), static_cast<size_t>(GAME_INIT_STEPS));
    for (int n = 1; n <= GAME_INIT_STEPS; ++n) {
      bool wait = std::find(kWaitSteps.begin(), kWaitSteps.end(), n) != kWaitSteps.end();
      EXPECT_EQ(recorded[n - 1].waited, wait) << "step " << n;
    }
    EXPECT_EQ(GAME_foregroundwaits() - waitsBefore, 1 + 4) << "GAME_start's own wait and the sequence's four";

    // One line per step, in order, each tag padded with dots to 26 columns.
    size_t at = 0;
    for (const std::string& tag : kSteps) {
      // EVInit has 6 characters and gets 20 dots; the longest tags have 25 and get one. The
      // subtraction is unsigned, so a tag of more than 26 characters would wrap around to a huge
      // count instead of falling back to one dot.
      std::string head = "** " + tag + std::string(std::max<size_t>(1, 26 - tag.size()), '.') + "\tUsed = ";
      // Searching on from the end of the previous match proves the order, and makes a repeated tag
      // such as _InitLoop_Loading find its own second line.
      size_t found = printed.find(head, at);
      ASSERT_NE(found, std::string::npos) << tag;
      at = found + head.size();
    }

    // A new match in the foreground: director state 4, no highlight, unpaused, pacing on.
    EXPECT_EQ(DIR_GetState(), 4);
    EXPECT_EQ(APP_ishighlightmode(), 0);
    EXPECT_EQ(DIR_StartMenuMode(), 0);
    EXPECT_FALSE(INPUTPACE_isstopped());
    GAME_end();
    EXPECT_TRUE(INPUTPACE_isstopped());
    Stop();
  });
}

// Written by the event handler, which has no captures. The -1 stays if the handler is never
// called, and so can't pass for the expected kind.
int audioEventKind = -1;
bool audioEventPayloadNull = false;

TEST_F(GameStart, TheStepsLeaveTheMatchSetUp) {
  RunInChild([&] {
    Start();
    if (HasFatalFailure()) return;
    // Has to be in place before GAME_start, which sends the event while it runs.
    EVENTS_SetGroupHandler(EVENT_GROUP_AUDIO, [](const GameEvent& event) {
      audioEventKind = event.kind;
      audioEventPayloadNull = event.payload == nullptr;
    });
    g_GameSetup.data.teams[0].option8 = 11;
    g_GameSetup.data.teams[1].option8 = 22;
    GAME_start();

    EXPECT_TRUE(GEOMLIB::GeomLib()->IsInitialised());
    EXPECT_EQ(GEOMLIB::GeomLib()->ContactPool(), 200);
    EXPECT_TRUE(CRender::IsInitialised());
    RenderInitParams render = CRender::InitParams();
    EXPECT_EQ(render.width, 800.0f);
    EXPECT_EQ(render.height, 600.0f);
    EXPECT_EQ(render.window, mainWindow());
    EXPECT_EQ(render.fullScreen, g_DisplayInAWindow == 0);
    EXPECT_EQ(render.flags, 0);

    EXPECT_EQ(CSkeleton::MaxBones(), 50);
    ASSERT_NE(SKEL_PlayerSkeleton(), nullptr);
    EXPECT_EQ(SKEL_PlayerSkeleton()->FindBone("stickHeel"), 1);
    EXPECT_EQ(SKEL_CachedBones(), 1);
    const CPlayerAnimPartList* figures = ANIM_GetPlayerPartList();
    ASSERT_NE(figures, nullptr);
    EXPECT_EQ(figures->count, 65);
    EXPECT_EQ(figures->skeleton, SKEL_PlayerSkeleton());
    ASSERT_NE(ANIM_GetPlayerRequestManagerA(), nullptr);
    EXPECT_EQ(figures->poseHandlerUser, ANIM_GetPlayerRequestManagerA()) << "manager A drives live play";
    // The clocks are compared by address: the item pool, the replay manager's timer and the engine
    // preferences must all point into the one global timer, not at copies that would stand still.
    EXPECT_EQ(ANIM_GetPlayerItemPool(1)->defaultClock, &g_ZYVTimer.simClock);
    EXPECT_EQ(ANIM_GetPlayerItemPool(1)->defaultSecondClock, &g_ZYVTimer.interpolatedClock);

    EXPECT_EQ(ReplayManager::Budget(), 0x200000);
    EXPECT_TRUE(ReplayManager::HasDataProvider("Crowd"));
    EXPECT_TRUE(ReplayManager::IsReady());
    ASSERT_NE(CAutoReplayManager::Get(), nullptr);
    ASSERT_NE(CAutoReplayManager::Get()->ElapsedTimer(), nullptr);
    EXPECT_EQ(CAutoReplayManager::Get()->ElapsedTimer()->clock, &g_ZYVTimer.realTimeClock);

    EXPECT_EQ(g_EnginePrefsClocks.interpolated, &g_ZYVTimer.interpolatedClock);
    EXPECT_EQ(g_EnginePrefsClocks.realElapsed, &g_ZYVTimer.realElapsedClock);
    ASSERT_NE(RENDER_GetWorld(), nullptr);
    ASSERT_NE(CHRInterface::Instance(), nullptr);
    // Uniform numbers 11 and 22, home variants: uniforms 110 and 220.
    EXPECT_EQ(RENDER_GetUniformId(0), 110) << "the set-up's uniform ids reach the scene";
    EXPECT_EQ(RENDER_GetUniformId(1), 220);
    ASSERT_NE(RENDER_GetPuckObject(), nullptr);
    ASSERT_NE(RENDER_GetNetTraj(0), nullptr);
    ASSERT_NE(RENDER_GetNetTraj(1), nullptr);
    EXPECT_NE(RENDER_GetNetTraj(0), RENDER_GetNetTraj(1));
    EXPECT_NE(RENDER_GetPuckObject(), RENDER_GetNetTraj(0));
    EXPECT_EQ(CHRInterface::Instance()->playerTable != nullptr, true) << "RMLoad ran";
    EXPECT_NE(RENDER_GetDebugFont(), nullptr) << "ICInit ran";
    EXPECT_EQ(CHRInterface::Instance()->replayFlag, 0) << "RENDER_Mode(1): live";

    EXPECT_EQ(audioEventKind, 19) << "the match start reaches the audio's listener";
    EXPECT_TRUE(audioEventPayloadNull);
    // Taken out before GAME_end, so the match end's events no longer reach the test.
    EVENTS_SetGroupHandler(EVENT_GROUP_AUDIO, nullptr);
    EXPECT_EQ(CSongInfo::SongMode(), 1);
    EXPECT_TRUE(CM_IsGameplayCoverage());
    EXPECT_NE(KorundCameraSystem::Get(), nullptr);
    EXPECT_TRUE(DIR_IsInitialised());
    EXPECT_TRUE(DIR_IsInitialised2());
    GameAudioState audio = AUDIO_GameState();
    EXPECT_TRUE(audio.gameAudio && audio.synctasks && audio.crowd && audio.miscAudio);
    EXPECT_FALSE(CLoadBarCircle::Exists()) << "the load bar goes when the loading is complete";
    EXPECT_TRUE(Milestone_Exists());
    EXPECT_EQ(g_RinkExtents.halfLength, 4800.0f);
    EXPECT_TRUE(ACTOR_IsCollisionReady());
    EXPECT_TRUE(ACTOR_IsInitialised());
    EXPECT_TRUE(AI_ObjectsExist());
    EXPECT_TRUE(tPhysicsEngine::IsInitialised());
    EXPECT_TRUE(CHOREO_isinitialized());
    EXPECT_TRUE(OverlayManagerExists());
    EXPECT_TRUE(UGIMAN_IsInitialised());
    EXPECT_TRUE(CrowdControl::IsInitialised());
    GAME_end();
    EXPECT_EQ(SKEL_PlayerSkeleton(), nullptr) << "the match end releases the player skeleton";
    EXPECT_EQ(QXGLAnimationBuffer_State().skinBuffer, nullptr) << "and the shared buffer's last reference";
    Stop();
  });
}

TEST_F(GameStart, TheLoadBarStartsInItsBoxOnceSetUp) {
  RunInChild([&] {
    Start();
    if (HasFatalFailure()) return;
    // The check sits in the hook because the load bar is already destroyed when the sequence
    // returns.
    afterStep = [](const std::string& tag) {
      if (tag != "CLoadBarCircle::Start") return;
      EXPECT_TRUE(CLoadBarCircle::IsRunning());
      LoadBarBox box = CLoadBarCircle::Box();
      EXPECT_EQ(box.width, 173.6f);
      EXPECT_EQ(box.height, 27.2f);
      EXPECT_EQ(box.x, 318.4f);
      EXPECT_EQ(box.y, 282.8f);
      EXPECT_EQ(CLoadBarCircle::Flag(), 1);
    };
    GAME_initsequence();
    GAME_end();
    Stop();
  });
}

// Runs the three start kinds one after the other in one process. Before each start the modes are
// set to known values, so that each expectation shows what this start did and not what the row
// before it left.
TEST_F(GameStart, EachStartKindSetsItsModes) {
  RunInChild([&] {
    Start();
    if (HasFatalFailure()) return;
    struct Row {
      uint16_t kind;
      uint8_t highlight;
      int menuMode;
      int contactResets;
      int directorState;
      int masterLevel;
      const char* savedFile;
      bool controllersApplied;
    };
    // A saved match differs from a highlight in three ways: it raises the master level from 30 to
    // 100, resets no contacts and leaves highlight mode off. Both open in menu mode with director
    // state 0 and apply the controller assignment, which a new match does not.
    const Row rows[] = {
        {GAMESETUP_NEW_MATCH, 0, 0, 0, 4, 30, "", false},
        {GAMESETUP_SAVED_MATCH, 0, 1, 0, 0, 100, "ZYVSG007.GAM", true},
        {GAMESETUP_HIGHLIGHT, 1, 1, 1, 0, 30, "ZYVSG007.HLT", true},
    };
    for (const Row& row : rows) {
      SCOPED_TRACE(row.kind);
      g_GameSetup.data.saveKind = row.kind;
      // Slot 7 appears as 007 in the file name, and the kind chooses the ending, GAM or HLT. A new
      // match ignores the slot and leaves the path empty.
      g_GameSetup.data.saveSlot = 7;
      // Starts from the opposite of the expected value, so a start that doesn't touch the mode
      // fails.
      APP_sethighlightmode(row.highlight ? 0 : 1);
      DIR_SetState(0);
      AUDIO_SetMasterLevel(30);
      // The count runs on from row to row, so only the difference belongs to this start.
      int resetsBefore = GEOMLIB::GeomLib()->ResetCount();
      // The menus know of no controller until the set-up's assignment is applied.
      std::memset(g_GameSetup.data.slotPads, 0, sizeof(g_GameSetup.data.slotPads));
      GMApplyControllerSetup(1);
      // One pad on side 0 and two on side 1: the unequal counts would show the sides being
      // swapped.
      g_GameSetup.data.slotPads[0] = 1;
      g_GameSetup.data.slotPads[GAMESETUP_SLOTS_PER_SIDE] = 2;
      g_GameSetup.data.slotPads[GAMESETUP_SLOTS_PER_SIDE + 1] = 3;

      GAME_start();

      int side0 = -1;
      int side1 = -1;
      GMGetSideCounts(&side0, &side1);
      EXPECT_EQ(side0, row.controllersApplied ? 1 : 0);
      EXPECT_EQ(side1, row.controllersApplied ? 2 : 0);

      EXPECT_EQ(APP_ishighlightmode(), row.highlight);
      EXPECT_EQ(DIR_StartMenuMode(), row.menuMode);
      EXPECT_EQ(GEOMLIB::GeomLib()->ResetCount() - resetsBefore, row.contactResets);
      EXPECT_EQ(DIR_GetState(), row.directorState);
      EXPECT_EQ(AUDIO_MasterLevel(), row.masterLevel);
      std::string path = DIR_SavedGamePath();
      if (*row.savedFile)
        EXPECT_EQ(path, FILELOC_makepath(FILELOC_USER, false) + row.savedFile);
      else
        EXPECT_EQ(path, "");
      EXPECT_FALSE(INPUTPACE_isstopped());
      GAME_end();
    }
    Stop();
  });
}

TEST_F(GameStart, ANewMatchOutOfTheForegroundStartsPausedUnlessInGameModeNine) {
  RunInChild([&] {
    Start();
    if (HasFatalFailure()) return;
    struct Row {
      uint8_t gameMode;
      int menuMode;
    };
    for (Row row : {Row{0, 1}, Row{9, 0}}) {
      SCOPED_TRACE(row.gameMode);
      g_GameSetup.data.gameMode = row.gameMode;
      // The user switches away after the last foreground wait of the sequence.
      afterStep = [](const std::string& tag) {
        // RMLoad is step 42, the last one with a foreground wait before it. Switching away before
        // that wait would hold the sequence there, since this test adds no task that brings the
        // game back.
        if (tag == "RMLoad") setForeground(false);
      };
      GAME_initsequence();
      EXPECT_EQ(DIR_StartMenuMode(), row.menuMode);
      // The next row's sequence has foreground waits that would not end in the background.
      setForeground(true);
      afterStep = nullptr;
      GAME_end();
    }
    Stop();
  });
}

TEST_F(GameStart, SwitchingAwayHoldsTheSequenceAtTheNextForegroundWait) {
  RunInChild([&] {
    Start();
    if (HasFatalFailure()) return;
    reactivateAfter = 5;
    // This task is what ends the wait: the sequence runs the periodic tasks while it is held, and
    // the fifth run makes the window active again.
    SYNCTASK_add(reactivateTask, -1, 0);
    afterStep = [](const std::string& tag) {
      if (tag == "CAutoReplayManager::Init") {
        setForeground(false);
        // Counting starts at the switch. Were earlier runs counted, the task could pass five too
        // soon and, testing for equality, never bring the game back.
        waitingRuns = 0;
      }
    };
    GAME_initsequence();
    SYNCTASK_remove(reactivateTask);

    // Steps 6 to 8 run in the background; step 9 waits until the game is back.
    for (int n = 6; n <= 8; ++n) EXPECT_FALSE(recorded[n - 1].foreground) << n;
    // Index 8 is step 9. It reports a wait, and the game is in the foreground again by the time it
    // ends.
    EXPECT_TRUE(recorded[8].waited);
    EXPECT_TRUE(recorded[8].foreground);
    EXPECT_GE(waitingRuns, reactivateAfter) << "the wait ran the periodic tasks until the game was active";
    EXPECT_EQ(recorded.size(), static_cast<size_t>(GAME_INIT_STEPS));
    GAME_end();
    Stop();
  });
}

TEST_F(GameStart, PostInitClearsBitElevenAndSetsBitTwentyOfBothTeams) {
  RunInChild([&] {
    Start();
    if (HasFatalFailure()) return;
    g_GameSetup.data.teamSettings[0] = 0x00000805;
    g_GameSetup.data.teamSettings[1] = 0xFFFFFFFF;
    // A pad on each side: the input start leaves the line-change bits alone.
    // They are machine 0's, not this machine's: the input start resolves no
    // local claims on them.
    g_GameSetup.data.localPlayerId = 1;
    g_GameSetup.data.slotPads[0] = g_GameSetup.data.slotPads[GAMESETUP_SLOTS_PER_SIDE] = 1;
    GAME_initsequence();
    // 0x805 is bits 0, 2 and 11. Without bit 11 it is 5, and bit 20 adds 0x100000. In the second
    // word bit 20 is already set, so only 0x800 goes.
    EXPECT_EQ(g_GameSetup.data.teamSettings[0], 0x00100005u);
    EXPECT_EQ(g_GameSetup.data.teamSettings[1], 0xFFFFF7FFu);
    GAME_end();
    Stop();
  });
}

// The input start counts the set-up's controller positions per side: the
// side without players follows the other's line-change bits (none when it has
// none, else automatic), and with no players at all both change automatically.
TEST_F(GameStart, TheInputStartCountsEachSidesPadsAndSetsTheLineChangeBits) {
  // Bits 8 and 9 hold the line-change setting, with 0x200 for automatic. In the third row side 0
  // has a pad and keeps 0x100, while side 1 has none and goes from 0 to 0x200. In the second row
  // the side with pads has neither bit, so the other loses its 0x300. With a pad on each side, as
  // in the last row, both words stay as they were.
  struct Row {
    int pads0, pads1;
    uint32_t before0, before1, after0, after1;
  } rows[] = {
      {0, 0, 0x100u, 0x000u, 0x200u, 0x200u},
      {2, 0, 0x000u, 0x300u, 0x000u, 0x000u},
      {1, 0, 0x100u, 0x000u, 0x100u, 0x200u},
      {0, 1, 0x300u, 0x100u, 0x200u, 0x100u},
      {1, 1, 0x100u, 0x300u, 0x100u, 0x300u},
  };
  for (const Row& row : rows) {
    // Here the child is inside the loop, unlike in the other tests with rows: Start may run only
    // once per process, and each row needs a cleared set-up.
    RunInChild([&] {
      Start();
      if (HasFatalFailure()) return;
      g_GameSetup.data.localPlayerId = 1;  // the pads are machine 0's: no local claims to resolve
      for (int slot = 0; slot < row.pads0; ++slot) g_GameSetup.data.slotPads[slot] = 1;
      for (int slot = 0; slot < row.pads1; ++slot) g_GameSetup.data.slotPads[GAMESETUP_SLOTS_PER_SIDE + slot] = 1;
      g_GameSetup.data.teamSettings[0] = row.before0;
      g_GameSetup.data.teamSettings[1] = row.before1;
      GAME_initsequence();
      EXPECT_EQ(CTRL_padside(0), row.pads0);
      EXPECT_EQ(CTRL_padside(1), row.pads1);
      // Post-init also sets bit 20 of both.
      EXPECT_EQ(g_GameSetup.data.teamSettings[0], row.after0 | 0x100000u) << row.pads0 << row.pads1;
      EXPECT_EQ(g_GameSetup.data.teamSettings[1], row.after1 | 0x100000u) << row.pads0 << row.pads1;
      GAME_end();
      Stop();
    });
  }
}

TEST_F(GameStart, ModifiersTwoAndFourSwitchBigHeadsAndTheUniforms) {
  RunInChild([&] {
    Start();
    if (HasFatalFailure()) return;
    struct Row {
      bool modifier2, modifier4;
      bool bigHead;
      int32_t uniform0, uniform1;
      float animRequest;
    };
    // Uniform numbers 11 and 22 with variants 0 and 3: uniforms 110 and 223.
    const Row rows[] = {{false, false, false, 110, 223, 0.0f},
                        {true, false, true, 110, 223, 0.0f},
                        {false, true, false, 900, 910, 1.0f},
                        {true, true, true, 900, 910, 1.0f}};
    g_GameSetup.data.teams[0].option8 = 11;
    g_GameSetup.data.teams[1].option8 = 22;
    // The uniform variant sits from bit 12 up: number 22 with variant 3 gives 22 * 10 + 3 = 223.
    // Team 0 keeps variant 0, hence 110.
    g_GameSetup.data.teamSettings[1] = 3u << 12;
    for (const Row& row : rows) {
      SCOPED_TRACE(testing::Message() << row.modifier2 << row.modifier4);
      g_GameModifiers[2] = row.modifier2;
      g_GameModifiers[4] = row.modifier4;
      // Zeroed so that the 1.0 left by a row with modifier 4 can't satisfy the next one.
      ACTOR_SetAnimRequest(0.0f);
      GAME_initsequence();
      EXPECT_EQ(ACTOR_IsBigHead(0), row.bigHead);
      // The first and the last player stand for the whole table, so a loop that stops one short is
      // noticed.
      EXPECT_EQ(ACTOR_IsBigHead(ACTOR_PLAYERS - 1), row.bigHead);
      // Modifier 4 replaces both uniforms in the engine preferences with 900 and 910, whatever the
      // teams chose. Modifier 2 leaves them alone.
      EXPECT_EQ(g_EnginePrefs[1], row.uniform0);
      EXPECT_EQ(g_EnginePrefs[2], row.uniform1);
      EXPECT_EQ(RENDER_GetUniformId(0), 110) << "the scene was started before the modifiers";
      EXPECT_EQ(ACTOR_AnimRequest(0), row.animRequest);
      EXPECT_EQ(ACTOR_AnimRequest(ACTOR_PLAYERS - 1), row.animRequest);
      GAME_end();
    }
    g_GameModifiers[2] = g_GameModifiers[4] = 0;
    Stop();
  });
}

TEST_F(GameStart, GameEndStopsPacingAndShutsTheMatchDownOnce) {
  RunInChild([&] {
    Start();
    if (HasFatalFailure()) return;
    GAME_start();
    EXPECT_FALSE(INPUTPACE_isstopped());
    GAME_end();
    EXPECT_TRUE(INPUTPACE_isstopped());
    // A second end with pacing stopped does not start or stop anything.
    GAME_end();
    EXPECT_TRUE(INPUTPACE_isstopped());
    Stop();
  });
}

std::vector<std::string> shutdownSteps;

// The match end in its 17 steps, DIR_EndMatch's frees in their order within the ninth.
TEST_F(GameStart, TheMatchEndRunsItsStepsInTheirFixedOrder) {
  RunInChild([&] {
    Start();
    if (HasFatalFailure()) return;
    GAME_start();
    shutdownSteps.clear();
    // Installed after GAME_start, so the list holds the steps of the match end alone.
    DIR_SetTrace([](const char* step) { shutdownSteps.push_back(step); });
    GAME_end();
    DIR_SetTrace(nullptr);
    const std::vector<std::string> expected = {
        "PROFILE_WriteAll", "ReplayManager::Shutdown", "DEKETREE_Free", "LOCO_FreePool", "INPUTPACE_reset",
        "CZYVComm::IsConnected", "SCRIPTS_Shutdown", "EVShutdown", "DIR_EndMatch", "PCLD_FreePairs",
        "PRACTICE_Destroy", "LESSON_FreeNarrator", "SKATER_FreeRecords", "COACH_DestroyTeams", "FIGHT_Free",
        "EVENTS_Shutdown", "SHOOT_FreeSetup", "GOALIESAVE_FreeTables", "USERAIM_FreeCheckData", "SKEL_ReleaseAll",
        "Milestone_Destroy", "DIR_WaitForMainWindow", "OverlaySystem::Destroy", "SETTINGS_save",
        "FEHOST_seteventarg", "AI_ShutdownObjects", "tPhysicsEngine::Shutdown"};
    EXPECT_EQ(shutdownSteps, expected);
    // The 27 names are the 17 steps plus the ten frees that follow DIR_EndMatch, from
    // PCLD_FreePairs to USERAIM_FreeCheckData. A step added to the shut-down needs its name in the
    // list above and its count in one of the two constants.
    EXPECT_EQ(expected.size(), static_cast<size_t>(DIR_SHUTDOWN_STEPS + DIR_END_MATCH_STEPS));
    EXPECT_FALSE(tPhysicsEngine::IsInitialised());
    Stop();
  });
}

int framesSeen = 0;
void countFrame() { ++framesSeen; }

TEST_F(GameStart, TheFrameHookRunsBeforeEachFrame) {
  RunInChild([&] {
    Start();
    if (HasFatalFailure()) return;
    GAME_start();
    GAME_setframehook(countFrame);
    int before = DIR_FrameCount();
    GAME_frame();
    GAME_frame();
    GAME_setframehook(nullptr);
    GAME_frame();
    // Three frames run, but the hook is removed before the third, so it counts two while the
    // director counts three.
    EXPECT_EQ(framesSeen, 2);
    EXPECT_EQ(DIR_FrameCount() - before, 3);
    GAME_end();
    Stop();
  });
}

// A match without a window renders one pass in a hundred; the screenshot
// setting's frame still counts the match's frames: every pass renders until it.
TEST_F(GameStart, TheScreenshotFrameCountsTheMatchsFramesInFreePacing) {
  RunInChild([&] {
    const std::filesystem::path shot = home.root / "shot.tga";
    // The value is a frame number, a colon and the target path. It is set ahead of Start, so it is
    // there for the whole run.
    setenv("GELVARO_SCREENSHOT", ("3:" + shot.string()).c_str(), 1);
    Start();
    if (HasFatalFailure()) return;
    GAME_start();
    DIR_SetPacing(DIR_PACE_FREE);
    GAME_frame();
    GAME_frame();
    // Two of the three frames have run: the picture is still pending and no file may exist yet.
    EXPECT_TRUE(RENDER_ScreenshotDue());
    EXPECT_FALSE(std::filesystem::exists(shot));
    GAME_frame();
    EXPECT_FALSE(RENDER_ScreenshotDue());
    EXPECT_TRUE(std::filesystem::exists(shot)) << "the match's third frame";
    GAME_end();
    Stop();
    unsetenv("GELVARO_SCREENSHOT");
  });
}

// Points at the test's local tick source, so tickTask may run only while that test is active.
FakeTickSource* ticks = nullptr;
uint32_t ticksAtLoadingStart = 0;
int tickTask(int, int) {
  // At 120 ticks a second, 40 ticks are a third of a second. The 360 ticks that the capture needs
  // therefore take nine runs of the task.
  for (int i = 0; i < 40; ++i) ticks->tickOnce();
  return 0;
}

TEST_F(GameStart, LoadingCompleteWaitsForTheCaptureAndThenDestroysItAndTheLoadBar) {
  RunInChild([&] {
    Start();
    if (HasFatalFailure()) return;
    FakeTickSource source;
    ticks = &source;
    ASSERT_EQ(TIMER_init(120), 120);
    // The capture must exist before the sequence, or the later check that it is gone would prove
    // nothing.
    ASSERT_TRUE(CBackgroundCapture::Create());
    afterStep = [](const std::string& tag) {
      if (tag == "_InitLoop_LoadingStart") {
        ticksAtLoadingStart = TIMER_getticks();
        // Added only after the starting count is read, so this task's ticks all fall within the
        // measured span.
        SYNCTASK_add(tickTask, -1, 0);
      }
    };
    GAME_initsequence();
    SYNCTASK_remove(tickTask);
    EXPECT_EQ(CBackgroundCapture::Get(), nullptr);
    EXPECT_FALSE(CLoadBarCircle::Exists());
    // The capture reports done no sooner than three seconds after its reset.
    EXPECT_GE(TIMER_getticks() - ticksAtLoadingStart, 3u * 120u);
    GAME_end();
    // The tick source is a local variable, so the timer is stopped before it goes out of scope.
    TIMER_stop();
    Stop();
  });
}

TEST_F(GameStart, AFailingDeviceShowsTheLocalisedTextAndEndsThroughTheExitHandlers) {
  RunInChild([&] {
    Start();
    if (HasFatalFailure()) return;
    struct Row {
      int language;
      const char* text;
    };
    // Language 7 expects the same English text as language 0: a number without a translation of
    // its own falls back to it.
    const Row rows[] = {
        {0, "Graphics Hardware initialization problem.\n"},
        {1, "Initieringsproblem för grafikkort.\n"},
        {2, "Probleme beim Initialisieren der Grafik-Hardware.\n"},
        {3, "Grafiikkalaitteen alustusongelma.\n"},
        {4, "Problème d'initialisation de la carte graphique.\n"},
        {7, "Graphics Hardware initialization problem.\n"},
    };
    machine.graphics = false;
    // Gives the failure path something to stop. The capture made in each row serves the same end,
    // and has to be created anew because the row before it destroyed its own.
    CLoadBarCircle::Init();
    CLoadBarCircle::Start(1, 2, 3, 4, 1);
    for (const Row& row : rows) {
      SCOPED_TRACE(row.language);
      machine.boxes.clear();
      g_Settings.language = row.language;
      ASSERT_TRUE(CBackgroundCapture::Create());
      // Stays -1 if GAME_start returns, so the expected 1 proves that the process end was
      // requested.
      int code = -1;
      try {
        GAME_start();
      } catch (const ProcessExit& exit) {
        code = exit.code;
      }
      EXPECT_EQ(code, 1);
      ASSERT_EQ(machine.boxes.size(), 1u);
      EXPECT_EQ(machine.boxes[0], std::string("Gelvaro: ") + row.text);
      EXPECT_TRUE(recorded.empty()) << "no step runs";
      EXPECT_FALSE(CRender::HasDevice());
      EXPECT_FALSE(CLoadBarCircle::IsRunning());
      EXPECT_EQ(CBackgroundCapture::Get(), nullptr);
      EXPECT_FALSE(hasmainwindow()) << "the exit handlers closed the window";
      // The exit handlers have closed the window, so the next row needs a new one.
      ASSERT_EQ(APP_startdisplay(), 1);
    }
    g_Settings.language = 0;
    Stop();
  });
}

// A network session as the loading steps see it: counts what they ask of it.
struct RecordingComm final : CZYVComm {
  bool connected = false;
  int polls = 0;
  int links = 0;
  void Poll() override { ++polls; }
  bool IsConnected() override { return connected; }
  void GetMatchLink() override { ++links; }
  bool TestOnlineFlags(int) override { return false; }
  void OnTimeJump(int) override {}
};

// Answers with the side flag the test chose and counts how often the loading asks for idling.
struct RecordingSession final : COnlineSession {
  bool sideFlag = false;
  int idles = 0;
  bool GetSideFlag() override { return sideFlag; }
  void StartIdle() override { ++idles; }
};

TEST_F(GameStart, ANetworkSessionIsPolledAfterEveryStepAndLinkedAtTheLast) {
  RunInChild([&] {
    Start();
    if (HasFatalFailure()) return;
    struct Row {
      bool connected;
      bool sideFlag;
      int links;
      int idles;
    };
    // The match link needs a connection, and idling needs the side flag as well. The first row has
    // the flag without a connection, so it expects neither.
    const Row rows[] = {{false, true, 0, 0}, {true, false, 1, 0}, {true, true, 1, 1}};
    for (const Row& row : rows) {
      RecordingComm comm;
      RecordingSession session;
      comm.connected = row.connected;
      session.sideFlag = row.sideFlag;
      CZYVComm::Install(&comm);
      COnlineSession::Install(&session);
      // The captured text is dropped: this only keeps the lines printed for each step out of the
      // test's output.
      testing::internal::CaptureStdout();
      GAME_initsequence();
      testing::internal::GetCapturedStdout();
      // Both objects live for one pass of the loop, so they are taken out before it ends. Doing it
      // ahead of GAME_end also keeps the match end out of the counts.
      CZYVComm::Install(nullptr);
      COnlineSession::Install(nullptr);
      // Polling doesn't depend on the connection: the first row, which is not connected, expects
      // the full count too.
      EXPECT_EQ(comm.polls, GAME_INIT_STEPS) << row.connected << row.sideFlag;
      EXPECT_EQ(comm.links, row.links) << row.connected << row.sideFlag;
      EXPECT_EQ(session.idles, row.idles) << row.connected << row.sideFlag;
      GAME_end();
    }
    Stop();
  });
}

TEST_F(GameStart, TheLoadBarStepLeavesTheCursorHiddenAtCountMinusOne) {
  RunInChild([&] {
    Start();
    if (HasFatalFailure()) return;
    // Raises the cursor's show count first, so that a single hide would not be enough to bring it
    // down to -1.
    for (int shown = 0; shown < 3; ++shown) host::displayCursor(true);
    afterStep = [](const std::string& tag) {
      if (tag != "CLoadBarCircle::Start") return;
      // Showing once more reads the count the step left plus one.
      EXPECT_EQ(host::displayCursor(true), 0);
      // Takes back the extra show of the check above, which leaves the count as the step set it.
      host::displayCursor(false);
    };
    testing::internal::CaptureStdout();
    GAME_initsequence();
    testing::internal::GetCapturedStdout();
    afterStep = nullptr;
    GAME_end();
    Stop();
  });
}

}  // namespace

TEST(GameMode, IsFourOnlyForTheSetUpsModeFour) {
  for (uint8_t mode : {0, 3, 4, 5, 9}) {
    g_GameSetup.data.gameMode = mode;
    // The braces turn the mode into an int, because a uint8_t would be printed as a character.
    EXPECT_EQ(GAME_modeis4(), mode == 4) << int{mode};
  }
  // This test runs outside a child process, so the shared set-up has to be put back for those that
  // follow.
  g_GameSetup.data.gameMode = 0;
}

TEST(PointerFlag, StartsClearAndKeepsTheFlagByteItIsGiven) {
  EXPECT_EQ(APP_pointerflag(), 0) << "no pointer is in use until the menus say so";
  APP_setpointerflag(1);
  EXPECT_EQ(APP_pointerflag(), 1);
  // Checks that the flag can be cleared again, and leaves it as the first line of this test
  // expects to find it.
  APP_setpointerflag(0);
  EXPECT_EQ(APP_pointerflag(), 0);
}
