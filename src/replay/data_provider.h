#pragma once
// Replay data providers: everything that appears in replays (the match
// clock, the controller assignment, the choreography, the crowd, the arena
// effects) registers once by name with up to three callbacks. Once a recorded
// step the manager calls every record callback, collects the step's records
// (and the event records submitted since the last step) in its submission
// buffer and stores them as one frame of the ring. Playback walks a frame's
// records and hands each to its provider together with the same provider's
// record of the following frame, so that state can be interpolated.
//
// Record layout: a 32-bit header (payload size 0-15, provider index 16-20,
// state bit 21 for records made by the provider's record callback, instance
// 22-27) followed at once by the payload. The provider table is stored byte
// for byte in highlight files: 28 bytes an entry, owner and callbacks as
// 32-bit address words.

#include <cstddef>
#include <cstdint>

#include "platform/memory/address_word.h"
#include "replay/data_manager.h"

// The playback record handed to a playback callback (one static instance).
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
constexpr uint32_t REPLAY_PLAY_ENTERING = 1u;
constexpr uint32_t REPLAY_PLAY_MORE = 2u;
constexpr uint32_t REPLAY_PLAY_JUMP = 4u;

using DataProviderRecord = void (*)();
using DataProviderPlayback = void (*)(const ReplayPlaybackInfo* info);
using DataProviderMode = void (*)(int mode);

constexpr int REPLAY_PROVIDER_CAPACITY = 20;
// A provider's name keeps its first 7 characters.
constexpr int REPLAY_PROVIDER_NAME_CHARS = 7;
// The submission buffer: the records of one step, headers included.
constexpr int32_t REPLAY_SUBMISSION_BYTES = 4500;
// The largest payload one record can carry within the submission buffer.
constexpr int32_t REPLAY_PROVIDER_RECORD_BYTES = REPLAY_SUBMISSION_BYTES - 4;

// The replay recorder's address words (owners and callbacks in the provider table).
AddressWordRegistry& REPLAY_AddressWords();

// A callback held in a 32-bit address word.
template <typename F>
struct CallbackWord {
  uint32_t word = 0;

  F get() const { return word == 0 ? nullptr : reinterpret_cast<F>(REPLAY_AddressWords().Address(word)); }
  void set(F callback) { word = callback ? REPLAY_AddressWords().Intern(reinterpret_cast<const void*>(callback)) : 0; }
  explicit operator bool() const { return get() != nullptr; }
  bool operator==(std::nullptr_t) const { return get() == nullptr; }
  bool operator==(F callback) const { return get() == callback; }
  template <typename... A>
  void operator()(A... arguments) const {
    if (F callback = get()) callback(arguments...);
  }
};

struct ReplayRecordHeader {
  uint32_t word;

  int32_t size() const { return static_cast<int32_t>(word & 0xFFFFu); }
  int provider() const { return static_cast<int>((word >> 16) & 31u); }
  bool state() const { return ((word >> 21) & 1u) != 0; }
  int32_t instance() const { return static_cast<int32_t>((word >> 22) & 63u); }
  static ReplayRecordHeader Make(int32_t size, int provider, int32_t instance, bool state) {
    return {(static_cast<uint32_t>(size) & 0xFFFFu) | ((static_cast<uint32_t>(provider) & 31u) << 16) |
            (state ? 1u << 21 : 0u) | ((static_cast<uint32_t>(instance) & 63u) << 22)};
  }
};
static_assert(sizeof(ReplayRecordHeader) == 4, "a record header is one 32-bit word");

class DataProviderManager;

struct DataProvider {
  uint32_t owner = 0;
  CallbackWord<DataProviderRecord> record;
  CallbackWord<DataProviderPlayback> playback;
  CallbackWord<DataProviderMode> mode;
  char name[REPLAY_PROVIDER_NAME_CHARS + 1] = {};
  int32_t index = 0;

  // One record for the current frame. False (debug print naming the
  // provider) for a bad payload or a record that would pass the submission
  // buffer or the frame's 127 records or 8,191 bytes.
  bool Submit(const void* payload, int32_t size, int32_t instance);
  DataProviderManager* Owner() const;
};
static_assert(sizeof(DataProvider) == 28, "a provider entry is 28 bytes");

class DataProviderManager {
 public:
  static constexpr int32_t kMaxFrameRecords = 127;
  static constexpr int32_t kMaxFrameBytes = 8191;

  DataProviderManager() = default;
  DataProviderManager(const DataProviderManager&) = delete;
  DataProviderManager& operator=(const DataProviderManager&) = delete;
  ~DataProviderManager() { Destroy(); }

  // The provider table (owners and indices set), the submission buffer and
  // the current frame entry (none when playback only). False when the table
  // or the buffer cannot be allocated.
  bool Init(uint32_t poolFlags, int32_t capacity, DataManager* ring, bool playbackOnly);
  // The next entry, null when the table is full or the name missing.
  DataProvider* Add(DataProviderRecord record, DataProviderPlayback playback, DataProviderMode mode, const char* name);
  bool SubmitRecord(DataProvider* provider, const void* payload, int32_t size, int32_t instance);
  // The end of a recorded step at the record time: every record callback,
  // then the frame stored when it holds a record.
  void EndStep(int32_t recordTime);
  void Broadcast(int mode);
  // Plays frame a towards frame b (indices of the ring).
  void Play(int a, int b, int last, int entering, int32_t fraction, int jump);
  void Restart();
  void Destroy();
  // The stored provider table of a checked highlight image at offset: each
  // entry takes the stored name and index, its owner is this manager and its
  // callbacks stay empty until its provider registers again; none is
  // registered.
  void LoadProviders(const uint8_t* image, int32_t offset);

  // The one playback record.
  static ReplayPlaybackInfo& PlaybackInfo();

  // The callers' interface, on the active manager (the replay manager's, or
  // one of its own with a small ring before the replay manager exists).
  // Starts the active table afresh.
  static void Init();
  static DataProvider* Register(DataProviderRecord record, DataProviderPlayback playback, DataProviderMode mode,
                                const char* name);
  // The provider registered under the name (its first 7 characters); null when none.
  static DataProvider* Find(const char* name);
  static DataProvider* At(int index);
  static int Count();
  // The record step at the replay manager's record time.
  static void EndFrame();
  static void BroadcastMode(int mode);
  // The provider's newest record among those submitted since the last step,
  // else in the last stored frame; false when there is none.
  static bool LastRecord(int provider, const uint8_t** payload, int32_t* size, int32_t* instance);
  static DataProviderManager* Active();

  DataManager* ring = nullptr;
  DataProvider* table = nullptr;
  DataBuffer* submission = nullptr;
  ReplayFrame* currentEntry = nullptr;
  int32_t capacity = 0;
  int32_t registered = 0;
  int32_t recordingProvider = -1;

 private:
  ReplayFrame scratchEntry{{0, 0x07FF0000u, 0xFFE00000u, 0x003FFFFFu}};
};
