#pragma once
// The render facade on the host's device over a scratch game folder that
// holds the default data's render methods ("gamedata/qxglrm.o", which the
// facade's first Init loads), headless, with a 32-bit desktop.

#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "game_data_source.h"
#include "host/d3d8/adapter_profile.h"
#include "lib/cmn/render_qxgl/render.h"
#include "platform/files/file.h"
#include "platform/files/fileloc.h"
#include "platform/memory/memory.h"
#include "platform/settings/settings.h"
#include "qxgl/caps/caps.h"
#include "qxgl/core/library_hooks.h"
#include "qxgl/loader/module_fixture.h"
#include "temp_home.h"

// Writes bytes to path, creating its folder.
inline void WriteGameFile(const std::filesystem::path& path, ModuleImageBytes bytes) {
  std::filesystem::create_directories(path.parent_path());
  std::ofstream(path, std::ios::binary)
      .write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

// The game folder of home with the render methods, then the facade at size x
// size; adjust, when given, changes the adapter the device is made on.
inline void StartFacadeGame(const TempHome& home, int size, void (*adjust)(D3D8::AdapterProfile&) = nullptr) {
  ASSERT_TRUE(CNSMem::Init());
  CNSMem::Get(0);
  std::memset(&g_Settings, 0, sizeof(g_Settings));
  std::snprintf(g_Settings.gameFolder, SETTINGS_PATH, "%s/", (home.root / "game").c_str());
  WriteGameFile(home.root / "game" / "gamedata" / "qxglrm.o", BuildModule(ReadGameDataSource("qxglrm.module.txt")));
  FILELOC_start();
  D3D8::AdapterProfile profile = D3D8::HostAdapterProfile();
  profile.currentMode.Format = D3D8::D3DFMT_X8R8G8B8;
  if (adjust) adjust(profile);
  D3D8::InstallAdapterProfile(profile);
  ASSERT_TRUE(CRender::CreateDevice(false));
  ASSERT_TRUE(CRender::Init(static_cast<float>(size), static_cast<float>(size), nullptr, false, 0));
}

inline void StopFacadeGame() {
  CRender::Shutdown();
  FILE_shutdown();
  QXGL::SetAllocFunction(nullptr);
  QXGL::SetFreeFunction(nullptr);
  D3D8::RemoveAdapterProfile();
  QXGL::ForgetCaps();
}
