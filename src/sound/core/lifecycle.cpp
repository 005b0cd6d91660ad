// The library's state and lifetime: heap block, probe answers, start and stop.
#include <mutex>

#include "platform/runtime/print.h"
#include "sound/core/state.h"
#include "sound/mixer/mixer.h"
#include "sound/output/output.h"
#include "sound/voices/voices.h"

// Starts and stops the sound library and holds its shared state, snd, with the lock taken around
// changes to it. The game gives a heap block through SND_setheap and may select a layout that
// passed the probe. SND_init then settles the configuration, and coreStart lays out the heap,
// allocates voices and bank slots and opens the output. SND_shutdown undoes this through coreStop
// and forgets the block, so SND_setheap must come before the next SND_init.
SndState snd;

namespace {

// The smallest block that holds the heap's header, one record and a block.
constexpr uint32_t kSmallestHeap = 128;
constexpr int kBankSlotBytes = 8;
constexpr uint8_t kFullVolume = 127;

// The build stamp; nothing reads it.
[[maybe_unused]] constexpr char kBuildStamp[] = "SNDAUTHOR:  Gelvaro " __DATE__ " " __TIME__ " V8.03.03";

// The default lock pair: the library's own re-entrant mutex.
std::recursive_mutex ownMutex;
int enterOwnMutex() {
  ownMutex.lock();
  return 0;
}
int leaveOwnMutex() {
  ownMutex.unlock();
  return 0;
}

int coreStart() {
  if (snd.running) return 0;
  SND_heapinit(snd.heapBlock, snd.heapSize);
  if (snd.voiceCount == 0) {
    SndConfig config;
    SND_getconfig(&config);
    SND_setconfig(&config);
  }
  SND_seedrandom(snd.config.settings.randomSeedAddend);
  // Raised only after the configuration is settled, since SND_setconfig takes nothing but
  // filterQuality once this is set.
  snd.running = true;
  {
    SndLockHold hold;
    snd.voices = SND_createvoices(snd.voiceCount);
    snd.bankSlots = SND_alloc(static_cast<uint32_t>(snd.config.settings.bankSlots) * kBankSlotBytes);
  }
  snd.tickStamp = 0;
  // Both hook lists start empty, so a service hook added before SND_init is dropped.
  snd.serviceHookCount = 0;
  snd.eventHookCount = 0;
  snd.masterVolume = kFullVolume;
  int result = snd.voices && snd.bankSlots ? SND_openoutput() : SNDERR_NOFREE;
  if (result < 0) {
    PRINT_print(SND_PRINT, "SND_init - the output did not open (%d)\n", result);
    SND_closeoutput();
    {
      SndLockHold hold;
      SND_free(snd.bankSlots);
      SND_destroyvoices();
      snd.bankSlots = nullptr;
    }
    // The heap block stays registered, so SND_init can be tried again without SND_setheap;
    // SND_heapinit clears the block first.
    snd.running = false;
    return result;
  }
  SND_filldirections();
  SND_buildspeakergains();
  PRINT_print(PRINT_GENERAL, "SND_init - %d voices at %d Hz on %d channels, the output thread runs\n", snd.voiceCount,
              snd.config.settings.outputRate, snd.config.settings.speakers + snd.config.settings.lowFrequency);
  return 0;
}

void callShutdownHook(SndShutdownHook which) {
  if (snd.shutdownHooks[which]) snd.shutdownHooks[which]();
}

int coreStop() {
  if (!snd.running) return SNDERR_NOTSTARTED;
  SND_reseteffectbuses();
  callShutdownHook(SNDHOOK_BANKS);
  callShutdownHook(SNDHOOK_STREAMPLAYERS);
  callShutdownHook(SNDHOOK_STREAMCHANNELS);
  SND_freespeakergains();
  SND_stopallvoices();
  callShutdownHook(SNDHOOK_SAMPLEBLOCKS);
  SND_closeoutput();
  {
    SndLockHold hold;
    SND_destroyvoices();
    SND_free(snd.bankSlots);
    snd.bankSlots = nullptr;
  }
  // Read while running is still set, as SND_heappeakuse otherwise answers with an error code. For
  // a block of 1000 bytes whose lowest room was 250 it gives 75.
  const int peak = SND_heappeakuse();
  snd.running = false;
  PRINT_print(PRINT_GENERAL, "SND_shutdown - the output thread has stopped; the heap's peak use was %d%%\n", peak);
  return peak;
}

}  // namespace

// Only records the block; coreStart has SND_heapinit clear and lay it out. The memory stays the
// caller's and must remain valid until shutdown.
int SND_setheap(int flag, void* block, uint32_t size) {
  if (flag != 0) return SNDERR_NOTAVAILABLE;
  if (!block || size < kSmallestHeap) {
    PRINT_print(SND_PRINT, "SND_setheap - a heap of %u bytes at %p is refused\n", size, block);
    return SNDERR_NOTAVAILABLE;
  }
  snd.heapBlock = block;
  snd.heapSize = size;
  return 0;
}

int SND_drivercheck(int slot, int* available) {
  *available = 0;
  SND_probe();
  if (slot >= 0 && slot < SND_LAYOUTS && snd.layoutPassed[slot]) *available = 1;
  return snd.probeResult < 0 ? snd.probeResult : 0;
}

int SND_driverselect(int slot) {
  if (slot < 0 || slot >= SND_LAYOUTS || !snd.layoutPassed[slot]) return SNDERR_NOTAVAILABLE;
  snd.selectedLayout = slot;
  return 0;
}

int SND_init(uint32_t) {
  SndConfig config;
  int probe = SND_getconfig(&config);
  if (probe < 0) return probe;
  if (!snd.running && !snd.heapBlock) {
    PRINT_print(SND_PRINT, "SND_init - no heap block was given\n");
    return SNDERR_NOFREE;
  }
  SndSettings& s = config.settings;
  if (s.hardwareVoices > 0) {
    s.driverEntryCount = 3;
    s.driverEntries[0] = 0x31;
    s.driverEntries[1] = 0x32;
    s.driverEntries[2] = SNDDRV_SOFTWAREVOICE;
  } else {
    s.driverEntryCount = 1;
    s.driverEntries[0] = SNDDRV_SOFTWAREVOICE;
  }
  // Layout 3 means five speakers plus low frequency, six channels in all; SND_validateconfig
  // lowers this if the probe found fewer.
  static constexpr uint8_t kSpeakers[SND_LAYOUTS] = {1, 2, 4, 5};
  s.speakers = kSpeakers[snd.selectedLayout];
  s.lowFrequency = snd.selectedLayout == 3 ? 1 : 0;
  SND_setconfig(&config);
  return coreStart();
}

int SND_shutdown() {
  // The result is dropped, so a shutdown without a start also returns 0.
  coreStop();
  snd.heapBlock = nullptr;
  snd.heapSize = 0;
  snd.heap = nullptr;
  return 0;
}

bool SND_running() { return snd.running; }

int SND_setmastervolume(int volume) {
  if (!snd.running) return SNDERR_NOTRUNNING;
  SndLockHold hold;
  snd.masterVolume = static_cast<uint8_t>(volume < 0 ? 0 : volume > kFullVolume ? kFullVolume : volume);
  SND_applyallgains();
  return 0;
}

// A null function falls back to the library's own mutex. A replacement pair must be re-entrant,
// because coreStart holds the lock while SND_alloc takes it again.
void SND_setlockfunctions(SndLockFunction lock, SndLockFunction unlock) {
  snd.lockEnter = lock;
  snd.lockLeave = unlock;
}

SndLockFunction SND_lockfunction() { return snd.lockEnter; }

SndLockFunction SND_unlockfunction() { return snd.lockLeave; }

namespace {
// The leave functions of the locks this thread holds, innermost last: an
// unlock leaves what its lock entered, even when the pair was replaced in
// between (the service thread may hold the library's own mutex while a
// caller installs its pair).
constexpr int kHeldLocks = 32;
thread_local SndLockFunction heldLeaves[kHeldLocks];
thread_local int heldCount = 0;
}  // namespace

void SND_lock() {
  const SndLockFunction leave = snd.lockLeave ? snd.lockLeave : leaveOwnMutex;
  (snd.lockEnter ? snd.lockEnter : enterOwnMutex)();
  ++snd.lockDepth;
  // Past 32 nested locks the count still rises but nothing is stored. The 33rd lock makes
  // heldCount 33; its unlock lowers it to 32, fails the range test and uses the currently
  // installed leave function.
  if (heldCount < kHeldLocks) heldLeaves[heldCount] = leave;
  ++heldCount;
}

void SND_unlock() {
  // Lowered before leaving, so the depth changes only while the lock is held.
  --snd.lockDepth;
  SndLockFunction leave = snd.lockLeave ? snd.lockLeave : leaveOwnMutex;
  if (heldCount > 0 && --heldCount < kHeldLocks) leave = heldLeaves[heldCount];
  leave();
}

void SND_setshutdownhook(SndShutdownHook which, void (*hook)()) {
  if (which >= 0 && which < SNDHOOK_COUNT) snd.shutdownHooks[which] = hook;
}
