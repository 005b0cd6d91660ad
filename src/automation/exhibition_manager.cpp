#include "automation/exhibition_manager.h"

#include <new>
#include <vector>

#include "automation/fe_text.h"
#include "automation/member_call.h"
#include "automation/page_values.h"
#include "automation/type_library.h"
#include "automation/zyv_settings.h"
#include "platform/runtime/print.h"

using namespace host::com;
using automation::callMember;

namespace {

template <auto method>
constexpr auto on = callMember<ExhibitionManager, method>;

using MB = ManagerBase;
using EM = ExhibitionManager;

const std::vector<DispatchObject::Member>& managerMembers() {
  static const typelib::Handler kHandlers[] = {
      {"SaveGameSettings", typelib::M, on<&EM::SaveGameSettings>},
      {"LoadGameSettings", typelib::M, on<&EM::LoadGameSettings>},
      {"Save", typelib::M, on<&MB::Save>},
      {"SettingsInterface", typelib::G, on<&EM::get_SettingsInterface>},
      {"CreatePlayerInterface", typelib::G, on<&MB::get_CreatePlayerInterface>},
      {"CreateTeamInterface", typelib::G, on<&MB::get_CreateTeamInterface>},
      {"CurrentTeam", typelib::G, on<&EM::get_CurrentTeam>},
      {"ReportGame", typelib::M, on<&MB::ReportGame>},
      {"IsInPlayoffs", typelib::M, on<&MB::IsInPlayoffs>},
      {"IsElite", typelib::M, on<&EM::IsZero>},
      {"IsQXSO", typelib::M, on<&EM::IsZero>},
      {"OffensivePressure", typelib::G, on<&MB::get_OffensivePressure>},
      {"OffensivePressure", typelib::P, on<&MB::put_OffensivePressure>},
      {"OffensiveStrategy", typelib::G, on<&MB::get_OffensiveStrategy>},
      {"OffensiveStrategy", typelib::P, on<&MB::put_OffensiveStrategy>},
      {"DefensivePressure", typelib::G, on<&MB::get_DefensivePressure>},
      {"DefensivePressure", typelib::P, on<&MB::put_DefensivePressure>},
      {"DefensiveStrategy", typelib::G, on<&MB::get_DefensiveStrategy>},
      {"DefensiveStrategy", typelib::P, on<&MB::put_DefensiveStrategy>},
      {"DefensiveForecheck", typelib::G, on<&MB::get_DefensiveForecheck>},
      {"DefensiveForecheck", typelib::P, on<&MB::put_DefensiveForecheck>},
      {"PPStrategy", typelib::G, on<&MB::get_PPStrategy>},
      {"PPStrategy", typelib::P, on<&MB::put_PPStrategy>},
      {"PKStrategy", typelib::G, on<&MB::get_PKStrategy>},
      {"PKStrategy", typelib::P, on<&MB::put_PKStrategy>},
      {"ResetTeamStrategy", typelib::M, on<&MB::ResetTeamStrategy>},
      {"GetAttributeList", typelib::M, on<&MB::GetAttributeList>},
      {"GetSkaterAttributeList", typelib::M, on<&MB::GetSkaterAttributeList>},
      {"GetGoalieAttributeList", typelib::M, on<&MB::GetGoalieAttributeList>},
      {"ClearAllLines", typelib::M, on<&MB::ClearAllLines>},
      {"BestLines", typelib::M, on<&MB::BestLines>},
      {"AutoFillLines", typelib::M, on<&MB::AutoFillLines>},
      {"CheckLinesAreValid", typelib::M, on<&MB::CheckLinesAreValid>},
      {"LineEntry", typelib::M, on<&MB::LineEntry>},
      {"ChangeLineEntry", typelib::M, on<&MB::ChangeLineEntry>},
      {"ClearLineEntry", typelib::M, on<&MB::ClearLineEntry>},
      {"SwapLineEntry", typelib::M, on<&MB::SwapLineEntry>},
      {"InitEditLinesRosterGrid", typelib::M, on<&MB::InitEditLinesRosterGrid>},
      {"FillEditLinesRosterGrid", typelib::M, on<&MB::FillEditLinesRosterGrid>},
      {"FillEditUndressedRosterGrid", typelib::M, on<&MB::FillEditUndressedRosterGrid>},
      {"GetIsDressedList", typelib::M, on<&MB::GetIsDressedList>},
      {"GetAvailableJerseyNumberList", typelib::M, on<&MB::GetAvailableJerseyNumberList>},
      {"GetCaptaincyList", typelib::M, on<&MB::GetCaptaincyList>},
      {"EditLinesSetDressed", typelib::M, on<&MB::EditLinesSetDressed>},
      {"EditLinesSetJerseyNumber", typelib::M, on<&MB::EditLinesSetJerseyNumber>},
      {"EditLinesSetCaptaincy", typelib::M, on<&MB::EditLinesSetCaptaincy>},
      {"InitRosterGrid", typelib::M, on<&MB::InitRosterGrid>},
      {"FillRosterGrid", typelib::M, on<&MB::FillRosterGrid>},
      {"RefreshRosterGrid", typelib::M, on<&MB::RefreshRosterGrid>},
      {"GetTeamRosterStatus", typelib::M, on<&MB::GetTeamRosterStatus>},
      {"InitPlayerProfileStatsGrid", typelib::M, on<&MB::InitPlayerProfileStatsGrid>},
      {"FillPlayerProfileStatsGrid", typelib::M, on<&MB::FillPlayerProfileStatsGrid>},
      {"GetStatsModeList", typelib::M, on<&EM::GetStatsModeList>},
      {"GetAggregateTeamOptionsList", typelib::M, on<&MB::GetAggregateTeamOptionsList>},
      {"GetTeamList", typelib::M, on<&EM::GetTeamList>},
      {"GetManageableTeamList", typelib::M, on<&EM::GetManageableTeamList>},
      {"GetPlayerStatsTeamList", typelib::M, on<&EM::GetPlayerStatsTeamList>},
      {"GetPlayerPositionList", typelib::M, on<&MB::GetPlayerPositionList>},
      {"GetPlayoffFormatList", typelib::M, on<&MB::GetPlayoffFormatList>},
      {"GetPlayerFullName", typelib::M, on<&MB::GetPlayerFullName>},
      {"GetPlayerShortName", typelib::M, on<&MB::GetPlayerShortName>},
      {"GetPlayerInfo", typelib::M, on<&MB::GetPlayerInfo>},
      {"GetPlayerInfoEx", typelib::M, on<&MB::GetPlayerInfoEx>},
      {"GetPlayerRosterInfo", typelib::M, on<&MB::GetPlayerRosterInfo>},
      {"GetRosterID", typelib::M, on<&MB::GetRosterID>},
      {"GetTeamFullName", typelib::M, on<&MB::GetTeamFullName>},
      {"GetTeamShortName", typelib::M, on<&MB::GetTeamShortName>},
      {"GetTeamAbbreviation", typelib::M, on<&MB::GetTeamAbbreviation>},
      {"GetTeamOverall", typelib::M, on<&MB::GetTeamOverall>},
      {"GetTeamPerformance", typelib::M, on<&MB::GetTeamPerformance>},
      {"GetTeamInfo", typelib::M, on<&MB::GetTeamInfo>},
      {"GetTeamInfoEx", typelib::M, on<&MB::GetTeamInfoEx>},
      {"TeamCanTrade", typelib::M, on<&EM::TeamCanTrade>},
      {"GetAllstarFormatList", typelib::M, on<&MB::GetAllstarFormatList>},
  };
  static const std::vector<DispatchObject::Member> table =
      typelib::TYPELIB_membertable("IZYVExhManager", kHandlers, notImplemented);
  return table;
}

}  // namespace

ExhibitionManager::ExhibitionManager() : DispatchObject(IID_IZYVManager, managerMembers().data(), managerMembers().size()) {}

ExhibitionManager::~ExhibitionManager() {
  if (settings) settings->Release();
}

ExhibitionManager* ExhibitionManager::Create() {
  auto* made = new (std::nothrow) ExhibitionManager();
  if (!made) return nullptr;
  made->settings = CZYVSettings::Create();
  if (!made->settings) {
    PRINT_error("ExhibitionManager::Create - no settings object\n");
    made->Release();
    return nullptr;
  }
  return made;
}

HRESULT ExhibitionManager::SaveGameSettings(IDispatch*) { return E_NOTIMPL; }

HRESULT ExhibitionManager::LoadGameSettings(IDispatch*) { return S_OK; }

HRESULT ExhibitionManager::get_SettingsInterface(IDispatch** out) { return QueryDispatch(settings, IID_IZYVSettings, out); }

HRESULT ExhibitionManager::FillTeamStatsGrid(int32_t, int32_t, int32_t, IDispatch*, int32_t) { return E_NOTIMPL; }

HRESULT ExhibitionManager::FillPlayerStatsGrid(int32_t, int32_t, int32_t, int32_t, IDispatch*, int32_t) {
  return E_NOTIMPL;
}

HRESULT ExhibitionManager::GetStatsModeList(BSTR* list) {
  AppendWordItem(403, 1, list, true);
  AppendWordItem(404, 2, list, false);
  return S_OK;
}

HRESULT ExhibitionManager::GetTeamList(BSTR* list) {
  BuildTeamListText(0, list, false, false, false, -1);
  return S_OK;
}

HRESULT ExhibitionManager::GetManageableTeamList(BSTR* list) {
  BuildTeamListText(7, list, false, false, false, -1);
  return S_OK;
}

HRESULT ExhibitionManager::GetPlayerStatsTeamList(BSTR* list) {
  BuildTeamListText(0, list, true, true, false, -1);
  return S_OK;
}

HRESULT ExhibitionManager::get_CurrentTeam(int32_t* team) {
  *team = 0;
  return S_OK;
}

HRESULT ExhibitionManager::IsZero(int32_t* value) {
  *value = 0;
  return S_OK;
}

HRESULT ExhibitionManager::TeamCanTrade(int32_t, int32_t* canTrade) {
  *canTrade = 1;
  return S_OK;
}
