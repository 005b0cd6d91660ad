/*
 * Collects the records that providers submit during a step, stores them as one frame of a ring and
 * later hands them to the providers' playback callbacks. Submit leads through the owner word to
 * SubmitRecord, which appends header and payload to the submission buffer and counts them in the
 * current frame entry. EndStep runs the record callbacks, passes the buffer to the ring and
 * fetches the next entry; Play walks the bytes of two stored frames. The static functions work on
 * whichever manager Active picks, and a manager needs Init before Add can fill its table.
 */
#include "replay/data_provider.h"

#include <cstring>

#include "platform/memory/heap.h"
#include "platform/memory/memory.h"
#include "platform/runtime/game_timer.h"
#include "platform/runtime/print.h"
#include "replay/replay_manager.h"

namespace {

// Before the replay manager exists, the callers' interface records into a
// small ring of its own (two buffers), so that record callbacks can run.
constexpr int32_t kStandaloneBudget = 2 * REPLAY_BUFFER_LIMIT;

// The provider manager keeps a pointer to the ring beside it, so the two are made together and
// must not be moved.
struct Standalone {
  DataManager ring;
  DataProviderManager providers;
};

// Stays null until Active first needs it; the static Init reads null as nothing to restart.
Standalone* standalone = nullptr;

Standalone& standaloneManager() {
  if (!standalone) {
    standalone = new Standalone();
    standalone->ring.Init(0, 0, kStandaloneBudget, 0.0f);
    standalone->ring.AllocateBuffers();
    // The ring must be set up by now, since this call asks it for the entry in which records will
    // be counted.
    standalone->providers.Init(0, REPLAY_PROVIDER_CAPACITY, &standalone->ring, false);
  }
  return *standalone;
}

// Calls visit(header, payload) for each record of a frame's bytes in order,
// at most count of them (the frame's own record count); a record that runs
// past the frame ends the walk.
template <typename Visit>
void walkRecords(const uint8_t* data, int32_t size, int32_t count, int frame, Visit visit) {
  int32_t offset = 0;
  // Null data ends the walk before the first record, so callers can pass on the result of
  // FrameData untested.
  for (int32_t records = 0; data && offset < size && records < count; ++records) {
    ReplayRecordHeader header;
    if (size - offset < 4) {
      PRINT_print(PRINT_GENERAL, "DataProviderManager::Play - frame %d ends inside a record header\n", frame);
      return;
    }
    // Records follow each other without padding, so a header can start at an odd offset: after a
    // 5-byte payload at the start, the next one is at byte 9. Hence the copy instead of a cast.
    std::memcpy(&header, data + offset, 4);
    // The test above leaves the right side at 0 or more. With 20 bytes and offset 8, a payload of
    // 8 just fits and one of 9 ends the walk.
    if (header.size() > size - offset - 4) {
      PRINT_print(PRINT_GENERAL, "DataProviderManager::Play - a record of %d bytes runs past frame %d\n", header.size(),
                  frame);
      return;
    }
    visit(header, data + offset + 4);
    offset += 4 + header.size();
  }
}

}  // namespace

// Built on the first call, so callbacks can be interned while other static objects are still being
// constructed. Owner and callback words must be resolved by this same registry.
AddressWordRegistry& REPLAY_AddressWords() {
  static AddressWordRegistry registry("replay");
  return registry;
}

// The owner is kept as a 32-bit word because a pointer would break the 28-byte entry on a 64-bit
// system.
DataProviderManager* DataProvider::Owner() const {
  return static_cast<DataProviderManager*>(REPLAY_AddressWords().Address(owner));
}

bool DataProvider::Submit(const void* payload, int32_t size, int32_t instance) {
  DataProviderManager* manager = Owner();
  if (!manager) {
    PRINT_print(PRINT_GENERAL, "DataProvider::Submit - %s has no manager\n", name);
    return false;
  }
  return manager->SubmitRecord(this, payload, size, instance);
}

ReplayPlaybackInfo& DataProviderManager::PlaybackInfo() {
  static ReplayPlaybackInfo info;
  return info;
}

// Calling this again frees the earlier table, so DataProvider pointers handed out before are no
// longer valid.
bool DataProviderManager::Init(uint32_t poolFlags, int32_t entries, DataManager* frames, bool playbackOnly) {
  Destroy();
  // A record header has five bits for the provider, so in a larger table entry 32 would read back
  // as 0.
  if (entries <= 0 || entries > 32) return false;
  table = static_cast<DataProvider*>(NSMEM_alloc("DataProviders", entries * static_cast<int32_t>(sizeof(DataProvider)), poolFlags));
  submission = new DataBuffer(REPLAY_SUBMISSION_BYTES);
  if (!table || !submission->Allocate(poolFlags, 0)) {
    PRINT_print(PRINT_GENERAL, "DataProviderManager::Init - no room for the provider table\n");
    // Destroy copes with either part missing, so one exit serves both failures.
    Destroy();
    return false;
  }
  const uint32_t ownerWord = REPLAY_AddressWords().Word(this);
  for (int i = 0; i < entries; ++i) {
    table[i] = DataProvider{};
    table[i].owner = ownerWord;
    table[i].index = i;
  }
  ring = frames;
  capacity = entries;
  registered = 0;
  recordingProvider = -1;
  // Without an entry, SubmitRecord and EndStep use scratchEntry: the callbacks still run, but
  // nothing reaches the ring.
  currentEntry = !playbackOnly && ring ? ring->CurrentEntry() : nullptr;
  submission->writeOffset = 0;
  return true;
}

// Slots are filled in order of registration, and the index set by Init or LoadProviders is left
// alone. Play finds a record's provider by table position, so this order decides which callback a
// stored record reaches. A name given twice takes two slots, of which Find returns the first.
DataProvider* DataProviderManager::Add(DataProviderRecord record, DataProviderPlayback playback, DataProviderMode mode,
                                       const char* name) {
  if (!table || !name || registered >= capacity) {
    PRINT_print(PRINT_GENERAL, "DataProviderManager::Register - %s not registered\n", name ? name : "(no name)");
    return nullptr;
  }
  DataProvider& provider = table[registered++];
  provider.record.set(record);
  provider.playback.set(playback);
  provider.mode.set(mode);
  std::memset(provider.name, 0, sizeof provider.name);
  // Copies at most 7 characters into the 8 cleared ones, so the last byte stays 0: "Controller" is
  // kept as "Control".
  std::strncpy(provider.name, name, REPLAY_PROVIDER_NAME_CHARS);
  return &provider;
}

bool DataProviderManager::SubmitRecord(DataProvider* provider, const void* payload, int32_t size, int32_t instance) {
  ReplayFrame& entry = currentEntry ? *currentEntry : scratchEntry;
  const char* name = provider ? provider->name : "(none)";
  if (!provider || !submission || size < 0 || (size > 0 && !payload)) {
    PRINT_print(PRINT_GENERAL, "DataProvider::Submit - %s: bad record of %d bytes\n", name, size);
    return false;
  }
  // The 4 is the header. With a capacity of 4,500 and writeOffset at 4,400, a payload of 96 bytes
  // fits and 97 is refused. Nothing has been changed yet, so a refusal leaves frame and buffer as
  // they were.
  if (size > submission->Capacity() - submission->writeOffset - 4 || entry.count() >= kMaxFrameRecords ||
      entry.size() + size + 4 > kMaxFrameBytes) {
    PRINT_print(PRINT_GENERAL, "DataProvider::Submit - %s: record of %d bytes refused, the frame is full (%d records, %d bytes)\n",
                name, size, entry.count(), submission->writeOffset);
    return false;
  }
  // EndStep sets recordingProvider just while a record callback runs, so records submitted at
  // other times count as events. Play treats the two kinds differently.
  const bool state = recordingProvider >= 0;
  // Make keeps six bits of the instance, so it has to lie within 0 to 63; 64 would be stored as 0.
  const ReplayRecordHeader header = ReplayRecordHeader::Make(size, provider->index, instance, state);
  ReplayFrame::Count::Set(entry, static_cast<uint32_t>(entry.count() + 1));
  ReplayFrame::Size::Set(entry, static_cast<uint32_t>(entry.size() + size + 4));
  submission->Write(submission->writeOffset, &header, 4);
  submission->Write(submission->writeOffset + 4, payload, size);
  submission->writeOffset += 4 + size;
  return true;
}

void DataProviderManager::EndStep(int32_t recordTime) {
  if (!table) return;
  ReplayFrame& entry = currentEntry ? *currentEntry : scratchEntry;
  // With 330 units a step, a record time of 1,000 is stored as step 3; the remainder is dropped.
  ReplayFrame::Step::Set(entry, static_cast<uint32_t>(recordTime / REPLAY_STEP_UNITS));
  for (int i = 0; i < registered; ++i) {
    if (!table[i].record) continue;
    recordingProvider = i;
    table[i].record();
    recordingProvider = -1;
  }
  // The frame is stored before the next entry is fetched, so that later records are counted in the
  // new one. A step without records stores nothing, and its entry is used again for the next step.
  if (entry.count() > 0 && currentEntry && ring) {
    ring->StoreFrame(currentEntry, submission);
    currentEntry = ring->CurrentEntry();
  } else if (entry.count() > 0) {
    // No ring takes over the scratch entry, so its totals are cleared here; otherwise SubmitRecord
    // would refuse everything after 127 records.
    ReplayFrame::Count::Set(entry, 0);
    ReplayFrame::Size::Set(entry, 0);
  }
  submission->writeOffset = 0;
}

void DataProviderManager::Broadcast(int mode) {
  for (int i = 0; i < registered && table; ++i) table[i].mode(mode);
}

// Event records of frame a are played when entering is 1, at the frame's own time. State records
// are played on each call, at a time moved on by fraction percent of a step and paired with the
// same provider's state record of frame b.
void DataProviderManager::Play(int a, int b, int last, int entering, int32_t fraction, int jump) {
  const ReplayFrame* entryA = ring ? ring->Entry(a) : nullptr;
  const ReplayFrame* entryB = ring ? ring->Entry(b) : nullptr;
  if (!entryA || !entryB || !table) return;
  // Brings the fraction into 0 to 99: 130 becomes 30, 100 becomes 0 and -5 becomes 0.
  const int32_t f = fraction >= 100 ? fraction % 100 : (fraction < 0 ? 0 : fraction);
  const int32_t timeA = entryA->time(), timeB = entryB->time();
  const int32_t interpolated = timeA + (CGameTimer::kUnitsPerStep * f) / 100;
  ReplayPlaybackInfo& info = PlaybackInfo();
  // The record is shared between calls, so it is cleared first; event callbacks therefore see a
  // null nextPayload.
  info = ReplayPlaybackInfo();
  info.fraction = f;
  info.flags = (entering ? REPLAY_PLAY_ENTERING : 0u) | (last != 1 ? REPLAY_PLAY_MORE : 0u) | (jump == 1 ? REPLAY_PLAY_JUMP : 0u);
  const uint8_t* dataA = ring->FrameData(a);
  const int32_t sizeA = entryA->size();
  // A stored index can be as high as 31, beyond the registered entries, so this test has to come
  // before the table is indexed for a call.
  auto playable = [this, a](int p) {
    if (p < registered && table[p].playback) return true;
    PRINT_print(PRINT_GENERAL, "DataProviderManager::Play - frame %d holds a record of provider %d, which plays nothing\n",
                a, p);
    return false;
  };
  if (entering == 1) {
    // Event callbacks run with the game timer at frame a's time; it moves to the interpolated time
    // before the state records are played.
    g_ZYVTimer.SetTime(timeA);
    info.playbackTime = timeA;
    walkRecords(dataA, sizeA, entryA->count(), a, [&](ReplayRecordHeader header, const uint8_t* payload) {
      if (header.state() || !playable(header.provider())) return;
      info.payload = payload;
      info.size = header.size();
      info.instance = header.instance();
      info.time = timeA;
      table[header.provider()].playback(&info);
    });
  }
  g_ZYVTimer.SetTime(interpolated);
  info.playbackTime = interpolated;
  const uint8_t* dataB = ring->FrameData(b);
  const int32_t sizeB = entryB->size();
  // When the frames are more than a step apart, the state record serves as its own successor, so
  // blending the two payloads leaves the state unchanged.
  const bool gap = timeB - timeA > CGameTimer::kUnitsPerStep;
  walkRecords(dataA, sizeA, entryA->count(), a, [&](ReplayRecordHeader header, const uint8_t* payload) {
    if (!header.state() || !playable(header.provider())) return;
    const void* nextPayload = nullptr;
    int32_t nextSize = 0, nextInstance = 0;
    if (gap) {
      nextPayload = payload;
      nextSize = header.size();
      nextInstance = header.instance();
    } else {
      bool found = false;
      walkRecords(dataB, sizeB, entryB->count(), b, [&](ReplayRecordHeader other, const uint8_t* otherPayload) {
        // walkRecords cannot be stopped by its visitor, so found keeps later matches from
        // replacing the first.
        if (found || !other.state() || other.provider() != header.provider()) return;
        found = true;
        nextPayload = otherPayload;
        nextSize = other.size();
        nextInstance = other.instance();
      });
    }
    info.payload = payload;
    info.size = header.size();
    info.instance = header.instance();
    info.time = timeA;
    // Null when frame b has no state record of this provider; callbacks must test it before
    // blending.
    info.nextPayload = nextPayload;
    info.nextSize = nextSize;
    info.nextInstance = nextInstance;
    info.nextTime = timeB;
    table[header.provider()].playback(&info);
  });
}

// Keeps the registered providers but drops records submitted since the last step.
void DataProviderManager::Restart() {
  currentEntry = ring && table ? ring->CurrentEntry() : nullptr;
  recordingProvider = -1;
  if (submission) submission->writeOffset = 0;
}

void DataProviderManager::LoadProviders(const uint8_t* image, int32_t offset) {
  if (!table || !image) return;
  const uint32_t ownerWord = REPLAY_AddressWords().Word(this);
  for (int i = 0; i < capacity && i < REPLAY_PROVIDER_CAPACITY; ++i) {
    // Copied out because the entry may be unaligned in the image. Its address words are ignored,
    // as they mean nothing outside the process that interned them.
    DataProvider stored;
    std::memcpy(&stored, image + offset + i * static_cast<int32_t>(sizeof(DataProvider)), sizeof stored);
    table[i] = DataProvider{};
    table[i].owner = ownerWord;
    std::memcpy(table[i].name, stored.name, REPLAY_PROVIDER_NAME_CHARS);
    table[i].index = stored.index;
  }
  // Add starts again at slot 0, and Play skips the records of a provider until it has registered
  // again.
  registered = 0;
}

// Can be called repeatedly, since the pointers are cleared. The ring came from the caller of Init
// and is forgotten, not freed.
void DataProviderManager::Destroy() {
  delete submission;
  submission = nullptr;
  if (table) MEM_free(table);
  table = nullptr;
  capacity = 0;
  registered = 0;
  recordingProvider = -1;
  currentEntry = nullptr;
  ring = nullptr;
}

// Decided anew at each call, so callers move to the replay manager's table as soon as it exists.
DataProviderManager* DataProviderManager::Active() {
  if (DataProviderManager* own = ReplayManager::Providers()) return own;
  return &standaloneManager().providers;
}

void DataProviderManager::Init() {
  if (ReplayManager::Providers()) {
    ReplayManager::RestartProviders();
    return;
  }
  if (!standalone) return;  // made afresh by the first registration
  standalone->ring.Reset();
  standalone->providers.Init(0, REPLAY_PROVIDER_CAPACITY, &standalone->ring, false);
}

DataProvider* DataProviderManager::Register(DataProviderRecord record, DataProviderPlayback playback,
                                            DataProviderMode mode, const char* name) {
  return Active()->Add(record, playback, mode, name);
}

// Names that agree in their first 7 characters count as equal: "Controller" also finds "Controls".
DataProvider* DataProviderManager::Find(const char* name) {
  DataProviderManager* manager = Active();
  if (!name) return nullptr;
  for (int i = 0; i < manager->registered; ++i)
    if (std::strncmp(manager->table[i].name, name, REPLAY_PROVIDER_NAME_CHARS) == 0) return &manager->table[i];
  return nullptr;
}

DataProvider* DataProviderManager::At(int index) {
  DataProviderManager* manager = Active();
  return index >= 0 && index < manager->registered ? &manager->table[index] : nullptr;
}

int DataProviderManager::Count() { return Active()->registered; }

void DataProviderManager::EndFrame() { Active()->EndStep(ReplayManager::RecordTime()); }

void DataProviderManager::BroadcastMode(int mode) { Active()->Broadcast(mode); }

// The out parameters are written just when a record matches, and each later match overwrites them,
// which leaves the newest. The payload points into the submission buffer or the ring, so it must
// be used before recording overwrites those bytes.
bool DataProviderManager::LastRecord(int provider, const uint8_t** payload, int32_t* size, int32_t* instance) {
  DataProviderManager* manager = Active();
  bool found = false;
  auto take = [&](ReplayRecordHeader header, const uint8_t* bytes) {
    if (header.provider() != provider) return;
    found = true;
    *payload = bytes;
    *size = header.size();
    *instance = header.instance();
  };
  if (manager->submission)
    walkRecords(manager->submission->data, manager->submission->writeOffset, kMaxFrameRecords, -1, take);
  // Right after a step the submission buffer is empty and the answer comes from here. The Entry
  // test covers a ring whose lastClosed names no frame.
  if (!found && manager->ring && manager->ring->Entry(manager->ring->lastClosed)) {
    const int last = manager->ring->lastClosed;
    walkRecords(manager->ring->FrameData(last), manager->ring->Entry(last)->size(), manager->ring->Entry(last)->count(),
                last, take);
  }
  return found;
}
