#pragma once
// The sound library's core: its one block of state and its lifetime, the
// configuration and its defaults, the one-time device probe, the private heap,
// the lock, the hook lists and the error codes. Operations return 0 or a
// positive value on success and one of the negative codes below on failure.

#include <cstdint>

// Error codes.
constexpr int SNDERR_DEVICE = -1;         // a device call failed
constexpr int SNDERR_STALE = -3;          // a store handle is unbound or stale
constexpr int SNDERR_NOLISTENER = -4;     // a store event had no listener
constexpr int SNDERR_NOTAVAILABLE = -5;   // output layout slot, store name, heap refused
constexpr int SNDERR_NOENTRY = -6;        // no such store entry or allocator
constexpr int SNDERR_DRIVER = -7;         // the voice's driver cannot do this
constexpr int SNDERR_BADHANDLE = -8;      // bad handle or index
constexpr int SNDERR_NOFREE = -9;         // no free voice, channel, request, slot or memory
constexpr int SNDERR_NOTRUNNING = -10;    // not running; no sound driver
constexpr int SNDERR_STREAMFULL = -13;    // a stream channel's queues are full
constexpr int SNDERR_NOTSTARTED = -14;    // shutdown while not running
constexpr int SNDERR_ALLOCATED = -18;     // device held by another program; bank slot busy

// Driver flags: how a voice is played.
constexpr uint16_t SNDDRV_STATIC = 0x01;
constexpr uint16_t SNDDRV_STREAM = 0x02;
constexpr uint16_t SNDDRV_SOFTWARE = 0x04;
constexpr uint16_t SNDDRV_HARDWARE3D = 0x10;
constexpr uint16_t SNDDRV_KINDMASK = 0x71C;
constexpr uint16_t SNDDRV_SOFTWAREVOICE = 0x24;

// Output layout slots of the probe.
constexpr int SND_LAYOUTS = 4;  // mono, stereo, four speakers, six channels
constexpr int SND_MAXDRIVERENTRIES = 3;
constexpr int SND_MAXVOICES = 256;
constexpr int SND_MAXHOOKS = 6;

// The part of the configuration the probe owns.
struct SndDeviceConfig {
  uint16_t lowestRate;
  uint16_t highestRate;
  uint8_t fewestSpeakers;
  uint8_t mostSpeakers;  // 1, 2, 4, or 5 for the six-channel layout
  uint8_t mostSoftwareVoices;
  uint8_t mostHardwareVoices;
  uint8_t reverbAvailable;
  uint8_t driverKindCount;
  uint16_t driverKinds[SND_MAXDRIVERENTRIES];
};

// The part settable through SND_setconfig.
struct SndSettings {
  int32_t randomSeedAddend;
  uint16_t bankSlots;
  uint16_t outputRate;
  uint8_t softwareVoices;
  uint8_t hardwareVoices;
  float controlPeriodMs;  // -1 means 20; kept within 10..100
  uint8_t stealAtEqualPriority;
  uint8_t useSse;
  uint8_t reverbWanted;
  uint8_t filterQuality;
  uint8_t streamChannels;
  uint8_t speakers;
  uint8_t lowFrequency;
  uint8_t driverEntryCount;
  uint16_t driverEntries[SND_MAXDRIVERENTRIES];
  uint16_t speakerAngles[6][6];  // by speaker count 1..6
};

struct SndConfig {
  SndDeviceConfig device;
  SndSettings settings;
};

// Lifetime.
// Gives the library its heap block; must precede SND_init. A nonzero flag,
// a null block or a block too small for the heap's header is refused (-5).
int SND_setheap(int flag, void* block, uint32_t size);
// Runs the probe once per process; *available = 1 when layout slot (0 mono,
// 1 stereo, 2 four speakers, 3 six channels) passed. The probe's negative code or 0.
int SND_drivercheck(int slot, int* available);
// Keeps a layout slot that passed the probe for SND_init; -5 otherwise.
int SND_driverselect(int slot);
// Starts the library on the selected layout (flags are ignored); 0 or a negative code.
int SND_init(uint32_t flags);
// Stops the library and forgets the heap block; 0.
int SND_shutdown();
// True while the library runs.
bool SND_running();

// Configuration: a copy out (returns the probe's result) and in.
int SND_getconfig(SndConfig* out);
int SND_setconfig(const SndConfig* in);

// Master volume 0..127.
int SND_setmastervolume(int volume);

// The lock: entered and left through the installed pair, re-entrant.
using SndLockFunction = int (*)();
void SND_setlockfunctions(SndLockFunction lock, SndLockFunction unlock);
SndLockFunction SND_lockfunction();
SndLockFunction SND_unlockfunction();
void SND_lock();
void SND_unlock();

// Service hooks: run on the calling thread by SND_runhooks (the game's
// periodic task), never on the service thread. At most six.
using SndServiceHook = void (*)();
int SND_addservicehook(SndServiceHook hook);
int SND_removeservicehook(SndServiceHook hook);
void SND_runhooks();

// Sample events of the banks and stream headers: kind 0 a region's event
// block when its sample block is registered, 1 when a note starts the region,
// 2 when the block is unregistered, 3 a stream header's block (with the
// stream request's handle).
enum SndSampleEventKind { SNDEVENT_REGISTERED = 0, SNDEVENT_NOTE = 1, SNDEVENT_UNREGISTERED = 2, SNDEVENT_STREAM = 3 };
struct SndSampleEvent {
  int32_t kind;
  const uint8_t* data;
  int32_t length;
  int32_t handle;
};
// Their listeners, at most six, called under the lock on the thread that causes the event.
using SndEventHook = void (*)(const SndSampleEvent* event);
int SND_addeventhook(SndEventHook hook);
int SND_removeeventhook(SndEventHook hook);
// Calls every listener (the caller holds the lock).
void SND_sendsampleevent(const SndSampleEvent& event);

// The clean-up hooks of the modules, called by the core stop.
enum SndShutdownHook { SNDHOOK_BANKS, SNDHOOK_STREAMPLAYERS, SNDHOOK_STREAMCHANNELS, SNDHOOK_SAMPLEBLOCKS, SNDHOOK_COUNT };
void SND_setshutdownhook(SndShutdownHook which, void (*hook)());

// The library's heap (under the lock): blocks rounded up to 16 bytes; null
// when no gap holds the block.
void* SND_alloc(uint32_t size);
void SND_free(void* block);
// The highest use of the heap, in percent of the block; -10 when not running.
int SND_heappeakuse();

// The five configuration callbacks copied from the start-up settings.
constexpr int SND_CONFIG_CALLBACKS = 5;
using SndConfigCallback = void (*)();
void SND_setconfigcallback(int slot, SndConfigCallback callback);
SndConfigCallback SND_configcallback(int slot);
