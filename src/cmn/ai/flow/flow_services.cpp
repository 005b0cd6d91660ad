#include "cmn/ai/flow/flow_services.h"

#include "audio/game_audio.h"
#include "cmn/ai/fight.h"
#include "cmn/ai/flow/game_flow.h"
#include "cmn/ai/game_setup.h"
#include "cmn/ai/line_change.h"
#include "cmn/ai/state/match_state.h"
#include "cmn/feng_support/ingame_menus.h"
#include "cmn/storyteller2/story_teller.h"
#include "platform/app/ctrl.h"

namespace {
constexpr int kStepMilliseconds = 25;
constexpr uint32_t kManualLineChange = 1;

FlowServices defaults;
FlowServices* installed = nullptr;
}  // namespace

void FlowServices::StoryResetPlay() { CStoryTeller::ResetPlay(); }

void FlowServices::StoryReplayClear() { CStoryReplay::Clear(); }

void FlowServices::MenuOpenSideMenu(int side) { GMOpenSideMenu(side); }

void FlowServices::MenuPostMode(int mode) { GMPostMenuMode(mode); }

bool FlowServices::SideIsManual(int side) {
  uint32_t lineChange = (g_GameSetup.data.teamSettings[side == 1 ? 1 : 0] >> 8) & 3;
  return CTRL_padside(side) > 0 && lineChange == kManualLineChange;
}

void FlowServices::AudioSetMasterLevel(int level) { AUDIO_SetMasterLevel(level); }

bool FlowServices::FightIsActive() { return FIGHT_IsActive(); }

// The line changes choose no line yet: the team keeps its current line (line
// 0 before the first). Setting a line closes that side's menu.
void FlowServices::LinechgSelectAndSetLine(int team) {
  int line = LINECHG_CurrentLine(team);
  LINECHG_SetLine(team, line < 0 ? 0 : line, 0);
  GAMEFLOW_CloseSideMenu(team);
}

// Counted in AI frames of 25 ms, so that every peer times the menus alike.
uint32_t FlowServices::TimerMilliseconds() { return static_cast<uint32_t>(g_AD.aiFrame) * kStepMilliseconds; }

FlowServices& FLOW_Services() { return installed ? *installed : defaults; }

void FLOW_SetServices(FlowServices* services) { installed = services; }
