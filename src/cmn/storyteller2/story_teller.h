#pragma once
// The story engine of the commentary as the controller commands and the game
// flow reach it: the play state (a story being told), the story replay it
// started, and the pre-faceoff presentation's opening script of the second
// request slot (no stories, scripts or replay shots exist yet).

#include <cstdint>

// The opening presentations of the second request slot (-1 none).
constexpr int32_t STORY_NO_SCRIPT = -1;
constexpr int32_t STORY_MATCH_OPENING_SCRIPT = 9;
constexpr int32_t STORY_PERIOD_OPENING_SCRIPT = 10;
// Game event of the match opening's start at the easiest level (no arguments).
constexpr int32_t STORY_MATCH_OPENING_EVENT = 15;

class CStoryReplay {
 public:
  // Starts the story replay (running, both flags set).
  static void Begin();
  // Ends the story replay: not running, both flags clear.
  static void Stop();
  // Clears the two flags; a running replay keeps running.
  static void Clear();
  static bool IsRunning();
  static bool HasFlags();
  // Starts the script of request slot 1 and empties the slot: the match
  // opening broadcasts game event 15 unless the difficulty level is above 0.
  static void StartSlot(int slot);
  // The script a request slot (0 or 1) holds, STORY_NO_SCRIPT when none.
  static int32_t SlotScript(int slot);
};

class CStoryTeller {
 public:
  // A story begins.
  static void StartPlay();
  // Forgets the story being told and stops the story replay.
  static void ResetPlay();
  static bool IsPlaying();
  // The pre-faceoff presentation (game-flow state 1): chooses the period
  // presentation of request slot 1 (RequestPeriodPresentation) ...
  static void StartPresentation();
  static void RequestPeriodPresentation();
  // ... and opens the sequence, which starts that slot (PlaySecondSlot).
  static void OpenSequence();
  static void PlaySecondSlot();
};
