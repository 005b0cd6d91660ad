// Least settings: every value takes its default and the game folder is the
// current directory; the registry is neither read nor written yet.
#include "platform/settings.h"

#include <cstring>
#include <string>

#include "host/folders.h"
#include "platform/print.h"

// Both loading and saving here leave the two words below at 0.
SettingsRecord g_Settings;
int32_t g_DisplayInAWindow = 0;
int32_t g_SoundDebugWord = 0;

namespace {

// Cuts text to size - 1 characters and pads the rest with zeros. size must be at least 1, since
// size - 1 would otherwise wrap round.
void copyText(char* out, size_t size, const char* text) {
  std::strncpy(out, text, size - 1);
  out[size - 1] = 0;
}

// The clear comes first, so whatever is not named below, such as the last phone text or the
// offplay and onplay levels, starts at 0.
void setDefaults(SettingsRecord* record) {
  std::memset(record, 0, sizeof(*record));
  record->version = 4;
  record->installType = 1;
  record->language = 0;
  copyText(record->mainUrl, SETTINGS_URL, "common\\html\\main_menu.html");
  copyText(record->titleUrl, SETTINGS_URL, "zyv\\html\\intro.html");
  copyText(record->returnUrl, SETTINGS_URL, "zyv\\html\\return.html");
  copyText(record->lastIp, SETTINGS_URL, "0.0.0.0");
  SoundSettings& sound = record->sound;
  sound.dxSound = 1;
  sound.audioQuality = 1;
  sound.musicOn = sound.soundOn = 1;
  sound.musicVolume = sound.soundVolume = sound.rinkSpeechVolume = sound.frontendSpeechVolume =
      sound.crowdVolume = sound.pbpVolume = sound.organVolume = 100;
  sound.colour = 1;
  for (int32_t& tune : sound.menuTune) tune = 1;
  sound.customMenuTunes = 1;
  DetailSettings& details = record->details;
  details.reflectionsEnable = details.iceTexture = details.names = 1;
  // 1 & 2 is 0, so this value starts at 0 while its neighbours start at 1.
  details.indicatorDisplay = 1 & 2;
  details.attributeIcon = details.clock = details.momentum = details.puckShadow =
      details.autoZoom = details.shotMeter = details.lightingEnable = 1;
  record->cameras = {4, 0, 1, 4};
  copyText(record->chatName, sizeof(record->chatName), "Gelvaro");
  record->helpText = 1;
}

}  // namespace

// The folders are copied after the defaults because setDefaults clears the whole record. A path
// that is too long is cut to SETTINGS_PATH - 1 characters.
int SETTINGS_load(SettingsRecord* record) {
  setDefaults(record);
  std::string folder = host::currentFolder();
  copyText(record->gameFolder, SETTINGS_PATH, folder.c_str());
  copyText(record->installFolder, SETTINGS_PATH, folder.c_str());
  PRINT_print(PRINT_GENERAL, "SETTINGS_load - defaults, game folder %s\n", record->gameFolder);
  return 0;
}

// Returns 0, so a caller is not told that a save took place.
int SETTINGS_save(SettingsRecord*) {
  PRINT_print(PRINT_GENERAL, "SETTINGS_save - nothing stored yet\n");
  return 0;
}
