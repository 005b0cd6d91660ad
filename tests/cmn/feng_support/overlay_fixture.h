#pragma once
// The overlays over a scripted match: the default data's overlay packages
// and English words in a scratch game folder, the overlay system and manager
// started over them, and match answers a test sets field by field.

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "cmn/feng_support/fe_package_manager.h"
#include "cmn/render_qxgl/screenshot.h"
#include "host/d3d8/direct3d.h"
#include "qxgl/device/device_context.h"
#include "cmn/feng_support/overlay_manager.h"
#include "cmn/feng_support/overlay_services.h"
#include "cmn/feng_support/overlay_system.h"
#include "cmn/feng_support/ugiman.h"
#include "cmn/render_qxgl/screen_2d.h"
#include "file_fixture.h"
#include "overlay_data.h"
#include "fnggen/fng_package.h"
#include "lib/cmn/feng/fe_object.h"
#include "lib/cmn/feng/fe_package.h"
#include "lib/cmn/feng/fengine.h"
#include "platform/memory/memory.h"
#include "platform/settings/settings.h"
#include "platform/text/name_hash.h"
#include "platform/text/wordapi.h"
#include "render_device.h"

namespace overlayfix {

// Every answer the overlays ask of the match, as a test sets it.
class ScriptedMatch : public OverlayServices {
 public:
  uint32_t ticks = 1000;
  bool clockDisplay = false, outsidePlay = false, stoppage = false, livePlay = true, shootout = false;
  bool fight = false, replay = false, countingUp = false, duel = false, shootoutEntered = false;
  int secondsLeft = 900, tickCountdown = 0, ticksPerSecond = 100, period = 0, periodLength = 1200;
  int score[2] = {0, 0}, skaters[2] = {5, 5}, powerPlay = 0, pending[2] = {0, 0}, language = 0, gameType = 0;
  int goals = 0, assists = 0, outcome = -1;
  std::string first = "Ann", last = "Lund";
  int number = 7;
  std::vector<OverlayPenalty> penalties;
  std::vector<std::string> broadcasts;
  // Statistics by kind beyond goals and assists, the season's by kind, the team's season by kind.
  std::map<int, int> matchStats, seasonStats, seasonTeam;
  int currentLine[2] = {0, 0}, lineEnergy = 4096, secondaryType = 0;
  OverlayPowerPlays powerPlays[2] = {};
  int marks[2][7] = {};

  uint32_t Ticks() override { return ticks; }
  bool ClockDisplay() override { return clockDisplay; }
  bool OutsidePlay() override { return outsidePlay; }
  bool Stoppage() override { return stoppage; }
  bool LivePlay() override { return livePlay; }
  bool InShootout() override { return shootout; }
  bool FightActive() override { return fight; }
  bool AutoReplayPlaying() override { return replay; }
  int SecondsLeft() override { return secondsLeft; }
  int TickCountdown() override { return tickCountdown; }
  int TicksPerSecond() override { return ticksPerSecond; }
  int Period() override { return period; }
  int PeriodLength() override { return periodLength; }
  bool CountingUp() override { return countingUp; }
  const char* TeamAbbreviation(int team) override { return team ? "AWY" : "HOM"; }
  const char* TeamName(int team) override { return team ? "Away Town" : "Home City"; }
  int TeamLogo(int) override { return -1; }
  int Score(int team) override { return score[team & 1]; }
  int SkatersOnIce(int team) override { return skaters[team & 1]; }
  const char* FirstName(int, int) override { return first.c_str(); }
  const char* LastName(int, int) override { return last.c_str(); }
  int Number(int, int) override { return number; }
  int Portrait(int, int) override { return -1; }
  int MatchStat(int, int, int kind) override {
    if (matchStats.count(kind)) return matchStats[kind];
    return kind == 1 ? goals : kind == 2 ? assists : 0;
  }
  int SeasonStat(int, int, int kind, int) override { return seasonStats.count(kind) ? seasonStats[kind] : 0; }
  int GameType() override { return gameType; }
  int PowerPlaySeconds() override { return powerPlay; }
  int PendingCalls(int team) override { return pending[team & 1]; }
  int PenaltyCount() override { return static_cast<int>(penalties.size()); }
  OverlayPenalty Penalty(int index) override { return penalties.at(static_cast<size_t>(index)); }
  int Language() override { return language; }
  int PeriodEndOutcome() override { return outcome; }
  bool DuelPending() override { return duel; }
  int Shooter() override { return 27; }
  int Goalie(int) override { return 18; }
  bool ShootoutEntered() override { return shootoutEntered; }
  bool AlternativePanel() override { return false; }
  int LineupEntry(int) override { return -1; }
  void Broadcast(int kind, int a, int b) override {
    broadcasts.push_back(std::to_string(kind) + ":" + std::to_string(a) + ":" + std::to_string(b));
  }
  int CurrentLine(int team) override { return currentLine[team & 1]; }
  int LineEnergy(int, int) override { return lineEnergy; }
  int SeasonTeamStat(int, int kind) override { return seasonTeam.count(kind) ? seasonTeam[kind] : 0; }
  int SecondaryGameType() override { return secondaryType; }
  OverlayPowerPlays PowerPlays(int team) override { return powerPlays[team & 1]; }
  int ShootoutShooter(int, int index) override { return index; }
  int ShootoutMark(int team, int round) override { return marks[team & 1][round]; }
};

inline std::vector<fnggen::FngPackage> DefaultOverlayPackages() {
  std::vector<fnggen::FngPackage> packages = OverlayData_Packages();
  EXPECT_FALSE(packages.empty());
  return packages;
}

class OverlayTest : public FileSystemTest {
 protected:
  void SetUp() override {
    FileSystemTest::SetUp();
    ASSERT_TRUE(CNSMem::Init());
    CNSMem::Get(0);
    OVERLAY_SetServices(&match);
    ASSERT_TRUE(OverlayData_LoadWords());
  }
  void TearDown() override {
    Stop();
    CloseScreen();
    WORDAPI_freetables();
    OVERLAY_SetServices(nullptr);
    FileSystemTest::TearDown();
  }
  // Writes the packages (the default ones when none are given, changed by
  // edit) as "ugi/overlay.viv" and starts the system and the manager.
  void Start(const std::function<void(std::vector<fnggen::FngPackage>&)>& edit = nullptr) {
    std::vector<fnggen::FngPackage> packages = DefaultOverlayPackages();
    if (edit) edit(packages);
    file("ugi/overlay.viv", OverlayData_Archive(packages));
    ASSERT_NE(OverlaySystem::Create(), nullptr);
    ASSERT_TRUE(COverlayManager::Create());
    manager = COverlayManager::Instance();
    UGIMAN_Init();
  }
  void Stop() {
    COverlayManager::Destroy();
    OverlaySystem::Destroy();
    FEngine::Get().ReleasePackages();
    RENDER_Shutdown2D();
    manager = nullptr;
  }
  // A render device of width x height pixels under the overlays (started again over it).
  void OpenScreen(int width, int height) {
    Stop();
    ASSERT_NO_FATAL_FAILURE(RenderDevice_Open(width, height));
    screenOpen = true;
    Start();
  }
  void CloseScreen() {
    if (!screenOpen) return;
    RenderDevice_Close();
    screenOpen = false;
  }
  // Draws the overlays as the render frame does and reads the back buffer.
  std::vector<uint32_t> Picture(int* width, int* height) {
    // Cleared as the render frame clears it, so no earlier frame shows through.
    if (D3D8::Device* d3d = QXGL::GetD3DDevice())
      d3d->Clear(0, nullptr, D3D8::D3DCLEAR_TARGET | D3D8::D3DCLEAR_ZBUFFER, 0xFF000000u, 1.0f, 0);
    CFEngHost* host = CFEngHost::Existing();
    if (host) host->Begin2D();
    OverlaySystem::Instance()->UpdatePackages(1.0f / 60.0f);
    OverlaySystem::Instance()->Tick(1.0f / 60.0f);
    if (host) host->End2D();
    std::vector<uint32_t> pixels;
    EXPECT_TRUE(SCREENSHOT_ReadBackBuffer(&pixels, width, height));
    return pixels;
  }

  // One frame: the manager's update, then the render frame's overlay steps,
  // drawn in an open pass when a screen is open (the engine counts a frame's
  // changes as drawn once it has rendered, so a frame drawn nowhere would
  // leave the renderer's caches behind the packages).
  void Frame(float seconds = 1.0f / 60.0f) {
    match.ticks += 2;
    manager->Update();
    CFEngHost* host = screenOpen ? CFEngHost::Existing() : nullptr;
    if (host) host->Begin2D();
    OverlaySystem::Instance()->UpdatePackages(seconds);
    OverlaySystem::Instance()->Tick(seconds);
    if (host) host->End2D();
  }
  static FEPackage* Package(const char* name) { return FE_FindPackage(name); }
  static bool Asleep(const char* name) {
    const FEPackage* p = Package(name);
    return !p || (p->flags & FEPKG_ASLEEP);
  }
  // The text a string object of the package shows, narrowed.
  static std::string Text(const char* package, const char* object) {
    auto* string = dynamic_cast<FEString*>(FE_FindObjectByName(package, object));
    std::string out;
    for (const uint16_t* c = string && string->wide.text ? string->wide.text : nullptr; c && *c; ++c)
      out.push_back(static_cast<char>(*c));
    return out;
  }
  // Whether the object's current script is the named one.
  static bool Playing(const char* package, const char* object, const char* script) {
    const FEObject* o = FE_FindObjectByName(package, object);
    return o && o->current && o->current->id == NameHash(script);
  }

  ScriptedMatch match;
  COverlayManager* manager = nullptr;
  bool screenOpen = false;
};

}  // namespace overlayfix
