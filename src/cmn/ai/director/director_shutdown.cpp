// The match end in its fixed order. The steps whose neighbours are not built
// yet (camera behaviour libraries, commentary, role tables, network match
// objects, menu toolkit and overlays, render scene data, crowd) are named and
// run nothing.
#include <cstdio>

#include "anim/anim_init.h"
#include "anim/banks/player_banks.h"
#include "anim/skeleton/anim_buffer.h"
#include "anim/skeleton/player_skeleton.h"
#include "audio/game_audio.h"
#include "audio/song_info.h"
#include "camera/camera_manager.h"
#include "cmn/ai/actions/collisions.h"
#include "cmn/ai/choreo/choreo_manager.h"
#include "cmn/ai/dekes/deke_tree.h"
#include "cmn/ai/goalie/goalie_save.h"
#include "cmn/ai/shots/shooting.h"
#include "cmn/ai/ai_objects.h"
#include "cmn/ai/director/director.h"
#include "cmn/ai/director/director_init.h"
#include "cmn/ai/director/director_steps.h"
#include "cmn/ai/events/game_events.h"
#include "cmn/ai/fights/fight.h"
#include "cmn/ai/flow/game_flow.h"
#include "cmn/ai/game_setup.h"
#include "cmn/ai/listeners/profile_stats.h"
#include "cmn/ai/listeners/stats_records.h"
#include "cmn/ai/milestone/milestone.h"
#include "cmn/ai/lessons/narrator.h"
#include "cmn/ai/practice/practice.h"
#include "cmn/ai/roles/roles.h"
#include "cmn/ai/director/director_scripts.h"
#include "cmn/ai/skaters/skaters.h"
#include "cmn/ai/locomotion/locomotion.h"
#include "cmn/ai/tactician/tactician.h"
#include "cmn/ai/teams/teams.h"
#include "cmn/ai/usercontrols/user_aim.h"
#include "cmn/feng_support/ingame_menus.h"
#include "cmn/feng_support/overlay_system.h"
#include "geomlib/core/geomlib.h"
#include "geomlib/groups/collision_groups.h"
#include "lib/cmn/render_qxgl/render.h"
#include "net/play/sync/match_checks.h"
#include "physics/physics_engine.h"
#include "platform/app/frontend.h"
#include "platform/events/event_dispatcher.h"
#include "platform/files/fileloc.h"
#include "platform/input/input_pace.h"
#include "platform/memory/memory.h"
#include "platform/runtime/print.h"
#include "platform/runtime/synctask.h"
#include "platform/settings/settings.h"
#include "cmn/render_qxgl/render_scene.h"
#include "cmn/storyteller2/story_teller.h"
#include "replay/replay_manager.h"

namespace {

void endNewMatch() {
  STATS_PrintRecords();
  if (g_GameSetup.data.saveKind == GAMESETUP_NEW_MATCH) PROFILE_WriteAll();
}

void releaseAnimation() {
  TACTICIAN_ClearAll();
  SKEL_ReleaseAll();
  UnloadHandAnimBanks();
  UnloadFacialExprBanks();
  UnloadPlayerBanks();
  ANIM_HeapShutdown();
  QXGLAnimationBuffer_Release();
}

void stopInput() {
  if (!INPUTPACE_isstopped()) g_InputPace.stop();
  DIR_WaitForMainWindow();
}

void releaseLibraries() {
  FILELOC_setarchive(nullptr);
  // The collision templates and groups hold geometry-library shapes and a
  // block of the heap released below.
  COLLIDE_FreeModels();
  if (GEOMLIB::CGeomLib* library = GEOMLIB::GeomLib()) library->Shutdown();
  CRender::Shutdown();
  tPhysicsEngine::Shutdown();
  CNSMem::Release(2);
}

const DirectorStep kShutdownSteps[DIR_SHUTDOWN_STEPS] = {
    {"PROFILE_WriteAll", endNewMatch},
    {"ReplayManager::Shutdown",
     [] {
       // The stories give their replay pins back while the recorder holds them.
       CStoryTeller::Shutdown();
       CM_Shutdown();
       ReplayManager::Shutdown();
       RENDER_ClearDebugFont();
       RENDER_Shutdown();
     }},
    {"DEKETREE_Free",
     [] {
       DEKETREE_Free();
       // The role tables go with the deke tree.
       ROLE_FreeAll();
     }},
    {"LOCO_FreePool",
     [] {
       CHOREO_Destroy();
       LOCO_FreePool();
       // The menus' command queue lives in the match's memory: it goes before that memory does.
       GMShutdownMENU();
     }},
    {"INPUTPACE_reset",
     [] {
       INPUTPACE_reset();
       FIGHT_Reset();
     }},
    {"CZYVComm::IsConnected", NETSYNC_MatchEnd},
    {"SCRIPTS_Shutdown",
     [] {
       DIR_ShutdownScripts();
       CSongInfo::SetSongMode(0);
     }},
    {"EVShutdown",
     [] {
       AUDIO_ShutdownGameAudio();
       // Faces and hands take their event handlers away while the dispatcher lives.
       ANIM_ShutdownMatch();
       EVDisable();
       EVShutdown();
     }},
    {"DIR_EndMatch", DIR_EndMatch},
    {"SKEL_ReleaseAll", releaseAnimation},
    {"Milestone_Destroy", Milestone_Destroy},
    {"DIR_WaitForMainWindow", stopInput},
    {"OverlaySystem::Destroy", OverlaySystem::Destroy},
    {"SETTINGS_save",
     [] {
       if (g_GameSetup.data.saveKind == GAMESETUP_HIGHLIGHT) SETTINGS_save(&g_Settings);
     }},
    {"FEHOST_seteventarg",
     [] {
       if (g_GameSetup.data.saveKind == GAMESETUP_SAVED_MATCH) FEHOST_seteventarg("");
     }},
    {"AI_ShutdownObjects",
     [] {
       LESSON_FreeObject();
       AI_ShutdownObjects();
       GAMEFLOW_FreeTimers();
     }},
    {"tPhysicsEngine::Shutdown", releaseLibraries},
};

const DirectorStep kEndMatchSteps[DIR_END_MATCH_STEPS] = {
    {"PCLD_FreePairs", PCLD_FreePairs},
    {"PRACTICE_Destroy", PRACTICE_Destroy},
    {"LESSON_FreeNarrator", LESSON_FreeNarrator},
    {"SKATER_FreeRecords", SKATER_FreeRecords},
    {"COACH_DestroyTeams", COACH_DestroyTeams},
    {"FIGHT_Free", FIGHT_Free},
    {"EVENTS_Shutdown", EVENTS_Shutdown},
    {"SHOOT_FreeSetup", SHOOT_FreeSetup},
    {"GOALIESAVE_FreeTables", GOALIESAVE_FreeTables},
    {"USERAIM_FreeCheckData", USERAIM_FreeCheckData},
};

}  // namespace

void DIR_ShutdownMatch() {
  PRINT_print(PRINT_GENERAL, "DIR_ShutdownMatch - after %d frames\n", DIR_FrameCount());
  for (const DirectorStep& step : kShutdownSteps) {
    DIR_RunSteps(&step, 1);
    SYNCTASK_run(0);
    std::printf("** DIR_ShutdownMatch: %s\n", step.name);
    std::fflush(stdout);
  }
}

void DIR_EndMatch() { DIR_RunSteps(kEndMatchSteps); }
