#pragma once
// The user's options, held in one record: read at start-up, written back at the end.

#include <cstdint>

constexpr int SETTINGS_PATH = 260;
constexpr int SETTINGS_URL = 100;

struct SoundSettings {
  int32_t dxSound, speakerMode, audioQuality, musicOn, musicVolume, soundOn, soundVolume,
      rinkSpeechVolume, frontendSpeechVolume, crowdVolume, pbpVolume, organVolume, colour;
  int32_t runtime[2];
  int32_t ditties, menuTune[5], customMenuTunes, pbpSeed;
};

struct DetailSettings {
  int32_t reflectionsEnable, iceTexture, names, indicatorDisplay, shotMeter, clock, momentum,
      puckShadow, autoZoom, offplayArena, offplayPlayer, offplayScript, onplayArena, onplayPlayer,
      lightingEnable, attributeIcon;
};

struct CameraSettings {
  int32_t camera, reverseCam, breakAwayCam, onPlayCams;
};

struct SettingsRecord {
  int32_t version;
  int32_t installType;
  int32_t language;  // 0 English, 1 Swedish, 2 German, 3 Finnish, 4 French
  char installFolder[SETTINGS_PATH];
  char gameFolder[SETTINGS_PATH];
  SoundSettings sound;
  int32_t gfxMode;    // resolution index
  int32_t matchWord;  // 3 once a match starts
  int32_t startWords[2];  // 1 and 0, set by the game main at start-up
  DetailSettings details;
  CameraSettings cameras;
  char chatName[13];
  int32_t protocol;
  int32_t helpText;
  int32_t tauntName;
  char facesFolder[264];
  int32_t ipPort;
  char mainUrl[SETTINGS_URL];
  char titleUrl[SETTINGS_URL];
  char returnUrl[SETTINGS_URL];
  char lastIp[SETTINGS_URL];
  char lastPhone[SETTINGS_URL];
};

// Bit 0 of the display flags word: full screen.
constexpr int32_t DISPLAY_FULLSCREEN = 1;

// The one settings record, the two globals read beside it, and the display
// flags word (full screen until the load finds "DisplayInAWindow" set).
extern SettingsRecord g_Settings;
extern int32_t g_DisplayInAWindow;
extern int32_t g_SoundDebugWord;
extern int32_t g_DisplayFlags;

// Reads every value from the registry with its default and its clamp (a
// fresh record each time); when any was missing or corrected, writes the
// whole record back. 0 when every value was present and valid, else the
// write-back's result.
int SETTINGS_load(SettingsRecord* record);
// Writes every value and stores the settings file; non-zero when the values
// were written and stored.
int SETTINGS_save(SettingsRecord* record);
// The default of the four arena and player detail values for a processor
// clock in Hz: 0 below 300 MHz, 255 above 1,400 MHz, linear between.
int32_t SETTINGS_processordetail(uint32_t clockHz);

// The camera setting's index and the camera type it selects.
int CameraIndexToType(int index);
int CameraTypeToIndex(int type);
