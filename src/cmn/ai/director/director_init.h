#pragma once
// The director's part of the match start: the steps of the initialisation
// sequence it owns, the memory line printed after every step, the game
// modifiers and the flags those steps keep.

#include <cstdint>

constexpr int DIR_MODIFIERS = 11;
// A step's tag is padded with dots to this width (at least one dot).
constexpr int DIR_TAG_WIDTH = 26;

// Game-modifier flags, zero at program start; no operation of the game sets one.
extern int32_t g_GameModifiers[DIR_MODIFIERS];
// True when modifier n (0 to 10) is on; false outside the array.
bool DIR_IsModifierOn(int n);

// Copies the set-up's seed word into the gameplay random generator.
void CopyGameSettingWord();

// Clears the gameplay-called flag and the restart byte (live play begins).
void DIR_ClearGameplayCalled();
bool DIR_IsGameplayCalled();
// Set by DIR_EnterGameplay, cleared by DIR_Init: the once-a-second scoreboard
// refresh and the periodic overlay event run.
bool DIR_IsRestoredPlay();
// The frame step sets this flag when it has opened the pause menu because the
// main window could not be drawn; the initialisation sequence clears it.
void DIR_ClearPausePosted();
void DIR_SetPausePosted(bool posted);
bool DIR_IsPausePosted();

// Prints "** tag....\tUsed = ...\tFree = ...\tblock = ...\ttime = ..." on the
// standard output for one initialisation step, from the heap figures and the
// real-time clock read before it, then polls the network comm object when one
// exists. The largest block before the step is not printed.
void DIR_PrintMemoryStats(const char* tag, int32_t startTime, int32_t freeBefore, int32_t largestBefore);

// The saved-game step: for a saved match or a highlight, the path of its file
// in the user folder; then the lists of saved matches (unless a highlight is
// played or a network session is set up) and of highlights (unless a
// highlight is played).
void DIR_PrepareSavedGames();
// The path formed by the last DIR_PrepareSavedGames ("" for a new match).
const char* DIR_SavedGamePath();

constexpr int DIR_START_MATCH_STEPS = 10;
constexpr int DIR_RESET_AI_STEPS = 20;
constexpr int DIR_RESET_WORLD_STEPS = 9;

// The set-up, each in its fixed order of named steps (DIR_SetTrace tells them):
// DIR_Init: flags cleared, DIR_StartMatch, the overlay bookkeeping cleared,
//   the keyed handler of event 5, DIR_UpdateScoreboard.
// DIR_StartMatch: tuning, collision pairs, DIR_ResetAI, requests, pass
//   receives, camera keys, practice, period progress, goalie bias.
// DIR_ResetAI: ends flag, lesson object, end zones, deke tree, skater
//   records, events, game state, shooting, user assignment, fight, teams,
//   practice session, narrator, energy, whistle flag, world (period 0) or
//   referee, two-player and check tables, game cues, first-frame flag, quit
//   word and controller words.
// DIR_ResetWorld: trajectory tables, objects, on-ice list, momentum, skaters,
//   goalie groups, commentary, actors, game flow.
void DIR_Init();
void DIR_StartMatch();
void DIR_ResetAI();
void DIR_ResetWorld();
// After a snapshot restore: every player's energy full, the whistle flag set,
// then DIR_ResetWorld in period 0 or, later, the referee active again.
void DIR_RestoreWorld();
// The gameplay hand-over after a snapshot restore: gameplay-called, the
// actors told, the camera on gameplay coverage, overlay events 1 and 48 with
// the countdown at 900, restored play on.
void DIR_EnterGameplay();
// Loads the director scripts.
void DIR_Init2();
bool DIR_IsInitialised();
bool DIR_IsInitialised2();

// Runs the periodic tasks and sleeps 10 ms until the main window exists.
void DIR_WaitForMainWindow();
// The load-time yield under the render scene's name for it.
inline void APP_WaitMainWindow() { DIR_WaitForMainWindow(); }

// Runs the periodic tasks and sleeps 10 ms until the load screen's background
// capture reports done (at once when there is none), then destroys the load
// bar and the capture.
void DIR_WaitForLoadScreen();

// Opens the in-game menu at the start (menu mode 1) for a highlight, for a
// saved match (with the audio's master level at 100) and for a new match when
// the game is not in the foreground and the game mode is not 9.
void DIR_PostStartMenuMode();
// The menu mode the last DIR_PostStartMenuMode posted, 0 when none.
int DIR_StartMenuMode();
