#pragma once
// The story engine of the commentary as the controller commands reach it: the
// play state (a story being told) and the story replay it started.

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
};

class CStoryTeller {
 public:
  // A story begins.
  static void StartPlay();
  // Forgets the story being told and stops the story replay.
  static void ResetPlay();
  static bool IsPlaying();
};
