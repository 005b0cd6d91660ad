#pragma once
// The sound pools as the front end and the match take them, the sound
// library as a new process has it, and settings (all 0) whose game and
// install folders are the scratch game folder, for the sound start's tests.

#include <cstdio>
#include <cstring>
#include <filesystem>

#include "platform/memory/memory.h"
#include "platform/settings/settings.h"
#include "sound_reload.h"

inline void prepareSoundGameFolder(const std::filesystem::path& game) {
  CNSMem::CreateCategory(MEMCAT_AUDIO, 0, "MP_AUDIO", 0, 0);
  CNSMem::CreateCategory(MEMCAT_FRONTEND_AUDIO, 0, "MP_AUDIO", 0, 0);
  reloadSoundLibrary();
  std::memset(&g_Settings, 0, sizeof(g_Settings));
  std::snprintf(g_Settings.gameFolder, SETTINGS_PATH, "%s/", game.c_str());
  std::snprintf(g_Settings.installFolder, SETTINGS_PATH, "%s/", game.c_str());
  g_Settings.installType = 1;
}
