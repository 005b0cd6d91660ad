/*
 * Holds the function lists of the automation interfaces and turns them into dispatch ids and
 * member tables. The lists give a name and a kind per function, and kInterfaces ties them to
 * interface names and, for some, to a base. Ids are not stored: TYPELIB_dispid works them out from
 * a function's place in its list, so the order of entries matters to callers that keep ids.
 * TYPELIB_membertable joins a list with an object's handlers, and TYPELIB_checkmembers compares an
 * object's table with the list. The lists are constant, so the functions can be called in any
 * order.
 */
#include "automation/type_library.h"

#include <cstring>
#include <iterator>

#include "platform/runtime/print.h"

using host::com::DISPID;
using host::com::DispatchObject;

namespace typelib {

namespace {

// An entry's index sets its id, so a function put in the middle moves the ids of those after it. A
// property's put stands straight after its get and shares the get's id: BrowserState at 10 and 11
// has TYPELIB_FIRST_OWN + 10 for both, OnlinGameState at 12 and 13 has + 12, and LoadBrowserSkin
// at 14 has + 14. No function gets + 11. Names are compared exactly, so a handler must spell
// OnlinGameState as it stands here.
const Function kZYVControl[] = {
    {"AudioInterface", G}, {"LeagueServerInterface", G}, {"ExecutorServerInterface", G},
    {"DeviceInterface", G}, {"UtilityInterface", G}, {"CommInterface", G}, {"SetGlobalEventTable", M},
    {"RemoveGlobalEventTable", M}, {"SetLocalEventTable", M}, {"RemoveLocalEventTable", M},
    {"BrowserState", G}, {"BrowserState", P}, {"OnlinGameState", G}, {"OnlinGameState", P},
    {"LoadBrowserSkin", M}, {"SaveBrowserSkin", M}, {"ActiveLanguage", G}, {"ActiveLanguage", P},
    {"GetLocalizedText", M}, {"RestoreGameState", M}, {"Quit", M}, {"DebugPrint", M}, {"TitleComplete", M},
    {"MainLoaded", M}, {"LoadScreenLoaded", M}, {"GetCreditsText", M}, {"GetVersionNum", M},
    {"GetUserDirectory", M}, {"GetTextFile", M}, {"IsDebug", M}, {"IsMainLoaded", M}, {"IsQXSOInstalled", M},
};

// The three names MusicNext, MusicPrev and MusicImport have fixed ids in TYPELIB_dispid, whatever
// their place here. They still take up indices 52 to 54, so UpdateMusicThread at 51 has
// TYPELIB_FIRST_OWN + 51 and SetQXSOSongCallback at 55 has + 55. Taking the three out would move
// the two callback functions down by three.
const Function kZYVAudio[] = {
    {"StartMusic", M}, {"StopMusic", M}, {"GetSongArtist", M}, {"GetSongTitle", M}, {"GetSongAlbum", M},
    {"PlaySFX", M}, {"PlayTransitionSFX", M}, {"PlayToggleSFX", M}, {"PlayMenuHoverSFX", M},
    {"PlayMenuOpenSFX", M}, {"PlayMenuCloseSFX", M}, {"PlayAcceptSFX", M}, {"PlayWarningSFX", M},
    {"PlayTabSelectSFX", M}, {"PlayScrollSFX", M}, {"PlayScrollButtonSFX", M}, {"PlaySpinnerSFX", M},
    {"PlayDropListOpenSFX", M}, {"PlayDropListCloseSFX", M}, {"PlayGridSelectSFX", M}, {"PlayPlayGameSFX", M},
    {"PlayQXSOLoginSFX", M}, {"PlayNavRolloverSFX", M}, {"PlayLeftRightSelectSFX", M},
    {"PlayMessageWaitingSFX", M}, {"PlayMessageWindowOpenSFX", M}, {"PlayMessageSentSFX", M},
    {"PlayNewChatMessageSFX", M}, {"PlayNewBuddyItemSFX", M}, {"PlayDeleteBuddyItemSFX", M},
    {"PlayCreatedGameSFX", M}, {"PlayJoinGameSFX", M}, {"PlayBuyCardsSFX", M}, {"PlaySellCardsSFX", M},
    {"PlayFlipCardSFX", M}, {"PlayDragDropClickSFX", M}, {"PlayDragDropReleaseSFX", M}, {"PlayCancelSFX", M},
    {"PlayLockOpenSFX", M}, {"PlayLockCloseSFX", M}, {"PlayPlayerTradeSFX", M}, {"PlayTypingSFX", M},
    {"PlayButtonClickSFX", M}, {"PlayButtonRolloverSFX", M}, {"PlaySimGameSFX", M},
    {"PlayControllerMoveSFX", M}, {"PlayCrowdChant", M}, {"PlayGoalHorn", M}, {"PlayPeriodHorn", M},
    {"PlayTeamNickname", M}, {"PlayPlayerNickname", M}, {"UpdateMusicThread", M}, {"MusicNext", M},
    {"MusicPrev", M}, {"MusicImport", M}, {"SetQXSOSongCallback", M}, {"ClearQXSOSongCallback", M},
};

// This list is also the base part of IZYVGameData, so a change here reaches the member tables of
// both interfaces. After GetResolutionList at 0 come get and put pairs, each using up two indices
// but one id: Level has TYPELIB_FIRST_OWN + 1 and ClockSpeed + 3. A new property therefore needs
// its two entries side by side, and adding it before the closing methods moves their ids by two.
const Function kZYVSettings[] = {
    {"GetResolutionList", M}, {"Level", G}, {"Level", P}, {"ClockSpeed", G}, {"ClockSpeed", P},
    {"Penalties", G}, {"Penalties", P}, {"Fighting", G}, {"Fighting", P}, {"Offsides", G}, {"Offsides", P},
    {"Icing", G}, {"Icing", P}, {"RealTimePenalties", G}, {"RealTimePenalties", P}, {"TwoLinePass", G},
    {"TwoLinePass", P}, {"Injuries", G}, {"Injuries", P}, {"RefType", G}, {"RefType", P}, {"RinkType", G},
    {"RinkType", P}, {"TieBreak", G}, {"TieBreak", P}, {"MinorPenalty", G}, {"MinorPenalty", P},
    {"UseHero", G}, {"UseHero", P}, {"CameraType", G}, {"CameraType", P}, {"AutoZoom", G}, {"AutoZoom", P},
    {"BreakawayCam", G}, {"BreakawayCam", P}, {"OnPlayCam", G}, {"OnPlayCam", P}, {"ControlIndicator", G},
    {"ControlIndicator", P}, {"AttributeIndicator", G}, {"AttributeIndicator", P}, {"ClockDisplay", G},
    {"ClockDisplay", P}, {"EmotionMeter", G}, {"EmotionMeter", P}, {"ShotMeter", G}, {"ShotMeter", P},
    {"PreGame", G}, {"PreGame", P}, {"SpeedGame", G}, {"SpeedGame", P}, {"PuckShadow", G}, {"PuckShadow", P},
    {"EmotionEffect", G}, {"EmotionEffect", P}, {"GameSpeed", G}, {"GameSpeed", P}, {"BurstLength", G},
    {"BurstLength", P}, {"BurstPercent", G}, {"BurstPercent", P}, {"Fatigue", G}, {"Fatigue", P},
    {"FatigueRecovery", G}, {"FatigueRecovery", P}, {"Aggression", G}, {"Aggression", P},
    {"InjuriesLevel", G}, {"InjuriesLevel", P}, {"HitPower", G}, {"HitPower", P}, {"FallRecovery", G},
    {"FallRecovery", P}, {"ShotBlocking", G}, {"ShotBlocking", P}, {"PassInterceptions", G},
    {"PassInterceptions", P}, {"PassAccuracy", G}, {"PassAccuracy", P}, {"PassSpeed", G}, {"PassSpeed", P},
    {"ShotAccuracy", G}, {"ShotAccuracy", P}, {"PuckElasticity", G}, {"PuckElasticity", P},
    {"PuckFriction", G}, {"PuckFriction", P}, {"RetainPuck", G}, {"RetainPuck", P}, {"GoalieRebounds", G},
    {"GoalieRebounds", P}, {"PuckControl", G}, {"PuckControl", P}, {"FightDifficulty", G},
    {"FightDifficulty", P}, {"Acceleration", G}, {"Acceleration", P}, {"HitDifficulty", G},
    {"HitDifficulty", P}, {"HitstickEffect", G}, {"HitstickEffect", P}, {"PokeEffect", G}, {"PokeEffect", P},
    {"ShotPower", G}, {"ShotPower", P}, {"PassAssist", G}, {"PassAssist", P}, {"SaucerPassSpeed", G},
    {"SaucerPassSpeed", P}, {"PassFrequency", G}, {"PassFrequency", P}, {"DumpSpeed", G}, {"DumpSpeed", P},
    {"SoftDumpHeight", G}, {"SoftDumpHeight", P}, {"SoftDumpSpeed", G}, {"SoftDumpSpeed", P},
    {"DumpHeight", G}, {"DumpHeight", P}, {"DumpFrequency", G}, {"DumpFrequency", P}, {"GlassBreak", G},
    {"GlassBreak", P}, {"PuckGravity", G}, {"PuckGravity", P}, {"HookEffect", G}, {"HookEffect", P},
    {"Resolution", G}, {"Resolution", P}, {"OnPlayerDetail", G}, {"OnPlayerDetail", P},
    {"OffPlayerDetail", G}, {"OffPlayerDetail", P}, {"OnArenaDetail", G}, {"OnArenaDetail", P},
    {"OffArenaDetail", G}, {"OffArenaDetail", P}, {"MusicVolume", G}, {"MusicVolume", P}, {"SFXVolume", G},
    {"SFXVolume", P}, {"CrowdVolume", G}, {"CrowdVolume", P}, {"PlayByPlayVolume", G},
    {"PlayByPlayVolume", P}, {"SpeechVolume", G}, {"SpeechVolume", P}, {"ColorCommentary", G},
    {"ColorCommentary", P}, {"AudioDetail", G}, {"AudioDetail", P}, {"Speakers", G}, {"Speakers", P},
    {"InGameMusic", G}, {"InGameMusic", P}, {"RestoreDefaultRules", M}, {"RestoreDefaultAIOptions", M},
    {"SaveSettings", M},
};

// Numbered from TYPELIB_FIRST_DERIVED because the interface has a base; the settings it takes over
// keep their own numbers. HomeTeam has + 0 for get and put, AwayTeam + 2, and the read-only
// HomeLeague and AwayLeague + 4 and + 5. A property without a put entry uses one index only, so
// giving HomeLeague a put would move the functions after it by one.
const Function kZYVGameData[] = {
    {"HomeTeam", G}, {"HomeTeam", P}, {"AwayTeam", G}, {"AwayTeam", P}, {"HomeLeague", G}, {"AwayLeague", G},
    {"GetLeagueList", M}, {"GetTeamList", M}, {"GetLeagueTeamList", M}, {"GetLeagueTeamListOnline", M},
    {"GetAllStarTeamList", M}, {"GetTeamInfo", M}, {"GetPlayerInfo", M}, {"SwapTeams", M}, {"ReloadTeams", M},
    {"GetSlotControllers", M}, {"SetControllerToSlot", M}, {"RemoveControllerFromSlot", M},
    {"SetSlotLockStatus", M}, {"StartingLine", G}, {"StartingLine", P}, {"LineChange", G}, {"LineChange", P},
    {"ShotAim", G}, {"ShotAim", P}, {"TeamJersey", G}, {"TeamJersey", P}, {"PlayerBias", G},
    {"PlayerBias", P}, {"GoalieBias", G}, {"GoalieBias", P}, {"GetLineInfo", M}, {"GetJerseyNumber", M},
    {"GetJerseyNames", M}, {"GetJerseyLogos", M}, {"IsAllStarGame", M}, {"CanSelectSide", M},
    {"CanAlterSide", M}, {"CanChangeRules", M}, {"GetLineChangeList", M}, {"GetShotAimList", M},
    {"GetKeyPlayers", M}, {"ReadyGame", M}, {"UnReadyGame", M}, {"GetChangeRosterList", M},
    {"ExecuteChangeRoster", M}, {"SetQXSOGameParams", M},
};

// The names ending in Internal are functions of their own with their own ids: LoadLeague is at 1
// and LoadLeagueInternal at 11. The last entry, leagueType, begins with a small letter, and since
// the comparison is case-sensitive a handler named LeagueType would not be joined to it.
const Function kZYVLeagueServer[] = {
    {"CanCreateLeague", M}, {"LoadLeague", M}, {"DeleteLeague", M}, {"CreateLeague", M}, {"JoinLeague", M},
    {"InitLocalLeagueGrid", M}, {"GetLocalSelectedLeagueID", M}, {"ShutdownLocalLeagueGrid", M},
    {"InitOnlineLeagueGrid", M}, {"GetOnlineSelectedLeagueID", M}, {"ShutdownOnlineLeagueGrid", M},
    {"LoadLeagueInternal", M}, {"DeleteLeagueInternal", M}, {"CreateLeagueInternal", M},
    {"JoinLeagueInternal", M}, {"GetLeagueGridLabel", M}, {"LeagueDispatch", G}, {"leagueType", G},
};

// State is the only property here that can be written, and both of its entries have
// TYPELIB_FIRST_OWN + 9. The four Interface entries are gets, so their handlers must be registered
// as G; a handler given as M for the same name does not match.
const Function kZYVLeague[] = {
    {"Load", M}, {"Create", M}, {"Join", M}, {"Restore", M}, {"Delete", M}, {"ManagerInterface", G},
    {"ProviderInterface", G}, {"CreateInterface", G}, {"UpdateInterface", G}, {"State", G}, {"State", P},
};

// All entries are methods, so ids run without gaps from TYPELIB_FIRST_OWN to + 9. GetTeamInfo has
// + 9 here but TYPELIB_FIRST_DERIVED + 11 in IZYVGameData: an id means something only together
// with its interface.
const Function kZYVLeagueUpdate[] = {
    {"EnterUpdate", M}, {"IsInUpdate", M}, {"GetLeagueID", M}, {"GetScheduledGames", M},
    {"GetCheckedOutGames", M}, {"TeamHasPassword", M}, {"AcquireTeam", M}, {"ReleaseTeam", M},
    {"ExitUpdate", M}, {"GetTeamInfo", M},
};

// Base of IZYVSchedLeagueCreate, whose member table starts with these seven functions. Their ids
// count from TYPELIB_FIRST_OWN in both tables, so isOnline is + 6 whether it is reached through
// the base or the derived interface.
const Function kZYVLeagueCreate[] = {
    {"EnterCreate", M}, {"IsInCreate", M}, {"SaveCreatedLeague", M}, {"VerifyTeamSetup", M},
    {"GetLeagueCreationErrorMessage", M}, {"ExitCreate", M}, {"isOnline", M},
};

// These ids start at TYPELIB_FIRST_DERIVED and do not depend on how many functions
// IZYVLeagueCreate has. DraftType at 20 and 21 has + 20, and DispersalType at 22 and 23 has + 22.
// The kind is not always what the name suggests: IsLeagueNameExist and NumSlotsInDivision are
// gets, not methods, and a handler registered as M for either would be passed over.
const Function kZYVSchedLeagueCreate[] = {
    {"CreateLeague", M}, {"InitDraftRosterGrid", M}, {"FillDraftRosterGrid", M}, {"InitFantasyDraft", M},
    {"ExitFantasyDraft", M}, {"AutoFantasyDraftOnePick", M}, {"AutoCompleteFantasyDraft", M},
    {"GetTeamList", M}, {"GetOriginTeamList", M}, {"DraftPlayerToTeam", M}, {"GetPlayersNeeded", M},
    {"GetFantasyDraftTeamPositions", M}, {"SwapFantasyDraftTeamPositions", M}, {"DispersePlayers", M},
    {"GetPlayerPositionList", M}, {"GetSkaterAttributeList", M}, {"GetGoalieAttributeList", M},
    {"FantasyTeamDrafted", G}, {"FantasyDraftRound", G}, {"FantasyDraftNextPick", G}, {"DraftType", G},
    {"DraftType", P}, {"DispersalType", G}, {"DispersalType", P}, {"GetPlayerInfo", M}, {"GetTeamInfo", M},
    {"GetTeamRecord", M}, {"InitPlayerProfileStatsGrid", M}, {"FillPlayerProfileStatsGrid", M}, {"Level", G},
    {"Level", P}, {"ClockSpeed", G}, {"ClockSpeed", P}, {"Penalties", G}, {"Penalties", P}, {"Fighting", G},
    {"Fighting", P}, {"Offsides", G}, {"Offsides", P}, {"Icing", G}, {"Icing", P}, {"TwoLinePass", G},
    {"TwoLinePass", P}, {"Injuries", G}, {"Injuries", P}, {"RefType", G}, {"RefType", P}, {"RinkType", G},
    {"RinkType", P}, {"TieBreak", G}, {"TieBreak", P}, {"PlayoffTieBreak", G}, {"PlayoffTieBreak", P},
    {"MinorPenalty", G}, {"MinorPenalty", P}, {"OTLoss", G}, {"OTLoss", P}, {"UseHero", G}, {"UseHero", P},
    {"SeasonLength", G}, {"SeasonLength", P}, {"Rosters", G}, {"Rosters", P}, {"CPUTrading", G},
    {"CPUTrading", P}, {"ManagerMode", G}, {"ManagerMode", P}, {"PlayoffFormat", G}, {"PlayoffFormat", P},
    {"SimLevel", G}, {"SimLevel", P}, {"LineChanges", G}, {"LineChanges", P}, {"AllstarFormat", G},
    {"AllstarFormat", P}, {"AbortGames", G}, {"AbortGames", P}, {"NumTeams", G}, {"NumTeams", P},
    {"HostNation", G}, {"HostNation", P}, {"RoundRobinLength", G}, {"RoundRobinLength", P}, {"LeagueName", G},
    {"LeagueName", P}, {"HumanControlled", G}, {"HumanControlled", P}, {"HumanControlledInDraft", G},
    {"HumanControlledInDraft", P}, {"UserName", G}, {"UserName", P}, {"UserPassword", G}, {"UserPassword", P},
    {"DivisionCount", G}, {"DivisionNames", G}, {"ConferenceNames", G}, {"NumSlotsInDivision", G},
    {"TeamInSlot", G}, {"TeamInSlot", P}, {"ClearSlot", M}, {"IsTeamInLeague", M}, {"NumHumanTeams", G},
    {"InitTeamsGrid", M}, {"FillTeamsGrid", M}, {"FillHumanControlledTeamsGrid", M}, {"RefreshTeamsGrid", M},
    {"GetSkillLevelList", M}, {"GetSeasonLengthList", M}, {"GetOTLossList", M}, {"GetRosterTypeList", M},
    {"GetTieBreakList", M}, {"GetMinorPenaltyList", M}, {"GetRefTypeList", M}, {"GetRinkTypeList", M},
    {"GetControlTypeList", M}, {"GetPlayoffFormatList", M}, {"GetSimLevelList", M},
    {"GetRoundRobinLengthList", M}, {"GetNumTournamentTeamsList", M}, {"GetHostNationList", M},
    {"GetDraftTypeList", M}, {"GetDispersalTypeList", M}, {"GetAllstarFormatList", M},
    {"IsLeagueNameExist", G}, {"GetLeagueTeamList", M}, {"ReplacedTeamIndex", G}, {"ReplacedTeamIndex", P},
    {"CustomTeamIndex", G}, {"CustomTeamIndex", P}, {"GMCreateInterface", G},
};

// Twelve entries give seven ids, since five properties have both a get and a put: FirstName has +
// 0, LastName + 2, TeamStaff + 4, TeamFacility + 5, OfficeStyle + 6, GMFaceID + 8 and HumanTeam +
// 10, all from TYPELIB_FIRST_OWN.
const Function kZYVGMCreate[] = {
    {"FirstName", G}, {"FirstName", P}, {"LastName", G}, {"LastName", P}, {"TeamStaff", G},
    {"TeamFacility", G}, {"OfficeStyle", G}, {"OfficeStyle", P}, {"GMFaceID", G}, {"GMFaceID", P},
    {"HumanTeam", G}, {"HumanTeam", P},
};

// Base of the elite, scheduled and exhibition managers, so a function added here appears in the
// member tables of all three as well, provided it has a handler or a fallback. Adding it at the
// end leaves existing ids alone, while adding it earlier moves ids that the three share.
// CurrentTeam at 6 and 7 has TYPELIB_FIRST_OWN + 6 and ReportGame has + 8.
const Function kZYVManager[] = {
    {"SaveGameSettings", M}, {"LoadGameSettings", M}, {"Save", M}, {"SettingsInterface", G},
    {"CreatePlayerInterface", G}, {"CreateTeamInterface", G}, {"CurrentTeam", G}, {"CurrentTeam", P},
    {"ReportGame", M}, {"IsInPlayoffs", M}, {"IsElite", M}, {"IsQXSO", M}, {"OffensivePressure", G},
    {"OffensivePressure", P}, {"OffensiveStrategy", G}, {"OffensiveStrategy", P}, {"DefensivePressure", G},
    {"DefensivePressure", P}, {"DefensiveStrategy", G}, {"DefensiveStrategy", P}, {"DefensiveForecheck", G},
    {"DefensiveForecheck", P}, {"PPStrategy", G}, {"PPStrategy", P}, {"PKStrategy", G}, {"PKStrategy", P},
    {"GetOffensiveStrategyList", M}, {"GetOffensiveQuickPlayList", M}, {"GetPPStrategyList", M},
    {"GetPKStrategyList", M}, {"GetDefensiveStrategyList", M}, {"GetDefensiveQuickPlayList", M},
    {"GetDefensiveForecheckList", M}, {"GetStrategyTypeList", M}, {"ResetTeamStrategy", M},
    {"GetAttributeList", M}, {"GetSkaterAttributeList", M}, {"GetGoalieAttributeList", M},
    {"ClearAllLines", M}, {"BestLines", M}, {"AutoFillLines", M}, {"CheckLinesAreValid", M}, {"LineEntry", M},
    {"ChangeLineEntry", M}, {"ClearLineEntry", M}, {"SwapLineEntry", M}, {"InitEditLinesRosterGrid", M},
    {"FillEditLinesRosterGrid", M}, {"FillEditUndressedRosterGrid", M}, {"GetIsDressedList", M},
    {"GetAvailableJerseyNumberList", M}, {"GetCaptaincyList", M}, {"EditLinesSetDressed", M},
    {"EditLinesSetJerseyNumber", M}, {"EditLinesSetCaptaincy", M}, {"SaveViewRosterStatsGrid", M},
    {"InitRosterGrid", M}, {"FillRosterGrid", M}, {"RefreshRosterGrid", M}, {"GetTeamRosterStatus", M},
    {"InitPlayerProfileStatsGrid", M}, {"FillPlayerProfileStatsGrid", M}, {"GetCameraTypeList", M},
    {"GetControlIndicatorList", M}, {"InitTeamStatsGrid", M}, {"FillTeamStatsGrid", M},
    {"RefreshTeamStatsGrid", M}, {"SaveTeamStatsGrid", M}, {"InitPlayerStatsGrid", M},
    {"FillPlayerStatsGrid", M}, {"RefreshPlayerStatsGrid", M}, {"SavePlayerStatsGrid", M},
    {"GetLeagueViewList", M}, {"GetConfDivList", M}, {"GetPlayerStatsTypeList", M}, {"GetStatsModeList", M},
    {"GetAggregateTeamOptionsList", M}, {"GetTeamList", M}, {"GetManageableTeamList", M},
    {"GetPlayerStatsTeamList", M}, {"GetRefTypeList", M}, {"GetRinkTypeList", M},
    {"GetPlayerPositionList", M}, {"GetPlayoffFormatList", M}, {"GetSimLevelList", M}, {"GetTieBreakList", M},
    {"GetMinorPenaltyList", M}, {"GetSkillLevelList", M}, {"GetPlayerFullName", M}, {"GetPlayerShortName", M},
    {"GetPlayerInfo", M}, {"GetPlayerInfoEx", M}, {"GetPlayerRosterInfo", M}, {"GetRosterID", M},
    {"GetTeamFullName", M}, {"GetTeamShortName", M}, {"GetTeamAbbreviation", M}, {"GetTeamOverall", M},
    {"GetTeamPerformance", M}, {"GetTeamInfo", M}, {"GetTeamInfoEx", M}, {"TeamCanTrade", M},
    {"GetTradeCreatorTeamList", M}, {"GetTradePartnerTeamList", M}, {"ProposeTrade", M},
    {"InitTradeRosterGrid", M}, {"FillTradeRosterGrid", M}, {"FillTradeGridPlayerRow", M},
    {"FillTradeGridDraftRow", M}, {"GetPlayerTypeList", M}, {"GetAllstarFormatList", M},
};

// Most properties come as pairs, but Salary, RenderState, IsBigHitter, IsBigShooter and IsSniper
// have a get only, so a put handler for one of them would be left out of the member table. The
// names position and team are written with small letters and must be matched that way. EditMode,
// at 11 and 12, has TYPELIB_FIRST_OWN + 11.
const Function kZYVCreatePlayer[] = {
    {"Enter", M}, {"Exit", M}, {"Save", M}, {"Reset", M}, {"Delete", M}, {"GetDeleteErrorMessage", M},
    {"Import", M}, {"Export", M}, {"Edit", M}, {"Clone", M}, {"FindPlayerIDByName", M}, {"EditMode", G},
    {"EditMode", P}, {"IsPlayerOnWaivers", M}, {"IsEditing", M}, {"InitImportPlayersGrid", M},
    {"FillImportPlayersGrid", M}, {"RefreshImportPlayersGrid", M}, {"GetImportPlayerInfo", M},
    {"InitCreatedPlayersGrid", M}, {"FillCreatedPlayersGrid", M}, {"RefreshCreatedPlayersGrid", M},
    {"InitHWND", M}, {"RenderState", G}, {"ViewHeadshot", M}, {"UpdateModel", M},
    {"GetCreatePlayerViewList", M}, {"GetPrefabNamesList", M}, {"GetHandednessList", M},
    {"GetCountryList", M}, {"GetDOBDayList", M}, {"GetDOBMonthList", M}, {"GetDOBYearList", M},
    {"GetTeamList", M}, {"GetExperienceList", M}, {"GetShotPreferenceList", M}, {"GetPositionList", M},
    {"GetJerseyNumberList", M}, {"SkinTone", G}, {"SkinTone", P}, {"Hair", G}, {"Hair", P}, {"EyeShape", G},
    {"EyeShape", P}, {"Nose", G}, {"Nose", P}, {"Lips", G}, {"Lips", P}, {"EyeBrow", G}, {"EyeBrow", P},
    {"FacialHair", G}, {"FacialHair", P}, {"EyeBall", G}, {"EyeBall", P}, {"EyeWear", G}, {"EyeWear", P},
    {"NosePatch", G}, {"NosePatch", P}, {"FirstName", G}, {"FirstName", P}, {"LastName", G}, {"LastName", P},
    {"Handedness", G}, {"Handedness", P}, {"Country", G}, {"Country", P}, {"Birthplace", G},
    {"Birthplace", P}, {"DOBYear", G}, {"DOBYear", P}, {"DOBMonth", G}, {"DOBMonth", P}, {"DOBDay", G},
    {"DOBDay", P}, {"Salary", G}, {"Height", G}, {"Height", P}, {"GetHeightString", M}, {"Weight", G},
    {"Weight", P}, {"GetWeightString", M}, {"JerseyNumber", G}, {"JerseyNumber", P}, {"position", G},
    {"position", P}, {"team", G}, {"team", P}, {"Experience", G}, {"Experience", P}, {"StarPlayer", G},
    {"StarPlayer", P}, {"Speed", G}, {"Speed", P}, {"Strength", G}, {"Strength", P}, {"Endurance", G},
    {"Endurance", P}, {"Control", G}, {"Control", P}, {"Offense", G}, {"Offense", P}, {"Defense", G},
    {"Defense", P}, {"Overall", G}, {"Overall", P}, {"GoalieSpeed", G}, {"GoalieSpeed", P}, {"GloveLow", G},
    {"GloveLow", P}, {"GloveHigh", G}, {"GloveHigh", P}, {"StickLow", G}, {"StickLow", P}, {"StickHigh", G},
    {"StickHigh", P}, {"FiveHole", G}, {"FiveHole", P}, {"GoaliePotential", G}, {"GoaliePotential", P},
    {"GoalieAgility", G}, {"GoalieAgility", P}, {"Consistency", G}, {"Consistency", P},
    {"GoalieEndurance", G}, {"GoalieEndurance", P}, {"Breakaway", G}, {"Breakaway", P}, {"ReboundControl", G},
    {"ReboundControl", P}, {"MaskType", G}, {"MaskType", P}, {"Equipment", G}, {"Equipment", P},
    {"GetEquipmentList", M}, {"GoalieEquipment", G}, {"GoalieEquipment", P}, {"GetGoalieEquipmentList", M},
    {"HeadType", G}, {"HeadType", P}, {"GetHeadTypeList", M}, {"PlayStyle", G}, {"PlayStyle", P},
    {"GetPlayStyleList", M}, {"NickName", G}, {"NickName", P}, {"PBPIndex", G}, {"PBPIndex", P},
    {"GetNickNameList", M}, {"Visor", G}, {"Visor", P}, {"IsBigHitter", G}, {"IsBigShooter", G},
    {"IsSniper", G}, {"Passing", G}, {"Passing", P}, {"SkatingSpeed", G}, {"SkatingSpeed", P}, {"Agility", G},
    {"Agility", P}, {"SkaterPotential", G}, {"SkaterPotential", P}, {"HeroRating", G}, {"HeroRating", P},
    {"SkatingEndurance", G}, {"SkatingEndurance", P}, {"ShotPower", G}, {"ShotPower", P}, {"ShotAccuracy", G},
    {"ShotAccuracy", P}, {"DekingAbility", G}, {"DekingAbility", P}, {"PuckControl", G}, {"PuckControl", P},
    {"Faceoffs", G}, {"Faceoffs", P}, {"Fighting", G}, {"Fighting", P}, {"OffenseDefense", G},
    {"OffenseDefense", P}, {"Checking", G}, {"Checking", P}, {"ShotPreference", G}, {"ShotPreference", P},
    {"PassShoot", G}, {"PassShoot", P}, {"PassCarry", G}, {"PassCarry", P}, {"ResistInjury", G},
    {"ResistInjury", P}, {"Toughness", G}, {"Toughness", P}, {"Acceleration", G}, {"Acceleration", P},
    {"Balance", G}, {"Balance", P}, {"Aggression", G}, {"Aggression", P}, {"ResistPenalties", G},
    {"ResistPenalties", P},
};

// Close to the player list but not in step with it: there is no Reset here, so the entries after
// Save stand one place earlier. EditMode has TYPELIB_FIRST_OWN + 10 against + 11 for players,
// which is why ids cannot be carried from one interface to the other.
const Function kZYVCreateTeam[] = {
    {"Enter", M}, {"Exit", M}, {"Save", M}, {"Delete", M}, {"GetDeleteErrorMessage", M}, {"Import", M},
    {"Export", M}, {"Edit", M}, {"Clone", M}, {"FindTeamIDByName", M}, {"EditMode", G}, {"EditMode", P},
    {"IsEditing", M}, {"InitImportTeamsGrid", M}, {"FillImportTeamsGrid", M}, {"RefreshImportTeamsGrid", M},
    {"GetImportTeamInfo", M}, {"InitCreatedTeamsGrid", M}, {"FillCreatedTeamsGrid", M},
    {"RefreshCreatedTeamsGrid", M}, {"GetCreateTeamViewList", M}, {"GetCountryList", M}, {"GetCityList", M},
    {"GetTeamList", M}, {"GetNickNameList", M}, {"GetChantList", M}, {"GetGoalHornList", M},
    {"GetPeriodHornList", M}, {"TeamString", G}, {"TeamString", P}, {"TeamData", G}, {"TeamData", P},
    {"InitLeagueRosterGrid", M}, {"FillLeagueRosterGrid", M}, {"FillCustomRosterGrid", M},
    {"AddPlayerToCustomTeam", M}, {"GetCustomTeamAddErrorMessage", M}, {"RemovePlayerFromCustomTeam", M},
    {"GetTeamRosterStatus", M}, {"GetSkaterAttributeList", M}, {"GetGoalieAttributeList", M},
};

// The member table for this interface holds the functions of IZYVManager first and then these
// five, numbered TYPELIB_FIRST_DERIVED + 0 to + 4.
const Function kZYVEliteManager[] = {
    {"SetEliteTeam", M}, {"GetEliteTeam", M}, {"GetEliteTeamError", M}, {"IsEliteTeamValid", M},
    {"InvalidateEliteTeam", M},
};

// Shares its id range with the other interfaces derived from IZYVManager: TYPELIB_FIRST_DERIVED +
// 0 is CPUTrading here, SetEliteTeam in IZYVEliteManager and InitViewHighlightsGrid in
// IZYVExhManager. A caller must know which manager it holds before it uses a derived id. Six get
// and put pairs fill indices 0 to 11, so the first read-only property, CurrentYear, has + 12.
const Function kZYVSchedManager[] = {
    {"CPUTrading", G}, {"CPUTrading", P}, {"PlayoffFormat", G}, {"PlayoffFormat", P}, {"SimLevel", G},
    {"SimLevel", P}, {"LineChanges", G}, {"LineChanges", P}, {"AllstarFormat", G}, {"AllstarFormat", P},
    {"AbortGames", G}, {"AbortGames", P}, {"CurrentYear", G}, {"CurrentMonth", G}, {"CurrentDay", G},
    {"isOnline", M}, {"IsCommissioner", M}, {"IsZYV", M}, {"IsScheduleComplete", M}, {"IsScheduleStarted", M},
    {"IsPostSeasonComplete", M}, {"GetNextSeasonValidity", M}, {"InSignFreeAgents", M}, {"InRookieDraft", M},
    {"GetTeamConf", M}, {"GetTeamDiv", M}, {"GetNextGame", M}, {"GetLastGameID", M}, {"IsValidNextGame", M},
    {"HasUserGame", M}, {"IsOnlineNextGame", M}, {"GetPlayoffSlotInfo", M}, {"GetWinners", M},
    {"EnterCentral", M}, {"IsInCentral", M}, {"ExitCentral", M}, {"GetGameLineScore", M},
    {"GetGameBoxScore", M}, {"GetMiniGameBoxScore", M}, {"SimNextGame", M}, {"GetCurrentDateIndex", M},
    {"GetFinalDateIndex", M}, {"GetDateFromDateIndex", M}, {"GetNumericDateFromDateIndex", M},
    {"InitSimTeamGrid", M}, {"FillSimTeamGrid", M}, {"SimToDateIndex", M}, {"SimToDate", M}, {"SimRound", M},
    {"SimStop", M}, {"SimContinue", M}, {"GetNextIMSReport", M}, {"GetTradeFilterList", M},
    {"GetNextTradeReport", M}, {"InitScoringLeadersGrid", M}, {"FillScoringLeadersGrid", M},
    {"InitCentralTeamStandingsGrid", M}, {"FillCentralTeamStandingsGrid", M}, {"InitTeamStandingsGrid", M},
    {"FillTeamStandingsGrid", M}, {"RefreshTeamStandingsGrid", M}, {"IsTradePending", M},
    {"GetTradePending", M}, {"AcceptTradePending", M}, {"RejectTradePending", M},
    {"GetDraftPickShortDescription", M}, {"GetTradeOffered", M}, {"GetTeamReport", M},
    {"GetTradeDeadlineDateIndex", M}, {"GetCalendarMonthList", M}, {"GetCalendarEntries", M},
    {"GetTeamRecord", M}, {"GetDayGameResults", M}, {"GetAwardList", M}, {"GetPlayerAwardInfo", M},
    {"GetTeamAwardInfo", M}, {"GetRookieDraftTeamPositions", M}, {"InitDraftRosterGrid", M},
    {"FillDraftRosterGrid", M}, {"InitRookieDraft", M}, {"DraftRookieToTeam", M},
    {"AutoRookieDraftOnePick", M}, {"AutoCompleteRookieDraft", M}, {"GetPlayersNeeded", M},
    {"RookieDraftNextPick", G}, {"RookieDraftRound", G}, {"HumanControlledInDraft", G},
    {"HumanControlledInDraft", P}, {"InitSignFreeAgents", M}, {"GetFreeAgentsInTalk", M},
    {"RemoveFreeAgentFromTalk", M}, {"AddFreeAgentToTalk", M}, {"SignFreeAgents", M},
    {"InitFreeAgentsRosterGrid", M}, {"FillFreeAgentsRosterGrid", M}, {"CompleteSignFreeAgents", M},
    {"CanSignFreeAgent", M}, {"HumanControlled", G}, {"HumanControlled", P}, {"UserName", G}, {"UserName", P},
    {"UserPassword", G}, {"UserPassword", P}, {"NumHumanTeams", G}, {"GetControlTypeList", M},
    {"GetPlayoffRound", M}, {"IsRoundValid", M}, {"HasSavedGame", M}, {"LoadSavedGame", M},
    {"IsTeamInPlayoff", M}, {"GetTicker", M}, {"GetNews", M}, {"GMManagerInterface", G},
};

// Has no base, so it counts from TYPELIB_FIRST_OWN and takes over nothing from IZYVManager.
// FirstName, LastName and OfficeStyle are gets only, unlike in IZYVGMCreate, where they can be
// written too. IntendedUpgrade at 11 and 12 has + 11, and ExecuteUpgrades after it has + 13.
const Function kZYVGMManager[] = {
    {"UserTeam", G}, {"LastName", G}, {"FirstName", G}, {"OfficeStyle", G}, {"YearsInLeague", G},
    {"GMRating", G}, {"GMFace", G}, {"GetRetirementGift", M}, {"Level", G}, {"TeamGMLevel", G}, {"Points", G},
    {"IntendedUpgrade", G}, {"IntendedUpgrade", P}, {"ExecuteUpgrades", M}, {"OfficeLevel", G},
    {"PracticeType", G}, {"PracticeType", P}, {"InitPlayerContractGrid", M}, {"FillPlayerContractGrid", M},
    {"GetPlayerAsk", M}, {"OfferContract", M}, {"TotalSalary", G}, {"AutoSignAllUnsignedContracts", M},
    {"RemoveAllUnsignedContracts", M}, {"AutoSignUnsignedDraftPicks", M}, {"RemoveAllUnsignedDraftPicks", M},
    {"GetGMRankings", M}, {"InitGMRankingsGrid", M}, {"FillGMRankingsGrid", M}, {"InitFreeAgentGrid", M},
    {"FillFreeAgentGrid", M}, {"GetFreeAgentAsk", M}, {"SignFreeAgent", M}, {"ReleaseToFreeAgent", M},
    {"GetSalaryList", M}, {"EnterRookieDraft", M}, {"ExitRookieDraft", M}, {"InitRookieGrid", M},
    {"FillRookieGrid", M}, {"SignRookie", M}, {"RookieDraftRound", G}, {"RookieDraftInfo", M},
    {"AutoRookieDraft", M}, {"AutoRookiePickOne", M}, {"RefreshScoutingReport", M}, {"GetFinancial", M},
    {"GetTeamFinancial", M}, {"EnterTVContract", M}, {"ExitTVContract", M}, {"GetTVContract", M},
    {"GetTeamRatings", M}, {"GetPositionInConference", M}, {"InitProgressGrid", M}, {"FillProgressGrid", M},
    {"RefreshProgressGrid", M}, {"GetNextOpponent", M},
};

// The two properties stand last, at 13 to 16, so CustomTeamNickName has TYPELIB_FIRST_DERIVED + 13
// and CustomTeamCity + 15. A method added after them gets + 17 and disturbs no existing id.
const Function kZYVExhManager[] = {
    {"InitViewHighlightsGrid", M}, {"FillViewHighlightsGrid", M}, {"RefreshViewHighlightsGrid", M},
    {"LoadHighlight", M}, {"DeleteHighlight", M}, {"LoadDemo", M}, {"GetCustomTeamList", M},
    {"InitLeagueRosterGrid", M}, {"FillLeagueRosterGrid", M}, {"AddPlayerToCustomTeam", M},
    {"GetCustomTeamAddErrorMessage", M}, {"RemovePlayerFromCustomTeam", M}, {"GetCustomTeamCityList", M},
    {"CustomTeamNickName", G}, {"CustomTeamNickName", P}, {"CustomTeamCity", G}, {"CustomTeamCity", P},
};

// SetupProvider builds its member table from this list and gives no fallback, so a function added
// here stays unreachable on that object until a handler with the same name and kind is added
// there. The ids run from TYPELIB_FIRST_OWN for GameDataInterface to + 5 for ExitSetup.
const Function kZYVProvider[] = {
    {"GameDataInterface", G}, {"GleanDataInterface", G}, {"EnterSetup", M}, {"IsInSetup", M},
    {"IsOnlineSetup", M}, {"ExitSetup", M},
};

// A single function on top of IZYVProvider: SetTeamSide has TYPELIB_FIRST_DERIVED + 0, and the six
// provider functions come before it in the member table.
const Function kZYVMatchProvider[] = {
    {"SetTeamSide", M},
};

// ExecutorDispatch is a get at index 2, so it has TYPELIB_FIRST_OWN + 2 and needs a G handler.
const Function kZYVExecutorServer[] = {
    {"LoadExecutor", M}, {"LoadExecutorInternal", M}, {"ExecutorDispatch", G},
};

const Function kZYVExecutor[] = {
    {"ExecuteGame", M}, {"GameStatInterface", G},
};

// Methods only, so index and id offset are the same throughout, from GetInputDevices at + 0 to
// StopDevicePoll at + 8.
const Function kZYVDevice[] = {
    {"GetInputDevices", M}, {"GetInputDeviceConfig", M}, {"DefaultInputDeviceConfig", M},
    {"SaveInputDeviceConfig", M}, {"ConfigureInputDeviceItem", M}, {"CancelConfigureInputDevice", M},
    {"StartDevicePoll", M}, {"GetDevicePoll", M}, {"StopDevicePoll", M},
};

// ChatName comes first as a pair, so both entries have TYPELIB_FIRST_OWN + 0 and InitGameChat has
// + 2. CommType at 7 and 8 has + 7, and GetCommTypeList has + 9.
const Function kZYVComm[] = {
    {"ChatName", G}, {"ChatName", P}, {"InitGameChat", M}, {"SendGameChat", M}, {"GetGameChat", M},
    {"GetGameChatUsers", M}, {"ShutdownGameChat", M}, {"CommType", G}, {"CommType", P},
    {"GetCommTypeList", M}, {"GetPlayerRangeMin", M}, {"GetPlayerRangeMax", M}, {"CreateGame", M},
    {"CreateLeagueGame", M}, {"CreateCommissioner", M}, {"JoinServer", M}, {"FindAndJoinServer", M},
    {"CancelJoinServer", M}, {"ConnectionType", G}, {"ConnectionType", P}, {"InitServerGrid", M},
    {"RefreshServerGrid", M}, {"JoinSelectedServer", M}, {"ShutdownServerGrid", M}, {"IsCommAvailable", M},
    {"JoinError", M}, {"GetLocalIPAddress", M}, {"GetLastIPAddress", M}, {"GetLastPhoneNumber", M},
    {"MyPlayerID", G}, {"MyPlayerID", P}, {"OpponentPlayerID", G}, {"OpponentPlayerID", P}, {"IsGameHost", G},
    {"IsGameHost", P}, {"InitGameReporter", M}, {"PurgeGameReporter", M}, {"ReportNoStart", M},
};

// A base is given by name and looked up when a member table is built, so it may stand before or
// after the interfaces that use it. The name must match an entry exactly; otherwise the base adds
// no functions and no message is printed. A chain of bases must come to an end, because
// TYPELIB_membertable follows it by recursion. Entries with a null list have a count of 0, which
// keeps the loops from touching the pointer.
const Interface kInterfaces[] = {
    {"IZYVControl", nullptr, true, kZYVControl, std::size(kZYVControl)},
    {"IZYVAudio", nullptr, true, kZYVAudio, std::size(kZYVAudio)},
    {"IZYVSettings", nullptr, true, kZYVSettings, std::size(kZYVSettings)},
    {"IZYVGameData", "IZYVSettings", true, kZYVGameData, std::size(kZYVGameData)},
    {"IZYVGleanData", nullptr, false, nullptr, 0},
    {"IZYVLeagueServer", nullptr, true, kZYVLeagueServer, std::size(kZYVLeagueServer)},
    {"IZYVLeague", nullptr, true, kZYVLeague, std::size(kZYVLeague)},
    {"IZYVLeagueUpdate", nullptr, false, kZYVLeagueUpdate, std::size(kZYVLeagueUpdate)},
    {"IZYVGameStat", nullptr, false, nullptr, 0},
    {"IZYVLeagueCreate", nullptr, false, kZYVLeagueCreate, std::size(kZYVLeagueCreate)},
    {"IZYVSchedLeagueCreate", "IZYVLeagueCreate", false, kZYVSchedLeagueCreate, std::size(kZYVSchedLeagueCreate)},
    {"IZYVGMCreate", nullptr, false, kZYVGMCreate, std::size(kZYVGMCreate)},
    {"IZYVManager", nullptr, true, kZYVManager, std::size(kZYVManager)},
    {"IZYVCreatePlayer", nullptr, true, kZYVCreatePlayer, std::size(kZYVCreatePlayer)},
    {"IZYVCreateTeam", nullptr, true, kZYVCreateTeam, std::size(kZYVCreateTeam)},
    {"IZYVEliteManager", "IZYVManager", false, kZYVEliteManager, std::size(kZYVEliteManager)},
    {"IZYVSchedManager", "IZYVManager", false, kZYVSchedManager, std::size(kZYVSchedManager)},
    {"IZYVGMManager", nullptr, false, kZYVGMManager, std::size(kZYVGMManager)},
    {"IZYVExhManager", "IZYVManager", true, kZYVExhManager, std::size(kZYVExhManager)},
    {"IZYVProvider", nullptr, true, kZYVProvider, std::size(kZYVProvider)},
    {"IZYVMatchProvider", "IZYVProvider", false, kZYVMatchProvider, std::size(kZYVMatchProvider)},
    {"IZYVExecutorServer", nullptr, true, kZYVExecutorServer, std::size(kZYVExecutorServer)},
    {"IZYVExecutor", nullptr, true, kZYVExecutor, std::size(kZYVExecutor)},
    {"IZYVUtility", nullptr, false, nullptr, 0},
    {"IZYVDevice", nullptr, true, kZYVDevice, std::size(kZYVDevice)},
    {"IZYVComm", nullptr, false, kZYVComm, std::size(kZYVComm)},
};

bool sameName(const char* a, const char* b) { return std::strcmp(a, b) == 0; }

// The function of the interface answering name in kind, or -1.
ptrdiff_t functionIndex(const Interface& interface, const char* name, Kind kind) {
  // The kind is part of the search, since a property's get and put share a name: in IZYVSettings,
  // Level gives 1 for G and 2 for P. Only the interface's own list is searched, not that of its
  // base.
  for (size_t n = 0; n < interface.count; ++n)
    if (interface.functions[n].kind == kind && sameName(interface.functions[n].name, name))
      return static_cast<ptrdiff_t>(n);
  return -1;
}

}  // namespace

std::span<const Interface> TYPELIB_interfaces() { return kInterfaces; }

// Returns a pointer into the static table, so it stays valid for the whole run and the caller must
// not free it. A null or unknown name gives null, and letter case counts.
const Interface* TYPELIB_find(const char* name) {
  if (!name) return nullptr;
  for (const Interface& interface : kInterfaces)
    if (sameName(interface.name, name)) return &interface;
  return nullptr;
}

// Works out the id from the interface and the index alone. An index past the end gives
// DISPID_UNKNOWN, which also covers interfaces with an empty list. The special audio names are
// tried first, then a put is moved back onto its get, and last the offset is added to the start of
// the own or derived range.
DISPID TYPELIB_dispid(const Interface& interface, size_t index) {
  if (index >= interface.count) return host::com::DISPID_UNKNOWN;
  const Function& function = interface.functions[index];
  if (sameName(interface.name, "IZYVAudio")) {
    static const char* const kMusic[] = {"MusicNext", "MusicPrev", "MusicImport"};
    // The place in kMusic plus one is the id, so MusicNext is 1, MusicPrev 2 and MusicImport 3.
    // Changing the order of this small array changes those ids.
    for (size_t n = 0; n < std::size(kMusic); ++n)
      if (sameName(function.name, kMusic[n])) return static_cast<DISPID>(n + 1);
  }
  // One id must serve both reading and writing a property, so a put straight after the get of the
  // same name takes the get's index. In IZYVSettings the put of Level at 2 steps back to 1. The
  // test for index > 0 keeps a put in first place from reading before the list. A put that is not
  // next to its get would keep its own index, and the two would then have different ids.
  if (function.kind == P && index > 0 && interface.functions[index - 1].kind == G &&
      sameName(interface.functions[index - 1].name, function.name))
    --index;
  // Own and derived functions start from different numbers, so that a derived interface can carry
  // its base's functions with their ids unchanged. The size of the base list does not enter into
  // the sum.
  DISPID first = interface.base ? TYPELIB_FIRST_DERIVED : TYPELIB_FIRST_OWN;
  return first + static_cast<DISPID>(index);
}

// The result serves both as the kinds value of a new member and as a mask when a member's kinds
// are tested. What is neither G nor P is taken as a method.
uint16_t TYPELIB_invokekind(Kind kind) {
  if (kind == G) return host::com::DISPATCH_PROPERTYGET;
  if (kind == P) return host::com::DISPATCH_PROPERTYPUT;
  return host::com::DISPATCH_METHOD;
}

// Compares an object's member table with the list in one or two passes. The first checks that what
// the object offers is in the list under the same name, kind and id; the second, made only when
// whole is set, checks that the listed functions are present in the object. Differences are
// printed and the checking goes on, so one call reports them all. An unknown or null interface
// name ends it at once with false.
bool TYPELIB_checkmembers(const char* interfaceName, const DispatchObject& object, bool whole) {
  const Interface* interface = TYPELIB_find(interfaceName);
  if (!interface) {
    PRINT_print(PRINT_GENERAL, "TYPELIB_checkmembers - no interface %s\n", interfaceName ? interfaceName : "(null)");
    return false;
  }
  bool good = true;
  std::span<const DispatchObject::Member> members = object.MemberTable();
  for (const DispatchObject::Member& member : members) {
    bool found = false;
    for (Kind kind : {M, G, P}) {
      // A member may answer several kinds at once, and each is checked by itself. One member for
      // both get and put of Level passes, because indices 1 and 2 of IZYVSettings lead to the same
      // id.
      if (!(member.kinds & TYPELIB_invokekind(kind))) continue;
      ptrdiff_t index = functionIndex(*interface, member.name, kind);
      if (index < 0 || TYPELIB_dispid(*interface, static_cast<size_t>(index)) != member.id) {
        PRINT_print(PRINT_GENERAL, "TYPELIB_checkmembers - %s::%s (kind %d, id 0x%X) is not in the library\n",
                    interfaceName, member.name, kind, static_cast<unsigned>(member.id));
        good = false;
      }
      // Set even after a mismatch, so the message below is kept for members whose kinds include
      // neither method, get nor put.
      found = true;
    }
    if (!found) {
      PRINT_print(PRINT_GENERAL, "TYPELIB_checkmembers - %s::%s answers no kind\n", interfaceName, member.name);
      good = false;
    }
  }
  // With whole false the loop ends before its first step, which lets an object that carries only
  // part of the interface pass. The id is not compared here, as the first pass has done that for
  // the members present.
  for (size_t n = 0; whole && n < interface->count; ++n) {
    const Function& function = interface->functions[n];
    bool present = false;
    for (const DispatchObject::Member& member : members)
      present = present || (sameName(member.name, function.name) && (member.kinds & TYPELIB_invokekind(function.kind)));
    if (!present) {
      PRINT_print(PRINT_GENERAL, "TYPELIB_checkmembers - %s::%s (kind %d) has no member\n", interfaceName,
                  function.name, function.kind);
      good = false;
    }
  }
  return good;
}

// Builds the table by walking the list, not the handlers, so the entries follow library order and
// a handler whose name or kind is not in the list is dropped without a message. An unknown
// interface gives an empty table. The member names point at the string literals of the lists, so
// they outlive the table and the handlers.
std::vector<DispatchObject::Member> TYPELIB_membertable(const char* interfaceName, std::span<const Handler> handlers,
                                                      decltype(Handler::call) fallback) {
  std::vector<DispatchObject::Member> table;
  const Interface* interface = TYPELIB_find(interfaceName);
  if (!interface) return table;
  // The base's functions go in first, with the same handlers and fallback, so one handler array
  // can serve both levels. For IZYVGameData the settings come first, numbered from
  // TYPELIB_FIRST_OWN, and the game-data functions follow from TYPELIB_FIRST_DERIVED.
  if (interface->base) table = TYPELIB_membertable(interface->base, handlers, fallback);
  for (size_t n = 0; n < interface->count; ++n) {
    const Function& function = interface->functions[n];
    decltype(Handler::call) call = fallback;
    // The search does not stop at the first match, so if two handlers have the same name and kind
    // the later one wins. Without a match the fallback stays in place.
    for (const Handler& handler : handlers)
      if (handler.kind == function.kind && sameName(handler.name, function.name)) call = handler.call;
    // With a null fallback a function without a handler gets no entry; with a fallback every
    // listed function gets one. A property's get and put become two entries with the same id but
    // different kinds, so an id alone does not pick out one entry.
    if (call) table.push_back({function.name, TYPELIB_dispid(*interface, n), TYPELIB_invokekind(function.kind), call});
  }
  return table;
}

}  // namespace typelib
