#pragma once
// The life of the process: one running copy, start-up, the front end, at most
// one match, and shut-down in a fixed order.

#include <cstdint>

constexpr int APP_MAX_ARGUMENTS = 30;
constexpr int RESOLUTION_COUNT = 5;
constexpr int SAVEGAME_GAME_ENTRIES = 99;
constexpr int SAVEGAME_HLIT_ENTRIES = 50;

// The program entry: 0 when another copy runs, else GameMain's result.
int WinMain(void* instance, void* previousInstance, char* commandLine, int show);
// The whole life; returns 0. The arguments are not read.
int GameMain(int argc, char** argv);

// Splits the command line in place at blanks: argv[0] is "hockey", then at most
// 29 words. Returns the argument count.
int APP_splitcommandline(char* commandLine, char** argv);

void ResolutionSize(int n, int* width, int* height);
bool ResolutionAvailable(int n);

// Platform 4 (the NT family) and version major << 16 | minor.
bool APP_osversion(int* platform, int* version);
// Free space in KB of the file system that holds the game folder (any drive
// letter), at most 0x1FFFFF; 0 when it cannot be measured.
uint32_t APP_freedisk(char driveLetter);
void APP_startplatform();
void APP_exithandler();

[[noreturn]] void NoAudioDeviceBox();
[[noreturn]] void NoDiskSpaceBox();
[[noreturn]] void NoGraphicsBox();

struct SavedGameEntry {
  uint8_t data[12];
  uint8_t terminator;
};

template <int Entries>
struct SavedGameList {
  int32_t count;
  int32_t selection;
  SavedGameEntry entries[Entries];
};

extern SavedGameList<SAVEGAME_GAME_ENTRIES> g_SavedGames;
extern SavedGameList<SAVEGAME_HLIT_ENTRIES> g_Highlights;

// Fills the saved-match list (kind 'GAME') or the highlight list (any other kind)
// from the user folder.
void SAVEGAME_scan(uint32_t kind);

// Truncates toward zero through the rounding of the processor (2.7 gives 2, -2.7 gives -2).
int FloatToInt(float x);
int ReturnZero();
// An empty stub the voices' control tick calls once a tick.
void DoNothing();

class CAnimPart;
// The animation part of that index in the global animation part list, or null.
CAnimPart* APP_getanimpart(int index);

// Receives the name of every step of the game main as it is taken (tests and tracing).
using AppStepRecorder = void (*)(const char* step);
void APP_setsteprecorder(AppStepRecorder recorder);
