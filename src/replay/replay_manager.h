#pragma once
// The replay manager: its parts (recorder, player, storage) for the match,
// the data providers that record into it, and its state word.

#include <cstdint>

constexpr int REPLAY_DATA_PROVIDERS = 16;

class ReplayManager {
 public:
  // Destroys the replay manager's parts and the auto-replay manager; safe to call twice.
  static void Shutdown();
  // The replay manager's state word: its mode, 1 during live play.
  static int State();
  // Switches the mode (1 live, 2 paused on a frame, 3 and 4 a replay's start
  // and play, 5); false and no change for any other value.
  static bool SetMode(int mode);
  // Makes the manager ready for live play once its parts exist; false without them.
  static bool Ready();
  static bool IsReady();
  static bool HasParts();
  // The storage budget in bytes given to _InitLoop_Replay, 0 without parts.
  static int32_t Budget();
  // Registers a named provider of per-frame data with the recorder; false
  // without parts, for a name already registered or when the list is full.
  static bool RegisterDataProvider(const char* name);
  static bool HasDataProvider(const char* name);
  // Records one replay frame at the frame time: every provider's record
  // callback. The least recorder keeps each provider's last record only.
  static void RecordFrame(int32_t frameTime);
  // The frame time of the last recorded frame.
  static int32_t FrameTime();
  // The frames recorded since the parts were made.
  static int32_t RecordedFrames();
};

// Creates the replay manager's parts with a storage budget in bytes; the
// second and third arguments are the recorder's, unused until it exists.
void _InitLoop_Replay(int32_t budget, int32_t reserved, float fraction);
