// The overlay system over the default overlay archive: the packages opened
// hidden at start, the code factories by name, the sleep protocol of the
// on-demand slots, the engine's tick, refused packages and the manifest of
// looked-up objects against the default data.
#include <gtest/gtest.h>

#include <fstream>
#include <map>
#include <set>

#include "captured_prints.h"
#include "cmn/feng_support/overlay_banner.h"
#include "cmn/feng_support/overlay_clock.h"
#include "cmn/feng_support/overlay_packages.h"
#include "overlay_fixture.h"

namespace {

using overlayfix::OverlayTest;

// Starts the overlay system over an archive written to the scratch folder and checks what gets
// loaded, which code is attached and when packages sleep or are unloaded. Nothing is started in
// SetUp: a test that needs the system calls Start itself, so it can alter the packages first or
// stop and start repeatedly. A package's data and its code are looked up separately, through
// Package and FindCode, because a package may load without code. This fixture shares its name with
// the real system, which is therefore written with a leading "::".
class OverlaySystem : public OverlayTest {};

// The manifest: package name to its objects ("?" marks the optional ones).
std::map<std::string, std::vector<std::string>> Manifest() {
  // A file that cannot be opened gives an empty map, which the manifest test catches by its check
  // on the number of packages.
  std::ifstream in(std::string(GELVARO_DATA_DIR) + "/fe/overlay/manifest.txt");
  std::map<std::string, std::vector<std::string>> manifest;
  std::string line, package;
  while (std::getline(in, line)) {
    if (line.empty() || line[0] == '#') continue;
    // A "package " line (eight characters, cut off here) opens a section, and the object lines
    // after it belong to that package until the next such line.
    if (line.rfind("package ", 0) == 0) package = line.substr(8);
    else manifest[package].push_back(line);
  }
  return manifest;
}

TEST_F(OverlaySystem, StartOpensTheSevenPackagesHiddenWithTheirCode) {
  Start();
  for (const char* name : OVERLAY_StartPackages) {
    FEPackage* package = Package(name);
    ASSERT_NE(package, nullptr) << name;
    EXPECT_TRUE(package->flags & FEPKG_ASLEEP) << name;
    EXPECT_EQ(package->controllerMask, 0u) << name;
    EXPECT_NE(CFEngPackageManager::Instance()->FindCode(name), nullptr) << name;
  }
  EXPECT_NE(CClockPackage::Instance(), nullptr);
  EXPECT_NE(CMasterOverlayPackage::Instance(), nullptr);
  EXPECT_FALSE(FEngine::Get().inputEnabled);
  // Stopping has to undo the start completely: both instances are gone and the engine takes input
  // again.
  Stop();
  EXPECT_EQ(CClockPackage::Instance(), nullptr);
  EXPECT_EQ(::OverlaySystem::Instance(), nullptr);
  EXPECT_TRUE(FEngine::Get().inputEnabled);
}

TEST_F(OverlaySystem, FactoriesServeTheirFileNamesIgnoringCase) {
  Start();
  CFEngPackageManager* packages = CFEngPackageManager::Instance();
  ASSERT_NE(packages->OpenPackage("BIG_HIT_AWAY.fng"), nullptr);
  FEPackageCode* bigHit = packages->FindCode("BIG_HIT_AWAY.fng");
  ASSERT_NE(bigHit, nullptr);
  EXPECT_STREQ(bigHit->name, "BIG_HIT_AWAY.fng");
  EXPECT_EQ(OverlayCreatePackageCode("BIG_HIT_SIDEWAYS.fng"), nullptr);
  // The clock's code made again for the loaded package from a name in mixed case.
  delete packages->FindCode("Clock.fng");
  // Deleting the code must clear the instance, or the comparison below could not show that the
  // factory made a new one.
  ASSERT_EQ(CClockPackage::Instance(), nullptr);
  COverlayPackage* code = OverlayCreatePackageCode("cLOCK.FnG");
  ASSERT_NE(code, nullptr);
  EXPECT_EQ(code, CClockPackage::Instance());
  EXPECT_TRUE(code->Complete());
}

TEST_F(OverlaySystem, APackageWithoutAFactoryLoadsWithoutCode) {
  Start([](std::vector<fnggen::FngPackage>& packages) {
    fnggen::FngPackage extra = packages.back();
    // A copy of a default package, so its content is known to load and only the name lacks a
    // factory.
    extra.name = "extra.fng";
    packages.push_back(extra);
  });
  ASSERT_NE(CFEngPackageManager::Instance()->OpenPackage("extra.fng"), nullptr);
  EXPECT_EQ(CFEngPackageManager::Instance()->FindCode("extra.fng"), nullptr);
}

TEST_F(OverlaySystem, APackageMissingALookedUpObjectIsRefusedAndTheObjectNamed) {
  // Capturing begins before Start because the refusal is printed while the packages load.
  capturePrints(PRINT_GENERAL);
  Start([](std::vector<fnggen::FngPackage>& packages) {
    for (auto& p : packages) {
      if (p.name != "Clock.fng") continue;
      for (auto& o : p.objects)
        if (o.name == "TIME") o.name = "TIMER";
    }
  });
  EXPECT_EQ(CClockPackage::Instance(), nullptr);
  EXPECT_EQ(Package("Clock.fng"), nullptr) << "refused at load";
  EXPECT_TRUE(printedLine("\"Clock.fng\" has no object \"TIME\"")) << capturedPrints();
  PRINT_setdevice(5, false);
  // The manager goes on without a clock.
  manager->AddEvent(0);
  manager->Update();
  // The channel takes the clock's kind even though no clock code exists to show it, so a refused
  // package does not stop event handling.
  EXPECT_EQ(manager->channels[0].kind, 0);
}

TEST_F(OverlaySystem, TheManifestNamesObjectsEveryDefaultPackageHolds) {
  const auto manifest = Manifest();
  // Also keeps the loops below from passing on an empty manifest.
  ASSERT_EQ(manifest.size(), 2u);
  std::map<std::string, std::set<std::string>> held;
  for (const auto& p : overlayfix::DefaultOverlayPackages())
    for (const auto& o : p.objects) held[p.name].insert(o.name);
  for (const auto& [package, objects] : manifest) {
    ASSERT_TRUE(held.count(package)) << package;
    for (const std::string& object : objects) {
      if (object.rfind("? ", 0) == 0) continue;
      EXPECT_TRUE(held[package].count(object)) << package << " lacks " << object;
    }
  }
  // Every listed object is one the code needs: without it the code is refused.
  for (const auto& [package, objects] : manifest) {
    for (const std::string& object : objects) {
      if (object.rfind("? ", 0) == 0) continue;
      // One whole start per required object, with just that object renamed, so a missing code can
      // be blamed on a single name. Stop at the end of the round lets the next one begin afresh.
      Start([&](std::vector<fnggen::FngPackage>& packages) {
        for (auto& p : packages)
          if (p.name == package)
            for (auto& o : p.objects)
              if (o.name == object) o.name += " GONE";
      });
      EXPECT_EQ(CFEngPackageManager::Instance()->FindCode(package.c_str()), nullptr) << package << ": " << object;
      Stop();
    }
  }
}

TEST_F(OverlaySystem, AnOnDemandPackageThatSleepsIsUnloadedAtTheNextUpdateAndReloadsOnUse) {
  Start();
  COverlayPackageSlot& slot = OVERLAY_Slot(OVERLAY_SLOT_PLAYER_STAT);
  FEPackage* card = slot.Load();
  ASSERT_NE(card, nullptr);
  EXPECT_TRUE(card->flags & FEPKG_ASLEEP);
  EXPECT_EQ(slot.Load(), card) << "loaded once";
  // Shown, then led away by its script, which ends by sending "SLEEP_PACKAGE".
  auto* code = static_cast<COverlayPackage*>(CFEngPackageManager::Instance()->FindCode("PLAYER_STAT.fng"));
  ASSERT_NE(code, nullptr);
  // Needed before the manager's update, which unloads an on-demand package it finds asleep.
  code->Wake();
  COverlayPackage::Script(FE_FindObjectByName("PLAYER_STAT.fng", "MENU GROUP"), "LEAVE");
  manager->Update();
  EXPECT_NE(Package("PLAYER_STAT.fng"), nullptr) << "awake: kept";
  // The bound turns a sleep message that never arrives into a failed assertion instead of an
  // endless loop.
  for (int i = 0; i < 20 && !Asleep("PLAYER_STAT.fng"); ++i) ::OverlaySystem::Instance()->Tick(1.0f / 60.0f);
  ASSERT_TRUE(Asleep("PLAYER_STAT.fng"));
  EXPECT_NE(Package("PLAYER_STAT.fng"), nullptr);
  // Asleep, it stays asleep: nothing wakes it but the code.
  for (int i = 0; i < 5; ++i) ::OverlaySystem::Instance()->Tick(1.0f / 60.0f);
  EXPECT_TRUE(Asleep("PLAYER_STAT.fng"));
  // Falling asleep only marks the package; this update is what unloads it, after which the slot
  // reports nothing loaded and can load it again.
  manager->Update();
  EXPECT_EQ(Package("PLAYER_STAT.fng"), nullptr);
  EXPECT_EQ(slot.Loaded(), nullptr);
  EXPECT_NE(slot.Load(), nullptr);
}

TEST_F(OverlaySystem, TheSleepMessageOfOnePackagePutsOnlyThatPackageToSleep) {
  Start();
  ASSERT_NE(OVERLAY_Slot(OVERLAY_SLOT_TEAM_STAT).Load(), nullptr);
  ASSERT_NE(OVERLAY_Slot(OVERLAY_SLOT_GAME_STAR).Load(), nullptr);
  for (const char* name : {"TEAM_STAT.fng", "GAME_STAR.fng"})
    static_cast<COverlayPackage*>(CFEngPackageManager::Instance()->FindCode(name))->Wake();
  COverlayPackage::Script(FE_FindObjectByName("TEAM_STAT.fng", "MENU GROUP"), "LEAVE");
  // All twenty ticks run without an early exit, giving the other package the same time to fall
  // asleep by mistake.
  for (int i = 0; i < 20; ++i) ::OverlaySystem::Instance()->Tick(1.0f / 60.0f);
  EXPECT_TRUE(Asleep("TEAM_STAT.fng"));
  EXPECT_FALSE(Asleep("GAME_STAR.fng"));
}

TEST_F(OverlaySystem, TheEngineTicksTheFrameTimeTimesTwelveHundredUnits) {
  Start();
  CClockPackage* clock = CClockPackage::Instance();
  ASSERT_NE(clock, nullptr);
  clock->Appear();
  ASSERT_TRUE(Playing("Clock.fng", "QX_STICK", "APPEAR"));
  ::OverlaySystem::Instance()->Tick(1.0f / 60.0f);
  // One sixtieth of a second times 1200 units is 20.
  EXPECT_EQ(::OverlaySystem::Instance()->lastUnits, 20);
  EXPECT_EQ(clock->stick->current->time, 20);
  ::OverlaySystem::Instance()->hold = 1;
  ::OverlaySystem::Instance()->Step(1.0f / 60.0f);
  // With hold set, a step of the same length leaves the script at 20 rather than moving it to 40.
  EXPECT_EQ(clock->stick->current->time, 20) << "held";
}

TEST_F(OverlaySystem, ResourcesResolveByTheNameAfterEitherSeparatorWithoutTheExtension) {
  FEResourceRequest request;
  // Mixes both separators: the name looked up is HUD_TEXT, without folders or extension.
  request.name = "ugi\\fonts/HUD_TEXT.ffn";
  request.word2 = 2;
  // The handles start out nonzero (7 here, 5 below), so reading 0 shows they were written. The
  // call returns true even though nothing was found.
  request.handleB = 7;
  EXPECT_TRUE(OverlayResolveResource(&request));
  EXPECT_EQ(request.handleB, 0u);
  request.word2 = 1;
  request.handleA = 5;
  EXPECT_TRUE(OverlayResolveResource(&request));
  EXPECT_EQ(request.handleA, 0u) << "no art group holds it";
}

}  // namespace
