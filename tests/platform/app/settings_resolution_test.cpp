// The settings pages' resolution choice against the start-up display test:
// the game starts on an adapter whose modes the test sets, then the settings
// object offers and accepts only the resolutions that passed. The render
// device starts once a process, so each start-up runs in a process of its own.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "automation/zyv_settings.h"
#include "fake_system.h"
#include "in_child.h"
#include "host/d3d8/adapter_profile.h"
#include "platform/app/frontend.h"
#include "platform/app/game_main.h"
#include "platform/settings/settings.h"
#include "temp_home.h"

namespace {

using namespace host::com;

class SettingsStoreResolution : public ::testing::Test {
 protected:
  // Starts and quits the game on an adapter with these modes (32-bit colour).
  void StartOn(const std::vector<std::pair<int, int>>& sizes) {
    D3D8::AdapterProfile profile = D3D8::HostAdapterProfile();
    profile.modes.clear();
    for (const auto& [width, height] : sizes)
      profile.modes.push_back({static_cast<uint32_t>(width), static_cast<uint32_t>(height), 60,
                               D3D8::D3DFMT_X8R8G8B8});
    D3D8::InstallAdapterProfile(profile);
    setenv("GELVARO_FRONTEND", "quit", 1);
    setenv("GELVARO_MATCH_FRAMES", "3", 1);
    char* argv[] = {const_cast<char*>("hockey"), nullptr};
    try {
      EXPECT_EQ(GameMain(1, argv), 0);
    } catch (const ProcessExit& exit) {
      ADD_FAILURE() << "the game ended with code " << exit.code;
    }
    for (const std::string& box : machine.boxes) ADD_FAILURE() << box;
    D3D8::RemoveAdapterProfile();
  }

  std::string ResolutionList(CZYVSettings* settings) {
    BSTR list = nullptr;
    EXPECT_EQ(settings->GetResolutionList(&list), S_OK);
    std::string text(SysStringLen(list), '\0');
    for (size_t i = 0; i < text.size(); ++i) text[i] = static_cast<char>(list[i]);
    SysFreeString(list);
    return text;
  }

  TempHome home;
  FakeSystem machine;
};

TEST_F(SettingsStoreResolution, AModeThatFailedAtStartUpIsNeitherListedNorStored) {
  RunInChild([&] {
    StartOn({{640, 480}, {800, 600}, {1024, 768}, {1600, 1200}});
    CZYVSettings* settings = CZYVSettings::Create();
    ASSERT_NE(settings, nullptr);
    EXPECT_EQ(ResolutionList(settings), "0,640 x 480,1,800 x 600,2,1024 x 768,4,1600 x 1200");
    struct Row {
      int32_t put, stored;
    };
    const Row rows[] = {{4, 4}, {3, 4}, {0, 0}, {5, 0}, {-1, 0}, {2, 2}};
    for (const Row& row : rows) {
      EXPECT_EQ(settings->put_Resolution(row.put), S_OK);
      EXPECT_EQ(g_Settings.gfxMode, row.stored) << row.put;
      int32_t read = -1;
      settings->get_Resolution(&read);
      EXPECT_EQ(read, row.stored) << row.put;
    }
    settings->Release();
  });
}

TEST_F(SettingsStoreResolution, AllFiveModesAvailableListEveryResolutionInIndexOrder) {
  RunInChild([&] {
    StartOn({{640, 480}, {800, 600}, {1024, 768}, {1280, 1024}, {1600, 1200}});
    CZYVSettings* settings = CZYVSettings::Create();
    ASSERT_NE(settings, nullptr);
    EXPECT_EQ(ResolutionList(settings),
              "0,640 x 480,1,800 x 600,2,1024 x 768,3,1280 x 1024,4,1600 x 1200");
    EXPECT_EQ(settings->put_Resolution(3), S_OK);
    EXPECT_EQ(g_Settings.gfxMode, 3);
    settings->Release();
  });
}

}  // namespace
