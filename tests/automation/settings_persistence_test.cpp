// The settings kept across runs: a presentation value in the registry's
// settings file, a rule and an AI option in the exhibition league's save file,
// each saved as the page (the manager's Save) and the platform (SETTINGS_save)
// save them, then read back after the settings record is loaded again and the
// database's rows are back to what a new run starts with.
#include <gtest/gtest.h>

#include "automation/level_sets.h"
#include "automation/zyv_league.h"
#include "automation/zyv_league_server.h"
#include "cmn/league/records/league_rules.h"
#include "cmn/league/records/records_fixture.h"
#include "platform/settings/settings.h"
#include "settings_fixture.h"

namespace {

using namespace host::com;

class SettingsStoreAcrossRuns : public RecordsTest {
 protected:
  void SetUp() override {
    RecordsTest::SetUp();
    events.Open();
  }
  void TearDown() override {
    Close();
    events.Close();
    RecordsTest::TearDown();
  }

  // The pages' road: the exhibition league, its manager, its settings object.
  void Open() {
    server = CZYVLeagueServer::Create();
    ASSERT_NE(server, nullptr);
    ASSERT_EQ(callMethod(server, "LoadLeagueInternal", {variantInt(0), variantText(nullptr)}), S_OK);
    league = objectOf(server, "LeagueDispatch");
    ASSERT_NE(league, nullptr);
    manager = objectOf(league, "ManagerInterface");
    ASSERT_NE(manager, nullptr);
    settings = objectOf(manager, "SettingsInterface");
    ASSERT_NE(settings, nullptr);
  }
  void Close() {
    for (IDispatch** object : {&settings, &manager, &league}) {
      if (*object) (*object)->Release();
      *object = nullptr;
    }
    if (server) {
      server->UnloadCurrentLeague();
      server->Release();
      server = nullptr;
    }
  }
  // The shipped rows as a new run starts with them: rules and every
  // level's AI options back to the database defaults.
  static void ShippedRows() {
    RuleLevelSet rules;
    LeagueRulesReader().ReadDefaultLevels(&rules);
    LeagueRulesWriter().WriteLevels(&rules);
    for (int level = 0; level < 4; ++level) {
      TweakLevelSet tweaks;
      LeagueTweaksReader().ReadDefaultLevels(level, &tweaks);
      LeagueTweaksWriter().WriteLevels(level, &tweaks);
    }
  }

  PageEvents events;
  CZYVLeagueServer* server = nullptr;
  IDispatch* league = nullptr;
  IDispatch* manager = nullptr;
  IDispatch* settings = nullptr;
};

TEST_F(SettingsStoreAcrossRuns, APresentationValueARuleAndAnAIOptionComeBack) {
  Open();
  EXPECT_EQ(server->LeagueType(), 0);
  const int32_t shippedClock = getInt(settings, "ClockSpeed");
  const int32_t shippedSpeed = getInt(settings, "GameSpeed");
  ASSERT_NE(shippedClock, 20);
  ASSERT_NE(shippedSpeed, 3);
  putInt(settings, "MusicVolume", 7);
  putInt(settings, "ClockSpeed", 20);
  putInt(settings, "GameSpeed", 3);
  EXPECT_EQ(callMethod(manager, "Save", {}), S_OK);
  ASSERT_NE(SETTINGS_save(&g_Settings), 0);
  Close();

  ShippedRows();
  g_Settings.sound.musicVolume = 0;
  SettingsRecord loaded{};
  SETTINGS_load(&loaded);
  g_Settings.sound = loaded.sound;
  // The database starts from its shipped rows again.
  {
    RuleLevelSet rules;
    LeagueRulesReader().ReadLevels(&rules);
    EXPECT_EQ(rules.Get(1) + 5, shippedClock);
  }

  Open();
  EXPECT_EQ(getInt(settings, "MusicVolume"), 7);
  EXPECT_EQ(getInt(settings, "ClockSpeed"), 20);
  EXPECT_EQ(getInt(settings, "GameSpeed"), 3);
}

TEST_F(SettingsStoreAcrossRuns, TheLeagueRoadHandsOutTheManagerOnlyOnceLoaded) {
  CZYVLeague* fresh = CZYVLeague::Create();
  ASSERT_NE(fresh, nullptr);
  Variant value;
  EXPECT_EQ(getProperty(fresh, "ManagerInterface", &value), S_FALSE);
  EXPECT_EQ(value.vt == VT_DISPATCH ? value.pdispVal : nullptr, nullptr);
  VariantClear(&value);
  EXPECT_EQ(callMethod(fresh, "Create", {}), S_OK);
  EXPECT_EQ(callMethod(fresh, "Create", {}), S_FALSE);
  EXPECT_EQ(getInt(fresh, "State"), 1);
  fresh->Release();

  server = CZYVLeagueServer::Create();
  ASSERT_NE(server, nullptr);
  EXPECT_EQ(getInt(server, "leagueType"), 11);
  Open();
  EXPECT_EQ(getInt(league, "State"), 3);
  ASSERT_NE(League_GetCurrent()->league, nullptr);
  EXPECT_EQ(League_GetCurrent()->league->GetLeagueType(), 1);
  Close();
  EXPECT_EQ(League_GetCurrent()->league, nullptr) << "unloading restores the league object";

  // An exhibition league already current is kept, not loaded again.
  League_CreateAndLoad(League_GetCurrent(), 1, "Gelvaro Exh");
  League* current = League_GetCurrent()->league;
  ASSERT_NE(current, nullptr);
  Open();
  EXPECT_EQ(League_GetCurrent()->league, current);
  EXPECT_EQ(getInt(league, "State"), 3);
  // The league ends with the server (the front end) that opened it.
  for (IDispatch** object : {&settings, &manager, &league}) {
    (*object)->Release();
    *object = nullptr;
  }
  server->Release();
  server = nullptr;
  EXPECT_EQ(League_GetCurrent()->league, nullptr);
}

}  // namespace
