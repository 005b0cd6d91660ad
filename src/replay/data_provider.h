#pragma once
// Replay data providers: everything that appears in replays (the
// match clock, the controller assignment, the crowd, the arena effects)
// registers once by name with up to three callbacks; the recorder calls every
// record callback once per simulation step and hands the records back to the
// playback callbacks when a replay plays.
//
// Least manager: the provider table in registration order (the index a record
// will carry) and, per provider, the last record it submitted. There is no
// frame ring, submission buffer or playback walk yet; the table lives in
// memory only (the 28-byte layout that highlight files store comes with the recorder).

#include <cstdint>

// The playback record handed to a playback callback (eleven words).
struct ReplayPlaybackInfo {
  const void* payload = nullptr;
  int32_t size = 0;
  int32_t instance = 0;
  int32_t time = 0;
  const void* nextPayload = nullptr;
  int32_t nextSize = 0;
  int32_t nextInstance = 0;
  int32_t nextTime = 0;
  int32_t fraction = 0;
  int32_t playbackTime = 0;
  uint32_t flags = 0;
};

using DataProviderRecord = void (*)();
using DataProviderPlayback = void (*)(const ReplayPlaybackInfo* info);
using DataProviderMode = void (*)(int mode);

constexpr int REPLAY_PROVIDER_CAPACITY = 20;
// A provider's name keeps its first 7 characters.
constexpr int REPLAY_PROVIDER_NAME_CHARS = 7;
// The largest record the least manager keeps for a provider (the match
// objects' frame record is the largest, 3336 bytes).
constexpr int REPLAY_PROVIDER_RECORD_BYTES = 4096;

struct DataProvider {
  DataProviderRecord record = nullptr;
  DataProviderPlayback playback = nullptr;
  DataProviderMode mode = nullptr;
  char name[REPLAY_PROVIDER_NAME_CHARS + 1] = {};
  int32_t index = 0;
  // The last record submitted, its size and instance (size 0: none yet).
  uint8_t last[REPLAY_PROVIDER_RECORD_BYTES] = {};
  int32_t lastSize = 0;
  int32_t lastInstance = 0;
  int32_t submissions = 0;

  // One record for the current frame; a record larger than the least
  // manager keeps, or a negative size, is refused (false, debug print).
  bool Submit(const void* payload, int32_t size, int32_t instance);
};

class DataProviderManager {
 public:
  // Empties the table (the replay manager's set-up and shut-down).
  static void Init();
  // The next table entry takes the callbacks and the name; null when the
  // table is full or the name is missing.
  static DataProvider* Register(DataProviderRecord record, DataProviderPlayback playback, DataProviderMode mode,
                                const char* name);
  // The provider registered under the name (its first 7 characters); null when none.
  static DataProvider* Find(const char* name);
  static DataProvider* At(int index);
  static int Count();
  // The record step: every record callback, in table order.
  static void EndFrame();
  // Every mode callback with the replay mode.
  static void BroadcastMode(int mode);
};
