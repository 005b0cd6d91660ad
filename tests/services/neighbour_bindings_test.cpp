// Every name the overlays, menus, stories and game audio call on the match
// resolves to exactly one owner: the link-time table written from the
// binding table of docs/ARCHITECTURE.md takes the address of every owner (a
// missing definition fails the link, an ambiguous one the compile), and the
// table holds each name once, no more and no fewer than the names typed below.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "neighbour_bindings.h"

namespace {

// The names these services are called by, typed from their callers' list.
const char* const kServiceNames[] = {
    "AI_DistSq",
    "AI_IsPlayLive",
    "AI_IsPlayStopped",
    "AI_MirrorValueBySide",
    "AI_Random",
    "ANIM_CreateLoadPlayers",
    "ANIM_CreatePartSet",
    "ANIM_DestroyLoadPlayers",
    "ANIM_DestroyPartSet",
    "ANIM_HeapInit",
    "ANIM_HeapShutdown",
    "ANIM_SetPlayerAnimPaused",
    "AUDIO_PendingStatCue",
    "AUDIO_PositionToPanVolume",
    "AUDIO_PostSoundEvent",
    "AUDIO_SetListener",
    "CAIObject::IsInAnimSets",
    "CAIObject::IsPlayerStateBusy",
    "CAnimPartList::GetPart",
    "CAutoReplayManager",
    "CAutoReplayManager::EndReplay",
    "CAutoReplayManager::Start",
    "CAutoReplayManager_Get",
    "CDirScriptSlot",
    "CDirScriptSlot::Find",
    "CDirScriptSlot::Start",
    "CDirScriptSlot::Stop",
    "CGameExecutorManager::GetExecutor",
    "CLOCK_GetMinSec",
    "CLOCK_GetMinutes",
    "CLOCK_GetPeriod",
    "CLOCK_GetPeriodLength",
    "CLOCK_GetReplayMinSec",
    "CLOCK_GetReplayMinutes",
    "CLOCK_GetReplaySecondFraction",
    "CLOCK_GetSeconds",
    "CLOCK_GetTenths",
    "CLOCK_InFirstMinute",
    "CLOCK_IsCountingDown",
    "CLOCK_IsStopped",
    "CM_EnterMenuState",
    "CM_GetCameraMatrix",
    "CM_LeaveMenuState",
    "CM_MarkUserCameraChanged",
    "CM_SetCameraOption",
    "CM_SetPendingCamera",
    "CM_SetUserCamera",
    "CM_SetUserCameraAngle",
    "CM_SetUserCameraDistance",
    "CM_SetUserCameraMode",
    "CM_SetUserCameraState",
    "CM_Update",
    "CM_UserCameraControl",
    "CMasterOverlayPackage::HideMessageText",
    "CMasterOverlayPackage::ShowMessageText",
    "COverlayManager::Update",
    "CTaskScheduler::AddTask",
    "CTaskScheduler::RemoveTask",
    "CameraStateWord",
    "ClockStoppedFlag",
    "Coach",
    "Coach::GetGoalie",
    "Coach::GetPlayer",
    "Coach::IsOnFlaggedEnd",
    "CommentaryGate",
    "CrowdCommandPosters",
    "DIR_GameFrame",
    "DIR_GetHighlightPlayer",
    "DIR_GetScriptValue",
    "DIR_HasNoScript",
    "DIR_IsModifierOn",
    "DIR_IsReplaySegment",
    "DIR_IsScriptIdle",
    "DIR_StartScript",
    "DIR_UpdateScript",
    "EVENTS_Init",
    "EventBroadcaster",
    "FACEOFF_GetSpotZ",
    "FIGHT_IsActive",
    "FIGHT_IsEngaged",
    "FIGHT_IsInProgress",
    "GAMEFLOW_CheckSkip",
    "GAMEFLOW_DeferStatCue",
    "GAMEFLOW_GetGoalieChanged",
    "GAMEFLOW_GetMatchFaceoffCount",
    "GAMEFLOW_GetPeriodEndOutcome",
    "GAMEFLOW_GetPeriodFaceoffCount",
    "GAMEFLOW_GetShootoutAttempt",
    "GAMEFLOW_GetShootoutShooter",
    "GAMEFLOW_GetStoppageCause",
    "GAMEFLOW_GetStoppageRecord",
    "GAMEFLOW_IsModeDecided1",
    "GAMEFLOW_IsModeDecided2",
    "GAMEFLOW_IsModeDecided3",
    "GAMEFLOW_IsOutsidePlay",
    "GAMEFLOW_RefreshLocalPlayFlag",
    "GAMEFLOW_Stoppage",
    "GAMEFLOW_WriteProfiles",
    "GAME_GetEndsFlag",
    "GAME_GetFeaturedPlayer",
    "GAME_GetLastPuckToucher",
    "GAME_GetShooterSide",
    "GAME_IsShootout",
    "GAME_IsWhistleBlown",
    "GameEventPayloads",
    "GameSettingsBytes",
    "HINTS_PickRandom",
    "InstantReplayPlayer",
    "LINECHG_CheckManualChange",
    "LINECHG_ExtraAttackerAllowed",
    "LINECHG_GetChangeFlag",
    "LINECHG_ListEligiblePlayers",
    "LINECHG_PrepareLineLists",
    "LINECHG_SelectLine",
    "LINEUP_Build",
    "LINEUP_GetEntry",
    "LINEUP_SetFeatureFlag",
    "LINEUP_SetFeaturedPlayer",
    "LINEUP_SetHitPlayer",
    "MarkedPlayer",
    "MatchSaveFields",
    "MatchSetup",
    "MatchState",
    "MatchStateWords",
    "OverlaySystem::Destroy",
    "PENALTY_GetPowerPlayTime",
    "PLAYER_GetByteRating",
    "PLAYER_GetRating",
    "PLAYER_IsStar",
    "PenaltyBoxList",
    "PenaltyRecords",
    "PendingPenaltyCount",
    "PinnedReplayManager",
    "PlayerMatchStats",
    "PlayerObjectFields",
    "RULES_GetLastRulePlayer",
    "ReleaseVlexIngamePackage",
    "ReplayManager::SetMode",
    "ReplayShot_Hit",
    "ReplayShot_Pair",
    "ReplayShot_Save",
    "ReplayShot_Span",
    "ReplayShot_Stoppage",
    "SAVESTATE_Restore",
    "SAVESTATE_Save",
    "SHOOTOUT_GetAttemptMark",
    "SHOT_GetShooter",
    "SLIDERS_ApplyTeamTuning",
    "SavedGamesList",
    "SimStepCounter",
    "TEAM_CountOffIce",
    "TeamNets",
    "TeamRecord",
    "TeamRunningStats",
    "USERASS_GetTeamController",
    "ZYVBC_BroadcastEvent"};

// The comparison runs both ways: each typed name must count one row, and each row's name must be
// among those typed. A name lacking a row counts 0 and one entered twice counts 2, so both fail
// the same check.
TEST(NeighbourBindings, EveryNameHasExactlyOneRow) {
  std::map<std::string, int> rows;
  // The std::string key compares names by their text, so two rows with equal text add up under one
  // entry. operator[] starts a new entry at 0 before the increment.
  for (const NeighbourBinding& row : NeighbourBindings()) ++rows[row.name];
  // Reading rows[name] for a name without a row inserts it with 0, which EXPECT_EQ then reports.
  // The map grows here, but only by typed names, so the reverse check below isn't disturbed.
  for (const char* name : kServiceNames) EXPECT_EQ(rows[name], 1) << name;
  const std::set<std::string> typed(std::begin(kServiceNames), std::end(kServiceNames));
  // Catches a row whose name was never typed, for example after an owner is added to the table
  // alone. The count plays no part, as the loop above has judged it for the typed names.
  for (const auto& [name, count] : rows) EXPECT_TRUE(typed.count(name)) << name << " is not a service name";
}

// The text in form sorts rows into two groups, and the group decides what address must hold. A row
// that moves from one group to the other needs its form and its address changed together.
TEST(NeighbourBindings, EveryOwnerHereIsBoundAndEveryOtherNamesItsWork) {
  // Rows with these forms must show an owner. The lookup compares text, so spelling and case have
  // to match exactly.
  const std::set<std::string> here = {"real", "least", "view", "record"};
  // Rows with these forms must have no address; the form itself tells where the work belongs.
  const std::set<std::string> elsewhere = {"camera issue", "front end", "game audio", "not yet"};
  for (const NeighbourBinding& row : NeighbourBindings()) {
    if (here.count(row.form)) {
      // Either sign of an owner is enough: a null address with size 8 passes, as does an address
      // with size 0, while null with 0 fails.
      EXPECT_TRUE(row.address != nullptr || row.size > 0) << row.name;
    } else {
      // A form in neither set fails here and is printed with its row, so a new form must be
      // entered in one of the two sets before a row can use it.
      EXPECT_TRUE(elsewhere.count(row.form)) << row.name << ": " << row.form;
      // An address filled in while the form still says "not yet" fails here. The size isn't looked
      // at in this branch.
      EXPECT_EQ(row.address, nullptr) << row.name;
    }
  }
}

}  // namespace
